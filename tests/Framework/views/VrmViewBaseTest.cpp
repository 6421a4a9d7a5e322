/*
 * Checks document views over small documents: view ids, selection, visibility, invalidation, draw
 * caches, undo, snapshots and coordinate mapping, and also the drawing order of page items. Tests
 * start from a Page, fill its enclosing group inside transactions and open views on its model.
 * Where invalidation matters, the view sits in a RecordedView, whose headless platform view
 * collects the rectangles and objects reported to it. Taking the rectangles also empties the
 * record, so an expectation covers just what happened since the previous take.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ModelFixtures.h"
#include "OffscreenDocumentView.h"
#include "PageItemDrawOrder.h"
#include "VrmDocument.h"
#include "VrmViewBase.h"

namespace {

typedef std::vector<std::shared_ptr<ModelObject>> Objects;

// A page item whose selection rectangle differs from its drawing rectangle.
class FramedItem : public TestItem {
 public:
  // One unit larger on each side, so that the two rectangles of an invalidation can be told apart:
  // (10, 20, 30, 40) is selected as (9, 19, 31, 41).
  Rect2 GetSelectionRect() const override { return Rect2(fRect.x0 - 1, fRect.y0 - 1, fRect.x1 + 1, fRect.y1 + 1); }
};

struct Page {
  std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(600, 600));
  // Initialised from model, so it has to stay declared after it.
  std::shared_ptr<ModelObject> group = VrmDocumentUtils::GetEnclosingGroupOf(model);

  // Appends after the existing children of into, or of the enclosing group when into is null. The
  // rectangle is set before the move, so the item enters the document with its final frame.
  std::shared_ptr<FramedItem> Add(const Rect2& rect, const std::shared_ptr<ModelObject>& into = nullptr) {
    auto item = MakeObject<FramedItem>(model);
    item->fRect = rect;
    InTransaction(model, [&] { item->MoveObjectInto(into ? into : group, ModelObject::kAppend); });
    return item;
  }
};

// A view over the page with a recording platform view.
struct RecordedView {
  explicit RecordedView(const std::shared_ptr<Model>& model, bool documentWindow = false)
      : platform(Rect2(0, 0, 1, 1), documentWindow), view(model, &platform) {}
  // Declared before view, which is given its address: it is constructed first and destroyed last.
  HeadlessPlatformView platform;
  NavView view;
};

}  // namespace

TEST(VrmViewBase, IdsCountUpAcrossDocumentsAndAreNeverReused) {
  Page a, b;
  auto first = std::make_unique<NavView>(a.model, nullptr);
  // Earlier tests in the same process may have made views, so the ids are checked relative to this
  // one.
  const uint32_t id = first->GetUniqueViewID();
  NavView second(b.model, nullptr);
  EXPECT_EQ(second.GetUniqueViewID(), id + 1);
  // Destroying the first view must not free its number: the third gets id + 2, not id.
  first.reset();
  NavView third(a.model, nullptr);
  EXPECT_EQ(third.GetUniqueViewID(), id + 2);
}

TEST(VrmViewBase, SelectionInvalidatesDrawThenSelectionRectangleOnce) {
  Page page;
  const auto item = page.Add(Rect2(10, 20, 30, 40));
  for (bool window : {false, true}) {
    RecordedView v(page.model, window);
    v.view.Select(item);
    EXPECT_EQ(v.platform.TakeDocumentRects(), (std::vector<Rect2>{Rect2(10, 20, 30, 40), Rect2(9, 19, 31, 41)}));
    // Only a document window's view hears of the object itself.
    EXPECT_EQ(v.platform.TakePlatformInvalidatedObjects().size(), window ? 1u : 0u);
    // Selecting what is already selected, or deselecting what is not, changes nothing and so may
    // not invalidate.
    v.view.Select(item);
    v.view.Deselect(page.group);
    EXPECT_TRUE(v.platform.TakeDocumentRects().empty());
    v.view.Deselect(item);
    EXPECT_EQ(v.platform.TakeDocumentRects().size(), 2u);
    v.view.Deselect(item);
    EXPECT_TRUE(v.platform.TakeDocumentRects().empty());
  }
}

TEST(VrmViewBase, OnlyPageItemsInsideTheEnclosingGroupAreVisible) {
  Page page;
  const auto inner = MakeObject<VrmPageItemGroup>(page.model, "Group");
  InTransaction(page.model, [&] { inner->MoveObjectInto(page.group, 0); });
  const auto nested = page.Add(Rect2(1, 1, 2, 2), inner);
  const auto orphan = MakeObject<FramedItem>(page.model);
  RecordedView v(page.model);
  EXPECT_TRUE(v.view.IsVisible(nested));
  EXPECT_TRUE(v.view.IsVisible(inner));
  // Three ways of not being visible: the enclosing group itself, an item never moved into the
  // document, and null. Invalidating them has to be harmless and without effect.
  for (const std::shared_ptr<ModelObject>& object : Objects{page.group, orphan, nullptr}) {
    EXPECT_FALSE(v.view.IsVisible(object));
    v.view.InvalidateObject(object);
  }
  EXPECT_TRUE(v.platform.TakeDocumentRects().empty());
  EXPECT_EQ(v.platform.CoordinateSetups(), 0u);
  // The document itself re-runs the coordinate set-up and nothing else.
  v.view.InvalidateObject(page.model->GetRootObject());
  EXPECT_EQ(v.platform.CoordinateSetups(), 1u);
  EXPECT_TRUE(v.platform.TakeDocumentRects().empty());
  EXPECT_FALSE(v.view.IsObjectOrAnyAncestorSelected(nested));
  v.view.Select(inner);
  // nested is not selected itself; the answer comes from its parent.
  EXPECT_TRUE(v.view.IsObjectOrAnyAncestorSelected(nested));
  EXPECT_FALSE(v.view.IsObjectOrAnyAncestorSelected(nullptr));
}

TEST(VrmViewBase, UndoRestoresTheSelectionOfTheTransaction) {
  Page page;
  const auto a = page.Add(Rect2(0, 0, 10, 10)), b = page.Add(Rect2(20, 0, 30, 10));
  RecordedView v(page.model);
  v.view.Select(a);
  // Made while a alone is selected. That is the selection both Undo and Redo bring back, although
  // b has been selected since.
  InTransaction(page.model, [&] { a->SetValue(5); });
  v.view.DeselectAll();
  v.view.Select(b);
  NavView later(page.model, nullptr);
  later.Select(b);
  page.model->GetTransactionManager()->Undo();
  EXPECT_EQ(v.view.GetSelection(), Objects{a});
  // A view opened after the transaction ends with nothing selected.
  EXPECT_EQ(later.NumberOfSelectedObjects(), 0u);
  page.model->GetTransactionManager()->Redo();
  EXPECT_EQ(v.view.GetSelection(), Objects{a});
}

TEST(VrmViewBase, SnapshotsCompareTheirSelections) {
  Page page;
  const auto a = page.Add(Rect2(0, 0, 10, 10)), b = page.Add(Rect2(20, 0, 30, 10));
  NavView view(page.model, nullptr);
  const auto empty = view.GetSnapshot();
  // Two separate snapshots are equal by content, not by being the same object.
  EXPECT_TRUE(empty->IsSameAs(view.GetSnapshot()));
  EXPECT_FALSE(empty->IsSameAs(nullptr));
  view.Select(a);
  const auto one = view.GetSnapshot();
  view.Select(b);
  const auto two = view.GetSnapshot();
  EXPECT_FALSE(empty->IsSameAs(one));
  // Compared in both directions, because one selection contains the other and a check for a subset
  // would pass one way.
  EXPECT_FALSE(one->IsSameAs(two));
  EXPECT_FALSE(two->IsSameAs(one));
  EXPECT_TRUE(two->IsSameAs(view.GetSnapshot()));
  const auto* snapshot = dynamic_cast<const VrmViewBaseSnapshot*>(one.get());
  ASSERT_TRUE(snapshot);
  // The snapshot keeps the selection of its moment: b was selected in the view only afterwards.
  EXPECT_TRUE(snapshot->IsSelected(a));
  EXPECT_FALSE(snapshot->IsSelected(b));
}

TEST(VrmViewBase, SelectionIsOrderedByObjectIdentity) {
  Page page;
  Objects items;
  for (int i = 0; i < 6; ++i) items.push_back(page.Add(Rect2(i, 0, i + 1, 1)));
  NavView view(page.model, nullptr);
  for (auto it = items.rbegin(); it != items.rend(); ++it) view.Select(*it);
  Objects selected;
  view.GetSelectedObjects(selected);
  // The < of shared_ptr compares the stored addresses, so the expected order follows where the
  // objects lie in memory, not the order of adding or selecting.
  std::sort(items.begin(), items.end());
  EXPECT_EQ(selected, items);
}

TEST(VrmViewBase, RemovingASelectedObjectDropsItWithoutASecondInvalidation) {
  Page page;
  const auto a = page.Add(Rect2(0, 0, 10, 10));
  RecordedView v(page.model);
  v.view.Select(a);
  v.view.SetObjectDrawCache(a, std::make_shared<int>(1));
  // Discards the two rectangles of Select, so that the count below belongs to the removal alone.
  v.platform.TakeDocumentRects();
  // A null parent takes the object out of the document.
  InTransaction(page.model, [&] { a->MoveObjectInto(nullptr, 0); });
  EXPECT_FALSE(v.view.IsSelected(a));
  EXPECT_EQ(v.view.DrawCacheCount(), 0u);
  // The area it covered before the change, and nothing more.
  EXPECT_EQ(v.platform.TakeDocumentRects().size(), 2u);
  // A cache can be set and erased after its object has gone.
  std::weak_ptr<ModelObject> gone;
  {
    auto other = MakeObject<FramedItem>(page.model);
    gone = other;
    v.view.SetObjectDrawCache(other, std::make_shared<int>(2));
  }
  EXPECT_EQ(v.view.DrawCacheCount(), 1u);
  // A null cache erases the entry, and an expired weak pointer must still find it.
  v.view.SetObjectDrawCache(gone, nullptr);
  EXPECT_EQ(v.view.DrawCacheCount(), 0u);
}

TEST(PageItemDrawOrder, BackToFrontWithNestedGroupsInPlace) {
  Page page;
  const auto p = page.Add(Rect2(0, 0, 1, 1));
  const auto q = MakeObject<VrmPageItemGroup>(page.model, "Group");
  InTransaction(page.model, [&] { q->MoveObjectInto(page.group, ModelObject::kAppend); });
  const auto s = page.Add(Rect2(0, 0, 1, 1), q), t = page.Add(Rect2(0, 0, 1, 1), q);
  const auto r = page.Add(Rect2(0, 0, 1, 1));
  PageItemDrawOrder order(page.model);
  Objects drawn;
  while (const auto object = order.NextObject()) drawn.push_back(object);
  // The children are p, q, r in order of adding, with s and t in q. The last child is drawn first,
  // t and s come in q's place, and q itself is not returned.
  EXPECT_EQ(drawn, (Objects{r, t, s, p}));
  EXPECT_FALSE(PageItemDrawOrder(Page().model).Next());
}

TEST(VrmViewBase, RectanglesMapCornerByCorner) {
  Page page;
  NavView view(page.model, nullptr);
  // Maps x to 2x + 10 and y to 100 - y, so (50, 40) becomes (110, 60) and (10, 20) becomes (30,
  // 80). The negative factor turns the y axis over.
  const GraphicsMatrix toView(2, 0, 0, -1, 10, 100);
  // The ! gives the inverse matrix, which takes (30, 80) back to ((30 - 10) / 2, 100 - 80) = (10,
  // 20).
  view.SetCoordinateMatrices(toView, !toView);
  // First corner upper right: it stays first.
  const Rect2 mapped = view.DocumentRectToView(Rect2(50, 40, 10, 20));
  EXPECT_EQ(mapped, Rect2(110, 60, 30, 80));
  EXPECT_EQ(view.ViewRectToDocument(mapped), Rect2(50, 40, 10, 20));
  EXPECT_EQ(view.ViewPointToDocument(Vector2(30, 80)), Vector2(10, 20));
}
