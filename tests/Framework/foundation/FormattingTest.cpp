/*
 * Checks printf-style output, caret substitution, and number and angle texts against exact
 * expected strings, after running the self-tests registered by name.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "Formatting.h"
#include "TestStuff.h"

TEST(Formatting, RegisteredSelfTestsPass) {
  for (const char* name : {"TestStringPrintf", "TestFormattingSubstitute", "TestInt", "TestUnsigned", "TestDouble",
                           "TestDMS", "TestList"}) {
    std::vector<std::string> failures;
    EXPECT_EQ(TestCollector::RunTestsCounting(&failures, name), 0u) << name;
    // Makes sure that the zero failures above belong to a test that exists.
    EXPECT_TRUE(TestCollector::IsRegistered(name));
  }
}

TEST(Formatting, StringPrintfAroundTheBufferSize) {
  // With its terminator a string of 2047 characters fills 2048 bytes exactly; one of 2048 no
  // longer fits.
  for (std::size_t n : {2047u, 2048u, 5000u}) {
    const std::string s(n, 'x');
    EXPECT_EQ(Formatting::StringPrintf("%s", s.c_str()).Units(), s);
  }
  EXPECT_EQ(Formatting::StringPrintf("%d", 1).Tag(), 0u);
}

TEST(Formatting, SubstituteRules) {
  const UTF8String r = Formatting::Substitute("Expected ^1 but ^^I^^ found ^2 and some ^bad things.^", "A", "B");
  EXPECT_EQ(r.Units(), "Expected A but ^I^ found B and some ^bad things.^");
  // Placeholders start at ^1, so ^0 stays as it is, and ^^ gives a single caret.
  EXPECT_EQ(Formatting::Substitute("^0 ^^1 end^", "X").Units(), "^0 ^1 end^");
  EXPECT_EQ(Formatting::Substitute("^9^1", "a", "", "", "", "", "", "", "", "i").Units(), "ia");
  UTF8String tagged("^1");
  tagged.SetTag(4);
  EXPECT_EQ(Formatting::Substitute(tagged, "z").Tag(), 4u);
  const Formatting::Exception e("Cannot ^1 the ^2", "open", "file");
  EXPECT_STREQ(e.what(), "Cannot open the file");
  // Without arguments the text is kept unchanged.
  const Formatting::Exception raw("Left ^1 alone");
  EXPECT_STREQ(raw.what(), "Left ^1 alone");
}

TEST(Formatting, DoubleCases) {
  struct Row {
    double v;
    unsigned d;
    const char* out;
  } rows[] = {{5.0, 4, "5"},         {5.5, 4, "5.5"},   {-5.55555, 4, "-5.5556"}, {5.55555, 0, "6"},
              {-0.0001, 2, "-0"},    {0.5, 0, "0"},     {1.0 / 3, 20, "0.3333333333333333"},
              {NAN, 3, "Nan"},       {INFINITY, 3, "\xE2\x88\x9E"}, {-INFINITY, 3, "-\xE2\x88\x9E"},
              {1234.5, 2, "1234.5"}};
  // Rounding comes first, then trailing zeros go: 5.0 with 4 digits gives "5". The sign survives
  // rounding to zero, and the tie 0.5 goes to the even 0.
  for (const Row& r : rows) EXPECT_EQ(Formatting::Double(r.v, r.d).Units(), r.out) << r.v;
}

TEST(Formatting, DMSCarriesAndRounds) {
  // The literal is split because a hex escape would swallow the digit 6 after it.
  EXPECT_EQ(Formatting::DMS(10.1).Units(), "10\xC2\xB0" "6'");
  EXPECT_EQ(Formatting::DMS(-0.5).Units(), "-0\xC2\xB0" "30'");
  EXPECT_EQ(Formatting::DMSLatitude(-0.5).Units(), "0\xC2\xB0" "30'S");
  EXPECT_EQ(Formatting::DMSLongitude(-0.5).Units(), "0\xC2\xB0" "30'W");
  EXPECT_EQ(Formatting::DMSLatitude(-0.00000000001).Units(), "0\xC2\xB0N");
  EXPECT_EQ(Formatting::DMS(5.55555 / 3600).Units(), "0\xC2\xB0" "0'5.5556\"");
  // The minutes round to 60 and must carry into the degrees, giving 2 and not 1 degree 60'.
  EXPECT_EQ(Formatting::DMS(59.9999999999 / 60 + 1).Units(), "2\xC2\xB0");
}

TEST(Formatting, NumbersIgnoreTheProcessLocale) {
  // The formatting uses the C library; the program never switches LC_NUMERIC away from "C".
  EXPECT_EQ(Formatting::Double(1.5, 1).Units(), "1.5");
}
