#include "BlendedProjection.h"

#include "Formatting.h"

namespace BlendedProjection {

// The blend itself is not built yet: no map can hold one, as the projection record's
// reader refuses it.
std::shared_ptr<IProjection> Make(const ScaledProjectionComponents&, const ScaledProjectionComponents&,
                                  const ProjectionCenter&, UnitInterval) {
  throw Formatting::Exception("This program cannot make blended projections.");
}

}  // namespace BlendedProjection
