#pragma once
// The interface of every tiled raster: a grid of 4096-byte tiles that clients lock
// (pin), write, mark dirty and unlock. Tile index = row x tiles wide + column.
// Inside a tile, rows follow each other without gaps; edge tiles have the full size.
#include <boost/dynamic_bitset.hpp>
#include <cstdint>
#include <functional>
#include <memory>

class ITiledImage {
 public:
  // One bit per tile, bit index = tile index.
  typedef boost::dynamic_bitset<uint32_t> DirtySet;
  // (bytes per sample, samples per pixel, width, height) -> a new image, or empty.
  typedef std::function<std::shared_ptr<ITiledImage>(unsigned, unsigned, unsigned, unsigned)> Factory;

  virtual ~ITiledImage() = default;

  unsigned GetBitsPerPixel() const { return GetBitsPerPixelImpl(); }
  unsigned GetBitsPerSample() const { return GetBitsPerSampleImpl(); }
  unsigned GetSamplesPerPixel() const { return GetSamplesPerPixelImpl(); }
  unsigned GetPixelsWide() const { return GetPixelsWideImpl(); }
  unsigned GetPixelsHigh() const { return GetPixelsHighImpl(); }
  unsigned GetTilePixelWidth() const { return GetTilePixelWidthImpl(); }
  unsigned GetTilePixelHeight() const { return GetTilePixelHeightImpl(); }
  unsigned GetTilesWide() const { return GetTilesWideImpl(); }
  unsigned GetTilesHigh() const { return GetTilesHighImpl(); }
  // The address of the tile's bytes, locked once.
  void* LockTile(unsigned index) { return LockTileImpl(index); }
  // One more lock on a tile the caller has locked.
  void LockTile(void* tile) { LockTileImpl(tile); }
  void UnlockTile(void* tile) { UnlockTileImpl(tile); }
  // Records that the tile's bytes changed; call it before the last unlock.
  void DirtyTile(unsigned index) { DirtyTileImpl(index); }
  // The tiles marked since the last call; the image's own set is empty afterwards.
  std::shared_ptr<DirtySet> GetAndClearDirtyState() { return GetAndClearDirtyStateImpl(); }
  // A run of tiles of one row at once: tiles[k] gets tile first + k, locked once; when
  // a lock fails, none of the run stays locked.
  void LockTiles(unsigned first, unsigned count, void** tiles) { LockTilesImpl(first, count, tiles); }
  // Marks tiles first .. first + count - 1 dirty; tiles[k] is tile first + k, locked.
  void DirtyTiles(unsigned first, unsigned count, void* const* tiles) { DirtyTilesImpl(first, count, tiles); }
  void UnlockTiles(void* const* tiles, unsigned count) { UnlockTilesImpl(tiles, count); }
  // DirtyTiles, then UnlockTiles of the same run.
  void DirtyAndUnlockTiles(unsigned first, unsigned count, void* const* tiles) {
    DirtyAndUnlockTilesImpl(first, count, tiles);
  }

 // The implementations; clients may call either form.
  virtual unsigned GetBitsPerPixelImpl() const = 0;
  virtual unsigned GetBitsPerSampleImpl() const = 0;
  virtual unsigned GetSamplesPerPixelImpl() const = 0;
  virtual unsigned GetPixelsWideImpl() const = 0;
  virtual unsigned GetPixelsHighImpl() const = 0;
  virtual unsigned GetTilePixelWidthImpl() const = 0;
  virtual unsigned GetTilePixelHeightImpl() const = 0;
  virtual unsigned GetTilesWideImpl() const = 0;
  virtual unsigned GetTilesHighImpl() const = 0;
  virtual void* LockTileImpl(unsigned index) = 0;
  virtual void LockTileImpl(void* tile) = 0;
  virtual void UnlockTileImpl(void* tile) = 0;
  virtual void DirtyTileImpl(unsigned index) = 0;
  virtual std::shared_ptr<DirtySet> GetAndClearDirtyStateImpl() = 0;
  // Tile by tile, unless an image does better.
  virtual void LockTilesImpl(unsigned first, unsigned count, void** tiles) {
    unsigned k = 0;
    try {
      for (; k < count; ++k) tiles[k] = LockTileImpl(first + k);
    } catch (...) {
      UnlockTilesImpl(tiles, k);
      throw;
    }
  }
  virtual void DirtyTilesImpl(unsigned first, unsigned count, void* const*) {
    for (unsigned k = 0; k < count; ++k) DirtyTileImpl(first + k);
  }
  virtual void UnlockTilesImpl(void* const* tiles, unsigned count) {
    for (unsigned k = 0; k < count; ++k) UnlockTileImpl(tiles[k]);
  }
  virtual void DirtyAndUnlockTilesImpl(unsigned first, unsigned count, void* const* tiles) {
    DirtyTilesImpl(first, count, tiles);
    UnlockTilesImpl(tiles, count);
  }
};
