/*
 * Sizes an off-screen view from the model's document page, refusing a model without a document or
 * with an unusable size, and adds group operations on the selection and on redraw requests to the
 * base view.
 */
#include "VrmViewBase.h"

#include <algorithm>
#include <cmath>

#include "Formatting.h"
#include "VrmDocument.h"

namespace {

Vector2 PageSizeOf(const std::shared_ptr<Model>& model) {
  const std::shared_ptr<IVrmDocument> document =
      model ? QueryInterface<IVrmDocument>(model->GetRootObject()) : nullptr;
  if (!document) throw Formatting::Exception("The model holds no document");
  const Vector2 size = document->GetSize();
  // Each test is a negated comparison so that NaN, for which every comparison is false, is refused
  // too.
  if (!(size.x >= 1) || !(size.y >= 1) || !(size.x <= 1e6) || !(size.y <= 1e6))
    throw Formatting::Exception("The document's page size is not usable");
  return size;
}

// PageSizeOf has limited the value to 1 to 1e6, so it fits; 595.3 becomes 596.
unsigned Whole(double points) { return static_cast<unsigned>(std::ceil(points)); }

}  // namespace

VrmViewBase::VrmViewBase(std::shared_ptr<Model> model, void* platformView, double zoom)
    : OffscreenDocumentView(model, Whole(PageSizeOf(model).x), Whole(PageSizeOf(model).y), zoom),
      fPlatformView(platformView) {}

VrmViewBase::~VrmViewBase() = default;

void VrmViewBase::Select(const Objects& objects) {
  for (const std::shared_ptr<ModelObject>& object : objects) Select(object);
}

void VrmViewBase::DeselectAll() {
  // A copy is walked because Deselect changes the selection during the loop.
  const Objects selection = GetSelection();
  for (const std::shared_ptr<ModelObject>& object : selection) Deselect(object);
}

void VrmViewBase::GetSelectedObjects(Objects& out) const {
  out = GetSelection();
  std::sort(out.begin(), out.end());
}

void VrmViewBase::InvalidateObjects(const Objects& objects) {
  fInvalidated.push_back(objects);
  for (const std::shared_ptr<ModelObject>& object : objects) InvalidateObject(object);
}
