// Auxiliary latitudes: conformal, authalic, rectifying, parametric and geocentric.
#include "AuxiliaryLatitude.h"

#include <cmath>

#include "EllipticIntegrals.h"
#include "NumericalMethods.h"
#include "Transcendental.h"

namespace {

constexpr double kPiHalf = 1.5707963267948966;
constexpr double g = vrm::granularity;
// The iterations converge in a few steps; this bound only stops a runaway.
constexpr int kMaxSteps = 1000;

inline double K(const Moduli& m) { return m.k; }
inline double Kp(const Moduli& m) { return m.kp; }

// L(x) = ln((1 + x) / (1 - x)), odd in x and zero at 0. It grows without bound as x nears 1, so
// the formulas at the pole need k < 1.
inline double L(double x) { return vrm::Ln1PlusX1MinusX(x); }

// The ratio q/qp can round one unit past 1 at the poles.
inline double ClampUnit(double x) {
  // Without the clamp a ratio such as 1.0000000000000002 would lie outside the arcsine's domain.
  // NaN fails both comparisons and passes through unchanged.
  if (x > 1.0) return 1.0;
  if (x < -1.0) return -1.0;
  return x;
}

// Solves tan(pi/4 + phi/2) = t exp(k L(k sin phi) / 2), the relation of ToConformalLatitude turned
// round, by fixed-point steps from phi = chi. With k = 0 the exponential is 1 and the first step
// gives chi back. A NaN on the way, or no agreement within kMaxSteps, yields NaN.
double ConformalIteration(double chi, double k) {
  if (std::isnan(chi)) return chi;
  const double t = vrm::Tan(0.5 * chi + vrm::pi * 0.25);
  double phi = chi;
  for (int i = 0; i < kMaxSteps; ++i) {
    const double next = 2.0 * vrm::Atan(vrm::Exp(0.5 * k * L(k * vrm::Sin(phi))) * t) - kPiHalf;
    if (std::isnan(next)) return vrm::Nan;
    if (std::fabs(phi - next) <= 10.0 * g) return next;
    phi = next;
  }
  return vrm::Nan;
}

// Newton's method for the phi whose Q(phi) is qp sin(beta). The factor 1 - k^2 is divided out
// through rkp2, so the loop compares q with s / w + L(k s) / (2k) alone.
double AuthalicIteration(double beta, double qp, double k, double rkp2, double rk) {
  if (std::isnan(beta)) return vrm::Nan;
  const double q = vrm::Sin(beta) * qp * rkp2;
  double phi = vrm::Asin(beta / 2.0);
  double previous = vrm::Infinity;
  for (int i = 0; i < kMaxSteps; ++i) {
    double s, c;
    vrm::SinCos(phi, &s, &c);
    const double x = k * s;
    const double w = 1.0 - x * x;
    // The derivative of s / w + L(k s) / (2k) by phi is 2c / w^2, so the leading factor is its
    // reciprocal and delta is the full Newton step.
    const double delta = (w * w / (2.0 * c)) * (q - s / w - rk * 0.5 * L(x));
    phi = phi + delta;
    // There is no fixed tolerance: the loop ends once the squared step stops shrinking, with the
    // last step already added. The negated comparison is also true for NaN, which therefore ends
    // the loop at once.
    if (!(previous > delta * delta)) return phi;
    previous = delta * delta;
  }
  return vrm::Nan;
}

}  // namespace

// ---- conformal

ConformalLatitude::ConformalLatitude(const Moduli& moduli) : fModuli(moduli) {}

vrm::Radians ConformalLatitude::To(vrm::Radians phi) const { return ToConformalLatitude(phi, fModuli); }

vrm::Radians ConformalLatitude::From(vrm::Radians chi) const { return ConformalIteration(chi, K(fModuli)); }

vrm::Radians ToConformalLatitude(vrm::Radians phi, const Moduli& moduli) {
  // At the north pole 1 - s is zero and the quotient below would divide by it; both poles map to
  // themselves.
  if (std::fabs(phi) == kPiHalf) return phi;
  const double k = K(moduli);
  const double s = vrm::Sin(phi);
  return 2.0 * vrm::Atan(std::sqrt((1.0 + s) / (1.0 - s) * vrm::Exp(-k * L(k * s)))) - kPiHalf;
}

vrm::Radians FromConformalLatitude(vrm::Radians chi, const Moduli& moduli) {
  if (std::fabs(chi) == kPiHalf) return chi;
  return ConformalIteration(chi, K(moduli));
}

// ---- authalic

AuthalicLatitude::AuthalicLatitude(const Moduli& moduli) {
  fK = K(moduli);
  fK2 = fK * fK;
  fKp2 = Kp(moduli) * Kp(moduli);
  fR2K = 1.0 / (2.0 * fK);
  fRKp2 = 1.0 / fKp2;
  fRK = 1.0 / fK;
  // Q at the pole, where s = 1: the second term of Q times 1 - k^2 becomes exactly 1.
  fQp = L(fK) * fKp2 * fR2K + 1.0;
  fRQp = 1.0 / fQp;
}

double AuthalicLatitude::Q(vrm::Radians phi) const {
  const double s = vrm::Sin(phi);
  return (L(s * fK) * fR2K + s / (1.0 - fK2 * s * s)) * fKp2;
}

double AuthalicLatitude::Rq() const { return std::sqrt(fQp / 2.0); }

vrm::Radians AuthalicLatitude::To(vrm::Radians phi) const { return vrm::Asin(ClampUnit(Q(phi) * fRQp)); }

vrm::Radians AuthalicLatitude::From(vrm::Radians beta) const {
  return AuthalicIteration(beta, fQp, fK, fRKp2, fRK);
}

vrm::Radians ToAuthalicLatitude(vrm::Radians phi, const Moduli& moduli) {
  const AuthalicLatitude authalic(moduli);
  return vrm::Asin(ClampUnit(authalic.Q(phi) / authalic.Qp()));
}

vrm::Radians FromAuthalicLatitude(vrm::Radians beta, const Moduli& moduli) {
  const double k = K(moduli);
  const double kp2 = Kp(moduli) * Kp(moduli);
  // The same qp as in the AuthalicLatitude constructor, computed here without building an object.
  const double qp = 1.0 + (1.0 / (2.0 * k)) * (L(k) * kp2);
  return AuthalicIteration(beta, qp, k, 1.0 / kp2, 1.0 / k);
}

// ---- rectifying

namespace {

// Has its zero where To(phi) equals mu. The converter is borrowed and must outlive this object.
class MRootFunction : public ScalarFunction {
 public:
  MRootFunction(double mu, const RectifyingLatitude* converter) : fMu(mu), fConverter(converter) {}
  double operator()(double phi) const override { return fMu - fConverter->To(phi); }

 private:
  double fMu;
  const RectifyingLatitude* fConverter;
};

// Length from the equator to phi, negative to the south. The subtracted term vanishes at the
// equator and the poles, so at pi/2 the arc is the complete integral E.
double MeridianArc(const Moduli& moduli, double phi) {
  Moduli local(K(moduli), Kp(moduli));
  local.Rectify();
  const double k2 = K(moduli) * K(moduli);
  const double kp = Kp(moduli);
  double s, c;
  vrm::SinCos(phi, &s, &c);
  return LegendreEllipticE(local, phi) - k2 * s * c / std::sqrt(kp * kp + k2 * c * c);
}

}  // namespace

RectifyingLatitude::RectifyingLatitude(const Moduli& moduli) : fE(vrm::Nan) {
  fK = K(moduli);
  fK2 = fK * fK;
  fKp = Kp(moduli);
  fE = LegendreEllipticE(moduli, kPiHalf);
  fTwoEOverPi = 2.0 * fE / vrm::pi;
  fPiOverTwoE = vrm::pi / (2.0 * fE);
}

double RectifyingLatitude::M(vrm::Radians phi) const { return MeridianArc(Moduli(fK, fKp), phi); }

vrm::Radians RectifyingLatitude::To(vrm::Radians phi) const { return M(phi) * fPiOverTwoE; }

vrm::Radians RectifyingLatitude::From(vrm::Radians mu) const {
  if (std::isnan(mu)) return vrm::Nan;
  // The third flattening (1 - k') / (1 + k'). For k^2 = 0.36, k' is 0.8 and n = 0.2 / 1.8 = 0.111.
  const double n = vrm::OneMinusSqrt1MinusX(fK2) / (std::sqrt(1.0 - fK2) + 1.0);
  const double n2 = n * n, n3 = n2 * n, n4 = n3 * n;
  double guess = mu + (1.5 * n - 27.0 / 32.0 * n3) * vrm::Sin(2.0 * mu) +
                 (21.0 / 16.0 * n2 - 55.0 / 32.0 * n4) * vrm::Sin(4.0 * mu) +
                 (151.0 / 96.0 * n3) * vrm::Sin(6.0 * mu) + (1097.0 / 512.0 * n4) * vrm::Sin(8.0 * mu);
  // The truncated series can overshoot near a pole, and the starting guess has to stay inside the
  // bracket passed to Root.
  if (guess > kPiHalf) guess = kPiHalf;
  if (guess < -kPiHalf) guess = -kPiHalf;
  const MRootFunction f(mu, this);
  // For |mu| <= pi/2 the function is not negative at the lower end and not positive at the upper
  // one, so the bracket holds the root.
  return Root(-kPiHalf, guess, kPiHalf, 100.0 * g, f, vrm::Nan, vrm::Nan);
}

vrm::Radians RectifyingLatitude::MInv(vrm::Radians m) const { return From(m * fPiOverTwoE); }

// Computes the complete integral on each call, which a RectifyingLatitude object does once in its
// constructor.
vrm::Radians ToRectifyingLatitude(vrm::Radians phi, const Moduli& moduli) {
  const double e = LegendreEllipticE(moduli, kPiHalf);
  return MeridianArc(moduli, phi) * (vrm::pi / (2.0 * e));
}

vrm::Radians FromRectifyingLatitude(vrm::Radians mu, const Moduli& moduli) {
  const RectifyingLatitude rectifying(moduli);
  return rectifying.From(mu);
}

// ---- parametric and geocentric

ParametricLatitude::ParametricLatitude(const Moduli& moduli) : fKp(Kp(moduli)), fRKp(1.0 / Kp(moduli)) {}
// For k' = 0.8 a latitude of 45 degrees gives atan(0.8) = 38.66 degrees.
vrm::Radians ParametricLatitude::To(vrm::Radians phi) const { return vrm::Atan(fKp * vrm::Tan(phi)); }
vrm::Radians ParametricLatitude::From(vrm::Radians x) const { return vrm::Atan(vrm::Tan(x) * fRKp); }

vrm::Radians ToParametricLatitude(vrm::Radians phi, const Moduli& moduli) {
  return vrm::Atan(Kp(moduli) * vrm::Tan(phi));
}
vrm::Radians FromParametricLatitude(vrm::Radians x, const Moduli& moduli) {
  return vrm::Atan(vrm::Tan(x) / Kp(moduli));
}

GeocentricLatitude::GeocentricLatitude(const Moduli& moduli)
    : fKp2(Kp(moduli) * Kp(moduli)), fRKp2(1.0 / (Kp(moduli) * Kp(moduli))) {}
// The same form with k' squared: for k' = 0.8, 45 degrees gives atan(0.64) = 32.62 degrees.
vrm::Radians GeocentricLatitude::To(vrm::Radians phi) const { return vrm::Atan(fKp2 * vrm::Tan(phi)); }
vrm::Radians GeocentricLatitude::From(vrm::Radians psi) const { return vrm::Atan(vrm::Tan(psi) * fRKp2); }

vrm::Radians ToGeocentricLatitude(vrm::Radians phi, const Moduli& moduli) {
  const double kp2 = Kp(moduli) * Kp(moduli);
  return vrm::Atan(kp2 * vrm::Tan(phi));
}
vrm::Radians FromGeocentricLatitude(vrm::Radians psi, const Moduli& moduli) {
  const double kp2 = Kp(moduli) * Kp(moduli);
  return vrm::Atan(vrm::Tan(psi) / kp2);
}
