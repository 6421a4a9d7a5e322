#pragma once
// The renderer thread of one map edition. It waits for the render gate, so that one
// renderer draws at a time across the program, then draws each of the edition's layers
// that has no image yet, "raster" first (the vector-drawn layers take its size), then
// "vector" and "computed". Finished layer parts are published to the edition through
// a result list that it copies under the renderer's lock.
//
// The layer drawers of the Render namespace share one calling convention: they get
// the renderer's own refreshed descriptor (whose projection objects nobody else
// touches), append problems that do not stop the layer to the warnings list, report
// progress through the thread's phase progress, poll the thread's cancel flag and let
// cancel_exception through. Vector-drawn layers return their drawing anchored in
// points relative to the map; raster-drawn layers make their tiled image, hand it to
// the functor with the layer index and then fill it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "DisplayList.h"
#include "MapPageItemChurnDescriptor.h"
#include "PageItemLayers.h"
#include "ThreadStuff.h"
#include "TiledMipMappedImage.h"

namespace Render {

// (message, informative text) pairs, shown as warning alerts when the edition ends.
typedef std::vector<std::pair<UTF8String, UTF8String>> Warnings;

// Receives a raster layer's image before it is filled.
class SetRasterImageFunctor {
 public:
  virtual ~SetRasterImageFunctor() = default;
  virtual void operator()(unsigned index, std::shared_ptr<ITiledImage> image) const = 0;
};

// The layer drawers: the raster databases reprojected and the distortion map
// (MapRasterLayers), the vector databases (VectorLayer), the graticule and outline
// (GraticuleLayer).
void Reprojection(Warnings& warnings, uint32_t index, MapPageItemChurnDescriptor::Class& descriptor,
                  const SetRasterImageFunctor& setter);
void Distortion(Warnings& warnings, uint32_t index, MapPageItemChurnDescriptor::Class& descriptor,
                const SetRasterImageFunctor& setter);
std::shared_ptr<AnchoredDisplayList> Coastlines(Warnings& warnings, unsigned long index,
                                                MapPageItemChurnDescriptor::Class& descriptor);
std::shared_ptr<AnchoredDisplayList> Graticule(Warnings& warnings, unsigned long index,
                                               MapPageItemChurnDescriptor::Class& descriptor);

// The anchor of the vector-drawn layers in points: the range map's edges widened by half
// a pixel, ((left - 0.5) / ppp, (top + 0.5) / ppp) and ((right + 0.5) / ppp,
// (bottom - 0.5) / ppp).
void LayerAnchor(const MapPageItemChurnDescriptor::Class& descriptor, Vector2& first, Vector2& second);

// The drawers a renderer calls; Standard() is the Render functions above.
struct LayerDrawers {
  typedef std::function<void(Warnings&, uint32_t, MapPageItemChurnDescriptor::Class&, const SetRasterImageFunctor&)>
      RasterDrawer;
  typedef std::function<std::shared_ptr<AnchoredDisplayList>(Warnings&, unsigned long,
                                                             MapPageItemChurnDescriptor::Class&)>
      VectorDrawer;
  RasterDrawer reprojection, distortion;
  VectorDrawer coastlines, graticule;

  static const LayerDrawers& Standard();
};

}  // namespace Render

class MapPageItemRenderer : public thread_base {
 public:
  // Result and working layers are copies of layers sharing their parts. progress is
  // the item's progress value; it must outlive the thread.
  MapPageItemRenderer(std::shared_ptr<MapPageItemChurnDescriptor::Class> descriptor, const PageItemLayers& layers,
                      std::atomic<float>& progress,
                      const Render::LayerDrawers& drawers = Render::LayerDrawers::Standard());
  ~MapPageItemRenderer() override;

  // A copy of the result layers, taken under the lock.
  std::vector<PageItemLayer> GetLayers() const;
  // The position of name among the descriptor's layers.
  bool FindLayer(const UTF8String& name, unsigned long& index) const;
  // The problems the drawers reported; read only after the thread was joined.
  const Render::Warnings& GetWarnings() const { return fWarnings; }
  const std::shared_ptr<MapPageItemChurnDescriptor::Class>& GetDescriptor() const { return fDescriptor; }

  // Makes the layer at index show image (as level 0 of a new mip-mapped image),
  // publishes the working layers and starts publishing the image's changes.
  void SetRasterImage(unsigned index, std::shared_ptr<ITiledImage> image);
  // Gives the layer at index an empty RGBA image of the raster layer's size and list as
  // its drawing, publishes, and answers the image's level 0 to draw into.
  std::shared_ptr<ITiledImage> SetVectorImage(unsigned long index, std::shared_ptr<AnchoredDisplayList> list);
  // Drops the publisher without a last publication.
  void ResetDynamicDrawing();

 protected:
  void run() override;

 private:
  void DrawRasterLayer(Render::Warnings& warnings, unsigned long index);
  void DrawVectorLayer(Render::Warnings& warnings, unsigned long index);
  void DrawComputedLayer(Render::Warnings& warnings, unsigned long index);
  void DrawVectorDrawnLayer(const Render::LayerDrawers::VectorDrawer& drawer, Render::Warnings& warnings,
                            unsigned long index);
  void PublishWorkingLayers();

  mutable mutex fLock;
  std::vector<PageItemLayer> fResultLayers;
  std::vector<PageItemLayer> fWorkingLayers;
  std::shared_ptr<MapPageItemChurnDescriptor::Class> fDescriptor;
  std::shared_ptr<TiledMipMappedImageUtils::MakeChangesVisibleContext> fPublisher;
  std::atomic<float>& fProgress;
  Render::Warnings fWarnings;
  Render::LayerDrawers fDrawers;
};
