// Wagner I, Wagner IV, Winkel I and Foucaut equal-area forward against PROJ (+R=1)
// on the same points.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "PseudocylindricsWagner.h"

namespace {

const std::vector<SphericalCycle>& Points() {
  static const std::vector<SphericalCycle> points = [] {
    uint64_t state = 20261219;
    std::vector<SphericalCycle> p;
    p.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
      const double phi = std::asin(bench::Uniform(state, -1, 1));
      p.emplace_back(phi, bench::Uniform(state, -vrm::pi, vrm::pi));
    }
    return p;
  }();
  return points;
}

std::shared_ptr<IProjection> Ours(int which) {
  std::shared_ptr<IProjectionDescriptor> d;
  switch (which) {
    case 0: d = std::make_shared<WagnerIDescriptor>(); break;
    case 1: d = std::make_shared<WagnerIVDescriptor>(); break;
    case 2: d = std::make_shared<WinkelIDescriptor>(); break;
    default: d = std::make_shared<FoucautEqualAreaDescriptor>();
  }
  const ProjectionFactoryPtr f = d->DefaultAspect();
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                f->GetDefaultParameters());
}

const char* const kProj[] = {"+proj=wag1 +R=1", "+proj=wag4 +R=1", "+proj=wink1 +R=1 +lat_ts=50.459776252189805",
                             "+proj=fouc_s +R=1 +n=0.5"};

void OursForward(benchmark::State& state, int which) {
  const std::shared_ptr<IProjection> p = Ours(which);
  for (auto _ : state) {
    double sum = 0;
    for (const SphericalCycle& s : Points()) sum += (*p)(s).x;
    benchmark::DoNotOptimize(sum);
  }
}

void ProjForward(benchmark::State& state, int which) {
  PJ_CONTEXT* context = proj_context_create();
  PJ* op = proj_create(context, kProj[which]);
  std::vector<PJ_COORD> input, coords;
  for (const SphericalCycle& p : Points()) input.push_back(proj_coord(p.lambda, p.phi, 0, 0));
  for (auto _ : state) {
    state.PauseTiming();
    coords = input;
    state.ResumeTiming();
    proj_trans_array(op, PJ_FWD, coords.size(), coords.data());
    benchmark::DoNotOptimize(coords.data());
  }
  proj_destroy(op);
  proj_context_destroy(context);
}

}  // namespace

#define VRM_WAGNER_ROWS(Name_, Which_)                                                              \
  BENCHMARK_CAPTURE(OursForward, Name_, Which_)->Name(#Name_ "/ours")->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(ProjForward, Name_, Which_)->Name(#Name_ "/proj")->Unit(benchmark::kMillisecond)

VRM_WAGNER_ROWS(WagnerIForward, 0);
VRM_WAGNER_ROWS(WagnerIVForward, 1);
VRM_WAGNER_ROWS(WinkelIForward, 2);
VRM_WAGNER_ROWS(FoucautEqualAreaForward, 3);
