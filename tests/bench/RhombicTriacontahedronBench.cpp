// The rhombic triacontahedron maps on 10^6 points uniform on the sphere: both forwards
// against PROJ's isea (another equal-area polyhedral map), and both inverses, which
// PROJ's isea lacks, for information.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ProjectionPasses.h"
#include "RhombicTriacontahedron.h"

namespace {

const std::vector<SphericalCycle>& Points() {
  static const std::vector<SphericalCycle> points = bench::UniformOnSphere(1000000);
  return points;
}

std::shared_ptr<IProjection> Make(const IProjectionDescriptor& d) {
  const ProjectionFactoryPtr f = d.DefaultAspect();
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                f->GetDefaultParameters());
}

std::shared_ptr<IProjection> MakeRTDGGS() { return Make(*GetRTDGGS()); }
std::shared_ptr<IProjection> MakeSnyder() { return Make(*GetSnyderRhombicTriacontahedron()); }

void Register() {
  bench::RegisterPair("Experimental/RTDGGS/Forward", MakeRTDGGS, "+proj=isea +R=1", Points, PJ_FWD);
  bench::RegisterPair("Experimental/SnyderRT/Forward", MakeSnyder, "+proj=isea +R=1", Points, PJ_FWD);
  benchmark::RegisterBenchmark("Experimental/RTDGGS/Inverse/ours", [](benchmark::State& s) {
    bench::OursInverse(s, *MakeRTDGGS(), Points());
  })->Unit(benchmark::kMillisecond);
  // The numerical inverse is slow: a tenth of the points.
  benchmark::RegisterBenchmark("Experimental/SnyderRT/Inverse/ours", [](benchmark::State& s) {
    static const std::vector<SphericalCycle> some(Points().begin(), Points().begin() + 100000);
    bench::OursInverse(s, *MakeSnyder(), some);
  })->Unit(benchmark::kMillisecond);
}

const int kRegistered = (Register(), 0);

}  // namespace
