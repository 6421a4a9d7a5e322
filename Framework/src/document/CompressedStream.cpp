// The compressed block container.
#include "CompressedStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "Formatting.h"
#include "LZJB.h"

namespace CompressedStream {

// Gives the largest packed size a block may have, or 0 for an unknown mode. The compressor sizes
// its output with it, and the reader uses it to refuse impossible lengths before allocating.
uint64_t PackedBound(uint8_t mode, uint32_t rawBytes) {
  switch (mode) {
    case CompressedOStream::kLZJB:
      return LZJBCompressBound(rawBytes);
    case CompressedOStream::kZlib:
      return compressBound(rawBytes);
    default:
      return 0;
  }
}

// The result is at least 1 even if the core count comes back as 0, so the streams have two or more
// buffers and their modulo arithmetic never divides by zero.
unsigned PoolThreads(unsigned requested) {
  const unsigned n = requested == 0 ? get_number_of_cores() : requested;
  return std::clamp(n, 1u, kMaxThreads);
}

}  // namespace CompressedStream

namespace {

constexpr unsigned long kPoolStackBytes = 262144;
// Buffers a stream keeps per pool thread: while one set is in flight the next fills.
constexpr unsigned kBuffersPerThread = 2;

// One buffer's task as a job of its own, started. The job outlives the call, and maybe
// the calling thread's progress, so it reports to none.
template <class Task, class Buffer>
std::unique_ptr<parallel_job> Started(thread_pool& pool, Buffer* buffer, uint8_t mode) {
  const scoped_thread_phase_progress none(nullptr);
  auto job = std::make_unique<parallel_job>(pool);
  job->add(std::make_shared<Task>(buffer, mode));
  job->release();
  return job;
}

// Waits for the job and lets it go; false when it did not complete. The wait throws
// cancel_exception when the calling thread is cancelled.
bool Finished(std::unique_ptr<parallel_job>& job) {
  // Moving the job out first leaves its slot empty even when the wait throws, so a job is waited
  // for once only.
  const std::unique_ptr<parallel_job> done = std::move(job);
  done->acquire();
  return done->get_state() == 2;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writing

CompressedOStream::CompressedOStream(PersistOStream& out, CompressionMode mode, unsigned long blockSize,
                                     unsigned threads)
    : fOut(out),
      fMode(mode),
      fBlockSize(blockSize),
      fPool(CompressedStream::PoolThreads(threads), kPoolStackBytes) {
  // A block size of 0 would keep Write looping without consuming a byte, and the upper limit is
  // the one the reader enforces on raw lengths.
  if (blockSize == 0 || blockSize > CompressedStream::kMaxBlockBytes)
    throw std::invalid_argument("CompressedOStream: the block size must be 1 byte to 16 MiB");
  // Four pool threads give eight buffers, used as a ring; fJobs holds the job of the buffer with
  // the same index.
  for (unsigned i = 0; i < kBuffersPerThread * fPool.number_of_threads(); ++i) {
    auto buffer = std::make_shared<Buffer>();
    buffer->raw.reserve(blockSize);
    fBuffers.push_back(std::move(buffer));
  }
  fJobs.resize(fBuffers.size());
  BeginUsingBuffer(0);
  // The reading constructor expects this order: type tag (on a typed stream), version, mode byte.
  fOut.WriteTypeTag(PersistTypes::kCompressedStream);
  fOut << PersistObjectVersion(CompressedStream::kVersion);
  fOut << static_cast<unsigned char>(fMode);
}

// Errors caught here reach nobody, so a caller that needs to know whether the last blocks were
// written calls Flush itself.
CompressedOStream::~CompressedOStream() {
  if (fFlushed) return;
  try {
    Flush();
  } catch (const std::exception&) {
  }
}

void CompressedOStream::Write(const void* bytes, std::size_t count) {
  if (fFlushed) throw std::logic_error("CompressedOStream: written after Flush");
  // After a failure the current buffer may still belong to a running job, so nothing more may be
  // appended to it.
  if (fFailed) ThrowFailed();
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    std::vector<unsigned char>& raw = fCurrent->raw;
    // The current buffer always has room at this point, because a full one is exchanged at once
    // below. With 100-byte blocks, a write of 250 bytes into an empty buffer sends off two blocks
    // and leaves 50 bytes waiting.
    const std::size_t n = std::min(count, fBlockSize - raw.size());
    raw.insert(raw.end(), p, p + n);
    p += n;
    count -= n;
    if (raw.size() == fBlockSize) ObtainAnEmptyBuffer();
  }
}

void CompressedOStream::Flush() {
  if (fFlushed) return;
  // Set before the work, so that the destructor does not try again when something below throws.
  fFlushed = true;
  if (fFailed) ThrowFailed();
  // An empty buffer is not sent, since a raw length of 0 is the end mark written below.
  if (!fCurrent->raw.empty()) CompressBuffer();
  while (fInFlight > 0) WriteOldestBuffer();
  fOut << uint32_t(0);
}

// The buffers in flight form an unbroken run of the ring from fOldest to fIndex. Once the loop has
// brought their number below the ring size, the buffer after fIndex is therefore free to refill.
void CompressedOStream::ObtainAnEmptyBuffer() {
  CompressBuffer();
  // What is done goes out at once; with every buffer in flight, the oldest is waited for.
  while (fInFlight == fBuffers.size() || (fInFlight > 0 && fJobs[fOldest]->get_state() != 1)) WriteOldestBuffer();
  BeginUsingBuffer((fIndex + 1) % fBuffers.size());
}

void CompressedOStream::BeginUsingBuffer(unsigned index) {
  fIndex = index;
  fCurrent = fBuffers[index];
  fCurrent->raw.clear();
}

// The task holds a plain pointer to the buffer, so the buffer must stay untouched until Finished
// has returned for this slot.
void CompressedOStream::CompressBuffer() {
  fJobs[fIndex] = Started<BufferCompressor>(fPool, fCurrent.get(), fMode);
  ++fInFlight;
}

void CompressedOStream::WriteOldestBuffer() {
  const uint32_t index = fOldest;
  // The ring moves on before the wait, so a block that fails is not waited for a second time.
  // Blocks leave in the order they were filled, whichever job ends first.
  fOldest = (fOldest + 1) % fBuffers.size();
  --fInFlight;
  // A block lost to a failure or a cancellation leaves nothing more to write.
  try {
    if (!Finished(fJobs[index])) ThrowFailed();
    const Buffer& buffer = *fBuffers[index];
    // Each block is its raw length, its packed length and then the packed bytes; ReadBuffers takes
    // them in that order.
    fOut << static_cast<uint32_t>(buffer.raw.size()) << static_cast<uint32_t>(buffer.packed.size());
    fOut.Write(buffer.packed.data(), buffer.packed.size());
  } catch (...) {
    fFailed = true;
    throw;
  }
}

void CompressedOStream::ThrowFailed() const { throw Formatting::Exception("Error while compressing stream"); }

void BufferCompressor::run() {
  std::vector<unsigned char>& raw = fBuffer->raw;
  std::vector<unsigned char>& packed = fBuffer->packed;
  const uint64_t bound = CompressedStream::PackedBound(fMode, static_cast<uint32_t>(raw.size()));
  // Throwing ends the job without completing it, which the stream's thread sees as false from
  // Finished and turns into its own exception.
  if (bound == 0) throw cancel_exception();
  packed.resize(bound);
  if (fMode == CompressedOStream::kLZJB) {
    packed.resize(LZJBCompress(packed.data(), raw.data(), static_cast<unsigned>(raw.size())));
    return;
  }
  // Goes in as the room available and comes back as the bytes used, to which packed is then cut.
  uLongf length = static_cast<uLongf>(packed.size());
  if (compress2(packed.data(), &length, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw cancel_exception();
  packed.resize(length);
}

// ---------------------------------------------------------------------------
// Reading

CompressedIStream::CompressedIStream(PersistIStream& in, unsigned threads)
    : fIn(in), fPool(CompressedStream::PoolThreads(threads), kPoolStackBytes) {
  for (unsigned i = 0; i < kBuffersPerThread * fPool.number_of_threads(); ++i)
    fBuffers.push_back(std::make_shared<Buffer>());
  fJobs.resize(fBuffers.size());
  if (fIn.IsTyped()) {
    const uint16_t tag = PersistRaw::Read<uint16_t>(fIn);
    if (tag != PersistTypes::kCompressedStream)
      fIn.ThrowTypeMismatch(PersistTypeID(tag), PersistTypeID(PersistTypes::kCompressedStream));
  }
  ReadAndCheckVersion(fIn, CompressedStream::kVersion);
  unsigned char mode = 0;
  fIn >> mode;
  // The mode is not checked here; with an unknown one, the first block is reported as damaged.
  fMode = mode;
}

CompressedIStream::~CompressedIStream() = default;

// A request may span several blocks. When the data runs out midway, the bytes copied so far stay
// in the caller's memory and the exception follows.
void CompressedIStream::Read(void* bytes, std::size_t count) {
  unsigned char* out = static_cast<unsigned char*>(bytes);
  while (count > 0) {
    if (!fCurrent || fCurrent->position == fCurrent->raw.size()) {
      if (!ObtainABufferWithData()) throw Formatting::Exception("CompressedIStream read past end of stream");
    }
    Buffer& buffer = *fCurrent;
    const std::size_t n = std::min(count, buffer.raw.size() - buffer.position);
    std::memcpy(out, buffer.raw.data() + buffer.position, n);
    buffer.position += n;
    out += n;
    count -= n;
  }
}

// May read ahead and wait for a block, and so may throw as Read does. A block obtained here
// becomes the current one, and the next Read starts at its first byte.
bool CompressedIStream::AtEnd() {
  if (fCurrent && fCurrent->position < fCurrent->raw.size()) return false;
  return !ObtainABufferWithData();
}

bool CompressedIStream::ObtainABufferWithData() {
  if (fCurrent) {
    fCurrent.reset();
    fIndex = (fIndex + 1) % fBuffers.size();
    // fFilled counts the current buffer too, so it drops only now, when that buffer may be
    // refilled.
    --fFilled;
  }
  ReadBuffers();
  if (fFilled == 0) {
    // A failure met while reading ahead is raised only after the good blocks before it have been
    // served.
    if (fFailure) std::rethrow_exception(fFailure);
    return false;
  }
  try {
    if (!Finished(fJobs[fIndex])) ThrowDamaged();
  } catch (...) {
    // Nothing after a failed block is served.
    fFailure = std::current_exception();
    // With no filled buffers and fFailure set, ReadBuffers does nothing and every later call
    // raises the same failure again.
    fFilled = 0;
    throw;
  }
  BeginUsingBuffer(fIndex);
  return true;
}

void CompressedIStream::BeginUsingBuffer(unsigned index) {
  fIndex = index;
  fCurrent = fBuffers[index];
  fCurrent->position = 0;
}

// Reads ahead until the ring is full, so the underlying stream usually stands beyond the data
// already served. It stops right after the end mark and leaves what follows unread.
void CompressedIStream::ReadBuffers() {
  const uint32_t n = static_cast<uint32_t>(fBuffers.size());
  while (!fEndSeen && !fFailure && fFilled < n) {
    // The first free slot after the filled run: with 8 buffers, fIndex 6 and fFilled 3, it is slot
    // 1.
    const uint32_t index = (fIndex + fFilled) % n;
    try {
      uint32_t rawBytes = 0;
      fIn >> rawBytes;
      if (rawBytes == 0) {
        fEndSeen = true;
        break;
      }
      uint32_t packedBytes = 0;
      fIn >> packedBytes;
      // Nothing is allocated for lengths that no writer makes or the stream cannot hold.
      uint64_t remaining = 0;
      if (rawBytes > CompressedStream::kMaxBlockBytes || packedBytes > CompressedStream::PackedBound(fMode, rawBytes))
        ThrowDamaged();
      if (fIn.GetRemainingBytes(remaining) && packedBytes > remaining) fIn.ThrowReadPastEnd();
      Buffer& buffer = *fBuffers[index];
      buffer.packed.resize(packedBytes);
      fIn.Read(buffer.packed.data(), packedBytes);
      // This size is what the decompressor must produce exactly; any other length counts as
      // damage.
      buffer.raw.resize(rawBytes);
      buffer.position = 0;
    } catch (...) {
      // Kept rather than thrown, because earlier blocks may still be waiting to be served.
      fFailure = std::current_exception();
      break;
    }
    DecompressBuffer(index);
    ++fFilled;
  }
}

void CompressedIStream::DecompressBuffer(unsigned index) {
  fJobs[index] = Started<BufferDecompressor>(fPool, fBuffers[index].get(), fMode);
}

void CompressedIStream::ThrowDamaged() const {
  throw Formatting::Exception("Error while decompressing stream - file may have been damaged");
}

void BufferDecompressor::run() {
  std::vector<unsigned char>& raw = fBuffer->raw;
  const std::vector<unsigned char>& packed = fBuffer->packed;
  if (fMode == CompressedOStream::kLZJB) {
    // A block shorter than its header has no length to read.
    if (packed.size() < 8 || LZJBUncompressedSize(packed.data()) != raw.size() ||
        LZJBUncompress(raw.data(), packed.data(), static_cast<unsigned>(packed.size())) == 0)
      throw cancel_exception();
    return;
  }
  if (fMode == CompressedOStream::kZlib) {
    // A short result would leave bytes of an earlier block in the buffer.
    uLongf length = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        length != raw.size())
      throw cancel_exception();
    return;
  }
  // Reached with an unknown mode when the packed length is 0, as ReadBuffers refuses any greater
  // length for such a mode.
  throw cancel_exception();
}
