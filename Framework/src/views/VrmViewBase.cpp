/*
 * Links a document model to a platform view by turning object changes and selection changes into
 * rectangles to redraw. The selection is a vector sorted by pointer without duplicates or nulls,
 * and the lookups, snapshots and set differences all rely on that order. Around a restored change
 * the view first drops what the snapshot lacks, then adds what it holds. Notifications before and
 * after a change both pass through InvalidateObject, which covers the old and the new position.
 * Messages to the platform view go through three small methods that do nothing without one.
 */
#include "VrmViewBase.h"

#include <algorithm>
#include <atomic>

#include "ThreadRenderedObjectManager.h"
#include "VrmPageItem.h"

namespace {

// Ids are never reused within a run.
std::atomic<uint32_t> gNextViewID{1};

// lower_bound gives the first element not less than the object, which may be another one, hence
// the equality test. Looking for 20 among 10 and 30 lands on 30, and end is returned.
VrmViewBase::Objects::const_iterator Find(const VrmViewBase::Objects& sorted, const std::shared_ptr<ModelObject>& o) {
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), o);
  return it != sorted.end() && *it == o ? it : sorted.end();
}

}  // namespace

// The binary search needs the ascending order that GetSnapshot passes on from the view's
// selection; a snapshot built from an unsorted vector would give wrong answers.
bool VrmViewBaseSnapshot::IsSelected(const std::shared_ptr<ModelObject>& object) const {
  return std::binary_search(fSelection.begin(), fSelection.end(), object);
}

bool VrmViewBaseSnapshot::IsSameAs(const std::shared_ptr<IModelViewSnapshot>& other) const {
  const auto* o = dynamic_cast<const VrmViewBaseSnapshot*>(other.get());
  return o && o->fSelection == fSelection;
}

// The model is held weakly, so a view does not keep it alive. The managers are given this raw
// pointer, which the destructor must take back. The counter is read before it is raised, so the
// first view gets id 1.
VrmViewBase::VrmViewBase(std::shared_ptr<Model> model, IPlatformView* platformView)
    : fModel(model), fID(gNextViewID++), fPlatformView(platformView) {
  if (model) {
    model->GetViewManager()->RegisterView(this);
    model->GetObserverManager()->RegisterModelToViewObserver(this);
  }
}

VrmViewBase::~VrmViewBase() {
  // When the model has already gone there is nothing to unregister from; a model that is still
  // there may have lost either manager, so each is tested.
  if (const auto model = fModel.lock()) {
    if (const auto views = model->GetViewManager()) views->UnregisterView(this);
    if (const auto observers = model->GetObserverManager()) observers->UnregisterModelToViewObserver(this);
  }
}

// ---------------------------------------------------------------------------
// Snapshots

std::shared_ptr<IModelViewSnapshot> VrmViewBase::GetSnapshot() {
  return std::make_shared<VrmViewBaseSnapshot>(fSelection);
}

// First half of a restore: objects the snapshot lacks are deselected before the model changes,
// while their current rectangles can still be invalidated. With A and B selected and a snapshot of
// B and C, A leaves here and ModelHasChangedRestoreSnapshot adds C.
void VrmViewBase::ModelWillChangeRestoreSnapshot(std::shared_ptr<IModelViewSnapshot> snapshot) {
  const auto* s = dynamic_cast<const VrmViewBaseSnapshot*>(snapshot.get());
  // A null or foreign snapshot clears the whole selection, and the second half then adds nothing.
  if (!s) return ModelWillChangeNoSnapshot();
  Objects leaving;
  std::set_difference(fSelection.begin(), fSelection.end(), s->fSelection.begin(), s->fSelection.end(),
                      std::back_inserter(leaving));
  Deselect(leaving);
}

void VrmViewBase::ModelHasChangedRestoreSnapshot(std::shared_ptr<IModelViewSnapshot> snapshot) {
  const auto* s = dynamic_cast<const VrmViewBaseSnapshot*>(snapshot.get());
  if (!s) return;
  // Compared with the selection as it is now, so an object that dropped out during the change is
  // selected again if the snapshot holds it.
  Objects coming;
  std::set_difference(s->fSelection.begin(), s->fSelection.end(), fSelection.begin(), fSelection.end(),
                      std::back_inserter(coming));
  Select(coming);
}

void VrmViewBase::ModelWillChangeNoSnapshot() { DeselectAll(); }

void VrmViewBase::ModelHasChangedNoSnapshot() {}

// ---------------------------------------------------------------------------
// Notifications

void VrmViewBase::UpdateViewOfThreadRenderedObject(std::shared_ptr<ModelObject> object, void* data) {
  const auto rendered = QueryInterface<IThreadRenderedObject>(object);
  if (!rendered) return;
  std::shared_ptr<void> cache = GetObjectDrawCache(object);
  // This second reference keeps the old cache alive during the update, so a new cache cannot get
  // the same address and pass for unchanged.
  const std::shared_ptr<void> before = cache;
  const std::shared_ptr<std::vector<Rect2>> rects = rendered->PeriodicUpdateViewOfSelf(data, cache);
  if (cache != before) SetObjectDrawCache(object, cache);
  if (rects)
    for (const Rect2& r : *rects) InvalDocumentRect(r);
}

void VrmViewBase::ReleaseAllDrawCachesOfObject(std::shared_ptr<ModelObject> object) { fDrawCaches.erase(object); }

// Invalidates the area the object covers before the change; the call after the change covers the
// new area. A moved object needs both, or its old image would remain.
void VrmViewBase::NotifyObjectPreChange(std::shared_ptr<ModelObject> object) { InvalidateObject(object); }

void VrmViewBase::NotifyObjectPostChange(std::shared_ptr<ModelObject> object) {
  // An object without a parent is erased directly. No deselect redraw is needed, since
  // InvalidateObject sends no rectangles for it and its old area was invalidated before the
  // change.
  if (object && !object->GetParent()) {
    const auto it = Find(fSelection, object);
    if (it != fSelection.end()) fSelection.erase(it);
    fDrawCaches.erase(object);
  }
  InvalidateObject(object);
}

// ---------------------------------------------------------------------------
// Invalidation and selection

bool VrmViewBase::IsVisible(const std::shared_ptr<ModelObject>& object) const {
  if (!object || !QueryInterface<IVrmPageItem>(object)) return false;
  const std::shared_ptr<ModelObject> parent = object->GetParent();
  if (!parent) return false;
  const std::shared_ptr<Model> model = fModel.lock();
  // A direct child of the root, such as the enclosing group, does not count. For root, group and
  // map nested in that order, the group gives false and the map true. Once the model has gone,
  // having a parent is enough.
  return !model || parent != model->GetRootObject();
}

void VrmViewBase::InvalidateObject(const std::shared_ptr<ModelObject>& object) {
  const std::shared_ptr<Model> model = fModel.lock();
  if (!model || !object) return;
  // The root has no rectangle of its own to send; a change to it sets up the coordinates again.
  if (object == model->GetRootObject()) return SetupCoordinateSystem();
  if (!IsVisible(object)) return;
  const auto item = QueryInterface<IVrmPageItem>(object);
  InvalDocumentRect(item->GetDrawRect());
  InvalDocumentRect(item->GetSelectionRect());
  PlatformSpecificInvalidateObject(object);
}

void VrmViewBase::InvalidateObjects(const Objects& objects) {
  fInvalidated.push_back(objects);
  for (const std::shared_ptr<ModelObject>& object : objects) InvalidateObject(object);
}

void VrmViewBase::GetSelectedObjects(Objects& out) const { out = fSelection; }

// Inserting at the lower bound keeps the vector sorted and free of duplicates; appending would
// break Find and the set differences.
void VrmViewBase::Select(const std::shared_ptr<ModelObject>& object) {
  if (!object) return;
  const auto it = std::lower_bound(fSelection.begin(), fSelection.end(), object);
  if (it != fSelection.end() && *it == object) return;
  fSelection.insert(it, object);
  InvalidateObject(object);
}

void VrmViewBase::Select(const Objects& objects) {
  for (const std::shared_ptr<ModelObject>& object : objects) Select(object);
}

// The argument must not refer to an element of fSelection itself: the erase shifts the elements,
// and the invalidation afterwards would then see a different object.
void VrmViewBase::Deselect(const std::shared_ptr<ModelObject>& object) {
  const auto it = Find(fSelection, object);
  if (it == fSelection.end()) return;
  fSelection.erase(it);
  InvalidateObject(object);
}

void VrmViewBase::Deselect(const Objects& objects) {
  for (const std::shared_ptr<ModelObject>& object : objects) Deselect(object);
}

void VrmViewBase::DeselectAll() {
  // Works from a copy, because each Deselect erases from fSelection and would invalidate a loop
  // running over it.
  Objects selection;
  GetSelectedObjects(selection);
  Deselect(selection);
}

bool VrmViewBase::IsSelected(const std::shared_ptr<ModelObject>& object) const {
  return Find(fSelection, object) != fSelection.end();
}

// The walk starts at the object itself and ends above the topmost parent; null gives false.
bool VrmViewBase::IsObjectOrAnyAncestorSelected(const std::shared_ptr<ModelObject>& object) const {
  for (std::shared_ptr<ModelObject> o = object; o; o = o->GetParent())
    if (IsSelected(o)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Draw caches, coordinates and the platform view

std::shared_ptr<void> VrmViewBase::GetObjectDrawCache(const std::weak_ptr<ModelObject>& object) const {
  // Keys compare by owner, so the lookup also works through an expired pointer.
  const auto it = fDrawCaches.find(object);
  return it == fDrawCaches.end() ? nullptr : it->second;
}

void VrmViewBase::SetObjectDrawCache(const std::weak_ptr<ModelObject>& object, std::shared_ptr<void> cache) {
  if (cache)
    fDrawCaches[object] = std::move(cache);
  else
    fDrawCaches.erase(object);
}

void VrmViewBase::SetCoordinateMatrices(const GraphicsMatrix& documentToView, const GraphicsMatrix& viewToDocument) {
  fDocumentToView = documentToView;
  fViewToDocument = viewToDocument;
}

// Each corner is mapped on its own, so a matrix that flips y swaps which corner is lower. With y
// becoming 100 - y, corners (0, 10) and (20, 30) become (0, 90) and (20, 70).
Rect2 VrmViewBase::ViewRectToDocument(const Rect2& r) const {
  return Rect2(ViewPointToDocument(r.Corner0()), ViewPointToDocument(r.Corner1()));
}

Rect2 VrmViewBase::DocumentRectToView(const Rect2& r) const {
  return Rect2(DocumentPointToView(r.Corner0()), DocumentPointToView(r.Corner1()));
}

void VrmViewBase::InvalDocumentRect(const Rect2& documentRect) {
  if (fPlatformView) fPlatformView->InvalDocumentRect(documentRect);
}

void VrmViewBase::SetupCoordinateSystem() {
  if (fPlatformView) fPlatformView->SetupCoordinateSystem();
}

void VrmViewBase::PlatformSpecificInvalidateObject(const std::shared_ptr<ModelObject>& object) {
  if (fPlatformView && fPlatformView->IsDocumentWindowView()) fPlatformView->PlatformSpecificInvalidateObject(object);
}
