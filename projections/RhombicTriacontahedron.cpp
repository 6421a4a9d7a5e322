// The rhombic triacontahedron grid and net, RTDGGS and the Snyder rhombic
// triacontahedron.
#include "RhombicTriacontahedron.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "AspectList.h"
#include "Geodesics.h"
#include "IPlanePath.h"
#include "Interruption.h"
#include "ParametricCurve.h"
#include "PlanePolygon.h"
#include "PolyhedralConformals.h"
#include "ProjectionClass.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

namespace rt {

namespace {

constexpr IProjectionDescriptor::Version kVersion = 768;
constexpr double kGolden = 1.618033988749895;
// Moves longitudes off the meridians that carry face edges. RTDGGS adds it and Snyder's forward
// subtracts it, so an edge point falls on opposite sides. A point at 60°N, 180° turns to 36°, the
// edge between faces 4 and 0: RTDGGS puts it in face 0, at the left end of the net, and Snyder in
// face 4, at the right end.
constexpr double kNudge = 1.75e-14;
constexpr double kTolerance = 1e-13;

Vector2 NoPoint() { return Vector2(vrm::Nan, vrm::Nan); }

// Half the acute angle of the flat rhombus, about 31.717°. Its tangent is 1 / kGolden, the ratio
// of the short diagonal to the long one.
double Theta() {
  static const double theta = std::atan(2.0) / 2;
  return theta;
}

// The edge a, with the 30 faces (area D d / 2 each) totalling 4 pi.
double Edge() { return std::sqrt(vrm::pi / (3 * std::sqrt(5.0))); }
// With GetScaleDown() about 0.5821, D is about 1.1643 and d about 0.7196, so D d / 2 is about
// 0.41888 = 4 pi / 30, one face's share of the unit sphere.
double LongDiagonal() { return 2 * GetScaleDown(); }
double ShortDiagonal() { return 2 * GetScaleDown() / kGolden; }

// V0 V1 V2 V3, then the neighbours across V1-V3, V0-V1, V0-V2, V2-V3.
constexpr int32_t kFaces[30][8] = {
    {0, 1, 2, 7, 5, 4, 1, 6},         {0, 2, 3, 8, 6, 0, 2, 7},         {0, 3, 4, 9, 7, 1, 3, 8},
    {0, 4, 5, 10, 8, 2, 4, 9},        {0, 5, 1, 6, 9, 3, 0, 5},         {6, 11, 1, 7, 10, 19, 4, 0},
    {7, 12, 2, 8, 12, 11, 0, 1},      {8, 13, 3, 9, 14, 13, 1, 2},      {9, 14, 4, 10, 16, 15, 2, 3},
    {10, 15, 5, 6, 18, 17, 3, 4},     {7, 11, 16, 21, 19, 5, 11, 20},   {7, 16, 12, 22, 20, 10, 6, 12},
    {8, 12, 17, 22, 11, 6, 13, 21},   {8, 17, 13, 23, 21, 12, 7, 14},   {9, 13, 18, 23, 13, 7, 15, 22},
    {9, 18, 14, 24, 22, 14, 8, 16},   {10, 14, 19, 24, 15, 8, 17, 23},  {10, 19, 15, 25, 23, 16, 9, 18},
    {6, 15, 20, 25, 17, 9, 19, 24},   {6, 20, 11, 21, 24, 18, 5, 10},   {21, 26, 16, 22, 25, 29, 10, 11},
    {22, 27, 17, 23, 26, 25, 12, 13}, {23, 28, 18, 24, 27, 26, 14, 15}, {24, 29, 19, 25, 28, 27, 16, 17},
    {25, 30, 20, 21, 29, 28, 18, 19}, {22, 26, 27, 31, 29, 20, 21, 26}, {23, 27, 28, 31, 25, 21, 22, 27},
    {24, 28, 29, 31, 26, 22, 23, 28}, {25, 29, 30, 31, 27, 23, 24, 29}, {21, 30, 26, 31, 28, 24, 20, 25},
};

// The direction of the long diagonal V0 -> V3 in the net.
double FaceDirection(int f) {
  const double alpha = 2 * Theta(), beta = vrm::pi - 2 * Theta();
  // Faces 5-9 and 20-24 lie level, 0-4 and the odd ones of 11-19 turn by -63.435°, and the rest,
  // the even ones of 10-18 and 25-29, by -116.565°. SetUnfoldface's centres are worked out for
  // these angles, so the two must change together.
  if ((f >= 5 && f <= 9) || (f >= 20 && f <= 24)) return 0;
  if (f <= 4 || (f >= 11 && f <= 19 && f % 2 == 1)) return -alpha;
  return -beta;
}

// Two poles and six rings of five, in the numbering that kFaces uses. The latitudes are about
// 52.62°, 26.57° and 10.81°, and the southern rings are the antipodes of the northern ones.
// Longitudes run up to 360° and are not brought into [-pi, pi].
std::array<Spherical, 32> VertexTable() {
  const double phiA = std::asin(std::sqrt((5 + 2 * std::sqrt(5.0)) / 15));
  const double phiB = std::atan(0.5);
  const double phiC = std::asin(std::sqrt((5 - 2 * std::sqrt(5.0)) / 15));
  const double deg = vrm::pi / 180;
  std::array<Spherical, 32> v;
  v[0] = Spherical(vrm::piHalf, 0);
  v[31] = Spherical(-vrm::piHalf, 0);
  for (int k = 0; k < 5; ++k) {
    v[1 + k] = Spherical(phiA, (36 + 72 * k) * deg);
    v[6 + k] = Spherical(phiB, (72 * k) * deg);
    v[11 + k] = Spherical(phiC, (36 + 72 * k) * deg);
    v[16 + k] = Spherical(-phiC, (72 + 72 * k) * deg);
    v[21 + k] = Spherical(-phiB, (36 + 72 * k) * deg);
    v[26 + k] = Spherical(-phiA, (72 + 72 * k) * deg);
  }
  return v;
}

// The face rotation: centre to (0, 0), V1 below it on the central meridian.
std::shared_ptr<const CoordinateRotation> FaceRotation(const Spherical& centre, const Spherical& v1) {
  // A trial rotation with no third angle shows at which azimuth V1 ends up. Adding pi to that
  // azimuth in the final rotation brings V1 due south, which puts V0 west and V3 east, as in
  // GetNormalizedGeoFace.
  const CoordinateRotation r1{vrm::Longitude(-centre.lambda), vrm::Latitude(-centre.phi), vrm::Radians(0)};
  const SphericalCycle v1r = r1(SphericalCycle(v1));
  const double alpha1 = SphericalDistance(Spherical(0, 0)).Azimuth(v1r);
  return std::make_shared<const CoordinateRotation>(vrm::Longitude(-centre.lambda), vrm::Latitude(-centre.phi),
                                                    vrm::Radians(alpha1 + vrm::pi));
}

// Fills the tables in order of dependence: numbering, vertex points and vectors, then the faces,
// slices and planes that copy or combine them. Slice 2f is the half of face f at V0 and slice 2f +
// 1 the half at V3, so f = slice / 2 elsewhere.
RtSphHexDGGS BuildUnitGrid() {
  RtSphHexDGGS g;
  g.edge = Edge();
  g.longDiagonal = LongDiagonal();
  g.shortDiagonal = ShortDiagonal();
  for (int f = 0; f < 30; ++f) {
    g.faces[f].faceNumber = int16_t(f);
    for (int j = 0; j < 4; ++j) {
      g.faces[f].vertices[j] = kFaces[f][j];
      g.faces[f].neighbours[j] = kFaces[f][4 + j];
    }
  }
  for (int f = 0; f < 30; ++f) {
    const auto& v = g.faces[f].vertices;
    g.slices[2 * f].sliceNumber = int16_t(2 * f);
    g.slices[2 * f].vertices = {v[0], v[1], v[2]};
    g.slices[2 * f + 1].sliceNumber = int16_t(2 * f + 1);
    // Starting at V3 and swapping V1 and V2 makes this slice the half turn of the even one, so the
    // same formulas, with A as apex, serve both.
    g.slices[2 * f + 1].vertices = {v[3], v[2], v[1]};
  }
  g.SetUnfoldface();
  g.vertexPoints = VertexTable();
  // RTDGGS compares these vectors with directions built at height 0, and GreatCircleDistance
  // throws if the lengths differ by more than kTolerance. The scale must therefore keep them
  // equally long.
  for (int i = 0; i < 32; ++i) g.vertexVectors[i] = Vector3(g.vertexPoints[i]) * g.scale[0];
  for (RtRhface& face : g.faces) {
    for (int j = 0; j < 4; ++j) {
      face.points[j] = g.vertexPoints[face.vertices[j]];
      face.vectors[j] = g.vertexVectors[face.vertices[j]];
    }
    // The midpoint of the arc V1-V2.
    const Vector3 m = face.vectors[1] + face.vectors[2];
    face.centre = Spherical(m / m.Length());
    face.centre.height = 0;
    face.sinCentreLatitude = std::sin(face.centre.phi);
    face.cosCentreLatitude = std::cos(face.centre.phi);
    face.azimuth = SphericalDistance(face.points[1]).Azimuth(face.centre);
    face.rotation = FaceRotation(face.centre, face.points[1]);
  }
  for (RtSlice& s : g.slices) {
    for (int j = 0; j < 3; ++j) {
      s.points[j] = g.vertexPoints[s.vertices[j]];
      s.vectors[j] = g.vertexVectors[s.vertices[j]];
    }
  }
  for (int i = 0; i < 60; ++i) {
    const Vector3 &A = g.slices[i].vectors[0], &B = g.slices[i].vectors[1], &C = g.slices[i].vectors[2];
    RtSlicePlanes& p = g.planes[i];
    // A plane through the sphere's centre and each side of the slice. The products s1 to s3 record
    // on which side the remaining vertex lies, so the test in RTForwISlice doesn't depend on the
    // winding of the vertices.
    p.n1 = A.Cross(B);
    p.n2 = A.Cross(C);
    p.n3 = B.Cross(C);
    p.s1 = p.n1.Dot(C);
    p.s2 = p.n2.Dot(B);
    p.s3 = p.n3.Dot(A);
  }
  return g;
}

// lambda brought into [-pi, pi] by whole turns.
double IntoTurn(double lambda) {
  // Values in range, both ends included, come back unchanged, and NaN passes through. For -324°
  // the floor is -1, so one turn is added and the result is 36°.
  if (lambda < -vrm::pi || lambda > vrm::pi) lambda -= 2 * vrm::pi * std::floor((lambda + vrm::pi) / (2 * vrm::pi));
  return lambda;
}

// The range test is written as a negated conjunction so that a NaN latitude or longitude, which
// fails every comparison, counts as outside. RTForwISlice relies on this, since it would accept
// NaN.
bool OutsideDomain(const SphericalCycle& p) {
  return !(p.phi >= -vrm::piHalf && p.phi <= vrm::piHalf && p.lambda >= -vrm::pi && p.lambda <= vrm::pi) ||
         std::isnan(p.height);
}

}  // namespace

// Half the long diagonal, sqrt(pi kGolden / 15), about 0.5821: the literal is 2 kGolden. It is the
// size at which the 30 flat faces have the area of the unit sphere.
double GetScaleDown() {
  static const double scaleDown = std::sqrt(vrm::pi * 15 * 0.5 * 3.23606797749979) / 15;
  return scaleDown;
}

// One face centred on (0, 0), in the order V0 west, V1 south, V2 north, V3 east. The long diagonal
// ends at longitudes of about ±31.717° and the short one at latitudes of about ±20.905°. The
// factor s cancels when the vectors are normalized.
const std::array<Spherical, 4>& GetNormalizedGeoFace() {
  static const std::array<Spherical, 4> face = [] {
    const double s = GetScaleDown();
    const Vector3 v[4] = {Vector3(kGolden, -1, 0), Vector3(kGolden, 0, -1 / kGolden), Vector3(kGolden, 0, 1 / kGolden),
                          Vector3(kGolden, 1, 0)};
    std::array<Spherical, 4> f;
    for (int i = 0; i < 4; ++i) {
      const Vector3 u = v[i] * s;
      f[i] = Spherical(u / u.Length());
      f[i].height = 0;
    }
    return f;
  }();
  return face;
}

const RTDGGSConstants& CC() {
  static const RTDGGSConstants c = [] {
    const std::array<Spherical, 4>& f = GetNormalizedGeoFace();
    // E is the arc of an edge, about 37.377° (0.652358 radians), and Ds the arc of the short
    // diagonal, about 41.81°.
    const double E = SphericalDistance(f[0]).Distance(f[1]);
    const double Ds = SphericalDistance(f[1]).Distance(f[2]);
    const double D = 2 * GetScaleDown();
    // Initialized by position, so the values must follow the order of the struct's members. Note
    // that E is followed by its cosine and then its sine, but Ds by its sine and then its cosine.
    return RTDGGSConstants{kTolerance,     std::sqrt(3.0), kGolden, 1 / std::sqrt(3.0), std::sqrt(3.0) / 2,
                           1 / (2 * std::sqrt(3.0)), Edge(), D, D / kGolden, Edge(), D / kGolden,
                           f, E, std::cos(E), std::sin(E), Ds, std::sin(Ds), std::cos(Ds)};
  }();
  return c;
}

const RtSphHexDGGS& GetUnitRtSphHexDGGS() {
  static const RtSphHexDGGS grid = BuildUnitGrid();
  return grid;
}

// Returns the first slice whose three planes have the point on the inner side or on the plane
// itself. A point on a shared edge thus goes to the lowest slice number, and -1 means that no
// slice took it. The height is dropped, as only the direction matters.
int RTForwISlice(const RtSphHexDGGS& grid, const Spherical& p) {
  const Vector3 v(Spherical(p.phi, p.lambda, 0));
  for (int i = 0; i < 60; ++i) {
    const RtSlicePlanes& s = grid.planes[i];
    // A NaN product passes.
    if (s.n1.Dot(v) * s.s1 < 0) continue;
    if (s.n2.Dot(v) * s.s2 < 0) continue;
    if (s.n3.Dot(v) * s.s3 < 0) continue;
    return i;
  }
  return -1;
}

// The angle in radians between two vectors of equal length, from the law of cosines on their
// chord; it isn't multiplied by the radius. Lengths that differ by more than kTolerance throw.
double GreatCircleDistance(const Vector3& S, const Vector3& E) {
  const double s = S.Length(), e = E.Length();
  if (std::fabs(s - e) > kTolerance) throw std::invalid_argument("S and E are not in the same sphere!");
  // Rounding can put the cosine just past +-1 next to a vertex.
  const double c = (s * s + e * e - (S - E).LengthSquared()) / (2 * s * e);
  return vrm::Acos(std::clamp(c, -1.0, 1.0));
}

// ===========================================================================
// The net

void Rtriacontahedron::SetUnfoldface() {
  const double a = Edge(), D = LongDiagonal(), d = ShortDiagonal();
  const double alpha = 2 * Theta(), beta = vrm::pi - 2 * Theta();
  // Three obtuse angles of 116.565° add up to 349.695°, so three faces laid flat about a vertex
  // leave an opening of 10.305°. The gap, about 0.123, is the chord of that opening at the
  // distance of one edge, and it separates neighbouring columns of the net.
  const double gap = 2 * a * std::sin((2 * vrm::pi - 3 * beta) / 2);
  const double step = D + gap;
  const double sa = std::sin(alpha), ca = std::cos(alpha);
  // The centre of face 20, halfway between those of faces 5 and 6: x20 equals D + gap / 2. Its
  // upper corner is the tip of the notch, one edge length from the facing corners of both faces.
  const double x20 = D + a * std::sin(vrm::pi - 1.5 * beta), y20 = -d / 2 - a * std::cos(vrm::pi - 1.5 * beta);
  for (int k = 0; k < 5; ++k) {
    netCentres[5 + k] = Vector2(k * step + D / 2, 0);
    // The offset (d/2 sin alpha, d/2 cos alpha) places this face's V1 corner on the upper corner
    // of face 5 + k, so that the two share an edge. The other tilted faces are hung on level ones
    // in the same way.
    netCentres[k] = Vector2(k * step + (d / 2) * sa + D / 2, (d / 2) * ca + d / 2);
    netCentres[10 + 2 * k] = Vector2(k * step + (d / 2) * sa + D / 2, -(d / 2) * ca - d / 2);
    netCentres[20 + k] = Vector2(k * step + x20, y20);
    netCentres[11 + 2 * k] = Vector2(k * step + x20 + (d / 2) * sa, y20 + (d / 2) * ca + d / 2);
    netCentres[25 + k] = Vector2(k * step + x20 + (d / 2) * sa, y20 - d / 2 - (d / 2) * ca);
  }
  for (int f = 0; f < 30; ++f) {
    // The corners go left, up, right, down before the turn, which is V0, V2, V3, V1 and not the
    // vertex order of kFaces. The outline and the inverse index them this way. PlaceFace reads
    // netCentres, so the centres have to be set first.
    netCorners[f] = {PlaceFace(f, -D / 2, 0), PlaceFace(f, 0, d / 2), PlaceFace(f, D / 2, 0),
                     PlaceFace(f, 0, -d / 2)};
  }
}

Vector2 Rtriacontahedron::PlaceFace(int face, double u, double w) const {
  const double g = FaceDirection(face);
  const double c = std::cos(g), s = std::sin(g);
  return netCentres[face] + Vector2(u * c - w * s, u * s + w * c);
}

// In the slice's own frame the apex A is at (D/2, 0), B at (0, -d/2) and C at (0, d/2). Flipping x
// for an even slice puts A on the left at V0; flipping y for an odd one leaves A on the right at
// V3.
Vector2 Rtriacontahedron::transform(int slice, const Vector2& xy) const {
  const int f = slice / 2;
  return slice % 2 == 0 ? PlaceFace(f, -xy.x, xy.y) : PlaceFace(f, xy.x, -xy.y);
}

Vector2 Rtriacontahedron::transformBack(int slice, const Vector2& net) const {
  const int f = slice / 2;
  const double g = FaceDirection(f);
  const double c = std::cos(g), s = std::sin(g);
  const Vector2 p = net - netCentres[f];
  // The rotation of PlaceFace undone by its transpose. The sign flips are their own inverses, so
  // they match those of transform.
  const double u = p.x * c + p.y * s, w = -p.x * s + p.y * c;
  return slice % 2 == 0 ? Vector2(-u, w) : Vector2(u, -w);
}

// Walks clockwise round the net through pairs of face and corner index, asking the callback for
// the points so that a caller can supply its own corners. A point shared by two faces may be named
// through either: {5, 1} is also corner 3 of face 0, so the line from it to {0, 0} follows an edge
// of face 0.
PlanePathListPtr RhombicTriacontrahedronBoundary(const std::function<Vector2(int, int)>& corner) {
  static constexpr int kVisits[64][2] = {
      {5, 0},  {5, 1},  {0, 0},  {0, 1},  {0, 2},  {10, 1}, {11, 0}, {6, 1},  {1, 0},  {1, 1},  {1, 2},
      {12, 1}, {13, 0}, {7, 1},  {2, 0},  {2, 1},  {2, 2},  {14, 1}, {15, 0}, {8, 1},  {3, 0},  {3, 1},
      {3, 2},  {16, 1}, {17, 0}, {9, 1},  {4, 0},  {4, 1},  {4, 2},  {18, 1}, {19, 0}, {19, 1}, {19, 2},
      {29, 1}, {29, 2}, {29, 3}, {24, 0}, {18, 3}, {17, 2}, {28, 1}, {28, 2}, {28, 3}, {23, 0}, {16, 3},
      {15, 2}, {27, 1}, {27, 2}, {27, 3}, {22, 0}, {14, 3}, {13, 2}, {26, 1}, {26, 2}, {26, 3}, {21, 0},
      {12, 3}, {11, 2}, {25, 1}, {25, 2}, {25, 3}, {20, 0}, {10, 3}, {5, 3},  {5, 0}};
  std::vector<IPlanePath::CurvePtr> lines;
  Vector2 from = corner(kVisits[0][0], kVisits[0][1]);
  for (int i = 1; i < 64; ++i) {
    const Vector2 to = corner(kVisits[i][0], kVisits[i][1]);
    lines.push_back(NewLine(from, to));
    from = to;
  }
  // The last visit is the first corner again: the path closes.
  return polyconformals::ClosedPath(lines);
}

}  // namespace rt

using namespace rt;

namespace {

PlanePathListPtr NetOutline(const RtSphHexDGGS& grid) {
  return RhombicTriacontrahedronBoundary([&grid](int f, int j) { return grid.netCorners[f][j]; });
}

}  // namespace

// ===========================================================================
// RTDGGS

void RTDGGS::SetBoundariesImpl() { SetBounds(NetOutline(fGrid)); }

// Equal-area within a slice ABC. The great circle from A through P meets BC at Q; the area of
// triangle ABQ fixes where the flat ray meets the base, and the ratio of the caps with radii AP
// and AQ fixes the distance along it.
Vector2 RTDGGS::FImpl(const SphericalCycle& p) const {
  static const double cos0652358139 = CC().cosE;
  if (OutsideDomain(p)) return NoPoint();
  // Taking off 144° brings the ±180° meridian to 36°, the edge where the net's top row is cut, so
  // the map's cut there falls on the antimeridian.
  const double lambda = IntoTurn(p.lambda - 0.8 * vrm::pi + kNudge);
  const int s = RTForwISlice(fGrid, Spherical(p.phi, lambda));
  if (s < 0) return NoPoint();
  const RTDGGSConstants& c = CC();
  const double D = c.D, d = c.d;
  const Vector3 &A = fGrid.slices[s].vectors[0], &B = fGrid.slices[s].vectors[1];
  const Vector3 P(Spherical(p.phi, lambda, 0));
  const Vector3 N1 = A.Cross(P);
  double m = 0;
  // At A itself the plane through A and P is undefined, so m stays 0 and the branch for side AB
  // handles it, giving q = 0 and the apex.
  if (!(N1.Length() < kTolerance)) {
    const Vector3 N2 = A.Cross(B);
    m = vrm::Acos(std::clamp(N1.Dot(N2) / (N2.Length() * N1.Length()), -1.0, 1.0));
  }
  const double cosAP = std::cos(GreatCircleDistance(A, P));
  Vector2 xy;
  // On side AB the point Q is B and AQ is the edge arc. The general branch can't be used here
  // because it divides by sin m.
  if (std::fabs(m) < kTolerance) {
    const double q = std::sqrt((1 - cosAP) / (1 - cos0652358139));
    xy = Vector2((1 - q) * D / 2, -q * d / 2);
  } else {
    const double sinm = std::sin(m), cosm = std::cos(m);
    // The angle X at Q, from the angles m at A and 60° at B and the side AB between them. The 60°
    // is half of a face's 120° angle at V1 or V2.
    const double cosX = c.sqrt3Half * sinm * cos0652358139 - 0.5 * cosm;
    const double X = vrm::Acos(std::clamp(cosX, -1.0, 1.0));
    // Triangle ABQ has area m + X - 2 pi / 3 and the whole slice pi / 15; t is twice the ratio
    // less 1. At B, m + X = 120° gives t = -1; on the midline, 36° + 90° = 126° gives 0; at C, 72°
    // + 60° = 132° gives 1.
    const double t = 1 - 2 * (11 - 15 * (m + X) / vrm::pi);
    const double cosAQ = (cosm * cosX + 0.5) / (sinm * std::sin(X));
    const double q = std::sqrt((1 - cosAP) / (1 - cosAQ));
    xy = Vector2((1 - q) * D / 2, q * t * d / 2);
  }
  return fGrid.transform(s, xy);
}

// Undoes the forward step by step: net triangle to slice, area fraction to Q on BC, then the
// distance along AQ. NaN input, a point outside the net and a NaN result all return NaN
// coordinates.
SphericalCycle RTDGGS::FImpl(const Vector2& p) const {
  const SphericalCycle none(vrm::Nan, vrm::Nan, 0, 0);
  if (p.IsNan()) return none;
  try {
    int s = -1;
    for (int f = 0; f < 30 && s < 0; ++f) {
      const auto& k = fGrid.netCorners[f];
      // Corners 0, 1, 3 are V0, V2, V1, the even slice, and corners 1, 2, 3 the odd one. The first
      // hit wins, so a point that both halves accept on the short diagonal goes to the even slice.
      if (PointInTriangle({k[0], k[1], k[3]}, p))
        s = 2 * f;
      else if (PointInTriangle({k[1], k[2], k[3]}, p))
        s = 2 * f + 1;
    }
    if (s < 0) throw std::invalid_argument("outside the range");
    const RTDGGSConstants& c = CC();
    const double h = c.D / 2;
    const Vector2 xy = fGrid.transformBack(s, p);
    const Vector3 &A = fGrid.slices[s].vectors[0], &B = fGrid.slices[s].vectors[1], &C = fGrid.slices[s].vectors[2];
    // The fraction of the slice's area on B's side of the ray, (1 + t) / 2 in the forward's terms.
    // On the midline y is 0 and the slope k would divide by it, so the value 0.5 is set directly.
    double frac = 0.5;
    if (!(std::fabs(xy.y) < kTolerance)) {
      const double k = (xy.x - h) / xy.y;
      frac = 0.5 - h / (k * c.d);
    }
    // S is m + X, between 120° and 132°, so its sine is the positive root. A fraction of 0.5 gives
    // (1/30 + 2/3) pi = 126°. Putting X = S - m into the forward's formula for cos X leaves the
    // equation for tan m below.
    const double S = (frac / 15 + 2.0 / 3) * vrm::pi;
    const double cS = std::cos(S), sS = std::sqrt(1 - cS * cS);
    const double tanm = (0.5 + cS) / (c.sqrt3Half * c.cosE - sS);
    const double sinm = tanm / std::sqrt(tanm * tanm + 1), cosm = sinm / tanm;
    // The law of sines, with sin X expanded as sin(S - m). BQ is no longer than the short
    // diagonal's arc of 41.81°, so its cosine is positive; sinQC is then the sine of the remaining
    // arc to C.
    const double sinBQ = c.sinE * sinm / (cosm * sS - sinm * cS);
    const double cosBQ = std::sqrt(1 - sinBQ * sinBQ);
    const double sinQC = cosBQ * c.sinDs - sinBQ * c.cosDs;
    const Vector3 Q = (B * sinQC + C * sinBQ) / c.sinDs;
    const double sinAQ = std::sin(GreatCircleDistance(Q, A)), cosAQ = std::sqrt(1 - sinAQ * sinAQ);
    // The square of the forward's q, since x = (1 - q) h. It scales 1 - cos AQ to 1 - cos z, where
    // z is the arc from A to P, and P is then interpolated along the arc AQ.
    const double q2 = (h - xy.x) * (h - xy.x) / (h * h);
    const double cosz = 1 - (1 - A.Dot(Q)) * q2, sinz = std::sqrt(std::max(0.0, 1 - cosz * cosz));
    const Vector3 P = (A * (cosz * sinAQ - cosAQ * sinz) + Q * sinz) / sinAQ;
    const Spherical r(P);
    if (r.IsNan()) return none;
    return SphericalCycle(r.phi, IntoTurn(r.lambda + 0.8 * vrm::pi - kNudge), 0, 0);
  } catch (const std::invalid_argument&) {
    return none;
  }
}

// ===========================================================================
// Snyder rhombic triacontahedron

void SnyderRhombicTriacontahedron::SetBoundariesImpl() { SetBounds(NetOutline(fGrid)); }

namespace {

struct SnyderConstants {
  double theta, normAz, tanTheta, cotTheta, h, tang, tanSqg, cosg, G, sinG, cosG;
};

const SnyderConstants& Snyder() {
  static const SnyderConstants k = [] {
    const std::array<Spherical, 4>& f = GetNormalizedGeoFace();
    SnyderConstants c;
    c.theta = Theta();
    // The area formula in Forward needs G = 36°, half of the 72° angle at V3, so the azimuth of
    // f[2] seen from f[3] has to come as -54° and not as 306°.
    c.normAz = SphericalDistance(f[3]).Azimuth(f[2]);
    c.tanTheta = std::tan(c.theta);
    c.cotTheta = 1 / c.tanTheta;
    c.h = GetScaleDown();
    const double g = f[3].lambda;
    c.tang = std::tan(g);
    c.tanSqg = c.tang * c.tang;
    c.cosg = std::cos(g);
    c.G = vrm::piHalf + c.normAz;
    c.sinG = std::sin(c.G);
    c.cosG = std::cos(c.G);
    return c;
  }();
  return k;
}

struct SeriesConstants {
  double z, cosZ, sinZ, Y;
};

// Terms for expanding sin(ZQ / 2) about the direction of the short diagonal, where z is half the
// arc from the face's centre to V2, about 10.45°.
const SeriesConstants& SeriesTerms() {
  static const SeriesConstants k = [] {
    const SnyderConstants& c = Snyder();
    SeriesConstants s;
    s.z = std::atan(c.tang * c.tanTheta) / 2;
    s.cosZ = std::cos(s.z);
    s.sinZ = std::sin(s.z);
    s.Y = c.cotTheta * c.cotTheta + c.tanSqg;
    return s;
  }();
  return k;
}

// Lets the limits at 0 below work for NaN too: std::max(NaN, 0.0) returns its first argument, NaN.
double ZeroIfNan(double v) { return std::isnan(v) ? 0 : v; }

}  // namespace

// Turns the point into the frame of its face, folds it into one quarter, and finds the ray from
// the centre that cuts off the same area there in the plane. The radius is then scaled as for
// equal-area caps, the signs are restored and the result is placed on the net.
Vector2 SnyderRhombicTriacontahedron::Forward(const SphericalCycle& p, Series series) const {
  if (OutsideDomain(p)) return NoPoint();
  const SnyderConstants& k = Snyder();
  const double lambda = IntoTurn(p.lambda - 0.8 * vrm::pi - kNudge);
  const int s = RTForwISlice(fGrid, Spherical(p.phi, lambda));
  if (s < 0) return NoPoint();
  const int f = s / 2;
  const SphericalCycle r = (*fGrid.faces[f].rotation)(SphericalCycle(p.phi, lambda, 0, 0));
  const double a = std::fabs(r.phi), b = std::fabs(r.lambda);
  const double cb = std::cos(b), ca = std::cos(a);
  const double sinz = std::sqrt(1 - (cb * ca) * (cb * ca));
  double cosAz = std::sin(a) / sinz, sinAz = ca * std::sin(b) / sinz;
  auto beyond = [](double v) { return !(std::fabs(v) <= 1); };
  // At the centre both ratios are 0 / 0, and the test counts NaN as beyond 1. Any direction will
  // do there, because rho comes out as 0.
  if (beyond(cosAz) && beyond(sinAz)) {
    sinAz = 1;
    cosAz = 0;
  }
  const double psi = std::atan(cosAz / sinAz);
  const double X = vrm::Acos(std::clamp(k.sinG * cosAz * k.cosg - k.cosG * sinAz, -1.0, 1.0));
  // Twice the spherical area between the long diagonal, the ray and the face's edge. Towards V2
  // the angles 36° + 90° + 60° - 180° leave 6°, or pi / 30, which is a quarter of a face.
  const double A2 = 2 * (k.G + psi + X - vrm::pi);
  // The default direction is straight along the short diagonal; it stays when the azimuth is 0 or
  // t isn't finite because w0 has reached 0.
  double cd = 0, sd = 1;
  if (sinAz != 0 && cosAz != 1) {
    const double w0 = std::max(ZeroIfNan(k.h * k.h - A2 * k.cotTheta), 0.0);
    const double t = A2 / w0;
    if (std::isfinite(t)) {
      cd = 1 / std::sqrt(1 + t * t);
      sd = t * cd;
    }
  }
  // The flat triangle with base h and height yq has area A2 / 2, and xq puts its tip on the
  // rhombus edge. Rounding could carry xq just below 0 at V2, hence the limit.
  const double yq = A2 / k.h, xq = std::max(ZeroIfNan(k.h - yq * k.cotTheta), 0.0);
  const double OQ = std::sqrt(xq * xq + yq * yq);
  const bool useSeries = series == Series::Always || (series == Series::Auto && cosAz > 0.99999999);
  double sinHalfZQ;
  // Auto switches to the series within about 0.008° of the short diagonal's direction; Always uses
  // it for every azimuth.
  if (useSeries) {
    const SeriesConstants& z = SeriesTerms();
    const double v = psi - vrm::piHalf;
    sinHalfZQ = z.sinZ + 0.5 * v * z.cosZ * k.tang / z.Y +
                k.tang * ((2 + z.Y) * k.cotTheta * z.cosZ - 0.5 * k.tang * z.sinZ) * v * v / (4 * z.Y * z.Y);
  } else {
    sinHalfZQ = std::sin(std::atan(k.tang / (cosAz * k.cotTheta + sinAz)) / 2);
  }
  // The half-angle form of the distance from the centre keeps its precision for points close to
  // it, where 1 - cos² loses digits.
  const double sa2 = std::sin(a / 2), sb2 = std::sin(b / 2);
  const double sinHalfZ = std::sqrt(sa2 * sa2 + ca * sb2 * sb2);
  const double rho = sinHalfZ == 0 ? 0 : sinHalfZ * OQ / sinHalfZQ;
  double u = rho * cd, w = rho * sd;
  // The quarter was chosen by absolute values, so the signs return the point to its own: positive
  // u leads to V3 and positive w to V2.
  if (r.lambda < 0) u = -u;
  if (r.phi < 0) w = -w;
  const auto& corner = fGrid.netCorners[f];
  const Vector2 m = (corner[0] + corner[2]) * 0.5;
  const double gamma = vrm::Atan2(corner[2].y - corner[0].y, corner[2].x - corner[0].x);
  const double cg = std::cos(gamma), sg = std::sin(gamma);
  return m + Vector2(u * cg - w * sg, u * sg + w * cg);
}

// ===========================================================================
// Descriptors

RTDGGSDescriptor::RTDGGSDescriptor()
    : ProjectionDescriptor(kVersion, UTF8String("RTDGGS"), UTF8String("RTDGGS"), UTF8String(), NewMiscellaneous(),
                           std::make_shared<AspectList>()) {
  // Registered for a spherical datum, on which the slice areas of pi / 15 and the face tables are
  // based, with an empty parameter array and a zero centre.
  AddAspect<RTDGGS>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
                    std::make_shared<ProjectionParameterArray>(), AltNames("RTDGGS"), AltNames("RTDGGS"),
                    std::make_shared<GlobalUserPathSpec>(),
                    ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)),
                    ProjectionTraitsSet::FromBits(9), IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}

SnyderRhombicTriacontahedronDescriptor::SnyderRhombicTriacontahedronDescriptor()
    : ProjectionDescriptor(kVersion, UTF8String("Snyder rhombic triacontahedron"),
                           UTF8String("rhombic triacontahedron"), UTF8String("Snyder equal-area polyhedra"),
                           NewMiscellaneous(), std::make_shared<AspectList>()) {
  AddAspect<SnyderRhombicTriacontahedron>(
      AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
      std::make_shared<ProjectionParameterArray>(), AltNames("Snyder rhombic triacontahedron"),
      AltNames("rhombic triacontahedron"), std::make_shared<GlobalUserPathSpec>(),
      ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(0)),
      ProjectionTraitsSet::FromBits(8), IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}

// Builds a new descriptor on every call; unlike the grid and the constants, it isn't kept in a
// static.
std::shared_ptr<RTDGGSDescriptor> GetRTDGGS() { return std::make_shared<RTDGGSDescriptor>(); }

std::shared_ptr<SnyderRhombicTriacontahedronDescriptor> GetSnyderRhombicTriacontahedron() {
  return std::make_shared<SnyderRhombicTriacontahedronDescriptor>();
}
