/*
 * Runs the developer menu's actions by selector name against a headless document window and checks
 * what they leave in the model, the selection, the undo history, the dialogs and the posted
 * messages. The fixture builds one model, a shown document over it and a window controller over
 * that. Tests go in through validation or performing, then read the results back from the group
 * that encloses the page items. Panels, dialogs and posted messages are collected by the headless
 * platform and are emptied by taking them, so a count covers what happened since the last take.
 * Maps render in the background, which is why the fixture pumps the main loop before going on.
 */
#include "MyDocumentViewDeveloperActions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "AutoTest.h"
#include "DBSegmentPageItem.h"
#include "HeadlessFixture.h"
#include "Framework/MapRenderingFixtures.h"
#include "Framework/ModelFixtures.h"
#include "Framework/NewMapFixtures.h"
#include "Framework/platform/ShownModelFixture.h"
#include "FrameworkServices.h"
#include "FrameworkUtils.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "MyDocumentView.h"
#include "MyDocumentViewActions.h"
#include "MyWindowController.h"
#include "OpenPanel.h"
#include "ProjectionManager.h"
#include "ThreadRenderedObjectManager.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

using namespace Platform;
typedef std::vector<std::shared_ptr<ModelObject>> Objects;

using WindowTestFixtures::ShownModel;

// True while a rendered object is still registered; the fixture polls this to learn when
// background work has drained.
bool Renders() { return ThreadRenderedObjectManager::Instance()->HasAnyRegisteredObjects(); }

// A document of 500 x 1000 points in a window whose clip view is 800 x 600, without
// default databases; the open panels answer Cancel.
class DeveloperActions : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // Answers and shown panels left over from an earlier test would spoil the panel counts here,
    // so both are emptied before the window loads.
    ClearOpenPanelAnswers();
    TakeShownOpenPanels();
    fController.WindowDidLoad(Vector2(815, 615));
  }
  void TearDown() override {
    // The sweep is stopped first so that it starts no new maps; the loop then gives running
    // renders up to 2000 turns of 0.01 s, about 20 seconds, to finish before the window system and
    // the model go away.
    AutoTest::Stop(fModel);
    for (int i = 0; i < 2000 && Renders(); ++i) Platform::RunMainLoopFor(0.01);
    HeadlessUI::TearDown();
  }
  MyDocumentView& View() { return *fController.DocumentView(); }
  VrmDocumentView& Portable() { return *View().Cpp2().documentView; }
  Objects Children() const { return ChildrenOf(VrmDocumentUtils::GetEnclosingGroupOf(fModel)); }
  // Validation answers two things: the return value says whether the selector is known, the out
  // parameter whether its menu item is enabled. An unknown selector fails the test here instead of
  // passing for a disabled one.
  bool Enabled(const char* selector) {
    bool enabled = false;
    EXPECT_TRUE(ValidateDeveloperAction(View(), selector, enabled)) << selector;
    return enabled;
  }
  // Gives null for an item that is not a map, so callers can pick the maps out of mixed children.
  static std::shared_ptr<MapPageItemChurnDescriptor::Class> DescriptorOf(const std::shared_ptr<ModelObject>& o) {
    const auto map = std::dynamic_pointer_cast<MapPageItem>(o);
    return map ? map->GetChurnDescriptorPtr() : nullptr;
  }
  // Plays a whole sweep without a timer. The dialog steps are queued before the action because the
  // action itself brings up the dialog. Each heartbeat is followed by a wait for rendering to
  // drain, and after 200 heartbeats an unfinished sweep fails the test. A cancelled dialog must
  // also end in the finished state.
  void RunSweep(const char* selector, std::vector<Platform::DialogStep> steps) {
    Platform::QueueDialogSteps(steps);
    EXPECT_TRUE(PerformDeveloperAction(View(), selector));
    for (int i = 0; i < 200 && !AutoTest::Finished(); ++i) {
      AutoTest::Heartbeat();
      for (int j = 0; j < 2000 && Renders(); ++j) Platform::RunMainLoopFor(0.01);
    }
    EXPECT_TRUE(AutoTest::Finished());
  }

  // Member order matters from here on: the databases are emptied before the model is made, the
  // document is built from the model and the controller from the document's address. Destruction
  // runs the other way round.
  ScopedEmptyDefaultDatabases fNoDatabases;
  std::shared_ptr<Model> fModel = [] {
    auto model = VrmDocumentUtils::MakeNewDocument(Vector2(500, 1000));
    EXPECT_TRUE(DocumentController(model).DoDocumentSize(Vector2(500, 1000)));
    // Sizing the document goes through the controller, so the history is cleared afterwards; a
    // later CanUndo then speaks only of what the test did.
    model->GetTransactionManager()->ClearUndoRedoHistory();
    return model;
  }();
  ShownModel fDocument{fModel, UTF8String("Test"), Vector2(612, 792), Vector2(540, 720), Vector2(36, 36)};
  MyWindowController fController{&fDocument};
};

TEST(DeveloperTestMaps, ThirtySixActionsOverEighteenRegisteredSettings) {
  const auto& maps = DeveloperTestMaps();
  ASSERT_EQ(maps.size(), 36u);
  std::set<std::string> selectors;
  // The table is two halves of 18 in the same order: row 0 and row 18 share projection and variant
  // and differ in kind, 2 against 1.
  for (std::size_t i = 0; i < maps.size(); ++i) {
    selectors.insert(maps[i].selector);
    EXPECT_TRUE(GetProjectionByName(UTF8String(maps[i].projection))) << maps[i].projection;
    EXPECT_EQ(maps[i].kind, i < 18 ? 2u : 1u) << maps[i].selector;
    if (i < 18) {  // the second half repeats the first as reprojections
      EXPECT_STREQ(maps[i].projection, maps[i + 18].projection);
      EXPECT_EQ(maps[i].variant, maps[i + 18].variant);
    }
  }
  // A set drops duplicates, so 36 entries prove that no two rows share a selector.
  EXPECT_EQ(selectors.size(), 36u);
  EXPECT_EQ(FindDeveloperTestMap("frobnicate:"), nullptr);
}

TEST_F(DeveloperActions, ValidationEnablesAllButJoinAndGenerateInfosWithNothingSelected) {
  std::vector<std::string> selectors = {"addAllMaps:", "addAllReprojections:", "addAllDistortions:",
                                        "addTestPageItems:", "importDatabaseForEdit:", "toggleClosedPathVisibility:",
                                        "exportModifiedDatabase:", "placeTestVectorItem:", "persistHistory:"};
  for (const auto& map : DeveloperTestMaps()) selectors.push_back(map.selector);
  for (const auto& selector : selectors) EXPECT_TRUE(Enabled(selector.c_str())) << selector;
  EXPECT_FALSE(Enabled("joinSelectedPaths:"));
  EXPECT_FALSE(Enabled("generateInfos:"));  // neither information-page setting is on

  // For a selector that is no developer action both calls return false, which is how a caller can
  // tell "not mine" from "disabled".
  bool enabled = true;
  EXPECT_FALSE(ValidateDeveloperAction(View(), "tissot:", enabled));
  EXPECT_FALSE(PerformDeveloperAction(View(), "tissot:"));

  // Join follows the selection: one segment, not another kind of item.
  InTransaction(fModel, [&] {
    const DBSegment a{CompactSphere(Spherical(0, 0, 0)), 0, 0}, b{CompactSphere(Spherical(0, 0.01, 0)), 0, 0};
    ImportSegmentIntoModel(fModel, StyleHierarchy::Path("Coverage/Test"), {a, b});
  });
  // Read before the next item is added, while the imported segment is the last child.
  const auto segment = Children().back();
  const auto other = AddTestItems(fModel, VrmDocumentUtils::GetEnclosingGroupOf(fModel), {Rect2(0, 0, 9, 9)}).front();
  Portable().Select(segment);
  EXPECT_TRUE(Enabled("joinSelectedPaths:"));
  // Clearing first leaves the other item as the whole selection, so the segment cannot be what
  // decides the answer.
  Portable().DeselectAll();
  Portable().Select(other);
  EXPECT_FALSE(Enabled("joinSelectedPaths:"));
}

TEST_F(DeveloperActions, TestMapActionPlacesItsProjectionAloneSelected) {
  // An older item is selected beforehand, so the selection check in the loop also proves that the
  // action replaces the selection and does not add to it.
  const auto old = AddTestItems(fModel, VrmDocumentUtils::GetEnclosingGroupOf(fModel), {Rect2(0, 0, 9, 9)}).front();
  Portable().Select(old);
  const struct {
    const char* selector;
    MapPageItemChurnDescriptor::DescriptorKind kind;
    const char* projection;
    unsigned variant;
    bool fromMenu;  // through the view's menu table
  } cases[] = {{"mercatorDistortion1:", MapPageItemChurnDescriptor::kDistortionMap, "Mercator", 1, false},
               {"mercatorReprojection:", MapPageItemChurnDescriptor::kRasterReprojection, "Gauss conformal", 0, true}};
  for (const auto& c : cases) {
    // Both entry points must lead to the same result: the first case calls the developer table
    // directly, the second goes through the view's general menu actions.
    EXPECT_TRUE(c.fromMenu ? PerformDocumentViewAction(View(), c.selector) : PerformDeveloperAction(View(), c.selector));
    const Objects children = Children();
    // A newly placed map is expected at the front of the children, ahead of the older item.
    const auto descriptor = DescriptorOf(children.front());
    ASSERT_TRUE(descriptor) << c.selector;
    EXPECT_EQ(descriptor->Kind(), c.kind);
    EXPECT_EQ(descriptor->name.Units(), c.projection);
    EXPECT_EQ(descriptor->testMapVariant, c.variant);
    EXPECT_EQ(Portable().GetSelection(), Objects{children.front()}) << c.selector;
    // Waiting here keeps one case's rendering from running into the next.
    EXPECT_TRUE(WaitUntilRendered(*std::dynamic_pointer_cast<MapPageItem>(children.front())->Churn()));
  }
  // The older item plus one map per case: 1 + 2 = 3.
  EXPECT_EQ(Children().size(), 3u);
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(DeveloperActions, AddAllMapsAsksOnceAndPlacesBothKindsPerProjection) {
  // Cancelling shows the one dialog and places nothing. Taking the dialogs empties the list, so
  // the second run can again expect exactly one.
  RunSweep("addAllMaps:", {DialogStep::Cancel()});
  EXPECT_EQ(Platform::TakeShownDialogs().size(), 1u);
  EXPECT_TRUE(Children().empty());

  // A last index of 1 keeps the sweep to a single projection, which yields two maps, one of each
  // kind.
  RunSweep("addAllMaps:", {DialogStep::Type(UTF8String("Last test index"), UTF8String("1")), DialogStep::Okay()});
  const auto dialogs = Platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title.Units(), "AutoTest");
  std::vector<MapPageItemChurnDescriptor::DescriptorKind> kinds;
  for (const auto& child : Children())
    if (const auto descriptor = DescriptorOf(child)) kinds.push_back(descriptor->Kind());
  // Sorted because the test is about which kinds were placed, not about their order among the
  // children.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<MapPageItemChurnDescriptor::DescriptorKind>{
                       MapPageItemChurnDescriptor::kRasterReprojection, MapPageItemChurnDescriptor::kDistortionMap}));
}

TEST_F(DeveloperActions, PanelsAskForTheirFilesAndACancelledImportStillFits) {
  const double s = FrameworkUtils::GetWorkingScreenScaledPixelsPerPoint();
  const ViewRect clip = fController.ScrollView()->ContentView().Bounds();
  EXPECT_TRUE(PerformDeveloperAction(View(), "importDatabaseForEdit:"));
  // The expected zoom fits the whole page into the clip view, so the tighter side decides. With a
  // scale of 1 that is min(800 / 500, 600 / 1000) = min(1.6, 0.6) = 0.6. The fit is made although
  // the panel was cancelled.
  EXPECT_DOUBLE_EQ(View().ZoomFactor(), std::min(clip.width / (500 * s), clip.height / (1000 * s)));
  EXPECT_TRUE(PerformDeveloperAction(View(), "placeTestVectorItem:"));
  const std::vector<ShownOpenPanel> panels = TakeShownOpenPanels();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0].request.title.Units(), "Import Database For Edit");
  EXPECT_EQ(panels[0].request.message.Units(), "Select a vector database support by Varmolt:");
  EXPECT_TRUE(panels[0].request.allowedTypes.empty());
  EXPECT_EQ(panels[1].request.title.Units(), "Place TestVectorItem");
  EXPECT_EQ(panels[1].request.message.Units(), "Select an AI out of Varmolt 2 to place into the document:");
  EXPECT_EQ(panels[1].request.allowedTypes, (std::vector<UTF8String>{UTF8String("ai"), UTF8String("ps")}));
  // Two cancelled panels must leave neither items nor an undo step behind.
  EXPECT_TRUE(Children().empty());
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());

  // A path given stands for the panel's answer; the action's failure is posted.
  EXPECT_TRUE(PerformDeveloperAction(View(), "importDatabaseForEdit:", UTF8String("/nonexistent/db.unknown")));
  EXPECT_TRUE(TakeShownOpenPanels().empty());
  EXPECT_EQ(TakePosted().size(), 1u);
}

TEST_F(DeveloperActions, TestPageItemsAndThePersistHistoryReachTheViewsDocument) {
  EXPECT_TRUE(PerformDeveloperAction(View(), "addTestPageItems:"));
  EXPECT_EQ(Children().size(), 21u);
  EXPECT_TRUE(Portable().GetSelection().empty());

  // The slot is a reference into services shared by the whole program, and the replacement
  // captures a local string by reference. It must be put back before this test returns, or a later
  // call would write to a dead variable.
  auto& slot = FrameworkServices::Get().runCreditsDialogWithAbsolutePath;
  const auto saved = slot;
  std::string title;
  slot = [&](const UTF8String&, const UTF8String& shown) { title = shown.Units(); };
  EXPECT_TRUE(PerformDeveloperAction(View(), "persistHistory:"));
  slot = saved;
  EXPECT_EQ(title, "Persist History");
  EXPECT_TRUE(TakePosted().empty());
}

}  // namespace
