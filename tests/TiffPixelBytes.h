#pragma once
// The uncompressed pixel bytes a TIFF's first image holds, read with libtiff.
#include <tiffio.h>

#include <cstdint>
#include <string>

// Width x height x samples x bits / 8; 0 when the file cannot be read.
inline double TiffPixelBytes(const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return 0;
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFClose(tiff);
  return double(width) * height * samples * bits / 8;
}
