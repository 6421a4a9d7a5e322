// The archaic family: Apian globular I and II, Bacon, Fournier globular I,
// Al-Bīrūnī, the Ortelius oval, Ptolemy I and Ptolemy II, with the family's
// registration table.
#include "Archaics.h"

#include <emmintrin.h>

#include <cmath>
#include <iterator>

#include "BoundingPlaneCurves.h"
#include "Coordinates.h"
#include "GeographicRange.h"
#include "ParametricCurve.h"
#include "Pseudocylindrics.h"
#include "Transcendental.h"

using namespace archaics;
using BoundingPlaneCurves::NewMeridian;
using BoundingPlaneCurves::NewParallel;
using pseudocylindrics::Location;
using pseudocylindrics::Maker;
using pseudocylindrics::NoLocation;
using pseudocylindrics::NoPoint;
using pseudocylindrics::OriginCentre;

namespace {

constexpr double kHalfPi = vrm::piHalf;
constexpr double kHalfPiSquared = kHalfPi * kHalfPi;
constexpr double kTwoOverPi = 2 / vrm::pi;
// 16°25' and 63°: the southern and northern limits of both Ptolemy projections.
constexpr double kPtolemySouth = (16 + 25.0 / 60) * vrm::toRadians;
constexpr double kPtolemyNorth = 63 * vrm::toRadians;
// 17°39'46": the prime meridian of both Ptolemy projections lies this far west of
// Greenwich, and their central meridian 90° east of it.
constexpr double kPtolemyPrime = (17 + 39.0 / 60 + 46.0 / 3600) * vrm::toRadians;
// How far the Ptolemy outlines stay inside their edge meridians: 2^-49.
constexpr double kPtolemyMargin = 16 * vrm::granularity;

// +1 for a clear sign bit, -1 for a set one.
double SignOf(double v) { return std::signbit(v) ? -1.0 : 1.0; }
// At least 0; NaN stays NaN.
double AtLeastZero(double v) { return v < 0 ? 0 : v; }

// The circular meridian through both poles and (d, 0), d in (0, pi/2], at the
// height y: x = d - g + sqrt(g^2 - y^2) for its radius g = ((pi/2)^2/d + d)/2.
// With P = g - d = q / (2d), q = (pi/2)^2 - d^2, and w = (pi/2)^2 - y^2 (so that
// g^2 - y^2 = P^2 + w) it is taken as 2 d w / (q + sqrt(q^2 + 4 d^2 w)), which
// keeps its digits beside the central meridian and the poles.
double ArcMeridianX(double d, double w) {
  const double q = AtLeastZero((kHalfPi - d) * (kHalfPi + d));
  const double root = std::sqrt(AtLeastZero(q * q + 4 * d * d * w));
  if (!(w > 0)) return w == 0 ? 0 : (root - q) / (2 * d);
  return 2 * d * w / (q + root);
}

// (pi/2)^2 - y^2 for |y| up to pi/2.
double HalfPiSquaredLess(double y) {
  const double a = std::fabs(y);
  return (kHalfPi - a) * (kHalfPi + a);
}

typedef std::shared_ptr<std::vector<std::shared_ptr<IPlanePath::IWritable>>> WritablePaths;

// One closed path of these curves.
WritablePaths OnePath(std::initializer_list<IPlanePath::CurvePtr> curves) {
  const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
  for (const auto& curve : curves) path->Add(curve);
  path->EndPath();
  return std::make_shared<std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path);
}

// The same as a projection's outline.
PlanePathListPtr ClosedOutline(std::initializer_list<IPlanePath::CurvePtr> curves) {
  return IPlanePath::ConvertToReadable(OnePath(curves));
}

}  // namespace

// ---- shared helpers ----

FamilyDescriptor::FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName,
                                   std::shared_ptr<const IProjectionClass> projectionClass)
    : ProjectionDescriptor(kVersion, UTF8String(fullName), UTF8String(menuName), UTF8String(familyName),
                           std::move(projectionClass), std::make_shared<AspectList>()) {}

bool Globular::InDomainImpl(const SphericalCycle& p) const {
  return InStandardGeographicRange(p) && std::fabs(p.lambda) <= kHalfPi;
}

void Globular::SetBoundariesImpl() {
  SetBounds(ClosedOutline({NewMeridian(this, vrm::Longitude(-kHalfPi), vrm::Latitude(-90 * vrm::toRadians),
                                       vrm::Latitude(90 * vrm::toRadians)),
                           NewMeridian(this, vrm::Longitude(kHalfPi), vrm::Latitude(90 * vrm::toRadians),
                                       vrm::Latitude(-90 * vrm::toRadians))}));
}

namespace {
// The wrapped longitude within 90° of the central meridian, else NaN.
double HemisphereLongitude(double lambda) {
  if (std::fabs(lambda) <= kHalfPi) return lambda;
  lambda = WrapLongitude(lambda);
  return std::fabs(lambda) <= kHalfPi ? lambda : vrm::Nan;
}
}  // namespace

// ---- Apian globular I ----

Vector2 ApianGlobularIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = HemisphereLongitude(p.lambda);
  if (std::isnan(lambda)) return NoPoint();
  if (lambda == 0) return Vector2(0, p.phi);
  return Vector2(SignOf(lambda) * ArcMeridianX(std::fabs(lambda), HalfPiSquaredLess(p.phi)), p.phi);
}

// The arc through the poles and (x, y) meets the equator at d with d^2 - 2 c d - (pi/2)^2 = 0, c
// = (x^2 - w) / (2x) its centre's abscissa, w = (pi/2)^2 - y^2; d is taken as (pi/2)^2 / (sqrt(c^2
// + (pi/2)^2) - c), c being negative inside the hemisphere. Beside a pole x^2 and w cancel, and d
// rounding a little beyond pi/2 is the bounding meridian.
SphericalCycle ApianGlobularIEquatorial::InverseStart(const Vector2& p) const {
  if (!(std::fabs(p.y) <= kHalfPi)) return NoLocation();
  const double a = std::fabs(p.x), w = HalfPiSquaredLess(p.y);
  if (a == 0) return Location(p.y, 0);
  const double c = (a * a - w) / (2 * a);
  double d = kHalfPiSquared / (std::sqrt(c * c + kHalfPiSquared) - c);
  if (d > kHalfPi && d <= kHalfPi * (1 + 1e-12)) d = kHalfPi;
  if (!(d <= kHalfPi)) return NoLocation();
  return Location(p.y, SignOf(p.x) * d);
}

std::shared_ptr<IProjection> ApianGlobularIEquatorial::CloneImpl() const {
  return std::make_shared<ApianGlobularIEquatorial>(*this);
}

ApianGlobularIDescriptor::ApianGlobularIDescriptor()
    : FamilyDescriptor("Apian globular I", "Apian globular I", "", NewMiscellaneous()) {
  AddEquatorial<ApianGlobularIEquatorial>(AltNames("Apian globular I", "Apianus globular I"),
                                          AltNames("Apian globular I", "Apianus globular I"), 0, OriginCentre());
}

// ---- Apian globular II ----

Vector2 ApianGlobularIIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = HemisphereLongitude(p.lambda);
  if (std::isnan(lambda)) return NoPoint();
  const double r = 1 - kTwoOverPi * kTwoOverPi * p.phi * p.phi;
  return Vector2(lambda * std::sqrt(AtLeastZero(r)), p.phi);
}

std::shared_ptr<IProjection> ApianGlobularIIEquatorial::CloneImpl() const {
  return std::make_shared<ApianGlobularIIEquatorial>(*this);
}

ApianGlobularIIDescriptor::ApianGlobularIIDescriptor()
    : FamilyDescriptor("Apian globular II", "Apian globular II", "", NewMiscellaneous()) {
  AddEquatorial<ApianGlobularIIEquatorial>(AltNames("Apian globular II", "Apianus globular II"),
                                           AltNames("Apian globular II", "Apianus globular II"), 0, OriginCentre());
}

// ---- Bacon globular ----

namespace {
// Beside the central meridian the arc's series in powers of d is used.
constexpr double kBaconSeriesWidth = 0.001;
// Within this of a pole the arc's series in powers of the polar distance is used
// while the meridian's S = sqrt((2g)^2 - pi^2) exceeds kBaconPoleSeriesS: closer to
// the bounding meridians (S = 0 there) the series' first neglected term, 2 m^3
// delta^6 / S^5, grows beyond 1e-13, and the closed form takes over.
constexpr double kBaconPoleDistance = 0.0001;
constexpr double kBaconPoleSeriesS = 0.01;
}  // namespace

Vector2 BaconGlobularIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = HemisphereLongitude(p.lambda);
  if (std::isnan(lambda)) return NoPoint();
  const double s = SignOf(lambda), d = std::fabs(lambda);
  double sinPhi, cosPhi;
  vrm::SinCosLatitude(p.phi, &sinPhi, &cosPhi);
  const double y = kHalfPi * sinPhi, delta = kHalfPi - std::fabs(p.phi), cos2 = cosPhi * cosPhi;
  if (d < kBaconSeriesWidth) {
    const double e = 1 - 2 * sinPhi * sinPhi, h = 1 / (vrm::pi * vrm::pi);
    const double m = 4 * (e * e * e - e) * h * h * d * d + h - e * e * h;
    return Vector2(s * d * (cos2 + m * d * d), y);
  }
  if (delta < kBaconPoleDistance) {
    // With h = (pi^2/8)/d the arc's radius is g = d/2 + h, and S = 2h - d; the
    // series' constant term (d/2 - h) + S/2 vanishes, so the pole is drawn at x = 0.
    const double h = (vrm::pi * vrm::pi / 8) / d, m = kHalfPiSquared, S = 2 * h - d;
    if (S > kBaconPoleSeriesS) {
      const double d2 = delta * delta;
      return Vector2(s * (m * d2 / S - (m / (3 * S) + m * m / (S * S * S)) * d2 * d2), y);
    }
  }
  // (pi/2)^2 - y^2 = (pi/2)^2 cos^2 phi.
  return Vector2(s * ArcMeridianX(d, kHalfPiSquared * cos2), y);
}

SphericalCycle BaconGlobularIEquatorial::FImpl(const Vector2& p) const {
  const double sigma = p.y * kTwoOverPi;
  if (!(std::fabs(sigma) <= 1)) return NoLocation();
  // Beyond the bounding circle the equation's roots belong to no drawn meridian:
  // its smaller root would name the meridian whose far arc passes the point.
  if (!(p.x * p.x + p.y * p.y <= kHalfPiSquared * (1 + 1e-12))) return NoLocation();
  const double a = std::fabs(p.x), pi2 = vrm::pi * vrm::pi;
  // The central meridian, through the poles, where the quadratic degenerates.
  if (a == 0) return Location(vrm::Asin(sigma), 0);
  const double A = -4 * a, B = 4 * a * a + (sigma * sigma - 1) * pi2, C = a * pi2;
  if (!(B * B >= 4 * A * C)) return NoLocation();
  double r1, r2;
  vrm::Quadratic(A, B, C, &r1, &r2);
  double u;
  if (std::fabs(r1) <= vrm::pi)
    u = std::fabs(r1);
  else if (std::fabs(r2) <= vrm::pi)
    u = std::fabs(r2);
  else
    return NoLocation();
  return Location(vrm::Asin(sigma), (p.x < 0 ? -1 : 1) * u);
}

std::shared_ptr<IProjection> BaconGlobularIEquatorial::CloneImpl() const {
  return std::make_shared<BaconGlobularIEquatorial>(*this);
}

BaconGlobularIDescriptor::BaconGlobularIDescriptor()
    : FamilyDescriptor("Bacon globular", "Bacon", "", NewMiscellaneous()) {
  AddEquatorial<BaconGlobularIEquatorial>(AltNames("Bacon globular", "Glareanus globular", "Loritz globular"),
                                          AltNames("Bacon", "Glareanus", "Loritz"), 1, OriginCentre());
}

// ---- Fournier globular I ----

namespace {
// Beside the equator the height's series in powers of phi is used.
constexpr double kFournierSeriesWidth = 0.001;
constexpr double kFournierP = vrm::pi - 2;
constexpr double kFournierAlpha = vrm::pi * vrm::pi / (4 * kFournierP);
constexpr double kFournierBeta = (vrm::pi * vrm::pi * vrm::pi / (24 * kFournierP) - 1) / kFournierP;
}  // namespace

Vector2 FournierGlobularIEquatorial::FImpl(const SphericalCycle& p) const {
  const double sinPhi = vrm::SinInline(p.phi);
  const double lambda = HemisphereLongitude(p.lambda);
  if (std::isnan(lambda)) return NoPoint();
  if (lambda == 0) return Vector2(0, p.phi);
  const double d = std::fabs(lambda), absPhi = std::fabs(p.phi);
  if (d == kHalfPi) return Vector2(lambda * vrm::CosInline(p.phi), kHalfPi * sinPhi);
  if (absPhi == kHalfPi) return Vector2(0, p.phi);
  // 1 - (2 lambda / pi)^2, with its digits beside the bounding meridians.
  const double v = (kHalfPi - d) * kTwoOverPi, A = (2 - v) * v;
  double y;
  if (absPhi < kFournierSeriesWidth) {
    const double l2 = lambda * lambda;
    const double a1 = 1 + l2 / (2 * kFournierAlpha);
    const double a3 = (A * a1 * a1 - 1 - l2 * kFournierBeta / kFournierAlpha) / (2 * kFournierAlpha);
    y = a1 * p.phi + a3 * p.phi * p.phi * p.phi;
  } else {
    // The parallel's arc about (0, +-G) meets the meridian's semi-ellipse where
    // A y^2 - 2 G y + C = 0; the root is taken as C / (G + sqrt(G^2 - A C)),
    // which keeps its digits where A is small.
    const double absSin = std::fabs(sinPhi);
    const double G = (kHalfPiSquared - p.phi * p.phi) / (vrm::pi * absSin - 2 * absPhi);
    const double C = lambda * lambda - kHalfPiSquared + vrm::pi * absSin * G;
    y = SignOf(p.phi) * std::fabs(C / (G + std::sqrt(AtLeastZero(G * G - A * C))));
  }
  const double w = (kHalfPi - std::fabs(y)) * kTwoOverPi;
  return Vector2(lambda * std::sqrt(AtLeastZero((2 - w) * w)), y);
}

// The meridian's semi-ellipse gives lambda = x / sqrt((2 - w) w), w = 1 - 2|y|/pi; the parallel's
// height rises with |phi| from 0 to pi/2 along it, and is met by regula falsi (Illinois) in
// [0, pi/2], bisecting where a step stalls.
SphericalCycle FournierGlobularIEquatorial::InverseStart(const Vector2& p) const {
  const double b = std::fabs(p.y);
  if (!(b <= kHalfPi)) return NoLocation();
  const double w = (kHalfPi - b) * kTwoOverPi, root = std::sqrt((2 - w) * w);
  double lambda = root > 0 ? p.x / root : 0;
  if (std::fabs(lambda) > kHalfPi && std::fabs(lambda) <= kHalfPi * (1 + 1e-12)) lambda = std::copysign(kHalfPi, lambda);
  if (!(std::fabs(lambda) <= kHalfPi)) return NoLocation();
  if (lambda == 0 || b == 0 || b == kHalfPi) return Location(p.y, lambda);
  const auto height = [&](double phi) { return FImpl(SphericalCycle(phi, lambda, 0, 0)).y - b; };
  double lo = 0, hi = kHalfPi, flo = -b, fhi = kHalfPi - b;
  int side = 0;
  for (int i = 0; i < 100 && hi - lo > 4e-16 * hi; ++i) {
    double phi = lo - flo * (hi - lo) / (fhi - flo);
    if (!(phi > lo && phi < hi)) phi = 0.5 * (lo + hi);
    const double f = height(phi);
    if (f == 0) return Location(std::copysign(phi, p.y), lambda);
    if ((f < 0) == (flo < 0)) {
      lo = phi, flo = f;
      if (side == -1) fhi *= 0.5;
      side = -1;
    } else {
      hi = phi, fhi = f;
      if (side == 1) flo *= 0.5;
      side = 1;
    }
  }
  return Location(std::copysign(std::fabs(flo) < std::fabs(fhi) ? lo : hi, p.y), lambda);
}

std::shared_ptr<IProjection> FournierGlobularIEquatorial::CloneImpl() const {
  return std::make_shared<FournierGlobularIEquatorial>(*this);
}

FournierGlobularIDescriptor::FournierGlobularIDescriptor()
    : FamilyDescriptor("Fournier globular I", "Fournier globular I", "", NewMiscellaneous()) {
  AddEquatorial<FournierGlobularIEquatorial>(AltNames("Fournier globular I"), AltNames("Fournier globular I"), 0,
                                             OriginCentre());
}

// ---- Al-Bīrūnī ----

Vector2 NicolosiGlobularEquatorial::FImpl(const SphericalCycle& p) const {
  double sinPhi, cosPhi;
  vrm::SinCosLatitude(p.phi, &sinPhi, &cosPhi);
  const double lambda = HemisphereLongitude(p.lambda);
  if (std::isnan(lambda)) return NoPoint();
  if (lambda == 0) return Vector2(0, p.phi);
  if (std::fabs(lambda) == kHalfPi) return Vector2(lambda * cosPhi, kHalfPi * sinPhi);
  if (std::fabs(p.phi) == kHalfPi) return Vector2(0, p.phi);
  // With c = 2 phi / pi: e = 1 - c^2 and s = sin phi - c, both from 1 - |c| so that
  // they keep their digits toward the poles (there 1 - |sin phi| = cos^2 phi /
  // (1 + |sin phi|)).
  const double sigmaPhi = SignOf(p.phi), c = p.phi * kTwoOverPi;
  const double u = (kHalfPi - std::fabs(p.phi)) * kTwoOverPi;
  const double e = u * (2 - u);
  const double s = std::fabs(p.phi) > vrm::pi / 4 ? sigmaPhi * (u - cosPhi * cosPhi / (1 + std::fabs(sinPhi)))
                                                  : sinPhi - c;
  const double b = vrm::pi / (2 * lambda) - lambda * kTwoOverPi;
  const double b2 = b * b, e2 = e * e, denominator = b2 * s * s + e2, inverse = 1 / denominator;
  const double N = (2 * e2 * sinPhi + b2 * e * s) * 0.5 * inverse;
  const double Q = (e2 * sinPhi * sinPhi + b2 * e * s * sinPhi - b2 * s * s) * inverse;
  // With D = e / s: t = 1 / (1 + b^2 / D^2) and M = (b sin phi / D - b/2) t, written
  // without D, which is infinite on the equator.
  const double t = e2 * inverse;
  const double M = b * (sinPhi * s * e - e2 / 2) * inverse;
  // x = (pi/2) (M + sign(lambda) sqrt(M^2 + t cos^2 phi)), rationalised where the
  // two terms would cancel.
  const double sigma = SignOf(lambda), w = t * cosPhi * cosPhi, rootX = std::sqrt(M * M + w);
  const double x = sigma * M >= 0 ? M + sigma * rootX : sigma * w / (rootX + std::fabs(M));
  // y = (pi/2) (N - sign(phi) sqrt(N^2 - Q)), with N^2 - Q as the sum of squares
  // b^2 s^2 (b^2 (e - 2 s sin phi)^2 + 4 cos^2 phi (b^2 s^2 + e^2)) / (4 (b^2 s^2 + e^2)^2),
  // which does not cancel beside the bounding meridians and the poles.
  const double k = e - 2 * s * sinPhi;
  const double rootY = std::fabs(b * s) * std::sqrt(b2 * k * k + 4 * cosPhi * cosPhi * denominator) * 0.5 * inverse;
  const double y = sigmaPhi * N > 0 ? sigmaPhi * Q / (std::fabs(N) + rootY) : N - sigmaPhi * rootY;
  return Vector2(kHalfPi * x, kHalfPi * y);
}

std::shared_ptr<IProjection> NicolosiGlobularEquatorial::CloneImpl() const {
  return std::make_shared<NicolosiGlobularEquatorial>(*this);
}

NicolosiGlobularDescriptor::NicolosiGlobularDescriptor()
    : FamilyDescriptor("Al-Bīrūnī", "Al-Bīrūnī", "", NewMiscellaneous()) {
  AddEquatorial<NicolosiGlobularEquatorial>(
      AltNames("Al-Bīrūnī", "ابوریحان بیرونی", "Nicolosi globular", "Arrowsmith globular"),
      AltNames("Al-Bīrūnī", "ابوریحان بیرونی", "Nicolosi globular", "Arrowsmith globular"), 0, OriginCentre());
}

// ---- Ortelius oval ----

bool OrteliusOval::InDomainImpl(const SphericalCycle& p) const { return InStandardGeographicRange(p); }

Vector2 OrteliusOval::FImpl(const SphericalCycle& p) const {
  const double h = pseudocylindrics::CycleLongitude(p.lambda, p.cycle);
  if (h == 0) return Vector2(0, p.phi);
  const double s = h < 0 ? -1 : 1, a = std::fabs(h);
  if (a > kHalfPi) return Vector2(s * (a - kHalfPi + std::sqrt(kHalfPiSquared - p.phi * p.phi)), p.phi);
  return Vector2(s * ArcMeridianX(a, HalfPiSquaredLess(p.phi)), p.phi);
}

void OrteliusOval::SetBoundariesImpl() {
  const double north = 90 * vrm::toRadians, south = -north;
  SetBounds(ClosedOutline(
      {NewMeridian(this, vrm::Longitude(-vrm::pi), vrm::Latitude(south), vrm::Latitude(north)),
       NewLine(Vector2(-kHalfPi, kHalfPi), Vector2(kHalfPi, kHalfPi)),
       NewMeridian(this, vrm::Longitude(vrm::pi - 4 * vrm::granularity), vrm::Latitude(north), vrm::Latitude(south)),
       NewLine(Vector2(kHalfPi, -kHalfPi), Vector2(-kHalfPi, -kHalfPi))}));
}

std::shared_ptr<IProjection> OrteliusOval::CloneImpl() const { return std::make_shared<OrteliusOval>(*this); }

OrteliusOvalDescriptor::OrteliusOvalDescriptor()
    : FamilyDescriptor("Ortelius oval", "Ortelius oval", "", NewMiscellaneous()) {
  AddEquatorial<OrteliusOval>(AltNames("Ortelius oval"), AltNames("Ortelius oval"), 0, OriginCentre());
}

// ---- shared by both Ptolemy projections ----

namespace {

// Within the Ptolemy domain after wrapping: 16°25'S to 63°N, 90° either side.
bool InPtolemyDomain(const SphericalCycle& p) {
  return p.phi >= -kPtolemySouth && p.phi <= kPtolemyNorth && std::fabs(WrapLongitude(p.lambda)) <= kHalfPi;
}

// The centre 90° east of the prime meridian 17°39'46"W.
ProjectionCenter PtolemyCentre() {
  return ProjectionCenter(vrm::Latitude(0), vrm::Longitude(90 * vrm::toRadians - kPtolemyPrime), vrm::Radians(0));
}

}  // namespace

// ---- Ptolemy I ----

void PtolemyI::Initialize() {
  fSouth = kPtolemySouth;
  fNorth = kPtolemyNorth;
  // The second standard parallel; the first is the equator.
  const double phi2 = 63.1167542709 * vrm::toRadians;
  double sin0, cos0, sin2, cos2;
  vrm::SinCos(0, &sin0, &cos0);
  vrm::SinCos(phi2, &sin2, &cos2);
  fN = (cos0 - cos2) / phi2;
  fRho0 = cos0 / fN + 0;
  fRhoR = fRho0 - 36 * vrm::toRadians;
  fK = vrm::Cos(36 * vrm::toRadians) / (fN * fRhoR);
  fQ = (fN * (fRho0 - fSouth) / vrm::Cos(fSouth)) / (fN * (fRho0 + fSouth) / vrm::Cos(-fSouth));
  SetBoundariesImpl();
}

bool PtolemyI::InDomainImpl(const SphericalCycle& p) const { return InPtolemyDomain(p); }

Vector2 PtolemyI::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return NoPoint();
  const double lambda = WrapLongitude(p.lambda), phi = p.phi;
  double X, Y;
  if (phi >= 0 || lambda == 0) {
    double sinTheta, cosTheta;
    vrm::SinCosInline(fN * lambda, &sinTheta, &cosTheta);
    const double r = fRho0 - phi;
    X = r * sinTheta;
    Y = r * cosTheta;
  } else {
    // The meridian runs straight from its equator point P0 to its point P1 on the
    // southern limit; X is where that line meets the parallel's circle.
    double sin0, cos0, sin1, cos1;
    vrm::SinCosPair(fN * lambda, fQ * lambda * fN, &sin0, &cos0, &sin1, &cos1);
    const Vector2 p0(fRho0 * sin0, fRho0 * cos0), p1((fRho0 + fSouth) * sin1, (fRho0 + fSouth) * cos1);
    const double e = (p1.y - p0.y) / (p1.x - p0.x), l = p1.y - e * p1.x, r = fRho0 - phi;
    double x1, x2;
    vrm::Quadratic(e * e + 1, 2 * e * l, l * l - r * r, &x1, &x2);
    const double s1 = x1 < 0 ? -1 : 1, s2 = x2 < 0 ? -1 : 1;
    if (s1 != s2)
      X = s1 == SignOf(lambda) ? x1 : x2;
    else
      X = std::fabs(x1) < std::fabs(x2) ? x1 : x2;
    Y = e * X + l;
  }
  return Vector2(X * fK, (fRhoR - Y) * fK);
}

std::shared_ptr<std::vector<std::shared_ptr<IPlanePath::IWritable>>> PtolemyI::BoundingPath() const {
  const vrm::Longitude west(kPtolemyMargin - kHalfPi), east(kHalfPi - kPtolemyMargin);
  const vrm::Latitude south(-fSouth), north(fNorth), equator(0);
  return OnePath({NewMeridian(this, west, south, equator), NewMeridian(this, west, equator, north),
                  NewParallel(this, north, west, east, BoundingPlaneCurves::East),
                  NewMeridian(this, east, north, equator), NewMeridian(this, east, equator, south),
                  NewParallel(this, south, east, west, BoundingPlaneCurves::West)});
}

void PtolemyI::SetBoundariesImpl() { SetBounds(IPlanePath::ConvertToReadable(BoundingPath())); }

PtolemyIDescriptor::PtolemyIDescriptor() : FamilyDescriptor("Ptolemy I", "I", "Ptolemy", NewConic()) {
  AddEquatorial<PtolemyI>(AltNames("Ptolemy I"), AltNames("I"), 0, PtolemyCentre(), -kPtolemyPrime);
}

// ---- Ptolemy II ----

void PtolemyII::Initialize() {
  fE = kHalfPi;
  fY0 = vrm::pi;
  fSouth = kPtolemySouth;
  fNorth = kPtolemyNorth;
  const double fitted[3] = {-fSouth, kSyene, fNorth};
  for (int i = 0; i < 3; ++i) {
    fRho[i] = kHalfPi - fitted[i] + fE;
    fRho2[i] = fRho[i] * fRho[i];
    fCos[i] = vrm::Cos(fitted[i]);
  }
  SetBoundariesImpl();
}

bool PtolemyII::InDomainImpl(const SphericalCycle& p) const { return InPtolemyDomain(p); }

[[gnu::flatten]] Vector2 PtolemyII::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return NoPoint();
  const double lambda = WrapLongitude(p.lambda);
  // The parallel psi is the circle of radius pi/2 - psi + e about the origin; the
  // meridian passes its points at the true distance lambda cos psi along it.
  const auto radius = [this](double psi) { return kHalfPi - psi + fE; };
  const double r = radius(p.phi);
  if (lambda == 0) return Vector2(0, fY0 - r);
  double x[3], y[3];
  const double* s = fRho2;
  double angle[3], sinTheta[3], cosTheta[3];
  // The first two quotients in one division; the third angle's trigonometry inline.
  _mm_storeu_pd(angle, _mm_div_pd(_mm_set_pd(lambda * fCos[1], lambda * fCos[0]), _mm_set_pd(fRho[1], fRho[0])));
  angle[2] = lambda * fCos[2] / fRho[2];
  vrm::SinCosPair(angle[0], angle[1], &sinTheta[0], &cosTheta[0], &sinTheta[1], &cosTheta[1]);
  vrm::SinCosInline<false>(angle[2], &sinTheta[2], &cosTheta[2]);
  for (int i = 0; i < 3; ++i) {
    x[i] = fRho[i] * sinTheta[i];
    y[i] = -fRho[i] * cosTheta[i];
  }
  // The meridian is the circle through the three points: the points P with
  // det[|P|^2 x y 1; s_i x_i y_i 1] = 0, s_i = |P_i|^2. On the parallel |P| = r that
  // is the line -m1 x + m2 y = m3 - r^2 m0 of the minors m, which keep their digits
  // where the three points are close to collinear beside the central meridian (the
  // circle's centre and radius, huge there, would not).
  const auto minor = [](const double* a, const double* b) {
    return (a[1] - a[0]) * (b[2] - b[0]) - (a[2] - a[0]) * (b[1] - b[0]);
  };
  const double m0 = minor(x, y), m1 = minor(s, y), m2 = minor(s, x);
  const double m3 =
      s[0] * (x[1] * y[2] - x[2] * y[1]) - s[1] * (x[0] * y[2] - x[2] * y[0]) + s[2] * (x[0] * y[1] - x[1] * y[0]);
  const double normal2 = m1 * m1 + m2 * m2, c = m3 - r * r * m0;
  // The line's point nearest the origin, its direction, and the half chord it cuts
  // from the parallel (NaN where they do not meet).
  // The four quotients two by two.
  double q[4];
  _mm_storeu_pd(q, _mm_div_pd(_mm_set_pd(m2 * c, -m1 * c), _mm_set1_pd(normal2)));
  _mm_storeu_pd(q + 2, _mm_div_pd(_mm_set_pd(m1, m2), _mm_set1_pd(std::sqrt(normal2))));
  const Vector2 foot(q[0], q[1]);
  Vector2 along(q[2], q[3]);
  const double half = std::sqrt(r * r - c * c / normal2);
  // Of the two crossings the drawn one lies on Syene's side of the line through
  // both circles' centres.
  if ((Vector2(x[1], y[1]) - foot).Dot(along) < 0) along = -along;
  const Vector2 v = foot + half * along;
  return Vector2(v.x, v.y + fY0);
}

std::shared_ptr<std::vector<std::shared_ptr<IPlanePath::IWritable>>> PtolemyII::BoundingPath() const {
  const vrm::Longitude west(kPtolemyMargin - kHalfPi), east(kHalfPi - kPtolemyMargin);
  const vrm::Latitude south(-fSouth), north(fNorth);
  return OnePath(
      {NewMeridian(this, west, south, north), NewParallel(this, north, west, east, BoundingPlaneCurves::East),
       NewMeridian(this, east, north, south), NewParallel(this, south, east, west, BoundingPlaneCurves::West)});
}

void PtolemyII::SetBoundariesImpl() { SetBounds(IPlanePath::ConvertToReadable(BoundingPath())); }

PtolemyIIDescriptor::PtolemyIIDescriptor() : FamilyDescriptor("Ptolemy II", "II", "Ptolemy", NewConic()) {
  AddEquatorial<PtolemyII>(AltNames("Ptolemy II", "Ptolemy's homeotheric"), AltNames("II", "homeotheric"), 0,
                           PtolemyCentre(), -kPtolemyPrime);
}

// ===========================================================================
// Registration: the family's one table, in registration order.

const ProjectionDescriptorMakers& ArchaicMakers() {
  static const ProjectionDescriptorMakers makers = [] {
    // clang-format off
    const ProjectionDescriptorMaker table[] = {
        Maker<ApianGlobularIDescriptor>(),     // 1 "Apian globular I"
        Maker<ApianGlobularIIDescriptor>(),    // 2 "Apian globular II"
        Maker<BaconGlobularIDescriptor>(),     // 3 "Bacon globular"
        Maker<FournierGlobularIDescriptor>(),  // 4 "Fournier globular I"
        Maker<NicolosiGlobularDescriptor>(),   // 5 "Al-Bīrūnī"
        Maker<OrteliusOvalDescriptor>(),       // 6 "Ortelius oval"
        Maker<PtolemyIDescriptor>(),           // 7 "Ptolemy I"
        Maker<PtolemyIIDescriptor>(),          // 8 "Ptolemy II"
    };
    // clang-format on
    static_assert(std::size(table) == 8, "one row per registration");
    return ProjectionDescriptorMakers(std::begin(table), std::end(table));
  }();
  return makers;
}

namespace {
const bool kRegistered = ProjectionDescriptors::RegisterFamily(ArchaicMakers());
}  // namespace
