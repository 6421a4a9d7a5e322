// The outline of style paths and the assign-coverage dialog built on it, answered from
// the script.
#include "dialogs/StyleHierarchyViewManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialogs/AssignCoverageController.h"
#include "DialogFrame.h"
#include "ShownControls.h"
#include "StyleHierarchy.h"

namespace {

using Platform::DialogStep;
using StyleHierarchy::Path;

// A window that holds nothing but the outline; OK writes the selected path.
class OutlineWindow : public CoreUI::DialogController {
 public:
  // The sets are taken by value and moved into the members; inside the parentheses each name means
  // the parameter, not the member it hides.
  OutlineWindow(std::set<Path> show, std::set<Path> expand, Path initial)
      : DialogController(UTF8String("Outline")), show(std::move(show)), expand(std::move(expand)), initial(initial) {}

  // Filled in by OkPress, so it stays an empty path when the window closes another way.
  Path result;
  // Counts the calls of the manager's action, which is how the tests tell a change by the user
  // from the initial selection.
  int told = 0;

 protected:
  void BuildWindow() override {
    tree = AddOutline("tree", UTF8String("Paths"));
    AddOkayCancel();
  }
  void WindowDidLoad() override {
    // The manager works on the tree made in BuildWindow, so it can be created only after that has
    // run. The action is attached after construction, so nothing the constructor does can raise
    // the count.
    manager = std::make_unique<Platform::StyleHierarchyViewManager>(*this, tree, show, expand, initial);
    manager->SetTarget(this);
    // The lambda captures nothing and reaches the window through the target pointer, so the target
    // set above must be this same OutlineWindow.
    manager->SetAction([](void* target, Platform::StyleHierarchyViewManager&) {
      ++static_cast<OutlineWindow*>(target)->told;
    });
  }
  void ListSelectionDidChange(void* list) override {
    // The null test covers events that arrive before WindowDidLoad has made the manager.
    if (manager && list == tree) manager->SelectionDidChange();
  }
  void ListDoubleClicked(void* list) override {
    if (manager && list == tree) manager->UserDoubleClicked();
  }
  bool ViewGesture(const UTF8String& view, const UTF8String& gesture) override {
    // Answering false marks the gesture as not handled; the strict-mode test below counts on that
    // for unknown paths and verbs.
    return view.Units() == "tree" && manager && manager->Gesture(gesture);
  }
  void OkPress() override {
    manager->GetSelectedPath(&result);
    // The 1 is the code that Run compares with to recognise an accepted OK.
    StopModal(1);
  }

 private:
  std::set<Path> show, expand;
  Path initial;
  void* tree = nullptr;
  std::unique_ptr<Platform::StyleHierarchyViewManager> manager;
};

std::vector<std::string> Texts(const std::vector<UTF8String>& rows) {
  std::vector<std::string> out;
  for (const UTF8String& row : rows) out.push_back(row.Units());
  return out;
}

class StyleOutline : public HeadlessUI {
 protected:
  // Runs the window on the steps, then OK; its record goes to window.
  bool Run(OutlineWindow& outline, std::vector<DialogStep> steps) {
    // The OK is added here, so tests pass just the steps that come before it.
    steps.push_back(DialogStep::Okay());
    Platform::QueueDialogSteps(steps);
    const bool ok = CoreUI::RunModal(outline) == 1;
    auto windows = Platform::TakeShownWindows();
    EXPECT_EQ(windows.size(), 1u);
    if (!windows.empty()) window = windows.back();
    return ok;
  }
  Platform::ShownWindow window;
};

TEST_F(StyleOutline, MapThenGraticuleLeadTheTopLevel) {
  OutlineWindow outline({"Map/Boundary", "Coverage/Ocean", "Graticule/Parallel"}, {}, Path());
  ASSERT_TRUE(Run(outline, {}));
  // Sorted by text the order would be Coverage, Graticule, Map; the outline moves Map and then
  // Graticule to the front. Nothing is expanded, so the second parts of the paths do not appear.
  EXPECT_EQ(Texts(Control(window.controls, "tree").rows), (std::vector<std::string>{"Map", "Graticule", "Coverage"}));
  EXPECT_TRUE(Control(window.controls, "tree").selectedRows.empty());
  EXPECT_EQ(outline.result.GetString().Units(), "");
}

TEST_F(StyleOutline, PathsDifferingInCaseShareNodesWithTheFirstText) {
  // "coverage/drainage/Lake" sorts first, so its texts name the shared nodes.
  OutlineWindow outline({"Coverage/Drainage/River", "coverage/drainage/Lake", "COVERAGE/Ocean"}, {"Coverage/Drainage"},
                        Path());
  ASSERT_TRUE(Run(outline, {}));
  // The three paths have eight parts but make five rows, because the spellings of Coverage and
  // Drainage merge. The path to expand is matched without regard to case too, or Lake and River
  // would be hidden.
  EXPECT_EQ(Texts(Control(window.controls, "tree").rows),
            (std::vector<std::string>{"coverage", "drainage", "Lake", "River", "Ocean"}));
}

TEST_F(StyleOutline, InitialPathIsExpandedSelectedAndScrolledTo) {
  OutlineWindow outline({"Graticule/Parallel/Equator", "Graticule/Meridian"}, {}, "Graticule/Parallel");
  ASSERT_TRUE(Run(outline, {}));
  const auto& tree = Control(window.controls, "tree");
  // Children stand in the order their paths sort.
  EXPECT_EQ(Texts(tree.rows), (std::vector<std::string>{"Graticule", "Meridian", "Parallel", "Equator"}));
  // Rows count from 0 over the visible ones: Graticule 0, Meridian 1, Parallel 2, Equator 3.
  EXPECT_EQ(tree.selectedRows, std::vector<int>{2});
  EXPECT_EQ(tree.scrolledRow, 2);
  EXPECT_EQ(outline.result.GetString().Units(), "Graticule/Parallel");
  EXPECT_EQ(outline.told, 0);  // the initial selection is not a change
}

TEST_F(StyleOutline, AnEmptiedSelectionKeepsTheLastPath) {
  OutlineWindow outline({"Map/Boundary", "Coverage/Ocean"}, {"Map"}, "Coverage");
  // Map has to be expanded at the start, or there would be no Boundary row to click. The empty row
  // list then clears the selection without a second call of the action.
  ASSERT_TRUE(Run(outline, {DialogStep::Click(UTF8String("tree"), UTF8String("Boundary")),
                            DialogStep::SelectRows(UTF8String("tree"), UTF8String(""))}));
  EXPECT_TRUE(Control(window.closing, "tree").selectedRows.empty());
  EXPECT_EQ(outline.result.GetString().Units(), "Map/Boundary");
  EXPECT_EQ(outline.told, 1);
}

TEST_F(StyleOutline, DoubleClickTogglesParentsOnly) {
  // Expanding Coverage shows Ocean but keeps it closed, so the double click opens it and Coast
  // appears.
  OutlineWindow outline({"Coverage/Ocean/Coast"}, {"Coverage"}, Path());
  const UTF8String tree("tree");
  ASSERT_TRUE(Run(outline, {DialogStep::DoubleClick(tree, UTF8String("Ocean"))}));
  EXPECT_EQ(Texts(Control(window.closing, "tree").rows), (std::vector<std::string>{"Coverage", "Ocean", "Coast"}));

  // Coast has no children, so the double click changes no rows and just leaves it selected for OK.
  OutlineWindow again({"Coverage/Ocean/Coast"}, {"Coverage/Ocean"}, Path());
  ASSERT_TRUE(Run(again, {DialogStep::DoubleClick(tree, UTF8String("Coast"))}));
  EXPECT_EQ(Texts(Control(window.closing, "tree").rows), (std::vector<std::string>{"Coverage", "Ocean", "Coast"}));
  EXPECT_EQ(again.result.GetString().Units(), "Coverage/Ocean/Coast");

  // Here the double-clicked parent is open, so it closes and hides both levels below it.
  OutlineWindow collapse({"Coverage/Ocean/Coast"}, {"Coverage/Ocean"}, Path());
  ASSERT_TRUE(Run(collapse, {DialogStep::DoubleClick(tree, UTF8String("Coverage"))}));
  EXPECT_EQ(Texts(Control(window.closing, "tree").rows), std::vector<std::string>{"Coverage"});
}

TEST_F(StyleOutline, SelectingByPathTellsSameNamedRowsApart) {
  // Both leaves read "Additional", so clicking by text could not say which one is meant; the
  // gesture names the whole path.
  const std::set<Path> show = {"Graticule/Meridian/Additional", "Graticule/Parallel/Additional"};
  const auto select = [](const char* path) {
    return DialogStep::Gesture(UTF8String("tree"), UTF8String(std::string("select ") + path));
  };
  const struct {
    const char* path;
    std::vector<std::string> rows;  // only the chosen row's parents expanded
    int selected;
  } cases[] = {
      {"Graticule/Parallel/Additional", {"Graticule", "Meridian", "Parallel", "Additional"}, 3},
      {"Graticule/Meridian/Additional", {"Graticule", "Meridian", "Additional", "Parallel"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    OutlineWindow outline(show, {}, Path());
    ASSERT_TRUE(Run(outline, {select(c.path)}));
    const auto& tree = Control(window.closing, "tree");
    EXPECT_EQ(Texts(tree.rows), c.rows);
    EXPECT_EQ(tree.selectedRows, std::vector<int>{c.selected});
    EXPECT_EQ(outline.result.GetString().Units(), c.path);
    EXPECT_EQ(outline.told, 1);
  }
  // A path the outline lacks, a bare name and another gesture are refused and change
  // nothing.
  Platform::SetStrictDialogSteps(true);
  for (const char* gesture : {"select Graticule/Nowhere", "select Additional", "choose Graticule"}) {
    SCOPED_TRACE(gesture);
    OutlineWindow outline(show, {}, "Graticule");
    // In strict mode a refused step makes the run fail even though an OK is queued behind it.
    EXPECT_FALSE(Run(outline, {DialogStep::Gesture(UTF8String("tree"), UTF8String(gesture))}));
    EXPECT_EQ(Platform::TakeRefusedDialogSteps(), 1u);
    EXPECT_EQ(outline.told, 0);
  }
  // Strict mode is switched off again for later tests; the loop uses EXPECT and not ASSERT, so a
  // failure there does not skip this line.
  Platform::SetStrictDialogSteps(false);
}

TEST_F(StyleOutline, TheInitialPathIsShownAmongThePaths) {
  OutlineWindow outline({"Map/Boundary"}, {}, "Coverage/Ocean");
  ASSERT_TRUE(Run(outline, {}));
  const auto& tree = Control(window.controls, "tree");
  EXPECT_EQ(Texts(tree.rows), (std::vector<std::string>{"Map", "Coverage", "Ocean"}));
  // Ocean is not in the paths to show, yet it gets a row, and its parent is expanded to make that
  // row visible.
  EXPECT_EQ(tree.selectedRows, std::vector<int>{2});
}

class AssignCoverage : public StyleOutline {
 protected:
  // Unlike Run, this adds no OK, so the steps must end the dialog themselves. The path is both the
  // starting selection and the place for the answer.
  bool RunDialog(Path& path, std::vector<DialogStep> steps) {
    Platform::QueueDialogSteps(steps);
    const bool ok = Platform::RunAssignCoverageDialog(&path);
    // Steps left over would otherwise answer the next dialog opened.
    Platform::ClearScript();
    auto windows = Platform::TakeShownWindows();
    EXPECT_EQ(windows.size(), 1u);
    if (!windows.empty()) window = windows.back();
    return ok;
  }
};

TEST_F(AssignCoverage, ACallersOwnPathIsShownSelectedAndReturned) {
  Path path("Coverage/Private/Marsh");
  ASSERT_TRUE(RunDialog(path, {DialogStep::Okay()}));
  const auto& tree = Control(window.controls, "tree");
  const std::vector<std::string> rows = Texts(tree.rows);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), "Coverage");  // expanded, down to the caller's path
  ASSERT_EQ(tree.selectedRows.size(), 1u);
  // The dialog supplies the other rows itself, so the selected row is looked up by its index
  // instead of being compared with a fixed number.
  EXPECT_EQ(rows[std::size_t(tree.selectedRows[0])], "Marsh");
  EXPECT_EQ(path.GetString().Units(), "Coverage/Private/Marsh");
}

TEST_F(AssignCoverage, OkTakesTheClickedPathAndCancelKeepsTheCallers) {
  Path path("Coverage/Private/Marsh");
  ASSERT_TRUE(RunDialog(path, {DialogStep::Click(UTF8String("tree"), UTF8String("Private")), DialogStep::Okay()}));
  EXPECT_EQ(path.GetString().Units(), "Coverage/Private");
  // The second run starts from the Coverage/Private accepted by the first, and Cancel has to leave
  // exactly that in place.
  EXPECT_FALSE(RunDialog(path, {DialogStep::Click(UTF8String("tree"), UTF8String("Coverage")), DialogStep::Cancel()}));
  EXPECT_EQ(path.GetString().Units(), "Coverage/Private");
}

}  // namespace
