// The conformal family against PROJ (+R=1) on the same points, forward: Peirce quincuncial,
// Guyou and the Adams squares (elliptic integrals) and Lagrange (closed form). The numerical
// inverses of all eight, for information, with PROJ's where it has one.
#include <string>
#include <vector>

#include "Conformals.h"
#include "ProjectionPasses.h"

namespace {

constexpr size_t kCount = 1000000;

const std::vector<SphericalCycle>& In() {
  static const std::vector<SphericalCycle> points = bench::UniformOnSphere(kCount);
  return points;
}
// The hemisphere of the Adams hemisphere.
const std::vector<SphericalCycle>& NearSide() {
  static const auto points = bench::Points(kCount, -89, 89, -89, 89);
  return points;
}
// The numerical inverses run on a hundredth of the points.
const std::vector<SphericalCycle>& Few() {
  static const std::vector<SphericalCycle> points(In().begin(), In().begin() + kCount / 100);
  return points;
}
const std::vector<SphericalCycle>& FewNearSide() {
  static const std::vector<SphericalCycle> points(NearSide().begin(), NearSide().begin() + kCount / 100);
  return points;
}

void OursOnly(const std::string& row, std::shared_ptr<IProjection> (*ours)(), bench::PointsOf points) {
  benchmark::RegisterBenchmark((row + "/ours").c_str(), [=](benchmark::State& s) {
    bench::OursInverse(s, *ours(), points());
  })->Unit(benchmark::kMillisecond);
}

void Register() {
  using bench::OnSphere;
  using bench::RegisterPair;
  const std::string peirce = "+proj=peirce_q +lat_0=90 +shape=diamond +R=1";
  const std::string lagrange = "+proj=lagrng +W=1.3333333333333333 +lat_1=30 +R=1";
  RegisterPair("PeirceForward", OnSphere<PeirceDescriptor>, peirce, In, PJ_FWD);
  RegisterPair("GuyouForward", OnSphere<GuyouDescriptor>, "+proj=guyou +R=1", In, PJ_FWD);
  RegisterPair("AdamsHemisphereForward", OnSphere<AdamsHemisphereDescriptor>, "+proj=adams_hemi +R=1", NearSide,
               PJ_FWD);
  RegisterPair("AdamsWorldIForward", OnSphere<AdamsWorldIDescriptor>, "+proj=adams_ws1 +R=1", In, PJ_FWD);
  RegisterPair("AdamsWorldIIForward", OnSphere<AdamsWorldIIDescriptor>, "+proj=adams_ws2 +R=1", In, PJ_FWD);
  RegisterPair("LagrangeForward", OnSphere<LagrangeDescriptor>, lagrange, In, PJ_FWD);
  // PROJ 9.1.1 inverts peirce_q, adams_ws2 and lagrng only.
  RegisterPair("PeirceNumericalInverse", OnSphere<PeirceDescriptor>, peirce, Few, PJ_INV);
  RegisterPair("AdamsWorldIINumericalInverse", OnSphere<AdamsWorldIIDescriptor>, "+proj=adams_ws2 +R=1", Few, PJ_INV);
  RegisterPair("LagrangeNumericalInverse", OnSphere<LagrangeDescriptor>, lagrange, Few, PJ_INV);
  OursOnly("GuyouNumericalInverse", OnSphere<GuyouDescriptor>, Few);
  OursOnly("AdamsHemisphereNumericalInverse", OnSphere<AdamsHemisphereDescriptor>, FewNearSide);
  OursOnly("AdamsWorldINumericalInverse", OnSphere<AdamsWorldIDescriptor>, Few);
  OursOnly("OblatedLagrangeNumericalInverse", OnSphere<OblatedLagrangeDescriptor>, Few);
  OursOnly("EllipticConformalNumericalInverse", OnSphere<EllipticConformalDescriptor>, Few);
}

const int kRegistered = (Register(), 0);

}  // namespace
