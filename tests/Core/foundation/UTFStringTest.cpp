/*
 * Exercises conversion between UTF-8, UTF-16 and UTF-32 on two levels: the string classes with
 * ConvertFrom, and pointer functions that move a source and a target cursor. Both report 0 for
 * success, 1 for input cut off inside a character, 2 for a full target and 3 for an illegal
 * sequence. The string classes add a tag word that a conversion hands over with the text. The last
 * tests cover byte order marks, splitting into characters and number formatting.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestStuff.h"
#include "UTFString.h"

namespace {
// Takes ints so that values above 0x7F need no cast at the call, and appends them one by one, so a
// zero byte stays inside the string instead of ending it.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}
}  // namespace

TEST(UTFString, TagWordTakesPartInEqualityOnly) {
  UTF8String a("x"), b("x");
  b.SetTag(7);
  EXPECT_NE(a, b);
  // The units are equal and the tags differ, so neither string sorts before the other although
  // they are unequal: a container ordered by < would take them for one key.
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  UTF8String ab("ab");
  ab.SetTag(3);
  const UTF8String abc = ab + UTF8String("c");
  EXPECT_EQ(abc.Units(), "abc");
  EXPECT_EQ(abc.Tag(), 3u);
  EXPECT_TRUE(UTF8String("a") < UTF8String("\xC3\xA9"));  // bytes compare unsigned
  EXPECT_TRUE(UTF8String("ab") < UTF8String("abc"));
}

TEST(UTFString, ConvertFromResults) {
  UTF32String target(U"keep");
  EXPECT_EQ(target.ConvertFrom(UTF8String(Bytes({0xC0, 0x80}))), 3);  // overlong
  EXPECT_EQ(target.Units(), U"keep");
  EXPECT_EQ(target.ConvertFrom(UTF8String(Bytes({0xE2, 0x88}))), 1);  // cut off
  EXPECT_EQ(target.ConvertFrom(UTF8String(Bytes({0xED, 0xA0, 0x80}))), 3);  // surrogate
  UTF8String tagged;
  tagged.SetTag(9);
  // An empty source counts as a success, not as nothing to do: it clears "keep" and hands over its
  // tag.
  EXPECT_EQ(target.ConvertFrom(tagged), 0);
  EXPECT_TRUE(target.empty());
  EXPECT_EQ(target.Tag(), 9u);

  UTF8String text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(target.ConvertFrom(text), 0);
  EXPECT_EQ(target.Units(), (std::u32string{U'a', 0xE9, 0x20AC, 0x1F600}));
  UTF8String back;
  EXPECT_EQ(back.ConvertFrom(target), 0);
  EXPECT_EQ(back, text);
  UTF16String sixteen;
  EXPECT_EQ(sixteen.ConvertFrom(text), 0);
  // 0x1F600 - 0x10000 = 0xF600; its upper ten bits 0x3D give 0xD83D and its lower ten bits 0x200
  // give 0xDE00.
  EXPECT_EQ(sixteen.Units(), (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
}

TEST(UTFString, UTF32EdgeValues) {
  // Above U+10FFFF to UTF-8: U+FFFD with result 3, conversion continues.
  const UTF32 in[] = {0x110000, 0x41};
  const UTF32* s = in;
  UTF8 out[16];
  UTF8* t = out;
  EXPECT_EQ(ConvertUTF32toUTF8(&s, in + 2, &t, out + 16, lenientConversion), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), t - out), "\xEF\xBF\xBD" "A");
  // A lone surrogate: strict stops, lenient writes its own three bytes.
  const UTF32 sur[] = {0xD800};
  s = sur;
  t = out;
  EXPECT_EQ(ConvertUTF32toUTF8(&s, sur + 1, &t, out + 16, strictConversion), 3);
  // Strict mode leaves the cursor on the offending unit, so a caller can tell where it stopped.
  EXPECT_EQ(s, sur);
  s = sur;
  t = out;
  EXPECT_EQ(ConvertUTF32toUTF8(&s, sur + 1, &t, out + 16, lenientConversion), 0);
  EXPECT_EQ(t - out, 3);
  // A surrogate pair read from UTF-16 counts four UTF-8 bytes; a trailing high surrogate is 1.
  const UTF16 pair[] = {0xD83D, 0xDE00};
  const UTF16* p = pair;
  std::size_t n = 0;
  EXPECT_EQ(SizeOfConvertUTF16toUTF8(&p, pair + 2, &n, lenientConversion), 0);
  EXPECT_EQ(n, 4u);
  p = pair;
  EXPECT_EQ(SizeOfConvertUTF16toUTF8(&p, pair + 1, &n, lenientConversion), 1);
  // A full target stops with result 2 and the cursor at the unconverted character.
  const UTF8 e[] = {0xC3, 0xA9};
  const UTF8* es = e;
  UTF16 one[1];
  UTF16* ot = one;
  // The start of the buffer is also passed as its end, which leaves no room even for one unit.
  EXPECT_EQ(ConvertUTF8toUTF16(&es, e + 2, &ot, one, lenientConversion), 2);
  EXPECT_EQ(es, e);
}

// The well-formed byte sequences: each lead byte with the range its second byte may take.
TEST(UTFString, LegalSequencesFollowTheWellFormedTable) {
  struct Row {
    int leadFirst, leadLast;  // lead bytes sharing the range
    int length;
    // E0 and F0 start late because lower second bytes would be overlong forms; ED stops at 9F,
    // before the surrogates, and F4 at 8F, where U+10FFFF ends.
    int low, high;  // the legal second bytes
  } rows[] = {
      {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
      {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
      {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
  };
  auto legal = [](std::initializer_list<int> b) {
    const std::string s = Bytes(b);
    const UTF8* p = reinterpret_cast<const UTF8*>(s.data());
    return isLegalUTF8Sequence(p, p + s.size());
  };
  for (const Row& r : rows) {
    for (int lead : {r.leadFirst, r.leadLast}) {
      // Pads with 0x80, which is legal in the third and fourth place, so the second byte alone
      // decides the answer.
      auto sequence = [&](int second) {
        if (r.length == 2) return legal({lead, second});
        if (r.length == 3) return legal({lead, second, 0x80});
        return legal({lead, second, 0x80, 0x80});
      };
      EXPECT_TRUE(sequence(r.low)) << std::hex << lead;
      EXPECT_TRUE(sequence(r.high)) << std::hex << lead;
      EXPECT_FALSE(sequence(r.low - 1)) << std::hex << lead;
      EXPECT_FALSE(sequence(r.high + 1)) << std::hex << lead;
      EXPECT_FALSE(sequence(0x22)) << std::hex << lead;  // an ASCII byte is never a continuation
    }
  }
  // Later continuation bytes are 80..BF as well.
  EXPECT_FALSE(legal({0xE1, 0x80, 0x7F}));
  EXPECT_FALSE(legal({0xF4, 0x80, 0xC0, 0x80}));
  EXPECT_FALSE(legal({0xF1, 0x80, 0x80, 0x22}));
  EXPECT_TRUE(legal({0x7F}));
  for (int lead : {0x80, 0xBF, 0xC0, 0xC1, 0xF5, 0xFF}) EXPECT_FALSE(legal({lead, 0x80, 0x80, 0x80})) << lead;

  // ED 22 80 once decoded as U+B880, swallowing the quote.
  UTF32String target(U"keep");
  EXPECT_EQ(target.ConvertFrom(UTF8String(Bytes({0xED, 0x22, 0x80}))), sourceIllegal);
  EXPECT_EQ(target.ConvertFrom(UTF8String(Bytes({0xF4, 0x22, 0x80, 0x80}))), sourceIllegal);
  EXPECT_EQ(target.Units(), U"keep");
}

TEST(UTFString, MakeUTF8BasedOnBOMCases) {
  // A mark is removed, and after a UTF-16 mark the rest becomes UTF-8. An incomplete mark is left
  // as text, the odd byte 0x42 at the end of a UTF-16 text is dropped, and a lone low surrogate
  // turns into its own three bytes.
  struct Row {
    std::string in, out;
  } rows[] = {
      {Bytes({0xEF, 0xBB, 0xBF, 0x41}), "A"},
      {Bytes({0xEF, 0xBB, 0xBF}), ""},
      {Bytes({0xEF, 0xBB}), Bytes({0xEF, 0xBB})},
      {Bytes({0xFF, 0xFE}), ""},
      {Bytes({0xFF, 0xFE, 0x41, 0x00, 0x42}), "A"},
      {Bytes({0xFE, 0xFF, 0x00, 0x41}), "A"},
      {Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), Bytes({0xF0, 0x9F, 0x98, 0x80})},
      {Bytes({0xFF, 0xFE, 0x00, 0xDC}), Bytes({0xED, 0xB0, 0x80})},
  };
  for (Row& r : rows) {
    std::string s = r.in;
    MakeUTF8BasedOnBOM(s);
    EXPECT_EQ(s, r.out);
  }
  // A high surrogate with nothing after it throws, unlike the lone low surrogate in the table.
  std::string bad = Bytes({0xFF, 0xFE, 0x3D, 0xD8});
  try {
    MakeUTF8BasedOnBOM(bad);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "BOM indicates Unicode data in text file, but illegal byte sequence is present");
  }
  std::vector<std::string> failures;
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "TestMakeUTF8BasedOnBOM"), 0u);
}

TEST(UTFString, SplitCharactersAndNumberText) {
  UTF8String text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  text.SetTag(5);
  std::vector<UTF8String> parts;
  SplitCharactersInUTF8String(text, parts);
  ASSERT_EQ(parts.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(parts[i].size(), i + 1);
    EXPECT_EQ(parts[i].Tag(), 5u);
  }
  // Illegal input empties the result, so the four parts of the call before do not linger.
  SplitCharactersInUTF8String(UTF8String("\xC0\x80"), parts);
  EXPECT_TRUE(parts.empty());
  EXPECT_EQ(AsUTF8String(-5).Units(), "-5");
  EXPECT_EQ(AsUTF8String(4294967295u).Units(), "4294967295");
  // Doubles keep six significant digits and change to an exponent for very small or large values,
  // as printf's %g does.
  EXPECT_EQ(AsUTF8String(0.1).Units(), "0.1");
  EXPECT_EQ(AsUTF8String(1e-7).Units(), "1e-07");
  EXPECT_EQ(AsUTF8String(123456789.0).Units(), "1.23457e+08");
}
