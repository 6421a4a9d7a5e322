/*
 * Tests circular arcs on the sphere and circles of constant distance around a centre. A
 * SmallCircle is fixed by start, intermediate and end point; from these come its centre, radius
 * and direction, which PointOnPath and Crossings then use. Expected positions are compared by
 * their separation on a unit sphere instead of by coordinates, because longitudes 180 and -180, or
 * any longitude at a pole, name the same point. The family returned by NewSmallCircle is checked
 * separately, also on an ellipsoid.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Geodesics.h"
#include "MessageOf.h"
#include "PersistIOStream.h"
#include "SmallCircle.h"

namespace {

constexpr double kDeg = vrm::toRadians;
// Eccentricity 0 and its complement 1 describe a sphere, so distances come out as angles in
// radians.
const Moduli kSphere(0, 1);

Spherical D(double lat, double lon) { return Spherical(lat * kDeg, lon * kDeg, 0); }

double Separation(const Spherical& a, const Spherical& b) { return Distance(a, b, kSphere); }

// Crossings of the arc by the great-circle segment from p to q.
int Cross(const SmallCircle& arc, const Spherical& p, const Spherical& q, bool& hs, bool& he) {
  EllipsoidalUnits d;
  vrm::Radians theta;
  // Crossings takes the segment's length and starting azimuth along with its ends, so both are
  // computed here first.
  DistanceAndAzimuth(p, q, d, theta, kSphere);
  return arc.Crossings(p, q, d, theta, hs, he);
}
int Cross(const SmallCircle& arc, const Spherical& p, const Spherical& q) {
  bool hs, he;
  return Cross(arc, p, q, hs, he);
}

}  // namespace

TEST(SmallCircleArc, CentreAndRadiusOfThreePoints) {
  const SmallCircle equator(D(0, -10), D(0, 0), D(0, 10));
  // Both poles are 90 degrees from the equator, so the radius cannot decide between them; this
  // pins the choice of the south pole for points running east.
  EXPECT_EQ(equator.Center().phi, -vrm::piHalf);
  EXPECT_NEAR(equator.Radius(), vrm::piHalf, 1e-15);
  EXPECT_NEAR(equator.PlaneOffset(), 0, 1e-15);
  const SmallCircle parallel(D(45, 0), D(45, 10), D(45, 20));
  EXPECT_NEAR(parallel.Center().phi, vrm::piHalf, 1e-15);
  EXPECT_NEAR(parallel.Radius(), vrm::pi / 4, 1e-15);
  EXPECT_FALSE(parallel.Increasing());  // eastward about the north pole: azimuth pi - lambda falls
}

TEST(SmallCircleArc, EqualPointsAreCoincident) {
  const char* kText = "SmallCircle::Error: coincident points";
  EXPECT_EQ(MessageOf([] { SmallCircle(D(10, 5), D(10, 5), D(20, 5)); }), kText);
  EXPECT_EQ(MessageOf([] { SmallCircle(D(10, 180), D(10, -180), D(20, 5)); }), kText);
  // At latitude 90 the longitudes 10 and -70 are the same pole, so the first and third points
  // coincide. The test thus covers a pair that isn't adjacent.
  EXPECT_EQ(MessageOf([] { SmallCircle(D(90, 10), D(0, 0), D(90, -70)); }), kText);
  EXPECT_EQ(SmallCircle::Error(7).what(), std::string("SmallCircle::Error: unknown error"));
}

TEST(SmallCircleArc, PointOnPathEndsAndReversal) {
  const SmallCircle forward(D(30, 0), D(50, 40), D(20, 80));
  const SmallCircle backward(D(20, 80), D(50, 40), D(30, 0));
  EXPECT_NE(forward.Increasing(), backward.Increasing());
  for (const SmallCircle* arc : {&forward, &backward}) {
    EXPECT_LT(Separation(arc->PointOnPath(0), arc->Start()), 1e-12);
    EXPECT_LT(Separation(arc->PointOnPath(1), arc->End()), 1e-12);
  }
  // The reversed arc covers the same points.
  for (double t : {0.1, 0.37, 0.5, 0.81})
    EXPECT_LT(Separation(forward.PointOnPath(t), backward.PointOnPath(1 - t)), 1e-12) << t;
  // Equality takes direction into account, so two arcs covering the same points in opposite order
  // differ.
  EXPECT_FALSE(forward == backward);
  EXPECT_TRUE(forward == SmallCircle(D(30, 0), D(50, 40), D(20, 80)));
}

TEST(SmallCircleArc, CrossingsOfSegments) {
  const SmallCircle arc(D(10, 0), D(10, 20), D(10, 40));  // the parallel 10 N, eastward
  bool hs, he;
  EXPECT_EQ(Cross(arc, D(0, 20), D(20, 20), hs, he), 1);
  EXPECT_FALSE(hs || he);
  EXPECT_EQ(Cross(arc, D(0, 60), D(20, 60)), 0);   // beside the arc
  EXPECT_EQ(Cross(arc, D(0, 20), D(5, 20)), 0);    // short of it
  // The segment passes through the arc's start: this counts as a crossing and is also reported
  // through hs. The case at longitude 40 does the same for the end through he.
  EXPECT_EQ(Cross(arc, D(0, 0), D(20, 0), hs, he), 1);
  EXPECT_TRUE(hs);
  EXPECT_FALSE(he);
  EXPECT_EQ(Cross(arc, D(0, 40), D(20, 40), hs, he), 1);
  EXPECT_TRUE(he);
  // Ends closer than 1e-5 never cross.
  EXPECT_EQ(Cross(arc, D(10 - 1e-4, 20), D(10 + 1e-4, 20)), 0);
  // A great-circle segment tangent to a circle meets it twice or not at all.
  const SmallCircle circle(D(-20, 20), D(0, 0), D(20, 20));  // of radius 20 about (0, 20), touching lon 0
  const int tangent = Cross(circle, D(-25, 0), D(25, 0));
  // Rounding at the touching point decides between 0 and 2. Both ends lie outside the circle,
  // about 31.6 degrees from its centre, so an odd count would wrongly say that the segment ends
  // inside.
  EXPECT_TRUE(tangent == 0 || tangent == 2) << tangent;
  // Antipodal ends: the great circle through the midpoint along the azimuth.
  const SmallCircle meridianCrossing(D(10, -10), D(10, 0), D(10, 10));
  EllipsoidalUnits d(vrm::pi);
  // Antipodal ends do not determine a great circle, so length and azimuth are given by hand.
  // Azimuth 0 follows the meridian north and meets the parallel at 10 N; pi / 2 follows the
  // equator and misses it.
  EXPECT_EQ(meridianCrossing.Crossings(D(0, 0), D(0, 180), d, vrm::Radians(0), hs, he), 1);
  EXPECT_EQ(meridianCrossing.Crossings(D(0, 0), D(0, 180), d, vrm::Radians(vrm::piHalf), hs, he), 0);
}

TEST(SmallCircleArc, Builders) {
  // Any great circle through one of two antipodal points also passes through the other, so the
  // builder has to pick one: over the north pole here, and along longitude 0 between the poles
  // below.
  const SmallCircle overPole = SmallCircle::GreatCircle(D(0, 0), D(0, 180));
  EXPECT_LT(Separation(overPole.PointOnPath(0.5), D(90, 0)), 1e-12);
  const SmallCircle poles = SmallCircle::GreatCircle(D(90, 0), D(-90, 0));
  EXPECT_LT(Separation(poles.PointOnPath(0.5), D(0, 0)), 1e-12);
  // From 170 to -170 the eastward path spans 20 degrees and has its middle at 180; the westward
  // path spans 340 degrees and has its middle at 0.
  const SmallCircle east = SmallCircle::EastwardPath(D(30, 170), D(30, -170));
  EXPECT_LT(Separation(east.PointOnPath(0.5), D(30, 180)), 1e-12);
  const SmallCircle west = SmallCircle::WestwardPath(D(30, 170), D(30, -170));
  EXPECT_LT(Separation(west.PointOnPath(0.5), D(30, 0)), 1e-12);
  const SmallCircle simple = SmallCircle::SimplePath(D(30, 170), D(30, -170));
  // SimplePath takes the shorter way round and stays on the parallel. A great circle between these
  // points would have its middle near 30.4 N.
  EXPECT_LT(Separation(simple.PointOnPath(0.5), D(30, 180)), 1e-12);
  const SmallCircle great = SmallCircle::GreatCircle(D(10, 20), D(40, 60));
  EXPECT_LT(Separation(great.PointOnPath(0.5), CoordinateAt(D(10, 20), EllipsoidalUnits(Distance(D(10, 20), D(40, 60), kSphere) / 2),
                                                          Azimuth(D(10, 20), D(40, 60), kSphere), kSphere)),
            1e-12);
  EXPECT_NEAR(great.Radius(), vrm::piHalf, 1e-12);
}

TEST(SmallCircleArc, RecordRoundTrip) {
  const SmallCircle arc(D(30, 0), D(50, 40), D(20, 80));
  PersistMemIOBuffer buffer;
  {
    // The output stream is destroyed at the end of this scope, before the buffer is read.
    PersistMemOStream out(buffer);
    WriteSmallCircle(out, arc);
  }
  PersistMemIStream in(buffer);
  const SmallCircle back = ReadSmallCircle(in);
  EXPECT_TRUE(back == arc);
  // Beyond equality, the arc read back must behave the same in Crossings. Two of the segments have
  // an end on the arc's start, so the end flags are exercised as well as the count.
  const Spherical segments[][2] = {{D(0, 40), D(60, 40)}, {D(30, 0), D(30, 90)}, {D(0, 0), D(30, 0)}, {D(80, 0), D(-10, 100)}};
  for (const auto& s : segments) {
    bool hs1, he1, hs2, he2;
    EXPECT_EQ(Cross(back, s[0], s[1], hs1, he1), Cross(arc, s[0], s[1], hs2, he2));
    EXPECT_EQ(hs1, hs2);
    EXPECT_EQ(he1, he2);
  }
}

TEST(SmallCircleFamily, SphereAndEllipsoid) {
  const Spherical centre = D(40, 10), point = D(50, 30);
  const auto fixed = NewSmallCircle(centre, point, kSphere);
  // Built from two points, the result stays at the given point for every parameter value, unlike
  // the circle built from a radius below.
  for (double t : {0.0, 0.5, 1.0}) EXPECT_LT(Separation(fixed->CoordinateAt(UnitInterval(t)), point), 1e-12);
  const auto whole = NewSmallCircle(centre, EllipsoidalUnits(0.3), kSphere);
  EXPECT_NEAR(whole->Distance(), 0.3, 0);
  // The parameter covers the full turn of azimuth, so 0.25 corresponds to pi / 2.
  EXPECT_LT(Separation(whole->CoordinateAt(UnitInterval(0.25)), CoordinateAt(centre, EllipsoidalUnits(0.3), vrm::piHalf, kSphere)),
            1e-12);
  // The points at a latitude and at a longitude lie on the circle.
  const vrm::Longitude lambda = whole->LongitudeGivenLatitude(45 * kDeg, 0);
  EXPECT_NEAR(Separation(centre, Spherical(45 * kDeg, lambda)), 0.3, 1e-12);
  const vrm::Latitude phi = whole->LatitudeGivenLongitude(15 * kDeg, 0);
  EXPECT_NEAR(Separation(centre, Spherical(phi, 15 * kDeg)), 0.3, 1e-12);
  // The second modulus is derived from the first as sqrt(1 - k * k), so that the squares of the
  // two add up to 1.
  const Moduli wgs(0.0818191908426215, std::sqrt(1 - 0.0818191908426215 * 0.0818191908426215));
  const auto ellipsoidal = NewSmallCircle(centre, EllipsoidalUnits(0.3), wgs);
  EXPECT_EQ(ellipsoidal->GetEccentricity().k, wgs.k);
  // The distance must be measured with the same moduli the circle was built with, since 0.3 is a
  // length on that ellipsoid and not on the sphere.
  EXPECT_NEAR(Distance(centre, ellipsoidal->CoordinateAt(UnitInterval(0.7)), wgs), 0.3, 1e-12);
}
