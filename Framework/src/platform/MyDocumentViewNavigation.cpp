// The document view's navigation: zoom steps and every way of changing the zoom,
// centring the visible area, the rulers and page-boundaries toggles, the navigator's
// master as the window gains and loses focus, and the view and window positions the
// document remembers.
#include <algorithm>
#include <cmath>

#include "CenteringClipView.h"
#include "FrameworkUtils.h"
#include "MyDocumentView.h"
#include "MyWindowController.h"
#include "PanelLinks.h"
#include "PostedFailures.h"
#include "ScreenGeometry.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace Platform {

namespace {

// Nearest whole number, halves away from zero.
double RoundHalfAway(double v) { return std::round(v); }

// Rejects zero, negative, infinite and NaN values, so sizes that pass can be divided by.
bool PositiveExtent(double v) { return std::isfinite(v) && v > 0; }

// A stored zoom that no step or fit in window could have given is taken as damaged.
bool UsableStoredZoom(double zoom) { return std::isfinite(zoom) && zoom >= 1e-4 && zoom <= 1e4; }

ScreenRect ToScreenRect(const ViewRect& r) { return ScreenRect{r.x, r.y, r.width, r.height}; }

}  // namespace

// ---------------------------------------------------------------------------
// Zoom

bool MyDocumentView::CanZoomIn() const {
  const auto& view = fCpp2.documentView;
  // A next step that is not larger than the present zoom counts as the end of the range;
  // CanZoomOut mirrors this.
  return view && view->NextZoomFactor(fZoomFactor) > fZoomFactor;
}

bool MyDocumentView::CanZoomOut() const {
  const auto& view = fCpp2.documentView;
  return view && view->PreviousZoomFactor(fZoomFactor) < fZoomFactor;
}

// The zoom commands end here. The centre has to be a document point, because a view point taken at
// the old zoom would mean another place after the change.
void MyDocumentView::ZoomWithFactor(double zoom, const Vector2& documentCenter) {
  fZoomFactor = zoom;
  // Must come before the centring: PointToView has to convert with the new zoom.
  SetupCoordinateSystem();
  CenterViewPoint(PointToView(documentCenter));
  if (fController) fController->SynchronizeWindowTitleWithDocumentName();
}

void MyDocumentView::ZoomInPoint(const Vector2& viewPoint) {
  if (!CanZoomIn()) return;
  // The clicked point is converted while the old zoom still holds, then becomes the middle of the
  // window.
  ZoomWithFactor(fCpp2.documentView->NextZoomFactor(fZoomFactor), PointToDocument(viewPoint));
}

void MyDocumentView::ZoomOutPoint(const Vector2&) {
  if (!CanZoomOut()) return;
  // Zooming out keeps the middle of the visible area, wherever the click was.
  Vector2 centre(0, 0);
  if (fClipView) {
    const ViewRect v = VisibleRect();
    centre = PointToDocument(Vector2(v.x + v.width / 2, v.y + v.height / 2));
  }
  ZoomWithFactor(fCpp2.documentView->PreviousZoomFactor(fZoomFactor), centre);
}

void MyDocumentView::ZoomInRect(const ViewRect& r) {
  if (!fClipView || !fCpp2.documentView) return;
  const double cw = fClipView->Bounds().width, ch = fClipView->Bounds().height;
  if (!PositiveExtent(cw) || !PositiveExtent(ch) || !PositiveExtent(r.width) || !PositiveExtent(r.height)) return;
  // Takes the smaller of the two ratios so that the whole rectangle fits. For a clip of 800 by 600
  // and a rectangle of 200 by 100, 1.33 is not above 2, so the width decides: 800 / 200 = 4 times
  // the present zoom, where the height would have allowed 6.
  const double z = fZoomFactor * (cw / ch > r.width / r.height ? ch / r.height : cw / r.width);
  if (!PositiveExtent(z)) return;
  const VrmDocumentView& view = *fCpp2.documentView;
  // The exact fit is kept unless the step function returns a value short of it, which then acts as
  // the limit: if z is 10 and NextZoomFactor(10) gives 8, u is 8. Zooming out works the same way
  // with max.
  const double u = z > fZoomFactor ? std::min(view.NextZoomFactor(z), z) : std::max(view.PreviousZoomFactor(z), z);
  // An unchanged zoom ends the command without moving the view either.
  if (u == fZoomFactor) return;
  ZoomWithFactor(u, PointToDocument(Vector2(r.x + r.width / 2, r.y + r.height / 2)));
}

// ZoomInPoint expects a view point and turns it back into a document point, hence the conversion
// here.
void MyDocumentView::NavZoomIn() { ZoomInPoint(PointToView(DocumentCenterPoint())); }

void MyDocumentView::NavZoomOut() { ZoomOutPoint(PointToView(DocumentCenterPoint())); }

void MyDocumentView::NavZoom(double zoom) { ZoomWithFactor(zoom, DocumentCenterPoint()); }

// Panning is a zoom to the present factor, so it goes through the same steps as a real zoom.
void MyDocumentView::NavPan(const Vector2& documentCenter) { ZoomWithFactor(fZoomFactor, documentCenter); }

void MyDocumentView::ZoomIn() { NavZoomIn(); }

void MyDocumentView::ZoomOut() { NavZoomOut(); }

void MyDocumentView::FitInWindow() {
  ErrorMessages::Pending::PostFailuresOf([&] {
    const CocoaViewBaseCPP& cpp = Cpp();
    if (!fClipView || !cpp.documentRoot) return;
    const double s = FrameworkUtils::GetWorkingScreenScaledPixelsPerPoint();
    const Vector2 page = cpp.documentRoot->GetSize();
    const double cw = fClipView->Bounds().width, ch = fClipView->Bounds().height;
    // The tighter direction decides. With a clip of 900 by 600, a page of 600 by 800 and s = 1,
    // the ratios are 1.5 and 0.75, so z is 0.75.
    const double z = std::min(cw / (page.x * s), ch / (page.y * s));
    // A clip, page or scale without extent gives no zoom.
    if (!PositiveExtent(cw) || !PositiveExtent(ch) || !PositiveExtent(z)) return;
    ZoomWithFactor(z, Vector2(0, 0));
  });
}

void MyDocumentView::ActualSize() { ZoomWithFactor(1.0, DocumentCenterPoint()); }

void MyDocumentView::ActualPixelsOfSelectedObject() {
  double zoom = 0;
  Vector2 centre(0, 0);
  bool found = false;
  ErrorMessages::Pending::PostFailuresOf([&] {
    found = fCpp2.documentView && fCpp2.documentView->ActualPixelsOfSelectedObjectHelper(&zoom, &centre);
  });
  // found stays false when the helper throws, so a posted failure leaves zoom and position alone.
  if (found && PositiveExtent(zoom)) ZoomWithFactor(zoom, centre);
}

// ---------------------------------------------------------------------------
// Scrolling and the visible area

void MyDocumentView::CenterViewPoint(const Vector2& p) {
  if (fClipView) {
    const double bw = fClipView->Bounds().width, bh = fClipView->Bounds().height;
    // Rounding keeps the scroll origin on whole points: with p.x 500 and a width of 801 the origin
    // is 99.5, which becomes 100.
    const ViewRect proposed{RoundHalfAway(p.x - bw / 2), RoundHalfAway(p.y - bh / 2), bw, bh};
    const ViewRect constrained = fClipView->ConstrainBoundsRect(proposed);
    fClipView->ScrollToPoint(Vector2(constrained.x, constrained.y));
  }
  UpdateRulers();
}

// The part of the page that is on screen, in document coordinates. It is worked out in view
// points, where both rectangles are at hand, and converted back at the end. Without a document it
// is all zeros, which makes DocumentCenterPoint (0, 0).
Rect2 MyDocumentView::NavVisibleRect() const {
  const CocoaViewBaseCPP& cpp = Cpp();
  if (!cpp.documentRoot) return Rect2(0, 0, 0, 0);
  const ViewRect page = RectToView(cpp.documentRoot->GetRect());
  return RectToDocument(Intersection(page, VisibleRect()));
}

// The middle of the visible part of the page, not of the window: empty space beside the page does
// not count.
Vector2 MyDocumentView::DocumentCenterPoint() const {
  const Rect2 r = NavVisibleRect();
  return Vector2((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
}

// ---------------------------------------------------------------------------
// Rulers and page boundaries

void MyDocumentView::ToggleRulers() {
  fHasRulers = !fHasRulers;
  // The guard covers only the stored preference, so the rulers still change when saving it fails.
  ErrorMessages::Pending::PostFailuresOf([&] {
    if (fCpp2.documentView) fCpp2.documentView->SetHasRulersPref(fHasRulers);
  });
  if (fClipView) {
    // The new inset first, so that the clip view lets the page move clear of the rulers.
    fClipView->SetRulerInset(fHasRulers ? int(kRulerThickness) : 0);
    const ViewRect& b = fClipView->Bounds();
    // Showing the rulers lowers the scroll origin by one ruler thickness in both directions, which
    // shifts the page out from under them; hiding them adds the same amount back.
    const double d = fHasRulers ? -kRulerThickness : kRulerThickness;
    fClipView->ScrollToPoint(Vector2(b.x + d, b.y + d));
  }
  if (fController) fController->RepositionViews();
  UpdateRulers();
  SetNeedsDisplay(true);
}

void MyDocumentView::TogglePageBoundaries() {
  fDrawingPageBoundaries = !fDrawingPageBoundaries;
  ErrorMessages::Pending::PostFailuresOf([&] {
    if (fCpp2.documentView) fCpp2.documentView->SetDrawingPageBoundariesPref(fDrawingPageBoundaries);
  });
  SetNeedsDisplay(true);
  // The navigator is redrawn along with the view.
  Navigator().Invalidate();
}

// ---------------------------------------------------------------------------
// Window focus

void MyDocumentView::WindowDidBecomeMain() {
  // A view without a document does not become the navigator's master here.
  if (!fDocument) return;
  Navigator().SetMasterView(this);
  InvalidateSelectedObjects(false);
}

void MyDocumentView::WindowDidResignMain() {
  InvalidateSelectedObjects(false);
  Navigator().SetMasterView(nullptr);
}

void MyDocumentView::WindowDidBecomeKey() {
  Navigator().SetMasterView(this);
  InvalidateSelectedObjects(false);
}

void MyDocumentView::WindowDidResignKey() {
  InvalidateSelectedObjects(false);
  Navigator().SetMasterView(nullptr);
}

// ---------------------------------------------------------------------------
// Persisted positions

void MyDocumentView::PersistViewPosition() {
  ErrorMessages::Pending::PostFailuresOf([&] {
    // The centre is stored in document points, so it still means the same place when the window
    // reopens at another size.
    if (fCpp2.documentView) fCpp2.documentView->SetPersistedViewPosition(DocumentCenterPoint(), fZoomFactor);
  });
}

void MyDocumentView::RestorePersistedViewPosition() {
  ErrorMessages::Pending::PostFailuresOf([&] {
    Vector2 centre;
    double zoom = 0;
    // An unusable zoom discards the stored centre as well, and the view stays as it was.
    if (fCpp2.documentView && fCpp2.documentView->GetPersistedViewPosition(centre, zoom) && UsableStoredZoom(zoom))
      ZoomWithFactor(zoom, centre);
  });
}

void MyDocumentView::RestorePersistedWindowPosition() {
  ErrorMessages::Pending::PostFailuresOf([&] {
    if (!fCpp2.documentView || !fController) return;
    Rect2 stored;
    bool maximized = false;
    ScreenRect frame;
    if (fCpp2.documentView->GetPersistedWindowPosition(stored, maximized)) {
      // For a maximized window the stored rectangle is ignored and the present maximized one used,
      // so it fits a screen that has changed since.
      frame = maximized ? GetMaximizedWindowRect() : BestFitWindowRect(NSRectFromTopLeftBasedScreenRect2(stored));
    } else {
      const Vector2 page = Cpp().documentRoot ? Cpp().documentRoot->GetSize() : Vector2(0, 0);
      // Reached only when no position is stored, so a document that has one does not ask for a
      // cascade place.
      const Rect2 cascaded = CascadedWindowRect2(GetMaximizedWindowRect(), page, NextWindowCascadePlace());
      frame = BestFitWindowRect(NSRectFromTopLeftBasedScreenRect2(cascaded));
    }
    fController->SetWindowFrame(frame);
  });
}

void MyDocumentView::PersistWindowPosition(const ViewRect& screenFrame) {
  ErrorMessages::Pending::PostFailuresOf([&] {
    if (!fCpp2.documentView) return;
    const ScreenRect frame = ToScreenRect(screenFrame);
    // Stored in top-left based coordinates, which RestorePersistedWindowPosition converts back.
    // Maximized means exactly equal to the maximized rectangle at this moment: a window one point
    // smaller is stored as an ordinary one.
    fCpp2.documentView->SetPersistedWindowPosition(TopLeftBasedScreenRect2FromNSRect(frame),
                                                   frame == GetMaximizedWindowRect());
  });
}

}  // namespace Platform
