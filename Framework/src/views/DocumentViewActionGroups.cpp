/*
 * Joins the groups' own tables into one list by menu and finds a row by its action name within one
 * group.
 */
#include "DocumentViewActionGroups.h"

#include <cstring>
#include <stdexcept>
#include <string>

std::span<const ViewActions::Group> ViewActions::Groups() {
  // Static because the returned span only refers to the array, which must outlive the call.
  static const Group groups[] = {
      {"Edit", EditActions()},
      {"Map", MapActions()},
      {"Map", SettingActions()},
      {"Map", ProjectionActions()},
      {"Map", AnalysisActions()},
      {"Arrange", ArrangeActions()},
  };
  return groups;
}

const ViewActions::Action& ViewActions::Named(std::span<const Action> group, const char* name) {
  for (const Action& action : group)
    if (std::strcmp(action.name, name) == 0) return action;
  throw std::logic_error(std::string("No document view action ") + name + ".");
}
