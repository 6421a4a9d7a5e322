// The polyhedral conformal maps forward on 10^6 points, one hypergeometric
// evaluation each, for information (PROJ has none of them): Adams world in a
// hexagon, Cox world in a triangle and the four nets (Cahill butterfly, chaise
// lounge, dymaxion-like, Cahill-Concialdi bat) over the sphere, and the
// dodecahedral conformal face over its own face.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "PolyhedralConformals.h"
#include "ProjectionPasses.h"

namespace {

const std::vector<SphericalCycle>& Sphere() {
  static const std::vector<SphericalCycle> points = bench::UniformOnSphere(1000000);
  return points;
}

// The default face is dodecahedron face 0, about the north pole; its inradius is under 32 degrees.
const std::vector<SphericalCycle>& DodecaFace() {
  static const std::vector<SphericalCycle> points = bench::Points(1000000, 60, 90, -180, 180);
  return points;
}

template <class D>
void Row(const char* name, const std::vector<SphericalCycle>& (*points)()) {
  benchmark::RegisterBenchmark(name, [points](benchmark::State& s) {
    bench::OursForward(s, *bench::OnSphere<D>(), points());
  })->Unit(benchmark::kMillisecond);
}

void Register() {
  Row<AdamsHexagonDescriptor>("AdamsHexagonForward/ours", Sphere);
  Row<CoxTriangleDescriptor>("CoxTriangleForward/ours", Sphere);
  Row<CahillButterflyDescriptor>("CahillButterflyForward/ours", Sphere);
  Row<PolyhedronConformalFaceDescriptor>("DodecahedronConformalFaceForward/ours", DodecaFace);
  Row<ChaiseLoungeConformalDescriptor>("ChaiseLoungeConformalForward/ours", Sphere);
  Row<DymaxionConformalDescriptor>("DymaxionConformalForward/ours", Sphere);
  Row<CahillConcialdiDescriptor>("CahillConcialdiForward/ours", Sphere);
}

const int kRegistered = (Register(), 0);

}  // namespace
