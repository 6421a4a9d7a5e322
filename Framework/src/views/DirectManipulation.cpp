// The document view's mouse and keyboard operations: hit testing, nudges, item drags
// with one undo step, rubber-band selection, the zoom steps, the actual-pixels zoom and
// the projection names of the selected maps for the projection menus.
#include <algorithm>
#include <cmath>
#include <set>

#include "ErrorMessages.h"
#include "FrameworkUtils.h"
#include "MapSettings.h"
#include "ModelTransaction.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"
#include "VrmPageItem.h"

namespace {

// Takes the bounds in either order, edges included: 5 lies between 10 and 0. A NaN value is never
// between.
bool Between(double v, double a, double b) { return std::min(a, b) <= v && v <= std::max(a, b); }

}  // namespace

// Children are tried from index 0 upwards and the first hit wins, so among overlapping items the
// lowest index is picked. Only direct children are tested.
std::shared_ptr<ModelObject> VrmDocumentView::HitTest(std::shared_ptr<ModelObject> container, Vector2 point) const {
  if (!container) return nullptr;
  for (unsigned i = 0; i < container->Children(); ++i) {
    const std::shared_ptr<ModelObject> child = container->GetChild(i);
    const std::shared_ptr<IVrmPageItem> item = QueryInterface<IVrmPageItem>(child);
    if (!item) continue;
    const Rect2 r = item->GetDrawRect();
    // The rectangle test comes first, so an item's own HitTest isn't asked about points outside
    // its draw rectangle.
    if (Between(point.x, r.x0, r.x1) && Between(point.y, r.y0, r.y1) && item->HitTest(point)) return child;
  }
  return nullptr;
}

void VrmDocumentView::NudgeAction(int dx, int dy) {
  Objects selection;
  GetSelectedObjects(selection);
  if (selection.empty()) return;
  // An offset, so whatever translation the mapping has cancels.
  const Vector2 to = ViewPointToDocument(Vector2(dx, dy)), from = ViewPointToDocument(Vector2(0, 0));
  // With a mapping that halves and adds 100, dx = 1 maps to 100.5 and 0 to 100, so the items move
  // by 0.5.
  fController->DoTranslate(selection, Vector2(to.x - from.x, to.y - from.y), false);
}

// The offset counts from the start of the drag, not from the previous event. Offsets of 5 and then
// 8 with undoPrevious leave the items 8 away, not 13, because the first move is undone before the
// second is made. This also leaves one undo step for the whole drag.
void VrmDocumentView::DragSelectedHelper(Vector2 offset, bool undoPrevious) {
  const std::shared_ptr<Model> model = GetModel();
  if (!model) return;
  const std::shared_ptr<ModelTransactionManager> transactions = model->GetTransactionManager();
  // Only the previous event's own move is taken back: after a failed move the newest
  // undo step belongs to something else.
  if (undoPrevious && fDragMoveMade && transactions->CanUndo()) transactions->Undo();
  // Cleared before the early return below, so that an empty selection can't leave the flag set for
  // a move already taken back.
  fDragMoveMade = false;
  Objects selection;
  GetSelectedObjects(selection);
  if (selection.empty()) return;
  fDragMoveMade = fController->DoTranslate(selection, offset, true);
}

void VrmDocumentView::EnforcePageItemsWithinDocumentBoundsHelper() {
  // The flag is copied and cleared before any return, so the next drag can't undo this one's move.
  const bool moved = fDragMoveMade;
  fDragMoveMade = false;
  if (!fController->AnyObjectsOutsideDocumentBoundary()) return;
  ErrorMessages::Pending::Post(DocumentController::GetObjectsOutsideDocumentBoundaryErrorString());
  const std::shared_ptr<Model> model = GetModel();
  if (!model) return;
  const std::shared_ptr<ModelTransactionManager> transactions = model->GetTransactionManager();
  if (moved && transactions->CanUndo()) transactions->Undo();
  // Undoing makes the rejected move available to redo, which would put the objects outside the
  // bounds again.
  transactions->ClearRedoHistory();
}

void VrmDocumentView::StartSelectionRectDragHelper() { GetSelectedObjects(fSavedSelection); }

// The wanted set is rebuilt for each rectangle from the selection saved at the start, so items the
// rectangle has left are dropped again while those selected before the drag stay. With A saved and
// the rectangle moving from B to C, the set goes from A and B to A and C: C is selected and B
// deselected.
void VrmDocumentView::SelectionRectDragHelper(Rect2 rect) {
  std::set<std::shared_ptr<ModelObject>> wanted(fSavedSelection.begin(), fSavedSelection.end());
  if (const std::shared_ptr<ModelObject> group = VrmDocumentUtils::GetEnclosingGroupOf(GetModel()))
    for (unsigned i = 0; i < group->Children(); ++i) {
      const std::shared_ptr<ModelObject> child = group->GetChild(i);
      const std::shared_ptr<IVrmPageItem> item = QueryInterface<IVrmPageItem>(child);
      if (item && item->GetDrawRect().Intersects(rect)) wanted.insert(child);
    }
  // Select and Deselect receive only the differences, so objects whose state doesn't change are in
  // neither list.
  Objects add;
  for (const std::shared_ptr<ModelObject>& object : wanted)
    if (!IsSelected(object)) add.push_back(object);
  Select(add);
  Objects selection, remove;
  GetSelectedObjects(selection);
  for (const std::shared_ptr<ModelObject>& object : selection)
    if (!wanted.count(object)) remove.push_back(object);
  Deselect(remove);
}

// Also releases the shared pointers that kept the saved objects alive during the drag.
void VrmDocumentView::EndSelectionRectDragHelper() { fSavedSelection.clear(); }

// The steps must be ascending and not empty, as lower_bound and back() rely on it. With steps 1, 2
// and 4, a zoom of 1.5 gives 2, 2 gives 4, and both 4 and 5 give 4.
double VrmDocumentView::NextZoomFactor(double zoom) const {
  const auto it = std::lower_bound(fZoomSteps.begin(), fZoomSteps.end(), zoom);
  if (it == fZoomSteps.end()) return fZoomSteps.back();
  if (*it != zoom) return *it;
  return it + 1 == fZoomSteps.end() ? *it : *(it + 1);
}

// lower_bound finds the first step not below the zoom, so the one before it is the answer whether
// or not the zoom is itself a step. With steps 1, 2 and 4, both 3 and 4 give 2, 5 gives 4, and 1
// or less gives 1.
double VrmDocumentView::PreviousZoomFactor(double zoom) const {
  const auto it = std::lower_bound(fZoomSteps.begin(), fZoomSteps.end(), zoom);
  if (it == fZoomSteps.end()) return fZoomSteps.back();
  return it == fZoomSteps.begin() ? *it : *(it - 1);
}

// Selected items that report a resolution must agree on it exactly; the others are skipped. The
// centre is that of the last reporting item. It may already be written when a later item
// disagrees, so it counts only when the result is true, whereas zoom is written only on success.
bool VrmDocumentView::ActualPixelsOfSelectedObjectHelper(double* zoom, Vector2* centre) const {
  bool found = false;
  double resolution = 0;
  for (const std::shared_ptr<ModelObject>& object : GetSelection()) {
    const std::shared_ptr<IVrmPageItem> item = QueryInterface<IVrmPageItem>(object);
    double r = 0;
    if (!item || !item->GetActualPixelsZoomResolution(r)) continue;
    // A NaN resolution, even the first, gives no zoom.
    if (std::isnan(r) || (found && r != resolution)) return false;
    found = true;
    resolution = r;
    if (centre) {
      const Rect2 d = item->GetDrawRect();
      *centre = Vector2((d.x0 + d.x1) / 2, (d.y0 + d.y1) / 2);
    }
  }
  if (!found) return false;
  // A resolution of 4 on a screen with 2 pixels a point gives a zoom of 2.
  if (zoom) *zoom = resolution / FrameworkUtils::GetWorkingScreenPixelsPerPoint();
  return true;
}

// Adds to the set without clearing it, and maps that share a projection yield one name. The
// any_cast throws if the projection setting holds anything but a UTF8String.
void VrmDocumentView::GetFullNamesOfSelectedProjections(std::set<UTF8String>& names) const {
  for (const std::shared_ptr<ModelObject>& object : GetSelection())
    if (const std::shared_ptr<MapSettings::Class> map = QueryInterface<MapSettings::Class>(object))
      names.insert(boost::any_cast<UTF8String>(map->Get(MapSettings::Projection)));
}
