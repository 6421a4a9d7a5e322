/*
 * Builds a tree of style paths, gives each node below the root a heap string as its outline item,
 * and answers the outline's questions by looking those items up. Build runs once, from the
 * constructor: the tree and the item maps must be complete before FillOutline, which asks this
 * object for children, and only then are rows expanded and selected. Null stands for the root,
 * which has no item of its own. User selections come back through SelectionDidChange, which turns
 * the row into an item, the item into a node and the node into the stored path before the target
 * is told.
 */
#include "StyleHierarchyViewManager.h"

#include "DialogFrame.h"
#include "UIBackend.h"
#include "LineStyles.h"
#include "OutlineFill.h"
#include "PostedFailures.h"

namespace Platform {

using StyleHierarchy::Path;
using StyleHierarchy::UITreeNode;

// The maps hold raw addresses of nodes and items, so neither the tree nor items may change after
// Build. Growing the items vector moves only the unique_ptrs, not the strings, which keeps the
// addresses already handed out valid.
struct StyleHierarchyViewManager::CPP {
  UITreeNode root{Path()};
  // Items are strings of their node's display name, one per node: identity, never
  // text, finds the node again.
  std::vector<std::unique_ptr<UTF8String>> items;
  std::map<const UITreeNode*, void*> nodeToItem;
  std::map<void*, UITreeNode*> itemToNode;
  std::map<Path, void*> pathToItem;
  Path selectedPath;
};

StyleHierarchyViewManager::StyleHierarchyViewManager(CoreUI::DialogController& dialog, void* outlineView,
                                                     const std::set<Path>& pathsToShow,
                                                     const std::set<Path>& pathsToExpand,
                                                     const Path& initialPathSelection)
    : fDialog(dialog), fOutlineView(outlineView), cpp(std::make_unique<CPP>()) {
  // What was built before a failure stays.
  ErrorMessages::Pending::PostFailuresOf([&] { Build(pathsToShow, pathsToExpand, initialPathSelection); });
}

StyleHierarchyViewManager::~StyleHierarchyViewManager() = default;

void StyleHierarchyViewManager::Build(const std::set<Path>& pathsToShow, const std::set<Path>& pathsToExpand,
                                      const Path& initialPathSelection) {
  // Paths that share a prefix share its nodes, so "Coverage/Drainage" and "Coverage/Roads" hang
  // under one "Coverage".
  for (const Path& path : pathsToShow) cpp->root.AddChildrenForPath(path);
  if (!initialPathSelection.GetString().Units().empty()) cpp->root.AddChildrenForPath(initialPathSelection);
  // Each call puts its node in front of the others, so the one moved last ends up first: Graticule
  // goes first, then Map ahead of it.
  cpp->root.MakeFirstChild(StockStylePath::kGraticule);
  cpp->root.MakeFirstChild(StockStylePath::kMap);
  for (const auto& child : cpp->root.childNodes) AddUITreeNode(*child);
  FillOutline(fOutlineView, *this, nullptr);

  // A set, because paths often share prefixes and each needs expanding once.
  std::set<Path> expand;
  const auto addPrefixes = [&expand](const Path& path) {
    std::vector<Path> prefixes;
    path.GetRootToLeafPaths(prefixes);
    expand.insert(prefixes.begin(), prefixes.end());
  };
  for (const Path& path : pathsToExpand) addPrefixes(path);
  addPrefixes(initialPathSelection);
  for (const Path& path : expand)
    if (void* item = ItemForPath(path)) fDialog.SetExpanded(fOutlineView, item, true);

  // Stored before the row is looked up, so GetSelectedPath gives the initial path even when no row
  // can be selected. Target and action are still unset during construction, so no one is told of
  // this selection.
  cpp->selectedPath = initialPathSelection;
  CoreUI::Backend& backend = CoreUI::GetBackend();
  const int row = backend.ListRowForItem(fOutlineView, ItemForPath(initialPathSelection));
  if (row < 0) return;
  fDialog.SelectRows(fOutlineView, {row}, false);
  backend.ListScrollRowToVisible(fOutlineView, row);
}

// Registers the node before its children, recursively. All three maps are filled together; a
// lookup in one relies on the others having the same nodes.
void StyleHierarchyViewManager::AddUITreeNode(UITreeNode& node) {
  cpp->items.push_back(std::make_unique<UTF8String>(node.GetDisplayName()));
  void* item = cpp->items.back().get();
  cpp->nodeToItem[&node] = item;
  cpp->itemToNode[item] = &node;
  cpp->pathToItem[node.nodePath] = item;
  for (const auto& child : node.childNodes) AddUITreeNode(*child);
}

// Only compares the address, so an unknown item gives null without being dereferenced.
UITreeNode* StyleHierarchyViewManager::NodeOf(void* item) const {
  const auto it = cpp->itemToNode.find(item);
  return it == cpp->itemToNode.end() ? nullptr : it->second;
}

void* StyleHierarchyViewManager::ItemForPath(const Path& path) const {
  const auto it = cpp->pathToItem.find(path);
  return it == cpp->pathToItem.end() ? nullptr : it->second;
}

void StyleHierarchyViewManager::GetSelectedPath(Path* path) const { *path = cpp->selectedPath; }

// Does not write selectedPath itself; that is left to SelectionDidChange.
bool StyleHierarchyViewManager::SelectPath(const Path& path) {
  void* item = ItemForPath(path);
  if (!item) return false;
  std::vector<Path> prefixes;
  path.GetRootToLeafPaths(prefixes);
  // The last prefix is the path itself. For "Coverage/Drainage/River" this leaves "Coverage" and
  // "Coverage/Drainage" to expand.
  prefixes.pop_back();
  for (const Path& prefix : prefixes) fDialog.SetExpanded(fOutlineView, ItemForPath(prefix), true);
  // Asked only after the parents are open, since expanding them adds rows and shifts the ones
  // below.
  const int row = CoreUI::GetBackend().ListRowForItem(fOutlineView, item);
  if (row < 0) return false;
  fDialog.SelectRows(fOutlineView, {row}, false);
  return true;
}

bool StyleHierarchyViewManager::Gesture(const UTF8String& gesture) {
  const std::string& text = gesture.Units();
  // compare stops at the end of a text shorter than 7 characters, which then simply differs.
  // "select Map" passes "Map" on, case and spaces untouched.
  return text.compare(0, 7, "select ") == 0 && SelectPath(Path(UTF8String(text.substr(7))));
}

int StyleHierarchyViewManager::NumberOfChildrenOfItem(void* item) const {
  const UITreeNode* node = item ? NodeOf(item) : &cpp->root;
  return node ? static_cast<int>(node->childNodes.size()) : 0;
}

void* StyleHierarchyViewManager::ChildOfItem(int index, void* item) const {
  const UITreeNode* node = item ? NodeOf(item) : &cpp->root;
  // The index is tested for being negative before the cast, which would turn -1 into a huge
  // unsigned value.
  if (!node || index < 0 || static_cast<std::size_t>(index) >= node->childNodes.size()) return nullptr;
  const auto it = cpp->nodeToItem.find(node->childNodes[static_cast<std::size_t>(index)].get());
  return it == cpp->nodeToItem.end() ? nullptr : it->second;
}

bool StyleHierarchyViewManager::IsItemExpandable(void* item) const {
  // The root counts as expandable even when it has no children.
  if (!item) return true;
  const UITreeNode* node = NodeOf(item);
  return node && !node->childNodes.empty();
}

void StyleHierarchyViewManager::WillDisplayCell(ImageAndTextCell& cell, void* item) {
  if (&cell != &fImageAndTextCell) return;  // other cells are left alone
  // The item is used as a string without a lookup, so it must be null or one of the strings in
  // items.
  cell.SetStringValue(item ? *static_cast<UTF8String*>(item) : UTF8String());
  cell.SetImage(nullptr);
}

// Prepares the one shared cell and returns a copy, so the next row does not alter a cell already
// handed out.
ImageAndTextCell StyleHierarchyViewManager::CellForRow(int row) {
  WillDisplayCell(fImageAndTextCell, ItemAtRow(row));
  return fImageAndTextCell;
}

void* StyleHierarchyViewManager::ItemAtRow(int row) const {
  return CoreUI::GetBackend().ListItemAtRow(fOutlineView, row);
}

void StyleHierarchyViewManager::SelectionDidChange() {
  ErrorMessages::Pending::PostFailuresOf([this] {
    const std::vector<int> rows = CoreUI::GetBackend().ListSelectedRows(fOutlineView);
    const UITreeNode* node = rows.empty() ? nullptr : NodeOf(ItemAtRow(rows.front()));
    if (!node) return;  // an emptied selection keeps the last path
    // Set before the action runs, so a target that calls GetSelectedPath from it gets the new
    // path.
    cpp->selectedPath = node->nodePath;
    if (fTarget && fAction) fAction(fTarget, *this);
  });
}

void StyleHierarchyViewManager::UserDoubleClicked() {
  CoreUI::Backend& backend = CoreUI::GetBackend();
  void* item = ItemAtRow(backend.ListClickedRow(fOutlineView));
  const UITreeNode* node = item ? NodeOf(item) : nullptr;
  // A double click outside the items or on a leaf does nothing.
  if (!node || node->childNodes.empty()) return;
  fDialog.SetExpanded(fOutlineView, item, !backend.ListItemExpanded(fOutlineView, item));
}

}  // namespace Platform
