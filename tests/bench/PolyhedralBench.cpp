// Polyhedral projections on 10^6 points uniform on the sphere, forward: Snyder's
// equal-area icosahedron against PROJ's isea with a vertex at the pole, and the
// three van Leeuwen variants, which PROJ does not have, for information.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ProjectionPasses.h"
#include "SnyderPolyhedra.h"
#include "VanLeeuwen.h"

namespace {

const std::vector<SphericalCycle>& Points() {
  static const std::vector<SphericalCycle> points = bench::UniformOnSphere(1000000);
  return points;
}

std::shared_ptr<const Datum> Sphere() { return std::make_shared<const Datum>(DefaultSphericalDatum()); }

std::shared_ptr<IProjection> Icosahedron() {
  return std::make_shared<SnyderIcosahedron>(Sphere(), ProjectionCenter(), ProjectionCenter(),
                                             std::make_shared<ProjectionParameterArray>(),
                                             ProjectionTraitsSet::FromBits(8));
}

// "van Leeuwen" with its Variant picking `choice`.
std::shared_ptr<IProjection> VanLeeuwen(uint16_t choice) {
  const VanLeeuwenDescriptor d;
  const ProjectionFactoryPtr f = d.DefaultAspect();
  auto parameters = f->GetDefaultParameters()->Clone();
  auto value = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[0]->Clone());
  value->Pick(choice);
  (*parameters)[0] = value;
  return f->New(Sphere(), f->DefaultCenter(), f->DefaultCenter(), std::move(parameters));
}

void Register() {
  bench::RegisterPair("SnyderIcosahedronForward", Icosahedron, "+proj=isea +R=1 +orient=pole", Points, PJ_FWD);
  const struct {
    const char* row;
    uint16_t variant;
  } variants[] = {{"VanLeeuwenSmallCircleForward/ours", VanLeeuwenPolar::kSmallCircle},
                  {"VanLeeuwenGreatCircleForward/ours", VanLeeuwenPolar::kGreatCircle},
                  {"VanLeeuwenSnyderForward/ours", VanLeeuwenPolar::kSnyder}};
  for (const auto& v : variants) {
    const uint16_t choice = v.variant;
    benchmark::RegisterBenchmark(v.row, [choice](benchmark::State& s) {
      bench::OursForward(s, *VanLeeuwen(choice), Points());
    })->Unit(benchmark::kMillisecond);
  }
}

const int kRegistered = (Register(), 0);

}  // namespace
