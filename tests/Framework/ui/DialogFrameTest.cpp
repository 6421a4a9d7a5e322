// The modal dialog frame over the headless backend: the loop, the catch frame and the
// unscripted answers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "HeadlessFixture.h"
#include "ThreadStuff.h"

namespace {

using Platform::DialogStep;

// A field that must read "yes" at OK, a button that throws, one that cancels work.
class Probe : public CoreUI::DialogController {
 public:
  Probe() : DialogController(UTF8String("Probe")) {}
  bool modalDuringThrow = false;
  unsigned edits = 0;

 protected:
  void BuildWindow() override {
    answer = AddTextField("answer", UTF8String("Answer"));
    AddButton("throwButton", UTF8String("Throw"), [this] {
      modalDuringThrow = Platform::IsModalWindowUp();
      throw std::runtime_error("the action failed");
    });
    AddButton("cancelWork", UTF8String("Stop"), [] { throw cancel_exception(); });
    AddOkayCancel();
  }
  void WindowDidLoad() override { SetUIStringValue(answer, UTF8String("no")); }
  void ControlTextDidChange(void* control) override { edits += control == answer; }
  void OkPress() override {
    if (GetUIStringValue(answer).Units() == "yes")
      StopModal(1);
    else
      CoreUI::Fail(UTF8String("Say yes."));
  }

 private:
  void* answer = nullptr;
};

class DialogFrame : public HeadlessUI {};

TEST_F(DialogFrame, ScriptedLoopEndsOnlyThroughOkOrCancel) {
  const struct {
    const char* what;
    std::vector<DialogStep> steps;
    int response;
    unsigned okPresses;
  } cases[] = {
      {"refused, then corrected", {DialogStep::Okay(), DialogStep::Type("answer", "yes"), DialogStep::Okay()}, 1, 2},
      {"edits, then Cancel", {DialogStep::Type("Answer", "yes"), DialogStep::Cancel()}, 0, 0},
      {"script runs out", {DialogStep::Type("answer", "maybe"), DialogStep::Okay()}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Platform::QueueDialogSteps(c.steps);
    Probe probe;
    EXPECT_EQ(CoreUI::RunModal(probe), c.response);
    EXPECT_FALSE(Platform::IsModalWindowUp());
    const auto windows = Platform::TakeShownWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].nibName.Units(), "Probe");
    EXPECT_EQ(windows[0].okPresses, c.okPresses);
    EXPECT_EQ(windows[0].response, c.response);
    EXPECT_EQ(Platform::ShownText(windows[0].controls, "answer").Units(), "no");
  }
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].information.Units(), "Say yes.");
}

TEST_F(DialogFrame, ActionExceptionsArePostedAndTheDialogStaysOpen) {
  Platform::QueueDialogSteps({DialogStep::Press("throwButton"), DialogStep::Press("cancelWork"),
                              DialogStep::Type("answer", "yes"), DialogStep::Okay(),
                              DialogStep::Okay()});  // the last goes to no dialog
  Probe probe;
  EXPECT_EQ(CoreUI::RunModal(probe), 1);
  EXPECT_TRUE(probe.modalDuringThrow);
  EXPECT_EQ(probe.edits, 1u);
  EXPECT_TRUE(Alerts().empty());  // nothing shown while the dialog was up
  Platform::DrainPendingErrorsNow();
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);  // the cancellation is silent
  EXPECT_EQ(alerts[0].message.Units(), "the action failed");
  Platform::ClearScript();
}

TEST_F(DialogFrame, UnscriptedWithoutAPersonPressesOkOnceThenCancel) {
  Probe refused;
  EXPECT_EQ(CoreUI::RunModal(refused), 0);
  auto windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].okPresses, 1u);
  EXPECT_EQ(Alerts().size(), 1u);
}

TEST_F(DialogFrame, UninstalledDialogIsAnAssertion) {
  EXPECT_FALSE(CoreUI::RunInstalledDialog(UTF8String("NoSuchNib"), nullptr, nullptr));
  EXPECT_EQ(AssertionReports(), 1u);
}

}  // namespace
