// Pseudocylindric projections against PROJ (+R=1) on the same points: forward
// sinusoidal, Mollweide, Robinson, Goode and Boggs; inverse sinusoidal and
// Mollweide; Goode's numerical inverse, for information.
#include <string>
#include <vector>

#include "ProjectionPasses.h"
#include "Pseudocylindrics.h"

namespace {

constexpr size_t kCount = 1000000;

const std::vector<SphericalCycle>& In() {
  static const std::vector<SphericalCycle> points = bench::UniformOnSphere(kCount);
  return points;
}
// The numerical inverse's row runs on a tenth of the points.
const std::vector<SphericalCycle>& Few() {
  static const std::vector<SphericalCycle> points(In().begin(), In().begin() + kCount / 10);
  return points;
}

void Register() {
  using bench::OnSphere;
  using bench::RegisterPair;
  RegisterPair("SinusoidalForward", OnSphere<SinusoidalDescriptor>, "+proj=sinu +R=1", In, PJ_FWD);
  RegisterPair("MollweideForward", OnSphere<MollweideDescriptor>, "+proj=moll +R=1", In, PJ_FWD);
  RegisterPair("RobinsonForward", OnSphere<RobinsonDescriptor>, "+proj=robin +R=1", In, PJ_FWD);
  RegisterPair("GoodeForward", OnSphere<GoodeDescriptor>, "+proj=goode +R=1", In, PJ_FWD);
  RegisterPair("BoggsForward", OnSphere<BoggsDescriptor>, "+proj=boggs +R=1", In, PJ_FWD);
  RegisterPair("SinusoidalInverse", OnSphere<SinusoidalDescriptor>, "+proj=sinu +R=1", In, PJ_INV);
  RegisterPair("MollweideInverse", OnSphere<MollweideDescriptor>, "+proj=moll +R=1", In, PJ_INV);
  RegisterPair("GoodeNumericalInverse", OnSphere<GoodeDescriptor>, "+proj=goode +R=1", Few, PJ_INV);
}

const int kRegistered = (Register(), 0);

}  // namespace
