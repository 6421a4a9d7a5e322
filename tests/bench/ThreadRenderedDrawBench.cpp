// 1000 redraws of a 4096 x 4096 item of four mip levels in a 1600 x 1000 off-screen
// view while the zoom changes, against cairo painting the level-0 image scaled with
// its bilinear filter into the same surface at the same zooms.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "UIBackend.h"
#include "UIDrawing.h"
#include "ModelTransaction.h"
#include "OffscreenDocumentView.h"
#include "Platform.h"
#include "ThreadRenderedImageItem.h"
#include "TileCache.h"
#include "TiledMipMappedImage.h"
#include "VrmDocument.h"

namespace {

constexpr unsigned kImage = 4096, kViewWidth = 1600, kViewHeight = 1000, kRedraws = 1000;

// Stands for a rendering that has already finished: one raster layer holding the given image,
// never still rendering and every layer complete. The rows thus time drawing and not the
// production of pixels.
class BenchChurn : public Churn {
 public:
  explicit BenchChurn(std::shared_ptr<ITiledMipMappedImage> image) : Churn(nullptr) {
    PageItemLayer layer{UTF8String("raster")};
    layer.SetRasterPart(std::make_shared<PageItemLayerRasterPart>(std::move(image)));
    fLayers.push_back(layer);
  }
  void ActivateEdition() override {}
  void DeactivateEdition() override {}
  bool IsStillRendering() override { return false; }
  void CancelRendering() override {}
  void PersistTo(PersistOStream& os) const override { Churn::PersistTo(os); }
  bool LayerImageIsCompletelyRendered(unsigned) const override { return true; }
};

// An item that covers the image's 4096 x 4096 square at the document's origin, one unit per
// level-0 pixel, so the view's zoom is also the image's scale. Saving, loading and moving do
// nothing.
class BenchItem : public ThreadRenderedImageItem {
 public:
  void PersistTo(PersistOStream&) const override {}
  void InitializeFrom(PersistIStream&) override {}
  Rect2 GetDrawRect() const override { return Rect2(0, 0, kImage, kImage); }
  Rect2 GetSelectionRect() const override { return GetDrawRect(); }
  void Translate(Vector2) override {}
};

// The zoom of redraw i: a slow zoom in and out between 0.2 and 0.6 about the centre.
GraphicsMatrix ZoomOf(unsigned i) {
  // One cycle takes 250 redraws, so a pass of 1000 makes four. The offsets keep the image's centre
  // on the view's: at i = 0 the zoom is 0.4, the scaled half side 819.2, and the offsets are 800 -
  // 819.2 = -19.2 and 500 - 819.2 = -319.2.
  const double z = 0.4 + 0.2 * std::sin(2 * M_PI * i / 250.0);
  return GraphicsMatrix(z, 0, 0, z, kViewWidth / 2.0 - z * kImage / 2, kViewHeight / 2.0 - z * kImage / 2);
}

struct Scene {
  Scene() {
    // The platform is set up only if no backend is there yet, and before the document and the view
    // are made.
    if (!CoreUI::HasBackend()) {
      Platform::SetMainThreadToCurrent();
      Platform::InstallHooks();
    }
    image = std::make_shared<TiledMipMappedImage<unsigned char, 4>>(kImage, kImage, 1u << 20, &cache);
    std::vector<unsigned char> row(kImage * 4);
    for (unsigned y = 0; y < kImage; ++y) {
      for (unsigned x = 0; x < kImage; ++x) {
        unsigned char* p = &row[x * 4];
        p[0] = static_cast<unsigned char>(x), p[1] = static_cast<unsigned char>(y);
        p[2] = static_cast<unsigned char>((x ^ y) >> 4), p[3] = 255;
      }
      image->PutRect(0, y, kImage, 1, row.data(), int(row.size()));
    }
    // Done once, after the last row is written and before the image is read back or drawn.
    image->MakeChangesVisible();
    image->GetAndClearNeedsPaintingSet();
    // The reference's copy of level 0 (opaque, so premultiplied equals straight).
    reference = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kImage, kImage);
    unsigned char* data = cairo_image_surface_get_data(reference);
    // Rows are stepped by cairo's own stride, which may exceed four bytes per pixel times the
    // width.
    const int stride = cairo_image_surface_get_stride(reference);
    for (unsigned y = 0; y < kImage; ++y) {
      image->GetRectRGBA8(0, 0, y, kImage, 1, row.data(), int(row.size()));
      uint32_t* out = reinterpret_cast<uint32_t*>(data + int64_t(y) * stride);
      // Cairo's ARGB32 is a native 32-bit word with alpha on top, so the bytes 1, 2, 3 for red,
      // green and blue become 0xFF010203.
      for (unsigned x = 0; x < kImage; ++x)
        out[x] = 0xFF000000u | (uint32_t(row[x * 4]) << 16) | (uint32_t(row[x * 4 + 1]) << 8) | row[x * 4 + 2];
    }
    // Cairo has to be told that its pixels were written directly, or it may go on using an older
    // copy of them.
    cairo_surface_mark_dirty(reference);
    model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
    item = std::dynamic_pointer_cast<BenchItem>(ModelObject::PrivateConstruct<BenchItem>(model, ClassID("BenchItem")));
    // The move into the document's group is made inside a transaction, which is closed before the
    // churn is set and the view created.
    model->GetTransactionManager()->BeginTransaction();
    item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(model), 0);
    model->GetTransactionManager()->EndTransaction();
    item->SetCurrentChurn(std::make_shared<BenchChurn>(image));
    view = std::make_unique<OffscreenDocumentView>(model, kViewWidth, kViewHeight);
  }

  // Declared before the image, which is given its address, so that it would outlive the image on
  // destruction. Its 512 MiB leave ample room for the 64 MiB of level 0 and the smaller levels.
  TileCache cache{uint64_t(512) << 20};
  std::shared_ptr<ITiledMipMappedImage> image;
  cairo_surface_t* reference = nullptr;
  std::shared_ptr<Model> model;
  std::shared_ptr<BenchItem> item;
  std::unique_ptr<OffscreenDocumentView> view;
};

Scene& In() {
  static Scene* scene = new Scene;  // kept: the rebuild queue may hold the item at exit
  return *scene;
}
// Builds the scene in the setup, outside the timing. Both rows share it, so the first one to run
// pays for it.
void Prepare(const benchmark::State&) { In(); }

// A redraw as a user sees it: the view's pass and, when it started a rebuild, the pass
// after the rebuilt bitmap is published.
void Ours(benchmark::State& state) {
  Scene& s = In();
  for (auto _ : state) {
    for (unsigned i = 0; i < kRedraws; ++i) {
      s.view->SetDocumentToViewMatrix(ZoomOf(i));
      s.view->Draw();
      // Takes the rectangles gathered so far, so that NeedsDisplay below answers for what the
      // rebuild brings.
      s.view->TakeInvalidRects();
      // The wait comes before the turn of the main loop, so that a finished rebuild can be
      // published in that turn; in the reverse order the second pass could be missed.
      CoreUI::GetDrawingBackend().WaitForCacheRebuilds();
      Platform::RunMainLoopFor(0);
      if (s.view->NeedsDisplay()) s.view->Draw();
    }
    benchmark::ClobberMemory();
  }
}

void Cairo(benchmark::State& state) {
  Scene& s = In();
  for (auto _ : state) {
    for (unsigned i = 0; i < kRedraws; ++i) {
      const GraphicsMatrix m = ZoomOf(i);
      cairo_t* cr = cairo_create(s.view->GetSurface());
      // White covers the previous redraw, which would otherwise show around a smaller image: at
      // zoom 0.2 it is about 819 pixels square in a view of 1600 x 1000.
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      // Cairo applies the later call to the points first, so the image is scaled and then moved by
      // offsets in view pixels. ZoomOf sets no rotation or shear, so these two calls carry the
      // whole matrix.
      cairo_translate(cr, m.tx, m.ty);
      cairo_scale(cr, m.a, m.d);
      cairo_set_source_surface(cr, s.reference, 0, 0);
      // The filter belongs to the source pattern, and setting a source surface makes a new
      // pattern, so it has to be set again after that call in each redraw.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      cairo_paint(cr);
      cairo_destroy(cr);
      // Makes cairo finish any pending drawing within the timed loop.
      cairo_surface_flush(s.view->GetSurface());
    }
    benchmark::ClobberMemory();
  }
}

// One iteration is a whole pass of 1000 redraws, so a reported time of 1 ms means 1 microsecond a
// redraw.
const bool sRegistered = [] {
  benchmark::RegisterBenchmark("ThreadRenderedDraw/ours", &Ours)->Setup(&Prepare)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ThreadRenderedDraw/cairo", &Cairo)->Setup(&Prepare)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
