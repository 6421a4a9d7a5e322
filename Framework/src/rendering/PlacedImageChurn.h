#pragma once
// The rendering edition of a placed image: one layer per image file, named by its
// path, loaded on loader threads (one a file) that take the render gate. Completed
// layers pass from an edition to the next, so adding a file loads only that file and
// undo and redo load nothing.
#include <memory>
#include <vector>

#include "Churn.h"
#include "PlacedImageLoader.h"
#include "UTFString.h"

namespace PixelArchive {
class Reader;
}

// What defines an edition: the image files in layer order.
struct PlacedImageChurnDescriptor {
  std::vector<UTF8String> files;
};

// The stream policy under which editions read start no loaders.
inline constexpr const char* kInhibitPlacedImageReloadingPolicy = "inhibitPlacedImageReloading";

class PlacedImageChurn : public Churn {
 public:
  // An edition for the descriptor's files, taking over the completely loaded layers of
  // previous (may be null) unless it was cancelled or failed.
  PlacedImageChurn(float volatile& progress, const PlacedImageChurnDescriptor& descriptor,
                   const std::shared_ptr<PlacedImageChurn>& previous);
  // Reads a stored edition.
  PlacedImageChurn(float volatile& progress, PersistIStream& is);
  // Cancels the loaders and waits for them; the layers are not touched.
  ~PlacedImageChurn() override;

  // Starts a loader for each layer without a raster part; nothing when reloading is
  // inhibited or the edition is cancelled-or-errored.
  void ActivateEdition() override;
  // Stops the loaders; partly loaded layers lose their parts.
  void DeactivateEdition() override;
  // Adopts the loaders' result layers and collects the finished loaders; a loader that
  // was cancelled or failed marks the edition. Whether loaders remain.
  bool IsStillRendering() override;
  // Stops the loaders, keeps the partly loaded images, marks the edition.
  void CancelRendering() override;
  void PersistTo(PersistOStream& os) const override;
  bool LayerImageIsCompletelyRendered(unsigned index) const override;

  // Gives the single layer the pixels of a pixel archive; no file is read.
  void SneakInLayerForGeneralReprojectionDatabase(PixelArchive::Reader* archive);

  const std::vector<UTF8String>& GetFiles() const { return fFiles; }
  bool ReloadingInhibited() const { return fReloadingInhibited; }
  // Loaders not yet collected.
  std::size_t LoaderCount() const { return fLoaders.size(); }

 private:
  void Poll() const;
  // Takes the last loader off the list, cancels it and waits for it.
  std::shared_ptr<PlacedImageLoader> StopLastLoader() const;

  std::vector<UTF8String> fFiles;
  // Polling from the const completeness question collects finished loaders.
  mutable std::vector<std::shared_ptr<PlacedImageLoader>> fLoaders;
  float volatile& fProgress;
  bool fReloadingInhibited = false;
};

// The version word of the edition's block and of its descriptor.
inline constexpr uint32_t kPlacedImageChurnVersion = 0x03000000;
