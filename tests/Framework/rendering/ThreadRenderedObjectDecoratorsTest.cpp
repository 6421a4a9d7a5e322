#include <gtest/gtest.h>

#include "OffscreenDocumentView.h"
#include "ThreadRenderedFixtures.h"
#include "ThreadRenderedObjectDecoratorsMac.h"
#include "VrmDocument.h"

namespace {

// An object whose progress the test sets, seen at the time the test sets.
struct Progressing {
  std::shared_ptr<FixtureItem> object = std::make_shared<FixtureItem>();
  time_t now = 0;
  ThreadRenderedObjectDecorators decorators{object};

  Progressing() {
    decorators.SetClock([this] { return now; });
  }
  const std::string& At(time_t t, float progress, bool reset = false) {
    now = t;
    object->fProgressFraction = progress;
    decorators.UpdateProgressInfo(reset);
    return decorators.GetText().Units();
  }
};

}  // namespace

TEST(ThreadRenderedObjectDecorators, RemainingTimeText) {
  // After 8 seconds at a steady rate the remaining time is (1 - p) / rate.
  const struct {
    float progress;
    const char* text;
  } cases[] = {{8.0f / 3733, "01:02:05"}, {8.0f / 73, "01:05"}};
  for (const auto& c : cases) {
    Progressing p;
    EXPECT_EQ(p.At(100, 0), "");
    EXPECT_TRUE(p.decorators.HasEstimation());
    EXPECT_EQ(p.At(104, c.progress / 2), "");  // no estimate before 8 seconds
    EXPECT_EQ(p.At(108, c.progress), c.text);
    EXPECT_EQ(Progress::Estimation::Format(3725).Units(), "01:02:05");
  }
}

TEST(ThreadRenderedObjectDecorators, TextChangesAtMostOnceInSixSeconds) {
  Progressing p;
  p.At(92, 0);
  EXPECT_EQ(p.At(100, 0.1f), "01:12");
  EXPECT_EQ(p.At(105, 0.2f), "01:12");  // the estimate says 52 s, the text stays
  EXPECT_EQ(p.At(106, 0.3f), "00:33");
}

TEST(ThreadRenderedObjectDecorators, ProgressGoingBackOrResetRestartsTheEstimate) {
  Progressing p;
  p.At(100, 0.5f);
  ASSERT_NE(p.At(110, 0.8f), "");
  EXPECT_EQ(p.At(111, 0.1f), "");
  EXPECT_EQ(p.At(119, 0.2f), "01:04");  // a new estimate from 0.1 at 111
  EXPECT_EQ(p.At(130, 0.9f, true), "");
  EXPECT_EQ(p.At(131, 0.95f), "");
}

TEST(ThreadRenderedObjectDecorators, ViewDecoratesRenderingAndFailedItems) {
  RecordingDrawingBackend drawing;
  auto model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  auto item = MakeFixtureItem(model, Rect2(10.4, 20.6, 60, 70));
  auto churn = std::make_shared<FixtureChurn>();
  churn->fRendering = true;
  item->SetCurrentChurn(churn);
  OffscreenDocumentView view(model, 100, 100);
  view.SetShowsDecorations(true);
  view.SetSpinState(5);
  InTransaction(model, [&] { item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(model), 0); });

  // Rendering: the outline, the item, then the spinner frame of the spin state.
  view.Draw();
  ASSERT_TRUE(view.GetDecorators(item));
  EXPECT_EQ(drawing.fStroked, std::vector<Rect2>{Rect2(10, 21, 60, 70)});
  ASSERT_FALSE(drawing.fDrawn.empty());
  EXPECT_EQ(drawing.fDrawn.back().bitmap, ThreadRenderedObjectDecoratorsMac::SpinImage(5).get());
  EXPECT_EQ(drawing.fDrawn.back().viewRect.x0, 10);

  // Cancelled: reset, so frame 0 (the image of n = 12) and no text.
  churn->CancelRendering();
  ThreadRenderedObjectManager::Instance()->UnregisterObject(item);
  drawing.Clear();
  view.Draw();
  ASSERT_FALSE(drawing.fDrawn.empty());
  EXPECT_EQ(drawing.fDrawn.back().bitmap, ThreadRenderedObjectDecoratorsMac::SpinImage(0).get());
  EXPECT_EQ(ThreadRenderedObjectDecoratorsMac::SpinImage(0), CoreUI::GetDrawingBackend().SpinnerFrame(12));
  EXPECT_TRUE(drawing.fTexts.empty());
  EXPECT_EQ(view.GetDecorators(item)->GetText().Units(), "");

  // Neither rendering nor failed: no decorations, and the view drops them.
  item->SetCurrentChurn(std::make_shared<FixtureChurn>(churn));
  drawing.Clear();
  view.Draw();
  EXPECT_TRUE(drawing.fStroked.empty());
  EXPECT_FALSE(view.GetDecorators(item));

  // The spinner's area for the timer: image width + 100 by the image height.
  const Vector2 size = ThreadRenderedObjectDecoratorsMac::ImageSize();
  ThreadRenderedObjectDecoratorsMac marks(item);
  view.TakeInvalidRects();
  marks.InvalidateSpinRectAndEstimationText(&view, Rect2(10, 21, 60, 70));
  EXPECT_EQ(view.TakeInvalidRects(), std::vector<Rect2>{Rect2(10, 21, 10 + size.x + 100, 21 + size.y)});
  item->SetCurrentChurn(nullptr);
}
