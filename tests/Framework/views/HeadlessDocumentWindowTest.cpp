// The headless document window's mouse, arrow-key and zoom events, as a person makes them.
#include "HeadlessDocumentWindow.h"

#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "ModelFixtures.h"
#include "FrameworkUtils.h"
#include "NotificationManager.h"
#include "PendingMessages.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

class DocumentWindowEvents : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    fItem = MakeObject<TestItem>(fModel);
    fItem->fRect = Rect2(100, 100, 150, 150);
    InTransaction(fModel, [&] { fItem->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0); });
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    NotificationManager::Global().Register("manageChangeCounts", this, [this] { ++fChangeNotices; });
  }
  void TearDown() override {
    NotificationManager::Global().Unregister(this);
    HeadlessUI::TearDown();
  }
  // The view point that shows the document point in the window.
  static Vector2 At(const HeadlessDocumentWindow& window, double x, double y) {
    const double scale = window.Zoom() * FrameworkUtils::GetWorkingScreenPixelsPerPoint();
    return Vector2(x * scale, y * scale);
  }

  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2());
  std::shared_ptr<TestItem> fItem;
  int fChangeNotices = 0;
};

TEST_F(DocumentWindowEvents, AMouseDragMovesTheItemInOneStepAndOneChangeNotice) {
  HeadlessDocumentWindow window(fModel);
  window.MouseDown(At(window, 120, 120));
  EXPECT_TRUE(window.View().IsSelected(fItem));
  for (int i = 1; i <= 5; ++i) window.MouseDragged(At(window, 120 + 4 * i, 120 + 2 * i));
  window.MouseUp();
  EXPECT_EQ(fItem->fRect, Rect2(120, 110, 170, 160));
  EXPECT_EQ(fChangeNotices, 1);
  const auto transactions = fModel->GetTransactionManager();
  transactions->Undo();
  EXPECT_EQ(fItem->fRect, Rect2(100, 100, 150, 150));
  EXPECT_FALSE(transactions->CanUndo());

  // Out of the page: reported, and nothing stays to undo or redo.
  window.MouseDown(At(window, 120, 120));
  window.MouseDragged(At(window, 130, 120));
  window.MouseDragged(At(window, -2000, 120));
  window.MouseUp();
  EXPECT_EQ(TakePosted(), std::vector<std::string>{DocumentController::GetObjectsOutsideDocumentBoundaryErrorString().Units()});
  EXPECT_EQ(fItem->fRect, Rect2(100, 100, 150, 150));
  EXPECT_FALSE(transactions->CanUndo());
  EXPECT_FALSE(transactions->CanRedo());
}

TEST_F(DocumentWindowEvents, ClicksBandsArrowsAndZoom) {
  HeadlessDocumentWindow window(fModel);
  // A band from empty space over the item selects it; a click on nothing clears it.
  window.MouseDown(At(window, 500, 500));
  window.MouseDragged(At(window, 140, 140));
  window.MouseUp();
  EXPECT_TRUE(window.View().IsSelected(fItem));
  window.MouseDown(At(window, 500, 500));
  window.MouseUp();
  EXPECT_EQ(window.View().NumberOfSelectedObjects(), 0u);
  // A modified click adds, a second one removes and drags nothing.
  window.MouseDown(At(window, 120, 120), true);
  window.MouseUp();
  EXPECT_TRUE(window.View().IsSelected(fItem));
  window.MouseDown(At(window, 120, 120), true);
  window.MouseDragged(At(window, 200, 200));
  window.MouseUp();
  EXPECT_FALSE(window.View().IsSelected(fItem));
  EXPECT_EQ(fItem->fRect, Rect2(100, 100, 150, 150));

  // Arrow keys move by view units: at zoom 2 a Shift press is 5 points per pixel a point.
  window.View().Select(fItem);
  window.ZoomIn();
  window.ZoomIn();
  window.ZoomIn();
  ASSERT_EQ(window.Zoom(), 2.0);
  const double ppp = FrameworkUtils::GetWorkingScreenPixelsPerPoint();
  window.ArrowKey(HeadlessDocumentWindow::kRight, true);
  window.ArrowKey(HeadlessDocumentWindow::kUp);
  EXPECT_DOUBLE_EQ(fItem->fRect.x0, 100 + 10 / (2 * ppp));
  EXPECT_DOUBLE_EQ(fItem->fRect.y0, 100 - 1 / (2 * ppp));

  // Actual Pixels zooms to the item's resolution about its centre.
  EXPECT_FALSE(window.CanActualPixels());
  fItem->fResolution = 3;
  ASSERT_TRUE(window.CanActualPixels());
  window.ActualPixels();
  EXPECT_DOUBLE_EQ(window.Zoom(), 3 / ppp);
  const Rect2 r = fItem->fRect;
  EXPECT_EQ(window.Centre(), Vector2((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2));
}

TEST_F(DocumentWindowEvents, AWindowReopensWhereTheLastOneOfItsNumberClosed) {
  {
    HeadlessDocumentWindow window(fModel);
    EXPECT_EQ(window.Zoom(), 1.0);
    EXPECT_EQ(window.Centre(), Vector2(637.5, 637.5));
    window.ZoomOut();
    window.ZoomOut();
  }
  HeadlessDocumentWindow window(fModel), second(fModel);
  EXPECT_EQ(window.Zoom(), 0.5);
  EXPECT_EQ(second.Zoom(), 1.0);
}

}  // namespace
