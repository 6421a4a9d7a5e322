#include "ModelTransaction.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "ErrorMessages.h"
#include "Formatting.h"
#include "Model.h"
#include "ModelObserver.h"
#include "NotificationManager.h"
#include "Preferences.h"

namespace {

// Runs fn; whatever escapes it ends the program with the text, its ^1 replaced by the
// exception's display text.
template <class Fn>
void FatalOnFailure(const char* text, Fn&& fn) {
  UTF8String reason;
  try {
    fn();
    return;
  } catch (const std::exception& e) {
    reason = ErrorMessages::StringFromException(e);
  } catch (...) {
    reason = UTF8String("Unknown exception");
  }
  ErrorMessages::FatalErrorExit(Formatting::Substitute(UTF8String(text), reason));
}

void PostManageChangeCounts() { NotificationManager::Global().Notify("manageChangeCounts"); }

std::shared_ptr<ModelObserverManager> ObserversOf(const std::weak_ptr<Model>& model) {
  const std::shared_ptr<Model> m = model.lock();
  return m ? m->GetObserverManager() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

ModelTransactionRecord::ModelTransactionRecord(const std::shared_ptr<Model>& model) : fModel(model) {
  if (!model || !model->GetTransactionManager())
    throw std::logic_error("ModelTransactionRecord: the model is empty or not initialised");
  fSequenceNumberBefore = model->GetTransactionManager()->GetSequenceNumber();
  fViewSnapshotBefore = model->GetViewManager()->GetSnapshot();
}

std::shared_ptr<Model> ModelTransactionRecord::GetModel() const { return fModel.lock(); }

void ModelTransactionRecord::ProcessPreDirty(const std::shared_ptr<ModelObject>& object) {
  if (!fEntries.count(object)) {
    // A failing snapshot makes no entry and reaches the caller of PreDirty.
    PreAndPostTransactionSnapshots entry;
    entry.contentBefore = object->GetContentSnapshot();
    entry.hierarchyBefore = object->GetHierarchySnapshot();
    fEntries.emplace(object, std::move(entry));
    if (const auto observers = ObserversOf(fModel)) {
      observers->NotifyModelToModelObserversObjectPreChange(object);
      observers->NotifyModelToViewObserversObjectPreChange(object);
    }
  }
  fPending.insert(object);
}

void ModelTransactionRecord::ProcessEndTransaction() {
  const std::shared_ptr<Model> model = fModel.lock();
  const auto observers = model ? model->GetObserverManager() : nullptr;
  // An observer may announce further objects, which are then announced in turn.
  while (!fPending.empty()) {
    const std::shared_ptr<ModelObject> object = *fPending.begin();
    if (observers) observers->NotifyModelToModelObserversObjectPostChange(object);
    fPending.erase(object);
  }
  for (auto& [object, entry] : fEntries) {
    entry.contentAfter = object->GetContentSnapshot();
    if (entry.contentBefore && entry.contentBefore->IsSameAs(entry.contentAfter)) {
      entry.contentBefore.reset();
      entry.contentAfter.reset();
    }
    entry.hierarchyAfter = object->GetHierarchySnapshot();
    if (entry.hierarchyBefore && entry.hierarchyBefore->IsSameAs(entry.hierarchyAfter)) {
      entry.hierarchyBefore.reset();
      entry.hierarchyAfter.reset();
    }
    if (observers) observers->NotifyModelToViewObserversObjectPostChange(object);
  }
  if (model) {
    fViewSnapshotAfter = model->GetViewManager()->GetSnapshot();
    fSequenceNumberAfter = model->GetTransactionManager()->GetSequenceNumber();
  }
}

void ModelTransactionRecord::Restore(bool before) {
  const std::shared_ptr<Model> model = fModel.lock();
  const auto observers = model ? model->GetObserverManager() : nullptr;
  const auto views = model ? model->GetViewManager() : nullptr;
  const std::shared_ptr<ModelViewManagerSnapshot>& viewSnapshot = before ? fViewSnapshotBefore : fViewSnapshotAfter;
  if (views) views->ModelWillChangeRestoreSnapshot(viewSnapshot);
  for (const auto& [object, entry] : fEntries) {
    if (observers) observers->NotifyModelToViewObserversObjectPreChange(object);
    const auto& content = before ? entry.contentBefore : entry.contentAfter;
    if (content) object->RestoreContentSnapshot(content);
    const auto& hierarchy = before ? entry.hierarchyBefore : entry.hierarchyAfter;
    if (hierarchy) object->RestoreHierarchySnapshot(hierarchy);
    if (observers) observers->NotifyModelToViewObserversObjectPostChange(object);
  }
  if (views) views->ModelHasChangedRestoreSnapshot(viewSnapshot);
  if (model) model->GetTransactionManager()->RestoreSequenceNumber(before ? fSequenceNumberBefore : fSequenceNumberAfter);
}

void ModelTransactionRecord::Undo() { Restore(true); }
void ModelTransactionRecord::Redo() { Restore(false); }

// ---------------------------------------------------------------------------
// The manager

ModelTransactionManager::ModelTransactionManager(const std::shared_ptr<Model>& model) : fModel(model) {}

std::shared_ptr<Model> ModelTransactionManager::GetModel() const { return fModel.lock(); }

void ModelTransactionManager::BeginTransaction() {
  CheckOwningThreadOf(fModel);
  if (fRestoring) throw std::logic_error("ModelTransactionManager::BeginTransaction while undo or redo runs");
  const std::shared_ptr<Model> model = fModel.lock();
  if (!model) throw std::logic_error("ModelTransactionManager::BeginTransaction: the model is gone");
  if (fDepth++ > 0 || fEnding) return;  // joins the open transaction
  FatalOnFailure("Exception during BeginTransaction not supported: ^1", [&] {
    fRollBack = false;
    fCurrentRecord = std::make_shared<ModelTransactionRecord>(model);
    fRedo.clear();
  });
}

void ModelTransactionManager::EndTransaction() {
  CheckOwningThreadOf(fModel);
  if (fDepth == 0) throw std::logic_error("ModelTransactionManager::EndTransaction without BeginTransaction");
  if (--fDepth == 0 && !fEnding) {
    FatalOnFailure("Exception during EndTransaction not supported: ^1", [&] {
      fSequenceNumber = fNextSequenceNumber++;
      const std::shared_ptr<ModelTransactionRecord> record = fCurrentRecord;
      fEnding = true;
      record->ProcessEndTransaction();
      fEnding = false;
      fCurrentRecord.reset();
      if (fRollBack) {
        fRestoring = true;
        record->Undo();
        fRestoring = false;
        fRedo.clear();
      } else {
        // One record leaves per end, so a lowered depth shortens the stack no further.
        fUndo.push_back(record);
        if (fUndo.size() > VrmPrefs::GetUndoSteps()) fUndo.pop_front();
      }
    });
  }
  PostManageChangeCounts();
}

void ModelTransactionManager::RollBackTransactionAfterEnd() {
  CheckOwningThreadOf(fModel);
  if (!fCurrentRecord) throw std::logic_error("ModelTransactionManager::RollBackTransactionAfterEnd outside a transaction");
  fRollBack = true;
}

void ModelTransactionManager::ProcessPreDirty(const std::shared_ptr<ModelObject>& object) {
  CheckOwningThreadOf(fModel);
  if (!fCurrentRecord) throw std::logic_error("ModelObject::PreDirty with no open transaction");
  fCurrentRecord->ProcessPreDirty(object);
}

bool ModelTransactionManager::CanUndo() const { return !fUndo.empty(); }
bool ModelTransactionManager::CanRedo() const { return !fRedo.empty(); }

void ModelTransactionManager::CheckIdle(const char* operation) const {
  if (fDepth > 0 || fCurrentRecord || fRestoring)
    throw std::logic_error(std::string("ModelTransactionManager::") + operation + " inside a transaction");
}

void ModelTransactionManager::Undo() { Step(true); }
void ModelTransactionManager::Redo() { Step(false); }

// Undo takes the record at the back of the undo stack to the front of the redo stack;
// redo takes it back, without trimming the undo stack.
void ModelTransactionManager::Step(bool undo) {
  CheckOwningThreadOf(fModel);
  CheckIdle(undo ? "Undo" : "Redo");
  if (undo ? fUndo.empty() : fRedo.empty())
    throw std::logic_error(undo ? "ModelTransactionManager::Undo with nothing to undo"
                                : "ModelTransactionManager::Redo with nothing to redo");
  FatalOnFailure(undo ? "Exception during Undo not supported: ^1" : "Exception during Redo not supported: ^1", [&] {
    const std::shared_ptr<ModelTransactionRecord> record = undo ? fUndo.back() : fRedo.front();
    fRestoring = true;
    if (undo)
      record->Undo();
    else
      record->Redo();
    fRestoring = false;
    if (undo) {
      fRedo.push_front(record);
      fUndo.pop_back();
    } else {
      fUndo.push_back(record);
      fRedo.pop_front();
    }
  });
  PostManageChangeCounts();
}

void ModelTransactionManager::ClearRedoHistory() { fRedo.clear(); }

void ModelTransactionManager::ClearUndoRedoHistory() {
  fUndo.clear();
  fRedo.clear();
}

uint64_t ModelTransactionManager::GetSequenceNumber() const { return fSequenceNumber; }
void ModelTransactionManager::RestoreSequenceNumber(uint64_t number) { fSequenceNumber = number; }
uint32_t ModelTransactionManager::GetTransactionDepth() const { return fDepth; }

// ---------------------------------------------------------------------------
// The guard

ExceptionSafeModelTransaction::ExceptionSafeModelTransaction(const std::shared_ptr<Model>& model)
    : fManager(model ? model->GetTransactionManager() : nullptr) {
  if (!fManager) throw std::logic_error("ExceptionSafeModelTransaction: the model is empty or not initialised");
  fManager->BeginTransaction();
}

ExceptionSafeModelTransaction::~ExceptionSafeModelTransaction() {
  auto posted = [](auto&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      ErrorMessages::Pending::PostException(e);
    } catch (...) {
      ErrorMessages::Pending::PostUnknownException();
    }
  };
  if (!fCommitted) posted([&] { fManager->RollBackTransactionAfterEnd(); });
  posted([&] { fManager->EndTransaction(); });
}
