// The azimuthal family: Lambert azimuthal equal-area, stereographic, azimuthal
// equidistant, Airy, orthographic and gnomonic (on the sphere, and on the ellipsoid
// at the pole and anywhere else), with the family's registration table.
#include "Azimuthals.h"

#include <cmath>
#include <iterator>

#include "AzimuthalsTwoPoint.h"
#include "IPersistable.h"
#include "Matrix33.h"
#include "ParametricCurve.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"

using namespace azimuthals;

PlanePathListPtr azimuthals::CircleOutline(double radius, double sweep) {
  return OutlinePath({NewCircle(Vector2(radius, 0), radius, vrm::Radians(0), vrm::Radians(sweep))});
}

// ===========================================================================
// Lambert azimuthal equal-area

Vector2 LambertAzimuthalPolar::FImpl(const SphericalCycle& p) const {
  return PolarPoint(2 * vrm::Sin((vrm::piHalf - p.phi) / 2), p.lambda);
}

SphericalCycle LambertAzimuthalPolar::FImpl(const Vector2& p) const {
  const double rho = std::sqrt(p.x * p.x + p.y * p.y);
  if (!(rho <= 2)) return NoLocation();
  return SphericalCycle(vrm::piHalf - 2 * vrm::Asin(rho / 2), PolarLongitude(p), 0, 0);
}

void LambertAzimuthalPolar::SetBoundariesImpl() { SetBounds(GetAzimuthalPath(this)); }

LambertAzimuthalDescriptor::LambertAzimuthalDescriptor()
    : FamilyDescriptor("Lambert azimuthal equal-area", "Lambert equal-area") {
  Add<LambertAzimuthalPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, NoParameters(),
                             AltNames("Lambert azimuthal equal-area", "zenithal equal-area", "zenithal equivalent"),
                             AltNames("Lambert equal-area", "zenithal equal-area", "zenithal equivalent"), WholeGlobe(),
                             kRelativeToGraticule, PolarCentre(), 9);
}

// ===========================================================================
// Stereographic

Vector2 StereographicPolar::FImpl(const SphericalCycle& p) const {
  if (p.phi == -vrm::piHalf) return NoPoint();
  return PolarPoint(2 * vrm::Tan(vrm::pi / 4 - p.phi / 2), p.lambda);
}

void StereographicPolar::SetBoundariesImpl() { SetBounds(CircleOutline(kUnboundedRadius, vrm::twoPi)); }

StereographicDescriptor::StereographicDescriptor() : FamilyDescriptor("stereographic", "stereographic", "perspective") {
  Add<StereographicPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, NoParameters(),
                          AltNames("stereographic", "planisphærium"), AltNames("stereographic", "planisphærium"),
                          Cap(120), kRelativeToCentre,
                          ProjectionCenter(vrm::Latitude(vrm::piHalf), vrm::Longitude(0), vrm::Radians(0)), 4);
}

// ===========================================================================
// Azimuthal equidistant

Vector2 AzimuthalEquidistantPolar::FImpl(const SphericalCycle& p) const {
  return PolarPoint(vrm::piHalf - p.phi, p.lambda);
}

// Beyond the antipode's circle there is nothing: a latitude below the south pole
// would turn into a real place once the map's centre is rotated back.
SphericalCycle AzimuthalEquidistantPolar::FImpl(const Vector2& p) const {
  const double rho = std::sqrt(p.x * p.x + p.y * p.y);
  if (!(rho <= vrm::pi)) return NoLocation();
  return SphericalCycle(vrm::piHalf - rho, PolarLongitude(p), 0, 0);
}

void AzimuthalEquidistantPolar::SetBoundariesImpl() { SetBounds(GetAzimuthalPath(this)); }

AzimuthalEquidistantDescriptor::AzimuthalEquidistantDescriptor()
    : FamilyDescriptor("azimuthal equidistant", "equidistant") {
  Add<AzimuthalEquidistantPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, NoParameters(),
                                 AltNames("azimuthal equidistant", "Postel", "zenithal equidistant"),
                                 AltNames("equidistant", "Postel", "zenithal equidistant"), WholeGlobe(),
                                 kRelativeToGraticule, PolarCentre(), 17);
}

// ===========================================================================
// Airy

bool AiryRadiusFilter::operator==(const DegreesFilter& other) const {
  return dynamic_cast<const AiryRadiusFilter*>(&other) != nullptr;
}
bool AiryRadiusFilter::Verify(const vrm::Degrees& value) const { return value.Value() >= 0 && value.Value() < 179; }
bool AiryRadiusFilter::Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : vrm::Degrees(90);
  return ok;
}

void AiryPolar::Initialize() {
  const ProjectionParameterArray* parameters = Const().parameters.get();
  if (!parameters || parameters->size() < 1) throw ProjectionError(ProjectionError::eBadParameterCount);
  const auto& radius = dynamic_cast<const DegreesParameterValue&>(*(*parameters)[0]);
  vrm::Degrees beta = radius.Get();
  if (radius.GetFilter()) radius.GetFilter()->Verify(radius.Get(), &beta);
  // A document may carry another filter: the radius itself must be one Airy allows.
  AiryRadiusFilter().Verify(beta, &beta);
  const double b = beta.Value() * vrm::toRadians / 2;
  if (b < 0.001) {
    const double s = b * b;
    fK = 0.5 - s / 4 + s * s * s / 360;
  } else {
    const double t = vrm::Tan(b);
    fK = -vrm::Ln(vrm::Cos(b)) / (t * t);
  }
  SetBoundariesImpl();
}

// tan h and cos h from one sine and cosine.
Vector2 AiryPolar::FImpl(const SphericalCycle& p) const {
  const double h = (vrm::piHalf - p.phi) / 2;
  double sine, cosine;
  vrm::SinCos(h, &sine, &cosine);
  const double t = sine / cosine;
  double c;
  if (h < 0.001) {
    const double h2 = h * h;
    c = h * (0.5 - h2 * (1.0 / 12 + h2 * (1.0 / 60 + h2 / 280)));
  } else {
    c = -vrm::Ln(cosine) / t;
  }
  return PolarPoint(2 * (fK * t + c), p.lambda);
}

void AiryPolar::SetBoundariesImpl() { SetBounds(CircleOutline(kUnboundedRadius, vrm::twoPi)); }

AiryDescriptor::AiryDescriptor() : FamilyDescriptor("Airy", "Airy") {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(
      std::make_shared<DegreesParameterValue>(UTF8String("Radius of minimum error 0 \u2264 \u03b2 << 180\u00b0"),
                                              vrm::Degrees(90), std::make_shared<AiryRadiusFilter>()),
      true, true);
  Add<AiryPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, std::move(parameters), AltNames("Airy"),
                 AltNames("Airy"), Cap(120), kRelativeToCentre, PolarCentre(), 0);
}

// ===========================================================================
// Orthographic

Vector2 OrthographicPolar::FImpl(const SphericalCycle& p) const {
  if (!(p.phi > 0)) return NoPoint();
  return PolarPoint(vrm::Sin(vrm::piHalf - p.phi), p.lambda);
}

SphericalCycle OrthographicPolar::FImpl(const Vector2& p) const {
  const double r2 = p.x * p.x + p.y * p.y;
  if (!(r2 <= 1)) return NoLocation();
  return SphericalCycle(vrm::piHalf - vrm::Asin(std::sqrt(r2)), PolarLongitude(p), 0, 0);
}

void OrthographicPolar::SetBoundariesImpl() { SetBounds(CircleOutline(1, -vrm::twoPi)); }

OrthographicDescriptor::OrthographicDescriptor() : FamilyDescriptor("orthographic", "orthographic", "perspective") {
  Add<OrthographicPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, NoParameters(),
                         AltNames("orthographic", "analemma"), AltNames("orthographic", "analemma"), WholeGlobe(),
                         kRelativeToGraticule, PolarCentre(), 1);
}

// ===========================================================================
// Gnomonic

Vector2 GnomonicPolar::FImpl(const SphericalCycle& p) const {
  if (!(p.phi > 0)) return NoPoint();
  return PolarPoint(vrm::Tan(vrm::piHalf - p.phi), p.lambda);
}

void GnomonicPolar::SetBoundariesImpl() { SetBounds(CircleOutline(kUnboundedRadius, vrm::twoPi)); }

void GnomonicEllipsoidalPolar::Initialize(const Datum& datum, const ProjectionCenter&) {
  fE = datum.Eccentricity().k;
  fOneMinusE2 = 1 - fE * fE;
  fBOverA = datum.SemiminorAxis() / datum.SemimajorAxis();
  fAOverB = datum.SemimajorAxis() / datum.SemiminorAxis();
  SetBoundariesImpl();
}

Vector2 GnomonicEllipsoidalPolar::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return NoPoint();
  if (vrm::piHalf - p.phi < 1e-11) return Vector2(0, 0);
  return PolarPoint(fBOverA / (fOneMinusE2 * vrm::Tan(p.phi)), p.lambda);
}

SphericalCycle GnomonicEllipsoidalPolar::FImpl(const Vector2& p) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return NoLocation();
  const Vector2 q(fAOverB * p.x, fAOverB * p.y);
  const double r = std::sqrt(q.x * q.x + q.y * q.y);
  const double phi = r == 0 ? vrm::piHalf : double(vrm::Atan(1 / (r * fOneMinusE2)));
  return SphericalCycle(phi, PolarLongitude(q), 0, 0);
}

void GnomonicEllipsoidalPolar::SetBoundariesImpl() { SetBounds(CircleOutline(kUnboundedRadius, vrm::twoPi)); }

Vector3 GnomonicEllipsoidalOblique::Surface(double psi, double lambda) const {
  double sp, cp, sl, cl;
  vrm::SinCos(psi, &sp, &cp);
  vrm::SinCos(lambda, &sl, &cl);
  const double r = std::sqrt(fOneMinusE2 / (1 - fE2 * cp * cp));
  return Vector3(r * cp * cl, r * cp * sl, sp);
}

void GnomonicEllipsoidalOblique::Initialize(const Datum& datum, const ProjectionCenter& centre) {
  fEcc = datum.Eccentricity().k;
  fE2 = fEcc * fEcc;
  fE4 = fE2 * fE2;
  fOneMinusE2 = 1 - fE2;
  fSqrtOneMinusE2 = std::sqrt(fOneMinusE2);
  fInverseOneMinusE2 = 1 / fOneMinusE2;
  const double phi0 = centre.Phi(), lambda0 = centre.Lambda();
  const double psi0 = vrm::Atan(fOneMinusE2 * vrm::Tan(phi0));
  double sp, cp, sl, cl;
  vrm::SinCos(psi0, &sp, &cp);
  vrm::SinCos(lambda0, &sl, &cl);
  const double w = 1 - fE2 * cp * cp, r0 = std::sqrt(fOneMinusE2 / w), k0 = 1 / w;
  fP0 = Surface(psi0, lambda0);
  fN = Vector3(-k0 * r0 * sp * cl, -k0 * r0 * sp * sl, cp);
  fE = Vector3(-r0 * cp * sl, r0 * cp * cl, 0);
  fNLength = std::sqrt(fN.x * fN.x + fN.y * fN.y + cp * cp);
  fELength = std::sqrt(fE.x * fE.x + fE.y * fE.y);
  // At a pole the east tangent vanishes; the plane keeps its limiting direction, at unit
  // length (x is the distance along it whatever its length).
  if (fELength == 0) {
    fE = Vector3(-sl, cl, 0);
    fELength = 1;
  }
  fInverseNLength = 1 / fNLength;
  fInverseELength = 1 / fELength;
  SetBoundariesImpl();
}

// w0 Q - w1 N - w2 E = P0: the ray through the surface point Q meets the plane at
// P0 + w1 N + w2 E. A ray parallel to the plane (a singular system) meets it nowhere.
Vector2 GnomonicEllipsoidalOblique::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const Vector3 q = Surface(vrm::Atan(fOneMinusE2 * vrm::Tan(p.phi)), p.lambda);
  const Matrix33 m(q.x, q.y, q.z, -fN.x, -fN.y, -fN.z, -fE.x, -fE.y, -fE.z);
  const Matrix33andDet system = Matrix33::Determinant(m);
  if (system.determinant == 0) return NoPoint();
  const Vector3 w = fP0 * !system;
  if (!(w.x >= 0 && w.x < vrm::Infinity)) return NoPoint();
  return Vector2(w.z * fELength, w.y * fNLength);
}

// The surface point on the ray from the centre through the plane point: with m = Z / rho,
// T = tan^2 psi is the positive root of T^2 + (1 - e^2)(1 - m^2) T - m^2 (1 - e^2) = 0,
// taken in whichever of its two forms has no cancellation, and tan phi = tan psi / (1 - e^2).
SphericalCycle GnomonicEllipsoidalOblique::FImpl(const Vector2& p) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return NoLocation();
  const double s = p.y * fInverseNLength, t = p.x * fInverseELength;
  const Vector3 ray = fP0 + t * fE + s * fN;
  const double rho2 = ray.x * ray.x + ray.y * ray.y, z2 = ray.z * ray.z;
  const double c = fOneMinusE2, d = c * (rho2 - z2);
  const double root = std::sqrt(d * d + 4 * c * rho2 * z2);
  const double sign = ray.z < 0 ? -1 : 1;
  double u, v;  // tan psi = u / v
  if (d >= 0) {
    u = sign * std::sqrt(2 * c * z2);
    v = std::sqrt(d + root);
  } else {
    u = sign * std::sqrt(root - d);
    v = std::sqrt(2 * rho2);
  }
  const double phi = vrm::Atan2(u, c * v), lambda = vrm::Atan2(ray.y, ray.x);
  if (std::isnan(phi) || std::isnan(lambda)) return NoLocation();
  return SphericalCycle(phi, lambda, 0, 0);
}

void GnomonicEllipsoidalOblique::SetBoundariesImpl() { SetBounds(CircleOutline(kUnboundedRadius, vrm::twoPi)); }

GnomonicDescriptor::GnomonicDescriptor() : FamilyDescriptor("gnomonic", "gnomonic", "perspective") {
  Add<GnomonicPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, NoParameters(),
                     AltNames("gnomonic", "gnomic", "horologium", "central"),
                     AltNames("gnomonic", "gnomic", "horologium", "central"), Cap(60), kRelativeToCentre, PolarCentre(),
                     0);
  // The ellipsoidal aspects' caps are about the map's centre too, like every other cap of the family.
  Add<GnomonicEllipsoidalPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Ellipsoidal, NoParameters(),
                                AltNames("gnomonic"), AltNames("gnomonic"), Cap(60), kRelativeToCentre, PolarCentre(),
                                1);
  Add<GnomonicEllipsoidalOblique>(
      Aspect::ProjectionAspects::Oblique, DatumModels::Ellipsoidal, NoParameters(), AltNames("gnomonic"),
      AltNames("gnomonic"), Cap(60), kRelativeToCentre,
      ProjectionCenter(vrm::DegreesLatitude(51.4786935), vrm::DegreesLongitude(0), vrm::Degrees(0)), 1);
}

// ===========================================================================
// Registration: the family's one table, in registration order.

namespace {
template <class D>
ProjectionDescriptorPtr Make() {
  return std::make_shared<D>();
}
}  // namespace

const ProjectionDescriptorMakers& AzimuthalMakers() {
  static const ProjectionDescriptorMakers makers = [] {
    // clang-format off
    const ProjectionDescriptorMaker table[] = {
        // 1 "quasiazimuthal equal-area polygon"
        // 2 "AMS lunar", preset of "far-side perspective"
        // 3 "James far-side perspective"
        // 4 "Fischer far-side perspective", preset of "far-side perspective"
        // 5 "Lowry", preset of "far-side perspective"
        // 6 "Gretschel", preset of "far-side perspective"
        // 7 "Clarke twilight", preset of "far-side perspective"
        // 8 "far-side perspective"
        // 9 "regular star"
        Make<LambertAzimuthalDescriptor>,  // 10 "Lambert azimuthal equal-area"
        // 11 "Wiechel"
        Make<StereographicDescriptor>,  // 12 "stereographic"
        // 13 "Lorgna", preset of "Lambert azimuthal equal-area"
        // 14 "fisheye"
        // 15 "Breusing harmonic"
        // 16 "Breusing geometric"
        // 17 "Berghaus star", preset of "regular star"
        Make<AzimuthalEquidistantDescriptor>,  // 18 "azimuthal equidistant"
        Make<AiryDescriptor>,  // 19 "Airy"
        Make<OrthographicDescriptor>,  // 20 "orthographic"
        Make<GnomonicDescriptor>,  // 21 "gnomonic"
        Make<TwoPointEquidistantDescriptor>,  // 22 "two-point equidistant"
        Make<TwoPointAzimuthalDescriptor>,  // 23 "two-point azimuthal"
        // 24 "azimuthal extruded globe"
        // 25 "vertical perspective"
        // 26 "Miller oblated stereographic"
        // 27 "tilted perspective"
    };
    // clang-format on
    return ProjectionDescriptorMakers(std::begin(table), std::end(table));
  }();
  return makers;
}

namespace {

// The persistable filters, registered after the makers in this order.
// clang-format off
const struct {
  const char* id;
  IPersistable::Factory reader;
} kFilters[] = {
    {"AiryRadiusFilter", RPOC_AiryRadiusFilter::Factory},
    // "BreusingOptimFilter"
    // "FisheyeMagnificationFilter"
    // "FisheyeSpreadFilter"
    // "MillerRadiusFilter"
    // "MillerEastWestFilter"
    // "MillerNorthSouthFilter"
    // "StarFilter"
    // "PolyonFilter" (sic: the identifier documents hold for the polygon filter)
};
// clang-format on

const bool kRegistered = [] {
  for (const ProjectionDescriptorMaker& maker : AzimuthalMakers()) ProjectionDescriptors::Register(maker);
  for (const auto& filter : kFilters) IPersistable::RegisterPersistableObjectClass(ClassID(filter.id), filter.reader);
  // Then the self-test "TiltTest" of the tilted perspective.
  return true;
}();

}  // namespace
