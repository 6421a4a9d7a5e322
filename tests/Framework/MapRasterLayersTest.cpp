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
  mutable int calls = 0;
  mutable unsigned index = 0;
  mutable std::shared_ptr<ITiledImage> image;
};

std::array<uint8_t, 4> PixelOf(ITiledImage& image, unsigned x, unsigned y) {
  const unsigned tw = image.GetTilePixelWidth(), th = image.GetTilePixelHeight();
  const unsigned bytes = image.GetBitsPerPixel() / 8;
  const unsigned index = (y / th) * image.GetTilesWide() + x / tw;
  const auto* tile = static_cast<const uint8_t*>(image.LockTile(index));
  const uint8_t* p = tile + (std::size_t(y % th) * tw + x % tw) * bytes;
  std::array<uint8_t, 4> v{p[0], p[1], p[2], p[3]};
  image.UnlockTile(const_cast<uint8_t*>(tile));
  return v;
}

void SetPixel(ITiledImage& image, unsigned x, unsigned y, std::array<uint8_t, 4> v) {
  const unsigned tw = image.GetTilePixelWidth(), th = image.GetTilePixelHeight();
  auto* tile = static_cast<uint8_t*>(image.LockTile((y / th) * image.GetTilesWide() + x / tw));
  std::copy(v.begin(), v.end(), tile + (std::size_t(y % th) * tw + x % tw) * 4);
  image.UnlockTile(tile);
}

TEST(SharpeningKernel, FollowsTheQuality) {
  std::array<double, 9> k{};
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
    TiledImageUtils::ApplyImageFilter(image, image, TiledImageUtils::Kernel3x3Filter(k.data()));
    EXPECT_EQ(PixelOf(*image, 4, 4)[0], 0) << row.quality;
    for (auto [x, y] : {std::pair{3u, 4u}, {5u, 4u}, {4u, 3u}, {4u, 5u}})
      EXPECT_EQ(PixelOf(*image, x, y)[0], row.edge) << row.quality << " at " << x << "," << y;
    for (auto [x, y] : {std::pair{3u, 3u}, {5u, 3u}, {3u, 5u}, {5u, 5u}})
      EXPECT_EQ(PixelOf(*image, x, y)[0], row.corner) << row.quality << " at " << x << "," << y;
    EXPECT_EQ(PixelOf(*image, 1, 1), (std::array<uint8_t, 4>{200, 200, 200, 255}));
  }
}

// A plate carrée TIFF of one opaque colour in the scratch folder.
struct ColourDatabase {
  ColourDatabase(const std::string& name, std::array<uint8_t, 4> colour)
      : path(RasterScratchPath("MapRasterLayersTest-" + name)) {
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
    EXPECT_EQ(keep.calls, 1);
    EXPECT_EQ(keep.index, 2u);
    EXPECT_EQ(keep.image->GetPixelsWide(), d.rangeWidth);
    EXPECT_EQ(keep.image->GetPixelsHigh(), d.rangeHeight);
    return PixelOf(*keep.image, d.rangeWidth / 2, d.rangeHeight / 2);
  }
  Render::Warnings warnings;
  KeepImage keep;
  ColourDatabase red{"red.tif", {255, 0, 0, 255}}, blue{"blue.tif", {0, 0, 255, 255}};
};

TEST_F(RasterLayer, WithoutDatabasesIsAnEmptyRGBAImageOfTheMapAtEveryQuality) {
  for (uint16_t quality : {0, 1, 2}) {
    keep.calls = 0;
    EXPECT_EQ(Draw({}, quality), (std::array<uint8_t, 4>{0, 0, 0, 0})) << quality;
    EXPECT_EQ(keep.image->GetBitsPerSample(), 8u);
    EXPECT_EQ(keep.image->GetSamplesPerPixel(), 4u);
  }
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RasterLayer, DatabasesAreDrawnInListOrder) {
  EXPECT_EQ(Draw({red.Attr(), blue.Attr()}), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  keep.calls = 0;
  EXPECT_EQ(Draw({blue.Attr(), red.Attr()}), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RasterLayer, SkipsInactiveVectorAndUnreadableDatabases) {
  const std::string junk = RasterScratchPath("MapRasterLayersTest-junk.tif");
  std::ofstream(junk) << "not an image";
  DatabaseAttr::Class inactive = blue.Attr();
  inactive.active = false;
  const DatabaseAttr::Class vector = AttrOf("/nonexistent/coastlines.vrv", DatabaseAttr::kVectorDatabase);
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
  const scoped_thread_cancel_flag install(&flag);
  struct Cancelling : KeepImage {
    explicit Cancelling(volatile bool& f) : flag(f) {}
    void operator()(unsigned i, std::shared_ptr<ITiledImage> im) const override {
      KeepImage::operator()(i, std::move(im));
      flag = true;
    }
    volatile bool& flag;
  } cancelling(flag);
  EXPECT_THROW(Render::Reprojection(warnings, 0, d, cancelling), cancel_exception);
  EXPECT_EQ(cancelling.calls, 1);
}

TEST_F(RasterLayer, AnInvalidGeneralReprojectionDatabaseEndsTheLayer) {
  const std::string path = RasterScratchPath("MapRasterLayersTest-nomap.vrm3db");
  GeneralReprojectionDatabaseFixtures::WriteDatabaseWithoutMap(
      UTF8String(path.c_str()), PlacedImageFixtures::GrayTIFF("MapRasterLayersTest-nomap.tif", 4, 2));
  Class d = WorldMap();
  d.databases = {AttrOf(path, DatabaseAttr::kRasterDatabase), red.Attr()};
  d.Refresh();
  EXPECT_EQ(MessageOf([&] { Render::Reprojection(warnings, 0, d, keep); }),
            "Invalid general reprojection database; doesn't contain one placed image to reproject and one reference "
            "map.");
  EXPECT_TRUE(warnings.empty());
  ASSERT_TRUE(keep.image);
  EXPECT_EQ(PixelOf(*keep.image, d.rangeWidth / 2, d.rangeHeight / 2), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  std::remove(path.c_str());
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
  EXPECT_EQ(MessageOf([&] { Render::Distortion(warnings, 0, d, keep); }),
            "DistortionMap::Error: Bad parameter for distortion transfer function");
}

}  // namespace
