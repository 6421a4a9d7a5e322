#pragma once
// The previews of the blend, export-animation-frames and animation progress windows.
// Each draws into a cairo image surface of its own size (one pixel a point, y down), as
// a flipped view would on the screen; the surface is what was last shown. Main thread
// only.
#include <cairo.h>

#include <memory>

#include "Coordinates.h"
#include "PlatformView.h"
#include "VrmViewBase.h"

class IVrmDocument;
class IVrmPageItem;
class Model;
class ModelObject;

namespace Platform {

// A view's picture: width x height pixels, transparent until drawn.
class PreviewSurface {
 public:
  PreviewSurface(double width, double height);
  ~PreviewSurface();
  PreviewSurface(const PreviewSurface&) = delete;
  PreviewSurface& operator=(const PreviewSurface&) = delete;

  // The bounds: (0, 0) to (width, height).
  Rect2 Bounds() const { return Rect2(0, 0, fWidth, fHeight); }
  cairo_surface_t* Surface() const { return fSurface; }
  // Straight-alpha RGBA of a pixel; all zero outside the surface.
  struct Pixel {
    unsigned char r, g, b, a;
    bool operator==(const Pixel&) const = default;
  };
  Pixel GetPixel(int x, int y) const;
  // A new surface of that size, transparent.
  void Resize(double width, double height);

 private:
  double fWidth, fHeight;
  cairo_surface_t* fSurface = nullptr;
};

// The rectangle an item of draw rectangle D fills in a preview of bounds B: the whole
// width or height, whichever binds, centred on the other axis with its near edge
// rounded down to a whole point. Empty (NaN) for an empty D or B.
Rect2 FitPreviewTarget(const Rect2& bounds, const Rect2& drawRect);

// One page item, fitted to the view; clear without an item.
class PageItemPreviewView : public PreviewSurface {
 public:
  PageItemPreviewView(double width, double height) : PreviewSurface(width, height) {}
  // Keeps the pointer (the caller keeps the item alive) and draws again.
  void SetPageItem(const IVrmPageItem* item);
  const IVrmPageItem* PageItem() const { return fItem; }
  void DrawRect(const Rect2& dirty);
  void Display() { DrawRect(Bounds()); }
  unsigned Displays() const { return fDisplays; }

 private:
  const IVrmPageItem* fItem = nullptr;
  unsigned fDisplays = 0;
};

// A whole document page, fitted to the view through a navigation view of the model;
// grey around the page, and grey alone without a document.
class AnimationPreviewView : public PreviewSurface, private IPlatformView {
 public:
  // Redraws also on the notification "redrawAllModelViews".
  AnimationPreviewView(double width, double height);
  ~AnimationPreviewView() override;

  // Keeps the model, its document and enclosing group, and fits the page; a failure is
  // posted and ends the set-up.
  void SetModel(const std::shared_ptr<Model>& model);
  void SetFrame(double width, double height);
  void SetupCoordinateSystem() override;
  // Marks the view for display when its window is visible.
  void MakeRedraw();
  void SetWindowVisible(bool visible) { fWindowVisible = visible; }
  bool NeedsDisplay() const { return fNeedsDisplay; }
  void DrawRect(const Rect2& dirty);
  void Display() { DrawRect(Bounds()); }
  void DisplayIfNeeded() {
    if (fNeedsDisplay) Display();
  }

  // Where the page is shown, in view coordinates; empty (NaN) without a usable page.
  const Rect2& DocRectInView() const { return fDocRectInView; }
  const NavView* GetNavView() const { return fNavView.get(); }

 private:
  void InvalDocumentRect(Rect2) override { MakeRedraw(); }

  std::shared_ptr<Model> fModel;
  std::unique_ptr<NavView> fNavView;
  std::shared_ptr<IVrmDocument> fDocument;
  std::shared_ptr<ModelObject> fGroup;
  std::shared_ptr<IVrmPageItem> fGroupItem;
  Rect2 fDocRectInView;
  bool fWindowVisible = true, fNeedsDisplay = false;
};

}  // namespace Platform
