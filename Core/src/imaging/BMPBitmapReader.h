#pragma once
// A small random-access byte stream of 32-bit sizes and its stdio implementation.
#include <cstdint>
#include <cstdio>
#include <exception>

class IRandomAccessStream {
 public:
  enum SeekOrigin : int { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };

  // Every failing operation raises this.
  class IOError : public std::exception {
   public:
    const char* what() const noexcept override { return "IOError - this class should be gotten rid of"; }
  };

  virtual ~IRandomAccessStream() = default;
  virtual bool IsReadOnly() = 0;
  virtual unsigned GetEndOfStream() = 0;
  virtual void SetEndOfStream(unsigned size) = 0;
  virtual unsigned GetStreamPosition() = 0;
  // From the start 0 <= offset <= length; from the current position 0 <= offset and
  // position + offset <= length; from the end offset <= 0 and -offset <= length.
  // Another origin does nothing.
  virtual void Seek(int32_t offset, SeekOrigin origin) = 0;
  // Exactly count bytes, count > 0, or IOError.
  virtual void Read(void* buffer, unsigned count) = 0;
  virtual void Write(const void* buffer, unsigned count) = 0;
};

class StdioRandomAccessStream : public IRandomAccessStream {
 public:
  StdioRandomAccessStream() = default;
  ~StdioRandomAccessStream() override;
  StdioRandomAccessStream(const StdioRandomAccessStream&) = delete;
  StdioRandomAccessStream& operator=(const StdioRandomAccessStream&) = delete;

  // Read-only unless the stdio mode contains 'w' or 'a'. IOError when a file is
  // already open or the open fails.
  void Open(const char* path, const char* mode);

  bool IsReadOnly() override;
  unsigned GetEndOfStream() override;
  // Not supported: always IOError.
  void SetEndOfStream(unsigned size) override;
  unsigned GetStreamPosition() override;
  void Seek(int32_t offset, SeekOrigin origin) override;
  void Read(void* buffer, unsigned count) override;
  void Write(const void* buffer, unsigned count) override;

 private:
  FILE* OpenFile();
  // stdio needs a positioning call between a read and a write.
  void Switch(int direction);

  FILE* fFile = nullptr;
  bool fReadOnly = true;
  int fLastDirection = 0;
};

// Bilevel artwork: 1-bit Windows BMP files into 1-bit pixel maps, and their
// decimation into 8-bit gray through a radially symmetric kernel.
#include <memory>

#include "PixelMap.h"
#include "SignalFilter.h"

// An uncompressed bottom-up 1-bit BMP into a cleared map of roundUp(w, block) +
// margin by roundUp(h, block) + margin pixels, centred across, from row 0 down;
// the bits are taken as they are. Empty for any other file, a file shorter than
// its rows, a map beyond 32-bit sides, or any failure while reading.
std::shared_ptr<PixelMap<1>> ReadBitmapBMP(IRandomAccessStream* stream, unsigned margin, unsigned block);

// Reduces a 1-bit map (set pixels are ink) by an integer factor to 8-bit gray
// (255 white), summing each kernel row by two table look-ups of its pixel runs.
class Decimator {
 public:
  // std::invalid_argument for a factor of 0 or a support that is not finite and
  // non-negative; std::bad_alloc for tables beyond 320 MiB.
  Decimator(unsigned char factor, SignalFilter& filter);
  ~Decimator();
  Decimator(const Decimator&) = delete;
  Decimator& operator=(const Decimator&) = delete;

  void SetupFilter(SignalFilter& filter);
  std::shared_ptr<PixelMap<8>> Decimate(PixelMap<1>& source);

  uint64_t KernelWidth() const { return fKernelWidth; }
  uint64_t PatternLength() const { return fPatternLength; }
  uint64_t PatternCount() const { return fPatternCount; }
  // Row offset i, pattern k: the summed weight of the set bits of k.
  float Natural(uint64_t i, uint64_t k) const { return fNatural[i * fPatternCount + k]; }
  float Mirrored(uint64_t i, uint64_t k) const { return fMirrored[i * fPatternCount + k]; }

 private:
  double fSupport;
  uint8_t fFactor;
  uint64_t fKernelWidth;    // d
  uint64_t fPatternLength;  // e = floor(d / 2) + 1
  uint64_t fPatternCount;   // 2^e
  float* fNatural = nullptr;
  float* fMirrored = nullptr;
};

// Ink coverage of the bitmap's top-left factor x gray-size area against that of
// the gray map (the complement of its bytes to 255); a ratio outside (0.99, 1.01)
// is reported through the assertion handler. True when they match.
bool CompareEnergy(const PixelMap<1>& bitmap, const PixelMap<8>& gray, int factor);
