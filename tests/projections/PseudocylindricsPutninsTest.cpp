// Trapezoidal, The Times, Fournier II, Collignon, Nell-Hammer, Nell, Apian II,
// loximuthal, Hatano, McBryde S3, quartic authalic, the Putniṇš projections and
// Craster parabolic: reference values, PROJ grids, edge cases and the catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IPlanePath.h"
#include "MessageOf.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "PseudocylindricsPutnins.h"
#include "ThreadStuff.h"

using namespace pseudocylindrics;
using namespace projection_checks;

namespace {

// Multiplying by this turns degrees into the radians that SphericalCycle and the projections' own
// methods take; 30 * kDeg is 0.5236. At() does without it, because it is handed degrees.
constexpr double kDeg = vrm::toRadians;
const double kNan = vrm::Nan;

// Past the factory's checks, as a stored document reaches a constructor.
template <class T>
std::shared_ptr<T> Direct(std::shared_ptr<const ProjectionParameterArray> parameters) {
  // The pointer keeps the concrete type T, so a test can call XFactor, ParallelScale,
  // JointLatitude and the like without a cast. Whatever T's constructor does about bad parameters
  // is therefore seen undisturbed by the filters of the catalogue.
  return std::make_shared<T>(Sphere(), OriginCentre(), OriginCentre(), std::move(parameters), ProjectionTraitsSet());
}

// Order matters and the title does not: every value is called "Latitude", yet Latitudes({20, 60})
// gives the trapezoidal 20 as its first standard parallel and 60 as its second. Nothing is checked
// here, so poles, NaN and infinities go through as given.
std::shared_ptr<ProjectionParameterArray> Latitudes(std::initializer_list<double> degrees) {
  auto parameters = NoParameters();
  for (double d : degrees)
    parameters->push_back(std::make_shared<LatitudeParameterValue>(UTF8String("Latitude"), vrm::Degrees(d)), true,
                          true);
  return parameters;
}

// The globe below 88 degrees, off the cut.
constexpr ProjGrid kGrid = {88, 8, 175, 25};

}  // namespace

// ---- reference values ----

TEST(PseudocylindricsPutninsTest, ReferenceRows) {
  const double pi = vrm::pi, s3 = 1.7320508075688772;
  // Latitudes and longitudes are in degrees, x and y in radii of the sphere. As an example, the
  // loximuthal on the equator has the factor (0 - pi/6) / ln(tan 45 / tan 60) = 0.5235988 /
  // 0.5493061 = 0.9532003, and times pi that is the 2.99456703 of its second row.
  const struct {
    std::shared_ptr<IProjection> p;
    double lat, lon, x, y, tolerance;
  } rows[] = {
      {OnSphere<LoximuthalDescriptor>(), 30, 180, 2.72069905, 0.52359878, 1e-8},
      {OnSphere<LoximuthalDescriptor>(), 0, 180, 2.99456703, 0, 1e-8},
      {OnSphere<LoximuthalDescriptor>(), 90, 180, 0, pi / 2, 0},
      {OnSphere<LoximuthalDescriptor>(), -90, 180, 0, -pi / 2, 0},
      {OnSphere<CollignonDescriptor>(), 0, 180, 3.5449077, 0, 1e-7},
      {OnSphere<CollignonDescriptor>(), -90, 180, 5.0132565, -0.7341744, 1e-7},
      {OnSphere<CollignonDescriptor>(), 90, 180, 0, std::sqrt(pi), 1e-15},
      {OnSphere<CollignonDescriptor>(), 90, -37, 0, std::sqrt(pi), 1e-15},
      {OnSphere<HatanoDescriptor>(), 45, 180, 2.3218645, 0.8686349, 1e-7},
      {OnSphere<HatanoDescriptor>(), -45, 180, 2.3897896, -0.8613963, 1e-7},
      {OnSphere<HatanoDescriptor>(), 90, 0, 0, 1.3107787, 1e-7},
      {OnSphere<HatanoDescriptor>(), -90, 0, 0, -1.2769220, 1e-7},
      {OnSphere<ApianusIIDescriptor>(), 45, 180, 2.7206990, 0.7853982, 1e-7},
      {OnSphere<ApianusIIDescriptor>(), -90, 180, 0, -pi / 2, 1e-15},
      {OnSphere<NellDescriptor>(), 45, 180, 2.7308253, 0.7399572, 1e-7},
      {OnSphere<NellDescriptor>(), 90, 180, 2.2748068, 1.1060602, 1e-7},
      {OnSphere<NellHammerDescriptor>(), 45, 180, 2.6815171, 0.7423692, 1e-7},
      {OnSphere<NellHammerDescriptor>(), 90, 180, pi / 2, pi - 2, 1e-15},
      {OnSphere<FournierIIDescriptor>(), 45, 180, 2.2214415, 1.1107207, 1e-7},
      {OnSphere<McBrydeS3Descriptor>(), 0, 180, pi, 0, 1e-15},
      {OnSphere<McBrydeS3Descriptor>(), 90, 180, 0.959857374, 1.370721061, 1e-9},
      {OnSphere<McBrydeS3Descriptor>(), 45, 90, pi / (2 * std::sqrt(2.0)), pi / 4, 1e-15},
      {OnSphere<QuarticAuthalicDescriptor>(), 0, 180, pi, 0, 1e-15},
      {OnSphere<QuarticAuthalicDescriptor>(), 90, 180, 0, std::sqrt(2.0), 1e-9},
      {OnSphere<QuarticAuthalicDescriptor>(), 45, 90, 1.2022354598, 0.7653668647, 1e-9},
      {OnSphere<CrasterParabolicDescriptor>(), 0, 180, 3.0699801238, 0, 1e-9},
      {OnSphere<CrasterParabolicDescriptor>(), 90, 180, 0, 1.5349900619, 1e-9},
      {OnSphere<CrasterParabolicDescriptor>(), 45, 90, 1.1236907144, 0.7945693241, 1e-9},
      {OnSphere<TheTimesDescriptor>(), 0, 180, 2.3399210402, 0, 1e-9},
      {OnSphere<TheTimesDescriptor>(), 90, 180, 1.7966140067, 1.7071067812, 1e-9},
      {OnSphere<TheTimesDescriptor>(), 45, 90, 1.1144598598, 0.7071067812, 1e-9},
      // Pointed poles; pole lines half the equator.
      {OnSphere<PutninsP1Descriptor>(), 90, 180, 0, 0.94745 * pi / 2, 1e-15},
      {OnSphere<PutninsP3Descriptor>(), -90, 180, 0, -0.9772050238058398 * pi / 2, 1e-15},
      {OnSphere<PutninsP5Descriptor>(), 90, 180, 0, 1.01346 * pi / 2, 1e-15},
      {OnSphere<PutninsP1PDescriptor>(), 90, 180, 0.94745 * pi / 2, 0.94745 * pi / 2, 1e-15},
      {OnSphere<PutninsP3PDescriptor>(), -90, 180, 0.9772050238058398 * pi / 2, -0.9772050238058398 * pi / 2, 1e-15},
      {OnSphere<PutninsP5PDescriptor>(), 90, 180, 1.01346 * pi / 2, 1.01346 * pi / 2, 1e-15},
      {OnSphere<PutninsP2Descriptor>(), 0, 180, 1.8949 * pi * 0.5, 0, 0},
      {OnSphere<PutninsP2Descriptor>(), 0, -90, -1.8949 * pi / 2 * 0.5, 0, 0},
      {OnSphere<PutninsP2Descriptor>(), 90, 180, 0, 1.71848 * s3 / 2, 1e-6},
      {OnSphere<PutninsP4PDescriptor>(), 90, 0, 0, 3.8832518251113983 * std::sin(std::asin(0.8838834764831844) / 3),
       1e-15},
      {OnSphere<PutninsP6Descriptor>(), 90, 0, 0, 1.5919287632619588, 0},
      {OnSphere<PutninsP6Descriptor>(), -90, 0, 0, -1.5919287632619588, 0},
      {OnSphere<PutninsP6PDescriptor>(), 90, 0, 0, 1.3926537197749482, 0},
      {OnSphere<PutninsP6PDescriptor>(), -90, 0, 0, -1.3926537197749482, 0},
      {OnSphere<PutninsP6Descriptor>(), 0, 180, 1.01346 * pi, 0, 0},
      {OnSphere<PutninsP6PDescriptor>(), 0, 180, 2 * 0.44329 * pi, 0, 0},
  };
  for (const auto& r : rows) {
    const Vector2 v = At(*r.p, r.lat, r.lon);
    // The added 1e-16 is smaller than the gap between neighbouring doubles from 0.5 upwards, so a
    // row with tolerance 0 still demands the exact value there. It only lets a coordinate that
    // should be zero carry a trace of rounding.
    EXPECT_NEAR(v.x, r.x, r.tolerance + 1e-16) << typeid(*r.p).name() << " " << r.lat << " " << r.lon;
    EXPECT_NEAR(v.y, r.y, r.tolerance + 1e-16) << typeid(*r.p).name() << " " << r.lat << " " << r.lon;
  }
  // The sign of y follows phi's sign bit.
  EXPECT_TRUE(std::signbit(At(*OnSphere<PutninsP6Descriptor>(), -0.0, 10).y));
  // Nell-Hammer's series near the equator.
  EXPECT_EQ((*OnSphere<NellHammerDescriptor>())(SphericalCycle(0.0005, 1)).y, 0.0004999999895833331);
}

// ---- PROJ grids ----

TEST(PseudocylindricsPutninsTest, AgainstProj) {
  // The P3 pair uses the factor 0.97720502 where PROJ has 0.79788456. The quotient is 1.2247449,
  // the square root of 1.5, and PROJ's results are scaled by it before the comparison.
  const double sqrt15 = std::sqrt(1.5);
  ExpectProjGrid(*OnSphere<PutninsP1Descriptor>(), "+proj=putp1 +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<PutninsP2Descriptor>(), "+proj=putp2 +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<CrasterParabolicDescriptor>(), "+proj=crast +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<QuarticAuthalicDescriptor>(), "+proj=qua_aut +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<CollignonDescriptor>(), "+proj=collg +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<HatanoDescriptor>(), "+proj=hatano +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<NellDescriptor>(), "+proj=nell +R=1", 1e-10, kGrid);
  ExpectProjGrid(*OnSphere<NellHammerDescriptor>(), "+proj=nell_h +R=1", 1e-10, kGrid);
  // PROJ scales P3 and P3´ by sqrt(2/pi), rounded to 0.79788456 (1e-10 relative), and
  // measures the loximuthal's y from its origin.
  ExpectProjGrid(*OnSphere<PutninsP3Descriptor>(), "+proj=putp3 +R=1", 5e-9, kGrid, sqrt15);
  ExpectProjGrid(*OnSphere<PutninsP3PDescriptor>(), "+proj=putp3p +R=1", 5e-9, kGrid, sqrt15);
  // The last two arguments are the scale, here 1, and the shift in y. At latitude 30 PROJ's y is 0
  // while this projection gives 0.5235988, so the two differ by 30 degrees in radians everywhere.
  ExpectProjGrid(*OnSphere<LoximuthalDescriptor>(), "+proj=loxim +R=1 +lat_1=30", 1e-10, kGrid, 1, 30 * kDeg);
  // PROJ's constants are rounded.
  ExpectProjGrid(*OnSphere<PutninsP4PDescriptor>(), "+proj=putp4p +R=1", 1e-8, kGrid);
  ExpectProjGrid(*OnSphere<PutninsP5Descriptor>(), "+proj=putp5 +R=1", 1e-8, kGrid);
  ExpectProjGrid(*OnSphere<PutninsP5PDescriptor>(), "+proj=putp5p +R=1", 1e-8, kGrid);
  ExpectProjGrid(*OnSphere<TheTimesDescriptor>(), "+proj=times +R=1", 5e-6, kGrid);
  // PROJ's k factor 2.1471437 for P6's 2.14714 moves p by dk / f'(p), and f' vanishes
  // at the pole: 3e-5 at 80 degrees, 1.5e-4 at 88.
  ExpectProjGrid(*OnSphere<PutninsP6Descriptor>(), "+proj=putp6 +R=1", 2e-5, {72, 8, 175, 25});
  // P6 is compared twice so that the loose bound needed near the pole does not hide an error lower
  // down: 2e-5 holds up to 72 degrees, and 2e-4 leaves room for the 1.5e-4 expected at 88. P6´
  // needs no such split, as its function still climbs at the pole.
  ExpectProjGrid(*OnSphere<PutninsP6Descriptor>(), "+proj=putp6 +R=1", 2e-4, kGrid);
  ExpectProjGrid(*OnSphere<PutninsP6PDescriptor>(), "+proj=putp6p +R=1", 2e-5, kGrid);
}

// ---- loximuthal ----

TEST(PseudocylindricsPutninsTest, LoximuthalSeriesPolesAndFallback) {
  // The origin is 30 degrees north, so the factor is not symmetric about the equator and the two
  // poles have to be tested separately.
  const auto p = Direct<LoximuthalEquatorial>(Latitudes({30}));
  const double phi1 = 30 * kDeg;
  // At the origin the quotient of latitude difference and logarithm is 0 / 0. Its limit is the
  // cosine of the origin, so XFactor must not evaluate the quotient there; a NaN would wipe out
  // the whole parallel.
  EXPECT_NEAR(p->XFactor(phi1), std::cos(phi1), 2e-16);
  EXPECT_NEAR(p->XFactor(0), 0.953200289, 1e-9);
  // Both sides of the series' threshold agree with the general formula.
  const double series = p->XFactor(phi1 + 1e-7), general = p->XFactor(phi1 + 2e-6);
  // Close to the origin the factor is about cos phi1 - e * sin(phi1) / 2, which for 30 degrees is
  // 0.866025404 - 0.25 e. An offset of 1e-7 gives 0.866025379 and one of 2e-6 gives 0.866024904,
  // so the two expected values differ by the true slope and not by a step between the formulas.
  EXPECT_NEAR(series, 0.866025379, 1e-9);
  EXPECT_NEAR(general, 0.866024904, 1e-9);
  // The general formula in extended precision, where doubles lose digits to cancellation.
  for (double e : {1e-7, -1e-7, 9.9e-7, -9.9e-7}) {
    // The origin is taken from the double phi1 and not recomputed in long double, so both sides
    // work from the same latitude. A more exact pi/6 would shift the small difference e, which is
    // what is being tested.
    const long double quarter = 0.785398163397448309616L, origin = phi1, phi = origin + e;
    const long double exact = (phi - origin) / std::log(std::tan(quarter + phi / 2) / std::tan(quarter + origin / 2));
    // The bound leaves room for a term of the order of e squared, which is about 1e-12 at the
    // largest offset of 9.9e-7.
    EXPECT_NEAR(p->XFactor(phi1 + e), double(exact), 2e-12) << e;
  }
  // 89.95 degrees is 0.00087 radians from the pole, inside the 0.001 where the pole series takes
  // over. North the factor is 1.04633 / 7.1878 = 0.14557; south the distance from the origin is
  // twice as long, and -2.09352 / -8.2865 gives 0.25264.
  EXPECT_NEAR(p->XFactor(89.95 * kDeg), 0.1455696, 1e-7);
  EXPECT_NEAR(p->XFactor(-89.95 * kDeg), 0.2526452, 1e-7);
  // The logarithm grows without bound towards a pole, so the factor falls to zero and all
  // meridians meet in a point. Exactly 0 is required, which the reference rows for latitudes 90
  // and -90 rely on too.
  EXPECT_EQ(p->XFactor(vrm::piHalf), 0);
  EXPECT_EQ(p->XFactor(-vrm::piHalf), 0);
  // The pole series meets the general formula at its threshold.
  const double edge = vrm::piHalf - 0.001;
  EXPECT_NEAR(p->XFactor(std::nextafter(edge, 0.0)), p->XFactor(edge), 1e-9);

  // Either pole, beyond it or no number falls back to 30 degrees; so does another value class.
  const double thirty = vrm::pi * 0.16666666666666666;
  // The catalogue's filter already refuses 90, -90 and NaN, but a constructor reached directly has
  // only its own check. An origin at a pole would put an infinite logarithm into the quotient for
  // every latitude, hence the second expectation that an ordinary latitude still gives a finite
  // factor.
  for (double d : {90.0, -90.0, -95.0, 120.0, kNan, HUGE_VAL}) {
    const auto q = Direct<LoximuthalEquatorial>(Latitudes({d}));
    EXPECT_EQ(q->LatitudeOfOrigin(), thirty) << d;
    EXPECT_TRUE(std::isfinite(q->XFactor(0.2))) << d;
  }
  // The title is the right one and 10 would be a usable latitude, but the value is not a
  // LatitudeParameterValue. The class decides, so the 10 is ignored and 30 is used.
  auto other = NoParameters();
  other->push_back(std::make_shared<RealParameterValue>(UTF8String("Latitude of origin"), 10.0), true, true);
  EXPECT_EQ(Direct<LoximuthalEquatorial>(other)->LatitudeOfOrigin(), thirty);
  // An origin one degree short of the pole is kept as it is; the fallback is not a general limit
  // on high latitudes.
  EXPECT_EQ(Direct<LoximuthalEquatorial>(Latitudes({-89}))->LatitudeOfOrigin(), -89 * kDeg);
  EXPECT_NEAR(Direct<LoximuthalEquatorial>(Latitudes({-30}))->XFactor(-30 * kDeg), std::cos(30 * kDeg), 2e-16);
}

// ---- the forward conventions ----

TEST(PseudocylindricsPutninsTest, DomainCheckedAndWrappingForwards) {
  // These three answer a position off the globe with no point instead of wrapping it. Longitude
  // 200 is refused while -160, the same meridian, is projected.
  for (const auto& p :
       {OnSphere<HatanoDescriptor>(), OnSphere<PutninsP6Descriptor>(), OnSphere<PutninsP6PDescriptor>()}) {
    SCOPED_TRACE(typeid(*p).name());
    EXPECT_TRUE(NoPointAt(At(*p, 45, 200)));
    EXPECT_TRUE(NoPointAt(At(*p, 91, 0)));
    EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(0.5, 0.5, kNan, 0))));
    const Vector2 v = At(*p, 45, -160);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    // The cycle shift still applies: x is proportional to the shifted longitude.
    EXPECT_NEAR(At(*p, 45, 90, 1).x, -3 * At(*p, 45, 90).x, 1e-14);
  }
  // The others wrap: 200 degrees is -160.
  for (const auto& p :
       {OnSphere<PutninsP1Descriptor>(), OnSphere<NellDescriptor>(), OnSphere<LoximuthalDescriptor>(),
        OnSphere<TrapezoidalDescriptor>(), OnSphere<CollignonDescriptor>(), OnSphere<McBrydeS3Descriptor>()}) {
    SCOPED_TRACE(typeid(*p).name());
    // Wrapping and cycle shift are separate steps here as well: 200 is brought back to -160, but
    // the -270 that comes from a shift must stay as it is, or all cycles would be drawn on top of
    // each other.
    EXPECT_NEAR(At(*p, 45, 200).x, At(*p, 45, -160).x, 1e-14);
    EXPECT_NEAR(At(*p, 45, 90, 1).x, -3 * At(*p, 45, 90).x, 1e-14);
    EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(kNan, 1))));
  }
  // Apian II has no abscissa beyond the pole; the quartic authalic still evaluates there.
  EXPECT_TRUE(std::isnan(At(*OnSphere<ApianusIIDescriptor>(), 100, 10).x));
  EXPECT_TRUE(std::isfinite(At(*OnSphere<QuarticAuthalicDescriptor>(), 100, 10).x));
}

// ---- Putniṇš ----

TEST(PseudocylindricsPutninsTest, PutninsConstants) {
  // The constants are compared exactly, because a change in the last digits moves every projected
  // point a little without making any single test of shape fail clearly.
  const auto p2 = Direct<PutninsP2Equatorial>(NoParameters());
  EXPECT_EQ(p2->ThetaFactor(), 1.2283696986087567);
  EXPECT_EQ(p2->Tolerance(), 1.0536712127723509e-08);
  const auto p6 = Direct<PutninsP6Equatorial>(NoParameters());
  const auto p6p = Direct<PutninsP6PEquatorial>(NoParameters());
  EXPECT_EQ(p6->Tolerance(), 1.0536712127723509e-08);
  EXPECT_EQ(p6->PoleValue(), 1.7320508075688772);
  // This is sqrt 3 divided by pi/2. Multiplied by the latitude it gives 0 at the equator and
  // PoleValue at the pole, which puts the first guess for p at the right end values.
  EXPECT_EQ(p6->GuessFactor(), 1.1026577908435842);
  EXPECT_EQ(p6p->Tolerance(), p6->Tolerance());
  EXPECT_EQ(p6p->PoleValue(), p6->PoleValue());
  EXPECT_EQ(p6p->GuessFactor(), p6->GuessFactor());
  // Both functions start at -k.
  EXPECT_EQ(P6Func(0.7)(0), -0.7);
  EXPECT_EQ(P6PFunc(0.7)(0), -0.7);
  // With k = 0 the value at sqrt 3 is 4 * sqrt 3 - ln(2 + sqrt 3) = 6.9282032 - 1.3169579 =
  // 5.6112453.
  EXPECT_NEAR(P6PFunc(0)(1.7320508075688772), 5.611245333350692, 1e-14);
}

// P6 and P6´ have no closed formula for p, so it is searched for at each latitude. The test walks
// from pole to pole to show that the search never fails and never lets a parallel slip behind its
// neighbour.
TEST(PseudocylindricsPutninsTest, PutninsP6RootsEverywhere) {
  // Within 0.0739 degrees of the pole P6´ has no root: p is sqrt 3 and the pole line is
  // reached continuously. Elsewhere every latitude finds its root.
  const auto p6 = OnSphere<PutninsP6Descriptor>(), p6p = OnSphere<PutninsP6PDescriptor>();
  const double pole = 1.3926537197749482;
  // These latitudes lie 0.07 degrees or less from the pole, within the 0.0739 where p is held at
  // sqrt 3, so they share exactly the y of the pole line. 89.9 is 0.1 degrees away and has to stay
  // just below it.
  for (double d : {89.93, 89.99, 89.9999999}) EXPECT_EQ(At(*p6p, d, 10).y, pole) << d;
  EXPECT_LT(At(*p6p, 89.9, 10).y, pole);
  EXPECT_NEAR(At(*p6p, 89.9, 10).y, pole, 1e-3);
  for (const auto* p : {p6.get(), p6p.get()}) {
    double previous = -HUGE_VAL;
    for (int i = -9000; i <= 9000; ++i) {
      const Vector2 v = (*p)(SphericalCycle(i * 0.01 * kDeg, 3.0));
      // A fatal assertion, since a NaN stored in previous would make all later comparisons fail
      // and bury the latitude that caused it.
      ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << i;
      // Not strictly greater, because the steps from 89.93 to 90 degrees all give the same y on
      // P6´. A decrease would mean that the map folds over itself there.
      EXPECT_GE(v.y, previous) << i;
      previous = v.y;
    }
  }
}

// No latitude short of a pole reaches P6's pole point, yet the pole rows invert to the poles.
TEST(PseudocylindricsPutninsTest, PutninsP6PoleRowsInvertToThePoles) {
  const auto p6 = OnSphere<PutninsP6Descriptor>();
  // The factor 2.14714 is about 3.7e-6 less than the function's value at sqrt 3, and the function
  // is flat at that point. The small shortfall therefore keeps p about 0.002 below sqrt 3 and y
  // about 0.0019 below the pole point. A search over ordinary latitudes cannot close this gap, so
  // the inverse must treat the pole by itself.
  EXPECT_LT(At(*p6, 89.9999999, 10).y, 1.5919287632619588 - 1e-3);
  for (double pole : {90.0, -90.0})
    for (double lambda : {-180.0, -30.0, 0.0, 120.0, 180.0}) {
      // The call with a Vector2 is the inverse of the call with a SphericalCycle. All longitudes
      // of the pole meet in one point on P6, so the one that went in cannot be recovered and 0 is
      // returned for it.
      const SphericalCycle back = (*p6)(At(*p6, pole, lambda));
      EXPECT_EQ(back.phi, pole * kDeg) << pole << " " << lambda;
      EXPECT_EQ(back.lambda, 0) << pole << " " << lambda;
    }
}

// P6´'s pole line, onto which the parallels above 89.926 degrees collapse, inverts to the pole at
// its own longitude ((-90, 0.001) came back at -89.926); below the line the search is kept.
TEST(PseudocylindricsPutninsTest, PutninsP6PPoleLineInvertsToThePole) {
  // Unlike P6, this projection draws the pole as a line, and x along it still tells the longitude.
  // Several latitudes share that line, so the inverse has to choose one, and it chooses the pole.
  const auto p6p = OnSphere<PutninsP6PDescriptor>();
  for (double pole : {90.0, -90.0})
    for (double lambda : {-180.0, -30.0, 0.0, 0.001, 120.0, 180.0}) {
      const SphericalCycle back = (*p6p)(At(*p6p, pole, lambda));
      EXPECT_EQ(back.phi, pole * kDeg) << pole << " " << lambda;
      EXPECT_NEAR(back.lambda, lambda * kDeg, 1e-15) << pole << " " << lambda;
    }
  // 89.9 is just short of the 89.926 degrees where the parallels start to collapse, so the point
  // still has a latitude of its own and must not be snapped to the pole.
  const SphericalCycle below = (*p6p)(At(*p6p, -89.9, 10));
  EXPECT_NEAR(below.phi, -89.9 * kDeg, 1e-9);
  // Beyond the line's ends nothing.
  EXPECT_TRUE(std::isnan((*p6p)(Vector2(1.4, 1.3926537197749482)).phi));
}

// The search for p watches the cancel flag of the calling thread. Throwing also clears the flag,
// so one request stops one calculation and the next call on the same projection works again.
TEST(PseudocylindricsPutninsTest, PutninsP6PassesCancellation) {
  volatile bool flag = false;
  volatile bool* const previous = get_current_thread_cancel_flag_address();
  set_current_thread_cancel_flag_address(&flag);
  for (const auto& p : {OnSphere<PutninsP6Descriptor>(), OnSphere<PutninsP6PDescriptor>()}) {
    flag = true;
    EXPECT_THROW(At(*p, 30, 10), cancel_exception);
    EXPECT_FALSE(flag);
    EXPECT_NO_THROW(At(*p, 30, 10));
  }
  // The thread would otherwise keep the address of a local variable that is gone after this test,
  // and later tests on it would read that memory. The checks above catch what the calls throw and
  // do not return early, so this line is reached even when they fail.
  set_current_thread_cancel_flag_address(previous);
}

// At the poles the auxiliary angle reaches pi/3, the end of its range, where a root search can
// easily step outside or stall.
TEST(PseudocylindricsPutninsTest, PutninsP2AtThePoles) {
  const auto p = OnSphere<PutninsP2Descriptor>();
  for (double d : {90.0, -90.0, 89.0}) {
    const Vector2 v = At(*p, d, 180);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << d;
  }
  // x depends on cos theta - 0.5, which is zero at pi/3, so all that remains is the error of the
  // search, multiplied by 1.8949 * pi * sin(pi/3), about 5.2. For y the factor is only about 0.86,
  // which is why its bound can be tighter.
  EXPECT_NEAR(At(*p, -90, 180).x, 0, 1e-6);
  EXPECT_NEAR(At(*p, -90, 180).y, -1.71848 * std::sin(vrm::pi / 3), 1e-8);
}

// ---- McBryde S3 ----

TEST(PseudocylindricsPutninsTest, McBrydeS3Joint) {
  const auto p = Direct<McBrydeS3Equatorial>(NoParameters());
  const double joint = p->JointLatitude();
  // About 55.85 degrees. The joint itself belongs to the sinusoidal part, and the other formula
  // starts with the next double towards the pole.
  EXPECT_EQ(joint, 0.9747663872388331);
  for (double sign : {1.0, -1.0}) {
    const Vector2 at = (*p)(SphericalCycle(sign * joint, 2.0));
    EXPECT_EQ(at.y, sign * joint);  // the sinusoidal
    EXPECT_EQ(at.x, 2.0 * std::cos(joint));
    // The second argument sets the direction of the step: towards 2 in the north and towards -2 in
    // the south, so it leads away from the equator in both hemispheres.
    const Vector2 above = (*p)(SphericalCycle(std::nextafter(sign * joint, sign * 2), 2.0));
    EXPECT_NE(above.y, at.y);
    // The step in y must point towards the pole and stay between 1.5e-8 and 4.5e-8. A step the
    // other way would make the parallels overlap at the joint.
    EXPECT_NEAR(above.y - at.y, sign * 3e-8, 1.5e-8);
    // The two abscissas differ by 1.2e-5 relative at the joint.
    EXPECT_NEAR(above.x, at.x, 2e-5 * at.x);
  }
  EXPECT_NEAR(At(*p, -90, 180).y, -1.370721061, 1e-9);
}

// ---- trapezoidal ----

TEST(PseudocylindricsPutninsTest, TrapezoidalParallelScale) {
  // With both parallels on one side of the equator the scale is linear in the absolute latitude
  // and equals the cosine at each parallel. From 20 to 60 degrees it falls from 0.93969 to 0.5, or
  // 0.010992 per degree.
  const auto defaults = Direct<TrapezoidalEquatorial>(Latitudes({20, 60}));
  EXPECT_NEAR(defaults->ParallelScale(20 * kDeg), std::cos(20 * kDeg), 1e-15);
  EXPECT_NEAR(defaults->ParallelScale(60 * kDeg), 0.5, 1e-15);
  EXPECT_NEAR(defaults->ParallelScale(-20 * kDeg), std::cos(20 * kDeg), 1e-15);
  const double m90 = defaults->ParallelScale(vrm::piHalf);
  EXPECT_NEAR(m90, 0.170, 1e-3);
  EXPECT_NEAR(At(*defaults, 90, 180).x, m90 * vrm::pi, 1e-15);
  EXPECT_EQ(ClosedOutlineCurves(*defaults), 6u);

  // Across the equator: linear in phi, not mirrored.
  const auto across = Direct<TrapezoidalEquatorial>(Latitudes({-20, 60}));
  const double a = across->ParallelScale(-20 * kDeg), b = across->ParallelScale(60 * kDeg);
  EXPECT_NEAR(a, std::cos(20 * kDeg), 1e-15);
  EXPECT_NEAR(b, 0.5, 1e-15);
  // 20 degrees is the midpoint between -20 and 60, so the scale is the mean of both cosines,
  // (0.93969 + 0.5) / 2 = 0.71985. Mirroring would have given cos 20 here and made it impossible
  // to be true to scale at both parallels.
  EXPECT_NEAR(across->ParallelScale(20 * kDeg), (a + b) / 2, 1e-15);
  // Both southern: mirrored, and true on both.
  const auto south = Direct<TrapezoidalEquatorial>(Latitudes({-60, -20}));
  EXPECT_NEAR(south->ParallelScale(-60 * kDeg), 0.5, 1e-15);
  EXPECT_NEAR(south->ParallelScale(20 * kDeg), std::cos(20 * kDeg), 1e-15);

  // Equal standard parallels: x = cos phi1 lambda everywhere.
  const auto equal = Direct<TrapezoidalEquatorial>(Latitudes({40, 40}));
  // The slope between two equal parallels would be 0 / 0, so the scale has to be taken as
  // constant. The pole is included because a NaN or a leftover slope would show most clearly
  // there.
  for (double d : {-80.0, 0.0, 40.0, 90.0}) EXPECT_EQ(At(*equal, d, 100).x, std::cos(40 * kDeg) * 100 * kDeg) << d;

  // Short arrays and other value classes keep the defaults; a non-finite parallel is refused.
  for (const auto& parameters : {NoParameters(), Latitudes({10})}) {
    const auto p = Direct<TrapezoidalEquatorial>(parameters);
    EXPECT_EQ(p->StandardParallel1(), 20 * vrm::toRadians);
    EXPECT_EQ(p->StandardParallel2(), 60 * vrm::toRadians);
  }
  // Once there are two entries each is judged by itself. The first is a latitude and is kept as 10
  // degrees; the second is of another class, so only that one goes back to its default of 60.
  auto mixed = Latitudes({10});
  mixed->push_back(std::make_shared<RealParameterValue>(UTF8String("Standard parallel 2"), 30.0), true, true);
  EXPECT_EQ(Direct<TrapezoidalEquatorial>(mixed)->StandardParallel1(), 10 * vrm::toRadians);
  EXPECT_EQ(Direct<TrapezoidalEquatorial>(mixed)->StandardParallel2(), 60 * vrm::toRadians);
  for (const auto& bad : {Latitudes({kNan, 60}), Latitudes({20, HUGE_VAL}), Latitudes({-HUGE_VAL, 60})})
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { Direct<TrapezoidalEquatorial>(bad); }), 5);
  // The same refusal must come out when the projection is made through the descriptor, so a caller
  // sees one error code whichever way the parameter arrived.
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([] { OnSphere(TrapezoidalDescriptor(), Latitudes({kNan, 60})); }), 5);
}

// ---- equal area ----

TEST(PseudocylindricsPutninsTest, AuthalicClassesKeepArea) {
  // Rounded published constants leave Hatano, P2, P6 and P6´ a few millionths off.
  const struct {
    std::shared_ptr<IProjection> p;
    double tolerance;
  } rows[] = {{OnSphere<CollignonDescriptor>(), 1e-7},       {OnSphere<NellHammerDescriptor>(), 1e-7},
              {OnSphere<NellDescriptor>(), 1e-7},            {OnSphere<HatanoDescriptor>(), 5e-6},
              {OnSphere<McBrydeS3Descriptor>(), 1e-7},       {OnSphere<QuarticAuthalicDescriptor>(), 1e-7},
              {OnSphere<PutninsP2Descriptor>(), 5e-6},       {OnSphere<PutninsP4PDescriptor>(), 1e-7},
              {OnSphere<PutninsP6PDescriptor>(), 1e-5},      {OnSphere<PutninsP6Descriptor>(), 1e-5},
              {OnSphere<CrasterParabolicDescriptor>(), 1e-7}};
  for (const auto& [p, tolerance] : rows) {
    EXPECT_TRUE(p->IsAuthalic()) << typeid(*p).name();
    // 62 lies beyond the McBryde S3 joint at 55.85 degrees and 30 below it, so both of its
    // formulas are measured. The southern latitudes matter for Hatano, whose two hemispheres use
    // different curves.
    ExpectEqualArea(*p, typeid(*p).name(), {-70, -35, 5, 30, 62}, {-150, -20, 100}, tolerance);
  }
}

// ---- catalogue ----

TEST(PseudocylindricsPutninsTest, CatalogueEntries) {
  using Names = std::vector<const char*>;
  const struct {
    std::shared_ptr<IProjectionDescriptor> d;
    const char* menu;
    const char* family;
    // The rows with 8 are exactly the projections measured in AuthalicClassesKeepArea; a new
    // equal-area entry belongs in both tables.
    unsigned traits;
    // Both lists run in parallel and must have the same length, since the loop below reads them
    // with one index. The first moniker also has to be the full name.
    Names monikers, menuMonikers;
    std::size_t curves;  // 2 pointed poles, 4 pole lines, else its own outline
  } rows[] = {
      {std::make_shared<TrapezoidalDescriptor>(), "trapezoidal", "", 0, {"trapezoidal"}, {"trapezoidal"}, 6},
      {std::make_shared<TheTimesDescriptor>(), "The Times", "", 0, {"The Times"}, {"The Times"}, 4},
      {std::make_shared<FournierIIDescriptor>(), "Fournier II", "", 0, {"Fournier II"}, {"Fournier II"}, 2},
      {std::make_shared<CollignonDescriptor>(), "Collignon", "", 8, {"Collignon"}, {"Collignon"}, 3},
      {std::make_shared<NellHammerDescriptor>(), "Nell-Hammer", "", 8, {"Nell-Hammer"}, {"Nell-Hammer"}, 4},
      {std::make_shared<NellDescriptor>(), "Nell", "", 8, {"Nell"}, {"Nell"}, 4},
      {std::make_shared<ApianusIIDescriptor>(), "Apian II", "", 0, {"Apian II", "Apianus II"},
       {"Apian II", "Apianus II"}, 2},
      {std::make_shared<LoximuthalDescriptor>(), "loximuthal", "", 0, {"loximuthal"}, {"loximuthal"}, 6},
      {std::make_shared<HatanoDescriptor>(), "Hatano", "", 8, {"Hatano asymmetric"}, {"Hatano"}, 4},
      {std::make_shared<McBrydeS3Descriptor>(), "McBryde S3", "", 8, {"McBryde S3"}, {"McBryde S3"}, 4},
      {std::make_shared<QuarticAuthalicDescriptor>(), "quartic authalic", "", 8, {"quartic authalic"},
       {"quartic authalic"}, 2},
      {std::make_shared<PutninsP1Descriptor>(), "P1", "Putniṇš", 0, {"Putniṇš P1"}, {"P1"}, 2},
      {std::make_shared<PutninsP3Descriptor>(), "P3", "Putniṇš", 0, {"Putniṇš P3"}, {"P3"}, 2},
      {std::make_shared<PutninsP5Descriptor>(), "P5", "Putniṇš", 0, {"Putniṇš P5"}, {"P5"}, 2},
      {std::make_shared<PutninsP3PDescriptor>(), "P3´", "Putniṇš", 0, {"Putniṇš P3´"}, {"P3´"}, 4},
      {std::make_shared<PutninsP5PDescriptor>(), "P5´", "Putniṇš", 0, {"Putniṇš P5´"}, {"P5´"}, 4},
      {std::make_shared<PutninsP2Descriptor>(), "P2", "Putniṇš", 8, {"Putniṇš P2"}, {"P2"}, 4},
      {std::make_shared<PutninsP4PDescriptor>(), "P4´", "Putniṇš", 8, {"Putniṇš P4´"}, {"P4´"}, 4},
      {std::make_shared<PutninsP6PDescriptor>(), "P6´", "Putniṇš", 8, {"Putniṇš P6´"}, {"P6´"}, 4},
      {std::make_shared<PutninsP6Descriptor>(), "P6", "Putniṇš", 8, {"Putniṇš P6"}, {"P6"}, 2},
      {std::make_shared<CrasterParabolicDescriptor>(), "Craster parabolic", "", 8,
       {"Craster parabolic", "Putniṇš/Putniṇš P4"}, {"Craster parabolic", "P4"}, 2},
      {std::make_shared<PutninsP1PDescriptor>(), "P1´", "Putniṇš", 0, {"Putniṇš P1´"}, {"P1´"}, 4},
  };
  for (const auto& r : rows) {
    const IProjectionDescriptor& d = *r.d;
    const std::string full = d.FullName().c_str();
    SCOPED_TRACE(full);
    // The number of parameters is derived from the name and not stored in the row, so a further
    // projection with parameters has to be added here.
    const std::size_t parameters = full == "trapezoidal" ? 2 : full == "loximuthal" ? 1 : 0;
    EXPECT_TRUE(*d.ProjectionClass() == *NewPseudocylindric());
    const ProjectionFactoryPtr f = ExpectCatalogueEntry(d, r.monikers[0], r.menu, r.family, r.traits, parameters);
    // Without a factory the remaining checks would dereference null. Going on to the next row
    // still lets the others be tested.
    if (!f) continue;
    EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Equatorial);
    EXPECT_EQ(f->GetVersion(), 0);
    EXPECT_EQ(f->DefaultPolicy(), 0u);
    // Fatal, because the loop indexes the expected lists and a wrong count would otherwise read
    // past their end or leave names unchecked.
    ASSERT_EQ(f->GetMonikerCount(), r.monikers.size());
    for (std::size_t i = 0; i < r.monikers.size(); ++i) {
      EXPECT_EQ(f->GetMoniker(i), UTF8String(r.monikers[i]));
      EXPECT_EQ(f->GetMenuMoniker(i), UTF8String(r.menuMonikers[i]));
    }
    // McBryde S3 is the one entry that comes interrupted by default, and its centre then lies at
    // longitude -180 instead of 0.
    const bool mcBryde = full == "McBryde S3";
    EXPECT_TRUE(f->DefaultCenter() ==
                ProjectionCenter(vrm::Latitude(0), vrm::Longitude(mcBryde ? -vrm::pi : 0), vrm::Radians(0)));
    EXPECT_TRUE(
        f->DefaultInterruption()->equal(*(mcBryde ? IInterruption::NewMcBryde() : IInterruption::NewNil())));

    std::shared_ptr<IProjection> p = OnSphere(d);
    EXPECT_EQ(p->GetVersion(), 768);
    EXPECT_EQ(p->CycleCount(), 0);
    // None of these classes offers an inverse formula, so the round trip at the end of the loop
    // exercises the general numerical search.
    EXPECT_FALSE(p->HasInverse());
    EXPECT_EQ(ClosedOutlineCurves(*p), r.curves);
    // A copy outlives its source, with an outline of its own.
    const std::shared_ptr<IProjection> copy = p->Clone();
    // Taken while the source still exists, so that the copy is compared with the original's result
    // after the source has been released.
    const Vector2 expected = At(*p, 25, 60);
    p.reset();
    EXPECT_EQ(ClosedOutlineCurves(*copy), r.curves);
    EXPECT_EQ(At(*copy, 25, 60).x, expected.x);
    // The numerical inverse brings points back.
    RoundTripGrid(*copy, 1e-7);
  }
}

TEST(PseudocylindricsPutninsTest, CatalogueParameters) {
  const TrapezoidalDescriptor trapezoidal;
  const auto& tp = *trapezoidal.DefaultAspect()->GetDefaultParameters();
  const auto& parallel1 = dynamic_cast<const LatitudeParameterValue&>(*tp[0]);
  const auto& parallel2 = dynamic_cast<const LatitudeParameterValue&>(*tp[1]);
  EXPECT_EQ(parallel1.GetTitle(), UTF8String("Standard parallel 1"));
  EXPECT_EQ(parallel2.GetTitle(), UTF8String("Standard parallel 2"));
  // Each parameter has a filter object of its own, so changing one cannot affect the other.
  EXPECT_NE(parallel1.GetFilter().get(), parallel2.GetFilter().get());
  const auto trapezoid = std::dynamic_pointer_cast<TrapezoidalEquatorial>(OnSphere(trapezoidal));
  EXPECT_EQ(trapezoid->StandardParallel1(), 20 * vrm::toRadians);
  EXPECT_EQ(trapezoid->StandardParallel2(), 60 * vrm::toRadians);
  const LoximuthalDescriptor loximuthal;
  const auto& lp = *loximuthal.DefaultAspect()->GetDefaultParameters();
  const auto& origin = dynamic_cast<const LatitudeParameterValue&>(*lp[0]);
  EXPECT_EQ(origin.GetTitle(), UTF8String("Latitude of origin"));
  EXPECT_EQ(std::dynamic_pointer_cast<LoximuthalEquatorial>(OnSphere(loximuthal))->LatitudeOfOrigin(),
            30 * vrm::toRadians);

  // The trapezoidal's filter takes the poles, the loximuthal's does not; both correct to 45.
  const auto& withPoles = dynamic_cast<const StandardParallelWithPolesFilter&>(*parallel1.GetFilter());
  const auto& strict = dynamic_cast<const StandardParallelFilter&>(*origin.GetFilter());
  // A standard parallel at a pole just means a scale of cos 90 = 0 there, which the trapezoidal
  // can work with. The loximuthal's quotient breaks down with such an origin, so its filter has to
  // stop at 89.5 and the like.
  const struct {
    double degrees;
    bool withPoles, strict;
  } cases[] = {{90, true, false}, {-90, true, false}, {89.5, true, true}, {90.5, false, false}, {kNan, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(withPoles.Verify(vrm::Degrees(c.degrees)), c.withPoles) << c.degrees;
    EXPECT_EQ(strict.Verify(vrm::Degrees(c.degrees)), c.strict) << c.degrees;
    // Starts out as the rejected value, so a filter that reports the error but forgets to write a
    // correction is noticed.
    vrm::Degrees corrected(c.degrees);
    if (!c.strict) {
      EXPECT_FALSE(strict.Verify(vrm::Degrees(c.degrees), &corrected));
      EXPECT_EQ(corrected.Value(), 45) << c.degrees;
    }
  }
}

// Each name has to lead back to a descriptor with that same full name, which also catches two
// entries claiming one name.
TEST(PseudocylindricsPutninsTest, RegistryNames) {
  ProjectionRegistry registry(PseudocylindricMakers());
  for (const char* name : {"trapezoidal", "The Times", "Fournier II", "Collignon", "Nell-Hammer", "Nell", "Apian II",
                           "loximuthal", "Hatano asymmetric", "McBryde S3", "quartic authalic", "Putniṇš P1",
                           "Putniṇš P3", "Putniṇš P5", "Putniṇš P3´", "Putniṇš P5´", "Putniṇš P2", "Putniṇš P4´",
                           "Putniṇš P6´", "Putniṇš P6", "Craster parabolic", "Putniṇš P1´"})
    EXPECT_EQ(registry.GetProjectionByName(UTF8String(name))->FullName(), UTF8String(name));
  // A second moniker finds the same projection, but the descriptor still reports its first name.
  // Documents that use either spelling thus end up with one entry.
  EXPECT_EQ(registry.GetProjectionByName(UTF8String("Apianus II"))->FullName(), UTF8String("Apian II"));
  // The Craster parabolic is also filed as P4 in the Putniṇš family, next to its own entry outside
  // any family.
  ExpectFiledAs(registry, "Putniṇš P4", "Craster parabolic", "P4", "Putniṇš");
  // The menu shows a shorter name than the one used for lookup, so the two must not be
  // interchanged.
  ExpectFiledAs(registry, "Hatano asymmetric", "Hatano asymmetric", "Hatano", "");
}
