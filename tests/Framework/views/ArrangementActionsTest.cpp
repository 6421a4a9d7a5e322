// The document view's arrangement and drawing actions and the remembered margin of
// Size Document to Content.
#include "ArrangementActions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "ScratchFolderFixture.h"
#include "DocumentCommands.h"
#include "DocumentController.h"
#include "FakeMapFixtures.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "Preferences.h"
#include "ThreadRenderedObjectManager.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmDocumentView.h"

namespace {

using Platform::DialogStep;

// The fixture blanks this key before and after each test, so the dialog starts from the default
// margin whatever ran earlier.
const char* const kMarginKey = "sizeDocumentToContentMargin";
// Compared both with the message that a refused action posts and with the string
// DocumentController returns, so the two cannot drift apart unnoticed.
const char* const kOutside = "The requested action would cause one or more objects to leave the document area.";

// An item whose rendering the test ends; it counts the cancellations it is asked for.
class RenderingItem : public TestItem, public IThreadRenderedObject {
 public:
  void PeriodicUpdateViewsOfSelf() override {}
  std::shared_ptr<std::vector<Rect2>> PeriodicUpdateViewOfSelf(void*, std::shared_ptr<void>&) override {
    return nullptr;
  }
  bool IsStillRendering() const override { return fRendering; }
  // Clearing fRendering here makes IsStillRendering false at once, which is why the cancel action
  // becomes unavailable straight after it has run.
  void CancelRendering() override {
    ++fCancels;
    fRendering = false;
  }
  bool CancelledOrErrored() const override { return fCancels > 0; }

  bool fRendering = false;
  int fCancels = 0;
};

class Arrangement : public ScratchFolderUI {
 protected:
  Arrangement() : ScratchFolderUI("arrangement") {}
  void SetUp() override {
    ScratchFolderUI::SetUp();
    ForgetMargin();
  }
  void TearDown() override {
    ForgetMargin();
    ScratchFolderUI::TearDown();
  }
  // A record the store cannot read counts as absent, as on a fresh installation.
  static void ForgetMargin() { Preferences::Default()->SetInternal(UTF8String(kMarginKey), PersistMemIOBuffer()); }

  // Gives the item its rectangle first and then inserts it into the document's enclosing group in
  // a transaction. The undo history is emptied afterwards, so a later CanUndo reports only what
  // the action under test recorded.
  template <class T = TestItem>
  std::shared_ptr<T> Add(const Rect2& rect, const char* id = "TestItem") {
    auto item = MakeObject<T>(fModel, id);
    item->fRect = rect;
    InTransaction(fModel, [&] { item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(fModel), 0); });
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    return item;
  }
  bool CanUndo() const { return fModel->GetTransactionManager()->CanUndo(); }
  Vector2 PageSize() const { return QueryInterface<IVrmDocument>(fModel->GetRootObject())->GetSize(); }
  // The margin the dialog shows, and its unit, when cancelled.
  std::pair<std::string, std::string> ShownMargin() {
    // The answer has to be queued before the action opens the dialog, because the shown dialog is
    // collected on the next line.
    Platform::QueueDialogSteps({DialogStep::Cancel()});
    fView.SizeDocumentToContentAction();
    const auto dialogs = Platform::TakeShownDialogs();
    EXPECT_EQ(dialogs.size(), 1u);
    // EXPECT_EQ does not stop the function, so this return keeps the indexing below from touching
    // an empty vector. The caller then fails on the empty pair.
    if (dialogs.empty() || dialogs[0].rows.empty()) return {};
    EXPECT_EQ(dialogs[0].title.Units(), "Size Document to Content");
    EXPECT_EQ(dialogs[0].rows[0].label.Units(), "Margin");
    return {dialogs[0].rows[0].text.Units(), dialogs[0].rows[0].unit.Units()};
  }

  // Must stay above fView: members are initialised in declaration order, and the view is built
  // from this model.
  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2(1000, 800));
  VrmDocumentView fView{fModel, nullptr};
};

TEST_F(Arrangement, MarginDialogRemembersTheConfirmedMargin) {
  EXPECT_FALSE(fView.CanSizeDocumentToContentAction());
  // The default is 36 points shown in millimetres: 36 * 25.4 / 72 = 12.7.
  EXPECT_EQ(ShownMargin(), std::make_pair(std::string("12.7"), std::string("mm")));
  EXPECT_FALSE(CanUndo());  // Cancel

  // The margin is kept even when the resize fails.
  Platform::QueueDialogSteps({DialogStep::Type(UTF8String("Margin"), UTF8String("10")), DialogStep::Okay()});
  fView.SizeDocumentToContentAction();
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"The document has no content."});
  EXPECT_TRUE(Platform::TakeShownDialogs().at(0).confirmed);
  // The typed 10 is in millimetres while the preference is in points, about 28.35.
  EXPECT_NEAR(VrmPrefs::GetSizeDocumentToContentMargin(), 10 * 72 / 25.4, 1e-9);
  EXPECT_EQ(ShownMargin().first, "10");

  const auto item = Add(Rect2(100, 200, 300, 250));
  EXPECT_TRUE(fView.CanSizeDocumentToContentAction());
  // Nothing is typed this time, so the resize has to use the remembered 10 mm that the dialog is
  // filled with.
  Platform::QueueDialogSteps({DialogStep::Okay()});
  fView.SizeDocumentToContentAction();
  EXPECT_TRUE(Platform::TakeShownDialogs().at(0).confirmed);
  const double margin = 10 * 72 / 25.4;
  EXPECT_NEAR(item->fRect.x0, margin, 1e-9);
  EXPECT_NEAR(item->fRect.y0, margin, 1e-9);
  // The item is 200 wide and 50 high, and the margin is added on both sides, giving a page of
  // about 256.7 by 106.7 points.
  EXPECT_NEAR(PageSize().x, 200 + 2 * margin, 1e-9);
  EXPECT_NEAR(PageSize().y, 50 + 2 * margin, 1e-9);
}

TEST_F(Arrangement, TheCommandLineMarginIsNotRemembered) {
  EXPECT_EQ(DocumentCommands::kDefaultContentMargin, VrmPrefs::GetSizeDocumentToContentMargin());
  DocumentController(fModel).DoPlaceTextItem(UTF8String("Text"), UTF8String("Helvetica"), 12);
  const UTF8String doc((fFolder / "text.vrm3").string());
  // SizeToContent takes a file path, so the document is saved first and its result is read back
  // from that file, not from fModel.
  ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(fModel, doc));
  ASSERT_EQ(DocumentCommands::SizeToContent(doc, 40, &Platform::RunMainLoopFor), 0) << TakePosted().size();
  // The run used 40, yet the stored margin is still the default of 36.
  EXPECT_EQ(VrmPrefs::GetSizeDocumentToContentMargin(), 36);
  const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(doc);
  ASSERT_TRUE(model);
  const Rect2 r =
      QueryInterface<IVrmPageItem>(ChildrenOf(VrmDocumentUtils::GetEnclosingGroupOf(model)).at(0))->GetDrawRect();
  EXPECT_NEAR(r.x0, 40, 1e-9);
  EXPECT_NEAR(r.y0, 40, 1e-9);
}

TEST_F(Arrangement, AlignMovesEveryFirstCornerToTheLeastOneClampedAtZero) {
  const struct {
    // The corner is taken per axis and may belong to neither item. In the first case x = 20 comes
    // from b and y = 50 from a; in the second the least x is -30, which is raised to 0.
    Rect2 a, b;
    Vector2 corner;
  } cases[] = {
      {Rect2(100, 50, 150, 90), Rect2(20, 200, 60, 260), Vector2(20, 50)},
      {Rect2(-30, 100, 20, 150), Rect2(50, 120, 90, 160), Vector2(0, 100)},
  };
  for (const auto& c : cases) {
    // Items of the previous case stay in the document, so the selection has to be emptied or they
    // would be aligned too.
    fView.DeselectAll();
    const auto a = Add(c.a), b = Add(c.b);
    fView.Select(a);
    EXPECT_FALSE(fView.CanAlignMultipleAction());
    fView.Select(b);
    ASSERT_TRUE(fView.CanAlignMultipleAction());
    fView.AlignMultipleAction();
    for (const auto& item : {a, b}) {
      EXPECT_EQ(item->fRect.x0, c.corner.x);
      EXPECT_EQ(item->fRect.y0, c.corner.y);
    }
    EXPECT_EQ(b->fRect.x1 - b->fRect.x0, c.b.x1 - c.b.x0);  // moved, not resized
    EXPECT_TRUE(CanUndo());
  }
}

TEST_F(Arrangement, CenterWithinRefusesToLeaveThePage) {
  const auto item = Add(Rect2(100, 100, 200, 150));
  EXPECT_FALSE(fView.CanCenterWithinRectAction());
  fView.Select(item);
  ASSERT_TRUE(fView.CanCenterWithinRectAction());
  // The item is 100 by 50 and the rectangle's centre is (500, 400), so it lands at 450 to 550
  // across and 375 to 425 down.
  fView.CenterWithinRectAction(Rect2(0, 0, 1000, 800));
  EXPECT_EQ(item->fRect, Rect2(450, 375, 550, 425));
  // Drops the step of the successful move, so that the CanUndo check below speaks for the refused
  // one alone.
  fModel->GetTransactionManager()->ClearUndoRedoHistory();

  // Centring here would put the item around (3100, 3050), far off the 1000 by 800 page. The action
  // must then post its message, leave the item where it was and record no step.
  fView.CenterWithinRectAction(Rect2(3000, 3000, 3200, 3100));
  EXPECT_EQ(TakePosted(), std::vector<std::string>{kOutside});
  EXPECT_EQ(item->fRect, Rect2(450, 375, 550, 425));
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(DocumentController::GetObjectsOutsideDocumentBoundaryErrorString().Units(), kOutside);
}

TEST_F(Arrangement, ScaleMapsWithinChangesTheMapsOnly) {
  const auto text = Add(Rect2(10, 10, 60, 30));
  fView.Select(text);
  EXPECT_FALSE(fView.CanScaleMapsWithinRectAction());
  const auto map = Add<FakeMap>(Rect2(100, 100, 300, 200));
  map->fValues[MapSettings::NominalScale] = 1e-8;
  fView.Select(map);
  ASSERT_TRUE(fView.CanScaleMapsWithinRectAction());
  // The map is 200 by 100, so width limits the fit: 400 / 200 = 2 against 400 / 100 = 4. Three
  // doublings take 1e-8 to 8e-8.
  fView.ScaleMapsWithinRectAction(Rect2(0, 0, 400, 400));
  // The fake map keeps its size, so each of the three fits doubles its scale.
  EXPECT_DOUBLE_EQ(boost::any_cast<double>(map->fValues[MapSettings::NominalScale]), 8e-8);
  // The unchanged 200 by 100 size is centred on (200, 200).
  EXPECT_EQ(map->fRect, Rect2(100, 150, 300, 250));
  EXPECT_EQ(text->fRect, Rect2(10, 10, 60, 30));
  EXPECT_TRUE(CanUndo());
}

TEST_F(Arrangement, CancelDrawingStopsOnlyTheMapsStillRendering) {
  const auto done = Add<RenderingItem>(Rect2(10, 10, 60, 30)), busy = Add<RenderingItem>(Rect2(100, 10, 160, 30));
  fView.Select(done);
  fView.Select(busy);
  // A plain item without the rendering interface joins the selection, so the action has to pass
  // over it.
  fView.Select(Add(Rect2(200, 10, 260, 30)));
  EXPECT_FALSE(fView.CanCancelDrawingAction());
  // Set only after the first check, which shows that selected items able to render are not enough:
  // one must still be rendering.
  busy->fRendering = true;
  ASSERT_TRUE(fView.CanCancelDrawingAction());
  fView.CancelDrawingAction();
  EXPECT_EQ(busy->fCancels, 1);
  EXPECT_EQ(done->fCancels, 0);
  EXPECT_FALSE(fView.CanCancelDrawingAction());
  EXPECT_FALSE(CanUndo());
}

TEST_F(Arrangement, RedrawIsOneStepOverTheSelection) {
  EXPECT_FALSE(fView.CanRedrawAction());
  fView.Select(Add(Rect2(10, 10, 60, 30)));
  ASSERT_TRUE(fView.CanRedrawAction());
  fView.RedrawAction();
  // Add emptied the history, so this step can only come from the redraw.
  EXPECT_TRUE(CanUndo());
  EXPECT_TRUE(TakePosted().empty());
}

}  // namespace
