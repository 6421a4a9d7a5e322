// Eckert IV and VI, Kavrayskiy VII, Equal Earth, Tobler-Mercator and HEALPix against
// PROJ (+R=1) on the same points: forward, and the inverse of Eckert IV, Equal Earth,
// Tobler-Mercator and HEALPix.
#include <vector>

#include "ProjectionPasses.h"
#include "PseudocylindricsEckert.h"

namespace {

const std::vector<SphericalCycle>& Global() {
  static const auto points = bench::Points(1000000, -85, 85, -179, 179);
  return points;
}

void Register() {
  using bench::OnSphere;
  const struct {
    const char* name;
    std::shared_ptr<IProjection> (*ours)();
    const char* proj;
    bool inverse;
  } rows[] = {{"EckertIV", OnSphere<EckertIVDescriptor>, "+proj=eck4 +R=1", true},
              {"EckertVI", OnSphere<EckertVIDescriptor>, "+proj=eck6 +R=1", true},
              {"KavrayskiyVII", OnSphere<KavrayskiyVIIDescriptor>, "+proj=kav7 +R=1", true},
              {"EqualEarth", OnSphere<EqualEarthDescriptor>, "+proj=eqearth +R=1", true},
              {"ToblerMercator", OnSphere<ToblerMercatorDescriptor>, "+proj=tobmerc +R=1", true},
              {"HEALPix", OnSphere<HEALPixDescriptor>, "+proj=healpix +R=1", true}};
  for (const auto& r : rows) {
    const std::string name = r.name;
    bench::RegisterPair(name + "Forward", r.ours, r.proj, Global, PJ_FWD);
    if (r.inverse) bench::RegisterPair(name + "Inverse", r.ours, r.proj, Global, PJ_INV);
  }
}

const int kRegistered = (Register(), 0);

}  // namespace
