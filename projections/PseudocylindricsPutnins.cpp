// Pseudocylindrics of the early registration rows and the Putniṇš family, in
// registration order: trapezoidal, The Times, Fournier II, Collignon, Nell-Hammer,
// Nell, Apian II, loximuthal, Hatano asymmetric, McBryde S3, quartic authalic, the
// Putniṇš projections and Craster parabolic.
#include "PseudocylindricsPutnins.h"

#include <algorithm>
#include <cmath>

#include "BoundingPlaneCurves.h"
#include "IPlanePath.h"
#include "ParametricCurve.h"
#include "NumericalInverse.h"
#include "ProjectionFactory.h"
#include "ThreadStuff.h"

using namespace pseudocylindrics;
using BoundingPlaneCurves::NewMeridian;
using BoundingPlaneCurves::NewParallel;

namespace {

// The descriptor's one equatorial aspect for a projection without parameters whose
// monikers are the full name and menu labels are the menu name.
AspectRecipe Plain(const char* fullName, const char* menuName, unsigned traits) {
  return AspectRecipe(AltNames(fullName), AltNames(menuName), traits);
}

// The latitude parameter at index i in radians; the fallback when it is not a
// latitude value.
double LatitudeParameter(const ProjectionParameterArray* parameters, std::size_t i, double fallback) {
  if (!parameters || parameters->size() <= i) return fallback;
  const auto* value = dynamic_cast<const LatitudeParameterValue*>((*parameters)[i].get());
  return value ? double(value->Get()) * vrm::toRadians : fallback;
}

std::shared_ptr<LatitudeParameterValue> LatitudeValue(const char* title, double degrees,
                                                      std::shared_ptr<DegreesFilter> filter) {
  return std::make_shared<LatitudeParameterValue>(UTF8String(title), vrm::Degrees(degrees), std::move(filter));
}

constexpr double kAlmostPi = vrm::pi - kOutlineEdge;  // pi - 2^-50

}  // namespace

// ---- trapezoidal ----

void TrapezoidalEquatorial::Initialize() {
  const ProjectionParameterArray* parameters = Const().parameters.get();
  fPhi1 = 20 * vrm::toRadians;
  fPhi2 = 60 * vrm::toRadians;
  if (parameters && parameters->size() >= 2) {
    fPhi1 = LatitudeParameter(parameters, 0, fPhi1);
    fPhi2 = LatitudeParameter(parameters, 1, fPhi2);
  }
  // Values read from a document bypass the filters.
  if (!std::isfinite(fPhi1) || !std::isfinite(fPhi2))
    throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  fEqual = fPhi1 == fPhi2;
  if (fEqual) {
    fK1 = vrm::Cos(fPhi1);
  } else {
    fK1 = vrm::Cos(fPhi2) / (fPhi1 - fPhi2);
    fK2 = vrm::Cos(fPhi1) / (fPhi2 - fPhi1);
  }
  fSign = fPhi1 < 0 && fPhi2 < 0 ? -1 : 1;
  fSameSign = std::signbit(fPhi1) == std::signbit(fPhi2);
  SetBoundariesImpl();
}

double TrapezoidalEquatorial::ParallelScale(double phi) const {
  if (fEqual) return fK1;
  if (fSameSign) {
    const double a = std::fabs(phi);
    return fSign * (fK1 * (std::fabs(fPhi1) - a) + fK2 * (std::fabs(fPhi2) - a));
  }
  return fSign * (fK1 * (fPhi1 - phi) + fK2 * (fPhi2 - phi));
}

Vector2 TrapezoidalEquatorial::FImpl(const SphericalCycle& p) const {
  return Vector2(ParallelScale(p.phi) * WrappingLongitude(p), p.phi);
}

// The edge meridians break at the equator.
SphericalCycle TrapezoidalEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y);
  return Location(phi, InverseLongitude(p.x / ParallelScale(phi)));
}

void TrapezoidalEquatorial::SetBoundariesImpl() {
  SetBounds(OutlinePath({NewMeridian(this, -vrm::pi, -vrm::piHalf, 0), NewMeridian(this, -vrm::pi, 0, vrm::piHalf),
                         NewParallel(this, vrm::piHalf, -vrm::pi, kAlmostPi, BoundingPlaneCurves::East),
                         NewMeridian(this, kAlmostPi, vrm::piHalf, 0), NewMeridian(this, kAlmostPi, 0, -vrm::piHalf),
                         NewParallel(this, -vrm::piHalf, kAlmostPi, -vrm::pi, BoundingPlaneCurves::West)}));
}

TrapezoidalDescriptor::TrapezoidalDescriptor() : FamilyDescriptor("trapezoidal", "trapezoidal") {
  auto parameters = NoParameters();
  parameters->push_back(LatitudeValue("Standard parallel 1", 20, std::make_shared<StandardParallelWithPolesFilter>()),
                        true, true);
  parameters->push_back(LatitudeValue("Standard parallel 2", 60, std::make_shared<StandardParallelWithPolesFilter>()),
                        true, true);
  AddEquatorial<TrapezoidalEquatorial>(Plain("trapezoidal", "trapezoidal", 0).Parameters(parameters));
}

// ---- The Times ----

void TheTimesEquatorial::Initialize() {
  fHalfSqrt2 = kHalfSqrt2;
  SetBoundariesImpl();
}

Vector2 TheTimesEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  const double t = vrm::Tan(p.phi * 0.5);
  const double s = vrm::Sin(vrm::piFourth * t);
  return Vector2((s * s * -0.34588 + 0.74482) * lambda, (fHalfSqrt2 + 1) * t);
}

// tan(phi/2) = y / (1 + sqrt 2 / 2).
SphericalCycle TheTimesEquatorial::InverseStart(const Vector2& p) const {
  const double t = p.y / (fHalfSqrt2 + 1);
  if (!(std::fabs(t) <= 1)) return NoLocation();
  const double s = std::sin(vrm::piFourth * t);
  return Location(2 * std::atan(t), InverseLongitude(p.x / (s * s * -0.34588 + 0.74482)));
}

void TheTimesEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

TheTimesDescriptor::TheTimesDescriptor() : FamilyDescriptor("The Times", "The Times") {
  AddEquatorial<TheTimesEquatorial>(Plain("The Times", "The Times", 0));
}

// ---- Fournier II ----

Vector2 FournierIIEquatorial::FImpl(const SphericalCycle& p) const {
  double s, c;
  vrm::SinCos(p.phi, &s, &c);
  return Vector2(WrappingLongitude(p) * c, vrm::piHalf * s);
}

SphericalCycle FournierIIEquatorial::InverseStart(const Vector2& p) const {
  const double phi = std::asin(InverseUnit(p.y / vrm::piHalf));
  return Location(phi, InverseLongitude(p.x / std::cos(phi)));
}

void FournierIIEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

FournierIIDescriptor::FournierIIDescriptor() : FamilyDescriptor("Fournier II", "Fournier II") {
  AddEquatorial<FournierIIEquatorial>(Plain("Fournier II", "Fournier II", 0));
}

// ---- Collignon ----

void CollignonEquatorial::Initialize() {
  fXFactor = 2 * std::sqrt(1 / vrm::pi);
  fYFactor = std::sqrt(vrm::pi);
  SetBoundariesImpl();
}

Vector2 CollignonEquatorial::FImpl(const SphericalCycle& p) const {
  const double d = std::sqrt(1 - vrm::SinInline(p.phi));
  return Vector2(fXFactor * WrappingLongitude(p) * d, (1 - d) * fYFactor);
}

// Two meridians meeting at the apex and the south pole line.
// sqrt(1 - sin phi) = 1 - y / sqrt pi.
SphericalCycle CollignonEquatorial::InverseStart(const Vector2& p) const {
  const double d = 1 - p.y / fYFactor;
  if (!(d >= 0)) return NoLocation();
  return Location(std::asin(InverseUnit(1 - d * d)), InverseLongitude(p.x / (fXFactor * d)));
}

void CollignonEquatorial::SetBoundariesImpl() {
  constexpr double east = vrm::pi - kInvertedConicEdge, south = -90 * vrm::toRadians, north = 90 * vrm::toRadians;
  SetBounds(OutlinePath({NewMeridian(this, -vrm::pi, south, north), NewMeridian(this, east, north, south),
                         NewParallel(this, -vrm::piHalf, east, -vrm::pi, BoundingPlaneCurves::West)}));
}

CollignonDescriptor::CollignonDescriptor() : FamilyDescriptor("Collignon", "Collignon") {
  AddEquatorial<CollignonEquatorial>(Plain("Collignon", "Collignon", 8));
}

// ---- Nell-Hammer ----

namespace {

// Nell-Hammer's y from the latitude, its sine and its cosine.
double NellHammerOrdinate(double phi, double s, double c) {
  const double phi2 = phi * phi;
  return std::fabs(phi) < 0.001 ? ((-0.008333333333333333 * phi2 - 0.08333333333333333) * phi2 + 1) * phi
                                : 2 * (phi - (1 - c) / s);
}

// Newton's steps on y(phi) stop once the image misses by this fraction of max(1, |y|) or less: half
// the forward check's bound.
constexpr double kNellHammerMiss = 4 * vrm::granularity;
constexpr int kNellHammerSteps = 12;

}  // namespace

Vector2 NellHammerEquatorial::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi;
  double s, c;
  vrm::SinCos(phi, &s, &c);
  return Vector2((c + 1) * (WrappingLongitude(p) * 0.5), NellHammerOrdinate(phi, s, c));
}

// Newton's steps on y = 2 (phi - tan(phi/2)), whose slope 2 cos phi / (1 + cos phi) vanishes at the
// pole line: from a fit within 5e-8 of the inverse, in e = sqrt(y_pole - y) in the polar rows
// (phi = pi/2 - e - e^2 / 3 - ...), else in y (phi = y + y^3 / 12 + ...); then
// lambda = 2 x / (1 + cos phi).
SphericalCycle NellHammerEquatorial::StartWithImage(const Vector2& p, Vector2& image) const {
  static const double pole = [] {
    double s, c;
    vrm::SinCos(vrm::piHalf, &s, &c);
    return NellHammerOrdinate(vrm::piHalf, s, c);
  }();
  const double ay = std::fabs(p.y);
  if (!(ay <= pole + kLongitudeSlack)) return NoLocation();
  double phi = vrm::piHalf;
  if (ay < pole) {
    if (ay >= 0.6) {
      const double e = std::sqrt(pole - ay);
      phi = vrm::piHalf -
            e * (1 + e * (0.3333013659696122 +
                          e * (0.06999487885792623 +
                               e * (0.0094724708956616 +
                                    e * (0.016180136272871265 +
                                         e * (-0.012447501792658881 + e * 0.012239931174226107))))));
    } else {
      const double y2 = ay * ay;
      phi = ay * (1 + y2 * (0.08332001396825704 +
                            y2 * (0.02945838905462978 + y2 * (0.011282889063420443 + y2 * 0.012533578744697215))));
    }
  }
  phi = std::copysign(phi, p.y);
  // Toward the equator the forward's 1 - cos phi rounds: its y steps by more than a unit of y
  // between runs that are smooth, so that the steps go on until the image meets the target.
  double best = vrm::Infinity, bestPhi = phi, bestY = vrm::Nan, bestCos = vrm::Nan;
  for (int i = 0; i < kNellHammerSteps; ++i) {
    // SinCos's bits, inline.
    double s, c;
    vrm::SinCosLatitude(phi, &s, &c);
    const double y = NellHammerOrdinate(phi, s, c), miss = y - p.y;
    if (std::fabs(miss) < best) {
      best = std::fabs(miss);
      bestPhi = phi;
      bestY = y;
      bestCos = c;
    }
    if (!(best > kNellHammerMiss * std::max(1.0, ay)) || !(c > 0) || std::fabs(phi) == vrm::piHalf) break;
    phi = std::clamp(phi - miss * (1 + c) / (2 * c), -vrm::piHalf, vrm::piHalf);
  }
  const double lambda = InverseLongitude(p.x / ((bestCos + 1) * 0.5));
  image = Vector2((bestCos + 1) * (lambda * 0.5), bestY);
  return Location(bestPhi, lambda);
}

void NellHammerEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

NellHammerDescriptor::NellHammerDescriptor() : FamilyDescriptor("Nell-Hammer", "Nell-Hammer") {
  AddEquatorial<NellHammerEquatorial>(Plain("Nell-Hammer", "Nell-Hammer", 8));
}

// ---- Nell ----

void NellEquatorial::Initialize() {
  fTolerance = kTolerance;
  SetBoundariesImpl();
}

Vector2 NellEquatorial::FImpl(const SphericalCycle& p) const {
  const double target = 2 * vrm::SinInline(p.phi);
  double s, c;
  const double theta = NewtonRuleTurning(SineSumStartTable()(target), fTolerance, s, c,
                                         [target](double t, double s, double c) { return (s + t - target) / (c + 1); });
  return Vector2((c + 1) * (WrappingLongitude(p) * 0.5), theta);
}

// theta = y, then 2 sin phi = theta + sin theta.
SphericalCycle NellEquatorial::InverseStart(const Vector2& p) const {
  const double theta = InverseLatitude(p.y);
  return Location(std::asin(InverseUnit((theta + std::sin(theta)) * 0.5)),
                  InverseLongitude(p.x / ((std::cos(theta) + 1) * 0.5)));
}

void NellEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

NellDescriptor::NellDescriptor() : FamilyDescriptor("Nell", "Nell") {
  AddEquatorial<NellEquatorial>(Plain("Nell", "Nell", 8));
}

// ---- Apian II ----

Vector2 ApianusIIEquatorial::FImpl(const SphericalCycle& p) const {
  const double r = p.phi / vrm::piHalf;
  return Vector2(std::sqrt(1 - r * r) * WrappingLongitude(p), p.phi);
}

SphericalCycle ApianusIIEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y), r = phi / vrm::piHalf;
  return Location(phi, InverseLongitude(p.x / std::sqrt(1 - r * r)));
}

void ApianusIIEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

ApianusIIDescriptor::ApianusIIDescriptor() : FamilyDescriptor("Apian II", "Apian II") {
  AddEquatorial<ApianusIIEquatorial>(
      AspectRecipe(AltNames("Apian II", "Apianus II"), AltNames("Apian II", "Apianus II"), 0));
}

// ---- loximuthal ----

void LoximuthalEquatorial::Initialize() {
  constexpr double thirty = vrm::pi * 0.16666666666666666;
  fPhi1 = LatitudeParameter(Const().parameters.get(), 0, thirty);
  // Either pole, or no number, leaves the constants infinite.
  if (!(std::fabs(fPhi1) < vrm::piHalf)) fPhi1 = thirty;
  fLn2 = vrm::ln2;
  fT = vrm::Tan(0.5 * fPhi1 + 0.5 * vrm::piHalf);
  fT2 = fT * fT;
  fP = 1 / (1 + fT2);
  const double h = 1 + fT2;
  fA1 = 0.25 * (h - 0.5 * h * h / fT2);
  const double g = (0.125 * fT2 + 1.0 / 6) * fT2 + 1.0 / 24;
  const double m = (fT2 * fT2 - 1) * h / fT2 + h * h;
  fA2 = (g - m / 24) / fT;
  fInverseT = 1 / fT;
  fLnT = vrm::Ln(fT);
  fCosPhi1 = 2 * fT * fP;
  SetBoundariesImpl();
}

double LoximuthalEquatorial::XFactor(double phi) const {
  const double e = phi - fPhi1;
  // The series about the latitude of origin, where the general formula is 0/0.
  if (std::fabs(e) < 1e-6)
    return e * e * ((fT2 - 1) * fA1 - 4 * fT * fA2) * fT * fP * fP - e * 4 * fA1 * fT2 * fP * fP + fCosPhi1;
  // Near a pole, where the tangent overflows.
  if (vrm::piHalf - std::fabs(phi) < 0.001) {
    const double s = std::signbit(phi) ? -1 : 1;
    const double M = s * vrm::piHalf - phi;
    const double L = vrm::Ln(vrm::piHalf - s * phi);
    const double g = 1 / (s * (fLn2 - L) - fLnT);
    return (M * M * s * g * 0.08333333333333333 + 1) * (e * g);
  }
  return e / vrm::Ln(vrm::Tan(0.5 * phi + 0.5 * vrm::piHalf) * fInverseT);
}

Vector2 LoximuthalEquatorial::FImpl(const SphericalCycle& p) const {
  return Vector2(WrappingLongitude(p) * XFactor(p.phi), p.phi);
}

// y is the latitude, and x over the parallel's factor the longitude.
SphericalCycle LoximuthalEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y);
  return Location(phi, InverseLongitude(p.x / XFactor(phi)));
}

// The edge meridians reach the pole points as 1 / ln(1 / distance), so a line stands for no more
// than their last 1e-12 rad (a line over the last 0.001 left the 89.999 degree rows outside, by up
// to 0.29 at the edges).
void LoximuthalEquatorial::SetBoundariesImpl() {
  using BoundingPlaneCurves::CurvePtr;
  constexpr double east = vrm::pi - kOutlineEdge, near = vrm::piHalf - 1e-12, southPoint = 1e-12 - vrm::piHalf;
  const auto at = [this](double phi, double lambda) { return FImpl(SphericalCycle(phi, lambda, 0, 0)); };
  const Vector2 south(0, -vrm::piHalf), north(0, vrm::piHalf);
  SetBounds(OutlinePath({CurvePtr(NewLine(south, at(southPoint, -vrm::pi))),
                         NewMeridian(this, -vrm::pi, southPoint, near), CurvePtr(NewLine(at(near, -vrm::pi), north)),
                         CurvePtr(NewLine(north, at(near, east))), NewMeridian(this, east, near, southPoint),
                         CurvePtr(NewLine(at(southPoint, east), south))}));
}

LoximuthalDescriptor::LoximuthalDescriptor() : FamilyDescriptor("loximuthal", "loximuthal") {
  auto parameters = NoParameters();
  parameters->push_back(
      LatitudeValue("Latitude of origin", vrm::DMS(30, 0, 0), std::make_shared<StandardParallelFilter>()), true, true);
  AddEquatorial<LoximuthalEquatorial>(Plain("loximuthal", "loximuthal", 0).Parameters(parameters));
}

// ---- Hatano asymmetric ----

void HatanoEquatorial::Initialize() {
  fTolerance = kTolerance;
  SetBoundariesImpl();
}

Vector2 HatanoEquatorial::FImpl(const SphericalCycle& p) const {
  double lambda;
  if (!DomainCheckedLongitude(p, lambda)) return NoPoint();
  const bool north = p.phi >= 0;
  const double target = (north ? 2.67595 : 2.43763) * vrm::SinInline(p.phi);
  // The start from the Mollweide angle's table: the right-hand side stays below pi.
  double s, c;
  NewtonRuleHalfAngle(MollweideStartTable()(target), fTolerance, s, c, [target](double t, double s2, double c2) {
    return (2 * t + s2 - target) / (c2 + 2 + c2);
  });
  return Vector2(c * (lambda * 0.85), (north ? 1.75859 : 1.93052) * s);
}

// The hemisphere by the sign of y, then the Mollweide angle's sine from y.
SphericalCycle HatanoEquatorial::InverseStart(const Vector2& p) const {
  const bool north = !std::signbit(p.y);
  double s, c;
  const double rhs = MollweideRightHandSide(p.y / (north ? 1.75859 : 1.93052), s, c);
  return Location(std::asin(InverseUnit(rhs / (north ? 2.67595 : 2.43763))), InverseLongitude(p.x / (c * 0.85)));
}

void HatanoEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

HatanoDescriptor::HatanoDescriptor() : FamilyDescriptor("Hatano asymmetric", "Hatano") {
  AddEquatorial<HatanoEquatorial>(Plain("Hatano asymmetric", "Hatano", 8));
}

// ---- McBryde S3 ----

void McBrydeS3Equatorial::Initialize() {
  fC = std::sqrt(6 / (vrm::pi + 4));
  fTwoThirds = 2.0 / 3;
  fJoint = 55.85 * vrm::toRadians;
  fTolerance = kTolerance;
  SetBoundariesImpl();
}

Vector2 McBrydeS3Equatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  if (std::fabs(p.phi) <= fJoint) return Vector2(lambda * vrm::Cos(p.phi), p.phi);
  const double target = 2 * ((vrm::piFourth + 1) * vrm::SinInline(p.phi));
  double s, c;
  const double theta = NewtonRuleSinCos(p.phi, fTolerance, s, c, [target](double t, double s, double c) {
    return (t + 2 * s - target) / (1 + 2 * c);
  });
  const double offset = p.phi > 0 ? -0.069065 : 0.069065;
  return Vector2(((c + 0.5) * (fC * lambda)) * fTwoThirds, fC * theta + offset);
}

void McBrydeS3Equatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

McBrydeS3Descriptor::McBrydeS3Descriptor() : FamilyDescriptor("McBryde S3", "McBryde S3") {
  AddEquatorial<McBrydeS3Equatorial>(
      Plain("McBryde S3", "McBryde S3", 8)
          .Interruption(IInterruption::NewMcBryde())
          .Centre(ProjectionCenter(vrm::Latitude(0), vrm::Longitude(vrm::mPiRadians), vrm::Radians(0))));
}

// ---- quartic authalic ----

Vector2 QuarticAuthalicEquatorial::FImpl(const SphericalCycle& p) const {
  return Vector2((vrm::Cos(p.phi) * WrappingLongitude(p)) / vrm::Cos(p.phi * 0.5), 2 * vrm::Sin(0.5 * p.phi));
}

SphericalCycle QuarticAuthalicEquatorial::InverseStart(const Vector2& p) const {
  const double phi = 2 * std::asin(InverseUnit(0.5 * p.y));
  if (!(std::fabs(phi) <= vrm::piHalf)) return NoLocation();
  return Location(phi, InverseLongitude(p.x * std::cos(phi * 0.5) / std::cos(phi)));
}

void QuarticAuthalicEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

QuarticAuthalicDescriptor::QuarticAuthalicDescriptor() : FamilyDescriptor("quartic authalic", "quartic authalic") {
  AddEquatorial<QuarticAuthalicEquatorial>(Plain("quartic authalic", "quartic authalic", 8));
}

// ---- Putniṇš ----

namespace {

constexpr double kInversePi2 = 1 / (vrm::pi * vrm::pi);
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kSqrt3OverPi = 0.9772050238058398;  // sqrt(3/pi)
// Beyond this latitude P2's auxiliary angle starts from phi / 2 (85 degrees).
constexpr double kP2TableBound = 85 * vrm::toRadians;

// P6 and P6´: p in [0, sqrt 3] with f(p) = (lead - sqrt(1 + p^2)) p - asinh p - k = 0, where
// f' = lead - 2 sqrt(1 + p^2); sqrt 3 where f has no root below it. Newton's rule from the
// inverse of f + k, tabled once, ends in two steps; an answer whose last residual is above
// 1e-9 gives NaN. The cancel flag is polled once, as the root finder did. asinh p is
// ln(1 + p + p^2 / (1 + sqrt(1 + p^2))), which keeps its digits for small p, where
// ln(p + sqrt(1 + p^2)) loses them (and all of them below 1e-16).
template <int lead>
double P6Value(double p, double k, double& r) {
  r = std::sqrt(1 + p * p);
  return (lead - r) * p - std::log1p(p + p * p / (1 + r)) - k;
}
template <int lead>
double P6Value(double p, double k) {
  double r;
  return P6Value<lead>(p, k, r);
}

template <int lead>
double P6Parameter(double absPhi, double k, double tolerance, double pole) {
  if (absPhi == vrm::piHalf) return pole;
  // f(pole) with k = 0, once: the same operations as f(pole) for each k.
  static const double top = P6Value<lead>(kSqrt3, 0);
  const double atPole = (pole == kSqrt3 ? top : P6Value<lead>(pole, 0)) - k;
  // Near the pole of P6´ f stays below 0 up to sqrt 3.
  if (!(atPole > 0)) return std::isnan(atPole) ? vrm::Nan : pole;
  check_current_thread_cancel_flag();
  // f(sqrt 3) - f has a double zero at sqrt 3 for lead 4 (f' = 0 there), a simple one for 6.
  static const NewtonStartTable start([](double p) { return P6Value<lead>(p, 0); }, kSqrt3, lead == 4 ? 2 : 1);
  double residual = vrm::Nan;
  const double p = NewtonRule(start(k), tolerance, [&](double p) {
    double r;
    residual = P6Value<lead>(p, k, r);
    return residual / (lead - 2 * r);
  });
  return std::fabs(residual) <= 1e-9 ? std::fmin(std::fmax(p, 0.0), pole) : vrm::Nan;
}

}  // namespace

void PutninsP1Equatorial::Initialize() {
  fInversePi2 = kInversePi2;
  SetBoundariesImpl();
}

Vector2 PutninsP1Equatorial::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi;
  return Vector2(1.8949 * WrappingLongitude(p) * (std::sqrt(1 - 3 * (phi * phi * fInversePi2)) - 0.5), 0.94745 * phi);
}

SphericalCycle PutninsP1Equatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y / 0.94745);
  return Location(phi, InverseLongitude(p.x / (1.8949 * (std::sqrt(1 - 3 * (phi * phi * fInversePi2)) - 0.5))));
}

void PutninsP1Equatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

void PutninsP1PEquatorial::Initialize() {
  fInversePi2 = kInversePi2;
  fScale = 0.94745;
  SetBoundariesImpl();
}

Vector2 PutninsP1PEquatorial::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi;
  return Vector2(fScale * WrappingLongitude(p) * std::sqrt(1 - 3 * (phi * phi * fInversePi2)), fScale * phi);
}

SphericalCycle PutninsP1PEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y / fScale);
  return Location(phi, InverseLongitude(p.x / (fScale * std::sqrt(1 - 3 * (phi * phi * fInversePi2)))));
}

void PutninsP1PEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

void PutninsP2Equatorial::Initialize() {
  fThetaFactor = (4 * vrm::pi - 5.196152422706632) / 6;
  fTolerance = kTolerance;
  SetBoundariesImpl();
}

[[gnu::flatten]] Vector2 PutninsP2Equatorial::FImpl(const SphericalCycle& p) const {
  const double target = fThetaFactor / 2 * vrm::SinInline(p.phi);
  // Near the poles the root is double (theta = +-pi/3) and the steps shrink linearly; where
  // they do, the start stays phi / 2, as the answers there depend on where the steps end.
  static const NewtonStartTable start(
      [](double t) { return t + std::sin(t) * std::cos(t) - std::sin(t); }, vrm::pi / 3, 2);
  const double theta0 = std::fabs(p.phi) < kP2TableBound ? start(target) : p.phi / 2;
  double s, c;
  NewtonRuleSinCos(theta0, fTolerance, s, c, [target](double t, double s, double c) {
    return (t + s * c - s - target) / (1 + c * c - s * s - c);
  });
  return Vector2(1.8949 * WrappingLongitude(p) * (c - 0.5), 1.71848 * s);
}

// sin theta = y / 1.71848, then (theta + sin theta cos theta - sin theta) = (factor / 2) sin phi.
SphericalCycle PutninsP2Equatorial::InverseStart(const Vector2& p) const {
  const double s = InverseUnit(p.y / 1.71848), theta = std::asin(s), c = std::sqrt((1 - s) * (1 + s));
  return Location(std::asin(InverseUnit((theta + s * c - s) / (fThetaFactor / 2))),
                  InverseLongitude(p.x / (1.8949 * (c - 0.5))));
}

void PutninsP2Equatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

void PutninsP3Equatorial::Initialize() {
  fInversePi2 = kInversePi2;
  fScale = kSqrt3OverPi;
  SetBoundariesImpl();
}

Vector2 PutninsP3Equatorial::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi;
  return Vector2(fScale * WrappingLongitude(p) * (1 - 4 * (phi * phi * fInversePi2)), fScale * phi);
}

SphericalCycle PutninsP3Equatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y / fScale);
  return Location(phi, InverseLongitude(p.x / (fScale * (1 - 4 * (phi * phi * fInversePi2)))));
}

void PutninsP3Equatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

void PutninsP3PEquatorial::Initialize() {
  fScale = kSqrt3OverPi;
  fInversePi2 = kInversePi2;
  SetBoundariesImpl();
}

Vector2 PutninsP3PEquatorial::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi;
  return Vector2(fScale * WrappingLongitude(p) * (1 - 2 * (phi * phi * fInversePi2)), fScale * phi);
}

SphericalCycle PutninsP3PEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y / fScale);
  return Location(phi, InverseLongitude(p.x / (fScale * (1 - 2 * (phi * phi * fInversePi2)))));
}

void PutninsP3PEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

void PutninsP4PEquatorial::Initialize() {
  fSineFactor = 0.8838834764831844;
  fXScale = 2 * std::sqrt(0.6 / vrm::pi);
  fYScale = 2 * std::sqrt(1.2 * vrm::pi);
  SetBoundariesImpl();
}

Vector2 PutninsP4PEquatorial::FImpl(const SphericalCycle& p) const {
  // cos theta is the arcsine's own root.
  const double u = fSineFactor * vrm::SinInline(p.phi), root = std::sqrt((1 - u) * (1 + u));
  const double theta = vrm::AsinInline(u, root);
  double s, c;
  vrm::SinCos(theta * 0.3333333333333333, &s, &c);
  return Vector2(fXScale * WrappingLongitude(p) * root / c, fYScale * s);
}

// sin(theta/3) = y / Cy, then sin theta = factor sin phi.
SphericalCycle PutninsP4PEquatorial::InverseStart(const Vector2& p) const {
  const double s = InverseUnit(p.y / fYScale), third = std::asin(s), theta = 3 * third;
  if (!(std::fabs(theta) <= vrm::piHalf)) return NoLocation();
  return Location(std::asin(InverseUnit(std::sin(theta) / fSineFactor)),
                  InverseLongitude(p.x * std::cos(third) / (fXScale * std::cos(theta))));
}

void PutninsP4PEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

void PutninsP5Equatorial::Initialize() {
  fTwelveOverPi2 = 12 / (vrm::pi * vrm::pi);
  fScale = 1.01346;
  SetBoundariesImpl();
}

Vector2 PutninsP5Equatorial::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi;
  return Vector2(fScale * WrappingLongitude(p) * (2 - std::sqrt(1 + phi * phi * fTwelveOverPi2)), fScale * phi);
}

SphericalCycle PutninsP5Equatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y / fScale);
  return Location(phi, InverseLongitude(p.x / (fScale * (2 - std::sqrt(1 + phi * phi * fTwelveOverPi2)))));
}

void PutninsP5Equatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

void PutninsP5PEquatorial::Initialize() {
  fScale = 1.01346;
  fTwelveOverPi2 = 12 / (vrm::pi * vrm::pi);
  SetBoundariesImpl();
}

Vector2 PutninsP5PEquatorial::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi;
  return Vector2(fScale * WrappingLongitude(p) * (1.5 - 0.5 * std::sqrt(1 + phi * phi * fTwelveOverPi2)),
                 fScale * phi);
}

SphericalCycle PutninsP5PEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y / fScale);
  return Location(phi,
                  InverseLongitude(p.x / (fScale * (1.5 - 0.5 * std::sqrt(1 + phi * phi * fTwelveOverPi2)))));
}

void PutninsP5PEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

double P6Func::operator()(double p) const {
  const double r = std::sqrt(1 + p * p);
  return (4 - r) * p - vrm::Ln(p + r) - fK;
}

double P6PFunc::operator()(double p) const {
  const double r = std::sqrt(1 + p * p);
  return (6 - r) * p - vrm::Ln(p + r) - fK;
}

void PutninsP6Equatorial::Initialize() {
  fTolerance = kTolerance;
  fPoleValue = kSqrt3;
  fGuessFactor = kSqrt3 / vrm::piHalf;
  SetBoundariesImpl();
}

[[gnu::flatten]] Vector2 PutninsP6Equatorial::FImpl(const SphericalCycle& p) const {
  double lambda;
  if (!DomainCheckedLongitude(p, lambda)) return NoPoint();
  const double a = std::fabs(p.phi), k = 2.14714 * vrm::Sin(a);
  const double q = P6Parameter<4>(a, k, fTolerance, fPoleValue);
  if (std::isnan(q)) return NoPoint();
  return Vector2(1.01346 * lambda * (2 - std::sqrt(1 + q * q)), std::copysign(0.9191005, p.phi) * q);
}

// The factor 2.14714 lies 3.7e-6 below f(sqrt 3), so short of a pole p stays 2e-3 below sqrt 3:
// the parallels end in a line 0.0019 below the pole's point, which no latitude but the pole's
// own reaches, and a search from neighbouring latitudes never finds it.
SphericalCycle PutninsP6Equatorial::FImpl(const Vector2& p) const {
  constexpr double kPoleY = 0.9191005 * kSqrt3;
  if (std::fabs(p.x) <= 1e-12 && std::fabs(std::fabs(p.y) - kPoleY) <= 1e-12)
    return SphericalCycle(std::copysign(vrm::piHalf, p.y), 0, 0, 0);
  return ClosedFormInverse(InverseStart(p), p);
}

// p = |y| / 0.9191005, then 2.14714 sin |phi| = f(p) + k.
SphericalCycle PutninsP6Equatorial::InverseStart(const Vector2& p) const {
  const double q = std::fabs(p.y) / 0.9191005;
  if (!(q <= fPoleValue)) return NoLocation();
  return Location(std::copysign(std::asin(InverseUnit(P6Value<4>(q, 0) / 2.14714)), p.y),
                  InverseLongitude(p.x / (1.01346 * (2 - std::sqrt(1 + q * q)))));
}

void PutninsP6Equatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

void PutninsP6PEquatorial::Initialize() {
  fTolerance = kTolerance;
  fPoleValue = kSqrt3;
  fGuessFactor = kSqrt3 / vrm::piHalf;
  SetBoundariesImpl();
}

Vector2 PutninsP6PEquatorial::FImpl(const SphericalCycle& p) const {
  double lambda;
  if (!DomainCheckedLongitude(p, lambda)) return NoPoint();
  const double a = std::fabs(p.phi), k = 5.61125 * vrm::Sin(a);
  const double q = P6Parameter<6>(a, k, fTolerance, fPoleValue);
  if (std::isnan(q)) return NoPoint();
  return Vector2(0.44329 * lambda * (3 - std::sqrt(1 + q * q)), std::copysign(0.804049, p.phi) * q);
}

SphericalCycle PutninsP6PEquatorial::InverseStart(const Vector2& p) const {
  const double q = std::fabs(p.y) / 0.804049;
  if (!(q <= fPoleValue * (1 + 4 * vrm::granularity))) return NoLocation();
  // The pole line is the image of the latitudes from 89.93 degrees: the pole.
  if (q >= fPoleValue * (1 - 4 * vrm::granularity))
    return Location(std::copysign(vrm::piHalf, p.y), InverseLongitude(p.x / (0.44329 * (3 - std::sqrt(1 + q * q)))));
  return Location(std::copysign(std::asin(InverseUnit(P6Value<6>(q, 0) / 5.61125)), p.y),
                  InverseLongitude(p.x / (0.44329 * (3 - std::sqrt(1 + q * q)))));
}

void PutninsP6PEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

PutninsP1Descriptor::PutninsP1Descriptor() : FamilyDescriptor("Putniṇš P1", "P1", "Putniṇš") {
  AddEquatorial<PutninsP1Equatorial>(Plain("Putniṇš P1", "P1", 0));
}
PutninsP3Descriptor::PutninsP3Descriptor() : FamilyDescriptor("Putniṇš P3", "P3", "Putniṇš") {
  AddEquatorial<PutninsP3Equatorial>(Plain("Putniṇš P3", "P3", 0));
}
PutninsP5Descriptor::PutninsP5Descriptor() : FamilyDescriptor("Putniṇš P5", "P5", "Putniṇš") {
  AddEquatorial<PutninsP5Equatorial>(Plain("Putniṇš P5", "P5", 0));
}
PutninsP3PDescriptor::PutninsP3PDescriptor() : FamilyDescriptor("Putniṇš P3´", "P3´", "Putniṇš") {
  AddEquatorial<PutninsP3PEquatorial>(Plain("Putniṇš P3´", "P3´", 0));
}
PutninsP5PDescriptor::PutninsP5PDescriptor() : FamilyDescriptor("Putniṇš P5´", "P5´", "Putniṇš") {
  AddEquatorial<PutninsP5PEquatorial>(Plain("Putniṇš P5´", "P5´", 0));
}
PutninsP2Descriptor::PutninsP2Descriptor() : FamilyDescriptor("Putniṇš P2", "P2", "Putniṇš") {
  AddEquatorial<PutninsP2Equatorial>(Plain("Putniṇš P2", "P2", 8));
}
PutninsP4PDescriptor::PutninsP4PDescriptor() : FamilyDescriptor("Putniṇš P4´", "P4´", "Putniṇš") {
  AddEquatorial<PutninsP4PEquatorial>(Plain("Putniṇš P4´", "P4´", 8));
}
PutninsP6PDescriptor::PutninsP6PDescriptor() : FamilyDescriptor("Putniṇš P6´", "P6´", "Putniṇš") {
  AddEquatorial<PutninsP6PEquatorial>(Plain("Putniṇš P6´", "P6´", 8));
}
PutninsP6Descriptor::PutninsP6Descriptor() : FamilyDescriptor("Putniṇš P6", "P6", "Putniṇš") {
  AddEquatorial<PutninsP6Equatorial>(Plain("Putniṇš P6", "P6", 8));
}
PutninsP1PDescriptor::PutninsP1PDescriptor() : FamilyDescriptor("Putniṇš P1´", "P1´", "Putniṇš") {
  AddEquatorial<PutninsP1PEquatorial>(Plain("Putniṇš P1´", "P1´", 0));
}

// ---- Craster parabolic ----

void CrasterParabolicEquatorial::Initialize() {
  fXScale = kSqrt3OverPi;
  fYScale = std::sqrt(3 * vrm::pi);
  fInverseYScale = 1 / fYScale;
  SetBoundariesImpl();
}

namespace {

// Craster parabolic's sin(phi / 3) and 2 cos(2 phi / 3) - 1, both angles' sines and cosines from one pass.
[[gnu::always_inline]] inline void CrasterTerms(double phi, double& sinThird, double& parallel) {
  const double third = phi * 0.3333333333333333, twoThirds = phi * 0.6666666666666666;
  double cosThird, sinTwoThirds, c;
  vrm::SinCosPair(third, twoThirds, &sinThird, &cosThird, &sinTwoThirds, &c);
  parallel = 2 * vrm::CosOf(twoThirds, c) - 1;
}

}  // namespace

Vector2 CrasterParabolicEquatorial::FImpl(const SphericalCycle& p) const {
  double s, parallel;
  CrasterTerms(p.phi, s, parallel);
  return Vector2(parallel * (fXScale * WrappingLongitude(p)), fYScale * s);
}

// y = sqrt(3 pi) sin(phi/3), then lambda from the parallel's length; the image from the same terms.
SphericalCycle CrasterParabolicEquatorial::StartWithImage(const Vector2& p, Vector2& image) const {
  const double phi = InverseLatitude(3 * vrm::AsinInline(InverseUnit(p.y * fInverseYScale)));
  if (std::isnan(phi)) return NoLocation();
  double s, parallel;
  CrasterTerms(phi, s, parallel);
  const double lambda = InverseLongitude(p.x / (fXScale * parallel));
  image = Vector2(parallel * (fXScale * lambda), fYScale * s);
  return Location(phi, lambda);
}

void CrasterParabolicEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

CrasterParabolicDescriptor::CrasterParabolicDescriptor() : FamilyDescriptor("Craster parabolic", "Craster parabolic") {
  AddEquatorial<CrasterParabolicEquatorial>(AspectRecipe(AltNames("Craster parabolic", "Putniṇš/Putniṇš P4"),
                                                         AltNames("Craster parabolic", "P4"), 8));
}
