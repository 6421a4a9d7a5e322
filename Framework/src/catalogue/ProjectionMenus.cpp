/*
 * Builds menus from the projection catalogue and keeps their check marks in step with the selected
 * maps. Construction walks the catalogue once and recursively, giving each projection item this
 * object as its tag and its catalogue node as user data. Update reads that node back to decide the
 * item's mark, and the two lookup methods use tag and node to recognise a chosen item and name its
 * projection. Family items are known only by their platform pointers, kept in a separate set.
 */
#include "ProjectionMenus.h"

#include "CoreUIAlerts.h"
#include "VrmAssert.h"

namespace {

// Lives to the process's end: its menus are the menu bar's.
ProjectionMenus* gInstance = nullptr;

}  // namespace

void ProjectionMenus::CreateFrom(const std::vector<void*>& menus) {
  delete gInstance;
  // Cleared before the new object is built, so that Instance() gives null and not a deleted object
  // if the constructor throws.
  gInstance = nullptr;
  gInstance = new ProjectionMenus(menus);
}

ProjectionMenus* ProjectionMenus::Instance() { return gInstance; }

ProjectionMenus::ProjectionMenus(const std::vector<void*>& menus)
    : fCatalogue(ProjectionHierarchy::ConstructCurrent()) {
  Fill(menus);
}

ProjectionMenus::ProjectionMenus(const std::vector<void*>& menus, std::shared_ptr<ProjectionHierarchy::Root> catalogue)
    : fCatalogue(std::move(catalogue)) {
  Fill(menus);
}

ProjectionMenus::~ProjectionMenus() {
  fProjectionItems.clear();
  fClassMenus.clear();
  fCatalogue.reset();
}

void ProjectionMenus::Fill(const std::vector<void*>& menus) {
  const auto& classes = fCatalogue->fChildren;
  // A mismatch is reported, and the loop then covers only the pairs that exist: 6 classes with 5
  // menus fill 5.
  if (classes.size() != menus.size())
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__,
                     "The number of projection classes and the number of projection menus are different");
  for (std::size_t i = 0; i < classes.size() && i < menus.size(); ++i) {
    auto menu = std::make_shared<CoreUI::Menu>(menus[i], nullptr);
    fClassMenus.push_back(menu);
    for (const auto& child : classes[i]->fChildren) AddToMenu(child, menu);
  }
}

void ProjectionMenus::AddToMenu(const std::shared_ptr<ProjectionHierarchy::FamilyOrProjection>& node,
                                const std::shared_ptr<CoreUI::Menu>& menu) {
  // A projection ends the recursion. The item is also kept in fProjectionItems, the flat list that
  // Update walks, however deep its submenu lies.
  if (auto projection = node->Projection()) {
    fProjectionItems.push_back(menu->AddItem(projection->GetLocalizedName(), this, projection));
    return;
  }
  auto family = node->Family();
  if (!family) return;
  auto submenu = std::make_shared<CoreUI::Menu>();
  // The submenu is filled before it is attached. Families inside families give nested submenus
  // through the same call.
  for (const auto& member : family->fChildren) AddToMenu(member, submenu);
  fFamilyItems.insert(menu->AddSubMenu(family->GetLocalizedName(), this, submenu)->GetPlatformItem());
}

void ProjectionMenus::Update(const std::set<UTF8String>& selected) {
  using CoreUI::MenuItem;
  fModifierKeysDown = CoreUI::ModifierKeysDown() != 0;
  // A copy, because synonyms are added while the loop walks the selected names. An item then
  // matches under any synonym the catalogue knows for a selected name.
  std::set<UTF8String> names(selected);
  for (const UTF8String& name : selected) {
    std::vector<UTF8String> synonyms;
    fCatalogue->Synonyms(name, synonyms);
    names.insert(synonyms.begin(), synonyms.end());
  }
  // The set holds distinct names, so several maps sharing one name still give kOn, while two
  // different names give kMixed on both items. With a modifier key down nothing is marked.
  const MenuItem::CheckState mark =
      fModifierKeysDown ? MenuItem::kOff : (selected.size() <= 1 ? MenuItem::kOn : MenuItem::kMixed);
  // All parent marks are cleared in a pass of their own. Within a single pass, an unmarked item
  // could clear the mark that an earlier item of the same submenu had just set.
  for (const auto& item : fProjectionItems) item->SetParentCheck(MenuItem::kOff);
  // A held modifier key enables the items even with nothing selected, since the choice then does
  // not need a selected map.
  const bool enabled = !selected.empty() || fModifierKeysDown;
  for (const auto& item : fProjectionItems) {
    const auto node = std::static_pointer_cast<ProjectionHierarchy::Projection>(item->GetUserData());
    const MenuItem::CheckState state = names.count(node->GetNamedProjection()->name) ? mark : MenuItem::kOff;
    item->SetEnabled(enabled);
    item->SetCheck(state);
    if (state != MenuItem::kOff) item->SetParentCheck(MenuItem::kMixed);
  }
}

void ProjectionMenus::UpdateDisableAll() {
  using CoreUI::MenuItem;
  for (const auto& item : fProjectionItems) {
    item->SetEnabled(false);
    item->SetCheck(MenuItem::kOff);
    item->SetParentCheck(MenuItem::kOff);
  }
}

bool ProjectionMenus::OwnsItem(void* platformItem) const {
  // Family items are looked up first, because FromPlatform does not find them.
  if (fFamilyItems.count(platformItem)) return true;
  const auto item = CoreUI::MenuItem::FromPlatform(platformItem);
  return item && item->GetTag() == this;
}

UTF8String ProjectionMenus::FullProjectionNameOfItem(void* platformItem) const {
  const auto item = CoreUI::MenuItem::FromPlatform(platformItem);
  if (!item || item->GetTag() != this || !item->GetUserData()) return UTF8String();
  return std::static_pointer_cast<ProjectionHierarchy::Projection>(item->GetUserData())->GetNamedProjection()->name;
}
