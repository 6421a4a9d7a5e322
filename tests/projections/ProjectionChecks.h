#pragma once
// Checks the projection family tests share.
#include <gtest/gtest.h>

#include <cmath>

#include "IProjection.h"

namespace projection_checks {

// Forward then inverse over the globe, away from the poles and the cut.
inline void RoundTripGrid(const IProjection& p, double tolerance) {
  constexpr double deg = 0.017453292519943295;
  for (double lat = -85; lat <= 85; lat += 17)
    for (double lon = -175; lon <= 175; lon += 25) {
      SCOPED_TRACE(testing::Message() << lon << " " << lat);
      const SphericalCycle back = p(p(SphericalCycle(lat * deg, lon * deg)));
      EXPECT_NEAR(back.phi, lat * deg, tolerance);
      EXPECT_NEAR(back.lambda, lon * deg, tolerance);
    }
}

// |det J| / cos phi by central differences: 1 for an equal-area map of the unit sphere.
inline double AreaScale(const IProjection& p, double phi, double lambda) {
  const double h = 1e-5;
  const Vector2 e = p(SphericalCycle(phi, lambda + h)), w = p(SphericalCycle(phi, lambda - h));
  const Vector2 n = p(SphericalCycle(phi + h, lambda)), s = p(SphericalCycle(phi - h, lambda));
  const double xl = (e.x - w.x) / (2 * h), yl = (e.y - w.y) / (2 * h);
  const double xp = (n.x - s.x) / (2 * h), yp = (n.y - s.y) / (2 * h);
  return std::fabs(xl * yp - xp * yl) / std::cos(phi);
}

}  // namespace projection_checks
