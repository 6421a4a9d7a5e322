// The Schwarz-Christoffel face maps: the family's constants against their closed
// forms, the five normalized face maps at their centres, vertices, edge midpoints
// and sector boundaries, their scale at the centre, and the octahedral map of any
// octant.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Polyhedra.h"
#include "SchwarzConformals.h"

using namespace schwarz;

namespace {

constexpr double kDeg = M_PI / 180;

double G(double x) { return std::tgamma(x); }

// One solid's face map and the shape of its face.
struct Face {
  const char* name;
  Solid solid;
  Vector2 (*map)(const Spherical&);
  int sides;
  double cornerLatitude;
  // The longitude of one vertex and the direction of its image, in degrees.
  double vertexLongitude, vertexDirection;
  // The scale at the centre of the normalized map.
  double centreScale;
};

const Face kFaces[] = {
    {"tetrahedron", kTetra, ProjectTetraNormalizedFace, 3, poly::TetraCornerLatitude(), 180, 90, 0.7071067811865476},
    {"cube", kCube, ProjectCubeNormalizedFace, 4, poly::CubeCornerLatitude(), 135, 45, 0.96561},
    {"octahedron", kOcta, ProjectOctaNormalizedFace, 3, poly::OctaCornerLatitude(), 180, 90, 0.96798},
    {"dodecahedron", kDodeca, ProjectDodecaNormalizedFace, 5, poly::DodecaCornerLatitude(), 108, 18, 1.47789},
    {"icosahedron", kIcosa, ProjectIcosaNormalizedFace, 3, poly::IcosaCornerLatitude(), 180, 90, 1.48142},
};

// The latitude of the face's edge midpoints: tan(inradius) = tan(circumradius) cos(pi / n).
double MidEdgeLatitude(const Face& f) {
  return M_PI / 2 - std::atan(std::tan(M_PI / 2 - f.cornerLatitude) * std::cos(M_PI / f.sides));
}

Vector2 Polar(double radius, double degrees) {
  return Vector2(radius * std::cos(degrees * kDeg), radius * std::sin(degrees * kDeg));
}

void ExpectPoint(const Vector2& v, const Vector2& expected, double tolerance, const std::string& what) {
  EXPECT_NEAR(v.x, expected.x, tolerance) << what;
  EXPECT_NEAR(v.y, expected.y, tolerance) << what;
}

}  // namespace

// ---- constants ----

TEST(SchwarzConformalsTest, ConstantsMatchTheirClosedForms) {
  const Constants& c = CC();
  const double sqrtPi = std::sqrt(M_PI);
  auto beta = [](double p, double q) { return G(p) * G(q) / G(p + q); };
  const struct {
    const char* name;
    double value, expected;
  } rows[] = {
      {"tetra Z1", c.sTetraZ1, G(1.0 / 3) * sqrtPi / 3 / G(5.0 / 6)},
      {"cube Z1", c.sCubeZ1, M_SQRT2 / 2 * M_PI / 2},
      {"octa Z1", c.sOctaZ1, std::sqrt(3.0) * 2 * M_PI / 9},
      {"dodeca Z1", c.sDodecaZ1, std::pow(2.0, 0.2) * G(0.6) * G(0.9) / sqrtPi},
      {"icosa Z1", c.sIcosaZ1, G(5.0 / 6) * G(1.0 / 3) / G(7.0 / 6) / 3},
      {"tetra scale", c.sTetraScale, 3 * M_SQRT2},
      {"cube scale", c.sCubeScale, 6 / std::pow(3.0, 0.25)},
      {"octa scale", c.sOctaScale, 6 * std::pow(2.0, 1.0 / 6)},
      {"dodeca scale", c.sDodecaScale, 5 * std::pow(54.0, 0.2)},
      {"icosa scale", c.sIcosaScale, 15 * std::pow(5.0, -1.0 / 6)},
      // The offsets: -B(p, q) e^(i t).
      {"tetra0 re", c.tetra0.re, -beta(1.0 / 6, 1.0 / 3) * std::cos(M_PI / 6)},
      {"tetra0 im", c.tetra0.im, -beta(1.0 / 6, 1.0 / 3) * std::sin(M_PI / 6)},
      {"cube0 re", c.cube0.re, -beta(0.25, 0.5) * std::cos(M_PI / 4)},
      {"cube0 im", c.cube0.im, -beta(0.25, 0.5) * std::sin(M_PI / 4)},
      {"dodeca0 re", c.dodeca0.re, -G(0.2) * G(0.3) / sqrtPi * std::cos(0.3 * M_PI)},
      {"dodeca0 im", c.dodeca0.im, -G(0.2) * G(0.3) / sqrtPi * std::sin(0.3 * M_PI)},
      {"sW3 re", c.sW3.re, -4 * M_PI * M_PI / (9 * std::pow(G(2.0 / 3), 3))},
      {"sW3 im", c.sW3.im, 0},
      // The table's printed values.
      {"tetra Z1 printed", c.sTetraZ1, 1.4021821053254546},
      {"dodeca Z1 printed", c.sDodecaZ1, 1.0313561544229208},
      {"sW3 printed", c.sW3.re, -1.7666387502854497},
  };
  for (const auto& r : rows) EXPECT_NEAR(r.value, r.expected, 1e-14 * std::fmax(1, std::fabs(r.expected))) << r.name;
  EXPECT_TRUE(c.octa0 == c.tetra0);
  EXPECT_TRUE(c.icosa0 == c.tetra0);

  // The family's angles and turns.
  EXPECT_NEAR(c.oneFifty, 2.6179938779914944, 1e-15);
  EXPECT_NEAR(c.minusOneSeventy, -2.9670597283903604, 1e-15);
  EXPECT_NEAR(c.cos126, -0.587785252292473, 1e-15);
  EXPECT_NEAR(c.sin162, 0.3090169943749475, 1e-15);
  const Vector2 x(1, 0);
  ExpectPoint(x * c.ccw5, Vector2(0.9961946980917455, 0.08715574274765817), 1e-15, "ccw5");
  ExpectPoint(x * c.cw150, Vector2(-0.8660254037844387, -0.5), 1e-15, "cw150");
  ExpectPoint(x * c.ccw150, Vector2(-0.8660254037844387, 0.5), 1e-15, "ccw150");
  ExpectPoint(x * c.ccw126, Vector2(-0.587785252292473, 0.8090169943749475), 1e-15, "ccw126");
  ExpectPoint(x * c.cw126, Vector2(-0.587785252292473, -0.8090169943749475), 1e-15, "cw126");
  ExpectPoint(x * c.ccw162, Vector2(-0.9510565162951535, 0.3090169943749475), 1e-15, "ccw162");
  ExpectPoint(Vector2(0.25, 0.5) * c.flipY, Vector2(0.25, -0.5), 0, "flipY");
}

TEST(SchwarzConformalsTest, SliceScales) {
  const double expected[kSolids] = {0.1666666666666666, 0.21180327119849474, 0.14372830884609938,
                                    0.13310429523933626, 0.12914607959496166};
  for (unsigned s = 0; s < kSolids; ++s) EXPECT_NEAR(SliceScale(Solid(s)), expected[s], 1e-15) << s;
  // A solid past the icosahedron is the tetrahedron.
  EXPECT_EQ(Z1(Solid(7)), CC().sTetraZ1);
}

// ---- face maps ----

TEST(SchwarzConformalsTest, CentresVerticesAndEdgeMidpoints) {
  for (const Face& f : kFaces) {
    SCOPED_TRACE(f.name);
    const double z1 = Z1(f.solid), step = 360.0 / f.sides;
    for (double lambda = -180; lambda <= 180; lambda += 22.5) {
      const Vector2 centre = f.map(Spherical(M_PI / 2, lambda * kDeg));
      EXPECT_NEAR(centre.x, 0, 1e-14) << lambda;
      EXPECT_NEAR(centre.y, 0, 1e-14) << lambda;
    }
    // Exactly on the edge, where the cube's and dodecahedron's invariant lies on the
    // hypergeometric cut. A vertex is a branch point: rounding in its coordinates moves
    // the image by up to 3e-8 (the tetrahedron's).
    for (int i = 0; i < f.sides; ++i) {
      const double vertex = f.vertexLongitude + i * step, direction = f.vertexDirection + i * step;
      ExpectPoint(f.map(Spherical(f.cornerLatitude, std::remainder(vertex * kDeg, 2 * M_PI))), Polar(z1, direction),
                  3e-8, "vertex " + std::to_string(i));
      // The edge midpoint half a step on.
      ExpectPoint(f.map(Spherical(MidEdgeLatitude(f), std::remainder((vertex + step / 2) * kDeg, 2 * M_PI))),
                  Polar(z1 * std::cos(M_PI / f.sides), direction + step / 2), 1e-12, "midpoint " + std::to_string(i));
    }
  }
  const Vector2 m = ProjectTetraNormalizedFace(Spherical(35.2644 * kDeg, 0));
  EXPECT_NEAR(m.x, 0, 1e-12);
  EXPECT_NEAR(m.y, -0.7010910526627273, 1e-6);  // the latitude is given to 1e-4 degrees
  const Vector2 exact = ProjectTetraNormalizedFace(Spherical(std::atan(M_SQRT1_2), 0));
  EXPECT_NEAR(exact.x, 0, 1e-12);
  EXPECT_NEAR(exact.y, -0.7010910526627273, 1e-12);
}

TEST(SchwarzConformalsTest, SectorBoundariesAgreeFromBothSides) {
  const double eps = 1e-9;
  for (const Face& f : kFaces) {
    SCOPED_TRACE(f.name);
    const double step = 360.0 / f.sides;
    // Sector boundaries lie on the vertex rays; the mirror lines on the edge-midpoint rays.
    for (int i = 0; i < 2 * f.sides; ++i) {
      const double lambda = std::remainder((f.vertexLongitude + i * step / 2) * kDeg, 2 * M_PI);
      for (double latitude : {85.0, 70.0, 60.0}) {
        if (latitude * kDeg < f.cornerLatitude) continue;
        const double phi = latitude * kDeg;
        const Vector2 on = f.map(Spherical(phi, lambda));
        const Vector2 below = f.map(Spherical(phi, lambda - eps)), above = f.map(Spherical(phi, lambda + eps));
        const std::string what = std::to_string(i) + " at " + std::to_string(latitude);
        ExpectPoint(below, on, 1e-8, what + " below");
        ExpectPoint(above, on, 1e-8, what + " above");
        // The limits from both sides agree to far better than the step.
        ExpectPoint(below, above, 1e-12 + 2 * eps, what);
      }
    }
    // A point exactly on a ray: the longitude -120 of the triangles.
    if (f.sides == 3) {
      const double phi = (f.cornerLatitude + M_PI / 2) / 2;
      const Vector2 on = f.map(Spherical(phi, -120 * kDeg));
      const Vector2 expected =
          Polar(std::hypot(on.x, on.y), -210);  // the ray at -120 - 90 degrees
      ExpectPoint(on, expected, 1e-12, "-120");
    }
  }
}

TEST(SchwarzConformalsTest, ScaleAtTheCentre) {
  for (const Face& f : kFaces) {
    const double arc = 1e-6;
    for (double lambda : {0.0, 33.0, 150.0, -100.0}) {
      const Vector2 v = f.map(Spherical(M_PI / 2 - arc, lambda * kDeg));
      EXPECT_NEAR(std::hypot(v.x, v.y) / arc, f.centreScale, 1e-5) << f.name << " " << lambda;
      // The ray at lambda - 90 degrees.
      EXPECT_NEAR(std::atan2(v.y, v.x), std::remainder((lambda - 90) * kDeg, 2 * M_PI), 1e-6) << f.name;
    }
    EXPECT_NEAR(Scale(f.solid) * Z1(f.solid) / Abs(Offset(f.solid)), f.centreScale, 1e-5) << f.name;
  }
}

// ---- the octant map ----

TEST(SchwarzConformalsTest, RawOctant) {
  const double z1 = CC().sOctaZ1;
  const RawOctaFace centre = ProjectRawOctaFace(Spherical(poly::OctaCornerLatitude(), 45 * kDeg));
  ExpectPoint(centre.point, Vector2(0, 0), 1e-12, "centre");
  EXPECT_EQ(centre.hemisphere, 1);
  EXPECT_EQ(centre.quadrant, 1);
  const RawOctaFace printed = ProjectRawOctaFace(Spherical(35.2644 * kDeg, 45 * kDeg));
  ExpectPoint(printed.point, Vector2(0, 0), 1e-5, "printed centre");
  // The octant's corners are branch points: rounding in the input moves their images by 1e-10.
  ExpectPoint(ProjectRawOctaFace(Spherical(M_PI / 2, 0)).point, Vector2(0, 1.2091995761561452), 1e-10, "pole");
  ExpectPoint(ProjectRawOctaFace(Spherical(0, 0)).point, Vector2(-M_PI / 3, -z1 / 2), 1e-10, "(0, 0)");
  ExpectPoint(ProjectRawOctaFace(Spherical(0, 90 * kDeg)).point, Vector2(M_PI / 3, -z1 / 2), 1e-10, "(0, 90)");
  EXPECT_NEAR(z1 / 2, 0.6045997880780726, 1e-15);

  // The southern mirror, and the octant of each longitude.
  const RawOctaFace north = ProjectRawOctaFace(Spherical(10 * kDeg, 10 * kDeg));
  const RawOctaFace south = ProjectRawOctaFace(Spherical(-10 * kDeg, 10 * kDeg));
  EXPECT_EQ(south.point.x, north.point.x);
  EXPECT_EQ(south.point.y, north.point.y);
  EXPECT_EQ(north.hemisphere, 1);
  EXPECT_EQ(south.hemisphere, -1);
  EXPECT_EQ(ProjectRawOctaFace(Spherical(-0.0, 10 * kDeg)).hemisphere, 1);
  const struct {
    double lambda;
    int quadrant;
  } quadrants[] = {{0, 1}, {90, 1}, {90.001, 2}, {180, 2}, {-0.001, -1}, {-90, -1}, {-90.001, -2}, {-180, -2}};
  for (const auto& q : quadrants)
    EXPECT_EQ(ProjectRawOctaFace(Spherical(0.3, q.lambda * kDeg)).quadrant, q.quadrant) << q.lambda;
  // Each octant centre goes to the origin; longitudes past a turn wrap.
  for (double lambda : {45.0, 135.0, -45.0, -135.0, 405.0})
    ExpectPoint(ProjectRawOctaFace(Spherical(poly::OctaCornerLatitude(), lambda * kDeg)).point, Vector2(0, 0), 1e-12,
                std::to_string(lambda));
}
