#pragma once
// A document view without a window: it draws the model's page items, in drawing order,
// into a cairo image surface that it can write as a PNG. It keeps what the document
// views keep: an identifier, a selection, a document-to-view matrix, a scale (device
// pixels per view unit), the per-object draw caches and the list of rectangles that
// need drawing again. Main thread only.
#include <cairo.h>

#include <map>
#include <memory>
#include <vector>

#include "CoreUI/UIDrawing.h"
#include "DrawContext.h"
#include "GraphicsMatrix.h"
#include "Model.h"
#include "ModelObserver.h"
#include "UTFString.h"

class ThreadRenderedObjectDecoratorsMac;

class OffscreenDocumentViewSnapshot : public IModelViewSnapshot {
 public:
  explicit OffscreenDocumentViewSnapshot(std::vector<std::shared_ptr<ModelObject>> selection)
      : fSelection(std::move(selection)) {}
  bool IsSameAs(const std::shared_ptr<IModelViewSnapshot>& other) const override;
  std::vector<std::shared_ptr<ModelObject>> fSelection;
};

class OffscreenDocumentView : public IModelView, public IModelToViewObserver, public CoreUI::IInvalidatableView {
 public:
  // A view of width x height view units, drawn at scale device pixels per unit;
  // registered with the model's view and observer managers until destroyed. The
  // document-to-view matrix starts as the identity.
  OffscreenDocumentView(const std::shared_ptr<Model>& model, unsigned width, unsigned height, double scale = 1);
  ~OffscreenDocumentView() override;
  OffscreenDocumentView(const OffscreenDocumentView&) = delete;
  OffscreenDocumentView& operator=(const OffscreenDocumentView&) = delete;

  std::shared_ptr<Model> GetModel() const { return fModel.lock(); }
  double GetScale() const { return fScale; }
  unsigned GetWidth() const { return fWidth; }
  unsigned GetHeight() const { return fHeight; }
  const GraphicsMatrix& GetDocumentToViewMatrix() const { return fDocumentToView; }
  // The whole view is to be drawn again.
  void SetDocumentToViewMatrix(const GraphicsMatrix& matrix);
  // The document rectangle the view shows.
  Rect2 GetVisibleDocumentRect() const;

  // Drawing: every page item in drawing order, into the surface, with a context built
  // with the view's visible rectangles (window) or without them (printing). The
  // rectangle needing drawing is the whole view; the surface is cleared to white first.
  // While drawing, the view's cairo port is the current graphics port.
  void Draw(bool window = true);
  // The context Draw gives the items.
  DrawContext MakeDrawContext(bool window) const;
  cairo_surface_t* GetSurface() const { return fSurface; }
  // Straight-alpha RGBA of a device pixel.
  struct Pixel {
    unsigned char r, g, b, a;
    bool operator==(const Pixel&) const = default;
  };
  Pixel GetPixel(unsigned x, unsigned y) const;
  // Formatting::Exception on failure.
  void WritePNG(const UTF8String& path) const;

  // Decorations of items that render, as a window's view draws them; off by default.
  void SetShowsDecorations(bool shows) { fShowsDecorations = shows; }
  void SetSpinState(unsigned frame) { fSpinState = frame; }
  // The decorations of an object, when the last pass drew them.
  std::shared_ptr<ThreadRenderedObjectDecoratorsMac> GetDecorators(const std::shared_ptr<ModelObject>& object) const;

  // Selection.
  void Select(const std::shared_ptr<ModelObject>& object);
  void Deselect(const std::shared_ptr<ModelObject>& object);
  bool IsSelected(const std::shared_ptr<ModelObject>& object) const;
  const std::vector<std::shared_ptr<ModelObject>>& GetSelection() const { return fSelection; }

  // The per-object draw caches, keyed by ownership. Setting a null cache removes it.
  std::shared_ptr<void> GetObjectDrawCache(const std::weak_ptr<ModelObject>& object) const;
  void SetObjectDrawCache(const std::weak_ptr<ModelObject>& object, std::shared_ptr<void> cache);
  std::size_t DrawCacheCount() const { return fDrawCaches.size(); }
  // How often ReleaseAllDrawCachesOfObject was called (for tests).
  unsigned GetCacheReleaseCount() const { return fCacheReleases; }

  // Invalidation, in view units.
  void InvalDocumentRect(const Rect2& documentRect);
  void InvalidateObject(const std::shared_ptr<ModelObject>& object);
  void SetNeedsDisplayInRect(const Rect2& viewRect) override;
  std::vector<Rect2> TakeInvalidRects();
  bool NeedsDisplay() const { return !fInvalid.empty(); }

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
  void NotifyObjectPostChange(std::shared_ptr<ModelObject> object) override;

 private:
  typedef std::owner_less<std::weak_ptr<ModelObject>> ByOwner;

  Rect2 DocumentToViewRect(const Rect2& r) const;

  std::weak_ptr<Model> fModel;
  uint32_t fID;
  unsigned fWidth, fHeight;
  double fScale;
  GraphicsMatrix fDocumentToView;
  cairo_surface_t* fSurface = nullptr;
  std::vector<std::shared_ptr<ModelObject>> fSelection;
  std::map<std::weak_ptr<ModelObject>, std::shared_ptr<void>, ByOwner> fDrawCaches;
  std::map<std::weak_ptr<ModelObject>, std::shared_ptr<ThreadRenderedObjectDecoratorsMac>, ByOwner> fDecorators;
  std::vector<Rect2> fInvalid;
  unsigned fCacheReleases = 0;
  bool fShowsDecorations = false;
  unsigned fSpinState = 0;
};
