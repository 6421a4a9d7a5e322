/*
 * Checks that number formatting and parsing keep the decimal point when the process locale writes
 * a decimal comma, using snprintf first to prove that the comma is in force.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "DecimalCommaLocale.h"
#include "ParserString.h"
#include "Parsing.h"
#include "VrmBase.h"

namespace {

TEST(NumberText, CLocaleFormWhateverTheProcessLocale) {
  RestoreCLocale restore;
  if (!UseDecimalCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 1.5);
  ASSERT_STREQ(printed, "1,5");  // the locale is really in effect

  EXPECT_EQ(vrm::UnparseScalar(1234567.891, 2, true).Units(), "1,234,567.89");
  EXPECT_EQ(vrm::UnparseScalar(-0.25, 3, false).Units(), "-0.25");
  // 0.0001 degrees is 0.36 seconds, so the minutes print as 0. The literal is split because a
  // digit straight after \xb0 would join the hex escape.
  EXPECT_EQ(vrm::Degrees(12.0001).Store(2).Units(), "12\xc2\xb0" "0\xc2\xb4" "0.36\xcb\x9d");
  ParserString s{UTF8String("2.5e-1")};
  double x = 0;
  EXPECT_TRUE(vrm::ParseScalar(s, &x));
  EXPECT_EQ(x, 0.25);
  EXPECT_TRUE(Parsing::Double(UTF8String(" 1.3e-9 "), x));
  EXPECT_EQ(x, 1.3e-9);
  EXPECT_FALSE(Parsing::Double(UTF8String("1,5"), x));
  EXPECT_TRUE(Parsing::DMS(UTF8String("1/2.2"), x));
  EXPECT_EQ(x, 1 + 2.2 / 60);
  float f = 0;
  EXPECT_TRUE(Parsing::Float(UTF8String(".5"), f));
  EXPECT_EQ(f, 0.5f);
}

}  // namespace
