/*
 * Changes the size of tiled images and runs neighbourhood filters over them, on 8-bit or 16-bit
 * samples with alpha as the last sample of a pixel. ResampleImage picks a template by format, and
 * bilinear resampling splits the result into bands that run as pool tasks. ApplyImageFilter cuts
 * the source into blocks that workers take from a shared counter, each computed into a private
 * buffer and then committed to the destination. When source and destination are one image and the
 * filter reads a margin, a commit waits until the neighbouring blocks have read their input. In
 * both schemes the first failure is kept and raised in the calling thread, ahead of a
 * cancellation.
 */
#include "TiledImageFilters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <new>

#include "Formatting.h"
#include "Progress.h"
#include "SpecialDecimation.h"
#include "TiledImageUtils.h"

namespace TiledImageUtils {

namespace {

const char kUnsupportedAttributes[] = "Unsupported image attributes";

[[noreturn]] void ThrowUnsupportedAttributes() { throw Formatting::Exception(kUnsupportedAttributes); }

// The four formats for which the templates below are instantiated; other images are refused before
// any template is chosen.
bool IsFilterableFormat(const ITiledImage& image) {
  const unsigned bits = image.GetBitsPerSample(), samples = image.GetSamplesPerPixel();
  return (bits == 8 || bits == 16) && (samples == 2 || samples == 4);
}

bool SameFormat(const ITiledImage& a, const ITiledImage& b) {
  return a.GetBitsPerSample() == b.GetBitsPerSample() && a.GetSamplesPerPixel() == b.GetSamplesPerPixel();
}

// The factory's image, which must have the asked format and size.
template <class T, unsigned N>
std::shared_ptr<ITiledImage> MakeResult(const ITiledImage::Factory& factory, unsigned width, unsigned height) {
  // The factory is asked in bytes per sample while the image reports bits, hence the factor 8. An
  // empty factory and a null image end in the same exception as a wrong format.
  std::shared_ptr<ITiledImage> result = factory ? factory(sizeof(T), N, width, height) : nullptr;
  if (!result || result->GetBitsPerSample() != 8 * sizeof(T) || result->GetSamplesPerPixel() != N ||
      result->GetPixelsWide() != width || result->GetPixelsHigh() != height)
    ThrowUnsupportedAttributes();
  return result;
}

// A progress context over the output rows, when asked for.
class RowProgress {
 public:
  // Without a context Row does nothing, so callers need no test of their own.
  RowProgress(bool show, unsigned rows) {
    if (show) fContext = std::make_unique<Progress::Context>(0, rows, UTF8String(""));
  }
  void Row(unsigned r) {
    if (fContext) fContext->Set(r, r + 1.0);
  }

 private:
  std::unique_ptr<Progress::Context> fContext;
};

// Rows a task of the bilinear resampling makes, rounded up to whole tile rows.
constexpr unsigned kResampleBandRows = 64;

// band(first, end) for each band of bandRows rows (the last may be shorter), as tasks of
// the default pool; the first failure is raised, a cancelled band raises cancel_exception.
void ForEachBandInParallel(unsigned rows, unsigned bandRows, const std::function<void(unsigned, unsigned)>& band) {
  // The tasks hold references to the locals and to band, so this function must not return before
  // they are done.
  if (rows == 0) return;
  bandRows = std::max(bandRows, 1u);
  mutex lock;
  std::exception_ptr failure;
  parallel_job job(get_default_thread_pool());
  // Stepping by the remaining rows at the end makes first land on rows exactly and keeps the sum
  // from wrapping. 150 rows in bands of 64 give 0-64, 64-128 and 128-150.
  for (unsigned first = 0; first < rows; first += std::min(bandRows, rows - first)) {
    const unsigned end = first + std::min(bandRows, rows - first);
    job.add(task_from_function([&, first, end] {
      try {
        band(first, end);
      } catch (const cancel_exception&) {
        // Passed on to the task, so that a cancellation shows in the job's state and is not
        // recorded as a failure.
        throw;
      } catch (...) {
        mutex::scoped_lock held(lock);
        if (!failure) failure = std::current_exception();
      }
    }));
  }
  job.release();
  job.acquire();
  // Read without the lock, which relies on acquire() returning after the tasks have ended. A real
  // failure takes precedence over a cancelled band.
  if (failure) std::rethrow_exception(failure);
  if (job.get_state() != thread_base::kFinished) throw cancel_exception();
}

}  // namespace

// Picks one source pixel per output pixel by truncating the scaled position, so no new sample
// values arise. If either image has no pixels, the factory's image is returned as it came.
template <class T, unsigned N>
std::shared_ptr<ITiledImage> ResampleImageNearestNeighbor(const ITiledImage::Factory& factory,
                                                          const std::shared_ptr<const ITiledImage>& source,
                                                          unsigned newWidth, unsigned newHeight, bool showProgress) {
  std::shared_ptr<ITiledImage> result = MakeResult<T, N>(factory, newWidth, newHeight);
  const unsigned sw = source->GetPixelsWide(), sh = source->GetPixelsHigh();
  if (sw == 0 || sh == 0 || newWidth == 0 || newHeight == 0) return result;
  // The column choice is the same for each row, so it is worked out once. From 4 to 8 pixels with
  // N = 4, k = 21 is sample 1 of pixel 5; 5 / 8 * 4 truncates to pixel 2, and the offset is 4 * 2
  // + 1 = 9.
  std::vector<uint32_t> offsets(std::size_t(newWidth) * N);
  for (std::size_t k = 0; k < offsets.size(); ++k)
    offsets[k] = uint32_t(N * uint32_t(double(k / N) / newWidth * sw) + k % N);
  std::vector<T> in(std::size_t(sw) * N), out(std::size_t(newWidth) * N);
  RowProgress progress(showProgress, newHeight);
  for (unsigned y = 0; y < newHeight; ++y) {
    progress.Row(y);
    check_current_thread_cancel_flag();
    // y / newHeight is below 1, so the row stays inside the source. When enlarging, the same
    // source row is read again for several output rows.
    GetRect(source, 0, unsigned(double(y) / newHeight * sh), sw, 1, in.data(), 0);
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = in[offsets[k]];
    PutRect(result, 0, y, newWidth, 1, out.data(), 0);
  }
  return result;
}

template <class T, unsigned N>
std::shared_ptr<ITiledImage> ResampleImageBilinear(const ITiledImage::Factory& factory,
                                                   const std::shared_ptr<const ITiledImage>& source,
                                                   unsigned newWidth, unsigned newHeight, bool showProgress) {
  const unsigned sw = source->GetPixelsWide(), sh = source->GetPixelsHigh();
  // Interpolation reads two neighbouring columns and rows, which an image one pixel wide or high
  // does not have.
  if (sw <= 1 || sh <= 1)
    return ResampleImageNearestNeighbor<T, N>(factory, source, newWidth, newHeight, showProgress);
  std::shared_ptr<ITiledImage> result = MakeResult<T, N>(factory, newWidth, newHeight);
  // One entry is needed per output column and row, since they are indexed by c and r below. Each
  // index must leave room for index + 1, as that neighbour is read too.
  std::vector<SpecialDecimation::ScalarBilinearMapping> columns, rows;
  SpecialDecimation::BilinearComputeGoodMapping(sw, newWidth, [&columns](uint32_t index, double fraction) {
    SpecialDecimation::AddScalarBilinearMapping(columns, index, fraction);
  });
  SpecialDecimation::BilinearComputeGoodMapping(sh, newHeight, [&rows](uint32_t index, double fraction) {
    SpecialDecimation::AddScalarBilinearMapping(rows, index, fraction);
  });
  const int64_t full = std::numeric_limits<T>::max();
  RowProgress progress(showProgress, newHeight);
  // Bands of whole tile rows of the result, a task each: no two tasks share a tile.
  const unsigned tileRows = std::max(1u, result->GetTilePixelHeight());
  // Rounds 64 up to a multiple of the tile height: 48 gives 96, and 100 gives 100.
  const unsigned bandRows = tileRows * ((kResampleBandRows + tileRows - 1) / tileRows);
  ForEachBandInParallel(newHeight, bandRows, [&](unsigned first, unsigned end) {
    // Each row of tiles goes into the result in one transfer, and a pair of source rows is
    // read once for the run of output rows that share it.
    std::vector<T> in(std::size_t(sw) * N * 2), out(std::size_t(newWidth) * N * tileRows);
    // lower starts right after one row of samples, so the two rows must arrive packed, which is
    // what the row stride of 0 is relied on for.
    const T* upper = in.data();
    const T* lower = in.data() + std::size_t(sw) * N;
    uint32_t pair = UINT32_MAX;  // the first row of the pair read, none yet
    for (unsigned r = first; r < end; ++r) {
      check_current_thread_cancel_flag();
      const int64_t wy = rows[r].weight;
      // in belongs to the band, so each task reads its first pair itself and shares no buffer with
      // another.
      if (rows[r].index != pair) {
        pair = rows[r].index;
        GetRect(source, 0, pair, sw, 2, in.data(), 0);
      }
      // The slot of the row within the current row of tiles; out is reused once that row of tiles
      // has been written.
      T* const row = &out[std::size_t(newWidth) * N * ((r - first) % tileRows)];
      for (unsigned c = 0; c < newWidth; ++c) {
        const int64_t wx = columns[c].weight;
        const std::size_t j = std::size_t(columns[c].index) * N;
        int64_t samples[N];
        for (unsigned s = 0; s < N; ++s) {
          // The weights are in 256ths, wx for the left pixel and 256 - wx for the right one. With
          // wx = 64, left 100 and right 200 the sum is 44800, which is 175 * 256. After both
          // directions the scale is 65536, and 16-bit samples then exceed a signed 32-bit integer.
          const int64_t top = wx * upper[j + s] + (256 - wx) * upper[j + N + s];
          const int64_t bottom = wx * lower[j + s] + (256 - wx) * lower[j + N + s];
          // Within the source's span this is the unsigned truncated mean; outside it (when
          // enlarging) the extrapolation is brought back into the sample range.
          samples[s] = (top * wy + bottom * (256 - wy)) >> 16;
        }
        // Colours may not exceed alpha, so alpha is fixed first and serves as their upper limit:
        // an extrapolated colour of 120 with alpha 100 becomes 100.
        const int64_t alpha = std::clamp<int64_t>(samples[N - 1], 0, full);
        for (unsigned s = 0; s + 1 < N; ++s) row[c * N + s] = T(std::clamp<int64_t>(samples[s], 0, alpha));
        row[c * N + N - 1] = T(alpha);
      }
      // Writes when a row of tiles is full or the band ends. For the band 128-150 with tiles 64
      // high, r = 149 gives top = 128 and a transfer of 22 rows.
      if ((r + 1 - first) % tileRows == 0 || r + 1 == end) {
        const unsigned top = r - (r - first) % tileRows;
        PutRect(result, 0, top, newWidth, r + 1 - top, out.data(), 0);
      }
    }
  });
  return result;
}

#define VRM_RESAMPLE_INSTANCES(T, N)                                                                               \
  template std::shared_ptr<ITiledImage> ResampleImageBilinear<T, N>(                                               \
      const ITiledImage::Factory&, const std::shared_ptr<const ITiledImage>&, unsigned, unsigned, bool);           \
  template std::shared_ptr<ITiledImage> ResampleImageNearestNeighbor<T, N>(                                        \
      const ITiledImage::Factory&, const std::shared_ptr<const ITiledImage>&, unsigned, unsigned, bool);
VRM_RESAMPLE_INSTANCES(unsigned char, 2)
VRM_RESAMPLE_INSTANCES(unsigned char, 4)
VRM_RESAMPLE_INSTANCES(unsigned short, 2)
VRM_RESAMPLE_INSTANCES(unsigned short, 4)
#undef VRM_RESAMPLE_INSTANCES

std::shared_ptr<ITiledImage> ResampleImage(const ITiledImage::Factory& factory,
                                           const std::shared_ptr<const ITiledImage>& source, unsigned newWidth,
                                           unsigned newHeight, bool showProgress) {
  // The format checked here is the source's; MakeResult then holds the factory's image to it.
  if (!source || !IsFilterableFormat(*source)) ThrowUnsupportedAttributes();
  const bool wide = source->GetBitsPerSample() == 16;
  if (source->GetSamplesPerPixel() == 2)
    return wide ? ResampleImageBilinear<unsigned short, 2>(factory, source, newWidth, newHeight, showProgress)
                : ResampleImageBilinear<unsigned char, 2>(factory, source, newWidth, newHeight, showProgress);
  return wide ? ResampleImageBilinear<unsigned short, 4>(factory, source, newWidth, newHeight, showProgress)
              : ResampleImageBilinear<unsigned char, 4>(factory, source, newWidth, newHeight, showProgress);
}

// ---------------------------------------------------------------------------
// The 3 x 3 kernel

Kernel3x3Filter::Kernel3x3Filter(const double* kernel) { std::copy(kernel, kernel + 9, fKernel); }

namespace {

// source has one extra pixel on each side, so it is packed (width + 2) x (height + 2) pixels,
// while destination is packed width x height. Each colour becomes the kernel mean divided by the
// equally weighted alpha, then scaled by the pixel's own alpha. With colour 50 and alpha 100
// throughout, the ratio is 0.5 and the output colour is 50 again.
template <class T, unsigned N>
void ApplyKernel3x3(const double* k, const T* source, T* destination, uint32_t width, uint32_t height) {
  constexpr bool kWide = sizeof(T) == 2;
  const double toUnit = kWide ? 1.5259021896696422e-05 : 0.00392156862745098;
  // Just below 256 or 65536, so that truncation takes 1.0 to 255 or 65535 and not one beyond the
  // sample range.
  const double toSample = kWide ? 65535.99999999 : 255.9999999999;
  const std::size_t rowSamples = std::size_t(width + 2) * N;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const T* neighbours[9];
      // Neighbour i lies in row i / 3 and column i % 3 of the 3 x 3 window; the extra border makes
      // number 4 the output pixel itself.
      for (unsigned i = 0; i < 9; ++i) neighbours[i] = source + (y + i / 3) * rowSamples + std::size_t(x + i % 3) * N;
      T* out = destination + (std::size_t(y) * width + x) * N;
      const T a4 = neighbours[4][N - 1];
      double weight = 0;
      for (unsigned i = 0; i < 9; ++i) weight += k[i] * neighbours[i][N - 1];
      // A zero weight would be divided by below, so the whole pixel is cleared, its alpha
      // included, even when a4 is not zero.
      if (a4 == 0 || weight == 0) {
        std::fill(out, out + N, T(0));
        continue;
      }
      const double v = a4 * toUnit;
      for (unsigned s = 0; s + 1 < N; ++s) {
        double sum = 0;
        for (unsigned i = 0; i < 9; ++i) sum += k[i] * neighbours[i][s];
        double t = sum * (1 / weight) * v;
        if (!(t >= 0)) t = 0;  // a NaN too
        // Caps the colour at the alpha. For a4 = 100, v * toSample is about 100.4 and truncates to
        // 100, so a capped colour equals alpha exactly.
        if (t > v) t = v;
        out[s] = T(t * toSample);
      }
      out[N - 1] = a4;
    }
}

}  // namespace

// Any other combination leaves destination unwritten, so the format has to be checked beforehand,
// as ApplyImageFilter does.
void Kernel3x3Filter::Apply(const void* source, void* destination, uint32_t width, uint32_t height,
                            uint32_t bytesPerSample, uint32_t samplesPerPixel) const {
  typedef unsigned char U8;
  typedef unsigned short U16;
  if (bytesPerSample == 1 && samplesPerPixel == 2)
    ApplyKernel3x3<U8, 2>(fKernel, static_cast<const U8*>(source), static_cast<U8*>(destination), width, height);
  else if (bytesPerSample == 1 && samplesPerPixel == 4)
    ApplyKernel3x3<U8, 4>(fKernel, static_cast<const U8*>(source), static_cast<U8*>(destination), width, height);
  else if (bytesPerSample == 2 && samplesPerPixel == 2)
    ApplyKernel3x3<U16, 2>(fKernel, static_cast<const U16*>(source), static_cast<U16*>(destination), width, height);
  else if (bytesPerSample == 2 && samplesPerPixel == 4)
    ApplyKernel3x3<U16, 4>(fKernel, static_cast<const U16*>(source), static_cast<U16*>(destination), width, height);
}

// ---------------------------------------------------------------------------
// Blocks and their workers

GrowingBuffer::~GrowingBuffer() { std::free(fData); }

// Growing does not keep the old bytes, so a block is filled anew after each call. The new memory
// is taken before the old is freed, so a failed allocation leaves the buffer as it was.
unsigned char* GrowingBuffer::Reserve(std::size_t bytes) {
  if (bytes > fCapacity) {
    unsigned char* grown = static_cast<unsigned char*>(std::malloc(bytes));
    if (!grown) throw std::bad_alloc();
    std::free(fData);
    fData = grown;
    fCapacity = bytes;
  }
  return fData;
}

// The pixel size is read from fSource because the parameter has been moved from by then; fSource
// must therefore stay declared before fBytesPerPixel.
FilterBlock::FilterBlock(std::shared_ptr<const ITiledImage> source, std::shared_ptr<ITiledImage> destination,
                         const IImageFilter& filter)
    : fSource(std::move(source)),
      fDestination(std::move(destination)),
      fFilter(filter),
      fBytesPerPixel(fSource->GetBitsPerSample() * fSource->GetSamplesPerPixel() / 8) {}

// Reads the rectangle widened by the filter's margin and filters it into fOutput, leaving the
// destination alone until Commit. The input buffer belongs to the caller, so one per worker serves
// many blocks.
void FilterBlock::Compute(unsigned x0, unsigned y0, unsigned x1, unsigned y1, UnfilteredBuffer& buffer) {
  fX0 = x0, fY0 = y0, fX1 = x1, fY1 = y1;
  const int64_t m = fFilter.MarginPixels();
  // Signed 64-bit arithmetic lets the region begin at -1 for a block at the image's edge.
  const int64_t left = x0 - m, top = y0 - m, right = x1 + m, bottom = y1 + m;
  const std::size_t regionRowBytes = std::size_t(right - left) * fBytesPerPixel;
  unsigned char* region = buffer.Reserve(regionRowBytes * std::size_t(bottom - top));
  fOutput.Reserve(std::size_t(x1 - x0) * (y1 - y0) * fBytesPerPixel);
  const int64_t width = fSource->GetPixelsWide(), height = fSource->GetPixelsHigh();
  // Pixels beyond the image read as zero, alpha included, so they add nothing to the 3 x 3
  // kernel's sums. Regions wholly inside are overwritten completely and need no clearing.
  if (left < 0 || top < 0 || right > width || bottom > height)
    std::memset(region, 0, regionRowBytes * std::size_t(bottom - top));
  const int64_t ix0 = std::max<int64_t>(left, 0), iy0 = std::max<int64_t>(top, 0);
  const int64_t ix1 = std::min(right, width), iy1 = std::min(bottom, height);
  // Only the part inside the image is read, shifted to its place in the region. For a corner block
  // at (0, 0) with margin 1 it goes one row down and one pixel in.
  if (ix1 > ix0 && iy1 > iy0)
    GetRect(fSource, unsigned(ix0), unsigned(iy0), unsigned(ix1 - ix0), unsigned(iy1 - iy0),
            region + std::size_t(iy0 - top) * regionRowBytes + std::size_t(ix0 - left) * fBytesPerPixel,
            int32_t(regionRowBytes));
  fFilter.Apply(region, fOutput.Data(), x1 - x0, y1 - y0, fSource->GetBitsPerSample() / 8,
                fSource->GetSamplesPerPixel());
}

void FilterBlock::Commit() {
  PutRect(fDestination, fX0, fY0, fX1 - fX0, fY1 - fY0, fOutput.Data(), int32_t(fBytesPerPixel * (fX1 - fX0)));
}

// Block counts round up: a width of 600 with blocks of 256 gives 3 columns. The counts are
// computed from members, so the order of declaration matters. A block size of 0 is raised to 1 to
// keep the divisions valid.
ParallelFilterApplier::ParallelFilterApplier(std::shared_ptr<const ITiledImage> source,
                                             std::shared_ptr<ITiledImage> destination, const IImageFilter& filter,
                                             unsigned blockWidth, unsigned blockHeight)
    : fSource(std::move(source)),
      fDestination(std::move(destination)),
      fFilter(filter),
      fWidth(fSource->GetPixelsWide()),
      fHeight(fSource->GetPixelsHigh()),
      fBlockWidth(std::max(blockWidth, 1u)),
      fBlockHeight(std::max(blockHeight, 1u)),
      fBlocksWide((fWidth + fBlockWidth - 1) / fBlockWidth),
      fBlocksHigh((fHeight + fBlockHeight - 1) / fBlockHeight),
      fBlockCount(fBlocksWide * fBlocksHigh),
      fComputed(fBlockCount) {}

// Blocks are numbered row by row. In a 600 pixel wide image column 2 covers 512 to 600, cut at the
// edge.
void ParallelFilterApplier::BlockRect(unsigned index, unsigned& x0, unsigned& y0, unsigned& x1,
                                      unsigned& y1) const {
  const unsigned column = index % fBlocksWide, row = index / fBlocksWide;
  x0 = column * fBlockWidth;
  y0 = row * fBlockHeight;
  x1 = std::min(fWidth, x0 + fBlockWidth);
  y1 = std::min(fHeight, y0 + fBlockHeight);
}

// Call with fMutex held. fBlocks owns each block until the end and fFree only lends them out; a
// reused block keeps its output buffer. The blocks are allocated singly, so pointers stay valid
// when fBlocks grows.
FilterBlock* ParallelFilterApplier::TakeFreeBlock() {
  if (!fFree.empty()) {
    FilterBlock* block = fFree.back();
    fFree.pop_back();
    return block;
  }
  fBlocks.push_back(std::make_unique<FilterBlock>(fSource, fDestination, fFilter));
  return fBlocks.back().get();
}

void ParallelFilterApplier::CheckStop() {
  check_current_thread_cancel_flag();
  // Once one worker has failed, the others leave by this exception, which Apply does not record as
  // a failure.
  if (fFailed.load()) throw cancel_exception();
}

// Lists the up to eight neighbours inside the grid. With 3 columns and 2 rows, block 1 gets 0, 2,
// 3, 4 and 5. Only adjacent blocks are considered, so the margin must not be larger than a block.
void ParallelFilterApplier::ComputeDependents(unsigned column, unsigned row, Pending& pending) const {
  pending.count = 0;
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc) {
      const int64_t r = int64_t(row) + dr, c = int64_t(column) + dc;
      if ((dr == 0 && dc == 0) || r < 0 || c < 0 || r >= fBlocksHigh || c >= fBlocksWide) continue;
      pending.dependents[pending.count++] = unsigned(r * fBlocksWide + c);
    }
}

// Call with fMutex held. Neighbours found computed are dropped from the end of the list, so the
// next call goes on at the first one still missing. This works because a computed bit stays set.
bool ParallelFilterApplier::CanCommit(Pending& pending) const {
  while (pending.count > 0 && fComputed.test(pending.dependents[pending.count - 1])) --pending.count;
  return pending.count == 0;
}

// For two separate images, or a filter without margin: a commit cannot change the input of another
// block, so each is written at once. The lock covers just the counter.
void ParallelFilterApplier::WorkerWithoutDependents() {
  FilterBlock block(fSource, fDestination, fFilter);
  FilterBlock::UnfilteredBuffer buffer;
  for (;;) {
    CheckStop();
    unsigned index;
    {
      mutex::scoped_lock lock(fMutex);
      if (fNext >= fBlockCount) return;
      index = fNext++;
    }
    unsigned x0, y0, x1, y1;
    BlockRect(index, x0, y0, x1, y1);
    block.Compute(x0, y0, x1, y1, buffer);
    block.Commit();
  }
}

namespace {
// Releases a held mutex for a scope and takes it again on every exit path.
class Unlocked {
 public:
  explicit Unlocked(mutex& m) : fM(m) { fM.release(); }
  ~Unlocked() { fM.acquire(); }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

 private:
  mutex& fM;
};
}  // namespace

// Holds fMutex except while pixels are computed or written. Finished blocks are committed before
// new ones are begun, which frees their buffers for reuse and keeps few results waiting.
void ParallelFilterApplier::WorkerWithDependents() {
  FilterBlock::UnfilteredBuffer buffer;
  mutex::scoped_lock lock(fMutex);
  for (;;) {
    CheckStop();
    bool committed = false;
    // New entries are pushed to the front, so going backwards tries the oldest first.
    for (auto it = fPending.rbegin(); it != fPending.rend(); ++it) {
      if (!CanCommit(*it)) continue;
      FilterBlock* block = it->block;
      // The base of the next reverse iterator points at the very element of it. Taking the entry
      // out before the lock is released keeps a second worker from committing the same block.
      fPending.erase(std::next(it).base());
      {
        Unlocked unlocked(fMutex);
        block->Commit();
      }
      // Returned only after the commit, since another worker may take the block at once and
      // overwrite its output.
      fFree.push_back(block);
      committed = true;
      break;
    }
    if (committed) continue;
    // Entries may still be waiting for blocks under computation elsewhere. The worker that
    // finishes the last of these goes round the loop again and commits what is left.
    if (fNext >= fBlockCount) return;
    const unsigned index = fNext++;
    FilterBlock* block = TakeFreeBlock();
    Pending pending;
    pending.block = block;
    {
      Unlocked unlocked(fMutex);
      unsigned x0, y0, x1, y1;
      BlockRect(index, x0, y0, x1, y1);
      block->Compute(x0, y0, x1, y1, buffer);
      ComputeDependents(index % fBlocksWide, index / fBlocksWide, pending);
    }
    // Set only now that the block has read its input; set earlier, it would let a neighbour
    // overwrite pixels still being read. The entry joins the list under the same lock, so no
    // worker sees the bit without it.
    fComputed.set(index);
    fPending.push_front(pending);
  }
}

// Runs at least one worker, even for a threadCount of 0. The block counter and the computed bits
// are not reset here, so an applier serves one run.
void ParallelFilterApplier::Apply(unsigned threadCount) {
  // Without a margin each block depends on its own pixels alone, so even filtering in place needs
  // no ordering.
  const bool inPlace = fFilter.MarginPixels() != 0 && fSource.get() == fDestination.get();
  parallel_job job(get_default_thread_pool());
  for (unsigned i = 0; i < std::max(threadCount, 1u); ++i)
    job.add(task_from_function([this, inPlace] {
      try {
        if (inPlace)
          WorkerWithDependents();
        else
          WorkerWithoutDependents();
      } catch (const cancel_exception&) {
        throw;
      } catch (...) {
        // Unwinding has already released the worker's own lock at this point, so taking the mutex
        // does not deadlock.
        mutex::scoped_lock lock(fMutex);
        if (!fFailure) fFailure = std::current_exception();
        fFailed.store(true);
      }
    }));
  job.release();
  job.acquire();
  if (fFailure) std::rethrow_exception(fFailure);
  if (job.get_state() != thread_base::kFinished) throw cancel_exception();
}

// The destination may be larger than the source; its pixels beyond the source's size are left as
// they are.
void ApplyImageFilter(const std::shared_ptr<const ITiledImage>& source, const std::shared_ptr<ITiledImage>& destination,
                      const IImageFilter& filter) {
  if (!source || !destination || !IsFilterableFormat(*source) || !SameFormat(*source, *destination) ||
      destination->GetPixelsWide() < source->GetPixelsWide() ||
      destination->GetPixelsHigh() < source->GetPixelsHigh())
    ThrowUnsupportedAttributes();
  const unsigned bitsPerPixel = source->GetBitsPerSample() * source->GetSamplesPerPixel();
  // With 256 columns this makes 65536 bytes of output per full block in each format: 128 rows for
  // 2-byte pixels, 64 for 4-byte and 32 for 8-byte ones.
  const unsigned blockHeight = 65536 / ((bitsPerPixel / 8 * 8) * 32);
  ParallelFilterApplier applier(source, destination, filter, 256, blockHeight);
  applier.Apply(std::min(get_number_of_cores(), 8u));
}

}  // namespace TiledImageUtils
