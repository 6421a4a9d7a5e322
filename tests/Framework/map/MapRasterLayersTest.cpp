/*
 * Draws the raster and distortion layers of small maps directly, without a map item, and checks
 * single pixels of the resulting image. The drawers hand their image to a functor and fill it
 * afterwards, so KeepImage holds on to it and lets the tests look at it even when drawing ends in
 * an exception. Source images are written to a scratch folder with colours that encode their
 * position or identify their database; a pixel of the map then tells what was read and from where.
 * The RasterLayer fixture shares one functor and one list of warnings among the draws of a test,
 * so tests that draw repeatedly reset the call count in between.
 */
#include "MapRasterLayers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "rasterformats/TIFFFiles.h"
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
  void operator()(unsigned i, std::shared_ptr<ITiledImage> im) const override {
    ++calls;
    index = i;
    image = std::move(im);
  }
  // Mutable because the drawers take the functor as const, while this one has to record what it is
  // given.
  mutable int calls = 0;
  mutable unsigned index = 0;
  mutable std::shared_ptr<ITiledImage> image;
};

std::array<uint8_t, 4> PixelOf(ITiledImage& image, unsigned x, unsigned y) {
  const unsigned tw = image.GetTilePixelWidth(), th = image.GetTilePixelHeight();
  const unsigned bytes = image.GetBitsPerPixel() / 8;
  // Tiles are numbered row by row. With tiles of 256 x 256, three to a row, pixel (300, 520) is in
  // tile 2 * 3 + 1 = 7, at (44, 8) within it.
  const unsigned index = (y / th) * image.GetTilesWide() + x / tw;
  const auto* tile = static_cast<const uint8_t*>(image.LockTile(index));
  const uint8_t* p = tile + (std::size_t(y % th) * tw + x % tw) * bytes;
  // Copied out while the tile is still locked. Four bytes are read whatever the image's depth, so
  // it needs at least 32 bits per pixel.
  std::array<uint8_t, 4> v{p[0], p[1], p[2], p[3]};
  image.UnlockTile(const_cast<uint8_t*>(tile));
  return v;
}

// The counterpart of PixelOf with the same tile arithmetic, but with 4 bytes per pixel built in,
// so it suits RGBA images with 8 bits per sample.
void SetPixel(ITiledImage& image, unsigned x, unsigned y, std::array<uint8_t, 4> v) {
  const unsigned tw = image.GetTilePixelWidth(), th = image.GetTilePixelHeight();
  auto* tile = static_cast<uint8_t*>(image.LockTile((y / th) * image.GetTilesWide() + x / tw));
  std::copy(v.begin(), v.end(), tile + (std::size_t(y % th) * tw + x % tw) * 4);
  image.UnlockTile(tile);
}

TEST(SharpeningKernel, FollowsTheQuality) {
  std::array<double, 9> k{};
  // Quality 0 has no kernel: the function returns false and the caller doesn't sharpen.
  EXPECT_FALSE(Render::SharpeningKernel(0, k));
  const struct {
    uint16_t quality;
    std::array<double, 9> kernel;
  } rows[] = {
      {1, {-0.004, -0.03, -0.004, -0.03, 1.0, -0.03, -0.004, -0.03, -0.004}},
      {2, {-0.015, -0.103, -0.015, -0.103, 1.0, -0.103, -0.015, -0.103, -0.015}},
      {7, {-0.015, -0.103, -0.015, -0.103, 1.0, -0.103, -0.015, -0.103, -0.015}},
  };
  // Quality 7 expects the kernel of quality 2, so higher values don't sharpen any further. The
  // comparison is exact, which makes the table the definition of the weights.
  for (const auto& row : rows) {
    ASSERT_TRUE(Render::SharpeningKernel(row.quality, k));
    EXPECT_EQ(k, row.kernel) << row.quality;
  }
}

// An opaque gray field of 200 with one black pixel: the filter divides by the kernel's sum,
// so each neighbour of the hole rises by its own kernel weight over that sum.
TEST(SharpeningKernel, AppliedToAnImpulse) {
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
    // Source and target are the same image. The expected values hold only if the filter works from
    // the unfiltered neighbours, not from pixels it has already replaced.
    TiledImageUtils::ApplyImageFilter(image, image, TiledImageUtils::Kernel3x3Filter(k.data()));
    // The hole itself would go negative: at quality 1 its neighbours add up to -0.136 * 200, or
    // about -31 after the division by 0.864. It must be held at 0 and not wrap round to a bright
    // value.
    EXPECT_EQ(PixelOf(*image, 4, 4)[0], 0) << row.quality;
    for (auto [x, y] : {std::pair{3u, 4u}, {5u, 4u}, {4u, 3u}, {4u, 5u}})
      EXPECT_EQ(PixelOf(*image, x, y)[0], row.edge) << row.quality << " at " << x << "," << y;
    for (auto [x, y] : {std::pair{3u, 3u}, {5u, 3u}, {3u, 5u}, {5u, 5u}})
      EXPECT_EQ(PixelOf(*image, x, y)[0], row.corner) << row.quality << " at " << x << "," << y;
    // Too far from the hole for a 3 x 3 kernel to reach it. Dividing by the kernel's sum keeps an
    // even field at exactly 200.
    EXPECT_EQ(PixelOf(*image, 1, 1), (std::array<uint8_t, 4>{200, 200, 200, 255}));
  }
}

// A plate carrée TIFF of one opaque colour in the scratch folder.
struct ColourDatabase {
  ColourDatabase(const std::string& name, std::array<uint8_t, 4> colour)
      : path(RasterScratchPath("MapRasterLayersTest-" + name)) {
    // The size of 64 x 32 has the 2:1 shape of a plate carrée image of the whole globe.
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

// The same record for a file that ColourDatabase didn't write. The path need not exist, which the
// tests of missing and skipped databases make use of.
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
    // Refresh comes after the fields are set, so that what the descriptor derives from them is up
    // to date when the layer is drawn.
    d.Refresh();
    Render::Reprojection(warnings, 2, d, keep);
    // Expects exactly one call, so a test that draws a second time must set keep.calls back to 0
    // first.
    EXPECT_EQ(keep.calls, 1);
    EXPECT_EQ(keep.index, 2u);
    EXPECT_EQ(keep.image->GetPixelsWide(), d.rangeWidth);
    EXPECT_EQ(keep.image->GetPixelsHigh(), d.rangeHeight);
    return PixelOf(*keep.image, d.rangeWidth / 2, d.rangeHeight / 2);
  }
  Render::Warnings warnings;
  KeepImage keep;
  // The two files are written for each test of this fixture and removed with it.
  ColourDatabase red{"red.tif", {255, 0, 0, 255}}, blue{"blue.tif", {0, 0, 255, 255}};
};

TEST_F(RasterLayer, WithoutDatabasesIsAnEmptyRGBAImageOfTheMapAtEveryQuality) {
  for (uint16_t quality : {0, 1, 2}) {
    keep.calls = 0;
    // Nothing is drawn, and sharpening at qualities 1 and 2 must leave the transparent pixels at
    // zero as well.
    EXPECT_EQ(Draw({}, quality), (std::array<uint8_t, 4>{0, 0, 0, 0})) << quality;
    EXPECT_EQ(keep.image->GetBitsPerSample(), 8u);
    EXPECT_EQ(keep.image->GetSamplesPerPixel(), 4u);
  }
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RasterLayer, DatabasesAreDrawnInListOrder) {
  // Both databases are opaque and cover the globe, so the colour left at the centre is that of the
  // last one drawn.
  EXPECT_EQ(Draw({red.Attr(), blue.Attr()}), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  keep.calls = 0;
  EXPECT_EQ(Draw({blue.Attr(), red.Attr()}), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RasterLayer, SkipsInactiveVectorAndUnreadableDatabases) {
  const std::string junk = RasterScratchPath("MapRasterLayersTest-junk.tif");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the layer tries to open it.
  std::ofstream(junk) << "not an image";
  DatabaseAttr::Class inactive = blue.Attr();
  inactive.active = false;
  // This file doesn't exist. An active raster database with such a path would end the layer with
  // an error, so passing shows that the vector database is skipped before its file is looked for.
  const DatabaseAttr::Class vector = AttrOf("/nonexistent/coastlines.vrv", DatabaseAttr::kVectorDatabase);
  // Red comes first and the other three would show if they were used: the inactive one would turn
  // the centre blue, and the vector or junk file would end the layer or leave a warning.
  EXPECT_EQ(Draw({red.Attr(), inactive, vector, AttrOf(junk)}, 1), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_TRUE(warnings.empty());
  std::remove(junk.c_str());
}

TEST_F(RasterLayer, AMissingDatabaseEndsTheLayer) {
  Class d = WorldMap();
  d.quality = 0;
  const std::string missing = RasterScratchPath("MapRasterLayersTest-missing.tif");
  d.databases = {AttrOf(missing), red.Attr()};
  d.Refresh();
  // Caught by hand and not through MessageOf, so that the type of the exception is tested along
  // with its text.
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
  // Installs the flag for this thread, which is the one that draws here, and only for the length
  // of the test.
  const scoped_thread_cancel_flag install(&flag);
  struct Cancelling : KeepImage {
    explicit Cancelling(volatile bool& f) : flag(f) {}
    void operator()(unsigned i, std::shared_ptr<ITiledImage> im) const override {
      KeepImage::operator()(i, std::move(im));
      // Set while the image is being handed over, which is after the image was made and before red
      // is drawn. The drawer must notice it on its own during the rest of the work.
      flag = true;
    }
    volatile bool& flag;
  } cancelling(flag);
  EXPECT_THROW(Render::Reprojection(warnings, 0, d, cancelling), cancel_exception);
  // One call shows that the drawing had begun and was cut short afterwards, not refused at the
  // start.
  EXPECT_EQ(cancelling.calls, 1);
}

TEST_F(RasterLayer, AnInvalidGeneralReprojectionDatabaseEndsTheLayer) {
  const std::string path = RasterScratchPath("MapRasterLayersTest-nomap.vrm3db");
  GeneralReprojectionDatabaseFixtures::WriteDatabaseWithoutMap(
      UTF8String(path.c_str()), PlacedImageFixtures::GrayTIFF("MapRasterLayersTest-nomap.tif", 4, 2));
  Class d = WorldMap();
  // Red stands after the invalid database, so the transparent centre checked at the end shows that
  // the layer stopped there and didn't go on to the next one.
  d.databases = {AttrOf(path, DatabaseAttr::kRasterDatabase), red.Attr()};
  d.Refresh();
  EXPECT_EQ(MessageOf([&] { Render::Reprojection(warnings, 0, d, keep); }),
            "Invalid general reprojection database; doesn't contain one placed image to reproject and one reference "
            "map.");
  // An invalid document is an error thrown to the caller, unlike a file that fails while its
  // pixels are read, which becomes a warning.
  EXPECT_TRUE(warnings.empty());
  ASSERT_TRUE(keep.image);
  EXPECT_EQ(PixelOf(*keep.image, d.rangeWidth / 2, d.rangeHeight / 2), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  std::remove(path.c_str());
}

// A pattern that tells every pixel of a map-sized image from its neighbours.
std::array<uint8_t, 4> Pattern(uint32_t x, uint32_t y) {
  // The first two bytes hold the low bits of x and y, and the third holds the next two bits of
  // each. Pixel (300, 100) becomes (44, 100, 65, 255). This is unique up to 1023 in both
  // directions, where the third byte reaches 241.
  return {uint8_t(x), uint8_t(y), uint8_t((x >> 8) * 64 + (y >> 8) * 16 + 1), 255};
}

// A general reprojection database of the pattern over the reference map: the placed image
// has the size of the map's draw rectangle, one image pixel for each map pixel, and lies
// offset points right and down from it.
struct PatternDatabase {
  PatternDatabase(const Class& reference, const std::string& name, Vector2 offset = Vector2(0, 0))
      : tiff(RasterScratchPath("MapRasterLayersTest-" + name + ".tif")),
        path(RasterScratchPath("MapRasterLayersTest-" + name + ".vrm3db")) {
    EXPECT_TRUE(WriteWithLibtiff(tiff, RGBAImageOf(reference.rangeWidth, reference.rangeHeight, Pattern)));
    GeneralReprojectionDatabaseFixtures::Document document;
    const auto map = document.AddMap();
    InTransaction(document.model,
                  [&] { map->SetDataAndStartRendering(std::make_shared<Class>(reference)); });
    // The reference map has to be finished before the document is saved with it.
    EXPECT_TRUE(WaitUntilRendered(*map->Churn()));
    const auto image = document.AddImage(tiff);
    InTransaction(document.model, [&] {
      // At the map's own resolution one image pixel covers one map pixel, which is what lets the
      // test compare pixels one to one.
      image->SetResolution(reference.pixelsPerPoint, reference.pixelsPerPoint);
      // Moving by the difference of the two origins puts the image at the map's origin plus the
      // offset, wherever AddImage had placed it.
      image->Translate(map->GetOrigin() + offset - image->GetOrigin());
    });
    EXPECT_EQ(image->GetDrawRect().Width(), map->GetDrawRect().Width());
    EXPECT_TRUE(GeneralReprojectionDatabase::SaveModel(document.model, UTF8String(path.c_str())));
    // Saving is done, so the map can leave its document before the document itself goes out of
    // scope.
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
    // Centred on 30 degrees east, so the reference map's projection centre has to survive being
    // stored and read for the pixels to match.
    d.center = ProjectionCenter(vrm::Latitude(0), vrm::Longitude(30 * vrm::pi / 180), vrm::Radians(0));
    d.boundaryPolicy = row.boundaryPolicy;
    d.quality = 0;
    d.Refresh();
    // Made while d has no databases yet, so the reference map doesn't refer to the database that
    // is being built from it.
    const PatternDatabase database(d, row.name, Vector2(row.dx, row.dy));
    d.databases = {AttrOf(database.path, DatabaseAttr::kRasterDatabase)};
    d.Refresh();
    keep.calls = 0;
    Render::Reprojection(warnings, 0, d, keep);
    ASSERT_TRUE(keep.image);
    unsigned compared = 0, wrong = 0;
    // Starting at 2 keeps x - 2 and y - 2 from going below zero in the unsigned arithmetic of the
    // neighbourhood test.
    for (unsigned y = 2; y + 2 < d.rangeHeight; ++y)
      for (unsigned x = 2; x + 2 < d.rangeWidth; ++x) {
        bool inside = true;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) inside = inside && d.rangeMap->PixelFraction(x + dx, y + dy) == 1;
        // Pixels within two of the map's edge are left out, because there the result also depends
        // on how the edge itself is drawn.
        if (!inside) continue;
        // With the offset (7, -4), map pixel (100, 50) must show image pixel (93, 54). Places
        // where the moved image doesn't reach are skipped.
        const int sx = int(x) - row.dx, sy = int(y) - row.dy;
        if (sx < 0 || sy < 0 || sx >= int(d.rangeWidth) || sy >= int(d.rangeHeight)) continue;
        ++compared;
        // The right-hand side runs just for mismatches, so wrong counts them all while only the
        // first four are printed.
        if (PixelOf(*keep.image, x, y) != Pattern(sx, sy) && ++wrong < 5)
          ADD_FAILURE() << row.name << " at " << x << "," << y << ": " << int(PixelOf(*keep.image, x, y)[0]) << " "
                        << int(PixelOf(*keep.image, x, y)[1]) << " " << int(PixelOf(*keep.image, x, y)[2]) << " "
                        << int(PixelOf(*keep.image, x, y)[3]);
      }
    // Guards against a loop that skipped nearly everything and so found nothing wrong.
    EXPECT_GT(compared, d.rangeWidth * d.rangeHeight / 2) << row.name;
    EXPECT_EQ(wrong, 0u) << row.name;
  }
  EXPECT_TRUE(warnings.empty());
  // Discards what rendering the reference maps has posted, so that it doesn't reach a later test.
  TakePosted();
}

// Rows of one colour each, a quarter of a degree high, to show where a latitude is read.
struct LatitudeRows {
  static constexpr unsigned kWidth = 1440, kHeight = 720;
  LatitudeRows() : path(RasterScratchPath("MapRasterLayersTest-rows.tif")) {
    EXPECT_TRUE(WriteWithLibtiff(path, RGBAImageOf(kWidth, kHeight, [](uint32_t, uint32_t y) {
                                   // The row number is split over two bytes, as 720 rows don't fit
                                   // in one. Row 700 is stored as (2, 188) and RowAt puts it
                                   // together again as 2 * 256 + 188.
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
  // If the two datums were equal there would be no shift to see.
  ASSERT_TRUE(sphere != ellipsoid);
  const auto drawWith = [&](std::shared_ptr<const Datum> datum) {
    DatabaseAttr::Class a = AttrOf(rows.path);
    a.assignedDatum = std::move(datum);
    d.databases = {a};
    keep.calls = 0;
    Render::Reprojection(warnings, 0, d, keep);
    return keep.image;
  };
  // Each draw gives keep a new image, and the pointers returned here hold on to the earlier ones
  // for the comparison.
  const auto plain = drawWith(nullptr), same = drawWith(std::make_shared<Datum>(sphere)),
             shifted = drawWith(std::make_shared<Datum>(ellipsoid));
  const SphericalTransformPtr toDatabase = NewDatumShift(sphere, ellipsoid);
  // The flag true asks for the inverse matrix, from device to plane. The projection applied to a
  // plane point then gives the position on the globe for each sampled pixel.
  const GraphicsMatrix toPlane = d.rangeMap->GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, true);
  unsigned moved = 0;
  for (unsigned y = 20; y + 20 < d.rangeHeight; y += 7) {
    const unsigned x = d.rangeWidth / 2;
    const SphericalCycle g = (*d.mapFullProjection)(toPlane.Apply(Vector2(x, y)));
    const double onMap = LatitudeRows::RowOf(g.phi), onDatabase = LatitudeRows::RowOf((*toDatabase)(g).phi);
    SCOPED_TRACE(testing::Message() << "pixel row " << y << ", latitude " << g.phi * 180 / vrm::pi);
    // A database without a datum and one explicitly on the map's datum must read the same rows.
    EXPECT_EQ(LatitudeRows::RowAt(*same, x, y), LatitudeRows::RowAt(*plain, x, y));
    // Away from a row's edge the nearest row is certain.
    if (std::fabs(onMap - std::round(onMap)) < 0.4) {
      EXPECT_EQ(LatitudeRows::RowAt(*plain, x, y), unsigned(std::lround(onMap)));
    }
    // Judged apart from onMap, since a latitude can be near the middle of a row on one datum and
    // near an edge on the other. A value such as 12.45 is skipped, while 12.3 must read row 12.
    if (std::fabs(onDatabase - std::round(onDatabase)) < 0.4) {
      EXPECT_EQ(LatitudeRows::RowAt(*shifted, x, y), unsigned(std::lround(onDatabase)));
      moved += std::lround(onDatabase) != std::lround(onMap);
    }
  }
  // At least four of the sampled pixels must read a different row than without the shift;
  // otherwise a drawer that ignores the datum could pass as well.
  EXPECT_GT(moved, 3u);
  EXPECT_TRUE(warnings.empty());
}

// An LZW image whose later strips are garbage: it opens, and fails while its pixels are read.
std::string FailingMidRead(const std::string& name) {
  const std::string path = RasterScratchPath("MapRasterLayersTest-" + name);
  LibtiffImage image = RGBAImageOf(64, 32, [](uint32_t, uint32_t) { return std::array<uint8_t, 4>{0, 255, 0, 255}; });
  // Compression is what makes the garbage fail: in an uncompressed file the same bytes would just
  // be read as pixels.
  image.compression = COMPRESSION_LZW;
  // 32 rows in strips of 4 make 8 strips. The first two stay intact and the other six are
  // overwritten.
  image.rowsPerStrip = 4;
  EXPECT_TRUE(WriteWithLibtiff(path, image));
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  uint64_t *offsets = nullptr, *counts = nullptr;
  // The offsets and counts are copied because the two arrays belong to libtiff and are gone once
  // the file is closed.
  std::vector<std::pair<uint64_t, uint64_t>> strips;
  if (tif && TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) && TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts))
    for (uint32_t s = 2; s < TIFFNumberOfStrips(tif); ++s) strips.emplace_back(offsets[s], counts[s]);
  if (tif) TIFFClose(tif);
  EXPECT_FALSE(strips.empty());
  // Opening for both input and output keeps the contents; output alone would empty the file.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  for (const auto& [offset, count] : strips) {
    file.seekp(std::streamoff(offset));
    // Writes exactly as many bytes as the strip had, so the directory and the other strips stay
    // where they are.
    file << std::string(count, '\xff');
  }
  return path;
}

TEST_F(RasterLayer, ADatabaseFailingMidReadIsAWarningAndTheOthersAreDrawn) {
  const std::string failing = FailingMidRead("failing.tif");
  // Blue stands after the failing database and must still be drawn over it.
  EXPECT_EQ(Draw({red.Attr(), AttrOf(failing), blue.Attr()}), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].first.Units(),
            "The raster database " + File::Link::GetDisplayName(UTF8String(failing.c_str())).Units() +
                " could not be drawn");
  // The second part carries the reason. Its wording isn't fixed here, just that there is one.
  EXPECT_FALSE(warnings[0].second.Units().empty());
  std::remove(failing.c_str());
}

// Whether the pixel and the pixels up to two away from it are all wholly on the map.
bool InsideByTwo(const IRangeMap::Class& map, unsigned x, unsigned y) {
  // Besides keeping to the map, this stops x - 2 and y - 2 from wrapping round to huge unsigned
  // values in the loops.
  if (x < 2 || y < 2 || x + 2 >= map.Width() || y + 2 >= map.Height()) return false;
  for (unsigned v = y - 2; v <= y + 2; ++v)
    for (unsigned u = x - 2; u <= x + 2; ++u)
      if (map.PixelFraction(u, v) != 1) return false;
  return true;
}

// A 16 x 8 plate carree image whose pixel (c, r) is (16 c + 8, 32 r + 16, 128), drawn at
// quality 0 into the sinusoidal world map at 0.15 pixels a degree (60 x 34 pixels, the plane
// origin at pixel (29.5, 16.5), 8.5943669269623477 pixels a radian), against GDAL:
//   gdal_translate -of GTiff -a_srs '+proj=longlat +R=6371007.1809184738 +no_defs'
//     -a_ullr -180 90 180 -90 src.ppm src.tif
//   gdalwarp -r near -t_srs '+proj=sinu +R=6371007.1809184738 +no_defs'
//     -te -22239010.395046 -12602105.890526 22239010.395046 12602105.890526 -ts 60 34 src.tif out.tif
//   gdalinfo -checksum out.tif: bands 18758, 19167, 19291
// Each pixel of out.tif as the hex digits c r of the source pixel, ".." where GDAL wrote 0.
TEST_F(RasterLayer, NearestSamplingMatchesGDALsWarper) {
  const char* const gdal[] = {
      "........................................................................................................................",
      "........................................................................................................................",
      "........................................................................................................................",
      "........................................................................................................................",
      "c0f010406090c0e010306080b0d000000010101020202020303030304060607070708080808090909090a0a0d0f020407090c0e0d0b0a09070604030",
      "202020202020203030303030303040404040404040505050505050506070707080808080809090909090a0a0a0a0b0b0b0b0b0c0c0c0c0d0d0d0d0d0",
      "e0e0d0d0d0d0c0c0c0b0b0b0b0a0a0a0a090909080808080707070606070707060606060605050505050404040404030303030302020202020101010",
      "415151617171819191a1b1b1c1d1d1e1f1f1011111213131415151617171818191a1a1b1c1c1d1e1e1f1010111212131414151616171818191a1a1b1",
      "81819191a1a1b1b1c1c1d1e1e1f1f101011111212131314151516161717181819191a1a1b1c1c1d1d1e1e1f1f1010111112131314141515161617171",
      "a1a1b1b1c1c1d1d1e1e1f1f1f1010111112121313141415151516161717181819191a1a1a1b1b1c1c1d1d1e1e1f1f101010111112121313141415151",
      "b2c2c2d2d2e2e2e2f2f202020212122222223232424242525262626272728282929292a2a2b2b2b2c2c2d2d2d2e2e2f2f2f202021212122222323242",
      "d2d2d2e2e2e2f2f2020202121212222232323242424252525262627272728282829292a2a2a2b2b2b2c2c2c2d2d2e2e2e2f2f2f20202121212222222",
      "d2e2e2e2f2f2f20202021212222222323232424242525252626262727272828282929292a2a2a2b2b2b2c2c2c2d2d2d2e2e2f2f2f202020212121222",
      "e2e2f2f2f202020212121222222222323232424242525252626262727272828282929292a2a2a2b2b2b2c2c2c2d2d2d2d2e2e2e2f2f2f20202021212",
      "e3f3f3f30303031313131323232333333343434353535353636363737373838383939393a3a3a3a3b3b3b3c3c3c3d3d3d3e3e3e3e3f3f3f303030313",
      "f3f3f303030303131313232323333333334343435353536363636373737383838393939393a3a3a3b3b3b3c3c3c3c3d3d3d3e3e3e3f3f3f3f3030303",
      "f3f3f303030313131313232323333333334343435353536363636373737383838393939393a3a3a3b3b3b3c3c3c3c3d3d3d3e3e3e3e3f3f3f3030303",
      "f4f4f404040414141414242424343434344444445454546464646474747484848494949494a4a4a4b4b4b4c4c4c4c4d4d4d4e4e4e4e4f4f4f4040404",
      "f4f4f404040404141414242424343434344444445454546464646474747484848494949494a4a4a4b4b4b4c4c4c4c4d4d4d4e4e4e4f4f4f4f4040404",
      "e4f4f4f40404041414141424242434343444444454545454646464747474848484949494a4a4a4a4b4b4b4c4c4c4d4d4d4e4e4e4e4f4f4f404040414",
      "e5e5f5f5f505050515151525252525353535454545555555656565757575858585959595a5a5a5b5b5b5c5c5c5d5d5d5d5e5e5e5f5f5f50505051515",
      "d5e5e5e5f5f5f50505051515252525353535454545555555656565757575858585959595a5a5a5b5b5b5c5c5c5d5d5d5e5e5f5f5f505050515151525",
      "d5d5d5e5e5e5f5f5050505151515252535353545454555555565657575758585859595a5a5a5b5b5b5c5c5c5d5d5e5e5e5f5f5f50505151515252525",
      "b5c5c5d5d5e5e5e5f5f505050515152525253535454545555565656575758585959595a5a5b5b5b5c5c5d5d5d5e5e5f5f5f505051515152525353545",
      "a6a6b6b6c6c6d6d6e6e6f6f6f6060616162626363646465656566666767686869696a6a6a6b6b6c6c6d6d6e6e6f6f606060616162626363646465656",
      "86869696a6a6b6b6c6c6d6e6e6f6f606061616262636364656566666767686869696a6a6b6c6c6d6d6e6e6f6f6060616162636364646565666667676",
      "465656667676869696a6b6b6c6d6d6e6f6f6061616263636465656667676868696a6a6b6c6c6d6e6e6f6060616262636464656666676868696a6a6b6",
      "e7e7d7d7d7d7c7c7c7b7b7b7b7a7a7a7a797979787878787777777676777777767676767675757575757474747474737373737372727272727171717",
      "272727272727273737373737373747474747474747575757575757576777777787878787879797979797a7a7a7a7b7b7b7b7b7c7c7c7c7d7d7d7d7d7",
      "c7f717476797c7e717376787b7d707070717171727272727373737374767677777778787878797979797a7a7d7f727477797c7e7d7b7a79777674737",
      "........................................................................................................................",
      "........................................................................................................................",
      "........................................................................................................................",
      "........................................................................................................................",
  };
  const std::string path = RasterScratchPath("MapRasterLayersTest-cells.tif");
  ASSERT_TRUE(WriteWithLibtiff(path, RGBAImageOf(16, 8, [](uint32_t c, uint32_t r) {
                                 // The colour encodes the source pixel. Column 12 in row 0 becomes
                                 // (200, 16, 128), which the comparison below turns back into the
                                 // digits "c0".
                                 return std::array<uint8_t, 4>{uint8_t(16 * c + 8), uint8_t(32 * r + 16), 128, 255};
                               })));
  Class d = WorldMap(0.15);
  // The table is indexed with the map's pixels, so a map of another size would read past its rows.
  ASSERT_EQ(d.rangeWidth, 60u);
  ASSERT_EQ(d.rangeHeight, 34u);
  d.quality = 0;
  d.databases = {AttrOf(path)};
  Render::Reprojection(warnings, 0, d, keep);
  unsigned compared = 0;
  for (unsigned y = 0; y < d.rangeHeight; ++y)
    for (unsigned x = 0; x < d.rangeWidth; ++x) {
      if (!InsideByTwo(*d.rangeMap, x, y)) continue;
      // Two characters per pixel: x = 3 takes characters 6 and 7 of the row.
      const std::string expected(gdal[y] + 2 * x, 2);
      // A pixel this far inside the map must have been filled by GDAL too. If not, the two maps
      // don't lie on each other and comparing further is pointless.
      ASSERT_NE(expected, "..") << x << "," << y;
      const auto p = PixelOf(*keep.image, x, y);
      char ours[3];
      // Undoes the encoding: (200 - 8) / 16 = 12 prints as c, and (16 - 16) / 32 = 0. One hex
      // digit is enough for 16 columns and 8 rows, so three characters hold the text and its
      // terminator.
      std::snprintf(ours, sizeof ours, "%x%x", (p[0] - 8) / 16, (p[1] - 16) / 32);
      EXPECT_EQ(ours, expected) << x << "," << y;
      ++compared;
    }
  EXPECT_GT(compared, 500u);
  std::remove(path.c_str());
}

// ---------------------------------------------------------------------------
// Distortion maps

TEST(DistortionLayer, FillsAnImageOfTheMapThroughTheFunctor) {
  Class d = WorldMap();
  d.kind = MapPageItemChurnDescriptor::kDistortionMap;
  d.distortionSpec = std::make_shared<DistortionSpec>(DistortionSpec::angular, DistortionSpec::linear, 8, 0,
                                                      vrm::Radians(0), vrm::Radians(40 * vrm::pi / 180), 0.5, 2);
  // Follows the change of kind and specification, so the descriptor is consistent again before the
  // layer is drawn.
  d.Refresh();
  Render::Warnings warnings;
  KeepImage keep;
  Render::Distortion(warnings, 1, d, keep);
  ASSERT_EQ(keep.calls, 1);
  EXPECT_EQ(keep.index, 1u);
  EXPECT_EQ(keep.image->GetPixelsWide(), d.rangeWidth);
  EXPECT_EQ(keep.image->GetPixelsHigh(), d.rangeHeight);
  // The centre lies well inside the map, so it must have been given an opaque colour.
  EXPECT_EQ(PixelOf(*keep.image, d.rangeWidth / 2, d.rangeHeight / 2)[3], 255);
  EXPECT_TRUE(warnings.empty());

  // Without a range map nothing is drawn.
  Class empty;
  KeepImage none;
  Render::Distortion(warnings, 1, empty, none);
  // The functor isn't called at all, so no image is left behind either.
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
  // Refresh above accepts this specification. The error comes when the layer is drawn, so a caller
  // of Distortion has to be ready for it.
  EXPECT_EQ(MessageOf([&] { Render::Distortion(warnings, 0, d, keep); }),
            "DistortionMap::Error: Bad parameter for distortion transfer function");
}

}  // namespace
