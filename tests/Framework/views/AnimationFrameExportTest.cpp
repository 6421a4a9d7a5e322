/*
 * Exercises an animation export from blend factors to finished TIFF frames. A factory places each
 * frame into a document and gives its pin; the controller, advanced by repeated TimerCallback()
 * calls, first draws the frames into temporary files and then finalizes them on a common canvas.
 * The temporary files left in the folder are what lets a later controller resume, so several tests
 * run two controllers on one folder, one after the other. Some tests tick the controller
 * themselves, others let the progress dialog do it and read the recorded windows and alerts.
 */
#include "AnimationFrameExport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimationProgressDialog.h"
#include "HeadlessFixture.h"
#include "DocumentFileFixtures.h"
#include "File.h"
#include "Formatting.h"
#include "MapPageItem.h"
#include "MapRenderingFixtures.h"
#include "NewMapFixtures.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "Preferences.h"
#include "ShellCommand.h"
#include "VrmDocument.h"
#include "MessageOf.h"
#include "Progress.h"
#include "ThreadStuff.h"

namespace {

// Frames of growing width whose pin moves right, on an otherwise empty document.
class FakeFactory : public IAnimationFrameFactory {
 public:
  explicit FakeFactory(unsigned count, std::string record = "fake") : fCount(count), fRecord(std::move(record)) {}
  unsigned GetNumberOfFrames() override { return fCount; }
  void CreateFrame(AnimationDocumentController& controller, unsigned frame, Vector2& pin) override {
    // Recorded on entry, so the list also holds a frame that was placed but never drawn.
    created.push_back(frame);
    // Sizes and pins differ by frame, 120 by 80 with the pin at 10 for frame 1 and 140 by 80 with
    // the pin at 20 for frame 2, so finalizing has to align them.
    controller.DoDocumentSize(Vector2(100 + 20 * frame, 80));
    pin = Vector2(10.0 * frame, 30);
  }
  std::string GetRecord() override { return fRecord; }
  std::vector<unsigned> created;

 private:
  unsigned fCount;
  std::string fRecord;
};

AnimationExportOptions OptionsIn(const ScratchFolder& folder) {
  std::string dir = folder.Path("");
  dir.pop_back();
  AnimationExportOptions options;
  options.folder = UTF8String(dir);
  options.pixelsPerPoint = 0.5;
  return options;
}

// Ticks until the controller is done or stop says so; the status texts shown, in order.
template <class Stop>
std::vector<std::string> Tick(AnimationExportController& controller, Stop stop) {
  std::vector<std::string> shown;
  // The cap ends a stuck export, which the checks in the tests then notice. stop is asked before
  // the callback, so a true answer leaves the export as the last tick left it.
  for (int tick = 0; tick < 100000 && !stop(); ++tick) {
    const bool more = controller.TimerCallback();
    // Read before the loop can break, so the closing text of the tick that returns false is kept
    // too.
    if (controller.StatusDirty()) {
      UTF8String status, recovered, elapsed, remaining;
      controller.GetStatus(status, recovered, elapsed, remaining);
      // A text repeated in successive ticks is stored once, which gives one entry for each frame
      // and pass.
      if (shown.empty() || shown.back() != status.Units()) shown.push_back(status.Units());
    }
    if (!more) break;
    // Frames are drawn on another thread; the pause gives it time between ticks.
    sleep_milliseconds(1);
  }
  return shown;
}

std::vector<std::string> Tick(AnimationExportController& controller) {
  return Tick(controller, [] { return false; });
}

}  // namespace

TEST(AnimationFrameExport, BlendFactorsSpanTheRange) {
  // The first frame takes the start of the range and the last its end: the factor is start + (end
  // - start) * (f - 1) / (frames - 1), hence 9 intervals for 10 frames.
  for (unsigned f = 1; f <= 10; ++f) EXPECT_DOUBLE_EQ(AnimationBlendFactor(0, 1, f, 10), (f - 1) / 9.0) << f;
  EXPECT_DOUBLE_EQ(AnimationBlendFactor(0.25, 0.75, 1, 10), 0.25);
  EXPECT_DOUBLE_EQ(AnimationBlendFactor(0.25, 0.75, 10, 10), 0.75);
  // Frame 1 yields the start itself, -0.5, and frame 10 in the next check the end itself, 1.5, so
  // both limits are tested where the factor leaves 0 to 1.
  EXPECT_EQ(MessageOf([] { AnimationBlendFactor(-0.5, 1, 1, 10); }), "RangeError: rangeUnderflow");
  EXPECT_EQ(MessageOf([] { AnimationBlendFactor(0, 1.5, 10, 10); }), "RangeError: rangeOverflow");
}

TEST(AnimationFrameExport, ErrorTextsNameThePass) {
  ScratchFolder folder;
  FakeFactory factory(4);
  AnimationExportController controller(factory, OptionsIn(folder));
  struct Row {
    int state;
    const char* expected;
  } rows[] = {{0, "Error while rendering frame 3: boom"},
              {1, "Error while rendering frame 3: boom"},
              {2, "Error while finalizing frame 3: boom"},
              {3, "Error while finalizing frame 3: boom"}};
  for (const Row& r : rows) {
    // The pass named in the text follows from the state: 0 and 1 count as rendering, 2 and 3 as
    // finalizing.
    controller.SetState(r.state);
    controller.SetCurrentFrame(3);
    controller.SetErrorMessage(UTF8String("boom"));
    EXPECT_EQ(controller.GetErrorMessage().Units(), r.expected);
  }
  EXPECT_TRUE(controller.Errored());
  // An error ends the export: a further tick reports that there is no more to do.
  EXPECT_FALSE(controller.TimerCallback());
}

TEST(AnimationFrameExport, RemainingTimeAveragesTheLastFrames) {
  ScratchFolder folder;
  FakeFactory factory(10);
  AnimationExportController controller(factory, OptionsIn(folder));
  controller.SetState(AnimationExportController::kDrawing);
  controller.SetCurrentFrame(8);
  // The last two durations average 15 and two frames follow frame 8, which makes 30. The mean of
  // all six, about 5.7, would give far too little here.
  controller.FrameDurations() = {1, 1, 1, 1, 10, 20};
  UTF8String status, recovered, elapsed, remaining;
  controller.GetStatus(status, recovered, elapsed, remaining);
  EXPECT_EQ(status.Units(), "Drawing frame 8 of 10");
  EXPECT_EQ(remaining.Units(), Progress::Estimation::Format(30).Units() + " Remaining draw time");
  EXPECT_TRUE(recovered.empty());
  // GetStatus() clears the flag, which is how Tick() can tell that a new text is due.
  EXPECT_FALSE(controller.StatusDirty());
}

TEST(AnimationFrameExport, ResumedExportDrawsOnlyMissingFrames) {
  ScratchFolder whole, resumed;
  FakeFactory reference(6);
  {
    AnimationExportController controller(reference, OptionsIn(whole));
    const std::vector<std::string> shown = Tick(controller);
    ASSERT_FALSE(controller.Errored()) << controller.GetErrorMessage().Units();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Drawing frame 1 of 6");
    EXPECT_EQ(shown.back(), "Animation export complete");
    // Every frame is drawn before the first is finalized, since the canvas depends on the sizes
    // and pins of all of them.
    std::vector<std::string> expected;
    for (unsigned f = 1; f <= 6; ++f) expected.push_back("Drawing frame " + std::to_string(f) + " of 6");
    for (unsigned f = 1; f <= 6; ++f) expected.push_back("Finalizing frame " + std::to_string(f) + " of 6");
    expected.push_back("Animation export complete");
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(controller.TimerCallback());
    EXPECT_FALSE(controller.Errored());
  }

  FakeFactory first(6);
  {
    AnimationExportController controller(first, OptionsIn(resumed));
    Tick(controller, [&] { return first.created.size() == 4; });  // frame 4 placed, not drawn
    // Frame 4 leaves no usable temporary file, so the next run recovers three frames and starts
    // again at 4.
    controller.CancelCallback();
  }
  EXPECT_EQ(first.created, (std::vector<unsigned>{1, 2, 3, 4}));

  FakeFactory second(6);
  AnimationExportController controller(second, OptionsIn(resumed));
  Tick(controller);
  ASSERT_FALSE(controller.Errored()) << controller.GetErrorMessage().Units();
  EXPECT_EQ(second.created, (std::vector<unsigned>{4, 5, 6}));
  UTF8String status, recovered, elapsed, remaining;
  controller.GetStatus(status, recovered, elapsed, remaining);
  EXPECT_EQ(recovered.Units(), "Recovered 3 drawn frames");
  for (unsigned f = 1; f <= 6; ++f) {
    const std::string name = MakeFinalFrameName(OptionsIn(whole), f).Units();
    const std::string again = MakeFinalFrameName(OptionsIn(resumed), f).Units();
    // Equal bytes show that recovered frames enter the canvas just like newly drawn ones.
    EXPECT_EQ(FileBytes(name), FileBytes(again)) << f;
    // Guards against two empty results passing as equal.
    EXPECT_FALSE(FileBytes(again).empty()) << f;
  }
}

TEST(AnimationFrameExport, FolderOfAnotherAnimationStopsTheExport) {
  ScratchFolder folder;
  FakeFactory one(2, "one");
  {
    AnimationExportController controller(one, OptionsIn(folder));
    Tick(controller);
    ASSERT_FALSE(controller.Errored());
  }
  const std::vector<std::string> before = folder.Names();
  FakeFactory other(2, "other");
  AnimationExportController controller(other, OptionsIn(folder));
  // The record is checked on the first tick, before the factory is asked for a frame or the folder
  // is changed.
  EXPECT_FALSE(controller.TimerCallback());
  EXPECT_EQ(controller.GetErrorMessage().Units(), "Error while rendering frame 1: The folder " +
                                                      OptionsIn(folder).folder.Units() +
                                                      " holds frames of another animation");
  EXPECT_TRUE(other.created.empty());
  EXPECT_EQ(folder.Names(), before);
}

class AnimationOfTwoMaps : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    Preferences::CreateDefault();
    TakePosted();
  }
  void TearDown() override {
    TakePosted();
    HeadlessUI::TearDown();
  }
  std::shared_ptr<MapPageItem> PlaceMap(const char* projection) {
    const auto model = VrmDocumentUtils::MakeNewDocument(Vector2());
    DocumentController controller(model);
    EXPECT_TRUE(controller.DoPlaceTestMap(1, UTF8String(projection), 0, 1.0));
    const auto group = VrmDocumentUtils::GetEnclosingGroupOf(model);
    const auto map = std::dynamic_pointer_cast<MapPageItem>(group->GetChild(0));
    // The map is handed out after its rendering has ended, so a test does not start from a
    // half-rendered one. A null churn is skipped.
    if (map && map->Churn()) WaitUntilRendered(*map->Churn());
    // Keeps the model alive after this function returns, since the caller receives only the map.
    fModels.push_back(model);
    return map;
  }
  const ScopedEmptyDefaultDatabases fNoDatabases;
  std::vector<std::shared_ptr<Model>> fModels;
};

TEST_F(AnimationOfTwoMaps, BlendedFramesShareOneCanvas) {
  ScratchFolder folder;
  ExportAnimationFramesDialogInput input;
  input.firstMap = PlaceMap("sinusoidal");
  input.secondMap = PlaceMap("equirectangular");
  ASSERT_TRUE(input.firstMap && input.secondMap);
  input.frameCount = 3;
  input.pixelsPerPoint = 0.1;
  AnimationFrameFactory factory(input);
  AnimationExportOptions options = OptionsIn(folder);
  // Replaces the 0.5 from OptionsIn(), so that the export and the factory's input use the same
  // resolution.
  options.pixelsPerPoint = input.pixelsPerPoint;
  AnimationExportController controller(factory, options);
  // Runs the main loop between ticks instead of sleeping as Tick() does, so main-loop work can
  // proceed. 20000 ticks of 2 ms stop a stuck export after about 40 s.
  for (int tick = 0; tick < 20000 && controller.TimerCallback(); ++tick) Platform::RunMainLoopFor(0.002);
  ASSERT_FALSE(controller.Errored()) << controller.GetErrorMessage().Units();
  EXPECT_EQ(controller.GetState(), AnimationExportController::kComplete);

  SizeAndPin sp;
  std::vector<SizeAndPin> frames;
  for (unsigned f = 1; f <= 3; ++f) {
    // The temporary files are still there after completion, and their names carry the size and pin
    // of each frame.
    GetTempFrameAttributes(options, f, sp);
    frames.push_back(sp);
  }
  // Recomputed from the names, this must give the size the controller used for the final frames.
  const SizeAndPin canvas = ComputeAnimationCanvas(frames);
  for (unsigned f = 1; f <= 3; ++f) {
    std::string info;
    // Needs the tiffinfo tool on the machine; its error output is merged in for the failure
    // message.
    ASSERT_EQ(RunCommand("tiffinfo '" + MakeFinalFrameName(options, f).Units() + "' 2>&1", &info), 0);
    EXPECT_NE(info.find("Image Width: " + std::to_string(canvas.width) +
                        " Image Length: " + std::to_string(canvas.height)),
              std::string::npos)
        << info;
  }

  // A point the blend cannot map stops the export on its frame.
  ScratchFolder other;
  // The factory was built before this change and still sees it, so input must outlive the factory.
  input.alignment = 1;
  AnimationExportController aligned(factory, OptionsIn(other));
  EXPECT_FALSE(aligned.TimerCallback());
  EXPECT_EQ(aligned.GetErrorMessage().Units(), "Error while rendering frame 1: Failed to map alignment point for frame 1");
}

// A frame whose map ended cancelled or failed is not written blank.
TEST_F(AnimationOfTwoMaps, FrameWhoseMapFailedStopsTheExport) {
  class FailedMapFactory : public FakeFactory {
   public:
    FailedMapFactory() : FakeFactory(2) {}
    void CreateFrame(AnimationDocumentController& controller, unsigned, Vector2& pin) override {
      ASSERT_TRUE(controller.DoPlaceTestMap(1, UTF8String("sinusoidal"), 0, 1.0));
      const auto group = VrmDocumentUtils::GetEnclosingGroupOf(controller.GetModel());
      // Marks the render as ended without a result before drawing starts, which the export must
      // tell from a finished one.
      std::dynamic_pointer_cast<MapPageItem>(group->GetChild(0))->Churn()->SetCancelledOrErrored();
      pin = Vector2(0, 0);
    }
  } factory;
  ScratchFolder folder;
  AnimationExportController controller(factory, OptionsIn(folder));
  for (int tick = 0; tick < 20000 && controller.TimerCallback(); ++tick) Platform::RunMainLoopFor(0.002);
  EXPECT_EQ(controller.GetErrorMessage().Units(), "Error while rendering frame 1: The frame's map did not finish rendering");
  // A temporary file left here would count as a drawn frame on the next run.
  for (const std::string& name : folder.Names()) EXPECT_EQ(name.find("tempframe-00001"), std::string::npos) << name;
}

namespace {

// A factory whose frame raises.
class FailingFactory : public FakeFactory {
 public:
  FailingFactory(unsigned count, unsigned failing) : FakeFactory(count), fFailing(failing) {}
  void CreateFrame(AnimationDocumentController& controller, unsigned frame, Vector2& pin) override {
    // Thrown before the base class records the frame, so the failing frame is missing from
    // created.
    if (frame == fFailing) throw Formatting::Exception("boom");
    FakeFactory::CreateFrame(controller, frame, pin);
  }

 private:
  unsigned fFailing;
};

using AnimationProgress = HeadlessUI;

std::vector<Platform::ProgressStep> OnlyWindowSteps() {
  const std::vector<Platform::ShownProgressWindow> windows = Platform::TakeShownProgressWindows();
  EXPECT_EQ(windows.size(), 1u);
  // EXPECT_EQ lets the function go on after a failure, so an empty list must not reach front().
  return windows.empty() ? std::vector<Platform::ProgressStep>() : windows.front().steps;
}

}  // namespace

TEST_F(AnimationProgress, StatusFollowsTheFramesToTheLast) {
  ScratchFolder folder;
  FakeFactory factory(4);
  AnimationExportController controller(factory, OptionsIn(folder));
  // Default-mode timers keep firing while the window is up, beside the window's own.
  int defaultFired = 0;
  // The callback refers to a local variable, so the timer is removed before that variable goes out
  // of scope.
  const int timer = Platform::AddTimer(0.001, true, [&] { ++defaultFired; });
  EXPECT_TRUE(RunAnimationProgressDialog(&controller));
  Platform::RemoveTimer(timer);
  EXPECT_GT(defaultFired, 0);
  EXPECT_EQ(controller.GetState(), AnimationExportController::kComplete);
  EXPECT_TRUE(Alerts().empty());

  std::vector<std::pair<std::string, int>> shown, expected;
  for (const Platform::ProgressStep& step : OnlyWindowSteps()) shown.emplace_back(step.label.Units(), step.percent);
  // Four frames pass twice, giving eight steps, and the percentage is i * 100 / 8 rounded down:
  // step 3 is 37.5, shown as 37.
  const int percents[] = {0, 12, 25, 37, 50, 62, 75, 87};
  for (int i = 0; i < 8; ++i)
    expected.emplace_back((i < 4 ? "Drawing frame " : "Finishing frame ") + std::to_string(i % 4 + 1) + " of 4",
                          percents[i]);
  // The last label stays for the closing 100 percent.
  expected.emplace_back("Finishing frame 4 of 4", 100);
  EXPECT_EQ(shown, expected);
}

TEST_F(AnimationProgress, ScriptedCancelLeavesFramesToResume) {
  ScratchFolder folder;
  FakeFactory first(6);
  {
    AnimationExportController controller(first, OptionsIn(folder));
    Platform::QueueProgressCancel(3);  // at the fourth status: frames 1 to 3 drawn
    EXPECT_FALSE(RunAnimationProgressDialog(&controller));
    const std::vector<Platform::ShownProgressWindow> windows = Platform::TakeShownProgressWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows.front().cancelled);
    EXPECT_EQ(windows.front().steps.back().label.Units(), "Drawing frame 4 of 6");
  }
  EXPECT_EQ(first.created, (std::vector<unsigned>{1, 2, 3, 4}));
  FakeFactory second(6);
  AnimationExportController controller(second, OptionsIn(folder));
  EXPECT_TRUE(RunAnimationProgressDialog(&controller));
  EXPECT_EQ(second.created, (std::vector<unsigned>{4, 5, 6}));
  EXPECT_EQ(controller.GetRecoveredFrames(), 3u);
}

TEST_F(AnimationProgress, ErrorIsShownOnceAndCancelEndsTheWindow) {
  ScratchFolder folder;
  FailingFactory factory(4, 2);
  AnimationExportController controller(factory, OptionsIn(folder));
  // An error returns false as a cancel does, but also raises one alert with the controller's
  // message.
  EXPECT_FALSE(RunAnimationProgressDialog(&controller));
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message.Units(), "Animation Export Error");
  EXPECT_EQ(alerts[0].information.Units(), "Error while rendering frame 2: boom");
  EXPECT_EQ(OnlyWindowSteps().back().label.Units(), "Drawing frame 2 of 4");
}

TEST_F(AnimationProgress, FrontItemOfAFrameMustBeAMap) {
  const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(200, 200));
  DocumentController controller(model);
  ASSERT_TRUE(controller.DoPlaceTextItem(UTF8String("not a map"), UTF8String("Helvetica"), 12));
  EXPECT_EQ(MessageOf([&] { FrontMapOfFrame(model); }), "Falied to create blended projection map for animation frame");
  // An empty document has no front item and fails with the same message as one whose front item is
  // text.
  EXPECT_EQ(MessageOf([] { FrontMapOfFrame(VrmDocumentUtils::MakeNewDocument(Vector2(200, 200))); }),
            "Falied to create blended projection map for animation frame");
}

TEST_F(AnimationProgress, TwoTemporaryFilesOfOneFrameStopTheExport) {
  ScratchFolder folder;
  FakeFactory first(3);
  {
    AnimationExportController controller(first, OptionsIn(folder));
    ASSERT_TRUE(RunAnimationProgressDialog(&controller));
  }
  // The finished run keeps its temporary files, so this adds a second one for frame 2 under
  // another size.
  File::WriteFromString(MakeTempFrameName(OptionsIn(folder), 2, {9, 9, 0, 0}), "x");
  Platform::TakeShownProgressWindows();
  FakeFactory again(3);
  AnimationExportController controller(again, OptionsIn(folder));
  EXPECT_FALSE(RunAnimationProgressDialog(&controller));
  // The duplicate stops the export before the factory is called at all.
  EXPECT_TRUE(again.created.empty());
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].information.Units(),
            "Error while rendering frame 2: Found 2 occurances of animation temp frame 2 to finalize.  Expected only 1.");
}
