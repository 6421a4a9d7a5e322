#pragma once
// Runs a worker thread under the progress window: the calling (main) thread starts the
// thread and gives it kProgressWindowDelay to end unseen. Otherwise a modal progress
// window (through the installed user-interface backend, when there is one) is polled
// every kProgressPollInterval: each poll joins the worker once it has ended and ends
// the window, copies the remaining-time estimate every kPollsBetweenEstimates polls and
// refreshes the label and, in the determinate form, the bar from the shared progress
// state. The modal loop runs only this poll; no other timer fires meanwhile. Cancel in
// the window cancels the thread and waits for it.
//
// What the thread raises is handled by the thread layer (a cancellation silently,
// anything else posted to the pending errors); the caller learns the outcome from the
// thread's own state.
#include "Progress.h"
#include "ThreadStuff.h"
#include "UTFString.h"

namespace CoreUI {
class ProgressWindow;
}

namespace Progress {

constexpr double kProgressWindowDelay = 1.0;
constexpr double kProgressPollInterval = 0.1;
constexpr int kPollsBetweenEstimates = 100;

void RunThreadWithProgress(thread_base& thread, bool determinate);
void RunThreadWithDeterminateProgress(thread_base& thread);
void RunThreadWithIndeterminateProgress(thread_base& thread);

// The label's text: the label, then, with an estimate, two blanks and the remaining
// time (nothing after the blanks for 0 seconds).
UTF8String ProgressLabelText(const UTF8String& label, bool hasEstimate, unsigned secondsRemaining);

// The window's logic over a started thread; `joined` tells the caller whether the
// thread has been joined. Failures inside are posted and leave the window up.
class ProgressController {
 public:
  ProgressController(thread_base& thread, bool& joined, bool determinate, CoreUI::ProgressWindow* window);
  ProgressController(const ProgressController&) = delete;
  ProgressController& operator=(const ProgressController&) = delete;

  // The window has loaded: the first, forced refresh.
  void Start();
  // One poll of the timer.
  void Poll();
  void UpdateControls(bool force);
  // The Cancel button: cancels the worker and waits for it, unless already joined.
  void CancelPress();
  // Whether the modal loop still runs.
  bool Running() const { return fRunning; }

  Estimation& Estimator() { return fEstimation; }
  bool HasEstimate() const { return fHasEstimate; }
  const UTF8String& Text() const { return fText; }
  double Fraction() const { return fFraction; }

 private:
  thread_base& fThread;
  bool& fJoined;
  bool fDeterminate;
  CoreUI::ProgressWindow* fWindow;
  Estimation fEstimation;
  bool fRunning = true;
  int fPollsUntilEstimate = kPollsBetweenEstimates;
  bool fHasEstimate = false;
  unsigned fSecondsRemaining = 0;
  UTF8String fLabel, fText;
  double fFraction = 0;
};

}  // namespace Progress
