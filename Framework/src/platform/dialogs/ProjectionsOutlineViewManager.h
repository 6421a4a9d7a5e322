#pragma once
// The projection catalogue as a three-level outline (class, family, projection) with
// the class icons, and the information page of the highlighted projection in a web
// view. The manager owns the catalogue it shows and writes the canonical name of the
// chosen projection into the caller's string. Main thread only, inside the dialog that
// owns the outline; the dialog forwards the outline's events.
#include <map>
#include <memory>
#include <vector>

#include "ImageAndTextCell.h"
#include "ProjectionHierarchy.h"
#include "UTFString.h"

namespace CoreUI {
class DialogController;
}

namespace Platform {

class ProjectionsOutlineViewManager {
 public:
  // The icons of the classes by their place under the root.
  static const char* const kClassIcons[6];

  // Fills the outline (a backend outline of the dialog), then selects the projection
  // of fullName, expanding its class and family, and shows its page. webView may be
  // null.
  ProjectionsOutlineViewManager(CoreUI::DialogController& dialog, void* outlineView, void* webView,
                                UTF8String* fullName);
  ProjectionsOutlineViewManager(const ProjectionsOutlineViewManager&) = delete;
  ProjectionsOutlineViewManager& operator=(const ProjectionsOutlineViewManager&) = delete;

  void SelectFullNameAndForceSelectionVisible(bool force);
  void ShowProjectionInfo();

  // The data source: children of an item (null: the root), and the items that expand.
  int NumberOfChildrenOfItem(void* item) const;
  void* ChildOfItem(int index, void* item) const;
  bool IsItemExpandable(void* item) const;
  // The delegate.
  bool ShouldSelectItem(void* item) const;
  void WillDisplayCell(ImageAndTextCell& cell, void* item);
  void SelectionDidChange();
  void ItemDidExpand();
  void UserDoubleClicked();

  // The cell as it is prepared for a row shown.
  ImageAndTextCell CellForRow(int row);
  void* ItemAtRow(int row) const;

 private:
  std::shared_ptr<ProjectionHierarchy::Object> NodeOf(void* item) const;
  void* AddItem(const std::shared_ptr<ProjectionHierarchy::Object>& node);
  void AddClassItem(const std::shared_ptr<ProjectionHierarchy::Class>& cls, std::size_t position);

  CoreUI::DialogController& fDialog;
  void* fOutlineView;
  void* fWebView;
  UTF8String* fFullName;
  ImageAndTextCell fImageAndTextCell;
  std::shared_ptr<ProjectionHierarchy::Root> fRoot;
  // Items are strings of their node's localized name; identity, never text, finds the
  // node again.
  std::vector<std::unique_ptr<UTF8String>> fItems;
  std::map<std::shared_ptr<ProjectionHierarchy::Object>, void*> fItemOfNode;
  std::map<void*, std::shared_ptr<ProjectionHierarchy::Object>> fNodeOfItem;
  std::map<void*, std::shared_ptr<const NamedImage>> fIcons;
};

}  // namespace Platform
