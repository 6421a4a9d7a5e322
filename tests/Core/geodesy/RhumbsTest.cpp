// Rhumb lines, checked against GeographicLib's Rhumb (linked into the test binary
// as the independent reference; RhumbSolve prints the same values).
#include <gtest/gtest.h>

#include <GeographicLib/Rhumb.hpp>
#include <cmath>
#include <random>

#include "AuxiliaryLatitude.h"
#include "Rhumbs.h"
#include "Wgs84.h"

namespace {

using wgs84::kA;
using wgs84::kF;

Moduli Wgs84() { return wgs84::Moduli84(); }

// Zero modulus with complementary modulus 1 describes a surface without eccentricity; the factory
// test below expects the spherical classes for it.
const Moduli kSphere(0, 1);

// Takes degrees, latitude first, whereas bearings, spans and resulting coordinates in these tests
// are radians.
Spherical P(double latDeg, double lonDeg) { return PointDeg(latDeg, lonDeg); }
const double kDeg = vrm::toRadians;

}  // namespace

TEST(RhumbTest, DueEastAndDueWest) {
  const SphericalRhumb east(P(0, 0), vrm::piHalf);
  EXPECT_TRUE(east.EastWest());
  // Distances are in units of the equatorial radius, so a quarter turn along the equator is pi/2;
  // the reference test multiplies by kA to get metres.
  const Spherical p = east.CoordinateAt(EllipsoidalUnits(vrm::piHalf));
  EXPECT_EQ(p.phi, 0);
  EXPECT_DOUBLE_EQ(p.lambda, vrm::piHalf);
  // A course along a parallel never reaches another latitude, so that question gives NaN, while
  // any longitude span has the start latitude as its answer.
  EXPECT_TRUE(std::isnan(east.LongitudeGivenLatitude(0.1)));
  EXPECT_EQ(east.LatitudeGivenLongitudinalSpan(0.7), 0);
  EXPECT_TRUE(std::isnan(east.Distance(vrm::Latitude(0.1))));
  // Westward courses move west and have positive lengths, on both surfaces.
  for (const Moduli& m : {kSphere, Wgs84()}) {
    const auto west = NewRhumb(P(40, 10), -vrm::piHalf, m);
    // The parallel at latitude phi has radius cos(phi) / sqrt(1 - k² sin²(phi)), so a distance
    // becomes a longitude change by dividing by that radius. On the sphere k is 0 and 0.1 /
    // cos(40°) is about 0.1305 radians, subtracted because the course runs west.
    EXPECT_NEAR(west->CoordinateAt(EllipsoidalUnits(0.1)).lambda, 10 * kDeg - 0.1 / std::cos(40 * kDeg) *
                    std::sqrt(1 - std::pow(m.k * std::sin(40 * kDeg), 2)), 1e-15);
    EXPECT_GT(west->Distance(vrm::Longitude(-0.5)), 0);
    EXPECT_GT(RhumbDistance(P(40, 10), P(40, -20), m), 0);
  }
  // Thirty degrees of longitude shrink by cos(60°) = 0.5, giving an arc of 15 degrees, about
  // 0.2618.
  EXPECT_DOUBLE_EQ(RhumbDistance(P(60, 10), P(60, -20), kSphere), 30 * kDeg * std::cos(60 * kDeg));
}

TEST(RhumbTest, DueNorth) {
  const SphericalRhumb north(P(0, 0), 0.0);
  EXPECT_TRUE(north.NorthSouth());
  const Spherical p = north.CoordinateAt(EllipsoidalUnits(vrm::piFourth));
  EXPECT_DOUBLE_EQ(p.phi, vrm::piFourth);
  EXPECT_EQ(p.lambda, 0);
  // A distance of 3 exceeds the quarter meridian of about 1.5708, so the point is held exactly at
  // the pole instead of running down the other side.
  const Spherical past = north.CoordinateAt(EllipsoidalUnits(3));
  EXPECT_EQ(past.phi, vrm::piHalf);
  EXPECT_EQ(past.lambda, 0);
  EXPECT_TRUE(std::isnan(north.LatitudeGivenLongitudinalSpan(0.5)));
  // A rhumb built from a bearing has no end point, so its end and everything measured as a
  // fraction of its length are NaN.
  EXPECT_TRUE(std::isnan(north.End().phi));
  EXPECT_TRUE(std::isnan(north.CoordinateAt(UnitInterval(0.5)).phi));
  EXPECT_TRUE(std::isnan(north.Distance(UnitInterval(0.5))));
  EXPECT_TRUE(std::isnan(north.Distance(vrm::Longitude(0.5))));
}

TEST(RhumbTest, SphericalFormulas) {
  const SphericalRhumb diagonal(P(0, 0), vrm::piFourth);
  // At 45 degrees the tangent of the bearing is 1, so the isometric latitude grows by exactly the
  // longitude span and its inverse gives the expected value. The span 7.0 is more than a full turn
  // and must not be reduced: it leads to latitude 1.5690, close to the pole.
  for (double span : {0.3, -1.2, 7.0})
    EXPECT_NEAR(diagonal.LatitudeGivenLongitudinalSpan(span), 2 * std::atan(std::exp(span)) - vrm::piHalf, 1e-15);
  EXPECT_DOUBLE_EQ(RhumbDistance(P(0, 0), P(45, 0), kSphere), vrm::piFourth);
  EXPECT_DOUBLE_EQ(RhumbDistance(P(0, 0), P(0, 90), kSphere), vrm::piHalf);
  EXPECT_TRUE(std::isnan(diagonal.Distance(vrm::Longitude(0.0))));
  // The latitude reached, on the sphere as on the ellipsoid.
  const SphericalRhumb course(P(10, 0), 0.5);
  // Length is the latitude change over the cosine of the bearing: 0.34907 / 0.87758 is about
  // 0.39776.
  EXPECT_DOUBLE_EQ(course.Distance(vrm::Latitude(30 * kDeg)), 20 * kDeg / std::cos(0.5));
  const EllipsoidalRhumb onEllipsoid(P(10, 0), 0.5, Wgs84());
  const RectifyingLatitude rectifying(Wgs84());
  // The same rule holds on the ellipsoid once the latitude difference is replaced by the
  // difference of meridian arcs.
  EXPECT_DOUBLE_EQ(onEllipsoid.Distance(vrm::Latitude(30 * kDeg)),
                   (rectifying.M(30 * kDeg) - rectifying.M(10 * kDeg)) / std::cos(0.5));
}

TEST(RhumbTest, LongitudeSpans) {
  const SphericalRhumb across(P(10, 170), P(20, -170));
  // The raw difference of -340 degrees becomes the short way, +20. The end longitude is kept
  // continuous with the origin, at 190 degrees rather than -170, so a plain subtraction yields the
  // span.
  EXPECT_NEAR(across.End().lambda - across.Origin().lambda, 20 * kDeg, 1e-14);
  EXPECT_GT(across.Bearing(), 0);
  const SphericalRhumb opposite(P(10, 0), P(20, 180));
  // Half a turn is equally short both ways; the tie goes west, to -pi.
  EXPECT_DOUBLE_EQ(opposite.End().lambda - opposite.Origin().lambda, -vrm::pi);
  EXPECT_TRUE(opposite.NorthSouth());
  EXPECT_EQ(Bearing(P(10, 30), P(40, 30), kSphere), 0);
  EXPECT_EQ(Bearing(P(40, 30), P(10, 30), kSphere), vrm::pi);
  EXPECT_EQ(Bearing(P(40, 30), P(10, 30), Wgs84()), vrm::pi);
}

TEST(RhumbTest, FactoriesChooseTheSurface) {
  // The second modulus is sqrt(1 - k²), so the pair satisfies k² + kp² = 1.
  const Moduli m(0.0818, std::sqrt(1 - 0.0818 * 0.0818));
  EXPECT_NE(dynamic_cast<SphericalRhumb*>(NewRhumb(P(1, 2), P(3, 4), kSphere).get()), nullptr);
  EXPECT_NE(dynamic_cast<SphericalRhumb*>(NewRhumb(P(1, 2), 0.4, kSphere).get()), nullptr);
  EXPECT_NE(dynamic_cast<SphericalRhumbsFromOrigin*>(NewRhumbsFromOrigin(P(1, 2), kSphere).get()), nullptr);
  const auto rhumb = NewRhumb(P(1, 2), P(3, 4), m);
  EXPECT_NE(dynamic_cast<EllipsoidalRhumb*>(rhumb.get()), nullptr);
  EXPECT_EQ(rhumb->Eccentricity().k, m.k);
  EXPECT_EQ(rhumb->Eccentricity().kp, m.kp);
  EXPECT_NE(dynamic_cast<EllipsoidalRhumbsFromOrigin*>(NewRhumbsFromOrigin(P(1, 2), m).get()), nullptr);
  // A NaN modulus must not be taken for a sphere; it selects the ellipsoidal class.
  EXPECT_NE(dynamic_cast<EllipsoidalRhumb*>(NewRhumb(P(1, 2), 0.4, Moduli(vrm::Nan, 1)).get()), nullptr);
}

TEST(RhumbTest, EllipsoidalSpanRoundTrip) {
  const EllipsoidalRhumb rhumb(P(20, 170), 0.9, Wgs84());
  // Near the pole (span 9 ends within 0.1 degree of it) longitudes are ill-conditioned.
  for (const auto& [span, tolerance] : {std::pair{0.2, 1e-13}, {1.5, 1e-13}, {-0.7, 1e-13}, {9.0, 1e-10}}) {
    const double phi = rhumb.LatitudeGivenLongitudinalSpan(span);
    // The start is at 170 degrees, so a span of 0.2 (11.46 degrees) crosses the antimeridian and
    // the expected longitude is about -178.54. Hence the wrap on the expected side.
    EXPECT_NEAR(rhumb.LongitudeGivenLatitude(phi), WrapLongitude(170 * kDeg + span), tolerance) << span;
  }
}

TEST(RhumbTest, PolesAndBadInputs) {
  for (const Moduli& m : {kSphere, Wgs84()}) {
    const RectifyingLatitude rectifying(m);
    // From a pole to a point: down the end's meridian.
    const auto fromPole = NewRhumb(P(90, 0), P(10, 30), m);
    // Longitude has no meaning at a pole, so the 0 given there is ignored in favour of the end's
    // 30 degrees, and the course is due south.
    EXPECT_EQ(fromPole->Bearing(), vrm::pi);
    EXPECT_NEAR(fromPole->Distance(UnitInterval(1.0)), rectifying.Mp() - rectifying.M(10 * kDeg), 1e-15);
    const Spherical mid = fromPole->CoordinateAt(EllipsoidalUnits(0.5));
    EXPECT_DOUBLE_EQ(mid.lambda, 30 * kDeg);
    EXPECT_NEAR(fromPole->CoordinateAt(UnitInterval(1.0)).phi, 10 * kDeg, 1e-14);
    // To a pole: up the start meridian.
    const auto toPole = NewRhumb(P(-10, 30), P(-90, 100), m);
    EXPECT_EQ(toPole->Bearing(), vrm::pi);
    EXPECT_DOUBLE_EQ(toPole->CoordinateAt(EllipsoidalUnits(0.2)).lambda, 30 * kDeg);
    // From a pole along a bearing: down the start meridian.
    const auto bearingFromPole = NewRhumb(P(-90, 40), 1.0, m);
    // Even with bearing 1.0 the longitude stays at 40 degrees, since leaving a pole means
    // following a meridian.
    const Spherical q = bearingFromPole->CoordinateAt(EllipsoidalUnits(0.3));
    EXPECT_GT(q.phi, -vrm::piHalf);
    EXPECT_DOUBLE_EQ(q.lambda, 40 * kDeg);
    // A course that passes the pole stops there, at the start longitude.
    const auto spiral = NewRhumb(P(10, 25), 0.3, m);
    // On the sphere the pole is 80° / cos(0.3), about 1.46, away, so 10 lies well past it. The
    // course winds endlessly around the pole, leaving no limiting longitude, and the start
    // longitude stands in.
    const Spherical atPole = spiral->CoordinateAt(EllipsoidalUnits(10));
    EXPECT_EQ(atPole.phi, vrm::piHalf);
    EXPECT_DOUBLE_EQ(atPole.lambda, 25 * kDeg);
    EXPECT_DOUBLE_EQ(spiral->LongitudeGivenLatitude(vrm::piHalf), 25 * kDeg);
    EXPECT_EQ(spiral->CoordinateAt(EllipsoidalUnits(vrm::Infinity)).phi, vrm::piHalf);
    // NaN and infinite inputs end with NaN or the defined answer.
    EXPECT_TRUE(std::isnan(spiral->CoordinateAt(EllipsoidalUnits(vrm::Nan)).phi));
    EXPECT_TRUE(std::isnan(spiral->LatitudeGivenLongitudinalSpan(vrm::Nan)));
    // With a north-easterly bearing, endless eastward winding tends to the north pole and endless
    // westward winding to the south pole.
    EXPECT_NEAR(spiral->LatitudeGivenLongitudinalSpan(vrm::Infinity), vrm::piHalf, 1e-15);
    EXPECT_NEAR(spiral->LatitudeGivenLongitudinalSpan(-vrm::Infinity), -vrm::piHalf, 1e-15);
    EXPECT_TRUE(std::isnan(spiral->LongitudeGivenLatitude(vrm::Nan)));
    EXPECT_TRUE(std::isnan(NewRhumb(P(10, 25), vrm::Nan, m)->CoordinateAt(EllipsoidalUnits(0.1)).phi));
  }
}

TEST(RhumbReferenceTest, Wgs84AgainstReference) {
  const Moduli m = Wgs84();
  const GeographicLib::Rhumb ref(kA, kF);
  const auto fromOrigin = NewRhumbsFromOrigin(P(-35, 0), m);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 400; ++i) {
    // Every fourth case starts at latitude -35 so that the shared fromOrigin object can be checked
    // too. Start longitude is always 0, which makes a longitude and a longitude span
    // interchangeable below.
    const double lat1 = i % 4 == 0 ? -35 : u(rng) * 170 - 85, lat2 = u(rng) * 170 - 85, lon2 = u(rng) * 360 - 180;
    // Near-parallel courses lose digits in the meridian-arc difference over cos(bearing).
    if (std::fabs(lat1 - lat2) < 0.5) continue;
    SCOPED_TRACE(testing::Message() << lat1 << " " << lat2 << " " << lon2);
    double s12, azi12;
    ref.Inverse(lat1, 0, lat2, lon2, s12, azi12);
    EllipsoidalUnits d;
    vrm::Radians bearing;
    DistanceAndBearing(P(lat1, 0), P(lat2, lon2), d, bearing, m);
    EXPECT_NEAR(d * kA, s12, 1e-3);
    // Wrapping the difference lets bearings that differ by a whole turn, such as pi and -pi,
    // compare as equal.
    EXPECT_NEAR(WrapLongitude(bearing - azi12 * kDeg), 0, 1e-9);
    if (lat1 == -35) {
      fromOrigin->DistanceAndBearing(P(lat2, lon2), d, bearing);
      EXPECT_NEAR(d * kA, s12, 1e-3);
      EXPECT_NEAR(fromOrigin->Distance(P(lat2, lon2)) * kA, s12, 1e-3);
      EXPECT_NEAR(WrapLongitude(fromOrigin->Bearing(P(lat2, lon2)) - azi12 * kDeg), 0, 1e-9);
    }
    // Points along the course, by distance and by the longitude reached.
    double lat, lon;
    ref.Direct(lat1, 0, azi12, 0.4 * s12, lat, lon);
    const Spherical p = RhumbCoordinateAt(P(lat1, 0), EllipsoidalUnits(0.4 * s12 / kA), azi12 * kDeg, m);
    EXPECT_NEAR(p.phi * kA, lat * kDeg * kA, 1e-3);
    // Scaling by cos(phi) and kA turns the longitude error into metres, so one tolerance serves
    // near the equator and near the poles.
    EXPECT_NEAR(WrapLongitude(p.lambda - lon * kDeg) * std::cos(p.phi) * kA, 0, 1e-3);
    if (lat1 == -35) {
      const Spherical q = fromOrigin->CoordinateAt(EllipsoidalUnits(0.4 * s12 / kA), azi12 * kDeg);
      // Exact equality is intended: the reusable origin object and the free function must give
      // identical results.
      EXPECT_EQ(q.phi, p.phi);
      EXPECT_EQ(q.lambda, p.lambda);
    }
    const auto rhumb = NewRhumb(P(lat1, 0), P(lat2, lon2), m);
    EXPECT_NEAR(rhumb->LongitudeGivenLatitude(lat * kDeg), lon * kDeg, 1e-9);
    EXPECT_NEAR(rhumb->LatitudeGivenLongitudinalSpan(lon * kDeg), lat * kDeg, 1e-9);
    EXPECT_NEAR(rhumb->Distance(vrm::Latitude(lat * kDeg)) * kA, 0.4 * s12, 1e-3);
  }
  // Along a parallel.
  double s12, azi12;
  // The loop skips nearly equal latitudes, so the course along a parallel is compared here.
  ref.Inverse(50, 0, 50, -70, s12, azi12);
  EXPECT_NEAR(RhumbDistance(P(50, 0), P(50, -70), m) * kA, s12, 1e-3);
  EXPECT_EQ(Bearing(P(50, 0), P(50, -70), m), -vrm::piHalf);
}
