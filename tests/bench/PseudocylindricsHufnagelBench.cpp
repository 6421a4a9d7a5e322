// McBryde-Thomas flat-pole sinusoidal and II against PROJ's mbtfps and mbt_fps;
// Hufnagel and hyperelliptical against PROJ's moll; forward and inverse, on the same points.
#include <vector>

#include "ProjectionPasses.h"
#include "PseudocylindricsHufnagel.h"

namespace {

const std::vector<SphericalCycle>& Geographic() {
  static const std::vector<SphericalCycle> points = bench::UniformOnSphere(1000000);
  return points;
}

void Register() {
  using bench::OnSphere;
  using bench::RegisterPair;
  RegisterPair("McBrydeThomasFlatPoleSinusoidalForward", OnSphere<McBrydeThomasFPSDescriptor>, "+proj=mbtfps +R=1",
               Geographic, PJ_FWD);
  RegisterPair("McBrydeThomasIIForward", OnSphere<McBrydeThomasIIDescriptor>, "+proj=mbt_fps +R=1", Geographic, PJ_FWD);
  RegisterPair("McBrydeThomasIIInverse", OnSphere<McBrydeThomasIIDescriptor>, "+proj=mbt_fps +R=1", Geographic, PJ_INV);
  // Against Mollweide, the nearest projection PROJ has.
  RegisterPair("HufnagelForward", OnSphere<HufnagelDescriptor>, "+proj=moll +R=1", Geographic, PJ_FWD);
  RegisterPair("HufnagelInverse", OnSphere<HufnagelDescriptor>, "+proj=moll +R=1", Geographic, PJ_INV);
  // For information.
  RegisterPair("HyperellipticalForward", OnSphere<HyperellipticalDescriptor>, "+proj=moll +R=1", Geographic, PJ_FWD);
}

const int kRegistered = (Register(), 0);

}  // namespace
