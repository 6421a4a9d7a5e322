/*
 * Stores recorded drawing bytes in a temporary file and hands them out through streams, with one
 * mutex guarding the file, the write stream, the set of readers and the copy in memory. Writers
 * append to the file; the first reader loads it into a buffer that later readers share until the
 * last one is released. Saving copies the file behind a tag, a version and a count, and loading
 * builds a new file that replaces the old one only after it is complete. The anchored list adds
 * two corners to this and tests whether they can be scaled to a target.
 */
#include "DisplayList.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "ErrorMessages.h"
#include "GraphicsPortRecorder.h"
#include "GraphicsPortRules.h"
#include "SpecialFolders.h"
#include "TestStuff.h"
#include "ThreadStuff.h"

namespace {

constexpr std::size_t kCopyPiece = 64 * 1024;
// Both DisplayList and AnchoredDisplayList write and check this version, so changing it changes
// both stored forms.
constexpr uint32_t kDisplayListVersion = kPersistVersion3;

std::shared_ptr<File::IFileAccess> NewListFile() {
  return File::OpenNewDeletedTemporary(UTFString<UTF8StringTraits>(), UTFString<UTF8StringTraits>("vrmtmp"));
}

// A base class of ReadStream rather than a member: bases are built in order and destroyed in
// reverse, so the buffer exists before the stream that refers to it and outlives it.
struct BufferHolder {
  std::shared_ptr<const PersistMemIOBuffer> fBuffer;
};

}  // namespace

// A memory stream that keeps its bytes alive.
class DisplayList::ReadStream : private BufferHolder, public PersistMemIStream {
 public:
  // The stream is given fBuffer because bytes has already been moved from at that point.
  explicit ReadStream(std::shared_ptr<const PersistMemIOBuffer> bytes)
      : BufferHolder{std::move(bytes)}, PersistMemIStream(*fBuffer) {}
};

DisplayList::DisplayList() : fFile(NewListFile()) {}

DisplayList::~DisplayList() {
  // Lets an operation in progress on another thread finish.
  { std::lock_guard<std::mutex> lock(fMutex); }
}

std::shared_ptr<PersistIStream> DisplayList::AcquireReadStream() const {
  std::lock_guard<std::mutex> lock(fMutex);
  if (fWriteStream)
    throw std::runtime_error("You may not acquire a DisplayList read stream while there is an outstanding write stream");
  // Readers share one copy, so only the first pays for loading it. It cannot go stale while they
  // are open, as a write stream is refused until they are released.
  if (!fCopy) {
    auto copy = std::make_shared<PersistMemIOBuffer>();
    const uint64_t size = fFile->GetSize();
    copy->reserve(static_cast<std::size_t>(size));
    PersistFileIStream in(fFile, false, kCopyPiece);
    std::vector<char>& bytes = copy->fBuffer;
    // A file of 150,000 bytes is read as 65,536, 65,536 and 18,928. The vector grows by n before
    // each read, so done is the offset where the new space begins.
    for (uint64_t done = 0; done < size;) {
      const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(kCopyPiece, size - done));
      bytes.resize(bytes.size() + n);
      in.Read(bytes.data() + done, n);
      done += n;
    }
    copy->UpdateBufferVariables();
    fCopy = std::move(copy);
  }
  auto stream = std::make_shared<ReadStream>(fCopy);
  // The raw pointer serves only as an identity for counting the open readers; the caller owns the
  // stream.
  fReadStreams.insert(stream.get());
  return stream;
}

void DisplayList::ReleaseReadStream(const std::shared_ptr<PersistIStream>& stream) const {
  std::lock_guard<std::mutex> lock(fMutex);
  fReadStreams.erase(stream.get());
  // Frees the memory once nobody reads. A stream still held after its release keeps the bytes
  // through its own reference.
  if (fReadStreams.empty()) fCopy.reset();
}

std::shared_ptr<PersistOStream> DisplayList::AcquireWriteStream() {
  std::lock_guard<std::mutex> lock(fMutex);
  if (fWriteStream) throw std::runtime_error("You may not acquire multiple outstanding DisplayList write streams");
  if (!fReadStreams.empty())
    throw std::runtime_error("You may not acquire a DisplayList write stream while there are outstanding read streams");
  fFile->Seek(File::kFromEnd, 0);
  fWriteStream = std::make_shared<PersistFileOStream>(fFile, false, kCopyPiece);
  return fWriteStream;
}

void DisplayList::ReleaseWriteStream(const std::shared_ptr<PersistOStream>& stream) {
  std::lock_guard<std::mutex> lock(fMutex);
  // A null stream, or one that is not the current write stream, is ignored, so releasing twice is
  // harmless.
  if (!fWriteStream || stream.get() != fWriteStream.get()) return;
  std::shared_ptr<PersistFileOStream> released;
  // The list gives up the stream before flushing, so a flush that throws does not leave it locked
  // for writing.
  released.swap(fWriteStream);
  released->Flush();
}

DisplayList::WriteStreamGetter::~WriteStreamGetter() {
  // An exception leaving a destructor would end the program, so it is turned into a message here.
  try {
    fList.ReleaseWriteStream(fStream);
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
}

void DisplayList::StreamCopyRawBytes(PersistIStream& is, PersistOStream& os, uint64_t n) {
  // A small copy allocates just its own size; with n at zero the vector is empty and the loop does
  // not run.
  std::vector<char> piece(static_cast<std::size_t>(std::min<uint64_t>(n, kCopyPiece)));
  while (n > 0) {
    const std::size_t k = static_cast<std::size_t>(std::min<uint64_t>(n, piece.size()));
    is.Read(piece.data(), k);
    os.Write(piece.data(), k);
    n -= k;
  }
}

void DisplayList::PersistTo(PersistOStream& os) const {
  std::lock_guard<std::mutex> lock(fMutex);
  if (fWriteStream) throw std::runtime_error("You may not save a DisplayList while there is an outstanding write stream");
  const uint64_t n = fFile->GetSize();
  // Reads the file rather than the shared copy, so saving works while read streams are open and
  // loads nothing whole into memory.
  PersistFileIStream in(fFile, false, kCopyPiece);
  os.WriteTypeTag(PersistTypes::kDisplayList);
  os << PersistObjectVersion(kDisplayListVersion);
  os << n;
  StreamCopyRawBytes(in, os, n);
}

void DisplayList::InitializeFrom(PersistIStream& is, Contents contents) {
  std::lock_guard<std::mutex> lock(fMutex);
  if (fWriteStream)
    throw std::runtime_error("You may not (re)initialize a DisplayList while there is an outstanding write stream");
  // This also refuses a stream acquired from this same list, which would otherwise be replaced
  // while being read.
  if (!fReadStreams.empty())
    throw std::runtime_error("You may not (re)initialize a DisplayList while there are outstanding reads streams");
  // Everything is read and checked before the list's own bytes are touched.
  is.ReadTypeTag(PersistTypes::kDisplayList);
  ReadAndCheckVersion(is, kDisplayListVersion);
  uint64_t n = 0;
  is >> n;
  is.CheckStoredCount(n, 1, 0);
  std::shared_ptr<File::IFileAccess> file = NewListFile();
  {
    PersistFileOStream out(file, true, kCopyPiece);
    StreamCopyRawBytes(is, out, n);
    out.Flush();
  }
  // Read back from the new file, so that a list takes no more memory than a piece.
  if (contents == kOperations) {
    PersistFileIStream operations(file, false, kCopyPiece);
    GraphicsPortRecorder::CheckRecording(operations);
  }
  // The point of commitment: whatever threw earlier left fFile as it was. A copy in memory would
  // belong to the old file, so it goes too.
  fFile = std::move(file);
  fCopy.reset();
}

AnchoredDisplayList::AnchoredDisplayList(PersistIStream& is) : fList(std::make_shared<DisplayList>()) {
  ReadAndCheckVersion(is, kDisplayListVersion);
  // The default contents apply, so a list whose operations fail the recording check is refused
  // here. The read order must match PersistTo below.
  fList->InitializeFrom(is);
  is >> fOrigin >> fOpposite;
}

bool AnchoredDisplayList::MapsOnto(const Rect2& target) const {
  const Vector2 size = fOpposite - fOrigin;
  // Matrix answers with something false when it accepts the matrix, hence the negation.
  const auto maps = [&size](double width, double height) {
    return !GraphicsPortRules::Matrix(GraphicsMatrix(Rect2(0, 0, size.x, size.y), Rect2(0, 0, width, height)));
  };
  // The smallest and largest sides stand for the sizes between them, as the scale grows steadily
  // with the side. A list 200 wide has a scale of 0.005 at one pixel and about 21 million at
  // kLargestSide.
  return std::isfinite(fOrigin.x) && std::isfinite(fOrigin.y) && std::isfinite(fOpposite.x) &&
         std::isfinite(fOpposite.y) && maps(target.x1 - target.x0, target.y1 - target.y0) && maps(1, 1) &&
         maps(kLargestSide, kLargestSide);
}

void AnchoredDisplayList::PersistTo(PersistOStream& os) const {
  os << PersistObjectVersion(kDisplayListVersion);
  fList->PersistTo(os);
  os << fOrigin << fOpposite;
}

// ---------------------------------------------------------------------------
// Self-test

static void TestDisplayList() {
  const UTFString<UTF8StringTraits> hello("hello"), there("there");
  DisplayList d1;
  {
    DisplayList::WriteStreamGetter w(d1);
    w.get() << hello;
    TEST_EXPECT_EXCEPTION(DisplayList::ReadStreamGetter r(d1));
    TEST_EXPECT_EXCEPTION(DisplayList::WriteStreamGetter w2(d1));
  }
  {
    // A second write session has to append after the first; the reads below expect both strings in
    // order.
    DisplayList::WriteStreamGetter w(d1);
    w.get() << there;
  }
  {
    UTFString<UTF8StringTraits> a1, a2, b1, b2;
    DisplayList::ReadStreamGetter s1(d1);
    s1.get() >> a1;
    TEST_EXPECT(!s1.get().AtEnd());
    DisplayList::ReadStreamGetter s2(d1);
    s2.get() >> a2;
    TEST_EXPECT(!s2.get().AtEnd());
    s2.get() >> b2;
    s1.get() >> b1;
    TEST_EXPECT(s1.get().AtEnd());
    TEST_EXPECT(s2.get().AtEnd());
    TEST_EXPECT(a1 == hello);
    TEST_EXPECT(b1 == there);
    TEST_EXPECT(a2 == hello);
    TEST_EXPECT(b2 == there);
    TEST_EXPECT_EXCEPTION(DisplayList::WriteStreamGetter w(d1));
  }
  DisplayList d2, d3;
  {
    DisplayList::WriteStreamGetter w(d2);
    // Nests the stored form of d1 inside the bytes of d2, from which d3 is then loaded. Strings
    // are not drawing operations, hence kAnyBytes.
    d1.PersistTo(w.get());
  }
  {
    DisplayList::ReadStreamGetter t2(d2);
    d3.InitializeFrom(t2.get(), DisplayList::kAnyBytes);
    DisplayList::ReadStreamGetter t3(d3);
    UTFString<UTF8StringTraits> a, b;
    t3.get() >> a >> b;
    TEST_EXPECT(a == hello);
    TEST_EXPECT(b == there);
    TEST_EXPECT(t2.get().AtEnd());
    TEST_EXPECT(t3.get().AtEnd());
  }
  DisplayList d4, d5;
  {
    DisplayList::ReadStreamGetter r4(d4);
    DisplayList::WriteStreamGetter w5(d5);
    {
      DisplayList::WriteStreamGetter w3(d3);
      TEST_EXPECT_EXCEPTION(d3.InitializeFrom(r4.get(), DisplayList::kAnyBytes));
      TEST_EXPECT_EXCEPTION(d3.PersistTo(w5.get()));
    }
    DisplayList::ReadStreamGetter r3(d3);
    TEST_EXPECT_EXCEPTION(d3.InitializeFrom(r4.get(), DisplayList::kAnyBytes));
    // Unlike loading, saving is allowed while a reader is open.
    d3.PersistTo(w5.get());
  }
}

static TestCollector::Registrar sRegTestDisplayList("TestDisplayList", &TestDisplayList);
