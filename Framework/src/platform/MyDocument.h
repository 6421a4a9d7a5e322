#pragma once
// The platform document: one per open document. It holds the document's file handler
// (which owns the model, the file name and the clean state) and translates between
// the platform's terms (URLs, type names, change counts, window controllers, print
// settings, Revert) and that handler. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Coordinates.h"
#include "PrintSettings.h"
#include "ShownDocument.h"

class DocumentFileHandler;
class Model;

namespace Platform {

// What the document needs of a window that shows it. The document window's controller
// implements it; the document owns the controllers added to it.
class DocumentWindowController {
 public:
  virtual ~DocumentWindowController() = default;
  // The window's unsaved-changes mark.
  virtual void SetDocumentEdited(bool edited) = 0;
  virtual void ShowWindow() {}
};

// A URL as the platform hands it over; only a file URL names a path.
struct DocumentURL {
  std::string scheme = "file";
  std::string path;
  bool IsFileURL() const { return scheme == "file"; }
  static DocumentURL FileURLWithPath(const std::string& path) { return DocumentURL{"file", path}; }
  bool operator==(const DocumentURL& o) const { return scheme == o.scheme && path == o.path; }
};

class MyDocument : public IShownDocument, public std::enable_shared_from_this<MyDocument> {
 public:
  static constexpr const char* kDocumentTypeName = "Varmolt Document";
  static constexpr const char* kDatabaseTypeName = "Varmolt Database";
  // The platform's change-count updates.
  enum ChangeCountUpdate { kChangeDone = 0, kChangeCleared = 2 };
  static bool AutosavesInPlace() { return false; }

  using HandlerMaker = std::function<std::shared_ptr<DocumentFileHandler>()>;
  using WindowControllerMaker = std::function<std::shared_ptr<DocumentWindowController>(MyDocument&)>;

  // An untitled document of the handler makeUntitled gives (the process-wide manager's
  // New), registered, and listening to "manageChangeCounts". When making it fails the
  // reason is posted and the document has no handler: it then reads, writes and prints
  // nothing and closes cleanly.
  MyDocument();
  explicit MyDocument(const HandlerMaker& makeUntitled);
  // Unregisters its notifications and cleans up (nothing after Close).
  ~MyDocument() override;
  MyDocument(const MyDocument&) = delete;
  MyDocument& operator=(const MyDocument&) = delete;

  // The handler's model; empty without a handler.
  std::shared_ptr<Model> GetModel() const override;
  std::shared_ptr<DocumentFileHandler> GetHandler() const;
  // Whether the record exists (until CleanUp).
  bool HasRecord() const { return fRecord != nullptr; }

  // The old handler leaves the process-wide list (released by the document), the new
  // one, when not empty, joins it.
  void ChangeHandler(const std::shared_ptr<DocumentFileHandler>& handler);
  // Brings the platform's edited state and the windows' marks in line with the handler.
  void ManageChangeCounts();
  // The handler's dirty state; false without one.
  bool IsDocumentEdited() const;
  // Stops what still renders in the document, releases the handler and the record.
  // Safe to call more than once.
  void CleanUp();
  // Stops any automatic test of this document, cleans up and closes the document: its
  // windows go and the shared document controller lets it go.
  void Close();
  bool IsClosed() const { return fClosed; }

  // Windows. The maker (the document window's controller) is installed by the program;
  // without one no window is made.
  static void SetWindowControllerMaker(WindowControllerMaker maker);
  void MakeWindowControllers();
  void AddWindowController(const std::shared_ptr<DocumentWindowController>& controller);
  const std::vector<std::shared_ptr<DocumentWindowController>>& WindowControllers() const {
    return fWindowControllers;
  }
  void ShowWindows();
  // Another window on the same document.
  void NewView();

  // "Varmolt Document" saves a document, "Varmolt Database" a general reprojection
  // database; another type name, a URL that is no file URL or a failure answers false.
  bool WriteToURL(const DocumentURL& url, const std::string& typeName);
  // Opens the file by its content. A converted previous-version document is shown and
  // saved under its name followed by " (converted)".
  bool ReadFromURL(const DocumentURL& url, const std::string& typeName);
  bool ValidateMenuItem(const std::string& action) const;
  // The menu actions the document answers: "runPageLayout:", "exportDatabase:",
  // "revert:" and "newView:". False, doing nothing, for another action.
  static bool AnswersAction(const std::string& action);
  bool PerformAction(const std::string& action);

  const std::optional<DocumentURL>& FileURL() const { return fFileURL; }
  void SetFileURL(const std::optional<DocumentURL>& url) { fFileURL = url; }

  const PrintSettings& GetPrintInfo() const { return fPrintInfo; }
  // Stores them and posts "redrawAllModelViews".
  void SetPrintInfo(const PrintSettings& settings);
  // The page-layout panel on the print settings; an accepted page setup is stored
  // (SetPrintInfo). False at Cancel.
  bool RunPageLayout();
  // Page geometry in document points, from the print settings and their scaling.
  Vector2 EffectivePageArea() const override;
  Vector2 EffectivePaperSize() const override;
  Vector2 EffectiveImageableOrigin() const override;
  // The file's name, or "Untitled".
  UTF8String DisplayName() const override;

  // Sets the margins to the imageable area and automatic pagination, then prints
  // through a printing view of the document into the PDF file at pdfPath (the print
  // panel's destination here). False when nothing was printed.
  bool PrintDocument(const std::string& pdfPath);
  void ExportDatabase();
  // Asks "Revert?"; on Yes closes this document and opens its file again. The reopened
  // document, or empty (No, untitled, clean, or the file could not be read).
  std::shared_ptr<MyDocument> Revert();

  // The platform's side, as tests read it: its edited state and the updates it was sent.
  bool PlatformEdited() const { return fPlatformEdited; }
  const std::vector<ChangeCountUpdate>& ChangeCountUpdates() const { return fChangeCountUpdates; }

 private:
  struct Record {
    std::shared_ptr<DocumentFileHandler> handler;
  };
  void UpdateChangeCount(ChangeCountUpdate update);

  std::unique_ptr<Record> fRecord;
  bool fChangeCountSaysDirty = false;
  bool fPlatformEdited = false;
  bool fClosed = false;
  std::vector<ChangeCountUpdate> fChangeCountUpdates;
  std::vector<std::shared_ptr<DocumentWindowController>> fWindowControllers;
  std::optional<DocumentURL> fFileURL;
  PrintSettings fPrintInfo;
};

// The shared document controller: the documents that are open, in the order opened.
class SharedDocumentController {
 public:
  static SharedDocumentController& Shared();

  // File > New: an untitled document, shown when display.
  std::shared_ptr<MyDocument> OpenUntitledDocument(bool display);
  // The open document of that file, brought to the front (last of the documents), or a
  // new one read from it; empty when it cannot be read (the reasons posted).
  std::shared_ptr<MyDocument> OpenDocumentWithContentsOfURL(const DocumentURL& url, bool display);
  const std::vector<std::shared_ptr<MyDocument>>& Documents() const { return fDocuments; }
  // A closing document leaves the list.
  void RemoveDocument(const MyDocument* document);
  // Closes every open document (at the program's end).
  void CloseAll();

 private:
  std::vector<std::shared_ptr<MyDocument>> fDocuments;
};

}  // namespace Platform
