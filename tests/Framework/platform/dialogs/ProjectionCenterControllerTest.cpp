// The projection-centre dialog, answered from the script.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GlobePickerPrefs.h"
#include "Formatting.h"
#include "HeadlessFixture.h"
#include "MapDialogs.h"
#include "ShownControls.h"

namespace {

using Platform::DialogStep;
using Platform::ShownText;

// Opens the projection-centre dialog with scripted steps and checks the answer, the lit aspect
// radio, the globe's recorded text and the refusals. Center has to come before Run, because it
// sets the input the dialog starts from and seeds the output that ExpectOutput reads later. Run
// hands back the one recorded window, whose controls show it as opened, closing as it ended, and
// afterOkPresses its state after each OK.
const char* const kAspects[] = {"transverse", "polar", "equatorial", "oblique"};

// The one aspect radio that is on; empty when none or several.
std::string Aspect(const std::vector<Platform::ShownControl>& controls) {
  std::string on;
  // A second lit radio appends a plus sign: transverse and polar together give "transverse+",
  // which equals no aspect name and so fails the comparison.
  for (const char* aspect : kAspects)
    if (Control(controls, aspect).state) on += on.empty() ? aspect : "+";
  return on;
}

class ProjectionCenterDialog : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // The tests match globe text beginning with "style 0", so the preference is fixed before a
    // window opens.
    VrmPrefs::SetEarthGLStyle(0);
    input.boundary = std::make_shared<CornersUserPathSpec>(30, -30, -60, 60);
    Center(0, 0, 0);
  }
  void Center(double phi, double lambda, double sigma) {
    input.center = ProjectionCenter(vrm::DegreesLatitude(phi), vrm::DegreesLongitude(lambda), vrm::Degrees(sigma));
    // The output starts with the input's centre, so an untouched centre can be recognised after a
    // Cancel. No test expects policy 9, so a 0 found there was written by the dialog.
    output = {input.center, 9};
  }
  Platform::ShownWindow Run(const std::vector<DialogStep>& steps, bool expected) {
    Platform::QueueDialogSteps(steps);
    EXPECT_EQ(RunProjectionCenterDialog(&input, &output), expected);
    auto windows = Platform::TakeShownWindows();
    EXPECT_EQ(windows.size(), 1u);
    // EXPECT_EQ lets the method go on after a failure, so an empty list is answered with a blank
    // window rather than by calling back() on it.
    return windows.empty() ? Platform::ShownWindow() : windows.back();
  }
  void ExpectOutput(double phi, double lambda, double sigma) {
    // Value() is in radians here, hence the conversion; the tolerance absorbs the rounding of the
    // trip from degrees and back.
    EXPECT_NEAR(output.center.Phi().Value() * 180 / M_PI, phi, 1e-12);
    EXPECT_NEAR(output.center.Lambda().Value() * 180 / M_PI, lambda, 1e-12);
    EXPECT_NEAR(output.center.Spin().Value() * 180 / M_PI, sigma, 1e-12);
  }

  ProjectionCenterDialogInput input{nullptr, ProjectionCenter(), 0};
  ProjectionCenterDialogOutput output;
};

TEST_F(ProjectionCenterDialog, TheAnglesChooseTheAspect) {
  // Latitude 90 or -90 is polar whatever the spin, as 90, 10, 30 shows. Latitude 0 is equatorial
  // with spin 0 and transverse with spin 90 or -90. Everything else is oblique, so 89.5 with spin
  // 90 does not count as nearly polar, nor 0 with spin 45 as nearly equatorial.
  const struct {
    double phi, lambda, sigma;
    const char* aspect;
  } cases[] = {
      {90, 10, 30, "polar"},       {-90, 0, 0, "polar"},           {0, 50, 90, "transverse"},
      {0, 50, -90, "transverse"},  {0, 123, 0, "equatorial"},      {0, -170, 0, "equatorial"},
      {10, 0, 0, "oblique"},       {0, 0, 45, "oblique"},          {89.5, 0, 90, "oblique"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.aspect + (" " + std::to_string(c.phi) + " " + std::to_string(c.sigma)));
    Center(c.phi, c.lambda, c.sigma);
    const auto window = Run({DialogStep::Cancel()}, false);
    EXPECT_EQ(Aspect(window.controls), c.aspect);
    // There are no earlier oblique angles to jump to when the window opens on another aspect, so
    // that radio starts out disabled.
    EXPECT_EQ(Control(window.controls, "oblique").enabled, std::string(c.aspect) == "oblique");
    EXPECT_EQ(output.policy, 0u);  // the input's, live from the start
    // A single globe turned to the centre.
    char globe[96];
    std::snprintf(globe, sizeof globe, "style 0 mode 0 at %.10g %.10g %.10g", c.phi, c.lambda, c.sigma);
    // rfind with position 0 can match at the very start only, which makes this a prefix test;
    // whatever the globe text says after the angles is left out.
    EXPECT_EQ(ShownText(window.controls, "earthGL").Units().rfind(globe, 0), 0u)
        << ShownText(window.controls, "earthGL").Units();
  }
}

TEST_F(ProjectionCenterDialog, AspectButtonsJumpToTheLastAnglesOfTheirAspect) {
  // Fresh: polar is (90, λ, 0), transverse (0, λ, 90).
  Center(0, 25, 0);
  Run({DialogStep::Press("polar"), DialogStep::Okay()}, true);
  ExpectOutput(90, 25, 0);
  // This run starts again from the input at 0, 25, 0, not from the polar answer of the run before.
  Run({DialogStep::Press("transverse"), DialogStep::Okay()}, true);
  ExpectOutput(0, 25, 90);

  // Oblique comes back exactly, even after other aspects; so does a visited polar.
  Center(12.345678901234, -33.3, 7.25);
  // Typing 90S while on equatorial makes the centre polar at -90. After the detour through
  // transverse, the polar button must return to that -90 and not to the fresh 90.
  auto window = Run({DialogStep::Press("equatorial"), DialogStep::Type("latitudinal", "90S"),
                     DialogStep::Press("transverse"), DialogStep::Press("polar"), DialogStep::Okay()},
                    true);
  ExpectOutput(-90, -33.3, 0);
  EXPECT_EQ(Aspect(window.closing), "polar");
  Center(12.345678901234, -33.3, 7.25);
  // The run ends in Cancel, so the restored angles are read from the closing window instead of the
  // output.
  window = Run({DialogStep::Press("equatorial"), DialogStep::Press("oblique"), DialogStep::Cancel()}, false);
  EXPECT_EQ(Aspect(window.closing), "oblique");
  char globe[96];
  std::snprintf(globe, sizeof globe, "style 0 mode 0 at %.10g %.10g %.10g", 12.345678901234, -33.3, 7.25);
  EXPECT_EQ(ShownText(window.closing, "earthGL").Units().rfind(globe, 0), 0u);
}

TEST_F(ProjectionCenterDialog, BadFieldsChangeNothingAndOkNamesTheFirst) {
  Center(20, 30, 0);
  // Each OK meets exactly one bad field: 91 first, then 181 once the latitude is good, then x once
  // the longitude is good. The last Cancel is needed because a refused OK leaves the window open.
  const auto window = Run({DialogStep::Type("latitudinal", "91"), DialogStep::Okay(),
                           DialogStep::Type("latitudinal", "10N"), DialogStep::Type("longitudinal", "181"),
                           DialogStep::Okay(), DialogStep::Type("longitudinal", "5E"),
                           DialogStep::Type("transversal", "x"), DialogStep::Okay(), DialogStep::Cancel()},
                          false);
  std::vector<std::string> messages;
  for (const auto& alert : Alerts()) messages.push_back(alert.information.Units());
  EXPECT_EQ(messages, (std::vector<std::string>{"Latitudinal must be between -90 and 90 inclusive",
                                                "Longitudinal must be between -180 and 180 inclusive",
                                                "Transversal must be between -180 and 180 inclusive"}));
  // Later lines index the presses up to 1, so the test stops here if the count is off.
  ASSERT_EQ(window.afterOkPresses.size(), 3u);
  // "91": the globe and the radios as they were; the typed text stays.
  EXPECT_EQ(ShownText(window.afterOkPresses[0], "earthGL"), ShownText(window.controls, "earthGL"));
  EXPECT_EQ(Aspect(window.afterOkPresses[0]), "oblique");
  EXPECT_EQ(ShownText(window.afterOkPresses[0], "latitudinal").Units(), "91");
  // 10N with 30E: taken at once, then 181 is not.
  EXPECT_EQ(ShownText(window.afterOkPresses[1], "earthGL").Units().rfind("style 0 mode 0 at 10 30 0", 0), 0u);
  ExpectOutput(20, 30, 0);  // OK never passed
}

TEST_F(ProjectionCenterDialog, TheGlobeRewritesTheFields) {
  Center(0, 0, 0);
  const auto window = Run({DialogStep::Gesture("earthGL", "center 30 40"), DialogStep::Okay()}, true);
  ASSERT_EQ(window.afterOkPresses.size(), 1u);
  EXPECT_EQ(ShownText(window.afterOkPresses[0], "latitudinal"), Formatting::DMSLatitude(30));
  EXPECT_EQ(ShownText(window.afterOkPresses[0], "longitudinal"), Formatting::DMSLongitude(40));
  ExpectOutput(30, 40, 0);
  // A spin in quarter degrees; then the up arrow steps the latitude by a degree and
  // sends whole degrees.
  Run({DialogStep::Gesture("earthGL", "spin 12.3"), DialogStep::Okay()}, true);
  // The input is still 0, 0, 0, so the 30, 40 of the first run is gone. 12.3 times 4 is 49.2,
  // which rounds to 49 quarters, or 12.25.
  ExpectOutput(0, 0, 12.25);
  Run({DialogStep::Gesture("earthGL", "spin 12.3"), DialogStep::Gesture("earthGL", "arrow 1"), DialogStep::Okay()},
      true);
  // The arrow turns latitude 0 into 1, and the 12.25 left by the spin goes out as 12.
  ExpectOutput(1, 0, 12);
}

TEST_F(ProjectionCenterDialog, OnlyAMovingBoundaryIsRebuiltForEachCentre) {
  const auto selections = [](const std::vector<Platform::ShownControl>& controls) {
    const std::string globe = ShownText(controls, "earthGL").Units();
    return globe.substr(globe.find("selections"));
  };
  for (BoundaryPolicy policy : {0u, 1u}) {
    SCOPED_TRACE(policy);
    input.policy = policy;
    const auto window = Run({DialogStep::Type("latitudinal", "20N"), DialogStep::Gesture("earthGL", "center 5 6"),
                             DialogStep::Okay()},
                            true);
    EXPECT_EQ(selections(window.controls), "selections 1");
    // With policy 1 the count is one for opening, one for the typed latitude and one for the globe
    // gesture, making 3. With policy 0 the selection made on opening serves throughout.
    EXPECT_EQ(selections(window.closing), policy ? "selections 3" : "selections 1");
    EXPECT_EQ(output.policy, policy);
  }
  // The policy radios change the live output.
  input.policy = 0;
  Run({DialogStep::Press("moveWithProjectionCenter"), DialogStep::Okay()}, true);
  EXPECT_EQ(output.policy, 1u);
}

}  // namespace
