// The arrangement and map menu sub-commands, run as the user runs them, on a document
// with one map (no databases) and two text items.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchFolderFixture.h"
#include "DocumentCommands.h"
#include "DocumentController.h"
#include "Framework/NewMapFixtures.h"
#include "Interruption.h"
#include "MapSettings.h"
#include "PageItemDrawOrder.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "ShellCommand.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmPageItem.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<std::shared_ptr<ModelObject>> Objects;

// SetUp builds the document in this process and saves it. The tests then run the program on that
// file and read the outcome back from disk, so what they see is what the command really saved.
class ArrangementCommands : public ScratchFolderUI {
 protected:
  ArrangementCommands() : ScratchFolderUI("arrangementcommands") {}
  void SetUp() override {
    ScratchFolderUI::SetUp();
    fDoc = (fFolder / "doc.vrm3").string();
    ASSERT_EQ(DocumentCommands::NewMap(UTF8String(fDoc), UTF8String("sinusoidal"), &Platform::RunMainLoopFor), 0)
        << TakePosted().size();
    const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(fDoc));
    ASSERT_TRUE(model);
    DocumentController controller(model);
    // Neither text has both the smallest x and the smallest y, so aligning them to the left and
    // top has to move both.
    for (const Vector2 at : {Vector2(100, 50), Vector2(20, 200)}) {
      ASSERT_TRUE(controller.DoPlaceTextItem(UTF8String("Text"), UTF8String("Helvetica"), 12));
      // A newly placed item becomes child 0, in front of the others. The first text is therefore
      // pushed to 1 by the second, and the map to 2, which gives the drawing order map, first
      // text, second text.
      const auto text = controller.GetEnclosingGroup()->GetChild(0);
      const Rect2 r = QueryInterface<IVrmPageItem>(text)->GetDrawRect();
      // Moves by the difference from wherever the text was placed, so its x0, y0 corner lands on
      // the wanted point.
      ASSERT_TRUE(controller.DoTranslate({text}, Vector2(at.x - r.x0, at.y - r.y0), false));
    }
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, UTF8String(fDoc)));
  }

  // The program beside the test binary, on the document.
  int Varmolt(const std::string& command, const std::string& options, std::string& output) const {
    // Found from the running test binary, so the current folder does not matter.
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
    // Standard error is joined to the output, so that refusals can be searched for whichever
    // stream they are printed on.
    return RunCommand("CI=1 '" + program + "' " + command + " '" + fDoc + "' " + options + " 2>&1", &output);
  }
  // The document's page items in drawing order: the map, then the two texts.
  // They live while fModel holds the document last read.
  Objects Items() {
    // Reads the file anew at each call and replaces fModel. Items from an earlier call show the
    // state before a command, so tests fetch them again after running one.
    const auto model = fModel = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(fDoc));
    Objects items;
    // A document that cannot be read gives an empty list, which the callers notice by its size or
    // by at() throwing.
    if (!model) return items;
    PageItemDrawOrder order(model);
    while (const auto object = order.NextObject()) items.push_back(object);
    return items;
  }
  static Rect2 RectOf(const std::shared_ptr<ModelObject>& item) {
    return QueryInterface<IVrmPageItem>(item)->GetDrawRect();
  }
  // T must be exactly the stored type, since any_cast does not convert and throws on a mismatch:
  // an unsigned short setting cannot be read as int.
  template <class T>
  static T Setting(const std::shared_ptr<ModelObject>& map, MapSettings::Key key) {
    return boost::any_cast<T>(QueryInterface<MapSettings::Class>(map)->Get(key));
  }
  std::string Bytes() const {
    std::ifstream in(fDoc, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // As a member it is in force before SetUp makes the map and stays so until the fixture is
  // destroyed.
  ScopedEmptyDefaultDatabases fNoDatabases;
  std::string fDoc;
  std::shared_ptr<Model> fModel;
};

TEST_F(ArrangementCommands, AlignAndCenterMoveTheChosenItems) {
  Objects items = Items();
  ASSERT_EQ(items.size(), 3u);
  // Makes sure that place 0 is the map, because the --select numbers below rely on it.
  ASSERT_TRUE(QueryInterface<MapSettings::Class>(items[0]));
  std::string output;
  ASSERT_EQ(Varmolt("align", "--select 1,2", output), 0) << output;
  ASSERT_EQ(Varmolt("center-within", "--select 0 --in document", output), 0) << output;
  items = Items();
  for (unsigned i : {1, 2}) {
    // The smallest x0 of 100 and 20, and below it the smallest y0 of 50 and 200: the first text
    // moved left, the second up.
    EXPECT_NEAR(RectOf(items.at(i)).x0, 20, 1e-9);
    EXPECT_NEAR(RectOf(items.at(i)).y0, 50, 1e-9);
  }
  const Rect2 map = RectOf(items.at(0));
  const Vector2 page = QueryInterface<IVrmDocument>(fModel->GetRootObject())->GetSize();
  // The middle of the map's rectangle has to be the middle of the page, whatever the map's size.
  EXPECT_NEAR((map.x0 + map.x1) / 2, page.x / 2, 1e-6);
  EXPECT_NEAR((map.y0 + map.y1) / 2, page.y / 2, 1e-6);
}

TEST_F(ArrangementCommands, MapMenusSetTheChosenMaps) {
  std::string output;
  // Neither command names an item with --select, yet the document's one map is changed.
  ASSERT_EQ(Varmolt("tissot", "", output), 0) << output;
  ASSERT_EQ(Varmolt("interruptions", "--style rosette --gore-count 5 --formulation northern", output), 0) << output;
  const auto map = Items().at(0);
  EXPECT_EQ(Setting<unsigned short>(map, MapSettings::TissotIndicatrices), 1);
  unsigned count = 0;
  bool northern = false;
  // Returns the style and fills in count and northern, which start at values other than the
  // expected ones so that an untouched result would fail.
  EXPECT_EQ(IInterruption::Analyze(Setting<std::shared_ptr<const IInterruption::Base>>(map, MapSettings::Interruptions),
                                   count, northern),
            IInterruption::Styles::Rosette);
  EXPECT_EQ(count, 5u);
  EXPECT_TRUE(northern);
}

TEST_F(ArrangementCommands, RefusalsLeaveTheFileAlone) {
  const std::string before = Bytes();
  // One case each for too few items, a number just below its range (2 where 3 is the least), text
  // in place of a number, and a required option left out.
  const struct {
    const char* command;
    const char* options;
    int status;
    const char* printed;
  } cases[] = {
      {"align", "--select 1", 2, "Align needs at least two selected items."},
      {"interruptions", "--style gores --gore-count 2", 2, "IInterruption: Gore count must be between 3 and 45"},
      {"interruptions", "--style rosette --gore-count x", 2, "You must supply an integer value for the gore count"},
      {"quality", "", 2, "--quality is required"},
  };
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(Varmolt(c.command, c.options, output), c.status) << c.command << " " << c.options;
    EXPECT_NE(output.find(c.printed), std::string::npos) << output;
    // Compared inside EXPECT_TRUE so that a failure does not print the binary contents. All cases
    // share one document, so a change by one would also show in those after it.
    EXPECT_TRUE(Bytes() == before) << c.command << " " << c.options;
  }
}

}  // namespace
