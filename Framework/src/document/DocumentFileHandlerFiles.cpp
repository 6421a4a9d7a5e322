// What document handlers do with files: saving, reverting, opening by type, the
// export as a general reprojection database, and the recent files.
#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "CoreUIAlerts.h"
#include "UIBackend.h"
#include "DocumentFileHandler.h"
#include "File.h"
#include "Formatting.h"
#include "Model.h"
#include "PostedFailures.h"
#include "Preferences.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmDocumentPersist.h"

namespace {

// Moves documents between handlers and files. A save adds an entry to the model's persist history,
// writes through SaveInto and then puts the history back; the handler's own state and the recent
// files change only once the write has succeeded. Open picks a reader by the file's content in a
// fixed order and returns a fresh handler, whose contents Revert swaps into the existing one.
// Kinds of file other than the plain document come from a static table filled by RegisterFileKind.
// The recent files are loaded on first use and stored again after changes.
const char* const kRecentFilesKey = "application.recentFiles";
const char* const kDatabaseExtension = ".vrm3db";

// Doubles as the check of a type: a value outside the enumeration falls out of the switch and
// throws.
const char* FileTypeText(DocumentFileHandler::FileType type) {
  switch (type) {
    case DocumentFileHandler::kDocument:
      return "Document";
    case DocumentFileHandler::kGeneralReprojectionDatabase:
      return "General Reprojection Database";
  }
  throw Formatting::Exception("Unknown file type");
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size is tested first because the subtraction is unsigned: for a text shorter than the
  // ending it would wrap round and compare would throw. Case matters, so "a.VRM3DB" does not end
  // with ".vrm3db".
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether the file starts with this version's document identifier.
bool HasDocumentIdentifier(const UTF8String& name) {
  const std::shared_ptr<File::IFileAccess> file = File::Open(name, File::kReadOnly);
  unsigned char identifier[sizeof(VrmDocumentUtils::gDocumentGUID)] = {};
  // A file too short to hold the identifier is simply not a document. Testing this before the read
  // keeps a short file from being treated as a read error.
  if (file->GetSize() < sizeof(identifier)) return false;
  file->Read(identifier, sizeof(identifier));
  return std::memcmp(identifier, VrmDocumentUtils::gDocumentGUID, sizeof(identifier)) == 0;
}

// Being local to the function, the table is built on first use, so kinds can be registered during
// static initialisation. A map keeps its elements in place, so a pointer from FindFileKind stays
// valid when another kind is added.
std::map<DocumentFileHandlerManager::FileKindKey, DocumentFileHandlerManager::FileKind>& FileKinds() {
  static std::map<DocumentFileHandlerManager::FileKindKey, DocumentFileHandlerManager::FileKind> kinds;
  return kinds;
}

}  // namespace

// ---------------------------------------------------------------------------
// The kinds of file

void DocumentFileHandlerManager::RegisterFileKind(FileKind kind) {
  // The key is copied out before the kind is moved from. Registering a key a second time replaces
  // the earlier kind.
  const FileKindKey key = kind.key;
  FileKinds()[key] = std::move(kind);
}

const DocumentFileHandlerManager::FileKind* DocumentFileHandlerManager::FindFileKind(FileKindKey key) {
  const auto it = FileKinds().find(key);
  return it == FileKinds().end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// The persist history kept aside

PersistHistorySaver::PersistHistorySaver(std::shared_ptr<Model> model)
    : fModel(std::move(model)), fHistory(fModel->GetPersistHistory()) {}

PersistHistorySaver::~PersistHistorySaver() {
  // This also runs while an exception unwinds, so a failed save leaves no entry behind. With three
  // entries in memory, a save appends a fourth, the file gets four, and the model is back to three
  // afterwards.
  fModel->ClearPersistHistory();
  for (const auto& entry : fHistory) fModel->AppendPersistHistory(entry, false);
}

// ---------------------------------------------------------------------------
// Saving

void DocumentFileHandler::Save() {
  if (fFilename.empty()) throw Formatting::Exception("Can't save untitled document.");
  {
    // The inner block ends before RegisterClean, so the history is restored before the clean
    // sequence number is read. If SaveInto throws, RegisterClean is skipped and a dirty document
    // stays dirty.
    const PersistHistorySaver saver(fModel);
    VrmDocumentUtils::AppendPersistHistory(fModel, "Save", FileTypeText(fFileType));
    SaveInto(fFilename, fFileType);
  }
  RegisterClean();
}

void DocumentFileHandler::SaveAs(const UTF8String& name, FileType type) {
  {
    const PersistHistorySaver saver(fModel);
    VrmDocumentUtils::AppendPersistHistory(fModel, "Save As", FileTypeText(fFileType));
    SaveInto(name, type);
  }
  // The name kept is the name written, so that the next Save replaces this very file.
  SetFilename(name);
  // Set before RegisterClean posts its notification, so observers see the new name and type
  // together with the clean state.
  fFileType = type;
  RegisterClean();
  DocumentFileHandlerManager::Instance()->AddToRecents(name);
}

// There is no RegisterClean here: the copy is another file, so changes not yet saved to the
// document's own file still count as unsaved.
void DocumentFileHandler::SaveACopy(const UTF8String& name, FileType type) {
  {
    const PersistHistorySaver saver(fModel);
    VrmDocumentUtils::AppendPersistHistory(fModel, "Save A Copy", FileTypeText(fFileType));
    SaveInto(name, type);
  }
  DocumentFileHandlerManager::Instance()->AddToRecents(name);
}

void DocumentFileHandler::SaveInto(const UTF8String& name, FileType type) {
  // Called only for its exception; the text is not used. A type of 5, for example, stops here
  // before any file is touched.
  FileTypeText(type);
  const DocumentFileHandlerManager::FileKind* database =
      DocumentFileHandlerManager::FindFileKind(DocumentFileHandlerManager::kDatabaseKind);
  // After this test the database pointer and its save function are known to be set whenever the
  // type is the database one, which is the only case in which the choice below uses them.
  if (type == kGeneralReprojectionDatabase && !(database && database->save))
    throw Formatting::Exception("Unknown file type");
  // Both writers go through File::ReplacingFile: a unique temporary in the target's
  // folder, renamed over the target once it is complete.
  const bool done = type == kGeneralReprojectionDatabase ? database->save(fModel, name)
                                                         : VrmDocumentUtils::PersistDocumentToFile(fModel, name);
  // The exception makes the callers skip their updates of name, type, clean state and recent
  // files, while their history savers still restore the model.
  if (!done) throw cancel_exception();
}

void DocumentFileHandler::Revert() {
  // The file is read completely before anything else happens, so a failed read leaves the windows
  // and the current document alone.
  const std::shared_ptr<DocumentFileHandler> reopened = DocumentFileHandlerManager::Instance()->Open(fFilename);
  if (!reopened) return;
  // Marked clean before the windows close, so that a window manager that asks IsDirty while
  // closing finds no unsaved changes.
  RegisterClean();
  // Keeps this handler alive through the rest of the method, even if closing the windows drops the
  // other references to it.
  const std::shared_ptr<DocumentFileHandler> self = shared_from_this();
  GetDocumentWindowManager()->CloseAllWindowsFor(self);
  // The handler object stays the same, so pointers to it remain good, and it takes over the new
  // model with its clean number. The old model passes to the reopened handler and is destroyed
  // with it when the method returns, unless something else holds that handler.
  Swap(*reopened);
  GetDocumentWindowManager()->OpenNewWindowFor(self);
}

void DocumentFileHandler::RunSaveUI() {
  if (CanSave())
    Save();
  else
    RunSaveAsUI();
}

void DocumentFileHandler::RunExportDatabaseUI() {
  const DocumentFileHandlerManager::FileKind* database =
      DocumentFileHandlerManager::FindFileKind(DocumentFileHandlerManager::kDatabaseKind);
  // A kind that is only read leaves isValidModel empty, and calling an empty std::function throws,
  // so it is tested before the call.
  if (database && database->isValidModel && database->isValidModel(fModel)) {
    RunPlatformExportDatabaseUI();
    return;
  }
  CoreUI::InfoAlert(UTF8String("Export as general reprojection database"),
                    UTF8String("Make a document with one placed image to reproject, and a one reference map over the "
                               "image, and select export again."));
}

void DocumentFileHandler::RunPlatformExportDatabaseUI() {
  CoreUI::SavePanelRequest request;
  request.title = UTF8String("Export as general reprojection database");
  request.message = UTF8String("Choose a file to export to");
  request.suggestedName =
      DocumentFileHandlerManager::Instance()->GetExportDefaultBaseNameForModel(fModel) + kDatabaseExtension;
  UTF8String path;
  if (!CoreUI::GetBackend().RunSavePanel(request, path) || path.empty()) return;
  // A typed "site" becomes "site.vrm3db", and "site.old" becomes "site.old.vrm3db". Open relies on
  // this ending to choose the invalid-database error for a file that no longer reads as one.
  if (!EndsWith(path.Units(), kDatabaseExtension)) path = path + kDatabaseExtension;
  // Exporting as a copy leaves the handler tied to its own file and type, so a later Save does not
  // write to the exported database.
  SaveACopy(path, kGeneralReprojectionDatabase);
}

// ---------------------------------------------------------------------------
// Making and opening

std::shared_ptr<DocumentFileHandler> DocumentFileHandlerManager::New() {
  const std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  // The empty name makes the document untitled, so RunSaveUI takes the Save As path for it.
  auto handler = std::make_shared<DocumentFileHandler>(model, DocumentFileHandler::kDocument, UTF8String(), false);
  VrmDocumentUtils::AppendPersistHistory(model, "New", nullptr);
  return handler;
}

// Nothing here registers or keeps the handler: the window manager must hold the shared pointer, or
// the document is destroyed as soon as this statement ends.
void DocumentFileHandlerManager::RunNewUI() { GetDocumentWindowManager()->OpenNewWindowFor(New()); }

// A reader that has accepted a file by its content gives the one error about it: no
// other reader is tried after it failed.
std::shared_ptr<DocumentFileHandler> DocumentFileHandlerManager::Open(const UTF8String& name) {
  std::shared_ptr<Model> model;
  auto type = DocumentFileHandler::kDocument;
  bool converted = false;
  const FileKind* database = FindFileKind(kDatabaseKind);
  const FileKind* previous = FindFileKind(kPreviousVersionKind);
  // The order of the tests decides when more than one reader would accept a file: database first,
  // then the document identifier, then the previous version.
  if (database && database->canRead(name)) {
    model = database->load(name);
    type = DocumentFileHandler::kGeneralReprojectionDatabase;
  } else if (HasDocumentIdentifier(name)) {
    model = VrmDocumentUtils::ReconstituteDocumentFromFile(name);
  } else if (previous && previous->canRead(name)) {
    try {
      // An exception is posted with the file's name and the model stays null, so the method ends
      // at the null test below instead of throwing.
      model = previous->load(name);
    } catch (...) {
      ErrorMessages::Pending::PostOpenFailure(name, std::current_exception());
    }
    if (model) {
      // Added before the handler is made. The handler's constructor records the clean number
      // afterwards, so a converted document opens without unsaved changes.
      VrmDocumentUtils::AppendPersistHistory(model, "Convert", "Varmolt 2 Document");
      converted = true;
    }
  } else if (database && database->invalidFile && EndsWith(name.Units(), kDatabaseExtension)) {
    // Named as a database whose archive no longer reads as one.
    ErrorMessages::Pending::PostOpenFailure(name, database->invalidFile());
  } else {
    model = VrmDocumentUtils::ReconstituteDocumentFromFile(name);  // says it is no document
  }
  // Leaves before the recent files are touched, so a file that could not be read neither enters
  // the list nor moves up in it.
  if (!model) return nullptr;
  auto handler = std::make_shared<DocumentFileHandler>(model, type, name, converted);
  AddToRecents(name);
  return handler;
}

std::shared_ptr<DocumentFileHandler> DocumentFileHandlerManager::OpenWithUI(const UTF8String& name) {
  // Looking for an open handler first avoids loading a second model of the same file, whose saves
  // would overwrite those of the first.
  if (std::shared_ptr<DocumentFileHandler> open = GetHandlerForFile(name)) {
    GetDocumentWindowManager()->BringWindowsToFrontFor(open);
    return open;
  }
  std::shared_ptr<DocumentFileHandler> handler = Open(name);
  if (handler) GetDocumentWindowManager()->OpenNewWindowFor(handler);
  return handler;
}

// ---------------------------------------------------------------------------
// Recent files

std::deque<UTF8String>* DocumentFileHandlerManager::AccessRecentFiles() {
  if (!fRecentFiles) {
    // The list exists before the read starts, so a failed load is posted once and leaves an empty
    // list; later calls return that list without reading again.
    fRecentFiles = std::make_unique<std::deque<UTF8String>>();
    ErrorMessages::Pending::PostFailuresOf([&] { *fRecentFiles = ReadRecentFiles(*Preferences::Default()); });
  }
  return fRecentFiles.get();
}

std::deque<UTF8String> DocumentFileHandlerManager::ReadRecentFiles(const PreferenceStore& store) {
  // The newest entries are at the front, so trimming from the back drops the oldest: of 12 stored
  // names the first 9 stay.
  std::deque<UTF8String> recents = store.Get(UTF8String(kRecentFilesKey), std::deque<UTF8String>());
  while (recents.size() > kMaxRecentFiles) recents.pop_back();
  return recents;
}

void DocumentFileHandlerManager::SaveRecentFiles() {
  std::deque<UTF8String>* recents = AccessRecentFiles();
  // The whole list is written each time. When storing fails, the list in memory keeps its change
  // and the next save writes it again.
  ErrorMessages::Pending::PostFailuresOf([&] { Preferences::Default()->Set(UTF8String(kRecentFilesKey), *recents); });
}

void DocumentFileHandlerManager::AddToRecents(const UTF8String& name) {
  std::deque<UTF8String>& recents = *AccessRecentFiles();
  const auto it = std::find_if(recents.begin(), recents.end(),
                               [&](const UTF8String& entry) { return entry.Units() == name.Units(); });
  // Erasing the old entry before the push moves a known file up instead of listing it twice:
  // adding c to a, b, c gives c, a, b. A new name added to a full list of 9 pushes out the last
  // one.
  if (it != recents.end()) recents.erase(it);
  recents.push_front(name);
  while (recents.size() > kMaxRecentFiles) recents.pop_back();
  SaveRecentFiles();
}

void DocumentFileHandlerManager::RemoveFromRecents(const UTF8String& name) {
  std::deque<UTF8String>& recents = *AccessRecentFiles();
  const auto it = std::find_if(recents.begin(), recents.end(),
                               [&](const UTF8String& entry) { return entry.Units() == name.Units(); });
  if (it != recents.end()) recents.erase(it);
  SaveRecentFiles();
}

void DocumentFileHandlerManager::ClearRecents() {
  AccessRecentFiles()->clear();
  SaveRecentFiles();
}

UTF8String DocumentFileHandlerManager::ShortMenuNameOf(const UTF8String& path) {
  return File::RemoveExtension(File::NameWithoutPath(path));
}

void DocumentFileHandlerManager::GetRecents(std::vector<std::pair<UTF8String, UTF8String>>& out) {
  out.clear();
  const std::deque<UTF8String>& recents = *AccessRecentFiles();
  std::map<std::string, unsigned> uses;
  // A first pass counts the short names, since a clash is known only after every path has been
  // seen. "/a/site.vrm" and "/b/site.vrm" both shorten to "site", so both show their full path,
  // while a lone "/a/plan.vrm" shows as "plan". Files in one folder that differ only in extension
  // clash too.
  for (const UTF8String& path : recents) ++uses[ShortMenuNameOf(path).Units()];
  for (const UTF8String& path : recents) {
    const UTF8String name = ShortMenuNameOf(path);
    out.emplace_back(uses[name.Units()] > 1 ? LongMenuNameOf(path) : name, path);
  }
}
