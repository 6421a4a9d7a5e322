#pragma once
// Nested progress contexts that compose into one fraction and label for the
// progress window, and the remaining-time estimator.
#include <atomic>
#include <deque>
#include <vector>

#include "ThreadStuff.h"
#include "UTFString.h"

namespace Progress {

struct ProgressStackEntry {
  UTF8String label;
  double from = 0, to = 0;
  double subFrom = 0, subTo = 0;
  // Where another thread reports how far this level is (from .. to), or null.
  const std::atomic<double>* live = nullptr;
};

struct SharedProgressInfo {
  mutex fMutex;
  double fraction = 0;
  UTF8String label;
  bool fractionChanged = false;
  bool labelChanged = false;
};

extern SharedProgressInfo gSharedProgressInfo;

// Each thread has its own stack of contexts. The thread whose outermost context is
// open first feeds the shared info until its stack is empty again; the levels of
// other threads that track at the same time stay out of it.
namespace Tracking {
unsigned int PushContext(double from, double to, const UTF8String& label);
// A level whose progress any thread may store into done (a value from .. to): the
// fraction follows it whenever the owning thread recomputes the shared info, as the
// progress runner does at every poll while its worker thread runs.
unsigned int PushLiveContext(double from, double to, const UTF8String& label, const std::atomic<double>* done);
// Both act on the innermost level of the calling thread; the id is not examined.
void SetInContext(unsigned int id, double subFrom, double subTo);
void PopContext(unsigned int id);
void GetSharedInfoAndClearDirty(bool force, double& fraction, bool& fractionChanged, UTF8String& label,
                                bool& labelChanged);
// Recomputes the shared fraction (and label) from the calling thread's stack, when it
// is the thread that feeds the shared info.
void UpdateSharedInfo(bool withLabel);
// The overall fraction and innermost label of the calling thread's stack.
double CurrentFraction();
UTF8String CurrentLabel();
}  // namespace Tracking

// Pushes a context for its lifetime.
class Context {
 public:
  Context(double from, double to, const UTF8String& label) : fId(Tracking::PushContext(from, to, label)) {}
  ~Context() { Tracking::PopContext(fId); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  unsigned int Id() const { return fId; }
  void Set(double subFrom, double subTo) { Tracking::SetInContext(fId, subFrom, subTo); }

 private:
  unsigned int fId;
};

class Estimation {
 public:
  Estimation() = default;
  // Adds a sample of the fraction done at the current time.
  void InformCompleted(double fraction) { InformCompletedAt(fraction, T()); }
  // The same, at a given time in seconds.
  void InformCompletedAt(double fraction, double now);
  bool HasEstimate() const { return fHasEstimate; }
  unsigned int RemainingSeconds() const { return fRemainingSeconds; }

  // The calendar time in whole seconds.
  static double T();
  // "" for 0, "mm:ss" below an hour, else "hh:mm:ss".
  static UTF8String Format(unsigned int seconds);

 private:
  bool fHasEstimate = false;
  unsigned int fRemainingSeconds = 0;
  std::deque<double> fTimes;
  std::deque<double> fFractions;
};

}  // namespace Progress
