#pragma once
// Rasterising display lists into tiled images: the image is cut into chunks that
// fit the chunk buffer and cairo's size limit, and each chunk is rendered as a
// task on the default pool and put or composited into the image.
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "DisplayList.h"
#include "GraphicsMatrix.h"
#include "ITiledImage.h"
#include "ThreadStuff.h"

namespace DisplayListUtils {

// 0 composites over the image's pixels; any other value replaces them.
typedef int DrawMode;

// The largest side of a cairo image surface.
constexpr unsigned kCairoLimit = 32767;
// The one chunk buffer of the program, 320 MiB.
constexpr uint64_t kChunkBytes = 335544320;

// The source of chunk buffers.
class CairoMemoryManager {
 public:
  // The program's manager: one buffer of kChunkBytes.
  CairoMemoryManager();
  // A manager of `buffers` buffers of chunkSize bytes each (tests make small ones).
  CairoMemoryManager(uint64_t chunkSize, unsigned buffers);
  CairoMemoryManager(const CairoMemoryManager&) = delete;
  CairoMemoryManager& operator=(const CairoMemoryManager&) = delete;

  uint64_t GetChunkSize() const { return fChunkSize; }
  // The buffers that were allocated; 0 when allocation failed.
  unsigned GetBufferCount() const { return fBuffers; }

  typedef std::shared_ptr<unsigned char> Buffer;
  resource_pool<Buffer> fPool;

 private:
  void Allocate(unsigned buffers);

  uint64_t fChunkSize;
  unsigned fBuffers = 0;
};

// The process-wide manager, made on first use (at launch through the start-up slot).
CairoMemoryManager& GetCairoMemoryManager();

// How an image of width x height is cut: bands of rowsPerChunk rows from the top,
// each cut into chunks of columnsPerChunk columns from the left.
struct ChunkPlan {
  unsigned rowsPerChunk = 0;
  unsigned columnsPerChunk = 0;
};
struct ChunkRect {
  unsigned x, y, width, height;
};
// Throws std::bad_alloc when not one row fits a chunk. Allocates nothing.
ChunkPlan PlanChunks(unsigned width, unsigned height, unsigned tileHeight, uint64_t chunkSize, unsigned buffers);
// The chunks of a plan, top band first, left to right; none when a side is 0.
template <class F>
void ForEachChunk(const ChunkPlan& plan, unsigned width, unsigned height, F&& f) {
  if (width == 0 || height == 0) return;
  for (uint64_t y = 0; y < height; y += plan.rowsPerChunk)
    for (uint64_t x = 0; x < width; x += plan.columnsPerChunk)
      f(ChunkRect{unsigned(x), unsigned(y), unsigned(std::min<uint64_t>(width, x + plan.columnsPerChunk) - x),
                  unsigned(std::min<uint64_t>(height, y + plan.rowsPerChunk) - y)});
}

// The first failure of the chunks of one call.
class ChunkFailure {
 public:
  void Keep(std::exception_ptr e);
  std::exception_ptr Get();

 private:
  mutex fMutex;
  std::exception_ptr fFirst;
};

class CairoRenderChunk : public task_base {
 public:
  CairoRenderChunk(std::shared_ptr<ITiledImage> image, std::shared_ptr<const DisplayList> list, const ChunkRect& rect,
                   const GraphicsMatrix& anchorToImage, const Vector2& translation, DrawMode mode,
                   mutex* transferMutex, CairoMemoryManager& manager, std::shared_ptr<ChunkFailure> failure);

 protected:
  // Renders and transfers the chunk.
  void run() override;

 private:
  void Render();

  std::shared_ptr<ITiledImage> fImage;
  std::shared_ptr<const DisplayList> fList;
  uint32_t fX, fY, fWidth, fHeight;
  GraphicsMatrix fMatrix;
  Vector2 fTranslation;
  DrawMode fMode;
  mutex* fTransferMutex;
  CairoMemoryManager& fManager;
  std::shared_ptr<ChunkFailure> fFailure;
};

// Puts (mode non-zero) or composites (mode 0) ARGB32 cairo rows into the image.
void TransferCairoRect(const std::shared_ptr<ITiledImage>& image, DrawMode mode, unsigned x, unsigned y,
                       unsigned width, unsigned height, const void* data, int32_t stride);

// Maps the list's anchor rectangle onto the whole image and draws it there. Returns
// when every chunk is in the image; a failing chunk's error is thrown after the
// other chunks ended, and cancel_exception means cancellation.
void DrawIntoTiledImage(const std::shared_ptr<const AnchoredDisplayList>& list,
                        const std::shared_ptr<ITiledImage>& image, DrawMode mode);
void DrawIntoTiledImage(const std::shared_ptr<const AnchoredDisplayList>& list,
                        const std::shared_ptr<ITiledImage>& image, DrawMode mode, CairoMemoryManager& manager);

}  // namespace DisplayListUtils
