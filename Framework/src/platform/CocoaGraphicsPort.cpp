/*
 * Draws port operations into the current cairo context, which is fetched again for each operation;
 * without one nothing is drawn, but the path, the nesting levels and the group alphas are still
 * kept up. Segments collect in fPath until a stroke or fill uses and empties them. State that
 * outlasts a path is read from the tracker, which therefore has to see each operation before the
 * drawing part does.
 */
#include "CocoaGraphicsPort.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "CairoGraphicsPort.h"
#include "GraphicsPortRules.h"
#include "UIDrawing.h"
#include "DrawableText.h"

namespace {

enum { kMove = 0, kLine = 1, kCurve = 3 };

// Puts the context's state back however the drawing between ends.
class SavedState {
 public:
  explicit SavedState(cairo_t* cr) : fContext(cr) { cairo_save(cr); }
  ~SavedState() { cairo_restore(fContext); }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  cairo_t* fContext;
};

// The text as the platform shows it: every byte that is not part of well-formed UTF-8,
// and every byte of a noncharacter (which cairo refuses too), becomes its value in
// hexadecimal between angle brackets.
std::string PlatformText(const std::string& bytes) {
  std::string out;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* end = b + bytes.size();
  for (const unsigned char* p = b; p < end;) {
    const std::size_t length = WellFormedUTF8Length(p, end);
    if (length > 0 && !IsUTF8Noncharacter(p, length)) {
      out.append(reinterpret_cast<const char*>(p), length);
      p += length;
      continue;
    }
    // A malformed start costs one byte, so the scan resumes at the very next one, while a
    // noncharacter gives a marker for each of its bytes. The bytes 41 FF 42 come out as A<FF>B.
    for (const unsigned char* q = p + std::max<std::size_t>(length, 1); p < q; ++p) {
      char marker[8];
      std::snprintf(marker, sizeof marker, "<%02X>", *p);
      out += marker;
    }
  }
  return out;
}

}  // namespace

CocoaGraphicsPortImpl::CocoaGraphicsPortImpl(const GStateTracker& tracker, bool flipped)
    : fFlipped(flipped), fTracker(&tracker) {}

cairo_t* CocoaGraphicsPortImpl::Context() const { return static_cast<cairo_t*>(CoreUI::CurrentNativeContext()); }

// The colour goes straight into the cairo state, so cairo's own save and restore carry it, unlike
// the line width.
void CocoaGraphicsPortImpl::set_source_rgba(float red, float green, float blue, float alpha) {
  if (cairo_t* cr = Context()) cairo_set_source_rgba(cr, red, green, blue, alpha);
}

void CocoaGraphicsPortImpl::set_line_width(float width) { fLineWidth = width; }

void CocoaGraphicsPortImpl::move_to(double x, double y) { fPath.push_back({kMove, {x, y}}); }
void CocoaGraphicsPortImpl::line_to(double x, double y) { fPath.push_back({kLine, {x, y}}); }
void CocoaGraphicsPortImpl::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
  fPath.push_back({kCurve, {x1, y1, x2, y2, x3, y3}});
}

void CocoaGraphicsPortImpl::AddPath(cairo_t* cr) const {
  // Starts from an empty cairo path, so that nothing left in the context joins the segments.
  cairo_new_path(cr);
  for (const Segment& s : fPath) {
    if (s.points == kMove)
      CairoMoveTo(cr, s.v[0], s.v[1]);
    else if (s.points == kLine)
      CairoLineTo(cr, s.v[0], s.v[1]);
    else
      CairoCurveTo(cr, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5]);
  }
}

void CocoaGraphicsPortImpl::stroke() {
  const GStateTracker::GState& g = fTracker->Current();
  // Compared before the context is tested, so a stroke that draws nothing still updates the cache
  // and the count.
  if (g.fDashes != fDashCache || g.fDashOffset != fDashOffsetCache) {
    fDashCache = g.fDashes;
    fDashOffsetCache = g.fDashOffset;
    ++fDashChanges;
  }
  cairo_t* cr = Context();
  if (cr && !fLevels.Undrawn()) {
    AddPath(cr);
    cairo_set_line_width(cr, fLineWidth);
    // Join, limit and cap are set on each stroke, so the values the context held before do not
    // matter. With the limit at 1.2 a right-angled corner, whose miter ratio is about 1.41, comes
    // out bevelled.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, double(kMiterLimit));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // cairo takes doubles; an empty list gives a count of 0, which turns dashing off.
    const std::vector<double> dashes(fDashCache.begin(), fDashCache.end());
    cairo_set_dash(cr, dashes.data(), int(dashes.size()), fDashOffsetCache);
    cairo_stroke(cr);
  }
  // Emptied even when nothing was drawn, or these segments would turn up in the next path.
  fPath.clear();
}

void CocoaGraphicsPortImpl::fill() {
  cairo_t* cr = Context();
  if (cr && !fLevels.Undrawn()) {
    AddPath(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  }
  fPath.clear();
}

void CocoaGraphicsPortImpl::transform(const GraphicsMatrix& m) {
  if (cairo_t* cr = Context()) fLevels.Transform(cr, m);
}

void CocoaGraphicsPortImpl::save() {
  if (cairo_t* cr = Context()) cairo_save(cr);
  // Entered with or without a context, so that the Leave in restore has its partner.
  fLevels.Enter();
}

// The width belongs to the path, outside the context's state: it is brought back from
// the tracker, which has already restored its own.
void CocoaGraphicsPortImpl::restore() {
  if (cairo_t* cr = Context()) cairo_restore(cr);
  fLevels.Leave();
  fLineWidth = fTracker->Current().fLineWidth;
}

// The group draws into a layer composited as a whole with its alpha.
void CocoaGraphicsPortImpl::begin_transparency_group(float alpha) {
  // cairo needs the alpha only when the group is composited, so it waits here; the stack lets
  // groups nest.
  fGroupAlphas.push_back(alpha);
  if (cairo_t* cr = Context()) {
    cairo_save(cr);
    cairo_push_group(cr);
  }
  fLevels.Enter();
}

void CocoaGraphicsPortImpl::end_transparency_group() {
  // An end without a begin is ignored, as it would otherwise pop a group and a state that were not
  // pushed.
  if (fGroupAlphas.empty()) return;
  const float alpha = fGroupAlphas.back();
  fGroupAlphas.pop_back();
  if (cairo_t* cr = Context()) {
    // Popping makes the group the source; the restore below then brings back the source set before
    // the group began.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
  }
  fLevels.Leave();
  fLineWidth = fTracker->Current().fLineWidth;
}

// The platform draws glyphs upright in a y-up space: in cairo's y-down terms the
// origin moves to (x, y) and y turns over unless the port is flipped.
void CocoaGraphicsPortImpl::show_text(double x, double y, const UTFString<UTF8StringTraits>& text) {
  cairo_t* cr = Context();
  if (!cr || fLevels.Undrawn() || !GraphicsPortRules::Placed(x, y)) return;
  const GStateTracker::GState& g = fTracker->Current();
  SavedState saved(cr);
  cairo_matrix_t place;
  // Unflipped, the point (0, 10) of the text's space lands at (x, y - 10); flipped, at (x, y +
  // 10).
  cairo_matrix_init(&place, 1, 0, 0, fFlipped ? 1 : -1, x, y);
  cairo_transform(cr, &place);
  cairo_set_source_rgba(cr, g.fRed, g.fGreen, g.fBlue, g.fAlpha);
  CairoSelectFontByPSName(cr, g.fFontFace);
  cairo_set_font_size(cr, g.fFontSize);
  CairoShowText(cr, [&](CairoTextCall show) {
    if (g.fTracking == 0) {
      cairo_move_to(cr, 0, 0);
      show(cr, PlatformText(text.Units()).c_str());
      return;
    }
    std::vector<UTF8String> characters;
    SplitCharactersInUTF8String(text, characters);
    double p = 0;
    // With advances of 6 and 7 and a tracking of 2 the characters start at 0, 8 and 17. A replaced
    // byte is measured as its marker, since that is what is shown.
    for (const UTF8String& c : characters) {
      const std::string shown = PlatformText(c.Units());
      cairo_move_to(cr, p, 0);
      show(cr, shown.c_str());
      cairo_text_extents_t extents;
      cairo_text_extents(cr, shown.c_str(), &extents);
      p += extents.x_advance + g.fTracking;
    }
  });
}

void CocoaGraphicsPortImpl::set_font_face(const UTFString<UTF8StringTraits>&) {}
void CocoaGraphicsPortImpl::set_font_size(float) {}
void CocoaGraphicsPortImpl::set_tracking(float) {}
void CocoaGraphicsPortImpl::set_dash(const std::vector<float>&, float) {}

// fImpl keeps a pointer to fTracker, so the tracker must stay declared before it to be built first
// and destroyed last.
CocoaGraphicsPort::CocoaGraphicsPort(bool flipped)
    : fTracker(GStateTracker::GState::Default()), fImpl(fTracker, flipped) {
  AddImpl(&fTracker);
  AddImpl(&fImpl);
}
