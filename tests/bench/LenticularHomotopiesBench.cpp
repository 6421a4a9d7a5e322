// Against PROJ's Hammer of curvature 0.85 (+R=1) on the same points: the forwards
// of hamusoidal ("Horizontal", W = 0.85), which adds the horizontal step, and of
// kiss. For information, ours alone: the forwards of Dietrich-Kitada and of the
// Dietrich-Hammer homotopy from either end.
#include <memory>
#include <string>
#include <vector>

#include "LenticularHomotopies.h"
#include "ProjectionManager.h"
#include "ProjectionPasses.h"

namespace {

const std::vector<SphericalCycle>& Points() {
  static const std::vector<SphericalCycle> points = bench::UniformOnSphere(1000000);
  return points;
}

// The registered `name` with its enumeration `choice` at index 0 (when one) and the real `w` at `index`.
std::shared_ptr<IProjection> Registered(const char* name, int choice, int index, double w) {
  const ProjectionFactoryPtr f = GetProjectionByName(UTF8String(name))->DefaultAspect();
  auto parameters = f->GetDefaultParameters()->Clone();
  if (choice >= 0) {
    auto value = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[0]->Clone());
    value->Pick(uint16_t(choice));
    (*parameters)[0] = value;
  }
  (*parameters)[index] = std::make_shared<RealParameterValue>(UTF8String("W"), w);
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                parameters);
}

std::shared_ptr<IProjection> Hamusoidal() { return Registered("hamusoidal", 0, 1, 0.85); }
std::shared_ptr<IProjection> Kiss() { return Registered("kiss", -1, 0, 0.65); }
std::shared_ptr<IProjection> HomotopyFromDietrichKitada() {
  return Registered("Dietrich-Hammer homotopy", 0, 1, 0.5);
}
std::shared_ptr<IProjection> HomotopyFromHammer() { return Registered("Dietrich-Hammer homotopy", 1, 1, 0.5); }

void RegisterOurs(const std::string& row, std::shared_ptr<IProjection> (*ours)()) {
  benchmark::RegisterBenchmark((row + "/ours").c_str(), [=](benchmark::State& s) {
    bench::OursForward(s, *ours(), Points());
  })->Unit(benchmark::kMillisecond);
}

void Register() {
  using bench::RegisterPair;
  RegisterPair("HamusoidalForward", Hamusoidal, "+proj=hammer +W=0.85 +R=1", Points, PJ_FWD);
  RegisterPair("KissForward", Kiss, "+proj=hammer +W=0.85 +R=1", Points, PJ_FWD);
  RegisterOurs("DietrichKitadaForward", bench::OnSphere<DietrichKitadaDescriptor>);
  RegisterOurs("HomotopyFromDietrichKitadaForward", HomotopyFromDietrichKitada);
  RegisterOurs("HomotopyFromHammerForward", HomotopyFromHammer);
}

const int kRegistered = (Register(), 0);

}  // namespace
