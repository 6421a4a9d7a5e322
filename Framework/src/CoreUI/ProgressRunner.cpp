/*
 * Waits for a worker thread in timed slices and refreshes a progress window between them, so work
 * that ends early never opens one.
 */
#include "ProgressRunner.h"

#include <cmath>
#include <memory>

#include "Progress.h"
#include "UIBackend.h"

namespace Progress {

namespace {

void Run(thread_base& thread, bool determinate) {
  thread.release();
  if (thread.try_acquire(kProgressWindowDelay)) return;
  std::unique_ptr<CoreUI::ProgressWindow> window;
  // Without a backend the loop still polls until the thread ends.
  if (CoreUI::HasBackend()) window = CoreUI::GetBackend().OpenProgressWindow();
  double fraction = 0;
  UTF8String label;
  for (;;) {
    if (window) {
      Tracking::UpdateSharedInfo(true);
      bool fractionChanged = false, labelChanged = false;
      Tracking::GetSharedInfoAndClearDirty(true, fraction, fractionChanged, label, labelChanged);
      // NaN stands for an unknown fraction.
      if (!window->Update(label, determinate ? fraction : std::nan(""))) {
        thread.cancel();
        // Cancelling only requests the end, so the thread is still waited for before returning.
        thread.acquire();
        return;
      }
    }
    if (thread.try_acquire(kProgressPollInterval)) return;
  }
}

}  // namespace

void RunThreadWithDeterminateProgress(thread_base& thread) { Run(thread, true); }

void RunThreadWithIndeterminateProgress(thread_base& thread) { Run(thread, false); }

}  // namespace Progress
