#pragma once
// Raster databases: georeferenced images of the world that maps draw by
// reprojection (a general reprojection database, a 2:1 plate carrée TIFF, JPEG
// or Photoshop image, or a VrmRaw global raster), and rectangles of their pixels
// held in memory.
#include <cstdint>
#include <functional>
#include <memory>

#include "PixelMap.h"
#include "ThreadStuff.h"
#include "UTFString.h"
#include "VrmBase.h"
#include "VrmRasterFormat.h"

class GeneralReprojectionDatabase;
namespace PixelArchive {
class Reader;
}
namespace TiledImageUtils {
class IImageFilter;
}

// The pixels of an inclusive rectangle of a raster database; x1 < x0 wraps across
// the image's right edge. Read-only once filled: any number of threads may read it.
class RasterDatabasePixelAccessor {
 public:
  RasterDatabasePixelAccessor(unsigned x0, unsigned y0, unsigned x1, unsigned y1, unsigned imageWidth);

  // Copies the pixel at image coordinates (x, y), 2, 4 or 8 bytes in the loader's
  // sample order; "RasterDatabasePixelAccessor bad pixel index" outside the rectangle.
  void GetPixel(unsigned x, unsigned y, void* out) const;
  [[noreturn]] void ThrowBadPixelIndex() const;

  unsigned BytesPerPixel() const { return fMap16 ? 2 : fMap32 ? 4 : fMap64 ? 8 : 0; }

 private:
  friend class RasterDatabaseReader;

  uint32_t fX0, fY0, fX1, fY1;
  uint32_t fImageWidth;
  std::shared_ptr<PixelMap<16>> fMap16;
  std::shared_ptr<PixelMap<32>> fMap32;
  std::shared_ptr<PixelMap<64>> fMap64;
};

class RasterDatabaseReader {
 public:
  // Opens and classifies the file. Throws only what opening it throws
  // (File::Exception) and a broken general reprojection database's error; a file
  // of no known kind is simply not readable.
  explicit RasterDatabaseReader(const UTF8String& path);
  ~RasterDatabaseReader();
  RasterDatabaseReader(const RasterDatabaseReader&) = delete;
  RasterDatabaseReader& operator=(const RasterDatabaseReader&) = delete;

  bool IsReadable() const { return fReadable; }
  bool IsConformant() const { return fConformant; }
  bool IsPlateCarreeImage() const { return fPlateCarreeImage; }
  // True for an image that was not twice as wide as high; gives its size.
  bool HadBadAspectRatio(unsigned& width, unsigned& height) const;
  // Why an image of a known format was not taken (a sentence naming the property not
  // supported); empty when the file was taken or its format is not known.
  const UTF8String& GetRefusal() const { return fRefusal; }
  unsigned GetPixelsWide() const { return fPixelsWide; }
  unsigned GetPixelsHigh() const { return fPixelsHigh; }
  VrmRasterFormat::ColorSpace GetColorSpace() const { return fColorSpace; }
  bool HasAlpha() const { return fHasAlpha; }
  unsigned GetBitsPerSample() const { return fBitsPerSample; }
  unsigned GetSamplesPerPixel() const { return fSamplesPerPixel; }
  vrm::DegreesLongitude GetWest() const { return fWest; }
  vrm::DegreesLatitude GetNorth() const { return fNorth; }
  vrm::DegreesLongitude GetEast() const { return fEast; }
  vrm::DegreesLatitude GetSouth() const { return fSouth; }
  const UTF8String& GetFormatName() const { return fFormatName; }
  GeneralReprojectionDatabase* GetGeneralReprojectionDatabase() const { return fDatabase.get(); }

  // A file opened as a general reprojection database: the database and its pixel
  // archive when it is a readable one, else both empty. It raises what the database's
  // constructor raises.
  struct OpenedDatabase {
    std::shared_ptr<GeneralReprojectionDatabase> database;
    PixelArchive::Reader* pixelArchive = nullptr;
  };
  using DatabaseOpener = std::function<OpenedDatabase(const UTF8String& path)>;
  // The database's own code installs it at start-up; without it no file is taken as a
  // general reprojection database.
  static void SetDatabaseOpener(DatabaseOpener opener);

  // A fresh image reader over the same stream; "Raster database cannot be reopened"
  // when no reader takes it.
  void ReopenImageReader() const;

  // The pixels of the inclusive rectangle (x1 < x0 wraps across the right edge),
  // passed through the filter when one is given. Loading is one at a time per
  // reader; a waiting thread stays cancellable.
  std::unique_ptr<RasterDatabasePixelAccessor> CreatePixelAccessor(unsigned x0, unsigned y0, unsigned x1,
                                                                   unsigned y1,
                                                                   const TiledImageUtils::IImageFilter* filter) const;

 private:
  void FindFormatAndLoadFormatSpecificStuff(const UTF8String& path);
  void LoadImageRect(const std::shared_ptr<class ITiledImage>& image, unsigned x0, unsigned y0, unsigned x1,
                     unsigned y1, unsigned width, unsigned height) const;

  bool fReadable = false;
  bool fConformant = false;
  bool fPlateCarreeImage = false;
  bool fBadAspectRatio = false;
  UTF8String fRefusal;
  uint32_t fPixelsWide = 0, fPixelsHigh = 0;
  VrmRasterFormat::ColorSpace fColorSpace = VrmRasterFormat::kRGBSpace;
  bool fHasAlpha = true;
  uint32_t fBitsPerSample = 0;
  uint32_t fSamplesPerPixel = 0;
  vrm::DegreesLongitude fWest = -180.0;
  vrm::DegreesLatitude fNorth = 90.0;
  vrm::DegreesLongitude fEast = 180.0;
  vrm::DegreesLatitude fSouth = -90.0;
  UTF8String fFormatName;
  mutable mutex_with_timed_acquire fAccessLock;
  std::shared_ptr<VrmRasterFormat::IVirtualIO> fStream;
  mutable VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::IImageReader> fImageReader;
  mutable bool fImageReaderUsed = false;
  std::shared_ptr<GeneralReprojectionDatabase> fDatabase;
  PixelArchive::Reader* fDatabasePixels = nullptr;  // fDatabase's, while it is set
};

namespace RasterDatabaseReaderTesting {
// The value with its byte order reversed: on this little-endian target, the word
// whose bytes in memory are RR, GG, BB, AA of 0xRRGGBBAA.
uint32_t TestRGBAValue(uint32_t value);
void TestRasterDatabaseReader();
}  // namespace RasterDatabaseReaderTesting
