/*
 * Checks the steps that turn stored polylines into drawable ones: projecting and cutting them,
 * thinning them, and joining them end to end. ChoppyPointList gets packed points and a projection
 * made from a plain function, so that edges and gaps lie at known places. Generalize works on
 * projected points, and CleanupVectors on a map of unprojected polylines keyed by style path,
 * which it changes in place. Angles are in radians, and points are given as latitude, longitude.
 */
#include "VectorLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A projection given by a function of (phi, lambda); no inverse.
class FunctionProjection : public IProjectionBase {
 public:
  explicit FunctionProjection(std::function<Vector2(double, double)> f) : fF(std::move(f)) {}
  using IProjectionBase::operator();
  Vector2 operator()(const SphericalCycle& s) const override { return fF(s.phi, s.lambda); }
  SphericalCycle operator()(const Vector2&) const override { return SphericalCycle(vrm::Nan, vrm::Nan); }

 private:
  std::function<Vector2(double, double)> fF;
};

// The points go through CompactSphere as in a database, so they may differ slightly from the
// literals. Tests that need an exact vertex project the stored point instead.
std::vector<DBSegment> Line(std::initializer_list<std::pair<double, double>> points) {
  std::vector<DBSegment> v;
  for (const auto& [phi, lambda] : points) v.push_back(DBSegment{CompactSphere(Spherical(phi, lambda, 0))});
  return v;
}

double Dist2(const Vector2& a, const Vector2& b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

constexpr double kScale = 1000;  // pixels per radian

// A curve, so that the collinear pruning keeps the densified points.
Vector2 Parabola(double phi, double lambda) {
  const double x = lambda * kScale;
  return Vector2(x, x * x / 20 + phi * kScale);
}

}  // namespace

TEST(ChoppyPointList, DensifiesToAboutAPixelAndEndsAtTheVertex) {
  const FunctionProjection projection(Parabola);
  // A longitude of 10 / kScale is 0.01 radians, so x runs from 0 to 10 pixels and y from 0 to 5.
  // The curve is a little over 11 pixels long, which takes more than ten points at steps of about
  // one pixel.
  const auto input = Line({{0, 0}, {0, 10 / kScale}});
  const auto lines = Render::ChoppyPointList(input, projection, Generalization::kNone, 0);
  ASSERT_EQ(lines->size(), 1u);
  const auto& line = *(*lines)[0];
  ASSERT_GT(line.size(), 10u);
  for (std::size_t i = 1; i < line.size(); ++i) EXPECT_LE(Dist2(line[i - 1], line[i]), 1.01) << i;
  const Vector2 last = projection(SphericalCycle(Spherical(input[1].point)));
  EXPECT_EQ(line.back().x, last.x);
  EXPECT_EQ(line.back().y, last.y);
}

TEST(ChoppyPointList, CutsAtTheAntimeridianOfACylindricMap) {
  // x reaches 100 at +pi and -100 at -pi, and the input ends lie 0.05 radians, about 1.6 pixels,
  // short of these edges. The sine term bends the line so that pruning collinear points does not
  // thin it.
  const FunctionProjection projection([](double phi, double lambda) {
    return Vector2(lambda * 100 / vrm::pi, 20 * std::sin(lambda) + phi * 100 / vrm::pi);
  });
  const auto lines =
      Render::ChoppyPointList(Line({{0.1, vrm::pi - 0.05}, {0.1, -vrm::pi + 0.05}}), projection, Generalization::kNone, 0);
  ASSERT_EQ(lines->size(), 2u);
  ASSERT_FALSE((*lines)[0]->empty());
  ASSERT_FALSE((*lines)[1]->empty());
  for (const auto& p : *(*lines)[0]) EXPECT_GT(p.x, 0);
  for (const auto& p : *(*lines)[1]) EXPECT_LT(p.x, 0);
  EXPECT_GT((*lines)[0]->back().x, 99.99);
  EXPECT_LT((*lines)[1]->front().x, -99.99);
}

// Undefined (NaN or infinite) for 0.3 < lambda < 0.5: the cut lies within the
// smallest parameter interval of the gap's ends, and the bisection ends there.
TEST(ChoppyPointList, CutsAroundAGapAndResumesAfterIt) {
  for (const double undefined : {vrm::Nan, HUGE_VAL}) {
    const FunctionProjection projection([undefined](double phi, double lambda) {
      if (lambda > 0.3 && lambda < 0.5) return Vector2(undefined, 0);
      return Parabola(phi, lambda * 0.01);
    });
    const auto input = Line({{0, 0.1}, {0, 0.2}, {0, 0.6}, {0, 0.8}});
    const auto lines = Render::ChoppyPointList(input, projection, Generalization::kNone, 0);
    ASSERT_EQ(lines->size(), 2u);
    const auto &first = *(*lines)[0], &second = *(*lines)[1];
    // The arc from 0.2 to 0.6 is 0.4 long: 1e-7 of it is 4e-8 radians.
    EXPECT_NEAR(first.back().x, 0.3 * 0.01 * kScale, 4e-8 * 0.01 * kScale + 1e-9);
    EXPECT_NEAR(second.front().x, 0.5 * 0.01 * kScale, 4e-8 * 0.01 * kScale + 1e-9);
    // The longitudes 0.3, 0.5 and 0.6 land at x = 3, 5 and 6. Besides restarting at the edge of
    // the gap, the second piece has to contain the input vertex at 6 exactly.
    const Vector2 vertex = projection(SphericalCycle(Spherical(input[2].point)));
    EXPECT_NE(std::find_if(second.begin(), second.end(), [&](const Vector2& p) { return p.x == vertex.x; }),
              second.end());
  }
}

TEST(ChoppyPointList, EdgeInputs) {
  const FunctionProjection projection(Parabola);
  EXPECT_TRUE(Render::ChoppyPointList({}, projection, Generalization::kNone, 0)->empty());
  const auto one = Render::ChoppyPointList(Line({{0, 0}}), projection, Generalization::kNone, 0);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0]->size(), 1u);
  const FunctionProjection nowhere([](double, double) { return Vector2(vrm::Nan, vrm::Nan); });
  const auto none = Render::ChoppyPointList(Line({{0, 0}, {0, 0.5}, {0, 1}}), nowhere, Generalization::kNone, 0);
  // No input gives no line at all, but input that projects nowhere gives one empty line. Callers
  // must therefore expect empty lines in the list.
  ASSERT_EQ(none->size(), 1u);
  EXPECT_TRUE((*none)[0]->empty());
}

TEST(Generalize, PrunesCollinearPointsAndKeepsRingsClosed) {
  auto straight = std::make_shared<std::vector<Vector2>>(std::vector<Vector2>{{0, 0}, {1, 1}, {2, 2}});
  const auto pruned = Render::Generalize(straight, Generalization::kNone, 0);
  // This compares pointers: the list passed in is thinned in place and returned. Even with kNone
  // the middle point goes, since it lies on the straight line between its neighbours.
  EXPECT_EQ(pruned, straight);
  EXPECT_EQ(pruned->size(), 2u);

  // A wobbly circle, closed: simplified hard, it stays closed.
  auto ring = std::make_shared<std::vector<Vector2>>();
  // i % 60 makes point 60 repeat point 0 bit for bit, so the closure can be tested with exact
  // equality. The radius alternates between 50 and 53.
  for (int i = 0; i <= 60; ++i) {
    const double a = 2 * vrm::pi * (i % 60) / 60, r = 50 + (i % 2 ? 3 : 0);
    ring->push_back(Vector2(r * std::cos(a), r * std::sin(a)));
  }
  for (const double tolerance : {1.0, 100.0, 1000.0}) {
    auto copy = std::make_shared<std::vector<Vector2>>(*ring);
    const auto out = Render::Generalize(copy, Generalization::kVisvalingamWhyatt, tolerance);
    // Simplified away entirely is no open ring either.
    if (tolerance == 1.0) {
      // The smallest closed ring is a triangle, whose first point is repeated at the end.
      ASSERT_GE(out->size(), 4u);
    }
    if (out->empty()) continue;
    EXPECT_EQ(out->front().x, out->back().x) << tolerance;
    EXPECT_EQ(out->front().y, out->back().y) << tolerance;
  }
}

namespace {

std::shared_ptr<std::vector<DBSegment>> Polyline(std::initializer_list<std::pair<double, double>> points) {
  return std::make_shared<std::vector<DBSegment>>(Line(points));
}

bool SamePoint(const DBSegment& a, const DBSegment& b) { return a.point == b.point; }

}  // namespace

TEST(CleanupVectors, ALoopBecomesOneClosedRingThatJoinsNoFurther) {
  const std::pair<double, double> a{0, 0}, b{0, 0.3}, c{0.3, 0.15};
  Render::PolylineMap map;
  map.emplace("Coverage/Coast", Polyline({a, {0, 0.1}, {0, 0.2}, b}));
  map.emplace("Coverage/Coast", Polyline({c, {0.2, 0.2}, {0.1, 0.25}, b}));  // reversed
  map.emplace("Coverage/Coast", Polyline({c, {0.2, 0.1}, {0.1, 0.05}, a}));
  map.emplace("Coverage/Coast", Polyline({a, {-0.1, 0}, {-0.2, 0}}));
  map.emplace("Coverage/River", Polyline({b, {0.5, 0.5}, {0.6, 0.6}}));
  Render::CleanupVectors(map);
  ASSERT_EQ(map.size(), 3u);
  auto it = map.begin();
  const auto& ring = *it->second;
  // The first line gives 4 points. The reversed second adds 3, as b is shared, and the third adds
  // 3 more, as c is shared, ending on a again: 4 + 3 + 3 = 10. The fourth line also starts at a
  // but stays apart because the ring is closed, and the river touches b under another path.
  EXPECT_EQ(ring.size(), 10u);
  EXPECT_TRUE(SamePoint(ring.front(), ring.back()));
  EXPECT_EQ(ring[1].point, CompactSphere(Spherical(0, 0.1, 0)));  // the first line's orientation
  EXPECT_EQ((++it)->second->size(), 3u);
  EXPECT_EQ((++it)->first, StyleHierarchy::Path("Coverage/River"));
}

TEST(CleanupVectors, EndsAcrossTheAntimeridianAreNear) {
  const double e = 0.001, pi = vrm::pi;
  Render::PolylineMap map;
  map.emplace("Coverage/Coast", Polyline({{0, pi - 0.3}, {0, pi - 0.2}, {0, pi - 0.1}, {0, pi - e}}));
  map.emplace("Coverage/Coast", Polyline({{0, -pi + e}, {0, -pi + 0.1}, {0, -pi + 0.2}, {0, -pi + 0.3}}));
  Render::CleanupVectors(map);
  ASSERT_EQ(map.size(), 1u);
  // The ends are 0.002 radians apart across the antimeridian, though their longitudes differ by
  // almost 2 pi. 4 + 4 points give 7 because the two near ends become one.
  EXPECT_EQ(map.begin()->second->size(), 7u);
}

// Two three-point lines of spacings a and b and an end gap: the slop is half the mean
// spacing u = (a + b) / 4 when below 3e-4 radians, else u / 10 when u exceeds ten
// times the smallest spacing, else sqrt(smallest * u).
TEST(CleanupVectors, SnapsWithinTheSlopOfThePointSpacing) {
  struct Row {
    double a, b, gap;
    bool joined;
  };
  // Each slop is bracketed by one gap just below it and one just above, so both a wider and a
  // narrower slop would fail a row.
  const Row rows[] = {
      {2e-4, 2e-4, 0.9e-4, true}, {2e-4, 2e-4, 1.1e-4, false},     // slop 1e-4
      {2, 0.01, 0.045, true},     {2, 0.01, 0.055, false},         // slop 0.05025
      {0.01, 0.01, 0.0065, true}, {0.01, 0.01, 0.0075, false},     // slop 0.0070711
  };
  for (const Row& r : rows) {
    // The first line ends at m and the second starts at n. With a = 2, m is 3 and the last point
    // is at most 3.075, still short of pi, so no row reaches the antimeridian.
    const double l = -1, m = l + 2 * r.a, n = m + r.gap;
    Render::PolylineMap map;
    map.emplace("Coverage/Coast", Polyline({{0.2, l}, {0.2, l + r.a}, {0.2, m}}));
    map.emplace("Coverage/Coast", Polyline({{0.2, n}, {0.2, n + r.b}, {0.2, n + 2 * r.b}}));
    Render::CleanupVectors(map);
    EXPECT_EQ(map.size(), r.joined ? 1u : 2u) << r.a << " " << r.b << " " << r.gap;
  }
}

TEST(CleanupVectors, TwoPointLinesJoinOnlyWhereEndsCoincide) {
  Render::PolylineMap map;
  map.emplace("Coverage/Coast", Polyline({{0, 0}, {0, 0.1}}));
  map.emplace("Coverage/Coast", Polyline({{0, 0.2}, {0, 0.1}}));
  map.emplace("Coverage/Coast", Polyline({{0, 0.2000001}, {0, 0.3}}));
  // Four lines go in and two remain: the first two share 0.1 and become one line of 3 points, the
  // third misses 0.2 by 1e-7 and stays alone, and this empty one is dropped.
  map.emplace("Coverage/Coast", std::make_shared<std::vector<DBSegment>>());
  Render::CleanupVectors(map);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.begin()->second->size(), 3u);
}
