#pragma once
// A small page item and a recording view for the tests of models, transactions and
// documents.
#include <cmath>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Model.h"
#include "ModelObserver.h"
#include "ModelTransaction.h"
#include "VrmPageItem.h"

// A page item with one number, a rectangle, a hit answer and an optional resolution;
// it remembers every new parent it was told of (by address, so that it owns none of
// them). Its snapshots can be made to fail.
class TestItem : public VrmPageItem {
 public:
  void SetValue(int value) {
    PreDirty();
    fValue = value;
  }

  void PersistTo(PersistOStream& os) const override {
    if (fFailSnapshots) throw std::runtime_error("snapshot failed");
    os << PersistObjectVersion(kPersistVersion3) << fValue << fRect;
  }
  void InitializeFrom(PersistIStream& is) override {
    if (fFailRestores) throw std::runtime_error("restore failed");
    ReadAndCheckVersion(is);
    is >> fValue >> fRect;
  }
  void NotifyParentChanged(std::shared_ptr<ModelObject> newParent) override { fNewParents.push_back(newParent.get()); }

  Rect2 GetDrawRect() const override { return fRect; }
  Rect2 GetSelectionRect() const override { return fRect; }
  bool HitTest(Vector2) const override { return fHit; }
  void Translate(Vector2 delta) override {
    PreDirty();
    fRect = Rect2(fRect.x0 + delta.x, fRect.y0 + delta.y, fRect.x1 + delta.x, fRect.y1 + delta.y);
  }
  void Draw(const DrawContext&, std::shared_ptr<void>&) const override {}
  void Output(DocumentOutput::IReceiver*) const override {}
  bool GetActualPixelsZoomResolution(double& resolution) const override {
    if (std::isnan(fResolution)) return false;
    resolution = fResolution;
    return true;
  }

  int fValue = 0;
  Rect2 fRect = Rect2(0, 0, 10, 10);
  bool fHit = true;
  double fResolution = std::nan("");
  bool fFailSnapshots = false;
  bool fFailRestores = false;
  std::vector<const ModelObject*> fNewParents;
};

// The addresses of the objects, to compare with what a TestItem remembers.
inline std::vector<const ModelObject*> Addresses(std::initializer_list<std::shared_ptr<ModelObject>> objects) {
  std::vector<const ModelObject*> addresses;
  for (const auto& o : objects) addresses.push_back(o.get());
  return addresses;
}

// A model object of the given class, made as the registry's factories make them.
template <class T>
std::shared_ptr<T> MakeObject(const std::shared_ptr<Model>& model, const char* id = "TestItem") {
  return std::dynamic_pointer_cast<T>(ModelObject::PrivateConstruct<T>(model, ClassID(id)));
}

inline std::shared_ptr<Model> MakeModel() {
  auto model = std::make_shared<Model>();
  model->Initialize();
  return model;
}

// Selected objects, as the document views keep them.
class SelectionSnapshot : public IModelViewSnapshot {
 public:
  explicit SelectionSnapshot(std::vector<std::shared_ptr<ModelObject>> selection) : fSelection(std::move(selection)) {}
  bool IsSameAs(const std::shared_ptr<IModelViewSnapshot>& other) const override {
    const auto* o = dynamic_cast<const SelectionSnapshot*>(other.get());
    return o && o->fSelection == fSelection;
  }
  std::vector<std::shared_ptr<ModelObject>> fSelection;
};

// A view with a selection that logs what the model tells it; it registers nowhere by itself.
class RecordingView : public IModelView, public IModelToViewObserver {
 public:
  explicit RecordingView(uint32_t id) : fID(id) {}

  void AttachTo(const std::shared_ptr<Model>& model) {
    model->GetViewManager()->RegisterView(this);
    model->GetObserverManager()->RegisterModelToViewObserver(this);
  }
  void DetachFrom(const std::shared_ptr<Model>& model) {
    model->GetViewManager()->UnregisterView(this);
    model->GetObserverManager()->UnregisterModelToViewObserver(this);
  }

  uint32_t GetUniqueViewID() const override { return fID; }
  std::shared_ptr<IModelViewSnapshot> GetSnapshot() override {
    if (fFailSnapshots) throw std::runtime_error("view snapshot failed");
    return std::make_shared<SelectionSnapshot>(fSelection);
  }
  void ModelWillChangeRestoreSnapshot(std::shared_ptr<IModelViewSnapshot>) override { fLog.push_back("will"); }
  void ModelHasChangedRestoreSnapshot(std::shared_ptr<IModelViewSnapshot> snapshot) override {
    fSelection = static_cast<SelectionSnapshot&>(*snapshot).fSelection;
    fLog.push_back("has");
  }
  void ModelWillChangeNoSnapshot() override { fLog.push_back("will-none"); }
  void ModelHasChangedNoSnapshot() override { fLog.push_back("has-none"); }
  void UpdateViewOfThreadRenderedObject(std::shared_ptr<ModelObject>, void*) override { fLog.push_back("update"); }
  void ReleaseAllDrawCachesOfObject(std::shared_ptr<ModelObject>) override { fLog.push_back("release"); }
  void NotifyObjectPreChange(std::shared_ptr<ModelObject> object) override {
    fLog.push_back("pre");
    fPre.push_back(object);
  }
  void NotifyObjectPostChange(std::shared_ptr<ModelObject> object) override {
    fLog.push_back("post");
    fPost.push_back(object);
  }

  uint32_t fID;
  bool fFailSnapshots = false;
  std::vector<std::shared_ptr<ModelObject>> fSelection;
  std::vector<std::string> fLog;
  std::vector<std::shared_ptr<ModelObject>> fPre, fPost;
};

// Runs fn inside one transaction of the model.
template <class Fn>
void InTransaction(const std::shared_ptr<Model>& model, Fn&& fn) {
  const auto transactions = model->GetTransactionManager();
  transactions->BeginTransaction();
  fn();
  transactions->EndTransaction();
}

// The children of an object, in order.
inline std::vector<std::shared_ptr<ModelObject>> ChildrenOf(const std::shared_ptr<ModelObject>& object) {
  std::vector<std::shared_ptr<ModelObject>> children;
  object->GetAllChildren(children);
  return children;
}

// Test items of the rectangles appended to the group in one transaction, leaving
// nothing to undo.
inline std::vector<std::shared_ptr<ModelObject>> AddTestItems(const std::shared_ptr<Model>& model,
                                                              const std::shared_ptr<ModelObject>& group,
                                                              std::initializer_list<Rect2> rects) {
  std::vector<std::shared_ptr<ModelObject>> added;
  InTransaction(model, [&] {
    for (const Rect2& r : rects) {
      auto item = MakeObject<TestItem>(model);
      item->fRect = r;
      item->MoveObjectInto(group, ModelObject::kAppend);
      added.push_back(item);
    }
  });
  model->GetTransactionManager()->ClearUndoRedoHistory();
  return added;
}
