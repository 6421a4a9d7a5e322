/*
 * Carries out the undo, clipboard, delete, stacking and grouping commands of a document view, and
 * numbers the views of a model. Availability is answered from the selection, the controller's
 * paste check or the model's transaction manager, and edits go through the controller. Actions
 * that deselect first copy the selection beforehand, because the controller call still needs those
 * objects. A static set shared by the views records which instance numbers are taken.
 */
#include "VrmDocumentView.h"

#include <algorithm>

#include "Model.h"
#include "ModelTransaction.h"
#include "VrmDocument.h"

VrmDocumentView::InstanceSet VrmDocumentView::gViewInstanceSet;

bool VrmDocumentView::IsZoomStep(double zoom) {
  // Compares exactly, without a tolerance: 0.75 is a step, 0.7500001 is not.
  return std::find(kZoomSteps.begin(), kZoomSteps.end(), zoom) != kZoomSteps.end();
}

VrmDocumentView::VrmDocumentView(std::shared_ptr<Model> model, IPlatformView* platformView, double zoom)
    : VrmViewBase(model, platformView),
      fController(std::make_shared<DocumentController>(model)),
      fZoomSteps(kZoomSteps.begin(), kZoomSteps.end()),
      fZoom(zoom) {
  // Finds the first free number. The set sorts by model, then by number, so with 0, 1 and 3 taken
  // the loop stops at 3 and leaves n = 2.
  unsigned n = 0;
  for (auto it = gViewInstanceSet.lower_bound({model, 0}); it != gViewInstanceSet.end() && it->first == model; ++it) {
    if (it->second != n) break;
    ++n;
  }
  fInstanceNumber = n;
  // The entry holds a shared pointer, so it keeps the model alive until the destructor erases it.
  gViewInstanceSet.insert({model, n});
}

// Frees the number for a later view. The key is rebuilt from GetModel(), which must still return
// the model the constructor registered, or nothing is erased.
VrmDocumentView::~VrmDocumentView() { gViewInstanceSet.erase({GetModel(), fInstanceNumber}); }

// ---------------------------------------------------------------------------
// Edit actions

namespace {

std::shared_ptr<ModelTransactionManager> TransactionsOf(const std::shared_ptr<Model>& model) {
  // A view without a model yields no manager, and the undo and redo checks then answer false.
  return model ? model->GetTransactionManager() : nullptr;
}

}  // namespace

bool VrmDocumentView::CanUndoAction() const {
  const auto transactions = TransactionsOf(GetModel());
  return transactions && transactions->CanUndo();
}

void VrmDocumentView::UndoAction() {
  if (CanUndoAction()) TransactionsOf(GetModel())->Undo();
}

bool VrmDocumentView::CanRedoAction() const {
  const auto transactions = TransactionsOf(GetModel());
  return transactions && transactions->CanRedo();
}

void VrmDocumentView::RedoAction() {
  if (CanRedoAction()) TransactionsOf(GetModel())->Redo();
}

bool VrmDocumentView::CanCutAction() const { return NumberOfSelectedObjects() > 0; }

void VrmDocumentView::CutAction() {
  Objects selection;
  GetSelectedObjects(selection);
  DeselectAll();
  fController->DoCut(selection);
}

bool VrmDocumentView::CanCopyAction() const { return NumberOfSelectedObjects() > 0; }

void VrmDocumentView::CopyAction() {
  Objects selection;
  GetSelectedObjects(selection);
  fController->Copy(selection);
}

bool VrmDocumentView::CanPasteAction() const { return DocumentController::CanPaste(); }

void VrmDocumentView::PasteAction() {
  Objects selection, pasted;
  GetSelectedObjects(selection);
  DeselectAll();
  // After a successful paste the new objects are selected; otherwise the former selection comes
  // back.
  Select(fController->DoPaste(pasted) ? pasted : selection);
}

bool VrmDocumentView::CanDeleteAction() const { return NumberOfSelectedObjects() > 0; }

void VrmDocumentView::DeleteAction() {
  Objects selection;
  GetSelectedObjects(selection);
  DeselectAll();
  // A refused delete leaves the objects in place, so they are selected again.
  if (!fController->DoDelete(selection)) Select(selection);
}

void VrmDocumentView::SelectAllAction() {
  Objects children;
  fController->GetEnclosingGroup()->GetAllChildren(children);
  Select(children);
}

bool VrmDocumentView::CanBringToFrontAction() const { return NumberOfSelectedObjects() > 0; }
bool VrmDocumentView::CanSendToBackAction() const { return NumberOfSelectedObjects() > 0; }
bool VrmDocumentView::CanBringForwardAction() const { return NumberOfSelectedObjects() > 0; }
bool VrmDocumentView::CanSendBackwardAction() const { return NumberOfSelectedObjects() > 0; }

// Defines one stacking action per name: BringToFront gives BringToFrontAction, which calls
// DoBringToFront. The selection stays as it is, and its objects are invalidated only when the
// controller reports success.
#define VRM_ZORDER_ACTION(Name)                            \
  void VrmDocumentView::Name##Action() {                   \
    Objects selection;                                     \
    GetSelectedObjects(selection);                         \
    if (fController->Do##Name(selection)) InvalidateObjects(selection); \
  }
VRM_ZORDER_ACTION(BringToFront)
VRM_ZORDER_ACTION(SendToBack)
VRM_ZORDER_ACTION(BringForward)
VRM_ZORDER_ACTION(SendBackward)
#undef VRM_ZORDER_ACTION

bool VrmDocumentView::CanGroupAction() const { return NumberOfSelectedObjects() >= 2; }

void VrmDocumentView::GroupAction() {
  Objects selection;
  GetSelectedObjects(selection);
  DeselectAll();
  std::shared_ptr<ModelObject> group;
  if (fController->DoGroup(selection, group))
    Select(group);
  else
    Select(selection);
}

bool VrmDocumentView::CanUngroupAction() const {
  // Needed because the loop below would accept an empty selection.
  if (NumberOfSelectedObjects() == 0) return false;
  for (const std::shared_ptr<ModelObject>& object : GetSelection())
    if (object->GetClassID() != ClassID("Group")) return false;
  return true;
}

void VrmDocumentView::UngroupAction() {
  Objects selection, members;
  GetSelectedObjects(selection);
  DeselectAll();
  // DoUngroup fills members with the objects to select in place of the groups.
  Select(fController->DoUngroup(selection, members) ? members : selection);
}
