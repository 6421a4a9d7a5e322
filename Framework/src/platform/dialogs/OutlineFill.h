#pragma once
// Hands a backend outline the items of a data source (NumberOfChildrenOfItem,
// ChildOfItem, IsItemExpandable; each item a UTF8String*), walking it from parent.
#include "UIBackend.h"
#include "UTFString.h"

namespace Platform {

template <class Source>
void FillOutline(void* outline, const Source& source, void* parent) {
  CoreUI::Backend& backend = CoreUI::GetBackend();
  const int count = source.NumberOfChildrenOfItem(parent);
  for (int i = 0; i < count; ++i) {
    void* child = source.ChildOfItem(i, parent);
    if (!child) continue;
    backend.ListAppend(outline, parent, child, *static_cast<UTF8String*>(child));
    if (source.IsItemExpandable(child)) FillOutline(outline, source, child);
  }
}

}  // namespace Platform
