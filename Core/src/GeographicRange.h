#pragma once
// The standard geographic-range test of projection domains and inverse results.
#include <cmath>

#include "Coordinates.h"

// Latitude in [-pi/2, pi/2], longitude in [-pi, pi], bounds included, a height that is a number.
inline bool InStandardGeographicRange(const Spherical& p) {
  return p.phi >= -vrm::piHalf && p.phi <= vrm::piHalf && p.lambda >= -vrm::pi && p.lambda <= vrm::pi &&
         !std::isnan(p.height);
}
