/*
 * Checks that curves built by the factory functions evaluate at a parameter in [0, 1], that their
 * inversions find x for a given y and the reverse, and that curves derived from them keep to the
 * expected points. The helpers X and Y run an inversion into a vector that already holds a value,
 * and ExpectNear compares the result by position. Later tests lean on the inversions to check each
 * other: an x found for y is fed back and must yield y again. The offset tests go from a curve to
 * sampled runs, from a run to a NormalCurve, and from that to samples again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CurveSampling.h"
#include "NormalCurve.h"
#include "ParametricCurve.h"
#include "Transcendental.h"

namespace {
// The 42 is a marker: an inversion that appended to its output instead of replacing it would leave
// the 42 in front, and the size and emptiness checks would fail.
std::vector<double> X(const IParametricCurvePlus& c, double y) {
  std::vector<double> out{42};
  c.XgivenY(y, out);
  return out;
}
std::vector<double> Y(const IParametricCurvePlus& c, double x) {
  std::vector<double> out{42};
  c.YgivenX(x, out);
  return out;
}
// The size check comes first because the loop indexes want by got's length. ASSERT_EQ leaves only
// this helper, so the calling test carries on after a mismatch.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tol = 1e-12) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << i;
}
}  // namespace

TEST(ParametricCurve, Line) {
  // y = 2 + 8t, so y = 6 gives t = 0.5 and x = 1 + 4 * 0.5 = 3. x = 5 is met at t = 1, which shows
  // that the end point belongs to the line; y = 11 would need t = 9/8 and has no solution.
  const auto line = NewLine(Vector2(1, 2), Vector2(5, 10));
  EXPECT_EQ(line->F(0.5), Vector2(3, 6));
  ExpectNear(X(*line, 6), {3});
  ExpectNear(Y(*line, 5), {10});
  EXPECT_TRUE(X(*line, 11).empty());
  const auto flat = NewLine(Vector2(0, 1), Vector2(4, 1));
  EXPECT_TRUE(X(*flat, 1).empty());  // 0/0
  EXPECT_TRUE(X(*flat, 2).empty());
  EXPECT_THROW(line->F(1.5), RangeError);
  try {
    line->F(-0.1);
    ADD_FAILURE();
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "RangeError: rangeUnderflow");
  }
}

TEST(ParametricCurve, UnitCircle) {
  // The first argument is the point where the arc starts, not the centre: with radius 1 and start
  // angle 0 the centre is the origin, and a quarter of the sweep ends at (0, 1).
  const auto c = NewCircle(Vector2(1, 0), 1, 0, vrm::twoPi);
  const Vector2 quarter = c->F(0.25);
  EXPECT_NEAR(quarter.x, 0, 1e-15);
  EXPECT_NEAR(quarter.y, 1, 1e-15);
  // Order counts here, since ExpectNear compares index by index. At x = 1 the vertical line only
  // touches the circle, and the double root is reported twice.
  ExpectNear(X(*c, 0), {1, -1});
  ExpectNear(Y(*c, 1), {0, 0});
  EXPECT_TRUE(Y(*c, 1.5).empty());
  const auto big = NewCircle(Vector2(1e6, 0), 1e6, 0, vrm::twoPi);
  EXPECT_NEAR(big->F(0.5).x, -1e6, 1e-6);
  EXPECT_NEAR(big->F(0.5).y, 0, 1e-6);
}

TEST(ParametricCurve, ArcConstructionRules) {
  // Start angles outside [-pi, pi] are brought back; the arc still begins at its start point.
  for (double s : {3 * vrm::pi, 4.0, vrm::pi}) {
    double sine, cosine;
    vrm::SinCos(s, &sine, &cosine);
    // A start point of (cos s, sin s) with radius 1 puts the centre at the origin for any s, so
    // the same two crossings are expected in each round.
    const auto c = NewCircle(Vector2(cosine, sine), 1, s, vrm::twoPi);
    const Vector2 p = c->F(0);
    EXPECT_NEAR(p.x, cosine, 1e-12);
    EXPECT_NEAR(p.y, sine, 1e-12);
    std::vector<double> ys;
    c->YgivenX(0, ys);  // the centre is the origin: x = 0 meets the full circle at y = 1 and y = -1
    ASSERT_EQ(ys.size(), 2u) << s;
    // The product of 1 and -1 is -1 whichever root comes first, so this check does not depend on
    // the order.
    EXPECT_NEAR(ys[0] * ys[1], -1, 1e-12) << s;
  }
  try {
    // The sweep may reach a full turn in either direction but not pass it: 1e-9 too much is
    // refused, -2 pi is accepted, and -7 is refused because it lies below -6.283.
    NewCircle(Vector2(1, 0), 1, 0, vrm::twoPi + 1e-9);
    ADD_FAILURE();
  } catch (const IParametricCurve::ParametricCurveError& e) {
    EXPECT_STREQ(e.what(), "ParametricCurveError: ConstructionParameterOutOfRange");
  }
  EXPECT_NO_THROW(NewCircle(Vector2(1, 0), 1, 0, -vrm::twoPi));
  EXPECT_THROW(NewEllipse(Vector2(1, 0), 1, 1, 0, 0, -7), IParametricCurve::ParametricCurveError);
  EXPECT_STREQ(IParametricCurve::ParametricCurveError(5).what(), "ParametricCurveError: unknown error");
  // Negative sweep: evaluates, but has no inversion solutions.
  const auto back = NewCircle(Vector2(1, 0), 1, 0, -vrm::pi);
  // Half of the sweep leads to the angle -pi/2, the point (0, -1). The arc therefore does cross y
  // = -0.5, and the empty result below comes from the sign of the sweep, not from a miss.
  EXPECT_NEAR(back->F(0.5).y, -1, 1e-15);
  EXPECT_TRUE(X(*back, -0.5).empty());
}

TEST(ParametricCurve, QuarterEllipse) {
  const auto e = NewEllipse(Vector2(2, 0), 2, 1, 0, 0, vrm::piHalf);
  // sin(a) = 0.5 has the solutions pi/6 and 5 pi/6, but the second lies beyond the quarter sweep,
  // so a single x is left.
  ExpectNear(X(*e, 0.5), {2 * std::cos(vrm::pi / 6)}, 1e-12);
  const Vector2 end = e->F(1);
  EXPECT_NEAR(end.x, 0, 1e-15);
  EXPECT_NEAR(end.y, 1, 1e-15);
  // A rotated full ellipse: every x found for a y leads back to that y.
  const auto r = NewEllipse(Vector2(0, 0), 3, 1, 0.7, vrm::pi, vrm::twoPi);
  for (double y : {0.5, 1.0, 3.9}) {  // the ellipse spans y from about -0.15 to 4.01
    const std::vector<double> xs = X(*r, y);
    EXPECT_FALSE(xs.empty());
    for (double x : xs) {
      std::vector<double> ys;
      r->YgivenX(x, ys);
      bool found = false;
      std::string all;
      // A vertical line usually cuts the ellipse twice, so y has to be among the results rather
      // than be the only one. The collected text shows what was found when none fits.
      for (double yy : ys) {
        found = found || std::fabs(yy - y) < 1e-9;
        all += std::to_string(yy) + " ";
      }
      EXPECT_TRUE(found) << x << " " << y << " got " << all;
    }
  }
}

TEST(ParametricCurve, Bezier) {
  const auto straight = NewBezier(Vector2(0, 0), Vector2(1, 1), Vector2(2, 2), Vector2(3, 3));
  EXPECT_TRUE(X(*straight, 1.5).empty());  // no cubic term: no real root from the solver
  EXPECT_EQ(straight->F(1), Vector2(3, 3));
  // Here y = 9t - 24t^2 + 16t^3, which equals 0.5 at t = 0.5 and at about 0.067 and 0.933, hence
  // three crossings.
  const auto wave = NewBezier(Vector2(0, 0), Vector2(3, 3), Vector2(-1, -2), Vector2(2, 1));
  const std::vector<double> xs = X(*wave, 0.5);
  EXPECT_EQ(xs.size(), 3u);
  // The crossings of y = 0.5, found by dense sampling and bisection of the curve's points.
  std::vector<double> dense;
  const int kSteps = 10000;
  for (int i = 0; i < kSteps; ++i) {
    double lo = double(i) / kSteps, hi = double(i + 1) / kSteps;
    const double below = wave->F(lo).y - 0.5, above = wave->F(hi).y - 0.5;
    if (!(below * above < 0 || below == 0)) continue;  // an exact hit counts once, at its own sample
    // The half that keeps the sign change is kept. If lo is itself the root, the product is 0 in
    // each round, so hi closes in and lo stays where it is.
    for (int k = 0; k < 60; ++k) {
      const double mid = (lo + hi) / 2;
      ((wave->F(lo).y - 0.5) * (wave->F(mid).y - 0.5) <= 0 ? hi : lo) = mid;
    }
    dense.push_back(wave->F(lo).x);
  }
  ASSERT_EQ(dense.size(), 3u);
  for (double x : dense) {
    bool found = false;
    for (double got : xs) found = found || std::fabs(got - x) < 1e-9;
    EXPECT_TRUE(found) << x;
  }
  for (double x : xs) {
    std::vector<double> ys;
    wave->YgivenX(x, ys);
    bool found = false;
    for (double yy : ys) found = found || std::fabs(yy - 0.5) < 1e-9;
    EXPECT_TRUE(found) << x;
  }
}

TEST(NormalCurve, OffsetsOfARun) {
  ParameterVectorList line = {ParameterVector(0.0, Vector2(0, 0)), ParameterVector(1.0, Vector2(10, 0))};
  // A positive distance lies to the left of the direction of travel: the run goes towards +x, so 2
  // puts the curve at y = 2 and -2 at y = -2.
  const NormalCurve up(line, 2), down(line, -2);
  for (double t : {0.0, 0.3, 1.0}) {
    EXPECT_NEAR(up.F(t).x, 10 * t, 1e-12);
    EXPECT_NEAR(up.F(t).y, 2, 1e-12);
    EXPECT_NEAR(down.F(t).y, -2, 1e-12);
  }
  ParameterVectorList three = {ParameterVector(0.0, Vector2(0, 0)), ParameterVector(0.5, Vector2(5, 0)),
                               ParameterVector(1.0, Vector2(10, 0))};
  const NormalCurve n3(three, 1);
  for (double t = 0; t <= 1; t += 0.125) EXPECT_NEAR(n3.F(t).y, 1, 1e-12) << t;
  // The run covers only the parameters 0.2 to 0.6. Outside them the result is a NaN point, whereas
  // the line above throws for a parameter outside [0, 1].
  ParameterVectorList part = {ParameterVector(0.2, Vector2(0, 0)), ParameterVector(0.4, Vector2(1, 1)),
                              ParameterVector(0.6, Vector2(2, 0))};
  const NormalCurve arc(part, 0.5);
  EXPECT_TRUE(arc.F(0.1).IsNan());
  EXPECT_TRUE(arc.F(0.7).IsNan());
  // At a sample's parameter the curve is that sample's offset point: the apex moves up.
  EXPECT_NEAR(arc.F(0.4).x, 1, 1e-12);
  EXPECT_NEAR(arc.F(0.4).y, 1.5, 1e-12);
}

TEST(NormalCurve, OffsetsOfTheSampledLineSampleToParallelLines) {
  ParameterVectorListArray runs;
  PopulateParameterVectorList(runs, *NewLine(Vector2(0, 0), Vector2(10, 0)));
  ASSERT_EQ(runs.size(), 1u);
  for (double distance : {2.0, -2.0}) {
    SCOPED_TRACE(distance);
    const NormalCurve edge(*runs.front(), distance);
    // 1/64 is exact in binary, so the loop reaches t = 1 without drift and includes the end.
    for (double t = 0; t <= 1; t += 1.0 / 64) {
      EXPECT_NEAR(edge.F(t).x, 10 * t, 1e-9) << t;
      EXPECT_NEAR(edge.F(t).y, distance, 1e-12) << t;
    }
    // Sampled again, the edge is the line at y = distance with its grid crossings.
    ParameterVectorListArray edgeRuns;
    PopulateParameterVectorList(edgeRuns, edge);
    ASSERT_EQ(edgeRuns.size(), 1u);
    std::vector<double> xs;
    for (const auto& s : *edgeRuns.front()) {
      xs.push_back(s.point.x);
      EXPECT_NEAR(s.point.y, distance, 1e-12);
    }
    // Twelve points are expected: the ends 0 and 10, and the ten halves 0.5 to 9.5 between them.
    std::vector<double> expected = {0};
    for (int k = 0; k < 10; ++k) expected.push_back(k + 0.5);
    expected.push_back(10);
    ASSERT_EQ(xs.size(), expected.size());
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-12) << i;
  }
}

TEST(ParametricCurve, TransformedCurveFollowsItsMatrix) {
  GraphicsMatrix m(2, 0, 0, 3, 1, -1);
  const TransformedCurve curve(NewLine(Vector2(0, 0), Vector2(1, 1)), m);
  EXPECT_EQ(curve.F(UnitParameter(0.5)), Vector2(2, 0.5));
  // Assigning to m changes what the existing curve returns, so the curve refers to m instead of
  // holding a copy, and m must outlive it. Before this, (0.5, 0.5) became (2 * 0.5 + 1, 3 * 0.5 -
  // 1) = (2, 0.5).
  m = GraphicsMatrix();
  EXPECT_EQ(curve.F(UnitParameter(1)), Vector2(1, 1));
}
