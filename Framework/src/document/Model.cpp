#include "Model.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "ModelObserver.h"
#include "ModelTransaction.h"
#include "VrmAssert.h"

// ---------------------------------------------------------------------------
// Snapshots

bool ModelObjectContentSnapshot::IsSameAs(const std::shared_ptr<IModelObjectContentSnapshot>& other) const {
  const auto* same = dynamic_cast<const ModelObjectContentSnapshot*>(other.get());
  return same && same->fBuffer == fBuffer;
}

bool ModelObjectHierarchySnapshot::IsSameAs(const std::shared_ptr<IModelObjectHierarchySnapshot>& other) const {
  const auto* same = dynamic_cast<const ModelObjectHierarchySnapshot*>(other.get());
  return same && same->fParent == fParent && same->fChildren == fChildren;
}

// ---------------------------------------------------------------------------
// Model

Model::Model() : fOwningThread(pthread_self()) {}

Model::~Model() = default;

void Model::Initialize() {
  CheckOwningThread();
  std::shared_ptr<Model> self = shared_from_this();
  if (fTransactionManager) throw std::logic_error("Model::Initialize called twice");
  auto transactions = std::make_shared<ModelTransactionManager>(self);
  auto observers = std::make_shared<ModelObserverManager>(self);
  auto views = std::make_shared<ModelViewManager>(self);
  fTransactionManager = std::move(transactions);
  fObserverManager = std::move(observers);
  fViewManager = std::move(views);
}

void Model::SetRootObject(const std::shared_ptr<ModelObject>& root) {
  CheckOwningThread();
  fRootObject = root;
}
std::shared_ptr<ModelObject> Model::GetRootObject() const { return fRootObject; }

void Model::AppendPersistHistory(const PersistHistoryEntry& entry, bool coalesce) {
  if (coalesce && !fPersistHistory.empty() && fPersistHistory.back().second == entry.second)
    fPersistHistory.back().first = entry.first;
  else
    fPersistHistory.push_back(entry);
}
const std::vector<Model::PersistHistoryEntry>& Model::GetPersistHistory() const { return fPersistHistory; }
void Model::ClearPersistHistory() { fPersistHistory.clear(); }

std::shared_ptr<ModelTransactionManager> Model::GetTransactionManager() const { return fTransactionManager; }
std::shared_ptr<ModelObserverManager> Model::GetObserverManager() const { return fObserverManager; }
std::shared_ptr<ModelViewManager> Model::GetViewManager() const { return fViewManager; }

bool Model::IsOnOwningThread() const { return pthread_equal(pthread_self(), fOwningThread) != 0; }
void Model::HandOverToCurrentThread() { fOwningThread = pthread_self(); }
void Model::CheckOwningThread() const { VRM_ASSERT(IsOnOwningThread()); }

void CheckOwningThreadOf(const std::weak_ptr<Model>& model) {
  if (const std::shared_ptr<Model> m = model.lock()) m->CheckOwningThread();
}

// ---------------------------------------------------------------------------
// Model objects

namespace {

// Created on the first registration and never destroyed.
std::map<ClassID, ModelObject::Factory>* gRegistry = nullptr;

}  // namespace

ModelObject::ModelObject() : fClassID("NotInitd") {}
ModelObject::~ModelObject() = default;

std::shared_ptr<Model> ModelObject::GetModel() const { return fModel.lock(); }
ClassID ModelObject::GetClassID() const { return fClassID; }
std::shared_ptr<ModelObject> ModelObject::GetParent() const { return fParent.lock(); }
uint32_t ModelObject::Children() const { return static_cast<uint32_t>(fChildren.size()); }

std::shared_ptr<ModelObject> ModelObject::GetChild(unsigned index) const {
  if (index >= fChildren.size()) throw std::out_of_range("ModelObject::GetChild: no child at that index");
  return fChildren[index];
}

void ModelObject::GetAllChildren(std::vector<std::shared_ptr<ModelObject>>& out) const {
  out.assign(fChildren.begin(), fChildren.end());
}

bool ModelObject::FindChild(const std::shared_ptr<ModelObject>& child, unsigned* index) const {
  const auto it = std::find(fChildren.begin(), fChildren.end(), child);
  if (it == fChildren.end() || !child) return false;
  if (index) *index = static_cast<unsigned>(it - fChildren.begin());
  return true;
}

void ModelObject::PreDirty() {
  std::shared_ptr<ModelObject> self = shared_from_this();
  const std::shared_ptr<Model> model = GetModel();
  const std::shared_ptr<ModelTransactionManager> transactions = model ? model->GetTransactionManager() : nullptr;
  if (!transactions) throw std::logic_error("ModelObject::PreDirty: the object has no initialised model");
  transactions->ProcessPreDirty(self);
}

void ModelObject::InsertChild(const std::shared_ptr<ModelObject>& child, unsigned index) {
  fChildren.insert(fChildren.begin() + std::min<std::size_t>(index, fChildren.size()), child);
}

void ModelObject::RemoveChild(const std::shared_ptr<ModelObject>& child) {
  const auto it = std::find(fChildren.begin(), fChildren.end(), child);
  if (it != fChildren.end()) fChildren.erase(it);
}

void ModelObject::MoveObjectInto(const std::shared_ptr<ModelObject>& newParent, unsigned index) {
  CheckOwningThreadOf(fModel);
  const std::shared_ptr<ModelObject> self = shared_from_this();
  const std::shared_ptr<ModelObject> oldParent = GetParent();

  if (newParent == oldParent) {
    if (!newParent) return;
    unsigned current = 0;
    if (!newParent->FindChild(self, &current))
      throw std::logic_error("ModelObject::MoveObjectInto: the object is not among its parent's children");
    unsigned target = std::min<unsigned>(index, newParent->Children());
    if (target == current) return;
    newParent->PreDirty();
    newParent->fChildren.erase(newParent->fChildren.begin() + current);
    if (current < target) --target;
    newParent->InsertChild(self, target);
    return;
  }

  for (std::shared_ptr<ModelObject> p = newParent; p; p = p->GetParent())
    if (p == self) throw std::logic_error("ModelObject::MoveObjectInto: an object cannot move into itself or a descendant");

  // Every side is announced before anything changes, so that a failing announcement
  // leaves the tree as it was; the snapshots are those the changes would have seen.
  if (oldParent) oldParent->PreDirty();
  if (newParent) newParent->PreDirty();
  PreDirty();

  if (oldParent) oldParent->RemoveChild(self);
  if (newParent) newParent->InsertChild(self, index);
  fParent = newParent;
  NotifyParentChanged(newParent);
}

void ModelObject::NotifyParentChanged(std::shared_ptr<ModelObject>) {}

std::shared_ptr<IModelObjectContentSnapshot> ModelObject::GetContentSnapshot() const {
  auto snapshot = std::make_shared<ModelObjectContentSnapshot>();
  {
    PersistMemOStream stream(snapshot->fBuffer);
    PersistTo(stream);
  }
  return snapshot;
}

void ModelObject::RestoreContentSnapshot(std::shared_ptr<IModelObjectContentSnapshot> snapshot) {
  const auto* content = dynamic_cast<const ModelObjectContentSnapshot*>(snapshot.get());
  if (!content) throw std::logic_error("ModelObject::RestoreContentSnapshot: not a snapshot of this object's kind");
  PersistMemIStream stream(content->fBuffer);
  InitializeFrom(stream);
}

std::shared_ptr<IModelObjectHierarchySnapshot> ModelObject::GetHierarchySnapshot() const {
  auto snapshot = std::make_shared<ModelObjectHierarchySnapshot>();
  snapshot->fParent = GetParent();
  snapshot->fChildren.assign(fChildren.begin(), fChildren.end());
  return snapshot;
}

void ModelObject::RestoreHierarchySnapshot(const std::shared_ptr<IModelObjectHierarchySnapshot>& snapshot) {
  const auto* hierarchy = dynamic_cast<const ModelObjectHierarchySnapshot*>(snapshot.get());
  if (!hierarchy)
    throw std::logic_error("ModelObject::RestoreHierarchySnapshot: not a snapshot of this object's kind");
  // A parent that is gone counts as changed when the snapshot names one.
  const std::shared_ptr<ModelObject> current = GetParent();
  const bool parentChanged = current != hierarchy->fParent;
  fParent = hierarchy->fParent;
  fChildren.assign(hierarchy->fChildren.begin(), hierarchy->fChildren.end());
  if (parentChanged) NotifyParentChanged(hierarchy->fParent);
}

void ModelObject::RegisterModelObjectClass(const ClassID& id, Factory factory) {
  if (!gRegistry) gRegistry = new std::map<ClassID, Factory>;
  (*gRegistry)[id] = factory;
}

std::shared_ptr<ModelObject> ModelObject::CreateObject(const std::shared_ptr<Model>& model, const ClassID& id) {
  if (!gRegistry) return nullptr;
  const auto it = gRegistry->find(id);
  return it == gRegistry->end() ? nullptr : it->second(model);
}

bool ModelObject::IsClassRegistered(const ClassID& id) { return gRegistry && gRegistry->count(id) != 0; }

std::vector<ClassID> ModelObject::RegisteredClassIDs() {
  std::vector<ClassID> ids;
  if (gRegistry)
    for (const auto& entry : *gRegistry) ids.push_back(entry.first);
  return ids;
}
