// The vector layer of the New Map over the build's default world databases.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DatabaseAttr.h"
#include "IRangeMap.h"
#include "NewMapPreferences.h"
#include "PathPort.h"
#include "ScopedEnv.h"
#include "TestMap.h"
#include "VectorDatabaseReader.h"
#include "VectorLayer.h"
#include "VectorLines.h"
#include "projections/ProjectionChecks.h"

namespace {

// Gives each test a sinusoidal map at one pixel a degree and the vector databases among its
// defaults. Where the manifest is absent or fewer than four such databases turn up, the tests are
// skipped rather than failed, as the data is made separately.
class WorldMapLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream manifest(std::string(VARMOLT_SHARE_DIR) + "/Orvelstrande/default-databases.manifest");
    if (!manifest) GTEST_SKIP() << "the default world databases were not made";
    // The data folder goes ahead of the existing search path before the preferences are reset and
    // the map is built, so the defaults are looked up there. The member keeps the setting in place
    // after SetUp returns.
    shareFirst = std::make_unique<ScopedEnv>(
        "XDG_DATA_DIRS", (std::string(VARMOLT_SHARE_DIR) + ":" + getenv("XDG_DATA_DIRS")).c_str());
    NewMapPreferencesTesting::ResetInstance();
    MapPageItemChurnDescriptor::Map record;
    TestMap(MapPageItemChurnDescriptor::kRasterReprojection, UTF8String("sinusoidal"), 0, record);
    record.pixelsPerDegree = 1;
    record.pixelsPerPoint = 1;
    map = MapPageItemChurnDescriptor::Class(record);
    for (const auto& db : map.databases)
      if (db.databaseType == DatabaseAttr::kVectorDatabase) vector.push_back(db);
    if (vector.size() < 4) GTEST_SKIP() << "the default vector databases are incomplete";
  }
  void TearDown() override { NewMapPreferencesTesting::ResetInstance(); }

  std::unique_ptr<ScopedEnv> shareFirst;
  MapPageItemChurnDescriptor::Class map;
  std::vector<DatabaseAttr::Class> vector;
};

UTF8String PathOf(const DatabaseAttr::Class& db) {
  UTF8String path;
  EXPECT_TRUE(db.fileLink.Resolve(&path));
  return path;
}

}  // namespace

// The plane of the map is the unit sphere's: PROJ's sinusoidal of radius 1, carried
// into pixels by the page matrix.
TEST_F(WorldMapLayers, CoastlinesLieWhereProjPutsThem) {
  const projection_checks::ProjOperation sinusoidal("+proj=sinu +R=1");
  ASSERT_TRUE(sinusoidal.Valid());
  const Render::Clipper clipper(*map.mapFullProjection, *map.rangeMap, map.pageMatrix);
  const ScopedDomainRestriction restricted(*map.mapFullProjection, true);
  unsigned checked = 0;
  for (const auto& db : vector) {
    VectorDatabaseReader reader(PathOf(db));
    NextSegment* segments = reader.Segment(db.coveragePath);
    ASSERT_TRUE(segments);
    std::vector<DBSegment> record;
    StyleHierarchy::Path path;
    unsigned n = 0;
    // Reading stops after 40 segments of each database or when there are no more, which keeps the
    // test short.
    for (int i = 0; i < 40 && segments->Next(record, &n, path) != NextSegment::kStatusNoMore; ++i)
      for (const DBSegment& vertex : record) {
        const Spherical s(vertex.point);
        const Vector2 p = clipper(SphericalCycle(s, 0));
        // A point that the clipper does not place comes back as NaN and has no position to
        // compare. The count of checked vertices at the end makes sure that the test does not pass
        // by skipping nearly everything.
        if (p.IsNan()) continue;
        const Vector2 expected = map.pageMatrix.Apply(sinusoidal.Forward(s.phi, s.lambda));
        ASSERT_NEAR(p.x, expected.x, 1e-6) << db.fileLink.GetDisplayName().Units() << " " << s.phi << " " << s.lambda;
        ASSERT_NEAR(p.y, expected.y, 1e-6) << db.fileLink.GetDisplayName().Units() << " " << s.phi << " " << s.lambda;
        ++checked;
      }
  }
  EXPECT_GT(checked, 500u);
}

// Coastlines, lake shores, rivers and borders: each stroked in the stock style of its
// coverage.
TEST_F(WorldMapLayers, EachDatabaseIsDrawnInItsStockStyle) {
  const LineStyles stock;
  for (const auto& db : vector) {
    SCOPED_TRACE(db.coveragePath.Units());
    auto d = map;
    // With a single database attached, every recorded stroke belongs to it and can be held to one
    // style.
    d.databases = {db};
    Render::Warnings warnings;
    const auto port = Replay(*Render::Coastlines(warnings, 1, d));
    EXPECT_TRUE(warnings.empty());
    ASSERT_GT(port->strokeStyles.size(), 10u);
    const LineStyle style = stock.StyleForPath(StyleHierarchy::Path(db.coveragePath));
    // A recorded stroke style is red, green, blue, alpha and width, with alpha expected to be 1.
    // The check for more than ten strokes above keeps the loop from passing on an empty list.
    const std::vector<float> expected = {style.Red(), style.Green(), style.Blue(), 1, style.Width()};
    for (const auto& s : port->strokeStyles) ASSERT_EQ(s, expected);
  }
}
