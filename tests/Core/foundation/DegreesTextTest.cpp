/*
 * Checks that angles written as degree, minute and second text by Store are read back by Retrieve,
 * from the smallest denormal to the largest double. One test starts from numbers and the other
 * from text whose parts exceed 64-bit integers or the range of doubles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ParserString.h"
#include "VrmBase.h"

namespace {

// UTF-8 for U+00B0, U+00B4 and U+02DD: the minute and second marks are acute accents, not prime
// signs.
const std::string kDegree = "\xc2\xb0", kMinute = "\xc2\xb4", kSecond = "\xcb\x9d";

// Store, then Retrieve of the whole text.
bool ReadsBack(double x, unsigned char precision, double& back, std::string& text) {
  text = vrm::Degrees(x).Store(precision).Units();
  ParserString s{UTF8String(text)};
  vrm::Degrees read;
  // Text left over after the angle counts as a failure. back then keeps its old value, while text
  // is already set for the caller's message.
  if (!read.Retrieve(s) || !s.EndOfMark()) return false;
  back = read.Value();
  return true;
}

TEST(DegreesText, EveryFiniteAngleReadsBack) {
  const double kMax = std::numeric_limits<double>::max();
  const double kTiny = std::numeric_limits<double>::denorm_min();
  struct Row {
    double x;
    unsigned char precision;
  } rows[] = {
      {1e300, 15},      {-1e300, 15},        {kMax, 15},           {-kMax, 2},
      {0x1p63, 15},     {9.3e18, 15},        {0x1p52 + 1, 15},     {0x1p53 + 2, 15},
      {1e17 + 16, 0},   {123456789.125, 15}, {-4503599627370495.5, 15},
      {1e-300, 15},     {-1e-300, 15},       {kTiny, 15},          {-kTiny, 0},
      {1e-10, 15},      {-2.5e-12, 15},      {1e-12, 3},           {0.0, 15},
  };
  // From 2^52 on, doubles have no fraction bits, so such angles must come back exactly;
  // 4503599627370495.5 is the last double below that.
  for (const Row& r : rows) {
    double back = 0;
    std::string text;
    ASSERT_TRUE(ReadsBack(r.x, r.precision, back, text)) << r.x << " as " << text;
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
    // Half a unit of the last second digit, or the rounding of the sum.
    const double tolerance = std::max(0.5 * std::pow(10.0, -r.precision) / 3600 * 1.001, std::fabs(r.x) * 4e-16);
    EXPECT_NEAR(back, r.x, tolerance) << text;
    if (std::fabs(r.x) >= 0x1p52) {
      EXPECT_EQ(back, r.x) << text;  // whole degrees only
    }
  }
  EXPECT_EQ(vrm::Degrees(0x1p52 + 1).Store().Units(), "4503599627370497" + kDegree);
  EXPECT_EQ(vrm::Degrees(-1e22).Store().Units(), "-10000000000000000000000" + kDegree);
  // The double nearest 1e300 is not exactly that power of ten, so the text holds its short decimal
  // digits padded with zeros, not its full binary value.
  EXPECT_EQ(vrm::Degrees(1e300).Store().Units(), "1" + std::string(300, '0') + kDegree);
  for (double x : {vrm::Nan, vrm::Infinity, -vrm::Infinity}) EXPECT_EQ(vrm::Degrees(x).Store().Units(), "***");
}

TEST(DegreesText, HugeMinutesAndSecondsWriteBack) {
  struct Row {
    std::string text;
    double value;
  } rows[] = {
      {"0" + kDegree + "18000000000000000000" + kMinute, 3e17},
      {"1" + kDegree + "0" + kMinute + "36" + std::string(38, '0') + kSecond, 1e36},
      {"-99999999999999999999999" + kDegree, -1e23},
  };
  // 1.8e19 minutes / 60 = 3e17 degrees, and 3.6e39 seconds / 3600 = 1e36, beside which the 1
  // degree vanishes.
  for (const Row& r : rows) {
    ParserString s{UTF8String(r.text)};
    vrm::Degrees d;
    ASSERT_TRUE(d.Retrieve(s)) << r.text;
    EXPECT_TRUE(s.EndOfMark()) << r.text;
    EXPECT_NEAR(d.Value(), r.value, std::fabs(r.value) * 1e-15) << r.text;
    double back = 0;
    std::string text;
    ASSERT_TRUE(ReadsBack(d.Value(), 15, back, text)) << text;
    EXPECT_EQ(back, d.Value()) << text;
  }

  // Degrees or seconds beyond the range of doubles give no angle.
  for (const std::string& text : {std::string(400, '9') + kDegree,
                                  "0" + kDegree + "0" + kMinute + std::string(400, '9') + kSecond}) {
    ParserString s{UTF8String(text)};
    // The 7 is a marker: a failed Retrieve must leave the value alone and put the parser back at
    // its start.
    vrm::Degrees d(7);
    EXPECT_FALSE(d.Retrieve(s));
    EXPECT_EQ(d.Value(), 7.0);
    EXPECT_EQ(s.GetMark(), 0);
  }
}

}  // namespace
