/*
 * Implements the line, circular arc, elliptic arc and cubic Bezier curves returned by the
 * factories at the end. Each class evaluates its point in FImpl and answers the inverse queries by
 * solving one coordinate for a parameter or angle, dropping solutions off the curve and computing
 * the other coordinate there. Both arcs pass candidate angles to ArcCurve::Place, which makes the
 * range check and calls back into the derived FImpl. Every inverse query clears the caller's
 * vector first, so an empty vector means no hit.
 */
#include "ParametricCurve.h"

#include <cmath>

#include "Transcendental.h"

namespace {

class LineCurve : public IParametricCurvePlus {
 public:
  LineCurve(Vector2 start, Vector2 end) : fStart(start), fDelta(end - start) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override { return fStart + fDelta * t.Value(); }
  void XgivenYImpl(double y, std::vector<double>& xs) const override {
    xs.clear();
    // A horizontal line divides by zero here; the resulting infinity or NaN fails the range test,
    // so nothing is reported even when y lies on the line.
    const double t = (y - fStart.y) / fDelta.y;
    if (t >= 0 && t <= 1) xs.push_back(fStart.x + t * fDelta.x);
  }
  void YgivenXImpl(double x, std::vector<double>& ys) const override {
    ys.clear();
    const double t = (x - fStart.x) / fDelta.x;
    if (t >= 0 && t <= 1) ys.push_back(fStart.y + t * fDelta.y);
  }

 private:
  Vector2 fStart;
  Vector2 fDelta;
};

// Arcs place a candidate angle on [start, start + sweep] and evaluate it there.
class ArcCurve : public IParametricCurvePlus {
 protected:
  ArcCurve(double start, double sweep) : fStartAngle(start), fSweep(sweep) {
    // A full turn of exactly 2 pi is accepted in either direction; only a larger sweep throws.
    if (sweep > vrm::twoPi || sweep < -vrm::twoPi)
      throw ParametricCurveError(ParametricCurveError::ConstructionParameterOutOfRange);
  }
  double Angle(UnitParameter t) const { return fStartAngle + t.Value() * fSweep; }
  // Appends the x (or y) of the arc's point at angle theta when theta lies on the arc.
  void Place(double theta, bool wantX, std::vector<double>& out) const {
    const double s = fStartAngle;
    // Shifts theta by whole turns into [s, s + 2 pi), so one comparison with the end of the sweep
    // suffices. With s = 0 and theta = -pi/2 the floor is -1 and theta becomes 3 pi/2: off an arc
    // of sweep pi, but at t = 0.75 on a full turn.
    if (theta >= s + vrm::twoPi || theta < s) theta -= vrm::twoPi * std::floor((theta - s) / vrm::twoPi);
    if (s <= theta && theta <= s + fSweep) {
      const Vector2 p = FImpl(UnitParameter((theta - s) / fSweep));
      out.push_back(wantX ? p.x : p.y);
    }
  }

  double fStartAngle;
  double fSweep;
};

class CircleCurve : public ArcCurve {
 public:
  CircleCurve(Vector2 start, double radius, double startAngle, double sweep)
      : ArcCurve(Normalized(startAngle), sweep), fRadius(radius), fRecipRadius(1 / radius) {
    double sine, cosine;
    vrm::SinCos(startAngle, &sine, &cosine);
    // The centre is worked back from the start point, so that t = 0 lands on `start`.
    fCentre = start - Vector2(cosine, sine) * radius;
  }

 protected:
  Vector2 FImpl(UnitParameter t) const override {
    double sine, cosine;
    vrm::SinCos(Angle(t), &sine, &cosine);
    return fCentre + Vector2(cosine, sine) * fRadius;
  }
  void YgivenXImpl(double x, std::vector<double>& ys) const override {
    ys.clear();
    const double u = (x - fCentre.x) * fRecipRadius;
    // Written as a negated test so that a NaN u is rejected too, before it reaches Acos.
    if (!(std::fabs(u) <= 1)) return;
    const double theta = vrm::Acos(u);
    // Both theta and -theta have cosine u. At u = 1 they coincide, so a tangent point can be
    // listed twice.
    Place(theta, false, ys);
    Place(-theta, false, ys);
  }
  void XgivenYImpl(double y, std::vector<double>& xs) const override {
    xs.clear();
    const double u = (y - fCentre.y) * fRecipRadius;
    if (!(std::fabs(u) <= 1)) return;
    const double theta = vrm::Asin(u);
    Place(theta, true, xs);
    // The second angle with the same sine is pi - theta.
    Place(vrm::pi - theta, true, xs);
  }

 private:
  // Brings an angle outside [-pi, pi] into range by whole turns: 3 pi/2 gives floor(1.25) = 1 and
  // becomes -pi/2.
  static double Normalized(double s) {
    if (s < -vrm::pi || s > vrm::pi) s -= vrm::twoPi * std::floor((s + vrm::pi) / vrm::twoPi);
    return s;
  }

  double fRadius;
  double fRecipRadius;
  Vector2 fCentre;
};

class EllipseCurve : public ArcCurve {
 public:
  EllipseCurve(Vector2 start, double a, double b, double rotation, double startAngle, double sweep)
      : ArcCurve(startAngle, sweep) {
    double sinPhi, cosPhi;
    vrm::SinCos(rotation, &sinPhi, &cosPhi);
    fSin = Vector2(a * sinPhi, b * sinPhi);
    fCos = Vector2(a * cosPhi, b * cosPhi);
    // Offset reads fSin and fCos, so both must be set before this line.
    fCentre = start - Offset(startAngle);
  }

 protected:
  Vector2 FImpl(UnitParameter t) const override { return fCentre + Offset(Angle(t)); }
  void XgivenYImpl(double y, std::vector<double>& xs) const override {
    xs.clear();
    // d = P cos(theta) + Q sin(theta)
    Solve(y - fCentre.y, fSin.x, fCos.y, +1, true, xs);
  }
  void YgivenXImpl(double x, std::vector<double>& ys) const override {
    ys.clear();
    // d = P cos(theta) - Q sin(theta)
    Solve(x - fCentre.x, fCos.x, fSin.y, -1, false, ys);
  }

 private:
  // cos(theta)(a cos phi, a sin phi) + sin(theta)(-b sin phi, b cos phi)
  Vector2 Offset(double theta) const {
    double s, c;
    vrm::SinCos(theta, &s, &c);
    return Vector2(c * fCos.x - s * fSin.y, c * fSin.x + s * fCos.y);
  }
  // Solves d = P cos(theta) + sign * Q sin(theta) for u = cos(theta). Isolating the sine term and
  // squaring gives the quadratic below, but loses the sign of the sine, so each root is tried in
  // the original equation with theta0 and -theta0 and the smaller residual wins. With P = 0, Q =
  // 1, sign = +1 and d = -0.5, u is about 0.866 or -0.866; both times plus is 1 and minus is 0, so
  // -30 and -150 degrees are placed.
  void Solve(double d, double P, double Q, double sign, bool wantX, std::vector<double>& out) const {
    double roots[2];
    vrm::Quadratic(P * P + Q * Q, -2 * P * d, d * d - Q * Q, &roots[0], &roots[1]);
    for (double u : roots) {
      if (!(std::fabs(u) <= 1)) continue;
      const double theta0 = vrm::Acos(u);
      const double s0 = vrm::Sin(theta0);
      const double plus = P * u + sign * Q * s0 - d;
      const double minus = P * u - sign * Q * s0 - d;
      Place(std::fabs(minus) < std::fabs(plus) ? -theta0 : theta0, wantX, out);
    }
  }

  Vector2 fCentre;
  Vector2 fSin;  // (a sin phi, b sin phi)
  Vector2 fCos;  // (a cos phi, b cos phi)
};

class BezierCurve : public IParametricCurvePlus {
 public:
  BezierCurve(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3) : fP0(p0) {
    // Converts the control points to power form, fA u^3 + fB u^2 + fC u + fP0. The order matters:
    // fB uses fC, and fA uses both. Coordinates 0, 1, 2, 3 give fC = 3, fB = 0, fA = 0, which is
    // 3u.
    fC = (p1 - p0) * 3;
    fB = (p2 - p1) * 3 - fC;
    fA = p3 - p0 - fC - fB;
  }

 protected:
  Vector2 FImpl(UnitParameter t) const override {
    const double u = t.Value();
    return Vector2(((fA.x * u + fB.x) * u + fC.x) * u + fP0.x, ((fA.y * u + fB.y) * u + fC.y) * u + fP0.y);
  }
  void XgivenYImpl(double y, std::vector<double>& xs) const override {
    xs.clear();
    xs.reserve(3);
    Solve(fA.y, fB.y, fC.y, fP0.y - y, fA.x, fB.x, fC.x, fP0.x, xs);
  }
  void YgivenXImpl(double x, std::vector<double>& ys) const override {
    ys.clear();
    ys.reserve(3);
    Solve(fA.x, fB.x, fC.x, fP0.x - x, fA.y, fB.y, fC.y, fP0.y, ys);
  }

 private:
  // The first four coefficients belong to the known coordinate, with the target already subtracted
  // from the constant term, so their roots are the parameters sought. The last four evaluate the
  // other coordinate at each root in [0, 1]; a NaN root fails that test.
  static void Solve(double a, double b, double c, double d, double oa, double ob, double oc, double od,
                    std::vector<double>& out) {
    double r[3];
    vrm::Cubic(a, b, c, d, &r[0], &r[1], &r[2]);
    for (double t : r)
      if (t >= 0 && t <= 1) out.push_back(((oa * t + ob) * t + oc) * t + od);
  }

  Vector2 fP0, fA, fB, fC;
};

}  // namespace

ParametricCurvePlusPtr NewLine(Vector2 start, Vector2 end) { return std::make_shared<LineCurve>(start, end); }

ParametricCurvePlusPtr NewCircle(Vector2 start, double radius, vrm::Radians startAngle, vrm::Radians sweep) {
  return std::make_shared<CircleCurve>(start, radius, startAngle, sweep);
}

ParametricCurvePlusPtr NewEllipse(Vector2 start, double a, double b, vrm::Radians rotation, vrm::Radians startAngle,
                                  vrm::Radians sweep) {
  return std::make_shared<EllipseCurve>(start, a, b, rotation, startAngle, sweep);
}

ParametricCurvePlusPtr NewBezier(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3) {
  return std::make_shared<BezierCurve>(p0, p1, p2, p3);
}
