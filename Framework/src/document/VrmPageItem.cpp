/*
 * Gives page items their empty defaults and implements the group, which answers for its children.
 * The group keeps the union of their selection and draw rectangles as a cache: the getters fill it
 * through ValidateRects, and moving the group or changing its children drops it through
 * MarkRectsInvalid. Hit tests and the zoom resolution are worked out from the children on each
 * call. The cache is stored with the group, together with the flag that says whether it holds.
 */
#include "VrmPageItem.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Page items

UTF8String VrmPageItem::GetInfoPanelContentFor(const Vector2&, const GraphicsMatrix&) const { return UTF8String(); }
void VrmPageItem::Redraw() {}
void VrmPageItem::DrawExtrasWhenSelected(const DrawContext&) const {}

// ---------------------------------------------------------------------------
// Groups

VRM_REGISTER_MODEL_OBJECT_CLASS(VrmPageItemGroup, "Group");

namespace {

// Inclusive bounds, whichever corner is the smaller; nothing holds a NaN.
bool Holds(const Rect2& r, const Vector2& p) {
  // std::min and std::max can hide a NaN: with x0 = 0 and x1 = NaN both return 0, and a point at x
  // = 0 would pass.
  if (std::isnan(r.x0) || std::isnan(r.y0) || std::isnan(r.x1) || std::isnan(r.y1) || std::isnan(p.x) ||
      std::isnan(p.y))
    return false;
  // With x0 = 10 and x1 = 2 the range is still 2 to 10, so x = 5 is inside.
  return std::min(r.x0, r.x1) <= p.x && p.x <= std::max(r.x0, r.x1) && std::min(r.y0, r.y1) <= p.y &&
         p.y <= std::max(r.y0, r.y1);
}

}  // namespace

VrmPageItemGroup::VrmPageItemGroup() : fSelectionRect(0, 0, 0, 0), fDrawRect(0, 0, 0, 0) {}

void VrmPageItemGroup::PersistTo(PersistOStream& os) const {
  os << PersistObjectVersion(kPersistVersion3) << fRectsValid;
  if (fRectsValid) os << fSelectionRect << fDrawRect;
}

void VrmPageItemGroup::InitializeFrom(PersistIStream& is) {
  ReadAndCheckVersion(is);
  bool valid = false;
  is >> valid;
  // A group stored without valid rectangles gets zero ones here, and the first getter computes the
  // real ones.
  Rect2 selection(0, 0, 0, 0), draw(0, 0, 0, 0);
  if (valid) is >> selection >> draw;
  fRectsValid = valid;
  fSelectionRect = selection;
  fDrawRect = draw;
}

// Calls fn for every child, with an empty pointer for one that is not a page item, so each
// callback has to test it.
void VrmPageItemGroup::ForEachChildPageItem(const std::function<void(std::shared_ptr<IVrmPageItem>&)>& fn) const {
  std::vector<std::shared_ptr<ModelObject>> children;
  GetAllChildren(children);
  for (const auto& child : children) {
    std::shared_ptr<IVrmPageItem> item = QueryInterface<IVrmPageItem>(child);
    fn(item);
  }
}

void VrmPageItemGroup::ValidateRects() const {
  if (fRectsValid) return;
  Rect2 selection(0, 0, 0, 0), draw(0, 0, 0, 0);
  bool first = true;
  ForEachChildPageItem([&](std::shared_ptr<IVrmPageItem>& item) {
    if (!item) return;
    // The first item's rectangles are taken as they are, since growing from the zero rectangle
    // would pull the origin in. Items spanning 10 to 20 and 30 to 40 give 10 to 40, not 0 to 40. A
    // group without page items keeps zero rectangles.
    if (first) {
      selection = item->GetSelectionRect();
      draw = item->GetDrawRect();
      first = false;
    } else {
      selection.GrowToInclude(item->GetSelectionRect());
      draw.GrowToInclude(item->GetDrawRect());
    }
  });
  fSelectionRect = selection;
  fDrawRect = draw;
  fRectsValid = true;
}

Rect2 VrmPageItemGroup::GetDrawRect() const {
  ValidateRects();
  return fDrawRect;
}

Rect2 VrmPageItemGroup::GetSelectionRect() const {
  ValidateRects();
  return fSelectionRect;
}

bool VrmPageItemGroup::HitTest(Vector2 point) const {
  std::vector<std::shared_ptr<ModelObject>> children;
  GetAllChildren(children);
  for (const auto& child : children) {
    const std::shared_ptr<IVrmPageItem> item = QueryInterface<IVrmPageItem>(child);
    // The first child in order whose draw rectangle holds the point gives the answer, even when
    // that answer is false; later children are not asked.
    if (item && Holds(item->GetDrawRect(), point)) return item->HitTest(point);
  }
  return false;
}

void VrmPageItemGroup::Translate(Vector2 delta) {
  ForEachChildPageItem([&](std::shared_ptr<IVrmPageItem>& item) {
    if (item) item->Translate(delta);
  });
  MarkRectsInvalid();
}

void VrmPageItemGroup::Draw(const DrawContext&, std::shared_ptr<void>&) const {}
void VrmPageItemGroup::Output(DocumentOutput::IReceiver*) const {}

// True when the children that have a resolution all agree. Values of 72, none and 72 give 72; 72
// and 150 give false, with resolution already set to 72, so callers should use it only on true.
bool VrmPageItemGroup::GetActualPixelsZoomResolution(double& resolution) const {
  bool found = false;
  std::vector<std::shared_ptr<ModelObject>> children;
  GetAllChildren(children);
  for (const auto& child : children) {
    const std::shared_ptr<IVrmPageItem> item = QueryInterface<IVrmPageItem>(child);
    double r = 0;
    if (!item || !item->GetActualPixelsZoomResolution(r)) continue;
    if (!found) {
      resolution = r;
      found = true;
    } else if (r != resolution) {  // also when either is NaN
      return false;
    }
  }
  return found;
}

void VrmPageItemGroup::NotifyChildSetChange() { MarkRectsInvalid(); }

void VrmPageItemGroup::MarkRectsInvalid() {
  // Rectangles already invalid need no second PreDirty, so repeated changes cost one. PreDirty
  // comes before the flag changes.
  if (!fRectsValid) return;
  PreDirty();
  fRectsValid = false;
}
