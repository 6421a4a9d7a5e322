// The azimuthal family against PROJ (laea, stere, ortho, gnom, aeqd, airy) at the north
// pole, forward and inverse, on the same points. The stereographic, gnomonic and Airy
// inverses are numerical; PROJ's airy has none, so ours runs alone.
#include <functional>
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

struct Row {
  const char* name;
  std::function<std::shared_ptr<IProjection>()> ours;
  std::string proj;
  const std::vector<SphericalCycle>& (*points)();
  bool inverse;
};

void Register() {
  const std::string polar = " +R=1 +lat_0=90";
  const std::vector<Row> rows = {
      {"LambertAzimuthalForward", bench::OnSphere<LambertAzimuthalDescriptor>, "+proj=laea" + polar, ShortOfAntipode,
       false},
      {"LambertAzimuthalInverse", bench::OnSphere<LambertAzimuthalDescriptor>, "+proj=laea" + polar, ShortOfAntipode,
       true},
      {"StereographicForward", bench::OnSphere<StereographicDescriptor>, "+proj=stere" + polar, ShortOfAntipode, false},
      {"StereographicInverse", bench::OnSphere<StereographicDescriptor>, "+proj=stere" + polar, ShortOfAntipode, true},
      {"OrthographicForward", bench::OnSphere<OrthographicDescriptor>, "+proj=ortho" + polar, NearHemisphere, false},
      {"OrthographicInverse", bench::OnSphere<OrthographicDescriptor>, "+proj=ortho" + polar, NearHemisphere, true},
      {"GnomonicForward", bench::OnSphere<GnomonicDescriptor>, "+proj=gnom" + polar, NearHemisphere, false},
      {"GnomonicInverse", bench::OnSphere<GnomonicDescriptor>, "+proj=gnom" + polar, NearHemisphere, true},
      {"EquidistantForward", bench::OnSphere<AzimuthalEquidistantDescriptor>, "+proj=aeqd" + polar, ShortOfAntipode,
       false},
      {"EquidistantInverse", bench::OnSphere<AzimuthalEquidistantDescriptor>, "+proj=aeqd" + polar, ShortOfAntipode,
       true},
      {"AiryForward", bench::OnSphere<AiryDescriptor>, "+proj=airy +lat_b=0 +no_cut" + polar, ShortOfAntipode, false},
  };
  for (const Row& row : rows)
    bench::RegisterPair(row.name, row.ours, row.proj, row.points, row.inverse ? PJ_INV : PJ_FWD);
  benchmark::RegisterBenchmark("AiryInverse/ours", [](benchmark::State& s) {
    bench::OursInverse(s, *bench::OnSphere<AiryDescriptor>(), ShortOfAntipode());
  })->Unit(benchmark::kMillisecond);
}

const int kRegistered = (Register(), 0);

}  // namespace
