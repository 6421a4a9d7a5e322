// The unregistered polyhedral experiments: the classical dymaxion face, the grid and its
// triangle search, the grid approximation of the conformal face, the vector fields and
// the cuboctahedral kite.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "PlanePolygon.h"
#include "PolyhedralExperiments.h"
#include "Polyhedra.h"
#include "ProjectionChecks.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = M_PI / 180;

const ProjectionCenter& NorthPole() {
  static const ProjectionCenter c(vrm::Latitude(vrm::piHalf), vrm::Longitude(0), vrm::Radians(0));
  return c;
}

template <class T>
std::shared_ptr<T> Make() {
  return std::make_shared<T>(Sphere(), NorthPole(), NorthPole(), std::make_shared<ProjectionParameterArray>(),
                             ProjectionTraitsSet());
}

double Distance(const Vector2& a, const Vector2& b) { return (a - b).Length(); }

std::vector<Vector2> Corners(const IProjection& p) {
  std::vector<Vector2> corners;
  for (const auto& c : OutlineCurves(p)) corners.push_back(c->F(UnitInterval(0)));
  return corners;
}

// A stand-in whose inverse fails right of x = 0 and whose forward is (lambda, phi).
class HalfPlane : public Projection {
 public:
  HalfPlane()
      : Projection(Sphere(), NorthPole(), NorthPole(), std::make_shared<ProjectionParameterArray>(),
                   ProjectionTraitsSet()) {}

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override { return Vector2(p.lambda, p.phi); }
  SphericalCycle FImpl(const Vector2& v) const override {
    return v.x > 0 ? SphericalCycle(vrm::Nan, vrm::Nan) : SphericalCycle(v.y, v.x);
  }
  void SetBoundariesImpl() override {}
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<HalfPlane>(); }
};

}  // namespace

TEST(FullerDymaxionFaceTest, CentreCornersAndOutline) {
  const auto p = Make<FullerDymaxionFace>();
  EXPECT_LT(Distance(At(*p, 90, 0), Vector2(0, 0)), 1e-15);
  // Clockwise from the lower right corner: lower left, apex.
  const std::vector<Vector2> corners = Corners(*p);
  ASSERT_EQ(corners.size(), 3u);
  EXPECT_EQ(ClosedOutlineCurves(*p), 3u);
  EXPECT_LT(Distance(corners[0], Vector2(0.5535743588970452, -0.31960630512568355)), 1e-15);
  EXPECT_LT(Distance(corners[1], Vector2(-0.5535743588970452, -0.31960630512568355)), 1e-15);
  EXPECT_LT(Distance(corners[2], Vector2(0, 0.6392126102513671)), 1e-15);
  // Just inside the corners: the polygon test leaves the corners themselves out.
  const double cornerLatitude = poly::IcosaCornerLatitude() / kDeg + 1e-11;
  EXPECT_LT(Distance(At(*p, cornerLatitude, 60), corners[0]), 1e-12);
  EXPECT_LT(Distance(At(*p, cornerLatitude, -60), corners[1]), 1e-12);
  EXPECT_LT(Distance(At(*p, cornerLatitude, 180), corners[2]), 1e-12);
  // Off the face, and bad input.
  EXPECT_TRUE(NoPointAt(At(*p, 0, 0)));
  EXPECT_TRUE(NoPointAt(At(*p, -90, 0)));
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(1.5, 0, vrm::Nan, 0))));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, 0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(1.5, 0)));
  // A clone maps alike.
  const auto copy = p->Clone();
  const Vector2 a = At(*p, 70, 33), b = At(*copy, 70, 33);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
}

TEST(MinecraftTest, Grid) {
  const Minecraft::Constants& c = Minecraft::GetConstants();
  EXPECT_NEAR(c.edgeLength, 1.2703401946278494, 1e-15);
  EXPECT_NEAR(c.height, 1.1001468799961855, 1e-15);
  EXPECT_NEAR(c.baseToCentroid, 0.3667156266653952, 1e-15);
  EXPECT_NEAR(c.centroidToApex, 0.7334312533307903, 1e-15);
  EXPECT_NEAR(c.classicalEdgeLength, 1.1071487177940904, 1e-15);
  EXPECT_NEAR(c.toConformalScaling, 1.1473979730192938, 1e-15);
  EXPECT_NEAR(c.toClassicalScaling, 0.8715371854532505, 1e-15);
  const std::vector<Vector2>& g = Minecraft::GetIndexVertices();
  ASSERT_EQ(g.size(), 33153u);
  EXPECT_LT(Distance(g[0], Vector2(-c.edgeLength / 2, -c.baseToCentroid)), 1e-15);
  EXPECT_LT(Distance(g[256], Vector2(c.edgeLength / 2, -c.baseToCentroid)), 1e-12);
  EXPECT_LT(Distance(g[33152], Vector2(0, c.centroidToApex)), 1e-12);
  EXPECT_EQ(g[257].x, Minecraft::LeftEdgeOfRow(1));
}

TEST(MinecraftTest, EnclosingTriangles) {
  const Minecraft::Constants& c = Minecraft::GetConstants();
  const std::vector<Vector2>& g = Minecraft::GetIndexVertices();
  using Ixes = std::array<std::size_t, 3>;
  EXPECT_EQ(Minecraft::GetEnclosingTriangleIxes(Vector2(0, c.centroidToApex)), (Ixes{33150, 33151, 33152}));
  EXPECT_EQ(Minecraft::GetEnclosingTriangleIxes(Vector2(0.3, 5)), (Ixes{33150, 33151, 33152}));
  // Below the base: row 0, as if on the base.
  EXPECT_EQ(Minecraft::GetEnclosingTriangleIxes(Vector2(0.1, -1)),
            Minecraft::GetEnclosingTriangleIxes(Vector2(0.1, -c.baseToCentroid)));
  for (std::size_t i : Minecraft::GetEnclosingTriangleIxes(Vector2(0.1, -1))) EXPECT_LT(i, 257u + 256u);
  // Left of a row: its first downward triangle (j = 0); right of it: its last downward
  // one, from the last upward triangle (j = 255 - d). Row 255 has only the top triangle.
  for (std::size_t d : {0u, 100u, 254u}) {
    const double y = -c.baseToCentroid + (d + 0.5) * c.indexHeight;
    const std::size_t s = (515 - d) * d / 2, j = 255 - d;
    EXPECT_EQ(Minecraft::GetEnclosingTriangleIxes(Vector2(-5, y)), (Ixes{s + 257 - d, s + 258 - d, s + 1})) << d;
    EXPECT_EQ(Minecraft::GetEnclosingTriangleIxes(Vector2(5, y)), (Ixes{s + j - d + 256, s + j - d + 257, s + j}))
        << d;
  }
  const double top = -c.baseToCentroid + 255.5 * c.indexHeight;
  EXPECT_EQ(Minecraft::GetEnclosingTriangleIxes(Vector2(-5, top)), (Ixes{33150, 33151, 33152}));
  EXPECT_EQ(Minecraft::GetEnclosingTriangleIxes(Vector2(5, top)), (Ixes{33150, 33151, 33152}));
  for (std::size_t i : Minecraft::GetEnclosingTriangleIxes(Vector2(vrm::Nan, vrm::Nan))) EXPECT_LT(i, 33153u);
  // Inside the face: a grid triangle that holds the point, its first two vertices on one row.
  for (double fy = 0.01; fy < 1; fy += 0.0731)
    for (double fx = -0.49; fx <= 0.49; fx += 0.0617) {
      const double y = -c.baseToCentroid + fy * c.height, x = fx * c.edgeLength * (1 - fy);
      const Ixes t = Minecraft::GetEnclosingTriangleIxes(Vector2(x, y));
      EXPECT_TRUE(PointInTriangle({g[t[0]], g[t[1]], g[t[2]]}, Vector2(x, y))) << x << " " << y;
      EXPECT_EQ(g[t[0]].y, g[t[1]].y) << x << " " << y;
    }
}

// The classical map with the field agrees with the conformal face of the icosahedron.
TEST(IcosaApproxFaceTest, AgreesWithTheConformalFace) {
  const auto p = Make<IcosaApproxFace>();
  const auto& approx = dynamic_cast<const IcosaApproxFace&>(*p);
  const IProjection& conformal = *approx.GetConformal();
  int checked = 0;
  for (double lat = 62; lat <= 90; lat += 3)
    for (double lon = -180; lon < 180; lon += 20) {
      if (!p->InDomain(SphericalCycle(lat * kDeg, lon * kDeg))) continue;
      ++checked;
      EXPECT_LT(Distance(At(*p, lat, lon), At(conformal, lat, lon)), 1e-5) << lat << " " << lon;
    }
  EXPECT_GT(checked, 50);
  // The outline is the conformal face's triangle.
  const std::vector<Vector2> corners = Corners(*p);
  const Minecraft::Constants& c = Minecraft::GetConstants();
  ASSERT_EQ(corners.size(), 3u);
  EXPECT_LT(Distance(corners[0], Vector2(c.edgeLength / 2, -c.baseToCentroid)), 1e-12);
  EXPECT_LT(Distance(corners[2], Vector2(0, c.centroidToApex)), 1e-12);
  EXPECT_TRUE(NoPointAt(At(*p, 0, 0)));
  // A clone maps alike.
  const auto copy = p->Clone();
  EXPECT_EQ(At(*p, 75, 10).x, At(*copy, 75, 10).x);
  EXPECT_EQ(At(*p, 75, 10).y, At(*copy, 75, 10).y);
}

// A grid vertex whose inverse fails has NaN, and points in its triangles map to NaN.
TEST(MinecraftTest, FailedInversesGiveNaN) {
  const HalfPlane classical, conformal;
  const std::vector<Vector2> field = Minecraft::MakeVectorFieldClassicToConformal(classical, conformal);
  const std::vector<Vector2>& g = Minecraft::GetIndexVertices();
  ASSERT_EQ(field.size(), g.size());
  const double k = Minecraft::GetConstants().toClassicalScaling * 0.9999999999999;
  for (std::size_t n : {1u, 100u, 200u, 5000u}) {
    if (g[n].x > 0) EXPECT_TRUE(NoPointAt(field[n])) << n;
    else EXPECT_NEAR(field[n].x, g[n].x * k, 1e-15) << n;
  }
  // The corners come from the exact face corners.
  EXPECT_NEAR(field[0].x, -2 * M_PI / 6, 1e-15);
  EXPECT_NEAR(field[256].x, 2 * M_PI / 6, 1e-15);
  EXPECT_NEAR(field[33152].x, M_PI, 1e-15);
  EXPECT_NEAR(field[0].y, poly::IcosaCornerLatitude() + 1e-15, 1e-15);
  EXPECT_TRUE(NoPointAt(Minecraft::InterpolateField(field, Vector2(0.2, 0))));
  const Vector2 v = Minecraft::InterpolateField(field, Vector2(-0.2, 0));
  EXPECT_NEAR(v.x, -0.2 * k, 1e-12);
  EXPECT_NEAR(v.y, 0, 1e-12);
  const std::vector<Vector2> back = Minecraft::MakeVectorFieldConformalToClassic(conformal, classical);
  EXPECT_TRUE(NoPointAt(back[5000]) == (g[5000].x > 0));
}

TEST(CubOctaTest, KiteAndStereographic) {
  const auto p = Make<CubOcta>();
  EXPECT_LT(Distance(At(*p, 90, 0), Vector2(0, 0)), 1e-15);
  for (double lon : {-120.0, -30.0, 0.0, 45.0, 170.0}) {
    const Vector2 v = At(*p, 0, lon);
    EXPECT_NEAR(v.Length(), 2, 1e-15) << lon;
  }
  EXPECT_LT(Distance(At(*p, 0, 90), Vector2(2, 0)), 1e-15);
  const struct {
    double lat, lon;
    bool inside;
  } rows[] = {{90, 0, true}, {60, 45, true}, {36, 45, true}, {34, 45, false}, {60, -1, false},
              {60, 180, true}, {60, 0, true}};
  for (const auto& r : rows) EXPECT_EQ(p->InDomain(SphericalCycle(r.lat * kDeg, r.lon * kDeg)), r.inside) << r.lat << " " << r.lon;
  // The kite: the pole, (45, 0), the triangle's centre at (35.26, 45), (45, 90).
  const std::vector<Vector2> corners = Corners(*p);
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_EQ(ClosedOutlineCurves(*p), 4u);
  const Vector2 expected[4] = {At(*p, 90, 0), At(*p, 45, 0), At(*p, std::asin(1 / std::sqrt(3.0)) / kDeg, 45),
                               At(*p, 45, 90)};
  for (int i = 0; i < 4; ++i) EXPECT_LT(Distance(corners[i], expected[i]), 1e-12) << i;
  EXPECT_EQ(At(*p->Clone(), 50, 30).x, At(*p, 50, 30).x);
}
