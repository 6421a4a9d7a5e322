/*
 * Checks the curves that bound a map: parallels, meridians and circle arcs, read at a parameter
 * from 0 to 1 after passing through a forward transformation. The transformations used here return
 * longitude as x and latitude as y, so expected plane points are plain angles. The cases centre on
 * how longitudes wrap at the antimeridian and on ends that must be met.
 */
#include "BoundingPlaneCurves.h"

#include <gtest/gtest.h>

using namespace BoundingPlaneCurves;

namespace {
struct Plate : ForwardTransformation {
  Vector2 operator()(const SphericalCycle& p) const override { return Vector2(p.lambda, p.phi); }
};
const Plate plate;
}  // namespace

// An eastward span lies above 0 and up to a whole turn, a westward one mirrors it, and equal ends
// mean the whole turn. From 3 to -3 east is 2 pi - 6 = 0.283. From 0 west to seven turns plus 1,
// the turns drop out and 1 - 2 pi = -5.283 remains.
TEST(BoundingPlaneCurvesTest, ParallelSpans) {
  struct Case {
    double from, to;
    Directions d;
    double span;
  } cases[] = {
      {-vrm::pi, vrm::pi, East, vrm::twoPi}, {vrm::pi, -vrm::pi, West, -vrm::twoPi},
      {1, 1, East, vrm::twoPi},              {1, 2, West, 1 - vrm::twoPi},
      {3, -3, East, -3 + vrm::twoPi - 3},    {0, 7 * vrm::twoPi + 1, West, 1 - vrm::twoPi},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Parallel(&plate, 0, c.from, c.to, c.d).Span(), c.span, 1e-14) << c.from << " " << c.to;
  // An enormous longitude is reduced in one step rather than turn by turn.
  EXPECT_LE(Parallel(&plate, 0, 0, 1e300, West).Span(), 0);
  // Non-finite longitudes end at once with NaN.
  EXPECT_TRUE(std::isnan(Parallel(&plate, 0, 0, vrm::Infinity, East).Span()));
  EXPECT_TRUE(std::isnan(Parallel(&plate, 0, -vrm::Infinity, 1, West).Span()));
}

TEST(BoundingPlaneCurvesTest, ParallelAndMeridianPoints) {
  const auto east = NewParallel(&plate, vrm::Latitude(0.5), vrm::Longitude(3), vrm::Longitude(-3), East);
  EXPECT_EQ(east->F(UnitParameter(1)).x, -3);
  // The span is 0.2832, so three quarters along is 3.2124, past pi, and comes back as -3.0708.
  EXPECT_NEAR(east->F(UnitParameter(0.75)).x, 3 + 0.75 * (vrm::twoPi - 6) - vrm::twoPi, 1e-15);
  EXPECT_NEAR(east->F(UnitParameter(0.75)).x, -3.0708, 1e-4);
  const auto whole = NewParallel(&plate, vrm::Latitude(0.5), vrm::Longitude(-vrm::pi), vrm::Longitude(vrm::pi), East);
  // A whole circle ends at pi, not at the equivalent -pi, so its two ends stay apart on the map.
  EXPECT_EQ(whole->F(UnitParameter(1)).x, vrm::pi);
  EXPECT_DOUBLE_EQ(whole->F(UnitParameter(0.75)).x, vrm::piHalf);
  const auto meridian =
      NewMeridian(&plate, vrm::Longitude(0.25), vrm::Latitude(-vrm::piHalf), vrm::Latitude(vrm::piHalf));
  EXPECT_EQ(meridian->F(UnitParameter(1)), Vector2(0.25, vrm::piHalf));
  EXPECT_EQ(meridian->F(UnitParameter(0)), Vector2(0.25, -vrm::piHalf));
}

TEST(BoundingPlaneCurvesTest, TransformedParallelMeetsItsEnd) {
  struct Identity : SphericalTransform {
    SphericalCycle operator()(const SphericalCycle& p) const override { return p; }
  };
  const TransformedParallel p(&plate, 0, 0.1, 0.1 + 1e-9, East, std::make_shared<Identity>());
  // Compared exactly: ends 1e-9 apart lose digits in a subtraction, and start plus span must still
  // land on the end.
  EXPECT_EQ(0.1 + p.Span(), 0.1 + 1e-9);
  EXPECT_NEAR(NewTransformedMeridian(&plate, vrm::Longitude(1), vrm::Latitude(0), vrm::Latitude(1),
                                     std::make_shared<Identity>())
                  ->F(UnitParameter(0.5))
                  .y,
              0.5, 1e-15);
}

TEST(BoundingPlaneCurvesTest, FindDirection) {
  // East means that going east from the start meets the middle point before the end. From 3, the
  // points -3 and -2 unwrap to 3.283 and 4.283, so east. Coinciding or non-finite longitudes give
  // West.
  struct Case {
    double from, via, to;
    Directions d;
  } cases[] = {
      {0, 1, 2, East}, {0, 2, 1, West}, {3, -3, -2, East}, {1, 1, 1, West}, {0, vrm::Infinity, 1, West},
      {0, 1, vrm::Nan, West},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindDirection(vrm::Longitude(c.from), vrm::Longitude(c.via), vrm::Longitude(c.to)), c.d)
        << c.from << " " << c.via << " " << c.to;
}

TEST(BoundingPlaneCurvesTest, GreatCircleEndsHaveCycleZero) {
  struct CycleCheck : ForwardTransformation {
    Vector2 operator()(const SphericalCycle& p) const override {
      // A cycle other than 0 gives NaN, which fails EXPECT_NEAR, so the ends given with cycles 3
      // and -1 must come out with cycle 0.
      return p.cycle == 0 ? Vector2(p.lambda, p.phi) : Vector2();
    }
  } f;
  const auto g = NewGreatCirclePath(&f, SphericalCycle(0.1, 0.2, 0, 3), SphericalCycle(0.5, 1.0, 0, -1));
  EXPECT_NEAR(g->F(UnitParameter(0)).x, 0.2, 1e-12);
  EXPECT_NEAR(g->F(UnitParameter(0)).y, 0.1, 1e-12);
  EXPECT_NEAR(g->F(UnitParameter(1)).x, 1.0, 1e-12);
  EXPECT_NEAR(g->F(UnitParameter(1)).y, 0.5, 1e-12);
  const auto s = NewSmallCirclePath(&f, SphericalCycle(0, 0), SphericalCycle(0.1, 0.5), SphericalCycle(0, 1));
  EXPECT_NEAR(s->F(UnitParameter(1)).x, 1, 1e-9);
}
