/*
 * Checks how an item rounds pixel positions, and how its current edition is activated, deactivated
 * and registered as the item enters and leaves a document. The document tests put a FixtureChurn
 * into the item of an ItemInDocument, then read the edition's counters, the manager's registration
 * and the view's log. They differ in whether the edition or the move into the document comes
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ThreadRenderedFixtures.h"
#include "VrmDocument.h"

namespace {

struct ItemInDocument {
  std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  std::shared_ptr<ModelObject> group = VrmDocumentUtils::GetEnclosingGroupOf(model);
  std::shared_ptr<FixtureItem> item = MakeFixtureItem(model, Rect2(0, 0, 100, 100));
  RecordingView view{7};

  ItemInDocument() { view.AttachTo(model); }
  ~ItemInDocument() {
    // The view goes first, so whatever dropping the edition sends to the model's views no longer
    // reaches it.
    view.DetachFrom(model);
    item->SetCurrentChurn(nullptr);
  }
  void MoveInto(const std::shared_ptr<ModelObject>& parent) {
    InTransaction(model, [&] { item->MoveObjectInto(parent, ModelObject::kAppend); });
  }
  int Releases() const { return int(std::count(view.fLog.begin(), view.fLog.end(), "release")); }
  bool Registered() const { return ThreadRenderedObjectManager::Instance()->IsObjectRegistered(item); }
};

}  // namespace

TEST(ThreadRenderedImageItem, RoundingTakesHalvesToEven) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double in, out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {nan, -2147483648.0}};
  for (const auto& c : cases) EXPECT_EQ(ThreadRenderedImageItem::RoundPixel(c.in), c.out) << c.in;

  Rect2 r(0.5, 1.5, 3.0, 4.0);
  ThreadRenderedImageItem::QuantizeRect(r);
  // Origin and size are rounded separately: x0 goes from 0.5 to 0 and the width from 2.5 to 2, so
  // x1 becomes 2 although 3.0 was already whole.
  EXPECT_EQ(r, Rect2(0, 2, 2, 4));
  // Equal sizes stay equal wherever the rectangle lies.
  Rect2 a(0.5, 0, 3.0, 1), b(1.5, 0, 4.0, 1);
  ThreadRenderedImageItem::QuantizeRect(a);
  ThreadRenderedImageItem::QuantizeRect(b);
  // Rounding the corners instead would give widths of 3 and 2 here.
  EXPECT_EQ(a.x1 - a.x0, b.x1 - b.x0);
}

TEST(ThreadRenderedImageItem, EditionFollowsTheItemIntoAndOutOfTheDocument) {
  ItemInDocument d;
  auto churn = std::make_shared<FixtureChurn>();
  churn->fRendering = true;
  d.item->SetCurrentChurn(churn);
  EXPECT_EQ(churn->fActivations, 0);
  EXPECT_FALSE(d.Registered());

  d.MoveInto(d.group);
  EXPECT_EQ(churn->fActivations, 1);
  EXPECT_TRUE(d.Registered());
  d.item->NotifyParentChanged(d.group);  // same state: nothing
  EXPECT_EQ(churn->fActivations, 1);
  EXPECT_EQ(churn->fDeactivations, 0);

  d.MoveInto(nullptr);
  EXPECT_EQ(churn->fDeactivations, 1);
  EXPECT_FALSE(d.Registered());
  d.item->NotifyParentChanged(nullptr);
  EXPECT_EQ(churn->fDeactivations, 1);
  EXPECT_EQ(churn->fActivations, 1);
}

TEST(ThreadRenderedImageItem, CompleteEditionActivatesWithoutRegistering) {
  ItemInDocument d;
  d.MoveInto(d.group);
  // Drops what the move logged, so that Releases counts only what setting the edition causes.
  d.view.fLog.clear();
  auto churn = std::make_shared<FixtureChurn>();
  d.item->SetCurrentChurn(churn);
  EXPECT_EQ(churn->fActivations, 1);
  EXPECT_FALSE(d.Registered());
  EXPECT_EQ(d.Releases(), 1);

  // The same edition again changes nothing; none leaves the item without one.
  d.item->SetCurrentChurn(churn);
  EXPECT_EQ(d.Releases(), 1);
  EXPECT_EQ(churn->fDeactivations, 0);
  d.item->SetCurrentChurn(nullptr);
  EXPECT_EQ(churn->fDeactivations, 1);
  EXPECT_EQ(d.item->GetCurrentChurn(), nullptr);
  EXPECT_FALSE(d.item->IsStillRendering());
  EXPECT_FALSE(d.item->CancelledOrErrored());
}
