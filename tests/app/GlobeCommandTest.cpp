// varmolt globe OUT.png, run as the user runs it.
#include <filesystem>
#include <string>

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

TEST_F(GlobeCommand, RefusesBadOptions) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--center 1,2", "OUT.png is needed"},
      {"OUT.png", "--center LAT,LON[,SPIN] is needed"},
      {"OUT.png --center 91,0", "the latitude lies outside"},
      {"OUT.png --center 1,2 --mode round", "--mode is globe, hemispheres or flat"},
      {"OUT.png --center 1,2 --size 100", "bad --size"},
      {"OUT.png --center 1,2 --click 1,2 --drag 1,2:3,4", "not both"},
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
