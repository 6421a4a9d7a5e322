#pragma once
// Pixel maps seen as tiled images: the tiles are the map's own, always in memory.
#include <cstdint>
#include <exception>
#include <memory>

#include "ITiledImage.h"
#include "PixelMap.h"

class IImageModel;

namespace ImageTiling {

class Error : public std::exception {
 public:
  enum Code : uint32_t { pointerNotAsClaimed = 0, unimplementedBitCount = 1, eightBitPixelsWithAlpha = 2 };
  explicit Error(uint32_t code) noexcept : fCode(code) {}
  const char* what() const noexcept override;
  uint32_t Code() const noexcept { return fCode; }

 private:
  uint32_t fCode;
};

// A pixel map of 8 to 64 whole-byte bits (56 views a 64-bit map) chosen at run
// time, as a tiled image. It does not own the map, which must outlive it.
class GenericWrapper : public ITiledImage {
 public:
  // Error unimplementedBitCount for other widths, pointerNotAsClaimed for a null map.
  GenericWrapper(void* pixelMap, unsigned char bitsPerPixel, unsigned char samplesPerPixel);

  unsigned GetBitsPerPixelImpl() const override { return fBitsPerPixel; }
  unsigned GetBitsPerSampleImpl() const override { return fSamplesPerPixel ? fBitsPerPixel / fSamplesPerPixel : 0; }
  unsigned GetSamplesPerPixelImpl() const override { return fSamplesPerPixel; }
  unsigned GetPixelsWideImpl() const override { return fPixelsWide; }
  unsigned GetPixelsHighImpl() const override { return fPixelsHigh; }
  unsigned GetTilePixelWidthImpl() const override { return fTileWidth; }
  unsigned GetTilePixelHeightImpl() const override { return fTileHeight; }
  unsigned GetTilesWideImpl() const override { return fTilesWide; }
  unsigned GetTilesHighImpl() const override { return fTilesHigh; }
  void* LockTileImpl(unsigned index) override;
  void LockTileImpl(void*) override {}
  void UnlockTileImpl(void*) override {}
  void DirtyTileImpl(unsigned index) override;
  std::shared_ptr<DirtySet> GetAndClearDirtyStateImpl() override;

 private:
  void* fPixelMap;
  uint8_t fBitsPerPixel;
  uint8_t fSamplesPerPixel;
  uint32_t fPixelsWide, fPixelsHigh;
  uint32_t fTileWidth, fTileHeight;
  uint32_t fTilesWide, fTilesHigh;
};

// A view of the model's pixel map chosen by its pixel width and alpha; Error
// unimplementedBitCount for widths that are not whole bytes up to 64,
// pointerNotAsClaimed when the model's pixel map cannot be had.
std::shared_ptr<ITiledImage> New(const std::shared_ptr<IImageModel>& model);
template <unsigned bits, bool alpha>
std::shared_ptr<ITiledImage> NewGenericWrapper(const std::shared_ptr<IImageModel>& model);

// A shared pixel map of 8 to 64 bits as a tiled image.
template <unsigned bits>
class Ptr : public ITiledImage {
  static_assert(bits % 8 == 0, "views need whole-byte pixels");

 public:
  Ptr(std::shared_ptr<PixelMap<bits>> map, uint32_t samplesPerPixel)
      : fMap(std::move(map)), fSamplesPerPixel(samplesPerPixel) {}

  unsigned GetBitsPerPixelImpl() const override { return bits; }
  unsigned GetBitsPerSampleImpl() const override { return fSamplesPerPixel ? bits / fSamplesPerPixel : 0; }
  unsigned GetSamplesPerPixelImpl() const override { return fSamplesPerPixel; }
  unsigned GetPixelsWideImpl() const override { return fMap->Width(); }
  unsigned GetPixelsHighImpl() const override { return fMap->Height(); }
  unsigned GetTilePixelWidthImpl() const override { return PixelMap<bits>::kTileWidth; }
  unsigned GetTilePixelHeightImpl() const override { return PixelMap<bits>::kTileHeight; }
  unsigned GetTilesWideImpl() const override { return unsigned(fMap->TilesWide()); }
  unsigned GetTilesHighImpl() const override { return unsigned(fMap->TilesHigh()); }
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
