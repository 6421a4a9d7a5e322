// The document window view's menu actions: validation, the state menus' marks, the
// routing of the visible-rectangle, placed-image and portable-menu commands, and the
// key window's view as the first responder of the application controller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppController.h"
#include "HeadlessFixture.h"
#include "DocumentController.h"
#include "DocumentViewActionGroups.h"
#include "LuaScripting.h"
#include "Framework/FakeMapFixtures.h"
#include "Interruption.h"
#include "MyDocument.h"
#include "MyDocumentView.h"
#include "MyDocumentViewActions.h"
#include "MyWindowController.h"
#include "OpenPanel.h"
#include "PendingMessages.h"
#include "PlacedImage.h"
#include "Framework/PlacedImageFixtures.h"
#include "Framework/platform/ShownModelFixture.h"
#include "ProjectionMenus.h"
#include "ProjectionParameters.h"
#include "ScopedEnv.h"
#include "ScriptMenu.h"
#include "SpecialFolders.h"
#include "ThreadStuff.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

using namespace Platform;
namespace K = MapSettings;
typedef CoreUI::MenuItemState S;
typedef std::shared_ptr<const IInterruption::Base> InterruptionPtr;

using WindowTestFixtures::ShownModel;

// A map whose size follows its nominal scale, its top-left corner kept.
class ScalingMap : public FakeMap {
 public:
  // The old scale is read from fValues, so the rectangle has to change before FakeMap::Set stores
  // the new one; afterwards the ratio would be 1. The map must already hold a nominal scale, or
  // at() throws.
  void Set(const MapSettings::Settings& settings) override {
    const auto scale = settings.find(K::NominalScale);
    if (scale != settings.end()) {
      // New scale over old: going from 1.0 to 5.005 turns a map of 100 x 10 into one of 500.5 x
      // 50.05.
      const double k = boost::any_cast<double>(scale->second) / boost::any_cast<double>(fValues.at(K::NominalScale));
      fRect = Rect2(fRect.x0, fRect.y0, fRect.x0 + k * fRect.Width(), fRect.y0 + k * fRect.Height());
    }
    FakeMap::Set(settings);
  }
};

using WindowTestFixtures::NewDocument;

// A document window on an in-memory model, with the main menu bar loaded. Tests send actions by
// name through Run, and read the results from the model, from the menu items and from the messages
// TakePosted returns.
class DocumentViewActions : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    fController = std::make_unique<AppController>();
    fController->AwakeFromNib(LoadMainMenuBar(), nullptr);
    // A 500.5 x 1000 page in a clip view of 800 x 600.
    fWindow = std::make_unique<MyWindowController>(&fDocument);
    fWindow->WindowDidLoad(Vector2(815, 615));
    // Start with nothing to undo and no message waiting, so that what CanUndo and TakePosted
    // report later comes from the test itself.
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    TakePosted();
  }
  // The window goes before the controller, and both before the base fixture takes down what they
  // were built on.
  void TearDown() override {
    fWindow.reset();
    fController.reset();
    HeadlessUI::TearDown();
  }

  MyDocumentView& View() { return *fWindow->DocumentView(); }
  VrmDocumentView& Doc() { return *View().Cpp2().documentView; }
  // The menu bar's item that sends the action.
  void* Item(const std::string& action) const {
    // A linear search of the recorded item and action pairs; the first item that sends the action
    // wins.
    for (const auto& [item, sent] : fController->Menus().actions)
      if (sent == action) return item;
    ADD_FAILURE() << "no item sends " << action;
    return nullptr;
  }
  S State(const std::string& action) const { return MenuItemOf(Item(action)).state; }
  // Passes the menu item along, so validation can also set its mark. Tests of the toggles rely on
  // this and call Enabled before State.
  bool Enabled(const std::string& action) { return ValidateDocumentViewMenuItem(View(), action, Item(action)); }
  // Expects the action to be answered, not to have had an effect: an action that throws or finds
  // nothing to do counts as answered too.
  void Run(const std::string& action, void* sender = nullptr) {
    EXPECT_TRUE(PerformDocumentViewAction(View(), action, sender)) << action;
  }

  // Puts a map at the front of the child list, forgets the undo step this made, and adds the map
  // to the selection. Earlier maps stay selected, so two calls in a row leave two selected maps;
  // call DeselectAll first to work with one.
  template <class Map = FakeMap>
  std::shared_ptr<Map> AddMap(const MapSettings::Settings& values, const Rect2& rect = Rect2(100, 100, 200, 150)) {
    auto map = MakeObject<Map>(fModel);
    // Fields are filled directly and not through Set, so fSets stays empty until a command changes
    // the map.
    map->fRect = rect;
    map->fValues = values;
    InTransaction(fModel, [&] { map->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0); });
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    Doc().Select(map);
    return map;
  }
  bool CanUndo() const { return fModel->GetTransactionManager()->CanUndo(); }
  std::size_t Items() const {
    VrmViewBase::Objects children;
    VrmDocumentUtils::GetEnclosingGroupOf(fModel)->GetAllChildren(children);
    return children.size();
  }

  std::unique_ptr<AppController> fController;
  // Declared before fDocument, whose initializer uses it, and before fWindow, which points to
  // fDocument. Members are destroyed in reverse order, so the window never outlives its document
  // or model.
  std::shared_ptr<Model> fModel = NewDocument(Vector2(500.5, 1000));
  ShownModel fDocument{fModel, UTF8String("Atlas")};
  std::unique_ptr<MyWindowController> fWindow;
};

TEST_F(DocumentViewActions, NothingSelectedLeavesOnlyTheDocumentCommands) {
  // Expected answers on an empty page: commands that need a selection, an undo step or a filled
  // clipboard are off, and those that act on the page, the view or a new object are on.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"cut:", false},         {"copy:", false},
      {"delete:", false},      {"group:", false},
      {"undo:", false},        {"paste:", false},
      {"nominalScale:", false}, {"changeProjection:", false},
      {"resetProjection:", false}, {"blend:", false},
      {"datum:", false},       {"addLayerToPlacedImage:", false},
      {"tissot:", false},      {"draftQuality:", false},
      {"finalQuality:", false}, {"generalizeVectorsNone:", false},
      {"generalizeVectorsBezier:", false}, {"noneInterruptions:", false},
      {"philbrickInterruptions:", false}, {"actualPixelsOfSelectedObject:", false},
      {"selectAll:", true},    {"deselectAll:", true},
      {"newMap:", true},       {"exportDocument:", true},
      {"placeImage:", true},   {"documentLayout:", true},
      {"fitInWindow:", true},  {"actualSize:", true},
      {"zoomIn:", true},       {"zoomOut:", true},
  };
  for (const auto& [action, enabled] : cases) EXPECT_EQ(Enabled(action), enabled) << action;
  EXPECT_TRUE(ValidateDocumentViewMenuItem(View(), "coreUIMenuItemAction:"));
  // A name nobody knows still validates as enabled, although performing it reports that it was not
  // answered.
  EXPECT_TRUE(ValidateDocumentViewMenuItem(View(), "noSuchAction:"));

  // The clipboard holds copied objects: Paste stays enabled after the selection goes.
  auto item = MakeObject<TestItem>(fModel);
  item->fRect = Rect2(10, 10, 20, 20);
  InTransaction(fModel, [&] { item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0); });
  Doc().Select(item);
  EXPECT_TRUE(Enabled("copy:"));
  // Copy fills the clipboard; the selection is then dropped, so Cut goes off while Paste has
  // something to work with.
  Run("copy:");
  Run("deselectAll:");
  EXPECT_FALSE(Enabled("cut:"));
  EXPECT_TRUE(Enabled("paste:"));
  EXPECT_TRUE(TakePosted().empty());
}

// Every command of the view's groups: named once, with its validation and its command,
// on a menu item whose validation is the command's, and reached by the view's pair of
// that name, in states that tell the validations apart.
TEST_F(DocumentViewActions, EveryGroupCommandIsNamedOnceAndReachedByTheViewsPair) {
  // Pointers to the view's member functions: first the query, then the command. Calling one needs
  // an object, as in (view.*pair.first)().
  typedef VrmDocumentView V;
  typedef std::pair<bool (V::*)() const, void (V::*)()> Pair;
  // Written out by hand and not derived from the groups, so that a row missing on either side
  // shows up. A new command needs an entry here as well as in its group.
  const std::map<std::string, Pair> pairs = {
      {"undo:", {&V::CanUndoAction, &V::UndoAction}},
      {"redo:", {&V::CanRedoAction, &V::RedoAction}},
      {"cut:", {&V::CanCutAction, &V::CutAction}},
      {"copy:", {&V::CanCopyAction, &V::CopyAction}},
      {"paste:", {&V::CanPasteAction, &V::PasteAction}},
      {"delete:", {&V::CanDeleteAction, &V::DeleteAction}},
      {"selectAll:", {&V::CanSelectAllAction, &V::SelectAllAction}},
      {"deselectAll:", {&V::CanDeselectAllAction, &V::DeselectAllAction}},
      {"bringToFront:", {&V::CanBringToFrontAction, &V::BringToFrontAction}},
      {"sendToBack:", {&V::CanSendToBackAction, &V::SendToBackAction}},
      {"bringForward:", {&V::CanBringForwardAction, &V::BringForwardAction}},
      {"sendBackward:", {&V::CanSendBackwardAction, &V::SendBackwardAction}},
      {"group:", {&V::CanGroupAction, &V::GroupAction}},
      {"ungroup:", {&V::CanUngroupAction, &V::UngroupAction}},
      {"alignMultiple:", {&V::CanAlignMultipleAction, &V::AlignMultipleAction}},
      {"sizeDocumentToContent:", {&V::CanSizeDocumentToContentAction, &V::SizeDocumentToContentAction}},
      {"setPlacedImageResolution:", {&V::CanSetPlacedImageResolutionAction, &V::SetPlacedImageResolutionAction}},
      {"resetProjection:", {&V::CanResetProjectionAction, &V::ResetProjectionAction}},
      {"nominalScale:", {&V::CanNominalScaleAction, &V::NominalScaleAction}},
      {"mapSize:", {&V::CanMapSizeAction, &V::MapSizeAction}},
      {"stretchFactor:", {&V::CanStretchFactorAction, &V::StretchFactorAction}},
      {"projectPoint:", {&V::CanProjectPointAction, &V::ProjectPointAction}},
      {"undistortedLocation:", {&V::CanUndistortedLocationAction, &V::UndistortedLocationAction}},
      {"projectionCenter:", {&V::CanProjectionCenterAction, &V::ProjectionCenterAction}},
      {"copyAttributes:", {&V::CanCopyAttributesAction, &V::CopyAttributesAction}},
      {"pasteAttributes:", {&V::CanPasteAttributesAction, &V::PasteAttributesAction}},
      {"boundaries:", {&V::CanBoundariesAction, &V::BoundariesAction}},
      {"graticule:", {&V::CanGraticuleAction, &V::GraticuleAction}},
      {"lineStyles:", {&V::CanLineStylesAction, &V::LineStylesAction}},
      {"datum:", {&V::CanDatumAction, &V::DatumAction}},
      {"databases:", {&V::CanDatabasesAction, &V::DatabasesAction}},
      {"generalizationLevel:", {&V::CanGeneralizationLevelAction, &V::GeneralizationLevelAction}},
      {"parameters:", {&V::CanParametersAction, &V::ParametersAction}},
      {"changeProjection:", {&V::CanChangeProjectionAction, &V::ChangeProjectionAction}},
      {"distortionVisualization:", {&V::CanDistortionVisualizationAction, &V::DistortionVisualizationAction}},
      {"blend:", {&V::CanBlendAction, &V::BlendAction}},
      {"exportAnimationFrames:", {&V::CanExportAnimationFramesAction, &V::ExportAnimationFramesAction}},
      {"cancelDrawing:", {&V::CanCancelDrawingAction, &V::CancelDrawingAction}},
      {"redraw:", {&V::CanRedrawAction, &V::RedrawAction}},
  };
  std::set<std::string> named;
  for (const ViewActions::Group& group : ViewActions::Groups())
    for (const ViewActions::Action& action : group.actions) {
      // insert reports false in second when the name is already there, which is how a command
      // listed in two groups is caught.
      EXPECT_TRUE(named.insert(action.name).second) << action.name << " in two rows";
      EXPECT_TRUE(action.can && action.run) << action.name;
      EXPECT_TRUE(pairs.count(action.name)) << action.name << " has no pair in the view";
      EXPECT_TRUE(Item(action.name)) << action.name;
    }
  // The loop above finds rows without a pair; this one finds pairs without a row. Together they
  // make the two sets of names equal.
  for (const auto& [name, pair] : pairs) EXPECT_TRUE(named.count(name)) << name << " is in no group";

  // Compares three answers for each command in the present state: the group row's query, the
  // validation through the menu item, and the view's own member function. The state's name goes
  // into the failure message.
  const auto checkState = [&](const char* state) {
    for (const ViewActions::Group& group : ViewActions::Groups())
      for (const ViewActions::Action& action : group.actions) {
        const bool can = action.can(Doc());
        EXPECT_EQ(Enabled(action.name), can) << action.name << ", " << state;
        const auto pair = pairs.find(action.name);
        // A missing pair has been reported above; skip it here so that end() is not dereferenced.
        if (pair != pairs.end()) {
          EXPECT_EQ((Doc().*pair->second.first)(), can) << action.name << ", " << state;
        }
      }
  };
  checkState("nothing selected");
  // A null parameter array is still a value of the right type, so the key is present with nothing
  // in it.
  const MapSettings::Settings values = {{K::ProjectionParameters, std::shared_ptr<const ProjectionParameterArray>()},
                                        {K::RenderQuality, static_cast<unsigned short>(0)}};
  const auto left = AddMap(values, Rect2(10, 10, 60, 60));
  checkState("one map");
  const auto right = AddMap(values, Rect2(100, 10, 150, 60));
  // AddMap has just selected the right map; the left one joins it, which gives Group two objects.
  Doc().Select(left);
  checkState("two maps");
  // Both AddMap calls cleared the history, so the group is the one step to undo, and undoing it is
  // what makes Redo available.
  Run("group:");
  checkState("a group, undo possible");
  Run("undo:");
  checkState("redo possible");
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(DocumentViewActions, ZoomItemsStopAtTheEndsOfTheSteps) {
  // 40 and 0.05 are the ends of the zoom range: at each end the item that would go further is off
  // and the other stays on.
  View().SetZoomFactor(40);
  EXPECT_FALSE(Enabled("zoomIn:"));
  EXPECT_TRUE(Enabled("zoomOut:"));
  View().SetZoomFactor(0.05);
  EXPECT_TRUE(Enabled("zoomIn:"));
  EXPECT_FALSE(Enabled("zoomOut:"));
}

TEST_F(DocumentViewActions, RulersAndPageBoundariesCarryTheViewsFlags) {
  for (const char* action : {"rulers:", "pageBoundaries:"}) {
    // Reads the view afresh on each call, so it gives the flag as it stands before and after the
    // action.
    const auto flag = [&] {
      return std::string(action) == "rulers:" ? View().HasRulers() : View().DrawingPageBoundaries();
    };
    // The first round checks one value of the flag and the second the other; the second also puts
    // the flag back where it was.
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(Enabled(action));
      EXPECT_EQ(State(action), flag() ? S::kOn : S::kOff) << action;
      const bool before = flag();
      Run(action);
      EXPECT_NE(flag(), before) << action;
    }
  }
}

TEST_F(DocumentViewActions, TablesAddedLaterAnswerOnlyWhatTheViewDoesNot) {
  // Static, so that the lambdas can count without capturing anything.
  static int runs = 0;
  static DocumentViewActionsRegistration added({
      {"cut:", [](MyDocumentView&, void*) { ++runs; }, [](MyDocumentView&, void*) { return true; }},
      {"probeActionThatThrows:", [](MyDocumentView&, void*) { throw std::runtime_error("the probe failed"); },
       [](MyDocumentView&, void*) -> bool { throw std::runtime_error("the probe cannot tell"); }},
      {"probeActionCancelled:", [](MyDocumentView&, void*) { throw cancel_exception(); }, nullptr},
      {"joinSelectedPaths:", [](MyDocumentView&, void*) { ++runs; }, nullptr},
  });
  // The view validates a developer command that a later table runs: no segments selected.
  ASSERT_TRUE(FindDocumentViewAction("joinSelectedPaths:"));
  // The added row has no query of its own, which would otherwise leave the item enabled; the
  // answer comes from the view.
  EXPECT_FALSE(ValidateDocumentViewMenuItem(View(), "joinSelectedPaths:"));
  EXPECT_FALSE(Enabled("cut:"));  // the view's own row decides
  // The counter outlives the test body, so a repeated run in the same process must start it again
  // at zero.
  runs = 0;
  // The view's row answers first, with nothing to cut, so the action counts as performed while the
  // added row's counter stays at 0.
  Run("cut:");
  EXPECT_EQ(runs, 0);

  // A throwing query disables its item and is posted; so is a throwing action, not a cancelled one.
  EXPECT_FALSE(ValidateDocumentViewMenuItem(View(), "probeActionThatThrows:"));
  // TakePosted also empties the list, so each check sees just the messages since the one before
  // it.
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"the probe cannot tell"});
  Run("probeActionThatThrows:");
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"the probe failed"});
  Run("probeActionCancelled:");
  EXPECT_TRUE(TakePosted().empty());
  EXPECT_FALSE(PerformDocumentViewAction(View(), "noSuchAction:"));
}

TEST_F(DocumentViewActions, StateMenusShowTheSelectedMaps) {
  // Draft and final: both mixed, proof off.
  AddMap({{K::RenderQuality, static_cast<unsigned short>(0)}});
  // final is a keyword only in certain places, such as after a class name, and is an ordinary
  // variable name here.
  const auto final = AddMap({{K::RenderQuality, static_cast<unsigned short>(2)}});
  // Marks change when the menu's update action runs, not when the selection does, so each change
  // of selection or values below is followed by another update.
  Run("updateMapQualityMenuItems:");
  EXPECT_EQ(State("draftQuality:"), S::kMixed);
  EXPECT_EQ(State("proofQuality:"), S::kOff);
  EXPECT_EQ(State("finalQuality:"), S::kMixed);
  EXPECT_TRUE(Enabled("proofQuality:"));
  Doc().DeselectAll();
  Doc().Select(final);
  Run("updateMapQualityMenuItems:");
  EXPECT_EQ(State("draftQuality:"), S::kOff);
  EXPECT_EQ(State("finalQuality:"), S::kOn);
  Run("proofQuality:");
  // any_cast needs the exact stored type. Quality is kept as unsigned short, which is why the test
  // values are cast: a plain int would throw here.
  EXPECT_EQ(boost::any_cast<unsigned short>(final->fValues.at(K::RenderQuality)), 1u);
  Doc().DeselectAll();

  // One map with Tissot indicatrices and one without: mixed; choosing turns both on.
  const auto with = AddMap({{K::TissotIndicatrices, static_cast<unsigned short>(1)}});
  const auto without = AddMap({{K::TissotIndicatrices, static_cast<unsigned short>(0)}});
  Doc().Select(with);
  Run("updateTissotMenuItem:");
  EXPECT_EQ(State("tissot:"), S::kMixed);
  // From a mixed state the toggle turns the setting on for both maps; it does not flip each one,
  // which would leave them mixed.
  Run("tissot:");
  for (const auto& map : {with, without})
    EXPECT_EQ(boost::any_cast<unsigned short>(map->fValues.at(K::TissotIndicatrices)), 1u);
  Run("updateTissotMenuItem:");
  EXPECT_EQ(State("tissot:"), S::kOn);
  Doc().DeselectAll();

  // All Goode oceanic: only that item on; with an uninterrupted map None and Goode oceanic mixed.
  const auto goode = [] {
    // Wrapped in the pointer-to-const type because the stored type must match exactly. Each call
    // builds a new object, so two Goode oceanic maps share a mark only if styles are compared and
    // not pointers.
    return InterruptionPtr(IInterruption::Construct(IInterruption::Styles::GoodeOceanic, 0, false));
  };
  AddMap({{K::Interruptions, goode()}});
  const auto second = AddMap({{K::Interruptions, goode()}});
  const char* const interruptions[] = {"noneInterruptions:",     "boggsInterruptions:",  "goodeContinentalInterruptions:",
                                       "goodeOceanicInterruptions:", "goresInterruptions:", "hemisphericInterruptions:",
                                       "mcBrydeInterruptions:",  "rosetteInterruptions:", "segmentedInterruptions:",
                                       "sinoidalInterruptions:", "philbrickInterruptions:"};
  Run("updateInterruptionsMenuItems:");
  for (const char* action : interruptions)
    EXPECT_EQ(State(action), std::string(action) == "goodeOceanicInterruptions:" ? S::kOn : S::kOff) << action;
  AddMap({{K::Interruptions, InterruptionPtr(IInterruption::Construct(IInterruption::Styles::None, 0, false))}});
  // Keeps a Goode oceanic map selected beside the uninterrupted one, so that two styles are
  // present and neither can be fully on.
  Doc().Select(second);
  Run("updateInterruptionsMenuItems:");
  for (const char* action : interruptions) {
    // Two of the styles are present in the selection, so their items are mixed; the others must be
    // off, not left over from the update before.
    const std::string a = action;
    EXPECT_EQ(State(action), a == "goodeOceanicInterruptions:" || a == "noneInterruptions:" ? S::kMixed : S::kOff)
        << action;
  }
  Doc().DeselectAll();

  // Two kinds of generalisation, the Bezier switch on for both, then for one.
  AddMap({{K::GeneralizationKind, Generalization::kDouglasPeucker}, {K::GeneralizeVectors, true}});
  const auto vw = AddMap({{K::GeneralizationKind, Generalization::kVisvalingamWhyatt}, {K::GeneralizeVectors, true}});
  Run("updateGeneralizeVectorsMenuItem:");
  EXPECT_EQ(State("generalizeVectorsNone:"), S::kOff);
  EXPECT_EQ(State("generalizeVectorsDouglasPeucker:"), S::kMixed);
  EXPECT_EQ(State("generalizeVectorsVW:"), S::kMixed);
  EXPECT_EQ(State("generalizeVectorsBezier:"), S::kOn);
  // Written straight into the map, past Set and the undo history; the next update has to read the
  // map again to notice.
  vw->fValues[K::GeneralizeVectors] = false;
  Run("updateGeneralizeVectorsMenuItem:");
  EXPECT_EQ(State("generalizeVectorsBezier:"), S::kMixed);
  Run("generalizeVectorsNone:");
  // Choosing a kind replaces it in the selected maps, here Visvalingam-Whyatt by none.
  EXPECT_EQ(boost::any_cast<Generalization::Kinds>(vw->fValues.at(K::GeneralizationKind)), Generalization::kNone);
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(DocumentViewActions, CheckStatesMapToThePlatformsAndMissingCountsAsOff) {
  EXPECT_EQ(PlatformMenuState(CoreUI::MenuItem::kOff), S::kOff);
  EXPECT_EQ(PlatformMenuState(CoreUI::MenuItem::kMixed), S::kMixed);
  EXPECT_EQ(PlatformMenuState(CoreUI::MenuItem::kOn), S::kOn);
  // A value that is none of the three states counts as off.
  EXPECT_EQ(PlatformMenuState(7), S::kOff);
  // The second form looks a key up in a table of states: key 4 is absent and gives off, while key
  // 3 holds 2 and gives on.
  EXPECT_EQ(PlatformMenuState({{3, 2}}, 4), S::kOff);
  EXPECT_EQ(PlatformMenuState({{3, 2}}, 3), S::kOn);
}

void ExpectRect(const Rect2& r, const Rect2& expected) {
  // Pairs each edge with its expected value; a failure prints the whole rectangle, since one wrong
  // edge says little alone. The tolerance takes up rounding in the scaled values.
  for (const auto& [got, want] : {std::pair{r.x0, expected.x0}, {r.y0, expected.y0}, {r.x1, expected.x1}, {r.y1, expected.y1}})
    EXPECT_NEAR(got, want, 1e-9) << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1;
}

TEST_F(DocumentViewActions, WindowCommandsUseTheVisiblePartOfThePage) {
  // The view covers the page rounded up to whole pixels: 501 wide for the 500.5 points.
  const ViewRect visible = View().VisibleRect();
  ASSERT_EQ(visible.x + visible.width, 501);
  // The window must show less than the page's height, or the window commands and the document
  // commands would have the same area to fit.
  ASSERT_LT(visible.height, 1000);
  // The visible part can start above the page, so its top is held at 0; the middle is halfway
  // between that and the lower edge.
  const double top = std::max(0.0, visible.y), middle = (top + visible.y + visible.height) / 2;
  const auto map = AddMap<ScalingMap>({{K::NominalScale, 1.0}}, Rect2(10, 700, 110, 710));
  // 100 x 10 into the 500.5 points of the page the window shows: 5.005 times as large.
  Run("scaleToWindow:");
  // The width sets the factor: a height of 10 becomes 50.05, which lies 25.025 to either side of
  // the middle. The width is that of the page, 500.5, and not the 501 pixels of the view.
  ExpectRect(map->fRect, Rect2(0, middle - 25.025, 500.5, middle + 25.025));
  Run("scaleToDocument:");
  // The map already fills the page's width, so only its place changes: the middle moves to 1000 /
  // 2 = 500.
  ExpectRect(map->fRect, Rect2(0, 500 - 25.025, 500.5, 500 + 25.025));
  // A smaller map of 20 x 10, placed off centre, shows that centring moves without scaling.
  map->fRect = Rect2(10, 700, 30, 710);
  Run("centerInWindow:");
  // The page's middle is at 500.5 / 2 = 250.25, so a width of 20 runs from 240.25 to 260.25.
  ExpectRect(map->fRect, Rect2(240.25, middle - 5, 260.25, middle + 5));
  Run("centerInDocument:");
  ExpectRect(map->fRect, Rect2(240.25, 495, 260.25, 505));
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(DocumentViewActions, PlacedImagesComeFromTheOpenPanel) {
  const std::string tiff = PlacedImageFixtures::GrayTIFF("documentviewactions.tif", 8, 6);
  const std::string layer = PlacedImageFixtures::GrayTIFF("documentviewactions-layer.tif", 8, 6);
  Run("placeImage:");  // unscripted: Cancel
  // Hands over the record of panels shown so far and empties it, so each later count covers one
  // command.
  auto panels = TakeShownOpenPanels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].request.title.Units(), "Place Image");
  EXPECT_EQ(panels[0].request.message.Units(), "Select a TIFF, JPEG, or Photoshop image to place:");
  EXPECT_EQ(panels[0].request.folder, File::GetSpecialFolder(File::kHomeFolder));
  EXPECT_EQ(panels[0].request.allowedTypes,
            (std::vector<UTF8String>{UTF8String("tiff"), UTF8String("jpeg"), UTF8String("psb"), UTF8String("psd")}));
  EXPECT_EQ(Items(), 0u);

  // The queued path is the answer the next panel gives; without one the panel is cancelled, as
  // above.
  QueueOpenPanelPath(tiff);
  Run("placeImage:");
  ASSERT_EQ(Items(), 1u);
  VrmViewBase::Objects children;
  VrmDocumentUtils::GetEnclosingGroupOf(fModel)->GetAllChildren(children);
  const auto image = std::dynamic_pointer_cast<PlacedImage>(children[0]);
  ASSERT_TRUE(image);
  // An image may have no loader set at all. Where it has one, let the loaders finish before the
  // undo history is cleared and the image used again.
  if (image->Churn()) PlacedImageFixtures::WaitForLoaders(*image->Churn());
  TakeShownOpenPanels();

  // Two selected objects: the panel shows, then nothing happens.
  fModel->GetTransactionManager()->ClearUndoRedoHistory();
  auto other = MakeObject<TestItem>(fModel);
  other->fRect = Rect2(10, 10, 20, 20);
  InTransaction(fModel, [&] { other->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0); });
  // Adding the second object made an undo step of its own; clear it so that CanUndo speaks for the
  // layer command alone.
  fModel->GetTransactionManager()->ClearUndoRedoHistory();
  Doc().Select(image);
  Doc().Select(other);
  QueueOpenPanelPath(tiff);
  Run("addLayerToPlacedImage:");
  panels = TakeShownOpenPanels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].request.message.Units(), "Select a TIFF, JPEG, or Photoshop image to add as a layer:");
  EXPECT_EQ(panels[0].request.allowedTypes, (std::vector<UTF8String>{UTF8String("tiff"), UTF8String("jpeg")}));
  // No undo step means that the document was left unchanged, although a file was chosen.
  EXPECT_FALSE(CanUndo());
  // One object that is no image: the controller refuses it.
  Doc().DeselectAll();
  Doc().Select(other);
  QueueOpenPanelPath(tiff);
  Run("addLayerToPlacedImage:");
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"Can only add layers to images."});
  // The image alone takes the layer, in one undo step.
  Doc().DeselectAll();
  Doc().Select(image);
  EXPECT_TRUE(Enabled("addLayerToPlacedImage:"));
  QueueOpenPanelPath(layer);
  Run("addLayerToPlacedImage:");
  // The history was last cleared before the refused attempts, and the first of them is shown above
  // to add nothing.
  EXPECT_TRUE(CanUndo());
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(DocumentViewActions, OpenPanelRefusesWhatItCouldNotChoose) {
  const std::string tiff = PlacedImageFixtures::GrayTIFF("documentviewactions-refused.tif", 4, 4);
  CoreUI::OpenPanelRequest request;
  request.title = "Place Image";
  request.allowedTypes = {UTF8String(kTIFFType), UTF8String(kJPEGType)};
  // Just the first answer is both an existing file and of an allowed type. The others are a
  // missing file with a fitting extension, a name without an extension, and an empty path.
  const std::vector<std::pair<std::string, bool>> cases = {
      {tiff, true}, {"/nonexistent/picture.tif", false}, {"/etc/hostname", false}, {"", false}};
  for (const auto& [answer, chosen] : cases) {
    QueueOpenPanelPath(answer);
    UTF8String path;
    EXPECT_EQ(RunOpenPanel(request, path), chosen) << answer;
    if (chosen) {
      EXPECT_EQ(path.Units(), answer);
    }
  }
  // The extension is compared without regard to case, and JPG counts as the JPEG type.
  EXPECT_TRUE(IsAllowedFileType(UTF8String("a/B.JPG"), request.allowedTypes));
  // The extension must belong to the last part of the path: here it is the folder's, and the file
  // b has none.
  EXPECT_FALSE(IsAllowedFileType(UTF8String("a.tif/b"), request.allowedTypes));
  // An empty list of types sets no limit.
  EXPECT_TRUE(IsAllowedFileType(UTF8String("any"), {}));
}

TEST_F(DocumentViewActions, ProjectionItemsChangeTheSelectedMapsOrNothing) {
  ProjectionMenus* menus = ProjectionMenus::Instance();
  ASSERT_TRUE(menus);
  void* mercator = nullptr;
  // A std::function, because the lambda calls itself and a plain lambda has no name inside its own
  // body. It walks submenus depth first and stops at the first match.
  std::function<void(void*)> find = [&](void* menu) {
    for (void* item : MenuItemHandles(menu)) {
      if (mercator) return;
      if (void* sub = MenuItemOf(item).submenu) find(sub);
      else if (menus->FullProjectionNameOfItem(item).Units() == "Mercator") mercator = item;
    }
  };
  for (void* item : fController->Menus().classMenuItems) find(MenuItemOf(item).submenu);
  ASSERT_TRUE(mercator);
  // Set explicitly, so that the result depends on the selection and not on a modifier left over
  // from elsewhere.
  menus->fModifierKeysDown = false;

  Run("coreUIMenuItemAction:", mercator);  // no selection, no modifier
  EXPECT_EQ(Items(), 0u);
  EXPECT_FALSE(CanUndo());
  const auto map = AddMap({{K::Projection, UTF8String("Sinusoidal")}});
  Run("coreUIMenuItemAction:", Item("cut:"));  // no portable menu's item
  // fSets is checked rather than the values: it would also show a Set that wrote the old
  // projection again.
  EXPECT_TRUE(map->fSets.empty());
  Run("coreUIMenuItemAction:", mercator);
  EXPECT_EQ(boost::any_cast<UTF8String>(map->fValues.at(K::Projection)).Units(), "Mercator");
  EXPECT_TRUE(TakePosted().empty());
}

// The key window's view through the application controller.
class KeyDocumentWindow : public HeadlessUI {
 protected:
  // Documents opened through the shared controller would outlive the test, so they are closed
  // first, while the application controller still exists.
  void TearDown() override {
    SharedDocumentController::Shared().CloseAll();
    fController.reset();
    HeadlessUI::TearDown();
  }
  // Called by each test and not by SetUp, because the scripts test must change its environment
  // before the controller starts.
  void Launch() {
    fController = std::make_unique<AppController>();
    fController->AwakeFromNib(LoadMainMenuBar(), nullptr);
    // Connects the application controller to the key window's view; the tests below depend on this
    // for actions and validation to reach a document.
    InstallDocumentViewResponder(*fController);
  }
  void* Item(const std::string& action) const {
    for (const auto& [item, sent] : fController->Menus().actions)
      if (sent == action) return item;
    return nullptr;
  }
  std::unique_ptr<AppController> fController;
};

TEST_F(KeyDocumentWindow, ActionsAndValidationGoToTheNewestWindow) {
  Launch();
  EXPECT_EQ(KeyDocumentView(), nullptr);
  EXPECT_FALSE(SendActionToKeyDocumentView("selectAll:"));
  // The same item is checked again below with a window open. There the view answers, and with
  // nothing selected Cut goes off.
  EXPECT_TRUE(fController->ValidateMenuItem("cut:", Item("cut:")));  // no window: the controller's answer

  const auto document = SharedDocumentController::Shared().OpenUntitledDocument(true);
  ASSERT_TRUE(document);
  MyDocumentView* first = KeyDocumentView();
  ASSERT_TRUE(first);
  EXPECT_FALSE(fController->ValidateMenuItem("cut:", Item("cut:")));
  EXPECT_TRUE(fController->ValidateMenuItem("aboutVarmolt:", Item("aboutVarmolt:")));
  EXPECT_FALSE(SendActionToKeyDocumentView("aboutVarmolt:"));  // the view does not answer it

  // Opening the View menu sets the Rulers mark from the key view; its action reaches it.
  CoreUI::GetBackend().SetMenuItemState(Item("rulers:"), S::kMixed);
  // The mark was set to mixed, which neither value of the flag gives, so the check below passes
  // only if validation wrote the mark.
  EXPECT_TRUE(fController->ValidateMenuItem("rulers:", Item("rulers:")));
  EXPECT_EQ(MenuItemOf(Item("rulers:")).state, first->HasRulers() ? S::kOn : S::kOff);
  const bool rulers = first->HasRulers();
  fController->SendAction("rulers:");
  EXPECT_NE(first->HasRulers(), rulers);
  fController->SendAction("rulers:");  // the toggle is also the application's default: put it back
  EXPECT_EQ(first->HasRulers(), rulers);

  // A state menu opening reaches the view's update instead of the fallback's.
  auto map = MakeObject<FakeMap>(document->GetModel());
  map->fRect = Rect2(10, 10, 20, 20);
  map->fValues[K::TissotIndicatrices] = static_cast<unsigned short>(1);
  InTransaction(document->GetModel(),
                [&] { map->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(document->GetModel()), 0); });
  first->Cpp2().documentView->Select(map);
  // Sent by name through the controller, as the menu would do; the mark can come on only from the
  // map selected in the key view.
  fController->SendAction("updateTissotMenuItem:");
  EXPECT_EQ(MenuItemOf(fController->Menus().tissotMenuItem).state, S::kOn);

  // A second view of the same document becomes the key one. Closing the document takes both views
  // away, so first must not be used after that.
  document->NewView();
  EXPECT_NE(KeyDocumentView(), first);
  document->Close();
  EXPECT_EQ(KeyDocumentView(), nullptr);
  fController->SendAction("updateTissotMenuItem:");
  // Without a view the controller's own update runs and clears the mark the view had set.
  EXPECT_EQ(MenuItemOf(fController->Menus().tissotMenuItem).state, S::kOff);
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(KeyDocumentWindow, ScriptsItemsRunOnTheKeyWindowsDocument) {
  // The process id in the name keeps test processes that run side by side out of each other's
  // folders.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("documentviewactions-" + std::to_string(getpid()));
  std::filesystem::create_directories(data / "Orvelstrande/Scripts");
  // The stream is a temporary and closes at the end of this statement, so the script is complete
  // on disk before the menu looks for it.
  std::ofstream(data / "Orvelstrande/Scripts/viewlabel.lua") << "document.get():place_label('x')";
  {
    // Has to be set before Launch so that the scripts are looked up in the temporary folder; it
    // lasts to the end of this block.
    ScopedEnv home("XDG_DATA_HOME", data.c_str());
    Launch();
    const auto other = SharedDocumentController::Shared().OpenUntitledDocument(true);
    const auto key = SharedDocumentController::Shared().OpenUntitledDocument(true);
    ASSERT_TRUE(other && key);
    // The script menu is filled when it is about to open, so ask for that before searching it for
    // the script's item.
    fController->MenuNeedsUpdate(fController->Menus().scriptMenu);
    void* item = nullptr;
    for (void* each : MenuItemHandles(fController->Menus().scriptMenu))
      if (MenuItemOf(each).title.Units() == "viewlabel") item = each;
    ASSERT_TRUE(item);
    ASSERT_TRUE(ScriptMenu::Instance()->OwnsItem(item));
    // True means that the view took the action; the script itself may still be running on its own
    // thread.
    EXPECT_TRUE(SendActionToKeyDocumentView("coreUIMenuItemAction:", item));
    // The script depends on the main thread to carry out work for it, so keep dispatching while it
    // runs and sleep only when there was nothing to do. The limit of 20000 passes ends the loop if
    // the script never finishes.
    for (int i = 0; i < 20000 && LuaScripting::IsScriptRunning(); ++i)
      if (!LuaScripting::MainThreadPeriodicDispatch()) sleep_milliseconds(1);
    // The thread has to be finished before the documents are counted, or the label might still be
    // on its way.
    LuaScripting::WaitForScriptThread();
    const auto children = [](const std::shared_ptr<MyDocument>& document) {
      VrmViewBase::Objects out;
      VrmDocumentUtils::GetEnclosingGroupOf(document->GetModel())->GetAllChildren(out);
      return out.size();
    };
    // The document opened last has the key window, so the label lands there and the other document
    // stays empty.
    EXPECT_EQ(children(key), 1u);
    EXPECT_EQ(children(other), 0u);
    EXPECT_TRUE(TakePosted().empty());
  }
  // Removed after the block, when the environment variable no longer points at the folder.
  std::filesystem::remove_all(data);
}

}  // namespace
