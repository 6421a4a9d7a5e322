/*
 * Draws both rulers from one layout that knows only distances along and across the ruler.
 * DrawBaseRect asks for the ticks, labels and baseline of a pixel range, and the horizontal and
 * vertical classes turn them into points and place the label text. RulerView adds the pointer
 * marker on top. Setters change state and record what needs redisplay but never paint; the owner
 * draws and then calls ClearNeedsDisplay.
 */
#include "RulerViews.h"

#include "CairoGraphicsPort.h"
#include "PostedFailures.h"
#include "Preferences.h"

namespace Platform {

namespace {

constexpr double kLabelPoints = 9;

// The marker: a 1-pixel dashed line, black on the even pixels and white on the odd ones.
void StrokeMarker(cairo_t* cr, const Vector2& p0, const Vector2& p1) {
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  const double dash[2] = {1, 1};
  // The second pass shifts the dash by one pixel and fills the gaps of the first, black then
  // white, so the marker shows on light and dark alike.
  for (int pass = 0; pass < 2; ++pass) {
    cairo_set_dash(cr, dash, 2, pass);
    cairo_set_source_rgb(cr, pass, pass, pass);
    cairo_move_to(cr, p0.x, p0.y);
    cairo_line_to(cr, p1.x, p1.y);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// Text whose top-left corner lies at (x, y) of the current space.
void ShowTextAt(cairo_t* cr, const char* text, double x, double y) {
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  // Cairo places text by its baseline, so the ascent is added: with an ascent of 8, a top at y =
  // 10 puts the baseline at 18.
  cairo_move_to(cr, x, y + font.ascent);
  cairo_show_text(cr, text);
}

}  // namespace

RulerBaseView::RulerBaseView(const Rect2& frame) : fFrame(frame) {}

void RulerBaseView::SetFrame(const Rect2& frame) {
  fFrame = frame;
  SetNeedsDisplay();
}

void RulerBaseView::SetPixelPosition(double pixel, double position, double perPixel) {
  // The preference is read inside the guard, so a failure there is posted too.
  ErrorMessages::Pending::PostFailuresOf(
      [&] { SetPixelPosition(pixel, position, perPixel, VrmPrefs::GetDefaultUnitOfMeasure()); });
}

void RulerBaseView::SetPixelPosition(double pixel, double position, double perPixel, unsigned unit) {
  ErrorMessages::Pending::PostFailuresOf([&] { fScale.SetPixelPosition(pixel, position, perPixel, unit); });
  SetNeedsDisplay();
}

void RulerBaseView::SetCenteringBiasPixels(double pixel) {
  fScale.SetCenteringBiasPixels(pixel);
  SetNeedsDisplay();
}

void RulerBaseView::RemoveCenteringBias() {
  fScale.RemoveCenteringBias();
  SetNeedsDisplay();
}

void RulerBaseView::ClearNeedsDisplay() {
  fNeedsDisplay = false;
  fInvalidRects.clear();
}

void RulerBaseView::SelectLabelFont(cairo_t* cr) {
  CairoSelectFontByPSName(cr, UTF8String("DejaVuSans"));
  cairo_set_font_size(cr, kLabelPoints);
}

void RulerBaseView::DrawBaseRect(cairo_t* cr, const Rect2& rect, double from, double to) const {
  // Saved and restored outside the guard, so that the pair holds even when the drawing stops
  // halfway.
  cairo_save(cr);
  ErrorMessages::Pending::PostFailuresOf([&] {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const CoreUI::RulerLayout layout = CoreUI::LayOutRuler(fScale, from, to);
    for (const CoreUI::RulerLayout::Label& label : layout.labels)
      DrawLabel(cr, label.text.c_str(), PointFromMajorMinor(label.along, 0));
    // The path is not part of the state DrawLabel saves and restores, so the current point its
    // text leaves behind is dropped before the ticks are collected.
    cairo_new_path(cr);
    for (const CoreUI::RulerLayout::Tick& tick : layout.ticks) {
      const Vector2 p0 = PointFromMajorMinor(tick.along, tick.from), p1 = PointFromMajorMinor(tick.along, tick.to);
      cairo_move_to(cr, p0.x, p0.y);
      cairo_line_to(cr, p1.x, p1.y);
    }
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Switched off only after the ticks are stroked; it affects the baseline alone and ends with
    // the restore.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const Vector2 b0 = PointFromMajorMinor(layout.baselineFrom, layout.baselineAcross),
                  b1 = PointFromMajorMinor(layout.baselineTo, layout.baselineAcross);
    cairo_move_to(cr, b0.x, b0.y);
    cairo_line_to(cr, b1.x, b1.y);
    cairo_stroke(cr);
  });
  cairo_restore(cr);
}

void RulerView::DrawRect(cairo_t* cr, const Rect2& rect) const {
  const double from = fHorizontal ? rect.x0 : rect.y0, to = fHorizontal ? rect.x1 : rect.y1;
  DrawBaseRect(cr, rect, from, to);
  // Drawn last, since the white fill would cover it.
  DrawTick(cr, fTickPosition);
}

void RulerView::SetTick(double position) {
  if (position == fTickPosition) return;
  const Rect2 b = Bounds();
  // Both the old and the new place are marked, which is why the field is assigned afterwards. For
  // a marker at 40 the area is 39 to 42, which holds the line centred on 39.5.
  for (double at : {fTickPosition, position})
    SetNeedsDisplayInRect(fHorizontal ? Rect2(at - 1, b.y0, at + 2, b.y1) : Rect2(b.x0, at - 1, b.x1, at + 2));
  fTickPosition = position;
}

void RulerView::DrawTick(cairo_t* cr, double t) const {
  const double thick = PixelsTall();
  // Half a pixel back puts the 1-pixel line on a pixel's centre: position 40 covers 39 to 40.
  if (fHorizontal)
    StrokeMarker(cr, Vector2(t - 0.5, thick), Vector2(t - 0.5, 0));
  else
    StrokeMarker(cr, Vector2(thick, t - 0.5), Vector2(0, t - 0.5));
}

void HRulerView::DrawLabel(cairo_t* cr, const char* text, const Vector2& at) const {
  cairo_save(cr);
  SelectLabelFont(cr);
  // The -1 undoes the 1 that PointFromMajorMinor adds: a label at 100 along arrives as (100,1) and
  // its text starts at (103,0).
  ShowTextAt(cr, text, at.x + 3, at.y - 1);
  cairo_restore(cr);
}

void VRulerView::DrawLabel(cairo_t* cr, const char* text, const Vector2& at) const {
  cairo_save(cr);
  SelectLabelFont(cr);
  // After the turn the text reads downwards and its height extends to the left, so the shift of 15
  // sets the right-hand edge of the label.
  cairo_translate(cr, at.x + 15, at.y + 3);
  cairo_rotate(cr, 89.999 * 3.14159265358979323846 / 180);
  ShowTextAt(cr, text, 0, 0);
  cairo_restore(cr);
}

}  // namespace Platform
