// Writer of large-document Photoshop files (PSB), uncompressed. With alpha the file
// names the channel and, for gray and three-channel images, holds one layer that
// repeats the merged image with the alpha as its transparency.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "RasterSamples.h"

namespace VrmRasterFormat {

namespace {

constexpr uint64_t kCacheBytes = 1048576;
// The large-document format holds no more rows or columns than this.
constexpr unsigned kMaxPixels = 300000;
constexpr uint64_t kZeroPiece = 65536;
// Largest pixel row the writer takes.
constexpr uint64_t kMaxRowBytes = uint64_t{320} << 20;

// Big-endian numbers appended to a byte vector.
struct Bytes {
  std::vector<uint8_t> data;
  // Appends the low n bytes of v, highest first, and drops the rest: Put(1005, 2) adds 0x03 and
  // 0xED.
  Bytes& Put(uint64_t v, unsigned n) {
    for (unsigned i = n; i-- > 0;) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& Text(const char* s) {
    data.insert(data.end(), s, s + std::strlen(s));
    return *this;
  }
};

bool WriteAll(IVirtualIO* stream, const void* data, uint64_t n) { return stream->Write(data, n) == n; }

// Positions the stream, extending it with zeros when the position lies beyond its end.
bool SeekForWrite(IVirtualIO* stream, uint64_t position) {
  // Asking for the end also moves the stream there, which is where the zeros below must start;
  // once the loop is done, the stream stands at position without another seek.
  const int64_t end = stream->Seek(0, 2);
  if (end < 0) return false;
  if (static_cast<uint64_t>(end) >= position) return SeekTo(stream, position);
  static const uint8_t kZeros[kZeroPiece] = {};
  for (uint64_t at = static_cast<uint64_t>(end); at < position;) {
    const uint64_t n = std::min(kZeroPiece, position - at);
    const uint64_t written = stream->Write(kZeros, n);
    if (written == 0 || written > n) return false;
    at += written;
  }
  return true;
}

// Whole rows of one channel, written to the merged image and, when the secondary
// position is not 0, to the layer.
class RowWriteCache {
 public:
  // The added 1 keeps room for at least one row however long it is: rows of 3000 bytes give 350
  // per buffer, rows of 2 MiB give one. rowBytes must not be 0, since it divides.
  RowWriteCache(IVirtualIO* stream, uint64_t primary, uint64_t secondary, uint64_t rowBytes)
      : fStream(stream),
        fPrimary(primary),
        fSecondary(secondary),
        fRowBytes(rowBytes),
        fCapacity(kCacheBytes / rowBytes + 1),
        fBuffer(fCapacity * rowBytes) {}

  bool Add(const uint8_t* row) {
    if (fRows == fCapacity && !Flush()) return false;
    std::memcpy(fBuffer.data() + fRows * fRowBytes, row, fRowBytes);
    ++fRows;
    return true;
  }

  bool Flush() {
    if (fRows == 0) return true;
    const uint64_t n = fRows * fRowBytes;
    // Channels are flushed in turn while their regions lie one after another, so a later channel's
    // position can be past the end of the stream; SeekForWrite then fills the gap with zeros that
    // later flushes overwrite.
    if (!SeekForWrite(fStream, fPrimary) || !WriteAll(fStream, fBuffer.data(), n)) return false;
    fPrimary += n;
    if (fSecondary != 0) {
      if (!SeekForWrite(fStream, fSecondary) || !WriteAll(fStream, fBuffer.data(), n)) return false;
      fSecondary += n;
    }
    fRows = 0;
    return true;
  }

 private:
  IVirtualIO* fStream;
  uint64_t fPrimary;
  uint64_t fSecondary;
  uint64_t fRowBytes;
  // Must be declared before fBuffer: members are initialised in declaration order and the buffer's
  // size is computed from it.
  uint64_t fCapacity;
  uint64_t fRows = 0;
  std::vector<uint8_t> fBuffer;
};

bool ModeOf(ColorSpace space, unsigned bits, uint32_t& mode) {
  switch (space) {
    case kGrayscaleSpace:
      mode = bits == 1 ? 0 : 1;
      return true;
    case kRGBSpace:
      mode = 3;
      return true;
    case kCMYKSpace:
      mode = 4;
      return true;
    case kCIELABSpace:
      mode = 9;
      return true;
    default:
      return false;
  }
}

class PhotoshopWriter final : public IPhotoshopWriter {
 public:
  explicit PhotoshopWriter(IVirtualIO* stream) : fStream(stream) {}

  const char* GetWriterName() override { return "Photoshop"; }
  bool SetRequiredAttributes(ColorSpace space, unsigned width, unsigned height, unsigned bitsPerSample,
                             unsigned samplesPerPixel, bool alpha) override;
  bool SetResolution(double x, double y, ResolutionUnits units) override;
  bool SetNextScanLine(const void* row) override;
  unsigned GetScanLineBytes() override { return static_cast<unsigned>(ScanLineBytes(fBits, fWidth, fChannels)); }

 private:
  bool WriteEverythingButImageData();
  template <class T>
  bool PlanarizeAndWriteRow(const uint8_t* row);

  // 1 waits for the attributes, 2 has them and still takes a resolution, 3 has the header on the
  // stream and takes rows only.
  int fStage = 1;
  IVirtualIO* fStream;
  uint32_t fNextRow = 0;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint32_t fColorMode = 0;
  ColorSpace fColorSpace = kGrayscaleSpace;
  uint16_t fBits = 0;
  uint16_t fChannels = 0;
  bool fAlpha = false;
  bool fResolutionSet = false;
  double fXResolution = 0;
  double fYResolution = 0;
  int fResolutionUnit = 1;
  uint32_t fPlanarRowBytes = 0;
  uint64_t fImageDataStart = 0;
  // Indexed like fCaches, colours first and alpha last, though the layer stores alpha first. An
  // entry of 0 tells RowWriteCache that there is no layer copy.
  uint64_t fLayerChannelPositions[5] = {};
  std::vector<std::unique_ptr<RowWriteCache>> fCaches;
  std::vector<uint8_t> fScratch;
};

bool PhotoshopWriter::SetRequiredAttributes(ColorSpace space, unsigned width, unsigned height, unsigned bits,
                                            unsigned channels, bool alpha) {
  if (fStage != 1) return false;
  if (!(bits == 8 || bits == 16 || (bits == 1 && space == kGrayscaleSpace && !alpha))) return false;
  uint32_t mode;
  if (!ModeOf(space, bits, mode) || channels != ColorSpaceChannels(space) + (alpha ? 1 : 0)) return false;
  // Without pixels there are no rows to complete the file, nor a row to size the caches.
  if (width == 0 || height == 0 || width > kMaxPixels || height > kMaxPixels ||
      ScanLineBytes(bits, width, channels) > kMaxRowBytes)
    return false;
  fColorSpace = space;
  fColorMode = mode;
  fWidth = width;
  fHeight = height;
  fBits = static_cast<uint16_t>(bits);
  fChannels = static_cast<uint16_t>(channels);
  fAlpha = alpha;
  fPlanarRowBytes = static_cast<uint32_t>(ScanLineBytes(bits, width, 1));
  fStage = 2;
  return true;
}

bool PhotoshopWriter::SetResolution(double x, double y, ResolutionUnits units) {
  if (fStage != 1 && fStage != 2) return false;
  if (units != kPixelsPerInch && units != kPixelsPerCentimeter) return false;
  // The file keeps pixels per inch whatever unit was given, so 100 per centimetre becomes 254;
  // fResolutionUnit only records which unit was asked for.
  if (units == kPixelsPerCentimeter) {
    x *= 2.54;
    y *= 2.54;
  }
  // Stored as unsigned 16.16 fixed point.
  if (!(x >= 0 && x < 65536 && y >= 0 && y < 65536)) return false;
  fXResolution = x;
  fYResolution = y;
  fResolutionUnit = units;
  fResolutionSet = true;
  return true;
}

bool PhotoshopWriter::WriteEverythingButImageData() {
  if (!fStream || !SeekTo(fStream, 0)) return false;
  Bytes b;
  b.Text("8BPS").Put(2, 2).Put(0, 6).Put(fChannels, 2).Put(fHeight, 4).Put(fWidth, 4).Put(fBits, 2).Put(fColorMode, 2);
  b.Put(0, 4);
  // This length precedes the resource blocks and must match the bytes written below: 12 + 16 for
  // the resolution, and with alpha 12 + 13 + 1 of padding for the name plus 12 + 14 for the second
  // block, 52 in all.
  b.Put((fResolutionSet ? 28 : 0) + (fAlpha ? 52 : 0), 4);
  if (fResolutionSet) {
    const uint32_t unit = static_cast<uint32_t>(fResolutionUnit);
    b.Text("8BIM").Put(1005, 2).Put(0, 2).Put(16, 4);
    b.Put(static_cast<uint32_t>(fXResolution * 65536), 4).Put(unit, 2).Put(unit, 2);
    b.Put(static_cast<uint32_t>(fYResolution * 65536), 4).Put(unit, 2).Put(unit, 2);
  }
  if (fAlpha) {
    b.Text("8BIM").Put(1006, 2).Put(0, 2).Put(13, 4).Put(12, 1).Text("Transparency").Put(0, 1);
    b.Text("8BIM").Put(1007, 2).Put(0, 2).Put(14, 4);
    b.Put(0, 2).Put(65535, 2).Put(0, 2).Put(0, 2).Put(0, 2).Put(100, 2).Put(1, 1).Put(0, 1);
  }
  const uint64_t n = fChannels;
  // n counts the alpha, so 2 is gray and 4 a three-channel space; CMYK with alpha has 5 and goes
  // without a layer.
  const bool layer = fAlpha && (n == 2 || n == 4);
  if (layer) {
    const uint64_t h = uint64_t{fHeight} * fPlanarRowBytes;
    const uint64_t d = h + 2;
    // Both lengths are computed ahead of the data. The layer info holds 48 fixed bytes, 10 per
    // channel entry and n channels of h + 2 bytes, which makes n * h + 72 or + 96. The outer
    // length adds the inner 8-byte length field and the 4 closing zeros, hence 84 or 108.
    b.Put(n * h + (n == 4 ? 108 : 84), 8);
    b.Put(n * h + (n == 4 ? 96 : 72), 8).Put(1, 2);
    b.Put(0, 4).Put(0, 4).Put(fHeight, 4).Put(fWidth, 4).Put(n, 2);
    // The channel entries fix the order of the data that follows: the transparency, numbered -1 as
    // 16 bits, comes first, then the colours from 0.
    b.Put(0xFFFF, 2).Put(d, 8);
    for (uint64_t c = 0; c + 1 < n; ++c) b.Put(c, 2).Put(d, 8);
    b.Text("8BIM").Text("norm").Put(255, 1).Put(0, 1).Put(0, 1).Put(0, 1);
    // Extra data: no layer mask, no blending ranges, and the empty name as a Pascal
    // string padded to four bytes; other readers require all three.
    b.Put(12, 4).Put(0, 4).Put(0, 4).Put(0, 4);
    if (!WriteAll(fStream, b.data.data(), b.data.size())) return false;
    // Writing began at offset 0, so the size of the vector is also the file offset where the
    // channel data starts.
    const uint64_t p = b.data.size();
    const uint8_t zeros[4] = {};
    for (uint64_t i = 0; i < n; ++i)
      if (!SeekForWrite(fStream, p + i * d) || !WriteAll(fStream, zeros, 2)) return false;
    // Each channel has 2 bytes of compression code before its rows. For gray with alpha at 100 by
    // 50 pixels and 8 bits, d is 5002, so alpha rows start at p + 2 and gray rows at p + 5004.
    for (uint64_t c = 0; c + 1 < n; ++c) fLayerChannelPositions[c] = p + (c + 1) * d + 2;
    fLayerChannelPositions[n - 1] = p + 2;
    if (!SeekForWrite(fStream, p + n * d) || !WriteAll(fStream, zeros, 4)) return false;
    b.data.clear();
  } else {
    b.Put(0, 8);
  }
  b.Put(0, 2);
  if (!WriteAll(fStream, b.data.data(), b.data.size())) return false;
  const int64_t start = fStream->Seek(0, 1);
  if (start < 0) return false;
  fImageDataStart = static_cast<uint64_t>(start);

  fCaches.clear();
  // The merged image stores whole planes one after another, so channel c starts c * fHeight rows
  // in. The multiplication begins with a 64-bit value and cannot wrap at 32 bits.
  for (uint64_t c = 0; c < n; ++c)
    fCaches.push_back(std::make_unique<RowWriteCache>(fStream,
                                                      fImageDataStart + c * fHeight * uint64_t{fPlanarRowBytes},
                                                      fLayerChannelPositions[c], fPlanarRowBytes));
  fScratch.resize(n * fPlanarRowBytes);
  return true;
}

// Splits the chunky row into planes in fScratch, brings the samples to the file's form in place,
// then hands each plane to its cache. The order matters: alpha is divided out of native-order
// samples, before inks are inverted and bytes swapped.
template <class T>
bool PhotoshopWriter::PlanarizeAndWriteRow(const uint8_t* row) {
  const unsigned n = fChannels;
  const unsigned colorChannels = n - (fAlpha ? 1 : 0);
  uint8_t* planes[5];
  for (unsigned i = 0; i < n; ++i) planes[i] = fScratch.data() + uint64_t{i} * fPlanarRowBytes;
  ChunkyToPlanarPixels<T>(row, planes, fWidth, n);
  constexpr T kMax = static_cast<T>(~T{0});
  if (fAlpha)
    for (uint32_t x = 0; x < fWidth; ++x) {
      const uint64_t alpha = LoadSample<T>(planes[colorChannels] + uint64_t{x} * sizeof(T));
      for (unsigned i = 0; i < colorChannels; ++i) {
        uint8_t* p = planes[i] + uint64_t{x} * sizeof(T);
        // The 64-bit product below cannot overflow even with 16-bit samples. With 8 bits, 64 under
        // alpha 128 becomes 64 * 255 / 128 = 127.
        const uint64_t v = LoadSample<T>(p);
        // A colour above its alpha is not premultiplied: it becomes the maximum.
        StoreSample<T>(p, alpha == 0 || v >= alpha ? kMax : static_cast<T>(v * kMax / alpha));
      }
    }
  if (fColorSpace == kCMYKSpace) ComplementPlanes<T>(planes, 4, fWidth);
  if (sizeof(T) == 2 && std::endian::native == std::endian::little)
    for (uint64_t i = 0; i + 1 < fScratch.size(); i += 2) std::swap(fScratch[i], fScratch[i + 1]);
  for (unsigned c = 0; c < n; ++c)
    if (!fCaches[c]->Add(planes[c])) return false;
  return true;
}

// The first call writes everything ahead of the pixels; if that fails, the stage stays 2 and the
// next call starts again from offset 0. The call for the last row also flushes the caches, so the
// file is complete only after fHeight rows.
bool PhotoshopWriter::SetNextScanLine(const void* row) {
  if (fStage == 2) {
    try {
      if (!WriteEverythingButImageData()) return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
    fStage = 3;
    fNextRow = 0;
  } else if (fStage != 3) {
    return false;
  }
  const uint32_t r = fNextRow;
  if (r >= fHeight) return false;
  ++fNextRow;
  const auto* in = static_cast<const uint8_t*>(row);
  if (fBits == 1) {
    // In the file 1 is black.
    for (uint32_t i = 0; i < fPlanarRowBytes; ++i) fScratch[i] = static_cast<uint8_t>(~in[i]);
    if (!fCaches[0]->Add(fScratch.data())) return false;
  } else if (!(fBits == 16 ? PlanarizeAndWriteRow<uint16_t>(in) : PlanarizeAndWriteRow<uint8_t>(in))) {
    return false;
  }
  if (r < fHeight - 1) return true;
  for (auto& cache : fCaches)
    if (!cache->Flush()) return false;
  return true;
}

}  // namespace

// A null stream is accepted here and makes the first SetNextScanLine fail. The caller owns the
// returned object.
IPhotoshopWriter* PhotoshopWriterFactory(IVirtualIO* stream) { return new PhotoshopWriter(stream); }

}  // namespace VrmRasterFormat
