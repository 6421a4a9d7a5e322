/*
 * Checks the political world picture used as a globe texture: drawn from the coastline database,
 * kept as a PNG in the cache folder, and read from there next time. The fixture points the cache
 * and data search paths at a scratch folder and the built databases through environment variables,
 * so each test starts with an empty cache. The tests then follow the picture through drawing,
 * reuse, repair of a broken file, use by the globe view, and the case without coastlines.
 */
#include "PoliticalTexture.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ScopedEnv.h"

namespace fs = std::filesystem;

namespace {

using Platform::GlobeBitmap;

// A scratch cache folder and the build's world databases first, as the program finds them.
class PoliticalTexture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string share = VARMOLT_SHARE_DIR;
    // Skipping here leaves the folder path empty and both environment guards null; TearDown still
    // runs and copes with that.
    if (!fs::exists(share + "/Orvelstrande/Databases/Default/Coastlines.smsb"))
      GTEST_SKIP() << "the default world databases were not made (install gmt and gmt-gshhg-low and rebuild)";
    fFolder = fs::temp_directory_path() / ("politicaltexture-" + std::to_string(getpid()));
    fs::create_directories(fFolder);
    fCache = std::make_unique<ScopedEnv>("XDG_CACHE_HOME", fFolder.c_str());
    const char* dirs = getenv("XDG_DATA_DIRS");
    // The built databases go in front, so they are found before installed ones; an unset variable
    // counts as empty.
    fData = std::make_unique<ScopedEnv>("XDG_DATA_DIRS", (share + ":" + (dirs ? dirs : "")).c_str());
  }
  void TearDown() override {
    // The environment is restored before the folder it points to is deleted.
    fCache.reset();
    fData.reset();
    if (!fFolder.empty()) fs::remove_all(fFolder);
  }

  // The colour at a latitude and longitude, 0xRRGGBB.
  static unsigned At(const GlobeBitmap& b, double latitude, double longitude) {
    // Column 0 is longitude -180 and row 0 is latitude 90. In a 2048 x 1024 picture, latitude 23
    // and longitude 10 give x = 190 / 360 * 2048 = 1080 and y = 67 / 180 * 1024 = 381. Longitude
    // must stay below 180 and latitude above -90, or the index runs past the picture; hence 179.9
    // for the date line.
    const unsigned x = unsigned((longitude + 180) / 360 * b.width), y = unsigned((90 - latitude) / 180 * b.height);
    const unsigned char* p = &b.bytes[size_t(y) * b.bytesPerRow + x * b.samplesPerPixel];
    return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
  }

  fs::path fFolder;
  std::unique_ptr<ScopedEnv> fCache, fData;
};

TEST_F(PoliticalTexture, DrawnOnceCachedReusedAndRemadeWhenBroken) {
  const std::string path = Platform::PoliticalTextureCachePath();
  ASSERT_EQ(fs::path(path).parent_path().parent_path(), fFolder);
  bool drawn = false;
  const GlobeBitmap first = Platform::PoliticalTexture(&drawn);
  EXPECT_TRUE(drawn);
  ASSERT_EQ(first.width, 2048u);
  ASSERT_EQ(first.height, 1024u);
  ASSERT_TRUE(fs::is_regular_file(path));
  // Land filled (the Sahara, inner Australia, Antarctica), the oceans not.
  const unsigned land = At(first, 23, 10);
  EXPECT_EQ(At(first, -25, 133), land);
  EXPECT_EQ(At(first, -85, 0), land);
  EXPECT_NE(At(first, 0, -30), land);
  EXPECT_EQ(At(first, 0, -30), At(first, -40, -120));
  EXPECT_EQ(At(first, 0, -30), At(first, 0, 179.9));  // the Pacific at the date line

  const auto written = fs::last_write_time(path);
  const GlobeBitmap again = Platform::PoliticalTexture(&drawn);
  EXPECT_FALSE(drawn);
  EXPECT_EQ(again.bytes, first.bytes);
  // An unchanged file time shows that the cached file was read and not written again.
  EXPECT_EQ(fs::last_write_time(path), written);

  std::string whole;
  {
    std::ifstream in(path, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string smaller;
  {
    // A valid PNG of the wrong size, so the cache must check dimensions as well as whether the
    // file decodes.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 8);
    cairo_surface_write_to_png(s, (fFolder / "small.png").c_str());
    cairo_surface_destroy(s);
    std::ifstream in(fFolder / "small.png", std::ios::binary);
    smaller.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const struct {
    const char* name;
    std::string bytes;
  } broken[] = {
      {"not a picture", "not a PNG file"},
      {"cut short", whole.substr(0, whole.size() / 3)},
      {"another size", smaller},
  };
  for (const auto& b : broken) {
    SCOPED_TRACE(b.name);
    // The temporary stream closes at the end of this statement, so the broken file is complete on
    // disk before it is read.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << b.bytes;
    const GlobeBitmap remade = Platform::PoliticalTexture(&drawn);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(remade.bytes, first.bytes);
    // A second call proves that the repair was also saved, not just returned.
    Platform::PoliticalTexture(&drawn);
    EXPECT_FALSE(drawn);
  }
}

TEST_F(PoliticalTexture, TheGlobeViewShowsIt) {
  // A loader without a political picture, as the program's: the view falls back to this one.
  auto previous = Platform::SetGlobeBitmapLoader([](const std::string&) { return GlobeBitmap(); });
  {
    // The inner block destroys the view before the previous loader is put back.
    Platform::EarthGLView view(64, 64);
    view.SetStyle(1);
    ASSERT_TRUE(view.Draw());
    // The style holds the texture weakly, so a successful lock shows that something still keeps it
    // alive after drawing.
    EXPECT_TRUE(view.CurrentStyle()->globeTexture.lock());
    EXPECT_TRUE(fs::is_regular_file(Platform::PoliticalTextureCachePath()));
  }
  Platform::SetGlobeBitmapLoader(previous);
}

TEST_F(PoliticalTexture, NoCoastlinesNoPicture) {
  // The scratch folder holds no coastline database, and the result is an empty bitmap, not a
  // picture of bare ocean.
  EXPECT_TRUE(Platform::DrawPoliticalTexture(UTF8String(fFolder.string())).Empty());
}

}  // namespace
