#pragma once
// Pixel maps: rectangles of pixels of a fixed width in bits (1 to 64).
#include <cstdint>
#include <type_traits>

template <unsigned bits>
class PixelMap {
  static_assert(bits >= 1 && bits <= 64, "pixel widths run from 1 to 64 bits");

 public:
  // One pixel: 8 bits for widths up to 8, 16 for 16, 32 for 24 and 32, 64 for 40 to 64.
  typedef std::conditional_t<(bits <= 8), uint8_t,
                             std::conditional_t<(bits <= 16), uint16_t,
                                                std::conditional_t<(bits <= 32), uint32_t, uint64_t>>>
      Pixel;
};
