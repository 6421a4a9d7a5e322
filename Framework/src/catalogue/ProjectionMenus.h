#pragma once
// The six projection menus of the menu bar, one per projection class, filled once
// from a catalogue: a class's families become submenus of their projections. Before a
// menu opens, Update checks the projections of the selected maps and enables the
// items; choosing one gives its projection's name. Main thread only.
#include <memory>
#include <set>
#include <vector>

#include "CoreUIMenus.h"
#include "ProjectionHierarchy.h"
#include "UTFString.h"

class ProjectionMenus {
 public:
  // Replaces the process-wide instance by one over these platform menus, one per
  // projection class in class order.
  static void CreateFrom(const std::vector<void*>& menus);
  // Null before CreateFrom.
  static ProjectionMenus* Instance();

  // Over the current registry's catalogue.
  explicit ProjectionMenus(const std::vector<void*>& menus);
  ProjectionMenus(const std::vector<void*>& menus, std::shared_ptr<ProjectionHierarchy::Root> catalogue);
  ~ProjectionMenus();
  ProjectionMenus(const ProjectionMenus&) = delete;
  ProjectionMenus& operator=(const ProjectionMenus&) = delete;

  void AddToMenu(const std::shared_ptr<ProjectionHierarchy::FamilyOrProjection>& node,
                 const std::shared_ptr<CoreUI::Menu>& menu);

  // The projection names of the selected maps of the active document view.
  void Update(const std::set<UTF8String>& selected);
  // No document window answers.
  void UpdateDisableAll();

  // Whether this instance added the item (projection or family item).
  bool OwnsItem(void* platformItem) const;
  // The projection behind one of this instance's projection items; empty otherwise.
  UTF8String FullProjectionNameOfItem(void* platformItem) const;

  const std::shared_ptr<ProjectionHierarchy::Root>& GetCatalogue() const { return fCatalogue; }
  const std::vector<std::shared_ptr<CoreUI::Menu>>& GetClassMenus() const { return fClassMenus; }

  // Whether a modifier key was held when the menus were last updated: the chosen
  // projection then goes to a new map.
  bool fModifierKeysDown = false;

 private:
  void Fill(const std::vector<void*>& menus);

  std::shared_ptr<ProjectionHierarchy::Root> fCatalogue;
  std::vector<std::shared_ptr<CoreUI::Menu>> fClassMenus;
  std::vector<std::shared_ptr<CoreUI::MenuItem>> fProjectionItems;  // in the order added
  // The platform items of the family submenus, which the toolkit does not map back.
  std::set<void*> fFamilyItems;
};
