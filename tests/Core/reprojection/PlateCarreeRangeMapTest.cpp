/*
 * Checks the plate carrée range map, whose extent is a latitude and longitude rectangle, so its
 * classes and coverage can be computed directly. Each test builds a map from north, west, south,
 * east and a scaling matrix, then compares raster size, lookups, coverage fractions or matrices
 * with values worked out from that scale. Lookups by pixel and by user point are checked against
 * each other as well. Coordinates in user space have y pointing up, while pixel rows count
 * downwards from the top.
 */
#include "PlateCarreeRangeMap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FullProjection.h"

using IRangeMap::NewPlateCarreeRangeMap;
using IRangeMap::PlateCarreeRangeMap;
using IRegionMap::Terior;

namespace {

// Radians per degree; the factory takes its angles in radians.
constexpr double kDeg = vrm::pi / 180;

// The cast to a reference throws if the factory returned another kind of map. The result refers
// into the map, so the shared pointer must outlive it.
const PlateCarreeRangeMap& PC(const std::shared_ptr<IRangeMap::Class>& m) {
  return dynamic_cast<const PlateCarreeRangeMap&>(*m);
}

}  // namespace

TEST(PlateCarreeRangeMap, WholeWorldExtent) {
  // At 1800 / pi pixels per radian a full turn is 3600 pixels and pole to pole is 1800, so the
  // extent falls on whole pixels.
  const double s = 1800 / vrm::pi;
  auto map = NewPlateCarreeRangeMap(vrm::piHalf, -vrm::pi, -vrm::piHalf, vrm::pi, GraphicsMatrix(s, 0, 0, s, 0, 0));
  EXPECT_DOUBLE_EQ(PC(map).NorthWest().x, -vrm::pi * s);
  EXPECT_DOUBLE_EQ(PC(map).NorthWest().y, vrm::pi * s / 2);
  EXPECT_DOUBLE_EQ(PC(map).SouthEast().x, vrm::pi * s);
  EXPECT_DOUBLE_EQ(PC(map).SouthEast().y, -vrm::pi * s / 2);
  EXPECT_EQ(map->Width(), 3600u);
  EXPECT_EQ(map->Height(), 1800u);
  EXPECT_EQ(PC(map).CentralLongitude(), 0);
  // Left and Top are the centre of pixel (0, 0), half a pixel in from the outer corner at (-1800,
  // 1800 / 2).
  EXPECT_EQ(map->Left(), -1799.5);
  EXPECT_EQ(map->Top(), 899.5);

  // West and east both -pi are the whole world too.
  auto same = NewPlateCarreeRangeMap(vrm::piHalf, -vrm::pi, -vrm::piHalf, -vrm::pi, GraphicsMatrix(s, 0, 0, s, 0, 0));
  EXPECT_EQ(same->Width(), 3600u);
}

TEST(PlateCarreeRangeMap, ExtentAcrossTheAntimeridian) {
  // East is numerically less than west, so the extent runs 20 degrees across the antimeridian.
  // Measured from the central longitude of -10 degrees, west lies at -180 and east at -160, which
  // leaves the rectangle in one piece.
  auto map = NewPlateCarreeRangeMap(10 * kDeg, 170 * kDeg, -10 * kDeg, -170 * kDeg, GraphicsMatrix());
  EXPECT_NEAR(PC(map).CentralLongitude(), -10 * kDeg, 1e-15);
  EXPECT_NEAR(PC(map).SouthEast().x, -160 * kDeg, 1e-15);
}

TEST(PlateCarreeRangeMap, IncoherentExtents) {
  struct Case {
    double north, west, south, east;
  } cases[] = {
      {0.3, 0, 0.3, 1},                   // south equal to north
      {0.3, vrm::Nan, 0, 1},              // NaN west
      {0.3, 0, 0, vrm::Nan},              // NaN east
      {vrm::Nan, 0, 0, 1},
      {2.0, 0, 0, 1},                     // north beyond the pole
      {0.3, 0, -2.0, 1},                  // south beyond the pole
  };
  for (const Case& c : cases) {
    try {
      NewPlateCarreeRangeMap(c.north, c.west, c.south, c.east, GraphicsMatrix());
      // Reached when the factory accepts the extent, which would otherwise pass unnoticed because
      // nothing was thrown.
      ADD_FAILURE() << c.north << " " << c.south;
    } catch (const IRangeMap::Error& e) {
      EXPECT_STREQ(e.what(), "IRangeMapError: The supplied boundary is incoherent");
    }
  }
}

TEST(PlateCarreeRangeMap, UserQueries) {
  // 10 pixels per radian, north 1, south -1, west -pi, east pi.
  auto map = NewPlateCarreeRangeMap(1, -vrm::pi, -1, vrm::pi, GraphicsMatrix(10, 0, 0, 10, 0, 0));
  auto ctx = map->NewContext();
  const Vector2 p1 = PC(map).NorthWest();
  // The border belongs to the extent: its corner is interior, and a point 1e-9 further left is
  // already exterior.
  EXPECT_EQ(map->GetTerior(p1), Terior::Interior);
  EXPECT_EQ(map->GetTerior(Vector2(p1.x - 1e-9, 0)), Terior::Exterior);
  EXPECT_EQ(map->GetTerior(Vector2(vrm::Nan, 0)), Terior::Exterior);
  SphericalCycle where(7, 7, 3, 2);
  EXPECT_TRUE(map->Inside(*ctx, p1, &where));
  EXPECT_DOUBLE_EQ(where.phi, 1);
  EXPECT_DOUBLE_EQ(where.lambda, -vrm::pi);
  EXPECT_EQ(where.height, 3);  // height and cycle are not written
  where = SphericalCycle(7, 7);
  // North is at user y 10, so 10.5 is outside. On failure this map leaves the position as it was,
  // instead of filling it with NaN.
  EXPECT_FALSE(map->Inside(*ctx, Vector2(0, 10.5), &where));
  EXPECT_EQ(where.phi, 7);
  EXPECT_EQ(where.lambda, 7);

  // A point left of the raster writes a negative x.
  unsigned x = 0, y = 0;
  // The indices are written even though the answer is false; the negative column wraps to a large
  // unsigned value.
  EXPECT_FALSE(map->UserToPixel(*ctx, Vector2(map->Left() - 3, map->Top()), x, y));
  EXPECT_EQ(int32_t(x), -3);
  EXPECT_EQ(y, 0u);
  // Both offsets are ties and go to the even index: column 2.5 becomes 2 and row 3.5 becomes 4.
  EXPECT_TRUE(map->UserToPixel(*ctx, Vector2(map->Left() + 2.5, map->Top() - 3.5), x, y));
  EXPECT_EQ(x, 2u);
  EXPECT_EQ(y, 4u);
}

TEST(PlateCarreeRangeMap, PixelFractions) {
  // P1 = (-31.4159..., 2.5), P2 = (31.4159..., -2.5) at 10 pixels per radian with north 0.25.
  auto map = NewPlateCarreeRangeMap(0.25, -vrm::pi, -0.25, vrm::pi, GraphicsMatrix(10, 0, 0, 10, 0, 0));
  // The extent's corner rounded outwards to whole user pixels: -31.4159 becomes -32 and 2.5
  // becomes 3. This gives the 64 by 6 raster.
  const double X0 = -32, Y0 = 3;
  EXPECT_EQ(map->Width(), 64u);
  EXPECT_EQ(map->Height(), 6u);
  EXPECT_EQ(map->PixelFraction(Vector2(X0 + 1, Y0 - 1)), 1);  // on the inner box border
  EXPECT_EQ(map->PixelFraction(Vector2(0, 0)), 1);
  EXPECT_EQ(map->PixelFraction(Vector2(X0, 0)), 0);  // the outer box is open
  // The share of the outermost column and row that the extent covers: -31 + 31.4159 is about
  // 0.416, and 2.5 - 2 is 0.5. A corner pixel gets the product, about 0.208.
  const double column = (X0 + 1) + vrm::pi * 10, row = 2.5 - (Y0 - 1);
  EXPECT_DOUBLE_EQ(map->PixelFraction(Vector2(X0 + 0.5, 0)), column);
  EXPECT_DOUBLE_EQ(map->PixelFraction(Vector2(X0 + 0.5, Y0 - 0.5)), column * row);
  EXPECT_DOUBLE_EQ(map->PixelFraction(0u, 0u), column * row);
  // The extent is symmetric about the origin, so the opposite corner has the same coverage.
  EXPECT_DOUBLE_EQ(map->PixelFraction(63u, 5u), column * row);
  EXPECT_EQ(map->PixelFraction(5u, 2u), 1);
  // Column 64 is one past the last, and nothing there is covered.
  EXPECT_EQ(map->PixelFraction(64u, 2u), 0);
  EXPECT_TRUE(map->Edge(0u, 3u));
  EXPECT_FALSE(map->Edge(1u, 3u));
  EXPECT_TRUE(map->Edge(Vector2(X0 + 0.5, 0)));
  EXPECT_FALSE(map->Edge(Vector2(0, 0)));
}

TEST(PlateCarreeRangeMap, PixelAndUserFormsAgreeOffCentre) {
  // An extent away from the user origin at 57 pixels per radian.
  auto map = NewPlateCarreeRangeMap(0.6, 0.2, 0.1, 0.9, GraphicsMatrix(57, 0, 0, 57, 0, 0));
  auto ctx = map->NewContext();
  ASSERT_GT(map->Width(), 10u);
  // Both loops run one step past the grid on purpose, so the failing case of PixelToUser is
  // covered too.
  for (unsigned y = 0; y <= map->Height(); ++y)
    for (unsigned x = 0; x <= map->Width(); ++x) {
      Vector2 user;
      const bool inGrid = map->PixelToUser(*ctx, x, y, user);
      const Terior byUser = map->GetTerior(user), byPixel = map->GetTerior(x, y);
      if (!inGrid) {
        EXPECT_EQ(byPixel, Terior::Exterior);
        continue;
      }
      // Compares just whether each form says interior; the two need not agree on how they name the
      // other pixels.
      EXPECT_EQ(byPixel == Terior::Interior, byUser == Terior::Interior) << x << "," << y;
      SphericalCycle a, b;
      EXPECT_TRUE(map->Inside(*ctx, x, y, &a, false));
      // The pixel form must succeed throughout the grid, whereas the user form may refuse a
      // centre. Positions are compared where both answer, and there they must lie within the
      // extent.
      if (map->Inside(*ctx, user, &b)) {
        EXPECT_DOUBLE_EQ(a.phi, b.phi);
        EXPECT_DOUBLE_EQ(a.lambda, b.lambda);
        EXPECT_GE(a.phi, 0.1);
        EXPECT_LE(a.phi, 0.6);
        EXPECT_GE(a.lambda, 0.2);
        EXPECT_LE(a.lambda, 0.9);
      }
    }
}

TEST(PlateCarreeRangeMap, MatricesAndContexts) {
  auto map = NewPlateCarreeRangeMap(1, -vrm::pi, -1, vrm::pi, GraphicsMatrix(2, 0, 0, 2, 0, 0));
  using K = IRangeMap::MatrixKind;
  // Plane (-pi, 1) is the outer corner of pixel (0, 0).
  const Vector2 d = map->GetMatrix(K::PlaneToDevice, false).Apply(Vector2(-vrm::pi, 1));
  // Pixel centres have whole device coordinates, so the outer corner of pixel (0, 0) is half a
  // pixel before zero on both axes.
  EXPECT_NEAR(d.x, -0.5, 1e-12);
  EXPECT_NEAR(d.y, -0.5, 1e-12);
  // The reverse direction gives that corner in user space: plane (-pi, 1) scaled by 2.
  const Vector2 u = map->GetMatrix(K::UserToDevice, true).Apply(Vector2(-0.5, -0.5));
  EXPECT_NEAR(u.x, -2 * vrm::pi, 1e-12);
  EXPECT_NEAR(u.y, 2, 1e-12);
  EXPECT_EQ(map->GetMatrix(K(5), true), GraphicsMatrix());
  // The context's projection is the registered plate carrée on the authalic sphere.
  auto ctx = map->NewContext();
  const auto boundary = ctx->GetBoundaryProjection();
  ASSERT_NE(boundary, nullptr);
  EXPECT_EQ(boundary, ctx->GetContentProjection());
  // Takes latitude 0.5 and longitude 1.0 and returns them as plane y and x, so a radius of 1 is in
  // use.
  const Vector2 plane = (*boundary)(SphericalCycle(0.5, 1.0), false);
  EXPECT_NEAR(plane.x, 1.0, 1e-12);
  EXPECT_NEAR(plane.y, 0.5, 1e-12);
  // Nonzero start values prove that all four margins are really written.
  unsigned l = 9, t = 9, r = 9, b = 9;
  map->Margins(l, t, r, b);
  EXPECT_EQ(l + t + r + b, 0u);
}
