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
const Row kRows[] = {{"EckertIV", "+proj=eck4 +R=1", true},          {"EckertVI", "+proj=eck6 +R=1", false},
                     {"KavrayskiyVII", "+proj=kav7 +R=1", false},    {"EqualEarth", "+proj=eqearth +R=1", true},
                     {"ToblerMercator", "+proj=tobmerc +R=1", true}, {"HEALPix", "+proj=healpix +R=1", false}};

// Made on first use, not while the program starts.
const IProjection& Ours(size_t row) {
  static const std::shared_ptr<IProjection> ours[] = {New<EckertIVDescriptor>(),       New<EckertVIDescriptor>(),
                                                      New<KavrayskiyVIIDescriptor>(),  New<EqualEarthDescriptor>(),
                                                      New<ToblerMercatorDescriptor>(), New<HEALPixDescriptor>()};
  return *ours[row];
}

// Ours and PROJ's pass in one direction, as two rows.
void RegisterPair(const std::string& name, size_t row, const char* proj, bool inverse) {
  using S = benchmark::State;
  const std::string stem = name + (inverse ? "Inverse" : "Forward");
  benchmark::RegisterBenchmark((stem + "/ours").c_str(), [row, inverse](S& s) {
    inverse ? bench::OursInverse(s, Ours(row), Global()) : bench::OursForward(s, Ours(row), Global());
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((stem + "/proj").c_str(), [proj, inverse](S& s) {
    bench::ProjPass(s, proj, inverse ? PJ_INV : PJ_FWD, Global());
  })->Unit(benchmark::kMillisecond);
}

void Register() {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    RegisterPair(kRows[i].name, i, kRows[i].proj, false);
    if (kRows[i].inverse) RegisterPair(kRows[i].name, i, kRows[i].proj, true);
  }
}

const int kRegistered = (Register(), 0);

}  // namespace
