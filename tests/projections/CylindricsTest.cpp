// The cylindric family: plate carrée, equidistant, geographic, equal-area and its presets,
// central cylindric and Vetch, the simple cylindrics, and the registration.
#include <GeographicLib/CassiniSoldner.hpp>
#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Cylindrics.h"
#include "FullProjection.h"
#include "IPlanePath.h"
#include "MessageOf.h"
#include "NumericalMethods.h"
#include "PendingMessages.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "ProjectionSetup.h"
#include "SameBits.h"
#include "ThreadStuff.h"
#include "UserPathSpec.h"

using projection_checks::ProjOperation;
using projection_checks::Registered;
using projection_checks::Sphere;

namespace {

// The centre of the direct constructions below. It passes both as the requested and as the second
// centre, with no spin, so it fits equatorial aspects. An aspect whose default centre is spun by
// pi/2 and locked, such as Vetch, refuses it with code 7.
const ProjectionCenter kCentre(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));

// Builds a projection class directly, past its descriptor and factory. The datum is copied into a
// shared pointer, so a temporary may be passed. The parameter array is empty, which suits classes
// that read no parameter; those that need a standard parallel go through MakeWithParallel.
template <class T>
std::shared_ptr<T> Make(const Datum& datum, ProjectionTraitsSet traits = ProjectionTraitsSet()) {
  return std::make_shared<T>(std::make_shared<const Datum>(datum), kCentre, kCentre,
                             std::make_shared<const ProjectionParameterArray>(), traits);
}

// The meridian arc from the equator to the pole in units of the semi-major axis, about 1.56816 for
// this datum and so a little less than pi/2. Most edges of the ellipsoidal and Cassini maps below
// are expressed with it.
double Mp84() { return RectifyingLatitude(DefaultEllipsoidalDatum().Eccentricity()).Mp(); }
double M84(double phi) { return RectifyingLatitude(DefaultEllipsoidalDatum().Eccentricity()).M(phi); }

// Checks closure twice: the path's own flag, and the start of its first curve against the end of
// its last. The ASSERT macros leave only this helper, so the calling test goes on after a failure
// here.
void ExpectClosed(const PlanePathListPtr& bounds) {
  ASSERT_TRUE(bounds);
  for (const auto& path : *bounds) {
    ASSERT_TRUE(path->IsClosed());
    Vector2 first = (*path->begin())->F(UnitInterval(0)), last;
    for (const auto& curve : *path) last = curve->F(UnitInterval(1));
    EXPECT_NEAR(first.x, last.x, 1e-12);
    EXPECT_NEAR(first.y, last.y, 1e-12);
  }
}

// Rows of {x, y, phi, lambda}, exact; a NaN phi means no point.
template <class Rows>
void ExpectInverseRows(const IProjection& p, const Rows& rows) {
  // Works on any row type with the four fields, which lets each test pass an array of a local
  // unnamed struct. The comparison is EXPECT_EQ, with no tolerance, so a row on an edge has to
  // come back as the edge value itself.
  for (const auto& r : rows) {
    const SphericalCycle s = p(Vector2(r.x, r.y));
    // A NaN never equals itself, so rows without a point need their own branch. Both coordinates
    // have to be NaN; a half-valid answer fails.
    if (std::isnan(r.phi)) {
      EXPECT_TRUE(std::isnan(s.phi) && std::isnan(s.lambda)) << r.x << " " << r.y;
    } else {
      EXPECT_EQ(s.phi, r.phi) << r.x << " " << r.y;
      EXPECT_EQ(s.lambda, r.lambda) << r.x << " " << r.y;
    }
  }
}

}  // namespace

TEST(CylindricsTest, CycleShift) {
  // The longitude is first reduced to one turn and then shifted by the cycle. So 1.5 pi becomes
  // -pi/2 at cycle 0 and -pi/2 + 2 pi at cycle 1. Cycle 1 moves one turn against the sign of the
  // longitude and cycle 2 one turn along it; zero moves up at cycle 1, as a negative longitude
  // does. Exactly pi stays pi.
  const struct {
    double lambda;
    int32_t cycle;
    double x;
  } rows[] = {{-3.0, 1, -3.0 + vrm::twoPi}, {3.0, 1, 3.0 - vrm::twoPi}, {3.0, 2, 3.0 + vrm::twoPi},
              {0, 1, vrm::twoPi},           {1.5 * vrm::pi, 0, -vrm::piHalf}, {vrm::pi, 0, vrm::pi},
              {1.5 * vrm::pi, 1, -vrm::piHalf + vrm::twoPi}};
  for (const auto& r : rows) EXPECT_NEAR(CycleShiftedLongitude(r.lambda, r.cycle), r.x, 1e-15) << r.lambda;
  // The first cycle's shortcut keeps the general rule's bits, zeros' signs included.
  std::vector<double> lambdas = {0.0, -0.0, 1e-300, -1e-300, vrm::pi, -vrm::pi, std::nextafter(vrm::pi, 4.0), 7.0,
                                 -1e3, NAN, INFINITY};
  // Half-degree steps over the whole turn, both ends included. They come on top of the hand-picked
  // values: signed zeros, tiny numbers, pi and the next double above it, longitudes far outside
  // one turn, and non-finite input.
  for (double v = -180; v <= 180; v += 0.5) lambdas.push_back(v * vrm::toRadians);
  for (double lambda : lambdas)
    for (int32_t cycle : {0, 1, -1, 2}) {
      const double now = CycleShiftedLongitude(lambda, cycle), former = CycleShiftedLongitudeOf(lambda, cycle);
      // The equality operator takes 0.0 and -0.0 for the same number, so the sign bits are
      // compared as well. Two NaNs count as agreement, since a non-finite longitude has no shifted
      // value.
      EXPECT_TRUE((now == former && std::signbit(now) == std::signbit(former)) || (std::isnan(now) && std::isnan(former)))
          << lambda << " " << cycle;
    }
}

TEST(CylindricsTest, SphericalPlateCarree) {
  const auto p = Make<PlateCarreeEquatorial>(DefaultSphericalDatum());
  const Vector2 v = (*p)(SphericalCycle(0.5, 1.0));
  EXPECT_EQ(v.x, 1.0);
  EXPECT_EQ(v.y, 0.5);
  // The inverse forgives a small overshoot and snaps it to the edge: 5e-13 beyond pi/2 returns
  // exactly pi/2, while 2e-12 beyond gives no point. The geographic projection further down has no
  // such margin, so the two row sets must not be merged.
  const struct {
    double x, y, phi, lambda;  // NaN phi: no point
  } rows[] = {{0, vrm::piHalf + 5e-13, vrm::piHalf, 0},      {0, vrm::piHalf + 2e-12, vrm::Nan, vrm::Nan},
              {vrm::pi + 5e-13, 0, 0, vrm::pi},             {-vrm::pi - 5e-13, -0.2, -0.2, -vrm::pi},
              {vrm::pi + 2e-12, 0, vrm::Nan, vrm::Nan},     {vrm::Nan, 0, vrm::Nan, vrm::Nan},
              {0.3, -vrm::piHalf - 5e-13, -vrm::piHalf, 0.3}};
  ExpectInverseRows(*p, rows);
  // The four partials come in the order dx/dphi, dx/dlambda, dy/dphi, dy/dlambda. With x = lambda
  // and y = phi that makes 0, 1, 1, 0.
  double partials[4];
  ASSERT_TRUE(p->GetAnalyzer()->Partials(SphericalCycle(0.4, 0.2), partials));
  EXPECT_EQ(partials[0], 0);
  EXPECT_EQ(partials[1], 1);
  EXPECT_EQ(partials[2], 1);
  EXPECT_EQ(partials[3], 0);
  ExpectClosed(p->GetBounds());
}

TEST(CylindricsTest, EllipsoidalPlateCarree) {
  const auto p = Make<PlateCarreeEllipsoidalEquatorial>(DefaultEllipsoidalDatum());
  // The reference ellipsoid has semi-major axis 1, so its meridian distances are in the
  // projection's own units and need no scaling. It takes latitudes in degrees, the projection in
  // radians.
  const GeographicLib::Ellipsoid ref(1, 1 / 298.257223563);
  for (double deg = -90; deg <= 90; deg += 7.5) {
    const Vector2 v = (*p)(SphericalCycle(deg * vrm::toRadians, 0.25));
    EXPECT_NEAR(v.y, ref.MeridianDistance(deg), 1e-13) << deg;
    EXPECT_EQ(v.x, 0.25);
    const SphericalCycle s = (*p)(v);
    EXPECT_NEAR(s.phi, deg * vrm::toRadians, 1e-14);
  }
  const double mp = Mp84();
  // Both bounding meridians, the images of -180 and 180 degrees, and nothing beyond.
  EXPECT_EQ((*p)(Vector2(vrm::pi, 0)).lambda, vrm::pi);
  // The two bounding meridians stay distinct on the way back: x = -pi returns -pi and is not
  // folded to +pi. The next double beyond pi already has no point, so this edge has no tolerance.
  EXPECT_EQ((*p)(Vector2(-vrm::pi, 0)).lambda, -vrm::pi);
  EXPECT_TRUE(std::isnan((*p)(Vector2(std::nextafter(vrm::pi, 4.0), 0)).phi));
  EXPECT_NEAR((*p)(Vector2(0, mp)).phi, vrm::piHalf, 1e-15);
  // The last double on the map is Mp itself. The step up goes towards 2.0, which works because Mp
  // is about 1.568.
  EXPECT_TRUE(std::isnan((*p)(Vector2(0, std::nextafter(mp, 2.0))).lambda));
  // dy/dphi = k'^2 / (1 - e^2 sin^2)^(3/2), the derivative of the meridian arc.
  double partials[4];
  ASSERT_TRUE(p->GetAnalyzer()->Partials(SphericalCycle(0.7, 0.1), partials));
  // With h = 1e-6 the central difference has a truncation error near 1e-12 or less and a rounding
  // error near 1e-10, since the arcs carry about 1e-16 and are divided by 2e-6. The tolerance of
  // 1e-8 leaves room for both.
  const double h = 1e-6;
  EXPECT_NEAR(partials[2], (M84(0.7 + h) - M84(0.7 - h)) / (2 * h), 1e-8);
  EXPECT_EQ(partials[1], 1);
  ExpectClosed(p->GetBounds());
}

TEST(CylindricsTest, CassiniEdgeCases) {
  const auto p = Make<PlateCarreeCassini>(DefaultEllipsoidalDatum());
  const double mp = Mp84(), nan = vrm::Nan;
  // The map lies on its side: x is minus the meridian arc to the foot point, y the distance from
  // the central meridian. At longitude 90 degrees the foot point is the pole, so latitude 0.3
  // gives x = -Mp and y = Mp - M(0.3). Longitude 2.0 lies on the far side, so on the equator x
  // becomes 2 Mp and y is pi - 2. The last two rows are out of the domain, by latitude and by
  // longitude.
  const struct {
    double phi, lambda, x, y, tol;
  } rows[] = {
      {0, 1.0, 0, 1.0, 1e-15},
      {0, 2.0, 2 * mp, vrm::pi - 2.0, 1e-15},
      {0, -2.0, 2 * mp, -(vrm::pi - 2.0), 1e-15},
      {0.3, vrm::piHalf, -mp, mp - M84(0.3), 1e-15},
      {-0.3, vrm::piHalf, mp, mp - M84(0.3), 1e-15},
      {0.3, -vrm::piHalf, -mp, -(mp - M84(0.3)), 1e-15},
      {vrm::piHalf, vrm::piHalf, -mp, 0, 1e-15},
      {1.7, 0, nan, nan, 0},
      {0, 3.2, nan, nan, 0},
  };
  for (const auto& r : rows) {
    const Vector2 v = (*p)(SphericalCycle(r.phi, r.lambda));
    if (std::isnan(r.x)) {
      EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y)) << r.phi << " " << r.lambda;
    } else {
      EXPECT_NEAR(v.x, r.x, r.tol) << r.phi << " " << r.lambda;
      EXPECT_NEAR(v.y, r.y, r.tol) << r.phi << " " << r.lambda;
    }
  }
  // The third argument is the height. A NaN there makes the whole position invalid, although
  // latitude and longitude are good.
  EXPECT_TRUE(std::isnan((*p)(SphericalCycle(0.2, 0.3, vrm::Nan)).x));
  // The far-side equator is the seam on both sides: in the domain, in the range, and back.
  for (const double lon : {2.0, -2.0, 175 * vrm::toRadians, -175 * vrm::toRadians}) {
    EXPECT_TRUE(p->InDomain(SphericalCycle(0, lon))) << lon;
    // The forward puts these points on one end of the map, but the range takes the mirrored x too.
    // The inverse of both ends has to give the same longitude; the sign of y alone tells east from
    // west.
    const Vector2 v = (*p)(SphericalCycle(0, lon));
    EXPECT_TRUE(p->InRange(v)) << lon;
    EXPECT_TRUE(p->InRange(Vector2(-v.x, v.y))) << lon;
    for (const double x : {v.x, -v.x}) {
      const SphericalCycle back = (*p)(Vector2(x, v.y));
      EXPECT_EQ(back.phi, 0) << lon;
      EXPECT_NEAR(back.lambda, lon, 1e-15) << lon;
    }
  }

  // Inverse limits: the seam is the edge, nothing lies beyond it.
  EXPECT_EQ((*p)(Vector2(2 * mp, 0)).lambda, vrm::pi);
  // Both ends of the strip at y = 0 are the single point where the equator meets the 180-degree
  // meridian. The inverse reports it as +pi on either side and never as -pi here.
  EXPECT_EQ((*p)(Vector2(-2 * mp, 0)).lambda, vrm::pi);
  // One double past the seam is already off the map, on either side, so the x limit is sharp.
  EXPECT_TRUE(std::isnan((*p)(Vector2(std::nextafter(2 * mp, 4.0), 0)).phi));
  EXPECT_TRUE(std::isnan((*p)(Vector2(-std::nextafter(2 * mp, 4.0), 0)).lambda));
  const Datum wgs = DefaultEllipsoidalDatum();
  // Finds the foot latitude that belongs to x = -0.5. The factor (pi/2)/Mp turns an arc length
  // into a rectifying latitude, which From then turns into a geodetic one.
  const double x = -0.5, phi1 = RectifyingLatitude(wgs.Eccentricity()).From(0.5 * vrm::piHalf / mp);
  // The quarter length is the distance from the foot point along the perpendicular geodesic to the
  // equator, and so the largest |y| at this x. At y = r the inverse gives latitude 0; a little
  // beyond r there is no point.
  const double r = CassiniQuarterLength(phi1, wgs.ESquared(), wgs.Eccentricity().kp);
  EXPECT_TRUE(std::isnan((*p)(Vector2(x, std::nextafter(r, 3.0) + 1e-12)).phi));
  const SphericalCycle onEquator = (*p)(Vector2(x, r));
  EXPECT_EQ(onEquator.phi, 0);
  EXPECT_GT(onEquator.lambda, 1.0);

}

TEST(CylindricsTest, CassiniNearEquatorAndRoundTrips) {
  const auto p = Make<PlateCarreeCassini>(DefaultEllipsoidalDatum());
  const double mp = Mp84();
  // The interpolation below 1e-6 meets the root search above it.
  const Vector2 a = (*p)(SphericalCycle(1e-6, 0.8)), b = (*p)(SphericalCycle(std::nextafter(1e-6, 1.0), 0.8));
  // Latitude 1e-6 itself still takes the interpolation and the next double takes the root search,
  // so the two points are neighbours computed in different ways. The tolerance matches the
  // interpolation's own error of about 1e-11.
  EXPECT_NEAR(a.x, b.x, 1e-11);
  EXPECT_NEAR(a.y, b.y, 1e-11);

  // Round trips, near and far side.
  for (const Spherical& s : {Spherical(0.6, 0.4), Spherical(0.6, 2.5), Spherical(-0.6, -2.5), Spherical(-0.2, 1.2),
                            Spherical(3e-6, 0.9), Spherical(-1e-6, -1.4), Spherical(1.5, 0.01), Spherical(0.4, 0)}) {
    const Vector2 v = (*p)(SphericalCycle(s));
    if (std::fabs(s.lambda) > vrm::piHalf) {
      // A longitude beyond 90 degrees has its foot point past the pole, so the image must lie
      // beyond Mp in x. This shows that the round trip really used the far side of the map.
      EXPECT_GT(std::fabs(v.x), mp);
    }
    const SphericalCycle back = (*p)(v);
    EXPECT_NEAR(back.phi, s.phi, 1e-11) << s.phi << " " << s.lambda;
    EXPECT_NEAR(back.lambda, s.lambda, 1e-11) << s.phi << " " << s.lambda;
  }
}


TEST(CylindricsTest, CassiniMatchesGeographicLib) {
  const auto p = Make<PlateCarreeCassini>(DefaultEllipsoidalDatum());
  // The reference has its origin on the equator and a unit semi-major axis. Its axes are easting
  // and northing, while ours are turned by a quarter: our x is minus its northing and our y is its
  // easting.
  const GeographicLib::CassiniSoldner ref(0, 0, GeographicLib::Geodesic(1, 1 / 298.257223563));
  // Whole degrees, and latitudes on both sides of the 1e-6 rad switch to interpolation.
  std::vector<double> lats;
  // Steps of 17 degrees from -85 land exactly on 0 after five steps, which the seam test below
  // needs, as it compares the latitude with 0.
  for (double lat = -85; lat <= 85; lat += 17) lats.push_back(lat);
  for (double rad : {-5e-6, -1e-6, 5e-7, 1.5e-6, 3e-5}) lats.push_back(rad / vrm::toRadians);
  for (double lat : lats) {
    for (double lon = -175; lon <= 175; lon += 25) {
      double east, north;
      ref.Forward(lat, lon, east, north);
      const Vector2 v = (*p)(SphericalCycle(lat * vrm::toRadians, lon * vrm::toRadians));
      // The far-side equator, on both sides, is the seam x = +-2 Mp, one line: ours is at +2 Mp.
      const bool seam = lat == 0 && std::fabs(lon) > 90;
      // On the seam the reference gives a northing of +2 Mp, which our orientation would read as x
      // = -2 Mp. Ours is at +2 Mp, so the sign is left alone for those points only.
      EXPECT_NEAR(v.x, seam ? north : -north, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(v.y, east, 1e-9) << lat << " " << lon;
      const SphericalCycle back = (*p)(v);
      EXPECT_NEAR(back.phi, lat * vrm::toRadians, 1e-10) << lat << " " << lon;
      EXPECT_NEAR(back.lambda, lon * vrm::toRadians, 1e-10) << lat << " " << lon;
    }
  }
}

// Beside the central meridian and 180 degrees, where the foot point nearly meets the point, and
// at and beside the poles, both ways. At the poles every longitude gives the end of the central
// meridian, which inverts to longitude 0.
TEST(CylindricsTest, CassiniBesideItsMeridiansAndAtThePolesMatchesGeographicLib) {
  const auto p = Make<PlateCarreeCassini>(DefaultEllipsoidalDatum());
  const GeographicLib::CassiniSoldner ref(0, 0, GeographicLib::Geodesic(1, 1 / 298.257223563));
  const double mp = Mp84();
  for (double lat : {-90.0, -89.9999, -89.0, -45.0, -10.0, 1e-3, 30.0, 45.0, 60.0, 89.999999, 90.0}) {
    for (double lon : {-180.0, -179.999, -179.999999, -135.0, -90.0, -89.999, -0.002, -0.001, -1e-6, 0.0, 0.001,
                       0.002, 45.0, 89.999, 90.001, 179.999, 180.0}) {
      SCOPED_TRACE(testing::Message() << lat << " " << lon);
      double east, north;
      ref.Forward(lat, lon, east, north);
      const Vector2 v = (*p)(SphericalCycle(lat * vrm::toRadians, lon * vrm::toRadians));
      EXPECT_NEAR(v.x, -north, 1e-12);
      EXPECT_NEAR(v.y, east, 1e-12);
      const SphericalCycle back = (*p)(v);
      EXPECT_NEAR(back.phi, lat * vrm::toRadians, 1e-12);
      // The longitude as a distance along the parallel; -180 and 180 are one meridian.
      const double dLambda = std::remainder(back.lambda - lon * vrm::toRadians, vrm::twoPi);
      // Multiplying by the cosine of the latitude also lifts the demand at the poles, where the
      // inverse returns longitude 0 whatever went in: the cosine of 90 degrees is about 6e-17 in
      // doubles, so a difference of several radians vanishes. The remainder makes 180 and -180
      // agree.
      EXPECT_NEAR(dLambda * std::cos(lat * vrm::toRadians), 0, 1e-12);
    }
  }
  for (double lon : {-170.0, -60.0, 0.0, 30.0, 90.0, 135.0}) {
    for (double pole : {90.0, -90.0}) {
      const Vector2 v = (*p)(SphericalCycle(pole * vrm::toRadians, lon * vrm::toRadians));
      // These are exact comparisons: a pole must take the closed branch, not a root search that
      // would leave a residue in y. The north pole is at -Mp because x runs against the latitude.
      EXPECT_EQ(v.x, pole > 0 ? -mp : mp) << pole << " " << lon;
      EXPECT_EQ(v.y, 0) << pole << " " << lon;
      const SphericalCycle back = (*p)(v);
      EXPECT_EQ(back.phi, pole * vrm::toRadians) << pole << " " << lon;
      EXPECT_EQ(back.lambda, 0) << pole << " " << lon;
    }
  }
}

TEST(CylindricsTest, CassiniOutline) {
  const Datum ellipsoid = DefaultEllipsoidalDatum();
  const Moduli m = ellipsoid.Eccentricity();
  const RectifyingLatitude rect(m);
  const double mp = rect.Mp(), r0 = CassiniQuarterLength(0, ellipsoid.ESquared(), m.kp);
  // At a foot point on the equator, sin(phi1) is 0 and the distance's integrand is the constant
  // k', so the quarter length is k' pi/2, about 1.5655 here. That is shorter than Mp, and it is
  // why the outline is not a rectangle on the ellipsoid.
  EXPECT_NEAR(r0, vrm::piHalf * m.kp, 1e-15);
  // The two halves of the outline run in opposite directions, upper from left to right and lower
  // from right to left, so that together they close. The loop below therefore reads the lower one
  // at 1 - 0.25 i.
  const CassiniBound upper(1, ellipsoid.ESquared(), m.kp, rect), lower(-1, ellipsoid.ESquared(), m.kp, rect);
  // The curve parameter runs evenly in x from -2 Mp to 2 Mp. At t = 0, 0.5 and 1 the foot point is
  // on the equator and the height is r0; at 0.25 and 0.75 it is a pole and the height is the full
  // Mp.
  const Vector2 expected[5] = {Vector2(-2 * mp, r0), Vector2(-mp, mp), Vector2(0, r0), Vector2(mp, mp),
                               Vector2(2 * mp, r0)};
  for (int i = 0; i < 5; ++i) {
    const Vector2 u = upper(UnitInterval(0.25 * i)), l = lower(UnitInterval(1 - 0.25 * i));
    EXPECT_NEAR(u.x, expected[i].x, 1e-14) << i;
    EXPECT_NEAR(u.y, expected[i].y, 1e-14) << i;
    EXPECT_NEAR(l.x, expected[i].x, 1e-14) << i;
    EXPECT_NEAR(l.y, -expected[i].y, 1e-14) << i;
  }

  PlanePathListPtr bounds;
  {
    const auto p = Make<PlateCarreeCassini>(ellipsoid);
    // The list outlives the block that owns the projection. The bounding curves therefore have to
    // hold, or keep alive, whatever they evaluate with; a plain reference into the projection
    // would dangle by the time it is read below.
    bounds = p->GetBounds();
  }
  // Read after the projection is gone.
  ExpectClosed(bounds);

  // On a sphere the outline is the rectangle and every quarter length pi/2.
  const auto sphere = Make<PlateCarreeCassini>(DefaultSphericalDatum());
  for (const auto& path : *sphere->GetBounds()) {
    for (const auto& curve : *path) {
      for (double t : {0.0, 0.3, 0.5, 1.0}) {
        const Vector2 v = curve->F(UnitInterval(t));
        const bool onEdge =
            std::fabs(std::fabs(v.x) - vrm::pi) < 1e-14 || std::fabs(std::fabs(v.y) - vrm::piHalf) < 1e-14;
        EXPECT_TRUE(onEdge) << v.x << " " << v.y;
      }
    }
  }
  EXPECT_NEAR(CassiniQuarterLength(0.7, 0, 1), vrm::piHalf, 1e-15);
}

TEST(CylindricsTest, CassiniPassesCancellation) {
  const auto p = Make<PlateCarreeCassini>(DefaultEllipsoidalDatum());
  // The point for the inverse is computed before the flag is installed, because a forward call
  // under a raised flag would throw instead of returning it.
  const Vector2 v = (*p)(SphericalCycle(0.6, 0.4));
  volatile bool flag = false;
  volatile bool* const previous = get_current_thread_cancel_flag_address();
  set_current_thread_cancel_flag_address(&flag);
  // The two points reach the two numerical ways through the forward: latitude 0.6 goes to the root
  // search and 1e-7 to the interpolation, which needs roots of its own. Each has to notice the
  // flag.
  for (const SphericalCycle& s : {SphericalCycle(0.6, 0.4), SphericalCycle(1e-7, 0.4)}) {
    // The flag is raised again before each call, so no check depends on what the previous throw
    // left in it.
    flag = true;
    EXPECT_THROW((*p)(s), cancel_exception);
  }
  flag = true;
  EXPECT_THROW((*p)(v), cancel_exception);
  // The thread's pointer must go back before this function returns, since the flag is a local
  // variable and its address would dangle. The checks above are EXPECT and not ASSERT, so a failed
  // one still reaches this line.
  set_current_thread_cancel_flag_address(previous);
}

namespace {

// 16-point Gauss-Legendre nodes and weights on [-1, 1] in long double.
struct LongGaussLegendre {
  // Finds the nodes as the roots of the Legendre polynomial of degree 16 instead of storing a
  // table. Each starts from the usual cosine estimate and is refined by Newton's method; 40 steps
  // are far more than its quadratic convergence needs. The nodes run downwards from near 1 to near
  // -1.
  LongGaussLegendre() {
    const long double pi = 3.14159265358979323846264338327950288L;
    for (int i = 0; i < 16; ++i) {
      long double x = std::cos(pi * (i + 0.75L) / 16.5L), dp = 1;
      for (int step = 0; step < 40; ++step) {
        long double p0 = 1, p1 = x;
        // The three-term recurrence n P(n) = (2n - 1) x P(n-1) - (n - 1) P(n-2). When it ends, p1
        // holds P(16) and p0 holds P(15), the two values that the derivative formula on the line
        // after the loop takes.
        for (int n = 2; n <= 16; ++n) {
          const long double pn = ((2 * n - 1) * x * p1 - (n - 1) * p0) / n;
          p0 = p1;
          p1 = pn;
        }
        dp = 16 * (x * p1 - p0) / (x * x - 1);
        x -= p1 / dp;
      }
      node[i] = x;
      // The standard weight formula 2 / ((1 - x^2) P'(x)^2). It uses the derivative of the last
      // Newton step, taken just before the final correction to x, which by then is at rounding
      // level.
      weight[i] = 2 / ((1 - x * x) * dp * dp);
    }
  }
  // The integral of f over [0, b] on the given number of panels.
  template <class F>
  long double Integral(const F& f, long double b, int panels) const {
    long double sum = 0;
    // Each panel has width h, and a node in [-1, 1] maps to h (panel + (1 + node) / 2). On [0, 1]
    // with two panels, h is 0.5 and the node 0 of the second panel would fall at 0.75. The half
    // width h / 2 is taken out of the sum and applied once at the end.
    const long double h = b / panels;
    for (int panel = 0; panel < panels; ++panel)
      for (int i = 0; i < 16; ++i) sum += weight[i] * f(h * (panel + (1 + node[i]) / 2));
    return sum * h / 2;
  }
  long double node[16] = {}, weight[16] = {};
};
// One shared rule for the long-double references of the Cassini tests. It is built once, before
// the tests run, and only read afterwards. Its extra digits depend on the platform's long double
// being wider than double.
const LongGaussLegendre kRule;

// The distance along the foot point's perpendicular geodesic in long double: k' times the
// integral of W1 / W^3 over theta, W^2 = 1 - e^2 sin^2 phi1 cos^2 theta, by 16-point
// Gauss-Legendre on eight panels.
class LongCassiniDistance {
 public:
  // The cast comes first so that k^2 is formed in long double; a product of doubles would already
  // be rounded. fG is e^2 sin^2(phi1) and fScale is k' W1, the parts of the integrand that do not
  // depend on theta.
  LongCassiniDistance(long double sinPhi1, const Moduli& m)
      : fG(static_cast<long double>(m.k) * m.k * sinPhi1 * sinPhi1), fScale(m.kp * std::sqrt(1 - fG)) {}
  // The derivative of the distance with respect to theta. It is positive for an eccentricity below
  // 1, so the distance grows steadily with theta and each distance has a single root.
  long double Slope(long double theta) const {
    const long double c = std::cos(theta), w2 = 1 - fG * c * c;
    return fScale / (w2 * std::sqrt(w2));
  }
  long double operator()(long double theta) const {
    return kRule.Integral([this](long double t) { return Slope(t); }, theta, 8);
  }
  // Newton's method with the exact slope. Starting from the double answer under test does not
  // favour that answer: the distance is monotonic, so the steps lead to the same root from any
  // near start, and six of them exhaust the precision.
  long double Root(long double distance, long double theta) const {
    for (int i = 0; i < 6; ++i) theta -= ((*this)(theta) - distance) / Slope(theta);
    return theta;
  }

 private:
  // The declaration order matters: members are initialised in this order, and fScale is computed
  // from fG.
  long double fG, fScale;
};

}  // namespace

// The inverse's angle by Newton's method on a series in e^2: each answer no farther from the
// long-double root than the root search it falls back on, plus 2 ulp, on a grid of foot
// latitudes and distances with their edges, for three ellipsoids and the sphere. Beyond the
// series (f = 1/3) it declines.
TEST(CylindricsTest, CassiniInverseAngleKeepsTheRoots) {
  for (const double f : {1 / 298.257223563, 1 - 6356583.8 / 6378206.4, 1.0 / 135, 0.0, 1.0 / 3}) {
    // The pair is the eccentricity and its complement, from the flattening. For f = 1/3, e^2 =
    // (5/3)(1/3) = 5/9 and k' = 2/3, whose squares 5/9 and 4/9 add up to 1.
    const Moduli m(std::sqrt((2 - f) * f), 1 - f);
    const double e2 = m.k * m.k;
    std::vector<double> feet = {1e-300, 1e-9, 1e-6, 1e-3, vrm::piHalf};
    for (int i = 1; i < 90; ++i) feet.push_back(i * vrm::piHalf / 90);
    std::vector<double> fractions = {1e-300, 1e-200, 1e-12, 1e-6, 1 - 1e-6, 1 - 1e-12, 1};
    // The offset of 0.0013 keeps the fractions off round values; the largest is 0.9913, so this
    // part of the grid stays inside the quarter length. The extremes are in the list above, the
    // full length included.
    for (int j = 1; j < 100; ++j) fractions.push_back(j / 100.0 + 0.0013);
    for (const double phi1 : feet) {
      const double sinPhi1 = std::sin(phi1), cosPhi1 = std::cos(phi1);
      const double r = CassiniQuarterLength(phi1, e2, m.kp);
      const LongCassiniDistance exact(sinPhi1, m);
      for (const double fraction : fractions) {
        // The distance must not exceed the quarter length, the edge of the map at this foot point,
        // so rounding in the product is cut off at r.
        const double distance = std::fmin(fraction * r, r);
        SCOPED_TRACE(testing::Message() << "f " << f << " phi1 " << phi1 << " distance " << distance);
        const double now = cassini::InverseAngle(sinPhi1, cosPhi1, distance, r, m);
        // On the strongly flattened ellipsoid the series gives NaN instead of a poor angle, which
        // is the signal for the root search to take over. There is nothing more to compare for it.
        if (f > 0.1) {
          ASSERT_TRUE(std::isnan(now));
          continue;
        }
        // The root search gives the second opinion and also sets the allowance below. It may
        // return NaN, which the last check of the loop provides for.
        const double before = cassini::SearchedAngle(sinPhi1, cosPhi1, distance, r, m);
        const long double root = exact.Root(distance, now);
        // The long-double integral is the function the former search solved, but where the
        // gap's square underflows (a foot point at 1e-300) and the former answers miss.
        if (phi1 > 1e-150) {
          ASSERT_NEAR(double(root), before, 1e-11 + 1e-9 * before);
        }
        const double ulp = std::nextafter(double(root), 4.0) - double(root);
        // The series may miss by as much as the search did, plus 2 ulp. Where the search found
        // nothing, its share of the allowance is 0, so the series must then be within 2 ulp by
        // itself.
        EXPECT_LE(std::fabs(now - root), (std::isnan(before) ? 0 : std::fabs(before - root)) + 2 * ulp);
      }
    }
  }
}

// Where the gap between the latitudes underflows: beside the equator (x at 1e-300 and 1e-200)
// the geodesic is the equator, beside the central meridian (y at 1e-300) the longitude is the
// distance over the parallel's radius at the foot point, which GeographicLib gives (y = 0).
TEST(CylindricsTest, CassiniInverseWhereTheGapUnderflows) {
  const auto p = Make<PlateCarreeCassini>(DefaultEllipsoidalDatum());
  const GeographicLib::CassiniSoldner ref(0, 0, GeographicLib::Geodesic(1, 1 / 298.257223563));
  const double e2 = DefaultEllipsoidalDatum().ESquared();
  for (const double x : {-1e-300, 1e-200})
    for (const double y : {1e-300, -1e-10, 0.5, -1.2}) {
      const SphericalCycle s = (*p)(Vector2(x, y));
      EXPECT_EQ(s.lambda, y) << x << " " << y;
      // The latitude must not collapse to 0, and it has the opposite sign of x. Near the equator
      // the arc is (1 - e^2) phi, so |phi| is about 1.0067 |x|, well inside the factor of 2.
      EXPECT_TRUE(s.phi != 0 && std::signbit(s.phi) != std::signbit(x) && std::fabs(s.phi) < 2 * std::fabs(x)) << x << " " << y << " " << s.phi;
    }
  for (const double x : {-0.4, 1.2}) {
    double lat, lon;
    // The reference takes easting and northing, so a point on our central meridian is easting 0
    // and northing -x. The latitude it gives is the foot latitude for the whole column.
    ref.Reverse(0, -x, lat, lon);
    const double phi1 = lat * vrm::toRadians, sinPhi1 = std::sin(phi1);
    const SphericalCycle s = (*p)(Vector2(x, 1e-300));
    EXPECT_NEAR(s.phi, phi1, 1e-15) << x;
    // The radius of the parallel is cos(phi1) / W1, so the longitude is y W1 / cos(phi1). The
    // tolerance of 1e-315 is relative to a value near 1e-300 and amounts to about 15 digits.
    EXPECT_NEAR(s.lambda, 1e-300 * std::sqrt(1 - e2 * sinPhi1 * sinPhi1) / std::cos(phi1), 1e-315) << x;
  }
}

namespace {

// The forward's theta (cos phi1 = cos A cos theta) in long double for the point at latitude a and
// longitude lambda: the root of lambda = omega - f cos beta1 J(tau), omega = atan2(sin theta,
// sin A cos theta) and tau = atan2(cos A sin theta, sin A W1) on the auxiliary sphere, J the
// integral of (2 - f) / (1 + (1 - f) sqrt(1 + k^2 cos^2 t)), k^2 = e^2 sin^2 phi1 / W1^2, by
// Gauss-Legendre; the ellipsoid is the eccentricity's, as the longitude integral takes it.
long double LongFootAngle(double a, double lambda, double e) {
  using L = long double;
  // The flattening is written as e^2 / (1 + k'), which equals 1 - k' without the cancellation of
  // subtracting two numbers near 1.
  const L e2 = L(e) * e, kp = std::sqrt(1 - e2), fl = e2 / (1 + kp), sinA = std::sin(L(a)), cosA = std::cos(L(a));
  const L halfPi = 1.57079632679489661923132169163975144L;
  // Measures by how much a trial theta misses the wanted longitude. With cos(phi1) = cos A
  // cos(theta), the variable s12 is sin^2(phi1) = sin^2 A + (cos A sin theta)^2, a sum that keeps
  // its digits near the equator, where 1 - cos^2 would lose them.
  const auto residual = [&](L theta) {
    const L st = std::sin(theta), ct = std::cos(theta), u = cosA * st, s12 = sinA * sinA + u * u;
    const L w12 = 1 - e2 * s12, w1 = std::sqrt(w12), k2 = e2 * s12 / w12;
    const L j = kRule.Integral(
        [&](L t) {
          const L c = std::cos(t);
          return (2 - fl) / (1 + kp * std::sqrt(1 + k2 * c * c));
        },
        std::atan2(u, sinA * w1), 2);
    // The longitude on the auxiliary sphere less the ellipsoid's correction. On a sphere the
    // flattening is 0 and the second term drops out, so the starting value tan(theta) = sin A
    // tan(lambda) is already the solution.
    return std::atan2(st, sinA * ct) - fl * cosA * ct / w1 * j - L(lambda);
  };
  // Newton's method on a difference quotient, each step halved until the residual falls.
  L theta = std::atan2(sinA * std::sin(L(lambda)), std::cos(L(lambda))), r = residual(theta);
  for (int i = 0; i < 40 && r != 0; ++i) {
    // The difference step is relative to theta, because theta may be as small as the longitudes
    // near 1e-300. The added 1e-30 keeps the step from being zero when theta is.
    const L h = 1e-9L * (theta + 1e-30L), slope = (residual(theta + h) - r) / h;
    L step = r / slope, next = theta, rNext = r;
    for (int k = 0; k < 60; ++k, step /= 2) {
      // The trial stays between 0 and pi/2, the range of theta for a point in the folded quarter
      // that the callers pass. An overlong Newton step therefore ends at a limit, and the halving
      // then shortens it.
      next = std::fmin(std::fmax(theta - step, 0.0L), halfPi);
      rNext = residual(next);
      if (std::fabs(rNext) < std::fabs(r)) break;
    }
    // If none of the halvings lowered the residual, it has reached the rounding level of long
    // double, and the last accepted theta is the answer.
    if (!(std::fabs(rNext) < std::fabs(r))) break;
    theta = next;
    r = rNext;
  }
  return theta;
}

}  // namespace

// The forward's theta by Newton's method on the longitude's series: no farther from the
// long-double root than the root search's, plus 2 ulp, on a grid of latitudes and longitudes
// with their edges, for three ellipsoids and the sphere. Beyond the series (f = 1/3) it declines.
TEST(CylindricsTest, CassiniForwardAngleKeepsTheRoots) {
  for (const double f : {1 / 298.257223563, 1 - 6356583.8 / 6378206.4, 1.0 / 135, 0.0, 1.0 / 3}) {
    const Moduli m(std::sqrt((2 - f) * f), 1 - f);
    // Built once for each ellipsoid and used for the whole grid, since it depends only on the
    // moduli.
    const cassini::LongitudeSeries series(m);
    // The grid starts at 2e-6 and 4e-6 on purpose: these are the two latitudes at which the
    // interpolation beside the equator asks for roots. Latitudes of 1e-6 and below never reach the
    // angle itself.
    std::vector<double> lats = {2e-6, 4e-6, 1e-5, 1e-3, vrm::piHalf - 1e-6, vrm::piHalf - 1e-12};
    for (int i = 1; i < 120; ++i) lats.push_back(i * vrm::piHalf / 120);
    std::vector<double> lons = {1e-300, 1e-200, 1e-12, 1e-6, vrm::piHalf - 1e-6, vrm::piHalf - 1e-12};
    // The longitudes stay strictly between 0 and pi/2: the largest of these is about 1.559. The
    // callers settle both ends in closed form before they ask for an angle.
    for (int j = 0; j < 120; ++j) lons.push_back(j * vrm::piHalf / 120 + 0.0013);
    for (const double a : lats) {
      const double sinA = std::sin(a), cosA = std::cos(a);
      for (const double lambda : lons) {
        SCOPED_TRACE(testing::Message() << "f " << f << " a " << a << " lambda " << lambda);
        const double now = series.Angle(sinA, cosA, lambda);
        if (f > 0.1) {
          // The series states that it cannot serve this ellipsoid, and its angle agrees by being
          // NaN. Both are checked, so that a caller may rely on either.
          ASSERT_FALSE(series.Serves());
          ASSERT_TRUE(std::isnan(now));
          continue;
        }
        const double before = cassini::SearchedFootAngle(a, sinA, cosA, lambda, m.k);
        const long double root = LongFootAngle(a, lambda, m.k);
        // First shows that the long-double equation and the root search describe the same angle,
        // with a loose tolerance. Without this, the tight comparison below could measure against
        // the wrong root.
        ASSERT_NEAR(double(root), before, 1e-11 + 1e-9 * before);
        const double ulp = std::nextafter(double(root), 4.0) - double(root);
        EXPECT_LE(std::fabs(now - root), std::fabs(before - root) + 2 * ulp);
        // Away from the equator's ill-conditioned rows, within 2 ulp outright (the former search
        // missed by up to thousands).
        if (a > 1e-5 && lambda > 1e-6) {
          EXPECT_LE(std::fabs(now - root), 2 * ulp);
        }
      }
    }
  }
}

namespace {

// The forward as it stood with the root search alone: the oracle of the outputs.
Vector2 FormerCassiniForward(const PlateCarreeCassini& projection, const SphericalCycle& p, const Moduli& m,
                             const RectifyingLatitude& rectifying) {
  if (!projection.InDomain(p)) return Vector2();
  // Folds the globe onto one quarter of the near side: the absolute latitude, and the longitude's
  // distance from the nearer of the central meridian and the antimeridian. Longitude 2.0 becomes
  // pi - 2 = 1.1416. The signs and the far side are put back at the end.
  const double a = std::fabs(p.phi), l = std::fabs(p.lambda);
  const double bigLambda = l <= vrm::piHalf ? l : vrm::pi - l;
  const double mp = rectifying.Mp();
  double x, y;
  // The central meridian and its antimeridian, the meridians 90 degrees away and the poles have
  // closed answers and are taken before any search. The comparisons are exact, so one double
  // beside such a line the general branch applies.
  if (bigLambda == 0) {
    x = -rectifying.M(a);
    y = 0;
  } else if (bigLambda == vrm::piHalf) {
    x = -mp;
    y = mp - rectifying.M(a);
  } else if (a == vrm::piHalf) {
    x = -mp;
    y = 0;
  } else if (a > 1e-6) {
    const double sinA = std::sin(a), cosA = std::cos(a);
    const double theta = cassini::SearchedFootAngle(a, sinA, cosA, bigLambda, m.k);
    if (std::isnan(theta)) return Vector2();
    // The foot latitude comes from atan2 of its sine and cosine, which keeps its accuracy near the
    // pole as well as near the equator. The same gap then gives the distance y.
    const cassini::FootGap g = cassini::ForwardGap(sinA, cosA, theta);
    x = -rectifying.M(std::atan2(g.sinPhi1, g.cosPhi1));
    y = cassini::DistanceOfGap(g.sinPhi, g.sinPhi1, g.d, m);
  } else {
    // Close to the equator the values are interpolated from latitudes 4e-6, 2e-6 and 0. The
    // recursion goes only one level deep, because both inner latitudes are above 1e-6 and take the
    // search. The third node is the equator itself, where x is 0 and y is the folded longitude.
    const Vector2 p1 = FormerCassiniForward(projection, SphericalCycle(4e-6, bigLambda), m, rectifying),
                  p2 = FormerCassiniForward(projection, SphericalCycle(2e-6, bigLambda), m, rectifying);
    const double xa[3] = {4e-6, 2e-6, 0}, xs[3] = {p1.x, p2.x, 0}, ys[3] = {p1.y, p2.y, bigLambda};
    double dy;
    // The last argument receives a second output that is not used here; both calls write to the
    // same variable.
    InterExtrapolate(xa, xs, 3, a, &x, &dy);
    InterExtrapolate(xa, ys, 3, a, &y, &dy);
  }
  // The order of these steps matters. The latitude's sign has to be on x before the far side is
  // unfolded, because the reflection at the pole goes by the sign of x: a negative x becomes -(2
  // Mp + x), any other 2 Mp - x. With x = 0 on the far equator, the result is +2 Mp, which puts
  // the seam on the positive end.
  if (p.phi < 0) x = -x;
  if (p.lambda < 0) y = -y;
  if (l > vrm::piHalf) x = x < 0 ? -(2 * mp + x) : 2 * mp - x;
  return Vector2(x, y);
}

// The meridian arc from the equator in long double: (1 - e^2) times the integral of W^-3.
long double LongMeridianArc(long double phi, long double e2) {
  return (1 - e2) * kRule.Integral(
                        [&](long double t) {
                          const long double s = std::sin(t), w2 = 1 - e2 * s * s;
                          return 1 / (w2 * std::sqrt(w2));
                        },
                        phi, 8);
}

}  // namespace

// The forward against the former one over the globe, with the edge rows. Where no root is sought
// (the poles, the central meridian and its antimeridian, the meridians 90 degrees away, points
// off the domain) the bits are the same; beside the equator the interpolation moves only with
// its two ends' roots, far below its own error of about 1e-11; elsewhere each coordinate is within 16 ulp of its long-double
// value from the long-double root (about 4 and 6 at worst). The former search missed by up to 185
// ulp in x and 9890 in y on a 1-degree grid (it stopped at an absolute residual: a part in 1e6 of
// y at 1e-9 from the antimeridian).
TEST(CylindricsTest, CassiniForwardKeepsTheFormerOutputs) {
  const Datum wgs = DefaultEllipsoidalDatum();
  const Moduli m = wgs.Eccentricity();
  const auto p = Make<PlateCarreeCassini>(wgs);
  const RectifyingLatitude rectifying(m);
  const long double e2 = static_cast<long double>(m.k) * m.k, mp = LongMeridianArc(vrm::piHalf, e2);
  std::vector<double> lats = {vrm::piHalf, vrm::piHalf - 1e-9, 1e-300, 0.0, 1e-7, 1e-6, 3e-6};
  // The offset of 0.001 keeps the regular grid off the equator and off the special meridians,
  // which the explicit values cover. The two sign loops below then mirror each value, which also
  // turns 0.0 into -0.0.
  for (int i = -35; i <= 35; ++i) lats.push_back(i * 2.5 * vrm::toRadians + 0.001);
  std::vector<double> lons = {vrm::pi, vrm::pi - 1e-9, vrm::piHalf, vrm::piHalf + 1e-9, vrm::piHalf - 1e-9, 1e-300, 0.0};
  for (int j = -71; j <= 71; ++j) lons.push_back(j * 2.5 * vrm::toRadians + 0.001);
  for (const double phi : lats)
    for (const double lambda : lons)
      for (const double sp : {1.0, -1.0})
        for (const double sl : {1.0, -1.0}) {
          const SphericalCycle s(sp * phi, sl * lambda);
          SCOPED_TRACE(testing::Message() << std::setprecision(17) << s.phi << " " << s.lambda);
          const Vector2 now = (*p)(s), before = FormerCassiniForward(*p, s, m, rectifying);
          const double a = std::fabs(s.phi), l = std::fabs(s.lambda);
          const double bigLambda = l <= vrm::piHalf ? l : vrm::pi - l;
          // These are the closed branches of the former forward, tested with the same folding and
          // the same exact comparisons. No root is involved, so nothing may move, not even the
          // sign of a zero.
          if (!p->InDomain(s) || bigLambda == 0 || bigLambda == vrm::piHalf || a == vrm::piHalf) {
            EXPECT_TRUE(SameBits(now.x, before.x) && SameBits(now.y, before.y));
            continue;
          }
          // The interpolated rows are compared with the former output and not with the long-double
          // point: the interpolation's own error would hide the small change in the roots.
          if (a <= 1e-6) {
            EXPECT_NEAR(now.x, before.x, 1e-13);
            EXPECT_NEAR(now.y, before.y, 1e-13);
            continue;
          }
          // The long-double point from the long-double root.
          const long double theta = LongFootAngle(a, bigLambda, m.k);
          const long double sinA = std::sin(static_cast<long double>(a)), cosA = std::cos(static_cast<long double>(a));
          // From the forward's theta come the foot point's sine and cosine: sin^2(phi1) = sin^2 A
          // + (cos A sin theta)^2, and cos(phi1) = cos A cos(theta).
          const long double u = cosA * std::sin(theta), sinPhi1 = std::sqrt(sinA * sinA + u * u);
          long double x = -LongMeridianArc(std::atan2(sinPhi1, cosA * std::cos(theta)), e2);
          // The distance integral takes a different theta, the one with sin(phi) = sin(phi1)
          // cos(theta). Its sine and cosine are u and sin A, both over sin(phi1), hence the atan2
          // of these two. The lines below unfold the point as the former forward does, in long
          // double.
          long double y = LongCassiniDistance(sinPhi1, m)(std::atan2(u, sinA));
          if (s.phi < 0) x = -x;
          if (s.lambda < 0) y = -y;
          if (l > vrm::piHalf) x = x < 0 ? -(2 * mp + x) : 2 * mp - x;
          const double ulpX = std::nextafter(std::fabs(double(x)), 4.0) - std::fabs(double(x));
          const double ulpY = std::nextafter(std::fabs(double(y)), 4.0) - std::fabs(double(y));
          // The error is measured in units of the last place of the long-double value rounded to
          // double, so the bound stays relative where x is tiny.
          EXPECT_LE(std::fabs(now.x - x), 16 * ulpX);

          // Where the gap's square underflows, both give y = 0.
          if (std::fabs(y) < 1e-150) {
            EXPECT_TRUE(SameBits(now.y, before.y));
          } else {
            EXPECT_LE(std::fabs(now.y - y), 16 * ulpY);
          }
        }
}

TEST(CylindricsTest, PlateCarreeDescriptor) {
  const PlateCarreeDescriptor d;
  EXPECT_EQ(d.GetVersion(), 768);
  EXPECT_EQ(d.FullName(), UTF8String("plate carrée"));
  EXPECT_EQ(d.FamilyName(), UTF8String());
  const auto aspects = d.Aspects();
  ASSERT_EQ(aspects->Count(), 3u);
  const struct {
    const char* moniker;
    uint64_t monikers;
    unsigned traits;
    double spin;
  } rows[] = {{"simple cylindric", 2, 19, 0}, {"plate carrée", 1, 19, 0}, {"Cassini", 3, 1, vrm::piHalf}};
  // The moniker column holds the last moniker of each aspect, which is read at index count - 1.
  // The traits are compared as raw bits, so a change in any single flag shows up.
  for (uint64_t i = 0; i < 3; ++i) {
    const auto f = aspects->Nth(i);
    EXPECT_EQ(f->GetMonikerCount(), rows[i].monikers);
    EXPECT_EQ(f->GetMoniker(rows[i].monikers - 1), UTF8String(rows[i].moniker));
    EXPECT_EQ(unsigned(f->GetTraits().Bits()), rows[i].traits);
    EXPECT_EQ(double(f->DefaultCenter().Spin()), rows[i].spin);
  }
  // Each aspect builds its class and the projection answers like the class.
  const auto datum = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  // Builds through the aspect's own factory, centre and defaults, so this checks that the
  // descriptor's third entry leads to the Cassini class: at longitude 90 degrees x must be -Mp.
  const auto cassini = aspects->Nth(2)->New(datum, aspects->Nth(2)->DefaultCenter(), aspects->Nth(2)->DefaultCenter(),
                                            aspects->Nth(2)->GetDefaultParameters());
  EXPECT_NEAR((*cassini)(SphericalCycle(0.3, vrm::piHalf)).x, -Mp84(), 1e-15);
  const auto ellipsoidal = aspects->Nth(1)->New(datum, kCentre, kCentre, aspects->Nth(1)->GetDefaultParameters());
  EXPECT_NEAR((*ellipsoidal)(SphericalCycle(vrm::piHalf, 0)).y, Mp84(), 1e-15);
}

TEST(CylindricsTest, GeographicProjection) {
  // The same two numbers come out on both datums: this projection plots latitude and longitude as
  // they are and takes no meridian arc, unlike the ellipsoidal plate carrée.
  for (const Datum& datum : {DefaultSphericalDatum(), DefaultEllipsoidalDatum()}) {
    const auto p = Make<GeographicProjection>(datum);
    const Vector2 v = (*p)(SphericalCycle(0.5, 1.0));
    EXPECT_EQ(v.x, 1.0);
    EXPECT_EQ(v.y, 0.5);
  }
  const auto p = Make<GeographicProjection>(DefaultEllipsoidalDatum());
  EXPECT_NEAR((*p)(SphericalCycle(0, 1.5 * vrm::pi)).x, -vrm::piHalf, 1e-15);
  EXPECT_NEAR((*p)(SphericalCycle(0, 1.5 * vrm::pi, 0, 1)).x, -vrm::piHalf + vrm::twoPi, 1e-15);
  // The edges are sharp here. The next double after pi and a latitude 1e-13 past the pole already
  // give no point.
  const struct {
    double x, y, phi, lambda;
  } rows[] = {{vrm::pi, 0, 0, vrm::pi},
              {-vrm::pi, 0, 0, -vrm::pi},
              {std::nextafter(vrm::pi, 4.0), 0, vrm::Nan, vrm::Nan},
              {0, vrm::piHalf, vrm::piHalf, 0},
              {0, vrm::piHalf + 1e-13, vrm::Nan, vrm::Nan},
              {vrm::Nan, 0, vrm::Nan, vrm::Nan}};
  ExpectInverseRows(*p, rows);
  ExpectClosed(p->GetBounds());

  const GeographicDescriptor d;
  EXPECT_EQ(d.MenuName(), UTF8String("geographic"));
  const auto f = d.DefaultAspect();
  EXPECT_EQ(unsigned(f->GetTraits().Bits()), 1u);
  // The separator is the fraction slash U+2044 and not the ASCII slash, so a lookup or comparison
  // with a typed slash would not match.
  EXPECT_EQ(f->GetMoniker(2), UTF8String("lat\u2044lon"));
  EXPECT_TRUE(f->GetInvariants().ProhibitsAspectChange());
  EXPECT_FALSE(f->GetInvariants().ProhibitsDatumChange());
  EXPECT_FALSE(f->GetInvariants().ProhibitsCentralMeridianChange());
}

// The pole rows of the WGS 84 equatorial aspects invert to the poles.
TEST(CylindricsTest, EllipsoidalPoleRowsInvertToThePoles) {
  const std::shared_ptr<IProjection> projections[] = {Make<PlateCarreeEllipsoidalEquatorial>(DefaultEllipsoidalDatum()),
                                                      Make<GeographicProjection>(DefaultEllipsoidalDatum())};
  for (const auto& p : projections)
    for (double pole : {vrm::piHalf, -vrm::piHalf})
      for (double lambda : {-vrm::pi, -1.0, 0.0, 2.5}) {
        // Goes forward and straight back with exact comparisons. The top edge y = Mp has to return
        // pi/2 to the bit and keep its longitude, since on these maps the pole is a line and not a
        // point.
        const SphericalCycle back = (*p)((*p)(SphericalCycle(pole, lambda)));
        EXPECT_EQ(back.phi, pole) << pole << " " << lambda;
        EXPECT_EQ(back.lambda, lambda) << pole << " " << lambda;
      }
}

TEST(CylindricsTest, Registered) {
  for (const char* name : {"plate carrée", "Cassini-Soldner", "geographic projection"})
    EXPECT_TRUE(GetProjectionByName(UTF8String(name))) << name;
}

namespace {
std::shared_ptr<const ProjectionParameterArray> ParallelDeg(double degrees) {
  // Starts from a copy of the descriptor's defaults and replaces entry 0, the standard parallel.
  // The array then has the shape the constructors expect, whatever value is put in, NaN and 90
  // degrees included.
  auto parameters = std::make_shared<ProjectionParameterArray>(
      *EquirectangularDescriptor().DefaultAspect()->GetDefaultParameters());
  // As a document reader would: past the filter.
  (*parameters)[0] = std::make_shared<LatitudeParameterValue>(UTF8String("Standard parallel"), vrm::Degrees(degrees));
  return parameters;
}
template <class T>
std::shared_ptr<T> MakeWithParallel(const Datum& datum, double degrees) {
  return std::make_shared<T>(std::make_shared<const Datum>(datum), kCentre, kCentre, ParallelDeg(degrees),
                             ProjectionTraitsSet());
}
}  // namespace

TEST(CylindricsTest, EquidistantCylindric) {
  // proj +proj=eqc +R=1 +lat_ts=PHI_S -f %.15f (input lon lat in degrees)
  const struct {
    double phiS, lonDeg, latDeg, x, y;
  } reference[] = {{30, 57.29577951308232, 28.64788975654116, 0.866025403784439, 0.500000000000000},
                   {30, -170, -80, -2.569549099331809, -1.396263401595464},
                   {30, 120.5, 45, 1.821356861585194, 0.785398163397448},
                   {45, -170, -80, -2.098028054130340, -1.396263401595464}};
  for (const auto& r : reference) {
    const auto p = MakeWithParallel<EquirectangularEquatorial>(DefaultSphericalDatum(), r.phiS);
    const Vector2 v = (*p)(SphericalCycle(r.latDeg * vrm::toRadians, r.lonDeg * vrm::toRadians));
    EXPECT_NEAR(v.x, r.x, 1e-14) << r.lonDeg;
    EXPECT_NEAR(v.y, r.y, 1e-14) << r.lonDeg;
  }
  const auto p = MakeWithParallel<EquirectangularEquatorial>(DefaultSphericalDatum(), 30);
  // x is the longitude times cos 30 degrees, so this point stands for longitude 4.0, which is
  // beyond pi. The inverse divides and does not reduce the result to one turn.
  const SphericalCycle s = (*p)(Vector2(std::cos(30 * vrm::toRadians) * 4.0, 0.1));
  EXPECT_NEAR(s.lambda, 4.0, 1e-15);
  EXPECT_EQ(s.phi, 0.1);
  for (double lat = -80; lat <= 80; lat += 40)
    for (double lon = -170; lon <= 170; lon += 68) {
      const SphericalCycle back = (*p)((*p)(SphericalCycle(lat * vrm::toRadians, lon * vrm::toRadians)));
      EXPECT_NEAR(back.lambda, lon * vrm::toRadians, 1e-15);
    }
  // Zero is the plate carrée; 90 degrees is clamped short of the pole.
  const auto zero = MakeWithParallel<EquirectangularEquatorial>(DefaultSphericalDatum(), 0);
  EXPECT_EQ((*zero)(SphericalCycle(0.5, -3.0, 0, 1)).x, -3.0 + vrm::twoPi);
  const auto ninety = MakeWithParallel<EquirectangularEquatorial>(DefaultSphericalDatum(), 90);
  const double x = (*ninety)(SphericalCycle(0, 1.0)).x;
  EXPECT_GT(x, 0);
  // The parallel is pulled in by the factor 1 - granularity before the cosine is taken, so x is
  // tiny but positive. The tolerance of 1e-30 is far below such a value, so this pins the clamp
  // itself.
  EXPECT_NEAR(x, std::cos(90 * (1 - vrm::granularity) * (vrm::pi / 180)), 1e-30);
  // Non-finite values read from a document are refused.
  for (double bad : {vrm::Nan, vrm::Infinity, -vrm::Infinity}) {
    // Code 5 is the factory's answer to a parameter value it does not accept; the presets below
    // use the same code for a changed locked parameter. The ellipsoidal class has to refuse the
    // same values.
    EXPECT_EQ(CodeOf<ProjectionFactoryError>(
                  [&] { MakeWithParallel<EquirectangularEquatorial>(DefaultSphericalDatum(), bad); }),
              5);
    EXPECT_EQ(CodeOf<ProjectionFactoryError>(
                  [&] { MakeWithParallel<EquirectangularEllipsoidal>(DefaultEllipsoidalDatum(), bad); }),
              5);
  }
  ExpectClosed(p->GetBounds());
}

TEST(CylindricsTest, EllipsoidalEquidistantCylindric) {
  const Datum wgs = DefaultEllipsoidalDatum();
  const auto p = MakeWithParallel<EquirectangularEllipsoidal>(wgs, 30);
  const RectifyingLatitude rect(wgs.Eccentricity());
  // Here y is the rectifying latitude, which reaches exactly pi/2 at the pole, and not the arc
  // length, which would end at Mp.
  EXPECT_NEAR((*p)(SphericalCycle(vrm::piHalf, 0)).y, vrm::piHalf, 1e-15);
  EXPECT_EQ((*p)(SphericalCycle(0, 0.3)).y, 0);
  // The sine of 30 degrees is 0.5, so s is e sin(phiS), and the scale of x is the radius of that
  // parallel, cos(phiS) / sqrt(1 - s^2). The inverse is checked only to 1e-9, because it is found
  // numerically.
  const double s = wgs.Eccentricity().k * 0.5;
  const Vector2 v = (*p)(SphericalCycle(0.7, 1.0));
  EXPECT_NEAR(v.x, std::cos(30 * vrm::toRadians) / std::sqrt(1 - s * s), 1e-15);
  EXPECT_NEAR(v.y, rect.To(0.7), 1e-15);
  const SphericalCycle back = (*p)(v);
  EXPECT_NEAR(back.phi, 0.7, 1e-9);
  EXPECT_NEAR(back.lambda, 1.0, 1e-9);
  ExpectClosed(p->GetBounds());
  const auto clone = p->Clone();
  // The clone has to carry the standard parallel along; without it, x would have another scale.
  EXPECT_EQ((*clone)(SphericalCycle(0.7, 1.0)).x, v.x);
}

TEST(CylindricsTest, EquidistantDescriptorAndGallIsographic) {
  const EquirectangularDescriptor d;
  EXPECT_EQ(d.MenuName(), UTF8String("equidistant"));
  ASSERT_EQ(d.Aspects()->Count(), 2u);
  EXPECT_EQ(unsigned(d.Aspects()->Nth(0)->GetTraits().Bits()), 17u);
  EXPECT_EQ(unsigned(d.Aspects()->Nth(1)->GetTraits().Bits()), 16u);
  EXPECT_EQ(d.Aspects()->Nth(0)->GetMoniker(4), UTF8String("la carte parallélogrammatique"));

  // The preset's maker before its parent fails with code 1; the next pass builds it.
  ProjectionRegistry registry(ProjectionDescriptorMakers{
      [&registry] { return GetGallIsographic([&](const UTF8String& n) { return registry.GetProjectionByName(n); }); },
      [] { return ProjectionDescriptorPtr(std::make_shared<EquirectangularDescriptor>()); }});
  // With an empty registry the parent can't be found, and the maker reports it with code 1. The
  // registry treats this as a reason to try again later, as the registration test at the end
  // shows.
  EXPECT_EQ(CodeOf<ProjectionManagerError>([] {
              ProjectionRegistry empty(ProjectionDescriptorMakers{});
              GetGallIsographic([&](const UTF8String& n) { return empty.GetProjectionByName(n); });
            }),
            1);
  const auto gall = registry.GetProjectionByName(UTF8String("Gall isographic"));
  ASSERT_TRUE(gall);
  const auto f = gall->DefaultAspect();
  EXPECT_EQ(unsigned(f->GetTraits().Bits()), 0u);
  EXPECT_TRUE(f->GetInvariants().ProhibitsDatumChange());
  EXPECT_TRUE(f->GetInvariants().ProhibitsAspectChange());
  EXPECT_TRUE(f->GetInvariants().ProhibitsParameter(0));
  EXPECT_FALSE(f->GetInvariants().ProhibitsCentralMeridianChange());
  const auto p = f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), kCentre, kCentre,
                        f->GetDefaultParameters());
  // The preset's parallel is 45 degrees, so longitude 1 gives x = cos(pi/4), about 0.7071, while y
  // stays the plain latitude.
  const Vector2 v = (*p)(SphericalCycle(0.5, 1.0));
  EXPECT_NEAR(v.x, std::cos(vrm::piFourth), 1e-15);
  EXPECT_EQ(v.y, 0.5);
  // The stored traits stay empty; the projection and its full projection invert in closed form.
  EXPECT_TRUE(p->HasInverse());
  EXPECT_TRUE(NewFullProjection(p, nullptr)->HasInverse());
  // The process-wide registry has the preset too.
  EXPECT_TRUE(GetProjectionByName(UTF8String("Gall isographic")));
}

// ---- cylindric equal-area and its presets ----

namespace {

// Our forward against PROJ's on a grid of whole degrees, in units of `a`; the tolerance
// is relative beyond 1.
void ExpectMatchesProj(const IProjection& ours, const std::string& definition, double a, double tolerance,
                       double maxLatitude = 90, double step = 15) {
  // PROJ's result is divided by `a`: definitions with R=1 pass 1, and those on an ellipsoid pass
  // its semi-major axis, as PROJ then answers in metres. The longitude step is twice the latitude
  // step.
  const ProjOperation proj(definition);
  ASSERT_TRUE(proj.Valid()) << definition;
  for (double lat = -maxLatitude; lat <= maxLatitude; lat += step)
    for (double lon = -180; lon <= 180; lon += 2 * step) {
      const double phi = lat * vrm::toRadians, lambda = lon * vrm::toRadians;
      const Vector2 v = ours(SphericalCycle(phi, lambda)), r = proj.Forward(phi, lambda);
      EXPECT_NEAR(v.x, r.x / a, tolerance * std::fmax(1, std::fabs(v.x))) << definition << " " << lat << " " << lon;
      EXPECT_NEAR(v.y, r.y / a, tolerance * std::fmax(1, std::fabs(v.y))) << definition << " " << lat << " " << lon;
    }
}

constexpr double kWgs84A = 6378137;

// A function-local static, made on first use, so it does not depend on the order in which other
// globals are initialised. Callers share one datum object and must not expect a fresh one.
const std::shared_ptr<const Datum>& Wgs84() {
  static const auto datum = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  return datum;
}

// An exact comparison, for results that should come from the same arithmetic. A NaN on both sides
// counts as a failure.
void ExpectSame(const Vector2& a, const Vector2& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
}

}  // namespace

TEST(CylindricsTest, EqualAreaOnTheSphere) {
  const auto p = MakeWithParallel<EqualAreaEquatorial>(DefaultSphericalDatum(), 30);
  const double deg = vrm::toRadians;
  // With the parallel at 30 degrees, x is lambda cos 30 and y is sin(phi) / cos 30. The corner is
  // therefore pi 0.8660254 = 2.7206990 by 1 / 0.8660254 = 1.1547005. The longitude rows show the
  // wrap, 190 degrees becoming -170, and then the cycles.
  const struct {
    double phi, lambda;
    int32_t cycle;
    double x, y, tol;
  } rows[] = {
      {vrm::piHalf, vrm::pi, 0, 2.7206990, 1.1547005, 1e-7},
      {-vrm::piHalf, -vrm::pi, 0, -2.7206990, -1.1547005, 1e-7},
      {0.5, 1.0, 0, 0.8660254, 1.1547005 * std::sin(0.5), 1e-7},
      {0, 190 * deg, 0, -170 * deg * std::cos(30 * deg), 0, 1e-15},
      {0, 170 * deg, 1, (170 - 360) * deg * std::cos(30 * deg), 0, 1e-15},
      {0, -170 * deg, 1, (-170 + 360) * deg * std::cos(30 * deg), 0, 1e-15},
      {0, 170 * deg, 2, (170 + 360) * deg * std::cos(30 * deg), 0, 1e-15},
  };
  for (const auto& r : rows) {
    const Vector2 v = (*p)(SphericalCycle(r.phi, r.lambda, 0, r.cycle));
    EXPECT_NEAR(v.x, r.x, r.tol) << r.lambda << " " << r.cycle;
    EXPECT_NEAR(v.y, r.y, r.tol) << r.lambda << " " << r.cycle;
  }
  EXPECT_EQ((*p)(SphericalCycle(0, vrm::pi)).x, vrm::pi * std::cos(30 * deg));

  // Zero is x = lambda, y = sin(phi); the negative parallel makes the same map.
  const auto zero = MakeWithParallel<EqualAreaEquatorial>(DefaultSphericalDatum(), 0);
  ExpectSame((*zero)(SphericalCycle(0.7, -2.0)), Vector2(-2.0, std::sin(0.7)));
  const auto south = MakeWithParallel<EqualAreaEquatorial>(DefaultSphericalDatum(), -30);
  // Only the cosine of the parallel enters, and it is even, so 30 degrees south gives the same
  // bits as 30 degrees north.
  ExpectSame((*south)(SphericalCycle(0.7, -2.0)), (*p)(SphericalCycle(0.7, -2.0)));
  // 90 degrees is clamped short of the pole: finite.
  const auto pole = MakeWithParallel<EqualAreaEquatorial>(DefaultSphericalDatum(), 90);
  const Vector2 v = (*pole)(SphericalCycle(1.0, 1.0));
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  EXPECT_GT(v.x, 0);
  // y is divided by the cosine of a parallel just short of the pole, so it becomes huge but stays
  // finite.
  EXPECT_GT(v.y, 1e14);

  // Inverse: closed form, unreduced longitude, nothing beyond the polar lines.
  const SphericalCycle s = (*p)((*p)(SphericalCycle(-0.9, 2.5)));
  EXPECT_NEAR(s.phi, -0.9, 1e-15);
  EXPECT_NEAR(s.lambda, 2.5, 1e-15);
  EXPECT_NEAR((*p)(Vector2(4.0, 0)).lambda, 4.0 / std::cos(30 * deg), 1e-15);
  // The polar line is at y = 1.1547, so 1.2 is beyond it and no latitude has that sine. The
  // longitude must be NaN too, although x alone would be fine.
  const SphericalCycle outside = (*p)(Vector2(0.1, 1.2));
  EXPECT_TRUE(std::isnan(outside.phi) && std::isnan(outside.lambda));
  ExpectSame((*p->Clone())(SphericalCycle(0.3, 0.2)), (*p)(SphericalCycle(0.3, 0.2)));
  ExpectClosed(p->GetBounds());
  EXPECT_EQ(
      CodeOf<ProjectionFactoryError>([] { MakeWithParallel<EqualAreaEquatorial>(DefaultSphericalDatum(), vrm::Nan); }),
      5);
}

TEST(CylindricsTest, EqualAreaOnTheEllipsoid) {
  const Datum wgs = DefaultEllipsoidalDatum();
  const double e = wgs.Eccentricity().k;
  // The authalic function q at the pole, from its closed form with sin(phi) = 1. It tends to 2 as
  // e goes to 0, so the map's half height q / (2 k0) tends to the sphere's 1 / k0.
  const double qp = 1 + (1 - e * e) / (2 * e) * std::log((1 + e) / (1 - e));
  for (double phiS : {0.0, 30.0, -50.0}) {
    const auto p = MakeWithParallel<EqualAreaEllipsoidal>(wgs, phiS);
    const double s = std::sin(phiS * vrm::toRadians);
    // The scale along the standard parallel: the radius of that parallel in units of the
    // semi-major axis. x is multiplied by it and y divided by it, and that keeps the areas.
    const double k0 = std::cos(phiS * vrm::toRadians) / std::sqrt(1 - e * e * s * s);
    const Vector2 top = (*p)(SphericalCycle(vrm::piHalf, 1.0));
    EXPECT_NEAR(top.y, qp / (2 * k0), 1e-15) << phiS;
    EXPECT_NEAR(top.x, k0, 1e-15) << phiS;
    EXPECT_EQ((*p)(SphericalCycle(0, 0.4)).y, 0);
    if (phiS == 0) {
      EXPECT_EQ(top.x, 1.0);
    }
    ExpectSame((*p->Clone())(SphericalCycle(0.61, -2.2)), (*p)(SphericalCycle(0.61, -2.2)));
    // The numerical inverse.
    const SphericalCycle back = (*p)((*p)(SphericalCycle(0.61, -2.2)));
    EXPECT_NEAR(back.phi, 0.61, 1e-9);
    EXPECT_NEAR(back.lambda, -2.2, 1e-9);
  }
  // A datum without eccentricity takes the sphere's limit.
  const auto onSphere = MakeWithParallel<EqualAreaEllipsoidal>(DefaultSphericalDatum(), 30);
  const auto spherical = MakeWithParallel<EqualAreaEquatorial>(DefaultSphericalDatum(), 30);
  for (double phi : {0.0, 0.4, -1.2, vrm::piHalf}) {
    const Vector2 a = (*onSphere)(SphericalCycle(phi, 1.5)), b = (*spherical)(SphericalCycle(phi, 1.5));
    EXPECT_NEAR(a.x, b.x, 1e-15) << phi;
    EXPECT_NEAR(a.y, b.y, 1e-15) << phi;
  }
  for (double bad : {vrm::Nan, vrm::Infinity})
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { MakeWithParallel<EqualAreaEllipsoidal>(wgs, bad); }), 5);
}

TEST(CylindricsTest, EqualAreaMapWithAnUnusableStoredParallelFallsBack) {
  // Drains messages that earlier code left pending, so that the counts at the end belong to this
  // setup alone.
  TakePosted();
  ProjectionComponents r;
  r.name = UTF8String("cylindric equal-area");
  r.parameters = ParallelDeg(vrm::Nan);
  r.datum = Wgs84();
  r.auxiliaryLatitude = AuxiliaryLatitudes::None;
  r.center = kCentre;
  r.interruption = IInterruption::NewNil();
  r.Setup();
  ASSERT_TRUE(r.mapFullProjection);
  // The stored NaN has been replaced in the component's own parameters by 30 degrees, so the map
  // can still be built. The user learns of it through exactly one warning.
  EXPECT_EQ(double(dynamic_cast<const LatitudeParameterValue&>(*(*r.parameters)[0]).Get()), 30);
  EXPECT_EQ(TakeWarnings().size(), 1u);
  EXPECT_TRUE(TakePosted().empty());
}

// The ellipsoidal plate carrée takes its arcs from the tabled series: within 1 ulp of the series'
// answers (the former forward and inverse) on a half-degree grid, the edge rows and off the map.
TEST(CylindricsTest, EllipsoidalPlateCarreeKeepsTheSeriesArcs) {
  const auto datum = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  const auto p = Make<PlateCarreeEllipsoidalEquatorial>(DefaultEllipsoidalDatum());
  const RectifyingLatitude series(datum->Eccentricity());
  // Turns an arc length back into a rectifying latitude, which the series' inverse takes as its
  // argument: an arc of Mp becomes pi/2.
  const double muScale = vrm::piHalf / series.Mp();
  // The gap from |x| to the next double up. At zero this is the smallest subnormal, so a zero arc
  // leaves practically no allowance; the separate sign checks tell 0.0 from -0.0.
  const auto ulp = [](double x) { return std::nextafter(std::fabs(x), INFINITY) - std::fabs(x); };
  std::vector<double> lats = {90, -90, 0, -0.0, 1e-300, -1e-300, 45, 89.99999};
  for (double v = -89.75; v < 90; v += 0.5) lats.push_back(v);
  for (double lat : lats)
    for (double lon : {-180.0, -0.0, 1e-300, 33.5, 180.0}) {
      SCOPED_TRACE(testing::Message() << lat << " " << lon);
      const SphericalCycle g(lat * vrm::toRadians, lon * vrm::toRadians);
      const Vector2 v = (*p)(g);
      const double former = series.M(g.phi);
      EXPECT_EQ(std::signbit(v.y), std::signbit(former));
      EXPECT_LE(std::fabs(v.y - former), ulp(former));
      const SphericalCycle back = (*p)(v);
      // Points on the 180-degree edge are checked in the forward direction only.
      if (!(v.x < vrm::pi)) continue;
      const double formerPhi = series.From(v.y * muScale);
      EXPECT_EQ(back.lambda, v.x);
      EXPECT_EQ(std::signbit(back.phi), std::signbit(formerPhi));
      EXPECT_LE(std::fabs(back.phi - formerPhi), ulp(formerPhi));
    }
  const double mp = series.Mp();
  for (const Vector2& v : {Vector2(0, mp), Vector2(0, -mp), Vector2(1, std::nextafter(mp, 0.0)), Vector2(0, 1e-300)})
    EXPECT_LE(std::fabs((*p)(v).phi - series.From(v.y * muScale)), ulp(series.From(v.y * muScale))) << v.y;
  for (const Vector2& v : {Vector2(0, std::nextafter(mp, 2.0)), Vector2(NAN, 0), Vector2(0, NAN)})
    EXPECT_TRUE(std::isnan((*p)(v).phi)) << v.x << " " << v.y;
  EXPECT_TRUE(std::isnan((*p)(SphericalCycle(NAN, 0)).y));
}

TEST(CylindricsTest, EqualAreaMatchesProj) {
  for (double phiS : {0.0, 30.0, -45.0, 60.0, 89.0}) {
    const std::string ts = " +lat_ts=" + std::to_string(phiS);
    ExpectMatchesProj(*MakeWithParallel<EqualAreaEquatorial>(DefaultSphericalDatum(), phiS), "+proj=cea +R=1" + ts, 1,
                      1e-14);
    // The same parallels on the ellipsoid. The tolerance is wider than for the sphere, since both
    // sides evaluate the logarithmic term and PROJ's metres are scaled back.
    ExpectMatchesProj(*MakeWithParallel<EqualAreaEllipsoidal>(DefaultEllipsoidalDatum(), phiS),
                      "+proj=cea +ellps=WGS84" + ts, kWgs84A, 1e-12);
  }
}

TEST(CylindricsTest, EqualAreaDescriptorAndPresets) {
  const EqualAreaCylindricDescriptor d;
  EXPECT_EQ(d.MenuName(), UTF8String("equal-area"));
  EXPECT_EQ(d.FamilyName(), UTF8String("cylindric equal-area"));
  ASSERT_EQ(d.Aspects()->Count(), 2u);
  EXPECT_EQ(unsigned(d.Aspects()->Nth(0)->GetTraits().Bits()), 9u);
  EXPECT_EQ(unsigned(d.Aspects()->Nth(1)->GetTraits().Bits()), 8u);
  const auto ellipsoidal = Registered("cylindric equal-area", Wgs84(), 1);
  EXPECT_NEAR((*ellipsoidal)(SphericalCycle(0, 1.0)).x,
              std::cos(30 * vrm::toRadians) / std::sqrt(1 - 0.25 * DefaultEllipsoidalDatum().ESquared()), 1e-15);

  // A row gives a name to look up, the menu name expected and the exact parallel. Two names share
  // a descriptor with another row, so the menu name differs from the name looked up. The parallels
  // are compared without tolerance, hence 29.999999999999996, the double just below 30.
  const struct {
    const char* name;
    const char* menu;
    double parallel;
  } presets[] = {{"Balthasart", "Balthasart", 50},
                 {"Behrmann equal-area", "Behrmann equal-area", 29.999999999999996},
                 {"Smyth equal-surface", "Smyth equal-surface", 37.071435},
                 {"Craster rectangular equal-area", "Smyth equal-surface", 37.071435},
                 {"Gall orthographic", "Gall orthographic", 45},
                 {"Peters", "Gall orthographic", 45},
                 {"Hobo-Dyer", "Hobo-Dyer", 37.5},
                 {"Lambert equal-area cylindric", "Lambert equal-area", 0},
                 {"Tobler world in a square", "Tobler", 55.65396654605534},
                 {"Trystan Edwards", "Trystan Edwards", 37.4}};
  for (const auto& r : presets) {
    const auto preset = GetProjectionByName(UTF8String(r.name));
    ASSERT_TRUE(preset) << r.name;
    EXPECT_EQ(preset->MenuName(), UTF8String(r.menu));
    EXPECT_EQ(preset->FamilyName(), UTF8String("cylindric equal-area"));
    EXPECT_EQ(preset->ParentName(), UTF8String("cylindric equal-area"));
    EXPECT_EQ(preset->GetVersion(), 768);
    ASSERT_EQ(preset->Aspects()->Count(), 1u) << r.name;
    const auto f = preset->DefaultAspect();
    EXPECT_EQ(unsigned(f->GetTraits().Bits()), 8u) << r.name;
    EXPECT_EQ(f->GetVersion(), 768);
    const auto parameters = f->GetDefaultParameters();
    // The parallel is the definition of a preset, so it is hidden from the user while it still
    // sits in the parameters and is passed to the projection.
    EXPECT_FALSE(parameters->Visible(0)) << r.name;
    EXPECT_EQ(double(dynamic_cast<const LatitudeParameterValue&>(*(*parameters)[0]).Get()), r.parallel) << r.name;
    // The preset still inverts in closed form, and says so whatever its stored traits.
    const auto p = Registered(r.name);
    EXPECT_TRUE(p->HasInverse()) << r.name;
    EXPECT_TRUE(NewFullProjection(p, nullptr)->HasInverse()) << r.name;
    const SphericalCycle back = (*p)((*p)(SphericalCycle(0.5, -1.0)));
    EXPECT_NEAR(back.phi, 0.5, 1e-15) << r.name;
  }

  // Extents: the map's corner at (pi/2, pi).
  const auto corner = [](const char* name) { return (*Registered(name))(SphericalCycle(vrm::piHalf, vrm::pi)); };
  const Vector2 lambert = corner("Lambert equal-area cylindric"), tobler = corner("Tobler world in a square");
  // With parallel 0 the map is 2 pi wide and 2 high. For the square one the width 2 pi c and the
  // height 2 / c must agree, with c the cosine of the parallel. So c = 1 / sqrt(pi) = 0.5642, the
  // parallel is 55.654 degrees and the side is 2 sqrt(pi) = 3.5449.
  EXPECT_EQ(2 * lambert.x, vrm::twoPi);
  EXPECT_EQ(2 * lambert.y, 2.0);
  EXPECT_NEAR(2 * tobler.x, 3.5449077, 1e-7);
  EXPECT_NEAR(2 * tobler.y, 3.5449077, 1e-7);
  EXPECT_NEAR(2 * tobler.x, 2 * std::sqrt(vrm::pi), 1e-14);
  EXPECT_NEAR(2 * tobler.y, 2 * std::sqrt(vrm::pi), 1e-14);
  EXPECT_NEAR(corner("Smyth equal-surface").x / vrm::pi, 0.7978846, 1e-7);
  const Vector2 gall = corner("Gall orthographic");
  EXPECT_NEAR(gall.x / vrm::pi, 0.7071068, 1e-7);
  EXPECT_NEAR(gall.y, 1.4142136, 1e-7);

  // Requests against the invariants.
  const auto request = [](const char* name, const std::shared_ptr<const Datum>& datum, const ProjectionCenter& centre,
                          std::optional<double> parallel) {
    // Asks a preset's factory for a projection that may differ from its defaults and returns the
    // error code, or -1 when nothing is thrown. The defaults are cloned before the parallel is
    // replaced, so one request can't affect the next.
    const auto f = GetProjectionByName(UTF8String(name))->DefaultAspect();
    auto parameters = f->GetDefaultParameters()->Clone();
    if (parallel)
      (*parameters)[0] =
          std::make_shared<LatitudeParameterValue>(UTF8String("Standard parallel"), vrm::Degrees(*parallel));
    return CodeOf<ProjectionFactoryError>([&] { f->New(datum, centre, centre, parameters); });
  };
  const ProjectionCenter moved(vrm::Latitude(0), vrm::Longitude(1.0), vrm::Radians(0));
  const ProjectionCenter raised(vrm::Latitude(0.2), vrm::Longitude(0), vrm::Radians(0));
  const ProjectionCenter turned(vrm::Latitude(0.2), vrm::Longitude(0.5), vrm::Radians(1.0));
  // A locked parameter is compared exactly: 30 is refused with code 5 although it is one double
  // away from the stored value. Further down, code 7 stands for a centre that changes the aspect
  // and 6 for another datum, while moving only the central meridian is allowed.
  EXPECT_EQ(request("Behrmann equal-area", Sphere(), kCentre, 30), 5);
  EXPECT_EQ(request("Behrmann equal-area", Sphere(), kCentre, 29.999999999999996), -1);
  EXPECT_EQ(request("Behrmann equal-area", Sphere(), moved, std::nullopt), -1);
  EXPECT_EQ(request("Behrmann equal-area", Sphere(), raised, std::nullopt), 7);
  EXPECT_EQ(request("Behrmann equal-area", Wgs84(), kCentre, std::nullopt), 6);
  const auto hobo = GetProjectionByName(UTF8String("Hobo-Dyer"))->DefaultAspect();
  EXPECT_EQ(double(hobo->DefaultCenter().Spin()), vrm::pi);
  EXPECT_FALSE(hobo->GetInvariants().ProhibitsDatumChange());
  EXPECT_FALSE(hobo->GetInvariants().ProhibitsAspectChange());
  // This preset leaves the datum and the aspect free, so an ellipsoid with a raised and turned
  // centre is accepted. Its parallel is still locked, as the next line shows.
  EXPECT_EQ(request("Hobo-Dyer", Wgs84(), turned, std::nullopt), -1);
  EXPECT_EQ(request("Hobo-Dyer", Sphere(), kCentre, 37.4), 5);
}

// ---- simple cylindrics and the central cylindric ----

namespace {
const char* const kSimpleCylindrics[] = {"Miller cylindric", "Braun cylindric",  "Gall stereographic",  "BSAM",
                                         "Patterson",        "Pavlov cylindric", "Karchenko-Shabanova", "Urmayev III",
                                         "central cylindric"};
}  // namespace

// The numerical inverses close to the poles, where the maps flatten along the meridians: the
// forward against PROJ on the rows, and round trips.
TEST(CylindricsTest, NumericalInversesTowardThePoles) {
  using projection_checks::ExpectProjGrid;
  using projection_checks::ExpectRoundTripsTowardThePoles;
  for (double phiS : {0.0, 30.0}) {
    const auto p = MakeWithParallel<EqualAreaEllipsoidal>(DefaultEllipsoidalDatum(), phiS);
    const std::string proj = "+proj=cea +ellps=WGS84 +lat_ts=" + std::to_string(phiS);
    ExpectProjGrid(*p, proj, 1e-11, {89.75, 0.25, 180, 4}, 1 / kWgs84A);
    ExpectRoundTripsTowardThePoles(*p, 1e-9, proj);
  }
  ExpectRoundTripsTowardThePoles(*Registered("Patterson"), 1e-9, "Patterson");
  // This map ends at latitude pi/2 - 0.1, about 84.27 degrees, so the default range towards the
  // pole can't be used. The bound of 84.25 stays just inside the edge.
  ExpectRoundTripsTowardThePoles(*Registered("central cylindric"), 1e-9, "central cylindric", 79.5, 84.25);
}

TEST(CylindricsTest, SimpleCylindricsCyclesAndInverses) {
  const double pi = vrm::pi, twoPi = vrm::twoPi;
  // The cycles alternate about the central one: 1 goes one turn against the longitude's sign, 2
  // one turn along it, 3 two turns against it. So 0.5 becomes 0.5 - 2 pi, 0.5 + 2 pi and 0.5 - 4
  // pi. Zero behaves like a negative longitude.
  const struct {
    double lambda;
    int32_t cycle;
    double bigLambda;
  } cycles[] = {{0.5, 1, 0.5 - twoPi},   {0.5, 2, 0.5 + twoPi},   {0.5, 3, 0.5 - 2 * twoPi},
                {-0.5, 1, -0.5 + twoPi}, {-0.5, 2, -0.5 - twoPi}, {-0.5, 3, -0.5 + 2 * twoPi},
                {0, 1, twoPi},           {0, 2, -twoPi},          {pi, 0, pi}};
  for (const char* name : kSimpleCylindrics) {
    const auto p = Registered(name);
    // x is linear in the longitude on all of these maps, so its value at longitude 1 is the scale
    // for the shifted longitudes. It is not 1 for each of them: one has cos 10 degrees.
    const double scale = (*p)(SphericalCycle(0, 1.0)).x;
    for (const auto& c : cycles)
      EXPECT_NEAR((*p)(SphericalCycle(0.2, c.lambda, 0, c.cycle)).x, scale * c.bigLambda, 1e-14) << name << c.cycle;
    const Vector2 wrapped = (*p)(SphericalCycle(0.2, 1.5 * pi));
    // Patterson alone refuses a longitude beyond pi. The others reduce 1.5 pi to -pi/2 first.
    if (std::string(name) == "Patterson") {
      EXPECT_TRUE(std::isnan(wrapped.x) && std::isnan(wrapped.y));
    } else {
      EXPECT_NEAR(wrapped.x, -scale * vrm::piHalf, 1e-15) << name;
    }
    // Every one inverts, most numerically.
    const SphericalCycle back = (*p)((*p)(SphericalCycle(0.6, -1.2)));
    EXPECT_NEAR(back.phi, 0.6, 1e-9) << name;
    EXPECT_NEAR(back.lambda, -1.2, 1e-9) << name;
    const auto f = GetProjectionByName(UTF8String(name))->DefaultAspect();
    const std::string n(name);
    // The factory's flag stands for a closed-form inverse. For the rest it is false, and the round
    // trip above still works through the numerical inverse.
    EXPECT_EQ(f->HasInverse(), n == "Miller cylindric" || n == "Gall stereographic") << name;
    // Masks out bit 0 and requires the rest to be clear, so that bit may be set or not while no
    // other trait may appear.
    EXPECT_EQ(f->GetTraits().Bits() & ~1u, 0u) << name;
    EXPECT_EQ(p->GetVersion(), n == "Braun cylindric" ? 769 : 768) << name;
    ExpectClosed(p->GetBounds());
    ExpectSame((*p->Clone())(SphericalCycle(0.3, -0.4)), (*p)(SphericalCycle(0.3, -0.4)));
  }
  // The polynomial ones are odd in latitude.
  for (const char* name : {"Pavlov cylindric", "Patterson", "Urmayev III", "Karchenko-Shabanova"}) {
    const auto p = Registered(name);
    EXPECT_EQ((*p)(SphericalCycle(0, 0.3)).y, 0) << name;
    // Exact negation and not a tolerance: an odd polynomial in the latitude has to give the same
    // magnitude for both signs.
    for (double phi : {0.1, 0.7, 1.3, vrm::piHalf})
      EXPECT_EQ((*p)(SphericalCycle(-phi, 0.3)).y, -(*p)(SphericalCycle(phi, 0.3)).y) << name << phi;
  }
}

TEST(CylindricsTest, SimpleCylindricsFormulas) {
  // Miller: its rectangle, and nothing outside it.
  const auto miller = Registered("Miller cylindric");
  EXPECT_EQ((*miller)(SphericalCycle(vrm::piHalf, 0)).y, MillerFormulas::LargestY());
  EXPECT_NEAR(MillerFormulas::LargestY(), 2.303412543376391, 1e-15);
  const SphericalCycle corner = (*miller)(Vector2(vrm::pi, 2.303412543376391));
  EXPECT_NEAR(corner.phi, vrm::piHalf, 1e-12);
  EXPECT_EQ(corner.lambda, vrm::pi);
  for (const Vector2& v : {Vector2(vrm::pi + 1e-9, 0), Vector2(0, 2.31)}) {
    const SphericalCycle s = (*miller)(v);
    EXPECT_TRUE(std::isnan(s.phi) && std::isnan(s.lambda)) << v.x << " " << v.y;
  }

  // Braun: the version tells whether the perspective was chosen.
  const auto empty = Make<BraunEquatorial>(DefaultSphericalDatum());
  EXPECT_EQ(empty->GetVersion(), 768);
  EXPECT_NEAR((*empty)(SphericalCycle(1.0, 0)).y, 2 * std::tan(0.5), 1e-15);
  const auto braun = GetProjectionByName(UTF8String("Braun cylindric"))->DefaultAspect();
  auto parameters = braun->GetDefaultParameters()->Clone();
  const auto& perspective = dynamic_cast<const EnumerationParameterValue&>(*(*parameters)[0]);
  EXPECT_EQ(perspective.GetChoiceName(1), UTF8String("From ⅖R"));
  const auto antipodal = braun->New(Sphere(), kCentre, kCentre, parameters);
  EXPECT_EQ(antipodal->GetVersion(), 769);
  EXPECT_NEAR((*antipodal)(SphericalCycle(1.0, 0)).y, 2 * std::tan(0.5), 1e-15);
  // The choice is cloned before it is changed, and the clone then replaces entry 0, so the value
  // read through `perspective` and the descriptor's defaults keep their choice.
  auto pick = std::dynamic_pointer_cast<EnumerationParameterValue>(perspective.Clone());
  pick->Pick(1);
  (*parameters)[0] = pick;
  const auto near = braun->New(Sphere(), kCentre, kCentre, parameters);
  EXPECT_EQ(near->GetVersion(), 769);
  // A perspective from distance d behind the axis gives y = (1 + d) sin(phi) / (d + cos(phi)).
  // With d = 2/5 the pole lies at 1.4 / 0.4 = 3.5; with d = 1 the same formula is 2 tan(phi / 2),
  // the antipodal case above.
  EXPECT_NEAR((*near)(SphericalCycle(vrm::piHalf, 0)).y, 3.5, 1e-12);

  // Gall stereographic: a closed-form inverse without a range test.
  const auto gall = Registered("Gall stereographic");
  for (double lat = -90; lat <= 90; lat += 22.5)
    for (double lon = -180; lon <= 180; lon += 45) {
      const SphericalCycle s = (*gall)((*gall)(SphericalCycle(lat * vrm::toRadians, lon * vrm::toRadians)));
      EXPECT_NEAR(s.phi, lat * vrm::toRadians, 1e-12) << lat << " " << lon;
      EXPECT_NEAR(s.lambda, lon * vrm::toRadians, 1e-12) << lat << " " << lon;
    }
  // The scale of x is 1 / sqrt(2), so x = 4 stands for longitude 5.657, outside the map. The
  // inverse returns it as it is.
  EXPECT_NEAR((*gall)(Vector2(4, 0)).lambda, 4 * std::sqrt(2.0), 1e-14);

  const auto ks = Registered("Karchenko-Shabanova");
  const double h = vrm::piHalf;
  EXPECT_NEAR((*ks)(SphericalCycle(0, vrm::pi)).x, vrm::pi * std::cos(10 * vrm::toRadians), 1e-15);
  // The pole is where the higher terms weigh most, so this row would show a wrong coefficient in
  // the cubic or the fifth-degree term. At latitude 1.0, as used for the two maps below, the
  // powers are 1 and y is the plain sum of the coefficients.
  EXPECT_NEAR((*ks)(SphericalCycle(h, 0)).y, 0.99 * h + 0.0026263 * h * h * h + 0.10734 * std::pow(h, 5), 1e-14);
  const auto bsam = Registered("BSAM");
  EXPECT_NEAR((*bsam)(SphericalCycle(h, 0)).y, 1 + std::cos(vrm::pi / 6), 1e-15);
  EXPECT_NEAR((*Registered("Urmayev III"))(SphericalCycle(1.0, 0)).y, 0.92813 + 0.37142, 1e-15);
  EXPECT_NEAR((*Registered("Pavlov cylindric"))(SphericalCycle(1.0, 0)).y, 1 - 0.0510214 - 0.0053457, 1e-15);
}

TEST(CylindricsTest, SimpleCylindricsMatchProj) {
  ExpectMatchesProj(*Registered("Miller cylindric"), "+proj=mill +R=1", 1, 1e-13, 90, 10);
  ExpectMatchesProj(*Registered("Gall stereographic"), "+proj=gall +R=1", 1, 1e-13, 90, 10);
  ExpectMatchesProj(*Registered("Patterson"), "+proj=patterson +R=1", 1, 1e-13, 90, 10);
  // The grid stops at 84 degrees, the last multiple of 6 inside this map's domain.
  ExpectMatchesProj(*Registered("central cylindric"), "+proj=cc +R=1", 1, 1e-13, 84, 6);
}

TEST(CylindricsTest, CentralCylindricAndVetch) {
  const auto p = Registered("central cylindric");
  // This is pi/2 - 0.1 as a double. The limit itself belongs to the domain, on both sides and also
  // on the bounding meridian, while 1.48 is beyond it.
  EXPECT_TRUE(p->InDomain(SphericalCycle(1.4707963267948965, 0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(-1.4707963267948965, -vrm::pi)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(1.48, 0)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, 3.2)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, 0, vrm::Nan)));
  // The outline's top edge is the parallel pi/2 - 0.1.
  const auto bounds = p->GetBounds();
  ExpectClosed(bounds);
  double top = -1, bottom = 1;
  for (const auto& path : *bounds)
    for (const auto& curve : *path)
      for (double t = 0; t <= 1; t += 0.125) {
        // Samples every curve of the outline at steps of 1/8. They are exact in binary, so t
        // reaches 1 and the curves' ends are included in the extremes.
        const Vector2 v = curve->F(UnitInterval(t));
        top = std::fmax(top, v.y);
        bottom = std::fmin(bottom, v.y);
      }
  EXPECT_NEAR(top, std::tan(vrm::piHalf - 0.1), 1e-13);
  EXPECT_NEAR(top, 9.9666, 1e-4);
  EXPECT_NEAR(bottom, -top, 1e-13);
  const SphericalCycle back = (*p)((*p)(SphericalCycle(1.2, 2.0)));
  EXPECT_NEAR(back.phi, 1.2, 1e-9);
  EXPECT_NEAR(back.lambda, 2.0, 1e-9);

  const auto vetch = GetProjectionByName(UTF8String("Vetch"));
  EXPECT_EQ(vetch->FullName(), UTF8String("Vetch"));
  EXPECT_EQ(vetch->MenuName(), UTF8String("Vetch"));
  EXPECT_EQ(vetch->FamilyName(), UTF8String());
  EXPECT_EQ(vetch->ParentName(), UTF8String("central cylindric"));
  EXPECT_EQ(vetch->GetVersion(), 768);
  const auto f = vetch->DefaultAspect();
  EXPECT_EQ(f->GetMonikerCount(), 1u);
  EXPECT_EQ(f->GetMoniker(0), UTF8String("Vetch"));
  EXPECT_EQ(double(f->DefaultCenter().Spin()), vrm::piHalf);
  EXPECT_TRUE(f->GetInvariants().ProhibitsDatumChange());
  EXPECT_TRUE(f->GetInvariants().ProhibitsAspectChange());
  EXPECT_FALSE(f->GetInvariants().ProhibitsCentralMeridianChange());
  const ProjectionCenter moved(vrm::Latitude(0), vrm::Longitude(1.0), vrm::Radians(vrm::piHalf));
  EXPECT_TRUE(f->New(Sphere(), moved, moved, f->GetDefaultParameters()));
  // The aspect is locked to a spin of pi/2, so a centre without spin is refused with code 7. The
  // line above moves only the longitude and keeps the spin, which is allowed.
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { f->New(Sphere(), kCentre, kCentre, f->GetDefaultParameters()); }), 7);
  // Both default to the 75-degree band with policy 1.
  for (const auto& factory : {GetProjectionByName(UTF8String("central cylindric"))->DefaultAspect(), f}) {
    // The default boundary is held through a base pointer; the cast fails, and the test stops, if
    // it is not made of corners. The 75-degree band lies inside the projection's own limit of
    // about 84.27 degrees.
    const auto band = std::dynamic_pointer_cast<const CornersUserPathSpec>(factory->DefaultBoundary());
    ASSERT_TRUE(band);
    EXPECT_EQ(double(band->North()), 75);
    EXPECT_EQ(double(band->South()), -75);
    EXPECT_EQ(double(band->West()), -180);
    EXPECT_EQ(double(band->East()), 180);
    EXPECT_EQ(factory->DefaultPolicy(), 1);
    EXPECT_EQ(unsigned(factory->GetTraits().Bits()), 0u);
  }
}

// ---- registration ----

TEST(CylindricsTest, RegistrationOrderAndNames) {
  // Each maker's attempts: 0 for a success, else the registry's error code.
  std::vector<std::vector<int>> attempts(CylindricMakers().size());
  ProjectionDescriptorMakers recorded;
  // Wraps each maker so that its outcome is logged under its own index. The vector has its full
  // size beforehand, so the recorders index into storage that does not move.
  for (size_t i = 0; i < CylindricMakers().size(); ++i)
    recorded.push_back([i, &attempts] {
      try {
        ProjectionDescriptorPtr d = CylindricMakers()[i]();
        attempts[i].push_back(0);
        return d;
      } catch (const ProjectionManagerError& e) {
        attempts[i].push_back(int(e.Code()));
        // The error must travel on after it is logged: the registry learns from it that the maker
        // has to be tried again.
        throw;
      }
    });
  ProjectionRegistry registry(recorded);
  registry.EnsureSetup();
  // The names are in the makers' order, because the loop below ties attempts[i] to names[i]. A
  // maker that is added or moved needs the same change here and in the index range of the retries.
  const char* const names[] = {"Urmayev III",
                               "plate carrée",
                               "Pavlov cylindric",
                               "Miller cylindric",
                               "Karchenko-Shabanova",
                               "Gall stereographic",
                               "equidistant cylindric",
                               "Balthasart",
                               "Behrmann equal-area",
                               "Smyth equal-surface",
                               "Gall orthographic",
                               "Hobo-Dyer",
                               "Lambert equal-area cylindric",
                               "Trystan Edwards",
                               "cylindric equal-area",
                               "central cylindric",
                               "BSAM",
                               "Braun cylindric",
                               "geographic projection",
                               "Gall isographic",
                               "Tobler world in a square",
                               "Patterson",
                               "Vetch"};
  // This has to stop the test on a mismatch, since the next loop reads names by the index of
  // attempts.
  ASSERT_EQ(attempts.size(), std::size(names));
  for (size_t i = 0; i < attempts.size(); ++i) {
    // Makers 7 to 13 are equal-area presets that stand before their parent at index 14, so their
    // first attempt fails with code 1 and the second succeeds. The presets at 19, 20 and 22 come
    // after their parents and succeed at once.
    const std::vector<int> expected = i >= 7 && i <= 13 ? std::vector<int>{1, 0} : std::vector<int>{0};
    EXPECT_EQ(attempts[i], expected) << names[i];
  }
  std::vector<ProjectionDescriptorPtr> all;
  registry.GetAllProjectionDescriptors(all);
  ASSERT_EQ(all.size(), std::size(names));
  for (const char* name : names) {
    // Counts full names, so a preset that needed two attempts must still be registered only once.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const auto& d) { return d->FullName() == UTF8String(name); }),
              1)
        << name;
    const auto d = registry.GetProjectionByName(UTF8String(name));
    ASSERT_TRUE(d) << name;
    EXPECT_EQ(d->FullName(), UTF8String(name));
    EXPECT_EQ(d->GetVersion(), 768) << name;
  }
  for (const char* alias :
       {"БСАМ", "Урмаева III", "Craster rectangular equal-area", "Gall-Peters", "simple perspective cylindric"})
    EXPECT_TRUE(registry.GetProjectionByName(UTF8String(alias))) << alias;
}

// Every registered projection that says its forward or inverse separates does so, to the bit, on
// a grid with the edges, signed zeros and points beyond the range: a forward's x is the same down
// each meridian and its y along each parallel; an inverse's longitude is the same down each
// column, its latitude along each row, and it has a point, of height 0 and cycle 0, exactly where
// its column and row do.
TEST(CylindricsTest, SeparatingProjectionsSeparate) {
  std::vector<ProjectionDescriptorPtr> descriptors;
  GetAllProjectionDescriptors(descriptors);
  // The range includes both bounding meridians, both signed zeros and a value near the underflow
  // limit. The same list serves as latitudes, where those beyond pi/2 are skipped.
  const std::vector<double> angles = {-vrm::pi, -3.0, -2.2, -vrm::piHalf, -1.0, -0.3, -0.0, 0.0, 1e-300,
                                      0.4,      1.1,  vrm::piHalf, 2.5,   3.1,  vrm::pi};
  std::vector<double> plane;
  for (int i = -40; i <= 40; ++i) plane.push_back(i * 0.1);
  plane.insert(plane.end(), {-0.0, vrm::pi, -vrm::pi, vrm::piHalf, -vrm::piHalf, 1e300});
  const std::shared_ptr<const Datum> datums[] = {std::make_shared<Datum>(DefaultSphericalDatum()),
                                                 std::make_shared<Datum>(DefaultEllipsoidalDatum())};
  // Count how many projections were really examined. Without the minimum at the end, the test
  // would pass emptily if nothing claimed to separate or if every construction failed.
  unsigned forwards = 0, inverses = 0;
  for (const ProjectionDescriptorPtr& d : descriptors)
    for (uint64_t a = 0; a < d->Aspects()->Count(); ++a)
      for (const auto& datum : datums) {
        const ProjectionFactoryPtr factory = d->Aspects()->Nth(a);
        const ProjectionCenter centre = factory->DefaultCenter();
        std::shared_ptr<IProjection> made;
        try {
          made = factory->New(datum, centre, centre, factory->GetDefaultParameters());
        } catch (const std::exception&) {
          continue;  // a datum, or defaults, that the aspect does not take
        }
        // The two questions about separation belong to this class and not to the interface that
        // the factory returns, so objects of another kind are passed over.
        const auto* p = dynamic_cast<const Projection*>(made.get());
        if (!p) continue;
        const std::string name = std::string(d->FullName().c_str()) + " aspect " + std::to_string(a);
        if (p->ForwardSeparates()) {
          ++forwards;
          std::vector<Vector2> row;
          // The row of x values is taken at latitude 0, and the y values further down at longitude
          // 0. Any other point must repeat these bits, which is what allows a grid to be computed
          // from one row and one column.
          for (double lambda : angles) row.push_back((*p)(SphericalCycle(0.0, lambda)));
          for (double phi : angles) {
            if (std::fabs(phi) > vrm::piHalf) continue;
            const double y = (*p)(SphericalCycle(phi, 0.0)).y;
            for (size_t i = 0; i < angles.size(); ++i) {
              const Vector2 v = (*p)(SphericalCycle(phi, angles[i]));
              ASSERT_TRUE(SameBits(v.x, row[i].x) && SameBits(v.y, y)) << name << " at " << phi << ", " << angles[i];
            }
          }
        }
        if (p->InverseSeparates()) {
          ++inverses;
          auto valid = [](const SphericalCycle& s) { return InStandardGeographicRange(s); };
          // A column's longitude and a row's latitude where the other coordinate has a point.
          std::vector<std::optional<double>> lambdas(plane.size()), phis(plane.size());
          // Finds the longitude of each column and the latitude of each row by trying partners
          // until one gives a valid point, because a single fixed partner may lie off the map. An
          // entry that stays empty means that no partner works.
          for (size_t i = 0; i < plane.size(); ++i)
            for (double other : plane) {
              const SphericalCycle c = (*p)(Vector2(plane[i], other)), r = (*p)(Vector2(other, plane[i]));
              if (valid(c) && !lambdas[i]) lambdas[i] = c.lambda;
              if (valid(r) && !phis[i]) phis[i] = r.phi;
            }
          for (size_t i = 0; i < plane.size(); ++i)
            for (size_t j = 0; j < plane.size(); ++j) {
              const SphericalCycle s = (*p)(Vector2(plane[i], plane[j]));
              // Validity must separate as well: a point exists exactly when its column has a
              // longitude and its row a latitude. A map with a curved outline would fail here,
              // since some pairs of good coordinates would have no point.
              ASSERT_EQ(valid(s), lambdas[i] && phis[j]) << name << " at " << plane[i] << ", " << plane[j];
              if (valid(s))
                ASSERT_TRUE(SameBits(s.lambda, *lambdas[i]) && SameBits(s.phi, *phis[j]) &&
                            IdenticalBits(s.height, 0.0) && s.cycle == 0)
                    << name << " at " << plane[i] << ", " << plane[j];
            }
        }
      }
  // Plate carrée, Mercator and the simple cylindrics, on both datums.
  EXPECT_GE(forwards, 20u);
  EXPECT_GE(inverses, 3u);
}
