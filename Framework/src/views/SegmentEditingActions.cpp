// The document view's vector-database editing commands: they hand the view's document
// and selection to the segment items' editing functions, whose errors reach the caller.
#include "SegmentEditingActions.h"

#include <memory>

#include "DBSegmentPageItem.h"
#include "ErrorMessages.h"
#include "VrmDocumentView.h"

void VrmDocumentView::ImportDatabaseForEdit(const UTF8String& path) { ::ImportDatabaseForEdit(GetModel(), path); }

// Without the leading :: the name would resolve to this member, which would then call itself
// without end.
void VrmDocumentView::ToggleClosedPathVisibility() { ::ToggleClosedPathVisibility(); }

// Accepts one or two objects, all of them segment items. One is enough because the join action
// closes a single segment.
bool VrmDocumentView::CanJoinSelectedPathsAction() const {
  const Objects& selection = GetSelection();
  if (selection.empty() || selection.size() > 2) return false;
  for (const std::shared_ptr<ModelObject>& object : selection)
    if (!std::dynamic_pointer_cast<DBSegmentPageItem>(object)) return false;
  return true;
}

void VrmDocumentView::JoinSelectedPathsAction() {
  const Objects& selection = GetSelection();
  if (selection.empty()) return;
  const std::shared_ptr<DBSegmentPageItem> first = std::dynamic_pointer_cast<DBSegmentPageItem>(selection[0]);
  // With one object selected this stays null, which is how the closing case reaches
  // JoinSelectedPaths.
  const std::shared_ptr<DBSegmentPageItem> second =
      selection.size() >= 2 ? std::dynamic_pointer_cast<DBSegmentPageItem>(selection[1]) : nullptr;
  ::JoinSelectedPaths(first, second);
}

void VrmDocumentView::ExportModifiedDatabase() { ::ExportModifiedDatabase(GetModel()); }

namespace DocumentCommands {

namespace {

typedef std::vector<std::shared_ptr<ModelObject>> Objects;

// The selection step for commands that work on the whole document: it chooses nothing, and its
// callers pass empty item indices along with it.
void SelectNothing(VrmDocumentView&, Objects&) {}

}  // namespace

// Import and export have no enabling test: the always-enabled Select All stands in.
int ImportDatabase(const UTF8String& path, const UTF8String& database, const MainLoopStep& runMainLoopFor) {
  // The lambda holds the database path by reference, so it has to run before this function
  // returns.
  return RunViewAction(path, ItemIndices(), runMainLoopFor, "", &SelectNothing, &VrmDocumentView::CanSelectAllAction,
                       [&database](VrmDocumentView& view) { view.ImportDatabaseForEdit(database); });
}

int JoinSegments(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor) {
  return RunViewAction(path, select, runMainLoopFor, "Join needs one or two selected segments and nothing else.",
                       &SelectChosen, &VrmDocumentView::CanJoinSelectedPathsAction,
                       [](VrmDocumentView& view) { view.JoinSelectedPathsAction(); });
}

int CloseSegment(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor) {
  // The enabling test used below also accepts two segments, which the action would join. The count
  // is therefore checked here first, and a wrong one returns 2 without running the view action.
  if (select.size() != 1) {
    PostSelectionRefusal(select, "Close needs exactly one selected segment.");
    return 2;
  }
  // Closing is joining with a single segment selected, so the test and the action are those of
  // JoinSegments.
  return RunViewAction(path, select, runMainLoopFor, "Close needs exactly one selected segment.", &SelectChosen,
                       &VrmDocumentView::CanJoinSelectedPathsAction,
                       [](VrmDocumentView& view) { view.JoinSelectedPathsAction(); });
}

int ExportSegments(const UTF8String& path, const MainLoopStep& runMainLoopFor) {
  return RunViewAction(path, ItemIndices(), runMainLoopFor, "", &SelectNothing, &VrmDocumentView::CanSelectAllAction,
                       [](VrmDocumentView& view) { view.ExportModifiedDatabase(); });
}

}  // namespace DocumentCommands
