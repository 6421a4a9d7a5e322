/*
 * Checks that fitting turns a list of points into a chain of cubic segments that meet end to end
 * and stay near the input. Some tests build a BezierPath from points and look at its segments.
 * Others start from an empty point list, so that nothing is fitted yet, and call single steps such
 * as FitCubic, GenerateBezier or ValidateBezier on hand-made data. The helpers evaluate curves,
 * distances and crossings on their own and serve as the reference. Each test makes its own input,
 * so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BezierPath.h"
#include "Hash.h"
#include "IntRange.h"
#include "ThreadStuff.h"
#include "VrmBase.h"

namespace {

typedef std::vector<Vector2> Points;

// Written out here so that the checks do not lean on the code under test.
Vector2 At(const Bezier& b, double t) {
  // The four weights sum to 1. At t = 0 and t = 1 all but one of them are exactly 0, so finite
  // curves give back P0 and P3 without rounding, which lets later tests compare end points with
  // EXPECT_EQ.
  const double s = 1 - t;
  return Vector2(s * s * s * b.P0.x + 3 * t * s * s * b.P1.x + 3 * t * t * s * b.P2.x + t * t * t * b.P3.x,
                 s * s * s * b.P0.y + 3 * t * s * s * b.P1.y + 3 * t * t * s * b.P2.y + t * t * t * b.P3.y);
}

double Distance(const Vector2& a, const Vector2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

Vector2 Unit2(const Vector2& v) { return v / std::hypot(v.x, v.y); }

// Smallest distance from p to the chain, by dense sampling of every segment.
double DistanceToChain(const std::vector<Bezier>& chain, const Vector2& p) {
  // Sampling can only overestimate the true distance, apart from rounding, so a check for an upper
  // limit gets slightly stricter and never looser. The cost is 4001 evaluations per segment and
  // point.
  const int kSamples = 4000;
  // An empty chain keeps this start value and therefore fails every check for an upper limit.
  double best = vrm::Infinity;
  for (const Bezier& b : chain)
    for (int i = 0; i <= kSamples; ++i) best = std::min(best, Distance(At(b, double(i) / kSamples), p));
  return best;
}

// The tolerance holds for each coordinate separately, so the point as a whole may be off by up to
// sqrt(2) times as much.
void ExpectNear(const Vector2& actual, const Vector2& expected, double tolerance, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

void ExpectJoined(const std::vector<Bezier>& chain) {
  // Joints are compared without tolerance, because neighbouring segments must share the very same
  // point. Starting at 1 keeps i - 1 in range; chains of zero or one segment pass.
  for (std::size_t i = 1; i < chain.size(); ++i) EXPECT_EQ(chain[i].P0, chain[i - 1].P3) << "segment " << i;
}

// Sets the calling thread's cancel flag for the lifetime of the object.
class CancelRequested {
 public:
  CancelRequested() : fFlag(true), fInstall(&fFlag) {}

 private:
  // Must be declared before fInstall: members are destroyed in reverse order, so the flag outlives
  // the object that was given its address.
  volatile bool fFlag;
  scoped_thread_cancel_flag fInstall;
};

TEST(BezierPath, EpsilonIsTwoToMinus31) {
  BezierPath path(Points{}, 1);
  EXPECT_EQ(path.epsilon, 0x1p-31);
  // Overwritten first, so that the next check shows Initialize setting the value again. As a power
  // of two it is exact in a double and can be compared with EXPECT_EQ.
  path.epsilon = 1;
  path.Initialize();
  EXPECT_EQ(path.epsilon, 0x1p-31);
}

TEST(BezierPath, TwoPointsGiveOneSegmentWithControlPointsAThirdAlong) {
  const double nan = vrm::Nan;
  // Points that are not numbers or repeat their predecessor are cleaned away first.
  const std::vector<Points> inputs = {
      {{0, 0}, {6, 8}},
      {{nan, 1}, {0, 0}, {0, nan}, {6, 8}},
      {{0, 0}, {0, 0}, {6, 8}},
  };
  // All three inputs come down to (0, 0) and (6, 8), hence one expected result: P1 = (6, 8) / 3 =
  // (2, 8/3) and P2 at twice that.
  for (const Points& input : inputs) {
    BezierPath path(input, 0.0625);
    // ASSERT and not EXPECT, since segments[0] is read next and must exist.
    ASSERT_EQ(path.segments.size(), 1u);
    const Bezier& b = path.segments[0];
    EXPECT_EQ(b.P0, Vector2(0, 0));
    EXPECT_EQ(b.P3, Vector2(6, 8));
    ExpectNear(b.P1, Vector2(2, 8.0 / 3), 1e-14, "P1");
    ExpectNear(b.P2, Vector2(4, 16.0 / 3), 1e-14, "P2");
  }
}

TEST(BezierPath, DegenerateInputGivesAnEmptyPath) {
  const double nan = vrm::Nan;
  // Each list has fewer than two points left after cleaning. In the fourth the points are only
  // 5e-5 apart and count as one; in the last only (3, 4) is a number.
  const std::vector<Points> inputs = {
      {}, {{1, 2}}, {{1, 2}, {1, 2}, {1, 2}}, {{1, 2}, {1 + 5e-5, 2}}, {{nan, 0}, {nan, nan}}, {{nan, 0}, {3, 4}},
  };
  for (const Points& input : inputs) {
    BezierPath path(input, 0.0625);
    EXPECT_TRUE(path.segments.empty()) << input.size() << " points";
    std::ostringstream os;
    // An empty path writes nothing at all, not even the final stroke operator that a path with
    // segments gets.
    os << path;
    EXPECT_EQ(os.str(), "");
  }
}

TEST(BezierPath, ThreeCollinearPointsSplitIntoTwoStraightSegments) {
  // With all tangents along the x axis the chain breaks at the middle point. The first chord has
  // length 1, giving controls at 1/3 and 2/3; the second has length 2, giving 1 + 2/3 = 5/3 and 1
  // + 4/3 = 7/3.
  BezierPath path(Points{{0, 0}, {1, 0}, {3, 0}}, 0.0625);
  ASSERT_EQ(path.segments.size(), 2u);
  const Bezier& a = path.segments[0];
  const Bezier& b = path.segments[1];
  EXPECT_EQ(a.P0, Vector2(0, 0));
  ExpectNear(a.P1, Vector2(1.0 / 3, 0), 1e-15, "first P1");
  ExpectNear(a.P2, Vector2(2.0 / 3, 0), 1e-15, "first P2");
  EXPECT_EQ(a.P3, Vector2(1, 0));
  EXPECT_EQ(b.P0, Vector2(1, 0));
  ExpectNear(b.P1, Vector2(5.0 / 3, 0), 1e-15, "second P1");
  ExpectNear(b.P2, Vector2(7.0 / 3, 0), 1e-15, "second P2");
  EXPECT_EQ(b.P3, Vector2(3, 0));
}

TEST(BezierPath, ThreePointsFitOneSegmentThroughTheMiddlePointWhenItsControlsStayShort) {
  const Points points = {{0, 0}, {1, 0.2}, {2, 0}};
  BezierPath path(Points{}, 0.0625);
  // The range 0, 3 is half open. Both tangents have unit length and point into the curve, so the
  // one at the right end runs backwards, towards negative x.
  path.FitCubic(points, 0, 3, Vector2(1, 0.3) / std::hypot(1, 0.3), Vector2(-1, 0.3) / std::hypot(1, 0.3), 0.0625);
  ASSERT_EQ(path.segments.size(), 1u);
  const Bezier& b = path.segments[0];
  EXPECT_EQ(b.P0, points[0]);
  EXPECT_EQ(b.P3, points[2]);
  EXPECT_LT(DistanceToChain(path.segments, points[1]), 1e-3);
  // The control points lie along the given tangents, no farther than the neighbouring point.
  EXPECT_NEAR((b.P1 - b.P0).Cross(Vector2(1, 0.3)), 0, 1e-12);
  // A zero cross product means parallel to the tangent; it would not notice a control point on the
  // opposite side.
  EXPECT_NEAR((b.P2 - b.P3).Cross(Vector2(-1, 0.3)), 0, 1e-12);
  // Both neighbours are hypot(1, 0.2), about 1.02, away from the middle point, which is the limit
  // for either control arm.
  EXPECT_LE(Distance(b.P1, b.P0), Distance(points[1], points[0]));
  EXPECT_LE(Distance(b.P2, b.P3), Distance(points[2], points[1]));

  // Aimed at the middle point, the tangents would need control points beyond it: split.
  BezierPath steep(points, 0.0625);
  // The chain is then broken at the middle point, one segment on each side.
  EXPECT_EQ(steep.segments.size(), 2u);
  ExpectJoined(steep.segments);
}

TEST(BezierPath, CancellationInTheThreePointCaseIsNotSwallowed) {
  const std::vector<Points> inputs = {
      {{0, 0}, {1, 0.2}, {2, 0}},  // a solvable system
      {{0, 0}, {1, 0}, {3, 0}},    // a singular one
  };
  for (const Points& input : inputs) {
    // Lives for one round of the loop. Its destructor has run before the construction after the
    // loop, which must therefore succeed.
    CancelRequested cancel;
    // The exception has to leave the constructor whether or not the system of equations can be
    // solved, so both inputs must throw.
    EXPECT_THROW(BezierPath(input, 0.0625), cancel_exception);
  }
  // Nothing is left pending afterwards.
  EXPECT_NO_THROW(BezierPath(inputs[0], 0.0625));
}

TEST(BezierPath, InfinitePointsNeitherRecurseForeverNorYieldUndefinedSegments) {
  const double inf = vrm::Infinity;
  const std::vector<Points> inputs = {
      {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {inf, 0}, {5, 1}, {6, 0}, {7, 1}, {8, 0}},
      {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {inf, inf}, {7, 1}, {8, 0}, {9, 1}, {10, 0}},
      {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 2}, {inf, 1}, {8, 0}, {9, 1}, {10, 0}},
  };
  for (const Points& input : inputs)
    for (double error : {0.0625, 0.0, vrm::Nan}) {
      BezierPath path(input, error);
      // A chain through n points needs at most n - 1 segments. More would mean that a split
      // produced a part that was no smaller than the whole.
      EXPECT_LT(path.segments.size(), input.size());
      // An empty chain passes as well: what counts is that no segment with a NaN control point is
      // left.
      for (const Bezier& b : path.segments)
        EXPECT_FALSE(b.P0.IsNan() || b.P1.IsNan() || b.P2.IsNan() || b.P3.IsNan())
            << input.size() << " points, error " << error;
    }
}

struct Curve {
  const char* name;
  Points points;
  // Acts as a squared distance: 0.0625 lets points lie 0.25 off the chain, 0.01 lets them lie 0.1
  // off, and 4 lets them lie 2 off.
  double error;
};

// Gives n + 1 points, with both ends of the interval included. n must be positive, since 0 would
// divide zero by zero. f is a plain function pointer, so only lambdas without captures can be
// passed.
Points Sampled(int n, double t0, double t1, Vector2 (*f)(double)) {
  Points p;
  for (int i = 0; i <= n; ++i) p.push_back(f(t0 + (t1 - t0) * i / n));
  return p;
}

TEST(BezierPath, EveryPointLiesWithinTheToleranceOfTheChain) {
  Points zigzag;
  Jenkins::ranctx rng;
  // The fixed seed gives the same zigzag in every run, so a failure can be repeated.
  Jenkins::raninit(&rng, 17);
  // Heights run from 0 to 999 / 250 = 3.996. The step of 0.5 in x keeps neighbours far enough
  // apart that none is cleaned away as a repeat.
  for (int i = 0; i < 60; ++i) zigzag.push_back(Vector2(i * 0.5, (Jenkins::ranval(&rng) % 1000) / 250.0));
  const std::vector<Curve> curves = {
      {"sine", Sampled(200, 0, 20, [](double t) { return Vector2(t * 5, 20 * std::sin(t)); }), 0.0625},
      {"circle", Sampled(72, 0, 2 * vrm::pi, [](double t) { return Vector2(50 * std::cos(t), 50 * std::sin(t)); }),
       0.0625},
      {"spiral", Sampled(300, 0, 30, [](double t) { return Vector2(t * std::cos(t), t * std::sin(t)) * 3; }), 0.01},
      {"corner", Points{{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}, {30, 20}, {31, 25}}, 0.0625},
      {"zigzag", zigzag, 0.0625},
      {"coarse", Sampled(40, 0, 4, [](double t) { return Vector2(t * 30, 40 * std::cos(t * t)); }), 4},
  };
  for (const Curve& curve : curves) {
    SCOPED_TRACE(curve.name);
    BezierPath path(curve.points, curve.error);
    // front() and back() below need at least one segment, so an empty chain must end the test
    // here.
    ASSERT_FALSE(path.segments.empty());
    ExpectJoined(path.segments);
    EXPECT_EQ(path.segments.front().P0, curve.points.front());
    EXPECT_EQ(path.segments.back().P3, curve.points.back());
    // The distances measured below are plain lengths, while the error given to the path is a
    // square.
    const double tolerance = std::sqrt(curve.error);
    for (std::size_t i = 0; i < curve.points.size(); ++i)
      EXPECT_LE(DistanceToChain(path.segments, curve.points[i]), tolerance) << "point " << i;
  }
}

TEST(BezierPath, ClosedPathStartsAndEndsAlongTheSameLine) {
  // The last point repeats the first, which makes the path closed. Cleaning leaves both, as they
  // are not neighbours.
  Points square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  BezierPath path(square, 0.0625);
  ASSERT_FALSE(path.segments.empty());
  const Bezier& first = path.segments.front();
  const Bezier& last = path.segments.back();
  // Both along p[1] - p[n-2] = (10, -10), leaving and arriving in that direction.
  const Vector2 out = first.P1 - first.P0, in = last.P3 - last.P2;
  // The cross product shows that the line is right, the dot product after it that the direction
  // along it is. A control arm of length zero would pass the first check but fail the second.
  EXPECT_NEAR(out.Cross(Vector2(1, -1)), 0, 1e-12);
  EXPECT_GT(out.Dot(Vector2(1, -1)), 0);
  EXPECT_NEAR(in.Cross(Vector2(1, -1)), 0, 1e-12);
  EXPECT_GT(in.Dot(Vector2(1, -1)), 0);
  std::ostringstream os;
  os << path;
  // A closed path ends in a small s, where the open one in WritesItsSegmentsAsPathOperators ends
  // in a capital S.
  EXPECT_EQ(os.str().substr(os.str().size() - 2), "s\n");
}

TEST(BezierPath, GenerateBezierRecoversTheSegmentItsPointsCameFrom) {
  const Bezier source(Vector2(0, 0), Vector2(2, 5), Vector2(7, 6), Vector2(9, 1));
  Points points;
  std::vector<double> u;
  for (int i = 0; i <= 10; ++i) {
    // Squares give unevenly spaced parameters 0, 0.01, 0.04 up to 1, so the fit must really use u.
    // The last one is exactly 1, so the last point equals source.P3.
    const double t = (i * i) / 100.0;
    u.push_back(t);
    points.push_back(At(source, t));
  }
  BezierPath path(Points{}, 1);
  // The last argument provides the end points. Its inner control points are default vectors, which
  // are NaN, so the finite results below show that they were not used.
  const Bezier fit = path.GenerateBezier(points, 0, points.size(), u, Unit2(source.P1 - source.P0),
                                         Unit2(source.P2 - source.P3), Bezier(points.front(), {}, {}, points.back()));
  ExpectNear(fit.P1, source.P1, 1e-12, "P1");
  ExpectNear(fit.P2, source.P2, 1e-12, "P2");
  EXPECT_EQ(fit.P0, source.P0);
  EXPECT_EQ(fit.P3, source.P3);

  // Tangents that point away from the points give negative lengths: a third of the chord instead.
  const Bezier backwards = path.GenerateBezier(points, 0, points.size(), u, Unit2(source.P0 - source.P1),
                                               Unit2(source.P3 - source.P2), fit);
  // The chord runs from (0, 0) to (9, 1), so each control arm is sqrt(82) / 3, about 3.02. Only
  // its length is checked, not its direction.
  const double third = Distance(source.P0, source.P3) / 3;
  EXPECT_NEAR(Distance(backwards.P1, source.P0), third, 1e-12);
  EXPECT_NEAR(Distance(backwards.P2, source.P3), third, 1e-12);
}

TEST(BezierPath, ComputeMaxErrorTakesTheLastOfEqualMaxima) {
  // Controls at thirds of the chord make x equal to 4t, so u = 0.25 hits (1, 0), directly below
  // the point (1, 1). The distances are 0, 1, 0, 1, 0, and the tie between indices 1 and 3 goes to
  // 3.
  const Bezier line(Vector2(0, 0), Vector2(4.0 / 3, 0), Vector2(8.0 / 3, 0), Vector2(4, 0));
  const Points points = {{0, 0}, {1, 1}, {2, 0}, {3, -1}, {4, 0}};
  const std::vector<double> u = {0, 0.25, 0.5, 0.75, 1};
  BezierPath path(Points{}, 1);
  // Lies outside the range of indices, so it shows if the call leaves split unset.
  std::size_t split = 99;
  EXPECT_NEAR(path.ComputeMaxError(points, 0, 5, line, u, &split), 1, 1e-15);
  EXPECT_EQ(split, 3u);
  // A sub-range reports indices of the whole point vector.
  EXPECT_NEAR(path.ComputeMaxError(points, 1, 5, line, {0.25, 0.5, 0.75, 1}, &split), 1, 1e-15);
  // Here u starts with the range, so u[0] belongs to points[1]. The worst entry is u[2], yet the
  // index reported is 3, not 2.
  EXPECT_EQ(split, 3u);
}

TEST(BezierPath, ReparameterizeMovesParametersTowardsTheNearestCurvePoints) {
  const Bezier b(Vector2(0, 0), Vector2(1, 3), Vector2(4, 3), Vector2(5, 0));
  const std::vector<double> exact = {0, 0.2, 0.45, 0.7, 1};
  Points points;
  for (double t : exact) points.push_back(At(b, t));
  // The ends are right already; the inner values are off by up to 0.05.
  std::vector<double> u = {0, 0.25, 0.4, 0.74, 1};
  BezierPath path(Points{}, 1);
  // Each round updates u in place. Near the solution a Newton step roughly squares the error, so
  // five rounds bring 0.05 below 1e-12.
  for (int i = 0; i < 5; ++i) path.Reparameterize(points, 0, points.size(), u, b);
  for (std::size_t i = 0; i < u.size(); ++i) EXPECT_NEAR(u[i], exact[i], 1e-12) << i;
  // A vanishing denominator leaves the parameter as it is.
  const Bezier still(Vector2(1, 1), Vector2(1, 1), Vector2(1, 1), Vector2(1, 1));
  // With four equal control points both derivatives vanish everywhere, so a Newton step would be 0
  // / 0. The parameter must come back unchanged, hence the exact comparison.
  EXPECT_EQ(path.NewtonRaphsonRootFind(still, Vector2(1, 1), 0.3), 0.3);
}

// Whether the segment crosses itself, by brute force on a fine polyline.
bool SelfIntersects(const Bezier& b) {
  const int n = 600;
  Points p;
  for (int i = 0; i <= n; ++i) p.push_back(At(b, double(i) / n));
  for (int i = 0; i < n; ++i)
    for (int j = i + 2; j < n; ++j) {
      // Solves p[i] + t * r = p[j] + v * s for t and v by cross products. j starts at i + 2
      // because adjacent pieces always share a point.
      const Vector2 r = p[i + 1] - p[i], s = p[j + 1] - p[j], q = p[j] - p[i];
      const double d = r.Cross(s);
      // Parallel pieces are skipped, which also avoids dividing by zero. On the straight case
      // every pair ends here.
      if (d == 0) continue;
      const double t = q.Cross(s) / d, v = q.Cross(r) / d;
      // The limits are inclusive, so pieces that merely touch count as a crossing.
      if (t >= 0 && t <= 1 && v >= 0 && v <= 1) return true;
    }
  return false;
}

TEST(Bezier, NoLoopsAgreesWithABruteForceSearch) {
  const std::vector<Bezier> cases = {
      {{0, 0}, {3, 3}, {-2, 3}, {1, 0}},      // loop
      {{0, 0}, {10, 10}, {-10, 10}, {0, 0}},  // closed drop: no crossing inside
      {{0, 0}, {1, 2}, {3, 2}, {4, 0}},       // arch
      {{0, 0}, {1, 2}, {3, -2}, {4, 0}},      // S
      {{0, 0}, {4, 2}, {-1, 2}, {3, 0}},      // loop
      {{0, 0}, {5, 1}, {-1, 1}, {4, 0}},      // flat loop
      {{0, 0}, {2, 4}, {2, -1}, {0, 3}},      // upright loop
      {{0, 0}, {1, 0}, {2, 0}, {3, 0}},       // straight
      {{0, 0}, {1, 1}, {1, 1}, {0, 2}},       // bend
  };
  for (const Bezier& b : cases)
    EXPECT_EQ(b.NoLoops(), !SelfIntersects(b)) << b.P1.x << "," << b.P1.y << " " << b.P2.x << "," << b.P2.y;
}

TEST(BezierPath, ValidateRejectsLoopsAndExcursionsBeyondTwiceTheBox) {
  const Points points = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};  // box [0, 3] x [0, 1], grown: [-1.5, 4.5] x [-0.5, 1.5]
  BezierPath path(Points{}, 1);
  // The curve peaks at 0.75 * 1.3 = 0.975, well below the limit of 1.5. The control points
  // themselves may lie outside the box.
  EXPECT_TRUE(path.ValidateBezier(points, 0, 4, Bezier({0, 0}, {1, 1.3}, {2, 1.3}, {3, 0})));
  // Peak 0.75 * 2 = 1.5 is still inside; a little more is not.
  EXPECT_TRUE(path.ValidateBezier(points, 0, 4, Bezier({0, 0}, {1, 2}, {2, 2}, {3, 0})));
  // The peak is now 0.75 * 2.01 = 1.5075, just over the limit.
  EXPECT_FALSE(path.ValidateBezier(points, 0, 4, Bezier({0, 0}, {1, 2.01}, {2, 2.01}, {3, 0})));
  // This one leaves sideways: at t = 0.5 its x is 0.375 * 7 + 0.375 * 6 + 0.125 * 3 = 5.25, beyond
  // 4.5.
  EXPECT_FALSE(path.ValidateBezier(points, 0, 4, Bezier({0, 0}, {7, 1}, {6, 1}, {3, 0})));
  EXPECT_FALSE(path.ValidateBezier(points, 0, 4, Bezier({0, 0}, {4, 1}, {-1, 1}, {3, 0})));  // loop

  // ValidateHalf(upper, lower, c0..c3): only stationary points inside [0, 1] count.
  EXPECT_TRUE(path.ValidateHalf(1, 0, 0, 0.5, 0.5, 1));   // monotone
  EXPECT_FALSE(path.ValidateHalf(1, 0, 0, 2, 2, 0));      // peak 1.5
  // The same curve as in the line before passes with the higher limit, so a peak equal to the
  // limit is allowed.
  EXPECT_TRUE(path.ValidateHalf(1.5, 0, 0, 2, 2, 0));     // peak exactly at the limit
  EXPECT_FALSE(path.ValidateHalf(1, 0, 0.5, -1, -1, 0.5));  // dip to -0.25
}

TEST(BezierPath, RunsThatWouldLoopOrBulgeAreSplitWhateverTheTolerance) {
  // A hook: the single least-squares segment along these end tangents overshoots.
  const Points hook = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3.5, 0.5}, {3.5, 1.5}, {3, 2}, {2.5, 1.5}, {2.5, 0.5}, {3, -1}};
  // The tolerance allows points to lie 1e6 away, so distance alone can never force a split. More
  // than one segment must come from the checks on shape.
  BezierPath path(hook, 1e12);
  EXPECT_GT(path.segments.size(), 1u);
  ExpectJoined(path.segments);
  for (const Bezier& b : path.segments) EXPECT_TRUE(b.NoLoops());
}

TEST(BezierPath, WritesItsSegmentsAsPathOperators) {
  BezierPath path(Points{{0, 0}, {3, 0}}, 1);
  // Added by hand to get a second segment whose coordinates need rounding.
  path.segments.push_back(Bezier({3, 0}, {3, 1.0 / 3}, {3, 2.0 / 3}, {3, 1}));
  std::ostringstream os;
  os.precision(3);
  os << path;
  // The start point is written once; each c line gives only the two controls and the end, since a
  // segment starts where the one before ended. Eight digits appear although the stream was set to
  // 3.
  EXPECT_EQ(os.str(), "0 0 m\n1 0 2 0 3 0 c\n3 0.33333333 3 0.66666667 3 1 c\nS\n");
  // The operator changes the precision for its own output and must restore the caller's.
  EXPECT_EQ(os.precision(), 3);

  const Points points = {{1, 2}, {3.5, -4}};
  std::ostringstream ps;
  // A pair of iterators is written as a point list, so any part of a vector can be printed without
  // copying it.
  ps << std::make_pair(points.cbegin(), points.cend());
  EXPECT_EQ(ps.str(), "  <PointArray>\n    [1, 2]\n    [3.5, -4]\n  </PointArray>\n");
}

TEST(MinimalBezier, PassesThroughTheMiddlePointAtOneHalf) {
  // Five points on a circle of radius 10.
  auto onCircle = [](double degrees) {
    return Vector2(10 * std::cos(degrees * vrm::toRadians), 10 * std::sin(degrees * vrm::toRadians));
  };
  // The curve runs from the second point to the fourth and passes the third at t = 0.5. The first
  // and last are not on it.
  const MinimalBezier m(onCircle(-30), onCircle(0), onCircle(45), onCircle(90), onCircle(120));
  EXPECT_EQ(m.P0, onCircle(0));
  EXPECT_EQ(m.P3, onCircle(90));
  ExpectNear(m(0.5), onCircle(45), 1e-7, "B(0.5)");
  const Bezier b = m;
  ExpectNear(At(b, 0.5), onCircle(45), 1e-6, "as Bezier");

  const MinimalBezier unset;
  EXPECT_TRUE(unset.P0.IsNan() && unset.P1.IsNan() && unset.P2.IsNan() && unset.P3.IsNan());
}

TEST(MinimalBezier, EvaluatesPointAndDerivativesOnTheUnitInterval) {
  const MinimalBezier m(Vector2(0, 0), Vector2(1, 3), Vector2(4, 3), Vector2(5, 0));
  const Bezier b = m;
  const double h = 1e-5;
  for (double t : {0.0, 0.3, 0.5, 1.0}) {
    ExpectNear(m(t), At(b, t), 1e-14, "B");
    // Cut to [0, 1] because evaluation outside throws. At the ends the difference becomes
    // one-sided, with an error of about h / 2 times the next derivative: for dB/dt at most 5e-6 *
    // 18 = 9e-5, within the 1e-3 allowed.
    const double lo = std::max(0.0, t - h), hi = std::min(1.0, t + h);
    ExpectNear(m.dBdt(t), (At(b, hi) - At(b, lo)) / (hi - lo), 1e-3, "dB/dt");
    ExpectNear(m.ddBdt(t), (m.dBdt(hi) - m.dBdt(lo)) / (hi - lo), 1e-3, "d2B/dt2");
  }
  EXPECT_THROW(m(-1e-9), RangeError);
  EXPECT_THROW(m(1.5), RangeError);
  // Unchecked carries 2 past the check of the argument type, so dBdt has to test the range itself.
  EXPECT_THROW(m.dBdt(UnitInterval::Unchecked(2)), RangeError);
}

}  // namespace
