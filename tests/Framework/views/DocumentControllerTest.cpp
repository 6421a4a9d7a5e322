/*
 * Exercises the commands that change a page: stacking order, grouping, moving, page size,
 * alignment, map settings and the placing of new items. Commands are called on one controller over
 * one model, and the outcome is read back from the children of the enclosing group and their
 * rectangles. Refusals go through a shared check of the result, the posted message and the undo
 * history, which therefore has to be empty before such a call. Maps render in the background, so
 * tests and teardown wait for them before their surroundings change.
 */
#include "DocumentController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessFixture.h"
#include "FrameworkServices.h"
#include "MapPageItem.h"
#include "MapRenderingFixtures.h"
#include "ModelFixtures.h"
#include "NewMapFixtures.h"
#include "PendingMessages.h"
#include "Preferences.h"
#include "TextPageItem.h"
#include "VrmDocument.h"

namespace {

using Objects = DocumentController::Objects;

// Shared by the move and the page size commands, which refuse for the same reason.
const char* const kLeaves = "The requested action would cause one or more objects to leave the document area.";

// A 1275-point page holding test items, front-most first, with nothing to undo.
class Controller : public HeadlessUI {
 protected:
  // A map may still be rendering when a test ends, even one that stopped at a failed ASSERT.
  // Waiting comes before the base class takes the user interface down.
  void TearDown() override {
    for (const auto& child : ChildrenOf(fGroup))
      if (const auto map = std::dynamic_pointer_cast<MapPageItem>(child))
        if (map->Churn()) WaitUntilRendered(*map->Churn());
    HeadlessUI::TearDown();
  }

  Objects Add(std::initializer_list<Rect2> rects) { return AddTestItems(fModel, fGroup, rects); }
  // Left edges run 100, 101, 102 and so on, so that the rectangles differ: item 3 is (103, 100,
  // 200, 200).
  Objects AddItems(int n) {
    Objects added;
    for (int i = 0; i < n; ++i) added.push_back(Add({Rect2(100 + i, 100, 200, 200)}).front());
    return added;
  }
  Rect2 RectOf(const std::shared_ptr<ModelObject>& o) const { return QueryInterface<IVrmPageItem>(o)->GetDrawRect(); }
  Vector2 PageSize() const { return QueryInterface<IVrmDocument>(fModel->GetRootObject())->GetSize(); }
  bool CanUndo() const { return fModel->GetTransactionManager()->CanUndo(); }

  // A failed command: false, one posted message (the one given, when given), nothing
  // to undo.
  void ExpectRefused(bool result, const std::string& message = "") {
    EXPECT_FALSE(result);
    const std::vector<std::string> posted = TakePosted();
    // Guards the call of front() below, which needs at least one message.
    ASSERT_EQ(posted.size(), 1u);
    if (!message.empty()) {
      EXPECT_EQ(posted.front(), message);
    }
    EXPECT_FALSE(CanUndo());
  }

  // Must stay ahead of fGroup and fController, whose initializers read it.
  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  std::shared_ptr<ModelObject> fGroup = VrmDocumentUtils::GetEnclosingGroupOf(fModel);
  DocumentController fController{fModel};
};

TEST_F(Controller, ZOrderCommands) {
  const Objects o = AddItems(4);  // a, b, c, d front to back
  const auto& a = o[0];
  const auto& b = o[1];
  const auto& c = o[2];
  const auto& d = o[3];
  struct Case {
    const char* name;
    // A pointer to member lets one loop run four different commands. Bringing to front keeps the
    // objects' document order whatever order they are given in, while sending a, b to back leaves
    // b ahead of a. Moving a and c forward leaves a at the front and takes c from index 2 to 1.
    bool (DocumentController::*command)(const Objects&);
    Objects given;
    Objects expected;
  } cases[] = {
      {"to front, all", &DocumentController::DoBringToFront, {d, b, a, c}, {a, b, c, d}},
      {"to front", &DocumentController::DoBringToFront, {d, c}, {c, d, a, b}},
      {"to back reverses", &DocumentController::DoSendToBack, {a, b}, {c, d, b, a}},
      {"forward, front block", &DocumentController::DoBringForward, {a, b}, {a, b, c, d}},
      {"forward, 0 and 2", &DocumentController::DoBringForward, {a, c}, {a, c, b, d}},
      {"backward, back-most", &DocumentController::DoSendBackward, {d}, {a, b, c, d}},
      {"backward", &DocumentController::DoSendBackward, {a}, {b, a, c, d}},
  };
  for (const Case& k : cases) {
    InTransaction(fModel, [&] {
      // Appending a to d in turn restores the starting order, whatever the previous case left.
      for (const auto& x : o) x->MoveObjectInto(fGroup, ModelObject::kAppend);
    });
    EXPECT_TRUE((fController.*k.command)(k.given)) << k.name;
    EXPECT_EQ(ChildrenOf(fGroup), k.expected) << k.name;
  }
  // Never moved into the page's group, so it is not a top-level object. Its presence refuses the
  // command although a alone would be accepted.
  auto stranger = MakeObject<TestItem>(fModel);
  fModel->GetTransactionManager()->ClearUndoRedoHistory();
  ExpectRefused(fController.DoBringToFront({a, stranger}), "Only operates on top-level objects");
}

TEST_F(Controller, GroupAndUngroup) {
  const Objects o = AddItems(6);
  std::shared_ptr<ModelObject> group;
  ASSERT_TRUE(fController.DoGroup({o[5], o[3]}, group));
  // The group takes the place of its front-most member, index 3. Its members follow document
  // order, o[3] before o[5], not the order given.
  EXPECT_EQ(ChildrenOf(fGroup), (Objects{o[0], o[1], o[2], group, o[4]}));
  EXPECT_EQ(ChildrenOf(group), (Objects{o[3], o[5]}));
  // The union of both members: the smaller left edge is 103, and the other three sides are equal.
  EXPECT_EQ(RectOf(group), Rect2(103, 100, 200, 200));
  fModel->GetTransactionManager()->ClearUndoRedoHistory();

  std::shared_ptr<ModelObject> none;
  ExpectRefused(fController.DoGroup({o[0]}, none), "Can only group two or more objects");
  Objects members;
  ExpectRefused(fController.DoUngroup({group, o[0]}, members), "Can only ungroup groups");
  // One object that is no group refuses the whole command, so the real group must still hold its
  // two members.
  EXPECT_EQ(ChildrenOf(group).size(), 2u);

  // A group of three at index 2 gives its members indices 2 to 4.
  ASSERT_TRUE(fController.DoGroup({o[1], o[2], group}, group));
  ASSERT_TRUE(fController.DoBringForward({o[0]}));  // stays, block at the front
  // Grouping put the new group at index 1, where o[1] was. Appending takes it behind o[4] to index
  // 2.
  InTransaction(fModel, [&] { group->MoveObjectInto(fGroup, ModelObject::kAppend); });
  EXPECT_EQ(ChildrenOf(fGroup), (Objects{o[0], o[4], group}));
  ASSERT_TRUE(fController.DoUngroup({group}, members));
  EXPECT_EQ(members.size(), 3u);
  const Objects after = ChildrenOf(fGroup);
  // The members fill the group's place in order. The inner group is one of the three and stays
  // whole, since one level is taken apart.
  EXPECT_EQ(Objects(after.begin() + 2, after.end()), members);
}

TEST_F(Controller, TranslationAndTheDocumentBoundary) {
  const Objects o = Add({Rect2(20, 20, 30, 30)});
  // The page inset by 5 on each side: 1275 - 5 = 1270.
  EXPECT_EQ(fController.GetDocumentObjectBoundary(), Rect2(5, 5, 1270, 1270));
  // An item is refused when it misses the boundary entirely, not when it merely crosses it. Moved
  // by -26 its right edge is 30 - 26 = 4, short of 5; moved by -25 it is exactly 5, which still
  // counts.
  ExpectRefused(fController.DoTranslate(o, Vector2(-26, 0), false), kLeaves);
  EXPECT_EQ(RectOf(o[0]), Rect2(20, 20, 30, 30));
  EXPECT_TRUE(fController.DoTranslate(o, Vector2(-25, 0), false));  // touching the edge
  // True as the last argument skips the boundary check, which is how the test gets an item
  // outside.
  EXPECT_TRUE(fController.DoTranslate(o, Vector2(-100, -100), true));
  EXPECT_TRUE(fController.AnyObjectsOutsideDocumentBoundary());
  // Unlike the commands around it, this call is given a transaction by its caller. It moves the
  // item to the nearest corner and keeps its size of 10.
  InTransaction(fModel, [&] { fController.ForceObjectsInsideDocumentBoundary(o); });
  EXPECT_EQ(RectOf(o[0]), Rect2(5, 5, 15, 15));
  EXPECT_TRUE(fController.DoDelete(o));
  EXPECT_TRUE(ChildrenOf(fGroup).empty());
  EXPECT_FALSE(fController.AnyObjectsOutsideDocumentBoundary());
}

TEST_F(Controller, PageSizeLimits) {
  Add({Rect2(20, 20, 30, 30)});
  // The messages show lengths in the user's unit, so the expected text is built the same way
  // instead of being spelled out.
  const std::string min = VrmPrefs::UserDistanceString(72).Units();
  const std::string max = VrmPrefs::UserDistanceString(27648).Units();
  // The minimum itself is allowed; 71.9 below is not.
  EXPECT_TRUE(fController.DoDocumentSize(Vector2(72, 72)));
  EXPECT_EQ(PageSize(), Vector2(72, 72));
  fModel->GetTransactionManager()->ClearUndoRedoHistory();
  struct Case {
    Vector2 size;
    std::string message;
  } cases[] = {
      {Vector2(71.9, 100), "The document width or height does not meet the required minimum of " + min},
      {Vector2(100, 71.9), "The document width or height does not meet the required minimum of " + min},
      {Vector2(27648.1, 100), "The document width or height exceeds the allowed maximum of " + max},
      {Vector2(71, 30000), "The document width or height does not meet the required minimum of " + min},
  };
  // The last case breaks both limits, with a width of 71 and a height of 30000, and expects the
  // minimum to be reported.
  for (const Case& k : cases) {
    ExpectRefused(fController.DoDocumentSize(k.size), k.message);
    EXPECT_EQ(PageSize(), Vector2(72, 72));
  }
  // A page that no longer reaches an item is refused.
  Add({Rect2(150, 20, 160, 30)});
  // A width of 150 puts the boundary at 145, left of the item at 150. With 160 it is at 155 and
  // cuts through the item, which is enough.
  ExpectRefused(fController.DoDocumentSize(Vector2(150, 150)), kLeaves);
  EXPECT_EQ(PageSize(), Vector2(72, 72));
  EXPECT_TRUE(fController.DoDocumentSize(Vector2(160, 150)));
}

TEST_F(Controller, SizeToContentAlignAndCentre) {
  ExpectRefused(fController.DoSizeDocumentToContent(36), "The document has no content.");
  const Objects o = Add({Rect2(100, 200, 300, 400), Rect2(150, 300, 250, 500)});
  ASSERT_TRUE(fController.DoSizeDocumentToContent(36));
  // The content spans (100, 200) to (300, 500), so 200 by 300, and 36 on both sides gives 272 by
  // 372. The items move by (-64, -164) together and keep their distance.
  EXPECT_EQ(PageSize(), Vector2(272, 372));
  EXPECT_EQ(RectOf(o[0]), Rect2(36, 36, 236, 236));
  EXPECT_EQ(RectOf(o[1]), Rect2(86, 136, 186, 336));
  fModel->GetTransactionManager()->Undo();
  EXPECT_EQ(PageSize(), Vector2(1275, 1275));
  fModel->GetTransactionManager()->ClearUndoRedoHistory();
  // A negative margin eats into the content: the width becomes 200 - 180 = 20, below 72.
  ExpectRefused(fController.DoSizeDocumentToContent(-90),
                "The resulting document width or height would not meet the required minimum of " +
                    VrmPrefs::UserDistanceString(72).Units());

  const Objects p = Add({Rect2(10, 50, 20, 60), Rect2(30, -20, 40, -10)});
  ASSERT_TRUE(fController.DoAlignMultiple(p));
  // Both items take the smaller left edge, 10. The smaller top edge is -20, but they land at 0.
  EXPECT_EQ(RectOf(p[0]), Rect2(10, 0, 20, 10));
  EXPECT_EQ(RectOf(p[1]), Rect2(10, 0, 20, 10));
  // An empty selection counts as success and posts nothing to check for.
  EXPECT_TRUE(fController.DoAlignMultiple({}));

  ASSERT_TRUE(fController.DoCenterWithinRect(p, Rect2(100, 100, 200, 300)));
  // The rectangle's centre is (150, 200), and half the item's size of 10 to either side gives 145
  // to 155 and 195 to 205.
  EXPECT_EQ(RectOf(p[0]), Rect2(145, 195, 155, 205));
}

TEST_F(Controller, MapSettingsCommandsRefuseOtherItems) {
  const Objects o = Add({Rect2(20, 20, 30, 30)});
  const MapSettings::Settings scale{{MapSettings::NominalScale, 1e-8}};
  ExpectRefused(fController.DoSetMapSettings(o[0], scale), "Object has no map settings to change.");
  ExpectRefused(fController.DoSetMapSettings(o, scale), "Object has no map settings to change.");
  ExpectRefused(fController.DoScaleMapsWithinRect(o, Rect2(0, 0, 100, 100)), "Object has no map settings to change.");
  // Writing Objects{} picks the list version of the command; there is also one for a single
  // object.
  EXPECT_TRUE(fController.DoSetMapSettings(Objects{}, scale));
  // Redrawing needs no map settings, so an ordinary item is accepted.
  EXPECT_TRUE(fController.DoRedraw(o));
}

TEST_F(Controller, FailedPlacementsLeaveNothing) {
  ExpectRefused(fController.DoNewPlacedImage(UTF8String("/nonexistent/picture.tif")));
  EXPECT_TRUE(ChildrenOf(fGroup).empty());
  ASSERT_TRUE(fController.DoPlaceTextItem(UTF8String("Text"), UTF8String("Helvetica"), 12));
  const auto text = ChildrenOf(fGroup).front();
  EXPECT_TRUE(std::dynamic_pointer_cast<TextPageItem>(text));
  // Placing the text left an undo step, which would fail the refusal checks below.
  fModel->GetTransactionManager()->ClearUndoRedoHistory();
  ExpectRefused(fController.DoAddLayerToPlacedImage(text, UTF8String("/tmp/a.tif")), "Can only add layers to images.");
  ExpectRefused(fController.DoSetPlacedImageResource(text, 1, 1), "Can only set resolution for images.");
}

TEST_F(Controller, NewMapsAndScalingThem) {
  const ScopedEmptyDefaultDatabases noDatabases;
  // Starts from fresh preferences, because the resolution set here decides how finely a map is
  // rendered.
  Preferences::CreateDefault();
  const auto prefs = Preferences::Default();
  prefs->Set<bool>("useCustomResolution", true);
  const auto manager = fModel->GetTransactionManager();
  // The value for one pixel per point and a size factor of 2. It grows in proportion to both:
  // factor 1 gives half, and two pixels per point give double.
  const double expected = 1.2687224468;
  struct Case {
    double pixelsPerPoint, sizeFactor, pixelsPerDegree;
  } cases[] = {{1, 2.0, expected}, {1, 1.0, expected / 2}, {2, 2.0, expected * 2}};
  for (const Case& k : cases) {
    prefs->Set<double>("customResolution", k.pixelsPerPoint);
    Add({Rect2(20, 20, 30, 30)});
    ASSERT_TRUE(fController.DoPlaceTestMap(1, UTF8String("sinusoidal"), 0, k.sizeFactor));
    const auto map = std::dynamic_pointer_cast<MapPageItem>(ChildrenOf(fGroup).front());
    ASSERT_TRUE(map);
    EXPECT_NEAR(map->GetChurnDescriptorPtr()->pixelsPerDegree, k.pixelsPerDegree, 1e-9 * k.pixelsPerDegree);
    // Rendering has to end before Undo takes the map off the page.
    WaitUntilRendered(*map->Churn());
    manager->Undo();  // one step removes it
    EXPECT_EQ(ChildrenOf(fGroup).size(), 1u);
    // Removes the test item as well, so the next round starts with an empty page.
    InTransaction(fModel, [&] { VrmDocumentUtils::OrphanObjectsAndChildren(ChildrenOf(fGroup)); });
    manager->ClearUndoRedoHistory();
  }
  prefs->Set<double>("customResolution", 1.0);
  ASSERT_TRUE(fController.DoPlaceTestMap(1, UTF8String("sinusoidal"), 0, 2.0));
  const Objects map = ChildrenOf(fGroup);
  manager->ClearUndoRedoHistory();
  // A map twice as wide as tall fills a square by its width, centred.
  ASSERT_TRUE(fController.DoScaleMapsWithinRect(map, Rect2(100, 100, 600, 600)));
  const Rect2 r = RectOf(map[0]);
  // The square is 500 wide, so the map gets 500 by 250 around the centre (350, 350). The
  // tolerances allow for a size that does not come out exact.
  EXPECT_NEAR(r.x1 - r.x0, 500, 2);
  EXPECT_NEAR(r.y1 - r.y0, 250, 4);
  EXPECT_NEAR((r.x0 + r.x1) / 2, 350, 0.5);
  EXPECT_NEAR((r.y0 + r.y1) / 2, 350, 0.5);
  manager->ClearUndoRedoHistory();
  // An empty or reversed rectangle has nothing to scale into.
  for (const Rect2& empty : {Rect2(100, 100, 100, 600), Rect2(600, 100, 100, 600)}) {
    ExpectRefused(fController.DoScaleMapsWithinRect(map, empty), "The rectangle to scale maps into is empty.");
    EXPECT_EQ(RectOf(map[0]), r);
  }
  ExpectRefused(fController.DoPlaceTestMap(1, UTF8String("no such projection"), 0, 2.0));
  // The failed placement adds nothing and leaves the earlier map in the document.
  EXPECT_EQ(ChildrenOf(fGroup), map);
  // Rendering finishes before the preferences are replaced below.
  for (const auto& child : ChildrenOf(fGroup))
    if (const auto m = std::dynamic_pointer_cast<MapPageItem>(child)) WaitUntilRendered(*m->Churn());
  Preferences::CreateDefault();
}

}  // namespace
