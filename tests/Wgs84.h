#pragma once
// The WGS 84 ellipsoid of the geodesy tests and a point from degrees.
#include <cmath>

#include "Coordinates.h"
#include "Moduli.h"

namespace wgs84 {
constexpr double kA = 6378137, kF = 1 / 298.257223563;

inline Moduli Moduli84() {
  Moduli m(std::sqrt(kF * (2 - kF)), 1 - kF);
  m.Rectify();
  return m;
}
}  // namespace wgs84

inline Spherical PointDeg(double latDeg, double lonDeg, double height = 0) {
  return Spherical(latDeg * vrm::toRadians, lonDeg * vrm::toRadians, height);
}
