// Documents damaged on disk, opened as the user opens them: a stored layer image with
// no samples, a label whose text is no UTF-8, and stored drawings that replay cannot
// carry out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CommandFolder.h"
#include "Framework/GeneralReprojectionDatabaseFixtures.h"
#include "Framework/PlacedImageFixtures.h"
#include "Preferences.h"
#include "ScopedEnv.h"
#include "UnprivilegedRun.h"
#include "Varmolt2Writer.h"

namespace {

class DamagedDocumentCommand : public CommandFolder {
 protected:
  DamagedDocumentCommand() : CommandFolder("damaged-document") {}

  // The program with its own preferences: documents saved uncompressed, so that one
  // byte of them can be changed, with their layer images or without.
  int Run(const std::string& arguments, std::string& output) const {
    return Varmolt(arguments, output, "XDG_CONFIG_HOME='" + Path("config") + "' ");
  }
  void SaveUncompressed(bool embedImages) const {
    const ScopedEnv config("XDG_CONFIG_HOME", Path("config").c_str());
    auto store = std::make_shared<PreferenceStore>();
    store->Set<bool>("saveCompressed2", false);
    store->Set<bool>("saveEmbedsImages", embedImages);
    std::filesystem::create_directories(std::filesystem::path(Preferences::DefaultFilename().Units()).parent_path());
    Preferences::WriteToFile(store, Preferences::DefaultFilename());
  }
  // A document holding a label, saved by a script.
  void MakeLabel(const std::string& text) const {
    std::ofstream(Path("label.lua")) << "local d = document.get()\nd:place_label('" << text
                                     << "')\nwhile d:is_drawing() do end\n";
    std::string output;
    ASSERT_EQ(Run("script '" + Path("doc.vrm3") + "' '" + Path("label.lua") + "'", output), 0) << output;
  }
  std::string Bytes() const {
    std::ifstream in(Path("doc.vrm3"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Put(const std::string& bytes) const { std::ofstream(Path("doc.vrm3"), std::ios::binary) << bytes; }
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Each report made, and no other: a list reports wherever it is drawn (when a label is
  // drawn again on opening, and in the export).
  static void ExpectOnlyReports(const std::string& output, const std::vector<std::string>& reports) {
    std::size_t reported = 0;
    for (const std::string& report : reports) {
      const std::size_t n = Count(output, "Assertion failed: '" + report + "'");
      EXPECT_GT(n, 0u) << report << ": " << output;
      reported += n;
    }
    EXPECT_EQ(Count(output, "Assertion failed"), reported) << output;
  }
  // The document as bytes refused by save-as and export when it is read, with one line
  // that names it and the message: nothing is written, the file stays as it was, and
  // no assertion is reached on the way (they abort here).
  void ExpectRefused(const std::string& name, const std::string& bytes, const std::string& message) const {
    Put(bytes);
    const std::string doc = Path("doc.vrm3");
    for (const std::string& out : {Path("out.vrm3"), Path("out.pdf"), Path("out.tif")}) {
      const std::string command = out.ends_with(".vrm3") ? "save-as" : "export";
      // At half the resolution FreeType could not render the huge size.
      const std::string options = out.ends_with(".tif") ? " --resolution 0.5" : "";
      std::string output;
      EXPECT_EQ(Varmolt(command + " '" + doc + "' '" + out + "'" + options, output, AbortingEnv()), 1)
          << name << ": " << output;
      EXPECT_EQ(Count(output, doc), 1u) << name << ": " << output;
      EXPECT_NE(output.find("Cannot open \"" + doc + "\": " + message + "\n"), std::string::npos)
          << name << ": " << output;
      EXPECT_EQ(output.find("Assertion"), std::string::npos) << name << ": " << output;
      EXPECT_FALSE(std::filesystem::exists(out)) << name;
      EXPECT_EQ(Bytes(), bytes) << name;
    }
  }
  // The document as bytes saved, exported to PDF (which poppler reads without a word)
  // and to TIFF at half, one and 300 dpi's pixels per point, and shown at zoom 4: each
  // succeeds, and no assertion is reached (they abort here) but for the reports given,
  // of what the check keeps.
  void ExpectExports(const std::string& name, const std::string& bytes,
                     const std::vector<std::string>& reports = {}) const {
    Put(bytes);
    const std::string doc = Path("doc.vrm3");
    for (const std::string& arguments :
         {"save-as '" + doc + "' '" + Path("out.vrm3") + "'", "export '" + doc + "' '" + Path("out.pdf") + "'",
          "export '" + doc + "' '" + Path("out.tif") + "' --resolution 0.5",
          "export '" + doc + "' '" + Path("out.tif") + "' --resolution 1",
          "export '" + doc + "' '" + Path("out.tif") + "' --resolution 4.1667",
          "view '" + doc + "' '" + Path("out.png") + "' --zoom 4"}) {
      std::string output;
      EXPECT_EQ(Varmolt(arguments, output, reports.empty() ? AbortingEnv() : "XDG_CONFIG_HOME='" + Path("config") + "' "),
                0)
          << name << ": " << arguments << ": " << output;
      std::size_t kept = 0;
      for (const std::string& report : reports) kept += Count(output, "Assertion failed: '" + report + "'");
      EXPECT_EQ(Count(output, "Assertion failed"), kept) << name << ": " << arguments << ": " << output;
    }
    std::string output;
    EXPECT_EQ(RunCommand("pdftoppm -r 10 '" + Path("out.pdf") + "' '" + Path("out") + "' 2>&1", &output), 0)
        << name << ": " << output;
    EXPECT_EQ(output, "") << name;
  }
  // good with n bytes at offset from each occurrence of what replaced by with, the byte
  // count of the stored list that holds it mended.
  static std::string Damaged(const std::string& good, const std::string& what, std::size_t offset, std::size_t n,
                             const std::string& with) {
    // The persisted list's header: tag 26, version 3.0.0.0, tag 12 and the byte count.
    const std::string header("\x1a\x00\x11\x00\x00\x00\x00\x03\x0c\x00", 10);
    std::string bytes = good;
    std::size_t found = 0;
    for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + with.size() + 1)) {
      ++found;
      const std::size_t list = bytes.rfind(header, at);
      EXPECT_NE(list, std::string::npos);
      uint64_t count = 0;
      std::memcpy(&count, bytes.data() + list + header.size(), 8);
      count = count + with.size() - n;
      std::memcpy(bytes.data() + list + header.size(), &count, 8);
      bytes.replace(at + offset, n, with);
    }
    EXPECT_GT(found, 0u) << "no " << what.size() << "-byte pattern";
    return bytes;
  }
  std::string AbortingEnv() const {
    return "XDG_CONFIG_HOME='" + Path("config") + "' VARMOLT_ASSERTION_ANSWER=Abort ";
  }
  static std::string RawDouble(double v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }
};

// One byte: the stored image's samples per pixel become 0. One error, a failure, no
// assertion, and neither file changed or made.
TEST_F(DamagedDocumentCommand, ALayerImageWithoutSamples) {
  SaveUncompressed(true);
  MakeLabel("abc");
  std::string bytes = Bytes();
  // The image stream's version 3.0.0.1, bytes per sample 1, samples per pixel 4.
  const std::string header("\x11\x00\x01\x00\x00\x03\x06\x00\x01\x06\x00\x04", 12);
  const std::size_t at = bytes.find(header);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find(header, at + 1), std::string::npos);
  bytes[at + header.size() - 1] = 0;
  Put(bytes);
  std::string output;
  EXPECT_EQ(Run("save-as '" + Path("doc.vrm3") + "' '" + Path("out.vrm3") + "'", output), 1);
  // One error, shown as the main loop shows it, naming the file (and echoed as posted).
  EXPECT_EQ(Count(output, Path("doc.vrm3")), 1u) << output;
  EXPECT_NE(output.find("Cannot open \"" + Path("doc.vrm3") + "\": The image's attributes are not supported"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("Assertion failed"), std::string::npos) << output;
  EXPECT_EQ(Bytes(), bytes);
  EXPECT_FALSE(std::filesystem::exists(Path("out.vrm3")));
}

// A label whose bytes were damaged after it was saved: drawn with replacement
// characters, never an assertion.
TEST_F(DamagedDocumentCommand, ALabelThatIsNoUTF8) {
  SaveUncompressed(false);  // the label is drawn again when the document opens
  MakeLabel("abcd");
  std::string bytes = Bytes();
  const std::size_t at = bytes.find("abcd");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find("abcd", at + 1), std::string::npos);
  bytes.replace(at, 4, "\xff\xef\xbf\xbf", 4);  // no UTF-8, and a noncharacter
  Put(bytes);
  std::string output;
  EXPECT_EQ(Run("view '" + Path("doc.vrm3") + "' '" + Path("doc.png") + "'", output), 0) << output;
  EXPECT_EQ(output.find("Assertion failed"), std::string::npos) << output;
  EXPECT_NE(PNGSize(Path("doc.png")).first, 0u);
}

// Documents with every kind of item whose drawing is stored: a new world map (raster,
// coastlines, graticule, city labels), the test maps of both kinds, the test squares
// and text items, and a label. Their stored lists are all checked when they are read,
// and taken: each document opens, and a copy saved from it draws the same pixels.
TEST_F(DamagedDocumentCommand, DocumentsTheProgramWritesStillOpen) {
  const std::string env = "XDG_CONFIG_HOME='" + Path("config") + "' VARMOLT_ASSERTION_ANSWER=Abort XDG_DATA_DIRS='" +
                          std::string(VARMOLT_SHARE_DIR) + "' ";
  const std::string doc = Path("doc.vrm3"), copy = Path("copy.vrm3");
  std::string output;
  ASSERT_EQ(Varmolt("new-map '" + doc + "'", output, env), 0) << output;
  ASSERT_EQ(Varmolt("test-page-items '" + doc + "'", output, env), 0) << output;
  std::ofstream(Path("places.lua")) << "local d = document.get()\n"
                                       "d:place_test_map(1, 'sinusoidal', 0)\n"
                                       "d:place_test_map(2, 'Robinson', 0)\n"
                                       "d:place_label('abc')\n"
                                       "while d:is_drawing() do end\n";
  ASSERT_EQ(Varmolt("script '" + doc + "' '" + Path("places.lua") + "'", output, env), 0) << output;
  ASSERT_EQ(Varmolt("save-as '" + doc + "' '" + copy + "'", output, env), 0) << output;
  ASSERT_EQ(Varmolt("view '" + doc + "' '" + Path("doc.png") + "' --zoom 0.5", output, env), 0) << output;
  ASSERT_EQ(Varmolt("view '" + copy + "' '" + Path("copy.png") + "' --zoom 0.5", output, env), 0) << output;
  EXPECT_EQ(output.find("Assertion"), std::string::npos) << output;
  const RGBImage first = ReadPng(Path("doc.png")), second = ReadPng(Path("copy.png"));
  EXPECT_GT(first.width, 0u);
  EXPECT_EQ(first.width, second.width);
  EXPECT_EQ(first.height, second.height);
  EXPECT_TRUE(first.pixels == second.pixels);
}

// The label's stored drawing damaged in place: each document is refused when it is read,
// by save-as and by export, with one line that names it; nothing is written, the file
// stays as it was, and no assertion is reached on the way (they abort here).
TEST_F(DamagedDocumentCommand, AStoredDrawingThatCannotBeReplayed) {
  SaveUncompressed(false);
  MakeLabel("abc");
  const std::string good = Bytes();
  // The persisted list's header: tag 26, version 3.0.0.0, tag 12 and the byte count.
  const std::string header("\x1a\x00\x11\x00\x00\x00\x00\x03\x0c\x00", 10);
  const std::string black("\x08\x00\x02\x00\x0d\x00\x00\x00\x00\x00", 10);  // set_source_rgba, red 0
  const std::string width("\x08\x00\x03\x00\x0d\x00\x00\x00\x80\x3f", 10);  // set_line_width 1
  const std::string face("\x08\x00\x0f\x00\x15\x00\x11\x00\x00\x00\x00\x03\x0a\x00\x00\x00\x00\x00"
                         "\x09\x00\x00\x00\x00\x00\x00\x00Helvetica",
                         35);  // set_font_face "Helvetica"
  const std::string size("\x08\x00\x0e\x00\x0d\x00\x00\x00\x20\x41", 10);  // set_font_size 10
  const char* const kFontSize =
      "Error reading object stream.  The display list holds a font size that is not above 0 and at most 65535.";
  ASSERT_NE(good.find(header), std::string::npos);
  const auto damage = [&](const std::string& what, std::size_t offset, std::size_t n, const std::string& with) {
    return Damaged(good, what, offset, n, with);
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"a colour component above 1", damage(black, 6, 4, std::string("\x00\x00\xc0\x3f", 4)),
       "Error reading object stream.  The display list holds a colour component outside the range 0 to 1."},
      {"a negative line width", damage(width, 6, 4, std::string("\x00\x00\x80\xbf", 4)),
       "Error reading object stream.  The display list holds a bad line width."},
      {"an empty font face", damage(face, 18, 17, std::string(8, '\0')),
       "Error reading object stream.  The display list holds a font face without a name."},
      {"an unknown operation code", damage(face, 2, 2, std::string("\x14\x00", 2)),
       "Unknown operation in display list.  You may need a newer version of Varmolt to use this file."},
      {"a restore without save", damage(black, 0, 0, std::string("\x08\x00\x0b\x00", 4)),
       "GStateTracker restore() without matching save()"},
      {"an operand of the wrong type", damage(width, 4, 2, std::string("\x0e\x00", 2)),
       "Error reading object stream.  Found type(double) but expected type(float)."},
      // One byte each: a width of 1 becomes +inf, a size of 10 becomes 4.3e10 or -10.
      {"an infinite line width", damage(width, 9, 1, "\x7f"),
       "Error reading object stream.  The display list holds a bad line width."},
      {"a font size of 4.3e10", damage(size, 9, 1, "\x51"), kFontSize},
      {"a negative font size", damage(size, 9, 1, "\xc1"), kFontSize},
      {"a line_to first",
       damage(black, 0, 0,
              std::string("\x08\x00\x05\x00\x0e\x00\0\0\0\0\0\0\x24\x40\x0e\x00\0\0\0\0\0\0\x24\x40", 24)),
       "Error reading object stream.  The display list holds a segment without a current point."},
      {"a group never ended", damage(black, 0, 0, std::string("\x08\x00\x11\x00\x0d\x00\x00\x00\x00\x3f", 10)),
       "Error reading object stream.  The display list holds a transparency group that is never ended."},
      {"a negative dash",
       damage(black, 0, 0,
              std::string("\x08\x00\x0d\x00\x01\x00\x11\x00\x00\x00\x00\x03\x0d\x00\x01\x00\x00\x00\x00\x00\x00\x00"
                          "\x00\x00\x00\x80\xbf\x0d\x00\x00\x00\x00\x00",
                          34)),
       "Error reading object stream.  The display list holds a dash with a negative, infinite or NaN length or "
       "offset, or of zero lengths only."},
      {"a singular matrix", damage(black, 0, 0, std::string("\x08\x00\x09\x00\x06\x00\x3f", 7)),
       "Error reading object stream.  The display list holds a transformation that is not finite or cannot be "
       "inverted."},
      {"a NaN tracking", damage(black, 0, 0, std::string("\x08\x00\x13\x00\x0d\x00\x00\x00\xc0\x7f", 10)),
       "Error reading object stream.  The display list holds a tracking that is not finite."},
  };
  const std::string doc = Path("doc.vrm3");
  for (const Case& c : cases) ExpectRefused(c.name, c.bytes, c.message);
  // Undamaged, the same document opens and exports.
  Put(good);
  std::string output;
  EXPECT_EQ(Varmolt("export '" + doc + "' '" + Path("out.tif") + "' --resolution 0.5", output, AbortingEnv()), 0)
      << output;
}

// The label's anchor rectangle, whose corners follow its stored list, damaged in place:
// a rectangle that cannot be mapped onto the label, at one pixel or at the most pixels
// an export draws it at, is refused when it is read; mirrored in y it draws.
TEST_F(DamagedDocumentCommand, AnAnchorThatDoesNotMapOntoItsItem) {
  SaveUncompressed(true);  // the layers keep their anchored lists
  MakeLabel("abc");
  const std::string good = Bytes();
  // The corners (0, 0) and (200, 20), each a tagged pair of doubles.
  const std::string tag("\x13\x00", 2);
  const std::string corners = tag + RawDouble(0) + RawDouble(0) + tag + RawDouble(200) + RawDouble(20);
  const std::size_t at = good.find(corners);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(good.find(corners, at + 1), std::string::npos);
  const std::size_t originX = at + 2, oppositeX = at + 20, oppositeY = at + 28;
  const auto with = [&](std::size_t where, double v) { return std::string(good).replace(where, 8, RawDouble(v)); };
  std::string tiny = good;
  tiny[oppositeY + 7] = 0;  // the top byte of 20: 1.4e-307
  const char* const kRefused =
      "Error reading object stream.  The display list holds an anchor rectangle that does not map onto its item.";
  const struct {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"a height of 1.4e-307", tiny},
      {"a height of 0", with(oppositeY, 0)},
      {"a width of 1e-300", with(oppositeX, 1e-300)},
      {"a NaN corner", with(originX, std::numeric_limits<double>::quiet_NaN())},
      {"an infinite corner", with(oppositeX, std::numeric_limits<double>::infinity())},
      {"corners whose difference is infinite", with(originX, -1.7e308).replace(oppositeX, 8, RawDouble(1.7e308))},
  };
  for (const auto& c : refused) ExpectRefused(c.name, c.bytes, kRefused);
  ExpectExports("mirrored in y", with(oppositeY, -20));
  ExpectExports("undamaged", good);
}

// Text that FreeType cannot take at the size it has in pixels, and drawing under a scale
// that cairo cannot take at 300 dpi: a font size of 10 made 40,960 (inside the stored
// lists' limit), or a scale of 10,000 or 1e154 put before the text. Each saves and
// exports at every resolution.
TEST_F(DamagedDocumentCommand, LargeTextAndScalesExport) {
  SaveUncompressed(true);
  MakeLabel("abc");
  const std::string good = Bytes();
  const std::string size("\x08\x00\x0e\x00\x0d\x00\x00\x00\x20\x41", 10);  // set_font_size 10
  const std::string text("\x08\x00\x0c\x00\x0e\x00", 6);                      // show_text, then its x
  // transform with a (s, 0, 0, s, 0, 0): only a and d follow its flags.
  const auto scale = [](double s) {
    return std::string("\x08\x00\x09\x00\x06\x00\x1b\x0e\x00", 9) + RawDouble(s) + std::string("\x0e\x00", 2) +
           RawDouble(s);
  };
  ExpectExports("a font size of 40960", Damaged(good, size, 9, 1, "\x47"));
  ExpectExports("a scale of 1e4", Damaged(good, text, 0, 0, scale(1e4)));
  ExpectExports("a scale of 1e154", Damaged(good, text, 0, 0, scale(1e154)));
}

// The label pages damaged at the limits of what the check takes: each is refused when it
// is read, or saves and exports in every format and at every resolution.
TEST_F(DamagedDocumentCommand, DamagedLabelPagesExportOrAreRefused) {
  const std::vector<std::string> nanPoint = {"line_to with Nan argument", "line_to from undefined initial point"};
  const struct {
    const char* file;
    const char* refused;  // nullptr: it exports
    std::vector<std::string> reports;
  } cases[] = {
      {"label-page-label-height-tiny.vrm3",
       "Error reading object stream.  The display list holds an anchor rectangle that does not map onto its item.",
       {}},
      {"label-page-font-size-40960.vrm3", nullptr, {}},
      {"label-page-dash-offset-1e6.vrm3", nullptr, {}},
      {"label-page-groups-64.vrm3", nullptr, {}},
      {"label-page-tracking-3e38.vrm3", nullptr, {}},
      {"label-page-nan-point.vrm3", nullptr, nanPoint},
  };
  for (const auto& c : cases) {
    std::ifstream in(std::string(VARMOLT_SOURCE_DIR) + "/tests/app/damaged/" + c.file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << c.file;
    if (c.refused)
      ExpectRefused(c.file, bytes, c.refused);
    else
      ExpectExports(c.file, bytes, c.reports);
  }
}

// The drawings of the PDF file: every number before an operator a plain decimal (no
// exponent, no "inf" or "nan"); the first text line that holds another, else empty.
std::string NumberThatIsNotPlain(const std::string& qdf) {
  static const std::regex kOperator("(m|l|c|S|f|d|w|Tc|Tf|Td|Tz|cm|rg|RG|re|M|j|J|gs|Do)");
  static const std::regex kPlain("-?([0-9]+\\.?[0-9]*|\\.[0-9]+)");
  std::istringstream lines(qdf);
  for (std::string line; std::getline(lines, line);) {
    if (!std::all_of(line.begin(), line.end(), [](unsigned char c) { return c >= ' ' && c < 127; })) continue;
    std::istringstream words(line);
    std::vector<std::string> tokens{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    if (tokens.empty() || !std::regex_match(tokens.back(), kOperator)) continue;
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
      std::string t = tokens[i];
      std::erase_if(t, [](char c) { return c == '[' || c == ']'; });
      if (!t.empty() && t[0] != '/' && !std::regex_match(t, kPlain)) return line;
    }
  }
  return "";
}

// Stored operations, as the recorder writes them.
std::string Op(int code) { return std::string("\x08\x00", 2) + char(code) + '\0'; }
std::string Float(float v) { return std::string("\x0d\x00", 2) + std::string(reinterpret_cast<char*>(&v), 4); }
std::string Double(double v) { return std::string("\x0e\x00", 2) + std::string(reinterpret_cast<char*>(&v), 8); }
std::string Segment(double x0, double y0, double x1, double y1) {
  return Op(4) + Double(x0) + Double(y0) + Op(5) + Double(x1) + Double(y1) + Op(8);
}
std::string Dash(const std::vector<float>& lengths, float offset) {
  uint64_t n = lengths.size();
  std::string bytes = Op(13) + std::string("\x01\x00\x11\x00\x00\x00\x00\x03\x0d\x00", 10) +
                      std::string(reinterpret_cast<char*>(&n), 8) + std::string(1, '\0');
  for (float v : lengths) bytes += std::string(reinterpret_cast<const char*>(&v), 4);
  return bytes + Float(offset);
}

// What the stored-drawing check keeps, each put into the label's drawing before its text:
// the PDF export draws it with exit 0 and only the reports of its NaN points, in a file
// that qpdf and pdftoppm read with no complaint and whose numbers are all plain
// decimals. A NaN text position used to fail the export; the check keeps it, so every
// port must draw the list, and the PDF port leaves out the text it cannot place.
TEST_F(DamagedDocumentCommand, WhatTheCheckKeepsExportsToPDF) {
  SaveUncompressed(false);
  MakeLabel("abc");
  const std::string good = Bytes();
  const std::string text = Op(12) + std::string("\x0e\x00", 2);  // show_text, then its x
  // The label's lists with bytes put before their text, or its x replaced.
  const auto damage = [&](const std::string& before, const std::string& x = "") {
    return x.empty() ? Damaged(good, text, 0, 0, before) : Damaged(good, text, text.size(), 8, x);
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::string groups;
  for (int i = 0; i < 64; ++i) groups += Op(17) + Float(0.9f);
  groups += Segment(10, 10, 100, 10);
  for (int i = 0; i < 64; ++i) groups += Op(18);
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<std::string> reports;
  };
  std::vector<Case> cases = {
      {"undamaged", good, {}},
      {"a NaN text position", damage("", std::string(reinterpret_cast<const char*>(&nan), 8)),
       {"show_text with Nan argument"}},
      {"a NaN point in a stroked path",
       damage(Op(4) + Double(10) + Double(10) + Op(5) + Double(nan) + Double(50) + Op(5) + Double(100) + Double(100) +
              Op(8)),
       {"line_to with Nan argument", "line_to from undefined initial point"}},
      {"64 nested groups", damage(groups), {}},
      {"a save never restored", damage(Op(10)), {"GStateTracker: more save()s than restore()s"}},
      {"a tracking of 3e38", damage(Op(19) + Float(3e38f)), {}},
  };
  for (float v : {1e-30f, 1e-4f, 0.01f, 1.0f, 1e6f, 1e30f}) {
    std::ostringstream name;
    name << "dash lengths and offset " << v;
    cases.push_back({name.str(), damage(Dash({v, v}, v) + Segment(10, 10, 100, 10)), {}});
  }
  const std::string doc = Path("doc.vrm3"), pdf = Path("out.pdf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.bytes);
    std::string output;
    EXPECT_EQ(Run("export '" + doc + "' '" + pdf + "'", output), 0) << output;
    ExpectOnlyReports(output, c.reports);
    EXPECT_EQ(Count(output, "Cannot"), 0u) << output;
    EXPECT_EQ(RunCommand("qpdf --check '" + pdf + "'"), 0);
    std::string said;
    EXPECT_EQ(RunCommand("pdftoppm -r 36 -singlefile '" + pdf + "' '" + Path("page") + "' 2>&1", &said), 0);
    EXPECT_EQ(said, "");
    ASSERT_EQ(RunCommand("qpdf --qdf --object-streams=disable '" + pdf + "' '" + Path("out.qdf") + "'"), 0);
    std::ifstream in(Path("out.qdf"), std::ios::binary);
    const std::string qdf(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(NumberThatIsNotPlain(qdf), "");
    EXPECT_EQ(Count(qdf, "\nq\n"), Count(qdf, "\nQ\n"));  // saves and restores pair up
  }
}

// Dashes whose lengths and offset run from 1e-30 to 1e30, stroked in the label's
// drawing: each saves and exports in every format and at every resolution.
TEST_F(DamagedDocumentCommand, DashesOfEveryScaleExport) {
  SaveUncompressed(true);
  MakeLabel("abc");
  const std::string good = Bytes();
  const std::string text = Op(12) + std::string("\x0e\x00", 2);  // show_text, then its x
  for (float v : {1e-30f, 1e-4f, 1.0f, 1e6f, 1e30f}) {
    std::ostringstream name;
    name << "dash lengths and offset " << v;
    ExpectExports(name.str(), Damaged(good, text, 0, 0, Dash({v, v}, v) + Segment(10, 10, 100, 10)));
  }
}

// The program's own documents hold NaN points: an artwork placed as a vector test item
// keeps a coordinate that reads as NaN, or one beyond a double's range, which is read
// as NaN too (as a width beyond it is read as 0). The document opens again, and its
// PDF export reports the point, as the raster export does, and draws the rest of the
// path: the segment after the point starts anew.
TEST_F(DamagedDocumentCommand, AnArtworkWithANaNPointExportsToPDF) {
  for (const char* x : {"-nan", "1e999"}) {
    SCOPED_TRACE(x);
    std::ofstream(Path("nan.ai")) << "0 0 200 200 %%TileBox:\n4 w 20 20 m " << x
                                  << " 100 l 180 20 l 180 180 l S\n1e999 w 20 190 m 180 190 l S\n";
    std::ofstream(Path("commands")) << "new\nplaceTestVectorItem: " << Path("nan.ai") << "\nsave " << Path("doc.vrm3")
                                    << "\nquit\n";
    std::string output;
    ASSERT_EQ(Run("app --commands '" + Path("commands") + "'", output), 0) << output;
    EXPECT_EQ(Run("save-as '" + Path("doc.vrm3") + "' '" + Path("again.vrm3") + "'", output), 0) << output;
    EXPECT_EQ(Run("export '" + Path("doc.vrm3") + "' '" + Path("out.pdf") + "'", output), 0) << output;
    ExpectOnlyReports(output, {"line_to with Nan argument", "line_to from undefined initial point"});
    std::string said;
    ASSERT_EQ(
        RunCommand("pdftoppm -r 72 -png -singlefile '" + Path("out.pdf") + "' '" + Path("page") + "' 2>&1", &said), 0);
    EXPECT_EQ(said, "");
    EXPECT_EQ(Run("export '" + Path("doc.vrm3") + "' '" + Path("out.tif") + "' --resolution 1", output), 0) << output;
    // The item stands at (10, 10), its artwork upright: (180, 20) to (180, 180) is drawn,
    // and nothing runs to the point, in either export.
    for (const RGBImage& page : {ReadPng(Path("page.png")), ReadTiffOverWhite(Path("out.tif"))}) {
      ASSERT_GT(page.width, 200u);
      EXPECT_GT(128, page.At(190, 110)[0]);
      EXPECT_EQ(255, page.At(100, 30)[0]);
      EXPECT_EQ(255, page.At(15, 150)[0]);
      EXPECT_EQ(255, page.At(5, 5)[0]);
    }
  }
}

// A placed artwork's vector item whose stored origin, size or far corner is not finite,
// and a placed image too high to be drawn at every size: refused when it is read, with
// one line, as no PDF file can hold where it stands. With a NaN first coordinate and its
// image not saved, the item used to open and draw everywhere but in the PDF export.
TEST_F(DamagedDocumentCommand, AnItemPlacedAtANumberThatIsNotFinite) {
  SaveUncompressed(false);  // the layers hold no list that the check would map onto the item
  std::ofstream(Path("square.ai")) << "0 0 200 200 %%TileBox:\n4 w 20 20 m 180 20 l 180 180 l S\n";
  std::ofstream(Path("commands")) << "new\nplaceTestVectorItem: " << Path("square.ai") << "\nsave " << Path("doc.vrm3")
                                  << "\nquit\n";
  std::string output;
  ASSERT_EQ(Run("app --commands '" + Path("commands") + "'", output), 0) << output;
  const std::string good = Bytes();
  // After the class name and the version: the origin (10, 10), a tagged pair of doubles,
  // then the width and the height, 200 each, tagged doubles.
  const std::string tag("\x13\x00", 2), size = std::string("\x0e\x00", 2) + RawDouble(200);
  const std::size_t item = good.find("VectorTestItem");
  ASSERT_NE(item, std::string::npos);
  const std::size_t at = good.find(tag + RawDouble(10) + RawDouble(10) + size + size, item);
  ASSERT_NE(at, std::string::npos);
  ASSERT_LT(at, item + 32);
  const std::size_t x = at + 2, y = at + 10, width = at + 20, height = at + 30;
  const char* const kRefused =
      "Error reading object stream.  A page item's position or size is not finite or too large.";
  const auto with = [&](std::size_t where, double v) { return std::string(good).replace(where, 8, RawDouble(v)); };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"a NaN first coordinate", with(x, nan)},
      {"an infinite y", with(y, -inf)},
      {"a NaN width", with(width, nan)},
      {"an infinite height", with(height, inf)},
      {"a far corner beyond a double", with(x, 1.7e308).replace(width, 8, RawDouble(1.7e308))},
  };
  for (const auto& c : refused) ExpectRefused(c.name, c.bytes, kRefused);
  ExpectExports("undamaged", good);
  // A placed image 1e307 points high: the PDF export placed the bands of its rows at
  // infinite heights.
  for (const char* made : {"doc.vrm3", "out.vrm3", "out.pdf", "out.tif"}) std::filesystem::remove(Path(made));
  const std::string image = PlacedImageFixtures::GrayTIFF("huge-placed-image.tif", 30, 20);
  ASSERT_EQ(Run("new-map '" + Path("doc.vrm3") + "' sinusoidal", output), 0) << output;
  ASSERT_EQ(Run("gesture '" + Path("doc.vrm3") + "' --drop '" + image + "'", output), 0) << output;
  std::string placed = Bytes();
  const std::size_t pimage = placed.find("PImage");
  ASSERT_NE(pimage, std::string::npos);
  const std::size_t high = placed.find(tag, pimage) + 30;
  ASSERT_EQ(placed.substr(high - 2, 10), std::string("\x0e\x00", 2) + RawDouble(20));
  ExpectRefused("a placed image 1e307 points high", placed.replace(high, 8, RawDouble(1e307)), kRefused);
}

// A database made as the user makes one (a sinusoidal map, a dropped TIFF, saved as a
// database), cut to two thirds or with two bytes of its first pixel tile flipped: refused
// when it is opened, with one line that names it and the true reason.
TEST_F(DamagedDocumentCommand, ADamagedDatabaseIsRefusedWithItsName) {
  const std::string image = PlacedImageFixtures::GrayTIFF("damaged-database.tif", 300, 200);
  const std::string doc = Path("s.vrm3"), db = Path("img.vrm3db"), damaged = Path("damaged.vrm3db");
  std::string output;
  ASSERT_EQ(Run("new-map '" + doc + "' sinusoidal", output), 0) << output;
  ASSERT_EQ(Run("gesture '" + doc + "' --drop '" + image + "'", output), 0) << output;
  ASSERT_EQ(Run("save-as '" + doc + "' '" + db + "'", output), 0) << output;
  std::ifstream in(db, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The pixel archive's head (its identifier and two 64-bit words), then the first tile.
  const std::string pixels("\x4f\xce\xc3\x15\x3a\xfd\x49\xd1\x9c\x35\x10\x36\x10\xee\x8a\x5d", 16);
  const std::size_t archive = good.find(pixels);
  ASSERT_NE(archive, std::string::npos);
  std::string flipped = good;
  for (std::size_t at : {archive + 32 + 4, archive + 32 + 5}) flipped[at] = char(~flipped[at]);
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"cut to two thirds", good.substr(0, good.size() * 2 / 3), "The file ends early and may have been damaged."},
      {"two bytes flipped", flipped, "Pixel archive has been corrupted."},
  };
  for (const auto& c : cases) {
    std::ofstream(damaged, std::ios::binary) << c.bytes;
    EXPECT_EQ(Run("save-as '" + damaged + "' '" + Path("out.vrm3db") + "'", output), 1) << c.name << ": " << output;
    EXPECT_EQ(Count(output, damaged), 1u) << c.name << ": " << output;
    EXPECT_NE(output.find("Cannot open \"" + damaged + "\": " + c.reason + "\n"), std::string::npos)
        << c.name << ": " << output;
    EXPECT_FALSE(std::filesystem::exists(Path("out.vrm3db"))) << c.name;
  }
  EXPECT_EQ(Run("save-as '" + db + "' '" + Path("copy.vrm3db") + "'", output), 0) << output;
  std::filesystem::remove(image);
}

// A previous-version document that does not convert is refused with the line that names it.
TEST_F(DamagedDocumentCommand, APreviousVersionDocumentThatDoesNotConvert) {
  const std::string old = Path("old.doc");
  Varmolt2Writer::OldMap map;
  map.projection = 889;  // one this version lacks: no map converts
  std::ofstream(old, std::ios::binary) << Varmolt2Writer::Document({map});
  std::string output;
  EXPECT_EQ(Run("save-as '" + old + "' '" + Path("out.vrm3") + "'", output), 1);
  EXPECT_EQ(Count(output, old), 1u) << output;
  EXPECT_NE(output.find("Cannot open \"" + old + "\": "), std::string::npos) << output;
  EXPECT_NE(output.find("Eureka"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(Path("out.vrm3")));
}

}  // namespace

// A database given where a document is read is refused, naming the file and what it is,
// by every command that opens a document; the database stays as it was.
TEST_F(DamagedDocumentCommand, ADatabaseGivenAsADocumentSaysWhatItIs) {
  std::string output;
  const std::string database = Path("doc.vrm3db");
  ASSERT_TRUE(GeneralReprojectionDatabase::SaveModel(
      GeneralReprojectionDatabaseFixtures::ValidDocument(Path("image.tif")), UTF8String(database)));
  std::ifstream in(database, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* command : {"view DB HERE/out.png", "window DB HERE/out.png", "export DB HERE/out.tif",
                              "print DB --to HERE/out.pdf", "graticule DB", "nominal-scale DB", "tissot DB",
                              "placed-image-resolution DB",
                              "gesture DB --press 300,300 --drag 350,350 --release 350,350", "info DB --at 200,100"}) {
    std::string arguments = command;
    arguments.replace(arguments.find("DB"), 2, "'" + database + "'");
    if (arguments.find("HERE") != std::string::npos) arguments.replace(arguments.find("HERE"), 4, Path(""));
    SCOPED_TRACE(arguments);
    EXPECT_EQ(Run(arguments, output), 1) << output;
    EXPECT_NE(output.find("Cannot open \"" + database + "\": Not a valid Varmolt document file (\"" + database +
                          "\" is a database; save-as makes a document of it)"),
              std::string::npos)
        << output;
    EXPECT_EQ(Count(output, database), 2u) << output;  // the one line names it twice
    std::ifstream again(database, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), bytes);
    for (const char* out : {"out.pdf", "out.png", "out.tif"}) EXPECT_FALSE(std::filesystem::exists(Path(out)));
  }
}

namespace {

std::string FixtureBytes(const std::string& name) {
  std::ifstream in(std::string(VARMOLT_SOURCE_DIR) + "/tests/app/damaged/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of standard error that are not the progress window's.
std::vector<std::string> ErrorLines(const std::string& errors) {
  static const std::regex progress(".*: [0-9]+ %$");
  std::vector<std::string> lines;
  std::istringstream in(errors);
  for (std::string line; std::getline(in, line);)
    if (!std::regex_match(line, progress)) lines.push_back(line);
  return lines;
}

// The pages of a PDF file, as pdfinfo counts them; 0 when it cannot read it.
unsigned PDFPages(const std::string& path) {
  std::string info;
  if (RunCommand("pdfinfo '" + path + "' 2>&1", &info) != 0) return 0;
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : unsigned(std::stoul(info.substr(at + 6)));
}

// Damaged documents, and one the program writes, as every consumer draws them: each is
// refused when it is opened, with one line that names it, or it saves, exports to PDF
// and to TIFF at every resolution, shows in the window at every zoom and prints, each
// with exit 0 and without a report (they abort here) or an error, in PDF files poppler
// reads without a word; it prints on as many sheets as the undamaged label page.
class DamagedDocumentConsumers : public DamagedDocumentCommand, public ::testing::WithParamInterface<const char*> {
 protected:
  // The undamaged page's sheets, printed once.
  unsigned UndamagedSheets() const {
    static const unsigned sheets = [this] {
      std::ofstream(Path("undamaged.vrm3"), std::ios::binary) << FixtureBytes("label-page.vrm3");
      std::string output;
      EXPECT_EQ(Varmolt("print '" + Path("undamaged.vrm3") + "' --to '" + Path("undamaged.pdf") + "'", output,
                        AbortingEnv()),
                0)
          << output;
      return PDFPages(Path("undamaged.pdf"));
    }();
    return sheets;
  }
  void ExpectPoppler(const std::string& pdf) const {
    std::string said;
    EXPECT_EQ(RunCommand("pdftoppm -r 10 '" + pdf + "' '" + Path("page") + "' 2>&1", &said), 0) << pdf;
    EXPECT_EQ(said, "") << pdf;
  }
};

TEST_P(DamagedDocumentConsumers, EveryConsumerDrawsWhatOpens) {
  const std::string name = GetParam();
  const std::string bytes = FixtureBytes(name);
  ASSERT_FALSE(bytes.empty()) << name;
  Put(bytes);
  const std::string doc = Path("doc.vrm3");
  std::string output;
  const int saved = Varmolt("save-as '" + doc + "' '" + Path("out.vrm3") + "'", output, AbortingEnv());
  if (saved != 0 && name != "test-page-items.vrm3") {
    EXPECT_EQ(saved, 1) << output;
    EXPECT_EQ(Count(output, "Cannot open \"" + doc + "\": "), 1u) << output;
    EXPECT_EQ(Count(output, doc), 1u) << output;
    EXPECT_EQ(output.find("Assertion"), std::string::npos) << output;
    return;
  }
  ASSERT_EQ(saved, 0) << output;
  std::vector<std::string> commands = {"export '" + doc + "' '" + Path("out.pdf") + "'",
                                       "print '" + doc + "' --to '" + Path("printed.pdf") + "'"};
  for (const char* resolution : {"0.5", "1", "4.1667"})
    commands.push_back("export '" + doc + "' '" + Path("out.tif") + "' --resolution " + resolution);
  for (const char* zoom : {"1", "2", "3", "4", "6", "12"})
    commands.push_back("view '" + doc + "' '" + Path("out.png") + "' --zoom " + zoom);
  for (const std::string& arguments : commands) {
    EXPECT_EQ(Varmolt(arguments, output, AbortingEnv()), 0) << arguments << ": " << output;
    for (const char* word : {"Assertion", "Error", "ERROR", "Cannot"})
      EXPECT_EQ(output.find(word), std::string::npos) << arguments << ": " << output;
  }
  ExpectPoppler(Path("out.pdf"));
  ExpectPoppler(Path("printed.pdf"));
  EXPECT_EQ(PDFPages(Path("printed.pdf")), UndamagedSheets());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedDocumentConsumers,
                         ::testing::Values("label-page-groups-64.vrm3", "label-page-saves-64.vrm3",
                                           "label-page-shear-text.vrm3", "artwork-denormal-scale-text.vrm3",
                                           "label-page-anchor-height-2e307.vrm3", "test-page-items.vrm3"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '-');
                           return name;
                         });

// Labels beyond Mac Roman: the PDF export holds every character as text, in fonts it
// embeds, as the TIFF draws them; a character no face holds leaves the rest drawn.
TEST_F(DamagedDocumentCommand, EveryCharacterOfALabelReachesThePDF) {
  const std::string scripts = "Ünïcødé ΑΒΓ Łódź İstanbul Москва";
  const struct {
    std::string label;  // placed by a script; empty: the label page as it is stored
    std::string text;   // what pdftotext finds
  } cases[] = {
      {"", "map– ΑΒΓ"},
      {scripts, scripts},
      {"ab\xf4\x8f\xbf\xbd" + scripts, "ab\xf4\x8f\xbf\xbd" + scripts},  // U+10FFFD
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::filesystem::remove(Path("doc.vrm3"));
    if (c.label.empty())
      Put(FixtureBytes("label-page.vrm3"));
    else
      MakeLabel(c.label);
    for (const char* out : {"out.pdf", "out.tif"}) {
      std::string output;
      EXPECT_EQ(Varmolt("export '" + Path("doc.vrm3") + "' '" + Path(out) + "'", output, AbortingEnv()), 0) << output;
      for (const char* word : {"not installed", "Assertion", "Error", "Cannot"})
        EXPECT_EQ(output.find(word), std::string::npos) << output;
    }
    std::string text, fonts;
    ASSERT_EQ(RunCommand("pdftotext -enc UTF-8 '" + Path("out.pdf") + "' - 2>&1", &text), 0);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    ASSERT_EQ(RunCommand("pdffonts '" + Path("out.pdf") + "' 2>&1", &fonts), 0);
    EXPECT_NE(fonts.find("NimbusSans-Regular"), std::string::npos) << fonts;
    // No font that is not embedded (pdffonts' "emb" column).
    EXPECT_FALSE(std::regex_search(fonts, std::regex(" {2}no +(yes|no) +(yes|no) +[0-9]+ +[0-9]+\n"))) << fonts;
  }
}

// pdffonts' table of a PDF, each font's line checked: embedded, and a face of the URW
// fonts described as the kind given (a kind never "TrueType").
std::string CheckedFonts(const std::string& pdf, const std::string& nimbusKind) {
  std::string fonts;
  EXPECT_EQ(RunCommand("pdffonts '" + pdf + "' 2>&1", &fonts), 0) << fonts;
  std::istringstream lines(fonts);
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;  // the header and its rule
    EXPECT_FALSE(std::regex_search(line, std::regex(" {2}no +(yes|no) +(yes|no) +[0-9]+ +[0-9]+$"))) << fonts;
    if (line.starts_with("Nimbus")) {
      EXPECT_EQ(line.find("TrueType"), std::string::npos) << fonts;
      EXPECT_TRUE(std::regex_search(line, std::regex("^[A-Za-z-]+ +" + nimbusKind + " {2}"))) << nimbusKind << ": " << fonts;
    }
  }
  return fonts;
}

// The URW faces as the home's own files, where the user's fontconfig file refuses the
// system's ".pfb" of Nimbus Sans: ".t1" files (which PoDoFo does not take) or
// CFF-flavoured ".otf" files. A map's PDF and the label page's are written, every font
// embedded as the kind it is, with the text the ordinary fonts give.
TEST_F(DamagedDocumentCommand, TheHomesOwnFontFilesServeThePDF) {
  const std::string share = "XDG_DATA_DIRS='" + std::string(VARMOLT_SHARE_DIR) + "' VARMOLT_ASSERTION_ANSWER=Abort ";
  const std::string map = Path("map.vrm3"), labels = Path("doc.vrm3");
  std::string output;
  ASSERT_EQ(Varmolt("new-map '" + map + "'", output, share + "XDG_CONFIG_HOME='" + Path("config") + "' "), 0) << output;
  Put(FixtureBytes("label-page.vrm3"));
  // The text of each document's PDF in the ordinary fonts.
  std::string text[2];
  for (int i = 0; i < 2; ++i) {
    const std::string out = Path("ordinary.pdf");
    ASSERT_EQ(Varmolt("export '" + (i ? labels : map) + "' '" + out + "'", output, AbortingEnv()), 0) << output;
    ASSERT_EQ(RunCommand("pdftotext -enc UTF-8 '" + out + "' - 2>&1", &text[i]), 0);
  }
  EXPECT_NE(text[1].find("map– ΑΒΓ"), std::string::npos) << text[1];

  const struct {
    const char* folder;
    const char* extension;
    const char* kind;  // pdffonts' kind of the Nimbus fonts
  } cases[] = {
      {"/usr/share/fonts/type1/urw-base35", ".t1", "Type 1"},
      {"/usr/share/fonts/opentype/urw-base35", ".otf", "Type 1C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    const std::string home = Path(std::string("home") + c.extension), fonts = home + "/.local/share/fonts";
    const std::string config = Path(std::string("config") + c.extension);
    std::filesystem::create_directories(fonts);
    for (const auto& file : std::filesystem::directory_iterator(c.folder))
      if (file.path().extension() == c.extension)
        std::filesystem::copy_file(file.path(), fonts + "/" + file.path().filename().string());
    std::filesystem::create_directories(config + "/fontconfig");
    std::ofstream(config + "/fontconfig/fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n<selectfont><rejectfont>"
           "<glob>/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb</glob></rejectfont></selectfont>\n</fontconfig>\n";
    const std::string env = share + "HOME='" + home + "' XDG_CONFIG_HOME='" + config + "' XDG_CACHE_HOME='" + home +
                            "/.cache' ";
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i ? "label page" : "map");
      const std::string out = Path("out.pdf");
      EXPECT_EQ(Varmolt("export '" + (i ? labels : map) + "' '" + out + "'", output, env), 0) << output;
      for (const char* word : {"DEBUG", "Fontconfig", "not installed", "Cannot", "Error", "Assertion"})
        EXPECT_EQ(output.find(word), std::string::npos) << output;
      const std::string table = CheckedFonts(out, c.kind);
      std::string extracted;
      EXPECT_EQ(RunCommand("pdftotext -enc UTF-8 '" + out + "' - 2>&1", &extracted), 0);
      EXPECT_EQ(extracted, text[i]);
      if (i == 1) {
        EXPECT_NE(table.find("NimbusSans-Regular"), std::string::npos) << table;
        // The home's file answers: its Mac Roman text is not PoDoFo's Mac Roman font.
        EXPECT_EQ(table.find("MacRoman"), std::string::npos) << table;
      }
    }
  }
}

// A cache folder under a regular file, or a home of root's for another user, where the
// program's fontconfig file cannot be written: the same configuration is read without
// it, silently, and the same fonts answer.
TEST_F(DamagedDocumentCommand, AFontConfigurationThatCannotBeWrittenIsStillRead) {
  Put(FixtureBytes("label-page.vrm3"));
  std::ofstream(Path("file")) << "not a folder\n";
  std::string fonts[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string cache = i ? Path("file") + "/cache" : Path("cache");
    std::string output;
    EXPECT_EQ(Varmolt("export '" + Path("doc.vrm3") + "' '" + Path("out.pdf") + "'", output,
                      AbortingEnv() + "XDG_CACHE_HOME='" + cache + "' "),
              0)
        << output;
    EXPECT_EQ(output.find("Fontconfig"), std::string::npos) << output;
    fonts[i] = CheckedFonts(Path("out.pdf"), "Type 1");
  }
  EXPECT_NE(fonts[1].find("NimbusSans-Regular"), std::string::npos) << fonts[1];
  EXPECT_EQ(fonts[1], fonts[0]);

  const UnprivilegedRun run;
  if (!run.unavailable.empty()) GTEST_SKIP() << "no run as an unprivileged user: " << run.unavailable;
  std::filesystem::create_directories(run.folder + "/root-home");
  std::filesystem::copy_file(Path("doc.vrm3"), run.folder + "/doc.vrm3");
  std::string output, errors;
  EXPECT_EQ(run.Run("export doc.vrm3 home/tmp/out.pdf", output, errors, "HOME='" + run.folder + "/root-home'"), 0)
      << errors;
  EXPECT_EQ(errors.find("Fontconfig"), std::string::npos) << errors;
  EXPECT_EQ(CheckedFonts(run.folder + "/home/tmp/out.pdf", "Type 1"), fonts[0]);
}

// A drawing that fails while a command writes its output: the command exits 1 with one
// line that names the output and the reason, and the file there keeps what it held.
TEST_F(DamagedDocumentCommand, AFailedDrawingFailsTheCommand) {
  std::ofstream(Path("doc.vrm3"), std::ios::binary) << FixtureBytes("label-page.vrm3");
  const std::string doc = Path("doc.vrm3");
  const struct {
    const char* command;  // OUT stands for the file written
    const char* out;
  } cases[] = {
      {"export DOC OUT", "out.pdf"},
      {"export DOC OUT --resolution 4.1667", "out.tif"},
      {"export DOC OUT --resolution 2", "out.jpg"},
      {"view DOC OUT --zoom 2", "out.png"},
      {"print DOC --to OUT", "printed.pdf"},
  };
  for (const auto& c : cases) {
    std::string arguments = c.command;
    arguments.replace(arguments.find("DOC"), 3, "'" + doc + "'");
    arguments.replace(arguments.find("OUT"), 3, "'" + Path(c.out) + "'");
    SCOPED_TRACE(arguments);
    std::ofstream(Path(c.out)) << "kept";
    std::string output, errors;
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
    EXPECT_EQ(RunCommand("CI=1 XDG_CONFIG_HOME='" + Path("config") +
                             "' VARMOLT_ASSERTION_ANSWER=Abort VARMOLT_FAIL_DRAWING='The drawing broke.' '" + program +
                             "' " + arguments + " 2>'" + Path("errors") + "'",
                         &output),
              1);
    std::ifstream in(Path("errors"));
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_EQ(ErrorLines(errors), std::vector<std::string>{"Cannot write \"" + Path(c.out) + "\": The drawing broke."})
        << errors;
    EXPECT_EQ(Count(output, "ERROR!  The drawing broke."), 1u) << output;
    std::ifstream kept(Path(c.out));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "kept");
  }
}

// Parts placed far beyond the page's right edge, the labels' origins moved to x = 1e18
// points: no resolution draws them, where they are or at the page's edge.
TEST_F(DamagedDocumentCommand, APartFarOffThePageIsNotDrawn) {
  std::string bytes = FixtureBytes("label-page.vrm3");
  // Each label's origin, (10, 10), a tagged pair of doubles.
  const std::string origin = std::string("\x13\x00", 2) + RawDouble(10) + RawDouble(10);
  std::size_t moved = 0;
  for (std::size_t at = bytes.find(origin); at != std::string::npos; at = bytes.find(origin, at + 1), ++moved)
    bytes.replace(at + 2, 8, RawDouble(1e18));
  ASSERT_EQ(moved, 3u);
  Put(bytes);
  for (const char* resolution : {"1", "5"}) {
    SCOPED_TRACE(resolution);
    std::string output;
    ASSERT_EQ(Varmolt("export '" + Path("doc.vrm3") + "' '" + Path("out.tif") + "' --compression lzw --resolution " +
                          resolution,
                      output, AbortingEnv()),
              0)
        << output;
    // Every pixel transparent.
    TIFF* tiff = TIFFOpen(Path("out.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::vector<unsigned char> row(TIFFScanlineSize(tiff));
    bool blank = true;
    for (uint32_t y = 0; y < height && blank; ++y) {
      ASSERT_GE(TIFFReadScanline(tiff, row.data(), y), 0);
      blank = std::all_of(row.begin(), row.end(), [](unsigned char b) { return b == 0; });
    }
    TIFFClose(tiff);
    EXPECT_TRUE(blank);
  }
}

// Whether fontconfig lists a face of the PostScript name, with home's own fonts among
// the system's as the program's configuration has them.
bool HasFaceOfPostScriptName(const std::string& home, const std::string& name) {
  std::string files;
  return RunCommand("HOME='" + home + "' XDG_DATA_HOME='" + home + "/.local/share' fc-list ':postscriptname=" + name +
                        "' file 2>/dev/null",
                    &files) == 0 &&
         !files.empty();
}

// Writes a copy of the TrueType face at from to to, its PostScript name (the name table's
// records of ID 6, Macintosh and Windows) name; false where the face has no such record
// long enough to hold it.
bool RenamedTrueTypeFace(const std::string& from, const std::string& to, const std::string& name) {
  std::ifstream in(from, std::ios::binary);
  std::string face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto word = [&face](std::size_t at) {
    return at + 2 <= face.size() ? unsigned(uint8_t(face[at])) << 8 | uint8_t(face[at + 1]) : 0u;
  };
  const auto dword = [&word](std::size_t at) { return word(at) << 16 | word(at + 2); };
  std::size_t table = 0;
  for (unsigned i = 0, tables = word(4); i < tables; ++i)
    if (face.compare(12 + 16 * i, 4, "name") == 0) table = dword(12 + 16 * i + 8);
  if (table == 0 || table + 6 > face.size()) return false;
  const std::size_t strings = table + word(table + 4);
  bool renamed = false;
  for (unsigned i = 0, records = word(table + 2); i < records; ++i) {
    const std::size_t record = table + 6 + 12 * i;
    const unsigned platform = word(record);
    if (word(record + 6) != 6 || (platform != 1 && platform != 3)) continue;
    std::string text;
    for (char c : name) text += platform == 3 ? std::string{'\0', c} : std::string{c};
    const std::size_t at = strings + word(record + 10);
    if (text.size() > word(record + 8) || at + text.size() > face.size()) return false;
    face.replace(at, text.size(), text);
    face[record + 8] = char(text.size() >> 8);
    face[record + 9] = char(text.size() & 0xff);
    renamed = true;
  }
  std::ofstream out(to, std::ios::binary);
  out << face;
  return renamed && bool(out.flush());
}

}  // namespace

// Text under a stored shear, a scale cairo cannot invert before text, and the program's
// own test page in a font the system lacks, each through the commands that draw it. The
// sheared text shows at zoom 8 too (the consumers' table holds the other zooms; the
// port's own test the largest ones). The scale is refused when the document
// is read, with one line, and nothing is written. The test page draws in the face of
// "ArialMT" where one is installed, else in fontconfig's match for it with one line on
// standard error that names both fonts, in every format, the PDF embedding the face the
// raster shows; every command exits 0.
TEST_F(DamagedDocumentCommand, ShearedTextDenormalScaleAndAFontTheSystemLacks) {
  const std::string env = "XDG_CONFIG_HOME='" + Path("config") + "' VARMOLT_ASSERTION_ANSWER=Abort ";
  const auto fixture = [&](const std::string& file) {
    std::filesystem::copy_file(std::string(VARMOLT_SOURCE_DIR) + "/tests/app/damaged/" + file, Path(file));
    return Path(file);
  };
  const auto count = [](const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  std::string output;

  const std::string sheared = fixture("label-page-shear-text.vrm3"), png = Path("out.png");
  EXPECT_EQ(Varmolt("view '" + sheared + "' '" + png + "' --zoom 8", output, env), 0) << output;
  EXPECT_EQ(output.find("Assertion"), std::string::npos) << output;
  EXPECT_EQ(output.find("Error"), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::exists(png));

  const std::string denormal = fixture("artwork-denormal-scale-text.vrm3");
  const struct {
    std::string arguments, out;
  } drawings[] = {
      {"export DOC OUT", "out.pdf"},
      {"export DOC OUT --resolution 0.5", "out.tif"},
      {"export DOC OUT --resolution 1", "out.tif"},
      {"export DOC OUT --resolution 4.1667", "out.tif"},
      {"view DOC OUT --zoom 4", "out.png"},
      {"window DOC OUT --zoom 4", "out.png"},
      {"print DOC --to OUT", "out.pdf"},
  };
  const auto command = [&](const std::string& arguments, const std::string& doc, const std::string& out) {
    std::string line = arguments;
    line.replace(line.find("DOC"), 3, "'" + doc + "'");
    line.replace(line.find("OUT"), 3, "'" + out + "'");
    return line;
  };
  for (const auto& d : drawings) {
    const std::string out = Path(d.out);
    SCOPED_TRACE(command(d.arguments, denormal, out));
    std::filesystem::remove(out);
    EXPECT_EQ(Varmolt(command(d.arguments, denormal, out), output, env), 1) << output;
    EXPECT_EQ(count(output, denormal), 1u) << output;
    EXPECT_NE(output.find("Cannot open \"" + denormal +
                          "\": Error reading object stream.  The display list holds a transformation that is not "
                          "finite or cannot be inverted.\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("Assertion"), std::string::npos) << output;
    EXPECT_EQ(output.find("Cairo error"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(out));
  }

  // The test page names "ArialMT": where a face of that PostScript name is installed it
  // draws in that face, without a word; else in fontconfig's match, with the stand-in
  // line. Both are run: as the machine is, and with such a face in a home's own fonts.
  const std::string page = fixture("test-page-items.vrm3");
  const std::regex standIn("The font \"ArialMT\" is not installed; \"([^\"]+)\" stands in for it\\.\n");
  const auto drawPage = [&](const std::string& home) {
    const std::string homeEnv = home.empty() ? std::string() : "HOME='" + home + "' ";
    const bool installed = HasFaceOfPostScriptName(home.empty() ? std::getenv("HOME") : home, "ArialMT");
    SCOPED_TRACE(installed ? "ArialMT installed" : "ArialMT not installed");
    for (const auto& d : drawings) {
      const std::string out = Path(d.out);
      SCOPED_TRACE(command(d.arguments, page, out));
      std::filesystem::remove(out);
      EXPECT_EQ(Varmolt(command(d.arguments, page, out), output, env + homeEnv), 0) << output;
      std::smatch said;
      if (installed) {
        EXPECT_EQ(output.find("not installed"), std::string::npos) << output;
      } else {
        ASSERT_TRUE(std::regex_search(output, said, standIn)) << output;
        EXPECT_EQ(count(output, "not installed"), 1u) << output;
      }
      for (const char* word : {"Assertion", "Error", "Cannot"}) EXPECT_EQ(output.find(word), std::string::npos) << output;
      ASSERT_TRUE(std::filesystem::exists(out));
      if (!out.ends_with(".pdf")) continue;
      std::string read;
      EXPECT_EQ(RunCommand("pdftoppm -r 10 '" + out + "' '" + Path("page") + "' 2>&1", &read), 0) << read;
      EXPECT_EQ(read, "");
      if (d.arguments.starts_with("export")) {
        ASSERT_EQ(RunCommand("qpdf --qdf --object-streams=disable '" + out + "' '" + Path("out.qdf") + "'"), 0);
        std::ifstream in(Path("out.qdf"), std::ios::binary);
        const std::string qdf(std::istreambuf_iterator<char>(in), {});
        // The face drawn in, after a subset's tag: the installed one, else the stand-in.
        const std::string face = installed ? std::string("ArialMT") : said[1].str();
        EXPECT_TRUE(std::regex_search(qdf, std::regex("/BaseFont /([A-Z]{6}\\+)?" + face + "\n"))) << face;
      }
    }
  };
  drawPage("");
  const std::string home = Path("arial-home"), fonts = home + "/.local/share/fonts";
  std::filesystem::create_directories(fonts);
  std::string truetype;
  RunCommand("fc-match -f '%{file}' 'DejaVu Sans:style=Book:fontformat=TrueType'", &truetype);
  if (!truetype.ends_with(".ttf") || !RenamedTrueTypeFace(truetype, fonts + "/ArialMT.ttf", "ArialMT"))
    GTEST_SKIP() << "no TrueType face to name ArialMT (" << truetype << ")";
  ASSERT_TRUE(HasFaceOfPostScriptName(home, "ArialMT"));
  drawPage(home);
}
