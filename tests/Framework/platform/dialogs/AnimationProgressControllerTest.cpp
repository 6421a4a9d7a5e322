// The animation progress window over the headless modal session, driven by a progress
// object that follows a script, and its page preview.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "AnimationProgressDialog.h"
#include "ErrorMessages.h"
#include "HeadlessFixture.h"
#include "Framework/ModelFixtures.h"
#include "Model.h"
#include "NotificationManager.h"
#include "PreviewViews.h"
#include "VrmDocument.h"

namespace {

// Finishes after `steps` ticks, failed when `fails`; raises at tick `throwAt`.
class ScriptedProgress : public IAnimationProgress {
 public:
  std::shared_ptr<Model> GetModel() override { return model; }
  // True asks for another tick. With steps at 3 the results are true, true, false, and errored is
  // set just at that last one.
  bool TimerCallback() override {
    ++ticks;
    // The hook runs ahead of the throw and the end check, so it sees the failing tick and the last
    // one too.
    if (onTick) onTick(ticks);
    if (ticks == throwAt) throw std::runtime_error("the step failed");
    dirty = true;
    if (ticks < steps) return true;
    errored = fails;
    return false;
  }
  void CancelCallback() override { ++cancels; }
  bool Errored() override { return errored; }
  UTF8String GetErrorMessage() override { return UTF8String("Error while rendering frame 2: boom"); }
  bool StatusDirty() override { return dirty; }
  void GetStatus(UTF8String& status, UTF8String& recovered, UTF8String& elapsed, UTF8String& remaining) override {
    // Reading the status clears the flag, so StatusDirty stays false until another tick has run.
    dirty = false;
    status = UTF8String("Tick " + std::to_string(ticks));
    recovered = UTF8String("");
    elapsed = UTF8String("0:00");
    remaining = UTF8String("");
  }
  void GetFrameProgress(unsigned& frame, unsigned& frames, bool& finishing, double& fraction) override {
    frame = ticks;
    frames = steps;
    finishing = false;
    // The cast keeps the division from being done in whole numbers: 3 steps give 1/3, 2/3 and 1.
    fraction = double(ticks) / steps;
  }

  std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(200, 100));
  // Ticks are counted from 1, so a throwAt of 0 raises nothing.
  unsigned steps = 3, throwAt = 0;
  bool fails = false;
  std::function<void(unsigned)> onTick;
  unsigned ticks = 0, cancels = 0;

 private:
  bool dirty = false, errored = false;
};

class AnimationProgressWindow : public HeadlessUI {
 protected:
  // Runs the window; its record.
  Platform::ShownWindow Run(bool expected) {
    EXPECT_EQ(RunAnimationProgressDialog(&progress), expected);
    // The dialog has closed by now, and its record holds the controls as first shown, after OK
    // presses and at closing.
    auto windows = Platform::TakeShownWindows();
    EXPECT_EQ(windows.size(), 1u);
    return windows.empty() ? Platform::ShownWindow() : windows[0];
  }
  // An unknown outlet fails the test before it reads as disabled, so a misspelt name cannot
  // satisfy an EXPECT_FALSE.
  static bool Enabled(const std::vector<Platform::ShownControl>& controls, const char* outlet) {
    for (const auto& c : controls)
      if (c.outlet.Units() == outlet) return c.enabled;
    ADD_FAILURE() << "no " << outlet;
    return false;
  }
  ScriptedProgress progress;
};

TEST_F(AnimationProgressWindow, NormalEndEnablesOkOnly) {
  // A default-mode timer keeps ticking while the window is up.
  int defaultFired = 0, firedByLastTick = 0;
  // The 1 ms timer's count is copied at each progress tick. A count above 0 at the last tick
  // therefore proves that it fired during the modal run and not after it.
  const int timer = Platform::AddTimer(0.001, true, [&] { ++defaultFired; });
  progress.onTick = [&](unsigned) { firedByLastTick = defaultFired; };
  const auto window = Run(true);
  Platform::RemoveTimer(timer);
  EXPECT_GT(firedByLastTick, 0);
  EXPECT_EQ(window.nibName.Units(), "AnimationProgress");
  // Before the end just Cancel can be pressed; at closing the two buttons have changed places.
  EXPECT_FALSE(Enabled(window.controls, "okButton"));
  EXPECT_TRUE(Enabled(window.controls, "cancelButton"));
  ASSERT_EQ(window.afterOkPresses.size(), 1u);
  EXPECT_TRUE(Enabled(window.closing, "okButton"));
  EXPECT_FALSE(Enabled(window.closing, "cancelButton"));
  EXPECT_EQ(Platform::ShownText(window.closing, "status1").Units(), "Tick 3");
  EXPECT_EQ(window.response, 1);
  EXPECT_EQ(progress.cancels, 0u);
  // The timer has stopped.
  Platform::RunMainLoopFor(0.06);
  // The loop ran 60 ms more without a fourth tick.
  EXPECT_EQ(progress.ticks, 3u);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(AnimationProgressWindow, FailuresShowOnceAndCancelEnds) {
  const struct {
    bool fails;
    unsigned throwAt;
    const char* shown;
  } cases[] = {{true, 0, "Error while rendering frame 2: boom"}, {false, 2, "the step failed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // A new script brings a new model and counters at zero, so the two cases do not add up.
    progress = ScriptedProgress();
    // With 100 steps the throwing case can stop at tick 2 only through its exception, while the
    // other reaches its regular end at tick 3 and reports failure there.
    progress.steps = c.throwAt ? 100 : 3;
    progress.fails = c.fails;
    progress.throwAt = c.throwAt;
    const auto window = Run(false);
    const auto alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message.Units(), "Animation Export Error");
    EXPECT_EQ(alerts[0].information.Units(), c.shown);
    EXPECT_FALSE(Enabled(window.closing, "okButton"));
    EXPECT_TRUE(Enabled(window.closing, "cancelButton"));
    // A failure leaves Cancel as the way out, and the progress object must hear of it once.
    EXPECT_EQ(progress.cancels, 1u);
    // Taken before the loop runs on, so a timer still alive would show as a higher count.
    const unsigned ticks = progress.ticks;
    Platform::RunMainLoopFor(0.06);
    EXPECT_EQ(progress.ticks, ticks);
    EXPECT_EQ(progress.ticks, c.throwAt ? c.throwAt : 3u);
    // The alert above is the sole report; the same error must not be posted as well.
    EXPECT_TRUE(TakePosted().empty());
  }
}

TEST_F(AnimationProgressWindow, PostedErrorsWaitForTheWindowToClose) {
  bool shownDuring = false;
  progress.onTick = [&](unsigned tick) {
    // Posted at the first tick, so the ticks after it can catch an alert that appears while the
    // window is still up.
    if (tick == 1) ErrorMessages::Pending::PostException(std::runtime_error("posted meanwhile"));
    for (const auto& alert : Platform::TakeShownAlerts())
      shownDuring = shownDuring || alert.message.Units().find("posted meanwhile") != std::string::npos ||
                    alert.information.Units().find("posted meanwhile") != std::string::npos;
  };
  Run(true);
  EXPECT_FALSE(shownDuring);
  // The modal run is over, and the main loop gets 50 ms to bring up the posted error.
  Platform::RunMainLoopFor(0.05);
  bool shownAfter = false;
  for (const auto& alert : Alerts())
    shownAfter = shownAfter || alert.message.Units().find("posted meanwhile") != std::string::npos ||
                 alert.information.Units().find("posted meanwhile") != std::string::npos;
  EXPECT_TRUE(shownAfter);
}

// A new document of that page size, unchecked.
std::shared_ptr<Model> PageOf(const Vector2& size) {
  const auto model = VrmDocumentUtils::MakeNewDocument(size);
  // The size is set on the root object itself, which lets the tests below use a height of 0 or a
  // NaN width.
  InTransaction(model, [&] { QueryInterface<IVrmDocument>(model->GetRootObject())->SetSize(size); });
  return model;
}

// The preview of a page of the size in a 100 x 100 view.
struct PreviewCase {
  Vector2 page;
  Rect2 docRect;  // x, y, x + width, y + height
};

TEST(AnimationPreview, PageIsFittedWithAMargin) {
  // A margin of 2 leaves 96 of the 100 pixels. The 200 x 100 page is scaled by 0.48 to 96 x 48,
  // and half of the remaining 52 puts its top at 26 and its bottom at 74.
  const PreviewCase cases[] = {{Vector2(200, 100), Rect2(2, 26, 98, 74)},
                               {Vector2(100, 200), Rect2(26, 2, 74, 98)},
                               {Vector2(300, 300), Rect2(2, 2, 98, 98)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page.x);
    const auto model = PageOf(c.page);
    Platform::AnimationPreviewView view(100, 100);
    view.SetModel(model);
    EXPECT_EQ(view.DocRectInView(), c.docRect);
    // The page's corners map onto the rectangle.
    EXPECT_EQ(view.GetNavView()->DocumentPointToView(c.page), c.docRect.Corner1());
    ASSERT_TRUE(view.NeedsDisplay());
    view.DisplayIfNeeded();
    EXPECT_FALSE(view.NeedsDisplay());
    // The notification must mark the view again after DisplayIfNeeded has cleared the mark.
    NotificationManager::Global().Notify("redrawAllModelViews");
    EXPECT_TRUE(view.NeedsDisplay());
    const Platform::PreviewSurface::Pixel grey{128, 128, 128, 255}, white{255, 255, 255, 255};
    EXPECT_EQ(view.GetPixel(0, 0), grey);
    EXPECT_EQ(view.GetPixel(50, 50), white);
    // The rectangle's first pixel is page and its diagonal neighbour outside is background, which
    // fixes the corner to the pixel.
    EXPECT_EQ(view.GetPixel(int(c.docRect.x0), int(c.docRect.y0)), white);
    EXPECT_EQ(view.GetPixel(int(c.docRect.x0) - 1, int(c.docRect.y0) - 1), grey);
  }
  // A new frame fits again.
  Platform::AnimationPreviewView view(100, 100);
  view.SetModel(PageOf(Vector2(200, 100)));
  view.SetFrame(200, 50);
  // Now the height limits: 50 less two margins is 46, the scale is 0.46 and the width 92, so the
  // left edge is (200 - 92) / 2 = 54.
  EXPECT_EQ(view.DocRectInView(), Rect2(54, 2, 146, 48));
}

TEST(AnimationPreview, NoDocumentOrNoAreaStaysGrey) {
  // A root that is not a document, and a page without area.
  const auto notDocument = MakeModel();
  notDocument->SetRootObject(MakeObject<TestItem>(notDocument));
  for (const auto& model : {notDocument, PageOf(Vector2(200, 0)), PageOf(Vector2(vrm::Nan, 100))}) {
    Platform::AnimationPreviewView view(100, 100);
    view.SetModel(model);
    // NaN stands for "no rectangle" and equals nothing, itself included, so it takes isnan to test
    // for it.
    EXPECT_TRUE(std::isnan(view.DocRectInView().x0));
    view.Display();
    EXPECT_EQ(view.GetPixel(50, 50), (Platform::PreviewSurface::Pixel{128, 128, 128, 255}));
  }
}

}  // namespace
