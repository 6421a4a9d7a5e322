/*
 * Parses numbers and words out of a ParserString, a text with a mark that counts code points, and
 * checks both the value and where the mark ends. The parse functions share one contract: success
 * moves the mark past what was read, failure puts it back, so a caller can try another form at the
 * same place. The remaining tests cover writing integers as text and the character classes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ParserString.h"

namespace {

// IncrementMark returns the new position, held between 0 and the length: from 2 a further step
// stays at 2, and from 0 a step back stays at 0. At the end TopChar gives 0.
TEST(ParserString, MarkMoves) {
  ParserString s{UTF8String("12")};
  EXPECT_FALSE(s.EndOfMark());
  EXPECT_EQ(s.IncrementMark(2), 2);
  EXPECT_TRUE(s.EndOfMark());
  EXPECT_EQ(s.TopChar(), 0u);
  EXPECT_EQ(s.IncrementMark(1), 2);
  EXPECT_EQ(s.IncrementMark(-2), 0);
  EXPECT_EQ(s.IncrementMark(-1), 0);
  EXPECT_EQ(s.TopChar(), unsigned('1'));
}

TEST(ParserString, KeepsTextAndTag) {
  // The literal is split because "\xb0b" would be read as one longer hex escape.
  UTF8String text("a\xc2\xb0" "b");
  text.SetTag(7);
  ParserString s(text);
  EXPECT_EQ(s.String(), text);
  s.IncrementMark();
  EXPECT_EQ(s.TopChar(), 0xB0u);  // one code point for two bytes
  // Malformed UTF-8 leaves nothing to parse: the mark is at the end from the start.
  ParserString bad{UTF8String("\xff")};
  EXPECT_TRUE(bad.EndOfMark());
}

// Leading blanks are skipped only if the word then matches: "  abc d" moves the mark to 2 + 3 = 5,
// while a mismatch leaves it at 0.
TEST(ParserString, IsSubstring) {
  ParserString a{UTF8String("  abd")};
  EXPECT_FALSE(a.IsSubstring(UTF8String("abc")));
  EXPECT_EQ(a.GetMark(), 0);
  ParserString b{UTF8String("  abc d")};
  EXPECT_TRUE(b.IsSubstring(UTF8String("abc")));
  EXPECT_EQ(b.GetMark(), 5);
  ParserString c{UTF8String("\xc2\xb0")};
  EXPECT_FALSE(c.IsSubstring(UTF8String("\xc2\xb0")));
  ParserString d{UTF8String("ab")};
  EXPECT_FALSE(d.IsSubstring(UTF8String("abc")));  // text ends inside the word
  EXPECT_EQ(d.GetMark(), 0);
  EXPECT_TRUE(d.IsSubstring(UTF8String("")));
}

TEST(ParserString, ParseWhole) {
  unsigned long long v = 5;
  ParserString a{UTF8String("  42x")};
  EXPECT_TRUE(ParseWhole(a, &v));
  EXPECT_EQ(v, 42u);
  EXPECT_EQ(a.TopChar(), unsigned('x'));
  ParserString b{UTF8String("18446744073709551615")};
  EXPECT_TRUE(ParseWhole(b, &v));
  EXPECT_EQ(v, std::numeric_limits<unsigned long long>::max());
  // One above the largest value. Overflow fails with the output set to 0, whereas text without a
  // leading digit, as in the "-1" case below, fails with the output untouched.
  ParserString c{UTF8String("18446744073709551616")};
  EXPECT_FALSE(ParseWhole(c, &v));
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(c.GetMark(), 0);
  ParserString d{UTF8String("  -1")};
  v = 5;
  EXPECT_FALSE(ParseWhole(d, &v));
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(d.GetMark(), 0);
}

TEST(ParserString, ParseInteger) {
  struct Case {
    const char* text;
    bool ok;
    long long value;
    int64_t mark;
  };
  // The mark counts code points, so the three-byte minus sign and "7" give 2, and the blank, sign
  // and 19 digits of the smallest value give 21. Overflow in either direction leaves the smallest
  // value in the output. Parsing stops at the point of "12.5", after the tab and two digits.
  const Case cases[] = {
      {"\xe2\x88\x92" "7", true, -7, 2},
      {"+7", false, 0, 0},
      {" -9223372036854775808", true, std::numeric_limits<long long>::min(), 21},
      {"9223372036854775807", true, std::numeric_limits<long long>::max(), 19},
      {"9223372036854775808", false, std::numeric_limits<long long>::min(), 0},
      {"-9223372036854775809", false, std::numeric_limits<long long>::min(), 0},
      {"-", false, 0, 0},
      {"- 3", false, 0, 0},
      {"\t12.5", true, 12, 3},
  };
  for (const Case& c : cases) {
    ParserString s{UTF8String(c.text)};
    long long v = 0;
    EXPECT_EQ(ParseInteger(s, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(s.GetMark(), c.mark) << c.text;
  }
}

TEST(ParserString, DecimalParts) {
  double v = 9;
  ParserString a{UTF8String(".25")};
  EXPECT_TRUE(ParseDecimalOnly(a, &v));
  // Exact comparison works because 0.25, like -3.5 and 12.125 below, has an exact binary form.
  EXPECT_EQ(v, 0.25);
  ParserString b{UTF8String(".")};
  EXPECT_FALSE(ParseDecimalOnly(b, &v));
  EXPECT_EQ(b.GetMark(), 0);
  ParserString c{UTF8String("5")};
  EXPECT_FALSE(ParseDecimalOnly(c, &v));
  EXPECT_EQ(c.GetMark(), 0);

  ParserString d{UTF8String("-3.5")};
  EXPECT_TRUE(ParseScalarNoExponent(d, true, &v));
  EXPECT_EQ(v, -3.5);
  d.ResetMark();
  // The second argument decides whether a sign is accepted; the same text passes with true.
  EXPECT_FALSE(ParseScalarNoExponent(d, false, &v));
  EXPECT_EQ(d.GetMark(), 0);
  ParserString e{UTF8String("3.")};
  EXPECT_TRUE(ParseScalarNoExponent(e, false, &v));
  EXPECT_EQ(v, 3);
  // A point with no digit after it is not consumed, so the mark stays before it.
  EXPECT_EQ(e.GetMark(), 1);
  ParserString f{UTF8String(" 3")};
  EXPECT_FALSE(ParseScalarNoExponent(f, true, &v));  // no blanks skipped
  ParserString g{UTF8String("+12.125e")};
  EXPECT_TRUE(ParseScalarNoExponent(g, true, &v));
  EXPECT_EQ(v, 12.125);
  EXPECT_EQ(g.TopChar(), unsigned('e'));
}

TEST(ParserString, IntegerText) {
  // The smallest value has no positive counterpart in long long, so simply negating it before
  // writing the digits would overflow.
  EXPECT_EQ(UnparseInteger(std::numeric_limits<long long>::min()), UTF8String("-9223372036854775808"));
  EXPECT_EQ(UnparseInteger(std::numeric_limits<long long>::max()), UTF8String("9223372036854775807"));
  EXPECT_EQ(UnparseInteger(-40), UTF8String("-40"));
  EXPECT_EQ(UnparseInteger(0), UTF8String("0"));
  EXPECT_EQ(UnparseWhole(0), UTF8String("0"));
  EXPECT_EQ(UnparseWhole(std::numeric_limits<unsigned long long>::max()), UTF8String("18446744073709551615"));
}

TEST(ParserString, CharacterClasses) {
  EXPECT_TRUE(IsMinus(0x2212) && IsMinus('-') && !IsMinus('+'));
  // Both the typewriter characters and their typographic forms are accepted, while Minus, Minute
  // and Second below return typographic ones.
  for (unsigned c : {0x27u, 0xB4u, 0x2019u, 0x2032u}) EXPECT_TRUE(IsMinute(c)) << c;
  for (unsigned c : {0x22u, 0x2DDu, 0x201Du, 0x2033u}) EXPECT_TRUE(IsSecond(c)) << c;
  EXPECT_FALSE(IsMinute('"'));
  EXPECT_TRUE(IsPathSeparator('\\') && IsPathSeparator('/') && !IsSlash('\\'));
  EXPECT_TRUE(IsWhitespace('\t') && !IsSpace('\t') && !IsWhitespace('\n'));
  // '[' directly follows 'Z' in ASCII, so it tests the upper edge of the capitals.
  EXPECT_TRUE(IsAlphabetic('Z') && IsAlphabetic('a') && !IsAlphabetic('['));
  EXPECT_EQ(Minus(), 0x2212u);
  EXPECT_EQ(Minute(), 0x2032u);
  EXPECT_EQ(Second(), 0x2033u);
  EXPECT_EQ(EndOfLine(), 0x0Du);
  EXPECT_EQ(Radian(), 0xAEu);
}

}  // namespace
