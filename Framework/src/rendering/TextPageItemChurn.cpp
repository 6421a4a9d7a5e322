/*
 * Measures one line of text, derives its box, baseline and pixel size, and later draws it both as
 * a display list and as a tiled image. MeasureTextPageItem fills a descriptor and ActivateEdition
 * draws from that descriptor alone, so a stored edition is drawn without measuring again. Until it
 * is activated, a new edition has a named layer and no parts. Font size and pixel count are tested
 * both when measuring and when reading, since either path feeds the drawing.
 */
#include "TextPageItemChurn.h"

#include <cmath>
#include <stdexcept>

#include "CairoGraphicsPort.h"
#include "DisplayList.h"
#include "DisplayListUtils.h"
#include "Formatting.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "SpecialSettings.h"
#include "TiledMipMappedImage.h"

namespace {

constexpr uint32_t kTextPageItemChurnVersion = 0x03000000;
const char* const kLayerName = "layer";

// The limit is asked for on each call, so a descriptor measured under one setting can be refused
// when read back under a lower one.
bool UsablePixelCount(double pixels) { return pixels >= 1 && pixels <= SpecialSettings::GetMapMaxLinearPixels(); }

// One pixel per point: 72 pixels per inch over 72 points per inch, truncated.
bool TextPixelSize(double width, double height, uint32_t& pixelWidth, uint32_t& pixelHeight) {
  // Truncation gives a box 53.8 points wide 53 pixels; one under 1 point gets 0 and is refused by
  // the next line, as is a NaN.
  const double w = std::trunc(width * 72 / 72), h = std::trunc(height * 72 / 72);
  if (!UsablePixelCount(w) || !UsablePixelCount(h)) return false;
  pixelWidth = static_cast<uint32_t>(w);
  pixelHeight = static_cast<uint32_t>(h);
  return true;
}

}  // namespace

void TextPageItemChurnDescriptor::PersistTo(PersistOStream& os) const {
  os << PersistObjectVersion(kTextPageItemChurnDescriptorVersion) << textRect << textOrigin << pixelWidth
     << pixelHeight << text << fontName << fontSize << tracking;
}

void TextPageItemChurnDescriptor::InitializeFrom(PersistIStream& is) {
  ReadAndCheckVersion(is, kTextPageItemChurnDescriptorVersion);
  TextPageItemChurnDescriptor d;
  is >> d.textRect >> d.textOrigin >> d.pixelWidth >> d.pixelHeight >> d.text >> d.fontName >> d.fontSize >>
      d.tracking;
  if (!UsablePixelCount(d.pixelWidth) || !UsablePixelCount(d.pixelHeight))
    throw Formatting::Exception("Error reading object stream.  The text record holds an image size out of range.");
  // The negated comparison also refuses NaN, which a plain greater-than test would let through.
  if (!(std::fabs(d.fontSize) <= kMaxTextFontSize))
    throw Formatting::Exception("Error reading object stream.  The text record holds a font size out of range.");
  *this = d;
}

TextPageItemGeometry MeasureTextPageItem(const UTFString<UTF8StringTraits>& text,
                                         const UTFString<UTF8StringTraits>& fontName, double size, double tracking,
                                         bool flipped) {
  // FreeType scales no font beyond this, and cairo then marks the face failed for good.
  if (!(std::fabs(size) <= kMaxTextFontSize))
    throw std::runtime_error("TextPageItem: the font size is not finite or too large");
  TextMeasurer measurer;
  measurer.fFontFace = fontName;
  // RecordDisplayList narrows size and tracking to float in the same way, so the text is drawn
  // with the values it was measured with, although the descriptor keeps the doubles.
  measurer.fFontSize = static_cast<float>(size);
  measurer.fTracking = static_cast<float>(tracking);
  TextMeasurer::Extents e;
  measurer.Measure(text, e);
  const double ascent = e.fYBearing;

  TextPageItemGeometry g;
  // The text starts at x = 0, so bearing plus ink width is the right edge of the ink, and only
  // that side gets a margin: a bearing of 1 and ink of 50 give about 53.83 points.
  g.width = e.fXBearing + e.fWidth + kTextMarginPoints;
  g.height = e.fHeight + kTextDoubleMarginPoints;
  // The ascent needs its own test because it enters only textOrigin, which the pixel size check
  // does not look at.
  if (!std::isfinite(g.width) || !std::isfinite(g.height) || !std::isfinite(ascent))
    throw std::runtime_error("TextPageItem: the measured text size is not finite");
  TextPageItemChurnDescriptor& d = g.descriptor;
  if (!TextPixelSize(g.width, g.height, d.pixelWidth, d.pixelHeight))
    throw std::runtime_error("TextPageItem: the text box is empty or too large");
  if (flipped) {
    d.textRect = Rect2(0, 0, g.width, g.height);
    d.textOrigin = Vector2(0, ascent + kTextMarginPoints);
  } else {
    // With y growing upwards the top edge is y = height, so the top corner still comes first. The
    // baseline lies the ascent plus one margin below the top in both cases: ink 12 high with an
    // ascent of 9 gives a height of about 17.67 and a baseline at 5.83, some 11.83 below the top.
    d.textRect = Rect2(0, g.height, g.width, 0);
    d.textOrigin = Vector2(0, e.fHeight + kTextMarginPoints - ascent);
  }
  d.text = text;
  d.fontName = fontName;
  d.fontSize = size;
  d.tracking = tracking;
  return g;
}

TextPageItemChurn::TextPageItemChurn(const TextPageItemChurnDescriptor& descriptor,
                                     const std::shared_ptr<TextPageItemChurn>& previous)
    : Churn(previous), fDescriptor(descriptor) {
  fLayers.push_back(PageItemLayer(UTF8String(kLayerName)));
}

TextPageItemChurn::TextPageItemChurn(PersistIStream& is) : Churn(is) {
  ReadAndCheckVersion(is, kTextPageItemChurnVersion);
  fDescriptor.InitializeFrom(is);
}

void TextPageItemChurn::PersistTo(PersistOStream& os) const {
  Churn::PersistTo(os);
  os << PersistObjectVersion(kTextPageItemChurnVersion);
  fDescriptor.PersistTo(os);
}

void TextPageItemChurn::RecordDisplayList(const TextPageItemChurnDescriptor& d, const std::shared_ptr<DisplayList>& list) {
  OptimizingGraphicsPortRecorder port(list);
  port.setup_default_gstate();
  port.set_source_rgba(0, 0, 0, 1);
  port.set_font_face(d.fontName);
  port.set_font_size(static_cast<float>(d.fontSize));
  port.set_tracking(static_cast<float>(d.tracking));
  port.show_text(d.textOrigin.x, d.textOrigin.y, d.text);
  port.set_line_width(1);
  port.set_source_rgba(0, 0.33f, 0, 1);
  const Rect2& r = d.textRect;
  port.move_to(r.x0, r.y0);
  port.line_to(r.x1, r.y0);
  port.line_to(r.x1, r.y1);
  port.line_to(r.x0, r.y1);
  port.line_to(r.x0, r.y0);
  port.stroke();
  port.set_source_rgba(1, 0, 0, 1);
  port.move_to(0, d.textOrigin.y);
  port.line_to(r.x1, d.textOrigin.y);
  port.stroke();
}

void TextPageItemChurn::ActivateEdition() {
  if (CancelledOrErrored() || fLayers.empty()) return;
  PageItemLayer& layer = fLayers[0];
  // An item taken out of its document and put back activates the same edition again; the image
  // drawn the first time is kept.
  if (layer.GetRasterPart()) return;

  auto list = std::make_shared<DisplayList>();
  RecordDisplayList(fDescriptor, list);
  const std::shared_ptr<ITiledMipMappedImage> image =
      TiledMipMappedImageFactory(1, 4, fDescriptor.pixelWidth, fDescriptor.pixelHeight);
  if (!image) throw std::runtime_error("TextPageItem: cannot make the text image");
  auto anchored =
      std::make_shared<AnchoredDisplayList>(list, fDescriptor.textRect.Corner0(), fDescriptor.textRect.Corner1());
  DisplayListUtils::DrawIntoTiledImage(anchored, image->GetMutablePart0(), 1);
  // The parts go in only once drawn: a failed drawing leaves the layer to draw again.
  layer.SetRasterPart(std::make_shared<PageItemLayerRasterPart>(image));
  layer.SetVectorPart(std::make_shared<PageItemLayerVectorPart>(anchored));
  image->MakeChangesVisible();
}
