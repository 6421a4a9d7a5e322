#pragma once
// Transactions of a model, with undo and redo. The outermost transaction records, for
// every object that called PreDirty, its content and its place in the tree before and
// after, and the views' snapshots before and after; closing it puts the record on the
// undo stack. Every end of a transaction, undo and redo posts "manageChangeCounts".
//
// A sequence number names the document state: a new model is at 0, each outermost
// transaction gives the next number, undo and redo go back to their record's numbers.
//
// Calls out of order (an end without a begin, undo or redo with nothing to do or
// inside a transaction, PreDirty with no transaction open) throw std::logic_error
// before anything changes. A failure inside the work of BeginTransaction, of the
// outermost EndTransaction, of Undo or of Redo is fatal (ErrorMessages::FatalErrorExit).
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>

class Model;
class ModelObject;
class ModelViewManagerSnapshot;
class IModelObjectContentSnapshot;
class IModelObjectHierarchySnapshot;

// One outermost transaction; only the manager calls it.
class ModelTransactionRecord {
 public:
  // Takes the manager's sequence number and the views' snapshot as the state before.
  explicit ModelTransactionRecord(const std::shared_ptr<Model>& model);
  std::shared_ptr<Model> GetModel() const;

  // The first call for an object takes its snapshots and announces the change; every
  // call marks it pending.
  void ProcessPreDirty(const std::shared_ptr<ModelObject>& object);
  // Announces the pending objects, takes the after snapshots (a pair that is the same
  // is emptied) and the views' snapshot after.
  void ProcessEndTransaction();
  void Undo();
  void Redo();

  uint64_t GetSequenceNumberBefore() const { return fSequenceNumberBefore; }
  uint64_t GetSequenceNumberAfter() const { return fSequenceNumberAfter; }

 private:
  struct PreAndPostTransactionSnapshots {
    std::shared_ptr<IModelObjectContentSnapshot> contentBefore, contentAfter;
    std::shared_ptr<IModelObjectHierarchySnapshot> hierarchyBefore, hierarchyAfter;
  };
  void Restore(bool before);

  std::weak_ptr<Model> fModel;
  uint64_t fSequenceNumberBefore = 0;
  uint64_t fSequenceNumberAfter = 0;
  std::shared_ptr<ModelViewManagerSnapshot> fViewSnapshotBefore;
  std::shared_ptr<ModelViewManagerSnapshot> fViewSnapshotAfter;
  // Keyed by identity; the keys keep objects that the transaction removed alive for undo.
  std::map<std::shared_ptr<ModelObject>, PreAndPostTransactionSnapshots> fEntries;
  std::set<std::shared_ptr<ModelObject>> fPending;
};

class ModelTransactionManager {
 public:
  explicit ModelTransactionManager(const std::shared_ptr<Model>& model);
  std::shared_ptr<Model> GetModel() const;

  // Always in pairs; they nest, and only the outermost pair makes a record.
  void BeginTransaction();
  void EndTransaction();
  // The open transaction undoes itself when the outermost one ends.
  void RollBackTransactionAfterEnd();
  // What ModelObject::PreDirty calls.
  void ProcessPreDirty(const std::shared_ptr<ModelObject>& object);

  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();
  void ClearRedoHistory();
  void ClearUndoRedoHistory();

  uint64_t GetSequenceNumber() const;
  void RestoreSequenceNumber(uint64_t number);
  // Nesting depth of the open transactions.
  uint32_t GetTransactionDepth() const;

 private:
  void CheckIdle(const char* operation) const;
  void Step(bool undo);

  std::weak_ptr<Model> fModel;
  uint64_t fSequenceNumber = 0;
  uint64_t fNextSequenceNumber = 1;
  bool fRollBack = false;
  uint32_t fDepth = 0;
  std::shared_ptr<ModelTransactionRecord> fCurrentRecord;
  std::deque<std::shared_ptr<ModelTransactionRecord>> fUndo;  // the next to undo at the back
  std::deque<std::shared_ptr<ModelTransactionRecord>> fRedo;  // the next to redo at the front
  // While the outermost end runs its announcements a nested pair joins the ending
  // transaction; while a record is restored no transaction may start.
  bool fEnding = false;
  bool fRestoring = false;
};

// Wraps a command's changes in one transaction and rolls the whole outermost
// transaction back unless Commit was called before the guard is left.
class ExceptionSafeModelTransaction {
 public:
  // std::logic_error for an empty or uninitialised model.
  explicit ExceptionSafeModelTransaction(const std::shared_ptr<Model>& model);
  // Never throws; what ending the transaction raises is posted to the pending errors.
  ~ExceptionSafeModelTransaction();
  ExceptionSafeModelTransaction(const ExceptionSafeModelTransaction&) = delete;
  ExceptionSafeModelTransaction& operator=(const ExceptionSafeModelTransaction&) = delete;

  void Commit() { fCommitted = true; }

 private:
  std::shared_ptr<ModelTransactionManager> fManager;
  bool fCommitted = false;
};
