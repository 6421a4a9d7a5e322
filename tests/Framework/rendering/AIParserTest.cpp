/*
 * Feeds short artwork texts through the parser and compares three results: the tile box, the text
 * log of the drawing calls and the numbers left on the operand stack. ParseText writes the text to
 * a file, parses it into a logging port and copies the results out, while ParseError runs the same
 * path and turns a failure into its message. Numbers are pushed as they are read and operators
 * take their operands from the top, so the expected values follow from the order of the tokens.
 * The size check is also called directly, without a file.
 */
#include "AIParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AIParserFixtures.h"
#include "DecimalCommaLocale.h"
#include "LoggingGraphicsPort.h"
#include "MessageOf.h"

namespace {

// Even a parse that draws nothing logs these two lines, so the expected logs are built by
// appending to them.
const std::string kDefaults = "set_line_width (1.000000)\nset_source_rgba (0.000000, 0.000000, 0.000000, 1.000000)\n";

struct Parsed {
  Rect2 bounds;
  std::string log;
  std::vector<double> stack;
};

// The results are copied because the parser and the folder end with this function. Exceptions pass
// through to the caller.
Parsed ParseText(const std::string& text) {
  ArtworkFolder folder;
  AIParser parser(UTF8String(folder.Write("art.ai", text)));
  auto port = std::make_shared<StringLogGraphicsPort>();
  Parsed out;
  parser.Parse(out.bounds, port);
  out.log = port->GetLog().Units();
  out.stack.assign(parser.GetStack().begin(), parser.GetStack().end());
  return out;
}

// A parse that succeeds gives "no error", so a missing failure shows up as a plain text mismatch.
std::string ParseError(const std::string& text) {
  try {
    ParseText(text);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

const char* kNoBox = "AIParser did not find bounding box just before %%TileBox:";

}  // namespace

TEST(AIParser, BoundingBoxAlone) {
  const Parsed p = ParseText("0 0 612 792 %%TileBox:\n");
  // The box 0 0 612 792 is lower left, then upper right; the second and fourth numbers swap
  // places, so y1 is 792 and y2 is 0.
  EXPECT_EQ(p.bounds, Rect2(0, 792, 612, 0));
  EXPECT_EQ(p.log, kDefaults);
  EXPECT_TRUE(p.stack.empty());
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(ArtworkPixelSize(p.bounds, width, height));
  EXPECT_EQ(width, 612u);
  EXPECT_EQ(height, 792u);

  // As Illustrator writes it: the numbers of the bounding box comment stand before the
  // tile box comment. The last tile box wins.
  EXPECT_EQ(ParseText("%!PS-Adobe-3.0\n%%BoundingBox: 1 2 3 4\n%%TileBox: 5 6 7 8\n"
                      "10 20 30 40 %%TileBox:\n")
                .bounds,
            Rect2(10, 40, 30, 20));
}

TEST(AIParser, PathsAndStrokeColours) {
  EXPECT_EQ(ParseText("10 20 m 30 40 l S 0 0 9 9 %%TileBox:").log,
            kDefaults + "move_to (10.000000, 20.000000)\nline_to (30.000000, 40.000000)\nstroke()\n");
  // CR LF and a tab separate tokens just as a space does, and the width set after the stroke is
  // logged after it.
  EXPECT_EQ(ParseText("1 2 m\r\n3 4 5 6 7 8 c\ts 2.5 w 0 0 9 9 %%TileBox:").log,
            kDefaults +
                "move_to (1.000000, 2.000000)\ncurve_to (3.000000, 4.000000, 5.000000, 6.000000, 7.000000, 8.000000)\n"
                "stroke()\nset_line_width (2.500000)\n");

  // Each channel is 1 minus its ink minus black, not a product. For 0.5 0 0 0.8 green is 1 - 0 -
  // 0.8 = 0.2, and red would be -0.3, so it becomes 0; a product would give red 0.1.
  struct Row {
    const char* cmyk;
    const char* rgba;
  } rows[] = {
      {"0 0 0 1", "0.000000, 0.000000, 0.000000"},
      {"1 0 0 0", "0.000000, 1.000000, 1.000000"},
      {"0.5 0 0 0.8", "0.000000, 0.200000, 0.200000"},  // red capped at 0
      {"0 0.25 .5 0", "1.000000, 0.750000, 0.500000"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ParseText(std::string(row.cmyk) + " K 0 0 9 9 %%TileBox:").log,
              kDefaults + "set_source_rgba (" + row.rgba + ", 1.000000)\n")
        << row.cmyk;
}

TEST(AIParser, NumbersReadInTheCLocale) {
  // Declared before the locale changes, because GTEST_SKIP returns from the test and only a scope
  // object still acts then.
  RestoreCLocale restore;
  if (!UseDecimalCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma";
  EXPECT_EQ(ParseText("0.5 0 0 0.8 K 0 0 9 9 %%TileBox:").log,
            kDefaults + "set_source_rgba (0.000000, 0.200000, 0.200000, 1.000000)\n");
}

TEST(AIParser, UnknownTokensLeaveTheStack) {
  // Fill operators, fill colours and comments are skipped; a number that does not
  // parse is 0, and one that parses in part keeps its start.
  const Parsed p = ParseText("1 f 0 0 0 1 k F %comment\x01 2 -x 1.5abc B 3 4 %%TileBox: 7 8");
  // The top four numbers at the tile box are 0 (from -x), 1.5 (from 1.5abc), 3 and 4. The six
  // below them stay, and 7 and 8 are pushed afterwards.
  EXPECT_EQ(p.bounds, Rect2(0, 4, 3, 1.5));
  EXPECT_EQ(p.log, kDefaults);
  EXPECT_EQ(p.stack, (std::vector<double>{1, 0, 0, 0, 1, 2, 7, 8}));
}

TEST(AIParser, Errors) {
  // A box that was already found does not excuse a later operator with too few operands: l needs
  // two numbers and gets one.
  EXPECT_EQ(ParseError("0 0 9 9 %%TileBox: 5 l"), "AIParser stack underflow");
  EXPECT_EQ(ParseError("1 2 3 4 5 c"), "AIParser stack underflow");
  EXPECT_EQ(ParseError("3 %%TileBox:"), "AIParser stack underflow");
  // Drawing without a box is an error too, and so is an empty or blank file.
  EXPECT_EQ(ParseError("10 20 m 30 40 l S"), kNoBox);
  EXPECT_EQ(ParseError(""), kNoBox);
  EXPECT_EQ(ParseError(" \r\n\t"), kNoBox);
  EXPECT_THROW(AIParser(UTF8String("/nonexistent/folder/art.ai")), std::runtime_error);
  // The constructor opens the file, so this failure comes before any call to Parse.
  EXPECT_EQ(MessageOf([] { AIParser(UTF8String("/nonexistent/folder/art.ai")); }), "AIParser cannot open file");
}

TEST(AIParser, ImageSizesFromBounds) {
  const double inf = std::numeric_limits<double>::infinity();
  // A side is the distance between its two coordinates, rounded to the nearest whole number with
  // halves going to even. It must end up between 1 and 70000: 70000.6 becomes 70001 and is
  // refused, and -1e308 to 1e308 overflows to infinity.
  struct Row {
    Rect2 bounds;
    bool ok;
    uint32_t width, height;
  } rows[] = {
      {Rect2(0, 0, 100.5, 1), true, 100, 1},    // halves to even
      {Rect2(0, 0, 101.5, 2.5), true, 102, 2},
      {Rect2(612, 792, 0, 0), true, 612, 792},  // either corner order
      {Rect2(0, 0, 70000, 1), true, 70000, 1},
      {Rect2(0, 0, 70001, 1), false, 0, 0},
      {Rect2(0, 0, 1, 70000.6), false, 0, 0},
      {Rect2(0, 0, 0.5, 1), false, 0, 0},  // rounds to 0
      {Rect2(5, 0, 5, 1), false, 0, 0},
      {Rect2(0, 0, std::nan(""), 1), false, 0, 0},
      {Rect2(0, -inf, 1, 0), false, 0, 0},
      {Rect2(-1e308, 0, 1e308, 1), false, 0, 0},
  };
  for (const Row& row : rows) {
    // Both start at 0, and the refused rows expect them to be 0 afterwards.
    uint32_t width = 0, height = 0;
    EXPECT_EQ(ArtworkPixelSize(row.bounds, width, height), row.ok) << row.bounds.x1 << " " << row.bounds.y1;
    EXPECT_EQ(width, row.width);
    EXPECT_EQ(height, row.height);
  }
  // The parser refuses such a box before anyone makes an image of it.
  EXPECT_EQ(ParseError("0 0 1e9 1e9 %%TileBox:"), kArtworkSizeError);
  // The token -nan reads as a number, so the box is complete and it is the size check that refuses
  // it.
  EXPECT_EQ(ParseError("0 0 -nan 5 %%TileBox:"), kArtworkSizeError);
  EXPECT_EQ(ParseError("0 0 0 0 %%TileBox:"), kArtworkSizeError);
}

TEST(AIParser, LongInputStaysBounded) {
  // The stack keeps the latest numbers only.
  std::string text = "0 0 9 9 %%TileBox: ";
  for (int i = 0; i < 5000; ++i) text += std::to_string(i) + " ";
  text += "m";
  const Parsed p = ParseText(text);
  EXPECT_EQ(p.log, kDefaults + "move_to (4998.000000, 4999.000000)\n");
  ASSERT_EQ(p.stack.size(), AIParser::kMaxStack - 2);
  // The loop pushes 0 to 4999 and the oldest numbers drop out. With room for 100 the stack would
  // hold 4900 to 4999, and m would take the last two, leaving 98 with 4900 in front.
  EXPECT_EQ(p.stack.front(), 5000 - double(AIParser::kMaxStack));

  // A token longer than the kept bytes is read to its end.
  ArtworkFolder folder;
  AIParser parser(UTF8String(folder.Write("long.ai", std::string(10000, '7') + " \x02x end")));
  ASSERT_TRUE(parser.NextToken());
  // The sevens beyond the limit are read and dropped; they must not come back as a second token.
  EXPECT_EQ(parser.GetToken(), std::string(AIParser::kMaxTokenBytes, '7'));
  ASSERT_TRUE(parser.NextToken());
  EXPECT_EQ(parser.GetToken(), "\x02x");  // control characters start tokens
  ASSERT_TRUE(parser.NextToken());
  EXPECT_EQ(parser.GetToken(), "end");
  // At the end of the input the previous token is cleared as well, so "end" does not linger.
  EXPECT_FALSE(parser.NextToken());
  EXPECT_EQ(parser.GetToken(), "");
}
