/*
 * Draws map layers into images and checks single pixels, for the layer made from raster databases
 * and for the distortion layer. Most tests write small TIFF files or reprojection databases to a
 * scratch path, list them in a map record, refresh it and call the drawing function with a functor
 * that keeps the resulting image. The image is handed over before the databases are drawn, so it
 * can be examined even when drawing throws. Some faults in a database end the layer with an
 * exception, others only skip that database or add a warning, and the tests pin down which is
 * which.
 */
#include "MapRasterLayers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "../rasterformats/TIFFFiles.h"
#include "DistortionMap.h"
#include "Formatting.h"
#include "MapPageItemRenderer.h"
#include "GeneralReprojectionDatabaseFixtures.h"
#include "MapRenderingFixtures.h"
#include "MessageOf.h"
#include "PendingMessages.h"
#include "SphericalTransform.h"
#include "TiledImageFilters.h"

namespace {

using MapPageItemChurnDescriptor::Class;

// Keeps the image a drawer hands over.
struct KeepImage : Render::SetRasterImageFunctor {
  // Counts the calls and keeps the last image and its index. The operator is const, hence the
  // mutable members.
  void operator()(unsigned i, std::shared_ptr<ITiledImage> im) const override {
    ++calls;
    index = i;
    image = std::move(im);
  }
  mutable int calls = 0;
  mutable unsigned index = 0;
  mutable std::shared_ptr<ITiledImage> image;
};

// Finds the tile, then the pixel in it. With tiles 256 pixels square in an image two tiles wide,
// pixel (300, 10) is in tile 0 * 2 + 1 = 1 at column 44, row 10. Four bytes are read whatever the
// format, so the image needs at least 32 bits per pixel.
std::array<uint8_t, 4> PixelOf(ITiledImage& image, unsigned x, unsigned y) {
  const unsigned tw = image.GetTilePixelWidth(), th = image.GetTilePixelHeight();
  const unsigned bytes = image.GetBitsPerPixel() / 8;
  const unsigned index = (y / th) * image.GetTilesWide() + x / tw;
  const auto* tile = static_cast<const uint8_t*>(image.LockTile(index));
  const uint8_t* p = tile + (std::size_t(y % th) * tw + x % tw) * bytes;
  std::array<uint8_t, 4> v{p[0], p[1], p[2], p[3]};
  // The four bytes are copied out before this, as the pointer is good only while the tile is
  // locked.
  image.UnlockTile(const_cast<uint8_t*>(tile));
  return v;
}

// The counterpart of PixelOf for images of exactly four bytes per pixel.
void SetPixel(ITiledImage& image, unsigned x, unsigned y, std::array<uint8_t, 4> v) {
  const unsigned tw = image.GetTilePixelWidth(), th = image.GetTilePixelHeight();
  auto* tile = static_cast<uint8_t*>(image.LockTile((y / th) * image.GetTilesWide() + x / tw));
  std::copy(v.begin(), v.end(), tile + (std::size_t(y % th) * tw + x % tw) * 4);
  image.UnlockTile(tile);
}

TEST(SharpeningKernel, FollowsTheQuality) {
  std::array<double, 9> k{};
  // Quality 0 has no kernel, which the result false tells the caller.
  EXPECT_FALSE(Render::SharpeningKernel(0, k));
  const struct {
    uint16_t quality;
    std::array<double, 9> kernel;
  } rows[] = {
      {1, {-0.004, -0.03, -0.004, -0.03, 1.0, -0.03, -0.004, -0.03, -0.004}},
      {2, {-0.015, -0.103, -0.015, -0.103, 1.0, -0.103, -0.015, -0.103, -0.015}},
      {7, {-0.015, -0.103, -0.015, -0.103, 1.0, -0.103, -0.015, -0.103, -0.015}},
  };
  for (const auto& row : rows) {
    ASSERT_TRUE(Render::SharpeningKernel(row.quality, k));
    EXPECT_EQ(k, row.kernel) << row.quality;
  }
}

// An opaque gray field of 200 with one black pixel: the filter divides by the kernel's sum,
// so each neighbour of the hole rises by its own kernel weight over that sum.
TEST(SharpeningKernel, AppliedToAnImpulse) {
  // The sums are 1 - 4 * 0.03 - 4 * 0.004 = 0.864 and 1 - 4 * 0.103 - 4 * 0.015 = 0.528. The edge
  // value for quality 1 is 206.9, rounded to 207.
  const struct {
    uint16_t quality;
    uint8_t edge, corner;
  } rows[] = {
      // 200 (1 + 0.03 / 0.864), 200 (1 + 0.004 / 0.864); 200 (1 + 0.103 / 0.528), 200 (1 + 0.015 / 0.528)
      {1, 207, 201},
      {2, 239, 206},
  };
  for (const auto& row : rows) {
    const auto image = TiledMipMappedImageFactory(1, 4, 9, 9)->GetMutablePart0();
    for (unsigned y = 0; y < 9; ++y)
      for (unsigned x = 0; x < 9; ++x) SetPixel(*image, x, y, {200, 200, 200, 255});
    SetPixel(*image, 4, 4, {0, 0, 0, 255});
    std::array<double, 9> k;
    ASSERT_TRUE(Render::SharpeningKernel(row.quality, k));
    // Source and target are the same image, so the expected values hold only if the filter works
    // from the unfiltered pixels.
    TiledImageUtils::ApplyImageFilter(image, image, TiledImageUtils::Kernel3x3Filter(k.data()));
    // The hole itself would become 200 * (0.864 - 1) / 0.864, about -31, and is clamped to 0.
    EXPECT_EQ(PixelOf(*image, 4, 4)[0], 0) << row.quality;
    for (auto [x, y] : {std::pair{3u, 4u}, {5u, 4u}, {4u, 3u}, {4u, 5u}})
      EXPECT_EQ(PixelOf(*image, x, y)[0], row.edge) << row.quality << " at " << x << "," << y;
    for (auto [x, y] : {std::pair{3u, 3u}, {5u, 3u}, {3u, 5u}, {5u, 5u}})
      EXPECT_EQ(PixelOf(*image, x, y)[0], row.corner) << row.quality << " at " << x << "," << y;
    // This pixel's neighbourhood doesn't reach the hole, so dividing by the sum gives back the
    // same 200.
    EXPECT_EQ(PixelOf(*image, 1, 1), (std::array<uint8_t, 4>{200, 200, 200, 255}));
  }
}

// A plate carrée TIFF of one opaque colour in the scratch folder.
struct ColourDatabase {
  ColourDatabase(const std::string& name, std::array<uint8_t, 4> colour)
      : path(RasterScratchPath("MapRasterLayersTest-" + name)) {
    // The image is twice as wide as high, 360 by 180 degrees, and the same colour everywhere, so
    // the exact place that is sampled doesn't matter.
    EXPECT_TRUE(WriteWithLibtiff(path, RGBAImageOf(64, 32, [&](uint32_t, uint32_t) { return colour; })));
  }
  ~ColourDatabase() { std::remove(path.c_str()); }
  DatabaseAttr::Class Attr(int32_t type = DatabaseAttr::kPlateCarreeImage) const {
    DatabaseAttr::Class a;
    a.fileLink = File::Link(UTF8String(path.c_str()));
    a.active = true;
    a.databaseType = type;
    return a;
  }
  std::string path;
};

// The file need not exist; some tests name a missing one on purpose.
DatabaseAttr::Class AttrOf(const std::string& path, int32_t type = DatabaseAttr::kPlateCarreeImage) {
  DatabaseAttr::Class a;
  a.fileLink = File::Link(UTF8String(path.c_str()));
  a.active = true;
  a.databaseType = type;
  return a;
}

class RasterLayer : public ::testing::Test {
 protected:
  // Draws the layer of the world map with the databases; the map's centre pixel.
  std::array<uint8_t, 4> Draw(std::vector<DatabaseAttr::Class> databases, uint16_t quality = 0) {
    Class d = WorldMap();
    d.quality = quality;
    d.databases = std::move(databases);
    d.Refresh();
    Render::Reprojection(warnings, 2, d, keep);
    // The count is never reset here, so a test that draws more than once sets keep.calls to 0 in
    // between.
    EXPECT_EQ(keep.calls, 1);
    EXPECT_EQ(keep.index, 2u);
    EXPECT_EQ(keep.image->GetPixelsWide(), d.rangeWidth);
    EXPECT_EQ(keep.image->GetPixelsHigh(), d.rangeHeight);
    return PixelOf(*keep.image, d.rangeWidth / 2, d.rangeHeight / 2);
  }
  Render::Warnings warnings;
  KeepImage keep;
  // Both files are written anew for each test and removed after it, whether or not the test draws
  // them.
  ColourDatabase red{"red.tif", {255, 0, 0, 255}}, blue{"blue.tif", {0, 0, 255, 255}};
};

TEST_F(RasterLayer, WithoutDatabasesIsAnEmptyRGBAImageOfTheMapAtEveryQuality) {
  for (uint16_t quality : {0, 1, 2}) {
    // Sharpening a fully transparent image must leave it transparent, so all three qualities
    // expect the same.
    keep.calls = 0;
    EXPECT_EQ(Draw({}, quality), (std::array<uint8_t, 4>{0, 0, 0, 0})) << quality;
    EXPECT_EQ(keep.image->GetBitsPerSample(), 8u);
    EXPECT_EQ(keep.image->GetSamplesPerPixel(), 4u);
  }
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RasterLayer, DatabasesAreDrawnInListOrder) {
  // Both databases are opaque and cover the map, so the last in the list is the one seen.
  EXPECT_EQ(Draw({red.Attr(), blue.Attr()}), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  keep.calls = 0;
  EXPECT_EQ(Draw({blue.Attr(), red.Attr()}), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RasterLayer, SkipsInactiveVectorAndUnreadableDatabases) {
  const std::string junk = RasterScratchPath("MapRasterLayersTest-junk.tif");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before it is drawn.
  std::ofstream(junk) << "not an image";
  DatabaseAttr::Class inactive = blue.Attr();
  inactive.active = false;
  // This file doesn't exist, but a vector database is passed over before that matters; a missing
  // raster database would throw.
  const DatabaseAttr::Class vector = AttrOf("/nonexistent/coastlines.vrv", DatabaseAttr::kVectorDatabase);
  // Quality 1 also sharpens the result, which leaves an even red as it is.
  EXPECT_EQ(Draw({red.Attr(), inactive, vector, AttrOf(junk)}, 1), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_TRUE(warnings.empty());
  std::remove(junk.c_str());
}

TEST_F(RasterLayer, AMissingDatabaseEndsTheLayer) {
  Class d = WorldMap();
  d.quality = 0;
  const std::string missing = RasterScratchPath("MapRasterLayersTest-missing.tif");
  // The missing database comes first, so red would show in the centre pixel if drawing went on
  // after the error.
  d.databases = {AttrOf(missing), red.Attr()};
  d.Refresh();
  try {
    Render::Reprojection(warnings, 0, d, keep);
    ADD_FAILURE() << "no error";
  } catch (const Formatting::Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "Database not available: " + File::Link::GetDisplayName(UTF8String(missing.c_str())).Units());
  }
  // The image was handed over, and the database after the missing one never drew.
  ASSERT_TRUE(keep.image);
  EXPECT_EQ(PixelOf(*keep.image, d.rangeWidth / 2, d.rangeHeight / 2), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(RasterLayer, CancellationEndsTheLayer) {
  Class d = WorldMap(4);
  d.databases = {red.Attr()};
  d.Refresh();
  volatile bool flag = false;
  // Declared after the flag, so it is destroyed first and the flag outlives its use.
  const scoped_thread_cancel_flag install(&flag);
  struct Cancelling : KeepImage {
    explicit Cancelling(volatile bool& f) : flag(f) {}
    void operator()(unsigned i, std::shared_ptr<ITiledImage> im) const override {
      KeepImage::operator()(i, std::move(im));
      // Raised at the moment of the hand-over, so the cancellation falls between the making of the
      // image and the end of the drawing.
      flag = true;
    }
    volatile bool& flag;
  } cancelling(flag);
  EXPECT_THROW(Render::Reprojection(warnings, 0, d, cancelling), cancel_exception);
  // The exception came after the image had been handed over, not before.
  EXPECT_EQ(cancelling.calls, 1);
}

TEST_F(RasterLayer, AnInvalidGeneralReprojectionDatabaseEndsTheLayer) {
  const std::string path = RasterScratchPath("MapRasterLayersTest-nomap.vrm3db");
  GeneralReprojectionDatabaseFixtures::WriteDatabaseWithoutMap(
      UTF8String(path.c_str()), PlacedImageFixtures::GrayTIFF("MapRasterLayersTest-nomap.tif", 4, 2));
  Class d = WorldMap();
  d.databases = {AttrOf(path, DatabaseAttr::kRasterDatabase), red.Attr()};
  d.Refresh();
  // Such a database throws and leaves no warning, unlike one whose pixels fail while they are
  // read.
  EXPECT_EQ(MessageOf([&] { Render::Reprojection(warnings, 0, d, keep); }),
            "Invalid general reprojection database; doesn't contain one placed image to reproject and one reference "
            "map.");
  EXPECT_TRUE(warnings.empty());
  ASSERT_TRUE(keep.image);
  EXPECT_EQ(PixelOf(*keep.image, d.rangeWidth / 2, d.rangeHeight / 2), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  std::remove(path.c_str());
}

// A pattern that tells every pixel of a map-sized image from its neighbours.
std::array<uint8_t, 4> Pattern(uint32_t x, uint32_t y) {
  // Red and green hold the low bytes, blue the high bits: (300, 10) gives 44, 10, 65. Pixels are
  // distinct as long as x and y are below 1024; from there on the blue values repeat. The added 1
  // keeps blue from being 0.
  return {uint8_t(x), uint8_t(y), uint8_t((x >> 8) * 64 + (y >> 8) * 16 + 1), 255};
}

// A general reprojection database of the pattern over the reference map: the placed image
// has the size of the map's draw rectangle, one image pixel for each map pixel, and lies
// offset points right and down from it.
struct PatternDatabase {
  // The reference map must have been refreshed, as its pixel size is read here. The TIFF is
  // written first, then the map is rendered, the image loaded and moved into place, and the
  // document saved.
  PatternDatabase(const Class& reference, const std::string& name, Vector2 offset = Vector2(0, 0))
      : tiff(RasterScratchPath("MapRasterLayersTest-" + name + ".tif")),
        path(RasterScratchPath("MapRasterLayersTest-" + name + ".vrm3db")) {
    EXPECT_TRUE(WriteWithLibtiff(tiff, RGBAImageOf(reference.rangeWidth, reference.rangeHeight, Pattern)));
    GeneralReprojectionDatabaseFixtures::Document document;
    const auto map = document.AddMap();
    InTransaction(document.model,
                  [&] { map->SetDataAndStartRendering(std::make_shared<Class>(reference)); });
    // The map's origin and rectangle are used below, so its rendering has to be finished.
    EXPECT_TRUE(WaitUntilRendered(*map->Churn()));
    const auto image = document.AddImage(tiff);
    InTransaction(document.model, [&] {
      // At the map's own resolution the image takes up as many points as the map does, which makes
      // one image pixel cover one map pixel.
      image->SetResolution(reference.pixelsPerPoint, reference.pixelsPerPoint);
      // Moves by the difference, so the image's origin lands on the map's plus the offset: from
      // 30, with the map at 100 and an offset of 7, it moves 77 to 107.
      image->Translate(map->GetOrigin() + offset - image->GetOrigin());
    });
    EXPECT_EQ(image->GetDrawRect().Width(), map->GetDrawRect().Width());
    EXPECT_TRUE(GeneralReprojectionDatabase::SaveModel(document.model, UTF8String(path.c_str())));
    // The map leaves the document only after saving, so the file still holds it.
    InTransaction(document.model, [&] { map->MoveObjectInto(nullptr, 0); });
  }
  ~PatternDatabase() {
    std::remove(tiff.c_str());
    std::remove(path.c_str());
  }
  std::string tiff, path;
};

// Drawn into the very map it was made over, the database gives its own pixels back, moved
// by the image's offset from the map.
TEST_F(RasterLayer, AGeneralReprojectionDatabaseIsDrawnThroughItsReferenceMap) {
  const struct {
    const char* name;
    uint16_t boundaryPolicy;
    int dx, dy;
  } rows[] = {{"general", 0, 0, 0}, {"general-rotated", 1, 0, 0}, {"general-offset", 0, 7, -4}};
  for (const auto& row : rows) {
    Class d = WorldMapRecord(1);
    d.center = ProjectionCenter(vrm::Latitude(0), vrm::Longitude(30 * vrm::pi / 180), vrm::Radians(0));
    d.boundaryPolicy = row.boundaryPolicy;
    d.quality = 0;
    // Needed before the pattern is made from the map's size; the second call below follows the
    // change to the databases.
    d.Refresh();
    const PatternDatabase database(d, row.name, Vector2(row.dx, row.dy));
    d.databases = {AttrOf(database.path, DatabaseAttr::kRasterDatabase)};
    d.Refresh();
    keep.calls = 0;
    Render::Reprojection(warnings, 0, d, keep);
    ASSERT_TRUE(keep.image);
    unsigned compared = 0, wrong = 0;
    // The margin of 2 keeps the 5 x 5 neighbourhood looked at below within the image. Writing y +
    // 2 < height avoids an unsigned subtraction.
    for (unsigned y = 2; y + 2 < d.rangeHeight; ++y)
      for (unsigned x = 2; x + 2 < d.rangeWidth; ++x) {
        bool inside = true;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) inside = inside && d.rangeMap->PixelFraction(x + dx, y + dy) == 1;
        // Pixels near the map's outline are left out, since they may be partly covered or mixed
        // with the outside.
        if (!inside) continue;
        // The image lies dx to the right and dy down, so with (7, -4) map pixel (100, 50) shows
        // image pixel (93, 54).
        const int sx = int(x) - row.dx, sy = int(y) - row.dy;
        // No image pixel lies behind this map pixel.
        if (sx < 0 || sy < 0 || sx >= int(d.rangeWidth) || sy >= int(d.rangeHeight)) continue;
        ++compared;
        // Every mismatch is counted, but only the first four are reported one by one.
        if (PixelOf(*keep.image, x, y) != Pattern(sx, sy) && ++wrong < 5)
          ADD_FAILURE() << row.name << " at " << x << "," << y << ": " << int(PixelOf(*keep.image, x, y)[0]) << " "
                        << int(PixelOf(*keep.image, x, y)[1]) << " " << int(PixelOf(*keep.image, x, y)[2]) << " "
                        << int(PixelOf(*keep.image, x, y)[3]);
      }
    // Makes sure that the filters above left enough pixels for the comparison to mean something.
    EXPECT_GT(compared, d.rangeWidth * d.rangeHeight / 2) << row.name;
    EXPECT_EQ(wrong, 0u) << row.name;
  }
  EXPECT_TRUE(warnings.empty());
  TakePosted();
}

// Rows of one colour each, a quarter of a degree high, to show where a latitude is read.
struct LatitudeRows {
  static constexpr unsigned kWidth = 1440, kHeight = 720;
  LatitudeRows() : path(RasterScratchPath("MapRasterLayersTest-rows.tif")) {
    // The row number is split over red and green: row 300 is stored as 1 and 44, and RowAt gets 1
    // * 256 + 44 back.
    EXPECT_TRUE(WriteWithLibtiff(path, RGBAImageOf(kWidth, kHeight, [](uint32_t, uint32_t y) {
                                   return std::array<uint8_t, 4>{uint8_t(y >> 8), uint8_t(y), 0, 255};
                                 })));
  }
  ~LatitudeRows() { std::remove(path.c_str()); }
  // The row drawn at a map pixel.
  static unsigned RowAt(ITiledImage& image, unsigned x, unsigned y) {
    const auto p = PixelOf(image, x, y);
    return p[0] * 256u + p[1];
  }
  // The row of a latitude in radians.
  static double RowOf(double phi) { return (vrm::pi / 2 - phi) / vrm::pi * kHeight - 0.5; }
  std::string path;
};

// The map is on the sphere; a database on another datum is read where the map's point lies on
// that datum, one on the map's datum as it is.
TEST_F(RasterLayer, ADatabaseOnAnotherDatumIsShifted) {
  const LatitudeRows rows;
  Class d = WorldMapRecord(2);
  d.quality = 0;
  d.Refresh();
  const Datum sphere = *d.GetProjectionDatum(), ellipsoid = DefaultEllipsoidalDatum();
  // With equal datums there would be no shift to see.
  ASSERT_TRUE(sphere != ellipsoid);
  // Each drawing replaces keep.image, but the returned pointer keeps the earlier image alive, so
  // the three can be compared afterwards.
  const auto drawWith = [&](std::shared_ptr<const Datum> datum) {
    DatabaseAttr::Class a = AttrOf(rows.path);
    a.assignedDatum = std::move(datum);
    d.databases = {a};
    keep.calls = 0;
    Render::Reprojection(warnings, 0, d, keep);
    return keep.image;
  };
  const auto plain = drawWith(nullptr), same = drawWith(std::make_shared<Datum>(sphere)),
             shifted = drawWith(std::make_shared<Datum>(ellipsoid));
  const SphericalTransformPtr toDatabase = NewDatumShift(sphere, ellipsoid);
  const GraphicsMatrix toPlane = d.rangeMap->GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, true);
  unsigned moved = 0;
  for (unsigned y = 20; y + 20 < d.rangeHeight; y += 7) {
    const unsigned x = d.rangeWidth / 2;
    // From the pixel to the projection plane, and from there to latitude and longitude on the
    // map's datum.
    const SphericalCycle g = (*d.mapFullProjection)(toPlane.Apply(Vector2(x, y)));
    // Whole numbers are row centres. The equator gives 0.5 * 720 - 0.5 = 359.5, right between two
    // rows, and such places are skipped by the 0.4 limits below.
    const double onMap = LatitudeRows::RowOf(g.phi), onDatabase = LatitudeRows::RowOf((*toDatabase)(g).phi);
    SCOPED_TRACE(testing::Message() << "pixel row " << y << ", latitude " << g.phi * 180 / vrm::pi);
    // A database without an assigned datum is read as if it had the map's.
    EXPECT_EQ(LatitudeRows::RowAt(*same, x, y), LatitudeRows::RowAt(*plain, x, y));
    // Away from a row's edge the nearest row is certain.
    if (std::fabs(onMap - std::round(onMap)) < 0.4)
      EXPECT_EQ(LatitudeRows::RowAt(*plain, x, y), unsigned(std::lround(onMap)));
    if (std::fabs(onDatabase - std::round(onDatabase)) < 0.4) {
      EXPECT_EQ(LatitudeRows::RowAt(*shifted, x, y), unsigned(std::lround(onDatabase)));
      // Counts the places where the two datums call for different rows; without some of these the
      // shifted image would prove nothing.
      moved += std::lround(onDatabase) != std::lround(onMap);
    }
  }
  EXPECT_GT(moved, 3u);
  EXPECT_TRUE(warnings.empty());
}

// An LZW image whose later strips are garbage: it opens, and fails while its pixels are read.
std::string FailingMidRead(const std::string& name) {
  const std::string path = RasterScratchPath("MapRasterLayersTest-" + name);
  LibtiffImage image = RGBAImageOf(64, 32, [](uint32_t, uint32_t) { return std::array<uint8_t, 4>{0, 255, 0, 255}; });
  // Compression is what makes the garbage fail: in plain pixels any bytes would simply be read as
  // colours.
  image.compression = COMPRESSION_LZW;
  // Gives 32 / 4 = 8 strips, of which the first two stay good and the other six are overwritten.
  image.rowsPerStrip = 4;
  EXPECT_TRUE(WriteWithLibtiff(path, image));
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  uint64_t *offsets = nullptr, *counts = nullptr;
  // The arrays that TIFFGetField returns belong to the open file, so their values are copied
  // before it is closed.
  std::vector<std::pair<uint64_t, uint64_t>> strips;
  if (tif && TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) && TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts))
    for (uint32_t s = 2; s < TIFFNumberOfStrips(tif); ++s) strips.emplace_back(offsets[s], counts[s]);
  if (tif) TIFFClose(tif);
  EXPECT_FALSE(strips.empty());
  // Opened for both reading and writing, which keeps the existing content instead of truncating
  // it.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  for (const auto& [offset, count] : strips) {
    file.seekp(std::streamoff(offset));
    // Exactly as long as the old strip, so the offsets and byte counts in the file remain true.
    file << std::string(count, '\xff');
  }
  return path;
}

TEST_F(RasterLayer, ADatabaseFailingMidReadIsAWarningAndTheOthersAreDrawn) {
  const std::string failing = FailingMidRead("failing.tif");
  // Blue comes after the failing file, so its colour in the centre shows that drawing went on.
  EXPECT_EQ(Draw({red.Attr(), AttrOf(failing), blue.Attr()}), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].first.Units(),
            "The raster database " + File::Link::GetDisplayName(UTF8String(failing.c_str())).Units() +
                " could not be drawn");
  EXPECT_FALSE(warnings[0].second.Units().empty());
  std::remove(failing.c_str());
}

// ---------------------------------------------------------------------------
// Distortion maps

TEST(DistortionLayer, FillsAnImageOfTheMapThroughTheFunctor) {
  Class d = WorldMap();
  d.kind = MapPageItemChurnDescriptor::kDistortionMap;
  d.distortionSpec = std::make_shared<DistortionSpec>(DistortionSpec::angular, DistortionSpec::linear, 8, 0,
                                                      vrm::Radians(0), vrm::Radians(40 * vrm::pi / 180), 0.5, 2);
  d.Refresh();
  Render::Warnings warnings;
  KeepImage keep;
  Render::Distortion(warnings, 1, d, keep);
  ASSERT_EQ(keep.calls, 1);
  EXPECT_EQ(keep.index, 1u);
  EXPECT_EQ(keep.image->GetPixelsWide(), d.rangeWidth);
  EXPECT_EQ(keep.image->GetPixelsHigh(), d.rangeHeight);
  // The image starts out transparent, so an opaque centre shows that the distortion was drawn.
  EXPECT_EQ(PixelOf(*keep.image, d.rangeWidth / 2, d.rangeHeight / 2)[3], 255);
  EXPECT_TRUE(warnings.empty());

  // Without a range map nothing is drawn.
  Class empty;
  KeepImage none;
  Render::Distortion(warnings, 1, empty, none);
  EXPECT_EQ(none.calls, 0);
}

TEST(DistortionLayer, RefusesALogarithmicTransferWithAnInfiniteBoundOverNothing) {
  Class d = WorldMap();
  d.kind = MapPageItemChurnDescriptor::kDistortionMap;
  d.distortionSpec = std::make_shared<DistortionSpec>(DistortionSpec::areal, DistortionSpec::logarithmic, 8, 0,
                                                      vrm::Radians(0), vrm::Radians(1), 0, INFINITY);
  d.Refresh();
  Render::Warnings warnings;
  KeepImage keep;
  // The record itself is accepted, and Refresh passes; the error is thrown by the drawing and
  // doesn't become a warning.
  EXPECT_EQ(MessageOf([&] { Render::Distortion(warnings, 0, d, keep); }),
            "DistortionMap::Error: Bad parameter for distortion transfer function");
}

}  // namespace
