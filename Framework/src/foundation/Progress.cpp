// Progress tracking and estimation.
#include "Progress.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

namespace Progress {

SharedProgressInfo gSharedProgressInfo;

namespace {

// Each thread nests its own levels here, outermost first, so the stack itself needs no lock. Only
// the copy in gSharedProgressInfo is shared between threads.
thread_local std::vector<ProgressStackEntry> tStack;

// The thread that feeds the shared info, if any.
std::mutex gFeederMutex;
bool gHasFeeder = false;
std::thread::id gFeeder;

// gFeederMutex is released before UpdateSharedInfo takes fMutex, so the two locks are never held
// together.
bool IsFeeder() {
  std::lock_guard<std::mutex> lock(gFeederMutex);
  return gHasFeeder && gFeeder == std::this_thread::get_id();
}

// Works from the innermost level outwards: the fraction f of the inner level is placed within
// subFrom .. subTo of the next one, then scaled by that level's from .. to. With an inner level
// half done and an outer 0 .. 10 whose step is 2 .. 4, this gives (0.5 * 2 + 2) / 10 = 0.3. A live
// level has a step of no width, so levels inside it add nothing. A level with from equal to to
// counts as 0, which avoids dividing by zero.
double Fraction(const std::vector<ProgressStackEntry>& stack) {
  double f = 0;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const double subFrom = it->live ? it->live->load(std::memory_order_relaxed) : it->subFrom;
    const double subTo = it->live ? subFrom : it->subTo;
    if (it->from != it->to || std::isnan(it->from) || std::isnan(it->to))
      f = (f * (subTo - subFrom) + subFrom - it->from) / (it->to - it->from);
    else
      f = 0;
  }
  return f;
}

}  // namespace

namespace Tracking {

unsigned int PushContext(double from, double to, const UTF8String& label) {
  // Feeding is claimed only with the outermost level. A thread that starts while another feeds
  // stays out until its own stack has emptied and it pushes again.
  if (tStack.empty()) {
    std::lock_guard<std::mutex> lock(gFeederMutex);
    if (!gHasFeeder) {
      gHasFeeder = true;
      gFeeder = std::this_thread::get_id();
    }
  }
  ProgressStackEntry entry;
  // An unlabelled level inherits the label around it.
  entry.label = label.empty() && !tStack.empty() ? tStack.back().label : label;
  entry.from = entry.subFrom = from;
  entry.to = entry.subTo = to;
  tStack.push_back(entry);
  UpdateSharedInfo(true);
  return static_cast<unsigned int>(tStack.size() - 1);
}

unsigned int PushLiveContext(double from, double to, const UTF8String& label, const std::atomic<double>* done) {
  const unsigned int id = PushContext(from, to, label);
  // Attached after the push, so the second update is the first to read done. The pointer is not
  // owned and must stay valid until the level is popped.
  tStack.back().live = done;
  UpdateSharedInfo(false);
  return id;
}

void SetInContext(unsigned int, double subFrom, double subTo) {
  if (tStack.empty()) return;
  tStack.back().subFrom = subFrom;
  tStack.back().subTo = subTo;
  UpdateSharedInfo(false);
}

void PopContext(unsigned int) {
  if (tStack.empty()) return;
  tStack.pop_back();
  // The finished inner level completes the outer step: a level 0 .. 10 at step 2 .. 4 now stands
  // at 0.4.
  if (!tStack.empty()) tStack.back().subFrom = tStack.back().subTo;
  // Must come before feeding is given up below, since UpdateSharedInfo ignores other threads;
  // after the last pop it publishes fraction 0 and an empty label.
  UpdateSharedInfo(true);
  if (tStack.empty()) {
    std::lock_guard<std::mutex> lock(gFeederMutex);
    if (gHasFeeder && gFeeder == std::this_thread::get_id()) gHasFeeder = false;
  }
}

void UpdateSharedInfo(bool withLabel) {
  if (!IsFeeder()) return;
  const double fraction = Fraction(tStack);
  mutex::scoped_lock lock(gSharedProgressInfo.fMutex);
  gSharedProgressInfo.fraction = fraction;
  gSharedProgressInfo.fractionChanged = true;
  if (withLabel) {
    gSharedProgressInfo.label = tStack.empty() ? UTF8String() : tStack.back().label;
    gSharedProgressInfo.labelChanged = true;
  }
}

void GetSharedInfoAndClearDirty(bool force, double& fraction, bool& fractionChanged, UTF8String& label,
                                bool& labelChanged) {
  // An output value is written only when its changed flag comes back true; otherwise the caller's
  // variable keeps what it held.
  mutex::scoped_lock lock(gSharedProgressInfo.fMutex);
  fractionChanged = force || gSharedProgressInfo.fractionChanged;
  if (fractionChanged) {
    fraction = gSharedProgressInfo.fraction;
    gSharedProgressInfo.fractionChanged = false;
  }
  labelChanged = force || gSharedProgressInfo.labelChanged;
  if (labelChanged) {
    label = gSharedProgressInfo.label;
    gSharedProgressInfo.labelChanged = false;
  }
}

double CurrentFraction() { return Fraction(tStack); }

UTF8String CurrentLabel() { return tStack.empty() ? UTF8String() : tStack.back().label; }

}  // namespace Tracking

void Estimation::InformCompletedAt(double fraction, double now) {
  // Time and fraction must both rise strictly, which keeps the rate below positive. As T() counts
  // whole seconds, InformCompleted adds at most one sample a second.
  if (!fTimes.empty() && (!(now > fTimes.back()) || !(fraction > fFractions.back()))) return;
  fTimes.push_back(now);
  fFractions.push_back(fraction);
  // The rate covers the last 60 seconds only. The loop ends at the latest with one sample, whose
  // span is 0; the previous estimate then stands until 8 seconds are covered again.
  while (fTimes.back() - fTimes.front() > 60) {
    fTimes.pop_front();
    fFractions.pop_front();
  }
  const double span = fTimes.back() - fTimes.front();
  if (span >= 8) {
    // From 0.1 to 0.3 in 10 seconds the rate is 0.02, leaving 0.7 / 0.02 = 35 seconds. The result
    // is limited before the cast, because converting a double out of range to unsigned is
    // undefined.
    const double rate = (fFractions.back() - fFractions.front()) / span;
    const double remaining = (1 - fFractions.back()) / rate;
    fHasEstimate = true;
    if (!(remaining >= 0))
      fRemainingSeconds = 0;
    else if (remaining + 0.5 >= 4294967295.0)
      fRemainingSeconds = 4294967295u;
    else
      fRemainingSeconds = static_cast<unsigned int>(remaining + 0.5);
  }
}

double Estimation::T() { return static_cast<double>(time(nullptr)); }

UTF8String Estimation::Format(unsigned int seconds) {
  // Hours may take more than two digits: the largest value gives "1193046:28:15", which still
  // fits.
  char text[32];
  if (seconds == 0) return UTF8String();
  if (seconds < 3600)
    snprintf(text, sizeof(text), "%02u:%02u", seconds / 60, seconds % 60);
  else
    snprintf(text, sizeof(text), "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return UTF8String(text);
}

}  // namespace Progress
