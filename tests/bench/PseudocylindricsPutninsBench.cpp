// Forward Putniṇš P2 and P6, Craster parabolic, Collignon, loximuthal, Nell and Hatano
// against PROJ (+R=1) on the same points, and Craster parabolic's inverse.
#include <vector>

#include "ProjectionPasses.h"
#include "PseudocylindricsPutnins.h"

namespace {

const std::vector<SphericalCycle>& In() {
  static const std::vector<SphericalCycle> points = bench::Points(1000000, -90, 90, -180, 180);
  return points;
}

void Register() {
  using bench::OnSphere;
  using bench::RegisterPair;
  RegisterPair("PutninsP2Forward", OnSphere<PutninsP2Descriptor>, "+proj=putp2 +R=1", In, PJ_FWD);
  RegisterPair("CrasterForward", OnSphere<CrasterParabolicDescriptor>, "+proj=crast +R=1", In, PJ_FWD);
  RegisterPair("CollignonForward", OnSphere<CollignonDescriptor>, "+proj=collg +R=1", In, PJ_FWD);
  RegisterPair("LoximuthalForward", OnSphere<LoximuthalDescriptor>, "+proj=loxim +R=1 +lat_1=30", In, PJ_FWD);
  RegisterPair("NellForward", OnSphere<NellDescriptor>, "+proj=nell +R=1", In, PJ_FWD);
  RegisterPair("PutninsP6Forward", OnSphere<PutninsP6Descriptor>, "+proj=putp6 +R=1", In, PJ_FWD);
  RegisterPair("HatanoForward", OnSphere<HatanoDescriptor>, "+proj=hatano +R=1", In, PJ_FWD);
  RegisterPair("CrasterInverse", OnSphere<CrasterParabolicDescriptor>, "+proj=crast +R=1", In, PJ_INV);
}

const int kRegistered = (Register(), 0);

}  // namespace
