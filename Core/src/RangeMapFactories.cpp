// Until the free range map and its factories exist, no map can be measured or made:
// these answer as the factories do when construction fails.
#include "RangeMapFactories.h"

namespace RangeMapFactories {

std::shared_ptr<IRangeMap::Class> NewFreeRangeMap(std::shared_ptr<IFullProjection>, std::shared_ptr<IFullProjection>,
                                                  std::shared_ptr<const UserPath>, const GraphicsMatrix&) {
  return nullptr;
}

std::shared_ptr<IRangeMap::Class> MapDimensionsAndRangeMap(std::shared_ptr<IFullProjection>,
                                                           std::shared_ptr<IFullProjection>,
                                                           std::shared_ptr<const UserPath>, const Matrix22&, double*,
                                                           Vector2&, Vector2&, unsigned*, unsigned*, Vector2*) {
  throw IRangeMap::Error(IRangeMap::Error::CantAllocate);
}

}  // namespace RangeMapFactories
