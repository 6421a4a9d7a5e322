#pragma once
// Thread-rendered items for tests: an edition whose rendering state the test sets, an
// item over it with a fixed draw rectangle, and RGBA images with known pixels.
#include <functional>
#include <memory>
#include <vector>

#include "Churn.h"
#include "ModelFixtures.h"
#include "ThreadRenderedImageItem.h"
#include "TiledImageFixtures.h"
#include "TiledMipMappedImage.h"

// An edition whose layers and rendering state the test sets; it counts what it is told.
class FixtureChurn : public Churn {
 public:
  explicit FixtureChurn(const std::shared_ptr<Churn>& previous = nullptr) : Churn(previous) {}

  void ActivateEdition() override { ++fActivations; }
  void DeactivateEdition() override { ++fDeactivations; }
  bool IsStillRendering() override { return fRendering; }
  void CancelRendering() override {
    fRendering = false;
    SetCancelledOrErrored();
  }
  void PersistTo(PersistOStream& os) const override { Churn::PersistTo(os); }
  bool LayerImageIsCompletelyRendered(unsigned) const override { return !fRendering; }

  // A layer with the given parts (either may be null).
  void AddLayer(const char* name, std::shared_ptr<ITiledMipMappedImage> image,
                std::shared_ptr<AnchoredDisplayList> vector = nullptr) {
    PageItemLayer layer{UTF8String(name)};
    if (image) layer.SetRasterPart(std::make_shared<PageItemLayerRasterPart>(std::move(image)));
    if (vector) layer.SetVectorPart(std::make_shared<PageItemLayerVectorPart>(std::move(vector)));
    fLayers.push_back(layer);
  }

  bool fRendering = false;
  int fActivations = 0, fDeactivations = 0;
};

// A thread-rendered item over a fixed draw rectangle.
class FixtureItem : public ThreadRenderedImageItem {
 public:
  void PersistTo(PersistOStream&) const override {}
  void InitializeFrom(PersistIStream&) override {}
  Rect2 GetDrawRect() const override { return fRect; }
  Rect2 GetSelectionRect() const override { return fRect; }
  void Translate(Vector2) override {}

  Rect2 fRect = Rect2(0, 0, 100, 100);
};

inline std::shared_ptr<FixtureItem> MakeFixtureItem(const std::shared_ptr<Model>& model, const Rect2& rect) {
  auto item = MakeObject<FixtureItem>(model, "FixtureItem");
  item->fRect = rect;
  return item;
}

// An 8-bit RGBA mip-mapped image filled by pixel(x, y) -> {r, g, b, a}, its levels
// published.
inline std::shared_ptr<ITiledMipMappedImage> MakeRGBAImage(
    TiledImageFixtures::Store& store, unsigned width, unsigned height,
    const std::function<void(unsigned, unsigned, unsigned char*)>& pixel) {
  auto image = TiledMipMappedImageFactory(1, 4, width, height, &store.cache);
  std::vector<unsigned char> row(std::size_t(width) * 4);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) pixel(x, y, &row[std::size_t(x) * 4]);
    image->PutRect(0, y, width, 1, row.data(), int(row.size()));
  }
  image->MakeChangesVisible();
  image->GetAndClearNeedsPaintingSet();
  return image;
}

// Red rises with x, green with y, opaque.
inline void GradientPixel(unsigned x, unsigned y, unsigned char* p) {
  p[0] = static_cast<unsigned char>(x * 7);
  p[1] = static_cast<unsigned char>(y * 5);
  p[2] = 128;
  p[3] = 255;
}
