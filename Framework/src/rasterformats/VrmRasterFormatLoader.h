#pragma once
// Copies a rectangle of a raster file into a tiled image: gray files become gray and
// alpha, RGB files RGBA, of the file's sample size; files without alpha become
// opaque. Rows are read strictly in order and written in bands of 32.
#include <cstdint>
#include <functional>
#include <memory>

#include "ITiledImage.h"
#include "UTFString.h"

namespace VrmRasterFormat {
class IImageReader;
}
class thread_pool;

namespace TiledImageUtils {

class VrmRasterFormatLoader {
 public:
  // Called after each row with its index counted from y0.
  typedef std::function<void(unsigned)> ProgressCallback;

  // The reader must outlive the loader. An unsupported format is recorded, not thrown.
  explicit VrmRasterFormatLoader(VrmRasterFormat::IImageReader* reader);

  bool CanLoad() const { return fCanLoad; }
  // The format of the image Load needs.
  unsigned BytesPerSample() const { return fBytesPerSample; }
  unsigned SamplesPerPixel() const { return fSamplesPerPixel; }
  // "Unsupported image color space" or "Unsupported image bits per sample"; empty when it can load.
  UTF8String Error() const { return fError; }

  // Copies columns x0 to x1 and rows y0 to y1, inclusive, into the destination, whose
  // size must be the rectangle's; with x1 < x0 the columns wrap past the last one to
  // 0. A reader that cannot seek must stand at its first row. Only for a loader that
  // can load. With a pool, for a destination that takes writes to distinct rows from
  // several threads at once, groups of rows read in order are converted and written on
  // the pool's free workers, and progress is called for a group's rows once it is written.
  void Load(const std::shared_ptr<ITiledImage>& destination, unsigned x0, unsigned y0, unsigned x1, unsigned y1,
            const ProgressCallback& progress, thread_pool* pool = nullptr);

 private:
  typedef void (*RowConverter)(void* dst, const void* src, uint32_t pixels);

  VrmRasterFormat::IImageReader* fReader;
  bool fCanLoad = false;
  unsigned fBytesPerSample = 0;
  unsigned fSamplesPerPixel = 0;
  // The bytes of one source pixel the converter reads.
  unsigned fSourceBytesPerPixel = 0;
  UTF8String fError;
  RowConverter fConverter = nullptr;
};

}  // namespace TiledImageUtils
