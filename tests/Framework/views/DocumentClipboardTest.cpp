// Copy, cut and paste of page items through the application's clipboard, and the
// document view's edit actions over them.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "HeadlessFixture.h"
#include "DocumentController.h"
#include "File.h"
#include "ModelFixtures.h"
#include "PendingMessages.h"
#include "SpecialFolders.h"
#include "ThreadStuff.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace DocumentClipboardTesting {
// Setting this supplies the file that a copy writes into; null leaves the choice to the clipboard.
// It is a global, so TearDown resets it.
extern std::function<std::shared_ptr<File::IFileAccess>()> gMakeFile;
// Gives access to the stored content, which DamagedClipboardAddsNothing overwrites in place to
// stand for a damaged copy.
std::shared_ptr<File::IFileAccess> CurrentFile();
}  // namespace DocumentClipboardTesting

namespace {

using Objects = DocumentController::Objects;

// Writing stops with the final flush: all of a small selection is still buffered then.
class FailingWrites : public File::IFileAccess {
 public:
  // A real temporary file sits beneath, so sizes, seeks and reads behave normally and Write is the
  // one call that fails.
  FailingWrites() : fFile(File::OpenNewDeletedTemporary(UTF8String(), UTF8String("vrmclipboard"))) {}
  UTF8String GetName() const override { return fFile->GetName(); }
  uint64_t GetSize() const override { return fFile->GetSize(); }
  uint64_t GetPointer() const override { return fFile->GetPointer(); }
  void SetSize(uint64_t size) override { fFile->SetSize(size); }
  void Seek(File::SeekMode mode, int64_t offset) override { fFile->Seek(mode, offset); }
  void Read(void* buffer, uint64_t count) override { fFile->Read(buffer, count); }
  void Write(const void*, uint64_t) override { throw std::runtime_error("No space left on device"); }

 private:
  std::shared_ptr<File::IFileAccess> fFile;
};

// An item whose writing is cancelled, as the progress window's Cancel does, once armed.
class CancellingItem : public TestItem {
 public:
  void PersistTo(PersistOStream& os) const override {
    // Throws before the base class has written any of the item. Unarmed, the item is written like
    // a plain TestItem.
    if (fArmed) throw cancel_exception();
    TestItem::PersistTo(os);
  }
  // Starts false so that the item can be created and moved into a document first; the tests arm it
  // just before calling Copy.
  bool fArmed = false;
};

class Clipboard : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // The clipboard belongs to no single controller and outlives the documents of a test, so
    // content left by an earlier test would make CanPaste true from the start.
    DocumentController::ClearClipboard();
    // Drops messages already waiting, because the tests count exactly how many their own commands
    // post.
    TakePosted();
  }
  void TearDown() override {
    // Reset here and not just in the test, since a failed ASSERT returns early and would leave the
    // failing file in place for the next test.
    DocumentClipboardTesting::gMakeFile = nullptr;
    DocumentController::ClearClipboard();
    TakePosted();
    HeadlessUI::TearDown();
  }

  // A document of the page size with test items, front-most first.
  struct Document {
    // The history is cleared once the page size is set, so a new Document has nothing to undo and
    // CanUndo tells of the test's own commands alone.
    explicit Document(Vector2 page) : model(VrmDocumentUtils::MakeNewDocument(page)) {
      EXPECT_TRUE(controller.DoDocumentSize(page));
      model->GetTransactionManager()->ClearUndoRedoHistory();
    }
    // Items are appended, so the first rectangle ends up in front. The history is cleared
    // afterwards, which also forgets steps made before the call.
    Objects Add(std::initializer_list<Rect2> rects) {
      Objects added;
      InTransaction(model, [&] {
        for (const Rect2& r : rects) {
          auto item = MakeObject<TestItem>(model);
          item->fRect = r;
          // The left edge doubles as a label: Rect2(100, ...) gives 100. A pasted item is a new
          // object at a new place, and this value tells which item it came from.
          item->fValue = static_cast<int>(r.x0);
          item->MoveObjectInto(group(), ModelObject::kAppend);
          added.push_back(item);
        }
      });
      model->GetTransactionManager()->ClearUndoRedoHistory();
      return added;
    }
    std::shared_ptr<ModelObject> group() const { return VrmDocumentUtils::GetEnclosingGroupOf(model); }
    Objects Children() const { return ChildrenOf(group()); }
    bool CanUndo() const { return model->GetTransactionManager()->CanUndo(); }

    std::shared_ptr<Model> model;
    // Declared after model because its initializer reads model; members are initialized in order
    // of declaration.
    DocumentController controller{model};
  };

  static Rect2 RectOf(const std::shared_ptr<ModelObject>& o) { return QueryInterface<IVrmPageItem>(o)->GetDrawRect(); }
  // For test items alone: the cast yields null for another class, such as a group, and the result
  // is not checked.
  static int ValueOf(const std::shared_ptr<ModelObject>& o) { return std::dynamic_pointer_cast<TestItem>(o)->fValue; }
};

TEST_F(Clipboard, PasteIsEnabledOnlyByACompleteCopy) {
  Document a(Vector2(600, 600)), b(Vector2(600, 600));
  const Objects items = a.Add({Rect2(100, 100, 150, 150)});
  EXPECT_FALSE(DocumentController::CanPaste());
  Objects pasted;
  // Pasting from an empty clipboard is a reported failure, not a silent no-op: false and one
  // message.
  EXPECT_FALSE(a.controller.DoPaste(pasted));
  EXPECT_EQ(TakePosted().size(), 1u);

  // A cancelled copy: no message, still nothing to paste.
  const auto cancelling = MakeObject<CancellingItem>(a.model);
  InTransaction(a.model, [&] { cancelling->MoveObjectInto(a.group(), 0); });
  // Armed after the move into the page, so that the cancellation comes from the copy.
  cancelling->fArmed = true;
  EXPECT_FALSE(a.controller.Copy({cancelling}));
  EXPECT_FALSE(DocumentController::CanPaste());
  EXPECT_TRUE(TakePosted().empty());

  ASSERT_TRUE(a.controller.Copy(items));
  EXPECT_TRUE(DocumentController::CanPaste());
  // Into another document, any number of times.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(b.controller.DoPaste(pasted));
    ASSERT_EQ(pasted.size(), 1u);
    // Pasted objects go in front of what the page already holds.
    EXPECT_EQ(b.Children().front(), pasted.front());
    // A paste shifts the copied rectangle by 20 both ways: 100 becomes 120 and 150 becomes 170.
    // The second round expects the same place, so the shift does not add up over repeated pastes.
    EXPECT_EQ(RectOf(pasted.front()), Rect2(120, 120, 170, 170));
    EXPECT_EQ(ValueOf(pasted.front()), 100);
  }
  EXPECT_EQ(b.Children().size(), 2u);
  EXPECT_TRUE(DocumentController::CanPaste());
}

TEST_F(Clipboard, PasteKeepsTheZOrderAndTheDocumentArea) {
  Document large(Vector2(1200, 1200)), small(Vector2(300, 300));
  small.Add({Rect2(10, 10, 20, 20)});
  const Objects items = large.Add({Rect2(800, 800, 900, 900), Rect2(700, 700, 750, 750)});
  // The items are given back to front on purpose. The pasted order must follow their order in the
  // document, not the order of this list.
  ASSERT_TRUE(large.controller.Copy({items[1], items[0]}));
  Objects pasted;
  ASSERT_TRUE(small.controller.DoPaste(pasted));
  ASSERT_EQ(pasted.size(), 2u);
  const Objects children = small.Children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(ValueOf(children[0]), 800);  // still in front of its partner
  EXPECT_EQ(ValueOf(children[1]), 700);
  // Both miss the inset page once moved: each lands with its first corner at (5, 5).
  EXPECT_EQ(RectOf(children[0]), Rect2(5, 5, 105, 105));
  // The size is kept while the place changes: 750 - 700 = 50, so the item ends at 5 + 50 = 55.
  EXPECT_EQ(RectOf(children[1]), Rect2(5, 5, 55, 55));
  // One undo step takes the paste away.
  small.model->GetTransactionManager()->Undo();
  // The one object left is the item that small had before the paste.
  EXPECT_EQ(small.Children().size(), 1u);
}

TEST_F(Clipboard, CopiedGroupPastesWhole) {
  Document a(Vector2(600, 600));
  const Objects items = a.Add({Rect2(100, 100, 150, 150), Rect2(200, 200, 250, 250)});
  std::shared_ptr<ModelObject> group;
  ASSERT_TRUE(a.controller.DoGroup(items, group));
  ASSERT_TRUE(a.controller.Copy({group}));
  Objects pasted;
  ASSERT_TRUE(a.controller.DoPaste(pasted));
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted.front()->GetClassID(), ClassID("Group"));
  const Objects members = ChildrenOf(pasted.front());
  ASSERT_EQ(members.size(), 2u);
  // Members move with their group by the same 20 points, from 200 to 220 and from 250 to 270, and
  // keep their order inside it.
  EXPECT_EQ(RectOf(members[1]), Rect2(220, 220, 270, 270));
}

TEST_F(Clipboard, CutIsOneUndoStepAndNeedsTopLevelObjects) {
  Document a(Vector2(600, 600));
  const Objects items = a.Add({Rect2(100, 100, 150, 150), Rect2(200, 200, 250, 250)});
  std::shared_ptr<ModelObject> group;
  ASSERT_TRUE(a.controller.DoGroup(items, group));
  // Forgets the grouping step, so that CanUndo below can be true only through a cut.
  a.model->GetTransactionManager()->ClearUndoRedoHistory();
  // A nested object: the copy fails first, nothing is deleted.
  EXPECT_FALSE(a.controller.DoCut({items[0]}));
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"Only operates on top-level objects"});
  EXPECT_FALSE(a.CanUndo());

  ASSERT_TRUE(a.controller.DoCut({group}));
  EXPECT_TRUE(a.Children().empty());
  a.model->GetTransactionManager()->Undo();
  // Compares pointers: Undo puts the same group object back, not a copy of it.
  EXPECT_EQ(a.Children(), Objects{group});
  EXPECT_FALSE(a.CanUndo());
  // Undo reaches the document but not the clipboard, so the cut group can still be pasted.
  EXPECT_TRUE(DocumentController::CanPaste());
}

TEST_F(Clipboard, FailedCopyKeepsTheFormerContent) {
  Document a(Vector2(600, 600));
  const Objects items = a.Add({Rect2(100, 100, 150, 150), Rect2(300, 300, 350, 350)});
  ASSERT_TRUE(a.controller.Copy({items[0]}));

  // The final flush fails: the copy fails, and what was copied before stays.
  DocumentClipboardTesting::gMakeFile = [] { return std::make_shared<FailingWrites>(); };
  // A write failure posts one message, unlike a cancelled copy, which posts none.
  EXPECT_FALSE(a.controller.Copy({items[1]}));
  EXPECT_EQ(TakePosted().size(), 1u);
  // A cancelled copy keeps it too.
  DocumentClipboardTesting::gMakeFile = nullptr;
  const auto cancelling = MakeObject<CancellingItem>(a.model);
  InTransaction(a.model, [&] { cancelling->MoveObjectInto(a.group(), 0); });
  cancelling->fArmed = true;
  // One cancelled item fails the whole copy, so items[1] must not reach the clipboard by itself
  // either.
  EXPECT_FALSE(a.controller.Copy({items[1], cancelling}));

  ASSERT_TRUE(DocumentController::CanPaste());
  Objects pasted;
  ASSERT_TRUE(a.controller.DoPaste(pasted));
  ASSERT_EQ(pasted.size(), 1u);
  // 100 is the label of items[0]; a copy that had replaced the content would give 300, the label
  // of items[1].
  EXPECT_EQ(ValueOf(pasted.front()), 100);
}

TEST_F(Clipboard, DamagedClipboardAddsNothing) {
  Document a(Vector2(600, 600));
  a.controller.Copy(a.Add({Rect2(100, 100, 150, 150)}));
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
  } damages[] = {
      {"huge count", {0x7f, 0xff, 0xff, 0xff}},
      {"truncated", {0, 0, 0, 1}},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    const auto file = DocumentClipboardTesting::CurrentFile();
    // Emptied first, or the remainder of the valid copy would still follow the four bytes written
    // here. The seek is needed because the file pointer may stand anywhere.
    file->SetSize(0);
    file->Seek(File::kFromStart, 0);
    file->Write(damage.bytes.data(), damage.bytes.size());
    Objects pasted;
    EXPECT_FALSE(a.controller.DoPaste(pasted));
    EXPECT_TRUE(pasted.empty());
    EXPECT_EQ(TakePosted().size(), 1u);
    // The single child is the original item, so a paste that fails while reading leaves no partial
    // result on the page, and no undo step either.
    EXPECT_EQ(a.Children().size(), 1u);
    EXPECT_FALSE(a.CanUndo());
  }
  // The view's Paste then keeps the selection it had.
  VrmDocumentView view(a.model, nullptr);
  view.Select(a.Children().front());
  // The clipboard still holds the last damaged content, so this paste fails.
  view.PasteAction();
  EXPECT_EQ(view.GetSelection(), a.Children());
  TakePosted();
}

// ---------------------------------------------------------------------------
// The view

TEST(DocumentView, ZoomStepsAndInstanceNumbers) {
  EXPECT_EQ(std::vector<double>(VrmDocumentView::kZoomSteps.begin(), VrmDocumentView::kZoomSteps.end()),
            (std::vector<double>{0.05, 0.12, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32, 40}));
  // 0.1 lies between the steps 0.05 and 0.12; a value is not rounded to its neighbour.
  EXPECT_FALSE(VrmDocumentView::IsZoomStep(0.1));
  const auto model = VrmDocumentUtils::MakeNewDocument(Vector2());
  const auto other = VrmDocumentUtils::MakeNewDocument(Vector2());
  // Held by pointer so that it can be destroyed in the middle of the test, which frees its number
  // while v1 keeps 1.
  auto v0 = std::make_unique<VrmDocumentView>(model, nullptr);
  VrmDocumentView v1(model, nullptr);
  EXPECT_EQ(v0->GetInstanceNumber(), 0u);
  EXPECT_EQ(v1.GetInstanceNumber(), 1u);
  EXPECT_EQ(v1.GetZoomSteps().size(), 18u);
  v0.reset();
  VrmDocumentView again(model, nullptr), elsewhere(other, nullptr);
  // A new view takes the lowest free number of its document: 0 is free again here, and third then
  // gets 2 because 0 and 1 are in use. The other document counts from 0 by itself.
  EXPECT_EQ(again.GetInstanceNumber(), 0u);
  EXPECT_EQ(elsewhere.GetInstanceNumber(), 0u);
  VrmDocumentView third(model, nullptr);
  EXPECT_EQ(third.GetInstanceNumber(), 2u);
}

TEST_F(Clipboard, ViewEditActionsKeepTheSelection) {
  Document a(Vector2(600, 600));
  const Objects items = a.Add({Rect2(100, 100, 150, 150), Rect2(200, 200, 250, 250)});
  VrmDocumentView view(a.model, nullptr);
  EXPECT_FALSE(view.CanCopyAction());
  EXPECT_FALSE(view.CanPasteAction());
  view.Select(items[1]);
  // A group needs two or more objects, and one is selected.
  EXPECT_FALSE(view.CanGroupAction());
  view.CopyAction();
  EXPECT_EQ(view.NumberOfSelectedObjects(), 1u);
  // Paste selects what it pasted.
  ASSERT_TRUE(view.CanPasteAction());
  view.PasteAction();
  ASSERT_EQ(view.NumberOfSelectedObjects(), 1u);
  EXPECT_EQ(view.GetSelection().front(), a.Children().front());
  EXPECT_EQ(RectOf(view.GetSelection().front()), Rect2(220, 220, 270, 270));

  // Group, then Ungroup needs nothing but groups selected.
  view.SelectAllAction();
  // The two original items and the pasted one.
  EXPECT_EQ(view.NumberOfSelectedObjects(), 3u);
  view.GroupAction();
  ASSERT_EQ(view.NumberOfSelectedObjects(), 1u);
  EXPECT_TRUE(view.CanUngroupAction());
  // Select adds to the selection, so the group stays selected beside the new item. That makes two
  // objects, one of them not a group, and Ungroup is no longer possible.
  view.Select(a.Add({Rect2(300, 300, 310, 310)}));
  EXPECT_FALSE(view.CanUngroupAction());

  // Z-order keeps the selection and asks for the moved objects to be drawn again.
  Objects selection;
  // Taken before the reordering, to compare with the list the view hands out for redrawing.
  view.GetSelectedObjects(selection);
  view.BringToFrontAction();
  EXPECT_EQ(view.NumberOfSelectedObjects(), 2u);
  // One entry stands for one request, and it lists both moved objects together.
  ASSERT_EQ(view.GetInvalidatedObjects().size(), 1u);
  EXPECT_EQ(view.GetInvalidatedObjects().front(), selection);

  // Cut leaves nothing selected; Undo brings the objects back.
  view.CutAction();
  EXPECT_EQ(view.NumberOfSelectedObjects(), 0u);
  // The page is empty because the two selected objects, the group and the single item, were its
  // whole content.
  EXPECT_TRUE(a.Children().empty());
  ASSERT_TRUE(view.CanUndoAction());
  view.UndoAction();
  EXPECT_EQ(a.Children().size(), 2u);
  EXPECT_TRUE(view.CanRedoAction());
}

}  // namespace
