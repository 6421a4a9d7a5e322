// The Mercator family against PROJ (merc, tmerc, omerc) and GeographicLib's exact transverse
// Mercator, forward and inverse, on the same points.
#include <GeographicLib/TransverseMercatorExact.hpp>
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Datum.h"
#include "Mercator.h"

namespace {

constexpr size_t kCount = 200000;
constexpr double kDeg = M_PI / 180;
constexpr double kA = 6378137.0;

// splitmix64 to [0, 1)
double Uniform(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return double((z ^ (z >> 31)) >> 11) * 0x1p-53;
}

// Points (radians) with latitude in [lo, hi] degrees and longitude in [west, east] degrees.
std::vector<SphericalCycle> Points(double lo, double hi, double west, double east) {
  uint64_t state = 20261219;
  std::vector<SphericalCycle> points;
  points.reserve(kCount);
  for (size_t i = 0; i < kCount; ++i)
    points.emplace_back((lo + (hi - lo) * Uniform(state)) * kDeg, (west + (east - west) * Uniform(state)) * kDeg);
  return points;
}

std::shared_ptr<ProjectionParameterArray> Scale(double k0) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Scale factor along central meridian"), k0,
                                                             std::make_shared<MercatorNominalScale>()),
                        true, true);
  return parameters;
}

template <class T>
std::shared_ptr<IProjection> Make(const Datum& datum, const ProjectionCenter& centre, double k0 = 1) {
  return std::make_shared<T>(std::make_shared<Datum>(datum), centre, centre, Scale(k0), ProjectionTraitsSet());
}

const ProjectionCenter kZero(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));

struct Proj {
  PJ_CONTEXT* context = proj_context_create();
  PJ* op;
  explicit Proj(const char* definition) : op(proj_create(context, definition)) {}
  ~Proj() {
    proj_destroy(op);
    proj_context_destroy(context);
  }
};

// Ours: forward over the points, or inverse over their images (scaled by `unit` for the plane).
void OursForward(benchmark::State& state, const IProjection& projection, const std::vector<SphericalCycle>& points) {
  for (auto _ : state) {
    double sum = 0;
    for (const SphericalCycle& p : points) sum += projection(p).x;
    benchmark::DoNotOptimize(sum);
  }
}

void OursInverse(benchmark::State& state, const IProjection& projection, const std::vector<SphericalCycle>& points) {
  std::vector<Vector2> images;
  for (const SphericalCycle& p : points) images.push_back(projection(p));
  for (auto _ : state) {
    double sum = 0;
    for (const Vector2& v : images) sum += projection(v).phi;
    benchmark::DoNotOptimize(sum);
  }
}

void ProjPass(benchmark::State& state, const char* definition, PJ_DIRECTION direction,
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

const std::vector<SphericalCycle>& Global() {
  static const auto points = Points(-80, 80, -180, 180);
  return points;
}
const std::vector<SphericalCycle>& SeriesBand() {
  static const auto points = Points(-80, 80, -30, 30);
  return points;
}
const std::vector<SphericalCycle>& ExactBand() {
  static const auto points = Points(-20, 20, 72, 88);
  return points;
}

void Register() {
  const Datum sphere = DefaultSphericalDatum(), wgs84 = DefaultEllipsoidalDatum();
  static const auto merc = Make<MercatorEquatorial>(sphere, kZero);
  static const auto mercE = Make<MercatorEllipsoidal>(wgs84, kZero);
  const ProjectionCenter transverse(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(M_PI / 2));
  static const auto tm = Make<MercatorTransverseEllipsoidal>(wgs84, transverse, 0.9996);
  const ProjectionCenter oblique(vrm::DegreesLatitude(45), vrm::DegreesLongitude(10), vrm::Degrees(-60));
  static const auto hotine = Make<MercatorHotine>(wgs84, oblique, 0.9996);
  const auto ms = benchmark::kMillisecond;
  using benchmark::RegisterBenchmark;
  using S = benchmark::State;
  RegisterBenchmark("MercatorSphereForward/ours", [](S& s) { OursForward(s, *merc, Global()); })->Unit(ms);
  RegisterBenchmark("MercatorSphereForward/proj", [](S& s) { ProjPass(s, "+proj=merc +R=1", PJ_FWD, Global()); })
      ->Unit(ms);
  RegisterBenchmark("MercatorSphereInverse/ours", [](S& s) { OursInverse(s, *merc, Global()); })->Unit(ms);
  RegisterBenchmark("MercatorSphereInverse/proj", [](S& s) { ProjPass(s, "+proj=merc +R=1", PJ_INV, Global()); })
      ->Unit(ms);
  RegisterBenchmark("MercatorEllipsoidForward/ours", [](S& s) { OursForward(s, *mercE, Global()); })->Unit(ms);
  RegisterBenchmark("MercatorEllipsoidForward/proj",
                    [](S& s) { ProjPass(s, "+proj=merc +ellps=WGS84", PJ_FWD, Global()); })
      ->Unit(ms);
  RegisterBenchmark("MercatorEllipsoidInverse/ours", [](S& s) { OursInverse(s, *mercE, Global()); })->Unit(ms);
  RegisterBenchmark("MercatorEllipsoidInverse/proj",
                    [](S& s) { ProjPass(s, "+proj=merc +ellps=WGS84", PJ_INV, Global()); })
      ->Unit(ms);
  RegisterBenchmark("TransverseSeriesForward/ours", [](S& s) { OursForward(s, *tm, SeriesBand()); })->Unit(ms);
  RegisterBenchmark("TransverseSeriesForward/proj",
                    [](S& s) { ProjPass(s, "+proj=tmerc +k_0=0.9996 +ellps=WGS84", PJ_FWD, SeriesBand()); })
      ->Unit(ms);
  RegisterBenchmark("TransverseSeriesInverse/ours", [](S& s) { OursInverse(s, *tm, SeriesBand()); })->Unit(ms);
  RegisterBenchmark("TransverseSeriesInverse/proj",
                    [](S& s) { ProjPass(s, "+proj=tmerc +k_0=0.9996 +ellps=WGS84", PJ_INV, SeriesBand()); })
      ->Unit(ms);
  RegisterBenchmark("TransverseExactForward/ours", [](S& s) { OursForward(s, *tm, ExactBand()); })->Unit(ms);
  RegisterBenchmark("TransverseExactForward/geographiclib", [](S& s) {
    const GeographicLib::TransverseMercatorExact exact(kA, 1 / 298.257223563, 0.9996);
    for (auto _ : s) {
      double sum = 0, x, y;
      for (const SphericalCycle& p : ExactBand()) {
        exact.Forward(0, p.phi / kDeg, p.lambda / kDeg, x, y);
        sum += x;
      }
      benchmark::DoNotOptimize(sum);
    }
  })->Unit(ms);
  RegisterBenchmark("TransverseExactInverse/ours", [](S& s) { OursInverse(s, *tm, ExactBand()); })->Unit(ms);
  RegisterBenchmark("TransverseExactInverse/geographiclib", [](S& s) {
    const GeographicLib::TransverseMercatorExact exact(kA, 1 / 298.257223563, 0.9996);
    std::vector<std::pair<double, double>> images;
    for (const SphericalCycle& p : ExactBand()) {
      double x, y;
      exact.Forward(0, p.phi / kDeg, p.lambda / kDeg, x, y);
      images.emplace_back(x, y);
    }
    for (auto _ : s) {
      double sum = 0, phi, lambda;
      for (const auto& [x, y] : images) {
        exact.Reverse(0, x, y, phi, lambda);
        sum += phi;
      }
      benchmark::DoNotOptimize(sum);
    }
  })->Unit(ms);
  RegisterBenchmark("HotineForward/ours", [](S& s) { OursForward(s, *hotine, SeriesBand()); })->Unit(ms);
  RegisterBenchmark("HotineForward/proj", [](S& s) {
    ProjPass(s, "+proj=omerc +lat_0=45 +lonc=10 +alpha=30 +k_0=0.9996 +ellps=WGS84 +no_rot", PJ_FWD, SeriesBand());
  })->Unit(ms);
}

const int kRegistered = (Register(), 0);

}  // namespace
