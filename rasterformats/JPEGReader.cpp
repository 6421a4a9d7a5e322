// Scan-line reader of JFIF files through libjpeg.
#include <cstdint>
#include <cstring>
#include <string>

#include "JPEGClient.h"
#include "RasterSamples.h"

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

// The name of a JPEG colour space for refusals.
const char* JPEGColorSpaceName(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE:
      return "gray";
    case JCS_RGB:
      return "RGB";
    case JCS_YCbCr:
      return "YCbCr";
    case JCS_CMYK:
      return "CMYK";
    case JCS_YCCK:
      return "YCCK";
    default:
      return "of an unknown colour space";
  }
}

class JPEGReader final : public IJPEGReader {
 public:
  // Only the header is read when decode is false: enough to tell the colour space.
  explicit JPEGReader(IVirtualIO* stream, bool decode = true);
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
  // The header's colour space, JCS_UNKNOWN without a header.
  J_COLOR_SPACE FileColorSpace() const { return fHeaderRead ? fInfo.jpeg_color_space : JCS_UNKNOWN; }
  // Why a JPEG file was refused; empty when it was taken or said nothing clear.
  const std::string& Refusal() const { return fRefusal; }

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
  bool fHeaderRead = false;
  std::string fRefusal;
  uint32_t fRowsAsked = 0;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint32_t fSamples = 0;
  ColorSpace fColorSpace = kGrayscaleSpace;
};

JPEGReader::JPEGReader(IVirtualIO* stream, bool decode) {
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
  fHeaderRead = true;
  if (!decode || !Initialize()) return;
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
  if (!row || fInfo.num_components != row->components) {
    fRefusal = RefusalText("JPEG images must be gray, RGB, YCbCr, CMYK or YCCK with the components these have, "
                           "but this image is %s with %d components",
                           JPEGColorSpaceName(fInfo.jpeg_color_space), fInfo.num_components);
    return false;
  }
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

namespace {

// Why a JPEG whose first marker is not a JFIF APP0 is refused. A CMYK or YCCK image
// can never be JFIF, so its colour space is the reason; otherwise the marker.
std::string NotJFIFReason(IVirtualIO* stream, const uint8_t* head) {
  J_COLOR_SPACE space = JCS_UNKNOWN;
  {
    JPEGReader header(stream, false);
    space = header.FileColorSpace();
  }
  if (space == JCS_CMYK || space == JCS_YCCK)
    return "JPEG images must be gray or in colour (YCbCr or RGB), but this image is CMYK";
  const uint8_t marker = head[3];
  std::string name;
  if (marker == 0xE1 && std::memcmp(head + 6, "Exif", 4) == 0)
    name = "an Exif marker";
  else if (marker == 0xEE && std::memcmp(head + 6, "Adob", 4) == 0)
    name = "an Adobe marker";
  else if (marker == 0xE0)
    name = "an APP0 marker that is not JFIF";
  else if (marker > 0xE0 && marker <= 0xEF)
    name = RefusalText("an APP%u marker", marker - 0xE0u);
  else
    name = RefusalText("the marker FF%02X", unsigned{marker});
  return "JPEG images must begin with a JFIF marker, but this file begins with " + name;
}

}  // namespace

IJPEGReader* JPEGReaderFactory(IVirtualIO* stream, std::string* refusal) {
  if (!stream) return nullptr;
  uint8_t head[10];
  if (stream->Seek(0, 0) != 0 || stream->Read(head, sizeof head) != sizeof head || stream->Seek(0, 0) != 0)
    return nullptr;
  // JFIF only: start of image followed at once by APP0 "JFIF".
  static const uint8_t kStart[4] = {0xFF, 0xD8, 0xFF, 0xE0};
  if (std::memcmp(head, kStart, 4) != 0 || std::memcmp(head + 6, "JFIF", 4) != 0) {
    // Other JPEG files are refused with their reason; other files are not ours.
    if (refusal && std::memcmp(head, kStart, 3) == 0) *refusal = NotJFIFReason(stream, head);
    stream->Seek(0, 0);
    return nullptr;
  }
  auto* reader = new JPEGReader(stream);
  if (reader->Valid()) return reader;
  if (refusal) *refusal = reader->Refusal();
  delete reader;
  return nullptr;
}

}  // namespace VrmRasterFormat
