#pragma once
// Moving pixels between tiled images and outside buffers: the rectangle transfer
// under every other function, the rectangle functions of each buffer layout, the
// tiled-image stream of documents and the pixel-archive bridge.
//
// A buffer is a base address and a signed row stride in bytes: row r of the
// rectangle starts at base + stride x r (a negative stride walks a bottom-up
// buffer; a stride of 0 means tightly packed rows).
#include <cstdint>
#include <memory>

#include "ITiledImage.h"
#include "PixelFormatTransform.h"

class PersistOStream;
class PersistIStream;
namespace File {
class IFileAccess;
}
namespace PixelArchive {
class Reader;
}

namespace TiledImageUtils {

// One locked tile; destroying it, or locking another tile into it, unlocks it.
class TileReference {
 public:
  TileReference() = default;
  ~TileReference() { Unlock(); }
  TileReference(const TileReference&) = delete;
  TileReference& operator=(const TileReference&) = delete;

  void Lock(ITiledImage* image, unsigned index);
  void Unlock();
  unsigned char* Pixels() const { return static_cast<unsigned char*>(fPixels); }
  unsigned Index() const { return fIndex; }

 private:
  ITiledImage* fImage = nullptr;
  unsigned fIndex = 0;
  void* fPixels = nullptr;
};

// Hands each run of the rectangle that lies in one tile row to the converter
// (outside position, tile pixels, pixel count), tile by tile. bytesPerPixel is the
// buffer's; with intoImage every touched tile is marked dirty. A rectangle outside
// the image throws; the thread's cancel flag is polled before each band and tile.
void TransferRect(ITiledImage* image, unsigned x, unsigned y, unsigned width, unsigned height, void* buffer,
                  int32_t rowBytes, unsigned bytesPerPixel, PixelFormatTransform::RowTransfer converter,
                  bool intoImage);

// Images of 8- or 16-bit samples, 2 or 4 a pixel; other formats are reported as
// "Unsupported format" and nothing is transferred. The buffer is in the image's own
// layout (PutRect, GetRect), B, G, R, A bytes (BGRA8 and cairo rows), R, G, B, A bytes
// (RGBA8) or 16-bit R, G, B, A samples (RGBA16).
void PutRect(const std::shared_ptr<ITiledImage>& image, unsigned x, unsigned y, unsigned width, unsigned height,
             const void* buffer, int32_t rowBytes);
void GetRect(const std::shared_ptr<const ITiledImage>& image, unsigned x, unsigned y, unsigned width,
             unsigned height, void* buffer, int32_t rowBytes);
void GetRectBGRA8(const std::shared_ptr<const ITiledImage>& image, unsigned x, unsigned y, unsigned width,
                  unsigned height, void* buffer, int32_t rowBytes);
void GetRectRGBA8(const std::shared_ptr<const ITiledImage>& image, unsigned x, unsigned y, unsigned width,
                  unsigned height, void* buffer, int32_t rowBytes);
void GetRectRGBA16(const std::shared_ptr<const ITiledImage>& image, unsigned x, unsigned y, unsigned width,
                   unsigned height, void* buffer, int32_t rowBytes);
void PutRectFromCairo(const std::shared_ptr<ITiledImage>& image, unsigned x, unsigned y, unsigned width,
                      unsigned height, const void* buffer, int32_t rowBytes);
void CompositeRectFromCairo(const std::shared_ptr<ITiledImage>& image, unsigned x, unsigned y, unsigned width,
                            unsigned height, const void* buffer, int32_t rowBytes);
void GetRectForCairo(const std::shared_ptr<const ITiledImage>& image, unsigned x, unsigned y, unsigned width,
                     unsigned height, void* buffer, int32_t rowBytes);

// Whether the rectangle functions handle the image's format.
bool IsSupportedFormat(const ITiledImage& image);

// The tiled-image stream: version 3.0.0.1, the format, and 64 x 64 blocks of raw pixels.
void PersistImageToStream(const std::shared_ptr<const ITiledImage>& image, PersistOStream& os);
// The image made by the factory and filled from the stream; throws "The image's
// attributes are not supported" for a format or block size it cannot use.
std::shared_ptr<ITiledImage> ReconstituteImageFromStream(const ITiledImage::Factory& factory, PersistIStream& is);

// A finalised pixel archive of the whole image in LZJB tiles of 256 KiB.
void WriteImageToPixelArchive(const std::shared_ptr<const ITiledImage>& image,
                              const std::shared_ptr<File::IFileAccess>& file, bool showProgress);
// Copies the archive's rectangle (sx, sy, width, height) to (dx, dy) in the image,
// reading each archive tile it meets once. A rectangle outside either, or formats
// that differ, are reported and nothing is copied.
void GetRectFromPixelArchive(PixelArchive::Reader* reader, unsigned sx, unsigned sy,
                             const std::shared_ptr<ITiledImage>& image, unsigned dx, unsigned dy, unsigned width,
                             unsigned height, bool showProgress);

}  // namespace TiledImageUtils
