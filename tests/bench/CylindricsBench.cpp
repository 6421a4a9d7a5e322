// The cylindrics against PROJ on the same points: plate carrée and the equidistant
// cylindric against eqc, the cylindric equal-area against cea, Miller against mill,
// Gall stereographic against gall, Patterson and the central cylindric; forward, and
// inverse where ours is in closed form or started from one.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Cylindrics.h"
#include "ProjectionParameters.h"
#include "ProjectionPasses.h"

namespace {

constexpr size_t kCount = 1000000;
// Passed for both centre arguments, matching the PROJ strings below, which leave the origin at its
// default of 0, and the (0, 0) origin given to GeographicLib.
const ProjectionCenter kCentre(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));

const std::vector<SphericalCycle>& In() {
  // Generated once, on first use. NearSide filters this same set, so the Cassini rows work on a
  // subset of the points of the other rows.
  static const std::vector<SphericalCycle> points = bench::UniformOnSphere(kCount);
  return points;
}

// Makes a one-entry parameter array. The array is filled through a mutable pointer and handed out
// as const, so projections can't alter it. Parallel(30) is the counterpart of +lat_ts=30.
std::shared_ptr<const ProjectionParameterArray> Parallel(double degrees) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(
      std::make_shared<LatitudeParameterValue>(UTF8String("Standard parallel"), vrm::Degrees(degrees)), true, true);
  return parameters;
}

// The argument is a position in the rows table of Register, so the cases and the table must keep
// the same order. For example, 4 builds EqualAreaEllipsoidal here and is named
// EllipsoidalEqualArea there, with +rf in its PROJ string.
std::shared_ptr<IProjection> Make(int which) {
  const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  // Used by cases 1 and 4, the two whose PROJ strings define an ellipsoid; the others take the
  // sphere.
  const auto wgs = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  const auto none = std::make_shared<const ProjectionParameterArray>();
  switch (which) {
    case 0:
      return std::make_shared<PlateCarreeEquatorial>(sphere, kCentre, kCentre, none, ProjectionTraitsSet());
    case 1:
      return std::make_shared<PlateCarreeEllipsoidalEquatorial>(wgs, kCentre, kCentre, none, ProjectionTraitsSet());
    case 2:
      return std::make_shared<EquirectangularEquatorial>(sphere, kCentre, kCentre, Parallel(30), ProjectionTraitsSet());
    case 3:
      return std::make_shared<EqualAreaEquatorial>(sphere, kCentre, kCentre, Parallel(30), ProjectionTraitsSet());
    case 4:
      return std::make_shared<EqualAreaEllipsoidal>(wgs, kCentre, kCentre, Parallel(30), ProjectionTraitsSet());
    case 5:
      return std::make_shared<MillerEquatorial>(sphere, kCentre, kCentre, none, ProjectionTraitsSet());
    case 6:
      return std::make_shared<GallStereographicEquatorial>(sphere, kCentre, kCentre, none, ProjectionTraitsSet());
    case 7:
      return std::make_shared<PattersonEquatorial>(sphere, kCentre, kCentre, none, ProjectionTraitsSet());
    // Takes index 8 and anything above it, so a row added to the table needs its own case before
    // this one.
    default:
      return std::make_shared<CentralEquatorial>(sphere, kCentre, kCentre, none, ProjectionTraitsSet());
  }
}

// Each entry gives a forward pair, and an inverse pair if its flag is set: nine entries yield nine
// forward and eight inverse pairs, the central cylindric having none.
void Register() {
  const struct {
    const char* name;
    const char* proj;
    bool inverse;  // ours is in closed form or started from one
  } rows[] = {{"SphericalPlateCarree", "+proj=eqc +R=1", true},
              {"EllipsoidalPlateCarree", "+proj=eqc +a=1 +rf=298.257223563", true},
              {"EquidistantCylindric", "+proj=eqc +R=1 +lat_ts=30", true},
              {"SphericalEqualArea", "+proj=cea +R=1 +lat_ts=30", true},
              {"EllipsoidalEqualArea", "+proj=cea +a=1 +rf=298.257223563 +lat_ts=30", true},
              {"Miller", "+proj=mill +R=1", true},
              {"GallStereographic", "+proj=gall +R=1", true},
              {"Patterson", "+proj=patterson +R=1", true},
              {"CentralCylindric", "+proj=cc +R=1", false}};
  for (int which = 0; which < int(std::size(rows)); ++which) {
    const std::string name(rows[which].name);
    // Captures the index by value, since the loop variable changes and then disappears while the
    // factory may be kept. No projection is built until the factory is called.
    const auto ours = [which] { return Make(which); };
    bench::RegisterPair(name + "Forward", ours, rows[which].proj, In, PJ_FWD);
    if (rows[which].inverse) bench::RegisterPair(name + "Inverse", ours, rows[which].proj, In, PJ_INV);
  }
}

// Registers the pairs during static initialisation. kCentre is defined above and so is initialised
// already.
const int kRegistered = (Register(), 0);

}  // namespace

// Cassini-Soldner against GeographicLib's exact CassiniSoldner (x = -northing, y = easting).
#include <GeographicLib/CassiniSoldner.hpp>

namespace {

// The near side: GeographicLib's Reverse stays within it.
const std::vector<SphericalCycle>& NearSide() {
  // The lambda fills the vector once and the static keeps it. The limit of 1.5 radians is about
  // 85.9°, so the latitude test removes only small caps at the poles, while the longitude test
  // drops about half of a uniform set.
  static const std::vector<SphericalCycle> points = [] {
    std::vector<SphericalCycle> near;
    for (const SphericalCycle& p : In())
      if (std::fabs(p.lambda) < vrm::piHalf && std::fabs(p.phi) < 1.5) near.push_back(p);
    return near;
  }();
  return points;
}

void CassiniOurs(benchmark::State& state, bool inverse) {
  // The projection is constructed before the helper gets the benchmark state, so setting it up
  // stays apart from the passes over the points.
  const auto wgs = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  const PlateCarreeCassini ours(wgs, kCentre, kCentre, std::make_shared<const ProjectionParameterArray>(),
                                ProjectionTraitsSet());
  (inverse ? bench::OursInverse : bench::OursForward)(state, ours, NearSide());
}

void CassiniGeographicLib(benchmark::State& state, bool inverse) {
  // An equatorial radius of 1 gives lengths in the same unit as the other ellipsoidal rows here.
  // The flattening is passed as 1 / rf, where PROJ takes rf itself.
  const GeographicLib::CassiniSoldner ref(0, 0, GeographicLib::Geodesic(1, 1 / 298.257223563));
  // Planar inputs for Reverse, prepared ahead of the timed loop so that the inverse row doesn't
  // pay for the forward calls.
  std::vector<std::pair<double, double>> planar;
  for (const SphericalCycle& p : NearSide()) {
    double east, north;
    // GeographicLib takes degrees, latitude first, while the points are in radians.
    ref.Forward(p.phi / vrm::toRadians, p.lambda / vrm::toRadians, east, north);
    planar.emplace_back(east, north);
  }
  for (auto _ : state) {
    // Adding up one output of each call and handing the sum to DoNotOptimize at the end keeps the
    // compiler from dropping the calls.
    double sum = 0;
    if (inverse) {
      for (const auto& v : planar) {
        double lat, lon;
        ref.Reverse(v.first, v.second, lat, lon);
        sum += lat;
      }
    } else {
      for (const SphericalCycle& p : NearSide()) {
        double east, north;
        ref.Forward(p.phi / vrm::toRadians, p.lambda / vrm::toRadians, east, north);
        sum += north;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

// The last macro argument is the inverse flag. Name replaces the generated name, so the two
// implementations of a direction share a prefix and differ after the slash.
BENCHMARK_CAPTURE(CassiniOurs, f, false)->Name("CassiniSoldnerForward/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CassiniGeographicLib, f, false)
    ->Name("CassiniSoldnerForward/geographiclib")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CassiniOurs, i, true)->Name("CassiniSoldnerInverse/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CassiniGeographicLib, i, true)
    ->Name("CassiniSoldnerInverse/geographiclib")
    ->Unit(benchmark::kMillisecond);
