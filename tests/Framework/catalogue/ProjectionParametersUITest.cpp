/*
 * Checks how parameter values are shown and edited, first through single bridges and then through
 * the whole dialog. A bridge made by ControlBridgeFactory turns one value into text or choices and
 * writes an accepted edit back to it, leaving it alone when the text is refused. RunDialog does
 * this for a parameter array, with queued steps in place of a user, and on OK puts edited clones
 * into the array. The objects passed in keep their values, so the tests read the array again after
 * the dialog.
 */
#include "ProjectionParametersUI.h"

#include <cmath>
#include <string>
#include <typeinfo>

#include "HeadlessFixture.h"
#include "Parsing.h"

using namespace ProjectionParametersUI;
using Platform::DialogStep;

namespace {

// For the tests that open a dialog or count assertion reports; the plain bridge tests need no user
// interface.
class ParametersDialog : public HeadlessUI {};

std::shared_ptr<TextControlBaseBridge> TextBridge(const std::shared_ptr<ProjectionParameterValue>& value) {
  auto bridge = std::dynamic_pointer_cast<TextControlBaseBridge>(ControlBridgeFactory(value, true));
  // EXPECT, because ASSERT works only in functions that return void.
  EXPECT_NE(bridge, nullptr);
  return bridge;
}

// A string value that claims another type.
class MislabelledValue : public StringParameterValue {
 public:
  using StringParameterValue::StringParameterValue;
  // The factory goes by this type and then casts to the matching class. The object is really a
  // string value, so the cast throws.
  ProjectionParameterTypes GetType() const override { return ProjectionParameterTypes::Real; }
};

}  // namespace

TEST(ParametersBridges, ShowAndTakeTextsAsTheirTypesSay) {
  const auto boolean = std::make_shared<BooleanParameterValue>("B", false);
  const auto cartesian = std::make_shared<CartesianParameterValue>("C", Vector2(0.5, -3));
  const auto character = std::make_shared<CharacterParameterValue>("Ch", 65u);
  // The largest 32-bit unsigned number, which a signed conversion would show as -1.
  const auto whole = std::make_shared<WholeParameterValue>("W", 4294967295u);
  const auto integer = std::make_shared<IntegerParameterValue>("I", -7);
  // Half a degree south has zero whole degrees, so the sign can survive only in the letter:
  // 0°30'S.
  const auto latitude = std::make_shared<LatitudeParameterValue>("Lat", vrm::Degrees(-0.5));
  const auto longitude = std::make_shared<LongitudeParameterValue>("Lon", vrm::Degrees(-0.5));
  // 0.1 degree is 6 minutes, so this shows as 10°6'.
  const auto degrees = std::make_shared<DegreesParameterValue>("D", vrm::Degrees(10.1));
  // Held in radians but shown in degrees: a quarter turn is 90°.
  const auto arc = std::make_shared<ArcDistanceParameterValue>("A", vrm::Radians(M_PI / 2));
  const auto radians = std::make_shared<RadiansParameterValue>("R", vrm::Radians(0.123456789));
  // Shown with six significant digits, so the text loses the last one.
  const auto real = std::make_shared<RealParameterValue>("Re", 1234567.0);
  const auto point = std::make_shared<SphericalPointParameterValue>("P", SphericalDegrees(10, -20));
  const auto string = std::make_shared<StringParameterValue>("S", UTF8String("text"));
  const std::string deg = "\xC2\xB0";
  const struct {
    std::shared_ptr<ProjectionParameterValue> value;
    std::string shown;
  } shown[] = {
      {boolean, "no"},
      {cartesian, "0.5, -3"},
      {character, "A"},
      {whole, "4294967295"},
      {integer, "-7"},
      {latitude, "0" + deg + "30'S"},
      {longitude, "0" + deg + "30'W"},
      {degrees, "10" + deg + "6'"},
      {arc, "90" + deg},
      {radians, "0.123457"},
      {real, "1.23457e+06"},
      {point, "10" + deg + "N, 20" + deg + "W"},
      {string, "text"},
  };
  for (const auto& row : shown) EXPECT_EQ(TextBridge(row.value)->GetText().Units(), row.shown) << row.value->GetTitle().c_str();

  // The rows share the values made above and run in order, so each starts from what the row before
  // left. After "1, 2" is taken, the refused "1" still shows "1, 2".
  const struct {
    std::shared_ptr<ProjectionParameterValue> value;
    // For a boolean the start of the text decides: "Yes please" and "nope" are taken, a leading
    // blank is not. Angles may be wrapped: longitude 200 becomes 200 - 360 = -160, shown as 160°W,
    // and 4 radians become 4 - 2π = -2.28319.
    const char* text;
    bool accepted;
    // For a refused text this is the old value, which shows that nothing was stored.
    std::string shownAfter;
  } taken[] = {
      {boolean, "Yes", true, "yes"},
      {boolean, " yes", false, "yes"},
      {boolean, "nope", true, "no"},
      {boolean, "", false, "no"},
      {boolean, "Yes please", true, "yes"},
      {cartesian, "1, 2", true, "1, 2"},
      {cartesian, "1,,2", true, "1, 2"},
      {cartesian, "1", false, "1, 2"},
      {cartesian, "1, 2, 3", false, "1, 2"},
      {cartesian, "3, x", false, "1, 2"},
      {character, "AB", false, "A"},
      {character, "", false, "A"},
      {character, "\xC3\xA9", true, "\xC3\xA9"},
      {whole, "4294967295", true, "4294967295"},
      {whole, "4294967296", false, "4294967295"},
      {whole, "-1", false, "4294967295"},
      {integer, "-2147483648", true, "-2147483648"},
      {integer, "1.5", false, "-2147483648"},
      {latitude, "30N", true, "30" + deg + "N"},
      {latitude, "95N", false, "30" + deg + "N"},
      {longitude, "200", true, "160" + deg + "W"},
      {longitude, "-181", false, "160" + deg + "W"},
      {degrees, "-361", false, "10" + deg + "6'"},
      {radians, "infinity", false, "0.123457"},  // no angle is infinite
      {radians, "4", true, "-2.28319"},
      {real, "2.5", true, "2.5"},
      {real, "two", false, "2.5"},
      {point, "45N, 90E", true, "45" + deg + "N, 90" + deg + "E"},
      {point, "95N, 90E", false, "45" + deg + "N, 90" + deg + "E"},
      {string, "anything at all", true, "anything at all"},
  };
  for (const auto& row : taken) {
    SCOPED_TRACE(std::string(row.value->GetTitle().Units()) + " <- '" + row.text + "'");
    // A new bridge for each row works because the state is in the value, not in the bridge.
    const auto bridge = TextBridge(row.value);
    EXPECT_EQ(bridge->SetText(row.text), row.accepted);
    EXPECT_EQ(bridge->GetText().Units(), row.shownAfter);
  }
  // The code point is stored, not the two UTF-8 bytes C3 A9.
  EXPECT_EQ(character->Get(), 0xE9u);
  // Had 4294967296 wrapped around, this would be 0.
  EXPECT_EQ(whole->Get(), 4294967295u);
}

TEST(ParametersBridges, FactoryTypesAndActiveState) {
  // Nil and union values have no control, so a caller must expect null here.
  EXPECT_EQ(ControlBridgeFactory(std::make_shared<NilParameterValue>("N"), true), nullptr);
  EXPECT_EQ(ControlBridgeFactory(std::make_shared<UnionParameterValue>("U"), true), nullptr);
  EXPECT_THROW(ControlBridgeFactory(std::make_shared<MislabelledValue>("M", UTF8String("x")), true), std::bad_cast);

  const auto inactive = TextBridge(std::make_shared<RealParameterValue>("R", 1.0));
  EXPECT_TRUE(inactive->GetActive());
  auto off = ControlBridgeFactory(std::make_shared<RealParameterValue>("R", 1.0), false);
  off->SetActive(true);  // fixed at construction
  EXPECT_FALSE(off->GetActive());

  const auto text = std::make_shared<StaticTextParameterValue>("T", "read me");
  // Static text is active even when the factory is told otherwise, unlike the real value above.
  auto label = std::dynamic_pointer_cast<StaticTextBridge>(ControlBridgeFactory(text, false));
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->isEditable());
  EXPECT_TRUE(label->GetActive());
  EXPECT_EQ(label->GetText().Units(), "read me");
  EXPECT_TRUE(TextBridge(std::make_shared<IntegerParameterValue>("I", 1))->isEditable());
}

TEST(ParametersBridges, ParseDoublesWantsExactlyTwoNumbers) {
  double a = 7, b = 8;
  // Blanks around the numbers and an exponent are allowed.
  EXPECT_TRUE(ParseDoubles(" -1.5 , 2e3 ", a, b));
  EXPECT_EQ(a, -1.5);
  EXPECT_EQ(b, 2000);
  for (const char* bad : {"", "1", ",", "1,2,3", "a,2", "1,2x"}) {
    EXPECT_FALSE(ParseDoubles(bad, a, b)) << bad;
    // "1,2x" begins with a good number, yet a is unchanged: the results are written only when the
    // whole text has been accepted.
    EXPECT_EQ(a, -1.5);
  }
}

TEST_F(ParametersDialog, EnumerationShowsOnlyVisibleChoices) {
  auto value = std::make_shared<EnumerationParameterValue>("Kind");
  *value += "first";
  *value += "hidden";
  *value += "third";
  // Hiding choice 1 shifts the positions: the bridge's 0 and 1 now stand for the value's 0 and 2.
  value->SetChoiceVisible(1, false);
  value->SetChoiceEnable(2, false);
  EnumerationBridge<DynamicUI::PopUpControl> bridge(value, true);
  ASSERT_EQ(bridge.NumberOfChoices(), 2u);
  EXPECT_EQ(bridge.GetChoiceName(1).Units(), "third");
  // Position 1 is "third", the disabled one; a disabled choice is still listed.
  EXPECT_FALSE(bridge.GetChoiceEnabled(1));
  EXPECT_TRUE(bridge.GetChoiceEnabled(0));
  bridge.SetCurrentSelection(1);
  // The bridge maps its position 1 back to the value's index 2.
  EXPECT_EQ(value->Get(), 2u);
  EXPECT_EQ(bridge.GetCurrentSelection(), 1u);
  // Has no effect, as the choices come from the value alone.
  bridge.AddChoice("ignored");
  EXPECT_EQ(bridge.NumberOfChoices(), 2u);
  // Nothing reported so far, so the two reports counted at the end come from the two calls below.
  EXPECT_EQ(AssertionReports(), 0u);

  // A position beyond the shown ones, and a hidden current choice: assertions.
  EXPECT_TRUE(bridge.GetChoiceName(5).empty());
  value->Pick(1);
  // Position 0 is only a fallback for the hidden choice and does not mean that "first" was picked.
  EXPECT_EQ(bridge.GetCurrentSelection(), 0u);
  EXPECT_EQ(value->Get(), 1u);  // nothing picked
  EXPECT_EQ(AssertionReports(), 2u);
}

TEST_F(ParametersDialog, OkayStoresEveryShownValueInClones) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  // The two flags are visible and enabled, in that order.
  parameters->push_back(std::make_shared<RealParameterValue>("Scale", 1.23456789), true, true);
  parameters->push_back(std::make_shared<DegreesParameterValue>("Angle", vrm::Degrees(10.123456789)), true, false);
  parameters->push_back(std::make_shared<NilParameterValue>("Nothing"), true, true);
  parameters->push_back(std::make_shared<UnionParameterValue>("Set"), true, true);
  parameters->push_back(std::make_shared<RealParameterValue>("Hidden", 1.23456789), false, true);
  auto kind = std::make_shared<EnumerationParameterValue>("Kind");
  *kind += "a";
  *kind += "b";
  kind->Pick(1);
  // The remaining choice "b" is at position 0 in the dialog but has index 1 in the value.
  kind->SetChoiceVisible(0, false);
  parameters->push_back(kind, true, true);
  const auto original = *parameters;  // deep copy, for the values
  std::vector<ProjectionParameterValuePtr> before;
  // Keeps the pointers, so that replaced entries can be told from kept ones by identity.
  for (uint64_t i = 0; i < parameters->size(); ++i) before.push_back((*parameters)[i]);

  EXPECT_TRUE(HasVisibleParameters(parameters));
  EXPECT_TRUE(RunDialog("Projection Parameters", parameters));  // OK at once, nothing typed
  const auto dialogs = Platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title.Units(), "Projection Parameters");
  // Six entries less the nil, the union and the hidden one.
  ASSERT_EQ(dialogs[0].rows.size(), 3u);  // no control for nil and union
  EXPECT_EQ(dialogs[0].rows[0].label.Units(), "Scale");
  EXPECT_EQ(dialogs[0].rows[0].text.Units(), "1.23457");
  EXPECT_TRUE(dialogs[0].rows[1].enabled);  // the array's enabled flags are not consulted
  EXPECT_EQ(dialogs[0].rows[2].items, (std::vector<UTF8String>{"b"}));

  // Every shown entry is a new object, the hidden one the same; the old ones are unchanged.
  for (uint64_t i = 0; i < parameters->size(); ++i) {
    // Index 4 is the hidden entry. The nil and union entries are replaced too, although they have
    // no control.
    EXPECT_EQ((*parameters)[i] == before[i], i == 4) << i;
    EXPECT_TRUE(*before[i] == *original[i]) << i;
  }
  // OK reads back the text shown, so 1.23456789 becomes 1.23457 even though nobody typed anything.
  EXPECT_EQ(std::dynamic_pointer_cast<const RealParameterValue>((*parameters)[0])->Get(), 1.23457);
  const double angle = std::dynamic_pointer_cast<const DegreesParameterValue>((*parameters)[1])->Get();
  EXPECT_NE(angle, 10.123456789);
  // The angle is rounded in its text as well; the tolerance is 0.00005 seconds of arc, converted
  // to degrees.
  EXPECT_NEAR(angle, 10.123456789, 0.00005 / 3600);
  // Position 0 in the pop-up has been turned back into index 1.
  EXPECT_EQ(std::dynamic_pointer_cast<const EnumerationParameterValue>((*parameters)[5])->Get(), 1u);
}

TEST_F(ParametersDialog, RefusedEntryKeepsTheDialogOpen) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>("Scale", 2.0), true, true);
  parameters->push_back(std::make_shared<LatitudeParameterValue>("Standard parallel", vrm::Degrees(10)), true, true);
  auto kind = std::make_shared<EnumerationParameterValue>("Kind");
  *kind += "a";
  *kind += "hidden";
  *kind += "c";
  // The hidden choice lies between the others, so "c" is second in the dialog but has index 2 in
  // the value.
  kind->SetChoiceVisible(1, false);
  parameters->push_back(kind, true, true);

  // "95N" is refused and the dialog stays open; "30N" then closes it.
  Platform::QueueDialogSteps({DialogStep::Type("Scale", "3"), DialogStep::Type("Standard parallel", "95N"),
                              DialogStep::Okay(), DialogStep::Type("Standard parallel", "30N"),
                              DialogStep::Choose("Kind", "c"), DialogStep::Okay()});
  EXPECT_TRUE(RunDialog("Projection Parameters", parameters));
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].information.Units(), "Bad value for Standard parallel.");
  // The first OK was refused and the second closed the same dialog.
  EXPECT_EQ(Platform::TakeShownDialogs().at(0).okPresses, 2u);
  // Typed before the refusal and still there when the second OK stored the values.
  EXPECT_EQ(std::dynamic_pointer_cast<const RealParameterValue>((*parameters)[0])->Get(), 3.0);
  EXPECT_EQ(std::dynamic_pointer_cast<const LatitudeParameterValue>((*parameters)[1])->Get(), 30.0);
  EXPECT_EQ(std::dynamic_pointer_cast<const EnumerationParameterValue>((*parameters)[2])->Get(), 2u);
  // The choice went into the clone; the object made by the test still has its first choice.
  EXPECT_EQ(kind->Get(), 0u);

  // Cancel after a refusal: false.
  Platform::QueueDialogSteps({DialogStep::Type("Scale", "x"), DialogStep::Okay(), DialogStep::Cancel()});
  EXPECT_FALSE(RunDialog("Projection Parameters", parameters));
  // The alert of the first dialog was taken above, so only the new one is counted.
  EXPECT_EQ(Alerts().size(), 1u);
}

TEST_F(ParametersDialog, HiddenCurrentChoiceStillOpens) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  auto kind = std::make_shared<EnumerationParameterValue>("Kind");
  *kind += "a";
  *kind += "b";
  // The current choice is then hidden, so the dialog has no position for it.
  kind->Pick(1);
  kind->SetChoiceVisible(1, false);
  parameters->push_back(kind, true, true);
  EXPECT_TRUE(RunDialog("P", parameters));
  // A lower bound, as the dialog may ask for the current selection more than once, with a report
  // each time.
  EXPECT_GE(AssertionReports(), 1u);
  const auto dialogs = Platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  // The fallback position 0 is the first visible choice.
  EXPECT_EQ(dialogs[0].rows.at(0).text.Units(), "a");
}

TEST(ParametersVisibility, NeedsOneVisibleEntry) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  // An empty array has nothing to show.
  EXPECT_FALSE(HasVisibleParameters(parameters));
  parameters->push_back(std::make_shared<RealParameterValue>("A", 1.0), false, true);
  EXPECT_FALSE(HasVisibleParameters(parameters));
  parameters->push_back(std::make_shared<NilParameterValue>("B"), true, false);
  // The visible flag alone decides: a nil entry counts although it would get no control.
  EXPECT_TRUE(HasVisibleParameters(parameters));
}
