// The miscellaneous family: pseudorthographic, A4 and Natural Earth, van der Grinten
// I to IV, TsNIIGAiK, lateral equidistant, Larrivée, the Gilbert two-world
// perspective, Denoyer semi-elliptical and the armadillo, with the family's
// registration table.
#include "Miscellaneous.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "BoundingPlaneCurves.h"
#include "IPlanePath.h"
#include "Interruption.h"
#include "ProjectionFactory.h"
#include "ProjectionOutlines.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

using namespace miscellaneous;

namespace {

constexpr double kPi = vrm::pi;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// +1 for a clear sign bit, -1 for a set one.
double SignBit(double v) { return std::signbit(v) ? -1.0 : 1.0; }
// -1 for a negative value, +1 otherwise (zeros of either sign included).
double SignOf(double v) { return v < 0 ? -1.0 : 1.0; }

// max(0, v), keeping a NaN.
double NonNegative(double v) { return v < 0 ? 0.0 : v; }

// The root of a t^2 + b t + c (a > 0) at which it rises, 2 a t + b > 0: the larger one,
// in the form that does not cancel. As vrm::Quadratic, NaN for a discriminant below
// -100 2^-53 b^2 and a double root above it.
double RisingRoot(double a, double b, double c) {
  const double d = b * b - 4 * a * c;
  if (d < -100 * vrm::granularity * b * b) return vrm::Nan;
  const double s = std::sqrt(NonNegative(d));
  if (!(b >= 0)) return (s - b) / (2 * a);
  const double sum = b + s;
  return sum == 0 ? 0 : -2 * c / sum;
}

// vrm::Cos, through its kernels alone within a quarter turn: the same values (but +0 for
// its -0 at -pi/2) without the reduction.
double Cosine(double x) {
  const double a = std::fabs(x);
  if (a <= kPi / 4) return vrm::CosineCalc(x);
  if (a <= vrm::piHalf) return vrm::SineCalc(vrm::piHalf - a);
  return vrm::Cos(x);
}

// One path of the curves, in order.
PlanePathListPtr OnePath(std::initializer_list<std::shared_ptr<const IParametricCurve>> curves) {
  const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
  for (const auto& c : curves) path->Add(c);
  path->EndPath();
  return IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path));
}

}  // namespace

double miscellaneous::WrappedLongitude(double lambda) {
  if (lambda < -kPi || lambda > kPi) lambda -= vrm::twoPi * std::floor((lambda + kPi) / vrm::twoPi);
  return lambda;
}

FamilyDescriptor::FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName,
                                   std::shared_ptr<const IProjectionClass> projectionClass)
    : ProjectionDescriptor(kVersion, UTF8String(fullName), UTF8String(menuName), UTF8String(familyName),
                           std::move(projectionClass), std::make_shared<AspectList>()) {}

template <class T>
void FamilyDescriptor::AddEquatorial(ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers,
                                     unsigned traits, const ProjectionCenter& centre,
                                     std::shared_ptr<const ProjectionParameterArray> parameters) {
  AddAspect<T>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
               std::move(parameters), std::move(monikers), std::move(menuMonikers),
               std::make_shared<GlobalUserPathSpec>(), centre,
               ProjectionTraitsSet::FromBits(static_cast<unsigned char>(traits)), IInterruption::NewNil(), 0,
               vrm::Longitude(0), nullptr);
}

// ---- pseudorthographic ----

Vector2 PseudorthographicEquatorial::FImpl(const SphericalCycle& p) const {
  return PseudorthographicPoint(p.phi, WrappedLongitude(p.lambda));
}

namespace {
// sin(lambda / 2) of a plane point of the pseudorthographic, with y's root cos phi; NaN off the map.
// A pole is one point, the end of the central meridian, which the forward leaves within rounding of
// the axis. The edge meridians' images lie on the ellipse only within the rounding of y = sin phi,
// which the root magnifies by y^2 / cos^2 phi: a quotient that far beyond 1 is the edge itself.
double PseudorthographicHalfSine(const Vector2& p, double& root) {
  if (!(std::fabs(p.y) <= 1)) return kNan;
  const double cos2 = (1 - std::fabs(p.y)) * (1 + std::fabs(p.y));
  root = std::sqrt(cos2);
  if (root == 0) return std::fabs(p.x) <= 1e-15 ? 0 : kNan;
  const double t = (p.x / 2) / root;
  if (std::fabs(t) <= 1) return t;
  constexpr double eps = 2.220446049250313e-16;
  return std::fabs(t) <= 1 + 4 * eps * (1 + p.y * p.y / cos2) ? std::copysign(1.0, t) : kNan;
}
}  // namespace

SphericalCycle PseudorthographicEquatorial::FImpl(const Vector2& p) const {
  double root;
  const double t = PseudorthographicHalfSine(p, root);
  if (std::isnan(t)) return SphericalCycle(kNan, kNan, 0, 0);
  return SphericalCycle(vrm::Asin(p.y), 2 * vrm::Asin(t), 0, 0);
}

bool PseudorthographicEquatorial::InRangeImpl(const Vector2& p) const {
  double root;
  return !std::isnan(p.x) && !std::isnan(PseudorthographicHalfSine(p, root));
}

void PseudorthographicEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

PseudorthographicDescriptor::PseudorthographicDescriptor()
    : FamilyDescriptor("pseudorthographic", "pseudorthographic", "", NewMiscellaneous()) {
  AddEquatorial<PseudorthographicEquatorial>(AltNames("pseudorthographic"), AltNames("pseudorthographic"), kHasInverse);
}

// ---- flex-projector tables: A4 and Natural Earth ----

namespace {

// Longitude tables at 0, 15, ... 180 degrees; latitude tables at 0, 5, ... 90 degrees.
// clang-format off
const double a4xDists[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kNan};
const double a4lengths[] = {1.0, 0.998, 0.991, 0.98, 0.965, 0.946, 0.922, 0.895, 0.864, 0.828, 0.789, 0.745,
                            0.697, 0.647, 0.596, 0.54, 0.479, 0.415, 0.333, kNan};
const double a4dists[] = {0.0, 0.075, 0.1496, 0.2235, 0.2955, 0.366, 0.435, 0.502, 0.567, 0.629, 0.6885, 0.746,
                          0.801, 0.85, 0.893, 0.93, 0.959, 0.982, 1.0, kNan};
const double a4bends[] = {-0.2218, -0.2214, -0.2198, -0.2166, -0.2123, -0.2068, -0.2, -0.1919, -0.1824, -0.1716,
                          -0.1593, -0.1455, -0.1301, -0.113, -0.0943, -0.0737, -0.0512, -0.0267, 0.0, kNan};
const double nExDists[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kNan};
const double nElengths[] = {1.0, 0.9988, 0.9953, 0.9894, 0.9811, 0.9703, 0.957, 0.9409, 0.9222, 0.9006, 0.8763,
                            0.8492, 0.8196, 0.7874, 0.7525, 0.716, 0.6754, 0.627, 0.563, kNan};
const double nEdists[] = {0.0, 0.062, 0.124, 0.186, 0.248, 0.31, 0.372, 0.434, 0.4958, 0.5571, 0.6176, 0.6769,
                          0.7346, 0.7903, 0.8435, 0.8936, 0.9394, 0.9761, 1.0, kNan};
const double nEbends[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kNan};
// clang-format on

// The slope of Natural Earth's parallel lengths at the pole: tan(-27.72287686377412 degrees) / 5.
constexpr double kNaturalEarthPoleSlope = -0.1051042352656765;

}  // namespace

// The values y[i] at x = i with Spline's second derivatives (the unit spacing is exact).
TableSpline::TableSpline(const std::vector<double>& y, double slopeStart, double slopeEnd) {
  const std::size_t n = y.size();
  std::vector<Vector2> points(n);
  for (std::size_t i = 0; i < n; ++i) points[i] = Vector2(double(i), y[i]);
  const std::vector<double> y2 = Spline(points, slopeStart, slopeEnd).SecondDerivatives();
  fNodes.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    fNodes[i] = Node{y[i], y2[i]};
    fZero = fZero && y[i] == 0;
  }
}

SplinePtr SetupSpline(const double* table, double slopeStart, double slopeEnd) {
  std::vector<double> values;
  for (int i = 0; !std::isnan(table[i]); ++i) values.push_back(table[i]);
  return std::make_shared<const TableSpline>(values, slopeStart, slopeEnd);
}

FlexProjectorEquatorial::FlexProjectorEquatorial(
    std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter, const ProjectionCenter& centerSetting,
    std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits, double ratio, double scale,
    SplinePtr shift, SplinePtr length, SplinePtr distance, SplinePtr bend, int bendShape)
    : FamilyProjection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fRatio(ratio),
      fScale(scale),
      fBendShape(bendShape),
      fShift(std::move(shift)),
      fLength(std::move(length)),
      fDistance(std::move(distance)),
      fBend(std::move(bend)) {
  Initialize();
}

FlexProjectorEquatorial::FlexProjectorEquatorial(const FlexProjectorEquatorial& source)
    : FamilyProjection(source),
      fRatio(source.fRatio),
      fScale(source.fScale),
      fBendShape(source.fBendShape),
      fShift(source.fShift),
      fLength(source.fLength),
      fDistance(source.fDistance),
      fBend(source.fBend) {
  Initialize();
}

void FlexProjectorEquatorial::Initialize() {
  fLongitudeIndexScale = 12 / kPi;
  fLatitudeIndexScale = 36 / kPi;
  fMeridianStep = 15 * vrm::toRadians;
  fHeightFactor = 1;
  fSameNodes = fLength->Size() == fDistance->Size() && fLength->Size() == fBend->Size();
  const double yPole = TableForward(SphericalCycle(vrm::piHalf, 0)).y;
  const double xEdge = TableForward(SphericalCycle(0, kPi)).x;
  fHeightFactor = xEdge * fRatio / yPole;
  SetBoundariesImpl();
}

[[gnu::flatten]] Vector2 FlexProjectorEquatorial::TableForward(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const double l = std::fabs(p.lambda);
  const double u = l * fLongitudeIndexScale, v = std::fabs(p.phi) * fLatitudeIndexScale;
  // A zero table's +0 takes the sign of the longitude, which the sum then keeps.
  const double shifted =
      fShift->IsZero() ? p.lambda : p.lambda + SignBit(p.lambda) * (*fShift)(u)*fMeridianStep;
  const TableSpline::Weights w = fLength->Locate(v);
  const double x = fScale * (*fLength)(w) * shifted;
  const double y = SignBit(p.phi) * fHeightFactor * kPi * (fSameNodes ? (*fDistance)(w) : (*fDistance)(v)) * fScale;
  if (fBend->IsZero()) return Vector2(x, y);
  const double B = fSameNodes ? (*fBend)(w) : (*fBend)(v);
  if (B == 0) return Vector2(x, y);
  const double t = l / kPi;
  double f = 1;
  switch (fBendShape) {
    case kCubic:
      f = B < 0 ? 1 + B * (1 - t * t * t) : 1 - B * t * t * t;
      break;
    case kQuadratic:
      f = B < 0 ? 1 + B * (1 - t * t) : 1 - B * t * t;
      break;
    case kCosine: {
      // A positive bend keeps the centre and moves the ends by the fraction B, as the other shapes do.
      // The cosine inline: Cos's bits but at l = pi, where -0 in place of 0 gives the same f.
      double s, c;
      vrm::SinCosInline<false>(l / 2, &s, &c);
      f = B < 0 ? 1 + B * c : 1 - B * (1 - c);
      break;
    }
    default:
      break;
  }
  return Vector2(x, y * f);
}

void FlexProjectorEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> FlexProjectorEquatorial::CloneImpl() const {
  return std::make_shared<FlexProjectorEquatorial>(*this);
}

A4::A4(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter, const ProjectionCenter& centerSetting,
       std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
    : FlexProjectorEquatorial(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits, 0.655,
                              0.7785, SetupSpline(a4xDists, kNan, kNan), SetupSpline(a4lengths, kNan, kNan),
                              SetupSpline(a4dists, kNan, kNan), SetupSpline(a4bends, kNan, kNan), kCosine) {}

NaturalEarth::NaturalEarth(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                           const ProjectionCenter& centerSetting,
                           std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
    : FlexProjectorEquatorial(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits, 0.52,
                              0.8707, SetupSpline(nExDists, kNan, kNan),
                              SetupSpline(nElengths, 0, kNaturalEarthPoleSlope), SetupSpline(nEdists, kNan, kNan),
                              SetupSpline(nEbends, kNan, kNan), kCosine) {
  Initialize();
}

void NaturalEarth::Initialize() {
  fStyle = kSpline;
  const ProjectionParameterArray* parameters = Const().parameters.get();
  if (parameters && parameters->size() > 0)
    if (const auto* style = dynamic_cast<const EnumerationParameterValue*>((*parameters)[0].get()))
      fStyle = style->Get();
}

Vector2 NaturalEarth::FImpl(const SphericalCycle& p) const {
  if (fStyle == kSpline) return TableForward(p);
  const double phi = p.phi, lambda = p.lambda, p2 = phi * phi, p4 = p2 * p2;
  return Vector2(lambda * (0.8707 + p2 * (-0.131979 + p2 * (-0.013791 + p4 * p2 * (0.003971 + p2 * -0.001529)))),
                 phi * (1.007226 + p2 * (0.015085 + p4 * (-0.044475 + p2 * 0.028874 + p4 * -0.005916))));
}

// Newton's steps on the polynomial y(phi) from y / 1.007226, then lambda = x / (x's polynomial).
SphericalCycle NaturalEarth::InverseStart(const Vector2& p) const {
  constexpr double kStep = 1e-9;
  constexpr int kSteps = 12;
  // y at the pole.
  constexpr double kPoleY = 1.4223905;
  if (fStyle == kSpline || !(std::fabs(p.y) <= kPoleY + 1e-6)) return SphericalCycle();
  double phi = p.y / 1.007226;
  for (int i = 0; i < kSteps; ++i) {
    const double p2 = phi * phi, p4 = p2 * p2;
    const double y = phi * (1.007226 + p2 * (0.015085 + p4 * (-0.044475 + p2 * 0.028874 + p4 * -0.005916)));
    const double slope =
        1.007226 + p2 * (3 * 0.015085 + p4 * (7 * -0.044475 + p2 * (9 * 0.028874) + p4 * (11 * -0.005916)));
    const double step = (y - p.y) / slope;
    phi -= step;
    if (!(std::fabs(step) > kStep * std::fabs(phi))) break;
  }
  phi = InverseLatitude(phi);
  const double p2 = phi * phi, p4 = p2 * p2;
  const double lambda = p.x / (0.8707 + p2 * (-0.131979 + p2 * (-0.013791 + p4 * p2 * (0.003971 + p2 * -0.001529))));
  return std::isnan(phi) || !(std::fabs(lambda) <= vrm::pi + kLongitudeSlack)
             ? SphericalCycle()
             : SphericalCycle(phi, InverseLongitude(lambda), 0, 0);
}

A4Descriptor::A4Descriptor() : FamilyDescriptor("A4", "A4", "", NewLenticular()) {
  AddEquatorial<A4>(AltNames("A4"), AltNames("A4"), 0);
}

NaturalEarthDescriptor::NaturalEarthDescriptor()
    : FamilyDescriptor("Natural Earth", "Natural Earth", "", NewPseudocylindric()) {
  auto style = std::make_shared<EnumerationParameterValue>(UTF8String("Computational style"));
  *style += UTF8String("Spline");
  *style += UTF8String("Polynomial");
  style->Pick(NaturalEarth::kPolynomial);
  auto parameters = NoParameters();
  parameters->push_back(style, true, true);
  AddEquatorial<NaturalEarth>(AltNames("Natural Earth"), AltNames("Natural Earth"), 0, OriginCentre(), parameters);
}

// ---- van der Grinten I to IV ----

void vanDerGrintenIEquatorial::Initialize() {
  fInversePi = 1 / kPi;
  fInversePi2 = fInversePi * fInversePi;
  fInversePi3 = fInversePi2 * fInversePi;
  fInversePi4 = fInversePi2 * fInversePi2;
  SetBoundariesImpl();
}

Vector2 vanDerGrintenIEquatorial::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi, lambda = WrappedLongitude(p.lambda);
  const double a = std::fabs(phi), l = std::fabs(lambda), sPhi = SignBit(phi), sLambda = SignBit(lambda);
  const double phi2 = phi * phi;
  // A pole is one point: there the root of the difference D, which rounds to about 1e-16 in place of 0,
  // would leave it 4e-8 short of pi.
  if (a == vrm::piHalf) return Vector2(std::copysign(0.0, lambda), sPhi * kPi);
  if (l < 1e-6 && a < 1e-5)
    return Vector2(sLambda * (l - l * phi2 * fInversePi2 + l * l * l * phi2 * fInversePi4),
                   sPhi * (a + phi2 * lambda * lambda * fInversePi3));
  const double sPlus = std::sqrt(kPi + 2 * a), sMinus = std::sqrt(NonNegative(kPi - 2 * a));
  // a (s+ - s-) / ((pi - a) s+), with s+ - s- = 4a / (s+ + s-) (no cancellation near the equator).
  const double K = 4 * a * a / ((kPi - a) * (sPlus + sMinus) * sPlus), M = a / (kPi - a);
  const double halfInversePi2 = 0.5 * fInversePi2;
  double qa, qb, qc, yPrime;
  if (l > vrm::piHalf) {
    const double A = (kPi * kPi - l * l) / (2 * kPi * l), A2 = A * A, A2K2 = A2 * K * K;
    qa = (1 + A2K2) * halfInversePi2;
    qb = A * fInversePi * (1 - K * M);
    qc = (M * M - 1) / 2;
    const double D = NonNegative(1 + A2 + A2K2 - 2 * A2 * K * M - M * M);
    yPrime = (A2 * K + M - A * K * std::sqrt(D)) / (1 + A2K2);
  } else {
    const double E = 2 * kPi * l / (kPi * kPi - l * l), E2 = E * E, K2 = K * K;
    qa = (K2 + E2) * halfInversePi2;
    qb = E * fInversePi * (1 - K * M);
    qc = (M * M - 1) * E2 / 2;
    // K (1 - sqrt D) as K (1 - D) / (1 + sqrt D): near the central meridian 1 - sqrt D cancels.
    const double oneMinusD = 2 * K * M - K2 - E2 + E2 * M * M, D = NonNegative(1 - oneMinusD);
    yPrime = (E2 * M + K * oneMinusD / (1 + std::sqrt(D))) / (K2 + E2);
  }
  return Vector2(sLambda * RisingRoot(qa, qb, qc), sPhi * kPi * yPrime);
}

// In units of pi, the meridian of lambda is the circle through the poles and (lambda / pi, 0),
// lambda = 2 pi X / (1 - R + sqrt((1 - R)^2 + 4 X^2)) with R = X^2 + Y^2; the parallel of phi is
// the circle through (0, t) and the outer circle's point at Y = s / (2 - s), where
// s = 2 |phi| / pi = 2 t / (1 + t^2): Y t^3 - R t^2 - t + Y = 0, by Newton's steps from t = Y
// (the root on the central meridian), t falling toward the outer circle.
SphericalCycle vanDerGrintenIEquatorial::InverseStart(const Vector2& p) const {
  constexpr double kStep = 1e-9;
  constexpr int kSteps = 16;
  const double X = p.x * fInversePi, Y = std::fabs(p.y) * fInversePi, R = X * X + Y * Y;
  if (!(R <= 1 + kUnitSlack)) return SphericalCycle();
  const double outside = 1 - R, q = std::sqrt(outside * outside + 4 * X * X);
  const double lambda = q == 0 ? 0.0 : 2 * kPi * X / (outside + q);
  double t = std::min(Y, 1.0);
  for (int i = 0; i < kSteps; ++i) {
    const double f = ((Y * t - R) * t - 1) * t + Y, slope = (3 * Y * t - 2 * R) * t - 1;
    if (!(slope < 0)) break;
    const double step = f / slope;
    t -= step;
    if (!(std::fabs(step) > kStep * t)) break;
  }
  const double l = InverseLongitude(lambda);
  if (!(t >= 0 && t <= 1) || std::isnan(l)) return SphericalCycle();
  return SphericalCycle(std::copysign(kPi * t / (1 + t * t), p.y), l, 0, 0);
}

void vanDerGrintenIEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

void vanDerGrintenIIEquatorial::Initialize() {
  fInversePi = 1 / kPi;
  fInversePi2 = fInversePi * fInversePi;
  fPi2 = kPi * kPi;
  fPi3 = fPi2 * kPi;
  fPi4 = fPi2 * fPi2;
  fSqrt2 = 1.4142135623730951;
  SetBoundariesImpl();
}

Vector2 vanDerGrintenIIEquatorial::LatitudeSeries(double phi, double lambda) const {
  const double a = std::fabs(phi), l = std::fabs(lambda);
  return Vector2(SignOf(lambda) * l * (1 - phi * phi * fInversePi2),
                 SignOf(phi) * a * (lambda * lambda + fPi2) * fInversePi2);
}

Vector2 vanDerGrintenIIEquatorial::LongitudeSeries(double phi, double lambda) const {
  const double a = std::fabs(phi), l = std::fabs(lambda);
  const double phi2 = phi * phi, phi4 = phi2 * phi2, lambda2 = lambda * lambda;
  const double w = std::sqrt(fPi2 - 4 * phi2), v = fPi2 - 2 * phi2 - kPi * w;
  const double N = 0.5 * fPi4 * phi2 - 0.5 * fPi3 * phi2 * w - fPi2 * phi4 - 0.5 * fPi4 * lambda2 +
                   2.5 * fPi2 * phi2 * lambda2 + 0.5 * fPi3 * w * lambda2 - 1.5 * kPi * w * lambda2 * phi2 -
                   2 * lambda2 * phi4;
  return Vector2(SignOf(lambda) * l * (1 - v / (2 * phi2)),
                 SignOf(phi) * (fSqrt2 * fInversePi) * N / (std::sqrt(v) * phi2 * a));
}

Vector2 vanDerGrintenIIEquatorial::General(double phi, double lambda) const {
  const double a = std::fabs(phi), l = std::fabs(lambda);
  const double S = 2 * a * fInversePi, C = std::sqrt(1 - S * S);
  const double A = 0.5 * std::fabs(kPi / l - l * fInversePi);
  const double X1 = (C * std::sqrt(A * A + 1) - A * C * C) / (1 + A * A * S * S);
  return Vector2(SignBit(lambda) * kPi * X1, SignBit(phi) * kPi * std::sqrt(NonNegative(1 - X1 * X1 - 2 * A * X1)));
}

Vector2 vanDerGrintenIIEquatorial::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  if (std::fabs(p.phi) < 0.002) return LatitudeSeries(p.phi, p.lambda);
  if (std::fabs(p.lambda) < 0.001) return LongitudeSeries(p.phi, p.lambda);
  return General(p.phi, p.lambda);
}

void vanDerGrintenIIEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

void vanDerGrintenIIIEquatorial::Initialize() {
  fInversePi = 1 / kPi;
  SetBoundariesImpl();
}

Vector2 vanDerGrintenIIIEquatorial::FImpl(const SphericalCycle& p) const {
  const double l = std::fabs(p.lambda);
  const double S2 = 2 * std::fabs(p.phi) * fInversePi, S = S2 > 1 ? 1.0 : S2;
  const double X1 = S / (1 + std::sqrt(1 - S * S)), X12 = X1 * X1;
  double X;
  if (l < 1e-4) {
    const double h = 0.5 - X12;
    X = l * ((1 - X12) * fInversePi + (0.25 - h * h) * l * l * fInversePi * fInversePi * fInversePi);
  } else {
    const double A = 0.5 * std::fabs(kPi / l - l * fInversePi);
    X = std::sqrt(NonNegative(A * A + 1 - X12)) - A;
  }
  return Vector2(SignBit(p.lambda) * kPi * X, SignBit(p.phi) * kPi * X1);
}

// The bounding circle, the image of the +-180 degree meridians, within rounding.
bool vanDerGrintenIIIEquatorial::InRangeImpl(const Vector2& p) const {
  return p.x * p.x + p.y * p.y <= kPi * kPi * (1 + 4 * vrm::granularity);
}

SphericalCycle vanDerGrintenIIIEquatorial::FImpl(const Vector2& p) const {
  if (!InRangeImpl(p)) return SphericalCycle(kNan, kNan, 0, 0);
  const double pi2 = kPi * kPi, x2 = p.x * p.x, y2 = p.y * p.y;
  const double phi = pi2 * std::fabs(p.y) / (y2 + pi2);
  double lambda = 0;
  if (p.x != 0) {
    double r1, r2;
    vrm::Quadratic(1, (x2 + y2 - pi2) / std::fabs(p.x), -pi2, &r1, &r2);
    // The roots' product is -pi^2: the smaller lies within pi.
    lambda = std::fabs(r1);
  }
  return SphericalCycle(SignOf(p.y) * phi, SignOf(p.x) * lambda, 0, 0);
}

void vanDerGrintenIIIEquatorial::SetBoundariesImpl() {
  SetBounds(OnePath({NewCircle(Vector2(kPi, 0), kPi, vrm::Radians(0), vrm::Radians(-vrm::twoPi))}));
}

void vanDerGrintenIVEquatorial::Initialize() {
  fInversePi = 1 / kPi;
  SetBoundariesImpl();
}

Vector2 vanDerGrintenIVEquatorial::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi, lambda = p.lambda;
  if (phi == 0) return Vector2(lambda, phi);
  const double a = std::fabs(phi), l = std::fabs(lambda), sPhi = SignBit(phi), sLambda = SignBit(lambda);
  if (lambda == 0 || a == vrm::piHalf) return Vector2(std::copysign(0.0, lambda), phi);
  if (a < 1e-4 && l <= vrm::piHalf) return Vector2(sLambda * l * (1 - 4 * phi * phi * fInversePi * fInversePi), phi);
  const double B = 2 * a * fInversePi, B2 = B * B;
  // The limit on the central meridian, where D below is beyond the range of its square.
  if (l < 1e-60) return Vector2(sLambda * (1 - B2) * l, phi);
  const double C = (8 * B - B2 * B2 - 2 * B2 - 5) / (2 * B2 * (B - 1)), C2 = C * C;
  // sqrt((u + 1/u)^2 - 4) signed by u - 1, u = 2l/pi: that is u - 1/u.
  const double D = 2 * l * fInversePi - kPi / (2 * l);
  const double BC = B + C, BC2 = BC * BC, B3C = B + 3 * C, K = C2 + BC2 - 1;
  const double G = B2 * (B3C * B3C + 4 * C2) + (12 * B + 4 * C) * C2 * C;
  const double F = NonNegative(BC2 * (B2 + C2 * D * D - 1) + (1 - B2) * G);
  double X1;
  if (D < 0 && K > 0) {
    // D K + 2 sqrt F cancels (to all digits as l goes to 0); times 2 sqrt F - D K it is
    // 4F - D^2 K^2 = (1 - B^2) (D^2 ((B + 2C)^2 - 1) - 4 (B + C)^2 + 4G).
    const double B2C = B + 2 * C;
    X1 = (1 - B2) * ((D * D * (B2C * B2C - 1) - 4 * BC2 + 4 * G) / (4 * BC2 + D * D)) / (2 * std::sqrt(F) - D * K);
  } else {
    X1 = (D * K + 2 * std::sqrt(F)) / (4 * BC2 + D * D);
  }
  const double x = sLambda * vrm::piHalf * X1;
  if (a < 1e-4) return Vector2(x, phi);
  return Vector2(x, sPhi * vrm::piHalf * std::sqrt(NonNegative(1 + D * std::fabs(X1) - X1 * X1)));
}

void vanDerGrintenIVEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

VanDerGrintenIVDescriptor::VanDerGrintenIVDescriptor()
    : FamilyDescriptor("van der Grinten IV", "IV", "van der Grinten", NewMiscellaneous()) {
  AddEquatorial<vanDerGrintenIVEquatorial>(AltNames("van der Grinten IV"), AltNames("IV"), 0);
}

VanDerGrintenIIIDescriptor::VanDerGrintenIIIDescriptor()
    : FamilyDescriptor("van der Grinten III", "III", "van der Grinten", NewMiscellaneous()) {
  AddEquatorial<vanDerGrintenIIIEquatorial>(AltNames("van der Grinten III"), AltNames("III"), kHasInverse);
}

VanDerGrintenIIDescriptor::VanDerGrintenIIDescriptor()
    : FamilyDescriptor("van der Grinten II", "II", "van der Grinten", NewMiscellaneous()) {
  AddEquatorial<vanDerGrintenIIEquatorial>(AltNames("van der Grinten II"), AltNames("II"), 0);
}

VanDerGrintenIDescriptor::VanDerGrintenIDescriptor()
    : FamilyDescriptor("van der Grinten I", "I", "van der Grinten", NewMiscellaneous()) {
  AddEquatorial<vanDerGrintenIEquatorial>(AltNames("van der Grinten I"), AltNames("I"), 0);
}

// ---- TsNIIGAiK, lateral equidistant, Larrivée ----

Vector2 TsNIIGAiKEquatorial::FImpl(const SphericalCycle& p) const {
  constexpr double kTwelfth = 1.0 / 12;
  const double phi = p.phi, lambda = p.lambda, lambda2 = lambda * lambda;
  return Vector2(((-0.162388 * phi) * phi + 1) * lambda * (0.87 + (-0.000952426) * (lambda2 * lambda2)),
                 phi * (1 + phi * (phi * kTwelfth)));
}

void TsNIIGAiKEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

// x is the great-circle distance from the central meridian along the parallel's chord:
// sin(x/2) = cos phi |sin(lambda/2)|, the arc cosine of sin^2 phi + cos lambda cos^2 phi without its
// cancellation toward the poles.
Vector2 LateralEquidistantEquatorial::FImpl(const SphericalCycle& p) const {
  double sinHalf, cosHalf, s, c;
  vrm::SinCosPair(p.lambda / 2, p.phi, &sinHalf, &cosHalf, &s, &c);
  const double h = std::fabs(sinHalf) * std::fabs(c), half = h > 1 ? 1 : h;
  return Vector2(SignBit(p.lambda) * 2 * vrm::Asin(half), p.phi);
}

void LateralEquidistantEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

Vector2 LarriveeEquatorial::FImpl(const SphericalCycle& p) const {
  if (p.cycle < 0) return NoPoint();
  const double lambda0 = WrappedLongitude(p.lambda);
  const int64_t m = (int64_t(p.cycle) + 1) / 2;
  const bool odd = (p.cycle & 1) != 0;
  const double sigma = odd != (lambda0 > 0) ? 1.0 : -1.0;
  const double unfolded = lambda0 + sigma * m * vrm::twoPi;
  const double c = Cosine(p.phi);
  // cos(phi/2) from cos phi within half a turn.
  const double cHalf = std::fabs(p.phi) <= kPi ? std::sqrt((1 + c) / 2) : Cosine(p.phi / 2);
  return Vector2((1 + std::sqrt(c)) * unfolded / 2, p.phi / (cHalf * Cosine(p.lambda / 6)));
}

void LarriveeEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

TsNIIGAiKDescriptor::TsNIIGAiKDescriptor() : FamilyDescriptor("TsNIIGAiK", "TsNIIGAiK", "", NewMiscellaneous()) {
  AddEquatorial<TsNIIGAiKEquatorial>(
      AltNames("TsNIIGAiK", "\u0426\u041d\u0418\u0418\u0413\u0410\u0438\u041a", "Ginzburg VIII"),
      AltNames("TsNIIGAiK", "\u0426\u041d\u0418\u0418\u0413\u0410\u0438\u041a", "Ginzburg VIII"), 0);
}

LateralEquidistantDescriptor::LateralEquidistantDescriptor()
    : FamilyDescriptor("lateral equidistant", "lateral equidistant", "", NewMiscellaneous()) {
  AddEquatorial<LateralEquidistantEquatorial>(AltNames("lateral equidistant"), AltNames("lateral equidistant"), 0);
}

LarriveeDescriptor::LarriveeDescriptor() : FamilyDescriptor("Larriv\u00e9e", "Larriv\u00e9e", "", NewMiscellaneous()) {
  AddEquatorial<LarriveeEquatorial>(AltNames("Larriv\u00e9e"), AltNames("Larriv\u00e9e"), 0);
}

// ---- Gilbert two-world perspective ----

namespace {

GilbertConstants ComputeGilbertConstants() {
  GilbertConstants k;
  double s, c;
  vrm::SinCos(5 * vrm::toRadians, &s, &c);
  k.sinPhi1Prime = std::fabs(s) < 0.1 ? s / (1 + c) : (1 - c) / s;
  vrm::SinCos(5 * vrm::toRadians, &s, &c);
  k.cosPhi1Prime = std::sqrt(2 * c / (1 + c));
  k.tan5Halves = vrm::Tan(kPi * (1.0 / 72));
  k.beta = k.tan5Halves / std::sqrt(1 - k.tan5Halves * k.tan5Halves);
  k.sqrt2Halves = 0.7071067811865476;
  k.maxPhi = 2 * vrm::Atan(std::sqrt(1 - k.tan5Halves * k.tan5Halves));
  return k;
}

// Set before the family's registration below.
const GilbertConstants gGilbert = ComputeGilbertConstants();

// tan(phi / 2), the sine of the auxiliary latitude, and its cosine.
void HemisphereLatitude(double phi, double& sinAux, double& cosAux) {
  double s, c;
  vrm::SinCos(phi, &s, &c);
  sinAux = std::fabs(s) < 0.1 ? s / (1 + c) : (1 - c) / s;
  cosAux = std::sqrt(2 * c / (1 + c));
}

}  // namespace

const GilbertConstants& GetGilbertConstants() { return gGilbert; }

Vector2 GilbertTwoWorld::FImpl(const SphericalCycle& p) const {
  double t, cAux, sLambda, cLambda;
  HemisphereLatitude(p.phi, t, cAux);
  vrm::SinCos(p.lambda / 2, &sLambda, &cLambda);
  const double v = gGilbert.sinPhi1Prime * t + gGilbert.cosPhi1Prime * cAux * cLambda;
  if (v < 0) return NoPoint();
  return Vector2(fK * cAux * sLambda, fK * (gGilbert.cosPhi1Prime * t - gGilbert.sinPhi1Prime * cAux * cLambda));
}

bool GilbertTwoWorld::InDomainImpl(const SphericalCycle& p) const {
  double t, cAux;
  HemisphereLatitude(p.phi, t, cAux);
  return gGilbert.sinPhi1Prime * t + gGilbert.cosPhi1Prime * cAux * vrm::Cos(p.lambda / 2) >= 0;
}

void GilbertTwoWorld::SetBoundariesImpl() {
  using BoundingPlaneCurves::NewMeridian;
  const double m = gGilbert.maxPhi, east = kPi - 1e-12, west = 1e-12 - kPi;
  SetBounds(OnePath({NewMeridian(this, west, m, vrm::piHalf), NewMeridian(this, east, vrm::piHalf, m),
                     std::make_shared<GilbertEdge>(this, false, -2 * m, m), NewMeridian(this, east, -m, -vrm::piHalf),
                     NewMeridian(this, west, -vrm::piHalf, -m), std::make_shared<GilbertEdge>(this, true, 2 * m, -m)}));
}

Vector2 GilbertEdge::FImpl(UnitParameter t) const {
  const double phi = fSlope * double(t) + fOffset;
  double s, c;
  vrm::SinCos(phi, &s, &c);
  // The limb of the visible hemisphere lies where cos(lambda / 2) = -q.
  const double q = gGilbert.sqrt2Halves * gGilbert.beta * s / std::sqrt(c * c + c);
  double lambda = kPi;
  if (!(std::fabs(q) > 1)) lambda = std::min(vrm::twoPi - 2 * vrm::Acos(q), kPi);
  lambda *= 0.99999999999;
  return (*fF)(SphericalCycle(phi, fWestern ? -lambda : lambda, 0, 0));
}

GilbertDescriptor::GilbertDescriptor()
    : FamilyDescriptor("Gilbert two-world perspective", "Gilbert two-world", "", NewMiscellaneous()) {
  AddEquatorial<GilbertTwoWorld>(
      AltNames("Gilbert two-world perspective"), AltNames("Gilbert two-world"), 0,
      ProjectionCenter(vrm::Latitude(0), vrm::Longitude(5 * vrm::toRadians), vrm::Radians(0)));
}

// ---- Denoyer semi-elliptical ----

Vector2 DenoyerSemielliptical::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi, lambda = p.lambda, a = std::fabs(lambda), phi2 = phi * phi;
  const double k = 0.95 + a * (a * a * (1.0 / 600) - 1.0 / 12);
  return Vector2(lambda * Cosine((0.9 + 0.03 * (phi2 * phi2)) * phi * k), phi);
}

void DenoyerSemielliptical::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

DenoyerSemiellipticalDescriptor::DenoyerSemiellipticalDescriptor()
    : FamilyDescriptor("Denoyer semi-elliptical", "Denoyer", "", NewMiscellaneous()) {
  AddEquatorial<DenoyerSemielliptical>(AltNames("Denoyer semi-elliptical"), AltNames("Denoyer"), 0);
}

// ---- armadillo ----

void ArmadilloOblique::Initialize() {
  fEpsilon = 16 * vrm::granularity;
  vrm::SinCos(20 * vrm::toRadians, &fSinPhi0, &fCosPhi0);
  fCotPhi0 = fCosPhi0 / fSinPhi0;
  fYOffset = (fSinPhi0 + 1 - fCosPhi0) * 0.5;
  SetBoundariesImpl();
}

Vector2 ArmadilloOblique::FImpl(const SphericalCycle& p) const {
  double sLambda, cLambda, s, c;
  vrm::SinCosPair(p.lambda / 2, p.phi, &sLambda, &cLambda, &s, &c);
  if (!(p.phi >= -double(vrm::Atan(cLambda * fCotPhi0)))) return NoPoint();
  return Vector2(sLambda * (1 + c), s * fCosPhi0 + fYOffset - (1 + c) * fSinPhi0 * cLambda);
}

bool ArmadilloOblique::InDomainImpl(const SphericalCycle& p) const {
  return p.phi >= -double(vrm::Atan(vrm::Cos(p.lambda / 2) * fCotPhi0));
}

void ArmadilloOblique::SetBoundariesImpl() {
  using BoundingPlaneCurves::NewMeridian;
  SetBounds(
      OnePath({NewMeridian(this, -kPi, 0, vrm::piHalf),
               BoundingPlaneCurves::NewParallel(this, vrm::piHalf, -kPi, kPi, BoundingPlaneCurves::East),
               NewMeridian(this, kPi - fEpsilon, vrm::piHalf, 0), std::make_shared<Bottom>(this, fEpsilon, fCotPhi0)}));
}

Bottom::Bottom(const ForwardTransformation* f, double epsilon, double cotPhi0)
    : fF(f), fEpsilon(epsilon), fOneMinusEpsilon(1 - epsilon), fCotPhi0(cotPhi0) {}

Vector2 Bottom::FImpl(UnitParameter t) const {
  const double lambda = (kPi - fEpsilon) - (vrm::twoPi - fEpsilon) * double(t);
  const double phi = -fOneMinusEpsilon * vrm::Atan(vrm::Cos(lambda / 2) * fCotPhi0);
  return (*fF)(SphericalCycle(phi, lambda, 0, 0));
}

ArmadilloDescriptor::ArmadilloDescriptor() : FamilyDescriptor("armadillo", "armadillo", "", NewMiscellaneous()) {
  AddEquatorial<ArmadilloOblique>(
      AltNames("armadillo", "Raisz"), AltNames("armadillo", "Raisz"), 0,
      ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(10), vrm::Degrees(0)));
}

// ===========================================================================
// Registration: the family's one table, in registration order, after the Gilbert
// constants above.

const ProjectionDescriptorMakers& MiscellaneousMakers() {
  static const ProjectionDescriptorMakers makers = [] {
    // clang-format off
    const ProjectionDescriptorMaker table[] = {
        Maker<PseudorthographicDescriptor>(),  // 1 "pseudorthographic"
        Maker<A4Descriptor>(),  // 2 "A4"
        Maker<NaturalEarthDescriptor>(),  // 3 "Natural Earth"
        Maker<VanDerGrintenIVDescriptor>(),  // 4 "van der Grinten IV"
        Maker<VanDerGrintenIIIDescriptor>(),  // 5 "van der Grinten III"
        Maker<VanDerGrintenIIDescriptor>(),  // 6 "van der Grinten II"
        Maker<VanDerGrintenIDescriptor>(),  // 7 "van der Grinten I"
        Maker<TsNIIGAiKDescriptor>(),  // 8 "TsNIIGAiK"
        Maker<LateralEquidistantDescriptor>(),  // 9 "lateral equidistant"
        Maker<LarriveeDescriptor>(),  // 10 "Larrivée"
        Maker<GilbertDescriptor>(),  // 11 "Gilbert two-world perspective"
        Maker<DenoyerSemiellipticalDescriptor>(),  // 12 "Denoyer semi-elliptical"
        Maker<ArmadilloDescriptor>(),  // 13 "armadillo"
    };
    // clang-format on
    static_assert(std::size(table) == 13, "one row per registration");
    return ProjectionDescriptorMakers(std::begin(table), std::end(table));
  }();
  return makers;
}

namespace {

const bool kRegistered = ProjectionDescriptors::RegisterFamily(MiscellaneousMakers());

}  // namespace
