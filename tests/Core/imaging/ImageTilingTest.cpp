/*
 * Tests the tiled views that expose a pixel map by tile number. GenericWrapper is built over a
 * bare map with a stated layout, while ImageTiling::New picks the view from a model's reported
 * width and alpha. A view and its map share tiles and dirty marks, so either side sees what the
 * other marks. The last test writes from several threads and checks that neither pixels nor marks
 * are lost.
 */
#include "ImageTiling.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ImageModel.h"
#include "MessageOf.h"

namespace {

// A model that claims another layout than it has.
template <unsigned bits, bool alpha>
struct Claiming : ImageModelRaster<bits, alpha> {
  // These values replace only what the model reports. The underlying map keeps the layout of the
  // template arguments, which is how the two can be made to disagree.
  unsigned claimedBits;
  bool claimedAlpha;
  Claiming(unsigned b, bool a)
      : ImageModelRaster<bits, alpha>(4, 4, GetDefaultRGBSpace(), 8, Vector2(1, 1), Inches(1)),
        claimedBits(b),
        claimedAlpha(a) {}
  unsigned PixelBitCount() const override { return claimedBits; }
  bool HasAlpha() const override { return claimedAlpha; }
};

}  // namespace

TEST(ImageTiling, WrapperOverA64BitMap) {
  PixelMap<64> map(100, 20);
  // 64-bit tiles are 32 x 16, so 100 x 20 pixels need 4 x 2 tiles, and four samples share 64 bits
  // at 16 each.
  ImageTiling::GenericWrapper view(&map, 64, 4);
  EXPECT_EQ(view.GetTilePixelWidth(), 32u);
  EXPECT_EQ(view.GetTilePixelHeight(), 16u);
  EXPECT_EQ(view.GetTilesWide(), 4u);
  EXPECT_EQ(view.GetTilesHigh(), 2u);
  EXPECT_EQ(view.GetPixelsWide(), 100u);
  EXPECT_EQ(view.GetBitsPerSample(), 16u);
  // Tiles are numbered row by row: 5 = 1 * 4 + 1 is column 1 of row 1.
  void* tile = view.LockTile(5u);
  EXPECT_EQ(tile, map.Tile(1, 1));
  view.LockTile(tile);
  view.UnlockTile(tile);
  view.DirtyTile(5);
  auto marks = map.GetAndClearDirtyState();
  EXPECT_EQ(marks->count(), 1u);
  EXPECT_TRUE(marks->test(5));
  // Marked on the map and collected through the view, the reverse of the check above.
  map.MarkTile(3, 0);
  EXPECT_TRUE(view.GetAndClearDirtyState()->test(3));
  EXPECT_EQ(MessageOf([&] { ImageTiling::GenericWrapper(&map, 12, 1); }), "ImageTiling::Error: unimplementedBitCount");
  EXPECT_EQ(MessageOf([&] { ImageTiling::GenericWrapper(nullptr, 64, 4); }), "ImageTiling::Error: pointerNotAsClaimed");
  EXPECT_EQ(ImageTiling::Error(5).what(), std::string("ImageTiling::Error: unknown error"));
}

TEST(ImageTiling, NewChoosesByWidthAndAlpha) {
  auto model = NewImageModelRaster(70ul, 40ul, GetDefaultRGBSpace(), 8, Vector2(1, 1), Inches(1), true);
  auto view = ImageTiling::New(model);
  EXPECT_EQ(view->GetBitsPerPixel(), 32u);
  EXPECT_EQ(view->GetSamplesPerPixel(), 4u);
  EXPECT_EQ(view->LockTile(2u), model->GetTiledImage()->LockTile(2u));
  // 13 bits a channel with alpha needs a 64-bit pixel, recognisable by the tile height of 16.
  auto wide = NewImageModelRaster(3ul, 3ul, GetDefaultRGBSpace(), 13, Vector2(1, 1), Inches(1), true);
  EXPECT_EQ(ImageTiling::New(wide)->GetTilePixelHeight(), 16u);

  // The real class is the 32-bit one in both rounds, so it is the claimed width alone that is
  // refused.
  for (unsigned bits : {12u, 72u})
    EXPECT_EQ(MessageOf([&] { ImageTiling::New(std::make_shared<Claiming<32, true>>(bits, true)); }),
              "ImageTiling::Error: unimplementedBitCount");
  // The width is supported, but the model is not of the class with alpha that it claims to be. A
  // null model gives the same error.
  EXPECT_EQ(MessageOf([&] { ImageTiling::New(std::make_shared<Claiming<32, false>>(32, true)); }),
            "ImageTiling::Error: pointerNotAsClaimed");
  EXPECT_EQ(MessageOf([&] { ImageTiling::New(nullptr); }), "ImageTiling::Error: pointerNotAsClaimed");
}

TEST(ImageTiling, ThreadsWritingDistinctPixelsLoseNothing) {
  const unsigned width = 300, height = 130, threads = 8;
  auto model = NewImageModelRaster((unsigned long)width, (unsigned long)height, GetDefaultRGBSpace(), 8, Vector2(1, 1),
                                   Inches(1), true);
  auto view = ImageTiling::New(model);
  std::vector<std::thread> workers;
  // Thread t takes the columns t, t + 8, t + 16 and so on. Neighbouring pixels thus belong to
  // different threads, which keep marking the same tiles at the same time.
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (unsigned y = 0; y < height; ++y)
        for (unsigned x = t; x < width; x += threads) {
          const uint16_t v = uint16_t((x + y) % 256 * 257);
          model->WritePixelToRawCoordinate(*GetDefaultRGBSpace()->New(ColorRGB(v, v, 0, 65535)), x, y);
        }
    });
  // The captures refer to locals, and the checks below need the finished image, so the threads are
  // joined first.
  for (auto& w : workers) w.join();
  auto raster = std::dynamic_pointer_cast<ImageModelRaster<32, true>>(model);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      const uint32_t v = (x + y) % 256;
      // Alpha is in the top byte, blue is 0, and green and red both hold v.
      ASSERT_EQ(raster->GetPixelMap()->Get(x, y), 0xFF000000u | v << 8 | v) << x << " " << y;
    }
  auto marks = view->GetAndClearDirtyState();
  // The pixels cover the whole image, so each of the 10 x 5 tiles must be marked; a lost update
  // would lower the count.
  EXPECT_EQ(marks->count(), std::size_t(view->GetTilesWide() * view->GetTilesHigh()));
}
