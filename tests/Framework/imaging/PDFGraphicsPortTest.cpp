#include <gtest/gtest.h>
#include <podofo/podofo.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include "FontHandling.h"
#include "MessageOf.h"
#include "PDFGraphicsPort.h"

using namespace PoDoFo;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Exported {
  bool fChecked;             // qpdf --check passed
  std::string fText;         // the file with every stream uncompressed
  std::string fGray;         // the page rendered at 72 dpi, one gray byte per point, top row first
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
  EXPECT_EQ(0, std::system(("pdftoppm -r 72 -gray -singlefile " + base + ".pdf " + base).c_str()));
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

}  // namespace

TEST(PDFGraphicsPort, PathKeepsEverySubPathAndStrokeKeepsDashPhase) {
  const Exported pdf = Export([](IGraphicsPort& p) {
    p.set_source_rgba(1, 0, 0, 1);
    Square(p, 100, 100, 200);
    p.move_to(150, 150);  // the hole, turning the other way
    p.line_to(150, 200);
    p.line_to(200, 200);
    p.line_to(200, 150);
    p.line_to(150, 150);
    p.fill();
    p.set_dash({6, 2}, 3);
    Square(p, 10, 10, 20);
    p.stroke();
  });
  EXPECT_TRUE(pdf.fChecked);
  EXPECT_NE(std::string::npos, pdf.fText.find("100.000 100.000 m"));
  EXPECT_NE(std::string::npos, pdf.fText.find("150.000 150.000 m"));
  EXPECT_NE(std::string::npos, pdf.fText.find("[6 2] 3 d"));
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

TEST(PDFGraphicsPort, UnknownFaceThrowsWithItsName) {
  try {
    Export([](IGraphicsPort& p) {
      p.set_font_face(UTFString<UTF8StringTraits>("NoSuchFace-Regular"));
      p.show_text(10, 10, UTFString<UTF8StringTraits>("x"));
    });
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ("Cannot find font named 'NoSuchFace-Regular'", e.what());
  }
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

TEST(PDFGraphicsPort, CFFFlavouredOpenTypeIsNotEmbedded) {
  const UTF8String ps("NimbusSans-Regular");
  std::string path = Fonts::GetPath(ps).Units();
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  if (std::string(magic, 4) != "OTTO") GTEST_SKIP() << path << " is not CFF-flavoured";
  const Exported pdf = Export([](IGraphicsPort& p) {
    p.set_font_face(UTFString<UTF8StringTraits>("NimbusSans-Regular"));
    p.show_text(10, 10, UTFString<UTF8StringTraits>("Map"));
  });
  EXPECT_TRUE(pdf.fChecked);
  EXPECT_EQ(std::string::npos, pdf.fText.find("/FontFile"));
  EXPECT_NE(std::string::npos, pdf.fText.find("/BaseFont /NimbusSans"));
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

// A number that is not finite fails the drawing with the reason: PoDoFo would print
// "inf" or "nan", and no reader opens such a page.
TEST(PDFGraphicsPort, NumbersThatAreNotFiniteFailTheDrawing) {
  constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    std::function<void(IGraphicsPort&)> draw;
  } cases[] = {
      {"line width", [](IGraphicsPort& p) { p.set_line_width(float(inf)); }},
      {"colour", [](IGraphicsPort& p) { p.set_source_rgba(float(nan), 0, 0, 1); }},
      {"move_to", [](IGraphicsPort& p) { p.move_to(inf, 50); }},
      {"line_to", [](IGraphicsPort& p) {
         p.move_to(0, 0);
         p.line_to(50, nan);
       }},
      {"curve_to", [](IGraphicsPort& p) {
         p.move_to(0, 0);
         p.curve_to(1, 1, -inf, 2, 3, 3);
       }},
      {"transform", [](IGraphicsPort& p) { p.transform(GraphicsMatrix(1, 0, 0, nan, 0, 0)); }},
      {"dash", [](IGraphicsPort& p) { p.set_dash({1, float(inf)}, 0); }},
      {"dash offset", [](IGraphicsPort& p) { p.set_dash({1, 2}, float(nan)); }},
      {"text position", [](IGraphicsPort& p) { p.show_text(inf, 0, UTF8String("a")); }},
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
