/*
 * Exercises the fixed top of a document model, the group that caches its children's bounds, the
 * helpers that walk and detach subtrees, and the byte format of the document classes. Test items
 * with a settable rectangle, hit answer and resolution act as page content, so a test steers what
 * a group learns from its children. Tree changes run inside InTransaction, which the undo checks
 * rely on. Expected rectangles state corner order as well as extent.
 */
#include "VrmDocument.h"

#include <gtest/gtest.h>

#include <cmath>

#include "MessageOf.h"
#include "ModelFixtures.h"

namespace {

using Objects = std::vector<std::shared_ptr<ModelObject>>;

// Callers give the corners in the orientation they expect: (0, 30, 20, 0) and (0, 0, 20, 30) cover
// the same area but differ in y direction.
void ExpectRect(const Rect2& r, double x0, double y0, double x1, double y1) {
  EXPECT_EQ(r, Rect2(x0, y0, x1, y1)) << r.x0 << ", " << r.y0 << " - " << r.x1 << ", " << r.y1;
}

// A group holding test items with the given draw rectangles, in a new document.
struct GroupOfItems {
  // Members initialise in declaration order, so the model must stay above the group that is made
  // in it.
  std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(0, 0));
  std::shared_ptr<VrmPageItemGroup> group = MakeObject<VrmPageItemGroup>(model, "Group");
  std::vector<std::shared_ptr<TestItem>> items;
  // The group is not put under the document's enclosing group; a test that needs it in the tree
  // moves it there itself.
  explicit GroupOfItems(std::vector<Rect2> rects = {}) {
    InTransaction(model, [&] {
      for (const Rect2& r : rects) {
        items.push_back(MakeObject<TestItem>(model));
        items.back()->fRect = r;
        // Appending keeps items[i] and child i the same object, which the tests on child 0 depend
        // on.
        items.back()->MoveObjectInto(group, ModelObject::kAppend);
      }
    });
  }
};

TEST(VrmDocument, ANewDocumentHasTheFixedTop) {
  const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(200, 300));
  const auto root = model->GetRootObject();
  const auto document = QueryInterface<IVrmDocument>(root);
  ASSERT_TRUE(document);
  EXPECT_EQ(root->GetClassID().Units(), "Document");
  // The size is 1275 by 1275 although 200 by 300 was passed in, so the argument does not decide
  // it.
  EXPECT_EQ(document->GetSize().x, 1275);
  EXPECT_EQ(document->GetSize().y, 1275);
  ExpectRect(document->GetRect(), 0, 0, 1275, 1275);
  ASSERT_EQ(root->Children(), 2u);
  EXPECT_EQ(root->GetChild(0)->GetClassID().Units(), "Group");
  EXPECT_EQ(root->GetChild(1)->GetClassID().Units(), "DocPrefs");
  EXPECT_EQ(VrmDocumentUtils::GetEnclosingGroupOf(model), root->GetChild(0));
  EXPECT_EQ(VrmDocumentUtils::GetDocumentPreferencesOf(model), root->GetChild(1));
  EXPECT_EQ(Preferences::ForModel(model), root->GetChild(1));
  // Building the fixed top leaves nothing to undo, yet the sequence number already stands at 1.
  EXPECT_FALSE(model->GetTransactionManager()->CanUndo());
  EXPECT_EQ(model->GetTransactionManager()->GetSequenceNumber(), 1u);

  // NaN equals nothing, itself included, hence isnan and not EXPECT_EQ.
  EXPECT_TRUE(std::isnan(VrmDocument().GetSize().x));
  EXPECT_FALSE(VrmDocumentUtils::GetDocumentPreferencesOf(MakeModel()));
}

TEST(VrmPageItemGroup, CachesTheUnionOfItsChildrensRectangles) {
  GroupOfItems empty;
  ExpectRect(empty.group->GetDrawRect(), 0, 0, 0, 0);
  PersistMemIOBuffer stored;
  {
    PersistMemOStream os(stored);
    empty.group->PersistTo(os);
  }
  PersistMemIStream is(stored);
  // The version precedes the flag in the stream and has to be consumed first. The flag is true
  // because GetDrawRect has already run, even though the group has no children.
  ReadAndCheckVersion(is);
  bool valid = false;
  is >> valid;
  EXPECT_TRUE(valid);

  // The union keeps the orientation of child 0's rectangle (here y-down).
  GroupOfItems two({Rect2(0, 10, 10, 0), Rect2(5, 5, 20, 30)});
  // The x ranges 0 to 10 and 5 to 20 join to 0 to 20, the y ranges to 0 to 30. Child 0 has y0
  // above y1, so the result starts at y 30 and ends at 0.
  ExpectRect(two.group->GetDrawRect(), 0, 30, 20, 0);
  ExpectRect(two.group->GetSelectionRect(), 0, 30, 20, 0);
  // Moving the group moves every child and drops the cache.
  InTransaction(two.model, [&] { two.group->Translate(Vector2(1, 2)); });
  ExpectRect(two.items[1]->fRect, 6, 7, 21, 32);
  ExpectRect(two.group->GetDrawRect(), 1, 32, 21, 2);
  // A child added without telling the group leaves the cache as it was.
  InTransaction(two.model, [&] { MakeObject<TestItem>(two.model)->MoveObjectInto(two.group, 0); });
  ExpectRect(two.group->GetDrawRect(), 1, 32, 21, 2);
  InTransaction(two.model, [&] { two.group->NotifyChildSetChange(); });
  // The low corner moves from (1, 2) to (0, 0) through the new child, while 21 and 32 still come
  // from items[1].
  ExpectRect(two.group->GetDrawRect(), 0, 0, 21, 32);  // the new child 0 is y-up
}

TEST(VrmPageItemGroup, ChildZeroDecidesTheHitTest) {
  GroupOfItems g({Rect2(0, 0, 10, 10), Rect2(5, 5, 20, 20)});
  // The items overlap from 5 to 10 on both axes. Turning off child 0's answer shows that a point
  // in its rectangle is not passed on to child 1.
  g.items[0]->fHit = false;
  EXPECT_FALSE(g.group->HitTest(Vector2(7, 7)));     // in both: child 0 answers
  EXPECT_TRUE(g.group->HitTest(Vector2(15, 15)));    // in child 1 only
  EXPECT_TRUE(g.group->HitTest(Vector2(20, 5)));     // bounds are inclusive
  EXPECT_FALSE(g.group->HitTest(Vector2(25, 25)));
  // Comparisons with NaN are false, so such a point lies in no rectangle.
  EXPECT_FALSE(g.group->HitTest(Vector2(std::nan(""), 15)));
  g.items[1]->fRect = Rect2(20, 20, 5, 5);  // whichever corner is the smaller
  EXPECT_TRUE(g.group->HitTest(Vector2(15, 15)));
}

TEST(VrmPageItemGroup, ResolutionOnlyWhenTheChildrenAgree) {
  const double none = std::nan("");
  // NaN stands for a child with no resolution to offer. Such children are skipped, so {72, NaN}
  // gives 72, but if none is left, or two values differ, the answer is false.
  struct Row {
    std::vector<double> resolutions;
    bool answer;
    double resolution;
  } rows[] = {
      {{72, 72}, true, 72},  {{72, 72, 144}, false, 0}, {{72, none}, true, 72},
      {{none, 96}, true, 96}, {{none}, false, 0},        {{}, false, 0},
  };
  for (const Row& row : rows) {
    GroupOfItems g(std::vector<Rect2>(row.resolutions.size(), Rect2(0, 0, 1, 1)));
    for (std::size_t i = 0; i < row.resolutions.size(); ++i) g.items[i]->fResolution = row.resolutions[i];
    double resolution = 0;
    EXPECT_EQ(g.group->GetActualPixelsZoomResolution(resolution), row.answer) << row.resolutions.size();
    // On a false answer the output value is not checked; the 0 in those rows is a filler.
    if (row.answer) {
      EXPECT_EQ(resolution, row.resolution);
    }
  }
}

TEST(VrmDocumentUtils, OrphaningNestedGroupsIsUndoneAsOneSubtree) {
  GroupOfItems outer({Rect2(0, 0, 1, 1)});
  auto inner = MakeObject<VrmPageItemGroup>(outer.model, "Group");
  auto deep = MakeObject<TestItem>(outer.model);
  const auto enclosing = VrmDocumentUtils::GetEnclosingGroupOf(outer.model);
  // The tree is built in its own transaction, so the single Undo further down takes back the
  // orphaning and leaves these moves in place.
  InTransaction(outer.model, [&] {
    deep->MoveObjectInto(inner, 0);
    inner->MoveObjectInto(outer.group, ModelObject::kAppend);
    outer.group->MoveObjectInto(enclosing, 0);
  });
  // The walk goes up from deep through inner to outer.group. A sibling such as items[0] is not on
  // that path, and a null object gives false.
  EXPECT_TRUE(VrmDocumentUtils::ContainsObjectOrAnyAncestor({outer.group}, deep));
  EXPECT_FALSE(VrmDocumentUtils::ContainsObjectOrAnyAncestor({outer.items[0]}, deep));
  EXPECT_FALSE(VrmDocumentUtils::ContainsObjectOrAnyAncestor({outer.group}, nullptr));

  const Objects subtree = {outer.group, outer.items[0], inner, deep};
  // Just the top group is passed in, but links are cut at each level below it too: inner loses
  // deep as well as its own parent.
  InTransaction(outer.model, [&] { VrmDocumentUtils::OrphanObjectsAndChildren({outer.group}); });
  for (const auto& object : subtree) {
    EXPECT_FALSE(object->GetParent());
    EXPECT_EQ(object->Children(), 0u);
  }
  EXPECT_EQ(enclosing->Children(), 0u);

  outer.model->GetTransactionManager()->Undo();
  EXPECT_EQ(ChildrenOf(enclosing), (Objects{outer.group}));
  // Undo must bring back the order of the children as well as their membership, with items[0]
  // ahead of inner.
  EXPECT_EQ(ChildrenOf(outer.group), (Objects{outer.items[0], inner}));
  EXPECT_EQ(ChildrenOf(inner), (Objects{deep}));
  EXPECT_EQ(deep->GetParent(), inner);
  EXPECT_EQ(outer.group->GetParent(), enclosing);
}

// Each class reads back what it wrote, and refuses any other version word.
TEST(VrmDocumentClasses, RoundTripAndRefuseOtherVersions) {
  const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(0, 0));
  const auto prefs = VrmDocumentUtils::GetDocumentPreferencesOf(model);
  // Differs from the fallback of 0 used when reading back below, so a 3 there must have come from
  // the stored bytes.
  prefs->GetStore()->Set<unsigned int>("rulerUnits", 3);
  GroupOfItems valid({Rect2(1, 2, 3, 4)});
  // Has the rectangles computed before writing, so the list below holds such a group next to one
  // fresh from CreateObject.
  valid.group->ValidateRects();
  const std::shared_ptr<ModelObject> written[] = {model->GetRootObject(), prefs, valid.group,
                                                   ModelObject::CreateObject(model, "Group")};
  for (const auto& object : written) {
    const std::string id = object->GetClassID().Units();
    PersistMemIOBuffer bytes;
    {
      PersistMemOStream os(bytes);
      object->PersistTo(os);
    }
    const auto read = ModelObject::CreateObject(model, object->GetClassID());
    PersistMemIStream is(bytes);
    read->InitializeFrom(is);
    // Leftover bytes would mean that PersistTo writes something InitializeFrom does not read.
    EXPECT_TRUE(is.AtEnd()) << id;
    EXPECT_TRUE(read->GetContentSnapshot()->IsSameAs(object->GetContentSnapshot())) << id;

    PersistMemIOBuffer newer = bytes;
    newer.fBuffer[2] = 1;  // the version word's lowest byte, after its two-byte tag
    newer.UpdateBufferVariables();
    PersistMemIStream refused(newer);
    EXPECT_EQ(MessageOf([&] { read->InitializeFrom(refused); }),
              "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.")
        << id;
  }
  const auto readPrefs = std::dynamic_pointer_cast<DocumentPreferences>(ModelObject::CreateObject(model, "DocPrefs"));
  PersistMemIOBuffer bytes;
  {
    PersistMemOStream os(bytes);
    prefs->PersistTo(os);
  }
  PersistMemIStream is(bytes);
  readPrefs->InitializeFrom(is);
  EXPECT_EQ(readPrefs->GetStore()->Get<unsigned int>("rulerUnits", 0), 3u);
  EXPECT_EQ(std::dynamic_pointer_cast<VrmDocument>(model->GetRootObject())->GetSize().x, 1275);
}

}  // namespace
