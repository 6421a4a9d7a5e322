// make run's world map: tools/run-world-map.sh run with the program beside the test
// binary and the build's default databases, its files read back by independent
// readers, and its 300 dpi TIFF compared with the same map less one database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CommandFolder.h"
#include "DatabaseAttr.h"
#include "LineStyles.h"
#include "MapSettings.h"
#include "PageItemDrawOrder.h"
#include "ShellCommand.h"
#include "VrmDocumentFile.h"

namespace fs = std::filesystem;

namespace {

// The script's resolution: 300 dpi.
const char* const kResolution = "4.1666666666666667";
constexpr double kPixelsPerPoint = 300.0 / 72;

class WorldMapRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream manifest(std::string(VARMOLT_SHARE_DIR) + "/Orvelstrande/default-databases.manifest");
    std::string line, made;
    while (std::getline(manifest, line)) made += line + "\n";
    if (made.find("Default/Coastlines.smsb\t") == std::string::npos ||
        made.find("Default/World image.jpg\t") == std::string::npos ||
        made.find("Default/World cities detail labels.txt\t") == std::string::npos) {
      sSkip = "the default world databases are incomplete:\n" + made;
      return;
    }
    sFolder = fs::temp_directory_path() / ("worldmaprun-" + std::to_string(getpid()));
    const std::string build = fs::read_symlink("/proc/self/exe").parent_path().string();
    sStatus = RunCommand("CI=1 '" + std::string(VARMOLT_SOURCE_DIR) + "/tools/run-world-map.sh' '" + build + "' '" +
                             sFolder.string() + "' 2>&1",
                         &sOutput);
  }
  static void TearDownTestSuite() {
    if (!sFolder.empty()) fs::remove_all(sFolder);
  }
  void SetUp() override {
    if (!sSkip.empty()) GTEST_SKIP() << sSkip;
    ASSERT_EQ(sStatus, 0) << sOutput;
  }

  static std::string Path(const std::string& name) { return (sFolder / name).string(); }
  // The program in the run folder, as the script runs it.
  static int Varmolt(const std::string& arguments) {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
    std::string output;
    const int status = RunCommand("cd '" + sFolder.string() + "' && CI=1 XDG_DATA_DIRS='" + VARMOLT_SHARE_DIR +
                                      (dirs ? std::string(":") + dirs : std::string()) + "' '" + program + "' " +
                                      arguments + " 2>&1",
                                  &output);
    if (status != 0) ADD_FAILURE() << arguments << ":\n" << output;
    return status;
  }
  // The world map's databases and line styles, as saved.
  static std::vector<DatabaseAttr::Class> Databases() {
    const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(Path("World.vrm3")));
    PageItemDrawOrder order(model);
    const auto map = order.NextObject();
    return boost::any_cast<std::vector<DatabaseAttr::Class>>(QueryInterface<MapSettings::Class>(map)->Get(
        MapSettings::Databases));
  }
  static std::shared_ptr<const LineStyles> Styles() {
    const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(Path("World.vrm3")));
    PageItemDrawOrder order(model);
    return boost::any_cast<std::shared_ptr<const LineStyles>>(
        QueryInterface<MapSettings::Class>(order.NextObject())->Get(MapSettings::LineStyles));
  }
  // World.vrm3 less the first database that answers, exported as NAME.tif at 300 dpi.
  template <class Which>
  static RGBImage WithoutDatabase(const std::string& name, Which which) {
    const auto databases = Databases();
    const auto found = std::find_if(databases.begin(), databases.end(), which);
    EXPECT_NE(found, databases.end()) << name;
    if (found == databases.end()) return RGBImage();
    fs::copy_file(Path("World.vrm3"), Path(name + ".vrm3"), fs::copy_options::overwrite_existing);
    Varmolt("databases " + name + ".vrm3 --remove " + std::to_string(found - databases.begin()));
    Varmolt("export " + name + ".vrm3 " + name + ".tif --resolution " + kResolution);
    return ReadTiffOverWhite(Path(name + ".tif"));
  }

  static std::string sSkip, sOutput;
  static int sStatus;
  static fs::path sFolder;
};
std::string WorldMapRun::sSkip, WorldMapRun::sOutput;
int WorldMapRun::sStatus = -1;
fs::path WorldMapRun::sFolder;

int Difference(const unsigned char* a, const unsigned char* b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

}  // namespace

// The four files, a PDF that qpdf accepts with the labels' face embedded; at 300 dpi
// labels inside the outline, and coastlines that stand out from the sea.
TEST_F(WorldMapRun, FilesLabelsAndCoastlines) {
  for (const char* name : {"World.vrm3", "World.pdf", "World.tif", "World.png"})
    EXPECT_GT(fs::exists(Path(name)) ? fs::file_size(Path(name)) : 0, 1000u) << name;
  std::string output;
  EXPECT_EQ(RunCommand("qpdf --check '" + Path("World.pdf") + "' 2>&1", &output), 0) << output;
  ASSERT_EQ(RunCommand("pdffonts '" + Path("World.pdf") + "' 2>&1", &output), 0) << output;
  EXPECT_NE(output.find("NimbusSans-Bold"), std::string::npos) << output;

  const RGBImage with = ReadTiffOverWhite(Path("World.tif"));
  ASSERT_GT(with.width, 1500u);
  {
    // Every pixel that the labels change lies inside the outline and off its boundary
    // line (2 points wide): between the first and last pixels of its row that the map
    // without labels covers, 2 points in from each. So no label reaches past the
    // outline or the page's edge.
    SCOPED_TRACE("labels");
    const RGBImage without = WithoutDatabase(
        "NoLabels", [](const DatabaseAttr::Class& d) { return d.databaseType == DatabaseAttr::kLabelDatabase; });
    ASSERT_EQ(with.width, without.width);
    ASSERT_EQ(with.height, without.height);
    const unsigned inset = unsigned(std::ceil(2 * kPixelsPerPoint));
    std::size_t labelled = 0, outside = 0;
    for (unsigned y = 0; y < with.height; ++y) {
      unsigned first = with.width, last = 0;
      for (unsigned x = 0; x < with.width; ++x) {
        const unsigned char* p = without.At(x, y);
        if (p[0] >= 250 && p[1] >= 250 && p[2] >= 250) continue;
        first = std::min(first, x);
        last = x;
      }
      for (unsigned x = 0; x < with.width; ++x) {
        if (Difference(with.At(x, y), without.At(x, y)) <= 8) continue;
        ++labelled;
        if ((first > last || x < first + inset || x + inset > last) && ++outside < 10)
          ADD_FAILURE() << "a label's pixel at " << x << ", " << y << " lies outside the outline";
      }
    }
    EXPECT_GT(labelled, 20000u);
    EXPECT_EQ(outside, 0u);
  }
  {
    // The coastline style's colour differs from the world image's sea beneath the
    // drawn coastline by a clear margin (all but a few of those pixels, which the
    // graticule and ice lighten), and the drawn lines show it. The stock black lines
    // come within that margin of four sea pixels in five.
    SCOPED_TRACE("coastlines");
    const LineStyle coast = Styles()->StyleForPath(StyleHierarchy::Path("Coverage/Ocean/Coast"));
    const unsigned char line[3] = {(unsigned char)std::lround(coast.Red() * 255),
                                   (unsigned char)std::lround(coast.Green() * 255),
                                   (unsigned char)std::lround(coast.Blue() * 255)};
    const RGBImage without = WithoutDatabase(
        "NoCoastlines", [](const DatabaseAttr::Class& d) { return d.coveragePath.Units() == "Coverage/Ocean/Coast"; });
    ASSERT_EQ(with.width, without.width);
    ASSERT_EQ(with.height, without.height);
    std::vector<int> shown;
    std::size_t close = 0;
    for (unsigned y = 0; y < with.height; ++y)
      for (unsigned x = 0; x < with.width; ++x) {
        const unsigned char *drawn = with.At(x, y), *sea = without.At(x, y);
        if (Difference(drawn, sea) <= 8 || !(sea[2] > sea[0] + 40 && sea[2] > sea[1] + 20)) continue;
        close += Difference(line, sea) < 100;
        shown.push_back(Difference(drawn, sea));
      }
    ASSERT_GT(shown.size(), 5000u);
    EXPECT_LT(close, shown.size() / 20);
    std::sort(shown.begin(), shown.end());
    EXPECT_GT(shown[shown.size() / 2], 100) << "the drawn coastline's pixels differ little from the sea";
  }
}
