// Stands in for opening the six projection menus: builds them as start-up does,
// brings them up to date for the given selection and prints them.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "UIBackend.h"
#include "HeadlessUI.h"
#include "Platform.h"
#include "ProjectionManager.h"
#include "ProjectionMenus.h"

namespace {

// Builds one menu for each of these titles, has ProjectionMenus fill and update them for the
// requested selection and modifier state, then walks the result and prints it as indented text.
// The order here is the order in which the menus go to CreateFrom and are printed.
const char* kClassMenuTitles[] = {"Cylindric", "Pseudocylindric", "Conic", "Azimuthal", "Lenticular", "Miscellaneous"};

// Calls itself for submenus, two more spaces per level: an item directly in a menu is printed at
// depth 1 behind two spaces, one in its submenu behind four. Separators are left out, while
// disabled items stay and are marked.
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

class ProjectionMenusCommand : public CommandLine::Command {
  void Define(CLI::App& app) override {
    app.add_option("--selected", fSelected, "a projection of the selected maps (repeat for more)")
        ->type_name("NAME")
        ->take_all();
    app.add_flag("--modifier", fModifier, "with the modifier key down (the items make new maps)");
  }

  int Run() override {
    // Names are checked before a menu is built, so an unknown one ends the command with no menu
    // printed.
    for (const std::string& name : fSelected)
      if (!Named(name)) return Refuse("--selected: there is no projection named " + name);
    CoreUI::Backend& ui = CoreUI::GetBackend();
    std::vector<void*> menus;
    for (const char* title : kClassMenuTitles) menus.push_back(ui.NewMenu(title));
    ProjectionMenus::CreateFrom(menus);
    // The modifier, here Shift, is set before the update below so that it is in force when the
    // items are brought up to date.
    if (fModifier) {
      CoreUI::ModifierKeys keys;
      keys.shift = true;
      Platform::SetModifierKeys(keys);
    }
    std::set<UTF8String> selected;
    for (const std::string& name : fSelected) selected.insert(UTF8String(name));
    // With the modifier an empty selection still goes through Update, since the items then make
    // new maps and need no selected one.
    if (selected.empty() && !fModifier)
      ProjectionMenus::Instance()->UpdateDisableAll();
    else
      ProjectionMenus::Instance()->Update(selected);
    for (void* menu : menus) {
      std::printf("%s\n", Platform::MenuTitle(menu).c_str());
      PrintItems(menu, 1);
    }
    return CommandLine::kSucceeded;
  }

  // Whether a projection has that name (its current name or an older one).
  static bool Named(const std::string& name) {
    // A lookup that throws and one that returns null both count as an unknown name.
    try {
      return GetNamedProjection(UTF8String(name)) != nullptr;
    } catch (const std::exception&) {
      return false;
    }
  }

  std::vector<std::string> fSelected;
  bool fModifier = false;
};

const CommandLine::Registration kRegistration{{"projection-menus", CommandLine::Group::kApplication,
                                               "print the six projection menus as they open for that selection",
                                               &CommandLine::Make<ProjectionMenusCommand>}};

}  // namespace
