#pragma once
// The base part of every document view: an off-screen view of the whole page at a
// zoom factor, with the selection handed out in the order of object identity and the
// objects asked to be drawn again recorded. Main thread only.
#include <memory>
#include <vector>

#include "OffscreenDocumentView.h"

class VrmViewBase : public OffscreenDocumentView {
 public:
  typedef std::vector<std::shared_ptr<ModelObject>> Objects;

  // The view shows the model's page (ceiled to whole points) at zoom device pixels per
  // point. platformView is the window's view, kept but never looked into.
  VrmViewBase(std::shared_ptr<Model> model, void* platformView, double zoom = 1);
  ~VrmViewBase() override;

  void* GetPlatformView() const { return fPlatformView; }

  using OffscreenDocumentView::Select;
  // Adds the objects to the selection.
  void Select(const Objects& objects);
  void DeselectAll();
  // Replaces the vector's content with the selection, ordered by object identity.
  void GetSelectedObjects(Objects& out) const;
  std::size_t NumberOfSelectedObjects() const { return GetSelection().size(); }

  // Asks for the objects' areas to be drawn again; the requests are kept for tests.
  void InvalidateObjects(const Objects& objects);
  const std::vector<Objects>& GetInvalidatedObjects() const { return fInvalidated; }

 private:
  void* fPlatformView;
  std::vector<Objects> fInvalidated;
};
