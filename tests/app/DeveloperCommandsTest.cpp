// The developer sub-commands, run as the user runs them, on an empty document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DocumentController.h"
#include "FileText.h"
#include "ScratchFolderFixture.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "Model.h"
#include "ShellCommand.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<std::shared_ptr<ModelObject>> Objects;

// Each test works on its own saved document: SetUp writes it to fDoc, Varmolt runs the program on
// that file in a separate process, and Items reads the file back, so the checks see what was saved
// and not what is in memory.
class DeveloperCommands : public ScratchFolderUI {
 protected:
  DeveloperCommands() : ScratchFolderUI("developercommands") {}
  // The base SetUp must run first, as fDoc is built from fFolder. A failed ASSERT here keeps the
  // test body from running.
  void SetUp() override {
    ScratchFolderUI::SetUp();
    fDoc = (fFolder / "doc.vrm3").string();
    const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(500, 800));
    ASSERT_TRUE(DocumentController(model).DoDocumentSize(Vector2(500, 800)));
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, UTF8String(fDoc)));
  }
  // Looks for the program beside the running test binary, through /proc, so this needs Linux. The
  // arguments reach a shell as they stand, so callers quote their paths; standard error is merged
  // into output, which lets tests search it for messages.
  int Varmolt(const std::string& arguments, std::string& output) const {
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
    return RunCommand("CI=1 '" + program + "' " + arguments + " 2>&1", &output);
  }
  // Loads the file again on each call and replaces fModel. A document that cannot be read gives an
  // empty list, which then fails the caller's count.
  Objects Items() {
    fModel = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(fDoc));
    Objects items;
    if (fModel) VrmDocumentUtils::GetEnclosingGroupOf(fModel)->GetAllChildren(items);
    return items;
  }

  std::string fDoc;
  // Null until Items() has run.
  std::shared_ptr<Model> fModel;
};

TEST_F(DeveloperCommands, TestPageItemsAndTestMapsAreSaved) {
  std::string output;
  EXPECT_EQ(Varmolt("test-page-items '" + fDoc + "'", output), 0) << output;
  EXPECT_EQ(Items().size(), 21u);
  EXPECT_EQ(QueryInterface<IVrmDocument>(fModel->GetRootObject())->GetSize(), Vector2(600, 800));

  EXPECT_EQ(Varmolt("test-map '" + fDoc + "' mercatorDistortion1:", output), 0) << output;
  const Objects items = Items();
  // ASSERT, since front() on an empty list is undefined. The count goes from 21 to 22, and the new
  // map is expected first.
  ASSERT_EQ(items.size(), 22u);
  const auto map = std::dynamic_pointer_cast<MapPageItem>(items.front());
  ASSERT_TRUE(map && map->GetChurnDescriptorPtr());
  EXPECT_EQ(map->GetChurnDescriptorPtr()->name.Units(), "Mercator");
  EXPECT_EQ(map->GetChurnDescriptorPtr()->testMapVariant, 1u);

  EXPECT_EQ(Varmolt("test-map '" + fDoc + "' tissot:", output), 2);
  EXPECT_NE(output.find("tissot: is not a test-map action"), std::string::npos) << output;
  // The refused action added nothing to the file.
  EXPECT_EQ(Items().size(), 22u);
}

TEST_F(DeveloperCommands, AutoTestPlacesTheChosenRangeOfProjections) {
  std::string output;
  EXPECT_EQ(Varmolt("autotest '" + fDoc + "' --mode 2 --first 0 --last 2", output), 0) << output;
  unsigned maps = 0;
  for (const auto& item : Items())
    if (const auto map = std::dynamic_pointer_cast<MapPageItem>(item)) {
      ++maps;
      EXPECT_EQ(map->GetChurnDescriptorPtr()->Kind(), MapPageItemChurnDescriptor::kDistortionMap);
    }
  // With --first 0 and --last 2, two maps and not three: the last index is not included.
  EXPECT_EQ(maps, 2u);
}

TEST_F(DeveloperCommands, DeveloperAidsByName) {
  std::string output;
  EXPECT_EQ(Varmolt("dev TestDialog", output), 0) << output;
  EXPECT_EQ(Varmolt("dev TestStuff '" + fDoc + "'", output), 2) << output;  // no map
  EXPECT_NE(output.find("TestStuff needs a map."), std::string::npos) << output;
  // A missing input file exits 1, while an unknown name or a missing map exits 2.
  EXPECT_EQ(Varmolt("dev fustytest '" + (fFolder / "missing.bmp").string() + "'", output), 1) << output;
  EXPECT_EQ(Varmolt("dev noSuchAid", output), 2) << output;
}

TEST_F(DeveloperCommands, FustyTestWritesNoTiffOverItsBitmap) {
  const std::string art = (fFolder / "art.bmp").string();
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // command runs.
  std::ofstream(art, std::ios::binary) << "BM not yet a bitmap";
  std::string output;
  EXPECT_EQ(Varmolt("dev fustytest '" + art + "' '" + art + "'", output), 2) << output;
  EXPECT_NE(output.find("OUT.tif \"" + art + "\" is the file \"" + art + "\" that this command reads"), std::string::npos)
      << output;
  EXPECT_EQ(file_text::FileBytes(art), "BM not yet a bitmap");
}

}  // namespace
