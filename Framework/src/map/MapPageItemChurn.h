#pragma once
// One rendering edition of a map: its own copy of the map's descriptor, the layers
// "computed", "vector" and "raster" with their images, and while images are missing the
// renderer thread that draws them. A new edition made from a changed descriptor and
// the previous edition takes over the previous edition's finished layers that the
// change does not affect.
//
// Everything here runs on the main thread, except LayerImageIsCompletelyRendered and
// PersistTo, which savers call from their workers while the document does not change:
// completeness comes from flags set on the main thread, never from the renderer.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Churn.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapPageItemRenderer.h"

class MapPageItemChurn : public Churn {
 public:
  // The stored version after the base block.
  static constexpr uint32_t kVersion = 0x03000002;
  // The stream policy under which a read edition never renders (exactly "true").
  static constexpr const char* kInhibitRedrawingPolicy = "inhibitMapRedrawing";

  // An edition of a copy of descriptor; previous may be null. progress is the item's
  // progress value, written by the renderer; it must outlive the edition.
  MapPageItemChurn(std::atomic<float>& progress, std::shared_ptr<const MapPageItemChurnDescriptor::Class> descriptor,
                   std::shared_ptr<MapPageItemChurn> previous);
  // Reads an edition: the base block, the version and the descriptor.
  MapPageItemChurn(std::atomic<float>& progress, PersistIStream& is, TileCache* cache = nullptr);
  ~MapPageItemChurn() override;

  void ActivateEdition() override;
  void DeactivateEdition() override;
  bool IsStillRendering() override;
  void CancelRendering() override;
  void PersistTo(PersistOStream& os) const override;
  bool LayerImageIsCompletelyRendered(unsigned index) const override;

  // The edition's descriptor; nobody changes it.
  const std::shared_ptr<MapPageItemChurnDescriptor::Class>& GetDescriptor() const { return fDescriptor; }
  bool InhibitsRedrawing() const { return fInhibitRedrawing; }
  bool HasRenderer() const { return fRenderer != nullptr; }

 protected:
  // A new, not started renderer of a copy of descriptor with its own projection objects.
  virtual std::shared_ptr<MapPageItemRenderer> NewMapPageItemRenderer(MapPageItemChurnDescriptor::Class& descriptor);
  // The same with other layer drawers.
  std::shared_ptr<MapPageItemRenderer> NewMapPageItemRenderer(MapPageItemChurnDescriptor::Class& descriptor,
                                                              const Render::LayerDrawers& drawers);

 private:
  // Adopts the renderer's results; once it has ended, joins it, shows its warnings and
  // drops it, marking the edition complete or cancelled-or-errored.
  void PollRenderer();
  // Cancels, joins, shows the warnings and drops the renderer; a cancelled edition is
  // never activated again.
  void StopRenderer(bool markCancelled);
  void EndRenderer(bool finished, bool markCancelled);
  void MarkComplete(unsigned index) { fComplete.fetch_or(1u << index); }

  std::shared_ptr<MapPageItemChurnDescriptor::Class> fDescriptor;
  std::shared_ptr<MapPageItemRenderer> fRenderer;
  std::atomic<float>& fProgress;
  bool fInhibitRedrawing = false;
  // Set on the main thread: one bit per layer whose image is finished, and whether a
  // renderer is held (no layer counts as complete meanwhile).
  std::atomic<uint32_t> fComplete{0};
  std::atomic<bool> fRendererHeld{false};
};
