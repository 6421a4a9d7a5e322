// The rhombic triacontahedron grid and net, RTDGGS and the Snyder rhombic
// triacontahedron.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "PlanePolygon.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "RhombicTriacontahedron.h"

using namespace projection_checks;
using namespace rt;

namespace {

// Radians per degree: multiply to get radians, divide, as Degrees() does, to go back.
constexpr double kDeg = M_PI / 180;
constexpr double kGolden = 1.618033988749895;

double Degrees(double r) { return r / kDeg; }

// The area on the unit sphere of the polygon through these vertices, by GeographicLib.
double SphericalArea(const RtSphHexDGGS& g, std::initializer_list<int> vertices) {
  // Radius 1 and flattening 0 turn the ellipsoid into the unit sphere, so areas come out in
  // steradians and can be compared directly with 4 pi / 30.
  const GeographicLib::Geodesic sphere(1, 0);
  GeographicLib::PolygonArea polygon(sphere);
  // AddPoint takes latitude, then longitude, in degrees. The vertices must be listed in order
  // round the polygon, since consecutive points are joined by edges.
  for (int v : vertices) polygon.AddPoint(Degrees(g.vertexPoints[v].phi), Degrees(g.vertexPoints[v].lambda));
  double perimeter, area;
  // With the sign flag true, a clockwise ring gives a negative area instead of the rest of the
  // sphere; the fabs below then makes the direction of the vertex list irrelevant.
  polygon.Compute(false, true, perimeter, area);
  return std::fabs(area);
}

// The arc between two vertices, by GeographicLib (as GeodSolve -e 1 0 -i prints it).
double ReferenceArc(const RtSphHexDGGS& g, int v1, int v2) {
  const GeographicLib::Geodesic sphere(1, 0);
  double s12;
  // On a sphere of radius 1 the geodesic length s12 is also the angle in radians, so it compares
  // directly with GreatCircleDistance.
  sphere.Inverse(Degrees(g.vertexPoints[v1].phi), Degrees(g.vertexPoints[v1].lambda),
                 Degrees(g.vertexPoints[v2].phi), Degrees(g.vertexPoints[v2].lambda), s12);
  return s12;
}

std::shared_ptr<IProjection> MakeRTDGGS() { return OnSphere(*GetRTDGGS()); }
std::shared_ptr<IProjection> MakeSnyder() { return OnSphere(*GetSnyderRhombicTriacontahedron()); }

// The geographic point of a shifted-frame vector (the grid's longitudes are 144 degrees west).
SphericalCycle Geographic(const Vector3& v) {
  // Callers pass sums of vertex vectors, which are not of unit length, so the length is divided
  // out first.
  const Spherical s(v / v.Length());
  // 0.8 pi is 144 degrees. A shifted longitude of 100 becomes 244 and wraps to -116. One
  // subtraction is enough for an input within +-180 degrees, as the sum is then at most 324.
  double lambda = s.lambda + 0.8 * M_PI;
  if (lambda > M_PI) lambda -= 2 * M_PI;
  return SphericalCycle(s.phi, lambda, 0, 0);
}

void ExpectNear(const Vector2& got, const Vector2& want, double tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

// Points well inside the slices: the centroids and the points half way from them to the apex,
// leaving out those on the meridian of +-180 degrees, where a step leaves the domain.
std::vector<SphericalCycle> SliceInteriors() {
  const RtSphHexDGGS& g = GetUnitRtSphHexDGGS();
  std::vector<SphericalCycle> points;
  for (const RtSlice& s : g.slices) {
    // The sum of the three corners points inside the slice and needs no scaling here, because
    // Geographic normalises it. For the second point c is normalised first, so that centroid and
    // apex weigh the same and the sum points half way between them.
    const Vector3 c = s.vectors[0] + s.vectors[1] + s.vectors[2];
    for (const SphericalCycle& p : {Geographic(c), Geographic(c / c.Length() + s.vectors[0])})
      if (std::fabs(p.lambda) < M_PI - 1e-3) points.push_back(p);
  }
  return points;
}

// The area scale of the projection at s, from central differences: the determinant of the partial
// derivatives, divided by the cos(phi) of the sphere's area element. An equal-area projection on
// the unit sphere gives 1. The four neighbours at distance h must fall in the same smooth piece of
// the map as s, and s must not be a pole, where the cosine vanishes.
double JacobianOverCos(const IProjection& p, const SphericalCycle& s) {
  const double h = 1e-6;
  const Vector2 e = p(SphericalCycle(s.phi, s.lambda + h)), w = p(SphericalCycle(s.phi, s.lambda - h));
  const Vector2 n = p(SphericalCycle(s.phi + h, s.lambda)), so = p(SphericalCycle(s.phi - h, s.lambda));
  const double xl = (e.x - w.x) / (2 * h), yl = (e.y - w.y) / (2 * h);
  const double xp = (n.x - so.x) / (2 * h), yp = (n.y - so.y) / (2 * h);
  return std::fabs(xl * yp - xp * yl) / std::cos(s.phi);
}

}  // namespace

// ===========================================================================
// The grid

TEST(RhombicTriacontahedronGridTest, Constants) {
  const RTDGGSConstants& c = CC();
  // a is the side of the plane rhombus with diagonals D and d: sqrt(0.58213^2 + 0.35978^2) =
  // 0.68434.
  EXPECT_NEAR(c.a, 0.6843398147626526, 1e-15);
  EXPECT_NEAR(c.D, 1.1642684332306714, 1e-15);
  EXPECT_NEAR(c.d, 0.7195574637651425, 1e-15);
  // This equals D / 2, half the long diagonal.
  EXPECT_NEAR(GetScaleDown(), 0.5821342166153357, 1e-16);
  EXPECT_NEAR(c.D / c.d, kGolden, 1e-15);
  // 30 faces of area D d / 2 cover the unit sphere.
  EXPECT_NEAR(30 * c.D * c.d / 2, 4 * M_PI, 1e-13);
  // GeodSolve -e 1 0 -i on vertices 0, 1 (edge) and 1, 2 (short diagonal) prints these.
  EXPECT_NEAR(c.E, 0.6523581397843681, 1e-13);
  EXPECT_NEAR(c.Ds, 0.7297276562269662, 1e-13);
  EXPECT_NEAR(std::cos(c.E), 0.7946544722917662, 1e-15);
}

TEST(RhombicTriacontahedronGridTest, ArcsAndAreasAgreeWithGeographicLib) {
  const RtSphHexDGGS& g = GetUnitRtSphHexDGGS();
  for (const RtRhface& f : g.faces) {
    const auto& v = f.vertices;
    SCOPED_TRACE(f.faceNumber);
    // Vertices 0 and 3 are the ends of the long diagonal, 1 and 2 those of the short one, so the
    // way round the rhombus is 0, 1, 3, 2. The order 0, 1, 2, 3 would cross itself.
    EXPECT_NEAR(SphericalArea(g, {v[0], v[1], v[3], v[2]}), 4 * M_PI / 30, 1e-12);
    EXPECT_NEAR(SphericalArea(g, {v[0], v[1], v[2]}), M_PI / 15, 1e-12);
    EXPECT_NEAR(SphericalArea(g, {v[3], v[2], v[1]}), M_PI / 15, 1e-12);
    // The four edges each join an end of the long diagonal (0 or 3) to an end of the short one (1
    // or 2).
    for (auto [a, b] : {std::pair{0, 1}, {0, 2}, {3, 1}, {3, 2}})
      EXPECT_NEAR(ReferenceArc(g, v[a], v[b]), 0.6523581397843681, 1e-13);
    EXPECT_NEAR(ReferenceArc(g, v[1], v[2]), 0.7297276562269662, 1e-13);
    EXPECT_NEAR(GreatCircleDistance(f.vectors[1], f.vectors[2]), 0.7297276562269662, 1e-13);
  }
}

TEST(RhombicTriacontahedronGridTest, FaceRotationsPutTheLongDiagonalOnTheEquator) {
  const RtSphHexDGGS& g = GetUnitRtSphHexDGGS();
  // These are the half diagonals as arcs. Twice 20.9052 degrees is 0.72973 radians, the short
  // diagonal Ds, and cos(31.7175) * cos(20.9052) = 0.79465 is the cosine of the edge E, by the
  // right triangle at the face centre.
  const double gDeg = Degrees(std::atan(1 / kGolden)), g3Deg = Degrees(std::atan(1 / (kGolden * kGolden)));
  EXPECT_NEAR(gDeg, 31.7175, 1e-4);
  EXPECT_NEAR(g3Deg, 20.9052, 1e-4);
  for (const RtRhface& f : g.faces) {
    SCOPED_TRACE(f.faceNumber);
    // After the rotation the face centre is the origin of latitude and longitude: vertex 3 lies
    // east, vertex 0 west and vertex 2 north of it.
    const SphericalCycle v3 = (*f.rotation)(SphericalCycle(f.points[3]));
    const SphericalCycle v2 = (*f.rotation)(SphericalCycle(f.points[2]));
    const SphericalCycle v0 = (*f.rotation)(SphericalCycle(f.points[0]));
    EXPECT_NEAR(Degrees(v3.phi), 0, 1e-9);
    EXPECT_NEAR(Degrees(v3.lambda), gDeg, 1e-9);
    EXPECT_NEAR(Degrees(v2.phi), g3Deg, 1e-9);
    EXPECT_NEAR(Degrees(v2.lambda), 0, 1e-9);
    EXPECT_NEAR(Degrees(v0.lambda), -gDeg, 1e-9);
  }
}

TEST(RhombicTriacontahedronGridTest, EveryPointHasASlice) {
  const RtSphHexDGGS& g = GetUnitRtSphHexDGGS();
  // A count over the 251 * 400 grid points, both poles included, gives one failure in place of one
  // for each point.
  int missing = 0;
  for (int i = 0; i <= 250; ++i)
    for (int j = 0; j < 400; ++j)
      if (RTForwISlice(g, Spherical((-90 + 0.72 * i) * kDeg, (-180 + 0.9 * j) * kDeg)) < 0) ++missing;
  EXPECT_EQ(missing, 0);
  // A slice's own centroid is found in that slice.
  for (const RtSlice& s : g.slices) {
    const Spherical c(s.vectors[0] + s.vectors[1] + s.vectors[2]);
    EXPECT_EQ(RTForwISlice(g, c), s.sliceNumber);
  }
  // With every plane triple that of slice 0, a point far from it has no slice.
  RtSphHexDGGS one = g;
  // Only the copy is changed; the shared unit grid must stay intact for the other tests. As all
  // triples are now equal, the centroid of slice 0 fits every one of them and the lowest number is
  // expected, while the opposite point fits none and gives -1.
  one.planes.fill(g.planes[0]);
  const Vector3 c0 = g.slices[0].vectors[0] + g.slices[0].vectors[1] + g.slices[0].vectors[2];
  EXPECT_EQ(RTForwISlice(one, Spherical(c0)), 0);
  EXPECT_EQ(RTForwISlice(one, Spherical(-c0)), -1);
}

TEST(RhombicTriacontahedronGridTest, GreatCircleDistance) {
  const Vector3 v(Spherical(0.3, -1.2));
  EXPECT_EQ(GreatCircleDistance(v, v), 0);
  EXPECT_NEAR(GreatCircleDistance(Vector3(1, 0, 0), Vector3(0, 1, 0)), M_PI / 2, 1e-15);
  // A try block is used because the message is checked as well as the type; ADD_FAILURE reports
  // the case where nothing is thrown.
  try {
    // A relative difference of 1e-12 in length must be refused, whereas the last-bit differences
    // of the pair below must be accepted, so the tolerance has to lie between the two.
    GreatCircleDistance(v, v * (1 + 1e-12));
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "S and E are not in the same sphere!");
  }
  // Two one-way vectors whose lengths differ in the last bits: the cosine rounds to just
  // past 1, and the angle is still 0.
  const Vector3 s(0.779874110163621, 0.08438932445279672, 0.6202215847702343);
  const Vector3 e(0.7798741101636215, 0.08438932445279677, 0.6202215847702344);
  // This repeats the law of cosines to prove that the chosen pair really rounds past 1. Without it
  // the next check could pass without reaching the case, in which an unclamped acos would return
  // NaN.
  EXPECT_GT((s.LengthSquared() + e.LengthSquared() - (s - e).LengthSquared()) / (2 * s.Length() * e.Length()), 1);
  EXPECT_EQ(GreatCircleDistance(s, e), 0);
  // Rounding past 1 next to a vertex stays a number.
  const RtSphHexDGGS& g = GetUnitRtSphHexDGGS();
  for (int i = 0; i < 32; ++i) {
    const Spherical p = g.vertexPoints[i];
    // nextafter moves the latitude by one representable step towards the equator, the smallest
    // change that still gives a different point.
    const Vector3 near(Spherical(std::nextafter(p.phi, 0.0), p.lambda));
    EXPECT_FALSE(std::isnan(GreatCircleDistance(g.vertexVectors[i], near))) << i;
  }
}

// ===========================================================================
// The net

TEST(RhombicTriacontahedronNetTest, CornersAndCentres) {
  const RtSphHexDGGS& g = GetUnitRtSphHexDGGS();
  // In a face's own frame corner 0 is the left end of the long diagonal, 1 the top, 2 the right
  // end and 3 the bottom. Face 5 starts at the origin, so its corner 2 is at (D, 0), the point
  // which faces 0 and 10 share below.
  ExpectNear(g.netCorners[5][0], Vector2(0, 0), 1e-15, "5,0");
  ExpectNear(g.netCorners[19][1], Vector2(7.018052, -0.359779), 1e-6, "19,1");
  ExpectNear(g.netCorners[26][2], Vector2(2.574367, -2.082707), 1e-6, "26,2");
  ExpectNear(g.netCorners[0][2], Vector2(1.164268, 0), 1e-6, "0,2");
  ExpectNear(g.netCorners[0][2], g.netCorners[10][0], 1e-14, "0,2 = 10,0");
  ExpectNear(g.netCorners[10][3], g.netCorners[5][3], 1e-14, "10,3 = 5,3");
  const struct {
    int face;
    double x, y;
  } centres[] = {{5, 0.582134, 0},         {0, 0.903930, 0.520677},   {10, 0.903930, -0.520677},
                 {20, 1.225726, -1.041353}, {11, 1.547522, -0.520677}, {25, 1.547522, -1.562030},
                 {29, 6.696256, -1.562030}};
  for (const auto& c : centres) ExpectNear(g.netCentres[c.face], Vector2(c.x, c.y), 1e-6, std::to_string(c.face));
  const double D = CC().D, d = CC().d;
  for (int f = 0; f < 30; ++f) {
    // PlaceFace takes an offset from the face centre in the face's own frame and returns net
    // coordinates.
    ExpectNear(g.PlaceFace(f, -D / 2, 0), g.netCorners[f][0], 1e-15, "corner 0 of " + std::to_string(f));
    ExpectNear(g.PlaceFace(f, 0, d / 2), g.netCorners[f][1], 1e-15, "corner 1 of " + std::to_string(f));
    for (const auto& k : g.netCorners[f]) {
      // The limits are the extreme corners widened in the last digit: corner 1 of face 19 has x =
      // 7.018052, and the limit is 7.018053.
      EXPECT_GE(k.x, -1e-12);
      EXPECT_LE(k.x, 7.018053);
      EXPECT_GE(k.y, -2.082708);
      EXPECT_LE(k.y, 1.041354);
    }
    // Slice coordinates go there and back.
    for (int h = 0; h < 2; ++h) {
      // Face f owns slices 2f and 2f + 1, so face 19 has 38 and 39. Unequal coordinates of
      // opposite sign show up a swapped axis or a lost sign in one of the directions.
      const Vector2 xy(0.1, -0.05);
      ExpectNear(g.transformBack(2 * f + h, g.transform(2 * f + h, xy)), xy, 1e-14, "slice");
    }
    // The apex of each slice lands on its corner: V0 = corner 0, V3 = corner 2.
    ExpectNear(g.transform(2 * f, Vector2(D / 2, 0)), g.netCorners[f][0], 1e-15, "apex 0");
    ExpectNear(g.transform(2 * f + 1, Vector2(D / 2, 0)), g.netCorners[f][2], 1e-15, "apex 1");
  }
}

TEST(RhombicTriacontahedronNetTest, OutlineIsClosedClockwiseAndEnclosesTheSphere) {
  const auto p = MakeRTDGGS();
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 63u);
  EXPECT_EQ(ClosedOutlineCurves(*p), 63u);
  double twiceArea = 0;
  int zeroLength = 0;
  for (const auto& c : curves) {
    const Vector2 a = c->F(UnitInterval(0)), b = c->F(UnitInterval(1));
    // The shoelace sum: over a closed ring of straight pieces, the cross products of start and end
    // add up to twice the signed area, negative when clockwise. It holds only if each curve starts
    // where the one before it ended.
    twiceArea += a.Cross(b);
    const double length = (b - a).Length();
    if (length < 1e-12)
      ++zeroLength;
    else
      EXPECT_NEAR(length, CC().a, 1e-12);
  }
  EXPECT_NEAR(twiceArea / 2, -4 * M_PI, 1e-12);
  // The other 62 curves are face edges: 30 faces have 120, and joining them into one piece along
  // 29 shared edges uses up 58.
  EXPECT_EQ(zeroLength, 1);
}

// ===========================================================================
// RTDGGS

TEST(RTDGGSTest, ReferencePointsAndInverse) {
  const auto p = MakeRTDGGS();
  const struct {
    double phi, lambda, x, y;
  } rows[] = {{45, 30, 4.36865, 0.22748}, {-60, -100, 1.59241, -1.62360}, {30, -45, 3.01606, -0.02339}};
  for (const auto& r : rows) {
    const std::string what = std::to_string(r.phi) + " " + std::to_string(r.lambda);
    // At takes degrees. Below, the same call operator applied to a Vector2 runs the inverse.
    const Vector2 v = At(*p, r.phi, r.lambda);
    // The table has five decimals, hence a tolerance of 5e-6.
    ExpectNear(v, Vector2(r.x, r.y), 5e-6, what);
    const SphericalCycle back = (*p)(v);
    EXPECT_NEAR(Degrees(back.phi), r.phi, 1e-9) << what;
    EXPECT_NEAR(Degrees(back.lambda), r.lambda, 1e-9) << what;
  }
  // 58.2825 is 90 - 31.7175: the centre of face 0 lies half a long diagonal from the pole, on the
  // grid's zero meridian, 144 degrees west.
  ExpectNear(At(*p, 58.2825, -144), Vector2(0.903930, 0.520677), 5e-6, "face 0 centre");
  // On the meridian edge between faces 10 and 19 the nudge picks face 10.
  ExpectNear(At(*p, 10, 180), Vector2(0.58342, -0.37408), 5e-6, "10, 180");
  const auto& g = As<RTDGGS>(p).Grid();
  const Vector2 edge = At(*p, 10, 180);
  // The rhombus is tested as two triangles split along the short diagonal, from corner 1 to corner
  // 3.
  EXPECT_TRUE(PointInTriangle({g.netCorners[10][0], g.netCorners[10][1], g.netCorners[10][3]}, edge) ||
              PointInTriangle({g.netCorners[10][1], g.netCorners[10][2], g.netCorners[10][3]}, edge));
}

TEST(RTDGGSTest, CentresAndVerticesGoToTheNet) {
  const auto p = MakeRTDGGS();
  const RtSphHexDGGS& g = GetUnitRtSphHexDGGS();
  for (int f = 0; f < 30; ++f) {
    ExpectNear((*p)(Geographic(Vector3(g.faces[f].centre))), g.netCentres[f], 1e-9, "centre " + std::to_string(f));
  }
  // A point one ulp from a degree-5 vertex lands on a corner of that vertex.
  for (int v : {6, 7, 21, 24}) {
    SphericalCycle s = Geographic(g.vertexVectors[v]);
    s.phi = std::nextafter(s.phi, 0.0);
    const Vector2 xy = (*p)(s);
    // Starting from infinity makes the check fail if no face has the vertex. The minimum runs over
    // all faces because a vertex can have several images in the net. Degree-5 vertices end long
    // diagonals, so a match has j = 0 or 3, which are corners 0 and 2.
    double best = INFINITY;
    for (const RtRhface& f : g.faces)
      for (int j = 0; j < 4; ++j)
        if (f.vertices[j] == v) best = std::min(best, (xy - g.netCorners[f.faceNumber][j == 0 ? 0 : 2]).Length());
    EXPECT_LT(best, 1e-7) << v;
  }
  // The pole goes to corner 0 of one of faces 0 to 4.
  const Vector2 pole = At(*p, 90, 10);
  double best = INFINITY;
  for (int f = 0; f < 5; ++f) best = std::min(best, (pole - g.netCorners[f][0]).Length());
  EXPECT_LT(best, 1e-7);
}

TEST(RTDGGSTest, NoPointOutsideTheNetOrTheDomain) {
  const auto p = MakeRTDGGS();
  // The net spans x from 0 to 7.018 and y from -2.083 to 1.041, so (-1, 0) and (3, 2) are outside;
  // NaN must give no location either, and must not throw.
  for (const Vector2& v : {Vector2(-1, 0), Vector2(vrm::Nan, 0), Vector2(0, vrm::Nan), Vector2(3, 2)}) {
    SphericalCycle s;
    EXPECT_NO_THROW(s = (*p)(v));
    EXPECT_TRUE(NoLocationAt(s)) << v.x << " " << v.y;
  }
  // Latitude 2 exceeds pi / 2 and longitude 4 exceeds pi. A NaN in the third component alone must
  // also lead to no point.
  for (const auto& s : {SphericalCycle(2, 0), SphericalCycle(0, 4), SphericalCycle(vrm::Nan, 0),
                        SphericalCycle(0, 0, vrm::Nan)})
    EXPECT_TRUE(NoPointAt((*p)(s)));
}

TEST(RTDGGSTest, RoundTripGridAndCopies) {
  const auto p = MakeRTDGGS();
  const auto clone = p->Clone();
  const RTDGGS copy(As<RTDGGS>(p));
  for (int i = -8; i <= 8; ++i)
    for (int j = -17; j <= 17; ++j) {
      // The odd fractions keep the samples off round meridians and parallels, and the ranges stop
      // short of the poles and of +-180 degrees, where an edge point could come back under another
      // longitude.
      const SphericalCycle s((i * 10 + 0.37) * kDeg, (j * 10 + 0.41) * kDeg);
      const Vector2 v = (*p)(s);
      // Exact equality is meant: a clone or copy must run the same arithmetic as its source, down
      // to the last bit.
      EXPECT_EQ((*clone)(s), v);
      EXPECT_EQ(copy(s), v);
      const SphericalCycle back = (*p)(v);
      EXPECT_NEAR(back.phi, s.phi, 1e-10) << i << " " << j;
      EXPECT_NEAR(back.lambda, s.lambda, 1e-10) << i << " " << j;
    }
  EXPECT_EQ(ClosedOutlineCurves(*clone), 63u);
}

// ===========================================================================
// Snyder rhombic triacontahedron

TEST(SnyderRhombicTriacontahedronTest, ReferencePoints) {
  const auto p = MakeSnyder();
  const struct {
    double phi, lambda, x, y;
  } rows[] = {{45, 30, 4.36846, 0.22760},
              {-60, -100, 1.59240, -1.62308},
              {30, -45, 3.01474, -0.02298},
              {10, 180, 7.01672, -0.37451}};
  for (const auto& r : rows)
    ExpectNear(At(*p, r.phi, r.lambda), Vector2(r.x, r.y), 5e-6,
               std::to_string(r.phi) + " " + std::to_string(r.lambda));
  // The meridian edge goes to face 19 here.
  const auto& g = As<SnyderRhombicTriacontahedron>(p).Grid();
  // RTDGGS puts this same point at x = 0.58342, and here it is at 7.01672: the two images of the
  // edge lie at opposite ends of the net.
  const Vector2 edge = At(*p, 10, 180);
  EXPECT_TRUE(PointInTriangle({g.netCorners[19][0], g.netCorners[19][1], g.netCorners[19][3]}, edge) ||
              PointInTriangle({g.netCorners[19][1], g.netCorners[19][2], g.netCorners[19][3]}, edge));
}

TEST(SnyderRhombicTriacontahedronTest, CentresAndVerticesGoToTheNet) {
  const auto p = MakeSnyder();
  const RtSphHexDGGS& g = GetUnitRtSphHexDGGS();
  for (int f = 0; f < 30; ++f) {
    const std::string what = std::to_string(f);
    ExpectNear((*p)(Geographic(Vector3(g.faces[f].centre))), g.netCentres[f], 1e-9, "centre " + what);
    // Each vertex, approached from inside the face, lands on its corner.
    const int corner[4] = {0, 3, 1, 2};
    for (int j = 0; j < 4; ++j) {
      // The tiny push towards the centre can be lost in rounding and leave the point to a
      // neighbouring face, so the search below accepts the vertex's corner in any face that has
      // it.
      const Vector3 inside = g.faces[f].vectors[j] + Vector3(g.faces[f].centre) * 1e-12;
      const Vector2 xy = (*p)(Geographic(inside));
      double best = INFINITY;
      for (const RtRhface& o : g.faces)
        for (int k = 0; k < 4; ++k)
          if (o.vertices[k] == g.faces[f].vertices[j])
            best = std::min(best, (xy - g.netCorners[o.faceNumber][corner[k]]).Length());
      EXPECT_LT(best, 1e-6) << what << " vertex " << j;
    }
  }
}

TEST(SnyderRhombicTriacontahedronTest, SeriesAgreesWithTheClosedFormNearTheShortDiagonal) {
  const auto p = MakeSnyder();
  const auto& s = As<SnyderRhombicTriacontahedron>(p);
  const RtSphHexDGGS& g = GetUnitRtSphHexDGGS();
  using S = SnyderRhombicTriacontahedron::Series;
  for (int f : {0, 7, 13, 26}) {
    const Vector3 O(g.faces[f].centre), V2 = g.faces[f].vectors[2], V3 = g.faces[f].vectors[3];
    // Azimuths about 1.4142e-4 from the short diagonal, on both sides of the switch.
    for (double t : {0.3, 0.7})
      for (double e : {1.2e-4, 1.40e-4, 1.43e-4, 1.6e-4}) {
        // t sets the distance from the centre and cancels in the azimuth, which is about 0.884 e:
        // 1.2e-4 gives 1.06e-4, and 1.6e-4 gives 1.414e-4.
        const Vector3 v = O + (V2 - O) * t + (V3 - O) * (e * t * 0.6);
        const SphericalCycle q = Geographic(v);
        // Always and Never force one branch each for the same point, overriding the switch on
        // azimuth, so the two formulas can be compared where either may be used.
        const Vector2 series = s.Forward(q, S::Always), closed = s.Forward(q, S::Never);
        ExpectNear(series, closed, 1e-12, std::to_string(f) + " " + std::to_string(e));
      }
  }
}

TEST(SnyderRhombicTriacontahedronTest, NumericalInverseRoundTrips) {
  const auto p = MakeSnyder();
  for (int i = -2; i <= 2; ++i)
    for (int j = -3; j <= 3; ++j) {
      const SphericalCycle s((i * 30 + 3.7) * kDeg, (j * 50 + 4.1) * kDeg);
      // The inner call projects, and the outer one, given a Vector2, inverts.
      const SphericalCycle back = (*p)((*p)(s));
      EXPECT_NEAR(back.phi, s.phi, 1e-9) << i << " " << j;
      EXPECT_NEAR(back.lambda, s.lambda, 1e-9) << i << " " << j;
    }
}

// ===========================================================================
// Both

TEST(RhombicTriacontahedronTest, BothKeepArea) {
  // The points are slice interiors because the differences would be meaningless across a slice
  // border or a cut of the net.
  for (const auto& p : {MakeRTDGGS(), MakeSnyder()})
    for (const SphericalCycle& s : SliceInteriors()) EXPECT_NEAR(JacobianOverCos(*p, s), 1, 1e-5) << s;
}

TEST(RhombicTriacontahedronTest, DescriptorsAreUnregistered) {
  const CatalogueRow rows[] = {{GetRTDGGS(), "RTDGGS", "RTDGGS", "", 9, 0},
                               {GetSnyderRhombicTriacontahedron(), "Snyder rhombic triacontahedron",
                                "rhombic triacontahedron", "Snyder equal-area polyhedra", 8, 0}};
  for (const CatalogueRow& r : rows) {
    const ProjectionFactoryPtr f = ExpectCatalogueEntry(r);
    // The test must stop here on null, as the next lines dereference the factory.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Equatorial);
    EXPECT_EQ(f->GetAspect()->GetAspectDatum()->Kind(), DatumModels::Spherical);
  }
  for (const char* name : {"RTDGGS", "Snyder rhombic triacontahedron"}) {
    try {
      // The lookup by name must fail although the getters above work; the error code is checked
      // too, hence the try block.
      GetNamedProjection(UTF8String(name));
      ADD_FAILURE() << name;
    } catch (const ProjectionManagerError& e) {
      EXPECT_EQ(e.Code(), 1u) << name;
    }
  }
}
