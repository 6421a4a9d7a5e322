#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "IBoundingPixels.h"
#include "VrmBase.h"

namespace {

using IBoundingPixels::Polyline;

Polyline Line(std::vector<Vector2> points) { return std::make_shared<const std::vector<Vector2>>(std::move(points)); }

struct Stroke {
  std::vector<Vector2> points;
  bool reversed;
  unsigned rank;
};

std::shared_ptr<IBoundingPixels::Class> Table(const std::vector<Stroke>& runs) {
  auto acc = IBoundingPixels::NewAccumulator();
  for (const Stroke& r : runs) acc->Accumulate(Line(r.points), r.reversed, r.rank);
  return IBoundingPixels::New(acc);
}

double FractionAt(const std::vector<Stroke>& runs, Vector2 p) { return Table(runs)->InteriorFraction(p); }

double Area(const std::vector<Vector2>& v) {
  double sum = 0;
  for (std::size_t i = 0; i < v.size(); ++i) sum += v[i].Cross(v[(i + 1) % v.size()]);
  return std::fabs(sum) / 2;
}

// Sutherland-Hodgman: the polygon clipped to the unit square of pixel (i, j).
double ClippedArea(std::vector<Vector2> poly, int i, int j) {
  struct Plane {
    Vector2 normal;
    double offset;  // inside when normal . p <= offset
  };
  const Plane planes[] = {{{1, 0}, i + 0.5}, {{-1, 0}, -(i - 0.5)}, {{0, 1}, j + 0.5}, {{0, -1}, -(j - 0.5)}};
  for (const Plane& pl : planes) {
    std::vector<Vector2> out;
    for (std::size_t k = 0; k < poly.size(); ++k) {
      const Vector2 a = poly[k], b = poly[(k + 1) % poly.size()];
      const double da = pl.normal.Dot(a) - pl.offset, db = pl.normal.Dot(b) - pl.offset;
      if (da <= 0) out.push_back(a);
      if ((da < 0) != (db < 0) && da != db) out.push_back(a + (b - a) * (da / (da - db)));
    }
    poly = out;
    if (poly.empty()) return 0;
  }
  return Area(poly);
}

// The closed polygon cut at every pixel edge it crosses, as the range map
// samples outlines on the device-pixel grid.
std::vector<Vector2> TraceOnGrid(const std::vector<Vector2>& polygon) {
  std::vector<Vector2> out{polygon[0]};
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    const Vector2 a = polygon[k], b = polygon[(k + 1) % polygon.size()];
    std::vector<std::pair<double, Vector2>> cuts;
    const Vector2 d = b - a;
    for (double e = std::floor(std::min(a.x, b.x) - 0.5) + 0.5; e < std::max(a.x, b.x); e += 1)
      if (e > std::min(a.x, b.x)) cuts.emplace_back((e - a.x) / d.x, Vector2(e, a.y + (e - a.x) / d.x * d.y));
    for (double e = std::floor(std::min(a.y, b.y) - 0.5) + 0.5; e < std::max(a.y, b.y); e += 1)
      if (e > std::min(a.y, b.y)) cuts.emplace_back((e - a.y) / d.y, Vector2(a.x + (e - a.y) / d.y * d.x, e));
    std::sort(cuts.begin(), cuts.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
    for (const auto& c : cuts) out.push_back(c.second);
    out.push_back(b);
  }
  return out;
}

// The pixels of the pieces, in order; true when each pixel is met in one run.
bool CrossesEachPixelOnce(const std::vector<Vector2>& trace) {
  std::vector<std::pair<long, long>> seq;
  for (std::size_t k = 1; k < trace.size(); ++k) {
    const Vector2 m = (trace[k - 1] + trace[k]) * 0.5;
    const std::pair<long, long> px(std::lround(m.x), std::lround(m.y));
    if (seq.empty() || seq.back() != px) seq.push_back(px);
  }
  if (seq.size() > 1 && seq.front() == seq.back()) seq.pop_back();
  return std::set<std::pair<long, long>>(seq.begin(), seq.end()).size() == seq.size();
}

}  // namespace

TEST(IBoundingPixels, PixelIndexRoundsToEvenAndMapsTheUnrepresentable) {
  EXPECT_EQ(IBoundingPixels::PixelIndex(2.5), 2u);
  EXPECT_EQ(IBoundingPixels::PixelIndex(3.5), 4u);
  EXPECT_EQ(IBoundingPixels::PixelIndex(-1.2), 0xFFFFFFFFu);
  EXPECT_EQ(IBoundingPixels::PixelIndex(2147483647.4), 0x7FFFFFFFu);
  EXPECT_EQ(IBoundingPixels::PixelIndex(-2147483648.4), 0x80000000u);
  for (double v : {vrm::Nan, 2147483647.6, 1e300, -1e300, std::numeric_limits<double>::infinity()})
    EXPECT_EQ(IBoundingPixels::PixelIndex(v), 0x80000000u) << v;

  // A piece in pixel (2, 4) is found from the tie point (2.5, 3.5).
  const std::vector<Stroke> runs{{{{1.5, 4.2}, {2.5, 4.2}}, false, 0}};
  EXPECT_DOUBLE_EQ(FractionAt(runs, {2.5, 3.5}), 0.7);
  EXPECT_DOUBLE_EQ(FractionAt(runs, {1.5, 4.5}), 0.7);  // (2, 4) again, from the other corner
  EXPECT_DOUBLE_EQ(FractionAt(runs, {3.5, 4.5}), 0.0);  // (4, 4)
  EXPECT_DOUBLE_EQ(FractionAt(runs, {3.0, 4.0}), 0.0);  // untouched
  // Pieces beyond the 32-bit range land where NaN queries look.
  EXPECT_DOUBLE_EQ(FractionAt({{{{1e12 - 0.5, 0.2}, {1e12 + 0.5, 0.2}}, false, 0}}, {vrm::Nan, 0}), 0.7);
}

TEST(IBoundingPixels, SinglePieces) {
  struct Row {
    std::vector<Vector2> points;
    bool reversed;
    Vector2 query;
    double fraction;
  };
  const Row rows[] = {
      {{{-0.5, 0.2}, {0.5, 0.2}}, false, {0, 0}, 0.7},  // side to side: the part below
      {{{0.5, 0.2}, {-0.5, 0.2}}, false, {0, 0}, 0.3},
      {{{0.5, 0.2}, {-0.5, 0.2}}, true, {0, 0}, 0.7},
      {{{0.2, -0.5}, {0.2, 0.5}}, false, {0, 0}, 0.3},  // bottom to top: the part to the right
      {{{0.2, 0.5}, {0.2, -0.5}}, false, {0, 0}, 0.7},
      {{{0.5, -0.2}, {0.2, 0.5}}, false, {0, 0}, 0.105},  // upper-right corner cut off
      {{{0.5, -0.2}, {0.2, 0.5}}, true, {0, 0}, 0.895},
      {{{0.2, 0.5}, {0.5, -0.2}}, false, {0, 0}, 0.895},
      {{{-0.5, 0.2}, {-0.2, 0.5}}, true, {0, 0}, 0.045},  // upper-left corner
      {{{0.2, -0.5}, {0.5, -0.2}}, false, {0, 0}, 0.045},  // lower-right corner
      {{{-0.5, 0.2}, {-0.1, -0.5}}, false, {0, 0}, 0.14},  // lower-left corner
      {{{2.5, -1.8}, {3.5, -1.8}}, false, {3, -2}, 0.7},   // negative rows
      {{{-3.5, 0.2}, {-2.5, 0.2}}, false, {-3, 0}, 0.7},   // negative columns
      // Ends a rounding error short of an edge are on it.
      {{{0.5, -0.2}, {0.2, 0.49999999999}}, false, {0, 0}, 0.105},
      {{{0.49999999999, -0.2}, {0.2, 0.5}}, false, {0, 0}, 0.105},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(FractionAt({{r.points, r.reversed, 0}}, r.query), r.fraction, 1e-9)
        << r.points[0].x << "," << r.points[0].y << " -> " << r.points[1].x << "," << r.points[1].y;
}

TEST(IBoundingPixels, OutlineCornersInsideAPixel) {
  // After the first piece the pixel counts as inside; the second completes it.
  EXPECT_DOUBLE_EQ(FractionAt({{{{-0.5, 0.1}, {0.1, 0.2}}, false, 0}}, {0, 0}), 1.0);
  // Right of (-0.5, 0.1) -> (0.1, 0.2) -> (0.3, 0.5): 1 minus the quadrilateral
  // with the upper-left corner, whose area is 0.24.
  const std::vector<std::vector<Stroke>> cases{
      {{{{-0.5, 0.1}, {0.1, 0.2}, {0.3, 0.5}}, false, 0}},
      {{{{0.3, 0.5}, {0.1, 0.2}, {-0.5, 0.1}}, true, 0}},
      // The corner starts one polyline and ends the next.
      {{{{0.1, 0.2}, {0.3, 0.5}}, false, 0}, {{{-0.5, 0.1}, {0.1, 0.2}}, false, 0}},
      // A concave corner: the inside is the larger part.
      {{{{0.3, 0.5}, {0.1, 0.2}, {-0.5, 0.1}}, false, 0}},
  };
  const double want[] = {0.76, 0.76, 0.76, 0.24};
  for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_NEAR(FractionAt(cases[k], {0, 0}), want[k], 1e-12) << k;

  // In and out through the top side: the notch between the pieces is on the right.
  EXPECT_NEAR(FractionAt({{{{0.3, 0.5}, {0, 0}, {-0.3, 0.5}}, false, 0}}, {0, 0}), 0.15, 1e-12);
  EXPECT_NEAR(FractionAt({{{{-0.3, 0.5}, {0, 0}, {0.3, 0.5}}, false, 0}}, {0, 0}), 0.85, 1e-12);
  EXPECT_NEAR(FractionAt({{{{0.5, 0.3}, {0, 0}, {0.5, -0.3}}, true, 0}}, {0, 0}), 0.15, 1e-12);
}

TEST(IBoundingPixels, RanksDecideWhoMayOverwrite) {
  const std::vector<Vector2> right{{-0.5, 0.2}, {0.5, 0.2}}, left{{0.5, 0.2}, {-0.5, 0.2}};
  struct Row {
    unsigned first, second;
    double fraction;
  };
  for (const Row& r : {Row{0, 1, 0.7}, Row{1, 0, 0.3}, Row{1, 1, 0.3}, Row{0, 0, 0.3}})
    EXPECT_NEAR(FractionAt({{right, false, r.first}, {left, false, r.second}}, {0, 0}), r.fraction, 1e-12)
        << r.first << " then " << r.second;
  // The recorded rank stays that of the first piece: after 1, 0 the pixel still takes rank 1.
  EXPECT_NEAR(FractionAt({{right, false, 1}, {left, false, 0}, {right, false, 1}}, {0, 0}), 0.7, 1e-12);
}

TEST(IBoundingPixels, RepeatedPointsContributeNothing) {
  auto table = Table({{{{0.2, 0.2}, {0.2, 0.2}, {0.2, 0.2}}, false, 0}, {{{3.1, 3.1}}, false, 0}, {{}, false, 0}});
  EXPECT_TRUE(dynamic_cast<const IBoundingPixels::Impl&>(*table).Fractions().empty());
  EXPECT_NEAR(FractionAt({{{{-0.5, 0.2}, {-0.5, 0.2}, {0.5, 0.2}}, false, 0}}, {0, 0}), 0.7, 1e-12);
  EXPECT_TRUE(dynamic_cast<const IBoundingPixels::Impl&>(*IBoundingPixels::New(nullptr)).Fractions().empty());
}

TEST(IBoundingPixels, AccumulatorKeepsOrderAndMetadata) {
  auto acc = IBoundingPixels::NewAccumulator();
  const IBoundingPixels::PolylineList two{Line({{0, 0}, {1, 0}}), Line({{0, 0}, {0, 1}})};
  acc->Accumulate(two.begin(), two.end(), true, 1);
  acc->Accumulate(Line({{2, 2}, {3, 3}}), false, 0);
  ASSERT_EQ(acc->end() - acc->begin(), 3);
  auto it = acc->begin();
  EXPECT_EQ(it->get(), two[0].get());  // shared, not copied
  EXPECT_EQ(acc->Metadata(it), std::make_pair(true, 1u));
  EXPECT_EQ(acc->Metadata(it + 2), std::make_pair(false, 0u));
}

TEST(IBoundingPixels, FractionsOfGridTracedPolygonsEqualClippedAreas) {
  auto rotated = [](Vector2 c, double r, double angle, int n) {
    std::vector<Vector2> v;
    for (int k = 0; k < n; ++k)
      v.emplace_back(c.x + r * std::cos(angle + vrm::twoPi * k / n), c.y + r * std::sin(angle + vrm::twoPi * k / n));
    return v;
  };
  const std::vector<std::vector<Vector2>> polygons{
      rotated({10.3, 20.1}, 4.37, 0.3, 4),     // a rotated square
      {{-7.7, -4.9}, {2.3, -4.9}, {-7.7, 5.1}},  // a triangle, its acute corners clear of neighbours
      {{0.13, 0.21}, {6.37, 0.43}, {6.71, 5.83}, {3.2, 3.1}, {0.29, 6.07}},  // concave corner inside pixel (3, 3)
      {{-7.3, -2.2}, {-1.1, -3.4}, {-4.05, -6.1}, {-0.7, -8.6}, {-8.1, -9.3}},
  };
  for (std::size_t k = 0; k < polygons.size(); ++k) {
    const std::vector<Vector2>& ccw = polygons[k];
    ASSERT_GT(ccw.size(), 2u);
    std::vector<Vector2> cw(ccw.rbegin(), ccw.rend());
    for (bool counterClockwise : {true, false}) {
      const std::vector<Vector2>& poly = counterClockwise ? ccw : cw;
      double signedArea = 0;
      for (std::size_t i = 0; i < poly.size(); ++i) signedArea += poly[i].Cross(poly[(i + 1) % poly.size()]);
      const std::vector<Vector2> trace = TraceOnGrid(poly);
      ASSERT_TRUE(CrossesEachPixelOnce(trace)) << k;
      // Inside on the left of a counter-clockwise outline.
      auto table = Table({{trace, signedArea > 0, 0}});
      const auto& fractions = dynamic_cast<const IBoundingPixels::Impl&>(*table).Fractions();
      EXPECT_GT(fractions.size(), 10u);
      for (const auto& [pixel, fraction] : fractions) {
        const int i = static_cast<int32_t>(pixel.first), j = static_cast<int32_t>(pixel.second);
        EXPECT_NEAR(fraction, ClippedArea(poly, i, j), 1e-9) << k << " " << counterClockwise << " pixel " << i << "," << j;
      }
    }
  }
}
