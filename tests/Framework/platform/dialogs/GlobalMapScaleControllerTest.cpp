// The nominal scale dialog, answered from the script.
#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "ModalDialogs.h"
#include "Formatting.h"
#include "Preferences.h"

namespace {

using Platform::DialogStep;

// Key of the stored choice between preserving the map and preserving the resolution; true means
// the map.
const char kPreference[] = "globalMapScaleDialogPreservesMap";

// Fixture that runs the scale dialog on a script. Run adds no closing step, so each script must
// end in its own OK or Cancel, and it does not clear output, so values from an earlier run in the
// same test remain until the dialog writes new ones.
class GlobalMapScale : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // The preference outlives a single dialog, and an accepted run can set it to true. It is reset
    // before and after each test so that the dialog opens with the same choice whatever ran
    // earlier.
    Preferences::Default()->Set<bool>(kPreference, false);
  }
  void TearDown() override {
    Preferences::Default()->Set<bool>(kPreference, false);
    HeadlessUI::TearDown();
  }
  // Runs the dialog on the steps; the window's record after the last OK, or at closing.
  Platform::ShownWindow Run(const std::vector<DialogStep>& steps, bool expected) {
    Platform::QueueDialogSteps(steps);
    EXPECT_EQ(RunGlobalMapScaleDialog(&input, &output), expected);
    auto windows = Platform::TakeShownWindows();
    EXPECT_EQ(windows.size(), 1u);
    return windows.empty() ? Platform::ShownWindow() : windows[0];
  }
  static std::string Text(const std::vector<Platform::ShownControl>& controls, const char* outlet) {
    return Platform::ShownText(controls, outlet).Units();
  }

  // A scale of 1:1000000, a radius of 6378137 m and a resolution of 2.
  GlobalMapScaleDialogInput input{1e-6, 6378137, 2};
  GlobalMapScaleDialogOutput output{0, 0};
};

TEST_F(GlobalMapScale, TheRatioShowsTheOtherForms) {
  const auto window = Run({DialogStep::Type("scaleRatioDenominator", "1000000"), DialogStep::Okay()}, true);
  ASSERT_EQ(window.afterOkPresses.size(), 1u);
  const auto& shown = window.afterOkPresses[0];
  // At 1:1000000 one centimetre covers 10 km and one millimetre 1000 m. One inch covers 1000000
  // inches, which divided by 63360 is 15.782828 miles, and the globe's radius is 6378137 / 1000000
  // = 6.378137 m.
  EXPECT_EQ(Text(shown, "scaleKMperCM"), "10");
  EXPECT_EQ(Text(shown, "scaleMperMM"), "1000");
  EXPECT_EQ(Text(shown, "scaleMIperIN"), "15.782828");
  EXPECT_EQ(Text(shown, "radius"), "6.378137");
  EXPECT_DOUBLE_EQ(output.scale, 1e-6);
  EXPECT_EQ(output.resolution, 2);
  // The radius form: a globe of 63.78137 m is a scale of 1e-5.
  Run({DialogStep::Type("radius", "63.78137"), DialogStep::Okay()}, true);
  EXPECT_DOUBLE_EQ(output.scale, 1e-5);
}

TEST_F(GlobalMapScale, UnusableScalesAreRefused) {
  const struct {
    const char* field;
    const char* text;
  } cases[] = {{"scaleRatioDenominator", "0"},
               {"radius", "infinity"},
               {"scaleRatioDenominator", "-5"},
               {"scaleKMperCM", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    // The refused OK leaves the dialog open, so the Cancel has to close it.
    const auto window = Run({DialogStep::Type(c.field, c.text), DialogStep::Okay(), DialogStep::Cancel()}, false);
    const auto alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].information.Units(), "Invalid scale.");
    // A denominator of 0 gives no finite scale, so the other forms have nothing to show and must
    // be empty.
    if (std::string(c.text) == "0" && std::string(c.field) == "scaleRatioDenominator") {
      for (const char* other : {"scaleKMperCM", "scaleMperMM", "scaleMIperIN", "radius"})
        EXPECT_EQ(Text(window.closing, other), "") << other;
    }
  }
  // Text that does not parse empties the other fields and keeps the last good scale.
  const auto window = Run({DialogStep::Type("scaleMperMM", "lots"), DialogStep::Okay()}, true);
  EXPECT_EQ(Text(window.closing, "scaleRatioDenominator"), "");
  // The refused runs left output at 0, so this 1e-6 is the input's scale written by the present
  // run.
  EXPECT_EQ(output.scale, 1e-6);
}

TEST_F(GlobalMapScale, PreservingTheMapScalesTheResolution) {
  auto window = Run({DialogStep::Press("preserveMap"), DialogStep::Type("scaleRatioDenominator", "2000000"),
                     DialogStep::Okay()},
                    true);
  // Half the scale needs twice the resolution value to keep the map: 2 * 1e-6 / 5e-7 = 4.
  EXPECT_DOUBLE_EQ(output.scale, 5e-7);
  EXPECT_DOUBLE_EQ(output.resolution, 4);
  EXPECT_EQ(Text(window.closing, "resolutionWillChangeTo"),
            Formatting::Substitute(UTF8String("Resolution will change to: ^1"), VrmPrefs::UserResolutionString(4))
                .Units());
  EXPECT_TRUE(Preferences::Default()->Get<bool>(kPreference, false));

  // Reopened with the choice; preserving the resolution empties the second label.
  window = Run({DialogStep::Press("preserveResolution"), DialogStep::Type("scaleRatioDenominator", "500000"),
                DialogStep::Cancel()},
               false);
  const auto& first = window.controls;
  EXPECT_TRUE(std::find_if(first.begin(), first.end(), [](const auto& c) {
                return c.outlet.Units() == "preserveMap" && c.state;
              }) != first.end());
  EXPECT_EQ(Text(window.closing, "resolutionWillChangeTo"), "");
  // The first run left 4 in output, so the 2 is written by this run although it ends in Cancel.
  EXPECT_EQ(output.resolution, 2);
  EXPECT_TRUE(Preferences::Default()->Get<bool>(kPreference, false));  // Cancel stores nothing
}

}  // namespace
