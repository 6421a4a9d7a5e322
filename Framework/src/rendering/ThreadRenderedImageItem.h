#pragma once
// The base of page items whose pixels are rendered on background threads. The item
// holds its current rendering edition (a Churn with its named layers), keeps it active
// only while the item sits in a document tree, registers itself with the
// rendering-object manager while the edition renders, and turns the manager's ticks
// into view updates. Views draw it from per-view caches of layer bitmaps, rebuilt on a
// background queue and patched as renderers publish tiles.
//
// Derived items supply the geometry and persistence and create the editions. Everything
// here runs on the main thread, except the cache rebuild jobs.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Churn.h"
#include "UIDrawing.h"
#include "SpecialDecimation.h"
#include "ThreadRenderedObjectManager.h"
#include "VrmPageItem.h"

class ThreadRenderedImageItem : public VrmPageItem, public IThreadRenderedObject {
 public:
  // The portable part of one cached layer bitmap: a rectangle of one mip level.
  struct LayerDrawCacheBase {
    virtual ~LayerDrawCacheBase() = default;
    uint32_t fLevel = 0xFFFFFFFF;
    uint32_t fX0 = 0, fY0 = 0, fX1 = 0, fY1 = 0;  // x1, y1 exclusive
    bool fStale = false;
    bool fRebuildPending = false;  // written by the main thread only
  };

  // The bitmaps behind one cached layer: the cached rectangle at its level and, while
  // it is drawn reduced by a factor of at most about 2, a copy at the device size.
  struct LayerDrawCache : LayerDrawCacheBase {
    std::shared_ptr<CoreUI::Bitmap> fFull;
    std::shared_ptr<CoreUI::Bitmap> fScaled;
    uint32_t fScaledWidth = 0, fScaledHeight = 0;
    bool fScaledOutOfDate = false;
    // The part of the scaled copy computed and published since it was last out of date
    // (picture rows from the top); only that part is drawn.
    SpecialDecimation::SubRect fScaledValid{0, 0, 0, 0};
  };

  // What PeriodicUpdateViewsOfSelf hands the views: per layer index, the tiles made
  // visible since the last tick, one set per mip level.
  typedef std::map<unsigned, ITiledMipMappedImage::NeedsPaintingSets> NeedsPaintingMap;

  // A view's draw cache of the item: one slot per layer of the edition it was made for.
  struct ActualDrawCache {
    uint64_t fEditionNumber = 0;
    std::vector<std::shared_ptr<LayerDrawCacheBase>> fLayerCaches;
  };

  ThreadRenderedImageItem();
  ~ThreadRenderedImageItem() override;

  // Makes churn the current edition; nothing when it already is.
  void SetCurrentChurn(std::shared_ptr<Churn> churn);
  std::shared_ptr<Churn> GetCurrentChurn() const { return fChurn; }

  void NotifyParentChanged(std::shared_ptr<ModelObject> newParent) override;

  // Bounds included, either corner order.
  bool HitTest(Vector2 point) const override;
  void Draw(const DrawContext& context, std::shared_ptr<void>& drawCache) const override;
  // The layers with a raster part, bottom first.
  void Output(DocumentOutput::IReceiver* receiver) const override;
  UTF8String GetInfoPanelContentFor(const Vector2& point, const GraphicsMatrix& documentToView) const override;
  // True when some layer has a raster part and all of them give the same pixels per point.
  bool GetActualPixelsZoomResolution(double& resolution) const override;

  void PeriodicUpdateViewsOfSelf() override;
  std::shared_ptr<std::vector<Rect2>> PeriodicUpdateViewOfSelf(void* needsPaintingMap,
                                                               std::shared_ptr<void>& drawCache) override;
  bool IsStillRendering() const override;
  void CancelRendering() override;
  bool CancelledOrErrored() const override;

  // Refuses, as the stream's error, an origin or far corner read that is not finite, a
  // size that is not finite once multiplied by the most pixels a side an export draws an
  // item at, and an edition read for an item of that origin and size whose layers hold a
  // drawing that does not map onto its draw rectangle.
  static void CheckStoredLayers(const Churn* churn, const Vector2& origin, double width, double height);

  // Rounds origin and size to the nearest integer, exact halves to the even one; NaN
  // gives -2147483648.
  static void QuantizeRect(Rect2& rect);
  static double RoundPixel(double value);
  // The draw rectangle's two corners mapped by the matrix, quantized.
  Rect2 GetQuantizedDeviceSpaceImageRect(const GraphicsMatrix& matrix) const;

  // Platform drawing (device rectangles in device pixels).
  void PlatformDrawNoImageData(const DrawContext& context, const Rect2& deviceRect) const;
  void PlatformDrawEntire(const DrawContext& context) const;
  // A layer with vectors, seen finer than its image holds, is drawn from its vectors at
  // the device's resolution, as export rasterises them; false when the layer is drawn
  // from its image (no vectors, the image fine enough, or a device that is no raster).
  bool PlatformLayerDrawVectors(const DrawContext& context, unsigned layerIndex, const Rect2& deviceRect) const;
  void PlatformLayerDrawFromCache(const DrawContext& context, unsigned layerIndex,
                                  std::shared_ptr<LayerDrawCacheBase>& slot, const Rect2& deviceRect) const;
  void PlatformLayerDrawAndCache(const DrawContext& context, unsigned layerIndex,
                                 std::shared_ptr<LayerDrawCacheBase>& slot, unsigned level, const Rect2& deviceRect,
                                 unsigned x0, unsigned y0, unsigned x1, unsigned y1) const;
  bool PlatformLayerStartAsyncCacheRebuild(unsigned layerIndex, std::shared_ptr<LayerDrawCacheBase>& slot,
                                           unsigned level, unsigned x0, unsigned y0, unsigned x1, unsigned y1,
                                           unsigned deviceWidth, unsigned deviceHeight) const;
  void PlatformLayerUpdateCachedRect(unsigned layerIndex, std::shared_ptr<LayerDrawCacheBase>& slot, unsigned x0,
                                     unsigned y0, unsigned x1, unsigned y1) const;
  void PlatformLayerFinishUpdatingCachedRects(unsigned layerIndex, std::shared_ptr<LayerDrawCacheBase>& slot) const;
  // Makes every view redraw the item.
  void PlatformRequestRedraw();

  // The developer's filter test: asks for the three coefficients of a 3 x 3 sharpening
  // kernel ("Filter coefficients"), stops an edition that still renders and filters the
  // full-resolution level of every raster layer other than "vector" and "computed" in
  // place. Inside an open transaction. cancel_exception at Cancel, std::runtime_error
  // "Bad value for coefficient (1,0)" and the like for a text that is not a number (the
  // coefficients before it keep their new values).
  void TestFilter();

 protected:
  void AdoptChurn(std::shared_ptr<Churn> churn);
  void ReleaseChurn();

 private:
  std::shared_ptr<ThreadRenderedImageItem> SelfItem() const;
  // The layer's image when it has a raster part with at least one level, else null.
  std::shared_ptr<ITiledMipMappedImage> LayerImage(unsigned layerIndex) const;

  bool fInDocument = false;
  bool fEditionActivated = false;
  bool fRegistered = false;
  std::shared_ptr<Churn> fChurn;
  mutable SpecialDecimation::SubRects fPendingSubRects;
};

// The band in which a cached bitmap keeps a copy scaled to the device size: reduced by
// a factor above 1 and at most about 2 in both directions.
bool LayerCacheInScaledBand(uint32_t cacheWidth, uint32_t cacheHeight, uint32_t deviceWidth, uint32_t deviceHeight);
