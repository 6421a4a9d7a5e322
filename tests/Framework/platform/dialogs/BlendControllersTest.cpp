// The blend and export-animation-frames dialogs over two maps, answered from the
// script, and the map previews they show.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "UIDrawing.h"
#include "DocumentController.h"
#include "DrawContext.h"
#include "HeadlessFixture.h"
#include "Framework/DocumentFileFixtures.h"
#include "Framework/MapRenderingFixtures.h"
#include "Framework/NewMapFixtures.h"
#include "MapPageItem.h"
#include "MapPageItemWait.h"
#include "Preferences.h"
#include "VrmDocument.h"
#include "dialogs/BlendControllers.h"

namespace {

using Platform::DialogStep;
using Platform::TextRun;

// Two maps side by side; the second may differ in render quality and scale.
class TwoMaps : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    Preferences::CreateDefault();
  }
  // The first map keeps the default quality and a scale of 0.2; the arguments reach the second one
  // alone. Place(1, 0.2) therefore gives two equal maps, and Place(2, 0.4) a pair that differs in
  // both quality and scale.
  void Place(unsigned secondQuality, double secondPixelsPerDegree) {
    DocumentController controller(fModel);
    for (int i = 0; i < 2; ++i) {
      auto d = WorldMapRecordOf("sinusoidal", i ? secondPixelsPerDegree : 0.2);
      if (i) d.quality = secondQuality;
      // Refreshed once the quality is final and before the record is copied for the controller.
      d.Refresh();
      ASSERT_TRUE(controller.DoPlaceNewMap(std::make_shared<MapPageItemChurnDescriptor::Class>(d)));
    }
    // The dialogs read and preview these maps, so none may still be rendering. The main loop is
    // passed in to be run during the wait.
    ASSERT_TRUE(MapPageItemWait::UntilNoItemRenders(fModel, &Platform::RunMainLoopFor, 60));
    const auto group = VrmDocumentUtils::GetEnclosingGroupOf(fModel);
    // The map placed last is child 0, so the one placed first has moved to child 1.
    fInput.firstMap = std::dynamic_pointer_cast<MapPageItem>(group->GetChild(1));
    fInput.secondMap = std::dynamic_pointer_cast<MapPageItem>(group->GetChild(0));
    ASSERT_TRUE(fInput.firstMap && fInput.secondMap);
  }
  // Runs the blend dialog on the steps; its response.
  int RunBlend(Platform::BlendController& controller, const std::vector<DialogStep>& steps) {
    // The steps must be queued before RunModal, which returns after the dialog has ended.
    Platform::QueueDialogSteps(steps);
    return CoreUI::RunModal(controller);
  }

  // Members are built in the order they are declared, so this scope begins before fModel is made
  // and ends after fModel is released.
  const ScopedEmptyDefaultDatabases fNoDatabases;
  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2(2000, 2000));
  BlendDialogInput fInput;
  BlendDialogOutput fOutput;
};

TEST_F(TwoMaps, BlendWeightsFromZeroToOne) {
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {{"1", true}, {"0", true}, {"0.25", true}, {"1.0001", false}, {"-0.1", false}, {"infinity", false},
               {"half", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // No dialog accepts -1, so the 0.5 found below must have been written by the constructor.
    fOutput.weight = -1;
    Platform::BlendController controller(&fInput, &fOutput);
    EXPECT_EQ(fOutput.weight, 0.5);  // the input's, from the start
    // A refused OK leaves the dialog open with no step left in the script, and the run then ends
    // with response 0.
    const int response = RunBlend(controller, {DialogStep::Type("p", c.typed), DialogStep::Okay()});
    EXPECT_EQ(response, c.accepted ? 1 : 0);
    const auto alerts = Alerts();
    if (c.accepted) {
      EXPECT_TRUE(alerts.empty());
      // An exact comparison works because 0, 0.25 and 1 have exact binary values.
      EXPECT_EQ(fOutput.weight, std::stod(c.typed));
    } else {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(alerts[0].information.Units(), "Legal values for P are between 0.0 and 1.0");
    }
  }
  // The field shows the input's weight with up to 4 decimals.
  fInput.weight = 0.123456;
  Platform::BlendController controller(&fInput, &fOutput);
  RunBlend(controller, {DialogStep::Cancel()});
  const auto windows = Platform::TakeShownWindows();
  // Nothing has taken the records since the test began, so the seven runs of the loop are still
  // there and this run is the eighth, at the back.
  ASSERT_EQ(windows.size(), std::size(cases) + 1);
  // The fourth decimal is rounded: 0.123456 gives 0.1235, where cutting it off would give 0.1234.
  EXPECT_EQ(Platform::ShownText(windows.back().controls, "p").Units(), "0.1235");
  EXPECT_EQ(windows.back().nibName.Units(), "Blend");
}

TEST_F(TwoMaps, IdenticalMapsListNothing) {
  Place(1, 0.2);
  Platform::BlendController controller(&fInput, &fOutput);
  EXPECT_EQ(RunBlend(controller, {DialogStep::Okay()}), 1);
  // Equal maps leave both lists without a run, not with a run of empty text.
  EXPECT_TRUE(controller.LeftDifferences().Runs().empty());
  EXPECT_TRUE(controller.RightDifferences().Runs().empty());
  // Both previews drew their map.
  EXPECT_EQ(controller.LeftPreview().PageItem(), fInput.firstMap.get());
  // These are pointer comparisons, so each preview has to show the input's own map and not a copy
  // of it.
  EXPECT_EQ(controller.RightPreview().PageItem(), fInput.secondMap.get());
}

TEST_F(TwoMaps, BlockingDifferencesComeFirstInRed) {
  Place(2, 0.4);  // another render quality forbids the blend; another scale does not
  Platform::BlendController controller(&fInput, &fOutput);
  RunBlend(controller, {DialogStep::Okay()});
  const auto& left = controller.LeftDifferences().Runs();
  const auto& right = controller.RightDifferences().Runs();
  // One run holds the differences that forbid the blend and the next those that do not.
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(right.size(), 2u);
  // Each side in its own map's values, one line break between the red and the plain.
  EXPECT_EQ(left[0], (TextRun{UTF8String("Render quality: proof\n\n"), true}));
  EXPECT_EQ(right[0], (TextRun{UTF8String("Render quality: final\n\n"), true}));
  EXPECT_FALSE(left[1].red);
  // A search that may match only at position 0 is a test of the prefix. The scale's own figure is
  // left open here, and the next check merely asks that the two sides differ.
  EXPECT_EQ(left[1].text.Units().rfind("Nominal scale = 1: ", 0), 0u) << left[1].text.Units();
  EXPECT_NE(left[1].text.Units(), right[1].text.Units());

  // A failing analysis (here a weight outside 0 to 1) is shown in red on both sides.
  controller.UpdateDifferences(1.5);
  // The runs are fetched again after the update: the two from the first analysis have given way to
  // a single one with the error.
  const auto& failed = controller.LeftDifferences().Runs();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].red);
  EXPECT_EQ(failed[0].text.Units().rfind("Error while analyzing differences: ", 0), 0u) << failed[0].text.Units();
  EXPECT_EQ(controller.RightDifferences().Runs(), failed);
}

TEST(DiffText, ProblemsThenDifferences) {
  Platform::DifferenceView view;
  // Each problem ends in a line break, while differences are joined by breaks and have none after
  // the last: "a\nb\n" in red, then "c\nd" in plain.
  Platform::UpdateDiffText(view, {UTF8String("a"), UTF8String("b")}, {UTF8String("c"), UTF8String("d")});
  EXPECT_EQ(view.Runs(), (std::vector<TextRun>{{UTF8String("a\nb\n"), true}, {UTF8String("c\nd"), false}}));
  // The same view is used again, so each update must replace the earlier runs. An empty group adds
  // no run at all.
  Platform::UpdateDiffText(view, {}, {UTF8String("c")});
  EXPECT_EQ(view.Runs(), (std::vector<TextRun>{{UTF8String("c"), false}}));
  Platform::UpdateDiffText(view, {}, {});
  EXPECT_TRUE(view.Runs().empty());
}

// A page item that fills its draw rectangle, as the view maps it, in red.
class FillingItem : public IVrmPageItem {
 public:
  explicit FillingItem(const Rect2& rect) : fRect(rect) {}
  Rect2 GetDrawRect() const override { return fRect; }
  Rect2 GetSelectionRect() const override { return fRect; }
  bool HitTest(Vector2) const override { return false; }
  void Translate(Vector2) override {}
  void Draw(const DrawContext& context, std::shared_ptr<void>& cache) const override {
    ++draws;
    EXPECT_FALSE(cache);  // a new cache each time
    // Filled so that a cache handed on to a later draw would fail the check above.
    cache = std::make_shared<int>(1);
    const Vector2 a = context.fDocumentToViewMatrix.Apply(fRect.Corner0());
    const Vector2 b = context.fDocumentToViewMatrix.Apply(fRect.Corner1());
    // The mapping may turn an axis round, so the mapped corners are sorted before they form a
    // rectangle.
    CoreUI::GetDrawingBackend().FillRect(Rect2(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                               std::max(a.y, b.y)),
                                         CoreUI::DrawColor{1, 0, 0, 1});
  }
  void DrawExtrasWhenSelected(const DrawContext&) const override {}
  void Output(DocumentOutput::IReceiver*) const override {}
  UTF8String GetInfoPanelContentFor(const Vector2&, const GraphicsMatrix&) const override { return UTF8String(); }
  bool GetActualPixelsZoomResolution(double&) const override { return false; }
  void Redraw() override {}

  // Mutable because Draw is const. The count lets a test tell "drawn outside the view" from "not
  // drawn".
  mutable unsigned draws = 0;

 private:
  Rect2 fRect;
};

TEST(PageItemPreview, WideItemFitsTheWidthCentred) {
  // 400 x 100 in 100 x 100: 25 points high, from floor(37.5) down.
  EXPECT_EQ(Platform::FitPreviewTarget(Rect2(0, 0, 100, 100), Rect2(0, 0, 400, 100)), Rect2(0, 37, 100, 62));
  // A tall one fits the height; corners given in either order count alike.
  EXPECT_EQ(Platform::FitPreviewTarget(Rect2(0, 0, 100, 100), Rect2(0, 300, 75, 0)), Rect2(37, 0, 62, 100));
  // The item has the target's proportions, so it fills the target whole, and the target's own
  // origin of 10, 20 is kept.
  EXPECT_EQ(Platform::FitPreviewTarget(Rect2(10, 20, 110, 70), Rect2(0, 0, 100, 50)), Rect2(10, 20, 110, 70));

  // Again 4 to 1, but far from the origin: the item has to be moved into the view as well as
  // scaled, and should cover the rows 37 to 61.
  FillingItem item(Rect2(1000, 500, 1400, 600));
  Platform::PageItemPreviewView view(100, 100);
  view.SetPageItem(&item);
  // Setting the item draws it at once, without a separate call to display.
  EXPECT_EQ(item.draws, 1u);
  const Platform::PreviewSurface::Pixel red{255, 0, 0, 255}, clear{0, 0, 0, 0};
  for (int x : {0, 50, 99}) {
    EXPECT_EQ(view.GetPixel(x, 36), clear) << x;
    EXPECT_EQ(view.GetPixel(x, 37), red) << x;
    // The lower edge of 62 is exclusive, so row 61 is the last red one.
    EXPECT_EQ(view.GetPixel(x, 61), red) << x;
    EXPECT_EQ(view.GetPixel(x, 62), clear) << x;
  }
  // Without an item the view is cleared.
  view.SetPageItem(nullptr);
  EXPECT_EQ(view.GetPixel(50, 50), clear);
}

TEST(PageItemPreview, ItemsWithoutAreaDrawNothing) {
  // No height, no width, and a default rectangle. None of them yields a usable scale, so Draw must
  // not be called and the target is NaN.
  for (const Rect2& empty : {Rect2(0, 0, 400, 0), Rect2(5, 5, 5, 50), Rect2()}) {
    FillingItem item(empty);
    Platform::PageItemPreviewView view(100, 100);
    view.SetPageItem(&item);
    EXPECT_EQ(item.draws, 0u);
    EXPECT_EQ(view.GetPixel(50, 50), (Platform::PreviewSurface::Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(std::isnan(Platform::FitPreviewTarget(Rect2(0, 0, 100, 100), empty).x0));
  }
}

// The export-animation-frames dialog without maps, on a scratch folder.
class FramesDialog : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    Preferences::CreateDefault();
    fInput.outputFolder = UTF8String(Dir());
  }
  std::string Dir() const {
    std::string dir = fFolder.Path("");
    // Path("") ends in a separator. Dropping it gives the bare folder name, which the tests
    // compare with the output folder.
    dir.pop_back();
    return dir;
  }
  // OK with the steps typed first; the response, the error shown (empty for none).
  std::pair<int, std::string> Okay(std::vector<DialogStep> steps) {
    // The list was passed by value, so adding OK does not change the caller's steps.
    steps.push_back(DialogStep::Okay());
    Platform::QueueDialogSteps(steps);
    Platform::ExportAnimationFramesController controller(&fInput, &fOutput);
    const int response = CoreUI::RunModal(controller);
    std::string message;
    // Kept in the fixture too, because the returned message comes from critical alerts alone, the
    // last of them if there are several. The question about a used folder is looked up here.
    fAlerts = Alerts();
    for (const auto& alert : fAlerts)
      if (alert.critical) message = alert.information.Units();
    return {response, message};
  }
  std::vector<Platform::Alert> fAlerts;  // shown by the last Okay

  ScratchFolder fFolder;
  // Input and output have one type, so an accepted output can be copied back as the input of the
  // next run.
  ExportAnimationFramesDialogInput fInput, fOutput;
};

TEST_F(FramesDialog, ChecksInOrder) {
  const ScratchFolder other;
  // The file lies in a second scratch folder; in the dialog's own one it would make the output
  // folder count as not empty.
  const std::string file = other.Path("plain.txt");  // a file is no folder
  std::ofstream(file) << "x";
  const char* const kFrames = "The number of frames must be greater than or equal to 2";
  const char* const kResolution = "Please specify an output resolution for each frame of the animation";
  const char* const kMissing = "The specified output folder does not exist.";
  const struct {
    std::vector<DialogStep> steps;
    const char* message;  // empty: accepted
  } cases[] = {
      {{}, ""},
      {{DialogStep::Type("startP", "1.0001")}, "Legal values for Start P are between 0.0 and 1.0"},
      {{DialogStep::Type("startP", "x")}, "Legal values for Start P are between 0.0 and 1.0"},
      {{DialogStep::Type("startP", "1"), DialogStep::Type("endP", "1")}, "Choose different values for Start P and End P"},
      {{DialogStep::Type("numberOfFrames", "2")}, ""},
      {{DialogStep::Type("numberOfFrames", "0")}, kFrames},
      {{DialogStep::Type("numberOfFrames", "-3")}, kFrames},
      {{DialogStep::Type("numberOfFrames", "ten")}, kFrames},
      {{DialogStep::Type("resolution", "-1")}, kResolution},
      {{DialogStep::Type("resolution", "infinity")}, kResolution},
      {{DialogStep::Type("resolution", "")}, kResolution},
      {{DialogStep::Press("alignCoordinate"), DialogStep::Type("alignLatitude", "10"),
        DialogStep::Type("alignLongitude", "20")},
       ""},
      {{DialogStep::Type("alignLongitude", "20")}, "Please specify a valid latitude and longitude to align to"},
      {{DialogStep::Type("outputFolder", "")}, "Please specify an output folder for the animation frames"},
      {{DialogStep::Type("outputFolder", file)}, kMissing},
  };
  // Each case opens a new dialog on the unchanged fInput, so values typed in one do not reach the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto [response, message] = Okay(c.steps);
    EXPECT_EQ(message, c.message);
    // An empty message begins with the null character, so accepted cases expect 1 and those with a
    // message expect 0.
    EXPECT_EQ(response, *c.message ? 0 : 1);
  }
}

TEST_F(FramesDialog, AcceptedValuesReachTheOutput) {
  // Centring with empty align fields: NaN align values.
  auto [response, message] = Okay({DialogStep::Type("startP", "0.25"), DialogStep::Type("endP", "0.75"),
                                   DialogStep::Type("numberOfFrames", "3"),
                                   DialogStep::Choose("resolutionUnitOfMeasure", "pixels/inch"),
                                   DialogStep::Type("resolution", "144")});
  ASSERT_EQ(response, 1) << message;
  EXPECT_EQ(fOutput.startFactor, 0.25);
  EXPECT_EQ(fOutput.endFactor, 0.75);
  EXPECT_EQ(fOutput.frameCount, 3u);
  // An inch has 72 points, so 144 pixels per inch make 2 pixels per point.
  EXPECT_DOUBLE_EQ(fOutput.pixelsPerPoint, 2);
  EXPECT_EQ(fOutput.alignment, 0);
  EXPECT_TRUE(std::isnan(fOutput.alignLatitude) && std::isnan(fOutput.alignLongitude));
  EXPECT_EQ(fOutput.outputFolder.Units(), Dir());

  // Typing a coordinate turns aligning on; the input's align values are shown.
  std::tie(response, message) = Okay({DialogStep::Type("alignLatitude", "10S"), DialogStep::Type("alignLongitude", "20")});
  ASSERT_EQ(response, 1) << message;
  EXPECT_EQ(fOutput.alignment, 1);
  // The suffix S makes the latitude negative.
  EXPECT_DOUBLE_EQ(fOutput.alignLatitude, -10);
  // The accepted values become the next input. An OK with nothing typed must then give them back,
  // which shows that the dialog fills its align fields from the input.
  fInput = fOutput;
  std::tie(response, message) = Okay({});
  EXPECT_EQ(response, 1) << message;
  EXPECT_DOUBLE_EQ(fOutput.alignLongitude, 20);
}

TEST_F(FramesDialog, FolderQuestion) {
  std::filesystem::create_directories(fFolder.Path("sub"));
  std::ofstream(fFolder.Path(".hidden")) << "x";
  // Only a sub-folder and a dot-file: empty, nothing asked.
  EXPECT_EQ(Okay({}).first, 1);
  EXPECT_TRUE(fAlerts.empty());

  std::ofstream(fFolder.Path("Animation-frame-00001.tif")) << "x";
  // The answer has to be waiting before the run, since the question comes up in the middle of it.
  Platform::QueueAlertAnswer(UTF8String("No"));
  EXPECT_EQ(Okay({}).first, 0);  // No keeps it open without a message: the script then runs out
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0].message.Units(), "Output folder not empty");
  EXPECT_EQ(fAlerts[0].buttons, (std::vector<UTF8String>{UTF8String("No"), UTF8String("Yes")}));
  Platform::QueueAlertAnswer(UTF8String("Yes"));
  // The folder is as it was; the answer alone makes the difference.
  EXPECT_EQ(Okay({}).first, 1);
}

TEST_F(FramesDialog, OutputFolderPanel) {
  Platform::QueueFolderPanelAnswer(UTF8String("/chosen/folder"));
  // The press opens the folder panel, which takes the queued answer, and Cancel then ends the
  // dialog without its checks on OK.
  Platform::QueueDialogSteps({DialogStep::Press("outputButton"), DialogStep::Cancel()});
  Platform::ExportAnimationFramesController controller(&fInput, &fOutput);
  EXPECT_EQ(CoreUI::RunModal(controller), 0);
  const auto panels = Platform::TakeShownFolderPanels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].request.title.Units(), "Choose Output Folder");
  EXPECT_EQ(panels[0].request.prompt.Units(), "Choose");
  EXPECT_EQ(panels[0].request.message.Units(), "Pick a new, empty folder unless resuming an aborted animation:");
  // The dialog was cancelled, so the chosen folder is read from the field as it stood at closing
  // and not from fOutput.
  EXPECT_EQ(Platform::ShownText(Platform::TakeShownWindows().at(0).closing, "outputFolder").Units(), "/chosen/folder");
}

}  // namespace
