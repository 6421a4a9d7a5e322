/*
 * Takes a page item's edition from activation to release and draws its layers through bitmap
 * caches that belong to the views. SetCurrentChurn and NotifyParentChanged both work through
 * ReleaseChurn and AdoptChurn, whose flags record what has to be undone. While an edition renders,
 * PeriodicUpdateViewsOfSelf collects the fresh tiles by layer, and PeriodicUpdateViewOfSelf
 * patches one view's cache with them. Draw picks a mip level for a layer, reuses the cached
 * rectangle where it fits and otherwise has it rebuilt. Layers are stored top first, so the loops
 * that draw or list them run from the last index down to 0.
 */
#include "ThreadRenderedImageItem.h"

#include <algorithm>
#include <cmath>

#include "DisplayList.h"
#include "DocumentOutput.h"
#include "DrawContext.h"
#include "Formatting.h"
#include "GraphicsPortRules.h"
#include "ModelObserver.h"
#include "Preferences.h"

namespace {

// The rectangle of the two corners mapped by m, first corner to first corner.
Rect2 MapRect(const Rect2& r, const GraphicsMatrix& m) { return Rect2(m.Apply(r.Corner0()), m.Apply(r.Corner1())); }

bool Within(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// A rounded pixel coordinate clamped to [0, bound].
unsigned ClampPixel(double v, unsigned bound) {
  // Rounding comes first because it turns NaN into a large negative number, which the next test
  // sends to 0. Comparing with bound before the cast keeps the conversion in range.
  v = ThreadRenderedImageItem::RoundPixel(v);
  if (!(v > 0)) return 0;
  return v >= bound ? bound : unsigned(v);
}

// A device size, truncated; 0 for anything not positive.
unsigned DeviceSize(double v) {
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : unsigned(v);
}

}  // namespace

ThreadRenderedImageItem::ThreadRenderedImageItem() = default;

ThreadRenderedImageItem::~ThreadRenderedImageItem() = default;

// shared_from_this needs an owning shared_ptr, so an edition can be set only once the item is held
// by one, not from a constructor of the item.
std::shared_ptr<ThreadRenderedImageItem> ThreadRenderedImageItem::SelfItem() const {
  return std::static_pointer_cast<ThreadRenderedImageItem>(
      std::const_pointer_cast<ModelObject>(shared_from_this()));
}

std::shared_ptr<ITiledMipMappedImage> ThreadRenderedImageItem::LayerImage(unsigned layerIndex) const {
  if (!fChurn || layerIndex >= fChurn->GetLayers().size()) return nullptr;
  std::shared_ptr<ITiledMipMappedImage> image = fChurn->GetLayers()[layerIndex].GetImage();
  // An image without levels has nothing to show: it counts as no raster part.
  if (!image || image->GetParts() == 0) return nullptr;
  return image;
}

// ---------------------------------------------------------------------------
// Editions

void ThreadRenderedImageItem::AdoptChurn(std::shared_ptr<Churn> churn) {
  const std::shared_ptr<ThreadRenderedImageItem> self = SelfItem();
  fChurn = std::move(churn);
  if (GetParent()) {
    // Set before the call, so that an activation that throws is still matched by DeactivateEdition
    // in the next ReleaseChurn.
    fEditionActivated = true;
    fChurn->ActivateEdition();
    // An edition that finishes inside ActivateEdition, as the text edition does, is not registered
    // and gets no ticks.
    if (fChurn->IsStillRendering()) {
      fRegistered = true;
      ThreadRenderedObjectManager::Instance()->RegisterObject(self);
    }
  }
  // Draw tells editions apart by number and layer count only, and numbers can repeat: after an
  // undo from edition 4 to 3, a new edition made from 3 is number 4 again. Dropping the caches
  // here keeps the old pixels from being taken for the new ones.
  if (const std::shared_ptr<Model> model = GetModel())
    if (const auto views = model->GetViewManager()) views->ReleaseAllDrawCachesOfObject(self);
}

// What to undo is read from the flags and not from GetParent(), because the parent may have
// changed since AdoptChurn ran.
void ThreadRenderedImageItem::ReleaseChurn() {
  const std::shared_ptr<ThreadRenderedImageItem> self = SelfItem();
  if (fRegistered) {
    fRegistered = false;
    ThreadRenderedObjectManager::Instance()->UnregisterObject(self);
  }
  if (fEditionActivated) {
    fEditionActivated = false;
    if (fChurn) fChurn->DeactivateEdition();
  }
  fChurn.reset();
}

void ThreadRenderedImageItem::SetCurrentChurn(std::shared_ptr<Churn> churn) {
  if (churn == fChurn) return;
  if (fChurn) ReleaseChurn();
  if (churn) AdoptChurn(std::move(churn));
}

void ThreadRenderedImageItem::NotifyParentChanged(std::shared_ptr<ModelObject> newParent) {
  const bool inDocument = newParent != nullptr;
  // A move from one parent to another leaves a running edition alone; only gaining or losing a
  // parent goes on to the steps below.
  if (inDocument == fInDocument) return;
  if (fChurn) {
    // ReleaseChurn drops fChurn, so this copy keeps the edition alive until AdoptChurn takes it
    // back. AdoptChurn asks GetParent() and not newParent, so the parent link must already be the
    // new one when this method is called.
    std::shared_ptr<Churn> churn = fChurn;
    ReleaseChurn();
    AdoptChurn(std::move(churn));
  }
  fInDocument = inDocument;
}

bool ThreadRenderedImageItem::IsStillRendering() const { return fChurn && fChurn->IsStillRendering(); }

void ThreadRenderedImageItem::CancelRendering() {
  if (fChurn) fChurn->CancelRendering();
}

bool ThreadRenderedImageItem::CancelledOrErrored() const { return fChurn && fChurn->CancelledOrErrored(); }

void ThreadRenderedImageItem::PeriodicUpdateViewsOfSelf() {
  const std::shared_ptr<Churn> churn = fChurn;
  if (!churn) return;
  const std::shared_ptr<ThreadRenderedImageItem> self = SelfItem();
  const std::shared_ptr<Model> model = GetModel();
  if (!churn->GetLayers().empty()) {
    // Taking a set from an image also clears it, so the sets are taken once here and shared as one
    // map; a view that took them itself would leave nothing for the next view.
    NeedsPaintingMap map;
    for (unsigned i = 0; i < churn->GetLayers().size(); ++i)
      if (const auto image = churn->GetLayers()[i].GetImage()) map[i] = image->GetAndClearNeedsPaintingSet();
    if (model && model->GetViewManager()) model->GetViewManager()->UpdateViewsOfThreadRenderedObject(self, &map);
  }
  if (!churn->IsStillRendering()) {
    // Lowered here so that a later ReleaseChurn does not unregister the item a second time.
    fRegistered = false;
    ThreadRenderedObjectManager::Instance()->UnregisterObject(self);
    if (model && model->GetObserverManager()) {
      model->GetObserverManager()->NotifyModelToModelObserversObjectPreChange(self);
      model->GetObserverManager()->NotifyModelToViewObserversObjectPreChange(self);
    }
  }
  if (churn->GetLayerImagesHaveChangedFlag()) {
    if (model && model->GetViewManager()) model->GetViewManager()->ReleaseAllDrawCachesOfObject(self);
    churn->SetLayerImagesHaveChangedFlag(false);
  }
}

// ---------------------------------------------------------------------------
// Geometry and answers

double ThreadRenderedImageItem::RoundPixel(double value) {
  if (std::isnan(value)) return -2147483648.0;
  // The default rounding mode takes exact halves to the even integer.
  return std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0);
}

void ThreadRenderedImageItem::CheckStoredLayers(const Churn* churn, const Vector2& origin, double width,
                                                double height) {
  const Rect2 drawRect(origin, Vector2(origin.x + width, origin.y + height));
  // Every output places the item by these numbers, a PDF export also by its size times
  // as many pixels as a side may have: a PDF file holds finite numbers only.
  constexpr double most = AnchoredDisplayList::kLargestSide;
  for (double v : {origin.x, origin.y, drawRect.x1, drawRect.y1, width * most, height * most})
    if (!std::isfinite(v))
      throw Formatting::Exception(
          "Error reading object stream.  A page item's position or size is not finite or too large.");
  if (!churn) return;
  const PageItemLayers& layers = churn->GetLayers();
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const std::shared_ptr<AnchoredDisplayList> list = layers[i].GetDisplayList();
    if (list && !list->MapsOnto(drawRect))
      GraphicsPortRules::ThrowHeld("an anchor rectangle that does not map onto its item");
  }
}

void ThreadRenderedImageItem::QuantizeRect(Rect2& rect) {
  // The size is rounded apart from the origin, so the size in pixels does not depend on where the
  // item lies: x from 0.4 to 10.6 becomes 0 to 10, where rounding both corners would give 0 to 11.
  // Both differences must be taken before x0 and y0 are overwritten.
  const double width = rect.x1 - rect.x0, height = rect.y1 - rect.y0;
  rect.x0 = RoundPixel(rect.x0);
  rect.y0 = RoundPixel(rect.y0);
  rect.x1 = rect.x0 + RoundPixel(width);
  rect.y1 = rect.y0 + RoundPixel(height);
}

Rect2 ThreadRenderedImageItem::GetQuantizedDeviceSpaceImageRect(const GraphicsMatrix& matrix) const {
  Rect2 r = MapRect(GetDrawRect(), matrix);
  QuantizeRect(r);
  return r;
}

bool ThreadRenderedImageItem::HitTest(Vector2 point) const {
  const Rect2 r = GetDrawRect();
  return Within(point.x, r.x0, r.x1) && Within(point.y, r.y0, r.y1);
}

void ThreadRenderedImageItem::Output(DocumentOutput::IReceiver* receiver) const {
  if (!fChurn) return;
  const Rect2 drawRect = GetDrawRect();
  const PageItemLayers& layers = fChurn->GetLayers();
  for (unsigned i = unsigned(layers.size()); i-- > 0;) {
    const auto image = LayerImage(i);
    if (!image) continue;
    receiver->OutputPart(drawRect, image->GetPart(0), layers[i].GetDisplayList());
  }
}

UTF8String ThreadRenderedImageItem::GetInfoPanelContentFor(const Vector2&, const GraphicsMatrix&) const {
  UTF8String text;
  if (!fChurn) return text;
  const Rect2 drawRect = GetDrawRect();
  const PageItemLayers& layers = fChurn->GetLayers();
  for (unsigned i = unsigned(layers.size()); i-- > 0;) {
    text += UTF8String("Layer: ").Units() + layers[i].GetName().Units() + "\n";
    if (const auto image = LayerImage(i)) {
      const unsigned width = image->GetWidth(0), height = image->GetHeight(0);
      text += Formatting::StringPrintf("%d x %d pixels, %d bit %s, %s", int(width), int(height),
                                       int(image->GetBytesPerSample() * 8),
                                       image->GetSamplesPerPixel() == 4 ? "RGB" : "Grayscale",
                                       VrmPrefs::UserResolutionString(width / (drawRect.x1 - drawRect.x0)).c_str())
                  .Units() +
              "\n";
    }
    if (layers[i].GetVectorPart()) text += "Contains vector data\n";
    text += "\n";
  }
  return text;
}

bool ThreadRenderedImageItem::GetActualPixelsZoomResolution(double& resolution) const {
  if (!fChurn) return false;
  const Rect2 drawRect = GetDrawRect();
  bool found = false;
  for (unsigned i = unsigned(fChurn->GetLayers().size()); i-- > 0;) {
    const auto image = LayerImage(i);
    if (!image) continue;
    const double r = image->GetWidth(0) / (drawRect.x1 - drawRect.x0);
    if (!found) {
      resolution = r;
      found = true;
    } else if (!(r == resolution)) {
      // resolution already holds the first layer's value here, so a caller may use it only after a
      // true result.
      return false;
    }
  }
  // Comparing the value with itself refuses a NaN, as from 0 pixels over a width of 0.
  return found && resolution == resolution;
}

// ---------------------------------------------------------------------------
// Drawing from the per-view layer caches

void ThreadRenderedImageItem::Draw(const DrawContext& context, std::shared_ptr<void>& drawCache) const {
  const Rect2 drawRect = GetDrawRect();
  const GraphicsMatrix& toDevice = context.fDocumentToPixelsMatrix;
  const Rect2 deviceRect = GetQuantizedDeviceSpaceImageRect(toDevice);
  if (!fChurn || fChurn->GetLayers().empty()) {
    PlatformDrawNoImageData(context, deviceRect);
    return;
  }
  if (!context.fHasVisible) {
    PlatformDrawEntire(context);
    return;
  }
  const unsigned layerCount = unsigned(fChurn->GetLayers().size());
  // The cast is unchecked: drawCache must be empty or hold what an earlier Draw of this class
  // stored in it.
  auto cache = std::static_pointer_cast<ActualDrawCache>(drawCache);
  if (!cache || cache->fEditionNumber != fChurn->GetEditionNumber() || cache->fLayerCaches.size() != layerCount) {
    cache = std::make_shared<ActualDrawCache>();
    cache->fEditionNumber = fChurn->GetEditionNumber();
    cache->fLayerCaches.resize(layerCount);
    drawCache = cache;
  }
  const double deviceWidth = deviceRect.x1 - deviceRect.x0;
  const Rect2& V = context.fViewVisibleDocumentSpace;
  for (unsigned i = layerCount; i-- > 0;) {
    const auto image = LayerImage(i);
    if (!image) continue;
    if (PlatformLayerDrawVectors(context, i, deviceRect)) continue;
    // Starts at the coarsest level and goes finer until the level is at least as wide as the item
    // on the device. With widths 1000, 500 and 250 and a device width of 400, level 2 is too small
    // and level 1 is taken; beyond 1000 the choice stays at level 0.
    unsigned level = image->GetParts() - 1;
    while (level > 0 && deviceWidth > image->GetWidth(level)) --level;
    const unsigned w = image->GetWidth(level), h = image->GetHeight(level);
    const GraphicsMatrix M(drawRect, Rect2(0, 0, w, h));
    const GraphicsMatrix inverse = !M;
    std::shared_ptr<LayerDrawCacheBase>& slot = cache->fLayerCaches[i];
    LayerDrawCacheBase* C = slot.get();
    if (C) {
      if (C->fRebuildPending) continue;  // the background queue writes it
      // The cached rectangle counts pixels of its own level, so the matrices of another level
      // would misplace it.
      if (C->fLevel != level) {
        C->fStale = true;
      } else {
        const double vx0 = std::max(drawRect.x0, V.x0), vy0 = std::max(drawRect.y0, V.y0);
        const double vx1 = std::min(drawRect.x1, V.x1), vy1 = std::min(drawRect.y1, V.y1);
        // The hundredth of a pixel absorbs rounding errors of the mapping; without it a view that
        // just fits the cached rectangle could seem uncovered and cause needless rebuilds.
        const Rect2 widened = MapRect(Rect2(C->fX0 - 0.01, C->fY0 - 0.01, C->fX1 + 0.01, C->fY1 + 0.01), inverse);
        const bool covers = Within(vx0, widened.x0, widened.x1) && Within(vx1, widened.x0, widened.x1) &&
                            Within(vy0, widened.y0, widened.y1) && Within(vy1, widened.y0, widened.y1);
        if (covers || !C->fStale) {
          Rect2 cachedDevice = MapRect(MapRect(Rect2(C->fX0, C->fY0, C->fX1, C->fY1), inverse), toDevice);
          QuantizeRect(cachedDevice);
          PlatformLayerDrawFromCache(context, i, slot, cachedDevice);
          if (covers) continue;
          // Reached through slot and not C, because the call above received the slot by reference
          // and is free to replace what it holds.
          slot->fStale = true;  // drawn once more while the new pixels are made
        }
      }
    }
    // Rebuild the visible rectangle with a margin of 30 % on every side.
    const double mx = 0.3 * (V.x1 - V.x0), my = 0.3 * (V.y1 - V.y0);
    // A view from 0 to 100 asks for -30 to 130, so small scrolls stay within the cache; ClampPixel
    // then cuts the range to the image.
    const Vector2 p = M.Apply(Vector2(V.x0 - mx, V.y0 - my)), q = M.Apply(Vector2(V.x1 + mx, V.y1 + my));
    unsigned px0 = ClampPixel(p.x, w), py0 = ClampPixel(p.y, h), px1 = ClampPixel(q.x, w), py1 = ClampPixel(q.y, h);
    // If the view's corners run against those of the draw rectangle, the pixels come out in
    // falling order, while a cached rectangle needs its smaller corner first.
    if (px1 < px0) std::swap(px0, px1);
    if (py1 < py0) std::swap(py0, py1);
    Rect2 rebuildDevice = MapRect(MapRect(Rect2(px0, py0, px1, py1), inverse), toDevice);
    QuantizeRect(rebuildDevice);
    const unsigned deviceW = DeviceSize(std::fabs(rebuildDevice.x1 - rebuildDevice.x0));
    const unsigned deviceH = DeviceSize(std::fabs(rebuildDevice.y1 - rebuildDevice.y0));
    if (!PlatformLayerStartAsyncCacheRebuild(i, slot, level, px0, py0, px1, py1, deviceW, deviceH))
      PlatformLayerDrawAndCache(context, i, slot, level, rebuildDevice, px0, py0, px1, py1);
  }
}

std::shared_ptr<std::vector<Rect2>> ThreadRenderedImageItem::PeriodicUpdateViewOfSelf(
    void* needsPaintingMap, std::shared_ptr<void>& drawCache) {
  auto result = std::make_shared<std::vector<Rect2>>();
  const Rect2 drawRect = GetDrawRect();
  const auto cache = std::static_pointer_cast<ActualDrawCache>(drawCache);
  if (!fChurn || !cache || cache->fEditionNumber != fChurn->GetEditionNumber()) {
    result->push_back(drawRect);
    return result;
  }
  // The pointer must be null or lead to the map built in PeriodicUpdateViewsOfSelf; without a map,
  // or a set for the layer, the empty kNone stands in.
  const auto* map = static_cast<const NeedsPaintingMap*>(needsPaintingMap);
  static const ITiledMipMappedImage::NeedsPaintingSets kNone;
  for (unsigned i = unsigned(fChurn->GetLayers().size()); i-- > 0;) {
    const auto image = LayerImage(i);
    if (!image) continue;
    if (i >= cache->fLayerCaches.size() || !cache->fLayerCaches[i]) {
      result->push_back(drawRect);
      continue;
    }
    std::shared_ptr<LayerDrawCacheBase>& slot = cache->fLayerCaches[i];
    const LayerDrawCacheBase& C = *slot;
    if (C.fRebuildPending) continue;  // its completion redraws the item
    if (C.fLevel >= image->GetParts()) {
      result->push_back(drawRect);
      continue;
    }
    const GraphicsMatrix inverse = !GraphicsMatrix(drawRect, Rect2(0, 0, image->GetWidth(C.fLevel), image->GetHeight(C.fLevel)));
    const ITiledMipMappedImage::NeedsPaintingSets* sets = &kNone;
    if (map) {
      const auto it = map->find(i);
      if (it != map->end()) sets = &it->second;
    }
    const auto rects = image->GetNeedsPaintingRectsWithin(C.fLevel, *sets, C.fX0, C.fY0, C.fX1 - C.fX0, C.fY1 - C.fY0);
    for (const auto& r : *rects) {
      // Added in 64 bits because position plus size may pass the 32-bit range.
      const uint64_t rx1 = uint64_t(r.x) + r.width, ry1 = uint64_t(r.y) + r.height;
      result->push_back(MapRect(Rect2(r.x, r.y, double(rx1), double(ry1)), inverse));
      // From here the coordinates count from the corner of the cached bitmap. With a cache from
      // 100 to 300, a tile from 256 to 512 gives x0 = 156 and x1 = 300 - 100 = 200, and a tile
      // from 0 to 128 gives x0 = 0 and x1 = 128 - 100 = 28. Capping both terms at the tile's far
      // edge keeps the unsigned difference from falling below 0.
      const unsigned x0 = r.x > C.fX0 ? r.x - C.fX0 : 0, y0 = r.y > C.fY0 ? r.y - C.fY0 : 0;
      const unsigned x1 = unsigned(std::min<uint64_t>(rx1, C.fX1) - std::min<uint64_t>(rx1, C.fX0));
      const unsigned y1 = unsigned(std::min<uint64_t>(ry1, C.fY1) - std::min<uint64_t>(ry1, C.fY0));
      PlatformLayerUpdateCachedRect(i, slot, x0, y0, x1, y1);
    }
    // Runs once for a layer, after its last rectangle is patched, and not at all when no tile
    // touched the cache.
    if (!rects->empty()) PlatformLayerFinishUpdatingCachedRects(i, slot);
  }
  return result;
}
