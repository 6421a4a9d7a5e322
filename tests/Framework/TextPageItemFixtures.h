#pragma once
// Looking at a text item's image.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "TextPageItemChurn.h"
#include "TiledMipMappedImage.h"

namespace TextImageFixtures {

// Whether the image shows the red baseline in the right margin, where no ink is.
inline bool HasRedBaseline(const ITiledMipMappedImage& image, const TextPageItemChurnDescriptor& d) {
  const unsigned width = image.GetWidth(0), height = image.GetHeight(0);
  if (width < 3 || height < 3) return false;
  const Rect2& r = d.textRect;
  const double row = (d.textOrigin.y - r.y0) / (r.y1 - r.y0) * height;
  const unsigned column = width - 2;
  for (int dy = -1; dy <= 1; ++dy) {
    const int y = static_cast<int>(row) + dy;
    if (y < 0 || y >= static_cast<int>(height)) continue;
    uint8_t rgba[4];
    image.GetRectRGBA8(0, column, static_cast<unsigned>(y), 1, 1, rgba, 4);
    if (rgba[0] >= 100 && rgba[1] <= 30 && rgba[2] <= 30) return true;
  }
  return false;
}

}  // namespace TextImageFixtures
