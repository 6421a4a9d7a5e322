// The layers of a page item's rendering edition and their stored form.
#include "PageItemLayers.h"

namespace {

constexpr uint32_t kLayerVersion = 0x03000000;
constexpr uint32_t kRasterPartVersion = 0x03000000;
constexpr uint32_t kVectorPartVersion = 0x03000001;
constexpr uint32_t kLayersVersion = 0x03000000;

// The least a stored layer takes: version, name (version, tag word, length) and two flags.
constexpr uint64_t kLeastLayerBytes = 4 + 16 + 2;

}  // namespace

// ---------------------------------------------------------------------------
// Parts

PageItemLayerRasterPart::PageItemLayerRasterPart(PersistIStream& is, TileCache* cache) {
  ReadAndCheckVersion(is, kRasterPartVersion);
  bool hasImage = false;
  is >> hasImage;
  if (hasImage) fImage = TiledMipMappedImageUtils::ReconstituteImageFromStream(is, cache);
}

void PageItemLayerRasterPart::PersistTo(PersistOStream& os) const {
  os << PersistObjectVersion(kRasterPartVersion) << static_cast<bool>(fImage);
  if (fImage) TiledMipMappedImageUtils::PersistImageToStream(fImage, os);
}

PageItemLayerVectorPart::PageItemLayerVectorPart(PersistIStream& is) {
  ReadAndCheckVersion(is, kVectorPartVersion);
  bool hasList = false;
  is >> hasList;
  if (hasList) fDisplayList = std::make_shared<AnchoredDisplayList>(is);
}

void PageItemLayerVectorPart::PersistTo(PersistOStream& os) const {
  os << PersistObjectVersion(kVectorPartVersion) << static_cast<bool>(fDisplayList);
  if (fDisplayList) fDisplayList->PersistTo(os);
}

// ---------------------------------------------------------------------------
// Layers

PageItemLayer::PageItemLayer(PersistIStream& is, TileCache* cache) {
  ReadAndCheckVersion(is, kLayerVersion);
  is >> fName;
  bool present = false;
  is >> present;
  if (present) fRasterPart = std::make_shared<PageItemLayerRasterPart>(is, cache);
  is >> present;
  if (present) fVectorPart = std::make_shared<PageItemLayerVectorPart>(is);
}

void PageItemLayer::PersistTo(PersistOStream& os) const {
  os << PersistObjectVersion(kLayerVersion) << fName;
  os << static_cast<bool>(fRasterPart);
  if (fRasterPart) fRasterPart->PersistTo(os);
  os << static_cast<bool>(fVectorPart);
  if (fVectorPart) fVectorPart->PersistTo(os);
}

void PageItemLayer::ClearParts() {
  fRasterPart.reset();
  fVectorPart.reset();
}

std::shared_ptr<ITiledMipMappedImage> PageItemLayer::GetImage() const {
  return fRasterPart ? fRasterPart->GetImage() : nullptr;
}

std::shared_ptr<AnchoredDisplayList> PageItemLayer::GetDisplayList() const {
  return fVectorPart ? fVectorPart->GetDisplayList() : nullptr;
}

// ---------------------------------------------------------------------------
// Layer lists

void PageItemLayers::InitializeFrom(PersistIStream& is, TileCache* cache) {
  ReadAndCheckVersion(is, kLayersVersion);
  uint32_t count = 0;
  is >> count;
  std::vector<PageItemLayer> layers;
  layers.reserve(is.CheckStoredCount(count, kLeastLayerBytes, sizeof(PageItemLayer)));
  for (uint32_t i = 0; i < count; ++i) layers.emplace_back(is, cache);
  fLayers.insert(fLayers.end(), std::make_move_iterator(layers.begin()), std::make_move_iterator(layers.end()));
}

void PageItemLayers::PersistTo(PersistOStream& os) const {
  os << PersistObjectVersion(kLayersVersion) << static_cast<uint32_t>(fLayers.size());
  for (const PageItemLayer& layer : fLayers) layer.PersistTo(os);
}

PageItemLayer* PageItemLayers::GetLayer(const UTF8String& name) {
  for (PageItemLayer& layer : fLayers)
    if (layer.GetName() == name) return &layer;  // same bytes and tag word
  return nullptr;
}

const PageItemLayer* PageItemLayers::GetLayer(const UTF8String& name) const {
  return const_cast<PageItemLayers*>(this)->GetLayer(name);
}
