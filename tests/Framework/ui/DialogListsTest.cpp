// Tables and outlines of dialog windows over the headless backend: rows shown under
// expansion, selection kept by item, clicks, toggling clicks and double clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogFrame.h"
#include "UIBackend.h"
#include "HeadlessFixture.h"

namespace {

using Platform::DialogStep;

// An outline "A" (children "A1", "A2") and "B" (child "B1"), where "B" cannot be
// selected; a table of three rows whose clicks toggle.
class Lists : public CoreUI::DialogController {
 public:
  Lists() : DialogController(UTF8String("Lists")) {}
  int selectionChanges = 0, expansions = 0, doubleClicks = 0;
  std::vector<int> rowsForA2;  // after each selection change

 protected:
  void BuildWindow() override {
    outline = AddOutline("outline", UTF8String("Outline"));
    table = AddTable("table", UTF8String("Table"), true);
    AddOkayCancel();
  }
  void WindowDidLoad() override {
    CoreUI::Backend& b = CoreUI::GetBackend();
    b.ListAppend(outline, nullptr, &items[0], UTF8String("A"));
    b.ListAppend(outline, &items[0], &items[1], UTF8String("A1"));
    b.ListAppend(outline, &items[0], &items[2], UTF8String("A2"));
    b.ListAppend(outline, nullptr, &items[3], UTF8String("B"));
    b.ListAppend(outline, &items[3], &items[4], UTF8String("B1"));
    for (int i = 0; i < 3; ++i) b.ListAppend(table, nullptr, &items[5 + i], UTF8String(std::string(1, 'x' + i)));
  }
  bool ListShouldSelectRow(void* list, int row) override {
    return list != outline || CoreUI::GetBackend().ListItemAtRow(list, row) != &items[3];
  }
  void ListSelectionDidChange(void* list) override {
    if (list != outline) return;
    ++selectionChanges;
    rowsForA2.push_back(CoreUI::GetBackend().ListRowForItem(outline, &items[2]));
  }
  void ListItemDidExpand(void* list, void* item) override {
    (void)item;
    expansions += list == outline;
  }
  void ListDoubleClicked(void* list) override {
    doubleClicks += list == outline;
    if (CoreUI::GetBackend().ListClickedRow(list) == 0) StopModal(1);
  }
  void OkPress() override { StopModal(1); }

 private:
  void* outline = nullptr;
  void* table = nullptr;
  int items[8] = {};
};

class DialogLists : public HeadlessUI {
 protected:
  Platform::ShownControl Closing(const char* outlet) {
    auto windows = Platform::TakeShownWindows();
    EXPECT_EQ(windows.size(), 1u);
    if (!windows.empty())
      for (const auto& c : windows[0].closing)
        if (c.outlet.Units() == outlet) return c;
    return Platform::ShownControl{};
  }
  static std::vector<std::string> Texts(const std::vector<UTF8String>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.Units());
    return out;
  }
};

TEST_F(DialogLists, OutlineRowsFollowExpansionAndSelectionFollowsItems) {
  Lists dialog;
  Platform::QueueDialogSteps({DialogStep::Expand("outline", "A"), DialogStep::Click("outline", "A2"),
                              DialogStep::Expand("outline", "B"), DialogStep::Click("outline", "B"),
                              DialogStep::Collapse("outline", "A"), DialogStep::Expand("outline", "A"),
                              DialogStep::Okay()});
  EXPECT_EQ(CoreUI::RunModal(dialog), 1);
  const auto outline = Closing("outline");
  EXPECT_EQ(Texts(outline.rows), (std::vector<std::string>{"A", "A1", "A2", "B", "B1"}));
  // Selected at row 2; B's expansion below keeps it; the click on B is refused; the
  // collapse drops it and the expansion does not bring it back.
  EXPECT_EQ(dialog.rowsForA2, (std::vector<int>{2, -1}));
  EXPECT_EQ(dialog.selectionChanges, 2);
  EXPECT_EQ(dialog.expansions, 3);
  EXPECT_TRUE(outline.selectedRows.empty());
}

TEST_F(DialogLists, TogglingTableAndDoubleClicks) {
  Lists dialog;
  Platform::QueueDialogSteps({DialogStep::Click("table", "z"), DialogStep::Click("table", "x"),
                              DialogStep::Click("table", "y"), DialogStep::Click("table", "z"),
                              DialogStep::Click("table", "no such row"), DialogStep::DoubleClick("outline", "B"),
                              DialogStep::Okay()});
  EXPECT_EQ(CoreUI::RunModal(dialog), 1);
  const auto table = Closing("table");
  EXPECT_EQ(table.selectedRows, (std::vector<int>{0, 1}));
  EXPECT_EQ(table.text.Units(), "x; y");
  EXPECT_EQ(dialog.doubleClicks, 1);

  // A double click whose action ends the dialog.
  Lists closing;
  Platform::QueueDialogSteps({DialogStep::DoubleClick("outline", "A")});
  EXPECT_EQ(CoreUI::RunModal(closing), 1);
  EXPECT_EQ(Closing("outline").selectedRows, (std::vector<int>{0}));
}

}  // namespace
