/*
 * Builds range maps through the constructors and factories and checks their pixel classes, sizes,
 * margins, grid alignment, limits, cancellation and contexts. The helpers supply projections and
 * latitude/longitude boxes, plus two projection classes that misbehave on purpose: one raises the
 * cancel flag in mid-build, the other reports a larger outline at every request. ExpectPixelsAgree
 * works out a raster's classes again from the inverse and forward projections, pixel by pixel.
 * BuildAndDigest reduces two maps to hashes, so that builds under different loads of the thread
 * pool can be compared bit for bit.
 */
#include "RangeMaps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AspectList.h"
#include "Datum.h"
#include "Fnv1a.h"
#include "FullProjection.h"
#include "IPlanePath.h"
#include "Mercator.h"
#include "ParametricCurve.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"
#include "SameBits.h"
#include "SettingsFiles.h"
#include "ThreadStuff.h"
#include "UserPath.h"

using IRegionMap::Terior;
using IRangeMap::FinitizedRangeMap;
using IRangeMap::FreeRangeMap;

namespace {

// The same datum object goes to the projections and to the full projections that wrap them, so
// both sides work on one sphere.
const std::shared_ptr<const Datum> kSphere = std::make_shared<Datum>(DefaultSphericalDatum());

std::shared_ptr<IFullProjection> FromFactory(const ProjectionFactoryPtr& factory) {
  const ProjectionCenter centre = factory->DefaultCenter();
  return NewFullProjection(factory->New(kSphere, centre, centre, factory->GetDefaultParameters()), kSphere);
}

std::shared_ptr<IFullProjection> PlateCarree() {
  return FromFactory(GetProjectionByName(UTF8String("plate carrée"))->Aspects()->Nth(0));
}

std::shared_ptr<IFullProjection> Mercator() {
  // Built on the first call and kept until the program ends, so the factories taken from it here
  // cannot outlast it.
  static const MercatorDescriptor descriptor;
  return FromFactory(descriptor.Aspects()->Nth(0));
}

// The cylindric equal-area of the unit sphere with its standard parallel at the equator.
class CylindricEqualArea : public Projection {
 public:
  CylindricEqualArea()
      : Projection(kSphere, ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)),
                   ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)), nullptr,
                   ProjectionTraitsSet(ProjectionTraits::HasInverse).Add(ProjectionTraits::IsAuthalic)) {
    // While this constructor runs, the virtual call reaches this class's own override; a call from
    // the base constructor could not.
    SetBoundariesImpl();
  }

 protected:
  // Equal area follows from y = sin(phi): a strip of height d(phi) has area cos(phi) d(phi) per
  // radian of longitude, which is exactly dy. Latitude 30 degrees lands at y = 0.5.
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!InStandardGeographicRange(p)) return Vector2();
    return Vector2(p.lambda, std::sin(p.phi));
  }
  SphericalCycle FImpl(const Vector2& p) const override {
    // The test is written as a negated "within limits" so that NaN is refused too: a comparison
    // with NaN is false, and the negation makes it true. It also keeps asin within its domain of
    // -1 to 1.
    if (!(std::fabs(p.y) <= 1 && std::fabs(p.x) <= vrm::pi)) return SphericalCycle();
    return SphericalCycle(std::asin(p.y), p.x);
  }
  void SetBoundariesImpl() override { SetBounds(GetCylindricPath(this)); }
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<CylindricEqualArea>(*this); }
};

std::shared_ptr<IFullProjection> EqualArea() {
  return NewFullProjection(std::make_shared<CylindricEqualArea>(), kSphere);
}

// Takes radians in the order south, west, north, east. Box(-1.35, -3, 1.35, 3) reaches about 77
// degrees north and south and 172 degrees east and west.
std::shared_ptr<UserPath> Box(double south, double west, double north, double east) {
  return TrapezoidalBoundary(vrm::Latitude(south), vrm::Longitude(west), vrm::Latitude(north), vrm::Longitude(east));
}

GraphicsMatrix Scale(double s) { return GraphicsMatrix(s, 0, 0, s, 0, 0); }

double Distance(const Vector2& a, const Vector2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A full projection that sets the current thread's cancel flag at its n-th forward call.
class CancellingProjection : public FullProjection {
 public:
  CancellingProjection(std::shared_ptr<IProjection> p, volatile bool* flag, int n)
      : FullProjection(std::move(p), kSphere), fFlag(flag), fLeft(n) {}
  using FullProjection::operator();
  // Declaring this overload would hide the inverse one of the base class, hence the using
  // declaration above it. The call still returns its normal value after raising the flag; stopping
  // is left to the code that polls the flag.
  Vector2 operator()(const SphericalCycle& p) const override {
    // True at one call: with n = 1 the first, with n = 400 the 400th. Later calls take the counter
    // below zero and leave the flag alone, so a test can reset it.
    if (--fLeft == 0) write_cancel_flag(fFlag, true);
    return FullProjection::operator()(p);
  }

 private:
  // Not owned: the flag has to outlive the projection.
  volatile bool* fFlag;
  // Mutable because the forward call is const, and atomic so that calls from several threads still
  // count down one by one.
  mutable std::atomic<int> fLeft;
};

// A projection of the whole plane whose outline grows by half at every request.
class GrowingOutline : public FullProjection {
 public:
  // The plate carrée merely satisfies the base class; the mapping in both directions and the
  // outline are replaced below.
  GrowingOutline() : FullProjection(PlateCarree()->Get(), kSphere) {}
  // Counts the outline requests made to this object. A clone copies the count reached so far and
  // then keeps its own, so requests to clones do not show up here.
  mutable int requests = 0;
  using FullProjection::operator();
  // Scaled to the size the outline reaches, where the inverse is still well conditioned.
  static constexpr double kScale = 1e11;
  // Longitudes near pi and latitudes near pi/2 go towards infinity, so the sphere fills the plane.
  // Longitude pi/2 gives x = kScale * tan(pi/4) = 1e11.
  Vector2 operator()(const SphericalCycle& s) const override {
    return Vector2(kScale * std::tan(s.lambda / 2), kScale * std::tan(s.phi));
  }
  // Undoes the tangents; atan accepts any finite number, so every finite plane point has a
  // position, however large the outline has become.
  SphericalCycle operator()(const Vector2& p) const override {
    return SphericalCycle(std::atan(p.y / kScale), 2 * std::atan(p.x / kScale));
  }

 protected:
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<GrowingOutline>(*this); }
  PlanePathListPtr GetBoundsImpl() const override {
    // Incremented before use: the first request gives a half side of 1.5, the second 2.25 and the
    // 64th about 1.9e11, which is why kScale has that order of size.
    const double k = std::pow(1.5, ++requests);
    auto path = IPlanePath::NewWritable();
    // The fifth corner repeats the first, so the four segments drawn from consecutive pairs close
    // the square.
    const Vector2 c[5] = {{-k, -k}, {-k, k}, {k, k}, {k, -k}, {-k, -k}};
    for (int i = 0; i < 4; ++i) path->Add(NewLine(c[i], c[i + 1]));
    path->EndPath();
    return IPlanePath::ConvertToReadable(
        std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path));
  }
};

// The plane point of a pixel centre, through a finitized map's compression where it has one.
Vector2 PixelPlane(const IRangeMap::Class& map, unsigned x, unsigned y) {
  // Crop maps implement IFinitized as well, so they take this branch along with the compressed
  // ones.
  if (auto f = dynamic_cast<const IRangeMap::IFinitized*>(&map)) return f->TransformPtoW(x, y);
  // With true as its second argument GetMatrix gives the inverse, here device to plane. Whole
  // device coordinates are pixel centres, so x and y go in unchanged.
  return map.GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, true).Apply(Vector2(x, y));
}

// Every interior pixel's centre shows a point of the region, no exterior pixel's centre does,
// and a pixel that disagrees touches an edge pixel.
void ExpectPixelsAgree(const IRangeMap::Class& map, IFullProjection& projection, const UserPath& boundary,
                       const std::string& what) {
  // Pixels per plane unit, used to express the round-trip error in pixels. It is read from one
  // matrix entry, so this helper expects an equal scale on both axes and no rotation.
  const double scale = map.GetMatrix(IRangeMap::MatrixKind::User, false).a;
  unsigned interior = 0, exterior = 0, wrong = 0;
  const unsigned w = map.Width(), h = map.Height();
  auto nearEdge = [&](unsigned x, unsigned y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        // Widened to signed 64 bits before the offset is added: at x = 0 the left neighbour
        // becomes -1 and fails the range test, where unsigned arithmetic would wrap to a huge
        // column.
        const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
        if (nx >= 0 && ny >= 0 && nx < w && ny < h && map.GetTerior(unsigned(nx), unsigned(ny)) == Terior::Edge)
          return true;
      }
    return false;
  };
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      const Terior t = map.GetTerior(x, y);
      // Edge pixels may show either side, so they are neither judged nor counted in the totals
      // below.
      if (t == Terior::Edge) continue;
      const Vector2 p = PixelPlane(map, x, y);
      const SphericalCycle s = projection(p);
      // An inverse can give a valid position even for a plane point outside the map, for instance
      // by wrapping the longitude. Projecting the position forward again exposes this: it has to
      // return to the same point within a millionth of a pixel. A NaN distance fails the
      // comparison and counts as not shown.
      const bool shows =
          IRangeMap::ValidPoint(s) && boundary.Inside(s) && Distance(projection(s), p) * scale < 1e-6;
      (t == Terior::Interior ? interior : exterior)++;
      if (shows != (t == Terior::Interior)) {
        ++wrong;
        EXPECT_TRUE(nearEdge(x, y)) << what << ": pixel " << x << ", " << y << " is " << int(t);
      }
    }
  // Without this, a map that lost its whole interior could pass on its exterior pixels alone.
  EXPECT_GT(interior, 0u) << what;
  // At most one classed pixel in a hundred may disagree, rounded down: 5050 pixels allow 50, and
  // fewer than 100 allow none.
  EXPECT_LE(wrong, (interior + exterior) / 100) << what;
}

// A digest of a map's size, margins, classes and extents, down to the bits.
uint64_t MapDigest(const IRangeMap::Class& map) {
  // The first two entries are width and height; the four margins fill the rest, so the whole array
  // is set before its bytes are hashed.
  unsigned numbers[6] = {map.Width(), map.Height()};
  map.Margins(numbers[2], numbers[3], numbers[4], numbers[5]);
  Fnv1a digest;
  digest.Add(numbers, sizeof numbers);
  for (unsigned y = 0; y < map.Height(); ++y)
    for (unsigned x = 0; x < map.Width(); ++x) digest.Add(uint8_t(map.GetTerior(x, y)));
  Vector2 corners[2];
  if (auto* free = dynamic_cast<const FreeRangeMap*>(&map)) corners[0] = free->Low(), corners[1] = free->High();
  if (auto* finitized = dynamic_cast<const FinitizedRangeMap*>(&map)) finitized->Dimensions(corners[0], corners[1]);
  // Hashes the raw bytes of the doubles, so a difference in the last bit of an extent changes the
  // digest even when every pixel class is the same.
  digest.Add(corners, sizeof corners);
  return digest.h;
}

// A sinusoidal world map's free range map and a finitized Mercator band.
std::pair<uint64_t, uint64_t> BuildAndDigest() {
  const auto sinusoidal = FromFactory(GetProjectionByName(UTF8String("sinusoidal"))->Aspects()->Nth(0));
  Vector2 low, high;
  // At 111.5 pixels per radian the equator's 2 pi spans about 701 pixels before margins, which
  // gives the build a raster of some size to share out.
  const auto free = MapDimensionsAndRangeMap(sinusoidal, sinusoidal, GlobalBoundary(), Matrix22(111.5, 0, 0, 111.5),
                                             nullptr, low, high, nullptr, nullptr, nullptr);
  const auto mercator = Mercator();
  const FinitizedRangeMap finitized(mercator, mercator, Box(-1.35, -3, 1.35, 3), 301);
  return {MapDigest(*free), MapDigest(finitized)};
}

}  // namespace

TEST(FinitizedRangeMap, CompressionFrameAndWholeMapQuery) {
  // At s = 50 this box's edges have a half-diagonal of about 94 pixels, between 0.9 R and R:
  // the frame search keeps its first frame.
  const auto pc = PlateCarree();
  const FinitizedRangeMap map(pc, pc, Box(-1.3, -1.3, 1.3, 1.3), 402);
  // The raster holds the compressed disc of radius 2R and a margin of one pixel on each side: 402
  // = 4 * 100 + 2.
  EXPECT_EQ(map.Radius(), 100);
  EXPECT_EQ(map.GetMatrix(IRangeMap::MatrixKind::User, false).a, 50);
  EXPECT_EQ(map.Width(), 402u);
  EXPECT_EQ(map.MapDiameter(), 402u);

  const double R = 100;
  // Within R a point stays where it is. Beyond it the expected radii fit 2R - R * R / r: at r =
  // 200 that is 200 - 50 = 150, and at 1e300 it is 200 to within rounding.
  const struct {
    double in, finitized;
  } radii[] = {{0, 0}, {50, 50}, {R, R}, {2 * R, 1.5 * R}, {1e300, 2 * R}};
  for (const auto& r : radii)
    for (double angle : {0.0, 0.7, 2.5}) {
      const Vector2 u(r.in * std::cos(angle), r.in * std::sin(angle));
      const Vector2 f = map.Finitize(u);
      EXPECT_NEAR(std::hypot(f.x, f.y), r.finitized, 1e-9 * R) << r.in;
      // The 1e300 row cannot be taken back: its compressed radius has rounded to 2R, which stands
      // for infinity.
      if (r.in <= 2 * R) {
        EXPECT_NEAR(std::hypot(map.Unfinitize(f).x, map.Unfinitize(f).y), r.in, 1e-9 * R);
      }
    }
  // The circle of radius 2R is infinity. The direction's zero x component times infinity gives
  // NaN, while y keeps its sign; a point beyond 2R, as in the last check, is infinite as well.
  const Vector2 atInfinity = map.Unfinitize(Vector2(0, 2 * R));
  EXPECT_TRUE(std::isnan(atInfinity.x));
  EXPECT_EQ(atInfinity.y, vrm::Infinity);
  EXPECT_EQ(map.Unfinitize(Vector2(-3 * R, 0)).x, -vrm::Infinity);

  std::vector<unsigned char> whole;
  map.QueryWholeMap(whole);
  ASSERT_EQ(whole.size(), 402u * 402u);
  const GraphicsMatrix toUser = map.GetMatrix(IRangeMap::MatrixKind::UserToDevice, true);
  unsigned compressed = 0;
  for (unsigned y = 0; y < 402; ++y)
    for (unsigned x = 0; x < 402; ++x) {
      const Vector2 u = toUser.Apply(Vector2(x, y));
      const double r = std::hypot(u.x, u.y);
      // One byte per pixel, row by row: the two low bits hold the class and the bit of value 4
      // marks the compressed zone.
      const unsigned char b = whole[y * 402 + x];
      // Pixels lying on one of the two circles are passed over, since rounding decides which side
      // they fall on.
      if (std::fabs(r - R) < 1e-6 || std::fabs(r - 1.5 * R) < 1e-6) continue;
      // A compressed radius of 1.5 R is a true radius of 2R; beyond that the query reports plain
      // zero, whatever class GetTerior gives.
      if (r > 1.5 * R) {
        EXPECT_EQ(b, 0) << x << ", " << y;
        continue;
      }
      EXPECT_EQ((b & 4) != 0, r > R) << x << ", " << y;
      EXPECT_EQ(b & 3, uint8_t(map.GetTerior(x, y))) << x << ", " << y;
      compressed += (b & 4) != 0;
    }
  EXPECT_GT(compressed, 0u);

  EXPECT_EQ(map.HorizontalIncrement(), 1);
  EXPECT_EQ(map.VerticalIncrement(), -1);
  unsigned m[4];
  map.Margins(m[0], m[1], m[2], m[3]);
  EXPECT_EQ(std::vector<unsigned>(m, m + 4), std::vector<unsigned>(4, 1));

  // A plane point maps to the pixel it falls in; NaN and infinity give 0.
  const IRangeMap::PixelIndex centre = map.TransformWtoP(Vector2(0, 0));
  EXPECT_EQ(centre, (IRangeMap::PixelIndex{200, 200}));  // device 200.5 rounds to even
  EXPECT_EQ(map.TransformWtoP(Vector2(vrm::Nan, 0)), (IRangeMap::PixelIndex{0, 0}));
  EXPECT_EQ(map.TransformWtoP(Vector2(vrm::Infinity, vrm::Infinity)), (IRangeMap::PixelIndex{0, 0}));
  // This pixel is 99.5 columns and 80.5 rows from the centre at 200.5, a radius of about 128, so
  // the round trip passes through the compression and back.
  const Vector2 back = map.TransformPtoW(300, 120);
  EXPECT_EQ(map.TransformWtoP(back), (IRangeMap::PixelIndex{300, 120}));
}

TEST(FinitizedRangeMap, ShowsTheWholeContent) {
  const struct {
    std::shared_ptr<IFullProjection> projection;
    std::shared_ptr<UserPath> boundary;
  } rows[] = {{Mercator(), Box(-1.35, -3, 1.35, 3)}, {PlateCarree(), GlobalBoundary()}, {EqualArea(), GlobalBoundary()}};
  for (const auto& [projection, boundary] : rows) {
    const auto map = IRangeMap::New(projection, projection, boundary, 402, Rect2());
    const auto* finitized = dynamic_cast<const FinitizedRangeMap*>(map.get());
    // An assertion and not an expectation, because the pointer is used right after. An empty Rect2
    // asks New for a finitized map, just as a NaN coordinate does.
    ASSERT_NE(finitized, nullptr);
    Vector2 low, high;
    finitized->Dimensions(low, high);
    EXPECT_TRUE(std::isfinite(low.x) && std::isfinite(high.y));
    ExpectPixelsAgree(*map, *projection, *boundary, "finitized");
  }
}

TEST(FreeRangeMap, SetupMarginsAndGridAlignment) {
  const auto pc = PlateCarree();
  // Margins grow with the corners given: one pixel per 360, at least 2, four equal ones.
  const struct {
    double width;
    unsigned margin;
  } rows[] = {{3600, 10}, {100, 2}, {719, 2}, {1080, 3}};
  for (const auto& r : rows) {
    const double s = r.width / 2;  // the box is 2 radians wide
    // The translation of 0.3 and -0.7 puts the plane origin off the pixel grid, so the alignment
    // checked below has something to correct.
    const FreeRangeMap map(pc, pc, Box(-0.01, -1, 0.01, 1), GraphicsMatrix(s, 0, 0, s, 0.3, -0.7),
                           Vector2(-r.width / 2 + 0.3, 0.01 * s), Vector2(r.width / 2 + 0.3, -0.01 * s));
    unsigned m[4];
    map.Margins(m[0], m[1], m[2], m[3]);
    EXPECT_EQ(std::vector<unsigned>(m, m + 4), std::vector<unsigned>(4, r.margin)) << r.width;
    // The plane origin lies on a pixel boundary.
    const Vector2 origin = map.GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, false).Apply(Vector2(0, 0));
    // Pixel centres have whole coordinates, so a pixel boundary shows as a fraction of one half.
    EXPECT_NEAR(origin.x - std::floor(origin.x), 0.5, 1e-9) << r.width;
    EXPECT_NEAR(origin.y - std::floor(origin.y), 0.5, 1e-9) << r.width;
    EXPECT_NEAR(map.Width(), r.width + 2 * r.margin, 4) << r.width;
    EXPECT_EQ(map.HorizontalIncrement(), 1);
    EXPECT_EQ(map.VerticalIncrement(), 1);
  }
}

namespace {
// Exposes the grid alignment of a built map.
class AlignedMap : public FreeRangeMap {
 public:
  using FreeRangeMap::FreeRangeMap;
  using FreeRangeMap::DimensionsImpl;
  using FreeRangeMap::SetUserMatrix;
};
}  // namespace

TEST(FreeRangeMap, AlignmentLeavesAGridThatIsAlreadyAligned) {
  const auto pc = PlateCarree();
  // The arguments here serve only to build a valid map; the loop replaces its matrix before each
  // measurement.
  AlignedMap map(pc, pc, Box(-0.2, -0.2, 0.2, 0.2), Scale(100), Vector2(-25, 25), Vector2(25, -25));
  const struct {
    double offset;  // of the plane origin from a pixel boundary, in pixels
    // The rows bracket the tolerance: 2 to the power -43 of a pixel counts as aligned, 2 to the
    // power -40 does not.
    bool moves;
  } rows[] = {{0, false}, {0x1p-43, false}, {-0x1p-43, false}, {0x1p-40, true}, {0.25, true}, {-0.25, true}};
  for (const auto& r : rows) {
    // The plane origin at device (10.5 + offset, 20.5 + offset).
    map.SetUserMatrix(Scale(100), Vector2((-11 - r.offset) / 100, (21 + r.offset) / 100));
    Vector2 low, high, corner;
    unsigned w = 0, h = 0;
    map.DimensionsImpl(low, high, corner, &w, &h, Vector2(0, 0), Vector2(30.4, -12.5));
    // Compared exactly: an aligned grid has to come back with its corner untouched, not merely
    // close to it.
    EXPECT_EQ(low == Vector2(0, 0), !r.moves) << r.offset;
    EXPECT_EQ(w, 30u);
    EXPECT_EQ(h, 12u);  // 12.5 rounds to even
    // Set as the grid's corner, the corner puts the origin on a pixel boundary.
    map.SetUserMatrix(Scale(100), corner);
    const Vector2 o = map.GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, false).Apply(Vector2(0, 0));
    EXPECT_NEAR(o.x - std::floor(o.x), 0.5, 1e-12) << r.offset;
  }
}

TEST(FreeRangeMap, SinglePassAndCropGeometry) {
  const auto pc = PlateCarree();
  // The drawn region is [-100, 100] x [-50, 50] pixels; the corners leave uneven room.
  // The user matrix's translation puts the top-left corner on the first pixel's outer corner.
  const auto map = IRangeMap::New(pc, pc, Box(-0.5, -1, 0.5, 1), GraphicsMatrix(100, 0, 0, 100, -120, 60),
                                  Vector2(-120, 60), Vector2(130, -80));
  unsigned top, left, bottom, right;
  map->Margins(top, left, bottom, right);
  // The corners leave 10 pixels above the region, 20 to its left, 30 below and 30 to its right.
  // Each expected margin is 1.5 less, with a tolerance of 2 for the edge pixels and the alignment.
  EXPECT_NEAR(top, 8.5, 2);
  EXPECT_NEAR(left, 18.5, 2);
  EXPECT_NEAR(bottom, 28.5, 2);
  EXPECT_NEAR(right, 28.5, 2);
  EXPECT_EQ(map->Width(), 250u);
  EXPECT_EQ(map->Height(), 140u);

  // A crop rectangle 2 wide and 1 high at size 400: scale 200, x0' = -0.5, x1' = 399.5.
  const auto inside = Box(-0.3, 0.5, 0.3, 1.5);
  const auto crop = IRangeMap::New(pc, pc, inside, 400, Rect2(0, 0.5, 2, -0.5));
  EXPECT_EQ(crop->Width(), 400u);
  EXPECT_EQ(crop->Height(), 400u);
  EXPECT_EQ(crop->GetMatrix(IRangeMap::MatrixKind::User, false).a, 200);
  const auto* free = dynamic_cast<const FreeRangeMap*>(crop.get());
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->Low().x, -0.5);
  EXPECT_EQ(free->High().x, 399.5);
  const auto* square = dynamic_cast<const IRangeMap::IFinitized*>(crop.get());
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->MapDiameter(), 400u);
  // Points off the raster are clamped to its border and not rejected, so a caller cannot tell them
  // from real border pixels by the index alone.
  EXPECT_EQ(square->TransformWtoP(Vector2(-5, 0)).x, 0u);   // left of the raster
  EXPECT_EQ(square->TransformWtoP(Vector2(1, 50)).y, 0u);   // above it
  // Plane x = 1 is device -0.5 + 200 = 199.5, which rounds to the even 200. Row 99 shows that the
  // square raster hangs from the rectangle's top edge at 0.5 and is not centred on it; the
  // rectangle fills just the upper half.
  EXPECT_EQ(square->TransformWtoP(Vector2(1, 0)), (IRangeMap::PixelIndex{200, 99}));
  std::vector<unsigned char> whole;
  square->QueryWholeMap(whole);
  // The same pixel in the flat array. Comparing the whole byte also shows that a crop map does not
  // mark it as compressed.
  EXPECT_EQ(whole[99 * 400 + 200], uint8_t(Terior::Interior));
  ExpectPixelsAgree(*crop, *pc, *inside, "crop");

  // Crop maps are always d x d, whatever the rectangle's shape.
  for (const Rect2& r : {Rect2(-3, 1.5, 3, -1.5), Rect2(-0.5, 1.5, 0.5, -1.5), Rect2(0.1, 0.37, 0.93, 0.2)}) {
    const auto m = IRangeMap::New(pc, pc, inside, 97, r);
    EXPECT_EQ(m->Width(), 97u);
    EXPECT_EQ(m->Height(), 97u);
  }
  // One NaN coordinate asks for the finitized map.
  const auto f = IRangeMap::New(pc, pc, GlobalBoundary(), 130, Rect2(0, vrm::Nan, 1, 1));
  EXPECT_NE(dynamic_cast<const FinitizedRangeMap*>(f.get()), nullptr);
  EXPECT_EQ(f->Width(), 130u);
}

TEST(RangeMapFactories, PixelsAgreeWithTheProjections) {
  const struct {
    const char* name;
    std::function<std::shared_ptr<IFullProjection>()> make;
    std::shared_ptr<UserPath> boundary;
  } rows[] = {
      {"plate carrée", PlateCarree, GlobalBoundary()},
      {"plate carrée box", PlateCarree, Box(-0.6, -2.5, 1.1, 0.4)},
      {"Mercator", Mercator, Box(-1.35, -3, 1.35, 3)},
      {"cylindric equal-area", EqualArea, GlobalBoundary()},
  };
  for (const auto& r : rows)
    for (double scale : {23.0, 61.0, 140.0}) {
      // Made afresh for each scale, so nothing one build leaves in a projection can reach the
      // next.
      const auto p = r.make();
      Vector2 low, high;
      unsigned width = 0, height = 0;
      const auto map = MapDimensionsAndRangeMap(p, p, r.boundary, Matrix22(scale, 0, 0, scale), nullptr, low, high,
                                                &width, &height, nullptr);
      EXPECT_EQ(width, map->Width());
      EXPECT_EQ(height, map->Height());
      ExpectPixelsAgree(*map, *p, *r.boundary, std::string(r.name) + " at " + std::to_string(scale));
      // The matrix-only factory builds the same raster, measured once more.
      const auto again = IRangeMap::New(p, p, r.boundary, Scale(scale));
      ASSERT_NE(again, nullptr);
      EXPECT_NEAR(again->Width(), width, 2);
    }
}

TEST(RangeMapFactories, SizeLimitsAndFailures) {
  SettingsFiles files("<specialsettings><map max_linear_pixels=\"500\"/></specialsettings>", "");
  // Asserted first, because the diagonals and scales below are chosen around this limit.
  ASSERT_EQ(SpecialSettings::GetMapMaxLinearPixels(), 500u);
  const auto pc = PlateCarree();
  const auto box = Box(-1, 0.5, -0.5, 1.5);
  // A diagonal of exactly 500 pixels is refused, one of 499.2 accepted.
  try {
    IRangeMap::New(pc, pc, box, Scale(100), Vector2(0, 0), Vector2(300, -400));
    ADD_FAILURE() << "no error";
  } catch (const IRangeMap::Error& e) {
    EXPECT_STREQ(e.what(), "IRangeMapError: The map is too big");
  }
  EXPECT_NE(IRangeMap::New(pc, pc, box, Scale(100), Vector2(0, 0), Vector2(300, -399)), nullptr);
  EXPECT_THROW(IRangeMap::New(pc, pc, box, Scale(100), Vector2(vrm::Nan, 0), Vector2(300, -300)), IRangeMap::Error);
  // Measured too big: the whole plate carrée at 80 pixels per radian is 503 x 251 pixels.
  Vector2 low, high;
  EXPECT_THROW(MapDimensions(pc, pc, GlobalBoundary(), Matrix22(80, 0, 0, 80), low, high), IRangeMap::Error);
  // The same oversize that makes MapDimensions throw gives a null map here, so callers of this
  // factory have to test the pointer.
  EXPECT_EQ(IRangeMap::New(pc, pc, GlobalBoundary(), Scale(80)), nullptr);
  MapDimensions(pc, pc, GlobalBoundary(), Matrix22(60, 0, 0, 60), low, high);
  // The map is 2 pi * 60, about 377 pixels wide, plus the smallest margin of 2 on each side; its
  // diagonal of some 421 pixels stays under the limit.
  EXPECT_NEAR(high.x - low.x, 2 * vrm::pi * 60 + 4, 4);

  // Nothing to show: the matrix-only factory gives null, the others raise their error.
  EXPECT_EQ(IRangeMap::New(pc, pc, NullBoundary(), Scale(50)), nullptr);
  try {
    IRangeMap::New(pc, pc, NullBoundary(), Scale(50), Vector2(-100, 50), Vector2(100, -50));
    ADD_FAILURE() << "no error";
  } catch (const IRangeMap::Error& e) {
    EXPECT_STREQ(e.what(), "IRangeMapError: Can't find map interior");
  }
}

TEST(RangeMapFactories, PixelsPerDegreeAndMeasurementMap) {
  const auto pc = PlateCarree();
  double perDegree = 0;
  Vector2 low, high, corner;
  unsigned width = 0, height = 0;
  MapDimensions(pc, pc, GlobalBoundary(), Matrix22(2, 0, 0, 8), &perDegree, low, high, &width, &height, &corner);
  // Unequal scales are combined by their geometric mean: sqrt(2 * 8) = 4 pixels per radian, where
  // an arithmetic mean would give 5.
  EXPECT_DOUBLE_EQ(perDegree, 4 * vrm::pi / 180);
  MapDimensions(pc, pc, GlobalBoundary(), Matrix22(3, 0, 0, 3), &perDegree, low, high, nullptr, nullptr, nullptr);
  // With equal scales the result has to be exact, so no rounding from a square root may show. The
  // three trailing output pointers may be null.
  EXPECT_EQ(perDegree, 3 * (vrm::pi / 180));

  // The measurement map measures what the map dimensions measure, less their margins.
  for (const auto& boundary : {Box(-0.5, -1, 0.7, 1.2), GlobalBoundary()}) {
    const Matrix22 linear(100, 0, 0, 100);
    MapDimensions(pc, pc, boundary, linear, nullptr, low, high, &width, &height, nullptr);
    Vector2 topLeft, bottomRight;
    const IRangeMap::MeasurementMap measured(pc, pc, boundary, linear, &topLeft, &bottomRight);
    // Restates the margin rule for both sides together. Neither map here reaches 1080 pixels, so
    // the value is 4.
    const double margins = 2 * std::max(2.0, std::floor(std::max(width, height) / 360.0));
    EXPECT_NEAR(measured.Width(), width - margins, 5);
    EXPECT_NEAR(measured.Height(), height - margins, 5);
    EXPECT_LT(topLeft.x, bottomRight.x);
  }
  // Without any region the measurement map is empty and does not throw, unlike the factories that
  // take corners.
  EXPECT_EQ(IRangeMap::MeasurementMap(pc, pc, NullBoundary(), Matrix22(), nullptr, nullptr).Width(), 0u);
}

TEST(RangeMapFactories, CancellationPassesAndRestrictionsAreRestored) {
  volatile bool flag = false;
  // Declared after the flag and therefore destroyed before it: the address of a local must not
  // stay installed once the test returns.
  const scoped_thread_cancel_flag saved;
  set_current_thread_cancel_flag_address(&flag);
  const auto box = Box(-0.5, -1, 0.5, 1);
  // One build for each route through New: finitized, matrix alone, matrix with corners, and crop
  // rectangle.
  const std::function<void(std::shared_ptr<IFullProjection>, std::shared_ptr<IFullProjection>)> builds[] = {
      [&](auto b, auto c) { IRangeMap::New(b, c, box, 402, Rect2()); },
      [&](auto b, auto c) { IRangeMap::New(b, c, box, Scale(100)); },
      [&](auto b, auto c) { IRangeMap::New(b, c, box, Scale(100), Vector2(-100, 50), Vector2(100, -50)); },
      [&](auto b, auto c) { IRangeMap::New(b, c, box, 300, Rect2(-1.5, 1, 1.5, -1)); },
  };
  for (std::size_t i = 0; i < std::size(builds); ++i)
    for (int after : {1, 400}) {
      const auto boundary = PlateCarree();
      const auto content = std::make_shared<CancellingProjection>(PlateCarree()->Get(), &flag, after);
      // The two projections start with opposite settings, so a restore that swaps them, or handles
      // just one, is noticed.
      boundary->RestrictDomain(true);
      content->RestrictDomain(false);
      EXPECT_THROW(builds[i](boundary, content), cancel_exception) << i << " after " << after;
      EXPECT_TRUE(boundary->GetDomainRestriction()) << i;
      EXPECT_FALSE(content->GetDomainRestriction()) << i;
      // Left set, the flag would cancel the next build before its own countdown had run.
      write_cancel_flag(&flag, false);
    }
  // A construction that completes restores them too.
  const auto p = PlateCarree();
  p->RestrictDomain(true);
  IRangeMap::New(p, p, box, Scale(100), Vector2(-100, 50), Vector2(100, -50));
  EXPECT_TRUE(p->GetDomainRestriction());
}

TEST(FinitizedRangeMap, FrameSearchStopsAfterItsPassLimit) {
  // The outline grows at every pass, so the frame never settles.
  const auto growing = std::make_shared<GrowingOutline>();
  const FinitizedRangeMap map(growing, growing, GlobalBoundary(), 402);
  // One request for each pass, counted on the original object. A search that took its outline from
  // a clone would leave this count behind.
  EXPECT_EQ(growing->requests, 64);
  EXPECT_EQ(map.Width(), 402u);

  // The last pass outgrew R: the precise tests of pixels and user points in the compressed
  // zone undo the compression.
  std::vector<unsigned char> whole;
  map.QueryWholeMap(whole);
  const auto ctx = map.NewContext();
  unsigned checked = 0;
  for (unsigned y = 0; y < 402; y += 5)
    for (unsigned x = 0; x < 402; x += 5) {
      // Keeps pixels that are both interior and compressed; the byte has to match as a whole.
      if (whole[y * 402 + x] != (4 | uint8_t(Terior::Interior))) continue;
      // The expected position takes the long way: undo the compression to a plane point, then
      // apply the inverse projection directly.
      const SphericalCycle expected = (*growing)(map.TransformPtoW(x, y));
      SphericalCycle where;
      ASSERT_TRUE(map.Inside(*ctx, x, y, &where, true));
      EXPECT_NEAR(where.phi, expected.phi, 1e-12);
      EXPECT_NEAR(where.lambda, expected.lambda, 1e-12);
      // The other overload takes user coordinates, which here are still compressed, so it has to
      // undo the compression by itself.
      const Vector2 user = map.GetMatrix(IRangeMap::MatrixKind::UserToDevice, true).Apply(Vector2(x, y));
      ASSERT_TRUE(map.Inside(*ctx, user, &where));
      EXPECT_NEAR(where.lambda, expected.lambda, 1e-12);
      ++checked;
    }
  // Guards against a loop that skipped every sampled pixel and so checked nothing.
  EXPECT_GT(checked, 20u);
}

TEST(RangeMapContexts, HoldClonesOfBothProjections) {
  const auto pc = PlateCarree(), other = EqualArea();
  const auto map = IRangeMap::New(pc, pc, GlobalBoundary(), Scale(30), Vector2(-100, 50), Vector2(100, -50));
  const auto ctx = map->NewContext();
  ASSERT_NE(ctx->GetBoundaryProjection(), nullptr);
  EXPECT_NE(ctx->GetBoundaryProjection(), pc);
  // The map was given one object for both roles, yet the context holds two separate clones, so
  // restricting or using one cannot disturb the other.
  EXPECT_NE(ctx->GetContentProjection(), ctx->GetBoundaryProjection());
  const auto withOther = map->NewContext(other);
  ASSERT_NE(withOther->GetContentProjection(), nullptr);
  EXPECT_NE(withOther->GetContentProjection(), other);
  SphericalCycle where;
  EXPECT_TRUE(map->Inside(*ctx, 50, 25, &where, true));
  // The matrix has no translation, so the plane origin is the raster's outer top-left corner. The
  // centre of pixel (50, 25) is then 50.5 pixels right of it and 25.5 below, at 30 pixels per
  // radian.
  EXPECT_NEAR(where.lambda, 50.5 / 30, 1e-12);
  EXPECT_NEAR(where.phi, -25.5 / 30, 1e-12);
}

// A row asked at once leaves every point bit for bit as one Inside a point leaves it: free maps
// under level and turned matrices, a finitized map, closed-form and numerical inverses; user
// points, and pixels of one row and of a diagonal, with and without the range check.
TEST(RangeMapRows, LeaveWhatInsideLeavesAPoint) {
  const struct {
    const char* name;
    std::shared_ptr<IFullProjection> projection;
    std::shared_ptr<UserPath> boundary;
  } rows[] = {
      {"sinusoidal", FromFactory(GetProjectionByName(UTF8String("sinusoidal"))->Aspects()->Nth(0)), GlobalBoundary()},
      {"plate carrée box", PlateCarree(), Box(-0.6, -2.5, 1.1, 0.4)},
      {"Mercator", Mercator(), Box(-1.35, -3, 1.35, 3)},
      {"cylindric equal-area", EqualArea(), GlobalBoundary()},
  };
  for (const auto& r : rows)
    for (const int kind : {0, 1, 2}) {
      SCOPED_TRACE(std::string(r.name) + ", map " + std::to_string(kind));
      // Kind 0 is a level free map. Kind 1 is turned by about 13 degrees, so both plane
      // coordinates change along a row. Kind 2 has a NaN in its rectangle and is therefore
      // finitized.
      const auto map = kind == 0   ? IRangeMap::New(r.projection, r.projection, r.boundary, Scale(31))
                       : kind == 1 ? IRangeMap::New(r.projection, r.projection, r.boundary,
                                                    GraphicsMatrix(30, 7, -7, 30, 0.25, -0.5))
                                   : IRangeMap::New(r.projection, r.projection, r.boundary, 150, Rect2(0, vrm::Nan, 1, 1));
      ASSERT_NE(map, nullptr);
      const auto context = map->NewContext();
      const GraphicsMatrix toUser = map->GetMatrix(IRangeMap::MatrixKind::UserToDevice, true);
      // Points without an answer lead the row, so the values that follow show whether a failure
      // disturbs its neighbours.
      std::vector<double> xs = {vrm::Nan, vrm::Infinity, -vrm::Infinity, -1e300};
      // Runs from one column left of the raster to one column right of it.
      for (unsigned i = 0; i < map->Width() + 2; ++i) xs.push_back(toUser.Apply(Vector2(double(i) - 1, 0)).x);
      // Reused from row to row without clearing: InsideRow has to write every element, misses
      // included, or a stale position fails the comparison.
      std::vector<SphericalCycle> row(xs.size());
      for (unsigned j = 0; j < map->Height() + 2; j += 3) {
        const double y = j == 0 ? vrm::Nan : toUser.Apply(Vector2(0, double(j) - 1)).y;
        map->InsideRow(*context, xs.data(), y, uint32_t(xs.size()), row.data());
        for (size_t i = 0; i < xs.size(); ++i) {
          SphericalCycle point = IRangeMap::NoPoint();
          map->Inside(*context, Vector2(xs[i], y), &point);
          // Bits are compared because a missed point may hold NaN, which is not equal to itself,
          // and because == would take -0 for 0.
          ASSERT_TRUE(IdenticalBits(row[i].phi, point.phi) && IdenticalBits(row[i].lambda, point.lambda) &&
                      IdenticalBits(row[i].height, point.height) && row[i].cycle == point.cycle)
              << xs[i] << " " << y;
        }
      }
      const auto samePixels = [&](const std::vector<uint32_t>& px, const std::vector<uint32_t>& py, bool check) {
        std::vector<SphericalCycle> pixels(px.size());
        map->InsideRow(*context, px.data(), py.data(), uint32_t(px.size()), pixels.data(), check);
        for (size_t i = 0; i < px.size(); ++i) {
          SphericalCycle point = IRangeMap::NoPoint();
          map->Inside(*context, px[i], py[i], &point, check);
          ASSERT_TRUE(IdenticalBits(pixels[i].phi, point.phi) && IdenticalBits(pixels[i].lambda, point.lambda) &&
                      IdenticalBits(pixels[i].height, point.height) && pixels[i].cycle == point.cycle)
              << px[i] << " " << py[i] << " " << check;
        }
      };
      for (const bool check : {false, true}) {
        std::vector<uint32_t> px, py, dx, dy;
        for (unsigned i = 0; i < map->Width(); ++i) px.push_back(i);
        // Climbs from the bottom-left pixel, so that no two neighbours share a row. Stopping at
        // the shorter side keeps the unsigned row from wrapping below zero.
        for (unsigned i = 0; i < std::min(map->Width(), map->Height()); ++i) {
          dx.push_back(i);
          dy.push_back(map->Height() - 1 - i);
        }
        samePixels(dx, dy, check);
        for (unsigned j = 0; j < map->Height(); j += 3) {
          py.assign(px.size(), j);
          samePixels(px, py, check);
        }
      }
    }
}

TEST(RangeMapFactories, BuildsTheSameMapsWhateverThePoolIsDoing) {
  // The digests of the maps as one thread builds them pixel by pixel.
  const std::pair<uint64_t, uint64_t> serial{0xf4750fbd1c133740ull, 0x628afec4044330f7ull};
  EXPECT_EQ(BuildAndDigest(), serial) << "free pool";

  thread_pool& pool = get_default_thread_pool();
  std::atomic<bool> release{false};
  std::atomic<unsigned> started{0};
  {
    parallel_job busy(pool);
    // Each task holds its worker until the release flag is set, so as many tasks as workers leave
    // none free.
    for (unsigned i = 0; i < pool.number_of_threads(); ++i)
      busy.add(task_from_function([&] {
        ++started;
        while (!release) sleep_milliseconds(1);
      }));
    busy.release();
    while (started < pool.number_of_threads()) sleep_milliseconds(1);
    // The build has to finish on the calling thread alone. If it waited for a worker it would
    // hang, as the workers are let go only afterwards.
    EXPECT_EQ(BuildAndDigest(), serial) << "every worker busy";
    // Has to come before acquire, which waits for tasks that are themselves waiting for this flag.
    release = true;
    busy.acquire();
  }

  std::pair<uint64_t, uint64_t> fromWorker;
  parallel_job job(pool);
  // Here the build itself occupies a worker, so any parallel work it starts is nested in the pool.
  // The result may be read only after acquire.
  job.add(task_from_function([&] { fromWorker = BuildAndDigest(); }));
  job.release();
  job.acquire();
  EXPECT_EQ(fromWorker, serial) << "built on a worker";
}
