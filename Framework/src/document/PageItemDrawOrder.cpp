#include "PageItemDrawOrder.h"

#include "VrmDocument.h"

PageItemDrawOrder::PageItemDrawOrder(const std::shared_ptr<Model>& model) {
  if (std::shared_ptr<ModelObject> group = VrmDocumentUtils::GetEnclosingGroupOf(model))
    fStack.push_back(std::move(group));
}

std::shared_ptr<ModelObject> PageItemDrawOrder::NextObject() {
  while (!fStack.empty()) {
    std::shared_ptr<ModelObject> top = std::move(fStack.back());
    fStack.pop_back();
    if (top->GetClassID() == ClassID("Group")) {
      // Pushed in child order, so that the last child comes out first.
      std::vector<std::shared_ptr<ModelObject>> children;
      top->GetAllChildren(children);
      fStack.insert(fStack.end(), children.begin(), children.end());
      continue;
    }
    if (QueryInterface<IVrmPageItem>(top)) return top;
  }
  return nullptr;
}

std::shared_ptr<IVrmPageItem> PageItemDrawOrder::Next() { return QueryInterface<IVrmPageItem>(NextObject()); }
