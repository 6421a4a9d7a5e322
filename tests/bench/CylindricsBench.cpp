// The cylindrics against PROJ on the same points: plate carrée and the equidistant
// cylindric against eqc, the cylindric equal-area against cea, Miller against mill,
// Gall stereographic against gall, Patterson and the central cylindric; forward, and
// inverse where ours is in closed form.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Cylindrics.h"
#include "ProjectionParameters.h"
#include "ProjectionPasses.h"

namespace {

constexpr size_t kCount = 1000000;
const ProjectionCenter kCentre(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));

struct Points {
  std::vector<SphericalCycle> geographic;
  Points() {
    uint64_t state = 20261219;
    const auto uniform = [&state] {
      uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      return double((z ^ (z >> 31)) >> 11) * 0x1p-53;
    };
    geographic.reserve(kCount);
    for (size_t i = 0; i < kCount; ++i)
      geographic.emplace_back(std::asin(2 * uniform() - 1), vrm::pi * (2 * uniform() - 1));
  }
};
const Points& In() {
  static const Points points;
  return points;
}

std::shared_ptr<const ProjectionParameterArray> Parallel(double degrees) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(
      std::make_shared<LatitudeParameterValue>(UTF8String("Standard parallel"), vrm::Degrees(degrees)), true, true);
  return parameters;
}

struct Case {
  std::shared_ptr<IProjection> ours;
  std::string proj;
};
Case Make(int which) {
  const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  const auto wgs = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  const auto none = std::make_shared<const ProjectionParameterArray>();
  switch (which) {
    case 0:
      return {std::make_shared<PlateCarreeEquatorial>(sphere, kCentre, kCentre, none, ProjectionTraitsSet()),
              "+proj=eqc +R=1"};
    case 1:
      return {std::make_shared<PlateCarreeEllipsoidalEquatorial>(wgs, kCentre, kCentre, none, ProjectionTraitsSet()),
              "+proj=eqc +a=1 +rf=298.257223563"};
    case 2:
      return {
          std::make_shared<EquirectangularEquatorial>(sphere, kCentre, kCentre, Parallel(30), ProjectionTraitsSet()),
          "+proj=eqc +R=1 +lat_ts=30"};
    case 3:
      return {std::make_shared<EqualAreaEquatorial>(sphere, kCentre, kCentre, Parallel(30), ProjectionTraitsSet()),
              "+proj=cea +R=1 +lat_ts=30"};
    case 4:
      return {std::make_shared<EqualAreaEllipsoidal>(wgs, kCentre, kCentre, Parallel(30), ProjectionTraitsSet()),
              "+proj=cea +a=1 +rf=298.257223563 +lat_ts=30"};
    case 5:
      return {std::make_shared<MillerEquatorial>(sphere, kCentre, kCentre, none, ProjectionTraitsSet()),
              "+proj=mill +R=1"};
    case 6:
      return {std::make_shared<GallStereographicEquatorial>(sphere, kCentre, kCentre, none, ProjectionTraitsSet()),
              "+proj=gall +R=1"};
    case 7:
      return {std::make_shared<PattersonEquatorial>(sphere, kCentre, kCentre, none, ProjectionTraitsSet()),
              "+proj=patterson +R=1"};
    default:
      return {std::make_shared<CentralEquatorial>(sphere, kCentre, kCentre, none, ProjectionTraitsSet()),
              "+proj=cc +R=1"};
  }
}

void Ours(benchmark::State& state, int which, bool inverse) {
  const Case c = Make(which);
  if (inverse)
    bench::OursInverse(state, *c.ours, In().geographic);
  else
    bench::OursForward(state, *c.ours, In().geographic);
}

void Proj(benchmark::State& state, int which, bool inverse) {
  bench::ProjPass(state, Make(which).proj.c_str(), inverse ? PJ_INV : PJ_FWD, In().geographic);
}

}  // namespace

#define VRM_FORWARD_ROWS(Name_, Which_)                                                                               \
  BENCHMARK_CAPTURE(Ours, Name_##Forward, Which_, false)->Name(#Name_ "Forward/ours")->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(Proj, Name_##Forward, Which_, false)->Name(#Name_ "Forward/proj")->Unit(benchmark::kMillisecond)

#define VRM_FORWARD_INVERSE_ROWS(Name_, Which_)                                                                      \
  VRM_FORWARD_ROWS(Name_, Which_);                                                                                   \
  BENCHMARK_CAPTURE(Ours, Name_##Inverse, Which_, true)->Name(#Name_ "Inverse/ours")->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(Proj, Name_##Inverse, Which_, true)->Name(#Name_ "Inverse/proj")->Unit(benchmark::kMillisecond)

VRM_FORWARD_INVERSE_ROWS(SphericalPlateCarree, 0);
VRM_FORWARD_INVERSE_ROWS(EllipsoidalPlateCarree, 1);
VRM_FORWARD_INVERSE_ROWS(EquidistantCylindric, 2);
VRM_FORWARD_INVERSE_ROWS(SphericalEqualArea, 3);
VRM_FORWARD_ROWS(EllipsoidalEqualArea, 4);
VRM_FORWARD_INVERSE_ROWS(Miller, 5);
VRM_FORWARD_INVERSE_ROWS(GallStereographic, 6);
VRM_FORWARD_ROWS(Patterson, 7);
VRM_FORWARD_ROWS(CentralCylindric, 8);

// Cassini-Soldner against GeographicLib's exact CassiniSoldner (x = -northing, y = easting).
#include <GeographicLib/CassiniSoldner.hpp>

namespace {

// The near side: GeographicLib's Reverse stays within it.
const std::vector<SphericalCycle>& NearSide() {
  static const std::vector<SphericalCycle> points = [] {
    std::vector<SphericalCycle> near;
    for (const SphericalCycle& p : In().geographic)
      if (std::fabs(p.lambda) < vrm::piHalf && std::fabs(p.phi) < 1.5) near.push_back(p);
    return near;
  }();
  return points;
}

void CassiniOurs(benchmark::State& state, bool inverse) {
  const auto wgs = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  const PlateCarreeCassini ours(wgs, kCentre, kCentre, std::make_shared<const ProjectionParameterArray>(),
                                ProjectionTraitsSet());
  std::vector<Vector2> planar;
  for (const SphericalCycle& p : NearSide()) planar.push_back(ours(p));
  for (auto _ : state) {
    double sum = 0;
    if (inverse) {
      for (const Vector2& v : planar) sum += ours(v).phi;
    } else {
      for (const SphericalCycle& p : NearSide()) sum += ours(p).x;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void CassiniGeographicLib(benchmark::State& state, bool inverse) {
  const GeographicLib::CassiniSoldner ref(0, 0, GeographicLib::Geodesic(1, 1 / 298.257223563));
  std::vector<std::pair<double, double>> planar;
  for (const SphericalCycle& p : NearSide()) {
    double east, north;
    ref.Forward(p.phi / vrm::toRadians, p.lambda / vrm::toRadians, east, north);
    planar.emplace_back(east, north);
  }
  for (auto _ : state) {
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

BENCHMARK_CAPTURE(CassiniOurs, f, false)->Name("CassiniSoldnerForward/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CassiniGeographicLib, f, false)
    ->Name("CassiniSoldnerForward/geographiclib")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CassiniOurs, i, true)->Name("CassiniSoldnerInverse/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CassiniGeographicLib, i, true)
    ->Name("CassiniSoldnerInverse/geographiclib")
    ->Unit(benchmark::kMillisecond);
