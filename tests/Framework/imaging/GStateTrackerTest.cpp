/*
 * Checks the bookkeeping of GStateTracker: the values a state starts with, the one stack that
 * saves and transparency groups share, how transforms combine, and the curves that make a circle.
 * Calls go straight to a tracker and results are read back from Current(), Depth() and
 * OpenGroups(). A refused call is seen as the message MessageOf returns, while a tracker destroyed
 * with open levels is seen in TakeReports().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GStateTracker.h"
#include "GraphicsPortTestSupport.h"
#include "MessageOf.h"

namespace {

const char* const kTooDeep = "GStateTracker too many nested save()s or begin_transparency_group()s";

// A tracker that also keeps the path calls its base bodies make.
struct PathCapture : GStateTracker {
  PathCapture() : GStateTracker(GState::Default()) {}
  void move_to(double x, double y) override { points.push_back({x, y}); }
  // Stores the two control points and the end point flat, so after a single move_to the curve with
  // index i ends at points[3 * i + 3].
  void curve_to(double x1, double y1, double x2, double y2, double x3, double y3) override {
    points.insert(points.end(), {{x1, y1}, {x2, y2}, {x3, y3}});
  }
  std::vector<Vector2> points;
};

}  // namespace

TEST(GStateTracker, DefaultState) {
  GStateTracker t(GStateTracker::GState::Default());
  const auto& s = t.Current();
  EXPECT_EQ(std::vector<float>({s.fRed, s.fGreen, s.fBlue, s.fAlpha}), std::vector<float>({0, 0, 0, 1}));
  EXPECT_EQ(s.fLineWidth, 1);
  EXPECT_EQ(s.fFontFace, UTF8String("Helvetica"));
  EXPECT_EQ(s.fFontSize, 10);
  EXPECT_EQ(s.fTracking, 0);
  EXPECT_TRUE(s.fDashes.empty());
  EXPECT_EQ(s.fDashOffset, 0);
  EXPECT_EQ(s.fMatrix, GraphicsMatrix());
}

TEST(GStateTracker, SetupDefaultStateDefinesAllButTrackingAndMatrix) {
  GStateTracker t(GStateTracker::GState::Uninitialized());
  t.setup_default_gstate();
  const auto& s = t.Current();
  EXPECT_EQ(s.fAlpha, 1);
  EXPECT_EQ(s.fLineWidth, 1);
  EXPECT_EQ(s.fFontFace, UTF8String("Helvetica"));
  EXPECT_EQ(s.fFontSize, 10);
  EXPECT_TRUE(s.fDashes.empty());
  EXPECT_EQ(s.fDashOffset, 0);
  // setup_default_gstate() leaves these two as they were, still undefined. isnan is needed because
  // NaN compares unequal even to itself.
  EXPECT_TRUE(std::isnan(s.fTracking));
  EXPECT_TRUE(std::isnan(s.fMatrix.a));
}

// Saves and groups count against one limit of 64. In the mixed round the odd levels are groups, so
// the closing loop runs from 63 down to meet each level with the call of its own kind. Depth()
// includes the base state, hence 65.
TEST(GStateTracker, SixtyFourLevelsOfSavesAndGroups) {
  for (bool mixed : {false, true}) {
    GStateTracker t(GStateTracker::GState::Default());
    for (int i = 0; i < 64; ++i) {
      if (mixed && i % 2)
        t.begin_transparency_group(0.5f);
      else
        t.save();
    }
    EXPECT_EQ(MessageOf([&] { t.save(); }), kTooDeep);
    EXPECT_EQ(MessageOf([&] { t.begin_transparency_group(1); }), kTooDeep);
    EXPECT_EQ(t.Depth(), 65u);  // the failing calls changed nothing
    for (int i = 63; i >= 0; --i) {
      if (mixed && i % 2)
        t.end_transparency_group();
      else
        t.restore();
    }
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST(GStateTracker, SavesAndGroupsDoNotCloseEachOther) {
  GStateTracker t(GStateTracker::GState::Default());
  t.save();
  t.begin_transparency_group(0.5f);
  // The innermost level is a group, so restore() is refused and the group stays open: the two
  // closing calls that follow still find their partners.
  EXPECT_EQ(MessageOf([&] { t.restore(); }), "GStateTracker restore() without matching save()");
  t.end_transparency_group();
  t.restore();
  t.save();
  t.restore();
  EXPECT_EQ(MessageOf([&] { t.end_transparency_group(); }),
            "GStateTracker end_transparency_group() without matching begin_transparency_group()");
  EXPECT_EQ(MessageOf([&] { t.restore(); }), "GStateTracker restore() without matching save()");
  EXPECT_EQ(t.Depth(), 1u);
}

TEST(GStateTracker, StateInsideSavesAndGroupsIsUndone) {
  GStateTracker t(GStateTracker::GState::Default());
  t.save();
  t.set_line_width(3);
  t.set_dash({1, 2}, 4);
  t.restore();
  EXPECT_EQ(t.Current().fLineWidth, 1);
  EXPECT_TRUE(t.Current().fDashes.empty());
  t.begin_transparency_group(0.2f);
  t.set_source_rgba(1, 1, 1, 1);
  t.set_font_face(UTF8String("Courier"));
  EXPECT_EQ(t.OpenGroups(), std::vector<float>{0.2f});
  t.end_transparency_group();
  EXPECT_EQ(t.Current().fRed, 0);
  EXPECT_EQ(t.Current().fFontFace, UTF8String("Helvetica"));
  EXPECT_TRUE(t.OpenGroups().empty());
}

TEST(GStateTracker, TransformActsBeforeTheTrackedMatrix) {
  GStateTracker t(GStateTracker::GState::Default());
  t.transform(GraphicsMatrix(1, 0, 0, 1, 10, 0));
  t.transform(GraphicsMatrix(2, 0, 0, 2, 0, 0));
  // The later scale acts on the point first: (1, 0) becomes (2, 0), and the translation by 10
  // makes it (12, 0). The other order would give (22, 0).
  EXPECT_EQ(t.Current().fMatrix.Apply(Vector2(1, 0)), Vector2(12, 0));
}

TEST(GStateTracker, CircleIsFourCurvesBackToTheStart) {
  PathCapture p;
  p.circle(0, 0, 1);
  // One start point plus four curves of three points each.
  ASSERT_EQ(p.points.size(), 13u);
  EXPECT_EQ(p.points[0], Vector2(1, 0));
  const Vector2 ends[] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.points[3 * i + 3], ends[i]) << i;
  const double k = 0.5522847498307935;
  EXPECT_EQ(p.points[1], Vector2(1, k));
  EXPECT_EQ(p.points[2], Vector2(k, 1));
  EXPECT_EQ(p.points[11], Vector2(1, -k));
  PathCapture q;
  q.circle(5, -2, 3);
  // First control point of the second curve, which leaves the top of the circle: x is 5 - 3k and y
  // is -2 + 3 = 1.
  EXPECT_EQ(q.points[4], Vector2(5 - 3 * k, 1));
  EXPECT_EQ(q.points[12], Vector2(8, -2));
}

TEST(GStateTracker, UnbalancedDestructionIsReported) {
  // Empties the list, so that reports left by earlier tests are not counted here.
  TakeReports();
  { GStateTracker(GStateTracker::GState::Default()).save(); }
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"GStateTracker: more save()s than restore()s"});
  { GStateTracker(GStateTracker::GState::Default()).begin_transparency_group(1); }
  EXPECT_EQ(TakeReports(),
            std::vector<std::string>{"GStateTracker: more begin_transparency_group()s than end_transparency_group()s"});
  {
    GStateTracker t(GStateTracker::GState::Default());
    t.save();
    t.begin_transparency_group(1);
  }
  EXPECT_EQ(TakeReports().size(), 2u);
  try {
    GStateTracker t(GStateTracker::GState::Default());
    t.save();
    throw 1;
  } catch (int) {
  }
  EXPECT_TRUE(TakeReports().empty());  // not while an exception unwinds
}
