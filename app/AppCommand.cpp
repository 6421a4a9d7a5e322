// varmolt app [--commands FILE]: the application without a window system. It reads
// one line at a time (from FILE, else standard input): an action with its argument
// ("about:"), "menu TITLE" (the menu as it opens: its items with check and enabled
// marks), a document line ("new", "open PATH", "save PATH", "revert", "close") or
// "quit". Actions go to the key document window's view first (the newest window of the
// document opened last); a path after the action ("placeImage: PATH") answers the
// open panel it shows. The splash shows first; alerts print on standard error and take their
// scripted or default answer.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "AppController.h"
#include "CoreUI/UIBackend.h"
#include "HeadlessUI.h"
#include "MyDocumentViewActions.h"
#include "Panels.h"
#include "Platform.h"

bool RunAppDocumentLine(const std::string& line, bool* ok);  // AppDocumentLines.cpp
void CloseAppDocuments();

namespace {

// The actions a line may name by their menu-item titles' selectors, beyond the
// controller's own: the About item's short form.
std::string Selector(const std::string& word) {
  if (word == "about:") return "aboutVarmolt:";
  return word;
}

std::string Trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The submenu of the menu-bar item with that title, searched depth first.
void* FindMenu(void* menu, const std::string& title) {
  for (const Platform::MenuItemInfo& item : Platform::MenuItems(menu)) {
    if (!item.submenu) continue;
    if (Platform::MenuTitle(item.submenu).Units() == title) return item.submenu;
    if (void* found = FindMenu(item.submenu, title)) return found;
  }
  return nullptr;
}

void PrintMenu(Platform::AppController& controller, void* menu, int depth) {
  const auto& actions = controller.Menus().actions;
  for (void* handle : Platform::MenuItemHandles(menu)) {
    const auto action = actions.find(handle);
    if (action != actions.end())
      CoreUI::GetBackend().SetMenuItemEnabled(handle, controller.ValidateMenuItem(action->second, handle));
    const Platform::MenuItemInfo item = Platform::MenuItemOf(handle);
    if (item.separator) {
      std::printf("%s-\n", std::string(2 * depth, ' ').c_str());
      continue;
    }
    const char* mark = item.state == CoreUI::MenuItemState::kOn      ? "[x]"
                       : item.state == CoreUI::MenuItemState::kMixed ? "[-]"
                                                                     : "[ ]";
    std::printf("%s%s %s%s\n", std::string(2 * depth, ' ').c_str(), mark, item.enabled ? "" : "(disabled) ",
                item.title.c_str());
    if (item.submenu) {
      controller.MenuNeedsUpdate(item.submenu);
      PrintMenu(controller, item.submenu, depth + 1);
    }
  }
}

// An action, with the path its open panel takes when one follows it.
bool RunActionLine(Platform::AppController& controller, const std::string& line) {
  const std::size_t space = line.find_first_of(" \t");
  const std::string action = Selector(line.substr(0, space));
  const std::string path = space == std::string::npos ? std::string() : Trimmed(line.substr(space));
  if (action.empty() || action.back() != ':') return false;
  if (!path.empty()) Platform::QueueOpenPanelPath(path);
  const bool known = Platform::SendActionToKeyDocumentView(action) || controller.PerformAction(action);
  if (!path.empty()) Platform::ClearOpenPanelAnswers();  // an action that showed no panel leaves none waiting
  return known;
}

}  // namespace

int RunAppCommand(int argc, char** argv) {
  std::ifstream file;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--commands") == 0 && i + 1 < argc) {
      file.open(argv[++i]);
      if (!file) {
        std::fprintf(stderr, "varmolt app: cannot read %s\n", argv[i]);
        return 2;
      }
      continue;
    }
    std::fprintf(stderr, "varmolt app: bad option %s\n", argv[i]);
    return 2;
  }
  Platform::AppController* controller = Platform::AppController::TheController();
  Platform::InstallDocumentViewResponder(*controller);
  // The application is the active one while it runs; the info panel's text prints.
  Platform::SetApplicationActive(true);
  Platform::InfoPanelController::SetPrintsChanges(true);
  std::istream& in = file.is_open() ? static_cast<std::istream&>(file) : std::cin;
  int status = 0;
  Platform::RunMainLoopFor(0.02);  // the splash tick, and what start-up posted
  std::string line;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line == "quit") break;
    bool documentLineOK = true;
    if (RunAppDocumentLine(line, &documentLineOK)) {
      if (!documentLineOK) status = 1;
    } else if (line.compare(0, 5, "menu ") == 0) {
      void* menu = FindMenu(controller->Menus().bar, Trimmed(line.substr(5)));
      if (!menu) {
        std::fprintf(stderr, "varmolt app: no menu %s\n", line.substr(5).c_str());
        status = 1;
      } else {
        controller->MenuNeedsUpdate(menu);
        std::printf("%s\n", Platform::MenuTitle(menu).c_str());
        PrintMenu(*controller, menu, 1);
      }
    } else if (!RunActionLine(*controller, line)) {
      std::fprintf(stderr, "varmolt app: unknown command %s\n", line.c_str());
      status = 1;
    }
    std::fflush(stdout);
    Platform::RunMainLoopFor(0);  // timers due and the error pump
  }
  CloseAppDocuments();
  Platform::RunMainLoopFor(0);
  return status;
}
