/*
 * Moves values between text controls or pop-ups and numbers: setters format, getters parse, and a
 * getter that cannot read its text reports the control through RefuseUIFieldText and returns
 * false. Access to controls passes through UI(), which asserts the main thread. Callers keep
 * distances in points and resolutions in pixels per point, and the unit selected in the pop-up
 * supplies the conversion factor at the moment of the call. The last part measures the main screen
 * and announces a changed scale.
 */
#include "CoreUIFields.h"

#include <cmath>
#include <limits>

#include "Formatting.h"
#include "NotificationManager.h"
#include "Parsing.h"
#include "Preferences.h"
#include "UIBackend.h"
#include "VrmAssert.h"

using CoreUI::GetBackend;

namespace {

// The screen functions at the end call GetBackend directly, since they may run on other threads.
CoreUI::Backend& UI() {
  VRM_ASSERT(CoreUI::OnMainThread());
  return GetBackend();
}

typedef UTF8String (*Formatter)(double);
typedef bool (*Parser)(const UTF8String&, double&);

// false, the text refused.
bool Unread(void* control) {
  RefuseUIFieldText(control);
  return false;
}

// Reads the control's text with the parser; the output changes only on success.
bool GetParsed(void* control, Parser parse, double& value) {
  double parsed = 0;
  if (!parse(GetUIStringValue(control), parsed)) return Unread(control);
  value = parsed;
  return true;
}

void SetList(void* control, const std::vector<double>& degrees, Formatter format) {
  SetUIStringValue(control, Formatting::List(degrees.begin(), degrees.end(), format, "; "));
}

// Appends to the vector without emptying it first. The first bad piece refuses the whole text, but
// pieces read before it stay: if the second of three fails, the first has already been added.
bool GetList(void* control, Parser parse, std::vector<double>& degrees) {
  std::vector<UTF8String> pieces;
  Parsing::Split(GetUIStringValue(control), pieces, ";");
  for (const UTF8String& piece : pieces) {
    double value = 0;
    if (!parse(piece, value)) return Unread(control);
    degrees.push_back(value);
  }
  return true;
}

bool ParseUnsigned(const UTF8String& text, unsigned int& value) {
  unsigned int parsed = 0;
  if (!Parsing::Unsigned(text, parsed)) return false;
  value = parsed;
  return true;
}

// The position in either list is the unit number handed to VrmPrefs::PointsPerUnitOfMeasure, so
// both lists must keep the same order of units; the preferred unit also selects its entry by that
// number.
const char* const kDistanceUnits[] = {"mm", "cm", "inches", "points"};
const char* const kResolutionUnits[] = {"pixels/mm", "pixels/cm", "pixels/inch", "pixels/point"};

int PreferredUnit() {
  const unsigned int unit = VrmPrefs::GetDefaultUnitOfMeasure();
  // A stored preference too large for an int becomes index -1 instead of going through a narrowing
  // cast.
  return unit > static_cast<unsigned int>(std::numeric_limits<int>::max()) ? -1 : static_cast<int>(unit);
}

}  // namespace

void RefuseUIFieldText(void* control) { UI().ControlTextRefused(control); }

void SetUIStringValue(void* control, const UTF8String& text) { UI().SetControlText(control, text); }

UTF8String GetUIStringValue(void* control) { return UI().GetControlText(control); }

bool GetUIStringValue(void* control, UTF8String& text) {
  text = GetUIStringValue(control);
  // Any text is acceptable, so this never refuses; the result only gives it the same form as the
  // other getters.
  return true;
}

int GetUIPopUpNumberOfItems(void* popUp) { return UI().PopUpItemCount(popUp); }
int GetUIPopUpIndexOfSelectedItem(void* popUp) { return UI().PopUpSelectedIndex(popUp); }
void SetUIPopUpIndexOfSelectedItem(void* popUp, int index) { UI().PopUpSelect(popUp, index); }
void AddUIPopUpItem(void* popUp, const UTF8String& title) { UI().PopUpAppend(popUp, title); }

void ClearUIField(void* control) { SetUIStringValue(control, UTF8String()); }

void SetUIUnsignedValue(void* control, unsigned int value) { SetUIStringValue(control, Formatting::Unsigned(value)); }

bool GetUIUnsignedValue(void* control, unsigned int& value) {
  // Unread runs only when parsing failed, and its false becomes the result.
  return ParseUnsigned(GetUIStringValue(control), value) || Unread(control);
}

void SetUIDoubleValue(void* control, double value, unsigned int digits) {
  SetUIStringValue(control, Formatting::Double(value, digits));
}

bool GetUIDoubleValue(void* control, double& value) { return GetParsed(control, &Parsing::Double, value); }

void SetUIDoubleOrInfinityValue(void* control, double value, unsigned int digits) {
  // The two words written here are the ones GetUIDoubleOrInfinityValue recognises, so change them
  // together.
  if (std::isinf(value))
    SetUIStringValue(control, value > 0 ? "infinity" : "-infinity");
  else
    SetUIDoubleValue(control, value, digits);
}

bool GetUIDoubleOrInfinityValue(void* control, double& value) {
  const UTF8String text = Parsing::RemoveWhitespace(GetUIStringValue(control), true, true);
  // An exact, case-sensitive match; other spellings go on to Parsing::Double, which decides
  // whether to accept them.
  if (text.Units() == "infinity") {
    value = std::numeric_limits<double>::infinity();
    return true;
  }
  if (text.Units() == "-infinity") {
    value = -std::numeric_limits<double>::infinity();
    return true;
  }
  double parsed = 0;
  if (!Parsing::Double(text, parsed)) return Unread(control);
  value = parsed;
  return true;
}

void SetUIDMSValue(void* control, double degrees) { SetUIStringValue(control, Formatting::DMS(degrees)); }
void SetUIDMSLatitudeValue(void* control, double degrees) {
  SetUIStringValue(control, Formatting::DMSLatitude(degrees));
}
void SetUIDMSLongitudeValue(void* control, double degrees) {
  SetUIStringValue(control, Formatting::DMSLongitude(degrees));
}

bool GetUIDMSValue(void* control, double& degrees) { return GetParsed(control, &Parsing::DMS, degrees); }
bool GetUIDMSLatitudeValue(void* control, double& degrees) {
  return GetParsed(control, &Parsing::DMSLatitude, degrees);
}
bool GetUIDMSLongitudeValue(void* control, double& degrees) {
  return GetParsed(control, &Parsing::DMSLongitude, degrees);
}

void SetUIDMSValues(void* control, const std::vector<double>& degrees) {
  SetList(control, degrees, &Formatting::DMS);
}
void SetUIDMSLatitudeValues(void* control, const std::vector<double>& degrees) {
  SetList(control, degrees, &Formatting::DMSLatitude);
}
void SetUIDMSLongitudeValues(void* control, const std::vector<double>& degrees) {
  SetList(control, degrees, &Formatting::DMSLongitude);
}

bool GetUIDMSValues(void* control, std::vector<double>& degrees) {
  return GetList(control, &Parsing::DMS, degrees);
}
bool GetUIDMSLatitudeValues(void* control, std::vector<double>& degrees) {
  return GetList(control, &Parsing::DMSLatitude, degrees);
}
bool GetUIDMSLongitudeValues(void* control, std::vector<double>& degrees) {
  return GetList(control, &Parsing::DMSLongitude, degrees);
}

// Gives the points in one unit. Indexes 0 to 3 are the built-in units and custom units follow, so
// index 5 is customUnits[1]. An index past the custom units, or above 3 without any, gives 1,
// which leaves the number as points.
double UIDistanceUnitFactor(int selectedIndex, const std::vector<CustomUnit>* customUnits) {
  if (selectedIndex <= 3) return VrmPrefs::PointsPerUnitOfMeasure(static_cast<unsigned int>(selectedIndex));
  const std::size_t custom = static_cast<std::size_t>(selectedIndex) - 4;
  if (customUnits && custom < customUnits->size()) return (*customUnits)[custom].pointsPerUnit;
  return 1;
}

void InitializeUIDistanceUnits(void* popUp, const std::vector<CustomUnit>* customUnits) {
  // Filled only while empty, so a repeated call adds no duplicates but does reset the selection.
  // Custom units must come after the four built-in ones and in vector order, because
  // UIDistanceUnitFactor finds them by position; pass the same vector to the setter and getter.
  if (GetUIPopUpNumberOfItems(popUp) == 0) {
    for (const char* name : kDistanceUnits) AddUIPopUpItem(popUp, name);
    if (customUnits)
      for (const CustomUnit& unit : *customUnits) AddUIPopUpItem(popUp, unit.displayName);
  }
  SetUIPopUpIndexOfSelectedItem(popUp, PreferredUnit());
}

void SetUIDistanceValue(void* field, void* popUp, double points, unsigned int digits,
                        const std::vector<CustomUnit>* customUnits) {
  const double factor = UIDistanceUnitFactor(GetUIPopUpIndexOfSelectedItem(popUp), customUnits);
  // With 72 points to the unit, 144 points are shown as 2, and GetUIDistanceValue multiplies the 2
  // back to 144.
  SetUIDoubleValue(field, points / factor, digits);
}

bool GetUIDistanceValue(void* field, void* popUp, double& points, const std::vector<CustomUnit>* customUnits) {
  // Read into a local, so a refused text leaves the caller's points unchanged.
  double parsed = 0;
  if (!GetUIDoubleValue(field, parsed)) return false;
  points = parsed * UIDistanceUnitFactor(GetUIPopUpIndexOfSelectedItem(popUp), customUnits);
  return true;
}

void InitializeUIResolutionUnits(void* popUp) {
  if (GetUIPopUpNumberOfItems(popUp) == 0)
    for (const char* name : kResolutionUnits) AddUIPopUpItem(popUp, name);
  SetUIPopUpIndexOfSelectedItem(popUp, PreferredUnit());
}

namespace {
// The factor is points per unit, so resolutions convert the opposite way to distances: at 72
// points to the unit, 2 pixels per point are shown as 144 pixels per unit, and reading divides by
// 72 again.
double ResolutionFactor(void* popUp) {
  return VrmPrefs::PointsPerUnitOfMeasure(static_cast<unsigned int>(GetUIPopUpIndexOfSelectedItem(popUp)));
}
}  // namespace

void SetUIResolutionValue(void* field, void* popUp, double pixelsPerPoint, unsigned int digits) {
  SetUIDoubleValue(field, ResolutionFactor(popUp) * pixelsPerPoint, digits);
}

bool GetUIResolutionValue(void* field, void* popUp, double& pixelsPerPoint) {
  double parsed = 0;
  if (!GetUIDoubleValue(field, parsed)) return false;
  pixelsPerPoint = parsed / ResolutionFactor(popUp);
  return true;
}

namespace CoreUI {

double ScreenScaleWatch::Update(double scale) {
  // A previous value of 0 means no scale has been seen yet, so the first measurement is stored
  // without a notification; going from 1 to 2 later sends one.
  const double previous = fLast.exchange(scale);
  if (scale != previous && previous != 0) {
    // Captures nothing, so it can still run after this call has returned when it is posted.
    // Listeners are thus called on the main thread whichever thread noticed the change.
    auto notify = [] { NotificationManager::Global().Notify("screenResolutionChanged"); };
    if (OnMainThread())
      notify();
    else
      GetBackend().PostToMainThread(notify);
  }
  return scale;
}

}  // namespace CoreUI

double PrimaryMonitorDPIScaling() {
  static auto* watch = new CoreUI::ScreenScaleWatch;  // kept to the process's end
  // Asking for the scale also records it, so an ordinary query can set off the change
  // notification.
  return watch->Update(GetBackend().MainScreenScale());
}

double PrimaryMonitorPixelsPerPoint() {
  const double scale = PrimaryMonitorDPIScaling();
  const CoreUI::ScreenSize size = GetBackend().MainScreenSize();
  const double w = size.widthPoints, m = size.widthMillimetres;
  // Display servers may report no physical size (0) or a useless one.
  if (!(w > 0) || !(m > 0) || !std::isfinite(w) || !std::isfinite(m)) return scale;
  // Scale times w / m is pixels per millimetre; 25.4 turns that into pixels per inch and 72 into
  // pixels per typographic point. A screen 1920 points and 508 mm wide at scale 1 has 96 pixels
  // per inch, giving about 1.33.
  const double pixelsPerPoint = scale * (w / m) * 25.4 / 72;
  // A tiny reported width can overflow the division; the plain scale then stands in, as it does
  // for a missing size.
  return std::isfinite(pixelsPerPoint) ? pixelsPerPoint : scale;
}
