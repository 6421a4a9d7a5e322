#pragma once
// GDAL's warper as the reference of the reprojection rows: an 8192 x 4096 plate carree
// RGBA8 world image of random colours, opaque, written once as a TIFF for our reader and
// held in memory for GDAL, warped between in-memory datasets on all cores.
#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "RasterDatabaseReader.h"

namespace bench {

inline constexpr uint32_t kWidth = 8192, kHeight = 4096;
// The authalic radius of GRS 1980, the sphere of both sides.
inline const char* const kSphere = "+R=6371007.1809 +no_defs";
inline constexpr double kSphereRadius = 6371007.1809;

struct Source {
  Source() : path(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/varmolt-bench-world.tif") {
    pixels = bench::RandomBuffer(size_t(kWidth) * kHeight * 4, 43);
    for (size_t i = 3; i < size_t(kWidth) * kHeight * 4; i += 4) pixels[i] = 255;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    for (uint32_t y = 0; y < kHeight; ++y) TIFFWriteScanline(tif, pixels.get() + size_t(y) * kWidth * 4, y, 0);
    TIFFClose(tif);
    reader = std::make_unique<RasterDatabaseReader>(UTF8String(path.c_str()));
  }
  ~Source() { std::remove(path.c_str()); }
  std::string path;
  bench::Buffer pixels;
  std::unique_ptr<RasterDatabaseReader> reader;
};

inline Source& WorldImage() {
  static Source source;
  return source;
}

inline std::string Wkt(const std::string& proj4) {
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromProj4(srs, proj4.c_str());
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  std::string out = wkt ? wkt : "";
  CPLFree(wkt);
  OSRDestroySpatialReference(srs);
  return out;
}

// An in-memory GDAL dataset over interleaved 8-bit pixels, placed as a whole-world
// plate carree in proj4's coordinates; null when GDAL cannot fill it.
inline GDALDatasetH PlateCarreeDataset(uint32_t width, uint32_t height, int samples, const unsigned char* pixels,
                                       int64_t bytesPerRow, const std::string& proj4) {
  GDALAllRegister();
  GDALDatasetH source = GDALCreate(GDALGetDriverByName("MEM"), "", width, height, samples, GDT_Byte, nullptr);
  int bands[4] = {1, 2, 3, 4};
  if (GDALDatasetRasterIO(source, GF_Write, 0, 0, width, height, const_cast<unsigned char*>(pixels), width, height,
                          GDT_Byte, samples, bands, samples, bytesPerRow, 1) != CE_None) {
    GDALClose(source);
    return nullptr;
  }
  double transform[6] = {-180, 360.0 / width, 0, 90, 0, -180.0 / height};
  GDALSetGeoTransform(source, transform);
  GDALSetProjection(source, Wkt(proj4).c_str());
  return source;
}

// Times GDALWarp of source with the gdalwarp arguments argv (null-terminated), one warp
// an iteration; answers the pixels written, and the last output's size in width and height.
inline int64_t TimeWarps(benchmark::State& state, GDALDatasetH source, const char* const* argv,
                         int* width = nullptr, int* height = nullptr) {
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(argv), nullptr);
  int64_t pixels = 0;
  for (auto _ : state) {
    int usageError = 0;
    GDALDatasetH out = GDALWarp("", nullptr, 1, &source, options, &usageError);
    if (!out) {
      state.SkipWithError("GDALWarp failed");
      break;
    }
    const int w = GDALGetRasterXSize(out), h = GDALGetRasterYSize(out);
    pixels += int64_t(w) * h;
    if (width) *width = w;
    if (height) *height = h;
    GDALClose(out);
  }
  GDALWarpAppOptionsFree(options);
  return pixels;
}

// GDALWarp of the world image into the projection (a PROJ string without its sphere),
// width pixels wide; with `exact` each pixel's transformation is exact (-et 0).
inline void GdalWarp(benchmark::State& state, const char* resampling, const std::string& projection, uint32_t width,
                     bool exact = false) {
  Source& in = WorldImage();
  GDALDatasetH source = PlateCarreeDataset(kWidth, kHeight, 4, in.pixels.get(), 4 * int64_t(kWidth),
                                           std::string("+proj=longlat ") + kSphere);
  if (!source) return state.SkipWithError("GDAL cannot fill the source");
  const std::string target = Wkt(projection + " " + kSphere);
  const std::string pixelsWide = std::to_string(width);
  const char* argv[] = {"-of", "MEM", "-t_srs", target.c_str(), "-r", resampling, "-multi", "-wo",
                        "NUM_THREADS=ALL_CPUS", "-ts", pixelsWide.c_str(), "0",
                        exact ? "-et" : nullptr, "0", nullptr};
  state.SetItemsProcessed(TimeWarps(state, source, argv));
  GDALClose(source);
}

// An output grid in the target projection's metres: the outer edges of its pixels
// and its size in pixels.
struct Grid {
  double west = 0, south = 0, east = 0, north = 0;
  unsigned width = 0, height = 0;
};

// GDALWarp of the world image into the projection onto exactly the grid; the row fails
// when GDAL's output is of another size.
inline void GdalWarpOnto(benchmark::State& state, const char* resampling, const std::string& projection,
                         const Grid& grid, bool exact = false) {
  Source& in = WorldImage();
  GDALDatasetH source = PlateCarreeDataset(kWidth, kHeight, 4, in.pixels.get(), 4 * int64_t(kWidth),
                                           std::string("+proj=longlat ") + kSphere);
  if (!source) return state.SkipWithError("GDAL cannot fill the source");
  const std::string target = Wkt(projection + " " + kSphere);
  char edges[4][32];
  int i = 0;
  for (double v : {grid.west, grid.south, grid.east, grid.north}) std::snprintf(edges[i++], 32, "%.17g", v);
  const std::string w = std::to_string(grid.width), h = std::to_string(grid.height);
  const char* argv[] = {"-of", "MEM", "-t_srs", target.c_str(), "-r", resampling, "-multi", "-wo",
                        "NUM_THREADS=ALL_CPUS", "-te", edges[0], edges[1], edges[2], edges[3], "-ts",
                        w.c_str(), h.c_str(), exact ? "-et" : nullptr, "0", nullptr};
  int width = 0, height = 0;
  state.SetItemsProcessed(TimeWarps(state, source, argv, &width, &height));
  GDALClose(source);
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
  if (unsigned(width) != grid.width || unsigned(height) != grid.height)
    state.SkipWithError(("GDAL's output is " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels, not " + w + " x " + h)
                            .c_str());
}

}  // namespace bench
