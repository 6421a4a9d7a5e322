// Branch-local definitions of the document view's navigation that the navigator uses.
#include <cmath>

#include "CenteringClipView.h"
#include "MyDocumentView.h"
#include "MyWindowController.h"
#include "PanelLinks.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace Platform {

// Only a strictly larger step counts, so without a document view, or with no step above the
// current zoom, the answer is false.
bool MyDocumentView::CanZoomIn() const {
  return fCpp2.documentView && fCpp2.documentView->NextZoomFactor(fZoomFactor) > fZoomFactor;
}

bool MyDocumentView::CanZoomOut() const {
  return fCpp2.documentView && fCpp2.documentView->PreviousZoomFactor(fZoomFactor) < fZoomFactor;
}

// The centre is given in document points because they don't depend on the zoom. It is converted
// only after the new factor and coordinate system are set; converted earlier, it would scroll to a
// position at the old scale.
void MyDocumentView::ZoomWithFactor(double zoom, const Vector2& documentCenter) {
  fZoomFactor = zoom;
  SetupCoordinateSystem();
  CenterViewPoint(PointToView(documentCenter));
  if (fController) fController->SynchronizeWindowTitleWithDocumentName();
}

void MyDocumentView::ZoomInPoint(const Vector2& viewPoint) {
  // The argument is converted before ZoomWithFactor changes fZoomFactor, so the point is read at
  // the old zoom.
  if (CanZoomIn()) ZoomWithFactor(fCpp2.documentView->NextZoomFactor(fZoomFactor), PointToDocument(viewPoint));
}

// The given point is ignored: the middle of the clip view stays put. Without a clip view the
// document's origin is used.
void MyDocumentView::ZoomOutPoint(const Vector2&) {
  if (!CanZoomOut()) return;
  Vector2 centre(0, 0);
  if (fClipView) {
    const ViewRect b = fClipView->Bounds();
    centre = PointToDocument(Vector2(b.x + b.width / 2, b.y + b.height / 2));
  }
  ZoomWithFactor(fCpp2.documentView->PreviousZoomFactor(fZoomFactor), centre);
}

void MyDocumentView::NavZoomIn() { ZoomInPoint(PointToView(DocumentCenterPoint())); }
void MyDocumentView::NavZoomOut() { ZoomOutPoint(PointToView(DocumentCenterPoint())); }
void MyDocumentView::NavZoom(double zoom) { ZoomWithFactor(zoom, DocumentCenterPoint()); }
void MyDocumentView::NavPan(const Vector2& documentCenter) { ZoomWithFactor(fZoomFactor, documentCenter); }

void MyDocumentView::CenterViewPoint(const Vector2& p) {
  if (fClipView) {
    const ViewRect b = fClipView->Bounds();
    // ScrollToPoint takes the top left corner, hence the half sizes: p.x 500 in a width of 301
    // gives 349.5, rounded to 350.
    fClipView->ScrollToPoint(Vector2(std::round(p.x - b.width / 2), std::round(p.y - b.height / 2)));
  }
  UpdateRulers();
  Navigator().UpdateMasterPosition();
}

// Only the visible part of the page counts, so DocumentCenterPoint ignores the grey around it.
// Without a root or view, the rectangle is empty and the centre (0, 0).
Rect2 MyDocumentView::NavVisibleRect() const {
  const CocoaViewBaseCPP& cpp = Cpp();
  if (!cpp.documentRoot || !cpp.view) return Rect2(0, 0, 0, 0);
  const ViewRect page = RectToView(cpp.documentRoot->GetRect());
  return RectToDocument(Intersection(page, VisibleRect()));
}

Vector2 MyDocumentView::DocumentCenterPoint() const {
  const Rect2 r = NavVisibleRect();
  return Vector2((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
}

}  // namespace Platform
