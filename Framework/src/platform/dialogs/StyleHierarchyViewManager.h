#pragma once
// An outline of style paths ("Coverage/Drainage/River"): each path shown with all its
// prefixes, children matched ignoring letter case, "Map" then "Graticule" first at the
// top level. The manager expands and selects the paths it is given, keeps the last
// path selected (an emptied selection keeps it) and tells its target of each change.
// Rows are selected by full path, as rows of the same name under different parents
// ("Meridian/Additional", "Parallel/Additional") cannot be told apart by their text.
// Main thread only, inside the dialog that owns the outline; the dialog forwards the
// outline's events.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ImageAndTextCell.h"
#include "StyleHierarchy.h"
#include "UTFString.h"

namespace CoreUI {
class DialogController;
}

namespace Platform {

class StyleHierarchyViewManager {
 public:
  // Told of a selection change, with the manager as sender.
  typedef std::function<void(void* target, StyleHierarchyViewManager& sender)> Action;

  // Fills the outline (a backend outline of the dialog) with the paths to show and the
  // initial path, expands every prefix of the paths to expand and of the initial path,
  // and selects the initial path's row.
  StyleHierarchyViewManager(CoreUI::DialogController& dialog, void* outlineView,
                            const std::set<StyleHierarchy::Path>& pathsToShow,
                            const std::set<StyleHierarchy::Path>& pathsToExpand,
                            const StyleHierarchy::Path& initialPathSelection);
  ~StyleHierarchyViewManager();
  StyleHierarchyViewManager(const StyleHierarchyViewManager&) = delete;
  StyleHierarchyViewManager& operator=(const StyleHierarchyViewManager&) = delete;

  void GetSelectedPath(StyleHierarchy::Path* path) const;

  // Shows the path's row, expanding its parents, and selects it as a click does; false
  // when the outline has no such path.
  bool SelectPath(const StyleHierarchy::Path& path);
  // The outline's scripted gesture "select PATH" (SelectPath); false for any other.
  bool Gesture(const UTF8String& gesture);

  void* Target() const { return fTarget; }
  void SetTarget(void* target) { fTarget = target; }
  const Action& GetAction() const { return fAction; }
  void SetAction(Action action) { fAction = std::move(action); }

  // The data source: children of an item (null: the root).
  int NumberOfChildrenOfItem(void* item) const;
  void* ChildOfItem(int index, void* item) const;
  bool IsItemExpandable(void* item) const;
  void* ObjectValueForItem(void* item) const { return item; }
  // The delegate.
  void WillDisplayCell(ImageAndTextCell& cell, void* item);
  void SelectionDidChange();
  // The outline's double action: a parent's item collapses or expands.
  void UserDoubleClicked();

  // The cell as it is prepared for a row shown.
  ImageAndTextCell CellForRow(int row);
  void* ItemAtRow(int row) const;
  // The item of the path; null when the outline does not show it.
  void* ItemForPath(const StyleHierarchy::Path& path) const;

 private:
  struct CPP;
  StyleHierarchy::UITreeNode* NodeOf(void* item) const;
  void AddUITreeNode(StyleHierarchy::UITreeNode& node);
  void Build(const std::set<StyleHierarchy::Path>& pathsToShow, const std::set<StyleHierarchy::Path>& pathsToExpand,
             const StyleHierarchy::Path& initialPathSelection);

  CoreUI::DialogController& fDialog;
  void* fOutlineView;
  ImageAndTextCell fImageAndTextCell;
  std::unique_ptr<CPP> cpp;
  void* fTarget = nullptr;
  Action fAction;
};

}  // namespace Platform
