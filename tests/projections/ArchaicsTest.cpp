// The archaic family: PROJ's grids of Apian I, Bacon, Al-Bīrūnī and the Ortelius
// oval, the closed forms of Apian II and Fournier I, both sides of the series'
// thresholds, the Bacon inverse, the drawn hemisphere and the digits beside the
// central meridian, the Ortelius cycles and outline, the Ptolemy constructions,
// and the family's registration table.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Archaics.h"
#include "Coordinates.h"
#include "GraphicsMatrix.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "Transcendental.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;
constexpr double kHalfPi = vrm::piHalf;

ProjectionRegistry& Family() {
  static ProjectionRegistry registry(ArchaicMakers());
  return registry;
}

std::shared_ptr<IProjection> Make(const char* name) {
  return OnSphere(*Family().GetProjectionByName(UTF8String(name)));
}

const char* const kGlobulars[] = {"Apian globular I", "Apian globular II", "Bacon globular", "Fournier globular I",
                                  "Al-Bīrūnī"};

// The drawn hemisphere on exact steps: latitudes -89 ... 89 by 11.125, longitudes -90 ... 90 by 7.5.
constexpr ProjGrid kHemisphere{89, 11.125, 90, 7.5};

// The closed form of the circular meridian through both poles and (d, 0) at height y, in long double.
long double ArcX(long double d, long double y) {
  const long double m = (long double)kHalfPi * kHalfPi, g = (m / d + d) / 2;
  return d - g + std::sqrt(g * g - y * y);
}

// 1 - x^2/lambda^2 - y^2/(pi/2)^2: 0 on the semi-ellipse of the meridian lambda.
double OffEllipse(const Vector2& v, double lambda) {
  return 1 - v.x * v.x / (lambda * lambda) - v.y * v.y / (kHalfPi * kHalfPi);
}

// The distance from the circle through (0, phi) and ((pi/2) cos phi, (pi/2) sin phi) whose centre is on
// the y axis: the centre (0, c) with c = ((pi/2)^2 - phi^2) / (pi sin phi - 2 phi), in long double and
// with pi sin phi - 2 phi = 2 delta - pi cos^2 phi / (1 + sin phi), delta = pi/2 - phi, for phi > 0.
double OffParallelCircle(const Vector2& v, double phi) {
  const long double a = std::fabs((long double)phi), halfPi = 1.570796326794896619231321691639751442L;
  const long double delta = halfPi - a, cosA = std::cos(a);
  const long double c = delta * (halfPi + a) / (2 * delta - 2 * halfPi * cosA * cosA / (1 + std::sin(a)));
  const long double y = phi < 0 ? -(long double)v.y : v.y;
  return double(std::hypot((long double)v.x, y - c) - (c - a));
}

// The distance from the circular meridian through both poles and (lambda, 0).
double OffArcMeridian(const Vector2& v, double lambda) {
  const double d = std::fabs(lambda), g = (kHalfPi * kHalfPi / d + d) / 2;
  return std::hypot(v.x + std::copysign(g - d, lambda), v.y) - g;
}

}  // namespace

// ---- references ----

TEST(ArchaicsTest, AgainstProj) {
  ExpectProjGrid(*Make("Apian globular I"), "+proj=apian +R=1", 1e-12, kHemisphere);
  ExpectProjGrid(*Make("Bacon globular"), "+proj=bacon +R=1", 1e-12, kHemisphere);
  ExpectProjGrid(*Make("Al-Bīrūnī"), "+proj=nicol +R=1", 1e-12, kHemisphere);

  // The Ortelius oval over the whole globe. PROJ 9.1.1 draws the outer semicircles (|lambda| >= 90°)
  // as x = sqrt((pi/2)^2 - phi^2 + 1e-10) + |lambda| - pi/2: its x is taken less that 1e-10 under the root.
  const auto ortelius = Make("Ortelius oval");
  const ProjOperation proj("+proj=ortel +R=1");
  ASSERT_TRUE(proj.Valid());
  for (double lat = -90; lat <= 90; lat += 11.25)
    for (double lon = -180; lon <= 180; lon += 11.25) {
      const double phi = lat * kDeg, w = kHalfPi * kHalfPi - phi * phi;
      Vector2 r = proj.Forward(phi, lon * kDeg);
      if (std::fabs(lon) >= 90) r.x -= std::copysign(std::sqrt(w + 1e-10) - std::sqrt(w), lon);
      const Vector2 v = At(*ortelius, lat, lon);
      EXPECT_NEAR(v.x, r.x, 1e-12) << lat << " " << lon;
      EXPECT_NEAR(v.y, r.y, 1e-12) << lat << " " << lon;
    }
}

// ---- closed forms ----

TEST(ArchaicsTest, ApianIIAndFournierClosedForms) {
  const auto apian = Make("Apian globular II"), fournier = Make("Fournier globular I");
  for (double lat = -90; lat <= 90; lat += 7.5)
    for (double lon = -90; lon <= 90; lon += 7.5) {
      SCOPED_TRACE(testing::Message() << lat << " " << lon);
      const double phi = lat * kDeg, lambda = lon * kDeg;
      const Vector2 a = At(*apian, lat, lon);
      EXPECT_NEAR(a.x, lambda * std::sqrt(1 - std::pow(2 * phi / kPi, 2)), 1e-15);
      EXPECT_EQ(a.y, phi);

      const Vector2 f = At(*fournier, lat, lon);
      if (lon == 0) {
        EXPECT_EQ(f.x, 0);
        EXPECT_EQ(f.y, phi);
      } else {
        EXPECT_NEAR(OffEllipse(f, lambda), 0, 1e-12);
      }
      if (lat == 0) {
        EXPECT_NEAR(f.y, 0, 1e-15);
      } else if (std::fabs(lat) < 90) {
        EXPECT_NEAR(OffParallelCircle(f, phi), 0, 1e-12);
      }
    }
  // Beside the equator (the height's series) and beside the bounding meridians.
  for (double phi : {0.0005, -0.0009, 0.0011, 0.3})
    for (double lambda : {0.2, -1.0, 1.5, 1.5707, -1.570796}) {
      SCOPED_TRACE(testing::Message() << phi << " " << lambda);
      const Vector2 f = (*fournier)(SphericalCycle(phi, lambda));
      EXPECT_NEAR(OffEllipse(f, lambda), 0, 1e-12);
      EXPECT_NEAR(OffParallelCircle(f, phi), 0, 1e-12);
    }
}

TEST(ArchaicsTest, AlBiruniArcs) {
  // The image is where the parallel's arc meets the meridian's arc, also beside the poles and the
  // bounding meridians.
  const auto p = Make("Al-Bīrūnī");
  for (double phi : {0.001, 0.3, -0.9, 1.3, 88 * kDeg, -1.5707, 1.57079, kHalfPi - 1e-7, kHalfPi - 1e-10})
    for (double lambda : {0.02, 0.3, -1.0, 1.5, 1.5707, -(kHalfPi - 1e-6), kHalfPi - 1e-9}) {
      const Vector2 v = (*p)(SphericalCycle(phi, lambda));
      EXPECT_NEAR(OffParallelCircle(v, phi), 0, 1e-12) << phi << " " << lambda;
      EXPECT_NEAR(OffArcMeridian(v, lambda), 0, 1e-12) << phi << " " << lambda;
    }
}

TEST(ArchaicsTest, SeriesThresholds) {
  // Just inside and just outside each series' width the two forms draw the same point.
  const auto bacon = Make("Bacon globular"), fournier = Make("Fournier globular I");
  const auto expectSides = [](const IProjection& p, double phi1, double lambda1, double phi2, double lambda2) {
    const Vector2 a = p(SphericalCycle(phi1, lambda1)), b = p(SphericalCycle(phi2, lambda2));
    EXPECT_NEAR(a.x, b.x, 1e-10) << phi1 << " " << lambda1;
    EXPECT_NEAR(a.y, b.y, 1e-10) << phi1 << " " << lambda1;
  };
  const double below = 1 - 1e-12, above = 1 + 1e-12;
  // Bacon beside the central meridian, |lambda| = 0.001.
  for (double phi : {0.0, 0.5, -1.0, 1.4, 1.5706, kHalfPi - 0.0002})
    for (double s : {1.0, -1.0}) expectSides(*bacon, phi, s * 0.001 * below, phi, s * 0.001 * above);
  // Bacon beside the poles, 0.0001 from them, out to the bounding meridians.
  for (double lambda : {0.0011, 0.01, 0.5, 1.0, 1.5, 1.56, 1.5657, 1.568, 1.57005, 1.5705, 89.999 * kDeg, kHalfPi})
    for (double s : {1.0, -1.0})
      expectSides(*bacon, s * (kHalfPi - 0.0001 * below), lambda, s * (kHalfPi - 0.0001 * above), lambda);
  // Fournier beside the equator, |phi| = 0.001.
  for (double lambda : {0.001, 0.3, 1.0, 1.5, 1.57, -1.5707})
    for (double s : {1.0, -1.0}) expectSides(*fournier, s * 0.001 * below, lambda, s * 0.001 * above, lambda);
}

// ---- the Bacon globular ----

TEST(ArchaicsTest, BaconInverse) {
  const auto bacon = Make("Bacon globular");
  for (double lat = -89; lat <= 89; lat += 11.125)
    for (double lon = -90; lon <= 90; lon += 7.5) {
      const SphericalCycle back = (*bacon)(At(*bacon, lat, lon));
      EXPECT_NEAR(back.phi, lat * kDeg, 1e-12) << lat << " " << lon;
      EXPECT_NEAR(back.lambda, lon * kDeg, 1e-12) << lat << " " << lon;
    }
  // Every plane point inside the bounding circle is the image of what the inverse gives.
  for (double x = -1.55; x <= 1.55; x += 0.155)
    for (double y = -1.55; y <= 1.55; y += 0.155) {
      if (x * x + y * y > kHalfPi * kHalfPi) continue;
      const Vector2 v = (*bacon)((*bacon)(Vector2(x, y)));
      EXPECT_NEAR(v.x, x, 1e-12) << x << " " << y;
      EXPECT_NEAR(v.y, y, 1e-12) << x << " " << y;
    }
  // No result above and below the map, beside the poles, and beyond the bounding circle, where the
  // equation's smaller root names the meridian whose far arc passes the point.
  for (const Vector2& v : {Vector2(0, 1.6), Vector2(0.2, -1.6), Vector2(0.5, kHalfPi), Vector2(-0.1, -kHalfPi),
                           Vector2(3, 0), Vector2(-1.6, 0.1), Vector2(1.2, 1.2), Vector2(vrm::Nan, 0)})
    EXPECT_TRUE(NoLocationAt((*bacon)(v))) << v.x << " " << v.y;
  // The poles, where every meridian ends, on the central one.
  for (const double s : {1.0, -1.0}) {
    const SphericalCycle pole = (*bacon)(Vector2(0, s * kHalfPi));
    EXPECT_EQ(pole.phi, s * kHalfPi);
    EXPECT_EQ(pole.lambda, 0);
  }
}

TEST(ArchaicsTest, BaconMeridiansEndAtThePoles) {
  const auto bacon = Make("Bacon globular");
  for (double s : {1.0, -1.0}) {
    for (double lon : {90.0, 89.999, -90.0, -89.999, 45.0, 0.5}) {
      SCOPED_TRACE(testing::Message() << s << " " << lon);
      const Vector2 pole = At(*bacon, s * 90, lon);
      EXPECT_NEAR(pole.x, 0, 1e-15);
      EXPECT_EQ(pole.y, s * kHalfPi);
      // 0.0001° from the pole, against the closed form in long double.
      const double phi = s * 89.9999 * kDeg, lambda = lon * kDeg;
      const Vector2 near = (*bacon)(SphericalCycle(phi, lambda));
      const long double y = (long double)kHalfPi * std::sin((long double)phi);
      EXPECT_NEAR(near.x, double(std::copysign(ArcX(std::fabs(lambda), y), lambda)), 1e-13);
      EXPECT_NEAR(near.y, double(y), 1e-15);
    }
  }
  // The bounding meridian at 89.9999° lies on the circle.
  const Vector2 edge = At(*bacon, 89.9999, 90);
  EXPECT_NEAR(edge.x, kHalfPi * std::cos(89.9999 * kDeg), 1e-15);
  // The outline's two meridians meet at the poles.
  const auto curves = OutlineCurves(*bacon);
  ASSERT_EQ(curves.size(), 2u);
  const Vector2 north1 = curves[0]->F(UnitInterval(1)), north2 = curves[1]->F(UnitInterval(0));
  const Vector2 south1 = curves[1]->F(UnitInterval(1)), south2 = curves[0]->F(UnitInterval(0));
  for (const Vector2& v : {north1, north2, south1, south2}) EXPECT_NEAR(v.x, 0, 1e-15);
  EXPECT_EQ(north1.y, kHalfPi);
  EXPECT_EQ(north2.y, kHalfPi);
  EXPECT_EQ(south1.y, -kHalfPi);
  EXPECT_EQ(south2.y, -kHalfPi);
}

// ---- what all five globulars share ----

TEST(ArchaicsTest, GlobularEdges) {
  for (const char* name : kGlobulars) {
    SCOPED_TRACE(name);
    const auto p = Make(name);
    const bool bacon = std::string(name) == "Bacon globular";
    const bool apian = std::string(name).rfind("Apian", 0) == 0;
    for (double lat : {-90.0, -60.0, -10.0, 0.0, 35.0, 60.0, 89.0, 90.0}) {
      const double phi = lat * kDeg;
      // The central meridian is straight.
      const Vector2 central = At(*p, lat, 0);
      EXPECT_EQ(central.x, 0) << lat;
      EXPECT_NEAR(central.y, bacon ? kHalfPi * std::sin(phi) : phi, 1e-15) << lat;
      // The meridians +-90° are the bounding circle.
      for (double lon : {90.0, -90.0, 270.0}) {
        const Vector2 edge = At(*p, lat, lon);
        const double x = apian ? std::sqrt(kHalfPi * kHalfPi - phi * phi) : kHalfPi * std::cos(phi);
        EXPECT_NEAR(edge.x, (lon == 90 ? 1 : -1) * x, 2e-15) << lat << " " << lon;
        EXPECT_NEAR(edge.y, apian ? phi : kHalfPi * std::sin(phi), 1e-15) << lat << " " << lon;
        EXPECT_NEAR(std::hypot(edge.x, edge.y), kHalfPi, 1e-15) << lat << " " << lon;
      }
      // Beyond them nothing.
      for (double lon : {90.0001, -90.0001, 91.0, 180.0, -180.0, 269.0})
        EXPECT_TRUE(NoPointAt(At(*p, lat, lon))) << lat << " " << lon;
    }
    // The equator is divided evenly; the poles are points.
    for (double lon : {-90.0, -37.5, 0.001, 15.0, 80.0}) {
      const Vector2 e = At(*p, 0, lon);
      EXPECT_NEAR(e.x, lon * kDeg, 1e-15) << lon;
      EXPECT_NEAR(e.y, 0, 1e-15) << lon;
      for (double s : {1.0, -1.0}) {
        const Vector2 pole = At(*p, s * 90, lon);
        EXPECT_NEAR(pole.x, 0, 1e-15) << lon;
        EXPECT_NEAR(pole.y, s * kHalfPi, 1e-15) << lon;
      }
    }
    // Mirror symmetry.
    const Vector2 v = At(*p, 37, 61), west = At(*p, 37, -61), south = At(*p, -37, 61);
    EXPECT_EQ(west.x, -v.x);
    EXPECT_EQ(west.y, v.y);
    EXPECT_EQ(south.x, v.x);
    EXPECT_EQ(south.y, -v.y);
    EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(0.3, vrm::Nan))));
    // The domain test.
    EXPECT_TRUE(p->InDomain(SphericalCycle(0.2, -kHalfPi)));
    EXPECT_TRUE(p->InDomain(SphericalCycle(-kHalfPi, kHalfPi)));
    EXPECT_FALSE(p->InDomain(SphericalCycle(0.2, 100 * kDeg)));
    EXPECT_FALSE(p->InDomain(SphericalCycle(91 * kDeg, 0)));
    EXPECT_FALSE(p->InDomain(SphericalCycle(0.2, 0.2, vrm::Nan)));
    EXPECT_EQ(ClosedOutlineCurves(*p), 2u);
  }
}

TEST(ArchaicsTest, BesideTheCentralMeridian) {
  // The arcs keep their digits beside the central meridian: x / lambda settles to its limit, and the
  // numerical inverse finds such points again.
  const struct {
    const char* name;
    std::vector<double> latitudes;  // radians
  } rows[] = {
      {"Apian globular I", {0, 1e-4, 0.3, -1.2, 1.5}}, {"Apian globular II", {0, 1e-4, 0.3, -1.2, 1.5}},
      {"Bacon globular", {0, 1e-4, 0.3, -1.2, 1.5}},   {"Fournier globular I", {0, 1e-4, 0.3, -1.2, 1.5}},
      {"Al-Bīrūnī", {0, 1e-4, 0.3, -1.2, 1.5}},        {"Ortelius oval", {0, 1e-4, 0.3, -1.2, 1.5}},
      {"Ptolemy I", {0.3, -0.2, 1.0}},        {"Ptolemy II", {0.3, -0.2, 1.0}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto p = Make(r.name);
    for (double phi : r.latitudes) {
      const double slope = (*p)(SphericalCycle(phi, 1e-8)).x / 1e-8;
      for (double lambda : {1e-6, -1e-7, 1e-9, 1e-12})
        EXPECT_NEAR((*p)(SphericalCycle(phi, lambda)).x / lambda, slope, 1e-9 * slope) << phi << " " << lambda;
      for (double lambda : {1e-7, -3e-6}) {
        const SphericalCycle back = (*p)((*p)(SphericalCycle(phi, lambda)));
        EXPECT_NEAR(back.phi, phi, 1e-9) << phi << " " << lambda;
        EXPECT_NEAR(back.lambda, lambda, 1e-9) << phi << " " << lambda;
      }
    }
  }
  // Apian I beside the central meridian: x = lambda (1 - (2 phi / pi)^2) to first order.
  const auto apian = Make("Apian globular I");
  EXPECT_NEAR((*apian)(SphericalCycle(0.3, 1e-8)).x, 1e-8 * (1 - std::pow(0.6 / kPi, 2)), 1e-22);
}

TEST(ArchaicsTest, NumericalInverses) {
  for (const char* name : {"Apian globular I", "Apian globular II", "Fournier globular I", "Al-Bīrūnī"}) {
    SCOPED_TRACE(name);
    const auto p = Make(name);
    ExpectRoundTrips(*p, 88, 1e-9, name, {-90, -67.5, -20, 0, 10, 45, 89.5});
    // Beyond the bounding circle nothing.
    EXPECT_TRUE(NoLocationAt((*p)(Vector2(2, 0))));
  }
}

// Beside the poles, where the bounding meridians close in on the central one: each image lies on
// its meridian's arc or semi-ellipse (and Fournier's on its parallel's circle, within the 1e-11 of
// its height's cancellations at the pole), is in range and inverts to the point whose image it is.
TEST(ArchaicsTest, GlobularInversesBesideThePoles) {
  const struct {
    const char* name;
    double lat, lon;
  } rows[] = {{"Apian globular I", 89.999, 90},       {"Apian globular I", -89.999, 90},
              {"Apian globular I", 89.999, -90},      {"Apian globular I", -89.999, -90},
              {"Apian globular I", 89.9999, 45},      {"Apian globular I", -89.999, 0.001},
              {"Apian globular I", 60, 89.999},       {"Fournier globular I", -89.999, 0},
              {"Fournier globular I", -89.999, 0.001}, {"Fournier globular I", -89.999, -0.001},
              {"Fournier globular I", 89.999, 0.001},  {"Fournier globular I", -89.999, 90},
              {"Fournier globular I", 89.9999, -45},   {"Fournier globular I", -0.001, 30},
              {"Fournier globular I", 40, -89.999}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.name << " " << r.lat << " " << r.lon);
    const auto p = Make(r.name);
    const Vector2 v = At(*p, r.lat, r.lon);
    const bool apian = r.name[0] == 'A';
    if (r.lon != 0) {
      EXPECT_NEAR(apian ? OffArcMeridian(v, r.lon * kDeg) : OffEllipse(v, r.lon * kDeg), 0, 1e-12);
    }
    if (!apian) {
      EXPECT_NEAR(OffParallelCircle(v, r.lat * kDeg), 0, 1e-10);
    }
    EXPECT_TRUE(p->InRange(v));
    const SphericalCycle back = (*p)(v);
    EXPECT_NEAR(back.phi, r.lat * kDeg, apian ? 1e-15 : 1e-10);
    EXPECT_NEAR((back.lambda - r.lon * kDeg) * std::cos(r.lat * kDeg), 0, 1e-12);
    const Vector2 again = (*p)(back);
    EXPECT_NEAR(again.x, v.x, apian ? 1e-15 : 1e-11);
    EXPECT_NEAR(again.y, v.y, apian ? 1e-15 : 1e-11);
  }
}

// ---- the Ortelius oval ----

TEST(ArchaicsTest, OrteliusOval) {
  const auto p = Make("Ortelius oval");
  const struct {
    double phi, lambda;  // degrees
    int cycle;
    double x, y;
  } rows[] = {
      {0, 90, 0, kHalfPi, 0},
      {0, -90, 0, -kHalfPi, 0},
      {0, 180, 0, kPi, 0},
      {0, -180, 0, -kPi, 0},
      {90, 120, 0, 30 * kDeg, kHalfPi},
      {-90, -150, 0, -60 * kDeg, -kHalfPi},
      {90, 60, 0, 0, kHalfPi},
      {0, 0, 0, 0, 0},
      {40, 0, 0, 0, 40 * kDeg},
      // The cycles repeat the map beyond the antimeridian: 30° - 360°, 30° + 360°, 30° - 720°.
      {0, 30, 1, -330 * kPi / 180, 0},
      {0, 30, 2, 390 * kPi / 180, 0},
      {0, 30, 3, -690 * kPi / 180, 0},
      {0, -30, 1, 330 * kPi / 180, 0},
      {0, 390, 0, 30 * kDeg, 0},
  };
  for (const auto& r : rows) {
    const Vector2 v = At(*p, r.phi, r.lambda, r.cycle);
    EXPECT_NEAR(v.x, r.x, 2e-15) << r.phi << " " << r.lambda << " " << r.cycle;
    EXPECT_NEAR(v.y, r.y, 1e-15) << r.phi << " " << r.lambda << " " << r.cycle;
  }
  // The two branches meet at 90°.
  for (double lat : {0.0, 30.0, -75.0, 89.0}) {
    const double phi = lat * kDeg;
    const Vector2 inner = (*p)(SphericalCycle(phi, kHalfPi)), outer = (*p)(SphericalCycle(phi, kHalfPi + 1e-12));
    EXPECT_NEAR(inner.x, outer.x, 1e-11) << lat;
    EXPECT_NEAR(inner.x, std::sqrt(kHalfPi * kHalfPi - phi * phi), 1e-15) << lat;
  }
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(vrm::Nan, 0.5))));
  EXPECT_TRUE(p->InDomain(SphericalCycle(0.5, kPi)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0.5, 3.2)));
  ExpectRoundTrips(*p, 88, 1e-9, "Ortelius oval", {-175, -120, -60, 0, 30, 90, 150, 179});

  // The outline: the western semicircle, the north pole line, the eastern semicircle, the south pole line.
  EXPECT_EQ(ClosedOutlineCurves(*p), 4u);
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 4u);
  const Vector2 westEnd = curves[0]->F(UnitInterval(1));
  EXPECT_NEAR(westEnd.x, -kHalfPi, 1e-15);
  EXPECT_EQ(westEnd.y, kHalfPi);
  for (double t : {0.0, 0.5, 1.0}) {
    EXPECT_EQ(curves[1]->F(UnitInterval(t)).y, kHalfPi) << t;
    EXPECT_EQ(curves[3]->F(UnitInterval(t)).y, -kHalfPi) << t;
  }
  const Vector2 eastStart = curves[2]->F(UnitInterval(0));
  EXPECT_NEAR(eastStart.x, kHalfPi, 4.5e-16);
  EXPECT_EQ(eastStart.y, kHalfPi);
  EXPECT_NEAR(curves[2]->F(UnitInterval(0.5)).x, kPi, 1e-15);
}

// ---- Ptolemy I ----

TEST(ArchaicsTest, PtolemyI) {
  const auto p = Make("Ptolemy I");
  const Vector2 rhodes = At(*p, 36, 0);
  EXPECT_NEAR(rhodes.x, 0, 1e-15);
  EXPECT_NEAR(rhodes.y, 0, 1e-15);
  // A short arc of the parallel of Rhodes has its true length.
  for (double lon : {-80.0, -10.0, 0.0, 45.0}) {
    const double dLambda = 1e-4;
    const Vector2 a = At(*p, 36, lon), b = (*p)(SphericalCycle(36 * kDeg, lon * kDeg + dLambda));
    EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y) / (std::cos(36 * kDeg) * dLambda), 1, 1e-9) << lon;
  }
  // The parallels are concentric arcs; the southern limit between the edge meridians is as long as
  // the parallel 16°25'N.
  const double limit = vrm::DMS(16, 25, 0);
  const auto arcLength = [&](double lat) {
    const Vector2 w = At(*p, lat, -90), c = At(*p, lat, 0), e = At(*p, lat, 90);
    double r2;
    Vector2 centre;
    EXPECT_TRUE(CircleGiven3Points(w, c, e, &r2, &centre));
    const double r = std::sqrt(r2);
    return std::make_pair(centre, 2 * r * std::asin(std::hypot(e.x - w.x, e.y - w.y) / (2 * r)));
  };
  const auto [northCentre, north] = arcLength(limit);
  const auto [southCentre, south] = arcLength(-limit);
  EXPECT_NEAR(south, north, 1e-12 * north);
  EXPECT_NEAR(southCentre.x, northCentre.x, 1e-12);
  EXPECT_NEAR(southCentre.y, northCentre.y, 1e-12);

  // The domain: 16°25'S to 63°N, 90° either side of the central meridian.
  for (const auto& [lat, lon] : {std::pair{-limit, 0.0}, std::pair{63.0, 90.0}, std::pair{-limit, -90.0}})
    EXPECT_FALSE(NoPointAt(At(*p, lat, lon))) << lat << " " << lon;
  for (const auto& [lat, lon] : {std::pair{-vrm::DMS(16, 26, 0), 0.0}, std::pair{vrm::DMS(63, 1, 0), 10.0},
                                 std::pair{30.0, 91.0}, std::pair{30.0, -91.0}, std::pair{30.0, 180.0}})
    EXPECT_TRUE(NoPointAt(At(*p, lat, lon))) << lat << " " << lon;
  EXPECT_FALSE(p->InDomain(SphericalCycle(0.1, 1.6)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(0.1, 1.5)));

  // The meridians are continuous across the equator, where they bend.
  for (double lon : {-90.0, -45.0, -1e-6, 1e-9, 30.0, 90.0}) {
    const Vector2 equator = At(*p, 0, lon), south1 = At(*p, -1e-9, lon);
    EXPECT_NEAR(south1.x, equator.x, 1e-10) << lon;
    EXPECT_NEAR(south1.y, equator.y, 1e-10) << lon;
  }
  // South of the equator a meridian is straight.
  for (double lon : {-70.0, 20.0}) {
    const Vector2 a = At(*p, 0, lon), b = At(*p, -8, lon), c = At(*p, -limit, lon);
    EXPECT_NEAR((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0, 1e-14) << lon;
  }
  EXPECT_EQ(ClosedOutlineCurves(*p), 6u);
  ExpectRoundTrips(*p, 16, 1e-9, "Ptolemy I", {-89, -45, 0, 10, 60, 89});
}

// ---- Ptolemy II ----

TEST(ArchaicsTest, PtolemyII) {
  const auto p = Make("Ptolemy II");
  for (double lat : {-16.0, 0.0, 23.5, 63.0}) {
    const Vector2 v = At(*p, lat, 0);
    EXPECT_EQ(v.x, 0) << lat;
    EXPECT_NEAR(v.y, lat * kDeg, 1e-15) << lat;
  }
  // On the three fitted parallels, circles of radius pi - phi about (0, pi), each point lies at its
  // true distance lambda cos phi from the central meridian.
  for (double phi : {-vrm::DMS(16, 25, 0) * kDeg, vrm::DMS(23, 50, 0) * kDeg, 63 * kDeg})
    for (double lon : {-90.0, -30.0, 10.0, 45.0, 90.0}) {
      const double lambda = lon * kDeg, rho = kPi - phi;
      const Vector2 v = (*p)(SphericalCycle(phi, lambda));
      EXPECT_NEAR(std::hypot(v.x, kPi - v.y), rho, 1e-12) << phi << " " << lon;
      EXPECT_NEAR(rho * std::atan2(v.x, kPi - v.y), lambda * std::cos(phi), 1e-12) << phi << " " << lon;
    }
  // Each meridian is the circle through its three fitted points.
  for (double lon : {-90.0, -20.0, 0.5, 60.0}) {
    const double lambda = lon * kDeg;
    Vector2 fitted[3];
    int k = 0;
    for (double phi : {-vrm::DMS(16, 25, 0) * kDeg, vrm::DMS(23, 50, 0) * kDeg, 63 * kDeg}) {
      const double rho = kPi - phi, theta = lambda * std::cos(phi) / rho;
      fitted[k++] = Vector2(rho * std::sin(theta), kPi - rho * std::cos(theta));
    }
    double r2;
    Vector2 centre;
    ASSERT_TRUE(CircleGiven3Points(fitted[0], fitted[1], fitted[2], &r2, &centre));
    for (double lat : {-16.0, -3.0, 10.0, 30.0, 50.0, 62.0}) {
      const Vector2 v = At(*p, lat, lon);
      EXPECT_NEAR(std::hypot(v.x - centre.x, v.y - centre.y), std::sqrt(r2), 1e-12 * std::sqrt(r2))
          << lat << " " << lon;
    }
  }
  // Every parallel is a circle about (0, pi).
  for (double lat : {-10.0, 5.0, 40.0, 60.0})
    for (double lon : {-80.0, 25.0, 90.0}) {
      const Vector2 v = At(*p, lat, lon);
      EXPECT_NEAR(std::hypot(v.x, kPi - v.y), kPi - lat * kDeg, 1e-12) << lat << " " << lon;
    }
  // The map is symmetric about the central meridian.
  for (double lat : {-16.0, 12.0, 50.0})
    for (double lon : {3.0, 44.0, 90.0}) {
      const Vector2 east = At(*p, lat, lon), west = At(*p, lat, -lon);
      EXPECT_NEAR(west.x, -east.x, 1e-14) << lat << " " << lon;
      EXPECT_NEAR(west.y, east.y, 1e-14) << lat << " " << lon;
      EXPECT_GT(east.x, 0);
    }
  for (const auto& [lat, lon] : {std::pair{-16.5, 0.0}, std::pair{63.1, 0.0}, std::pair{20.0, 90.5}})
    EXPECT_TRUE(NoPointAt(At(*p, lat, lon))) << lat << " " << lon;
  EXPECT_EQ(ClosedOutlineCurves(*p), 4u);
  ExpectRoundTrips(*p, 16, 1e-9, "Ptolemy II", {-89, -45, 0, 10, 60, 89});
}

// The forward with its fitted parallels' radii and cosines kept against its former steps, which
// took them per point, on the half-degree grid and the edge rows.
TEST(ArchaicsTest, PtolemyIIKeepsItsBits) {
  const auto p = Make("Ptolemy II");
  const double south = (16 + 25.0 / 60) * vrm::toRadians, north = 63 * vrm::toRadians;
  const auto former = [&](double phi, double lambda) {
    const auto radius = [](double psi) { return kHalfPi - psi + kHalfPi; };
    const double r = radius(phi);
    if (lambda == 0) return Vector2(0, vrm::pi - r);
    double x[3], y[3], s[3];
    const double fitted[3] = {-south, archaics::kSyene, north};
    for (int i = 0; i < 3; ++i) {
      const double rho = radius(fitted[i]);
      double sinTheta, cosTheta;
      vrm::SinCos(lambda * vrm::Cos(fitted[i]) / rho, &sinTheta, &cosTheta);
      x[i] = rho * sinTheta;
      y[i] = -rho * cosTheta;
      s[i] = rho * rho;
    }
    const auto minor = [](const double* a, const double* b) {
      return (a[1] - a[0]) * (b[2] - b[0]) - (a[2] - a[0]) * (b[1] - b[0]);
    };
    const double m0 = minor(x, y), m1 = minor(s, y), m2 = minor(s, x);
    const double m3 =
        s[0] * (x[1] * y[2] - x[2] * y[1]) - s[1] * (x[0] * y[2] - x[2] * y[0]) + s[2] * (x[0] * y[1] - x[1] * y[0]);
    const double normal2 = m1 * m1 + m2 * m2, c = m3 - r * r * m0;
    const Vector2 foot(-m1 * c / normal2, m2 * c / normal2);
    Vector2 along = Vector2(m2, m1) / std::sqrt(normal2);
    const double half = std::sqrt(r * r - c * c / normal2);
    if ((Vector2(x[1], y[1]) - foot).Dot(along) < 0) along = -along;
    const Vector2 v = foot + half * along;
    return Vector2(v.x, v.y + vrm::pi);
  };
  const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
  const auto expectSame = [&](double phi, double lambda) {
    const Vector2 v = (*p)(SphericalCycle(phi, lambda));
    if (!(phi >= -south && phi <= north && std::fabs(lambda) <= kHalfPi)) {
      EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y)) << phi << " " << lambda;
      return;
    }
    const Vector2 w = former(phi, lambda);
    EXPECT_EQ(bits(v.x), bits(w.x)) << phi << " " << lambda;
    EXPECT_EQ(bits(v.y), bits(w.y)) << phi << " " << lambda;
  };
  for (double lat = -90; lat <= 90; lat += 0.5)
    for (double lon = -180; lon <= 180; lon += 0.5) expectSame(lat * kDeg, lon * kDeg);
  for (double edge : {kHalfPi, -kHalfPi, vrm::pi, -vrm::pi, 1e-300, -1e-300, 0.0, -0.0, -south, north})
    for (double other : {0.3, -1.2, 1e-300, 0.0, -0.0, kHalfPi, -kHalfPi}) {
      expectSame(edge, other);
      expectSame(other, edge);
    }
}

// ---- both Ptolemy projections ----

TEST(ArchaicsTest, PtolemyWrapsCentreAndPrimeMeridian) {
  for (const char* name : {"Ptolemy I", "Ptolemy II"}) {
    SCOPED_TRACE(name);
    const auto p = Make(name);
    for (double lat : {-10.0, 30.0, 60.0}) {
      const Vector2 wrapped = At(*p, lat, 400), plain = At(*p, lat, 40);
      EXPECT_NEAR(wrapped.x, plain.x, 1e-14) << lat;
      EXPECT_NEAR(wrapped.y, plain.y, 1e-14) << lat;
    }
    EXPECT_TRUE(p->InDomain(SphericalCycle(0.3, 400 * kDeg)));
    const ProjectionFactoryPtr f = Family().GetProjectionByName(UTF8String(name))->DefaultAspect();
    EXPECT_NEAR(double(f->DefaultPrimeMeridian()), -vrm::DMS(17, 39, 46) * kDeg, 1e-16);
    EXPECT_NEAR(double(f->DefaultCenter().Lambda()), vrm::DMS(72, 20, 14) * kDeg, 1e-15);
    EXPECT_EQ(double(f->DefaultCenter().Phi()), 0);
    EXPECT_EQ(double(f->DefaultCenter().Spin()), 0);
  }
}

// ---- the registration table ----

TEST(ArchaicsTest, Registration) {
  const CatalogueRow rows[] = {
      {std::make_shared<ApianGlobularIDescriptor>(), "Apian globular I", "Apian globular I", "", 0, 0},
      {std::make_shared<ApianGlobularIIDescriptor>(), "Apian globular II", "Apian globular II", "", 0, 0},
      {std::make_shared<BaconGlobularIDescriptor>(), "Bacon globular", "Bacon", "", 1, 0},
      {std::make_shared<FournierGlobularIDescriptor>(), "Fournier globular I", "Fournier globular I", "", 0, 0},
      {std::make_shared<NicolosiGlobularDescriptor>(), "Al-Bīrūnī", "Al-Bīrūnī", "", 0, 0},
      {std::make_shared<OrteliusOvalDescriptor>(), "Ortelius oval", "Ortelius oval", "", 0, 0},
      {std::make_shared<PtolemyIDescriptor>(), "Ptolemy I", "I", "Ptolemy", 0, 0},
      {std::make_shared<PtolemyIIDescriptor>(), "Ptolemy II", "II", "Ptolemy", 0, 0},
  };
  for (const auto& r : rows) ExpectCatalogueEntry(r);

  std::vector<ProjectionDescriptorPtr> all;
  Family().GetAllProjectionDescriptors(all);
  std::vector<std::string> names;
  for (const auto& d : all) names.push_back(d->FullName().c_str());
  EXPECT_EQ(names,
            (std::vector<std::string>{"Apian globular I", "Apian globular II", "Bacon globular", "Fournier globular I",
                                      "Al-Bīrūnī", "Ortelius oval", "Ptolemy I", "Ptolemy II"}));
  // The monikers, Arabic script included.
  const struct {
    const char* name;
    const char* full;
    const char* menu;
    const char* family;
  } filed[] = {
      {"Apianus globular I", "Apian globular I", "Apianus globular I", ""},
      {"Apianus globular II", "Apian globular II", "Apianus globular II", ""},
      {"Glareanus globular", "Bacon globular", "Glareanus", ""},
      {"Loritz globular", "Bacon globular", "Loritz", ""},
      {"ابوریحان بیرونی", "Al-Bīrūnī", "ابوریحان بیرونی", ""},
      {"Nicolosi globular", "Al-Bīrūnī", "Nicolosi globular", ""},
      {"Arrowsmith globular", "Al-Bīrūnī", "Arrowsmith globular", ""},
      {"Ptolemy I", "Ptolemy I", "I", "Ptolemy"},
      {"Ptolemy's homeotheric", "Ptolemy II", "homeotheric", "Ptolemy"},
  };
  for (const auto& f : filed) ExpectFiledAs(Family(), f.name, f.full, f.menu, f.family);

  // One equatorial spherical aspect each, filed under Miscellaneous but for the two Ptolemy
  // projections (Conic); clones map bit for bit and have their own outlines.
  for (const auto& d : all) {
    const std::string name = d->FullName().c_str();
    const bool ptolemy = name.rfind("Ptolemy", 0) == 0;
    EXPECT_EQ(d->ProjectionClass()->Name(), (ptolemy ? NewConic() : NewMiscellaneous())->Name()) << name;
    const ProjectionFactoryPtr f = d->DefaultAspect();
    EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Equatorial) << name;
    if (!ptolemy) {
      EXPECT_EQ(double(f->DefaultCenter().Lambda()), 0) << name;
      EXPECT_EQ(double(f->DefaultPrimeMeridian()), 0) << name;
    }
    const auto p = OnSphere(*d), clone = p->Clone();
    EXPECT_NE(p->GetBounds(), clone->GetBounds()) << name;
    for (double lat = -90; lat <= 90; lat += 15)
      for (double lon = -180; lon <= 180; lon += 22.5) {
        const Vector2 v = At(*p, lat, lon), w = At(*clone, lat, lon);
        EXPECT_TRUE(v.x == w.x || (std::isnan(v.x) && std::isnan(w.x))) << name << " " << lat << " " << lon;
        EXPECT_TRUE(v.y == w.y || (std::isnan(v.y) && std::isnan(w.y))) << name << " " << lat << " " << lon;
      }
  }
  // The process-wide registry holds the family.
  for (const char* name : {"Apian globular I", "Al-Bīrūnī", "Ptolemy II"})
    EXPECT_EQ(GetProjectionByName(UTF8String(name))->FullName(), UTF8String(name));
}
