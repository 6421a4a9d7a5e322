// Forward Putniṇš P2 and P6, Craster parabolic, Collignon, loximuthal and Nell
// against PROJ (+R=1) on the same points.
#include <benchmark/benchmark.h>

#include <memory>

#include "ProjectionPasses.h"
#include "PseudocylindricsPutnins.h"

namespace {

constexpr size_t kCount = 1000000;

const std::vector<SphericalCycle>& In() {
  static const std::vector<SphericalCycle> points = bench::Points(kCount, -90, 90, -180, 180);
  return points;
}

template <class D>
void Ours(benchmark::State& state) {
  const D d;
  const ProjectionFactoryPtr f = d.DefaultAspect();
  const auto p = f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(),
                        f->DefaultCenter(), f->GetDefaultParameters());
  bench::OursForward(state, *p, In());
}

void Proj(benchmark::State& state, const char* definition) { bench::ProjPass(state, definition, PJ_FWD, In()); }

}  // namespace

#define VRM_PUTNINS_ROWS(Name_, Descriptor_, Definition_)                                       \
  BENCHMARK(Ours<Descriptor_>)->Name(#Name_ "/ours")->Unit(benchmark::kMillisecond);            \
  BENCHMARK_CAPTURE(Proj, Name_, Definition_)->Name(#Name_ "/proj")->Unit(benchmark::kMillisecond)

VRM_PUTNINS_ROWS(PutninsP2Forward, PutninsP2Descriptor, "+proj=putp2 +R=1");
VRM_PUTNINS_ROWS(CrasterForward, CrasterParabolicDescriptor, "+proj=crast +R=1");
VRM_PUTNINS_ROWS(CollignonForward, CollignonDescriptor, "+proj=collg +R=1");
VRM_PUTNINS_ROWS(LoximuthalForward, LoximuthalDescriptor, "+proj=loxim +R=1 +lat_1=30");
VRM_PUTNINS_ROWS(NellForward, NellDescriptor, "+proj=nell +R=1");
VRM_PUTNINS_ROWS(PutninsP6Forward, PutninsP6Descriptor, "+proj=putp6 +R=1");
