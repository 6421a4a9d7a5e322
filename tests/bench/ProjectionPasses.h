#pragma once
// What the projection rows share: random points, our forward or inverse pass over
// them, PROJ's pass over the same points, and the pair of rows that compares the two.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Datum.h"
#include "IProjection.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"

namespace bench {

// count points (radians) with latitude in [lo, hi] and longitude in [west, east] degrees,
// kept when `keep` says so.
inline std::vector<SphericalCycle> Points(size_t count, double lo, double hi, double west, double east,
                                          const std::function<bool(const SphericalCycle&)>& keep = nullptr) {
  constexpr double kDeg = 0.017453292519943295;
  uint64_t state = 20261219;
  std::vector<SphericalCycle> points;
  points.reserve(count);
  while (points.size() < count) {
    const double phi = Uniform(state, lo, hi) * kDeg;
    const SphericalCycle p(phi, Uniform(state, west, east) * kDeg);
    if (!keep || keep(p)) points.push_back(p);
  }
  return points;
}

// count points uniform on the sphere.
inline std::vector<SphericalCycle> UniformOnSphere(size_t count) {
  uint64_t state = 20261219;
  std::vector<SphericalCycle> points;
  points.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const double phi = std::asin(Uniform(state, -1, 1));
    points.emplace_back(phi, Uniform(state, -vrm::pi, vrm::pi));
  }
  return points;
}

// The default aspect of descriptor D on the unit sphere, at its default centre and parameters.
template <class D>
std::shared_ptr<IProjection> OnSphere() {
  const D d;
  const ProjectionFactoryPtr f = d.DefaultAspect();
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                f->GetDefaultParameters());
}

// One PROJ context and operation; a quiet one logs nothing (points off the map are errors PROJ would log).
struct Proj {
  PJ_CONTEXT* context = proj_context_create();
  PJ* op;
  explicit Proj(const std::string& definition, bool quiet = false) : op(Create(context, definition, quiet)) {}
  static PJ* Create(PJ_CONTEXT* c, const std::string& definition, bool quiet) {
    if (quiet) proj_log_level(c, PJ_LOG_NONE);
    return proj_create(c, definition.c_str());
  }
  ~Proj() {
    proj_destroy(op);
    proj_context_destroy(context);
  }
};

inline void OursForward(benchmark::State& state, const IProjection& projection,
                        const std::vector<SphericalCycle>& points) {
  for (auto _ : state) {
    double sum = 0;
    for (const SphericalCycle& p : points) sum += projection(p).x;
    benchmark::DoNotOptimize(sum);
  }
}

// Over the images of the points; a numerical inverse is set up before the timing.
inline void OursInverse(benchmark::State& state, const IProjection& projection,
                        const std::vector<SphericalCycle>& points) {
  std::vector<Vector2> images;
  for (const SphericalCycle& p : points) images.push_back(projection(p));
  if (!images.empty()) benchmark::DoNotOptimize(projection(images.front()).phi);
  for (auto _ : state) {
    double sum = 0;
    for (const Vector2& v : images) sum += projection(v).phi;
    benchmark::DoNotOptimize(sum);
  }
}

// The inverse runs over PROJ's own images of the points.
inline void ProjPass(benchmark::State& state, const std::string& definition, PJ_DIRECTION direction,
                     const std::vector<SphericalCycle>& points) {
  Proj proj(definition);
  std::vector<PJ_COORD> input(points.size()), coords(points.size());
  for (size_t i = 0; i < points.size(); ++i) input[i] = proj_coord(points[i].lambda, points[i].phi, 0, 0);
  if (direction == PJ_INV) proj_trans_array(proj.op, PJ_FWD, input.size(), input.data());
  for (auto _ : state) {
    state.PauseTiming();
    coords = input;
    state.ResumeTiming();
    proj_trans_array(proj.op, direction, coords.size(), coords.data());
    benchmark::DoNotOptimize(coords.data());
  }
}

typedef const std::vector<SphericalCycle>& (*PointsOf)();

// The rows "<row>/ours" and "<row>/proj": ours and PROJ's definition over the same points, forward
// or inverse. The projection and the points are made when the rows run.
inline void RegisterPair(const std::string& row, std::function<std::shared_ptr<IProjection>()> ours,
                         const std::string& definition, PointsOf points, PJ_DIRECTION direction) {
  benchmark::RegisterBenchmark((row + "/ours").c_str(), [=](benchmark::State& s) {
    (direction == PJ_INV ? OursInverse : OursForward)(s, *ours(), points());
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((row + "/proj").c_str(), [=](benchmark::State& s) {
    ProjPass(s, definition, direction, points());
  })->Unit(benchmark::kMillisecond);
}

// A table's row: our projection and PROJ's definition of it.
struct PairRow {
  const char* name;
  std::shared_ptr<IProjection> (*ours)();
  const char* proj;
};

// RegisterPair for each row, as "<name><suffix>".
inline void RegisterPairs(std::initializer_list<PairRow> rows, const char* suffix, PointsOf points,
                          PJ_DIRECTION direction) {
  for (const PairRow& r : rows) RegisterPair(std::string(r.name) + suffix, r.ours, r.proj, points, direction);
}

}  // namespace bench
