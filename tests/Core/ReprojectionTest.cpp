/*
 * Exercises the building blocks of raster reprojection: memoising wrappers, the resampling kernel,
 * colour records, and the cutting and queueing of work units. Expected values come from
 * hand-traced sequences, independent formulas or fixed tables. SourceImage writes a synthetic
 * plate carrée raster to a scratch file, Output sets up an image and range map for a projection,
 * and ExpectNearestSourcePixels ties the two by taking interior output pixels back to the sphere
 * and on to a source cell. The polar and queue tests share one contract: ComputeArcticTiles fills
 * a map from unit index to weight, and QueueOrder reads such a map.
 */
#include "Reprojection.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Passing the key through unchanged makes slot collisions predictable by hand.
struct IdentityHash {
  uint32_t operator()(int x) const { return uint32_t(x); }
};
typedef MemoizedUnaryFunction<int, int, std::function<int(int)>, IdentityHash> Memo;

TEST(MemoizedUnaryFunction, ArgumentsInDifferentSlotsStayCached) {
  int calls = 0;
  Memo memo([&](int x) { ++calls; return 3 * x; }, 4);
  // 1 and 5 share slot 1; 2 has its own.
  for (int x : {1, 2, 1, 2, 5, 1, 2}) EXPECT_EQ(memo(x), 3 * x);
  // Traced: 1 and 2 miss, 1 and 2 hit, 5 misses and evicts 1, 1 misses again, 2 still hits. That
  // is 3 hits and 4 real calls out of 7.
  EXPECT_EQ(memo.Calls(), 7u);
  EXPECT_EQ(memo.Hits(), 3u);
  EXPECT_EQ(calls, 4);
}

TEST(MemoizedUnaryFunction, RefusesSizesThatAreNotPowersOfTwoAndEmptyFunctions) {
  for (uint32_t size : {0u, 3u, 1000u}) EXPECT_THROW(Memo(std::function<int(int)>(), size), std::invalid_argument);
  // With a valid size the empty function is accepted; the refusal comes from std::function at the
  // first call.
  Memo empty{std::function<int(int)>(), 8};
  EXPECT_THROW(empty(1), std::bad_function_call);
}

}  // namespace

// ---------------------------------------------------------------------------
// Reprojection of raster databases

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "../rasterformats/TIFFFiles.h"
#include "Color.h"
#include "Datum.h"
#include "FullProjection.h"
#include "IRangeMap.h"
#include "ImageModel.h"
#include "MessageOf.h"
#include "PlateCarreeRangeMap.h"
#include "ProjectionManager.h"
#include "RangeMaps.h"
#include "RasterDatabaseReader.h"
#include "UserPath.h"
#include "VrmRasterFormat.h"

namespace {

const std::shared_ptr<const Datum> kSphere = std::make_shared<Datum>(DefaultSphericalDatum());

// Takes the first aspect of the named projection and uses its default centre for both centre
// arguments. The name must be a known one, since the lookup result is dereferenced at once.
std::shared_ptr<IFullProjection> ByName(const char* name) {
  const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String(name))->Aspects()->Nth(0);
  const ProjectionCenter centre = factory->DefaultCenter();
  return NewFullProjection(factory->New(kSphere, centre, centre, factory->GetDefaultParameters()), kSphere);
}

// A plate carrée RGBA TIFF of width x 2 width / 2 whose pixel (x, y) the function gives.
struct SourceImage {
  SourceImage(const std::string& name, uint32_t width, uint32_t height,
              const std::function<std::array<uint8_t, 4>(uint32_t, uint32_t)>& pixel)
      : path(RasterScratchPath("ReprojectionTest-" + name)) {
    image.width = width;
    image.height = height;
    image.samples = 4;
    image.photometric = PHOTOMETRIC_RGB;
    // Associated alpha means premultiplied colour. Coded and Constant give alpha 255, where
    // premultiplied and plain colour are the same.
    image.extraSample = EXTRASAMPLE_ASSOCALPHA;
    // Rows are appended in order, four bytes a pixel, which is the layout At indexes.
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const auto p = pixel(x, y);
        image.pixels.insert(image.pixels.end(), p.begin(), p.end());
      }
    // A constructor cannot use the ASSERT macros, which return, so a failed write is recorded and
    // construction goes on.
    EXPECT_TRUE(WriteWithLibtiff(path, image));
  }
  // The scratch file lives exactly as long as this object. Do not copy a SourceImage: the copy's
  // destructor would remove the file while the original still needs it.
  ~SourceImage() { std::remove(path.c_str()); }
  std::array<uint8_t, 4> At(uint32_t x, uint32_t y) const {
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  UTF8String Path() const { return UTF8String(path.c_str()); }
  std::string path;
  LibtiffImage image;
};

// Red carries the column and green the row, so a pixel tells where it came from: (3, 2) gives {12,
// 16, 7, 255}. The bytes wrap at column 64 and row 32, so codes are unique only in images up to 64
// x 32.
std::array<uint8_t, 4> Coded(uint32_t x, uint32_t y) { return {uint8_t(4 * x), uint8_t(8 * y), 7, 255}; }

// An RGBA8 output of the map under the scale (pixels per radian), with its range map.
struct Output {
  Output(std::shared_ptr<IFullProjection> p, double scale, std::shared_ptr<const UserPath> path = GlobalBoundary())
      : projection(std::move(p)), boundary(std::move(path)) {
    Vector2 low, high;
    unsigned w = 0, h = 0;
    // The same projection is passed twice. The call also fills w and h, which size the raster
    // below, so it has to come first.
    map = MapDimensionsAndRangeMap(projection, projection, boundary, Matrix22(scale, 0, 0, scale), nullptr, low,
                                   high, &w, &h, nullptr);
    model = NewImageModelRaster(w, h, GetDefaultRGBSpace(), 8, Vector2(72, 72), Inches(1), true);
    // The y scale is negative because image rows count downwards while y in the plane grows
    // upwards.
    model->SetMatrix(GraphicsMatrix(scale, 0, 0, -scale, 0, 0));
  }
  std::array<uint8_t, 4> At(unsigned column, unsigned row) const {
    // Works only for the 8-bit, four-channel raster the constructor asks for; for another model
    // type the cast yields null.
    const auto raster = std::dynamic_pointer_cast<ImageModelRaster<32, true>>(model);
    const uint32_t v = uint32_t(raster->GetPixelMap()->Get(column, row));
    // The lowest byte is the first channel: 0xFF3264C8 unpacks to {200, 100, 50, 255}, the order
    // SourceImage::At uses.
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  }
  // The user point of an image pixel and whether the range map calls it wholly interior.
  bool Interior(unsigned column, unsigned row, Vector2& user) const {
    // Row 0 is the top of the image but user y counts up from Bottom. With 10 rows, row 0 lies at
    // Bottom + 9 and row 9 at Bottom.
    user = Vector2(map->Left() + column, map->Bottom() + double(model->Rows() - 1 - row));
    const Vector2 d = map->GetMatrix(IRangeMap::MatrixKind::UserToDevice, false).Apply(user);
    const unsigned px = unsigned(std::nearbyint(d.x)), py = unsigned(std::nearbyint(d.y));
    // The range tests come first so that the map is not asked about pixels outside it. A fraction
    // of 1 excludes pixels the boundary covers only in part.
    return px < map->Width() && py < map->Height() && map->GetTerior(px, py) == IRegionMap::Terior::Interior &&
           map->PixelFraction(px, py) == 1;
  }
  std::shared_ptr<IFullProjection> projection;
  std::shared_ptr<const UserPath> boundary;
  std::shared_ptr<const IRangeMap::FreeRangeMap> map;
  std::shared_ptr<IImageModel> model;
};

}  // namespace

namespace {

using Reprojection::Contribution;
using Reprojection::ContributionList;

// The source cell nearest the sphere point of a whole-world W x H plate carrée;
// false near a tie between two cells.
bool NearestCell(const Spherical& s, unsigned W, unsigned H, unsigned& X, unsigned& Y) {
  // Cell centres lie at half-integers, hence the - 0.5. With W = 360, longitude 0 gives 179.5, a
  // tie between columns 179 and 180, while half a degree east gives exactly 180.
  const double x = (s.lambda + vrm::pi) * W / vrm::twoPi - 0.5, y = (vrm::piHalf - s.phi) * H / vrm::pi - 0.5;
  if (std::fabs(x - std::floor(x) - 0.5) < 1e-6 || std::fabs(y - std::floor(y) - 0.5) < 1e-6) return false;
  // A longitude just past +pi rounds to W and wraps to column 0. Latitude does not wrap, so a row
  // outside the image is refused below.
  X = unsigned(std::lround(x)) % W;
  Y = unsigned(std::lround(y));
  return Y < H;
}

// Every interior output pixel holds the source pixel nearest the inverse of its centre;
// answers how many pixels were compared.
unsigned ExpectNearestSourcePixels(const Output& out, const SourceImage& source) {
  // Carries user points back to the projection plane, where the projection's inverse can take them
  // to the sphere.
  const GraphicsMatrix userToPlane = out.map->GetMatrix(IRangeMap::MatrixKind::User, true);
  unsigned compared = 0;
  for (unsigned row = 0; row < out.model->Rows(); ++row)
    for (unsigned column = 0; column < out.model->Columns(); ++column) {
      Vector2 user;
      if (!out.Interior(column, row, user)) continue;
      const SphericalCycle s = (*out.projection)(userToPlane.Apply(user));
      unsigned X, Y;
      // Skips points without an inverse and near-ties, where rounding alone could pick either
      // neighbour.
      if (!IRangeMap::ValidPoint(s) || !NearestCell(s, source.image.width, source.image.height, X, Y)) continue;
      ++compared;
      // Stops at the first mismatch, so a systematic error yields one message and not thousands. A
      // return of 0 means nothing was compared, which reports no failure by itself.
      if (out.At(column, row) != source.At(X, Y)) {
        ADD_FAILURE() << "pixel " << column << ", " << row << " is not source " << X << ", " << Y;
        return compared;
      }
    }
  return compared;
}

std::array<uint8_t, 4> Constant(uint32_t, uint32_t) { return {200, 100, 50, 255}; }

}  // namespace

TEST(Reprojection, ErrorsAndColourSpaces) {
  const struct {
    uint32_t code;
    const char* text;
  } errors[] = {{0, "Reprojection::Error: cannotAllocate"},
                {1, "Reprojection::Error: negative radius"},
                {2, "Reprojection::Error: Color channel count is incoherent"},
                {3, "Reprojection::Error: Color channel bit count is neither 8 nor 16"},
                {4, "Reprojection::Error: unknown error"}};
  for (const auto& e : errors) EXPECT_STREQ(Reprojection::Error(e.code).what(), e.text);
  // Grayscale, RGB, CMYK, YCrCb, YCCK, CIELAB, ICCLAB, ITULAB, beyond.
  const uint32_t kinds[] = {4, 2, 3, 0, 0, 5, 0, 0, 0};
  // The table is indexed by the input code, so RGB (1) expects 2. The spaces without a
  // counterpart, and code 8 past the end, expect 0.
  for (uint32_t space = 0; space < 9; ++space)
    EXPECT_EQ(Reprojection::GRColorSpaceToColorSpace(space), kinds[space]) << space;
}

TEST(Reprojection, SombreroKernel) {
  using Reprojection::SombreroHeight;
  // The product of the two arguments is the squared radius. A negative product counts as the
  // centre, a product of 1 or more gives 0 (0.5 * 2 = 1 is already the rim), and NaN gives 0 too.
  EXPECT_NEAR(SombreroHeight(0, 2), 0.98408, 1e-15);
  EXPECT_NEAR(SombreroHeight(-3, 2), 0.98408, 1e-15);
  EXPECT_EQ(SombreroHeight(0.5, 2), 0);
  EXPECT_EQ(SombreroHeight(1.44, 1 / 1.44 + 1e-12), 0);
  EXPECT_EQ(SombreroHeight(vrm::Nan, 1), 0);
  // Between nodes: the quadratic through the three nodes around r (Lagrange form here).
  auto quadratic = [](int i, double r) {
    const double* x = Reprojection::radii + i;
    const double* y = Reprojection::distribution + i;
    return y[0] * (r - x[1]) * (r - x[2]) / ((x[0] - x[1]) * (x[0] - x[2])) +
           y[1] * (r - x[0]) * (r - x[2]) / ((x[1] - x[0]) * (x[1] - x[2])) +
           y[2] * (r - x[0]) * (r - x[1]) / ((x[2] - x[0]) * (x[2] - x[1]));
  };
  // 0.49 * 2 = 0.98 gives r = 0.98995, interpolated from nodes 39 to 41; 0.3 gives r = 0.5477 from
  // nodes 21 to 23. The tolerance allows for the different rounding of the two formulas.
  EXPECT_NEAR(SombreroHeight(0.49, 2), quadratic(39, std::sqrt(0.98)), 1e-12);
  EXPECT_NEAR(SombreroHeight(0.3, 1), quadratic(21, std::sqrt(0.3)), 1e-12);
  EXPECT_DOUBLE_EQ(Reprojection::radii[42], 1.025);
  EXPECT_EQ(Reprojection::distribution[41], 0.0);
  // The literal is 0.15 rounded to float and widened again, so the equality holds only while the
  // table entry has float precision.
  EXPECT_EQ(double(Reprojection::fractionals[0][0]), 0.15000000596046448);
}

TEST(Reprojection, MemoSlotsAndHits) {
  // The published integer hash, whose top bit the slot does not use.
  auto published = [](const Vector2& p) {
    uint64_t bx, by;
    // Copying the bytes hashes the exact bit patterns without breaking the aliasing rules.
    std::memcpy(&bx, &p.x, 8);
    std::memcpy(&by, &p.y, 8);
    auto rot = [](uint32_t x, int k) { return (x << k) | (x >> (32 - k)); };
    uint32_t a = uint32_t(bx), b = uint32_t(bx >> 32), c = uint32_t(by);
    c ^= b; c -= rot(b, 14); a ^= c; a -= rot(c, 11); b ^= a; b -= rot(a, 25);
    c ^= b; c -= rot(b, 16); a ^= c; a -= rot(c, 4); b ^= a; b -= rot(a, 14);
    c ^= b; c -= rot(b, 24);
    uint32_t h = uint32_t(by >> 32);
    h = (h + 0x7ed55d16) + (h << 12);
    h = (h ^ 0xc761c23c) ^ (h >> 19);
    h = (h + 0x165667b1) + (h << 5);
    h = (h + 0xd3a2646c) ^ (h << 9);
    h = (h + 0xfd7046c5) + (h << 3);
    h = (h ^ 0xb55a4f09) ^ (h >> 16);
    // The three words mixed above and the separately hashed high half of y are combined, and the
    // low 16 bits select one of 65536 slots.
    return (c ^ h) & 65535;
  };
  for (const Vector2& p : {Vector2(0, 0), Vector2(1.5, -2.25), Vector2(-0.0, 3e300), Vector2(0.1, 0.2)})
    EXPECT_EQ(Reprojection::MemoSlot(p), published(p));

  int calls = 0;
  auto twice = [&](const Vector2& p) { ++calls; return Vector2(2 * p.x, 2 * p.y); };
  Reprojection::MemoizedV2V2Function<std::function<Vector2(const Vector2&)>> memo(twice);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(memo.Slots()) % 32, 0u);
  EXPECT_EQ(memo(Vector2(1, 2)).y, 4);
  EXPECT_EQ(memo(Vector2(1, 2)).x, 2);
  // -0 differs from 0 bit for bit.
  memo(Vector2(0, 0));
  memo(Vector2(-0.0, 0));
  // Four calls: (1, 2) misses then hits, and both zeros miss. The miss on (0, 0) also shows that
  // an untouched slot does not pass for a cached origin.
  EXPECT_EQ(memo.Calls(), 4u);
  EXPECT_EQ(memo.Hits(), 1u);
  EXPECT_EQ(calls, 3);
}

TEST(Reprojection, VisualisationColoursAndChannelRecords) {
  const auto color = NewRGB(1, 1, 1, 1);
  // Small counts have colours of their own. From 19 on the colour is a gray of 500 * (n - 13): 19
  // gives 3000, 25 gives 6000 and 139 gives 63000, where it stays. A count of 0 gets that same
  // lightest gray.
  const struct {
    unsigned n;
    uint16_t red, green, blue;
  } rows[] = {{1, 32767, 0, 0}, {5, 0, 65535, 0}, {9, 32767, 32767, 65535}, {18, 32767, 65535, 65535},
              {19, 3000, 3000, 3000}, {25, 6000, 6000, 6000}, {138, 62500, 62500, 62500}, {139, 63000, 63000, 63000},
              {100000, 63000, 63000, 63000}, {0, 63000, 63000, 63000}};
  for (const auto& r : rows) {
    const auto& rgb = static_cast<const ColorRGB&>(Reprojection::GetVisualizeContributionsColor(*color, r.n).Base());
    EXPECT_EQ(rgb.red, r.red) << r.n;
    EXPECT_EQ(rgb.green, r.green) << r.n;
    EXPECT_EQ(rgb.blue, r.blue) << r.n;
    EXPECT_EQ(rgb.transparency, 65535) << r.n;
  }

  ColorBasePtr record = NewColorBase(ColorSpaces::RGB);
  // Channels are clamped to 0..1 and scaled by 65535 with rounding: -0.5 and NaN become 0, and 0.5
  // gives 32767.5, stored as 32768.
  const double rgba[4] = {1.0, -0.5, vrm::Nan, 0.5};
  Reprojection::ConvertPixelToColorBase(4, rgba, *record);
  const auto& rgb = static_cast<const ColorRGB&>(*record);
  EXPECT_EQ(rgb.red, 65535);
  EXPECT_EQ(rgb.green, 0);
  EXPECT_EQ(rgb.blue, 0);
  EXPECT_EQ(rgb.transparency, 32768);
  const double grayAlpha[2] = {0.25, 1.0};
  Reprojection::ConvertPixelToColorBase(2, grayAlpha, *record);
  // The record was created as RGB, so two channels must turn it into gray in place. The fatal
  // assertion keeps the casts below from reading the wrong type.
  ASSERT_EQ(record->Kind(), ColorSpaces::Gray);
  EXPECT_EQ(static_cast<const ColorGray&>(*record).gray, 16384);
  EXPECT_EQ(static_cast<const ColorGray&>(*record).transparency, 65535);
  // The array holds four values, so a count of 5 or 6 has to be rejected before any channel is
  // read.
  for (unsigned n : {0u, 5u, 6u})
    try {
      Reprojection::ConvertPixelToColorBase(n, rgba, *record);
      ADD_FAILURE() << n;
    } catch (const Reprojection::Error& e) {
      EXPECT_EQ(e.Code(), 2u);
    }
}

TEST(Reprojection, WorkUnits) {
  // One core, 10 000 pixels square, 32-pixel tiles: 313 x 313 halved five times.
  const auto plan = Reprojection::PlanWorkUnits(10000, 10000, 32, 1);
  // 10000 / 32 rounds up to 313, and halving with truncation runs 156, 78, 39, 19, 9, while the
  // unit side doubles from 32 to 1024.
  EXPECT_EQ(plan.tilesWide, 9u);
  EXPECT_EQ(plan.tilesHigh, 9u);
  EXPECT_EQ(plan.tileWidth, 1024u);
  EXPECT_EQ(plan.tileHeight, 1024u);
  const auto units = Reprojection::CutWorkUnits(plan, 10000, 10000, -4999.5, -4999.5, 1, 1, 9999);
  ASSERT_EQ(units.size(), 81u);
  // Nine units of 1024 cover only 9216 of the 10000 pixels. The first row of units takes the other
  // 784 as extra height and the last column as extra width, hence 1808.
  EXPECT_EQ(units[0].rows, 1808u);
  EXPECT_EQ(units[0].columns, 1024u);
  EXPECT_EQ(units[0].row0, 9999u);
  EXPECT_EQ(units[0].y0, -4999.5);
  EXPECT_EQ(units[8].columns, 1808u);
  EXPECT_EQ(units[8].column0, 8192u);
  EXPECT_EQ(units[8].x0, -4999.5 + 8192);
  EXPECT_EQ(units[9].rows, 1024u);
  // Units start at the bottom image row and move up as y grows: unit 9 begins 1808 rows above row
  // 9999, at row 8191.
  EXPECT_EQ(units[9].row0, 9999u - 1808);
  EXPECT_EQ(units[9].y0, -4999.5 + 1808);
  // Small outputs keep their tiles; many cores keep more units.
  const auto small = Reprojection::PlanWorkUnits(100, 40, 32, 1);
  // 100 x 40 pixels need 4 x 2 tiles of 32, counting the partly filled ones.
  EXPECT_EQ(small.tilesWide * small.tilesHigh, 8u);
  EXPECT_EQ(Reprojection::PlanWorkUnits(10000, 10000, 32, 8).tilesWide, 39u);
  EXPECT_TRUE(Reprojection::CutWorkUnits(Reprojection::PlanWorkUnits(0, 0, 32, 1), 0, 0, 0, 0, 1, 1, 0).empty());

  // Polar units first by weight, the others in order.
  const std::map<unsigned, double> polar = {{5, 0.3}, {2, 1e-11}, {7, 0.1}};
  // The lightest goes first: 1e-11 (unit 2), 0.1 (unit 7), 0.3 (unit 5). The map is ordered by
  // index, so its own order will not do.
  EXPECT_EQ(Reprojection::QueueOrder(8, polar), (std::vector<unsigned>{2, 7, 5, 0, 1, 3, 4, 6}));

  // Mode 0 makes aliased units, the others antialiased ones.
  for (uint32_t mode : {0u, 1u, 2u}) {
    // The null arguments require that construction alone does not dereference them.
    const auto unit = Reprojection::NewWorkUnit(mode, nullptr, units[0], nullptr);
    EXPECT_EQ(dynamic_cast<Reprojection::AliasedParts*>(unit.get()) != nullptr, mode == 0);
    EXPECT_EQ(dynamic_cast<Reprojection::AntialiasedParts*>(unit.get()) != nullptr, mode != 0);
  }
  EXPECT_EQ(Reprojection::Radius(0), 1.44);
  EXPECT_EQ(Reprojection::Radius(1), 0.5);
  EXPECT_EQ(Reprojection::Radius(2), 1.44);
}

namespace {

// A plate carrée that has no image beyond 80 degrees of latitude.
class NoPoles : public FullProjection {
 public:
  NoPoles() : FullProjection(ByName("plate carrée")->Get(), kSphere) {}
  using FullProjection::operator();
  // Declaring this overload hides the inherited ones by name, so the using-declaration above is
  // what keeps the inverse callable.
  Vector2 operator()(const SphericalCycle& s) const override {
    if (std::fabs(s.phi) > 80 * vrm::pi / 180) return Vector2(vrm::Nan, vrm::Nan);
    return FullProjection::operator()(s);
  }
};

}  // namespace

TEST(Reprojection, PolarUnits) {
  // The whole plate carrée at 10 pixels per radian in 8 x 4 units of 8 pixels.
  const GraphicsMatrix toDevice(10, 0, 0, -10, 31.4, 15.7);
  std::map<unsigned, double> weights;
  const auto pc = ByName("plate carrée");
  // Both calls add to the same map, one for each pole.
  for (int pole : {1, -1}) Reprojection::ComputeArcticTiles(weights, 8, 4, 8, 8, *pc, toDevice, pole);
  // The top row (the last three units' row) and the bottom row, each unit near the pole.
  ASSERT_EQ(weights.size(), 16u);
  for (const auto& [index, weight] : weights) {
    EXPECT_TRUE(index < 8 || index >= 24) << index;
    EXPECT_NEAR(weight, 1e-11, 1e-15);
  }
  // A projection without poles gets no polar units.
  std::map<unsigned, double> none;
  const NoPoles noPoles;
  for (int pole : {1, -1}) Reprojection::ComputeArcticTiles(none, 8, 4, 8, 8, noPoles, toDevice, pole);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(Reprojection::QueueOrder(4, none), (std::vector<unsigned>{0, 1, 2, 3}));
}
