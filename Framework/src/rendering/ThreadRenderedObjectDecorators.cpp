/*
 * Feeds the object's progress fraction to an estimation kept between draws and turns its remaining
 * seconds into the displayed text.
 */
#include "ThreadRenderedObjectDecorators.h"

ThreadRenderedObjectDecorators::ThreadRenderedObjectDecorators(std::shared_ptr<IThreadRenderedObject> object)
    : fObject(std::move(object)) {}

ThreadRenderedObjectDecorators::~ThreadRenderedObjectDecorators() = default;

void ThreadRenderedObjectDecorators::UpdateProgressInfo(bool reset) {
  const double p = fObject ? double(fObject->fProgressFraction.load(std::memory_order_relaxed)) : 0;
  if (!fEstimation || fLastProgress > p || reset) {
    fEstimation = std::make_unique<Progress::Estimation>();
    fText = UTF8String();
  }
  if (reset) return;
  const time_t now = fClock ? fClock() : time(nullptr);
  fLastProgress = p;
  fEstimation->InformCompletedAt(p, double(now));
  if (!fEstimation->HasEstimate()) return;
  // An empty text skips the wait, so the first estimate after a restart shows at once; later, 5
  // elapsed seconds keep the old text and 6 replace it.
  if (!fText.empty() && now - fLastTextTime <= 5) return;
  fText = Progress::Estimation::Format(fEstimation->RemainingSeconds());
  fLastTextTime = now;
}
