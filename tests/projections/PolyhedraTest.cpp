// The regular-polyhedron library: the constants, the five solids against their
// closed forms, the vertex matrices and gnomonic faces, face picking, the
// unrolled point-in-polygon tests, the face maps and the nets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "PlanePolygon.h"
#include "Polyhedra.h"
#include "PolyhedronChecks.h"

using namespace polyhedron_checks;

namespace {

// Every check on the solids reads them from Solids(), whose order (tetrahedron, cube, octahedron,
// dodecahedron, icosahedron) is also the row order of the local expectation tables, so a table and
// the list must change together. From a solid's face list the tests derive distinct vertices,
// edges and face centres, and compare these with independent closed forms. The same faces then
// serve as the reference for picking, for the vertex matrices and for the flat nets. Face 0 is
// centred on the north pole, and the matrices, the gnomonic polygons and the nets all use it as
// their common frame. Vectors are rows multiplied from the left, angles are radians, and kDeg
// converts the degree tables.
constexpr double kDeg = M_PI / 180;

// Longitudes differ by whole turns only.
double LongitudeGap(double a, double b) { return std::fabs(std::remainder(a - b, 2 * M_PI)); }

// A small fixed-seed generator of points uniform on the sphere.
struct Points {
  // The state must not be zero, because shifts and exclusive-ors of zero give zero for ever. Each
  // new Points object starts from this seed, so a failing point comes up again on the next run.
  uint64_t state = 88172645463325252ull;
  // Three xorshift steps advance the state. Dropping the low 11 of 64 bits leaves 53, which a
  // double holds exactly, and the factor 2^-53 brings the result into [0, 1), with 1 never
  // reached.
  double Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return double(state >> 11) * 0x1p-53;
  }
  // Equal areas of the sphere have equal extents in z, so z = 2u - 1 is drawn evenly and the
  // latitude is its arc sine. Drawing the latitude evenly would crowd the points at the poles.
  Spherical Sphere() { return Spherical(std::asin(2 * Next() - 1), M_PI * (2 * Next() - 1)); }
};

}  // namespace

// ---- constants ----

TEST(PolyhedraTest, Constants) {
  // The roots and the golden ratio are compared without tolerance, so even a change in the last
  // bit fails.
  EXPECT_EQ(poly::Sqrt2(), 1.4142135623730951);
  EXPECT_EQ(poly::Sqrt3(), 1.7320508075688772);
  EXPECT_EQ(poly::Sqrt5(), 2.23606797749979);
  EXPECT_EQ(poly::Phi(), 1.618033988749895);

  const struct {
    double (*angle)();
    double degrees;
  } angles[] = {{poly::Eighteen, 18},   {poly::Thirty, 30},         {poly::ThirtySix, 36},    {poly::FortyFive, 45},
                {poly::FiftyFour, 54},  {poly::Sixty, 60},          {poly::SeventyTwo, 72},   {poly::OneOhEight, 108},
                {poly::OneTwenty, 120}, {poly::OneThirtyFive, 135}, {poly::OneFortyFour, 144}};
  // The tolerance is less than one step between neighbouring doubles from 2 to 4 (4.4e-16), so
  // 120, 135 and 144 degrees must equal the product exactly, while the smaller angles may be off
  // by a step or more.
  for (const auto& a : angles) EXPECT_NEAR(a.angle(), a.degrees * kDeg, 4e-16) << a.degrees;

  // The corner latitudes; the dual pairs agree to the last bit or two.
  const struct {
    double (*latitude)();
    double radians;
  } latitudes[] = {{poly::TetraCornerLatitude, 0.3398369094541219},  {poly::OctaCornerLatitude, 0.6154797086703874},
                   {poly::CubeCornerLatitude, 0.6154797086703874},   {poly::DodecaCornerLatitude, 0.9184381870105285},
                   {poly::IcosaMidEdgeLatitude, 1.2059324986814137}, {poly::IcosaCornerLatitude, 0.9184381870105283}};
  // For 1.2059 neighbouring doubles lie 2.2e-16 apart, so this allows one step there, and two for
  // the values between 0.5 and 1.
  for (const auto& l : latitudes) EXPECT_NEAR(l.latitude(), l.radians, 2.3e-16) << l.radians;
  EXPECT_NEAR(poly::TetraCornerLatitude(), std::asin(1.0 / 3), 1e-15);
  EXPECT_NEAR(poly::CubeCornerLatitude(), std::atan(M_SQRT1_2), 1e-15);
  EXPECT_NEAR(poly::DodecaCornerLatitude(), std::asin(std::sqrt((5 + 2 * std::sqrt(5.0)) / 15)), 1e-15);
  // The cosine of an icosahedron face's angular inradius.
  EXPECT_NEAR(std::sin(poly::IcosaMidEdgeLatitude()), std::cos(20.9051574 * kDeg), 1e-9);

  const struct {
    double (*sine)();
    double (*cosine)();
    double degrees;
  } sines[] = {{poly::Sin18, poly::Cos18, 18},    {poly::Sin36, poly::Cos36, 36},    {poly::Sin45, poly::Cos45, 45},
               {poly::Sin54, poly::Cos54, 54},    {poly::Sin60, poly::Cos60, 60},    {poly::Sin72, poly::Cos72, 72},
               {poly::Sin108, poly::Cos108, 108}, {poly::Sin120, poly::Cos120, 120}, {poly::Sin135, poly::Cos135, 135},
               {poly::Sin144, poly::Cos144, 144}};
  for (const auto& s : sines) {
    EXPECT_NEAR(s.sine(), std::sin(s.degrees * kDeg), 3e-16) << s.degrees;
    EXPECT_NEAR(s.cosine(), std::cos(s.degrees * kDeg), 3e-16) << s.degrees;
  }
}

TEST(PolyhedraTest, Rotations) {
  // The first two entries are the image of (1, 0) and the last two that of (0, 1): a clockwise
  // quarter turn sends (1, 0) to (0, -1) and (0, 1) to (1, 0).
  EXPECT_EQ(poly::CW90(), Matrix22(0, -1, 1, 0));
  EXPECT_EQ(poly::CCW90(), Matrix22(0, 1, -1, 0));
  EXPECT_EQ(poly::CCW180(), Matrix22(-1, 0, 0, -1));
  EXPECT_EQ(poly::Identity(), Matrix22(1, 0, 0, 1));
  EXPECT_EQ(poly::CW18(), Matrix22(0.9510565162951535, -0.3090169943749474, 0.3090169943749474, 0.9510565162951535));

  const struct {
    const Matrix22& cw;
    const Matrix22& ccw;
    double degrees;
  } pairs[] = {
      {poly::CW18(), poly::CCW18(), 18},    {poly::CW30(), poly::CCW30(), 30},    {poly::CW36(), poly::CCW36(), 36},
      {poly::CW45(), poly::CCW45(), 45},    {poly::CW54(), poly::CCW54(), 54},    {poly::CW60(), poly::CCW60(), 60},
      {poly::CW72(), poly::CCW72(), 72},    {poly::CW90(), poly::CCW90(), 90},    {poly::CW108(), poly::CCW108(), 108},
      {poly::CW120(), poly::CCW120(), 120}, {poly::CW135(), poly::CCW135(), 135}, {poly::CW144(), poly::CCW144(), 144},
      {poly::CW150(), poly::CCW150(), 150}};
  for (const auto& r : pairs) {
    SCOPED_TRACE(r.degrees);
    const double t = r.degrees * kDeg;
    // Clockwise with y up: (1, 0) goes below the x axis.
    const Vector2 cw = Vector2(1, 0) * r.cw, ccw = Vector2(1, 0) * r.ccw;
    EXPECT_NEAR(cw.x, std::cos(t), 3e-16);
    EXPECT_NEAR(cw.y, -std::sin(t), 3e-16);
    EXPECT_NEAR(ccw.x, std::cos(t), 3e-16);
    EXPECT_NEAR(ccw.y, std::sin(t), 3e-16);
    // Turning an arbitrary vector there and back shows that the two matrices of a pair undo each
    // other, also for a vector off the axes.
    const Vector2 back = Vector2(0.3, -0.7) * r.cw * r.ccw;
    EXPECT_NEAR(back.x, 0.3, 1e-15);
    EXPECT_NEAR(back.y, -0.7, 1e-15);
  }
}

// ---- the solids ----

TEST(PolyhedraTest, SolidsAgainstClosedForms) {
  // In degrees these are about 19.47, 48.19, 26.57 and 37.76. The first three are latitudes of
  // face centres; d is the longitude by which icosahedron centres stand to either side of a
  // symmetry meridian, as in -120 + d = -82.24 for face 3.
  const double a13 = std::asin(1.0 / 3) / kDeg, a5 = std::asin(std::sqrt(5.0) / 3) / kDeg, t12 = std::atan(0.5) / kDeg,
               d = std::acos(std::sqrt(10.0) / 4) / kDeg;
  using Centres = std::vector<std::pair<double, double>>;  // latitude, longitude in degrees
  const struct {
    unsigned vertices, edges;
    double dihedral;
    // The position in this list is the face number, so it pins the numbering of the faces as well
    // as their places.
    Centres centres;
  } expected[] = {
      {4, 6, std::acos(1.0 / 3), {{90, 0}, {-a13, 0}, {-a13, -120}, {-a13, 120}}},
      {8, 12, M_PI / 2, {{90, 0}, {0, 90}, {0, 0}, {0, -90}, {0, 180}, {-90, 0}}},
      {6,
       12,
       std::acos(-1.0 / 3),
       {{90, 0}, {a13, -120}, {-a13, 180}, {a13, 120}, {a13, 0}, {-a13, -60}, {-90, 0}, {-a13, 60}}},
      {20,
       30,
       std::acos(-1 / std::sqrt(5.0)),
       {{90, 0},
        {t12, 0},
        {t12, -72},
        {t12, -144},
        {t12, 144},
        {t12, 72},
        {-t12, -36},
        {-t12, -108},
        {-t12, 180},
        {-t12, 108},
        {-t12, 36},
        {-90, 0}}},
      {12, 30, std::acos(-std::sqrt(5.0) / 3), {{90, 0},         {a5, -120},     {a5, 0},         {a13, -120 + d},
                                                {a13, -d},       {a5, 120},      {a13, -120 - d}, {a13, 120 + d},
                                                {a13, d},        {a13, 120 - d}, {-a13, -60 - d}, {-a13, -180 + d},
                                                {-a13, -60 + d}, {-a13, 60 - d}, {-a13, 180 - d}, {-a13, 60 + d},
                                                {-a5, -60},      {-a5, 180},     {-a5, 60},       {-90, 0}}},
  };
  for (std::size_t n = 0; n < Solids().size(); ++n) {
    const Solid& solid = Solids()[n];
    const auto& e = expected[n];
    SCOPED_TRACE(solid.name);
    const FaceList& faces = solid.faces;
    ASSERT_EQ(faces.size(), e.centres.size());
    const Vertices v = DistinctVertices(faces);
    const std::vector<Edge> edges = EdgesOf(v);
    EXPECT_EQ(v.list.size(), e.vertices);
    EXPECT_EQ(edges.size(), e.edges);
    // Euler's formula for a convex solid, V - E + F = 2; for the cube 8 - 12 + 6. It catches a
    // face list whose corners fail to meet even if the counts above were edited to match.
    EXPECT_EQ(int(v.list.size()) - int(edges.size()) + int(faces.size()), 2);

    for (const Vector3& vertex : v.list) EXPECT_NEAR(vertex.Length(), 1, 1e-15);
    // Face 0 surrounds the north pole, so its corners all share one latitude.
    for (const Vector3& vertex : faces[0]) EXPECT_NEAR(Spherical(vertex).phi, solid.cornerLatitude, 1e-15);
    for (const Edge& edge : edges) {
      // This has to stop the test, since the next check reads both entries.
      ASSERT_EQ(edge.faces.size(), 2u);
      // The face centres point along the outward normals, and the dihedral angle is the supplement
      // of the angle between them. Tetrahedron centres are 109.47 degrees apart, which gives
      // 70.53.
      EXPECT_NEAR(M_PI - Angle(Centre(faces[edge.faces[0]]), Centre(faces[edge.faces[1]])), e.dihedral, 1e-14);
    }

    for (unsigned k = 0; k < faces.size(); ++k) {
      SCOPED_TRACE(k);
      const Vector3 centre = Centre(faces[k]);
      const Spherical c(centre);
      EXPECT_NEAR(c.phi, e.centres[k].first * kDeg, 1e-12);
      // At a pole the longitude is arbitrary, so only the latitude is compared there.
      if (std::fabs(e.centres[k].first) < 90) {
        EXPECT_LT(LongitudeGap(c.lambda, e.centres[k].second * kDeg), 1e-12);
      }
      // Seen from its own centre, each face must have the angular radius that face 0 has about the
      // pole, which is 90 degrees less the corner latitude.
      for (const Vector3& vertex : faces[k]) EXPECT_NEAR(Angle(centre, vertex), M_PI / 2 - solid.cornerLatitude, 1e-12);

      // The vertex matrix carries face k onto face 0 vertex by vertex, and is a rotation.
      const Matrix33 R = solid.vertexMatrix(k);
      // Corner i has to land on corner i, so the order in which a face lists its vertices matters:
      // a face starting at another corner would still cover face 0 but fail here.
      for (std::size_t i = 0; i < faces[k].size(); ++i) {
        const Vector3 w = faces[k][i] * R;
        EXPECT_NEAR((w - faces[0][i]).Length(), 0, 1e-14) << "vertex " << i;
      }
      // The library's Determinant has the opposite of the usual sign.
      EXPECT_NEAR(-Determinant(R), 1, 1e-14);
    }
    const Matrix33 R0 = solid.vertexMatrix(0);
    // Of the nine entries, 0, 4 and 8 are the diagonal, hence i % 4. Face 0 needs no turning, so
    // its matrix is the identity.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(R0[i], i % 4 == 0 ? 1 : 0, 1e-15);
  }
  // The tetrahedron's fourth vertex is the south pole.
  EXPECT_NEAR(poly::GetTetraFaces()[1][2].z, -1, 1e-15);
}

// The orientation of face 0 in every solid: vertices seen from outside run
// clockwise, counter-clockwise for the icosahedron.
TEST(PolyhedraTest, FaceOrientation) {
  for (const Solid& solid : Solids()) {
    const bool icosahedron = std::string(solid.name) == "icosahedron";
    for (unsigned k = 0; k < solid.faces.size(); ++k) {
      const auto& f = solid.faces[k];
      // The cross product of two successive edges is normal to the face. Its dot product with the
      // outward centre is positive when the corners run counter-clockwise seen from outside, and
      // negative when they run clockwise.
      const double turn = (f[1] - f[0]).Cross(f[2] - f[1]).Dot(Centre(f));
      EXPECT_EQ(turn > 0, icosahedron) << solid.name << " face " << k;
    }
  }
}

TEST(PolyhedraTest, GnomonicFaces) {
  const double r = std::sqrt(2.0);
  const struct {
    std::vector<Vector2> polygon;
    std::vector<Vector2> expected;
  } rows[] = {
      {{poly::GetGnomonicTetraFace().begin(), poly::GetGnomonicTetraFace().end()},
       {{0, 2.82843}, {2.44949, -1.41421}, {-2.44949, -1.41421}}},
      {{poly::GetGnomonicCubeFace().begin(), poly::GetGnomonicCubeFace().end()}, {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}}},
      {{poly::GetGnomonicOctaFace().begin(), poly::GetGnomonicOctaFace().end()},
       {{0, r}, {1.22474, -0.70711}, {-1.22474, -0.70711}}},
      {{poly::GetGnomonicDodecaFace().begin(), poly::GetGnomonicDodecaFace().end()},
       {{0.72654, 0.23607}, {0, 0.76393}, {-0.72654, 0.23607}, {-0.44903, -0.61803}, {0.44903, -0.61803}}},
      {{poly::GetGnomonicIcosaFace().begin(), poly::GetGnomonicIcosaFace().end()},
       {{0, 0.76393}, {0.66158, -0.38197}, {-0.66158, -0.38197}}},
  };
  for (std::size_t n = 0; n < std::size(rows); ++n) {
    SCOPED_TRACE(Solids()[n].name);
    const auto& p = rows[n].polygon;
    // The polygons are closed by repeating their first point, while the expected lists leave the
    // repeat out; a triangle therefore has four points here.
    ASSERT_EQ(p.size(), rows[n].expected.size() + 1);
    EXPECT_EQ(p.front(), p.back());
    for (std::size_t i = 0; i < rows[n].expected.size(); ++i) {
      // The expected coordinates are written to five decimals, which sets this tolerance; the
      // comparison with the solid's own vertices below is the tight one.
      EXPECT_NEAR(p[i].x, rows[n].expected[i].x, 1e-5) << i;
      EXPECT_NEAR(p[i].y, rows[n].expected[i].y, 1e-5) << i;
    }
    // Face 0's vertices in the same frame: (y/z, -x/z).
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
      // Any vertex of face 0 may match, because the polygon and the face need not start at the
      // same corner. The division by z is a central projection onto the plane z = 1: a tetrahedron
      // corner at latitude 19.47 degrees lands at radius 1 / tan(19.47) = 2.82843, the first
      // expected point.
      bool found = false;
      for (const Vector3& w : Solids()[n].faces[0]) found |= (Vector2(w.y / w.z, -w.x / w.z) - p[i]).Length() < 1e-14;
      EXPECT_TRUE(found) << i;
    }
  }
}

// ---- face picking ----

TEST(PolyhedraTest, Picking) {
  // The number of the face centred on the south pole. The tetrahedron has a vertex there instead,
  // so its entry only keeps the indices aligned and is not compared.
  const unsigned southPole[] = {0, 5, 6, 11, 19};
  for (std::size_t n = 0; n < Solids().size(); ++n) {
    const Solid& solid = Solids()[n];
    SCOPED_TRACE(solid.name);
    const Vertices v = DistinctVertices(solid.faces);
    for (unsigned k = 0; k < solid.faces.size(); ++k) {
      const Spherical c(Centre(solid.faces[k]));
      EXPECT_EQ(solid.pick(c), k);
      // A longitude wrapped by whole turns picks the same face.
      const Spherical off(c.phi * 0.97, c.lambda + 0.01);
      for (double turn : {-2 * M_PI, 2 * M_PI, 4 * M_PI})
        EXPECT_EQ(solid.pick(Spherical(off.phi, off.lambda + turn)), solid.pick(off)) << k << " " << turn;
    }
    // Any longitude given with the pole must lead to face 0; 0.3 is simply not a special one.
    EXPECT_EQ(solid.pick(Spherical(M_PI / 2, 0.3)), 0u);
    if (n > 0) {
      EXPECT_EQ(solid.pick(Spherical(-M_PI / 2, -1.1)), southPole[n]);
    }
    // A NaN in either coordinate yields face 0, a valid index, so a caller may still use the
    // result to index the face list.
    EXPECT_EQ(solid.pick(Spherical(vrm::Nan, 0)), 0u);
    EXPECT_EQ(solid.pick(Spherical(0, vrm::Nan)), 0u);

    // Points on an edge get one of its two faces, away from the ends.
    for (const Edge& edge : EdgesOf(v))
      for (double t = 0.05; t < 1; t += 0.15) {
        // Seven points are taken, from 0.05 to 0.95 of the arc. Rounding may put such a point on
        // either side of the edge, so both neighbours are accepted, but no third face.
        const unsigned f = solid.pick(Spherical(Slerp(v.list[edge.a], v.list[edge.b], t)));
        EXPECT_TRUE(f == edge.faces[0] || f == edge.faces[1])
            << "edge " << edge.faces[0] << "|" << edge.faces[1] << " at " << t << " gave " << f;
      }
    // A vertex gets a face that holds it.
    for (unsigned i = 0; i < v.list.size(); ++i) {
      const unsigned f = solid.pick(Spherical(v.list[i]));
      // An index past the end must stop the test before it is used to look up the face's vertices.
      ASSERT_LT(f, v.ofFace.size());
      const bool holds = std::find(v.ofFace[f].begin(), v.ofFace[f].end(), i) != v.ofFace[f].end();
      EXPECT_TRUE(holds) << "vertex " << i << " gave face " << f;
    }
    // Any point: the face whose centre is nearest.
    Points random;
    // The generator is created afresh for each solid, so all five are tested with the same 400
    // points.
    for (int i = 0; i < 400; ++i) {
      const Spherical p = random.Sphere();
      const Vector3 u(p);
      unsigned nearest = 0;
      // On a regular solid the region of a face, projected from the centre, is the set of
      // directions nearer to its centre than to any other. This slow search is thus an independent
      // reference for the picker. The strict comparison keeps the lower number on a tie.
      for (unsigned k = 1; k < solid.faces.size(); ++k)
        if (Angle(u, Centre(solid.faces[k])) < Angle(u, Centre(solid.faces[nearest]))) nearest = k;
      EXPECT_EQ(solid.pick(p), nearest) << p.phi << " " << p.lambda;
    }
  }
  // The south pole is the tetrahedron's vertex D, shared by faces 1 to 3.
  EXPECT_NE(poly::PickTetraFace(Spherical(-M_PI / 2, 0)), 0u);
  // The edge between dodecahedron faces 1 and 2 lies on the meridian -36 degrees.
  for (double lat = 12; lat < 52; lat += 4) {
    // That edge runs from latitude 52.62 down to 10.81 degrees, so the samples from 12 to 48 stay
    // clear of its ends, where a third face would join in.
    const unsigned f = poly::PickDodecaFace(Spherical(lat * kDeg, -36 * kDeg));
    EXPECT_TRUE(f == 1 || f == 2) << lat;
  }
}

// The unrolled crossing rule agrees with the general one of the core.
TEST(PolyhedraTest, UnrolledPointInPolygon) {
  const auto& square = poly::GetGnomonicCubeFace();
  const auto& pentagon = poly::GetGnomonicDodecaFace();
  // The core function is given vectors, so the closed polygons are copied, repeated first point
  // included.
  const std::vector<Vector2> squareList(square.begin(), square.end()), pentagonList(pentagon.begin(), pentagon.end());
  Points random;
  for (int i = 0; i < 2000; ++i) {
    // Points fall in a square of half side 1.2 around the face of half side 1, so that both
    // answers occur often.
    const Vector2 p(2.4 * random.Next() - 1.2, 2.4 * random.Next() - 1.2);
    EXPECT_EQ(poly::PointInPolygon(square, p), ::PointInPolygon(squareList, p)) << p.x << " " << p.y;
    // The pentagon's corners lie only 0.76393 from the origin; the factor 0.7 shrinks the sampled
    // square to half side 0.84 to suit it.
    const Vector2 q = p * 0.7;
    EXPECT_EQ(poly::PointInPolygon(pentagon, q), ::PointInPolygon(pentagonList, q)) << q.x << " " << q.y;
  }
  EXPECT_TRUE(poly::PointInPolygon(square, Vector2(0, 0)));
  EXPECT_FALSE(poly::PointInPolygon(square, Vector2(1.01, 0)));
  // The top corner of the pentagon is (0, 0.76393), so 0.7 lies just inside and 0.77 just outside.
  EXPECT_TRUE(poly::PointInPolygon(pentagon, Vector2(0, 0.7)));
  EXPECT_FALSE(poly::PointInPolygon(pentagon, Vector2(0, 0.77)));
  // A NaN coordinate counts as outside.
  EXPECT_FALSE(poly::PointInPolygon(pentagon, Vector2(vrm::Nan, 0)));
}

// ---- face maps and nets ----

TEST(PolyhedraTest, FaceMapScales) {
  const auto one = poly::MakeIcosaFaceMap(1), two = poly::MakeIcosaFaceMap(2);
  for (unsigned k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    // The scale may touch only the translation in m6 and m7. The rotation and the last column must
    // stay the same to the bit, or faces would change size or shape with the scale.
    for (int i : {0, 1, 2, 3, 4, 5, 8}) EXPECT_EQ(two[k][i], one[k][i]);
    // Exact equality is fair because doubling a double causes no rounding.
    EXPECT_EQ(two[k].m6, 2 * one[k].m6);
    EXPECT_EQ(two[k].m7, 2 * one[k].m7);
  }
  // The classes hold the same placements.
  const poly::IcosaFaceMap map(2);
  for (unsigned k = 0; k < 20; ++k) EXPECT_EQ(map[k], two[k]);
  // Rotations are copied with their tiny entries made 0.
  EXPECT_EQ(one[1].m1, 0);
  // With m1 = 0 this is the first row of a half turn: cos 180 = -1 and sin 180 = 0.
  EXPECT_EQ(one[1].m0, -1);
}

TEST(PolyhedraTest, NetOutlines) {
  // For faces of circumradius 1, r3 is the side of the triangle and h half the side of the square.
  const double r3 = std::sqrt(3.0), h = std::sqrt(2.0) / 2;
  // The outlines are for scale 1, where a face has circumradius 1. The closing point is not
  // repeated, and net points in the middle of a straight side are left out: the tetrahedron's net
  // of four triangles is one big triangle with three corners.
  const std::vector<std::vector<Vector2>> expected = {
      {{0, -2}, {-r3, 1}, {r3, 1}},
      {{-2 * h, h},
       {-2 * h, 3 * h},
       {0, 3 * h},
       {0, h},
       {4 * h, h},
       {4 * h, -h},
       {2 * h, -h},
       {2 * h, -3 * h},
       {0, -3 * h},
       {0, -h},
       {-4 * h, -h},
       {-4 * h, h}},
      {{-r3 / 2, 0}, {0, 1.5}, {2 * r3, 1.5}, {1.5 * r3, 0}, {r3 / 2, 0}, {0, -1.5}, {-2 * r3, -1.5}, {-1.5 * r3, 0}},
      {{-0.95106, 0.30902},  {0, 1},
       {0.95106, 0.30902},   {0.58779, -0.80902},
       {0.95106, -1.92705},  {1.31433, -0.80902},
       {2.48990, -0.80902},  {2.85317, -1.92705},
       {3.21644, -0.80902},  {4.39201, -0.80902},
       {4.75528, -1.92705},  {5.70634, -2.61803},
       {5.34307, -3.73607},  {4.16750, -3.73607},
       {3.80423, -2.61803},  {3.44095, -3.73607},
       {2.26538, -3.73607},  {1.90211, -2.61803},
       {1.53884, -3.73607},  {1.90211, -4.85410},
       {0.95106, -5.54508},  {0, -4.85410},
       {0.36327, -3.73607},  {0, -2.61803},
       {-0.36327, -3.73607}, {-1.53884, -3.73607},
       {-1.90211, -2.61803}, {-2.26538, -3.73607},
       {-3.44095, -3.73607}, {-3.80423, -2.61803},
       {-4.75528, -1.92705}, {-4.39201, -0.80902},
       {-3.21644, -0.80902}, {-2.85317, -1.92705},
       {-2.48990, -0.80902}, {-1.31433, -0.80902},
       {-0.95106, -1.92705}, {-0.58779, -0.80902}},
      {{-2.5 * r3, 2.5},  {-2 * r3, 1},  {-1.5 * r3, 2.5},  {-r3, 1},    {-0.5 * r3, 2.5},  {0, 1},
       {0.5 * r3, 2.5},   {r3, 1},       {1.5 * r3, 2.5},   {2 * r3, 1}, {2.5 * r3, -0.5},  {2 * r3, -2},
       {1.5 * r3, -0.5},  {r3, -2},      {0.5 * r3, -0.5},  {0, -2},     {-0.5 * r3, -0.5}, {-r3, -2},
       {-1.5 * r3, -0.5}, {-2 * r3, -2}, {-2.5 * r3, -0.5}, {-3 * r3, 1}},
  };
  // One face's area for circumradius 1.
  const double faceArea[] = {3 * r3 / 4, 2, 3 * r3 / 4, 2.5 * std::sin(72 * kDeg), 3 * r3 / 4};
  for (std::size_t n = 0; n < Solids().size(); ++n) {
    const Solid& solid = Solids()[n];
    SCOPED_TRACE(solid.name);
    const PlanePathListPtr bounds = solid.boundaries(1);
    ASSERT_EQ(bounds->size(), 1u);
    EXPECT_TRUE((*bounds)[0]->IsClosed());
    const std::vector<Vector2> points = OutlinePoints(bounds);
    // The points are compared index by index, so the starting corner and the direction of the
    // outline are fixed too.
    ASSERT_EQ(points.size(), expected[n].size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i].x, expected[n][i].x, 1e-5) << i;
      EXPECT_NEAR(points[i].y, expected[n][i].y, 1e-5) << i;
    }
    // Clockwise, and the area of all the faces; a scale multiplies it by s^2.
    EXPECT_NEAR(ShoelaceArea(points), -faceArea[n] * solid.faces.size(), 1e-12);
    // Half the scale gives a quarter of the area; the sign stays negative because the direction
    // does not change.
    EXPECT_NEAR(ShoelaceArea(OutlinePoints(solid.boundaries(0.5))), -faceArea[n] * solid.faces.size() / 4, 1e-12);
  }
}

// Each face placed by its map with its vertices carried onto face 0 gives a
// connected net: faces that touch share the vertices, and each net point is one
// vertex of the solid.
TEST(PolyhedraTest, NetsAreConnected) {
  // A net of F faces with n corners, joined by F - 1 edges, has F n - 2 (F - 1) points, as each
  // join merges two pairs of corners. The cube gives 24 - 10 = 14, the dodecahedron 60 - 22 = 38.
  // A higher count means that faces have come apart.
  const std::size_t distinct[] = {6, 14, 10, 38, 22};
  for (std::size_t n = 0; n < Solids().size(); ++n) {
    const Solid& solid = Solids()[n];
    SCOPED_TRACE(solid.name);
    const Vertices v = DistinctVertices(solid.faces);
    // A scale other than 1 shows up any place where the scale is applied twice or not at all.
    const std::vector<Matrix33> placements = solid.faceMap(1.3);
    struct NetPoint {
      Vector2 at;
      unsigned vertex;
    };
    std::vector<NetPoint> clusters;
    for (unsigned k = 0; k < solid.faces.size(); ++k)
      for (unsigned i = 0; i < solid.faces[k].size(); ++i) {
        const Vector2 p = NetCorner(solid, placements, k, i, 1.3);
        // The search radius is much wider than the tolerance checked below. Corners that nearly
        // meet are thus paired and reported as a bad match, instead of passing as two separate
        // points.
        auto c = std::find_if(clusters.begin(), clusters.end(),
                              [&](const NetPoint& q) { return (q.at - p).Length() < 1e-6; });
        if (c == clusters.end()) {
          // The first corner to arrive at a place defines it and the vertex it stands for. Growing
          // the vector may invalidate c, which is not used again in this pass.
          clusters.push_back(NetPoint{p, v.ofFace[k][i]});
          continue;
        }
        EXPECT_LT((c->at - p).Length(), 1e-12) << "face " << k << " corner " << i;
        // Corners that meet in the plane must be the same vertex of the solid. The reverse is not
        // required, since cutting the solid open spreads a vertex over several places: the
        // tetrahedron's 4 vertices appear at 6 points.
        EXPECT_EQ(c->vertex, v.ofFace[k][i]) << "face " << k << " corner " << i;
      }
    EXPECT_EQ(clusters.size(), distinct[n]);
  }
}
