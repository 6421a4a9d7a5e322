// The exception of projection calculations.
#include "IProjection.h"

// The texts are string literals, so the returned pointer stays valid after the exception is gone.
// A code that matches no enumerator, which the constructor accepts because it takes a plain
// uint32_t, gets the default text.
const char* ProjectionError::what() const noexcept {
  switch (fCode) {
    case eBadParameterCount:
      return "ProjectionError: Bad parameter count.";
    case eMissingDependentProjection:
      return "ProjectionError: Can't find dependent projection.";
    case eIncompatibleParameters:
      return "ProjectionError: Projection parameters are not compatible with each other.";
    case eCalculationFailed:
      return "ProjectionError: The projection calculation failed.";
    case eUndistortedLocationOffMap:
      return "ProjectionError: The location set to be undistorted is not on the map; please clear it or provide "
             "a location that is.";
    default:
      return "ProjectionError: Unknown error.";
  }
}
