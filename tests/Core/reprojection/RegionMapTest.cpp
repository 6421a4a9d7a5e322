/*
 * Checks region maps, which rasterise the inside of a boundary path into classified pixels,
 * against the answers the path itself gives. Each map test builds a path, passes it to
 * IRegionMap::New and then queries the result by pixel, by sphere point, along a parallel or
 * meridian, or by iterating. Expected values come from hand-computed pixel centres, from
 * brute-force scans of the raster, or from the path's own Inside. Tests share no state; the
 * helpers take degrees, while the library's angles are in radians.
 */
#include "RegionMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PixelMap.h"
#include "UserPath.h"

using IRegionMap::Terior;

namespace {

constexpr double kDeg = vrm::pi / 180;

// Corners go in as south, west, north, east. A west greater than east makes the box cross the
// antimeridian: Box(-30, 100, 30, -100) spans the 160 degrees around 180, not the 200 degrees
// around 0.
std::shared_ptr<UserPath> Box(double south, double west, double north, double east) {
  return TrapezoidalBoundary(vrm::Latitude(south * kDeg), vrm::Longitude(west * kDeg), vrm::Latitude(north * kDeg),
                             vrm::Longitude(east * kDeg));
}

// The cast is to a reference, so a map of another kind throws std::bad_cast and fails the test
// instead of yielding a null pointer.
const IRangeMap::SimpleRangeMap& Simple(const IRegionMap::Map& map) {
  return dynamic_cast<const IRangeMap::SimpleRangeMap&>(map);
}

}  // namespace

TEST(RegionMapError, Texts) {
  const char* texts[] = {"IRegionMap::Error: IllegalPoint", "IRegionMap::Error: CantAllocate",
                         "IRegionMap::Error: UnknownTerior", "IRegionMap::Error: CantFindInterior",
                         "IRegionMap::Error: QueryOutOfBounds", "IRegionMap::Error: unknown error"};
  // Code 5 already gives the fallback text, which any larger code such as 77 must share.
  for (uint32_t code = 0; code < 6; ++code) EXPECT_STREQ(IRegionMap::Error(code).what(), texts[code]);
  EXPECT_STREQ(IRegionMap::Error(77).what(), "IRegionMap::Error: unknown error");
}

TEST(RegionMap, WholeGlobe) {
  const auto map = IRegionMap::New(GlobalBoundary());
  const PixelMap<2>* q = map->GetQueryMap();
  ASSERT_EQ(q->Width(), 361u);
  ASSERT_EQ(q->Height(), 181u);
  // ASSERT leaves the test at the first wrong pixel; EXPECT could print 361 x 181 = 65341
  // failures.
  for (unsigned y = 0; y < 181; ++y)
    for (unsigned x = 0; x < 361; ++x) ASSERT_EQ(map->PointTerior(x, y), Terior::Interior) << x << ", " << y;
  // Pixels are one degree wide and centred on half degrees: column c lies at -179.5 + c. Column
  // 359 is therefore at 179.5, while column 360 would fall at 180.5, off the sphere's plane.
  EXPECT_NEAR(map->Lookup(0, 0).lambda, -179.5 * kDeg, 1e-15);
  EXPECT_NEAR(map->Lookup(0, 0).phi, 89.5 * kDeg, 1e-15);
  EXPECT_TRUE(std::isnan(map->Lookup(360, 3).phi));  // the last column and row have no point
  EXPECT_TRUE(std::isnan(map->Lookup(3, 180).phi));

  const auto parallel = map->Ranges(vrm::Latitude(0));
  ASSERT_EQ(parallel.second.size(), 1u);
  EXPECT_EQ(double(parallel.second[0].first), -vrm::pi);
  // 8 * 2^-53 is 2^-50, two steps of a double between 2 and 4. The interval thus ends just short
  // of pi, which names the same meridian as its start, -pi.
  EXPECT_EQ(double(parallel.second[0].second), vrm::pi - 8 * 0x1p-53);
  const auto meridian = map->Ranges(vrm::Longitude(0));
  ASSERT_EQ(meridian.second.size(), 1u);
  EXPECT_NEAR(meridian.second[0].first, -vrm::piHalf, 1e-12);
  EXPECT_NEAR(meridian.second[0].second, vrm::piHalf, 1e-12);

  // Both poles and both names of the antimeridian are included, since a closed globe must not lose
  // its limits.
  for (double lat : {-90.0, -45.0, 0.0, 89.9, 90.0})
    for (double lon : {-180.0, -1.0, 179.99, 180.0}) EXPECT_TRUE(map->Inside(Spherical(lat * kDeg, lon * kDeg)));
  EXPECT_FALSE(map->Inside(Spherical(vrm::Nan, 0)));
}

TEST(RegionMap, NothingToShow) {
  try {
    // The expected exception is the range map's Error, not the region map's; another type would
    // escape the catch and fail the test.
    IRegionMap::New(NullBoundary());
    ADD_FAILURE() << "no error";
  } catch (const IRangeMap::Error& e) {
    EXPECT_STREQ(e.what(), "IRangeMapError: Can't find map interior");
  }
}

TEST(RegionMap, SmallRegionsAreZoomed) {
  const auto map = IRegionMap::New(Box(10, 20, 13, 24));
  ASSERT_EQ(map->GetQueryMap()->Width(), 361u);
  ASSERT_EQ(map->GetQueryMap()->Height(), 181u);
  // Unzoomed pixels would be 1 degree apart. Fitting 4 degrees to 361 columns gives about 0.011,
  // and 3 degrees to 181 rows about 0.017, so either fit stays below 0.1.
  const double step = map->Lookup(101, 50).lambda - map->Lookup(100, 50).lambda;
  EXPECT_GT(step, 0);
  EXPECT_LT(step, 0.1 * kDeg);
  unsigned interior = 0;
  for (auto it = map->begin(); it != map->end(); ++it) {
    const SphericalCycle s = *it;
    EXPECT_TRUE(s.phi > 10 * kDeg && s.phi < 13 * kDeg && s.lambda > 20 * kDeg && s.lambda < 24 * kDeg)
        << s.phi / kDeg << ", " << s.lambda / kDeg;
    ++interior;
  }
  EXPECT_GT(interior, 5000u);
  auto end = map->end();
  try {
    ++end;
    ADD_FAILURE() << "no error";
  } catch (const IRegionMap::Error& e) {
    EXPECT_STREQ(e.what(), "IRegionMap::Error: QueryOutOfBounds");
  }
}

TEST(RegionMap, TinyRegionsZoomDeep) {
  // Zoomed some 10^4 times; the plane outline is not sampled at that scale.
  const double e = 1e-2;
  const auto map = IRegionMap::New(Box(10, 20, 10 + e, 20 + e));
  const double step = map->Lookup(101, 50).lambda - map->Lookup(100, 50).lambda;
  EXPECT_GT(step, 0);
  EXPECT_LT(step, e / 100 * kDeg);
  EXPECT_FALSE(map->begin() == map->end());
  EXPECT_TRUE(map->Inside(Spherical((10 + e / 2) * kDeg, (20 + e / 2) * kDeg)));
  // This point is a full box width east of the eastern edge.
  EXPECT_FALSE(map->Inside(Spherical((10 + e / 2) * kDeg, (20 + 2 * e) * kDeg)));
}

TEST(RegionMap, LookupAtTheAntimeridianAndEmptyIteration) {
  // 200 degrees across: no zoom, so the last column is centred on the plane longitude pi.
  const auto wide = IRegionMap::New(Box(-30, -100, 30, 100));
  EXPECT_EQ(wide->Lookup(360, 90).lambda, -vrm::pi);
  EXPECT_EQ(wide->Lookup(0, 90).lambda, -vrm::pi);
  EXPECT_EQ(wide->Lookup(180, 90).lambda, 0);
  // The inverse itself folds pi to -pi. Pi still belongs to the plane, whereas the next double
  // above it, tested below, gives NaN.
  EXPECT_EQ(IRangeMap::PlateCarreeInverse(Vector2(vrm::pi, 0.5)).lambda, -vrm::pi);
  // Across the antimeridian the column on pi, looked up as -pi, keeps the eastern interval whole.
  const auto across = IRegionMap::New(Box(-30, 100, 30, -100));
  EXPECT_EQ(across->Lookup(360, 90).lambda, -vrm::pi);
  const auto parallel = across->Ranges(vrm::Latitude(0)).second;
  // An interval across the antimeridian comes back as two, ordered from west to east: -180 to
  // -100, then 100 to 180.
  ASSERT_EQ(parallel.size(), 2u);
  EXPECT_EQ(double(parallel[0].first), -vrm::pi);
  EXPECT_NEAR(parallel[0].second, -100 * kDeg, 1 * kDeg);
  EXPECT_NEAR(parallel[1].first, 100 * kDeg, 1 * kDeg);
  EXPECT_EQ(double(parallel[1].second), vrm::pi - 8 * 0x1p-53);
  EXPECT_TRUE(std::isnan(IRangeMap::PlateCarreeInverse(Vector2(std::nextafter(vrm::pi, 4.0), 0)).phi));
  // A sliver two rows high with no interior pixel: begin equals end.
  const auto sliver = IRegionMap::New(Box(0, -100, 1, 100));
  EXPECT_TRUE(sliver->begin() == sliver->end());
}

TEST(RegionMap, ParallelsCountEitherStraddlingRow) {
  const auto path = SimpleBoundary(
      {Spherical(0, 0), Spherical(40 * kDeg, 10 * kDeg), Spherical(0, 60 * kDeg), Spherical(0, 0)},
      Spherical(10 * kDeg, 20 * kDeg));
  const auto map = IRegionMap::New(path);
  const unsigned w = map->GetQueryMap()->Width(), h = map->GetQueryMap()->Height();
  for (double lat : {3.0, 17.3, 31.7}) {
    // The rows whose centres straddle the parallel, by brute force.
    unsigned r = 1;
    while (r < h && !(map->Lookup(0, r).phi <= lat * kDeg && lat * kDeg <= map->Lookup(0, r - 1).phi)) ++r;
    // The scan ends with r equal to h when no pair of rows matches; stopping here keeps row h from
    // being read below.
    ASSERT_LT(r, h) << lat;
    const auto ranges = map->Ranges(vrm::Latitude(lat * kDeg)).second;
    ASSERT_FALSE(ranges.empty()) << lat;
    for (unsigned c = 0; c < w; ++c) {
      const double lon = map->Lookup(c, r).lambda;
      const bool shows = (uint8_t(map->PointTerior(c, r - 1)) & 2) || (uint8_t(map->PointTerior(c, r)) & 2);
      bool covered = false;
      for (const auto& [west, east] : ranges) covered |= west <= lon && lon <= east;
      // Equality tests both directions: a shown column missing from the ranges fails, and so does
      // a covered column that shows in neither row.
      EXPECT_EQ(covered, shows) << lat << " column " << c;
    }
  }
  // Meridians give latitude intervals from south to north inside the region.
  const auto meridian = map->Ranges(vrm::Longitude(30 * kDeg)).second;
  ASSERT_EQ(meridian.size(), 1u);
  EXPECT_NEAR(meridian[0].first, 0, 1 * kDeg);
  // Where the boundary itself leaves the meridian, by bisection.
  double lo = 10 * kDeg, hi = 60 * kDeg;
  // lo stays inside the path and hi outside. The first middle, 35 degrees, is outside and becomes
  // hi; the next, 22.5, is inside and becomes lo. Fifty halvings shrink the 50 degrees to about
  // 4e-14.
  for (int i = 0; i < 50; ++i) {
    const double mid = (lo + hi) / 2;
    (path->Inside(Spherical(mid, 30 * kDeg)) ? lo : hi) = mid;
  }
  EXPECT_NEAR(meridian[0].second, lo, 1 * kDeg);
}

TEST(RegionMap, InsideAgreesWithTheBoundary) {
  const struct {
    const char* name;
    std::shared_ptr<UserPath> path;
  } rows[] = {
      {"triangle", SimpleBoundary({Spherical(-20 * kDeg, -30 * kDeg), Spherical(50 * kDeg, 0),
                                   Spherical(-20 * kDeg, 40 * kDeg), Spherical(-20 * kDeg, -30 * kDeg)},
                                  Spherical(0, 0))},
      {"box across the antimeridian", Box(-10, 150, 25, -160)},
      {"polar cap", Box(60, -180, 90, 180)},
  };
  for (const auto& r : rows) {
    const auto map = IRegionMap::New(r.path);
    const auto& simple = Simple(*map);
    unsigned in = 0;
    for (double lat = -89.5; lat < 90; lat += 1)
      for (double lon = -179.5; lon < 180; lon += 1) {
        const Spherical s(lat * kDeg, lon * kDeg);
        const bool inside = map->Inside(s);
        in += inside;
        EXPECT_EQ(inside, r.path->Inside(s)) << r.name << " at " << lat << ", " << lon << " class "
                                             << int(map->PointTerior(s));
      }
    // Without this, a map and a path that both answered "outside" everywhere would agree and pass.
    EXPECT_GT(in, 0u) << r.name;
    EXPECT_EQ(simple.Width(), 361u);
    unsigned m[4];
    simple.Margins(m[0], m[1], m[2], m[3]);
    // The margins are unsigned and cannot cancel, so a zero sum means four zeros.
    EXPECT_EQ(m[0] + m[1] + m[2] + m[3], 0u);
  }
}

// A point's pixel is found without the range map's dispatch: its terior and its inside answer
// are the user-point query's, on the raster, beyond it and for points off the sphere.
TEST(RegionMap, PointQueriesAnswerAsTheUserPointQuery) {
  const struct {
    const char* name;
    std::shared_ptr<UserPath> path;
    double south, west, north, east;  // where the fine grid goes
  } rows[] = {
      {"globe", GlobalBoundary(), -90, -180, 90, 180},
      {"box", Box(10, 20, 30, 50), 5, 15, 35, 55},
      {"box across the antimeridian", Box(-10, 150, 25, -160), -15, 145, 30, 180},
      {"zoomed box", Box(10, 20, 10.01, 20.01), 9.99, 19.99, 10.02, 20.02},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto map = IRegionMap::New(r.path);
    const auto& simple = static_cast<const IRangeMap::Class&>(Simple(*map));
    // With false the matrix leads from the plane to user coordinates. The plane has longitude as x
    // and latitude as y, hence the swapped order when it is applied.
    const GraphicsMatrix user = simple.GetMatrix(IRangeMap::MatrixKind::User, false);
    std::vector<Spherical> points;
    // The coarse grid runs one degree past the sphere's limits on every side, so points off the
    // raster are compared too.
    for (double lat = -91; lat <= 91; lat += 0.5)
      for (double lon = -181; lon <= 181; lon += 0.5) points.emplace_back(lat * kDeg, lon * kDeg);
    // The step scales with each row's rectangle: 1.2 degrees of latitude for the globe, 0.0002 for
    // the zoomed box, fine enough to meet its small pixels.
    const double dLat = (r.north - r.south) / 150, dLon = (r.east - r.west) / 150;
    for (int i = 0; i <= 150; ++i)
      for (int j = 0; j <= 150; ++j) points.emplace_back((r.south + i * dLat) * kDeg, (r.west + j * dLon) * kDeg);
    for (const double phi : {-vrm::piHalf, vrm::piHalf, 0.0, -0.0, vrm::Nan, vrm::Infinity})
      for (const double lambda : {-vrm::pi, vrm::pi, 0.0, -0.0, 4.0, vrm::Nan, -vrm::Infinity})
        points.emplace_back(phi, lambda);
    for (const Spherical& s : points) {
      const Terior t = simple.GetTerior(user.Apply(Vector2(s.lambda, s.phi)));
      ASSERT_EQ(map->PointTerior(s), t) << s.phi << " " << s.lambda;
      // An interior pixel settles the answer alone, an edge pixel defers to the exact path, and
      // any other class means outside.
      ASSERT_EQ(map->Inside(s), t == Terior::Interior || (t == Terior::Edge && r.path->Inside(s)))
          << s.phi << " " << s.lambda;
    }
  }
}
