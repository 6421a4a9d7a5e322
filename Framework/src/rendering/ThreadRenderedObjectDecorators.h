#pragma once
// The marks a document view puts on an item while it renders in the background: the
// progress estimate and the remaining-time text beside the spinner. One object per view
// and rendering object; the view owns it. Main thread only.
#include <ctime>
#include <functional>
#include <memory>

#include "Progress.h"
#include "ThreadRenderedObjectManager.h"
#include "UTFString.h"

class ThreadRenderedObjectDecorators {
 public:
  // The clock gives the current time in whole seconds (time() unless set).
  typedef std::function<time_t()> Clock;

  explicit ThreadRenderedObjectDecorators(std::shared_ptr<IThreadRenderedObject> object);
  virtual ~ThreadRenderedObjectDecorators();

  // Called each time the view draws the object with decorations. The estimate starts
  // again (and the text empties) at the first update, when the progress went back and
  // at every reset; the text changes at most once in 6 whole seconds.
  void UpdateProgressInfo(bool reset);

  const UTF8String& GetText() const { return fText; }
  bool HasEstimation() const { return fEstimation != nullptr; }
  void SetClock(Clock clock) { fClock = std::move(clock); }

 protected:
  std::shared_ptr<IThreadRenderedObject> fObject;
  double fLastProgress = 0;
  time_t fLastTextTime = 0;
  UTF8String fText;
  std::unique_ptr<Progress::Estimation> fEstimation;
  Clock fClock;
};
