/*
 * Runs a worker thread while the calling thread polls it and keeps a progress window up to date.
 * The joined flag belongs to RunThreadWithProgress and is shared by reference with the controller,
 * so that a thread already joined is not acquired again. Polling ends when the thread has been
 * joined or the window asks to cancel.
 */
#include "ProgressRunner.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "PostedFailures.h"
#include "UIBackend.h"

namespace Progress {

using ErrorMessages::Pending::PostFailuresOf;

UTF8String ProgressLabelText(const UTF8String& label, bool hasEstimate, unsigned secondsRemaining) {
  if (!hasEstimate) return label;
  return label + "  " + Estimation::Format(secondsRemaining);
}

ProgressController::ProgressController(thread_base& thread, bool& joined, bool determinate,
                                       CoreUI::ProgressWindow* window)
    : fThread(thread), fJoined(joined), fDeterminate(determinate), fWindow(window) {}

void ProgressController::Start() { UpdateControls(true); }

void ProgressController::Poll() {
  if (!fRunning) return;
  PostFailuresOf([&] {
    // Tries to join without a wait time. The update below still runs after a join, so the window
    // gets the last progress.
    if (!fJoined && fThread.try_acquire()) {
      fJoined = true;
      fRunning = false;  // the loop ends after this poll
    }
    bool copied = false;
    // The estimate is renewed once per kPollsBetweenEstimates polls and stays fixed in between; a
    // renewal also forces the read of the shared info.
    if (--fPollsUntilEstimate <= 0) {
      fHasEstimate = fEstimation.HasEstimate();
      fSecondsRemaining = fEstimation.RemainingSeconds();
      fPollsUntilEstimate = kPollsBetweenEstimates;
      copied = true;
    }
    UpdateControls(copied);
  });
}

void ProgressController::UpdateControls(bool force) {
  bool cancelled = false;
  PostFailuresOf([&] {
    Tracking::UpdateSharedInfo(true);
    double fraction = 0;
    bool fractionChanged = false, labelChanged = false;
    UTF8String label;
    Tracking::GetSharedInfoAndClearDirty(force, fraction, fractionChanged, label, labelChanged);
    if (labelChanged) {
      fLabel = label;
      fText = ProgressLabelText(label, fHasEstimate, fSecondsRemaining);
    }
    if (fDeterminate && fractionChanged) {
      fEstimation.InformCompleted(fraction);
      fFraction = fraction;
    }
    const UTF8String remaining = fHasEstimate ? Estimation::Format(fSecondsRemaining) : UTF8String();
    // A window that answers false asks to cancel; without a window nothing here can. NaN stands in
    // for the fraction of an indeterminate run.
    if (fWindow && !fWindow->Update(fLabel, fDeterminate ? fFraction : std::nan(""), remaining)) cancelled = true;
  });
  // The fRunning test keeps a poll that has just joined the thread from cancelling it.
  if (cancelled && fRunning) CancelPress();
}

void ProgressController::CancelPress() {
  // Cleared first, so the loop ends even if acquire throws below.
  fRunning = false;
  if (fJoined) return;  // the poll has joined it already
  fThread.cancel();
  PostFailuresOf([&] {
    fThread.acquire();
    fJoined = true;
  });
}

void RunThreadWithProgress(thread_base& thread, bool determinate) {
  thread.release();
  // Work that finishes within the delay never opens a window.
  if (thread.try_acquire(kProgressWindowDelay)) return;
  bool joined = false;
  {
    // Declared before the controller, which holds a bare pointer to it, and so destroyed after it.
    // It stays null without a backend or when opening fails, and polling goes on regardless.
    std::unique_ptr<CoreUI::ProgressWindow> window;
    PostFailuresOf([&] {
      if (CoreUI::HasBackend()) window = CoreUI::GetBackend().OpenProgressWindow();
    });
    ProgressController controller(thread, joined, determinate, window.get());
    controller.Start();
    while (controller.Running()) {
      std::this_thread::sleep_for(std::chrono::duration<double>(kProgressPollInterval));
      controller.Poll();
    }
  }
  // Reached unjoined when a cancel's acquire threw. This call has no PostFailuresOf around it, so
  // an exception goes to the caller.
  if (!joined) thread.acquire();
}

void RunThreadWithDeterminateProgress(thread_base& thread) { RunThreadWithProgress(thread, true); }

void RunThreadWithIndeterminateProgress(thread_base& thread) { RunThreadWithProgress(thread, false); }

}  // namespace Progress
