// The blend at 0.5 of the plate carrée and the cylindric equal-area, forward, against PROJ
// running eqc and then cea over the same points; its numerical inverse and a numerically inverted
// map's on one thread and on eight (a share of the same points each).
#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "BlendedProjection.h"
#include "FullProjection.h"
#include "MapPageItemChurnDescriptor.h"
#include "ProjectionPasses.h"

namespace {

constexpr size_t kCount = 1000000;

const std::vector<SphericalCycle>& In() {
  static const std::vector<SphericalCycle> points = bench::UniformOnSphere(kCount);
  return points;
}

// The registered projection's default aspect on the unit sphere, as a full projection.
std::shared_ptr<IFullProjection> Full(const char* name) {
  // The result of the lookup is used unchecked, so the name must be one that is registered.
  const ProjectionFactoryPtr f = GetProjectionByName(UTF8String(name))->DefaultAspect();
  const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  return NewFullProjection(f->New(sphere, f->DefaultCenter(), f->DefaultCenter(), f->GetDefaultParameters()), sphere);
}

std::shared_ptr<IProjection> Blend() {
  const ScaledProjectionComponents none;
  return BlendedProjection::NewBlend(UnitInterval(0.5), 1.0, false, ProjectionCenter(), none, none,
                                     Full("plate carrée"), Full("cylindric equal-area"));
}

// The temporary pointer from Blend() lives until the full call ends, so the projection is built
// once, before the loop, and stays valid throughout.
void Ours(benchmark::State& state) { bench::OursForward(state, *Blend(), In()); }

// The inverses of fewer points, split among state.range(0) threads that share the projection.
constexpr size_t kInverseCount = 100000;

// Inverts the images of the first 100,000 points, found by the forward projection before timing
// starts, so every input is a point the map really reaches.
void InverseOnThreads(benchmark::State& state, const IProjection& projection) {
  const std::vector<SphericalCycle>& points = In();
  std::vector<Vector2> images;
  for (size_t i = 0; i < kInverseCount; ++i) images.push_back(projection(points[i]));
  // One inverse ahead of the loop keeps any work done only on first use out of the timing.
  benchmark::DoNotOptimize(projection(images.front()).phi);
  // The share is rounded up so that no image is left over: three threads take 33,334, 33,334 and
  // 33,332, the last cut short by the min below, while eight take 12,500 each. The argument must
  // be at least 1.
  const size_t threads = size_t(state.range(0)), share = (images.size() + threads - 1) / threads;
  std::vector<double> sums(threads);
  for (auto _ : state) {
    // Threads are started and joined within each iteration, so that cost is part of the measured
    // time.
    std::vector<std::thread> running;
    for (size_t t = 0; t < threads; ++t)
      running.emplace_back([&, t] {
        // Each thread adds into a local and writes its own slot once. No lock is needed, and
        // neighbouring slots in one cache line are not fought over at every step.
        double sum = 0;
        for (size_t i = t * share; i < std::min(images.size(), (t + 1) * share); ++i) sum += projection(images[i]).phi;
        sums[t] = sum;
      });
    // Joining makes the sums safe to read, and a std::thread destroyed while still joinable would
    // end the program.
    for (std::thread& t : running) t.join();
    benchmark::DoNotOptimize(sums.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(images.size()));
}

void BlendInverse(benchmark::State& state) { InverseOnThreads(state, *Blend()); }
void WinkelTripelInverse(benchmark::State& state) { InverseOnThreads(state, *Full("Winkel tripel")); }

void Reference(benchmark::State& state) {
  bench::Proj eqc("+proj=eqc +R=1"), cea("+proj=cea +R=1 +lat_ts=30");
  const std::vector<SphericalCycle>& points = In();
  std::vector<PJ_COORD> input(points.size()), first, second;
  for (size_t i = 0; i < points.size(); ++i) input[i] = proj_coord(points[i].lambda, points[i].phi, 0, 0);
  for (auto _ : state) {
    // proj_trans_array overwrites its input, so each iteration needs fresh copies; otherwise the
    // second would project plane coordinates as if they were angles. The copying is kept off the
    // clock.
    state.PauseTiming();
    first = input;
    second = input;
    state.ResumeTiming();
    proj_trans_array(eqc.op, PJ_FWD, first.size(), first.data());
    proj_trans_array(cea.op, PJ_FWD, second.size(), second.data());
    // Reading both results at weight 0.5 each adds a blending step to the two PROJ passes.
    double sum = 0;
    for (size_t i = 0; i < first.size(); ++i) sum += 0.5 * (first[i].xy.x + second[i].xy.x);
    benchmark::DoNotOptimize(sum);
  }
}

const int kRegistered = [] {
  benchmark::RegisterBenchmark("BlendPlateCarreeCylindricEqualAreaForward/ours", Ours)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BlendPlateCarreeCylindricEqualAreaForward/proj", Reference)
      ->Unit(benchmark::kMillisecond);
  // Real time is needed here: the main thread mostly waits in join, so its CPU time would miss the
  // workers' effort. The name does not end in "ours", so the row gets no ratio line; compare
  // arguments 1 and 8 in the console table.
  benchmark::RegisterBenchmark("BlendPlateCarreeCylindricEqualAreaInverse/threads", BlendInverse)
      ->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("WinkelTripelMapInverse/threads", WinkelTripelInverse)
      ->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace
