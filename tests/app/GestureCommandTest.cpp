// varmolt gesture, run as the user runs it, on a document with one map (no databases).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "DocumentCommands.h"
#include "DocumentController.h"
#include "ScratchFolderFixture.h"
#include "Framework/NewMapFixtures.h"
#include "Framework/PlacedImageFixtures.h"
#include "Core/PDFParserFixtures.h"
#include "PageItemDrawOrder.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "SettingsFiles.h"
#include "ShellCommand.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmPageItem.h"

namespace fs = std::filesystem;

namespace {

class GestureCommand : public ScratchFolderUI {
 protected:
  GestureCommand() : ScratchFolderUI("gesturecommand") {}
  void SetUp() override {
    ScratchFolderUI::SetUp();
    fDoc = (fFolder / "doc.vrm3").string();
    ASSERT_EQ(DocumentCommands::NewMap(UTF8String(fDoc), UTF8String("sinusoidal"), &Platform::RunMainLoopFor), 0)
        << TakePosted().size();
    // The map in the page's middle, which the window's middle shows.
    std::string output;
    const std::string center = "CI=1 '" + Program() + "' center-within '" + fDoc + "' --select 0 --in document 2>&1";
    ASSERT_EQ(RunCommand(center, &output), 0) << output;
  }
  static std::string Program() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
  }

  int Varmolt(const std::string& options, std::string& output) const {
    return RunCommand("CI=1 '" + Program() + "' gesture '" + fDoc + "' " + options + " 2>&1", &output);
  }
  // The page items' drawing rectangles in drawing order.
  std::vector<Rect2> Rects() const {
    const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(fDoc));
    std::vector<Rect2> rects;
    if (!model) return rects;
    PageItemDrawOrder order(model);
    while (const auto object = order.NextObject()) rects.push_back(QueryInterface<IVrmPageItem>(object)->GetDrawRect());
    return rects;
  }
  std::string Bytes() const {
    std::ifstream in(fDoc, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The pixel of a PNG, without alpha.
  static uint32_t Pixel(const std::string& png, int x, int y) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    uint32_t p = 0;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
      std::memcpy(&p, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x, 4);
    cairo_surface_destroy(s);
    return p & 0xffffff;
  }

  ScopedEmptyDefaultDatabases fNoDatabases;
  std::string fDoc;
};

TEST_F(GestureCommand, ASelectionDragMovesTheMapAndIsSaved) {
  const std::vector<Rect2> before = Rects();
  ASSERT_EQ(before.size(), 1u);
  std::string output;
  ASSERT_EQ(Varmolt("--tool selection --zoom 2 --press 500,380 --drag 520,380 --drag 550,380 --release 550,380",
                    output),
            0)
      << output;
  const std::vector<Rect2> after = Rects();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NEAR(after[0].x0 - before[0].x0, 25, 1e-9);
  EXPECT_NEAR(after[0].y0 - before[0].y0, 0, 1e-9);
}

// An arrow key moves the selection one view unit, ten with Shift: 1 / zoom document
// points a unit here (one screen pixel a point).
TEST_F(GestureCommand, ArrowKeysNudgeTheSelectedItemsByViewUnits) {
  const struct {
    const char* options;
    double dx, dy;
  } cases[] = {
      {"--zoom 1 --select 0 --key Right --key right --key down", 2, 1},
      {"--zoom 2 --select 0 --modifiers shift --key Right", 5, 0},
      {"--zoom 0.5 --select 0 --modifiers shift --key up --key Left", -20, -20},
      {"--zoom 1 --key Right", 0, 0},  // nothing selected
  };
  std::string output;
  for (const auto& c : cases) {
    const std::vector<Rect2> before = Rects();
    ASSERT_EQ(Varmolt(c.options, output), 0) << c.options << "\n" << output;
    const std::vector<Rect2> after = Rects();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NEAR(after[0].x0 - before[0].x0, c.dx, 1e-9) << c.options;
    EXPECT_NEAR(after[0].y0 - before[0].y0, c.dy, 1e-9) << c.options;
  }
  const std::string bytes = Bytes();
  EXPECT_EQ(Varmolt("--select 1 --key right", output), 2);
  EXPECT_NE(output.find("There is no page item 1 in the document."), std::string::npos) << output;
  EXPECT_EQ(Varmolt("--select 0,x --key right", output), 2);
  EXPECT_TRUE(Bytes() == bytes);
}

TEST_F(GestureCommand, ARefusedMoveLeavesTheFileAndAZoomDragItsPicture) {
  const std::string before = Bytes();
  std::string output;
  EXPECT_EQ(Varmolt("--tool selection --zoom 1 --press 500,380 --drag 5000,380 --release 5000,380", output), 1);
  EXPECT_NE(output.find(DocumentController::GetObjectsOutsideDocumentBoundaryErrorString().Units()), std::string::npos)
      << output;
  EXPECT_TRUE(Bytes() == before);

  // At zoom 0.5 the window's corner is beside the page; zoomed into 100 by 100 units
  // the page covers it. Zooming changes nothing of the document.
  const std::string small = (fFolder / "small.png").string(), large = (fFolder / "large.png").string();
  ASSERT_EQ(Varmolt("--tool zoom --zoom 0.5 --press 500,380 --release 500,380 --modifiers option --window " + small,
                    output),
            0)
      << output;
  ASSERT_EQ(Varmolt("--tool zoom --zoom 0.5 --press 450,330 --drag 550,430 --release 550,430 --window " + large,
                    output),
            0)
      << output;
  EXPECT_EQ(Pixel(small, 40, 40), 0x999999u);
  EXPECT_NE(Pixel(large, 40, 40), 0x999999u);
  EXPECT_TRUE(Bytes() == before);
}

TEST_F(GestureCommand, KeysAndDrops) {
  const std::string image = PlacedImageFixtures::GrayTIFF("gesture-drop.tif", 8, 8);
  std::string output;
  EXPECT_EQ(Varmolt("--drop '" + (fFolder / "notes.txt").string() + "'", output), 2) << output;
  ASSERT_EQ(Varmolt("--drop '" + image + "'", output), 0) << output;
  EXPECT_EQ(Rects().size(), 2u);
  fs::remove(image);
  // The placed image is at the front and selected by nothing: delete removes nothing.
  ASSERT_EQ(Varmolt("--key delete", output), 0) << output;
  EXPECT_EQ(Rects().size(), 2u);
  EXPECT_EQ(Varmolt("--press 1,1", output), 2);
}

// A dropped file that cannot be placed is named as it was given, in one line with the
// reason; the document stays as it was.
TEST_F(GestureCommand, ADropThatCannotBePlacedNamesItsFile) {
  std::ofstream(fFolder / "notes.tif") << "text";
  std::ofstream(fFolder / "notes.txt") << "text";
  const struct {
    const char* files;
    int status;
    const char* line;
  } cases[] = {
      {"gone.tif", 1, "Cannot open \"gone.tif\": No such file or directory (2)"},
      {"notes.tif", 1, "Cannot open \"notes.tif\": The file is not a recognized image format"},
      {"notes.txt", 2, "Cannot open \"notes.txt\": none of the dropped files is an image the view places"},
      {"notes.txt gone.psd", 1, "Cannot open \"gone.psd\": No such file or directory (2)"},
  };
  const std::string before = Bytes();
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(RunCommand("cd '" + fFolder.string() + "' && CI=1 '" + Program() + "' gesture '" + fDoc + "' --drop " +
                             c.files + " 2>&1 >/dev/null",
                         &output),
              c.status)
        << c.files << ":\n" << output;
    std::string said;  // progress lines ("Rendering map: 100 %") aside
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
      if (!line.ends_with(" %")) said += line + "\n";
    EXPECT_EQ(said, std::string(c.line) + "\n") << c.files;
    EXPECT_TRUE(Bytes() == before) << c.files;
  }
}

// A placed PDF encrypted with AES-256 and no user password places its image; with its
// /Perms key renamed it is refused with the reason, and the program does not crash,
// also with the dictionary's cross-reference entry marked free or its /V written as a
// real, which the library reads all the same.
TEST_F(GestureCommand, DroppedEncryptedPDFs) {
  SettingsFiles on("<specialsettings><feature_flag read_pdf='yes' /></specialsettings>", "");
  const std::string content = "q 400 0 0 200 0 0 cm /Im1 Do Q";
  const std::string plain = PDFFixtures::WriteTemp(
      "gesture-plain.pdf", PDFFixtures::OnePage({{"Im1", PDFFixtures::ImageDict(200, 100), PDFFixtures::Pixels(60000)}},
                                                &content));
  const std::string encrypted = (fFolder / "encrypted.pdf").string(), dropped = (fFolder / "dropped.pdf").string();
  ASSERT_EQ(RunCommand("qpdf --encrypt '' o 256 -- '" + plain + "' '" + encrypted + "'"), 0);
  std::ifstream in(encrypted, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), {});
  const auto replaced = [](std::string bytes, const std::string& what, const std::string& with) {
    const std::size_t at = bytes.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) bytes.replace(at, what.size(), with);
    return bytes;
  };
  const auto entryFree = [&](const std::string& bytes) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 ", bytes.find("\n6 0 obj") + 1);
    return replaced(bytes, std::string(entry) + "n", std::string(entry) + "f");
  };
  const auto vReal = [&](const std::string& bytes) { return replaced(bytes, "/V 5 ", "/V 5."); };
  const std::string noPerms = replaced(good, "/Perms", "/Pgrms");
  const auto drop = [&](const std::string& bytes, std::string& output) {
    std::ofstream(dropped, std::ios::binary) << bytes;
    return Varmolt("--drop '" + dropped + "'", output);
  };
  std::size_t rects = Rects().size();
  for (const std::string& bytes : {noPerms, entryFree(noPerms), vReal(noPerms)}) {
    std::string output;
    EXPECT_EQ(drop(bytes, output), 1) << output;
    EXPECT_NE(output.find("Cannot open \"" + dropped + "\": PDF file cannot be read: its encryption data is damaged\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(Rects().size(), rects);
  }
  for (const std::string& bytes : {good, entryFree(good), vReal(good)}) {
    std::string output;
    EXPECT_EQ(drop(bytes, output), 0) << output;
    EXPECT_EQ(Rects().size(), ++rects);
  }
  fs::remove(plain);
}

}  // namespace
