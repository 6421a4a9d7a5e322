// Wagner I, Wagner IV, Winkel I and Foucaut equal-area forward, and Foucaut equal-area's
// inverse, against PROJ (+R=1) on the same points.
#include <vector>

#include "ProjectionPasses.h"
#include "PseudocylindricsWagner.h"

namespace {

const std::vector<SphericalCycle>& Points() {
  static const std::vector<SphericalCycle> points = bench::UniformOnSphere(1000000);
  return points;
}

void Register() {
  using bench::OnSphere;
  using bench::RegisterPair;
  RegisterPair("WagnerIForward", OnSphere<WagnerIDescriptor>, "+proj=wag1 +R=1", Points, PJ_FWD);
  RegisterPair("WagnerIVForward", OnSphere<WagnerIVDescriptor>, "+proj=wag4 +R=1", Points, PJ_FWD);
  RegisterPair("WinkelIForward", OnSphere<WinkelIDescriptor>, "+proj=wink1 +R=1 +lat_ts=50.459776252189805", Points,
               PJ_FWD);
  RegisterPair("FoucautEqualAreaForward", OnSphere<FoucautEqualAreaDescriptor>, "+proj=fouc_s +R=1 +n=0.5", Points,
               PJ_FWD);
  RegisterPair("FoucautEqualAreaInverse", OnSphere<FoucautEqualAreaDescriptor>, "+proj=fouc_s +R=1 +n=0.5", Points,
               PJ_INV);
}

const int kRegistered = (Register(), 0);

}  // namespace
