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
// Radians per degree: dividing by it turns the points' radians into the degrees GeographicLib
// takes, so pi / 6 gives 30.
constexpr double kDeg = M_PI / 180;
// The WGS84 equatorial radius in metres. With the flattening 1 / 298.257223563 it gives
// GeographicLib the ellipsoid that +ellps=WGS84 gives PROJ.
constexpr double kA = 6378137.0;

// The array's single entry is the scale factor, which Make hands to the projection's constructor.
std::shared_ptr<ProjectionParameterArray> Scale(double k0) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Scale factor along central meridian"), k0,
                                                             std::make_shared<MercatorNominalScale>()),
                        true, true);
  return parameters;
}

template <class T>
std::shared_ptr<IProjection> Make(const Datum& datum, const ProjectionCenter& centre, double k0 = 1) {
  // Constructs the class directly, without looking it up by name, so Register can build its
  // projections during static initialization; Named, which needs the registry, has to wait until a
  // benchmark runs.
  return std::make_shared<T>(std::make_shared<Datum>(datum), centre, centre, Scale(k0), ProjectionTraitsSet());
}

const ProjectionCenter kZero(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));

using bench::OursForward;
using bench::OursInverse;
using bench::ProjPass;
using bench::RegisterPair;

const std::vector<SphericalCycle>& Global() {
  // Latitudes stop at 80 degrees because Mercator's northing grows without bound towards the
  // poles.
  static const auto points = bench::Points(kCount, -80, 80, -180, 180);
  return points;
}
const std::vector<SphericalCycle>& SeriesBand() {
  // Within 30 degrees of the transverse rows' central meridian, 0. The Hotine rows use the same
  // points around a centre at 10E, so there the longitude difference reaches 40 degrees.
  static const auto points = bench::Points(kCount, -80, 80, -30, 30);
  return points;
}
const std::vector<SphericalCycle>& ExactBand() {
  // Longitudes 72 to 88 degrees from tm's central meridian, far outside SeriesBand, so the same tm
  // object is timed in a different range.
  static const auto points = bench::Points(kCount, -20, 20, 72, 88);
  return points;
}

void Register() {
  const Datum sphere = DefaultSphericalDatum(), wgs84 = DefaultEllipsoidalDatum();
  // Static, so that the lambdas below can return these without a capture and the objects outlive
  // this function; the benchmarks run after it has returned.
  static const auto merc = Make<MercatorEquatorial>(sphere, kZero);
  static const auto mercE = Make<MercatorEllipsoidal>(wgs84, kZero);
  // A quarter turn of the centre's angle makes the central line a meridian instead of the equator.
  const ProjectionCenter transverse(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(M_PI / 2));
  static const auto tm = Make<MercatorTransverseEllipsoidal>(wgs84, transverse, 0.9996);
  // The angle of -60 degrees corresponds to +alpha=30 in the PROJ strings below: PROJ counts
  // azimuth from north, and 90 - 60 = 30. Both sides must change together, as must the centre 45N
  // 10E and the scale 0.9996.
  const ProjectionCenter oblique(vrm::DegreesLatitude(45), vrm::DegreesLongitude(10), vrm::Degrees(-60));
  static const auto hotine = Make<MercatorHotine>(wgs84, oblique, 0.9996);
  const auto ms = benchmark::kMillisecond;
  using benchmark::RegisterBenchmark;
  using S = benchmark::State;
  RegisterPair("MercatorSphereForward", [] { return merc; }, "+proj=merc +R=1", Global, PJ_FWD);
  RegisterPair("MercatorSphereInverse", [] { return merc; }, "+proj=merc +R=1", Global, PJ_INV);
  RegisterPair("MercatorEllipsoidForward", [] { return mercE; }, "+proj=merc +ellps=WGS84", Global, PJ_FWD);
  RegisterPair("MercatorEllipsoidInverse", [] { return mercE; }, "+proj=merc +ellps=WGS84", Global, PJ_INV);
  const char* tmProj = "+proj=tmerc +k_0=0.9996 +ellps=WGS84";
  RegisterPair("TransverseSeriesForward", [] { return tm; }, tmProj, SeriesBand, PJ_FWD);
  RegisterPair("TransverseSeriesInverse", [] { return tm; }, tmProj, SeriesBand, PJ_INV);
  // The reference here is GeographicLib, so the two rows are registered by hand rather than
  // through RegisterPair, which takes a PROJ string.
  RegisterBenchmark("TransverseExactForward/ours", [](S& s) { OursForward(s, *tm, ExactBand()); })->Unit(ms);
  RegisterBenchmark("TransverseExactForward/geographiclib", [](S& s) {
    // Built ahead of the loop, so its setup is not timed; the central meridian, 0, is passed with
    // each call instead.
    const GeographicLib::TransverseMercatorExact exact(kA, 1 / 298.257223563, 0.9996);
    for (auto _ : s) {
      double sum = 0, x, y;
      for (const SphericalCycle& p : ExactBand()) {
        exact.Forward(0, p.phi / kDeg, p.lambda / kDeg, x, y);
        sum += x;
      }
      // Using the sum keeps the compiler from dropping the calls as dead code.
      benchmark::DoNotOptimize(sum);
    }
  })->Unit(ms);
  RegisterBenchmark("TransverseExactInverse/ours", [](S& s) { OursInverse(s, *tm, ExactBand()); })->Unit(ms);
  RegisterBenchmark("TransverseExactInverse/geographiclib", [](S& s) {
    const GeographicLib::TransverseMercatorExact exact(kA, 1 / 298.257223563, 0.9996);
    // The images are computed before the timed loop, so only Reverse is measured.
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
  RegisterPair("HotineForward", [] { return hotine; },
               "+proj=omerc +lat_0=45 +lonc=10 +alpha=30 +k_0=0.9996 +ellps=WGS84 +no_rot", SeriesBand, PJ_FWD);
  RegisterPair("HotineInverse", [] { return hotine; },
               "+proj=omerc +lat_0=45 +lonc=10 +alpha=30 +k_0=0.9996 +ellps=WGS84 +no_rot", SeriesBand, PJ_INV);
}

// The registered projection of that name, at its default centre and parameters.
std::shared_ptr<IProjection> Named(const char* name, std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  const auto factory = GetProjectionByName(UTF8String(name))->DefaultAspect();
  const ProjectionCenter centre = factory->DefaultCenter();
  // Null parameters select the factory's defaults; the datum is the ellipsoidal one in either
  // case.
  return factory->New(std::make_shared<Datum>(DefaultEllipsoidalDatum()), centre, centre,
                      parameters ? parameters : factory->GetDefaultParameters());
}

// A million points each: one UTM zone (33, both hemispheres), the web map's band, the globe.
constexpr size_t kMillion = 1000000;
const std::vector<SphericalCycle>& ZoneBand() {
  // Zone 33 spans 12E to 18E, and UTM is defined from 80S to 84N.
  static const auto points = bench::Points(kMillion, -80, 84, 12, 18);
  return points;
}
const std::vector<SphericalCycle>& WebBand() {
  // The square web map ends near 85.05 degrees, so 85 stays just inside it.
  static const auto points = bench::Points(kMillion, -85, 85, -180, 180);
  return points;
}
const std::vector<SphericalCycle>& Globe() {
  static const auto points = bench::Points(kMillion, -80, 80, -180, 180);
  return points;
}

// The time per point as a counter (the rows without a reference).
void PerPoint(benchmark::State& state, size_t points) {
  // The rate flag multiplies the count by the iterations and divides by the time, and the invert
  // flag turns points per second into seconds per point: 10 passes over 1,000,000 points in 1 s
  // give 10,000,000 per second, shown as 100 ns.
  state.counters["per_point"] = benchmark::Counter(double(points), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

// Made on first use: the registry is built after every static registration.
std::shared_ptr<IProjection> Utm() {
  static const auto utm = [] {
    auto zone = std::make_shared<ProjectionParameterArray>();
    zone->push_back(std::make_shared<StringParameterValue>(UTF8String("UTM Zone"), UTF8String("33N"),
                                                           std::make_shared<MercatorZoneFilter>()),
                    true, true);
    return Named("UTM", zone);
  }();
  return utm;
}
std::shared_ptr<IProjection> Web() {
  static const auto web = Named("Web maps Mercator");
  return web;
}

void RegisterZonesAndWholeEllipsoid() {
  const auto ms = benchmark::kMillisecond;
  using benchmark::RegisterBenchmark;
  using S = benchmark::State;
  RegisterPair("UTMForward", Utm, "+proj=utm +zone=33 +ellps=WGS84", ZoneBand, PJ_FWD);
  RegisterPair("UTMInverse", Utm, "+proj=utm +zone=33 +ellps=WGS84", ZoneBand, PJ_INV);
  RegisterPair("WebmapsForward", Web, "+proj=webmerc +datum=WGS84", WebBand, PJ_FWD);
  RegisterPair("WebmapsInverse", Web, "+proj=webmerc +datum=WGS84", WebBand, PJ_INV);
  const std::pair<const char*, const char*> whole[] = {{"Wallis1", "complex latitude plane"},
                                                       {"Wallis2", "Wallis 2 transverse Mercator"},
                                                       {"Thompson", "Thompson transverse Mercator"}};
  for (const auto& [row, name] : whole) {
    // The init capture copies the pointer, which stays valid after the array is gone because it
    // points to a string literal. The static map is shared by all copies of this lambda, so a
    // row's forward and inverse use one projection, made on the first call, before the pass
    // starts.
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

// The comma expression runs both registrations while the static is initialized; its value, 0, has
// no use of its own.
const int kRegistered = (Register(), RegisterZonesAndWholeEllipsoid(), 0);

}  // namespace
