// Branch-local zoom and centring of the document view, until its navigation lands.
#include <cmath>

#include "CenteringClipView.h"
#include "MyDocumentView.h"
#include "MyWindowController.h"
#include "VrmDocumentView.h"

namespace Platform {

bool MyDocumentView::CanZoomIn() const {
  return fCpp2.documentView && fCpp2.documentView->NextZoomFactor(fZoomFactor) > fZoomFactor;
}

bool MyDocumentView::CanZoomOut() const {
  return fCpp2.documentView && fCpp2.documentView->PreviousZoomFactor(fZoomFactor) < fZoomFactor;
}

void MyDocumentView::ZoomWithFactor(double zoom, const Vector2& documentCenter) {
  SetZoomFactor(zoom);
  CenterViewPoint(PointToView(documentCenter));
}

void MyDocumentView::CenterViewPoint(const Vector2& p) {
  if (fClipView) {
    const ViewRect& b = fClipView->Bounds();
    const ViewRect wanted{std::round(p.x - b.width / 2), std::round(p.y - b.height / 2), b.width, b.height};
    const ViewRect c = fClipView->ConstrainBoundsRect(wanted);
    fClipView->ScrollToPoint(Vector2(c.x, c.y));
    if (fController) fController->ScrollContentDidChange();
  }
  UpdateRulers();
}

void MyDocumentView::ZoomInPoint(const Vector2& viewPoint) {
  if (CanZoomIn()) ZoomWithFactor(fCpp2.documentView->NextZoomFactor(fZoomFactor), PointToDocument(viewPoint));
}

void MyDocumentView::ZoomOutPoint(const Vector2&) {
  if (!CanZoomOut()) return;
  Vector2 centre(0, 0);
  if (fClipView) {
    const ViewRect& b = fClipView->Bounds();
    centre = PointToDocument(Vector2(b.x + b.width / 2, b.y + b.height / 2));
  }
  ZoomWithFactor(fCpp2.documentView->PreviousZoomFactor(fZoomFactor), centre);
}

void MyDocumentView::ZoomInRect(const ViewRect& r) {
  if (!fClipView || !fCpp2.documentView) return;
  const double cw = fClipView->Bounds().width, ch = fClipView->Bounds().height;
  if (!(cw > 0) || !(ch > 0) || !(r.width > 0) || !(r.height > 0)) return;
  const double z = fZoomFactor * std::min(cw / r.width, ch / r.height);
  const double u = z > fZoomFactor ? std::min(fCpp2.documentView->NextZoomFactor(z), z)
                                   : std::max(fCpp2.documentView->PreviousZoomFactor(z), z);
  if (u == fZoomFactor || !std::isfinite(u)) return;
  ZoomWithFactor(u, PointToDocument(Vector2(r.x + r.width / 2, r.y + r.height / 2)));
}

}  // namespace Platform
