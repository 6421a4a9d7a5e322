// The document view's mouse, keyboard and zoom operations, driven as the platform's
// selection tool drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>

#include "HeadlessFixture.h"
#include "DocumentController.h"
#include "FakeMapFixtures.h"
#include "FrameworkUtils.h"
#include "GraphicsMatrix.h"
#include "PendingMessages.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

typedef std::vector<std::shared_ptr<ModelObject>> Objects;

const char* const kOutside = "The requested action would cause one or more objects to leave the document area.";

// A test item whose moves can be made to fail.
class BrittleItem : public TestItem {
 public:
  void Translate(Vector2 delta) override {
    if (fFailMoves) throw std::runtime_error("move failed");
    TestItem::Translate(delta);
  }
  bool fFailMoves = false;
};

// Items on a 1275-point page (its document area is 5 points inside), child 0 in front.
class DirectManipulation : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    fGroup = VrmDocumentUtils::GetEnclosingGroupOf(fModel);
  }
  template <class T = TestItem>
  std::shared_ptr<T> Add(const Rect2& rect) {
    auto item = MakeObject<T>(fModel);
    item->fRect = rect;
    InTransaction(fModel, [&] { item->MoveObjectInto(fGroup, ModelObject::kAppend); });
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    return item;
  }
  std::shared_ptr<ModelTransactionManager> Transactions() const { return fModel->GetTransactionManager(); }
  // One unrelated step that a drag must leave alone.
  void SetValueInStep(const std::shared_ptr<TestItem>& item, int value) {
    InTransaction(fModel, [&] { item->SetValue(value); });
  }

  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2());
  VrmDocumentView fView{fModel, nullptr};
  std::shared_ptr<ModelObject> fGroup;
};

TEST_F(DirectManipulation, ZoomStepsMoveToTheNearerStepAndHoldAtTheEnds) {
  const struct {
    double zoom, next, previous;
  } cases[] = {
      {1.0, 1.25, 0.75}, {0.1, 0.12, 0.05}, {0.12, 0.25, 0.05}, {0.05, 0.12, 0.05},
      {0.01, 0.05, 0.05}, {40.0, 40.0, 32.0}, {100.0, 40.0, 40.0}, {1.1, 1.25, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fView.NextZoomFactor(c.zoom), c.next) << c.zoom;
    EXPECT_EQ(fView.PreviousZoomFactor(c.zoom), c.previous) << c.zoom;
  }
  // A NaN zoom ends on a step.
  EXPECT_TRUE(VrmDocumentView::IsZoomStep(fView.NextZoomFactor(std::nan(""))));
  EXPECT_TRUE(VrmDocumentView::IsZoomStep(fView.PreviousZoomFactor(std::nan(""))));
}

TEST_F(DirectManipulation, HitTestTakesTheFrontMostItemThatAcceptsThePoint) {
  EXPECT_EQ(fView.HitTest(fGroup, Vector2(50, 50)), nullptr);
  EXPECT_EQ(fView.HitTest(nullptr, Vector2(50, 50)), nullptr);
  const auto front = Add(Rect2(40, 40, 100, 100));
  const auto back = Add(Rect2(0, 0, 60, 60));
  // Corners in the other order hold the same points.
  const auto flipped = Add(Rect2(300, 300, 200, 200));
  EXPECT_EQ(fView.HitTest(fGroup, Vector2(50, 50)), front);
  EXPECT_EQ(fView.HitTest(fGroup, Vector2(10, 10)), back);
  EXPECT_EQ(fView.HitTest(fGroup, Vector2(100, 40)), front);  // on the edge
  EXPECT_EQ(fView.HitTest(fGroup, Vector2(200, 250)), flipped);
  EXPECT_EQ(fView.HitTest(fGroup, Vector2(150, 150)), nullptr);
  // An item that refuses the point lets the one behind it take it.
  front->fHit = false;
  EXPECT_EQ(fView.HitTest(fGroup, Vector2(50, 50)), back);
}

TEST_F(DirectManipulation, RubberBandAddsTouchedItemsAndKeepsTheSavedSelection) {
  const auto a = Add(Rect2(10, 10, 20, 20));
  const auto b = Add(Rect2(100, 100, 120, 120));
  const auto c = Add(Rect2(300, 300, 320, 320));
  fView.Select(a);
  fView.StartSelectionRectDragHelper();
  fView.SelectionRectDragHelper(Rect2(500, 500, 400, 400));  // touches nothing
  EXPECT_EQ(fView.GetSelection(), Objects{a});
  fView.SelectionRectDragHelper(Rect2(130, 130, 90, 90));  // dragged up and left over b
  EXPECT_EQ(std::set<std::shared_ptr<ModelObject>>(fView.GetSelection().begin(), fView.GetSelection().end()),
            (std::set<std::shared_ptr<ModelObject>>{a, b}));
  // Growing onto c and shrinking off b again: a stays although the band left it long ago.
  fView.SelectionRectDragHelper(Rect2(310, 310, 500, 500));
  EXPECT_EQ(std::set<std::shared_ptr<ModelObject>>(fView.GetSelection().begin(), fView.GetSelection().end()),
            (std::set<std::shared_ptr<ModelObject>>{a, c}));
  fView.EndSelectionRectDragHelper();

  // The next band starts from the selection of its own start.
  fView.DeselectAll();
  fView.StartSelectionRectDragHelper();
  fView.SelectionRectDragHelper(Rect2(0, 0, 1, 1));
  EXPECT_TRUE(fView.GetSelection().empty());
  fView.EndSelectionRectDragHelper();
  EXPECT_FALSE(Transactions()->CanUndo());
}

TEST_F(DirectManipulation, ActualPixelsNeedOneResolutionAmongTheSelectedItems) {
  const double ppp = FrameworkUtils::GetWorkingScreenPixelsPerPoint();
  const auto a = Add(Rect2(0, 0, 10, 20));
  const auto b = Add(Rect2(100, 100, 200, 300));
  const auto none = Add(Rect2(500, 500, 600, 600));  // reports no resolution
  double zoom = -1;
  Vector2 centre(-1, -1);
  EXPECT_FALSE(fView.ActualPixelsOfSelectedObjectHelper(&zoom, &centre));
  EXPECT_EQ(zoom, -1);
  EXPECT_EQ(centre, Vector2(-1, -1));

  a->fResolution = b->fResolution = 2.0;
  fView.Select(Objects{a, b, none});
  ASSERT_TRUE(fView.ActualPixelsOfSelectedObjectHelper(&zoom, &centre));
  EXPECT_DOUBLE_EQ(zoom, 2.0 / ppp);
  std::shared_ptr<ModelObject> last;  // of the two reporting items, in selection order
  for (const auto& object : fView.GetSelection())
    if (object != none) last = object;
  const Rect2 r = QueryInterface<IVrmPageItem>(last)->GetDrawRect();
  EXPECT_EQ(centre, Vector2((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2));
  EXPECT_TRUE(fView.ActualPixelsOfSelectedObjectHelper(nullptr, nullptr));

  b->fResolution = 3.0;
  EXPECT_FALSE(fView.ActualPixelsOfSelectedObjectHelper(&zoom, &centre));
  fView.Deselect(b);
  EXPECT_TRUE(fView.ActualPixelsOfSelectedObjectHelper(&zoom, &centre));
  EXPECT_EQ(centre, Vector2(5, 10));
}

TEST_F(DirectManipulation, NudgesMoveByViewUnitsAndAreRefusedAtThePageEdge) {
  const auto item = Add(Rect2(100, 100, 150, 150));
  // Zoom 2 with a scroll offset: one view unit is half a point.
  fView.SetCoordinateMatrices(GraphicsMatrix(2, 0, 0, 2, 30, 40), GraphicsMatrix(0.5, 0, 0, 0.5, -15, -20));
  fView.NudgeAction(1, 0);  // no selection: nothing
  EXPECT_FALSE(Transactions()->CanUndo());
  fView.Select(item);
  fView.NudgeAction(10, -4);
  EXPECT_EQ(item->fRect, Rect2(105, 98, 155, 148));
  fView.NudgeAction(-2000, 0);
  EXPECT_EQ(TakePosted(), std::vector<std::string>{kOutside});
  EXPECT_EQ(item->fRect, Rect2(105, 98, 155, 148));
  Transactions()->Undo();
  EXPECT_EQ(item->fRect, Rect2(100, 100, 150, 150));
  EXPECT_FALSE(Transactions()->CanUndo());
}

// Mouse down on the item, five drag events, mouse up.
TEST_F(DirectManipulation, FiveDragEventsMakeOneUndoStep) {
  const auto item = Add(Rect2(100, 100, 150, 150));
  const auto other = Add(Rect2(400, 400, 450, 450));
  SetValueInStep(other, 7);
  fView.Select(Objects{item, other});
  for (int i = 1; i <= 5; ++i) fView.DragSelectedHelper(Vector2(10.0 * i, 5.0 * i), i > 1);
  fView.EnforcePageItemsWithinDocumentBoundsHelper();
  EXPECT_TRUE(TakePosted().empty());
  EXPECT_EQ(item->fRect, Rect2(150, 125, 200, 175));
  EXPECT_EQ(other->fRect, Rect2(450, 425, 500, 475));

  Transactions()->Undo();
  EXPECT_EQ(item->fRect, Rect2(100, 100, 150, 150));
  EXPECT_EQ(other->fRect, Rect2(400, 400, 450, 450));
  EXPECT_EQ(other->fValue, 7);  // the step before the drag is next
  Transactions()->Undo();
  EXPECT_EQ(other->fValue, 0);
  EXPECT_FALSE(Transactions()->CanUndo());
}

TEST_F(DirectManipulation, ADragThatLeavesThePageIsUndoneWhole) {
  const auto item = Add(Rect2(100, 100, 150, 150));
  SetValueInStep(item, 7);
  fView.Select(item);
  for (int i = 1; i <= 4; ++i) fView.DragSelectedHelper(Vector2(10.0 * i, 0), i > 1);
  fView.DragSelectedHelper(Vector2(-2000, 0), true);
  EXPECT_EQ(item->fRect, Rect2(-1900, 100, -1850, 150));  // outside while dragging
  fView.EnforcePageItemsWithinDocumentBoundsHelper();
  EXPECT_EQ(TakePosted(), std::vector<std::string>{kOutside});
  EXPECT_EQ(item->fRect, Rect2(100, 100, 150, 150));
  EXPECT_FALSE(Transactions()->CanRedo());
  // No part of the drag stays in the history: the next step back is the earlier one.
  Transactions()->Undo();
  EXPECT_EQ(item->fValue, 0);
  EXPECT_EQ(item->fRect, Rect2(100, 100, 150, 150));
  EXPECT_FALSE(Transactions()->CanUndo());
}

TEST_F(DirectManipulation, AFailedDragMoveLeavesEarlierStepsAlone) {
  const auto item = Add<BrittleItem>(Rect2(100, 100, 150, 150));
  SetValueInStep(item, 7);
  fView.Select(item);
  fView.DragSelectedHelper(Vector2(10, 0), false);
  item->fFailMoves = true;
  fView.DragSelectedHelper(Vector2(20, 0), true);
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"move failed"});
  EXPECT_EQ(item->fRect, Rect2(100, 100, 150, 150));
  item->fFailMoves = false;
  for (int i = 3; i <= 5; ++i) fView.DragSelectedHelper(Vector2(10.0 * i, 0), true);
  EXPECT_EQ(item->fValue, 7);
  fView.EnforcePageItemsWithinDocumentBoundsHelper();
  EXPECT_EQ(item->fRect, Rect2(150, 100, 200, 150));

  Transactions()->Undo();
  EXPECT_EQ(item->fRect, Rect2(100, 100, 150, 150));
  EXPECT_EQ(item->fValue, 7);
  Transactions()->Undo();
  EXPECT_EQ(item->fValue, 0);
  EXPECT_FALSE(Transactions()->CanUndo());

  // A failed last move and an item left outside before the drag: the end takes back
  // nothing that is not the drag's.
  InTransaction(fModel, [&] { item->Translate(Vector2(-2000, 0)); });
  SetValueInStep(item, 9);
  item->fFailMoves = true;
  fView.Select(item);  // undoing gave back the selection of before the first step
  fView.DragSelectedHelper(Vector2(10, 0), false);
  fView.EnforcePageItemsWithinDocumentBoundsHelper();
  EXPECT_EQ(TakePosted(), (std::vector<std::string>{"move failed", kOutside}));
  EXPECT_EQ(item->fValue, 9);
}

TEST_F(DirectManipulation, ProjectionNamesOfTheSelectedMaps) {
  const auto sinusoidal = Add<FakeMap>(Rect2(0, 0, 10, 10));
  const auto mollweide = Add<FakeMap>(Rect2(0, 0, 10, 10));
  const auto text = Add(Rect2(0, 0, 10, 10));
  sinusoidal->fValues[MapSettings::Projection] = UTF8String("Sinusoidal");
  mollweide->fValues[MapSettings::Projection] = UTF8String("Mollweide");
  fView.Select(Objects{sinusoidal, mollweide, text});
  std::set<UTF8String> names{UTF8String("Kept")};
  fView.GetFullNamesOfSelectedProjections(names);
  EXPECT_EQ(names, (std::set<UTF8String>{UTF8String("Kept"), UTF8String("Mollweide"), UTF8String("Sinusoidal")}));
  mollweide->fValues[MapSettings::Projection] = 5.0;
  EXPECT_THROW(fView.GetFullNamesOfSelectedProjections(names), boost::bad_any_cast);
}

}  // namespace
