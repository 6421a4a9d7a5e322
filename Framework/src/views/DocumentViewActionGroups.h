#pragma once
// The document view's menu commands, in groups by menu: each command is a row of its
// menu item's action, its validation and the command itself, defined in its group's
// file. The view's Can…Action/…Action members forward to their row, and the window
// takes a menu row for every one, so a command added to a group's table reaches the
// menus without touching the view's header.
#include <span>

class VrmDocumentView;

namespace ViewActions {

struct Action {
  const char* name;  // the menu item's action, "undo:"
  bool (*can)(const VrmDocumentView&);
  void (*run)(VrmDocumentView&);
};

struct Group {
  const char* menu;
  std::span<const Action> actions;
};

// Each group's table, from its own file.
std::span<const Action> EditActions();
std::span<const Action> ArrangeActions();
std::span<const Action> MapActions();
std::span<const Action> SettingActions();
std::span<const Action> ProjectionActions();
std::span<const Action> AnalysisActions();

// Every group, in the order of the menus.
std::span<const Group> Groups();

// The row of the group named name; std::logic_error for a name the group lacks.
const Action& Named(std::span<const Action> group, const char* name);

}  // namespace ViewActions

// The view's two members for the row name of group (one of the functions above).
#define VRM_VIEW_ACTION_FORWARDS(Member, group, name)                                                       \
  bool VrmDocumentView::Can##Member##Action() const { return ViewActions::Named(group(), name).can(*this); } \
  void VrmDocumentView::Member##Action() { ViewActions::Named(group(), name).run(*this); }
