#pragma once
// Scan-line readers and writers of raster image files over an abstract byte stream.
// Nothing here raises: factories return null, setters and scan-line calls false.
#include <cstdint>
#include <memory>
#include <string>

namespace File {
class IFileAccess;
}

namespace VrmRasterFormat {

// A byte stream. Failures are quiet: a seek returns a position other than the one
// asked for, a read or write a count smaller than asked (0 after an error).
class IVirtualIO {
 public:
  virtual ~IVirtualIO() = default;
  virtual uint64_t GetSize() = 0;
  // whence: 0 from the start, 1 from the current position, 2 from the end.
  virtual int64_t Seek(int64_t offset, int whence) = 0;
  virtual uint64_t Read(void* buffer, uint64_t count) = 0;
  virtual uint64_t Write(const void* buffer, uint64_t count) = 0;
};

enum ColorSpace : int {
  kGrayscaleSpace = 0,
  kRGBSpace = 1,
  kCMYKSpace = 2,
  kYCrCbSpace = 3,
  kYCCKSpace = 4,
  kCIELABSpace = 5,
  kICCLABSpace = 6,
  kITULABSpace = 7
};

enum ResolutionUnits : int { kNoUnits = 0, kPixelsPerInch = 1, kPixelsPerCentimeter = 2 };

// "Unknown" and 0 for a value outside the enumeration.
const char* ColorSpaceName(ColorSpace space);
unsigned ColorSpaceChannels(ColorSpace space);

// Bytes of a row of packed samples, in 64 bits.
inline uint64_t ScanLineBytes(uint64_t bitsPerSample, uint64_t width, uint64_t samplesPerPixel) {
  return (bitsPerSample * width * samplesPerPixel + 7) / 8;
}

class IImageReaderWriterBase {
 public:
  virtual ~IImageReaderWriterBase() = default;
};

// Rows are chunky, colour samples in the order of the colour space, alpha last and
// premultiplied; 16-bit samples in host order; 1-bit rows packed, most significant
// bit first, 1 meaning white.
class IImageReader : public IImageReaderWriterBase {
 public:
  virtual const char* GetReaderName() = 0;
  virtual ColorSpace GetColorSpace() = 0;
  virtual unsigned GetBitsPerSample() = 0;
  virtual unsigned GetSamplesPerPixel() = 0;
  virtual bool HasAlpha() = 0;
  // Before the first row: delivers alpha as the last sample of each pixel.
  virtual void EnableAlpha() = 0;
  virtual unsigned GetWidth() = 0;
  virtual unsigned GetHeight() = 0;
  // False, outputs untouched, when the file records no resolution.
  virtual bool GetResolution(double& x, double& y, ResolutionUnits& units) = 0;
  virtual unsigned GetScanLineBytes() = 0;
  // Fills the next row, top first; the row counter advances even on failure.
  virtual bool GetNextScanLine(void* row) = 0;
  virtual bool SupportsSeekToScanLine() = 0;
  virtual void SeekToScanLine(unsigned row) = 0;
};

// Stages: 0 the format library failed to set up, 1 created, 2 attributes accepted,
// 3 writing rows, 4 finished. A call in a stage that does not admit it, or with
// values the writer refuses, returns false and changes nothing.
class IImageWriter : public IImageReaderWriterBase {
 public:
  virtual const char* GetWriterName() = 0;
  virtual bool SetRequiredAttributes(ColorSpace space, unsigned width, unsigned height, unsigned bitsPerSample,
                                     unsigned samplesPerPixel, bool alpha) = 0;
  virtual bool SetResolution(double x, double y, ResolutionUnits units) = 0;
  // The row for height - 1 completes the file.
  virtual bool SetNextScanLine(const void* row) = 0;
  virtual unsigned GetScanLineBytes() = 0;
};

class IVrmRawReader : public IImageReader {
 public:
  virtual bool HasHeader() = 0;
  // Degrees.
  virtual double GetWest() = 0;
  virtual double GetEast() = 0;
  virtual double GetNorth() = 0;
  virtual double GetSouth() = 0;
};

class IJPEGReader : public IImageReader {};
class IPhotoshopReader : public IImageReader {};
class ITIFFReader : public IImageReader {};

class IJPEGWriter : public IImageWriter {
 public:
  // 0 to 100.
  virtual bool SetQuality(unsigned quality) = 0;
};

class IPhotoshopWriter : public IImageWriter {};

class ITIFFWriter : public IImageWriter {
 public:
  enum Compression : int { kNoCompression = 0, kLZWCompression = 1, kDeflateCompression = 2 };
  virtual bool SetCompression(Compression c) = 0;
};

// Factories: the stream is not owned and must outlive the object. Readers position the
// stream themselves from offset 0; null when the stream is not theirs. The image readers
// that refuse a file of their own format put the reason into *refusal when it is given:
// a sentence naming the property they do not support.
IVrmRawReader* VrmRawReaderFactory(IVirtualIO* stream);
ITIFFReader* TIFFReaderFactory(IVirtualIO* stream, std::string* refusal = nullptr);
// Never null: a stream that cannot take a TIFF leaves the writer in stage 0.
ITIFFWriter* TIFFWriterFactory(IVirtualIO* stream);
// JFIF files only (the first marker must be a JFIF APP0).
IJPEGReader* JPEGReaderFactory(IVirtualIO* stream, std::string* refusal = nullptr);
// Never null: a compressor that cannot be made leaves the writer in stage 0.
IJPEGWriter* JPEGWriterFactory(IVirtualIO* stream);
// PSD and PSB files of Bitmap, Grayscale, RGB, CMYK or Lab mode, raw or PackBits.
IPhotoshopReader* PhotoshopReaderFactory(IVirtualIO* stream, std::string* refusal = nullptr);
// Writes PSB, uncompressed. Never null.
IPhotoshopWriter* PhotoshopWriterFactory(IVirtualIO* stream);

// Deletes a factory result; nothing for null.
void DisposeReaderWriter(IImageReaderWriterBase* object);

template <class T>
class scoped_image_readerwriter_ptr {
 public:
  explicit scoped_image_readerwriter_ptr(T* p = nullptr) : fPointer(p) {}
  ~scoped_image_readerwriter_ptr() { reset(); }
  scoped_image_readerwriter_ptr(const scoped_image_readerwriter_ptr&) = delete;
  scoped_image_readerwriter_ptr& operator=(const scoped_image_readerwriter_ptr&) = delete;

  void reset(T* p = nullptr) {
    T* old = fPointer;
    fPointer = p;
    DisposeReaderWriter(old);
  }
  T* get() const { return fPointer; }
  T* operator->() const { return fPointer; }
  T& operator*() const { return *fPointer; }
  explicit operator bool() const { return fPointer != nullptr; }

 private:
  T* fPointer;
};

}  // namespace VrmRasterFormat

// The stream over an open file, sharing ownership of it. File errors become quiet
// failures; a write on a thread whose cancel flag is set fails.
class VrmRasterFormatIOAdapter : public VrmRasterFormat::IVirtualIO {
 public:
  explicit VrmRasterFormatIOAdapter(const std::shared_ptr<File::IFileAccess>& file);

  uint64_t GetSize() override;
  int64_t Seek(int64_t offset, int whence) override;
  uint64_t Read(void* buffer, uint64_t count) override;
  uint64_t Write(const void* buffer, uint64_t count) override;

  std::shared_ptr<File::IFileAccess> GetFile() const { return fFile; }

 private:
  int64_t Position();

  std::shared_ptr<File::IFileAccess> fFile;
  bool fSizeKnown = false;
  uint64_t fSize = 0;
};

// A read-only stream over memory that the caller owns and keeps alive.
class VrmRasterFormatIOMemAdapter : public VrmRasterFormat::IVirtualIO {
 public:
  VrmRasterFormatIOMemAdapter(const void* data, uint64_t size);

  uint64_t GetSize() override;
  // Positions beyond the block are allowed.
  int64_t Seek(int64_t offset, int whence) override;
  uint64_t Read(void* buffer, uint64_t count) override;
  uint64_t Write(const void* buffer, uint64_t count) override;

 private:
  const uint8_t* fData;
  uint64_t fSize;
  int64_t fPosition = 0;
};
