// Scan-line reader of JFIF files through libjpeg.
#include <cstdint>
#include <cstring>

#include "JPEGClient.h"

namespace VrmRasterFormat {

namespace {

// libjpeg's working memory beyond this needs a backing store, which it has not: the
// image is refused instead.
constexpr long kMaxJPEGMemory = 320L << 20;

struct ColorSpaceRow {
  J_COLOR_SPACE file;
  int components;
  J_COLOR_SPACE output;
  ColorSpace reported;
};

constexpr ColorSpaceRow kColorSpaces[] = {
    {JCS_GRAYSCALE, 1, JCS_GRAYSCALE, kGrayscaleSpace},
    {JCS_RGB, 3, JCS_RGB, kRGBSpace},
    {JCS_YCbCr, 3, JCS_RGB, kRGBSpace},
    {JCS_CMYK, 4, JCS_CMYK, kCMYKSpace},
    {JCS_YCCK, 4, JCS_CMYK, kCMYKSpace},
};

class JPEGReader final : public IJPEGReader {
 public:
  explicit JPEGReader(IVirtualIO* stream);
  ~JPEGReader() override;
  JPEGReader(const JPEGReader&) = delete;
  JPEGReader& operator=(const JPEGReader&) = delete;

  const char* GetReaderName() override { return "JPEG"; }
  ColorSpace GetColorSpace() override { return fColorSpace; }
  unsigned GetBitsPerSample() override { return 8; }
  unsigned GetSamplesPerPixel() override { return fSamples; }
  bool HasAlpha() override { return false; }
  void EnableAlpha() override {}
  unsigned GetWidth() override { return fWidth; }
  unsigned GetHeight() override { return fHeight; }
  bool GetResolution(double& x, double& y, ResolutionUnits& units) override;
  unsigned GetScanLineBytes() override { return static_cast<unsigned>(ScanLineBytes(8, fWidth, fSamples)); }
  bool GetNextScanLine(void* row) override;
  bool SupportsSeekToScanLine() override { return false; }
  void SeekToScanLine(unsigned) override {}

  bool Valid() const { return fValid; }
  // Checks the colour space and sets the decoding parameters; false when refused.
  bool Initialize();

 private:
  bool Guarded(auto call) {
    if (fFailed) return false;
    if (!GuardedJPEGCall(&fError, call)) fFailed = true;
    return !fFailed;
  }

  jpeg_decompress_struct fInfo;
  JPEGErrorManager fError;
  bool fCreated = false;
  // A fatal libjpeg error leaves the decompressor fit only for destruction.
  bool fFailed = false;
  bool fValid = false;
  uint32_t fRowsAsked = 0;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint32_t fSamples = 0;
  ColorSpace fColorSpace = kGrayscaleSpace;
};

JPEGReader::JPEGReader(IVirtualIO* stream) {
  std::memset(&fInfo, 0, sizeof fInfo);
  InstallJPEGErrorManager(reinterpret_cast<j_common_ptr>(&fInfo), &fError);
  jpeg_decompress_struct* info = &fInfo;
  fCreated = Guarded([&] {
    jpeg_CreateDecompress(info, JPEG_LIB_VERSION, sizeof *info);
    info->mem->max_memory_to_use = kMaxJPEGMemory;
    jpeg_vrm_src(info, stream);
  });
  int header = JPEG_SUSPENDED;
  if (!fCreated || !Guarded([&] { header = jpeg_read_header(info, TRUE); }) || header != JPEG_HEADER_OK) return;
  if (!Initialize()) return;
  fValid = Guarded([&] { jpeg_start_decompress(info); });
}

JPEGReader::~JPEGReader() {
  jpeg_decompress_struct* info = &fInfo;
  if (fValid) {
    if (fRowsAsked < fHeight)
      Guarded([&] { jpeg_abort_decompress(info); });
    else
      Guarded([&] { jpeg_finish_decompress(info); });
  }
  // Safe in every state, also after a fatal error or a failed creation.
  jpeg_destroy_decompress(info);
}

bool JPEGReader::Initialize() {
  const ColorSpaceRow* row = nullptr;
  for (const auto& r : kColorSpaces)
    if (r.file == fInfo.jpeg_color_space) row = &r;
  if (!row || fInfo.num_components != row->components) return false;
  fInfo.out_color_space = row->output;
  fInfo.scale_num = 1;
  fInfo.scale_denom = 1;
  fInfo.dct_method = JDCT_FLOAT;
  fInfo.do_fancy_upsampling = TRUE;
  fInfo.quantize_colors = FALSE;
  fWidth = fInfo.image_width;
  fHeight = fInfo.image_height;
  fSamples = static_cast<uint32_t>(row->components);
  fColorSpace = row->reported;
  return true;
}

bool JPEGReader::GetResolution(double& x, double& y, ResolutionUnits& units) {
  if (!fInfo.saw_JFIF_marker) return false;
  x = fInfo.X_density;
  y = fInfo.Y_density;
  units = fInfo.density_unit == 1 ? kPixelsPerInch : fInfo.density_unit == 2 ? kPixelsPerCentimeter : kNoUnits;
  return true;
}

bool JPEGReader::GetNextScanLine(void* row) {
  const uint32_t r = fRowsAsked++;
  if (!fValid || r >= fHeight) return false;
  jpeg_decompress_struct* info = &fInfo;
  JSAMPROW rows[1] = {static_cast<JSAMPROW>(row)};
  JDIMENSION delivered = 0;
  return Guarded([&] { delivered = jpeg_read_scanlines(info, rows, 1); }) && delivered == 1;
}

}  // namespace

IJPEGReader* JPEGReaderFactory(IVirtualIO* stream) {
  if (!stream) return nullptr;
  uint8_t head[10];
  if (stream->Seek(0, 0) != 0 || stream->Read(head, sizeof head) != sizeof head || stream->Seek(0, 0) != 0)
    return nullptr;
  // JFIF only: start of image followed at once by APP0 "JFIF".
  static const uint8_t kStart[4] = {0xFF, 0xD8, 0xFF, 0xE0};
  if (std::memcmp(head, kStart, 4) != 0 || std::memcmp(head + 6, "JFIF", 4) != 0) return nullptr;
  auto* reader = new JPEGReader(stream);
  if (reader->Valid()) return reader;
  delete reader;
  return nullptr;
}

}  // namespace VrmRasterFormat
