// The polyhedral conformal family: Adams world in a hexagon, Cox world in a triangle,
// the Cahill butterfly, the polyhedron conformal face with its filter, the chaise
// lounge, the dymaxion-like net, the Cahill-Concialdi bat and the family's
// registration table.
#include "PolyhedralConformals.h"

#include <array>
#include <cmath>
#include <iterator>

#include "AspectList.h"
#include "BoundingPlaneCurves.h"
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

// The aspect list handed to the base starts empty; each descriptor below fills it from its own
// constructor body with AddConformalAspect, once this constructor has finished.
FamilyDescriptor::FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName)
    : ProjectionDescriptor(kVersion, UTF8String(fullName), UTF8String(menuName), UTF8String(familyName),
                           NewMiscellaneous(), std::make_shared<AspectList>()) {}

// Makes a fresh empty array on each call, so two aspects without parameters share no parameter
// object.
std::shared_ptr<const ProjectionParameterArray> FamilyDescriptor::NoParameters() {
  return std::make_shared<ProjectionParameterArray>();
}
IProjectionFactory::BoundaryPtr FamilyDescriptor::GlobalBoundary() { return std::make_shared<GlobalUserPathSpec>(); }
IProjectionFactory::InterruptionPtr FamilyDescriptor::NilInterruption() { return IInterruption::NewNil(); }
ProjectionTraitsSet FamilyDescriptor::ConformalTraits() { return ProjectionTraitsSet::FromBits(4); }

// The curves must join end to end in the order given, since they are added as they come and
// nothing here bridges a gap. The result is a list that holds exactly one path.
PlanePathListPtr ClosedPath(const std::vector<IPlanePath::CurvePtr>& curves) {
  const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
  for (const IPlanePath::CurvePtr& c : curves) path->Add(c);
  path->EndPath();
  return IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path));
}

}  // namespace polyconformals

using namespace polyconformals;

namespace {

// NaN in both coordinates is this file's mark for "not on this map"; the forward maps return it
// for positions outside the standard geographic range, and the single-face map also for points off
// its face.
Vector2 NoPoint() { return Vector2(vrm::Nan, vrm::Nan); }

// p^k on the principal branch.
Complex Power(const Complex& p, double k) { return Exp(k * Ln(p)); }

// The closed path of straight segments through the points, in order.
PlanePathListPtr Polygon(const Vector2* points, std::size_t count) {
  std::vector<IPlanePath::CurvePtr> lines;
  // The modulo joins the last point back to the first, so callers list each corner once and must
  // not repeat the first one. With three corners the lines are 0-1, 1-2 and 2-0.
  for (std::size_t i = 0; i < count; ++i) lines.push_back(NewLine(points[i], points[(i + 1) % count]));
  return ClosedPath(lines);
}

// The linear part L and the translation t as a placement: (x, y, 1) becomes
// (x, y) L + t. Entries of L below 1e-15 in magnitude are stored as 0.
Matrix33 Placement(const Matrix22& L, double tx, double ty) {
  auto clean = [](double e) { return e * e < 1e-30 ? 0.0 : e; };
  return Matrix33(clean(L.a), clean(L.b), 0, clean(L.c), clean(L.d), 0, tx, ty, 1);
}

// Reads only the first two columns of the matrix, because Placement fixes the third at (0, 0, 1)
// and the image needs no division.
Vector2 Place(const Matrix33& m, const Vector2& w) {
  return Vector2(w.x * m.m0 + w.y * m.m3 + m.m6, w.x * m.m1 + w.y * m.m4 + m.m7);
}

// m first, then n, on row vectors.
Matrix22 Then(const Matrix22& m, const Matrix22& n) {
  // The images of the two unit vectors are the rows of the product. The order matters when a
  // mirror is involved: Then(flip, CCW60) mirrors the face first and turns the mirrored face
  // afterwards.
  const Vector2 e1 = Vector2(1, 0) * m * n, e2 = Vector2(0, 1) * m * n;
  return Matrix22(e1.x, e1.y, e2.x, e2.y);
}

// The scale that gives the nets of a solid the scale of its faces' centres.
double NetScale(Solid solid) { return Abs(Offset(solid)) / (schwarz::Scale(solid) * Z1(solid)); }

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
  // At the pole the closed form below is skipped and its value there returned as a constant. FImpl
  // subtracts the same sW3, so the pole lands exactly on the origin. It also means w is not used
  // when the cosine of the latitude is almost 0.
  if (AbsSq(z) < 1e-30) return CC().sW3;
  const Complex d = (z + crm1) * B;
  // Here w must be 1 - z. With d = zB - 1, the difference 1 - zh reduces to (B - z) / d because B
  // - crm1 = -1 and crm1 - 1 = B. Both arguments go to the series, so it need not form 1 - zh by a
  // subtraction that would lose digits.
  const Complex zh = -crm1 * w / d;
  const Complex wh = (B - z) / d;  // 1 - zh
  const Complex F = Hypergeometric2F1(1.0 / 3, 2.0 / 3, 4.0 / 3, zh, wh);
  const Complex crm1Sq = crm1 * crm1;
  // The factor w makes the result vanish at z = 1, so the value is measured from the triangle
  // corner and not from the pole.
  return -3.0 * w * Power(1.0 - z * z * z, -2.0 / 3) * Power((crm1Sq - z) / (crm1Sq - 1.0), 2.0 / 3) *
         Power((z + crm1) / (1.0 + crm1), 1.0 / 3) * F;
}

// Folds the point into one sixth of the northern hemisphere, maps it there with HexW, and then
// undoes the folds in reverse order: the mirror in the sector's middle meridian, the reflection
// into the southern lune, the turn of the sector. Changing one fold means changing its counterpart
// below.
Vector2 AdamsHexagon::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const double lambda = p.lambda, sW3 = CC().sW3.re;
  // The 120-degree sector about longitude 90, -30 or -150 degrees, turned onto the first.
  int k = 2;
  // The sectors are half open so that longitude 30 belongs to the first and not to the second;
  // what neither test takes, above 150 or below -90 degrees, keeps k = 2.
  if (lambda >= poly::Thirty() && lambda <= CC().oneFifty)
    k = 0;
  else if (lambda >= -vrm::piHalf && lambda < poly::Thirty())
    k = -2;
  // Leaves lambda1 between 30 and 150 degrees. Longitude -60 has k = -2 and becomes 60, which the
  // next step mirrors to 120; longitude -100 has k = 2, becomes -220 and wraps to 140.
  const double lambda1 = WrapLongitude(lambda - k * poly::Sixty());
  // The half beside longitude 150 degrees.
  const double lambda2 = lambda1 < vrm::piHalf ? vrm::pi - lambda1 : lambda1;
  // The southern hemisphere is computed at its mirror latitude in the north and moved to its place
  // further down.
  const double a = std::fabs(p.phi);
  double sl, cl, sa, ca;
  vrm::SinCos(lambda2, &sl, &cl);
  vrm::SinCos(a, &sa, &ca);
  // The stereographic radius about the pole, 0 at the pole and 1 on the equator. It equals (1 -
  // sin a) / cos a, which is why w two lines below, written with sines and cosines, is 1 - z.
  const double r = vrm::Tan(vrm::piFourth - a / 2);
  const Complex z(r * sl, -r * cl);
  const Complex w((ca - sl * (1 - sa)) / ca, cl * (1 - sa) / ca);
  const Complex H = HexW(z, w);
  // Subtracting sW3 moves the origin from the triangle corner, where H is 0, to the pole, so the
  // corner comes to (-sW3, 0). The sign of y restores the half that the mirror of lambda1 took
  // away.
  Vector2 q(H.re - sW3, lambda1 < vrm::piHalf ? -H.im : H.im);
  if (p.phi < 0) {
    // The southern lune beyond the side of the inner triangle.
    const Vector2 s = Vector2(H.re, -q.y) * (-q.y >= q.y ? poly::CCW60() : poly::CW60());
    // The lune is the mirror image of the northern part in the triangle's side: y is negated and
    // the vector turned by 60 degrees, both about the corner. That is why the vector starts from
    // H.re, before the shift by sW3, and the shift follows the turn.
    q = Vector2(s.x - sW3, s.y);
  }
  if (k == 2)
    q = q * poly::CCW120();
  else if (k == -2)
    q = q * poly::CW120();
  // SetBoundariesImpl uses the same factor 2 for its corners; the two must change together or the
  // outline no longer fits the map.
  return Vector2(2 * q.x, 2 * q.y);
}

namespace {

constexpr double kHexagonCornerLongitudes[3] = {90, -30, -150};

}  // namespace

void AdamsHexagon::Initialize() {
  // The corners come from the forward map itself and not from the outline's formula, so a plane
  // point that this map made from one of these three positions compares equal in the inverse,
  // whatever rounding the map has there.
  for (int i = 0; i < 3; ++i) fCorners[i] = FImpl(SphericalCycle(0, kHexagonCornerLongitudes[i] * vrm::toRadians, 0, 0));
  SetBoundariesImpl();
}

// At a corner of the northern triangle the map turns the equator's straight angle into 120
// degrees (as the 2/3 power of the distance), so the numerical inverse finds no step there; a
// plane distance of 1e-9 from it is some 3e-14 on the sphere.
SphericalCycle AdamsHexagon::FImpl(const Vector2& p) const {
  // The distance is compared squared, without a root. A NaN point fails each comparison and goes
  // on to the base class.
  constexpr double slack = 1e-9;
  for (int i = 0; i < 3; ++i)
    if ((p - fCorners[i]).LengthSquared() <= slack * slack)
      return SphericalCycle(0, kHexagonCornerLongitudes[i] * vrm::toRadians, 0, 0);
  return Projection::FImpl(p);
}

void AdamsHexagon::SetBoundariesImpl() {
  Vector2 corners[6];
  // Corner 0 is the image of longitude 90 on the equator. Turning by 60 degrees gives a clockwise
  // outline in which corners 0, 2 and 4 are the corners of the northern triangle and 1, 3 and 5
  // are images of the south pole.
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
  // The value of the map's integral P at z = 0, since 2^(1/6) F(1/2, 5/6; 3/2; 1/2) equals 2^(2/3)
  // F(1/2, 2/3; 3/2; -1). FImpl subtracts it so that z = 0 falls on the origin.
  static const double w0 =
      vrm::Exp(2.0 / 3 * vrm::Ln(2.0)) *
      Hypergeometric2F1(0.5, 2.0 / 3, 1.5, Complex(-1.0, -0.0), Complex(2.0, 0.0)).re;
  return w0;
}

double GetCoxW1() {
  // P at z = 1 in closed form through gamma functions, less w0. It is therefore the height of the
  // triangle's top corner above the origin, while the base lies w0 below, where P = 0 at z = -1.
  static const double w1 =
      vrm::Exp(vrm::Ln(2.0) / -3) * std::sqrt(vrm::pi) * std::tgamma(1.0 / 6) / std::tgamma(2.0 / 3) - GetCoxW0();
  return w1;
}

void CoxTriangle::Initialize() {
  // SetBoundariesImpl reads fW0, fW1 and fScale, so it has to stay the last call.
  fW0 = GetCoxW0();
  fW1 = GetCoxW1();
  fScale = 20 / (std::cbrt(25.0) * std::cbrt(10.0) * poly::Sqrt3());
  fSixthRootOfTwo = vrm::Exp(vrm::Ln(2.0) / 6);
  SetBoundariesImpl();
}

// The chain is latitude to shrunken latitude, then a turn of the sphere, a stereographic
// projection to z and the integral P. The north pole gives z = 1 and so the top corner, the south
// pole z = -1 and so the middle of the base.
Vector2 CoxTriangle::FImpl(const SphericalCycle& p) const {
  static const Complex one(1.0, 0.0);
  if (!InStandardGeographicRange(p)) return NoPoint();
  // The stereographic radius from the north pole divided by 3, then the plane
  // turned so that the south pole's image lies on the real axis.
  const double psi = vrm::piHalf - 2 * vrm::Atan(vrm::Tan(vrm::piFourth - p.phi / 2) / 3);
  // The turn moves the pole to the point of latitude psi = 0 on longitude 0. For example, latitude
  // -53.13 degrees has the radius 3, hence psi = 0; at longitude 180 that makes phi2 = -90 degrees
  // and z grows without bound, which is where the two lower corners lie.
  double s, c;
  vrm::SinCos(p.lambda - vrm::piHalf, &s, &c);
  const double phi2 = vrm::Asin(-vrm::Cos(psi) * s);
  const double lambda2 = vrm::Atan2(vrm::Tan(psi), c);
  const double r2 = vrm::Tan(vrm::piFourth - phi2 / 2);
  const Complex z(r2 * vrm::Sin(lambda2), -r2 * vrm::Cos(lambda2));
  // u and v = 1 - u are formed separately from z because the hypergeometric function takes both,
  // and v would lose digits as a difference when u is near 1.
  const Complex u = (z + one) / 2.0;
  const Complex v = one / 2.0 - z / 2.0;
  Complex P = fSixthRootOfTwo * Sqrt(z + one) * Hypergeometric2F1(0.5, 5.0 / 6, 1.5, u, v);
  P.re -= fW0;
  // A quarter turn counter-clockwise: the real axis of P, which carries the central meridian,
  // becomes the vertical axis of the plane.
  return Vector2(-fScale * P.im, fScale * P.re);
}

void CoxTriangle::SetBoundariesImpl() {
  // The altitude of the triangle is w0 + w1, and the side of an equilateral triangle is its
  // altitude times 2 / sqrt 3, written here as 2 sqrt 3 / 3. The lower corners then have y = w1 -
  // (w0 + w1) = -w0 before scaling.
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
// Cahill conformal butterfly

void CahillButterfly::Initialize() {
  // Set before the outline, which multiplies each of its points by fScale.
  fScale = NetScale(kOcta);
  SetBoundariesImpl();
}

Vector2 CahillButterfly::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const RawOctaFace r = ProjectRawOctaFace(p);
  // The face has its pole vertex at (0, Z) and its equator edge at y = -Z/2, so t below is the
  // height above that edge: 3Z/2 at the pole and 0 on the equator.
  const double Z = CC().sOctaZ1;
  // The north pole at the origin, the equator edge at y = -3Z/2, the south pole at (0, -3Z).
  double t = Z / 2 + r.point.y;
  // Both hemispheres use the same raw face point; negating t mirrors the southern octant in the
  // equator edge, and the two triangles make one rhombus that hangs down from the origin.
  if (r.hemisphere < 0) t = -t;
  const Vector2 h(r.point.x, -1.5 * Z + t);
  const Matrix22* turn;
  // The rhombi are turned about the north pole at the origin. Their angle there is 60 degrees, so
  // neighbouring quadrants differ by 60 degrees: -90, -30, 30 and 90 from west to east.
  switch (r.quadrant) {
    case -2: turn = &poly::CW90(); break;
    case -1: turn = &poly::CW30(); break;
    case 1: turn = &poly::CCW30(); break;
    default: turn = &poly::CCW90(); break;
  }
  return h * *turn * fScale;
}

void CahillButterfly::SetBoundariesImpl() {
  const Constants& c = CC();
  const double L = poly::Sqrt3() * c.sOctaZ1;  // the rhombus side
  // The directions of the ten sides in the order walked, each a turn of the vector (L, 0). They
  // add up to zero: four steps go right and four left by L cos 30, and the vertical parts cancel
  // too. A change to one entry needs a matching change in another.
  const Matrix22* turns[10] = {&poly::CCW30(), &poly::CW30(), &c.cw150, &poly::CW90(), &c.ccw150,
                               &c.cw150, &poly::CCW90(), &c.ccw150, &poly::CCW30(), &poly::CW30()};
  std::vector<IPlanePath::CurvePtr> curves;
  Vector2 from(0, 0);
  for (const Matrix22* turn : turns) {
    const Vector2 to = from + Vector2(L, 0) * *turn;
    curves.push_back(NewLine(from * fScale, to * fScale));
    from = to;
  }
  // The walk is already back at the origin apart from rounding; this last line takes up what
  // rounding leaves, so that the path ends exactly at its starting point.
  curves.push_back(NewLine(from * fScale, Vector2(0, 0)));
  SetBounds(ClosedPath(curves));
}

CahillButterflyDescriptor::CahillButterflyDescriptor()
    : FamilyDescriptor("Cahill conformal butterfly", "Cahill conformal butterfly") {
  AddConformalAspect<CahillButterfly>(Aspect::ProjectionAspects::Equatorial, NoParameters(),
                                      "Cahill conformal butterfly", "Cahill conformal butterfly", Centre(0, 157.5, 0));
}

// ===========================================================================
// The polyhedron conformal face

bool PolyhedronFaceFilter::operator==(const WholeFilter& other) const {
  // The filter is compared by its type alone, so two separately made filters count as equal.
  return dynamic_cast<const PolyhedronFaceFilter*>(&other) != nullptr;
}

// Writes to corrected in both outcomes, so the pointer must not be null. A refused value is
// replaced by 0, a face number that every solid has.
bool PolyhedronFaceFilter::Verify(const uint32_t& value, uint32_t* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : 0u;
  return ok;
}

namespace {

template <std::size_t M>
std::vector<Vector2> ListOf(const std::array<Vector2, M>& polygon) {
  // Puts polygons of different lengths into one type. The closing entry that repeats the first is
  // kept, as the point-in-polygon test expects it.
  return std::vector<Vector2>(polygon.begin(), polygon.end());
}

// What differs between the solids, indexed by the solid.
struct SolidTable {
  // The face number must lie below this; for a cube 5 is the last one accepted.
  unsigned faces;
  double (*cornerLatitude)();
  Matrix33 (*vertexMatrix)(unsigned);
};

const SolidTable& TableOf(uint16_t solid) {
  // The rows stand in the order of the Solid values, which index them, and the names in the
  // descriptor's enumeration follow the same order. A new solid has to go into each list at the
  // same position.
  static const SolidTable tables[kSolids] = {
      {4, poly::TetraCornerLatitude, poly::GetTetraVertexMatrix},
      {6, poly::CubeCornerLatitude, poly::GetCubeVertexMatrix},
      {8, poly::OctaCornerLatitude, poly::GetOctaVertexMatrix},
      {12, poly::DodecaCornerLatitude, poly::GetDodecaVertexMatrix},
      {20, poly::IcosaCornerLatitude, poly::GetIcosaVertexMatrix},
  };
  // An unknown solid gets row 0, so that Initialize can look up the table first and refuse the
  // solid afterwards.
  return tables[solid < kSolids ? solid : 0];
}

// The solid picked by the first parameter.
uint16_t SolidOf(const ProjectionParameterArray* parameters) {
  // The size test asks for two entries although only the first is read here; Initialize relies on
  // it when it reads entry 1. A missing array, a short one or a first entry of another type ends
  // in the same exception.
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
  // The constructor asks for the polygon in its initialiser list, before Initialize has checked
  // the solid, so an out-of-range value must still yield a polygon here.
  return polygons[solid < kSolids ? solid : 0];
}

// The solid is read from the base's stored parameters because the argument has already been moved
// into the base. The polygon in turn needs fSolid, so fSolid must be declared before fFacePolygon
// in the class.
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

// Copies the solid and its polygon and derives the rest again from the parameters, so a field
// added to Initialize needs no line here.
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
  // Which faces exist depends on the solid, so the pair is checked here and not value by value:
  // face 11 is valid for a dodecahedron and refused for a cube.
  if (fSolid >= kSolids || fFace >= table.faces) throw ProjectionError(ProjectionError::eIncompatibleParameters);
  const Solid solid = Solid(fSolid);
  fCornerLatitude = table.cornerLatitude();
  fZ1 = schwarz::Z1(solid);
  fFaceMatrix = table.vertexMatrix(fFace);
  // Snaps entries that rounding has left next to 0, 1 or one half. Without this, points on a
  // face's edges could move slightly off the polygon they are tested against.
  poly::CleanMatrix33(fFaceMatrix);
  fSinCornerLatitude = vrm::Sin(fCornerLatitude);
  // The same scale as NetScale gives the unfolded nets. It must be set, like fZ1, before the
  // outline, whose circumradius is their product.
  fNormaliser = Abs(Offset(solid)) / (Scale(solid) * fZ1);
  SetBoundariesImpl();
}

// Returns the rotated vector together with the verdict, so that FImpl does not have to rotate the
// point a second time. The vector is left at zero when the position is out of range.
PolyhedronConformalFace::Rotated PolyhedronConformalFace::InDomainAndRotate(const Spherical& p) const {
  if (!InStandardGeographicRange(p)) return {false, Vector3()};
  Vector3 v = Vector3(Spherical(p.phi, p.lambda, 0)) * fFaceMatrix;
  // The components are snapped like the matrix entries, which also brings back to 1 a component
  // that rounding has pushed just beyond it.
  v = Vector3(poly::CleanEntry(v.x), poly::CleanEntry(v.y), poly::CleanEntry(v.z));
  bool inside = false;
  // Only the cap through the face's corners holds points of the face.
  if (v.z >= fSinCornerLatitude) {
    // Division by z sends a point and its antipode to the same gnomonic image, so the cap test
    // above is needed for correctness and not just for speed. It also keeps z positive, as face
    // 0's corners lie north of the equator. The pair (y/z, -x/z) follows the convention of the
    // gnomonic polygons.
    const double k = 1 / v.z;
    inside = PointInPolygon(fFacePolygon, Vector2(v.y * k, -v.x * k));
  }
  return {inside, v};
}

Vector2 PolyhedronConformalFace::FImpl(const SphericalCycle& p) const {
  const Rotated r = InDomainAndRotate(p);
  if (!r.inside) return NoPoint();
  // The vector is already in the frame of face 0, so one face map serves each of the solid's
  // faces; the chosen face shows up only in the matrix.
  const Vector2 f = ProjectNormalizedFace(Solid(fSolid), Spherical(r.v));
  return Vector2(fNormaliser * f.x, fNormaliser * f.y);
}

void PolyhedronConformalFace::SetBoundariesImpl() {
  // The distance from the face's centre to its corners on the map. The three cases differ only in
  // how the corners are spread on this circle, and each lists them clockwise.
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
    // Tetrahedron, octahedron and icosahedron share the triangle with its tip up; Initialize has
    // already refused values that are no solid.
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
  // The order of the two entries is a contract: SolidOf reads the solid at position 0 and
  // Initialize the face at position 1.
  parameters->push_back(solid, true, true);
  parameters->push_back(
      std::make_shared<WholeParameterValue>(UTF8String("Face"), 0u, std::make_shared<PolyhedronFaceFilter>()), true,
      true);
  AddConformalAspect<PolyhedronConformalFace>(Aspect::ProjectionAspects::Polar, parameters,
                                              "polyhedron conformal face", "polyhedron conformal face",
                                              ProjectionCenter(vrm::Latitude(vrm::piHalf), vrm::Longitude(0), vrm::Radians(0)));
}

// ===========================================================================
// Shared by the two icosahedral nets

namespace {

// The point carried onto face 0 from its face and mapped by the icosahedral face map.
Vector2 IcosaFacePoint(const Spherical& p, unsigned face) {
  // The height is dropped so that the vector lies on the unit sphere. Since each face is mapped in
  // the frame of face 0, a net needs just one rigid motion per face to put it in place.
  const Vector3 v = Vector3(Spherical(p.phi, p.lambda, 0)) * poly::GetIcosaVertexMatrix(face);
  return ProjectIcosaNormalizedFace(Spherical(v));
}

// The closed polygon through the points, in units of (a, h) scaled by s.
PlanePathListPtr LatticePolygon(const double (*points)[2], std::size_t count, double a, double s) {
  // The unit of x is the triangle's edge and that of y its altitude, so net corners have whole or
  // half coordinates. As a = sqrt 3 Z, the altitude h is 3Z/2, and the point {-2.5, -1} becomes
  // (-2.5a, -1.5Z) times s.
  const double h = poly::Sqrt3() * a / 2;
  std::vector<Vector2> corners;
  for (std::size_t i = 0; i < count; ++i) corners.emplace_back(points[i][0] * a * s, points[i][1] * h * s);
  return Polygon(corners.data(), corners.size());
}

}  // namespace

// ===========================================================================
// Chaise lounge conformal

Vector2 PlaceChaisePlanarFace(unsigned face, const Vector2& w) {
  // Entry k belongs to face k in the numbering of PickIcosaFace. Turns by 0 or 120 degrees leave a
  // triangle's tip up and put its centre Z/2 above the lower line of its row; turns by 60 or 180
  // point it down, with the centre Z above that line. Face 0 is turned by 60, and its centre at
  // -Z/2 lies Z above the line y = -3Z/2.
  static const std::array<Matrix33, 20> chaiseTransforms = [] {
    const double Z = CC().sIcosaZ1, a = poly::Sqrt3() * Z;
    return std::array<Matrix33, 20>{
        Placement(poly::CW60(), a / 2, -Z / 2),         Placement(poly::CCW180(), 0, Z),
        Placement(poly::CCW120(), 0, -Z),               Placement(poly::Identity(), -a / 2, Z / 2),
        Placement(poly::CCW180(), -a / 2, -Z / 2),      Placement(poly::CCW120(), a, -Z),
        Placement(poly::Identity(), 0, 2 * Z),          Placement(poly::CW60(), 3 * a / 2, -Z / 2),
        Placement(poly::CW60(), -2 * a, -2 * Z),        Placement(poly::CW60(), a, -2 * Z),
        Placement(poly::CCW180(), -a, Z),               Placement(poly::CW60(), -a / 2, 5 * Z / 2),
        Placement(poly::CCW180(), -3 * a / 2, -Z / 2),  Placement(poly::CW120(), -2 * a, -Z),
        Placement(poly::Identity(), 2 * a, -Z),         Placement(poly::CCW180(), 2 * a, -2 * Z),
        Placement(poly::Identity(), -3 * a / 2, Z / 2), Placement(poly::CW120(), -a / 2, 7 * Z / 2),
        Placement(poly::Identity(), 5 * a / 2, -5 * Z / 2), Placement(poly::CCW180(), 3 * a, -2 * Z)};
  }();
  return Place(chaiseTransforms[face], w);
}

void ChaiseLoungeConformal::Initialize() {
  fScale = NetScale(kIcosa);
  SetBoundariesImpl();
}

Vector2 ChaiseLoungeConformal::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const unsigned face = poly::PickIcosaFace(p);
  // The placements are in unscaled units and fScale is applied once, after them; the outline gets
  // the same factor through LatticePolygon.
  return PlaceChaisePlanarFace(face, IcosaFacePoint(p, face)) * fScale;
}

void ChaiseLoungeConformal::SetBoundariesImpl() {
  // The corners of the net in the order of the outline. They have to agree with the table of
  // placements: face 19, centred at (3a, -2Z) with its tip down, accounts for {2.5, -1}, {3.5, -1}
  // and {3, -2}.
  static const double points[][2] = {{-2.5, -1}, {-1.5, 1}, {-0.5, 1}, {-1, 2},   {-0.5, 3},  {0.5, 1},
                                     {0, 0},     {2, 0},    {2.5, -1}, {3.5, -1}, {3, -2},    {2, -2},
                                     {1.5, -1},  {1, -2},   {0.5, -1}, {-0.5, -1}, {-1, 0},   {-2, -2}};
  fEdge = poly::Sqrt3() * CC().sIcosaZ1;
  SetBounds(LatticePolygon(points, std::size(points), fEdge, fScale));
}

ChaiseLoungeConformalDescriptor::ChaiseLoungeConformalDescriptor()
    : FamilyDescriptor("chaise lounge conformal", "chaise lounge conformal") {
  AddConformalAspect<ChaiseLoungeConformal>(Aspect::ProjectionAspects::Polar, NoParameters(),
                                            "chaise lounge conformal", "chaise lounge conformal",
                                            Centre(56, -100, 90));
}

// ===========================================================================
// Dymaxion-like conformal

Vector2 PlaceDymaxionPlanarFace(unsigned piece, const Vector2& w) {
  // Entries 0 to 19 are indexed by face; 20 and 21 are second positions for the parts cut from
  // faces 13 and 19. Each placement is that of a whole triangle, of which PieceOf sends only a
  // part there.
  static const std::array<Matrix33, 22> dymaxionTransforms = [] {
    const double Z = CC().sIcosaZ1, a = poly::Sqrt3() * Z;
    return std::array<Matrix33, 22>{
        Placement(poly::CW60(), a / 2, -Z / 2),          Placement(poly::CCW180(), 0, Z),
        Placement(poly::CCW120(), 0, -Z),                Placement(poly::Identity(), -a / 2, Z / 2),
        Placement(poly::CCW180(), -a / 2, -Z / 2),       Placement(poly::CCW120(), a, -Z),
        Placement(poly::CW120(), 3 * a / 2, Z / 2),      Placement(poly::CW60(), 3 * a / 2, -Z / 2),
        Placement(poly::CCW60(), 0, -2 * Z),             Placement(poly::CW60(), a, -2 * Z),
        Placement(poly::CCW180(), -a, Z),                Placement(poly::CCW120(), 5 * a / 2, Z / 2),
        Placement(poly::CW120(), -a, -Z),                Placement(poly::CW60(), -a, -2 * Z),
        Placement(poly::Identity(), 2 * a, -Z),          Placement(poly::CCW120(), 3 * a / 2, -5 * Z / 2),
        Placement(poly::CCW60(), -3 * a / 2, -Z / 2),    Placement(poly::CCW60(), 5 * a / 2, -Z / 2),
        Placement(poly::CCW120(), -3 * a / 2, -5 * Z / 2), Placement(poly::CW120(), 3 * a, -Z),
        Placement(poly::Identity(), -a / 2, -5 * Z / 2), Placement(poly::CW60(), -2 * a, -2 * Z)};
  }();
  return Place(dymaxionTransforms[piece], w);
}

Complex DymaxionConformal::ProjectToFace(const Spherical& p, unsigned face) {
  const Vector2 w = IcosaFacePoint(p, face);
  return Complex(w.x, w.y);
}

unsigned DymaxionConformal::PieceOf(unsigned face, const Vector2& w) {
  // The cut triangles, in the face turned clockwise by 120 degrees: the third between
  // the centroid and the lower edge, and the half right of the vertical median.
  static const std::array<Vector2, 3> face20 = [] {
    const double Z = CC().sIcosaZ1, a = poly::Sqrt3() * Z;
    return std::array<Vector2, 3>{Vector2(a / 2, -Z / 2), Vector2(0, 0), Vector2(-a / 2, -Z / 2)};
  }();
  static const std::array<Vector2, 3> face21 = [] {
    const double Z = CC().sIcosaZ1, a = poly::Sqrt3() * Z;
    return std::array<Vector2, 3>{Vector2(0, Z), Vector2(a / 2, -Z / 2), Vector2(0, -Z / 2)};
  }();
  if (face != 19 && face != 13) return face;
  // The turned point serves the test alone. The two cut triangles are described in this turned
  // frame, while the placements act on the unturned point, and so Locate hands on w and not q.
  const Vector2 q = w * poly::CW120();
  if (face == 19) return PointInTriangle(face21, q) ? 21 : 19;
  return PointInTriangle(face20, q) ? 20 : 13;
}

DymaxionConformal::Location DymaxionConformal::Locate(const Spherical& p) {
  const unsigned face = poly::PickIcosaFace(p);
  const Vector2 w = IcosaFacePoint(p, face);
  // The piece is decided from the face point and not from longitude and latitude, so the same w is
  // used for the choice and for the placement.
  return {face, PieceOf(face, w), w};
}

void DymaxionConformal::Initialize() {
  fScale = NetScale(kIcosa);
  SetBoundariesImpl();
}

Vector2 DymaxionConformal::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const Location l = Locate(p);
  return PlaceDymaxionPlanarFace(l.piece, l.w) * fScale;
}

void DymaxionConformal::SetBoundariesImpl() {
  // The fractional corners come from the two cut faces. {-1, -4/3} and {-0.5, -5/3} are the
  // centres of face 13 and piece 20, at heights -2Z and -5Z/2, since h = 3Z/2; {-1.75, -1.5} is
  // the middle of an edge, where the median that halves face 19 ends.
  static const double points[][2] = {
      {-2, -2},   {-1.75, -1.5}, {-2.5, -1}, {-1.5, -1}, {-2, 0},        {-1, 0},   {-1.5, 1},  {0.5, 1},
      {0, 0},     {1, 0},        {1.5, 1},   {2, 0},     {2.5, 1},       {3, 0},    {3, -1},    {1.5, -1},
      {2, -2},    {1, -2},       {0.5, -1},  {0, -2},    {-0.5, -5.0 / 3}, {-0.5, -1}, {-1, -4.0 / 3}, {-1, -2}};
  fEdge = poly::Sqrt3() * CC().sIcosaZ1;
  SetBounds(LatticePolygon(points, std::size(points), fEdge, fScale));
}

DymaxionConformalDescriptor::DymaxionConformalDescriptor()
    : FamilyDescriptor("dymaxion-like conformal", "dymaxion-like conformal") {
  AddConformalAspect<DymaxionConformal>(Aspect::ProjectionAspects::Polar, NoParameters(), "dymaxion-like conformal",
                                        "dymaxion-like conformal", Centre(60.5, -76, 166));
}

// ===========================================================================
// Cahill-Concialdi bat

Vector2 IntersectionOf(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4) {
  // Solves (p1 + t d - p3) x e = 0 for t. The lines are taken as unbounded, so t may lie outside 0
  // to 1, as it does when the chords are extended to a vertex. For (0,0)-(1,0) and (2,-1)-(2,1) it
  // gives t = 4/2 and the point (2, 0). Parallel lines make the divisor 0 and must not be passed.
  const Vector2 d = p2 - p1, e = p4 - p3;
  const double t = (p3 - p1).Cross(e) / d.Cross(e);
  return p1 + d * t;
}

double Cross(const Vector2& u, const Vector2& v) { return u.x * v.y - v.x * u.y; }

Vector2 PlaceConcialdiPlanarFace(unsigned piece, const Vector2& w) {
  // Pieces 0, 1, 4, 5 and 10 are northern, and their placements carry the pole vertex (0, Z) to
  // the origin; for piece 0 that is (0, Z) moved by -Z. The other seven are southern and start
  // with the flip, because the raw face point does not tell the hemispheres apart.
  static const std::array<Matrix33, 12> concialdiTransforms = [] {
    const Constants& c = CC();
    const double Z = c.sOctaZ1, a = poly::Sqrt3() * Z;
    const Matrix22& flip = c.flipY;
    return std::array<Matrix33, 12>{Placement(poly::Identity(), 0, -Z),
                                    Placement(poly::CCW60(), a / 2, -Z / 2),
                                    Placement(Then(flip, poly::CCW60()), a, -Z),
                                    Placement(flip, 0, -2 * Z),
                                    Placement(poly::CW60(), -a / 2, -Z / 2),
                                    Placement(poly::CW120(), -a / 2, Z / 2),
                                    Placement(flip, -3 * a / 2, -Z / 2),
                                    Placement(Then(flip, poly::CW60()), -a, -Z),
                                    Placement(Then(flip, poly::CW120()), -a, -2 * Z),
                                    Placement(Then(flip, poly::CCW120()), a, -2 * Z),
                                    Placement(poly::CCW120(), a / 2, Z / 2),
                                    Placement(flip, 3 * a / 2, -Z / 2)};
  }();
  return Place(concialdiTransforms[piece], w);
}

CahillConcialdi::Location CahillConcialdi::Locate(const Spherical& p) {
  const Constants& c = CC();
  // The 25 degrees move the octant borders to longitudes -115, -25, 65 and 155. The piece tests
  // below use the unshifted longitude, so the cuts at -170, -150 and 20 degrees are written as
  // they stand on the globe.
  const RawOctaFace r = ProjectRawOctaFace(Spherical(p.phi, p.lambda + c.twentyFive, 0));
  const double lambda = p.lambda;
  unsigned piece;
  if (r.hemisphere > 0) {
    switch (r.quadrant) {
      case -1: piece = 4; break;
      case 1: piece = 0; break;
      case 2: piece = 1; break;
      // This octant runs across the 180-degree meridian, from 155 east to -115, and so needs two
      // comparisons. Longitudes 160 and -175 go to piece 10, while -170 itself and -120 go to
      // piece 5; InverseStart relies on which side owns the cut.
      default: piece = lambda < c.minusOneSeventy || lambda >= c.oneFiftyFive ? 10 : 5; break;
    }
  } else {
    switch (r.quadrant) {
      case -1: piece = 7; break;
      case 2: piece = 2; break;
      // The octant from -25 to 65 is divided in three: north of latitude -40, that parallel
      // included, it stays with piece 3, and the rest is split at longitude 20 between 8 and 9.
      case 1: piece = p.phi >= c.minus40 ? 3 : lambda >= c.twenty ? 9 : 8; break;
      default: piece = lambda < -c.oneFifty || lambda >= c.oneFiftyFive ? 11 : 6; break;
    }
  }
  return {piece, r.point};
}

namespace {

// The face point of the octant at colatitude t and longitude beta east of its centre.
Vector2 OctantFace(double t, double beta) {
  return ProjectOctaNormalizedFace(GetCoordinateRotationOcto()(SphericalCycle(vrm::piHalf - t, beta, 0, 0)));
}

// About the pole vertex (0, Z) of the face, D = i (w - (0, Z)) has the central meridian on the
// positive axis and the edges at +-30 degrees; D^(3/2) is analytic in the pole's stereographic
// coordinate zeta, odd and fourfold symmetric: scale zeta (1 + a zeta^4 + ...).
Complex VertexPower(const Vector2& w) {
  const Complex D(CC().sOctaZ1 - w.y, w.x);
  // The power 3/2 opens the 60-degree corner of the face to the 90 degrees that the octant spans
  // at the pole, so edges at +-30 degrees go to +-45.
  return D * Sqrt(D);
}

}  // namespace

void CahillConcialdi::Initialize() {
  fScale = NetScale(kOcta);
  // The northern pieces with the central longitude of their octant in the frame shifted by 25
  // degrees. Pieces 5 and 10 are parts of one octant and share their centre.
  const unsigned pieces[5] = {0, 1, 4, 5, 10};
  const double centres[5] = {poly::FortyFive(), poly::OneThirtyFive(), -poly::FortyFive(), -poly::OneThirtyFive(),
                             -poly::OneThirtyFive()};
  for (int i = 0; i < 5; ++i) {
    // Must repeat what FImpl does after Locate, in the same order: placement, turn by 5 degrees,
    // scale. The map is affine, so its origin and the images of the two unit vectors describe it
    // completely, and InverseStart can undo it with a 2 by 2 system.
    auto place = [&](const Vector2& w) { return PlaceConcialdiPlanarFace(pieces[i], w) * CC().ccw5 * fScale; };
    const Vector2 o = place(Vector2(0, 0));
    fNorth[i] = {pieces[i], centres[i], o, place(Vector2(1, 0)) - o, place(Vector2(0, 1)) - o};
  }
  constexpr double t = 1e-3;
  // Close to the pole D^(3/2) is proportional to zeta, so one sample on the central meridian gives
  // the factor. The next term is relatively of the order zeta^4, about 6e-14 for t = 1e-3.
  fVertexScale = VertexPower(OctantFace(t, 0)).re / std::tan(t / 2);
  // A sample slightly east of the centre tells whether longitude grows with the argument of
  // D^(3/2) or against it.
  fVertexTurn = VertexPower(OctantFace(t, 0.1)).im > 0 ? 1 : -1;
  // The plane distance of a point one degree from the pole bounds the region where InverseStart
  // answers. The call goes through the whole forward map and so needs fScale.
  fVertexRadius = FImpl(SphericalCycle(vrm::piHalf - vrm::toRadians, 0, 0, 0)).Length();
  SetBoundariesImpl();
}

// zeta from D^(3/2) by the fixed point zeta += (target - D(zeta)^(3/2)) / scale, whose error
// shrinks by some 4 |zeta|^4 a step; then the piece's side of the cut at -170 degrees.
SphericalCycle CahillConcialdi::InverseStart(const Vector2& p) const {
  // Looks for a position near the north pole by trying the northern pieces in turn. A default
  // SphericalCycle means that no answer was found here.
  const Constants& c = CC();
  // Written as a negated comparison so that a NaN point is turned away too. The origin itself is
  // left out because it has no direction to take a longitude from.
  if (!(p.LengthSquared() < fVertexRadius * fVertexRadius) || (p.x == 0 && p.y == 0)) return SphericalCycle();
  for (const NorthPiece& n : fNorth) {
    const Vector2 q = p - n.origin;
    const double det = Cross(n.ex, n.ey);
    // Cramer's rule for q = w.x ex + w.y ey. The determinant is not 0, since ex and ey are
    // perpendicular vectors of equal length.
    const Vector2 w(Cross(q, n.ey) / det, Cross(n.ex, q) / det);
    const Complex D(c.sOctaZ1 - w.y, w.x);
    // Keeps the point only if it lies in the piece's 60-degree wedge at the pole. The small
    // allowance lets a point on a shared edge pass for both neighbours; Locate decides at the end.
    if (!(D.re > 0) || std::fabs(D.im) > D.re * std::tan(poly::Thirty() + 1e-9)) continue;
    const Complex target = VertexPower(w);
    Complex zeta = target / fVertexScale;
    // The steps stop at the face map's rounding; zeta within 1e-14 (some 2e-14 rad on the
    // sphere, whatever the longitude's share of it) is the answer.
    double miss = INFINITY;
    // Usually a few steps are enough within one degree of the pole, where |zeta| is below 0.009
    // and its fourth power below 6e-9. Six steps bound the loop if rounding keeps the change above
    // 1e-17.
    for (int step = 0; step < 6 && miss > 1e-17; ++step) {
      const Complex h = VertexPower(OctantFace(2 * std::atan(Abs(zeta)), fVertexTurn * std::atan2(zeta.im, zeta.re)));
      const Complex d = (target - h) / fVertexScale;
      zeta = zeta + d;
      miss = Abs(d);
    }
    // The negated test also drops a NaN result, and the next piece is tried.
    if (!(miss <= 1e-14)) continue;
    // Takes back the 25 degrees that Locate adds, then wraps, as the sum can leave the standard
    // range.
    double lambda = WrapLongitude(n.centre + fVertexTurn * std::atan2(zeta.im, zeta.re) - c.twentyFive);
    // Rounding may carry a point of the cut's edge to its other side, by longitudes that move it
    // some 1e-13 on the sphere.
    const double slack = std::min(1e-6, 1e-13 / Abs(zeta));
    // The cut belongs to piece 5, so its points are put exactly on -170 degrees, whereas those of
    // piece 10 go to the next double below it. Otherwise Locate would name the other piece and the
    // answer would be lost.
    if (n.piece == 5 && lambda < c.minusOneSeventy && lambda > c.minusOneSeventy - slack) lambda = c.minusOneSeventy;
    if (n.piece == 10 && lambda >= c.minusOneSeventy && lambda < c.minusOneSeventy + slack)
      lambda = std::nextafter(c.minusOneSeventy, -vrm::pi);
    const SphericalCycle s(vrm::piHalf - 2 * std::atan(Abs(zeta)), lambda, 0, 0);
    // The position counts only if the forward map sends it to the piece it was computed from. This
    // also rejects the half of the shared octant that a wedge of piece 5 or 10 covers without
    // owning.
    if (Locate(s).piece == n.piece) return s;
  }
  return SphericalCycle();
}

Vector2 CahillConcialdi::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const Location l = Locate(p);
  return PlaceConcialdiPlanarFace(l.piece, l.w) * CC().ccw5 * fScale;
}

void CahillConcialdi::SetBoundariesImpl() {
  using namespace BoundingPlaneCurves;
  static const double degreesErr = 0.001 * 180 / vrm::pi;
  constexpr double deg = vrm::pi / 180;
  // Curves stop 0.001 rad short of the poles and, through E, of the octahedron's vertices on the
  // equator. They run 1e-10 rad beside the equator, so that the sign of the latitude picks the
  // hemisphere's piece.
  const double E = degreesErr, north = vrm::piHalf - 0.001, south = -vrm::piHalf + 0.001, eq = 1e-10;
  auto F = [this](double phi, double lambda) { return FImpl(SphericalCycle(phi, lambda, 0, 0)); };
  auto meridian = [this](double lambdaDegrees, double from, double to) {
    return NewMeridian(this, vrm::Longitude(lambdaDegrees * deg), vrm::Latitude(from), vrm::Latitude(to));
  };
  auto parallel = [this](double phi, double fromDegrees, double toDegrees, Directions direction) {
    return NewParallel(this, vrm::Latitude(phi), vrm::Longitude(fromDegrees * deg), vrm::Longitude(toDegrees * deg),
                       direction);
  };
  std::vector<IPlanePath::CurvePtr> curves;
  auto line = [&](const Vector2& from, const Vector2& to) { curves.push_back(NewLine(from, to)); };
  // A vertex of the octahedron, where the map is singular: the meeting point of the two
  // edges' chords through the images of nearby points, joined to the edges' ends.
  auto corner = [&](const Vector2& q1, const Vector2& q2, const Vector2& q3, const Vector2& q4) {
    // The nearer points lie at a tenth of the distance, so each chord follows its edge closely up
    // to the vertex. q1 and q4 are the ends of the neighbouring curves, and passing them here
    // keeps the path joined.
    const Vector2 x = IntersectionOf(q1, q2, q4, q3);
    line(q1, x);
    line(x, q4);
  };

  // The path walks once round the net from the north pole at the origin. Wherever it follows a
  // cut, the longitude is moved by 1e-10 degrees to the side whose piece is meant: -170.0000000001
  // is in piece 10, and -169.9999999999 at the end of the walk is in piece 5.
  line(Vector2(0, 0), F(north, -170.0000000001 * deg));
  curves.push_back(meridian(-170.0000000001, north, eq));
  curves.push_back(parallel(eq, -170.0000000001, 155 + E, West));
  corner(F(eq, (155 + E) * deg), F(eq, (155 + E / 10) * deg), F(-eq, (155 + E / 10) * deg), F(-eq, (155 + E) * deg));
  curves.push_back(parallel(-eq, 155 + E, -150.0000000001, East));
  curves.push_back(meridian(-150.0000000001, -eq, south));
  // Pieces 11, 2 and 9 meet at one image of the south pole. A point 1e-10 rad from it, at a
  // longitude inside piece 2, stands for that image, and two straight lines lead in and out.
  line(F(south, -150.0000000001 * deg), F(-vrm::piHalf + 1e-10, 95 * deg));
  line(F(-vrm::piHalf + 1e-10, 95 * deg), F(south, 20.0000000001 * deg));
  curves.push_back(meridian(20.0000000001, south, -40.0000000001 * deg));
  curves.push_back(parallel(-40.0000000001 * deg, 20.0000000001, 65.0000000001, East));
  curves.push_back(meridian(65.0000000001, -40.0000000001 * deg, -0.001));
  // At longitude 65 on the equator the outline turns from the edge of piece 2 back along that of
  // piece 3. The two sides are 2e-10 degrees apart on the globe but run to different places on the
  // map.
  corner(F(-0.001, 65.0000000001 * deg), F(-0.0001, 65.0000000001 * deg), F(-0.0001, 64.9999999999 * deg),
         F(-0.001, 64.9999999999 * deg));
  curves.push_back(meridian(64.9999999999, -0.001, -39.9999999999 * deg));
  curves.push_back(parallel(-39.9999999999 * deg, 64.9999999999, -24.9999999999, West));
  curves.push_back(meridian(-24.9999999999, -39.9999999999 * deg, -0.001));
  corner(F(-0.001, -24.9999999999 * deg), F(-0.0001, -24.9999999999 * deg), F(-0.0001, -25.0000000001 * deg),
         F(-0.001, -25.0000000001 * deg));
  curves.push_back(meridian(-25.0000000001, -0.001, -40.0000000001 * deg));
  curves.push_back(parallel(-40.0000000001 * deg, -25.0000000001, 19.9999999999, East));
  curves.push_back(meridian(19.9999999999, -40.0000000001 * deg, south));
  // The second image of the south pole, where pieces 8, 7 and 6 meet; the outline passes from the
  // edge of piece 8 to that of piece 6.
  corner(F(south, 19.9999999999 * deg), F(-vrm::piHalf + 0.0001, 19.9999999999 * deg),
         F(-vrm::piHalf + 0.0001, -149.9999999999 * deg), F(south, -149.9999999999 * deg));
  curves.push_back(meridian(-149.9999999999, south, -eq));
  curves.push_back(parallel(-eq, -149.9999999999, -115 - E, East));
  corner(F(-eq, (-115 - E) * deg), F(-eq, (-115 - E / 10) * deg), F(eq, (-115 - E / 10) * deg),
         F(eq, (-115 - E) * deg));
  curves.push_back(parallel(eq, -115 - E, -169.9999999999, West));
  curves.push_back(meridian(-169.9999999999, eq, north));
  line(F(north, -169.9999999999 * deg), Vector2(0, 0));
  SetBounds(ClosedPath(curves));
}

CahillConcialdiDescriptor::CahillConcialdiDescriptor() : FamilyDescriptor("Cahill-Concialdi bat", "Cahill-Concialdi") {
  AddConformalAspect<CahillConcialdi>(Aspect::ProjectionAspects::Polar, NoParameters(), "Cahill-Concialdi bat",
                                      "Cahill-Concialdi",
                                      ProjectionCenter(vrm::Latitude(vrm::piHalf), vrm::Longitude(0), vrm::Radians(0)));
}

// ===========================================================================
// Registration: the family's one table, in registration order.

namespace {

template <class D>
ProjectionDescriptorMaker Maker() {
  // The lambda captures nothing and builds a new descriptor on each call, so callers do not share
  // one.
  return [] { return ProjectionDescriptorPtr(std::make_shared<D>()); };
}

}  // namespace

const ProjectionDescriptorMakers& PolyhedralConformalMakers() {
  // Being local to the function, the list is built on first call and so can be used during static
  // initialisation, as it is just below.
  static const ProjectionDescriptorMakers makers = [] {
    // clang-format off
    const ProjectionDescriptorMaker table[] = {
        Maker<AdamsHexagonDescriptor>(),  // 1 "Adams world in a hexagon"
        Maker<CoxTriangleDescriptor>(),  // 2 "Cox world in a triangle"
        Maker<CahillButterflyDescriptor>(),  // 3 "Cahill conformal butterfly"
        Maker<PolyhedronConformalFaceDescriptor>(),  // 4 "polyhedron conformal face"
        Maker<ChaiseLoungeConformalDescriptor>(),  // 5 "chaise lounge conformal"
        Maker<DymaxionConformalDescriptor>(),  // 6 "dymaxion-like conformal"
        Maker<CahillConcialdiDescriptor>(),  // 7 "Cahill-Concialdi bat"
    };
    // clang-format on
    return ProjectionDescriptorMakers(std::begin(table), std::end(table));
  }();
  return makers;
}

namespace {

// The constants first, then the filter class, then the makers.
const bool kRegistered = [] {
  // This runs while the program's static objects are initialised; the constant exists for that
  // effect. The filter class is registered before the descriptors because the one for the
  // polyhedron face creates such a filter as part of its parameters.
  CC();
  IPersistable::RegisterPersistableObjectClass(ClassID("PolyhedronFaceFilter"), RPOC_PolyhedronFaceFilter::Factory);
  for (const ProjectionDescriptorMaker& maker : PolyhedralConformalMakers()) ProjectionDescriptors::Register(maker);
  return true;
}();

}  // namespace
