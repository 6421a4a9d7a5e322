/*
 * Pairs menu objects with the backend's menus and items, so that a chosen platform item can be
 * traced back to its title, tag and user data. A menu shares ownership of its items with outside
 * holders, while the links upward, from item to menu and from submenu to parent item, are plain
 * pointers that destructors reset. The process-wide map holds weak references, so being listed
 * there keeps no item alive.
 */
#include "CoreUIMenus.h"

#include <map>

#include "UIBackend.h"
#include "VrmAssert.h"

namespace CoreUI {

namespace {

// Platform item to the item AddItem made for it. Kept to the process's end, so that
// items in static menus can still erase their entries during exit.
std::map<void*, std::weak_ptr<MenuItem>>& PlatformMap() {
  static auto* map = new std::map<void*, std::weak_ptr<MenuItem>>;
  return *map;
}

void CheckThread() { VRM_ASSERT(OnMainThread()); }

}  // namespace

MenuItem::MenuItem(const UTF8String& title, void* tag, Menu* menu, std::shared_ptr<Menu> submenu,
                   std::shared_ptr<void> userData, void* platformMenu, void* platformItem)
    : fTitle(title),
      fTag(tag),
      fMenu(menu),
      fSubMenu(std::move(submenu)),
      fUserData(std::move(userData)),
      fPlatformMenu(platformMenu),
      fPlatformItem(platformItem) {}

// By the time this runs the item's own weak entry has already expired, which is how it is told
// from an entry AddItem has since overwritten. Submenu items were not entered, so the lookup may
// find nothing.
MenuItem::~MenuItem() {
  CheckThread();
  auto& map = PlatformMap();
  auto entry = map.find(fPlatformItem);
  // A live entry belongs to a newer item that reuses the platform item's address.
  if (entry != map.end() && entry->second.expired()) map.erase(entry);
  // The submenu may meanwhile have been added under another item, whose link must stay.
  if (fSubMenu && fSubMenu->fParentItem == this) fSubMenu->fParentItem = nullptr;
  GetBackend().Release(fPlatformItem);
}

std::shared_ptr<MenuItem> MenuItem::FromPlatform(void* platformItem) {
  CheckThread();
  auto& map = PlatformMap();
  auto entry = map.find(platformItem);
  return entry == map.end() ? nullptr : entry->second.lock();
}

void MenuItem::SetEnabled(bool enabled) {
  CheckThread();
  GetBackend().SetMenuItemEnabled(fPlatformItem, enabled);
}

void MenuItem::SetCheck(CheckState state) {
  CheckThread();
  switch (state) {
    case kOff: GetBackend().SetMenuItemState(fPlatformItem, MenuItemState::kOff); break;
    case kMixed: GetBackend().SetMenuItemState(fPlatformItem, MenuItemState::kMixed); break;
    case kOn: GetBackend().SetMenuItemState(fPlatformItem, MenuItemState::kOn); break;
  }
}

void MenuItem::SetParentCheck(CheckState state) {
  CheckThread();
  // Does nothing for an item whose menu is gone or whose menu hangs under no item.
  if (fMenu && fMenu->fParentItem) fMenu->fParentItem->SetCheck(state);
}

Menu::Menu(MenuItem* parentItem)
    : fPlatformMenu(nullptr), fOwnsPlatformMenu(true), fParentItem(parentItem) {
  CheckThread();
  fPlatformMenu = GetBackend().NewMenu("UntitledMenu");
  GetBackend().SetMenuAutoenablesItems(fPlatformMenu, false);
}

Menu::Menu(void* platformMenu, MenuItem* parentItem)
    : fPlatformMenu(platformMenu), fOwnsPlatformMenu(false), fParentItem(parentItem) {
  CheckThread();
  GetBackend().SetMenuAutoenablesItems(fPlatformMenu, false);
}

Menu::~Menu() {
  CheckThread();
  if (fOwnsPlatformMenu) GetBackend().Release(fPlatformMenu);
  for (auto& item : fItems) item->fMenu = nullptr;  // items held elsewhere outlive their menu
  fItems.clear();
}

void Menu::Clear() {
  CheckThread();
  Backend& ui = GetBackend();
  // Going from the last index down keeps the remaining indexes valid. The count comes from the
  // platform menu because separators are there but not in fItems.
  for (int i = ui.MenuItemCount(fPlatformMenu) - 1; i >= 0; --i) ui.RemoveMenuItem(fPlatformMenu, i);
  fItems.clear();
}

std::shared_ptr<MenuItem> Menu::AddItem(const UTF8String& title, void* tag, std::shared_ptr<void> userData) {
  CheckThread();
  Backend& ui = GetBackend();
  void* platformItem = ui.NewMenuItem(title, true);
  std::shared_ptr<MenuItem> item;
  try {
    ui.AppendMenuItem(fPlatformMenu, platformItem);
    item.reset(new MenuItem(title, tag, this, nullptr, std::move(userData), fPlatformMenu, platformItem));
  } catch (...) {
    // Without a MenuItem there is no destructor to give the new platform item's reference back.
    ui.Release(platformItem);
    throw;
  }
  // Assignment, not insertion, so that a stale entry under a reused address is replaced.
  PlatformMap()[platformItem] = item;
  fItems.push_back(item);
  return item;
}

// The submenu must not be null. The new item is not entered in the platform map, so FromPlatform
// does not find it.
std::shared_ptr<MenuItem> Menu::AddSubMenu(const UTF8String& title, void* tag, std::shared_ptr<Menu> submenu) {
  CheckThread();
  Backend& ui = GetBackend();
  ui.SetMenuTitle(submenu->fPlatformMenu, title);
  void* platformItem = ui.NewMenuItem(title, false);
  std::shared_ptr<MenuItem> item;
  try {
    ui.SetMenuItemSubmenu(platformItem, submenu->fPlatformMenu);
    ui.AppendMenuItem(fPlatformMenu, platformItem);
    item.reset(new MenuItem(title, tag, this, submenu, nullptr, fPlatformMenu, platformItem));
  } catch (...) {
    ui.Release(platformItem);
    throw;
  }
  fItems.push_back(item);
  submenu->fParentItem = item.get();
  return item;
}

void Menu::AddSeparator() {
  CheckThread();
  // No MenuItem is made: after item, separator, item the platform menu has three entries, but
  // NumberOfItems is 2 and GetItem(1) is the last.
  GetBackend().AppendMenuSeparator(fPlatformMenu);
}

}  // namespace CoreUI
