// Rasterising display lists into tiled images.
#include <gtest/gtest.h>
#include <cairo.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "CairoGraphicsPort.h"
#include "DisplayListUtils.h"
#include "GraphicsPortRecorder.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "SwappedTiledImage.h"
#include "TiledImageUtils.h"

using namespace DisplayListUtils;

namespace {

// Holds the cache and backing file behind the test images. The file is handed the cache's address,
// so the cache has to be declared first: it is then built before the file and destroyed after it.
// A copied Store would share a file still tied to the first one's cache. Tests declare the Store
// ahead of its images, so it also goes last.
struct Store {
  TileCache cache{uint64_t(512) * 4096};
  std::shared_ptr<TileBackingFile> file = std::make_shared<TileBackingFile>(0, &cache);
  std::shared_ptr<ITiledImage> Rgba8(unsigned width, unsigned height) {
    return SwappedTiledImageFactory(file, 1, 4, width, height);
  }
};

// Runs draw once against a recorder and anchors the result: origin lands on the image's top left
// corner, opposite on the far one. Image size divided by their difference gives a signed scale for
// each axis.
std::shared_ptr<const AnchoredDisplayList> Record(const std::function<void(IGraphicsPort&)>& draw,
                                                  const Vector2& origin, const Vector2& opposite) {
  auto list = std::make_shared<DisplayList>();
  {
    // The recorder lives only in this block, so it is gone before the list is wrapped and shared
    // as const.
    OptimizingGraphicsPortRecorder recorder(list);
    recorder.setup_default_gstate();
    draw(recorder);
  }
  return std::make_shared<AnchoredDisplayList>(list, origin, opposite);
}

// ARGB32 rows of the whole image.
std::vector<uint32_t> Pixels(const std::shared_ptr<ITiledImage>& image) {
  std::vector<uint32_t> out(std::size_t(image->GetPixelsWide()) * image->GetPixelsHigh());
  TiledImageUtils::GetRectForCairo(image, 0, 0, image->GetPixelsWide(), image->GetPixelsHigh(), out.data(),
                                   int32_t(image->GetPixelsWide() * 4));
  return out;
}

// Returns to the start with an explicit last line, and leaves fill or stroke to the caller.
void Rectangle(IGraphicsPort& p, double x0, double y0, double x1, double y1) {
  p.move_to(x0, y0);
  p.line_to(x1, y0);
  p.line_to(x1, y1);
  p.line_to(x0, y1);
  p.line_to(x0, y0);
}

}  // namespace

// Width is divided evenly, 40000 into two of 20000, while rows are taken greedily, 40000 into
// 32767 and the remaining 7233. The byte budget can cut earlier: 10000 pixels at 32 bits make a
// 40000 byte row, and 8388 of those fit. An empty side yields no chunk at all.
TEST(DisplayListUtils, ChunkPlans) {
  struct Case {
    unsigned width, height;
    std::vector<ChunkRect> chunks;
  };
  const Case cases[] = {
      {1000, 1000, {{0, 0, 1000, 1000}}},
      {10000, 10000, {{0, 0, 10000, 8388}, {0, 8388, 10000, 1612}}},
      {40000, 100, {{0, 0, 20000, 100}, {20000, 0, 20000, 100}}},
      {100, 40000, {{0, 0, 100, 32767}, {0, 32767, 100, 7233}}},
      {32767, 100, {{0, 0, 32767, 100}}},
      {0, 100, {}},
      {100, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    std::vector<ChunkRect> chunks;
    ForEachChunk(PlanChunks(c.width, c.height, 32, kChunkBytes, 1), c.width, c.height,
                 [&](const ChunkRect& r) { chunks.push_back(r); });
    // Has to stop on a mismatch, since the loop below indexes both vectors with the same i.
    ASSERT_EQ(c.chunks.size(), chunks.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(c.chunks[i].x, chunks[i].x);
      EXPECT_EQ(c.chunks[i].y, chunks[i].y);
      EXPECT_EQ(c.chunks[i].width, chunks[i].width);
      EXPECT_EQ(c.chunks[i].height, chunks[i].height);
    }
  }
  // Two buffers halve the bands; not one row in the chunk is refused.
  EXPECT_EQ(500u, PlanChunks(1000, 1000, 32, kChunkBytes, 2).rowsPerChunk);
  // One row needs 100 * 32 / 8 = 400 bytes, so 399 cannot hold even one.
  EXPECT_THROW(PlanChunks(100, 10, 32, 399, 1), std::bad_alloc);
}

// A 200 x 100 image over a span of (100, -50) scales x by 2 and y by -2. List y from -25.5 to -25
// covers pixel row 50, and the baseline at -40 lands on 80. The negative scale must not mirror the
// glyphs.
TEST(DisplayListUtils, AnchorMapsOntoTheImageWithUprightText) {
  Store store;
  auto image = store.Rgba8(200, 100);
  auto list = Record(
      [](IGraphicsPort& p) {
        p.set_source_rgba(1, 0, 0, 1);
        Rectangle(p, 50, -25.5, 50.5, -25);  // pixel (100, 50) from its corner
        p.fill();
        p.set_font_face(UTFString<UTF8StringTraits>("DejaVuSans"));
        p.set_font_size(20);
        p.show_text(10, -40, UTFString<UTF8StringTraits>("T"));
      },
      Vector2(0, 0), Vector2(100, -50));
  CairoMemoryManager manager(200 * 100 * 4, 1);
  DrawIntoTiledImage(list, image, 1, manager);
  const auto px = Pixels(image);
  EXPECT_EQ(0xFFFF0000u, px[50 * 200 + 100]);
  EXPECT_EQ(0u, px[50 * 200 + 90]);
  // The baseline lands on row 80; an upright T has its ink above it, the bar on top.
  int top = -1, bottom = -1;
  // Inked pixels per row. The scan stops at column 80 to leave out the red pixel at column 100.
  std::vector<int> ink(100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 80; ++x)
      if (px[y * 200 + x] >> 24) {
        ++ink[y];
        if (top < 0) top = y;
        bottom = y;
      }
  ASSERT_GE(top, 0);
  EXPECT_LE(bottom, 80);
  // Stepping one row in from each end avoids partly covered edge rows. The bar must be over three
  // times as wide as the stem, which a flipped T would reverse.
  EXPECT_GT(ink[top + 1], 3 * ink[bottom - 1]);
}

TEST(DisplayListUtils, ManyChunksGiveTheSamePixelsAsOneRendering) {
  const unsigned W = 150, H = 120;
  const Vector2 origin(10, 20), opposite(85, 80);  // scale 2 in both directions
  auto draw = [](IGraphicsPort& p) {
    // Both renderings replay the one recorded list, so the comparison holds for whatever numbers
    // come out; the fixed seed makes a run repeatable. Coordinates reach past the anchored window,
    // so shapes can be cut by the image edges.
    std::srand(7);
    auto r = [](double lo, double hi) { return lo + (hi - lo) * std::rand() / RAND_MAX; };
    for (int i = 0; i < 40; ++i) {
      p.set_source_rgba(float(r(0, 1)), float(r(0, 1)), float(r(0, 1)), float(r(0.3, 1)));
      p.move_to(r(0, 100), r(10, 90));
      for (int k = 0; k < 4; ++k) p.line_to(r(0, 100), r(10, 90));
      p.fill();
      p.set_line_width(float(r(0.5, 3)));
      p.move_to(r(0, 100), r(10, 90));
      p.curve_to(r(0, 100), r(10, 90), r(0, 100), r(10, 90), r(0, 100), r(10, 90));
      p.stroke();
    }
  };
  auto list = Record(draw, origin, opposite);
  Store store;
  auto image = store.Rgba8(W, H);
  // 120 rows make 17 full bands and a last one of a single row.
  CairoMemoryManager manager(uint64_t(W) * 4 * 7, 2);  // bands of 7 rows, two buffers
  DrawIntoTiledImage(list, image, 1, manager);

  std::vector<uint32_t> whole(std::size_t(W) * H);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(whole.data()),
                                                                 CAIRO_FORMAT_ARGB32, W, H, W * 4);
  cairo_t* context = cairo_create(surface);
  cairo_scale(context, 2, 2);
  cairo_set_line_join(context, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(context, static_cast<double>(1.2f));
  {
    auto port = std::make_shared<CairoGraphicsPort>(context, false);
    // The translation acts before the scale of 2: list point (10, 20) goes to pixel corner (0, 0),
    // and (85, 80) to (150, 120).
    OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(list->GetList(), port, Vector2(-10, -20));
  }
  cairo_destroy(context);
  cairo_surface_destroy(surface);

  const auto chunked = Pixels(image);
  int worst = 0;
  for (std::size_t i = 0; i < whole.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(int((whole[i] >> shift) & 255) - int((chunked[i] >> shift) & 255)));
  EXPECT_LE(worst, 1);
  // Two blank images would agree as well, so the reference must contain something.
  EXPECT_NE(0u, std::count_if(whole.begin(), whole.end(), [](uint32_t v) { return v != 0; }));
}

// Pixel (1, 1) lies in the blue square and is blue in both modes. Pixel (10, 10) lies outside it:
// mode 0 keeps the red, mode 1 leaves it transparent although nothing is drawn there.
TEST(DisplayListUtils, DrawModesCompositeOrReplace) {
  auto list = Record(
      [](IGraphicsPort& p) {
        p.set_source_rgba(0, 0, 1, 1);
        Rectangle(p, 0, 0, 4, 4);
        p.fill();
      },
      Vector2(0, 0), Vector2(16, 16));
  for (DrawMode mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Store store;
    auto image = store.Rgba8(16, 16);
    const std::vector<uint32_t> red(256, 0xFFFF0000u);
    TiledImageUtils::PutRectFromCairo(image, 0, 0, 16, 16, red.data(), 64);
    CairoMemoryManager manager(16 * 4 * 5, 1);
    DrawIntoTiledImage(list, image, mode, manager);
    const auto px = Pixels(image);
    EXPECT_EQ(0xFF0000FFu, px[1 * 16 + 1]);
    EXPECT_EQ(mode == 0 ? 0xFFFF0000u : 0u, px[10 * 16 + 10]);
  }
}

TEST(DisplayListUtils, FailuresAndCancellation) {
  Store store;
  auto image = store.Rgba8(40, 30);
  auto draw = [](IGraphicsPort& p) {
    p.set_source_rgba(0, 0, 1, 1);
    Rectangle(p, 0, 0, 4, 4);
    p.fill();
  };
  auto list = Record(draw, Vector2(0, 0), Vector2(40, 30));
  {
    // The caller's cancellation.
    CairoMemoryManager manager(40 * 4 * 3, 1);
    // Already set when drawing starts. It is declared before the installer that takes its address,
    // so it outlives it, and the block ends the installation before the next case.
    volatile bool cancelled = true;
    scoped_thread_cancel_flag install(&cancelled);
    EXPECT_THROW(DrawIntoTiledImage(list, image, 1, manager), cancel_exception);
  }
  {
    // No buffer: nothing is drawn.
    CairoMemoryManager none(40 * 4 * 3, 0);
    EXPECT_THROW(DrawIntoTiledImage(list, image, 1, none), std::bad_alloc);
  }
  {
    // A chunk's cairo error reaches the caller as itself, not as a cancellation.
    CairoMemoryManager manager(40 * 4 * 3, 1);
    // Anchors with no width between them make the x scale 40 / 0, which cairo cannot use as a
    // matrix.
    auto degenerate = Record(draw, Vector2(0, 0), Vector2(0, 30));
    try {
      DrawIntoTiledImage(degenerate, image, 1, manager);
      ADD_FAILURE();
    } catch (const cancel_exception&) {
      ADD_FAILURE() << "reported as a cancellation";
    } catch (const std::exception& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(0, std::string(e.what()).rfind("Cairo error ", 0)) << e.what();
    }
  }
}
