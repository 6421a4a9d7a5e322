// The octahedral and icosahedral conformal nets: the Cahill butterfly, the
// Cahill-Concialdi bat, the chaise lounge and the dymaxion-like net. Seams, conformality
// and outlines are checked against the nets' placed triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PlanePolygon.h"
#include "PolyhedralConformals.h"
#include "Polyhedra.h"
#include "PolyhedronChecks.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionChecks.h"

using namespace projection_checks;
using namespace polyhedron_checks;
using namespace schwarz;

namespace {

constexpr double kDeg = M_PI / 180;

ProjectionRegistry& Family() {
  static ProjectionRegistry registry(PolyhedralConformalMakers());
  return registry;
}

std::shared_ptr<IProjection> Net(const char* name) { return OnSphere(*Family().GetProjectionByName(UTF8String(name))); }

Vector3 PointAt(double phiDegrees, double lambdaDegrees) { return Vector3(Spherical(phiDegrees * kDeg, lambdaDegrees * kDeg)); }

Vector2 Image(const IProjection& p, const Vector3& v) { return p(SphericalCycle(Spherical(v), 0)); }

double Distance(const Vector2& a, const Vector2& b) { return (a - b).Length(); }

// One piece of a net: the whole face triangle that holds it, on the sphere and as the
// piece's placement draws it, and the piece's number.
struct Piece {
  unsigned number;
  std::array<Vector3, 3> sphere;
  std::array<Vector2, 3> plane;
};

// A net: its projection, its pieces, the piece of a point and the solid's vertices.
struct NetCase {
  const char* name;
  std::shared_ptr<IProjection> p;
  std::vector<Piece> pieces;
  std::function<unsigned(const Spherical&)> pieceOf;
  std::vector<Vector3> vertices;
};

// The normalized face point of a corner of an icosahedron face: in the frame of face 0
// the corner at longitude t lies in the plane direction t - 90 degrees, at distance Z1.
Vector2 IcosaCorner(unsigned face, const Vector3& corner) {
  const Spherical f(corner * poly::GetIcosaVertexMatrix(face));
  return Vector2(CC().sIcosaZ1 * std::cos(f.lambda - M_PI / 2), CC().sIcosaZ1 * std::sin(f.lambda - M_PI / 2));
}

std::vector<Vector3> IcosaVertices() {
  std::vector<Vector3> v;
  for (const auto& face : poly::GetIcosaFaces())
    for (const Vector3& c : face) {
      bool seen = false;
      for (const Vector3& w : v) seen = seen || (w - c).Length() < 1e-9;
      if (!seen) v.push_back(c);
    }
  return v;
}

NetCase IcosaNet(const char* name, unsigned pieces, Vector2 (*place)(unsigned, const Vector2&),
                 std::function<unsigned(const Spherical&)> pieceOf) {
  NetCase n{name, Net(name), {}, std::move(pieceOf), IcosaVertices()};
  const double s = Abs(Offset(kIcosa)) / (Scale(kIcosa) * Z1(kIcosa));
  for (unsigned k = 0; k < pieces; ++k) {
    const unsigned face = k == 20 ? 13 : k == 21 ? 19 : k;
    Piece piece{k, poly::GetIcosaFaces()[face], {}};
    for (int i = 0; i < 3; ++i) piece.plane[i] = place(k, IcosaCorner(face, piece.sphere[i])) * s;
    n.pieces.push_back(piece);
  }
  return n;
}

// The octants of the octahedron with its vertices at the poles and on the equator at
// longitudes shift + 0, 90, 180, -90 degrees: the pole's image is (0, Z), the western
// equator corner's (-a/2, -Z/2), the eastern one's (a/2, -Z/2).
struct Octant {
  int quadrant, hemisphere;
  std::array<Vector3, 3> sphere;
  std::array<Vector2, 3> normalized;
};

std::vector<Octant> Octants(double shiftDegrees) {
  const double Z = CC().sOctaZ1, a = std::sqrt(3.0) * Z;
  std::vector<Octant> octants;
  for (int q : {-2, -1, 1, 2})
    for (int h : {1, -1}) {
      const double centre = q == 1 ? 45 : q == 2 ? 135 : q == -1 ? -45 : -135;
      octants.push_back({q, h,
                         {PointAt(90 * h, 0), PointAt(0, centre - 45 - shiftDegrees),
                          PointAt(0, centre + 45 - shiftDegrees)},
                         {Vector2(0, Z), Vector2(-a / 2, -Z / 2), Vector2(a / 2, -Z / 2)}});
    }
  return octants;
}

std::vector<Vector3> OctaVertices(double shiftDegrees) {
  std::vector<Vector3> v = {PointAt(90, 0), PointAt(-90, 0)};
  for (double lambda : {0, 90, 180, -90}) v.push_back(PointAt(0, lambda - shiftDegrees));
  return v;
}

unsigned ButterflyPiece(const Spherical& s) {
  const RawOctaFace r = ProjectRawOctaFace(s);
  return unsigned((r.quadrant + 2) * 2 + (r.hemisphere > 0));
}

NetCase Butterfly() {
  NetCase n{"Cahill conformal butterfly", Net("Cahill conformal butterfly"), {}, ButterflyPiece, OctaVertices(0)};
  // The corners drawn from points 1e-9 rad inside the octant.
  for (const Octant& o : Octants(0)) {
    Piece piece{ButterflyPiece(Spherical(Unit(o.sphere[0] + o.sphere[1] + o.sphere[2]))), o.sphere, {}};
    const Vector3 centre = Unit(o.sphere[0] + o.sphere[1] + o.sphere[2]);
    for (int i = 0; i < 3; ++i) piece.plane[i] = Image(*n.p, Slerp(o.sphere[i], centre, 1e-9));
    n.pieces.push_back(piece);
  }
  return n;
}

// The octant of each piece of the bat.
int BatQuadrant(unsigned piece) {
  static const int quadrants[12] = {1, 2, 2, 1, -1, -2, -2, -1, 1, 1, -2, -2};
  return quadrants[piece];
}
int BatHemisphere(unsigned piece) {
  static const int hemispheres[12] = {1, 1, -1, -1, 1, 1, -1, -1, -1, -1, 1, -1};
  return hemispheres[piece];
}

Vector2 BatPoint(unsigned piece, const Vector2& w) {
  const double s = Abs(Offset(kOcta)) / (Scale(kOcta) * Z1(kOcta));
  return PlaceConcialdiPlanarFace(piece, w) * CC().ccw5 * s;
}

NetCase Bat() {
  NetCase n{"Cahill-Concialdi bat", Net("Cahill-Concialdi bat"), {},
            [](const Spherical& s) { return CahillConcialdi::Locate(s).piece; }, OctaVertices(25)};
  const std::vector<Octant> octants = Octants(25);
  for (unsigned k = 0; k < 12; ++k)
    for (const Octant& o : octants)
      if (o.quadrant == BatQuadrant(k) && o.hemisphere == BatHemisphere(k)) {
        Piece piece{k, o.sphere, {}};
        for (int i = 0; i < 3; ++i) piece.plane[i] = BatPoint(k, o.normalized[i]);
        n.pieces.push_back(piece);
      }
  return n;
}

const std::vector<NetCase>& Nets() {
  static const std::vector<NetCase> nets = {
      Butterfly(), Bat(),
      IcosaNet("chaise lounge conformal", 20, PlaceChaisePlanarFace, [](const Spherical& s) { return poly::PickIcosaFace(s); }),
      IcosaNet("dymaxion-like conformal", 22, PlaceDymaxionPlanarFace,
               [](const Spherical& s) { return DymaxionConformal::Locate(s).piece; })};
  return nets;
}

}  // namespace

// ---- every net ----

// Where two placed triangles share an edge, the sphere edge is the same from both sides
// and points 1e-10 rad either side of it map within 1e-9 of each other, wherever the
// two sides belong to those two pieces.
TEST(PolyhedralNetsTest, SeamsAreContinuous) {
  const std::size_t expectedEdges[] = {7, 11, 19, 21};
  std::size_t c = 0;
  for (const NetCase& n : Nets()) {
    SCOPED_TRACE(n.name);
    std::size_t shared = 0, checked = 0;
    for (std::size_t i = 0; i < n.pieces.size(); ++i)
      for (std::size_t j = i + 1; j < n.pieces.size(); ++j)
        for (int e = 0; e < 3; ++e)
          for (int f = 0; f < 3; ++f) {
            const Piece &P = n.pieces[i], &Q = n.pieces[j];
            // The parts of one cut face.
            if ((P.sphere[0] - Q.sphere[0]).Length() < 1e-12 && (P.sphere[1] - Q.sphere[1]).Length() < 1e-12) continue;
            const Vector2 p0 = P.plane[e], p1 = P.plane[(e + 1) % 3];
            const Vector2 q0 = Q.plane[f], q1 = Q.plane[(f + 1) % 3];
            const bool same = Distance(p0, q0) < 1e-5 && Distance(p1, q1) < 1e-5;
            const bool reversed = Distance(p0, q1) < 1e-5 && Distance(p1, q0) < 1e-5;
            if (!same && !reversed) continue;
            ++shared;
            const Vector3 a = P.sphere[e], b = P.sphere[(e + 1) % 3];
            // Glued on the sphere as in the plane.
            EXPECT_LT((a - (same ? Q.sphere[f] : Q.sphere[(f + 1) % 3])).Length(), 1e-12) << P.number << " " << Q.number;
            EXPECT_LT((b - (same ? Q.sphere[(f + 1) % 3] : Q.sphere[f])).Length(), 1e-12) << P.number << " " << Q.number;
            const Vector3 normal = Unit(a.Cross(b));
            const Vector3 centreP = Unit(P.sphere[0] + P.sphere[1] + P.sphere[2]);
            const double side = normal.Dot(centreP) > 0 ? 1 : -1;
            for (double t = 0.05; t < 1; t += 0.05) {
              const Vector3 x = Slerp(a, b, t);
              const Vector3 inP = Unit(x + normal * (1e-10 * side)), inQ = Unit(x - normal * (1e-10 * side));
              if (n.pieceOf(Spherical(inP)) != P.number || n.pieceOf(Spherical(inQ)) != Q.number) continue;
              ++checked;
              EXPECT_LT(Distance(Image(*n.p, inP), Image(*n.p, inQ)), 1e-9)
                  << P.number << " " << Q.number << " at " << t;
            }
          }
    EXPECT_EQ(shared, expectedEdges[c++]);
    EXPECT_GT(checked, 5 * shared);
  }
}

// h = k and no angular distortion at least 1 degree from every vertex, away from the cuts.
TEST(PolyhedralNetsTest, Conformal) {
  for (const NetCase& n : Nets()) {
    SCOPED_TRACE(n.name);
    const auto analyzer = n.p->GetAnalyzer();
    int checked = 0;
    for (double lat = -88.5; lat < 89; lat += 4.5)
      for (double lon = -178.25; lon < 180; lon += 9.5) {
        const Vector3 x = PointAt(lat, lon);
        bool near = false;
        for (const Vector3& v : n.vertices) near = near || Angle(x, v) < 1 * kDeg;
        if (near) continue;
        const unsigned piece = n.pieceOf(Spherical(lat * kDeg, lon * kDeg));
        bool cut = false;
        for (double d : {-0.01, 0.01})
          cut = cut || n.pieceOf(Spherical((lat + d) * kDeg, lon * kDeg)) != piece ||
                n.pieceOf(Spherical(lat * kDeg, (lon + d) * kDeg)) != piece;
        if (cut) continue;
        ++checked;
        const Spherical g(lat * kDeg, lon * kDeg);
        double h, k;
        analyzer->HK(g, h, k);
        EXPECT_NEAR(h / k, 1, 1e-7) << lat << " " << lon;
        EXPECT_LT(std::fabs(double(analyzer->Omega(g))), 1e-7) << lat << " " << lon;
      }
    EXPECT_GT(checked, 500);
  }
}

// Clones map every point bit for bit like their source; bad input stays off the map.
TEST(PolyhedralNetsTest, ClonesAndBadInput) {
  for (const NetCase& n : Nets()) {
    SCOPED_TRACE(n.name);
    const auto copy = n.p->Clone();
    for (double lat = -90; lat <= 90; lat += 7.5)
      for (double lon = -180; lon <= 180; lon += 11.25) {
        const Vector2 a = At(*n.p, lat, lon), b = At(*copy, lat, lon);
        EXPECT_EQ(a.x, b.x) << lat << " " << lon;
        EXPECT_EQ(a.y, b.y) << lat << " " << lon;
      }
    for (const SphericalCycle& bad :
         {SphericalCycle(90.0001 * kDeg, 0), SphericalCycle(-90.0001 * kDeg, 0), SphericalCycle(0, 180.0001 * kDeg),
          SphericalCycle(0, -180.0001 * kDeg), SphericalCycle(vrm::Nan, 0), SphericalCycle(0, 0, vrm::Nan, 0)})
      EXPECT_TRUE(NoPointAt((*n.p)(bad)));
    // The octahedral nets put the north pole at the origin, from any longitude.
    if (n.vertices.size() == 6) {
      for (double lon : {-180.0, -90.0, 0.0, 33.0, 180.0}) EXPECT_LT(Distance(At(*n.p, 90, lon), Vector2(0, 0)), 1e-10);
    }
  }
}

// ---- outlines ----

namespace {

// The pieces of the icosahedral nets as polygons in the normalized face: the face, or
// in a net of 22 pieces the parts of the cut faces.
std::vector<Vector2> PiecePolygon(unsigned piece, unsigned count) {
  const double Z = CC().sIcosaZ1, a = std::sqrt(3.0) * Z;
  const Vector2 top(0, Z), right(a / 2, -Z / 2), left(-a / 2, -Z / 2), centre(0, 0), midRight(a / 4, Z / 4);
  switch (count == 22 ? piece : 0) {
    case 13: return {top, centre, right, left};
    case 20: return {top, centre, right};
    case 19: return {left, midRight, right};
    case 21: return {left, top, midRight};
    default: return {top, right, left};
  }
}

double DistanceToSegment(const Vector2& p, const Vector2& a, const Vector2& b) {
  const Vector2 d = b - a;
  const double t = std::fmax(0, std::fmin(1, (p - a).Dot(d) / d.Dot(d)));
  return Distance(p, a + d * t);
}

double DistanceToPolygon(const Vector2& p, const std::vector<Vector2>& polygon) {
  double nearest = HUGE_VAL;
  for (std::size_t i = 0; i < polygon.size(); ++i)
    nearest = std::fmin(nearest, DistanceToSegment(p, polygon[i], polygon[(i + 1) % polygon.size()]));
  return nearest;
}

// The outline equals the border of the union of the placed pieces: every unshared
// half edge of a piece lies on it, every outline segment on one of those, and the lengths agree.
void ExpectBorderOfPieces(const IProjection& p, unsigned count, Vector2 (*place)(unsigned, const Vector2&)) {
  const double s = Abs(Offset(kIcosa)) / (Scale(kIcosa) * Z1(kIcosa));
  std::vector<std::vector<Vector2>> placed;
  for (unsigned k = 0; k < count; ++k) {
    std::vector<Vector2> polygon;
    for (const Vector2& w : PiecePolygon(k, count)) polygon.push_back(place(k, w) * s);
    polygon.push_back(polygon.front());  // closed, so that a quadrilateral is not taken for a triangle
    placed.push_back(polygon);
  }
  auto covered = [&](const Vector2& x) {
    for (const auto& polygon : placed)
      if (PointInPolygon(polygon, x)) return true;
    return false;
  };
  std::vector<std::pair<Vector2, Vector2>> border;
  double borderLength = 0;
  for (const auto& polygon : placed)
    for (std::size_t i = 0; i + 1 < polygon.size(); ++i)
      // Each half of the edge apart: the cut faces share half edges.
      for (double t : {0.25, 0.75}) {
        const Vector2 a = polygon[i], b = polygon[i + 1], m = a + (b - a) * t;
        const Vector2 normal = Vector2(b.y - a.y, a.x - b.x) / Distance(a, b) * 1e-7;
        if (covered(m + normal) == covered(m - normal)) continue;
        border.emplace_back(a + (b - a) * (t - 0.25), a + (b - a) * (t + 0.25));
        borderLength += Distance(a, b) / 2;
      }
  const std::vector<Vector2> outline = OutlinePoints(p.GetBounds());
  EXPECT_EQ(ClosedOutlineCurves(p), outline.size());
  double outlineLength = 0;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vector2 a = outline[i], b = outline[(i + 1) % outline.size()];
    outlineLength += Distance(a, b);
    double nearest = HUGE_VAL;
    for (const auto& [c, d] : border) nearest = std::fmin(nearest, DistanceToSegment((a + b) * 0.5, c, d));
    EXPECT_LT(nearest, 1e-12) << "outline segment " << i;
  }
  for (const auto& [a, b] : border) EXPECT_LT(DistanceToPolygon((a + b) * 0.5, outline), 1e-12);
  EXPECT_NEAR(outlineLength, borderLength, 1e-12);
}

}  // namespace

TEST(PolyhedralNetsTest, IcosahedralOutlinesAreTheBordersOfTheirPieces) {
  const auto chaise = Net("chaise lounge conformal"), dymaxion = Net("dymaxion-like conformal");
  EXPECT_EQ(OutlinePoints(chaise->GetBounds()).size(), 18u);
  EXPECT_EQ(OutlinePoints(dymaxion->GetBounds()).size(), 24u);
  ExpectBorderOfPieces(*chaise, 20, PlaceChaisePlanarFace);
  ExpectBorderOfPieces(*dymaxion, 22, PlaceDymaxionPlanarFace);
}

TEST(PolyhedralNetsTest, ButterflyOutline) {
  const auto p = Net("Cahill conformal butterfly");
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 11u);
  EXPECT_EQ(ClosedOutlineCurves(*p), 11u);
  const Vector2 p10 = curves[10]->F(UnitInterval(0));
  EXPECT_LT(Distance(p10, Vector2(0, 0)), 1e-12);
  EXPECT_EQ(curves[10]->F(UnitInterval(1)), Vector2(0, 0));
  // The tips P2, P4, P6, P8 are the south pole's images in the four rhombi.
  const double lambdas[4] = {135, 45, -45, -135};
  for (int i = 0; i < 4; ++i)
    EXPECT_LT(Distance(curves[2 + 2 * i]->F(UnitInterval(0)), At(*p, -90, lambdas[i])), 1e-9) << i;
}

TEST(PolyhedralNetsTest, BatOutline) {
  const auto p = Net("Cahill-Concialdi bat");
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 31u);
  ClosedOutlineCurves(*p);
  EXPECT_EQ(curves.front()->F(UnitInterval(0)), Vector2(0, 0));
  EXPECT_EQ(curves.back()->F(UnitInterval(1)), Vector2(0, 0));
  // The corner construction ends at each vertex: the equator at 155, 65, -25 and -115
  // degrees and the south pole; each is the image of the vertex in one of its pieces.
  const double Z = CC().sOctaZ1, a = std::sqrt(3.0) * Z;
  const struct {
    std::size_t curve;
    unsigned piece;
    Vector2 corner;
  } corners[] = {{3, 10, Vector2(-a / 2, -Z / 2)},
                 {12, 2, Vector2(-a / 2, -Z / 2)},
                 {17, 3, Vector2(-a / 2, -Z / 2)},
                 {22, 8, Vector2(0, Z)},
                 {26, 6, Vector2(a / 2, -Z / 2)}};
  for (const auto& c : corners) {
    const Vector2 x = curves[c.curve]->F(UnitInterval(1));
    EXPECT_TRUE(std::isfinite(x.x) && std::isfinite(x.y)) << c.curve;
    EXPECT_LT(Distance(x, BatPoint(c.piece, c.corner)), 1e-6) << c.curve;
    EXPECT_EQ(curves[c.curve + 1]->F(UnitInterval(0)), x);
  }
  // Seams of the path meet: each curve starts where the one before it ended.
  for (std::size_t i = 1; i < curves.size(); ++i)
    EXPECT_LT(Distance(curves[i]->F(UnitInterval(0)), curves[i - 1]->F(UnitInterval(1))), 1e-9) << i;
}

// ---- the butterfly ----

TEST(CahillButterflyTest, Poles) {
  const auto p = Net("Cahill conformal butterfly");
  const double s = As<CahillButterfly>(p).Scale(), Z = CC().sOctaZ1, r3 = std::sqrt(3.0);
  EXPECT_NEAR(s, Abs(CC().octa0) / (CC().sOctaScale * Z), 1e-15);
  const struct {
    double lambda;
    Vector2 tip;
  } rows[] = {
      {180, Vector2(3 * Z, 0)},          {90.0001, Vector2(3 * Z, 0)},           {90, Vector2(1.5 * Z, -1.5 * r3 * Z)},
      {0, Vector2(1.5 * Z, -1.5 * r3 * Z)}, {-0.0001, Vector2(-1.5 * Z, -1.5 * r3 * Z)},
      {-90, Vector2(-1.5 * Z, -1.5 * r3 * Z)}, {-90.0001, Vector2(-3 * Z, 0)}, {-180, Vector2(-3 * Z, 0)},
  };
  for (const auto& r : rows) {
    EXPECT_LT(Distance(At(*p, -90, r.lambda), r.tip * s), 1e-9) << r.lambda;
    EXPECT_LT(Distance(At(*p, 90, r.lambda), Vector2(0, 0)), 1e-10) << r.lambda;
  }
  // The 180 degree meridian is a cut: its two sides lie on different rhombi.
  EXPECT_GT(Distance(At(*p, 10, 180), At(*p, 10, -180)), 0.5);
  // The equator edge: the northern and southern formulas agree on it.
  for (double lon : {-135.0, -60.0, 20.0, 100.0})
    EXPECT_LT(Distance(At(*p, 0, lon), (*p)(SphericalCycle(-1e-12, lon * kDeg))), 1e-9) << lon;
}

// ---- the bat ----

TEST(CahillConcialdiTest, Pieces) {
  const struct {
    double lat, lon;
    unsigned piece;
  } rows[] = {
      {10, 0, 0},       {10, 100, 1},       {-10, 100, 2},      {-40, 30, 3},     {-39, -20, 3},
      {10, -30, 4},     {10, -170, 5},      {10, -120, 5},      {-10, -150, 6},   {-10, -30, 7},
      {-50, 19.9, 8},   {-50, -20, 8},      {-50, 20, 9},       {-50, 65, 9},     {10, -170.1, 10},
      {10, 155.1, 10},  {10, 170, 10},      {10, 155, 1},     {-10, -150.1, 11}, {-10, 170, 11},
  };
  for (const auto& r : rows)
    EXPECT_EQ(CahillConcialdi::Locate(Spherical(r.lat * kDeg, r.lon * kDeg)).piece, r.piece) << r.lat << " " << r.lon;
}

TEST(CahillConcialdiTest, Geometry) {
  EXPECT_EQ(Cross(Vector2(1, 2), Vector2(3, 5)), -1);
  const Vector2 x = IntersectionOf(Vector2(0, 0), Vector2(1, 1), Vector2(0, 2), Vector2(2, 0));
  EXPECT_NEAR(x.x, 1, 1e-15);
  EXPECT_NEAR(x.y, 1, 1e-15);
  // Parallel lines have no meeting point.
  const Vector2 none = IntersectionOf(Vector2(0, 0), Vector2(1, 1), Vector2(0, 1), Vector2(1, 2));
  EXPECT_FALSE(std::isfinite(none.x) && std::isfinite(none.y));
  // The north pole of pieces 0, 1, 4, 5 and 10 lies at the origin; the south pole of
  // 2, 9, 11 at (3a/2, -3Z/2), of 6, 7, 8 at (-3a/2, -3Z/2).
  const double Z = CC().sOctaZ1, a = std::sqrt(3.0) * Z;
  const struct {
    unsigned piece;
    Vector2 pole;
  } rows[] = {{0, Vector2(0, 0)},  {1, Vector2(0, 0)},  {4, Vector2(0, 0)},  {5, Vector2(0, 0)},
              {10, Vector2(0, 0)}, {2, Vector2(1.5 * a, -1.5 * Z)}, {9, Vector2(1.5 * a, -1.5 * Z)},
              {11, Vector2(1.5 * a, -1.5 * Z)}, {6, Vector2(-1.5 * a, -1.5 * Z)}, {7, Vector2(-1.5 * a, -1.5 * Z)},
              {8, Vector2(-1.5 * a, -1.5 * Z)}};
  for (const auto& r : rows)
    EXPECT_LT(Distance(PlaceConcialdiPlanarFace(r.piece, Vector2(0, Z)), r.pole), 1e-15) << r.piece;
}

// Beside the north pole the octants' face map is singular (the 90 degrees of the octant
// become 60), and the cut at -170 degrees opens a gap there: every point inverts from a fresh
// object, on both edges of the cut, and the gap's points have no inverse.
TEST(CahillConcialdiTest, InvertsBesideThePole) {
  const auto net = Net("Cahill-Concialdi bat");
  for (double lat : {89.999, 89.9999, 89.99999, 89.9, 89.5, 89.1})
    for (double lon : {-170.0, -169.9999, -170.0001, -169.0, -171.0, -115.0, -25.0, 0.0, 65.0, 155.0, 155.0001, 180.0}) {
      SCOPED_TRACE(testing::Message() << lat << " " << lon);
      const auto p = net->Clone();
      const Vector2 image = At(*p, lat, lon);
      EXPECT_TRUE(p->InRange(image));
      EXPECT_LT(RoundTripAngle(*p, lat, lon), 1e-12);
    }
  for (double lat : {89.999, 89.5}) {
    const Vector2 a = At(*net, lat, -170), b = At(*net, lat, -170.0000001);
    const Vector2 gap = (a + b) * (0.5 * a.Length() / ((a + b) * 0.5).Length());
    EXPECT_FALSE(net->InRange(gap)) << lat;
    EXPECT_TRUE(std::isnan(net->Clone()->operator()(gap).phi)) << lat;
  }
}

// ---- the dymaxion-like net ----

TEST(DymaxionConformalTest, Cut) {
  // The corner of a face whose normalized point lies in the direction given (degrees).
  auto corner = [](unsigned face, double direction) {
    for (const Vector3& v : poly::GetIcosaFaces()[face]) {
      const Vector2 w = IcosaCorner(face, v);
      if (std::fabs(std::remainder(std::atan2(w.y, w.x) / kDeg - direction, 360)) < 1e-6) return v;
    }
    ADD_FAILURE() << face << " " << direction;
    return Vector3(0, 0, 1);
  };
  // Piece 20 is the third of face 13 at its edge from the top corner to the right one;
  // piece 21 the half of face 19 on the top corner's side of the median from the left one.
  const struct {
    unsigned face;
    double towards[2];  // the points halfway from the centre to these two corners, or to their midpoint
    unsigned piece;
  } rows[] = {{13, {90, -30}, 20}, {13, {-150, -150}, 13}, {13, {90, -150}, 13},
              {19, {90, 90}, 21},  {19, {-30, -30}, 19},   {19, {-150, 90}, 21}};
  for (const auto& r : rows) {
    const Vector3 c = Centre(ListOf(poly::GetIcosaFaces())[r.face]);
    const Vector3 target = Unit(corner(r.face, r.towards[0]) + corner(r.face, r.towards[1]));
    const DymaxionConformal::Location l = DymaxionConformal::Locate(Spherical(Slerp(c, target, 0.5)));
    EXPECT_EQ(l.face, r.face);
    EXPECT_EQ(l.piece, r.piece) << r.face << " " << r.towards[0] << " " << r.towards[1];
  }
  // The closed cut triangles: the centre is a corner of the third cut from face 13 and
  // lies on the median that cuts face 19.
  EXPECT_EQ(DymaxionConformal::PieceOf(13, Vector2(0, 0)), 20u);
  EXPECT_EQ(DymaxionConformal::PieceOf(19, Vector2(0, 0)), 21u);
  EXPECT_EQ(DymaxionConformal::PieceOf(19, Vector2(0, -1e-9)), 19u);
  EXPECT_EQ(DymaxionConformal::PieceOf(13, Vector2(0, -1e-9)), 13u);
  EXPECT_EQ(DymaxionConformal::PieceOf(4, Vector2(0, 0)), 4u);
  // The face point of a face centre is the origin.
  for (unsigned face : {0u, 13u, 19u}) {
    const Complex w = DymaxionConformal::ProjectToFace(Spherical(Centre(ListOf(poly::GetIcosaFaces())[face])), face);
    EXPECT_LT(std::hypot(w.re, w.im), 1e-15);
  }
  // Only faces 13 and 19 reach pieces 20 and 21, and both reach them.
  std::vector<int> reached(22, 0);
  for (double lat = -89.5; lat < 90; lat += 1)
    for (double lon = -179.5; lon < 180; lon += 1) {
      const DymaxionConformal::Location l = DymaxionConformal::Locate(Spherical(lat * kDeg, lon * kDeg));
      ASSERT_LT(l.face, 20u);
      if (l.piece >= 20) EXPECT_EQ(l.face, l.piece == 20 ? 13u : 19u);
      else EXPECT_EQ(l.piece, l.face);
      ++reached[l.piece];
    }
  for (unsigned k = 0; k < 22; ++k) EXPECT_GT(reached[k], 0) << k;
}
