/*
 * Checks how a document file handler binds a model to a file name, a file type and a dirty state,
 * and how the manager finds handlers again by file or by model. Changes reach the model through
 * transactions, so undo and redo move it away from and back to the state last registered as clean.
 * The manager is one shared instance, which is why the list test unregisters what it registered.
 * The last test watches the model after its handler is destroyed and reads the transaction
 * sequence number to see whether the document was changed.
 */
#include "DocumentFileHandler.h"

#include <gtest/gtest.h>

#include "Platform.h"
#include "RenderingFixtures.h"
#include "VrmDocument.h"

namespace {

// The last argument is the flag that WasConverted reports, here false.
std::shared_ptr<DocumentFileHandler> NewHandler(const std::shared_ptr<Model>& model, const char* name = "") {
  return std::make_shared<DocumentFileHandler>(model, DocumentFileHandler::kDocument, UTF8String(name), false);
}

void ChangeSomething(const std::shared_ptr<Model>& model) {
  // One transaction is one undo step, which the single Undo and Redo in DirtyState count on.
  InTransaction(model, [&] { std::dynamic_pointer_cast<IVrmDocument>(model->GetRootObject())->SetSize({100, 200}); });
}

}  // namespace

TEST(DocumentFileHandler, DirtyState) {
  const auto model = VrmDocumentUtils::MakeNewDocument(Vector2());
  NotificationCounter changes("manageChangeCounts");
  const auto handler = NewHandler(model);
  // The counter was created after the document, so this one notification comes from making the
  // handler.
  EXPECT_EQ(changes.Take(), 1);
  EXPECT_FALSE(handler->IsDirty());
  ChangeSomething(model);
  // Throws away what the transaction posted, so that the count below belongs to RegisterClean
  // alone.
  changes.Take();
  EXPECT_TRUE(handler->IsDirty());
  handler->RegisterClean();
  EXPECT_EQ(changes.Take(), 1);
  EXPECT_FALSE(handler->IsDirty());
  // Undoing back to the clean state is clean again; forcing is dirty without a change.
  model->GetTransactionManager()->Undo();
  // The state before the change was clean at first, but RegisterClean has moved the clean mark to
  // the changed state.
  EXPECT_TRUE(handler->IsDirty());
  model->GetTransactionManager()->Redo();
  EXPECT_FALSE(handler->IsDirty());
  changes.Take();
  handler->ForceDirty();
  handler->ForceDirty();
  // The second call finds the handler already forced dirty and posts nothing.
  EXPECT_EQ(changes.Take(), 1);
  EXPECT_TRUE(handler->IsDirty());
  EXPECT_FALSE(handler->CanRevert());  // untitled
  handler->SetFilename(UTF8String("/x/y/map.vrm3"));
  EXPECT_TRUE(handler->CanRevert());
  handler->RegisterClean();
  EXPECT_FALSE(handler->IsDirty());
}

TEST(DocumentFileHandler, NamesAndSwap) {
  const auto a = NewHandler(MakeModel()), b = NewHandler(MakeModel(), "/x/y/map.vrm3");
  EXPECT_EQ(a->GetWindowTitle().Units(), "Untitled");
  EXPECT_TRUE(a->IsUntitled());
  EXPECT_EQ(b->GetWindowTitle().Units(), "map.vrm3");
  EXPECT_TRUE(b->CanSave());
  const auto modelA = a->GetModel();
  b->SetFileType(DocumentFileHandler::kGeneralReprojectionDatabase);
  b->ForceDirty();
  const DocumentFileHandler converted(MakeModel(), DocumentFileHandler::kDocument, UTF8String(), true);
  // Model, file name, file type and forced dirtiness trade places, so b ends up clean with a's old
  // model.
  a->Swap(*b);
  EXPECT_EQ(b->GetModel(), modelA);
  EXPECT_EQ(a->GetFilename().Units(), "/x/y/map.vrm3");
  EXPECT_EQ(a->GetFileType(), DocumentFileHandler::kGeneralReprojectionDatabase);
  EXPECT_TRUE(a->IsDirty());
  EXPECT_FALSE(b->IsDirty());
  EXPECT_TRUE(converted.WasConverted());
  EXPECT_FALSE(a->WasConverted());
}

TEST(DocumentFileHandlerManager, HandlerList) {
  DocumentFileHandlerManager& manager = *DocumentFileHandlerManager::Instance();
  const auto a = NewHandler(MakeModel(), "/x/y/map.vrm3"), b = NewHandler(MakeModel(), "/x/y/map.vrm3");
  const auto c = NewHandler(MakeModel(), "/z/plain");
  const auto unregistered = MakeModel();
  EXPECT_FALSE(manager.GetHandlerForModel(unregistered));
  EXPECT_EQ(manager.GetExportDefaultBaseNameForModel(unregistered).Units(), "Untitled");
  // The handler a is passed twice but kept once: after a single UnregisterHandler(a) the same path
  // finds b.
  for (const auto& h : {a, b, a, c}) manager.RegisterHandler(h);
  // Both a and b have this path, and the one registered first is found.
  EXPECT_EQ(manager.GetHandlerForFile(UTF8String("/x/y/map.vrm3")), a);
  EXPECT_EQ(manager.GetHandlerForModel(b->GetModel()), b);
  EXPECT_EQ(manager.GetExportDefaultBaseNameForModel(a->GetModel()).Units(), "map");
  EXPECT_EQ(manager.GetExportDefaultBaseNameForModel(c->GetModel()).Units(), "plain");
  manager.UnregisterHandler(a);
  EXPECT_EQ(manager.GetHandlerForFile(UTF8String("/x/y/map.vrm3")), b);
  // By now a has left the list, and removing it again does not disturb b or c.
  manager.UnregisterHandler(a);
  EXPECT_FALSE(manager.GetHandlerForModel(a->GetModel()));
  EXPECT_EQ(manager.GetHandlerForModel(c->GetModel()), c);
  manager.UnregisterHandler(b);
  manager.UnregisterHandler(c);
  EXPECT_FALSE(manager.GetHandlerForFile(UTF8String("/z/plain")));
  const auto untitled = NewHandler(MakeModel());
  manager.RegisterHandler(untitled);
  EXPECT_EQ(manager.GetExportDefaultBaseNameForModel(untitled->GetModel()).Units(), "Untitled");
  manager.UnregisterHandler(untitled);
}

TEST(DocumentFileHandler, DestroyingDetachesOnlyWhatStillRenders) {
  const auto model = VrmDocumentUtils::MakeNewDocument(Vector2());
  const auto group = VrmDocumentUtils::GetEnclosingGroupOf(model);
  const auto rendering = MakeObject<RenderingItem>(model), finished = MakeObject<RenderingItem>(model);
  const auto child = MakeObject<TestItem>(model);
  InTransaction(model, [&] {
    rendering->MoveObjectInto(group, ModelObject::kAppend);
    finished->MoveObjectInto(group, ModelObject::kAppend);
    child->MoveObjectInto(rendering, ModelObject::kAppend);
  });
  rendering->Start();
  finished->Start();
  finished->Stop();
  const auto transactions = model->GetTransactionManager();
  const uint64_t before = transactions->GetSequenceNumber();

  auto handler = NewHandler(model);
  // Dropping the pointer destroys the handler here, so the checks below see what its destructor
  // did to the document.
  handler.reset();
  EXPECT_EQ(transactions->GetSequenceNumber(), before + 1);  // one transaction
  EXPECT_FALSE(rendering->GetParent());
  // The child was never started, yet it loses its parent when the item above it is detached.
  EXPECT_FALSE(child->GetParent());
  EXPECT_FALSE(rendering->fRendering);  // it stopped when it was detached
  EXPECT_EQ(finished->GetParent(), group);
  EXPECT_FALSE(ThreadRenderedObjectManager::Instance()->ModelHasRegisteredObjects(model));

  // With nothing rendering, the document is not changed at all.
  handler = NewHandler(model);
  handler.reset();
  EXPECT_EQ(transactions->GetSequenceNumber(), before + 1);
  Platform::RunMainLoopFor(0);
}
