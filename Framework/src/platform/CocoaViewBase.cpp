/*
 * Provides the geometry, redisplay marking and page outlines that document views share. A document
 * rectangle to be redrawn is converted through the portable view, rounded outwards, grown and
 * added to the dirty list, which TakeDirtyRect merges and empties. Without a portable view the
 * conversions pass coordinates through unchanged. Page outlines are first computed as rectangles
 * in view units and then stroked in one go.
 */
#include "CocoaViewBase.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "DrawContext.h"
#include "ErrorMessages.h"
#include "NotificationManager.h"
#include "PostedFailures.h"
#include "ThreadStuff.h"
#include "VrmViewBase.h"

namespace Platform {

namespace {

// Truncation toward zero to a 32-bit integer, saturated.
double Trunc32(double v) {
  // Converting a NaN to an integer is undefined, so it becomes 0; the clamp spares out-of-range
  // values the same fate, and 3e9 gives 2147483647.
  if (!(v == v)) return 0;
  return double(int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX))));
}

// 2 stays 2 and 2.3 becomes 3, while -2.3 truncates to -2 and becomes -1.
double CeilEdge(double v) { return v == std::trunc(v) ? v : Trunc32(v) + 1; }

// Halves away from zero.
double RoundHalfAway(double v) { return std::round(v); }

}  // namespace

ViewRect Intersection(const ViewRect& a, const ViewRect& b) {
  const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // The negated tests also turn an edge that came out NaN into the empty result; rectangles that
  // merely touch are empty too.
  if (!(x1 > x0) || !(y1 > y0)) return ViewRect();
  return ViewRect{x0, y0, x1 - x0, y1 - y0};
}

ViewRect Union(const ViewRect& a, const ViewRect& b) {
  // Without this an empty rectangle at 0, 0 would stretch the union to the origin; TakeDirtyRect
  // starts from just such a one.
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const double x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return ViewRect{x0, y0, x1 - x0, y1 - y0};
}

ViewRect QuantizeRect(const ViewRect& r) {
  const double x0 = Trunc32(r.x), y0 = Trunc32(r.y);
  // From x 1.4 with width 2.2 the edges become 1 and 4, so the width is 3.
  const double x1 = CeilEdge(r.x + r.width), y1 = CeilEdge(r.y + r.height);
  return ViewRect{x0, y0, x1 - x0, y1 - y0};
}

void HeadlessView::SetNeedsDisplay(bool needs) {
  // Earlier marks go either way: true leaves just the bounds as they are now, false leaves nothing
  // marked.
  fDirty.clear();
  if (needs) fDirty.push_back(fBounds);
}

void HeadlessView::SetNeedsDisplayInRect(const ViewRect& rect) { fDirty.push_back(rect); }

ViewRect HeadlessView::TakeDirtyRect() {
  ViewRect all;
  for (const ViewRect& r : fDirty) all = Union(all, r);
  fDirty.clear();
  return all;
}

std::vector<ViewRect> PageBoundaryRects(const Vector2& pageSize, const Vector2& paperSize, const Vector2& pageArea,
                                        const Vector2& imageableOrigin, const DrawContext& context) {
  std::vector<ViewRect> rects;
  const double pw = paperSize.x, ph = paperSize.y;
  const auto ceiling = [](double q) {
    const double t = Trunc32(q);
    return q > 0 && q != t ? t + 1 : t;
  };
  // A page 1500 wide on paper 600 wide takes 2.5 sheets, so nx is 3 and the columns run from 0 to
  // 2.
  const double nx = ceiling(pageSize.x / pw), ny = ceiling(pageSize.y / ph);
  const Rect2& m = context.fViewRectNeedingDrawnDocumentSpace;
  const auto first = [](double q) { return q == q ? std::max(0.0, Trunc32(q)) : 0.0; };
  // An area ending at 700 on that paper gives a last column of 2, one beyond the sheet it ends in;
  // nx - 1 caps this at the page.
  const double c0 = first(m.x0 / pw), c1 = std::min(nx - 1, ceiling(m.x1 / pw));
  const double r0 = first(m.y0 / ph), r1 = std::min(ny - 1, ceiling(m.y1 / ph));
  // An area that starts beyond the last sheet, or a page without size, leaves an empty range.
  if (c0 > c1 || r0 > r1) return rects;
  const GraphicsMatrix& M = context.fDocumentToViewMatrix;
  for (double r = r0; r <= r1; ++r)
    for (double c = c0; c <= c1; ++c) {
      const double x0 = c * pw + imageableOrigin.x, y0 = r * ph + imageableOrigin.y;
      const Vector2 p = M.Apply(Vector2(x0, y0)), q = M.Apply(Vector2(x0 + pageArea.x, y0 + pageArea.y));
      // Corners are rounded, not sizes: 10.4 and 20.6 become 10 and 21, a width of 11 where
      // rounding 10.2 would give 10.
      const double px = RoundHalfAway(p.x), py = RoundHalfAway(p.y);
      rects.push_back(ViewRect{px, py, RoundHalfAway(q.x) - px, RoundHalfAway(q.y) - py});
    }
  return rects;
}

CocoaViewBase::CocoaViewBase() {
  // The handler captures this, so the registration must not outlast the view; the destructor
  // removes it under the same key.
  ErrorMessages::Pending::PostFailuresOf([this] {
    NotificationManager::Global().Register("redrawAllModelViews", this, [this] { SetNeedsDisplay(true); });
  });
}

CocoaViewBase::~CocoaViewBase() {
  NotificationManager::Global().Unregister(this);
  ReleaseRecord();
}

void CocoaViewBase::ReleaseRecord() {
  // A second call finds empty pointers and does nothing, so a subclass may call this before the
  // base destructor does.
  fCpp.enclosingGroup.reset();
  fCpp.enclosingGroupItem.reset();
  fCpp.documentRoot.reset();
  fCpp.view.reset();
  fCpp.model.reset();
}

Vector2 CocoaViewBase::PointToDocument(const Vector2& viewPoint) const {
  return fCpp.view ? fCpp.view->ViewPointToDocument(viewPoint) : viewPoint;
}

Vector2 CocoaViewBase::PointToView(const Vector2& documentPoint) const {
  return fCpp.view ? fCpp.view->DocumentPointToView(documentPoint) : documentPoint;
}

Rect2 CocoaViewBase::RectToDocument(const ViewRect& viewRect) const {
  const Rect2 r = viewRect.ToRect2();
  return fCpp.view ? fCpp.view->ViewRectToDocument(r) : r;
}

ViewRect CocoaViewBase::RectToView(const Rect2& documentRect) const {
  return ViewRect::FromRect2(fCpp.view ? fCpp.view->DocumentRectToView(documentRect) : documentRect);
}

void CocoaViewBase::InvalDocumentRect(Rect2 documentRect) {
  // Rounding comes before the margin: view edges 10.5 and 20.5 become 10 and 21, and then 7 and
  // 24.
  const ViewRect r = QuantizeRect(RectToView(documentRect));
  HeadlessView::SetNeedsDisplayInRect(ViewRect{r.x - 3, r.y - 3, r.width + 6, r.height + 6});
}

void CocoaViewBase::DrawPageBoundaries(cairo_t* cr, const Vector2& pageSize, const DrawContext& context) const {
  if (!fDocument) return;
  const std::vector<ViewRect> rects =
      PageBoundaryRects(pageSize, fDocument->EffectivePaperSize(), fDocument->EffectivePageArea(),
                        fDocument->EffectiveImageableOrigin(), context);
  cairo_save(cr);
  // The path is not part of what cairo_save keeps, so a leftover one is dropped here or it would
  // be stroked too.
  cairo_new_path(cr);
  for (const ViewRect& r : rects) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_set_source_rgb(cr, 2.0 / 3, 2.0 / 3, 2.0 / 3);  // light grey
  cairo_set_line_width(cr, 1);
  const double dashes[] = {1, 3};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace Platform
