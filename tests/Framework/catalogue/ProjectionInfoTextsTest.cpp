/*
 * Writes small numbered text files into a temporary folder, reads them into lookup tables and
 * checks the HTML that is built from them. The fixture owns the folder and the tables, and a test
 * calls Write, Read and Html in that order, because Html sees only what Read has put into the
 * tables. The tables carry over from one Html call to the next, so a later call in a test can
 * depend on an earlier one. The plain tests cover name keys, escaping and the rewriting of single
 * lines without touching the disk.
 */
#include "ProjectionInfoTexts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace ProjectionInfo;

namespace {

class InfoTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    fFolder = std::filesystem::temp_directory_path() / ("info-texts-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same id, or the previous row of a table test, has left
    // behind.
    std::filesystem::remove_all(fFolder);
    std::filesystem::create_directories(fFolder);
  }
  void TearDown() override { std::filesystem::remove_all(fFolder); }

  void Write(unsigned number, const std::string& content) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Read opens it. Binary mode keeps CR LF and the UTF-8 bytes as given.
    std::ofstream(fFolder / (std::to_string(number) + ".txt"), std::ios::binary) << content;
  }
  void Read() { ReadInfoTexts(UTF8String(fFolder.string()), fTables.texts, fTables.unclaimed); }
  std::string Html(const std::vector<std::string>& synonyms, bool& own, bool forSite = false) {
    std::vector<UTF8String> names(synonyms.begin(), synonyms.end());
    return GetInfoHTML(names, own, fTables.texts, fTables.unclaimed, fTables.statistics, "Pseudocylindric",
                       "Sinusoids", forSite)
        .Units();
  }

  std::filesystem::path fFolder;
  // Html also changes these: it adds to the statistics and removes the text it uses from
  // unclaimed.
  RunTables fTables;
};

// Each fragment is found after the one before it.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& fragments) {
  std::size_t at = 0;
  for (const std::string& fragment : fragments) {
    const std::size_t found = text.find(fragment, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "no \"" << fragment << "\" (in order) in:\n" << text;
    // Searching on from the end of the match keeps two fragments from sharing characters. An empty
    // list succeeds at once.
    at = found + fragment.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(InfoNames, Normalize) {
  // The suffix " projection" goes only if at least one byte stays in front of it. The accented n
  // and s become plain letters, while the capital E with acute keeps its bytes. That literal is
  // split because "c" is a hex digit and would otherwise join the escape.
  const std::pair<const char*, const char*> cases[] = {
      {"Mollweide Projection", "mollweide"},
      {"A projection", "a"},  // 12 bytes keep the first
      {" projection", " projection"},
      {"Projection", "projection"},
      {"Putni\xE1\xB9\x87\xC5\xA1 P5'", "putnins p5'"},
      {"\xC3\x89" "ckert IV", "\xC3\x89" "ckert iv"},  // not ASCII: unchanged
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(NormalizeInfoName(UTF8String(name)).Units(), key) << name;
}

TEST(InfoNames, H8LetsFourTagsThrough) {
  // The i and b tags pass, the u tags are escaped like other text, and the backslash at the end is
  // dropped.
  EXPECT_EQ(h8(UTF8String("<i>a</i> & <b>b</b> <u>c</u> \xC2\xB0\\")).Units(),
            "<i>a</i> &#38; <b>b</b> &#60;u&#62;c&#60;/u&#62; &#176;");
  // Three letters become six; searching the inserted text again would never end.
  std::string text = "aaa";
  Replace(text, "a", "aa");  // never searches inside what it inserted
  EXPECT_EQ(text, "aaaaaa");
}

TEST_F(InfoTexts, SectionsAndTheirLines) {
  const struct {
    const char* what;
    std::string content;
    std::vector<std::string> synonyms;
    std::vector<std::string> inOrder, absent;
    bool own;
    // The exact console output; empty means that nothing may be printed.
    std::string printed;
  } cases[] = {
      {"a name line with ' projection' selects the synonym's text",
       "Mollweide projection\nDescription\nThe ellipse of " + std::string(30, 'x') + "\n",
       {"Elliptical", "Mollweide"},
       {"<p class=\"descriptionHead\">Description</p>\n<p class=\"description\">\nThe ellipse of " +
        std::string(30, 'x') + ".</p>\n"},
       {},
       false,
       ""},
      {"CR LF: every short line is a header", "Bonne\r\nDescription\r\nShort line\r\nSecond\r\n",
       {"Bonne"},
       {"Description</p>\n<p class=\"description\">\n</p>\n", "Short line</p>\n<p class=\"description\">\n</p>\n"},
       {},
       false,
       "Bonne has unknown header: Short line\nBonne has unknown header: Second\n"},
      {"a short line ending in ':' after an empty line is content", "Bonne\nDescription\nFirst\n\nNote:\nthen more.\n",
       {"Bonne"},
       {"Description</p>\n<p class=\"description\">\nFirst<br>\nNote:<br>\nThen more.</p>"},
       {},
       false,
       ""},
      {"sections in order", "Bonne\nOrigin\nBonne, 1752\n\nUsage\nAtlases\n\nOdd header\nodd\n\nDescription\nd\n",
       {"Bonne"},
       {">Description<", ">Usage<", ">Odd header<", ">Origin<", "Bonne, 1752.</p>\n"},
       {},
       false,
       "Bonne has unknown header: Odd header\n"},
      {"classifications sorted, 'Neither' left out",
       "Bonne\nClassification\nEqual-area\nNeither conformal nor equidistant\nPseudocylindric\nModified azimuthal\n",
       {"Bonne"},
       {"<p class=\"descriptionHead\">Classifications</p>\n<p class=\"description\">\npseudocylindric<br>\n"
        "equal-area</p>\n"},
       {"Neither", "Modified"},
       false,
       ""},
      {"other names dropped silently", "Bonne\nOther name\nWerner's\n\nDescription\nOne sentence\n",
       {"Bonne"},
       {"One sentence."},
       {"Werner", "Other"},
       false,
       ""},
      {"the marker sets the flag and vanishes; alone it is an empty line",
       "Bonne\nDescription\nMine \xC2\xA9\xC2\xA9\xC2\xA9" "all mine\n\xC2\xA9\xC2\xA9\xC2\xA9\nUsage\nx\n",
       {"Bonne"},
       {"Mine all mine.</p>", ">Usage<"},
       {"&#169;"},
       true,
       ""},
      {"content before the first header is never shown", "Bonne\nStray note:\n\nRange\nWorld\n",
       {"Bonne"},
       {">Range<", "World</p>"},
       {"Stray"},
       false,
       ""},
      {"no text for the synonyms", "Bonne\nDescription\nd\n", {"Werner"}, {}, {"<p"}, false, ""},
  };
  for (const auto& c : cases) {
    SetUp();
    // Without fresh tables, entries from the previous row would still be there.
    fTables = RunTables();
    Write(7, c.content);
    Read();
    // Starting from the opposite value shows that Html writes the flag in both cases, not only
    // when the marker is found.
    bool own = !c.own;
    testing::internal::CaptureStdout();
    const std::string html = Html(c.synonyms, own);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.what;
    EXPECT_TRUE(InOrder(html, c.inOrder)) << c.what;
    for (const std::string& absent : c.absent) EXPECT_EQ(html.find(absent), std::string::npos) << c.what;
    EXPECT_EQ(own, c.own) << c.what;
    // InOrder accepts an empty list, so a row without fragments has to ask for empty HTML itself.
    if (c.inOrder.empty()) {
      EXPECT_EQ(html, "") << c.what;
    }
  }
}

TEST_F(InfoTexts, StatisticsCountEveryClassificationLine) {
  Write(1, "Bonne\nClassifications\nPseudoconic\nNeither conformal nor equal-area\n");
  Write(2, "Werner\nClassifications\nPseudoconic.\n");
  Read();
  bool own = false;
  const std::string html = Html({"Bonne"}, own, true);
  // Called for its effect on the tables; the HTML is not needed.
  Html({"Werner"}, own);
  EXPECT_TRUE(InOrder(html, {"Varmolt menu class: Pseudocylindric<br>\nVarmolt family: Sinusoids<br>\npseudoconic</p>"}));
  // "Pseudoconic." and "Pseudoconic" share one key, with the names in the order of the Html calls.
  EXPECT_EQ(fTables.statistics["pseudoconic"], (std::vector<UTF8String>{"Bonne", "Werner"}));
  // A "Neither" line is counted although it is left out of the HTML, and it keeps its capital
  // letter.
  EXPECT_EQ(fTables.statistics["Neither conformal nor equal-area"], std::vector<UTF8String>{"Bonne"});
  EXPECT_TRUE(fTables.unclaimed.empty());
}

TEST_F(InfoTexts, LaterFileOfTheSameNameWinsAndTheOtherStaysUnclaimed) {
  Write(3, "Bonne\nDescription\nfrom three\n");
  Write(12, "BONNE projection\nDescription\nfrom twelve\n");
  Write(13, "Short\nDescription\n");     // two lines: ignored
  Write(14, "\nDescription\nnameless\n");  // empty name line: ignored
  Write(501, "Werner\nDescription\nbeyond the last number\n");
  std::filesystem::create_directories(fFolder / "15.txt");  // unreadable
  Read();
  // "Bonne" and "BONNE projection" give the same key, so the two files share one entry, yet both
  // start out unclaimed.
  EXPECT_EQ(fTables.texts.size(), 1u);
  ASSERT_EQ(fTables.unclaimed.size(), 2u);
  bool own = false;
  EXPECT_TRUE(InOrder(Html({"Bonne"}, own), {"From twelve."}));
  ASSERT_EQ(fTables.unclaimed.size(), 1u);
  // The first line tells the files apart: the one left is number 3, as number 12 begins with
  // "BONNE projection".
  EXPECT_EQ((*fTables.unclaimed.begin())->front().Units(), "Bonne");
}

TEST(InfoLines, Rewriting) {
  const struct {
    const char *in, *out;
    // Expected return value: false for bare class words such as "Conical", for the lone 40 with
    // its sign and for the empty line, true for the other rows.
    bool sentence;
  } cases[] = {
      {"At 40\xC2\xB0" "30' N.", "At 40\xC2\xB0" "30\xE2\x80\xB2N", true},
      {"At 10\xC2\xB0 E. and on", "At 10\xC2\xB0" "E and on", true},
      {"At 5\xC2\xB0" "15'30\" S.", "At 5\xC2\xB0" "15\xE2\x80\xB2" "30\xE2\x80\xB3S", true},
      {"At 40\xC2\xB0" "30\xE2\x80\xB2", "At 40\xC2\xB0" "30\xE2\x80\xB2", true},
      {"At 45\xC2\xB0, then 10\xC2\xB0 W.", "At 45\xC2\xB0, then 10\xC2\xB0W", true},
      {"At 10\xC2\xB0 E", "At 10\xC2\xB0 E", true},  // no period: the letter stays
      {"\xC2\xB0 N. start", "\xC2\xB0 N. Start", true},
      // U+00BA: a token its rewriting leaves alone is passed over.
      {"at 40\xC2\xBA lat and 41\xC2\xBA" "30' N.", "At 40\xC2\xBA lat and 41\xC2\xBA" "30\xE2\x80\xB2N", true},
      {"40\xC2\xBA", "40\xC2\xBA", false},
      {"lat 30 N. and S. or EandW", "Lat 30N/S or E/W", true},
      {"  Conical\t", "conic", false},
      {"Conformal.", "conformal", false},
      {"Modified azimuthal", "Modified azimuthal", true},
      {"\"one\" and \"two\" but \"type 2\" not", "\xE2\x80\x9Cone\xE2\x80\x9D and \xE2\x80\x9Ctwo\xE2\x80\x9D but \"type 2\" not",
       true},
      // A closing quote after other characters opens the next phrase.
      {"a \"flat-pole\" and \"\" here", "A \"flat-pole\xE2\x80\x9C and \xE2\x80\x9D\" here", true},
      {"one: two. three, four", "One: Two. Three, four", true},
      {"Equal Area Projection of the Equator", "Equal-area projection of the equator", true},
      {"", "", false},
  };
  for (const auto& c : cases) {
    std::string line = c.in;
    // The line is rewritten in place, so this call has to come before the text is compared.
    EXPECT_EQ(RewriteDescriptionLine(line), c.sentence) << c.in;
    EXPECT_EQ(line, c.out) << c.in;
  }
  // The table sizes are fixed here, so adding or removing a phrase means changing these numbers
  // too.
  EXPECT_EQ(kClassWords.size(), 44u);
  EXPECT_EQ(kHemispherePhrases.size(), 6u);
}
