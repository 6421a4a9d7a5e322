/*
 * Runs the commands that open a saved document in a view, either to write its page as a picture or
 * to perform an action on chosen items. Documents are built and saved in a scratch folder, the
 * command gets the path, and the test inspects the return code, the files and the reloaded model.
 * The document's write time shows whether a command saved it. Dialogs are answered by steps queued
 * before the command starts, because the command runs the dialog itself.
 */
#include "DocumentViewCommands.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScratchFolderFixture.h"
#include "DocumentController.h"
#include "HeadlessUI.h"
#include "MapPageItem.h"
#include "ModelFixtures.h"
#include "NewMapFixtures.h"
#include "PendingMessages.h"
#include "PlacedImage.h"
#include "PlacedImageFixtures.h"
#include "Platform.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace {

namespace fs = std::filesystem;
using Platform::DialogStep;

class ViewCommands : public ScratchFolderUI {
 protected:
  ViewCommands() : ScratchFolderUI("viewcommands") {}
  UTF8String Path(const char* name) const { return UTF8String((fFolder / name).string()); }
  // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that returns
  // one.
  UTF8String SaveDocument(const char* name, Vector2 size) const {
    const auto model = VrmDocumentUtils::MakeNewDocument(size);
    EXPECT_TRUE(DocumentController(model).DoDocumentSize(size));
    EXPECT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, Path(name)));
    return Path(name);
  }
};

// The number of pixels of the PNG that are not white.
int NonWhitePixels(cairo_surface_t* png) {
  // Cairo requires a flush before the pixels are read directly.
  cairo_surface_flush(png);
  const unsigned char* data = cairo_image_surface_get_data(png);
  // Rows may be padded, so the step from one row to the next comes from Cairo and not from the
  // width.
  const int stride = cairo_image_surface_get_stride(png);
  int count = 0;
  for (int y = 0; y < cairo_image_surface_get_height(png); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(png); ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, data + y * stride + 4 * x, 4);
      // The mask drops the top byte, which holds no colour, so white counts as white whatever that
      // byte is.
      count += (pixel & 0xffffff) != 0xffffff;
    }
  return count;
}

TEST_F(ViewCommands, WritesThePageAtTheZoom) {
  // 40 pixels at 144 to the inch are 20 points, and 30 at 216 are 10 points. At zoom 2 the image
  // covers 40 by 20 = 800 pixels, and the check below asks for more than half of them.
  const std::string tiff = PlacedImageFixtures::GrayTIFF("viewpage.tif", 40, 30, RESUNIT_INCH, 144, 216);
  const UTF8String doc = Path("page.vrm3");
  {
    // The inner block lets go of the model before the command loads the file, so the picture can
    // come from the saved document alone.
    const auto model = VrmDocumentUtils::MakeNewDocument(Vector2());
    DocumentController controller(model);
    ASSERT_TRUE(controller.DoDocumentSize(Vector2(200, 100)));
    ASSERT_TRUE(controller.DoNewPlacedImage(UTF8String(tiff)));
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, doc));
  }
  const auto before = fs::last_write_time(doc.Units());
  ASSERT_EQ(DocumentCommands::View(doc, Path("page.png"), 2, &Platform::RunMainLoopFor), 0) << TakePosted().size();
  cairo_surface_t* png = cairo_image_surface_create_from_png(Path("page.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  // The page of 200 by 100 points times the zoom of 2.
  EXPECT_EQ(cairo_image_surface_get_width(png), 400);
  EXPECT_EQ(cairo_image_surface_get_height(png), 200);
  // The image is drawn whole, not left to the window's caches.
  EXPECT_GT(NonWhitePixels(png), 20 * 10 * 4 / 2);
  cairo_surface_destroy(png);
  std::remove(tiff.c_str());
  // Viewing must not save the document.
  EXPECT_EQ(fs::last_write_time(doc.Units()), before);
  // Only the picture is left beside the document: no temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(fFolder), fs::directory_iterator()), 2);
}

TEST_F(ViewCommands, FailuresWriteNothing) {
  EXPECT_NE(DocumentCommands::View(Path("missing.vrm3"), Path("missing.png"), 1, &Platform::RunMainLoopFor), 0);
  EXPECT_FALSE(fs::exists(fFolder / "missing.png"));
  EXPECT_EQ(TakePosted().size(), 1u);

  // A zoom that is not a step is refused; an existing picture stays as it was.
  const UTF8String doc = SaveDocument("page.vrm3", Vector2(200, 100));
  { std::ofstream(fFolder / "old.png") << "old"; }
  // 0.1 is no zoom step. The refusal must come before the output is opened for writing, or the old
  // content would be lost.
  EXPECT_NE(DocumentCommands::View(doc, Path("old.png"), 0.1, &Platform::RunMainLoopFor), 0);
  std::ifstream in(fFolder / "old.png");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "old");
  TakePosted();
}

TEST_F(ViewCommands, MapActionsSaveOnlyWhatTheyChanged) {
  ScopedEmptyDefaultDatabases noDatabases;
  const UTF8String doc = Path("map.vrm3");
  ASSERT_EQ(DocumentCommands::NewMap(doc, UTF8String("sinusoidal"), &Platform::RunMainLoopFor), 0);
  const auto saved = fs::last_write_time(doc.Units());

  // An index past the items, and a selection without a map, are refused.
  EXPECT_EQ(DocumentCommands::ResetProjection(doc, {1}, &Platform::RunMainLoopFor), 2);
  // An empty list is not refused as such: with an image in the document, the same call further
  // down gets as far as its dialog. Here the only item is a map.
  EXPECT_EQ(DocumentCommands::PlacedImageResolution(doc, {}, &Platform::RunMainLoopFor), 2);
  EXPECT_EQ(TakePosted().size(), 2u);
  // Taken after both refusals, so neither has saved the document.
  EXPECT_EQ(fs::last_write_time(doc.Units()), saved);

  ASSERT_EQ(DocumentCommands::ResetProjection(doc, {0}, &Platform::RunMainLoopFor), 0) << TakePosted().size();
  const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(doc);
  ASSERT_TRUE(model);
  // Reloading shows that the saved file still holds a readable map after the action; at() throws
  // if the page came back empty.
  EXPECT_TRUE(std::dynamic_pointer_cast<MapPageItem>(ChildrenOf(VrmDocumentUtils::GetEnclosingGroupOf(model)).at(0)));
  EXPECT_TRUE(fs::exists(doc.Units()));
}

TEST_F(ViewCommands, PlacedImageResolutionTakesTheTypedValue) {
  const std::string tiff = PlacedImageFixtures::GrayTIFF("viewcommands.tif", 40, 30, RESUNIT_INCH, 144, 216);
  const UTF8String doc = Path("image.vrm3");
  {
    const auto model = VrmDocumentUtils::MakeNewDocument(Vector2());
    ASSERT_TRUE(DocumentController(model).DoNewPlacedImage(UTF8String(tiff)));
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, doc));
  }
  const auto saved = fs::last_write_time(doc.Units());
  // A refused value: the dialog is cancelled and the document stays as it was.
  Platform::QueueDialogSteps({DialogStep::Type("Resolution", "-1"), DialogStep::Okay()});
  // A cancelled dialog is no error, so the command returns 0 even though nothing changed.
  EXPECT_EQ(DocumentCommands::PlacedImageResolution(doc, {}, &Platform::RunMainLoopFor), 0);
  EXPECT_FALSE(Platform::TakeShownDialogs().at(0).confirmed);
  EXPECT_EQ(fs::last_write_time(doc.Units()), saved);

  // The unit is chosen before the number is typed, so that 4 is taken as pixels per point.
  Platform::QueueDialogSteps({DialogStep::Choose("Resolution", "pixels/point"), DialogStep::Type("Resolution", "4"),
                              DialogStep::Okay()});
  ASSERT_EQ(DocumentCommands::PlacedImageResolution(doc, {0}, &Platform::RunMainLoopFor), 0) << TakePosted().size();
  const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(doc);
  ASSERT_TRUE(model);
  const auto image =
      std::dynamic_pointer_cast<PlacedImage>(ChildrenOf(VrmDocumentUtils::GetEnclosingGroupOf(model)).at(0));
  ASSERT_TRUE(image);
  // An image may still have loaders at work; they are waited for before the resolution is read and
  // the TIFF is removed.
  if (image->Churn()) PlacedImageFixtures::WaitForLoaders(*image->Churn());
  double x = 0, y = 0;
  image->GetResolution(x, y);
  // The one typed value applies to both axes. The image came with 144 / 72 = 2 and 216 / 72 = 3
  // pixels per point, so neither 4 can be left over from the file.
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 4);
  std::remove(tiff.c_str());
  TakePosted();
}

}  // namespace
