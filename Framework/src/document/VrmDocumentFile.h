#pragma once
// The document file ("vrm3"): in the clear, a 16-byte identifier, the file version
// (0x03000001; 0x03000000 has no banner), a banner for people who open the file in a
// text viewer and a compression flag; then the body, inside the compressed block
// container when the flag is set. The body is its version (0x03000002; 0x03000001 has
// no persist history), the persist history, a uint32 word that readers ignore, and the
// object tree from the model's root. The body alone is also what a general
// reprojection database keeps.
//
// Files are written and read with their bodies on a worker thread under the progress
// window. A save writes a new temporary beside the target and renames it over the
// target only when it is complete, so a failed or cancelled save leaves the target as
// it was and no temporary behind.
#include <cstdint>
#include <memory>

#include "Model.h"
#include "PersistIOStream.h"
#include "ThreadStuff.h"
#include "UTFString.h"

namespace VrmDocumentUtils {

extern const unsigned char gDocumentGUID[16];

constexpr uint32_t kDocumentFileVersion = 0x03000001;
constexpr uint32_t kDocumentFileVersionWithoutBanner = 0x03000000;
constexpr uint32_t kDocumentBodyVersion = 0x03000002;
constexpr uint32_t kDocumentBodyVersionWithoutHistory = 0x03000001;
constexpr std::size_t kDocumentFileBufferBytes = 65536;
constexpr unsigned long kDocumentBlockBytes = 1048576;

// Writes the body of the model; done only when all of it was written.
class PersistDocumentToStreamThread : public thread_base {
 public:
  PersistDocumentToStreamThread(std::shared_ptr<Model> model, PersistOStream& stream)
      : fModel(std::move(model)), fStream(stream) {}
  ~PersistDocumentToStreamThread() override { wait_until_ended(); }
  bool IsDone() const { return fDone; }
  // Also called directly, on the calling thread; its exceptions then reach the caller.
  void run() override;

 private:
  std::shared_ptr<Model> fModel;
  PersistOStream& fStream;
  bool fDone = false;
};

// Reads a body into a new model, owned by the thread that reads it; the result is set
// only when all of it was read.
class ReconstituteDocumentFromStreamThread : public thread_base {
 public:
  explicit ReconstituteDocumentFromStreamThread(PersistIStream& stream) : fStream(stream) {}
  ~ReconstituteDocumentFromStreamThread() override { wait_until_ended(); }
  const std::shared_ptr<Model>& GetResult() const { return fResult; }
  void run() override;

 private:
  PersistIStream& fStream;
  std::shared_ptr<Model> fResult;
};

// Writes a complete document file at path. False when it was not written (the reason
// posted, a cancellation silently): the file at path, if any, is then untouched.
bool PersistDocumentToFile(std::shared_ptr<Model> model, const UTF8String& path);
// A new model, with nothing to undo; empty when the file could not be read (the reason
// posted, a cancellation silently). "Not a valid Varmolt document file" for a file that
// does not start with the identifier.
std::shared_ptr<Model> ReconstituteDocumentFromFile(const UTF8String& path);
// Whether the file is a general reprojection database (what a command that reads a
// document refuses, saying that save-as makes a document of it); false when unreadable.
bool IsDatabaseFile(const UTF8String& path);

// The body alone. With showProgress the work runs on a worker thread under the progress
// window (indeterminate when writing, determinate when reading) and its errors are
// posted; without, it runs on the calling thread and its errors reach the caller.
bool PersistDocumentToStream(std::shared_ptr<Model> model, PersistOStream& stream, bool showProgress);
// The model read is handed over to the calling thread; empty when the reader was cancelled.
// What reading throws reaches the caller, with or without progress.
std::shared_ptr<Model> ReconstituteDocumentFromStream(PersistIStream& stream, bool showProgress);

// "Document requires a newer version of Varmolt to read".
[[noreturn]] void ThrowBadVersion();

// The banner text, naming the help site and this build.
UTF8String DocumentBanner();

}  // namespace VrmDocumentUtils

namespace VrmPrefs {
// Boolean preferences of the default store, each true when absent: layer images go
// into saved files ("saveEmbedsImages", the stream policy "embedImages"); the body goes
// into the compressed container ("saveCompressed2"), compressed with LZJB rather than
// zlib ("saveCompressedFast").
bool GetSaveEmbedsImages();
bool GetSaveCompressed2();
bool GetSaveCompressedFast();
}  // namespace VrmPrefs
