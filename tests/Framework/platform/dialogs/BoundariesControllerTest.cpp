// The boundaries dialog and its custom boundaries editor, answered from the script over
// a fake cropping preview.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BoundariesDialogCore.h"
#include "EarthGLRegions.h"
#include "GlobePickerPrefs.h"
#include "Formatting.h"
#include "HeadlessFixture.h"
#include "Framework/platform/PreviewFakes.h"
#include "MapSettingDialogs.h"
#include "UserPath.h"
#include "dialogs/BoundariesController.h"
#include "dialogs/CustomBoundariesController.h"

namespace {

using Platform::DialogStep;
using Platform::ShownText;

const char kInvalid[] = "Please select a valid boundary.";
const char kBusy[] = "Can't determine post-projection area.  Select a different boundary.";
const char kOutside[] = "Your post-projection cropping area doesn't intersect the map.";

// Reads a button's on or off state. A missing outlet fails the test and counts as off.
bool On(const std::vector<Platform::ShownControl>& controls, const char* outlet) {
  for (const auto& c : controls)
    if (c.outlet.Units() == outlet) return c.state;
  ADD_FAILURE() << outlet;
  return false;
}

class BoundariesDialog : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // The dialog stores these two preferences even when it is cancelled, so each test sets them
    // back to the flat, physiographic map.
    VrmPrefs::SetEarthGLStyle(0);
    VrmPrefs::SetBoundaries3D(false);
    input.naturalBoundary = std::make_shared<EarthGLCore::InEverything>();
    input.userPath = std::make_shared<GlobalUserPathSpec>();
    // The previews follow the fixture's script, which is how a test steers them later through hold
    // and code.
    input.rangeStateFactory = std::make_shared<PreviewFactory>(script);
    sleeps = 0;
    // Stands in for the dialog's 50 ms wait, so that the waits can be counted and a test can act
    // during one. The function it replaces is kept for TearDown.
    oldSleep = Platform::SetBoundariesWaitSleep([this](unsigned ms) {
      EXPECT_EQ(ms, 50u);
      ++sleeps;
      if (onSleep)
        onSleep();
      else
        sleep_milliseconds(ms);
    });
  }
  void TearDown() override {
    // The hook captures this fixture and must be gone before the fixture is. Clearing hold then
    // lets a preview that is still held back finish.
    Platform::SetBoundariesWaitSleep(oldSleep);
    script.hold = false;
    HeadlessUI::TearDown();
  }
  // Runs the dialog on the steps; its window as shown (nested ones close first).
  Platform::ShownWindow Run(const std::vector<DialogStep>& steps, bool expected) {
    Platform::QueueDialogSteps(steps);
    EXPECT_EQ(RunBoundariesDialog(&input, &output), expected);
    auto windows = Platform::TakeShownWindows();
    EXPECT_FALSE(windows.empty());
    if (windows.empty()) return Platform::ShownWindow();
    EXPECT_EQ(windows.back().nibName.Units(), "Boundaries");
    return windows.back();
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    // Alerts() hands over those shown since it was last called, so a second call in a test sees
    // just the newer messages.
    for (const auto& alert : Alerts()) texts.push_back(alert.information.Units());
    return texts;
  }

  PreviewScript script;
  BoundariesDialogInput input;
  BoundariesDialogOutput output;
  unsigned sleeps = 0;
  std::function<void()> onSleep;
  Platform::BoundariesWaitSleep oldSleep;
};

TEST_F(BoundariesDialog, OpensOnTheMapsBoundary) {
  const struct {
    std::shared_ptr<const UserPathSpec> spec;
    const char* radio;
    const char* filled;  // a field that shows the boundary
    const char* empty;   // one that does not
  } cases[] = {
      {std::make_shared<CornersUserPathSpec>(30, -30, -60, 60), "cornersBoundary", "eastCorner", "smallCircleRadius"},
      {std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(10, 20), vrm::Degrees(30)), "smallCircleBoundary",
       "smallCircleRadius", "northCorner"},
      {std::make_shared<XMLUserPathSpec>(UTF8String(CoreBoundariesDialogHelper::DefaultCustomBoundary())),
       "customBoundary", nullptr, "northCorner"},
      {std::make_shared<GlobalUserPathSpec>(), "unconstrainedBoundary", nullptr, "northCorner"},
      {nullptr, "unconstrainedBoundary", nullptr, "smallCircleLatitude"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radio);
    // A null path must open the dialog just as the global one does, with no constraint chosen.
    input.userPath = c.spec;
    const auto window = Run({DialogStep::Cancel()}, false);
    for (const char* radio : {"unconstrainedBoundary", "cornersBoundary", "smallCircleBoundary", "customBoundary"})
      EXPECT_EQ(On(window.controls, radio), std::string(radio) == c.radio) << radio;
    // Null for the modes that have no field of their own to show.
    if (c.filled) {
      EXPECT_NE(ShownText(window.controls, c.filled).Units(), "");
    }
    EXPECT_EQ(ShownText(window.controls, c.empty).Units(), "");
    // Flat map, physiographic, turned to 0, 0, 0, the boundary given once.
    EXPECT_EQ(ShownText(window.controls, "earthGL").Units(), "style 0 mode 2 at 0 0 0 selections 1");
    EXPECT_TRUE(On(window.controls, "twoD"));
    EXPECT_TRUE(On(window.controls, "noClip"));
  }
  VrmPrefs::SetBoundaries3D(true);
  VrmPrefs::SetEarthGLStyle(1);
  const auto window = Run({DialogStep::Gesture("earthGL", "center 10 20"), DialogStep::Cancel()}, false);
  // The mode follows the 3D preference: 1 for the globe, 2 for the flat map above.
  EXPECT_EQ(ShownText(window.controls, "earthGL").Units(), "style 1 mode 1 at 0 0 0 selections 1");
  EXPECT_EQ(ShownText(window.closing, "earthGL").Units(), "style 1 mode 1 at 0 0 0 selections 1");  // never turns
  EXPECT_TRUE(On(window.controls, "threeD"));
  EXPECT_TRUE(On(window.controls, "political"));
}

TEST_F(BoundariesDialog, TypingAndPickingChooseTheMode) {
  input.userPath = std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(10, 20), vrm::Degrees(30));
  // One run with two OKs: typing a corner switches to the box, which is refused as incomplete, and
  // typing a radius switches back to the circle, which passes.
  auto window = Run({DialogStep::Type("northCorner", "40N"), DialogStep::Okay(),
                     DialogStep::Type("smallCircleRadius", "30"), DialogStep::Okay()},
                    true);
  ASSERT_EQ(window.afterOkPresses.size(), 2u);
  EXPECT_TRUE(On(window.afterOkPresses[0], "cornersBoundary"));
  EXPECT_FALSE(On(window.afterOkPresses[0], "smallCircleBoundary"));
  EXPECT_EQ(Messages(), std::vector<std::string>{kInvalid});  // the box has no south, west or east
  EXPECT_TRUE(dynamic_cast<const SmallCircleUserPathSpec*>(output.userPath.get()));

  // Antipodal of 10N 20E, radius 30.
  window = Run({DialogStep::Press("antipodal"), DialogStep::Cancel()}, false);
  // The opposite point has the latitude negated and the longitude moved by 180, so 20 becomes
  // -160. The radius becomes 180 - 30 = 150, which leaves the circle's edge where it was and
  // selects the other side of it.
  EXPECT_EQ(ShownText(window.closing, "smallCircleLatitude"), Formatting::DMSLatitude(-10));
  EXPECT_EQ(ShownText(window.closing, "smallCircleLongitude"), Formatting::DMSLongitude(-160));
  EXPECT_EQ(ShownText(window.closing, "smallCircleRadius"), Formatting::DMS(150));

  // A drag on the whole globe starts a box at the pressed point.
  input.userPath = std::make_shared<GlobalUserPathSpec>();
  // Gestures give latitude, then longitude. From 10, 20 to -20, 50 the box has north 10, west 20,
  // south -20 and east 50.
  window = Run({DialogStep::Gesture("earthGL", "press 10 20"), DialogStep::Gesture("earthGL", "drag -20 50"),
                DialogStep::Gesture("earthGL", "release"), DialogStep::Okay()},
               true);
  EXPECT_TRUE(On(window.closing, "cornersBoundary"));
  EXPECT_FALSE(On(window.closing, "unconstrainedBoundary"));
  EXPECT_EQ(ShownText(window.closing, "northCorner"), Formatting::DMSLatitude(10));
  EXPECT_EQ(ShownText(window.closing, "westCorner"), Formatting::DMSLongitude(20));
  const auto* box = dynamic_cast<const CornersUserPathSpec*>(output.userPath.get());
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->North().Value(), 10, 1e-9);
  EXPECT_NEAR(box->South().Value(), -20, 1e-9);
  EXPECT_NEAR(box->West().Value(), 20, 1e-9);
  EXPECT_NEAR(box->East().Value(), 50, 1e-9);

  // A ratio that does not parse still selects constrained cropping, as NaN.
  window = Run({DialogStep::Type("constrainedWidth", "x"), DialogStep::Cancel()}, false);
  EXPECT_TRUE(On(window.closing, "constrainedClip"));
  EXPECT_FALSE(On(window.closing, "noClip"));
  // Just the typed width turns into NaN; the height of the ratio is still 1.
  EXPECT_NE(ShownText(window.closing, "rangeState").Units().find("mode 2 width nan height 1"), std::string::npos)
      << ShownText(window.closing, "rangeState").Units();
}

TEST_F(BoundariesDialog, OkChecksTheBoundaryThenWaitsForThePreview) {
  input.userPath = std::make_shared<CornersUserPathSpec>(30, -30, -60, 60);
  // A south equal to the north of 30 leaves a box without height. It is refused before the preview
  // is looked at, hence no sleeps.
  Run({DialogStep::Type("southCorner", "30N"), DialogStep::Okay(), DialogStep::Cancel()}, false);
  EXPECT_EQ(Messages(), std::vector<std::string>{kInvalid});
  EXPECT_EQ(sleeps, 0u);

  // Busy through all 101 checks: 100 sleeps between them.
  script.hold = true;
  // An empty hook lets the 100 waits pass without taking real time.
  onSleep = [] {};
  Run({DialogStep::Okay(), DialogStep::Cancel()}, false);
  EXPECT_EQ(Messages(), std::vector<std::string>{kBusy});
  EXPECT_EQ(sleeps, 100u);

  // Released during the wait: OK passes as soon as the preview is idle.
  sleeps = 0;
  onSleep = [this] {
    // The counter goes up before the hook runs, so the hold ends within the third wait. The short
    // real sleep then gives the preview time to become idle.
    if (sleeps == 3) script.hold = false;
    sleep_milliseconds(5);
  };
  // Emptied, so that what is checked below must come from this run.
  output = {};
  Run({DialogStep::Okay()}, true);
  EXPECT_TRUE(Messages().empty());
  EXPECT_GE(sleeps, 3u);
  // Fewer than 100 sleeps show that the idle preview ended the wait, not the limit.
  EXPECT_LT(sleeps, 100u);
  EXPECT_TRUE(dynamic_cast<const CornersUserPathSpec*>(output.userPath.get()));
  EXPECT_FALSE(output.cropping);
}

TEST_F(BoundariesDialog, CroppingDrawnOnThePreview) {
  // The map covers the left half of the 200-pixel preview.
  script.code = [](unsigned x, unsigned) { return x < 100 ? 2 : 1; };
  // The gesture first waits for the preview, so that the press falls on a finished picture.
  const auto drag = [](const char* from, const char* to) {
    return std::vector<DialogStep>{DialogStep::Gesture("rangeState", "wait"), DialogStep::Gesture("rangeState", from),
                                   DialogStep::Gesture("rangeState", to), DialogStep::Gesture("rangeState", "release")};
  };
  // From 150 to 190 the drag stays in the right half, where there is no map. OK is refused, and
  // the Cancel after it ends the run.
  std::vector<DialogStep> steps = drag("press 150 10", "drag 190 50");
  steps.push_back(DialogStep::Okay());
  steps.push_back(DialogStep::Cancel());
  auto window = Run(steps, false);
  EXPECT_EQ(Messages(), std::vector<std::string>{kOutside});
  EXPECT_TRUE(On(window.afterOkPresses[0], "arbitraryClip"));  // the press chose it

  // From 20 to 60 the drag lies within the map's half, so OK passes.
  steps = drag("press 20 10", "drag 60 50");
  steps.push_back(DialogStep::Okay());
  Run(steps, true);
  EXPECT_TRUE(Messages().empty());
  ASSERT_TRUE(output.cropping);
  EXPECT_FALSE(output.cropping->constrained);
  EXPECT_EQ(output.cropping->crop.x0, 20);
  EXPECT_EQ(output.cropping->crop.x1, 60);
  // The drag runs from y 10 to y 50, and the crop keeps the larger value in y0 and the smaller in
  // y1.
  EXPECT_EQ(output.cropping->crop.y0, 50);
  EXPECT_EQ(output.cropping->crop.y1, 10);
}

TEST_F(BoundariesDialog, CancelKeepsOnlyTheGlobePreferences) {
  // This path and the 7 are markers: a Cancel that wrote to the output would replace them.
  const auto untouched = std::make_shared<GlobalUserPathSpec>();
  output = {untouched, 7, nullptr};
  const auto window = Run({DialogStep::Press("political"), DialogStep::Press("threeD"),
                           DialogStep::Press("moveWithProjectionCenter"), DialogStep::Type("northCorner", "10N"),
                           DialogStep::Cancel()},
                          false);
  EXPECT_EQ(ShownText(window.closing, "earthGL").Units().substr(0, 14), "style 1 mode 1");
  // Style and 3D were changed by presses and stay changed, while the typed corner and the policy
  // do not reach the output.
  EXPECT_EQ(VrmPrefs::GetEarthGLStyle(), 1u);
  EXPECT_TRUE(VrmPrefs::GetBoundaries3D());
  EXPECT_EQ(output.userPath, untouched);
  EXPECT_EQ(output.policy, 7u);
}

TEST_F(BoundariesDialog, CustomBoundaryEditor) {
  const std::string sample = CoreBoundariesDialogHelper::DefaultCustomBoundary();
  UTF8String xml("<caller's text/>");
  // Cancel keeps the caller's text, edits and all.
  Platform::QueueDialogSteps({DialogStep::Type("text", UTF8String(sample)), DialogStep::Cancel()});
  // The caller's string is written on an accepted OK, not while the text is being edited.
  EXPECT_FALSE(Platform::RunCustomBoundariesDialog(&xml));
  EXPECT_EQ(xml.Units(), "<caller's text/>");

  // Malformed XML: the parser's own message, the dialog open with the text as typed.
  std::string parser;
  // The expected text is taken from the parser itself, so the test does not depend on its wording.
  try {
    XMLUserPathSpec(UTF8String("<boundary")).GetUserPath();
  } catch (const std::exception& e) {
    parser = e.what();
  }
  // If the parser raised nothing, the comparison below would have no message to look for.
  ASSERT_NE(parser, "");
  Platform::QueueDialogSteps({DialogStep::Type("text", "<boundary"), DialogStep::Okay(), DialogStep::Cancel()});
  EXPECT_FALSE(Platform::RunCustomBoundariesDialog(&xml));
  EXPECT_EQ(Messages(), std::vector<std::string>{parser});
  // The record of the cancelled run is still in the list, so the latest one is read from the back.
  auto windows = Platform::TakeShownWindows();
  ASSERT_FALSE(windows.empty());
  ASSERT_FALSE(windows.back().afterOkPresses.empty());
  EXPECT_EQ(ShownText(windows.back().afterOkPresses[0], "text").Units(), "<boundary");

  // Accepted text is stored byte for byte, straight quotes and spacing kept.
  const std::string typed = "  " + sample + "\n<!-- \"straight\" 'quotes' -->\n\n";
  Platform::QueueDialogSteps({DialogStep::Type("text", UTF8String(typed)), DialogStep::Okay()});
  // The leading blanks and the blank lines at the end would show any trimming, and the quotes any
  // replacement by curly ones.
  EXPECT_TRUE(Platform::RunCustomBoundariesDialog(&xml));
  EXPECT_EQ(xml.Units(), typed);
  Platform::TakeShownWindows();

  // From the boundaries dialog: the edited text becomes the custom boundary.
  Run({DialogStep::Press("customBoundary"), DialogStep::Type("text", UTF8String(typed)), DialogStep::Okay(),
       DialogStep::Okay()},
      true);
  // Pressing customBoundary opened the editor inside the dialog. The first OK closed the editor
  // and the second the boundaries dialog.
  const auto* custom = dynamic_cast<const XMLUserPathSpec*>(output.userPath.get());
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->XML().Units(), typed);
}

}  // namespace
