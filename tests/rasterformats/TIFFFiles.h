#pragma once
// TIFF files written with libtiff's own API, and our reader over them.
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RasterFiles.h"
#include "VrmRasterFormat.h"

// An image as libtiff should store it; pixels are chunky rows (16-bit samples in host order).
struct LibtiffImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bits = 8;
  uint16_t samples = 1;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE;
  uint32_t rowsPerStrip = 0;  // 0: libtiff's choice
  int extraSample = -1;       // the kind of one extra sample, -1 for none
  std::vector<uint16_t> colorMap;  // red, green, blue entries one after the other
  bool tiled = false;
  std::vector<uint8_t> pixels;
  const char* mode = "w";  // "wb", "wl", "w8" (BigTIFF)

  uint64_t RowBytes() const { return VrmRasterFormat::ScanLineBytes(bits, width, samples); }
};

// An image of the layout, its pixels still to be given.
inline LibtiffImage LayoutImage(uint32_t width, uint32_t height, uint16_t bits, uint16_t samples, uint16_t photometric,
                                int extraSample = -1) {
  LibtiffImage image;
  image.width = width;
  image.height = height;
  image.bits = bits;
  image.samples = samples;
  image.photometric = photometric;
  image.extraSample = extraSample;
  return image;
}

// An 8-bit RGBA image (associated alpha) of width x height whose pixel (x, y) the function gives.
template <class PixelOf>
LibtiffImage RGBAImageOf(uint32_t width, uint32_t height, PixelOf pixelOf) {
  LibtiffImage image = LayoutImage(width, height, 8, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const auto p = pixelOf(x, y);
      image.pixels.insert(image.pixels.end(), p.begin(), p.end());
    }
  return image;
}

inline bool WriteWithLibtiff(const std::string& path, const LibtiffImage& image) {
  TIFF* tif = TIFFOpen(path.c_str(), image.mode);
  if (!tif) return false;
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, image.bits) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, image.samples) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, image.photometric) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, image.planar) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, image.compression);
  if (ok && image.extraSample >= 0) {
    const uint16_t kind = static_cast<uint16_t>(image.extraSample);
    ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t{1}, &kind);
  }
  if (ok && !image.colorMap.empty()) {
    const std::size_t n = image.colorMap.size() / 3;
    ok = TIFFSetField(tif, TIFFTAG_COLORMAP, image.colorMap.data(), image.colorMap.data() + n,
                      image.colorMap.data() + 2 * n);
  }
  if (ok && image.tiled) {
    ok = TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16) && TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    std::vector<uint8_t> tile(TIFFTileSize(tif));
    for (uint32_t t = 0; ok && t < TIFFNumberOfTiles(tif); ++t)
      ok = TIFFWriteEncodedTile(tif, t, tile.data(), static_cast<tmsize_t>(tile.size())) >= 0;
    TIFFClose(tif);
    return ok;
  }
  if (ok && image.rowsPerStrip) ok = TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, image.rowsPerStrip);
  const uint64_t rowBytes = image.RowBytes();
  if (image.planar == PLANARCONFIG_CONTIG) {
    for (uint32_t y = 0; ok && y < image.height; ++y) {
      std::vector<uint8_t> row(image.pixels.begin() + y * rowBytes, image.pixels.begin() + (y + 1) * rowBytes);
      ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
  } else {
    const unsigned bytes = image.bits / 8;
    for (uint16_t s = 0; ok && s < image.samples; ++s) {
      for (uint32_t y = 0; ok && y < image.height; ++y) {
        std::vector<uint8_t> plane(uint64_t{image.width} * bytes);
        for (uint32_t x = 0; x < image.width; ++x)
          std::memcpy(&plane[x * bytes], &image.pixels[y * rowBytes + (uint64_t{x} * image.samples + s) * bytes], bytes);
        ok = TIFFWriteScanline(tif, plane.data(), y, s) == 1;
      }
    }
  }
  TIFFClose(tif);
  return ok;
}

// A file, its stream and our reader over it (null when refused).
struct OpenedTIFF {
  explicit OpenedTIFF(const std::string& path)
      : stream(path, File::kReadOnly), reader(VrmRasterFormat::TIFFReaderFactory(&stream.io)) {}
  FileStream stream;
  VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::ITIFFReader> reader;
};

// The chunky rows of an image whose pixels are given, as our reader should deliver them.
inline Rows RowsOf(const std::vector<uint8_t>& pixels, uint64_t rowBytes) {
  Rows rows;
  for (std::size_t at = 0; at + rowBytes <= pixels.size(); at += rowBytes)
    rows.emplace_back(pixels.begin() + at, pixels.begin() + at + rowBytes);
  return rows;
}
