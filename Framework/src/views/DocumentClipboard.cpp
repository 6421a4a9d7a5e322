// The document controller's clipboard commands: copy, paste and cut of page items
// through one process-wide scratch file.
#include <functional>

#include "Churn.h"
#include "ProgressRunner.h"
#include "DocumentController.h"
#include "ErrorMessages.h"
#include "File.h"
#include "Formatting.h"
#include "Model.h"
#include "PersistIOStream.h"
#include "Progress.h"
#include "SpecialFolders.h"
#include "ThreadStuff.h"
#include "VrmDocumentPersist.h"
#include "VrmPageItem.h"

namespace {

constexpr std::size_t kClipboardBufferBytes = 65536;
const Vector2 kPasteOffset(20, 20);

// The clipboard's content; empty until the first successful copy.
std::shared_ptr<File::IFileAccess> gClipboardFile;

std::shared_ptr<File::IFileAccess> NewClipboardFile() {
  return File::OpenNewDeletedTemporary(UTF8String(), UTF8String("vrmclipboard"));
}

// Writes the objects and flushes the stream: done only when every byte reached the file.
class CopyToStreamThread : public thread_base {
 public:
  CopyToStreamThread(const DocumentController::Objects& objects, PersistFileOStream& stream)
      : fObjects(objects), fStream(stream) {}
  ~CopyToStreamThread() override { wait_until_ended(); }
  bool IsDone() const { return fDone; }
  void run() override {
    VrmDocumentUtils::DeepPersistObjects(fStream, fObjects);
    fStream.Flush();
    fDone = true;
  }

 private:
  const DocumentController::Objects& fObjects;
  PersistFileOStream& fStream;
  bool fDone = false;
};

// Reads the objects for the model; the model is the worker's while it reads, the
// calling thread waiting meanwhile, and is taken back by the caller.
class PasteFromStreamThread : public thread_base {
 public:
  PasteFromStreamThread(std::shared_ptr<Model> model, DocumentController::Objects& result, PersistFileIStream& stream)
      : fModel(std::move(model)), fResult(result), fStream(stream) {}
  ~PasteFromStreamThread() override { wait_until_ended(); }
  bool IsDone() const { return fDone; }
  void run() override {
    fModel->HandOverToCurrentThread();
    VrmDocumentUtils::DeepReconstituteObjects(fModel, fStream, fResult);
    fDone = true;
  }

 private:
  std::shared_ptr<Model> fModel;
  DocumentController::Objects& fResult;
  PersistFileIStream& fStream;
  bool fDone = false;
};

}  // namespace

namespace DocumentClipboardTesting {
// Makes the files copies write to; the default when empty.
std::function<std::shared_ptr<File::IFileAccess>()> gMakeFile;
std::shared_ptr<File::IFileAccess> CurrentFile() { return gClipboardFile; }
}  // namespace DocumentClipboardTesting

bool DocumentController::Copy(const Objects& objects) {
  try {
    Progress::Context progress(0, 1, UTF8String("Copy"));
    Objects ordered;
    ZOrderize(objects, ordered);
    // A new file: the current content stays until this one is complete.
    const std::shared_ptr<File::IFileAccess> file =
        DocumentClipboardTesting::gMakeFile ? DocumentClipboardTesting::gMakeFile() : NewClipboardFile();
    bool done = false;
    {
      PersistFileOStream stream(file, true, kClipboardBufferBytes);
      stream.SetPolicy(kEmbedImagesPolicy, "true");
      CopyToStreamThread thread(ordered, stream);
      Progress::RunThreadWithIndeterminateProgress(thread);
      done = thread.IsDone();
    }
    if (done) gClipboardFile = file;
    return done;
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
  return false;
}

bool DocumentController::CanPaste() { return gClipboardFile != nullptr; }

void DocumentController::ClearClipboard() { gClipboardFile.reset(); }

bool DocumentController::DoPaste(Objects& pasted) {
  pasted.clear();
  Objects added;
  const bool result = Do([&] {
    if (!gClipboardFile) throw Formatting::Exception("There is nothing to paste.");
    const std::shared_ptr<Model> model = GetModel();
    Progress::Context progress(0, 1, UTF8String("Paste"));
    bool done = false;
    {
      PersistFileIStream stream(gClipboardFile, true, kClipboardBufferBytes);
      PasteFromStreamThread thread(model, added, stream);
      Progress::RunThreadWithDeterminateProgress(thread);
      model->HandOverToCurrentThread();
      done = thread.IsDone();
    }
    // The worker's error was posted; nothing read stays.
    if (!done) throw cancel_exception();
    const std::shared_ptr<ModelObject> group = GetEnclosingGroup();
    for (auto it = added.rbegin(); it != added.rend(); ++it) (*it)->MoveObjectInto(group, 0);
    for (const std::shared_ptr<ModelObject>& object : added) {
      const std::shared_ptr<IVrmPageItem> item = QueryInterface<IVrmPageItem>(object);
      if (!item) throw Formatting::Exception("Only operates on page items");
      item->Translate(kPasteOffset);
    }
    ForceObjectsInsideDocumentBoundary(added);
  });
  if (result) pasted = added;
  return result;
}

bool DocumentController::DoCut(const Objects& objects) { return Copy(objects) && DoDelete(objects); }
