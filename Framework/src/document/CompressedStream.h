#pragma once
// The compressed block container: a persistence stream that cuts what is written
// through it into blocks of a fixed size, compresses them in parallel on a private
// pool and writes them to a wrapped stream, and its twin that reads them back.
//
// In the wrapped stream: the tag 25 (only when it is typed), version 0x03000001 and
// the mode (1 LZJB, 2 zlib) as an unsigned char; then blocks, each a uint32 raw
// length, a uint32 packed length and the packed bytes; then a raw length of 0. Every
// block but the last is exactly the block size.
//
// Each block is one job of the pool, and up to two per pool thread are in flight: the
// writer fills the next blocks while earlier ones compress and writes them in order as
// they are done; the reader reads ahead and decompresses the next blocks while it
// serves one. The grouping is not part of the format.
//
// Both streams forward their policies to the wrapped stream, and each is used by one
// thread at a time; nothing may go through the wrapped stream while they are open.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "PersistIOStream.h"
#include "ThreadStuff.h"

namespace CompressedStream {

constexpr uint32_t kVersion = 0x03000001;
// The largest block a reader accepts, and so the largest a writer makes.
constexpr uint32_t kMaxBlockBytes = 16u << 20;
// The pool of each stream has at most this many threads.
constexpr unsigned kMaxThreads = 16;

// The most packed bytes a block of raw bytes may take in a mode; 0 for an unknown mode.
uint64_t PackedBound(uint8_t mode, uint32_t rawBytes);

// min(get_number_of_cores(), 16) for 0, else the count clamped to 1 .. 16.
unsigned PoolThreads(unsigned requested);

}  // namespace CompressedStream

class CompressedOStream : public PersistOStream {
 public:
  enum CompressionMode : uint8_t { kLZJB = 1, kZlib = 2 };

  struct Buffer {
    std::vector<unsigned char> raw;  // reserved to the block size, never grown
    std::vector<unsigned char> packed;
  };

  // Writes the header at once. The block size is 1 to 16 MiB (std::invalid_argument
  // otherwise); threads 0 means min(cores, 16).
  CompressedOStream(PersistOStream& out, CompressionMode mode, unsigned long blockSize, unsigned threads = 0);
  // Flushes when Flush was not called, ignoring what that throws.
  ~CompressedOStream() override;

  // "Error while compressing stream" when a block cannot be compressed (from the call
  // that waits for it, and from every later call); cancel_exception when the calling
  // thread is cancelled while it waits for the compression.
  void Write(const void* bytes, std::size_t count) override;
  // Writes what is left and the end marker; later calls do nothing, and nothing may be
  // written after it (std::logic_error).
  void Flush();

  bool IsCompressing() const override { return true; }
  void SetPolicy(const std::string& name, const std::string& value) override { fOut.SetPolicy(name, value); }
  std::string GetPolicy(const std::string& name) const override { return fOut.GetPolicy(name); }

 private:
  void ObtainAnEmptyBuffer();
  void BeginUsingBuffer(unsigned index);
  // Starts the compression of the current buffer.
  void CompressBuffer();
  // Waits for the oldest buffer in flight and writes it.
  void WriteOldestBuffer();
  [[noreturn]] void ThrowFailed() const;

  PersistOStream& fOut;
  std::vector<std::shared_ptr<Buffer>> fBuffers;
  uint32_t fIndex = 0;
  std::shared_ptr<Buffer> fCurrent;
  bool fFlushed = false;
  bool fFailed = false;
  CompressionMode fMode;
  std::size_t fBlockSize;
  // The buffers in flight are fOldest and the fInFlight - 1 after it, in the ring's order.
  uint32_t fOldest = 0;
  uint32_t fInFlight = 0;
  thread_pool fPool;
  // One per buffer, set while it compresses; destroyed first, so that no task outlives
  // its buffer or the pool.
  std::vector<std::unique_ptr<parallel_job>> fJobs;
};

class CompressedIStream : public PersistIStream {
 public:
  struct Buffer {
    std::vector<unsigned char> raw;  // sized to the block's raw length
    std::size_t position = 0;
    std::vector<unsigned char> packed;
  };

  // Reads and checks the header at once: the wrapped stream's type mismatch for a tag
  // other than 25, the unexpected-version error for another version. Any mode byte is
  // taken; blocks of an unknown mode are refused when they are needed.
  explicit CompressedIStream(PersistIStream& in, unsigned threads = 0);
  ~CompressedIStream() override;

  // "CompressedIStream read past end of stream" beyond the end marker, "Error while
  // decompressing stream - file may have been damaged" for a block that does not
  // decode to its raw length or whose lengths cannot be right (a raw length above
  // 16 MiB, a packed length above the mode's bound), and the wrapped stream's error
  // for a packed length beyond what it holds, checked before anything is allocated.
  // Each is raised once the bytes before it have been served, and again by every later
  // call.
  void Read(void* bytes, std::size_t count) override;
  // True when no byte is left before the end marker; may read and decompress blocks.
  bool AtEnd() override;

  void SetPolicy(const std::string& name, const std::string& value) override { fIn.SetPolicy(name, value); }
  std::string GetPolicy(const std::string& name) const override { return fIn.GetPolicy(name); }

 private:
  // False when nothing is left.
  bool ObtainABufferWithData();
  void BeginUsingBuffer(unsigned index);
  // Reads blocks into the free buffers and starts their decompression, up to the end
  // marker or the first error, which is kept for when the blocks before it are used.
  void ReadBuffers();
  void DecompressBuffer(unsigned index);
  [[noreturn]] void ThrowDamaged() const;

  PersistIStream& fIn;
  std::vector<std::shared_ptr<Buffer>> fBuffers;
  uint32_t fIndex = 0;
  std::shared_ptr<Buffer> fCurrent;
  // The buffers read are fIndex and the fFilled - 1 after it, in the ring's order; the
  // first is current while fCurrent is set.
  uint32_t fFilled = 0;
  bool fEndSeen = false;
  uint8_t fMode = 0;
  // What reading the next block raised, or the damage found: raised once the buffers
  // read before it are used, and by every call after that.
  std::exception_ptr fFailure;
  thread_pool fPool;
  // One per buffer, set while it decompresses; destroyed first.
  std::vector<std::unique_ptr<parallel_job>> fJobs;
};

// One block of a group, compressed or decompressed as one task of the stream's job.
// A failure throws cancel_exception inside the task, so that the job is not completed.
class BufferCompressor : public task_base {
 public:
  BufferCompressor(CompressedOStream::Buffer* buffer, uint8_t mode) : fBuffer(buffer), fMode(mode) {}

 protected:
  void run() override;

 private:
  CompressedOStream::Buffer* fBuffer;
  uint8_t fMode;
};

class BufferDecompressor : public task_base {
 public:
  BufferDecompressor(CompressedIStream::Buffer* buffer, uint8_t mode) : fBuffer(buffer), fMode(mode) {}

 protected:
  void run() override;

 private:
  CompressedIStream::Buffer* fBuffer;
  uint8_t fMode;
};
