// Scan-line reader of strip-organised TIFF files through libtiff.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "RasterSamples.h"
#include "TIFFClient.h"

namespace VrmRasterFormat {

namespace {

// Largest decoded strip of a compressed file; an uncompressed strip is bounded by its
// bytes in the stream instead.
constexpr uint64_t kMaxCompressedStripBytes = uint64_t{1} << 30;
// Four inks and one alpha: the widest pixel that is delivered, with one strip cache for each
// plane.
constexpr unsigned kMaxPlanes = 5;

// Copies n of each pixel's n + skip samples; complementFirst inverts the first
// (MinIsWhite gray).
template <class T>
void TransformChunkyPixels(const uint8_t* src, uint8_t* dst, uint32_t width, unsigned n, unsigned skip,
                           bool complementFirst) {
  if (skip == 0 && !complementFirst) {
    std::memcpy(dst, src, uint64_t{width} * n * sizeof(T));
    return;
  }
  const T ones = static_cast<T>(~T{0});
  for (uint32_t x = 0; x < width; ++x) {
    for (unsigned i = 0; i < n; ++i) {
      T v = LoadSample<T>(src);
      if (i == 0 && complementFirst) v = static_cast<T>(ones - v);
      StoreSample<T>(dst, v);
      src += sizeof(T);
      dst += sizeof(T);
    }
    // Steps over the samples the caller did not ask for, such as the fourth of RGBA while alpha is
    // not enabled.
    src += skip * sizeof(T);
  }
}

// Interleaves n planes into chunky pixels.
template <class T>
void TransformPlanarPixels(const uint8_t* const* planes, uint8_t* dst, uint32_t width, unsigned n,
                           bool complementFirst) {
  const T ones = static_cast<T>(~T{0});
  for (uint32_t x = 0; x < width; ++x) {
    for (unsigned i = 0; i < n; ++i) {
      T v = LoadSample<T>(planes[i] + uint64_t{x} * sizeof(T));
      // Only plane 0 can be inverted: it is the gray plane, and an alpha plane after it must keep
      // its values.
      if (i == 0 && complementFirst) v = static_cast<T>(ones - v);
      StoreSample<T>(dst, v);
      dst += sizeof(T);
    }
  }
}

// Opens and checks the file in the constructor, then delivers rows in any order. Initialize does
// the checks on layout, so the row code can rely on a known colour space, a supported sample size
// and non-zero divisors. A reader whose fHandle is null failed and must not be asked for rows.
class TIFFReader final : public ScanLineLayout<ITIFFReader> {
 public:
  explicit TIFFReader(IVirtualIO* stream);
  ~TIFFReader() override {
    if (fHandle) TIFFClose(fHandle);
  }
  TIFFReader(const TIFFReader&) = delete;
  TIFFReader& operator=(const TIFFReader&) = delete;

  bool Valid() const { return fHandle != nullptr; }
  // Why a TIFF file was refused; empty when it was taken or said nothing clear.
  const std::string& Refusal() const { return fRefusal; }

  const char* GetReaderName() override { return "TIFF"; }
  bool GetResolution(double& x, double& y, ResolutionUnits& units) override;
  unsigned GetScanLineBytes() override { return static_cast<unsigned>(ScanLineBytes(fBits, fWidth, fSamples)); }
  bool GetNextScanLine(void* row) override;
  bool SupportsSeekToScanLine() override { return true; }
  // Only moves the index; a row outside the image is refused by the next GetNextScanLine.
  void SeekToScanLine(unsigned row) override { fNextRow = row; }

 private:
  struct StripCache {
    // The number is 64-bit so that -1, meaning empty, differs from every 32-bit strip number.
    int64_t strip = -1;
    std::unique_ptr<uint8_t[]> buffer;  // made on first use, not zeroed
    uint64_t capacity = 0;
    uint64_t decoded = 0;
  };

  bool Initialize();
  bool Refuse(std::string reason) {
    fRefusal = std::move(reason);
    return false;
  }
  // Whether every strip's stored bytes lie inside the stream, and raw image data fits it.
  bool StripsFitTheStream(bool chunky);
  // The strip row at rowOffset of the strip, decoded into the cache; null on failure.
  const uint8_t* FetchStripRow(unsigned cache, uint32_t strip, uint64_t rowOffset);
  // What the strip may decode to before anything is allocated for it; 0 when refused.
  uint64_t CheckedStripBytes(uint32_t strip);

  IVirtualIO* fStream;
  TIFF* fHandle = nullptr;
  uint32_t fNextRow = 0;
  uint32_t fRowsPerStrip = 0;
  uint32_t fStripsPerPlane = 0;
  uint16_t fCompression = 0;
  uint16_t fPhotometric = 0;
  // As stored in the file. The inherited fBits and fSamples describe delivered rows and can
  // differ: a palette image has 8 bits and one sample here but 16 and three there.
  uint16_t fFileBits = 0;
  uint16_t fFileSamples = 0;
  uint16_t fPlanar = 0;
  // Colour map tables owned by the libtiff handle, valid while it is open; set for palette images
  // only.
  const uint16_t* fRed = nullptr;
  const uint16_t* fGreen = nullptr;
  const uint16_t* fBlue = nullptr;
  // Bytes of one row inside a decoded strip: all file samples when chunky, a single sample when
  // planar.
  uint64_t fStripRowBytes = 0;
  StripCache fCaches[kMaxPlanes];
  // A strip that failed to decode fails its other rows at once.
  int64_t fFailedStrip = -1;
  std::string fRefusal;
};

TIFFReader::TIFFReader(IVirtualIO* stream) : fStream(stream) {
  uint8_t magic[4];
  if (fStream->Seek(0, 0) != 0 || fStream->Read(magic, 4) != 4 || fStream->Seek(0, 0) != 0) return;
  // Classic TIFF only: BigTIFF (43) and anything else never reach libtiff.
  static const uint8_t kIntel[4] = {0x49, 0x49, 0x2A, 0x00};
  static const uint8_t kMotorola[4] = {0x4D, 0x4D, 0x00, 0x2A};
  if (std::memcmp(magic, kIntel, 4) != 0 && std::memcmp(magic, kMotorola, 4) != 0) {
    static const uint8_t kBigIntel[4] = {0x49, 0x49, 0x2B, 0x00};
    static const uint8_t kBigMotorola[4] = {0x4D, 0x4D, 0x00, 0x2B};
    if (std::memcmp(magic, kBigIntel, 4) == 0 || std::memcmp(magic, kBigMotorola, 4) == 0)
      fRefusal = "TIFF files must be classic TIFF, but this file is a BigTIFF";
    return;
  }
  // The m in the mode turns memory mapping off, matching the null map callbacks in
  // OpenTIFFOnStream.
  fHandle = OpenTIFFOnStream(fStream, "rm");
  if (fHandle && !Initialize()) {
    TIFFClose(fHandle);
    fHandle = nullptr;
  }
}

// Palette counts as RGB because rows are delivered after lookup. Both gray kinds share one space;
// GetNextScanLine inverts the white-is-zero kind, so callers see 0 as black.
bool ColorSpaceOfPhotometric(uint16_t photometric, ColorSpace& space) {
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      space = kGrayscaleSpace;
      return true;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_PALETTE:
      space = kRGBSpace;
      return true;
    case PHOTOMETRIC_SEPARATED:
      space = kCMYKSpace;
      return true;
    case PHOTOMETRIC_YCBCR:
      space = kYCrCbSpace;
      return true;
    case PHOTOMETRIC_CIELAB:
      space = kCIELABSpace;
      return true;
    case PHOTOMETRIC_ICCLAB:
      space = kICCLABSpace;
      return true;
    case PHOTOMETRIC_ITULAB:
      space = kITULABSpace;
      return true;
    default:
      return false;
  }
}

// The sample format's name, for refusals.
const char* SampleFormatName(uint16_t format) {
  switch (format) {
    case SAMPLEFORMAT_INT:
      return "signed integer";
    case SAMPLEFORMAT_IEEEFP:
      return "floating-point";
    case SAMPLEFORMAT_COMPLEXINT:
    case SAMPLEFORMAT_COMPLEXIEEEFP:
      return "complex";
    default:
      return "unsigned integer";
  }
}

// Reads the tags and refuses whatever the row code cannot deliver. Clear causes leave a text
// through Refuse; a plain false leaves the refusal empty. Order matters: zero rows per strip and
// zero samples are excluded before they serve as divisors, and fBits and fSamples must be set
// before row sizes are computed.
bool TIFFReader::Initialize() {
  if (!TIFFGetFieldDefaulted(fHandle, TIFFTAG_IMAGEWIDTH, &fWidth) ||
      !TIFFGetFieldDefaulted(fHandle, TIFFTAG_IMAGELENGTH, &fHeight) ||
      !TIFFGetFieldDefaulted(fHandle, TIFFTAG_COMPRESSION, &fCompression) ||
      !TIFFGetFieldDefaulted(fHandle, TIFFTAG_PHOTOMETRIC, &fPhotometric) ||
      !TIFFGetFieldDefaulted(fHandle, TIFFTAG_BITSPERSAMPLE, &fFileBits) ||
      !TIFFGetFieldDefaulted(fHandle, TIFFTAG_SAMPLESPERPIXEL, &fFileSamples) ||
      !TIFFGetFieldDefaulted(fHandle, TIFFTAG_PLANARCONFIG, &fPlanar))
    return false;
  if (fWidth == 0 || fHeight == 0)
    return Refuse(RefusalText("TIFF images must be at least one pixel wide and high, but this image is %u by %u "
                              "pixels",
                              fWidth, fHeight));
  if (!ColorSpaceOfPhotometric(fPhotometric, fColorSpace))
    return Refuse(RefusalText("TIFF images must be gray, RGB, palette, CMYK, YCbCr or Lab, but this image has "
                              "photometric interpretation %u",
                              unsigned{fPhotometric}));
  if (fFileBits != 1 && fFileBits != 8 && fFileBits != 16) {
    uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(fHandle, TIFFTAG_SAMPLEFORMAT, &format);
    return Refuse(RefusalText("TIFF images must have 1, 8 or 16 bits per sample, but this image has %u-bit %s "
                              "samples",
                              unsigned{fFileBits}, SampleFormatName(format)));
  }
  if (!TIFFGetFieldDefaulted(fHandle, TIFFTAG_ROWSPERSTRIP, &fRowsPerStrip) || fRowsPerStrip == 0) return false;

  // libtiff keeps tile offsets under the strip tags: a tiled file is refused by name.
  if (TIFFIsTiled(fHandle)) return Refuse("TIFF images must be organised in strips, but this image is tiled");
  const uint32_t strips = TIFFNumberOfStrips(fHandle);
  uint64_t* offsets = nullptr;
  uint64_t* byteCounts = nullptr;
  // The arrays are not used here; asking for them shows that both tags are present and readable.
  if (strips == 0 || !TIFFGetField(fHandle, TIFFTAG_STRIPOFFSETS, &offsets) || !offsets ||
      !TIFFGetField(fHandle, TIFFTAG_STRIPBYTECOUNTS, &byteCounts) || !byteCounts)
    return false;
  const bool chunky = fPlanar == PLANARCONFIG_CONTIG;
  if (fFileSamples == 0) return false;
  // Planar files list the strips of one plane after another, so 12 strips of an RGB image are 4
  // per plane.
  fStripsPerPlane = chunky ? strips : strips / fFileSamples;
  // Rounds up without an addition that could overflow, since rows per strip may be as large as
  // 4294967295. A height of 100 with 30 rows per strip gives 3 + 1 = 4.
  const uint32_t stripsPerImage = fHeight / fRowsPerStrip + (fHeight % fRowsPerStrip != 0);
  if (fStripsPerPlane != stripsPerImage) return false;

  const bool palette = fPhotometric == PHOTOMETRIC_PALETTE;
  const unsigned channels = ColorSpaceChannels(fColorSpace);
  if (palette) {
    // 8-bit indices only: their 256 entries are exactly libtiff's colour map.
    if (fFileSamples != 1)
      return Refuse(RefusalText("TIFF palette images must have one index per pixel, but this image has %u samples "
                                "per pixel",
                                unsigned{fFileSamples}));
    if (fFileBits != 8)
      return Refuse(RefusalText("TIFF palette images must have 8-bit indices, but this image has %u-bit indices",
                                unsigned{fFileBits}));
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(fHandle, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) return false;
    fRed = red;
    fGreen = green;
    fBlue = blue;
    fBits = 16;
  } else {
    if (fFileSamples < channels)
      return Refuse(RefusalText("TIFF images in %s must have at least %u samples per pixel, but this image has %u",
                                ColorSpaceName(fColorSpace), channels, unsigned{fFileSamples}));
    // Bit-packed rows are delivered only for one gray sample.
    if (fFileBits == 1 && (fColorSpace != kGrayscaleSpace || fFileSamples != 1))
      return Refuse(RefusalText("TIFF images with 1 bit per sample must have one gray sample, but this image "
                                "has %u %s samples",
                                unsigned{fFileSamples}, ColorSpaceName(fColorSpace)));
    fBits = fFileBits;
  }
  if (fPhotometric == PHOTOMETRIC_YCBCR) {
    uint16_t horizontal = 0, vertical = 0;
    // An absent tag yields the default of 2 by 2 and is refused as well. Subsampled strips share
    // colour samples among pixels, which the per-pixel copy in GetNextScanLine cannot follow.
    if (!TIFFGetFieldDefaulted(fHandle, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical)) return false;
    if (horizontal != 1 || vertical != 1)
      return Refuse(RefusalText("TIFF images in YCbCr must not be subsampled, but this image's colour is "
                                "subsampled %u by %u",
                                unsigned{horizontal}, unsigned{vertical}));
  }
  fSamples = static_cast<uint16_t>(channels);

  uint16_t extraCount = 0;
  uint16_t* extraKinds = nullptr;
  // Alpha is offered only when the single extra sample is marked as associated; other extra
  // samples stay in the file and are skipped in rows.
  fHasAlpha = !palette && TIFFGetFieldDefaulted(fHandle, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) &&
              extraCount == 1 && extraKinds && extraKinds[0] == EXTRASAMPLE_ASSOCALPHA && fFileSamples > channels;

  // Rows, with alpha, must fit the interface's unsigned result.
  if (ScanLineBytes(fBits, fWidth, fSamples + (fHasAlpha ? 1 : 0)) > UINT32_MAX) return false;
  // For 100 pixels of four 8-bit samples this is 400 bytes chunky and 100 planar.
  fStripRowBytes = ScanLineBytes(fFileBits, fWidth, chunky ? fFileSamples : 1);
  return StripsFitTheStream(chunky);
}

bool TIFFReader::StripsFitTheStream(bool chunky) {
  const uint64_t size = fStream->GetSize();
  if (fCompression == COMPRESSION_NONE) {
    // Uncompressed rows take their full size in the file, which a header cannot overstate.
    const uint64_t planes = chunky ? 1 : fFileSamples;
    uint64_t bytes = 0;
    // On overflow the size becomes the largest possible number, so the comparison below refuses it
    // instead of passing a small wrapped value.
    if (__builtin_mul_overflow(uint64_t{fHeight}, fStripRowBytes, &bytes) ||
        __builtin_mul_overflow(bytes, planes, &bytes))
      bytes = UINT64_MAX;
    if (bytes > size)
      return Refuse(RefusalText("TIFF image data must lie inside the file, but this image claims %llu bytes of "
                                "pixels in a file of %llu bytes",
                                static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(size)));
  }
  const uint32_t strips = TIFFNumberOfStrips(fHandle);
  for (uint32_t strip = 0; strip < strips; ++strip) {
    const uint64_t offset = TIFFGetStrileOffset(fHandle, strip);
    const uint64_t stored = TIFFGetStrileByteCount(fHandle, strip);
    // Compared by subtraction because offset + stored could wrap; the first test keeps size -
    // offset from going below zero. In a file of 1000 bytes, 200 bytes at offset 900 exceed the
    // 100 left.
    if (offset > size || stored > size - offset)
      return Refuse(RefusalText("TIFF strips must lie inside the file, but strip %u of this image ends at byte "
                                "%llu of %llu",
                                strip, static_cast<unsigned long long>(offset + stored),
                                static_cast<unsigned long long>(size)));
  }
  return true;
}

bool TIFFReader::GetResolution(double& x, double& y, ResolutionUnits& units) {
  uint16_t unit = 0;
  float xResolution = 0, yResolution = 0;
  // TIFFGetField supplies no defaults, so a file without all three tags reports no resolution. The
  // values need float variables, as libtiff stores them through float pointers.
  if (!TIFFGetField(fHandle, TIFFTAG_RESOLUTIONUNIT, &unit) || !TIFFGetField(fHandle, TIFFTAG_XRESOLUTION, &xResolution) ||
      !TIFFGetField(fHandle, TIFFTAG_YRESOLUTION, &yResolution))
    return false;
  x = xResolution;
  y = yResolution;
  units = unit == RESUNIT_INCH ? kPixelsPerInch : unit == RESUNIT_CENTIMETER ? kPixelsPerCentimeter : kNoUnits;
  return true;
}

uint64_t TIFFReader::CheckedStripBytes(uint32_t strip) {
  // The last strip of a plane can be shorter. With 100 rows, 30 per strip and 4 strips per plane,
  // strip 7 is the fourth of the second plane: its first row is 90 and it has 10 rows.
  const uint64_t firstRow = uint64_t{strip % fStripsPerPlane} * fRowsPerStrip;
  const uint64_t rows = std::min<uint64_t>(fRowsPerStrip, fHeight - firstRow);
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(rows, fStripRowBytes, &bytes) || bytes == 0) return 0;
  if (fCompression == COMPRESSION_NONE) {
    // The header alone cannot claim more than the stream holds.
    const uint64_t offset = TIFFGetStrileOffset(fHandle, strip);
    const uint64_t stored = TIFFGetStrileByteCount(fHandle, strip);
    const uint64_t size = fStream->GetSize();
    if (bytes > stored || offset > size || bytes > size - offset) return 0;
  } else if (bytes > kMaxCompressedStripBytes) {
    return 0;
  }
  return bytes;
}

// Decodes a strip only when the cache holds another one, so reading rows in order decodes each
// strip once. The pointer stays valid until this cache loads another strip.
const uint8_t* TIFFReader::FetchStripRow(unsigned cacheIndex, uint32_t strip, uint64_t rowOffset) {
  StripCache& cache = fCaches[cacheIndex];
  if (cache.strip != int64_t{strip}) {
    // Cleared first, because the buffer may be overwritten by a decode that then fails.
    cache.strip = -1;
    if (fFailedStrip == int64_t{strip}) return nullptr;
    fFailedStrip = strip;  // until it decodes
    const uint64_t bytes = CheckedStripBytes(strip);
    if (bytes == 0 || bytes > static_cast<uint64_t>(INT64_MAX)) return nullptr;
    // A smaller strip reuses the buffer; on a failed allocation the capacity drops to 0 so that
    // the next strip tries again.
    if (cache.capacity < bytes) {
      cache.buffer.reset(new (std::nothrow) uint8_t[bytes]);
      cache.capacity = cache.buffer ? bytes : 0;
      if (!cache.buffer) return nullptr;
    }
    // The size is passed so that libtiff never writes past what was checked.
    const tmsize_t decoded = TIFFReadEncodedStrip(fHandle, strip, cache.buffer.get(), static_cast<tmsize_t>(bytes));
    if (decoded < 0) return nullptr;
    fFailedStrip = -1;
    cache.strip = strip;
    cache.decoded = static_cast<uint64_t>(decoded);
  }
  // A strip that decoded short still serves its complete rows: with 400-byte rows and 1000 decoded
  // bytes, offsets 0 and 400 pass and 800 fails.
  if (rowOffset > cache.decoded || fStripRowBytes > cache.decoded - rowOffset) return nullptr;
  return cache.buffer.get() + rowOffset;
}

bool TIFFReader::GetNextScanLine(void* rowBuffer) {
  // Advances even when the row fails, so a caller can go on with the next one.
  const uint32_t r = fNextRow++;
  if (r >= fHeight) return false;
  uint8_t* row = static_cast<uint8_t*>(rowBuffer);
  // With 30 rows per strip, row 65 is row 5 of strip 2.
  const uint32_t strip = r / fRowsPerStrip;
  const uint64_t rowOffset = uint64_t{r % fRowsPerStrip} * fStripRowBytes;
  const bool complement = fPhotometric == PHOTOMETRIC_MINISWHITE;

  if (fPhotometric == PHOTOMETRIC_PALETTE) {
    const uint8_t* src = FetchStripRow(0, strip, rowOffset);
    if (!src) return false;
    for (uint32_t x = 0; x < fWidth; ++x) {
      const uint8_t i = src[x];
      const uint16_t rgb[3] = {fRed[i], fGreen[i], fBlue[i]};
      std::memcpy(row + uint64_t{x} * sizeof rgb, rgb, sizeof rgb);
    }
    return true;
  }
  if (fFileBits == 1) {
    const uint8_t* src = FetchStripRow(0, strip, rowOffset);
    if (!src) return false;
    const unsigned bytes = GetScanLineBytes();
    for (unsigned i = 0; i < bytes; ++i) row[i] = complement ? static_cast<uint8_t>(~src[i]) : src[i];
    return true;
  }
  if (fPlanar == PLANARCONFIG_CONTIG) {
    const uint8_t* src = FetchStripRow(0, strip, rowOffset);
    if (!src) return false;
    // Enabling alpha raises fSamples and so lowers skip: RGBA goes from 1 to 0.
    const unsigned skip = fFileSamples - fSamples;
    if (fBits == 8)
      TransformChunkyPixels<uint8_t>(src, row, fWidth, fSamples, skip, complement);
    else
      TransformChunkyPixels<uint16_t>(src, row, fWidth, fSamples, skip, complement);
    return true;
  }
  const uint8_t* planes[kMaxPlanes];
  for (unsigned i = 0; i < fSamples; ++i) {
    // The same strip of plane i lies i * fStripsPerPlane further on: strip 2 with 4 per plane
    // gives 2, 6 and 10. Each plane has its own cache, so the planes of a row do not evict one
    // another.
    planes[i] = FetchStripRow(i, strip + i * fStripsPerPlane, rowOffset);
    if (!planes[i]) return false;
  }
  if (fBits == 8)
    TransformPlanarPixels<uint8_t>(planes, row, fWidth, fSamples, complement);
  else
    TransformPlanarPixels<uint16_t>(planes, row, fWidth, fSamples, complement);
  return true;
}

}  // namespace

// On failure the reason is copied before the reader that holds it is disposed of, and it may be
// empty. A null stream leaves refusal untouched. The caller owns a returned reader.
ITIFFReader* TIFFReaderFactory(IVirtualIO* stream, std::string* refusal) {
  if (!stream) return nullptr;
  auto* reader = new TIFFReader(stream);
  if (reader->Valid()) return reader;
  if (refusal) *refusal = reader->Refusal();
  DisposeReaderWriter(reader);
  return nullptr;
}

}  // namespace VrmRasterFormat
