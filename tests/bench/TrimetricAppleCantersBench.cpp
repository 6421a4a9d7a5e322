// Forward on 10^6 points: Chamberlin trimetric within the outline's radius of its
// centre against PROJ's chamb with the default anchors; the apple over the sphere and
// Canters EU over its box, which PROJ does not have, for information.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Apple.h"
#include "Canters.h"
#include "ChamberlinTrimetric.h"
#include "ProjectionPasses.h"

namespace {

std::shared_ptr<IProjection> Chamberlin() { return bench::OnSphere<ChamberlinTrimetricDescriptor>(); }

const std::vector<SphericalCycle>& WithinOutline() {
  static const std::vector<SphericalCycle> points = [] {
    const auto p = Chamberlin();
    const ChamberlinTrimetric& c = dynamic_cast<const ChamberlinTrimetric&>(*p);
    return bench::Points(1000000, -90, 90, -180, 180, [&](const SphericalCycle& s) {
      return Distance(c.Centre(), s, Moduli(0, 1)) <= c.OutlineRadius();
    });
  }();
  return points;
}

const std::vector<SphericalCycle>& Sphere() {
  static const std::vector<SphericalCycle> points = bench::UniformOnSphere(1000000);
  return points;
}

const std::vector<SphericalCycle>& Box() {
  static const std::vector<SphericalCycle> points = bench::Points(1000000, 20, 80, -40, 90);
  return points;
}

void Register() {
  bench::RegisterPair("ChamberlinTrimetricForward", Chamberlin,
                      "+proj=chamb +lat_1=24.41666666666667 +lon_1=-19.05 +lat_2=24.14666666666667 +lon_2=59.05 "
                      "+lat_3=-35 +lon_3=20 +R=1",
                      WithinOutline, PJ_FWD);
  benchmark::RegisterBenchmark("AppleForward/ours", [](benchmark::State& s) {
    bench::OursForward(s, *bench::OnSphere<AppleDescriptor>(), Sphere());
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CantersEUForward/ours", [](benchmark::State& s) {
    bench::OursForward(s, *bench::OnSphere<CantersDescriptor>(), Box());
  })->Unit(benchmark::kMillisecond);
}

const int kRegistered = (Register(), 0);

}  // namespace
