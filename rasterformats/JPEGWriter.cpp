// Scan-line writer of JFIF files through libjpeg.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "JPEGClient.h"

namespace VrmRasterFormat {

namespace {

// Compresses rows of 8-bit gray, RGB or YCbCr samples into a stream as one JPEG image, with fStage
// deciding which calls are accepted. The setters collect values until the first SetNextScanLine,
// which hands quality and density to libjpeg and starts compression; from then on they return
// false. The row that completes the height given to SetRequiredAttributes also finishes the file,
// so there is no separate closing call. Compression steps run through Guarded, and one fatal error
// makes the setters and later rows fail for good.
class JPEGWriter final : public IJPEGWriter {
 public:
  explicit JPEGWriter(IVirtualIO* stream);
  // Destroying a writer early does not complete the file: jpeg_finish_compress runs only with the
  // last row, and this merely frees libjpeg's memory.
  ~JPEGWriter() override {
    if (fStage != 0) jpeg_destroy_compress(&fInfo);
  }
  // fInfo points to fError and owns libjpeg's memory pools, so a copy would release the same pools
  // twice.
  JPEGWriter(const JPEGWriter&) = delete;
  JPEGWriter& operator=(const JPEGWriter&) = delete;

  const char* GetWriterName() override { return "JPEG"; }
  bool SetRequiredAttributes(ColorSpace space, unsigned width, unsigned height, unsigned bitsPerSample,
                             unsigned samplesPerPixel, bool alpha) override;
  bool SetResolution(double x, double y, ResolutionUnits units) override;
  bool SetQuality(unsigned quality) override;
  bool SetNextScanLine(const void* row) override;
  unsigned GetScanLineBytes() override { return static_cast<unsigned>(ScanLineBytes(fBits, fWidth, fSamples)); }

 private:
  bool SettingStage() const { return !fFailed && (fStage == 1 || fStage == 2); }
  bool Guarded(auto call) {
    if (!GuardedJPEGCall(&fError, call)) fFailed = true;
    return !fFailed;
  }

  // 0: no compressor; 1: created; 2: attributes accepted; 3: compressing, settings frozen; 4:
  // finished, further rows refused.
  int fStage = 0;
  jpeg_compress_struct fInfo;
  JPEGErrorManager fError;
  // A fatal libjpeg error leaves the compressor fit only for destruction.
  bool fFailed = false;
  uint32_t fRowsWritten = 0;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  ColorSpace fColorSpace = kGrayscaleSpace;
  uint32_t fBits = 0;
  uint32_t fSamples = 0;
  bool fQualitySet = false;
  uint32_t fQuality = 0;
  bool fResolutionSet = false;
  uint8_t fDensityUnit = 0;
  uint16_t fXDensity = 0;
  uint16_t fYDensity = 0;
};

bool InputColorSpace(ColorSpace space, J_COLOR_SPACE& out) {
  switch (space) {
    case kGrayscaleSpace:
      out = JCS_GRAYSCALE;
      return true;
    case kRGBSpace:
      out = JCS_RGB;
      return true;
    case kYCrCbSpace:
      out = JCS_YCbCr;
      return true;
    default:
      return false;
  }
}

// x + 0.5 truncated, when that fits JFIF's 16-bit density field.
bool Density(double x, uint16_t& out) {
  // The negated test refuses NaN as well. 72.5 gives 73, 65535.4 gives 65535, and 65535.5 is
  // refused because it would round to 65536.
  if (!(x >= 0 && x + 0.5 < 65536)) return false;
  out = static_cast<uint16_t>(x + 0.5);
  return true;
}

JPEGWriter::JPEGWriter(IVirtualIO* stream) {
  std::memset(&fInfo, 0, sizeof fInfo);
  InstallJPEGErrorManager(reinterpret_cast<j_common_ptr>(&fInfo), &fError);
  jpeg_compress_struct* info = &fInfo;
  // A null stream skips creation and leaves stage 0, where the setters and SetNextScanLine return
  // false.
  if (stream && Guarded([&] {
        jpeg_CreateCompress(info, JPEG_LIB_VERSION, sizeof *info);
        jpeg_vrm_dest(info, stream);
      }))
    fStage = 1;
  // A failed creation leaves nothing to destroy beyond what destruction handles itself.
  else if (fInfo.mem)
    jpeg_destroy_compress(info);
}

bool JPEGWriter::SetRequiredAttributes(ColorSpace space, unsigned width, unsigned height, unsigned bits,
                                       unsigned samples, bool alpha) {
  J_COLOR_SPACE input;
  if (!SettingStage() || width >= 65536 || height >= 65536 || bits != 8 || alpha ||
      samples != ColorSpaceChannels(space) || !InputColorSpace(space, input))
    return false;
  jpeg_compress_struct* info = &fInfo;
  if (!Guarded([&] {
        // jpeg_set_defaults derives the file's colour space from in_color_space, so the input
        // fields must be set before it runs.
        info->image_width = width;
        info->image_height = height;
        info->input_components = static_cast<int>(samples);
        info->in_color_space = input;
        jpeg_set_defaults(info);
        info->dct_method = JDCT_FLOAT;
      }))
    return false;
  fWidth = width;
  fHeight = height;
  fColorSpace = space;
  fBits = bits;
  fSamples = samples;
  fStage = 2;
  return true;
}

bool JPEGWriter::SetResolution(double x, double y, ResolutionUnits units) {
  uint16_t xDensity, yDensity;
  if (!SettingStage() || units < kNoUnits || units > kPixelsPerCentimeter || !Density(x, xDensity) ||
      !Density(y, yDensity))
    return false;
  // Only stored here: jpeg_set_defaults resets the density, so a value put into fInfo now would be
  // lost if SetRequiredAttributes came later.
  fDensityUnit = static_cast<uint8_t>(units);
  fXDensity = xDensity;
  fYDensity = yDensity;
  fResolutionSet = true;
  return true;
}

bool JPEGWriter::SetQuality(unsigned quality) {
  if (!SettingStage() || quality > 100) return false;
  fQuality = quality;
  fQualitySet = true;
  return true;
}

bool JPEGWriter::SetNextScanLine(const void* row) {
  if (fFailed) return false;
  jpeg_compress_struct* info = &fInfo;
  if (fStage == 2) {
    const bool qualitySet = fQualitySet, resolutionSet = fResolutionSet;
    const int quality = static_cast<int>(fQuality);
    const uint8_t unit = fDensityUnit;
    const uint16_t x = fXDensity, y = fYDensity;
    // Runs on the first row, after the last possible jpeg_set_defaults, so the setters may come in
    // either order and the latest accepted value of each wins.
    if (!Guarded([&] {
          if (qualitySet) jpeg_set_quality(info, quality, TRUE);
          if (resolutionSet) {
            info->density_unit = unit;
            info->X_density = x;
            info->Y_density = y;
          }
          jpeg_start_compress(info, TRUE);
        }))
      return false;
    fStage = 3;
    fRowsWritten = 0;
  } else if (fStage != 3) {
    return false;
  }
  JSAMPROW rows[1] = {const_cast<JSAMPROW>(static_cast<const JSAMPLE*>(row))};
  JDIMENSION written = 0;
  if (!Guarded([&] { written = jpeg_write_scanlines(info, rows, 1); }) || written != 1) return false;
  // With a height of 3, rows 1 and 2 return here, and row 3 goes on to finish the file, which
  // writes out what libjpeg still buffers.
  if (++fRowsWritten < fHeight) return true;
  if (!Guarded([&] { jpeg_finish_compress(info); })) return false;
  fStage = 4;
  return true;
}

}  // namespace

// A null stream or a failed creation still yields a writer; the failure shows as false from its
// first setter.
IJPEGWriter* JPEGWriterFactory(IVirtualIO* stream) { return new JPEGWriter(stream); }

}  // namespace VrmRasterFormat
