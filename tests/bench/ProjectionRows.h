#pragma once
// What the projection rows share: reproducible points, and the timed passes of ours
// and of PROJ over the same points.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstdint>
#include <vector>

#include "BenchSupport.h"
#include "IProjection.h"

namespace bench {

// count points (radians), latitude in [lo, hi] degrees and longitude in [west, east] degrees.
inline std::vector<SphericalCycle> Points(size_t count, double lo, double hi, double west, double east) {
  constexpr double deg = 0.017453292519943295;
  uint64_t state = 20261219;
  std::vector<SphericalCycle> points;
  points.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const double phi = Uniform(state, lo, hi) * deg;
    points.emplace_back(phi, Uniform(state, west, east) * deg);
  }
  return points;
}

struct Proj {
  PJ_CONTEXT* context = proj_context_create();
  PJ* op;
  explicit Proj(const char* definition) : op(proj_create(context, definition)) {}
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

// Over the images of the points.
inline void OursInverse(benchmark::State& state, const IProjection& projection,
                        const std::vector<SphericalCycle>& points) {
  std::vector<Vector2> images;
  for (const SphericalCycle& p : points) images.push_back(projection(p));
  for (auto _ : state) {
    double sum = 0;
    for (const Vector2& v : images) sum += projection(v).phi;
    benchmark::DoNotOptimize(sum);
  }
}

// PROJ's forward over the points, or its inverse over their images.
inline void ProjPass(benchmark::State& state, const char* definition, PJ_DIRECTION direction,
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
