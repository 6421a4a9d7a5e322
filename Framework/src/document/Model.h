#pragma once
// A document as a model: a tree of model objects under one root object, with the
// document's transaction, observer and view managers and its persist history.
// Model objects are made by class identifier through a process-wide registry, so
// that a stored tree can be rebuilt from identifiers alone.
//
// Ownership: models and objects live in std::shared_ptr. A model owns its root, a
// parent owns its children; objects refer to their model, their parent and
// themselves weakly. Snapshots and transaction records own what they restore.
//
// Threads: a model and its objects belong to one thread, the one that made the model
// (the main thread for every document in a window). A call from another thread is an
// assertion; a thread that built a model that nobody else saw hands it over with
// HandOverToCurrentThread on the receiving thread.
#include <pthread.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PersistIOStream.h"

class Model;
class ModelObject;
class ModelObserverManager;
class ModelTransactionManager;
class ModelViewManager;

// ---------------------------------------------------------------------------
// Snapshots: what undo and redo restore of an object

class IModelObjectContentSnapshot {
 public:
  virtual ~IModelObjectContentSnapshot() = default;
  virtual bool IsSameAs(const std::shared_ptr<IModelObjectContentSnapshot>& other) const = 0;
};

// The default content snapshot: the bytes PersistTo wrote into a typed memory stream.
class ModelObjectContentSnapshot : public IModelObjectContentSnapshot {
 public:
  // Same length and same bytes; false for a snapshot of another kind.
  bool IsSameAs(const std::shared_ptr<IModelObjectContentSnapshot>& other) const override;

  PersistMemIOBuffer fBuffer;
};

class IModelObjectHierarchySnapshot {
 public:
  virtual ~IModelObjectHierarchySnapshot() = default;
  virtual bool IsSameAs(const std::shared_ptr<IModelObjectHierarchySnapshot>& other) const = 0;
};

// An object's place in the tree: its parent (empty when it had none) and its children.
class ModelObjectHierarchySnapshot : public IModelObjectHierarchySnapshot {
 public:
  // The same parent and the same children in the same order, all by identity.
  bool IsSameAs(const std::shared_ptr<IModelObjectHierarchySnapshot>& other) const override;

  std::shared_ptr<ModelObject> fParent;
  std::vector<std::shared_ptr<ModelObject>> fChildren;
};

// ---------------------------------------------------------------------------
// The model

class Model : public std::enable_shared_from_this<Model> {
 public:
  typedef std::pair<std::string, std::string> PersistHistoryEntry;  // (time, details)

  Model();
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Makes the three managers; call once, after the model is owned by a shared pointer
  // (else std::bad_weak_ptr, and nothing changes).
  void Initialize();

  // Replaces the root object; not recorded in any transaction.
  void SetRootObject(const std::shared_ptr<ModelObject>& root);
  std::shared_ptr<ModelObject> GetRootObject() const;

  // With coalesce, an entry whose details equal the last entry's only renews that
  // entry's time; otherwise the entry is appended.
  void AppendPersistHistory(const PersistHistoryEntry& entry, bool coalesce);
  const std::vector<PersistHistoryEntry>& GetPersistHistory() const;
  void ClearPersistHistory();

  // Empty until Initialize has run.
  std::shared_ptr<ModelTransactionManager> GetTransactionManager() const;
  std::shared_ptr<ModelObserverManager> GetObserverManager() const;
  std::shared_ptr<ModelViewManager> GetViewManager() const;

  bool IsOnOwningThread() const;
  // The calling thread takes the model over, once the thread that built it is done with it.
  void HandOverToCurrentThread();
  // Asserts that the calling thread owns the model.
  void CheckOwningThread() const;

 private:
  pthread_t fOwningThread;
  std::shared_ptr<ModelTransactionManager> fTransactionManager;
  std::shared_ptr<ModelObserverManager> fObserverManager;
  std::shared_ptr<ModelViewManager> fViewManager;
  std::shared_ptr<ModelObject> fRootObject;
  std::vector<PersistHistoryEntry> fPersistHistory;
};

// Asserts that the calling thread owns the model, when the model is still there.
void CheckOwningThreadOf(const std::weak_ptr<Model>& model);

// ---------------------------------------------------------------------------
// Model objects

class ModelObject : public std::enable_shared_from_this<ModelObject> {
 public:
  typedef std::shared_ptr<ModelObject> (*Factory)(std::shared_ptr<Model> model);

  virtual ~ModelObject();
  ModelObject(const ModelObject&) = delete;
  ModelObject& operator=(const ModelObject&) = delete;

  // Empty when the model is gone.
  std::shared_ptr<Model> GetModel() const;
  // "NotInitd" for an object that the registry's factory did not make.
  ClassID GetClassID() const;
  // Empty for the root and for orphans.
  std::shared_ptr<ModelObject> GetParent() const;
  uint32_t Children() const;
  // std::out_of_range for an index at or beyond Children().
  std::shared_ptr<ModelObject> GetChild(unsigned index) const;
  // Replaces out with the children in order.
  void GetAllChildren(std::vector<std::shared_ptr<ModelObject>>& out) const;
  // Whether child (by identity) is a child; its position goes to index when given.
  bool FindChild(const std::shared_ptr<ModelObject>& child, unsigned* index) const;

  // Call before changing anything PersistTo writes: records the object in the model's
  // open transaction. std::logic_error when no transaction is open.
  void PreDirty();

  // Moves the object under newParent at index (kAppend, or any index at or beyond the
  // child count, appends), or detaches it when newParent is empty. Within one parent
  // the index names a position in the list as it was before the move. Throws
  // std::logic_error when newParent is the object or one of its descendants, and
  // std::bad_weak_ptr when the object is not owned by a shared pointer; the tree is
  // left as it was then and whenever an announcement (PreDirty) fails.
  void MoveObjectInto(const std::shared_ptr<ModelObject>& newParent, unsigned index);
  static constexpr unsigned kAppend = 0xFFFFFFFF;

  // The object's own data, never its class identifier or its children.
  virtual void PersistTo(PersistOStream& os) const = 0;
  virtual void InitializeFrom(PersistIStream& is) = 0;
  // Called after the object's parent changed (a move or a hierarchy restore).
  virtual void NotifyParentChanged(std::shared_ptr<ModelObject> newParent);
  // By default the bytes of PersistTo; restoring reads them back with InitializeFrom.
  virtual std::shared_ptr<IModelObjectContentSnapshot> GetContentSnapshot() const;
  virtual void RestoreContentSnapshot(std::shared_ptr<IModelObjectContentSnapshot> snapshot);

  std::shared_ptr<IModelObjectHierarchySnapshot> GetHierarchySnapshot() const;
  // Restores the object's own parent and children; NotifyParentChanged only when the
  // parent differs. The objects named in the snapshot are not told anything.
  void RestoreHierarchySnapshot(const std::shared_ptr<IModelObjectHierarchySnapshot>& snapshot);

  // The class registry. A later registration of an identifier replaces the earlier
  // one; static initialisers register before anything else runs.
  static void RegisterModelObjectClass(const ClassID& id, Factory factory);
  // Empty for an identifier that no class registered.
  static std::shared_ptr<ModelObject> CreateObject(const std::shared_ptr<Model>& model, const ClassID& id);
  static bool IsClassRegistered(const ClassID& id);
  static std::vector<ClassID> RegisteredClassIDs();

  // The body of every registered factory: a new T owned by a shared pointer, with its
  // model and class identifier.
  template <class T>
  static std::shared_ptr<ModelObject> PrivateConstruct(const std::shared_ptr<Model>& model, const ClassID& id) {
    std::shared_ptr<ModelObject> object = std::make_shared<T>();
    object->fModel = model;
    object->fClassID = id;
    return object;
  }

 protected:
  ModelObject();

 private:
  void InsertChild(const std::shared_ptr<ModelObject>& child, unsigned index);
  void RemoveChild(const std::shared_ptr<ModelObject>& child);

  std::weak_ptr<Model> fModel;
  ClassID fClassID;
  std::weak_ptr<ModelObject> fParent;
  std::deque<std::shared_ptr<ModelObject>> fChildren;
};

// The object seen through an interface, sharing ownership; empty when the object is
// empty or does not implement it.
template <class Interface, class Object = ModelObject>
std::shared_ptr<Interface> QueryInterface(const std::shared_ptr<Object>& object) {
  return std::dynamic_pointer_cast<Interface>(object);
}

// Defines RMOC_<Class>, whose static instance registers RMOC_<Class>::Factory under
// the identifier ID.
#define VRM_REGISTER_MODEL_OBJECT_CLASS(Class, ID)                                            \
  class RMOC_##Class {                                                                        \
   public:                                                                                    \
    RMOC_##Class() { ModelObject::RegisterModelObjectClass(ClassID(ID), &Factory); }          \
    static std::shared_ptr<ModelObject> Factory(std::shared_ptr<Model> model) {               \
      return ModelObject::PrivateConstruct<Class>(model, ClassID(ID));                        \
    }                                                                                         \
  };                                                                                          \
  static RMOC_##Class sRMOC_##Class
