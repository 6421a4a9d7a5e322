#pragma once
// Thread-rendered items for tests: an edition whose rendering state the test sets, an
// item over it with a fixed draw rectangle, and RGBA images with known pixels.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "Churn.h"
#include "ModelFixtures.h"
#include "Platform.h"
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

// A drawing backend that records what is drawn and forwards it to the installed one.
// With fHoldRebuilds, rebuild jobs wait in fHeldJobs until RunHeldRebuilds hands them
// to the real queue. Installed for its lifetime.
class RecordingDrawingBackend : public CoreUI::DrawingBackend {
 public:
  // Counts its publications; draws through the bitmap it wraps.
  class CountingBitmap : public CoreUI::Bitmap {
   public:
    explicit CountingBitmap(std::shared_ptr<CoreUI::Bitmap> inner)
        : Bitmap(inner->Width(), inner->Height(), inner->Data()), fInner(std::move(inner)) {}
    void Publish() override {
      ++fPublications;
      fInner->Publish();
    }
    void PublishRect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override {
      ++fPublications;
      fInner->PublishRect(x0, y0, x1, y1);
    }
    bool ReshapeToFill(uint32_t width, uint32_t height) override {
      if (!fInner->ReshapeToFill(width, height)) return false;
      SetShape(width, height);
      return true;
    }
    std::shared_ptr<CoreUI::Bitmap> fInner;
    std::atomic<int> fPublications{0};
  };
  struct DrawnBitmap {
    const CoreUI::Bitmap* bitmap;
    uint32_t width, height;
    Rect2 viewRect;
    std::vector<unsigned char> pixels;  // as drawn, memory rows bottom-up
  };

  RecordingDrawingBackend() : fReal(CoreUI::GetDrawingBackend()) {
    fSaved = CoreUI::InstallDrawingBackend(std::shared_ptr<CoreUI::DrawingBackend>(this, NoDelete()));
  }
  ~RecordingDrawingBackend() override {
    RunHeldRebuilds();
    fReal.WaitForCacheRebuilds();
    Platform::RunMainLoopFor(0);  // their completions, before the test's objects go
    CoreUI::InstallDrawingBackend(fSaved);
  }

  std::shared_ptr<CoreUI::Bitmap> NewBitmap(uint32_t width, uint32_t height) override {
    fNewBitmaps.push_back({width, height});
    return std::make_shared<CountingBitmap>(fReal.NewBitmap(width, height));
  }
  std::shared_ptr<CoreUI::Bitmap> NewBitmapToFill(uint32_t width, uint32_t height) override {
    fNewBitmaps.push_back({width, height});
    return std::make_shared<CountingBitmap>(fReal.NewBitmapToFill(width, height));
  }
  void DrawBitmap(const CoreUI::Bitmap& bitmap, const Rect2& viewRect) override {
    fReal.DrawBitmap(Record(bitmap, viewRect), viewRect);
  }
  void DrawBitmapClipped(const CoreUI::Bitmap& bitmap, const Rect2& viewRect, const Rect2& clip) override {
    fReal.DrawBitmapClipped(Record(bitmap, viewRect), viewRect, clip);
  }
  void FillRect(const Rect2& viewRect, const CoreUI::DrawColor& color) override {
    fFilled.push_back(viewRect);
    fReal.FillRect(viewRect, color);
  }
  void StrokeRect(const Rect2& viewRect, const CoreUI::DrawColor& color, bool antialias) override {
    fStroked.push_back(viewRect);
    fReal.StrokeRect(viewRect, color, antialias);
  }
  void DrawText(const Vector2& at, const UTF8String& text) override {
    fTexts.push_back(text);
    fReal.DrawText(at, text);
  }
  void SaveGraphicsState() override { fReal.SaveGraphicsState(); }
  void RestoreGraphicsState() override { fReal.RestoreGraphicsState(); }
  std::shared_ptr<CoreUI::Bitmap> SpinnerFrame(unsigned n) override { return fReal.SpinnerFrame(n); }
  bool GPUResizerAvailable() override { return fReal.GPUResizerAvailable(); }
  void GPUResize(const unsigned char* s, uint32_t sw, uint32_t sh, unsigned char* d, uint32_t dw,
                 uint32_t dh) override {
    fReal.GPUResize(s, sw, sh, d, dw, dh);
  }
  bool SubmitCacheRebuild(std::function<void()> job) override {
    ++fRebuilds;
    if (!fHoldRebuilds) return fReal.SubmitCacheRebuild(std::move(job));
    fHeldJobs.push_back(std::move(job));
    return true;
  }
  void StopCacheRebuildQueue() override {}
  void WaitForCacheRebuilds() override { fReal.WaitForCacheRebuilds(); }

  void RunHeldRebuilds() {
    for (auto& job : fHeldJobs) fReal.SubmitCacheRebuild(std::move(job));
    fHeldJobs.clear();
  }
  void Clear() {
    fNewBitmaps.clear();
    fDrawn.clear();
    fFilled.clear();
    fStroked.clear();
    fTexts.clear();
    fRebuilds = 0;
  }

  bool fHoldRebuilds = false;
  std::vector<std::function<void()>> fHeldJobs;
  std::vector<std::pair<uint32_t, uint32_t>> fNewBitmaps;
  std::vector<DrawnBitmap> fDrawn;
  std::vector<Rect2> fFilled, fStroked;
  std::vector<UTF8String> fTexts;
  int fRebuilds = 0;

 private:
  // Notes the bitmap as drawn; the bitmap to hand on.
  const CoreUI::Bitmap& Record(const CoreUI::Bitmap& bitmap, const Rect2& viewRect) {
    fDrawn.push_back({&bitmap, bitmap.Width(), bitmap.Height(), viewRect,
                      std::vector<unsigned char>(bitmap.Data(), bitmap.Data() + bitmap.RowBytes() * bitmap.Height())});
    const auto* counting = dynamic_cast<const CountingBitmap*>(&bitmap);
    return counting ? *counting->fInner : bitmap;
  }

  struct NoDelete {
    void operator()(CoreUI::DrawingBackend*) const {}
  };
  CoreUI::DrawingBackend& fReal;
  std::shared_ptr<CoreUI::DrawingBackend> fSaved;
};
