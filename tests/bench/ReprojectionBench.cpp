// Reprojection of an 8192 x 4096 equirectangular RGBA8 image to the cylindric
// equal-area projection 8192 pixels wide on the same sphere, all cores on both
// sides: ours in draft and final mode against GDALWarp (-r near, -r lanczos)
// between in-memory datasets. Reading the image is not timed. The threads rows reproject
// the same image in draft mode 2048 pixels wide on pools of 1, 2, 4 and 8 threads and
// print the speed-up over one thread (measured in the same run) and its share of the count.
// The Robinson, Mollweide, polar orthographic, Winkel tripel and Eckert VI rows do the same for
// maps 8192 pixels wide, against GDALWarp with exact transformations (-et 0).
// A map's width counts its range map's margins. GDAL warps onto the very grid of our
// image (-te, -ts), so both sides write the same pixels; a row whose image is not of the
// intended width, or whose two sides differ in size, fails; each row's label is its size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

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

const char* const kEqualArea = "Lambert equal-area cylindric";

// The registered projection's first aspect at its default centre on the sphere.
std::shared_ptr<IFullProjection> Registered(const char* name) {
  const auto datum = std::make_shared<const Datum>(DefaultSphericalDatum());
  const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String(name))->Aspects()->Nth(0);
  const ProjectionCenter centre = factory->DefaultCenter();
  return NewFullProjection(factory->New(datum, centre, centre, factory->GetDefaultParameters()), datum);
}

// The whole map of a projection at a scale (pixels per radian): its range map and size.
struct Map {
  Map(const std::shared_ptr<IFullProjection>& projection, const std::shared_ptr<const UserPath>& boundary,
      double s)
      : scale(s) {
    Vector2 low, high;
    range = MapDimensionsAndRangeMap(projection, projection, boundary, Matrix22(s, 0, 0, s), nullptr, low, high,
                                     &width, &height, nullptr);
  }
  double scale;
  unsigned width = 0, height = 0;
  std::shared_ptr<const IRangeMap::FreeRangeMap> range;
};

// What a free map adds to its drawn width: a margin each side, one pixel per 360 and at
// least 2, and a pixel of alignment.
double Padding(double width) { return 2 * std::max(2.0, std::floor(width / 360)) + 1; }

// The scale at which the projection's whole map is `width` pixels wide, or NaN: secant
// steps on the drawn width, bisecting where one leaves the bracket.
double ScaleForWidth(const char* name, unsigned width) {
  const auto projection = Registered(name);
  const auto boundary = GlobalBoundary();
  double s = 1000 / (2 * vrm::pi), below = 0, above = vrm::Infinity;
  try {
    for (int i = 0; i < 40; ++i) {
      const Map map(projection, boundary, s);
      if (map.width == width) return s;
      (map.width < width ? below : above) = s;
      double next = s * (width - Padding(width)) / (map.width - Padding(map.width));
      if (!(next > below && next < above)) next = std::isinf(above) ? 2 * s : (below + above) / 2;
      s = next;
    }
  } catch (const std::exception&) {
  }
  return vrm::Nan;
}

// The scale of each projection's map of each width, found once.
double Scale(const char* name, unsigned width) {
  static std::map<std::pair<std::string, unsigned>, double> scales;
  const auto key = std::make_pair(std::string(name), width);
  auto it = scales.find(key);
  if (it == scales.end()) it = scales.emplace(key, ScaleForWidth(name, width)).first;
  return it->second;
}

// Fails the row unless the map is `width` pixels wide.
bool HasWidth(benchmark::State& state, const Map& map, unsigned width) {
  if (map.range && map.width == width) return true;
  state.SkipWithError(("our image is " + std::to_string(map.width) + " pixels wide, not " + std::to_string(width))
                          .c_str());
  return false;
}

void Ours(benchmark::State& state, uint32_t mode, unsigned width = kWidth, thread_pool* threads = nullptr,
          double* seconds = nullptr, const char* name = kEqualArea) {
  bench::Source& in = bench::WorldImage();
  if (!in.reader->IsReadable()) return state.SkipWithError("the world image is unreadable");
  const auto projection = Registered(name);
  const auto boundary = GlobalBoundary();
  const double found = Scale(name, width);
  if (std::isnan(found)) return state.SkipWithError("no scale gives our image the width");
  const Map map(projection, boundary, found);
  if (!HasWidth(state, map, width)) return;
  const double scale = map.scale;
  const auto model = NewImageModelRaster(map.width, map.height, GetDefaultRGBSpace(), 8, Vector2(72, 72), Inches(1),
                                         true);
  model->SetMatrix(GraphicsMatrix(scale, 0, 0, -scale, 0, 0));
  const auto context =
      Reprojection::New(*in.reader, nullptr, model, map.range, projection, projection, boundary, mode);
  context->SetThreadPool(threads);
  double best = 1e300;
  bench::Repeat(state, [&] {
    const auto start = std::chrono::steady_clock::now();
    context->Image();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  });
  state.SetItemsProcessed(int64_t(state.iterations()) * map.width * map.height);
  state.SetLabel(std::to_string(map.width) + "x" + std::to_string(map.height));
  if (seconds) *seconds = best;
}

// GDALWarp onto the grid of our image of the projection, `width` pixels wide.
void Gdal(benchmark::State& state, const char* resampling, const char* proj, const char* name, bool exact,
          unsigned width = kWidth) {
  const double found = Scale(name, width);
  if (std::isnan(found)) return state.SkipWithError("no scale gives our image the width");
  const Map map(Registered(name), GlobalBoundary(), found);
  if (!HasWidth(state, map, width)) return;
  // Our pixel (column, row) is centred on the user point (Left + column, Top - row).
  const IRangeMap::FreeRangeMap& r = *map.range;
  const double metres = bench::kSphereRadius / map.scale;
  bench::Grid grid;
  grid.west = (r.Left() - 0.5) * metres;
  grid.east = (r.Right() + 0.5) * metres;
  grid.north = (std::max(r.Top(), r.Bottom()) + 0.5) * metres;
  grid.south = (std::min(r.Top(), r.Bottom()) - 0.5) * metres;
  grid.width = map.width;
  grid.height = map.height;
  bench::GdalWarpOnto(state, resampling, proj, grid, exact);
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

const bool sRegistered = [] {
  auto rows = [](const char* name, uint32_t mode, const char* resampling) {
    benchmark::RegisterBenchmark((std::string("Reprojection/") + name + "/ours").c_str(),
                                 [mode](benchmark::State& s) { Ours(s, mode); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("Reprojection/") + name + "/gdalwarp").c_str(),
                                 [resampling](benchmark::State& s) {
                                   Gdal(s, resampling, "+proj=cea +lat_ts=0", kEqualArea, false);
                                 })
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
              {"orthographic", "+proj=ortho +lat_0=90", "orthographic"},
              {"Winkel tripel", "+proj=wintri", "WinkelTripel"},
              {"Eckert VI", "+proj=eck6", "EckertVI"}};
  for (const auto& m : maps)
    for (const auto& [quality, mode, resampling] :
         {std::tuple{"draft", 0u, "near"}, std::tuple{"final", 2u, "lanczos"}}) {
      const std::string row = std::string("Reprojection/") + m.row + "/" + quality;
      benchmark::RegisterBenchmark((row + "/ours").c_str(),
                                   [&m, mode](benchmark::State& s) { Ours(s, mode, kWidth, nullptr, nullptr, m.name); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark((row + "/gdalwarp").c_str(), [&m, resampling](benchmark::State& s) {
        Gdal(s, resampling, m.proj, m.name, true);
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
