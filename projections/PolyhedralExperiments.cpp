// Experiments of the polyhedral conformal family: the classical dymaxion face, its
// grid approximation of the conformal face, the grid and its vector fields, and the
// cuboctahedral kite.
#include "PolyhedralExperiments.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "BoundingPlaneCurves.h"
#include "GeographicRange.h"
#include "GraphicsMatrix.h"
#include "IPlanePath.h"
#include "ParametricCurve.h"
#include "PlanePolygon.h"
#include "Polyhedra.h"
#include "ProjectionParameters.h"
#include "Transcendental.h"
#include "VrmAssert.h"

using namespace schwarz;

namespace {

// Maps one icosahedron face to a plane triangle in two ways and outlines one kite in a
// stereographic map. For the face, a point is turned into the face's frame and tested against a
// gnomonic polygon; off the face the result is NaN. The classical map then works in closed form,
// while the approximation scales that result to a triangular grid and interpolates a field sampled
// at the grid's vertices. Grid and fields are built on first use and shared by the whole process.
// Constructors compute rotation and corner latitude before setting the outline.
Vector2 NoPoint() { return Vector2(vrm::Nan, vrm::Nan); }

// The triangle of edge e with its lower right corner at s0, drawn counterclockwise
// from there: lower left, apex, back to s0.
PlanePathListPtr FaceTriangle(const Vector2& s0, double e, double scale) {
  // With e = 1 and s0 = (0.5, -0.289), s1 is (-0.5, -0.289), s2 is (0, 0.577), and s3 comes back
  // to s0 up to rounding. The scale is applied only to the finished corners, so s0 and e must be
  // in the same unscaled units.
  const Vector2 s1 = s0 + Vector2(e, 0) * poly::CCW180();
  const Vector2 s2 = s1 + Vector2(e, 0) * poly::CCW60();
  const Vector2 s3 = s2 + Vector2(e, 0) * poly::CW60();
  return polyconformals::ClosedPath({NewLine(s0 * scale, s1 * scale), NewLine(s1 * scale, s2 * scale), NewLine(s2 * scale, s3 * scale)});
}

// The point in the frame of face 0, cleaned, and whether it lies on the face.
struct Rotated {
  bool inside;
  Vector3 v;
};

// Drops the height, turns the point and cleans the entries before testing, so rounding noise does
// not decide cases on an edge. A point outside the standard range gives NaN coordinates; one that
// merely misses the face keeps its turned coordinates, so callers must look at `inside` first.
Rotated InFace(const Spherical& s, const Matrix33& rotation, double sinCornerLatitude,
               const std::vector<Vector2>& polygon) {
  if (!InStandardGeographicRange(s)) return {false, Vector3(vrm::Nan, vrm::Nan, vrm::Nan)};
  Vector3 v = Vector3(Spherical(s.phi, s.lambda, 0)) * rotation;
  v = Vector3(poly::CleanEntry(v.x), poly::CleanEntry(v.y), poly::CleanEntry(v.z));
  bool inside = false;
  // The corners are the face's farthest points from the frame's pole, so anything lower cannot lie
  // on it. The test also keeps z positive: without it the division would fold the opposite
  // hemisphere onto the face. The axes are swapped so that longitude pi points up, towards the
  // apex.
  if (v.z >= sinCornerLatitude) inside = PointInPolygon(polygon, Vector2(v.y / v.z, -v.x / v.z));
  return {inside, v};
}

Matrix33 FaceZeroRotation() {
  Matrix33 m = poly::GetIcosaVertexMatrix(0);
  poly::CleanMatrix33(m);
  return m;
}

// The classical dymaxion map of a point in the frame of face 0.
Vector2 ClassicalDymaxion(const Vector3& v) {
  // EL is the edge of the icosahedron of unit circumradius and alpha half the arc of that edge,
  // about 0.5536 radians.
  static const double DVE = 0.8506508083520399, EL = 1.0514622242382672, EL3 = EL * 0.3333333333333333,
                      alpha = vrm::Asin(0.5257311121191336), rDS3 = 0.5773502691896258;
  const Spherical s(v);
  const Vector3 u(Spherical(s.phi, s.lambda, 0));
  // Onto the plane of the face at the inradius.
  const double k = std::sqrt(9.47213595499958 / (15 * u.z * u.z));
  // Dividing by z projects from the sphere's centre. h1, h2 and h3 are distances along an edge,
  // each running from 0 to EL over the face, and they add up to EL. At the apex, x = -0.607 and y
  // = 0 give h1 = EL and h2 = h3 = 0.
  const double x = u.x * k, y = u.y * k;
  const double h1 = 2 * -x * rDS3 + EL3, h2 = x * rDS3 + y + EL3, h3 = EL3 - y + x * rDS3;
#ifndef NDEBUG
  const double sum = h1 + h2 + h3 - EL;
  // Written as a negated comparison so that a NaN sum passes instead of stopping a debug build.
  VRM_ASSERT(!(std::fabs(sum) > 1e-12));
#endif
  // Each distance becomes an arc from 0 to 2 alpha, which keeps lengths true along the edges.
  const double t1 = vrm::Atan((h1 - 0.5 * EL) / DVE) + alpha;
  const double t2 = vrm::Atan((h2 - 0.5 * EL) / DVE) + alpha;
  const double t3 = vrm::Atan((h3 - 0.5 * EL) / DVE) + alpha;
  // Equal arcs give the origin, so the centroid stays there. At the apex t1 = 1.1071 and t2 = t3 =
  // 0, which gives (0, 0.639), the centroid-to-apex distance of a triangle of edge 1.1071.
  return Vector2((t2 - t3) * 0.5, (2 * t1 - t2 - t3) * (0.5 * rDS3));
}

}  // namespace

// ===========================================================================
// The grid

namespace Minecraft {

Constants::Constants() {
  sqrt3h = poly::Sqrt3() * 0.5;
  edgeLength = poly::Sqrt3() * Abs(CC().icosa0) / CC().sIcosaScale;
  // 0.00390625 is 1/256, one grid interval; it has to agree with kRows = 257.
  indexEdgeLength = edgeLength * 0.00390625;
  height = edgeLength * sqrt3h;
  indexHeight = height * 0.00390625;
  baseToCentroid = (poly::Sqrt3() / 6) * edgeLength;
  centroidToApex = height - baseToCentroid;
  // The arc of an icosahedron edge, 2 asin(0.5257) = 1.1071, the same edge the classical map
  // draws.
  classicalEdgeLength = 2 * vrm::Asin(std::sqrt((5 - poly::Sqrt5()) / 10));
  toConformalScaling = edgeLength / classicalEdgeLength;
  toClassicalScaling = classicalEdgeLength / edgeLength;
}

const Constants& GetConstants() {
  static const Constants c;
  return c;
}

namespace {

// Sums the lengths 257, 256, ... of the rows below i: row 1 starts at 257, row 2 at 513 and row
// 256 at 33152. One of i and 515 - i is even, so the halving is exact.
std::size_t RowStart(std::size_t i) { return (515 - i) * i / 2; }

}  // namespace

// Each row starts half an interval further in than the one below; at row 256 the shift is half the
// edge, which puts the apex at x = 0.
double LeftEdgeOfRow(unsigned long i) {
  const Constants& c = GetConstants();
  return i * 0.5 * c.indexEdgeLength - 0.5 * c.edgeLength;
}

const std::vector<Vector2>& GetIndexVertices() {
  static const std::vector<Vector2> indexVertices = [] {
    const Constants& c = GetConstants();
    std::vector<Vector2> v(kVertexCount, Vector2(vrm::Nan, vrm::Nan));
    double y = -c.baseToCentroid;
    for (std::size_t i = 0; i < kRows; ++i) {
      double x = (i * 0.5) * c.indexEdgeLength + (-c.edgeLength * 0.5);
      for (std::size_t j = 0; j < kRows - i; ++j) {
        // x and y grow by repeated addition, so a vertex may differ in its last bits from a
        // position computed directly from its indices.
        v[RowStart(i) + j] = Vector2(x, y);
        x += c.indexEdgeLength;
      }
      y += c.indexHeight;
    }
    return v;
  }();
  return indexVertices;
}

// Finds the row from y and the column from x, then tests the upward triangle there and its
// downward neighbours. The order of the indices matters: InterpolateField relies on the first two
// being left and right on one row.
std::array<std::size_t, 3> GetEnclosingTriangleIxes(const Vector2& p) {
  const Constants& c = GetConstants();
  const std::vector<Vector2>& g = GetIndexVertices();
  Vector2 test = p;
  std::size_t d;
  if (!(p.y >= -c.baseToCentroid)) {  // below the base, or NaN
    d = 0;
    test.y = -c.baseToCentroid;
  } else if (p.y >= c.centroidToApex) {
    return {kVertexCount - 3, kVertexCount - 2, kVertexCount - 1};
  } else {
    // Rounding may put a point just below the apex into row 256, which has no triangle.
    d = std::min<std::size_t>(255, std::size_t((c.baseToCentroid + p.y) / c.height * 256));
  }
  const std::size_t s = RowStart(d);
  // The last upward triangle of row d starts at vertex 255 - d.
  const double u = (p.x - (d * 0.5 * c.indexEdgeLength - 0.5 * c.edgeLength)) / c.indexEdgeLength;
  // The clamp comes before the cast because converting a negative or NaN value to an unsigned
  // integer is undefined; std::max with 0.0 first turns NaN into 0. For the centroid u = 128 -
  // 42.5 = 85.5, so j = 85.
  const std::size_t j = std::size_t(std::floor(std::min(double(255 - d), std::max(0.0, u))));
  auto inside = [&](const std::array<std::size_t, 3>& t) {
    return PointInTriangle({g[t[0]], g[t[1]], g[t[2]]}, test);
  };
  // s + j - d + 257 is vertex j of the row above. For the centroid s = 18275, giving vertices
  // 18360, 18361 and 18532.
  std::array<std::size_t, 3> t = {s + j, s + j + 1, s + j - d + 257};
  if (inside(t)) return t;
  if (j > 0) {
    // The downward triangle on the left, with its top edge on row d + 1 and its tip at vertex j of
    // row d. Column 0 has none.
    t = {s + j - d + 256, s + j - d + 257, s + j};
    if (inside(t)) return t;
  }
  // What remains is the downward triangle on the right, returned without a test. The last column
  // has none, so there the triangle tried last is returned.
  if (j < 255 - d) return {s + j - d + 257, s + j - d + 258, s + j + 1};
  return t;
}

namespace {

bool IsCorner(std::size_t n) { return n == 0 || n == kRows - 1 || n == kVertexCount - 1; }

// The face-frame longitude of a corner: the lower left, lower right and apex.
double CornerLongitude(std::size_t n) {
  if (n == 0) return -2 * vrm::pi * 0.16666666666666666;
  if (n == kRows - 1) return 2 * vrm::pi * 0.16666666666666666;
  return vrm::pi;
}

// For each vertex: the corners from the exact face corners at the latitude given, the
// others from `inverse`; then `forward` of that point.
std::vector<Vector2> MakeField(double cornerLatitude, const std::function<SphericalCycle(const Vector2&)>& inverse,
                               const std::function<Vector2(const SphericalCycle&)>& forward) {
  const std::vector<Vector2>& g = GetIndexVertices();
  std::vector<Vector2> field(kVertexCount, Vector2(vrm::Nan, vrm::Nan));
  for (std::size_t n = 0; n < kVertexCount; ++n) {
    // The corners bypass the inverse, so the field there does not depend on whether it accepts a
    // point at the very tip of the outline.
    const SphericalCycle s =
        IsCorner(n) ? SphericalCycle(cornerLatitude, CornerLongitude(n), 0, 0) : inverse(g[n]);
    field[n] = forward(SphericalCycle(s.phi, s.lambda, 0, 0));
  }
  return field;
}

}  // namespace

// Two tiny nudges keep samples on the face despite rounding: the corner latitude is raised by
// 1e-15 towards the centre, and the other vertices are shrunk towards the centroid before the
// inverse. The vertices are first scaled down to classical size.
std::vector<Vector2> MakeVectorFieldClassicToConformal(const IProjection& classical, const IProjection& conformal) {
  const Constants& c = GetConstants();
  return MakeField(
      poly::IcosaCornerLatitude() + 1e-15,
      [&](const Vector2& v) { return classical(v * c.toClassicalScaling * 0.9999999999999); },
      [&](const SphericalCycle& s) { return conformal(s); });
}

std::vector<Vector2> MakeVectorFieldConformalToClassic(const IProjection& conformal, const IProjection& classical) {
  const Constants& c = GetConstants();
  // The classical image is scaled up, so both the grid and the field are in conformal units.
  return MakeField(
      poly::IcosaCornerLatitude(), [&](const Vector2& v) { return conformal(v); },
      [&](const SphericalCycle& s) { return classical(s) * c.toConformalScaling; });
}

const std::vector<Vector2>& GetVectorFieldClassicToConformal(const IProjection& classical,
                                                             const IProjection& conformal) {
  static const std::vector<Vector2> vectorField = MakeVectorFieldClassicToConformal(classical, conformal);
  return vectorField;
}

const std::vector<Vector2>& GetVectorFieldConformalToClassic(const IProjection& conformal,
                                                             const IProjection& classical) {
  static const std::vector<Vector2> vectorField = MakeVectorFieldConformalToClassic(conformal, classical);
  return vectorField;
}

Vector2 InterpolateField(const std::vector<Vector2>& field, const Vector2& p) {
  const std::array<std::size_t, 3> ix = GetEnclosingTriangleIxes(p);
  const std::vector<Vector2>& g = GetIndexVertices();
  // A holds the grid corners and B their field values. Everything below works on offsets from A0
  // and B0, which leaves only a linear map to find.
  const Vector2 A0 = g[ix[0]], A1 = g[ix[1]], A2 = g[ix[2]];
  const Vector2 B0 = field[ix[0]], B1 = field[ix[1]], B2 = field[ix[2]];
  // The linear map M that carries the B offsets onto the A offsets, built as a turn, two
  // scales and a shear; A0 and A1 lie on one row.
  GraphicsMatrix M;
  // The turn lays B1 - B0 along the row. Each later step measures with the M built so far, so the
  // order cannot change: once that edge has y = 0, neither the y scale nor the shear disturbs it.
  M.Rotate(vrm::Radians(vrm::Atan2(A0.y - A1.y, A0.x - A1.x) - vrm::Atan2(B0.y - B1.y, B0.x - B1.x)));
  M.ScaleX((A1.x - A0.x) / M.Apply(B1 - B0).x);
  // For a downward triangle A2 lies below the row, so the height here is negative.
  M.ScaleY((A2.y - A0.y) / M.Apply(B2 - B0).y);
  const Vector2 m2 = M.Apply(B2 - B0);
  M.ShearX((A2.x - A0.x) / (A2.y - A0.y) - m2.x / m2.y);
  const GraphicsMatrix N = !M;
#ifndef NDEBUG
  const double residual = (N.Apply(A0 - A0) + B0 - B0).Length() + (N.Apply(A1 - A0) + B0 - B1).Length() +
                          (N.Apply(A2 - A0) + B0 - B2).Length();
  VRM_ASSERT(!(residual > 1e-5));
#endif
  // At p = A0 the offset is zero and the result is B0. If the field equals the grid, M is the
  // identity and p comes back.
  return B0 + N.Apply(p - A0);
}

}  // namespace Minecraft

// ===========================================================================
// The classical dymaxion face

FullerDymaxionFace::FullerDymaxionFace(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                       const ProjectionCenter& centerSetting,
                                       std::shared_ptr<const ProjectionParameterArray> parameters,
                                       ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fFacePolygon(&GetGnomonicPolyhedronFacePolygon(kIcosa)) {
  Initialize();
}

FullerDymaxionFace::FullerDymaxionFace(const FullerDymaxionFace& source)
    : Projection(source), fFacePolygon(source.fFacePolygon) {
  // The copy shares the face polygon, which this class does not own, and recomputes the rest.
  Initialize();
}

std::shared_ptr<IProjection> FullerDymaxionFace::CloneImpl() const {
  return std::make_shared<FullerDymaxionFace>(*this);
}

// The sine needs the corner latitude, and the outline comes last.
void FullerDymaxionFace::Initialize() {
  fCornerLatitude = poly::IcosaCornerLatitude();
  fFaceRotation = FaceZeroRotation();
  fSinCornerLatitude = vrm::Sin(fCornerLatitude);
  SetBoundariesImpl();
}

bool FullerDymaxionFace::InDomainImpl(const SphericalCycle& p) const {
  return InFace(p, fFaceRotation, fSinCornerLatitude, *fFacePolygon).inside;
}

Vector2 FullerDymaxionFace::FImpl(const SphericalCycle& p) const {
  const Rotated r = InFace(p, fFaceRotation, fSinCornerLatitude, *fFacePolygon);
  return r.inside ? ClassicalDymaxion(r.v) : NoPoint();
}

void FullerDymaxionFace::SetBoundariesImpl() {
  const double e = 2 * vrm::Asin(0.5257311121191336);
  SetBounds(FaceTriangle(Vector2(0.5, -poly::Sqrt3() / 6) * e, e, 1));
}

// ===========================================================================
// The grid approximation of the conformal face

IcosaApproxFace::IcosaApproxFace(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                 const ProjectionCenter& centerSetting,
                                 std::shared_ptr<const ProjectionParameterArray> parameters,
                                 ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fFacePolygon(&GetGnomonicPolyhedronFacePolygon(kIcosa)) {
  Initialize();
}

IcosaApproxFace::IcosaApproxFace(const IcosaApproxFace& source)
    : Projection(source), fFacePolygon(source.fFacePolygon) {
  // Builds new inner maps for the copy instead of sharing those of the source.
  Initialize();
}

std::shared_ptr<IProjection> IcosaApproxFace::CloneImpl() const { return std::make_shared<IcosaApproxFace>(*this); }

void IcosaApproxFace::Initialize() {
  const ProjectionCenter centre(vrm::Latitude(vrm::piHalf), vrm::Longitude(0), vrm::Radians(0));
  auto solid = std::make_shared<EnumerationParameterValue>(UTF8String("Platonic solid"));
  for (const char* name : {"tetrahedron", "cube", "octahedron", "dodecahedron", "icosahedron"})
    *solid += UTF8String(name);
  // Pick selects by position, so the names must already be in the list, in an order that matches
  // kIcosa.
  solid->Pick(kIcosa);
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(solid, true, true);
  parameters->push_back(
      std::make_shared<WholeParameterValue>(UTF8String("Face"), 0u, std::make_shared<PolyhedronFaceFilter>()), true,
      true);
  fConformal =
      std::make_shared<PolyhedronConformalFace>(Const().datum, centre, centre, parameters, ProjectionTraitsSet());
  fClassical = std::make_shared<FullerDymaxionFace>(Const().datum, centre, centre,
                                                    std::make_shared<ProjectionParameterArray>(),
                                                    ProjectionTraitsSet());
  fCornerLatitude = poly::IcosaCornerLatitude();
  fZ1 = CC().sIcosaZ1;
  fFaceRotation = FaceZeroRotation();
  fSinCornerLatitude = vrm::Sin(fCornerLatitude);
  // Cancels the fZ1 in the outline's edge: sqrt 3 * fZ1 * fNetScale equals Constants::edgeLength,
  // so the outline and the grid triangle have the same size.
  fNetScale = Abs(CC().icosa0) / (CC().sIcosaScale * fZ1);
  SetBoundariesImpl();
}

bool IcosaApproxFace::InDomainImpl(const SphericalCycle& p) const {
  return InFace(p, fFaceRotation, fSinCornerLatitude, *fFacePolygon).inside;
}

Vector2 IcosaApproxFace::FImpl(const SphericalCycle& p) const {
  const Rotated r = InFace(p, fFaceRotation, fSinCornerLatitude, *fFacePolygon);
  if (!r.inside) return NoPoint();
  const Spherical s(r.v);
  const Vector2 c = (*fClassical)(SphericalCycle(s.phi, s.lambda, s.height, 0));
  // Brings the classical edge of 1.1071 to the grid's edge length; the grid lookup expects
  // conformal units.
  const Vector2 X = c * Minecraft::GetConstants().toConformalScaling;
  return Minecraft::InterpolateField(Minecraft::GetVectorFieldClassicToConformal(*fClassical, *fConformal), X);
}

void IcosaApproxFace::SetBoundariesImpl() {
  const double e = poly::Sqrt3() * fZ1;
  SetBounds(FaceTriangle(Vector2(0.5, -poly::Sqrt3() / 6) * e, e, fNetScale));
}

// ===========================================================================
// The cuboctahedral kite

CubOcta::CubOcta(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                 const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                 ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  Initialize();
}

// The outline's curves are made with `this`, so the copy builds its own instead of keeping curves
// tied to the source.
CubOcta::CubOcta(const CubOcta& source) : Projection(source) { SetBoundariesImpl(); }

std::shared_ptr<IProjection> CubOcta::CloneImpl() const { return std::make_shared<CubOcta>(*this); }

Vector2 CubOcta::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  // The radius is 2 tan(pi/4 - phi/2): 0 at the pole, 0.828 at latitude 45 and 2 at the equator.
  // Longitude 0 points down and longitude 90 right.
  const double rho = 2 * vrm::Tan(p.phi * -0.5 + 0.7853981633974483);
  double s, c;
  vrm::SinCos(p.lambda, &s, &c);
  return Vector2(rho * s, -rho * c);
}

// Wider than the kite: this is half a polar cap down to latitude 35.26, the kite's lowest corner.
// The formula itself does not apply this limit.
bool CubOcta::InDomainImpl(const SphericalCycle& p) const {
  return InStandardGeographicRange(p) && p.lambda >= 0 && p.lambda <= vrm::pi &&
         p.phi >= vrm::Asin(0.5773502691896258);
}

void CubOcta::SetBoundariesImpl() {
  using BoundingPlaneCurves::NewGreatCirclePath;
  const SphericalCycle pole(vrm::Asin(1), vrm::Atan2(0, 0));
  const double fortyFive = vrm::Asin(poly::Sqrt2() * 0.5);
  const SphericalCycle a(fortyFive, 0),
      b(vrm::Asin(0.5773502691896258), vrm::Atan2(0.5773502691896258, 0.5773502691896258)),
      c(fortyFive, vrm::piHalf);
  // In the plane the corners are (0, 0), (0, -0.828), (0.732, -0.732) and (0.828, 0), in this
  // order; each side must start where the last one ended for the path to close.
  SetBounds(polyconformals::ClosedPath({NewGreatCirclePath(this, pole, a), NewGreatCirclePath(this, a, b), NewGreatCirclePath(this, b, c),
                     NewGreatCirclePath(this, c, pole)}));
}
