// The Mercator family against PROJ (merc, tmerc, omerc, utm, webmerc) and GeographicLib's exact
// transverse Mercator, forward and inverse, on the same points; Wallis 1 and 2 and Thompson
// (no reference) in time per point.
#include <GeographicLib/TransverseMercatorExact.hpp>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Datum.h"
#include "Mercator.h"
#include "ProjectionManager.h"
#include "ProjectionPasses.h"

namespace {

constexpr size_t kCount = 200000;
constexpr double kDeg = M_PI / 180;
constexpr double kA = 6378137.0;

// Points (radians) with latitude in [lo, hi] degrees and longitude in [west, east] degrees.
std::vector<SphericalCycle> Points(double lo, double hi, double west, double east, size_t count = kCount) {
  return bench::Points(count, lo, hi, west, east);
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

// The registered projection of that name, at its default centre and parameters.
std::shared_ptr<IProjection> Named(const char* name, std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  const auto factory = GetProjectionByName(UTF8String(name))->DefaultAspect();
  const ProjectionCenter centre = factory->DefaultCenter();
  return factory->New(std::make_shared<Datum>(DefaultEllipsoidalDatum()), centre, centre,
                      parameters ? parameters : factory->GetDefaultParameters());
}

// A million points each: one UTM zone (33, both hemispheres), the web map's band, the globe.
constexpr size_t kMillion = 1000000;
const std::vector<SphericalCycle>& ZoneBand() {
  static const auto points = Points(-80, 84, 12, 18, kMillion);
  return points;
}
const std::vector<SphericalCycle>& WebBand() {
  static const auto points = Points(-85, 85, -180, 180, kMillion);
  return points;
}
const std::vector<SphericalCycle>& Globe() {
  static const auto points = Points(-80, 80, -180, 180, kMillion);
  return points;
}

// The time per point as a counter (the rows without a reference).
void PerPoint(benchmark::State& state, size_t points) {
  state.counters["per_point"] = benchmark::Counter(double(points), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

// Made on first use: the registry is built after every static registration.
const IProjection& Utm() {
  static const auto utm = [] {
    auto zone = std::make_shared<ProjectionParameterArray>();
    zone->push_back(std::make_shared<StringParameterValue>(UTF8String("UTM Zone"), UTF8String("33N"),
                                                           std::make_shared<MercatorZoneFilter>()),
                    true, true);
    return Named("UTM", zone);
  }();
  return *utm;
}
const IProjection& Web() {
  static const auto web = Named("Web maps Mercator");
  return *web;
}

void RegisterZonesAndWholeEllipsoid() {
  const auto ms = benchmark::kMillisecond;
  using benchmark::RegisterBenchmark;
  using S = benchmark::State;
  const char* utmProj = "+proj=utm +zone=33 +ellps=WGS84";
  RegisterBenchmark("UTMForward/ours", [](S& s) { OursForward(s, Utm(), ZoneBand()); })->Unit(ms);
  RegisterBenchmark("UTMForward/proj", [=](S& s) { ProjPass(s, utmProj, PJ_FWD, ZoneBand()); })->Unit(ms);
  RegisterBenchmark("UTMInverse/ours", [](S& s) { OursInverse(s, Utm(), ZoneBand()); })->Unit(ms);
  RegisterBenchmark("UTMInverse/proj", [=](S& s) { ProjPass(s, utmProj, PJ_INV, ZoneBand()); })->Unit(ms);
  const char* webProj = "+proj=webmerc +datum=WGS84";
  RegisterBenchmark("WebmapsForward/ours", [](S& s) { OursForward(s, Web(), WebBand()); })->Unit(ms);
  RegisterBenchmark("WebmapsForward/proj", [=](S& s) { ProjPass(s, webProj, PJ_FWD, WebBand()); })->Unit(ms);
  RegisterBenchmark("WebmapsInverse/ours", [](S& s) { OursInverse(s, Web(), WebBand()); })->Unit(ms);
  RegisterBenchmark("WebmapsInverse/proj", [=](S& s) { ProjPass(s, webProj, PJ_INV, WebBand()); })->Unit(ms);
  const std::pair<const char*, const char*> whole[] = {{"Wallis1", "complex latitude plane"},
                                                       {"Wallis2", "Wallis 2 transverse Mercator"},
                                                       {"Thompson", "Thompson transverse Mercator"}};
  for (const auto& [row, name] : whole) {
    const auto projection = [name = name]() -> const IProjection& {
      static std::map<std::string, std::shared_ptr<IProjection>> made;
      auto& p = made[name];
      if (!p) p = Named(name);
      return *p;
    };
    RegisterBenchmark((std::string(row) + "Forward/ours").c_str(), [projection](S& s) {
      OursForward(s, projection(), Globe());
      PerPoint(s, Globe().size());
    })->Unit(ms);
    RegisterBenchmark((std::string(row) + "Inverse/ours").c_str(), [projection](S& s) {
      OursInverse(s, projection(), Globe());
      PerPoint(s, Globe().size());
    })->Unit(ms);
  }
}

const int kRegistered = (Register(), RegisterZonesAndWholeEllipsoid(), 0);

}  // namespace
