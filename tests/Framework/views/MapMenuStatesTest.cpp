// The Generalize Vectors, Tissot, Map Quality and Interruptions menus of the document
// view: their states over the selected maps and the actions that set them.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "HeadlessFixture.h"
#include "FakeMapFixtures.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

using Platform::DialogStep;
namespace K = MapSettings;
// boost::any_cast needs the exact stored type, so interruptions are converted to this pointer type
// before they go into a map's values and are read back as the same type.
typedef std::shared_ptr<const IInterruption::Base> InterruptionPtr;
// Maps an item's code to its mark: 0 for off, 1 for mixed and 2 for on.
typedef std::map<unsigned, unsigned> MenuState;
typedef IInterruption::Styles Styles;

// These labels both steer the scripted dialog steps and serve as expected text, so they must match
// the dialog's rows exactly.
const char* const kCount = "Gore Count";
const char* const kFormulation = "Southern hemisphere formulation:";

class MapMenus : public HeadlessUI {
 protected:
  // The map starts with just this one setting. Inserting it is itself a transaction, so the
  // history is cleared to let UndoSteps count only later actions. Selecting adds to the selection,
  // which is how the tests build up groups of maps that disagree.
  std::shared_ptr<FakeMap> AddMap(K::Key key, const boost::any& value) {
    auto map = MakeObject<FakeMap>(fModel);
    map->fRect = Rect2(100, 100, 200, 150);
    map->fValues[key] = value;
    InTransaction(fModel, [&] { map->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0); });
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    fView.Select(map);
    return map;
  }
  std::shared_ptr<FakeMap> AddInterrupted(Styles style, unsigned count = 0, bool northern = false) {
    return AddMap(K::Interruptions, InterruptionPtr(IInterruption::Construct(style, count, northern)));
  }
  // Overwrites both arguments with what Analyze finds; their initial values in the tests carry no
  // meaning. A map without the setting makes at() throw.
  static Styles StyleOf(const FakeMap& map, unsigned& count, bool& northern) {
    return IInterruption::Analyze(boost::any_cast<InterruptionPtr>(map.fValues.at(K::Interruptions)), count, northern);
  }
  bool CanUndo() const { return fModel->GetTransactionManager()->CanUndo(); }
  // How many steps undo can take.
  unsigned UndoSteps() {
    // Counts by really undoing, so the maps return to their earlier values. Results of an action
    // have to be checked before this is called.
    unsigned n = 0;
    for (; CanUndo(); ++n) fModel->GetTransactionManager()->Undo();
    return n;
  }
  template <class T>
  static T Value(const FakeMap& map, K::Key key) {
    return boost::any_cast<T>(map.fValues.at(key));
  }

  // Must be declared before the view, since members are initialised in order and the view is
  // constructed from the model.
  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2(1000, 800));
  VrmDocumentView fView{fModel, nullptr};
};

TEST_F(MapMenus, GeneralizeVectorsStateMarksDisagreementAsMixed) {
  // With nothing selected the state has no entries at all; with a selection that holds no map, the
  // entries exist and are 0.
  EXPECT_EQ(fView.GetGeneralizeVectorsMenuState(), MenuState());
  fView.Select(MakeObject<TestItem>(fModel));
  EXPECT_EQ(fView.GetGeneralizeVectorsMenuState(), (MenuState{{0, 0}, {1, 0}, {2, 0}, {0x8000, 0}}));
  const auto first = AddMap(K::GeneralizationKind, Generalization::kDouglasPeucker);
  first->fValues[K::GeneralizeVectors] = true;
  EXPECT_EQ(fView.GetGeneralizeVectorsMenuState(), (MenuState{{0, 0}, {1, 2}, {2, 0}, {0x8000, 2}}));
  const auto second = AddMap(K::GeneralizationKind, Generalization::kVisvalingamWhyatt);
  second->fValues[K::GeneralizeVectors] = true;
  // The two maps differ in kind, so both kinds are mixed, but both have generalizing on, so 0x8000
  // stays at 2.
  EXPECT_EQ(fView.GetGeneralizeVectorsMenuState(), (MenuState{{0, 0}, {1, 1}, {2, 1}, {0x8000, 2}}));
  second->fValues[K::GeneralizeVectors] = false;
  EXPECT_EQ(fView.GetGeneralizeVectorsMenuState().at(0x8000), 1u);
}

TEST_F(MapMenus, GeneralizeVectorsActionsChangeOnlyTheMapsThatDiffer) {
  const auto on = AddMap(K::GeneralizeVectors, true), off = AddMap(K::GeneralizeVectors, false);
  on->fValues[K::GeneralizationKind] = Generalization::kDouglasPeucker;
  off->fValues[K::GeneralizationKind] = Generalization::kNone;
  // The code 0x8000 switches generalizing on or off and leaves the kind alone. One map is still
  // off, so this turns it on and does not touch the other.
  fView.SetGeneralizeVectorsAction(Generalization::Kinds(0x8000));
  EXPECT_TRUE(on->fSets.empty());
  ASSERT_EQ(off->fSets.size(), 1u);
  EXPECT_EQ(KeysOf(off->fSets[0]), std::vector<unsigned>{K::GeneralizeVectors});
  EXPECT_TRUE(Value<bool>(*off, K::GeneralizeVectors));
  fView.SetGeneralizeVectorsAction(Generalization::Kinds(0x8000));  // all on: off in both
  EXPECT_FALSE(Value<bool>(*on, K::GeneralizeVectors));
  EXPECT_FALSE(Value<bool>(*off, K::GeneralizeVectors));
  EXPECT_EQ(UndoSteps(), 2u);

  // Dropped after the undo, so that the sizes below count only the next action.
  on->fSets.clear();
  off->fSets.clear();
  // The second map already has this kind, so only the first one is set.
  fView.SetGeneralizeVectorsAction(Generalization::kNone);
  EXPECT_EQ(on->fSets.size(), 1u);
  EXPECT_TRUE(off->fSets.empty());
  EXPECT_EQ(Value<Generalization::Kinds>(*on, K::GeneralizationKind), Generalization::kNone);
  fView.SetGeneralizeVectorsAction(Generalization::kNone);  // nothing differs
  fView.SetGeneralizeVectorsAction(Generalization::Kinds(3));  // no such item
  EXPECT_EQ(UndoSteps(), 1u);
}

TEST_F(MapMenus, TissotTurnsOnWhereOffUnlessAllAreOn) {
  EXPECT_EQ(fView.GetTissotMenuState(), 0u);
  // The cast matters: a plain 0 would be stored as an int, and reading it as unsigned short would
  // throw.
  const auto first = AddMap(K::TissotIndicatrices, static_cast<unsigned short>(0));
  EXPECT_EQ(fView.GetTissotMenuState(), 1u);
  const auto second = AddMap(K::TissotIndicatrices, static_cast<unsigned short>(1));
  const auto third = AddMap(K::TissotIndicatrices, static_cast<unsigned short>(5));
  // The state is a sum of bits: 1 if some map is off, 2 if some map is on. The values 0, 1 and 5
  // give 1 + 2 = 3.
  EXPECT_EQ(fView.GetTissotMenuState(), 3u);
  fView.SetTissotAction();
  EXPECT_EQ(first->fSets.size(), 1u);
  EXPECT_TRUE(second->fSets.empty());
  // Another value than 1 counts as on, and is set to 1 too.
  EXPECT_EQ(third->fSets.size(), 1u);
  for (const auto& map : {first, second, third})
    EXPECT_EQ(Value<unsigned short>(*map, K::TissotIndicatrices), 1);
  EXPECT_EQ(fView.GetTissotMenuState(), 2u);
  fView.SetTissotAction();
  for (const auto& map : {first, second, third})
    EXPECT_EQ(Value<unsigned short>(*map, K::TissotIndicatrices), 0);
  EXPECT_EQ(UndoSteps(), 2u);
  // A setting of another type is the any-cast error.
  third->fValues[K::TissotIndicatrices] = 1.0;
  EXPECT_THROW(fView.GetTissotMenuState(), boost::bad_any_cast);
}

TEST_F(MapMenus, MapQualityStateIsABitSet) {
  const struct {
    std::vector<unsigned short> qualities;
    unsigned state;
  } cases[] = {{{}, 0}, {{0, 2, 0}, 13}, {{1, 1, 1}, 2}, {{7}, 4}, {{2, 1}, 14}};
  for (const auto& c : cases) {
    // Maps from earlier cases stay in the document, so they must leave the selection to keep out
    // of the state.
    fView.DeselectAll();
    for (unsigned short q : c.qualities) AddMap(K::RenderQuality, q);
    EXPECT_EQ(fView.GetMapQualityMenuState(), c.state);
  }
  const auto draft = AddMap(K::RenderQuality, static_cast<unsigned short>(0));
  fView.SetMapQualityAction(1);  // the proof maps are left alone
  EXPECT_EQ(draft->fSets.size(), 1u);
  EXPECT_EQ(fView.GetMapQualityMenuState(), 2u);
  EXPECT_EQ(UndoSteps(), 1u);
}

TEST_F(MapMenus, InterruptionsStateListsTheStyles) {
  EXPECT_EQ(fView.GetInterruptionsMenuState(), MenuState());
  AddInterrupted(Styles::Gores, 6);
  AddInterrupted(Styles::Gores, 8);
  MenuState expected;
  // Code 4 is the gores item. It is fully on although the counts are 6 and 8, because the state
  // compares styles and not counts.
  for (unsigned code = 0; code <= 10; ++code) expected[code] = code == 4 ? 2 : 0;
  EXPECT_EQ(fView.GetInterruptionsMenuState(), expected);
  AddInterrupted(Styles::Boggs);
  expected[4] = expected[1] = 1;
  EXPECT_EQ(fView.GetInterruptionsMenuState(), expected);
}

TEST_F(MapMenus, GoresOfMixedCountsAskUntilTheCountIsANumber) {
  const auto six = AddInterrupted(Styles::Gores, 6), eight = AddInterrupted(Styles::Gores, 8);
  // The first Okay accepts the text "mixed", which is not a number, so an alert follows and the
  // dialog opens again. The remaining steps type 8 and accept it.
  Platform::QueueDialogSteps({DialogStep::Okay(), DialogStep::Type(UTF8String(kCount), UTF8String("8")),
                              DialogStep::Okay()});
  fView.SetInterruptionsAction(Styles::Gores);
  const auto dialogs = Platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  for (const auto& dialog : dialogs) {
    EXPECT_EQ(dialog.title.Units(), "Gores");
    ASSERT_EQ(dialog.rows.size(), 1u);  // no formulation for gores
    EXPECT_EQ(dialog.rows[0].label.Units(), kCount);
    EXPECT_EQ(dialog.rows[0].text.Units(), "mixed");
  }
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message.Units(), "Gores");
  EXPECT_EQ(alerts[0].information.Units(), "You must supply an integer value for the gore count");
  // Only the map with 6 gores changes; the other already has 8.
  EXPECT_EQ(six->fSets.size(), 1u);
  EXPECT_TRUE(eight->fSets.empty());
  unsigned count = 0;
  bool northern = true;
  EXPECT_EQ(StyleOf(*six, count, northern), Styles::Gores);
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(UndoSteps(), 1u);
}

TEST_F(MapMenus, RosetteOpensWithTheMapsCountAndFormulation) {
  const auto rosette = AddInterrupted(Styles::Rosette, 5, true);
  // Accepting the dialog untouched returns the map's own count and formulation, so the action has
  // nothing to change.
  Platform::QueueDialogSteps({DialogStep::Okay()});
  fView.SetInterruptionsAction(Styles::Rosette);
  auto dialogs = Platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  ASSERT_EQ(dialogs[0].rows.size(), 2u);
  EXPECT_EQ(dialogs[0].rows[0].text.Units(), "5");
  EXPECT_EQ(dialogs[0].rows[1].label.Units(), kFormulation);
  EXPECT_EQ(dialogs[0].rows[1].text.Units(), "Use northern’s for symmetry");
  EXPECT_EQ(dialogs[0].rows[1].items,
            (std::vector<UTF8String>{UTF8String("Use southern’s"), UTF8String("Use northern’s for symmetry")}));
  EXPECT_FALSE(CanUndo());  // unchanged

  // A map without lobes opens at 12; southern is the start for mixed formulations.
  fView.Select(AddInterrupted(Styles::Rosette, 5, false));
  // Choosing southern matches the second map already, so the one undo step below comes from the
  // first map alone.
  Platform::QueueDialogSteps({DialogStep::Choose(UTF8String(kFormulation), UTF8String("Use southern’s")),
                              DialogStep::Okay()});
  fView.SetInterruptionsAction(Styles::Rosette);
  dialogs = Platform::TakeShownDialogs();
  EXPECT_EQ(dialogs.at(0).rows.at(1).text.Units(), "Use southern’s");
  unsigned count = 0;
  bool northern = true;
  EXPECT_EQ(StyleOf(*rosette, count, northern), Styles::Rosette);
  EXPECT_EQ(count, 5u);
  EXPECT_FALSE(northern);
  EXPECT_EQ(UndoSteps(), 1u);

  fView.DeselectAll();
  AddInterrupted(Styles::None);
  Platform::QueueDialogSteps({DialogStep::Cancel()});
  fView.SetInterruptionsAction(Styles::Gores);
  EXPECT_EQ(Platform::TakeShownDialogs().at(0).rows.at(0).text.Units(), "12");
  EXPECT_FALSE(CanUndo());
}

TEST_F(MapMenus, BadCountsAndUnchangedStylesMakeNoTransaction) {
  const auto gores = AddInterrupted(Styles::Gores, 6);
  // The script ends after the refused count, so the second dialog has no steps left and the action
  // ends without a change.
  Platform::QueueDialogSteps({DialogStep::Type(UTF8String(kCount), UTF8String("2")), DialogStep::Okay()});
  fView.SetInterruptionsAction(Styles::Gores);
  // The dialog refuses the count with the interruption's reason and asks again.
  EXPECT_TRUE(TakePosted().empty());
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].information.Units(), "IInterruption: Gore count must be between 3 and 45");
  EXPECT_TRUE(gores->fSets.empty());
  EXPECT_EQ(Platform::TakeShownDialogs().size(), 2u);

  fView.DeselectAll();
  const auto a = AddInterrupted(Styles::Boggs), b = AddInterrupted(Styles::Boggs);
  // Boggs takes no count and both maps already have it, so there is neither a dialog nor a
  // transaction.
  fView.SetInterruptionsAction(Styles::Boggs);
  EXPECT_TRUE(a->fSets.empty() && b->fSets.empty());
  EXPECT_TRUE(Platform::TakeShownDialogs().empty());
  EXPECT_FALSE(CanUndo());

  // Both change in one step and share the one new interruption.
  fView.SetInterruptionsAction(Styles::McBryde);
  // Comparing shared pointers compares addresses, so this holds only if both maps refer to the
  // same object. It comes before UndoSteps, which puts the old interruptions back.
  EXPECT_EQ(Value<InterruptionPtr>(*a, K::Interruptions), Value<InterruptionPtr>(*b, K::Interruptions));
  EXPECT_EQ(UndoSteps(), 1u);
}

}  // namespace
