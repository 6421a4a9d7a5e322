// The drawing side of thread-rendered items: the bitmaps behind the per-view layer
// caches, the background queue that refills them, drawing a bitmap into a device
// rectangle with good resampling, the full-resolution drawing of contexts without
// visible rectangles, and the placeholder of items without image data.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "CairoGraphicsPort.h"
#include "DrawContext.h"
#include "ModelObserver.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "ThreadRenderedImageItem.h"
#include "ThreadStuff.h"
#include "UIBackend.h"
#include "UIDrawing.h"

namespace {

typedef ThreadRenderedImageItem::LayerDrawCache LayerDrawCache;

CoreUI::DrawingBackend& Drawing() { return CoreUI::GetDrawingBackend(); }

LayerDrawCache* Record(const std::shared_ptr<ThreadRenderedImageItem::LayerDrawCacheBase>& slot) {
  return static_cast<LayerDrawCache*>(slot.get());
}

// Picture rows top-down: the last memory row and negative row bytes.
unsigned char* TopDown(CoreUI::Bitmap& b) { return b.PictureRow(0); }
const unsigned char* TopDown(const CoreUI::Bitmap& b) {
  return const_cast<CoreUI::Bitmap&>(b).PictureRow(0);
}

// A buffer of width x height pixels, its size checked before it is allocated.
std::vector<unsigned char> PixelBuffer(uint32_t width, uint32_t height) {
  const uint64_t bytes = uint64_t(width) * height * 4;
  if (bytes > CoreUI::kMaxBitmapBytes) throw std::length_error("The resampling buffer would be too large");
  return std::vector<unsigned char>(bytes);
}

// Makes sure of a full bitmap of w x h.
void EnsureFull(LayerDrawCache& record, unsigned w, unsigned h) {
  if (!record.fFull || record.fFull->Width() != w || record.fFull->Height() != h)
    record.fFull = Drawing().NewBitmapToFill(w, h);
}

// Makes sure of a scaled copy of w x h for a full bitmap of fw x fh, which it stays
// smaller than. The copy there is reshaped when no one else holds it; a new one has
// room for every such size, so that a zoom that changes every draw allocates nothing.
// Answers whether the copy changed size.
bool EnsureScaled(LayerDrawCache& record, unsigned w, unsigned h, unsigned fw, unsigned fh) {
  std::shared_ptr<CoreUI::Bitmap>& scaled = record.fScaled;
  if (scaled && scaled->Width() == w && scaled->Height() == h) return false;
  if (scaled && scaled.use_count() == 1 && scaled->ReshapeToFill(w, h)) return true;
  scaled.reset();
  if (w <= fw && h <= fh) {
    scaled = Drawing().NewBitmapToFill(fw, fh);
    if (!scaled->ReshapeToFill(w, h)) scaled.reset();
  }
  if (!scaled) scaled = Drawing().NewBitmapToFill(w, h);
  return true;
}

void CopyLevelRect(const ITiledMipMappedImage& image, unsigned level, unsigned x, unsigned y, CoreUI::Bitmap& into) {
  image.GetRectRGBA8(level, x, y, into.Width(), into.Height(), TopDown(into), -int(into.RowBytes()));
}

bool Empty(const SpecialDecimation::SubRect& r) { return r.left >= r.right || r.top >= r.bottom; }
bool Contains(const SpecialDecimation::SubRect& outer, const SpecialDecimation::SubRect& inner) {
  return !Empty(outer) && outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}
SpecialDecimation::SubRect Union(const SpecialDecimation::SubRect& a, const SpecialDecimation::SubRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The device pixels of a width x height destination at (x, y) that need drawing, as a
// rectangle of the destination widened to whole pixels; empty when none do.
SpecialDecimation::SubRect NeededPart(const DrawContext& context, int x, int y, unsigned width, unsigned height) {
  const Rect2& need = context.fViewRectNeedingDrawnPixels;
  const double left = std::max(std::min(need.x0, need.x1) - x, 0.0);
  const double top = std::max(std::min(need.y0, need.y1) - y, 0.0);
  const double right = std::min(std::max(need.x0, need.x1) - x, double(width));
  const double bottom = std::min(std::max(need.y0, need.y1) - y, double(height));
  if (!(right > left) || !(bottom > top)) return {0, 0, 0, 0};
  return {int32_t(std::floor(left)), int32_t(std::floor(top)), int32_t(std::ceil(right)), int32_t(std::ceil(bottom))};
}

// Both bitmaps addressed top-down, as every resize between bitmaps is.
void ResizeWhole(const CoreUI::Bitmap& from, CoreUI::Bitmap& to) {
  SpecialDecimation::Bilinear8888Resize(TopDown(to), -to.RowBytes(), to.Width(), to.Height(), TopDown(from),
                                        -from.RowBytes(), from.Width(), from.Height());
}

}  // namespace

bool LayerCacheInScaledBand(uint32_t cw, uint32_t ch, uint32_t dw, uint32_t dh) {
  return cw > dw && ch > dh && (uint64_t(cw) + 1) / 2 <= dw && (uint64_t(ch) + 1) / 2 <= dh;
}

// Draws a bitmap of sourceWidth x sourceHeight into the device rectangle (x, y, width,
// height), source over at full opacity. Reductions and small enlargements are resampled
// here (halving first while the source is more than twice the destination), and only
// the part of the destination that needs drawing is computed.
void BetterAlphaBlend(const DrawContext& context, int x, int y, unsigned width, unsigned height,
                      const CoreUI::Bitmap& bitmap, unsigned sourceWidth, unsigned sourceHeight) {
  if (width == 0 || height == 0 || sourceWidth < 2 || sourceHeight < 2) return;
  const double s = 1 / context.fScale;
  const Rect2 viewRect(x * s, y * s, (double(x) + width) * s, (double(y) + height) * s);
  if ((width == sourceWidth && height == sourceHeight) || uint64_t(width) >= 2 * uint64_t(sourceWidth) ||
      uint64_t(height) >= 2 * uint64_t(sourceHeight)) {
    Drawing().DrawBitmap(bitmap, viewRect);
    return;
  }
  const unsigned char* current = TopDown(bitmap);
  int64_t currentRowBytes = -bitmap.RowBytes();
  uint32_t cw = sourceWidth, ch = sourceHeight;
  std::vector<unsigned char> halved;
  while (2 * uint64_t(width) < cw && 2 * uint64_t(height) < ch) {
    const uint32_t nw = (cw + 1) / 2, nh = (ch + 1) / 2;
    std::vector<unsigned char> next = PixelBuffer(nw, nh);
    SpecialDecimation::Bilinear8888Resize(next.data(), int64_t(nw) * 4, nw, nh, current, currentRowBytes, cw, ch);
    halved.swap(next);
    current = halved.data();
    currentRowBytes = int64_t(nw) * 4;
    cw = nw;
    ch = nh;
  }
  const SpecialDecimation::SubRect part = NeededPart(context, x, y, width, height);
  if (Empty(part)) return;
  const std::shared_ptr<CoreUI::Bitmap> destination = Drawing().NewBitmap(width, height);
  SpecialDecimation::Bilinear8888ResizeOnlyDestinationSubRects(TopDown(*destination), -destination->RowBytes(),
                                                               width, height, current, currentRowBytes, cw, ch,
                                                               {part});
  destination->Publish();
  Drawing().DrawBitmap(*destination, viewRect);
}

void ThreadRenderedImageItem::PlatformDrawNoImageData(const DrawContext& context, const Rect2& deviceRect) const {
  // Images are placed in view units, so the placeholder is filled in them too.
  const double s = 1 / context.fScale;
  Drawing().FillRect(Rect2(deviceRect.x0 * s, deviceRect.y0 * s, deviceRect.x1 * s, deviceRect.y1 * s),
                     CoreUI::DrawColor());
}

namespace {

// What an item draws further than its own size beyond its rectangle is left out, so that
// a transparency group of its drawing covers no more of a large view than that. The clip
// runs along whole device pixels, so nothing inside it changes.
void ClipToSurroundings(cairo_t* cr, const Rect2& viewRect) {
  const double w = std::fabs(viewRect.x1 - viewRect.x0), h = std::fabs(viewRect.y1 - viewRect.y0);
  const double x0 = std::min(viewRect.x0, viewRect.x1) - w, x1 = std::max(viewRect.x0, viewRect.x1) + w;
  const double y0 = std::min(viewRect.y0, viewRect.y1) - h, y1 = std::max(viewRect.y0, viewRect.y1) + h;
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const auto& [x, y] : {std::pair(x0, y0), std::pair(x1, y0), std::pair(x0, y1), std::pair(x1, y1)}) {
    double dx = x, dy = y;
    cairo_user_to_device(cr, &dx, &dy);
    left = std::min(left, dx), right = std::max(right, dx);
    top = std::min(top, dy), bottom = std::max(bottom, dy);
  }
  // A rectangle cairo cannot hold as a clip leaves the drawing as it is.
  constexpr double kLargest = 1 << 23;
  if (!(left > -kLargest && top > -kLargest && right < kLargest && bottom < kLargest)) return;
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  cairo_identity_matrix(cr);
  left = std::floor(left), top = std::floor(top);
  cairo_rectangle(cr, left, top, std::ceil(right) - left, std::ceil(bottom) - top);
  cairo_clip(cr);
  cairo_set_matrix(cr, &saved);
}

}  // namespace

bool ThreadRenderedImageItem::PlatformLayerDrawVectors(const DrawContext& context, unsigned layerIndex,
                                                       const Rect2& deviceRect) const {
  if (!fChurn || layerIndex >= fChurn->GetLayers().size()) return false;
  const std::shared_ptr<const AnchoredDisplayList> list = fChurn->GetLayers()[layerIndex].GetDisplayList();
  const auto image = LayerImage(layerIndex);
  auto* cr = static_cast<cairo_t*>(CoreUI::CurrentNativeContext());
  if (!list || !image || !cr || cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  // The device's pixels across the item: its view units through the surface's own scale.
  const double s = 1 / context.fScale;
  cairo_matrix_t device;
  cairo_get_matrix(cr, &device);
  const double across = std::fabs(deviceRect.x1 - deviceRect.x0) * s * std::hypot(device.xx, device.yx);
  if (!(across > image->GetWidth(0) + 0.5)) return false;
  const Rect2 viewRect(deviceRect.x0 * s, deviceRect.y0 * s, deviceRect.x1 * s, deviceRect.y1 * s);
  const Vector2 size = list->GetOpposite() - list->GetOrigin();
  const GraphicsMatrix toView(Rect2(0, 0, size.x, size.y), viewRect);
  cairo_save(cr);
  ClipToSurroundings(cr, viewRect);
  cairo_matrix_t m;
  cairo_matrix_init(&m, toView.a, toView.b, toView.c, toView.d, toView.tx, toView.ty);
  cairo_transform(cr, &m);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, static_cast<double>(1.2f));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  try {
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
      const auto port = std::make_shared<CairoGraphicsPort>(cr, toView.GetScaleY() < 0);
      OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(list->GetList(), port, -list->GetOrigin());
    }
  } catch (...) {
    cairo_restore(cr);
    throw;
  }
  cairo_restore(cr);
  return true;
}

void ThreadRenderedImageItem::PlatformDrawEntire(const DrawContext& context) const {
  const Rect2 d = GetDrawRect();
  const GraphicsMatrix& m = context.fDocumentToPixelsMatrix;
  const Vector2 p = m.Apply(d.Corner0()), q = m.Apply(d.Corner1());
  const double s = 1 / context.fScale;
  const Rect2 viewRect(p.x * s, p.y * s, q.x * s, q.y * s);
  for (unsigned i = unsigned(fChurn ? fChurn->GetLayers().size() : 0); i-- > 0;) {
    const auto image = LayerImage(i);
    if (!image) continue;
    if (PlatformLayerDrawVectors(context, i, Rect2(p.x, p.y, q.x, q.y))) continue;
    // The finest level a bitmap can hold.
    unsigned level = 0;
    while (level + 1 < image->GetParts() &&
           (image->GetWidth(level) > 32767 || image->GetHeight(level) > 32767 ||
            uint64_t(image->GetWidth(level)) * image->GetHeight(level) * 4 > CoreUI::kMaxBitmapBytes))
      ++level;
    const unsigned w = image->GetWidth(level), h = image->GetHeight(level);
    if (w == 0 || h == 0) continue;
    const std::shared_ptr<CoreUI::Bitmap> bitmap = Drawing().NewBitmap(w, h);
    CopyLevelRect(*image, level, 0, 0, *bitmap);
    bitmap->Publish();
    Drawing().DrawBitmap(*bitmap, viewRect);
  }
}

void ThreadRenderedImageItem::PlatformLayerDrawFromCache(const DrawContext& context, unsigned,
                                                         std::shared_ptr<LayerDrawCacheBase>& slot,
                                                         const Rect2& deviceRect) const {
  LayerDrawCache* record = Record(slot);
  if (!record || !record->fFull) return;
  const uint32_t cw = record->fX1 - record->fX0, ch = record->fY1 - record->fY0;
  const double left = std::min(deviceRect.x0, deviceRect.x1), top = std::min(deviceRect.y0, deviceRect.y1);
  const double fw = std::fabs(deviceRect.x1 - deviceRect.x0), fh = std::fabs(deviceRect.y1 - deviceRect.y0);
  if (!(fw >= 1 && fh >= 1 && fw < 4294967296.0 && fh < 4294967296.0 && std::fabs(left) < 2147483647.0 &&
        std::fabs(top) < 2147483647.0))
    return;
  const uint32_t dw = uint32_t(fw), dh = uint32_t(fh);
  const int x = int(left), y = int(top);
  if (!LayerCacheInScaledBand(cw, ch, dw, dh)) {
    record->fScaled.reset();
    BetterAlphaBlend(context, x, y, dw, dh, *record->fFull, cw, ch);
    return;
  }
  // The scaled copy at the device size is drawn 1:1. Only the part of it that needs
  // drawing is computed, and kept for the next draws at this size.
  const SpecialDecimation::SubRect needed = NeededPart(context, x, y, dw, dh);
  if (Empty(needed)) return;
  if (EnsureScaled(*record, dw, dh, cw, ch)) record->fScaledOutOfDate = true;
  record->fScaledWidth = dw;
  record->fScaledHeight = dh;
  if (record->fScaledOutOfDate) {
    record->fScaledValid = {0, 0, 0, 0};
    record->fScaledOutOfDate = false;
  }
  if (!Contains(record->fScaledValid, needed)) {
    CoreUI::Bitmap& scaled = *record->fScaled;
    // The GPU resizes the whole copy; only the part that is drawn is published.
    const SpecialDecimation::SubRect part =
        Empty(record->fScaledValid) ? needed : Union(record->fScaledValid, needed);
    if (MetalBilinearResizer::Shared().IsAvailable()) {
      MetalBilinearResizer::Shared().Resize(record->fFull->Data(), cw, ch, scaled.Data(), dw, dh);
    } else {
      SpecialDecimation::Bilinear8888ResizeOnlyDestinationSubRects(TopDown(scaled), -scaled.RowBytes(), dw, dh,
                                                                   TopDown(*record->fFull), -record->fFull->RowBytes(),
                                                                   cw, ch, {part});
    }
    scaled.PublishRect(part.left, part.top, part.right, part.bottom);
    record->fScaledValid = part;
  }
  const double s = 1 / context.fScale;
  Drawing().DrawBitmapClipped(*record->fScaled, Rect2(x * s, y * s, (double(x) + dw) * s, (double(y) + dh) * s),
                              Rect2((x + needed.left) * s, (y + needed.top) * s, (x + double(needed.right)) * s,
                                    (y + double(needed.bottom)) * s));
}

void ThreadRenderedImageItem::PlatformLayerDrawAndCache(const DrawContext& context, unsigned layerIndex,
                                                        std::shared_ptr<LayerDrawCacheBase>& slot, unsigned level,
                                                        const Rect2& deviceRect, unsigned x0, unsigned y0,
                                                        unsigned x1, unsigned y1) const {
  const auto image = LayerImage(layerIndex);
  if (!image || x1 <= x0 || y1 <= y0) return;
  if (!slot) slot = std::make_shared<LayerDrawCache>();
  LayerDrawCache& record = *Record(slot);
  EnsureFull(record, x1 - x0, y1 - y0);
  CopyLevelRect(*image, level, x0, y0, *record.fFull);
  record.fFull->Publish();
  record.fLevel = level;
  record.fX0 = x0, record.fY0 = y0, record.fX1 = x1, record.fY1 = y1;
  record.fStale = false;
  record.fScaledOutOfDate = true;
  PlatformLayerDrawFromCache(context, layerIndex, slot, deviceRect);
}

bool ThreadRenderedImageItem::PlatformLayerStartAsyncCacheRebuild(unsigned layerIndex,
                                                                  std::shared_ptr<LayerDrawCacheBase>& slot,
                                                                  unsigned level, unsigned x0, unsigned y0,
                                                                  unsigned x1, unsigned y1, unsigned deviceWidth,
                                                                  unsigned deviceHeight) const {
  const auto image = LayerImage(layerIndex);
  if (!image || x1 <= x0 || y1 <= y0) return false;
  const unsigned w = x1 - x0, h = y1 - y0;
  const std::shared_ptr<ThreadRenderedImageItem> self = SelfItem();
  if (!slot) slot = std::make_shared<LayerDrawCache>();
  LayerDrawCache& record = *Record(slot);
  EnsureFull(record, w, h);
  if (deviceWidth != 0 && deviceHeight != 0 && LayerCacheInScaledBand(w, h, deviceWidth, deviceHeight)) {
    EnsureScaled(record, deviceWidth, deviceHeight, w, h);
    record.fScaledWidth = deviceWidth;
    record.fScaledHeight = deviceHeight;
  } else {
    record.fScaled.reset();
  }
  record.fScaledOutOfDate = true;
  record.fLevel = level;
  record.fX0 = x0, record.fY0 = y0, record.fX1 = x1, record.fY1 = y1;
  record.fStale = false;
  record.fRebuildPending = true;

  // The job holds what it writes and reads, and hands its references on to the
  // completion, so that the last of them goes on the main thread.
  struct Job {
    std::shared_ptr<ITiledMipMappedImage> image;
    std::shared_ptr<CoreUI::Bitmap> full, scaled;
    std::shared_ptr<LayerDrawCacheBase> record;
    std::shared_ptr<ThreadRenderedImageItem> item;
    unsigned level, x0, y0;
  };
  auto job = std::make_shared<Job>(Job{image, record.fFull, record.fScaled, slot, self, level, x0, y0});
  const bool submitted = Drawing().SubmitCacheRebuild([job]() mutable {
    volatile bool neverCancelled = false;
    volatile bool* const saved = get_current_thread_cancel_flag_address();
    set_current_thread_cancel_flag_address(&neverCancelled);
    try {
      CopyLevelRect(*job->image, job->level, job->x0, job->y0, *job->full);
      if (job->scaled) ResizeWhole(*job->full, *job->scaled);
    } catch (...) {
      // The completion still publishes what was written, so the record is not left pending.
    }
    set_current_thread_cancel_flag_address(saved);
    job->image.reset();
    std::shared_ptr<Job> done = std::move(job);
    CoreUI::GetBackend().PostToMainThread([done]() {
      LayerDrawCache& r = *Record(done->record);
      if (r.fFull) r.fFull->Publish();
      if (r.fScaled) {
        r.fScaled->Publish();
        r.fScaledOutOfDate = false;
        r.fScaledValid = {0, 0, int32_t(r.fScaled->Width()), int32_t(r.fScaled->Height())};
      }
      r.fRebuildPending = false;
      done->item->PlatformRequestRedraw();
    });
  });
  if (!submitted) {
    record.fRebuildPending = false;
    return false;
  }
  return true;
}

void ThreadRenderedImageItem::PlatformLayerUpdateCachedRect(unsigned layerIndex,
                                                            std::shared_ptr<LayerDrawCacheBase>& slot, unsigned x0,
                                                            unsigned y0, unsigned x1, unsigned y1) const {
  const auto image = LayerImage(layerIndex);
  LayerDrawCache* record = Record(slot);
  if (!image || !record || !record->fFull) return;
  x1 = std::min(x1, record->fFull->Width());
  y1 = std::min(y1, record->fFull->Height());
  if (x1 <= x0 || y1 <= y0) return;
  CoreUI::Bitmap& full = *record->fFull;
  image->GetRectRGBA8(record->fLevel, record->fX0 + x0, record->fY0 + y0, x1 - x0, y1 - y0,
                      full.PictureRow(y0) + int64_t(x0) * 4, -int(full.RowBytes()));
  fPendingSubRects.push_back({int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)});
}

void ThreadRenderedImageItem::PlatformLayerFinishUpdatingCachedRects(unsigned,
                                                                     std::shared_ptr<LayerDrawCacheBase>& slot) const {
  LayerDrawCache* record = Record(slot);
  if (record && record->fFull) {
    record->fFull->Publish();
    if (record->fScaled) {
      CoreUI::Bitmap& scaled = *record->fScaled;
      const CoreUI::Bitmap& full = *record->fFull;
      SpecialDecimation::Bilinear8888ResizeOnlySourceSubrects(TopDown(scaled), -scaled.RowBytes(), scaled.Width(),
                                                              scaled.Height(), TopDown(full), -full.RowBytes(),
                                                              full.Width(), full.Height(), fPendingSubRects);
      const SpecialDecimation::SubRect& valid = record->fScaledValid;
      scaled.PublishRect(valid.left, valid.top, valid.right, valid.bottom);
    }
  }
  fPendingSubRects.clear();
}

void ThreadRenderedImageItem::PlatformRequestRedraw() {
  const std::shared_ptr<Model> model = GetModel();
  if (!model || !model->GetObserverManager()) return;
  const std::shared_ptr<ModelObject> self = shared_from_this();
  model->GetObserverManager()->NotifyModelToViewObserversObjectPreChange(self);
  model->GetObserverManager()->NotifyModelToViewObserversObjectPostChange(self);
}
