// The typeset labels of the computed layer.
#include "RenderTypeset.h"

#include <cmath>
#include <memory>
#include <vector>

#include "DatabaseAttr.h"
#include "File.h"
#include "FullProjection.h"
#include "LineStyles.h"
#include "TextPageItemChurn.h"
#include "ThreadStuff.h"
#include "VectorLayer.h"

namespace Render {

namespace {

// The character that stands for a city dot.
const char* const kCityDot = "\\";

// Ends the port's transparency group on every way out.
class GroupScope {
 public:
  explicit GroupScope(IGraphicsPort& port) : fPort(port) { fPort.begin_transparency_group(1); }
  ~GroupScope() { fPort.end_transparency_group(); }
  GroupScope(const GroupScope&) = delete;
  GroupScope& operator=(const GroupScope&) = delete;

 private:
  IGraphicsPort& fPort;
};

// Per record the symbol goes first, because its extents land in anchor and the toponym is then
// placed around them. The two measurers and the colour buffers are reused from record to record.
void DrawDatabase(Warnings& warnings, const MapPageItemChurnDescriptor::Class& d, IGraphicsPort& port,
                  Typeset::Class& labels) {
  const GroupScope group(port);
  const auto converter = NewColorConverter(GetDefaultCMYKSpace(), GetDefaultRGBSpace());
  const LineStyle city = d.lineStyles->StyleForPath(StockStylePath::kCoverageCity);
  const double dotRadius = city.Width() / 2;
  TextMeasurer anchors, texts;
  const GraphicsMatrix toPoints = d.pageMatrix * PointMatrix(d);
  const IFullProjection& projection = *d.mapFullProjection;
  ColorCMYK cmyk;
  ColorRGB rgb;
  Typeset::Record record;
  while (labels.GetRecords().Next(record)) {
    check_current_thread_cancel_flag();
    const Vector2 q = toPoints.Apply(projection(SphericalCycle(record.location, 0)));
    // A NaN in either coordinate drops the whole record, symbol and toponym, before the port is
    // touched.
    if (std::isnan(q.x) || std::isnan(q.y)) continue;
    TextMeasurer::Extents anchor;
    if (record.symbol.Units() == kCityDot) {
      if (city.ApplyColorWithAlphaInGraphicsPort(port)) {
        port.circle(q.x, q.y, dotRadius);
        port.fill();
      }
      // Set even when the city colour is not applied, so the toponym keeps the same offset whether
      // or not the dot was filled.
      anchor.fWidth = anchor.fHeight = anchor.fXAdvance = dotRadius;
    } else if (!record.symbol.empty()) {
      const Typeset::Stylesheet& sheet = labels.GetStylesheet(record.symbolStyleID);
      // Must come before Text, which takes an anchor's extents as given and does not measure them
      // itself.
      TextMetrics(anchors, sheet, record.symbol, anchor);
      Text(warnings, port, anchors, sheet, q, 0, true, anchor, record.symbol, cmyk, rgb, *converter);
    }
    if (!record.toponym.empty())
      Text(warnings, port, texts, labels.GetStylesheet(record.styleID), q, record.placement, false, anchor,
           record.toponym, cmyk, rgb, *converter);
  }
}

}  // namespace

// Scales 0 to 100 percent to 16 bits and truncates: 50 gives 32767.5, stored as 32767. The scaled
// value must fit uint16_t, since converting a double beyond its range is undefined.
uint16_t PercentToComponent(double percent) { return uint16_t(percent * 655.35); }

// Above kMaxTextFontSize FreeType fails and cairo marks the cached face broken for good.
static bool UsableFontSize(const Typeset::Stylesheet& stylesheet) { return std::fabs(stylesheet.size) <= kMaxTextFontSize; }

// Besides filling extents, this leaves the face, size and tracking in the measurer, where Text's
// letter-by-letter loop relies on them. An unusable size resets the extents and leaves the
// measurer as it was.
void TextMetrics(TextMeasurer& measurer, const Typeset::Stylesheet& stylesheet, const UTF8String& text,
                 TextMeasurer::Extents& extents) {
  if (!UsableFontSize(stylesheet)) {
    extents = TextMeasurer::Extents();
    return;
  }
  measurer.fFontFace = stylesheet.fontName;
  measurer.fFontSize = float(stylesheet.size);
  measurer.fTracking = float(stylesheet.spacing);
  measurer.Measure(text, extents);
}

// Placements follow a numeric keypad: 7 8 9 above, 4 5 6 level, 1 2 3 below, with y growing
// upwards. For a point at (100, 100), an anchor 4 wide and a label 30 wide, 8 high with y bearing
// 8, y0 is 96; placement 9 gives (102, 104) and placement 4 gives (68, 96).
Vector2 LabelOrigin(Vector2 point, unsigned placement, const TextMeasurer::Extents& a, const TextMeasurer::Extents& e) {
  const double y0 = point.y - 0.5 * e.fYBearing;
  const double left = point.x - (0.5 * a.fWidth + e.fWidth), centre = point.x - 0.5 * e.fWidth,
               right = point.x + 0.5 * a.fWidth;
  const double above = y0 + e.fHeight, below = y0 - e.fHeight;
  switch (placement) {
    case 7: return Vector2(left, above);
    case 8: return Vector2(centre, above);
    case 9: return Vector2(right, above);
    case 4: return Vector2(left, y0);
    case 5: return Vector2(centre, y0);
    case 6: return Vector2(right, y0);
    case 1: return Vector2(left, below);
    case 2: return Vector2(centre, below);
    case 3: return Vector2(right, below);
    // Any other number starts the text at the point itself, ignoring the anchor's width.
    default: return Vector2(point.x, y0);
  }
}

// For an anchor, anchorExtents are the text's own and placement is ignored; otherwise they are
// those of the symbol the text stands beside. An anchor's measurer must already have been through
// TextMetrics with the same stylesheet. cmyk and rgb are scratch space, overwritten here.
void Text(Warnings&, IGraphicsPort& port, TextMeasurer& measurer, const Typeset::Stylesheet& stylesheet, Vector2 point,
          unsigned placement, bool isAnchor, const TextMeasurer::Extents& anchorExtents, const UTF8String& text,
          ColorCMYK& cmyk, ColorRGB& rgb, const IColorConverter& converter) {
  if (!UsableFontSize(stylesheet)) return;
  port.set_font_size(float(stylesheet.size));
  port.set_font_face(stylesheet.fontName);
  cmyk.cyan = PercentToComponent(stylesheet.cyan);
  cmyk.magenta = PercentToComponent(stylesheet.magenta);
  cmyk.yellow = PercentToComponent(stylesheet.yellow);
  cmyk.black = PercentToComponent(stylesheet.black);
  converter.Convert(cmyk, rgb);
  port.set_source_rgba(rgb.red / 65535.0f, rgb.green / 65535.0f, rgb.blue / 65535.0f, 1);

  Vector2 at;
  if (isAnchor) {
    at = Vector2(point.x - 0.5 * anchorExtents.fWidth, point.y - 0.5 * anchorExtents.fYBearing);
  } else {
    TextMeasurer::Extents own;
    TextMetrics(measurer, stylesheet, text, own);
    at = LabelOrigin(point, placement, anchorExtents, own);
  }
  if (stylesheet.spacing == 0) {
    port.show_text(at.x, at.y, text);
    return;
  }
  // Letter by letter: each after the ink of the one before and the tracking.
  std::vector<UTF8String> characters;
  SplitCharactersInUTF8String(text, characters);
  const float tracking = measurer.fTracking;
  // The loop adds the spacing itself, so the measurer must not count it as well.
  measurer.fTracking = 0;
  double x = at.x;
  for (const UTF8String& c : characters) {
    port.show_text(x, at.y, c);
    TextMeasurer::Extents e;
    measurer.Measure(c, e);
    // With x at 10, letters 6 and 5 wide and spacing 2, the starts are 10, 18 and 25.
    x += e.fWidth + stylesheet.spacing;
  }
  measurer.fTracking = tracking;
}

void TypesetDatabases(Warnings& warnings, MapPageItemChurnDescriptor::Class& d, IGraphicsPort& port) {
  if (!d.mapFullProjection || !d.lineStyles) return;
  // Lives until the function returns, so it covers every database drawn below.
  const ScopedDomainRestriction restricted(*d.mapFullProjection, true);
  // A copy, so the loop does not depend on the descriptor's own list staying unchanged while it
  // draws.
  const std::vector<DatabaseAttr::Class> databases = d.databases;
  for (const auto& database : databases) {
    check_current_thread_cancel_flag();
    if (!database.active || database.databaseType != DatabaseAttr::kLabelDatabase) continue;
    UTF8String path;
    if (!database.fileLink.Resolve(&path) || !Typeset::IsTypesetDatabase(path)) continue;
    // Declared outside the try so that only opening is guarded: whatever DrawDatabase throws
    // reaches the caller.
    std::unique_ptr<Typeset::Class> labels;
    try {
      labels = std::make_unique<Typeset::Class>(path);
    } catch (const Typeset::Error&) {
      continue;  // cannot be opened: skipped
    } catch (const File::Exception&) {
      continue;
    }
    if (!labels->IsReadable()) continue;
    DrawDatabase(warnings, d, port, *labels);
  }
}

}  // namespace Render
