/*
 * Checks font lookup by PostScript, display and family name, and the queries made on opened
 * FreeType faces. Lookups go through tables built from a font enumerator; SetUpdateFonts discards
 * them and a later query builds them again. Some tests use the fonts that fontconfig reports and
 * so need the DejaVu and URW base 35 fonts installed, while the FixedFontList tests supply their
 * own list. That list is process-wide state, so it has to be put back after use.
 */
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "FontHandling.h"

using namespace Fonts;

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The PostScript name is missing here because it is the key under which the caller files the
// entry. The format is TrueType in all entries, which suits the DejaVu files used.
std::shared_ptr<FontNameTable> Entry(const char* display, const char* family, const char* path, bool bold = false,
                                     bool italic = false) {
  auto e = std::make_shared<FontNameTable>();
  e->fDisplayName = display;
  e->fFamilyName = family;
  e->fPath = path;
  e->fBold = bold;
  e->fItalic = italic;
  e->fFormat = kFormatOpenTypeTrueType;
  return e;
}

// Installs a fixed platform font list for one test and restores fontconfig after.
class FixedFontList : public ::testing::Test {
 protected:
  // The enumerator holds its own copy of the table, so a test that changes its table afterwards
  // must call Use again. SetUpdateFonts makes the next query read the new list.
  void Use(PSDict table) {
    SetFontEnumerator([table](PSDict& out) { out = table; });
    SetUpdateFonts();
  }
  // Both steps are needed: without the second, tables built from the fixed list would still answer
  // in the next test.
  void TearDown() override {
    SetFontEnumerator(nullptr);
    SetUpdateFonts();
  }
};

}  // namespace

TEST(Fonts, ErrorTexts) {
  EXPECT_STREQ(Error(kNoFontContext).what(), "Could not make font context");
  // The text depends on the name as well as the code: kNoSuchFont without a name is "Unknown
  // error", but with one it says that the font does not exist, as the next test shows.
  EXPECT_STREQ(Error(kNoSuchFont).what(), "Unknown error");
  EXPECT_STREQ(Error(kCannotIterateFonts, "X").what(), "Font X: Unknown error");
  EXPECT_STREQ(Error(kUnableToMakeFont, "X").what(), "Font X: Unable to make the font or a substitute");
}

TEST(Fonts, UnknownNames) {
  try {
    // Caught by hand, since EXPECT_THROW could not check both the text and the code.
    GetPath("X");
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Font X: The font of that name does not exist");
    EXPECT_EQ(e.Code(), kNoSuchFont);
  }
  long size = 5;
  // Requests for a path or for bytes throw on an unknown name, whereas the queries below answer
  // with an empty string, false or 0.
  EXPECT_THROW(GetBinary("X", size), Error);
  EXPECT_TRUE(PSNameToDisplayName("X").empty());
  EXPECT_TRUE(PSNameToStyleName("X").empty());
  EXPECT_TRUE(DisplayNameToPSName("X").empty());
  EXPECT_FALSE(IsBold("X"));
  EXPECT_FALSE(IsItalic("X"));
  EXPECT_EQ(GetFormat("X"), 0);
}

TEST(Fonts, InstalledFontsThroughFontconfig) {
  const UTF8String helvetica = MatchFamily("Helvetica");
  ASSERT_FALSE(helvetica.empty());
  // rfind with position 0 tests for a prefix, so any face whose name starts with NimbusSans
  // passes.
  EXPECT_EQ(helvetica.Units().rfind("NimbusSans", 0), 0u) << helvetica.Units();
  const UTF8String path = GetPath(helvetica);
  EXPECT_NE(path.Units().find("urw-base35"), std::string::npos) << path.Units();
  EXPECT_FALSE(IsBold(helvetica));
  EXPECT_FALSE(IsItalic(helvetica));
  EXPECT_TRUE(IsBold("DejaVuSans-Bold"));
  EXPECT_EQ(DisplayNameToPSName(PSNameToDisplayName("DejaVuSans")), UTF8String("DejaVuSans"));
  EXPECT_EQ(GetFormat("DejaVuSans"), kFormatOpenTypeTrueType);
  // A regular face of the Helvetica stand-in is the default display font.
  EXPECT_EQ(DisplayNameToPSName(GetDefaultDisplayFont()), helvetica);
  // Not every family has an installed stand-in.
  EXPECT_TRUE(MatchFamily("Calibri").empty());

  std::vector<std::pair<UTF8String, UTF8String>> fonts{{"kept", "kept"}};
  // The call appends: the entry already in the vector stays first. The second of each pair is a
  // PostScript name, which has no spaces.
  GetUsableFonts(fonts);
  EXPECT_GT(fonts.size(), 10u);
  EXPECT_EQ(fonts[0].first, UTF8String("kept"));
  for (const auto& f : fonts) EXPECT_EQ(f.second.Units().find(' '), std::string::npos);

  long size = 0;
  // The caller owns the returned array and must release it with delete[], which this unique_ptr
  // does.
  std::unique_ptr<unsigned char[]> bytes(GetBinary("DejaVuSans", size));
  ASSERT_TRUE(bytes);
  // Opening at the end makes tellg return the file's length.
  std::ifstream in(kDejaVu, std::ios::binary | std::ios::ate);
  EXPECT_EQ(size, static_cast<long>(in.tellg()));
}

TEST(Fonts, FaceQueries) {
  FreeTypeFace regular = OpenFace(kDejaVu, 0), bold = OpenFace(kDejaVuBold, 0);
  FreeTypeFace type1 = OpenFace("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", 0);
  ASSERT_TRUE(regular && bold && type1);
  // These raw pointers borrow from the owners above and are valid no longer than those.
  FT_FaceRec_* r = regular.get();
  FT_FaceRec_* b = bold.get();
  FT_FaceRec_* t = type1.get();
  EXPECT_EQ(GetTechnology(r), SFNT);
  EXPECT_EQ(GetTechnology(t), Type1);
  EXPECT_TRUE(CanEmbed(r));
  EXPECT_FALSE(IsBold(r));
  EXPECT_TRUE(IsBold(b));
  EXPECT_FALSE(IsItalic(b));
  // DejaVu has Latin but no CJK glyphs.
  EXPECT_EQ(GetBiasSet(r).Bits(), 0x03);
}

TEST(Fonts, EmbeddingRightsAndCIDBias) {
  const struct {
    unsigned short fsType;
    bool embed;
  } rights[] = {{0x0000, true}, {0x0008, true}, {0x0002, false}, {0x0004, false}, {0x0208, true}, {0x0200, false}};
  // The rows show that zero embeds and that 0x0008 permits embedding even with 0x0200 set, while
  // 0x0200 alone does not.
  for (const auto& c : rights) EXPECT_EQ(CanEmbedFSType(c.fsType), c.embed) << c.fsType;

  const struct {
    const char* registry;
    const char* ordering;
    unsigned bits;
  } bias[] = {{"Adobe", "Japan1", 0x07}, {"Adobe", "GB1", 0x23}, {"Adobe", "CNS1", 0x13}, {"Adobe", "Korea1", 0x0B},
              {"Adobe", "Identity", 0x03}, {"Other", "Korea1", 0x03}, {nullptr, nullptr, 0x03}};
  // The base is 0x03, and an Adobe ordering adds one bit: Japan1 0x04, Korea1 0x08, CNS1 0x10, GB1
  // 0x20. The same ordering under another registry adds nothing, and null names are accepted.
  for (const auto& c : bias) EXPECT_EQ(CIDBiasSet(c.registry, c.ordering).Bits(), c.bits);
}

TEST(Fonts, TextEncodingsFindsTheLongestRun) {
  const Encodings::SupportedSet all = Encodings::SupportedSet::All();
  // "Aé" is Mac Roman or GBK; the hiragana that follows drops Mac Roman.
  UTF32String text(U"A\u00E9\u3042\uAC00");
  // end goes in as the limit and comes back as the end of the run. The result holds the encodings
  // shared by the whole run: here the Hangul at index 3 would leave none, so the run stops at 3
  // with GBK, 0x20.
  unsigned long end = text.size();
  EXPECT_EQ(TextEncodings(text, 0, end, all).Bits(), 0x20);
  EXPECT_EQ(end, 3u);
  end = 2;
  EXPECT_EQ(TextEncodings(text, 0, end, all).Bits(), 0x22);
  EXPECT_EQ(end, 2u);
  // Only Mac Roman allowed: the run ends at the hiragana.
  end = text.size();
  EXPECT_EQ(TextEncodings(text, 0, end, Encodings::SupportedSet(Encodings::MacRoman)).Bits(), 0x02);
  EXPECT_EQ(end, 2u);
  // Empty range, and a first character without an allowed encoding.
  end = 1;
  EXPECT_EQ(TextEncodings(text, 1, end, all).Bits(), 0x3F);
  EXPECT_EQ(end, 1u);
  end = text.size();
  // An empty run returns the full 0x3F and not the allowed set, so a caller must compare end with
  // the start before using the result.
  EXPECT_EQ(TextEncodings(text, 3, end, Encodings::SupportedSet(Encodings::Japanese)).Bits(), 0x3F);
  EXPECT_EQ(end, 3u);
}

TEST_F(FixedFontList, TablesKeepFirstFaceOfADisplayNameAndDropUnusableEntries) {
  PSDict table;
  table["DejaVuSans"] = Entry("Same", "DejaVu Sans", kDejaVu);
  table["DejaVuSans-Bold"] = Entry("Same", "DejaVu Sans", kDejaVuBold, true);
  table["Ghost"] = Entry("Ghost", "Ghost", kDejaVu);                      // no face has this name
  table["Missing"] = Entry("Missing", "Missing", "/nonexistent/font.ttf");  // no file
  Use(table);
  std::vector<std::pair<UTF8String, UTF8String>> fonts;
  GetUsableFonts(fonts);
  ASSERT_EQ(fonts.size(), 1u);
  // Paths are visited in order: DejaVuSans-Bold.ttf sorts before DejaVuSans.ttf.
  EXPECT_EQ(fonts[0].first, UTF8String("Same"));
  // The hyphen (0x2D) sorts before the full stop (0x2E), which puts the bold file first. The list
  // keeps one face per display name, but both PostScript names still resolve.
  EXPECT_EQ(fonts[0].second, UTF8String("DejaVuSans-Bold"));
  EXPECT_EQ(PSNameToDisplayName("DejaVuSans"), UTF8String("Same"));
  EXPECT_EQ(PSNameToDisplayName("DejaVuSans-Bold"), UTF8String("Same"));
  EXPECT_TRUE(PSNameToDisplayName("Ghost").empty());
  EXPECT_TRUE(PSNameToDisplayName("Missing").empty());
  // A dropped entry behaves like a name that was never listed.
  EXPECT_THROW(GetPath("Ghost"), Error);
}

TEST_F(FixedFontList, DefaultFontPrefersRegularHelveticaThenCalibri) {
  const char* serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  PSDict table;
  table["DejaVuSans-Bold"] = Entry("Helvetica Bold", "Helvetica", kDejaVuBold, true);
  table["DejaVuSerif"] = Entry("Calibri", "Calibri", serif);
  Use(table);
  // Helvetica is present only in bold here, so the choice passes to Calibri.
  EXPECT_EQ(GetDefaultDisplayFont(), UTF8String("Calibri"));
  table["DejaVuSans"] = Entry("Helvetica", "Helvetica", kDejaVu);
  Use(table);
  EXPECT_EQ(GetDefaultDisplayFont(), UTF8String("Helvetica"));
}

TEST_F(FixedFontList, OversizedFontFileGivesNoBytes) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp ? tmp : "/tmp") + "/big-font.ttf";
  {
    std::ifstream in(kDejaVu, std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    out << in.rdbuf();
  }
  // Lengthens the copy with zero bytes. The real font data stays at the front, so the face can
  // still be opened and listed. The streams were closed at the end of their block, so the copy is
  // complete by now.
  ASSERT_EQ(truncate(path.c_str(), 50000001), 0);
  PSDict table;
  table["DejaVuSans"] = Entry("Big", "DejaVu Sans", path.c_str());
  Use(table);
  // Starts at 7 to show that a refused file sets the size to 0; it returns null and does not
  // throw.
  long size = 7;
  EXPECT_EQ(GetBinary("DejaVuSans", size), nullptr);
  EXPECT_EQ(size, 0);
  std::remove(path.c_str());
}

TEST(Fonts, FacesOutliveARebuild) {
  FreeTypeFace face = OpenFace(kDejaVu, 0);
  ASSERT_TRUE(face);
  FreeTypeLibrary before = GetFreeTypeLibrary();
  EXPECT_FALSE(SetUpdateFonts());
  // Drops the test's own reference, so that it cannot be what keeps the old library alive for the
  // face.
  before.reset();
  EXPECT_FALSE(GetPath("DejaVuSans").empty());  // rebuilds with a new library
  // The face still works: its library was kept.
  EXPECT_EQ(FT_Set_Pixel_Sizes(face.get(), 0, 16), 0);
  EXPECT_EQ(FT_Load_Char(face.get(), 'A', FT_LOAD_RENDER), 0);
  EXPECT_GT(face->glyph->bitmap.rows, 0u);
}

// Each of the 35 standard PostScript names is drawn in the face Ghostscript's font map
// of the same package gives it ("/Times-Roman /NimbusRomNo9L-Regu ;" and that name's
// file, NimbusRoman-Regular.t1), whose file name is its PostScript name; no stand-in
// is said for them.
TEST(Fonts, StandardPostScriptNamesFindTheirOwnFamily) {
  std::ifstream map("/etc/ghostscript/fontmap.d/10fonts-urw-base35.conf");
  if (!map) GTEST_SKIP() << "no font map of fonts-urw-base35";
  std::map<std::string, std::string> files, aliases;  // name -> file's base name, or -> name
  std::string line;
  // The first pattern takes a name and the base name of its .t1 file, the second a name and the
  // name it refers to. The matches point into line, so they are copied into the maps before the
  // next getline overwrites it.
  const std::regex file(R"(^/(\S+) \(.*/([^/]+)\.t1\) ;)"), alias(R"(^/(\S+) /(\S+) ;)");
  for (std::smatch m; std::getline(map, line);) {
    if (std::regex_search(line, m, file))
      files[m[1]] = m[2];
    else if (std::regex_search(line, m, alias) && !m[1].str().starts_with("HelveticaNarrow"))  // a map's own spelling
      aliases[m[1]] = m[2];
  }
  ASSERT_EQ(aliases.size(), 35u);
  // Capture starts after the map is read, so what it collects comes from the lookups.
  testing::internal::CaptureStderr();
  for (const auto& [standard, name] : aliases) {
    // Must come before files[name], which would insert an empty string for an absent name.
    ASSERT_TRUE(files.count(name)) << name;
    EXPECT_EQ(FaceForPSName(UTF8String(standard)).fPSName.Units(), files[name]) << standard;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
