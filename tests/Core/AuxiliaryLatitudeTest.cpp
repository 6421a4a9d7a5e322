/*
 * Checks the auxiliary latitudes, through their classes and the matching free functions, against a
 * table of 40-digit values, against GeographicLib and against their own slower paths and round
 * trips. Each ellipsoid enters as a Moduli built from its flattening alone, so arcs and radii come
 * out in units of the semi-major axis. Table rows are judged in units in the last place, the other
 * comparisons by absolute difference or exact equality. The later tests go to the places where
 * rounding or iteration is delicate: the poles, the sphere and NaN input.
 */
#include "AuxiliaryLatitude.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// This is 1/f, so users take the reciprocal first: f is about 0.00335281.
constexpr double kWGS84InverseFlattening = 298.257223563;

// The first modulus is the eccentricity sqrt(f(2 - f)), the second the axis ratio b/a = 1 - f. For
// WGS 84 they are about 0.0818192 and 0.9966472; f = 0 gives (0, 1), the sphere. A negative f
// makes the root NaN, so only oblate shapes can be described this way.
Moduli ModuliOfFlattening(double f) { return Moduli(std::sqrt((2.0 - f) * f), 1.0 - f); }

const Moduli kWGS84 = ModuliOfFlattening(1.0 / kWGS84InverseFlattening);
// Radians per degree. GeographicLib takes and returns latitudes in degrees, the classes under test
// use radians, so results are multiplied by this and arguments divided by it.
constexpr double kDeg = vrm::pi / 180.0;

// Units in the last place between two doubles of one sign (0 counts with either).
double UlpDistance(double a, double b) {
  // Equal values, +0 and -0 among them, are zero units apart.
  if (a == b) return 0;
  // The unit is the gap above |b|, so the reference value belongs in b. For b = 1 the gap is about
  // 2.2e-16, and an a that is 4.4e-16 larger counts as 2. For b = 0 it is the smallest subnormal,
  // so practically no nonzero a passes a bound of 2. A NaN gives NaN, which fails EXPECT_LE.
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), vrm::Infinity) - std::fabs(b));
}

struct RectifyingRow {
  // Index into kRectifyingFlattening, so the order of the table's blocks and of that array must
  // stay the same.
  int ellipsoid;
  // x plays two parts: a geodetic latitude for m and mu, a rectifying latitude for phi. So phi
  // does not undo the mu of its own row: for WGS 84 and x = 0.5, mu is 0.49788 and phi is 0.50212.
  double x, m, mu, phi;  // m(x), mu(x) and phi(mu = x)
};

// tools/rectifying-reference.py (mpmath, 40 digits).
const RectifyingRow kRectifyingRows[] = {
    // WGS 84
    {0, 0.0, 0.0, 0.0, 0.0},
    {0, 1e-300, 9.933056200098587429310522771848122231126e-301, 9.949728976553207227984412653207810751978e-301, 1.005052501788265613626976781987738059006e-300},
    {0, 1e-10, 0.00000000009933056200098587542280551155471148465336, 0.00000000009949728976553207341144062840168011905088, 0.0000000001005052501788265625057510916235852917986},
    {0, 0.1, 0.09933388030652973208662265568624902118155, 0.09950061364089909691675975350309689066748, 0.100501859026932999177813686502403891639},
    {0, 0.5, 0.4970485795394771342324478444716286176722, 0.4978828826670146346018658610078242551262, 0.5021228857880648974705150199890186302072},
    {0, 0.7853981633974483, 0.7815674667975528659510737606119808317272, 0.7828793389339442564061297732179653748831, 0.7879169825341174798080483090009156634901},
    {0, 1.0, 0.9960357763365627013575547967480619284263, 0.9977076365883448638540701700061680864856, 1.002287559580157085454214480759218751012},
    {0, 1.3, 1.296522969563677484137904789729193814331, 1.29869920185355423674113140334031211398, 1.301295196361817566099777886712010382628},
    {0, 1.5, 1.497130847439211797810993394515593493872, 1.499643802912313996764894374439262803213, 1.500354425785622915002442377913269835082},
    {0, 1.5707963, 1.568164114040867029244976245852457752013, 1.570796299864732677382900028533438501444, 1.570796300134587957437865204229604560928},
    {0, 1.5707963267948966, 1.568164140925903991691091864950062006456, 1.570796326794896557689865528070664995254, 1.570796326794896558306545282559765303898},
    {0, -0.5, -0.4970485795394771342324478444716286176722, -0.4978828826670146346018658610078242551262, -0.5021228857880648974705150199890186302072},
    {0, -1.5707963267948966, -1.568164140925903991691091864950062006456, -1.570796326794896557689865528070664995254, -1.570796326794896558306545282559765303898},
    // Clarke 1866
    {1, 0.0, 0.0, 0.0, 0.0},
    {1, 1e-300, 9.932313420027088057085071885177642823068e-301, 9.949170480090065821687288876548343228913e-301, 1.005108920388051742418415470221350819789e-300},
    {1, 1e-10, 0.00000000009932313420027088170046656216598826007767, 0.00000000009949170480090065934840590900651711384122, 0.0000000001005108920388051753849590876321483786112},
    {1, 0.1, 0.09932648907530108536817580788681243931743, 0.09949506536980372992503442276086091997031, 0.1005074626853893455899176669664438931789},
    {1, 0.5, 0.4970158071116242889461835943437654158114, 0.4978593392232707589378732588206746123524, 0.5021465583838358806302800158753400086798},
    {1, 0.7853981633974483, 0.7815248970403513539851619484869298711418, 0.7828512961956133902707378926998522162158, 0.7879450250925459545316366586532380811619},
    {1, 1.0, 0.9959917016585028816350765190447195819899, 0.997682092529901603979692742307568903269, 1.002312996052290209917521403694366768707},
    {1, 1.3, 1.296484308275424640424483168772123087822, 1.298684693314748883689311334503920758473, 1.301309579510894996555149644886324993166},
    {1, 1.5, 1.497098961945799344632127684103637353791, 1.499639828917521746759314567489675593775, 1.500358360136362607815831776588362368974},
    {1, 1.5707963, 1.568134871191708983093973628017127226199, 1.57079629986322350379475227682511102772, 1.570796300136081924541646205079481094305},
    {1, 1.5707963267948966, 1.568134898077751214679955585198737357299, 1.570796326794896557686416728411711402669, 1.570796326794896558309959331996140260175},
    {1, -0.5, -0.4970158071116242889461835943437654158114, -0.4978593392232707589378732588206746123524, -0.5021465583838358806302800158753400086798},
    {1, -1.5707963267948966, -1.568134898077751214679955585198737357299, -1.570796326794896557686416728411711402669, -1.570796326794896558309959331996140260175},
    // Maupertuis 1738
    {2, 0.0, 0.0, 0.0, 0.0},
    {2, 1e-300, 9.895562073408076679049932766658803443002e-301, 9.921517590175686106815805630480594824136e-301, 1.007910323104403694404593931788327837954e-300},
    {2, 1e-10, 0.00000000009895562073408076791593720750268702250343, 0.00000000009921517590175686219654789799454102383403, 0.0000000001007910323104403705867610883128576379333},
    {2, 0.1, 0.09896077817198840960410082666792177812674, 0.09922034686734136515419576668546766539834, 0.1007856967864316825463743176533012984672},
    {2, 0.5, 0.4953936110396956232726360309499400980359, 0.4966930013201588916882927896517743840424, 0.5033210904981637138950447543817643992053},
    {2, 0.7853981633974483, 0.7794168113156213184255014683067178929689, 0.7814611788780686247958850111600500382809, 0.7893351275763106933811884166275187250174},
    {2, 1.0, 0.9938085089252438623709820200018223965253, 0.9964152141559168522694547123422331308426, 1.003573046703158052503328081163284622476},
    {2, 1.3, 1.294569169504187420924786586905906106437, 1.297964753457542759495673455842343688606, 1.302021565563314496859335844052168057191},
    {2, 1.5, 1.495519934056320058658236109964850188594, 1.49944260084742677259617395978117144262, 1.500553073732155351606664957280636292199},
    {2, 1.5707963, 1.566686965774943042982676339399903043145, 1.570796299788322815196116151692914413845, 1.570796300210018129568784760894257797259},
    {2, 1.5707963267948966, 1.566686992710865337956846734775205101408, 1.57079632679489655751525187943538833542, 1.570796326794896558478920119995932699884},
    {2, -0.5, -0.4953936110396956232726360309499400980359, -0.4966930013201588916882927896517743840424, -0.5033210904981637138950447543817643992053},
    {2, -1.5707963267948966, -1.566686992710865337956846734775205101408, -1.57079632679489655751525187943538833542, -1.570796326794896558478920119995932699884},
    // sphere
    {3, 0.0, 0.0, 0.0, 0.0},
    {3, 1e-300, 1.000000000000000025059091835208759685696e-300, 1.000000000000000025059091835208759685696e-300, 1.000000000000000025059091835208759685696e-300},
    {3, 1e-10, 0.0000000001000000000000000036432197315497741579166, 0.0000000001000000000000000036432197315497741579166, 0.0000000001000000000000000036432197315497741579166},
    {3, 0.1, 0.1000000000000000055511151231257827021182, 0.1000000000000000055511151231257827021182, 0.1000000000000000055511151231257827021182},
    {3, 0.5, 0.5, 0.5, 0.5},
    {3, 0.7853981633974483, 0.7853981633974482789994908671360462903976, 0.7853981633974482789994908671360462903976, 0.7853981633974482789994908671360462903976},
    {3, 1.0, 1.0, 1.0, 1.0},
    {3, 1.3, 1.300000000000000044408920985006261616945, 1.300000000000000044408920985006261616945, 1.300000000000000044408920985006261616945},
    {3, 1.5, 1.5, 1.5, 1.5},
    {3, 1.5707963, 1.570796300000000034202685128548182547092, 1.570796300000000034202685128548182547092, 1.570796300000000034202685128548182547092},
    {3, 1.5707963267948966, 1.570796326794896557998981734272092580795, 1.570796326794896557998981734272092580795, 1.570796326794896557998981734272092580795},
    {3, -0.5, -0.5, -0.5, -0.5},
    {3, -1.5707963267948966, -1.570796326794896557998981734272092580795, -1.570796326794896557998981734272092580795, -1.570796326794896557998981734272092580795},
};

// The flattenings of the table's ellipsoids above, as the reference script gives them.
const double kRectifyingFlattening[] = {1.0 / 298.257223563, 1.0 - 6356583.8 / 6378206.4, 1.0 / 191.0, 0.0};

// A bound in last places keeps its force for tiny arguments. At x = 1e-300 an absolute tolerance
// would accept 0 as the answer; here it would be wrong by a huge number of units.
TEST(AuxiliaryLatitudeTest, RectifyingSeriesWithinTwoUlpOfReference) {
  for (const RectifyingRow& r : kRectifyingRows) {
    const RectifyingLatitude rectifying(ModuliOfFlattening(kRectifyingFlattening[r.ellipsoid]));
    SCOPED_TRACE(testing::Message() << "ellipsoid " << r.ellipsoid << " x " << r.x);
    // Without this the bounds below could be met by the integral path and say nothing about the
    // series. It must hold up to the largest flattening of the table, 1/191.
    EXPECT_TRUE(rectifying.UsesSeries());
    EXPECT_LE(UlpDistance(rectifying.To(r.x), r.mu), 2);
    // From gets x itself, not the result of To, so an error in To cannot hide one in From.
    EXPECT_LE(UlpDistance(rectifying.From(r.x), r.phi), 2);
    // M is the arc from the equator in units of a, not scaled to end at pi/2: at the pole WGS 84
    // gives 1.568164, while mu reaches 1.570796.
    EXPECT_LE(UlpDistance(rectifying.M(r.x), r.m), 2);
  }
}

// The series stops where the flattening makes it inexact; the integral path answers there.
TEST(AuxiliaryLatitudeTest, RectifyingSeriesOnlyForSmallFlattening) {
  // With f = 1/3 the squared eccentricity is 5/9, against about 0.0067 for WGS 84.
  const RectifyingLatitude flat(ModuliOfFlattening(1.0 / 3.0));
  EXPECT_FALSE(flat.UsesSeries());
  // Exact equality, because To must hand over to the integral and not merely come close to it. The
  // same holds for From and the root finder.
  EXPECT_EQ(flat.To(0.7), flat.ToByIntegral(0.7));
  EXPECT_EQ(flat.From(0.7), flat.FromByRoot(0.7));
  const RectifyingLatitude wgs84(kWGS84);
  // The steps start at the south pole and end near 1.5692, short of the north pole, which the
  // reference table covers.
  for (double x = -vrm::piHalf; x <= vrm::piHalf; x += 0.01) {
    // Near the poles 1e-15 is between four and five units in the last place. The inverse is
    // allowed ten times as much.
    EXPECT_NEAR(wgs84.To(x), wgs84.ToByIntegral(x), 1e-15) << x;
    EXPECT_NEAR(wgs84.From(x), wgs84.FromByRoot(x), 1e-14) << x;
  }
  // Outside the latitudes the integral path answers as before.
  EXPECT_EQ(wgs84.To(2.0), wgs84.ToByIntegral(2.0));
  // NaN is unequal even to itself, so the result is tested with isnan and not with EXPECT_EQ.
  EXPECT_TRUE(std::isnan(wgs84.To(vrm::Nan)));
}

// Covers forward and inverse of both the classes and the free functions at the same latitudes, so
// the two forms cannot drift apart by more than the tolerances.
TEST(AuxiliaryLatitudeTest, AgreesWithGeographicLib) {
  // This ellipsoid has its real radius in metres, while kWGS84 carries only the shape. Lengths
  // from it are therefore divided by 6378137 before they are compared.
  const GeographicLib::Ellipsoid reference(6378137.0, 1.0 / kWGS84InverseFlattening);
  const ConformalLatitude conformal(kWGS84);
  const RectifyingLatitude rectifying(kWGS84);
  const GeocentricLatitude geocentric(kWGS84);
  const ParametricLatitude parametric(kWGS84);
  const AuthalicLatitude authalic(kWGS84);
  // The samples run from -89.9 to 89.5 and step over both the poles and the equator (the nearest
  // is -0.2), which other tests take up.
  for (double degrees = -89.9; degrees <= 89.9; degrees += 2.3) {
    const double phi = degrees * kDeg;
    SCOPED_TRACE(degrees);
    // On the Earth 1e-12 radian is about 6 micrometres.
    EXPECT_NEAR(conformal.To(phi), reference.ConformalLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(ToConformalLatitude(phi, kWGS84), reference.ConformalLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(rectifying.To(phi), reference.RectifyingLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(ToRectifyingLatitude(phi, kWGS84), reference.RectifyingLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(geocentric.To(phi), reference.GeocentricLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(parametric.To(phi), reference.ParametricLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(authalic.To(phi), reference.AuthalicLatitude(degrees) * kDeg, 1e-12);

    // The inverses start from GeographicLib's value and not from To, so that matching mistakes in
    // To and From cannot cancel.
    const double chi = reference.ConformalLatitude(degrees) * kDeg;
    EXPECT_NEAR(conformal.From(chi), phi, 1e-12);
    EXPECT_NEAR(FromConformalLatitude(chi, kWGS84), phi, 1e-12);
    const double mu = reference.RectifyingLatitude(degrees) * kDeg;
    EXPECT_NEAR(rectifying.From(mu), phi, 1e-12);
    EXPECT_NEAR(FromRectifyingLatitude(mu, kWGS84), phi, 1e-12);
    const double psi = reference.GeocentricLatitude(degrees) * kDeg;
    EXPECT_NEAR(geocentric.From(psi), phi, 1e-12);
    EXPECT_NEAR(FromGeocentricLatitude(psi, kWGS84), phi, 1e-12);
    EXPECT_NEAR(FromParametricLatitude(reference.ParametricLatitude(degrees) * kDeg, kWGS84), phi, 1e-12);
  }
  // Meridian arcs in units of a, and the quarter meridian.
  EXPECT_NEAR(rectifying.Mp(), reference.QuarterMeridian() / 6378137.0, 1e-15);
  // MeridianDistance wants degrees, here about 40.107, and returns metres from the equator.
  EXPECT_NEAR(rectifying.M(0.7), reference.MeridianDistance(0.7 / kDeg) / 6378137.0, 1e-14);
  EXPECT_NEAR(rectifying.MInv(rectifying.Mp()), vrm::piHalf, 1e-12);
  // Rq is compared with the radius of the sphere of equal area, sqrt(Area / 4 pi), in units of a:
  // about 0.99888 for WGS 84.
  EXPECT_NEAR(authalic.Rq(), std::sqrt(reference.Area() / (4 * vrm::pi)) / 6378137.0, 1e-15);
}

// The sine of a latitude 1e-8 from the pole differs from 1 by only 5e-17, less than a double can
// show there, so a round trip through a sine alone would lose the offset.
TEST(AuxiliaryLatitudeTest, AuthalicRoundTripNearThePoles) {
  const AuthalicLatitude authalic(kWGS84);
  const double offsets[] = {1e-2, 1e-4, 1e-6, 1e-8};
  for (double sign : {1.0, -1.0}) {
    for (double offset : offsets) {
      const double phi = sign * (vrm::piHalf - offset);
      // The bound is a tenth of the smallest offset: an inverse that fell onto the pole would be
      // off by 1e-8 and fail.
      EXPECT_NEAR(authalic.From(authalic.To(phi)), phi, 1e-9) << phi;
      EXPECT_NEAR(FromAuthalicLatitude(ToAuthalicLatitude(phi, kWGS84), kWGS84), phi, 1e-9) << phi;
    }
  }
  for (double phi = -1.5; phi <= 1.5; phi += 0.1) EXPECT_NEAR(authalic.From(authalic.To(phi)), phi, 1e-14) << phi;
  // Adding up steps of 0.1 need not hit 0 exactly, so the equator has its own check, without
  // tolerance.
  EXPECT_EQ(authalic.From(0.0), 0.0);
}

// At the poles rounding can put q/qp one unit above 1; the ratio is clamped.
TEST(AuxiliaryLatitudeTest, AuthalicPoleIsNeverNaN) {
  // Records whether the sweep met the case it is meant for. If no ellipsoid did, the pole checks
  // would pass without ever needing the clamp.
  bool ratioAboveOne = false;
  // 541 ellipsoids, with flattenings from 1/150 to about 1/349.8. Whether the ratio rounds upward
  // depends on the last bits of Qp, hence many shapes and not one.
  for (double inverse = 150.0; inverse <= 350.0; inverse += 0.37) {
    const Moduli m = ModuliOfFlattening(1.0 / inverse);
    const AuthalicLatitude authalic(m);
    // Multiplying by the reciprocal matters: a number divided by itself is exactly 1, but the
    // reciprocal and the product each round, and together they can end above 1, where asin gives
    // NaN.
    ratioAboveOne = ratioAboveOne || authalic.Q(vrm::piHalf) * (1.0 / authalic.Qp()) > 1.0;
    // asin of a ratio a few units below 1 lies some 1e-8 below the pole
    EXPECT_NEAR(authalic.To(vrm::piHalf), vrm::piHalf, 1e-7) << inverse;
    // The south pole needs the lower limit of the clamp, at -1.
    EXPECT_NEAR(authalic.To(-vrm::piHalf), -vrm::piHalf, 1e-7) << inverse;
    EXPECT_NEAR(ToAuthalicLatitude(vrm::piHalf, m), vrm::piHalf, 1e-7) << inverse;
  }
  EXPECT_TRUE(ratioAboveOne);  // the fixture reaches the rounding case
}

TEST(AuxiliaryLatitudeTest, PolesSphereAndNaN) {
  const ConformalLatitude conformal(kWGS84);
  // The poles must come back as the very same double, so these checks have no tolerance.
  EXPECT_EQ(conformal.To(vrm::piHalf), vrm::piHalf);
  EXPECT_EQ(conformal.To(-vrm::piHalf), -vrm::piHalf);
  // The neighbouring double, about 2.2e-16 inside the pole, must not jump away from it.
  EXPECT_NEAR(conformal.To(std::nextafter(vrm::piHalf, 0.0)), vrm::piHalf, 1e-15);
  EXPECT_EQ(conformal.From(vrm::piHalf), vrm::piHalf);
  EXPECT_EQ(FromConformalLatitude(-vrm::piHalf, kWGS84), -vrm::piHalf);
  EXPECT_EQ(GeocentricLatitude(kWGS84).To(vrm::piHalf), vrm::piHalf);

  // Eccentricity 0 and axis ratio 1. Here the conformal, rectifying, parametric and geocentric
  // latitudes all equal the geodetic one, so phi itself is the expected value.
  const Moduli sphere(0.0, 1.0);
  for (double phi : {-1.2, -0.3, 0.0, 0.4, 1.5}) {
    EXPECT_NEAR(ConformalLatitude(sphere).To(phi), phi, 1e-15);
    EXPECT_NEAR(ConformalLatitude(sphere).From(phi), phi, 1e-15);
    EXPECT_NEAR(RectifyingLatitude(sphere).To(phi), phi, 1e-15);
    // This inverse is held to a bound a hundred times wider than the others on the sphere.
    EXPECT_NEAR(RectifyingLatitude(sphere).From(phi), phi, 1e-13);
    EXPECT_NEAR(ParametricLatitude(sphere).To(phi), phi, 1e-15);
    EXPECT_NEAR(GeocentricLatitude(sphere).From(phi), phi, 1e-15);
    EXPECT_TRUE(std::isnan(AuthalicLatitude(sphere).To(phi)));  // for ellipsoids only
  }

  // For the inverses the point is also that the call returns at all when given NaN.
  EXPECT_TRUE(std::isnan(conformal.From(vrm::Nan)));
  EXPECT_TRUE(std::isnan(AuthalicLatitude(kWGS84).From(vrm::Nan)));
  EXPECT_TRUE(std::isnan(RectifyingLatitude(kWGS84).From(vrm::Nan)));
  EXPECT_TRUE(std::isnan(conformal.From(5000.0)));  // Tan gives NaN: the iteration ends
  // A rectifying latitude whose series guess passes the pole starts from the bound.
  EXPECT_NEAR(RectifyingLatitude(ModuliOfFlattening(1.0 / 3.0)).From(vrm::piHalf), vrm::piHalf, 1e-12);
}

}  // namespace
