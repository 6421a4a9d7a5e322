#pragma once
// The window-system side of every view that shows a document: a headless view record
// (frame, bounds, the rectangles marked for redisplay), the shared pointers that tie it
// to a document's model and portable view, the conversions between document and view
// coordinates, the outward rounding of view rectangles, the invalidation of document
// rectangles and the outlines of the printable pages. Views are flipped: origin at the
// top left, y down, like the document. Main thread only.
#include <cairo.h>

#include <functional>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "UIDrawing.h"
#include "PlatformView.h"
#include "ShownDocument.h"
#include "UTFString.h"

class DrawContext;
class IVrmDocument;
class IVrmPageItem;
class Model;
class ModelObject;
class VrmViewBase;

namespace Platform {

// A view rectangle as origin and size.
struct ViewRect {
  double x = 0, y = 0, width = 0, height = 0;

  static ViewRect FromRect2(const Rect2& r) { return ViewRect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}; }
  Rect2 ToRect2() const { return Rect2(x, y, x + width, y + height); }
  bool IsEmpty() const { return !(width > 0) || !(height > 0); }
  bool Contains(const Vector2& p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  bool operator==(const ViewRect&) const = default;
};
// Empty when the two do not overlap.
ViewRect Intersection(const ViewRect& a, const ViewRect& b);
// An empty rectangle adds nothing.
ViewRect Union(const ViewRect& a, const ViewRect& b);

// Rounds outwards to whole view units: the origin truncated toward zero, the far edge
// kept when whole and otherwise truncated plus one.
ViewRect QuantizeRect(const ViewRect& r);

// A view of the headless window system: its frame in its superview, its bounds and
// the rectangles marked for redisplay since they were last taken.
class HeadlessView {
 public:
  virtual ~HeadlessView() = default;

  const ViewRect& Frame() const { return fFrame; }
  virtual void SetFrame(const ViewRect& frame) { fFrame = frame; }
  const ViewRect& Bounds() const { return fBounds; }
  virtual void SetBounds(const ViewRect& bounds) { fBounds = bounds; }
  bool IsHidden() const { return fHidden; }
  void SetHidden(bool hidden) { fHidden = hidden; }

  void SetNeedsDisplay(bool needs);
  void SetNeedsDisplayInRect(const ViewRect& rect);
  bool NeedsDisplay() const { return !fDirty.empty(); }
  const std::vector<ViewRect>& DirtyRects() const { return fDirty; }
  // The union of the marked rectangles, which are then forgotten.
  ViewRect TakeDirtyRect();

 private:
  ViewRect fFrame, fBounds;
  bool fHidden = false;
  std::vector<ViewRect> fDirty;
};

// What a view showing a document keeps of it (released in reverse order).
struct CocoaViewBaseCPP {
  std::shared_ptr<Model> model;
  std::shared_ptr<VrmViewBase> view;
  std::shared_ptr<IVrmDocument> documentRoot;
  std::shared_ptr<IVrmPageItem> enclosingGroupItem;
  std::shared_ptr<ModelObject> enclosingGroup;
};

// The outlines of the printable pages that can meet the context's area needing
// drawing, in view units: each sheet of paperSize repeats across the page of pageSize,
// and its outline is pageArea placed at imageableOrigin.
std::vector<ViewRect> PageBoundaryRects(const Vector2& pageSize, const Vector2& paperSize, const Vector2& pageArea,
                                        const Vector2& imageableOrigin, const DrawContext& context);

class CocoaViewBase : public HeadlessView, public IPlatformView, public CoreUI::IInvalidatableView {
 public:
  // Redraws itself whole on "redrawAllModelViews".
  CocoaViewBase();
  ~CocoaViewBase() override;
  CocoaViewBase(const CocoaViewBase&) = delete;
  CocoaViewBase& operator=(const CocoaViewBase&) = delete;

  CocoaViewBaseCPP& Cpp() { return fCpp; }
  const CocoaViewBaseCPP& Cpp() const { return fCpp; }
  IShownDocument* Document() const { return fDocument; }
  // Releases the record's pointers, last first; a subclass does so before its own
  // state goes, so that the portable view never outlives it.
  void ReleaseRecord();

  // Conversions through the portable view's matrices; rectangles keep their corner
  // order (the size is the second corner minus the first).
  Vector2 PointToDocument(const Vector2& viewPoint) const;
  Vector2 PointToView(const Vector2& documentPoint) const;
  Rect2 RectToDocument(const ViewRect& viewRect) const;
  ViewRect RectToView(const Rect2& documentRect) const;

  // IPlatformView: the rectangle, rounded out and grown by 3 units on every side, is
  // marked for redisplay. The base lays nothing out.
  void InvalDocumentRect(Rect2 documentRect) override;
  void SetupCoordinateSystem() override {}
  // IInvalidatableView, corners in view units.
  void SetNeedsDisplayInRect(const Rect2& viewRect) override {
    HeadlessView::SetNeedsDisplayInRect(ViewRect::FromRect2(viewRect));
  }
  using HeadlessView::SetNeedsDisplayInRect;

  // Strokes the page outlines, light grey, dashed 1 on 3 off, as one path.
  void DrawPageBoundaries(cairo_t* cr, const Vector2& pageSize, const DrawContext& context) const;

 protected:
  IShownDocument* fDocument = nullptr;  // outlives its views

 private:
  CocoaViewBaseCPP fCpp;
};

}  // namespace Platform
