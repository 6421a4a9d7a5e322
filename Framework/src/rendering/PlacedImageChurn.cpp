// The placed image's editions: taking over completed layers, starting, polling and
// stopping the loaders, and the stored form.
#include "PlacedImageChurn.h"

#include "Formatting.h"
#include "PersistTypeID.h"
#include "PixelArchive.h"
#include "TiledImageUtils.h"
#include "TiledMipMappedImage.h"

PlacedImageChurn::PlacedImageChurn(float volatile& progress, const PlacedImageChurnDescriptor& descriptor,
                                   const std::shared_ptr<PlacedImageChurn>& previous)
    : Churn(previous), fFiles(descriptor.files), fProgress(progress) {
  for (const UTF8String& file : fFiles) {
    const PageItemLayer* taken = nullptr;
    if (previous) {
      const PageItemLayers& old = previous->GetLayers();
      for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i].GetName() != file) continue;
        // Asking collects the previous edition's finished loaders first.
        if (previous->LayerImageIsCompletelyRendered(unsigned(i)) && !previous->CancelledOrErrored())
          taken = &old[i];
        break;
      }
    }
    // A copied layer shares its raster part; a fresh one has none and gets a loader on activation.
    // Going from {a} to {b, a} with a complete, only b is read.
    fLayers.push_back(taken ? *taken : PageItemLayer(file));
  }
}

PlacedImageChurn::PlacedImageChurn(float volatile& progress, PersistIStream& is) : Churn(is), fProgress(progress) {
  fReloadingInhibited = is.GetPolicy(kInhibitPlacedImageReloadingPolicy) == "true";
  // One version word for the edition's block and one for its descriptor, as PersistTo writes them.
  for (int word = 0; word < 2; ++word) {
    PersistObjectVersion version;
    is >> version;
    if (version.Value() != kPlacedImageChurnVersion) version.ThrowUnexpected();
  }
  PersistIOHelpers::LoadStandardRandomAccessContainer(is, fFiles, PersistTypeID(PersistTypes::kVector));
  // Files and layers are paired by index when loaders start, so unequal counts would reach past
  // the end of one of them.
  if (fFiles.size() != fLayers.size())
    throw Formatting::Exception("The placed image's files do not match its layers");
}

PlacedImageChurn::~PlacedImageChurn() {
  while (!fLoaders.empty()) StopLastLoader();
}

// The list must not be empty. The wait matters to the callers: once it returns, the thread no
// longer writes, and the result layer can be adopted or dropped.
std::shared_ptr<PlacedImageLoader> PlacedImageChurn::StopLastLoader() const {
  std::shared_ptr<PlacedImageLoader> loader = fLoaders.back();
  fLoaders.pop_back();
  loader->cancel();
  loader->acquire();
  return loader;
}

void PlacedImageChurn::ActivateEdition() {
  if (fReloadingInhibited || CancelledOrErrored()) return;
  for (std::size_t i = 0; i < fFiles.size(); ++i) {
    // Layers taken over from the previous edition already have a part and are skipped here.
    if (fLayers[i].GetRasterPart()) continue;
    bool loading = false;
    // A started loader may not have delivered its part yet; without this test a second activation
    // would load the same file twice.
    for (const auto& loader : fLoaders) loading = loading || loader->GetLayerIndex() == i;
    if (loading) continue;
    // The path is passed twice, as the layer's name and as the file to read.
    auto loader = std::make_shared<PlacedImageLoader>(unsigned(i), fFiles[i], fFiles[i], fProgress);
    fLoaders.push_back(loader);
    loader->release();
  }
}

void PlacedImageChurn::Poll() const {
  // Polling changes the layers and the edition's mark, yet the const completeness question needs
  // it.
  auto& self = const_cast<PlacedImageChurn&>(*this);
  for (std::size_t i = 0; i < fLoaders.size();) {
    const std::shared_ptr<PlacedImageLoader>& loader = fLoaders[i];
    self.AdoptResultLayer(loader->GetLayerIndex(), loader->GetResultLayer());
    if (loader->try_acquire()) {
      if (loader->get_state() != thread_base::kFinished) self.SetCancelledOrErrored(*loader);
      // The next loader moves into this place, so i advances only when nothing is erased.
      fLoaders.erase(fLoaders.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
  }
}

bool PlacedImageChurn::IsStillRendering() {
  Poll();
  return !fLoaders.empty();
}

bool PlacedImageChurn::LayerImageIsCompletelyRendered(unsigned index) const {
  Poll();
  // A part alone is no proof of completeness, since loaders hand it over before reading rows; the
  // loop below rules out a loader still at work.
  if (index >= fLayers.size() || !fLayers[index].GetRasterPart()) return false;
  for (const auto& loader : fLoaders)
    if (loader->GetLayerIndex() == index) return false;
  return true;
}

void PlacedImageChurn::DeactivateEdition() {
  // Collects finished loaders first, so that their complete layers are not cleared below.
  Poll();
  while (!fLoaders.empty()) {
    const unsigned index = StopLastLoader()->GetLayerIndex();
    // ActivateEdition skips layers that have a part, so a half-filled one has to go for the file
    // to be loaded again.
    fLayers[index].ClearParts();
  }
}

void PlacedImageChurn::CancelRendering() {
  // Loaders that have already finished are collected and do not count as cancelled.
  Poll();
  while (!fLoaders.empty()) {
    const std::shared_ptr<PlacedImageLoader> loader = StopLastLoader();
    // The rows read so far stay visible.
    AdoptResultLayer(loader->GetLayerIndex(), loader->GetResultLayer());
    // Inside the loop, so that cancelling marks the edition only when a loader was really stopped.
    SetCancelledOrErrored();
  }
}

void PlacedImageChurn::PersistTo(PersistOStream& os) const {
  Churn::PersistTo(os);
  os << PersistObjectVersion(kPlacedImageChurnVersion);
  os << PersistObjectVersion(kPlacedImageChurnVersion);
  PersistIOHelpers::SaveStandardContainer(os, fFiles, PersistTypeID(PersistTypes::kVector));
}

void PlacedImageChurn::SneakInLayerForGeneralReprojectionDatabase(PixelArchive::Reader* archive) {
  if (fLayers.size() != 1) throw Formatting::Exception("Cannot reload general reprojection database");
  std::shared_ptr<ITiledMipMappedImage> image = TiledMipMappedImageFactory(
      archive->BitsPerSample() / 8, archive->SamplesPerPixel(), archive->ImageWidth(), archive->ImageHeight());
  if (!image) throw Formatting::Exception("The image's attributes are not supported");
  TiledImageUtils::GetRectFromPixelArchive(archive, 0, 0, image->GetMutablePart0(), 0, 0, archive->ImageWidth(),
                                           archive->ImageHeight(), true);
  image->MakeChangesVisible();
  // Set after the pixels are in place. With this part present, a later activation starts no loader
  // for the layer.
  fLayers[0].SetRasterPart(std::make_shared<PageItemLayerRasterPart>(image));
}
