#pragma once
// A document view without a window: it draws the model's page items, in drawing order,
// into a cairo image surface that it can write as a PNG. Its platform view is a
// headless one that records the rectangles asked to be drawn again, in view units.
// Main thread only.
#include <cairo.h>

#include <map>
#include <memory>
#include <vector>

#include "UIDrawing.h"
#include "DrawContext.h"
#include "UTFString.h"
#include "VrmViewBase.h"

class ThreadRenderedObjectDecoratorsMac;

// Records what a view base sends: each document rectangle as given and as the view's
// rectangle in view units (corners ordered); a coordinate set-up invalidates the
// bounds. Without a view the document rectangles pass as view rectangles.
class HeadlessPlatformView : public IPlatformView {
 public:
  explicit HeadlessPlatformView(const Rect2& bounds = Rect2(0, 0, 0, 0), bool documentWindow = false)
      : fBounds(bounds), fDocumentWindow(documentWindow) {}
  void SetView(const VrmViewBase* view) { fView = view; }

  void InvalDocumentRect(Rect2 documentRect) override;
  void SetupCoordinateSystem() override;
  bool IsDocumentWindowView() const override { return fDocumentWindow; }
  void PlatformSpecificInvalidateObject(const std::shared_ptr<ModelObject>& object) override;

  void SetNeedsDisplayInRect(const Rect2& viewRect) { fInvalid.push_back(viewRect); }
  // What was recorded since the last call.
  std::vector<Rect2> TakeInvalidRects();
  bool NeedsDisplay() const { return !fInvalid.empty(); }
  std::vector<Rect2> TakeDocumentRects();
  std::vector<std::shared_ptr<ModelObject>> TakePlatformInvalidatedObjects();
  unsigned CoordinateSetups() const { return fSetups; }

 private:
  Rect2 fBounds;
  bool fDocumentWindow;
  const VrmViewBase* fView = nullptr;
  std::vector<Rect2> fInvalid, fDocumentRects;
  std::vector<std::shared_ptr<ModelObject>> fPlatformInvalidated;
  unsigned fSetups = 0;
};

class OffscreenDocumentView : public VrmViewBase, public CoreUI::IInvalidatableView {
 public:
  // A view of width x height view units, drawn at scale device pixels per unit. The
  // document-to-view matrix starts as the identity.
  OffscreenDocumentView(const std::shared_ptr<Model>& model, unsigned width, unsigned height, double scale = 1);
  ~OffscreenDocumentView() override;

  double GetScale() const { return fScale; }
  unsigned GetWidth() const { return fWidth; }
  unsigned GetHeight() const { return fHeight; }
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

  // Invalidation, in view units.
  void SetNeedsDisplayInRect(const Rect2& viewRect) override { fPlatform.SetNeedsDisplayInRect(viewRect); }
  std::vector<Rect2> TakeInvalidRects() { return fPlatform.TakeInvalidRects(); }
  bool NeedsDisplay() const { return fPlatform.NeedsDisplay(); }
  HeadlessPlatformView& GetHeadlessPlatformView() { return fPlatform; }

 private:
  typedef std::owner_less<std::weak_ptr<ModelObject>> ByOwner;

  Rect2 DocumentToViewRect(const Rect2& r) const;

  // The base keeps only the address until the member is built.
  HeadlessPlatformView fPlatform;
  unsigned fWidth, fHeight;
  double fScale;
  cairo_surface_t* fSurface = nullptr;
  std::map<std::weak_ptr<ModelObject>, std::shared_ptr<ThreadRenderedObjectDecoratorsMac>, ByOwner> fDecorators;
  bool fShowsDecorations = false;
  unsigned fSpinState = 0;
};
