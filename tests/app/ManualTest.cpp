// The user's manual as the build makes it, read with poppler's tools: every word
// inside the text area that doc/manual.ms sets, every font embedded, the contents at
// the front, and each command's description once. The credits page beside it names
// the fonts a map's PDF embeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "FileText.h"
#include "ShellCommand.h"

namespace fs = std::filesystem;

namespace {

using file_text::FileBytes;
using file_text::Lines;

// The path contains spaces, so the commands below put it in single quotes.
const std::string kManual = std::string(VARMOLT_SHARE_DIR) + "/Orvelstrande/Varmolt/Version 3/Varmolt Manual.pdf";

// A length register the manual sets in inches (".nr PO 1i"), in points.
double InchRegister(const std::string& name) {
  // The match holds iterators into the searched text, so the source stays in a named variable
  // until match[1] has been read.
  std::smatch match;
  const std::string source = FileBytes(std::string(VARMOLT_SOURCE_DIR) + "/doc/manual.ms");
  // The leading newline ties the request to the start of a line. A register that is not set this
  // way gives -1, which the caller must check; "1i" gives 72.
  if (!std::regex_search(source, match, std::regex("\n\\.nr " + name + " ([0-9.]+)i\n"))) return -1;
  return 72 * std::stod(match[1]);
}

class Manual : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a missing manual is reported once
  // and by its path.
  void SetUp() override { ASSERT_TRUE(fs::exists(kManual)) << kManual << " was not made"; }
  // pdftotext's text of the pages, the layout dropped.
  static std::string Text(const std::string& pages = "") {
    std::string text;
    // The page options go in unquoted so that the shell splits "-f 1 -l 1" into four arguments; an
    // empty string reads the whole manual. EXPECT is used because ASSERT cannot return from a
    // function that has a value.
    EXPECT_EQ(RunCommand("pdftotext -enc UTF-8 " + pages + " '" + kManual + "' -", &text), 0);
    return text;
  }
};

TEST_F(Manual, EveryWordStaysInsideTheTextArea) {
  const double left = InchRegister("PO"), right = left + InchRegister("LL");
  // These two checks also catch a missing register: without PO left is -1, and with PO at 72 but
  // no LL right is 71.
  ASSERT_GT(left, 0);
  ASSERT_GT(right, left);
  std::string boxes;
  ASSERT_EQ(RunCommand("pdftotext -bbox '" + kManual + "' -", &boxes), 0);
  // The raw strings need the "re" delimiter because the patterns themselves contain a parenthesis
  // followed by a quote.
  const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  const std::regex word(
      R"re(<word xMin="([0-9.-]+)" yMin="([0-9.-]+)" xMax="([0-9.-]+)" yMax="([0-9.-]+)">(.*)</word>)re");
  // Each page line comes before its words, so a word is measured against the height of the page
  // read last.
  double height = 0;
  int pages = 0, words = 0;
  for (const std::string& line : Lines(boxes)) {
    std::smatch match;
    if (std::regex_search(line, match, page)) {
      ++pages;
      height = std::stod(match[2]);
      EXPECT_GE(std::stod(match[1]), right) << line;
    } else if (std::regex_search(line, match, word)) {
      ++words;
      // Half a point of slack at either side; the vertical limits are the page's edges, with y
      // counted down from the top.
      EXPECT_GE(std::stod(match[1]), left - 0.5) << "page " << pages << ": " << line;
      EXPECT_LE(std::stod(match[3]), right + 0.5) << "page " << pages << ": " << line;
      EXPECT_GE(std::stod(match[2]), 0) << "page " << pages << ": " << line;
      EXPECT_LE(std::stod(match[4]), height) << "page " << pages << ": " << line;
    }
  }
  // Without these minimums the test would pass when neither pattern matched a line.
  EXPECT_GT(pages, 10);
  EXPECT_GT(words, 3000);
}

TEST_F(Manual, EmbedsEveryFont) {
  std::string fonts;
  ASSERT_EQ(RunCommand("pdffonts '" + kManual + "'", &fonts), 0);
  const std::vector<std::string> lines = Lines(fonts);
  ASSERT_GE(lines.size(), 3u) << fonts;
  // The columns are as wide as the dashes under their headings; "emb" is the fourth.
  std::vector<std::pair<std::size_t, std::size_t>> columns;
  // "---- ---" gives the pairs (0, 4) and (5, 3). At the last column find returns npos, which min
  // turns into the line's end, and the next i ends the loop. Splitting the rows at spaces would
  // not do, since a font type such as "Type 1" contains one.
  for (std::size_t i = 0; i < lines[1].size();) {
    const std::size_t end = std::min(lines[1].find(' ', i), lines[1].size());
    columns.emplace_back(i, end - i);
    i = end + 1;
  }
  ASSERT_GE(columns.size(), 4u) << fonts;
  ASSERT_EQ(lines[0].substr(columns[3].first, 3), "emb") << fonts;
  std::map<std::string, std::string> embedded;
  // Two heading lines come before the fonts. Three characters are taken from the "emb" column, so
  // a font that is not embedded gives "no " and differs from "yes".
  for (std::size_t i = 2; i < lines.size(); ++i)
    embedded[lines[i].substr(0, lines[i].find(' '))] = lines[i].substr(columns[3].first, 3);
  for (const auto& [name, emb] : embedded) EXPECT_EQ(emb, "yes") << name << " is not embedded:\n" << fonts;
  for (const char* name : {"Times-Roman", "Times-Bold", "Times-Italic", "Courier"})
    EXPECT_EQ(embedded.count(name), 1u) << name << ":\n" << fonts;
}

// The contents on the first page, before the first chapter's heading.
TEST_F(Manual, ContentsStandAtTheFront) {
  const std::string first = Text("-f 1 -l 1");
  const std::size_t contents = first.find("Contents");
  ASSERT_NE(contents, std::string::npos) << first;
  EXPECT_NE(first.find("A first map", contents), std::string::npos) << first;
  EXPECT_NE(first.find("Command reference", contents), std::string::npos) << first;
  EXPECT_EQ(first.find("1. A first map"), std::string::npos) << first;
  // Shows that the heading is spelled this way somewhere in the manual, so its absence from the
  // first page means something.
  EXPECT_NE(Text().find("1. A first map"), std::string::npos);
}

// A command's description (the first line of its --help) shows once, over its usage.
TEST_F(Manual, EachCommandsDescriptionShowsOnce) {
  std::string text = Text();
  text = std::regex_replace(text, std::regex("\u2019"), "'");
  // A word broken after its hyphen is joined again with the hyphen kept. This has to come before
  // the whitespace is collapsed, which would turn the line break into a space.
  text = std::regex_replace(text, std::regex("-\n"), "-");
  text = std::regex_replace(text, std::regex("\\s+"), " ");
  const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
  for (const char* name : {"new-map", "export", "graticule", "parameters", "projection-center", "gesture", "globe"}) {
    std::string help;
    ASSERT_EQ(RunCommand("CI=1 '" + program + "' " + name + " --help", &help), 0) << name;
    std::string description = Lines(help).front();
    description[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(description[0])));
    const std::string shown = description + ". Usage: varmolt " + std::string(name) + " ";
    const std::size_t at = text.find(shown);
    EXPECT_NE(at, std::string::npos) << shown;
    // The first letter is left out so that a repeat is found whether or not it is capitalized.
    EXPECT_EQ(text.find(description.substr(1), at + shown.size()), std::string::npos) << description;
  }
}

// The fonts a map's PDF embeds (pdffonts names them "NimbusSans-Bold") are credited
// by family ("Nimbus Sans"), with their licence.
TEST(Credits, NameTheFontsAMapsPDFEmbeds) {
  const std::string credits =
      FileBytes(std::string(VARMOLT_SHARE_DIR) + "/Orvelstrande/Varmolt/Version 3/Resources/Credits.html");
  ASSERT_NE(credits.find("AGPL 3 with the font exception"), std::string::npos);
  // The process id keeps test programs running at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("credits-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
  // The build's share folder comes first in the list. getenv returns null when the variable is
  // unset, and a string must not be made from that.
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::string run = "cd '" + folder.string() + "' && CI=1 XDG_DATA_DIRS='" + VARMOLT_SHARE_DIR +
                          (dirs ? std::string(":") + dirs : "") + "' '" + program + "' ";
  std::string output, fonts;
  ASSERT_EQ(RunCommand(run + "new-map Map.vrm3 Robinson 2>&1", &output), 0) << output;
  ASSERT_EQ(RunCommand(run + "export Map.vrm3 Map.pdf 2>&1", &output), 0) << output;
  ASSERT_EQ(RunCommand("pdffonts '" + (folder / "Map.pdf").string() + "'", &fonts), 0);
  fs::remove_all(folder);
  const std::vector<std::string> lines = Lines(fonts);
  ASSERT_GT(lines.size(), 2u) << fonts;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string name = lines[i].substr(0, lines[i].find_first_of(" -"));
    std::string family;
    for (std::size_t k = 0; k < name.size(); ++k) {
      const auto c = static_cast<unsigned char>(name[k]);
      // A space goes only between a lower-case letter and a capital, so a run of capitals stays
      // whole: "NimbusMonoPS" becomes "Nimbus Mono PS".
      if (k > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(name[k - 1]))) family += ' ';
      family += name[k];
    }
    EXPECT_NE(credits.find(family), std::string::npos) << family << " (" << lines[i] << ") is not credited";
  }
}

}  // namespace
