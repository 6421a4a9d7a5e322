// Rows of a PDF image's decoded samples.
#include "PDFImageReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

PDFImageReader::PDFImageReader(std::string data, unsigned long spareWord, VrmRasterFormat::ColorSpace colorSpace,
                               unsigned width, unsigned height, unsigned samplesPerPixel, unsigned bitsPerSample)
    : fData(std::move(data)),
      fSpareWord(spareWord),
      fColorSpace(colorSpace),
      fWidth(width),
      fHeight(height),
      fSamplesPerPixel(samplesPerPixel),
      fBitsPerSample(bitsPerSample) {
  (void)fSpareWord;
  (void)fAlphaEnabled;
}

bool PDFImageReader::GetResolution(double& x, double& y, VrmRasterFormat::ResolutionUnits& units) {
  x = y = 72;
  units = VrmRasterFormat::kPixelsPerInch;
  return true;
}

// Widening before the multiplication keeps the product out of 32-bit arithmetic: 3 samples of 16
// bits at width 100 give 600 bytes.
uint64_t PDFImageReader::RowBytes() const { return uint64_t(fSamplesPerPixel) * (fBitsPerSample / 8) * fWidth; }

unsigned PDFImageReader::GetScanLineBytes() {
  // An oversized row is reported as the largest unsigned value; GetNextScanLine refuses to copy
  // such a row.
  return unsigned(std::min<uint64_t>(RowBytes(), std::numeric_limits<unsigned>::max()));
}

bool PDFImageReader::GetNextScanLine(void* row) {
  if (fNextRow >= fHeight) return false;
  const uint64_t n = RowBytes();
  const uint64_t start = n * fNextRow;
  // The row counts as consumed even if the checks below fail, so the next call moves on.
  ++fNextRow;
  // Testing start first keeps the subtraction from wrapping. With 600-byte rows and 1500 bytes of
  // data, row 2 starts at 1200 and fails.
  if (n > std::numeric_limits<unsigned>::max() || start > fData.size() || fData.size() - start < n) return false;
  unsigned char* out = static_cast<unsigned char*>(row);
  std::memcpy(out, fData.data() + start, std::size_t(n));
  if (fBitsPerSample == 16) {
    // Big-endian in the PDF; the raster loader takes host order.
    const uint16_t probe = 1;
    unsigned char little;
    std::memcpy(&little, &probe, 1);
    if (little)
      for (uint64_t i = 0; i + 1 < n; i += 2) std::swap(out[i], out[i + 1]);
  }
  return true;
}

// Clamping to the height makes the next read return false.
void PDFImageReader::SeekToScanLine(unsigned row) { fNextRow = std::min(row, fHeight); }
