#pragma once
// Checks the projection family tests share.
#include <gtest/gtest.h>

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

}  // namespace projection_checks
