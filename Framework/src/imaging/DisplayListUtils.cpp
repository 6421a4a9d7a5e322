/*
 * Rasterizes an anchored display list into a tiled image, chunk by chunk on the thread pool.
 * DrawIntoTiledImage plans chunks that fit the manager's buffers and queues one task for each; a
 * task borrows a buffer, replays the whole list into it through cairo with the matrix shifted to
 * its own corner, and then copies the pixels into the image under a mutex common to the job. The
 * first real failure is kept aside while the other tasks are cancelled, and it is rethrown to the
 * caller once the job has ended.
 */
#include "DisplayListUtils.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "CairoGraphicsPort.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "PixelMap.h"
#include "TiledImageUtils.h"
#include "VrmAssert.h"

namespace DisplayListUtils {

namespace {

const char* const kSourcePath = "Framework/src/DisplayListUtils";

// Rounds up: 10 by 4 gives 3, and 0 gives 0. b must not be zero.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// A chunk's buffer is zeroed in pieces of this size, a large one with the pool's free
// workers, where its pages are first touched; its pixels go into the image in bands of
// about kTransferBandBytes, side by side on the workers.
constexpr std::size_t kZeroPieceBytes = std::size_t(1) << 20;
constexpr uint64_t kTransferBandBytes = uint64_t(4) << 20;

void ZeroChunk(unsigned char* data, std::size_t bytes) {
  // Without this the piece count would be zero, and the subtraction for the last piece's size
  // would wrap around.
  if (bytes == 0) return;
  std::vector<void*> pieces(CeilDiv(bytes, kZeroPieceBytes));
  for (std::size_t k = 0; k < pieces.size(); ++k) pieces[k] = data + k * kZeroPieceBytes;
  // The last piece may be shorter: 2.5 MiB makes three pieces, the last of 0.5 MiB.
  PixelMapMemory::ZeroBlocks(pieces.data(), pieces.size(), kZeroPieceBytes,
                             bytes - (pieces.size() - 1) * kZeroPieceBytes);
}

}  // namespace

// ---------------------------------------------------------------------------
// Chunk buffers

CairoMemoryManager::CairoMemoryManager() : fChunkSize(kChunkBytes) {
  if (get_number_of_cores() != 0) Allocate(1);
}

CairoMemoryManager::CairoMemoryManager(uint64_t chunkSize, unsigned buffers) : fChunkSize(chunkSize) {
  Allocate(buffers);
}

void CairoMemoryManager::Allocate(unsigned buffers) {
  for (unsigned i = 0; i < buffers; ++i) {
    // The comparison keeps a 64-bit chunk size from being cut short where size_t is narrower.
    void* bytes = fChunkSize <= SIZE_MAX ? std::malloc(static_cast<std::size_t>(fChunkSize)) : nullptr;
    if (!bytes) {
      ASSERTION_FAILED(kSourcePath, __LINE__, "chunk.get()");
      return;
    }
    fPool.add(Buffer(static_cast<unsigned char*>(bytes), [](unsigned char* p) { std::free(p); }));
    // Counts only buffers that were really obtained. Planning divides the height by this number,
    // and drawing refuses to start when it is zero.
    ++fBuffers;
  }
}

CairoMemoryManager& GetCairoMemoryManager() {
  // Never deleted, so the buffers remain usable by threads still running while static objects are
  // destroyed.
  static CairoMemoryManager* manager = new CairoMemoryManager();
  return *manager;
}

// ---------------------------------------------------------------------------
// Planning

ChunkPlan PlanChunks(unsigned width, unsigned height, unsigned tileHeight, uint64_t chunkSize, unsigned buffers) {
  ChunkPlan plan;
  if (width == 0 || height == 0) return plan;
  const uint64_t w = width, h = height;
  // Aims at one chunk per buffer, but no lower than a tile unless the image is. With 4 buffers and
  // tiles of 64 rows, a height of 1,000 gives 250 rows and a height of 100 gives 64.
  uint64_t rows = std::max(CeilDiv(h, std::max(buffers, 1u)), std::min(h, uint64_t(tileHeight)));
  uint64_t columns = w;
  if (rows * w * 4 > chunkSize) {
    // Keeps the full width and takes as many rows as fit: 10,000 pixels across in a 64 MiB chunk
    // allow 1,677 rows. If not even one row fits, planning fails.
    rows = chunkSize / (w * 4);
    if (rows == 0) throw std::bad_alloc();
  }
  if (w >= kCairoLimit || rows >= kCairoLimit) {
    // Splits the width evenly instead of leaving a narrow rest: 2.5 times the limit gives three
    // columns of about 0.83 of it. The rows are then worked out afresh from the chunk size and may
    // exceed the image height.
    const uint64_t k = CeilDiv(w, kCairoLimit);
    columns = CeilDiv(w, k);
    rows = std::min(chunkSize / (columns * 4), uint64_t(kCairoLimit));
    if (rows == 0) throw std::bad_alloc();
  }
  if (columns > kCairoLimit) ASSERTION_FAILED(kSourcePath, __LINE__, "columnsPerChunk <= kCairoLimit");
  if (rows * columns * 4 > chunkSize)
    ASSERTION_FAILED(kSourcePath, __LINE__, "rowsPerChunk * columnsPerChunk * 4 <= biggestPossibleChunk");
  plan.rowsPerChunk = unsigned(rows);
  plan.columnsPerChunk = unsigned(columns);
  return plan;
}

// ---------------------------------------------------------------------------
// Chunks

void ChunkFailure::Keep(std::exception_ptr e) {
  mutex::scoped_lock lock(fMutex);
  // Several workers may fail at once; the first to get the lock wins and later errors are dropped.
  if (!fFirst) fFirst = std::move(e);
}

std::exception_ptr ChunkFailure::Get() {
  mutex::scoped_lock lock(fMutex);
  return fFirst;
}

// The mutex and the manager are borrowed, not owned, so both must outlive the task.
// DrawIntoTiledImage ensures this for its local mutex by waiting for the job.
CairoRenderChunk::CairoRenderChunk(std::shared_ptr<ITiledImage> image, std::shared_ptr<const DisplayList> list,
                                   const ChunkRect& rect, const GraphicsMatrix& anchorToImage,
                                   const Vector2& translation, DrawMode mode, mutex* transferMutex,
                                   CairoMemoryManager& manager, std::shared_ptr<ChunkFailure> failure)
    : fImage(std::move(image)),
      fList(std::move(list)),
      fX(rect.x),
      fY(rect.y),
      fWidth(rect.width),
      fHeight(rect.height),
      fMatrix(anchorToImage),
      fTranslation(translation),
      fMode(mode),
      fTransferMutex(transferMutex),
      fManager(manager),
      fFailure(std::move(failure)) {}

void CairoRenderChunk::run() {
  try {
    Render();
  } catch (const cancel_exception&) {
    // A plain cancellation is passed on without being kept, so the caller does not mistake it for
    // a failure.
    throw;
  } catch (...) {
    // Kept for the caller, who reports it; the other chunks stop as for a cancellation.
    fFailure->Keep(std::current_exception());
    throw cancel_exception();
  }
}

void CairoRenderChunk::Render() {
  // Widened before multiplying, as the product can exceed 32 bits.
  const uint64_t bytes = uint64_t(fWidth) * fHeight * 4;
  if (bytes > fManager.GetChunkSize()) throw std::runtime_error("Chunk not big enough for rasterization task");
  check_current_thread_cancel_flag();
  // Held until the method returns, since the transfer at the end still reads from it.
  resource_pool<CairoMemoryManager::Buffer>::checked_out_resource buffer(fManager.fPool);
  unsigned char* data = buffer.get().get();
  // A pooled buffer holds the pixels of its previous chunk, and cairo draws over what it finds.
  ZeroChunk(data, static_cast<std::size_t>(bytes));
  const int stride = int(fWidth * 4);
  {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, int(fWidth), int(fHeight), stride),
        &cairo_surface_destroy);
    ThrowOnCairoError(cairo_surface_status(surface.get()));
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), &cairo_destroy);
    cairo_matrix_t matrix;
    // Subtracting the chunk's corner moves it to the surface's origin: in a chunk starting at row
    // 1,677, image row 1,700 lands on row 23.
    cairo_matrix_init(&matrix, fMatrix.a, fMatrix.b, fMatrix.c, fMatrix.d, fMatrix.tx - fX, fMatrix.ty - fY);
    cairo_set_matrix(context.get(), &matrix);
    cairo_set_line_join(context.get(), CAIRO_LINE_JOIN_MITER);
    // At this limit cairo bevels corners sharper than about 113 degrees; a right angle needs 1.41
    // and so loses its point.
    cairo_set_miter_limit(context.get(), static_cast<double>(1.2f));
    cairo_set_line_cap(context.get(), CAIRO_LINE_CAP_BUTT);
    // An unusable matrix fails the chunk before a port sees the context.
    ThrowOnCairoError(cairo_status(context.get()));
    {
      auto port = std::make_shared<CairoGraphicsPort>(context.get(), fMatrix.GetScaleY() < 0);
      OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(fList, port, fTranslation);
      // An error stays in a cairo context once set, so one check after the replay covers all the
      // drawing.
      ThrowOnCairoError(cairo_status(context.get()));
    }
    // Cairo must finish pending drawing before the pixels are read directly from the buffer.
    cairo_surface_flush(surface.get());
  }
  // Chunks may render at the same time, but only one at a time writes to the image.
  mutex::scoped_lock lock(*fTransferMutex);
  // Bands of whole tile rows go into the image side by side on the pool's workers, each
  // writing only its own rows.
  const unsigned tileRows = std::max(1u, fImage->GetTilePixelHeight());
  const uint64_t bandBytes = uint64_t(std::max(fWidth, 1u)) * 4 * tileRows;
  // With tiles of 256 rows, a width of 1,000 has 1,024,000 bytes per tile row, so a band takes 4
  // of them, 1,024 rows; a chunk of 2,500 rows makes bands of 1,024, 1,024 and 452. At a width of
  // 10,000 one tile row already exceeds the target, and the minimum of one applies.
  const unsigned bandRows = tileRows * unsigned(std::max<uint64_t>(1, kTransferBandBytes / bandBytes));
  const unsigned bands = unsigned(CeilDiv(fHeight, bandRows));
  run_shared(get_default_thread_pool(), bands, [&](std::size_t k) {
    const unsigned top = unsigned(k) * bandRows, rows = std::min(bandRows, fHeight - top);
    TransferCairoRect(fImage, fMode, fX, fY + top, fWidth, rows, data + std::size_t(top) * stride, stride);
  });
}

void TransferCairoRect(const std::shared_ptr<ITiledImage>& image, DrawMode mode, unsigned x, unsigned y,
                       unsigned width, unsigned height, const void* data, int32_t stride) {
  if (mode != 0)
    TiledImageUtils::PutRectFromCairo(image, x, y, width, height, data, stride);
  else
    TiledImageUtils::CompositeRectFromCairo(image, x, y, width, height, data, stride);
}

// ---------------------------------------------------------------------------

void DrawIntoTiledImage(const std::shared_ptr<const AnchoredDisplayList>& list,
                        const std::shared_ptr<ITiledImage>& image, DrawMode mode) {
  DrawIntoTiledImage(list, image, mode, GetCairoMemoryManager());
}

void DrawIntoTiledImage(const std::shared_ptr<const AnchoredDisplayList>& list,
                        const std::shared_ptr<ITiledImage>& image, DrawMode mode, CairoMemoryManager& manager) {
  mutex transferMutex;
  const unsigned width = image->GetPixelsWide(), height = image->GetPixelsHigh();
  const Vector2 size(list->GetOpposite().x - list->GetOrigin().x, list->GetOpposite().y - list->GetOrigin().y);
  // With corners (10, 20) and (110, 70) and an image of 400 by 200, the scale is 4. A recorded
  // point (35, 30) is first translated to (25, 10) and then lands on pixel (100, 40).
  const GraphicsMatrix toImage(Rect2(0, 0, size.x, size.y), Rect2(0, 0, width, height));
  // A missing buffer is never drawn into.
  if (width != 0 && height != 0 && manager.GetBufferCount() == 0) throw std::bad_alloc();
  const ChunkPlan plan =
      PlanChunks(width, height, image->GetTilePixelHeight(), manager.GetChunkSize(), manager.GetBufferCount());
  auto failure = std::make_shared<ChunkFailure>();
  const std::shared_ptr<const DisplayList> displayList = list->GetList();
  const Vector2 translation(-list->GetOrigin().x, -list->GetOrigin().y);
  parallel_job job(get_default_thread_pool());
  ForEachChunk(plan, width, height, [&](const ChunkRect& rect) {
    job.add(std::make_shared<CairoRenderChunk>(image, displayList, rect, toImage, translation, mode, &transferMutex,
                                               manager, failure));
  });
  job.release();
  job.acquire();
  // Looked at before the job's state, because a failed chunk also ends the job like a cancellation
  // and its real cause would be lost.
  if (std::exception_ptr first = failure->Get()) std::rethrow_exception(first);
  if (job.get_state() != 2) throw cancel_exception();
}

}  // namespace DisplayListUtils
