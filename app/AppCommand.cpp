// varmolt app [--commands FILE]: the application without a window system. It reads
// one line at a time (from FILE, else standard input): an action with its argument
// ("about:"), "menu TITLE" (the menu as it opens: its items with check and enabled
// marks), "choose MENU > ITEM [> ITEM]..." (the item of that path through the
// submenus, as the menus show it when they open), a document line ("new", "open PATH",
// "save PATH", "revert", "close") or "quit". Actions go to the key document window's
// view first (the newest window of the document opened last), then to its document,
// then to the application; a path after the action ("placeImage: PATH") answers the
// open panel it shows. A script chosen in the Scripts menu runs to its end before the
// next line is read. The splash shows first; alerts print on standard error and take
// their scripted or default answer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "AppController.h"
#include "CommandLine.h"
#include "UIBackend.h"
#include "File.h"
#include "HeadlessUI.h"
#include "LuaScripting.h"
#include "MyDocumentViewActions.h"
#include "OpenPanel.h"
#include "Panels.h"
#include "Platform.h"
#include "ScriptMenu.h"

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

// The item as its menu opens: one that sends an action is enabled as its responder
// says; a portable menu's item keeps what the menu's update gave it.
Platform::MenuItemInfo ValidatedItem(Platform::AppController& controller, void* handle) {
  const auto& actions = controller.Menus().actions;
  const auto action = actions.find(handle);
  if (action != actions.end())
    CoreUI::GetBackend().SetMenuItemEnabled(handle, controller.ValidateMenuItem(action->second, handle));
  return Platform::MenuItemOf(handle);
}

void PrintMenu(Platform::AppController& controller, void* menu, int depth) {
  for (void* handle : Platform::MenuItemHandles(menu)) {
    const Platform::MenuItemInfo item = ValidatedItem(controller, handle);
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

bool Failed(const std::string& message) {
  std::fprintf(stderr, "varmolt app: %s\n", message.c_str());
  return false;
}

// The item of the menu with that title; in the Scripts menu also the script of that
// file name ("t.lua" for the item "t").
void* FindItem(Platform::AppController& controller, void* menu, const std::string& title) {
  for (void* handle : Platform::MenuItemHandles(menu)) {
    const Platform::MenuItemInfo item = Platform::MenuItemOf(handle);
    if (!item.separator && item.title.Units() == title) return handle;
  }
  ScriptMenu* scripts = ScriptMenu::Instance();
  if (menu != controller.Menus().scriptMenu || !scripts) return nullptr;
  for (void* handle : Platform::MenuItemHandles(menu)) {
    const UTF8String path = scripts->PathOfItem(handle);
    if (!path.empty() && File::NameWithoutPath(path).Units() == title) return handle;
  }
  return nullptr;
}

// "MENU > ITEM [> ITEM]...": each menu opens (and updates) on the way, and the item
// at the end is chosen when it is enabled.
bool RunChooseLine(Platform::AppController& controller, const std::string& text) {
  std::vector<std::string> path;
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t to = std::min(text.find('>', from), text.size());
    path.push_back(Trimmed(text.substr(from, to - from)));
    if (path.back().empty()) return Failed("choose needs MENU > ITEM");
    from = to + 1;
  }
  if (path.size() < 2) return Failed("choose needs MENU > ITEM");
  void* menu = FindMenu(controller.Menus().bar, path[0]);
  if (!menu) return Failed("no menu " + path[0]);
  controller.MenuNeedsUpdate(menu);
  std::string shown = path[0];
  for (std::size_t i = 1; i < path.size(); ++i) {
    void* handle = FindItem(controller, menu, path[i]);
    if (!handle) return Failed("no item " + path[i] + " in " + shown);
    shown += " > " + path[i];
    const Platform::MenuItemInfo item = ValidatedItem(controller, handle);
    if (i + 1 < path.size()) {
      if (!item.submenu) return Failed(shown + " has no submenu");
      controller.MenuNeedsUpdate(item.submenu);
      menu = item.submenu;
      continue;
    }
    if (item.submenu) return Failed(shown + " is a submenu");
    if (!item.enabled) return Failed(shown + " is disabled");
    const auto& actions = controller.Menus().actions;
    const auto action = actions.find(handle);
    bool answered = false;
    if (action != actions.end())
      answered = Platform::SendActionToKeyWindow(action->second, handle) || controller.PerformAction(action->second);
    else if (item.chooses)
      answered = Platform::SendActionToKeyWindow("coreUIMenuItemAction:", handle);
    if (!answered) return Failed("nothing here answers " + shown);
  }
  // A chosen script's calls run on the heartbeat.
  while (LuaScripting::IsScriptRunning()) Platform::RunMainLoopFor(Platform::AppController::kHeartbeatInterval);
  LuaScripting::WaitForScriptThread();
  return true;
}

// An action, with the path its open panel takes when one follows it: whether it was
// one; *ok false when it failed (the reason printed).
bool RunActionLine(Platform::AppController& controller, const std::string& line, bool* ok) {
  const std::size_t space = line.find_first_of(" \t");
  const std::string action = Selector(line.substr(0, space));
  const std::string path = space == std::string::npos ? std::string() : Trimmed(line.substr(space));
  if (action.empty() || action.back() != ':') return false;
  // The open panel chooses only files that exist: a missing one fails the line.
  if (!path.empty() && !File::Exist(UTF8String(path))) {
    *ok = Failed("there is no file " + path + " to choose in the open panel of " + action);
    return true;
  }
  if (!path.empty()) Platform::QueueOpenPanelPath(path);
  const unsigned refused = Platform::OpenPanelChoicesRefused();
  const bool known = Platform::SendActionToKeyWindow(action) || controller.PerformAction(action);
  if (!path.empty()) Platform::ClearOpenPanelAnswers();  // an action that showed no panel leaves none waiting
  // A file the panel would not let be chosen (its reason printed) fails the line.
  if (Platform::OpenPanelChoicesRefused() != refused) *ok = false;
  return known;
}

class AppCommand : public CommandLine::Command {
  void Define(CLI::App& app) override {
    fCommandsGiven = AddPath(app, "--commands", fCommands, "read the lines from this file, not from standard input");
  }

  int Run() override {
    std::ifstream file;
    if (fCommandsGiven->count() > 0) {
      std::error_code error;
      if (fCommands.empty()) return Refuse("--commands needs a file name");
      if (std::filesystem::is_directory(fCommands.Units(), error))
        return Refuse("--commands: " + fCommands.Units() + " is a folder, not a file of lines");
      file.open(fCommands.Units());
      if (!file) return Say(CommandLine::kFailed, "cannot read " + fCommands.Units());
    }
    Platform::AppController* controller = Platform::AppController::TheController();
    Platform::InstallDocumentViewResponder(*controller);
    // The application is the active one while it runs; the info panel's text prints.
    Platform::SetApplicationActive(true);
    Platform::InfoPanelController::SetPrintsChanges(true);
    std::istream& in = file.is_open() ? static_cast<std::istream&>(file) : std::cin;
    int status = CommandLine::kSucceeded;
    Platform::RunMainLoopFor(0.02);  // the splash tick, and what start-up posted
    std::string line;
    while (std::getline(in, line)) {
      line = Trimmed(line);
      if (line.empty() || line[0] == '#') continue;
      if (line == "quit") break;
      const unsigned errors = Platform::PendingErrorsShown();
      if (!RunLine(*controller, line)) status = CommandLine::kFailed;
      std::fflush(stdout);
      Platform::RunMainLoopFor(0);  // timers due and the error pump
      // An action whose work posted an error failed too.
      if (Platform::PendingErrorsShown() != errors) status = CommandLine::kFailed;
    }
    CloseAppDocuments();
    return status;
  }

  // One line; false when it failed (the reason printed).
  static bool RunLine(Platform::AppController& controller, const std::string& line) {
    bool documentLineOK = true;
    if (RunAppDocumentLine(line, &documentLineOK)) return documentLineOK;
    if (line.compare(0, 5, "menu ") == 0) {
      void* menu = FindMenu(controller.Menus().bar, Trimmed(line.substr(5)));
      if (!menu) return Failed("no menu " + line.substr(5));
      controller.MenuNeedsUpdate(menu);
      std::printf("%s\n", Platform::MenuTitle(menu).c_str());
      PrintMenu(controller, menu, 1);
      return true;
    }
    if (line.compare(0, 7, "choose ") == 0) return RunChooseLine(controller, line.substr(7));
    bool actionOK = true;
    if (RunActionLine(controller, line, &actionOK)) return actionOK;
    return Failed("unknown command " + line);
  }

  UTF8String fCommands;
  const CLI::Option* fCommandsGiven = nullptr;
};

const CommandLine::Registration kRegistration{
    {"app", CommandLine::Group::kApplication,
     "the application without a window system: reads actions (about:, credits:, usersManual:, runTests:, ...; a "
     "document action such as tissot: or \"placeImage: PATH\" goes to the newest window), \"menu TITLE\", "
     "\"choose MENU > ITEM [> ITEM]...\", the document lines new, open PATH, save PATH, revert, close and "
     "newView:, and quit, one a line; it fails when a line fails or its action posts an error",
     &CommandLine::Make<AppCommand>}};

}  // namespace
