/*
 * Connects typed projection parameter values to dialog controls that know only text and choice
 * positions. RunDialog clones each visible value, has ControlBridgeFactory pick the bridge for its
 * type code and adds that bridge to the dialog. A text bridge formats the value in GetText and
 * parses in SetText, which returns false when either the parser or the value's own Set refuses the
 * entry. The enumeration bridge instead translates between pop-up positions and the numbers of the
 * choices, which differ once a choice is hidden.
 */
#include "ProjectionParametersUI.h"

#include <cmath>
#include <vector>

#include "Formatting.h"
#include "Parsing.h"
#include "VrmAssert.h"

namespace ProjectionParametersUI {

namespace {

// The cast yields null when the value's class does not fit its type code, and the bridge's
// constructor turns that null into std::bad_cast.
template <class Bridge, class Value>
std::shared_ptr<DynamicUI::Control> Make(const std::shared_ptr<ProjectionParameterValue>& value, bool active) {
  return std::make_shared<Bridge>(std::dynamic_pointer_cast<Value>(value), active);
}

// Parses an angle in degrees and stores it.
template <class Value>
bool SetDegrees(Value& value, bool (*parse)(const UTF8String&, double&), const UTF8String& text) {
  double degrees = 0;
  // The value is touched only after a successful parse. Each caller passes the parser that fits
  // its notation, such as one for latitudes, and the number always goes in as degrees.
  return parse(text, degrees) && value.Set(vrm::Degrees(degrees));
}

}  // namespace

// The outputs are written only once both numbers have parsed, so "3, x" leaves a and b as they
// were. "1.5, -2" gives 1.5 and -2; "1,2,3" splits into three pieces and fails, which also rules
// out a comma as decimal sign.
bool ParseDoubles(const UTF8String& text, double& a, double& b) {
  std::vector<UTF8String> pieces;
  Parsing::Split(text, pieces, ",");
  if (pieces.size() != 2) return false;
  double x = 0, y = 0;
  if (!Parsing::Double(Parsing::RemoveWhitespace(pieces[0]), x) || !Parsing::Double(Parsing::RemoveWhitespace(pieces[1]), y))
    return false;
  a = x;
  b = y;
  return true;
}

UTF8String StringBridge::GetText() const { return fTyped->Get(); }
bool StringBridge::SetText(const UTF8String& text) { return fTyped->Set(text); }

UTF8String BooleanBridge::GetText() const { return fTyped->Get() ? "yes" : "no"; }
bool BooleanBridge::SetText(const UTF8String& text) {
  if (text.empty()) return false;
  // Only the first byte counts: "Yes" and "y" both store true, while "true", "1" or a leading
  // space is refused and keeps the old value.
  switch (text[0]) {
    case 'y':
    case 'Y':
      return fTyped->Set(true);
    case 'n':
    case 'N':
      return fTyped->Set(false);
    default:
      return false;
  }
}

UTF8String ArcDistanceBridge::GetText() const { return Formatting::DMS(fTyped->Get()); }
bool ArcDistanceBridge::SetText(const UTF8String& text) { return SetDegrees(*fTyped, &Parsing::DMS, text); }

UTF8String SphericalPointBridge::GetText() const {
  const SphericalDegrees point = fTyped->Get();
  return Formatting::DMSLatitude(point.latitude) + ", " + Formatting::DMSLongitude(point.longitude);
}
bool SphericalPointBridge::SetText(const UTF8String& text) {
  // Parsing works on a copy of the current point, so a refused text leaves the stored value alone.
  SphericalDegrees point = fTyped->Get();
  return Parsing::DMSCoordinate(text, point) && fTyped->Set(point);
}

UTF8String CharacterBridge::GetText() const {
  UTF32String character(std::u32string(1, static_cast<char32_t>(fTyped->Get())));
  UTF8String out;
  out.ConvertFrom(character);
  return out;
}
bool CharacterBridge::SetText(const UTF8String& text) {
  UTF32String characters;
  // Counts code points, not bytes: a two-byte "é" is accepted, but an "e" followed by a separate
  // combining accent is two characters and is refused, as is an empty text.
  if (characters.ConvertFrom(text) != conversionOK || characters.size() != 1) return false;
  return fTyped->Set(static_cast<uint32_t>(characters[0]));
}

UTF8String WholeBridge::GetText() const { return AsUTF8String(static_cast<unsigned int>(fTyped->Get())); }
bool WholeBridge::SetText(const UTF8String& text) {
  unsigned int value = 0;
  return Parsing::Unsigned(text, value) && fTyped->Set(value);
}

UTF8String IntegerBridge::GetText() const { return AsUTF8String(static_cast<int>(fTyped->Get())); }
bool IntegerBridge::SetText(const UTF8String& text) {
  int value = 0;
  return Parsing::Int(text, value) && fTyped->Set(value);
}

UTF8String RealBridge::GetText() const { return AsUTF8String(fTyped->Get()); }
bool RealBridge::SetText(const UTF8String& text) {
  double value = 0;
  return Parsing::Double(text, value) && fTyped->Set(value);
}

UTF8String DegreesBridge::GetText() const { return Formatting::DMS(fTyped->Get()); }
bool DegreesBridge::SetText(const UTF8String& text) { return SetDegrees(*fTyped, &Parsing::DMS, text); }

UTF8String RadiansBridge::GetText() const { return AsUTF8String(fTyped->Get().Value()); }
bool RadiansBridge::SetText(const UTF8String& text) {
  double radians = 0;
  // The filter would wrap an infinite angle to NaN and accept it.
  return Parsing::Double(text, radians) && std::isfinite(radians) && fTyped->Set(vrm::Radians(radians));
}

UTF8String LatitudeBridge::GetText() const { return Formatting::DMSLatitude(fTyped->Get()); }
bool LatitudeBridge::SetText(const UTF8String& text) { return SetDegrees(*fTyped, &Parsing::DMSLatitude, text); }

UTF8String LongitudeBridge::GetText() const { return Formatting::DMSLongitude(fTyped->Get()); }
bool LongitudeBridge::SetText(const UTF8String& text) { return SetDegrees(*fTyped, &Parsing::DMSLongitude, text); }

UTF8String CartesianBridge::GetText() const {
  const Vector2 v = fTyped->Get();
  return AsUTF8String(v.x) + ", " + AsUTF8String(v.y);
}
bool CartesianBridge::SetText(const UTF8String& text) {
  double x = 0, y = 0;
  // Takes the same "x, y" form that GetText produces; both numbers are stored together or not at
  // all.
  return ParseDoubles(text, x, y) && fTyped->Set(Vector2(x, y));
}

UTF8String StaticTextBridge::GetText() const { return fTyped->Get(); }
bool StaticTextBridge::SetText(const UTF8String& text) { return fTyped->Set(text); }

template <class PopUp>
EnumerationBridge<PopUp>::EnumerationBridge(const std::shared_ptr<EnumerationParameterValue>& value, bool active)
    : fActive(active), fValue(value) {
  // Must come before the loop, which calls the value. It raises the same exception as the text
  // bridges do for a null value.
  if (!fValue) throw std::bad_cast();
  for (uint16_t c = 0; c < fValue->Count(); ++c) {
    if (!fValue->GetChoiceVisible(c)) continue;
    // fNumberOfChoices serves as the next free position here and as the total afterwards. With
    // choices 0 to 3 and choice 1 hidden, positions 0, 1, 2 stand for choices 0, 2, 3. The maps
    // are built once, so a later change of visibility does not reach this bridge.
    fControlToParamMap[fNumberOfChoices] = c;
    fParamToControlMap[c] = fNumberOfChoices;
    ++fNumberOfChoices;
  }
}

template <class PopUp>
UTF8String EnumerationBridge<PopUp>::GetChoiceName(std::size_t index) const {
  const auto found = fControlToParamMap.find(index);
  // A position outside 0 to NumberOfChoices() - 1 is reported and answered with an empty name.
  if (found == fControlToParamMap.end()) {
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "fControlToParamMap.count (choiceIndex)");
    return UTF8String();
  }
  return fValue->GetChoiceName(found->second);
}

template <class PopUp>
bool EnumerationBridge<PopUp>::GetChoiceEnabled(std::size_t index) const {
  const auto found = fControlToParamMap.find(index);
  if (found == fControlToParamMap.end()) {
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "fControlToParamMap.count (choiceIndex)");
    return false;
  }
  return fValue->GetChoiceEnable(found->second);
}

template <class PopUp>
void EnumerationBridge<PopUp>::SetCurrentSelection(std::size_t index) {
  // An unknown position is ignored without a report, unlike in the getters, and the current choice
  // stays.
  const auto found = fControlToParamMap.find(index);
  if (found != fControlToParamMap.end()) fValue->Pick(found->second);
}

template <class PopUp>
std::size_t EnumerationBridge<PopUp>::GetCurrentSelection() const {
  const uint16_t paramChoice = fValue->Get();
  // A hidden choice has no entry in the map, so a value whose current choice is hidden is reported
  // and shown at position 0. The value itself is not changed.
  const auto found = fParamToControlMap.find(paramChoice);
  if (found == fParamToControlMap.end()) {
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "fParamToControlMap.count (paramChoice)");
    return 0;
  }
  return found->second;
}

// Pairs with the extern template declaration in the header. The member definitions are visible
// only in this file, so a bridge over another pop-up class needs its own instantiation here.
template class EnumerationBridge<DynamicUI::PopUpControl>;

// The value must not be null, as its type code is read at once. A new parameter type needs a case
// here; without one it gets a null control, which RunDialog leaves out of the dialog.
std::shared_ptr<DynamicUI::Control> ControlBridgeFactory(const std::shared_ptr<ProjectionParameterValue>& value,
                                                         bool active) {
  using T = ProjectionParameterTypes;
  switch (value->GetType()) {
    case T::String: return Make<StringBridge, StringParameterValue>(value, active);
    case T::Boolean: return Make<BooleanBridge, BooleanParameterValue>(value, active);
    case T::ArcDistance: return Make<ArcDistanceBridge, ArcDistanceParameterValue>(value, active);
    case T::SphericalPoint: return Make<SphericalPointBridge, SphericalPointParameterValue>(value, active);
    case T::Character: return Make<CharacterBridge, CharacterParameterValue>(value, active);
    case T::Whole: return Make<WholeBridge, WholeParameterValue>(value, active);
    case T::Integer: return Make<IntegerBridge, IntegerParameterValue>(value, active);
    case T::Real: return Make<RealBridge, RealParameterValue>(value, active);
    case T::Degrees: return Make<DegreesBridge, DegreesParameterValue>(value, active);
    case T::Radians: return Make<RadiansBridge, RadiansParameterValue>(value, active);
    case T::Latitude: return Make<LatitudeBridge, LatitudeParameterValue>(value, active);
    case T::Longitude: return Make<LongitudeBridge, LongitudeParameterValue>(value, active);
    case T::Cartesian: return Make<CartesianBridge, CartesianParameterValue>(value, active);
    case T::Enumeration:
      return Make<EnumerationBridge<DynamicUI::PopUpControl>, EnumerationParameterValue>(value, active);
    // Built without Make, because this bridge's constructor takes no active argument.
    case T::StaticText:
      return std::make_shared<StaticTextBridge>(std::dynamic_pointer_cast<StaticTextParameterValue>(value));
    default: return nullptr;
  }
}

bool HasVisibleParameters(const std::shared_ptr<const ProjectionParameterArray>& parameters) {
  for (uint64_t i = 0; i < parameters->size(); ++i)
    if (parameters->Visible(static_cast<unsigned short>(i))) return true;
  return false;
}

bool RunDialog(const UTF8String& title, const std::shared_ptr<ProjectionParameterArray>& parameters) {
  auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(title);
  for (uint64_t i = 0; i < parameters->size(); ++i) {
    // Hidden parameters are neither cloned nor shown; the array keeps the very objects it had.
    if (!parameters->Visible(static_cast<unsigned short>(i))) continue;
    // The array and the bridge must share this one clone: what the control writes is then what the
    // caller finds in the array. The clones stay there whatever the dialog answers.
    std::shared_ptr<ProjectionParameterValue> clone = (*parameters)[i]->Clone();
    (*parameters)[i] = clone;
    std::shared_ptr<DynamicUI::Control> control = ControlBridgeFactory(clone, true);
    // The parameter is left out of the dialog, but its clone has already taken its place in the
    // array.
    if (!control) continue;
    control->SetTitle(clone->GetTitle());
    dialog->AddControl(control);
  }
  return DynamicUI::RunDialog(dialog);
}

}  // namespace ProjectionParametersUI
