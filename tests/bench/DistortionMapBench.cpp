// A 1000 x 1000 distortion map (mixed list) of a sinusoidal sphere map against PROJ's
// inverse and proj_factors at the same pixel centres, both on the default pool's threads.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <memory>

#include "../Core/PartialsFixtures.h"
#include "../Core/TestProjections.h"
#include "DistortionMap.h"
#include "ProjectionPasses.h"
#include "ProjectionParameters.h"
#include "ThreadStuff.h"

namespace {

constexpr unsigned kSide = 1000;
// Pixels per unit on a sphere of radius 1, whose sinusoidal map is 2π wide: 1000 / 2π * 0.999 is
// about 159. The map then spans 999 pixels, the distance between the first and last pixel centres.
constexpr double kScale = kSide / (2 * vrm::pi) * 0.999;

const GraphicsMatrix kMatrix(kScale, 0, 0, kScale, 0, 0);
// Centres of the first row and column, with the origin in the middle of the raster: 499.5 and
// -499.5.
constexpr double kTop = (kSide - 1.0) / 2, kLeft = -kTop;

void Ours(benchmark::State& state) {
  const auto p = NewFullProjection(std::make_shared<TestAnalyticSinusoidal>(), nullptr);
  const auto grid = std::make_shared<GridRangeMap>(p, p, kMatrix, kLeft, kTop, kSide, kSide);
  const auto model = NewImageModelRaster(kSide, kSide, GetDefaultRGBSpace(), 8, Vector2(1, 1),
                                         NaturalDistanceUnits(EllipsoidalUnits(1)), true);
  // The scale passed near the end is in pixels per degree: 999 / 360 = 2.775.
  const auto context = DistortionMap::NewContext(p, p, nullptr, kMatrix, model, grid, Vector2(kLeft, kTop),
                                                 Vector2(-kLeft, -kTop), kScale * vrm::pi / 180, 0);
  const DistortionSpec mixed(DistortionSpec::mixed, DistortionSpec::infinite, 17, 0, vrm::Radians(0),
                             vrm::Radians(vrm::pi), 1, vrm::Infinity);
  // Built once, like the context, so that the loop times Image alone.
  const DistortionMap::ExpressionList list = DistortionMap::NewExpressions(mixed, kScale);
  for (auto _ : state) context->Image(list);
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void Reference(benchmark::State& state) {
  thread_pool& pool = get_default_thread_pool();
  resource_pool<std::shared_ptr<bench::Proj>> projs;
  // One PROJ operation per thread, quiet: pixels off the map are errors PROJ would log.
  for (unsigned t = 0; t < pool.number_of_threads(); ++t) projs.add(std::make_shared<bench::Proj>("+proj=sinu +R=1", true));
  // Each raster row has its own slot, so the bands can write without a lock.
  std::vector<double> sums(kSide);
  for (auto _ : state) {
    parallel_job job(pool);
    // 1000 rows in bands of 40 make 25 tasks. The band is captured by value because the loop moves
    // on while earlier tasks are waiting.
    for (unsigned band = 0; band < kSide; band += 40)
      job.add(task_from_function([&, band] {
        resource_pool<std::shared_ptr<bench::Proj>>::checked_out_resource proj(projs);
        PJ* op = proj.get()->op;
        for (unsigned j = band; j < std::min(kSide, band + 40); ++j) {
          double sum = 0;
          for (unsigned i = 0; i < kSide; ++i) {
            // Maps a pixel centre back to sphere units, with y falling as j grows. For j = 249, y
            // is 250.5 / 159, just over π/2, so rows 0 to 249 lie wholly off the map.
            const PJ_COORD c = proj_trans(op, PJ_INV, proj_coord((kLeft + i) / kScale, (kTop - j) / kScale, 0, 0));
            // PROJ reports a failed inverse as HUGE_VAL; such a pixel has no position at which to
            // take factors.
            if (c.v[0] == HUGE_VAL) continue;
            const PJ_FACTORS f = proj_factors(op, c);
            sum += f.tissot_semimajor * f.tissot_semiminor;
          }
          sums[j] = sum;
        }
      }));
    job.release();
    job.acquire();
    benchmark::DoNotOptimize(sums.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// Wall time is needed because the work runs on pool threads, which the CPU time of the calling
// thread would miss.
BENCHMARK(Ours)->Name("DistortionMapSinusoidal/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Reference)->Name("DistortionMapSinusoidal/proj")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
