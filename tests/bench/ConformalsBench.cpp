// The conformal family against PROJ (+R=1) on the same points, forward: Peirce quincuncial,
// Guyou and the Adams squares (elliptic integrals), Lagrange, GS50 and August (closed forms).
// For information: the numerical inverses, with PROJ's where it has one; August's Cardano
// inverse; Eisenlohr's forward and Newton inverse beside PROJ's august; the masque.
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

// GS50's window: latitudes 17 to 76, longitudes from 179 east across the antimeridian to 64 west.
const std::vector<SphericalCycle>& Window() {
  static const auto points = bench::Points(kCount, 17, 76, -180, 180, [](const SphericalCycle& p) {
    return p.lambda >= 179 * 0.017453292519943295 || p.lambda <= -64 * 0.017453292519943295;
  });
  return points;
}
const std::vector<SphericalCycle>& FewInWindow() {
  static const std::vector<SphericalCycle> points(Window().begin(), Window().begin() + kCount / 100);
  return points;
}

void OursOnly(const std::string& row, std::shared_ptr<IProjection> (*ours)(), bench::PointsOf points,
              bool inverse = true) {
  benchmark::RegisterBenchmark((row + "/ours").c_str(), [=](benchmark::State& s) {
    (inverse ? bench::OursInverse : bench::OursForward)(s, *ours(), points());
  })->Unit(benchmark::kMillisecond);
}

// GS50's Clarke 1866 aspect on its own ellipsoid.
std::shared_ptr<IProjection> GS50Clarke() {
  const ProjectionFactoryPtr f = GS50Descriptor().Aspects()->Nth(1);
  const auto datum = std::make_shared<const Datum>(UTF8String("Clarke 1866"));
  return f->New(datum, f->DefaultCenter(), f->DefaultCenter(), f->GetDefaultParameters());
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
  RegisterPair("GS50SphereForward", OnSphere<GS50Descriptor>, "+proj=gs50 +R=1", Window, PJ_FWD);
  RegisterPair("GS50Clarke1866Forward", GS50Clarke, "+proj=gs50 +ellps=clrk66", Window, PJ_FWD);
  RegisterPair("AugustForward", OnSphere<AugustDescriptor>, "+proj=august +R=1", In, PJ_FWD);
  // PROJ 9.1.1 has no Eisenlohr: its august on the same points.
  RegisterPair("EisenlohrForward", OnSphere<EisenlohrDescriptor>, "+proj=august +R=1", In, PJ_FWD);
  OursOnly("AugustCardanoInverse", OnSphere<AugustDescriptor>, In);
  OursOnly("EisenlohrNewtonInverse", OnSphere<EisenlohrDescriptor>, In);
  OursOnly("MasqueForward", OnSphere<MasqueDescriptor>, In, false);
  OursOnly("MasqueNumericalInverse", OnSphere<MasqueDescriptor>, Few);
  OursOnly("GS50NumericalInverse", OnSphere<GS50Descriptor>, FewInWindow);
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
