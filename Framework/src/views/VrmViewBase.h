#pragma once
// The portable half of every view of a document: it registers with the model as a view
// and as an observer, keeps the view's selection (ordered by object identity, the order
// every action means by "first"), turns object changes into invalidated document
// rectangles on its platform view, keeps one opaque draw cache per object and maps
// between document and view coordinates. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "GraphicsMatrix.h"
#include "Model.h"
#include "ModelObserver.h"
#include "PlatformView.h"

// The selection when a transaction opened or closed, ascending by object identity; it
// keeps its objects alive as long as the undo record that holds it.
class VrmViewBaseSnapshot : public IModelViewSnapshot {
 public:
  explicit VrmViewBaseSnapshot(std::vector<std::shared_ptr<ModelObject>> selection)
      : fSelection(std::move(selection)) {}
  bool IsSelected(const std::shared_ptr<ModelObject>& object) const;
  // False for an empty pointer or another kind of snapshot.
  bool IsSameAs(const std::shared_ptr<IModelViewSnapshot>& other) const override;

  std::vector<std::shared_ptr<ModelObject>> fSelection;
};

class VrmViewBase : public IModelView, public IModelToViewObserver {
 public:
  typedef std::vector<std::shared_ptr<ModelObject>> Objects;

  // Takes the next view id of the run and registers with the model's view manager,
  // then with its observer manager. platformView (not owned) may be null.
  VrmViewBase(std::shared_ptr<Model> model, IPlatformView* platformView);
  ~VrmViewBase() override;
  VrmViewBase(const VrmViewBase&) = delete;
  VrmViewBase& operator=(const VrmViewBase&) = delete;

  std::shared_ptr<Model> GetModel() const { return fModel.lock(); }
  IPlatformView* GetPlatformView() const { return fPlatformView; }

  // IModelView
  uint32_t GetUniqueViewID() const override { return fID; }
  std::shared_ptr<IModelViewSnapshot> GetSnapshot() override;
  void ModelWillChangeRestoreSnapshot(std::shared_ptr<IModelViewSnapshot> snapshot) override;
  void ModelHasChangedRestoreSnapshot(std::shared_ptr<IModelViewSnapshot> snapshot) override;
  void ModelWillChangeNoSnapshot() override;
  void ModelHasChangedNoSnapshot() override;
  void UpdateViewOfThreadRenderedObject(std::shared_ptr<ModelObject> object, void* data) override;
  void ReleaseAllDrawCachesOfObject(std::shared_ptr<ModelObject> object) override;
  // IModelToViewObserver
  void NotifyObjectPreChange(std::shared_ptr<ModelObject> object) override;
  // An object that has left the document leaves the selection and the caches.
  void NotifyObjectPostChange(std::shared_ptr<ModelObject> object) override;

  // The root object re-runs the platform view's coordinate set-up; a visible page item
  // sends its draw and then its selection rectangle.
  virtual void InvalidateObject(const std::shared_ptr<ModelObject>& object);
  virtual void InvalidateObjects(const Objects& objects);
  // Replaces the vector's content with the selection, ascending by object identity.
  virtual void GetSelectedObjects(Objects& out) const;
  virtual std::size_t NumberOfSelectedObjects() const { return fSelection.size(); }
  // Selecting a selected object, or deselecting an unselected one, does nothing.
  virtual void Select(const std::shared_ptr<ModelObject>& object);
  virtual void Select(const Objects& objects);
  virtual void Deselect(const std::shared_ptr<ModelObject>& object);
  virtual void Deselect(const Objects& objects);
  virtual void DeselectAll();
  virtual bool IsSelected(const std::shared_ptr<ModelObject>& object) const;
  virtual bool IsObjectOrAnyAncestorSelected(const std::shared_ptr<ModelObject>& object) const;
  // The selection, ascending by object identity.
  const Objects& GetSelection() const { return fSelection; }
  // A page item inside the enclosing group, at any depth.
  bool IsVisible(const std::shared_ptr<ModelObject>& object) const;
  // The lists InvalidateObjects was given, oldest first.
  const std::vector<Objects>& GetInvalidatedObjects() const { return fInvalidated; }

  // The per-object draw caches, keyed by ownership: an entry stays removable after its
  // object has died. Setting an empty cache removes the entry.
  std::shared_ptr<void> GetObjectDrawCache(const std::weak_ptr<ModelObject>& object) const;
  void SetObjectDrawCache(const std::weak_ptr<ModelObject>& object, std::shared_ptr<void> cache);
  std::size_t DrawCacheCount() const { return fDrawCaches.size(); }

  // The platform view writes both whenever it sets up its coordinate system; the second
  // is the inverse of the first.
  const GraphicsMatrix& GetDocumentToViewMatrix() const { return fDocumentToView; }
  const GraphicsMatrix& GetViewToDocumentMatrix() const { return fViewToDocument; }
  void SetCoordinateMatrices(const GraphicsMatrix& documentToView, const GraphicsMatrix& viewToDocument);
  // Rectangles map their two corners in order; nothing is normalised.
  Vector2 ViewPointToDocument(const Vector2& p) const { return fViewToDocument.Apply(p); }
  Vector2 DocumentPointToView(const Vector2& p) const { return fDocumentToView.Apply(p); }
  Rect2 ViewRectToDocument(const Rect2& r) const;
  Rect2 DocumentRectToView(const Rect2& r) const;

  // The three messages to the platform view; nothing without one.
  void InvalDocumentRect(const Rect2& documentRect);
  void SetupCoordinateSystem();
  // Only a document window's view hears of it.
  void PlatformSpecificInvalidateObject(const std::shared_ptr<ModelObject>& object);

 private:
  typedef std::owner_less<std::weak_ptr<ModelObject>> ByOwner;

  GraphicsMatrix fDocumentToView;
  GraphicsMatrix fViewToDocument;
  std::weak_ptr<Model> fModel;
  uint32_t fID;
  std::map<std::weak_ptr<ModelObject>, std::shared_ptr<void>, ByOwner> fDrawCaches;
  IPlatformView* fPlatformView;
  Objects fSelection;  // sorted by address
  std::vector<Objects> fInvalidated;
};

// The navigation panel's and the animation preview's view: the base as it stands.
class NavView : public VrmViewBase {
 public:
  using VrmViewBase::VrmViewBase;
};
