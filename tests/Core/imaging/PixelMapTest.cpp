/*
 * Tests PixelMap from its geometry down to single bits: tile counts, masks, block allocation,
 * pixel order, dirty marks and seed fill. BlockRecorder replaces the allocator to observe or fail
 * the requests for tile blocks. GetAndClearDirtyState empties the marks it returns, so tests call
 * it before the step they want to measure. Seed fills are compared with a plain breadth-first
 * search over a copied grid.
 */
#include "PixelMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdint>
#include <vector>

#include "ImageTiling.h"
#include "MessageOf.h"

namespace {

// Records the sizes of the tile blocks asked for; fails the block numbered failAt (from 0).
struct BlockRecorder {
  std::vector<std::size_t> sizes;
  // -1 matches no count, so by default no block fails.
  int failAt = -1;
  // The allocator is shared by the maps of all widths and captures this object, so the destructor
  // must take it out again before the recorder is gone.
  BlockRecorder() {
    PixelMapMemory::SetBlockAllocator([this](std::size_t bytes) -> void* {
      // A failed request is not recorded, so sizes then holds just the blocks handed out.
      if (int(sizes.size()) == failAt) throw std::bad_alloc();
      sizes.push_back(bytes);
      return ::operator new(bytes, std::nothrow);
    });
  }
  ~BlockRecorder() { PixelMapMemory::SetBlockAllocator(nullptr); }
};

}  // namespace

TEST(PixelMap, GeometryAndMasks) {
  {
    PixelMap<8> m(1000, 1);
    EXPECT_EQ(m.TilesWide(), 16u);
    EXPECT_EQ(m.TilesHigh(), 1u);
    // Four 8-bit pixels share a word. At 1000 pixels the last word is full, at 1001 it holds one
    // pixel (0xFF) and at 7 it holds three (0xFFFFFF).
    EXPECT_EQ(m.WordsPerRow(), 250u);
    EXPECT_EQ(m.RowEndMask(), m.FullWordMask());
    EXPECT_EQ(PixelMap<8>(1001, 1).RowEndMask(), 0xFFu);
    EXPECT_EQ(PixelMap<8>(7, 1).RowEndMask(), 0xFFFFFFu);
  }
  PixelMap<1> one(300, 200);
  EXPECT_EQ(one.TilesWide(), 2u);
  EXPECT_EQ(one.TilesHigh(), 2u);
  EXPECT_EQ(one.WordsPerRow(), 10u);
  // 300 = 9 * 32 + 12, so twelve pixels remain. Bits fill each byte from the top: byte 0 is FF and
  // byte 1 is F0, read as 0xF0FF in a little-endian word.
  EXPECT_EQ(one.RowEndMask(), 0xF0FFu);
  EXPECT_EQ(PixelMap<1>(31, 1).RowEndMask(), ~(uint32_t(1) << 24));
  EXPECT_EQ(PixelMap<1>(32, 1).RowEndMask(), 0xFFFFFFFFu);
  EXPECT_EQ(PixelMap<1>(33, 1).RowEndMask(), 0x80u);
  EXPECT_EQ(PixelMap<1>(3, 1).RowEndMask(), 0xE0u);
  EXPECT_EQ(PixelMap<4>(3, 1).RowEndMask(), 0xF0FFu);
  EXPECT_EQ(PixelMap<16>(3, 1).RowEndMask(), 0xFFFFu);
  EXPECT_EQ(PixelMap<24>(5, 1).FullWordMask(), 0xFFFFFFu);
  EXPECT_EQ(PixelMap<24>(5, 1).RowEndMask(), 0xFFFFFFu);
  EXPECT_EQ(PixelMap<40>(5, 1).RowEndMask(), 0xFFFFFFFFFFu);
  EXPECT_EQ(PixelMap<64>(5, 1).RowEndMask(), ~uint64_t(0));
  EXPECT_EQ(PixelMap<1>(257, 129).TilesWide(), 2u);
  EXPECT_EQ(PixelMap<1>(257, 129).TilesHigh(), 2u);
  // Dirty-row strides in whole 128-byte rows.
  EXPECT_EQ(PixelMap<32>(129 * 32, 1).DirtyRowStride(), 64u);
  EXPECT_EQ(PixelMap<32>(128 * 32, 1).DirtyRowStride(), 32u);
}

TEST(PixelMap, TileBlocksAndTable) {
  BlockRecorder blocks;
  {
    PixelMap<8> m(257 * 64, 64);  // 257 tiles in one row
    // A block holds at most 256 tiles. The additional 4096 bytes leave room to start the first
    // tile on a 4096-byte boundary, which is checked below.
    ASSERT_EQ(blocks.sizes, (std::vector<std::size_t>{256 * 4096 + 4096, 4096 + 4096}));
    EXPECT_EQ(m.Tile(0, 0) + 255 * 4096, m.Tile(255, 0));
    EXPECT_NE(m.Tile(256, 0), m.Tile(255, 0) + 4096);  // the first tile of the second block
    for (uint64_t t = 0; t < 257; ++t) ASSERT_EQ(reinterpret_cast<uintptr_t>(m.TileNumber(t)) % 4096, 0u);
    // The extra column and row are null.
    EXPECT_EQ(m.TileTable()[257], nullptr);
    for (uint64_t t = 0; t < 258; ++t) EXPECT_EQ(m.TileTable()[258 + t], nullptr);
  }
  blocks.sizes.clear();
  PixelMap<1> small(300, 200);
  EXPECT_EQ(blocks.sizes, (std::vector<std::size_t>{4 * 4096 + 4096}));
  blocks.sizes.clear();
  PixelMap<1>(256, 128);
  EXPECT_EQ(blocks.sizes, (std::vector<std::size_t>{8192}));
  blocks.sizes.clear();
  // A map without columns asks for no block, yet its table still has the null border entry to
  // read.
  PixelMap<16> empty(0, 50);
  EXPECT_TRUE(blocks.sizes.empty());
  EXPECT_EQ(empty.TileTable()[0], nullptr);
  EXPECT_EQ(empty.GetAndClearDirtyState()->size(), 0u);
}

TEST(PixelMap, FailedBlockFreesWhatWasTaken) {
  BlockRecorder blocks;
  // 600 tiles need blocks of 256, 256 and 88, so the third request fails with two already taken.
  // The allocator's std::bad_alloc must reach the caller as a PixelMapError.
  blocks.failAt = 2;
  // ASan reports the two blocks if they leak.
  EXPECT_EQ(MessageOf([] { PixelMap<8> m(600 * 64, 64); }), "PixelMapError: CantAllocate");
  EXPECT_EQ(blocks.sizes.size(), 2u);
  EXPECT_EQ(PixelMapError(7).what(), std::string("PixelMapError: unknown error"));
  EXPECT_EQ(PixelMapError(0).what(), std::string("PixelMapError: IllegalPoint"));
}

TEST(PixelMap, TooLargeIsOutOfMemory) {
  // The size would come to 2^27 x 2^28 = 2^55 tiles; the failure is expected as std::bad_alloc.
  EXPECT_THROW(PixelMap<64>(0xFFFFFFFFu, 0xFFFFFFFFu), std::bad_alloc);
}

TEST(PixelMap, PixelOrderInsideWords) {
  PixelMap<1> one(64, 2);
  one.Set(0, 0, 1);
  one.Set(9, 0, 1);
  one.Set(31, 0, 1);
  EXPECT_EQ(*one.WordAt(0, 0), 0x01004080u);  // bit 7 of byte 0, bit 6 of byte 1, bit 0 of byte 3
  EXPECT_EQ(one.Get(9, 0), 1);
  EXPECT_EQ(one.Get(8, 0), 0);
  PixelMap<4> four(8, 1);
  four.Set(0, 0, 0xA);
  four.Set(3, 0, 0x5);
  // The smaller x takes the high half of a byte: A goes to the top of byte 0 and, for x = 3, 5 to
  // the bottom of byte 1.
  EXPECT_EQ(*four.WordAt(0, 0), 0x05A0u);
  EXPECT_EQ(four.Get(3, 0), 0x5);
  PixelMap<16> sixteen(70, 40);
  // (65, 33) is column 1, row 1 of tile (1, 1), so it shares a word with (64, 33) and takes the
  // upper half.
  sixteen.Set(65, 33, 0xBEEF);
  EXPECT_EQ(*sixteen.WordAt(64, 33), 0xBEEF0000u);
  EXPECT_EQ(sixteen.Get(65, 33), 0xBEEF);
  EXPECT_EQ(sixteen.Get(64, 33), 0);
  // 24 and 40 bits keep the word's bits above the pixel.
  PixelMap<24> wide(2, 2);
  *wide.WordAt(1, 1) = 0xFF000000u;
  // Only the low 24 bits belong to the pixel; the FF above them must survive.
  wide.Set(1, 1, 0x123456);
  EXPECT_EQ(*wide.WordAt(1, 1), 0xFF123456u);
  PixelMap<40> forty(2, 2);
  *forty.WordAt(0, 1) = 0xABCD000000000000ull;
  forty.Set(0, 1, 0x12345678FFull);
  EXPECT_EQ(*forty.WordAt(0, 1), 0xABCD0012345678FFull);
  EXPECT_EQ(forty.Get(0, 1), 0x12345678FFull);
}

TEST(PixelMap, DirtyMarksAreCollectedOnce) {
  PixelMap<16> m(200, 100);
  m.MarkPixel(70, 40);
  auto first = m.GetAndClearDirtyState();
  ASSERT_EQ(first->size(), m.TilesWide() * m.TilesHigh());
  EXPECT_EQ(first->count(), 1u);
  // 200 pixels make 4 tiles across, and pixel (70, 40) lies in tile (1, 1), so bit 5 is set.
  EXPECT_TRUE(first->test(m.TilesWide() + 1));
  EXPECT_EQ(m.GetAndClearDirtyState()->count(), 0u);
  // A mark past the first 32 tiles of a row lands in the row's second word.
  PixelMap<32> w(40 * 32, 2 * 32);
  w.MarkTile(35, 1);
  auto marks = w.GetAndClearDirtyState();
  EXPECT_EQ(marks->count(), 1u);
  // The returned set numbers tiles by TilesWide without any stride padding: row 1, column 35 is 40
  // + 35 = 75.
  EXPECT_TRUE(marks->test(40 + 35));
}

TEST(PixelMap, SharedViewShowsTheMapsTiles) {
  auto map = std::make_shared<PixelMap<24>>(70, 33);
  ImageTiling::Ptr<24> view(map, 3);
  EXPECT_EQ(view.GetBitsPerSample(), 8u);
  EXPECT_EQ(ImageTiling::Ptr<64>(std::make_shared<PixelMap<64>>(1, 1), 4).GetBitsPerSample(), 16u);
  EXPECT_EQ(view.GetTilesWide(), 3u);
  EXPECT_EQ(view.GetTilesHigh(), 2u);
  EXPECT_EQ(view.GetTilePixelWidth(), 32u);
  EXPECT_EQ(view.LockTile(0u), map->Tile(0, 0));
  // Three tiles across make tile 4 column 1 of row 1.
  EXPECT_EQ(view.LockTile(4u), map->Tile(1, 1));
  view.DirtyTile(4);
  auto marks = map->GetAndClearDirtyState();
  EXPECT_EQ(marks->count(), 1u);
  EXPECT_TRUE(marks->test(4));
}

TEST(PixelMap, FourBitGeometryAndBlocks) {
  EXPECT_EQ(PixelMap<4>(8, 1).RowEndMask(), 0xFFFFFFFFu);
  uint32_t nine = PixelMap<4>(9, 1).RowEndMask();
  unsigned char bytes[4];
  // Copied out as bytes, because the order in memory is what counts here. Nine pixels leave one in
  // the last word.
  std::memcpy(bytes, &nine, 4);
  EXPECT_EQ(bytes[0], 0xF0);  // the pixel with the smaller x sits in the high bits
  EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);

  PixelMap<4> m(129, 65);
  EXPECT_EQ(m.TilesWide(), 2u);
  EXPECT_EQ(m.TilesHigh(), 2u);
  // 2 x 2 tiles give a 3 x 3 table whose last column and last row are null.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.TileTable()[i] == nullptr, i % 3 == 2 || i >= 6) << i;

  BlockRecorder blocks;
  PixelMap<4>(128 * 16, 64 * 16);  // 256 tiles
  // 0x101000 is 257 * 4096: 256 tiles and the room for alignment. A 257th tile opens a second
  // block.
  EXPECT_EQ(blocks.sizes, (std::vector<std::size_t>{0x101000}));
  blocks.sizes.clear();
  PixelMap<4>(128 * 257, 64);
  EXPECT_EQ(blocks.sizes, (std::vector<std::size_t>{0x101000, 4096 + 4096}));
}

namespace {

// The 4-connected region of the seed's value, by breadth-first search.
template <unsigned bits>
std::vector<std::vector<int>> FloodByBfs(std::vector<std::vector<int>> g, int value, int sx, int sy) {
  const int h = int(g.size()), w = int(g[0].size()), old = g[sy][sx];
  // Needed for the search to end: with equal values a filled pixel would still match old and be
  // queued again and again.
  if (old == value) return g;
  std::vector<std::pair<int, int>> queue{{sx, sy}};
  g[sy][sx] = value;
  // Indexed because the queue grows inside the loop; the pair is copied out below, since push_back
  // may move the elements.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const auto [x, y] = queue[i];
    const int nx[] = {x - 1, x + 1, x, x}, ny[] = {y, y, y - 1, y + 1};
    for (int k = 0; k < 4; ++k)
      if (nx[k] >= 0 && nx[k] < w && ny[k] >= 0 && ny[k] < h && g[ny[k]][nx[k]] == old) {
        // Changed when queued, not when visited, so that no pixel enters the queue twice.
        g[ny[k]][nx[k]] = value;
        queue.push_back({nx[k], ny[k]});
      }
  }
  return g;
}

template <unsigned bits>
std::vector<std::vector<int>> Read(const PixelMap<bits>& m) {
  // Indexed by row first, g[y][x], as FloodByBfs expects.
  std::vector<std::vector<int>> g(m.Height(), std::vector<int>(m.Width()));
  for (unsigned y = 0; y < m.Height(); ++y)
    for (unsigned x = 0; x < m.Width(); ++x) g[y][x] = m.Get(x, y);
  return g;
}

template <unsigned bits>
void CheckRandomFills() {
  // A fixed start value makes the trials repeat exactly, so a reported trial number can be
  // reproduced.
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int trial = 0; trial < 40; ++trial) {
    const unsigned w = 1 + next() % 150, h = 1 + next() % 140;  // across tile borders
    PixelMap<bits> m(w, h);
    // One pixel in 2 to 6, on average, is set to 1, which varies the regions from small pockets to
    // wide open areas.
    const unsigned density = 2 + next() % 5;
    for (unsigned y = 0; y < h; ++y)
      for (unsigned x = 0; x < w; ++x) m.Set(x, y, next() % density == 0 ? 1 : 0);
    const unsigned sx = next() % w, sy = next() % h;
    // Differs from the seed's value, so each trial fills something. On a 1 the fill is 0, which
    // merges with the surroundings; on a 0 it is 2 to 15 at 4 bits and 2 or 3 at 2 bits.
    const int value = m.Get(sx, sy) == 1 ? 0 : 2 + next() % ((1u << bits) - 2);
    const auto before = Read(m);
    const auto expected = FloodByBfs<bits>(before, value, int(sx), int(sy));
    // Drops any marks from the setup, so that the comparison below sees the fill's own.
    m.GetAndClearDirtyState();
    m.FillFromSeed(value, sx, sy);
    ASSERT_EQ(Read(m), expected) << "trial " << trial;
    // Marked: the tiles of the pixels filled.
    typename PixelMap<bits>::DirtySet filled(m.TilesWide() * m.TilesHigh());
    for (unsigned y = 0; y < h; ++y)
      for (unsigned x = 0; x < w; ++x)
        if (before[y][x] != expected[y][x])
          filled.set((y / PixelMap<bits>::kTileHeight) * m.TilesWide() + x / PixelMap<bits>::kTileWidth);
    // Equality of the sets also rules out marks on tiles the fill only looked at.
    ASSERT_EQ(*m.GetAndClearDirtyState(), filled) << "trial " << trial;
  }
}

}  // namespace

TEST(PixelMap, SeedFillMatchesBreadthFirstSearch) {
  CheckRandomFills<4>();
  CheckRandomFills<2>();
}

TEST(PixelMap, SeedFillStopsAtDiagonalsAndEdges) {
  // A diagonal wall of 1s splits the 0s; its own pixels touch only at corners.
  PixelMap<4> m(6, 6);
  // The wall is x + y = 5.
  for (unsigned i = 0; i < 6; ++i) m.Set(i, 5 - i, 1);
  m.GetAndClearDirtyState();
  m.FillFromSeed(2, 0, 0);
  // The seed is a wall pixel whose equals touch it only at corners, so it alone becomes 3.
  m.FillFromSeed(3, 0, 5);
  for (unsigned y = 0; y < 6; ++y)
    for (unsigned x = 0; x < 6; ++x) {
      // Above the wall is 2, below it still 0, and the wall is 1 apart from its end at x = 0.
      const int expected = x + y < 5 ? 2 : x + y > 5 ? 0 : x == 0 ? 3 : 1;
      EXPECT_EQ(m.Get(x, y), expected) << x << "," << y;
    }
  EXPECT_TRUE(m.GetAndClearDirtyState()->test(0));

  // The seed's own value, or a seed outside the map, changes and marks nothing.
  m.FillFromSeed(2, 2, 2);
  // In a 6 x 6 map, 6 is the first coordinate outside, tried here for x and then for y.
  m.FillFromSeed(3, 6, 0);
  m.FillFromSeed(3, 0, 6);
  EXPECT_FALSE(m.GetAndClearDirtyState()->any());
  EXPECT_EQ(m.Get(5, 5), 0);
}
