#pragma once
// Two small encoders of uncompressed, single-strip, little-endian baseline TIFF files,
// written a scan line at a time through an IRandomAccessStream, without libtiff.
// Calling order: Start, exactly height calls of NextScanLine, Finish.
#include <cstdint>
#include <exception>

#include "BMPBitmapReader.h"

namespace TIFFUtils {

// Raised for every broken rule; stream failures raise IRandomAccessStream::IOError.
class TIFFError : public std::exception {
 public:
  const char* what() const noexcept override { return "TIFFError - isn't this class going away?"; }
};

class ITIFFColormapAccessor {
 public:
  virtual ~ITIFFColormapAccessor() = default;
  virtual uint32_t GetColorCount() = 0;
  virtual uint8_t GetRed(uint32_t index) = 0;
  virtual uint8_t GetGreen(uint32_t index) = 0;
  virtual uint8_t GetBlue(uint32_t index) = 0;
};

class ITIFFBitmapAccessor {
 public:
  virtual ~ITIFFBitmapAccessor() = default;
  virtual uint32_t GetWidth() = 0;
  virtual uint32_t GetHeight() = 0;
  // Pixels per inch.
  virtual double GetXResolution() = 0;
  virtual double GetYResolution() = 0;
  virtual uint32_t GetBitsPerPixel() = 0;
  virtual uint32_t GetBytesPerRow() = 0;
  // Fills bytes-per-row bytes; row 0 is the first line of the file.
  virtual void GetScanLine(uint32_t row, void* buffer) = 0;
};

// Palette images of 8 bits per pixel (256 colours) or 4 (16 colours, two pixels a byte).
class IndexedColorTIFFWriter {
 public:
  // The stream is not owned; Start seeks it to its beginning.
  explicit IndexedColorTIFFWriter(IRandomAccessStream* stream) : fStream(stream) {}

  void Start(uint32_t width, uint32_t height, double xResolution, double yResolution, uint32_t bitsPerPixel,
             uint32_t bytesPerRow, uint32_t colorCount, const uint8_t* red, const uint8_t* green,
             const uint8_t* blue);
  void NextScanLine(const void* line);
  void Finish();
  void WriteFromAccessors(ITIFFColormapAccessor* colormap, ITIFFBitmapAccessor* bitmap);

 private:
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  double fXResolution = 0;
  double fYResolution = 0;
  uint32_t fBitsPerPixel = 0;
  uint32_t fBytesPerRow = 0;
  uint32_t fColorCount = 0;
  uint16_t fColorMap[3][256] = {};
  IRandomAccessStream* fStream;
  uint32_t fLinesWritten = 0;
  uint32_t fDirectoryOffset = 0;
};

// RGB images of 8 (24 bits per pixel) or 16 bits per sample (48), samples as given.
class RGBTIFFWriter {
 public:
  explicit RGBTIFFWriter(IRandomAccessStream* stream) : fStream(stream) {}

  void Start(uint32_t width, uint32_t height, double xResolution, double yResolution, uint32_t bitsPerPixel,
             uint32_t bytesPerRow);
  void NextScanLine(const void* line);
  void Finish();
  void WriteFromAccessors(ITIFFBitmapAccessor* bitmap);

 private:
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  double fXResolution = 0;
  double fYResolution = 0;
  uint32_t fBitsPerPixel = 0;
  uint32_t fBytesPerRow = 0;
  IRandomAccessStream* fStream;
  uint32_t fLinesWritten = 0;
  uint32_t fDirectoryOffset = 0;
};

}  // namespace TIFFUtils
