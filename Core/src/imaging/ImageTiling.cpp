/*
 * Presents a model's pixel map as a tiled image when the pixel width is known only at run time.
 * New picks the NewGenericWrapper instance for the model's width and alpha, which takes the map
 * out of the raster and passes it to GenericWrapper as an untyped pointer. The wrapper copies the
 * map's dimensions once and sends later tile and dirty-state calls through WithMap, which restores
 * the pointer's type from the stored width. That width must therefore always match the map behind
 * the pointer.
 */
#include "ImageTiling.h"

#include "ImageModel.h"

namespace ImageTiling {

const char* Error::what() const noexcept {
  switch (fCode) {
    case pointerNotAsClaimed:
      return "ImageTiling::Error: pointerNotAsClaimed";
    case unimplementedBitCount:
      return "ImageTiling::Error: unimplementedBitCount";
    case eightBitPixelsWithAlpha:
      return "ImageTiling::Error: eightBitPixelsWithAlpha";
    default:
      return "ImageTiling::Error: unknown error";
  }
}

namespace {

// Calls f with the pixel map of the wrapper's width.
template <class F>
auto WithMap(void* map, unsigned bits, F&& f) {
  switch (bits) {
    case 8:
      return f(static_cast<PixelMap<8>*>(map));
    case 16:
      return f(static_cast<PixelMap<16>*>(map));
    case 24:
      return f(static_cast<PixelMap<24>*>(map));
    case 32:
      return f(static_cast<PixelMap<32>*>(map));
    case 40:
      return f(static_cast<PixelMap<40>*>(map));
    case 48:
      return f(static_cast<PixelMap<48>*>(map));
    case 56:
    case 64:
      return f(static_cast<PixelMap<64>*>(map));
    default:
      throw Error(Error::unimplementedBitCount);
  }
}

}  // namespace

// WithMap checks the width before the lambda sees the pointer, so an unsupported width is reported
// even when the map is null as well.
GenericWrapper::GenericWrapper(void* pixelMap, unsigned char bitsPerPixel, unsigned char samplesPerPixel)
    : fPixelMap(pixelMap), fBitsPerPixel(bitsPerPixel), fSamplesPerPixel(samplesPerPixel) {
  WithMap(pixelMap, bitsPerPixel, [&](auto* map) {
    if (!map) throw Error(Error::pointerNotAsClaimed);
    typedef std::remove_pointer_t<decltype(map)> Map;
    // The sizes are copied here so that the size getters need no dispatch on the width.
    fPixelsWide = map->Width();
    fPixelsHigh = map->Height();
    fTileWidth = Map::kTileWidth;
    fTileHeight = Map::kTileHeight;
    fTilesWide = uint32_t(map->TilesWide());
    fTilesHigh = uint32_t(map->TilesHigh());
  });
}

void* GenericWrapper::LockTileImpl(unsigned index) {
  // The explicit void* gives all widths one return type, whatever pointer type their maps hand
  // out. The index is passed on without a range test.
  return WithMap(fPixelMap, fBitsPerPixel, [&](auto* map) -> void* { return map->TileNumber(index); });
}

// Writing through a pointer from LockTileImpl records no change by itself, and unlocking does
// nothing, so a writer has to call this for the tile.
void GenericWrapper::DirtyTileImpl(unsigned index) {
  WithMap(fPixelMap, fBitsPerPixel, [&](auto* map) { map->MarkTileNumber(index); });
}

std::shared_ptr<ITiledImage::DirtySet> GenericWrapper::GetAndClearDirtyStateImpl() {
  return WithMap(fPixelMap, fBitsPerPixel, [&](auto* map) { return map->GetAndClearDirtyState(); });
}

template <unsigned bits, bool alpha>
std::shared_ptr<ITiledImage> NewGenericWrapper(const std::shared_ptr<IImageModel>& model) {
  // 56-bit layouts live in 64-bit models.
  constexpr unsigned held = bits == 56 ? 64 : bits;
  void* map = nullptr;
  // The cast fails for a null model, another model class, or a different width or alpha. The map
  // then stays null and the GenericWrapper constructor throws pointerNotAsClaimed. On success only
  // the raw pointer is kept, so the caller's model must keep the map alive.
  if (auto raster = std::dynamic_pointer_cast<ImageModelRaster<held, alpha>>(model)) map = raster->GetPixelMap().get();
  const unsigned char samples = model ? (unsigned char)model->ChannelCount() : 0;
  // Passes bits rather than held, so a 56-bit view reports 56 bits per pixel over 64-bit storage.
  return std::make_shared<GenericWrapper>(map, (unsigned char)bits, samples);
}

// The template body is in this source file, so each width is instantiated here with and without
// alpha for use elsewhere.
#define VRM_WRAPPER(bits)                                                                          \
  template std::shared_ptr<ITiledImage> NewGenericWrapper<bits, false>(const std::shared_ptr<IImageModel>&); \
  template std::shared_ptr<ITiledImage> NewGenericWrapper<bits, true>(const std::shared_ptr<IImageModel>&);
VRM_WRAPPER(8)
VRM_WRAPPER(16)
VRM_WRAPPER(24)
VRM_WRAPPER(32)
VRM_WRAPPER(40)
VRM_WRAPPER(48)
VRM_WRAPPER(56)
VRM_WRAPPER(64)
#undef VRM_WRAPPER

std::shared_ptr<ITiledImage> New(const std::shared_ptr<IImageModel>& model) {
  if (!model) throw Error(Error::pointerNotAsClaimed);
  const unsigned bits = model->PixelBitCount();
  const bool alpha = model->HasAlpha();
  // Zero needs its own test because it is also a multiple of 8.
  if (bits > 64 || bits % 8 != 0 || bits == 0) throw Error(Error::unimplementedBitCount);
  // Widths are multiples of 8 by now, so adding 1 for alpha gives each pair its own number: 32
  // bits is 32 without alpha and 33 with it.
  switch (bits + (alpha ? 1 : 0)) {
    case 8:
      return NewGenericWrapper<8, false>(model);
    case 16:
      return NewGenericWrapper<16, false>(model);
    case 17:
      return NewGenericWrapper<16, true>(model);
    case 24:
      return NewGenericWrapper<24, false>(model);
    case 25:
      return NewGenericWrapper<24, true>(model);
    case 32:
      return NewGenericWrapper<32, false>(model);
    case 33:
      return NewGenericWrapper<32, true>(model);
    case 40:
      return NewGenericWrapper<40, false>(model);
    case 41:
      return NewGenericWrapper<40, true>(model);
    case 48:
      return NewGenericWrapper<48, false>(model);
    case 49:
      return NewGenericWrapper<48, true>(model);
    case 56:
      return NewGenericWrapper<56, false>(model);
    case 57:
      return NewGenericWrapper<56, true>(model);
    case 64:
      return NewGenericWrapper<64, false>(model);
    case 65:
      return NewGenericWrapper<64, true>(model);
    // The one value left is 9, an 8-bit pixel with alpha.
    default:
      return NewGenericWrapper<8, true>(model);
  }
}

}  // namespace ImageTiling
