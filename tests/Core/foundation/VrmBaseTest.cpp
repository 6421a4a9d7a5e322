/*
 * Pins down numeric constants, angle types, bit-level helpers for doubles, and the reading and
 * writing of numbers and degrees as text. Many expectations are exact equalities, so a change of
 * one unit in the last place shows. Text is read through a ParserString whose mark advances over
 * what was accepted; a failed read leaves mark and result as they were. The writers are checked
 * against fixed texts and by reading their output back, with strtod as the outside judge of
 * rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ParserString.h"
#include "VrmBase.h"

namespace {

TEST(VrmConstants, ValuesAndBits) {
  EXPECT_EQ(vrm::numberBits, 53);
  EXPECT_EQ(vrm::pi, M_PI);
  EXPECT_EQ(vrm::piHalf, M_PI_2);
  EXPECT_EQ(vrm::piFourth, M_PI_4);
  EXPECT_EQ(vrm::twoPi, 2 * M_PI);
  EXPECT_EQ(vrm::mPiHalf, -M_PI_2);
  EXPECT_EQ(vrm::rPi, M_1_PI);
  EXPECT_EQ(vrm::rTwoPi, 0.5 * M_1_PI);
  EXPECT_EQ(vrm::toRadians, M_PI / 180);
  EXPECT_EQ(vrm::toDegrees, 180 / M_PI);
  EXPECT_EQ(vrm::ln2, M_LN2);
  EXPECT_EQ(vrm::ln10, M_LN10);
  EXPECT_EQ(vrm::granularity, std::ldexp(1.0, -53));
  // This is 2^-26 and the next one 2^-17: powers of two just above the square and cube roots of
  // 2^-53, not the roots themselves, which are about 1.05e-08 and 4.8e-06.
  EXPECT_EQ(vrm::root2Granularity, 1.4901161193847656e-08);
  EXPECT_EQ(vrm::root3Granularity, 7.62939453125e-06);
  uint64_t bits;
  // NaN never equals itself, so its bit pattern is compared instead.
  std::memcpy(&bits, &vrm::Nan, sizeof bits);
  EXPECT_EQ(bits, 0x7ff8000000000000ULL);
  EXPECT_TRUE(std::isinf(vrm::Infinity) && vrm::Infinity > 0);
  for (int i = 0; i <= 16; ++i) EXPECT_EQ(vrm::powersOfTen[i], std::pow(10.0, i)) << i;
}

TEST(VrmAngles, DefaultsAndConversions) {
  // An angle that was never set is NaN, so using it by mistake shows in the result instead of
  // passing for zero.
  EXPECT_TRUE(std::isnan(vrm::Radians().Value()));
  EXPECT_TRUE(std::isnan(vrm::Latitude().Value()));
  EXPECT_TRUE(std::isnan(vrm::DegreesLongitude().Value()));
  EXPECT_EQ(vrm::Radians(vrm::Degrees(90)).Value(), 90 * vrm::toRadians);
  EXPECT_EQ(vrm::Degrees(vrm::Radians(1.0)).Value(), vrm::toDegrees);
  EXPECT_EQ(vrm::Latitude(vrm::DegreesLatitude(45)).Value(), 45 * vrm::toRadians);
  EXPECT_EQ(vrm::DegreesLongitude(vrm::Longitude(-1.0)).Value(), -vrm::toDegrees);
  vrm::Latitude phi = vrm::Radians(0.5);  // a radians result taken as a latitude
  EXPECT_EQ(double(phi), 0.5);
  EXPECT_EQ(vrm::piHalfRadians.Value(), vrm::piHalf);
}

TEST(VrmBits, PowersExponentMantissaNeighbours) {
  // 2^-1023 would still fit as a subnormal, but the function gives 0 below the smallest normal
  // exponent, -1022.
  EXPECT_EQ(vrm::TwoToN(-1023), 0.0);
  EXPECT_EQ(vrm::TwoToN(1025), vrm::Infinity);
  EXPECT_EQ(vrm::TwoToN(1024), vrm::Infinity);
  EXPECT_EQ(vrm::TwoToN(10), 1024.0);
  EXPECT_EQ(vrm::TwoToN(-1022), std::ldexp(1.0, -1022));
  EXPECT_EQ(vrm::ScaleX(3.0, 4), 48.0);
  EXPECT_EQ(vrm::ScaleX(-3.0, 2000), -vrm::Infinity);
  EXPECT_EQ(vrm::ScaleX(-3.0, -2000), -0.0);
  // -0.0 == 0.0 holds, so the comparison before this cannot see a lost sign.
  EXPECT_TRUE(std::signbit(vrm::ScaleX(-3.0, -2000)));
  EXPECT_EQ(vrm::Exponent(1.5), 0);
  EXPECT_EQ(vrm::Exponent(0.25), -2);
  EXPECT_EQ(vrm::Exponent(1e300), std::ilogb(1e300));
  // The mantissa lies in [0.5, 1) while Exponent counts from [1, 2): 12 = 0.75 * 2^4, though its
  // exponent is 3. Putting a number together again therefore takes 2^(Exponent + 1).
  EXPECT_EQ(vrm::Mantissa(12.0), 0.75);
  EXPECT_EQ(vrm::Mantissa(-0.1), -0.8);
  EXPECT_EQ(vrm::Succ(1.0), std::nextafter(1.0, 2.0));
  EXPECT_EQ(vrm::Pred(3.0), std::nextafter(3.0, 0.0));
  // 1e-300 lies between 2^-997 and 2^-996, which makes the field 26; such a value comes back
  // unchanged instead of as its neighbour.
  EXPECT_EQ(vrm::Succ(1e-300), 1e-300);  // exponent field below 53
}

TEST(VrmBits, ModRemAndSeries) {
  // Rem rounds the quotient to the nearest whole number, ties to even: 5 / 2 = 2.5 goes to 2 and
  // leaves 1, while 7 / 2 = 3.5 goes to 4 and leaves -1.
  EXPECT_EQ(vrm::Rem(5, 2), 1);
  EXPECT_EQ(vrm::Rem(7, 2), -1);
  EXPECT_EQ(vrm::Rem(-7, 2), 1);
  // Mod cuts the quotient toward zero, so the result takes the sign of the dividend: -7 - 2 * -3 =
  // -1.
  EXPECT_EQ(vrm::Mod(-7, 2), -1);
  EXPECT_EQ(vrm::Mod(7.5, 2), 1.5);
  // The series below |x| = 0.01 keeps full precision; above it the plain
  // formula loses a few digits to cancellation.
  for (double x : {1e-8, 1e-4, 0.005, -0.009, 0.02, 0.5, 1.0}) {
    // Equals 1 - sqrt(1 - x) but subtracts no two nearly equal numbers, so it stays accurate for
    // tiny x.
    const long double reference = x / (1.0L + std::sqrt(1.0L - x));
    // The tolerance is relative. At x = 0.02 the result is about 0.01, so a rounding error of
    // 1e-16 in the square root already costs 1e-14 of it.
    const double tolerance = std::fabs(x) <= 0.01 ? 3e-16 : 1e-14;
    EXPECT_NEAR(vrm::OneMinusSqrt1MinusX(x), double(reference), tolerance * std::fabs(double(reference))) << x;
  }
}

TEST(VrmBits, RoundingToEvenAndToDigits) {
  EXPECT_EQ(vrm::RoundHalfEven(2.5), 2);
  EXPECT_EQ(vrm::RoundHalfEven(3.5), 4);
  EXPECT_EQ(vrm::RoundHalfEven(-2.5), -2);
  EXPECT_EQ(vrm::RoundHalfEven(2.4999999999999996), 2);
  // Odd whole numbers beyond 2^52, where v + 0.5 is not representable.
  EXPECT_EQ(vrm::RoundHalfEven(4503599627370497.0), 4503599627370497.0);
  EXPECT_EQ(vrm::RoundHalfEven(-9007199254740993.0), -9007199254740993.0);

  // The count means significant digits, not decimal places.
  EXPECT_EQ(vrm::RoundNDec(123456, 2), 120000);
  EXPECT_EQ(vrm::RoundNDec(0.000125, 2), 0.00012);
  EXPECT_EQ(vrm::RoundNDec(-2.5, 1), -2);
  EXPECT_EQ(vrm::RoundNDec(2.5, 0), 2);  // at least one digit
  EXPECT_EQ(vrm::RoundNDec(1234567890123456789.0, 16), 1234567890123457000.0);
  EXPECT_EQ(vrm::RoundNDec(4503599627370497.0, 16), 4503599627370497.0);
  // The scaling loops never end for these: they come back unchanged.
  EXPECT_EQ(vrm::RoundNDec(0.0, 3), 0.0);
  EXPECT_EQ(vrm::RoundNDec(vrm::Infinity, 3), vrm::Infinity);
  EXPECT_EQ(vrm::RoundNDec(-vrm::Infinity, 3), -vrm::Infinity);
  EXPECT_TRUE(std::isnan(vrm::RoundNDec(vrm::Nan, 3)));

  EXPECT_EQ(vrm::RoundNBin(1.0 + 0x1p-40, 20), 1.0);
  // 1.75 is 1.11 in binary, halfway between 1.1 and 10.0 when two bits are kept; the tie goes to
  // the even one, 2.0.
  EXPECT_EQ(vrm::RoundNBin(1.75, 2), 2.0);
  EXPECT_EQ(vrm::RoundNBin(1.25, 2), 1.0);  // tie to even
  EXPECT_EQ(vrm::RoundNBin(-1.75, 1), -2.0);
  EXPECT_EQ(vrm::RoundNBin(0.1, 60), 0.1);
}

// A text, whether it parses, the value it gives and where the mark stops.
struct MarkCase {
  const char* text;
  bool ok;
  double value;
  // Counted in characters, not bytes: U+2212 followed by 4 takes four bytes but ends at 2.
  int64_t mark;
};

// Parses `text` with fn and reports the value and where the mark stopped.
template <class T, class Fn>
bool Parse(const char* text, Fn fn, T* value, int64_t* mark) {
  // The braces matter: with parentheses this line would declare a function taking a UTF8String
  // named text.
  ParserString s{UTF8String(text)};
  const bool ok = fn(s, value);
  *mark = s.GetMark();
  return ok;
}

TEST(VrmNumberText, ParseScalar) {
  // The longest valid number is taken and the rest left for the caller, so "1.2.3" stops at 3. An
  // exponent letter with no digits after it is different: "1e" fails as a whole instead of reading
  // as 1, yet "3e02e" ends before its second e.
  const MarkCase cases[] = {
      {"  -1.5e3", true, -1500, 8},
      {"12%", true, 0.12, 3},
      {"1.2.3", true, 1.2, 3},
      {"1e", false, 0, 0},
      {".", false, 0, 0},
      {"*", false, 0, 0},
      {"**", false, 0, 0},
      {"-", false, 0, 0},
      {"+", false, 0, 0},
      {"", false, 0, 0},
      {"  ", false, 0, 0},
      {"+.5x", true, 0.5, 3},
      {"2.5E-2", true, 0.025, 6},
      {"1e+-2", true, 0.01, 5},
      {"1e-+2", false, 0, 0},  // the exponent needs a digit of its own
      {"1e2-3", true, 100, 3},
      {"3e02e", true, 300, 4},
      {"-3-", true, -3, 2},
      {"%", false, 0, 0},
      {"0e999", true, 0, 5},
      {"1e400", true, vrm::Infinity, 5},
      {"1e99999999999999999999999", true, vrm::Infinity, 25},  // no overflow of the exponent
      {"-1e-99999999999999999999999", true, -0.0, 27},
      {"123456789012345678901234567890", true, 1.2345678901234568e29, 30},
      {"0.1234567890123456789012345678901234567890", true, 0.12345678901234568, 42},
      {"\xe2\x88\x92" "4", true, -4, 2},  // U+2212
  };
  for (const MarkCase& c : cases) {
    double value = 0;
    int64_t mark = -1;
    EXPECT_EQ(Parse(c.text, vrm::ParseScalar, &value, &mark), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    } else {
      EXPECT_EQ(value, 0) << c.text;  // untouched
    }
    EXPECT_EQ(mark, c.mark) << c.text;
  }
  double v = 0;
  int64_t mark;
  // The text for NaN needs exactly this many stars, since "**" fails in the table; it is tested
  // apart because NaN would fail the table's equality check.
  EXPECT_TRUE(Parse(" ***", vrm::ParseScalar, &v, &mark));
  EXPECT_TRUE(std::isnan(v));
  EXPECT_EQ(mark, 4);
  EXPECT_TRUE(Parse("-1.5e3", vrm::ParseScalar, &v, &mark));
  EXPECT_EQ(v, -1500);  // exact, not merely near
  EXPECT_TRUE(Parse("12%", vrm::ParseScalar, &v, &mark));
  EXPECT_EQ(v, 0.12);
}

TEST(VrmNumberText, UnparseScalar) {
  struct Case {
    double x;
    unsigned int precision;
    bool commas;
    const char* text;
  };
  // The precision is an upper limit: trailing zeros go, but one decimal stays unless the precision
  // is 0, so 2 at three places gives "2.0". The last literal is no double and is already ...992
  // before the call.
  const Case cases[] = {
      {1234567.891, 2, true, "1,234,567.89"},
      {1234567.891, 2, false, "1234567.89"},
      {123456, 0, true, "123,456"},
      {12345, 1, true, "12,345.0"},
      {2, 3, false, "2.0"},
      {2.5, 2, false, "2.5"},
      {-0.125, 2, false, "-0.13"},
      {0.999, 2, false, "1.0"},
      {10, 0, false, "10"},
      {vrm::Nan, 3, false, "***"},
      {1e19, 0, false, "***"},
      {-vrm::Infinity, 0, false, "***"},
      {-9007199254740993.0, 0, true, "-9,007,199,254,740,992"},
  };
  for (const Case& c : cases) EXPECT_EQ(vrm::UnparseScalar(c.x, c.precision, c.commas).Units(), c.text) << c.x;
  EXPECT_EQ(vrm::UnparseScalar(1, 100000, false).Units(), "1.0");  // huge precisions are bounded
}

TEST(VrmNumberText, ScalarRoundTrip) {
  for (double x : {0.0, 1.0, -2.75, 123.456, 1e-7, 98765.4321}) {
    ParserString s(vrm::UnparseScalar(x, 12, true));
    double back = vrm::Nan;
    // Commas end the number, so read only texts without them back.
    if (s.String().Units().find(',') != std::string::npos) continue;
    ASSERT_TRUE(vrm::ParseScalar(s, &back)) << x;
    EXPECT_NEAR(back, x, 1e-12 * std::max(1.0, std::fabs(x)));
  }
  vrm::Radians r(1.25);
  EXPECT_EQ(r.Store().Units(), "1.25");
  ParserString text(UTF8String(" -0.5rad"));
  ASSERT_TRUE(r.Retrieve(text));
  EXPECT_EQ(r.Value(), -0.5);
  // The unit is not consumed; reading stops at the first character that cannot belong to the
  // number.
  EXPECT_EQ(text.TopChar(), unsigned('r'));
}

// Reading is correctly rounded: each text gives the double the C library's strtod (an
// independent, correctly rounded reader) gives. Writing gives the exact value's digits,
// so what is read, written and read again keeps its double.
TEST(VrmNumberText, CorrectlyRoundedAndStable) {
  // Chosen where rounding is hardest: 9007199254740993 is an exact tie between two doubles, and
  // the two texts near 2.47e-324 lie on either side of half the smallest subnormal, so one becomes
  // that subnormal and the other 0.
  const char* texts[] = {"0.1", "0.3", "-0.3", "99999.46", "86666666666666672", "9007199254740993",
                         "0.30000000000000004", "1e-300", "-1e-300", "4.9406564584124654e-324",
                         "2.4703282292062328e-324", "2.4703282292062327e-324", "2.2250738585072009e-308",
                         "2.2250738585072014e-308", "1.7976931348623157e308", "9223372036854775808",
                         "-9223372036854775808", "123456789012345678901234567890e-20", "0", "-0", "0.000",
                         "1234.5678e-3", "7.038531e-26"};
  for (const char* text : texts) {
    double value = 0;
    int64_t mark = 0;
    ASSERT_TRUE(Parse(text, vrm::ParseScalar, &value, &mark)) << text;
    const double reference = std::strtod(text, nullptr);
    // Comparing bytes also tells -0 from 0, which == would not.
    EXPECT_EQ(std::memcmp(&value, &reference, sizeof value), 0) << text << ": " << value << " for " << reference;
    for (unsigned precision : {0u, 12u, 21u, 230u}) {
      const std::string stored = vrm::UnparseScalar(value, precision, false).Units();
      if (!vrm::ScalarWritable(value)) {
        EXPECT_EQ(stored, "***") << text;
        continue;
      }
      double back = vrm::Nan;
      ASSERT_TRUE(Parse(stored.c_str(), vrm::ParseScalar, &back, &mark)) << stored;
      // Compares texts, not doubles: at 0 places 0.3 becomes "0" and its value is lost, but
      // writing what was read must give "0" again.
      EXPECT_EQ(vrm::UnparseScalar(back, precision, false).Units(), stored) << text << " at " << precision;
      // 230 places hold every value from 1e-213 on exactly enough to read back.
      if (precision == 230 && (value == 0 || std::fabs(value) > 1e-213)) {
        // At 1e-213, 230 places still leave about 17 significant digits, as many as a double
        // needs; 1e-300 shows none and reads back as 0.
        EXPECT_EQ(back, value) << text;
      }
    }
  }
  // The drift of repeated cycles: 99999.46 stored with 21 places and read, twice.
  double x = 99999.46;
  // The parse overwrites x, so the second cycle starts from what the first one read.
  for (int cycle = 0; cycle < 2; ++cycle) {
    int64_t mark;
    const std::string stored = vrm::UnparseScalar(x, 21, false).Units();
    EXPECT_EQ(stored, "99999.4600000000064028427");
    ASSERT_TRUE(Parse(stored.c_str(), vrm::ParseScalar, &x, &mark));
    EXPECT_EQ(x, 99999.46);
  }
  double percent = 0;
  int64_t mark;
  ASSERT_TRUE(Parse("0.3%", vrm::ParseScalar, &percent, &mark));
  EXPECT_EQ(percent, 0.003);  // one rounding, not 0.3 / 100
}

TEST(VrmNumberText, UnparseScalarGivesTheExactDigits) {
  // Digits come from the exact binary value, hence the tail in 0.1. Ties go away from zero here,
  // unlike in RoundHalfEven, which takes 2.5 to 2.
  struct Case {
    double x;
    unsigned int precision;
    const char* text;
  } const cases[] = {
      {0.1, 21, "0.100000000000000005551"},
      {0.3, 17, "0.29999999999999999"},
      {0x1p63, 1, "9223372036854775808.0"},
      {86666666666666672.0, 3, "86666666666666672.0"},
      {9007199254740993.0, 1, "9007199254740992.0"},
      // Exact ties round away from zero.
      {0.5, 0, "1"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {1.5, 0, "2"},
      {0.125, 2, "0.13"},
      {1.0000000000000002, 16, "1.0000000000000002"},
      // A sign only before a digit that shows.
      {-0.0, 2, "0.0"},
      {-0.001, 2, "0.0"},
      {-1e-300, 230, "0.0"},
      {-0.005, 2, "-0.01"},  // just above the tie: 0.005000000000000000104
      {4.9406564584124654e-324, 230, "0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(vrm::UnparseScalar(c.x, c.precision, false).Units(), c.text) << c.x;
}

TEST(VrmAngleText, DegreesRetrieve) {
  // The sign covers the whole angle and must survive a zero degree part: "-0°30'" is -0.5. Minutes
  // after a degree sign need their closing mark, while the slash form ends without one. A leading
  // plus fails here, though ParseScalar accepts it.
  const MarkCase cases[] = {
      {"12\xc2\xb0" "30\xc2\xb4", true, 12.5, 6},
      {"12\xc2\xb0" "30", false, 0, 0},
      {"-12/30/0", true, -12.5, 8},
      {"12", true, 12, 2},
      {"12/30/15", true, 12 + (30.0 / 60 + 15.0 / 3600), 8},
      {"-0\xc2\xb0" "30'", true, -0.5, 6},
      {"12.25", true, 12.25, 5},
      {"-12.25x", true, -12.25, 6},
      {"12.", false, 0, 0},
      {"12\xc2\xb0", true, 12, 3},
      {"12\xc2\xb0" "30'15.5\"", true, 12 + (30.0 / 60 + 15.5 / 3600), 11},
      {"12\xc2\xb0" "30\xe2\x80\xb2" "15\xe2\x80\xb3", true, 12 + (30.0 / 60 + 15.0 / 3600), 9},
      {"+12", false, 0, 0},
      {"x", false, 0, 0},
  };
  for (const MarkCase& c : cases) {
    ParserString s{UTF8String(c.text)};
    vrm::Degrees d(-99);
    EXPECT_EQ(d.Retrieve(s), c.ok) << c.text;
    // Equality is exact, so the table adds minutes and seconds first and the degrees last; another
    // order could round differently.
    EXPECT_EQ(d.Value(), c.ok ? c.value : -99) << c.text;
    EXPECT_EQ(s.GetMark(), c.mark) << c.text;
  }
}

TEST(VrmAngleText, DegreesStore) {
  struct Case {
    double degrees;
    unsigned char precision;
    const char* text;
  };
  // The precision applies to the seconds. Parts that are zero at the end are left out, and
  // rounding carries upward: 59.99999999 is 59°59'59.999964", which at two places becomes 60°.
  const Case cases[] = {
      {12.5, 15, "12\xc2\xb0" "30\xc2\xb4"},
      {12, 15, "12\xc2\xb0"},
      {12.0001, 2, "12\xc2\xb0" "0\xc2\xb4" "0.36\xcb\x9d"},
      {-12.75, 15, "-12\xc2\xb0" "45\xc2\xb4"},
      {59.99999999, 2, "60\xc2\xb0"},
      {-0.5, 15, "-0\xc2\xb0" "30\xc2\xb4"},
      {-0.99999999, 2, "-1\xc2\xb0"},
      {-1e-13, 8, "0\xc2\xb0"},  // no sign where no digit shows: "-0°" would read back as 0
  };
  for (const Case& c : cases) EXPECT_EQ(vrm::Degrees(c.degrees).Store(c.precision).Units(), c.text) << c.degrees;
  EXPECT_EQ(vrm::Degrees(vrm::Nan).Store().Units(), "***");

  // What Store writes, Retrieve reads back.
  for (double x : {12.5, -33.25, 0.75, 179.999, -0.01}) {
    ParserString s(vrm::Degrees(x).Store(6));
    vrm::Degrees back;
    ASSERT_TRUE(back.Retrieve(s)) << x;
    // Six decimals of a second leave an error of at most 1.4e-10 degrees, well within the
    // tolerance.
    EXPECT_NEAR(back.Value(), x, 1e-9) << x;
    EXPECT_TRUE(s.EndOfMark()) << x;
  }
}

}  // namespace
