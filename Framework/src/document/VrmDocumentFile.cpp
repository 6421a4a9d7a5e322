// The document file and its body.
#include "VrmDocumentFile.h"

#include <cstring>

#include "Churn.h"
#include "CompressedStream.h"
#include "DocumentFileHandler.h"
#include "FileFailures.h"
#include "ProgressRunner.h"
#include "PostedFailures.h"
#include "Formatting.h"
#include "FrameworkUtils.h"
#include "ModelTransaction.h"
#include "Preferences.h"
#include "Progress.h"
#include "ReplacingFile.h"
#include "SpecialSettings.h"
#include "VrmDocumentPersist.h"

namespace VrmPrefs {
bool GetSaveEmbedsImages() { return Preferences::Default()->Get<bool>("saveEmbedsImages", true); }
bool GetSaveCompressed2() { return Preferences::Default()->Get<bool>("saveCompressed2", true); }
bool GetSaveCompressedFast() { return Preferences::Default()->Get<bool>("saveCompressedFast", true); }
}  // namespace VrmPrefs

namespace VrmDocumentUtils {

// A stored format: it never changes.
const unsigned char gDocumentGUID[16] = {0xbd, 0xe1, 0x0d, 0x7e, 0x9d, 0xc5, 0x4d, 0xbf,
                                         0xa9, 0x08, 0x5d, 0x0b, 0xf3, 0x27, 0xb6, 0x76};

namespace {

// The body's uint32 word; readers ignore it.
constexpr uint32_t kBodyWord = 0;

}  // namespace

// The text depends on the running build and configuration, so its length varies between files. The
// reader takes it as one stored string and drops it.
UTF8String DocumentBanner() {
  return UTF8String("\r\n\r\nThis is a binary Varmolt document.\r\nGo to ") + SpecialSettings::GetHelpSiteAddress() +
         " for more information about Varmolt.\r\n\r\n" +
         Formatting::StringPrintf("Last saved from Build:%s Config:%s", FrameworkUtils::GetBuildID().c_str(),
                                  FrameworkUtils::GetConfigurationID().c_str()) +
         "\r\n\r\n";
}

void ThrowBadVersion() { throw Formatting::Exception("Document requires a newer version of Varmolt to read"); }

// ---------------------------------------------------------------------------
// The body

void PersistDocumentToStreamThread::run() {
  // The order written here is the order ReconstituteDocumentFromStreamThread::run reads: version,
  // history, word, tree. A change to one side needs the same change on the other, and a new
  // version number if older bodies are to stay readable.
  fStream << PersistObjectVersion(kDocumentBodyVersion);
  WritePersistHistoryToStream(fModel, fStream);
  fStream << kBodyWord;
  DeepPersistObject(fStream, fModel->GetRootObject());
  // Set last, so an exception or a cancellation on the way leaves it false.
  fDone = true;
}

// Rebuilds the model in the order the body was written. Version 0x03000002 reads the history
// first, 0x03000001 goes straight to the word, and any other value throws before the tree is
// touched. The model stays local until the end, so a failure leaves GetResult empty.
void ReconstituteDocumentFromStreamThread::run() {
  PersistObjectVersion version;
  fStream >> version;
  auto model = std::make_shared<Model>();
  model->Initialize();
  if (version.Value() == kDocumentBodyVersion)
    ReadPersistHistoryFromStream(model, fStream);
  else if (version.Value() != kDocumentBodyVersionWithoutHistory)
    version.ThrowUnexpected();
  // Read only to move the stream on to the object tree; the value is not looked at.
  uint32_t word = 0;
  fStream >> word;
  const std::shared_ptr<ModelTransactionManager> transactions = model->GetTransactionManager();
  // DeepReconstituteObject throws std::logic_error unless a transaction of the model is open.
  transactions->BeginTransaction();
  try {
    model->SetRootObject(DeepReconstituteObject(model, fStream));
  } catch (...) {
    // A failed tree read has only marked the transaction to roll back, so it still has to be ended
    // here for that to happen.
    transactions->EndTransaction();
    throw;
  }
  transactions->EndTransaction();
  transactions->ClearUndoRedoHistory();
  fResult = std::move(model);
}

bool PersistDocumentToStream(std::shared_ptr<Model> model, PersistOStream& stream, bool showProgress) {
  PersistDocumentToStreamThread thread(std::move(model), stream);
  if (showProgress)
    Progress::RunThreadWithIndeterminateProgress(thread);
  else
    thread.run();
  // False can only come back from the progress path, where errors are posted instead of thrown. On
  // the calling thread a failure leaves this function as an exception.
  return thread.IsDone();
}

namespace {

// What reading throws, kept for the caller, who names the file with it; a cancellation
// goes to the thread layer.
class ReconstituteKeepingFailure : public ReconstituteDocumentFromStreamThread {
 public:
  explicit ReconstituteKeepingFailure(PersistIStream& stream) : ReconstituteDocumentFromStreamThread(stream) {}
  // Waits here, not just in the base destructor: by the time that one runs, fFailure is already
  // destroyed, and a worker still inside run could be writing to it.
  ~ReconstituteKeepingFailure() override { wait_until_ended(); }
  void run() override {
    try {
      ReconstituteDocumentFromStreamThread::run();
    } catch (const cancel_exception&) {
      throw;
    } catch (...) {
      // Kept rather than let out of run, where the thread layer would post it without the file's
      // name. ReconstituteDocumentFromStream throws it again on the calling thread.
      fFailure = std::current_exception();
    }
  }
  std::exception_ptr fFailure;
};

}  // namespace

std::shared_ptr<Model> ReconstituteDocumentFromStream(PersistIStream& stream, bool showProgress) {
  ReconstituteKeepingFailure thread(stream);
  if (showProgress)
    Progress::RunThreadWithDeterminateProgress(thread);
  else
    thread.run();
  if (thread.fFailure) std::rethrow_exception(thread.fFailure);
  // Empty after a cancellation, which leaves fFailure empty as well.
  std::shared_ptr<Model> model = thread.GetResult();
  // The model belongs to the thread that created it, which is the worker when progress is shown;
  // the caller must own it before using it.
  if (model) model->HandOverToCurrentThread();
  return model;
}

// ---------------------------------------------------------------------------
// The file

bool PersistDocumentToFile(std::shared_ptr<Model> model, const UTF8String& path) {
  Progress::Context progress(0, 1, UTF8String("Saving document"));
  FileFailures::WriteWatch watch(path.Units());
  try {
    File::ReplacingFile target(path);
    bool done = false;
    {
      // Lives in an inner block, so the stream is gone before the target is committed.
      PersistFileOStream os(target.GetFile(), true, kDocumentFileBufferBytes);
      if (VrmPrefs::GetSaveEmbedsImages()) os.SetPolicy(kEmbedImagesPolicy, "true");
      os.Write(gDocumentGUID, sizeof(gDocumentGUID));
      os << PersistObjectVersion(kDocumentFileVersion) << DocumentBanner();
      const bool compressed = VrmPrefs::GetSaveCompressed2();
      // Written to os and not to the container, because the reader needs the flag before it can
      // choose the stream for the body.
      os << static_cast<char>(compressed ? 1 : 0);
      if (compressed) {
        CompressedOStream container(
            os, VrmPrefs::GetSaveCompressedFast() ? CompressedOStream::kLZJB : CompressedOStream::kZlib,
            kDocumentBlockBytes);
        // With progress on, a failed body comes back as false and not as an exception, so done has
        // to be tested before each flush and before Commit.
        done = PersistDocumentToStream(model, container, true);
        // The container flushes into os, so it goes first and os.Flush follows; the other way
        // round, the last block could stay in the buffer of os.
        if (done) container.Flush();
      } else {
        done = PersistDocumentToStream(model, os, true);
      }
      if (done) os.Flush();
    }
    // An unfinished body has been reported; the temporary goes with the target object.
    if (!done) {
      watch.Report();
      return false;
    }
    target.Commit();
    return true;
  } catch (...) {
    // Said once: the line stands in place of the reason posted already, or is printed
    // and the failure then posted for a window.
    watch.Report(std::current_exception());
    ErrorMessages::Pending::PostFailure(std::current_exception());
  }
  return false;
}

std::shared_ptr<Model> ReconstituteDocumentFromFile(const UTF8String& path) {
  Progress::Context progress(0, 1, UTF8String("Opening document"));
  bool noDocument = false;
  try {
    PersistFileIStream is(File::Open(path, File::kReadOnly), true, kDocumentFileBufferBytes);
    unsigned char identifier[sizeof(gDocumentGUID)] = {};
    uint64_t remaining = 0;
    // A file shorter than the identifier is not read at all. With 10 bytes, the array keeps its
    // zeros, the comparison fails and the file gets the same message as any other foreign file.
    if (is.GetRemainingBytes(remaining) && remaining >= sizeof(identifier)) is.Read(identifier, sizeof(identifier));
    if (std::memcmp(identifier, gDocumentGUID, sizeof(identifier)) != 0) {
      // Lets the handler below tell a file of another kind from a document that is damaged or too
      // new; just the first is tested for being a database.
      noDocument = true;
      throw Formatting::Exception("Not a valid Varmolt document file");
    }
    PersistObjectVersion version;
    is >> version;
    if (version.Value() == kDocumentFileVersion) {
      // Version 0x03000001 has a banner to step over; with 0x03000000 the flag follows the version
      // directly.
      UTF8String banner;
      is >> banner;
    } else if (version.Value() != kDocumentFileVersionWithoutBanner) {
      version.ThrowUnexpected();
    }
    char compressed = 0;
    is >> compressed;
    // Zero means a plain body; any other value is taken as compressed.
    if (compressed == 0) return ReconstituteDocumentFromStream(is, true);
    // The reader is not told whether LZJB or zlib was used, so the preference in force now plays
    // no part in opening a file.
    CompressedIStream container(is);
    return ReconstituteDocumentFromStream(container, true);
  } catch (...) {
    // A database says what it is, and how it becomes a document.
    if (!noDocument || !IsDatabaseFile(path)) {
      ErrorMessages::Pending::PostOpenFailure(path, std::current_exception());
    } else {
      const std::string text = FileFailures::CauseOf(std::current_exception());
      ErrorMessages::Pending::PostShownAs(
          UTF8String(text), UTF8String(FileFailures::CannotOpen(path.Units(), text) + " (\"" + path.Units() +
                                       "\" is a database; save-as makes a document of it)"));
    }
  }
  return nullptr;
}

bool IsDatabaseFile(const UTF8String& path) {
  const DocumentFileHandlerManager::FileKind* database =
      DocumentFileHandlerManager::FindFileKind(DocumentFileHandlerManager::kDatabaseKind);
  try {
    // Without a registered database kind, or with one that has no canRead, the answer is false, as
    // it is when the test throws a standard exception.
    return database && database->canRead && database->canRead(path);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace VrmDocumentUtils
