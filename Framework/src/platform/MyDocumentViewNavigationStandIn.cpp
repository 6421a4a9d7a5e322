// The document view's zoom and display commands that the menu actions call.
#include <algorithm>

#include "MyDocumentView.h"
#include "PostedFailures.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace Platform {

bool MyDocumentView::CanZoomIn() const {
  return fCpp2.documentView && fCpp2.documentView->NextZoomFactor(fZoomFactor) > fZoomFactor;
}

bool MyDocumentView::CanZoomOut() const {
  return fCpp2.documentView && fCpp2.documentView->PreviousZoomFactor(fZoomFactor) < fZoomFactor;
}

void MyDocumentView::ZoomIn() {
  if (CanZoomIn()) SetZoomFactor(fCpp2.documentView->NextZoomFactor(fZoomFactor));
}

void MyDocumentView::ZoomOut() {
  if (CanZoomOut()) SetZoomFactor(fCpp2.documentView->PreviousZoomFactor(fZoomFactor));
}

void MyDocumentView::FitInWindow() {
  const CocoaViewBaseCPP& cpp = Cpp();
  if (!cpp.documentRoot || !fCpp2.documentView) return;
  const Vector2 page = cpp.documentRoot->GetSize();
  const ViewRect visible = VisibleRect();
  if (!(page.x > 0) || !(page.y > 0)) return;
  const double fit = std::min(visible.width / page.x, visible.height / page.y) * fZoomFactor;
  if (fit > 0) SetZoomFactor(fit);
}

void MyDocumentView::ActualSize() { SetZoomFactor(1); }

void MyDocumentView::ActualPixelsOfSelectedObject() {
  double zoom = fZoomFactor;
  Vector2 centre(0, 0);
  if (fCpp2.documentView && fCpp2.documentView->ActualPixelsOfSelectedObjectHelper(&zoom, &centre))
    SetZoomFactor(zoom);
}

void MyDocumentView::ToggleRulers() {
  fHasRulers = !fHasRulers;
  ErrorMessages::Pending::PostFailuresOf([&] {
    if (fCpp2.documentView) fCpp2.documentView->SetHasRulersPref(fHasRulers);
  });
  SetNeedsDisplay(true);
  UpdateRulers();
}

void MyDocumentView::TogglePageBoundaries() {
  fDrawingPageBoundaries = !fDrawingPageBoundaries;
  ErrorMessages::Pending::PostFailuresOf([&] {
    if (fCpp2.documentView) fCpp2.documentView->SetDrawingPageBoundariesPref(fDrawingPageBoundaries);
  });
  SetNeedsDisplay(true);
}

}  // namespace Platform
