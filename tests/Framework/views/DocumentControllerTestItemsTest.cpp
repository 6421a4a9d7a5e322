/*
 * Checks the command that fills a page with a fixed set of test items: three coloured squares,
 * then two columns of text. The page is first raised to a minimum size, and that change and the
 * items form one undo step. To test the rollback, the factory registered for text items is swapped
 * for one that throws partway through.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "HeadlessFixture.h"
#include "DBSegmentPageItem.h"
#include "DocumentController.h"
#include "Model.h"
#include "ModelFixtures.h"
#include "ModelTransaction.h"
#include "TextPageItem.h"
#include "VrmDocument.h"

namespace {

using Objects = DocumentController::Objects;

// A page of 500 x 800 points with nothing to undo.
class TestPageItems : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // Sets the size through the model as well, then forgets that step, so the undo tests see the
    // command's step alone.
    SetSize(Vector2(500, 800));
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
  }
  // Goes straight to the document, past the limits of DoDocumentSize, so that even a NaN size can
  // be set. Commit is needed for the change to stay.
  void SetSize(const Vector2& size) {
    ExceptionSafeModelTransaction transaction(fModel);
    Document().SetSize(size);
    transaction.Commit();
  }
  IVrmDocument& Document() const { return *QueryInterface<IVrmDocument>(fModel->GetRootObject()); }
  static Rect2 RectOf(const std::shared_ptr<ModelObject>& o) { return QueryInterface<IVrmPageItem>(o)->GetDrawRect(); }

  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2(500, 800));
  std::shared_ptr<ModelObject> fGroup = VrmDocumentUtils::GetEnclosingGroupOf(fModel);
  DocumentController fController{fModel};
};

TEST_F(TestPageItems, PageIsRaisedToTheMinimumSizeOnEachSide) {
  const double nan = std::nan("");
  const struct {
    Vector2 before, after;
  } cases[] = {{{500, 800}, {600, 800}}, {{800, 300}, {800, 400}}, {{600, 400}, {600, 400}}, {{nan, nan}, {nan, nan}}};
  // The minimum is 600 by 400 and applies to each side separately: 500 by 800 becomes 600 by 800.
  // NaN is expected to stay as it is.
  for (const auto& c : cases) {
    SetSize(c.before);
    ASSERT_TRUE(fController.DoPlaceTestPageItems());
    const Vector2 size = Document().GetSize();
    // NaN is not equal to itself, so it needs a test of its own beside ==.
    EXPECT_TRUE(size.x == c.after.x || (std::isnan(size.x) && std::isnan(c.after.x))) << c.before.x;
    EXPECT_TRUE(size.y == c.after.y || (std::isnan(size.y) && std::isnan(c.after.y))) << c.before.y;
  }
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(TestPageItems, TwentyOneItemsAppendedInOrderAtTheirPlaces) {
  const Objects before = AddTestItems(fModel, fGroup, {Rect2(1, 1, 2, 2)});
  ASSERT_TRUE(fController.DoPlaceTestPageItems());
  const Objects children = ChildrenOf(fGroup);
  // One old item, three squares and 18 texts.
  ASSERT_EQ(children.size(), 22u);
  EXPECT_EQ(children[0], before[0]);  // the new items lie behind the old ones

  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 3; ++i) {
    const auto poly = std::dynamic_pointer_cast<ColoredPoly>(children[1 + i]);
    ASSERT_TRUE(poly) << i;
    EXPECT_EQ(poly->GetColor(), colours[i]);
    EXPECT_EQ(poly->GetPoints().size(), 4u);
  }
  const Rect2 red = RectOf(children[1]), green = RectOf(children[2]), blue = RectOf(children[3]);
  EXPECT_EQ(red, Rect2(0, 0, 72, 72));
  EXPECT_DOUBLE_EQ(green.y0, 113.38582677165356);
  EXPECT_DOUBLE_EQ(green.y1, 185.38582677165357);
  EXPECT_DOUBLE_EQ(blue.x0, 211.46456692913387);
  EXPECT_DOUBLE_EQ(blue.x1, 283.46456692913387);
  // The square is 72 high and ends where the first text begins, at the same 283.46 checked last.
  EXPECT_DOUBLE_EQ(blue.y1, 283.46456692913387);

  for (int i = 0; i < 18; ++i) {
    const auto& child = children[4 + i];
    ASSERT_TRUE(std::dynamic_pointer_cast<TextPageItem>(child)) << i;
    const Rect2 r = RectOf(child);
    // Texts 0 to 8 form the left column and 9 to 17 the right one, so index 8 and index 17 are
    // both the last row and share a height.
    EXPECT_DOUBLE_EQ(r.x0, i < 9 ? 28.34645669291339 : 850.3937007874017) << i;
    // The width depends on the font, so it is only required to be positive.
    EXPECT_GT(r.x1, r.x0) << i;
  }
  EXPECT_DOUBLE_EQ(RectOf(children[4 + 8]).y0, 680.3149606299213);
  EXPECT_DOUBLE_EQ(RectOf(children[4 + 17]).y0, 680.3149606299213);
  EXPECT_DOUBLE_EQ(RectOf(children[4]).y0, 283.46456692913387);
}

TEST_F(TestPageItems, OneUndoRestoresSizeAndItems) {
  ASSERT_TRUE(fController.DoPlaceTestPageItems());
  EXPECT_EQ(ChildrenOf(fGroup).size(), 21u);
  fModel->GetTransactionManager()->Undo();
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());
  EXPECT_TRUE(ChildrenOf(fGroup).empty());
  // The command had widened the page to 600; the same single Undo takes that back.
  EXPECT_EQ(Document().GetSize(), Vector2(500, 800));
  fModel->GetTransactionManager()->Redo();
  EXPECT_EQ(ChildrenOf(fGroup).size(), 21u);
}

// The tenth item is the seventh text item.
int gTextItemsMade = 0;
// Three squares come before the texts, so the seventh text is item 3 + 7 = 10. The count is a
// global because a plain function is registered and can hold no state.
std::shared_ptr<ModelObject> FailingTextItem(std::shared_ptr<Model> model) {
  if (++gTextItemsMade == 7) throw std::runtime_error("no tenth item");
  return ModelObject::PrivateConstruct<TextPageItem>(model, ClassID("TextPageItem"));
}
// Creates text items in the usual way; registered again once the failing factory has done its
// work.
std::shared_ptr<ModelObject> TextItem(std::shared_ptr<Model> model) {
  return ModelObject::PrivateConstruct<TextPageItem>(model, ClassID("TextPageItem"));
}

TEST_F(TestPageItems, FailureAtTheTenthItemLeavesTheDocumentAsItWas) {
  // Starts the count afresh, so the test also works when it is repeated in one process.
  gTextItemsMade = 0;
  ModelObject::RegisterModelObjectClass(ClassID("TextPageItem"), &FailingTextItem);
  const bool placed = fController.DoPlaceTestPageItems();
  // Restored before the first check, since the registration is shared and a failed check must not
  // leave the throwing factory behind.
  ModelObject::RegisterModelObjectClass(ClassID("TextPageItem"), &TextItem);
  EXPECT_FALSE(placed);
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"no tenth item"});
  EXPECT_TRUE(ChildrenOf(fGroup).empty());
  // The page had been raised before the items were made, so the rollback has to cover the size
  // too.
  EXPECT_EQ(Document().GetSize(), Vector2(500, 800));
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());
}

}  // namespace
