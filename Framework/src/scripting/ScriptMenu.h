#pragma once
// The Scripts menu: "Cancel script", a separator and one item per available script.
// Opened with a modifier key held, the items read "Edit <name>" and open the file in
// the text editor instead. Rebuilt each time the menu opens. Main thread only.
#include <memory>

#include "UTFString.h"

class Model;
namespace CoreUI {
class Menu;
class MenuItem;
}  // namespace CoreUI

class ScriptMenu {
 public:
  // Replaces the process-wide menu by one over the platform menu (borrowed).
  static void CreateFrom(void* platformMenu);
  // Null before CreateFrom.
  static ScriptMenu* Instance();

  explicit ScriptMenu(void* platformMenu);
  ~ScriptMenu();
  ScriptMenu(const ScriptMenu&) = delete;
  ScriptMenu& operator=(const ScriptMenu&) = delete;

  void Update();
  bool OwnsItem(void* platformItem) const;
  // The script file behind an item of this menu; empty for the cancel item and others.
  UTF8String PathOfItem(void* platformItem) const;
  void SelectItem(void* platformItem, const std::shared_ptr<Model>& document);
  const std::shared_ptr<CoreUI::Menu>& GetMenu() const { return fMenu; }

 private:
  bool fEditMode = false;
  std::shared_ptr<CoreUI::Menu> fMenu;
  std::shared_ptr<CoreUI::MenuItem> fCancelItem;
};
