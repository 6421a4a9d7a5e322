// The blend at 0.5 of the plate carrée and the cylindric equal-area, forward, against PROJ
// running eqc and then cea over the same points.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <memory>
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
  const ProjectionFactoryPtr f = GetProjectionByName(UTF8String(name))->DefaultAspect();
  const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  return NewFullProjection(f->New(sphere, f->DefaultCenter(), f->DefaultCenter(), f->GetDefaultParameters()), sphere);
}

void Ours(benchmark::State& state) {
  const ScaledProjectionComponents none;
  const auto blend = BlendedProjection::NewBlend(UnitInterval(0.5), 1.0, false, ProjectionCenter(), none, none,
                                                 Full("plate carrée"), Full("cylindric equal-area"));
  bench::OursForward(state, *blend, In());
}

void Reference(benchmark::State& state) {
  bench::Proj eqc("+proj=eqc +R=1"), cea("+proj=cea +R=1 +lat_ts=30");
  const std::vector<SphericalCycle>& points = In();
  std::vector<PJ_COORD> input(points.size()), first, second;
  for (size_t i = 0; i < points.size(); ++i) input[i] = proj_coord(points[i].lambda, points[i].phi, 0, 0);
  for (auto _ : state) {
    state.PauseTiming();
    first = input;
    second = input;
    state.ResumeTiming();
    proj_trans_array(eqc.op, PJ_FWD, first.size(), first.data());
    proj_trans_array(cea.op, PJ_FWD, second.size(), second.data());
    double sum = 0;
    for (size_t i = 0; i < first.size(); ++i) sum += 0.5 * (first[i].xy.x + second[i].xy.x);
    benchmark::DoNotOptimize(sum);
  }
}

const int kRegistered = [] {
  benchmark::RegisterBenchmark("BlendPlateCarreeCylindricEqualAreaForward/ours", Ours)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BlendPlateCarreeCylindricEqualAreaForward/proj", Reference)
      ->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace
