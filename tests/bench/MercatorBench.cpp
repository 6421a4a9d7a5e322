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
#include "ProjectionRows.h"

namespace {

constexpr size_t kCount = 200000;
constexpr double kDeg = M_PI / 180;
constexpr double kA = 6378137.0;

// Points (radians) with latitude in [lo, hi] degrees and longitude in [west, east] degrees.
std::vector<SphericalCycle> Points(double lo, double hi, double west, double east) {
  return bench::Points(kCount, lo, hi, west, east);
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

using bench::OursForward;
using bench::OursInverse;
using bench::ProjPass;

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
