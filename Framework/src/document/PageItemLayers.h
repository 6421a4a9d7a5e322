#pragma once
// The named layers of a page item's rendering edition. A layer may carry a raster part
// (the tiled mip-mapped image that renderers draw into and views show) and a vector
// part (the display list of what was drawn as vectors, for vector export). The first
// layer is the top one: drawing and output go from the last layer to the first.
//
// Parts are shared between the layers of successive editions and never change once
// published: a new image or drawing comes in a new part.
#include <memory>
#include <vector>

#include "DisplayList.h"
#include "PersistIOStream.h"
#include "TiledMipMappedImage.h"
#include "UTFString.h"

class TileCache;

// Stored as version 0x03000000, a flag and, when set, the image.
class PageItemLayerRasterPart {
 public:
  explicit PageItemLayerRasterPart(std::shared_ptr<ITiledMipMappedImage> image) : fImage(std::move(image)) {}
  // The image's tiles go through cache, or through the process-wide cache when it is null.
  explicit PageItemLayerRasterPart(PersistIStream& is, TileCache* cache = nullptr);
  void PersistTo(PersistOStream& os) const;

  // May be null.
  const std::shared_ptr<ITiledMipMappedImage>& GetImage() const { return fImage; }

 private:
  std::shared_ptr<ITiledMipMappedImage> fImage;
};

// Stored as version 0x03000001, a flag and, when set, the anchored display list.
class PageItemLayerVectorPart {
 public:
  explicit PageItemLayerVectorPart(std::shared_ptr<AnchoredDisplayList> displayList)
      : fDisplayList(std::move(displayList)) {}
  explicit PageItemLayerVectorPart(PersistIStream& is);
  void PersistTo(PersistOStream& os) const;

  // May be null.
  const std::shared_ptr<AnchoredDisplayList>& GetDisplayList() const { return fDisplayList; }

 private:
  std::shared_ptr<AnchoredDisplayList> fDisplayList;
};

// Stored as version 0x03000000, the name, then for the raster and the vector part in
// turn a presence flag and, when set, the part.
class PageItemLayer {
 public:
  // No parts.
  explicit PageItemLayer(const UTF8String& name) : fName(name) {}
  explicit PageItemLayer(PersistIStream& is, TileCache* cache = nullptr);
  void PersistTo(PersistOStream& os) const;

  const UTF8String& GetName() const { return fName; }
  // Either may be null.
  const std::shared_ptr<PageItemLayerRasterPart>& GetRasterPart() const { return fRasterPart; }
  const std::shared_ptr<PageItemLayerVectorPart>& GetVectorPart() const { return fVectorPart; }
  void SetRasterPart(std::shared_ptr<PageItemLayerRasterPart> part) { fRasterPart = std::move(part); }
  void SetVectorPart(std::shared_ptr<PageItemLayerVectorPart> part) { fVectorPart = std::move(part); }
  // Drops both parts and keeps the name; other layers sharing the parts keep them.
  void ClearParts();

  // The raster part's image, or null.
  std::shared_ptr<ITiledMipMappedImage> GetImage() const;
  // The vector part's display list, or null.
  std::shared_ptr<AnchoredDisplayList> GetDisplayList() const;

 private:
  UTF8String fName;
  std::shared_ptr<PageItemLayerRasterPart> fRasterPart;
  std::shared_ptr<PageItemLayerVectorPart> fVectorPart;
};

// Stored as version 0x03000000, a uint32 count and the layers in order.
class PageItemLayers {
 public:
  PageItemLayers() = default;

  // Reads a stored list and appends its layers; on an error nothing is appended.
  void InitializeFrom(PersistIStream& is, TileCache* cache = nullptr);
  void PersistTo(PersistOStream& os) const;

  // The first layer whose name has the same bytes and tag word, or null.
  PageItemLayer* GetLayer(const UTF8String& name);
  const PageItemLayer* GetLayer(const UTF8String& name) const;

  std::size_t size() const { return fLayers.size(); }
  bool empty() const { return fLayers.empty(); }
  // index below size(), else std::out_of_range.
  PageItemLayer& operator[](std::size_t index) { return fLayers.at(index); }
  const PageItemLayer& operator[](std::size_t index) const { return fLayers.at(index); }
  void push_back(PageItemLayer layer) { fLayers.push_back(std::move(layer)); }
  std::vector<PageItemLayer>::iterator begin() { return fLayers.begin(); }
  std::vector<PageItemLayer>::iterator end() { return fLayers.end(); }
  std::vector<PageItemLayer>::const_iterator begin() const { return fLayers.begin(); }
  std::vector<PageItemLayer>::const_iterator end() const { return fLayers.end(); }

 private:
  std::vector<PageItemLayer> fLayers;
};
