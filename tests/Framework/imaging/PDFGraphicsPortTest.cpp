#include <cairo.h>
#include <gtest/gtest.h>
#include <podofo/podofo.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CairoGraphicsPort.h"
#include "FontHandling.h"
#include "MessageOf.h"
#include "PDFGraphicsPort.h"
#include "ScopedEnv.h"

using namespace PoDoFo;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string NoSpaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Exported {
  bool fChecked;             // qpdf --check passed
  std::string fRendererSaid; // what pdftoppm printed
  std::string fText;         // the file with every stream uncompressed
  std::string fGray;         // the page rendered at 72 dpi, one gray byte per point, top row first
  std::string fExtracted;    // the page's text, as pdftotext reads it
  std::string fGhostscript;  // the page's text, as Ghostscript's txtwrite reads it
  std::string fFonts;        // pdffonts' table
  unsigned fWidth = 0, fHeight = 0;
  unsigned char At(unsigned x, unsigned y) const { return (unsigned char)fGray[std::size_t(fHeight - 1 - y) * fWidth + x]; }
};

// Draws through a port on one A4 page, writes the file and reads it back through qpdf.
Exported Export(const std::function<void(IGraphicsPort&)>& draw, bool flipped = false) {
  const std::string base = ::testing::TempDir() + "pdfport" + std::to_string(getpid());
  Exported result;
  {
    PdfMemDocument document;
    PdfPage* page = document.CreatePage(PdfPage::CreateStandardPageSize(ePdfPageSize_A4));
    auto painter = std::make_shared<PdfPainter>();
    painter->SetPage(page);
    PDFCache cache;
    try {
      PDFGraphicsPort port(document, painter, nullptr, cache, flipped);
      draw(port);
    } catch (...) {
      painter->FinishPage();
      throw;
    }
    painter->FinishPage();
    document.Write((base + ".pdf").c_str());
  }
  result.fChecked = std::system(("qpdf --check " + base + ".pdf > /dev/null 2>&1").c_str()) == 0;
  EXPECT_EQ(0, std::system(("qpdf --qdf --object-streams=disable " + base + ".pdf " + base + ".qdf").c_str()));
  result.fText = Slurp(base + ".qdf");
  EXPECT_EQ(0, std::system(("pdftoppm -r 72 -gray -singlefile " + base + ".pdf " + base + " 2> " + base + ".said").c_str()));
  result.fRendererSaid = Slurp(base + ".said");
  EXPECT_EQ(0, std::system(("pdftotext -enc UTF-8 " + base + ".pdf " + base + ".txt").c_str()));
  result.fExtracted = Slurp(base + ".txt");
  EXPECT_EQ(0, std::system(("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=txtwrite -sOutputFile=" + base + ".txt " + base +
                            ".pdf > /dev/null 2>&1").c_str()));
  result.fGhostscript = Slurp(base + ".txt");
  EXPECT_EQ(0, std::system(("pdffonts " + base + ".pdf > " + base + ".fonts").c_str()));
  result.fFonts = Slurp(base + ".fonts");
  std::remove((base + ".txt").c_str());
  std::remove((base + ".fonts").c_str());
  std::remove((base + ".said").c_str());
  std::istringstream pgm(Slurp(base + ".pgm"));
  std::string magic;
  unsigned maxval = 0;
  pgm >> magic >> result.fWidth >> result.fHeight >> maxval;
  pgm.get();
  result.fGray.assign(std::istreambuf_iterator<char>(pgm), {});
  EXPECT_EQ(std::size_t(result.fWidth) * result.fHeight, result.fGray.size());
  std::remove((base + ".pgm").c_str());
  std::remove((base + ".pdf").c_str());
  std::remove((base + ".qdf").c_str());
  return result;
}

void Square(IGraphicsPort& p, double x, double y, double s) {
  p.move_to(x, y);
  p.line_to(x + s, y);
  p.line_to(x + s, y + s);
  p.line_to(x, y + s);
  p.line_to(x, y);
}

// The same drawing through the raster port on an A4 page at 72 dpi, in the PDF's
// y-up space, as the PDF's gray page is read.
Exported Raster(const std::function<void(IGraphicsPort&)>& draw) {
  Exported result;
  result.fWidth = 595;
  result.fHeight = 842;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 595, 842);
  cairo_t* context = cairo_create(surface);
  cairo_translate(context, 0, 842);
  cairo_scale(context, 1, -1);
  {
    CairoGraphicsPort port(context, true);
    draw(port);
  }
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < 842; ++y)
    for (int x = 0; x < 595; ++x) result.fGray += char(255 - data[y * stride + x]);
  cairo_destroy(context);
  cairo_surface_destroy(surface);
  return result;
}

// The columns of the first and last ink between two heights (bottom up); -1 for none.
std::pair<int, int> InkColumns(const Exported& page, unsigned bottom, unsigned top) {
  int first = -1, last = -1;
  for (unsigned x = 0; x < page.fWidth; ++x)
    for (unsigned y = bottom; y < top; ++y)
      if (page.At(x, y) < 160) {
        if (first < 0) first = int(x);
        last = int(x);
        break;
      }
  return {first, last};
}

// A fontconfig file that offers the fonts of one folder, with the system's aliases.
class OneFontFolder {
 public:
  explicit OneFontFolder(const std::string& folder)
      : fPath(::testing::TempDir() + "one-folder" + std::to_string(getpid()) + ".conf") {
    std::ofstream(fPath) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                         << "<dir>" << folder << "</dir>\n<cachedir>" << ::testing::TempDir() << "fc-cache</cachedir>\n"
                         << "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
    fEnv = std::make_unique<ScopedEnv>("FONTCONFIG_FILE", fPath.c_str());
    Fonts::SetUpdateFonts();
  }
  ~OneFontFolder() {
    fEnv.reset();
    Fonts::SetUpdateFonts();
    std::remove(fPath.c_str());
  }

 private:
  std::string fPath;
  std::unique_ptr<ScopedEnv> fEnv;
};

const char* const kScripts = "Ünïcødé ΑΒΓ Łódź İstanbul Москва";
// The characters Apple's Mac Roman holds at codes where the PDF standard's table has none
// or another ("currency" for the euro sign).
const char* const kMacRomanOfApple = "€ ≠ ∞ ≤ ≥ ∂ ∑ ∏ π ∫ Ω √ ≈ ∆ ◊";

std::function<void(IGraphicsPort&)> Line(const char* face, const char* text, float size = 20) {
  return [face, text, size](IGraphicsPort& p) {
    p.set_font_face(UTFString<UTF8StringTraits>(face));
    p.set_font_size(size);
    p.show_text(20, 400, UTFString<UTF8StringTraits>(text));
  };
}

// Two lines in one face, at heights 400 and 300.
std::function<void(IGraphicsPort&)> TwoLines(const char* face, const char* first, const char* second) {
  return [face, first, second](IGraphicsPort& p) {
    Line(face, first)(p);
    p.show_text(20, 300, UTFString<UTF8StringTraits>(second));
  };
}

}  // namespace

// Text beyond Mac Roman, and Mac Roman text that the PDF standard's table reads
// otherwise, reaches the page in the face the raster port draws it in, as text that
// pdftotext and Ghostscript read, and where the raster port puts it; the face is of the
// family named, said by no stand-in line.
TEST(PDFGraphicsPort, EveryCharacterOfTheTextReachesThePage) {
  const struct {
    const char* face;
    const char* family;  // the start of the PostScript name of the face drawn
  } cases[] = {
      {"Helvetica", "NimbusSans-Regular"}, {"Helvetica-Bold", "NimbusSans-Bold"},
      {"Times-Roman", "NimbusRoman-Regular"}, {"Times-Bold", "NimbusRoman-Bold"},
      {"Courier", "NimbusMonoPS-Regular"}, {"Courier-Bold", "NimbusMonoPS-Bold"},
  };
  for (const auto& c : cases)
    for (const char* text : {kScripts, kMacRomanOfApple}) {
      SCOPED_TRACE(std::string(c.face) + ": " + text);
      testing::internal::CaptureStderr();
      const Exported pdf = Export(Line(c.face, text)), raster = Raster(Line(c.face, text));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_TRUE(pdf.fChecked);
      EXPECT_EQ(pdf.fRendererSaid, "");
      // pdftotext finds no gap between some of the signs: the characters are compared.
      EXPECT_NE(NoSpaces(pdf.fExtracted).find(NoSpaces(text)), std::string::npos) << pdf.fExtracted;
      EXPECT_NE(pdf.fGhostscript.find(text), std::string::npos) << pdf.fGhostscript;
      EXPECT_NE(pdf.fFonts.find(c.family), std::string::npos) << pdf.fFonts;
      // No font that is not embedded (pdffonts' "emb" column).
      EXPECT_FALSE(std::regex_search(pdf.fFonts, std::regex(" {2}no +(yes|no) +(yes|no) +[0-9]+ +[0-9]+\n"))) << pdf.fFonts;
      const auto inPDF = InkColumns(pdf, 390, 425), inRaster = InkColumns(raster, 390, 425);
      EXPECT_GT(inRaster.second - inRaster.first, 200);
      EXPECT_NEAR(inPDF.first, inRaster.first, 2);
      EXPECT_NEAR(inPDF.second, inRaster.second, 2);
    }
}

// Mac Roman text whose every character the PDF standard's table holds stays in the one
// Mac Roman font; a text with one character it reads otherwise goes into the further
// fonts whole.
TEST(PDFGraphicsPort, MacRomanTextIsWrittenAsReadersReadMacRoman) {
  const OneFontFolder only("/usr/share/fonts/X11/Type1");
  const Exported pdf = Export(TwoLines("Helvetica", "Grüße ± ¥ – fi", "Preis € 12"));
  EXPECT_TRUE(pdf.fChecked);
  for (const std::string* text : {&pdf.fExtracted, &pdf.fGhostscript}) {
    EXPECT_NE(text->find("Grüße ± ¥ –"), std::string::npos) << *text;
    EXPECT_NE(text->find("Preis € 12"), std::string::npos) << *text;
  }
  EXPECT_EQ(1u, Count(pdf.fText, "/MacRomanEncoding"));
  EXPECT_EQ(1u, Count(pdf.fText, "/Encoding <<"));
}

// A character beyond U+FFFF in a TrueType face is drawn as the glyph the raster port
// draws, where it draws it, and read back as that character.
TEST(PDFGraphicsPort, ACharacterBeyondUTF16UnitsReachesThePage) {
  const char* const text = "A\U0001F600B";
  const Exported pdf = Export(Line("DejaVuSans", text)), raster = Raster(Line("DejaVuSans", text));
  EXPECT_TRUE(pdf.fChecked);
  EXPECT_EQ(pdf.fRendererSaid, "");
  EXPECT_NE(pdf.fExtracted.find(text), std::string::npos) << pdf.fExtracted;
  EXPECT_FALSE(std::regex_search(pdf.fFonts, std::regex(" {2}no +(yes|no) +(yes|no) +[0-9]+ +[0-9]+\n"))) << pdf.fFonts;
  EXPECT_NE(pdf.fFonts.find("DejaVuSans                           CID TrueType"), std::string::npos) << pdf.fFonts;
  EXPECT_GT(200000u, pdf.fText.size());  // the glyphs drawn, a fraction of the 750 kB program
  const auto inPDF = InkColumns(pdf, 390, 425), inRaster = InkColumns(raster, 390, 425);
  EXPECT_GT(inRaster.second - inRaster.first, 40);
  EXPECT_NEAR(inPDF.first, inRaster.first, 2);
  EXPECT_NEAR(inPDF.second, inRaster.second, 2);
  // The smiley's own ink, between the letters.
  const auto middle = [](const Exported& page) {
    unsigned ink = 0;
    for (unsigned x = 36; x < 56; ++x)
      for (unsigned y = 395; y < 420; ++y) ink += page.At(x, y) < 160;
    return ink;
  };
  EXPECT_GT(middle(raster), 40u);
  EXPECT_NEAR(double(middle(pdf)), double(middle(raster)), middle(raster) * 0.2);
}

// More characters than one encoding holds take further fonts of the same program;
// text that Mac Roman covers stays in the one Mac Roman font.
TEST(PDFGraphicsPort, ManyCharactersTakeFurtherEncodingsOfOneProgram) {
  // Two-byte characters: Cyrillic, Latin Extended-A, Greek (281 in all).
  const auto utf8 = [](char32_t first, char32_t end) {
    std::string text;
    for (char32_t c = first; c < end; ++c) text += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    return text;
  };
  const std::string lines[] = {utf8(0x400, 0x460), utf8(0x100, 0x180), utf8(0x391, 0x3CA)};
  const OneFontFolder only("/usr/share/fonts/X11/Type1");
  const Exported pdf = Export([&](IGraphicsPort& p) {
    p.set_font_face(UTFString<UTF8StringTraits>("Times-Roman"));
    p.set_font_size(5);
    p.show_text(10, 500, UTFString<UTF8StringTraits>("Karte"));
    for (int line = 0; line < 3; ++line) p.show_text(10, 400 - 20 * line, UTFString<UTF8StringTraits>(lines[line]));
  });
  EXPECT_TRUE(pdf.fChecked);
  EXPECT_EQ(pdf.fRendererSaid, "");
  EXPECT_NE(pdf.fExtracted.find("Karte"), std::string::npos);
  for (const std::string& line : lines) EXPECT_NE(pdf.fExtracted.find(line), std::string::npos) << pdf.fExtracted;
  EXPECT_EQ(2u, Count(pdf.fText, "/Encoding <<"));  // over 256 characters beyond Mac Roman
  EXPECT_EQ(1u, Count(pdf.fText, "/MacRomanEncoding"));
}

// The faces as one kind of file alone: Type 1 as ".pfb" (which PoDoFo embeds), as ".t1"
// (which it does not take), or OpenType with PostScript outlines. Every character
// reaches the page as text, in the one embedded program of each face, described as the
// kind it is.
TEST(PDFGraphicsPort, OneKindOfFontFileIsEnough) {
  const struct {
    const char* folder;
    const char* type;  // pdffonts' kind of the fonts
  } cases[] = {
      {"/usr/share/fonts/X11/Type1", "Type 1  "},
      {"/usr/share/fonts/type1/urw-base35", "Type 1  "},
      {"/usr/share/fonts/opentype/urw-base35", "Type 1C  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const OneFontFolder only(c.folder);
    testing::internal::CaptureStderr();
    const Exported pdf = Export([](IGraphicsPort& p) {
      Line("Helvetica", kScripts)(p);
      p.set_font_face(UTFString<UTF8StringTraits>("Times-Roman"));
      p.show_text(20, 300, UTFString<UTF8StringTraits>("Karte"));
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(pdf.fChecked);
    EXPECT_EQ(pdf.fRendererSaid, "");
    EXPECT_NE(pdf.fExtracted.find(kScripts), std::string::npos) << pdf.fExtracted;
    EXPECT_NE(pdf.fExtracted.find("Karte"), std::string::npos) << pdf.fExtracted;
    EXPECT_NE(pdf.fFonts.find("NimbusSans-Regular                   " + std::string(c.type)), std::string::npos)
        << pdf.fFonts;
    EXPECT_NE(pdf.fFonts.find("NimbusRoman-Regular                  " + std::string(c.type)), std::string::npos)
        << pdf.fFonts;
    EXPECT_EQ(pdf.fFonts.find("TrueType"), std::string::npos) << pdf.fFonts;
    EXPECT_FALSE(std::regex_search(pdf.fFonts, std::regex(" {2}no +(yes|no) +(yes|no) +[0-9]+ +[0-9]+\n")))
        << pdf.fFonts;
    EXPECT_EQ(2u, Count(pdf.fText, "/FontFile"));
    const auto ink = InkColumns(pdf, 390, 425);
    EXPECT_GT(ink.second - ink.first, 200);
    EXPECT_GE(InkColumns(pdf, 295, 315).first, 20);
  }
}

// A character that no face holds: the rest of the text is drawn where the raster port
// draws it, which shows the face's ".notdef" for it.
TEST(PDFGraphicsPort, ACharacterNoFaceHoldsLeavesTheRestDrawn) {
  for (const char* text : {"ab\U0010FFFDcd", "Karte \u4E2D\u6587 \u0391"}) {
    SCOPED_TRACE(text);
    const Exported pdf = Export(Line("Helvetica", text)), raster = Raster(Line("Helvetica", text));
    EXPECT_TRUE(pdf.fChecked);
    EXPECT_EQ(pdf.fRendererSaid, "");
    EXPECT_NE(pdf.fExtracted.find(text), std::string::npos) << pdf.fExtracted;
    const auto inPDF = InkColumns(pdf, 390, 425), inRaster = InkColumns(raster, 390, 425);
    EXPECT_GT(inRaster.second - inRaster.first, 30);
    EXPECT_NEAR(inPDF.first, inRaster.first, 2);
    EXPECT_NEAR(inPDF.second, inRaster.second, 2);
  }
}

// A face of which no font can be written that holds the text (here TrueType whose
// rights allow embedding for viewing and printing only, 0x0004, which a Unicode font
// of it is not given): the glyphs' outlines are filled where the raster port draws
// them. Mac Roman text in it stays a font that is named only.
TEST(PDFGraphicsPort, TextNoFontOfTheFaceHoldsIsDrawnAsOutlines) {
  const std::string folder = ::testing::TempDir() + "print-only" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  std::string font = Slurp("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_GT(font.size(), 12u);
  const auto u16 = [&](std::size_t at) { return (unsigned char)font[at] << 8 | (unsigned char)font[at + 1]; };
  const auto u32 = [&](std::size_t at) { return std::size_t(u16(at)) << 16 | u16(at + 2); };
  bool patched = false;
  for (int i = 0; i < u16(4); ++i)
    if (font.compare(12 + 16 * i, 4, "OS/2") == 0) {
      const std::size_t fsType = u32(12 + 16 * i + 8) + 8;
      font[fsType] = 0;
      font[fsType + 1] = 4;
      patched = true;
    }
  ASSERT_TRUE(patched);
  std::ofstream(folder + "/PrintOnly.ttf", std::ios::binary) << font;
  {
    const OneFontFolder only(folder);
    const auto draw = TwoLines("DejaVuSans", "Karte Москва", "Karte");
    const Exported pdf = Export(draw), raster = Raster(draw);
    EXPECT_TRUE(pdf.fChecked);
    EXPECT_EQ(pdf.fRendererSaid, "");
    EXPECT_EQ(std::string::npos, pdf.fText.find("/FontFile"));
    EXPECT_EQ(1u, Count(pdf.fText, "BT"));  // the Mac Roman line alone
    const auto inPDF = InkColumns(pdf, 390, 425), inRaster = InkColumns(raster, 390, 425);
    EXPECT_GT(inRaster.second - inRaster.first, 100);
    EXPECT_NEAR(inPDF.first, inRaster.first, 2);
    EXPECT_NEAR(inPDF.second, inRaster.second, 2);
  }
  std::filesystem::remove_all(folder);
}

TEST(PDFGraphicsPort, PathKeepsEverySubPath) {
  const Exported pdf = Export([](IGraphicsPort& p) {
    p.set_source_rgba(1, 0, 0, 1);
    Square(p, 100, 100, 200);
    p.move_to(150, 150);  // the hole, turning the other way
    p.line_to(150, 200);
    p.line_to(200, 200);
    p.line_to(200, 150);
    p.line_to(150, 150);
    p.fill();
  });
  EXPECT_TRUE(pdf.fChecked);
  EXPECT_NE(std::string::npos, pdf.fText.find("100.000 100.000 m"));
  EXPECT_NE(std::string::npos, pdf.fText.find("150.000 150.000 m"));
  EXPECT_NE(std::string::npos, pdf.fText.find("1.000 0.000 0.000 rg"));
  EXPECT_EQ(255, pdf.At(175, 175));  // in the hole
  EXPECT_GT(128, pdf.At(125, 125));  // on the ring
  EXPECT_EQ(255, pdf.At(50, 250));
}

TEST(PDFGraphicsPort, ColourAlphaSetsOneOpacityStatePerValue) {
  const Exported pdf = Export([](IGraphicsPort& p) {
    for (int i = 0; i < 2; ++i) {
      p.set_source_rgba(0, 0, 1, 0.5f);
      Square(p, 10, 10, 20);
      p.fill();
      p.set_source_rgba(0, 0, 1, 1);
      Square(p, 40, 10, 20);
      p.fill();
    }
  });
  EXPECT_TRUE(pdf.fChecked);
  EXPECT_EQ(1u, Count(pdf.fText, "/ca 0.5"));
  EXPECT_EQ(1u, Count(pdf.fText, "/ca 1"));
  EXPECT_EQ(4u, Count(pdf.fText, " gs"));
  EXPECT_EQ(4u, Count(pdf.fText, "0.000 0.000 1.000 rg"));
}

TEST(PDFGraphicsPort, TransparencyGroupsBecomeForms) {
  for (float alpha : {0.5f, 1.0f}) {
    const Exported pdf = Export([alpha](IGraphicsPort& p) {
      p.begin_transparency_group(alpha);
      p.set_source_rgba(0, 1, 0, 1);
      Square(p, 10, 10, 20);
      p.fill();
      p.end_transparency_group();
    });
    SCOPED_TRACE(alpha);
    EXPECT_TRUE(pdf.fChecked);
    EXPECT_EQ(1u, Count(pdf.fText, "/Subtype /Form"));
    EXPECT_NE(std::string::npos, pdf.fText.find("/Group <<\n    /S /Transparency\n  >>"));
    const std::string a = alpha == 1 ? "1" : "0.5";
    EXPECT_NE(std::string::npos, pdf.fText.find("/BM /Normal\n  /CA " + a + "\n  /Type /ExtGState\n  /ca " + a));
    EXPECT_EQ(1u, Count(pdf.fText, " Do"));
    EXPECT_EQ(0u, pdf.fText.rfind("%PDF-1.4", 0));
  }
}

// A face the font tables lack is drawn in fontconfig's match for it, the face the raster
// ports show: embedded under that font's name, and said once on standard error for
// every document of the run. Where fontconfig has no face for it, it is refused with
// its name.
TEST(PDFGraphicsPort, AFaceTheTablesLackIsDrawnInFontconfigsMatch) {
  const auto draw = [](const char* face) {
    return [face](IGraphicsPort& p) {
      p.set_font_face(UTFString<UTF8StringTraits>(face));
      p.set_font_size(40);
      p.show_text(20, 100, UTFString<UTF8StringTraits>("Karte"));
    };
  };
  testing::internal::CaptureStderr();
  const Exported first = Export(draw("NoSuchFace-Regular")), second = Export(draw("NoSuchFace-Regular"));
  const std::string said = testing::internal::GetCapturedStderr();
  const Fonts::DrawnFace drawn = Fonts::FaceForPSName("NoSuchFace-Regular");
  ASSERT_FALSE(drawn.fPSName.empty());
  EXPECT_EQ(said, "The font \"NoSuchFace-Regular\" is not installed; \"" + drawn.fPSName.Units() +
                      "\" stands in for it.\n");
  for (const Exported* pdf : {&first, &second}) {
    EXPECT_TRUE(pdf->fChecked);
    EXPECT_EQ(pdf->fRendererSaid, "");
    EXPECT_EQ(1u, Count(pdf->fText, "/FontFile2"));
    EXPECT_NE(pdf->fText.find("+" + drawn.fPSName.Units() + "\n"), std::string::npos);
    unsigned inked = 0;
    for (unsigned x = 20; x < 140; ++x) inked += pdf->At(x, 110) < 128;
    EXPECT_GT(inked, 10u);
  }

  ASSERT_FALSE(Fonts::PSNameToDisplayName("DejaVuSans").empty());  // the tables stay as they are
  const std::string config = ::testing::TempDir() + "no-fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  const ScopedEnv fontconfig("FONTCONFIG_FILE", config.c_str());
  EXPECT_EQ(MessageOf([&] { Export(draw("NoSuchFace-Bold")); }), "Cannot find font named 'NoSuchFace-Bold'");
  std::remove(config.c_str());
}

TEST(PDFGraphicsPort, TextInOneFaceUsesOneEmbeddedFont) {
  const Exported pdf = Export([](IGraphicsPort& p) {
    p.set_font_face(UTFString<UTF8StringTraits>("DejaVuSans"));
    p.set_font_size(14);
    p.show_text(10, 10, UTFString<UTF8StringTraits>("Karte"));
    p.set_tracking(7);
    p.show_text(10, 40, UTFString<UTF8StringTraits>("Grüße"));
  });
  EXPECT_TRUE(pdf.fChecked);
  EXPECT_EQ(1u, Count(pdf.fText, "/FontFile2"));
  EXPECT_EQ(1u, Count(pdf.fText, "/Subtype /Type0"));
  EXPECT_EQ(2u, Count(pdf.fText, " 14.000 Tf"));
  EXPECT_NE(std::string::npos, pdf.fText.find("7.000 Tc"));
  // Subset: a fraction of the 750 kB file; the glyphs are on the page.
  EXPECT_GT(200000u, pdf.fText.size());
  unsigned dark = 0;
  for (unsigned y = 5; y < 60; ++y)
    for (unsigned x = 5; x < 120; ++x) dark += pdf.At(x, y) < 128;
  EXPECT_LT(30u, dark);
}

TEST(PDFGraphicsPort, HelveticaIsTheFontconfigFileNeverABuiltInFont) {
  const Exported pdf = Export([](IGraphicsPort& p) { p.show_text(10, 10, UTFString<UTF8StringTraits>("Map")); });
  EXPECT_TRUE(pdf.fChecked);
  EXPECT_EQ(std::string::npos, pdf.fText.find("/BaseFont /Helvetica"));
  EXPECT_NE(std::string::npos, pdf.fText.find("/BaseFont /NimbusSans"));
}

// A CFF-flavoured OpenType face's program is embedded once, for its Mac Roman text as
// for the rest, in simple fonts over it; none is called TrueType.
TEST(PDFGraphicsPort, CFFFlavouredOpenTypeIsEmbeddedOnce) {
  const OneFontFolder only("/usr/share/fonts/opentype/urw-base35");
  const Exported pdf = Export(TwoLines("NimbusSans-Regular", "Map", "Karte ΑΒΓ"));
  EXPECT_TRUE(pdf.fChecked);
  EXPECT_EQ(1u, Count(pdf.fText, "/FontFile3"));
  EXPECT_EQ(1u, Count(pdf.fText, "/FontFile"));
  EXPECT_EQ(std::string::npos, pdf.fText.find("/TrueType"));
  EXPECT_EQ(std::string::npos, pdf.fText.find("/MacRomanEncoding"));
  EXPECT_NE(pdf.fExtracted.find("Map"), std::string::npos) << pdf.fExtracted;
  EXPECT_NE(pdf.fExtracted.find("Karte ΑΒΓ"), std::string::npos) << pdf.fExtracted;
}

TEST(PDFGraphicsPort, FlippedTextIsMirroredAboutItsOwnOrigin) {
  const Exported pdf = Export(
      [](IGraphicsPort& p) {
        p.set_font_face(UTFString<UTF8StringTraits>("DejaVuSans"));
        p.show_text(30, 40, UTFString<UTF8StringTraits>("up"));
      },
      true);
  EXPECT_TRUE(pdf.fChecked);
  EXPECT_NE(std::string::npos, pdf.fText.find("1.000000000000000 0.000000000000000 0.000000000000000 -1.000000000000000 "
                                               "30.000000000000000 40.000000000000000 cm\nBT"));
  EXPECT_NE(std::string::npos, pdf.fText.find("0.000 0.000 Td"));
}

// A value that is not finite fails the drawing with the reason: PoDoFo would print
// "inf" or "nan", and no reader opens such a page. (Points are left out instead.)
TEST(PDFGraphicsPort, NumbersThatAreNotFiniteFailTheDrawing) {
  constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    std::function<void(IGraphicsPort&)> draw;
  } cases[] = {
      {"line width", [](IGraphicsPort& p) { p.set_line_width(float(inf)); }},
      {"colour", [](IGraphicsPort& p) { p.set_source_rgba(float(nan), 0, 0, 1); }},
      {"transform", [](IGraphicsPort& p) { p.transform(GraphicsMatrix(1, 0, 0, nan, 0, 0)); }},
      {"dash", [](IGraphicsPort& p) { p.set_dash({1, float(inf)}, 0); }},
      {"tracking", [](IGraphicsPort& p) {
         p.set_tracking(float(nan));
         p.show_text(10, 10, UTF8String("a"));
       }},
      {"group over a singular matrix", [](IGraphicsPort& p) {
         p.transform(GraphicsMatrix(0, 0, 0, 0, 0, 0));
         p.begin_transparency_group(0.5f);
       }},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessageOf([&] { Export(c.draw); }),
              "The drawing holds a number that is not finite, which a PDF file cannot hold.")
        << c.name;
}

// The lengths in the painter's own plain decimals, with phase 0 whatever the offset.
// Lengths that all round to 0, which PDF refuses, stroke solid; the program's line
// styles hold lengths down to the smallest float.
TEST(PDFGraphicsPort, DashesArePlainDecimalsWithPhaseZero) {
  enum Ink { kNone, kSome, kAll };  // of the points along the middle of the upper edge
  const float smallest = std::numeric_limits<float>::denorm_min();
  const struct {
    std::vector<float> dashes;
    float offset;
    const char* written;
    Ink ink;
  } cases[] = {
      {{6, 2}, 0, "[6.000 2.000] 0 d", kSome},
      {{6, 2}, 3, "[6.000 2.000] 0 d", kSome},
      {{4, 2}, 1e6f, "[4.000 2.000] 0 d", kSome},
      {{1e-5f, 4}, 1e-30f, "[0.000 4.000] 0 d", kNone},
      {{0.0005f, 40}, 0, "[0.001 40.000] 0 d", kNone},
      {{1e30f, 1e30f}, 1e30f, "[1000000015047466219876688855040.000 1000000015047466219876688855040.000] 0 d", kAll},
      {{1e-30f, 1e-30f}, 1e-30f, "[] 0 d", kAll},
      {{0.0004f}, 0, "[] 0 d", kAll},
      {{smallest, 0}, 0, "[] 0 d", kAll},
  };
  for (const auto& c : cases) {
    const Exported pdf = Export([&](IGraphicsPort& p) {
      p.set_line_width(4);
      p.set_dash(c.dashes, c.offset);
      Square(p, 20, 20, 100);
      p.stroke();
    });
    SCOPED_TRACE(c.written);
    EXPECT_TRUE(pdf.fChecked);
    EXPECT_EQ(pdf.fRendererSaid, "");
    EXPECT_NE(std::string::npos, pdf.fText.find("\n" + std::string(c.written) + "\n"));
    unsigned inked = 0;
    for (unsigned x = 30; x < 110; ++x) inked += pdf.At(x, 120) < 128;
    EXPECT_EQ(c.ink, inked == 0 ? kNone : inked == 80 ? kAll : kSome) << inked;
  }
}

// A point that is not finite ends the sub-path and writes nothing; the next segment
// starts a new one at its end, as cairo starts a segment without a current point.
TEST(PDFGraphicsPort, PointsThatAreNotFiniteEndTheSubPath) {
  constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const Exported pdf = Export([&](IGraphicsPort& p) {
    p.set_line_width(4);
    p.move_to(10, 10);
    p.line_to(nan, 50);
    p.line_to(100, 100);  // a start, not a segment from (10, 10)
    p.line_to(200, 100);
    p.stroke();
    p.move_to(nan, 1);
    p.line_to(10, 200);
    p.line_to(100, 200);
    p.curve_to(1, inf, 2, 2, 3, 3);
    p.curve_to(100, 300, 200, 300, 200, 200);
    p.stroke();
    p.move_to(nan, nan);
    p.line_to(1, nan);
    p.fill();  // nothing of the path written: nothing painted
    p.show_text(nan, 10, UTF8String("a"));
  });
  EXPECT_TRUE(pdf.fChecked);
  EXPECT_EQ(pdf.fRendererSaid, "");
  EXPECT_NE(std::string::npos, pdf.fText.find("10.000 10.000 m\n100.000 100.000 m\n200.000 100.000 l\nS\n"));
  EXPECT_NE(std::string::npos, pdf.fText.find("10.000 200.000 m\n100.000 200.000 l\n100.000 300.000 m\n"
                                              "100.000 300.000 200.000 300.000 200.000 200.000 c\nS\n"));
  EXPECT_EQ(std::string::npos, pdf.fText.find("\nf\n"));
  for (const char* word : {"nan", "inf", "BT"}) EXPECT_EQ(std::string::npos, pdf.fText.find(word)) << word;
  EXPECT_EQ(255, pdf.At(55, 55));
  EXPECT_GT(128, pdf.At(150, 100));
  EXPECT_GT(128, pdf.At(50, 200));
}

// PoDoFo keeps character spacing as a float percentage of the size, which overflows for
// a large tracking; the tracking goes into the text object as it is.
TEST(PDFGraphicsPort, TrackingIsWrittenAsItIs) {
  const Exported pdf = Export([](IGraphicsPort& p) {
    p.set_font_face(UTFString<UTF8StringTraits>("DejaVuSans"));
    p.set_tracking(3e38f);
    p.show_text(10, 10, UTFString<UTF8StringTraits>("Wide"));
    p.set_tracking(-3e38f);
    p.show_text(10, 40, UTFString<UTF8StringTraits>("Wide"));
    p.set_tracking(0);
    p.show_text(10, 70, UTFString<UTF8StringTraits>("Wide"));
  });
  EXPECT_TRUE(pdf.fChecked);
  EXPECT_EQ(pdf.fRendererSaid, "");
  EXPECT_NE(std::string::npos, pdf.fText.find("\n300000000549775575777803994281145270272.000 Tc\n"));
  EXPECT_NE(std::string::npos, pdf.fText.find("\n-300000000549775575777803994281145270272.000 Tc\n"));
  EXPECT_EQ(3u, Count(pdf.fText, "\n0.000 Tc\n"));  // PoDoFo's own, then none of ours at 0
  EXPECT_EQ(5u, Count(pdf.fText, " Tc\n"));
}
