// Pseudocylindric projections against PROJ (+R=1) on the same points: forward
// sinusoidal, Mollweide, Robinson, Goode and Boggs; inverse sinusoidal and
// Mollweide; Goode's numerical inverse, for information.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Pseudocylindrics.h"

namespace {

constexpr size_t kCount = 1000000;

// Uniform on the sphere.
std::vector<SphericalCycle> Points(size_t count) {
  uint64_t state = 20261219;
  std::vector<SphericalCycle> points;
  points.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const double phi = std::asin(bench::Uniform(state, -1, 1));
    points.emplace_back(phi, bench::Uniform(state, -vrm::pi, vrm::pi));
  }
  return points;
}
const std::vector<SphericalCycle>& In() {
  static const std::vector<SphericalCycle> points = Points(kCount);
  return points;
}
// The numerical inverse's row runs on a tenth of the points.
const std::vector<SphericalCycle>& Few() {
  static const std::vector<SphericalCycle> points(In().begin(), In().begin() + kCount / 10);
  return points;
}

struct Case {
  std::shared_ptr<IProjection> ours;
  const char* proj;
};

template <class D>
std::shared_ptr<IProjection> New() {
  const D d;
  const ProjectionFactoryPtr f = d.DefaultAspect();
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                f->GetDefaultParameters());
}

Case Make(int which) {
  switch (which) {
    case 0:
      return {New<SinusoidalDescriptor>(), "+proj=sinu +R=1"};
    case 1:
      return {New<MollweideDescriptor>(), "+proj=moll +R=1"};
    case 2:
      return {New<RobinsonDescriptor>(), "+proj=robin +R=1"};
    case 3:
      return {New<GoodeDescriptor>(), "+proj=goode +R=1"};
    default:
      return {New<BoggsDescriptor>(), "+proj=boggs +R=1"};
  }
}

void Ours(benchmark::State& state, int which, bool inverse, const std::vector<SphericalCycle>& (*points)()) {
  const Case c = Make(which);
  std::vector<Vector2> planar;
  for (const SphericalCycle& p : points()) planar.push_back((*c.ours)(p));
  for (auto _ : state) {
    double sum = 0;
    if (inverse) {
      for (const Vector2& v : planar) sum += (*c.ours)(v).phi;
    } else {
      for (const SphericalCycle& p : points()) sum += (*c.ours)(p).x;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void Proj(benchmark::State& state, int which, bool inverse, const std::vector<SphericalCycle>& (*points)()) {
  const Case c = Make(which);
  PJ_CONTEXT* context = proj_context_create();
  PJ* op = proj_create(context, c.proj);
  std::vector<PJ_COORD> input, coords;
  for (const SphericalCycle& p : points()) input.push_back(proj_coord(p.lambda, p.phi, 0, 0));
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

#define VRM_PSEUDOCYLINDRIC_ROWS(Name_, Which_, Inverse_, Points_)                                                \
  BENCHMARK_CAPTURE(Ours, Name_, Which_, Inverse_, Points_)->Name(#Name_ "/ours")->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(Proj, Name_, Which_, Inverse_, Points_)->Name(#Name_ "/proj")->Unit(benchmark::kMillisecond)

VRM_PSEUDOCYLINDRIC_ROWS(SinusoidalForward, 0, false, In);
VRM_PSEUDOCYLINDRIC_ROWS(MollweideForward, 1, false, In);
VRM_PSEUDOCYLINDRIC_ROWS(RobinsonForward, 2, false, In);
VRM_PSEUDOCYLINDRIC_ROWS(GoodeForward, 3, false, In);
VRM_PSEUDOCYLINDRIC_ROWS(BoggsForward, 4, false, In);
VRM_PSEUDOCYLINDRIC_ROWS(SinusoidalInverse, 0, true, In);
VRM_PSEUDOCYLINDRIC_ROWS(MollweideInverse, 1, true, In);
VRM_PSEUDOCYLINDRIC_ROWS(GoodeNumericalInverse, 3, true, Few);
