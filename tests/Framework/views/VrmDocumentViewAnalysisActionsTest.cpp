// The document view's distortion, blend, animation and export actions, with their
// dialogs answered from the script.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BlendedProjection.h"
#include "HeadlessFixture.h"
#include "DocumentFileFixtures.h"
#include "FakeMapFixtures.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapRenderingFixtures.h"
#include "NewMapFixtures.h"
#include "PendingMessages.h"
#include "PersistIOStream.h"
#include "Preferences.h"
#include "ProjectionParameters.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

using Platform::DialogStep;
using Kind = MapPageItemChurnDescriptor::DescriptorKind;
// boost::any_cast matches the stored type exactly, so the spec must be stored and fetched as this
// pointer to const. A shared_ptr to a non-const DistortionSpec would be a bad cast.
typedef std::shared_ptr<const DistortionSpec> SpecPtr;

// An action runs its dialog to the end before it returns, so the tests queue the scripted steps
// first, then call the action, and read the recorded windows and alerts afterwards.
class AnalysisActions : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    Preferences::CreateDefault();
  }
  std::shared_ptr<ModelObject> Child(unsigned index) const {
    return VrmDocumentUtils::GetEnclosingGroupOf(fModel)->GetChild(index);
  }
  unsigned Children() const { return VrmDocumentUtils::GetEnclosingGroupOf(fModel)->Children(); }
  // A test map of the projection, moved right by dx points; it ends at the front.
  std::shared_ptr<MapPageItem> PlaceMap(const char* projection, double dx) {
    // A new map goes in at the front, which is why it is fetched as child 0. The result is null if
    // that child is no map. Rendering is finished before the return, so that a following action
    // does not meet a map still being drawn.
    DocumentController controller(fModel);
    EXPECT_TRUE(controller.DoPlaceTestMap(1, UTF8String(projection), 0, 1.0));
    const auto map = std::dynamic_pointer_cast<MapPageItem>(Child(0));
    // A zero offset skips the move altogether, so it adds no translation to the undo history.
    if (map && dx != 0) {
      EXPECT_TRUE(controller.DoTranslate({map}, Vector2(dx, 0), true));
    }
    if (map && map->Churn()) {
      WaitUntilRendered(*map->Churn());
    }
    return map;
  }
  static std::string Shown(const Platform::ShownDialog& dialog, const char* label) {
    for (const Platform::ShownRow& row : dialog.rows)
      if (row.label.Units() == label) return row.text.Units();
    return "(no row " + std::string(label) + ")";
  }
  // The choice of the distortion window as it opened.
  static std::string Chosen(const Platform::ShownWindow& window) {
    // Gives the outlet of the first radio button that is on. The record is of the window as it
    // opened, so later scripted presses do not show: a test may press showScaleFactor and still
    // read drawRaster here.
    for (const Platform::ShownControl& c : window.controls)
      if (c.kind == CoreUI::WindowControlKind::kRadioButton && c.state) return c.outlet.Units();
    return "(none)";
  }

  // First member on purpose: it is in effect before the model is built and lasts until the view
  // and the model are destroyed.
  const ScopedEmptyDefaultDatabases fNoDatabases;
  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2(2000, 2000));
  VrmDocumentView fView{fModel, nullptr};
};

// Two descriptors count as equal when their persisted bytes hash alike, so separate objects can be
// compared without naming each setting. What PersistTo does not write cannot be seen by this
// comparison.
uint64_t DescriptorHash(const MapPageItemChurnDescriptor::Class& descriptor) {
  PersistMemIOBuffer buffer;
  {
    // The stream lives in its own scope, so it is finished before the buffer is hashed.
    PersistMemOStream os(buffer);
    descriptor.PersistTo(os);
  }
  return buffer.GetContentHash64();
}

TEST_F(AnalysisActions, DistortionStoresKindAndSpec) {
  auto map = MakeObject<FakeMap>(fModel);
  InTransaction(fModel, [&] { map->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0); });
  // The fake map answers the dialog from fValues and records each change sent to it in fSets. The
  // values must have exactly the types that the view casts to.
  map->fValues[MapSettings::DescriptorKind] = Kind::kRasterReprojection;
  map->fValues[MapSettings::DistortionSpec] = SpecPtr(std::make_shared<DistortionSpec>());
  fView.Select(map);
  ASSERT_TRUE(fView.CanDistortionVisualizationAction());

  // A database map opens on the databases; a scale-factor map stores kind 2 and its spec.
  Platform::QueueDialogSteps({DialogStep::Press("showScaleFactor"), DialogStep::Okay()});
  fView.DistortionVisualizationAction();
  // Taking the windows also empties the record, so each later check for a single window counts
  // only the most recent action.
  auto windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(Chosen(windows[0]), "drawRaster");
  ASSERT_EQ(map->fSets.size(), 1u);
  EXPECT_EQ(boost::any_cast<Kind>(map->fSets[0][MapSettings::DescriptorKind]), Kind::kDistortionMap);
  const SpecPtr scale = boost::any_cast<SpecPtr>(map->fSets[0][MapSettings::DistortionSpec]);
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->GetType(), DistortionSpec::scalar);

  // Shown again it opens on the scale factor; drawing the raster again keeps that spec.
  Platform::QueueDialogSteps({DialogStep::Press("drawRaster"), DialogStep::Okay()});
  // Nothing sets the values by hand between the two actions. The dialog opens on the scale factor
  // because the fake map took over what the first one sent.
  fView.DistortionVisualizationAction();
  windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(Chosen(windows[0]), "showScaleFactor");
  ASSERT_EQ(map->fSets.size(), 2u);
  EXPECT_EQ(boost::any_cast<Kind>(map->fSets[1][MapSettings::DescriptorKind]), Kind::kRasterReprojection);
  // Compared by content and not by pointer, since the dialog may send another object holding the
  // same spec.
  EXPECT_TRUE(boost::any_cast<SpecPtr>(map->fSets[1][MapSettings::DistortionSpec])->equal(*scale));

  // Mixed opens as mode 2; Cancel changes nothing.
  map->fValues[MapSettings::DescriptorKind] = Kind::kDistortionMap;
  map->fValues[MapSettings::DistortionSpec] = SpecPtr(std::make_shared<DistortionSpec>());
  Platform::QueueDialogSteps({DialogStep::Cancel()});
  fView.DistortionVisualizationAction();
  // at(0) throws when no window was shown, which fails the test cleanly where indexing would be
  // undefined.
  EXPECT_EQ(Chosen(Platform::TakeShownWindows().at(0)), "showMixedInfinite");
  // The count is still the 2 of the earlier actions, so Cancel sent no change at all, not even an
  // empty one.
  EXPECT_EQ(map->fSets.size(), 2u);

  // A setting of another type is a bad cast before any dialog.
  map->fValues[MapSettings::DistortionSpec] = 3.0;
  EXPECT_THROW(fView.DistortionVisualizationAction(), boost::bad_any_cast);
  EXPECT_TRUE(Platform::TakeShownWindows().empty());
}

TEST_F(AnalysisActions, EnablingRules) {
  EXPECT_FALSE(fView.CanExportSelectedItemsAction());
  EXPECT_FALSE(fView.CanBlendAction());
  auto fake = MakeObject<FakeMap>(fModel);
  auto text = MakeObject<TestItem>(fModel);
  fView.Select(fake);
  EXPECT_TRUE(fView.CanExportSelectedItemsAction());
  EXPECT_TRUE(fView.CanDistortionVisualizationAction());
  // Select adds to the selection and does not replace it. The fake map and the text are now both
  // selected, and the text alone is enough to disable the distortion action.
  fView.Select(text);
  EXPECT_FALSE(fView.CanDistortionVisualizationAction());
  // Two objects of which one is no map page item.
  EXPECT_FALSE(fView.CanBlendAction());
  EXPECT_FALSE(fView.CanExportAnimationFramesAction());
  // Called although its enabling rule says no: the action must check for itself and return without
  // opening a dialog.
  fView.BlendAction();  // refused quietly
  EXPECT_TRUE(Platform::TakeShownDialogs().empty());
}

TEST_F(AnalysisActions, BlendTakesTheLeftMapFirst) {
  // The map placed later lies left in one arrangement and right in the other.
  for (const double dx : {600.0, -600.0}) {
    SCOPED_TRACE(dx);
    fModel = VrmDocumentUtils::MakeNewDocument(Vector2(2000, 2000));
    // A local view is needed because fView was built on the fixture's first model, and fModel has
    // just been replaced.
    VrmDocumentView view(fModel, nullptr);
    // With dx = 600 the sinusoidal map is at 0 and the equirectangular one at 600; with dx = -600
    // they change places. Placing and selecting keep the same order in both passes, so only the
    // position can decide which map comes first.
    const auto sinusoidal = PlaceMap("sinusoidal", dx < 0 ? 600 : 0);
    const auto equirectangular = PlaceMap("equirectangular", dx < 0 ? 0 : 600);
    ASSERT_TRUE(sinusoidal && equirectangular);
    const auto left = dx > 0 ? sinusoidal : equirectangular;
    // Taken before the blend, to show afterwards that neither source map was altered by it.
    const uint64_t before[2] = {DescriptorHash(*sinusoidal->GetChurnDescriptorPtr()),
                                DescriptorHash(*equirectangular->GetChurnDescriptorPtr())};
    view.Select(VrmDocumentView::Objects{sinusoidal, equirectangular});
    ASSERT_TRUE(view.CanBlendAction());
    ASSERT_TRUE(view.CanExportAnimationFramesAction());

    // P = 0 is a copy of the first map: the left one.
    Platform::QueueDialogSteps({DialogStep::Type("P", "0"), DialogStep::Okay()});
    // At P = 0 the result must equal the first map in every persisted setting, so comparing hashes
    // tells which of the two the action took as first.
    view.BlendAction();
    ASSERT_EQ(Children(), 3u);
    const auto blended = std::dynamic_pointer_cast<MapPageItem>(Child(0));
    ASSERT_TRUE(blended);
    EXPECT_EQ(DescriptorHash(*blended->GetChurnDescriptorPtr()), DescriptorHash(*left->GetChurnDescriptorPtr()));
    if (blended->Churn()) WaitUntilRendered(*blended->Churn());
    EXPECT_EQ(DescriptorHash(*sinusoidal->GetChurnDescriptorPtr()), before[0]);
    EXPECT_EQ(DescriptorHash(*equirectangular->GetChurnDescriptorPtr()), before[1]);
  }

  // The default weight places the even blend, in one undo step.
  const auto first = std::dynamic_pointer_cast<MapPageItem>(Child(1));
  // The model is the one from the last pass, dx = -600. The blend is child 0, the equirectangular
  // map at x = 0 is child 1 and the sinusoidal map at 600 is child 2, so first is also the left
  // map, as an assertion below confirms.
  const auto second = std::dynamic_pointer_cast<MapPageItem>(Child(2));
  VrmDocumentView view(fModel, nullptr);
  view.Select(VrmDocumentView::Objects{first, second});
  // With an empty history, the Undo below can reach only what the blend did. Going from 4 children
  // back to 3 in one call proves that it was a single step.
  fModel->GetTransactionManager()->ClearUndoRedoHistory();
  Platform::QueueDialogSteps({DialogStep::Okay()});
  view.BlendAction();
  ASSERT_EQ(Children(), 4u);
  ASSERT_LT(first->GetDrawRect().x0, second->GetDrawRect().x0);
  // The expected descriptor is computed directly with weight 0.5. The order of the arguments
  // matters: the left map comes first, as in the action.
  const auto even = BlendedProjection::Make(*first->GetChurnDescriptorPtr(), *second->GetChurnDescriptorPtr(),
                                            UnitInterval(0.5));
  const auto placed = std::dynamic_pointer_cast<MapPageItem>(Child(0));
  ASSERT_TRUE(placed);
  EXPECT_EQ(DescriptorHash(*placed->GetChurnDescriptorPtr()), DescriptorHash(*even));
  if (placed->Churn()) WaitUntilRendered(*placed->Churn());
  fModel->GetTransactionManager()->Undo();
  EXPECT_EQ(Children(), 3u);

  // A weight outside 0 to 1 is refused by the dialog, and Cancel places nothing.
  Platform::QueueDialogSteps({DialogStep::Type("P", "1.0001"), DialogStep::Okay(), DialogStep::Cancel()});
  // The refused Okay leaves the dialog open, so the script needs the Cancel after it to close the
  // dialog. Exactly one alert shows that the value was judged once.
  view.BlendAction();
  EXPECT_EQ(Children(), 3u);
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].information.Units(), "Legal values for P are between 0.0 and 1.0");
}

TEST_F(AnalysisActions, AnimationFramesDialogAndExport) {
  // Placed right map first, so the left one ends at the front of the stack.
  const auto right = PlaceMap("equirectangular", 600);
  const auto left = PlaceMap("sinusoidal", 0);
  fView.Select(VrmDocumentView::Objects{left, right});

  // Its defaults; Cancel exports nothing.
  Platform::QueueDialogSteps({DialogStep::Cancel()});
  fView.ExportAnimationFramesAction();
  const auto windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  const std::vector<std::pair<const char*, const char*>> defaults = {
      {"startP", "0"}, {"endP", "1"}, {"numberOfFrames", "10"}, {"outputFolder", ""}};
  for (const auto& [outlet, value] : defaults)
    EXPECT_EQ(Platform::ShownText(windows[0].controls, outlet).Units(), value) << outlet;
  // The two alignment choices must exclude each other: centerMaps opens on and alignCoordinate
  // off.
  for (const auto& control : windows[0].controls)
    if (control.outlet.Units() == "centerMaps" || control.outlet.Units() == "alignCoordinate") {
      EXPECT_EQ(control.state, control.outlet.Units() == "centerMaps") << control.outlet.Units();
    }
  EXPECT_TRUE(Platform::TakeShownProgressWindows().empty());

  ScratchFolder folder;
  std::string dir = folder.Path("");
  // Drops the trailing separator, so that adding "/missing" gives a path with a single slash.
  dir.pop_back();
  // Each case changes only what it needs and leaves the other fields at their defaults. The output
  // folder is empty by default, yet the earlier cases must report their own message, so the folder
  // is checked after the numbers. The case without steps then gets as far as the folder check.
  struct Refusal {
    std::vector<DialogStep> steps;
    const char* message;
  } refusals[] = {
      {{DialogStep::Type("Start P", "0.5"), DialogStep::Type("End P", "0.5")},
       "Choose different values for Start P and End P"},
      {{DialogStep::Type("End P", "1.5")}, "Legal values for End P are between 0.0 and 1.0"},
      {{DialogStep::Type("Number of frames", "1")}, "The number of frames must be greater than or equal to 2"},
      {{DialogStep::Type("resolution", "0")}, "Please specify an output resolution for each frame of the animation"},
      {{DialogStep::Press("alignCoordinate"), DialogStep::Type("Latitude", "10")},
       "Please specify a valid latitude and longitude to align to"},
      {{}, "Please specify an output folder for the animation frames"},
      {{DialogStep::Type("Output folder", dir + "/missing")}, "The specified output folder does not exist."},
  };
  for (const Refusal& r : refusals) {
    std::vector<DialogStep> steps = r.steps;
    // Okay brings the refusal and Cancel closes the dialog, which stays open after it. The single
    // alert per case shows that checking stops at the first problem.
    steps.push_back(DialogStep::Okay());
    steps.push_back(DialogStep::Cancel());
    Platform::QueueDialogSteps(steps);
    fView.ExportAnimationFramesAction();
    const auto alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u) << r.message;
    EXPECT_EQ(alerts[0].information.Units(), r.message);
  }
  // None of the refused exports may have written a file. The export below also needs the folder
  // empty, or it would ask a question first.
  EXPECT_TRUE(folder.Names().empty());

  // Two frames into the empty folder, under the progress window.
  Platform::QueueDialogSteps({DialogStep::Type("Output folder", dir), DialogStep::Type("Number of frames", "2"),
                              DialogStep::Choose("resolutionUnitOfMeasure", "pixels/point"),
                              DialogStep::Type("resolution", "0.05"), DialogStep::Okay()});
  // The unit was chosen before the number was typed, so 0.05 is taken as pixels per point, which
  // keeps the two frames tiny.
  fView.ExportAnimationFramesAction();
  EXPECT_TRUE(Alerts().empty());
  const auto progress = Platform::TakeShownProgressWindows();
  ASSERT_EQ(progress.size(), 1u);
  // Only the last recorded step is checked: it must name the final frame and stand at 100 percent.
  EXPECT_EQ(progress[0].steps.back().label.Units(), "Finishing frame 2 of 2");
  EXPECT_EQ(progress[0].steps.back().percent, 100);
  // Frame numbers start at 1 and are padded to five digits. The loop only looks for the two names,
  // so another file in the folder would not fail it.
  const std::vector<std::string> names = folder.Names();
  for (const char* name : {"Animation-frame-00001.tif", "Animation-frame-00002.tif"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

  // A folder that holds files asks first; No keeps the dialog open without a message.
  Platform::QueueAlertAnswer(UTF8String("No"));
  // The folder now holds the two frames just written, which triggers the question. After No the
  // dialog is still open and the script has to cancel it.
  Platform::QueueDialogSteps({DialogStep::Type("Output folder", dir), DialogStep::Okay(), DialogStep::Cancel()});
  fView.ExportAnimationFramesAction();
  const auto asked = Alerts();
  // The question itself is recorded as an alert, so a count of one means that no refusal followed
  // the No.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].message.Units(), "Output folder not empty");
  EXPECT_TRUE(Platform::TakeShownProgressWindows().empty());
}

}  // namespace
