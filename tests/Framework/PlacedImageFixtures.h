#pragma once
// Image files for the placed image's tests, and waiting for an edition's loaders.
#include <tiffio.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Core/PDFParserFixtures.h"
#include "PlacedImageChurn.h"

namespace PlacedImageFixtures {

// A grey 8-bit TIFF whose pixel (x, y) is (x + y) & 255; with a resolution unit
// (RESUNIT_INCH or RESUNIT_CENTIMETER) it stores x and y pixels per that unit.
inline std::string GrayTIFF(const std::string& name, uint32_t width, uint32_t height, uint16_t unit = 0,
                            float xRes = 0, float yRes = 0) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return path;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  if (unit) {
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, xRes);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, yRes);
  }
  std::vector<uint8_t> row(width);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) row[x] = uint8_t(x + y);
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  TIFFClose(tif);
  return path;
}

// A PDF whose first page holds one image Im1 of the given attributes and samples.
inline std::string ImagePDF(const std::string& name, unsigned width, unsigned height, unsigned bits,
                            const std::string& colorSpace, const std::string& samples) {
  return PDFFixtures::WriteTemp(
      name, PDFFixtures::OnePage({{"Im1", PDFFixtures::ImageDict(width, height, bits, colorSpace), samples}}, nullptr));
}

// Polls the edition until its loaders are done, for at most 30 seconds.
inline bool WaitForLoaders(Churn& edition) {
  for (int i = 0; i < 3000; ++i) {
    if (!edition.IsStillRendering()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace PlacedImageFixtures
