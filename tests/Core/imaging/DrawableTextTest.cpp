/*
 * Runs a table of byte strings through IsWellFormedUTF8 and DrawableText. The verdict and the
 * drawn text are separate columns because a well-formed noncharacter passes the first check and is
 * still replaced by the second.
 */
#include "DrawableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The table of the Unicode standard's well-formed byte sequences, at its edges.
TEST(DrawableText, WellFormedSequencesAndTheirReplacement) {
  // U+FFFD in UTF-8. The ill-formed rows expect one per rejected byte, so an encoded surrogate
  // gives three, while a noncharacter gives one for its whole sequence.
  const std::string R = "\xef\xbf\xbd";
  const struct {
    std::string bytes;
    bool wellFormed;
    std::string drawn;
  } rows[] = {
      {"", true, ""},
      {"Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xba", true, "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xba"},
      {"\x7f\xc2\x80\xdf\xbf", true, "\x7f\xc2\x80\xdf\xbf"},
      {"\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbd", true, "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbd"},
      {"\xff", false, R},
      {"a\x80" "b", false, "a" + R + "b"},
      {"\xc0\xaf", false, R + R},              // overlong
      {"\xe0\x9f\xbf", false, R + R + R},      // overlong
      {"\xed\xa0\x80", false, R + R + R},      // a surrogate
      {"\xf4\x90\x80\x80", false, R + R + R + R},  // above U+10FFFF
      {"\xf5\x80\x80\x80", false, R + R + R + R},
      {"\xe2\x82", false, R + R},              // cut short
      {"\xc3" "A", false, R + "A"},
      // Noncharacters are well-formed, but cairo draws none of them.
      {"\xef\xbf\xbf", true, R},
      {"\xef\xbf\xbe" "x", true, R + "x"},
      {"\xef\xb7\x90\xef\xb7\xaf\xef\xb7\xb0", true, R + R + "\xef\xb7\xb0"},
      {"\xf0\x9f\xbf\xbe\xf4\x8f\xbf\xbf", true, R + R},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsWellFormedUTF8(row.bytes), row.wellFormed) << row.drawn;
    UTF8String text(row.bytes);
    // The tag has to come through whether the bytes are kept or replaced.
    text.SetTag(7);
    const UTF8String drawn = DrawableText(text);
    EXPECT_EQ(drawn.Units(), row.drawn);
    EXPECT_EQ(drawn.Tag(), 7u);
  }
}

}  // namespace
