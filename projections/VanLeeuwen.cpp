// The van Leeuwen equal-area tetrahedron with its three presets, and the file's
// registration table.
#include "VanLeeuwen.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "AspectList.h"
#include "GeographicRange.h"
#include "IPlanePath.h"
#include "Interruption.h"
#include "ParametricCurve.h"
#include "ProjectionClass.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

namespace {

constexpr IProjectionDescriptor::Version kVersion = 768;
constexpr unsigned kAuthalic = 8;
const Moduli kSphere(0, 1);

Vector2 NoPoint() { return Vector2(vrm::Nan, vrm::Nan); }

// The distance and azimuth of q from an origin.
void DistanceAndAzimuth(const IGeodesicsFromOrigin& from, const Spherical& q, double& distance, double& azimuth) {
  EllipsoidalUnits d;
  vrm::Radians a;
  from.DistanceAndAzimuth(q, d, a);
  distance = d;
  azimuth = a;
}

}  // namespace

// ===========================================================================
// The projection

void VanLeeuwenPolar::Initialize() {
  // Great circle stands whenever the first parameter is absent, null or not an enumeration.
  fVariant = kGreatCircle;
  const ProjectionParameterArray* parameters = Const().parameters.get();
  if (parameters && parameters->size() > 0 && (*parameters)[0] &&
      (*parameters)[0]->GetType() == ProjectionParameterTypes::Enumeration)
    fVariant = dynamic_cast<const EnumerationParameterValue&>(*(*parameters)[0]).Get();
  // A stored document may pick a choice this projection does not have.
  if (fVariant > kSnyder) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);

  fVertexLatitude = vrm::Asin(-1.0 / 3);
  fMidLatitude = vrm::Asin(-0.5773502691896258);
  // Three faces meet at each vertex, so a face's angles are 120 degrees. Its centre F, an edge
  // midpoint M and a vertex make a right triangle with angles 60, 90 and 60, whose area is the
  // excess of 30 degrees, pi/6. Six of these fill a face.
  fA = fB = fC = vrm::pi / 3;
  fTwoA = 2 * fA;
  fHalfA = fA / 2;
  fHalfSqrt3 = std::sqrt(3.0) / 2;
  fTanPi12 = vrm::Tan((vrm::piHalf - fB) / 2);
  fSineRatio = vrm::Sin((fB + vrm::piHalf) / 2) / vrm::Sin((vrm::piHalf - fB) / 2);
  fE = vrm::Acos(-1.0 / 3) / 2;
  fInvSqrt3 = 0.5773502691896257;
  fCotHalfA = 1 / vrm::Tan(fHalfA);

  const double vLat = fVertexLatitude;
  // The tilt is -90 + 19.47 = -70.53 degrees, as large as the distance from a face centre to a
  // vertex. In the face frame the central face has its top vertex at the pole, V1 and V2 at
  // longitudes -60 and 60, and F at latitude 19.47.
  fRotation =
      std::make_unique<CoordinateRotation>(vrm::Longitude(0.0), vrm::Latitude(-vrm::piHalf - vLat), vrm::Radians(0.0));
  fEdge12 = NewGeodesic(Spherical(vLat, -fA), Spherical(vLat, fA), kSphere);
  fEdgeWest = NewGeodesic(Spherical(vLat, -vrm::pi), Spherical(vLat, -fA), kSphere);
  fEdgeEast = NewGeodesic(Spherical(vLat, fA), Spherical(vLat, vrm::pi), kSphere);
  fFromF = NewGeodesicsFromOrigin(Spherical(-vLat, 0), kSphere);
  // Q0 is at latitude 90 - 35.26 = 54.74, a right angle away from M, so the whole edge V1 V2 is 90
  // degrees from it.
  fFromQ0 = NewGeodesicsFromOrigin(Spherical(vrm::piHalf + fMidLatitude, 0), kSphere);
  fFromV1 = NewGeodesicsFromOrigin(Spherical(vLat, -fA), kSphere);

  fD = fFromV1->Distance(Spherical(-vLat, 0));
  const double tanD = vrm::Tan(fD);
  // The numerator is pi/6, the spherical area of a sixth of a face, and the denominator is the
  // area of the same sixth on the gnomonic plane, a right triangle with hypotenuse tan D. The root
  // of their ratio makes the areas equal, and fK tan D comes to 2 R'.
  fK = std::sqrt((fC - fHalfA) / (0.5 * tanD * tanD * vrm::Sin(fHalfA) * vrm::Cos(fHalfA)));
  // In net units a face has circumradius 2 and area 3 sqrt 3 = 5.196. This scale gives it the area
  // pi, a quarter of the unit sphere's 4 pi.
  fRPrime = std::sqrt(vrm::pi / 5.196152422706632);
  SetBoundariesImpl();
}

bool VanLeeuwenPolar::InDomainImpl(const SphericalCycle& p) const { return InStandardGeographicRange(p); }

void VanLeeuwenPolar::SetBoundariesImpl() {
  const double s = 2 * fRPrime, r3 = std::sqrt(3.0);
  const Vector2 corners[3] = {Vector2(0, -2 * s), Vector2(-r3 * s, s), Vector2(r3 * s, s)};
  const std::shared_ptr<IPlanePath::ITestable> path = IPlanePath::NewTestable();
  // The modulus closes the outline: the last side runs from corner 2 back to corner 0.
  for (int i = 0; i < 3; ++i) path->Add(NewLine(corners[i], corners[(i + 1) % 3]));
  path->EndPath();
  SetBounds(IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::ITestable>>>(1, path)));
}

Vector2 VanLeeuwenPolar::FImpl(const SphericalCycle& in) const {
  // Written as a negated test so that a NaN latitude is turned away together with one beyond the
  // poles.
  if (!(std::fabs(in.phi) <= vrm::piHalf)) return NoPoint();
  double lambda = WrapLongitude(in.lambda);
  if (std::isnan(lambda)) return NoPoint();

  // Off the cut meridians, to one definite side.
  constexpr double eps = 16 * vrm::granularity;
  // The net is cut along the meridians -60, 60 and 180, where a point would have two images. A
  // longitude exactly on -60 or 60 moves east by eps, while -180 and 180 move inwards and so keep
  // their own sides.
  const double third = fA;
  if (std::fabs(lambda + third) < eps)
    lambda = -third + (lambda + third >= 0 ? eps : -eps);
  else if (std::fabs(lambda - third) < eps)
    lambda = third + (lambda - third >= 0 ? eps : -eps);
  else if (lambda + vrm::pi < eps)
    lambda = -vrm::pi + eps;
  else if (lambda - vrm::pi > -eps)
    lambda = vrm::pi - eps;
  const SphericalCycle p(in.phi, lambda, 0, 0);

  // Into the face frame, and the face there; each face is then carried onto face 0.
  Spherical q = (*fRotation)(p);
  int face;
  // The edge is a great circle that sags between its ends, from latitude -19.47 at V1 and V2 to
  // -35.26 at longitude 0. A point at (-30, 0) is therefore still on face 0, which a test against
  // the vertex latitude would miss.
  if (q.lambda >= -third && q.lambda < third && q.phi >= fEdge12->LatitudeGivenLongitude(q.lambda, 0)) {
    face = 0;
  } else if (q.lambda < -third && q.phi >= fEdgeWest->LatitudeGivenLongitude(q.lambda, 0)) {
    face = 1;
    // A turn by 120 degrees about the shared top vertex brings the face onto face 0: longitude
    // -150 becomes -30.
    q.lambda += fTwoA;
  } else if (q.lambda >= third && q.phi >= fEdgeEast->LatitudeGivenLongitude(q.lambda, 0)) {
    face = 2;
    q.lambda -= fTwoA;
  } else {
    face = 3;
    // Face 3 starts from the unrotated point. Negating its latitude mirrors the face onto face 0,
    // with the vertex opposite the projection centre at the top; the reflection in the net at the
    // end undoes the mirroring.
    q = Spherical(-p.phi, p.lambda, 0);
  }

  // The third of face 0 that holds the edge V1 V2.
  double z, az;
  DistanceAndAzimuth(*fFromF, q, z, az);
  // sector is twice the number of the third, plus one when the point is mirrored below, so sector
  // / 2 and sector % 2 recover the two later.
  int sector = 0;
  const double fourThirdsPi = 4 * vrm::pi / 3;
  if (az > -fTwoA && az <= fTwoA) {
    sector = az >= 0 ? 4 : 2;
    // A turn by 240 degrees about F takes the point to the third around azimuth 180, where M lies.
    // Azimuth 60, the middle of the right-hand third, becomes -180. The distance z does not
    // change, but q has to be computed again from the new azimuth.
    az = az >= 0 ? az - fourThirdsPi : az + fourThirdsPi;
    q = fFromF->CoordinateAt(EllipsoidalUnits(z), vrm::Radians(az));
  }
  // The half beside V2 for Snyder, beside V1 for the others.
  if (fVariant == kSnyder ? !(q.lambda > 0) : q.lambda > 0) {
    // The mirror line is the meridian through F and M, so z stays as it is while longitude and
    // azimuth change sign. The sign of v is turned back after the construction.
    ++sector;
    q.lambda = -q.lambda;
    az = -az;
  }

  Vector2 uv;
  switch (fVariant) {
    case kSmallCircle:
      uv = SmallCircle(q);
      break;
    case kSnyder:
      uv = Snyder(z, az);
      break;
    default:
      uv = GreatCircle(q);
      break;
  }
  const double u = uv.x, v = sector % 2 ? -uv.y : uv.y;

  // The local point (v, u) turned back to its sector.
  double x, y;
  // These turns match the ones made on the sphere. The edge midpoint (v, u) = (0, -1) goes to
  // (-0.866, 0.5) for case 1 and to (0.866, 0.5) for case 2, the midpoints of the left and right
  // edges.
  switch (sector / 2) {
    case 1:
      x = fHalfSqrt3 * u - v / 2;
      y = -u / 2 - fHalfSqrt3 * v;
      break;
    case 2:
      x = -fHalfSqrt3 * u - v / 2;
      y = -u / 2 + fHalfSqrt3 * v;
      break;
    default:
      x = v;
      y = u;
      break;
  }

  // The face's place in the net: faces 1 and 2 turn by -60 and +60 degrees about
  // the central face's top vertex (0, 2), face 3 reflects below its base.
  switch (face) {
    case 1: {
      // Face 1's own V2, at (sqrt 3, -1), lands on (-sqrt 3, -1), which is V1 of the central face,
      // so the shared edge joins up. Its V1 lands on (-2 sqrt 3, 2), the left corner of the net.
      const double Y = y - 2;
      const double nx = 0.5 * x + fHalfSqrt3 * Y, ny = -fHalfSqrt3 * x + 0.5 * Y;
      x = nx;
      y = ny + 2;
      break;
    }
    case 2: {
      const double Y = y - 2;
      const double nx = 0.5 * x - fHalfSqrt3 * Y, ny = fHalfSqrt3 * x + 0.5 * Y;
      x = nx;
      y = ny + 2;
      break;
    }
    case 3:
      // The base y = -1 stays in place and the top vertex at y = 2 goes to -4, the bottom corner
      // of the net.
      y = -2 - y;
      break;
    default:
      break;
  }
  return Vector2(fRPrime * x, fRPrime * y);
}

// Horizontal lines of the face are the small circles about Q0, parallel to the edge.
Vector2 VanLeeuwenPolar::SmallCircle(const Spherical& q) const {
  double r, alpha;
  DistanceAndAzimuth(*fFromQ0, q, r, alpha);
  // phis is the height above the edge V1 V2: 0 on the edge, 54.74 degrees at F.
  const double phis = vrm::piHalf - r;
  const double sinPhis = vrm::Sin(phis);
  const double psi = vrm::Asin(sinPhis / fHalfSqrt3);
  const double beta1 = vrm::Atan(vrm::Sin((psi - phis) / 2) / (fTanPi12 * vrm::Sin((psi + phis) / 2)));
  const double beta2 = vrm::Atan(fSineRatio * vrm::Tan((psi - phis) / 2));
  // The depth below F: 0 at F, 1 on the edge. At F itself the difference rounds
  // to 0 or below and the ratio below is 0/0: the image is the face centre.
  const double depth = fC - 2 * beta1 - sinPhis * (fE - 2 * beta2);
  // The depth is divided by the full pi/6, and the root is taken because the area of similar
  // triangles grows with the square of their size: a quarter of the area gives t = 0.5.
  const double t = depth > 0 ? std::sqrt(depth / (fB + fC - vrm::piHalf)) : 0;
  const double w = fE - 2 * beta2;
  // lam is measured from the meridian F M. An azimuth of 180 gives a full turn, which the first
  // loop brings back to 0.
  double lam = vrm::pi + alpha;
  while (lam >= vrm::twoPi) lam -= vrm::twoPi;
  while (lam <= -vrm::twoPi) lam += vrm::twoPi;
  // w is the arc from the meridian F M to the line F V1 and m what is left of it, so v becomes
  // -sqrt 3 t lam / w. Halfway along the edge, with t = 1, that is -0.866. Where rounding takes
  // lam beyond w, m is held at 0 and the point stays on the line F V1.
  double m = w - lam;
  if (!(m >= 0)) m = 0;
  const double u = -t;
  const double v = t == 0 || lam + m == 0 ? 0 : -std::sqrt(3.0) * t * (1 - m / (lam + m));
  return Vector2(u, v);
}

// Lines through the vertex V1 are the great circles through V1.
Vector2 VanLeeuwenPolar::GreatCircle(const Spherical& q) const {
  double r, alpha;
  DistanceAndAzimuth(*fFromV1, q, r, alpha);
  // delta is the angle at V1 measured from the edge: 0 towards V2, whose azimuth is 120 degrees,
  // and 60 towards F.
  const double delta = fTwoA - alpha;
  double sinDelta, cosDelta;
  vrm::SinCos(delta, &sinDelta, &cosDelta);
  const double p1 = sinDelta * fInvSqrt3;
  const double gamma = vrm::Acos(p1);
  // t shares out the area by the angle at V1. On the edge gamma is 90 and t = (120 - 0 - 90) / 30
  // = 1; through F gamma is 60 and t = (120 - 60 - 60) / 30 = 0.
  const double t = (fC + fB - delta - gamma) / (fC + fB - vrm::piHalf);
  // c is the cosine of the distance from V1 to the line F M along this great circle, 1/3 for the
  // circle through F. Rounding may push it outside -1 to 1, hence the limits below.
  double c = p1 * cosDelta / (vrm::Sin(gamma) * sinDelta);
  // On the circle of delta = 0 the ratio is 0/0; its limit there is cos(delta) / (sqrt 3 sin(gamma)).
  if (std::isnan(c) && sinDelta == 0) c = fInvSqrt3 * cosDelta / vrm::Sin(gamma);
  if (std::isnan(c) || c > 1)
    c = 1;
  else if (c < -1)
    c = -1;
  // A cap's area grows with 1 - cos r, so the root of the ratio is the fraction of the way from V1
  // to the line F M. The branch for c = 1 avoids a division by zero.
  const double rho = c == 1 ? r / fE : std::sqrt((1 - vrm::Cos(r)) / (1 - c));
  return Vector2((1 - t) * rho - 1, -std::sqrt(3.0) * (1 - rho));
}

// The equal-area modification of the gnomonic face map.
Vector2 VanLeeuwenPolar::Snyder(double z, double az) const {
  // az2 is the azimuth measured from V2: azimuth 120 gives 360 and then 0, and azimuth 180,
  // towards M, gives 420 and then 60.
  double az2 = az + 4 * vrm::pi / 3;
  while (az2 > fTwoA) az2 -= vrm::twoPi;
  double sinAz2, cosAz2;
  vrm::SinCos(az2, &sinAz2, &cosAz2);
  const double cosD = vrm::Cos(fD), tanD = vrm::Tan(fD);
  const double G = vrm::Acos(cosD * sinAz2 * vrm::Sin(fC) - vrm::Cos(fC) * cosAz2);
  // The excess of the spherical triangle swept from V2 to az2. It is 0 at V2, where G is 120
  // degrees, and 60 + 60 + 90 - 180 = 30 degrees at M.
  const double Ea = fC + az2 + G - vrm::pi;
  const double kTanD = fK * tanD;
  // theta is the plane azimuth whose triangle has the same area Ea. At V2 and at M it equals az2,
  // 0 and 60 degrees.
  const double theta = vrm::Atan2(2 * Ea, kTanD * kTanD - 2 * Ea * fCotHalfA);
  double sinTheta, cosTheta;
  vrm::SinCos(theta, &sinTheta, &cosTheta);
  const double rhoPrime = kTanD / (cosTheta + fCotHalfA * sinTheta);
  const double h = vrm::Atan(tanD / (cosAz2 + fCotHalfA * sinAz2)) / 2;
  // h is half the distance from F to the edge along az2, so a point on the edge has z = 2h and
  // gets rho = rhoPrime. The half-angle sines keep the area in proportion, since 1 - cos z is 2
  // sin^2(z / 2).
  const double rho = rhoPrime * vrm::Sin(z / 2) / vrm::Sin(h);
  double s, c;
  vrm::SinCos(fTwoA + theta, &s, &c);
  // R' is divided out because FImpl multiplies by it at the end. V2, with theta = 0 and rho = 2
  // R', comes out as (-1, sqrt 3).
  return Vector2(rho * c / fRPrime, rho * s / fRPrime);
}

// ===========================================================================
// Descriptors

VanLeeuwenDescriptor::VanLeeuwenDescriptor()
    : ProjectionDescriptor(kVersion, UTF8String("van Leeuwen"), UTF8String("van Leeuwen"), UTF8String(),
                           NewMiscellaneous(), std::make_shared<AspectList>()) {
  auto variant = std::make_shared<EnumerationParameterValue>(UTF8String("Variant"));
  // The order has to follow the Variant enum, because the picked index is read back as fVariant.
  for (const char* name : {"small circle", "great circle", "Snyder"}) *variant += UTF8String(name);
  variant->Pick(VanLeeuwenPolar::kGreatCircle);
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(variant, true, true);
  AddAspect<VanLeeuwenPolar>(
      AspectsToFill(), Aspect::ProjectionAspects::Polar, AspectDatum(DatumModels::Spherical), parameters,
      AltNames("van Leeuwen"), AltNames("van Leeuwen"), std::make_shared<GlobalUserPathSpec>(),
      ProjectionCenter(vrm::DegreesLatitude(90), vrm::DegreesLongitude(0), vrm::Degrees(0)),
      ProjectionTraitsSet::FromBits(kAuthalic), IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}

SnyderTetrahedronDescriptor::SnyderTetrahedronDescriptor(const ProjectionDescriptorPtr& parent,
                                                         ProjectionFactoryPtr factory)
    : SpecializationDescriptor(kVersion, UTF8String("Snyder equal-area tetrahedron"), UTF8String("Snyder tetrahedron"),
                               UTF8String(), parent, std::move(factory)) {}

SmallCircleTetrahedronDescriptor::SmallCircleTetrahedronDescriptor(const ProjectionDescriptorPtr& parent,
                                                                   ProjectionFactoryPtr factory)
    : SpecializationDescriptor(kVersion, UTF8String("small circle equal-area tetrahedron"),
                               UTF8String("small circle equal-area tetrahedron"), UTF8String(), parent,
                               std::move(factory)) {}

GreatCircleTetrahedronDescriptor::GreatCircleTetrahedronDescriptor(const ProjectionDescriptorPtr& parent,
                                                                   ProjectionFactoryPtr factory)
    : SpecializationDescriptor(kVersion, UTF8String("great circle equal-area tetrahedron"),
                               UTF8String("great circle equal-area tetrahedron"), UTF8String(), parent,
                               std::move(factory)) {}

namespace {

// "van Leeuwen"'s factory with the Variant fixed at `variant` and everything but
// the central meridian invariant.
template <class Preset>
ProjectionDescriptorPtr VanLeeuwenPreset(const char* fullName, const char* menuName, uint16_t variant) {
  const ProjectionDescriptorPtr base = GetProjectionByName(UTF8String("van Leeuwen"));
  const std::shared_ptr<IProjectionFactory> factory = base->DefaultAspect()->Clone();
  auto parameters = factory->GetDefaultParameters()->Clone();
  // The entry is cloned as well as the array, so that Pick does not change the base projection's
  // own default.
  auto value = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[0]->Clone());
  value->Pick(variant);
  (*parameters)[0] = value;
  const std::shared_ptr<const Aspect> aspect = factory->GetAspect();
  const std::shared_ptr<const ProjectionParameterArray> fixed = std::move(parameters);
  factory->Initialize(kVersion, aspect->GetProjectionAspect(), *aspect->GetAspectDatum(), fixed, AltNames(fullName),
                      AltNames(menuName), ProjectionInvariants(false, *fixed), factory->DefaultBoundary(),
                      factory->DefaultPolicy(), factory->DefaultCenter(), ProjectionTraitsSet::FromBits(kAuthalic),
                      factory->DefaultInterruption(), factory->DefaultPrimeMeridian(), nullptr);
  return std::make_shared<Preset>(base, factory);
}

}  // namespace

ProjectionDescriptorPtr GetSnyderTetrahedron() {
  return VanLeeuwenPreset<SnyderTetrahedronDescriptor>("Snyder equal-area tetrahedron", "Snyder tetrahedron",
                                                       VanLeeuwenPolar::kSnyder);
}

ProjectionDescriptorPtr GetSmallCircleTetrahedron() {
  return VanLeeuwenPreset<SmallCircleTetrahedronDescriptor>(
      "small circle equal-area tetrahedron", "small circle equal-area tetrahedron", VanLeeuwenPolar::kSmallCircle);
}

ProjectionDescriptorPtr GetGreatCircleTetrahedron() {
  return VanLeeuwenPreset<GreatCircleTetrahedronDescriptor>(
      "great circle equal-area tetrahedron", "great circle equal-area tetrahedron", VanLeeuwenPolar::kGreatCircle);
}

// ===========================================================================
// Registration: the base first, so that the presets find it on the first pass.

const ProjectionDescriptorMakers& VanLeeuwenMakers() {
  // A local static is built on the first call, so the table is ready whenever it is asked for
  // during static initialisation.
  static const ProjectionDescriptorMakers makers = {
      [] { return ProjectionDescriptorPtr(std::make_shared<VanLeeuwenDescriptor>()); },  // "van Leeuwen"
      GetSnyderTetrahedron,       // "Snyder equal-area tetrahedron"
      GetSmallCircleTetrahedron,  // "small circle equal-area tetrahedron"
      GetGreatCircleTetrahedron,  // "great circle equal-area tetrahedron"
  };
  return makers;
}

namespace {
// Registration takes place as a side effect of initialising this constant.
const bool kRegistered = ProjectionDescriptors::RegisterFamily(VanLeeuwenMakers());
}  // namespace
