#pragma once
// The raster-drawn layers of a map: raster databases reprojected into the map's pixel
// grid and sharpened by the map's quality, and the distortion map's coloured pixels.
// The drawers themselves are declared with the other layer drawers (MapPageItemRenderer.h).
#include <array>
#include <cstdint>

namespace Render {

// The 3 x 3 sharpening kernel of a map quality, row-major from the top left; false
// (kernel untouched) for quality 0, which is not sharpened.
bool SharpeningKernel(uint16_t quality, std::array<double, 9>& kernel);

}  // namespace Render
