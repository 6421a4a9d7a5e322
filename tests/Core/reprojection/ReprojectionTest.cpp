#include "Reprojection.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

struct IdentityHash {
  uint32_t operator()(int x) const { return uint32_t(x); }
};
typedef MemoizedUnaryFunction<int, int, std::function<int(int)>, IdentityHash> Memo;

TEST(MemoizedUnaryFunction, ArgumentsInDifferentSlotsStayCached) {
  int calls = 0;
  Memo memo([&](int x) { ++calls; return 3 * x; }, 4);
  // 1 and 5 share slot 1; 2 has its own.
  for (int x : {1, 2, 1, 2, 5, 1, 2}) EXPECT_EQ(memo(x), 3 * x);
  EXPECT_EQ(memo.Calls(), 7u);
  EXPECT_EQ(memo.Hits(), 3u);
  EXPECT_EQ(calls, 4);
}

TEST(MemoizedUnaryFunction, RefusesSizesThatAreNotPowersOfTwoAndEmptyFunctions) {
  for (uint32_t size : {0u, 3u, 1000u}) EXPECT_THROW(Memo(std::function<int(int)>(), size), std::invalid_argument);
  Memo empty{std::function<int(int)>(), 8};
  EXPECT_THROW(empty(1), std::bad_function_call);
}

}  // namespace

// ---------------------------------------------------------------------------
// Reprojection of raster databases

#include <array>
#include <atomic>
#include <chrono>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "rasterformats/TIFFFiles.h"
#include "Color.h"
#include "Datum.h"
#include "Fnv1a.h"
#include "FullProjection.h"
#include "IRangeMap.h"
#include "ImageModel.h"
#include "Mercator.h"
#include "MessageOf.h"
#include "NumericalMethods.h"
#include "PlateCarreeRangeMap.h"
#include "ProjectionManager.h"
#include "RangeMaps.h"
#include "RasterDatabaseReader.h"
#include "UserPath.h"
#include "VrmRasterFormat.h"

namespace {

const std::shared_ptr<const Datum> kSphere = std::make_shared<Datum>(DefaultSphericalDatum());

std::shared_ptr<IFullProjection> ByName(const char* name) {
  static const MercatorDescriptor mercator;
  const ProjectionFactoryPtr factory = std::string(name) == "Mercator"
                                           ? mercator.Aspects()->Nth(0)
                                           : GetProjectionByName(UTF8String(name))->Aspects()->Nth(0);
  const ProjectionCenter centre = factory->DefaultCenter();
  return NewFullProjection(factory->New(kSphere, centre, centre, factory->GetDefaultParameters()), kSphere);
}

// A plate carrée RGBA TIFF whose pixel (x, y) the function gives, removed at the end.
struct SourceImage {
  SourceImage(const std::string& name, uint32_t width, uint32_t height,
              const std::function<std::array<uint8_t, 4>(uint32_t, uint32_t)>& pixel)
      : path(RasterScratchPath("ReprojectionTest-" + name)), image(RGBAImageOf(width, height, pixel)) {
    EXPECT_TRUE(WriteWithLibtiff(path, image));
  }
  ~SourceImage() { std::remove(path.c_str()); }
  std::array<uint8_t, 4> At(uint32_t x, uint32_t y) const {
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  UTF8String Path() const { return UTF8String(path.c_str()); }
  std::string path;
  LibtiffImage image;
};

std::array<uint8_t, 4> Coded(uint32_t x, uint32_t y) { return {uint8_t(4 * x), uint8_t(8 * y), 7, 255}; }

// An RGBA8 output of the map under the scale (pixels per radian), with its range map.
struct Output {
  Output(std::shared_ptr<IFullProjection> p, double scale, std::shared_ptr<const UserPath> path = GlobalBoundary())
      : projection(std::move(p)), boundary(std::move(path)) {
    Vector2 low, high;
    unsigned w = 0, h = 0;
    map = MapDimensionsAndRangeMap(projection, projection, boundary, Matrix22(scale, 0, 0, scale), nullptr, low,
                                   high, &w, &h, nullptr);
    model = NewImageModelRaster(w, h, GetDefaultRGBSpace(), 8, Vector2(72, 72), Inches(1), true);
    model->SetMatrix(GraphicsMatrix(scale, 0, 0, -scale, 0, 0));
  }
  std::array<uint8_t, 4> At(unsigned column, unsigned row) const {
    const auto raster = std::dynamic_pointer_cast<ImageModelRaster<32, true>>(model);
    const uint32_t v = uint32_t(raster->GetPixelMap()->Get(column, row));
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  }
  // The user point of an image pixel and whether the range map calls it wholly interior.
  bool Interior(unsigned column, unsigned row, Vector2& user) const {
    user = Vector2(map->Left() + column, map->Bottom() + double(model->Rows() - 1 - row));
    const Vector2 d = map->GetMatrix(IRangeMap::MatrixKind::UserToDevice, false).Apply(user);
    const unsigned px = unsigned(std::nearbyint(d.x)), py = unsigned(std::nearbyint(d.y));
    return px < map->Width() && py < map->Height() && map->GetTerior(px, py) == IRegionMap::Terior::Interior &&
           map->PixelFraction(px, py) == 1;
  }
  // The context that reprojects the reader's image into this output in the quality mode.
  std::shared_ptr<Reprojection::Context> Reprojecting(const RasterDatabaseReader& reader, uint32_t mode) const {
    return Reprojection::New(reader, nullptr, model, map, projection, projection, boundary, mode);
  }
  std::shared_ptr<IFullProjection> projection;
  std::shared_ptr<const UserPath> boundary;
  std::shared_ptr<const IRangeMap::FreeRangeMap> map;
  std::shared_ptr<IImageModel> model;
};

// The FNV-1a digest of an output's pixels, row by row.
uint64_t PixelDigest(const Output& out) {
  Fnv1a digest;
  for (unsigned r = 0; r < out.model->Rows(); ++r)
    for (unsigned c = 0; c < out.model->Columns(); ++c)
      for (const uint8_t b : out.At(c, r)) digest.Add(b);
  return digest.h;
}

}  // namespace

namespace {

using Reprojection::Contribution;
using Reprojection::ContributionList;

// The source cell nearest the sphere point of a whole-world W x H plate carrée;
// false near a tie between two cells.
bool NearestCell(const Spherical& s, unsigned W, unsigned H, unsigned& X, unsigned& Y, double west = -vrm::pi) {
  const double east = std::fmod(s.lambda - west + 2 * vrm::twoPi, vrm::twoPi);
  const double x = east * W / vrm::twoPi - 0.5, y = (vrm::piHalf - s.phi) * H / vrm::pi - 0.5;
  if (std::fabs(x - std::floor(x) - 0.5) < 1e-6 || std::fabs(y - std::floor(y) - 0.5) < 1e-6) return false;
  X = unsigned(std::lround(x)) % W;
  Y = unsigned(std::lround(y));
  return Y < H;
}

// Every interior output pixel holds the source pixel nearest the inverse of its centre;
// answers how many pixels were compared.
template <class Source>
unsigned ExpectNearestSourcePixels(const Output& out, const Source& source, double west = -vrm::pi) {
  const GraphicsMatrix userToPlane = out.map->GetMatrix(IRangeMap::MatrixKind::User, true);
  unsigned compared = 0;
  for (unsigned row = 0; row < out.model->Rows(); ++row)
    for (unsigned column = 0; column < out.model->Columns(); ++column) {
      Vector2 user;
      if (!out.Interior(column, row, user)) continue;
      const SphericalCycle s = (*out.projection)(userToPlane.Apply(user));
      unsigned X, Y;
      if (!IRangeMap::ValidPoint(s) || !NearestCell(s, source.image.width, source.image.height, X, Y, west)) continue;
      ++compared;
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
  for (uint32_t space = 0; space < 9; ++space)
    EXPECT_EQ(Reprojection::GRColorSpaceToColorSpace(space), kinds[space]) << space;
}

TEST(Reprojection, SombreroKernel) {
  using Reprojection::SombreroHeight;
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
  EXPECT_NEAR(SombreroHeight(0.49, 2), quadratic(39, std::sqrt(0.98)), 1e-12);
  EXPECT_NEAR(SombreroHeight(0.3, 1), quadratic(21, std::sqrt(0.3)), 1e-12);
  EXPECT_DOUBLE_EQ(Reprojection::radii[42], 1.025);
  EXPECT_EQ(Reprojection::distribution[41], 0.0);
  EXPECT_EQ(double(Reprojection::fractionals[0][0]), 0.15000000596046448);
}

TEST(Reprojection, SombreroKernelIsTheNevilleValueToTheBit) {
  // Against the general three-node interpolation it replaces, at every node, between
  // nodes, on both sides of the last node and for both radii.
  for (double k : {1 / 1.44, 2.0})
    for (int i = 0; i <= 100000; ++i) {
      const double d = i * 1.5e-5;
      const double c = d * k;
      double expected = 0;
      if (c < 1) {
        const double r = std::sqrt(c);
        const int n = std::min(39, int(std::floor(40 * r)));
        double dy;
        InterExtrapolate(Reprojection::radii + n, Reprojection::distribution + n, 3, r, &expected, &dy);
      }
      const double got = Reprojection::SombreroHeight(d, k);
      if (std::memcmp(&got, &expected, sizeof got) != 0) {
        ADD_FAILURE() << "d " << d << " k " << k << ": " << got << " against " << expected;
        return;
      }
    }
}

TEST(Reprojection, PairedSombreroHeightsAreTheScalarHeightsToTheBit) {
  // Lanes that differ in node, in nearest node and in being cut off, odd counts, and the
  // special distances, against the scalar height.
  std::vector<double> d;
  for (int i = 0; i <= 20000; ++i) d.push_back(i * 7.3e-5);
  for (double v : {-3.0, 0.0, -0.0, 1.44, 1.44 * (1 - 1e-16), 1e300, vrm::Nan, vrm::Infinity, -vrm::Infinity})
    d.push_back(v);
  for (double k : {1 / 1.44, 2.0, 0.0}) {
    // Neighbours paired both ways.
    for (unsigned shift : {0u, 1u}) {
      std::vector<double> h(d.size() - shift, -1.0);
      Reprojection::SombreroHeights(d.data() + shift, unsigned(h.size()), k, h.data());
      for (size_t i = 0; i < h.size(); ++i) {
        const double expected = Reprojection::SombreroHeight(d[i + shift], k);
        if (std::memcmp(&h[i], &expected, sizeof expected) != 0) {
          ADD_FAILURE() << "d " << d[i + shift] << " k " << k << ": " << h[i] << " against " << expected;
          return;
        }
      }
    }
  }
}

namespace {

// A walk's region: cells within the radius of the centre, except a gap column that the walk
// crosses two cells on; a cross from the trap cell lands on a key the hash set reserves.
struct RecordingFilter : GridLocale::HitFilter {
  RecordingFilter(GridLocale::Cell c, double r, int gap) : centre(c), radius(r), gapColumn(gap) {}
  int operator()(const GridLocale::Cell& cell) const override {
    seen.push_back(cell);
    if (cell.first == gapColumn) return GridLocale::kGap;
    const double dx = double(cell.first) - centre.first, dy = double(cell.second) - centre.second;
    return dx * dx + dy * dy <= radius * radius ? GridLocale::kInside : GridLocale::kStop;
  }
  int CrossGap(const GridLocale::Cell& behind, const GridLocale::Cell& from, GridLocale::Cell& landing) const override {
    if (from == GridLocale::Cell(Wrap(centre.first, 1), centre.second)) {
      landing = GridLocale::kEmptyKey;
      return 0;
    }
    // Two cells on from the gap: from + 2 (from - behind).
    landing = GridLocale::Cell(Wrap(from.first, 2 * int64_t(from.first) - 2 * int64_t(behind.first)),
                               Wrap(from.second, 2 * int64_t(from.second) - 2 * int64_t(behind.second)));
    return 0;
  }
  static int Wrap(int a, int64_t b) { return int(uint32_t(a) + uint32_t(uint64_t(b))); }
  GridLocale::Cell centre;
  double radius;
  int gapColumn;
  mutable std::vector<GridLocale::Cell> seen;
};

}  // namespace

TEST(Reprojection, FloodWalkVisitsAsTheGridWalkDoes) {
  // One set of marks for every walk, as a work unit keeps it: small walks, walks past the
  // window into the hash part, and walks after those over the same cells.
  const struct {
    GridLocale::Cell seed;
    double radius;
    int gapColumn;
  } walks[] = {{{10, 10}, 3, 12},     {{10, 10}, 3, 12},      {{0, 0}, 90, 40},   {{5, 3}, 90, -30},
               {{2, 2}, 1.5, 1000},   {{-7, 100}, 70, -100},  {{-7, 100}, 2, -6}, {{INT32_MAX, 0}, 4, 0}};
  Reprojection::WalkMarks marks;
  std::vector<GridLocale::Cell> stack;
  for (const auto& w : walks) {
    SCOPED_TRACE(std::to_string(w.seed.first) + ", " + std::to_string(w.seed.second) + " r " +
                 std::to_string(w.radius));
    RecordingFilter grid(w.seed, w.radius, w.gapColumn), ours(w.seed, w.radius, w.gapColumn);
    GridLocale::Floodwalk(w.seed, grid);
    Reprojection::Floodwalk(w.seed, ours, stack, marks);
    EXPECT_GT(grid.seen.size(), 8u);
    EXPECT_TRUE(grid.seen == ours.seen) << grid.seen.size() << " cells against " << ours.seen.size();
  }
  // Small walks past the stamps' wrap: none sees the marks of an earlier walk.
  for (int k = 0; k < 600; ++k) {
    const GridLocale::Cell seed(k % 7, 3);
    RecordingFilter grid(seed, 2, 100), ours(seed, 2, 100);
    GridLocale::Floodwalk(seed, grid);
    Reprojection::Floodwalk(seed, ours, stack, marks);
    ASSERT_TRUE(grid.seen == ours.seen) << "walk " << k;
  }
}

// The recent points give the function's own values: a point kept answers without a call,
// 0 and -0 are different points, a third point in one square drops the oldest, points beyond
// 32 bits and NaN are always computed, and a stretch of points that never come back makes
// the cache pass points by for a while without changing a value.
TEST(Reprojection, RecentPointsGiveTheFunctionsValues) {
  Reprojection::RecentPoints cache;
  auto f = [](const Vector2& p) { return Vector2(p.x * 3 - p.y, std::signbit(p.x) ? -p.y : p.y); };
  unsigned calls = 0;
  auto counted = [&calls, &f](const Vector2& p) {
    ++calls;
    return f(p);
  };
  auto same = [](const Vector2& a, const Vector2& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  const struct {
    Vector2 p;
    unsigned calls;  // after the point
  } steps[] = {{{10.25, 20.5}, 1},  {{10.25, 20.5}, 1}, {{0.0, 1}, 2},      {{-0.0, 1}, 3},     {{-0.0, 1}, 3},
               {{5, 7.5}, 4},       {{5.125, 7.5}, 5},  {{5.25, 7.5}, 6},   {{5.125, 7.5}, 6},  {{5, 7.5}, 7},
               {{1e300, 0}, 8},     {{1e300, 0}, 9},    {{vrm::Nan, 2}, 10}, {{vrm::Nan, 2}, 11}, {{-3e9, 4}, 12},
               {{-3e9, 4}, 13}};
  for (const auto& step : steps) {
    const Vector2 got = cache(step.p, counted), expected = f(step.p);
    EXPECT_TRUE(same(got, expected) || (std::isnan(got.x) && std::isnan(expected.x))) << step.p.x << ", " << step.p.y;
    EXPECT_EQ(calls, step.calls) << step.p.x << ", " << step.p.y;
  }
  // Thousands of points that never come back, then points that do: every value stays the function's.
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 30000; ++i) {
      const Vector2 p = round == 1 ? Vector2(i % 50 + 0.375, i % 7 + 0.625) : Vector2(i * 0.37, 1e-3 * i);
      ASSERT_TRUE(same(cache(p, f), f(p))) << round << ": " << i;
    }
}

// The cell caches hold a run of cells whole whether it is tall (the cylindric's polar rows) or
// wide (a pseudocylindric's polar rows: one output pixel over a few rows of many columns):
// asking the same cells again computes nothing, and every value is the function's.
TEST(Reprojection, CellCachesHoldTallAndWideRunsOfCells) {
  const struct {
    int32_t x0, y0, columns, rows;
  } runs[] = {{0, 0, 4, 256},    {-2, 1000, 3, 256}, {0, 0, 240, 1},    {-120, -7, 240, 2},
              {5000, 300, 16, 17}, {3, 2147483600, 200, 2}};
  auto f = [](const Vector2& p) { return Vector2(p.x * 0.5 + p.y, p.y - 3 * p.x); };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::to_string(run.x0) + ", " + std::to_string(run.y0) + ": " + std::to_string(run.columns) + " x " +
                 std::to_string(run.rows));
    Reprojection::CellPointCache points;
    Reprojection::SourceCellCache cells;
    unsigned calls = 0;
    auto counted = [&calls, &f](const Vector2& p) {
      ++calls;
      return f(p);
    };
    for (int pass = 0; pass < 2; ++pass) {
      calls = 0;
      unsigned lost = 0;
      for (int32_t j = 0; j < run.rows; ++j)
        for (int32_t i = 0; i < run.columns; ++i) {
          const int32_t X = run.x0 + i, Y = run.y0 + j;
          const Vector2 pixel(X, Y), got = points(X, Y, 20, pixel, counted);
          ASSERT_EQ(got.x, f(pixel).x);
          ASSERT_EQ(got.y, f(pixel).y);
          Reprojection::SourceCellCache::Slot& slot = cells.At(X, Y);
          lost += pass == 1 && !(slot.known & Reprojection::SourceCellCache::kShows);
          slot.known |= Reprojection::SourceCellCache::kShows;
        }
      EXPECT_EQ(calls, pass == 0 ? unsigned(run.columns * run.rows) : 0u) << "pass " << pass;
      EXPECT_EQ(lost, 0u);
    }
  }
}
// A cell's own point and its sub-cell samples and bounds stay the cell's when cells sharing
// its slot come between, in any order of asking: every value is the function's, and a cell
// asked again after another took its slot is computed again.
TEST(Reprojection, CellCacheKeepsOwnPointsAndSubCellsApart) {
  auto f = [](const Vector2& p) { return Vector2(p.x * 0.5 + p.y, p.y - 3 * p.x); };
  unsigned calls = 0;
  auto counted = [&](const Vector2& p) {
    ++calls;
    return f(p);
  };
  auto sample = [](double x, double y, unsigned k) {
    return k == 20 ? Vector2(x, y) : Vector2(x + Reprojection::fractionals[k][0], y + Reprojection::fractionals[k][1]);
  };
  auto identity = [](const Vector2& out, Vector2& user) {
    user = out;
    return true;
  };
  // Cells (7, 3) and (7, 3 + the rows) share a slot; (8, 3) does not.
  constexpr int32_t kShared = 3 + (1 << Reprojection::CellPointCache::kRowBits);
  const struct {
    int32_t x, y;
    unsigned k;  // 21: the sub-cell bounds
    unsigned calls;  // computed by this step
  } steps[] = {{7, 3, 20, 1},       {7, 3, 4, 1},        {7, 3, 20, 0},       {7, kShared, 4, 1},
               {7, 3, 4, 1},       {7, 3, 20, 0},       {7, kShared, 20, 1}, {7, 3, 20, 1},
               {7, 3, 21, 19},     {7, 3, 21, 0},       {8, 3, 21, 20},      {7, kShared, 21, 20},
               {7, 3, 21, 20},     {7, 3, 4, 0},        {7, kShared, 13, 1}, {7, 3, 13, 1}};
  Reprojection::CellPointCache cache;
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.x) + ", " + std::to_string(step.y) + " sample " + std::to_string(step.k));
    calls = 0;
    if (step.k == 21) {
      const auto& b = cache.SubCellBounds(
          step.x, step.y, [&](unsigned k) { return sample(step.x, step.y, k); }, counted, identity);
      double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
      for (unsigned k = 0; k < 20; ++k) {
        const Vector2 v = f(sample(step.x, step.y, k));
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
      }
      EXPECT_TRUE(b.any);
      EXPECT_EQ(b.x0, x0);
      EXPECT_EQ(b.x1, x1);
      EXPECT_EQ(b.y0, y0);
      EXPECT_EQ(b.y1, y1);
    } else {
      const Vector2 p = sample(step.x, step.y, step.k), got = cache(step.x, step.y, step.k, p, counted);
      EXPECT_EQ(got.x, f(p).x);
      EXPECT_EQ(got.y, f(p).y);
    }
    EXPECT_EQ(calls, step.calls);
  }
}

// The plane function calls a FullProjection's forward without dispatch: the same values
// to the bit, outside a restricted domain, off the sphere and across a turned source.
TEST(Reprojection, DirectPlaneFunctionKeepsTheVirtualValues) {
  const auto source = Reprojection::NewPlateCarreeSourceProjection(0.5);
  const auto content = ByName("Mercator");
  content->SetDomainRestrictionPath(
      TrapezoidalBoundary(vrm::Latitude(-1), vrm::Longitude(-2), vrm::Latitude(1.2), vrm::Longitude(2.5)));
  content->RestrictDomain(true);
  const Reprojection::V2toV2Function plain{source.get(), content.get()};
  const auto direct = Reprojection::V2toV2Function::Of(source.get(), content.get());
  ASSERT_EQ(direct.contentDirect, content.get());
  unsigned outside = 0, off = 0;
  for (int i = -70; i <= 70; ++i)
    for (int j = -40; j <= 40; ++j) {
      const Vector2 p(i * 0.05 + 1e-3 * j, j * 0.05);
      const Vector2 a = plain(p), b = direct(p);
      ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << p.x << ", " << p.y;
      off += std::isnan(a.x) && !IRangeMap::ValidPoint((*source)(p));
      outside += std::isnan(a.x) && IRangeMap::ValidPoint((*source)(p));
    }
  EXPECT_GT(outside, 1000u);
  EXPECT_GT(off, 1000u);
}

// The plane function's shortcuts, the source's bare inverse, the content's forward split by
// latitude with its table of recent latitudes and the kept coordinates of separating pairs, keep
// the values of the calls through dispatch, to the bit: with and without a turned source, on a
// restricted and on the whole sphere, and where the content does not split or separate.
TEST(Reprojection, PlaneFunctionShortcutsKeepTheVirtualValues) {
  const struct {
    const char* content;
    double turn;
    bool restricted, bare, splits, separates;
    // A map's centre about its base: the turn in front, a meridian and a lift off the equator.
    double meridian = 0, lift = 0;
  } rows[] = {
      {"Lambert equal-area cylindric", 0, false, true, true, true},
      {"Lambert equal-area cylindric", 0, true, true, true, false},
      {"Lambert equal-area cylindric", 0.5, true, true, true, false},
      {"Lambert equal-area cylindric", 0.5, false, true, true, true},
      {"Mercator", -3.0, false, true, false, true, 1.0},
      {"Miller cylindric", 0, false, true, false, true},
      {"plate carrée", 0, false, true, false, true},
      {"sinusoidal", 0, true, true, true, false},
      {"sinusoidal", -2.0, false, true, true, false},
      {"Mollweide", 0, false, true, true, false},
      {"Robinson", 0.5, false, true, true, false},
      {"orthographic", 0, false, true, true, false},
      {"Lambert equal-area cylindric", 0, false, true, true, true, 1.0},
      {"Mercator", 0, false, true, false, true, -2.5},
      {"Lambert equal-area cylindric", 0, true, true, true, false, 1.0},
      {"Lambert equal-area cylindric", 0, false, true, false, false, 1.0, 0.3},
      {"sinusoidal", 0, false, true, true, false, 1.0},
      {"sinusoidal", 0, true, true, true, false, -3.0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.content) + " " + std::to_string(r.turn) + " " + std::to_string(r.meridian));
    const auto source = Reprojection::NewPlateCarreeSourceProjection(r.turn);
    std::shared_ptr<IFullProjection> content = ByName(r.content);
    if (r.restricted)
      content->SetDomainRestrictionPath(
          TrapezoidalBoundary(vrm::Latitude(-1), vrm::Longitude(-2), vrm::Latitude(1.2), vrm::Longitude(2.5)));
    content->RestrictDomain(true);
    if (r.meridian != 0) {
      const auto centred = NewFullProjection(content, kSphere);
      centred->SetForwardFrontTransform(std::make_shared<CoordinateRotation>(
          vrm::Longitude(r.meridian), vrm::Latitude(r.lift), vrm::Radians(0)));
      content = centred;
    }
    const Reprojection::V2toV2Function plain{source.get(), content.get()};
    const auto direct = Reprojection::V2toV2Function::Of(source.get(), content.get());
    EXPECT_EQ(direct.sourceInverse != nullptr, r.bare);
    EXPECT_EQ(direct.splits, r.splits);
    EXPECT_EQ(direct.separates, r.separates);
    // Rows of one ordinate, then columns that change it at every point, twice over.
    for (int pass = 0; pass < 4; ++pass)
      for (int i = -70; i <= 70; ++i)
        for (int j = -34; j <= 34; ++j) {
          const Vector2 p = pass % 2 ? Vector2(j * 0.05 + 1e-3 * i, i * 0.0225) : Vector2(i * 0.05, j * 0.05);
          const Vector2 a = plain(p), b = direct(p);
          ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << p.x << ", " << p.y;
        }
    // NaN arguments, the bits that mark an empty slot among them, beside kept coordinates.
    const double mark = std::bit_cast<double>(Reprojection::V2toV2Function::kEmptyAxisKey);
    const auto fresh = Reprojection::V2toV2Function::Of(source.get(), content.get());
    fresh(Vector2(0.5, 0.5));
    for (const Vector2& p : {Vector2(mark, 0.5), Vector2(0.5, mark), Vector2(mark, mark), Vector2(vrm::Nan, 0.5)}) {
      const Vector2 a = plain(p), b = fresh(p);
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << p.x << ", " << p.y;
    }
  }
}

TEST(Reprojection, MemoSlotsAndHits) {
  // The published integer hash, whose top bit the slot does not use.
  auto published = [](const Vector2& p) {
    uint64_t bx, by;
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
  EXPECT_EQ(memo.Calls(), 4u);
  EXPECT_EQ(memo.Hits(), 1u);
  EXPECT_EQ(calls, 3);
}

TEST(Reprojection, VisualisationColoursAndChannelRecords) {
  const auto color = NewRGB(1, 1, 1, 1);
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
  const double rgba[4] = {1.0, -0.5, vrm::Nan, 0.5};
  Reprojection::ConvertPixelToColorBase(4, rgba, *record);
  const auto& rgb = static_cast<const ColorRGB&>(*record);
  EXPECT_EQ(rgb.red, 65535);
  EXPECT_EQ(rgb.green, 0);
  EXPECT_EQ(rgb.blue, 0);
  EXPECT_EQ(rgb.transparency, 32768);
  const double grayAlpha[2] = {0.25, 1.0};
  Reprojection::ConvertPixelToColorBase(2, grayAlpha, *record);
  ASSERT_EQ(record->Kind(), ColorSpaces::Gray);
  EXPECT_EQ(static_cast<const ColorGray&>(*record).gray, 16384);
  EXPECT_EQ(static_cast<const ColorGray&>(*record).transparency, 65535);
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
  EXPECT_EQ(plan.tilesWide, 9u);
  EXPECT_EQ(plan.tilesHigh, 9u);
  EXPECT_EQ(plan.tileWidth, 1024u);
  EXPECT_EQ(plan.tileHeight, 1024u);
  const auto units = Reprojection::CutWorkUnits(plan, 10000, 10000, -4999.5, -4999.5, 1, 1, 9999);
  ASSERT_EQ(units.size(), 81u);
  EXPECT_EQ(units[0].rows, 1808u);
  EXPECT_EQ(units[0].columns, 1024u);
  EXPECT_EQ(units[0].row0, 9999u);
  EXPECT_EQ(units[0].y0, -4999.5);
  EXPECT_EQ(units[8].columns, 1808u);
  EXPECT_EQ(units[8].column0, 8192u);
  EXPECT_EQ(units[8].x0, -4999.5 + 8192);
  EXPECT_EQ(units[9].rows, 1024u);
  EXPECT_EQ(units[9].row0, 9999u - 1808);
  EXPECT_EQ(units[9].y0, -4999.5 + 1808);
  // Small outputs keep their tiles; many cores keep more units.
  const auto small = Reprojection::PlanWorkUnits(100, 40, 32, 1);
  EXPECT_EQ(small.tilesWide * small.tilesHigh, 8u);
  EXPECT_EQ(Reprojection::PlanWorkUnits(10000, 10000, 32, 8).tilesWide, 39u);
  EXPECT_TRUE(Reprojection::CutWorkUnits(Reprojection::PlanWorkUnits(0, 0, 32, 1), 0, 0, 0, 0, 1, 1, 0).empty());

  // Polar units first by weight, the others in order.
  const std::map<unsigned, double> polar = {{5, 0.3}, {2, 1e-11}, {7, 0.1}};
  EXPECT_EQ(Reprojection::QueueOrder(8, polar), (std::vector<unsigned>{2, 7, 5, 0, 1, 3, 4, 6}));

  // Mode 0 makes aliased units, the others antialiased ones.
  for (uint32_t mode : {0u, 1u, 2u}) {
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

namespace {

// Resources over a source whose pixel (X, Y) is plane (X / 64, -Y / 64) of the plate
// carrée, with output user coordinates equal to source pixel coordinates.
struct FilterFixture {
  explicit FilterFixture(uint32_t mode)
      : source(ByName("plate carrée")),
        content(ByName("plate carrée")),
        world(IRangeMap::NewPlateCarreeRangeMap(vrm::piHalf, -vrm::pi, -vrm::piHalf, vrm::pi,
                                                GraphicsMatrix(64, 0, 0, 64, 0, 0))),
        r(Reprojection::V2toV2Function{source.get(), content.get()}, world, world) {
    r.sourceProjection = source;
    r.contentProjection = content;
    r.sourcePixelToPlane = GraphicsMatrix(1 / 64.0, 0, 0, -1 / 64.0, 0, 0);
    r.sourcePlaneToPixel = !r.sourcePixelToPlane;
    r.outputPlaneToUser = GraphicsMatrix(64, 0, 0, -64, 0, 0);
    r.pixelsWide = 400;
    r.pixelsHigh = 200;
    r.mode = mode;
    r.radius = Reprojection::Radius(mode);
    r.inverseRadius = 1 / r.radius;
  }
  std::shared_ptr<IFullProjection> source, content;
  std::shared_ptr<const IRangeMap::Class> world;
  Reprojection::Resources r;
};

}  // namespace

TEST(Reprojection, HitFilter) {
  const GridLocale::Cell cell(10, 10);
  {
    // Proof mode: 0.7 pixels away (squared 0.49) contributes, squared distance 0.5 does not.
    FilterFixture f(1);
    ContributionList list;
    const Reprojection::ReprojectHitFilter near(f.r, list, Vector2(0, 0), Vector2(10.7, 10), 0.0, false);
    EXPECT_EQ(near(cell), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NEAR(list[0].second.weight, Reprojection::SombreroHeight(0.49, 2), 1e-9);
    EXPECT_GT(list[0].second.weight, 0);
    const Reprojection::ReprojectHitFilter edge(f.r, list, Vector2(0, 0), Vector2(10.5, 10.5), 0.0, false);
    EXPECT_EQ(edge(cell), 1);
    EXPECT_EQ(list.size(), 1u);
    // Off the source: unusable.
    EXPECT_EQ(edge(GridLocale::Cell(-1, 10)), 2);
    EXPECT_EQ(edge(GridLocale::Cell(10, 200)), 2);
    // A compressed mapping tests the cell's own centre first and accepts it with offset 0.
    const Reprojection::ReprojectHitFilter compressed(f.r, list, Vector2(0.4, 0), Vector2(10.6, 10), 1.0, false);
    EXPECT_EQ(compressed(cell), 0);
    EXPECT_EQ(list.back().second.offset.x, 0);
  }
  {
    // Final mode, anisotropic: the sub-cell positions are tried in order, the first
    // inside wins: (0.45, 0) as a single-precision float.
    FilterFixture f(2);
    ContributionList list;
    const Reprojection::ReprojectHitFilter filter(f.r, list, Vector2(0, 0), Vector2(11.6, 10), 0.0, true);
    EXPECT_EQ(filter(cell), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].second.offset.x, double(0.45f));
    EXPECT_EQ(list[0].second.offset.y, 0);
    // Not anisotropic: no search, too far.
    const Reprojection::ReprojectHitFilter plain(f.r, list, Vector2(0, 0), Vector2(11.6, 10), 0.0, false);
    EXPECT_EQ(plain(cell), 1);
  }
}

// The walk a pixel takes, which finds each popped cell's neighbours' offset points together
// and the kernel heights after the walk, gives the grid walk's contributions over the filter
// itself, in order and to the bit: sheared and stretched outputs, compressed or not, in
// proof and final modes, one set of resources for every walk.
TEST(Reprojection, PreparedWalkGivesThePlainFiltersContributions) {
  // A source cell is a quarter of an output pixel or less, so that each walk takes dozens.
  const GraphicsMatrix matrices[] = {GraphicsMatrix(16, 0, 0, -16, 0, 0), GraphicsMatrix(12, 12, 12, -12, 0, 0),
                                     GraphicsMatrix(24, 5, 0, -10, 0, 0)};
  for (uint32_t mode : {1u, 2u}) {
    FilterFixture f(mode);
    Reprojection::WalkMarks marks;
    std::vector<GridLocale::Cell> stack;
    for (const GraphicsMatrix& m : matrices) {
      f.r.outputPlaneToUser = m;
      for (const Vector2& q : {Vector2(20.3, 15.7), Vector2(0.2, 100.5), Vector2(190.6, 7.25), Vector2(57.5, 0.1)})
        for (double compressed : {0.0, 1.0})
          for (bool anisotropic : {false, true}) {
            SCOPED_TRACE(std::to_string(q.x) + ", " + std::to_string(q.y) + " mode " + std::to_string(mode) +
                         " compressed " + std::to_string(compressed) + " anisotropic " + std::to_string(anisotropic));
            const GridLocale::Cell seed(int(std::nearbyint(q.x)), int(std::nearbyint(q.y)));
            const Vector2 offset(q.x - seed.first, q.y - seed.second);
            const Vector2 centre = m.Apply(f.r.planeFunction(f.r.sourcePixelToPlane.Apply(q)));
            Reprojection::ContributionList plain, prepared;
            const Reprojection::ReprojectHitFilter a(f.r, plain, offset, centre, compressed, anisotropic);
            GridLocale::Floodwalk(seed, a);
            const Reprojection::ReprojectHitFilter b(f.r, prepared, offset, centre, compressed, anisotropic);
            Reprojection::Floodwalk(seed, Reprojection::ReprojectHitFilter::Deferred{b}, stack, marks);
            Reprojection::ReprojectHitFilter::Weigh(prepared.data(), prepared.data() + prepared.size(),
                                                    f.r.inverseRadius);
            EXPECT_GE(plain.size(), 8u);
            ASSERT_EQ(plain.size(), prepared.size());
            for (size_t i = 0; i < plain.size(); ++i) {
              const auto &x = plain[i], &y = prepared[i];
              EXPECT_EQ(x.first, y.first) << i;
              EXPECT_EQ(std::memcmp(&x.second.weight, &y.second.weight, sizeof(double)), 0) << i;
              EXPECT_EQ(x.second.offset.x, y.second.offset.x) << i;
              EXPECT_EQ(x.second.offset.y, y.second.offset.y) << i;
              EXPECT_EQ(x.second.sample, y.second.sample) << i;
            }
          }
    }
  }
}

// The anisotropic search passes over a cell only where no sub-cell sample can be nearer
// than the radius: every centre about a cell, under stretched and compressed output
// matrices, gives the answer of trying each sample in turn. One filter's resources serve
// all centres, so that the cell's kept bounds meet centres on every side of them.
TEST(Reprojection, SubCellSearchMatchesTryingEverySample) {
  const GraphicsMatrix matrices[] = {GraphicsMatrix(64, 0, 0, -64, 0, 0), GraphicsMatrix(64, 0, 0, -6.4, 0, 0),
                                     GraphicsMatrix(640, 0, 0, -64, 0, 0), GraphicsMatrix(45, 45, 45, -45, 0, 0)};
  for (const GraphicsMatrix& m : matrices) {
    FilterFixture f(2);
    f.r.outputPlaneToUser = m;
    auto user = [&](const Vector2& pixel) { return m.Apply(f.r.planeFunction(f.r.sourcePixelToPlane.Apply(pixel))); };
    for (const GridLocale::Cell& cell : {GridLocale::Cell(10, 10), GridLocale::Cell(11, 10), GridLocale::Cell(10, 11)}) {
      const Vector2 own = user(Vector2(cell.first, cell.second));
      for (int i = -48; i <= 48; ++i)
        for (int j = -48; j <= 48; ++j) {
          const Vector2 centre(own.x + i / 16.0 + 1e-3 * j, own.y + j / 16.0 - 1e-3 * i);
          auto d = [&](const Vector2& pixel) {
            const Vector2 u = user(pixel);
            return (u.x - centre.x) * (u.x - centre.x) + (u.y - centre.y) * (u.y - centre.y);
          };
          int code = 1;
          Vector2 offset(0, 0);
          unsigned sample = Reprojection::GridInfo::kOwnOffset;
          if (d(Vector2(cell.first, cell.second)) < f.r.radius) {
            code = 0;
          } else {
            for (unsigned k = 0; k < 20 && code; ++k) {
              const auto& q = Reprojection::fractionals[k];
              if (d(Vector2(cell.first + q[0], cell.second + q[1])) < f.r.radius) {
                code = 0;
                offset = Vector2(q[0], q[1]);
                sample = k;
              }
            }
          }
          ContributionList list;
          const Reprojection::ReprojectHitFilter filter(f.r, list, Vector2(0, 0), centre, 0.0, true);
          ASSERT_EQ(filter(cell), code) << i << ", " << j;
          if (code == 0) {
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].second.offset.x, offset.x);
            EXPECT_EQ(list[0].second.offset.y, offset.y);
            EXPECT_EQ(list[0].second.sample, sample);
          }
        }
    }
  }
}

// The offset kernels kept between pixels are the kernels made afresh, through more offsets
// than are kept, 0 and -0 alike, and a change of radius.
TEST(Reprojection, KeptOffsetKernelsAreTheKernelsMadeAfresh) {
  FilterFixture f(2);
  const Vector2 offsets[] = {{0.2, 0.1}, {-0.0, 0.3}, {0.0, 0.3}, {0.2, 0.1 + 1e-13}, {-0.35, -0.4}, {0.45, -0.2}};
  for (int round = 0; round < 30; ++round) {
    if (round == 20) {
      f.r.radius = Reprojection::Radius(1);
      f.r.inverseRadius = 1 / f.r.radius;
    }
    const Vector2& o = offsets[(round * 5 + round / 6) % 6];
    const double* kernel = f.r.Offset(o.x, o.y).weights;
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i)
        ASSERT_EQ(kernel[(j + 1) * 3 + i + 1],
                  Reprojection::SombreroHeight((j - o.x) * (j - o.x) + (i - o.y) * (i - o.y), f.r.inverseRadius))
            << round << ": " << j << ", " << i;
  }
}

// A kernel's taps are the places of its weights that are not 0, in order: offsets that cut
// corners and edges off, both radii, and the sub-cell kernels.
TEST(Reprojection, KernelTapsAreItsWeightsThatAreNotZero) {
  FilterFixture f(2);
  auto check = [](const Reprojection::Resources::Kernel& kernel) {
    std::vector<unsigned> expected;
    for (unsigned m = 0; m < 9; ++m)
      if (kernel.weights[m] != 0) expected.push_back(m);
    return std::vector<unsigned>(kernel.taps, kernel.taps + kernel.count) == expected;
  };
  for (double radius : {Reprojection::Radius(2), Reprojection::Radius(1)}) {
    f.r.radius = radius;
    f.r.inverseRadius = 1 / radius;
    for (const Vector2& o : {Vector2(0.5, 0.5), Vector2(-0.45, 0.1), Vector2(0.2, -0.0), Vector2(0.05, 0.49)})
      EXPECT_TRUE(check(f.r.Offset(o.x, o.y))) << radius << ": " << o.x << ", " << o.y;
    for (unsigned k = 0; k < 20; ++k) EXPECT_TRUE(check(f.r.SubCell(k))) << radius << ": " << k;
  }
  // The first radius keeps the centre and the four edges at a zero offset, the second the centre only.
  f.r.radius = Reprojection::Radius(2);
  f.r.inverseRadius = 1 / f.r.radius;
  EXPECT_EQ(f.r.Offset(1e-9, 0).count, 5u);
  f.r.radius = Reprojection::Radius(1);
  f.r.inverseRadius = 1 / f.r.radius;
  EXPECT_EQ(f.r.Offset(1e-9, 0).count, 1u);
}

TEST(Reprojection, BuildPixelRefusesLayouts) {
  FilterFixture f(2);
  const ContributionList list;
  const struct {
    uint32_t bits, samples, code;
  } rows[] = {{16, 5, 2}, {8, 6, 2}, {8, 0, 2}, {12, 4, 3}, {32, 1, 3}};
  for (const auto& row : rows) {
    f.r.bitsPerSample = row.bits;
    f.r.samplesPerPixel = row.samples;
    try {
      Reprojection::AntialiasedParts::BuildPixel(f.r, list, 1, 1);
      ADD_FAILURE() << row.bits << " x " << row.samples;
    } catch (const Reprojection::Error& e) {
      EXPECT_EQ(e.Code(), row.code) << row.bits << " x " << row.samples;
    }
  }
}

TEST(Reprojection, DraftAtTheSourceScaleReturnsTheSourcePixels) {
  SourceImage source("coded.tif", 64, 32, Coded);
  auto reader = std::make_unique<RasterDatabaseReader>(source.Path());
  ASSERT_TRUE(reader->IsReadable());
  const Output out(ByName("plate carrée"), 64 / vrm::twoPi);
  // The output range map is made from the boundary when none is given.
  auto context =
      Reprojection::New(*reader, nullptr, out.model, nullptr, out.projection, out.projection, out.boundary, 0);
  EXPECT_EQ(context->GetImageModel(), out.model);
  // The context needs the reader no longer.
  reader.reset();
  context->Image();
  EXPECT_GT(ExpectNearestSourcePixels(out, source), 60u * 30);
}

TEST(Reprojection, DraftIntoOtherProjectionsTakesTheNearestSourcePixel) {
  SourceImage source("coded.tif", 64, 32, Coded);
  RasterDatabaseReader reader(source.Path());
  const struct {
    const char* name;
    std::shared_ptr<UserPath> boundary;
  } rows[] = {{"Mercator", TrapezoidalBoundary(vrm::Latitude(-1.3), vrm::Longitude(-3), vrm::Latitude(1.3),
                                               vrm::Longitude(3))},
              {"Lambert equal-area cylindric", GlobalBoundary()}};
  for (const auto& row : rows) {
    const Output out(ByName(row.name), 23, row.boundary);
    out.Reprojecting(reader, 0)->Image();
    EXPECT_GT(ExpectNearestSourcePixels(out, source), 2000u) << row.name;
  }
}


namespace {

// A 720 x 360 RGB noise image of the whole sphere, its world file beside it.
struct NoiseWorld {
  NoiseWorld()
      : path(RasterScratchPath("ReprojectionTest-noise.tif")), image(LayoutImage(720, 360, 8, 3, PHOTOMETRIC_RGB)) {
    for (uint32_t y = 0; y < image.height; ++y)
      for (uint32_t x = 0; x < image.width; ++x) {
        uint32_t h = (x * 73856093u) ^ (y * 19349663u);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        for (int i = 0; i < 3; ++i) image.pixels.push_back(uint8_t(h >> (8 * i)));
      }
    EXPECT_TRUE(WriteWithLibtiff(path, image));
    FILE* f = fopen((path.substr(0, path.size() - 4) + ".tfw").c_str(), "w");
    fputs("0.5\n0\n0\n-0.5\n-179.75\n89.75\n", f);
    fclose(f);
  }
  ~NoiseWorld() {
    std::remove(path.c_str());
    std::remove((path.substr(0, path.size() - 4) + ".tfw").c_str());
  }
  std::array<uint8_t, 4> At(uint32_t x, uint32_t y) const {
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 3];
    return {p[0], p[1], p[2], 255};
  }
  std::string path;
  LibtiffImage image;
};

}  // namespace

// Draft output is the nearest source pixel of each output pixel's exact inverse, as gdalwarp's
// with -r near and -et 0. Without -et 0 gdalwarp interpolates its transformation along the
// rows (its default error threshold of 0.125 pixel) and picks neighbouring source pixels
// wherever the interpolation crosses a pixel's edge: a convention of gdalwarp, not a rounding
// of ours.
TEST(Reprojection, DraftMatchesGdalwarpNearest) {
  if (std::system("gdalwarp --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "gdal-bin is not installed";
  const NoiseWorld source;
  RasterDatabaseReader reader(UTF8String(source.path.c_str()));
  ASSERT_TRUE(reader.IsReadable());
  for (const char* name : {"sinusoidal", "Lambert equal-area cylindric"}) {
    SCOPED_TRACE(name);
    const Output out(ByName(name), 720 / vrm::twoPi);
    out.Reprojecting(reader, 0)->Image();
    // The plane rectangle of the output's pixels, for gdalwarp's grid.
    const GraphicsMatrix userToPlane = out.map->GetMatrix(IRangeMap::MatrixKind::User, true);
    const unsigned W = unsigned(out.model->Columns()), H = unsigned(out.model->Rows());
    const Vector2 first = userToPlane.Apply(Vector2(out.map->Left(), out.map->Bottom() + double(H - 1)));
    const Vector2 last = userToPlane.Apply(Vector2(out.map->Left() + double(W - 1), out.map->Bottom()));
    const double dx = (last.x - first.x) / (W - 1), dy = (first.y - last.y) / (H - 1);
    const std::string target = RasterScratchPath("ReprojectionTest-gdalwarp.tif");
    std::remove(target.c_str());
    const std::string proj = std::string(name) == "sinusoidal" ? "+proj=sinu +R=1" : "+proj=cea +R=1";
    char extent[256];
    std::snprintf(extent, sizeof extent, "%.17g %.17g %.17g %.17g", first.x - dx / 2, last.y - dy / 2, last.x + dx / 2,
                  first.y + dy / 2);
    const std::string command = "gdalwarp -q -s_srs '+proj=longlat +R=1' -t_srs '" + proj + "' -r near -et 0 -te " +
                                extent + " -ts " + std::to_string(W) + " " + std::to_string(H) + " '" + source.path +
                                "' '" + target + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    TIFF* tif = TIFFOpen(target.c_str(), "r");
    ASSERT_TRUE(tif);
    std::vector<uint8_t> rows(size_t(W) * H * 3);
    for (unsigned y = 0; y < H; ++y) TIFFReadScanline(tif, &rows[size_t(y) * W * 3], y, 0);
    TIFFClose(tif);
    std::remove(target.c_str());
    unsigned compared = 0, differing = 0;
    std::map<unsigned, unsigned> byColumn;
    for (unsigned row = 0; row < H; ++row)
      for (unsigned column = 0; column < W; ++column) {
        Vector2 user;
        if (!out.Interior(column, row, user)) continue;
        const uint8_t* g = &rows[(size_t(row) * W + column) * 3];
        if (g[0] == 0 && g[1] == 0 && g[2] == 0) continue;
        ++compared;
        const auto ours = out.At(column, row);
        if (ours[0] != g[0] || ours[1] != g[1] || ours[2] != g[2]) {
          ++differing;
          ++byColumn[column];
        }
      }
    std::string where;
    for (const auto& [c, n] : byColumn) where += " " + std::to_string(c) + ":" + std::to_string(n);
    EXPECT_GT(compared, 100000u);
    EXPECT_EQ(differing, 0u) << "of " << compared << " at" << where;
  }
}

// The pixels do not depend on how many threads compose them: the same units, in whatever
// order the threads take them, from resources that served other units before.
TEST(Reprojection, OneAndEightThreadsGiveTheSamePixels) {
  const NoiseWorld source;
  RasterDatabaseReader reader(UTF8String(source.path.c_str()));
  ASSERT_TRUE(reader.IsReadable());
  thread_pool one(1), eight(8);
  const struct {
    const char* name;
    uint32_t mode;
    double scale;
  } rows[] = {{"Lambert equal-area cylindric", 0, 240 / vrm::twoPi},
              {"sinusoidal", 0, 360 / vrm::twoPi},
              {"Lambert equal-area cylindric", 2, 20},
              {"sinusoidal", 1, 20}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " mode " + std::to_string(row.mode));
    std::vector<std::array<uint8_t, 4>> pixels[2];
    Output out(ByName(row.name), row.scale);
    const unsigned W = unsigned(out.model->Columns()), H = unsigned(out.model->Rows());
    for (int k = 0; k < 2; ++k) {
      out.model = NewImageModelRaster(W, H, GetDefaultRGBSpace(), 8, Vector2(72, 72), Inches(1), true);
      out.model->SetMatrix(GraphicsMatrix(row.scale, 0, 0, -row.scale, 0, 0));
      const auto context = out.Reprojecting(reader, row.mode);
      context->SetThreadPool(k == 0 ? &one : &eight);
      context->Image();
      for (unsigned r = 0; r < H; ++r)
        for (unsigned c = 0; c < W; ++c) pixels[k].push_back(out.At(c, r));
    }
    unsigned differing = 0, painted = 0;
    for (size_t i = 0; i < pixels[0].size(); ++i) {
      differing += pixels[0][i] != pixels[1][i];
      painted += pixels[0][i][3] != 0;
    }
    EXPECT_GT(painted, W * H / 2);
    EXPECT_EQ(differing, 0u) << "of " << W << " x " << H;
  }
}

TEST(Reprojection, EveryPaintedTileIsMarkedChanged) {
  // Units on eight threads share the rows of tile marks; a mark owed at a unit's end is never dropped.
  const NoiseWorld source;
  RasterDatabaseReader reader(UTF8String(source.path.c_str()));
  ASSERT_TRUE(reader.IsReadable());
  thread_pool eight(8);
  for (uint32_t mode : {0u, 2u}) {
    SCOPED_TRACE(mode);
    const Output out(ByName("sinusoidal"), mode == 0 ? 40 : 20);
    out.model->GetTiledImage()->GetAndClearDirtyState();
    const auto context = out.Reprojecting(reader, mode);
    context->SetThreadPool(&eight);
    context->Image();
    const auto marks = out.model->GetTiledImage()->GetAndClearDirtyState();
    const unsigned W = unsigned(out.model->Columns()), H = unsigned(out.model->Rows());
    const unsigned tilesWide = (W + 31) / 32;  // 32 x 32 tiles of 32-bit pixels
    unsigned painted = 0;
    for (unsigned r = 0; r < H; ++r)
      for (unsigned c = 0; c < W; ++c)
        if (out.At(c, r)[3] != 0) {
          ++painted;
          EXPECT_TRUE(marks->test((r / 32) * tilesWide + c / 32)) << c << ", " << r;
        }
    EXPECT_GT(painted, W * H / 2);
    // At the larger scale the map's corner tile lies off the sinusoid: nothing there is written or marked.
    if (mode == 0) {
      EXPECT_FALSE(marks->test(0));
    }
  }
}

TEST(Reprojection, PlateCarreeSourceModel) {
  EXPECT_EQ(Reprojection::SourceCentralLongitude(-180), 0);
  EXPECT_DOUBLE_EQ(Reprojection::SourceCentralLongitude(0), vrm::pi);
  EXPECT_NEAR(Reprojection::SourceCentralLongitude(170), -10 * vrm::pi / 180, 1e-15);
  const auto centred = Reprojection::NewPlateCarreeSourceProjection(0);
  EXPECT_EQ(centred->ForwardFrontTransform(), nullptr);
  EXPECT_EQ(centred->InverseBackTransform(), nullptr);
  // Centred on pi: longitude 0.1 lies 0.1 - pi from the centre, and back.
  const auto shifted = Reprojection::NewPlateCarreeSourceProjection(vrm::pi);
  ASSERT_NE(shifted->ForwardFrontTransform(), nullptr);
  ASSERT_NE(shifted->InverseBackTransform(), nullptr);
  const Vector2 plane = (*shifted)(SphericalCycle(0.2, 0.1));
  EXPECT_NEAR(plane.x, 0.1 - vrm::pi, 1e-12);
  EXPECT_NEAR(plane.y, 0.2, 1e-12);
  const SphericalCycle back = (*shifted)(plane);
  EXPECT_NEAR(back.lambda, 0.1, 1e-12);
  EXPECT_NEAR(back.phi, 0.2, 1e-12);

  const double perRadian = 180 / vrm::pi;
  double east;
  EXPECT_DOUBLE_EQ(Reprojection::SourcePixelsPerRadian(200, 100, 10, 170, -10, -170, east).a, 200 * perRadian / 20);
  EXPECT_EQ(east, 190);
  EXPECT_DOUBLE_EQ(Reprojection::SourcePixelsPerRadian(200, 100, 10, 30, -10, 30, east).a, 200 * perRadian / 360);
  EXPECT_DOUBLE_EQ(Reprojection::SourcePixelsPerRadian(200, 100, 10, 30, -10, 30, east).d, 100 * perRadian / 20);
}

TEST(Reprojection, GeneralEntryWithASuppliedSourceProjection) {
  SourceImage source("coded.tif", 64, 32, Coded);
  RasterDatabaseReader reader(source.Path());
  const double s = 64 / vrm::twoPi;
  const Output ordinary(ByName("plate carrée"), s), general(ByName("plate carrée"), s);
  Reprojection::New(reader, nullptr, ordinary.model, ordinary.map, ordinary.projection, ordinary.projection,
                    ordinary.boundary, 0)
      ->Image();
  // The same image placed by its matrix: plane (-pi, pi / 2) on the corner of pixel (0, 0).
  const auto pc = ByName("plate carrée");
  Reprojection::New(reader, nullptr, nullptr, pc, pc, GlobalBoundary(), GraphicsMatrix(s, 0, 0, s, -31.5, 15.5),
                    general.model, general.map, general.projection, general.projection, general.boundary, 0)
      ->Image();
  for (unsigned row = 0; row < ordinary.model->Rows(); ++row)
    for (unsigned column = 0; column < ordinary.model->Columns(); ++column)
      ASSERT_EQ(general.At(column, row), ordinary.At(column, row)) << column << ", " << row;
  EXPECT_GT(ExpectNearestSourcePixels(general, source), 60u * 30);
}

TEST(Reprojection, DraftEdgePixelsTakeTheirFraction) {
  SourceImage source("constant.tif", 64, 32, Constant);
  RasterDatabaseReader reader(source.Path());
  // At 31.5 / pi pixels per radian the world's first and last columns are half covered.
  const auto map = IRangeMap::NewPlateCarreeRangeMap(vrm::piHalf, -vrm::pi, -vrm::piHalf, vrm::pi,
                                                     GraphicsMatrix(31.5 / vrm::pi, 0, 0, 31.5 / vrm::pi, 0, 0));
  ASSERT_EQ(map->PixelFraction(0, 16), 0.5);
  ASSERT_EQ(map->PixelFraction(1, 16), 1);
  const auto pc = ByName("plate carrée");
  auto model = NewImageModelRaster(map->Width(), map->Height(), GetDefaultRGBSpace(), 8, Vector2(72, 72), Inches(1),
                                   true);
  Reprojection::New(reader, nullptr, model, map, pc, pc, GlobalBoundary(), 0)->Image();
  const auto raster = std::dynamic_pointer_cast<ImageModelRaster<32, true>>(model);
  const auto pixel = [&](unsigned x, unsigned y) {
    const uint32_t v = uint32_t(raster->GetPixelMap()->Get(x, y));
    return std::array<int, 4>{int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)};
  };
  EXPECT_EQ(pixel(0, 16), (std::array<int, 4>{100, 50, 25, 127}));
  EXPECT_EQ(pixel(5, 16), (std::array<int, 4>{200, 100, 50, 255}));
}

TEST(Reprojection, AntialiasedConstantImageKeepsItsColour) {
  SourceImage source("constant.tif", 64, 32, Constant);
  RasterDatabaseReader reader(source.Path());
  for (uint32_t mode : {1u, 2u}) {
    const Output out(ByName("Lambert equal-area cylindric"), 17);
    out.Reprojecting(reader, mode)->Image();
    unsigned inside = 0;
    for (unsigned row = 0; row < out.model->Rows(); ++row)
      for (unsigned column = 0; column < out.model->Columns(); ++column) {
        Vector2 user;
        if (!out.Interior(column, row, user)) continue;
        ++inside;
        ASSERT_EQ(out.At(column, row), source.At(0, 0)) << "mode " << mode << " at " << column << ", " << row;
      }
    EXPECT_GT(inside, 1000u);
  }
}

namespace {

// The digest of the final pixels of a whole-world plate carrée noise source of the image's layout.
uint64_t FinalDigest(LibtiffImage image, const Output& out) {
  image.pixels.resize(image.RowBytes() * image.height);
  uint64_t state = 20261229;
  for (uint8_t& b : image.pixels) b = uint8_t((state = state * 6364136223846793005ull + 1442695040888963407ull) >> 56);
  const std::string path = RasterScratchPath("ReprojectionTest-layout.tif");
  EXPECT_TRUE(WriteWithLibtiff(path, image));
  RasterDatabaseReader reader(UTF8String(path.c_str()));
  EXPECT_TRUE(reader.IsReadable());
  out.Reprojecting(reader, 2)->Image();
  std::remove(path.c_str());
  return PixelDigest(out);
}

}  // namespace

// Final pixels of noise in gray and RGB sources, with alpha and without, of 8 and 16 bits (the
// reader gives two samples or four of either size): the digests of the pixels as recorded.
TEST(Reprojection, FinalPixelsOfEachSampleLayoutAreTheRecordedOnes) {
  const struct {
    uint16_t bits, samples, photometric;
    int extra;
    uint64_t digest;
  } rows[] = {{8, 1, PHOTOMETRIC_MINISBLACK, -1, 0xa3b9577a3802f07aull},
              {8, 2, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, 0xb9817ae42aeb1e1eull},
              {8, 3, PHOTOMETRIC_RGB, -1, 0x94f71bc5416eaabeull},
              {8, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA, 0x30b684f814bb218aull},
              {16, 1, PHOTOMETRIC_MINISBLACK, -1, 0xfdb3af6b72d62313ull},
              {16, 2, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, 0xf67f384806799981ull},
              {16, 3, PHOTOMETRIC_RGB, -1, 0x58866ff1f0e2ec26ull},
              {16, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA, 0x5eab790bad601489ull}};
  for (const auto& row : rows) {
    const LibtiffImage layout = LayoutImage(48, 24, row.bits, row.samples, row.photometric, row.extra);
    const uint64_t h = FinalDigest(layout, Output(ByName("sinusoidal"), 11));
    EXPECT_EQ(h, row.digest) << row.bits << " x " << row.samples << std::hex << " 0x" << h;
  }
}

// A source 482 cells wide: the cell across the seam from a first-column kernel's left tap shares
// its cache slot with the kernel's later tap a row up and two columns on, so each tap's pixel
// must be taken before the next tap's cell is found.
TEST(Reprojection, KernelTapsAcrossTheSeamKeepTheirOwnPixels) {
  const uint64_t h = FinalDigest(LayoutImage(482, 241, 8, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA),
                                 Output(ByName("plate carrée"), 1.3 * 482 / vrm::twoPi));
  EXPECT_EQ(h, 0x315891d239e4608full) << std::hex << "0x" << h;
}

TEST(Reprojection, WholeWorldSourceJoinsAtItsSeam) {
  // Only the last column has blue.
  SourceImage source("seam.tif", 64, 32, [](uint32_t x, uint32_t y) {
    return std::array<uint8_t, 4>{uint8_t(4 * x), uint8_t(8 * y), uint8_t(x == 63 ? 255 : 0), 255};
  });
  RasterDatabaseReader reader(source.Path());
  // The output is centred on the antimeridian: the source's edges meet in its middle.
  const Output out(Reprojection::NewPlateCarreeSourceProjection(vrm::pi), 64 / vrm::twoPi);
  out.Reprojecting(reader, 2)->Image();
  // Pixels on source column 0 reach column 63 across the seam (through the flood walk
  // and the 3 x 3 interpolation); pixels far from the seam have no blue.
  const GraphicsMatrix userToPlane = out.map->GetMatrix(IRangeMap::MatrixKind::User, true);
  auto sourceColumn = [&](const Output& o, unsigned column, unsigned row, unsigned& X) {
    Vector2 user;
    unsigned Y;
    return o.Interior(column, row, user) &&
           NearestCell((*o.projection)(userToPlane.Apply(user)), 64, 32, X, Y) && Y >= 2 && Y <= 29;
  };
  unsigned seam = 0, far = 0;
  for (unsigned row = 0; row < out.model->Rows(); ++row)
    for (unsigned column = 0; column < out.model->Columns(); ++column) {
      unsigned X;
      if (!sourceColumn(out, column, row, X)) continue;
      if (X == 0) {
        ++seam;
        EXPECT_GE(out.At(column, row)[2], 15) << column << ", " << row;
      } else if (X >= 3 && X <= 60) {
        ++far;
        EXPECT_EQ(out.At(column, row)[2], 0) << column << ", " << row;
      }
    }
  EXPECT_GT(seam, 20u);
  EXPECT_GT(far, 1000u);

  // Shown as counts: its own cell, four neighbours at distance 1 (one across the seam)
  // and nothing diagonal make five contributions, pure green.
  const Output counted(Reprojection::NewPlateCarreeSourceProjection(vrm::pi), 64 / vrm::twoPi);
  Reprojection::gDebugVisualizeContibutions = true;
  Reprojection::New(reader, nullptr, counted.model, counted.map, counted.projection, counted.projection,
                    counted.boundary, 2)
      ->Image();
  Reprojection::gDebugVisualizeContibutions = false;
  unsigned greens = 0;
  for (unsigned row = 0; row < counted.model->Rows(); ++row)
    for (unsigned column = 0; column < counted.model->Columns(); ++column) {
      unsigned X;
      if (!sourceColumn(counted, column, row, X) || (X != 0 && X != 20)) continue;
      ++greens;
      EXPECT_EQ(counted.At(column, row), (std::array<uint8_t, 4>{0, 255, 0, 255})) << column << ", " << row;
    }
  EXPECT_GT(greens, 40u);
}

TEST(Reprojection, EmptyOutputDrawsNothing) {
  SourceImage source("coded.tif", 64, 32, Coded);
  RasterDatabaseReader reader(source.Path());
  const Output out(ByName("plate carrée"), 64 / vrm::twoPi);
  auto empty = NewImageModelRaster(0, 0, GetDefaultRGBSpace(), 8, Vector2(72, 72), Inches(1), true);
  Reprojection::New(reader, nullptr, empty, out.map, out.projection, out.projection, out.boundary, 2)->Image();
  EXPECT_EQ(Reprojection::Resources::LiveCount(), 0);
}

TEST(Reprojection, CancelledRunRestoresTheProjectionsAndTheResources) {
  SourceImage source("coded.tif", 64, 32, Coded);
  RasterDatabaseReader reader(source.Path());
  const Output out(ByName("plate carrée"), 600);
  const auto content = out.projection;
  const auto boundary = ByName("plate carrée");
  boundary->RestrictDomain(true);
  content->RestrictDomain(false);
  auto context = Reprojection::New(reader, nullptr, out.model, out.map, boundary, content, out.boundary, 2);
  volatile bool flag = false;
  scoped_thread_cancel_flag install(&flag);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    write_cancel_flag(&flag, true);
  });
  EXPECT_THROW(context->Image(), cancel_exception);
  canceller.join();
  EXPECT_TRUE(boundary->GetDomainRestriction());
  EXPECT_FALSE(content->GetDomainRestriction());
  EXPECT_EQ(Reprojection::Resources::LiveCount(), 0);
}

TEST(Reprojection, HalfwayBetweenCellsTakesTheEvenCell) {
  const struct {
    double v;
    int32_t index;
  } rows[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-0.5, 0}, {0.49999999999999994, 0}, {7.25, 7},
              {vrm::Nan, INT32_MIN}, {1e10, INT32_MIN}, {-vrm::Infinity, INT32_MIN}};
  for (const auto& r : rows) EXPECT_EQ(Reprojection::CellIndex(r.v), r.index) << r.v;
}

namespace {

// A VrmRaw file with header: RGB pixels over the extent in degrees.
struct VrmRawSource {
  VrmRawSource(const std::string& name, uint32_t width, uint32_t height, double west, double north, double east,
               double south)
      : path(RasterScratchPath("ReprojectionTest-" + name)) {
    image.width = width;
    image.height = height;
    std::vector<uint8_t> bytes(128, 0);
    std::memcpy(bytes.data(), "VrmR", 4);
    auto putDouble = [&](std::size_t at, double d) {
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      for (int i = 0; i < 8; ++i) bytes[at + i] = uint8_t(bits >> (56 - 8 * i));
    };
    putDouble(8, west);
    putDouble(16, north);
    putDouble(24, east);
    putDouble(32, south);
    for (int i = 0; i < 4; ++i) {
      bytes[40 + i] = uint8_t(width >> (24 - 8 * i));
      bytes[44 + i] = uint8_t(height >> (24 - 8 * i));
    }
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const auto p = Coded(x, y);
        bytes.insert(bytes.end(), p.begin(), p.begin() + 3);
      }
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  ~VrmRawSource() { std::remove(path.c_str()); }
  std::array<uint8_t, 4> At(uint32_t x, uint32_t y) const { return Coded(x, y); }
  UTF8String Path() const { return UTF8String(path.c_str()); }
  std::string path;
  struct {
    uint32_t width, height;
  } image;
};

}  // namespace

TEST(Reprojection, WorldStartingAtGreenwich) {
  // West 0 and east 0: a 360-degree span centred on the antimeridian.
  VrmRawSource source("greenwich.raw", 64, 32, 0, 90, 0, -90);
  RasterDatabaseReader reader(source.Path());
  ASSERT_TRUE(reader.IsReadable());
  const Output out(ByName("plate carrée"), 64 / vrm::twoPi);
  out.Reprojecting(reader, 0)->Image();
  EXPECT_GT(ExpectNearestSourcePixels(out, source, 0), 60u * 30);
}

TEST(Reprojection, NegativeIncrementsEnd) {
  SourceImage source("coded.tif", 64, 32, Coded);
  RasterDatabaseReader reader(source.Path());
  const auto pc = ByName("plate carrée");
  const auto map = IRangeMap::New(pc, pc, GlobalBoundary(), 40, Rect2(0, vrm::Nan, 1, 1));
  ASSERT_NE(map, nullptr);
  // Its vertical increment is -1: the units still walk up from its bottom row, and end.
  ASSERT_EQ(map->VerticalIncrement(), -1);
  auto model = NewImageModelRaster(40, 40, GetDefaultRGBSpace(), 8, Vector2(72, 72), Inches(1), true);
  Reprojection::New(reader, nullptr, model, map, pc, pc, GlobalBoundary(), 0)->Image();
  const auto raster = std::dynamic_pointer_cast<ImageModelRaster<32, true>>(model);
  unsigned drawn = 0, shown = 0;
  for (unsigned y = 0; y < 40; ++y)
    for (unsigned x = 0; x < 40; ++x) {
      drawn += raster->GetPixelMap()->Get(x, y) != 0;
      shown += map->PixelFraction(x, y) > 0;
    }
  EXPECT_GT(shown, 50u);
  EXPECT_EQ(drawn, shown);
}

namespace {

// A world range map whose pixel (10, 10) raises an error.
class FailingMap : public IRangeMap::PlateCarreeRangeMap {
 public:
  FailingMap(double scale)
      : PlateCarreeRangeMap(vrm::piHalf, -vrm::pi, -vrm::piHalf, vrm::pi, GraphicsMatrix(scale, 0, 0, scale, 0, 0),
                            nullptr) {}

 protected:
  using PlateCarreeRangeMap::InsideImpl;
  bool InsideImpl(IRangeMap::Context& ctx, unsigned x, unsigned y, SphericalCycle* where,
                  bool checkRange) const override {
    if (x == 10 && y == 10) throw std::runtime_error("pixel 10, 10");
    return PlateCarreeRangeMap::InsideImpl(ctx, x, y, where, checkRange);
  }
};

}  // namespace

TEST(Reprojection, AFailingUnitFailsTheRunWithItsError) {
  SourceImage source("coded.tif", 64, 32, Coded);
  RasterDatabaseReader reader(source.Path());
  const auto map = std::make_shared<FailingMap>(64 / vrm::twoPi);
  const auto pc = ByName("plate carrée");
  auto model = NewImageModelRaster(map->Width(), map->Height(), GetDefaultRGBSpace(), 8, Vector2(72, 72), Inches(1),
                                   true);
  for (uint32_t mode : {0u, 2u}) {
    auto context = Reprojection::New(reader, nullptr, model, map, pc, pc, GlobalBoundary(), mode);
    try {
      context->Image();
      ADD_FAILURE() << "no error in mode " << mode;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "pixel 10, 10");
    }
    EXPECT_EQ(Reprojection::Resources::LiveCount(), 0);
  }
}

// By hand, before and after work on the resampling's speed: one digest a run of the noise
// world into seven projections at three scales in each quality; every digest must
// stay. --gtest_also_run_disabled_tests --gtest_filter=Reprojection.DISABLED_PrintPixelDigests
TEST(Reprojection, DISABLED_PrintPixelDigests) {
  const NoiseWorld source;
  RasterDatabaseReader reader(UTF8String(source.path.c_str()));
  ASSERT_TRUE(reader.IsReadable());
  for (const char* name : {"Lambert equal-area cylindric", "sinusoidal", "Mercator", "Mollweide", "Robinson",
                           "orthographic", "Winkel tripel"})
    for (const double scale : {20.0, 720 / vrm::twoPi, 200.0})
      for (const uint32_t mode : {0u, 1u, 2u}) {
        // And the plane function's evaluations and latitude parts per walked output pixel, by the
        // walk that maps every offset point and by the one that judges far cells.
        double counts[2][2] = {{0, 0}, {0, 0}};
        uint64_t digests[2] = {0, 0};
        for (const bool judge : {false, true}) {
          Output out(ByName(name), scale);
          const auto context = out.Reprojecting(reader, mode);
          context->SetJudgeFarCells(judge);
          context->Image();
          const auto c = context->LastCounts();
          const double walks = double(std::max<uint64_t>(c.walks, 1));
          counts[judge][0] = c.evaluations / walks;
          counts[judge][1] = c.latitudeParts / walks;
          digests[judge] = PixelDigest(out);
        }
        EXPECT_EQ(digests[0], digests[1]) << name << " " << scale << " " << mode;
        std::printf("%-30s %8.3f %u %016llx  %6.2f %6.2f -> %6.2f %6.2f\n", name, scale, mode,
                    (unsigned long long)digests[1], counts[0][0], counts[0][1], counts[1][0], counts[1][1]);
      }
}

// Maps whose forwards split by latitude and whose inverses share a row's latitude keep the
// pixels recorded before they did, in each quality, where the map's pixels are coarser than the
// source's and where they are finer.
TEST(Reprojection, LatitudeSplitMapsKeepTheirPixels) {
  const NoiseWorld source;
  RasterDatabaseReader reader(UTF8String(source.path.c_str()));
  ASSERT_TRUE(reader.IsReadable());
  const struct {
    const char* name;
    double scale;
    uint32_t mode;
    uint64_t digest;
  } rows[] = {
      {"Robinson", 40, 0, 0xd1a014d278729d26ull},
      {"Robinson", 40, 1, 0x86f6f4a94119bb17ull},
      {"Robinson", 40, 2, 0x28856e4f5af20e63ull},
      {"Robinson", 200, 0, 0xd6b897edcdd23292ull},
      {"Mollweide", 40, 0, 0x858d36ac3ac432a4ull},
      {"Mollweide", 40, 1, 0xe339b353e421dcf0ull},
      {"Mollweide", 40, 2, 0x7f4cb1459d0e961aull},
      {"Mollweide", 200, 0, 0xab596ba64a0bb9d1ull},
      {"orthographic", 40, 0, 0x49bdb87cf2931186ull},
      {"orthographic", 40, 1, 0x97838df68234f8ecull},
      {"orthographic", 40, 2, 0xf746205b43474467ull},
      {"orthographic", 200, 0, 0x6584557515b59f1dull},
      {"Eckert IV", 40, 1, 0x1854a69fc232040ull},
      {"Eckert IV", 200, 0, 0x887a90535a2bb982ull},
      {"Wagner IV", 40, 1, 0x55824c4eeb4cb35ull},
      {"Boggs eumorphic", 40, 1, 0xefb17b3a871792e0ull},
      {"Lambert azimuthal equal-area", 40, 1, 0xa117a02eace3bd04ull},
  };
  for (const auto& r : rows) {
    Output out(ByName(r.name), r.scale);
    out.Reprojecting(reader, r.mode)->Image();
    const uint64_t h = PixelDigest(out);
    EXPECT_EQ(h, r.digest) << r.name << " " << r.scale << " " << r.mode << std::hex << " 0x" << h;
  }
}

// Antialiased maps whose walks judge cells that lie surely too far by their neighbourhoods'
// shared own points keep the pixels recorded before they did, and the pixels of the walk that
// maps every cell's offset point, with fewer evaluations of the plane function: where the map's
// pixels are coarser than the source's, at its scale and finer.
TEST(Reprojection, JudgingFarCellsKeepsThePixelsWithFewerEvaluations) {
  const NoiseWorld source;
  RasterDatabaseReader reader(UTF8String(source.path.c_str()));
  ASSERT_TRUE(reader.IsReadable());
  const double sourceScale = 720 / vrm::twoPi;
  const struct {
    const char* name;
    double scale;
    uint32_t mode;
    uint64_t digest;
  } rows[] = {
      {"Robinson", 40, 1, 0x86f6f4a94119bb17ull},
      {"Robinson", 40, 2, 0x28856e4f5af20e63ull},
      {"Robinson", sourceScale, 1, 0x204e97ff265470e4ull},
      {"Robinson", sourceScale, 2, 0x211cb8232223a662ull},
      {"Robinson", 200, 1, 0xfb9543a4ade3641eull},
      {"Robinson", 200, 2, 0xb9f3a4971a15c550ull},
      {"Mollweide", 40, 1, 0xe339b353e421dcf0ull},
      {"Mollweide", 40, 2, 0x7f4cb1459d0e961aull},
      {"Mollweide", sourceScale, 1, 0xecf87c34b3893f9dull},
      {"Mollweide", sourceScale, 2, 0x8c84e5398633df50ull},
      {"Mollweide", 200, 1, 0x2680cc8377c908f1ull},
      {"Mollweide", 200, 2, 0xa70b5e1f3179a8c9ull},
      {"orthographic", 40, 1, 0x97838df68234f8ecull},
      {"orthographic", 40, 2, 0xf746205b43474467ull},
      {"orthographic", sourceScale, 1, 0x741a265ef55858f3ull},
      {"orthographic", sourceScale, 2, 0xdf3efe21eb497c87ull},
      {"orthographic", 200, 1, 0x74e806393a82fb6dull},
      {"orthographic", 200, 2, 0xe4fb5fdf839b31feull},
  };
  for (const auto& r : rows) {
    uint64_t evaluations[2] = {0, 0};
    for (const bool judge : {false, true}) {
      Output out(ByName(r.name), r.scale);
      const auto context = out.Reprojecting(reader, r.mode);
      context->SetJudgeFarCells(judge);
      context->Image();
      const uint64_t h = PixelDigest(out);
      EXPECT_EQ(h, r.digest) << r.name << " " << r.scale << " " << r.mode << " " << judge << std::hex << " 0x" << h;
      EXPECT_GT(context->LastCounts().walks, 1000u);
      evaluations[judge] = context->LastCounts().evaluations;
    }
    EXPECT_LT(evaluations[1], evaluations[0]) << r.name << " " << r.scale << " " << r.mode;
  }
}
