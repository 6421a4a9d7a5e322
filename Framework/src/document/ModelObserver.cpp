#include "ModelObserver.h"

#include "Model.h"

// ---------------------------------------------------------------------------
// Observers

ModelObserverManager::ModelObserverManager(const std::shared_ptr<Model>& model) : fModel(model) {}

std::shared_ptr<Model> ModelObserverManager::GetModel() const { return fModel.lock(); }

void ModelObserverManager::RegisterModelToViewObserver(IModelToViewObserver* observer) {
  CheckOwningThreadOf(fModel);
  if (observer) fViewObservers.Put(observer, observer);
}
void ModelObserverManager::UnregisterModelToViewObserver(IModelToViewObserver* observer) {
  CheckOwningThreadOf(fModel);
  fViewObservers.Remove(observer, observer);
}
void ModelObserverManager::RegisterModelToModelObserver(IModelToModelObserver* observer) {
  CheckOwningThreadOf(fModel);
  if (observer) fModelObservers.Put(observer, observer);
}
void ModelObserverManager::UnregisterModelToModelObserver(IModelToModelObserver* observer) {
  CheckOwningThreadOf(fModel);
  fModelObservers.Remove(observer, observer);
}

void ModelObserverManager::NotifyModelToViewObserversObjectPreChange(const std::shared_ptr<ModelObject>& object) {
  CheckOwningThreadOf(fModel);
  fViewObservers.ForEach([&](auto, IModelToViewObserver* o) { o->NotifyObjectPreChange(object); });
}
void ModelObserverManager::NotifyModelToViewObserversObjectPostChange(const std::shared_ptr<ModelObject>& object) {
  CheckOwningThreadOf(fModel);
  fViewObservers.ForEach([&](auto, IModelToViewObserver* o) { o->NotifyObjectPostChange(object); });
}
void ModelObserverManager::NotifyModelToModelObserversObjectPreChange(const std::shared_ptr<ModelObject>& object) {
  CheckOwningThreadOf(fModel);
  fModelObservers.ForEach([&](auto, IModelToModelObserver* o) { o->NotifyObjectPreChange(object); });
}
void ModelObserverManager::NotifyModelToModelObserversObjectPostChange(const std::shared_ptr<ModelObject>& object) {
  CheckOwningThreadOf(fModel);
  fModelObservers.ForEach([&](auto, IModelToModelObserver* o) { o->NotifyObjectPostChange(object); });
}

// ---------------------------------------------------------------------------
// Views

ModelViewManager::ModelViewManager(const std::shared_ptr<Model>& model) : fModel(model) {}

std::shared_ptr<Model> ModelViewManager::GetModel() const { return fModel.lock(); }

void ModelViewManager::RegisterView(IModelView* view) {
  CheckOwningThreadOf(fModel);
  if (view) fViews.Put(view->GetUniqueViewID(), view);
}

void ModelViewManager::UnregisterView(IModelView* view) {
  CheckOwningThreadOf(fModel);
  if (view) fViews.Remove(view->GetUniqueViewID(), view);
}

std::shared_ptr<ModelViewManagerSnapshot> ModelViewManager::GetSnapshot() {
  CheckOwningThreadOf(fModel);
  auto snapshot = std::make_shared<ModelViewManagerSnapshot>();
  fViews.ForEach([&](uint32_t id, IModelView* view) { snapshot->fViews[id] = view->GetSnapshot(); });
  return snapshot;
}

void ModelViewManager::Restore(const std::shared_ptr<ModelViewManagerSnapshot>& snapshot,
                               void (IModelView::*withEntry)(std::shared_ptr<IModelViewSnapshot>),
                               void (IModelView::*withoutEntry)()) {
  CheckOwningThreadOf(fModel);
  fViews.ForEach([&](uint32_t id, IModelView* view) {
    if (snapshot) {
      const auto it = snapshot->fViews.find(id);
      if (it != snapshot->fViews.end()) return (view->*withEntry)(it->second);
    }
    (view->*withoutEntry)();
  });
}

void ModelViewManager::ModelWillChangeRestoreSnapshot(const std::shared_ptr<ModelViewManagerSnapshot>& snapshot) {
  Restore(snapshot, &IModelView::ModelWillChangeRestoreSnapshot, &IModelView::ModelWillChangeNoSnapshot);
}

void ModelViewManager::ModelHasChangedRestoreSnapshot(const std::shared_ptr<ModelViewManagerSnapshot>& snapshot) {
  Restore(snapshot, &IModelView::ModelHasChangedRestoreSnapshot, &IModelView::ModelHasChangedNoSnapshot);
}

void ModelViewManager::UpdateViewsOfThreadRenderedObject(const std::shared_ptr<ModelObject>& object, void* data) {
  CheckOwningThreadOf(fModel);
  fViews.ForEach([&](uint32_t, IModelView* view) { view->UpdateViewOfThreadRenderedObject(object, data); });
}

void ModelViewManager::ReleaseAllDrawCachesOfObject(const std::shared_ptr<ModelObject>& object) {
  CheckOwningThreadOf(fModel);
  fViews.ForEach([&](uint32_t, IModelView* view) { view->ReleaseAllDrawCachesOfObject(object); });
}
