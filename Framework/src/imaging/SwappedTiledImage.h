#pragma once
// Tiled images whose 4096-byte tiles live in a tile backing file and are paged
// through that file's tile cache. T is the sample type (unsigned char or unsigned
// short), N the samples per pixel (2: gray and alpha; 4: RGBA).
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "ITiledImage.h"
#include "ThreadStuff.h"
#include "TileBackingFile.h"
#include "TileCache.h"

template <class T, unsigned N>
class SwappedTiledImage : public ITiledImage {
 public:
  static constexpr unsigned kBytesPerPixel = sizeof(T) * N;
  static constexpr unsigned kTileWidth = kBytesPerPixel == 8 ? 32 : (kBytesPerPixel == 4 ? 32 : 64);
  static constexpr unsigned kTileHeight = 4096 / (kTileWidth * kBytesPerPixel);
  static_assert(kTileWidth * kTileHeight * kBytesPerPixel == 4096, "tiles are 4096 bytes");

  // Allocates one tile of the file per tile of the grid, in index order; raises
  // std::length_error for a grid too large to index.
  SwappedTiledImage(unsigned width, unsigned height, std::shared_ptr<TileBackingFile> file)
      : fFile(std::move(file)),
        fPixelsWide(width),
        fPixelsHigh(height),
        fTilesWide(static_cast<unsigned>((uint64_t(width) + kTileWidth - 1) / kTileWidth)),
        fTilesHigh(static_cast<unsigned>((uint64_t(height) + kTileHeight - 1) / kTileHeight)) {
    const uint64_t tiles = uint64_t(fTilesWide) * fTilesHigh;
    if (tiles > kMaxTiles) throw std::length_error("SwappedTiledImage: too many tiles");
    fTileIDs.reserve(static_cast<std::size_t>(tiles));
    for (uint64_t i = 0; i < tiles; ++i) fTileIDs.push_back(fFile->AllocateTile());
    fDirty.resize(static_cast<std::size_t>(tiles));
  }
  SwappedTiledImage(const SwappedTiledImage&) = delete;
  SwappedTiledImage& operator=(const SwappedTiledImage&) = delete;

  const std::shared_ptr<TileBackingFile>& GetBackingFile() const { return fFile; }
  // The backing-file tile of each tile, in index order.
  const std::vector<uint32_t>& GetTileIDs() const { return fTileIDs; }

  unsigned GetBitsPerPixelImpl() const override { return 8 * kBytesPerPixel; }
  unsigned GetBitsPerSampleImpl() const override { return 8 * sizeof(T); }
  unsigned GetSamplesPerPixelImpl() const override { return N; }
  unsigned GetPixelsWideImpl() const override { return fPixelsWide; }
  unsigned GetPixelsHighImpl() const override { return fPixelsHigh; }
  unsigned GetTilePixelWidthImpl() const override { return kTileWidth; }
  unsigned GetTilePixelHeightImpl() const override { return kTileHeight; }
  unsigned GetTilesWideImpl() const override { return fTilesWide; }
  unsigned GetTilesHighImpl() const override { return fTilesHigh; }

  void* LockTileImpl(unsigned index) override { return fFile->Cache().QueryTile(fFile.get(), TileID(index)); }
  void LockTileImpl(void* tile) override { fFile->Cache().AddRefTile(tile); }
  void UnlockTileImpl(void* tile) override { fFile->Cache().ReleaseTile(tile); }
  void DirtyTileImpl(unsigned index) override {
    fFile->Cache().DirtyTile(fFile.get(), TileID(index));
    mutex::scoped_lock lock(fLock);
    fDirty.set(index);
  }
  // Runs of tiles in one call of the cache, unless a derived image has tile calls of its own.
  void LockTilesImpl(unsigned first, unsigned count, void** tiles) override {
    if (!OwnTileCalls()) return ITiledImage::LockTilesImpl(first, count, tiles);
    if (uint64_t(first) + count > fTileIDs.size())
      throw std::out_of_range("SwappedTiledImage: tile index outside the grid");
    if (count > 0) fFile->Cache().QueryTiles(fFile.get(), &fTileIDs[first], count, tiles);
  }
  void DirtyTilesImpl(unsigned first, unsigned count, void* const* tiles) override {
    if (!OwnTileCalls()) return ITiledImage::DirtyTilesImpl(first, count, tiles);
    fFile->Cache().DirtyTiles(tiles, count);
    mutex::scoped_lock lock(fLock);
    for (unsigned k = 0; k < count; ++k) fDirty.set(first + k);
  }
  void UnlockTilesImpl(void* const* tiles, unsigned count) override {
    if (!OwnTileCalls()) return ITiledImage::UnlockTilesImpl(tiles, count);
    fFile->Cache().ReleaseTiles(tiles, count);
  }
  // The image's marks first, while the tiles are still locked.
  void DirtyAndUnlockTilesImpl(unsigned first, unsigned count, void* const* tiles) override {
    if (!OwnTileCalls()) return ITiledImage::DirtyAndUnlockTilesImpl(first, count, tiles);
    if (count == 0) return;
    {
      mutex::scoped_lock lock(fLock);
      fDirty.set(first, count, true);
    }
    fFile->Cache().DirtyAndReleaseTiles(tiles, count);
  }
  std::shared_ptr<DirtySet> GetAndClearDirtyStateImpl() override {
    std::shared_ptr<DirtySet> set = std::make_shared<DirtySet>(fTileIDs.size());
    mutex::scoped_lock lock(fLock);
    set->swap(fDirty);
    return set;
  }

 private:
  // The tile ids take at most 320 MiB.
  static constexpr uint64_t kMaxTiles = (uint64_t(320) << 20) / sizeof(uint32_t);

  bool OwnTileCalls() const { return typeid(*this) == typeid(SwappedTiledImage); }

  uint32_t TileID(unsigned index) const {
    if (index >= fTileIDs.size()) throw std::out_of_range("SwappedTiledImage: tile index outside the grid");
    return fTileIDs[index];
  }

  std::shared_ptr<TileBackingFile> fFile;
  unsigned fPixelsWide, fPixelsHigh;
  unsigned fTilesWide, fTilesHigh;
  std::vector<uint32_t> fTileIDs;
  DirtySet fDirty;
  mutex fLock;
};

// A new swapped image of (1 or 2)-byte samples, 2 or 4 per pixel; other sample
// counts report "Unsupported format" and give none, other sample sizes give none.
std::shared_ptr<ITiledImage> SwappedTiledImageFactory(const std::shared_ptr<TileBackingFile>& file,
                                                      unsigned bytesPerSample, unsigned samplesPerPixel,
                                                      unsigned width, unsigned height);
// An image factory that makes swapped images in file.
ITiledImage::Factory FactoryForSwappedTiledImageInBackingFile(const std::shared_ptr<TileBackingFile>& file);
