// The azimuthal family against PROJ (laea, stere, ortho, gnom, aeqd, airy) at the north
// pole, forward and inverse, on the same points. The stereographic, gnomonic and Airy
// inverses are numerical; PROJ's airy has none, so ours runs alone.
#include <memory>
#include <string>
#include <vector>

#include "Azimuthals.h"
#include "ProjectionPasses.h"

namespace {

constexpr size_t kCount = 1000000;

// Short of the antipode, where the unbounded radii grow without limit.
const std::vector<SphericalCycle>& ShortOfAntipode() {
  static const auto points = bench::Points(kCount, -80, 90, -180, 180);
  return points;
}
// The near hemisphere, which the orthographic and gnomonic show.
const std::vector<SphericalCycle>& NearHemisphere() {
  static const auto points = bench::Points(kCount, 10, 90, -180, 180);
  return points;
}

void Register() {
  using bench::OnSphere;
  using bench::RegisterPair;
  const std::string polar = " +R=1 +lat_0=90";
  RegisterPair("LambertAzimuthalForward", OnSphere<LambertAzimuthalDescriptor>, "+proj=laea" + polar, ShortOfAntipode,
               PJ_FWD);
  RegisterPair("LambertAzimuthalInverse", OnSphere<LambertAzimuthalDescriptor>, "+proj=laea" + polar, ShortOfAntipode,
               PJ_INV);
  RegisterPair("StereographicForward", OnSphere<StereographicDescriptor>, "+proj=stere" + polar, ShortOfAntipode,
               PJ_FWD);
  RegisterPair("StereographicInverse", OnSphere<StereographicDescriptor>, "+proj=stere" + polar, ShortOfAntipode,
               PJ_INV);
  RegisterPair("OrthographicForward", OnSphere<OrthographicDescriptor>, "+proj=ortho" + polar, NearHemisphere, PJ_FWD);
  RegisterPair("OrthographicInverse", OnSphere<OrthographicDescriptor>, "+proj=ortho" + polar, NearHemisphere, PJ_INV);
  RegisterPair("GnomonicForward", OnSphere<GnomonicDescriptor>, "+proj=gnom" + polar, NearHemisphere, PJ_FWD);
  RegisterPair("GnomonicInverse", OnSphere<GnomonicDescriptor>, "+proj=gnom" + polar, NearHemisphere, PJ_INV);
  RegisterPair("EquidistantForward", OnSphere<AzimuthalEquidistantDescriptor>, "+proj=aeqd" + polar, ShortOfAntipode,
               PJ_FWD);
  RegisterPair("EquidistantInverse", OnSphere<AzimuthalEquidistantDescriptor>, "+proj=aeqd" + polar, ShortOfAntipode,
               PJ_INV);
  RegisterPair("AiryForward", OnSphere<AiryDescriptor>, "+proj=airy +lat_b=0 +no_cut" + polar, ShortOfAntipode, PJ_FWD);
  benchmark::RegisterBenchmark("AiryInverse/ours", [](benchmark::State& s) {
    bench::OursInverse(s, *OnSphere<AiryDescriptor>(), ShortOfAntipode());
  })->Unit(benchmark::kMillisecond);
}

const int kRegistered = (Register(), 0);

}  // namespace
