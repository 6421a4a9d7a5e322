// Rendering editions of maps.
#include "MapPageItemChurn.h"

#include "CoreUIAlerts.h"

// The edition copies the caller's descriptor, so later changes to the caller's object do not reach
// a renderer or a save. The pointer is dereferenced here and must not be null.
MapPageItemChurn::MapPageItemChurn(std::atomic<float>& progress,
                                   std::shared_ptr<const MapPageItemChurnDescriptor::Class> descriptor,
                                   std::shared_ptr<MapPageItemChurn> previous)
    : Churn(previous),
      fDescriptor(std::make_shared<MapPageItemChurnDescriptor::Class>(*descriptor)),
      fProgress(progress) {
  bool rasterSame = false, vectorSame = false, computedSame = false;
  if (previous) {
    previous->IsStillRendering();  // notices a renderer that has ended
    fDescriptor->AnalyzeShared(*previous->fDescriptor, rasterSame, vectorSame, computedSame);
  }
  const std::vector<UTF8String> names = fDescriptor->GetLayers();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const UTF8String& name = names[i];
    // A layer whose name is none of the three gets false and starts without an image.
    const bool reuse = name == UTF8String(MapPageItemChurnDescriptor::kRasterLayer)   ? rasterSame
                       : name == UTF8String(MapPageItemChurnDescriptor::kVectorLayer) ? vectorSame
                       : name == UTF8String(MapPageItemChurnDescriptor::kComputedLayer) && computedSame;
    const PageItemLayer* old = previous ? previous->GetLayers().GetLayer(name) : nullptr;
    bool takenOver = false;
    // A previous edition that still holds a renderer hands over nothing, because
    // LayerImageIsCompletelyRendered answers false until that renderer is dropped.
    if (reuse && old && !previous->CancelledOrErrored()) {
      const PageItemLayers& oldLayers = previous->GetLayers();
      for (std::size_t j = 0; j < oldLayers.size(); ++j)
        if (&oldLayers[j] == old) takenOver = previous->LayerImageIsCompletelyRendered(unsigned(j));
    }
    if (takenOver) {
      fLayers.push_back(*old);
      // The completion bit follows the layer's place in this edition (i), which need not be its
      // place in the previous one (j).
      MarkComplete(unsigned(i));
    } else {
      fLayers.push_back(PageItemLayer(name));
    }
  }
}

MapPageItemChurn::MapPageItemChurn(std::atomic<float>& progress, PersistIStream& is, TileCache* cache)
    : Churn(is, cache), fProgress(progress) {
  fInhibitRedrawing = is.GetPolicy(kInhibitRedrawingPolicy) == "true";
  ReadAndCheckVersion(is, kVersion);
  auto descriptor = std::make_shared<MapPageItemChurnDescriptor::Class>();
  descriptor->InitializeFrom(is);
  fDescriptor = std::move(descriptor);
  // Only finished layers are stored with their images.
  for (std::size_t i = 0; i < fLayers.size(); ++i)
    if (fLayers[i].GetImage()) MarkComplete(unsigned(i));
}

// The renderer writes to fProgress, which belongs to someone else, so it is joined before the
// edition goes. Exceptions end here because one leaving a destructor would terminate the program.
MapPageItemChurn::~MapPageItemChurn() {
  try {
    if (fRenderer) StopRenderer(true);
  } catch (...) {
  }
}

void MapPageItemChurn::ActivateEdition() {
  if (fInhibitRedrawing || CancelledOrErrored() || fRenderer) return;
  // One renderer serves all layers: the first layer without an image starts it and the method
  // returns. With every image present nothing starts.
  for (const PageItemLayer& layer : fLayers) {
    if (layer.GetImage()) continue;
    std::shared_ptr<MapPageItemRenderer> renderer = NewMapPageItemRenderer(*fDescriptor);
    // The flag goes up before the thread can run, so a saver's worker never counts a layer as
    // complete while a renderer may be drawing. If the start fails, the flag comes down again and
    // the edition is marked so that it is not tried a second time.
    fRendererHeld.store(true);
    fProgress.store(0, std::memory_order_relaxed);
    try {
      renderer->release();
    } catch (...) {
      fRendererHeld.store(false);
      SetCancelledOrErrored();
      throw;
    }
    fRenderer = std::move(renderer);
    return;
  }
}

void MapPageItemChurn::PollRenderer() {
  if (!fRenderer) return;
  // Layers are paired by index, so results must come in the order of fLayers, which
  // NewMapPageItemRenderer passes in.
  const std::vector<PageItemLayer> results = fRenderer->GetLayers();
  for (std::size_t i = 0; i < results.size() && i < fLayers.size(); ++i)
    if (AdoptResultLayer(unsigned(i), results[i])) SetLayerImagesHaveChangedFlag(true);
  // This does not wait for the thread. Any end state other than kFinished counts as cancelled or
  // errored.
  if (fRenderer->try_acquire()) EndRenderer(fRenderer->get_state() == thread_base::kFinished, true);
}

void MapPageItemChurn::EndRenderer(bool finished, bool markCancelled) {
  // The local pointer keeps the renderer alive for its warnings, while fRenderer is already null.
  // If an alert leads back into PollRenderer, it finds no renderer and returns.
  const std::shared_ptr<MapPageItemRenderer> renderer = std::move(fRenderer);
  fRenderer.reset();
  if (finished) {
    for (std::size_t i = 0; i < fLayers.size(); ++i)
      if (fLayers[i].GetImage()) MarkComplete(unsigned(i));
  } else if (markCancelled) {
    SetCancelledOrErrored(*renderer);
  }
  fRendererHeld.store(false);
  for (const auto& [message, information] : renderer->GetWarnings()) CoreUI::WarningAlert(message, information);
}

void MapPageItemChurn::StopRenderer(bool markCancelled) {
  fRenderer->cancel();
  fRenderer->acquire();
  // Read after the join, so layers delivered in the renderer's last moments are still adopted.
  const std::vector<PageItemLayer> results = fRenderer->GetLayers();
  for (std::size_t i = 0; i < results.size() && i < fLayers.size(); ++i)
    if (AdoptResultLayer(unsigned(i), results[i])) SetLayerImagesHaveChangedFlag(true);
  // Stopped here, it did not finish even if it ended on its own meanwhile.
  EndRenderer(false, markCancelled);
}

bool MapPageItemChurn::IsStillRendering() {
  PollRenderer();
  return fRenderer != nullptr;
}

void MapPageItemChurn::CancelRendering() {
  if (IsStillRendering()) StopRenderer(true);
}

void MapPageItemChurn::DeactivateEdition() {
  if (!IsStillRendering()) return;
  // Passing false leaves the edition unmarked, so ActivateEdition can start it again later. An
  // edition that has already finished returned above and keeps its images and bits.
  StopRenderer(false);
  for (PageItemLayer& layer : fLayers) layer.ClearParts();
  fComplete.store(0);
  SetLayerImagesHaveChangedFlag(true);
}

bool MapPageItemChurn::LayerImageIsCompletelyRendered(unsigned index) const {
  // The completion bits fit in 32; shifting by 32 or more would be undefined.
  if (fRendererHeld.load() || index >= fLayers.size() || index >= 32) return false;
  return (fComplete.load() & (1u << index)) && fLayers[index].GetImage();
}

void MapPageItemChurn::PersistTo(PersistOStream& os) const {
  Churn::PersistTo(os);
  os << PersistObjectVersion(kVersion);
  fDescriptor->PersistTo(os);
}

std::shared_ptr<MapPageItemRenderer> MapPageItemChurn::NewMapPageItemRenderer(
    MapPageItemChurnDescriptor::Class& descriptor) {
  return NewMapPageItemRenderer(descriptor, Render::LayerDrawers::Standard());
}

std::shared_ptr<MapPageItemRenderer> MapPageItemChurn::NewMapPageItemRenderer(
    MapPageItemChurnDescriptor::Class& descriptor, const Render::LayerDrawers& drawers) {
  // The renderer's projection objects are its own: the main thread switches the
  // domain restriction of the edition's.
  return std::make_shared<MapPageItemRenderer>(descriptor.CopyForAnotherThread(), fLayers, fProgress, drawers);
}
