// Document handles, their dirty state and the handler list.
#include "DocumentFileHandler.h"

#include <algorithm>

#include "File.h"
#include "Model.h"
#include "ModelTransaction.h"
#include "NotificationManager.h"
#include "PostedFailures.h"
#include "VrmDocument.h"

namespace {

// Tells whether an open document has unsaved changes by comparing its model's transaction sequence
// number with the one recorded when it was last clean, so edits need not report to the handler.
// Shared pointers own the handlers and the manager's list is one such owner. The last release runs
// the destructor, which finds the document's renderers through a function kept in a static slot
// and detaches them inside one transaction. Window work goes through a manager object whose
// methods here do nothing.
class NoWindowManager : public IDocumentWindowManager {
 public:
  void OpenNewWindowFor(const std::shared_ptr<DocumentFileHandler>&) override {}
  void CloseAllWindowsFor(const std::shared_ptr<DocumentFileHandler>&) override {}
  void UpdateWindowTitlesFor(const std::shared_ptr<DocumentFileHandler>&) override {}
  void BringWindowsToFrontFor(const std::shared_ptr<DocumentFileHandler>&) override {}
};

void PostManageChangeCounts() { NotificationManager::Global().Notify("manageChangeCounts"); }

// A null model, or one without a transaction manager, counts as number 0. A handler that is clean
// at 0 is then dirty only after ForceDirty.
uint64_t SequenceNumberOf(const std::shared_ptr<Model>& model) {
  const auto transactions = model ? model->GetTransactionManager() : nullptr;
  return transactions ? transactions->GetSequenceNumber() : 0;
}

const UTF8String kUntitled("Untitled");

}  // namespace

IDocumentWindowManager* GetDocumentWindowManager() {
  static NoWindowManager manager;
  return &manager;
}

// ---------------------------------------------------------------------------
// The handler

DocumentFileHandler::DocumentFileHandler(std::shared_ptr<Model> model, FileType type, const UTF8String& name,
                                         bool converted)
    : fModel(std::move(model)), fFilename(name), fFileType(type), fConverted(converted) {
  // The clean number starts at 0, so without this call a model already at 7 would be dirty from
  // the moment its handler is made.
  RegisterClean();
}

DocumentFileHandler::~DocumentFileHandler() {
  // An exception that left a destructor would end the program, so failures are posted instead. The
  // model destroyed is the one held now, which after a Swap is the other handler's former one.
  ErrorMessages::Pending::PostFailuresOf([this] { VrmDocumentUtils::DestroyDocument(fModel); });
}

void DocumentFileHandler::SetFilename(const UTF8String& name) {
  fFilename = name;
  GetDocumentWindowManager()->UpdateWindowTitlesFor(shared_from_this());
}

// A lower number counts as a difference too: clean at 12, the document is dirty at 13 and at 11,
// and clean again if the number returns to 12.
bool DocumentFileHandler::IsDirty() const { return fForcedDirty || SequenceNumberOf(fModel) != fCleanSequenceNumber; }

void DocumentFileHandler::ForceDirty() {
  if (fForcedDirty) return;
  fForcedDirty = true;
  PostManageChangeCounts();
}

void DocumentFileHandler::RegisterClean() {
  // Both fields are set before the notification goes out, so that an observer calling IsDirty gets
  // the new answer.
  fCleanSequenceNumber = SequenceNumberOf(fModel);
  fForcedDirty = false;
  PostManageChangeCounts();
}

// The clean number and forced flag travel with their model, because a number recorded for one
// model means nothing for another. Nothing is posted here.
void DocumentFileHandler::Swap(DocumentFileHandler& other) {
  std::swap(fModel, other.fModel);
  std::swap(fFilename, other.fFilename);
  std::swap(fCleanSequenceNumber, other.fCleanSequenceNumber);
  std::swap(fForcedDirty, other.fForcedDirty);
  std::swap(fFileType, other.fFileType);
}

UTF8String DocumentFileHandler::GetWindowTitle() const {
  return fFilename.empty() ? kUntitled : File::NameWithoutPath(fFilename);
}

// ---------------------------------------------------------------------------
// The manager

DocumentFileHandlerManager* DocumentFileHandlerManager::Instance() {
  static auto* manager = new DocumentFileHandlerManager;  // its handlers' documents are never torn down at exit
  return manager;
}

void DocumentFileHandlerManager::RegisterHandler(const std::shared_ptr<DocumentFileHandler>& handler) {
  // Handlers are compared by pointer, so two different handlers of the same file can both be
  // listed.
  if (std::find(fHandlers.begin(), fHandlers.end(), handler) == fHandlers.end()) fHandlers.push_back(handler);
}

void DocumentFileHandlerManager::UnregisterHandler(const std::shared_ptr<DocumentFileHandler>& handler) {
  const auto it = std::find(fHandlers.begin(), fHandlers.end(), handler);
  if (it != fHandlers.end()) fHandlers.erase(it);
}

// An empty name finds the first untitled handler. Paths are not normalised, so two spellings of
// one path do not match.
std::shared_ptr<DocumentFileHandler> DocumentFileHandlerManager::GetHandlerForFile(const UTF8String& name) const {
  for (const auto& handler : fHandlers)
    if (handler->GetFilename().Units() == name.Units()) return handler;
  return nullptr;
}

std::shared_ptr<DocumentFileHandler> DocumentFileHandlerManager::GetHandlerForModel(
    const std::shared_ptr<Model>& model) const {
  for (const auto& handler : fHandlers)
    if (handler->GetModel() == model) return handler;
  return nullptr;
}

void DocumentFileHandlerManager::ReleaseAllHandlers() {
  std::vector<std::shared_ptr<DocumentFileHandler>> handlers;
  // The list is emptied before any handler is released, so code that runs during a teardown and
  // asks the manager finds no half-destroyed handlers.
  handlers.swap(fHandlers);
  handlers.clear();
}

UTF8String DocumentFileHandlerManager::GetExportDefaultBaseNameForModel(const std::shared_ptr<Model>& model) const {
  const std::shared_ptr<DocumentFileHandler> handler = GetHandlerForModel(model);
  if (!handler || handler->GetFilename().empty()) return kUntitled;
  return File::RemoveExtension(File::NameWithoutPath(handler->GetFilename()));
}

// ---------------------------------------------------------------------------
// Tearing a document down

namespace VrmDocumentUtils {

namespace {

RenderingObjectsOfModel& RenderingObjectsSlot() {
  // Being local to the function, the slot is built on first use, so it can be filled even while
  // other static objects are still being initialised.
  static RenderingObjectsOfModel slot;
  return slot;
}

}  // namespace

void SetRenderingObjectsOfModel(RenderingObjectsOfModel objects) { RenderingObjectsSlot() = std::move(objects); }

void DestroyDocument(const std::shared_ptr<Model>& model) {
  if (!model) return;
  const RenderingObjectsOfModel& rendering = RenderingObjectsSlot();
  if (!rendering) return;
  const std::vector<std::shared_ptr<ModelObject>> objects = rendering(model);
  if (objects.empty()) return;
  const std::shared_ptr<ModelTransactionManager> transactions = model->GetTransactionManager();
  if (!transactions) return;
  transactions->BeginTransaction();
  try {
    OrphanObjectsAndChildren(objects);
  } catch (...) {
    // The transaction is closed before the exception goes on, so that begin and end stay paired.
    // When the handler's destructor is the caller, the exception is then posted.
    transactions->EndTransaction();
    throw;
  }
  transactions->EndTransaction();
}

}  // namespace VrmDocumentUtils
