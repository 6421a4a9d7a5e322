#pragma once
// The listeners of a model: observers hear, object by object, that an object is about
// to change and that it has changed; views are registered by identifier and keep a
// snapshot of their state (the selection) that undo and redo restore.
//
// A registration ends with its listener: every listener interface carries a life
// token that the managers hold weakly, so no manager calls a destroyed listener.
// Notifications go to a snapshot of the registrations taken when they start; a
// listener registered meanwhile hears from the next one, and one unregistered or
// destroyed meanwhile is not called.
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

class Model;
class ModelObject;

// The base of every model listener; copies get a life of their own.
class ModelListener {
 public:
  ModelListener() : fLife(std::make_shared<char>(0)) {}
  ModelListener(const ModelListener&) : ModelListener() {}
  ModelListener& operator=(const ModelListener&) { return *this; }
  virtual ~ModelListener() = default;

  // Expires when the listener is destroyed.
  std::weak_ptr<const void> GetListenerLife() const { return fLife; }

 private:
  std::shared_ptr<const char> fLife;
};

class IModelToViewObserver : public ModelListener {
 public:
  virtual void NotifyObjectPreChange(std::shared_ptr<ModelObject> object) = 0;
  virtual void NotifyObjectPostChange(std::shared_ptr<ModelObject> object) = 0;
};

// For observers inside the model layer.
class IModelToModelObserver : public ModelListener {
 public:
  virtual void NotifyObjectPreChange(std::shared_ptr<ModelObject> object) = 0;
  virtual void NotifyObjectPostChange(std::shared_ptr<ModelObject> object) = 0;
};

class IModelViewSnapshot {
 public:
  virtual ~IModelViewSnapshot() = default;
  virtual bool IsSameAs(const std::shared_ptr<IModelViewSnapshot>& other) const = 0;
};

class IModelView : public ModelListener {
 public:
  // Unique among the views of one model, for the view's whole life.
  virtual uint32_t GetUniqueViewID() const = 0;
  // What undo and redo restore of the view (its selection).
  virtual std::shared_ptr<IModelViewSnapshot> GetSnapshot() = 0;
  virtual void ModelWillChangeRestoreSnapshot(std::shared_ptr<IModelViewSnapshot> snapshot) = 0;
  virtual void ModelHasChangedRestoreSnapshot(std::shared_ptr<IModelViewSnapshot> snapshot) = 0;
  // Instead of the two above for a view that was not registered when the snapshot was taken.
  virtual void ModelWillChangeNoSnapshot() = 0;
  virtual void ModelHasChangedNoSnapshot() = 0;
  // Passes a rendering item's own data for the views through unchanged.
  virtual void UpdateViewOfThreadRenderedObject(std::shared_ptr<ModelObject> object, void* data) = 0;
  virtual void ReleaseAllDrawCachesOfObject(std::shared_ptr<ModelObject> object) = 0;
};

// The views' snapshots by view identifier.
class ModelViewManagerSnapshot {
 public:
  std::map<uint32_t, std::shared_ptr<IModelViewSnapshot>> fViews;
};

// Listeners under a key, each with its life token. Not owned.
template <class Key, class Listener>
class ModelListenerSet {
 public:
  // Stores the listener under the key, replacing what was stored there.
  void Put(const Key& key, Listener* listener) {
    PruneEnded();
    fEntries[key] = Entry{listener, listener->GetListenerLife()};
  }
  // Removes the key's entry only when it holds this listener.
  void Remove(const Key& key, Listener* listener) {
    const auto it = fEntries.find(key);
    if (it != fEntries.end() && it->second.listener == listener) fEntries.erase(it);
  }
  // Calls fn(key, listener) in key order for a snapshot of the registrations, skipping
  // each one that ended since the snapshot was taken.
  template <class Fn>
  void ForEach(Fn&& fn) {
    PruneEnded();
    const std::vector<std::pair<Key, Entry>> snapshot(fEntries.begin(), fEntries.end());
    for (const auto& [key, entry] : snapshot) {
      if (!IsCurrent(key, entry)) continue;
      fn(key, entry.listener);
    }
  }

 private:
  struct Entry {
    Listener* listener;
    std::weak_ptr<const void> life;
  };
  bool IsCurrent(const Key& key, const Entry& entry) const {
    if (entry.life.expired()) return false;
    const auto it = fEntries.find(key);
    return it != fEntries.end() && it->second.listener == entry.listener &&
           !it->second.life.owner_before(entry.life) && !entry.life.owner_before(it->second.life);
  }
  void PruneEnded() {
    for (auto it = fEntries.begin(); it != fEntries.end();)
      it = it->second.life.expired() ? fEntries.erase(it) : std::next(it);
  }

  std::map<Key, Entry> fEntries;
};

class ModelObserverManager {
 public:
  explicit ModelObserverManager(const std::shared_ptr<Model>& model);
  std::shared_ptr<Model> GetModel() const;

  // Registering a registered observer again, or unregistering one that is not
  // registered, does nothing.
  void RegisterModelToViewObserver(IModelToViewObserver* observer);
  void UnregisterModelToViewObserver(IModelToViewObserver* observer);
  void RegisterModelToModelObserver(IModelToModelObserver* observer);
  void UnregisterModelToModelObserver(IModelToModelObserver* observer);

  // Each observer of the kind, in address order. What an observer throws stops the
  // walk and reaches the caller.
  void NotifyModelToViewObserversObjectPreChange(const std::shared_ptr<ModelObject>& object);
  void NotifyModelToViewObserversObjectPostChange(const std::shared_ptr<ModelObject>& object);
  void NotifyModelToModelObserversObjectPreChange(const std::shared_ptr<ModelObject>& object);
  void NotifyModelToModelObserversObjectPostChange(const std::shared_ptr<ModelObject>& object);

 private:
  std::weak_ptr<Model> fModel;
  ModelListenerSet<IModelToViewObserver*, IModelToViewObserver> fViewObservers;
  ModelListenerSet<IModelToModelObserver*, IModelToModelObserver> fModelObservers;
};

class ModelViewManager {
 public:
  explicit ModelViewManager(const std::shared_ptr<Model>& model);
  std::shared_ptr<Model> GetModel() const;

  // Stored under the view's identifier, replacing a view stored there earlier.
  void RegisterView(IModelView* view);
  // Removes the view's entry; does nothing when another view (or none) holds its identifier.
  void UnregisterView(IModelView* view);

  // Every view's snapshot, in identifier order.
  std::shared_ptr<ModelViewManagerSnapshot> GetSnapshot();
  // For every view in identifier order: its entry of the snapshot, or the NoSnapshot
  // call when the snapshot has none for it.
  void ModelWillChangeRestoreSnapshot(const std::shared_ptr<ModelViewManagerSnapshot>& snapshot);
  void ModelHasChangedRestoreSnapshot(const std::shared_ptr<ModelViewManagerSnapshot>& snapshot);
  void UpdateViewsOfThreadRenderedObject(const std::shared_ptr<ModelObject>& object, void* data);
  void ReleaseAllDrawCachesOfObject(const std::shared_ptr<ModelObject>& object);

 private:
  void Restore(const std::shared_ptr<ModelViewManagerSnapshot>& snapshot,
               void (IModelView::*withEntry)(std::shared_ptr<IModelViewSnapshot>), void (IModelView::*withoutEntry)());

  std::weak_ptr<Model> fModel;
  ModelListenerSet<uint32_t, IModelView> fViews;
};
