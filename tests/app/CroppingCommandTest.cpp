// Cropping a map from the command line: a drag on the boundaries dialog's cropping
// preview, replayed at the pixels of the picture --preview writes, is stored in the map
// and the export draws the map cropped; --no-clip takes it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "CommandFolder.h"
#include "DocumentController.h"
#include "FileText.h"
#include "Framework/MapRenderingFixtures.h"
#include "MapPageItemWait.h"
#include "MapSettings.h"
#include "PageItemDrawOrder.h"
#include "Platform.h"
#include "ProjectionSetup.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace fs = std::filesystem;

namespace {

// The box of the pixels that pass, as x0, y0, x1, y1 (inclusive); none: x0 > x1.
struct Box {
  unsigned x0 = ~0u, y0 = ~0u, x1 = 0, y1 = 0;
  double Width() const { return double(x1) - x0 + 1; }
  double Height() const { return double(y1) - y0 + 1; }
};
template <class Passes>
Box BoxOf(const RGBImage& image, Passes passes) {
  Box b;
  for (unsigned y = 0; y < image.height; ++y)
    for (unsigned x = 0; x < image.width; ++x)
      if (passes(image.At(x, y))) {
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
      }
  return b;
}
bool Ink(const unsigned char* p) { return p[0] < 160 || p[1] < 160 || p[2] < 160; }
bool Colour(const unsigned char* p, int r, int g, int b) {
  return std::abs(p[0] - r) <= 1 && std::abs(p[1] - g) <= 1 && std::abs(p[2] - b) <= 1;
}
// The preview's colours: the map light inside the crop rectangle, dark outside it.
bool LightMap(const unsigned char* p) { return Colour(p, 93, 185, 121); }
bool DarkMap(const unsigned char* p) { return Colour(p, 27, 55, 36); }
bool AnyMap(const unsigned char* p) { return LightMap(p) || DarkMap(p); }

// A page with one sinusoidal world map of about 360 x 180 points, its graticule the ink.
class CroppingCommand : public CommandFolder {
 protected:
  CroppingCommand() : CommandFolder("croppingcommand") {}
  static void SetUpTestSuite() {
    sDocument = fs::temp_directory_path() / ("croppingcommand-" + std::to_string(getpid()) + ".vrm3");
    const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(400, 240));
    ASSERT_TRUE(
        DocumentController(model).DoPlaceNewMap(std::make_shared<MapPageItemChurnDescriptor::Class>(WorldMap(1))));
    ASSERT_TRUE(MapPageItemWait::UntilNoItemRenders(model, &Platform::RunMainLoopFor, 60));
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, UTF8String(sDocument.string())));
  }
  static void TearDownTestSuite() { fs::remove(sDocument); }
  void SetUp() override {
    CommandFolder::SetUp();
    fs::copy_file(sDocument, Path("C.vrm3"));
  }
  // The command run on C.vrm3 in the folder; its status, its output shown on failure.
  int Run(const std::string& arguments) {
    std::string output;
    const int status = Varmolt(arguments, output);
    if (status != 0) ADD_FAILURE() << arguments << ":\n" << output;
    return status;
  }
  RGBImage Export(const std::string& name) {
    Run("export '" + Path("C.vrm3") + "' '" + Path(name) + "' --resolution 2");
    return ReadTiffOverWhite(Path(name));
  }
  RGBImage Preview(const std::string& arguments, const std::string& name) {
    Run("boundaries '" + Path("C.vrm3") + "' " + arguments + " --preview '" + Path(name) + "'");
    return ReadPng(Path(name));
  }
  std::shared_ptr<const PostProjectionCropping> StoredCropping() {
    const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(Path("C.vrm3")));
    PageItemDrawOrder order(model);
    const auto map = order.NextObject();
    return boost::any_cast<std::shared_ptr<const PostProjectionCropping>>(
        QueryInterface<MapSettings::Class>(map)->Get(MapSettings::Cropping));
  }

  static fs::path sDocument;
};
fs::path CroppingCommand::sDocument;

}  // namespace

// A free crop over the middle of the map: the preview shows it light, the export holds
// ink only inside it, in the drag's proportions; --no-clip gives the whole map back.
TEST_F(CroppingCommand, ArbitraryCropAndNoClip) {
  const RGBImage whole = Export("whole.tif");
  const RGBImage preview = Preview("", "whole.png");
  ASSERT_EQ(preview.width, 200u);
  ASSERT_EQ(preview.height, 200u);
  const Box map = BoxOf(preview, AnyMap), wholeInk = BoxOf(whole, Ink);
  ASSERT_GT(map.Width(), 60);
  EXPECT_EQ(BoxOf(preview, LightMap).Width(), map.Width());  // no crop: all of it light
  // Export pixels a preview pixel.
  const double scale = wholeInk.Width() / map.Width();
  {
    // Written also when the dialog refuses, the document left as it was.
    const std::string before = file_text::FileBytes(Path("C.vrm3"));
    std::string output;
    EXPECT_EQ(Varmolt("boundaries '" + Path("C.vrm3") + "' --arbitrary-clip --preview '" + Path("refused.png") + "'",
                      output),
              2)
        << output;
    EXPECT_EQ(PNGSize(Path("refused.png")), std::make_pair(200u, 200u));
    EXPECT_EQ(file_text::FileBytes(Path("C.vrm3")), before);
  }

  // 40 by 16 pixels about the map's centre, the points not whole.
  const double left = map.x0 + map.Width() / 2 - 20, top = map.y0 + map.Height() / 2 - 8;
  const std::string drag = std::to_string(left + 0.9) + "," + std::to_string(top) + ":" +
                           std::to_string(left + 40) + "," + std::to_string(top + 16.5);
  const RGBImage cropped = Preview("--arbitrary-clip --crop-drag " + drag, "cropped.png");
  const Box light = BoxOf(cropped, LightMap);
  EXPECT_NEAR(light.Width(), 40, 2);
  EXPECT_NEAR(light.Height(), 16, 2);
  EXPECT_NEAR(light.x0, left, 1);
  EXPECT_NEAR(light.y0, top, 1);  // row 0 at the top
  EXPECT_TRUE(DarkMap(cropped.At(unsigned(left) - 5, unsigned(top) + 8)));
  EXPECT_TRUE(DarkMap(cropped.At(unsigned(left) + 20, unsigned(top) - 5)));
  const auto stored = StoredCropping();
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->constrained);

  const Box ink = BoxOf(Export("cropped.tif"), Ink);
  EXPECT_NEAR(ink.Width(), 40 * scale, 2 * scale);
  EXPECT_NEAR(ink.Height(), 16 * scale, 2 * scale);

  // The map holding a crop opens its preview zoomed onto it: a square 1.2 times its
  // wider side.
  const Box zoomed = BoxOf(Preview("", "zoomed.png"), LightMap);
  EXPECT_NEAR(zoomed.Width(), 200 / 1.2, 3);
  EXPECT_NEAR(zoomed.Height(), 200 / 1.2 * 16 / 40, 3);

  ASSERT_EQ(Run("boundaries '" + Path("C.vrm3") + "' --no-clip"), 0);
  EXPECT_FALSE(StoredCropping());
  const RGBImage back = Export("back.tif");
  ASSERT_EQ(back.width, whole.width);
  ASSERT_EQ(back.height, whole.height);
  EXPECT_TRUE(back.pixels == whole.pixels);
}

// A crop of a fixed ratio keeps it whatever the drag's shape; a drag that leaves the
// picture is held at its edge.
TEST_F(CroppingCommand, ConstrainedCropAndDragsOffThePicture) {
  const Box map = BoxOf(Preview("", "whole.png"), AnyMap);
  const unsigned x = unsigned(map.x0 + map.Width() / 2 - 15), y = unsigned(map.y0 + map.Height() / 2 - 8);
  // 30 by 2 pixels: a 2:1 crop 30 by 15.
  const std::string drag = std::to_string(x) + "," + std::to_string(y) + ":" + std::to_string(x + 30) + "," +
                           std::to_string(y + 2);
  ASSERT_EQ(Run("boundaries '" + Path("C.vrm3") +
                "' --constrained-clip --constrained-width 2 --constrained-height 1 --crop-drag " + drag),
            0);
  auto stored = StoredCropping();
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->constrained);
  const Rect2 crop = stored->crop;
  EXPECT_NEAR(std::fabs(crop.x1 - crop.x0) / std::fabs(crop.y0 - crop.y1), 2, 1e-9);
  const Box ink = BoxOf(Export("constrained.tif"), Ink);
  EXPECT_NEAR(ink.Width() / ink.Height(), 2, 0.15);

  // A new ratio clears the stored rectangle: it needs a drag again.
  {
    const std::string before = file_text::FileBytes(Path("C.vrm3"));
    std::string output;
    EXPECT_EQ(Varmolt("boundaries '" + Path("C.vrm3") + "' --constrained-width 3", output), 2) << output;
    EXPECT_NE(output.find("varmolt boundaries: --constrained-clip needs --crop-drag\n"), std::string::npos) << output;
    EXPECT_EQ(file_text::FileBytes(Path("C.vrm3")), before);
  }

  // On the preview zoomed onto that crop, held at the picture's right and top edges: a
  // drag to (199, 0).
  fs::copy_file(Path("C.vrm3"), Path("Cropped.vrm3"));
  const auto cropOf = [this](const std::string& drag) {
    fs::copy_file(Path("Cropped.vrm3"), Path("C.vrm3"), fs::copy_options::overwrite_existing);
    Run("boundaries '" + Path("C.vrm3") + "' --arbitrary-clip --crop-drag " + drag);
    const auto cropping = StoredCropping();
    return cropping ? cropping->crop : Rect2();
  };
  const Rect2 held = cropOf("100,100:500,-40"), edge = cropOf("100,100:199,0");
  EXPECT_FALSE(std::isnan(held.x0));
  EXPECT_EQ(held.x0, edge.x0);
  EXPECT_EQ(held.y0, edge.y0);
  EXPECT_EQ(held.x1, edge.x1);
  EXPECT_EQ(held.y1, edge.y1);
}
