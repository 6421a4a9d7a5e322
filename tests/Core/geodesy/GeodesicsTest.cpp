// Great circles and ellipsoidal geodesics, checked against GeographicLib (linked
// into the test binary as the independent reference).
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "AuxiliaryLatitude.h"
#include "Geodesic.h"
#include "Geodesics.h"
#include "MessageOf.h"
#include "Wgs84.h"

namespace {

using wgs84::kA;
using wgs84::kF;

Moduli Wgs84() { return wgs84::Moduli84(); }

// A first modulus of 0 selects the great circle classes in the factories, as
// ModulusZeroChoosesTheSphere checks, so passing kSphere to a free function tests its spherical
// branch.
const Moduli kSphere(0, 1);

// Arguments are latitude first, then longitude, both in degrees. A value held in radians has to go
// through Deg first, as in P(0, Deg(3.0)).
Spherical P(double latDeg, double lonDeg, double height = 0) { return PointDeg(latDeg, lonDeg, height); }
double Deg(double r) { return r * vrm::toDegrees; }

// Wrapping the difference keeps angles on either side of the 180 degree meridian close: 3.14 and
// -3.14 differ by 6.28 as numbers, but the gap is about 0.003.
double AngleGap(double a, double b) { return std::fabs(WrapLongitude(a - b)); }

// Metres between our point and a reference point (degrees), on WGS 84.
double Gap(const Spherical& p, double latDeg, double lonDeg) {
  // Built on the first call and kept, because the golden-section search further down calls this
  // function many thousands of times. The result is in metres because kA is.
  static const GeographicLib::Geodesic ref(kA, kF);
  double s;
  ref.Inverse(Deg(p.phi), Deg(p.lambda), latDeg, lonDeg, s);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- sphere

TEST(GreatCircleTest, SmallDistancesTakeTheSeriesAndAgreeWithTheClosedForm) {
  // 5e-6 takes the series with its second-order terms, 1e-9 without them; the
  // free function on the sphere never takes the series.
  for (double d : {5e-6, 1e-9, -5e-6}) {
    // The last start lies 0.0001 degrees short of the 180 degree meridian. With d = 5e-6 and alpha
    // = 0.3 the longitude grows by about 0.00017 degrees there, so the step crosses the meridian
    // and both methods have to wrap alike.
    for (const Spherical& start : {P(0, 0), P(40, 10), P(-70, -170), P(60, 179.9999)}) {
      for (double alpha : {0.3, 2.0, -1.2, -3.0}) {
        const GreatCircle circle(start, alpha, 1.0);
        const Spherical series = circle.CoordinateAt(EllipsoidalUnits(d));
        const Spherical closed = CoordinateAt(start, EllipsoidalUnits(d), alpha, kSphere);
        // The third-order term, d^3 tan^2(phi0), stays below rounding here.
        EXPECT_NEAR(series.phi, closed.phi, 1e-15) << d << " " << alpha;
        // The factor cos(phi) turns a longitude difference into an east-west arc. Without it the
        // bound would be twice as strict at latitude 60 as on the equator.
        EXPECT_LT(AngleGap(series.lambda, closed.lambda) * std::cos(start.phi), 1e-15) << d << " " << alpha;
      }
    }
  }
}

TEST(GreatCircleTest, DistanceZeroAndNegativeDistances) {
  // The height is not zero so that the two answers at distance 0 can be told apart: the circle
  // drops it, the free function returns it.
  const Spherical start = P(30, 40, 0.25);
  const GreatCircle circle(start, 0.5, 1.0);
  // The slot answers height 0, the free function the start itself.
  const Spherical atStart = circle.CoordinateAt(EllipsoidalUnits(0));
  EXPECT_EQ(atStart.phi, start.phi);
  EXPECT_EQ(atStart.height, 0);
  EXPECT_EQ(CoordinateAt(start, EllipsoidalUnits(0), 0.5, kSphere).height, 0.25);
  // A negative distance runs along the mirrored azimuth -alpha.
  for (double d : {-0.8, -1e-7}) {
    const Spherical back = circle.CoordinateAt(EllipsoidalUnits(d));
    // For d = -0.8 the expected point lies 0.8 along azimuth -0.5, not along 0.5 + pi. Callers
    // that step backwards depend on this convention.
    const Spherical mirrored = GreatCircle(start, -0.5, 1.0).CoordinateAt(EllipsoidalUnits(-d));
    EXPECT_DOUBLE_EQ(back.phi, mirrored.phi);
    EXPECT_DOUBLE_EQ(back.lambda, mirrored.lambda);
    const Spherical free = CoordinateAt(start, EllipsoidalUnits(d), 0.5, kSphere);
    // The free function works without a circle object, so it is held to a tolerance here, while
    // the two circle results must agree within a few units in the last place.
    EXPECT_NEAR(free.phi, mirrored.phi, 1e-15);
  }
}

TEST(GreatCircleTest, ParameterQueries) {
  // Both ends lie on the equator 3 radians apart. That is less than pi, so the shorter arc runs
  // east and its length can be read off directly.
  const GreatCircle circle(P(0, 0), P(0, Deg(3.0)));
  EXPECT_DOUBLE_EQ(circle.Distance(UnitInterval(1.0)), 3.0);
  EXPECT_EQ(circle.Distance(UnitInterval(0.0)), 0);
  // 0.75 of 3 is 2.25. Sending the expected value through sine, cosine and atan2 gives 2.25 again
  // up to rounding, since it lies below pi.
  EXPECT_DOUBLE_EQ(circle.Distance(UnitInterval(0.75)), std::atan2(std::sin(2.25), std::cos(2.25)));
  EXPECT_NEAR(circle.CoordinateAt(UnitInterval(0.5)).lambda, 1.5, 1e-15);
  // The parameter runs from 0 to 1 over 3 radians and a cycle is 2 pi, which makes about 0.477
  // cycles per unit of parameter.
  EXPECT_DOUBLE_EQ(circle.CyclesPerParameter(), 3.0 / vrm::twoPi);
  // Without an end there is no arc: t-based queries give NaN.
  const GreatCircle open(P(10, 10), 0.3, 1.0);
  EXPECT_TRUE(std::isnan(open.Distance(UnitInterval(0.5))));
  EXPECT_TRUE(std::isnan(open.CoordinateAt(UnitInterval(0.5)).phi));
  // The start needs no end to be known, so parameter 0 still answers 0 on an open circle.
  EXPECT_EQ(open.Distance(UnitInterval(0.0)), 0);
  // Cycles go round the whole circle.
  const Spherical quarter = open.CoordinateAt(2.25);
  // The argument type picks the unit: a plain double counts cycles, EllipsoidalUnits is a
  // distance. 2.25 cycles are two full circuits and a quarter, the same point as distance pi/2.
  const Spherical same = open.CoordinateAt(EllipsoidalUnits(vrm::piHalf));
  EXPECT_NEAR(quarter.phi, same.phi, 1e-15);
  EXPECT_NEAR(quarter.lambda, same.lambda, 1e-15);
}

TEST(GreatCircleTest, Crossings) {
  const GreatCircle circle(P(10, 20), 0.7, 1.0);
  // Points of the circle are found again from their longitude and latitude.
  for (double d : {0.2, 1.0, 2.5}) {
    const Spherical p = circle.CoordinateAt(EllipsoidalUnits(d));
    EXPECT_NEAR(circle.LatitudeGivenLongitude(p.lambda, 0), p.phi, 1e-14) << d;
    // A parallel is crossed twice in a circuit, once going north and once going south. The test
    // accepts either index, because which one matches depends on where the point lies.
    const double l0 = circle.LongitudeGivenLatitude(p.phi, 0), l1 = circle.LongitudeGivenLatitude(p.phi, 1);
    EXPECT_LT(std::min(AngleGap(l0, p.lambda), AngleGap(l1, p.lambda)), 1e-12) << d;
  }
  // A great circle meets a given meridian once, so crossing 1 does not exist and the answer is
  // NaN, not a repeat of crossing 0.
  EXPECT_TRUE(std::isnan(circle.LatitudeGivenLongitude(0.5, 1)));
  // Azimuth 0 runs along the meridian of 20 degrees, about 0.349 radians, and never meets
  // longitude 0.5.
  EXPECT_TRUE(std::isnan(GreatCircle(P(10, 20), 0.0, 1.0).LatitudeGivenLongitude(0.5, 0)));
  // Above the vertex both crossings meet at the vertex longitude.
  const double vertex = circle.Node();
  double best = 0, bestLambda = 0;
  // A plain scan finds the vertex independently of Node(). It covers 2 radians, and from this
  // start the vertex comes after about 1.34.
  for (int i = 0; i < 20000; ++i) {
    const Spherical p = circle.CoordinateAt(EllipsoidalUnits(i * 1e-4));
    if (p.phi > best) {
      best = p.phi;
      bestLambda = p.lambda;
    }
  }
  EXPECT_NEAR(best, vertex, 1e-8);
  // The tolerance is looser than for the latitude because longitude changes in the first order at
  // the vertex. The scan can miss it by half a step, 5e-5, which at latitude 50.6 is about 8e-5 of
  // longitude, while the latitude error is only of the order of 1e-9.
  EXPECT_NEAR(circle.LongitudeGivenLatitude(vertex + 0.01, 0), bestLambda, 2e-4);
  EXPECT_EQ(circle.LongitudeGivenLatitude(vertex + 0.01, 0), circle.LongitudeGivenLatitude(vertex + 0.01, 1));
}

TEST(GreatCircleTest, ExtremeLatitudesOfASegment) {
  // From (40, 0) to (30, 100) the circle passes its northern vertex.
  const GreatCircle passing(P(40, 0), P(30, 100));
  // Node() gives the latitude of the vertex, and the segment reaches it because the circle leaves
  // latitude 40 heading north.
  EXPECT_DOUBLE_EQ(passing.NorthernmostLatitude(), passing.Node());
  EXPECT_GT(passing.Node(), 40 * vrm::toRadians);
  EXPECT_DOUBLE_EQ(passing.SouthernmostLatitude(), 30 * vrm::toRadians);
  // With only 10 degrees of longitude between the ends, the circle heads south from the start. The
  // vertex lies outside the segment, and the higher end is the maximum.
  const GreatCircle short_(P(40, 0), P(30, 10));
  EXPECT_DOUBLE_EQ(short_.NorthernmostLatitude(), 40 * vrm::toRadians);
  const GreatCircle open(P(40, 0), 1.0, 1.0);
  // With no end the segment is only its start, so both extremes are the starting latitude although
  // the circle itself goes further.
  EXPECT_DOUBLE_EQ(open.NorthernmostLatitude(), 40 * vrm::toRadians);
  EXPECT_DOUBLE_EQ(open.SouthernmostLatitude(), 40 * vrm::toRadians);
}

TEST(GreatCircleTest, SquareSinCHalfComputesAMissingCosine) {
  const SphericalDistance origin(P(10, 20));
  const Spherical point = P(-30, 50);
  // NaN as the second argument means that the cosine is not known yet; the method then computes it
  // from the point. Callers that already have the cosine can pass it.
  EXPECT_DOUBLE_EQ(origin.SquareSinCHalf(point, vrm::Nan), origin.SquareSinCHalf(point, std::cos(point.phi)));
}

TEST(GreatCircleTest, ModulusZeroChoosesTheSphere) {
  const Spherical a = P(10, 20), b = P(-5, 60);
  // The square of 1e-300 underflows to 0 in a double, so a choice made on the squared modulus
  // would take this for the sphere. The expectations below require the choice to look at the
  // modulus itself.
  const Moduli tiny(1e-300, 1);
  EXPECT_NE(dynamic_cast<GreatCircle*>(NewGeodesic(a, b, kSphere).get()), nullptr);
  EXPECT_NE(dynamic_cast<GreatCircle*>(NewGeodesic(a, 0.3, 1.0, kSphere).get()), nullptr);
  EXPECT_NE(dynamic_cast<GreatCirclesFromOrigin*>(NewGeodesicsFromOrigin(a, kSphere).get()), nullptr);
  EXPECT_NE(dynamic_cast<Geodesic*>(NewGeodesic(a, b, tiny).get()), nullptr);
  EXPECT_NE(dynamic_cast<Geodesic*>(NewGeodesic(a, 0.3, 1.0, tiny).get()), nullptr);
  EXPECT_NE(dynamic_cast<GeodesicsFromOrigin*>(NewGeodesicsFromOrigin(a, tiny).get()), nullptr);
  // A NaN modulus must not count as zero; it goes to the ellipsoidal class.
  EXPECT_NE(dynamic_cast<Geodesic*>(NewGeodesic(a, b, Moduli(vrm::Nan, 1)).get()), nullptr);
  // k = 1e-300 is the sphere to rounding.
  EXPECT_NEAR(Distance(a, b, tiny), Distance(a, b, kSphere), 1e-14);
  EXPECT_NEAR(Azimuth(a, b, tiny), Azimuth(a, b, kSphere), 1e-13);
}

// The unit sphere against GeodSolve -e 1 0 (GeographicLib's Geodesic(1, 0)).
TEST(GreatCircleTest, UnitSphereAgainstReferenceOnAGrid) {
  const GeographicLib::Geodesic ref(1, 0);
  // The steps are chosen so that no pair coincides or is exactly antipodal: no longitude in the
  // inner loop is 10 or -170. The azimuth is therefore defined for all 1089 pairs and can be
  // compared.
  for (double lat1 = -80; lat1 <= 80; lat1 += 20) {
    for (double lat2 = -85; lat2 <= 85; lat2 += 17) {
      for (double lon2 = -175; lon2 <= 175; lon2 += 35) {
        double s12, azi1, azi2;
        ref.Inverse(lat1, 10, lat2, lon2, s12, azi1, azi2);
        const Spherical a = P(lat1, 10), b = P(lat2, lon2);
        EllipsoidalUnits d;
        vrm::Radians alpha;
        DistanceAndAzimuth(a, b, d, alpha, kSphere);
        EXPECT_NEAR(d, s12, 1e-13);
        EXPECT_LT(AngleGap(alpha, azi1 * vrm::toRadians), 1e-13);
        const GreatCircle circle(a, b);
        EXPECT_NEAR(circle.Distance(UnitInterval(1.0)), s12, 1e-13);
        const auto origin = NewGeodesicsFromOrigin(a, kSphere);
        EXPECT_NEAR(origin->Distance(b), s12, 1e-13);
        EXPECT_LT(AngleGap(origin->Azimuth(b), azi1 * vrm::toRadians), 1e-13);
        // Direct: the point at s12 along azi1 from the slot and the free function.
        double lat, lon;
        ref.Direct(lat1, 10, azi1, s12 * 0.7, lat, lon);
        // The same direct problem goes through the object bound to the origin and through the free
        // function, and one set of bounds serves both.
        for (const Spherical& p : {origin->CoordinateAt(EllipsoidalUnits(s12 * 0.7), azi1 * vrm::toRadians),
                                   CoordinateAt(a, EllipsoidalUnits(s12 * 0.7), azi1 * vrm::toRadians, kSphere)}) {
          EXPECT_NEAR(p.phi, lat * vrm::toRadians, 1e-13);
          EXPECT_LT(AngleGap(p.lambda, lon * vrm::toRadians) * std::cos(p.phi), 1e-13);
        }
      }
    }
  }
}

// ---------------------------------------------------------------- ellipsoid: edge cases

TEST(GeodesicTest, FromTheNorthPoleDownAMeridian) {
  const Moduli m = Wgs84();
  // Q is the distance from a pole to the equator in units of the equatorial radius, so 2 * Q
  // reaches the opposite pole.
  const double Q = RectifyingLatitude(m).Mp();
  const Geodesic g(P(90, 0), 0.0, 1.0, m);
  const Spherical equator = g.CoordinateAt(EllipsoidalUnits(Q));
  EXPECT_NEAR(equator.phi, 0, 1e-15);
  // Longitudes pi and -pi are the same meridian and rounding may give either, hence the absolute
  // value.
  EXPECT_NEAR(std::fabs(equator.lambda), vrm::pi, 1e-15);
  EXPECT_NEAR(g.CoordinateAt(EllipsoidalUnits(2 * Q)).phi, -vrm::piHalf, 1e-15);
  const Spherical beyond = g.CoordinateAt(EllipsoidalUnits(2 * Q + 0.1));
  // Past the south pole the line climbs the opposite meridian, so the longitude flips from pi to
  // 0.
  EXPECT_EQ(beyond.lambda, 0);
  EXPECT_LT(beyond.phi, 0);
  EXPECT_GT(beyond.phi, g.CoordinateAt(EllipsoidalUnits(2 * Q + 0.05)).phi);  // going north
  // The pole convention: from the north pole the meridian lambda0 + pi - alpha,
  // from the south pole lambda0 + alpha (as GeodSolve).
  const GeographicLib::Geodesic ref(kA, kF);
  for (double lat0 : {90.0, -90.0}) {
    for (double alpha : {30.0, -120.0}) {
      // The distances stop before the equator, beyond it, and beyond the opposite pole, which is
      // about 2.0e7 metres away.
      for (double s : {1e6, 1.5e7, 3e7}) {
        double lat, lon;
        ref.Direct(lat0, 20, alpha, s, lat, lon);
        // Distances on a Geodesic are in equatorial radii, so metres are divided by kA on the way
        // in and results multiplied by kA on the way out.
        const Spherical p = Geodesic(P(lat0, 20), alpha * vrm::toRadians, 1.0, m).CoordinateAt(EllipsoidalUnits(s / kA));
        EXPECT_LT(Gap(p, lat, lon), 1e-4) << lat0 << " " << alpha << " " << s;
      }
    }
  }
}

TEST(GeodesicTest, AlongTheEquator) {
  const Moduli m = Wgs84();
  const Geodesic g(P(0, 170), vrm::piHalf, 1.0, m);
  const Spherical p = g.CoordinateAt(EllipsoidalUnits(0.5));
  EXPECT_EQ(p.phi, 0);
  // Along the equator, longitude grows by exactly the distance in equatorial radii. Here 2.967 +
  // 0.5 = 3.467 passes pi and wraps to about -2.816.
  EXPECT_DOUBLE_EQ(p.lambda, WrapLongitude(170 * vrm::toRadians + 0.5));
  // The cycle and crossing queries answer from the equator: one cycle is 2 pi.
  const Spherical quarter = g.CoordinateAt(0.25);
  EXPECT_EQ(quarter.phi, 0);
  EXPECT_DOUBLE_EQ(quarter.lambda, WrapLongitude(170 * vrm::toRadians + vrm::piHalf));
  // The equator has latitude 0 at every longitude, but it never reaches latitude 0.1, so the
  // reverse query has no answer.
  EXPECT_EQ(g.LatitudeGivenLongitude(0.3, 0), 0);
  EXPECT_TRUE(std::isnan(g.LongitudeGivenLatitude(0.1, 0)));
  EXPECT_EQ(g.Node(), 0);
  const Geodesic twoPoint(P(0, 0), P(0, 90), m);
  EXPECT_NEAR(twoPoint.Distance(UnitInterval(0.5)), vrm::piHalf / 2, 1e-15);
  EXPECT_NEAR(twoPoint.CoordinateAt(UnitInterval(0.5)).lambda, vrm::piHalf / 2, 1e-15);
}

TEST(GeodesicTest, DirectGeodesicHasNoEndAndRangeErrors) {
  const Geodesic g(P(20, 10), 0.6, 2.0, Wgs84());
  EXPECT_TRUE(std::isnan(g.Distance(UnitInterval(1.0))));
  EXPECT_EQ(g.NorthernmostLatitude(), 20 * vrm::toRadians);
  EXPECT_EQ(g.SouthernmostLatitude(), 20 * vrm::toRadians);
  // On this geodesic without an end the outcome depends on the parameter: 1.0 returned NaN above,
  // while 0.6 throws. A caller has to be ready for both.
  EXPECT_EQ(MessageOf([&] { g.Distance(UnitInterval(0.6)); }), "RangeError: rangeOverflow");
}

TEST(GeodesicTest, SampleTableGrowsAndStopsAtItsCap) {
  const Moduli m = Wgs84();
  const GeographicLib::Geodesic ref(kA, kF);
  Geodesic g(P(20, 10), 0.6, 1.0, m);
  EXPECT_EQ(g.SampleCount(), 3u);
  EXPECT_EQ(g.SampleCapacity(), 20u);
  std::mt19937 rng(7);
  // 4e7 metres is almost one full circuit, so the random distances spread samples over nearly the
  // whole line.
  std::uniform_real_distribution<double> u(0, 4e7);
  bool saw40 = false;
  double worst = 0;
  for (int i = 0; i < 20000; ++i) {
    const uint64_t before = g.SampleCount();
    const double s = u(rng);
    const Spherical p = g.CoordinateAt(EllipsoidalUnits(s / kA));
    // Comparing the count before and after the query catches the one call that takes it past 20,
    // the moment when the capacity must have doubled to 40.
    if (before <= 20 && g.SampleCount() > 20) {
      EXPECT_EQ(g.SampleCapacity(), 40u);
      saw40 = true;
    }
    // The reference is consulted for one query in fifty, 400 in all. The other calls are there to
    // fill the table, so that accuracy is also measured after it has grown.
    if (i % 50 == 0) {
      double lat, lon;
      ref.Direct(20, 10, Deg(0.6), s, lat, lon);
      worst = std::max(worst, Gap(p, lat, lon));
    }
  }
  EXPECT_TRUE(saw40);
  EXPECT_LE(g.SampleCount(), Geodesic::kMaxSamples);
  EXPECT_LT(worst, 1e-4);
}

TEST(GeodesicTest, SegmentPastItsNorthernVertex) {
  const Moduli m = Wgs84();
  const Geodesic g(P(40, 0), P(30, 100), m);
  const GeographicLib::Geodesic ref(kA, kF);
  double s12, azi1, azi2;
  ref.Inverse(40, 0, 30, 100, s12, azi1, azi2);
  // Clairaut: cos(beta_v) = sin(azi1) cos(beta1).
  const double beta1 = std::atan((1 - kF) * std::tan(40 * vrm::toRadians));
  // The azimuth at the start fixes the parametric latitude of the vertex. The next line divides
  // the tangent by 1 - kF to return to geodetic latitude, which is what the class reports.
  const double betaV = std::acos(std::sin(azi1 * vrm::toRadians) * std::cos(beta1));
  const double phiV = std::atan(std::tan(betaV) / (1 - kF));
  EXPECT_NEAR(g.NorthernmostLatitude(), phiV, 1e-12);
  EXPECT_NEAR(g.Node(), phiV, 1e-12);
  // The minimum is the end point's latitude, returned exactly as it was given, so equality is
  // tested.
  EXPECT_EQ(g.SouthernmostLatitude(), 30 * vrm::toRadians);
}

TEST(GeodesicTest, BadInputsGiveNan) {
  const Moduli m = Wgs84();
  const Geodesic g(P(20, 10), 0.6, 1.0, m);
  // Both overloads are tried with each value: the first reads it as a distance, the second as
  // cycles.
  for (double d : {vrm::Nan, vrm::Infinity, -vrm::Infinity}) {
    EXPECT_TRUE(std::isnan(g.CoordinateAt(EllipsoidalUnits(d)).phi)) << d;
    EXPECT_TRUE(std::isnan(g.CoordinateAt(d).phi)) << d;
  }
  EXPECT_TRUE(std::isnan(g.LatitudeGivenLongitude(vrm::Nan, 0)));
  EXPECT_TRUE(std::isnan(g.LongitudeGivenLatitude(vrm::Nan, 0)));
  // This differs from the great circle, which answers with the vertex longitude for a latitude
  // that is out of reach.
  EXPECT_TRUE(std::isnan(g.LongitudeGivenLatitude(80 * vrm::toRadians, 0)));  // above the vertex
  EXPECT_TRUE(std::isnan(Distance(P(10, 10), Spherical(vrm::Nan, 0), m)));
  EXPECT_TRUE(std::isnan(Distance(P(10, 10), Spherical(0, vrm::Infinity), m)));
  EXPECT_TRUE(std::isnan(CoordinateAt(P(10, 10), EllipsoidalUnits(0.1), vrm::Nan, m).phi));
  // Coinciding points must give exactly 0, not a NaN from an undefined azimuth.
  EXPECT_EQ(Distance(P(10, 10), P(10, 10), m), 0);
}

// ---------------------------------------------------------------- ellipsoid: against the reference

namespace {

// Angles are in degrees and the start longitude is not stored because it is 0 throughout. The kind
// labels the failure trace, and the value "equatorial" also relaxes the azimuth check.
struct Pair {
  const char* kind;
  double lat1, lat2, lon2;
};

// WGS 84 pairs of each kind, with the start at longitude 0.
std::vector<Pair> Pairs() {
  std::vector<Pair> pairs;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 300; ++i) {
    // Every pair of one round shares these three draws, and the antipodal one draws two more.
    // Adding or reordering draws changes all the pairs that follow.
    const double a = u(rng) * 178 - 89, b = u(rng) * 178 - 89, c = u(rng) * 360 - 180;
    pairs.push_back({"random", a, b, c});
    pairs.push_back({"antipodal", a, -a + (u(rng) - 0.5), 180 + (u(rng) - 0.5)});
    pairs.push_back({"equatorial", 0, 0, c});
    // Even rounds put the end on the opposite meridian, so the shortest line has to pass over a
    // pole; odd rounds stay on one meridian.
    pairs.push_back({"meridional", a, b, i % 2 ? 0.0 : 180.0});
    pairs.push_back({"pole", i % 2 ? 90.0 : -90.0, b, c});
  }
  return pairs;
}

}  // namespace

TEST(GeodesicReferenceTest, InverseAndDirectOnWgs84) {
  const Moduli m = Wgs84();
  const GeographicLib::Geodesic ref(kA, kF);
  for (const Pair& pair : Pairs()) {
    double s12, azi1, azi2;
    ref.Inverse(pair.lat1, 0, pair.lat2, pair.lon2, s12, azi1, azi2);
    const Spherical a = P(pair.lat1, 0), b = P(pair.lat2, pair.lon2);
    SCOPED_TRACE(testing::Message() << pair.kind << " " << pair.lat1 << " " << pair.lat2 << " " << pair.lon2);
    const Geodesic g(a, b, m);
    const double d = g.Distance(UnitInterval(1.0));
    EXPECT_NEAR(d * kA, s12, 1e-4);
    // Equatorial antipodes have two shortest lines: any of them.
    if (std::string(pair.kind) != "equatorial" || std::fabs(pair.lon2) < 179) {
      // On this ellipsoid the equator stops being the shortest line at a longitude difference of
      // about 180 * (1 - kF) = 179.4 degrees. Beyond that a northern and a southern line are
      // equally short, with mirrored azimuths, so the limit of 179 keeps clear of them.
      EXPECT_LT(AngleGap(g.Azimuth(), azi1 * vrm::toRadians), 1e-8);
    }
    // The geodesic is set up for the azimuth found: its point at the distance is the end.
    EXPECT_LT(Gap(g.CoordinateAt(EllipsoidalUnits(d)), pair.lat2, pair.lon2), 1e-4);
    // Direct from the reference azimuth.
    double lat, lon;
    ref.Direct(pair.lat1, 0, azi1, s12 * 0.6, lat, lon);
    EXPECT_LT(Gap(CoordinateAt(a, EllipsoidalUnits(s12 * 0.6 / kA), azi1 * vrm::toRadians, m), lat, lon), 1e-4);
  }
}

TEST(GeodesicReferenceTest, FromOriginAndFreeFunctionsAgree) {
  const Moduli m = Wgs84();
  const GeographicLib::Geodesic ref(kA, kF);
  const Spherical origin = P(-33.9, 18.4);
  // One object serves all four targets, so an answer must not depend on the target asked for
  // before.
  const auto fromOrigin = NewGeodesicsFromOrigin(origin, m);
  EXPECT_EQ(fromOrigin->GetCenter().phi, origin.phi);
  for (const Spherical& b : {P(51.5, -0.1), P(35.7, 139.7), P(-34.6, -58.4), P(64.1, -21.9)}) {
    double s12, azi1, azi2;
    ref.Inverse(-33.9, 18.4, Deg(b.phi), Deg(b.lambda), s12, azi1, azi2);
    EllipsoidalUnits d;
    vrm::Radians alpha;
    fromOrigin->DistanceAndAzimuth(b, d, alpha);
    EXPECT_NEAR(d * kA, s12, 1e-4);
    EXPECT_LT(AngleGap(alpha, azi1 * vrm::toRadians), 1e-8);
    EXPECT_NEAR(fromOrigin->Distance(b) * kA, s12, 1e-4);
    EXPECT_NEAR(Distance(origin, b, m) * kA, s12, 1e-4);
    EXPECT_LT(AngleGap(Azimuth(origin, b, m), azi1 * vrm::toRadians), 1e-8);
    // A round trip: the distance and azimuth just found must lead back to the target.
    EXPECT_LT(Gap(fromOrigin->CoordinateAt(d, alpha), Deg(b.phi), Deg(b.lambda)), 1e-4);
  }
  // Re-aiming a geodesic at another azimuth.
  Geodesic g(origin, P(51.5, -0.1), m);
  // The geodesic was built towards another point. Passing an azimuth along with the distance must
  // override that direction.
  double lat, lon;
  ref.Direct(-33.9, 18.4, 75, 5e6, lat, lon);
  EXPECT_LT(Gap(g.CoordinateAt(EllipsoidalUnits(5e6 / kA), 75 * vrm::toRadians), lat, lon), 1e-4);
}

TEST(GeodesicReferenceTest, ParameterAndCycleQueriesStayOnTheLine) {
  const Moduli m = Wgs84();
  const GeographicLib::Geodesic ref(kA, kF);
  // Two-point geodesics: the point at t is the point at the distance at t.
  for (const Pair& pair : {Pair{"", 40, 30, 100}, Pair{"", -10, 50, -60}, Pair{"", 60, -50, 30}}) {
    const Geodesic g(P(pair.lat1, 0), P(pair.lat2, pair.lon2), m);
    for (double t : {0.1, 0.5, 0.9}) {
      const Spherical byT = g.CoordinateAt(UnitInterval(t));
      // This relies on Distance returning a distance type. A plain double would select the
      // overload that counts cycles.
      const Spherical byDistance = g.CoordinateAt(g.Distance(UnitInterval(t)));
      EXPECT_NEAR(byT.phi, byDistance.phi, 1e-10) << t;
      EXPECT_LT(AngleGap(byT.lambda, byDistance.lambda), 1e-10) << t;
    }
  }
  // Two circuits by cycles, beyond the second vertex included, stay on the reference line.
  const double lat0 = 25, alpha = 35;
  const Geodesic g(P(lat0, 0), alpha * vrm::toRadians, 1.0, m);
  const GeographicLib::GeodesicLine line = ref.Line(lat0, 0, alpha);
  // Cycles are not proportional to distance on the ellipsoid, so there is no known distance at
  // which to compare. The test measures how far the point lies from the reference line at s and
  // then minimises over s.
  auto gapAt = [&](const Spherical& p, double s) {
    double lat, lon;
    line.Position(s, lat, lon);
    return Gap(p, lat, lon);
  };
  const double step = 1e5;
  for (double c = 0.0; c <= 2.0; c += 0.01) {
    const Spherical p = g.CoordinateAt(c);
    // The nearest sample of the line within this circuit (the next circuit passes
    // close by), then a golden-section search around it.
    const double circuit = 4 * RectifyingLatitude(m).Mp() * kA;
    double bestS = 0, best = vrm::Infinity;
    // For c = 1 the window runs from 0.7 to 1.3 circuits, which keeps the neighbouring passes out.
    // Near the start it is cut off at 0.
    for (double s = std::max(0.0, (c - 0.3) * circuit); s <= (c + 0.3) * circuit; s += step) {
      const double e = gapAt(p, s);
      if (e < best) {
        best = e;
        bestS = s;
      }
    }
    // The coarse samples are one step apart, so the minimum lies within a step of the best one.
    // Near c = 0 the lower bound goes negative, which continues the line backwards from its start.
    double lo = bestS - step, hi = bestS + step;
    for (int i = 0; i < 80; ++i) {
      // Each round keeps 0.618 of the interval, so after 80 rounds the 2e5 metres have shrunk far
      // below the 1e-3 tested.
      const double m1 = hi - (hi - lo) * 0.618, m2 = lo + (hi - lo) * 0.618;
      if (gapAt(p, m1) < gapAt(p, m2)) {
        hi = m2;
      } else {
        lo = m1;
      }
    }
    EXPECT_LT(gapAt(p, (lo + hi) / 2), 1e-3) << c;
  }
}

TEST(GeodesicReferenceTest, CrossingsOfMeridiansAndParallels) {
  const Moduli m = Wgs84();
  const GeographicLib::Geodesic ref(kA, kF);
  for (double alpha : {40.0, -130.0}) {
    const Geodesic g(P(20, 10), alpha * vrm::toRadians, 1.0, m);
    const GeographicLib::GeodesicLine line = ref.Line(20, 10, alpha);
    // All distances stay below half a circuit, about 2e7 metres, so the line has not yet come
    // round to its starting meridian.
    for (double s : {1e5, 3e6, 8e6, 1.2e7}) {
      double lat, lon;
      line.Position(s, lat, lon);
      SCOPED_TRACE(testing::Message() << alpha << " " << s);
      EXPECT_NEAR(g.LatitudeGivenLongitude(lon * vrm::toRadians, 0), lat * vrm::toRadians, 1e-10);
      const double l0 = g.LongitudeGivenLatitude(lat * vrm::toRadians, 0);
      const double l1 = g.LongitudeGivenLatitude(lat * vrm::toRadians, 1);
      EXPECT_LT(std::min(AngleGap(l0, lon * vrm::toRadians), AngleGap(l1, lon * vrm::toRadians)), 1e-10);
    }
  }
}

// ---------------------------------------------------------------- the nine test lines

namespace {

// Takes exactly three values: degrees, minutes and seconds. The result is used as degrees, so
// radians need another factor.
double Dms(const double v[3]) { return vrm::DMS(v[0], v[1], v[2]); }

}  // namespace

TEST(GeodesicReferenceTest, NineTestLines) {
  const double a = 6378388;
  // The second modulus is 1 - 1/297 = 296/297 and the squares of the two add up to 1. They
  // describe the same ellipsoid as the flattening given to the reference below and have to change
  // together with it.
  Moduli m(0.08199188997902977, 0.9966329966329966);
  m.Rectify();
  const GeographicLib::Geodesic ref(a, 1 / 297.0);
  for (const GeodesicTestLine& line : kGeodesicTestLines) {
    // The table gives only the longitude difference, so the start longitude is free. Both points
    // are shifted by the same 0.7 radians.
    const Spherical A = P(Dms(line.latA), Deg(0.7));
    const Spherical B = P(Dms(line.latB), Dms(line.dLambda) + Deg(0.7));
    SCOPED_TRACE(line.distance);
    const auto ab = NewGeodesic(A, B, m);
    const auto ba = NewGeodesic(B, A, m);
    // The table's back azimuth is the direction in which the line continues at B, so the azimuth
    // from B to A is turned by half a circle.
    const double back = WrapLongitude(ba->Azimuth() + vrm::pi);
    EXPECT_NEAR(ab->Distance(UnitInterval(1.0)) * a, line.distance, 1e-3);
    EXPECT_NEAR(ba->Distance(UnitInterval(1.0)) * a, line.distance, 1e-3);
    EXPECT_LT(AngleGap(ab->Azimuth(), Dms(line.azimuth) * vrm::toRadians), 1e-8);
    EXPECT_LT(AngleGap(back, Dms(line.backAzimuth) * vrm::toRadians), 1e-8);
    double s12, azi1, azi2;
    ref.Inverse(Deg(A.phi), Deg(A.lambda), Deg(B.phi), Deg(B.lambda), s12, azi1, azi2);
    // The reference is held to 0.1 mm, ten times tighter than the table value.
    EXPECT_NEAR(ab->Distance(UnitInterval(1.0)) * a, s12, 1e-4);
  }
}

TEST(GeodesicReferenceTest, TestGeodesicsPrintsTheNineLines) {
  testing::internal::CaptureStdout();
  TestGeodesics();
  // Fetching the text also ends the capture, so it comes before the expectations and their
  // messages reach the real output.
  const std::string out = testing::internal::GetCapturedStdout();
  std::istringstream lines(out);
  std::string text;
  std::getline(lines, text);
  EXPECT_EQ(text, "Geodesics test:");
  int count = 0;
  while (std::getline(lines, text)) {
    ++count;
    // A search anchored at position 0 that returns 0 means the line begins with this text.
    EXPECT_EQ(text.rfind("Geodesic: distance = ", 0), 0u) << text;
  }
  EXPECT_EQ(count, 9);
  // The text is matched character by character, including the missing space after "BA =", so a
  // change of layout or precision in TestGeodesics fails here.
  EXPECT_NE(out.find("Geodesic: distance = 4085966.703m; AB = 4085966.703m; BA =4085966.703m; az = 95.46656414"),
            std::string::npos)
      << out;
}

// Line 1 of the table ends its root search in the shooting fallback: the geodesic
// must then follow the azimuth found, not its last trial.
TEST(GeodesicReferenceTest, InverseThatEndsInTheFallbackFollowsTheFoundLine) {
  const double a = 6378388;
  Moduli m(0.08199188997902977, 0.9966329966329966);
  m.Rectify();
  const GeodesicTestLine& line = kGeodesicTestLines[0];
  const Spherical A = P(Dms(line.latA), Deg(0.7)), B = P(Dms(line.latB), Dms(line.dLambda) + Deg(0.7));
  Geodesic g(A, B, m);
  EXPECT_NEAR(g.Distance(UnitInterval(1.0)) * a, line.distance, 1e-3);
  const Spherical end = g.CoordinateAt(g.Distance(UnitInterval(1.0)));
  // Multiplying by the radius turns radians into metres, so the end must be met to about 0.1 mm.
  EXPECT_NEAR(end.phi * a, B.phi * a, 1e-4);
  EXPECT_NEAR(end.lambda * a, B.lambda * a, 1e-4);
  const double l0 = g.LongitudeGivenLatitude(B.phi, 0), l1 = g.LongitudeGivenLatitude(B.phi, 1);
  EXPECT_LT(std::min(AngleGap(l0, B.lambda), AngleGap(l1, B.lambda)), 1e-10);
  // The fallback on its own reaches the same line.
  EllipsoidalUnits d;
  vrm::Radians alpha;
  g.DistanceAndAzimuthDravec(B, d, alpha);
  EXPECT_NEAR(d * a, line.distance, 1e-3);
  EXPECT_LT(AngleGap(alpha, Dms(line.azimuth) * vrm::toRadians), 1e-8);
}

// Regimes where a few digits are easily lost: a start next to the node, lines
// along the equator or a meridian, Clairaut constants so small that the vertex
// sine rounds to 1, and points a few metres from a pole.
TEST(GeodesicReferenceTest, NearDegenerateLines) {
  const Moduli m = Wgs84();
  const GeographicLib::Geodesic ref(kA, kF);
  // The digits are part of each case. The first start, for example, lies about 5 cm from the
  // equator, and rounding it to 0 would put it on the node itself.
  const Pair pairs[] = {
      {"next to the node", -4.7901460751992707e-07, 0.0031286375353371319, -0.0019715380146716312},
      {"along the equator", -1.6351764425592109e-08, -3.8308778452507242e-07, 179.04786743938263},
      {"to the equator", 84.222734097152653, 2.0154844915939195e-07, -131.24694765401222},
      {"tiny Clairaut constant", -88.688563709974645, 3.1141454406601223, 4.3937079843619348e-06},
      {"near a meridian", -8.7409139329088816, 8.7796996522088051, -6.2278737502193814e-08},
      {"near a meridian, short", 3.375674374635997, 2.0273608111930592, 3.5375907595680546e-09},
      {"from next to a pole", -89.9998613867198, -18.74054656477395, -1.9243748848374196},
      {"from next to a pole, across", 89.999957148327809, -3.298858584281863, -79.297980878918636},
      {"next to both poles", 89.999205682558269, -89.999419739786589, -153.17593672199064},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.kind);
    double s12, azi1, azi2;
    ref.Inverse(pair.lat1, 0, pair.lat2, pair.lon2, s12, azi1, azi2);
    const Geodesic g(P(pair.lat1, 0), P(pair.lat2, pair.lon2), m);
    EXPECT_NEAR(g.Distance(UnitInterval(1.0)) * kA, s12, 1e-4);
    EXPECT_LT(AngleGap(g.Azimuth(), azi1 * vrm::toRadians), 1e-8);
    double lat, lon;
    ref.Direct(pair.lat1, 0, azi1, 1e7, lat, lon);
    // The direct problem uses a fresh geodesic built from the reference azimuth, so an error in
    // the inverse solution above cannot carry over.
    EXPECT_LT(Gap(Geodesic(P(pair.lat1, 0), azi1 * vrm::toRadians, 1.0, m).CoordinateAt(EllipsoidalUnits(1e7 / kA)),
                  lat, lon),
              1e-4);
  }
}

// Next to a vertex the parametric sine hardly moves with the distance; points
// there are found to the same accuracy as elsewhere.
TEST(GeodesicReferenceTest, PointsNextToTheVertex) {
  const Moduli m = Wgs84();
  const GeographicLib::Geodesic ref(kA, kF);
  // Azimuth 0.05 puts the vertex close to a pole, 89 puts it about one degree from the equator,
  // and 30 lies in between.
  for (double alpha : {30.0, 0.05, 89.0}) {
    const GeographicLib::GeodesicLine line = ref.Line(0, 0, alpha);
    double toVertex, lat, lon, azi;
    line.ArcPosition(90, lat, lon, azi, toVertex);  // a quarter of the arc from the node
    const Geodesic g(P(0, 0), alpha * vrm::toRadians, 1.0, m);
    // One metre from the vertex is an arc of about 1.6e-7, and the sine changes by only about half
    // its square, 1.2e-14. A position taken from the sine alone would lose most of its digits
    // here.
    for (double offset : {0.0, 1.0, -1.0, 1e3, -1e3}) {
      line.Position(toVertex + offset, lat, lon);
      EXPECT_LT(Gap(g.CoordinateAt(EllipsoidalUnits((toVertex + offset) / kA)), lat, lon), 1e-4)
          << alpha << " " << offset;
    }
  }
}
