/*
 * Checks how paths are built from curves, walked and tested for containing a point. Curves are
 * added end to end, EndPath then finishes the path and reports whether it is closed, and iteration
 * is refused before that call. Writable and testable paths share the readable interface, and the
 * testable kind adds IsPointInside, which is compared with PointInPolygon for straight edges and
 * with known shapes for arcs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "IPlanePath.h"
#include "IProjection.h"
#include "MessageOf.h"
#include "PlanePolygon.h"
#include "Transcendental.h"
#include "Vector2Transform.h"

namespace {

// N points give N - 1 joined lines. The path is returned unfinished, so callers can add more
// curves but must call EndPath before iterating.
std::shared_ptr<IPlanePath::IWritable> WritableOf(const std::vector<Vector2>& pts) {
  auto path = IPlanePath::NewWritable();
  // Written as i + 1 < size because size - 1 would wrap around for an empty list.
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) path->Add(NewLine(pts[i], pts[i + 1]));
  return path;
}

std::shared_ptr<IPlanePath::ITestable> TestableOf(const std::vector<Vector2>& pts) {
  auto path = IPlanePath::NewTestable();
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) path->Add(NewLine(pts[i], pts[i + 1]));
  return path;
}

std::size_t CountCurves(const IPlanePath::IReadable& path) {
  std::size_t n = 0;
  for (auto it = path.begin(); it != path.end(); ++it) ++n;
  return n;
}

}  // namespace

TEST(IPlanePath, ContiguityToleranceIsOnTheSquaredGap) {
  auto near = WritableOf({{0, 0}, {1, 3e-7}});
  EXPECT_NO_THROW(near->Add(NewLine({1, 0}, {2, 0})));  // 9e-14
  // The squared gap is 1.6e-13, so the limit lies between this and the 9e-14 accepted above.
  auto far = WritableOf({{0, 0}, {1, 4e-7}});
  EXPECT_EQ(MessageOf([&] { far->Add(NewLine({1, 0}, {2, 0})); }), "IPlanePath::Error: PathNotContiguous");
  far->EndPath();
  EXPECT_EQ(CountCurves(*far), 1u);  // unchanged

  auto testable = TestableOf({{0, 0}, {1, 4e-7}});
  EXPECT_THROW(testable->Add(NewLine({1, 0}, {2, 0})), IPlanePath::Error);
  // The refused curve left the end at (1, 4e-7); from there the gap is 1e-7.
  EXPECT_NO_THROW(testable->Add(NewLine({1, 3e-7}, {2, 0})));

  // An end off the map (NaN) joins anything, as outlines through hidden parts need; it never closes a path.
  const double nan = std::nan("");
  auto hidden = WritableOf({{0, 0}, {1, 0}});
  EXPECT_NO_THROW(hidden->Add(NewLine({nan, nan}, {nan, nan})));
  EXPECT_NO_THROW(hidden->Add(NewLine({5, 5}, {nan, 0})));
  EXPECT_FALSE(hidden->EndPath());

  // An empty curve is refused: the next test of the ends would have nothing to evaluate.
  auto empty = IPlanePath::NewWritable();
  EXPECT_THROW(empty->Add(nullptr), std::invalid_argument);
  // The refusal adds nothing, and the path can still be finished as an empty one.
  EXPECT_TRUE(empty->EndPath());
  EXPECT_THROW(testable->Add(IPlanePath::CurvePlusPtr()), std::invalid_argument);
}

TEST(IPlanePath, EndingAndIterating) {
  for (std::shared_ptr<IPlanePath::IReadable> empty :
       {std::shared_ptr<IPlanePath::IReadable>(IPlanePath::NewWritable()),
        std::shared_ptr<IPlanePath::IReadable>(IPlanePath::NewTestable())}) {
    // Even an empty path must be ended first. After that it counts as closed and begin equals end.
    EXPECT_EQ(MessageOf([&] { empty->begin(); }), "IPlanePath::Error: PathNeverFinished");
    EXPECT_EQ(MessageOf([&] { empty->end(); }), "IPlanePath::Error: PathNeverFinished");
    EXPECT_TRUE(empty->EndPath());
    EXPECT_TRUE(empty->IsClosed());
    EXPECT_TRUE(empty->begin() == empty->end());
  }
  auto testable = IPlanePath::NewTestable();
  EXPECT_EQ(MessageOf([&] { testable->begin_ext(); }), "IPlanePath::Error: PathNeverFinished");

  auto triangle = WritableOf({{0, 0}, {1, 0}, {0, 1}, {0, 0}});
  EXPECT_FALSE(triangle->IsClosed());  // ends meet, but not yet ended
  EXPECT_TRUE(triangle->EndPath());
  EXPECT_EQ(CountCurves(*triangle), 3u);
  auto open = WritableOf({{0, 0}, {1, 0}, {0, 1}});
  EXPECT_FALSE(open->EndPath());
  EXPECT_FALSE(open->IsClosed());

  auto circle = IPlanePath::NewTestable();
  // The arguments are start point, radius, start angle and signed sweep. A full turn comes back to
  // its start up to rounding, so a single curve closes the path.
  circle->Add(NewCircle({1, 0}, 1, vrm::Radians(0), vrm::Radians(vrm::twoPi)));
  EXPECT_TRUE(circle->EndPath());

  // Curves come out in order; copies walk on their own.
  auto it = triangle->begin();
  auto copy = it;
  ++it;
  // F(0) is the start of a curve and F(1) its end; the copy still stands on the first line.
  EXPECT_EQ((*copy)->F(0), Vector2(0, 0));
  EXPECT_EQ((*it)->F(0), Vector2(1, 0));
  EXPECT_FALSE(it == copy);
}

TEST(IPlanePath, IteratorsOfDifferentKindsNeverCompareEqual) {
  auto path = TestableOf({{0, 0}, {1, 0}, {0, 0}});
  path->EndPath();
  auto other = TestableOf({{0, 0}, {1, 0}, {0, 0}});
  other->EndPath();
  EXPECT_TRUE(path->begin() == path->begin());
  EXPECT_TRUE(path->begin_ext() == path->begin_ext());
  // Equal geometry is not enough: iterators match when they stand at the same position of the same
  // path.
  EXPECT_FALSE(path->begin() == other->begin());
  // A writable walker and a testable walker at the same position.
  auto writable = WritableOf({{0, 0}, {1, 0}, {0, 0}});
  writable->EndPath();
  // Mixing the two kinds gives false, not an exception, even at equal positions.
  EXPECT_FALSE(writable->begin() == path->begin());
  EXPECT_FALSE(writable->end() == path->end());
}

TEST(IPlanePath, IteratorsOutliveTheirPath) {
  auto path = TestableOf({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  path->EndPath();
  auto it = path->begin();
  auto end = path->end();
  auto ext = path->begin_ext();
  // This drops the test's own reference to the path. The iterators must keep the curves alive
  // themselves, or the loop below would read freed memory.
  path.reset();
  std::size_t n = 0;
  for (; it != end; ++it) n += (*it)->F(1).IsNan() ? 0 : 1;
  EXPECT_EQ(n, 3u);
  EXPECT_EQ((*ext)->F(1), Vector2(1, 0));
}

TEST(IPlanePath, ConvertToReadableKeepsOrderAndEmptyEntries) {
  auto a = WritableOf({{0, 0}, {1, 0}});
  auto b = WritableOf({{0, 0}, {0, 1}});
  auto list = std::make_shared<std::vector<std::shared_ptr<IPlanePath::IWritable>>>();
  list->push_back(a);
  list->push_back(nullptr);
  list->push_back(b);
  auto out = IPlanePath::ConvertToReadable(list);
  ASSERT_EQ(out->size(), 3u);
  // The result holds the same objects, not copies, and the null entry keeps its index so that the
  // two lists still correspond. None of these paths has been ended, so the conversion does not
  // iterate them.
  EXPECT_EQ((*out)[0].get(), static_cast<IPlanePath::IReadable*>(a.get()));
  EXPECT_EQ((*out)[1], nullptr);
  EXPECT_EQ((*out)[2].get(), static_cast<IPlanePath::IReadable*>(b.get()));

  auto t = TestableOf({{0, 0}, {1, 0}});
  auto tlist = std::make_shared<std::vector<std::shared_ptr<IPlanePath::ITestable>>>(1, t);
  auto tout = IPlanePath::ConvertToReadable(tlist);
  ASSERT_EQ(tout->size(), 1u);
  EXPECT_EQ((*tout)[0].get(), static_cast<IPlanePath::IReadable*>(t.get()));
}

TEST(IPlanePath, Transform) {
  static_assert(std::is_same_v<IPlanePath::ReadableList, PlanePathList>, "outlines are readable path lists");
  const auto scale = std::make_shared<ScaleTransform>(3.0);
  EXPECT_TRUE(IPlanePath::Transform(std::make_shared<IPlanePath::ReadableList>(), scale)->empty());

  auto closed = WritableOf({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  closed->EndPath();
  auto open = TestableOf({{0, 0}, {1, 0}});
  // Starting at angle pi puts the centre at (2, 0), and the half turn ends at (3, 0). Scaled by 3,
  // that is the x = 9 expected below.
  open->Add(NewCircle({1, 0}, 1, vrm::Radians(vrm::pi), vrm::Radians(-vrm::pi)));
  open->EndPath();
  auto list = std::make_shared<IPlanePath::ReadableList>(IPlanePath::ReadableList{closed, open});
  auto out = IPlanePath::Transform(list, scale);
  ASSERT_EQ(out->size(), 2u);
  EXPECT_EQ(CountCurves(*(*out)[0]), 3u);
  // The transformed paths come back already ended, and open ones stay open.
  EXPECT_TRUE((*out)[0]->IsClosed());
  EXPECT_EQ(CountCurves(*(*out)[1]), 2u);
  EXPECT_FALSE((*out)[1]->IsClosed());
  EXPECT_EQ((*(*out)[0]->begin())->F(1), Vector2(3, 0));
  auto last = (*out)[1]->begin();
  ++last;
  EXPECT_NEAR((*last)->F(1).x, 9, 1e-12);

  // Ends 2e-7 apart join; scaled tenfold they part.
  auto torn = WritableOf({{0, 0}, {0.5, 2e-7}});
  // The squared gap is 4e-14 here and 4e-12 after scaling by ten, which the tolerance refuses.
  // Transform therefore can fail on a path that was valid before.
  torn->Add(NewLine({0.5, 0}, {1, 0}));
  torn->EndPath();
  try {
    IPlanePath::Transform(std::make_shared<IPlanePath::ReadableList>(1, torn), std::make_shared<ScaleTransform>(10));
    FAIL() << "no exception";
  } catch (const IPlanePath::Error& e) {
    EXPECT_EQ(e.GetCode(), 0u);
  }
  auto unfinished = WritableOf({{0, 0}, {1, 0}});
  // Transform has to iterate its input, so it raises the same error as begin on an unfinished
  // path.
  EXPECT_EQ(MessageOf([&] { IPlanePath::Transform(std::make_shared<IPlanePath::ReadableList>(1, unfinished), scale); }),
            "IPlanePath::Error: PathNeverFinished");
}

TEST(IPlanePath, ErrorTexts) {
  EXPECT_STREQ(IPlanePath::Error(2).what(), "IPlanePath::Error: PathIteratorConstructedWithBadBaseType");
  EXPECT_STREQ(IPlanePath::Error(3).what(), "IPlanePath::Error: unknown error");
}

TEST(IPlanePath, InsideTestOfOpenPathIsFalse) {
  auto open = TestableOf({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  open->EndPath();
  // The first two points would lie inside if the missing left edge were there.
  for (Vector2 p : {Vector2(1, 1), Vector2(0.5, 0.5), Vector2(3, 3)}) EXPECT_FALSE(open->IsPointInside(p));
}

TEST(IPlanePath, InsideTestOfLinesAgreesWithPointInPolygon) {
  const std::vector<Vector2> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  auto path = TestableOf(square);
  path->EndPath();
  // Edge and vertex points too: the same half-open rule decides them.
  for (Vector2 p : {Vector2(1, 1), Vector2(2, 1), Vector2(1, 2), Vector2(3, 1), Vector2(0, 1), Vector2(1, 0),
                    Vector2(0, 0), Vector2(2, 2), Vector2(0, 2), Vector2(2, 0)})
    EXPECT_EQ(path->IsPointInside(p), PointInPolygon(square, p)) << p.x << "," << p.y;

  // Random star-shaped polygons with vertices on a coarse grid, so that many
  // query rows pass through vertices and along horizontal edges.
  std::mt19937 rng(20);
  std::uniform_int_distribution<int> radius(2, 8), grid(-20, 20);
  for (int k = 0; k < 200; ++k) {
    const int n = 3 + k % 9;
    std::vector<Vector2> v;
    for (int i = 0; i < n; ++i) {
      const double a = vrm::twoPi * i / n;
      // Vertices land on whole numbers and the queries below on multiples of 0.5, which makes
      // exact hits on vertex rows frequent.
      v.emplace_back(std::round(radius(rng) * std::cos(a) * 2), std::round(radius(rng) * std::sin(a) * 2));
    }
    v.push_back(v.front());
    auto p = IPlanePath::NewTestable();
    for (int i = 0; i < n; ++i) {
      // Equal neighbours would give a line of length zero. Leaving it out keeps the path
      // contiguous, since the next line starts at the same point.
      if (v[i] == v[i + 1]) continue;
      p->Add(NewLine(v[i], v[i + 1]));
    }
    ASSERT_TRUE(p->EndPath());
    std::vector<Vector2> hull;  // drop repeated vertices as the path does
    for (const Vector2& q : v)
      if (hull.empty() || !(hull.back() == q)) hull.push_back(q);
    if (hull.size() == 4) continue;  // four entries mean a closed triangle to PointInPolygon
    for (int j = 0; j < 40; ++j) {
      const Vector2 q(grid(rng) * 0.5, grid(rng) * 0.5);
      EXPECT_EQ(p->IsPointInside(q), PointInPolygon(hull, q)) << k << ": " << q.x << "," << q.y;
    }
  }
}

TEST(IPlanePath, InsideTestOfCurves) {
  auto circle = IPlanePath::NewTestable();
  circle->Add(NewCircle({1, 0}, 1, vrm::Radians(0), vrm::Radians(vrm::twoPi)));
  circle->EndPath();
  EXPECT_TRUE(circle->IsPointInside({0, 0}));
  EXPECT_TRUE(circle->IsPointInside({0.5, 0.7}));
  // This point lies in the bounding square but not in the circle: 0.64 + 0.64 = 1.28 exceeds 1.
  // For the one before, 0.25 + 0.49 = 0.74.
  EXPECT_FALSE(circle->IsPointInside({0.8, 0.8}));
  EXPECT_FALSE(circle->IsPointInside({0, 1}));  // touches the top: no change of side
  EXPECT_FALSE(circle->IsPointInside({0, 1.5}));
  // A half disc: diameter and arc.
  auto half = IPlanePath::NewTestable();
  half->Add(NewLine({-1, 0}, {1, 0}));
  // The arc runs from (1, 0) over the top to (-1, 0), where the diameter began.
  half->Add(NewCircle({1, 0}, 1, vrm::Radians(0), vrm::Radians(vrm::pi)));
  ASSERT_TRUE(half->EndPath());
  EXPECT_TRUE(half->IsPointInside({0, 0.5}));
  EXPECT_TRUE(half->IsPointInside({-0.9, 0.1}));
  // The full disc would contain this point; the diameter cuts it off.
  EXPECT_FALSE(half->IsPointInside({0, -0.5}));
  EXPECT_FALSE(half->IsPointInside({1.5, 0.5}));
}
