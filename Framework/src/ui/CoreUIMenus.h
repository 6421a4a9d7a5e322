#pragma once
// Menus whose contents change at run time, over the backend's menus. A chosen
// platform item leads back to its MenuItem through a process-wide map. Main thread
// only: a call from another thread is an assertion.
#include <cstddef>
#include <memory>
#include <vector>

#include "UTFString.h"

namespace CoreUI {

class Menu;

class MenuItem {
 public:
  enum CheckState { kOff = 0, kMixed = 1, kOn = 2 };

  virtual ~MenuItem();

  // The live item that AddItem registered for the platform item; null when there is
  // none or it has been destroyed.
  static std::shared_ptr<MenuItem> FromPlatform(void* platformItem);

  void SetEnabled(bool enabled);
  // Other values than the three states change nothing.
  void SetCheck(CheckState state);
  // Sets the check state of the item whose submenu holds this item, if any.
  void SetParentCheck(CheckState state);

  const UTF8String& GetTitle() const { return fTitle; }
  void* GetTag() const { return fTag; }
  Menu* GetMenu() const { return fMenu; }
  const std::shared_ptr<Menu>& GetSubMenu() const { return fSubMenu; }
  const std::shared_ptr<void>& GetUserData() const { return fUserData; }
  void* GetPlatformMenu() const { return fPlatformMenu; }
  void* GetPlatformItem() const { return fPlatformItem; }

 private:
  friend class Menu;
  MenuItem(const UTF8String& title, void* tag, Menu* menu, std::shared_ptr<Menu> submenu,
           std::shared_ptr<void> userData, void* platformMenu, void* platformItem);

  UTF8String fTitle;
  void* fTag;
  Menu* fMenu;  // the menu holding the item; null once that menu is gone
  std::shared_ptr<Menu> fSubMenu;
  std::shared_ptr<void> fUserData;
  void* fPlatformMenu;
  void* fPlatformItem;  // one reference, given back by the destructor
};

class Menu {
 public:
  // A new platform menu titled "UntitledMenu", owned by this menu.
  explicit Menu(MenuItem* parentItem = nullptr);
  // Wraps a platform menu that someone else owns.
  Menu(void* platformMenu, MenuItem* parentItem);
  virtual ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // Removes every platform item, last first, and drops the items.
  void Clear();
  std::shared_ptr<MenuItem> AddItem(const UTF8String& title, void* tag, std::shared_ptr<void> userData);
  std::shared_ptr<MenuItem> AddSubMenu(const UTF8String& title, void* tag, std::shared_ptr<Menu> submenu);
  void AddSeparator();

  void* GetPlatformMenu() const { return fPlatformMenu; }
  std::size_t NumberOfItems() const { return fItems.size(); }
  const std::shared_ptr<MenuItem>& GetItem(std::size_t index) const { return fItems[index]; }
  MenuItem* GetParentItem() const { return fParentItem; }

 private:
  friend class MenuItem;

  void* fPlatformMenu;
  bool fOwnsPlatformMenu;
  std::vector<std::shared_ptr<MenuItem>> fItems;
  MenuItem* fParentItem;
};

}  // namespace CoreUI
