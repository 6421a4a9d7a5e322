#pragma once
// The PDF back end of the graphics port: draws with a PoDoFo painter on a page
// (or a transparency group's form) of one document.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CompositeGraphicsPort.h"
#include "FontHandling.h"
#include "GStateTracker.h"

namespace PoDoFo {
class PdfDocument;
class PdfPainter;
class PdfFont;
class PdfXObject;
class PdfExtGState;
class PdfObject;
}  // namespace PoDoFo

// A font file found for a PostScript name, with its FreeType face.
struct CachedPDFFont {
  UTFString<UTF8StringTraits> fPostScriptName;
  std::shared_ptr<const unsigned char[]> fBytes;
  long fSize = 0;
  Fonts::FreeTypeFace fFace;
  bool fCanEmbed = false;
  bool fMaySubset = false;
  Fonts::Technology fTechnology = Fonts::Unsupported;
  bool fCFF = false;  // OpenType with PostScript outlines ("OTTO")
  UTFString<UTF8StringTraits> fDisplayName;
  UTFString<UTF8StringTraits> fPath;
};

// How text in a PDF font is encoded: Mac Roman bytes, or Unicode through glyph ids.
enum class PdfTextEncoding { kMacRoman = 0, kIdentity = 1 };

struct FontEntry {
  const PoDoFo::PdfDocument* fDocument;
  UTFString<UTF8StringTraits> fDisplayName;
  PdfTextEncoding fEncoding;
  bool fSubset;
  bool fEmbed;
};
bool operator==(const FontEntry& a, const FontEntry& b);

// The fonts that write a simple font's text beyond Mac Roman: further fonts of the same
// program, each encoding up to 256 characters by the names of their glyphs, with the
// character of each code for text extraction.
struct GlyphFonts {
  struct Encoded {
    PoDoFo::PdfObject* fFont = nullptr;
    PoDoFo::PdfObject* fToUnicode = nullptr;
    std::vector<std::string> fGlyphNames;  // by code
    std::vector<double> fWidths;           // by code, in thousandths of the size
    std::vector<char32_t> fCharacters;     // by code
  };
  PoDoFo::PdfObject* fDescriptor = nullptr;
  std::vector<Encoded> fFonts;
  std::unordered_map<char32_t, std::pair<std::size_t, unsigned char>> fCodes;  // font and code
};

// The font that writes a TrueType face's text beyond U+FFFF: a Type 0 font over the
// face's program whose codes are its glyph ids, with the width and character of each
// glyph used and a program of those glyphs.
struct GlyphIdFont {
  PoDoFo::PdfObject* fFont = nullptr;
  PoDoFo::PdfObject* fDescendant = nullptr;
  PoDoFo::PdfObject* fToUnicode = nullptr;
  PoDoFo::PdfObject* fFile = nullptr;
  std::map<unsigned, std::pair<double, char32_t>> fGlyphs;
};

// Everything of one exported document that its ports share: found font files, the
// PDF fonts made from them and one opacity state per value. Lives as long as the
// document.
class PDFCache {
 public:
  PDFCache();
  ~PDFCache();
  PDFCache(const PDFCache&) = delete;
  PDFCache& operator=(const PDFCache&) = delete;

  std::unordered_map<std::string, std::shared_ptr<CachedPDFFont>> fFonts;
  std::vector<std::pair<FontEntry, PoDoFo::PdfFont*>> fPdfFonts;  // fonts owned by the document
  std::map<float, std::unique_ptr<PoDoFo::PdfExtGState>> fOpacities;
  std::unordered_map<std::string, std::unique_ptr<GlyphFonts>> fGlyphFonts;    // by PostScript name
  std::unordered_map<std::string, std::unique_ptr<GlyphIdFont>> fGlyphIdFonts;  // by PostScript name
};

// The document's font for a font file, made once per display name, encoding and flags.
PoDoFo::PdfFont* FindOrCreatePdfFont(PDFCache& cache, PoDoFo::PdfDocument& document,
                                     const UTFString<UTF8StringTraits>& displayName,
                                     const UTFString<UTF8StringTraits>& fontPath, PdfTextEncoding encoding,
                                     bool subset, bool embed);

// The document's font file for a PostScript name, found once; null when no usable font
// answers for it.
CachedPDFFont* CachedFont(PDFCache& cache, const UTFString<UTF8StringTraits>& postScriptName);
// The painters' default font for a display name: the Mac Roman font, named only, of the
// file the port's text takes, where PoDoFo writes that file's text; else null.
PoDoFo::PdfFont* DefaultPdfFont(PDFCache& cache, PoDoFo::PdfDocument& document,
                                const UTFString<UTF8StringTraits>& displayName);

class PDFGraphicsPortImpl : public IGraphicsPort {
 public:
  PDFGraphicsPortImpl(const GStateTracker& tracker, PoDoFo::PdfDocument& document,
                      std::shared_ptr<PoDoFo::PdfPainter>& painter, PoDoFo::PdfFont* defaultFont, PDFCache& cache,
                      bool flipped);
  ~PDFGraphicsPortImpl() override;

  // Font, line join, miter limit and cap of a fresh painter, on the top painter.
  void SetDefaults();
  // Null when no usable font answers for the name.
  CachedPDFFont* GetCachedPDFFont(const UTFString<UTF8StringTraits>& postScriptName);

  VRM_GRAPHICS_PORT_OPERATIONS(override)

  struct ActiveGroup {
    PoDoFo::PdfXObject* fForm;
    float fAlpha;
    std::shared_ptr<PoDoFo::PdfPainter> fPainter;
  };

 private:
  struct PainterState {
    std::shared_ptr<PoDoFo::PdfPainter> fPainter;
    std::vector<float> fOpacity;  // the opacity set on it, one entry per open save
  };
  PoDoFo::PdfPainter& Top() { return *fPainters.back().fPainter; }
  PoDoFo::PdfExtGState* Opacity(float alpha);
  void SetOpacity(float alpha);
  void DrawText(double x, double y, const UTFString<UTF8StringTraits>& text);
  // Null when the face cannot be written so (no glyph names, or a program of another kind).
  GlyphFonts* GetGlyphFonts(CachedPDFFont& cached);
  void DrawGlyphText(GlyphFonts& fonts, CachedPDFFont& cached, double x, double y,
                     const UTFString<UTF32StringTraits>& characters);
  void DrawOutlines(CachedPDFFont& cached, double x, double y, const UTFString<UTF32StringTraits>& characters);
  // Null when the face's program is not one TrueType font's.
  GlyphIdFont* GetGlyphIdFont(CachedPDFFont& cached);
  void DrawGlyphIdText(GlyphIdFont& font, CachedPDFFont& cached, double x, double y,
                       const UTFString<UTF32StringTraits>& characters);
  // A text object at (x, y) of runs of codes (in hexadecimal digits), each in its font.
  void WriteRuns(double x, double y, const std::vector<std::pair<PoDoFo::PdfObject*, std::string>>& runs);

  const GStateTracker& fTracker;
  PoDoFo::PdfDocument& fDocument;
  PoDoFo::PdfFont* fDefaultFont;
  PDFCache& fCache;
  bool fFlipped;
  std::vector<PainterState> fPainters;
  std::vector<ActiveGroup> fActiveGroups;
  std::vector<std::unique_ptr<PoDoFo::PdfXObject>> fForms;
  bool fCurrentPoint = false;  // the path written so far ends at a finite point
  bool fPathWritten = false;   // something of the path is on the page to stroke or fill
};

class PDFGraphicsPort : public CompositeGraphicsPort {
 public:
  PDFGraphicsPort(PoDoFo::PdfDocument& document, std::shared_ptr<PoDoFo::PdfPainter>& painter,
                  PoDoFo::PdfFont* defaultFont, PDFCache& cache, bool flipped);

  const GStateTracker& Tracker() const { return fTracker; }

 private:
  GStateTracker fTracker;
  PDFGraphicsPortImpl fImpl;
};
