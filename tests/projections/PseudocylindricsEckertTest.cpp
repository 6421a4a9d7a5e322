// Kavrayskiy, Eckert, HEALPix, Cabot, the equal-area polynomial, the blends,
// Tobler-Mercator, Equal Earth, Hölzel and Gall-Bomford: their values, edge cases
// and mended faults, and grids against PROJ.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IPlanePath.h"
#include "MessageOf.h"
#include "PersistIOStream.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "PseudocylindricsEckert.h"

using namespace pseudocylindrics;
using namespace projection_checks;

namespace {

// Pins the projections by grids from PROJ, by values worked out from the formulas, and by their
// behaviour at poles, seams, bends and bad input. The usual path runs from a descriptor, through
// With when parameters differ from the defaults, to OnSphere, which yields a projection; At or a
// direct call then maps a point, and a call with a Vector2 goes back. NoPointAt and NoLocationAt
// test refusals of the forward and the inverse, MessageOf and CodeOf refusals during construction.
// The tests share constants and helpers but no changing state.
constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;

// The defaults of a descriptor with some values replaced, unfiltered, as a stored document may hold them.
template <class D>
std::shared_ptr<ProjectionParameterArray> With(
    std::initializer_list<std::pair<unsigned long, ProjectionParameterValuePtr>> values) {
  // The replacements go into a clone, so the descriptor's own defaults stay as they are. The keys
  // are zero-based positions in the array: {{1, RealValue(2)}} changes the second parameter and
  // leaves the others at their defaults.
  auto parameters = D().DefaultAspect()->GetDefaultParameters()->Clone();
  for (const auto& [i, v] : values) (*parameters)[i] = v;
  return parameters;
}
ProjectionParameterValuePtr RealValue(double v) { return std::make_shared<RealParameterValue>(UTF8String("r"), v); }
ProjectionParameterValuePtr LatitudeValue(double degrees) {
  return std::make_shared<LatitudeParameterValue>(UTF8String("l"), vrm::Degrees(degrees));
}
// Adds the names in order and then picks by zero-based position, so a pick of 1 from {"cylindric
// equal-area", "sinusoidal"} is the sinusoidal.
ProjectionParameterValuePtr ChoiceValue(std::initializer_list<const char*> names, uint16_t pick) {
  auto e = std::make_shared<EnumerationParameterValue>(UTF8String("e"));
  for (const char* n : names) *e += UTF8String(n);
  e->Pick(pick);
  return e;
}
// Carries a plain WholeFilter in place of HEALPixFilter, so that a test can hand a projection a
// count such as 13 that HEALPixFilter refuses.
ProjectionParameterValuePtr WholeValue(uint32_t v) {
  return std::make_shared<WholeParameterValue>(UTF8String("w"), v, std::make_shared<WholeFilter>());
}

void ExpectPoint(const Vector2& v, double x, double y, double tolerance) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
}

int64_t UlpsApart(double a, double b) { return std::llabs(std::bit_cast<int64_t>(a) - std::bit_cast<int64_t>(b)); }

// Whole globe, off the poles and the cut.
constexpr ProjGrid kGrid = {89, 8.9, 179, 17.9};

const char kIncompatible[] = "ProjectionError: Projection parameters are not compatible with each other.";

}  // namespace

// ---- references ----

TEST(PseudocylindricsEckertTest, GridsAgainstProj) {
  ExpectProjGrid(*OnSphere<EckertIDescriptor>(), "+proj=eck1 +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<EckertIIDescriptor>(), "+proj=eck2 +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<EckertIIIDescriptor>(), "+proj=eck3 +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<EckertIVDescriptor>(), "+proj=eck4 +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<EckertVDescriptor>(), "+proj=eck5 +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<EckertVIDescriptor>(), "+proj=eck6 +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<KavrayskiyVIIDescriptor>(), "+proj=kav7 +R=1", 1e-10, kGrid);
  // PROJ rounds Kavrayskiy V's constants to six digits.
  ExpectProjGrid(*OnSphere<KavrayskiyVDescriptor>(), "+proj=kav5 +R=1", 1e-5, kGrid);
  ExpectProjGrid(*OnSphere<EqualEarthDescriptor>(), "+proj=eqearth +R=1", 1e-13, kGrid);
  ExpectProjGrid(*OnSphere<ToblerMercatorDescriptor>(), "+proj=tobmerc +R=1", 1e-12, kGrid);
  // PROJ's HEALPix is not scaled to the unit sphere's area.
  const double healpix = std::sqrt(8 / (3 * kPi));
  // The unscaled map is a band of 2 pi by pi/2 plus eight triangles of base pi/2 and height pi/4,
  // an area of 3 pi^2 / 2. The unit sphere has 4 pi, a ratio of 8 / (3 pi), and lengths scale by
  // its root, about 0.9213. The tolerance shrinks by the same factor.
  ExpectProjGrid(*OnSphere<HEALPixDescriptor>(), "+proj=healpix +R=1", 1e-12 * healpix, kGrid, healpix);
}

TEST(PseudocylindricsEckertTest, AuthalicClassesKeepArea) {
  const struct {
    std::shared_ptr<IProjection> p;
    const char* what;
  } rows[] = {
      {OnSphere<KavrayskiyVDescriptor>(), "Kavrayskiy V"},
      {OnSphere<EckertVIDescriptor>(), "Eckert VI"},
      {OnSphere<EckertIVDescriptor>(), "Eckert IV"},
      {OnSphere<EckertIIDescriptor>(), "Eckert II"},
      {OnSphere<HEALPixDescriptor>(), "HEALPix"},
      {OnSphere(HEALPixDescriptor(), With<HEALPixDescriptor>({{0, WholeValue(7)}})), "HEALPix 7"},
      {OnSphere(PolynomialDescriptor(), With<PolynomialDescriptor>({{1, RealValue(1)}, {5, RealValue(0.1)}})),
       "polynomial"},
      {OnSphere<ToblerMercatorDescriptor>(), "Tobler-Mercator"},
      {OnSphere<CylindricSinusoidalDescriptor>(), "homotopy"},
      {OnSphere(CylindricSinusoidalDescriptor(),
                With<CylindricSinusoidalDescriptor>({{0, ChoiceValue({"cylindric equal-area", "sinusoidal"}, 1)}})),
       "homotopy from the sinusoidal"},
      {OnSphere<EqualEarthDescriptor>(), "Equal Earth"},
  };
  for (const auto& r : rows) {
    // First what the class claims, then what its map does: a class that reports itself authalic
    // has to pass the measured check as well. The rows with changed parameters matter because the
    // claim must hold beyond the defaults, as for the polynomial y = phi + 0.1 phi^5.
    EXPECT_TRUE(r.p->IsAuthalic()) << r.what;
    // Longitudes off HEALPix's peak seams, latitudes off its zone boundary and Eckert II's bend.
    ExpectEqualArea(*r.p, r.what, {-81.3, -68.2, -55.1, -42, -28.9, -15.8, -2.7, 10.4, 23.5, 36.6, 49.7, 62.8, 75.9},
                    {-173.3, -141.6, -109.9, -78.2, -46.5, -14.8, 16.9, 48.6, 80.3, 112, 143.7});
  }
}

// ---- Kavrayskiy ----

TEST(PseudocylindricsEckertTest, Kavrayskiy) {
  const auto v = OnSphere<KavrayskiyVDescriptor>();
  const auto& five = dynamic_cast<const KavrayskiyVEquatorial&>(*v);
  EXPECT_EQ(five.LatitudeFactor(), 0.7383409360904893);
  EXPECT_EQ(five.Scale(), 1.5048753994251456);
  // The factor is acos(0.9) / 35 degrees, so this cosine is 0.9 by construction, and the scale is
  // 1 / (0.9 * 0.73834) = 1.50488. At latitude 35 the two 0.9s cancel in x, which leaves lambda
  // cos(phi), the true length of the parallel that the loop below expects. On the equator the
  // cosine is 1 and x is 0.9 lambda, hence 2.827433388 at 180 degrees.
  EXPECT_LE(UlpsApart(std::cos(five.LatitudeFactor() * 35 * kDeg), 0.9), 2);
  for (double lat : {-35.0, 35.0})
    for (double lon : {-170.0, -60.0, 45.0, 180.0}) {
      const double expected = lon * kDeg * std::cos(lat * kDeg);
      EXPECT_LE(UlpsApart(At(*v, lat, lon).x, expected), 4) << lat << " " << lon;
    }
  const auto vii = OnSphere<KavrayskiyVIIDescriptor>();
  // The ordinate is the latitude itself, so equality is exact. The step 7.5 has an exact binary
  // form, so the loop lands on 0 and 90 without drift.
  for (double lat = -90; lat <= 90; lat += 7.5) EXPECT_EQ(At(*vii, lat, 77).y, lat * kDeg);
  // The table's rows (0, 180), (90, 180) and (45, 90).
  ExpectPoint(At(*v, 0, 180), 2.827433388, 0, 1e-9);
  ExpectPoint(At(*v, 90, 180), 0, 1.379544143, 1e-9);
  ExpectPoint(At(*v, 45, 90), 1.1950057623, 0.8245713041, 1e-10);
  ExpectPoint(At(*vii, 0, 180), 2.720699046, 0, 1e-9);
  ExpectPoint(At(*vii, 90, 180), 1.360349523, kPi / 2, 1e-9);
  ExpectPoint(At(*vii, 45, 90), 1.2262024896, 0.7853981634, 1e-10);
  // Kavrayskiy V has point poles, so its two edge meridians close the outline by themselves.
  // Kavrayskiy VII has pole lines half as long as the equator, which add two curves.
  EXPECT_EQ(ClosedOutlineCurves(*v), 2u);
  EXPECT_EQ(ClosedOutlineCurves(*vii), 4u);
}

// ---- Eckert ----

TEST(PseudocylindricsEckertTest, EckertIVConstantsAndPoleBand) {
  const auto p = OnSphere<EckertIVDescriptor>();
  const auto c = dynamic_cast<const EckertIVEquatorial&>(*p).Constants();
  const double expected[7] = {0.42223820031577125,    1.3265004281770023, 3.5707963267948966, 4.2146848510894035e-08,
                              1.0536712127723509e-08, 0.7538633073600217, 0.2800495767557787};
  // In order: Cx = 2 / sqrt(pi (4 + pi)), Cy = 2 sqrt(pi / (4 + pi)), 2 + pi/2, the half-width of
  // the pole band, a quarter of that width, 1 / Cy and 1 / (2 + pi/2). The comparison is exact, so
  // a rearranged formula that rounds differently shows up here.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c[i], expected[i]) << i;
  const double cx = c[0], cy = c[1], band = c[3];
  for (double phi : {kPi / 2, kPi / 2 - 0.99 * band, -(kPi / 2 - 0.5 * band)}) {
    const Vector2 v = (*p)(SphericalCycle(phi, 2.0));
    // Within the band of about 4.2e-8 radians the forward gives the pole line itself. There theta
    // is pi/2 and 1 + cos(theta) is 1, so x is exactly Cx lambda and y exactly Cy with the sign of
    // the latitude.
    EXPECT_EQ(v.x, cx * 2.0);
    EXPECT_EQ(v.y, std::copysign(cy, phi));
  }
  // Inverse: the pole line exactly, nothing above it or beyond the outline.
  const SphericalCycle top = (*p)(Vector2(1.0, cy));
  EXPECT_EQ(top.phi, kPi / 2);
  // Cy (1/Cy) rounds just below 1: theta falls short of pi/2 by about 1e-8.
  EXPECT_NEAR(top.lambda, 1.0 / cx, 1e-7);
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, 1.0000001 * cy))));
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, -1.4))));
  // One percent past the edge meridian at latitude 30: the height is valid, so it is the recovered
  // longitude that has to be refused.
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(1.01 * At(*p, 30, 180).x, At(*p, 30, 180).y))));
  // NaN makes every ordered comparison false, so a test of the form "greater than the limit" would
  // not stop it.
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(vrm::Nan, 0))));
  RoundTripGrid(*p, 1e-12);
}

TEST(PseudocylindricsEckertTest, EckertEdgeCases) {
  const auto one = OnSphere<EckertIDescriptor>(), two = OnSphere<EckertIIDescriptor>(),
             three = OnSphere<EckertIIIDescriptor>();
  const auto six = OnSphere<EckertVIDescriptor>();
  // Pole lines half the equator.
  EXPECT_NEAR(At(*one, 90, 180).x, At(*one, 0, 180).x / 2, 1e-15);
  EXPECT_NEAR(At(*three, 90, 180).x, At(*three, 0, 180).x / 2, 1e-15);
  EXPECT_NEAR(At(*six, 90, 180).x, At(*six, 0, 180).x / 2, 1e-15);
  // At the pole theta is pi/2, so y = 2 theta / sqrt(2 + pi) = pi / sqrt(2 + pi), and 0.44101 is 1
  // / sqrt(2 + pi).
  EXPECT_NEAR(At(*six, 90, 0).y, 0.4410127717245515 * kPi, 1e-15);
  // Eckert II at -0: y is +0.
  const Vector2 z = (*two)(SphericalCycle(-0.0, 1.0));
  EXPECT_EQ(z.y, 0);
  EXPECT_FALSE(std::signbit(z.y));
  // On the equator the root sqrt(4 - 3 sin|phi|) is 2, which is the leading factor; 0.46066 is 2 /
  // sqrt(6 pi).
  EXPECT_EQ(z.x, 2 * 0.4606588659617807 * 1.0);
  // Cycle shift of the wrapping forward.
  EXPECT_NEAR(At(*three, 30, 90, 1).x, -3 * At(*three, 30, 90).x, 1e-14);
}

TEST(PseudocylindricsEckertTest, EckertIIIPlusIVIsTheMean) {
  const auto sum = OnSphere<EckertIIIpIVDescriptor>(), three = OnSphere<EckertIIIDescriptor>(),
             four = OnSphere<EckertIVDescriptor>();
  for (double lat = -90; lat <= 90; lat += 9)
    for (double lon = -180; lon <= 180; lon += 36) {
      const Vector2 m = At(*sum, lat, lon), a = At(*three, lat, lon), b = At(*four, lat, lon);
      // The tolerance is relative, about two rounding steps. Where the mean is 0, on the central
      // meridian for x and on the equator for y, it shrinks to 0 and the match has to be exact.
      EXPECT_NEAR(m.x, (a.x + b.x) / 2, 4e-16 * std::fabs(m.x)) << lat << " " << lon;
      EXPECT_NEAR(m.y, (a.y + b.y) / 2, 4e-16 * std::fabs(m.y)) << lat << " " << lon;
    }
}

TEST(PseudocylindricsEckertTest, EckertIandIIOutline) {
  for (const auto& p : {OnSphere<EckertIDescriptor>(), OnSphere<EckertIIDescriptor>()}) {
    const auto curves = OutlineCurves(*p);
    // Both edge meridians are straight lines with a bend at the equator, so each is drawn as two
    // curves; the two pole lines make six.
    ASSERT_EQ(curves.size(), 6u);
    // Two doubles below kPi. The eastern edge is traced just inside the seam, and exact
    // comparisons further down depend on this very value.
    const double east = 3.1415926535897922;
    // Where each curve starts.
    const struct {
      double phi, lambda;
    } starts[] = {{-kPi / 2, -kPi}, {0, -kPi}, {kPi / 2, -kPi}, {kPi / 2, east}, {0, east}, {-kPi / 2, east}};
    // F at 0 is the start of a curve. The six starts fix the order as well as the shape: up the
    // western edge, along the north pole line, down the eastern edge and back along the south pole
    // line.
    for (std::size_t i = 0; i < 6; ++i) {
      const Vector2 expected = (*p)(SphericalCycle(starts[i].phi, starts[i].lambda));
      const Vector2 v = curves[i]->F(UnitInterval(0));
      ExpectPoint(v, expected.x, expected.y, 1e-15);
    }
    EXPECT_EQ(curves[3]->F(UnitInterval(0)).x, (*p)(SphericalCycle(kPi / 2, east)).x);
    // This curve runs from the equator to the south pole line, so its end must lie west of the
    // equator's eastern tip.
    EXPECT_LT(curves[4]->F(UnitInterval(1)).x, (*p)(SphericalCycle(0, kPi)).x);
  }
}

// ---- Equal Earth ----

TEST(PseudocylindricsEckertTest, EqualEarth) {
  const auto p = OnSphere<EqualEarthDescriptor>();
  const auto& e = dynamic_cast<const EqualEarthEquatorial&>(*p);
  EXPECT_NEAR(e.PoleOrdinate(), 1.3173627591574133, 4e-16);
  // Equal Earth works with theta, where sin(theta) = sqrt(3)/2 sin(phi). At the pole sin(phi) is
  // 1, so theta stops at asin(0.8660254) = pi/3 and not at pi/2.
  EXPECT_EQ(e.PoleParametricLatitude(), double(vrm::Asin(0.8660254037844386)));
  EXPECT_NEAR(e.PoleParametricLatitude(), kPi / 3, 4e-16);
  // On the equator theta is 0 and just the first coefficient is left: x = 2 sqrt(3) pi / (3 *
  // 1.340264) = 2.70663.
  EXPECT_NEAR(At(*p, 0, 180).x, 2.706629983696075, 1e-15);
  ExpectPoint(At(*p, 45, 90), 1.1598544991, 0.8602310855, 1e-10);
  const SphericalCycle back = (*p)((*p)(SphericalCycle(60 * kDeg, 1.0)));
  EXPECT_NEAR(back.phi, 60 * kDeg, 1e-12);
  EXPECT_NEAR(back.lambda, 1.0, 1e-12);
  // Barely above the pole ordinate of 1.31736, so the height test alone has to refuse it.
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, 1.3174))));
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(1.01 * At(*p, 20, 180).x, At(*p, 20, 180).y))));
  // Longitude 3.2 is past pi. The cycle count must not bring it back into the domain, so each
  // cycle gives no point.
  for (int32_t cycle : {0, 1, 2}) EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(0.5, 3.2, 0, cycle)))) << cycle;
  // The cycle count is ignored inside the domain.
  EXPECT_EQ(At(*p, 30, 60, 1).x, At(*p, 30, 60).x);
  RoundTripGrid(*p, 1e-12);
}

// ---- equal-area polynomial ----

TEST(PseudocylindricsEckertTest, PolynomialDefaultsAreTheSinusoidal) {
  const auto p = OnSphere<PolynomialDescriptor>();
  for (double lat = -90; lat <= 90; lat += 15)
    for (double lon = -180; lon <= 180; lon += 45)
      ExpectPoint(At(*p, lat, lon), lon * kDeg * std::cos(lat * kDeg), lat * kDeg, 1e-15);
  const auto twice = OnSphere(PolynomialDescriptor(), With<PolynomialDescriptor>({{1, RealValue(2)}}));
  // With a = 2 the ordinate is 2 phi, so latitude 30 lands at 60 degrees in radians. The slope of
  // y divides x, which is therefore halved, and the area stays the same.
  ExpectPoint(At(*twice, 30, 90), 90 * kDeg * std::cos(30 * kDeg) / 2, 60 * kDeg, 1e-15);
  EXPECT_TRUE(NoPointAt(At(*p, 0, 185)));
}

TEST(PseudocylindricsEckertTest, PolynomialNeedsARisingOrdinate) {
  const double inf = HUGE_VAL;
  // Coefficients of y = a phi + b phi^2 + c phi^3 + d phi^4 + e phi^5. A row builds when y' is
  // positive from pole to pole, both poles included, because x is divided by y'. In the row with
  // 0.27 - 1e-6, y' = 3 (phi - 0.3)^2 - 1e-6 is negative within sqrt(1e-6 / 3) = 5.8e-4 radians of
  // 0.3, about 0.033 degrees, so a search by whole degrees would miss it. With -0.99 in place of
  // -1 the slope at the poles is 0.01, which is enough.
  const struct {
    double a, b, c, d, e;
    bool builds;
  } rows[] = {
      {0, 0, 0, 0, 0, false},
      {-1, 0, 0, 0, 0, false},
      {1, 1, 0, 0, 0, false},   // y = phi + phi^2 falls south of -0.5
      {1, 0, -1, 0, 0, false},  // y = phi - phi^3 falls beyond about 35 degrees
      {1, 0, 0, 0, 0.1, true},
      {2, 0, 0, 0, 0, true},
      // y' = 3 phi^2: x is infinite on the equator.
      {0, 0, 1, 0, 0, false},
      // y' = 3 (phi - 0.3)^2, zero at 17.19 degrees, and the same dipping below 0 there:
      // every whole degree rises.
      {0.27, -0.9, 1, 0, 0, false},
      {0.27 - 1e-6, -0.9, 1, 0, 0, false},
      {0.27 + 1e-3, -0.9, 1, 0, 0, true},
      // y' reaches 0 only at the poles, where x would be 0/0.
      {1, 0, -1 / (3 * 1.5707963267948966 * 1.5707963267948966), 0, 0, false},
      {1, 0, -0.99 / (3 * 1.5707963267948966 * 1.5707963267948966), 0, 0, true},
      {inf, 0, 0, 0, 0, false},
      {1, 0, 0, vrm::Nan, 0, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.a << " " << r.b << " " << r.c << " " << r.d << " " << r.e);
    const auto parameters = With<PolynomialDescriptor>(
        {{1, RealValue(r.a)}, {2, RealValue(r.b)}, {3, RealValue(r.c)}, {4, RealValue(r.d)}, {5, RealValue(r.e)}});
    // MessageOf returns "(no exception)" when construction succeeds, so one comparison covers rows
    // that build and rows that do not.
    EXPECT_EQ(MessageOf([&] { OnSphere(PolynomialDescriptor(), parameters); }),
              r.builds ? std::string("(no exception)") : std::string(kIncompatible));
  }
}

// ---- blends and Cabot ----

TEST(PseudocylindricsEckertTest, HomotopyValues) {
  // choice names the end the blend starts from, and w is how far it has gone towards the other. So
  // (0, 0) is the cylindric equal-area, (0, 1) the sinusoidal and (1, 1) the cylindric again. The
  // standard parallel keeps its default of 30 degrees.
  const auto start = [](uint16_t choice, double w) {
    return With<CylindricSinusoidalDescriptor>(
        {{0, ChoiceValue({"cylindric equal-area", "sinusoidal"}, choice)}, {1, RealValue(w)}});
  };
  ExpectPoint(At(*OnSphere<CylindricSinusoidalDescriptor>(), 45, 180), 2.6083460, 0.7723763, 5e-8);
  ExpectPoint(At(*OnSphere(CylindricSinusoidalDescriptor(), start(1, 0.5)), 45, 180), 2.3616190, 0.8254395, 5e-8);
  ExpectPoint(At(*OnSphere(CylindricSinusoidalDescriptor(), start(0, 0)), 0, 180), kPi * std::cos(30 * kDeg), 0, 1e-15);
  const auto sinusoidal = OnSphere(CylindricSinusoidalDescriptor(), start(0, 1));
  const auto cylindric = OnSphere(CylindricSinusoidalDescriptor(), start(1, 1));
  for (double lat = -90; lat <= 90; lat += 30) {
    ExpectPoint(At(*sinusoidal, lat, 100), 100 * kDeg * std::cos(lat * kDeg), lat * kDeg, 1e-15);
    // The cylindric end has its standard parallel at 30 degrees: x shrinks by cos(30) and y grows
    // by 1 / cos(30), so the factors cancel in the area.
    ExpectPoint(At(*cylindric, lat, 100), 100 * kDeg * std::cos(30 * kDeg), std::sin(lat * kDeg) / std::cos(30 * kDeg),
                1e-15);
  }
  // The blends meet their ends.
  ExpectPoint(At(*OnSphere(CylindricSinusoidalDescriptor(), start(0, 1e-12)), 40, 100), At(*cylindric, 40, 100).x,
              At(*cylindric, 40, 100).y, 1e-5);
  // Four curves even here, where both poles are points: this outline does not drop to two as that
  // of Kavrayskiy V does.
  EXPECT_EQ(ClosedOutlineCurves(*sinusoidal), 4u);
  EXPECT_TRUE(NoPointAt(At(*sinusoidal, 0, 540)));
  EXPECT_EQ(At(*sinusoidal, 10, 20, 1).x, At(*sinusoidal, 10, 20).x);
}

TEST(PseudocylindricsEckertTest, SinuCyliValues) {
  // axis 0 blends along the horizontal and 1 along the vertical, phi1 is the standard parallel of
  // the cylindric part, and v stretches y and squeezes x by the same factor.
  const auto sinucyli = [](double w, uint16_t axis, double phi1, double v) {
    return OnSphere(SinuCyliDescriptor(), With<SinuCyliDescriptor>({{0, RealValue(w)},
                                                                    {1, ChoiceValue({"Horizontal", "Vertical"}, axis)},
                                                                    {2, LatitudeValue(phi1)},
                                                                    {3, RealValue(v)}}));
  };
  const auto horizontal = sinucyli(0.5, 0, 0, 1);
  // With w = 0.5 and phi1 = 0 both weights are 0.5, and y is the integral of cos t / (0.5 cos t +
  // 0.5), which is 2 (phi - tan(phi/2)). At the pole this gives 2 (pi/2 - 1) = pi - 2. Equal
  // weights need this form of their own.
  EXPECT_NEAR(At(*horizontal, 90, 0).y, kPi - 2, 1e-15);
  EXPECT_NEAR(At(*horizontal, 40, 0).y, 2 * (40 * kDeg - std::tan(20 * kDeg)), 1e-15);
  // The closed forms on both sides of a = b agree with the integral's rule of thumb.
  for (double w : {0.3, 0.7}) {
    const auto p = sinucyli(w, 0, 20, 1);
    // At w = 0.3, b is 0.7 * 0.9397 = 0.658 and exceeds a; at w = 0.7, b is 0.282 and falls below
    // it. The two runs thus reach both closed forms.
    const double a = w, b = (1 - w) * std::cos(20 * kDeg);
    double y = 0;
    const int n = 20000;
    const double h = 60 * kDeg / n;
    for (int i = 0; i < n; ++i) {
      // The midpoint rule errs here by about h^2 / 24 = 1.1e-10 times the change of slope, which
      // is below 1, so the tolerance of 1e-9 leaves room.
      const double t = (i + 0.5) * h;
      y += h * std::cos(t) / (a * std::cos(t) + b);
    }
    EXPECT_NEAR(At(*p, 60, 0).y, y, 1e-9) << w;
  }
  const auto stretched = sinucyli(1, 1, 29.5, 2);
  // At w = 1 the blend is the plain sinusoidal and phi1 has no effect. A stretch of 2 halves the
  // equator from pi to pi/2 and doubles the pole's ordinate from pi/2 to pi.
  ExpectPoint(At(*stretched, 0, 180), kPi / 2, 0, 1e-15);
  ExpectPoint(At(*stretched, 90, 0), 0, kPi, 1e-15);
  // Pole lines: w = 0 on either axis, and the horizontal axis below w = 1.
  const struct {
    double w;
    uint16_t axis;
    std::size_t curves;
  } outlines[] = {{0, 0, 4}, {0, 1, 4}, {0.5, 0, 4}, {0.5, 1, 2}, {1, 0, 2}, {1, 1, 2}};
  for (const auto& o : outlines)
    EXPECT_EQ(ClosedOutlineCurves(*sinucyli(o.w, o.axis, 29.5, 1)), o.curves) << o.w << " " << o.axis;
  EXPECT_EQ(ClosedOutlineCurves(*OnSphere<SinuCyliDescriptor>()), 2u);
  EXPECT_TRUE(NoPointAt(At(*horizontal, 91, 0)));
}

TEST(PseudocylindricsEckertTest, BlendsRefuseWhatTheirFiltersWouldHave) {
  const auto sinucyli = [](double w, double phi1, double v) {
    // Captures by value, since the closure runs inside CodeOf after the parameters of the outer
    // lambda are gone.
    return [=] {
      OnSphere(SinuCyliDescriptor(),
               With<SinuCyliDescriptor>({{0, RealValue(w)}, {2, LatitudeValue(phi1)}, {3, RealValue(v)}}));
    };
  };
  const auto homotopy = [](double w, double phi1) {
    return [=] {
      OnSphere(CylindricSinusoidalDescriptor(),
               With<CylindricSinusoidalDescriptor>({{1, RealValue(w)}, {2, LatitudeValue(phi1)}}));
    };
  };
  // Values outside 0 to 1 are refused by the factory itself. They reach it because With puts them
  // in without a filter; NaN is among them because it fails both range comparisons.
  for (double w : {-0.1, 1.5, vrm::Nan}) {
    EXPECT_EQ(CodeOf<ProjectionFactoryError>(sinucyli(w, 30, 1)), 5) << w;
    EXPECT_EQ(CodeOf<ProjectionFactoryError>(homotopy(w, 30)), 5) << w;
  }
  // The stretch multiplies one axis and divides the other, so neither zero nor infinity leaves a
  // usable map.
  for (double v : {0.0, HUGE_VAL, vrm::Nan}) EXPECT_EQ(CodeOf<ProjectionFactoryError>(sinucyli(0.5, 30, v)), 5) << v;
  // At phi1 = 90 degrees cos(phi1) is 0 and the cylindric part has no width.
  EXPECT_EQ(CodeOf<ProjectionError>(sinucyli(0.5, 90, 1)), 2);
  EXPECT_EQ(CodeOf<ProjectionError>(sinucyli(0, -90, 1)), 2);
  // With w = 1 the cylindric part has no weight, so the same parallel is accepted; -1 means that
  // no such error was raised.
  EXPECT_EQ(CodeOf<ProjectionError>(sinucyli(1, 90, 1)), -1);
  EXPECT_EQ(CodeOf<ProjectionError>(homotopy(0.5, 90)), 2);
  // The limits 0 and 1 belong to the range, and a southern standard parallel is as good as a
  // northern one.
  EXPECT_EQ(CodeOf<ProjectionFactoryError>(sinucyli(0, 30, 1)), -1);
  EXPECT_EQ(CodeOf<ProjectionFactoryError>(homotopy(1, -30)), -1);
}

TEST(PseudocylindricsEckertTest, Cabot) {
  const auto inferred = OnSphere<CabotDescriptor>();
  const double k = 1.6757607098383074;
  // k is the ordinate of the pole. The half equator is 4k/3 = 2.23435, so height to width is 3:4.
  EXPECT_NEAR(At(*inferred, 0, 180).x, 4 * k / 3, 1e-15);
  EXPECT_NEAR(At(*inferred, 0, 180).x, 2.2343476, 5e-8);
  EXPECT_NEAR(At(*inferred, 90, 0).y, 1.6757607, 5e-8);
  EXPECT_NEAR(At(*inferred, 90, 180).x, At(*inferred, 0, 180).x / 4, 1e-15);
  const auto pellow = OnSphere(
      CabotDescriptor(), With<CabotDescriptor>({{0, ChoiceValue({"As inferred (3:4)", "As appears in Pellow"}, 1)}}));
  // The other choice changes the proportions and not the product of the two half axes: 2.21712 *
  // 1.68878 and 2.23435 * 1.67576 are both 3.74423.
  EXPECT_NEAR(At(*pellow, 0, 180).x, 2.2171206, 5e-8);
  EXPECT_NEAR(At(*pellow, 90, 0).y, 1.6887814, 5e-8);
  EXPECT_TRUE(NoPointAt(At(*inferred, 0, 540)));
  EXPECT_EQ(At(*inferred, 10, 20, 1).x, At(*inferred, 10, 20).x);
}

// ---- HEALPix ----

TEST(PseudocylindricsEckertTest, HEALPixForward) {
  const auto p = OnSphere<HEALPixDescriptor>();
  const double s = std::sqrt(8 / (3 * kPi));
  // The zone boundary is at asin(2/3), about 41.81 degrees, so 41.8 still falls under the
  // equatorial formula, where x is linear in longitude and y in sin(phi).
  for (double lat : {-41.0, -10.0, 0.0, 25.0, 41.8})
    for (double lon : {-180.0, -30.0, 120.0})
      ExpectPoint(At(*p, lat, lon), lon * kDeg * s, (3 * kPi / 8) * std::sin(lat * kDeg) * s, 1e-15);
  // A pole maps to the tip of its peak; pi lies on the last peak's east flank.
  const double centres[4] = {-135, -45, 45, 135};
  for (int i = 0; i < 4; ++i) {
    ExpectPoint(At(*p, 90, centres[i] + 10), centres[i] * kDeg * s, kPi / 2 * s, 1e-15);
    ExpectPoint(At(*p, -90, centres[i] - 10), centres[i] * kDeg * s, -kPi / 2 * s, 1e-15);
  }
  // Sigma is the width of a peak at this latitude as a share of its base: sqrt(3 * 0.13397) =
  // 0.634. The last peak is centred on 135 degrees, so longitude 180 is drawn at 135 + 45 * 0.634
  // = 163.5 degrees, the value expected below.
  const double sigma = std::sqrt(3 * (1 - std::sin(60 * kDeg)));
  EXPECT_NEAR(At(*p, 60, 180).x, (kPi - (kPi / 4) * (1 - sigma)) * s, 1e-15);
  EXPECT_NEAR(At(*p, 60, -180).x, -(kPi - (kPi / 4) * (1 - sigma)) * s, 1e-15);
  const double phiP = dynamic_cast<const HEALPixEquatorial&>(*p).PolarLatitude();
  // One double past the boundary the polar formula takes over. There sigma is sqrt(3 (1 - 2/3)) =
  // 1, so the two formulas must meet without a step.
  const Vector2 below = (*p)(SphericalCycle(phiP, 1.0)), above = (*p)(SphericalCycle(std::nextafter(phiP, 2.0), 1.0));
  ExpectPoint(above, below.x, below.y, 1e-15);
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(0.5, kPi + 1e-9))));
  // A NaN in the third coordinate alone is enough for the forward to give no point.
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(0.5, 1.0, vrm::Nan, 0))));
  EXPECT_EQ(At(*p, 50, 100, 3).x, At(*p, 50, 100).x);
  // Counts outside 1 to 12 arrive here without HEALPixFilter; the projection falls back to four
  // peaks and does not throw.
  for (uint32_t h : {0u, 13u, 4u})
    EXPECT_EQ(dynamic_cast<const HEALPixEquatorial&>(
                  *OnSphere(HEALPixDescriptor(), With<HEALPixDescriptor>({{0, WholeValue(h)}})))
                  .Peaks(),
              4u)
        << h;
}

TEST(PseudocylindricsEckertTest, HEALPixOutlineNotches) {
  for (uint32_t h : {4u, 1u, 12u}) {
    SCOPED_TRACE(h);
    const auto p = OnSphere(HEALPixDescriptor(), With<HEALPixDescriptor>({{0, WholeValue(h)}}));
    const double phiP = dynamic_cast<const HEALPixEquatorial&>(*p).PolarLatitude();
    const auto curves = OutlineCurves(*p);
    // Three curves per edge, a tip parallel per cap, and four curves per notch.
    ASSERT_EQ(curves.size(), 8 + 8 * (h - 1));
    // The outline is drawn this far inside the domain in longitude and latitude, so that rounding
    // cannot carry a point past the edge or across a seam onto the next peak.
    const double gl = 0x1p-49, gp = 0x1p-47;
    const Vector2 first = (*p)(SphericalCycle(-kPi / 2 + gp, -kPi + gl));
    EXPECT_EQ(curves[0]->F(UnitInterval(0)).x, first.x);
    EXPECT_EQ(curves[0]->F(UnitInterval(0)).y, first.y);
    // The northern notches: the bottom of each reaches the polar latitude at its seam.
    for (uint32_t i = 1; i < h; ++i) {
      const double seam = i * (2 * kPi / h) - kPi;
      // Three curves of the western edge come first, then four for each notch, of which the third
      // is the bottom. For i = 2 the index is 3 + 4 + 2 = 9. The parameter 0.5 is the middle of
      // that curve, which is the seam itself.
      const Vector2 bottom = curves[3 + 4 * (i - 1) + 2]->F(UnitInterval(0.5));
      const Vector2 expected = (*p)(SphericalCycle(phiP, seam));
      ExpectPoint(bottom, expected.x, expected.y, 1e-14);
    }
    // The outline is traced inside the domain: no point of it is lost.
    for (const auto& c : curves) {
      const Vector2 v = c->F(UnitInterval(0.5));
      EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y));
    }
  }
}

TEST(PseudocylindricsEckertTest, HEALPixFilter) {
  const HEALPixFilter filter;
  const struct {
    uint32_t value;
    bool accepted;
    uint32_t corrected;
  } rows[] = {{0, false, 4}, {1, true, 1}, {12, true, 12}, {13, false, 4}, {0xFFFFFFFFu, false, 4}};
  for (const auto& r : rows) {
    // 99 is neither an input nor an expected result, so a Verify that fails to write its
    // correction is noticed. Accepted values have to be written back too.
    uint32_t out = 99;
    EXPECT_EQ(filter.Verify(r.value, &out), r.accepted) << r.value;
    EXPECT_EQ(out, r.corrected) << r.value;
  }
  EXPECT_TRUE(filter == *filter.Clone());
  EXPECT_FALSE(filter == WholeFilter());
  const std::unique_ptr<IPersistable> back = ReadBack([&](PersistOStream& os) { filter.PersistTo(os); });
  ASSERT_NE(dynamic_cast<const HEALPixFilter*>(back.get()), nullptr);
  EXPECT_EQ(MessageOf([] {
              // Writes just the class name and a version above the known one, with no content
              // behind it, so the reader has to stop at the version.
              ReadBack([](PersistOStream& os) { os << ClassID("HEALPixFilter") << PersistObjectVersion(0x3000001); });
            }),
            "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.");
}

// ---- Gall-Bomford and Hölzel ----

TEST(PseudocylindricsEckertTest, GallBomford) {
  const auto p = OnSphere<GallBomfordDescriptor>();
  const auto& g = dynamic_cast<const GallBomfordEquatorial&>(*p);
  EXPECT_NEAR(g.HalfWidth(), kPi / std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(g.PoleOrdinate(), 1 + 1 / std::sqrt(2.0), 1e-15);
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(1.0000001 * g.HalfWidth(), 0))));
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, 1.0000001 * g.PoleOrdinate()))));
  // Inside the bounding box, as 1.3 is below the pole ordinate of 1.7071, yet outside the curved
  // edge, which has drawn in at that height. The two box tests alone would let it through.
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0.99 * g.HalfWidth(), 1.3))));
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(vrm::Nan, 0))));
  RoundTripGrid(*p, 1e-14);
  // The edge comes back at +-pi, and so does the whole outline.
  for (double lon : {-kPi, kPi}) {
    const SphericalCycle back = (*p)((*p)(SphericalCycle(0.3, lon)));
    // Exact: rounding on the way there and back must not leave the edge a hair inside or outside
    // pi.
    EXPECT_EQ(back.lambda, lon);
    EXPECT_NEAR(back.phi, 0.3, 1e-15);
  }
  for (const auto& c : OutlineCurves(*p))
    for (double t = 0; t <= 1; t += 0.125) EXPECT_FALSE(NoLocationAt((*p)(c->F(UnitInterval(t))))) << t;
}

TEST(PseudocylindricsEckertTest, GallBomfordAndHoelzelDomains) {
  const auto gall = OnSphere<GallBomfordDescriptor>(), hoelzel = OnSphere<HoelzelDescriptor>();
  for (const auto& p : {gall, hoelzel}) {
    EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(1.6, 0))));
    EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(0, 3.2))));
    // The cycle shift after the domain test: 90 degrees on cycle 2 is 450.
    const Vector2 v = At(*p, 30, 90, 2);
    EXPECT_NEAR(v.x, 5 * At(*p, 30, 90).x, 1e-14);
  }
  // The latitude at which Hölzel changes from one formula for the width to another. The double
  // below it uses the first, the value itself the second, so the two results must differ, but by
  // less than 1e-5 per radian of longitude.
  const double edge = 1.39634, lambda = 2.5;
  const double cosine = (*hoelzel)(SphericalCycle(std::nextafter(edge, 0.0), lambda)).x;
  const double ellipse = (*hoelzel)(SphericalCycle(edge, lambda)).x;
  EXPECT_NE(cosine, ellipse);
  EXPECT_LT(std::fabs(cosine - ellipse), 1e-5 * lambda);
  // The parallel does not shrink to a point at the pole: a line of 0.323 per radian of longitude
  // remains.
  EXPECT_NEAR((*hoelzel)(SphericalCycle(kPi / 2, 1.0)).x, 0.3230716, 1e-7);
  EXPECT_EQ((*hoelzel)(SphericalCycle(0.4, 1.0)).y, 0.4);
}

// ---- Tobler-Mercator ----

TEST(PseudocylindricsEckertTest, ToblerMercator) {
  const auto p = OnSphere<ToblerMercatorDescriptor>();
  const Vector2 origin = At(*p, 0, 0);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  // x is lambda cos^2(phi), and cos^2(60 degrees) is 1/4. On cycle 1 below, 100 degrees becomes
  // -260 before the same factor applies.
  EXPECT_NEAR(At(*p, 60, 100).x, 100 * kDeg / 4, 1e-15);
  EXPECT_NEAR(At(*p, 60, 100, 1).x, (100 - 360) * kDeg / 4, 1e-14);
  RoundTripGrid(*p, 1e-13);
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(1.01 * At(*p, 50, 180).x, At(*p, 50, 180).y))));
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, vrm::Nan))));
  EXPECT_TRUE(NoPointAt(At(*p, 0, 181)));
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 4u);
  // The Mercator ordinate is infinite at the pole, so the outline stops 2^-46 radians short of it,
  // where y is about ln(2^47) = 32.6.
  const Vector2 top = (*p)(SphericalCycle(kPi / 2 - 0x1p-46, -kPi));
  EXPECT_EQ(curves[1]->F(UnitInterval(0)).y, top.y);

  const ToblerMercatorDescriptor d;
  const auto* box = dynamic_cast<const CornersUserPathSpec*>(d.DefaultAspect()->DefaultBoundary().get());
  ASSERT_NE(box, nullptr);
  // The latitude whose Mercator ordinate is pi, that is atan(sinh(pi)).
  EXPECT_NEAR(box->North().Value(), 85.0511287798066, 1e-12);
  EXPECT_EQ(box->South().Value(), -box->North().Value());
  EXPECT_EQ(box->West().Value(), -180);
  EXPECT_EQ(box->East().Value(), 180);
  // The box is square: its Mercator height is its width.
  EXPECT_NEAR(At(*p, box->North().Value(), 0).y, kPi, 1e-13);
}

// ---- registration ----

TEST(PseudocylindricsEckertTest, CatalogueEntries) {
  const CatalogueRow rows[] = {
      {std::make_shared<KavrayskiyVDescriptor>(), "Kavrayskiy V", "V", "Kavrayskiy", 8, 0},
      {std::make_shared<KavrayskiyVIIDescriptor>(), "Kavrayskiy VII", "VII", "Kavrayskiy", 0, 0},
      {std::make_shared<EckertVIDescriptor>(), "Eckert VI", "VI", "Eckert", 8, 0},
      {std::make_shared<EckertVDescriptor>(), "Eckert V", "V", "Eckert", 0, 0},
      {std::make_shared<EckertIVDescriptor>(), "Eckert IV", "IV", "Eckert", 9, 0},
      {std::make_shared<EckertIIIpIVDescriptor>(), "Eckert III+IV", "III+IV", "Eckert", 0, 0},
      {std::make_shared<EckertIIIDescriptor>(), "Eckert III", "III", "Eckert", 0, 0},
      {std::make_shared<EckertIIDescriptor>(), "Eckert II", "II", "Eckert", 8, 0},
      {std::make_shared<EckertIDescriptor>(), "Eckert I", "I", "Eckert", 0, 0},
      {std::make_shared<HEALPixDescriptor>(), "HEALPix", "HEALPix", "", 8, 1},
      {std::make_shared<CabotDescriptor>(), "Cabot", "Cabot", "", 0, 1},
      {std::make_shared<PolynomialDescriptor>(), "equal-area polynomial", "equal-area polynomial", "", 8, 6},
      {std::make_shared<SinuCyliDescriptor>(), "sinucyli", "sinucyli", "", 0, 4},
      {std::make_shared<ToblerMercatorDescriptor>(), "Tobler-Mercator", "Tobler-Mercator", "", 9, 0},
      {std::make_shared<CylindricSinusoidalDescriptor>(), "simple equal-area homotopy", "simple equal-area homotopy",
       "", 8, 3},
      {std::make_shared<EqualEarthDescriptor>(), "Equal Earth", "Equal Earth", "", 9, 0},
      {std::make_shared<HoelzelDescriptor>(), "H\xC3\xB6lzel", "H\xC3\xB6lzel", "", 0, 0},
      {std::make_shared<GallBomfordDescriptor>(), "Gall-Bomford", "Gall-Bomford", "", 1, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.full);
    const IProjectionDescriptor& d = *r.d;
    const ProjectionFactoryPtr f = ExpectCatalogueEntry(r);
    // Without a factory the rest of the row has nothing to work on; the loop goes on so that the
    // remaining rows are still tested.
    if (!f) continue;
    EXPECT_TRUE(f->DefaultCenter() == OriginCentre());
    EXPECT_TRUE(f->DefaultInterruption()->equal(*IInterruption::NewNil()));
    // A copy outlives its source and keeps an outline of its own.
    std::shared_ptr<IProjection> p = OnSphere(d);
    EXPECT_EQ(p->GetVersion(), 768);
    EXPECT_EQ(p->CycleCount(), 0);
    const std::shared_ptr<IProjection> copy = p->Clone();
    // Taken before the source is released, since the copy is compared with it afterwards.
    const Vector2 expected = (*p)(SphericalCycle(0.5, 1.0));
    p.reset();
    EXPECT_GE(ClosedOutlineCurves(*copy), 2u);
    EXPECT_EQ((*copy)(SphericalCycle(0.5, 1.0)).x, expected.x);
  }
  // Parameters as the catalogue gives them.
  const auto homotopy = CylindricSinusoidalDescriptor().DefaultAspect()->GetDefaultParameters();
  EXPECT_EQ(dynamic_cast<const EnumerationParameterValue&>(*(*homotopy)[0]).GetChoiceName(1), UTF8String("sinusoidal"));
  EXPECT_EQ(dynamic_cast<const LatitudeParameterValue&>(*(*homotopy)[2]).Get().Value(), 30);
  const auto sinucyli = SinuCyliDescriptor().DefaultAspect()->GetDefaultParameters();
  EXPECT_EQ(dynamic_cast<const EnumerationParameterValue&>(*(*sinucyli)[1]).Get(), 1);
  EXPECT_EQ(dynamic_cast<const LatitudeParameterValue&>(*(*sinucyli)[2]).Get().Value(), 29.5);
  EXPECT_EQ((*sinucyli)[2]->GetTitle(), UTF8String("\u03c6\u2081"));
  const auto peaks = HEALPixDescriptor().DefaultAspect()->GetDefaultParameters();
  const auto& h = dynamic_cast<const WholeParameterValue&>(*(*peaks)[0]);
  EXPECT_EQ(h.Get(), 4u);
  // The catalogue's own parameter carries the range filter, unlike the one that WholeValue makes.
  EXPECT_NE(dynamic_cast<const HEALPixFilter*>(h.GetFilter().get()), nullptr);
  EXPECT_EQ(h.GetTitle(), UTF8String("Peaks: 1 \u2264 H \u2264 12"));
}

TEST(PseudocylindricsEckertTest, RegistryNames) {
  ProjectionRegistry registry(PseudocylindricMakers());
  for (const char* name :
       {"Kavrayskiy V", "Kavrayskiy VII", "Eckert VI", "Eckert V", "Eckert IV", "Eckert III+IV", "Eckert III",
        "Eckert II", "Eckert I", "HEALPix", "Cabot", "equal-area polynomial", "sinucyli", "Tobler-Mercator",
        "simple equal-area homotopy", "Equal Earth", "H\xC3\xB6lzel", "Gall-Bomford"})
    EXPECT_EQ(registry.GetProjectionByName(UTF8String(name))->FullName(), UTF8String(name)) << name;
  // A projection may be registered under a second name. Asking for "Hufnagel VIII" finds the
  // projection whose full name is Eckert IV, but its menu entry and family follow the name asked
  // for: VIII under Hufnagel, against IV under Eckert.
  const struct {
    const char* name;
    const char* full;
    const char* menu;
    const char* family;
  } named[] = {{"Hufnagel VIII", "Eckert IV", "VIII", "Hufnagel"},
               {"Bomford modified Gall", "Gall-Bomford", "modified Gall", ""},
               {"Eckert IV", "Eckert IV", "IV", "Eckert"}};
  for (const auto& r : named) ExpectFiledAs(registry, r.name, r.full, r.menu, r.family);
}
