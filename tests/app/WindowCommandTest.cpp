// varmolt window DOC OUT.png, run as the user runs it.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "CommandFolder.h"
#include "DocumentController.h"
#include "NavPanel.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace fs = std::filesystem;

namespace {

class WindowCommand : public CommandFolder {
 protected:
  WindowCommand() : CommandFolder("windowcommand") {}
};

TEST_F(WindowCommand, WritesTheWindowAndRefusesBadOptions) {
  std::string output;
  const std::string doc = "'" + Path("page.vrm3") + "'", png = "'" + Path("w.png") + "'";
  {
    const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(300, 200));
    ASSERT_TRUE(DocumentController(model).DoDocumentSize(Vector2(300, 200)));
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, UTF8String(Path("page.vrm3"))));
  }
  ASSERT_EQ(Varmolt("window " + doc + " " + png + " --size 400\u00d7300 --page-boundaries on --rulers off", output), 0)
      << output;
  EXPECT_EQ(PNGSize(Path("w.png")), std::make_pair(400u, 300u));

  const struct {
    const char* arguments;
    int status;
    const char* message;
  } refused[] = {
      {" --size 50x50", 2, "--size: \"50x50\" is not WxH with W and H whole numbers from 100 to 16384"},
      {" --center 1/2", 2, "--center: \"1/2\" is not X,Y: two finite numbers"},
      {" --zoom 0.3", 2, "--zoom: \"0.3\" is not one of the zoom steps"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(Varmolt("window " + doc + " '" + Path("r.png") + "'" + c.arguments, output), c.status) << c.arguments;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
  EXPECT_FALSE(fs::exists(Path("r.png")));
}

// The zoom and centre "window" prints after each of the navigator's controls.
std::vector<std::pair<double, Vector2>> ZoomsAndCentres(const std::string& output) {
  std::vector<std::pair<double, Vector2>> out;
  for (std::size_t at = output.find("zoom "); at != std::string::npos; at = output.find("zoom ", at + 1)) {
    double zoom = 0;
    Vector2 centre;
    if (std::sscanf(output.c_str() + at, "zoom %lf, centre %lf,%lf", &zoom, &centre.x, &centre.y) == 3)
      out.emplace_back(zoom, centre);
  }
  return out;
}

TEST_F(WindowCommand, TheNavigatorsControlsZoomAndScrollTheWindow) {
  std::string output;
  const Vector2 page(2000, 1000);
  const std::string doc = "'" + Path("wide.vrm3") + "'", png = " '" + Path("w.png") + "' ";
  {
    const auto model = VrmDocumentUtils::MakeNewDocument(page);
    ASSERT_TRUE(DocumentController(model).DoDocumentSize(page));
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, UTF8String(Path("wide.vrm3"))));
  }
  // The buttons step through the view's zoom steps, and hold at the last one; the
  // slider maps -1 to 1 onto 5 % to 4000 %, 40 to the power of the value from 0 up.
  ASSERT_EQ(Varmolt("window " + doc + png +
                        "--zoom 1 --navigator-zoom in --navigator-zoom in --navigator-zoom out --navigator-zoom out "
                        "--navigator-zoom out --navigator-slider -1 --navigator-zoom out --navigator-slider 0.5 "
                        "--navigator-slider 0",
                    output),
            0)
      << output;
  const auto zooms = ZoomsAndCentres(output);
  const double expected[] = {1.25, 1.5, 1.25, 1, 0.75, 0.05, 0.05, std::sqrt(40.0), 1};
  ASSERT_EQ(zooms.size(), std::size(expected)) << output;
  for (std::size_t i = 0; i < zooms.size(); ++i) EXPECT_NEAR(zooms[i].first, expected[i], 1e-6) << i;

  // A press in the miniature centres the window on the point under it, and a drag on
  // the point it reaches: from one to the other the centre moves by their distance in
  // the miniature times the document points a miniature point holds; the zoom stays.
  const double scale = page.x / Platform::NavPageRectInView(page, 200, 200).width;
  ASSERT_EQ(Varmolt("window " + doc + png + "--zoom 1 --navigator-drag 60,100:60,100 --navigator-drag 60,100:80,90",
                    output),
            0)
      << output;
  const auto drags = ZoomsAndCentres(output);
  ASSERT_EQ(drags.size(), 2u) << output;
  EXPECT_EQ(drags[1].first, 1);
  EXPECT_NEAR(drags[1].second.x - drags[0].second.x, 20 * scale, 1);  // whole view units of scrolling
  EXPECT_NEAR(drags[1].second.y - drags[0].second.y, -10 * scale, 1);

  for (const char* bad : {"--navigator-zoom sideways", "--navigator-slider 1.5", "--navigator-drag 1,2",
                          "--navigator-drag 1,2:3"}) {
    EXPECT_EQ(Varmolt("window " + doc + png + bad, output), 2) << bad;
    EXPECT_NE(output.find("varmolt window: --navigator-"), std::string::npos) << output;
    EXPECT_NE(output.find(" is not "), std::string::npos) << output;
  }
}

}  // namespace
