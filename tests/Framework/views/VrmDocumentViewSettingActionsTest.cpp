// The document view's dialog actions on map settings, with the dialogs answered from
// the script.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "HeadlessFixture.h"
#include "FakeMapFixtures.h"
#include "Formatting.h"
#include "LineStyles.h"
#include "MapPageItem.h"
#include "MapRenderingFixtures.h"
#include "Parsing.h"
#include "PendingMessages.h"
#include "ProjectionManager.h"
#include "ProjectionSetup.h"
#include "UserPathSpec.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

namespace K = MapSettings;
using Platform::DialogStep;
typedef std::vector<std::shared_ptr<ModelObject>> Objects;

// Uses one spacing for parallels and meridians. The shared pointer takes ownership of what New
// returns, and its const type is the exact one that the casts ask for.
std::shared_ptr<const Graticule::Class> GraticuleOf(double degrees) {
  return std::shared_ptr<const Graticule::Class>(
      Graticule::New(vrm::DegreesLatitude(degrees), vrm::DegreesLongitude(degrees)));
}

// Three maps whose graticules and datums differ, and one text item.
class SettingActions : public HeadlessUI {
 protected:
  // The base fixture has to be set up first. Messages pending at that point are dropped so that
  // they do not count against the test.
  void SetUp() override {
    HeadlessUI::SetUp();
    TakePosted();
    const char* datums[] = {"WGS 84", "Airy 1830", "Clarke 1866"};
    // The values differ from map to map, with graticules of 10, 15 and 20 degrees, so a test can
    // tell which map a dialog took its contents from.
    for (int i = 0; i < 3; ++i) {
      auto map = MakeObject<FakeMap>(fModel);
      map->fRect = Rect2(100 + 100 * i, 100, 180 + 100 * i, 150);
      K::Settings& v = map->fValues;
      v[K::Graticule] = GraticuleOf(10 + 5 * i);
      v[K::Datum] = std::shared_ptr<const Datum>(std::make_shared<Datum>(UTF8String(datums[i])));
      // Unspecified makes the datum dialog fall back on a recommendation; a test that wants a
      // stored choice overwrites it.
      v[K::AuxiliaryLatitude] = AuxiliaryLatitudes::Unspecified;
      v[K::Projection] = UTF8String("sinusoidal");
      v[K::ProjectionCenter] = ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(0));
      v[K::Databases] = std::vector<DatabaseAttr::Class>();
      v[K::NominalScale] = 1e-8 * (i + 1);
      fMaps.push_back(map);
    }
    fText = MakeObject<TestItem>(fModel);
    // A single transaction places all four items, and the history is cleared right after it, so
    // undo counts start from zero.
    InTransaction(fModel, [&] {
      for (const auto& map : fMaps) map->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0);
      fText->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0);
    });
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    // The first map in selection order.
    fFirst = *std::min_element(fMaps.begin(), fMaps.end());
  }
  void TearDown() override {
    TakePosted();
    HeadlessUI::TearDown();
  }
  // The order of these calls does not decide which map comes first in the selection.
  void SelectMaps() {
    for (const auto& map : fMaps) fView.Select(std::shared_ptr<ModelObject>(map));
  }
  // The transactions made since the history was cleared, undone one by one.
  unsigned UndoSteps() {
    // Undoes as it counts, so the history is empty afterwards.
    unsigned steps = 0;
    for (const auto manager = fModel->GetTransactionManager(); manager->CanUndo(); ++steps) manager->Undo();
    return steps;
  }

  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2());
  VrmDocumentView fView{fModel, nullptr};
  std::vector<std::shared_ptr<FakeMap>> fMaps;
  std::shared_ptr<FakeMap> fFirst;
  std::shared_ptr<TestItem> fText;
};

TEST_F(SettingActions, GraticuleShowsTheFirstMapAndSetsAllInOneStep) {
  EXPECT_FALSE(fView.CanGraticuleAction());
  SelectMaps();
  fView.Select(fText);
  ASSERT_TRUE(fView.CanGraticuleAction());
  // Read before the action runs, because the action overwrites this value with 30.
  const double first =
      boost::any_cast<std::shared_ptr<const Graticule::Class>>(fFirst->fValues[K::Graticule])->ParallelSpacing().Value();
  // Controls of this window are addressed by outlet name, not by a visible label.
  Platform::QueueDialogSteps({DialogStep::Type(UTF8String("latitudeSpacing"), UTF8String("30")), DialogStep::Okay()});
  fView.GraticuleAction();
  const auto windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  double shown = 0;
  // The field holds text in degrees, minutes and seconds, so it is parsed back and compared as a
  // number.
  ASSERT_TRUE(Parsing::DMS(Platform::ShownText(windows[0].controls, "latitudeSpacing"), shown));
  EXPECT_DOUBLE_EQ(shown, first);
  for (const auto& map : fMaps) {
    ASSERT_EQ(map->fSets.size(), 1u);
    EXPECT_EQ(KeysOf(map->fSets[0]), std::vector<unsigned>{K::Graticule});
    // The longitude spacing was not typed, so the latitude spacing alone is checked for the new
    // value.
    EXPECT_EQ(boost::any_cast<std::shared_ptr<const Graticule::Class>>(map->fValues[K::Graticule])
                  ->ParallelSpacing()
                  .Value(),
              30);
  }
  // Three maps are set within one transaction.
  EXPECT_EQ(UndoSteps(), 1u);
}

TEST_F(SettingActions, CancelMakesNoTransaction) {
  SelectMaps();
  // Pointers to members let one loop put the three actions through the same check.
  for (void (VrmDocumentView::*action)() :
       {&VrmDocumentView::GraticuleAction, &VrmDocumentView::DatumAction, &VrmDocumentView::DatabasesAction}) {
    Platform::QueueDialogSteps({DialogStep::Cancel()});
    (fView.*action)();
    EXPECT_EQ(Platform::TakeShownWindows().size(), 1u);
    // Clears the dialog list along with the window list, so that nothing carries over into the
    // next pass.
    Platform::TakeShownDialogs();
  }
  for (const auto& map : fMaps) EXPECT_TRUE(map->fSets.empty());
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());
}

TEST_F(SettingActions, AWronglyTypedSettingRaisesBeforeAnyDialog) {
  fView.Select(fFirst);
  struct Case {
    K::Key key;
    void (VrmDocumentView::*action)();
  } cases[] = {{K::Graticule, &VrmDocumentView::GraticuleAction},
               {K::Datum, &VrmDocumentView::DatumAction},
               {K::Databases, &VrmDocumentView::DatabasesAction}};
  for (const Case& k : cases) {
    // Put back at the end of each pass, so that one setting at a time is wrong and the exception
    // can be laid to the key under test.
    const boost::any kept = fFirst->fValues[k.key];
    // An int matches none of the three expected types, so the cast in each action raises.
    fFirst->fValues[k.key] = 7;
    EXPECT_THROW((fView.*k.action)(), boost::bad_any_cast) << k.key;
    fFirst->fValues[k.key] = kept;
  }
  EXPECT_TRUE(Platform::TakeShownDialogs().empty());
  EXPECT_TRUE(fFirst->fSets.empty());
}

TEST_F(SettingActions, DatumOpensWithTheRecommendationAndSetsAllMaps) {
  SelectMaps();
  ASSERT_TRUE(fView.CanDatumAction());
  const auto datum = boost::any_cast<std::shared_ptr<const Datum>>(fFirst->fValues[K::Datum]);
  // Worked out from the same three inputs that the first map holds: projection, center and datum.
  // The expected value therefore follows the map that happens to be first.
  const AuxiliaryLatitudes recommended =
      RecommendAuxiliaryLatitude(*GetProjectionByName(UTF8String("sinusoidal")),
                                 boost::any_cast<ProjectionCenter>(fFirst->fValues[K::ProjectionCenter]), *datum);
  // Sinusoidal is equal-area: the authalic latitudes on an ellipsoid.
  ASSERT_EQ(recommended, AuxiliaryLatitudes::Authalic);
  // Gives false for an outlet that is not there as well as for one that is off, so a missing
  // button fails the check.
  const auto on = [](const Platform::ShownWindow& window, const char* outlet) {
    for (const auto& c : window.controls)
      if (c.outlet.Units() == outlet) return c.state;
    return false;
  };
  // OK alone writes the first map's datum and the recommended latitudes to all the maps, replacing
  // the different datums of the other two.
  Platform::QueueDialogSteps({DialogStep::Okay()});
  fView.DatumAction();
  auto windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(on(windows[0], "authalicAuxiliary"));
  for (const auto& map : fMaps) {
    ASSERT_EQ(map->fSets.size(), 1u);
    EXPECT_EQ(KeysOf(map->fSets[0]), (std::vector<unsigned>{K::Datum, K::AuxiliaryLatitude}));
    // Compares the datums themselves and not the pointers, since the dialog may hand back a new
    // object.
    EXPECT_TRUE(*boost::any_cast<std::shared_ptr<const Datum>>(map->fValues[K::Datum]) == *datum);
    EXPECT_EQ(boost::any_cast<AuxiliaryLatitudes>(map->fValues[K::AuxiliaryLatitude]), recommended);
  }
  EXPECT_EQ(UndoSteps(), 1u);

  // An explicit choice is shown as stored and stays what the user picks.
  fFirst->fValues[K::AuxiliaryLatitude] = AuxiliaryLatitudes::Conformal;
  // The ellipsoid is changed first and the latitudes are picked after it. The stored result must
  // be the picked Geocentric, neither the earlier Conformal nor a new recommendation.
  Platform::QueueDialogSteps({DialogStep::Choose(UTF8String("ellipsoid"), UTF8String("Airy 1830")),
                              DialogStep::Press(UTF8String("geocentricAuxiliary")), DialogStep::Okay()});
  fView.DatumAction();
  windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(on(windows[0], "conformalAuxiliary"));
  // Compares the ellipsoid part alone, since that is what was chosen in the dialog.
  EXPECT_TRUE(Ellipsoid(*boost::any_cast<std::shared_ptr<const Datum>>(fFirst->fValues[K::Datum])) ==
              Ellipsoid(UTF8String("Airy 1830")));
  EXPECT_EQ(boost::any_cast<AuxiliaryLatitudes>(fFirst->fValues[K::AuxiliaryLatitude]),
            AuxiliaryLatitudes::Geocentric);
}

TEST_F(SettingActions, DatumWithAnUnknownProjectionRaisesBeforeTheDialog) {
  fView.Select(fFirst);
  fFirst->fValues[K::Projection] = UTF8String("no such projection");
  // Any standard exception will do; what matters is that it leaves the action before a dialog has
  // opened.
  EXPECT_THROW(fView.DatumAction(), std::exception);
  EXPECT_TRUE(Platform::TakeShownDialogs().empty());
}

TEST_F(SettingActions, DatabasesShowsTheFirstMapAndReplacesEveryList) {
  SelectMaps();
  Platform::QueueDialogSteps({DialogStep::Okay()});
  fView.DatabasesAction();
  const auto windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  for (const auto& control : windows[0].controls)
    if (control.outlet.Units() == "mapDatabases") {
      // The fixture gives each map an empty database list, so the first map's table has no rows.
      EXPECT_TRUE(control.rows.empty());
    }
  for (const auto& map : fMaps) {
    // The list is sent even though OK was pressed without an edit.
    ASSERT_EQ(map->fSets.size(), 1u);
    EXPECT_EQ(KeysOf(map->fSets[0]), std::vector<unsigned>{K::Databases});
  }
  EXPECT_EQ(UndoSteps(), 1u);
}

TEST_F(SettingActions, OtherThreadsAreAnAssertion) {
  // Discards reports made earlier, so that the count below covers the five actions alone.
  AssertionReports();
  for (void (VrmDocumentView::*action)() :
       {&VrmDocumentView::BoundariesAction, &VrmDocumentView::GraticuleAction, &VrmDocumentView::LineStylesAction,
        &VrmDocumentView::DatumAction, &VrmDocumentView::DatabasesAction})
    std::thread([&] { (fView.*action)(); }).join();  // nothing selected: the check is all that runs
  EXPECT_EQ(AssertionReports(), 5u);
}

// Real maps: Boundaries and Line Styles read the map's own descriptor.
class RealMapActions : public HeadlessUI {
 protected:
  // Places a real map at the front of the document and returns it rendered, with an empty undo
  // history. A failed placement is a non-fatal failure here and the result may be null, so callers
  // assert on it.
  std::shared_ptr<MapPageItem> Place(std::vector<DatabaseAttr::Class> databases = {}) {
    auto record = std::make_shared<MapPageItemChurnDescriptor::Class>(WorldMap(0.2));
    record->databases = std::move(databases);
    EXPECT_TRUE(DocumentController(fModel).DoPlaceNewMap(record));
    const auto map = std::dynamic_pointer_cast<MapPageItem>(VrmDocumentUtils::GetEnclosingGroupOf(fModel)->GetChild(0));
    // Waiting here keeps the first rendering from overlapping with the action under test.
    if (map && map->Churn()) WaitUntilRendered(*map->Churn());
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    return map;
  }
  template <class T>
  static T Get(const std::shared_ptr<MapPageItem>& map, K::Key key) {
    // T must be exactly the type stored under the key, shared pointer and const included, or the
    // cast raises.
    return boost::any_cast<T>(map->Get(key));
  }

  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2());
  VrmDocumentView fView{fModel, nullptr};
};

TEST_F(RealMapActions, BoundariesChangesItsOneMapInOneStep) {
  const auto map = Place();
  ASSERT_TRUE(map);
  const auto text = MakeObject<TestItem>(fModel);
  fView.Select(std::shared_ptr<ModelObject>(map));
  // The extra item makes the selection two objects. Boundaries needs its map alone, so the action
  // is disabled and a direct call opens no window.
  fView.Select(text);
  EXPECT_FALSE(fView.CanBoundariesAction());
  fView.BoundariesAction();
  EXPECT_TRUE(Platform::TakeShownWindows().empty());
  fView.Deselect(text);
  ASSERT_TRUE(fView.CanBoundariesAction());

  // OK alone still writes the boundary, its interpretation and the cropping.
  const auto before = Get<std::shared_ptr<const UserPathSpec>>(map, K::BoundarySpec);
  Platform::QueueDialogSteps({DialogStep::Okay()});
  fView.BoundariesAction();
  EXPECT_EQ(Platform::TakeShownWindows().size(), 1u);
  EXPECT_TRUE(fModel->GetTransactionManager()->CanUndo());
  // The objects are compared by value: a transaction was made, yet the boundary still means the
  // same.
  EXPECT_TRUE(*Get<std::shared_ptr<const UserPathSpec>>(map, K::BoundarySpec) == *before);
  // Removes the step made by the plain OK, so that the single undo below belongs to the next
  // action.
  fModel->GetTransactionManager()->ClearUndoRedoHistory();

  // The corners kind is pressed first, then its four fields are filled in. The last press changes
  // the boundary policy, which is checked below as going from 0 to 1.
  Platform::QueueDialogSteps({DialogStep::Press(UTF8String("cornersBoundary")),
                              DialogStep::Type(UTF8String("northCorner"), UTF8String("60N")),
                              DialogStep::Type(UTF8String("southCorner"), UTF8String("30S")),
                              DialogStep::Type(UTF8String("westCorner"), UTF8String("40W")),
                              DialogStep::Type(UTF8String("eastCorner"), UTF8String("50E")),
                              DialogStep::Press(UTF8String("moveWithProjectionCenter")), DialogStep::Okay()});
  fView.BoundariesAction();
  EXPECT_EQ(Platform::TakeShownWindows().size(), 1u);
  // The cast is null unless the stored boundary is of the corners kind.
  EXPECT_TRUE(dynamic_cast<const CornersUserPathSpec*>(
      Get<std::shared_ptr<const UserPathSpec>>(map, K::BoundarySpec).get()));
  EXPECT_EQ(Get<BoundaryPolicy>(map, K::BoundaryPolicy), 1u);
  const auto manager = fModel->GetTransactionManager();
  manager->Undo();
  // One undo restores the policy to 0 and leaves nothing more to undo, so boundary and policy were
  // written in the same step.
  EXPECT_FALSE(manager->CanUndo());
  EXPECT_EQ(Get<BoundaryPolicy>(map, K::BoundaryPolicy), 0u);
  // The undo changes the map again, so any rendering it started is waited for before the fixture
  // goes away.
  if (map->Churn()) WaitUntilRendered(*map->Churn());
}

TEST_F(RealMapActions, LineStylesListsStockAndCoveragePaths) {
  std::set<StyleHierarchy::Path> stock;
  StockStylePath::AddPathsThatShouldAlwaysAppearInLineStylesUI(stock);
  ASSERT_FALSE(stock.empty());
  DatabaseAttr::Class coast;
  coast.fileLink = File::Link(UTF8String("/nowhere/coast.smsb"));
  coast.databaseType = 1;
  // An inactive database whose path must appear all the same: the outline is expected to list
  // coverage paths whether or not the database is in use.
  coast.active = false;
  coast.coverageMappingKind = 1;
  coast.coveragePath = UTF8String("Coverage/Test/Coast");
  // The first pass expects the stock paths alone, the second the stock paths and the coverage
  // path.
  for (bool withDatabase : {false, true}) {
    const auto map = withDatabase ? Place({coast}) : Place();
    ASSERT_TRUE(map);
    // The map of the previous pass stays in the document, so it is taken out of the selection to
    // leave the new one alone there.
    fView.DeselectAll();
    fView.Select(std::shared_ptr<ModelObject>(map));
    Platform::QueueDialogSteps({DialogStep::Cancel()});
    fView.LineStylesAction();
    const auto windows = Platform::TakeShownWindows();
    ASSERT_EQ(windows.size(), 1u);
    // Every path and prefix is a row of the outline, all expanded, under its last name.
    std::vector<std::string> items;
    for (const auto& control : windows[0].controls)
      if (control.outlet.Units() == "tree")
        for (const UTF8String& row : control.rows) items.push_back(row.Units());
    std::set<StyleHierarchy::Path> paths = stock;
    if (withDatabase) paths.insert(StyleHierarchy::Path("Coverage/Test/Coast"));
    // A set, so that a prefix shared by several paths counts once. "Coverage/Test/Coast"
    // contributes three nodes: "Coverage", "Coverage/Test" and the full path.
    std::set<StyleHierarchy::Path> nodes;
    for (const auto& path : paths) {
      std::vector<StyleHierarchy::Path> prefixes;
      path.GetRootToLeafPaths(prefixes);
      nodes.insert(prefixes.begin(), prefixes.end());
    }
    std::vector<std::string> expected;
    for (const auto& node : nodes) {
      const std::string& text = node.GetString().Units();
      // Takes the part after the last slash, so "Coverage/Test/Coast" becomes "Coast". Without a
      // slash rfind gives npos, and adding one wraps to 0, which keeps the whole name.
      expected.push_back(text.substr(text.rfind('/') + 1));
    }
    // Both lists are sorted because the order of the rows is not under test. They stay vectors, so
    // two nodes that share a last name must also appear as two rows.
    std::sort(expected.begin(), expected.end());
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, expected);
    EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());
  }
  // OK with an edit sets the styles in one step.
  fView.DeselectAll();
  // Child 0 is the map placed in the last pass, the one with the coast database.
  const auto map = std::dynamic_pointer_cast<MapPageItem>(VrmDocumentUtils::GetEnclosingGroupOf(fModel)->GetChild(0));
  fView.Select(std::shared_ptr<ModelObject>(map));
  Platform::QueueDialogSteps({DialogStep::Type(UTF8String("definition_width"), UTF8String("3")), DialogStep::Okay()});
  fView.LineStylesAction();
  Platform::TakeShownWindows();
  // The loop above ended with an empty history, so the step found here comes from the edited
  // width.
  EXPECT_TRUE(fModel->GetTransactionManager()->CanUndo());
  // The new styles may start a rendering, which has to end before the document is torn down.
  if (map->Churn()) WaitUntilRendered(*map->Churn());
}

}  // namespace
