/*
 * Turns mouse, arrow and zoom events into calls on one VrmDocumentView. A press, its drags and its
 * release share fTracking, fDown and fDragEvents: MouseDown chooses between moving items and a
 * rubber band, MouseDragged follows that choice and MouseUp closes it. The change-count
 * notifications stay suspended from press to release, so each Suspend must be matched by one
 * Resume. Zoom changes after construction go through SetZoom, which rebuilds the view's matrices.
 */
#include "HeadlessDocumentWindow.h"

#include <exception>

#include "ErrorMessages.h"
#include "FrameworkUtils.h"
#include "GraphicsMatrix.h"
#include "NotificationManager.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

const char* const kManageChangeCounts = "manageChangeCounts";

// Runs an event handler, posting what it lets through.
template <class F>
void Handle(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
}

}  // namespace

// The page's middle is only the fallback centre; a stored position replaces it together with the
// zoom. The matrices are set last, once fZoom is final.
HeadlessDocumentWindow::HeadlessDocumentWindow(std::shared_ptr<Model> model) {
  fView = std::make_unique<VrmDocumentView>(model, this);
  const std::shared_ptr<IVrmDocument> document = model ? QueryInterface<IVrmDocument>(model->GetRootObject()) : nullptr;
  if (document) {
    const Rect2 page = document->GetRect();
    fCentre = Vector2((page.x0 + page.x1) / 2, (page.y0 + page.y1) / 2);
  }
  Vector2 centre;
  double zoom = 1;
  if (fView->GetPersistedViewPosition(centre, zoom)) {
    fCentre = centre;
    fZoom = zoom;
  }
  SetupCoordinateSystem();
}

// Closing in mid-drag still has to balance the press's Suspend. Storing the position goes through
// Handle because an exception leaving a destructor would end the program.
HeadlessDocumentWindow::~HeadlessDocumentWindow() {
  if (fTracking != kNone) NotificationManager::Global().Resume(kManageChangeCounts);
  Handle([&] { fView->SetPersistedViewPosition(fCentre, fZoom); });
}

void HeadlessDocumentWindow::SetupCoordinateSystem() {
  if (!fView) return;  // the view is still being made
  // The second matrix is the inverse of the first, so the zoom must not be 0: zoom 2 at 1.25
  // pixels per point gives 2.5 and 0.4.
  const double scale = fZoom * FrameworkUtils::GetWorkingScreenPixelsPerPoint();
  fView->SetCoordinateMatrices(GraphicsMatrix(scale, 0, 0, scale, 0, 0),
                               GraphicsMatrix(1 / scale, 0, 0, 1 / scale, 0, 0));
}

void HeadlessDocumentWindow::SetZoom(double zoom) {
  fZoom = zoom;
  SetupCoordinateSystem();
}

Vector2 HeadlessDocumentWindow::DocumentPoint(Vector2 viewPoint) const { return fView->ViewPointToDocument(viewPoint); }

void HeadlessDocumentWindow::MouseDown(Vector2 viewPoint, bool modifier) {
  // A second press without a release first finishes the earlier one, which keeps Suspend and
  // Resume paired.
  if (fTracking != kNone) MouseUp();
  NotificationManager::Global().Suspend(kManageChangeCounts);
  fTracking = kBand;
  fDragEvents = 0;
  fDragsItems = true;
  Handle([&] {
    fDown = DocumentPoint(viewPoint);
    const std::shared_ptr<ModelObject> hit =
        fView->HitTest(VrmDocumentUtils::GetEnclosingGroupOf(fView->GetModel()), fDown);
    if (!hit) {
      if (!modifier) fView->DeselectAll();
      fView->StartSelectionRectDragHelper();
      return;
    }
    fTracking = kItems;
    if (modifier && fView->IsSelected(hit)) {
      fView->Deselect(hit);
      fDragsItems = false;  // a click that deselects drags nothing
    } else if (modifier) {
      fView->Select(hit);
    } else if (!fView->IsSelected(hit)) {
      fView->DeselectAll();
      fView->Select(hit);
    }
  });
}

void HeadlessDocumentWindow::MouseDragged(Vector2 viewPoint) {
  if (fTracking == kNone) return;
  Handle([&] {
    const Vector2 p = DocumentPoint(viewPoint);
    if (fTracking == kBand) {
      fView->SelectionRectDragHelper(Rect2(fDown, p));
    } else if (fDragsItems) {
      // The offset is measured from the press, not from the previous event: a press at x 10
      // dragged to 15 and then 20 passes 5, then 10. The flag is false for the first move and true
      // afterwards.
      fView->DragSelectedHelper(Vector2(p.x - fDown.x, p.y - fDown.y), fDragEvents > 0);
      ++fDragEvents;
    }
  });
}

void HeadlessDocumentWindow::MouseUp() {
  if (fTracking == kNone) return;
  const Tracking tracking = fTracking;
  // Tracking is cleared before the view is called, and Resume stands outside Handle, so an error
  // in the view leaves neither a drag nor a suspension behind.
  fTracking = kNone;
  Handle([&] {
    if (tracking == kBand)
      fView->EndSelectionRectDragHelper();
    else if (fDragEvents > 0)
      fView->EnforcePageItemsWithinDocumentBoundsHelper();
  });
  fDragEvents = 0;
  NotificationManager::Global().Resume(kManageChangeCounts);
}

void HeadlessDocumentWindow::ArrowKey(Arrow key, bool shift) {
  const int step = shift ? 10 : 1;
  const int dx = key == kLeft ? -step : key == kRight ? step : 0;
  const int dy = key == kUp ? -step : key == kDown ? step : 0;
  Handle([&] { fView->NudgeAction(dx, dy); });
}

void HeadlessDocumentWindow::ZoomIn() { SetZoom(fView->NextZoomFactor(fZoom)); }

void HeadlessDocumentWindow::ZoomOut() { SetZoom(fView->PreviousZoomFactor(fZoom)); }

bool HeadlessDocumentWindow::CanActualPixels() const { return fView->ActualPixelsOfSelectedObjectHelper(nullptr, nullptr); }

void HeadlessDocumentWindow::ActualPixels() {
  double zoom = fZoom;
  Vector2 centre = fCentre;
  // The null pointers in CanActualPixels ask only whether there is an answer; here local copies
  // keep zoom and centre unchanged when there is none.
  if (!fView->ActualPixelsOfSelectedObjectHelper(&zoom, &centre)) return;
  fCentre = centre;
  SetZoom(zoom);
}

