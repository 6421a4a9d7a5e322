// Lenticular projections against PROJ (+R=1) on the same points: forward Aitoff,
// Hammer (W = 1/2 and 1/4), Winkel tripel, tri-optimal and Wagner VII; the Hammer,
// Aitoff and Winkel tripel inverses. For information, ours alone where PROJ has no
// such projection: the forwards of Dravec-Mollweide, Dravec 1995, Ginzburg 1966 and
// Gott equal-area elliptical, and the Dravec 1995 inverse.
#include <memory>
#include <string>
#include <vector>

#include "Lenticulars.h"
#include "ProjectionPasses.h"

namespace {

const std::vector<SphericalCycle>& Points() {
  static const std::vector<SphericalCycle> points = bench::UniformOnSphere(1000000);
  return points;
}

// "Hammer" with its curvature set to w.
std::shared_ptr<IProjection> Hammer(double w) {
  const HammerDescriptor d;
  const ProjectionFactoryPtr f = d.DefaultAspect();
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("W"), w), true, true);
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                parameters);
}

std::shared_ptr<IProjection> HammerHalf() { return Hammer(0.5); }
std::shared_ptr<IProjection> HammerQuarter() { return Hammer(0.25); }

// "Wagner VII": generalized Wagner with the Wagner VII numbers (the preset's injection computes the same).
std::shared_ptr<IProjection> WagnerVII() {
  const GeneralizedWagnerDescriptor d;
  const ProjectionFactoryPtr f = d.DefaultAspect();
  auto parameters = f->GetDefaultParameters()->Clone();
  const double values[] = {2.6672334514633254, 1.241036383624926, 0.906307787036649, 1, 0.3333333333333333};
  for (int i = 0; i < 5; ++i) (*parameters)[i + 1] = std::make_shared<RealParameterValue>(UTF8String("v"), values[i]);
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                parameters);
}

// "Dravec-Mollweide" at its defaults.
std::shared_ptr<IProjection> DravecMollweideProjection() {
  const ProjectionFactoryPtr f = GetDravecMollweide()->DefaultAspect();
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                f->GetDefaultParameters());
}

// The row "<row>/ours" alone, forward or inverse.
void RegisterOurs(const std::string& row, std::shared_ptr<IProjection> (*ours)(), bool inverse) {
  benchmark::RegisterBenchmark((row + "/ours").c_str(), [=](benchmark::State& s) {
    (inverse ? bench::OursInverse : bench::OursForward)(s, *ours(), Points());
  })->Unit(benchmark::kMillisecond);
}

void Register() {
  using bench::OnSphere;
  using bench::RegisterPair;
  RegisterPair("AitoffForward", OnSphere<AitoffDescriptor>, "+proj=aitoff +R=1", Points, PJ_FWD);
  RegisterPair("HammerForward", HammerHalf, "+proj=hammer +W=0.5 +R=1", Points, PJ_FWD);
  RegisterPair("HammerQuarterForward", HammerQuarter, "+proj=hammer +W=0.25 +R=1", Points, PJ_FWD);
  RegisterPair("WinkelTripelForward", OnSphere<WinkelTripelDescriptor>, "+proj=wintri +R=1", Points, PJ_FWD);
  RegisterPair("TriOptimalForward", OnSphere<TriOptimalDescriptor>, "+proj=lask +R=1", Points, PJ_FWD);
  RegisterPair("WagnerVIIForward", WagnerVII, "+proj=wag7 +R=1", Points, PJ_FWD);
  RegisterPair("HammerInverse", HammerHalf, "+proj=hammer +W=0.5 +R=1", Points, PJ_INV);
  RegisterPair("AitoffInverse", OnSphere<AitoffDescriptor>, "+proj=aitoff +R=1", Points, PJ_INV);
  RegisterPair("WinkelTripelInverse", OnSphere<WinkelTripelDescriptor>, "+proj=wintri +R=1", Points, PJ_INV);
  RegisterOurs("DravecMollweideForward", DravecMollweideProjection, false);
  RegisterOurs("Dravec1995Forward", OnSphere<DravecDescriptor>, false);
  RegisterOurs("Dravec1995Inverse", OnSphere<DravecDescriptor>, true);
  RegisterOurs("Ginzburg1966Forward", OnSphere<Ginzburg1966Descriptor>, false);
  RegisterOurs("GottEllipticalForward", OnSphere<GottEllipticalDescriptor>, false);
}

const int kRegistered = (Register(), 0);

}  // namespace
