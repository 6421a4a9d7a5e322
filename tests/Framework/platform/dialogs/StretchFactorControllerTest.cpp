// The stretch factor dialog, answered from the script, on a pure 2 x 3 stretch.
#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "ModalDialogs.h"

namespace {

using Platform::DialogStep;

// Feeds scripted edits to the stretch factor dialog and checks the matrix and constraint it
// answers, the texts and radios it closes with, and the message of a refused OK. The input is
// constant, so each run begins at width 2, height 3 and no constraint. Run clears the shared
// output first, and the tests read it after Run returns.
const char kMultipliers[] = "Please provide a non-zero width and height multiplier.";

class StretchFactor : public HeadlessUI {
 protected:
  Platform::ShownWindow Run(const std::vector<DialogStep>& steps, bool expected) {
    Platform::QueueDialogSteps(steps);
    // Zeroing the output keeps the numbers of an earlier case from passing as the answer of this
    // one.
    output = {0, 0, 0, 0, 0};
    EXPECT_EQ(RunStretchFactorDialog(&input, &output), expected);
    auto windows = Platform::TakeShownWindows();
    EXPECT_EQ(windows.size(), 1u);
    return windows.empty() ? Platform::ShownWindow() : windows[0];
  }
  static std::string Text(const std::vector<Platform::ShownControl>& controls, const char* outlet) {
    return Platform::ShownText(controls, outlet).Units();
  }
  static bool On(const std::vector<Platform::ShownControl>& controls, const char* outlet) {
    for (const auto& c : controls)
      if (c.outlet.Units() == outlet) return c.state;
    // A missing radio counts as off, so a wrong outlet name fails the EXPECT_TRUE on it.
    return false;
  }

  const StretchFactorDialogInput input{2, 0, 0, 3, 0};
  StretchFactorDialogOutput output{0, 0, 0, 0, 0};
};

TEST_F(StretchFactor, ConstraintsRewriteTheMatrix) {
  // Equal-area keeps width times height at 1, so width 2 gives 0.5 and width 4 gives 0.25;
  // conformal copies the width into the height. Typing a matrix number drops the constraint to 0.
  // An infinite entry is ignored without blocking OK, so a stays 2.
  const struct {
    const char* what;
    std::vector<DialogStep> steps;
    double a, d;
    const char* heightShown;
    uint32_t constraint;
  } cases[] = {
      {"as opened", {}, 2, 3, "3", 0},
      {"equal-area", {DialogStep::Press("contrainEqualArea")}, 2, 0.5, "0.5", 1},
      {"conformal", {DialogStep::Press("constrainConformal")}, 2, 2, "2", 2},
      // The height field keeps its text while the width is typed.
      {"width under equal-area", {DialogStep::Press("contrainEqualArea"), DialogStep::Type("widthMultiplier", "4")},
       4, 0.25, "0.5", 1},
      {"a matrix number unconstrains", {DialogStep::Press("constrainConformal"), DialogStep::Type("affine22", "5")},
       2, 5, "5", 0},
      {"infinity keeps the old number", {DialogStep::Type("affine11", "infinity")}, 2, 3, "3", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto steps = c.steps;
    steps.push_back(DialogStep::Okay());
    const auto window = Run(steps, true);
    EXPECT_DOUBLE_EQ(output.a, c.a);
    EXPECT_DOUBLE_EQ(output.d, c.d);
    EXPECT_EQ(output.b, 0);
    EXPECT_EQ(output.c, 0);
    EXPECT_EQ(output.constraint, c.constraint);
    EXPECT_EQ(Text(window.closing, "heightMultiplier"), c.heightShown);
    EXPECT_TRUE(On(window.closing, c.constraint == 0 ? "unconstrained"
                                   : c.constraint == 1 ? "contrainEqualArea"
                                                       : "constrainConformal"));
  }
}

TEST_F(StretchFactor, RefusedEntries) {
  // The matrix is singular when a times d equals b times c. Typing 4 and 0 into the second row
  // gives 2, 0 over 4, 0, where the second row is twice the first, without the matrix being all
  // zeros.
  const struct {
    const char* what;
    std::vector<DialogStep> steps;
    const char* message;
  } cases[] = {
      {"zero width", {DialogStep::Type("widthMultiplier", "0")}, kMultipliers},
      {"width not a number", {DialogStep::Type("widthMultiplier", "wide")}, kMultipliers},
      {"singular matrix",
       {DialogStep::Type("affine11", "0"), DialogStep::Type("affine12", "0"), DialogStep::Type("affine21", "0"),
        DialogStep::Type("affine22", "0")},
       kMultipliers},
      {"rows in proportion", {DialogStep::Type("affine21", "4"), DialogStep::Type("affine22", "0")}, kMultipliers},
      {"bad rotation", {DialogStep::Type("rotation", "x")}, "Please provide a valid rotation."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto steps = c.steps;
    steps.push_back(DialogStep::Okay());
    // The refused OK leaves the window open, and this Cancel is what closes it with false.
    steps.push_back(DialogStep::Cancel());
    Run(steps, false);
    const auto alerts = Alerts();
    // One alert per case also means that those of earlier cases must not carry over.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].information.Units(), c.message);
  }
}

TEST_F(StretchFactor, RotationKeepsTheScales) {
  Run({DialogStep::Type("rotation", "90"), DialogStep::Okay()}, true);
  // Turning by 90 degrees gives a = 2 cos 90, b = 2 sin 90, c = -3 sin 90 and d = 3 cos 90. The
  // cosine of a rounded right angle is about 6e-17 and not 0, hence the tolerance.
  EXPECT_NEAR(output.a, 0, 1e-15);
  EXPECT_NEAR(output.b, 2, 1e-15);
  EXPECT_NEAR(output.c, -3, 1e-15);
  EXPECT_NEAR(output.d, 0, 1e-15);
}

}  // namespace
