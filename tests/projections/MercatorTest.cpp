/*
 * Checks the Mercator family numerically: a test builds a projection, sends points through its
 * forward and, where it has one, its inverse, and compares the results with closed values, PROJ
 * output or GeographicLib. One call operator serves both directions by argument type: a
 * SphericalCycle in radians gives a plane Vector2 in semi-major axes, a Vector2 gives a
 * SphericalCycle, and NaN marks a refusal. Library results in metres are therefore divided by
 * kWgs84A. The transverse aspects put x towards the south and y towards the east, so their
 * references appear as -northing and easting. Tests share two constant datums and message queues,
 * which they drain around map setups.
 */
#include "Mercator.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/EllipticFunction.hpp>
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/TransverseMercatorExact.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Datum.h"
#include "PendingMessages.h"
#include "IPlanePath.h"
#include "PersistIOStream.h"
#include "ProjectionChecks.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionSetup.h"

using projection_checks::Registered;

namespace {

constexpr double kPi = M_PI;
// Tables and loops hold degrees while the projections take radians, so angles are multiplied by
// this on the way in; GeographicLib takes degrees and gets them unconverted.
constexpr double kDeg = kPi / 180;
// Semi-major axis in metres. Plane coordinates are in units of it, so 500000 m of easting is
// 500000 / 6378137, about 0.0784, in a Vector2.
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84F = 1 / 298.257223563;

// The datums are const and shared by all the tests, so no test can change the one the next test
// sees.
const std::shared_ptr<const Datum> kSphere = std::make_shared<Datum>(DefaultSphericalDatum());
const std::shared_ptr<const Datum> kWgs84 = std::make_shared<Datum>(DefaultEllipsoidalDatum());

// The projection the descriptor's aspect `index` makes on `datum` at `centre`.
std::shared_ptr<IProjection> Make(const IProjectionDescriptor& descriptor, const std::shared_ptr<const Datum>& datum,
                                  uint64_t index = 0,
                                  std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  // New takes two centres, and the factory's default serves as both, so the aspect stands in its
  // default position. A null parameters pointer means the factory's own default parameters. The
  // index depends on the order in which the descriptor lists its aspects: the tests below ask for
  // 1 or 3 of the Mercator by number.
  const auto factory = descriptor.Aspects()->Nth(index);
  const ProjectionCenter centre = factory->DefaultCenter();
  return factory->New(datum, centre, centre, parameters ? parameters : factory->GetDefaultParameters());
}

// ---------------------------------------------------------------- Gauss-Schreiber

TEST(MercatorGaussSchreiberTest, EdgeCases) {
  const GaussSchreiberDescriptor descriptor;
  const auto sphere = Make(descriptor, kSphere);
  const auto wgs84 = Make(descriptor, kWgs84);
  struct Row {
    const char* what;
    double phi, lambda;  // degrees
    double x, y;
    bool onSphere;
  };
  // The equator and the poles keep their latitude when it is made conformal, so those rows have
  // the same image on the ellipsoid as on the sphere. At 45 degrees the two latitudes differ, and
  // -π/4 holds on the sphere alone. The longitudes 37 and -120 at the poles are arbitrary: y must
  // come out 0 whatever they are.
  const Row rows[] = {
      {"origin", 0, 0, 0, 0, false},
      {"45 degrees, sphere", 45, 0, -kPi / 4, 0, true},
      {"north pole", 90, 37, -kPi / 2, 0, false},
      {"south pole", -90, -120, kPi / 2, 0, false},
      {"equator at 180", 0, 180, -kPi, 0, false},
      {"equator at -180", 0, -180, -kPi, 0, false},
      // The singular points, at infinity as the Mercator's poles.
      {"equator at 90", 0, 90, 0, vrm::Infinity, false},
      {"equator at -90", 0, -90, 0, vrm::Infinity, false},
      {"equator at 90, sphere", 0, 90, 0, vrm::Infinity, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Vector2 p = (*(row.onSphere ? sphere : wgs84))(SphericalCycle(row.phi * kDeg, row.lambda * kDeg));
    EXPECT_NEAR(p.x, row.x, 1e-15);
    // The difference of two equal infinities is NaN, so an infinite ordinate is compared exactly
    // and with its sign: longitude 90 must give +infinity and -90 must give -infinity. Finite
    // ordinates are compared by size, which leaves their sign open.
    if (std::isinf(row.y)) {
      EXPECT_EQ(p.y, std::copysign(row.y, row.lambda));
    } else {
      EXPECT_NEAR(std::fabs(p.y), row.y, 1e-15);
    }
  }
  // One point past the end in x (3.2 is above π), one past the limit in y and one with a NaN
  // coordinate. Each must be refused in both angles, not in one of them.
  for (const Vector2& outside : {Vector2(3.2, 0), Vector2(0, 3.14), Vector2(vrm::Nan, 0)}) {
    const SphericalCycle q = (*wgs84)(outside);
    EXPECT_TRUE(std::isnan(q.phi) && std::isnan(q.lambda)) << outside.x << " " << outside.y;
  }
  // x = π belongs to the range, although 3.2 does not. It is the image of the equator at 180
  // degrees from the centre, which is the meridian -180 as well, so the longitude is compared
  // without its sign.
  const SphericalCycle back = (*wgs84)(Vector2(kPi, 0));
  EXPECT_NEAR(back.phi, 0, 1e-15);
  EXPECT_NEAR(std::fabs(back.lambda), kPi, 1e-15);
}

// Spherical transverse Mercator (GeographicLib, f = 0, unit radius) of GeographicLib's conformal latitude.
TEST(MercatorGaussSchreiberTest, MatchesSphericalTransverseMercatorOfConformalLatitude) {
  const GaussSchreiberDescriptor descriptor;
  const auto projection = Make(descriptor, kWgs84);
  const GeographicLib::Ellipsoid ellipsoid(kWgs84A, kWgs84F);
  // Radius 1, flattening 0 and scale 1 make GeographicLib's easting and northing come out in
  // radii, so they need no division before they are compared.
  const GeographicLib::TransverseMercator sphere(1, 0, 1);
  for (double phi = -85; phi <= 85; phi += 8.5) {
    for (double lambda = -89; lambda <= 89; lambda += 8.9) {
      SCOPED_TRACE(::testing::Message() << phi << " " << lambda);
      double easting, northing;
      sphere.Forward(0, ellipsoid.ConformalLatitude(phi), lambda, easting, northing);
      const Vector2 p = (*projection)(SphericalCycle(phi * kDeg, lambda * kDeg));
      EXPECT_NEAR(p.x, -northing, 1e-13);
      EXPECT_NEAR(p.y, easting, 1e-13);
      // The forward has been compared by now, and it does answer out here: on the equator at -89
      // degrees |y| is atanh(sin 89°), about 4.74. The inverse gives NaN beyond the outline, so
      // going on would fail the round trip.
      if (std::fabs(p.y) > 3.1313013) continue;  // beyond the outline the inverse refuses
      const SphericalCycle q = (*projection)(p);
      EXPECT_NEAR(q.phi, phi * kDeg, 1e-13);
      EXPECT_NEAR(q.lambda, lambda * kDeg, 1e-13);
    }
  }
}

// ---------------------------------------------------------------- filters

TEST(MercatorFiltersTest, ZoneTexts) {
  const MercatorZoneFilter filter;
  for (const char* bad : {"32X", "34x", "36X", "00T", "0T", "1I", "1o", "123", "T", "61C", "99X", ""}) {
    // A new string for each text, so that the 10T left by one rejected text cannot satisfy the
    // check for the next.
    UTF8String corrected;
    EXPECT_FALSE(filter.Verify(UTF8String(bad), &corrected)) << bad;
    EXPECT_EQ(std::string(corrected.c_str()), "10T") << bad;
  }
  for (const char* good : {"10T", "5c", "60X", "33X"}) {
    UTF8String corrected;
    EXPECT_TRUE(filter.Verify(UTF8String(good), &corrected)) << good;
    // An accepted text comes back exactly as entered: 5c keeps its lower-case letter and is not
    // turned into 5C.
    EXPECT_EQ(std::string(corrected.c_str()), good);
  }
}

TEST(MercatorFiltersTest, NominalScale) {
  const MercatorNominalScale filter;
  double corrected = 0;
  EXPECT_TRUE(filter.Verify(0.0001, &corrected));
  EXPECT_EQ(corrected, 0.0001);
  // NaN stands beside 0 and -1 because a test written as value <= 0 would let it through. All
  // three must be replaced by 1, and since corrected is overwritten on each pass, the check holds
  // for each of them.
  for (double bad : {0.0, -1.0, vrm::Nan}) {
    EXPECT_FALSE(filter.Verify(bad, &corrected)) << bad;
    EXPECT_EQ(corrected, 1.0);
  }
  // Two default filters are equal though they are separate objects, and a filter of another type
  // is unequal even though both deal with real numbers.
  EXPECT_TRUE(filter == MercatorNominalScale());
  EXPECT_FALSE(filter == RealFilter());
}

// ---------------------------------------------------------------- transverse Mercator

std::shared_ptr<ProjectionParameterArray> ScaleParameters(double k0) {
  // The tests also pass 0, -1 and NaN here, which the filter turns down, to check that the
  // projection still ends up with a scale of 1.
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Scale factor along central meridian"), k0,
                                                             std::make_shared<MercatorNominalScale>()),
                        true, true);
  return parameters;
}

std::shared_ptr<MercatorTransverseEllipsoidal> Transverse(double k0 = 1,
                                                          const std::shared_ptr<const Datum>& datum = kWgs84) {
  // This helper bypasses the factory, so what the factory would supply has to be given by hand:
  // the spin of 90 degrees that goes with the transverse position, and the traits.
  const ProjectionCenter centre(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(90));
  return std::make_shared<MercatorTransverseEllipsoidal>(
      datum, centre, centre, ScaleParameters(k0),
      ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::HasPartials | ProjectionTraits::IsConformal);
}

ProjectionCenter CentreDegrees(double phi, double lambda, double spin) {
  return ProjectionCenter(vrm::DegreesLatitude(phi), vrm::DegreesLongitude(lambda), vrm::Degrees(spin));
}

// Both coordinates must be NaN. A point with one NaN coordinate counts as an answer, so a
// projection that spoils just one of them fails the tests that expect a refusal.
bool IsNan(const Vector2& p) { return std::isnan(p.x) && std::isnan(p.y); }
bool IsNan(const SphericalCycle& p) { return std::isnan(p.phi) && std::isnan(p.lambda); }

TEST(MercatorTransverseTest, EdgeCases) {
  const auto tm = Transverse(0.9996);
  // The quarter meridian is in semi-major axes and does not include the scale factor: times a it
  // is the 10001965.7293 m from the equator to the pole. The poles' images therefore lie at ∓k0·E
  // and not at ∓E.
  const double E = tm->QuarterMeridian();
  EXPECT_NEAR(E * kWgs84A, 10001965.7293, 1e-4);
  const double k0 = 0.9996;
  EXPECT_NEAR((*tm)(SphericalCycle(0, 0)).x, 0, 1e-15);
  EXPECT_NEAR((*tm)(SphericalCycle(kPi / 2, 0.3)).x, -k0 * E, 1e-14);
  EXPECT_NEAR((*tm)(SphericalCycle(-kPi / 2, 0.3)).x, k0 * E, 1e-14);
  EXPECT_NEAR((*tm)(SphericalCycle(kPi / 2, 0.3)).y, 0, 1e-14);

  // The forward has two methods: a series near the central meridian and the exact one farther
  // away. On the equator, 30 degrees must fall to the first and 80 degrees to the second.
  EXPECT_TRUE(tm->UsesSeries(SphericalCycle(0, 30 * kDeg)));
  EXPECT_FALSE(tm->UsesSeries(SphericalCycle(0, 80 * kDeg)));

  // The equator is cut from (1 - k)·90 degrees onwards, about 82.636 on WGS 84, because the images
  // from its two sides part there. On the equator past that point the forward refuses, while a
  // latitude of 1e-9 rad beside it has an image. The extra 1e-6 rad keeps rounding at the cut's
  // end out of the check.
  const double beyond = (1 - kWgs84->Eccentricity().k) * 90 * kDeg + 1e-6;
  EXPECT_TRUE(IsNan((*tm)(SphericalCycle(0, beyond))));
  EXPECT_TRUE(IsNan((*tm)(SphericalCycle(0, -beyond))));
  EXPECT_FALSE(IsNan((*tm)(SphericalCycle(1e-9, beyond))));

  // The far side folds about the equator's image at ±E.
  const auto unit = Transverse(1);
  for (double phi : {10.0, 50.0}) {
    // Northern points have x below 0, so the sign chosen below picks the equator's image at -E.
    // With E about 1.5682, a near x of -0.9 would have its far partner at -2 · 1.5682 + 0.9, about
    // -2.2364. The meridians 60 and 120 lie equally far from 90 degrees, which leaves y the same.
    const Vector2 near = (*unit)(SphericalCycle(phi * kDeg, 60 * kDeg));
    const Vector2 far = (*unit)(SphericalCycle(phi * kDeg, 120 * kDeg));
    EXPECT_NEAR(far.x, 2 * (near.x < 0 ? -1 : 1) * E - near.x, 1e-14) << phi;
    EXPECT_NEAR(far.y, near.y, 1e-14) << phi;
  }

  // The inverse's range ends at 2·E·k0, twice the scaled quarter meridian. One point is taken 1e-9
  // beyond it and one 1e-9 within, so a limit that left out k0 would be caught.
  EXPECT_TRUE(IsNan((*tm)(Vector2(2 * E * k0 + 1e-9, 0))));
  EXPECT_FALSE(IsNan((*tm)(Vector2(2 * E * k0 - 1e-9, 0))));
  EXPECT_TRUE(IsNan((*tm)(Vector2(vrm::Nan, 0))));

  for (double bad : {0.0, -1.0, vrm::Nan}) EXPECT_EQ(Transverse(bad)->ScaleFactor(), 1.0) << bad;
}

TEST(MercatorTransverseTest, LargeEccentricityNeverTakesTheSeries) {
  const DistanceUnits metres;
  const auto datum = std::make_shared<Datum>(
      Ellipsoid(UTF8String("eccentric"), DistanceUnits(metres.Agent(), 1.0), UnitInterval(0.03), 0));
  // The premise of the test: should the datum come out less eccentric than this, the checks below
  // would no longer be about a large eccentricity.
  ASSERT_GE(datum->Eccentricity().k, 0.1);
  const auto tm = Transverse(1, datum);
  for (double lambda : {0.5, 3.0, 30.0}) {
    const SphericalCycle p(10 * kDeg, lambda * kDeg);
    // Half a degree from the central meridian must already go to the exact method, although WGS 84
    // takes the series at 30 degrees. The round trip then shows that this method also holds close
    // to the meridian.
    EXPECT_FALSE(tm->UsesSeries(p)) << lambda;
    const SphericalCycle q = (*tm)((*tm)(p));
    EXPECT_NEAR(q.phi, p.phi, 1e-9) << lambda;
    EXPECT_NEAR(q.lambda, p.lambda, 1e-9) << lambda;
  }
}

// The amplitude solver ends on NaN and at the edge of the domain.
TEST(MercatorTransverseTest, AmplitudeSolverEnds) {
  const SinCosPsiFunc solver(kWgs84->Eccentricity());
  // The solver returns a sine, a cosine and the error it stopped at. A NaN argument has to end the
  // iteration with NaN in all three, for the real overload as well as for the complex one.
  const auto [s, c, err] = solver(vrm::Nan);
  EXPECT_TRUE(std::isnan(s) && std::isnan(c) && std::isnan(err));
  const auto [cs, cc, cerr] = solver(Complex(vrm::Nan, 0));
  EXPECT_TRUE(std::isnan(cs.re) && std::isnan(cc.re) && std::isnan(cerr));
  for (const Complex& z : {Complex(1, 0), Complex(0, 1), Complex(0.7071, 0.7071), Complex(0, 0)}) {
    const auto [S, C, e] = solver(z);
    // The returned error tells that the iteration converged. S² + C² = 1 holds for complex
    // amplitudes too, and Abs measures how far the complex sum is from 1, so the two results are
    // checked against each other without a reference.
    EXPECT_LT(e, 1e-20) << z.re << " " << z.im;
    EXPECT_NEAR(Abs(S * S + C * C), 1, 1e-12);
  }
}

// The closed-form partials agree with central differences of the forward, on every side;
// the analyzer stays usable after its projection is dropped.
TEST(MercatorTransverseTest, AnalyzerAgreesWithNumerical) {
  auto tm = Transverse(0.9996);
  const auto closed = tm->GetAnalyzer();
  // The analyzer has to own whatever it needs, because its projection is gone before the first
  // call of Partials. The numerical reference works on a second projection with the same scale,
  // which stays alive to the end.
  tm.reset();
  const auto again = Transverse(0.9996);
  const auto reference = NewProjectionAnalyzer(*again, kWgs84->ESquared());
  for (double phi : {-60.0, -5.0, 25.0, 70.0}) {
    for (double lambda : {-150.0, -40.0, 3.0, 60.0, 130.0}) {
      SCOPED_TRACE(::testing::Message() << phi << " " << lambda);
      double a[4], b[4];
      const SphericalCycle p(phi * kDeg, lambda * kDeg);
      ASSERT_TRUE(closed->Partials(p, a));
      ASSERT_TRUE(reference->Partials(p, b));
      // The tolerance is absolute up to 1 and relative above it, since the error of a difference
      // quotient grows with the value: a partial of 250 may be off by 2.5e-6.
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-8 * std::max(1.0, std::fabs(b[i]))) << i;
    }
  }
}

// Inverse of forward in every quadrant and on the far side, both branches.
TEST(MercatorTransverseTest, RoundTrips) {
  const auto tm = Transverse(0.9996);
  // Counts how many points each method took. Without the two checks at the end, a change in
  // UsesSeries could leave one method untested and the test would still pass.
  int series = 0, exact = 0;
  // The latitudes run -87.5, -76.5, ..., 0.5, ..., 77.5 and miss the equator, where the forward
  // refuses points beyond the cut. That is what allows the assertion that no image is NaN.
  for (double phi = -87.5; phi <= 88; phi += 11) {
    for (double lambda = -178; lambda <= 178; lambda += 11.5) {
      SCOPED_TRACE(::testing::Message() << phi << " " << lambda);
      const SphericalCycle p(phi * kDeg, lambda * kDeg);
      (tm->UsesSeries(p) ? series : exact)++;
      const Vector2 xy = (*tm)(p);
      ASSERT_FALSE(IsNan(xy));
      const SphericalCycle q = (*tm)(xy);
      EXPECT_NEAR(q.phi, p.phi, 1e-9);
      EXPECT_NEAR(q.lambda, p.lambda, 1e-9);
    }
  }
  EXPECT_GT(series, 0);
  EXPECT_GT(exact, 0);
}

// GeographicLib: TransverseMercator (the series) and TransverseMercatorExact, x = -northing/a, y = easting/a.
TEST(MercatorTransverseTest, MatchesGeographicLib) {
  const double k0 = 0.9996;
  const auto tm = Transverse(k0);
  const GeographicLib::TransverseMercator series(kWgs84A, kWgs84F, k0);
  const GeographicLib::TransverseMercatorExact exact(kWgs84A, kWgs84F, k0);
  for (double phi = -87; phi <= 87; phi += 6) {
    for (double lambda = -89; lambda <= 89; lambda += 7) {
      SCOPED_TRACE(::testing::Message() << phi << " " << lambda);
      const SphericalCycle p(phi * kDeg, lambda * kDeg);
      double easting, northing;
      // The reference is the library's counterpart of the method that the projection uses at this
      // point, so the series is compared with the series and the exact method with the exact one.
      if (tm->UsesSeries(p))
        series.Forward(0, phi, lambda, easting, northing);
      else
        exact.Forward(0, phi, lambda, easting, northing);
      const Vector2 xy = (*tm)(p);
      EXPECT_NEAR(xy.x, -northing / kWgs84A, 1e-10);
      EXPECT_NEAR(xy.y, easting / kWgs84A, 1e-10);
      double rphi, rlambda;
      // The inverse sees just the image, so here the reference is chosen by the easting: below 80
      // degrees in radians, about 1.396 semi-major axes once k0 is divided out, it is the series,
      // and from there on the exact method.
      if (std::fabs(easting / kWgs84A / k0) < 20 * 4 * kDeg)
        series.Reverse(0, easting, northing, rphi, rlambda);
      else
        exact.Reverse(0, easting, northing, rphi, rlambda);
      const SphericalCycle q = (*tm)(xy);
      EXPECT_NEAR(q.phi, rphi * kDeg, 1e-10);
      EXPECT_NEAR(q.lambda, rlambda * kDeg, 1e-10);
    }
  }
}

// Beyond 89° from the central meridian, the far side included, against GeographicLib's exact
// transverse Mercator (its standard branch cut), x = -northing/a, y = easting/a: within the
// series' own bound where the series is taken, to the last digits elsewhere.
TEST(MercatorTransverseTest, FarFromTheCentralMeridianMatchesGeographicLibExact) {
  const double k0 = 0.9996;
  const auto tm = Transverse(k0);
  const GeographicLib::TransverseMercatorExact exact(kWgs84A, kWgs84F, k0);
  // Latitude 0 is left out because the forward has no image for the equator beyond the cut; half a
  // degree on either side stands in for its two banks.
  for (double phi : {-89.5, -85.0, -60.0, -30.0, -5.0, -0.5, 0.5, 5.0, 30.0, 60.0, 85.0, 89.5})
    for (double lambda : {89.25, 90.0, 95.0, 120.0, 150.0, 175.0, 179.75}) {
      for (double side : {-1.0, 1.0}) {
        SCOPED_TRACE(::testing::Message() << phi << " " << side * lambda);
        const SphericalCycle p(phi * kDeg, side * lambda * kDeg);
        double easting, northing;
        exact.Forward(0, phi, side * lambda, easting, northing);
        const Vector2 xy = (*tm)(p);
        const double tolerance = tm->UsesSeries(p) ? 1.2e-11 : 1e-12;
        EXPECT_NEAR(xy.x, -northing / kWgs84A, tolerance);
        EXPECT_NEAR(xy.y, easting / kWgs84A, tolerance);
      }
    }
}

// ---------------------------------------------------------------- Hotine oblique Mercator

std::shared_ptr<MercatorHotine> Hotine(double k0, const ProjectionCenter& centre) {
  // The traits name conformality and no inverse, and the Hotine tests go through the forward
  // alone.
  return std::make_shared<MercatorHotine>(kWgs84, centre, centre, ScaleParameters(k0),
                                          ProjectionTraitsSet(ProjectionTraits::IsConformal));
}

// The spin is the azimuth of the central line less 90 degrees: 45 here stands for an azimuth of
// 135. The tests that compare with PROJ pass alpha - 90 for the same reason, such as 30 - 90 =
// -60.
const ProjectionCenter kHotineDefault(vrm::DegreesLatitude(45), vrm::DegreesLongitude(0), vrm::Degrees(45));

// Point scales along the meridian and the parallel at (phi, lambda) by central differences.
std::pair<double, double> PointScales(const IProjection& projection, double phi, double lambda) {
  const double d = 1e-6, e2 = kWgs84->ESquared();
  // On an ellipsoid of unit semi-major axis the radius along the meridian is (1 - e²)/w³ and the
  // radius of the parallel is cos φ/w; at 45 degrees they are about 0.99831 and 0.70829. Dividing
  // the image's length by 2d times the radius gives the scale. The parallel shrinks to nothing at
  // a pole, so the result is of no use there.
  const double w = std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
  const double meridian = (1 - e2) / (w * w * w), parallel = std::cos(phi) / w;
  const auto length = [](const Vector2& a, const Vector2& b) { return std::hypot(a.x - b.x, a.y - b.y); };
  const double h = length(projection(SphericalCycle(phi + d, lambda)), projection(SphericalCycle(phi - d, lambda))) /
                   (2 * d * meridian);
  const double k = length(projection(SphericalCycle(phi, lambda + d)), projection(SphericalCycle(phi, lambda - d))) /
                   (2 * d * parallel);
  return {h, k};
}

TEST(MercatorHotineTest, CentreAndScale) {
  for (double k0 : {1.0, 0.9996}) {
    const auto hotine = Hotine(k0, kHotineDefault);
    const Vector2 centre = (*hotine)(SphericalCycle(45 * kDeg, 0));
    EXPECT_NEAR(centre.x, 0, 1e-15);
    EXPECT_NEAR(centre.y, 0, 1e-15);
    // The centre lies on the central line, where the scale is k0, and a conformal map has the same
    // scale in both directions, so h and k are both held to it.
    const auto [h, k] = PointScales(*hotine, 45 * kDeg, 0);
    EXPECT_NEAR(h, k0, 1e-8);
    EXPECT_NEAR(k, k0, 1e-8);
  }
  // A stored scale that is not above 0 is taken as 1.
  const auto unit = Hotine(1, kHotineDefault);
  const SphericalCycle p(50 * kDeg, 7 * kDeg);
  for (double bad : {0.0, -1.0, vrm::Nan}) {
    // Compared for exact equality: a rejected scale has to follow the same arithmetic as a scale
    // of 1, not merely come near it.
    const Vector2 q = (*Hotine(bad, kHotineDefault))(p);
    EXPECT_EQ(q.x, (*unit)(p).x) << bad;
    EXPECT_EQ(q.y, (*unit)(p).y) << bad;
  }
}

TEST(MercatorHotineTest, LimitsWrapAndPoles) {
  const auto hotine = Hotine(1, kHotineDefault);
  // Every image lies inside the rectangle |u| <= π·A/B, with both edges reached (the wrap).
  // Beyond |v| = 3.131301331471645 the forward is NaN.
  double low = 0, high = 0;
  // Counts the points refused beyond the limit in y. The check after the loops makes sure that the
  // grid reached that branch at all.
  int outside = 0;
  for (double phi = -88; phi <= 88; phi += 4)
    for (double lambda = -180; lambda < 180; lambda += 3) {
      const Vector2 q = (*hotine)(SphericalCycle(phi * kDeg, lambda * kDeg));
      if (std::isnan(q.x) || std::isnan(q.y)) {
        // A refusal must cover both coordinates; the outer condition lets in a point with either
        // of them NaN.
        EXPECT_TRUE(std::isnan(q.x) && std::isnan(q.y));
        ++outside;
        continue;
      }
      EXPECT_LE(std::fabs(q.y), 3.131301331471645);
      // The slack covers rounding for images that fall on the edge where the map wraps. The limit
      // in y has none, so images beyond it must have been turned into NaN already.
      EXPECT_LE(std::fabs(q.x), hotine->HalfWidth() + 1e-12);
      low = std::min(low, q.x);
      high = std::max(high, q.x);
    }
  EXPECT_GT(outside, 0);
  EXPECT_LT(low, -0.9 * hotine->HalfWidth());
  EXPECT_GT(high, 0.9 * hotine->HalfWidth());
}

// The poles take the closed formulas and are the limits of their neighbourhoods, for central
// lines on both sides of ±90° (cos γ0 negative at the default azimuth of 135°, positive at 30°)
// and both signs of sin γ0; next to the poles the map is PROJ's. PROJ runs a central line of
// azimuth α beyond ±90° as the one of α ∓ 180° through the same centre, turned by a half turn.
TEST(MercatorHotineTest, PolesAreTheLimitsOfTheirNeighbourhoods) {
  const struct {
    double lonc, alpha;
  } centres[] = {{0, 135}, {10, 30}, {-20, -150}, {5, -60}};
  for (const auto& c : centres) {
    SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha);
    // The azimuth goes in as a spin, less 90 degrees: 135 becomes 45 and -150 becomes -240.
    const auto hotine = Hotine(1, ProjectionCenter(vrm::DegreesLatitude(45), vrm::DegreesLongitude(c.lonc),
                                                   vrm::Degrees(c.alpha - 90)));
    const double turn = std::fabs(c.alpha) > 90 ? -1 : 1;
    // For 135 PROJ is given 135 - 180 = -45 and for -150 it is given 30, both with turn = -1; 30
    // and -60 pass unchanged with turn = 1. The factor turn then undoes the half turn by changing
    // the sign of both coordinates.
    const double alpha = turn < 0 ? c.alpha - std::copysign(180, c.alpha) : c.alpha;
    const projection_checks::ProjOperation proj("+proj=omerc +lat_0=45 +lonc=" + std::to_string(c.lonc) +
                                                " +alpha=" + std::to_string(alpha) + " +ellps=WGS84 +no_rot");
    ASSERT_TRUE(proj.Valid());
    // With +no_rot PROJ counts x from elsewhere than the centre, so the centre's own x is measured
    // once and taken off each later result.
    const double centreX = proj.Forward(45 * kDeg, c.lonc * kDeg).x;
    for (double pole : {90.0, -90.0}) {
      for (double lambda : {-170.0, 0.3, 75.0}) {
        SCOPED_TRACE(::testing::Message() << pole << " " << lambda);
        const Vector2 at = (*hotine)(SphericalCycle(pole * kDeg, lambda * kDeg));
        // The copysign moves the point towards the equator from either pole. The step is 1e-12
        // radians here, small enough for the image to agree with the pole's to 1e-9, while the
        // step for PROJ below is 1e-3 degrees and gives latitudes ±89.999.
        const Vector2 near = (*hotine)(SphericalCycle(pole * kDeg - std::copysign(1e-12, pole), lambda * kDeg));
        EXPECT_NEAR(at.x, near.x, 1e-9);
        EXPECT_NEAR(at.y, near.y, 1e-9);
        const double beside = pole - std::copysign(1e-3, pole);
        const Vector2 r = proj.Forward(beside * kDeg, lambda * kDeg);
        const Vector2 q = (*hotine)(SphericalCycle(beside * kDeg, lambda * kDeg));
        EXPECT_NEAR(q.x, turn * (r.x - centreX) / kWgs84A, 1e-10);
        EXPECT_NEAR(q.y, -turn * r.y / kWgs84A, 1e-10);
      }
    }
  }
}

// proj +proj=omerc +lat_0=45 +lonc=10 +alpha=30 +k_0=0.9996 +ellps=WGS84 +no_rot -f %.6f
// (PROJ's x keeps the centre's offset; its y is our −y.)
TEST(MercatorHotineTest, MatchesProjOmerc) {
  struct Row {
    double phi, lambda, x, y;
  };
  const Row rows[] = {
      {-30, -20, -3386865.486408, 412961.557592}, {10, -20, 758323.071225, -1210243.530735},
      {45, -20, 4650331.622357, -2259166.436586}, {70, -20, 7623134.251515, -2521700.014906},
      {-30, 0, -2799892.355185, 2306845.288339},  {10, 0, 1542987.446177, 848134.079552},
      {45, 0, 5106604.113193, -706224.392076},    {70, 0, 7752958.101842, -1729400.356098},
      {-30, 10, -2601009.528798, 3352613.794183}, {10, 10, 1999313.625682, 1873760.488802},
      {45, 10, 5458997.267313, 0.000000},         {70, 10, 7906814.394992, -1368254.846655},
      {-30, 25, -2434876.913343, 5129312.548386}, {10, 25, 2841872.738043, 3457226.513350},
      {45, 25, 6146719.342109, 965068.300552},    {70, 25, 8234550.788667, -889600.008644},
      {-30, 40, -2507295.942372, 7324850.763228}, {10, 40, 4013635.576100, 5119149.632866},
      {45, 40, 7033544.627423, 1786695.692406},   {70, 40, 8661790.719773, -505510.885366},
  };
  // This is the x of the table's row for 45, 10, which is the centre itself, so that row must land
  // on the origin. The row 45, 25 gives x = (6146719.34 - 5458997.27) / a, about 0.10782, and y =
  // -965068.30 / a, about -0.15131.
  const double centreX = 5458997.267313;
  const auto hotine = Hotine(0.9996, ProjectionCenter(vrm::DegreesLatitude(45), vrm::DegreesLongitude(10),
                                                      vrm::Degrees(30 - 90)));
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.phi << " " << row.lambda);
    const Vector2 q = (*hotine)(SphericalCycle(row.phi * kDeg, row.lambda * kDeg));
    EXPECT_NEAR(q.x, (row.x - centreX) / kWgs84A, 1e-10);
    EXPECT_NEAR(q.y, -row.y / kWgs84A, 1e-10);
  }
}

// ---------------------------------------------------------------- Mercator

TEST(MercatorNormalTest, MatchesProjMerc) {
  // The rows hold the longitude first, in the order PROJ reads its input, whereas SphericalCycle
  // takes the latitude first; the loops swap them.
  struct Row {
    double lambda, phi, x, y;
  };
  // proj +proj=merc +R=1 -f %.15f
  const Row sphereRows[] = {
      {0, 0, 0, 0},
      {30, 45, 0.523598775598299, 0.881373587019543},
      {-170, -60, -2.967059728390360, -1.316957896924816},
      {120, 80, 2.094395102393195, 2.436246053715877},
      {-45, -85, -0.785398163397448, -3.131301331471645},
  };
  // proj +proj=merc +ellps=WGS84 -f %.6f
  const Row wgs84Rows[] = {
      {0, 0, 0, 0},
      {30, 45, 3339584.723798, 5591295.918553},
      {-170, -60, -18924313.434857, -8362698.548501},
      {120, 80, 13358338.895193, 15496570.739724},
      {-45, -85, -5009377.085697, -19929239.113379},
  };
  const MercatorDescriptor descriptor;
  // Aspect 0 is the spherical Mercator and aspect 1 the ellipsoidal one. The sphere's table was
  // made with R = 1 and is compared as it stands, while the other is in metres and is divided by
  // the semi-major axis.
  const auto sphere = Make(descriptor, kSphere, 0);
  const auto wgs84 = Make(descriptor, kWgs84, 1);
  for (const Row& row : sphereRows) {
    const SphericalCycle p(row.phi * kDeg, row.lambda * kDeg);
    const Vector2 q = (*sphere)(p);
    EXPECT_NEAR(q.x, row.x, 1e-14) << row.phi;
    EXPECT_NEAR(q.y, row.y, 1e-14) << row.phi;
    const SphericalCycle back = (*sphere)(q);
    EXPECT_NEAR(back.phi, p.phi, 1e-14);
    EXPECT_NEAR(back.lambda, p.lambda, 1e-14);
  }
  for (const Row& row : wgs84Rows) {
    const SphericalCycle p(row.phi * kDeg, row.lambda * kDeg);
    const Vector2 q = (*wgs84)(p);
    EXPECT_NEAR(q.x, row.x / kWgs84A, 1e-12) << row.phi;
    EXPECT_NEAR(q.y, row.y / kWgs84A, 1e-12) << row.phi;
    const SphericalCycle back = (*wgs84)(q);
    EXPECT_NEAR(back.phi, p.phi, 1e-13);
    EXPECT_NEAR(back.lambda, p.lambda, 1e-14);
  }
}

// Up to a hundred-millionth of a degree from the poles every digit survives; the poles
// themselves are at infinity, north and south alike.
TEST(MercatorNormalTest, EllipsoidalNearThePolesMatchesProjMerc) {
  const auto wgs84 = Make(MercatorDescriptor(), kWgs84, 1);
  const projection_checks::ProjOperation proj("+proj=merc +ellps=WGS84");
  ASSERT_TRUE(proj.Valid());
  for (double phi : {60.0, 89.9, 89.9999, 89.999999, 89.99999999}) {
    for (double sign : {1.0, -1.0}) {
      const double latitude = sign * phi * kDeg;
      const Vector2 r = proj.Forward(latitude, 0.5), q = (*wgs84)(SphericalCycle(latitude, 0.5));
      // The ordinate grows without bound towards the pole, from about 1.3 at 60 degrees to about
      // 23 at the last latitude, so the tolerance is relative to it.
      EXPECT_NEAR(q.y, r.y / kWgs84A, 1e-12 * std::fabs(q.y)) << sign * phi;
      // The abscissa of the normal Mercator is the longitude itself, so 0.5 has to pass through
      // without any rounding.
      EXPECT_EQ(q.x, 0.5);
      EXPECT_NEAR((*wgs84)(q).phi, latitude, 1e-15) << sign * phi;
    }
  }
  EXPECT_EQ((*wgs84)(SphericalCycle(kPi / 2, 0.5)).y, vrm::Infinity);
  EXPECT_EQ((*wgs84)(SphericalCycle(-kPi / 2, 0.5)).y, -vrm::Infinity);
}

TEST(MercatorNormalTest, EdgeCases) {
  const MercatorDescriptor descriptor;
  const auto sphere = Make(descriptor, kSphere, 0);
  const auto wgs84 = Make(descriptor, kWgs84, 1);

  // The aspect-1 boundary latitude, where the spherical ordinate is π.
  const double limit = (2 * std::atan(std::exp(kPi)) - kPi / 2) / kDeg;
  EXPECT_NEAR(limit, 85.05112877980659, 2e-14);
  EXPECT_NEAR((*sphere)(SphericalCycle(limit * kDeg, 0)).y, kPi, 1e-14);

  struct Cycle {
    double lambda;
    int32_t cycle;
    double x;  // degrees
  };
  // Cycle 0 brings the longitude into the base turn, 190 to -170. Cycle 1 places the point a turn
  // away on the side opposite its sign, 10 at -350 and -10 at 350, and cycle 2 a turn farther on
  // its own side, 10 at 370.
  const Cycle cycles[] = {{190, 0, -170}, {10, 1, 10 - 360}, {-10, 1, -10 + 360}, {10, 2, 10 + 360}, {10, 0, 10}};
  for (const Cycle& c : cycles) {
    for (const auto& projection : {sphere, wgs84}) {
      EXPECT_NEAR((*projection)(SphericalCycle(0.2, c.lambda * kDeg, 0, c.cycle)).x, c.x * kDeg, 1e-14)
          << c.lambda << " " << c.cycle;
    }
  }

  // The spherical aspect's domain stops short of the poles, but still holds a point 1e-6 from one.
  // The ellipsoidal aspect counts the poles in its domain although their ordinates are infinite.
  EXPECT_FALSE(sphere->InDomain(SphericalCycle(kPi / 2, 0)));
  EXPECT_TRUE(sphere->InDomain(SphericalCycle(kPi / 2 - 1e-6, 0)));
  EXPECT_TRUE(wgs84->InDomain(SphericalCycle(kPi / 2, 0)));
  EXPECT_TRUE(wgs84->InDomain(SphericalCycle(-kPi / 2, 0)));

  for (const auto& projection : {sphere, wgs84}) {
    // x = 7 is beyond π, yet the inverse returns it unchanged as the longitude and does not move
    // the excess into the cycle. At y = 30 the latitude is only about 2e-13 short of π/2, and it
    // must still stay below the pole.
    const SphericalCycle q = (*projection)(Vector2(7, 30));
    EXPECT_EQ(q.lambda, 7);
    EXPECT_LT(q.phi, kPi / 2);
    EXPECT_EQ(q.cycle, 0);
    const auto clone = std::dynamic_pointer_cast<MercatorEquatorial>(projection->Clone());
    // The cast gives null for a projection of another class, which has no PoleMargin, so the check
    // on the copy applies to a MercatorEquatorial alone.
    if (clone) {
      EXPECT_EQ(clone->PoleMargin(), 1e-6);
      EXPECT_EQ(clone->GetBounds()->size(), projection->GetBounds()->size());
    }
  }
}

// The four aspects of "Mercator", and the one of "Gauss-Schreiber", as the registry would find them.
TEST(MercatorNormalTest, Descriptors) {
  const MercatorDescriptor mercator;
  EXPECT_EQ(std::string(mercator.FullName().c_str()), "Mercator");
  EXPECT_EQ(std::string(mercator.FamilyName().c_str()), "Mercator");
  EXPECT_EQ(mercator.GetVersion(), 768u);
  struct AspectRow {
    const char* firstMoniker;
    Aspect::ProjectionAspects kind;
    DatumModels model;
    uint64_t monikers;
    unsigned traits;
  };
  const AspectRow rows[] = {
      {"Mercator", Aspect::ProjectionAspects::Equatorial, DatumModels::Spherical, 2, 7},
      {"ellipsoidal Mercator", Aspect::ProjectionAspects::Equatorial, DatumModels::Ellipsoidal, 1, 5},
      {"Hotine", Aspect::ProjectionAspects::ObliqueWithSpin, DatumModels::Ellipsoidal, 4, 4},
      {"ellipsoidal transverse Mercator", Aspect::ProjectionAspects::Transverse, DatumModels::Ellipsoidal, 5, 7},
  };
  ASSERT_EQ(mercator.Aspects()->Count(), 4u);
  for (uint64_t i = 0; i < 4; ++i) {
    const auto factory = mercator.Aspects()->Nth(i);
    SCOPED_TRACE(rows[i].firstMoniker);
    EXPECT_EQ(std::string(factory->GetMoniker(0).c_str()), rows[i].firstMoniker);
    EXPECT_EQ(factory->GetMonikerCount(), rows[i].monikers);
    EXPECT_EQ(factory->GetAspect()->GetProjectionAspect(), rows[i].kind);
    EXPECT_EQ(factory->GetAspect()->GetAspectDatum()->Kind(), rows[i].model);
    EXPECT_EQ(factory->GetTraits().Bits(), rows[i].traits);
    const auto projection = Make(mercator, i == 0 ? kSphere : kWgs84, i);
    // Each aspect sends its default centre to the origin. For aspect 2, the Hotine, that is 45
    // degrees north, and for the other three it is the equator.
    const Vector2 centre = (*projection)(SphericalCycle(i == 2 ? 45 * kDeg : 0, 0));
    EXPECT_NEAR(centre.x, 0, 1e-12);
    EXPECT_NEAR(centre.y, 0, 1e-12);
  }
  EXPECT_EQ(std::string(mercator.Aspects()->Nth(3)->GetMoniker(1).c_str()), "Gauss-Krüger");
  // The transverse aspect's scale parameter goes through its filter.
  const auto scale = ScaleParameters(0);
  // The stored scale of 0 travels the whole way through the factory, and the projection that
  // results must have a scale of 1.
  const auto tm = std::dynamic_pointer_cast<MercatorTransverseEllipsoidal>(Make(mercator, kWgs84, 3, scale));
  ASSERT_TRUE(tm);
  EXPECT_EQ(tm->ScaleFactor(), 1.0);

  const GaussSchreiberDescriptor gauss;
  EXPECT_EQ(std::string(gauss.FullName().c_str()), "Gauss-Schreiber");
  EXPECT_EQ(std::string(gauss.FamilyName().c_str()), "Mercator");
  EXPECT_EQ(gauss.Aspects()->Nth(0)->GetTraits().Bits(), 5u);
  EXPECT_EQ(gauss.Aspects()->Nth(0)->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Transverse);
}

TEST(MercatorNormalTest, ClosedFormAnalyzerAgreesWithNumerical) {
  const MercatorDescriptor descriptor;
  const auto sphere = Make(descriptor, kSphere, 0);
  const auto closed = sphere->GetAnalyzer();
  const auto numerical = NewProjectionAnalyzer(*sphere, 0);
  for (double phi : {-70.0, -20.0, 0.0, 35.0, 80.0}) {
    double a[4], b[4];
    // The longitude is fixed because the partials of the normal Mercator depend on the latitude
    // alone.
    const SphericalCycle p(phi * kDeg, 0.4);
    ASSERT_TRUE(closed->Partials(p, a));
    ASSERT_TRUE(numerical->Partials(p, b));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-8 * std::max(1.0, std::fabs(b[i]))) << phi << " " << i;
  }
}

// ---------------------------------------------------------------- UTM

std::shared_ptr<ProjectionParameterArray> ZoneParameters(const char* zone,
                                                         std::shared_ptr<StringFilter> filter =
                                                             std::make_shared<MercatorZoneFilter>()) {
  // The filter is a parameter so that a test can attach a plain StringFilter, which does not know
  // the zone rule, and so bring an invalid text as far as the projection's constructor.
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<StringParameterValue>(UTF8String("UTM Zone"), UTF8String(zone), filter), true,
                        true);
  return parameters;
}

// A zone made as the registry's factory makes it.
std::shared_ptr<UTM> Zone(const char* zone, const std::shared_ptr<const Datum>& datum = kWgs84) {
  const auto factory = GetProjectionByName(UTF8String("UTM"))->DefaultAspect();
  const ProjectionCenter centre = factory->DefaultCenter();
  const auto utm = std::dynamic_pointer_cast<UTM>(factory->New(datum, centre, centre, ZoneParameters(zone)));
  // A fatal assertion cannot stand in a function that returns a value, so a failure is recorded
  // here and a null pointer still reaches the caller.
  EXPECT_TRUE(utm) << zone;
  return utm;
}

TEST(MercatorUTMTest, ZonesAndLimits) {
  struct Row {
    const char* zone;
    uint32_t zoneIndex, band;
    double south, north, west, east;  // degrees
  };
  const Row rows[] = {
      {"10T", 9, 15, 39.5, 48.5, -126.5, -119.5}, {"5c", 4, 0, -80.5, -71.5, -156.5, -149.5},
      {"32V", 31, 17, 55.5, 64.5, 2.5, 12.5},     {"31V", 30, 17, 55.5, 64.5, -0.5, 3.5},
      {"33X", 32, 19, 71.5, 84.5, 8.5, 21.5},     {"37X", 36, 19, 71.5, 84.5, 32.5, 42.5},
      {"31X", 30, 19, 71.5, 84.5, -0.5, 9.5},     {"1N", 0, 10, -0.5, 8.5, 179.5, -173.5},
      {"60C", 59, 0, -80.5, -71.5, 173.5, -179.5}, {"32X", 9, 15, 39.5, 48.5, -126.5, -119.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.zone);
    const auto utm = Zone(row.zone);
    ASSERT_TRUE(utm);
    EXPECT_EQ(utm->ZoneIndex(), row.zoneIndex);
    EXPECT_EQ(utm->BandIndex(), row.band);
    // Index 9 gives 54 - 177 = -123. The widened cells keep the meridian of their number: 32V runs
    // from 3 to 12 degrees but is still centred on 9.
    EXPECT_NEAR(utm->CentralMeridian(), (6.0 * row.zoneIndex - 177) * kDeg, 1e-15);
    EXPECT_NEAR(utm->SouthLimit(), row.south * kDeg, 1e-15);
    EXPECT_NEAR(utm->NorthLimit(), row.north * kDeg, 1e-15);
    EXPECT_NEAR(utm->WestLimit(), row.west * kDeg, 1e-14);
    EXPECT_NEAR(utm->EastLimit(), row.east * kDeg, 1e-14);
    // The origin on the central meridian, with the false northing in the south.
    const Vector2 origin = (*utm)(SphericalCycle(0, utm->CentralMeridian()));
    EXPECT_NEAR(origin.x, 500000 / kWgs84A, 1e-15);
    // Bands 0 to 9 are the southern ones, C to M, and have 10000000 m added to the northing. Band
    // 10 is N, the first one north of the equator.
    EXPECT_NEAR(origin.y, row.band < 10 ? 10000000 / kWgs84A : 0, 1e-15);
    const SphericalCycle back = (*utm)(origin);
    EXPECT_NEAR(back.phi, 0, 1e-15);
    EXPECT_NEAR(back.lambda, utm->CentralMeridian(), 1e-15);
    // The domain is the cell widened by 0.5° (here on the western and southern edges).
    const double midLat = (row.south + row.north) / 2, midLon = utm->CentralMeridian() / kDeg;
    // The edge is approached from 1e-9 degrees inside, so that rounding in the conversion to
    // radians cannot put the point outside; the refused point is a clear 0.01 degrees away.
    EXPECT_TRUE(utm->InDomain(SphericalCycle(midLat * kDeg, (row.west + 1e-9) * kDeg)));
    EXPECT_FALSE(utm->InDomain(SphericalCycle(midLat * kDeg, (row.west - 0.01) * kDeg)));
    EXPECT_TRUE(utm->InDomain(SphericalCycle(row.south * kDeg, midLon * kDeg)));
    EXPECT_FALSE(utm->InDomain(SphericalCycle((row.south - 0.01) * kDeg, midLon * kDeg)));
  }
}

TEST(MercatorUTMTest, ZoneOneCrossesTheDateLine) {
  const auto utm = Zone("1N");
  EXPECT_TRUE(utm->InDomain(SphericalCycle(4 * kDeg, 179.8 * kDeg)));
  EXPECT_TRUE(utm->InDomain(SphericalCycle(4 * kDeg, -176 * kDeg)));
  EXPECT_FALSE(utm->InDomain(SphericalCycle(4 * kDeg, 170 * kDeg)));
  // The western edge at 179.5° lies west of the central meridian's image.
  double low = 1e9, high = -1e9;
  int points = 0;
  for (const auto& path : *utm->GetBounds())
    for (const auto& curve : *path)
      for (double t = 0; t <= 1; t += 0.125) {
        const Vector2 v = curve->F(UnitParameter(t));
        // The outline has to be finite all along, its corners included: the steps of 1/8 are exact
        // in binary, so t reaches 1 itself.
        ASSERT_FALSE(std::isnan(v.x) || std::isnan(v.y));
        low = std::min(low, v.x);
        high = std::max(high, v.x);
        ++points;
      }
  EXPECT_GT(points, 0);
  EXPECT_LT(low, 200000 / kWgs84A);
  EXPECT_GT(high, 800000 / kWgs84A);
}

// proj +proj=utm +zone=Z [+south] +ellps=WGS84 -f %.6f (input: longitude latitude)
TEST(MercatorUTMTest, MatchesProjUtm) {
  struct Row {
    const char* zone;
    double phi, lambda, easting, northing;
  };
  const Row rows[] = {
      {"10T", 45, -123, 500000.000000, 4982950.400227},  {"10T", 40, -126, 243900.352030, 4432069.056899},
      {"10T", 48.4, -119.6, 751640.546406, 5366346.521174},
      {"5c", -80, -153, 500000.000000, 1118414.184012},  {"5c", -72, -149.5, 620655.779236, 2007561.344396},
      {"5c", -76, -156.4, 408230.288850, 1562171.783224},
      {"33H", -35, 15, 500000.000000, 6126956.935466},   {"33H", -40, 11.6, 209747.124377, 5566703.549847},
      {"33H", -32, 18.4, 821231.420000, 6454509.924988},
      {"1N", 4, 179.8, 144597.476317, 442820.250243},    {"1N", 4, -176, 611011.329683, 442194.972508},
      {"1N", 0.5, -177, 500000.000000, 55265.037143},
      {"60X", 84, 177, 500000.000000, 9328093.830561},   {"60X", 72, 173.6, 382788.204522, 7992241.190972},
      {"60X", 78, -179.6, 578871.061576, 8660659.329486},
      {"32V", 60, 3, 165640.332108, 6666593.572147},     {"32V", 63, 12.4, 672159.267821, 6990142.426716},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.zone << " " << row.phi << " " << row.lambda);
    const auto utm = Zone(row.zone);
    const SphericalCycle p(row.phi * kDeg, row.lambda * kDeg);
    // Several rows lie in the half degree by which the domain exceeds the cell, such as 179.8 for
    // zone 1 and -179.6 for zone 60, so this also checks the overlap with the neighbouring zone.
    EXPECT_TRUE(utm->InDomain(p));
    const Vector2 v = (*utm)(p);
    EXPECT_NEAR(v.x, row.easting / kWgs84A, 1e-10);
    EXPECT_NEAR(v.y, row.northing / kWgs84A, 1e-10);
    // The inverse is fed PROJ's coordinates and not v, so an error in the forward cannot be
    // cancelled by the same error in the inverse. In the south the false northing is part of them:
    // 5c at 80 degrees south has 10000000 - 8881585.8 = 1118414.2.
    const SphericalCycle q = (*utm)(Vector2(row.easting / kWgs84A, row.northing / kWgs84A));
    EXPECT_NEAR(q.phi, p.phi, 1e-10);
    EXPECT_NEAR(q.lambda, p.lambda, 1e-10);
  }
}

// GeographicLib's zone and band (the first letters of its MGRS text) name a zone whose
// domain holds the point, with the same easting and northing.
TEST(MercatorUTMTest, AgreesWithGeographicLibOnTheZone) {
  int checked = 0;
  // Keeps each zone once made, since many points of the grid fall into the same one.
  std::map<std::string, std::shared_ptr<UTM>> zones;
  // The latitudes end in .25 or .75 and so never fall on a band's edge, where the choice of the
  // letter would depend on rounding.
  for (double lat = -79.75; lat < 84; lat += 2.5) {
    for (double lon = -179.8; lon < 180; lon += 2.9) {
      int zone;
      bool north;
      double x, y;
      GeographicLib::UTMUPS::Forward(lat, lon, zone, north, x, y);
      std::string mgrs;
      GeographicLib::MGRS::Forward(zone, north, x, y, lat, 0, mgrs);
      // The MGRS text starts with the zone in two digits, so the band letter is its third
      // character. The number comes from to_string, which writes zone 1 as 1 and not as 01.
      const std::string text = std::to_string(zone) + mgrs[2];
      SCOPED_TRACE(::testing::Message() << text << " " << lat << " " << lon);
      auto& utm = zones[text];
      if (!utm) utm = Zone(text.c_str());
      ASSERT_EQ(utm->ZoneIndex() + 1, uint32_t(zone));
      const SphericalCycle p(lat * kDeg, lon * kDeg);
      EXPECT_TRUE(utm->InDomain(p));
      const Vector2 v = (*utm)(p);
      EXPECT_NEAR(v.x, x / kWgs84A, 1e-10);
      EXPECT_NEAR(v.y, y / kWgs84A, 1e-10);
      ++checked;
    }
  }
  // The grid has more than 8000 points; the bound makes sure that the loops really covered the
  // globe.
  EXPECT_GT(checked, 4000);
}

TEST(MercatorUTMTest, CloneHasItsOwnInnerProjection) {
  const auto utm = Zone("33X");
  const auto clone = std::dynamic_pointer_cast<UTM>(utm->Clone());
  ASSERT_TRUE(clone);
  // The copy must not share the inner projection with its source. The limits and one image are
  // then compared exactly, since copying involves no arithmetic that could change them.
  EXPECT_NE(clone->Inner(), utm->Inner());
  EXPECT_EQ(clone->ZoneIndex(), utm->ZoneIndex());
  EXPECT_EQ(clone->BandIndex(), utm->BandIndex());
  for (auto limit : {&UTM::SouthLimit, &UTM::NorthLimit, &UTM::WestLimit, &UTM::EastLimit})
    EXPECT_EQ(((*clone).*limit)(), ((*utm).*limit)());
  const SphericalCycle p(75 * kDeg, 20 * kDeg);
  EXPECT_EQ((*clone)(p), (*utm)(p));
  // The analyzer finds the scale 0.9996 on the central meridian, and conformality.
  const auto analyzer = utm->GetAnalyzer();
  const SphericalCycle centre(0, utm->CentralMeridian());
  EXPECT_NEAR(analyzer->H(centre), 0.9996, 1e-12);
  EXPECT_NEAR(analyzer->K(centre), 0.9996, 1e-12);
  EXPECT_NEAR(analyzer->Omega(p), 0, 1e-8);
}

// A document may store the zone with a plain text filter; the constructor keeps to the zone rule.
TEST(MercatorUTMTest, ZoneTextsFromDocuments) {
  const auto factory = GetProjectionByName(UTF8String("UTM"))->DefaultAspect();
  const ProjectionCenter centre = factory->DefaultCenter();
  for (const char* bad : {"", "7", "61C", "99X", "1I", "00T", "32X", "T"}) {
    SCOPED_TRACE(bad);
    try {
      // Here the text has to be refused with the parameter error, so reaching the next line is a
      // failure. An exception of another type is not caught and fails the test as well.
      factory->New(kWgs84, centre, centre, ZoneParameters(bad, std::make_shared<StringFilter>()));
      ADD_FAILURE() << "made a zone";
    } catch (const ProjectionFactoryError& e) {
      EXPECT_EQ(e.Code(), ProjectionFactoryError::eParameterValue);
    }
  }
  // With the zone filter in place an invalid text is read as 10T.
  EXPECT_EQ(Zone("99X")->ZoneIndex(), 9u);
  // A map with such a stored zone opens on the default zone, with a warning.
  TakePosted();
  // The queues may hold messages from earlier work, so both are emptied before the map is set up;
  // the counts at the end are then those of this setup alone.
  TakeWarnings();
  ProjectionComponents choice;
  choice.name = UTF8String("UTM");
  choice.parameters = ZoneParameters("", std::make_shared<StringFilter>());
  choice.datum = kWgs84;
  choice.auxiliaryLatitude = AuxiliaryLatitudes::None;
  choice.center = centre;
  choice.interruption = IInterruption::NewNil();
  choice.Setup(ProjectionRegistry::Instance());
  ASSERT_TRUE(choice.mapFullProjection);
  // Setup must have put the replacement into the record's own parameters, so that the text stored
  // there and the projection in use agree. The cast to a reference throws if the first parameter
  // is not a string.
  const auto& zone = dynamic_cast<const StringParameterValue&>(*(*choice.parameters)[0]);
  EXPECT_EQ(std::string(zone.Get().c_str()), "10T");
  EXPECT_EQ(TakeWarnings().size(), 1u);
  EXPECT_TRUE(TakePosted().empty());
}

// ---------------------------------------------------------------- web maps Mercator

std::shared_ptr<IProjection> Web(const std::shared_ptr<const Datum>& datum = kWgs84) {
  return Registered("Web maps Mercator", datum);
}

// proj +proj=webmerc +datum=WGS84 -f %.9f (input: longitude latitude)
TEST(MercatorWebmapsTest, MatchesProjWebmerc) {
  struct Row {
    double lambda, phi, x, y;
  };
  // The web map applies the sphere's formula to the geodetic latitude: 5621521.486 / a at 45
  // degrees is 0.881373587, the value in the sphere's table above, while the ellipsoidal Mercator
  // has 5591295.919 there.
  const Row rows[] = {
      {0, 0, 0, 0},
      {30, 45, 3339584.723798207, 5621521.486192066},
      {-170, -60, -18924313.434856508, -8399737.889818357},
      {120, 80, 13358338.895192828, 15538711.096309220},
      {-45, -85, -5009377.085697311, -19971868.880408566},
      {179.9, 85, 20026376.393709917, 19971868.880408566},
  };
  const auto web = Web();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.phi);
    const SphericalCycle p(row.phi * kDeg, row.lambda * kDeg);
    const Vector2 v = (*web)(p);
    EXPECT_NEAR(v.x, row.x / kWgs84A, 1e-14);
    EXPECT_NEAR(v.y, row.y / kWgs84A, 1e-14);
    const SphericalCycle q = (*web)(v);
    EXPECT_NEAR(q.phi, p.phi, 1e-14);
    EXPECT_NEAR(q.lambda, p.lambda, 1e-14);
  }
}

TEST(MercatorWebmapsTest, EdgeCases) {
  const auto web = Web();
  // This is ln tan(87.5°), the ordinate of 85 degrees, required to the last bit. The domain ends
  // at that latitude with the edge included: 85.0001 is already outside.
  EXPECT_EQ((*web)(SphericalCycle(85 * kDeg, 0)).y, 3.131301331471645);
  EXPECT_FALSE(web->InDomain(SphericalCycle(kPi / 2, 0)));
  EXPECT_FALSE(web->InDomain(SphericalCycle(85.0001 * kDeg, 0)));
  EXPECT_TRUE(web->InDomain(SphericalCycle(-85 * kDeg, 0)));
  EXPECT_TRUE(web->InDomain(SphericalCycle(85 * kDeg, kPi)));
  struct Cycle {
    double lambda;
    int32_t cycle;
    double x;  // degrees
  };
  // Cycles work as in the normal Mercator, with one row more: -10 in cycle 2 goes a turn farther
  // west, to -370.
  for (const Cycle& c : {Cycle{190, 0, -170}, Cycle{10, 1, 10 - 360}, Cycle{-10, 1, -10 + 360}, Cycle{10, 2, 10 + 360},
                         Cycle{-10, 2, -10 - 360}})
    EXPECT_NEAR((*web)(SphericalCycle(0, c.lambda * kDeg, 0, c.cycle)).x, c.x * kDeg, 1e-14) << c.lambda << c.cycle;
  const SphericalCycle q = (*web)(Vector2(5, 0));
  EXPECT_EQ(q.lambda, 5);
  EXPECT_EQ(q.phi, 0);
  // Another datum asked of the factory or by a map still gives WGS 84.
  EXPECT_EQ(web->GetDatum()->SemimajorAxis().Canonize(), kWgs84A);
  TakePosted();
  ProjectionComponents choice;
  choice.name = UTF8String("Web maps Mercator");
  choice.parameters = std::make_shared<ProjectionParameterArray>();
  // A sphere is asked for on purpose. Setup must write WGS 84 back into the record, not just into
  // the projection, as the checks on choice.datum show.
  choice.datum = kSphere;
  choice.auxiliaryLatitude = AuxiliaryLatitudes::None;
  choice.center = CentreDegrees(0, 0, 0);
  choice.interruption = IInterruption::NewNil();
  choice.Setup(ProjectionRegistry::Instance());
  ASSERT_TRUE(choice.mapFullProjection);
  EXPECT_EQ(choice.datum->SemimajorAxis().Canonize(), kWgs84A);
  EXPECT_DOUBLE_EQ(choice.datum->ESquared(), kWgs84->ESquared());
  // Discards whatever warnings the setup left, so that they are not counted by a later test.
  TakeWarnings();
}

// ---------------------------------------------------------------- Wallis and Thompson

std::shared_ptr<IProjection> Named(const char* name, const std::shared_ptr<const Datum>& datum = kWgs84) {
  return Registered(name, datum);
}

// The order matters: InversesRefuseOffMapPoints uses the same index for this list, for its
// projections and for its refused points.
const char* const kWholeEllipsoid[] = {"complex latitude plane", "Wallis 2 transverse Mercator",
                                       "Thompson transverse Mercator"};

TEST(MercatorWholeEllipsoidTest, CutsAndSingularPoints) {
  const auto w1 = Named("complex latitude plane");
  const auto w2 = Named("Wallis 2 transverse Mercator");
  const auto thompson = std::dynamic_pointer_cast<ThompsonTransverseMercator>(Named("Thompson transverse Mercator"));
  ASSERT_TRUE(thompson);
  const double B = 82.6362728, A = 97.3637272;  // (1 ∓ k)·90° for WGS 84
  EXPECT_NEAR(thompson->CutEnd() / kDeg, B, 5e-8);
  struct Row {
    const IProjection* projection;
    double phi, lambda;  // degrees
    bool inside;
  };
  // The complex latitude plane leaves out small discs about the singular points, with a radius of
  // about 0.063 degrees. The row 0.05, B + 0.02 is some 0.054 away and refused, while 0.07, B is
  // outside the disc and mapped. Wallis 2 has a thin cut instead: latitude 0.001 at 83 degrees has
  // an image. Thompson maps the whole equator, 180 included.
  const Row rows[] = {
      {w1.get(), 0, 82, true},         {w1.get(), 0, 83, false},          {w1.get(), 0, B - 0.07, true},
      {w1.get(), 0, B - 0.06, false},  {w1.get(), 0.0627, A, false},      {w1.get(), 0.0629, A, true},
      {w1.get(), -0.0627, -A, false},  {w1.get(), 0.05, B + 0.02, false}, {w1.get(), 0.07, B, true},
      {w2.get(), 0, 83, false},        {w2.get(), 0.001, 83, true},       {w2.get(), 0, B - 5e-8, true},
      {w2.get(), 0, B + 5e-8, false},  {w2.get(), 0, -180, false},        {thompson.get(), 0, 180, true},
      {thompson.get(), 91, 0, false},  {w1.get(), 91, 0, false},          {w2.get(), -91, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.phi << " " << row.lambda);
    const SphericalCycle p(row.phi * kDeg, row.lambda * kDeg);
    EXPECT_EQ(row.projection->InDomain(p), row.inside);
    // The domain test and the forward must agree in both senses: a point outside gives NaN and a
    // point inside gives an image.
    EXPECT_EQ(IsNan((*row.projection)(p)), !row.inside);
  }
  // The third argument is the height. A NaN there makes the image NaN although both angles are
  // good.
  EXPECT_TRUE(IsNan((*thompson)(SphericalCycle(0.3, 0.2, vrm::Nan))));
  EXPECT_TRUE(IsNan((*w1)(SphericalCycle(0.3, 0.2, vrm::Nan))));
}

TEST(MercatorWholeEllipsoidTest, InversesRefuseOffMapPoints) {
  const auto w1 = Named("complex latitude plane");
  const auto w2 = std::dynamic_pointer_cast<Wallis2TransverseMercator>(Named("Wallis 2 transverse Mercator"));
  const auto thompson = std::dynamic_pointer_cast<ThompsonTransverseMercator>(Named("Thompson transverse Mercator"));
  const double K = thompson->QuarterPeriod(), Kp = thompson->ComplementaryQuarterPeriod();
  // Row i belongs to projection i. Wallis 1 and 2 end at |x| = π. Thompson ends at 2K, where an
  // excess of 1e-15 of the value is already refused, and in y its limit K' is itself outside.
  const Vector2 refused[][3] = {
      {Vector2(3.2, 0), Vector2(-3.2, 0.1), Vector2(vrm::Nan, 0)},
      {Vector2(3.2, 0), Vector2(0.1, w2->YLimit() * 1.001), Vector2(0, vrm::Nan)},
      {Vector2(2 * K * (1 + 1e-15), 0), Vector2(0.1, -Kp), Vector2(vrm::Nan, 0.1)},
  };
  const IProjection* projections[] = {w1.get(), w2.get(), thompson.get()};
  for (int i = 0; i < 3; ++i)
    for (const Vector2& v : refused[i]) {
      const SphericalCycle q = (*projections[i])(v);
      EXPECT_TRUE(IsNan(q)) << kWholeEllipsoid[i] << " " << v.x << " " << v.y;
      // A refusal marks the two angles alone; height and cycle keep the value 0.
      EXPECT_EQ(q.height, 0);
      EXPECT_EQ(q.cycle, 0);
    }
  // Wallis 1 has no limit across the central meridian.
  EXPECT_FALSE(IsNan((*w1)(Vector2(0.1, w2->YLimit() * 1.001))));
  EXPECT_FALSE(IsNan((*thompson)(Vector2(2 * K * 0.999, Kp * 0.999))));
}

// GeographicLib's complete integrals of the first kind.
TEST(MercatorWholeEllipsoidTest, ThompsonQuarterPeriodsAndOutline) {
  const auto thompson = std::dynamic_pointer_cast<ThompsonTransverseMercator>(Named("Thompson transverse Mercator"));
  const double e2 = kWgs84->ESquared();
  EXPECT_NEAR(thompson->QuarterPeriod(), GeographicLib::EllipticFunction(e2).K(), 1e-15);
  // The complementary parameter is given as e2 and not left to be formed as 1 - (1 - e2), which
  // would lose digits of a small number.
  EXPECT_NEAR(thompson->ComplementaryQuarterPeriod(), GeographicLib::EllipticFunction(1 - e2, 0, e2, 0).K(), 1e-15);
  // The outline starts on the northern bank of the cut, 1024·2⁻⁵³ from the equator.
  const double g = 1024 * 0x1p-53, L = thompson->CutEnd();
  const auto& first = *(*thompson->GetBounds())[0]->begin();
  EXPECT_EQ(first->F(UnitParameter(0)), (*thompson)(SphericalCycle(g, g - L)));
  EXPECT_EQ(first->F(UnitParameter(1)), (*thompson)(SphericalCycle(g, L - g)));
}

// GeographicLib's exact transverse Mercator (northing + i easting, in semi-major axes) at
// Thompson's point w = u + iv, u = -x and v = y: Lee's sigma(w) = E(w) - k^2 sn w cn w / dn w,
// with Jacobi's functions and epsilon of the complex argument from their real ones
// (GeographicLib's EllipticFunction) by the addition formulas.
std::complex<double> TransverseMercatorOfThompson(double u, double v) {
  using cd = std::complex<double>;
  const double e2 = kWgs84->ESquared();
  const GeographicLib::EllipticFunction ell(e2, 0, 1 - e2, 1), ellp(1 - e2, 0, e2, 1);
  double s, c, d, s1, c1, d1;
  ell.sncndn(u, s, c, d);
  ellp.sncndn(v, s1, c1, d1);
  // The common denominator of the addition formulas. The functions of u have the parameter e² and
  // those of v the complementary 1 - e². It vanishes where cn of v and sn of u are both 0, which
  // is v = K' with u = 0 or 2K.
  const double delta = c1 * c1 + e2 * s * s * s1 * s1;
  const cd sn = cd(s * d1, c * d * s1 * c1) / delta, cn = cd(c * c1, -s * d * s1 * d1) / delta,
           dn = cd(d * c1 * d1, -e2 * s * c * s1) / delta;
  // E(u + iv) = E(u) + E(iv) - k^2 sn u sn(iv) sn(u + iv), E(iv) = i (v + dn' sc' - E'(v)).
  const cd epsilon = ell.E(s, c, d) + cd(0, v + d1 * s1 / c1 - ellp.E(s1, c1, d1)) - e2 * s * cd(0, s1 / c1) * sn;
  // The real part is the northing and the imaginary part the easting. At u = K, v = 0 the last
  // term is 0 because cn is 0, and E(K) is left, about 1.5682, the quarter meridian.
  return epsilon - e2 * sn * cn / dn;
}

// On the meridians 90 degrees from the centre, where the amplitude's real part is pi/2, and
// beside them; and the back half of the equator, which maps onto the ends |x| = 2K.
TEST(MercatorWholeEllipsoidTest, ThompsonNinetyDegreesAwayMatchesGeographicLib) {
  const auto thompson = std::dynamic_pointer_cast<ThompsonTransverseMercator>(Named("Thompson transverse Mercator"));
  const double K = thompson->QuarterPeriod();
  // GeographicLib's own symmetries: the quadrant of positive latitude and longitude, its back
  // half beyond 90 degrees continuing the northing over the pole.
  const GeographicLib::TransverseMercatorExact exact(1, kWgs84F, 1);
  for (double lat : {-89.0, -60.0, -30.0, -5.0, 0.5, 30.0, 60.0, 85.0}) {
    for (double side : {-1.0, 0.0, 1.0}) {
      for (double sign : {-1.0, 1.0}) {
        // Takes the meridian at 90 degrees and points 1e-9 rad on either side of it, where a
        // branch chosen by the sign of a nearly zero quantity could go wrong.
        const double lambda = sign * (kPi / 2 + side * 1e-9);
        SCOPED_TRACE(::testing::Message() << lat << " " << lambda);
        const Vector2 v = (*thompson)(SphericalCycle(lat * kDeg, lambda));
        double easting, northing;
        exact.Forward(0, std::fabs(lat), std::fabs(lambda) / kDeg, easting, northing);
        // The signs are dropped on both sides of the comparison, so all four quadrants are checked
        // in the one of positive latitude and longitude.
        const std::complex<double> tm = TransverseMercatorOfThompson(std::fabs(v.x), std::fabs(v.y));
        EXPECT_NEAR(tm.real(), northing, 1e-12);
        EXPECT_NEAR(tm.imag(), easting, 1e-12);
        const SphericalCycle back = (*thompson)(v);
        EXPECT_NEAR(back.phi, lat * kDeg, 1e-12);
        // The longitude as a distance along the parallel.
        EXPECT_NEAR((back.lambda - lambda) * std::cos(lat * kDeg), 0, 1e-12);
      }
    }
  }
  for (double lon : {-180.0, -135.0, -100.0, 120.0, 150.0, 180.0}) {
    SCOPED_TRACE(lon);
    const Vector2 v = (*thompson)(SphericalCycle(0, lon * kDeg));
    // The equator behind the cut falls on the ends of the map, exactly at 2K. Its longitude is
    // kept in y, so the inverse can give it back.
    EXPECT_EQ(std::fabs(v.x), 2 * K);
    const SphericalCycle back = (*thompson)(v);
    EXPECT_NEAR(back.phi, 0, 1e-12);
    EXPECT_NEAR(std::remainder(back.lambda - lon * kDeg, 2 * kPi), 0, 1e-12);  // -180 is 180
  }
}

TEST(MercatorWholeEllipsoidTest, PoleIsOnePoint) {
  for (const char* name : kWholeEllipsoid) {
    const auto projection = Named(name);
    // The image at longitude 0 is the reference, and a pole given with another longitude must land
    // on the same point.
    const Vector2 pole = (*projection)(SphericalCycle(kPi / 2, 0));
    for (double lambda : {-170.0, -45.0, 30.0, 120.0}) {
      const Vector2 v = (*projection)(SphericalCycle(kPi / 2, lambda * kDeg));
      EXPECT_NEAR(v.x, pole.x, 1e-15) << name << " " << lambda;
      EXPECT_NEAR(v.y, pole.y, 1e-15) << name << " " << lambda;
    }
  }
}

// Round trips over the whole globe, the back half included, and conformality by the
// numerical analyzer.
TEST(MercatorWholeEllipsoidTest, RoundTripsAndConformality) {
  for (const char* name : kWholeEllipsoid) {
    const auto projection = Named(name);
    const auto analyzer = projection->GetAnalyzer();
    int back = 0;
    for (double phi = -85; phi <= 85; phi += 9) {
      for (double lambda = -175; lambda <= 175; lambda += 12.5) {
        SCOPED_TRACE(::testing::Message() << name << " " << phi << " " << lambda);
        const SphericalCycle p(phi * kDeg, lambda * kDeg);
        const Vector2 v = (*projection)(p);
        ASSERT_FALSE(IsNan(v));
        // x positive south, y positive east.
        EXPECT_EQ(v.x < 0, phi > 0);
        EXPECT_EQ(v.y > 0, lambda > 0);
        const SphericalCycle q = (*projection)(v);
        EXPECT_NEAR(q.phi, p.phi, 1e-9);
        EXPECT_NEAR(q.lambda, p.lambda, 1e-9);
        // The back half supplies 14 meridians on 19 latitudes, 266 points for each projection,
        // well above the 100 required afterwards.
        if (std::fabs(lambda) > 90) ++back;
        // The singular points lie on the equator near 82.6 and 97.4 degrees, and the numerical
        // partials lose accuracy towards them. The band from 75 to 105 degrees and the polar
        // latitudes therefore get the round trip but not the test of the scales.
        if (std::fabs(phi) > 80 || std::fabs(std::fabs(lambda) - 90) < 15) continue;  // near the singular points
        const double h = analyzer->H(p), k = analyzer->K(p);
        EXPECT_NEAR(h / k, 1, 1e-5);
        EXPECT_NEAR(analyzer->Omega(p), 0, 1e-5);
      }
    }
    EXPECT_GT(back, 100);
    // The equator's front half, where the elliptic integral sits on its branch's edge.
    for (double lambda : {-60.0, -30.0, 0.0, 30.0, 60.0}) {
      const SphericalCycle p(0, lambda * kDeg);
      const Vector2 v = (*projection)(p);
      EXPECT_NEAR(v.x, 0, 1e-15) << name << " " << lambda;
      EXPECT_EQ(v.y > 0, lambda > 0) << name << " " << lambda;
      const SphericalCycle q = (*projection)(v);
      EXPECT_NEAR(q.phi, 0, 1e-9) << name << " " << lambda;
      EXPECT_NEAR(q.lambda, p.lambda, 1e-9) << name << " " << lambda;
    }
  }
}

// On a sphere (k = 0, K' infinite) every point maps to a finite point or NaN and back.
TEST(MercatorWholeEllipsoidTest, SphereEnds) {
  for (const char* name : kWholeEllipsoid) {
    const auto projection = Named(name, kSphere);
    int finite = 0;
    for (double phi = -90; phi <= 90; phi += 15) {
      for (double lambda = -180; lambda <= 180; lambda += 15) {
        SCOPED_TRACE(::testing::Message() << name << " " << phi << " " << lambda);
        const SphericalCycle p(phi * kDeg, lambda * kDeg);
        const Vector2 v = (*projection)(p);
        EXPECT_EQ(std::isnan(v.x), std::isnan(v.y));
        if (IsNan(v)) continue;
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        const SphericalCycle q = (*projection)(v);
        // A refused inverse is accepted here, and a pole has no longitude to compare, so both are
        // left out of the count, which must still pass 100.
        if (IsNan(q) || std::fabs(phi) == 90) continue;
        ++finite;
        EXPECT_NEAR(q.phi, p.phi, 1e-7);
        // The remainder treats -180 and 180 as the same meridian: a difference of 2π becomes 0.
        EXPECT_NEAR(std::remainder(q.lambda - p.lambda, 2 * kPi), 0, 1e-7);
      }
    }
    EXPECT_GT(finite, 100) << name;
    // Arbitrary plane points, some far off the map and one a hair from the centre. They may be
    // refused or answered, but never with one angle NaN and the other not.
    for (const Vector2& v : {Vector2(0.3, 5), Vector2(1.5, 40), Vector2(3, -1e3), Vector2(1e-300, 0)}) {
      const SphericalCycle q = (*projection)(v);
      EXPECT_EQ(std::isnan(q.phi), std::isnan(q.lambda)) << name << " " << v.x << " " << v.y;
    }
  }
}

// ---------------------------------------------------------------- registration

TEST(MercatorRegistrationTest, NamesAndFilters) {
  for (const char* name : {"Gauss-Schreiber", "Thompson transverse Mercator", "Web maps Mercator",
                           "complex latitude plane", "Wallis 2 transverse Mercator", "UTM", "Mercator"}) {
    const auto descriptor = GetProjectionByName(UTF8String(name));
    EXPECT_EQ(std::string(descriptor->FullName().c_str()), name);
    EXPECT_EQ(std::string(descriptor->FamilyName().c_str()), "Mercator");
  }
  for (const char* aspect : {"Gauss-Krüger", "Hotine", "ellipsoidal Mercator", "Wallis 1 transverse Mercator"}) {
    const auto named = GetNamedProjection(UTF8String(aspect));
    ASSERT_FALSE(named->aspects.empty()) << aspect;
    // The name finds both the descriptor and the index of the aspect within it. The name may be
    // the aspect's first or second moniker. The ellipsoidal Mercator has just one, and since it
    // matches, the second is not asked for.
    const auto factory = named->descriptor->Aspects()->Nth(named->aspects[0]);
    EXPECT_EQ(std::string(factory->GetMoniker(0).c_str()) == aspect ||
                  std::string(factory->GetMoniker(1).c_str()) == aspect,
              true)
        << aspect;
  }
  // An aspect's moniker also finds the descriptor it belongs to, so both names lead to the
  // Mercator.
  EXPECT_EQ(std::string(GetProjectionByName(UTF8String("Gauss-Krüger"))->FullName().c_str()), "Mercator");
  EXPECT_EQ(std::string(GetProjectionByName(UTF8String("Hotine"))->FullName().c_str()), "Mercator");

  const MercatorZoneFilter zone;
  const MercatorNominalScale scale;
  for (const IPersistable* filter : {static_cast<const IPersistable*>(&zone), static_cast<const IPersistable*>(&scale)}) {
    PersistMemIOBuffer buffer;
    {
      // The inner scope ends the output stream before the buffer is read.
      PersistMemOStream os(buffer);
      filter->PersistTo(os);
    }
    PersistMemIStream is(buffer);
    // The caller owns the object that InitializeFrom makes, hence the unique_ptr. The class ID
    // shows that the right type was made, and AtEnd that reading consumed just what PersistTo had
    // written.
    std::unique_ptr<IPersistable> back(IPersistable::InitializeFrom(is));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->GetClassID().c_str()), std::string(filter->GetClassID().c_str()));
    EXPECT_TRUE(is.AtEnd());
  }
  EXPECT_TRUE(IPersistable::IsClassRegistered(ClassID("MercatorZoneFilter")));
  EXPECT_TRUE(IPersistable::IsClassRegistered(ClassID("MercatorNominalScale")));
}

}  // namespace

// Beside the equator behind (|lambda| > 90 degrees, the cut) the northern hemisphere's images
// keep x < 0 and the southern ones x > 0, even where rounding leaves the folded point's real
// part a hair below 0 (its image went to the far edge x = +-pi); the outline's parallels there
// depend on it.
TEST(MercatorWholeEllipsoidTest, ComplexLatitudePlaneKeepsEachHemisphereOnItsEdge) {
  const auto p = Named("complex latitude plane");
  // In degrees: the smallest, 1e-14, is about 1.7e-16 rad, below the rounding of numbers near π,
  // which is where a wrong sign would arise.
  for (double lat : {1e-14, 1.4e-14, 1e-12, 1e-6})
    for (double lon = 90.01; lon <= 180; lon += 0.01)
      for (double sign : {1.0, -1.0})
        for (double l : {lon, -lon}) {
          const SphericalCycle s(sign * lat * vrm::toRadians, l * vrm::toRadians);
          if (!p->InDomain(s)) continue;  // the discs about the singular points
          const Vector2 v = (*p)(s);
          // The product turns the rule for both hemispheres into one comparison. The loops visit
          // some 144000 points, and the fatal form stops at the first wrong one instead of
          // reporting thousands.
          ASSERT_LT(sign * v.x, 0) << sign * lat << " " << l;
        }
}

// A pole's image on the axis (the meridians +-180 degrees put the south pole at (pi/2, +-0)),
// where the tangent of the inverse is infinite, goes back to the pole.
TEST(MercatorWholeEllipsoidTest, ComplexLatitudePlanePolesInvert) {
  const auto p = Named("complex latitude plane");
  for (double lat : {-90.0, 90.0})
    for (double lon : {-180.0, 180.0, -170.0, 0.0, 100.0}) {
      const Vector2 v = (*p)(SphericalCycle(lat * vrm::toRadians, lon * vrm::toRadians));
      // The image must count as in range before it is inverted, also where it lies on the map's
      // edge. Only the latitude is compared afterwards, since a pole has no longitude of its own.
      EXPECT_TRUE(p->InRange(v)) << lat << " " << lon;
      EXPECT_NEAR((*p)(v).phi, lat * vrm::toRadians, 1e-15) << lat << " " << lon;
    }
}
