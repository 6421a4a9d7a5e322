// The map size dialog, answered from the script: a 200 x 100 point map at 2 pixels
// per point.
#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "ModalDialogs.h"
#include "Preferences.h"

namespace {

using Platform::DialogStep;

// Runs the map size dialog on queued steps and checks the width, height and resolution it answers.
// Run puts the unit choices ahead of a test's own steps, so the typed numbers mean points and
// pixels per point unless a test picks another unit later. The preserve-map choice lives in the
// shared preferences and outlasts a dialog closed with OK, so it is reset around each test and
// before each table case.
class MapSize : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    Preferences::Default()->Set<bool>("mapSizeDialogPreservesMap", false);
  }
  void TearDown() override {
    Preferences::Default()->Set<bool>("mapSizeDialogPreservesMap", false);
    HeadlessUI::TearDown();
  }
  Platform::ShownWindow Run(std::vector<DialogStep> steps, bool expected) {
    // Sizes in points and resolutions in pixels per point, whatever the preferred unit.
    steps.insert(steps.begin(), {DialogStep::Choose("widthUnitOfMeasure", "points"),
                                 DialogStep::Choose("heightUnitOfMeasure", "points"),
                                 DialogStep::Choose("resolutionUnitOfMeasure", "pixels/point")});
    Platform::QueueDialogSteps(steps);
    // Zeroed before each run, so that values left by an earlier run cannot pass for this one's.
    output = {0, 0, 0};
    EXPECT_EQ(RunMapSizeDialog(&input, &output), expected);
    auto windows = Platform::TakeShownWindows();
    // ASSERT cannot be used in a function that returns a value, hence EXPECT and the separate
    // answer for an empty list.
    EXPECT_EQ(windows.size(), 1u);
    return windows.empty() ? Platform::ShownWindow() : windows[0];
  }

  const MapSizeDialogInput input{200, 100, 2};
  MapSizeDialogOutput output{0, 0, 0};
};

TEST_F(MapSize, SizeAndResolutionFollowEachOther) {
  // Without preserving, the resolution stays at 2 and the sides keep their 2:1 ratio. Preserving
  // keeps the 400 x 200 pixels: width 300 gives 400 / 300 = 4/3 pixels per point, and resolution 4
  // gives 400 / 4 = 100 by 200 / 4 = 50.
  const struct {
    const char* what;
    std::vector<DialogStep> steps;
    double width, height, resolution;
  } cases[] = {
      {"width keeps the proportions", {DialogStep::Type("width", "300")}, 300, 150, 2},
      {"preserving the map", {DialogStep::Press("preserveMap"), DialogStep::Type("width", "300")}, 300, 150, 4.0 / 3},
      {"height", {DialogStep::Type("height", "50")}, 100, 50, 2},
      {"resolution preserving the map",
       {DialogStep::Press("preserveMap"), DialogStep::Type("resolution", "4")},
       100,
       50,
       4},
      {"choosing to preserve the map resets",
       {DialogStep::Type("width", "300"), DialogStep::Press("preserveMap")},
       200,
       100,
       2},
      {"bad text keeps the last good values", {DialogStep::Type("width", "300"), DialogStep::Type("width", "wide")},
       300, 150, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier case that pressed preserveMap stored true at OK; without the reset the next
    // dialog would open with the choice already on.
    Preferences::Default()->Set<bool>("mapSizeDialogPreservesMap", false);
    auto steps = c.steps;
    steps.push_back(DialogStep::Okay());
    Run(steps, true);
    EXPECT_DOUBLE_EQ(output.width, c.width);
    EXPECT_DOUBLE_EQ(output.height, c.height);
    EXPECT_DOUBLE_EQ(output.resolution, c.resolution);
  }
  // The choice is stored at OK only.
  Preferences::Default()->Set<bool>("mapSizeDialogPreservesMap", false);
  Run({DialogStep::Press("preserveMap"), DialogStep::Cancel()}, false);
  EXPECT_FALSE(Preferences::Default()->Get<bool>("mapSizeDialogPreservesMap", false));
  Run({DialogStep::Press("preserveMap"), DialogStep::Okay()}, true);
  EXPECT_TRUE(Preferences::Default()->Get<bool>("mapSizeDialogPreservesMap", false));
}

TEST_F(MapSize, UnitChangesShowTheSameValue) {
  // This choice comes after the points set by Run and so takes effect: 200 / 72 = 2.7778 inches.
  // The height has its own unit and still shows 100 points.
  const auto window = Run({DialogStep::Choose("widthUnitOfMeasure", "inches"), DialogStep::Okay()}, true);
  EXPECT_EQ(Platform::ShownText(window.closing, "width").Units(), "2.7778");
  EXPECT_EQ(Platform::ShownText(window.closing, "height").Units(), "100");
}

TEST_F(MapSize, UnusableValuesAreRefused) {
  for (const char* field : {"width", "height", "resolution"})
    for (const char* text : {"0", "infinity"}) {
      SCOPED_TRACE(std::string(field) + " " + text);
      // OK is refused with an alert and leaves the dialog open, so the Cancel behind it is needed
      // to end the run, with false as the answer.
      Run({DialogStep::Type(field, text), DialogStep::Okay(), DialogStep::Cancel()}, false);
      const auto alerts = Alerts();
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(alerts[0].information.Units(), "Please provide a valid width, height, and resolution.");
    }
}

}  // namespace
