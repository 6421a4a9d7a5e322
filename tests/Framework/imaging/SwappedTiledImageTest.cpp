/*
 * Tests the tiled image whose pixels live in a backing file and are reached through a tile cache
 * of two or four entries, small enough to force evictions. A caller locks a tile to get its
 * address, writes to it, marks it dirty and unlocks it; the unlocked tile may then be evicted, and
 * its pixels come back from the file at the next lock. The image also keeps its own set of dirty
 * tiles, handed over and cleared on request, separate from the cache's write-back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "Platform.h"
#include "SwappedTiledImage.h"

namespace {

// The cache comes before the file so that it is destroyed after it: the file's destructor still
// uses the cache to drop its tiles.
struct SmallStore {
  TileCache cache{4 * 4096};
  std::shared_ptr<TileBackingFile> file = std::make_shared<TileBackingFile>(0, &cache);
};

}  // namespace

TEST(SwappedTiledImage, GridFollowsTheTileShapeOfEachLayout) {
  SmallStore store;
  struct Row {
    unsigned bytes, samples, width, height;
    unsigned bitsPerPixel, tileWidth, tileHeight, tilesWide, tilesHigh;
  };
  // Partial tiles round up: 65 x 33 pixels over 64 x 32 tiles need 2 x 2, exactly 64 x 32 needs
  // one, and an empty image has none.
  const Row rows[] = {
      {1, 2, 100, 50, 16, 64, 32, 2, 2}, {1, 2, 64, 32, 16, 64, 32, 1, 1},   {1, 2, 65, 33, 16, 64, 32, 2, 2},
      {1, 2, 0, 0, 16, 64, 32, 0, 0},    {1, 4, 1024, 1024, 32, 32, 32, 32, 32}, {2, 2, 33, 1, 32, 32, 32, 2, 1},
      {2, 4, 32, 17, 64, 32, 16, 1, 2},
  };
  for (const Row& r : rows) {
    const auto image = SwappedTiledImageFactory(store.file, r.bytes, r.samples, r.width, r.height);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBitsPerSample(), 8 * r.bytes);
    EXPECT_EQ(image->GetSamplesPerPixel(), r.samples);
    EXPECT_EQ(image->GetBitsPerPixel(), r.bitsPerPixel);
    EXPECT_EQ(image->GetPixelsWide(), r.width);
    EXPECT_EQ(image->GetPixelsHigh(), r.height);
    EXPECT_EQ(image->GetTilePixelWidth(), r.tileWidth);
    EXPECT_EQ(image->GetTilePixelHeight(), r.tileHeight);
    EXPECT_EQ(image->GetTilesWide(), r.tilesWide) << r.width << " x " << r.height;
    EXPECT_EQ(image->GetTilesHigh(), r.tilesHigh) << r.width << " x " << r.height;
    EXPECT_EQ(image->GetAndClearDirtyState()->size(), r.tilesWide * r.tilesHigh);
  }
}

TEST(SwappedTiledImage, FactoryRefusesUnsupportedLayouts) {
  SmallStore store;
  // Taking the alerts also clears them, so what earlier tests left behind cannot disturb the
  // counts below.
  Platform::TakeShownAlerts();
  EXPECT_FALSE(SwappedTiledImageFactory(store.file, 1, 3, 10, 10));
  auto alerts = Platform::TakeShownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message.Units(), "Assert: Unsupported format");
  EXPECT_NE(alerts[0].information.Units().find("Framework/src/SwappedTiledImage"), std::string::npos);
  EXPECT_FALSE(SwappedTiledImageFactory(store.file, 2, 1, 10, 10));
  EXPECT_EQ(Platform::TakeShownAlerts().size(), 1u);
  // An unsupported sample size gives a null image without an alert, unlike the unsupported sample
  // counts above.
  EXPECT_FALSE(SwappedTiledImageFactory(store.file, 4, 4, 10, 10));
  EXPECT_FALSE(SwappedTiledImageFactory(store.file, 0, 2, 10, 10));
  EXPECT_TRUE(Platform::TakeShownAlerts().empty());
  // The grid would be 2^26 x 2^27 tiles. That product, 2^53, wraps to 0 in 32 bits, so the size
  // has to be refused before anything is built from it.
  EXPECT_THROW(SwappedTiledImageFactory(store.file, 1, 2, 0xFFFFFFFF, 0xFFFFFFFF), std::length_error);
}

TEST(SwappedTiledImage, ImagesInOneFileGetConsecutiveDisjointTiles) {
  SmallStore store;
  SwappedTiledImage<unsigned char, 4> a(64, 64, store.file);  // 2 x 2 tiles
  SwappedTiledImage<unsigned short, 4> b(64, 48, store.file);  // 2 x 3 tiles
  EXPECT_EQ(a.GetTileIDs(), (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(b.GetTileIDs(), (std::vector<uint32_t>{4, 5, 6, 7, 8, 9}));
}

TEST(SwappedTiledImage, DirtySetsAreTakenAndCleared) {
  SmallStore store;
  SwappedTiledImage<unsigned char, 2> image(200, 70, store.file);  // 4 x 3 tiles
  auto fresh = image.GetAndClearDirtyState();
  EXPECT_EQ(fresh->size(), 12u);
  EXPECT_TRUE(fresh->none());
  // No tile is locked here; the image's set takes the mark from the index alone.
  image.DirtyTile(0);
  image.DirtyTile(5);
  image.DirtyTile(5);
  auto first = image.GetAndClearDirtyState();
  ASSERT_EQ(first->size(), 12u);
  EXPECT_EQ(first->count(), 2u);
  EXPECT_TRUE(first->test(0) && first->test(5));
  auto second = image.GetAndClearDirtyState();
  EXPECT_EQ(second->size(), 12u);
  EXPECT_TRUE(second->none());
}

TEST(SwappedTiledImage, IndicesOutsideTheGridAreRefused) {
  SmallStore store;
  SwappedTiledImage<unsigned char, 2> image(100, 50, store.file);
  // The grid is 2 x 2, so 4 is the first index past it. The refusal comes before the cache is
  // touched, which the cached count of 0 confirms.
  EXPECT_THROW(image.LockTile(4), std::out_of_range);
  EXPECT_THROW(image.DirtyTile(4), std::out_of_range);
  EXPECT_TRUE(image.GetAndClearDirtyState()->none());
  EXPECT_EQ(store.cache.GetCachedCount(), 0u);
}

// Runs of tiles: locked as the single calls lock them, marked dirty exactly where
// asked, written back on eviction, and refused whole past the grid.
TEST(SwappedTiledImage, RunsOfTilesLockDirtyAndUnlockTogether) {
  SmallStore store;
  const auto image = FactoryForSwappedTiledImageInBackingFile(store.file)(1, 4, 256, 64);  // 8 x 2 tiles
  ASSERT_TRUE(image);
  void* run[3];
  image->LockTiles(9, 3, run);
  for (unsigned k = 0; k < 3; ++k) {
    // A second lock returns the same address, and the unlock below gives back just that one, so
    // the run's own lock still holds during the memset.
    void* single = image->LockTile(9 + k);
    EXPECT_EQ(single, run[k]) << k;
    image->UnlockTile(single);
    std::memset(run[k], int(0x40 + k), 4096);
  }
  // The addresses must match the indices: tile 10 is the second of the run, hence run + 1. Tile 9
  // was overwritten too but is deliberately left unmarked.
  image->DirtyTiles(10, 2, run + 1);
  image->UnlockTiles(run, 3);
  const auto dirty = image->GetAndClearDirtyState();
  EXPECT_EQ(dirty->count(), 2u);
  EXPECT_TRUE(dirty->test(10) && dirty->test(11));

  // Four other tiles evict the three; only the dirty ones come back written.
  for (unsigned i = 0; i < 4; ++i) image->UnlockTile(image->LockTile(i));
  image->LockTiles(9, 3, run);
  const unsigned char* bytes[3] = {static_cast<unsigned char*>(run[0]), static_cast<unsigned char*>(run[1]),
                                   static_cast<unsigned char*>(run[2])};
  // The 0x40 bytes of tile 9 were lost with its eviction, so it reads as the file's zero pattern
  // again.
  EXPECT_EQ(bytes[0][4095], 0);
  EXPECT_EQ(bytes[1][0], 0x41);
  EXPECT_EQ(bytes[2][4095], 0x42);
  image->UnlockTiles(run, 3);

  // Tiles 14 and 15 exist but 16 does not. Four victims afterwards show that no part of the
  // refused run stayed locked.
  EXPECT_THROW(image->LockTiles(14, 3, run), std::out_of_range);
  EXPECT_EQ(store.cache.GetVictimCount(), 4u);
}

// The joined mark and unlock: every tile of the run in the image's dirty set, one lock
// taken from each (a tile locked twice stays locked), and all written back on eviction.
TEST(SwappedTiledImage, DirtyAndUnlockTilesMarksAndReleasesTheRun) {
  SmallStore store;
  const auto image = FactoryForSwappedTiledImageInBackingFile(store.file)(1, 4, 256, 64);  // 8 x 2 tiles
  ASSERT_TRUE(image);
  void* run[3];
  image->LockTiles(9, 3, run);
  // The extra lock on tile 10 keeps it out of the victim list after the joined unlock, which
  // leaves tiles 9 and 11 there.
  image->LockTile(run[1]);
  for (unsigned k = 0; k < 3; ++k) std::memset(run[k], int(0x50 + k), 4096);
  image->DirtyAndUnlockTiles(9, 3, run);
  const auto dirty = image->GetAndClearDirtyState();
  EXPECT_EQ(dirty->count(), 3u);
  EXPECT_TRUE(dirty->test(9) && dirty->test(10) && dirty->test(11));
  EXPECT_EQ(store.cache.GetVictimCount(), 2u);
  image->UnlockTile(run[1]);
  EXPECT_EQ(store.cache.GetVictimCount(), 3u);

  for (unsigned i = 0; i < 4; ++i) image->UnlockTile(image->LockTile(i));
  image->LockTiles(9, 3, run);
  for (unsigned k = 0; k < 3; ++k) {
    const unsigned char* bytes = static_cast<const unsigned char*>(run[k]);
    EXPECT_EQ(bytes[0], 0x50 + k) << k;
    EXPECT_EQ(bytes[4095], 0x50 + k) << k;
  }
  image->UnlockTiles(run, 3);
  EXPECT_TRUE(image->GetAndClearDirtyState()->none());
}

// Pixels written through locked tiles survive eviction from a cache smaller than the image.
TEST(SwappedTiledImage, WrittenTilesComeBackAfterEviction) {
  SmallStore store;
  const auto image = FactoryForSwappedTiledImageInBackingFile(store.file)(1, 4, 256, 64);  // 8 x 2 tiles
  ASSERT_TRUE(image);
  const unsigned tiles = image->GetTilesWide() * image->GetTilesHigh();
  ASSERT_EQ(tiles, 16u);
  for (unsigned i = 0; i < tiles; ++i) {
    unsigned char* tile = static_cast<unsigned char*>(image->LockTile(i));
    for (unsigned n = 0; n < 4096; ++n) EXPECT_EQ(tile[n], 0) << i;
    // Given an address instead of an index, this adds a lock to a tile already locked, which is
    // why two unlocks follow.
    image->LockTile(tile);
    // The start value differs from tile to tile, from 0 for tile 0 to 195 for tile 15, so tiles
    // swapped by the cache would show.
    for (unsigned n = 0; n < 4096; ++n) tile[n] = static_cast<unsigned char>(i * 13 + n);
    image->DirtyTile(i);
    image->UnlockTile(tile);
    image->UnlockTile(tile);
  }
  EXPECT_EQ(image->GetAndClearDirtyState()->count(), tiles);
  for (unsigned i = 0; i < tiles; ++i) {
    const unsigned char* tile = static_cast<const unsigned char*>(image->LockTile(i));
    bool same = true;
    for (unsigned n = 0; n < 4096; ++n) same = same && tile[n] == static_cast<unsigned char>(i * 13 + n);
    EXPECT_TRUE(same) << i;
    image->UnlockTile(const_cast<unsigned char*>(tile));
  }
}

TEST(SwappedTiledImage, FactoryImagesKeepTheirBackingFile) {
  TileCache cache(2 * 4096);
  std::weak_ptr<TileBackingFile> weak;
  std::shared_ptr<ITiledImage> image;
  {
    auto file = std::make_shared<TileBackingFile>(0x1122334455667788ull, &cache);
    weak = file;
    // The factory is a temporary, gone after this statement, and file goes out of scope next, so
    // from then on the image alone keeps the backing file alive.
    image = FactoryForSwappedTiledImageInBackingFile(file)(1, 4, 1024, 1024);
  }
  ASSERT_TRUE(image);
  EXPECT_FALSE(weak.expired());
  EXPECT_EQ(image->GetTilePixelWidth(), 32u);
  EXPECT_EQ(image->GetTilesWide(), 32u);
  // The grid is 32 x 32, so 1023 is the last tile. Never written, it reads as the file's 8-byte
  // pattern.
  void* tile = image->LockTile(1023);
  const uint64_t pattern = 0x1122334455667788ull;
  EXPECT_EQ(std::memcmp(tile, &pattern, 8), 0);
  image->UnlockTile(tile);
  image.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(cache.GetUnusedCount(), 2u);  // the file's destructor uncached its tile
}
