/*
 * Supplies two kinds of tiled image: Store makes swapped ones over a backing file and a cache of
 * its own, and MemoryImage keeps its tiles in plain vectors. Both work in units of 4096 bytes, the
 * cache for its size and MemoryImage for each tile buffer.
 */
#pragma once
// Small tiled images for tests: swapped images in a private cache, and images in memory.
#include <cstdint>
#include <memory>
#include <vector>

#include "ITiledImage.h"
#include "SwappedTiledImage.h"

namespace TiledImageFixtures {

struct Store {
  explicit Store(unsigned tiles = 64) : cache(uint64_t(tiles) * 4096) {}
  // Declared before file, whose initializer takes its address; members are built in this order and
  // destroyed in reverse.
  TileCache cache;
  std::shared_ptr<TileBackingFile> file = std::make_shared<TileBackingFile>(0, &cache);
  std::shared_ptr<ITiledImage> Make(unsigned bytesPerSample, unsigned samples, unsigned width, unsigned height) {
    return SwappedTiledImageFactory(file, bytesPerSample, samples, width, height);
  }
};

// An image in memory of any sample size, for formats the swapped images do not make.
class MemoryImage : public ITiledImage {
 public:
  MemoryImage(unsigned bitsPerSample, unsigned samples, unsigned width, unsigned height)
      : fBits(bitsPerSample), fSamples(samples), fWidth(width), fHeight(height) {
    const unsigned bytes = bitsPerSample * samples / 8;
    // The tile shape follows from the bytes per pixel: 4 bytes give 32 by 32 pixels, 1 byte gives
    // 64 by 64, and 3 bytes give 64 by 21 with 64 bytes left over. Pixels under 8 bits count as
    // one byte, which avoids dividing by zero.
    fTileWidth = bytes >= 4 ? 32 : 64;
    fTileHeight = 4096 / (fTileWidth * (bytes ? bytes : 1));
    // Needs the tile width and height set above, because the tile counts divide by them.
    fTiles.assign(std::size_t(GetTilesWideImpl()) * GetTilesHighImpl(), std::vector<unsigned char>(4096));
    fDirty.resize(fTiles.size());
  }
  unsigned GetBitsPerPixelImpl() const override { return fBits * fSamples; }
  unsigned GetBitsPerSampleImpl() const override { return fBits; }
  unsigned GetSamplesPerPixelImpl() const override { return fSamples; }
  unsigned GetPixelsWideImpl() const override { return fWidth; }
  unsigned GetPixelsHighImpl() const override { return fHeight; }
  unsigned GetTilePixelWidthImpl() const override { return fTileWidth; }
  unsigned GetTilePixelHeightImpl() const override { return fTileHeight; }
  unsigned GetTilesWideImpl() const override { return (fWidth + fTileWidth - 1) / fTileWidth; }
  unsigned GetTilesHighImpl() const override { return (fHeight + fTileHeight - 1) / fTileHeight; }
  void* LockTileImpl(unsigned index) override {
    ++fLocks;
    return fTiles.at(index).data();
  }
  void LockTileImpl(void*) override { ++fLocks; }
  void UnlockTileImpl(void*) override { --fLocks; }
  void DirtyTileImpl(unsigned index) override { fDirty.set(index); }
  std::shared_ptr<DirtySet> GetAndClearDirtyStateImpl() override {
    // The swap leaves a clear set of the same size behind, so the caller gets each mark once.
    auto set = std::make_shared<DirtySet>(fTiles.size());
    set->swap(fDirty);
    return set;
  }
  int fLocks = 0;

 private:
  unsigned fBits, fSamples, fWidth, fHeight, fTileWidth, fTileHeight;
  std::vector<std::vector<unsigned char>> fTiles;
  DirtySet fDirty;
};

}  // namespace TiledImageFixtures
