// The document view's map actions, with their dialogs answered from the script.
#include <gtest/gtest.h>

#include <tuple>

#include "HeadlessFixture.h"
#include "FakeMapFixtures.h"
#include "PendingMessages.h"
#include "PlacedImage.h"
#include "PlacedImageFixtures.h"
#include "Preferences.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

using Platform::DialogStep;

// The selected fake map supplies the settings the dialogs open with and records every change they
// send, so the actions are tested without a real map.
class MapActions : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    TakePosted();
    // Both dialogs remember whether to preserve the map. Starting from false makes a scripted
    // press on that box turn it on, whatever ran earlier.
    for (const char* preference : {"globalMapScaleDialogPreservesMap", "mapSizeDialogPreservesMap"})
      Preferences::Default()->Set<bool>(preference, false);
    fMap = AddMap();
    fMap->fValues[MapSettings::NominalScale] = 1e-8;
    fMap->fValues[MapSettings::ScaleToRadius] = 6371007.0;
    fMap->fValues[MapSettings::PixelsPerPoint] = 2.0;
    // The size is in pixels and agrees with the map's rectangle: 600 by 300 pixels at 2 pixels per
    // point is 300 by 150 points, the extent from (100, 100) to (400, 250).
    fMap->fValues[MapSettings::MapSize] = Vector2(600, 300);
    fView.Select(fMap);
  }
  void TearDown() override {
    TakePosted();
    HeadlessUI::TearDown();
  }
  std::shared_ptr<FakeMap> AddMap() {
    auto map = MakeObject<FakeMap>(fModel);
    map->fRect = Rect2(100, 100, 400, 250);
    InTransaction(fModel, [&] { map->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0); });
    // Inserting the map is itself undoable. Clearing the history makes CanUndo report only what
    // the tested action does.
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    return map;
  }
  bool CanUndo() const { return fModel->GetTransactionManager()->CanUndo(); }

  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2());
  VrmDocumentView fView{fModel, nullptr};
  std::shared_ptr<FakeMap> fMap;
};

TEST_F(MapActions, EnablingRules) {
  EXPECT_TRUE(fView.CanNominalScaleAction());
  EXPECT_TRUE(fView.CanResetProjectionAction());
  EXPECT_FALSE(fView.CanSetPlacedImageResolutionAction());
  EXPECT_FALSE(fView.CanGenerateInfosAction());  // neither projection information setting is on
  auto text = MakeObject<TestItem>(fModel);
  fView.Select(text);
  // The map is still selected beside the text. One map among other objects does not count as
  // exactly one map selected, so Map Size is off, while Reset Projection needs only some map in
  // the selection.
  EXPECT_FALSE(fView.ExactlyOneMapSelected());
  EXPECT_FALSE(fView.CanMapSizeAction());
  EXPECT_TRUE(fView.CanResetProjectionAction());
  fView.DeselectAll();
  fView.Select(text);
  EXPECT_FALSE(fView.CanResetProjectionAction());
}

TEST_F(MapActions, NominalScaleSendsScaleAndResolution) {
  // Confirmed unchanged: both keys still go, with their old values, in one change.
  Platform::QueueDialogSteps({DialogStep::Okay()});
  fView.NominalScaleAction();
  ASSERT_EQ(fMap->fSets.size(), 1u);
  // The keys are those of the scale and the resolution. They must arrive in one change, so that
  // one undo takes back both.
  EXPECT_EQ(KeysOf(fMap->fSets[0]), (std::vector<unsigned>{1, 3}));
  EXPECT_EQ(boost::any_cast<double>(fMap->fSets[0][MapSettings::NominalScale]), 1e-8);
  EXPECT_EQ(boost::any_cast<double>(fMap->fSets[0][MapSettings::PixelsPerPoint]), 2.0);
  EXPECT_TRUE(CanUndo());

  // Preserving the map: the resolution follows the scale.
  Platform::QueueDialogSteps(
      {DialogStep::Type("Scale 1 :", "50000000"), DialogStep::Press("preserveMap"), DialogStep::Okay()});
  // 1 / 50000000 is 2e-8, twice the old scale of 1e-8, so the map doubles in size on the page.
  // Keeping its pixels therefore halves the resolution from 2.0 to 1.0.
  fView.NominalScaleAction();
  ASSERT_EQ(fMap->fSets.size(), 2u);
  EXPECT_DOUBLE_EQ(boost::any_cast<double>(fMap->fSets[1][MapSettings::NominalScale]), 2e-8);
  EXPECT_DOUBLE_EQ(boost::any_cast<double>(fMap->fSets[1][MapSettings::PixelsPerPoint]), 1.0);

  // A refused scale keeps the dialog open; its Cancel changes nothing.
  Platform::QueueDialogSteps({DialogStep::Type("Scale 1 :", "0"), DialogStep::Okay(), DialogStep::Cancel()});
  // A scale of 1 : 0 has no finite value. The Cancel in the script is needed because the refusal
  // leaves the dialog open.
  fView.NominalScaleAction();
  EXPECT_EQ(fMap->fSets.size(), 2u);
  const auto alerts = Alerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back().information.Units(), "Invalid scale.");
}

TEST_F(MapActions, MapSizeSendsOnlyWhatChanged) {
  // Each case lists the keys that must be sent. An unchanged Okay still sends one change, but with
  // no keys in it.
  const struct {
    const char* what;
    std::vector<DialogStep> steps;
    std::vector<unsigned> keys;
  } cases[] = {
      {"resolution only",
       {DialogStep::Choose("resolutionUnitOfMeasure", "pixels/point"), DialogStep::Type("resolution", "4"),
        DialogStep::Okay()},
       {3}},
      {"width only",
       {DialogStep::Choose("widthUnitOfMeasure", "points"), DialogStep::Type("width", "600"), DialogStep::Okay()},
       {4}},
      {"nothing", {DialogStep::Okay()}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fake map takes over what it is sent, so the record and both values are put back before
    // each case. Otherwise the resolution 4 of the first case would alter the second.
    fMap->fSets.clear();
    fMap->fValues[MapSettings::PixelsPerPoint] = 2.0;
    fMap->fValues[MapSettings::MapSize] = Vector2(600, 300);
    Platform::QueueDialogSteps(c.steps);
    fView.MapSizeAction();
    ASSERT_EQ(fMap->fSets.size(), 1u);
    EXPECT_EQ(KeysOf(fMap->fSets[0]), c.keys);
  }
  // The width doubled at the same resolution: the height follows, in pixels.
  EXPECT_EQ(boost::any_cast<Vector2>(fMap->fValues[MapSettings::MapSize]), Vector2(600, 300));
  fMap->fSets.clear();
  Platform::QueueDialogSteps(
      {DialogStep::Choose("widthUnitOfMeasure", "points"), DialogStep::Type("width", "600"), DialogStep::Okay()});
  fView.MapSizeAction();
  // The old width is 600 / 2 = 300 points. Typing 600 points at 2 pixels per point makes 1200
  // pixels, and the 2 : 1 shape turns the height into 600.
  EXPECT_EQ(boost::any_cast<Vector2>(fMap->fSets.at(0)[MapSettings::MapSize]), Vector2(1200, 600));
}

TEST_F(MapActions, WrongValueTypeEscapesBeforeAnyDialog) {
  // boost::any_cast does not convert between number types, so an int in place of a double throws.
  // The exception must come before a dialog opens and before anything is sent.
  fMap->fValues[MapSettings::NominalScale] = 1;  // an int, not a double
  EXPECT_THROW(fView.NominalScaleAction(), boost::bad_any_cast);
  EXPECT_TRUE(Platform::TakeShownDialogs().empty());
  EXPECT_TRUE(fMap->fSets.empty());
}

TEST_F(MapActions, ResetProjectionResetsEveryMapInOneStep) {
  const auto second = AddMap();
  fView.Select(second);
  // An object that is no map joins the selection, and the reset must pass over it and still reach
  // both maps.
  fView.Select(MakeObject<TestItem>(fModel));
  fView.ResetProjectionAction();
  for (const auto& map : {fMap, second}) {
    ASSERT_EQ(map->fSets.size(), 1u);
    EXPECT_EQ(KeysOf(map->fSets[0]), std::vector<unsigned>{0});
  }
  // One Undo has to empty the history, which shows that both resets were made in a single
  // transaction.
  fModel->GetTransactionManager()->Undo();
  EXPECT_FALSE(CanUndo());
}

TEST_F(MapActions, OtherDialogsSendTheirKeys) {
  fMap->fValues[MapSettings::AffineTransformation] = std::make_tuple(1.0, 0.0, 0.0, 1.0);
  // The flag false with NaN coordinates stands for no location set. Typing both coordinates must
  // turn the flag to true.
  fMap->fValues[MapSettings::UndistortedLocation] =
      std::make_tuple(false, vrm::DegreesLatitude(std::nan("")), vrm::DegreesLongitude(std::nan("")));
  // An empty pointer, but of the exact type, so that the cast succeeds and yields null.
  fMap->fValues[MapSettings::BoundarySpec] = std::shared_ptr<const UserPathSpec>();
  fMap->fValues[MapSettings::ProjectionCenter] =
      ProjectionCenter(vrm::DegreesLatitude(10), vrm::DegreesLongitude(20), vrm::Degrees(0));
  fMap->fValues[MapSettings::BoundaryPolicy] = BoundaryPolicy(0);

  Platform::QueueDialogSteps({DialogStep::Type("a", "2"), DialogStep::Okay()});
  fView.StretchFactorAction();
  typedef std::tuple<double, double, double, double> Linear;
  // Only the first coefficient was typed; the other three must come back unchanged.
  EXPECT_EQ(boost::any_cast<Linear>(fMap->fSets.at(0)[MapSettings::AffineTransformation]), Linear(2, 0, 0, 1));

  Platform::QueueDialogSteps(
      {DialogStep::Type("Latitude", "45"), DialogStep::Type("Longitude", "-10"), DialogStep::Okay()});
  fView.UndistortedLocationAction();
  const auto location = boost::any_cast<std::tuple<bool, vrm::DegreesLatitude, vrm::DegreesLongitude>>(
      fMap->fSets.at(1)[MapSettings::UndistortedLocation]);
  EXPECT_TRUE(std::get<0>(location));
  EXPECT_EQ(std::get<1>(location).Value(), 45);
  EXPECT_EQ(std::get<2>(location).Value(), -10);

  Platform::QueueDialogSteps({DialogStep::Type("Latitudinal", "91"), DialogStep::Okay(), DialogStep::Cancel()});
  fView.ProjectionCenterAction();
  // The refused latitude of 91 sent nothing, so the accepted centre that follows is the third
  // change, at index 2.
  EXPECT_EQ(fMap->fSets.size(), 2u);
  EXPECT_EQ(Alerts().back().information.Units(), "Latitudinal must be between -90 and 90 inclusive");
  Platform::QueueDialogSteps({DialogStep::Press("moveWithProjectionCenter"), DialogStep::Okay()});
  fView.ProjectionCenterAction();
  // Ticking the box adds the boundary policy to the projection centre, and both travel in the same
  // change.
  EXPECT_EQ(KeysOf(fMap->fSets.at(2)), (std::vector<unsigned>{8, 15}));
  EXPECT_EQ(boost::any_cast<BoundaryPolicy>(fMap->fSets.at(2)[MapSettings::BoundaryPolicy]), 1u);
}

TEST_F(MapActions, PlacedImageResolutionShowsTheLarger) {
  // 144 and 216 pixels per inch: 2 and 3 pixels per point.
  const std::string path = PlacedImageFixtures::GrayTIFF("resolution23.tif", 40, 30, RESUNIT_INCH, 144, 216);
  DocumentController controller(fModel);
  ASSERT_TRUE(controller.DoNewPlacedImage(UTF8String(path))) << TakePosted().size();
  const auto image =
      std::dynamic_pointer_cast<PlacedImage>(ChildrenOf(VrmDocumentUtils::GetEnclosingGroupOf(fModel))[0]);
  ASSERT_TRUE(image);
  // The loaders must be done before the resolution is changed, and again before the file is
  // deleted at the end.
  if (image->Churn()) PlacedImageFixtures::WaitForLoaders(*image->Churn());
  // SetUp left the fake map selected. It has to go, since Select would only add the image to it.
  fView.DeselectAll();
  fView.Select(image);
  ASSERT_TRUE(fView.CanSetPlacedImageResolutionAction());
  Platform::TakeShownDialogs();
  Platform::QueueDialogSteps({DialogStep::Okay()});
  fView.SetPlacedImageResolutionAction();
  const auto dialogs = Platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title.Units(), "Placed Image Resolution");
  double x = 0, y = 0;
  image->GetResolution(x, y);
  // At 72 points to the inch, 144 and 216 pixels per inch are 2 and 3 pixels per point. The dialog
  // shows the larger, so an Okay without any change writes 3 to both axes.
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 3);
  if (image->Churn()) PlacedImageFixtures::WaitForLoaders(*image->Churn());
  std::remove(path.c_str());
}

}  // namespace
