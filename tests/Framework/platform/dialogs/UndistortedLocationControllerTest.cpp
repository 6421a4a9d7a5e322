// The undistorted-location dialog, answered from the script.
#include <gtest/gtest.h>

#include <cmath>

#include "HeadlessFixture.h"
#include "ModalDialogs.h"

namespace {

using Platform::DialogStep;

// Runs the undistorted-location dialog over a table of scripts and checks its answer, the angles
// and flag it writes, and the text of each refusal. Every table case starts from a freshly seeded
// output and one of two shared inputs, with NaN standing for an angle not given. A second test
// looks at how the fields are filled on opening, and at a run with no script queued, which must
// press OK by itself.
class UndistortedLocation : public HeadlessUI {};

const char kMessage[] = "Please provide a valid latitude and longitude or clear the settings.";

TEST_F(UndistortedLocation, ScriptedAnswers) {
  const UndistortedLocationDialogInput none{vrm::DegreesLatitude(std::nan("")), vrm::DegreesLongitude(std::nan("")),
                                            false};
  const UndistortedLocationDialogInput some{vrm::DegreesLatitude(45), vrm::DegreesLongitude(-30), true};
  // Clear drops the set flag but not the angles: typing 12N over 45, -30 and clearing still writes
  // 12 and -30. A refused latitude is written as NaN, so 95N with 10E leaves NaN and 10. Angles
  // are also written when the dialog is cancelled, as the last case shows with its 5.
  const struct {
    const char* what;
    // A reference, so the two inputs have to be declared ahead of the table and outlive it.
    const UndistortedLocationDialogInput& input;
    std::vector<DialogStep> steps;
    bool result, set;
    double latitude, longitude;
    unsigned refusals;
  } cases[] = {
      {"OK at once without a location", none, {DialogStep::Okay()}, true, false, NAN, NAN, 0},
      {"95N is refused; Clear then OK clears",
       none,
       {DialogStep::Type("latitude", "95N"), DialogStep::Type("longitude", "10E"), DialogStep::Okay(),
        DialogStep::Press("clearButton"), DialogStep::Okay()},
       true,
       false,
       NAN,
       10,
       1},
      {"S is south",
       none,
       {DialogStep::Type("latitude", "10S"), DialogStep::Type("longitude", "20E"), DialogStep::Okay()},
       true,
       true,
       -10,
       20,
       0},
      {"typing then Clear", some, {DialogStep::Type("latitude", "12N"), DialogStep::Press("Clear"), DialogStep::Okay()},
       true, false, 12, -30, 0},
      {"OK at once keeps the location", some, {DialogStep::Okay()}, true, true, 45, -30, 0},
      {"one field still bad", none, {DialogStep::Type("latitude", "5N"), DialogStep::Okay(), DialogStep::Cancel()},
       false, false, 5, NAN, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Platform::QueueDialogSteps(c.steps);
    // No case expects latitude 1 or longitude 2, so a dialog that writes no angles cannot pass.
    UndistortedLocationDialogOutput output{vrm::DegreesLatitude(1), vrm::DegreesLongitude(2), true};
    EXPECT_EQ(RunUndistortedLocationDialog(&c.input, &output), c.result);
    if (c.result) {
      EXPECT_EQ(output.isSet, c.set);
    }
    // NaN never equals itself, so a plain comparison would fail for angles expected to be missing.
    // Here NaN matches NaN and nothing else.
    const auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
    EXPECT_PRED2(same, c.latitude, output.latitude.Value());
    EXPECT_PRED2(same, c.longitude, output.longitude.Value());
    const auto alerts = Alerts();
    ASSERT_EQ(alerts.size(), c.refusals);
    for (const auto& alert : alerts) EXPECT_EQ(alert.information.Units(), kMessage);
  }
}

TEST_F(UndistortedLocation, OpensWithTheLocationOrEmptyFields) {
  const UndistortedLocationDialogInput some{vrm::DegreesLatitude(45), vrm::DegreesLongitude(-30), true};
  UndistortedLocationDialogOutput output = some;
  Platform::QueueDialogSteps({DialogStep::Cancel()});
  EXPECT_FALSE(RunUndistortedLocationDialog(&some, &output));
  const auto windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].nibName.Units(), "UndistortedLocation");
  EXPECT_FALSE(Platform::ShownText(windows[0].controls, "latitude").Units().empty());
  // The sign is shown as a letter: 45 must carry an N and -30 a W. The rest of the format is left
  // open.
  EXPECT_NE(Platform::ShownText(windows[0].controls, "latitude").Units().find('N'), std::string::npos);
  EXPECT_NE(Platform::ShownText(windows[0].controls, "longitude").Units().find('W'), std::string::npos);

  // Nobody at the program (CI is set in tests), no script: OK at once, never waiting.
  const UndistortedLocationDialogInput none{vrm::DegreesLatitude(std::nan("")), vrm::DegreesLongitude(std::nan("")),
                                            false};
  EXPECT_TRUE(RunUndistortedLocationDialog(&none, &output));
  EXPECT_FALSE(output.isSet);
  const auto unscripted = Platform::TakeShownWindows();
  ASSERT_EQ(unscripted.size(), 1u);
  EXPECT_EQ(unscripted[0].okPresses, 1u);
  // A NaN latitude has to appear as an empty field, not as a printed number.
  EXPECT_EQ(Platform::ShownText(unscripted[0].controls, "latitude").Units(), "");
}

}  // namespace
