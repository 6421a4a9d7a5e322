/*
 * Turns mouse events on a document view into scrolling by hand, selecting and moving objects, and
 * zooming. A press stores its point and mode, drags work from that stored point, and the release
 * finishes the action and resets the flags. Drag rectangles are kept in view coordinates and
 * converted only when the document is asked; the hand tool works in window coordinates instead.
 * While a band is visible, its old and new areas are invalidated and DrawRect paints it. The
 * selection tool also holds back change-count notifications from press to release, so its Suspend
 * and Resume must stay paired.
 */
#include "MouseTools.h"

#include <cmath>

#include "CenteringClipView.h"
#include "MyDocumentView.h"
#include "MyWindowController.h"
#include "NotificationManager.h"
#include "PostedFailures.h"
#include "VrmDocumentView.h"

namespace Platform {
namespace {

// Suspend and Resume must be given this same name to match.
const char* const kManageChangeCounts = "manageChangeCounts";

// The rectangle spanned by two points, origin at the smaller coordinates.
ViewRect Spanned(const Vector2& a, const Vector2& b) {
  // A drag may run in any direction: (30, 10) and (12, 40) give origin (12, 10) and size 18 x 30.
  return ViewRect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

ViewRect Grown(const ViewRect& r, double by) {
  return ViewRect{r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// A 1-unit grey outline without antialiasing, over an optional fill.
void DrawBand(cairo_t* cr, const ViewRect& r, bool fill) {
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (fill) {
    cairo_set_source_rgba(cr, 0.7, 0.84, 1, 0.05);  // the selected-text colour
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_set_line_width(cr, 1);
  // At a scale of 1 the half-unit shift centres the line on a row of pixels. It also puts the
  // right and bottom edges just outside the rectangle, which the wider invalidated area covers.
  cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.width, r.height);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace

bool AutoscrollClipView(CenteringClipView& clip, const Vector2& p) {
  const ViewRect b = clip.Bounds();
  const auto outside = [](double v, double lo, double extent) {
    // The signed distance past the nearer edge: for a range of 100 to 300, 90 gives -10, 320 gives
    // 20 and 200 gives 0. The view then scrolls by that distance.
    return v < lo ? v - lo : v > lo + extent ? v - (lo + extent) : 0;
  };
  const double dx = outside(p.x, b.x, b.width), dy = outside(p.y, b.y, b.height);
  if (dx == 0 && dy == 0) return false;
  clip.ScrollToPoint(Vector2(b.x + dx, b.y + dy));
  // The bounds are read again because a requested scroll need not move the view; true means that
  // it did.
  const ViewRect after = clip.Bounds();
  return after.x != b.x || after.y != b.y;
}

// The view is read at once and must not be null. The clip view may be null, and the tools check
// for that before using it.
MDVTool::MDVTool(MyDocumentView* v) : view(v), cpp(&v->Cpp2()), cv(v->ClipView()) {}

Vector2 MDVTool::ViewPoint(const InputEvent& event) const { return view->ConvertFromWindow(event.location); }

void MDVTool::ReflectScrolledClipView() const {
  if (MyWindowController* controller = view->WindowController()) controller->ScrollContentDidChange();
}

void MDVTool::AutoscrollWhileDown(bool mouseIsDown) {
  if (!mouseIsDown || !cv) return;
  const InputEvent event = CurrentEvent();
  if (event.kind != InputEvent::kMouseDragged) return;
  if (!AutoscrollClipView(*cv, ViewPoint(event))) return;
  ReflectScrolledClipView();
  // The pointer may be at rest, but the document has moved under it. Sending the same event again
  // converts its window location to a new view point, so the drag keeps up with the scroll.
  MouseDragged(event);
}

// ---------------------------------------------------------------------------
// Hand

UTF8String MDVHandTool::CurrentCursor() const {
  return UTF8String(mouseIsDown ? "closedHandCursor" : "openHandCursor");
}

void MDVHandTool::MouseDown(const InputEvent& event) {
  // Kept in window coordinates, which scrolling does not shift as it would a point in the view.
  clickPoint = event.location;
  originalOrigin = cv ? Vector2(cv->Bounds().x, cv->Bounds().y) : Vector2(0, 0);
  mouseIsDown = true;
  view->InvalidateToolCursor();
}

void MDVHandTool::MouseDragged(const InputEvent& event) {
  if (!cv) return;
  // Window points run down like the view's, so the document follows the hand on both
  // axes with the same sign; always measured from the press.
  const Vector2 d(clickPoint.x - event.location.x, clickPoint.y - event.location.y);
  // With an origin of 50 and a press at 200, dragging to 180 asks for 70. Starting from the stored
  // origin each time means that movement cut off at the document's edge does not add up.
  const ViewRect wanted{originalOrigin.x + d.x, originalOrigin.y + d.y, cv->Bounds().width, cv->Bounds().height};
  const ViewRect constrained = cv->ConstrainBoundsRect(wanted);
  cv->ScrollToPoint(Vector2(constrained.x, constrained.y));
  ReflectScrolledClipView();
}

void MDVHandTool::MouseUp(const InputEvent&) {
  mouseIsDown = false;
  view->InvalidateToolCursor();
}

// ---------------------------------------------------------------------------
// Selection

MDVSelectionTool::~MDVSelectionTool() {
  // A tool destroyed in mid-press sees no MouseUp, so the notifications suspended by MouseDown are
  // resumed here.
  if (mouseIsDown) NotificationManager::Global().Resume(kManageChangeCounts);
}

void MDVSelectionTool::MouseDown(const InputEvent& event) {
  ErrorMessages::Pending::PostFailuresOf([&] {
    mouseDownPoint = ViewPoint(event);
    // A press outside the view leaves mouseIsDown false, so nothing is suspended and MouseUp has
    // nothing to resume.
    if (!view->Bounds().Contains(mouseDownPoint)) return;
    VrmDocumentView* dv = cpp->documentView.get();
    if (!dv) return;
    // Set together with Suspend and before any selecting, so that MouseUp or the destructor
    // resumes even if a later step fails.
    mouseIsDown = true;
    NotificationManager::Global().Suspend(kManageChangeCounts);
    const bool extend = event.modifiers & (kCommandKeyMask | kShiftKeyMask);
    const std::shared_ptr<ModelObject> hit =
        dv->HitTest(view->Cpp().enclosingGroup, view->PointToDocument(mouseDownPoint));
    if (!hit) {
      // Command or Shift keeps the present selection while a new band is dragged.
      if (!extend) dv->DeselectAll();
      draggingSelectionRect = true;
      dv->StartSelectionRectDragHelper();
    } else if (extend) {
      // With a modifier the press toggles the object and starts no drag.
      if (dv->IsSelected(hit))
        dv->Deselect(hit);
      else
        dv->Select(hit);
    } else {
      // Pressing an object that is already selected leaves the selection alone, so several objects
      // can be dragged together.
      if (!dv->IsSelected(hit)) {
        dv->DeselectAll();
        dv->Select(hit);
      }
      dragAlreadyIssuedTransaction = false;
      draggingPageItem = true;
    }
  });
}

void MDVSelectionTool::MouseDragged(const InputEvent& event) {
  ErrorMessages::Pending::PostFailuresOf([&] {
    mouseDragPoint = ViewPoint(event);
    VrmDocumentView* dv = cpp->documentView.get();
    if (!dv) return;
    if (draggingPageItem) {
      // The offset is the total since the press, not the last step: from (10, 10), drags to (25,
      // 12) and (30, 12) pass (15, 2) and then (20, 2). The flag is false for the first call of a
      // drag and true afterwards.
      const Vector2 from = view->PointToDocument(mouseDownPoint), to = view->PointToDocument(mouseDragPoint);
      dv->DragSelectedHelper(Vector2(to.x - from.x, to.y - from.y), dragAlreadyIssuedTransaction);
      dragAlreadyIssuedTransaction = true;
    }
    if (draggingSelectionRect) {
      // The old band must be invalidated before it is overwritten, or its outline could stay on
      // screen.
      if (selectionDragRectVisible) InvalSelectionDragRect();
      selectionDragRect = Spanned(mouseDownPoint, mouseDragPoint);
      selectionDragRectVisible = true;
      InvalSelectionDragRect();
      dv->SelectionRectDragHelper(view->RectToDocument(selectionDragRect));
    }
  });
}

void MDVSelectionTool::MouseUp(const InputEvent&) {
  ErrorMessages::Pending::PostFailuresOf([&] {
    // Comes before the document view is looked at, so the notifications resume even if that view
    // is gone.
    if (mouseIsDown) NotificationManager::Global().Resume(kManageChangeCounts);
    VrmDocumentView* dv = cpp->documentView.get();
    if (dv && draggingSelectionRect) dv->EndSelectionRectDragHelper();
    if (selectionDragRectVisible) InvalSelectionDragRect();
    // The press alone sets draggingPageItem, so this also runs after a plain click on an object.
    if (dv && draggingPageItem) dv->EnforcePageItemsWithinDocumentBoundsHelper();
  });
  // Reset outside the wrapped block, so a failure caught there cannot leave the tool in a drag or
  // make the destructor resume twice.
  mouseIsDown = draggingPageItem = draggingSelectionRect = selectionDragRectVisible = false;
}

void MDVSelectionTool::InvalSelectionDragRect() const { view->SetNeedsDisplayInRect(Grown(selectionDragRect, 3)); }

void MDVSelectionTool::DrawRect(cairo_t* cr, const ViewRect&) {
  if (selectionDragRectVisible) DrawBand(cr, selectionDragRect, true);
}

// ---------------------------------------------------------------------------
// Zoom

UTF8String MDVZoomTool::CurrentCursor() const {
  if (modifierDown) return UTF8String(view->CanZoomOut() ? kZoomOutCursor : kZoomCannotCursor);
  return UTF8String(view->CanZoomIn() ? kZoomInCursor : kZoomCannotCursor);
}

void MDVZoomTool::MouseDown(const InputEvent& event) {
  mouseDownPoint = ViewPoint(event);
  if (!view->Bounds().Contains(mouseDownPoint)) return;
  mouseIsDown = true;
  // Option at the press decides the direction: FlagsChanged is ignored until the release.
  modifierDown = event.modifiers & kOptionKeyMask;
  view->InvalidateToolCursor();
}

void MDVZoomTool::MouseDragged(const InputEvent& event) {
  // A press with Option draws no band and always ends as a zoom out at its point.
  if (modifierDown || !mouseIsDown) return;
  draggingZoomRect = true;
  mouseDragPoint = ViewPoint(event);
  if (zoomDragRectVisible) InvalZoomDragRect();
  zoomDragRect = Spanned(mouseDownPoint, mouseDragPoint);
  zoomDragRectVisible = true;
  InvalZoomDragRect();
}

void MDVZoomTool::MouseUp(const InputEvent& event) {
  if (mouseIsDown) {
    // One side over 3 units is enough: 2 x 40 zooms to the rectangle, while 2 x 3 counts as a
    // click and zooms at the press point.
    if (draggingZoomRect && (zoomDragRect.width > 3 || zoomDragRect.height > 3))
      view->ZoomInRect(zoomDragRect);
    else if (modifierDown)
      view->ZoomOutPoint(mouseDownPoint);
    else
      view->ZoomInPoint(mouseDownPoint);
  }
  if (zoomDragRectVisible) InvalZoomDragRect();
  draggingZoomRect = mouseIsDown = zoomDragRectVisible = false;
  // Option may have changed while FlagsChanged was being ignored, so the release event brings the
  // cursor up to date.
  modifierDown = event.modifiers & kOptionKeyMask;
  view->InvalidateToolCursor();
}

void MDVZoomTool::FlagsChanged(const InputEvent& event) {
  if (mouseIsDown) return;
  modifierDown = event.modifiers & kOptionKeyMask;
  view->InvalidateToolCursor();
}

void MDVZoomTool::InvalZoomDragRect() const { view->SetNeedsDisplayInRect(Grown(zoomDragRect, 3)); }

void MDVZoomTool::DrawRect(cairo_t* cr, const ViewRect&) {
  if (zoomDragRectVisible) DrawBand(cr, zoomDragRect, false);
}

}  // namespace Platform
