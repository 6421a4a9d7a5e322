/*
 * Turns the projection catalogue into rows of an outline and keeps the highlighted row, the
 * caller's name string and the information page in agreement. Each node of the tree is given a
 * heap string whose address serves as its outline item, and two maps lead from node to item and
 * back. The constructor registers all items first, then fills the outline, selects the projection
 * named by the caller and loads its page. After that, a selection writes the canonical name to the
 * shared string, and the page is looked up from that string.
 */
#include "ProjectionsOutlineViewManager.h"

#include "DialogFrame.h"
#include "UIBackend.h"
#include "ErrorMessages.h"
#include "File.h"
#include "FrameworkUtils.h"
#include "OutlineFill.h"
#include "PostedFailures.h"

namespace Platform {

namespace {

using ProjectionHierarchy::Object;

// What an outline method answers; neutral when it raised (posted).
template <class T, class Body>
T Posting(T neutral, const Body& body) {
  T answer = neutral;
  ErrorMessages::Pending::PostFailuresOf([&] { answer = body(); });
  return answer;
}

}  // namespace

const char* const ProjectionsOutlineViewManager::kClassIcons[6] = {
    "CylindricTree.png", "PseudocylindricTree.png", "ConicTree.png",
    "AzimuthalTree.png", "LenticularTree.png",      "MiscellaneousTree.png"};

ProjectionsOutlineViewManager::ProjectionsOutlineViewManager(CoreUI::DialogController& dialog, void* outlineView,
                                                             void* webView, UTF8String* fullName)
    : fDialog(dialog), fOutlineView(outlineView), fWebView(webView), fFullName(fullName) {
  try {
    fRoot = ProjectionHierarchy::ConstructCurrent();
    for (std::size_t i = 0; i < fRoot->fChildren.size(); ++i) AddClassItem(fRoot->fChildren[i], i);
    // The items must be registered by now, because ChildOfItem answers null for a node that is not
    // in fItemOfNode.
    FillOutline(fOutlineView, *this, nullptr);
  } catch (...) {
    // An outline that could not be built shows nothing.
    CoreUI::GetBackend().ListClear(fOutlineView);
    fItemOfNode.clear();
    fNodeOfItem.clear();
    fRoot.reset();
    throw;
  }
  SelectFullNameAndForceSelectionVisible(true);
  ShowProjectionInfo();
}

void* ProjectionsOutlineViewManager::AddItem(const std::shared_ptr<Object>& node) {
  // Each string has its own allocation, so the address used as the item stays valid when the
  // vector grows.
  fItems.push_back(std::make_unique<UTF8String>(node->GetLocalizedName()));
  void* item = fItems.back().get();
  fItemOfNode[node] = item;
  fNodeOfItem[item] = node;
  return item;
}

void ProjectionsOutlineViewManager::AddClassItem(const std::shared_ptr<ProjectionHierarchy::Class>& cls,
                                                 std::size_t position) {
  // The table ends at index 5; a class further down the root gets no icon instead of a read past
  // the end.
  std::shared_ptr<const NamedImage> icon = position < 6 ? ImageNamed(UTF8String(kClassIcons[position])) : nullptr;
  void* item = AddItem(cls);
  fIcons[item] = icon;
  for (const auto& child : cls->fChildren) {
    AddItem(child);
    // A child of a class is either a family, whose projections are registered too, or a projection
    // placed directly under the class.
    if (const auto family = child->Family())
      for (const auto& projection : family->fChildren) AddItem(projection);
  }
}

std::shared_ptr<Object> ProjectionsOutlineViewManager::NodeOf(void* item) const {
  const auto it = fNodeOfItem.find(item);
  return it == fNodeOfItem.end() ? nullptr : it->second;
}

int ProjectionsOutlineViewManager::NumberOfChildrenOfItem(void* item) const {
  return Posting(0, [&] {
    if (!item) return fRoot ? static_cast<int>(fRoot->fChildren.size()) : 0;
    const auto node = NodeOf(item);
    // An item that is not in the map counts as childless, and so does a projection, which falls
    // through to the last return.
    if (!node) return 0;
    if (const auto cls = node->Class()) return static_cast<int>(cls->fChildren.size());
    if (const auto family = node->Family()) return static_cast<int>(family->fChildren.size());
    return 0;
  });
}

void* ProjectionsOutlineViewManager::ChildOfItem(int index, void* item) const {
  return Posting<void*>(nullptr, [&]() -> void* {
    std::shared_ptr<Object> child;
    if (!item) {
      if (fRoot && index >= 0 && static_cast<std::size_t>(index) < fRoot->fChildren.size())
        child = fRoot->fChildren[index];
    } else if (const auto node = NodeOf(item)) {
      if (const auto cls = node->Class()) {
        if (index >= 0 && static_cast<std::size_t>(index) < cls->fChildren.size()) child = cls->fChildren[index];
      } else if (const auto family = node->Family()) {
        if (index >= 0 && static_cast<std::size_t>(index) < family->fChildren.size())
          child = family->fChildren[index];
      }
    }
    // A bad index or an unknown parent leaves child null and ends in a null answer.
    const auto it = child ? fItemOfNode.find(child) : fItemOfNode.end();
    return it == fItemOfNode.end() ? nullptr : it->second;
  });
}

bool ProjectionsOutlineViewManager::IsItemExpandable(void* item) const {
  if (!item) return true;
  const auto node = NodeOf(item);
  return node && !node->Projection();
}

bool ProjectionsOutlineViewManager::ShouldSelectItem(void* item) const {
  const auto node = item ? NodeOf(item) : nullptr;
  // Class and family rows cannot be selected; a double click opens or closes them instead.
  return node && node->Projection();
}

void ProjectionsOutlineViewManager::WillDisplayCell(ImageAndTextCell& cell, void* item) {
  if (&cell != &fImageAndTextCell) return;  // other cells are left alone
  // The cast relies on the item being one of the strings in fItems, so no other pointer may be
  // used as an item of this outline.
  cell.SetStringValue(item ? *static_cast<UTF8String*>(item) : UTF8String());
  const auto icon = fIcons.find(item);
  cell.SetImage(icon == fIcons.end() ? nullptr : icon->second);  // none for families and projections
}

void* ProjectionsOutlineViewManager::ItemAtRow(int row) const {
  return CoreUI::GetBackend().ListItemAtRow(fOutlineView, row);
}

// One cell is refilled for each row, and the caller gets a copy that the next row does not
// overwrite.
ImageAndTextCell ProjectionsOutlineViewManager::CellForRow(int row) {
  WillDisplayCell(fImageAndTextCell, ItemAtRow(row));
  return fImageAndTextCell;
}

void ProjectionsOutlineViewManager::SelectionDidChange() {
  const std::vector<int> rows = CoreUI::GetBackend().ListSelectedRows(fOutlineView);
  const auto node = rows.empty() ? nullptr : NodeOf(ItemAtRow(rows.front()));
  if (!node) return;
  // The name changes only for a projection, so an empty selection or a class row never erases the
  // caller's choice.
  if (const auto projection = node->Projection()) *fFullName = projection->GetCanonicalName();
  ShowProjectionInfo();
}

void ProjectionsOutlineViewManager::ShowProjectionInfo() {
  if (!fWebView) return;
  try {
    CoreUI::Backend& backend = CoreUI::GetBackend();
    UTF8String path, folder;
    if (FrameworkUtils::GetProjectionInfoFilename(*fFullName, path) && File::GetParentOf(path, folder))
      backend.WebViewLoadFile(fWebView, path, folder);
    else
      backend.WebViewLoadURL(fWebView, UTF8String("about:blank"));
  } catch (...) {
    // A page that cannot be shown leaves the view as it was.
  }
}

void ProjectionsOutlineViewManager::SelectFullNameAndForceSelectionVisible(bool force) {
  if (!fRoot) return;
  std::shared_ptr<ProjectionHierarchy::Class> cls;
  std::shared_ptr<ProjectionHierarchy::Family> family;
  const auto projection = ProjectionHierarchy::FindByFullName(fRoot, *fFullName, &cls, &family);
  // A name that is not in the catalogue leaves selection and expansion as they are.
  if (!projection) return;
  const auto item = [this](const std::shared_ptr<Object>& node) {
    const auto it = fItemOfNode.find(node);
    return it == fItemOfNode.end() ? nullptr : it->second;
  };
  // The class is opened before the family, and both before the row is looked up, since a row
  // inside a closed parent is not on show. Without force nothing is opened, and a projection with
  // no row ends at the test below. The family is null for a projection directly under its class.
  if (force) {
    fDialog.SetExpanded(fOutlineView, item(cls), true);
    if (family) fDialog.SetExpanded(fOutlineView, item(family), true);
  }
  CoreUI::Backend& backend = CoreUI::GetBackend();
  const int row = backend.ListRowForItem(fOutlineView, item(projection));
  if (row < 0) return;
  fDialog.SelectRows(fOutlineView, {row}, false);
  if (force) backend.ListScrollRowToVisible(fOutlineView, row);
}

void ProjectionsOutlineViewManager::ItemDidExpand() {
  // Opening a parent may bring the named projection's row into view, so its selection is tried
  // again; a selection that already exists is left alone.
  if (CoreUI::GetBackend().ListSelectedRows(fOutlineView).empty()) SelectFullNameAndForceSelectionVisible(false);
}

void ProjectionsOutlineViewManager::UserDoubleClicked() {
  CoreUI::Backend& backend = CoreUI::GetBackend();
  void* item = ItemAtRow(backend.ListClickedRow(fOutlineView));
  const auto node = item ? NodeOf(item) : nullptr;
  if (!node || !(node->Class() || node->Family())) return;
  fDialog.SetExpanded(fOutlineView, item, !backend.ListItemExpanded(fOutlineView, item));
}

}  // namespace Platform
