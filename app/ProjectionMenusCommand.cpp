// Stands in for opening the six projection menus: builds them as start-up does,
// brings them up to date for the given selection and prints them.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "CoreUI/UIBackend.h"
#include "HeadlessUI.h"
#include "Platform.h"
#include "ProjectionMenus.h"

namespace {

const char* kClassMenuTitles[] = {"Cylindric", "Pseudocylindric", "Conic", "Azimuthal", "Lenticular", "Miscellaneous"};

void PrintItems(void* menu, int depth) {
  for (const Platform::MenuItemInfo& item : Platform::MenuItems(menu)) {
    if (item.separator) continue;
    const char* mark = item.state == CoreUI::MenuItemState::kOn      ? "[x]"
                       : item.state == CoreUI::MenuItemState::kMixed ? "[-]"
                                                                     : "[ ]";
    std::printf("%s%s %s%s\n", std::string(2 * depth, ' ').c_str(), mark, item.enabled ? "" : "(disabled) ",
                item.title.c_str());
    if (item.submenu) PrintItems(item.submenu, depth + 1);
  }
}

}  // namespace

int RunProjectionMenus(int argc, char** argv) {
  std::set<UTF8String> selected;
  bool modifier = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--selected") == 0 && i + 1 < argc) {
      selected.insert(UTF8String(argv[++i]));
    } else if (std::strcmp(argv[i], "--modifier") == 0) {
      modifier = true;
    } else {
      std::fprintf(stderr, "varmolt projection-menus: bad option %s\n", argv[i]);
      return 2;
    }
  }
  CoreUI::Backend& ui = CoreUI::GetBackend();
  std::vector<void*> menus;
  for (const char* title : kClassMenuTitles) menus.push_back(ui.NewMenu(title));
  ProjectionMenus::CreateFrom(menus);
  if (modifier) {
    CoreUI::ModifierKeys keys;
    keys.shift = true;
    Platform::SetModifierKeys(keys);
  }
  if (selected.empty() && !modifier)
    ProjectionMenus::Instance()->UpdateDisableAll();
  else
    ProjectionMenus::Instance()->Update(selected);
  for (void* menu : menus) {
    std::printf("%s\n", Platform::MenuTitle(menu).c_str());
    PrintItems(menu, 1);
  }
  Platform::RunMainLoopFor(0);
  return 0;
}
