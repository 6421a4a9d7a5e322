#pragma once
// Document handles. A handler ties an open document's model to the file it came from
// or goes to, and tells whether the document has unsaved changes: it records the
// model's transaction sequence number at the last open, creation or save, and the
// document is dirty while the number differs, or after a forced dirty (renderers mark
// their document changed at every tick). Each change of the recorded clean state posts
// "manageChangeCounts". The manager keeps the handlers the window layer registers.
//
// Handlers live in shared pointers and, like the manager, on the main thread.
// Releasing a handler destroys its document: what still renders in it is detached.
#include <cstdint>
#include <memory>
#include <vector>

#include "UTFString.h"

class Model;
class DocumentFileHandler;

// What the window layer does for handlers. On this platform the document class manages
// its windows itself, and the default manager does nothing.
class IDocumentWindowManager {
 public:
  virtual ~IDocumentWindowManager() = default;
  virtual void OpenNewWindowFor(const std::shared_ptr<DocumentFileHandler>& handler) = 0;
  virtual void CloseAllWindowsFor(const std::shared_ptr<DocumentFileHandler>& handler) = 0;
  virtual void UpdateWindowTitlesFor(const std::shared_ptr<DocumentFileHandler>& handler) = 0;
  virtual void BringWindowsToFrontFor(const std::shared_ptr<DocumentFileHandler>& handler) = 0;
};

IDocumentWindowManager* GetDocumentWindowManager();

class DocumentFileHandler : public std::enable_shared_from_this<DocumentFileHandler> {
 public:
  enum FileType : uint32_t { kDocument = 0, kGeneralReprojectionDatabase = 1 };

  // Records the clean state and posts "manageChangeCounts".
  DocumentFileHandler(std::shared_ptr<Model> model, FileType type, const UTF8String& name, bool converted);
  // Destroys the document (VrmDocumentUtils::DestroyDocument); what that raises is posted.
  ~DocumentFileHandler();
  DocumentFileHandler(const DocumentFileHandler&) = delete;
  DocumentFileHandler& operator=(const DocumentFileHandler&) = delete;

  std::shared_ptr<Model> GetModel() const { return fModel; }
  const UTF8String& GetFilename() const { return fFilename; }
  // Also asks the window manager to update this handler's window titles
  // (std::bad_weak_ptr for a handler that no shared pointer owns).
  void SetFilename(const UTF8String& name);
  FileType GetFileType() const { return fFileType; }
  void SetFileType(FileType type) { fFileType = type; }
  bool WasConverted() const { return fConverted; }

  // Forced dirty, or the model's sequence number differs from the clean one.
  bool IsDirty() const;
  // Sets the flag and posts "manageChangeCounts", only when it is not yet set.
  void ForceDirty();
  // The model's current sequence number becomes the clean one, the forced flag is
  // cleared, and "manageChangeCounts" is posted.
  void RegisterClean();

  bool CanSave() const { return !fFilename.empty(); }
  bool IsUntitled() const { return fFilename.empty(); }
  bool CanRevert() const { return CanSave() && IsDirty(); }
  // Exchanges model, file name, clean state and file type; each keeps its converted flag.
  void Swap(DocumentFileHandler& other);
  // "Untitled", or the file name without its folder.
  UTF8String GetWindowTitle() const;

 private:
  std::shared_ptr<Model> fModel;
  UTF8String fFilename;
  uint64_t fCleanSequenceNumber = 0;
  bool fForcedDirty = false;
  FileType fFileType;
  bool fConverted;
};

class DocumentFileHandlerManager {
 public:
  // The process-wide manager; it lives to the process's end.
  static DocumentFileHandlerManager* Instance();

  // Appends the handler unless it is registered already.
  void RegisterHandler(const std::shared_ptr<DocumentFileHandler>& handler);
  // Removes that handler; the others keep their order.
  void UnregisterHandler(const std::shared_ptr<DocumentFileHandler>& handler);
  // The first registered handler whose file name has exactly these bytes, or empty.
  std::shared_ptr<DocumentFileHandler> GetHandlerForFile(const UTF8String& name) const;
  // The first registered handler of that very model, or empty.
  std::shared_ptr<DocumentFileHandler> GetHandlerForModel(const std::shared_ptr<Model>& model) const;
  // The registered handler's file name without folder and last extension; "Untitled"
  // without a handler or a name.
  UTF8String GetExportDefaultBaseNameForModel(const std::shared_ptr<Model>& model) const;

 private:
  DocumentFileHandlerManager() = default;

  std::vector<std::shared_ptr<DocumentFileHandler>> fHandlers;
};

namespace VrmDocumentUtils {
// Stops what still renders in a document that is being closed: the model's registered
// rendering objects, with all their descendants, are detached in one transaction,
// which is ended also when an exception passes. Nothing else changes.
void DestroyDocument(const std::shared_ptr<Model>& model);
}  // namespace VrmDocumentUtils
