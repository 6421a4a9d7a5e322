#pragma once
// The samples of an image taken from a PDF behind the raster readers' scan-line
// interface, so that a PDF image loads like any raster file.
#include <cstdint>
#include <string>

#include "VrmRasterFormat.h"

class PDFImageReader : public VrmRasterFormat::IImageReader {
 public:
  // data: rows from the top, samples interleaved, 16-bit samples big-endian as PDF
  // stores them. The spare word is kept and not used.
  PDFImageReader(std::string data, unsigned long spareWord, VrmRasterFormat::ColorSpace colorSpace, unsigned width,
                 unsigned height, unsigned samplesPerPixel, unsigned bitsPerSample);

  const char* GetReaderName() override { return "PDF"; }
  VrmRasterFormat::ColorSpace GetColorSpace() override { return fColorSpace; }
  unsigned GetBitsPerSample() override { return fBitsPerSample; }
  unsigned GetSamplesPerPixel() override { return fSamplesPerPixel; }
  bool HasAlpha() override { return false; }
  void EnableAlpha() override {}
  unsigned GetWidth() override { return fWidth; }
  unsigned GetHeight() override { return fHeight; }
  // 72 per inch whatever the PDF says: a PDF image is placed at its painted size.
  bool GetResolution(double& x, double& y, VrmRasterFormat::ResolutionUnits& units) override;
  unsigned GetScanLineBytes() override;
  // False at the end of the image and for a row that the data does not wholly hold.
  // 16-bit samples come out in host order.
  bool GetNextScanLine(void* row) override;
  bool SupportsSeekToScanLine() override { return true; }
  void SeekToScanLine(unsigned row) override;

 private:
  uint64_t RowBytes() const;

  std::string fData;
  uint64_t fSpareWord;
  VrmRasterFormat::ColorSpace fColorSpace;
  uint32_t fWidth;
  uint32_t fHeight;
  uint32_t fSamplesPerPixel;
  uint32_t fBitsPerSample;
  uint32_t fNextRow = 0;
  bool fAlphaEnabled = false;
};
