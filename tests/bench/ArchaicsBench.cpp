// The archaic and isoperimetric families against PROJ (+R=1) on the same points
// inside the drawn region: forward Apian globular I, Bacon, Al-Bīrūnī (nicol) and
// the Ortelius oval. For information, Ptolemy I and II and the isoperimetric
// cordiform beside PROJ's nearest kin (the equidistant conic, Bonne, Werner).
#include <memory>
#include <vector>

#include "Archaics.h"
#include "Isoperimetric.h"
#include "ProjectionPasses.h"

namespace {

const std::vector<SphericalCycle>& Hemisphere() {
  static const auto points = bench::Points(1000000, -90, 90, -90, 90);
  return points;
}

const std::vector<SphericalCycle>& Globe() {
  static const auto points = bench::UniformOnSphere(1000000);
  return points;
}

// 16°25'S to 63°N, 90° either side of the central meridian.
const std::vector<SphericalCycle>& KnownWorld() {
  static const auto points = bench::Points(1000000, -16.4, 63, -90, 90);
  return points;
}

void Register() {
  using bench::OnSphere;
  using bench::RegisterPair;
  RegisterPair("ApianGlobularIForward", OnSphere<ApianGlobularIDescriptor>, "+proj=apian +R=1", Hemisphere, PJ_FWD);
  RegisterPair("BaconGlobularForward", OnSphere<BaconGlobularIDescriptor>, "+proj=bacon +R=1", Hemisphere, PJ_FWD);
  RegisterPair("NicolosiGlobularForward", OnSphere<NicolosiGlobularDescriptor>, "+proj=nicol +R=1", Hemisphere, PJ_FWD);
  RegisterPair("OrteliusOvalForward", OnSphere<OrteliusOvalDescriptor>, "+proj=ortel +R=1", Globe, PJ_FWD);
  // For information.
  RegisterPair("PtolemyIForward", OnSphere<PtolemyIDescriptor>, "+proj=eqdc +lat_1=0 +lat_2=63.1167542709 +R=1",
               KnownWorld, PJ_FWD);
  RegisterPair("PtolemyIIForward", OnSphere<PtolemyIIDescriptor>, "+proj=bonne +lat_1=30 +R=1", KnownWorld, PJ_FWD);
  RegisterPair("IsoperimetricCordiformForward", OnSphere<IsoperimetricDescriptor>, "+proj=bonne +lat_1=90 +R=1", Globe,
               PJ_FWD);
}

const int kRegistered = (Register(), 0);

}  // namespace
