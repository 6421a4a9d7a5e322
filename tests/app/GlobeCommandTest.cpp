// varmolt globe OUT.png, run as the user runs it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandFolder.h"

namespace fs = std::filesystem;

namespace {

class GlobeCommand : public CommandFolder {
 protected:
  GlobeCommand() : CommandFolder("globecommand") {}
  // With a cache folder given, the build's world databases come first too.
  int Globe(const std::string& arguments, std::string& output, const std::string& cache = "") const {
    const std::string env = cache.empty() ? ""
                                          : "XDG_CACHE_HOME='" + cache + "' XDG_DATA_DIRS='" + VARMOLT_SHARE_DIR +
                                                "':\"$XDG_DATA_DIRS\" ";
    return Varmolt("globe " + arguments, output, env);
  }
};

TEST_F(GlobeCommand, ReplaysGesturesAndWritesThePicture) {
  std::string output;
  // A click at the centre of a 400 x 300 globe recentres it there, rounded.
  ASSERT_EQ(Globe("'" + Path("a.png") + "' --center 12.3,45.6,7.5 --size 400x300 --click 200,150", output), 0)
      << output;
  EXPECT_NE(output.find("setLatitudinal:longitudinal:transversal: 12 46 7.5\n"), std::string::npos) << output;
  EXPECT_EQ(PNGSize(Path("a.png")), std::make_pair(400u, 300u));

  // A drag across the flat map reports a selection from corner to corner.
  ASSERT_EQ(Globe("'" + Path("b.png") + "' --center 0,0 --mode flat --size 360x180 --drag 0,180:360,0", output), 0)
      << output;
  EXPECT_NE(output.find("initialSelectionLatitude:longitude: -90 -180\n"
                        "currentSelectionLatitude:longitude: 90 180\n"
                        "endSelection\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(PNGSize(Path("b.png")), std::make_pair(360u, 180u));
}

// Pressed on the globe and dragged, the pressed point follows the mouse: the centre
// moves away from where it was dragged to, and the picture changes.
TEST_F(GlobeCommand, ADragTurnsTheGlobeAfterThePressedPoint) {
  std::string still, dragged;
  ASSERT_EQ(Globe("'" + Path("still.png") + "' --center 0,0 --click 256,256", still), 0) << still;
  ASSERT_EQ(Globe("'" + Path("dragged.png") + "' --center 0,0 --drag 256,256:400,300", dragged), 0) << dragged;
  // The press recentres on the point pressed (0, 0); the drag to the right and down
  // centres on a point to the west and north, so that (0, 0) lies under the mouse.
  double latitude = 0, longitude = 0, spin = 0;
  const std::size_t last = dragged.rfind("setLatitudinal:longitudinal:transversal: ");
  ASSERT_NE(last, std::string::npos) << dragged;
  ASSERT_EQ(std::sscanf(dragged.c_str() + last, "setLatitudinal:longitudinal:transversal: %lf %lf %lf", &latitude,
                        &longitude, &spin),
            3);
  EXPECT_GT(latitude, 5) << dragged;
  EXPECT_LT(longitude, -30) << dragged;
  EXPECT_EQ(spin, 0);
  EXPECT_NE(ReadPng(Path("still.png")).pixels, ReadPng(Path("dragged.png")).pixels);
}

// The two hemispheres are round in a square view too.
TEST_F(GlobeCommand, HemispheresAreCircles) {
  std::string output;
  ASSERT_EQ(Globe("'" + Path("h.png") + "' --center 0,0 --mode hemispheres --size 512x512", output), 0) << output;
  const RGBImage picture = ReadPng(Path("h.png"));
  ASSERT_EQ(picture.width, 512u);
  // Below the arrows, each half's disk spans as many columns as rows (the rows and
  // columns with more than a few pixels drawn: the axis stands out past the poles).
  const unsigned char* background = picture.At(picture.width / 2, 100);
  for (unsigned half = 0; half < 2; ++half) {
    std::vector<unsigned> rows(picture.height), columns(256);
    for (unsigned y = 80; y < picture.height; ++y)
      for (unsigned x = 0; x < 256; ++x) {
        const unsigned char* p = picture.At(half * 256 + x, y);
        const bool drawn = p[0] != background[0] || p[1] != background[1] || p[2] != background[2];
        rows[y] += drawn, columns[x] += drawn;
      }
    unsigned x0 = picture.width, x1 = 0, y0 = picture.height, y1 = 0;
    for (unsigned y = 0; y < picture.height; ++y)
      if (rows[y] > 4) y0 = std::min(y0, y), y1 = std::max(y1, y);
    for (unsigned x = 0; x < 256; ++x)
      if (columns[x] > 4) x0 = std::min(x0, half * 256 + x), x1 = std::max(x1, half * 256 + x);
    SCOPED_TRACE(half);
    EXPECT_NEAR(double(x1 - x0), 0.8 * 256, 4);
    EXPECT_NEAR(double(y1 - y0), double(x1 - x0), 2);
    EXPECT_NEAR((x0 + x1) / 2.0, half * 256 + 128, 2);
    EXPECT_NEAR((y0 + y1) / 2.0, 256, 2);
  }
}

TEST_F(GlobeCommand, RefusesBadOptions) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--center 1,2", "OUT.png is required"},
      {"OUT.png", "--center is required"},
      {"OUT.png --center 91,0", "the latitude from -90 to 90"},
      {"OUT.png --center 1,2 --mode round", "--mode: \"round\" is not globe, hemispheres or flat"},
      {"OUT.png --center 1,2 --size 100", "whole numbers from 16 to 8192"},
      {"OUT.png --center 1,2 --click 1,2 --drag 1,2:3,4", "--click excludes --drag"},
  };
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(Globe(c.arguments, output), 2) << c.arguments;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << ": " << output;
  }
}

TEST_F(GlobeCommand, PoliticalStyleDrawsItsPictureOnceIntoTheCache) {
  if (!fs::exists(std::string(VARMOLT_SHARE_DIR) + "/Orvelstrande/Databases/Default/Coastlines.smsb"))
    GTEST_SKIP() << "the default world databases were not made";
  const std::string cache = Path("cache"), picture = cache + "/org.orvelstrande.Varmolt/EarthGLPoliticalTexture.png";
  const std::string arguments = "'" + Path("p.png") + "' --center 45,10 --style political --size 64x64";
  std::string output;
  ASSERT_EQ(Globe(arguments, output, cache), 0) << output;
  EXPECT_EQ(output.find("no political world picture"), std::string::npos) << output;
  EXPECT_EQ(PNGSize(picture), std::make_pair(2048u, 1024u));
  const auto written = fs::last_write_time(picture);
  ASSERT_EQ(Globe(arguments, output, cache), 0) << output;
  EXPECT_EQ(fs::last_write_time(picture), written);
}

}  // namespace
