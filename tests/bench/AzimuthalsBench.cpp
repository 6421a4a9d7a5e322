// The azimuthal family against PROJ (laea, stere, ortho, gnom, aeqd, airy) at the north
// pole, forward and inverse, on the same points. The stereographic, gnomonic and Airy
// inverses are numerical; PROJ's airy has none, so ours runs alone. The Miller oblated
// stereographic runs against PROJ's mil_os in its domain; the polygon, fisheye and
// extruded globe, which PROJ lacks, against our own Lambert azimuthal and azimuthal
// equidistant, for information. The vertical perspective runs against nsper and the tilted
// perspective (azimuth 50°, 500 km, tilt 30°) against tpers, on the points they show.
#include <memory>
#include <sstream>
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

const std::vector<SphericalCycle>& WholeGlobe() {
  static const auto points = bench::Points(kCount, -90, 90, -180, 180);
  return points;
}

// Europe and Africa, the Miller oblated stereographic's domain.
const std::vector<SphericalCycle>& MillerDomain() {
  static const auto points = [] {
    const auto miller = bench::OnSphere<MillerOblatedDescriptor>();
    return bench::Points(kCount, -85, 85, -135, 178, [&](const SphericalCycle& p) { return miller->InDomain(p); });
  }();
  return points;
}

// The row "<row>/ours" for our projection and "<row>/<name>" for our reference, forward.
void RegisterOursAgainst(const std::string& row, std::shared_ptr<IProjection> (*ours)(), const std::string& name,
                         std::shared_ptr<IProjection> (*reference)(), bench::PointsOf points) {
  benchmark::RegisterBenchmark((row + "/ours").c_str(), [=](benchmark::State& s) {
    bench::OursForward(s, *ours(), points());
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((row + "/" + name).c_str(), [=](benchmark::State& s) {
    bench::OursForward(s, *reference(), points());
  })->Unit(benchmark::kMillisecond);
}

// The datum's radius, in which PROJ takes the heights.
double SphereRadiusKms() { return DefaultSphericalDatum().SemimajorAxis().Canonize() / 1000; }

std::shared_ptr<IProjection> Tilted() {
  const TiltedPerspectiveDescriptor d;
  const ProjectionFactoryPtr f = d.DefaultAspect();
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                TiltedPerspective::Parameters(50, 500, 30));
}

// Inside the horizons of the vertical perspective from 15000 km and the tilted one from 500 km.
const std::vector<SphericalCycle>& VerticalCap() {
  static const auto points = bench::Points(kCount, 20, 90, -180, 180);
  return points;
}
const std::vector<SphericalCycle>& TiltedCap() {
  static const auto points = [] {
    const auto tilted = Tilted();
    return bench::Points(kCount, 68, 90, -180, 180, [&](const SphericalCycle& p) { return tilted->InDomain(p); });
  }();
  return points;
}

std::string Heights(const char* projection, double kms, const char* rest = "") {
  std::ostringstream s;
  s.precision(17);
  s << "+proj=" << projection << " +R=1 +lat_0=90 +h=" << kms / SphereRadiusKms() << rest;
  return s.str();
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
  RegisterPair("MillerOblatedForward", OnSphere<MillerOblatedDescriptor>, "+proj=mil_os +R=1", MillerDomain, PJ_FWD);
  const std::string nsper = Heights("nsper", 15000), tpers = Heights("tpers", 500, " +azi=50 +tilt=30");
  RegisterPair("VerticalPerspectiveForward", OnSphere<PerspectiveDescriptor>, nsper, VerticalCap, PJ_FWD);
  RegisterPair("VerticalPerspectiveInverse", OnSphere<PerspectiveDescriptor>, nsper, VerticalCap, PJ_INV);
  RegisterPair("TiltedPerspectiveForward", Tilted, tpers, TiltedCap, PJ_FWD);
  RegisterPair("TiltedPerspectiveInverse", Tilted, tpers, TiltedCap, PJ_INV);
  RegisterOursAgainst("PolygonForward", OnSphere<PolygonQuasiazimuthalDescriptor>, "laea",
                      OnSphere<LambertAzimuthalDescriptor>, WholeGlobe);
  RegisterOursAgainst("FisheyeForward", OnSphere<FisheyeDescriptor>, "aeqd", OnSphere<AzimuthalEquidistantDescriptor>,
                      WholeGlobe);
  RegisterOursAgainst("ExtrudedGlobeForward", OnSphere<ExtrudedGlobeDescriptor>, "aeqd",
                      OnSphere<AzimuthalEquidistantDescriptor>, WholeGlobe);
}

const int kRegistered = (Register(), 0);

}  // namespace
