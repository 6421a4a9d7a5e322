/*
 * Checks lengths and areas that carry their unit with them: comparing, arithmetic, conversion on
 * assignment, and writing to and reading from a stream. In mixed arithmetic the right operand is
 * converted and the result stays in the left operand's unit. Canonize gives the value in metres or
 * square metres, whatever the unit.
 */
#include "DistanceUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AreaUnits.h"
#include "PersistIOStream.h"

namespace {

std::string ClassOf(const DistanceUnits& d) { return d.Agent()->GetClassID().Units(); }

TEST(DistanceUnitsTest, TolerantAndExactEquality) {
  struct Case {
    DistanceUnits left, right;
    bool equal;
  } cases[] = {
      {Kilometers(1), Meters(1000), true},
      {Meters(1000), Kilometers(1), true},
      {Meters(1), Meters(1.0000001), false},  // same unit: exact
      {Points(72), Inches(1), true},
      {Meters(0), Kilometers(5e-8 / 1000.0), true},
      {Meters(1), Kilometers(1.0000002 / 1000.0), false},
      {Miles(1), Feet(5280), true},
      {NauticalMiles(1), Meters(1852), true},
      {Meters(vrm::Nan), Meters(vrm::Nan), false},
  };
  // Values in one unit compare exactly, while mixed units are converted and allowed a small
  // difference: 5e-8 m apart still counts as equal, 2e-7 m does not. NaN equals nothing, itself
  // included, and != must be the exact opposite of == even there.
  for (const Case& c : cases) {
    EXPECT_EQ(c.left == c.right, c.equal) << double(c.left) << " " << ClassOf(c.left) << " vs " << double(c.right);
    EXPECT_EQ(c.left != c.right, !c.equal);
  }
  EXPECT_NEAR(Points(72).Canonize(), 0.0254, 1e-17);
}

TEST(DistanceUnitsTest, ArithmeticKeepsTheLeftUnit) {
  const DistanceUnits a = Kilometers(1) + Meters(500);
  EXPECT_EQ(ClassOf(a), "Kilometers");
  EXPECT_DOUBLE_EQ(double(a), 1.5);
  const DistanceUnits b = Meters(500) + Kilometers(1);
  EXPECT_EQ(ClassOf(b), "Meters");
  EXPECT_DOUBLE_EQ(double(b), 1500.0);
  EXPECT_DOUBLE_EQ(double(Kilometers(1) - Meters(250)), 0.75);
  EXPECT_DOUBLE_EQ(Meters(1) / Centimeters(50), 2.0);
  EXPECT_TRUE(Meters(999) < Kilometers(1));
  EXPECT_TRUE(Kilometers(1) >= Meters(1000));

  DistanceUnits d;  // metres, NaN
  EXPECT_TRUE(std::isnan(double(d)));
  // Assignment keeps the target's unit and converts the value, so 2 km becomes 2000 m.
  // Construction, as with e below, takes over the unit of its source instead.
  d = Kilometers(2);
  EXPECT_EQ(ClassOf(d), "Meters");
  EXPECT_DOUBLE_EQ(double(d), 2000.0);

  DistanceUnits e = Kilometers(3);
  e += Meters(500);
  e *= 2.0;
  // (3 km + 0.5 km) * 2 = 7 km.
  EXPECT_DOUBLE_EQ(double(e), 7.0);
  EXPECT_EQ(ClassOf(2.0 * e), "Kilometers");
  // Negation must flip the sign bit; computing 0 - x would give +0 here.
  EXPECT_TRUE(std::signbit(double(-Meters(0))));
}

// Lengths on ellipsoids of different radius count as the same unit, so their numbers add without
// conversion: 1 + 1 = 2. The radius matters once metres are involved, where 1.0 becomes 6378137 or
// 6371000.
TEST(DistanceUnitsTest, EllipsoidalLengthsAreOneUnit) {
  const DistanceUnits a(std::make_shared<EllipsoidalClass>(6378137.0), 1.0);
  const DistanceUnits b(std::make_shared<EllipsoidalClass>(6371000.0), 1.0);
  EXPECT_DOUBLE_EQ(double(a + b), 2.0);
  EXPECT_DOUBLE_EQ(a.Canonize(), 6378137.0);
  DistanceUnits m = Meters(0);
  m = b;
  EXPECT_DOUBLE_EQ(double(m), 6371000.0);
}

TEST(DistanceUnitsTest, PersistedRoundTrip) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream out(buffer);
    Kilometers(1).PersistTo(out);
    DistanceUnits(std::make_shared<EllipsoidalClass>(6378137.0), 0.5).PersistTo(out);
  }
  // Objects carry no index, so they must be read in the order they were written. 0.5 * 6378137 =
  // 3189068.5 shows that the radius was stored along with the number.
  PersistMemIStream in(buffer);
  const DistanceUnits km(in);
  EXPECT_EQ(ClassOf(km), "Kilometers");
  EXPECT_EQ(double(km), 1.0);
  const DistanceUnits natural(in);
  EXPECT_EQ(ClassOf(natural), "Ellipsoidal");
  EXPECT_DOUBLE_EQ(natural.Canonize(), 3189068.5);
}

TEST(DistanceUnitsTest, ReadingRefusesOtherClassesAndVersions) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream out(buffer);
    out << ClassID("Area") << PersistObjectVersion(0x03000000);
  }
  PersistMemIStream in(buffer);
  // FAIL returns from the test and does not throw, so the catch block sees just the exception from
  // the constructor.
  try {
    DistanceUnits d(in);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Error reading object stream.  Found ClassID(Area) but expected ClassID(DistanceUnits).");
  }
  PersistMemIOBuffer newer;
  {
    PersistMemOStream out(newer);
    out << ClassID("DistanceUnits") << PersistObjectVersion(0x03000001);
  }
  // The class matches this time, so it is the version that makes the constructor throw.
  PersistMemIStream in2(newer);
  EXPECT_THROW(DistanceUnits d(in2), std::exception);
}

TEST(AreaUnitsTest, ConversionsAndProducts) {
  EXPECT_TRUE(SquareKilometers(1) == SquareMeters(1e6));
  EXPECT_TRUE(SquareMeters(1e6) == SquareKilometers(1));
  EXPECT_FALSE(SquareMeters(1) == SquareMeters(1.0000001));

  const AreaUnits sum = SquareKilometers(1) + SquareMeters(500000);
  // An area names its unit by the length of its side, hence "Kilometers" for square kilometres.
  EXPECT_EQ(sum.Agent()->GetClassID().Units(), "Kilometers");
  EXPECT_DOUBLE_EQ(double(sum), 1.5);

  // The left operand picks the unit again: 2 km * 1 km = 2 square km, but 1000 m * 2000 m = 2e6
  // square metres.
  const AreaUnits p1 = Kilometers(2) * Meters(1000);
  EXPECT_EQ(p1.Agent()->GetClassID().Units(), "Kilometers");
  EXPECT_DOUBLE_EQ(double(p1), 2.0);
  const AreaUnits p2 = Meters(1000) * Kilometers(2);
  EXPECT_DOUBLE_EQ(double(p2), 2e6);

  const DistanceUnits q1 = SquareKilometers(2) / Meters(1000);
  EXPECT_EQ(ClassOf(q1), "Kilometers");
  EXPECT_DOUBLE_EQ(double(q1), 2.0);
  // 2e6 square metres / 1000 m = 2000 m. Dividing an area by an area, as below, gives a plain
  // number.
  const DistanceUnits q2 = SquareMeters(2e6) / Kilometers(1);
  EXPECT_EQ(ClassOf(q2), "Meters");
  EXPECT_DOUBLE_EQ(double(q2), 2000.0);
  EXPECT_DOUBLE_EQ(SquareKilometers(3) / SquareMeters(1e6), 3.0);

  AreaUnits a;
  EXPECT_TRUE(std::isnan(double(a)));
  a = SquareKilometers(1);
  EXPECT_EQ(a.Agent()->GetClassID().Units(), "Meters");
  EXPECT_DOUBLE_EQ(double(a), 1e6);

  // Near 2.59e6 neighbouring doubles lie about 4.7e-10 apart, so the tolerance allows a difference
  // of two steps.
  EXPECT_NEAR(SquareMiles(1).Canonize(), 1609.344 * 1609.344, 1e-9);
}

}  // namespace
