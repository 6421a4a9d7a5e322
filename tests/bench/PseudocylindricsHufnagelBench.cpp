// McBryde-Thomas flat-pole sinusoidal and II against PROJ's mbtfps and mbt_fps;
// Hufnagel and hyperelliptical against PROJ's moll; forward and inverse, on the same points.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "PseudocylindricsHufnagel.h"

namespace {

constexpr size_t kCount = 1000000;

const std::vector<SphericalCycle>& Geographic() {
  static const std::vector<SphericalCycle> points = [] {
    uint64_t state = 20261219;
    std::vector<SphericalCycle> p;
    p.reserve(kCount);
    for (size_t i = 0; i < kCount; ++i) {
      const double phi = std::asin(bench::Uniform(state, -1, 1));
      p.emplace_back(phi, bench::Uniform(state, -vrm::pi, vrm::pi));
    }
    return p;
  }();
  return points;
}

enum Which { kFlatPoleSinusoidal, kMcBrydeThomasII, kHufnagel, kHyperelliptical };

std::shared_ptr<const IProjectionDescriptor> Descriptor(Which which) {
  switch (which) {
    case kFlatPoleSinusoidal:
      return std::make_shared<McBrydeThomasFPSDescriptor>();
    case kMcBrydeThomasII:
      return std::make_shared<McBrydeThomasIIDescriptor>();
    case kHufnagel:
      return std::make_shared<HufnagelDescriptor>();
    default:
      return std::make_shared<HyperellipticalDescriptor>();
  }
}

std::shared_ptr<IProjection> Ours(Which which) {
  const std::shared_ptr<const IProjectionDescriptor> d = Descriptor(which);
  const ProjectionFactoryPtr f = d->DefaultAspect();
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                f->GetDefaultParameters());
}

const char* ProjDefinition(Which which) {
  switch (which) {
    case kFlatPoleSinusoidal:
      return "+proj=mbtfps +R=1";
    case kMcBrydeThomasII:
      return "+proj=mbt_fps +R=1";
    default:
      return "+proj=moll +R=1";
  }
}

void RunOurs(benchmark::State& state, Which which, bool inverse) {
  const std::shared_ptr<IProjection> p = Ours(which);
  std::vector<Vector2> planar;
  planar.reserve(kCount);
  for (const SphericalCycle& g : Geographic()) planar.push_back((*p)(g));
  for (auto _ : state) {
    double sum = 0;
    if (inverse) {
      for (const Vector2& v : planar) sum += (*p)(v).phi;
    } else {
      for (const SphericalCycle& g : Geographic()) sum += (*p)(g).x;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void RunProj(benchmark::State& state, Which which, bool inverse) {
  PJ_CONTEXT* context = proj_context_create();
  PJ* op = proj_create(context, ProjDefinition(which));
  std::vector<PJ_COORD> input(kCount), coords(kCount);
  for (size_t i = 0; i < kCount; ++i) input[i] = proj_coord(Geographic()[i].lambda, Geographic()[i].phi, 0, 0);
  if (inverse) proj_trans_array(op, PJ_FWD, input.size(), input.data());
  for (auto _ : state) {
    state.PauseTiming();
    coords = input;
    state.ResumeTiming();
    proj_trans_array(op, inverse ? PJ_INV : PJ_FWD, coords.size(), coords.data());
    benchmark::DoNotOptimize(coords.data());
  }
  proj_destroy(op);
  proj_context_destroy(context);
}

}  // namespace

#define VRM_PSEUDOCYLINDRIC_ROWS(Name_, Which_, Inverse_)                                                    \
  BENCHMARK_CAPTURE(RunOurs, Name_, Which_, Inverse_)->Name(#Name_ "/ours")->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(RunProj, Name_, Which_, Inverse_)->Name(#Name_ "/proj")->Unit(benchmark::kMillisecond)

VRM_PSEUDOCYLINDRIC_ROWS(McBrydeThomasFlatPoleSinusoidalForward, kFlatPoleSinusoidal, false);
VRM_PSEUDOCYLINDRIC_ROWS(McBrydeThomasIIForward, kMcBrydeThomasII, false);
VRM_PSEUDOCYLINDRIC_ROWS(McBrydeThomasIIInverse, kMcBrydeThomasII, true);
// Against Mollweide, the nearest projection PROJ has.
VRM_PSEUDOCYLINDRIC_ROWS(HufnagelForward, kHufnagel, false);
VRM_PSEUDOCYLINDRIC_ROWS(HufnagelInverse, kHufnagel, true);
// For information.
VRM_PSEUDOCYLINDRIC_ROWS(HyperellipticalForward, kHyperelliptical, false);
