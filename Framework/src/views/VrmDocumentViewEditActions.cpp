// The Edit menu's commands of the document view: undo and redo, the clipboard, delete
// and the selection.
#include "DocumentViewActionGroups.h"
#include "Model.h"
#include "ModelTransaction.h"
#include "VrmDocumentView.h"

namespace {

typedef VrmDocumentView::Objects Objects;

// Answers null for a view without a model, which the checks below turn into "cannot undo" and
// "cannot redo".
std::shared_ptr<ModelTransactionManager> TransactionsOf(const std::shared_ptr<Model>& model) {
  return model ? model->GetTransactionManager() : nullptr;
}

bool CanUndo(const VrmDocumentView& view) {
  const auto transactions = TransactionsOf(view.GetModel());
  return transactions && transactions->CanUndo();
}

void Undo(VrmDocumentView& view) {
  // CanUndo also proves that the manager is not null, so the second call can be dereferenced. Redo
  // relies on CanRedo in the same way.
  if (CanUndo(view)) TransactionsOf(view.GetModel())->Undo();
}

bool CanRedo(const VrmDocumentView& view) {
  const auto transactions = TransactionsOf(view.GetModel());
  return transactions && transactions->CanRedo();
}

void Redo(VrmDocumentView& view) {
  if (CanRedo(view)) TransactionsOf(view.GetModel())->Redo();
}

bool AnySelected(const VrmDocumentView& view) { return view.NumberOfSelectedObjects() > 0; }

// The selection is copied before DeselectAll, because the view's own list no longer holds the
// objects afterwards. Deselecting first keeps the view from selecting objects that are being
// removed.
void Cut(VrmDocumentView& view) {
  Objects selection;
  view.GetSelectedObjects(selection);
  view.DeselectAll();
  view.GetController().DoCut(selection);
}

void Copy(VrmDocumentView& view) {
  Objects selection;
  view.GetSelectedObjects(selection);
  view.GetController().Copy(selection);
}

void Paste(VrmDocumentView& view) {
  Objects selection, pasted;
  view.GetSelectedObjects(selection);
  view.DeselectAll();
  // A successful paste leaves the pasted objects selected; otherwise the selection saved above
  // comes back.
  view.Select(view.GetController().DoPaste(pasted) ? pasted : selection);
}

void Delete(VrmDocumentView& view) {
  Objects selection;
  view.GetSelectedObjects(selection);
  view.DeselectAll();
  // A refused delete leaves the objects in place, so they are selected again.
  if (!view.GetController().DoDelete(selection)) view.Select(selection);
}

bool Always(const VrmDocumentView&) { return true; }

// Takes the children of the controller's enclosing group, so the command follows the group being
// worked in.
void SelectAll(VrmDocumentView& view) {
  Objects children;
  view.GetController().GetEnclosingGroup()->GetAllChildren(children);
  view.Select(children);
}

// The lambdas capture nothing and therefore convert to plain function pointers like the other
// entries. The check for paste asks a static function and does not depend on the view.
const ViewActions::Action kActions[] = {
    {"undo:", &CanUndo, &Undo},
    {"redo:", &CanRedo, &Redo},
    {"cut:", &AnySelected, &Cut},
    {"copy:", &AnySelected, &Copy},
    {"paste:", [](const VrmDocumentView&) { return DocumentController::CanPaste(); }, &Paste},
    {"delete:", &AnySelected, &Delete},
    {"selectAll:", &Always, &SelectAll},
    {"deselectAll:", &Always, [](VrmDocumentView& view) { view.DeselectAll(); }},
};

}  // namespace

std::span<const ViewActions::Action> ViewActions::EditActions() { return kActions; }

VRM_VIEW_ACTION_FORWARDS(Undo, ViewActions::EditActions, "undo:")
VRM_VIEW_ACTION_FORWARDS(Redo, ViewActions::EditActions, "redo:")
VRM_VIEW_ACTION_FORWARDS(Cut, ViewActions::EditActions, "cut:")
VRM_VIEW_ACTION_FORWARDS(Copy, ViewActions::EditActions, "copy:")
VRM_VIEW_ACTION_FORWARDS(Paste, ViewActions::EditActions, "paste:")
VRM_VIEW_ACTION_FORWARDS(Delete, ViewActions::EditActions, "delete:")
VRM_VIEW_ACTION_FORWARDS(SelectAll, ViewActions::EditActions, "selectAll:")
VRM_VIEW_ACTION_FORWARDS(DeselectAll, ViewActions::EditActions, "deselectAll:")
