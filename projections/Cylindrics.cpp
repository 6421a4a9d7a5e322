// Cylindric projections: plate carrée in its spherical, ellipsoidal and transverse
// (Cassini-Soldner) aspects, the equidistant cylindric and "Gall isographic", the
// geographic projection, the cylindric equal-area and its eight presets, the central
// cylindric and "Vetch", and the simple cylindrics (Miller, Braun, Gall stereographic,
// BSAM, Patterson, Pavlov, Karchenko-Shabanova, Urmayev III).
#include "Cylindrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "BoundingPlaneCurves.h"
#include "EllipticIntegrals.h"
#include "GeographicRange.h"
#include "IPlanePath.h"
#include "Interruption.h"
#include "ProjectionClass.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "ThreadStuff.h"
#include "Transcendental.h"
#include "UserPathSpec.h"
#include "Geodesics.h"
#include "ProjectionOutlines.h"
#include "NumericalInverse.h"

namespace {

// A root counts only with a small residual.
constexpr double kRootResidual = 1e-9;
constexpr double kRootTolerance = 1e-12;

// The root finder's answer, polished by Newton steps on a difference quotient while
// they shrink the residual (the longitude integral is steep near its foot point). The
// caller may know f at the ends.
double CheckedRoot(double lo, double guess, double hi, const ScalarFunction& f, double fLo = vrm::Nan,
                   double fHi = vrm::Nan) {
  double x = Root(lo, guess, hi, kRootTolerance, f, fLo, fHi), fx = f(x);
  for (int i = 0; i < 16 && std::fabs(fx) > 1e-15; ++i) {
    const double h = std::fmax(1e-12, 1e-9 * std::fabs(x));
    const double x2 = x + h <= hi ? x + h : x - h;
    const double slope = (f(x2) - fx) / (x2 - x);
    if (!std::isfinite(slope) || slope == 0) break;
    const double next = std::fmin(std::fmax(x - fx / slope, lo), hi), fNext = f(next);
    if (!(std::fabs(fNext) < std::fabs(fx))) break;
    x = next;
    fx = fNext;
  }
  return std::fabs(fx) <= kRootResidual ? x : vrm::Nan;
}

PlanePathListPtr OneWritablePath(const std::shared_ptr<IPlanePath::IWritable>& path) {
  return IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path));
}

// Closed-form first partials of a plate carrée's forward transformation.
class FixedPartialsAnalyzer : public ClosedFormPartials {
 public:
  FixedPartialsAnalyzer(const ForwardTransformation& f, double e, double kp2)
      : ClosedFormPartials(f, e * e), fE(e), fKp2(kp2) {}
  std::shared_ptr<IProjectionAnalyzer> Clone() const override {
    return std::make_shared<FixedPartialsAnalyzer>(*this);
  }

 protected:
  void FirstPartials(const Spherical& p, double partials[4]) const override {
    const double s = fE * std::sin(p.phi), w = 1 - s * s;
    partials[0] = 0;
    partials[1] = 1;
    partials[2] = fKp2 / (w * std::sqrt(w));
    partials[3] = 0;
  }

 private:
  double fE, fKp2;
};

constexpr IProjection::Version kDescriptorVersion = 768;

ProjectionCenter Centre(double spin = 0) {
  return ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(spin));
}

}  // namespace

// ---- shared helpers ----

double CycleShiftedLongitudeOf(double lambda, int32_t cycle) {
  if (lambda < -vrm::pi || lambda > vrm::pi) lambda -= vrm::twoPi * std::floor((lambda + vrm::pi) / vrm::twoPi);
  const uint32_t n = (uint32_t(cycle) + 1) >> 1;
  const bool odd = (cycle & 1) != 0;
  const double s = odd != (lambda > 0) ? 1.0 : -1.0;
  return lambda + s * n * vrm::twoPi;
}

std::shared_ptr<IProjectionFactory> PresetFactory(
    const ProjectionDescriptorPtr& parent, std::optional<double> parallel, ProjectionNameListPtr monikers,
    ProjectionNameListPtr menuMonikers,
    const std::function<ProjectionInvariants(const ProjectionParameterArray&)>& invariants,
    std::optional<ProjectionCenter> centre, ProjectionTraitsSet traits) {
  const std::shared_ptr<IProjectionFactory> factory = parent->DefaultAspect()->Clone();
  const std::shared_ptr<ProjectionParameterArray> parameters = factory->GetDefaultParameters()->Clone();
  if (parallel) {
    auto value = std::dynamic_pointer_cast<LatitudeParameterValue>((*parameters)[0]->Clone());
    value->Set(vrm::Degrees(*parallel));
    (*parameters)[0] = value;
  }
  const std::shared_ptr<const Aspect> aspect = factory->GetAspect();
  factory->Initialize(kDescriptorVersion, aspect->GetProjectionAspect(), *aspect->GetAspectDatum(), parameters,
                      std::move(monikers), std::move(menuMonikers), invariants(*parameters),
                      factory->DefaultBoundary(), factory->DefaultPolicy(), centre ? *centre : factory->DefaultCenter(),
                      traits, factory->DefaultInterruption(), factory->DefaultPrimeMeridian(), nullptr);
  return factory;
}

// ---- plate carrée: spherical equatorial aspect ----

class PlateCarreeEquatorialAnalyzer : public FixedPartialsAnalyzer {
 public:
  explicit PlateCarreeEquatorialAnalyzer(const ForwardTransformation& f) : FixedPartialsAnalyzer(f, 0, 1) {}
};

PlateCarreeEquatorial::PlateCarreeEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                             const ProjectionCenter& centerSetting,
                                             std::shared_ptr<const ProjectionParameterArray> parameters,
                                             ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  SetBoundariesImpl();
}

PlateCarreeEquatorial::PlateCarreeEquatorial(const PlateCarreeEquatorial& source) : Projection(source) {
  SetBoundariesImpl();
}

Vector2 PlateCarreeEquatorial::FImpl(const SphericalCycle& p) const {
  return Vector2(CycleShiftedLongitude(p.lambda, p.cycle), p.phi);
}

namespace {
// Within 1e-12 outside [-limit, limit] the value is clamped; further out it is NaN.
double ClampWithin(double v, double limit) {
  constexpr double kTolerance = 1e-12;
  if (v > limit) return v < limit + kTolerance ? limit : vrm::Nan;
  if (v < -limit) return v > -limit - kTolerance ? -limit : vrm::Nan;
  return v;
}
}  // namespace

SphericalCycle PlateCarreeEquatorial::FImpl(const Vector2& p) const {
  const double phi = ClampWithin(p.y, vrm::piHalf), lambda = ClampWithin(p.x, vrm::pi);
  if (std::isnan(phi) || std::isnan(lambda)) return SphericalCycle(vrm::Nan, vrm::Nan);
  return SphericalCycle(phi, lambda);
}

void PlateCarreeEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<const IProjectionAnalyzer> PlateCarreeEquatorial::MakeAnalyzerImpl() const {
  return std::make_shared<PlateCarreeEquatorialAnalyzer>(*this);
}

std::shared_ptr<IProjection> PlateCarreeEquatorial::CloneImpl() const {
  return std::make_shared<PlateCarreeEquatorial>(*this);
}

// ---- plate carrée: ellipsoidal equatorial aspect ----

class PlateCarreeEllipsoidalEquatorialAnalyzer : public FixedPartialsAnalyzer {
 public:
  using FixedPartialsAnalyzer::FixedPartialsAnalyzer;
};

PlateCarreeEllipsoidalEquatorial::PlateCarreeEllipsoidalEquatorial(
    std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter, const ProjectionCenter& centerSetting,
    std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fModuli(0, 1),
      fKp2(1),
      fRectifying(Const().datum->Eccentricity()),
      fMuScale(1) {
  fModuli = Const().datum->Eccentricity();
  fKp2 = fModuli.kp * fModuli.kp;
  fMuScale = vrm::piHalf / fRectifying.Mp();
  SetBoundariesImpl();
}

PlateCarreeEllipsoidalEquatorial::PlateCarreeEllipsoidalEquatorial(const PlateCarreeEllipsoidalEquatorial& source)
    : PlateCarreeEllipsoidalEquatorial(source.Const().datum, source.Const().aspectCenter, source.Const().centerSetting,
                                       source.Const().parameters, source.Const().traits) {}

Vector2 PlateCarreeEllipsoidalEquatorial::FImpl(const SphericalCycle& p) const {
  return Vector2(CycleShiftedLongitude(p.lambda, p.cycle), fRectifying.M(p.phi));
}

SphericalCycle PlateCarreeEllipsoidalEquatorial::FImpl(const Vector2& p) const {
  const double mp = fRectifying.Mp();
  // Both bounding meridians: the forward maps +180 degrees to x = pi.
  if (!(p.y >= -mp && p.y <= mp && p.x >= -vrm::pi && p.x <= vrm::pi)) return SphericalCycle(vrm::Nan, vrm::Nan);
  return SphericalCycle(fRectifying.From(p.y * fMuScale), p.x);
}

void PlateCarreeEllipsoidalEquatorial::SetBoundariesImpl() {
  const double mq = fRectifying.Mp();
  const Vector2 corners[4] = {Vector2(-vrm::pi, -mq), Vector2(-vrm::pi, mq), Vector2(vrm::pi, mq),
                              Vector2(vrm::pi, -mq)};
  const std::shared_ptr<IPlanePath::ITestable> path = IPlanePath::NewTestable();
  for (int i = 0; i < 4; ++i) path->Add(NewLine(corners[i], corners[(i + 1) % 4]));
  path->EndPath();
  SetBounds(IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::ITestable>>>(1, path)));
}

std::shared_ptr<const IProjectionAnalyzer> PlateCarreeEllipsoidalEquatorial::MakeAnalyzerImpl() const {
  return std::make_shared<PlateCarreeEllipsoidalEquatorialAnalyzer>(*this, fModuli.k, fKp2);
}

std::shared_ptr<IProjection> PlateCarreeEllipsoidalEquatorial::CloneImpl() const {
  return std::make_shared<PlateCarreeEllipsoidalEquatorial>(*this);
}

// ---- plate carrée: transverse aspect (Cassini-Soldner) ----

double CassiniQuarterLength(double phi1, double e2, double kp) {
  const double w = kp * std::tan(std::fabs(phi1));
  const double c = w == 0 ? 1.0 : std::isinf(w) ? 0.0 : 1 / std::sqrt(1 + w * w);
  const double q = 1 - e2 * c * c;
  const double kc2 = (1 - e2) / q;
  return std::sqrt(q) * BulirschCElliptic(std::sqrt(kc2), 1, 1, kc2);
}

// With p = cos phi / W and p1 = cos phi1 / W1, p^2 - p1^2 = k'^2 (sin^2 phi1 - sin^2 phi) /
// (W W1)^2, so tau = sqrt(sin^2 phi1 - sin^2 phi) / (W1 sin phi), sqrt(1 - k^2 p1^2) = k' / W1
// and kc = W1: written so, nothing cancels for foot points near the equator. The gap
// d = sin^2 phi1 - sin^2 phi comes from the caller, who can form it without cancellation.
namespace cassini {
double DistanceOfGap(double sinPhi, double sinPhi1, double d, const Moduli& moduli) {
  const double k2 = moduli.k * moduli.k, kp = moduli.kp;
  const double w1 = std::sqrt(1 - k2 * sinPhi1 * sinPhi1);
  double tau = 0;
  if (d != 0) tau = sinPhi == 0 ? vrm::Infinity : std::sqrt(d) / (w1 * sinPhi);
  const double s = kp / w1, kc = w1;
  if (std::isinf(tau)) return s * BulirschCElliptic(kc, 1, 1, kc * kc);
  return s * BulirschElliptic(std::fabs(tau), kc, 1, kc * kc);
}
}  // namespace cassini

double PhiIntegral(double phi, double phi1, const Moduli& moduli) {
  const double sinPhi = std::sin(phi), sinPhi1 = std::sin(phi1);
  return cassini::DistanceOfGap(sinPhi, sinPhi1, (sinPhi1 - sinPhi) * (sinPhi1 + sinPhi), moduli);
}

// With p1^2 = cos^2 phi1 / W1^2 and Q = 1 - e^2 p1^2 = (1 - e^2) / W1^2, the characteristic
// n = (1 - p1^2) / Q is exactly sin^2 phi1, kc = W1, 1 - n = cos^2 phi1 and the factor
// (1 - e^2) sqrt(p1^2 / Q) = k' cos phi1: written so, nothing cancels near the equator.
// The foot point's term is then always the complete integral.
namespace {
double LambdaIntegralOfGap(double sinPhi1, double cosPhi1, double sinPhi, double d, double e) {
  const double kc = std::sqrt(1 - e * e * sinPhi1 * sinPhi1), pp = cosPhi1 * cosPhi1;
  // A foot point at the pole: the geodesic is the meridian 90 degrees away.
  if (!(pp > 0)) return vrm::piHalf;
  const double complete = BulirschCElliptic(kc, pp, 1, 1);
  const double point = d > 0 ? BulirschThirdElliptic(sinPhi / std::sqrt(d), kc, pp) : complete;
  return std::sqrt((1 - e) * (1 + e)) * cosPhi1 * (complete - point);
}
}  // namespace

double LambdaIntegral(double phi1, double sinPhi, double e) {
  const double sinPhi1 = std::sin(phi1);
  return LambdaIntegralOfGap(sinPhi1, std::cos(phi1), sinPhi, (sinPhi1 - sinPhi) * (sinPhi1 + sinPhi), e);
}

namespace cassini {

FootGap InverseGap(double sinPhi1, double cosPhi1, double theta) {
  const double w = sinPhi1 * std::sin(theta), sinPhi = sinPhi1 * std::cos(theta);
  return {sinPhi1, cosPhi1, sinPhi, std::sqrt(cosPhi1 * cosPhi1 + w * w), w * w};
}

// The distance over k' is the integral of W1 / W^3 in theta, W^2 = 1 - g cos^2 theta with
// g = e^2 sin^2 phi1: theta (1 + sum alpha_m g^m) + sum_j A_j(g) sin 2j theta, A_j = g^j times
// its row, through g^10: below 2^-64 of it while e^2 <= 0.015.
constexpr double kSeriesLimit = 0.015;
constexpr double kThetaTerms[10] = {0.25, 0.203125, 0.17578125, 0.15728759765625, 0.1436920166015625,
                                    0.13314533233642578, 0.12465023994445801, 0.11761459056288004,
                                    0.11166141391731799, 0.10653766612813342};
constexpr double kSineTerms[55] = {
    // j = 1
    0.375, 0.28125, 0.2314453125, 0.199951171875, 0.17795562744140625, 0.16157341003417969, 0.14880993962287903,
    0.13852941244840622, 0.13003433018457144, 0.12287097997614183,
    // j = 2
    0.05859375, 0.0732421875, 0.07598876953125, 0.0748443603515625, 0.072374939918518066, 0.06952241063117981,
    0.066656609997153282, 0.063923138659447432, 0.061373635635391111,
    // j = 3
    0.011393229166666666, 0.019938151041666668, 0.025412241617838543, 0.028761227925618488, 0.030733694632848103,
    0.031820846100648247, 0.032334941206499934, 0.032475201005581766,
    // j = 4
    0.00240325927734375, 0.0054073333740234375, 0.0082086324691772461, 0.010568708181381226, 0.012468638364225626,
    0.013961632386781275, 0.015116684116946999,
    // j = 5
    0.00052871704101562498, 0.0014539718627929687, 0.0025651037693023683, 0.0037123784422874451,
    0.0048099337611347435, 0.0058154875296168029,
    // j = 6
    0.00011932849884033203, 0.0003878176212310791, 0.00078016333281993866, 0.0012554130516946316,
    0.0017753571137291146,
    // j = 7
    2.7396849223545621e-05, 0.00010273818458829607, 0.00023217759527532117, 0.00041150121043236662,
    // j = 8
    6.367627065628767e-06, 2.706241502892226e-05, 6.7888190642406698e-05,
    // j = 9
    1.49364091662897e-06, 7.0947943539876078e-06,
    // j = 10
    3.5287266655359415e-07};

// Newton's method on that series from the sphere's theta, where it is exact; the residual
// (theta - D / k') + its small rest keeps the root to the rounding of D / k'. Three steps.
double InverseAngle(double sinPhi1, double, double distance, double r, const Moduli& moduli) {
  const double e2 = moduli.k * moduli.k;
  if (!(e2 <= kSeriesLimit)) return vrm::Nan;
  check_current_thread_cancel_flag();
  const double g = e2 * sinPhi1 * sinPhi1, target = distance / moduli.kp, w1 = std::sqrt(1 - g);
  double alpha = 0, a[10];
  for (int m = 9; m >= 0; --m) alpha = g * (kThetaTerms[m] + alpha);
  for (int j = 1, row = 0; j <= 10; row += 11 - j, ++j) {
    double sum = 0;
    for (int m = 10 - j; m >= 0; --m) sum = kSineTerms[row + m] + g * sum;
    a[j - 1] = sum;
  }
  double gj = g;
  for (int j = 0; j < 10; ++j, gj *= g) a[j] *= gj;
  double theta = vrm::piHalf * distance / r;
  for (int i = 0; i < 8; ++i) {
    const double s = std::sin(theta), c = std::cos(theta);
    const double s2 = 2 * s * c, c2 = (c - s) * (c + s);
    const double w2 = 1 - g * c * c;
    const double step =
        ((theta - target) + (theta * alpha + ClenshawSineSum(s2, c2, a))) * (w2 * std::sqrt(w2)) / w1;
    theta = std::fmin(std::fmax(theta - step, 0.0), vrm::piHalf);
    if (!(std::fabs(step) > 1e-8 * theta)) return std::isnan(step) ? vrm::Nan : theta;
  }
  return vrm::Nan;
}

FootGap ForwardGap(double sinA, double cosA, double theta) {
  const double w = cosA * std::sin(theta);
  return {std::sqrt(sinA * sinA + w * w), cosA * std::cos(theta), sinA, cosA, w * w};
}

// G(q) = 1 / (1 + r (sqrt(1 + q) - 1)), r = (1 - f) / (2 - f), is the integrand with q = k^2 cos^2 t;
// its power series in q, and cos^(2m) t = 4^-m (C(2m, m) + 2 sum_l C(2m, m - l) cos 2lt), give the
// cosine series' rows. The first term left out, in k^16, moves lambda by at most 1.5e-19 while
// e^2 <= 0.015 (1e-22 on WGS 84). The flattening comes from e alone, as the longitude integral's
// k' does: f is the small difference 1 - k', and a k' rounded apart from e would move it by 1e-14
// of itself.
LongitudeSeries::LongitudeSeries(const Moduli& moduli)
    : fServes(moduli.k * moduli.k <= kSeriesLimit),
      fE2(moduli.k * moduli.k),
      fKp(std::sqrt((1 - moduli.k) * (1 + moduli.k))),
      fF(fE2 / (1 + fKp)) {
  if (!fServes) return;
  const double r = fKp / (1 + fKp);
  double s[kOrder + 1] = {0}, g[kOrder + 1] = {1};
  for (int m = 1; m <= kOrder; ++m) s[m] = (m == 1 ? 1.0 : s[m - 1]) * (1.5 - m) / m;
  for (int m = 1; m <= kOrder; ++m) {
    double sum = 0;
    for (int i = 1; i <= m; ++i) sum += s[i] * g[m - i];
    g[m] = -r * sum;
  }
  for (int m = 0; m <= kOrder; ++m) {
    const double scale = std::ldexp(g[m], -2 * m);
    for (int l = 0; l <= m; ++l) {
      double binomial = 1;  // C(2m, m - l)
      for (int i = 1; i <= m - l; ++i) binomial = binomial * (m + l + i) / i;
      fCosine[l][m - l] = scale * binomial * (l == 0 ? 1 : 2);
      if (l > 0) fSine[l][m - l] = fCosine[l][m - l] / (2 * l);
    }
  }
}

// With cos phi1 = cos A cos theta (ForwardGap's theta): omega = atan2(sin theta, sin A cos theta),
// tau = atan2(cos A sin theta, sin A W1) and k^2 = e^2 sin^2 phi1 / W1^2. From the sphere's theta,
// Newton's steps on lambda(theta); the slope takes J's dependence on k^2 to first order.
double LongitudeSeries::Angle(double sinA, double cosA, double lambda) const {
  if (!fServes) return vrm::Nan;
  check_current_thread_cancel_flag();
  const double sinA2 = sinA * sinA;
  const double sl = std::sin(lambda), cl = std::cos(lambda);
  // Beside the equator towards lambda = pi/2 the sphere's theta starts far below the root, and the
  // first steps only double it.
  double theta = std::atan2(sinA * sl, cl);
  for (int i = 0; i < 24; ++i) {
    const double st = std::sin(theta), ct = std::cos(theta);
    const double u = cosA * st, s12 = sinA2 + u * u, w12 = 1 - fE2 * s12, w1 = std::sqrt(w12);
    const double v = sinA * w1, c1 = cosA * ct;
    // omega - lambda from the tangent of the difference, its numerator's products exact: near the
    // root the two nearly cancel.
    const double p = sinA * ct, pe = std::fma(sinA, ct, -p);
    const double t1 = st * cl, e1 = std::fma(st, cl, -t1), t2 = p * sl, e2 = std::fma(p, sl, -t2);
    const double dOmega = std::atan2((t1 - t2) + ((e1 - e2) - pe * sl), p * cl + st * sl);
    const double tau = std::atan2(u, v);
    const double k2 = fE2 * s12 / w12, q = v * v + u * u;
    double a0 = 0, b[kOrder];
    for (int m = kOrder; m >= 0; --m) a0 = fCosine[0][m] + k2 * a0;
    double kl = k2;
    for (int l = 1; l <= kOrder; ++l, kl *= k2) {
      double sum = 0;
      for (int m = kOrder - l; m >= 0; --m) sum = fSine[l][m] + k2 * sum;
      b[l - 1] = sum * kl;
    }
    const double s2 = 2 * u * v / q, c2 = (v - u) * (v + u) / q;
    const double j = a0 * tau + ClenshawSineSum(s2, c2, b);
    const double correction = fF * (c1 / w1) * j, residual = dOmega - correction;
    const double g = (1 + fKp) / (1 + fKp * std::sqrt(1 + k2 * (v * v) / q));
    const double correctionSlope = fF * (fKp * fKp * u * j / (w12 * w1) - c1 * c1 * g * sinA / (w12 * s12) +
                                         fE2 * c1 * c1 * u * (2 * tau + s2) / (8 * w12 * w12 * w1));
    const double slope = sinA / s12 + correctionSlope;
    const double step = residual / slope;
    if (std::isnan(step)) return vrm::Nan;
    const double last = theta;
    theta = std::fmin(std::fmax(theta - step, 0.0), vrm::piHalf);
    if (!(std::fabs(step) > 1e-10 * theta)) {
      // One more step on the residual at the answer, its spherical part in long double: the
      // roundings of theta's sine and cosine and of lambda's would each move theta by about an ulp.
      // The correction moves on by its slope over the last step.
      if (theta == 0 || theta == vrm::piHalf) return theta;
      long double st2, ct2;
      sincosl(theta, &st2, &ct2);
      const long double rest = (atan2l(st2, sinA * ct2) - lambda) - correction + correctionSlope * (theta - last);
      return double(theta - rest / slope);
    }
  }
  return vrm::Nan;
}

}  // namespace cassini

namespace {

using cassini::FootGap;
using cassini::ForwardGap;

class ForwardGapDifference : public ScalarFunction {
 public:
  ForwardGapDifference(double sinA, double cosA, double e, double lambda)
      : fSinA(sinA), fCosA(cosA), fE(e), fLambda(lambda) {}
  double operator()(double theta) const override {
    const FootGap g = ForwardGap(fSinA, fCosA, theta);
    return LambdaIntegralOfGap(g.sinPhi1, g.cosPhi1, g.sinPhi, g.d, fE) - fLambda;
  }

 private:
  double fSinA, fCosA, fE, fLambda;
};

class InverseGapDifference : public ScalarFunction {
 public:
  InverseGapDifference(double sinPhi1, double cosPhi1, double distance, const Moduli& moduli)
      : fSinPhi1(sinPhi1), fCosPhi1(cosPhi1), fDistance(distance), fModuli(moduli) {}
  double operator()(double theta) const override {
    const FootGap g = cassini::InverseGap(fSinPhi1, fCosPhi1, theta);
    return cassini::DistanceOfGap(g.sinPhi, g.sinPhi1, g.d, fModuli) - fDistance;
  }

 private:
  double fSinPhi1, fCosPhi1, fDistance;
  Moduli fModuli;
};

}  // namespace

double cassini::SearchedAngle(double sinPhi1, double cosPhi1, double distance, double r, const Moduli& moduli) {
  const InverseGapDifference difference(sinPhi1, cosPhi1, distance, moduli);
  return CheckedRoot(0, vrm::piHalf * distance / r, vrm::piHalf, difference);
}

double cassini::SearchedFootAngle(double a, double sinA, double cosA, double lambda, double e) {
  const double az =
      SphericalDistance(Spherical(0, vrm::piHalf - 4 * vrm::granularity)).Azimuth(Spherical(a, lambda));
  const double start = std::fmin(std::fmax(std::acos(std::fabs(std::sin(az))), a), vrm::piHalf);
  // At theta = 0 the foot point is the point itself: the difference is exactly -lambda.
  const ForwardGapDifference difference(sinA, cosA, e, lambda);
  return CheckedRoot(0, std::acos(std::fmin(std::cos(start) / cosA, 1.0)), vrm::piHalf, difference, -lambda,
                     difference(vrm::piHalf));
}

Vector2 CassiniBound::FImpl(UnitParameter t) const {
  const double tt = fSign < 0 ? double(UnitInterval(1 - double(t))) : double(t);
  const double u = tt > 0.5 ? 1 - tt : tt;
  const double v = u > 0.25 ? 0.5 - u : u;
  const double phi1 = vrm::twoPi * v;
  const double mp = fRectifying.Mp();
  double m = fRectifying.M(phi1);
  if (tt <= 0.25 || tt >= 0.75) m = 2 * mp - m;
  return Vector2(tt >= 0.5 ? m : -m, fSign * CassiniQuarterLength(phi1, fE2, fKp));
}

PlateCarreeCassini::PlateCarreeCassini(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                       const ProjectionCenter& centerSetting,
                                       std::shared_ptr<const ProjectionParameterArray> parameters,
                                       ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fModuli(0, 1),
      fE2(0),
      fR0(vrm::piHalf),
      fRectifying(Const().datum->Eccentricity()),
      fLongitude(Const().datum->Eccentricity()) {
  fModuli = Const().datum->Eccentricity();
  fE2 = Const().datum->ESquared();
  fR0 = CassiniQuarterLength(0, fE2, fModuli.kp);
  SetBoundariesImpl();
}

PlateCarreeCassini::PlateCarreeCassini(const PlateCarreeCassini& source)
    : PlateCarreeCassini(source.Const().datum, source.Const().aspectCenter, source.Const().centerSetting,
                         source.Const().parameters, source.Const().traits) {}

// The equator beyond 90 degrees on either side is the seam, the images x = +-2 mp.
bool PlateCarreeCassini::InDomainImpl(const SphericalCycle& p) const { return InStandardGeographicRange(p); }

Vector2 PlateCarreeCassini::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return Vector2();
  const double a = std::fabs(p.phi), l = std::fabs(p.lambda);
  const double bigLambda = l <= vrm::piHalf ? l : vrm::pi - l;
  const double mp = fRectifying.Mp();
  double x, y;
  if (bigLambda == 0) {
    // On the central meridian.
    x = -fRectifying.M(a);
    y = 0;
  } else if (bigLambda == vrm::piHalf) {
    x = -mp;
    y = mp - fRectifying.M(a);
  } else if (a == vrm::piHalf) {
    // The pole is every meridian's foot point: it maps to the end of the central meridian.
    x = -mp;
    y = 0;
  } else if (a > 1e-6) {
    const double sinA = std::sin(a), cosA = std::cos(a);
    double theta = fLongitude.Angle(sinA, cosA, bigLambda);
    if (std::isnan(theta)) theta = cassini::SearchedFootAngle(a, sinA, cosA, bigLambda, fModuli.k);
    if (std::isnan(theta)) return Vector2();
    const FootGap g = ForwardGap(sinA, cosA, theta);
    x = -fRectifying.M(std::atan2(g.sinPhi1, g.cosPhi1));
    y = cassini::DistanceOfGap(g.sinPhi, g.sinPhi1, g.d, fModuli);
  } else {
    // Near the equator the root is ill-conditioned: interpolate towards the equator.
    const Vector2 p1 = FImpl(SphericalCycle(4e-6, bigLambda)), p2 = FImpl(SphericalCycle(2e-6, bigLambda));
    const double xa[3] = {4e-6, 2e-6, 0}, xs[3] = {p1.x, p2.x, 0}, ys[3] = {p1.y, p2.y, bigLambda};
    double dy;
    InterExtrapolate(xa, xs, 3, a, &x, &dy);
    InterExtrapolate(xa, ys, 3, a, &y, &dy);
  }
  if (p.phi < 0) x = -x;
  if (p.lambda < 0) y = -y;
  if (l > vrm::piHalf) x = x < 0 ? -(2 * mp + x) : 2 * mp - x;
  return Vector2(x, y);
}

SphericalCycle PlateCarreeCassini::FImpl(const Vector2& p) const {
  const SphericalCycle none(vrm::Nan, vrm::Nan);
  const double mp = fRectifying.Mp(), ax = std::fabs(p.x), ay = std::fabs(p.y);
  if (!(ax <= 2 * mp) || std::isnan(p.y)) return none;
  const double u = ax <= mp ? ax : 2 * mp - ax;
  const double phi1 = fRectifying.From(u * vrm::piHalf / mp);
  const double r = CassiniQuarterLength(phi1, fE2, fModuli.kp);
  if (ay > r) return none;
  double phi = 0, lambda;
  if (ay == r) {
    lambda = LambdaIntegral(phi1, 0, fModuli.k);
  } else if (phi1 == 0) {
    lambda = ay;  // the equator itself
  } else {
    const double sinPhi1 = std::sin(phi1), cosPhi1 = std::cos(phi1);
    double theta = cassini::InverseAngle(sinPhi1, cosPhi1, ay, r, fModuli);
    if (std::isnan(theta))
      theta = cassini::SearchedAngle(sinPhi1, cosPhi1, ay, r, fModuli);
    if (std::isnan(theta)) return none;
    const FootGap g = cassini::InverseGap(sinPhi1, cosPhi1, theta);
    phi = std::atan2(g.sinPhi, g.cosPhi);
    // Where the gap is below the normal doubles, the longitude's first-order term.
    lambda = g.d >= 0x1p-1022 ? LambdaIntegralOfGap(g.sinPhi1, g.cosPhi1, g.sinPhi, g.d, fModuli.k)
                              : ay * std::sqrt(1 - fE2 * sinPhi1 * sinPhi1) / cosPhi1;
  }
  if (p.y < 0) lambda = -lambda;
  if (p.x > 0) phi = -phi;
  if (ax > mp) {
    lambda = vrm::pi - lambda;
    if (lambda < -vrm::pi || lambda > vrm::pi) lambda -= vrm::twoPi * std::floor((lambda + vrm::pi) / vrm::twoPi);
  }
  return SphericalCycle(phi, lambda);
}

void PlateCarreeCassini::SetBoundariesImpl() {
  const double mp = fRectifying.Mp();
  const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
  path->Add(NewLine(Vector2(-2 * mp, -fR0), Vector2(-2 * mp, fR0)));
  path->Add(std::make_shared<CassiniBound>(1, fE2, fModuli.kp, fRectifying));
  path->Add(NewLine(Vector2(2 * mp, fR0), Vector2(2 * mp, -fR0)));
  path->Add(std::make_shared<CassiniBound>(-1, fE2, fModuli.kp, fRectifying));
  path->EndPath();
  SetBounds(OneWritablePath(path));
}

std::shared_ptr<IProjection> PlateCarreeCassini::CloneImpl() const {
  return std::make_shared<PlateCarreeCassini>(*this);
}

PlateCarreeDescriptor::PlateCarreeDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("plate carrée"), UTF8String("plate carrée"), UTF8String(),
                           NewCylindric(), std::make_shared<AspectList>()) {
  const auto parameters = std::make_shared<const ProjectionParameterArray>();
  const auto nil = IInterruption::NewNil();
  const ProjectionTraitsSet equatorial =
      ProjectionTraitsSet(ProjectionTraits::HasInverse)
          .Add(ProjectionTraits::HasPartials)
          .Add(ProjectionTraits::IsEquidistant);
  AddAspect<PlateCarreeEquatorial>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial,
                                   AspectDatum(DatumModels::Spherical), parameters,
                                   AltNames("plate carrée", "simple cylindric"),
                                   AltNames("plate carrée", "simple cylindric"),
                                   std::make_shared<GlobalUserPathSpec>(), Centre(), equatorial, nil, 0,
                                   vrm::Longitude(0), nullptr);
  AddAspect<PlateCarreeEllipsoidalEquatorial>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial,
                                              AspectDatum(DatumModels::Ellipsoidal), parameters,
                                              AltNames("plate carrée"), AltNames("plate carrée"),
                                              std::make_shared<GlobalUserPathSpec>(), Centre(), equatorial, nil, 0,
                                              vrm::Longitude(0), nullptr);
  AddAspect<PlateCarreeCassini>(AspectsToFill(), Aspect::ProjectionAspects::Transverse,
                                AspectDatum(DatumModels::Ellipsoidal), parameters,
                                AltNames("transverse plate carrée", "Cassini-Soldner", "Cassini"),
                                AltNames("transverse plate carrée", "Cassini-Soldner", "Cassini"),
                                std::make_shared<GlobalUserPathSpec>(), Centre(vrm::piHalf),
                                ProjectionTraitsSet(ProjectionTraits::HasInverse), nil, 0, vrm::Longitude(0), nullptr);
}

// ---- equidistant cylindric ----

double StandardParallelOf(const ProjectionParameterArray* parameters) {
  if (!parameters || parameters->size() < 1) throw ProjectionFactoryError(ProjectionFactoryError::eParameterCount);
  const auto* value = dynamic_cast<const LatitudeParameterValue*>((*parameters)[0].get());
  if (!value) throw ProjectionFactoryError(ProjectionFactoryError::eParameterType);
  // Values read from a document bypass the filter.
  const double degrees = value->Get();
  if (!std::isfinite(degrees)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  const double limit = 90 * (1 - vrm::granularity);
  return std::fmin(std::fmax(degrees, -limit), limit) * (vrm::pi / 180);
}

EquirectangularEquatorial::EquirectangularEquatorial(std::shared_ptr<const Datum> datum,
                                                     const ProjectionCenter& aspectCenter,
                                                     const ProjectionCenter& centerSetting,
                                                     std::shared_ptr<const ProjectionParameterArray> parameters,
                                                     ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fCos(std::cos(StandardParallelOf(Const().parameters.get()))),
      fInverseCos(1 / fCos) {
  SetBoundariesImpl();
}

EquirectangularEquatorial::EquirectangularEquatorial(const EquirectangularEquatorial& source)
    : EquirectangularEquatorial(source.Const().datum, source.Const().aspectCenter, source.Const().centerSetting,
                                source.Const().parameters, source.Const().traits) {}

Vector2 EquirectangularEquatorial::FImpl(const SphericalCycle& p) const {
  return Vector2(fCos * CycleShiftedLongitude(p.lambda, p.cycle), p.phi);
}

SphericalCycle EquirectangularEquatorial::FImpl(const Vector2& p) const {
  return SphericalCycle(p.y, p.x * fInverseCos);
}

void EquirectangularEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> EquirectangularEquatorial::CloneImpl() const {
  return std::make_shared<EquirectangularEquatorial>(*this);
}

EquirectangularEllipsoidal::EquirectangularEllipsoidal(std::shared_ptr<const Datum> datum,
                                                       const ProjectionCenter& aspectCenter,
                                                       const ProjectionCenter& centerSetting,
                                                       std::shared_ptr<const ProjectionParameterArray> parameters,
                                                       ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fModuli(0, 1),
      fRectifying(Const().datum->Eccentricity()) {
  Initialize(Const().datum->Eccentricity());
}

EquirectangularEllipsoidal::EquirectangularEllipsoidal(const EquirectangularEllipsoidal& source)
    : Projection(source), fModuli(0, 1), fRectifying(source.fRectifying) {
  Initialize(source.fModuli);
}

void EquirectangularEllipsoidal::Initialize(const Moduli& moduli) {
  const double phiS = StandardParallelOf(Const().parameters.get());
  fModuli = moduli;
  const double s = fModuli.k * std::sin(phiS);
  fParallelFactor = std::cos(phiS) / std::sqrt(1 - s * s);
  fInverseParallelFactor = 1 / fParallelFactor;
  fSlopeFactor = fModuli.kp * fModuli.kp * vrm::piHalf / fRectifying.Mp();
  SetBoundariesImpl();
}

Vector2 EquirectangularEllipsoidal::FImpl(const SphericalCycle& p) const {
  return Vector2(fParallelFactor * CycleShiftedLongitude(p.lambda, p.cycle), fRectifying.To(p.phi));
}

// The series' latitude of mu = y, taken where its image meets the target; else one Newton step
// on mu(phi).
SphericalCycle EquirectangularEllipsoidal::CheckedStart(const Vector2& p, bool& met) const {
  met = false;
  const double lambda = InverseLongitude(p.x * fInverseParallelFactor), mu = InverseLatitude(p.y);
  if (std::isnan(lambda) || std::isnan(mu)) return SphericalCycle();
  SphericalCycle start(fRectifying.From(mu), lambda, 0, 0);
  const double muStart = fRectifying.To(start.phi);
  if (ExactImage(Vector2(fParallelFactor * lambda, muStart), p)) {
    met = true;
    return start;
  }
  const double s = fModuli.k * std::sin(start.phi), w = 1 - s * s;
  start.phi = std::clamp(start.phi - (muStart - mu) * (w * std::sqrt(w) / fSlopeFactor), -vrm::piHalf, vrm::piHalf);
  return start;
}

SphericalCycle EquirectangularEllipsoidal::InverseStart(const Vector2& p) const {
  bool met;
  return CheckedStart(p, met);
}

SphericalCycle EquirectangularEllipsoidal::FImpl(const Vector2& p) const {
  bool met = false;
  const SphericalCycle start = CheckedStart(p, met);
  return met ? ClosedFormInverse(start, p) : StartedInverse(start, p);
}

void EquirectangularEllipsoidal::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> EquirectangularEllipsoidal::CloneImpl() const {
  return std::make_shared<EquirectangularEllipsoidal>(*this);
}

namespace {
std::shared_ptr<ProjectionParameterArray> StandardParallelParameters() {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<LatitudeParameterValue>(UTF8String("Standard parallel"), vrm::Degrees(30),
                                                                 std::make_shared<StandardParallelFilter>()),
                        true, true);
  return parameters;
}
}  // namespace

EquirectangularDescriptor::EquirectangularDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("equidistant cylindric"), UTF8String("equidistant"),
                           UTF8String(), NewCylindric(), std::make_shared<AspectList>()) {
  AddAspect<EquirectangularEquatorial>(
      AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
      StandardParallelParameters(),
      AltNames("equidistant cylindric", "equirectangular", "rectangular", "Marinus", "la carte parallélogrammatique"),
      AltNames("equidistant", "equirectangular", "rectangular", "Marinus", "parallélogrammatique"),
      std::make_shared<GlobalUserPathSpec>(), Centre(),
      ProjectionTraitsSet(ProjectionTraits::HasInverse).Add(ProjectionTraits::IsEquidistant), IInterruption::NewNil(),
      0, vrm::Longitude(0), nullptr);
  AddAspect<EquirectangularEllipsoidal>(
      AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Ellipsoidal),
      StandardParallelParameters(), AltNames("equidistant cylindric"), AltNames("equidistant"),
      std::make_shared<GlobalUserPathSpec>(), Centre(), ProjectionTraitsSet(ProjectionTraits::IsEquidistant),
      IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}

ProjectionDescriptorPtr GetGallIsographic(const ProjectionLookup& lookup) {
  const ProjectionDescriptorPtr parent = lookup ? lookup(UTF8String("equidistant cylindric"))
                                                : GetProjectionByName(UTF8String("equidistant cylindric"));
  auto factory = PresetFactory(
      parent, 45 * (vrm::pi / 180) * (180 / vrm::pi), AltNames("Gall isographic"), AltNames("Gall isographic"),
      [](const ProjectionParameterArray& parameters) { return ProjectionInvariants(false, parameters); },
      std::nullopt, ProjectionTraitsSet());
  return std::make_shared<GallIsographicDescriptor>(kDescriptorVersion, UTF8String("Gall isographic"),
                                                    UTF8String("Gall isographic"), UTF8String(), parent,
                                                    std::move(factory));
}

// ---- geographic projection ----

GeographicProjection::GeographicProjection(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                           const ProjectionCenter& centerSetting,
                                           std::shared_ptr<const ProjectionParameterArray> parameters,
                                           ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  SetBoundariesImpl();
}

GeographicProjection::GeographicProjection(const GeographicProjection& source) : Projection(source) {
  SetBoundariesImpl();
}

Vector2 GeographicProjection::FImpl(const SphericalCycle& p) const {
  return Vector2(CycleShiftedLongitude(p.lambda, p.cycle), p.phi);
}

SphericalCycle GeographicProjection::FImpl(const Vector2& p) const {
  // Both bounding meridians: the forward maps +180 degrees to x = pi.
  if (!(p.y >= -vrm::piHalf && p.y <= vrm::piHalf && p.x >= -vrm::pi && p.x <= vrm::pi))
    return SphericalCycle(vrm::Nan, vrm::Nan);
  return SphericalCycle(p.y, p.x);
}

void GeographicProjection::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> GeographicProjection::CloneImpl() const {
  return std::make_shared<GeographicProjection>(*this);
}

GeographicDescriptor::GeographicDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("geographic projection"), UTF8String("geographic"),
                           UTF8String(), NewCylindric(), std::make_shared<AspectList>()) {
  AddAspect<GeographicProjection>(
      AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Ellipsoidal),
      std::make_shared<const ProjectionParameterArray>(),
      AltNames("geographic projection", "plane chart", "lat\u2044lon"),
      AltNames("geographic", "plane chart", "lat\u2044lon"),
      ProjectionInvariants(false, true, false, ProjectionParameterArray(), {}),
      std::make_shared<GlobalUserPathSpec>(), Centre(), ProjectionTraitsSet(ProjectionTraits::HasInverse),
      IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}

// ---- cylindric equal-area ----

EqualAreaSphereFormulas::EqualAreaSphereFormulas(const ProjectionConst& configuration)
    : c(vrm::Cos(vrm::Radians(StandardParallelOf(configuration.parameters.get())))), inverseC(1 / c) {}

Vector2 EqualAreaSphereFormulas::Forward(const SphericalCycle& p) const {
  return Vector2(CycleShiftedLongitude(p.lambda, p.cycle) * c, vrm::SinInline(p.phi) * inverseC);
}

SphericalCycle EqualAreaSphereFormulas::Inverse(const Vector2& p) const {
  const double phi = vrm::Asin(p.y * c);
  // Beyond the polar lines there is no point.
  if (std::isnan(phi)) return SphericalCycle(vrm::Nan, vrm::Nan);
  return SphericalCycle(phi, p.x * inverseC);
}

EqualAreaEllipsoidFormulas::EqualAreaEllipsoidFormulas(const ProjectionConst& configuration)
    : moduli(configuration.datum->Eccentricity()), authalic(moduli) {
  double s, c;
  vrm::SinCos(vrm::Radians(StandardParallelOf(configuration.parameters.get())), &s, &c);
  const double es = moduli.k * s;
  k0 = c / std::sqrt(1 - es * es);
  inverseK0 = 1 / k0;
  kp2 = moduli.kp * moduli.kp;
  halfInverseE = moduli.k > 0 ? 1 / (2 * moduli.k) : 0;
  inverseQp = 1 / (halfInverseE == 0 ? 2.0 : CalcQ(vrm::Latitude(vrm::piHalf)));
}

double EqualAreaEllipsoidFormulas::CalcQ(vrm::Latitude phi) const {
  const double s = vrm::SinInline(phi);
  // The sphere's limit of the term L(e s) / (2 e) is s.
  if (halfInverseE == 0) return 2 * s;
  const double es = moduli.k * s;
  return kp2 * (s / (1 - es * es) + halfInverseE * vrm::Ln1PlusX1MinusX(es));
}

Vector2 EqualAreaEllipsoidFormulas::Forward(const SphericalCycle& p) const {
  return Vector2(k0 * CycleShiftedLongitude(p.lambda, p.cycle), CalcQ(vrm::Latitude(p.phi)) * inverseK0 * 0.5);
}

// The authalic latitude of q = 2 k0 y and its geodetic latitude by the series, taken where its
// image meets the target; else one Newton step on q(phi), whose slope is
// 2 (1 - e^2) cos(phi) / (1 - e^2 sin^2)^2.
SphericalCycle EqualAreaEllipsoidFormulas::CheckedStart(const Vector2& p, bool& met) const {
  met = false;
  const double lambda = InverseLongitude(p.x * inverseK0), q = 2 * k0 * p.y, sinBeta = InverseUnit(q * inverseQp);
  if (std::isnan(lambda) || std::isnan(sinBeta)) return SphericalCycle();
  const double cosBeta = std::sqrt((1 - sinBeta) * (1 + sinBeta)), beta = vrm::AsinInline(sinBeta, cosBeta);
  if (halfInverseE == 0) return SphericalCycle(beta, lambda, 0, 0);
  SphericalCycle start(authalic.From(beta, sinBeta, cosBeta), lambda, 0, 0);
  const double qStart = CalcQ(vrm::Latitude(start.phi));
  if (ExactImage(Vector2(k0 * lambda, qStart * inverseK0 * 0.5), p)) {
    met = true;
    return start;
  }
  double s, c;
  vrm::SinCos(start.phi, &s, &c);
  const double es = moduli.k * s, w = 1 - es * es, slope = 2 * kp2 * c / (w * w);
  if (slope > 1e-8) start.phi = std::clamp(start.phi - (qStart - q) / slope, -vrm::piHalf, vrm::piHalf);
  return start;
}

EqualAreaCylindricDescriptor::EqualAreaCylindricDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("cylindric equal-area"), UTF8String("equal-area"),
                           UTF8String("cylindric equal-area"), NewCylindric(), std::make_shared<AspectList>()) {
  AddAspect<EqualAreaEquatorial>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial,
                                 AspectDatum(DatumModels::Spherical), StandardParallelParameters(),
                                 AltNames("cylindric equal-area"), AltNames("equal-area"),
                                 std::make_shared<GlobalUserPathSpec>(), Centre(),
                                 ProjectionTraitsSet(ProjectionTraits::HasInverse).Add(ProjectionTraits::IsAuthalic),
                                 IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
  AddAspect<EqualAreaEllipsoidal>(
      AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Ellipsoidal),
      StandardParallelParameters(), AltNames("cylindric equal-area"), AltNames("equal-area"),
      std::make_shared<GlobalUserPathSpec>(), Centre(), ProjectionTraitsSet(ProjectionTraits::IsAuthalic),
      IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}

// ---- presets of the cylindric equal-area ----

namespace {

// v degrees to radians and back, as the presets store their parallels.
double ThroughRadians(double v) { return v * vrm::toRadians * vrm::toDegrees; }

ProjectionInvariants AllFixed(const ProjectionParameterArray& parameters) {
  return ProjectionInvariants(false, parameters);
}

// The preset D of "cylindric equal-area" at `parallel` degrees, with traits 8.
template <class D>
ProjectionDescriptorPtr EqualAreaPreset(
    double parallel, ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers,
    const std::function<ProjectionInvariants(const ProjectionParameterArray&)>& invariants = AllFixed,
    std::optional<ProjectionCenter> centre = std::nullopt) {
  const ProjectionDescriptorPtr parent = GetProjectionByName(UTF8String("cylindric equal-area"));
  return std::make_shared<D>(
      parent, PresetFactory(parent, parallel, std::move(monikers), std::move(menuMonikers), invariants, centre,
                            ProjectionTraitsSet(ProjectionTraits::IsAuthalic)));
}

// A preset descriptor of "cylindric equal-area" under its full and menu names.
class EqualAreaPresetDescriptor : public SpecializationDescriptor {
 public:
  EqualAreaPresetDescriptor(const char* fullName, const char* menuName, const ProjectionDescriptorPtr& parent,
                            ProjectionFactoryPtr factory)
      : SpecializationDescriptor(kDescriptorVersion, UTF8String(fullName), UTF8String(menuName),
                                 UTF8String("cylindric equal-area"), parent, std::move(factory)) {}
};

}  // namespace

class BalthasartDescriptor : public EqualAreaPresetDescriptor {
 public:
  BalthasartDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : EqualAreaPresetDescriptor("Balthasart", "Balthasart", parent, std::move(factory)) {}
};

ProjectionDescriptorPtr GetBalthasart() {
  return EqualAreaPreset<BalthasartDescriptor>(ThroughRadians(50), AltNames("Balthasart"), AltNames("Balthasart"));
}

class BehrmannEADescriptor : public EqualAreaPresetDescriptor {
 public:
  BehrmannEADescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : EqualAreaPresetDescriptor("Behrmann equal-area", "Behrmann equal-area", parent, std::move(factory)) {}
};

ProjectionDescriptorPtr GetBehrmannEA() {
  return EqualAreaPreset<BehrmannEADescriptor>(ThroughRadians(30), AltNames("Behrmann equal-area"),
                                               AltNames("Behrmann equal-area"));
}

class CrasterRectangularDescriptor : public EqualAreaPresetDescriptor {
 public:
  CrasterRectangularDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : EqualAreaPresetDescriptor("Smyth equal-surface", "Smyth equal-surface", parent, std::move(factory)) {}
};

ProjectionDescriptorPtr GetCrasterRectangularEA() {
  return EqualAreaPreset<CrasterRectangularDescriptor>(
      ThroughRadians(37.071435), AltNames("Smyth equal-surface", "Craster rectangular equal-area"),
      AltNames("Smyth equal-surface", "Craster equal-area"));
}

class GallOrthographicDescriptor : public EqualAreaPresetDescriptor {
 public:
  GallOrthographicDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : EqualAreaPresetDescriptor("Gall orthographic", "Gall orthographic", parent, std::move(factory)) {}
};

ProjectionDescriptorPtr GetGallOrthographic() {
  return EqualAreaPreset<GallOrthographicDescriptor>(45, AltNames("Gall orthographic", "Gall-Peters", "Peters"),
                                                     AltNames("Gall orthographic", "Gall-Peters", "Peters"));
}

class HoboDyerDescriptor : public EqualAreaPresetDescriptor {
 public:
  HoboDyerDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : EqualAreaPresetDescriptor("Hobo-Dyer", "Hobo-Dyer", parent, std::move(factory)) {}
};

ProjectionDescriptorPtr GetHoboDyer() {
  const auto parallelOnly = [](const ProjectionParameterArray& parameters) {
    return ProjectionInvariants(false, false, false, parameters, {true});
  };
  return EqualAreaPreset<HoboDyerDescriptor>(ThroughRadians(37.5), AltNames("Hobo-Dyer"), AltNames("Hobo-Dyer"),
                                             parallelOnly, Centre(vrm::pi));
}

class LambertEACylindricDescriptor : public EqualAreaPresetDescriptor {
 public:
  LambertEACylindricDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : EqualAreaPresetDescriptor("Lambert equal-area cylindric", "Lambert equal-area", parent, std::move(factory)) {}
};

ProjectionDescriptorPtr GetLambertEACylindric() {
  return EqualAreaPreset<LambertEACylindricDescriptor>(0, AltNames("Lambert equal-area cylindric"),
                                                       AltNames("Lambert equal-area"));
}

class ToblerDescriptor : public EqualAreaPresetDescriptor {
 public:
  ToblerDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : EqualAreaPresetDescriptor("Tobler world in a square", "Tobler", parent, std::move(factory)) {}
};

ProjectionDescriptorPtr GetTobler() {
  // The parallel whose map is as wide as high: cos^2 phi_s = 1/pi.
  const double parallel = ThroughRadians(double(vrm::Acos(std::sqrt(vrm::rPi))) * vrm::toDegrees);
  return EqualAreaPreset<ToblerDescriptor>(parallel, AltNames("Tobler world in a square"), AltNames("Tobler"));
}

class TrystanEdwardsDescriptor : public EqualAreaPresetDescriptor {
 public:
  TrystanEdwardsDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : EqualAreaPresetDescriptor("Trystan Edwards", "Trystan Edwards", parent, std::move(factory)) {}
};

ProjectionDescriptorPtr GetTrystanEdwards() {
  return EqualAreaPreset<TrystanEdwardsDescriptor>(ThroughRadians(37.4), AltNames("Trystan Edwards"),
                                                   AltNames("Trystan Edwards"));
}

// ---- central cylindric ----

CentralEquatorial::CentralEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                     const ProjectionCenter& centerSetting,
                                     std::shared_ptr<const ProjectionParameterArray> parameters,
                                     ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  SetBoundariesImpl();
}

CentralEquatorial::CentralEquatorial(const CentralEquatorial& source) : Projection(source) { SetBoundariesImpl(); }

bool CentralEquatorial::InDomainImpl(const SphericalCycle& p) const {
  return InStandardGeographicRange(p) && std::fabs(p.phi) <= kLimit;
}

Vector2 CentralEquatorial::FImpl(const SphericalCycle& p) const {
  return Vector2(CycleShiftedLongitude(p.lambda, p.cycle), vrm::Tan(vrm::Radians(p.phi)));
}

SphericalCycle CentralEquatorial::InverseStart(const Vector2& p) const {
  const double phi = std::atan(p.y);
  if (!(std::fabs(phi) <= kLimit)) return SphericalCycle();
  return SphericalCycle(phi, InverseLongitude(p.x), 0, 0);
}

void CentralEquatorial::SetBoundariesImpl() {
  using BoundingPlaneCurves::NewMeridian;
  using BoundingPlaneCurves::NewParallel;
  const vrm::Latitude north(kLimit), south(-kLimit);
  const vrm::Longitude west(-vrm::pi), east(vrm::pi);
  SetBounds(OutlinePath({NewMeridian(this, west, south, north),
                         NewParallel(this, north, west, east, BoundingPlaneCurves::East),
                         NewMeridian(this, east, north, south),
                         NewParallel(this, south, east, west, BoundingPlaneCurves::West)}));
}

std::shared_ptr<IProjection> CentralEquatorial::CloneImpl() const { return std::make_shared<CentralEquatorial>(*this); }

CentralCylindricDescriptor::CentralCylindricDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("central cylindric"), UTF8String("central"), UTF8String(),
                           NewCylindric(), std::make_shared<AspectList>()) {
  AddAspect<CentralEquatorial>(
      AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
      std::make_shared<const ProjectionParameterArray>(),
      AltNames("central cylindric", "perspective cylindric", "simple perspective cylindric"),
      AltNames("central", "perspective", "simple perspective"),
      std::make_shared<CornersUserPathSpec>(vrm::DegreesLatitude(75), vrm::DegreesLatitude(-75),
                                            vrm::DegreesLongitude(-180), vrm::DegreesLongitude(180)),
      Centre(), ProjectionTraitsSet(), IInterruption::NewNil(), 1, vrm::Longitude(0), nullptr);
}

class VetchDescriptor : public SpecializationDescriptor {
 public:
  VetchDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : SpecializationDescriptor(kDescriptorVersion, UTF8String("Vetch"), UTF8String("Vetch"), UTF8String(), parent,
                                 std::move(factory)) {}
};

ProjectionDescriptorPtr GetVetch() {
  const ProjectionDescriptorPtr parent = GetProjectionByName(UTF8String("central cylindric"));
  return std::make_shared<VetchDescriptor>(
      parent, PresetFactory(parent, std::nullopt, AltNames("Vetch"), AltNames("Vetch"), AllFixed, Centre(vrm::piHalf),
                            ProjectionTraitsSet()));
}

// ---- simple cylindrics ----

namespace {
double MillerY(double phi) { return 1.25 * vrm::Ln(vrm::Tan(vrm::Radians(vrm::piFourth + 0.4 * phi))); }
}  // namespace

// The forward's own value at the pole, so that the inverse takes the whole outline.
double MillerFormulas::LargestY() { return MillerY(vrm::piHalf); }

Vector2 MillerFormulas::Forward(const SphericalCycle& p) const {
  return Vector2(CycleShiftedLongitude(p.lambda, p.cycle), MillerY(p.phi));
}

SphericalCycle MillerFormulas::Inverse(const Vector2& p) const {
  if (!(std::fabs(p.x) <= vrm::pi && std::fabs(p.y) <= largestY)) return SphericalCycle(vrm::Nan, vrm::Nan);
  return SphericalCycle(2.5 * (vrm::Atan(vrm::Exp(0.8 * p.y)) - vrm::piFourth), p.x);
}

BraunFormulas::BraunFormulas(const ProjectionConst& configuration) {
  const ProjectionParameterArray* parameters = configuration.parameters.get();
  if (parameters && parameters->size() == 1 && (*parameters)[0]->GetType() == ProjectionParameterTypes::Enumeration) {
    version = version + 1;
    const auto* perspective = dynamic_cast<const EnumerationParameterValue*>((*parameters)[0].get());
    antipodal = perspective && perspective->Get() == 0;
  }
}

Vector2 BraunFormulas::Forward(const SphericalCycle& p) const {
  const double x = CycleShiftedLongitude(p.lambda, p.cycle);
  if (antipodal) return Vector2(x, 2 * vrm::Tan(vrm::Radians(0.5 * p.phi)));
  double s, c;
  vrm::SinCosLatitude(vrm::Radians(p.phi), &s, &c);
  return Vector2(x, 1.4 * s / (c + 0.4));
}

Vector2 GallStereographicFormulas::Forward(const SphericalCycle& p) const {
  return Vector2(c * CycleShiftedLongitude(p.lambda, p.cycle), (c + 1) * vrm::Tan(vrm::Radians(0.5 * p.phi)));
}

SphericalCycle GallStereographicFormulas::Inverse(const Vector2& p) const {
  return SphericalCycle(2 * vrm::Atan(p.y * inverseOnePlusC), p.x * inverseC);
}

Vector2 BSAMFormulas::Forward(const SphericalCycle& p) const {
  return Vector2(c * CycleShiftedLongitude(p.lambda, p.cycle), onePlusC * vrm::Tan(vrm::Radians(0.5 * p.phi)));
}

Vector2 PattersonFormulas::Forward(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return Vector2();
  const double phi = p.phi, phi2 = phi * phi;
  return Vector2(CycleShiftedLongitude(p.lambda, p.cycle),
                 phi * (1.0148 + phi2 * phi2 * (0.23185 + phi2 * (-0.14499 + 0.02406 * phi2))));
}

// Newton's steps on the polynomial (rising on the map: its slope stays above 0.85) from the
// linear term's latitude, until a step falls below 1e-9 (quadratic convergence leaves the next
// one at rounding) and once more.
SphericalCycle PattersonFormulas::InverseStart(const Vector2& p) const {
  const double lambda = InverseLongitude(p.x), y = p.y;
  if (std::isnan(lambda) || !(std::fabs(y) <= 1.8)) return SphericalCycle();
  double phi = y * (1 / 1.0148);
  for (int i = 0; i < 12; ++i) {
    const double phi2 = phi * phi, phi4 = phi2 * phi2;
    const double value = phi * (1.0148 + phi4 * (0.23185 + phi2 * (-0.14499 + 0.02406 * phi2)));
    const double slope = 1.0148 + phi4 * (5 * 0.23185 + phi2 * (7 * -0.14499 + 9 * 0.02406 * phi2));
    const double step = (value - y) / slope;
    phi -= step;
    if (std::fabs(step) < 1e-9) break;
  }
  const double phiOnMap = InverseLatitude(phi);
  if (std::isnan(phiOnMap)) return SphericalCycle();
  return SphericalCycle(phiOnMap, lambda, 0, 0);
}

Vector2 PavlovFormulas::Forward(const SphericalCycle& p) const {
  const double phi = p.phi, phi2 = phi * phi;
  return Vector2(CycleShiftedLongitude(p.lambda, p.cycle), phi * (1 - phi2 * (0.0510214 + 0.0053457 * phi2)));
}

Vector2 KarchenkoShabanovaFormulas::Forward(const SphericalCycle& p) const {
  const double phi = p.phi, phi2 = phi * phi;
  return Vector2(c * CycleShiftedLongitude(p.lambda, p.cycle), phi * (0.99 + phi2 * (0.0026263 + 0.10734 * phi2)));
}

Vector2 UrmayevIIIFormulas::Forward(const SphericalCycle& p) const {
  const double phi = p.phi;
  return Vector2(CycleShiftedLongitude(p.lambda, p.cycle), phi * (0.92813 + 0.37142 * phi * phi));
}

namespace {

// One spherical equatorial aspect of T on the whole globe.
template <class T>
void AddSimpleAspect(const std::shared_ptr<AspectList>& aspects,
                     std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionNameListPtr monikers,
                     ProjectionNameListPtr menuMonikers, ProjectionTraitsSet traits) {
  AddAspect<T>(aspects, Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
               std::move(parameters), std::move(monikers), std::move(menuMonikers),
               std::make_shared<GlobalUserPathSpec>(), Centre(), traits, IInterruption::NewNil(), 0, vrm::Longitude(0),
               nullptr);
}

std::shared_ptr<const ProjectionParameterArray> NoParameters() {
  return std::make_shared<const ProjectionParameterArray>();
}

const ProjectionTraitsSet kInverse = ProjectionTraitsSet(ProjectionTraits::HasInverse);

}  // namespace

MillerDescriptor::MillerDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("Miller cylindric"), UTF8String("Miller"), UTF8String(),
                           NewCylindric(), std::make_shared<AspectList>()) {
  AddSimpleAspect<MillerEquatorial>(AspectsToFill(), NoParameters(), AltNames("Miller cylindric"), AltNames("Miller"),
                                    kInverse);
}

BraunDescriptor::BraunDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("Braun cylindric"), UTF8String("Braun"), UTF8String(),
                           NewCylindric(), std::make_shared<AspectList>()) {
  auto perspective = std::make_shared<EnumerationParameterValue>(UTF8String("Perspective"));
  *perspective += UTF8String("Antipodal");
  *perspective += UTF8String("From \u2156R");
  perspective->Pick(0);
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(perspective, true, true);
  AddSimpleAspect<BraunEquatorial>(AspectsToFill(), std::move(parameters), AltNames("Braun cylindric"),
                                   AltNames("Braun"), ProjectionTraitsSet());
}

GallStereographicDescriptor::GallStereographicDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("Gall stereographic"), UTF8String("Gall stereographic"),
                           UTF8String(), NewCylindric(), std::make_shared<AspectList>()) {
  AddSimpleAspect<GallStereographicEquatorial>(AspectsToFill(), NoParameters(), AltNames("Gall stereographic"),
                                               AltNames("Gall stereographic"), kInverse);
}

BSAMDescriptor::BSAMDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("BSAM"), UTF8String("BSAM"), UTF8String(), NewCylindric(),
                           std::make_shared<AspectList>()) {
  AddSimpleAspect<BSAMEquatorial>(AspectsToFill(), NoParameters(), AltNames("BSAM", "БСАМ"), AltNames("BSAM", "БСАМ"),
                                  ProjectionTraitsSet());
}

PattersonDescriptor::PattersonDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("Patterson"), UTF8String("Patterson"), UTF8String(),
                           NewCylindric(), std::make_shared<AspectList>()) {
  AddSimpleAspect<PattersonEquatorial>(AspectsToFill(), NoParameters(), AltNames("Patterson"), AltNames("Patterson"),
                                       ProjectionTraitsSet());
}

PavlovDescriptor::PavlovDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("Pavlov cylindric"), UTF8String("Pavlov"), UTF8String(),
                           NewCylindric(), std::make_shared<AspectList>()) {
  // The menu's Cyrillic name ends in a Latin a.
  AddSimpleAspect<PavlovEquatorial>(AspectsToFill(), NoParameters(),
                                    AltNames("Pavlov cylindric", "цилиндрическая Павлова"),
                                    AltNames("Pavlov", "Павловa"), ProjectionTraitsSet());
}

KarchenkoShabanovaDescriptor::KarchenkoShabanovaDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("Karchenko-Shabanova"), UTF8String("Karchenko-Shabanova"),
                           UTF8String(), NewCylindric(), std::make_shared<AspectList>()) {
  AddSimpleAspect<KarchenkoShabanovaEquatorial>(
      AspectsToFill(), NoParameters(), AltNames("Karchenko-Shabanova", "Карченко-Шабанова"),
      AltNames("Karchenko-Shabanova", "Карченко-Шабанова"), ProjectionTraitsSet());
}

UrmayevIIIDescriptor::UrmayevIIIDescriptor()
    : ProjectionDescriptor(kDescriptorVersion, UTF8String("Urmayev III"), UTF8String("Urmayev III"), UTF8String(),
                           NewCylindric(), std::make_shared<AspectList>()) {
  AddSimpleAspect<UrmayevIIIEquatorial>(AspectsToFill(), NoParameters(), AltNames("Urmayev III", "Урмаева III"),
                                        AltNames("Urmayev III", "Урмаева III"), ProjectionTraitsSet());
}

// ---- registration, in menu order ----

namespace {
template <class D>
ProjectionDescriptorPtr Make() {
  return std::make_shared<D>();
}
}  // namespace

const ProjectionDescriptorMakers& CylindricMakers() {
  static const ProjectionDescriptorMakers makers{
      Make<UrmayevIIIDescriptor>,
      Make<PlateCarreeDescriptor>,
      Make<PavlovDescriptor>,
      Make<MillerDescriptor>,
      Make<KarchenkoShabanovaDescriptor>,
      Make<GallStereographicDescriptor>,
      Make<EquirectangularDescriptor>,
      GetBalthasart,
      GetBehrmannEA,
      GetCrasterRectangularEA,
      GetGallOrthographic,
      GetHoboDyer,
      GetLambertEACylindric,
      GetTrystanEdwards,
      Make<EqualAreaCylindricDescriptor>,
      Make<CentralCylindricDescriptor>,
      Make<BSAMDescriptor>,
      Make<BraunDescriptor>,
      Make<GeographicDescriptor>,
      [] { return GetGallIsographic(); },
      GetTobler,
      Make<PattersonDescriptor>,
      GetVetch,
  };
  return makers;
}

namespace {
const bool kRegistered = ProjectionDescriptors::RegisterFamily(CylindricMakers());
}  // namespace
