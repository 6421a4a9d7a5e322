// Snyder's equal-area polyhedra: the net scales, equal area and the seams of the
// nets, the images of face centres and vertices, the icosahedron's spin, the
// domain and the numerical inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PolyhedronChecks.h"
#include "ProjectionChecks.h"
#include "SnyderPolyhedra.h"

using namespace projection_checks;
using namespace polyhedron_checks;

namespace {

constexpr double kDeg = M_PI / 180;

template <class T>
std::shared_ptr<IProjection> Make() {
  return std::make_shared<T>(Sphere(), ProjectionCenter(), ProjectionCenter(),
                             std::make_shared<ProjectionParameterArray>(), ProjectionTraitsSet::FromBits(8));
}

ProjectionCenter Centre(double phi, double lambda, double spin) {
  return ProjectionCenter(vrm::Latitude(phi), vrm::Longitude(lambda), vrm::Radians(spin));
}

// One class with its solid and the turn between the geographic frame and the solid's.
struct Row {
  std::shared_ptr<IProjection> p;
  const Solid& solid;
  double r, RPrime;
  const snyder::FaceConstants& face;
  std::function<Spherical(const Spherical&)> toSolid, toGeographic;
};

Spherical Same(const Spherical& s) { return s; }

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    const auto octa = Make<SnyderOctahedron>();
    const auto icosa = Make<SnyderIcosahedron>();
    const auto octaInverse =
        std::make_shared<InverseCoordinateRotation>(Centre(M_PI / 2, 0, 0), Centre(poly::OctaCornerLatitude(), 0, 0));
    const auto icosaInverse = std::make_shared<InverseCoordinateRotation>(
        Centre(poly::IcosaMidEdgeLatitude(), -120 * kDeg, SnyderIcosahedron::Spin()), Centre(0, 0, 0));
    auto turned = [](const SphericalTransform& t) {
      return [&t](const Spherical& s) { return Spherical(t(SphericalCycle(s))); };
    };
    const SphericalTransform& octaRotation = *As<SnyderOctahedron>(octa).GetRotation();
    const SphericalTransform& icosaRotation = *As<SnyderIcosahedron>(icosa).GetRotation();
    return std::vector<Row>{
        {Make<SnyderTetrahedron>(), Solids()[0], 1.555120301556214, 0.5498180553956337, SnyderTetrahedron::Face(), Same,
         Same},
        {Make<SnyderCube>(), Solids()[1], 1.0233267079464885, 0.7236012545582677, SnyderCube::Face(),
         [](const Spherical& s) { return Spherical(s.phi, s.lambda + M_PI / 2); },
         [](const Spherical& s) { return Spherical(s.phi, WrapLongitude(s.lambda - M_PI / 2)); }},
        {octa, Solids()[2], 1.0996361107912678, 0.7775601507781071, SnyderOctahedron::Face(), turned(octaRotation),
         [octaInverse](const Spherical& s) { return Spherical((*octaInverse)(SphericalCycle(s))); }},
        {Make<SnyderDodecahedron>(), Solids()[3], 0.6636531221648976, 0.868733215283844, SnyderDodecahedron::Face(),
         Same, Same},
        {icosa, Solids()[4], 0.6954709414939333, 0.9103832815095031, SnyderIcosahedron::Face(), turned(icosaRotation),
         [icosaInverse](const Spherical& s) { return Spherical((*icosaInverse)(SphericalCycle(s))); }},
    };
  }();
  return rows;
}

Vector2 Image(const Row& row, const Vector3& inSolid) {
  return (*row.p)(SphericalCycle(row.toGeographic(Spherical(inSolid))));
}

// The solid's net point of corner i of face k, at the projection's scale.
Vector2 NetPoint(const Row& row, unsigned k, unsigned i) {
  return NetCorner(row.solid, row.solid.faceMap(row.r), k, i, row.r);
}

}  // namespace

// The first icosahedron of the process finds the spin and writes nothing: a
// sub-command's standard output may be data.
TEST(SnyderPolyhedraTest, SpinIsFoundQuietly) {
  testing::internal::CaptureStdout();
  const auto icosahedron = Make<SnyderIcosahedron>();
  const Vector2 north = At(*icosahedron, 90, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(std::isfinite(north.x) && std::isfinite(north.y));
}

TEST(SnyderPolyhedraTest, Scales) {
  const double g[] = {1.2309594173407747, 0.9553166181245092, 0.9553166181245092, 0.6523581397843681,
                      0.6523581397843683};
  const double RPrimeSq[] = {0.3022998940390361, 0.5235987755982989, 0.6045997880780727, 0.7546973993374056,
                             0.8287977192520111};
  for (std::size_t n = 0; n < Rows().size(); ++n) {
    const Row& row = Rows()[n];
    SCOPED_TRACE(row.solid.name);
    EXPECT_NEAR(row.face.g, g[n], 1e-15);
    EXPECT_NEAR(row.face.RPrimeSq, RPrimeSq[n], 1e-15);
    EXPECT_NEAR(row.face.RPrime, row.RPrime, 1e-15);
    EXPECT_NEAR(row.face.RPrime * row.face.tang, row.r, 1e-15);
    // r: the circumradius of a regular plane face of area 4 pi / F.
    const double F = row.solid.faces.size(), m = row.solid.faces[0].size();
    EXPECT_NEAR(0.5 * m * row.r * row.r * std::sin(2 * M_PI / m), 4 * M_PI / F, 1e-14);
  }
  EXPECT_NEAR(As<SnyderTetrahedron>(Rows()[0].p).NetScale(), 1.555120301556214, 1e-15);
  EXPECT_NEAR(As<SnyderCube>(Rows()[1].p).NetScale(), 1.0233267079464885, 1e-15);
  EXPECT_NEAR(As<SnyderOctahedron>(Rows()[2].p).NetScale(), 1.0996361107912678, 1e-15);
  EXPECT_NEAR(As<SnyderDodecahedron>(Rows()[3].p).NetScale(), 0.6636531221648976, 1e-15);
  EXPECT_NEAR(As<SnyderIcosahedron>(Rows()[4].p).NetScale(), 0.6954709414939333, 1e-15);
}

// The turns between the frames are each other's inverses, and they put the octahedron's
// and the icosahedron's vertices on the geographic poles (the icosahedron's as closely
// as its spin is found).
TEST(SnyderPolyhedraTest, Frames) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.solid.name);
    for (const Spherical s : {Spherical(0.3, -2.9), Spherical(-1.2, 0.4), Spherical(0.9, 2.2)}) {
      const Vector3 back(row.toSolid(row.toGeographic(s)));
      EXPECT_LT((back - Vector3(s)).Length(), 1e-14);
    }
  }
  for (const Row* row : {&Rows()[2], &Rows()[4]}) {
    const Vertices v = DistinctVertices(row->solid.faces);
    for (const double pole : {M_PI / 2, -M_PI / 2}) {
      const Vector3 p(row->toSolid(Spherical(pole, 0)));
      double nearest = 10;
      for (const Vector3& vertex : v.list) nearest = std::min(nearest, Angle(p, vertex));
      EXPECT_LT(nearest, row == &Rows()[2] ? 1e-14 : 1e-10) << row->solid.name << " " << pole;
    }
  }
}

TEST(SnyderPolyhedraTest, CentresAndVertices) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.solid.name);
    const std::vector<Matrix33> placements = row.solid.faceMap(row.r);
    for (unsigned k = 0; k < row.solid.faces.size(); ++k) {
      const Vector2 c = Image(row, polyhedron_checks::Centre(row.solid.faces[k]));
      EXPECT_NEAR(c.x, placements[k].m6, 1e-12) << k;
      EXPECT_NEAR(c.y, placements[k].m7, 1e-12) << k;
    }
    // A vertex lands on the net point of one of the faces that meet there, at distance r from its centre.
    const Vertices v = DistinctVertices(row.solid.faces);
    for (unsigned i = 0; i < v.list.size(); ++i) {
      const Vector2 image = Image(row, v.list[i]);
      double nearest = HUGE_VAL, radius = HUGE_VAL;
      for (unsigned k = 0; k < v.ofFace.size(); ++k)
        for (unsigned j = 0; j < v.ofFace[k].size(); ++j)
          if (v.ofFace[k][j] == i && (NetPoint(row, k, j) - image).Length() < nearest) {
            nearest = (NetPoint(row, k, j) - image).Length();
            radius = (image - Vector2(placements[k].m6, placements[k].m7)).Length();
          }
      EXPECT_LT(nearest, 1e-9) << "vertex " << i;
      EXPECT_NEAR(radius, row.r, 1e-9) << "vertex " << i;
    }
  }
}

TEST(SnyderPolyhedraTest, EqualArea) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.solid.name);
    const auto analyzer = row.p->GetAnalyzer();
    int tested = 0;
    for (double lat = -86.3; lat < 87; lat += 6.1)
      for (double lon = -178.7; lon < 180; lon += 8.9) {
        const Spherical s(lat * kDeg, lon * kDeg);
        if (DistanceToFolds(row.solid.faces, Vector3(row.toSolid(s))) < 0.5 * kDeg) continue;
        ++tested;
        EXPECT_NEAR(analyzer->Area(s), 1, 1e-9) << lat << " " << lon;
      }
    EXPECT_GT(tested, 300);
    EXPECT_NEAR(-ShoelaceArea(OutlinePoints(row.p->GetBounds())), 4 * M_PI, 1e-9);
  }
}

// Across every edge that joins two faces in the net, the images of points on
// either side meet.
TEST(SnyderPolyhedraTest, Seams) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.solid.name);
    const Vertices v = DistinctVertices(row.solid.faces);
    auto cornerOf = [&](unsigned face, unsigned vertex) {
      return unsigned(std::find(v.ofFace[face].begin(), v.ofFace[face].end(), vertex) - v.ofFace[face].begin());
    };
    std::size_t joined = 0;
    for (const Edge& e : EdgesOf(v)) {
      const unsigned j = e.faces[0], k = e.faces[1];
      const bool inNet = (NetPoint(row, j, cornerOf(j, e.a)) - NetPoint(row, k, cornerOf(k, e.a))).Length() < 1e-9 &&
                         (NetPoint(row, j, cornerOf(j, e.b)) - NetPoint(row, k, cornerOf(k, e.b))).Length() < 1e-9;
      if (!inNet) continue;
      ++joined;
      const Vector3 cj = polyhedron_checks::Centre(row.solid.faces[j]),
                    ck = polyhedron_checks::Centre(row.solid.faces[k]);
      for (double t : {0.1, 0.35, 0.5, 0.8}) {
        const Vector3 on = Slerp(v.list[e.a], v.list[e.b], t);
        const Vector2 a = Image(row, Slerp(on, cj, 1e-10 / Angle(on, cj)));
        const Vector2 b = Image(row, Slerp(on, ck, 1e-10 / Angle(on, ck)));
        EXPECT_LT((a - b).Length(), 1e-9) << "faces " << j << " " << k << " at " << t;
      }
    }
    // A net is a tree of faces.
    EXPECT_EQ(joined, row.solid.faces.size() - 1);
  }
}

TEST(SnyderPolyhedraTest, IcosahedronSpin) {
  EXPECT_NEAR(SnyderIcosahedron::Spin(), std::atan((1 + std::sqrt(5.0)) / 2) - M_PI, 1e-9);
  const Row& icosa = Rows()[4];
  const Vector2 north = At(*icosa.p, 90, 0);
  EXPECT_NEAR(north.y, 2.5 * icosa.r, 1e-9);
  // The top corner of one of the cap triangles.
  bool corner = false;
  for (unsigned k : {6, 7, 11, 14, 17}) corner |= std::fabs(north.x - icosa.solid.faceMap(icosa.r)[k].m6) < 1e-9;
  EXPECT_TRUE(corner) << north.x;
}

TEST(SnyderPolyhedraTest, Domain) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.solid.name);
    const IProjection& p = *row.p;
    for (double lon : {-180.0, 180.0, 0.0})
      for (double lat : {-90.0, 90.0, 0.0}) {
        const Vector2 v = At(p, lat, lon);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << lat << " " << lon;
      }
    EXPECT_TRUE(NoPointAt(p(SphericalCycle(M_PI / 2 + 1e-9, 0))));
    EXPECT_TRUE(NoPointAt(p(SphericalCycle(0, M_PI + 1e-9))));
    EXPECT_TRUE(NoPointAt(p(SphericalCycle(0.2, 0.3, vrm::Nan))));
    EXPECT_TRUE(NoPointAt(p(SphericalCycle(vrm::Nan, 0.3))));
    EXPECT_TRUE(p.InDomain(SphericalCycle(-M_PI / 2, M_PI)));
    EXPECT_FALSE(p.InDomain(SphericalCycle(0, -M_PI - 1e-9)));
    EXPECT_TRUE(p.IsAuthalic());
    EXPECT_EQ(ClosedOutlineCurves(p), OutlinePoints(row.solid.boundaries(1)).size());
  }
}

TEST(SnyderPolyhedraTest, ClonesAndInverse) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.solid.name);
    const auto copy = row.p->Clone();
    for (const Spherical s : {Spherical(0.3, -2.9), Spherical(-1.2, 0.4), Spherical(0.9, 2.2)}) {
      EXPECT_EQ((*copy)(SphericalCycle(s)), (*row.p)(SphericalCycle(s)));
    }
    RoundTripGrid(*row.p, 1e-9);
  }
}

// PROJ's isea with a vertex at the pole is the same icosahedron turned by 18 degrees
// about the polar axis, with its own layout of the net: within each face the two
// maps differ by a rigid motion, so the distances between images agree.
TEST(SnyderPolyhedraTest, IcosahedronAgainstProjIsea) {
  const Row& row = Rows()[4];
  const ProjOperation proj("+proj=isea +R=1 +orient=pole");
  ASSERT_TRUE(proj.Valid());
  for (unsigned k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    const auto& face = row.solid.faces[k];
    const Vector3 c = polyhedron_checks::Centre(face);
    // The centre and points towards the vertices and the edge midpoints, all inside the face.
    std::vector<Vector3> inside = {c};
    for (std::size_t i = 0; i < 3; ++i)
      for (double t : {0.3, 0.6, 0.9}) {
        inside.push_back(Slerp(c, face[i], t));
        inside.push_back(Slerp(c, Unit(face[i] + face[(i + 1) % 3]), t));
      }
    std::vector<Vector2> ours, theirs;
    for (const Vector3& u : inside) {
      const Spherical g = row.toGeographic(Spherical(u));
      ours.push_back((*row.p)(SphericalCycle(g)));
      theirs.push_back(proj.Forward(g.phi, WrapLongitude(g.lambda + 18 * kDeg)));
    }
    for (std::size_t i = 0; i < ours.size(); ++i)
      for (std::size_t j = i + 1; j < ours.size(); ++j)
        EXPECT_NEAR((ours[i] - ours[j]).Length(), (theirs[i] - theirs[j]).Length(), 1e-9) << i << " " << j;
  }
}
