// The August orthographic: k from the parameter, the scale and its outline at both
// ends, the outline's halves, the far side, and the refused parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "AugustOrthographic.h"
#include "ProjectionChecks.h"
#include "ProjectionFactory.h"

using namespace projection_checks;

namespace {

ProjectionCenter Origin() { return ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)); }

std::shared_ptr<ProjectionParameterArray> Parameter(double v) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Shrink"), v), true, true);
  return parameters;
}

// The pointer may be null: a null array reaches the constructor as a legal argument and takes the
// default k, as ShrinkFactorFromTheParameter checks.
std::shared_ptr<AugustOrthographic> Make(std::shared_ptr<const ProjectionParameterArray> parameters) {
  return std::make_shared<AugustOrthographic>(Sphere(), Origin(), Origin(), std::move(parameters),
                                              ProjectionTraitsSet());
}

std::shared_ptr<AugustOrthographic> Make(double v) { return Make(Parameter(v)); }

// Growth of the outline's top between the ends: 3.776 at k = 0 rises by kD * k to 35/9 at k = 1.
const double kD = 35.0 / 9 - 3.776;

}  // namespace

TEST(AugustOrthographicTest, ShrinkFactorFromTheParameter) {
  // k runs against the parameter, as 1 minus it: 0 gives 1, 1 gives 0 and 0.5 gives 0.5. Only the
  // k = 1 end is allowed rounding.
  EXPECT_NEAR(Make(0)->K(), 1, 1e-15);
  EXPECT_EQ(Make(1)->K(), 0);
  EXPECT_EQ(Make(0.5)->K(), 0.5);
  auto latitudeFirst = std::make_shared<ProjectionParameterArray>();
  latitudeFirst->push_back(std::make_shared<LatitudeParameterValue>(UTF8String("Latitude"), vrm::Degrees(10)), true,
                           true);
  // A null array, an empty one and one whose first value is a latitude instead of a real number
  // all fall back to k = 0.5 and do not throw.
  for (const auto& missing : {std::shared_ptr<ProjectionParameterArray>(), std::make_shared<ProjectionParameterArray>(),
                              latitudeFirst})
    EXPECT_EQ(Make(missing)->K(), 0.5);
  // Doubles near 0.11 lie about 1.4e-17 apart, so this tolerance accepts no neighbouring value.
  EXPECT_NEAR(kD, 0.11288888888888904, 1e-17);
}

TEST(AugustOrthographicTest, ParameterOutsideTheUnitIntervalIsRefused) {
  // NaN needs its own case because it compares false with both bounds, so a plain test for below 0
  // or above 1 would let it through.
  for (double v : {-0.01, 1.01, vrm::Nan, HUGE_VAL}) {
    try {
      Make(v);
      ADD_FAILURE() << v << ": made";
    } catch (const ProjectionFactoryError& e) {
      EXPECT_EQ(e.Code(), ProjectionFactoryError::eParameterValue) << v;
    }
  }
}

// k = 1: the orthographic view scaled by 35/9, its outline the horizon circle of that radius.
TEST(AugustOrthographicTest, OrthographicEnd) {
  const auto map = Make(0);
  EXPECT_NEAR(map->MapScale(), 35.0 / 9, 1e-9);
  ASSERT_EQ(ClosedOutlineCurves(*map), 2u);
  for (const auto& curve : OutlineCurves(*map))
    for (double t : {0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 1.0}) {
      const Vector2 v = curve->F(UnitInterval(t));
      EXPECT_NEAR(std::hypot(v.x, v.y), 35.0 / 9, 1e-9) << t;
    }
  // The rotation centre goes to the middle.
  const Vector2 centre = At(*map, -69, -13);
  EXPECT_NEAR(centre.x, 0, 1e-9);
  EXPECT_NEAR(centre.y, 0, 1e-9);
}

// k = 0: the August map, every point in the domain.
TEST(AugustOrthographicTest, AugustEnd) {
  const auto map = Make(1);
  // The grid includes both poles and both edges of the date line, where a domain test is most
  // likely to exclude a point.
  for (double lat = -90; lat <= 90; lat += 15)
    for (double lon = -180; lon <= 180; lon += 30)
      EXPECT_TRUE(map->InDomain(SphericalCycle(lat * vrm::toRadians, lon * vrm::toRadians, 0, 0))) << lat << " " << lon;
  // The rotation centre moves with the parameter: (-69, -13) at 0, but (-67, 16) here.
  const Vector2 centre = At(*map, -67, 16);
  EXPECT_NEAR(centre.x, 0, 1e-12);
  EXPECT_NEAR(centre.y, 0, 1e-12);
}

TEST(AugustOrthographicTest, OutlineHeightAndJoin) {
  for (double v : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const auto map = Make(v);
    const double k = map->K();
    const auto curves = OutlineCurves(*map);
    // Must be an ASSERT, since the lines below index both curves.
    ASSERT_EQ(curves.size(), 2u);
    double top = 0;
    // Samples the second half of the first curve in steps of 1/1024, which doubles hold exactly.
    // The peak has to fall on a sample, or the maximum would come out short of the 1e-12
    // tolerance.
    for (int i = 0; i <= 512; ++i) top = std::max(top, curves[0]->F(UnitInterval(0.5 + i / 1024.0)).y);
    // For v = 0.5, k is 0.5 and the top is 3.776 + 0.05644 = 3.83244.
    EXPECT_NEAR(top, 3.776 + kD * k, 1e-12) << v;
    // The halves meet at the north pole's image, and close at the south pole's.
    for (auto [a, b] : {std::pair{curves[0]->F(UnitInterval(1)), curves[1]->F(UnitInterval(0))},
                        std::pair{curves[1]->F(UnitInterval(1)), curves[0]->F(UnitInterval(0))}}) {
      EXPECT_NEAR(a.x, b.x, 1e-12) << v;
      EXPECT_NEAR(a.y, b.y, 1e-12) << v;
    }
  }
}

// The antipode of the rotation centre lies behind the horizon.
TEST(AugustOrthographicTest, FarSideHasNoPoint) {
  struct Row {
    double v, lat, lon;
  };
  // An antipode negates the latitude and shifts the longitude by 180 degrees: the centre (-69,
  // -13) at v = 0 gives (69, 167).
  for (const Row& r : {Row{0, 69, 167}, Row{0.5, 67.5, -171.25}, Row{0.25, 68, 170}}) {
    const auto map = Make(r.v);
    EXPECT_TRUE(NoPointAt(At(*map, r.lat, r.lon))) << r.v;
    EXPECT_FALSE(map->InDomain(SphericalCycle(r.lat * vrm::toRadians, r.lon * vrm::toRadians, 0, 0))) << r.v;
    // The negated latitude at longitude 0 lies close to the centre, about 5 degrees away in the
    // first row, so it must be visible.
    EXPECT_TRUE(map->InDomain(SphericalCycle(-r.lat * vrm::toRadians, 0, 0, 0))) << r.v;
  }
  const auto map = Make(0.5);
  EXPECT_FALSE(map->InDomain(SphericalCycle(vrm::Nan, 0, 0, 0)));
}

TEST(AugustOrthographicTest, CopyMapsAlikeWithItsOwnAugust) {
  const auto map = Make(0.3);
  const auto copy = map->Clone();
  // The copy must hold a separate August component, not share the source's pointer.
  EXPECT_NE(As<AugustOrthographic>(copy).AugustComponent(), map->AugustComponent());
  for (double lat : {-60.0, -20.0, 0.0, 30.0}) {
    const Vector2 a = At(*map, lat, 20), b = At(*copy, lat, 20);
    // Compared without tolerance: the copy has to repeat the same arithmetic on the same values.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
  }
  EXPECT_EQ(ClosedOutlineCurves(*copy), 2u);
}
