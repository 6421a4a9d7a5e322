/*
 * Draws previews into in-memory cairo surfaces: one item fitted to its view, or a whole page drawn
 * item by item on grey. The item view draws as soon as its item is set, while the page view raises
 * a flag that DisplayIfNeeded acts on. Each drawing pass makes a cairo context the current
 * graphics port, which the items then draw through. The page's place and the navigation view's
 * matrices are worked out when the model or frame changes, and drawing depends on both.
 */
#include "PreviewViews.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CairoGraphicsPort.h"
#include "UIDrawing.h"
#include "DrawContext.h"
#include "ErrorMessages.h"
#include "GraphicsMatrix.h"
#include "Model.h"
#include "NotificationManager.h"
#include "PageItemDrawOrder.h"
#include "VrmDocument.h"
#include "VrmPageItem.h"

namespace Platform {
namespace {

// A partial point gets a whole pixel: 100.2 gives 101. Zero, negative, NaN and 32768 or more give
// 0, which also keeps the cast within range.
int PixelsOf(double size) { return size > 0 && size < 32768 ? static_cast<int>(std::ceil(size)) : 0; }

// Empty rectangles are passed around as NaN, so finiteness is tested along with a positive area.
bool Usable(const Rect2& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1) &&
         r.x1 > r.x0 && r.y1 > r.y0;
}

Rect2 Ordered(const Rect2& r) {
  return Rect2(std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1));
}

// The rectangle snapped outward to whole points.
Rect2 SnappedOutward(const Rect2& r) {
  const Rect2 o = Ordered(r);
  return Rect2(std::floor(o.x0), std::floor(o.y0), std::ceil(o.x1), std::ceil(o.y1));
}

// The overlap of two ordered rectangles; empty when they do not meet.
bool Overlap(const Rect2& a, const Rect2& b, Rect2& out) {
  // Rectangles that merely touch don't count as meeting. The output is written even when the
  // answer is false.
  out = Rect2(std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1));
  return out.x1 > out.x0 && out.y1 > out.y0;
}

void Fill(cairo_t* cr, const Rect2& r, double grey, double alpha) {
  cairo_save(cr);
  // SOURCE replaces the pixels instead of blending, so alpha 0 really clears. The save and restore
  // keep this operator from reaching the items drawn next.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, grey, grey, grey, alpha);
  cairo_rectangle(cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
  cairo_fill(cr);
  cairo_restore(cr);
}

// A cairo context on the surface with its port as the current graphics port; the
// context outlives the port, which checks it as it goes.
class DrawingPass {
 public:
  explicit DrawingPass(cairo_surface_t* surface)
      : fContext{cairo_create(surface)}, fPort(fContext.cr, true), fCurrent(&fPort, fContext.cr) {}
  cairo_t* Context() const { return fContext.cr; }

 private:
  struct OwnedContext {
    cairo_t* cr;
    ~OwnedContext() { cairo_destroy(cr); }
  } fContext;
  // The order of the members matters: they are destroyed in reverse, so the current-port scope
  // ends first, then the port, then the context both rely on.
  CairoGraphicsPort fPort;
  CoreUI::CurrentGraphicsPortScope fCurrent;
};

// The restore comes after the handlers, so it also runs when an item throws, and the next item
// starts from the saved graphics state. The item may replace the cache through the reference.
void DrawItemGuarded(const IVrmPageItem& item, const DrawContext& context, std::shared_ptr<void>& cache) {
  CoreUI::DrawingBackend& drawing = CoreUI::GetDrawingBackend();
  drawing.SaveGraphicsState();
  try {
    item.Draw(context, cache);
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
  drawing.RestoreGraphicsState();
}

}  // namespace

PreviewSurface::PreviewSurface(double width, double height) : fWidth(0), fHeight(0) { Resize(width, height); }

PreviewSurface::~PreviewSurface() { cairo_surface_destroy(fSurface); }

void PreviewSurface::Resize(double width, double height) {
  // The new surface is made and checked before the old one is released, so a failure throws with
  // the old picture and size intact.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PixelsOf(width), PixelsOf(height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    ThrowOnCairoError(status);
  }
  // On the first call, from the constructor, this is null, which cairo accepts.
  cairo_surface_destroy(fSurface);
  fSurface = surface;
  // The bounds keep the fraction that the pixel count rounds up: 100.2 stays 100.2 over 101
  // pixels.
  fWidth = width > 0 && std::isfinite(width) ? width : 0;
  fHeight = height > 0 && std::isfinite(height) ? height : 0;
}

PreviewSurface::Pixel PreviewSurface::GetPixel(int x, int y) const {
  cairo_surface_flush(fSurface);
  const int w = cairo_image_surface_get_width(fSurface), h = cairo_image_surface_get_height(fSurface);
  if (x < 0 || y < 0 || x >= w || y >= h) return Pixel{0, 0, 0, 0};
  // The offset is widened to 64 bits before multiplying, so a large surface can't overflow it.
  const unsigned char* row = cairo_image_surface_get_data(fSurface) + int64_t(y) * cairo_image_surface_get_stride(fSurface);
  const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
  const unsigned a = p >> 24;
  // Cairo stores colour multiplied by alpha; this divides it out, rounding to nearest. A stored 64
  // at alpha 128 gives (16320 + 64) / 128 = 128. Alpha 0 gives 0 and avoids dividing by it.
  const auto un = [a](unsigned v) { return static_cast<unsigned char>(a ? (v * 255 + a / 2) / a : 0); };
  return Pixel{un((p >> 16) & 255), un((p >> 8) & 255), un(p & 255), static_cast<unsigned char>(a)};
}

Rect2 FitPreviewTarget(const Rect2& bounds, const Rect2& drawRect) {
  const double bx = bounds.x0, by = bounds.y0, bw = bounds.Width(), bh = bounds.Height();
  const double w = std::fabs(drawRect.x1 - drawRect.x0), h = std::fabs(drawRect.y1 - drawRect.y0);
  // An empty item or view has no proportions to fit.
  if (!(w > 0) || !(h > 0) || !(bw > 0) || !(bh > 0) || !std::isfinite(w) || !std::isfinite(h)) return Rect2();
  const double a = w / h;
  // An item wider in proportion than the view fills its width, any other its height. In a 200 x
  // 100 view, a 4:1 item is 50 high from y 25, and a square one is 100 wide from x 50.
  if (a > bw / bh) {
    const double t = bw / a;
    const double y0 = std::floor((by + (by + bh) - t) * 0.5);
    return Rect2(bx, y0, bx + bw, y0 + std::round(t));
  }
  const double t = bh * a;
  const double x0 = std::floor((bx + (bx + bw) - t) * 0.5);
  return Rect2(x0, by, x0 + std::round(t), by + bh);
}

void PageItemPreviewView::SetPageItem(const IVrmPageItem* item) {
  fItem = item;
  Display();
}

void PageItemPreviewView::DrawRect(const Rect2& dirty) {
  ++fDisplays;
  DrawingPass pass(Surface());
  // Cleared before the item is tested, so taking the item away empties the picture.
  Fill(pass.Context(), dirty, 0, 0);  // clear
  if (!fItem) return;
  const Rect2 drawRect = fItem->GetDrawRect();
  const Rect2 target = FitPreviewTarget(Bounds(), drawRect);
  if (!Usable(target)) return;
  const GraphicsMatrix matrix(drawRect, target);
  const DrawContext context(drawRect, target, drawRect, target, matrix);
  std::shared_ptr<void> cache;  // a new one each time, dropped after
  DrawItemGuarded(*fItem, context, cache);
}

AnimationPreviewView::AnimationPreviewView(double width, double height) : PreviewSurface(width, height) {
  NotificationManager::Global().Register("redrawAllModelViews", this, [this] { MakeRedraw(); });
}

// The registered callback holds a bare this, so it must be withdrawn before the view is gone.
AnimationPreviewView::~AnimationPreviewView() { NotificationManager::Global().Unregister(this); }

void AnimationPreviewView::SetModel(const std::shared_ptr<Model>& model) {
  fModel = model;
  // What came from the former model is dropped before any step that can throw, so an old document
  // is not paired with the new model.
  fNavView.reset();
  fDocument.reset();
  fGroup.reset();
  fGroupItem.reset();
  try {
    if (!model) {
      SetupCoordinateSystem();
      return;
    }
    fNavView = std::make_unique<NavView>(model, static_cast<IPlatformView*>(this));
    fDocument = QueryInterface<IVrmDocument>(model->GetRootObject());
    fGroup = VrmDocumentUtils::GetEnclosingGroupOf(model);
    fGroupItem = QueryInterface<IVrmPageItem>(fGroup);
    // Comes after the document and navigation view are set, since it reads the page size from one
    // and gives the matrices to the other.
    SetupCoordinateSystem();
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
}

void AnimationPreviewView::SetFrame(double width, double height) {
  Resize(width, height);
  SetupCoordinateSystem();
}

void AnimationPreviewView::SetupCoordinateSystem() {
  const double W = Bounds().Width(), H = Bounds().Height();
  // Emptied first, so a page or view that can't be fitted leaves NaN, which DrawRect rejects.
  fDocRectInView = Rect2();
  if (fDocument && W > 0 && H > 0) {
    const Vector2 size = fDocument->GetSize();
    const double w = size.x, h = size.y;
    // A page without area cannot be fitted: nothing is shown on the grey.
    if (w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)) {
      const double a = w / h;
      double x, y, width, height;
      // The binding side keeps a margin of 2 points. In a 204 x 104 view, a 400 x 100 page is 200
      // wide and 50 high at (2, 27), and a square page is 100 x 100 at (52, 2).
      if (a >= W / H) {
        x = 2;
        width = std::floor(W - 4);
        height = width / a;
        y = std::floor((H - height) * 0.5);
      } else {
        y = 2;
        height = std::floor(H - 4);
        width = a * height;
        x = std::floor((W - width) * 0.5);
      }
      // A view of 4 points or less on the binding side leaves nothing inside the margins.
      if (width > 0 && height > 0) {
        fDocRectInView = Rect2(x, y, x + width, y + height);
        if (fNavView) {
          const GraphicsMatrix toView(Rect2(0, 0, w, h), fDocRectInView);
          fNavView->SetCoordinateMatrices(toView, !toView);
        }
      }
    }
  }
  MakeRedraw();
}

void AnimationPreviewView::MakeRedraw() {
  // A request made while the window is hidden is dropped, not kept for later.
  if (fWindowVisible) fNeedsDisplay = true;
}

void AnimationPreviewView::DrawRect(const Rect2& dirty) {
  // Lowered before drawing, so a redraw asked for while items draw is still pending afterwards.
  fNeedsDisplay = false;
  DrawingPass pass(Surface());
  cairo_t* cr = pass.Context();
  cairo_save(cr);
  Fill(cr, dirty, 0.5, 1);  // grey
  Rect2 page;
  if (fModel && fNavView && Usable(fDocRectInView) && Overlap(Ordered(dirty), fDocRectInView, page)) {
    const Vector2 size = fDocument->GetSize();
    cairo_rectangle(cr, page.x0, page.y0, page.Width(), page.Height());
    // Confines the white and the items to the page; the restore at the end lifts it.
    cairo_clip(cr);
    Fill(cr, dirty, 1, 1);  // white, only on the page
    const Rect2 dirtyInDocument = fNavView->ViewRectToDocument(dirty);
    const DrawContext context(Rect2(0, 0, size.x, size.y), fDocRectInView, dirtyInDocument, dirty,
                              fNavView->GetDocumentToViewMatrix(), dirtyInDocument, dirty);
    try {
      PageItemDrawOrder order(fModel);
      while (const std::shared_ptr<ModelObject> object = order.NextObject()) {
        const auto item = QueryInterface<IVrmPageItem>(object);
        if (!item) continue;
        Rect2 shown;
        // Snapping outward gives thin items an area: a vertical line at x 10.4 becomes 10 to 11,
        // whereas its zero width would fail the overlap test and the line would be skipped.
        if (!Overlap(SnappedOutward(fNavView->DocumentRectToView(item->GetDrawRect())), Ordered(dirty), shown))
          continue;
        std::shared_ptr<void> cache = fNavView->GetObjectDrawCache(object);
        // Holding the old cache keeps its address from being reused, so the comparison below
        // reliably shows whether the item put in another one.
        const std::shared_ptr<void> before = cache;
        DrawItemGuarded(*item, context, cache);
        if (cache != before) fNavView->SetObjectDrawCache(object, cache);
      }
    } catch (const std::exception& e) {
      ErrorMessages::Pending::PostException(e);
    } catch (...) {
      ErrorMessages::Pending::PostUnknownException();
    }
  }
  cairo_restore(cr);
  cairo_surface_flush(Surface());
}

}  // namespace Platform
