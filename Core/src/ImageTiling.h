/*
 * Adapts a PixelMap to the ITiledImage interface by forwarding size, tile and dirty-state calls to
 * the shared map. Locking by index just looks up the tile's address, and unlocking has nothing to
 * release.
 */
#pragma once
// Pixel maps seen as tiled images: the tiles are the map's own, always in memory.
#include <cstdint>
#include <exception>
#include <memory>

#include "ITiledImage.h"
#include "PixelMap.h"

namespace ImageTiling {

// A shared pixel map of 8 to 64 bits as a tiled image.
template <unsigned bits>
class Ptr : public ITiledImage {
  // A narrower map such as PixelMap<2> is rejected at compile time.
  static_assert(bits % 8 == 0, "views need whole-byte pixels");

 public:
  // The map must not be null, because the size and tile calls dereference it unchecked.
  Ptr(std::shared_ptr<PixelMap<bits>> map, uint32_t samplesPerPixel)
      : fMap(std::move(map)), fSamplesPerPixel(samplesPerPixel) {}

  unsigned GetBitsPerPixelImpl() const override { return bits; }
  // Zero samples per pixel gives 0 instead of a division by zero; 32 bits with 4 samples gives 8.
  unsigned GetBitsPerSampleImpl() const override { return fSamplesPerPixel ? bits / fSamplesPerPixel : 0; }
  unsigned GetSamplesPerPixelImpl() const override { return fSamplesPerPixel; }
  unsigned GetPixelsWideImpl() const override { return fMap->Width(); }
  unsigned GetPixelsHighImpl() const override { return fMap->Height(); }
  unsigned GetTilePixelWidthImpl() const override { return PixelMap<bits>::kTileWidth; }
  unsigned GetTilePixelHeightImpl() const override { return PixelMap<bits>::kTileHeight; }
  unsigned GetTilesWideImpl() const override { return unsigned(fMap->TilesWide()); }
  unsigned GetTilesHighImpl() const override { return unsigned(fMap->TilesHigh()); }
  // The tile belongs to the map, so the pointer must not outlive it.
  void* LockTileImpl(unsigned index) override { return fMap->TileNumber(index); }
  void LockTileImpl(void*) override {}
  void UnlockTileImpl(void*) override {}
  void DirtyTileImpl(unsigned index) override { fMap->MarkTileNumber(index); }
  std::shared_ptr<DirtySet> GetAndClearDirtyStateImpl() override { return fMap->GetAndClearDirtyState(); }

  const std::shared_ptr<PixelMap<bits>>& Map() const { return fMap; }

 private:
  std::shared_ptr<PixelMap<bits>> fMap;
  uint32_t fSamplesPerPixel;
};

}  // namespace ImageTiling
