#pragma once
// Packing of colour channels into pixels of 8 to 64 bits and back. Within a
// pixel, byte i is bits 8i to 8i + 7 and word i bits 16i to 16i + 15.
#include <cstdint>
#include <exception>

#include "Color.h"
#include "ColorBase.h"
#include "ColorSpace.h"
#include "PixelMap.h"

class PixelToColorError : public std::exception {
 public:
  enum Code : uint32_t { sizeMismatch = 0, badChannelSize = 1, unsupportedChannels = 2 };
  explicit PixelToColorError(uint32_t code) noexcept : fCode(code) {}
  const char* what() const noexcept override;
  uint32_t Code() const noexcept { return fCode; }

 private:
  uint32_t fCode;
};

// How a kind sits in a pixel of a width: units of 8 or 16 bits, the colour
// channels first, then the transparency when the pixel carries one.
struct PixelLayout {
  bool carried;
  unsigned unitBits;
  unsigned colorUnits;
  bool hasTransparency;
  bool opaqueByte3;  // 32-bit three-channel pixels without alpha write 255 in byte 3
};

// The layout for reading; writing differs only for spot colours, which no width writes.
constexpr PixelLayout PixelLayoutOf(unsigned bits, ColorSpaces kind, bool alpha) {
  const bool threeChannels = kind == ColorSpaces::RGB || kind == ColorSpaces::CIELab || kind == ColorSpaces::CIEXYZ;
  const bool oneChannel = kind == ColorSpaces::Gray || kind == ColorSpaces::Spot;
  switch (bits) {
    case 8:
      if (kind == ColorSpaces::AlphaOnly) return {true, 8, 0, true, false};
      if (oneChannel) return {true, 8, 1, false, false};
      break;
    case 16:
      if (kind == ColorSpaces::AlphaOnly) return {true, 16, 0, true, false};
      if (oneChannel) return alpha ? PixelLayout{true, 8, 1, true, false} : PixelLayout{true, 16, 1, false, false};
      break;
    case 24:
      if (threeChannels) return {true, 8, 3, false, false};
      break;
    case 32:
      if (threeChannels) return {true, 8, 3, alpha, !alpha};
      if (kind == ColorSpaces::CMYK) return {true, 8, 4, false, false};
      if (kind == ColorSpaces::Gray) return {true, 16, 1, true, false};
      break;
    case 40:
      if (kind == ColorSpaces::CMYK) return {true, 8, 4, true, false};
      break;
    case 48:
      if (threeChannels) return {true, 16, 3, false, false};
      break;
    case 64:
      if (threeChannels) return {true, 16, 3, true, false};
      if (kind == ColorSpaces::CMYK)
        return alpha ? PixelLayout{true, 8, 4, true, false} : PixelLayout{true, 16, 4, false, false};
      break;
    default:
      break;
  }
  return {false, 0, 0, false, false};
}

// The channels (transparency last) read from a pixel by a carried layout;
// 8-bit units widen by 257, a transparency the layout lacks is 65535.
inline void ReadPixelChannels(const PixelLayout& layout, uint64_t pixel, uint16_t* channels) {
  const uint64_t mask = layout.unitBits == 8 ? 0xFF : 0xFFFF;
  const unsigned scale = layout.unitBits == 8 ? 257 : 1;
  auto unit = [&](unsigned i) { return uint16_t(((pixel >> (layout.unitBits * i)) & mask) * scale); };
  for (unsigned i = 0; i < layout.colorUnits; ++i) channels[i] = unit(i);
  channels[layout.colorUnits] = layout.hasTransparency ? unit(layout.colorUnits) : uint16_t(65535);
}

// Fills a record of type R from a pixel of the width.
template <unsigned bits, class R>
void PixelToColorType(R& record, typename PixelMap<bits>::Pixel pixel, bool alpha) {
  static_assert(PixelLayoutOf(bits, R::kKind, false).carried, "the width does not carry this kind");
  record.tag = uint32_t(R::kKind);
  ReadPixelChannels(PixelLayoutOf(bits, R::kKind, alpha), pixel, ChannelArray(record));
}

// A colour of the space from the pixel; null for a kind the width does not carry.
template <unsigned bits>
ColorPtr PixelToColor(const IColorSpace& space, typename PixelMap<bits>::Pixel pixel, bool alpha);

// Overwrites the record, chosen by its tag. PixelToColorError sizeMismatch for a
// kind the width does not carry, except that CMYK records at 8, 16, 24 and 48
// bits and tags above 8 are left unchanged.
template <unsigned bits>
void PixelToColorBase(ColorBase& record, typename PixelMap<bits>::Pixel pixel, bool alpha);

// The colour's channels packed by the layout of the given kind; 0 where not carried.
template <unsigned bits>
typename PixelMap<bits>::Pixel ColorToPixel(const ColorSpaceKind& kind, const IColor& color, bool alpha);

// The same for a width known at run time: 8, 16, 24, 32, 40, 48 or 64 (others
// raise PixelToColorError sizeMismatch); the pixel is in the low bits.
void PixelToColorBaseOfWidth(unsigned bits, ColorBase& record, uint64_t pixel, bool alpha);
uint64_t ColorToPixelOfWidth(unsigned bits, const ColorSpaceKind& kind, const IColor& color, bool alpha);

// One pixel of interleaved little-endian samples (8 bits, 1 to 5 of them, or 16
// bits, 1 to 4) into the colour's record.
void BufferToColor(const void* buffer, IColor& color, uint32_t bitsPerSample, uint32_t samplesPerPixel, bool alpha);
