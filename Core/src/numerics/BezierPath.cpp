/*
 * Fits chains of cubic segments to polylines, and single segments through a given middle point.
 * BezierPath's constructor cleans the points, derives end tangents and hands the range to
 * FitCubic, which either appends one segment or goes through Split, which calls FitCubic again on
 * two shorter ranges; accepted segments therefore collect in path order. Three points go to
 * BezierSolve, whose value Minimum reduces over the curve parameter. MinimalBezier instead runs
 * Minimum over small function objects that measure how far the curve's midpoint misses the wanted
 * point. All of them share the evaluation helpers at the top.
 */
#include "BezierPath.h"

#include <cmath>
#include <ostream>

#include "CleanPath.h"
#include "ThreadStuff.h"
#include "Transcendental.h"
#include "VrmBase.h"

namespace {

// There is no test for zero length here; FitCubic checks its tangents for NaN before it uses them.
Vector2 Unit(const Vector2& v) { return v / v.Length(); }

// Bernstein form: at t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, and at t = 0 or 1 only the end
// point keeps a nonzero weight.
Vector2 PointAt(const Bezier& b, double t) {
  const double s = 1 - t;
  return b.P0 * (s * s * s) + b.P1 * (3 * t * s * s) + b.P2 * (3 * t * t * s) + b.P3 * (t * t * t);
}

Vector2 FirstDerivative(const Bezier& b, double t) {
  const double s = 1 - t;
  return (b.P1 - b.P0) * (3 * s * s) + (b.P2 - b.P1) * (6 * t * s) + (b.P3 - b.P2) * (3 * t * t);
}

Vector2 SecondDerivative(const Bezier& b, double t) {
  return (b.P2 - b.P1 * 2 + b.P0) * (6 * (1 - t)) + (b.P3 - b.P2 * 2 + b.P1) * (6 * t);
}

// Counter-clockwise by a radians.
Vector2 Turn(const Vector2& v, double a) {
  double sine, cosine;
  vrm::SinCos(vrm::Radians(a), &sine, &cosine);
  return Vector2(v.x * cosine - v.y * sine, v.x * sine + v.y * cosine);
}

// Distances of the middle point of a segment from M, as the control points vary.
class FindControlPoints : public ScalarFunction {
 public:
  // One length s serves both arms, so this search has a single unknown. T2 points onward out of
  // the end, which is why its arm is subtracted from P3.
  FindControlPoints(const Vector2& t1, const Vector2& t2, const Vector2& p0, const Vector2& p3, const Vector2& m)
      : T1(t1), T2(t2), P0(p0), P3(p3), M(m) {}
  double operator()(double s) const override {
    return (PointAt(Bezier(P0, P0 + T1 * s, P3 - T2 * s, P3), 0.5) - M).Length();
  }

 private:
  Vector2 T1, T2, P0, P3, M;
};

// Varies the length of one control arm and keeps its direction, so the end tangent is preserved. A
// factor of 1 leaves the segment as it was; which selects the arm at P0 (true) or at P3 (false).
class RefineControlDistance : public ScalarFunction {
 public:
  RefineControlDistance(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& m,
                        bool which)
      : P0(p0), P1(p1), P2(p2), P3(p3), M(m), which(which) {}
  Bezier Apply(double k) const {
    if (which) return Bezier(P0, P0 + (P1 - P0) * k, P2, P3);
    return Bezier(P0, P1, P3 + (P2 - P3) * k, P3);
  }
  double operator()(double k) const override { return (PointAt(Apply(k), 0.5) - M).Length(); }

 private:
  Vector2 P0, P1, P2, P3, M;
  bool which;
};

// Varies the direction of one control arm by an angle in radians and keeps its length; angle 0
// leaves the segment unchanged. This is the step that may bend the end tangents away from their
// first estimate.
class RefineControlSlope : public ScalarFunction {
 public:
  RefineControlSlope(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& m,
                     bool which)
      : P0(p0), P1(p1), P2(p2), P3(p3), M(m), which(which) {}
  Bezier Apply(double a) const {
    if (which) return Bezier(P0, P0 + Turn(P1 - P0, a), P2, P3);
    return Bezier(P0, P1, P3 + Turn(P2 - P3, a), P3);
  }
  double operator()(double a) const override { return (PointAt(Apply(a), 0.5) - M).Length(); }

 private:
  Vector2 P0, P1, P2, P3, M;
  bool which;
};

// The refinement converges in a few rounds; this only stops inputs that never settle.
const int kMaxRefinements = 100;

}  // namespace

// ---------------------------------------------------------------- Bezier

bool Bezier::NoLoops() const {
  Vector2 D0 = P1 - P0, D1 = P2 - P1, D2 = P3 - P2;
  const double d02 = D0.Dot(D2);
  if (!(d02 * d02 < 4 * D0.Dot(D1) * D1.Dot(D2))) return true;
  // The vector (a, b) is the coefficient of t cubed. If it has a y part, the turn maps it onto the
  // x axis, so y becomes quadratic in t and the crossing can be solved directly. Turning and
  // uniform scaling do not change whether a curve crosses itself.
  double a = D0.x - 2 * D1.x + D2.x;
  const double b = D0.y - 2 * D1.y + D2.y;
  if (b != 0) {
    auto turn = [a, b](const Vector2& v) { return Vector2(-a * v.x - b * v.y, b * v.x - a * v.y); };
    D0 = turn(D0);
    D1 = turn(D1);
    D2 = turn(D2);
    a = D0.x - 2 * D1.x + D2.x;
  }
  // Equal y at two parameters fixes their sum, r. Both must lie in 0..1, hence the range 0..2. The
  // negated test also catches the NaN or infinity from a zero divisor and reports no loop.
  const double r = -3 * D0.y / (3 * D1.y - 3 * D0.y);
  if (!(r >= 0 && r <= 2)) return true;
  // Equal x then gives s, the squared difference of the two parameters. They are (r - sqrt(s)) / 2
  // and (r + sqrt(s)) / 2, and both must lie in 0..1. Example: (0,0), (11,10), (-2,10), (9,0)
  // gives a = 48, r = 1 and s = 0.25, so the curve meets itself at 0.25 and 0.75 and the result is
  // false.
  const double s = -4 * (3 * D0.x / a) - (4 * (3 * D1.x - 3 * D0.x) / a + 3 * r) * r;
  if (!(s >= 0 && s <= 1 && std::sqrt(s) <= r)) return true;
  return r + std::sqrt(s) > 2;
}

// ---------------------------------------------------------------- BezierPath

BezierPath::BezierPath(const Points& points, double error) {
  Initialize();
  Points cleaned;
  // CleanPath may return points itself and leave cleaned empty, so the work goes on through the
  // returned reference.
  const Points& p = CleanPath(points, cleaned);
  const std::size_t n = p.size();
  if (n < 2) return;
  Vector2 tHat1, tHat2;
  // A closed path gets one tangent line at its joint, taken across the neighbours on both sides,
  // so the curve closes without a corner. The signs differ because tHat2 points backwards into the
  // path.
  if (p[0] == p[n - 1]) {
    const Vector2 m = Unit(p[1] - p[n - 2]);
    tHat1 = m;
    tHat2 = -m;
  } else {
    tHat1 = Unit(p[1] - p[0]);
    tHat2 = Unit(p[n - 2] - p[n - 1]);
  }
  FitCubic(p, 0, n, tHat1, tHat2, error);
}

void BezierPath::Initialize() {
  segments.clear();
  epsilon = vrm::ScaleX(1.0, -((3 * vrm::numberBits) / 5));
}

void BezierPath::FitCubic(const Points& points, std::size_t first, std::size_t last, Vector2 tHat1, Vector2 tHat2,
                          double error) {
  // A range of fewer than two points, one reaching past the end, or a NaN tangent adds no segment
  // and reports nothing.
  if (tHat1.IsNan() || tHat2.IsNan() || last < first + 2 || last > points.size()) return;
  const std::size_t count = last - first;

  // Two points leave nothing to fit: the arms get a third of the chord, so points 9 apart have
  // control points 3 away from their ends.
  if (count == 2) {
    const Vector2 t1 = Unit(tHat1), t2 = Unit(tHat2);
    const double dist = (points[last - 1] - points[first]).Length() / 3;
    segments.push_back(Bezier(points[first], points[first] + t1 * dist, points[last - 1] + t2 * dist, points[last - 1]));
    return;
  }

  if (count == 3) {
    if (!FitThreePoints(points, first, tHat1, tHat2)) Split(points, first, last, first + 1, tHat1, tHat2, error);
    return;
  }

  // The first parameters are proportional to the distance travelled along the polyline: steps of
  // 1, 1 and 2 give 0, 0.25, 0.5 and 1.
  std::vector<double> u(count);
  u[0] = 0;
  for (std::size_t k = 1; k < count; ++k) u[k] = u[k - 1] + (points[first + k] - points[first + k - 1]).Length();
  const double total = u[count - 1];
  for (double& uk : u) uk /= total;

  // GenerateBezier reads only P0 and P3 of this segment; the two empty control points are
  // placeholders.
  Bezier bezier(points[first], Vector2(), Vector2(), points[last - 1]);
  bezier = GenerateBezier(points, first, last, u, tHat1, tHat2, bezier);
  std::size_t split = 0;
  double maxError = ComputeMaxError(points, first, last, bezier, u, &split);
  bool fitted = maxError < error;
  // At most four rounds improve the parameters and refit before the range is split. Each round
  // needs the segment of the previous one, because the parameters move towards its nearest points.
  // The comparison is strict, so an error of 0 never accepts a range of four or more points.
  for (int i = 0; !fitted && i < 4; ++i) {
    Reparameterize(points, first, last, u, bezier);
    bezier = GenerateBezier(points, first, last, u, tHat1, tHat2, bezier);
    maxError = ComputeMaxError(points, first, last, bezier, u, &split);
    fitted = maxError < error;
  }
  if (fitted && ValidateBezier(points, first, last, bezier))
    segments.push_back(bezier);
  else
    Split(points, first, last, split, tHat1, tHat2, error);
}

void BezierPath::Split(const Points& points, std::size_t first, std::size_t last, std::size_t split, Vector2 tHat1,
                       Vector2 tHat2, double error) {
  // Only an inner point makes both halves shorter; without one (no finite error
  // anywhere) take the middle.
  if (!(split > first && split + 1 < last)) split = first + (last - first) / 2;
  // The tangent at the split runs backwards, parallel to the line through both neighbours. The
  // first half uses it as its end tangent and the second half uses its negative, so the two pieces
  // meet without a corner.
  const Vector2 centre = Unit(points[split - 1] - points[split + 1]);
  // Both halves contain the split point, which keeps the chain connected: range 0..5 split at 2
  // becomes [0, 3) and [2, 5). The first half must be fitted first, since segments are appended in
  // path order.
  FitCubic(points, first, split + 1, tHat1, centre, error);
  FitCubic(points, split, last, -centre, tHat2, error);
}

bool BezierPath::FitThreePoints(const Points& points, std::size_t first, Vector2 tHat1, Vector2 tHat2) {
  const Vector2& P0 = points[first];
  const Vector2& Pm = points[first + 1];
  const Vector2& P2 = points[first + 2];
  const double d1 = (Pm - P0).Length(), d2 = (P2 - Pm).Length();
  try {
    const BezierSolve solve(P0, Pm, P2, tHat1, tHat2);
    // The search over t starts at the share of the way travelled up to the middle point. A minimum
    // at either bound means no real inner solution and is refused.
    const double t = Minimum(1e-5, d1 / (d1 + d2), 0.99999, 1e-5, solve).first;
    if (!(t > 1e-5 && t < 0.99999)) return false;
    Vector2 ctrl1, ctrl2;
    double alpha1, alpha2;
    solve.Eval(t, ctrl1, ctrl2, alpha1, alpha2);
    // A negative length would put a control point behind its end, and an arm longer than the
    // distance to the middle point could bulge. Both are left to the caller, which splits at the
    // middle point.
    if (!(alpha1 >= 0 && alpha2 >= 0)) return false;
    if (!((ctrl1 - P0).Length() <= d1 && (P2 - ctrl2).Length() <= d2)) return false;
    segments.push_back(Bezier(P0, ctrl1, ctrl2, P2));
    return true;
  } catch (const cancel_exception&) {
    throw;
  } catch (...) {
    return false;
  }
}

Bezier BezierPath::GenerateBezier(const Points& points, std::size_t first, std::size_t last,
                                  const std::vector<double>& u, Vector2 tHat1, Vector2 tHat2,
                                  const Bezier& bezier) const {
  const Vector2 P0 = bezier.P0, P3 = bezier.P3;
  const Vector2 t1 = Unit(tHat1), t2 = Unit(tHat2);
  double C00 = 0, C01 = 0, C11 = 0, X0 = 0, X1 = 0;
  for (std::size_t k = 0; k < last - first; ++k) {
    const double uk = u[k], s = 1 - uk;
    // A1 and A2 are the influence of the two unknown arm lengths on the curve at uk. The sums
    // build the 2 by 2 normal equations that minimise the squared distances to the points.
    const Vector2 A1 = t1 * (3 * uk * s * s), A2 = t2 * (3 * uk * uk * s);
    C00 += A1.Dot(A1);
    C01 += A1.Dot(A2);
    C11 += A2.Dot(A2);
    // d is what remains of the point when both control points sit on their ends, that is with both
    // lengths zero.
    const Vector2 d =
        points[first + k] - (P0 * (s * s * s) + P0 * (3 * uk * s * s) + P3 * (3 * uk * uk * s) + P3 * (uk * uk * uk));
    X0 += A1.Dot(d);
    X1 += A2.Dot(d);
  }
  double det = C00 * C11 - C01 * C01;
  // A singular system is solved with a tiny determinant instead; if that is zero too, both lengths
  // stay -1 and the fallback below applies.
  if (det == 0) det = C00 * C11 * epsilon;
  double alpha1 = -1, alpha2 = -1;
  if (det != 0) {
    alpha1 = (X0 * C11 - X1 * C01) / det;
    alpha2 = (C00 * X1 - C01 * X0) / det;
  }
  // A negative length would turn the curve back at its end, so both arms fall back to a third of
  // the chord. NaN passes this test and is refused by ValidateBezier.
  if (alpha1 < 0 || alpha2 < 0) alpha1 = alpha2 = (P3 - P0).Length() / 3;
  return Bezier(P0, P0 + t1 * alpha1, P3 + t2 * alpha2, P3);
}

double BezierPath::ComputeMaxError(const Points& points, std::size_t first, std::size_t last, const Bezier& bezier,
                                   const std::vector<double>& u, std::size_t* splitPoint) const {
  std::size_t split = (last - first) / 2;
  double maxDist = 0;
  for (std::size_t i = first + 1; i + 1 < last; ++i) {
    const double d = (PointAt(bezier, u[i - first]) - points[i]).LengthSquared();
    // With >= a later point wins a tie, and an inner point is named even when every distance is
    // zero. A NaN distance compares false and is passed over.
    if (d >= maxDist) {
      maxDist = d;
      split = i;
    }
  }
  if (splitPoint) *splitPoint = split;
  return maxDist;
}

void BezierPath::Reparameterize(const Points& points, std::size_t first, std::size_t last, std::vector<double>& u,
                                const Bezier& bezier) const {
  for (std::size_t i = first; i < last; ++i) u[i - first] = NewtonRaphsonRootFind(bezier, points[i], u[i - first]);
}

// One Newton step towards a zero of (Q(u) - P) . Q'(u), where the line from the curve to P is
// perpendicular to the curve. End parameters 0 and 1 stay put, as the difference is zero there.
// The result is not clamped to 0..1.
double BezierPath::NewtonRaphsonRootFind(const Bezier& Q, Vector2 P, double u) const {
  const Vector2 q = PointAt(Q, u) - P;
  const Vector2 q1 = FirstDerivative(Q, u);
  const Vector2 q2 = SecondDerivative(Q, u);
  const double numerator = q.Dot(q1);
  const double denominator = q1.Dot(q1) + q.Dot(q2);
  if (denominator == 0) return u;
  return u - numerator / denominator;
}

bool BezierPath::ValidateBezier(const Points& points, std::size_t first, std::size_t last,
                                const Bezier& bezier) const {
  double x0 = vrm::Infinity, x1 = -vrm::Infinity, y0 = vrm::Infinity, y1 = -vrm::Infinity;
  for (std::size_t i = first; i < last; ++i) {
    const Vector2& p = points[i];
    if (!std::isnan(p.x)) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
    }
    if (!std::isnan(p.y)) {
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
  }
  // Overflowing or infinite points leave control points that no test below can
  // judge: such a segment is not accepted.
  if (bezier.P1.IsNan() || bezier.P2.IsNan()) return false;
  // Half the extent is added on both sides: points from 0 to 10 allow the curve -5 to 15. A box
  // without height allows no vertical excursion at all.
  const double halfWidth = (x1 - x0) / 2, halfHeight = (y1 - y0) / 2;
  return bezier.NoLoops() &&
         ValidateHalf(x1 + halfWidth, x0 - halfWidth, bezier.P0.x, bezier.P1.x, bezier.P2.x, bezier.P3.x) &&
         ValidateHalf(y1 + halfHeight, y0 - halfHeight, bezier.P0.y, bezier.P1.y, bezier.P2.y, bezier.P3.y);
}

bool BezierPath::ValidateHalf(double upper, double lower, double c0, double c1, double c2, double c3) const {
  // Power form c0 + a1 t + a2 t^2 + a3 t^3 of one coordinate. Only its extremes inside 0..1 need
  // testing, since the ends are data points within the box. Example: 0, 4, 4, 0 gives a1 = 12, a2
  // = -12, a3 = 0, with the vertex at t = 0.5 and height 3.
  const double a1 = 3 * (c1 - c0);
  const double a2 = 3 * (c2 - c1) - a1;
  const double a3 = c3 - a1 - a2 - c0;
  auto inside = [=](double t) {
    if (!(t >= 0 && t <= 1)) return true;
    const double c = c0 + t * (a1 + t * (a2 + t * a3));
    return c >= lower && c <= upper;
  };
  // Without a cubic term (c1 and c2 at equal height over a level chord, say) the
  // derivative is linear: its one root is the vertex of the parabola.
  if (a3 == 0) return a2 == 0 || inside(-a1 / (2 * a2));
  // The roots of the derivative are the extremes. Without real roots the coordinate runs steadily
  // from one end to the other and cannot leave the box.
  const double discriminant = a2 * a2 - 3 * a3 * a1;
  if (discriminant < 0) return true;
  const double root = std::sqrt(discriminant);
  return inside((-a2 + root) / (3 * a3)) && inside((-a2 - root) / (3 * a3));
}

// ---------------------------------------------------------------- BezierSolve

BezierSolve::BezierSolve(const Vector2& p0, const Vector2& pm, const Vector2& p2, const Vector2& t1,
                         const Vector2& t2)
    : P0(p0), Pm(pm), P2(p2), T1(Unit(t1)), T2(Unit(t2)), C(Unit(p2 - p0)) {}

// Requires 0 < t < 1, because it divides by 3ts. Demanding that the curve pass Pm at t leaves R =
// s alpha1 T1 + t alpha2 T2, two linear equations solved by Cramer's rule.
void BezierSolve::Eval(double t, Vector2& ctrl1, Vector2& ctrl2, double& alpha1, double& alpha2) const {
  const double s = 1 - t;
  const Vector2 R = (Pm - P0 * (s * s * s) - P2 * (t * t * t)) / (3 * t * s) - P0 * s - P2 * t;
  const double g = s * T1.y * t * T2.x - s * T1.x * t * T2.y;
  // Parallel tangents make g zero: three points on a straight line end here, and FitThreePoints
  // turns the throw into a split. The negated test catches NaN as well.
  if (!(std::fabs(g) >= 1e-7)) throw 0;
  alpha1 = t * (T2.x * R.y - T2.y * R.x) / g;
  alpha2 = s * (T1.y * R.x - T1.x * R.y) / g;
  ctrl1 = P0 + T1 * alpha1;
  ctrl2 = P2 + T2 * alpha2;
}

double BezierSolve::operator()(double t) const {
  Vector2 ctrl1, ctrl2;
  double alpha1, alpha2;
  Eval(t, ctrl1, ctrl2, alpha1, alpha2);
  const Vector2 tangent = Unit(FirstDerivative(Bezier(P0, ctrl1, ctrl2, P2), t));
  // Between unit vectors this is 0 for the same direction, 2 at a right angle and 4 for opposite
  // ones.
  return (tangent - C).LengthSquared();
}

// ---------------------------------------------------------------- MinimalBezier

MinimalBezier::MinimalBezier(Vector2 before, Vector2 start, Vector2 middle, Vector2 end, Vector2 after)
    : P0(start), P3(end) {
  // Each tangent takes three parts of the step outside the segment minus one part of the step
  // inside, so it leans away from the bend. Both point forwards along the path, unlike the
  // tangents of FitCubic.
  const Vector2 T1 = Unit(start * 4 - before * 3 - middle);
  const Vector2 T2 = Unit(after * 3 - end * 4 + middle);
  const std::pair<double, double> found = Minimum(1e-9, 1, 10, 1e-8, FindControlPoints(T1, T2, P0, P3, middle));
  P1 = P0 + T1 * found.first;
  P2 = P3 - T2 * found.first;
  double remaining = found.second;
  // Adjusts one arm at a time, first lengths within 20 percent, then angles within 0.2 radians.
  // Every function object copies the control points, so it must be built after the preceding
  // update. The last search's value is the current miss distance and decides whether another round
  // runs.
  for (int round = 0; remaining > 1e-7 && round < kMaxRefinements; ++round) {
    const RefineControlDistance distance1(P0, P1, P2, P3, middle, true);
    P1 = distance1.Apply(Minimum(0.8, 1, 1.2, 1e-8, distance1).first).P1;
    const RefineControlDistance distance2(P0, P1, P2, P3, middle, false);
    P2 = distance2.Apply(Minimum(0.8, 1, 1.2, 1e-8, distance2).first).P2;
    const RefineControlSlope slope1(P0, P1, P2, P3, middle, true);
    P1 = slope1.Apply(Minimum(-0.2, 0, 0.2, 1e-8, slope1).first).P1;
    const RefineControlSlope slope2(P0, P1, P2, P3, middle, false);
    const std::pair<double, double> last = Minimum(-0.2, 0, 0.2, 1e-8, slope2);
    P2 = slope2.Apply(last.first).P2;
    remaining = last.second;
  }
}

MinimalBezier::MinimalBezier(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3)
    : P0(p0), P1(p1), P2(p2), P3(p3) {}

// The helpers take a Bezier, so *this goes through the conversion operator, which copies the four
// points.
Vector2 MinimalBezier::operator()(UnitInterval t) const {
  return PointAt(*this, UnitInterval(t.Value()));
}

Vector2 MinimalBezier::dBdt(UnitInterval t) const { return FirstDerivative(*this, UnitInterval(t.Value())); }

Vector2 MinimalBezier::ddBdt(UnitInterval t) const { return SecondDerivative(*this, UnitInterval(t.Value())); }

// ---------------------------------------------------------------- debug output

std::ostream& operator<<(std::ostream& os, const BezierPath& path) {
  if (path.segments.empty()) return os;
  const std::streamsize precision = os.precision(8);
  const Vector2& start = path.segments.front().P0;
  // Writes PDF path operators. Consecutive segments share their ends, so only the first start
  // point is written; s closes the path before stroking and S leaves it open.
  os << start.x << ' ' << start.y << " m\n";
  for (const Bezier& b : path.segments)
    os << b.P1.x << ' ' << b.P1.y << ' ' << b.P2.x << ' ' << b.P2.y << ' ' << b.P3.x << ' ' << b.P3.y << " c\n";
  os << (start != path.segments.back().P3 ? "S\n" : "s\n");
  os.precision(precision);
  return os;
}

std::ostream& operator<<(std::ostream& os,
                         const std::pair<std::vector<Vector2>::const_iterator, std::vector<Vector2>::const_iterator>& range) {
  os << "  <PointArray>\n";
  for (auto it = range.first; it != range.second; ++it) os << "    [" << it->x << ", " << it->y << "]\n";
  os << "  </PointArray>\n";
  return os;
}
