/*
 * Checks the raster that classifies each pixel of a cropped or whole map area, and the conversions
 * between pixels and plane points. States come from a factory given two plate carrée projections
 * and an optional transform, so plane coordinates can be read as radians of longitude and
 * latitude. Pixel codes are looked up through the same point-to-pixel conversion that the second
 * test checks by itself.
 */
#include "RangeState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>

#include "IRangeMap.h"
#include "RangeStateFixtures.h"
#include "SphericalTransform.h"

namespace {

// Turns every point a quarter east, counting its calls.
class QuarterTurn : public SphericalTransform {
 public:
  SphericalCycle operator()(const SphericalCycle& p) const override {
    ++calls;
    SphericalCycle r(p);
    // The remainder keeps longitude within half a turn of zero: 170° plus 90° gives 260°, which
    // becomes -100°.
    r.lambda = std::remainder(p.lambda + vrm::piHalf, vrm::twoPi);
    return r;
  }
  // Mutable because the call operator is const, and atomic so the count stays right if several
  // threads transform points.
  mutable std::atomic<int> calls{0};
};

// Codes are stored row by row. A point off the raster would quietly read column or row 0, so
// callers should pass points inside it.
unsigned char CodeAt(const IRangeState& state, const std::vector<unsigned char>& codes, const Vector2& plane) {
  const IRangeMap::PixelIndex p = state.WtoP(plane);
  return codes[std::size_t(p.y) * state.PixelsWide() + p.x];
}

}  // namespace

TEST(RangeState, CodesTellTheMapFromTheRestOfTheWorld) {
  const auto turn = std::make_shared<QuarterTurn>();
  const auto factory = NewRangeStateFactory(RegisteredPlateCarree(), RegisteredPlateCarree(), turn);
  const auto fixed = factory->NewRangeState(64, PreviewBox(), 0, Rect2());
  EXPECT_EQ(turn->calls, 0);  // policy 0 leaves the transform alone
  ASSERT_EQ(fixed->PixelsWide(), 64u);
  std::vector<unsigned char> codes;
  fixed->GetPixels(codes);
  ASSERT_EQ(codes.size(), 64u * 64u);
  EXPECT_EQ(CodeAt(*fixed, codes, Vector2(0, 0)), 2);
  EXPECT_EQ(CodeAt(*fixed, codes, Vector2(0.8, 0.3)), 2);
  // Masking with 3 compares the low two bits and leaves the higher ones unchecked.
  EXPECT_EQ(CodeAt(*fixed, codes, Vector2(0, 0.9)) & 3, 1);  // 52°N: outside the box

  // Under policy 1 the box moves with the projection centre: 30°E to 150°E.
  const auto moving = factory->NewRangeState(64, PreviewBox(), 1, Rect2());
  EXPECT_GT(turn->calls, 0);
  moving->GetPixels(codes);
  EXPECT_EQ(CodeAt(*moving, codes, Vector2(1.5, 0)), 2);
  EXPECT_NE(CodeAt(*moving, codes, Vector2(0, 0)) & 3, 2);
}

TEST(RangeState, PixelsAndPlanePoints) {
  const auto factory = NewRangeStateFactory(RegisteredPlateCarree(), RegisteredPlateCarree(), nullptr);
  // The crop rectangle reaches the projections: the raster spans it.
  const auto cropped = factory->NewRangeState(40, PreviewBox(), 0, Rect2(-0.5, 0.5, 0.5, -0.5));
  // The rectangle is 1 wide over 40 pixels, so a step is 0.025 and the first pixel's centre lies
  // near -0.4875. Row 0 is at the top, with y falling as rows grow.
  const double step = 1.0 / 40;
  EXPECT_NEAR(cropped->PtoW(0, 0).x, -0.5 + step / 2, step);
  EXPECT_NEAR(cropped->PtoW(0, 0).y, 0.5 - step / 2, step);
  EXPECT_NEAR(cropped->PtoW(39, 39).x, 0.5 - step / 2, step);
  EXPECT_NEAR(cropped->PtoW(39, 39).y, -0.5 + step / 2, step);
  std::vector<unsigned char> codes;
  cropped->GetPixels(codes);
  for (unsigned char c : codes) EXPECT_TRUE(c == 2 || c == 3);  // the box holds the whole rectangle

  // Without cropping the raster holds the whole box.
  const auto whole = factory->NewRangeState(40, PreviewBox(), 0, Rect2());
  whole->GetPixels(codes);
  for (const Vector2& corner : {Vector2(-0.9, -0.4), Vector2(-0.9, 0.4), Vector2(0.9, -0.4), Vector2(0.9, 0.4)}) {
    const IRangeMap::PixelIndex p = whole->WtoP(corner);
    // Off-raster coordinates turn into 0, so strictly positive indices show that the corner really
    // landed on the raster.
    EXPECT_TRUE(p.x > 0 && p.y > 0) << corner.x << " " << corner.y;
    EXPECT_EQ(codes[p.y * 40 + p.x], 2) << corner.x << " " << corner.y;
  }

  // Plane points go to the nearest pixel; coordinates off the raster become 0.
  const struct {
    double dx, dy;
  } nudges[] = {{0, 0}, {0.45, 0}, {-0.45, 0.45}, {0, -0.45}};
  for (const auto& n : nudges) {
    const Vector2 p = cropped->PtoW(12, 30), q = cropped->PtoW(13, 31);
    // The nudge is a fraction of the distance to the diagonal neighbour; 0.45 stays short of the
    // halfway point where rounding would pick another pixel.
    const Vector2 nudged(p.x + n.dx * (q.x - p.x), p.y + n.dy * (q.y - p.y));
    EXPECT_EQ(cropped->WtoP(nudged), (IRangeMap::PixelIndex{12, 30})) << n.dx << " " << n.dy;
  }
  // Each axis is handled separately: x = 5 lies beyond the right edge yet gives column 0, not 39,
  // while row 7 survives.
  EXPECT_EQ(cropped->WtoP(Vector2(5, cropped->PtoW(3, 7).y)), (IRangeMap::PixelIndex{0, 7}));
  EXPECT_EQ(cropped->WtoP(Vector2(cropped->PtoW(3, 7).x, -5)), (IRangeMap::PixelIndex{3, 0}));
  EXPECT_EQ(cropped->WtoP(Vector2(vrm::Nan, vrm::Nan)), (IRangeMap::PixelIndex{0, 0}));
}

TEST(RangeState, ABoundaryWithoutInteriorIsAnError) {
  const auto factory = NewRangeStateFactory(RegisteredPlateCarree(), RegisteredPlateCarree(), nullptr);
  try {
    // The crop rectangle lies east of the box.
    factory->NewRangeState(32, PreviewBox(), 0, Rect2(1.2, 0.1, 1.3, 0));
    ADD_FAILURE() << "no error";
  } catch (const IRangeMap::Error& e) {
    EXPECT_EQ(std::string(e.what()), "IRangeMapError: Can't find map interior");
  }
  // The markup is cut off before its tag closes. Building the path spec happens inside the macro,
  // so an exception from there or from the factory satisfies the check.
  EXPECT_THROW(factory->NewRangeState(32, std::make_shared<XMLUserPathSpec>(UTF8String("<boundary")), 0, Rect2()),
               std::exception);
}
