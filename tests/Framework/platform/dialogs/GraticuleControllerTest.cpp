// The graticule dialog, answered from the script: the checks of OK in their order, the
// list fields read whole, and the enabling of the pruning controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessFixture.h"
#include "MapDialogs.h"
#include "ShownControls.h"

namespace {

using Platform::DialogStep;

// Shared by the range checks and by the test of the order in which failures are reported.
const char kLatitudeSpacing[] = "Latitude spacing must be larger than 0 and less than or equal to 180";

// Fixture that plays a script against the graticule dialog. Run returns the refusals in the order
// shown, leaves the window's record in window and the accepted description in output.graticule.
class GraticuleDialog : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // Parallels and meridians every 30 degrees; a test that leaves a spacing untyped gets this
    // value back.
    input.graticule = Graticule::New(vrm::DegreesLatitude(30), vrm::DegreesLongitude(30));
  }
  // Runs the steps, then OK and Cancel; answers the refusals shown.
  std::vector<std::string> Run(std::vector<DialogStep> steps, bool expected) {
    // Dropped first, so that a description accepted in an earlier run cannot be taken for the
    // result of this one.
    output.graticule.reset();
    return RunScripted(steps, [&] { return RunGraticuleDialog(&input, &output); }, expected, window);
  }
  static bool Enabled(const std::vector<Platform::ShownControl>& controls, const char* outlet) {
    return Control(controls, outlet).enabled;
  }

  GraticuleDialogInput input;
  GraticuleDialogOutput output;
  Platform::ShownWindow window;
};

TEST_F(GraticuleDialog, RangeChecks) {
  // The table below keeps a pointer into this string, so it has to be declared first and live as
  // long as the table.
  const std::string primaryNorthRetain = "Primary north prune retain count must be a non-negative integer";
  // Most rows sit on a limit or just past it: a latitude spacing of 180 passes and 190 does not, a
  // longitude spacing of 360 passes and 361 does not. The message "*" asks for one refusal of
  // whatever wording.
  const struct {
    const char* what;
    std::vector<DialogStep> steps;
    const char* message;  // null: accepted
  } cases[] = {
      {"latitude spacing 0", {DialogStep::Type("latitudeSpacing", "0")}, kLatitudeSpacing},
      {"latitude spacing 190", {DialogStep::Type("latitudeSpacing", "190")}, kLatitudeSpacing},
      {"latitude spacing 180", {DialogStep::Type("latitudeSpacing", "180")}, nullptr},
      {"longitude spacing 360", {DialogStep::Type("longitudeSpacing", "360")}, nullptr},
      {"longitude spacing 361",
       {DialogStep::Type("longitudeSpacing", "361")},
       "Longitude spacing must be larger than 0 and less than or equal to 360"},
      // Typed while the box was on; the box then goes off, the check stays.
      {"retain checked with its box off",
       {DialogStep::Check("northPolePrimaryPrune", true), DialogStep::Type("northPolePrimaryRetain", "x"),
        DialogStep::Check("northPolePrimaryPrune", false)},
       primaryNorthRetain.c_str()},
      {"prune degrees 181",
       {DialogStep::Check("southPolePrimaryPrune", true), DialogStep::Type("southPolePrimaryDegrees", "181")},
       "Primary south prune degrees must be between 0 and 180 inclusive"},
      {"prime meridian 181",
       {DialogStep::Type("primeMeridianOffset", "181")},
       "Prime meridian offset must be between -180 and 180 inclusive"},
      {"prime meridian 180", {DialogStep::Type("primeMeridianOffset", "180")}, nullptr},
      {"latitude origin -90", {DialogStep::Type("latitudeOrigin", "-90")}, nullptr},
      {"latitude origin 91",
       {DialogStep::Type("latitudeOrigin", "91")},
       "Origin of latitude spacing must be between -90 and 90 inclusive"},
      // The description refuses a spacing finer than it draws.
      {"too fine a spacing", {DialogStep::Type("latitudeSpacing", "0.0001")}, "*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto messages = Run(c.steps, c.message == nullptr);
    if (!c.message) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      // For "*" the count checked above is enough.
      if (std::string(c.message) != "*") {
        EXPECT_EQ(messages[0], c.message);
      }
    }
  }
}

TEST_F(GraticuleDialog, OkBuildsTheDescription) {
  EXPECT_TRUE(Run({DialogStep::Type("latitudeSpacing", "10"), DialogStep::Check("tropics", true),
                   DialogStep::Check("northPolePrimaryPrune", true), DialogStep::Type("northPolePrimaryRetain", "4"),
                   DialogStep::Type("northPolePrimaryDegrees", "80"), DialogStep::Check("northPoleSecondaryPrune", true),
                   DialogStep::Type("additionalParallels", "10N; 20S"), DialogStep::Type("excludedMeridians", "30E")},
                  true)
                  .empty());
  const Graticule::Class& g = *output.graticule;
  EXPECT_DOUBLE_EQ(g.ParallelSpacing().Value(), 10);
  // The longitude spacing was not typed, so it is still the 30 from SetUp.
  EXPECT_DOUBLE_EQ(g.MeridianSpacing().Value(), 30);
  EXPECT_TRUE(g.DrawTropics());
  unsigned count = 0;
  vrm::DegreesLatitude at(0);
  // The answer tells whether the pruning is on, and the two arguments receive its retain count and
  // latitude. The secondary call below overwrites both, so the values of the primary pruning are
  // checked in between.
  EXPECT_TRUE(g.PrimaryPruningNorth(count, at));
  EXPECT_EQ(count, 4u);
  EXPECT_DOUBLE_EQ(at.Value(), 80);
  EXPECT_TRUE(g.SecondaryPruningNorth(count, at));
  // No southern box was ticked, so this one must stay off even with both northern ones on.
  EXPECT_FALSE(g.PrimaryPruningSouth(count, at));
  ASSERT_EQ(g.ParallelAdditions().size(), 2u);
  // 10N is +10 and 20S is -20, so the sum is -10 in whichever order the list is kept; reading the
  // S as north would give 30.
  EXPECT_DOUBLE_EQ(g.ParallelAdditions()[0].Value() + g.ParallelAdditions()[1].Value(), -10);
  ASSERT_EQ(g.MeridianExclusions().size(), 1u);
  EXPECT_DOUBLE_EQ(g.MeridianExclusions()[0].Value(), 30);
}

// A list with an entry that is no angle is refused whole, naming its field; nothing
// typed is dropped without a word.
TEST_F(GraticuleDialog, BadListEntryIsRefused) {
  const auto messages = Run({DialogStep::Type("additionalParallels", "10N; x; 30N")}, false);
  EXPECT_EQ(messages, (std::vector<std::string>{"Bad value for Additional parallels."}));
  // The refused text is still in the field as typed, so it can be corrected without entering the
  // good values again.
  EXPECT_EQ(Platform::ShownText(window.closing, "additionalParallels").Units(), "10N; x; 30N");
}

TEST_F(GraticuleDialog, OnlyTheFirstFailureIsReported) {
  // Both values are bad at the first OK, but only the latitude spacing is reported. With it set to
  // 15 the second OK gets as far as the meridian offset of 200, and the OK that Run adds passes
  // once that is 0.
  const auto messages =
      Run({DialogStep::Type("latitudeSpacing", "0"), DialogStep::Type("primeMeridianOffset", "200"),
           DialogStep::Okay(), DialogStep::Type("latitudeSpacing", "15"), DialogStep::Okay(),
           DialogStep::Type("primeMeridianOffset", "0")},
          true);
  EXPECT_EQ(messages, (std::vector<std::string>{kLatitudeSpacing,
                                                "Prime meridian offset must be between -180 and 180 inclusive"}));
}

TEST_F(GraticuleDialog, MeridiansGovernThePruningControls) {
  // The controls whose boxes the script ticks, without the retain field of the southern primary
  // pruning. The southern secondary box is left off and is checked apart at the end.
  const char* const pruning[] = {"northPolePrimaryPrune",   "northPolePrimaryDegrees",   "northPolePrimaryRetain",
                                 "northPoleSecondaryPrune", "northPoleSecondaryDegrees", "northPoleSecondaryRetain",
                                 "southPolePrimaryPrune",   "southPolePrimaryDegrees"};
  // Each OK is refused (a spacing of 0) to record the controls, until the last.
  Run({DialogStep::Check("northPolePrimaryPrune", true), DialogStep::Check("northPoleSecondaryPrune", true),
       DialogStep::Check("southPolePrimaryPrune", true), DialogStep::Type("latitudeSpacing", "0"),
       DialogStep::Check("drawMeridians", false), DialogStep::Okay(), DialogStep::Check("drawMeridians", true),
       DialogStep::Okay(), DialogStep::Type("latitudeSpacing", "15")},
      true);
  // Fatal, because the entries are indexed below: 0 was recorded with the meridians off, 1 with
  // them on again, and 2 is the accepted OK.
  ASSERT_EQ(window.afterOkPresses.size(), 3u);
  for (const char* outlet : pruning) {
    SCOPED_TRACE(outlet);
    EXPECT_FALSE(Enabled(window.afterOkPresses[0], outlet));
    // The boxes are not ticked a second time, so their state must have survived while the
    // meridians were off; otherwise the degree and retain fields would stay disabled here.
    EXPECT_TRUE(Enabled(window.afterOkPresses[1], outlet));
  }
  // The south secondary box is off: its fields stay disabled.
  EXPECT_FALSE(Enabled(window.afterOkPresses[1], "southPoleSecondaryDegrees"));
  // The box itself depends on the meridians alone and has to be available, or the pruning could
  // not be turned on.
  EXPECT_TRUE(Enabled(window.afterOkPresses[1], "southPoleSecondaryPrune"));
}

}  // namespace
