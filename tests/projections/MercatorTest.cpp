#include "Mercator.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Datum.h"
#include "ProjectionFactory.h"

namespace {

constexpr double kPi = M_PI;
constexpr double kDeg = kPi / 180;
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84F = 1 / 298.257223563;

const std::shared_ptr<const Datum> kSphere = std::make_shared<Datum>(DefaultSphericalDatum());
const std::shared_ptr<const Datum> kWgs84 = std::make_shared<Datum>(DefaultEllipsoidalDatum());

// The projection the descriptor's aspect `index` makes on `datum` at `centre`.
std::shared_ptr<IProjection> Make(const IProjectionDescriptor& descriptor, const std::shared_ptr<const Datum>& datum,
                                  uint64_t index = 0,
                                  std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  const auto factory = descriptor.Aspects()->Nth(index);
  const ProjectionCenter centre = factory->DefaultCenter();
  return factory->New(datum, centre, centre, parameters ? parameters : factory->GetDefaultParameters());
}

// ---------------------------------------------------------------- Gauss-Schreiber

TEST(MercatorGaussSchreiberTest, EdgeCases) {
  const GaussSchreiberDescriptor descriptor;
  const auto sphere = Make(descriptor, kSphere);
  const auto wgs84 = Make(descriptor, kWgs84);
  struct Row {
    const char* what;
    double phi, lambda;  // degrees
    double x, y;
    bool onSphere;
  };
  const Row rows[] = {
      {"origin", 0, 0, 0, 0, false},
      {"45 degrees, sphere", 45, 0, -kPi / 4, 0, true},
      {"north pole", 90, 37, -kPi / 2, 0, false},
      {"south pole", -90, -120, kPi / 2, 0, false},
      {"equator at 180", 0, 180, -kPi, 0, false},
      {"equator at -180", 0, -180, -kPi, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Vector2 p = (*(row.onSphere ? sphere : wgs84))(SphericalCycle(row.phi * kDeg, row.lambda * kDeg));
    EXPECT_NEAR(p.x, row.x, 1e-15);
    EXPECT_NEAR(std::fabs(p.y), row.y, 1e-15);
  }
  for (const Vector2& outside : {Vector2(3.2, 0), Vector2(0, 3.14), Vector2(vrm::Nan, 0)}) {
    const SphericalCycle q = (*wgs84)(outside);
    EXPECT_TRUE(std::isnan(q.phi) && std::isnan(q.lambda)) << outside.x << " " << outside.y;
  }
  const SphericalCycle back = (*wgs84)(Vector2(kPi, 0));
  EXPECT_NEAR(back.phi, 0, 1e-15);
  EXPECT_NEAR(std::fabs(back.lambda), kPi, 1e-15);
}

// Spherical transverse Mercator (GeographicLib, f = 0, unit radius) of GeographicLib's conformal latitude.
TEST(MercatorGaussSchreiberTest, MatchesSphericalTransverseMercatorOfConformalLatitude) {
  const GaussSchreiberDescriptor descriptor;
  const auto projection = Make(descriptor, kWgs84);
  const GeographicLib::Ellipsoid ellipsoid(kWgs84A, kWgs84F);
  const GeographicLib::TransverseMercator sphere(1, 0, 1);
  for (double phi = -85; phi <= 85; phi += 8.5) {
    for (double lambda = -89; lambda <= 89; lambda += 8.9) {
      SCOPED_TRACE(::testing::Message() << phi << " " << lambda);
      double easting, northing;
      sphere.Forward(0, ellipsoid.ConformalLatitude(phi), lambda, easting, northing);
      const Vector2 p = (*projection)(SphericalCycle(phi * kDeg, lambda * kDeg));
      EXPECT_NEAR(p.x, -northing, 1e-13);
      EXPECT_NEAR(p.y, easting, 1e-13);
      if (std::fabs(p.y) > 3.1313013) continue;  // beyond the outline the inverse refuses
      const SphericalCycle q = (*projection)(p);
      EXPECT_NEAR(q.phi, phi * kDeg, 1e-13);
      EXPECT_NEAR(q.lambda, lambda * kDeg, 1e-13);
    }
  }
}

}  // namespace
