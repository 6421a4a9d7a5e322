// The distortion visualisation dialog, answered from the script: the choices and the
// fields they enable, the limit checks of OK, the gradations and the colour names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DistortionVisualizationDialog.h"
#include "HeadlessFixture.h"
#include "ShownControls.h"

namespace {

using Platform::DialogStep;

// The final newline is part of the message, and the tests compare whole strings.
const char kGradations[] = "Gradations must be between 2 and 256.\n";
const char kScale[] = "Please provide scale factor limits such that:\n0.001 < min < max < 1000.0";
// Outlets of the limit fields for the angular, scale, areal and mixed choices. The infinite
// variants have a pivot but no maximum, as their upper limit is infinity.
const char* const kLimitFields[] = {"minAngular",         "maxAngular",       "minScale",       "maxScale",
                                    "pivotFiniteAreal",   "maxFiniteAreal",   "pivotInfiniteAreal",
                                    "pivotFiniteMixed",   "maxFiniteMixed",   "pivotInfiniteMixed"};

// Fixture around RunScripted, which plays the steps and fills window with the record. The returned
// list holds the refusals in the order shown, so an empty list means that OK passed at once. Tests
// compare the opening state in window.controls with the final one in window.closing, and read the
// resulting spec from output.
class DistortionDialog : public HeadlessUI {
 protected:
  // Runs the steps, then OK and Cancel; answers the refusals shown.
  std::vector<std::string> Run(int mode, std::vector<DialogStep> steps, bool expected) {
    input.mode = mode;
    return RunScripted(steps, [&] { return RunDistortionVisualizationDialog(&input, &output); }, expected, window);
  }
  // An areal, logarithmic spec with 17 gradations, angles from 0 to pi, a pivot of 2 and a limit
  // of 50. The cases below lean on these numbers wherever they leave a field untyped.
  DistortionVisualizationDialogInput input{
      0, std::make_shared<const DistortionSpec>(DistortionSpec::areal, DistortionSpec::logarithmic, 17, 0,
                                                vrm::Radians(0), vrm::Radians(M_PI), 2, 50)};
  DistortionVisualizationDialogOutput output;
  Platform::ShownWindow window;
};

TEST_F(DistortionDialog, RasterMapOpensWithTheLimitFieldsDisabled) {
  EXPECT_TRUE(Run(0, {}, true).empty());
  EXPECT_EQ(output.mode, 0);
  EXPECT_TRUE(Control(window.controls, "drawRaster").state);
  for (const char* field : kLimitFields) EXPECT_FALSE(Control(window.controls, field).enabled) << field;
  EXPECT_FALSE(Control(window.controls, "gradations").enabled);
  // The spec's own measure shows its limits.
  EXPECT_EQ(Platform::ShownText(window.controls, "pivotFiniteAreal").Units(), "2");
  // The spec is areal, so its 50 does not belong in the mixed field, which shows 100 instead.
  EXPECT_EQ(Platform::ShownText(window.controls, "maxFiniteMixed").Units(), "100");
}

TEST_F(DistortionDialog, EachFieldKeepsItsValueAcrossChoices) {
  EXPECT_TRUE(Run(1,
                  {DialogStep::Type("maxFiniteAreal", "300"), DialogStep::Press("showMixedFinite"),
                   DialogStep::Type("maxFiniteMixed", "40"), DialogStep::Press("showArealFinite")},
                  true)
                  .empty());
  // The mode answered follows the last choice pressed: 1 for the areal choice here, 2 for the
  // mixed one in the next run.
  EXPECT_EQ(output.mode, 1);
  EXPECT_EQ(output.spec->GetType(), DistortionSpec::areal);
  EXPECT_EQ(output.spec->GetMinimumArea(), 2);
  EXPECT_EQ(output.spec->GetMaximumArea(), 300);
  // The 40 was typed before the switch back to areal. It stays in its own field and does not reach
  // the spec, whose maximum is the 300 typed for the areal choice.
  EXPECT_EQ(Platform::ShownText(window.closing, "maxFiniteMixed").Units(), "40");

  EXPECT_TRUE(Run(1, {DialogStep::Press("showMixedInfinite"), DialogStep::Type("pivotInfiniteMixed", "3")}, true)
                  .empty());
  EXPECT_EQ(output.mode, 2);
  EXPECT_EQ(output.spec->GetTransform(), DistortionSpec::infinite);
  EXPECT_EQ(output.spec->GetMinimumArea(), 3);
  // There is no maximum to type for an infinite transform, so the spec gets infinity.
  EXPECT_TRUE(std::isinf(output.spec->GetMaximumArea()));
}

TEST_F(DistortionDialog, LimitChecks) {
  // Each row first presses the choice that owns the field and then types one value; the other
  // limit keeps what the dialog opened with. The areal pivot of 60 fails because the limit is
  // still the 50 of the input spec.
  const struct {
    const char* what;
    std::vector<DialogStep> steps;
    const char* message;  // null: accepted
  } cases[] = {
      {"scale minimum 0.001", {DialogStep::Press("showScaleFactor"), DialogStep::Type("minScale", "0.001")}, nullptr},
      {"scale minimum 0.0009", {DialogStep::Press("showScaleFactor"), DialogStep::Type("minScale", "0.0009")}, kScale},
      {"scale maximum 1000", {DialogStep::Press("showScaleFactor"), DialogStep::Type("maxScale", "1000")}, nullptr},
      {"unparsable scale", {DialogStep::Press("showScaleFactor"), DialogStep::Type("maxScale", "big")}, kScale},
      {"unparsable angle",
       {DialogStep::Press("showAngular"), DialogStep::Type("minAngular", "x")},
       "Please provide angular limits such that:\n0\u00b0 \u2264 min < max \u2264 180\u00b0"},
      {"areal pivot above its limit",
       {DialogStep::Press("showArealFinite"), DialogStep::Type("pivotFiniteAreal", "60")},
       "Please provide areal limits such that:\n0.000001 < pivot < limit < 1000000"},
      {"mixed pivot 0",
       {DialogStep::Press("showMixedInfinite"), DialogStep::Type("pivotInfiniteMixed", "0")},
       "Please provide a mixed pivot > 0.000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto messages = Run(1, c.steps, c.message == nullptr);
    // Comparing whole lists checks the number of refusals along with the wording: exactly one, or
    // none for a null message.
    EXPECT_EQ(messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

TEST_F(DistortionDialog, Gradations) {
  const struct {
    const char* typed;
    const char* choice;
    const char* message;  // null: accepted
    // Read from output even after a refusal, since the spec is written there although the run
    // answers false: a typed 1 is found as 1. Text that is no number gives 0, and so does 70000,
    // not a wrapped 4464 (70000 - 65536).
    unsigned stored;
  } cases[] = {
      {"2", "showAngular", nullptr, 2},        {"255", "showScaleFactor", nullptr, 255},
      {"1", "showArealFinite", kGradations, 1}, {"256", "showAngular", kGradations, 256},
      {"70000", "showAngular", kGradations, 0}, {"lots", "showAngular", kGradations, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto messages = Run(1, {DialogStep::Press(c.choice), DialogStep::Type("gradations", c.typed)},
                              c.message == nullptr);
    EXPECT_EQ(messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(output.spec->GetGradations(), c.stored);
  }
  // The mixed choices' field is disabled: out of range becomes 17.
  const DistortionVisualizationDialogInput mixed{
      2, std::make_shared<const DistortionSpec>(DistortionSpec::mixed, DistortionSpec::infinite, 300, 0,
                                                vrm::Radians(0), vrm::Radians(M_PI), 1, vrm::Infinity)};
  // The 300 could not be corrected by the user while the field is disabled, so OK has to pass
  // without a message and replace the number itself.
  input = mixed;
  EXPECT_TRUE(Run(2, {}, true).empty());
  EXPECT_EQ(output.spec->GetGradations(), 17);
  EXPECT_FALSE(Control(window.controls, "gradations").enabled);
}

TEST_F(DistortionDialog, SchemeRewritesTheColourNames) {
  Run(1, {DialogStep::Choose("chooseColorScheme", "Ochre and blue")}, true);
  const std::string before = Platform::ShownText(window.controls, "description").Units();
  const std::string after = Platform::ShownText(window.closing, "description").Units();
  EXPECT_NE(before.find("magenta"), std::string::npos);
  EXPECT_NE(before.find("green"), std::string::npos);
  EXPECT_NE(after.find("ochre"), std::string::npos);
  EXPECT_NE(after.find("blue"), std::string::npos);
  // A caret left in the text would be a placeholder that got no colour name.
  EXPECT_EQ(after.find("^"), std::string::npos);
  EXPECT_EQ(output.spec->GetColorScheme(), 1);
}

}  // namespace
