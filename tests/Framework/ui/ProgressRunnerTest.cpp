/*
 * Runs real worker threads under the progress runners, and drives the controller by hand, to pin
 * when a window appears, when the remaining time is refreshed and how cancelling ends the work.
 * Worker reports its fraction and leaves a cancelled flag and an end time for the test to check.
 * The runner tests read back the windows recorded by the headless platform, while the controller
 * tests poll a FakeWindow and share a joined flag with the controller. Real time passes, so the
 * limits leave some slack.
 */
#include "ProgressRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include "UIBackend.h"
#include "HeadlessFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Ctrl-C reaches the progress window only while it is up.
bool WindowCatchesCtrlC() {
  struct sigaction current {};
  // A null new action makes this a pure query, so asking does not disturb the installed handler.
  sigaction(SIGINT, nullptr, &current);
  return current.sa_handler != SIG_DFL;
}

// Works for `seconds` at cancellation points, reporting its fraction under "Working".
class Worker : public thread_base {
 public:
  explicit Worker(double seconds, double interruptAfter = -1) : fSeconds(seconds), fInterruptAfter(interruptAfter) {}
  // The wait has to be here: run() uses the members of this class, which are gone by the time a
  // base destructor runs.
  ~Worker() override { wait_until_ended(); }
  void run() override {
    const Clock::time_point start = Clock::now();
    Progress::Context context(0, 1, "Working");
    try {
      while (SecondsSince(start) < fSeconds) {
        // Raising SIGINT while the default action is in force would kill the test process, hence
        // the check for a handler. A negative fInterruptAfter never raises.
        if (fInterruptAfter >= 0 && SecondsSince(start) >= fInterruptAfter && WindowCatchesCtrlC()) {
          // Cleared before raising, so the signal is sent once.
          fInterruptAfter = -1;
          std::raise(SIGINT);
        }
        context.Set(SecondsSince(start) / fSeconds, SecondsSince(start) / fSeconds);
        check_current_thread_cancel_flag();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    } catch (const cancel_exception&) {
      cancelled = true;
    }
    ended = Clock::now();
  }
  std::atomic<bool> cancelled{false};
  // Not atomic, so a test may read it only after the thread has been joined.
  Clock::time_point ended;

 private:
  double fSeconds, fInterruptAfter;
};

// Records what the controller shows; answers Cancel when asked to.
class FakeWindow : public CoreUI::ProgressWindow {
 public:
  bool Update(const UTF8String& label, double fraction, const UTF8String& remaining) override {
    ++updates;
    lastLabel = label;
    lastRemaining = remaining;
    lastFraction = fraction;
    return !pressCancel;
  }
  int updates = 0;
  bool pressCancel = false;
  UTF8String lastLabel, lastRemaining;
  double lastFraction = 0;
};

class ProgressRunner : public HeadlessUI {};

// A long worker whose progress context is open, polled by hand.
class ProgressControllerPolls : public ::testing::Test {
 protected:
  ProgressControllerPolls() {
    // The sleep gives the started thread time to open its context before the first poll.
    worker.release();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Thirty seconds outlast these tests, so each must cancel the worker, or its destructor waits
  // for the rest.
  Worker worker{30};
  bool joined = false;
  FakeWindow window;
};

}  // namespace

TEST_F(ProgressRunner, ShortWorkShowsNoWindow) {
  Worker worker(0.5);
  const Clock::time_point start = Clock::now();
  Progress::RunThreadWithDeterminateProgress(worker);
  EXPECT_LT(SecondsSince(start), 0.9);
  EXPECT_TRUE(Platform::TakeShownProgressWindows().empty());
  EXPECT_FALSE(worker.cancelled);
}

TEST_F(ProgressRunner, LongWorkShowsAfterASecondAndClosesAtTheNextPoll) {
  Worker worker(1.6);
  testing::internal::CaptureStderr();
  Progress::RunThreadWithDeterminateProgress(worker);
  const double late = std::chrono::duration<double>(Clock::now() - worker.ended).count();
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_LT(late, 0.1 + 0.1);  // one poll, and some slack for a loaded machine
  const auto shown = Platform::TakeShownProgressWindows();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_FALSE(shown[0].steps.empty());
  EXPECT_EQ(shown[0].steps.front().label.Units(), "Working");
  // Opening at 1 s of 1.6 s gives about 62 percent, so 50 leaves room.
  EXPECT_GE(shown[0].steps.front().percent, 50);  // opened only after the first second
  EXPECT_FALSE(shown[0].cancelled);
  EXPECT_NE(printed.find("Working: "), std::string::npos);
  EXPECT_FALSE(Platform::IsModalWindowUp());
}

TEST_F(ProgressRunner, ScriptedCancelAndCtrlCCancelAndJoinTheWorker) {
  {
    Worker worker(3);
    // Zero cancels at the first status shown, about one second in, so the 3 s worker must end
    // before 1.5 s.
    Platform::QueueProgressCancel(0);
    const Clock::time_point start = Clock::now();
    Progress::RunThreadWithDeterminateProgress(worker);
    EXPECT_LT(SecondsSince(start), 1.5);
    EXPECT_TRUE(worker.cancelled);
  }
  {
    Worker worker(3, 1.2);  // Ctrl-C once the window is up
    const Clock::time_point start = Clock::now();
    testing::internal::CaptureStderr();
    Progress::RunThreadWithIndeterminateProgress(worker);
    testing::internal::GetCapturedStderr();
    EXPECT_LT(SecondsSince(start), 2.5);  // well before the worker's 3 s, with slack for a loaded machine
    EXPECT_TRUE(worker.cancelled);
  }
  const auto shown = Platform::TakeShownProgressWindows();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].cancelled);
  EXPECT_TRUE(shown[1].cancelled);
}

TEST(ProgressLabel, RemainingTimeFollowsTheLabelAfterTwoBlanks) {
  // A known estimate of zero still adds the two blanks but no digits. Hours appear when they are
  // needed: 3725 s is 1 h, 2 min and 5 s.
  struct Case {
    bool hasEstimate;
    unsigned seconds;
    const char* text;
  } cases[] = {{false, 75, "Saving"}, {true, 0, "Saving  "}, {true, 75, "Saving  01:15"}, {true, 3725, "Saving  01:02:05"}};
  for (const Case& c : cases) EXPECT_EQ(Progress::ProgressLabelText("Saving", c.hasEstimate, c.seconds).Units(), c.text);
}

TEST_F(ProgressControllerPolls, EstimateIsCopiedAtEveryHundredthPollOnly) {
  {
    Progress::ProgressController controller(worker, joined, true, &window);
    controller.Estimator().InformCompletedAt(0.1, 0);
    controller.Estimator().InformCompletedAt(0.5, 10);  // 0.04 a second: 12.5 s left
    controller.Start();
    ASSERT_TRUE(controller.Estimator().HasEstimate());
    // One poll short of the interval: the estimator already has an estimate, but the controller
    // must not show it yet.
    for (int poll = 1; poll < Progress::kPollsBetweenEstimates; ++poll) controller.Poll();
    EXPECT_FALSE(controller.HasEstimate());
    EXPECT_TRUE(window.lastRemaining.empty());
    controller.Poll();
    EXPECT_TRUE(controller.HasEstimate());
    // The 12.5 s left are rounded up to 13.
    EXPECT_EQ(controller.Text().Units(), "Working  00:13");
    EXPECT_EQ(window.lastRemaining.Units(), "00:13");
    EXPECT_EQ(window.updates, Progress::kPollsBetweenEstimates + 1);
    // FakeWindow now returns false from Update(), and the same poll must cancel and join the
    // worker.
    window.pressCancel = true;
    controller.Poll();
    EXPECT_FALSE(controller.Running());
  }
  EXPECT_TRUE(joined);
  EXPECT_TRUE(worker.cancelled);
}

TEST_F(ProgressControllerPolls, IndeterminateNeverFeedsTheEstimator) {
  Progress::ProgressController controller(worker, joined, false, &window);
  controller.Start();
  for (int poll = 0; poll < Progress::kPollsBetweenEstimates; ++poll) controller.Poll();
  EXPECT_FALSE(controller.Estimator().HasEstimate());
  EXPECT_FALSE(controller.HasEstimate());
  EXPECT_TRUE(std::isnan(window.lastFraction));
  // Without this the fixture would wait out the 30 s worker.
  controller.CancelPress();
  EXPECT_TRUE(joined);
}

TEST(ProgressControllerCancel, AfterThePollJoinedItDoesNothing) {
  // Zero seconds skip the loop, so the thread ends by itself and the poll finds it finished.
  Worker worker(0);
  worker.release();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  bool joined = false;
  Progress::ProgressController controller(worker, joined, true, nullptr);
  controller.Poll();
  EXPECT_TRUE(joined);
  EXPECT_FALSE(controller.Running());
  controller.CancelPress();  // a second join would wait for ever
  EXPECT_FALSE(worker.cancelled);
}
