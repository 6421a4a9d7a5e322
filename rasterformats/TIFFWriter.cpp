// Scan-line writer of strip TIFF files (no compression, LZW or Deflate) through libtiff.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "TIFFClient.h"

namespace VrmRasterFormat {

namespace {

// Target size of a strip, not a limit: a longer row gets a strip of its own.
constexpr uint64_t kStripBytes = 262144;

// Gathers rows in fStrip and hands libtiff one full strip at a time. fStage guards the order of
// calls: attributes are accepted once, compression and resolution until the first row, and the
// last row closes the file. fHandle is null in stages 0 and 4.
class TIFFWriter final : public ITIFFWriter {
 public:
  explicit TIFFWriter(IVirtualIO* stream) : fHandle(stream ? OpenTIFFOnStream(stream, "wm") : nullptr) {
    fStage = fHandle ? 1 : 0;
  }
  ~TIFFWriter() override {
    // An unfinished file gets its directory with the strips written so far.
    if (fHandle) TIFFClose(fHandle);
  }
  TIFFWriter(const TIFFWriter&) = delete;
  TIFFWriter& operator=(const TIFFWriter&) = delete;

  const char* GetWriterName() override { return "TIFF"; }
  bool SetRequiredAttributes(ColorSpace space, unsigned width, unsigned height, unsigned bitsPerSample,
                             unsigned samplesPerPixel, bool alpha) override;
  bool SetResolution(double x, double y, ResolutionUnits units) override;
  bool SetNextScanLine(const void* row) override;
  // 0 until SetRequiredAttributes has succeeded.
  unsigned GetScanLineBytes() override { return fRowBytes; }
  bool SetCompression(Compression c) override;

  // Sets Compression and, where it helps, Predictor.
  bool DumpOutstandingTags();

 private:
  // Tags may change only before the first row, since strips already written depend on them.
  bool SettingStage() const { return fStage == 1 || fStage == 2; }

  int fStage = 0;
  TIFF* fHandle;
  uint32_t fNextRow = 0;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  ColorSpace fColorSpace = kGrayscaleSpace;
  uint16_t fBits = 0;
  uint16_t fSamples = 0;
  bool fAlpha = false;
  uint16_t fCompression = COMPRESSION_NONE;
  uint32_t fRowsPerStrip = 0;
  uint32_t fRowBytes = 0;
  std::unique_ptr<uint8_t[]> fStrip;
};

// 0xFFFF marks a space this writer does not take. YCCK ends there as well as values outside the
// enumeration.
uint16_t PhotometricOf(ColorSpace space) {
  switch (space) {
    case kGrayscaleSpace:
      return PHOTOMETRIC_MINISBLACK;
    case kRGBSpace:
      return PHOTOMETRIC_RGB;
    case kCMYKSpace:
      return PHOTOMETRIC_SEPARATED;
    case kYCrCbSpace:
      return PHOTOMETRIC_YCBCR;
    case kCIELABSpace:
      return PHOTOMETRIC_CIELAB;
    case kICCLABSpace:
      return PHOTOMETRIC_ICCLAB;
    case kITULABSpace:
      return PHOTOMETRIC_ITULAB;
    default:
      return 0xFFFF;
  }
}

bool TIFFWriter::SetCompression(Compression c) {
  // Indexed by the Compression value, so the order must follow that enumeration. The choice is
  // only stored here; DumpOutstandingTags passes it to libtiff at the first row.
  static const uint16_t kTags[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE};
  if (!SettingStage() || c < kNoCompression || c > kDeflateCompression) return false;
  fCompression = kTags[c];
  return true;
}

bool TIFFWriter::SetResolution(double x, double y, ResolutionUnits units) {
  if (!SettingStage() || units < kNoUnits || units > kPixelsPerCentimeter) return false;
  // Values libtiff would refuse are refused before any tag is set.
  if (!(x >= 0 && y >= 0 && std::isfinite(x) && std::isfinite(y))) return false;
  // TIFF numbers its units from 1, hence the addition: no unit is 1, inch 2, centimeter 3.
  return TIFFSetField(fHandle, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(units + 1)) &&
         TIFFSetField(fHandle, TIFFTAG_XRESOLUTION, static_cast<double>(static_cast<float>(x))) &&
         TIFFSetField(fHandle, TIFFTAG_YRESOLUTION, static_cast<double>(static_cast<float>(y)));
}

bool TIFFWriter::SetRequiredAttributes(ColorSpace space, unsigned width, unsigned height, unsigned bits,
                                       unsigned samples, bool alpha) {
  if (fStage != 1) return false;
  const uint16_t photometric = PhotometricOf(space);
  if (photometric == 0xFFFF) return false;
  // 1-bit rows only for plain gray: the reader delivers no other bit-packed layout.
  if (!(bits == 8 || bits == 16 || (bits == 1 && space == kGrayscaleSpace && !alpha))) return false;
  // RGB with alpha must come as 4 samples, CMYK with alpha as 5.
  if (samples != ColorSpaceChannels(space) + (alpha ? 1 : 0)) return false;
  // Without rows the file could never be completed.
  if (width == 0 || height == 0) return false;
  const uint64_t rowBytes = ScanLineBytes(bits, width, samples);
  if (rowBytes > UINT32_MAX) return false;
  // rowBytes is at least 1 here, since width, bits and samples are all nonzero. A row of 3000
  // bytes gives 262144 / 3000 = 87 rows per strip; a row of 1 byte is held to 65535 rows, and one
  // above 262144 bytes is raised from 0 to 1.
  const uint64_t rowsPerStrip = std::clamp<uint64_t>(kStripBytes / rowBytes, 1, 65535);
  // Allocated before any tag is set, and without throwing, so that lack of memory is an ordinary
  // refusal.
  std::unique_ptr<uint8_t[]> strip(new (std::nothrow) uint8_t[rowsPerStrip * rowBytes]);
  if (!strip) return false;

  // TIFFSetField is variadic and converts nothing to the type a tag expects, so each argument is
  // given its exact width.
  if (!TIFFSetField(fHandle, TIFFTAG_IMAGEWIDTH, uint32_t{width}) ||
      !TIFFSetField(fHandle, TIFFTAG_IMAGELENGTH, uint32_t{height}) ||
      !TIFFSetField(fHandle, TIFFTAG_PHOTOMETRIC, photometric) ||
      !TIFFSetField(fHandle, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits)) ||
      !TIFFSetField(fHandle, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(samples)) ||
      !TIFFSetField(fHandle, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG))
    return false;
  if (alpha) {
    // Associated alpha means colour already multiplied by alpha, the same convention the image
    // readers deliver.
    const uint16_t kind = EXTRASAMPLE_ASSOCALPHA;
    if (!TIFFSetField(fHandle, TIFFTAG_EXTRASAMPLES, uint16_t{1}, &kind)) return false;
  }
  // Rows are written at full resolution: without the tag readers take YCbCr as 2 x 2 subsampled.
  if (space == kYCrCbSpace && !TIFFSetField(fHandle, TIFFTAG_YCBCRSUBSAMPLING, uint16_t{1}, uint16_t{1}))
    return false;
  if (!TIFFSetField(fHandle, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip))) return false;

  // Members change only after libtiff has taken all the tags, so after a refusal the stage is
  // still 1 and no row is accepted.
  fColorSpace = space;
  fWidth = width;
  fHeight = height;
  fBits = static_cast<uint16_t>(bits);
  fSamples = static_cast<uint16_t>(samples);
  fAlpha = alpha;
  fRowBytes = static_cast<uint32_t>(rowBytes);
  fRowsPerStrip = static_cast<uint32_t>(rowsPerStrip);
  fStrip = std::move(strip);
  fStage = 2;
  return true;
}

// Compression has to be set first, because libtiff knows the Predictor tag only once a codec that
// supports it is chosen. Differencing is used for single-sample 8-bit or 16-bit images under LZW
// or Deflate; RGB and 1-bit images go without.
bool TIFFWriter::DumpOutstandingTags() {
  if (!fHandle || !TIFFSetField(fHandle, TIFFTAG_COMPRESSION, fCompression)) return false;
  const bool differencing =
      (fCompression == COMPRESSION_LZW || fCompression == COMPRESSION_ADOBE_DEFLATE) && fBits != 1 && fSamples == 1;
  return !differencing || TIFFSetField(fHandle, TIFFTAG_PREDICTOR, uint16_t{PREDICTOR_HORIZONTAL});
}

// Copies the row, so the caller may reuse its buffer at once. Most calls only fill fStrip; libtiff
// receives data when the strip is full or the image ends.
bool TIFFWriter::SetNextScanLine(const void* row) {
  if (fStage == 2) {
    // On failure the stage stays 2, so the next call tries the tags again.
    if (!DumpOutstandingTags()) return false;
    fStage = 3;
    fNextRow = 0;
  } else if (fStage != 3) {
    return false;
  }
  const uint32_t r = fNextRow++;
  // With 87 rows per strip, row 200 is the 27th row (index 26) of strip 2.
  const uint32_t inStrip = r % fRowsPerStrip;
  std::memcpy(fStrip.get() + uint64_t{inStrip} * fRowBytes, row, fRowBytes);
  // The height is never 0 in stage 3, so the subtraction cannot wrap.
  const bool last = r >= fHeight - 1;
  if (inStrip == fRowsPerStrip - 1 || last) {
    // The final strip may be short: at height 200 with 3000-byte rows, row 199 has index 25 and
    // the strip is 26 * 3000 = 78000 bytes.
    const tmsize_t length = static_cast<tmsize_t>(uint64_t{inStrip + 1} * fRowBytes);
    if (TIFFWriteEncodedStrip(fHandle, r / fRowsPerStrip, fStrip.get(), length) != length) return false;
  }
  if (!last) return true;
  // The directory goes out here; a failure to write it fails the last row.
  const bool flushed = TIFFFlush(fHandle) == 1;
  // TIFFClose returns no result, which is why the flush before it supplies the answer. Clearing
  // the handle keeps the destructor from closing it twice.
  TIFFClose(fHandle);
  fHandle = nullptr;
  fStage = 4;
  return flushed;
}

}  // namespace

ITIFFWriter* TIFFWriterFactory(IVirtualIO* stream) { return new TIFFWriter(stream); }

}  // namespace VrmRasterFormat
