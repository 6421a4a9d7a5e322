#pragma once
// Resampling tiled images to another size, and neighbourhood filters applied in blocks
// on the default pool, in place or into another image. Images are 8- or 16-bit gray
// and alpha or RGBA with premultiplied colour.
#include <boost/dynamic_bitset.hpp>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "ITiledImage.h"
#include "ThreadStuff.h"

namespace TiledImageUtils {

// A new image of the given size made by the factory: bilinear, or nearest neighbour
// from a source one pixel wide or high. Throws "Unsupported image attributes" for
// other formats and when the factory gives no image of the asked format and size.
std::shared_ptr<ITiledImage> ResampleImage(const ITiledImage::Factory& factory,
                                           const std::shared_ptr<const ITiledImage>& source, unsigned newWidth,
                                           unsigned newHeight, bool showProgress);
template <class T, unsigned N>
std::shared_ptr<ITiledImage> ResampleImageBilinear(const ITiledImage::Factory& factory,
                                                   const std::shared_ptr<const ITiledImage>& source,
                                                   unsigned newWidth, unsigned newHeight, bool showProgress);
template <class T, unsigned N>
std::shared_ptr<ITiledImage> ResampleImageNearestNeighbor(const ITiledImage::Factory& factory,
                                                          const std::shared_ptr<const ITiledImage>& source,
                                                          unsigned newWidth, unsigned newHeight, bool showProgress);

class IImageFilter {
 public:
  virtual ~IImageFilter() = default;
  // Pixels of context needed on each side.
  virtual unsigned MarginPixels() const = 0;
  // Reads (width + 2 margin) x (height + 2 margin) packed pixels, writes width x height.
  virtual void Apply(const void* source, void* destination, uint32_t width, uint32_t height,
                     uint32_t bytesPerSample, uint32_t samplesPerPixel) const = 0;
};

// A 3 x 3 convolution, row-major from the top left, that weighs colour by alpha: the
// mean colour is premultiplied again by the centre's alpha and kept within [0, alpha].
class Kernel3x3Filter : public IImageFilter {
 public:
  explicit Kernel3x3Filter(const double* kernel);
  unsigned MarginPixels() const override { return 1; }
  // 2 or 4 samples of 1 or 2 bytes; other layouts write nothing.
  void Apply(const void* source, void* destination, uint32_t width, uint32_t height, uint32_t bytesPerSample,
             uint32_t samplesPerPixel) const override;

 private:
  double fKernel[9];
};

// Filters the whole source into the destination, which has the source's format and at
// least its size (else "Unsupported image attributes") and may be the source itself.
// A failing block's exception is rethrown after the job; cancellation gives cancel_exception.
void ApplyImageFilter(const std::shared_ptr<const ITiledImage>& source, const std::shared_ptr<ITiledImage>& destination,
                      const IImageFilter& filter);

// A buffer that only grows.
class GrowingBuffer {
 public:
  GrowingBuffer() = default;
  ~GrowingBuffer();
  GrowingBuffer(const GrowingBuffer&) = delete;
  GrowingBuffer& operator=(const GrowingBuffer&) = delete;
  // At least bytes; throws std::bad_alloc.
  unsigned char* Reserve(std::size_t bytes);
  unsigned char* Data() const { return fData; }

 private:
  unsigned char* fData = nullptr;
  std::size_t fCapacity = 0;
};

// One block of work: its filtered pixels wait here until they may be written.
class FilterBlock {
 public:
  typedef GrowingBuffer UnfilteredBuffer;
  FilterBlock(std::shared_ptr<const ITiledImage> source, std::shared_ptr<ITiledImage> destination,
              const IImageFilter& filter);
  void Compute(unsigned x0, unsigned y0, unsigned x1, unsigned y1, UnfilteredBuffer& buffer);
  void Commit();

 private:
  std::shared_ptr<const ITiledImage> fSource;
  std::shared_ptr<ITiledImage> fDestination;
  const IImageFilter& fFilter;
  unsigned fBytesPerPixel;
  unsigned fX0 = 0, fY0 = 0, fX1 = 0, fY1 = 0;
  GrowingBuffer fOutput;
};

class ParallelFilterApplier {
 public:
  // A computed block and the neighbours that still have to read its pixels.
  struct Pending {
    FilterBlock* block;
    unsigned dependents[8];
    unsigned count;
  };

  ParallelFilterApplier(std::shared_ptr<const ITiledImage> source, std::shared_ptr<ITiledImage> destination,
                        const IImageFilter& filter, unsigned blockWidth, unsigned blockHeight);
  ParallelFilterApplier(const ParallelFilterApplier&) = delete;
  ParallelFilterApplier& operator=(const ParallelFilterApplier&) = delete;
  void Apply(unsigned threadCount);

  // The existing blocks around (column, row), itself excluded, in row-major order.
  void ComputeDependents(unsigned column, unsigned row, Pending& pending) const;
  // Drops computed dependents from the end of the list; whether none is left. Mutex held.
  bool CanCommit(Pending& pending) const;
  void WorkerWithDependents();
  void WorkerWithoutDependents();

 private:
  void BlockRect(unsigned index, unsigned& x0, unsigned& y0, unsigned& x1, unsigned& y1) const;
  FilterBlock* TakeFreeBlock();  // mutex held
  // Leaves the worker loop when the thread is cancelled or another worker failed.
  void CheckStop();

  std::shared_ptr<const ITiledImage> fSource;
  std::shared_ptr<ITiledImage> fDestination;
  const IImageFilter& fFilter;
  unsigned fWidth, fHeight, fBlockWidth, fBlockHeight, fBlocksWide, fBlocksHigh, fBlockCount;
  mutex fMutex;
  unsigned fNext = 0;
  boost::dynamic_bitset<> fComputed;
  std::deque<Pending> fPending;
  std::vector<std::unique_ptr<FilterBlock>> fBlocks;  // every block made, owned here
  std::vector<FilterBlock*> fFree;
  std::exception_ptr fFailure;  // the first worker's error
  std::atomic<bool> fFailed{false};
};

}  // namespace TiledImageUtils
