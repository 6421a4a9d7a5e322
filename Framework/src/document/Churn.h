#pragma once
// Rendering editions. A page item that renders in the background keeps its rendered
// result in an edition: one state of the item's inputs, with the item's named layers,
// and the rendering that fills them. When the inputs change the item makes a new
// edition from the current one (its number one higher), so that views can tell from
// the number whether their cached drawings still hold.
//
// Editions are shared by the item and the undo snapshots of it; they are used on the
// thread that owns the item's model, except that PersistTo runs on the saving thread
// while the document does not change. Renderers draw into layers of their own, which
// the edition adopts with AdoptResultLayer.
#include <cstdint>
#include <memory>
#include <string>

#include "PageItemLayers.h"
#include "PersistIOStream.h"
#include "ThreadStuff.h"

class Churn {
 public:
  // The edition after previous (number + 1), or the first (number 0) when it is empty;
  // no layers, both flags clear.
  explicit Churn(const std::shared_ptr<Churn>& previous);
  // Reads the base block; the layer-images-changed flag is clear. The unexpected-version
  // error for a version other than 0x03000003. Layer images go through cache, or the
  // process-wide tile cache when it is null.
  explicit Churn(PersistIStream& is, TileCache* cache = nullptr);
  virtual ~Churn();
  Churn(const Churn&) = delete;
  Churn& operator=(const Churn&) = delete;

  // Starts rendering this edition (it became current in an item that is in a document).
  virtual void ActivateEdition() = 0;
  // Stops using it (its item left the document or another edition became current).
  virtual void DeactivateEdition() = 0;
  // Polled while rendering runs; derived editions adopt their renderers' results here.
  virtual bool IsStillRendering() = 0;
  virtual void CancelRendering() = 0;
  // Derived editions call Churn::PersistTo first, then write their own fields.
  virtual void PersistTo(PersistOStream& os) const = 0;
  virtual bool LayerImageIsCompletelyRendered(unsigned layerIndex) const = 0;

  uint64_t GetEditionNumber() const { return fEditionNumber; }
  // Set by the owning item when it put new layer images in place; never stored.
  void SetLayerImagesHaveChangedFlag(bool changed) { fLayerImagesChanged = changed; }
  bool GetLayerImagesHaveChangedFlag() const { return fLayerImagesChanged; }
  // The rendering was cancelled or failed; there is no way back. failure: the text its
  // renderer posted, and file, the file a reading named for it, kept while the program
  // runs (never stored).
  void SetCancelledOrErrored(const std::string& failure = std::string(), const std::string& file = std::string()) {
    fCancelledOrErrored = true;
    if (!fFailure.empty()) return;
    fFailure = failure;
    fFailedFile = file;
  }
  // As the renderer's failure left it: the text it posted and the file it named.
  void SetCancelledOrErrored(const thread_base& renderer) {
    SetCancelledOrErrored(renderer.get_failure(), renderer.get_failed_file());
  }
  bool CancelledOrErrored() const { return fCancelledOrErrored; }
  const std::string& GetFailure() const { return fFailure; }
  const std::string& GetFailedFile() const { return fFailedFile; }

  // Replaces the layer at index (below the layer count, else std::out_of_range) by a
  // copy of layer, sharing its parts, when either part is another object than the
  // one in place; answers whether it did.
  bool AdoptResultLayer(unsigned index, const PageItemLayer& layer);

  PageItemLayers& GetLayers() { return fLayers; }
  const PageItemLayers& GetLayers() const { return fLayers; }

 protected:
  PageItemLayers fLayers;

 private:
  uint64_t fEditionNumber = 0;
  bool fLayerImagesChanged = false;
  bool fCancelledOrErrored = false;
  std::string fFailure;
  std::string fFailedFile;
};

// The base block: version 0x03000003, the edition number, the cancelled-or-errored
// flag and the layers. Under the stream policy "embedImages" = "true" the layers that
// LayerImageIsCompletelyRendered are written with their parts; every other layer, and
// every layer under any other policy, is written with its name only.
inline constexpr uint32_t kChurnVersion = 0x03000003;
inline constexpr const char* kEmbedImagesPolicy = "embedImages";
// Under the stream policy "contentOnly" = "true", for streams that are compared and
// never read, the edition number and the flag are written as 0: two documents that
// differ only in their rendering write the same bytes.
inline constexpr const char* kContentOnlyPolicy = "contentOnly";
