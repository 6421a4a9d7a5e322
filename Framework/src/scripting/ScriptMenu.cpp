/*
 * Fills the Scripts menu and turns a chosen item into an action. Update tags the items with this
 * object and hangs each script's path on its item as user data; SelectItem and PathOfItem later
 * recognise an item by that tag and read the path back. The edit mode is sampled once per Update,
 * so a choice does what the titles say even if the modifier key has been released since.
 */
#include "ScriptMenu.h"

#include <vector>

#include "CoreUIAlerts.h"
#include "CoreUIMenus.h"
#include "File.h"
#include "LuaScripting.h"

namespace {
// Lives to the end of the process: never destroyed after the backend.
ScriptMenu* gScriptMenu = nullptr;
}  // namespace

void ScriptMenu::CreateFrom(void* platformMenu) {
  delete gScriptMenu;
  // Cleared first, so Instance gives null rather than the deleted menu while the constructor runs.
  gScriptMenu = nullptr;
  gScriptMenu = new ScriptMenu(platformMenu);
}

ScriptMenu* ScriptMenu::Instance() { return gScriptMenu; }

ScriptMenu::ScriptMenu(void* platformMenu) : fMenu(std::make_shared<CoreUI::Menu>(platformMenu, nullptr)) {}

ScriptMenu::~ScriptMenu() = default;

void ScriptMenu::Update() {
  fEditMode = CoreUI::ModifierKeysDown() != 0;
  const bool running = LuaScripting::IsScriptRunning();
  fCancelItem.reset();
  fMenu->Clear();
  fCancelItem = fMenu->AddItem(UTF8String("Cancel script"), this, nullptr);
  fCancelItem->SetEnabled(running);
  fMenu->AddSeparator();
  std::vector<UTF8String> paths;
  LuaScripting::GetAvailableScripts(paths);
  for (const UTF8String& path : paths) {
    const UTF8String title = (fEditMode ? UTF8String("Edit ") : UTF8String()) +
                             File::RemoveExtension(File::NameWithoutPath(path));
    // Editing starts no run, so in edit mode the items stay enabled while a script is running.
    fMenu->AddItem(title, this, std::make_shared<UTF8String>(path))->SetEnabled(fEditMode || !running);
  }
}

bool ScriptMenu::OwnsItem(void* platformItem) const {
  const std::shared_ptr<CoreUI::MenuItem> item = CoreUI::MenuItem::FromPlatform(platformItem);
  return item && item->GetTag() == this;
}

UTF8String ScriptMenu::PathOfItem(void* platformItem) const {
  if (!OwnsItem(platformItem)) return UTF8String();
  // The cast is unchecked: whatever is added with this tag must carry a UTF8String or, like the
  // cancel item, nothing.
  const auto path = std::static_pointer_cast<UTF8String>(CoreUI::MenuItem::FromPlatform(platformItem)->GetUserData());
  return path ? *path : UTF8String();
}

void ScriptMenu::SelectItem(void* platformItem, const std::shared_ptr<Model>& document) {
  const std::shared_ptr<CoreUI::MenuItem> item = CoreUI::MenuItem::FromPlatform(platformItem);
  if (!item || item->GetTag() != this) return;
  // Compares pointers, so it relies on FromPlatform returning the very object AddItem gave.
  if (item == fCancelItem) {
    // The script may have ended since the menu was built.
    if (LuaScripting::IsScriptRunning()) LuaScripting::CancelScript();
    return;
  }
  const auto path = std::static_pointer_cast<UTF8String>(item->GetUserData());
  if (!path) return;
  if (fEditMode)
    CoreUI::OpenTextFileForEdit(*path);
  else if (!LuaScripting::IsScriptRunning())
    LuaScripting::RunScript(document, *path);
}
