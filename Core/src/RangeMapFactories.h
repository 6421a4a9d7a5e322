#pragma once
// The range maps and map sizes that partials and distortion maps are built on.
#include <memory>

#include "GraphicsMatrix.h"
#include "IRangeMap.h"

class IFullProjection;
class UserPath;

namespace RangeMapFactories {

// The free range map of a map under a user-to-device matrix; null when it cannot be made.
std::shared_ptr<IRangeMap::Class> NewFreeRangeMap(std::shared_ptr<IFullProjection> boundary,
                                                  std::shared_ptr<IFullProjection> content,
                                                  std::shared_ptr<const UserPath> path, const GraphicsMatrix& user);
// The extent, pixel size and pixels per degree of a map at a linear scale, and its free
// range map; IRangeMap::Error for a map too large. The pointer outputs may be null.
std::shared_ptr<IRangeMap::Class> MapDimensionsAndRangeMap(std::shared_ptr<IFullProjection> boundary,
                                                           std::shared_ptr<IFullProjection> content,
                                                           std::shared_ptr<const UserPath> path,
                                                           const Matrix22& linear, double* pixelsPerDegree,
                                                           Vector2& low, Vector2& high, unsigned* width,
                                                           unsigned* height, Vector2* corner);

}  // namespace RangeMapFactories
