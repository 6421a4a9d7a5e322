/*
 * Draws a model's page items into a cairo image surface and collects invalidated rectangles in
 * place of a window. The matrix set by SetDocumentToViewMatrix decides what part of the document
 * is seen; Draw builds a context from it, walks the items in order and leaves the pixels for
 * GetPixel and WritePNG. Draw caches live with the view and are replaced when an item changes its
 * own, while decorations are carried from one pass to the next only for objects that still need
 * them.
 */
#include "OffscreenDocumentView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "CairoGraphicsPort.h"
#include "Formatting.h"
#include "PageItemDrawOrder.h"
#include "ThreadRenderedImageItem.h"
#include "ThreadRenderedObjectDecoratorsMac.h"
#include "VrmPageItem.h"

namespace {

// A matrix that flips an axis swaps corners, so they are sorted: (0, 10, 5, 2) becomes (0, 2, 5,
// 10).
Rect2 Ordered(const Rect2& r) {
  return Rect2(std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1));
}

}  // namespace

void HeadlessPlatformView::InvalDocumentRect(Rect2 documentRect) {
  fDocumentRects.push_back(documentRect);
  fInvalid.push_back(fView ? Ordered(fView->DocumentRectToView(documentRect)) : documentRect);
}

void HeadlessPlatformView::SetupCoordinateSystem() {
  ++fSetups;
  fInvalid.push_back(fBounds);
}

void HeadlessPlatformView::PlatformSpecificInvalidateObject(const std::shared_ptr<ModelObject>& object) {
  fPlatformInvalidated.push_back(object);
}

// The exchange hands over the list and leaves an empty one, so no rectangle is reported twice.
std::vector<Rect2> HeadlessPlatformView::TakeInvalidRects() { return std::exchange(fInvalid, {}); }

std::vector<Rect2> HeadlessPlatformView::TakeDocumentRects() { return std::exchange(fDocumentRects, {}); }

std::vector<std::shared_ptr<ModelObject>> HeadlessPlatformView::TakePlatformInvalidatedObjects() {
  return std::exchange(fPlatformInvalidated, {});
}

OffscreenDocumentView::OffscreenDocumentView(const std::shared_ptr<Model>& model, unsigned width, unsigned height,
                                             double scale)
    : VrmViewBase(model, &fPlatform), fPlatform(Rect2(0, 0, width, height)), fWidth(width), fHeight(height),
      fScale(scale) {
  // From here on, invalidated document rectangles can be converted with this view's matrix.
  fPlatform.SetView(this);
  const double pw = std::ceil(width * scale), ph = std::ceil(height * scale);
  // Written as a negation so that a NaN scale is refused too. The limit applies to the scaled,
  // rounded-up size: 101 units at 1.5 need 152 pixels. It also keeps the casts to int below in
  // range.
  if (!(scale > 0) || width == 0 || height == 0 || pw > 32767 || ph > 32767)
    throw Formatting::Exception("The off-screen view's size is not usable");
  fSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(pw), int(ph));
  if (cairo_surface_status(fSurface) != CAIRO_STATUS_SUCCESS) {
    // The status is read before the surface is destroyed, and the surface is destroyed by hand
    // because the destructor does not run when a constructor throws.
    const cairo_status_t status = cairo_surface_status(fSurface);
    cairo_surface_destroy(fSurface);
    ThrowOnCairoError(status);
  }
}

OffscreenDocumentView::~OffscreenDocumentView() { cairo_surface_destroy(fSurface); }

void OffscreenDocumentView::SetDocumentToViewMatrix(const GraphicsMatrix& matrix) {
  // Both directions are set together, as GetVisibleDocumentRect needs the view-to-document one.
  SetCoordinateMatrices(matrix, !matrix);
  SetNeedsDisplayInRect(Rect2(0, 0, fWidth, fHeight));
}

Rect2 OffscreenDocumentView::GetVisibleDocumentRect() const {
  return Ordered(ViewRectToDocument(Rect2(0, 0, fWidth, fHeight)));
}

Rect2 OffscreenDocumentView::DocumentToViewRect(const Rect2& r) const {
  return Ordered(DocumentRectToView(r));
}

DrawContext OffscreenDocumentView::MakeDrawContext(bool window) const {
  const Rect2 view(0, 0, fWidth, fHeight);
  const Rect2 document = GetVisibleDocumentRect();
  if (!window) return DrawContext(document, view, document, view, GetDocumentToViewMatrix());
  DrawContext context(document, view, document, view, GetDocumentToViewMatrix(), document, view);
  // The view's own scale, not the main screen's.
  context.fScale = fScale;
  // The context already holds the view's scale when these rectangles are scaled; the matrix to
  // pixels is multiplied by the same factor so that they agree.
  context.fDocumentSpaceScaled = context.ScaleRect(document);
  context.fViewRectNeedingDrawnPixels = context.ScaleRect(view);
  context.fDocumentToPixelsMatrix = GetDocumentToViewMatrix() * fScale;
  context.fViewVisibleViewSpaceScaled = context.ScaleRect(view);
  return context;
}

void OffscreenDocumentView::Draw(bool window) {
  // Pending rectangles are dropped before drawing, not after, so an invalidation made by an item
  // while it draws stays pending for the next pass.
  fPlatform.TakeInvalidRects();
  cairo_t* cr = cairo_create(fSurface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, fScale, fScale);  // the items draw in view units
  const std::shared_ptr<Model> model = GetModel();
  // Built afresh in each pass and swapped in at the end. Ordering by owner keeps the weak keys
  // usable after their objects have expired.
  std::map<std::weak_ptr<ModelObject>, std::shared_ptr<ThreadRenderedObjectDecoratorsMac>, ByOwner> decorated;
  try {
    CairoGraphicsPort port(cr, true);
    CoreUI::CurrentGraphicsPortScope current(&port, cr);
    const DrawContext context = MakeDrawContext(window);
    PageItemDrawOrder order(model);
    while (const std::shared_ptr<ModelObject> object = order.NextObject()) {
      const auto item = QueryInterface<IVrmPageItem>(object);
      if (!item) continue;
      std::shared_ptr<void> cache = GetObjectDrawCache(object);
      // Kept for comparison after drawing, so that the view's cache is stored only when the item
      // has replaced it.
      const std::shared_ptr<void> before = cache;
      const auto rendered = QueryInterface<IThreadRenderedObject>(object);
      bool decorate = false, reset = false;
      if (window && fShowsDecorations && rendered) {
        // A registered object is still decorated as in progress; one that is not registered is
        // decorated only if it was cancelled or failed, with its progress reset and the spin frame
        // held at 0.
        if (ThreadRenderedObjectManager::Instance()->IsObjectRegistered(rendered))
          decorate = true;
        else if (rendered->CancelledOrErrored())
          decorate = reset = true;
      }
      if (decorate) {
        auto& decorators = decorated[object];
        const auto found = fDecorators.find(object);
        // Reusing the decorators of the last pass keeps their progress state between calls of
        // Draw.
        decorators = found != fDecorators.end() ? found->second
                                                : std::make_shared<ThreadRenderedObjectDecoratorsMac>(rendered);
        decorators->UpdateProgressInfo(reset);
        Rect2 outline = DocumentToViewRect(item->GetDrawRect());
        ThreadRenderedImageItem::QuantizeRect(outline);
        CoreUI::DrawingBackend& drawing = CoreUI::GetDrawingBackend();
        // The saved state encloses the outline and the item, so the spinner and text are drawn
        // with the state from before both.
        drawing.SaveGraphicsState();
        decorators->DrawObjectOutline(outline);
        item->Draw(context, cache);
        drawing.RestoreGraphicsState();
        decorators->DrawSpinRectAndEstimationText(outline, reset ? 0 : fSpinState);
      } else {
        item->Draw(context, cache);
      }
      if (cache != before) SetObjectDrawCache(object, cache);
    }
    // A cairo context keeps its first error, so one check after the loop covers all the drawing
    // done on it.
    ThrowOnCairoError(cairo_status(cr));
  } catch (...) {
    // The port and its scope were declared inside the try block, so they are already gone when the
    // context is destroyed here.
    cairo_destroy(cr);
    fDecorators.swap(decorated);
    throw;
  }
  cairo_destroy(cr);
  cairo_surface_flush(fSurface);
  fDecorators.swap(decorated);  // objects no longer decorated lose theirs
}

OffscreenDocumentView::Pixel OffscreenDocumentView::GetPixel(unsigned x, unsigned y) const {
  // Cairo requires a flush before the pixel memory is read directly.
  cairo_surface_flush(fSurface);
  const int w = cairo_image_surface_get_width(fSurface), h = cairo_image_surface_get_height(fSurface);
  if (x >= unsigned(w) || y >= unsigned(h)) throw std::out_of_range("The pixel lies outside the view");
  // The stride is in bytes and may exceed four times the width. The 64-bit product matters for
  // tall, wide surfaces: 32767 rows of 131068 bytes overflow an int.
  const unsigned char* row = cairo_image_surface_get_data(fSurface) + int64_t(y) * cairo_image_surface_get_stride(fSurface);
  const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
  const unsigned a = p >> 24;
  // Cairo stores colours multiplied by alpha; this divides it out, rounding to nearest. With alpha
  // 128, a stored 64 gives (64 * 255 + 64) / 128 = 128. Zero alpha gives 0 instead of dividing by
  // zero.
  const auto un = [a](unsigned v) { return static_cast<unsigned char>(a ? (v * 255 + a / 2) / a : 0); };
  return Pixel{un((p >> 16) & 255), un((p >> 8) & 255), un(p & 255), static_cast<unsigned char>(a)};
}

void OffscreenDocumentView::WritePNG(const UTF8String& path) const { WritePNGFile(fSurface, path); }

std::shared_ptr<ThreadRenderedObjectDecoratorsMac> OffscreenDocumentView::GetDecorators(
    const std::shared_ptr<ModelObject>& object) const {
  const auto it = fDecorators.find(object);
  return it == fDecorators.end() ? nullptr : it->second;
}

