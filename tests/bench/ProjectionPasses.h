#pragma once
// What the projection rows share: random points, our forward or inverse pass over
// them, and PROJ's pass over the same points.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "IProjection.h"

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

struct Proj {
  PJ_CONTEXT* context = proj_context_create();
  PJ* op;
  explicit Proj(const std::string& definition) : op(proj_create(context, definition.c_str())) {}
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

}  // namespace bench
