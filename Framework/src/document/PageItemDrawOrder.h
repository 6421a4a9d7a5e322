#pragma once
// The page items of a document in drawing order, back to front: through the enclosing
// group, each nested group replaced by its children, child 0 of a group last (it is the
// front-most). Groups themselves are not visited. Every drawing and output pass walks
// the document this way.
#include <memory>
#include <vector>

#include "Model.h"
#include "VrmPageItem.h"

class PageItemDrawOrder {
 public:
  // Starts from the model's enclosing group; nothing for an empty model or one without
  // a root.
  explicit PageItemDrawOrder(const std::shared_ptr<Model>& model);

  // The next page item, or empty at the end.
  std::shared_ptr<IVrmPageItem> Next();
  // The same item as a model object.
  std::shared_ptr<ModelObject> NextObject();

 private:
  std::vector<std::shared_ptr<ModelObject>> fStack;
};
