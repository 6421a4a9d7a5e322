/*
 * Exercises the object tree of a model: moving objects within and between parents, refusing bad
 * moves, making objects by class identifier, and taking and restoring snapshots. Moves and value
 * changes run inside a transaction, while the snapshot restores are called directly. The test
 * items record in fNewParents which parents they were told of, and the tests compare that record
 * with the child lists and parent pointers. The last test covers what a model itself requires: a
 * shared owner, and use on the thread that owns it.
 */
#include "Model.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "ModelFixtures.h"
#include "ScopedEnv.h"
#include "VrmDocument.h"

namespace {

using Objects = std::vector<std::shared_ptr<ModelObject>>;

// A parent with the children a, b and c, in that order. The records of the building moves are
// cleared, so fNewParents holds just what a test itself causes.
struct Tree {
  std::shared_ptr<Model> model = MakeModel();
  std::shared_ptr<TestItem> parent = MakeObject<TestItem>(model);
  std::shared_ptr<TestItem> a = MakeObject<TestItem>(model), b = MakeObject<TestItem>(model),
                            c = MakeObject<TestItem>(model);
  Tree() {
    InTransaction(model, [&] {
      for (auto& child : {a, b, c}) child->MoveObjectInto(parent, ModelObject::kAppend);
    });
    for (auto& child : {a, b, c}) child->fNewParents.clear();
  }
};

// The index names a gap in the child list as it stands before the object is taken out. In ABC, gap
// 2 lies between B and C, so A moved to 2 gives BAC, where A ends at index 1. Gap 1 lies right
// behind A itself and leaves ABC.
TEST(ModelObject, MovesWithinOneParentNameThePositionBeforeTheMove) {
  struct Row {
    char moved;
    unsigned index;
    const char* order;
  } rows[] = {{'A', 2, "BAC"}, {'A', 1, "ABC"}, {'C', 0, "CAB"}, {'A', ModelObject::kAppend, "BCA"}};
  for (const Row& row : rows) {
    // A fresh tree for each row, so that no row starts from the order another one left.
    Tree tree;
    const std::shared_ptr<TestItem> moved = row.moved == 'A' ? tree.a : tree.c;
    InTransaction(tree.model, [&] { moved->MoveObjectInto(tree.parent, row.index); });
    std::string order;
    for (const auto& child : ChildrenOf(tree.parent))
      order += child == tree.a ? 'A' : child == tree.b ? 'B' : 'C';
    EXPECT_EQ(order, row.order) << row.moved << " to " << row.index;
    // The parent stays the same, so the object is not told of a new one.
    EXPECT_TRUE(moved->fNewParents.empty());
    EXPECT_EQ(moved->GetParent(), tree.parent);
  }
}

TEST(ModelObject, MovesBetweenParentsInsertAtTheClampedIndexAndTellTheObject) {
  Tree tree;
  auto other = MakeObject<TestItem>(tree.model);
  auto x = MakeObject<TestItem>(tree.model), y = MakeObject<TestItem>(tree.model);
  InTransaction(tree.model, [&] {
    x->MoveObjectInto(other, 0);
    y->MoveObjectInto(other, 0);
    // The list is y, x at this point, because y was put in front of x. Index 7 is cut to 2, giving
    // y, x, a, and b then goes in front of them all.
    tree.a->MoveObjectInto(other, 7);  // two children: appends
    tree.b->MoveObjectInto(other, 0);
  });
  EXPECT_EQ(ChildrenOf(other), (Objects{tree.b, y, x, tree.a}));
  EXPECT_EQ(ChildrenOf(tree.parent), (Objects{tree.c}));
  EXPECT_EQ(tree.a->GetParent(), other);
  EXPECT_EQ(tree.a->fNewParents, Addresses({other}));

  // An orphan moved into an empty parent: nothing happens, not even a transaction is needed.
  auto orphan = MakeObject<TestItem>(tree.model);
  orphan->MoveObjectInto(nullptr, 3);
  EXPECT_TRUE(orphan->fNewParents.empty());
  // Detaching tells the object of an empty parent.
  InTransaction(tree.model, [&] { tree.a->MoveObjectInto(nullptr, ModelObject::kAppend); });
  EXPECT_EQ(tree.a->fNewParents, Addresses({other, nullptr}));
  EXPECT_FALSE(tree.a->GetParent());
  EXPECT_EQ(ChildrenOf(other), (Objects{tree.b, y, x}));
}

TEST(ModelObject, RefusedCallsLeaveTheTreeAsItWas) {
  Tree tree;
  auto grandchild = MakeObject<TestItem>(tree.model);
  InTransaction(tree.model, [&] { grandchild->MoveObjectInto(tree.a, 0); });
  const auto transactions = tree.model->GetTransactionManager();
  const uint64_t sequence = transactions->GetSequenceNumber();

  // No transaction open.
  EXPECT_THROW(tree.a->SetValue(5), std::logic_error);
  EXPECT_THROW(tree.a->MoveObjectInto(tree.b, 0), std::logic_error);
  // This move would change only the order under the same parent, and it needs an open transaction
  // all the same.
  EXPECT_THROW(tree.a->MoveObjectInto(tree.parent, 2), std::logic_error);
  // Cycles, inside a transaction.
  InTransaction(tree.model, [&] {
    EXPECT_THROW(tree.a->MoveObjectInto(tree.a, 0), std::logic_error);
    // The grandchild sits below a, which sits below parent, so this move would close a loop
    // through two levels.
    EXPECT_THROW(tree.parent->MoveObjectInto(grandchild, 0), std::logic_error);
    // The only child of a is at index 0, so 1 is the first index out of range.
    EXPECT_THROW(tree.a->GetChild(1), std::out_of_range);
    // The new parent's announcement fails after the old parent's succeeded.
    tree.b->fFailSnapshots = true;
    // The checks after the transaction find a still first under its old parent, so a failed
    // announcement must come before either child list is touched.
    EXPECT_THROW(tree.a->MoveObjectInto(tree.b, 0), std::runtime_error);
    // Switched off before the transaction ends, since a snapshot that fails during EndTransaction
    // ends the program.
    tree.b->fFailSnapshots = false;
  });
  // An object that no shared pointer owns.
  TestItem loose;
  EXPECT_THROW(loose.MoveObjectInto(tree.parent, 0), std::bad_weak_ptr);

  EXPECT_EQ(tree.a->fValue, 0);
  EXPECT_EQ(ChildrenOf(tree.parent), (Objects{tree.a, tree.b, tree.c}));
  EXPECT_EQ(ChildrenOf(tree.a), (Objects{grandchild}));
  EXPECT_EQ(tree.parent->GetParent(), nullptr);
  EXPECT_TRUE(tree.a->fNewParents.empty());
  // Only the transaction around the refused moves counted.
  EXPECT_EQ(transactions->GetSequenceNumber(), sequence + 1);
}

TEST(ModelObject, RegistryMakesObjectsByIdentifier) {
  auto model = MakeModel();
  // An item constructed directly, not through CreateObject, has not been given a class identifier.
  EXPECT_EQ(TestItem().GetClassID().Units(), "NotInitd");
  EXPECT_EQ(ModelObject::CreateObject(model, "Document")->GetClassID().Units(), "Document");
  EXPECT_EQ(ModelObject::CreateObject(model, "Document")->GetModel(), model);

  struct First : TestItem {};
  struct Second : TestItem {};
  ModelObject::RegisterModelObjectClass("ModelTestLaterWins", [](std::shared_ptr<Model> m) {
    return ModelObject::PrivateConstruct<First>(m, "ModelTestLaterWins");
  });
  ModelObject::RegisterModelObjectClass("ModelTestLaterWins", [](std::shared_ptr<Model> m) {
    return ModelObject::PrivateConstruct<Second>(m, "ModelTestLaterWins");
  });
  const auto made = ModelObject::CreateObject(model, "ModelTestLaterWins");
  // First and Second are unrelated siblings, so this cast gives null if the earlier registration
  // is still in use.
  EXPECT_TRUE(std::dynamic_pointer_cast<Second>(made));
  EXPECT_EQ(made->GetClassID().Units(), "ModelTestLaterWins");

  EXPECT_EQ(ModelObject::CreateObject(model, "NoSuchClass"), nullptr);
  EXPECT_FALSE(ModelObject::IsClassRegistered("NoSuchClass"));
  EXPECT_TRUE(ModelObject::IsClassRegistered("Group"));
}

TEST(ModelObject, SnapshotsCompareAndRestore) {
  Tree tree;
  const auto first = tree.a->GetContentSnapshot();
  EXPECT_TRUE(first->IsSameAs(tree.a->GetContentSnapshot()));
  InTransaction(tree.model, [&] { tree.a->SetValue(9); });
  EXPECT_FALSE(first->IsSameAs(tree.a->GetContentSnapshot()));
  // Restoring needs no open transaction, unlike SetValue.
  tree.a->RestoreContentSnapshot(first);
  EXPECT_EQ(tree.a->fValue, 0);

  // A hierarchy restore with the same parent calls no hook, even when the children differ.
  const auto hierarchy = tree.parent->GetHierarchySnapshot();
  InTransaction(tree.model, [&] { tree.c->MoveObjectInto(tree.parent, 0); });
  EXPECT_FALSE(hierarchy->IsSameAs(tree.parent->GetHierarchySnapshot()));
  tree.parent->RestoreHierarchySnapshot(hierarchy);
  EXPECT_EQ(ChildrenOf(tree.parent), (Objects{tree.a, tree.b, tree.c}));
  EXPECT_TRUE(tree.parent->fNewParents.empty());
  // One with another parent tells the object.
  const auto placed = tree.b->GetHierarchySnapshot();
  auto holder = MakeObject<TestItem>(tree.model);
  InTransaction(tree.model, [&] { tree.b->MoveObjectInto(holder, 0); });
  tree.b->RestoreHierarchySnapshot(placed);
  EXPECT_EQ(tree.b->GetParent(), tree.parent);
  // The holder comes from the move, and tree.parent from the restore.
  EXPECT_EQ(tree.b->fNewParents, Addresses({holder, tree.parent}));

  // 42 is a marker: a search that fails must leave the index as it was.
  unsigned index = 42;
  EXPECT_FALSE(tree.parent->FindChild(holder, &index));
  EXPECT_EQ(index, 42u);
  // The old parent's side is its own to restore: b's restore left it as it was.
  EXPECT_FALSE(tree.parent->FindChild(tree.b, &index));
  EXPECT_TRUE(tree.parent->FindChild(tree.c, &index));
  // Without b the list is a, c, so c has moved up from 2 to 1.
  EXPECT_EQ(index, 1u);
}

TEST(Model, OwnershipInterfacesAndTheOwningThread) {
  Model unowned;
  // Initialize needs a shared pointer to the model, and a model on the stack has none. It fails
  // before a transaction manager is set.
  EXPECT_THROW(unowned.Initialize(), std::bad_weak_ptr);
  EXPECT_FALSE(unowned.GetTransactionManager());

  auto model = MakeModel();
  std::shared_ptr<ModelObject> document = ModelObject::CreateObject(model, "Document");
  const auto asDocument = QueryInterface<IVrmDocument>(document);
  ASSERT_TRUE(asDocument);
  // The two owners are document and asDocument: the interface pointer shares ownership with the
  // object it came from.
  EXPECT_EQ(document.use_count(), 2);
  EXPECT_FALSE(QueryInterface<IVrmPageItem>(document));
  EXPECT_FALSE(QueryInterface<IVrmDocument>(std::shared_ptr<ModelObject>()));

  // A model built on a worker belongs to it until the main thread takes it over.
  std::shared_ptr<Model> built;
  bool ownedThere = false;
  std::thread worker([&] {
    built = VrmDocumentUtils::MakeNewDocument(Vector2(0, 0));
    ownedThere = built->IsOnOwningThread();
  });
  // After the join, the worker's writes to built and ownedThere can be read here without a race.
  worker.join();
  EXPECT_TRUE(ownedThere);
  EXPECT_FALSE(built->IsOnOwningThread());
  // Has the failed assertion answered with Skip, so that CheckOwningThread reports to the captured
  // stderr and the test goes on.
  ScopedEnv skip("VARMOLT_ASSERTION_ANSWER", "Skip");
  testing::internal::CaptureStderr();
  built->CheckOwningThread();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Assertion failed: 'IsOnOwningThread()'"), std::string::npos);
  built->HandOverToCurrentThread();
  EXPECT_TRUE(built->IsOnOwningThread());
}

}  // namespace
