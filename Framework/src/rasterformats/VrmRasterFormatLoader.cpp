/*
 * Reads scan lines from an image reader, converts them to gray-alpha or RGBA and writes them to a
 * tiled image band by band. The constructor settles the format once and picks one converter
 * function; Load then checks the region, the destination and the buffer sizes before it reads a
 * row. Reading stays on the calling thread in both of Load's paths, because the reader only hands
 * out its next line. With a pool, just the conversion and the writing of bands are shared out.
 */
#include "VrmRasterFormatLoader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Formatting.h"
#include "PixelFormatTransform.h"
#include "ThreadStuff.h"
#include "TiledImageUtils.h"
#include "VrmRasterFormat.h"

namespace TiledImageUtils {

namespace {

using namespace PixelFormatTransform;

// Rows per PutRect call; Load lowers it when rows are so wide that 32 of them would pass
// kMaxBufferBytes.
constexpr unsigned kBandRows = 32;
// The bands read ahead of their conversion when a pool shares the work.
constexpr unsigned kGroupBands = 8;
// The most a scan line or a band buffer may take.
constexpr uint64_t kMaxBufferBytes = uint64_t(320) << 20;

const char* const kReadFailed = "Error while reading image data";
const char* const kNotSupported = "The image's attributes are not supported";

// BYTES is the size of a whole pixel, not of a sample: 2 for 8-bit gray and alpha, 4 for 16-bit.
template <unsigned BYTES>
void CopyPixels(void* dst, const void* src, uint32_t pixels) {
  if (pixels > 0) std::memcpy(dst, src, std::size_t(pixels) * BYTES);
}

template <class ST>
void GrayToOpaqueGA(void* dst, const void* src, uint32_t pixels) {
  // ~ST(0) is computed as an int, so the cast back is needed to get the sample type's largest
  // value, 255 or 65535, as opaque alpha.
  GtoGA<ST>(static_cast<ST*>(dst), static_cast<const ST*>(src), pixels, static_cast<ST>(~ST(0)));
}

template <class ST>
void RGBToOpaqueRGBA(void* dst, const void* src, uint32_t pixels) {
  RGBtoRGBA<ST>(static_cast<ST*>(dst), static_cast<const ST*>(src), pixels, static_cast<ST>(~ST(0)));
}

template <class ST>
void CopyRGBA(void* dst, const void* src, uint32_t pixels) {
  PixelSamplesCopy<ST, 4, 4, 4>(static_cast<ST*>(dst), static_cast<const ST*>(src), pixels);
}

}  // namespace

VrmRasterFormatLoader::VrmRasterFormatLoader(VrmRasterFormat::IImageReader* reader) : fReader(reader) {
  // Alpha is enabled before the format is examined, and HasAlpha is asked again below; that second
  // answer picks the converter.
  if (fReader->HasAlpha()) fReader->EnableAlpha();
  const VrmRasterFormat::ColorSpace space = fReader->GetColorSpace();
  if (space != VrmRasterFormat::kGrayscaleSpace && space != VrmRasterFormat::kRGBSpace) {
    fError = "Unsupported image color space";
    return;
  }
  const bool gray = space == VrmRasterFormat::kGrayscaleSpace;
  fSamplesPerPixel = gray ? 2 : 4;
  const unsigned bits = fReader->GetBitsPerSample();
  if (bits != 8 && bits != 16) {
    fError = "Unsupported image bits per sample";
    return;
  }
  fBytesPerSample = bits / 8;
  fCanLoad = true;
  const bool alpha = fReader->HasAlpha();
  // For example, 16-bit RGB without alpha takes 2 * 3 = 6 bytes, and 8-bit gray with alpha 1 * 2 =
  // 2.
  fSourceBytesPerPixel = fBytesPerSample * ((gray ? 1 : 3) + (alpha ? 1 : 0));
  const bool wide = bits == 16;
  if (gray)
    fConverter = alpha ? (wide ? &CopyPixels<4> : &CopyPixels<2>)
                       : (wide ? &GrayToOpaqueGA<unsigned short> : &GrayToOpaqueGA<unsigned char>);
  else
    fConverter = alpha ? (wide ? &CopyRGBA<unsigned short> : &CopyRGBA<unsigned char>)
                       : (wide ? &RGBToOpaqueRGBA<unsigned short> : &RGBToOpaqueRGBA<unsigned char>);
}

void VrmRasterFormatLoader::Load(const std::shared_ptr<ITiledImage>& destination, unsigned x0, unsigned y0,
                                 unsigned x1, unsigned y1, const ProgressCallback& progress, thread_pool* pool) {
  const unsigned sourceWidth = fReader->GetWidth(), sourceHeight = fReader->GetHeight();
  // An image of zero width fails here too, as no x0 is below 0; the division by sourceWidth
  // further down relies on that.
  if (x0 >= sourceWidth || x1 >= sourceWidth || y1 >= sourceHeight || y1 < y0)
    throw Formatting::Exception("VrmRasterFormatLoader cannot load a region larger than the source image");
  const bool wraps = x1 < x0;
  // In a source 100 columns wide, x0 = 90 and x1 = 9 give 100 - 90 + 9 + 1 = 20 columns: 90 to 99,
  // then 0 to 9.
  const unsigned width = wraps ? sourceWidth - x0 + x1 + 1 : x1 - x0 + 1;
  const unsigned height = y1 - y0 + 1;
  if (destination->GetPixelsWide() != width || destination->GetPixelsHigh() != height)
    throw Formatting::Exception("VrmRasterFormatLoader destination image has incorrect size");
  // Sample size and count are compared only for destinations that IsSupportedFormat accepts.
  if (IsSupportedFormat(*destination) &&
      (destination->GetBitsPerSample() != 8 * fBytesPerSample || destination->GetSamplesPerPixel() != fSamplesPerPixel))
    throw Formatting::Exception(kNotSupported);

  // A reader whose rows are too short for its format is refused before anything is read.
  const unsigned lineBytes = fReader->GetScanLineBytes();
  const unsigned sourcePixelBytes = lineBytes / sourceWidth;
  if (sourcePixelBytes < fSourceBytesPerPixel || lineBytes > kMaxBufferBytes) throw Formatting::Exception(kReadFailed);
  const uint64_t rowBytes = uint64_t(fBytesPerSample) * width * fSamplesPerPixel;
  if (rowBytes > kMaxBufferBytes) throw Formatting::Exception(kNotSupported);
  // At least 1, since rowBytes was just checked against the same limit. A row of 16 MiB gives 320
  // / 16 = 20 rows instead of 32.
  const unsigned bandRows = unsigned(std::min<uint64_t>(kMaxBufferBytes / rowBytes, kBandRows));
  std::vector<unsigned char> line(lineBytes);

  check_current_thread_cancel_flag();
  if (fReader->SupportsSeekToScanLine()) {
    fReader->SeekToScanLine(y0);
  } else {
    // Without seeking, the rows above the region have to be read and dropped to reach y0.
    for (unsigned row = 0; row < y0; ++row)
      if (!fReader->GetNextScanLine(line.data())) throw Formatting::Exception(kReadFailed);
  }
  // May be null, so each store is guarded.
  volatile float* phase = get_current_thread_phase_progress_address();
  const unsigned firstPart = wraps ? sourceWidth - x0 : width;
  // With 20 wrapped columns, 10 from each side, in 8-bit RGBA, the second part starts at byte 1 *
  // 10 * 4 = 40 of the output row.
  const std::size_t secondPartOffset = std::size_t(fBytesPerSample) * firstPart * fSamplesPerPixel;
  // One scan line's columns, the wrapped ones after the others.
  const auto convertRow = [&](unsigned char* out, const unsigned char* in) {
    fConverter(out, in + std::size_t(x0) * sourcePixelBytes, firstPart);
    if (wraps) fConverter(out + secondPartOffset, in, x1 + 1);
  };
  if (pool) {
    // The raw rows of a group of bands, read in order; each band is then converted into
    // its own buffer and written by whichever thread takes it.
    const unsigned groupBands = unsigned(std::max<uint64_t>(1, std::min<uint64_t>(
        kGroupBands, (kMaxBufferBytes / 4) / (uint64_t(bandRows) * (lineBytes + rowBytes)))));
    std::vector<unsigned char> raw(std::size_t(lineBytes) * bandRows * groupBands);
    std::vector<std::vector<unsigned char>> bands(groupBands);
    const auto convertBand = [&](uint64_t groupStart, unsigned rows, unsigned b) {
      const unsigned first = b * bandRows, count = std::min(rows - first, bandRows);
      std::vector<unsigned char>& out = bands[b];
      // Allocated at the band's first use and kept for later groups. The outer vector is never
      // resized, so threads with different b touch different buffers.
      if (out.empty()) out.resize(std::size_t(rowBytes) * bandRows);
      for (unsigned r = 0; r < count; ++r)
        convertRow(out.data() + std::size_t(r) * rowBytes, raw.data() + std::size_t(first + r) * lineBytes);
      PutRect(destination, 0, unsigned(groupStart + first - y0), width, count, out.data(), int32_t(rowBytes));
    };
    const uint64_t groupRows = uint64_t(bandRows) * groupBands;
    unsigned done = 0;
    // 64-bit, so adding a group cannot wrap around near the top of the unsigned range. For 290
    // rows in groups of 256 the second pass has 34 rows, which makes two bands of 32 and 2.
    for (uint64_t start = y0; start <= y1; start += groupRows) {
      const unsigned rows = unsigned(std::min<uint64_t>(uint64_t(y1) + 1, start + groupRows) - start);
      for (unsigned r = 0; r < rows; ++r) {
        check_current_thread_cancel_flag();
        if (phase) store_phase_progress(phase, float(done + r) / float(height));
        if (!fReader->GetNextScanLine(raw.data() + std::size_t(r) * lineBytes))
          throw Formatting::Exception(kReadFailed);
      }
      // The next pass overwrites raw, so the loop depends on all bands being finished when this
      // returns.
      run_shared(*pool, (rows + bandRows - 1) / bandRows,
                 [&](std::size_t b) { convertBand(start, rows, unsigned(b)); });
      // Reported from the loading thread and in row order, whatever order the bands finished in.
      for (unsigned r = 0; r < rows; ++r, ++done)
        if (progress) progress(done);
    }
    return;
  }
  std::vector<unsigned char> band(std::size_t(rowBytes) * bandRows);
  unsigned done = 0;
  for (uint64_t start = y0; start <= y1; start += bandRows) {
    const unsigned rows = unsigned(std::min<uint64_t>(uint64_t(y1) + 1, start + bandRows) - start);
    for (unsigned r = 0; r < rows; ++r, ++done) {
      check_current_thread_cancel_flag();
      if (phase) store_phase_progress(phase, float(done) / float(height));
      if (!fReader->GetNextScanLine(line.data())) throw Formatting::Exception(kReadFailed);
      convertRow(band.data() + std::size_t(r) * rowBytes, line.data());
      if (progress) progress(done);
    }
    PutRect(destination, 0, unsigned(start - y0), width, rows, band.data(), int32_t(rowBytes));
  }
}

}  // namespace TiledImageUtils
