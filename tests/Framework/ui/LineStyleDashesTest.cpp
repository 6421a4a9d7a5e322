#include "LineStyleDashes.h"

#include <gtest/gtest.h>

TEST(LineStyleDashes, Format) {
  EXPECT_EQ(FormatDashes({}).Units(), "none");
  EXPECT_EQ(FormatDashes({3, 1.5f}).Units(), "3 1.5");
  EXPECT_EQ(FormatDashes({0.25f, 2.123456f, 10}).Units(), "0.25 2.1235 10");
}

TEST(LineStyleDashes, ParseAcceptedTexts) {
  const struct {
    const char* text;
    std::vector<float> dashes;
  } cases[] = {
      {"NoNe", {}},
      {"  none ", {}},
      {"", {}},
      {"   ", {}},
      {"3,,1; 2", {3, 1, 2}},
      {"4 ;, 0.5", {4, 0.5f}},
      {"0 2", {0, 2}},  // a zero length is a dot with round caps
  };
  for (const auto& c : cases) {
    std::vector<float> dashes = {9, 9};
    EXPECT_TRUE(ParseDashes(UTF8String(c.text), dashes)) << c.text;
    EXPECT_EQ(dashes, c.dashes) << c.text;
  }
}

// Texts that are no pattern, and numbers that would put a cairo context in its error
// state, leave the pattern as it was.
TEST(LineStyleDashes, ParseRefusedTexts) {
  for (const char* text : {"3 x", "2 x", "nonesuch", "-1 2", "2 infinity", "∞", "inf 1", "nan", "1 nan", "0 0", "0",
                           "1e50 2"}) {
    std::vector<float> dashes = {5, 6};
    EXPECT_FALSE(ParseDashes(UTF8String(text), dashes)) << text;
    EXPECT_EQ(dashes, (std::vector<float>{5, 6})) << text;
  }
}

TEST(LineStyleDashes, FormattedPatternsParseBack) {
  for (const std::vector<float>& dashes : std::vector<std::vector<float>>{{}, {3, 1.5f}, {0.125f, 4, 0.5f, 4}}) {
    std::vector<float> parsed = {1};
    ASSERT_TRUE(ParseDashes(FormatDashes(dashes), parsed));
    EXPECT_EQ(parsed, dashes);
  }
}
