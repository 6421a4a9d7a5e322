#pragma once
// The projection parameters dialog: a described dialog with one control per shown
// parameter. Each control is a bridge that reads its text or choices from one typed
// parameter value and writes the user's entry back into it, so the dialog toolkit
// never sees parameter types. Main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <typeinfo>

#include "DynamicUI.h"
#include "ProjectionParameters.h"
#include "UTFString.h"

namespace ProjectionParametersUI {

// Shows the array's visible parameters; true at OK. Every shown value is first
// replaced in the array by a clone, so the values the array held (and other arrays
// may share) are never modified: the edits land in the clones.
bool RunDialog(const UTF8String& title, const std::shared_ptr<ProjectionParameterArray>& parameters);
// A developer's test: the dialog on a copy of the parameters of an equidistant conic
// projection, titled "Testing ProjectionParametersUI"; the answer is dropped.
void TestDialog();
bool HasVisibleParameters(const std::shared_ptr<const ProjectionParameterArray>& parameters);
// The bridge for the value's type; null for nil, union and unknown types. A value
// whose class does not match its type code raises std::bad_cast.
std::shared_ptr<DynamicUI::Control> ControlBridgeFactory(const std::shared_ptr<ProjectionParameterValue>& value,
                                                         bool active);
// Exactly two numbers separated by a comma.
bool ParseDoubles(const UTF8String& text, double& a, double& b);

// The base of the text bridges; the active state is fixed at construction.
class TextControlBaseBridge : public DynamicUI::TextControl {
 public:
  TextControlBaseBridge(std::shared_ptr<ProjectionParameterValue> value, bool active, bool editable = true)
      : DynamicUI::TextControl(editable), fValue(std::move(value)), fActive(active) {}
  void SetActive(bool) override {}
  bool GetActive() const override { return fActive; }

 protected:
  std::shared_ptr<ProjectionParameterValue> fValue;
  bool fActive;
};

// A text bridge over the value class V.
template <class V>
class TypedTextBridge : public TextControlBaseBridge {
 public:
  TypedTextBridge(const std::shared_ptr<V>& value, bool active, bool editable = true)
      : TextControlBaseBridge(Checked(value), active, editable), fTyped(value) {}

 protected:
  static std::shared_ptr<V> Checked(const std::shared_ptr<V>& value) {
    if (!value) throw std::bad_cast();
    return value;
  }
  std::shared_ptr<V> fTyped;
};

#define VRM_TEXT_BRIDGE(Name_, Value_)                                               \
  class Name_ : public TypedTextBridge<Value_> {                                     \
   public:                                                                           \
    Name_(const std::shared_ptr<Value_>& value, bool active) : TypedTextBridge(value, active) {} \
    UTF8String GetText() const override;                                             \
    bool SetText(const UTF8String& text) override;                                   \
  }

VRM_TEXT_BRIDGE(StringBridge, StringParameterValue);
// "yes" or "no"; takes a text whose first byte is y, Y, n or N.
VRM_TEXT_BRIDGE(BooleanBridge, BooleanParameterValue);
VRM_TEXT_BRIDGE(ArcDistanceBridge, ArcDistanceParameterValue);
// "latitude, longitude" with hemisphere letters.
VRM_TEXT_BRIDGE(SphericalPointBridge, SphericalPointParameterValue);
// Exactly one Unicode character.
VRM_TEXT_BRIDGE(CharacterBridge, CharacterParameterValue);
VRM_TEXT_BRIDGE(WholeBridge, WholeParameterValue);
VRM_TEXT_BRIDGE(IntegerBridge, IntegerParameterValue);
// Six significant digits.
VRM_TEXT_BRIDGE(RealBridge, RealParameterValue);
VRM_TEXT_BRIDGE(DegreesBridge, DegreesParameterValue);
// A number of radians, six significant digits.
VRM_TEXT_BRIDGE(RadiansBridge, RadiansParameterValue);
VRM_TEXT_BRIDGE(LatitudeBridge, LatitudeParameterValue);
VRM_TEXT_BRIDGE(LongitudeBridge, LongitudeParameterValue);
// "x, y".
VRM_TEXT_BRIDGE(CartesianBridge, CartesianParameterValue);

#undef VRM_TEXT_BRIDGE

// Shown as a label; always active.
class StaticTextBridge : public TypedTextBridge<StaticTextParameterValue> {
 public:
  explicit StaticTextBridge(const std::shared_ptr<StaticTextParameterValue>& value)
      : TypedTextBridge(value, true, false) {}
  UTF8String GetText() const override;
  bool SetText(const UTF8String& text) override;
};

// The visible choices of an enumeration as a pop-up; positions are pop-up indexes.
template <class PopUp>
class EnumerationBridge : public PopUp {
 public:
  EnumerationBridge(const std::shared_ptr<EnumerationParameterValue>& value, bool active);
  void SetActive(bool) override {}
  bool GetActive() const override { return fActive; }
  std::size_t NumberOfChoices() const override { return fNumberOfChoices; }
  void AddChoice(const UTF8String&) override {}
  UTF8String GetChoiceName(std::size_t index) const override;
  void SetChoiceEnabled(std::size_t, bool) override {}
  bool GetChoiceEnabled(std::size_t index) const override;
  void SetCurrentSelection(std::size_t index) override;
  // Position 0 when the current choice is hidden.
  std::size_t GetCurrentSelection() const override;

 private:
  std::size_t fNumberOfChoices = 0;
  std::map<std::size_t, uint16_t> fControlToParamMap;
  std::map<uint16_t, std::size_t> fParamToControlMap;
  bool fActive;
  std::shared_ptr<EnumerationParameterValue> fValue;
};

extern template class EnumerationBridge<DynamicUI::PopUpControl>;

}  // namespace ProjectionParametersUI
