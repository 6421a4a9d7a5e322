/*
 * Converts between packed pixels and 16-bit colour channels. The templates ask PixelLayoutOf how a
 * kind sits in their width, then unpack with ReadPixelChannels or pack with shifts. The OfWidth
 * functions turn a run-time width into a template argument through WithWidth. BufferToColor
 * gathers bytes into a pixel and takes that same path into the colour's own record.
 */
#include "PixelToColor.h"

#include <type_traits>

const char* PixelToColorError::what() const noexcept {
  switch (fCode) {
    case sizeMismatch:
      return "PixelToColorError: trying to fill a color with a pixel whose size does not match";
    case badChannelSize:
      return "PixelToColorError: the color channel size must be 8 or 16 bits";
    case unsupportedChannels:
      return "PixelToColorError: the channel count/channel width combination is unsupported";
    default:
      return "PixelToColorError: unknown error";
  }
}

namespace {

// R needs room for the layout's colour units plus one, because ReadPixelChannels also writes a
// transparency when the pixel has none. An 8-bit gray pixel 0x80 gives channels 0x8080 and 65535.
template <class R>
ColorPtr NewFromPixel(const IColorSpace& space, const PixelLayout& layout, uint64_t pixel) {
  R record;
  ReadPixelChannels(layout, pixel, ChannelArray(record));
  return space.New(record);
}

}  // namespace

template <unsigned bits>
ColorPtr PixelToColor(const IColorSpace& space, typename PixelMap<bits>::Pixel pixel, bool alpha) {
  const ColorSpaces kind = space.GetColorSpace();
  const PixelLayout layout = PixelLayoutOf(bits, kind, alpha);
  // A kind the width lacks gives null here, whereas PixelToColorBase throws for most such kinds.
  if (!layout.carried) return nullptr;
  switch (kind) {
    case ColorSpaces::AlphaOnly:
      return NewFromPixel<ColorAlphaOnly>(space, layout, pixel);
    case ColorSpaces::RGB:
      return NewFromPixel<ColorRGB>(space, layout, pixel);
    case ColorSpaces::CMYK:
      return NewFromPixel<ColorCMYK>(space, layout, pixel);
    case ColorSpaces::Gray:
      return NewFromPixel<ColorGray>(space, layout, pixel);
    case ColorSpaces::CIELab:
      return NewFromPixel<ColorCIELab>(space, layout, pixel);
    case ColorSpaces::CIEXYZ:
      return NewFromPixel<ColorCIEXYZ>(space, layout, pixel);
    case ColorSpaces::Spot:
      return NewFromPixel<ColorSpot>(space, layout, pixel);
    default:
      return nullptr;
  }
}

template <unsigned bits>
void PixelToColorBase(ColorBase& record, typename PixelMap<bits>::Pixel pixel, bool alpha) {
  // The tag is a plain number, so its range is checked before Kind() is used to pick a layout.
  if (record.tag > uint32_t(ColorSpaces::AlphaOnlyAlias)) return;
  const PixelLayout layout = PixelLayoutOf(bits, record.Kind(), alpha);
  if (!layout.carried) {
    if (record.Kind() == ColorSpaces::CMYK) return;
    throw PixelToColorError(PixelToColorError::sizeMismatch);
  }
  ReadPixelChannels(layout, pixel, ChannelArray(record));
}

template <unsigned bits>
typename PixelMap<bits>::Pixel ColorToPixel(const ColorSpaceKind& kind, const IColor& color, bool alpha) {
  typedef typename PixelMap<bits>::Pixel Pixel;
  const PixelLayout layout = PixelLayoutOf(bits, kind, alpha);
  // Spot has a layout for reading, so it needs its own test here. The 0 returned is also a valid
  // pixel value, so the result alone does not tell a caller that nothing was packed.
  if (!layout.carried || kind == ColorSpaces::Spot) return 0;
  // Never read past the colour's own record.
  if (layout.colorUnits + (layout.hasTransparency ? 1 : 0) > color.GetChannelCount() + 1) return 0;
  const uint16_t* channels = color.ChannelArray();
  // Keeping the high byte exactly undoes the widening by 257 on reading: 0x80 becomes 0x8080 and
  // returns as 0x80.
  const unsigned shift = layout.unitBits == 8 ? 8 : 0;
  uint64_t pixel = 0;
  // Channel 0 lands in the lowest bits: 0x1111, 0x2222, 0x3333 at 24 bits pack to 0x332211.
  for (unsigned i = 0; i < layout.colorUnits; ++i) pixel |= uint64_t(channels[i] >> shift) << (layout.unitBits * i);
  if (layout.hasTransparency)
    pixel |= uint64_t(channels[layout.colorUnits] >> shift) << (layout.unitBits * layout.colorUnits);
  if (layout.opaqueByte3) pixel |= uint64_t(0xFF) << 24;
  return Pixel(pixel);
}

// The template bodies are visible in this file alone, so a width must be listed below for other
// files to link against it. Widths 1, 2 and 4 have no layout.
#define VRM_PIXEL_WIDTH(bits)                                                                                     \
  template ColorPtr PixelToColor<bits>(const IColorSpace&, PixelMap<bits>::Pixel, bool);                         \
  template void PixelToColorBase<bits>(ColorBase&, PixelMap<bits>::Pixel, bool);                                  \
  template PixelMap<bits>::Pixel ColorToPixel<bits>(const ColorSpaceKind&, const IColor&, bool);
VRM_PIXEL_WIDTH(8)
VRM_PIXEL_WIDTH(16)
VRM_PIXEL_WIDTH(24)
VRM_PIXEL_WIDTH(32)
VRM_PIXEL_WIDTH(40)
VRM_PIXEL_WIDTH(48)
VRM_PIXEL_WIDTH(64)
#undef VRM_PIXEL_WIDTH

namespace {

// Calls f with the width as a compile-time constant.
template <class F>
auto WithWidth(unsigned bits, F&& f) {
  // The width travels as a type, so f can use width() as a template argument. The return type is
  // deduced, so f must return the same type for each case; ColorToPixelOfWidth casts to uint64_t
  // for that reason.
  switch (bits) {
    case 8:
      return f(std::integral_constant<unsigned, 8>());
    case 16:
      return f(std::integral_constant<unsigned, 16>());
    case 24:
      return f(std::integral_constant<unsigned, 24>());
    case 32:
      return f(std::integral_constant<unsigned, 32>());
    case 40:
      return f(std::integral_constant<unsigned, 40>());
    case 48:
      return f(std::integral_constant<unsigned, 48>());
    case 64:
      return f(std::integral_constant<unsigned, 64>());
    default:
      throw PixelToColorError(PixelToColorError::sizeMismatch);
  }
}

}  // namespace

void PixelToColorBaseOfWidth(unsigned bits, ColorBase& record, uint64_t pixel, bool alpha) {
  WithWidth(bits, [&](auto width) {
    PixelToColorBase<width()>(record, typename PixelMap<width()>::Pixel(pixel), alpha);
  });
}

uint64_t ColorToPixelOfWidth(unsigned bits, const ColorSpaceKind& kind, const IColor& color, bool alpha) {
  return WithWidth(bits, [&](auto width) { return uint64_t(ColorToPixel<width()>(kind, color, alpha)); });
}

void BufferToColor(const void* buffer, IColor& color, uint32_t bitsPerSample, uint32_t samplesPerPixel,
                   bool alpha) {
  if (bitsPerSample != 8 && bitsPerSample != 16) throw PixelToColorError(PixelToColorError::badChannelSize);
  if (bitsPerSample == 8 && (samplesPerPixel < 1 || samplesPerPixel > 5))
    throw PixelToColorError(PixelToColorError::badChannelSize);
  if (bitsPerSample == 16 && (samplesPerPixel < 1 || samplesPerPixel > 4))
    throw PixelToColorError(PixelToColorError::unsupportedChannels);
  // The checks above limit this to 8 to 40 bits in steps of 8, or 16 to 64 in steps of 16, which
  // fits the 64-bit pixel and the cases of WithWidth. Only the product is passed on: the unit size
  // then follows from the record's kind and alpha, so 32 bits are read as 8-bit units for RGB but
  // 16-bit units for Gray.
  const unsigned width = bitsPerSample * samplesPerPixel;
  const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
  uint64_t pixel = 0;
  // Assembling byte by byte gives the same pixel on hosts of either byte order and needs no
  // alignment of the buffer, which must hold width / 8 bytes. Bytes 0x34, 0x12 become 0x1234.
  for (unsigned i = 0; i < width / 8; ++i) pixel |= uint64_t(bytes[i]) << (8 * i);
  PixelToColorBaseOfWidth(width, color.Base(), pixel, alpha);
}
