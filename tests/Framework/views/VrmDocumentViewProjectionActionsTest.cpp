// The document view's generalization, parameters, change-projection, New Map and
// Document Layout actions, with their dialogs answered from the script.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "HeadlessFixture.h"
#include "UIBackend.h"
#include "FakeMapFixtures.h"
#include "MapPageItem.h"
#include "MapRenderingFixtures.h"
#include "PendingMessages.h"
#include "Preferences.h"
#include "ProjectionActionDialogs.h"
#include "ProjectionMenus.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

using Platform::DialogStep;

// Serves both as the expected row label and as the key by which scripted steps find the row, so it
// has to match the dialog's text character for character.
const char* const kLevelLabel = "Vector line work detail (normally 1.0):";
// The validator test and the alert test both compare with this one text, so the wording reported
// by the validator and the wording shown to the user are held equal.
const char* const kLevelMessage = "The generalization level must be greater than 0.01 and less than 100.0.";

// A fake map that refuses a change of projection when told to.
class RefusingMap : public FakeMap {
 public:
  // The refusal is thrown before the base call, so a refused change leaves no entry in fSets. The
  // test of a failure halfway relies on that to tell refused maps from changed ones.
  void Set(const MapSettings::Settings& settings) override {
    // Settings without the ChangeProjection key still go through while fRefuse is set.
    if (fRefuse && MapSettings::Have(settings, MapSettings::ChangeProjection))
      throw std::runtime_error("This map cannot take that projection.");
    FakeMap::Set(settings);
  }
  bool fRefuse = false;
};

// A test adds maps, queues the dialog steps, then calls the action, which runs the dialog to its
// end before it returns. The steps therefore have to be queued first. Afterwards the result is
// read from what the maps recorded in fSets and from the number of undo steps.
class ProjectionActions : public HeadlessUI {
 protected:
  // Puts a map into the document and adds it to the selection. Earlier maps stay selected, so two
  // calls give a selection of two. The level is a double and the projection a UTF8String because
  // boost::any_cast accepts nothing but the exact stored type.
  std::shared_ptr<RefusingMap> AddMap(const char* projection = "Mollweide", double level = 1.0) {
    auto map = MakeObject<RefusingMap>(fModel);
    map->fRect = Rect2(100, 100, 400, 250);
    map->fValues[MapSettings::Projection] = UTF8String(projection);
    map->fValues[MapSettings::GeneralizationLevel] = level;
    // Index 0 is the front of the group, so later maps push earlier ones back.
    InTransaction(fModel, [&] { map->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0); });
    // Drops the transaction just made, so that undo steps counted later come from the action under
    // test alone.
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    fView.Select(map);
    return map;
  }
  // How many steps undo can take.
  unsigned UndoSteps() {
    // Counting uses the history up: afterwards CanUndo() is false, which lets a test check that a
    // following action adds nothing. The calls recorded in a fake map's fSets stay, so they can
    // still be examined after the undo.
    unsigned n = 0;
    while (fModel->GetTransactionManager()->CanUndo()) {
      fModel->GetTransactionManager()->Undo();
      ++n;
    }
    return n;
  }
  // Finds a row by its exact label. A missing row is a non-fatal failure with an empty text
  // returned, so the test runs on and reports the label it looked for.
  static UTF8String ShownText(const Platform::ShownDialog& dialog, const char* label) {
    for (const auto& row : dialog.rows)
      if (row.label.Units() == label) return row.text;
    ADD_FAILURE() << "no row " << label;
    return UTF8String();
  }

  // Has to stay declared before fView: members are initialized in declaration order, and the view
  // is built from this model.
  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2());
  VrmDocumentView fView{fModel, nullptr};
};

// Builds an array with one real parameter of 30. With visible false the array is not empty, yet
// the view has nothing to offer for editing, which is the case that must keep the action disabled.
std::shared_ptr<ProjectionParameterArray> OneParameter(bool visible) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>("Standard parallel", 30.0), visible, true);
  return parameters;
}

// The array must have a first entry, and that entry must be a RealParameterValue, since the cast
// yields null for any other type.
double RealAt(const std::shared_ptr<const ProjectionParameterArray>& parameters) {
  return std::dynamic_pointer_cast<const RealParameterValue>((*parameters)[0])->Get();
}

}  // namespace

// Both bounds are excluded: 0.01 and 100 fail while 0.011 and 99.9 pass. Blanks around a number
// are accepted, but text after it, as in "1x", is not.
TEST(GeneralizationValidator, AcceptsOnlyNumbersStrictlyBetweenTheBounds) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {{"0.011", true}, {"99.9", true}, {" 1 ", true}, {"0.01", false}, {"100", false},
               {"x", false},    {"", false},    {"1x", false}, {"-5", false},  {"infinity", false}};
  DynamicUI::TextControl field(true);
  // Built once, before any text is set, so the validator has to read the field anew at each
  // Validate call.
  const GeneralizationValidator validator(field);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    field.SetText(UTF8String(c.text));
    // A fresh message for each case, so that an accepted value is also shown to leave the message
    // empty.
    UTF8String message;
    EXPECT_EQ(validator.Validate(message), c.accepted);
    EXPECT_EQ(message.Units(), c.accepted ? "" : kLevelMessage);
  }
}

TEST_F(ProjectionActions, GeneralizationLevelShowsTwoDecimalsAndSetsEveryMapOnce) {
  // At most two decimals appear and trailing zeros are dropped: 0.333 is shown as "0.33" and 1.0
  // as "1".
  for (const auto& [stored, shown] : {std::pair(1.0, "1"), std::pair(1.25, "1.25"), std::pair(0.333, "0.33")}) {
    auto map = AddMap("Mollweide", stored);
    Platform::QueueDialogSteps({DialogStep::Cancel()});
    fView.GeneralizationLevelAction();
    EXPECT_EQ(ShownText(Platform::TakeShownDialogs().at(0), kLevelLabel).Units(), shown);
    EXPECT_TRUE(map->fSets.empty());  // Cancel
    // Leaves the next AddMap as the sole selection. After the last pass nothing is selected, which
    // is the disabled state checked below the loop.
    fView.DeselectAll();
  }
  EXPECT_FALSE(fView.CanGeneralizationLevelAction());
  // The selection is deliberately mixed: two maps with different levels and one item that is no
  // map. The action stays enabled and passes over the other item.
  const auto first = AddMap("Mollweide", 2), second = AddMap("Mollweide", 3);
  fView.Select(MakeObject<TestItem>(fModel));
  EXPECT_TRUE(fView.CanGeneralizationLevelAction());
  // A refused value keeps the dialog open with the message; the next one is taken.
  Platform::QueueDialogSteps({DialogStep::Type(kLevelLabel, "100"), DialogStep::Okay(),
                              DialogStep::Type(kLevelLabel, "0.5"), DialogStep::Okay()});
  fView.GeneralizationLevelAction();
  const auto alerts = Alerts();
  // Has to be an ASSERT, because alerts[0] is read next. The single alert belongs to the refused
  // 100; the 0.5 that follows raises none.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].information.Units(), kLevelMessage);
  for (const auto& map : {first, second}) {
    ASSERT_EQ(map->fSets.size(), 1u);
    // A single key: the level is sent without rewriting other settings of the map.
    EXPECT_EQ(KeysOf(map->fSets[0]), std::vector<unsigned>{29});
    EXPECT_EQ(boost::any_cast<double>(map->fSets[0][MapSettings::GeneralizationLevel]), 0.5);
  }
  // Two maps were set, but in one transaction, so one undo takes back both.
  EXPECT_EQ(UndoSteps(), 1u);
}

TEST_F(ProjectionActions, ParametersEditsACopyOfOneMapsArray) {
  auto map = AddMap();
  // The type is spelled out to turn the returned pointer into a pointer to const. Stored with the
  // non-const type, it would fail the exact type match of boost::any_cast.
  const std::shared_ptr<const ProjectionParameterArray> hidden = OneParameter(false);
  map->fValues[MapSettings::ProjectionParameters] = hidden;
  EXPECT_FALSE(fView.CanParametersAction());
  // A null pointer of the right type is a valid stored value, meaning no parameters, and disables
  // the action without raising.
  map->fValues[MapSettings::ProjectionParameters] = std::shared_ptr<const ProjectionParameterArray>();
  EXPECT_FALSE(fView.CanParametersAction());
  const std::shared_ptr<const ProjectionParameterArray> shown = OneParameter(true);
  map->fValues[MapSettings::ProjectionParameters] = shown;
  EXPECT_TRUE(fView.CanParametersAction());

  // Cancel after an edit: nothing sent, the stored array unchanged.
  Platform::QueueDialogSteps({DialogStep::Type("Standard parallel", "45"), DialogStep::Cancel()});
  fView.ParametersAction();
  EXPECT_EQ(Platform::TakeShownDialogs().at(0).title.Units(), "Projection Parameters");
  EXPECT_TRUE(map->fSets.empty());
  // The 45 was typed before Cancel, so this shows that the dialog does not write into the map's
  // own array.
  EXPECT_EQ(RealAt(shown), 30.0);

  Platform::QueueDialogSteps({DialogStep::Type("Standard parallel", "45"), DialogStep::Okay()});
  fView.ParametersAction();
  ASSERT_EQ(map->fSets.size(), 1u);
  const auto sent = boost::any_cast<std::shared_ptr<const ProjectionParameterArray>>(
      map->fSets[0][MapSettings::ProjectionParameters]);
  // Both the pointer and the values are compared: the map receives a new array holding 45, while
  // the one it had before still reads 30.
  EXPECT_NE(sent, shown);
  EXPECT_EQ(RealAt(sent), 45.0);
  EXPECT_EQ(RealAt(shown), 30.0);
  // Empties the list of shown dialogs, so that the check for no dialog below is not met by this
  // one.
  Platform::TakeShownDialogs();

  // Two objects: disabled, and the action does nothing.
  map->fSets.clear();
  // Joins the map in the selection rather than replacing it, which makes two objects.
  fView.Select(MakeObject<TestItem>(fModel));
  EXPECT_FALSE(fView.CanParametersAction());
  fView.ParametersAction();
  EXPECT_TRUE(Platform::TakeShownDialogs().empty());
  EXPECT_TRUE(map->fSets.empty());
}

TEST_F(ProjectionActions, ChooserShowsTheLowestNameAndChangesEachMapInItsOwnStep) {
  // "Mercator" sorts before "Mollweide" but is added second, so the expected name cannot come from
  // the order of adding.
  const auto mollweide = AddMap("Mollweide"), mercator = AddMap("Mercator");
  Platform::QueueDialogSteps({DialogStep::Check("retainDatum", false), DialogStep::Okay()});
  fView.ChangeProjectionAction();
  const auto windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(Platform::ShownText(windows[0].controls, "projections").Units(), "Mercator");
  EXPECT_TRUE(windows[0].controls.at(2).state);  // retainBoundaries, as the caller sets it
  // Both maps receive the same output, including the one that is already Mercator. The class menu
  // differs here, as it skips such a map.
  for (const auto& map : {mollweide, mercator}) {
    ASSERT_EQ(map->fSets.size(), 1u);
    const auto out = boost::any_cast<ChangeProjectionDialogOutput>(map->fSets[0][MapSettings::ChangeProjection]);
    EXPECT_EQ(out.projectionName.Units(), "Mercator");
    EXPECT_FALSE(out.retainDatum);
    EXPECT_TRUE(out.retainBoundaries && out.retainInterruptions && out.retainProjectionCenter && out.retainParameters);
  }
  // One transaction for each map, unlike the generalization level, so two maps take two undo
  // steps.
  EXPECT_EQ(UndoSteps(), 2u);

  Platform::QueueDialogSteps({DialogStep::Cancel()});
  fView.ChangeProjectionAction();
  EXPECT_TRUE(mollweide->fSets.size() == 1 && mercator->fSets.size() == 1);
  // The count above emptied the history, so this shows that Cancel opened no transaction.
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());
}

TEST_F(ProjectionActions, ChooserFailureHalfwayKeepsTheOtherMapsAndNamesTheFailedOne) {
  AddMap(), AddMap(), AddMap();
  std::vector<std::shared_ptr<RefusingMap>> maps;
  // The maps are read back from the view because its order need not be the order in which they
  // were added. The index used below has to be the position the action itself works through.
  for (const auto& object : fView.SelectedMaps()) maps.push_back(std::dynamic_pointer_cast<RefusingMap>(object));
  ASSERT_EQ(maps.size(), 3u);
  // Index 1 is the second map, which the message counts from one as "map 2 of 3".
  maps[1]->fRefuse = true;
  Platform::QueueDialogSteps({DialogStep::Okay()});
  fView.ChangeProjectionAction();
  EXPECT_EQ(maps[0]->fSets.size(), 1u);
  EXPECT_TRUE(maps[1]->fSets.empty());
  // The map after the failed one is still changed; the failure does not end the loop.
  EXPECT_EQ(maps[2]->fSets.size(), 1u);
  const auto posted = TakePosted();
  // One failure posts two messages: first the text of the exception, then the position of the map.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_NE(posted[0].find("cannot take that projection"), std::string::npos) << posted[0];
  EXPECT_NE(posted[1].find("selected map 2 of 3"), std::string::npos) << posted[1];
  // The changed maps undo one by one, the last first.
  const auto undo = [&] { fModel->GetTransactionManager()->Undo(); };
  // Two undos empty the history, one for each changed map. The refused map leaves no step of its
  // own.
  undo();
  EXPECT_TRUE(fModel->GetTransactionManager()->CanUndo());
  undo();
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());
}

TEST_F(ProjectionActions, ClassMenuChangesOnlyOtherProjectionsInOneStep) {
  const auto a = AddMap("Mollweide"), b = AddMap("Mercator");
  fView.Select(MakeObject<TestItem>(fModel));
  fView.ChangeProjectionAction(UTF8String("Mercator"));
  // Already in Mercator, so it is not set at all, not even to the same value.
  EXPECT_TRUE(b->fSets.empty());
  ASSERT_EQ(a->fSets.size(), 1u);
  // The class menu sends the projection and its version directly, where the chooser sends a
  // ChangeProjection output.
  EXPECT_EQ(KeysOf(a->fSets[0]), (std::vector<unsigned>{5, 28}));
  EXPECT_EQ(boost::any_cast<UTF8String>(a->fSets[0][MapSettings::Projection]).Units(), "Mercator");
  EXPECT_EQ(boost::any_cast<IProjection::Version>(a->fSets[0][MapSettings::ProjectionVersion]), 0);
  EXPECT_EQ(UndoSteps(), 1u);
  // Every map already shows it: no change, no transaction.
  fView.ChangeProjectionAction(UTF8String("Mercator"));
  EXPECT_EQ(a->fSets.size(), 1u);
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());
}

TEST_F(ProjectionActions, WrongValueTypeRaisesBeforeAnyDialog) {
  const auto map = AddMap();
  // Near misses on purpose: a std::string for a UTF8String, and below it a float for a double.
  // boost::any_cast converts neither, so both raise.
  map->fValues[MapSettings::Projection] = std::string("Mollweide");
  map->fValues[MapSettings::GeneralizationLevel] = 1.0f;
  const std::function<void()> actions[] = {[&] { fView.ChangeProjectionAction(); },
                                           [&] { fView.ChangeProjectionAction(UTF8String("Mercator")); },
                                           [&] { fView.GeneralizationLevelAction(); }};
  for (const auto& action : actions) EXPECT_THROW(action(), boost::bad_any_cast);
  EXPECT_TRUE(Platform::TakeShownDialogs().empty());
  EXPECT_TRUE(map->fSets.empty());
}

TEST_F(ProjectionActions, ActionsFromAnotherThreadAreReportedAndDoNothing) {
  const auto map = AddMap();
  map->fValues[MapSettings::ProjectionParameters] = std::shared_ptr<const ProjectionParameterArray>(OneParameter(true));
  const std::function<void()> actions[] = {
      [&] { fView.GeneralizationLevelAction(); },        [&] { fView.ParametersAction(); },
      [&] { fView.ChangeProjectionAction(); },           [&] { fView.ChangeProjectionAction(UTF8String("Mercator")); },
      [&] { fView.NewMapAction(); },                     [&] { fView.DocumentLayoutAction(Vector2(540, 720)); }};
  // Reading the count also resets it, so this call discards reports made earlier.
  AssertionReports();
  // Each thread is joined before the next starts, so the actions never overlap.
  for (const auto& action : actions) std::thread(action).join();
  // Exactly one report for each action, which also shows that an action stops at the first check.
  EXPECT_EQ(AssertionReports(), std::size(actions));
  EXPECT_TRUE(Platform::TakeShownDialogs().empty());
  EXPECT_TRUE(map->fSets.empty());
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());
}

TEST_F(ProjectionActions, DocumentLayoutTakesLengthsOrPrintablePages) {
  // A function rather than a value, so that each use reads the document's present size.
  const auto sizeOf = [&] { return QueryInterface<IVrmDocument>(fModel->GetRootObject())->GetSize(); };
  const Vector2 page(540, 720), before = sizeOf();
  Platform::QueueDialogSteps({DialogStep::Okay()});
  fView.DocumentLayoutAction(page);
  auto dialogs = Platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title.Units(), "Document Layout");
  EXPECT_EQ(sizeOf(), before);
  // OK without an edit still makes a transaction, although the size stays the same.
  EXPECT_EQ(UndoSteps(), 1u);

  // Built with the same preference-dependent formatting as the dialog, so the test holds whatever
  // distance unit the user's preferences select.
  const UTF8String widthUnit = "pages @ " + VrmPrefs::UserDistanceString(540) + " effective width";
  const UTF8String heightUnit = "pages @ " + VrmPrefs::UserDistanceString(720) + " effective height";
  // Each field offers its own custom unit only.
  const auto has = [](const Platform::ShownRow& row, const UTF8String& unit) {
    return std::find(row.items.begin(), row.items.end(), unit) != row.items.end();
  };
  ASSERT_EQ(dialogs[0].rows.size(), 2u);
  EXPECT_TRUE(has(dialogs[0].rows[0], widthUnit) && !has(dialogs[0].rows[0], heightUnit));
  EXPECT_TRUE(has(dialogs[0].rows[1], heightUnit) && !has(dialogs[0].rows[1], widthUnit));

  // The unit is chosen before the number is typed, so the number counts pages: 2 × 540 gives a
  // width of 1080, and 1 × 720 a height of 720.
  Platform::QueueDialogSteps({DialogStep::Choose("Document Width", widthUnit), DialogStep::Type("Document Width", "2"),
                              DialogStep::Choose("Document Height", heightUnit),
                              DialogStep::Type("Document Height", "1"), DialogStep::Okay()});
  fView.DocumentLayoutAction(page);
  EXPECT_EQ(sizeOf(), Vector2(1080, 720));

  Platform::QueueDialogSteps({DialogStep::Type("Document Width", "5"), DialogStep::Cancel()});
  fView.DocumentLayoutAction(page);
  EXPECT_EQ(sizeOf(), Vector2(1080, 720));
}

// Real maps from the new-map builder.
class NewMapActions : public ProjectionActions {
 protected:
  // Real maps render on their own, so each one is waited for before the base fixture takes its
  // surroundings down.
  void TearDown() override {
    for (const auto& child : Children())
      if (const auto map = std::dynamic_pointer_cast<MapPageItem>(child)) {
        EXPECT_TRUE(WaitUntilRendered(*map->Churn()));
      }
    ProjectionActions::TearDown();
  }
  // Lists the group's children front first, so a newly placed map is at index 0.
  VrmViewBase::Objects Children() const {
    VrmViewBase::Objects children;
    VrmDocumentUtils::GetEnclosingGroupOf(fModel)->GetAllChildren(children);
    return children;
  }
  // Asks through the settings interface, so the caller need not know the map's concrete type.
  static UTF8String ProjectionOf(const std::shared_ptr<ModelObject>& map) {
    return boost::any_cast<UTF8String>(QueryInterface<MapSettings::Class>(map)->Get(MapSettings::Projection));
  }
};

TEST_F(NewMapActions, NewMapIsPlacedAtTheFrontAloneSelected) {
  const auto old = AddMap();
  fView.NewMapAction();
  const auto children = Children();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[1], old);
  EXPECT_EQ(children[0]->GetClassID(), ClassID("MapPageItem"));
  EXPECT_EQ(ProjectionOf(children[0]).Units(), "sinusoidal");
  // The old map was selected before the action, so this shows that the selection is replaced and
  // not extended.
  EXPECT_EQ(fView.GetSelection(), VrmViewBase::Objects{children[0]});
  EXPECT_TRUE(old->fSets.empty());

  // With a modifier held at the last menu update, a class menu's choice is a new map.
  if (!ProjectionMenus::Instance()) {
    std::vector<void*> menus;  // the process-wide menus live on, as the program's do
    for (int i = 0; i < 6; ++i) menus.push_back(CoreUI::GetBackend().NewMenu(UTF8String("Class")));
    ProjectionMenus::CreateFrom(menus);
  }
  // Set by hand in place of a menu update with a key held down.
  ProjectionMenus::Instance()->fModifierKeysDown = true;
  fView.ChangeProjectionAction(UTF8String("Mercator"));
  // The instance is shared by the whole process, so a flag left on would turn class menu choices
  // in later tests into new maps.
  ProjectionMenus::Instance()->fModifierKeysDown = false;
  const auto after = Children();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(fView.GetSelection(), VrmViewBase::Objects{after[0]});
  EXPECT_EQ(ProjectionOf(after[0]).Units(), "Mercator");
  // The map that was selected keeps its projection; the choice made a third map instead of
  // changing it.
  EXPECT_EQ(ProjectionOf(after[1]), ProjectionOf(children[0]));

  // A failed placement leaves the selection empty.
  fView.NewMapAction(1, UTF8String("no such projection"), 0);
  EXPECT_EQ(Children().size(), 3u);
  // The Mercator map was selected until now, so the selection is cleared even though nothing was
  // placed.
  EXPECT_TRUE(fView.GetSelection().empty());
  EXPECT_EQ(TakePosted().size(), 1u);
}
