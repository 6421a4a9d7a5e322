#include "PDFGraphicsPort.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <podofo/podofo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

#include "DrawableText.h"
#include "Formatting.h"
#include "GraphicsPortRules.h"

using namespace PoDoFo;

namespace {

constexpr float kMiterLimit = 1.2f;

// Opacity and transparency groups need PDF 1.4.
void RequireTransparency(PdfDocument& document) {
  if (auto* memory = dynamic_cast<PdfMemDocument*>(&document))
    if (memory->GetPdfVersion() < ePdfVersion_1_4) memory->SetPdfVersion(ePdfVersion_1_4);
}

// PoDoFo prints any double it is given; "inf" and "nan" would make a page no reader opens.
void RequireFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v))
      throw Formatting::Exception("The drawing holds a number that is not finite, which a PDF file cannot hold.");
}

// A number as the painter writes its own: a plain decimal with its number of decimals,
// never an exponent, which PDF does not have.
std::string PlainNumber(double v, std::streamsize decimals) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << std::fixed << std::setprecision(int(decimals)) << v;
  return s.str();
}

}  // namespace

bool operator==(const FontEntry& a, const FontEntry& b) {
  return a.fDocument == b.fDocument && a.fDisplayName == b.fDisplayName && a.fEncoding == b.fEncoding &&
         a.fSubset == b.fSubset && a.fEmbed == b.fEmbed;
}

PDFCache::PDFCache() = default;
PDFCache::~PDFCache() = default;

PdfFont* FindOrCreatePdfFont(PDFCache& cache, PdfDocument& document, const UTFString<UTF8StringTraits>& displayName,
                             const UTFString<UTF8StringTraits>& fontPath, PdfTextEncoding encoding, bool subset,
                             bool embed) {
  // Only TrueType outlines are subset, and only for Unicode text.
  subset = subset && embed && encoding == PdfTextEncoding::kIdentity;
  const FontEntry entry{&document, displayName, encoding, subset, embed};
  for (const auto& known : cache.fPdfFonts)
    if (known.first == entry) return known.second;
  // The font deletes an identity encoding it was given; the Mac Roman one is shared.
  const PdfEncoding* pdfEncoding = encoding == PdfTextEncoding::kIdentity
                                       ? static_cast<const PdfEncoding*>(new PdfIdentityEncoding())
                                       : PdfEncodingFactory::GlobalMacRomanEncodingInstance();
  // PoDoFo's own cache tells fonts apart by name, style and encoding alone: an
  // unembedded font (the port's default) must not answer for an embedded one.
  const std::string name = displayName.Units() + (embed ? "" : " (not embedded)");
  PdfFont* font = subset ? document.CreateFontSubset(name.c_str(), false, false, false, pdfEncoding, fontPath.c_str())
                         : document.CreateFont(name.c_str(), false, false, false, pdfEncoding,
                                               PdfFontCache::eFontCreationFlags_None, embed, fontPath.c_str());
  if (!font) throw Formatting::Exception(UTF8String("Cannot find font named '^1'"), displayName);
  cache.fPdfFonts.emplace_back(entry, font);
  return font;
}

// ---------------------------------------------------------------------------

PDFGraphicsPortImpl::PDFGraphicsPortImpl(const GStateTracker& tracker, PdfDocument& document,
                                         std::shared_ptr<PdfPainter>& painter, PdfFont* defaultFont, PDFCache& cache,
                                         bool flipped)
    : fTracker(tracker), fDocument(document), fDefaultFont(defaultFont), fCache(cache), fFlipped(flipped) {
  fPainters.push_back(PainterState{painter, {1}});
  SetDefaults();
}

PDFGraphicsPortImpl::~PDFGraphicsPortImpl() {
  // Groups left open are finished so that their painters leave no open stream.
  while (!fActiveGroups.empty()) {
    try {
      fActiveGroups.back().fPainter->FinishPage();
    } catch (...) {
    }
    fActiveGroups.pop_back();
  }
}

void PDFGraphicsPortImpl::SetDefaults() {
  PdfPainter& p = Top();
  if (fDefaultFont) {
    fDefaultFont->SetFontSize(12);
    p.SetFont(fDefaultFont);
  }
  p.SetLineJoinStyle(ePdfLineJoinStyle_Miter);
  p.SetMiterLimit(static_cast<double>(kMiterLimit));
  p.SetLineCapStyle(ePdfLineCapStyle_Butt);
}

PdfExtGState* PDFGraphicsPortImpl::Opacity(float alpha) {
  auto found = fCache.fOpacities.find(alpha);
  if (found != fCache.fOpacities.end()) return found->second.get();
  RequireTransparency(fDocument);
  auto state = std::make_unique<PdfExtGState>(&fDocument);
  state->SetStrokeOpacity(alpha);
  state->SetFillOpacity(alpha);
  state->SetBlendMode(ePdfBlendMode_Normal);
  return (fCache.fOpacities[alpha] = std::move(state)).get();
}

void PDFGraphicsPortImpl::SetOpacity(float alpha) {
  float& current = fPainters.back().fOpacity.back();
  if (current == alpha) return;
  Top().SetExtGState(Opacity(alpha));
  current = alpha;
}

void PDFGraphicsPortImpl::set_source_rgba(float red, float green, float blue, float alpha) {
  RequireFinite({red, green, blue, alpha});
  const PdfColor color(static_cast<double>(red), static_cast<double>(green), static_cast<double>(blue));
  Top().SetStrokingColor(color);
  Top().SetColor(color);
  SetOpacity(std::clamp(alpha, 0.0f, 1.0f));
}

void PDFGraphicsPortImpl::set_line_width(float width) {
  RequireFinite({width});
  Top().SetStrokeWidth(static_cast<double>(width));
}
// A point that is not placed ends the sub-path there; a segment after it starts a new
// one, as a segment without a current point does in cairo.
void PDFGraphicsPortImpl::move_to(double x, double y) {
  fCurrentPoint = GraphicsPortRules::Placed(x, y);
  if (!fCurrentPoint) return;
  Top().MoveTo(x, y);
  fPathWritten = true;
}
void PDFGraphicsPortImpl::line_to(double x, double y) {
  if (!fCurrentPoint) return move_to(x, y);
  fCurrentPoint = GraphicsPortRules::Placed(x, y);
  if (fCurrentPoint) Top().LineTo(x, y);
}
void PDFGraphicsPortImpl::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!GraphicsPortRules::Placed(x1, y1) || !GraphicsPortRules::Placed(x2, y2) || !GraphicsPortRules::Placed(x3, y3)) {
    fCurrentPoint = false;
    return;
  }
  if (!fCurrentPoint) move_to(x1, y1);
  Top().CubicBezierTo(x1, y1, x2, y2, x3, y3);
}
void PDFGraphicsPortImpl::stroke() {
  if (fPathWritten) Top().Stroke();
  fCurrentPoint = fPathWritten = false;
}
void PDFGraphicsPortImpl::fill() {
  if (fPathWritten) Top().Fill(false);
  fCurrentPoint = fPathWritten = false;
}

void PDFGraphicsPortImpl::transform(const GraphicsMatrix& m) {
  RequireFinite({m.a, m.b, m.c, m.d, m.tx, m.ty});
  Top().SetTransformationMatrix(m.a, m.b, m.c, m.d, m.tx, m.ty);
}

void PDFGraphicsPortImpl::save() {
  Top().Save();
  auto& opacity = fPainters.back().fOpacity;
  opacity.push_back(opacity.back());
}

void PDFGraphicsPortImpl::restore() {
  Top().Restore();
  auto& opacity = fPainters.back().fOpacity;
  if (opacity.size() > 1) opacity.pop_back();
}

// The lengths as the painter writes its coordinates, with phase 0 (the offset is not
// used). A dash whose lengths all round to 0 there, which PDF refuses, strokes solid:
// cairo draws so fine a dash as a line.
void PDFGraphicsPortImpl::set_dash(const std::vector<float>& dashes_points, float) {
  std::string dash;
  bool drawn = false;
  for (float length : dashes_points) {
    RequireFinite({length});
    const std::string written = PlainNumber(length, Top().GetPrecision());
    drawn = drawn || written.find_first_of("123456789") != std::string::npos;
    dash += (dash.empty() ? "[" : " ") + written;
  }
  if (!drawn)
    Top().SetStrokeStyle(ePdfStrokeStyle_Solid);
  else
    Top().SetStrokeStyle(ePdfStrokeStyle_Custom, (dash + "] 0").c_str());
}

void PDFGraphicsPortImpl::set_font_face(const UTFString<UTF8StringTraits>&) {}
void PDFGraphicsPortImpl::set_font_size(float) {}
void PDFGraphicsPortImpl::set_tracking(float) {}

void PDFGraphicsPortImpl::begin_transparency_group(float alpha) {
  const PdfRect page = fDocument.GetPage(0)->GetPageSize();
  const GraphicsMatrix inverse = !fTracker.Current().fMatrix;
  const Vector2 p0 = inverse.Apply(Vector2(page.GetLeft(), page.GetBottom()));
  const Vector2 p1 = inverse.Apply(Vector2(page.GetLeft() + page.GetWidth(), page.GetBottom() + page.GetHeight()));
  RequireFinite({alpha, p0.x, p0.y, p1.x, p1.y});
  const PdfRect box(std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y));
  auto form = std::make_unique<PdfXObject>(box, &fDocument);
  PdfDictionary group;
  group.AddKey(PdfName("S"), PdfName("Transparency"));
  form->GetObject()->GetDictionary().AddKey(PdfName("Group"), group);
  auto painter = std::make_shared<PdfPainter>();
  painter->SetPage(form.get());
  fActiveGroups.push_back(ActiveGroup{form.get(), alpha, painter});
  fForms.push_back(std::move(form));
  fPainters.push_back(PainterState{painter, {1}});
  SetDefaults();
}

void PDFGraphicsPortImpl::end_transparency_group() {
  if (fActiveGroups.empty()) return;
  const ActiveGroup group = fActiveGroups.back();
  fActiveGroups.pop_back();
  group.fPainter->FinishPage();
  fPainters.pop_back();
  PdfPainter& p = Top();
  p.Save();
  p.SetExtGState(Opacity(group.fAlpha));
  p.DrawXObject(0, 0, group.fForm, 1, 1);
  p.Restore();
}

void PDFGraphicsPortImpl::show_text(double x, double y, const UTFString<UTF8StringTraits>& text) {
  if (!GraphicsPortRules::Placed(x, y)) return;
  if (!fFlipped) {
    DrawText(x, y, text);
    return;
  }
  // Mirror about the text's own origin so that it stands upright.
  Top().Save();
  Top().SetTransformationMatrix(1, 0, 0, -1, x, y);
  DrawText(0, 0, text);
  Top().Restore();
}

void PDFGraphicsPortImpl::DrawText(double x, double y, const UTFString<UTF8StringTraits>& text) {
  const auto& state = fTracker.Current();
  CachedPDFFont* cached = GetCachedPDFFont(state.fFontFace);
  if (!cached) throw Formatting::Exception(UTF8String("Cannot find font named '^1'"), state.fFontFace);
  const bool identity = cached->fTechnology == Fonts::SFNT && cached->fCanEmbed;
  PdfFont* font = FindOrCreatePdfFont(fCache, fDocument, cached->fDisplayName, cached->fPath,
                                      identity ? PdfTextEncoding::kIdentity : PdfTextEncoding::kMacRoman,
                                      cached->fMaySubset, cached->fCanEmbed);
  const float size = state.fFontSize;
  RequireFinite({size, state.fTracking});
  font->SetFontSize(size);
  // PoDoFo keeps character spacing as a float in percent of the size, which overflows
  // for a large tracking over a small size: the tracking is written as it is instead.
  font->SetFontCharSpace(0);
  PdfPainter& p = Top();
  p.SetFont(font);
  p.BeginText(x, y);
  if (state.fTracking != 0) p.GetCanvas()->Append(PlainNumber(state.fTracking, p.GetPrecision()) + " Tc\n");
  p.AddText(PdfString(reinterpret_cast<const pdf_utf8*>(DrawableText(text).c_str())));
  p.EndText();
}

CachedPDFFont* PDFGraphicsPortImpl::GetCachedPDFFont(const UTFString<UTF8StringTraits>& postScriptName) {
  auto found = fCache.fFonts.find(postScriptName.Units());
  if (found != fCache.fFonts.end()) return found->second.get();
  // The face the raster ports draw the name with, read from its file.
  Fonts::DrawnFace drawn;
  long size = 0;
  unsigned char* raw = nullptr;
  try {
    drawn = Fonts::FaceForPSName(postScriptName);
    raw = Fonts::ReadFontFile(drawn.fPath, size);
  } catch (const std::exception&) {
    return nullptr;
  }
  if (!raw) return nullptr;
  const UTFString<UTF8StringTraits>& name = drawn.fPSName;
  auto record = std::make_shared<CachedPDFFont>();
  record->fBytes = std::shared_ptr<const unsigned char[]>(raw, std::default_delete<const unsigned char[]>());
  record->fSize = size;
  Fonts::FreeTypeFace probe = Fonts::OpenMemoryFace(record->fBytes, size, -1);
  const long faces = probe ? probe->num_faces : 0;
  for (long i = 0; i < faces && !record->fFace; ++i) {
    Fonts::FreeTypeFace face = Fonts::OpenMemoryFace(record->fBytes, size, i);
    const char* faceName = face ? FT_Get_Postscript_Name(face.get()) : nullptr;
    if (faceName && name.Units() == faceName) record->fFace = face;
  }
  if (!record->fFace) return nullptr;
  if (FT_Select_Charmap(record->fFace.get(), FT_ENCODING_UNICODE) != 0) return nullptr;
  FT_FaceRec_* face = record->fFace.get();
  record->fPostScriptName = postScriptName;
  record->fCanEmbed = Fonts::CanEmbed(face);
  record->fMaySubset = record->fCanEmbed;
  record->fTechnology = Fonts::GetTechnology(face);
  record->fDisplayName = drawn.fDisplayName;
  record->fPath = drawn.fPath;
  switch (record->fTechnology) {
    case Fonts::Type1:
    case Fonts::CIDKeyed:
      break;
    case Fonts::SFNT:
      if (size >= 4 && std::memcmp(raw, "OTTO", 4) == 0) {
        record->fCFF = true;
        record->fCanEmbed = false;
        record->fMaySubset = false;
      }
      break;
    default:
      return nullptr;
  }
  CachedPDFFont* result = record.get();
  fCache.fFonts[postScriptName.Units()] = std::move(record);
  return result;
}

PDFGraphicsPort::PDFGraphicsPort(PdfDocument& document, std::shared_ptr<PdfPainter>& painter, PdfFont* defaultFont,
                                 PDFCache& cache, bool flipped)
    : fTracker(GStateTracker::GState::Default()), fImpl(fTracker, document, painter, defaultFont, cache, flipped) {
  AddImpl(&fTracker);
  AddImpl(&fImpl);
}
