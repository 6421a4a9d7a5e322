// Eckert IV and VI, Kavrayskiy VII, Equal Earth, Tobler-Mercator and HEALPix against
// PROJ (+R=1) on the same points: forward, and the inverse of Eckert IV, Equal Earth
// and Tobler-Mercator.
#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ProjectionPasses.h"
#include "PseudocylindricsEckert.h"

namespace {

const std::vector<SphericalCycle>& Global() {
  static const auto points = bench::Points(1000000, -85, 85, -179, 179);
  return points;
}

template <class D>
std::shared_ptr<IProjection> New() {
  const D d;
  const ProjectionFactoryPtr f = d.DefaultAspect();
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                f->GetDefaultParameters());
}

struct Row {
  const char* name;
  const char* proj;
  bool inverse;
};
const Row kRows[] = {{"EckertIV", "+proj=eck4 +R=1", true},      {"EckertVI", "+proj=eck6 +R=1", false},
                     {"KavrayskiyVII", "+proj=kav7 +R=1", false}, {"EqualEarth", "+proj=eqearth +R=1", true},
                     {"ToblerMercator", "+proj=tobmerc +R=1", true}, {"HEALPix", "+proj=healpix +R=1", false}};

// Made on first use, not while the program starts.
const IProjection& Ours(size_t row) {
  static const std::shared_ptr<IProjection> ours[] = {
      New<EckertIVDescriptor>(),       New<EckertVIDescriptor>(),       New<KavrayskiyVIIDescriptor>(),
      New<EqualEarthDescriptor>(),     New<ToblerMercatorDescriptor>(), New<HEALPixDescriptor>()};
  return *ours[row];
}

void Register() {
  using S = benchmark::State;
  const auto ms = benchmark::kMillisecond;
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const std::string name(kRows[i].name);
    const char* proj = kRows[i].proj;
    benchmark::RegisterBenchmark((name + "Forward/ours").c_str(),
                                 [i](S& s) { bench::OursForward(s, Ours(i), Global()); })
        ->Unit(ms);
    benchmark::RegisterBenchmark((name + "Forward/proj").c_str(),
                                 [proj](S& s) { bench::ProjPass(s, proj, PJ_FWD, Global()); })
        ->Unit(ms);
    if (!kRows[i].inverse) continue;
    benchmark::RegisterBenchmark((name + "Inverse/ours").c_str(),
                                 [i](S& s) { bench::OursInverse(s, Ours(i), Global()); })
        ->Unit(ms);
    benchmark::RegisterBenchmark((name + "Inverse/proj").c_str(),
                                 [proj](S& s) { bench::ProjPass(s, proj, PJ_INV, Global()); })
        ->Unit(ms);
  }
}

const int kRegistered = (Register(), 0);

}  // namespace
