#include "Mercator.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/TransverseMercatorExact.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Datum.h"
#include "ProjectionFactory.h"

namespace {

constexpr double kPi = M_PI;
constexpr double kDeg = kPi / 180;
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84F = 1 / 298.257223563;

const std::shared_ptr<const Datum> kSphere = std::make_shared<Datum>(DefaultSphericalDatum());
const std::shared_ptr<const Datum> kWgs84 = std::make_shared<Datum>(DefaultEllipsoidalDatum());

// The projection the descriptor's aspect `index` makes on `datum` at `centre`.
std::shared_ptr<IProjection> Make(const IProjectionDescriptor& descriptor, const std::shared_ptr<const Datum>& datum,
                                  uint64_t index = 0,
                                  std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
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
  const Row rows[] = {
      {"origin", 0, 0, 0, 0, false},
      {"45 degrees, sphere", 45, 0, -kPi / 4, 0, true},
      {"north pole", 90, 37, -kPi / 2, 0, false},
      {"south pole", -90, -120, kPi / 2, 0, false},
      {"equator at 180", 0, 180, -kPi, 0, false},
      {"equator at -180", 0, -180, -kPi, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Vector2 p = (*(row.onSphere ? sphere : wgs84))(SphericalCycle(row.phi * kDeg, row.lambda * kDeg));
    EXPECT_NEAR(p.x, row.x, 1e-15);
    EXPECT_NEAR(std::fabs(p.y), row.y, 1e-15);
  }
  for (const Vector2& outside : {Vector2(3.2, 0), Vector2(0, 3.14), Vector2(vrm::Nan, 0)}) {
    const SphericalCycle q = (*wgs84)(outside);
    EXPECT_TRUE(std::isnan(q.phi) && std::isnan(q.lambda)) << outside.x << " " << outside.y;
  }
  const SphericalCycle back = (*wgs84)(Vector2(kPi, 0));
  EXPECT_NEAR(back.phi, 0, 1e-15);
  EXPECT_NEAR(std::fabs(back.lambda), kPi, 1e-15);
}

// Spherical transverse Mercator (GeographicLib, f = 0, unit radius) of GeographicLib's conformal latitude.
TEST(MercatorGaussSchreiberTest, MatchesSphericalTransverseMercatorOfConformalLatitude) {
  const GaussSchreiberDescriptor descriptor;
  const auto projection = Make(descriptor, kWgs84);
  const GeographicLib::Ellipsoid ellipsoid(kWgs84A, kWgs84F);
  const GeographicLib::TransverseMercator sphere(1, 0, 1);
  for (double phi = -85; phi <= 85; phi += 8.5) {
    for (double lambda = -89; lambda <= 89; lambda += 8.9) {
      SCOPED_TRACE(::testing::Message() << phi << " " << lambda);
      double easting, northing;
      sphere.Forward(0, ellipsoid.ConformalLatitude(phi), lambda, easting, northing);
      const Vector2 p = (*projection)(SphericalCycle(phi * kDeg, lambda * kDeg));
      EXPECT_NEAR(p.x, -northing, 1e-13);
      EXPECT_NEAR(p.y, easting, 1e-13);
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
    UTF8String corrected;
    EXPECT_FALSE(filter.Verify(UTF8String(bad), &corrected)) << bad;
    EXPECT_EQ(std::string(corrected.c_str()), "10T") << bad;
  }
  for (const char* good : {"10T", "5c", "60X", "33X"}) {
    UTF8String corrected;
    EXPECT_TRUE(filter.Verify(UTF8String(good), &corrected)) << good;
    EXPECT_EQ(std::string(corrected.c_str()), good);
  }
}

TEST(MercatorFiltersTest, NominalScale) {
  const MercatorNominalScale filter;
  double corrected = 0;
  EXPECT_TRUE(filter.Verify(0.0001, &corrected));
  EXPECT_EQ(corrected, 0.0001);
  for (double bad : {0.0, -1.0, vrm::Nan}) {
    EXPECT_FALSE(filter.Verify(bad, &corrected)) << bad;
    EXPECT_EQ(corrected, 1.0);
  }
  EXPECT_TRUE(filter == MercatorNominalScale());
  EXPECT_FALSE(filter == RealFilter());
}

// ---------------------------------------------------------------- transverse Mercator

std::shared_ptr<ProjectionParameterArray> ScaleParameters(double k0) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Scale factor along central meridian"), k0,
                                                             std::make_shared<MercatorNominalScale>()),
                        true, true);
  return parameters;
}

std::shared_ptr<MercatorTransverseEllipsoidal> Transverse(double k0 = 1,
                                                          const std::shared_ptr<const Datum>& datum = kWgs84) {
  const ProjectionCenter centre(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(90));
  return std::make_shared<MercatorTransverseEllipsoidal>(
      datum, centre, centre, ScaleParameters(k0),
      ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::HasPartials | ProjectionTraits::IsConformal);
}

bool IsNan(const Vector2& p) { return std::isnan(p.x) && std::isnan(p.y); }
bool IsNan(const SphericalCycle& p) { return std::isnan(p.phi) && std::isnan(p.lambda); }

TEST(MercatorTransverseTest, EdgeCases) {
  const auto tm = Transverse(0.9996);
  const double E = tm->QuarterMeridian();
  EXPECT_NEAR(E * kWgs84A, 10001965.7293, 1e-4);
  const double k0 = 0.9996;
  EXPECT_NEAR((*tm)(SphericalCycle(0, 0)).x, 0, 1e-15);
  EXPECT_NEAR((*tm)(SphericalCycle(kPi / 2, 0.3)).x, -k0 * E, 1e-14);
  EXPECT_NEAR((*tm)(SphericalCycle(-kPi / 2, 0.3)).x, k0 * E, 1e-14);
  EXPECT_NEAR((*tm)(SphericalCycle(kPi / 2, 0.3)).y, 0, 1e-14);

  EXPECT_TRUE(tm->UsesSeries(SphericalCycle(0, 30 * kDeg)));
  EXPECT_FALSE(tm->UsesSeries(SphericalCycle(0, 80 * kDeg)));

  const double beyond = (1 - kWgs84->Eccentricity().k) * 90 * kDeg + 1e-6;
  EXPECT_TRUE(IsNan((*tm)(SphericalCycle(0, beyond))));
  EXPECT_TRUE(IsNan((*tm)(SphericalCycle(0, -beyond))));
  EXPECT_FALSE(IsNan((*tm)(SphericalCycle(1e-9, beyond))));

  // The far side folds about the equator's image at ±E.
  const auto unit = Transverse(1);
  for (double phi : {10.0, 50.0}) {
    const Vector2 near = (*unit)(SphericalCycle(phi * kDeg, 60 * kDeg));
    const Vector2 far = (*unit)(SphericalCycle(phi * kDeg, 120 * kDeg));
    EXPECT_NEAR(far.x, 2 * (near.x < 0 ? -1 : 1) * E - near.x, 1e-14) << phi;
    EXPECT_NEAR(far.y, near.y, 1e-14) << phi;
  }

  EXPECT_TRUE(IsNan((*tm)(Vector2(2 * E * k0 + 1e-9, 0))));
  EXPECT_FALSE(IsNan((*tm)(Vector2(2 * E * k0 - 1e-9, 0))));
  EXPECT_TRUE(IsNan((*tm)(Vector2(vrm::Nan, 0))));

  for (double bad : {0.0, -1.0, vrm::Nan}) EXPECT_EQ(Transverse(bad)->ScaleFactor(), 1.0) << bad;
}

TEST(MercatorTransverseTest, LargeEccentricityNeverTakesTheSeries) {
  const DistanceUnits metres;
  const auto datum = std::make_shared<Datum>(
      Ellipsoid(UTF8String("eccentric"), DistanceUnits(metres.Agent(), 1.0), UnitInterval(0.03), 0));
  ASSERT_GE(datum->Eccentricity().k, 0.1);
  const auto tm = Transverse(1, datum);
  for (double lambda : {0.5, 3.0, 30.0}) {
    const SphericalCycle p(10 * kDeg, lambda * kDeg);
    EXPECT_FALSE(tm->UsesSeries(p)) << lambda;
    const SphericalCycle q = (*tm)((*tm)(p));
    EXPECT_NEAR(q.phi, p.phi, 1e-9) << lambda;
    EXPECT_NEAR(q.lambda, p.lambda, 1e-9) << lambda;
  }
}

// The amplitude solver ends on NaN and at the edge of the domain.
TEST(MercatorTransverseTest, AmplitudeSolverEnds) {
  const SinCosPsiFunc solver(kWgs84->Eccentricity());
  const auto [s, c, err] = solver(vrm::Nan);
  EXPECT_TRUE(std::isnan(s) && std::isnan(c) && std::isnan(err));
  const auto [cs, cc, cerr] = solver(Complex(vrm::Nan, 0));
  EXPECT_TRUE(std::isnan(cs.re) && std::isnan(cc.re) && std::isnan(cerr));
  for (const Complex& z : {Complex(1, 0), Complex(0, 1), Complex(0.7071, 0.7071), Complex(0, 0)}) {
    const auto [S, C, e] = solver(z);
    EXPECT_LT(e, 1e-20) << z.re << " " << z.im;
    EXPECT_NEAR(Abs(S * S + C * C), 1, 1e-12);
  }
}

// The closed-form partials agree with central differences of the forward, on every side;
// the analyzer stays usable after its projection is dropped.
TEST(MercatorTransverseTest, AnalyzerAgreesWithNumerical) {
  auto tm = Transverse(0.9996);
  const auto closed = tm->GetAnalyzer();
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
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-6 * std::max(1.0, std::fabs(b[i]))) << i;
    }
  }
}

// Inverse of forward in every quadrant and on the far side, both branches.
TEST(MercatorTransverseTest, RoundTrips) {
  const auto tm = Transverse(0.9996);
  int series = 0, exact = 0;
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
      if (tm->UsesSeries(p))
        series.Forward(0, phi, lambda, easting, northing);
      else
        exact.Forward(0, phi, lambda, easting, northing);
      const Vector2 xy = (*tm)(p);
      EXPECT_NEAR(xy.x, -northing / kWgs84A, 1e-10);
      EXPECT_NEAR(xy.y, easting / kWgs84A, 1e-10);
      double rphi, rlambda;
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

// ---------------------------------------------------------------- Hotine oblique Mercator

std::shared_ptr<MercatorHotine> Hotine(double k0, const ProjectionCenter& centre) {
  return std::make_shared<MercatorHotine>(kWgs84, centre, centre, ScaleParameters(k0),
                                          ProjectionTraitsSet(ProjectionTraits::IsConformal));
}

const ProjectionCenter kHotineDefault(vrm::DegreesLatitude(45), vrm::DegreesLongitude(0), vrm::Degrees(45));

// Point scales along the meridian and the parallel at (phi, lambda) by central differences.
std::pair<double, double> PointScales(const IProjection& projection, double phi, double lambda) {
  const double d = 1e-6, e2 = kWgs84->ESquared();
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
    const auto [h, k] = PointScales(*hotine, 45 * kDeg, 0);
    EXPECT_NEAR(h, k0, 1e-8);
    EXPECT_NEAR(k, k0, 1e-8);
  }
  // A stored scale that is not above 0 is taken as 1.
  const auto unit = Hotine(1, kHotineDefault);
  const SphericalCycle p(50 * kDeg, 7 * kDeg);
  for (double bad : {0.0, -1.0, vrm::Nan}) {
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
  int outside = 0;
  for (double phi = -88; phi <= 88; phi += 4)
    for (double lambda = -180; lambda < 180; lambda += 3) {
      const Vector2 q = (*hotine)(SphericalCycle(phi * kDeg, lambda * kDeg));
      if (std::isnan(q.x) || std::isnan(q.y)) {
        EXPECT_TRUE(std::isnan(q.x) && std::isnan(q.y));
        ++outside;
        continue;
      }
      EXPECT_LE(std::fabs(q.y), 3.131301331471645);
      EXPECT_LE(std::fabs(q.x), hotine->HalfWidth() + 1e-12);
      low = std::min(low, q.x);
      high = std::max(high, q.x);
    }
  EXPECT_GT(outside, 0);
  EXPECT_LT(low, -0.9 * hotine->HalfWidth());
  EXPECT_GT(high, 0.9 * hotine->HalfWidth());
  // The poles take the closed formulas and agree with their neighbourhood, also for a central
  // line beyond ±90° (the default centre's azimuth is 135°).
  for (double pole : {90.0, -90.0}) {
    const Vector2 at = (*hotine)(SphericalCycle(pole * kDeg, 0.3));
    const Vector2 near = (*hotine)(SphericalCycle((pole - std::copysign(1e-9, pole)) * kDeg, 0.3));
    EXPECT_NEAR(at.y, near.y, 1e-8) << pole;
    EXPECT_FALSE(std::isnan(at.x)) << pole;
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
  const Cycle cycles[] = {{190, 0, -170}, {10, 1, 10 - 360}, {-10, 1, -10 + 360}, {10, 2, 10 + 360}, {10, 0, 10}};
  for (const Cycle& c : cycles) {
    for (const auto& projection : {sphere, wgs84}) {
      EXPECT_NEAR((*projection)(SphericalCycle(0.2, c.lambda * kDeg, 0, c.cycle)).x, c.x * kDeg, 1e-14)
          << c.lambda << " " << c.cycle;
    }
  }

  EXPECT_FALSE(sphere->InDomain(SphericalCycle(kPi / 2, 0)));
  EXPECT_TRUE(sphere->InDomain(SphericalCycle(kPi / 2 - 1e-6, 0)));
  EXPECT_TRUE(wgs84->InDomain(SphericalCycle(kPi / 2, 0)));
  EXPECT_TRUE(wgs84->InDomain(SphericalCycle(-kPi / 2, 0)));

  for (const auto& projection : {sphere, wgs84}) {
    const SphericalCycle q = (*projection)(Vector2(7, 30));
    EXPECT_EQ(q.lambda, 7);
    EXPECT_LT(q.phi, kPi / 2);
    EXPECT_EQ(q.cycle, 0);
    const auto clone = std::dynamic_pointer_cast<MercatorEquatorial>(projection->Clone());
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
    const Vector2 centre = (*projection)(SphericalCycle(i == 2 ? 45 * kDeg : 0, 0));
    EXPECT_NEAR(centre.x, 0, 1e-12);
    EXPECT_NEAR(centre.y, 0, 1e-12);
  }
  EXPECT_EQ(std::string(mercator.Aspects()->Nth(3)->GetMoniker(1).c_str()), "Gauss-Krüger");
  // The transverse aspect's scale parameter goes through its filter.
  const auto scale = ScaleParameters(0);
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
    const SphericalCycle p(phi * kDeg, 0.4);
    ASSERT_TRUE(closed->Partials(p, a));
    ASSERT_TRUE(numerical->Partials(p, b));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-6 * std::max(1.0, std::fabs(b[i]))) << phi << " " << i;
  }
}

}  // namespace
