/*
 * Checks the point-in-triangle and point-in-polygon rules, the polygon object that is filled,
 * closed and iterated, and the polygon grids. The expected answers come from hand-picked points on
 * and around small shapes and, for random polygons, from an independent winding number. The
 * polygon object needs a fixed order of calls: add vertices, call End, and only then ask for an
 * iterator or test points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "MessageOf.h"
#include "PlanePolygon.h"
#include "Transcendental.h"

namespace {

// Winding number of a closed vertex list around p, summed from signed angles.
int WindingNumber(const std::vector<Vector2>& v, const Vector2& p) {
  double total = 0;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    const Vector2 a = v[i] - p, b = v[i + 1] - p;
    total += std::atan2(a.Cross(b), a.Dot(b));
  }
  return static_cast<int>(std::lround(total / vrm::twoPi));
}

double DistanceToSegment(const Vector2& a, const Vector2& b, const Vector2& p) {
  const Vector2 d = b - a;
  const double t = std::clamp((p - a).Dot(d) / d.LengthSquared(), 0.0, 1.0);
  return (a + d * t - p).Length();
}

}  // namespace

TEST(PlanePolygon, PointInTriangleEitherOrientation) {
  const std::array<Vector2, 3> ccw{{{0, 0}, {1, 0}, {0, 1}}}, cw{{{0, 0}, {0, 1}, {1, 0}}};
  for (const auto& t : {ccw, cw}) {
    EXPECT_TRUE(PointInTriangle(t, {0.25, 0.25}));
    EXPECT_TRUE(PointInTriangle(t, {0.5, 0.5}));  // on the hypotenuse
    EXPECT_TRUE(PointInTriangle(t, {0, 0}));
    EXPECT_FALSE(PointInTriangle(t, {1, 1}));
    EXPECT_FALSE(PointInTriangle(t, {-0.1, 0.5}));
  }
}

TEST(PlanePolygon, PointInPolygonOnTheClosedSquare) {
  const std::vector<Vector2> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  struct Row {
    Vector2 p;
    bool inside;
  };
  // Boundary points are not treated alike: the sides x = 2 and y = 2 count as inside, the sides x
  // = 0 and y = 0 as outside.
  for (const Row& r : {Row{{1, 1}, true}, Row{{2, 1}, true}, Row{{1, 2}, true}, Row{{3, 1}, false},
                       Row{{0, 1}, false}, Row{{1, 0}, false}, Row{{1, -1}, false}, Row{{-1, 1}, false}})
    EXPECT_EQ(PointInPolygon(square, r.p), r.inside) << r.p.x << "," << r.p.y;
  // The open form of the same square answers the same.
  const std::vector<Vector2> open(square.begin(), square.end() - 1);
  EXPECT_TRUE(PointInPolygon(open, {1, 1}));
  EXPECT_FALSE(PointInPolygon(open, {3, 1}));
  EXPECT_FALSE(PointInPolygon(std::vector<Vector2>{}, {0, 0}));
}

TEST(PlanePolygon, FourEntriesAreAClosedTriangle) {
  const std::vector<Vector2> v{{0, 0}, {2, 0}, {2, 2}, {0, 0}};
  const std::array<Vector2, 4> a{{{0, 0}, {2, 0}, {2, 2}, {0, 0}}};
  EXPECT_TRUE(PointInPolygon(v, {1.5, 0.5}));
  EXPECT_FALSE(PointInPolygon(v, {0.5, 1.5}));
  EXPECT_TRUE(PointInPolygon(a, {1.5, 0.5}));
  EXPECT_FALSE(PointInPolygon(a, {0.5, 1.5}));
  // NaN fails every comparison of the triangle rule.
  EXPECT_FALSE(PointInPolygon(a, {vrm::Nan, vrm::Nan}));
  // Only the first three vertices count: a fourth that is not the first is ignored.
  EXPECT_FALSE(PointInPolygon(std::vector<Vector2>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {0.5, 1.5}));
}

TEST(PlanePolygon, CrossingRuleAgreesWithWindingNumber) {
  // The fixed seed repeats the same engine output in every run. The distribution's mapping to
  // doubles is left to the standard library, so the polygons may differ between platforms.
  std::mt19937 rng(2204);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int k = 0; k < 300; ++k) {
    // A star-shaped polygon: sorted angles, random radii; simple by construction.
    const int n = 5 + k % 20;
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(unit(rng) * vrm::twoPi);
    std::sort(angles.begin(), angles.end());
    std::vector<Vector2> v;
    const Vector2 centre(unit(rng) * 4 - 2, unit(rng) * 4 - 2);
    for (double a : angles) {
      const double r = 0.2 + 2 * unit(rng);
      v.push_back(centre + Vector2(r * std::cos(a), r * std::sin(a)));
    }
    // Every second polygon runs clockwise. Its winding number is negative inside, which is why the
    // comparison below is with != 0 and not with 1.
    if (k % 2) std::reverse(v.begin(), v.end());
    v.push_back(v.front());
    for (int j = 0; j < 50; ++j) {
      const Vector2 p = centre + Vector2(unit(rng) * 6 - 3, unit(rng) * 6 - 3);
      bool onEdge = false;
      // Points on a side are skipped: the crossing rule accepts some sides and refuses others, and
      // the winding angle there may be pi or -pi.
      for (std::size_t i = 0; i + 1 < v.size(); ++i) onEdge |= DistanceToSegment(v[i], v[i + 1], p) < 1e-9;
      if (onEdge) continue;
      EXPECT_EQ(PointInPolygon(v, p), WindingNumber(v, p) != 0) << k << " " << j;
    }
  }
}

TEST(PlanePolygon, BuildAndIterate) {
  auto poly = NewPlanePolygon(4);
  for (Vector2 v : {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1)}) poly->Add(v);
  // Asking for an iterator before End throws. Adding the first vertex again does not close the
  // polygon by itself either; End makes that check and reports the result.
  EXPECT_EQ(MessageOf([&] { poly->GetIterator(); }), "PlanePolygonError: PathNeverFinished");
  poly->Add({0, 0});
  EXPECT_FALSE(poly->IsClosed());
  EXPECT_TRUE(poly->End());
  EXPECT_TRUE(poly->IsClosed());
  EXPECT_TRUE(poly->IsPointInside({0.8, 0.2}));
  EXPECT_FALSE(poly->IsPointInside({0.2, 0.8}));

  auto it = poly->GetIterator();
  poly.reset();  // the iterator keeps the vertices
  // A new iterator is already done; First has to be called before the loop can read an item.
  EXPECT_TRUE(it->IsDone());
  EXPECT_EQ(it->Count(), 4u);
  std::vector<Vector2> seen;
  for (it->First(); !it->IsDone(); it->Next()) seen.push_back(it->Item());
  EXPECT_EQ(seen, (std::vector<Vector2>{{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
  it->Next();  // not beyond the end
  EXPECT_TRUE(it->IsDone());

  // The number given at creation does not limit the vertices, as four are added after 0. The last
  // vertex misses the first by 1e-12, and that is enough for End to return false and for
  // IsPointInside to refuse a point within the outline.
  auto open = NewPlanePolygon(0);
  for (Vector2 v : {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1e-12)}) open->Add(v);
  EXPECT_FALSE(open->End());
  EXPECT_FALSE(open->IsPointInside({0.8, 0.2}));
  auto single = NewPlanePolygon(1);
  single->Add({0, 0});
  EXPECT_TRUE(single->End());
  EXPECT_FALSE(single->IsPointInside({0, 0}));
  EXPECT_TRUE(NewPlanePolygon(0)->End());

  EXPECT_STREQ(IPlanePolygon::PlanePolygonError(0).what(), "PlanePolygonError: PathNotContiguous");
  EXPECT_STREQ(IPlanePolygon::PlanePolygonError(7).what(), "PlanePolygonError: unknown error");
}

TEST(PlanePolygon, GridsAreEmpty) {
  for (auto grid : {NewPolygonGrid(std::array<Vector2, 3>{{{0, 0}, {4, 0}, {0, 4}}}),
                    NewPolygonGrid(std::array<Vector2, 4>{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}})}) {
    grid->Reset();
    EXPECT_TRUE(grid->Done());
    int column = 7, row = 8;
    uint64_t count = 9;
    double value = 1;
    // A failed Get sets value to NaN but leaves column as it was.
    EXPECT_FALSE(grid->Get(column, row, count, value));
    EXPECT_TRUE(std::isnan(value));
    EXPECT_EQ(column, 7);
    grid->Next();
    EXPECT_TRUE(grid->Done());
  }
}
