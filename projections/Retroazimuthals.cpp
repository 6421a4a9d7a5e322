// The retroazimuthal family: Craig, Littrow and the back and front hemispheres of
// Hammer's retroazimuthal projection, with the family's registration table.
#include "Retroazimuthals.h"

#include <cmath>
#include <iterator>

#include "GeographicRange.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"

using namespace azimuthals;
using BoundingPlaneCurves::CurvePtr;
using BoundingPlaneCurves::NewMeridian;
using BoundingPlaneCurves::NewParallel;

// ===========================================================================
// Shared helpers

double retroazimuthals::LatitudeOfOrigin(const ProjectionParameterArray* parameters, double fallback) {
  if (!parameters || parameters->size() < 1) return fallback;
  const auto* value = dynamic_cast<const LatitudeParameterValue*>((*parameters)[0].get());
  if (!value) return fallback;
  // A document's value has met no filter.
  if (!StandardParallelFilter().Verify(value->Get()))
    throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  return value->Get().Value() * vrm::toRadians;
}

namespace {

// The one parameter of Craig and Hammer.
std::shared_ptr<const ProjectionParameterArray> LatitudeOfOriginParameter(double degrees) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(
      std::make_shared<LatitudeParameterValue>(UTF8String("Latitude of origin"), vrm::Degrees(degrees),
                                               std::make_shared<StandardParallelFilter>()),
      true, true);
  return parameters;
}

// Longitudes outside [-pi, pi] brought into [-pi, pi).
double WrappedLongitude(double lambda) {
  if (lambda >= -vrm::pi && lambda <= vrm::pi) return lambda;
  return lambda - vrm::twoPi * std::floor((lambda + vrm::pi) / vrm::twoPi);
}

ProjectionCenter OriginCentre() {
  return ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(0));
}

// Root's answer in [lo, hi], counted only where f changes sign within 1e-9 of it (the
// functions here are steep near their roots, so a residual says little); else the
// projection cannot be made.
double CheckedRoot(double lo, double guess, double hi, const ScalarFunction& f) {
  const double x = Root(lo, guess, hi, 1e-12, f, vrm::Nan, vrm::Nan);
  if (!(x >= lo && x <= hi)) throw ProjectionError(ProjectionError::eCalculationFailed);
  const double below = f(std::fmax(lo, x - 1e-9)), above = f(std::fmin(hi, x + 1e-9));
  if (!(below * above <= 0)) throw ProjectionError(ProjectionError::eCalculationFailed);
  return x;
}

}  // namespace

// ===========================================================================
// Craig retroazimuthal

double CraigFindLforY::operator()(double lambda) const { return fC * vrm::Tan(lambda) - lambda; }

double CraigFindLforMin::operator()(double lambda) const {
  const double c = vrm::Cos(lambda), c2 = c * c;
  return c2 * fInverseAbsT + fC * vrm::Sin(lambda) * std::sqrt(1 + c2 * fInverseT2) / lambda + fAbsT;
}

namespace {

// lambda / sin lambda, by its series where lambda^6 is below the rounding of 1.
double LambdaOverSine(double lambda) {
  const double l2 = lambda * lambda;
  if (l2 * l2 * l2 < 0x1p-53) return ((31.0 / 15120 * l2 + 7.0 / 360) * l2 + 1.0 / 6) * l2 + 1;
  return lambda / vrm::Sin(lambda);
}

}  // namespace

Vector2 CraigBound::FImpl(UnitParameter t) const {
  const double lambda = fStart + double(t) * fSpan, c = vrm::Cos(lambda);
  return Vector2(lambda, -(fT < 0 ? -1.0 : 1.0) * LambdaOverSine(lambda) * std::sqrt(fT * fT + c * c));
}

void Craig::Initialize() {
  // Either sign of 0 is the lens; a negative zero would turn the fold test over.
  fPhi0 = retroazimuthals::LatitudeOfOrigin(Const().parameters.get(), 45 * vrm::toRadians) + 0.0;
  fT = vrm::Tan(fPhi0);
  SetBoundariesImpl();
}

Vector2 Craig::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const double phi = p.phi, lambda = p.lambda;
  double sinPhi, cosPhi, sinLambda, cosLambda;
  vrm::SinCosPair(vrm::Radians(phi), vrm::Radians(lambda), &sinPhi, &cosPhi, &sinLambda, &cosLambda);
  const double l2 = lambda * lambda;
  double y;
  if (l2 * l2 * l2 < 0x1p-53) {
    const double cT = cosPhi * fT;
    y = (sinPhi - cT) + l2 * (-sinPhi / 3 - cT / 6) + l2 * l2 * (-sinPhi / 45 - 7 * cT / 360) +
        l2 * l2 * l2 * (-2 * sinPhi / 945 - 31 * cT / 15120);
  } else {
    y = lambda * (sinPhi * cosLambda - cosPhi * fT) / sinLambda;
    // At lambda = +-pi the quotient is unbounded: there is no image.
    if (!std::isfinite(y)) return NoPoint();
  }
  // Short of the fold.
  const double fold = -vrm::AtanInline(vrm::CosOf(lambda, cosLambda) * fFold->InverseT());
  if (fT >= 0 ? phi < fold : phi > fold) return NoPoint();
  // Beyond the fold's ends, short of the limit.
  const double a = WrappedLongitude(fFold->Start()), b = WrappedLongitude(fFold->End());
  if (lambda < std::fmin(a, b) || lambda > std::fmax(a, b)) {
    if (fT >= 0 ? y < fYLimit - 1e-8 : y > fYLimit + 1e-8) return NoPoint();
  }
  return Vector2(lambda, y);
}

// cos lambda sin phi - T cos phi = R sin(phi - delta), and the fold is phi - delta = -+pi/2: of the
// two roots, the one between is on the map's side of it.
SphericalCycle Craig::InverseStart(const Vector2& p) const {
  const double lambda = p.x;
  if (!(std::fabs(lambda) < vrm::pi) || !std::isfinite(p.y)) return SphericalCycle();
  const double c = p.y / LambdaOverSine(lambda), cosLambda = vrm::Cos(lambda);
  const double R = std::hypot(cosLambda, fT), delta = std::atan2(fT, cosLambda);
  const double s = ClampedWithin(c / R, 1, 8 * vrm::granularity);
  const double phi = ClampedWithin(delta + std::asin(s), vrm::piHalf, 8 * vrm::granularity);
  if (std::isnan(phi)) return SphericalCycle();
  return SphericalCycle(phi, lambda, 0, 0);
}

bool Craig::InDomainImpl(const SphericalCycle& p) const {
  const Vector2 v = FImpl(p);
  return !std::isnan(v.x) && !std::isnan(v.y);
}

// The pole on the target's side meets the limit y = -8 |phi0| at +-lambda1, the fold at
// +-lambda2; between them the outline runs along the limit.
void Craig::SetBoundariesImpl() {
  fYLimit = -8 * fPhi0;
  const double c = -8 * std::fabs(fPhi0);
  // Just above pi/2 the tangent is -infinity's neighbour, so the ends bracket the root; where
  // they do not, the root lies within a rounding of pi/2 (phi0 = 0 among them).
  const double lo = std::nextafter(vrm::piHalf, vrm::pi);
  const CraigFindLforY findY(c);
  if (findY(lo) > 0) {
    fLambda1 = CheckedRoot(lo, 3.0, vrm::pi, findY);
    fLambda2 = CheckedRoot(vrm::piHalf, (vrm::piHalf + fLambda1) / 2, fLambda1, CraigFindLforMin(c, std::fabs(fT)));
  } else {
    fLambda1 = fLambda2 = vrm::piHalf;
  }
  const double U = std::copysign(std::fabs(fLambda2), fT);
  fFold = std::make_shared<const CraigBound>(fT, -2 * U, U);
  const double phi2 = -vrm::Atan(vrm::Cos(fLambda2) * (1 / fT));
  const auto at = [this](double phi, double lambda) { return FImpl(SphericalCycle(phi, lambda, 0, 0)); };
  const double l1 = fLambda1, l2 = fLambda2;
  if (fT == 0) {
    SetBounds(OutlinePath({NewParallel(this, vrm::piHalf, -vrm::piHalf, vrm::piHalf, BoundingPlaneCurves::East),
                           NewParallel(this, -vrm::piHalf, vrm::piHalf, -vrm::piHalf, BoundingPlaneCurves::West)}));
  } else if (fT > 0) {
    SetBounds(OutlinePath({NewParallel(this, vrm::piHalf, -l1, l1, BoundingPlaneCurves::East),
                           CurvePtr(NewLine(at(vrm::piHalf, l1), at(phi2, l2))), fFold,
                           CurvePtr(NewLine(at(phi2, -l2), at(vrm::piHalf, -l1)))}));
  } else {
    SetBounds(OutlinePath({NewParallel(this, -vrm::piHalf, l1, -l1, BoundingPlaneCurves::West),
                           CurvePtr(NewLine(at(-vrm::piHalf, -l1), at(phi2, -l2))), fFold,
                           CurvePtr(NewLine(at(phi2, l2), at(-vrm::piHalf, l1)))}));
  }
}

CraigDescriptor::CraigDescriptor() : FamilyDescriptor("Craig retroazimuthal", "Craig", "retroazimuthal") {
  Add<Craig>(Aspect::ProjectionAspects::Equatorial, DatumModels::Spherical,
             LatitudeOfOriginParameter(vrm::DMS(21, 25, 0)), AltNames("Craig retroazimuthal", "Mecca"),
             AltNames("Craig", "Mecca"), WholeGlobe(), kRelativeToGraticule, OriginCentre(), 0);
}

// ===========================================================================
// Littrow

const char* const Littrow::kBoundaryXML =
    "<boundary inside='0.0, 0.0'>\n"
    "  <path>\n"
    "    <segment start='0.0, -89.999999999999' middle='30.0, -89.999999999999' end='60.0, -89.999999999999' />\n"
    "    <segment start='60.0, -89.999999999999' middle='60.0, -45.0' end='60.0, 0.0' />\n"
    "    <segment start='60.0, 0.0' middle='60.0, 45.0' end='60.0, 89.999999999999' />\n"
    "    <segment start='60.0, 89.999999999999' middle='30.0, 89.999999999999' end='0.0, 89.999999999999' />\n"
    "    <segment start='0.0, 89.999999999999' middle='-30.0, 89.999999999999' end='-60.0, 89.999999999999' />\n"
    "    <segment start='-60.0, 89.999999999999' middle='-60.0, 45.0' end='-60.0, 0.0' />\n"
    "    <segment start='-60.0, 0.0' middle='-60.0, -45.0' end='-60.0, -89.999999999999' />\n"
    "    <segment start='-60.0, -89.999999999999' middle='-30.0, -89.999999999999' end='0.0, -89.999999999999' />\n"
    "  </path>\n"
    "</boundary>\n";

Vector2 Littrow::FImpl(const SphericalCycle& p) const {
  if (std::fabs(p.phi) == vrm::piHalf) return NoPoint();
  const double lambda = WrappedLongitude(p.lambda);
  if (!(std::fabs(lambda) <= vrm::piHalf)) return NoPoint();
  double sinPhi, cosPhi, sinLambda, cosLambda;
  vrm::SinCosPair(p.phi, lambda, &sinPhi, &cosPhi, &sinLambda, &cosLambda);
  return Vector2(sinLambda / cosPhi, sinPhi * cosLambda * (1 / cosPhi));
}

// w = tan^2 phi is the root of w^2 + (1 - x^2 - y^2) w - y^2 = 0 that is not negative, taken
// without cancellation; then sin lambda = x cos phi and cos lambda = |y| / sqrt(w), so
// both angles come from arctangents, accurate on the equator, the central meridian and near
// the meridians 90° out alike.
SphericalCycle Littrow::FImpl(const Vector2& p) const {
  const double x = p.x, y = p.y, B = 1 - x * x - y * y;
  if (!std::isfinite(B)) return NoLocation();
  const double root = std::hypot(B, 2 * y);
  double w, cosLambda;
  if (B >= 0) {
    const double sum = B + root;
    w = sum == 0 ? 0 : 2 * y * y / sum;
    cosLambda = std::sqrt(sum / 2);
  } else {
    w = (root - B) / 2;
    cosLambda = std::fabs(y) / std::sqrt(w);
  }
  const double phi = vrm::Atan(std::copysign(std::sqrt(w), y));
  const double lambda = vrm::Atan2(x / std::sqrt(1 + w), cosLambda);
  if (std::isnan(phi) || std::isnan(lambda)) return NoLocation();
  return SphericalCycle(phi, lambda, 0, 0);
}

bool Littrow::InDomainImpl(const SphericalCycle& p) const {
  return std::fabs(WrappedLongitude(p.lambda)) <= vrm::piHalf && std::fabs(p.phi) <= fL * vrm::piHalf;
}

// The meridians +-90° run out along the x axis from +-1, the limiting parallels close the
// plane far out: the plane slit along the axis beyond |x| = 1.
void Littrow::SetBoundariesImpl() {
  const double phiL = fL * vrm::piHalf, east = vrm::piHalf, west = -vrm::piHalf;
  SetBounds(OutlinePath(
      {NewMeridian(this, west, 0, phiL), NewParallel(this, phiL, west, east, BoundingPlaneCurves::East),
       NewMeridian(this, east, phiL, 0), NewMeridian(this, east, 0, -phiL),
       NewParallel(this, -phiL, east, west, BoundingPlaneCurves::West), NewMeridian(this, west, -phiL, 0)}));
}

LittrowDescriptor::LittrowDescriptor() : FamilyDescriptor("Littrow", "Littrow", "retroazimuthal") {
  Add<Littrow>(Aspect::ProjectionAspects::Equatorial, DatumModels::Spherical, NoParameters(),
               AltNames("Littrow", "Weir azimuthal"), AltNames("Littrow", "Weir azimuthal"),
               std::make_shared<XMLUserPathSpec>(UTF8String(Littrow::kBoundaryXML)), kRelativeToCentre, OriginCentre(),
               5);
}

// ===========================================================================
// Hammer retroazimuthal, back and front hemispheres

void HammerRetroazimuthal::Initialize() {
  fPhi0 = retroazimuthals::LatitudeOfOrigin(Const().parameters.get(), vrm::pi / 4);
  vrm::SinCos(fPhi0, &fSinPhi0, &fCosPhi0);
}

Vector2 HammerRetroazimuthal::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return NoPoint();
  double sinPhi, cosPhi, sinLambda, cosLambda;
  vrm::SinCosPair(p.phi, p.lambda, &sinPhi, &cosPhi, &sinLambda, &cosLambda);
  // cos z, z the distance from the target.
  const double a = fSinPhi0 * sinPhi + fCosPhi0 * cosPhi * cosLambda;
  double K;
  if (a < -0.99) {
    // Beside the antipode arccos(a) / sqrt(1 - a^2) loses the digits of 1 + a; x / K and y / K are
    // sin z times the direction to the target, so z comes from their length and a.
    const double u = fCosPhi0 * sinLambda, v = fSinPhi0 * cosPhi - fCosPhi0 * sinPhi * cosLambda;
    const double s = std::hypot(u, v);
    // The antipode is the whole rim; it is drawn where its meridian's line meets it, as the line's
    // limit from the seam's side (y = phi + pi + phi0 less 2 pi).
    if (s == 0) return Vector2(0, -vrm::pi);
    K = vrm::Atan2(s, a) / s;
  } else if (a >= 1) {
    K = 1;
  } else if (std::fabs(a) < 0.001) {
    K = ((((3 * vrm::pi / 16) * a - 2.0 / 3) * a + vrm::pi / 4) * a - 1) * a + vrm::piHalf;
  } else {
    K = vrm::Acos(a) / std::sqrt(1 - a * a);
  }
  const double x = K * fCosPhi0 * sinLambda;
  if (p.lambda == -vrm::pi) {
    double y = p.phi + vrm::pi + fPhi0;
    if (y >= vrm::pi) y -= vrm::twoPi;
    return Vector2(x, y);
  }
  return Vector2(x, -K * (fSinPhi0 * cosPhi - fCosPhi0 * sinPhi * cosLambda));
}

SphericalCycle HammerRetroazimuthal::StartOn(const Vector2& p, double side) const {
  const double z = std::hypot(p.x, p.y);
  if (!(z <= vrm::pi)) return SphericalCycle();
  double sinZ, cosZ;
  vrm::SinCos(z, &sinZ, &cosZ);
  const double k = z == 0 ? 1 : sinZ / z;
  // u = cos phi0 sin lambda, v = sin phi0 cos phi - cos phi0 sin phi cos lambda, w = cos phi0 cos lambda.
  const double u = k * p.x, v = -k * p.y;
  // The hemispheres fold onto each other along lambda = +-90 (w = 0), where the image moves only
  // as w^2: a target within rounding of the fold answers the fold itself, not sqrt(ulp) off it.
  const double w2 = (fCosPhi0 - u) * (fCosPhi0 + u);
  const double w = w2 <= 8 * vrm::granularity * fCosPhi0 * fCosPhi0 ? side * 0.0 : side * std::sqrt(w2);
  double phi = vrm::Atan2(cosZ, v) - vrm::Atan2(w, fSinPhi0);
  if (phi > vrm::pi) phi -= vrm::twoPi;
  if (phi < -vrm::pi) phi += vrm::twoPi;
  phi = ClampedWithin(phi, vrm::piHalf, 8 * vrm::granularity);
  if (std::isnan(phi)) return SphericalCycle();
  return SphericalCycle(phi, vrm::Atan2(u, w), 0, 0);
}

SphericalCycle HammerRetroazimuthalBack::InverseStart(const Vector2& p) const { return StartOn(p, -1); }
SphericalCycle HammerRetroazimuthalFront::InverseStart(const Vector2& p) const { return StartOn(p, 1); }

namespace {

// The half circle about the origin from (side * r, 0), turning by sweep (+-pi).
CurvePtr HalfCircle(double r, double side, double sweep) {
  return NewCircle(Vector2(side * r, 0), r, vrm::Radians(side > 0 ? 0 : vrm::pi), vrm::Radians(sweep));
}

}  // namespace

// The rim is the antipode's image; the numerical inverse, which its flat Jacobian there defeats, is
// left for the points inside it.
SphericalCycle HammerRetroazimuthalBack::FImpl(const Vector2& p) const {
  const double r = std::hypot(p.x, p.y);
  if (r >= vrm::pi && r <= vrm::pi * (1 + 4 * vrm::granularity))
    return SphericalCycle(-Phi0(), vrm::pi, 0, 0);
  return StartedInverse(InverseStart(p), p);
}

// The rim (the target's antipode); the region between the far pole's arc and the seam; the
// near pole's disc, whose upper half closes that region.
void HammerRetroazimuthalBack::SetBoundariesImpl() {
  const double s = Sign(), R1 = this->R1(), R2 = this->R2();
  PlanePathListPtr rim = CircleOutline(vrm::pi, -vrm::twoPi);
  PlanePathListPtr seam = OutlinePath(
      {HalfCircle(R1, s, vrm::pi), NewMeridian(this, -s * vrm::piHalf, -s * vrm::piHalf, s * vrm::piHalf),
       HalfCircle(R2, -s, -vrm::pi), NewMeridian(this, s * vrm::piHalf, s * vrm::piHalf, -s * vrm::piHalf)});
  PlanePathListPtr nearPole = OutlinePath({HalfCircle(R2, -s, vrm::pi)});
  auto all = std::make_shared<PlanePathList>();
  for (const PlanePathListPtr& list : {rim, seam, nearPole}) all->insert(all->end(), list->begin(), list->end());
  SetBounds(all);
}

void HammerRetroazimuthalFront::SetBoundariesImpl() {
  const double s = Sign(), R2 = this->R2();
  SetBounds(
      OutlinePath({NewMeridian(this, -s * vrm::piHalf, -s * vrm::piHalf, s * vrm::piHalf), HalfCircle(R2, -s, -vrm::pi),
                   NewMeridian(this, s * vrm::piHalf, s * vrm::piHalf, -s * vrm::piHalf),
                   NewParallel(this, -s * vrm::piHalf, s * vrm::piHalf, -s * vrm::piHalf,
                               s > 0 ? BoundingPlaneCurves::West : BoundingPlaneCurves::East)}));
}

HammerRetroazimuthalBackDescriptor::HammerRetroazimuthalBackDescriptor()
    : FamilyDescriptor("Hammer retroazimuthal back hemisphere", "Hammer back hemisphere", "retroazimuthal") {
  Add<HammerRetroazimuthalBack>(Aspect::ProjectionAspects::Equatorial, DatumModels::Spherical,
                                LatitudeOfOriginParameter(45), AltNames("Hammer retroazimuthal back hemisphere"),
                                AltNames("Hammer back hemisphere"), WholeGlobe(), kRelativeToGraticule, OriginCentre(),
                                0);
}

HammerRetroazimuthalFrontDescriptor::HammerRetroazimuthalFrontDescriptor()
    : FamilyDescriptor("Hammer retroazimuthal front hemisphere", "Hammer front hemisphere", "retroazimuthal") {
  Add<HammerRetroazimuthalFront>(Aspect::ProjectionAspects::Equatorial, DatumModels::Spherical,
                                 LatitudeOfOriginParameter(45), AltNames("Hammer retroazimuthal front hemisphere"),
                                 AltNames("Hammer front hemisphere"), WholeGlobe(), kRelativeToGraticule,
                                 OriginCentre(), 0);
}

// ===========================================================================
// Registration: the family's one table, in registration order.

namespace {
template <class D>
ProjectionDescriptorPtr Make() {
  return std::make_shared<D>();
}
}  // namespace

const ProjectionDescriptorMakers& RetroazimuthalMakers() {
  static const ProjectionDescriptorMakers makers = [] {
    const ProjectionDescriptorMaker table[] = {
        Make<CraigDescriptor>,                      // 1 "Craig retroazimuthal"
        Make<LittrowDescriptor>,                    // 2 "Littrow"
        Make<HammerRetroazimuthalBackDescriptor>,   // 3 "Hammer retroazimuthal back hemisphere"
        Make<HammerRetroazimuthalFrontDescriptor>,  // 4 "Hammer retroazimuthal front hemisphere"
    };
    return ProjectionDescriptorMakers(std::begin(table), std::end(table));
  }();
  return makers;
}

namespace {

const bool kRegistered = ProjectionDescriptors::RegisterFamily(RetroazimuthalMakers());

}  // namespace
