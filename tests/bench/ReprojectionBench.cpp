// Reprojection of an 8192 x 4096 equirectangular RGBA8 image to the cylindric
// equal-area projection 8192 pixels wide on the same sphere, all cores on both
// sides: ours in draft and final mode against GDALWarp (-r near, -r lanczos)
// between in-memory datasets. Reading the image is not timed.
#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>
#include <tiffio.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Datum.h"
#include "FullProjection.h"
#include "ImageModel.h"
#include "ProjectionManager.h"
#include "RangeMaps.h"
#include "RasterDatabaseReader.h"
#include "Reprojection.h"
#include "UserPath.h"

namespace {

constexpr uint32_t kWidth = 8192, kHeight = 4096;
// The authalic radius of GRS 1980, the sphere of both sides.
const char* const kSphere = "+R=6371007.1809 +no_defs";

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

Source& In() {
  static Source source;
  return source;
}

std::shared_ptr<IFullProjection> EqualArea() {
  const auto datum = std::make_shared<const Datum>(DefaultSphericalDatum());
  const ProjectionFactoryPtr factory =
      GetProjectionByName(UTF8String("Lambert equal-area cylindric"))->Aspects()->Nth(0);
  const ProjectionCenter centre = factory->DefaultCenter();
  return NewFullProjection(factory->New(datum, centre, centre, factory->GetDefaultParameters()), datum);
}

void Ours(benchmark::State& state, uint32_t mode) {
  Source& in = In();
  if (!in.reader->IsReadable()) return state.SkipWithError("the world image is unreadable");
  const auto projection = EqualArea();
  const auto boundary = GlobalBoundary();
  const double scale = kWidth / vrm::twoPi;
  Vector2 low, high;
  unsigned w = 0, h = 0;
  const auto map = MapDimensionsAndRangeMap(projection, projection, boundary, Matrix22(scale, 0, 0, scale), nullptr,
                                            low, high, &w, &h, nullptr);
  const auto model = NewImageModelRaster(w, h, GetDefaultRGBSpace(), 8, Vector2(72, 72), Inches(1), true);
  model->SetMatrix(GraphicsMatrix(scale, 0, 0, -scale, 0, 0));
  const auto context = Reprojection::New(*in.reader, nullptr, model, map, projection, projection, boundary, mode);
  bench::Repeat(state, [&] { context->Image(); });
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

std::string Wkt(const std::string& proj4) {
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromProj4(srs, proj4.c_str());
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  std::string out = wkt ? wkt : "";
  CPLFree(wkt);
  OSRDestroySpatialReference(srs);
  return out;
}

void Gdal(benchmark::State& state, const char* resampling) {
  Source& in = In();
  GDALAllRegister();
  GDALDatasetH source = GDALCreate(GDALGetDriverByName("MEM"), "", kWidth, kHeight, 4, GDT_Byte, nullptr);
  int bands[4] = {1, 2, 3, 4};
  if (GDALDatasetRasterIO(source, GF_Write, 0, 0, kWidth, kHeight, in.pixels.get(), kWidth, kHeight, GDT_Byte, 4,
                          bands, 4, 4 * int64_t(kWidth), 1) != CE_None)
    return state.SkipWithError("GDAL cannot fill the source");
  double transform[6] = {-180, 360.0 / kWidth, 0, 90, 0, -180.0 / kHeight};
  GDALSetGeoTransform(source, transform);
  GDALSetProjection(source, Wkt(std::string("+proj=longlat ") + kSphere).c_str());
  const std::string target = Wkt(std::string("+proj=cea +lat_ts=0 ") + kSphere);
  const std::string width = std::to_string(kWidth);
  const char* argv[] = {"-of", "MEM", "-t_srs", target.c_str(), "-r", resampling, "-multi", "-wo",
                        "NUM_THREADS=ALL_CPUS", "-ts", width.c_str(), "0", nullptr};
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(argv), nullptr);
  int64_t pixels = 0;
  for (auto _ : state) {
    int usageError = 0;
    GDALDatasetH out = GDALWarp("", nullptr, 1, &source, options, &usageError);
    if (!out) {
      state.SkipWithError("GDALWarp failed");
      break;
    }
    pixels += int64_t(GDALGetRasterXSize(out)) * GDALGetRasterYSize(out);
    GDALClose(out);
  }
  state.SetItemsProcessed(pixels);
  GDALWarpAppOptionsFree(options);
  GDALClose(source);
}

const bool sRegistered = [] {
  auto rows = [](const char* name, uint32_t mode, const char* resampling) {
    benchmark::RegisterBenchmark((std::string("Reprojection/") + name + "/ours").c_str(),
                                 [mode](benchmark::State& s) { Ours(s, mode); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("Reprojection/") + name + "/gdalwarp").c_str(),
                                 [resampling](benchmark::State& s) { Gdal(s, resampling); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  rows("draft", 0, "near");
  rows("final", 2, "lanczos");
  return true;
}();

}  // namespace
