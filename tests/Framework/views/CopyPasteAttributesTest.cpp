/*
 * Exercises the attribute clipboard shared by map items: copying one map's settings, choosing
 * groups of them and pasting those groups onto other maps. The tests drive CopyPasteAttributes
 * directly and also through VrmDocumentView, whose paste dialog is scripted by queued steps.
 * FakeMap serves reads from fValues and logs the keys read in fGets and the pasted sets in fSets,
 * so the tests can check what was asked for and in what order. The clipboard outlives a single
 * test, so the fixture clears it before and after each one.
 */
#include "CopyPasteAttributes.h"

#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "Datum.h"
#include "FakeMapFixtures.h"
#include "Graticule.h"
#include "PendingMessages.h"
#include "UserPathSpec.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

namespace K = MapSettings;
using MapSettings::Key;
using MapSettings::Settings;
typedef std::tuple<double, double, double, double> Linear;
typedef std::tuple<bool, vrm::DegreesLatitude, vrm::DegreesLongitude> Location;

class PasteAttributes : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // The clipboard and the posted messages are shared state, so both are emptied here; otherwise
    // the first CanPaste check of a test could see an earlier test's copy.
    CopyPasteAttributes::ClearClipboard();
    TakePosted();
    fSource = AddMap(1e-8);
    fTarget = AddMap(2e-8);
  }
  void TearDown() override {
    CopyPasteAttributes::ClearClipboard();
    TakePosted();
    HeadlessUI::TearDown();
  }
  std::shared_ptr<FakeMap> AddMap(double scale) {
    auto map = MakeObject<FakeMap>(fModel);
    map->fRect = Rect2(100, 100, 200, 200);
    Settings& v = map->fValues;
    // Values are stored under the exact type later asked of boost::any: a shared_ptr to
    // GlobalUserPathSpec would not cast to a shared_ptr to const UserPathSpec, hence the explicit
    // conversion. The same goes for the casts to unsigned short below.
    v[K::BoundarySpec] = std::shared_ptr<const UserPathSpec>(std::make_shared<GlobalUserPathSpec>());
    v[K::BoundaryPolicy] = ::BoundaryPolicy(1);
    v[K::Cropping] = std::shared_ptr<const PostProjectionCropping>();
    v[K::Databases] = std::vector<DatabaseAttr::Class>();
    v[K::Datum] = std::shared_ptr<const ::Datum>(std::make_shared<::Datum>(DefaultSphericalDatum()));
    v[K::AuxiliaryLatitude] = AuxiliaryLatitudes::Unspecified;
    v[K::DistortionSpec] = std::shared_ptr<const ::DistortionSpec>();
    v[K::DescriptorKind] = MapPageItemChurnDescriptor::kRasterReprojection;
    v[K::GeneralizationKind] = Generalization::kNone;
    v[K::GeneralizationLevel] = scale * 10;
    v[K::GeneralizeVectors] = false;
    v[K::Graticule] = std::shared_ptr<const Graticule::Class>(
        Graticule::New(vrm::DegreesLatitude(15), vrm::DegreesLongitude(15)));
    v[K::Interruptions] = std::shared_ptr<const IInterruption::Base>();
    v[K::LineStyles] = std::shared_ptr<const ::LineStyles>(std::make_shared<::LineStyles>());
    v[K::NominalScale] = scale;
    v[K::Projection] = UTF8String("sinusoidal");
    v[K::ProjectionCenter] = ::ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(0));
    v[K::ProjectionParameters] = std::shared_ptr<const ProjectionParameterArray>();
    v[K::RenderQuality] = static_cast<unsigned short>(2);
    v[K::PixelsPerPoint] = 1.0;
    v[K::AffineTransformation] = Linear(1, 0, 0, 1);
    v[K::UndistortedLocation] =
        Location(false, vrm::DegreesLatitude(std::nan("")), vrm::DegreesLongitude(std::nan("")));
    v[K::TissotIndicatrices] = static_cast<unsigned short>(0);
    InTransaction(fModel, [&] { map->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0); });
    // Adding the map was an undoable step. Dropping it lets the tests read CanUndo as a sign that
    // the paste itself left a transaction.
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    return map;
  }

  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2());
  DocumentController fController{fModel};
  std::shared_ptr<FakeMap> fSource, fTarget;
};

TEST(AttributeGroups, DisplayOrderAndSettings) {
  std::vector<unsigned> keys{99};
  std::vector<UTF8String> names;
  CopyPasteAttributes::GetOrderedKeysAndNames(keys, names);
  // Ids are listed in display order, not numerically. The names run parallel to the keys: position
  // 3 holds id 13 and position 14 holds id 12. SettingsOfGroup takes the id instead, so 14 there
  // means the generalization settings.
  EXPECT_EQ(keys, (std::vector<unsigned>{0, 1, 2, 13, 14, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16}));
  ASSERT_EQ(names.size(), 17u);
  EXPECT_EQ(names[3].Units(), "Distortion Visualization");
  EXPECT_EQ(names[14].Units(), "Affine transformation");
  EXPECT_EQ(CopyPasteAttributes::SettingsOfGroup(0),
            (std::vector<Key>{K::BoundarySpec, K::BoundaryPolicy, K::Cropping}));
  EXPECT_EQ(CopyPasteAttributes::SettingsOfGroup(14),
            (std::vector<Key>{K::GeneralizationKind, K::GeneralizationLevel, K::GeneralizeVectors}));
  EXPECT_TRUE(CopyPasteAttributes::SettingsOfGroup(17).empty());
  // Every setting but these is kept on the clipboard.
  const CopyPasteAttributes::Attributes empty;
  // These nine keys and the 23 read by Copy in the next test together make up 0 to 31, with no key
  // in both lists.
  for (unsigned key : {0u, 2u, 4u, 16u, 17u, 19u, 24u, 26u, 28u})
    EXPECT_THROW(empty.Value(Key(key)), std::logic_error) << key;
}

TEST_F(PasteAttributes, CopyReadsInItsOrderAndKeepsCopies) {
  EXPECT_FALSE(CopyPasteAttributes::CanPaste());
  CopyPasteAttributes::Copy(fSource);
  EXPECT_TRUE(CopyPasteAttributes::CanPaste());
  // The sequence of reads is part of what is checked, so a reordering in Copy fails here even if
  // the same settings are read. Key 27, TissotIndicatrices, comes last, which the failed-copy test
  // relies on.
  const std::vector<unsigned> order{
      11, 15, 22, 10, 9, 20, 21, 23, 25, 29, 30, 7, 18, 12, 1, 5, 8, 6, 13, 3, 14, 31, 27};
  EXPECT_EQ(std::vector<unsigned>(fSource->fGets.begin(), fSource->fGets.end()), order);
  // Independent copies: later edits of the source do not reach the clipboard.
  const auto graticule = boost::any_cast<std::shared_ptr<const Graticule::Class>>(fSource->fValues[K::Graticule]);
  EXPECT_NE(CopyPasteAttributes::Clipboard().graticule, graticule);
  std::const_pointer_cast<Graticule::Class>(graticule)->SetParallelSpacing(vrm::DegreesLatitude(30));
  EXPECT_EQ(CopyPasteAttributes::Clipboard().graticule->ParallelSpacing().Value(), 15);
  EXPECT_NE(CopyPasteAttributes::Clipboard().datum,
            boost::any_cast<std::shared_ptr<const ::Datum>>(fSource->fValues[K::Datum]));
}

TEST_F(PasteAttributes, FailedCopyKeepsTheClipboard) {
  CopyPasteAttributes::Copy(fSource);
  // An int does not cast to the unsigned short that AddMap stores. Failing on the final read means
  // the other values of fTarget have already been fetched, so the checks below show that the
  // clipboard is replaced only once a copy is complete: 1e-8 stays instead of 2e-8.
  fTarget->fValues[K::TissotIndicatrices] = 1;  // the last read, of the wrong type
  EXPECT_THROW(CopyPasteAttributes::Copy(fTarget), boost::bad_any_cast);
  EXPECT_EQ(CopyPasteAttributes::Clipboard().nominalScale, 1e-8);
  EXPECT_EQ(CopyPasteAttributes::Clipboard().generalizationLevel, 1e-7);
}

TEST_F(PasteAttributes, PasteSendsTheChosenGroups) {
  // Before any copy nothing happens, not even a transaction.
  CopyPasteAttributes::Paste({6}, {fTarget}, fController);
  EXPECT_TRUE(fTarget->fSets.empty());
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());

  CopyPasteAttributes::Copy(fSource);
  // The same groups in either order produce the same keys. Group 2 is the datum with its auxiliary
  // latitude, keys 9 and 20, and group 13 adds 21 and 23.
  CopyPasteAttributes::Paste({13, 2}, {fTarget}, fController);
  CopyPasteAttributes::Paste({2, 13}, {fTarget}, fController);
  ASSERT_EQ(fTarget->fSets.size(), 2u);
  EXPECT_EQ(KeysOf(fTarget->fSets[0]), (std::vector<unsigned>{9, 20, 21, 23}));
  EXPECT_EQ(KeysOf(fTarget->fSets[1]), KeysOf(fTarget->fSets[0]));

  // An empty choice still goes to the controller, changing nothing; a wrong id adds nothing.
  CopyPasteAttributes::Paste({}, {fTarget}, fController);
  CopyPasteAttributes::Paste({6, 40}, {fSource, fTarget}, fController);
  ASSERT_EQ(fTarget->fSets.size(), 4u);
  EXPECT_TRUE(fTarget->fSets[2].empty());
  EXPECT_EQ(KeysOf(fTarget->fSets[3]), std::vector<unsigned>{1});
  EXPECT_EQ(boost::any_cast<double>(fTarget->fValues[K::NominalScale]), 1e-8);
  EXPECT_EQ(fSource->fSets.size(), 1u);
}

TEST_F(PasteAttributes, ViewActionsRunThePasteDialog) {
  VrmDocumentView view(fModel, nullptr);
  view.Select(fSource);
  EXPECT_FALSE(view.CanPasteAttributesAction());
  ASSERT_TRUE(view.CanCopyAttributesAction());
  view.CopyAttributesAction();
  view.DeselectAll();
  view.Select(fTarget);
  // A second selected item that is not a map blocks copying, yet pasting stays available and
  // reaches the map in the selection.
  view.Select(MakeObject<TestItem>(fModel));
  EXPECT_FALSE(view.CanCopyAttributesAction());
  ASSERT_TRUE(view.CanPasteAttributesAction());
  // Steps are queued before the action because the dialog runs inside it. Pressing noneButton
  // first clears the list, so the outcome does not depend on groups that were already chosen.
  Platform::QueueDialogSteps({Platform::DialogStep::Press("noneButton"),
                              Platform::DialogStep::Click("attributes", "Distortion Visualization"),
                              Platform::DialogStep::Click("attributes", "Datum"), Platform::DialogStep::Okay()});
  view.PasteAttributesAction();
  ASSERT_EQ(fTarget->fSets.size(), 1u);
  EXPECT_EQ(KeysOf(fTarget->fSets[0]), (std::vector<unsigned>{9, 20, 21, 23}));
  // The choice is offered again, in display order.
  Platform::TakeShownWindows();
  Platform::QueueDialogSteps({Platform::DialogStep::Cancel()});
  view.PasteAttributesAction();
  const auto windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(Platform::ShownText(windows[0].controls, "attributes").Units(), "Datum; Distortion Visualization");
  EXPECT_EQ(fTarget->fSets.size(), 1u);
}

TEST_F(PasteAttributes, PastesTheChosenGroupsOntoEverySelectedMapInOneStep) {
  const auto other = AddMap(3e-8);
  fSource->fValues[K::AuxiliaryLatitude] = AuxiliaryLatitudes::Rectifying;
  VrmDocumentView view(fModel, nullptr);
  view.Select(fSource);
  view.CopyAttributesAction();
  view.DeselectAll();
  EXPECT_FALSE(view.CanPasteAttributesAction());  // no map selected
  view.Select(fTarget);
  view.Select(other);
  Platform::QueueDialogSteps({Platform::DialogStep::Press("noneButton"), Platform::DialogStep::Click("attributes", "Datum"),
                              Platform::DialogStep::Click("attributes", "Nominal Scale"), Platform::DialogStep::Okay()});
  view.PasteAttributesAction();
  for (const auto& map : {fTarget, other}) {
    ASSERT_EQ(map->fSets.size(), 1u);
    EXPECT_EQ(KeysOf(map->fSets[0]), (std::vector<unsigned>{1, 9, 20}));
    EXPECT_EQ(boost::any_cast<AuxiliaryLatitudes>(map->fValues[K::AuxiliaryLatitude]),
              AuxiliaryLatitudes::Rectifying);
    EXPECT_EQ(boost::any_cast<double>(map->fValues[K::NominalScale]), 1e-8);
  }
  const auto manager = fModel->GetTransactionManager();
  ASSERT_TRUE(manager->CanUndo());
  // One undo empties the history, which shows that both maps were changed within one transaction;
  // a transaction per map would leave a second step.
  manager->Undo();
  EXPECT_FALSE(manager->CanUndo());
}

}  // namespace
