/*
 * Puts a model's transactions through changes, undo, redo, rollback and nesting, and checks
 * values, child lists, view selection and sequence numbers after them. The fixture builds a
 * document with one item, clears the undo history and counts the notifications posted from then
 * on. Changes are made between BeginTransaction and EndTransaction, directly, through
 * InTransaction or through a guard object. Calls made out of order throw and leave the state
 * alone, while failures inside the transaction work itself end the program. The last test follows
 * notifications from a worker thread to the main one.
 */
#include "ModelTransaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "ModelFixtures.h"
#include "NotificationManager.h"
#include "Platform.h"
#include "Preferences.h"
#include "ThreadStuff.h"
#include "VrmDocument.h"

namespace {

using Objects = std::vector<std::shared_ptr<ModelObject>>;

// A new document with one test item in its enclosing group, and a count of the
// "manageChangeCounts" notifications.
class ModelTransactions : public testing::Test {
 protected:
  // The order matters: old notifications are delivered before the counter is registered, and the
  // count is zeroed last, because building the document and moving the item post some too.
  // Clearing the history keeps the item's move out of the steps that UndoAll counts.
  void SetUp() override {
    Platform::RunMainLoopFor(0);  // what earlier tests left for the main thread
    NotificationManager::Global().Register("manageChangeCounts", this, [this] {
      ++fPosted;
      // Once a notification arrives on another thread, the flag stays false for the rest of the
      // test.
      fPostedOnMainThread = fPostedOnMainThread && is_main_thread();
    });
    fModel = VrmDocumentUtils::MakeNewDocument(Vector2(0, 0));
    fTransactions = fModel->GetTransactionManager();
    fGroup = VrmDocumentUtils::GetEnclosingGroupOf(fModel);
    fItem = MakeObject<TestItem>(fModel);
    InTransaction(fModel, [&] { fItem->MoveObjectInto(fGroup, 0); });
    fTransactions->ClearUndoRedoHistory();
    fPosted = 0;
  }
  // The registered callback holds this fixture's address, so it must go before the fixture does.
  // The preference is shared between tests, and the undo depth test expects to start with 20.
  void TearDown() override {
    NotificationManager::Global().Unregister(this);
    Preferences::Default()->Set<unsigned int>("undoHistorySteps", 20);
  }
  void Change(int value) {
    InTransaction(fModel, [&] { fItem->SetValue(value); });
  }
  // Undoes until nothing is left and returns how many steps that took.
  unsigned UndoAll() {
    unsigned steps = 0;
    for (; fTransactions->CanUndo(); ++steps) fTransactions->Undo();
    return steps;
  }

  std::shared_ptr<Model> fModel;
  std::shared_ptr<ModelTransactionManager> fTransactions;
  std::shared_ptr<ModelObject> fGroup;
  std::shared_ptr<TestItem> fItem;
  int fPosted = 0;
  bool fPostedOnMainThread = true;
};

TEST_F(ModelTransactions, SequenceNumbersFollowChangesUndoRedoAndRollBacks) {
  EXPECT_EQ(MakeModel()->GetTransactionManager()->GetSequenceNumber(), 0u);
  EXPECT_EQ(VrmDocumentUtils::MakeNewDocument(Vector2(0, 0))->GetTransactionManager()->GetSequenceNumber(), 1u);
  // The document made just above posted a notification, which must not enter the total at the end.
  fPosted = 0;

  const uint64_t start = fTransactions->GetSequenceNumber();  // the item's move counted once
  Change(1);
  EXPECT_EQ(fTransactions->GetSequenceNumber(), start + 1);
  fTransactions->Undo();
  EXPECT_EQ(fTransactions->GetSequenceNumber(), start);
  EXPECT_EQ(fItem->fValue, 0);
  fTransactions->Redo();
  EXPECT_EQ(fTransactions->GetSequenceNumber(), start + 1);
  EXPECT_EQ(fItem->fValue, 1);

  // A rolled-back transaction uses up a number and leaves the state's number.
  InTransaction(fModel, [&] {
    fItem->SetValue(2);
    fTransactions->RollBackTransactionAfterEnd();
  });
  EXPECT_EQ(fTransactions->GetSequenceNumber(), start + 1);
  Change(3);
  // The rollback used up start + 2 without any state keeping it, so this change gets start + 3.
  EXPECT_EQ(fTransactions->GetSequenceNumber(), start + 3);
  // A transaction that changes nothing is still a step, and begins by emptying redo.
  fTransactions->Undo();
  EXPECT_TRUE(fTransactions->CanRedo());
  InTransaction(fModel, [&] { EXPECT_FALSE(fTransactions->CanRedo()); });
  EXPECT_EQ(fTransactions->GetSequenceNumber(), start + 4);
  fTransactions->Undo();
  // Undoing the empty step, which had start + 4, leads back to the state it began from, the one
  // numbered start + 1.
  EXPECT_EQ(fTransactions->GetSequenceNumber(), start + 1);
  // One for each of the three changes, the three undos, the redo and the rolled-back transaction:
  // 3 + 3 + 1 + 1 = 8.
  EXPECT_EQ(fPosted, 8);
}

TEST_F(ModelTransactions, NestedTransactionsMakeOneRecordAndPostAtEveryEnd) {
  fTransactions->BeginTransaction();
  fTransactions->BeginTransaction();
  fItem->SetValue(1);
  fTransactions->EndTransaction();
  EXPECT_EQ(fTransactions->GetTransactionDepth(), 1u);
  // The inner end has posted a notification but made no record, which waits for the outermost end.
  EXPECT_FALSE(fTransactions->CanUndo());
  fItem->SetValue(2);
  fTransactions->EndTransaction();
  EXPECT_EQ(fPosted, 2);
  EXPECT_EQ(UndoAll(), 1u);
  EXPECT_EQ(fItem->fValue, 0);
}

TEST_F(ModelTransactions, TheUndoStackIsAsDeepAsThePreferenceSays) {
  for (int i = 1; i <= 21; ++i) Change(i);
  EXPECT_EQ(UndoAll(), 20u);
  EXPECT_EQ(fItem->fValue, 1);  // the first change can no longer be undone

  // Fills the undo stack with 20 records again, so that the next change meets a stack longer than
  // the new limit of 5.
  for (int i = 0; i < 20; ++i) fTransactions->Redo();
  Preferences::Default()->Set<unsigned int>("undoHistorySteps", 5);
  Change(99);  // one record in, one out: the stack keeps its length
  // 20 records, plus the new one, less the oldest, are 20: a lower limit does not cut the stack
  // down to 5.
  EXPECT_EQ(UndoAll(), 20u);

  Preferences::Default()->Set<unsigned int>("undoHistorySteps", 0);
  Change(7);
  // UndoAll had emptied the stack, so the one record that comes in is also the one that goes out.
  // The change itself stays.
  EXPECT_FALSE(fTransactions->CanUndo());
  EXPECT_EQ(fItem->fValue, 7);
}

TEST_F(ModelTransactions, RollBackRestoresDataChildrenAndSelection) {
  RecordingView view(1);
  view.AttachTo(fModel);
  view.fSelection = {fItem};
  Change(1);
  const uint64_t sequence = fTransactions->GetSequenceNumber();
  auto child = MakeObject<TestItem>(fModel);

  fTransactions->BeginTransaction();
  fItem->SetValue(2);
  child->MoveObjectInto(fItem, 0);
  // The selection belongs to the view, not to the model. It comes back from the view snapshot that
  // BeginTransaction took.
  view.fSelection = {child};
  // Has to be called while the transaction is open; outside one it throws.
  fTransactions->RollBackTransactionAfterEnd();
  fTransactions->EndTransaction();

  EXPECT_EQ(fItem->fValue, 1);
  EXPECT_EQ(fItem->Children(), 0u);
  EXPECT_FALSE(child->GetParent());
  EXPECT_EQ(view.fSelection, (Objects{fItem}));
  EXPECT_EQ(fTransactions->GetSequenceNumber(), sequence);
  EXPECT_FALSE(fTransactions->CanRedo());
  // Only Change(1) is left to undo, as the rolled-back transaction made no record.
  EXPECT_EQ(UndoAll(), 1u);
  EXPECT_EQ(fItem->fValue, 0);
  view.DetachFrom(fModel);
}

TEST_F(ModelTransactions, GuardsRollBackTheWholeOuterTransactionUnlessCommitted) {
  {
    ExceptionSafeModelTransaction outer(fModel);
    fItem->SetValue(1);
    {
      ExceptionSafeModelTransaction inner(fModel);
      fItem->SetValue(2);
    }  // left without Commit
    // The commit comes too late: the inner guard has already condemned the whole transaction, so
    // even the value 1 set by the outer one is lost.
    outer.Commit();
  }
  EXPECT_EQ(fItem->fValue, 0);
  EXPECT_FALSE(fTransactions->CanUndo());

  try {
    ExceptionSafeModelTransaction command(fModel);
    fItem->SetValue(3);
    // Unwinding destroys the guard before the handler below runs, so the rollback is over by the
    // time the value is checked.
    throw std::runtime_error("command failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(fItem->fValue, 0);

  {
    ExceptionSafeModelTransaction command(fModel);
    fItem->SetValue(4);
    command.Commit();
  }
  EXPECT_EQ(fItem->fValue, 4);
  EXPECT_TRUE(fTransactions->CanUndo());
  EXPECT_EQ(fTransactions->GetTransactionDepth(), 0u);
}

// The three sides are the old parent's child list, the new parent's child list and the item's own
// parent pointer. They have to be restored together, or the tree would contradict itself.
TEST_F(ModelTransactions, UndoingAMoveBetweenGroupsRestoresAllThreeSides) {
  auto first = ModelObject::CreateObject(fModel, "Group");
  auto second = ModelObject::CreateObject(fModel, "Group");
  InTransaction(fModel, [&] {
    first->MoveObjectInto(fGroup, ModelObject::kAppend);
    second->MoveObjectInto(fGroup, ModelObject::kAppend);
    fItem->MoveObjectInto(first, 0);
  });
  fItem->fNewParents.clear();
  InTransaction(fModel, [&] { fItem->MoveObjectInto(second, 0); });

  fTransactions->Undo();
  EXPECT_EQ(ChildrenOf(first), (Objects{fItem}));
  EXPECT_EQ(second->Children(), 0u);
  EXPECT_EQ(fItem->GetParent(), first);
  // The move told the item of second, and the undo told it of first, once each.
  EXPECT_EQ(fItem->fNewParents, Addresses({second, first}));
  fTransactions->Redo();
  EXPECT_EQ(first->Children(), 0u);
  EXPECT_EQ(ChildrenOf(second), (Objects{fItem}));
  EXPECT_EQ(fItem->GetParent(), second);
}

TEST_F(ModelTransactions, OutOfOrderCallsThrowLogicErrorsAndChangeNothing) {
  // Gives Undo a record to work on, so that inside the transaction it can fail only because one is
  // open.
  Change(1);
  const std::function<void()> inside[] = {
      [&] { fTransactions->Undo(); },
      [&] { fTransactions->Redo(); },
  };
  const std::function<void()> outside[] = {
      [&] { fTransactions->EndTransaction(); },
      [&] { fTransactions->RollBackTransactionAfterEnd(); },
      [&] { fTransactions->Redo(); },  // nothing to redo
      [&] { fItem->SetValue(5); },
  };
  const uint64_t sequence = fTransactions->GetSequenceNumber();
  for (const auto& call : outside) EXPECT_THROW(call(), std::logic_error);
  fTransactions->BeginTransaction();
  for (const auto& call : inside) EXPECT_THROW(call(), std::logic_error);
  fTransactions->EndTransaction();
  fTransactions->Undo();
  fTransactions->Undo();
  EXPECT_THROW(fTransactions->Undo(), std::logic_error);  // nothing left to undo
  EXPECT_EQ(fItem->fValue, 0);
  // The empty transaction took sequence + 1. The first Undo returns to sequence, and the second
  // takes back Change(1) and returns to sequence - 1.
  EXPECT_EQ(fTransactions->GetSequenceNumber(), sequence - 1);
  EXPECT_EQ(fTransactions->GetTransactionDepth(), 0u);
}

// Each row sets up a failure inside the work of one operation; the program ends.
TEST_F(ModelTransactions, FailuresInsideTheWorkOfTransactionsAreFatal) {
  // In this style the child process runs the test again from its start, instead of going on from a
  // fork in the middle of it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RecordingView view(1);
  view.AttachTo(fModel);
  struct Row {
    const char* text;
    std::function<void()> run;
  } rows[] = {
      {"Exception during BeginTransaction not supported: view snapshot failed",
       [&] {
         view.fFailSnapshots = true;
         fTransactions->BeginTransaction();
       }},
      {"Exception during EndTransaction not supported: snapshot failed",
       [&] {
         fTransactions->BeginTransaction();
         fItem->SetValue(1);
         // Set only after SetValue, which takes a snapshot of its own before the change and would
         // throw first, outside EndTransaction.
         fItem->fFailSnapshots = true;
         fTransactions->EndTransaction();
       }},
      {"Exception during Undo not supported: restore failed",
       [&] {
         Change(1);
         fItem->fFailRestores = true;
         fTransactions->Undo();
       }},
      {"Exception during Redo not supported: restore failed",
       [&] {
         Change(1);
         fTransactions->Undo();
         // Set after the Undo, which would otherwise be the operation that fails.
         fItem->fFailRestores = true;
         fTransactions->Redo();
       }},
  };
  // The row runs in a child process, so the failure flags it sets do not reach this process or the
  // rows after it.
  for (const Row& row : rows) EXPECT_EXIT(row.run(), testing::ExitedWithCode(1), row.text) << row.text;
  view.DetachFrom(fModel);
}

// A document built on a worker thread, as a file reader builds one: its notifications
// wait for the main thread's run loop.
TEST_F(ModelTransactions, NotificationsOfAWorkersDocumentArriveOnTheMainThread) {
  std::shared_ptr<Model> built;
  std::thread worker([&] { built = VrmDocumentUtils::MakeNewDocument(Vector2(0, 0)); });
  worker.join();
  // The worker has finished, but its notification is still queued for the main thread.
  EXPECT_EQ(fPosted, 0);
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(fPosted, 1);
  EXPECT_TRUE(fPostedOnMainThread);
  // The model belongs to the worker that built it until this call, so it comes before the model is
  // used here.
  built->HandOverToCurrentThread();
  EXPECT_EQ(built->GetTransactionManager()->GetSequenceNumber(), 1u);
}

}  // namespace
