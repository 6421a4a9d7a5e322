/*
 * Checks how nested progress levels combine into one fraction and label, and how the remaining
 * time is estimated. Each level gives its child the span between its current and its next
 * position, and the child's own fraction is scaled into that span. Levels belong to the thread
 * that opened them and end innermost first, while one shared copy with dirty flags serves the
 * reader. The estimation tests pass in their own times, so they don't depend on the clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Progress.h"

namespace {

struct Shared {
  // Starts at -1, which is no valid fraction, so a test can tell that nothing was copied out.
  double fraction = -1;
  bool fractionChanged = false;
  UTF8String label;
  bool labelChanged = false;
};

// Forced reading fills in the values whether or not they changed. Either way the dirty flags are
// cleared, so a later unforced read tells only of changes since this one.
Shared Read(bool force = true) {
  Shared s;
  Progress::Tracking::GetSharedInfoAndClearDirty(force, s.fraction, s.fractionChanged, s.label, s.labelChanged);
  return s;
}

}  // namespace

TEST(Progress, NestedContexts) {
  using namespace Progress::Tracking;
  const unsigned outer = PushContext(0, 100, UTF8String("Saving"));
  EXPECT_EQ(outer, 0u);
  SetInContext(outer, 50, 100);
  EXPECT_EQ(Read().fraction, 0.5);
  EXPECT_EQ(Read().label.Units(), "Saving");
  const unsigned inner = PushContext(0, 10, UTF8String());
  EXPECT_EQ(inner, 1u);
  Shared s = Read();
  EXPECT_EQ(s.fraction, 0.5);
  EXPECT_EQ(s.label.Units(), "Saving");
  SetInContext(inner, 5, 10);
  // The outer level stands at 50 and moves to 100 next, so the inner half covers half of that
  // span: 0.5 + 0.5 * 0.5 = 0.75. Popping the inner level completes the span and gives 1.0.
  EXPECT_EQ(Read().fraction, 0.75);
  PopContext(inner);
  EXPECT_EQ(Read().fraction, 1.0);
  PopContext(outer);
  s = Read();
  EXPECT_EQ(s.fraction, 0.0);
  EXPECT_TRUE(s.label.empty());
}

TEST(Progress, EmptyRangeAndDirtyFlags) {
  using namespace Progress::Tracking;
  {
    Progress::Context outer(0, 100, UTF8String("Outer"));
    outer.Set(20, 60);
    Progress::Context degenerate(5, 5, UTF8String("Inner"));
    Progress::Context child(0, 1, UTF8String());
    child.Set(1, 1);
    // The level whose range is empty reports 0 whatever its child says.
    EXPECT_EQ(CurrentFraction(), 0.2);
    EXPECT_EQ(CurrentLabel().Units(), "Inner");

    Read();
    Shared s = Read(false);
    EXPECT_FALSE(s.fractionChanged);
    EXPECT_FALSE(s.labelChanged);
    EXPECT_EQ(s.fraction, -1);  // not copied out
    // The total stays at 0.2, as the empty range above the child hides its value, yet the flag is
    // set: it records that a level was set, not that the result differs.
    child.Set(0, 1);
    s = Read(false);
    EXPECT_TRUE(s.fractionChanged);
    EXPECT_FALSE(s.labelChanged);
    s = Read(true);
    EXPECT_TRUE(s.fractionChanged);
    EXPECT_TRUE(s.labelChanged);
  }
  EXPECT_EQ(CurrentFraction(), 0.0);
}

TEST(Progress, OtherThreadsKeepTheirOwnLevels) {
  using namespace Progress::Tracking;
  Progress::Context mine(0, 4, UTF8String("Document"));
  mine.Set(1, 4);
  std::atomic<bool> ok{true};
  auto worker = [&ok] {
    for (int i = 0; i < 2000; ++i) {
      Progress::Context c(0, 10, UTF8String("Resampling"));
      c.Set(5, 10);
      Progress::Context inner(0, 2, UTF8String());
      inner.Set(1, 2);
      // The 0.75 is 0.5 + 0.5 * 0.5 from this thread's two levels alone. Levels of the other
      // threads mixed in would change it or the label.
      if (CurrentFraction() != 0.75 || CurrentLabel().Units() != "Resampling") ok = false;
    }
    if (CurrentFraction() != 0.0) ok = false;
  };
  std::thread a(worker), b(worker);
  for (int i = 0; i < 2000; ++i) {
    mine.Set(1, 4);
    Progress::Context step(0, 1, UTF8String());
    step.Set(0.5, 1);
  }
  a.join();
  b.join();
  EXPECT_TRUE(ok);
  // The end of the last step moved this level on to 4, so it is set back to 1 before 1 / 4 is
  // expected.
  mine.Set(1, 4);
  const Shared s = Read();
  EXPECT_EQ(s.fraction, 0.25);
  EXPECT_EQ(s.label.Units(), "Document");
}

TEST(Progress, AnotherThreadFeedsOnceTheFirstIsDone) {
  std::thread([] {
    Progress::Context c(0, 2, UTF8String("Export"));
    c.Set(1, 2);
    const Shared s = Read();
    EXPECT_EQ(s.fraction, 0.5);
    EXPECT_EQ(s.label.Units(), "Export");
  }).join();
  EXPECT_TRUE(Read().label.empty());
}

TEST(ProgressEstimation, RemainingTime) {
  Progress::Estimation e;
  EXPECT_FALSE(e.HasEstimate());
  const double t = 1000;
  e.InformCompletedAt(0.1, t);
  e.InformCompletedAt(0.3, t + 7);
  EXPECT_FALSE(e.HasEstimate());  // spans less than 8 seconds
  e.InformCompletedAt(0.5, t + 8);
  ASSERT_TRUE(e.HasEstimate());
  // From 0.1 to 0.5 in 8 seconds is 0.05 a second, so the remaining 0.5 takes 10 seconds.
  EXPECT_EQ(e.RemainingSeconds(), 10u);
  e.InformCompletedAt(0.9, t + 8);  // same second
  e.InformCompletedAt(0.5, t + 9);  // not growing
  EXPECT_EQ(e.RemainingSeconds(), 10u);
  e.InformCompletedAt(0.6, t + 60);  // still spans exactly 60 seconds
  EXPECT_EQ(e.RemainingSeconds(), 48u);  // 0.4 / (0.5 / 60)
  // The oldest sample is now 0.3 at t + 7, which gives 0.35 in 54 seconds. As 0.35 is also what
  // remains, the answer is 54.
  e.InformCompletedAt(0.65, t + 61);  // the sample at t drops out: rate 0.35 / 54
  EXPECT_EQ(e.RemainingSeconds(), 54u);
  e.InformCompletedAt(1.0, t + 62);
  EXPECT_EQ(e.RemainingSeconds(), 0u);
  EXPECT_TRUE(e.HasEstimate());
}

TEST(ProgressEstimation, Format) {
  struct Row {
    unsigned seconds;
    const char* text;
  };
  // Zero gives no text at all, hours appear only from 3600 seconds on, and 100 hours keep their
  // three digits.
  const Row rows[] = {{0, ""},          {1, "00:01"},        {59, "00:59"},        {61, "01:01"},
                      {3599, "59:59"},  {3600, "01:00:00"},  {3661, "01:01:01"},   {360000, "100:00:00"}};
  for (const Row& r : rows) EXPECT_EQ(Progress::Estimation::Format(r.seconds).Units(), r.text) << r.seconds;
  EXPECT_GT(Progress::Estimation::T(), 1.6e9);
}
