// The polyhedral conformal family: Adams world in a hexagon, Cox world in a triangle,
// the polyhedron conformal face with its filter, and the family's registration table.
#include "PolyhedralConformals.h"

#include <cmath>
#include <iterator>

#include "AspectList.h"
#include "Hypergeometric.h"
#include "IPersistable.h"
#include "IPlanePath.h"
#include "Interruption.h"
#include "ParametricCurve.h"
#include "PlanePolygon.h"
#include "Polyhedra.h"
#include "ProjectionClass.h"
#include "ProjectionManager.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

using namespace schwarz;

// ===========================================================================
// Shared helpers

namespace polyconformals {

FamilyDescriptor::FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName)
    : ProjectionDescriptor(kVersion, UTF8String(fullName), UTF8String(menuName), UTF8String(familyName),
                           NewMiscellaneous(), std::make_shared<AspectList>()) {}

std::shared_ptr<const ProjectionParameterArray> FamilyDescriptor::NoParameters() {
  return std::make_shared<ProjectionParameterArray>();
}
IProjectionFactory::BoundaryPtr FamilyDescriptor::GlobalBoundary() { return std::make_shared<GlobalUserPathSpec>(); }
IProjectionFactory::InterruptionPtr FamilyDescriptor::NilInterruption() { return IInterruption::NewNil(); }
ProjectionTraitsSet FamilyDescriptor::ConformalTraits() { return ProjectionTraitsSet::FromBits(4); }

}  // namespace polyconformals

using namespace polyconformals;

namespace {

Vector2 NoPoint() { return Vector2(vrm::Nan, vrm::Nan); }

// p^k on the principal branch.
Complex Power(const Complex& p, double k) { return Exp(k * Ln(p)); }

// The closed path of straight segments through the points, in order.
PlanePathListPtr Polygon(const Vector2* points, std::size_t count) {
  const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
  for (std::size_t i = 0; i < count; ++i) path->Add(NewLine(points[i], points[(i + 1) % count]));
  path->EndPath();
  return IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path));
}

ProjectionCenter Centre(double latitudeDegrees, double longitudeDegrees, double spinDegrees) {
  return ProjectionCenter(vrm::Latitude(latitudeDegrees * vrm::toRadians),
                          vrm::Longitude(longitudeDegrees * vrm::toRadians), vrm::Radians(spinDegrees * vrm::toRadians));
}

}  // namespace

// ===========================================================================
// Adams world in a hexagon

Complex HexW(const Complex& z, const Complex& w) {
  static const Complex crm1(0.5, poly::Sqrt3() / 2);  // e^(i pi/3)
  static const Complex B(-0.5, poly::Sqrt3() / 2);    // e^(2 i pi/3)
  if (AbsSq(z) < 1e-30) return CC().sW3;
  const Complex d = (z + crm1) * B;
  const Complex zh = -crm1 * w / d;
  const Complex wh = (B - z) / d;  // 1 - zh
  const Complex F = Hypergeometric2F1(1.0 / 3, 2.0 / 3, 4.0 / 3, zh, wh);
  const Complex crm1Sq = crm1 * crm1;
  return -3.0 * w * Power(1.0 - z * z * z, -2.0 / 3) * Power((crm1Sq - z) / (crm1Sq - 1.0), 2.0 / 3) *
         Power((z + crm1) / (1.0 + crm1), 1.0 / 3) * F;
}

Vector2 AdamsHexagon::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const double lambda = p.lambda, sW3 = CC().sW3.re;
  // The 120-degree sector about longitude 90, -30 or -150 degrees, turned onto the first.
  int k = 2;
  if (lambda >= poly::Thirty() && lambda <= CC().oneFifty)
    k = 0;
  else if (lambda >= -vrm::piHalf && lambda < poly::Thirty())
    k = -2;
  const double lambda1 = WrapLongitude(lambda - k * poly::Sixty());
  // The half beside longitude 150 degrees.
  const double lambda2 = lambda1 < vrm::piHalf ? vrm::pi - lambda1 : lambda1;
  const double a = std::fabs(p.phi);
  double sl, cl, sa, ca;
  vrm::SinCos(lambda2, &sl, &cl);
  vrm::SinCos(a, &sa, &ca);
  const double r = vrm::Tan(vrm::piFourth - a / 2);
  const Complex z(r * sl, -r * cl);
  const Complex w((ca - sl * (1 - sa)) / ca, cl * (1 - sa) / ca);
  const Complex H = HexW(z, w);
  Vector2 q(H.re - sW3, lambda1 < vrm::piHalf ? -H.im : H.im);
  if (p.phi < 0) {
    // The southern lune beyond the side of the inner triangle.
    const Vector2 s = Vector2(H.re, -q.y) * (-q.y >= q.y ? poly::CCW60() : poly::CW60());
    q = Vector2(s.x - sW3, s.y);
  }
  if (k == 2)
    q = q * poly::CCW120();
  else if (k == -2)
    q = q * poly::CW120();
  return Vector2(2 * q.x, 2 * q.y);
}

void AdamsHexagon::SetBoundariesImpl() {
  Vector2 corners[6];
  corners[0] = Vector2(-2 * CC().sW3.re, 0);
  for (int i = 1; i < 6; ++i) corners[i] = corners[i - 1] * poly::CW60();
  SetBounds(Polygon(corners, 6));
}

AdamsHexagonDescriptor::AdamsHexagonDescriptor()
    : FamilyDescriptor("Adams world in a hexagon", "world in a hexagon", "Adams") {
  AddConformalAspect<AdamsHexagon>(Aspect::ProjectionAspects::Equatorial, NoParameters(), "Adams world in a hexagon",
                                   "conformal hexagon", Centre(0, 0, 0));
}

// ===========================================================================
// Cox world in a triangle

double GetCoxW0() {
  static const double w0 =
      vrm::Exp(2.0 / 3 * vrm::Ln(2.0)) *
      Hypergeometric2F1(0.5, 2.0 / 3, 1.5, Complex(-1.0, -0.0), Complex(2.0, 0.0)).re;
  return w0;
}

double GetCoxW1() {
  static const double w1 =
      vrm::Exp(vrm::Ln(2.0) / -3) * std::sqrt(vrm::pi) * std::tgamma(1.0 / 6) / std::tgamma(2.0 / 3) - GetCoxW0();
  return w1;
}

void CoxTriangle::Initialize() {
  fW0 = GetCoxW0();
  fW1 = GetCoxW1();
  fScale = 20 / (std::cbrt(25.0) * std::cbrt(10.0) * poly::Sqrt3());
  fSixthRootOfTwo = vrm::Exp(vrm::Ln(2.0) / 6);
  SetBoundariesImpl();
}

Vector2 CoxTriangle::FImpl(const SphericalCycle& p) const {
  static const Complex one(1.0, 0.0);
  if (!InStandardGeographicRange(p)) return NoPoint();
  // The stereographic radius from the north pole divided by 3, then the plane
  // turned so that the south pole's image lies on the real axis.
  const double psi = vrm::piHalf - 2 * vrm::Atan(vrm::Tan(vrm::piFourth - p.phi / 2) / 3);
  double s, c;
  vrm::SinCos(p.lambda - vrm::piHalf, &s, &c);
  const double phi2 = vrm::Asin(-vrm::Cos(psi) * s);
  const double lambda2 = vrm::Atan2(vrm::Tan(psi), c);
  const double r2 = vrm::Tan(vrm::piFourth - phi2 / 2);
  const Complex z(r2 * vrm::Sin(lambda2), -r2 * vrm::Cos(lambda2));
  const Complex u = (z + one) / 2.0;
  const Complex v = one / 2.0 - z / 2.0;
  Complex P = fSixthRootOfTwo * Sqrt(z + one) * Hypergeometric2F1(0.5, 5.0 / 6, 1.5, u, v);
  P.re -= fW0;
  return Vector2(-fScale * P.im, fScale * P.re);
}

void CoxTriangle::SetBoundariesImpl() {
  const double d = (fW0 + fW1) * poly::Sqrt3() * 2 / 3;  // the side
  const Vector2 T(0, fW1);
  const Vector2 R = T + Vector2(d, 0) * poly::CW60();
  const Vector2 L = R + Vector2(d, 0) * poly::CCW180();
  const Vector2 corners[3] = {T * fScale, R * fScale, L * fScale};
  SetBounds(Polygon(corners, 3));
}

CoxTriangleDescriptor::CoxTriangleDescriptor() : FamilyDescriptor("Cox world in a triangle", "Cox world in a triangle") {
  AddConformalAspect<CoxTriangle>(Aspect::ProjectionAspects::Equatorial, NoParameters(), "Cox world in a triangle",
                                  "conformal triangle", Centre(0, 0, 0));
}

// ===========================================================================
// The polyhedron conformal face

bool PolyhedronFaceFilter::operator==(const WholeFilter& other) const {
  return dynamic_cast<const PolyhedronFaceFilter*>(&other) != nullptr;
}

bool PolyhedronFaceFilter::Verify(const uint32_t& value, uint32_t* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : 0u;
  return ok;
}

namespace {

template <std::size_t M>
std::vector<Vector2> ListOf(const std::array<Vector2, M>& polygon) {
  return std::vector<Vector2>(polygon.begin(), polygon.end());
}

// What differs between the solids, indexed by the solid.
struct SolidTable {
  unsigned faces;
  double (*cornerLatitude)();
  Matrix33 (*vertexMatrix)(unsigned);
};

const SolidTable& TableOf(uint16_t solid) {
  static const SolidTable tables[kSolids] = {
      {4, poly::TetraCornerLatitude, poly::GetTetraVertexMatrix},
      {6, poly::CubeCornerLatitude, poly::GetCubeVertexMatrix},
      {8, poly::OctaCornerLatitude, poly::GetOctaVertexMatrix},
      {12, poly::DodecaCornerLatitude, poly::GetDodecaVertexMatrix},
      {20, poly::IcosaCornerLatitude, poly::GetIcosaVertexMatrix},
  };
  return tables[solid < kSolids ? solid : 0];
}

// The solid picked by the first parameter.
uint16_t SolidOf(const ProjectionParameterArray* parameters) {
  const auto* choice = parameters && parameters->size() >= 2
                           ? dynamic_cast<const EnumerationParameterValue*>((*parameters)[0].get())
                           : nullptr;
  if (!choice) throw ProjectionError(ProjectionError::eBadParameterCount);
  return choice->Get();
}

}  // namespace

const std::vector<Vector2>& GetGnomonicPolyhedronFacePolygon(uint16_t solid) {
  static const std::vector<Vector2> polygons[kSolids] = {
      ListOf(poly::GetGnomonicTetraFace()), ListOf(poly::GetGnomonicCubeFace()), ListOf(poly::GetGnomonicOctaFace()),
      ListOf(poly::GetGnomonicDodecaFace()), ListOf(poly::GetGnomonicIcosaFace())};
  return polygons[solid < kSolids ? solid : 0];
}

PolyhedronConformalFace::PolyhedronConformalFace(std::shared_ptr<const Datum> datum,
                                                 const ProjectionCenter& aspectCenter,
                                                 const ProjectionCenter& centerSetting,
                                                 std::shared_ptr<const ProjectionParameterArray> parameters,
                                                 ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fSolid(SolidOf(Const().parameters.get())),
      fFacePolygon(GetGnomonicPolyhedronFacePolygon(fSolid)) {
  Initialize();
}

PolyhedronConformalFace::PolyhedronConformalFace(const PolyhedronConformalFace& source)
    : Projection(source), fSolid(source.fSolid), fFacePolygon(source.fFacePolygon) {
  Initialize();
}

std::shared_ptr<IProjection> PolyhedronConformalFace::CloneImpl() const {
  return std::make_shared<PolyhedronConformalFace>(*this);
}

void PolyhedronConformalFace::Initialize() {
  const auto* face = dynamic_cast<const WholeParameterValue*>((*Const().parameters)[1].get());
  if (!face) throw ProjectionError(ProjectionError::eBadParameterCount);
  fFace = face->Get();
  const SolidTable& table = TableOf(fSolid);
  if (fSolid >= kSolids || fFace >= table.faces) throw ProjectionError(ProjectionError::eIncompatibleParameters);
  const Solid solid = Solid(fSolid);
  fCornerLatitude = table.cornerLatitude();
  fZ1 = schwarz::Z1(solid);
  fFaceMatrix = table.vertexMatrix(fFace);
  poly::CleanMatrix33(fFaceMatrix);
  fSinCornerLatitude = vrm::Sin(fCornerLatitude);
  fNormaliser = Abs(Offset(solid)) / (Scale(solid) * fZ1);
  SetBoundariesImpl();
}

PolyhedronConformalFace::Rotated PolyhedronConformalFace::InDomainAndRotate(const Spherical& p) const {
  if (!InStandardGeographicRange(p)) return {false, Vector3()};
  Vector3 v = Vector3(Spherical(p.phi, p.lambda, 0)) * fFaceMatrix;
  v = Vector3(poly::CleanEntry(v.x), poly::CleanEntry(v.y), poly::CleanEntry(v.z));
  bool inside = false;
  // Only the cap through the face's corners holds points of the face.
  if (v.z >= fSinCornerLatitude) {
    const double k = 1 / v.z;
    inside = PointInPolygon(fFacePolygon, Vector2(v.y * k, -v.x * k));
  }
  return {inside, v};
}

Vector2 PolyhedronConformalFace::FImpl(const SphericalCycle& p) const {
  const Rotated r = InDomainAndRotate(p);
  if (!r.inside) return NoPoint();
  const Vector2 f = ProjectNormalizedFace(Solid(fSolid), Spherical(r.v));
  return Vector2(fNormaliser * f.x, fNormaliser * f.y);
}

void PolyhedronConformalFace::SetBoundariesImpl() {
  const double R = fZ1 * fNormaliser;
  switch (fSolid) {
    case kCube: {
      const double h = R * poly::Sqrt2() / 2;
      const Vector2 corners[4] = {Vector2(h, h), Vector2(h, -h), Vector2(-h, -h), Vector2(-h, h)};
      SetBounds(Polygon(corners, 4));
      break;
    }
    case kDodeca: {
      const double c18 = R * poly::Cos18(), s18 = R * poly::Sin18(), c54 = R * poly::Cos54(), s54 = R * poly::Sin54();
      const Vector2 corners[5] = {Vector2(c18, s18), Vector2(c54, -s54), Vector2(-c54, -s54), Vector2(-c18, s18),
                                  Vector2(0, R)};
      SetBounds(Polygon(corners, 5));
      break;
    }
    default: {
      const double h = R * poly::Sqrt3() / 2;
      const Vector2 corners[3] = {Vector2(h, -R / 2), Vector2(-h, -R / 2), Vector2(0, R)};
      SetBounds(Polygon(corners, 3));
      break;
    }
  }
}

PolyhedronConformalFaceDescriptor::PolyhedronConformalFaceDescriptor()
    : FamilyDescriptor("polyhedron conformal face", "polyhedron conformal face") {
  auto solid = std::make_shared<EnumerationParameterValue>(UTF8String("Platonic solid"));
  for (const char* name : {"tetrahedron", "cube", "octahedron", "dodecahedron", "icosahedron"})
    *solid += UTF8String(name);
  solid->Pick(kDodeca);
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(solid, true, true);
  parameters->push_back(
      std::make_shared<WholeParameterValue>(UTF8String("Face"), 0u, std::make_shared<PolyhedronFaceFilter>()), true,
      true);
  AddConformalAspect<PolyhedronConformalFace>(Aspect::ProjectionAspects::Polar, parameters,
                                              "polyhedron conformal face", "polyhedron conformal face",
                                              ProjectionCenter(vrm::Latitude(vrm::piHalf), vrm::Longitude(0), vrm::Radians(0)));
}

// ===========================================================================
// Registration: the family's one table, in registration order. The rows still to
// come are comments; fill them in place.

namespace {

template <class D>
ProjectionDescriptorMaker Maker() {
  return [] { return ProjectionDescriptorPtr(std::make_shared<D>()); };
}

}  // namespace

const ProjectionDescriptorMakers& PolyhedralConformalMakers() {
  static const ProjectionDescriptorMakers makers = [] {
    // clang-format off
    const ProjectionDescriptorMaker table[] = {
        Maker<AdamsHexagonDescriptor>(),  // 1 "Adams world in a hexagon"
        Maker<CoxTriangleDescriptor>(),  // 2 "Cox world in a triangle"
        // 3 "Cahill conformal butterfly" (CahillButterflyDescriptor): to come
        Maker<PolyhedronConformalFaceDescriptor>(),  // 4 "polyhedron conformal face"
        // 5 "chaise lounge conformal" (ChaiseLoungeConformalDescriptor): to come
        // 6 "dymaxion-like conformal" (DymaxionConformalDescriptor): to come
        // 7 "Cahill-Concialdi bat" (CahillConcialdiDescriptor): to come
    };
    // clang-format on
    return ProjectionDescriptorMakers(std::begin(table), std::end(table));
  }();
  return makers;
}

namespace {

// The constants first, then the filter class, then the makers.
const bool kRegistered = [] {
  CC();
  IPersistable::RegisterPersistableObjectClass(ClassID("PolyhedronFaceFilter"), RPOC_PolyhedronFaceFilter::Factory);
  for (const ProjectionDescriptorMaker& maker : PolyhedralConformalMakers()) ProjectionDescriptors::Register(maker);
  return true;
}();

}  // namespace
