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
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "UTFString.h"

class Model;
class ModelObject;
class DocumentFileHandler;
class PreferenceStore;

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

  // Saving (type 0 a document, type 1 a general reprojection database; another type
  // throws "Unknown file type" before anything is written). The entry each adds to the
  // persist history goes into the file only. On failure name, type, clean state and
  // the model's history stay as they were.
  // "Can't save untitled document." without a file name.
  void Save();
  // Takes over the name written and the type; adds the name to the recent files.
  void SaveAs(const UTF8String& name, FileType type);
  // Leaves the handler as it is; adds the name to the recent files.
  void SaveACopy(const UTF8String& name, FileType type);
  // Writes the model at name through a temporary beside it, renamed over it once
  // complete. The writer's errors pass; a failure it reported (and posted) throws
  // cancel_exception. The file at name is then untouched.
  void SaveInto(const UTF8String& name, FileType type);
  // Reopens the file and takes its document over; nothing changes when it cannot be read.
  void Revert();

  // Save when the handler has a name, else RunSaveAsUI.
  void RunSaveUI();
  // The document class of the window layer runs these; they do nothing here.
  void RunSaveAsUI() {}
  void RunSaveACopyUI() {}
  void RunRevertUI() {}
  // Exports the document as a general reprojection database through the save panel,
  // or explains in an alert what such a document needs.
  void RunExportDatabaseUI();
  void RunPlatformExportDatabaseUI();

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

  // The kinds of file that handlers read, and may write, besides this version's
  // documents, each registered by the code that knows it. Open asks each at its fixed
  // place, so the order of registration does not matter; a kind not registered is
  // never recognised.
  enum FileKindKey : uint32_t { kDatabaseKind = 0, kPreviousVersionKind = 1 };
  struct FileKind {
    FileKindKey key = kDatabaseKind;
    // Whether the file's content is of this kind; the file layer's error when it cannot be opened.
    std::function<bool(const UTF8String& name)> canRead;
    // The document of a file of this kind; empty, or an error, when it cannot be read.
    std::function<std::shared_ptr<Model>(const UTF8String& name)> load;
    // Writes the document in this kind; true when completed (empty for a kind only read).
    std::function<bool(const std::shared_ptr<Model>& model, const UTF8String& name)> save;
    // Whether the document can be written in this kind (empty for a kind only read).
    std::function<bool(const std::shared_ptr<Model>& model)> isValidModel;
    // The error for a file named as this kind that does not read as one (may be empty).
    std::function<std::exception_ptr()> invalidFile;
  };
  static void RegisterFileKind(FileKind kind);
  // The registered kind, or null.
  static const FileKind* FindFileKind(FileKindKey key);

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
  // Releases every registered handler (and so their documents): the program calls it
  // before it returns from main, while the rendering-object manager still lives.
  void ReleaseAllHandlers();

  // A new untitled document (1275 x 1275 points) with its handler, not registered.
  static std::shared_ptr<DocumentFileHandler> New();
  void RunNewUI();
  // Opens a file by its content: a general reprojection database (type 1), a document
  // (type 0), or a previous-version document (converted, type 0). Empty when it could
  // not be read: the reader that recognised it has posted its one reason, and a file
  // that none recognises is "Not a valid Varmolt document file", or the invalid-database
  // error when its name ends in ".vrm3db"; the recent files stay as they were. The file
  // layer's error when it cannot be opened at all. The handler is not registered.
  std::shared_ptr<DocumentFileHandler> Open(const UTF8String& name);
  // The registered handler of that file, brought to the front, or Open's handler.
  std::shared_ptr<DocumentFileHandler> OpenWithUI(const UTF8String& name);
  void RunOpenUI() {}

  // The recent files ("application.recentFiles"), most recent first, at most
  // kMaxRecentFiles; stored after every change. Failures to load or store are posted.
  static constexpr std::size_t kMaxRecentFiles = 9;
  void AddToRecents(const UTF8String& name);
  void RemoveFromRecents(const UTF8String& name);
  void ClearRecents();
  // (menu text, path) pairs: the short name, or the path where two share a short name.
  void GetRecents(std::vector<std::pair<UTF8String, UTF8String>>& out);
  std::deque<UTF8String>* AccessRecentFiles();
  // The list the store keeps: empty when missing or unreadable, at most kMaxRecentFiles.
  static std::deque<UTF8String> ReadRecentFiles(const PreferenceStore& store);
  void SaveRecentFiles();
  // The file name without its folder and last extension.
  static UTF8String ShortMenuNameOf(const UTF8String& path);
  static UTF8String LongMenuNameOf(const UTF8String& path) { return path; }

 private:
  DocumentFileHandlerManager() = default;

  std::vector<std::shared_ptr<DocumentFileHandler>> fHandlers;
  std::unique_ptr<std::deque<UTF8String>> fRecentFiles;
};

// Keeps a model's persist history as it was when made: entries added while it lives
// are written into the file being saved, not kept in memory.
class PersistHistorySaver {
 public:
  explicit PersistHistorySaver(std::shared_ptr<Model> model);
  ~PersistHistorySaver();
  PersistHistorySaver(const PersistHistorySaver&) = delete;
  PersistHistorySaver& operator=(const PersistHistorySaver&) = delete;

 private:
  std::shared_ptr<Model> fModel;
  std::vector<std::pair<std::string, std::string>> fHistory;
};

namespace VrmDocumentUtils {
// Stops what still renders in a document that is being closed: the model's registered
// rendering objects, with all their descendants, are detached in one transaction,
// which is ended also when an exception passes. Nothing else changes.
void DestroyDocument(const std::shared_ptr<Model>& model);

// The model objects of a model's registered rendering objects, one for each, in the
// registry's order. The rendering-object manager installs it at start-up; without it a
// document has no renderers.
using RenderingObjectsOfModel =
    std::function<std::vector<std::shared_ptr<ModelObject>>(const std::shared_ptr<Model>& model)>;
void SetRenderingObjectsOfModel(RenderingObjectsOfModel objects);
}  // namespace VrmDocumentUtils
