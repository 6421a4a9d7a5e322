#pragma once
// The bilinear resizer of the rendered image layers, with the buffer rules of a GPU
// compute resizer: a staging buffer and a destination buffer that grow to exactly the
// size asked for and never shrink, and a source texture re-made whenever the source
// size changes. Its device is the CPU, whose memory the caller's pixels already share:
// the buffers and the texture are kept as records of their sizes, and the kernels read
// the source and write the destination in place, as the CPU resize does, so both paths
// give the same bytes. A kernel's threads are bands of rows on the default thread pool. Calls must not overlap (the caller draws on the main thread).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

class MetalBilinearResizer {
 public:
  // x1 and y1 exclusive.
  struct Rect {
    uint32_t x0, y0, x1, y1;
    bool operator==(const Rect&) const = default;
  };
  // One dispatch of a kernel: its name, the destination rectangle and the grid size.
  struct Dispatch {
    std::string kernel;
    Rect rect;
    uint32_t threadsWide, threadsHigh;
  };
  typedef std::function<void(const std::string&)> LogSink;

  static MetalBilinearResizer& Shared();
  MetalBilinearResizer();

  bool IsAvailable() const { return fAvailable; }

  void EnsureStagingBufferForBytes(uint64_t bytes);
  void EnsureDestBufferForBytes(uint64_t bytes);
  void EnsureSourceTexture(uint32_t width, uint32_t height);
  // Makes the source the texture's contents for the call.
  void UploadSource(const unsigned char* source, uint32_t width, uint32_t height);

  // Whole image; both buffers top-down, rows of width x 4 bytes.
  void Resize(const unsigned char* source, uint32_t sourceWidth, uint32_t sourceHeight, unsigned char* destination,
              uint32_t destinationWidth, uint32_t destinationHeight);
  // The same with the rows' byte steps given, negative for bottom-up rows handed over
  // as their last row.
  void Resize(const unsigned char* source, int64_t sourceRowBytes, uint32_t sourceWidth, uint32_t sourceHeight,
              unsigned char* destination, int64_t destinationRowBytes, uint32_t destinationWidth,
              uint32_t destinationHeight);
  // Only the destination areas of the given source rectangles; the rest of the
  // destination keeps its bytes. An empty list does nothing at all.
  void Resize(const unsigned char* source, uint32_t sourceWidth, uint32_t sourceHeight, unsigned char* destination,
              uint32_t destinationWidth, uint32_t destinationHeight, const std::vector<Rect>& sourceRects);

  // The destination pixels of a source rectangle, cut at the destination's edges.
  static Rect MapSourceRect(const Rect& r, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t destinationWidth,
                            uint32_t destinationHeight);

  uint64_t StagingBufferBytes() const { return fStagingBufferBytes; }
  uint64_t DestBufferBytes() const { return fDestBufferBytes; }
  uint32_t SourceTextureWidth() const { return fSourceTextureWidth; }
  uint32_t SourceTextureHeight() const { return fSourceTextureHeight; }
  // How many buffers and textures have been made, for checking reuse.
  unsigned StagingBuffersMade() const { return fStagingBuffersMade; }
  unsigned DestBuffersMade() const { return fDestBuffersMade; }
  unsigned SourceTexturesMade() const { return fSourceTexturesMade; }
  // The dispatches of the last resize, in order.
  const std::vector<Dispatch>& LastDispatches() const { return fDispatches; }

  // Messages go to the system log unless a sink is set; returns the previous sink.
  LogSink SetLogSink(LogSink sink);

 private:
  void Log(const std::string& message);

  bool fAvailable = false;
  const unsigned char* fSourceTexture = nullptr;
  uint64_t fStagingBufferBytes = 0, fDestBufferBytes = 0;
  uint32_t fSourceTextureWidth = 0, fSourceTextureHeight = 0;
  unsigned fStagingBuffersMade = 0, fDestBuffersMade = 0, fSourceTexturesMade = 0;
  std::vector<Dispatch> fDispatches;
  LogSink fLogSink;
};

}  // namespace Platform
