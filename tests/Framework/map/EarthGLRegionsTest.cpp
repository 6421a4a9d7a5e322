/*
 * Checks which points of the sphere count as inside a region: boxes, small circles, a memo around
 * another region, and regions built from user specifications. Points are given in degrees,
 * converted to radians and put to Contains, with the expected answers coming from tables of probes
 * or from exact geodesic distances. The small circles work with a sine table that has to be
 * initialized before it is read, so their answers may differ from the exact ones close to the
 * edge. Constructed regions are tried both fixed and carried along by a quarter turn of longitude.
 */
#include "EarthGLRegions.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>

#include "MessageOf.h"
#include "SphericalTransform.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

using namespace EarthGLCore;

namespace {

constexpr double kDeg = vrm::toRadians;
// 0.17578125° is 360° / 2048, or 180° / 1024; in radians it is about 0.00307.
constexpr double kCell = 0.17578125 * kDeg;  // one cell of the memo

Spherical Deg(double latitude, double longitude) { return Spherical(latitude * kDeg, longitude * kDeg); }

// Counts the questions and answers inside for a longitude east of a boundary.
class EastOf : public IInRegion {
 public:
  explicit EastOf(double longitude) : fLongitude(longitude) {}
  bool Contains(const Spherical& p) override {
    // Counting every call lets a test tell an answer from the memo, which leaves the count
    // unchanged, from one given here.
    ++asked;
    return p.lambda > fLongitude;
  }
  int asked = 0;

 private:
  double fLongitude;
};

// Adds a quarter turn of longitude, wrapped into [-180°, 180°].
class QuarterTurnEast : public SphericalTransform {
 public:
  SphericalCycle operator()(const SphericalCycle& p) const override {
    SphericalCycle r(p);
    // The remainder brings the sum back into range: 170° + 90° = 260° becomes -100°. Latitude is
    // left as copied.
    r.lambda = std::remainder(p.lambda + vrm::piHalf, vrm::twoPi);
    return r;
  }
};

struct Probe {
  double latitude, longitude;
  bool inside;
};

void ExpectProbes(IInRegion& region, std::initializer_list<Probe> probes, const char* what) {
  for (const Probe& p : probes)
    EXPECT_EQ(region.Contains(Deg(p.latitude, p.longitude)), p.inside) << what << " " << p.latitude << ", " << p.longitude;
}

// With policy 0 the region stays where the specification puts it; with policy 1 it moves with the
// transform, as the probes of the last test show.
std::shared_ptr<IInRegion> Construct(const std::shared_ptr<const UserPathSpec>& spec, BoundaryPolicy policy) {
  return ConstructUserBoundaryRegion(spec, QuarterTurnEast(), policy);
}

}  // namespace

TEST(BoundaryRegions, Boxes) {
  // The first corner's longitude is the western edge. With 170 west of -170 the box is the 20°
  // strip across the antimeridian, not the other 340°. Points on the edges are inside.
  InSphericalTrapezoid acrossTheAntimeridian(Deg(-10, 170), Deg(10, -170));
  ExpectProbes(acrossTheAntimeridian,
               {{0, 180, true}, {0, -175, true}, {0, 0, false}, {0, 170, true}, {0, -170, true}, {10, 175, true},
                {-10, 175, true}, {10.001, 175, false}, {0, 169.9, false}, {0, -169.9, false}},
               "170 to -170");
  // Equal longitudes mean the full circle, not an empty box; latitude still limits it.
  InSphericalTrapezoid allLongitudes(Deg(20, 30), Deg(40, 30));
  ExpectProbes(allLongitudes, {{30, -180, true}, {30, 0, true}, {30, 179, true}, {19, 30, false}}, "equal longitudes");
  InSphericalTrapezoid plain(Deg(50, -20), Deg(-50, 20));  // corners in either order of latitude
  ExpectProbes(plain, {{0, 0, true}, {-50, -20, true}, {50, 20, true}, {0, 21, false}, {0, 180, false}}, "plain");
  EXPECT_FALSE(plain.Contains(Spherical(vrm::Nan, 0)));
  EXPECT_FALSE(plain.Contains(Spherical(0, vrm::Nan)));
}

TEST(BoundaryRegions, SineTable) {
  // The table is filled on demand, so this call must come before any direct read of it.
  InSmallCircle::EnsureFastSinCosInitialized();
  ASSERT_TRUE(InSmallCircle::gSinLUTInitialized);
  for (unsigned i : {0u, 1u, 1024u, 2047u, 3000u, 4095u})
    EXPECT_EQ(InSmallCircle::gSinLUT[i], vrm::Sin(vrm::Radians(i * vrm::twoPi / 4096)));
  double s, c;
  InSmallCircle::FastSinCos(vrm::piHalf, s, c);
  EXPECT_EQ(s, 1);
  EXPECT_NEAR(c, 0, 1e-15);
  // One step is 2π / 4096, about 0.00153. π / 6 is 341.33 steps and the extra 0.0001 makes it
  // 341.40, so entry 341 is nearest; the minus sign wraps it to 4096 - 341.
  InSmallCircle::FastSinCos(-vrm::pi / 6 - 0.0001, s, c);  // the nearest entry, no interpolation
  EXPECT_EQ(s, InSmallCircle::gSinLUT[4096 - 341]);
  const Vector3 v = InSmallCircle::FastSphericalToCartesian(Deg(30, -60));
  // An angle is off by at most half a step, about 0.00077, and each product has two such factors,
  // which stays below 2e-3.
  EXPECT_NEAR(v.x, std::cos(-60 * kDeg) * std::cos(30 * kDeg), 2e-3);
  EXPECT_NEAR(v.y, std::sin(-60 * kDeg) * std::cos(30 * kDeg), 2e-3);
  // The z axis points south: northern latitudes give negative z.
  EXPECT_NEAR(v.z, -std::sin(30 * kDeg), 2e-3);
}

TEST(BoundaryRegions, SmallCirclesAgreeWithGeodesicDistances) {
  // With radius 1 and no flattening, the geodesic distance equals the central angle in radians,
  // directly comparable with the circle's radius.
  const GeographicLib::Geodesic unitSphere(1, 0);
  const struct {
    double latitude, longitude, radius;
  } circles[] = {{0, 0, 10}, {45, 170, 30}, {-80, -100, 15}, {90, 0, 45}, {12, -33, 120}};
  for (const auto& circle : circles) {
    InSmallCircle region(Deg(circle.latitude, circle.longitude), vrm::Degrees(circle.radius));
    int disagreements = 0, checked = 0;
    for (double lat = -89.5; lat < 90; lat += 2.1)
      for (double lon = -179.7; lon < 180; lon += 2.3) {
        double s12 = 0;
        unitSphere.Inverse(circle.latitude, circle.longitude, lat, lon, s12);
        const double margin = s12 - circle.radius * kDeg;
        const bool inside = region.Contains(Deg(lat, lon));
        ++checked;
        if (inside != (margin < 0)) {
          ++disagreements;
          // Table rounding may flip an answer, but only within one cell of the circle.
          EXPECT_LT(std::fabs(margin), kCell) << circle.latitude << ", " << circle.longitude << ": " << lat << ", " << lon;
        }
      }
    // The grid has about 13,500 points, so fewer than about 270 may disagree.
    EXPECT_LT(disagreements, checked / 50) << circle.radius;
  }
  // The test is strict: the circle's own points are outside.
  InSmallCircle throughPoint(Deg(10, 20), Deg(30, 40));
  EXPECT_FALSE(throughPoint.Contains(Deg(30, 40)));
  EXPECT_TRUE(throughPoint.Contains(Deg(10, 20)));
  EXPECT_FALSE(throughPoint.Contains(Spherical(vrm::Nan, vrm::Nan)));
}

TEST(BoundaryRegions, MemoAnswersByCell) {
  // The boundary at 0.0001 runs through a cell. Asked directly, inner would put 0.0002 inside, so
  // the false below can only be a remembered answer.
  auto inner = std::make_shared<EastOf>(0.0001);
  InMemoizedRegion memo(inner);
  // Both points fall in the cell of column 0: the first answer holds for the second.
  EXPECT_FALSE(memo.Contains(Spherical(0.001, 0)));
  EXPECT_FALSE(memo.Contains(Spherical(0.001, 0.0002)));
  EXPECT_EQ(inner->asked, 1);
  EXPECT_TRUE(memo.Contains(Spherical(0.001, 2 * kCell)));
  EXPECT_EQ(inner->asked, 2);

  // The poles' rows share cells, and so do the longitudes -180 and +180.
  auto everywhere = std::make_shared<EastOf>(-10);
  InMemoizedRegion poles(everywhere);
  EXPECT_TRUE(poles.Contains(Deg(90, 45)));
  EXPECT_TRUE(poles.Contains(Deg(-90, 45)));
  EXPECT_TRUE(poles.Contains(Deg(10, -180)));
  EXPECT_TRUE(poles.Contains(Deg(10, 180)));
  // Four probes cost two questions: one cell for both poles, one for both ends of the longitude
  // range.
  EXPECT_EQ(everywhere->asked, 2);

  // Points off the grid are answered by the inner region, every time.
  for (const Spherical& p : {Spherical(vrm::Nan, 0), Spherical(0, vrm::Nan), Spherical(2, 0), Spherical(0, -7),
                             Spherical(1e300, 1e300), Spherical(-vrm::Infinity, 0)}) {
    const int before = everywhere->asked;
    // The expected value repeats EastOf's comparison, which is false for a NaN longitude and true
    // for -7.
    EXPECT_EQ(poles.Contains(p), p.lambda > -10) << p.phi << ", " << p.lambda;
    EXPECT_EQ(everywhere->asked, before + 1);
  }
}

TEST(BoundaryRegions, ConstructedFromSpecifications) {
  // No specification at all means everywhere, while a null specification means nowhere.
  EXPECT_TRUE(Construct(nullptr, 0)->Contains(Deg(0, 0)));
  EXPECT_FALSE(Construct(std::make_shared<NullUserPathSpec>(), 0)->Contains(Deg(0, 0)));
  EXPECT_TRUE(Construct(std::make_shared<GlobalUserPathSpec>(), 1)->Contains(Deg(-89, 179)));

  const auto box = std::make_shared<CornersUserPathSpec>(10, -10, 170, -170);
  ExpectProbes(*Construct(box, 0), {{0, 180, true}, {0, -175, true}, {0, 0, false}}, "box, fixed");
  // Turned by 90°, the edges 170 and -170 become -100 and -80, so -90 and -85 are inside and -110
  // is not.
  ExpectProbes(*Construct(box, 1), {{0, -90, true}, {5, -85, true}, {0, -110, false}, {0, 180, false}}, "box, turned");

  const auto circle = std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(0, 0), vrm::Degrees(10));
  ExpectProbes(*Construct(circle, 0), {{0, 0, true}, {0, 9, true}, {0, 11, false}, {0, 90, false}}, "circle, fixed");
  // The centre moves to longitude 90, so 99 lies within the 10° radius and the old centre is
  // outside.
  ExpectProbes(*Construct(circle, 1), {{0, 0, false}, {0, 90, true}, {0, 99, true}}, "circle, turned");

  // Two arcs form a closed path about 20° from the point named as inside: the first returns
  // through one side, the second through the other.
  const auto xml = std::make_shared<XMLUserPathSpec>(
      "<boundary inside='0,0'><path><segment start='20,0' middle='0,20' end='-20,0' />"
      "<segment start='-20,0' middle='0,-20' end='20,0' /></path></boundary>");
  ExpectProbes(*Construct(xml, 0), {{0, 0, true}, {0, 40, false}}, "path, fixed");
  ExpectProbes(*Construct(xml, 1), {{0, 0, false}, {0, 90, true}}, "path, turned");
  // MessageOf yields this text when nothing is thrown, so the check demands an exception for
  // malformed XML.
  EXPECT_NE(MessageOf([] { Construct(std::make_shared<XMLUserPathSpec>("<boundary"), 0); }), "(no exception)");
}
