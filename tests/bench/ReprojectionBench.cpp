// Reprojection of an 8192 x 4096 equirectangular RGBA8 image to the cylindric
// equal-area projection 8192 pixels wide on the same sphere, all cores on both
// sides: ours in draft and final mode against GDALWarp (-r near, -r lanczos)
// between in-memory datasets. Reading the image is not timed. The threads rows reproject
// the same image in draft mode 2048 pixels wide on pools of 1, 2, 4 and 8 threads and
// print the speed-up over one thread (measured in the same run) and its share of the count.
// The Robinson, Mollweide and polar orthographic rows do the same for maps 8192 pixels
// wide, against GDALWarp with exact transformations (-et 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <tuple>

#include "BenchSupport.h"
#include "Datum.h"
#include "FullProjection.h"
#include "ImageModel.h"
#include "ProjectionManager.h"
#include "RangeMaps.h"
#include "RasterDatabaseReader.h"
#include "Reprojection.h"
#include "ThreadStuff.h"
#include "UserPath.h"
#include "WarpReference.h"

namespace {

using bench::kWidth;

// The registered projection's first aspect at its default centre on the sphere.
std::shared_ptr<IFullProjection> Registered(const char* name) {
  const auto datum = std::make_shared<const Datum>(DefaultSphericalDatum());
  const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String(name))->Aspects()->Nth(0);
  const ProjectionCenter centre = factory->DefaultCenter();
  return NewFullProjection(factory->New(datum, centre, centre, factory->GetDefaultParameters()), datum);
}

void Ours(benchmark::State& state, uint32_t mode, unsigned width = kWidth, thread_pool* threads = nullptr,
          double* seconds = nullptr, const char* name = "Lambert equal-area cylindric") {
  bench::Source& in = bench::WorldImage();
  if (!in.reader->IsReadable()) return state.SkipWithError("the world image is unreadable");
  const auto projection = Registered(name);
  const auto boundary = GlobalBoundary();
  Vector2 low, high;
  // The map's plane width, for a map width pixels wide.
  MapDimensions(projection, projection, boundary, Matrix22(1, 0, 0, 1), low, high);
  const double scale = width / (high.x - low.x);
  unsigned w = 0, h = 0;
  const auto map = MapDimensionsAndRangeMap(projection, projection, boundary, Matrix22(scale, 0, 0, scale), nullptr,
                                            low, high, &w, &h, nullptr);
  const auto model = NewImageModelRaster(w, h, GetDefaultRGBSpace(), 8, Vector2(72, 72), Inches(1), true);
  model->SetMatrix(GraphicsMatrix(scale, 0, 0, -scale, 0, 0));
  const auto context = Reprojection::New(*in.reader, nullptr, model, map, projection, projection, boundary, mode);
  context->SetThreadPool(threads);
  double best = 1e300;
  bench::Repeat(state, [&] {
    const auto start = std::chrono::steady_clock::now();
    context->Image();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  });
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
  if (seconds) *seconds = best;
}

// The fastest one-thread run, taken by the first threads row.
double sOneThread = 0;

void Threads(benchmark::State& state) {
  const unsigned n = unsigned(state.range(0));
  thread_pool threads(n);
  double seconds = 0;
  Ours(state, 0, 2048, &threads, &seconds);
  if (n == 1) sOneThread = seconds;
  if (sOneThread > 0 && seconds > 0) {
    state.counters["speedup"] = sOneThread / seconds;
    state.counters["per_thread"] = sOneThread / seconds / n;
  }
}

void Gdal(benchmark::State& state, const char* resampling) {
  bench::GdalWarp(state, resampling, "+proj=cea +lat_ts=0", kWidth);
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
  // Maps that users run: the projection's name, GDAL's, and the rows' name.
  static const struct {
    const char* name;
    const char* proj;
    const char* row;
  } maps[] = {{"Robinson", "+proj=robin", "Robinson"},
              {"Mollweide", "+proj=moll", "Mollweide"},
              {"orthographic", "+proj=ortho +lat_0=90", "orthographic"}};
  for (const auto& m : maps)
    for (const auto& [quality, mode, resampling] :
         {std::tuple{"draft", 0u, "near"}, std::tuple{"final", 2u, "lanczos"}}) {
      const std::string row = std::string("Reprojection/") + m.row + "/" + quality;
      benchmark::RegisterBenchmark((row + "/ours").c_str(),
                                   [&m, mode](benchmark::State& s) { Ours(s, mode, kWidth, nullptr, nullptr, m.name); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark((row + "/gdalwarp").c_str(), [&m, resampling](benchmark::State& s) {
        bench::GdalWarp(s, resampling, m.proj, kWidth, true);
      })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  benchmark::RegisterBenchmark("Reprojection/threads", Threads)
      ->Arg(1)
      ->Arg(2)
      ->Arg(4)
      ->Arg(8)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return true;
}();

}  // namespace
