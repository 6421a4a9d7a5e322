/*
 * Checks the reading of typeset databases, mostly on small texts that the tests build in memory
 * and write to a temporary folder. Stylesheets can be asked for as soon as the database object is
 * constructed, while records come one at a time from GetRecords().Next, which keeps its place
 * between calls. The fixture's helpers turn a whole run into either one error code or a list of
 * records. The last two tests call the number scanners, the style conversion and the error texts
 * directly, with no file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Typeset.h"
#include "VrmBase.h"

using namespace Typeset;

namespace {

const std::string kHeader = "Varmolt Typesetting Data Base Version 1";

class TypesetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fFolder = std::filesystem::temp_directory_path() / "typeset";
    std::filesystem::create_directories(fFolder);
  }
  void TearDown() override { std::filesystem::remove_all(fFolder); }

  // The stream is a temporary, so it is flushed and closed before the path is returned and the
  // reader sees the whole file. Binary mode keeps CR and LF exactly as the test wrote them. A
  // second call with the same name replaces the first file.
  UTF8String Write(const std::string& bytes, const char* name = "labels.txt") {
    const std::string path = (fFolder / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return UTF8String(path);
  }

  // The code of the error raised by building the database, or by reading all its records.
  int ErrorCode(const std::string& text) {
    try {
      Class db(Write(text));
      Record r;
      while (db.GetRecords().Next(r)) {
      }
    } catch (const Error& e) {
      return e.GetCode();
    }
    // Stands for a run without any error, which the case tables use for text that must be
    // accepted.
    return -1;
  }

  // Errors are not caught here, so a bad line fails the calling test instead of shortening the
  // list.
  std::vector<Record> Records(const std::string& text) {
    Class db(Write(text));
    std::vector<Record> out;
    Record r;
    while (db.GetRecords().Next(r)) out.push_back(r);
    return out;
  }

  std::filesystem::path fFolder;
};

// The fields after the number and the font name are size, style flags, cyan, magenta, yellow,
// black and spacing. The second sheet has a blank after the percent sign and a tab before the
// name, to show that both are allowed.
const std::string kSheets = kHeader + "\n%1 \"Helvetica\" 10 1 0 0 0 100 0\n% 2\t\"Times\" 8.5 3 10 20 30 40 -0.5\n";

}  // namespace

TEST_F(TypesetFiles, Recognition) {
  EXPECT_TRUE(IsTypesetDatabase(Write(kHeader + " and more on this line\n")));
  EXPECT_FALSE(IsTypesetDatabase(Write(" " + kHeader + "\n")));
  // The header has 39 characters, so this cuts off just the final version digit.
  EXPECT_FALSE(IsTypesetDatabase(Write(kHeader.substr(0, 38))));
  EXPECT_FALSE(IsTypesetDatabase(Write("")));
  std::string utf16 = "\xFE\xFF";  // big-endian with a mark
  // Puts a zero high byte before each character, which is enough because the header is plain
  // ASCII.
  for (const char c : kHeader + "\r\n") utf16 += std::string{'\0', c};
  EXPECT_TRUE(IsTypesetDatabase(Write(utf16)));
  EXPECT_TRUE(Class(Write(utf16)).IsReadable());
  EXPECT_EQ(ErrorCode(" " + kHeader + "\n"), kNotTypesetDatabase);
  EXPECT_EQ(GetFormatDisplayName().Units(), "Varmolt typeset");
}

TEST_F(TypesetFiles, Stylesheets) {
  Class db(Write(kSheets + ": a comment\n"));
  const Stylesheet& a = db.GetStylesheet(1);
  EXPECT_EQ(a.fontName.Units(), "Helvetica");
  EXPECT_EQ(a.size, 10);
  EXPECT_EQ(a.fontStyles, 2u);
  EXPECT_EQ(a.black, 100);
  const Stylesheet& b = db.GetStylesheet(2);
  EXPECT_EQ(b.size, 8.5);
  EXPECT_EQ(b.fontStyles, 6u);
  // The four inks are 10, 20, 30 and 40, so a skipped or repeated field would change the sum.
  EXPECT_EQ(b.cyan + b.magenta + b.yellow + b.black, 100);
  EXPECT_EQ(b.spacing, -0.5);
  EXPECT_THROW(db.GetStylesheet(3), Error);

  // Limits are tested just past the edge: style flags end at 31, so 32 fails, and 4294967296 is
  // one more than 32 bits hold. An unclosed font name swallows the rest of its line, so the fault
  // reported is the missing next field.
  struct Case {
    const char* line;
    int code;
  } cases[] = {
      {"%1 \"F\" 10 32 0 0 0 0 0", kBadFontStyle},
      {"%1 \"F\" -1 0 0 0 0 0 0", kNegativeValue},
      {"%1 \"\" 10 0 0 0 0 0 0", kEmptyField},
      {"%1 \"", kEmptyField},
      {"%1 F 10 0 0 0 0 0 0", kFontNameNotQuoted},
      {"%1 \"F 10 0 0 0 0 0 0", kMissingField},
      {"%1 \"F\" 10 0 0 0 0 0", kMissingField},
      {"%1 \"F\" 10 0 0 0 0 0 0 x", kGarbledStyle},
      {"%1 \"F\" 10 0 0 0 0 0 0   ", -1},
      {"%4294967296 \"F\" 10 0 0 0 0 0 0", kNumberTooLarge},
      {"%1 \"F\" 10 0 256 0 0 0 0", kNumberTooLarge},  // the inks are kept in 8 bits
      {"%x \"F\" 10 0 0 0 0 0 0", kIntegerMissing},
      {"%1\"F\" 10 0 0 0 0 0 0", kNoWhitespace},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorCode(kHeader + "\n" + c.line + "\n"), c.code) << c.line;
}

// A record gives longitude, latitude and toponym, then optionally placement, style, symbol, symbol
// style and two values. What it omits comes from the record before it, as "Inherits" takes
// placement 7, style 2 and the symbol from "Full". The first record has no predecessor and gets
// placement 3 and the smallest stylesheet number, 1. A quoted empty symbol counts as given and
// clears the inherited one.
TEST_F(TypesetFiles, RecordsInheritWhatTheyOmit) {
  const std::vector<Record> records = Records(kSheets +
                                              "10 20 \"Bare\"\n"
                                              ": skipped\n"
                                              "  -0.5 .5 \"Full\" 7 2 * 1 1.25 -7\n"
                                              "7 -45 \"Inherits\"\n"
                                              "0 0 \"Empty symbol\" 1 1 \"\" 2\n"
                                              "1 2 \"Unclosed");
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].toponym.Units(), "Bare");
  EXPECT_EQ(records[0].placement, 3u);
  EXPECT_EQ(records[0].styleID, 1u);
  EXPECT_EQ(records[0].symbolStyleID, 1u);
  // Multiplying before dividing can round differently from the single factor pi / 180 used in the
  // exact checks below, so these two comparisons allow a few units in the last place.
  EXPECT_DOUBLE_EQ(records[0].location.phi, 20 * vrm::pi / 180);
  EXPECT_DOUBLE_EQ(records[0].location.lambda, 10 * vrm::pi / 180);
  EXPECT_EQ(records[1].location.lambda, -0.5 * (vrm::pi / 180));
  EXPECT_EQ(records[1].location.phi, 0.5 * (vrm::pi / 180));
  EXPECT_EQ(records[1].placement, 7u);
  EXPECT_EQ(records[1].styleID, 2u);
  EXPECT_EQ(records[1].symbol.Units(), "*");
  EXPECT_EQ(records[1].value1, 1.25);
  EXPECT_EQ(records[1].value2, -7);
  EXPECT_EQ(records[2].location.lambda, 7 * (vrm::pi / 180));
  EXPECT_EQ(records[2].placement, 7u);
  EXPECT_EQ(records[2].styleID, 2u);
  EXPECT_EQ(records[2].symbol.Units(), "*");
  EXPECT_EQ(records[3].symbol.Units(), "");
  EXPECT_EQ(records[3].symbolStyleID, 2u);
  EXPECT_EQ(records[4].toponym.Units(), "Unclosed");  // the last line, without a line break

  // Empty table: the smallest stylesheet number is the largest number there is.
  const std::vector<Record> none = Records(kHeader + "\r\n\r\n1 2 \"A\"\n\n");
  ASSERT_EQ(none.size(), 1u);
  // An inherited style number is not looked up, so the record is read although no stylesheet has
  // this number.
  EXPECT_EQ(none[0].styleID, 4294967295u);
}

// Placement is one digit, so in "37" the 7 is reported as missing whitespace. Style 9 fails for
// the toponym and for the symbol alike, since the table holds 1 and 2.
TEST_F(TypesetFiles, RecordErrors) {
  struct Case {
    const char* line;
    int code;
  } cases[] = {
      {"1 2 \"A\" 3 9", kNoSuchStylesheet},
      {"1 2 \"A\" 3 1 * 9", kNoSuchStylesheet},
      {"1 2 \"A\" 37", kNoWhitespace},
      {"1 2 \"A\" x", kBadPlacement},
      {"1 2 A", kToponymNotQuoted},
      {"1 2 \"A\" 3 1 * 1 0 0 x", kNoWhitespace},
      {"1", kMissingField},
      {"1 -", kDecimalMissing},
      {"4294967296 0 \"A\"", kNumberTooLarge},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorCode(kSheets + c.line + "\n"), c.code) << c.line;
  // Records before a bad line are delivered.
  Class db(Write(kSheets + "1 2 \"Good\"\n1 2 \"Bad\" x\n"));
  // Construction succeeds despite the bad last line, because a record line is checked when Next
  // reaches it.
  Record r;
  EXPECT_TRUE(db.GetRecords().Next(r));
  EXPECT_THROW(db.GetRecords().Next(r), Error);
}

TEST_F(TypesetFiles, LineEndsAndLongLines) {
  // CR LF, LF CR and runs of blank lines read alike; a line longer than the buffer is whole.
  const std::string name(600, 'n');
  const std::vector<Record> records =
      Records(kHeader + "\n\r%1 \"F\" 1 0 0 0 0 0 0\r\n\r\n\n1 2 \"" + name + "\"\n\r\r\n3 4 \"B\"\r\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].toponym.Units(), name);
  EXPECT_EQ(records[1].toponym.Units(), "B");
  // A line break that falls across the 256-byte buffers.
  for (std::size_t pad = 200; pad < 260; ++pad) {
    const std::vector<Record> r = Records(kHeader + "\n1 2 \"" + std::string(pad, 'x') + "\"\r\n3 4 \"C\"");
    ASSERT_EQ(r.size(), 2u) << pad;
    EXPECT_EQ(r[1].toponym.Units(), "C") << pad;
  }
}

TEST(TypesetScanners, Numbers) {
  struct Case {
    const char* text;
    double value;
    std::size_t end;
  } cases[] = {{"-0.5", -0.5, 4}, {".5", 0.5, 2}, {"7", 7, 1}, {"12.250 x", 12.25, 6}, {"x", 0, 0}};
  // The end is the position just after the number. Text without a number gives 0 and leaves the
  // position where it was.
  for (const Case& c : cases) {
    std::size_t at = 0;
    EXPECT_EQ(ExtractFloat(UTF8String(c.text), at, false), c.value) << c.text;
    EXPECT_EQ(at, c.end) << c.text;
  }
  std::size_t at = 0;
  EXPECT_EQ(ExtractUnsigned(UTF8String("4294967295"), at), 4294967295u);
  // Each flag value becomes a bit number: 1 sets bit 1 (2), 4 sets bit 4 (16) and 16 sets bit 16
  // (65536). All five together give 2 + 4 + 16 + 256 + 65536 = 65814.
  for (const auto& [flags, set] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {3, 6}, {4, 16}, {16, 65536}, {31, 65814}})
    EXPECT_EQ(FontStyleSetFromInt(flags), set) << flags;
}

TEST(TypesetScanners, ErrorTexts) {
  EXPECT_STREQ(Error(kNotTypesetDatabase).what(),
               "Typeset::Error: The file is not a typeset database or not a recognized version of one");
  EXPECT_STREQ(Error(kNumberTooLarge).what(), "Typeset::Error: A number in a typeset style field is too large");
  EXPECT_STREQ(Error(kBadPlacement).what(),
               "Typeset::Error: A single digit for toponym placement was expected but not found");
  EXPECT_STREQ(Error(Errors(17)).what(), "Typeset::Error: unknown error");
}
