/*
 * Compares the built-in ellipsoid, datum and transform tables, the classes that look them up, and
 * the persisted datum record with fixed literals and with figures from GeographicLib and PROJ. The
 * table tests pin row counts, codes and aliases, so a changed row usually needs a changed
 * expectation here. The class tests cover construction, the two kinds of comparison (exact and
 * rounded) and the searches that lead from numbers back to table names. Records are either written
 * by a real datum or assembled value by value in WriteRecord, then read through
 * IPersistable::InitializeFrom, which shows what the reader accepts, recomputes or refuses. Errors
 * are compared as text through MessageOf.
 */
#include "Datum.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "PersistIOStream.h"
#include "TestStuff.h"
#include "MessageOf.h"

namespace {

// Comparisons made through this helper see the characters only; a string's Tag has to be checked
// separately.
std::string Text(const UTF8String& s) { return s.Units(); }

TEST(GeodeticTableTest, CountsListsAndCodes) {
  // These three totals count table rows, aliases included, so adding or removing a row means
  // updating them together with the list sizes below.
  EXPECT_EQ(StandardEllipsoidCount(), 67u);
  EXPECT_EQ(StandardGeodeticDatumCount(), 35u);
  EXPECT_EQ(StandardGeodeticTransformCount(), 87u);

  std::vector<UTF8String> names;
  GetAllEllipsoidNames(names);
  ASSERT_EQ(names.size(), 67u);
  EXPECT_EQ(Text(names.front()), "Sphere: GRS 1980 authalic");
  EXPECT_EQ(Text(names.back()), "Xian 1980");
  // The vector still holds the 67 ellipsoid names here. The call has to replace them, since
  // appending would give 67 + 35 = 102.
  GetAllDatumNames(names);
  ASSERT_EQ(names.size(), 35u);
  EXPECT_EQ(Text(names.front()), "Australian Geodetic Datum 1966");
  EXPECT_EQ(Text(names.back()), "Tokyo Datum");

  std::vector<UTF8String> codes;
  GetAllEllipsoidCodes(codes);
  // Fewer codes than names, because some rows have no EPSG code and some aliases share one with
  // another row.
  ASSERT_EQ(codes.size(), 46u);
  EXPECT_EQ(Text(codes.front()), "7001");
  EXPECT_EQ(Text(codes.back()), "7058");
  GetAllDatumCodes(codes);
  // 35 datums give 33 codes: SGS 85 and South Asia carry kNoEPSGCode, and rows without a code are
  // left out of the list.
  ASSERT_EQ(codes.size(), 33u);
  EXPECT_EQ(Text(codes.front()), "4121");
  EXPECT_EQ(Text(codes.back()), "4746");
  EXPECT_EQ(codes.front().Tag(), 0u);

  std::vector<UTF8String> transforms;
  GetAllTransformsOfDatum(UTF8String("European Datum 1950"), transforms);
  const char* const ed50[] = {"France Molodensky", "Greece Molodensky",      "Iberia Molodensky",
                              "Mean Molodensky",   "Middle East Molodensky", "Portugal Molodensky",
                              "UK Molodensky",     "Western Molodensky"};
  // Asserted rather than expected, because the loop below indexes eight elements. The comparison
  // is by position, so the order of the list is part of what is checked.
  ASSERT_EQ(transforms.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(Text(transforms[i]), ed50[i]);
  // An unknown datum name is no error for this call. It empties the vector, which still held the
  // eight European Datum 1950 names.
  GetAllTransformsOfDatum(UTF8String("Nowhere"), transforms);
  EXPECT_TRUE(transforms.empty());
}

TEST(GeodeticTableTest, SphereRadii) {
  struct Case {
    const char* name;
    double radius;
    double reference;
  };
  // The references use the WGS 84 flattening. The GRS 1980 one would move the polar radius by
  // about 0.1 mm, far more than the 1e-6 tolerance below allows.
  const GeographicLib::Ellipsoid wgs84(6378137.0, 1.0 / 298.257223563);
  const double a = 6378137.0, b = wgs84.PolarRadius();
  // Each reference is the radius of a sphere that shares one property with the ellipsoid: surface
  // (4 pi r^2), quarter meridian (pi r / 2), volume (4/3 pi r^3) or equator. The average is the
  // root mean square of a, a, a and b, hence sqrt(3a^2 + b^2) / 2.
  const Case cases[] = {
      {"Sphere: GRS 1980 authalic", 6371007.180918, std::sqrt(wgs84.Area() / (4 * vrm::pi))},
      {"Sphere: GRS 1980 average", 6372797.555959, std::sqrt(3 * a * a + b * b) / 2},
      {"Sphere: GRS 1980 rectifying", 6367449.145823, wgs84.QuarterMeridian() * 2 / vrm::pi},
      {"Sphere: GRS 1980 volumetric", 6371000.790009, std::cbrt(wgs84.Volume() * 3 / (4 * vrm::pi))},
      {"Sphere: GRS 1980 equatorial", 6378137.0, a},
  };
  for (const Case& c : cases) {
    const Ellipsoid e{UTF8String(c.name)};
    EXPECT_TRUE(e.IsSpherical()) << c.name;
    EXPECT_EQ(e.SemimajorAxis(), e.SemiminorAxis());
    const double r = e.SemimajorAxis().Canonize();
    // The literals have six decimals, so 5e-7 is half of their last digit. The next check is
    // independent of them and compares with the computed reference.
    EXPECT_NEAR(r, c.radius, 5e-7) << c.name;
    EXPECT_NEAR(r, c.reference, 1e-6) << c.name;
  }
}

TEST(GeodeticTableTest, CodeMapsAndAliases) {
  struct Case {
    unsigned code;
    const char* byCode;
    // A name whose row reports the same code, although a look-up by that code returns the byCode
    // row instead. Code 7054 has two such aliases here.
    const char* byNameOnly;
  } cases[] = {
      {7016, "Everest 1830 (1967 Definition)", "Everest Timbalai"},
      {7054, "PZ-90", "IERS 1989"},
      {7054, "PZ-90", "SGS 90"},
      {7008, "Clarke 1866", "NAD 1927"},
      {7022, "International 1924", "Hayford 1909"},
      {7025, "NWL 9D", "WGS 66"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(GetEllipsoid(c.code).Name()), c.byCode);
    EXPECT_EQ(Text(Ellipsoid(c.code).Name()), c.byCode);
    // The reverse direction: the alias must be found by name and still report the shared code.
    EXPECT_EQ(Ellipsoid(UTF8String(c.byNameOnly)).EllipsoidEPSGCode(), c.code);
  }
  // These rows exist by name but have no EPSG code, so they can't be reached through GetEllipsoid.
  for (const char* name : {"Fisher 1960", "Fisher Modified 1960", "Fisher 1968", "IERS 2003", "Maupertuis 1738"})
    EXPECT_EQ(Ellipsoid(UTF8String(name)).EllipsoidEPSGCode(), kNoEPSGCode) << name;
  // The published semi-major axis, not the Everest one.
  for (const char* name : {"Fisher 1960", "Mercury 1960"})
    EXPECT_EQ(double(Ellipsoid(UTF8String(name)).SemimajorAxis()), 6378166.0) << name;
  // Everest Timbalai shares code 7016 with Everest 1830 (1967 Definition), yet this figure is read
  // from the row found by name.
  EXPECT_EQ(double(Ellipsoid(UTF8String("Everest Timbalai")).SemimajorAxis()), 6377298.556);

  EXPECT_EQ(GeodeticDatum(UTF8String("SGS 85")).DatumEPSGCode(), kNoEPSGCode);
  EXPECT_EQ(GeodeticDatum(UTF8String("South Asia")).DatumEPSGCode(), kNoEPSGCode);
  for (const char* datum : {"Potsdam Datum/83", "RT90", "SGS 85", "South Asia"})
    EXPECT_EQ(GeodeticTransform(UTF8String(datum), UTF8String("Molodensky")).TransformEPSGCode(), kNoEPSGCode);

  EXPECT_EQ(Text(GetGeodeticDatum(4277).DatumName()), "British National Grid 1936");
  EXPECT_EQ(Text(GetGeodeticTransform(1195).TransformName()), "Mean Molodensky");
  // Each code look-up searches its own kind only. 4230 is a valid datum code and 7030 a valid
  // ellipsoid code, but both are unknown when asked of another kind.
  EXPECT_EQ(MessageOf([] { GetEllipsoid(4230); }), "DatumError: Unknown EPSG ellipsoid code");
  EXPECT_EQ(MessageOf([] { GetGeodeticDatum(7030); }), "DatumError: Unknown EPSG datum code");
  EXPECT_EQ(MessageOf([] { GetGeodeticTransform(4230); }), "DatumError: Unknown EPSG transform code");
  // A failed look-up by name gives the general "Unknown datum" text, even for an ellipsoid; only
  // code look-ups name the kind.
  EXPECT_EQ(MessageOf([] { Ellipsoid(UTF8String("Nowhere")); }), "DatumError: Unknown datum");
}

TEST(GeodeticTableTest, TransformLookups) {
  // Without a transform name the datum is found but no shift is chosen: offsets are zero, the
  // scale is 1 and there is no transform code.
  const GeodeticTransform ed50(UTF8String("European Datum 1950"), UTF8String());
  EXPECT_EQ(Text(ed50.DatumName()), "European Datum 1950");
  EXPECT_EQ(ed50.DatumEPSGCode(), 4230u);
  EXPECT_TRUE(ed50.TransformName().empty());
  EXPECT_EQ(ed50.DX(), 0.0);
  EXPECT_EQ(ed50.ScaleFactor(), 1.0);
  EXPECT_EQ(ed50.TransformEPSGCode(), kNoEPSGCode);
  // The transform must belong to the datum it is asked for. This one is not among the eight listed
  // for European Datum 1950, so the pair is refused.
  EXPECT_EQ(MessageOf([] { GeodeticTransform(UTF8String("European Datum 1950"), UTF8String("Kauai Molodensky")); }),
            "DatumError: Unknown datum");

  // The first name may also be that of an ellipsoid. The result then has an empty datum name, a
  // prime meridian of 0 and no datum code.
  const GeodeticTransform wgs(UTF8String("WGS 84"), UTF8String());
  EXPECT_TRUE(wgs.DatumName().empty());
  EXPECT_EQ(double(wgs.PrimeMeridian()), 0.0);
  EXPECT_EQ(wgs.DatumEPSGCode(), kNoEPSGCode);
  EXPECT_EQ(Text(wgs.Name()), "WGS 84");

  // One constructor takes codes of all three kinds: 4230 is a datum, 7030 an ellipsoid and 1133 a
  // transform. Only the last brings a transform name and shifts with it.
  EXPECT_EQ(Text(GeodeticTransform(4230u).DatumName()), "European Datum 1950");
  EXPECT_TRUE(GeodeticTransform(4230u).TransformName().empty());
  EXPECT_EQ(Text(GeodeticTransform(7030u).Name()), "WGS 84");
  EXPECT_TRUE(GeodeticTransform(7030u).DatumName().empty());
  const GeodeticTransform mean(1133u);
  EXPECT_EQ(Text(mean.TransformName()), "Mean Molodensky");
  EXPECT_EQ(mean.DY(), -98.0);

  // Copies are independent of the table.
  GeodeticTransform copy = mean;
  copy = GeodeticTransform(UTF8String("x"), GeodeticDatum(Ellipsoid(UTF8String("GRS 1980"))), 1, 2, 3, 0, 0, 0, 1, 9);
  EXPECT_EQ(GeodeticTransform(1133u).DY(), -98.0);
}

// Code look-ups build the table themselves, also when they come first and from several threads.
TEST(GeodeticTableDeathTest, CodeLookupFirstInAFreshProcess) {
  // In the threadsafe style GoogleTest runs the test program again for the child, so no earlier
  // test has already built the table there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::vector<std::thread> threads;
        std::atomic<int> found{0};
        for (int i = 0; i < 8; ++i)
          threads.emplace_back([&found, i] {
            // Threads 0, 3 and 6 take this branch, 1, 4 and 7 the next, 2 and 5 the last, so found
            // reaches 8 only if every thread saw the right row. An exception in a thread would end
            // the child through std::terminate, which fails the exit code check as well.
            if (i % 3 == 0 && GetEllipsoid(7030).Name() == UTF8String("WGS 84")) ++found;
            if (i % 3 == 1 && GetGeodeticDatum(4230).DatumName() == UTF8String("European Datum 1950")) ++found;
            if (i % 3 == 2 && GetGeodeticTransform(1133).DX() == -87.0) ++found;
          });
        for (auto& t : threads) t.join();
        std::exit(found == 8 && StandardEllipsoidCount() == 67 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(EllipsoidTest, ConstructionAndErrors) {
  const Ellipsoid sphere(UTF8String("s"), Meters(6371000), Meters(6371000), kNoEPSGCode);
  EXPECT_TRUE(sphere.IsSpherical());
  EXPECT_FALSE(sphere.IsEllipsoidal());
  EXPECT_EQ(sphere.Flattening(), 0.0);
  EXPECT_EQ(sphere.ESquared(), 0.0);
  EXPECT_EQ(sphere.Eccentricity().k, 0.0);
  EXPECT_EQ(sphere.Eccentricity().kp, 1.0);

  // The type of the third argument selects the definition: a length is the semi-minor axis, a
  // UnitInterval is the flattening. A flattening of 0 still counts as defined by flattening,
  // although the result is a sphere.
  const Ellipsoid flat0(UTF8String("f0"), Meters(7000), UnitInterval(0.0), 1);
  EXPECT_TRUE(flat0.IsSpherical());
  EXPECT_TRUE(flat0.IsDefinedByFlattening());
  EXPECT_EQ(flat0.Eccentricity().kp, 1.0);
  EXPECT_TRUE(EllipsoidFromEccentricitySquared(UTF8String("e"), Meters(5), UnitInterval(0.0), 2).IsSpherical());

  // The semi-minor axis may equal the semi-major one, as in the sphere above, but must not exceed
  // it.
  EXPECT_EQ(MessageOf([] { Ellipsoid(UTF8String("bad"), Meters(1), Meters(2), 0); }),
            "DatumError: Ellipsoid definition is bad");
  // NaN needs its own case, because every ordered comparison with it is false and a plain test for
  // b > a would let it through.
  EXPECT_EQ(MessageOf([] { Ellipsoid(UTF8String("bad"), Meters(vrm::Nan), Meters(2), 0); }),
            "DatumError: Ellipsoid definition is bad");
  // A flattening outside 0 to 1 ends in the range error, not in the ellipsoid's own message.
  EXPECT_EQ(MessageOf([] { Ellipsoid(UTF8String("bad"), Meters(1), UnitInterval(1.5), 0); }),
            "RangeError: rangeOverflow");

  const Ellipsoid wgs(UTF8String("WGS 84"));
  const GeographicLib::Ellipsoid reference(6378137.0, 1.0 / 298.257223563);
  EXPECT_NEAR(wgs.SemiminorAxis().Canonize(), reference.PolarRadius(), 1e-9);
  EXPECT_NEAR(wgs.Eccentricity().k, std::sqrt(reference.EccentricitySq()), 1e-16);
  const Moduli m = wgs.Eccentricity();
  // k and kp are rounded separately, so the sum of their squares may fall slightly short of 1, but
  // it must not exceed 1.
  EXPECT_LE(m.k * m.k + m.kp * m.kp, 1.0);
  // Scale works both ways with the semi-major axis as the unit: 2 units become 12756274 m, and
  // 6378.137 km become 1 unit.
  EXPECT_DOUBLE_EQ(double(wgs.Scale(EllipsoidalUnits(2.0))), 2 * 6378137.0);
  EXPECT_DOUBLE_EQ(wgs.Scale(Kilometers(6378.137)).Value(), 1.0);
}

TEST(EllipsoidTest, Equality) {
  // The two differ in name and code only, and neither takes part in equality.
  const Ellipsoid a(UTF8String("a"), Meters(6378137), UnitInterval(1 / 298.25), 1);
  const Ellipsoid b(UTF8String("b"), Meters(6378137), UnitInterval(1 / 298.25), 2);
  EXPECT_TRUE(a == b);
  // Axes are compared as lengths whatever their unit: 6378.137 km equals 6378137 m.
  const Ellipsoid km(UTF8String("km"), Kilometers(6378.137), UnitInterval(1 / 298.25), 1);
  EXPECT_TRUE(a == km);
  EXPECT_FALSE(a == Ellipsoid(UTF8String("c"), Meters(6378137), UnitInterval(1 / 298.3), 1));

  const Ellipsoid none;
  // An uninitialized ellipsoid equals nothing, not even itself. Comparing it doesn't throw, while
  // asking for its axes or shape does.
  EXPECT_FALSE(none == none);
  EXPECT_FALSE(none == a);
  EXPECT_FALSE(a == none);
  EXPECT_EQ(MessageOf([&] { none.SemimajorAxis(); }), "DatumError: Uninitialized datum");
  EXPECT_EQ(MessageOf([&] { none.IsSpherical(); }), "DatumError: Uninitialized datum");

  const GeodeticDatum d1(UTF8String("one"), a, 0.0, 10);
  const GeodeticDatum d2(UTF8String("two"), b, 0.0, 20);
  // Same name, ellipsoid and code as d1, so the prime meridian (2.33722917 degrees, in radians)
  // alone makes them differ.
  const GeodeticDatum paris(UTF8String("one"), a, 2.33722917 * vrm::toRadians, 10);
  EXPECT_TRUE(d1 == d2);
  EXPECT_FALSE(d1 == paris);

  const GeodeticTransform t1(UTF8String("t1"), d1, 1, 2, 3, 0, 0, 0, 1, 5);
  const GeodeticTransform t2(UTF8String("t2"), d1, 1, 2, 3, 0, 0, 0, 1, 6);
  EXPECT_TRUE(t1 == t2);
  EXPECT_FALSE(t1 == GeodeticTransform(UTF8String("t1"), d1, 1, 2, 4, 0, 0, 0, 1, 5));
  // Equality has no tolerance: a rotation of 1e-9 or a scale off by 1e-6 is enough. CloseMatch is
  // the rounded comparison.
  EXPECT_FALSE(t1 == GeodeticTransform(UTF8String("t1"), d1, 1, 2, 3, 0, 1e-9, 0, 1, 5));
  EXPECT_FALSE(t1 == GeodeticTransform(UTF8String("t1"), d1, 1, 2, 3, 0, 0, 0, 1.000001, 5));
}

TEST(DatumErrorTest, Texts) {
  const char* const texts[] = {"DatumError: Uninitialized datum",         "DatumError: Unknown datum",
                               "DatumError: Ellipsoid definition is bad", "DatumError: Unknown EPSG transform code",
                               "DatumError: Unknown EPSG ellipsoid code", "DatumError: Unknown EPSG datum code"};
  // The kind number is the index into texts, so the order of the array matters. A number past the
  // known kinds gives a general text.
  for (unsigned kind = 0; kind < 6; ++kind) EXPECT_STREQ(DatumError(kind).what(), texts[kind]);
  EXPECT_STREQ(DatumError(9).what(), "DatumError: unknown error");
}

TEST(DatumTest, DefaultsAndLookups) {
  const Datum wgs = DefaultEllipsoidalDatum();
  EXPECT_EQ(Text(wgs.Get().Name()), "WGS 84");
  EXPECT_EQ(wgs.Get().EllipsoidEPSGCode(), 7030u);
  EXPECT_TRUE(wgs.Get().DatumName().empty());
  EXPECT_EQ(wgs.Get().DatumEPSGCode(), kNoEPSGCode);
  EXPECT_EQ(wgs.Get().TransformEPSGCode(), kNoEPSGCode);
  EXPECT_EQ(wgs.Get().DX(), 0.0);
  EXPECT_EQ(double(wgs.Get().RZ()), 0.0);
  EXPECT_EQ(wgs.Get().ScaleFactor(), 1.0);
  EXPECT_TRUE(wgs.IsEllipsoidal());

  const Datum sphere = DefaultSphericalDatum();
  EXPECT_EQ(sphere.Get().EllipsoidEPSGCode(), 7048u);
  EXPECT_NEAR(sphere.SemimajorAxis().Canonize(), 6371007.18, 0.005);
  EXPECT_TRUE(sphere.IsSpherical());
  EXPECT_EQ(sphere.Eccentricity().k, 0.0);
  EXPECT_EQ(sphere.Eccentricity().kp, 1.0);

  const Datum ed50{UTF8String("European Datum 1950")};
  EXPECT_EQ(Text(ed50.Get().DatumName()), "European Datum 1950");
  EXPECT_TRUE(ed50.Get().TransformName().empty());
  // A key has the form datum::transform. Without the separator it names a datum, or an ellipsoid
  // as with Bessel 1841 below, and no shift is applied.
  const Datum mean{UTF8String("European Datum 1950::Mean Molodensky")};
  EXPECT_EQ(mean.Get().DX(), -87.0);
  EXPECT_EQ(mean.Get().DY(), -98.0);
  EXPECT_EQ(mean.Get().DZ(), -121.0);
  const Datum bessel{UTF8String("Bessel 1841")};
  EXPECT_TRUE(bessel.Get().DatumName().empty());
  EXPECT_EQ(Text(bessel.Get().Name()), "Bessel 1841");
  // A separator with no transform name after it is refused; it doesn't fall back to the plain
  // datum.
  EXPECT_EQ(MessageOf([] { Datum(UTF8String("European Datum 1950::")); }), "DatumError: Unknown datum");

  EXPECT_EQ(Text(Datum(1133u).Get().TransformName()), "Mean Molodensky");
  EXPECT_TRUE(Datum(4230u).Get().TransformName().empty());
  EXPECT_EQ(Text(Datum(7030u).Get().Name()), "WGS 84");
  EXPECT_EQ(MessageOf([] { Datum(1u); }), "DatumError: Unknown datum");
  EXPECT_EQ(MessageOf([] { Datum().SemimajorAxis(); }), "DatumError: Uninitialized datum");

  Datum assigned;
  assigned = mean;
  EXPECT_TRUE(assigned == mean);
  // The caller owns what Clone returns.
  std::unique_ptr<Datum> clone(mean.Clone());
  EXPECT_FALSE(*clone != mean);
  EXPECT_TRUE(mean != ed50);

  const DistanceUnits natural = NaturalDistanceUnits(wgs, EllipsoidalUnits(2.0));
  EXPECT_EQ(natural.Agent()->GetClassID().Units(), "Ellipsoidal");
  EXPECT_DOUBLE_EQ(natural.Canonize(), 2 * 6378137.0);
  // Without a datum the unit is a sphere with the volumetric radius from SphereRadii, not the
  // 6371007.18 m of DefaultSphericalDatum.
  EXPECT_NEAR(NaturalDistanceUnits(EllipsoidalUnits(1.0)).Canonize(), 6371000.790009, 5e-7);
}

TEST(DatumTest, PersistedRoundTrip) {
  const Datum original{UTF8String("Tokyo Datum::Japan Molodensky")};
  // Values that a table row would rarely combine: axes in two different units, a prime meridian
  // off Greenwich, three unequal rotations and a scale other than 1. A field that is dropped or
  // swapped on the way shows up.
  const Datum paris(GeodeticTransform(UTF8String("t"),
                                      GeodeticDatum(UTF8String("NTF"), Ellipsoid(UTF8String("Clarke 1880 (IGN)"),
                                                                                 Kilometers(6378.249), Meters(6356515),
                                                                                 7011),
                                                    2.33722917 * vrm::toRadians, 4807),
                                      -168, -60, 320, 1e-6, 2e-6, 3e-6, 1.0000002, 1193));
  for (const Datum* d : {&original, &paris}) {
    PersistMemIOBuffer buffer;
    {
      // The inner block ends the output stream's life before the buffer is read.
      PersistMemOStream out(buffer);
      d->PersistTo(out);
    }
    PersistMemIStream in(buffer);
    std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(in));
    const Datum* back = dynamic_cast<const Datum*>(object.get());
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == *d);
    const GeodeticTransform& a = back->Get();
    const GeodeticTransform& b = d->Get();
    // Equality ignores names, codes and units, so those have to be compared one by one.
    EXPECT_EQ(a.Name(), b.Name());
    EXPECT_EQ(a.DatumName(), b.DatumName());
    EXPECT_EQ(a.TransformName(), b.TransformName());
    EXPECT_EQ(a.EllipsoidEPSGCode(), b.EllipsoidEPSGCode());
    EXPECT_EQ(a.DatumEPSGCode(), b.DatumEPSGCode());
    EXPECT_EQ(a.TransformEPSGCode(), b.TransformEPSGCode());
    EXPECT_EQ(a.SemimajorAxis().Agent()->GetClassID(), b.SemimajorAxis().Agent()->GetClassID());
    EXPECT_EQ(a.Eccentricity().kp, b.Eccentricity().kp);
    EXPECT_TRUE(a.IsInitialized());
  }
}

// The shape items of a stored record: WGS 84 by its flattening unless a test changes them.
struct StoredShape {
  double a = 6378137;
  // b = a(1 - f), about 6356752.314 m. The reader checks the redundant values against each other,
  // so a test that changes only one makes the record inconsistent.
  double b = 6378137 * (1 - 1 / 298.257223563);
  double f = 1 / 298.257223563;
  double k = 0.08;  // never read back
  // e2 = (2 - f)f, about 0.00669438.
  double e2 = (2 - 1 / 298.257223563) * (1 / 298.257223563);
  bool byFlattening = true;
};

// The record as a sequence of values, for refused variants.
void WriteRecord(PersistOStream& out, uint32_t version, const StoredShape& shape, double primeMeridian = 0.0,
                 bool initialized = false) {
  // The sequence must match the order in which the reader takes the values. Each axis is written
  // as a length object with its own type, the other numbers as plain values.
  out << ClassID("Datum") << PersistObjectVersion(version) << UTF8String("e");
  Meters(shape.a).PersistTo(out);
  Meters(shape.b).PersistTo(out);
  out << shape.f << shape.k << shape.e2 << 7030u << initialized << shape.byFlattening << UTF8String("d");
  // The prime meridian: tag 31, then the raw double.
  const uint8_t tag[2] = {31, 0};
  out.Write(tag, 2);
  uint8_t raw[8];
  std::memcpy(raw, &primeMeridian, 8);  // little-endian host
  out.Write(raw, 8);
  out << 1u << UTF8String("t");
  // Seven values: three offsets and three rotations of zero, then a scale of 1, which is a
  // transform that moves nothing.
  for (int i = 0; i < 7; ++i) out << (i == 6 ? 1.0 : 0.0);
  out << 2u;
}

// What reading the record gives: "ok" or the error's text.
std::string ReadRecord(const StoredShape& shape, uint32_t version = 0x03000003) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream out(buffer);
    WriteRecord(out, version, shape);
  }
  PersistMemIStream in(buffer);
  std::string result = "ok";
  const std::string message = MessageOf([&] {
    std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(in));
    if (!dynamic_cast<const Datum*>(object.get())) result = "not a datum";
  });
  // MessageOf returns "(no exception)" when nothing was thrown; only then does result count, and
  // it is still "ok" unless the object was no Datum.
  return message == "(no exception)" ? result : message;
}

TEST(DatumTest, RecordWrittenBackByteForByte) {
  const double f = 1 / 298.257223563;
  StoredShape shape;
  // The reader works k out again instead of taking the stored one, so the record has to hold
  // exactly that value, about 0.0818192. With the default 0.08 the bytes written back would
  // differ.
  shape.k = std::sqrt((2 - f) * f);
  PersistMemIOBuffer record;
  {
    PersistMemOStream out(record);
    // The initialized flag is set here because a datum that was read is initialized and writes it
    // so; WriteRecord's default of false would not come back unchanged.
    WriteRecord(out, 0x03000003, shape, 2.33722917 * vrm::toRadians, true);
  }
  PersistMemIStream in(record);
  std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(in));
  ASSERT_TRUE(object);
  EXPECT_DOUBLE_EQ(dynamic_cast<const Datum&>(*object).Get().PrimeMeridian(), 2.33722917 * vrm::toRadians);
  PersistMemIOBuffer again;
  {
    PersistMemOStream out(again);
    object->PersistTo(out);
  }
  EXPECT_TRUE(again == record);
}

TEST(DatumTest, RecordsThatAreRefused) {
  {
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream out(buffer);
      WriteRecord(out, 0x03000003, StoredShape());
    }
    PersistMemIStream in(buffer);
    std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(in));
    const auto* d = dynamic_cast<const Datum*>(object.get());
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->Get().IsInitialized());  // whatever the stored flag said
    // The record held k = 0.08; this is the value derived from the shape.
    EXPECT_NEAR(d->Eccentricity().k, 0.0818191908426, 1e-12);
  }
  // Both neighbours of the accepted version 0x03000003 are refused, the older as well as the
  // newer.
  for (uint32_t version : {0x03000002u, 0x03000004u})
    EXPECT_NE(ReadRecord(StoredShape(), version), "ok") << version;
  StoredShape overflowing;
  overflowing.f = 1.5;
  EXPECT_EQ(ReadRecord(overflowing), "RangeError: rangeOverflow");
}

// Damaged shapes are refused at once: a negative semi-minor axis used to send the
// moduli's rectification into an endless walk.
TEST(DatumTest, DamagedShapesAreRefused) {
  const std::string bad = "DatumError: Ellipsoid definition is bad";
  const StoredShape wgs84;
  struct Row {
    const char* what;
    // A plain function pointer is enough, since none of the lambdas captures anything.
    void (*change)(StoredShape&);
    std::string expected;
  };
  // Two layers show in the expected texts. An f or e2 below 0 or above 1 gives a range error,
  // while NaN and exactly 1 get past that and are refused as a bad ellipsoid. Values that are
  // plausible alone must also agree: f = 1/297 would need b near 6356661.8 m, some 90 m from the
  // stored one.
  const Row rows[] = {
      {"negative b", [](StoredShape& s) { s.b = -s.b; }, bad},
      {"negative b by axes", [](StoredShape& s) { s.b = -s.b, s.byFlattening = false; }, bad},
      {"b zero", [](StoredShape& s) { s.b = 0; }, bad},
      {"b NaN", [](StoredShape& s) { s.b = vrm::Nan; }, bad},
      {"b infinite", [](StoredShape& s) { s.b = vrm::Infinity; }, bad},
      {"b minus infinity", [](StoredShape& s) { s.b = -vrm::Infinity; }, bad},
      {"a negative", [](StoredShape& s) { s.a = -s.a; }, bad},
      {"a zero", [](StoredShape& s) { s.a = 0; }, bad},
      {"a NaN", [](StoredShape& s) { s.a = vrm::Nan; }, bad},
      {"a infinite", [](StoredShape& s) { s.a = vrm::Infinity; }, bad},
      {"axes swapped", [](StoredShape& s) { std::swap(s.a, s.b); }, bad},
      {"a both negative", [](StoredShape& s) { s.a = -s.b, s.b = -6378137; }, bad},
      {"f NaN", [](StoredShape& s) { s.f = vrm::Nan; }, bad},
      {"f one", [](StoredShape& s) { s.f = 1; }, bad},
      {"f infinite", [](StoredShape& s) { s.f = vrm::Infinity; }, "RangeError: rangeOverflow"},
      {"f negative", [](StoredShape& s) { s.f = -s.f; }, "RangeError: rangeUnderflow"},
      {"f minus infinity", [](StoredShape& s) { s.f = -vrm::Infinity; }, "RangeError: rangeUnderflow"},
      {"e2 NaN", [](StoredShape& s) { s.e2 = vrm::Nan; }, bad},
      {"e2 one", [](StoredShape& s) { s.e2 = 1; }, bad},
      {"e2 infinite", [](StoredShape& s) { s.e2 = vrm::Infinity; }, "RangeError: rangeOverflow"},
      {"e2 negative", [](StoredShape& s) { s.e2 = -s.e2; }, "RangeError: rangeUnderflow"},
      {"e2 of another ellipsoid", [](StoredShape& s) { s.e2 = 0.0067; }, bad},
      {"f of another ellipsoid", [](StoredShape& s) { s.f = 1 / 297.0; }, bad},
      {"b of another ellipsoid", [](StoredShape& s) { s.b = 6356752; }, bad},
      {"by axes, f of another", [](StoredShape& s) { s.f = 1 / 297.0, s.byFlattening = false; }, bad},
      {"sphere with a shape", [](StoredShape& s) { s.b = s.a; }, bad},
  };
  for (const Row& row : rows) {
    // Every row starts from a fresh copy, so the changes don't add up.
    StoredShape shape = wgs84;
    row.change(shape);
    EXPECT_EQ(ReadRecord(shape), row.expected) << row.what;
  }

  // What the constructors make reads back: by axes, by flattening, a sphere, and
  // axes in different units.
  const Ellipsoid made[] = {
      Ellipsoid(UTF8String("axes"), Meters(6378137), Meters(6356752.3141), kNoEPSGCode),
      Ellipsoid(UTF8String("flattening"), Meters(6378137), UnitInterval(1 / 298.257223563), kNoEPSGCode),
      Ellipsoid(UTF8String("sphere"), Meters(6371007.181), Meters(6371007.181), kNoEPSGCode),
      Ellipsoid(UTF8String("units"), Kilometers(6378.249), Meters(6356515), kNoEPSGCode),
      Ellipsoid(UTF8String("tiny f"), Meters(1), UnitInterval(1e-17), kNoEPSGCode),
  };
  // The tiny f entry is a limit for the consistency check: with f = 1e-17, 1 - f rounds to 1 and
  // a(1 - f) is exactly a, although f is not 0. That must read back, while "sphere with a shape"
  // above is refused.
  for (const Ellipsoid& e : made) {
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const Datum original((GeodeticTransform(e)));
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream out(buffer);
      original.PersistTo(out);
    }
    PersistMemIStream in(buffer);
    std::unique_ptr<IPersistable> back;
    // If reading throws, back stays null and the assertion below stops the test before anything is
    // dereferenced.
    EXPECT_NO_THROW(back.reset(IPersistable::InitializeFrom(in))) << Text(e.Name());
    const auto* d = dynamic_cast<const Datum*>(back.get());
    ASSERT_TRUE(d) << Text(e.Name());
    EXPECT_TRUE(*d == original) << Text(e.Name());
  }
}

TEST(DatumTest, CloseMatchRounding) {
  auto ellipsoid = [](double a) {
    return Ellipsoid(UTF8String("e"), Meters(a), Meters(6356752.314245), kNoEPSGCode);
  };
  const Ellipsoid base = ellipsoid(6378137.0);
  // The factor 10000 means rounding to 0.1 mm: 6378137.00004 becomes 63781370000.4 and rounds to
  // the base value, while 6378137.0001 becomes 63781370001 and differs.
  EXPECT_TRUE(CloseMatch(ellipsoid(6378137.00004), base, 10000));
  EXPECT_FALSE(CloseMatch(ellipsoid(6378137.0001), base, 10000));
  EXPECT_TRUE(CloseMatch(ellipsoid(6378137.00005), base, 10000));  // 63781370000.5 rounds to even
  // Unlike ==, which just returns false, CloseMatch throws for an uninitialized ellipsoid.
  EXPECT_EQ(MessageOf([&] { CloseMatch(Ellipsoid(), base, 10000); }), "DatumError: Uninitialized datum");

  const GeodeticDatum greenwich(UTF8String("a"), base, 0.0, 1);
  const GeodeticDatum paris(UTF8String("a"), base, 2.33722917 * vrm::toRadians, 1);
  EXPECT_FALSE(CloseMatch(greenwich, paris, 10000));
  EXPECT_TRUE(CloseMatch(greenwich, GeodeticDatum(UTF8String("b"), base, 0.0, 2), 10000));

  const GeodeticTransform t(UTF8String("t"), greenwich, 1, 2, 3, 0, 0, 0, 1, 1);
  EXPECT_TRUE(CloseMatch(t, GeodeticTransform(UTF8String("u"), greenwich, 1.00004, 2, 3, 0, 0, 0, 1, 2), 10000));
  EXPECT_FALSE(CloseMatch(t, GeodeticTransform(UTF8String("u"), greenwich, 1, 2, 3.0001, 0, 0, 0, 1, 1), 10000));
  // 0.001 arc seconds is about 4.8e-9 radians. Times 10000 that would still round to 0, so
  // rotations can't be compared as plain radians with the same factor.
  EXPECT_FALSE(CloseMatch(
      t, GeodeticTransform(UTF8String("u"), greenwich, 1, 2, 3, 0, 0.001 / 3600 * vrm::toRadians, 0, 1, 1), 10000));
}

TEST(DatumTest, FindInTheTable) {
  const Datum kalianpur{GeodeticDatum(UTF8String("Kalianpur 1975"))};
  EXPECT_EQ(Text(FindGeodeticDatum(kalianpur.Get())), "Kalianpur 1975");
  EXPECT_EQ(Text(FindEllipsoid(kalianpur.Get())), "Everest 1830 (1975 Definition)");
  auto names = FindGeodeticTransform(Datum(UTF8String("Kalianpur 1975::Molodensky")));
  EXPECT_EQ(names.first, UTF8String("Kalianpur 1975"));
  EXPECT_EQ(names.second, UTF8String("Molodensky"));
  // The pair is (datum name, transform name); the second stays empty when the datum has no
  // transform.
  names = FindGeodeticTransform(kalianpur);
  EXPECT_EQ(names.first, UTF8String("Kalianpur 1975"));
  EXPECT_EQ(names.second, UTF8String());

  // No match is not an error: the result is an empty string.
  EXPECT_EQ(FindEllipsoid(Ellipsoid(UTF8String("x"), Meters(6000000), Meters(5990000), 1)), UTF8String());

  // This datum was built from an ellipsoid alone and has no datum name, so the match comes from
  // its numbers.
  names = FindGeodeticTransform(Datum(Ellipsoid(UTF8String("GRS 1980"))));
  EXPECT_EQ(Text(names.first), "North American Datum 1983");
  EXPECT_EQ(Text(names.second), "Molodensky");
  names = FindGeodeticTransform(DefaultEllipsoidalDatum());
  EXPECT_EQ(names.first, UTF8String());
  EXPECT_EQ(names.second, UTF8String());
  EXPECT_EQ(names.first.Tag(), 0u);
}

// Reference points from PROJ's cs2cs (the same shifts, through geocentric coordinates):
//   cs2cs +proj=longlat +a=.. +b=.. +towgs84=dX,dY,dZ +to +proj=longlat +datum=WGS84
TEST(DatumTest, MolodenskyAgreesWithHelmertShift) {
  struct Case {
    const char* key;
    // Angles are in degrees and heights in metres; the loop converts to radians on the way in and
    // back on the way out.
    double lat, lon, h;
    double refLat, refLon, refH;
  } cases[] = {
      {"North American Datum 1927::USA Mean Molodensky", 30, -100, 232, 30.000223884582, -100.000369598264,
       194.816204484552},
      {"Tokyo Datum::Region Molodensky", 35.7, 139.7, 50, 35.703262637914, 139.696785159946, 90.456269946881},
      {"European Datum 1950::Mean Molodensky", 45, 5, 0, 44.999013750922, 4.998858010649, 52.510405153967},
      {"British National Grid 1936::Mean Molodensky", 52, -1, 10, 52.000398135876, -1.001520696875,
       56.557541300543},
  };
  const Datum wgs{GeodeticDatum(UTF8String("WGS 84"))};
  for (const Case& c : cases) {
    const Datum from{UTF8String(c.key)};
    double h = 0;
    // The ellipsoidal height travels outside the point: c.h goes in and h comes out. The 7.0
    // stored in the point has no influence, and the returned point has height 0.
    const Spherical p = ConvertDatum2(Spherical(c.lat * vrm::toRadians, c.lon * vrm::toRadians, 7.0), c.h, from,
                                      wgs, h);
    // the standard Molodensky formulas are good to a few centimetres for these shifts
    EXPECT_NEAR(p.phi / vrm::toRadians, c.refLat, 5e-7) << c.key;
    // 5e-7 degrees is about 5.6 cm along a meridian, much the same as the 0.05 m allowed for the
    // height.
    EXPECT_NEAR(p.lambda / vrm::toRadians, c.refLon, 5e-7) << c.key;
    EXPECT_NEAR(h, c.refH, 0.05) << c.key;
    EXPECT_EQ(p.height, 0.0);
  }
  // Equal shifts and ellipsoids: nothing moves, with either sign convention.
  const Datum mean{UTF8String("European Datum 1950::Mean Molodensky")};
  for (auto convert : {&ConvertDatum2, &ConvertDatum2Orig}) {
    double h = 0;
    const Spherical p = convert(Spherical(0.5, 0.2, 3.0), 100.0, mean, mean, h);
    EXPECT_DOUBLE_EQ(p.phi, 0.5);
    EXPECT_DOUBLE_EQ(p.lambda, 0.2);
    EXPECT_DOUBLE_EQ(h, 100.0);
    EXPECT_EQ(p.height, 0.0);
  }
}

TEST(DatumTest, SelfTestsPass) {
  testing::internal::CaptureStdout();
  const std::size_t failures = TestCollector::RunTestsCounting(nullptr, "LoadedDatumsTest") +
                               TestCollector::RunTestsCounting(nullptr, "TestFindMatchingDatum") +
                               TestCollector::RunTestsCounting(nullptr, "TestConvertDatum");
  // This also ends the capture, so failures reported below reach the real output again.
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(failures, 0u);
  // A failure count of 0 alone doesn't show that the self-tests did any work; the printed lines
  // do.
  EXPECT_NE(printed.find("Ellipsoid: Fisher 1960\n"), std::string::npos);
  EXPECT_NE(printed.find("Datum: European Datum 1950\n   Transform: France Molodensky\n"), std::string::npos);
  EXPECT_NE(printed.find("30.0002"), std::string::npos);  // the point moved by the conversion
}

}  // namespace

namespace {
// Rows checked against the EPSG ellipsoids that PROJ 9.1.1 ships:
//   sqlite3 /usr/share/proj/proj.db "select code, name, semi_major_axis, inv_flattening
//     from ellipsoid where auth_name = 'EPSG' and code in (7012, 7054, 7055)"
//   7012|Clarke 1880 (RGS)|6378249.145|293.465
//   7054|PZ-90|6378136.0|298.257839303
//   7055|Clarke 1880 (international foot)|20926202.0 ft|  (not the RGS figure)
TEST(GeodeticTableTest, RowsAgreeWithTheirEPSGCodes) {
  EXPECT_EQ(Ellipsoid(UTF8String("Clarke 1880 (RGS)")).EllipsoidEPSGCode(), 7012u);
  EXPECT_EQ(Text(GetEllipsoid(7012).Name()), "Clarke 1880 (RGS)");
  EXPECT_DOUBLE_EQ(1.0 / Ellipsoid(UTF8String("Clarke 1880 (RGS)")).Flattening(), 293.465);
  // Code 7055 belongs to the variant in international feet, so it must not lead to the RGS row.
  EXPECT_EQ(MessageOf([] { GetEllipsoid(7055); }), "DatumError: Unknown EPSG ellipsoid code");
  for (const char* name : {"PZ-90", "SGS 90"}) {
    const Ellipsoid e{UTF8String(name)};
    // The table's 298.25784 is 7e-7 above the EPSG figure, which moves the semi-minor axis by only
    // about 0.05 mm.
    EXPECT_DOUBLE_EQ(1.0 / e.Flattening(), 298.25784) << name;
    // Within 0.1 mm of the EPSG figure 298.257839303.
    EXPECT_NEAR(e.SemiminorAxis().Canonize(), 6378136.0 * (1 - 1 / 298.257839303), 1e-4) << name;
  }
}
}  // namespace
