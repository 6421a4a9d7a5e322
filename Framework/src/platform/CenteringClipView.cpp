/*
 * Computes where a scrolled document sits in its clip and applies that to the view's bounds. Frame
 * and document changes lead to AdjustIfNecessary, which scrolls when a centred axis has moved;
 * ScrollToPoint passes the origin it is given through the constraint before storing it.
 */
#include "CenteringClipView.h"

#include <algorithm>
#include <cmath>

namespace Platform {

double CenteredOrigin(double e, double d) { return double(std::round(float(-(e - d) / 2))); }

ViewRect ConstrainBoundsRect(const ViewRect& proposed, const Vector2& clipSize, const Vector2& documentSize,
                             int inset) {
  const auto axis = [inset](double origin, double e, double d) {
    // A clip of 500 over a document of 400 gives -50. Otherwise the lower limit is applied last:
    // with clip and document both 500 and an inset of 20, a proposal of 30 becomes 0 and one of
    // -35 becomes -20.
    return e > d ? CenteredOrigin(e, d) : std::max(std::min(origin, d - e), -double(inset));
  };
  const double x = axis(proposed.x, clipSize.x, documentSize.x);
  const double y = axis(proposed.y, clipSize.y, documentSize.y);
  // The size absorbs the shift: x 30 and width 100, moved to x 0, give width 130.
  return ViewRect{x, y, proposed.x + proposed.width - x, proposed.y + proposed.height - y};
}

Vector2 CenteringClipView::DocumentSize() const {
  return fDocumentView ? Vector2(fDocumentView->Frame().width, fDocumentView->Frame().height) : Vector2(0, 0);
}

ViewRect CenteringClipView::ConstrainBoundsRect(const ViewRect& proposed) const {
  return Platform::ConstrainBoundsRect(proposed, Vector2(Frame().width, Frame().height), DocumentSize(), fRulerInset);
}

void CenteringClipView::AdjustIfNecessary() {
  const Vector2 d = DocumentSize();
  const ViewRect& b = Bounds();
  const double x = Frame().width > d.x ? CenteredOrigin(Frame().width, d.x) : b.x;
  const double y = Frame().height > d.y ? CenteredOrigin(Frame().height, d.y) : b.y;
  if (x != b.x || y != b.y) ScrollToPoint(Vector2(x, y));
}

void CenteringClipView::SetFrame(const ViewRect& frame) {
  HeadlessView::SetFrame(frame);
  // The bounds origin is kept here because the adjustment compares against it.
  SetBounds(ViewRect{Bounds().x, Bounds().y, frame.width, frame.height});
  AdjustIfNecessary();
}

void CenteringClipView::ScrollToPoint(const Vector2& origin) {
  ++fScrolls;
  const ViewRect r = ConstrainBoundsRect(ViewRect{origin.x, origin.y, Frame().width, Frame().height});
  SetBounds(ViewRect{r.x, r.y, Frame().width, Frame().height});
  SetNeedsDisplay(true);
}

ViewRect CenteringClipView::DocumentVisibleRect() const {
  const ViewRect document = fDocumentView ? fDocumentView->Frame() : ViewRect();
  return Intersection(Bounds(), ViewRect{0, 0, document.width, document.height});
}

}  // namespace Platform
