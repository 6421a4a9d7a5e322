#pragma once
// The rendering edition of a vector test item: a display list rasterised into one
// tiled image on a renderer thread that takes the render gate, one pixel per unit of
// the artwork's bounds. The renderer publishes the image while it draws; the edition
// adopts the renderer's layer whenever it is polled.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Churn.h"
#include "Coordinates.h"
#include "ThreadStuff.h"

class DisplayList;

// Stored as version 0x03000000, the bounds and the display list; the pixel size is
// not stored but derived from the bounds (ArtworkPixelSize).
struct VectorTestItemChurnDescriptor {
  // Corner 0 goes to the image's first pixel, corner 1 to its far corner.
  Rect2 bounds;
  uint32_t pixelWidth = 0;
  uint32_t pixelHeight = 0;
  std::shared_ptr<DisplayList> list;

  void PersistTo(PersistOStream& os) const;
  // The unexpected-version error for another version; the stream's error for bounds
  // that give no usable image. Nothing changes on an error.
  void InitializeFrom(PersistIStream& is);
};

class VectorTestItemRenderer : public thread_base {
 public:
  explicit VectorTestItemRenderer(const VectorTestItemChurnDescriptor& descriptor);
  ~VectorTestItemRenderer() override;

  // A copy of the layer as far as it is drawn.
  PageItemLayer GetResultLayer() const;

 protected:
  // Takes the render gate, makes the image, publishes it while drawing, and stops with
  // cancel_exception when cancelled.
  void run() override;

 private:
  void PublishWorkingLayer();

  mutable mutex fMutex;
  PageItemLayer fResult;  // under fMutex
  PageItemLayer fWorking;
  const VectorTestItemChurnDescriptor fDescriptor;
};

class VectorTestItemChurn : public Churn {
 public:
  // The one layer "layer", no parts, no renderer; number 0 without previous.
  VectorTestItemChurn(const VectorTestItemChurnDescriptor& descriptor,
                      const std::shared_ptr<VectorTestItemChurn>& previous);
  // The base block, version 0x03000000 and the descriptor.
  explicit VectorTestItemChurn(PersistIStream& is);
  // Cancels and waits for a renderer that still runs.
  ~VectorTestItemChurn() override;

  // Starts a renderer unless the layer has an image or the edition is cancelled or
  // errored (or, from a damaged file, has no layer).
  void ActivateEdition() override;
  // Stops a running renderer and drops what it drew, so that activation draws again.
  void DeactivateEdition() override;
  // Adopts the renderer's layer; drops a renderer that ended, marking the edition
  // cancelled or errored unless it finished. Whether a renderer remains.
  bool IsStillRendering() override;
  // Stops a running renderer and keeps what it drew; the edition is then cancelled.
  void CancelRendering() override;
  void PersistTo(PersistOStream& os) const override;
  // The layer has an image and no renderer remains.
  bool LayerImageIsCompletelyRendered(unsigned layerIndex) const override;

  const VectorTestItemChurnDescriptor& GetDescriptor() const { return fDescriptor; }

 private:
  void StopRenderer();

  VectorTestItemChurnDescriptor fDescriptor;
  std::shared_ptr<VectorTestItemRenderer> fRenderer;
  // Mirrors fRenderer for readers on the saving thread.
  std::atomic<bool> fHasRenderer{false};
};
