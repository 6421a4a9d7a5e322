/*
 * Checks the cleaning of point lists and the two ways of thinning a line, Douglas-Peucker and
 * Visvalingam-Whyatt. Cleaning returns either its input or a filtered copy. Thinning changes no
 * points but sets flags in a vector<bool> that the caller passes in. That vector carries state
 * from call to call, so most cases clear it first. Douglas-Peucker is also compared with a simple
 * recursive version on random lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "CleanPath.h"
#include "Generalization.h"
#include "TestStuff.h"

namespace {

typedef std::vector<Vector2> Path;
const double N = vrm::Nan;

TEST(CleanPath, CleanPathsAreNotCopied) {
  Path clean{{0, 0}, {1, 0}, {1, 1}};
  Path dest{{9, 9}};
  // Compares addresses, not contents: with nothing to remove, the input itself comes back. dest is
  // emptied all the same, so callers must use the returned reference and not dest.
  EXPECT_EQ(&CleanPath(clean, dest), &clean);
  EXPECT_TRUE(dest.empty());
  const Path& constClean = clean;
  EXPECT_EQ(&CleanPath(constClean, dest), &constClean);
  auto shared = std::make_shared<Path>(clean);
  // Shared pointers compare by address, so this too means that no new vector was made.
  EXPECT_EQ(CleanPath(shared), shared);
  std::shared_ptr<const Path> constShared = shared;
  EXPECT_EQ(CleanPath(constShared), constShared);
}

TEST(CleanPath, DropsNanAndRepeatedPoints) {
  // B2 lies about 7.1e-5 from B and D2 lies 9e-5 from D, both under the limit of 1e-4. Of two such
  // points the first stays, except at the end of the list or before a NaN point, where the later
  // one replaces it.
  const Vector2 A(0, 0), B(1, 0), B2(1 + 5e-5, 5e-5), C(2, 0), D(3, 0), D2(3, 9e-5);
  struct Case {
    Path in, out;
  } cases[] = {
      {{A, B, B2, C}, {A, B, C}},
      {{A, B, B2}, {A, B2}},
      {{A, {N, 1}, C}, {A, C}},
      {{{N, N}, {1, N}}, {}},
      {{}, {}},
      {{{N, 0}, A, B}, {A, B}},
      {{A, A, {0, N}, B, C, D, D2}, {A, B, C, D2}},
      {{A, B, B2, {N, 0}, C}, {A, B2, C}},
      {{A, B, Vector2(1, 1e-4)}, {A, B, Vector2(1, 1e-4)}},  // 1e-4 apart is not a repeat
  };
  for (const Case& c : cases) {
    // The old content must not show up in the result.
    Path dest{{7, 7}};
    const Path& result = CleanPath(c.in, dest);
    EXPECT_EQ(result, c.out) << c.in.size();
    auto shared = CleanPath(std::make_shared<Path>(c.in));
    EXPECT_EQ(*shared, c.out);
  }
  // Cleaning a vector into itself.
  Path self{A, B, B2, C};
  // Input and output are the same vector, so the filter must not overwrite points it has yet to
  // read.
  EXPECT_EQ(CleanPath(self, self), (Path{A, B, C}));
}

TEST(CleanPath, ParameterVectors) {
  typedef std::vector<ParameterVector> Run;
  // Only position decides what is a repeat: the entry at 0.2 goes although its parameter differs.
  // At the end the later entry wins and brings its own parameter, 0.6.
  const Run run{{0.0, 0, 0}, {0.1, 1, 0}, {0.2, 1, 1e-5}, {0.3, 2, 0}, {0.4, N, 0}, {0.5, 3, 0}, {0.6, 3, 0}};
  Run dest;
  EXPECT_EQ(CleanPath(run, dest), (Run{{0.0, 0, 0}, {0.1, 1, 0}, {0.3, 2, 0}, {0.6, 3, 0}}));
  // A NaN parameter removes a point just as a NaN coordinate does.
  const Run noT{{0.0, 0, 0}, {UnitInterval::Unchecked(N), 1, 0}, {0.5, 2, 0}};
  EXPECT_EQ(CleanPath(noT, dest), (Run{{0.0, 0, 0}, {0.5, 2, 0}}));
  auto shared = std::make_shared<Run>(Run{{0.0, 0, 0}, {1.0, 1, 1}});
  EXPECT_EQ(CleanPath(shared), shared);
}

// Recursive Douglas-Peucker with the plain distance of a point from a segment.
void ReferenceDP(const Path& p, std::size_t a, std::size_t b, double tolerance, std::vector<bool>& keep) {
  // Without inner points this stays at -1, which is within any tolerance of 0 or more, and so ends
  // the recursion. The tolerance must not be NaN, as the comparison would then fail forever.
  double largest = -1;
  std::size_t m = a;
  for (std::size_t i = a + 1; i < b; ++i) {
    const Vector2 ab = p[b] - p[a], ap = p[i] - p[a];
    // Clamping measures to the segment and not to the endless line through it. p[a] and p[b] must
    // differ, or this divides by zero.
    const double t = std::clamp(ap.Dot(ab) / ab.LengthSquared(), 0.0, 1.0);
    const double dist = (p[a] + ab * t - p[i]).Length();
    // The strict comparison picks the first of equally distant points.
    if (dist > largest) {
      largest = dist;
      m = i;
    }
  }
  if (largest <= tolerance) {
    keep[a] = keep[b] = true;
  } else {
    // m lies strictly between a and b here, so both parts are smaller. It is flagged as the end of
    // the left part and again as the start of the right.
    ReferenceDP(p, a, m, tolerance, keep);
    ReferenceDP(p, m, b, tolerance, keep);
  }
}

TEST(Generalization, DouglasPeuckerAgreesWithRecursion) {
  RandomTestData random(11);
  // Dividing by 2^32 maps the integer to [0, 1).
  auto next = [&] { return random.RandomUint32() / 4294967296.0; };
  for (int trial = 0; trial < 100; ++trial) {
    Path p;
    double x = 0, y = 0;
    for (int i = 0; i < 60; ++i) {
      x += next();
      y += next() - 0.5;
      p.push_back(Vector2(x, y));
    }
    const double tolerance = 0.05 + next() * 0.5;
    std::vector<bool> keep, reference(p.size(), false);
    Generalization::DouglasPeucker(p, keep, tolerance);
    ReferenceDP(p, 0, p.size() - 1, tolerance, reference);
    EXPECT_EQ(keep, reference) << trial;
  }
}

TEST(Generalization, DouglasPeuckerEdgeCases) {
  std::vector<bool> keep;
  Generalization::DouglasPeucker({}, keep, 1);
  EXPECT_TRUE(keep.empty());
  Generalization::DouglasPeucker({{1, 1}}, keep, 1);
  EXPECT_EQ(keep, std::vector<bool>{true});
  const Path line{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  // The one-element vector left by the call before is enlarged to the size of the path.
  Generalization::DouglasPeucker(line, keep, 1e-6);
  EXPECT_EQ(keep, (std::vector<bool>{true, false, false, true}));
  keep.clear();
  // Points exactly on the line are dropped even at tolerance 0, since only a distance greater than
  // the tolerance splits.
  Generalization::DouglasPeucker({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, keep, 0);
  EXPECT_EQ(keep, (std::vector<bool>{true, false, false, true}));
  const Path bent{{0, 0}, {1, 1e-6}, {2, 0}, {3, 3}};
  keep.clear();
  // (2, 0) is farthest from the chord and splits first. Then (1, 1e-6) is 1e-6 off its own chord,
  // more than 0, and stays too.
  Generalization::DouglasPeucker(bent, keep, 0);
  EXPECT_EQ(keep, (std::vector<bool>{true, true, true, true}));
  // A NaN tolerance splits every range down to its neighbours, and ends.
  keep.clear();
  Generalization::DouglasPeucker(line, keep, vrm::Nan);
  EXPECT_EQ(keep, (std::vector<bool>{true, true, true, true}));
  // keep is only ever set.
  keep.assign(4, true);
  Generalization::DouglasPeucker(line, keep, 1);
  EXPECT_EQ(keep, (std::vector<bool>{true, true, true, true}));
}

TEST(Generalization, VisvalingamWhyatt) {
  std::vector<bool> keep;
  // Two points form no triangle, so both stay whatever the threshold.
  Generalization::VisvalingamWhyatt({{0, 0}, {5, 5}}, keep, 100);
  EXPECT_EQ(keep, (std::vector<bool>{true, true}));
  // A tiny three-point line vanishes altogether.
  keep.clear();
  Generalization::VisvalingamWhyatt({{0, 0}, {1, 0.01}, {2, 0}}, keep, 1);
  EXPECT_EQ(keep, (std::vector<bool>{false, false, false}));
  keep.clear();
  // The triangle at (1, 0.1) has area 0.1 and goes; those at the next two points have an area of
  // about 5.
  Generalization::VisvalingamWhyatt({{0, 0}, {1, 0.1}, {2, 0}, {3, 5}, {4, 0}}, keep, 1);
  EXPECT_EQ(keep, (std::vector<bool>{true, false, true, true, true}));
  // In a ring the last point shares the fate of the first.
  const Path ring{{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}};
  keep.clear();
  // (5, 0) lies on the edge from (0, 0) to (10, 0), so its triangle is empty and both of its
  // copies go.
  Generalization::VisvalingamWhyatt(ring, keep, 1);
  EXPECT_EQ(keep, (std::vector<bool>{false, true, true, true, true, false}));
  keep.clear();
  // An area of 0 is not below a threshold of 0, so everything stays.
  Generalization::VisvalingamWhyatt(ring, keep, 0);
  EXPECT_EQ(keep, std::vector<bool>(6, true));
  // A ring whose every vertex falls below the threshold disappears.
  keep.clear();
  Generalization::VisvalingamWhyatt({{0, 0}, {1, 0}, {1, 1}, {0, 0}}, keep, 10);
  EXPECT_EQ(keep, std::vector<bool>(4, false));
}

// Records the vertices whose areas are computed.
class RecordingArea : public Generalization::AreaFunction {
 public:
  // The area depends on b.y alone: 1 gives 1, NaN gives NaN, anything else gives 10. What is
  // stored is a, the neighbour before the measured vertex.
  double operator()(const Vector2& a, const Vector2& b, const Vector2&) const override {
    calls.push_back(a);
    return b.y == 1 ? 1 : std::isnan(b.y) ? vrm::Nan : 10;
  }
  // Mutable because the base class declares the operator const.
  mutable Path calls;
};

TEST(Generalization, EqualAreasGoInTheOrderEntered) {
  const Path p{{0, 0}, {1, 1}, {2, 5}, {3, 1}, {4, 0}};
  RecordingArea area;
  Generalization::VManager manager(p, area);
  ASSERT_EQ(area.calls.size(), 3u);
  // Drops the three calls made while the manager was set up, so that only recomputed areas remain.
  area.calls.clear();
  manager.Generalize(2);
  // Element 1 goes first: its neighbour 2 is then measured from element 0.
  ASSERT_FALSE(area.calls.empty());
  // Had element 3 gone first, vertex 2 would have been measured from (1, 1) instead.
  EXPECT_EQ(area.calls.front(), Vector2(0, 0));
  EXPECT_FALSE(manager.Use(1));
  EXPECT_FALSE(manager.Use(3));
  EXPECT_TRUE(manager.Use(0) && manager.Use(2) && manager.Use(4));
  // A vertex whose area is not a number stays.
  RecordingArea nanArea;
  Generalization::VManager withNan({{0, 0}, {1, N}, {2, 1}, {3, 0}}, nanArea);
  // Vertex 2 has area 1 and is far below the limit, but NaN is never less than anything.
  withNan.Generalize(1e300);
  EXPECT_TRUE(withNan.Use(1));
}

}  // namespace
