// The renderer thread of a map edition.
#include "MapPageItemRenderer.h"

#include "DisplayListUtils.h"
#include "Formatting.h"
#include "IRangeMap.h"
#include "ThreadRenderedObjectManager.h"
#include "VrmAssert.h"

// Draws the layers of one map edition on the renderer's own thread and publishes them while they
// are being filled. The run method goes through raster, vector and computed in that order, and
// each step calls a drawer from LayerDrawers. The result goes into fWorkingLayers through
// SetRasterImage or SetVectorImage, which then copy the whole list to fResultLayers under fLock,
// where GetLayers picks it up. The raster layer must have its image before the other two, because
// SetVectorImage takes its size from there.
static_assert(sizeof(std::atomic<float>) == sizeof(float) && std::atomic<float>::is_always_lock_free,
              "the item's progress value serves as the renderer's phase-progress address");

namespace Render {

// Without a range map the pixel grid is taken to start at 0. For example, 400 x 200 pixels at 2
// pixels per point give first = (-0.25, 100.25) and second = (200.25, -0.25). The half pixel moves
// the anchor from pixel centres to the outer pixel edges. pixelsPerPoint must not be zero.
void LayerAnchor(const MapPageItemChurnDescriptor::Class& d, Vector2& first, Vector2& second) {
  double left = 0, right = d.rangeWidth, top = d.rangeHeight, bottom = 0;
  if (d.rangeMap) {
    left = d.rangeMap->Left();
    right = d.rangeMap->Right();
    top = d.rangeMap->Top();
    bottom = d.rangeMap->Bottom();
  }
  const double ppp = d.pixelsPerPoint;
  first = Vector2((left - 0.5) / ppp, (top + 0.5) / ppp);
  second = Vector2((right + 0.5) / ppp, (bottom - 0.5) / ppp);
}

const LayerDrawers& LayerDrawers::Standard() {
  // The initializers follow the declaration order of the members: the two raster drawers, then the
  // two vector drawers.
  static const LayerDrawers drawers{&Reprojection, &Distortion, &Coastlines, &Graticule};
  return drawers;
}

}  // namespace Render

namespace {

// Hands a raster drawer's image to its renderer.
class SetRasterImageSetter : public Render::SetRasterImageFunctor {
 public:
  explicit SetRasterImageSetter(MapPageItemRenderer& renderer) : fRenderer(renderer) {}
  // Called from inside a raster drawer, so the layer is already published when the drawer begins
  // to fill the image.
  void operator()(unsigned index, std::shared_ptr<ITiledImage> image) const override {
    fRenderer.SetRasterImage(index, std::move(image));
  }

 private:
  MapPageItemRenderer& fRenderer;
};

// Runs its action when it goes, swallowing what the action throws.
template <class F>
class ScopeGuard {
 public:
  explicit ScopeGuard(F f) : fAction(std::move(f)) {}
  // An exception leaving a destructor would end the program, above all while another one is
  // unwinding run, hence the catch-all.
  ~ScopeGuard() {
    try {
      fAction();
    } catch (...) {
    }
  }
  // A copy would run the action a second time.
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  F fAction;
};

}  // namespace

// The drawers are copied, so the caller's set need not outlive the constructor, but progress is
// kept by reference.
MapPageItemRenderer::MapPageItemRenderer(std::shared_ptr<MapPageItemChurnDescriptor::Class> descriptor,
                                         const PageItemLayers& layers, std::atomic<float>& progress,
                                         const Render::LayerDrawers& drawers)
    : fResultLayers(layers.begin(), layers.end()),
      fWorkingLayers(layers.begin(), layers.end()),
      fDescriptor(std::move(descriptor)),
      fProgress(progress),
      fDrawers(drawers) {}

// The wait must happen here: run uses this class's members, and they would already be destroyed by
// the time the base destructor runs.
MapPageItemRenderer::~MapPageItemRenderer() { wait_until_ended(); }

std::vector<PageItemLayer> MapPageItemRenderer::GetLayers() const {
  mutex::scoped_lock lock(fLock);
  return fResultLayers;
}

// Leaves index untouched when the name is not found. The position is counted in the descriptor's
// names but used on fWorkingLayers, so both lists must have the same order.
bool MapPageItemRenderer::FindLayer(const UTF8String& name, unsigned long& index) const {
  const std::vector<UTF8String> names = fDescriptor->GetLayers();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) {
      index = i;
      return true;
    }
  return false;
}

// The lock covers only the copy to the result list. Drawing changes fWorkingLayers without it, so
// other threads must go through GetLayers.
void MapPageItemRenderer::PublishWorkingLayers() {
  mutex::scoped_lock lock(fLock);
  fResultLayers = fWorkingLayers;
}

void MapPageItemRenderer::SetRasterImage(unsigned index, std::shared_ptr<ITiledImage> image) {
  const std::shared_ptr<ITiledMipMappedImage> mipMapped = TiledMipMappedImageFactory(image);
  if (!mipMapped) throw Formatting::Exception("Unsupported format");
  // An index beyond the layers throws std::out_of_range here, before anything is published.
  fWorkingLayers.at(index).SetRasterPart(std::make_shared<PageItemLayerRasterPart>(mipMapped));
  PublishWorkingLayers();
  fPublisher = std::make_shared<TiledMipMappedImageUtils::MakeChangesVisibleContext>(mipMapped);
}

std::shared_ptr<ITiledImage> MapPageItemRenderer::SetVectorImage(unsigned long index,
                                                                 std::shared_ptr<AnchoredDisplayList> list) {
  unsigned long rasterLayerIndex = 0;
  if (!FindLayer(UTF8String(MapPageItemChurnDescriptor::kRasterLayer), rasterLayerIndex)) {
    ASSERTION_FAILED("Framework/src/MapPageItemRenderer", 67, "FindLayer(\"raster\", rasterLayerIndex)");
    // Going on would use index 0, which is the computed layer and not the raster one.
    throw Formatting::Exception("The map has no raster layer");
  }
  const std::shared_ptr<ITiledMipMappedImage> raster = fWorkingLayers.at(rasterLayerIndex).GetImage();
  // The size is read from level 0 below, so the raster image needs at least one part.
  if (!raster || raster->GetParts() == 0) throw Formatting::Exception("The map's raster layer has no image");
  const std::shared_ptr<ITiledMipMappedImage> image =
      TiledMipMappedImageFactory(1, 4, raster->GetWidth(0), raster->GetHeight(0));
  if (!image) throw Formatting::Exception("Cannot make the map's image");
  PageItemLayer& layer = fWorkingLayers.at(index);
  layer.SetRasterPart(std::make_shared<PageItemLayerRasterPart>(image));
  // Both parts are set before publishing, so a reader of the result layers gets the new image and
  // its drawing together.
  layer.SetVectorPart(std::make_shared<PageItemLayerVectorPart>(std::move(list)));
  PublishWorkingLayers();
  fPublisher = std::make_shared<TiledMipMappedImageUtils::MakeChangesVisibleContext>(image);
  return image->GetMutablePart0();
}

void MapPageItemRenderer::ResetDynamicDrawing() { fPublisher.reset(); }

void MapPageItemRenderer::run() {
  ThreadRenderedImageItemRenderGate gate;
  scoped_thread_phase_progress progress(reinterpret_cast<volatile float*>(&fProgress));
  // Declared last and so destroyed first: the publisher is dropped while the render gate is still
  // held, also when a drawer throws or the thread is cancelled.
  ScopeGuard reset([this] { ResetDynamicDrawing(); });

  typedef void (MapPageItemRenderer::*LayerDrawer)(Render::Warnings&, unsigned long);
  const std::pair<const char*, LayerDrawer> table[] = {
      {MapPageItemChurnDescriptor::kRasterLayer, &MapPageItemRenderer::DrawRasterLayer},
      {MapPageItemChurnDescriptor::kVectorLayer, &MapPageItemRenderer::DrawVectorLayer},
      {MapPageItemChurnDescriptor::kComputedLayer, &MapPageItemRenderer::DrawComputedLayer},
  };
  for (const auto& [name, draw] : table) {
    unsigned long index = 0;
    if (!FindLayer(UTF8String(name), index) || index >= fWorkingLayers.size()) continue;
    // A layer that came with an image, shared from the layers given to the constructor, is kept as
    // it is.
    if (fWorkingLayers[index].GetImage()) continue;
    (this->*draw)(fWarnings, index);
    // Publishes the last changes of the finished layer. A drawer that throws skips this, and the
    // guard drops the publisher without a commit.
    if (fPublisher) {
      fPublisher->Commit();
      fPublisher.reset();
    }
    // Looked up again because the image was put into the layer during the draw call.
    if (const std::shared_ptr<ITiledMipMappedImage> image = fWorkingLayers[index].GetImage())
      image->MakePart0Swapped();
  }
  // Reached only when no layer threw. Relaxed order is enough, since the layers themselves are
  // handed over under the lock and not through this value.
  fProgress.store(1, std::memory_order_relaxed);
}

void MapPageItemRenderer::DrawRasterLayer(Render::Warnings& warnings, unsigned long index) {
  const SetRasterImageSetter setter(*this);
  switch (fDescriptor->Kind()) {
    case MapPageItemChurnDescriptor::kRasterReprojection:
      fDrawers.reprojection(warnings, uint32_t(index), *fDescriptor, setter);
      break;
    case MapPageItemChurnDescriptor::kDistortionMap:
      fDrawers.distortion(warnings, uint32_t(index), *fDescriptor, setter);
      break;
    // An empty descriptor, with kind 0, ends up here, and the exception stops run before the other
    // layers are drawn.
    default: throw Formatting::Exception("Unimplemented descriptor.Kind");
  }
}

// The drawer runs first because its list is published together with the new image. The list is
// then drawn into level 0 of that image, which the publisher set by SetVectorImage makes visible
// bit by bit.
void MapPageItemRenderer::DrawVectorDrawnLayer(const Render::LayerDrawers::VectorDrawer& drawer,
                                               Render::Warnings& warnings, unsigned long index) {
  const std::shared_ptr<AnchoredDisplayList> list = drawer(warnings, index, *fDescriptor);
  if (!list) throw Formatting::Exception("A map layer drawer gave no drawing");
  const std::shared_ptr<ITiledImage> image = SetVectorImage(index, list);
  DisplayListUtils::DrawIntoTiledImage(list, image, 0);
}

void MapPageItemRenderer::DrawVectorLayer(Render::Warnings& warnings, unsigned long index) {
  DrawVectorDrawnLayer(fDrawers.coastlines, warnings, index);
}

void MapPageItemRenderer::DrawComputedLayer(Render::Warnings& warnings, unsigned long index) {
  DrawVectorDrawnLayer(fDrawers.graticule, warnings, index);
}
