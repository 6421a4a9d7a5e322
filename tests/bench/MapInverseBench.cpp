// A map's inverse against its bare projection's inverse and PROJ's, for common world maps whose
// projections have no closed-form inverse: the map as a new map sets it up on the sphere, with
// the aspect's own interruption (Goode homolosine's lobes), centred, centred at 40N 100E (rotated
// in front) and at 0N 150E (turned about the axis), over the map's images of the same points
// uniform on the sphere; the bare projection's forward over those points gives the "plus one
// forward" of the maps' budget, PROJ's oblique transformation of the projection the cost of its
// own rotated map and its central meridian that of its turned one.
#include <memory>
#include <string>
#include <vector>

#include "FullProjection.h"
#include "ProjectionPasses.h"
#include "ProjectionSetup.h"

namespace {

const std::vector<SphericalCycle>& Global() {
  static const auto points = bench::UniformOnSphere(200000);
  return points;
}

std::shared_ptr<const Datum> Sphere() { return std::make_shared<const Datum>(DefaultSphericalDatum()); }

// The registered projection's default aspect on the sphere, at its default centre.
std::shared_ptr<IProjection> Bare(const std::string& name) {
  const ProjectionFactoryPtr f = GetProjectionByName(UTF8String(name.c_str()))->DefaultAspect();
  return f->New(Sphere(), f->DefaultCenter(), f->DefaultCenter(), f->GetDefaultParameters());
}

enum class Centre { Default, Oblique, Pacific };  // Oblique: 40N 100E; Pacific: 0N 150E

// The map of the projection, as a new map sets it up, at the centre.
std::shared_ptr<IProjection> Map(const std::string& name, Centre centre) {
  const ProjectionFactoryPtr f = GetProjectionByName(UTF8String(name.c_str()))->DefaultAspect();
  ProjectionComponents record;
  record.name = UTF8String(name.c_str());
  record.parameters = f->GetDefaultParameters();
  record.datum = Sphere();
  record.center =
      centre == Centre::Oblique   ? ProjectionCenter(vrm::DegreesLatitude(40), vrm::DegreesLongitude(100), vrm::Degrees(0))
      : centre == Centre::Pacific ? ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(150), vrm::Degrees(0))
                                  : f->DefaultCenter();
  record.interruption = f->DefaultInterruption();
  record.Setup();
  return record.mapFullProjection;
}

const struct {
  const char* row;
  const char* name;
  const char* proj;
} kMaps[] = {
    {"WinkelTripel", "Winkel tripel", "+proj=wintri +R=1"},
    {"Aitoff", "Aitoff", "+proj=aitoff +R=1"},
    {"EckertVI", "Eckert VI", "+proj=eck6 +R=1"},
    {"WagnerIV", "Wagner IV", "+proj=wag4 +R=1"},
    {"NaturalEarth", "Natural Earth", "+proj=natearth +R=1"},
    {"KavrayskiyVII", "Kavrayskiy VII", "+proj=kav7 +R=1"},
    {"GoodeHomolosine", "Goode homolosine", "+proj=igh +R=1"},
    {"EckertII", "Eckert II", "+proj=eck2 +R=1"},
    {"NellHammer", "Nell-Hammer", "+proj=nell_h +R=1"},
    {"CrasterParabolic", "Craster parabolic", "+proj=crast +R=1"},
    {"VanDerGrintenI", "van der Grinten I", "+proj=vandg +R=1"},
    {"Patterson", "Patterson", "+proj=patterson +R=1"},
    {"WagnerVI", "Wagner VI", "+proj=wag6 +R=1"},
};

const bool sRegistered = [] {
  for (const auto& m : kMaps) {
    const std::string row = std::string("MapInverse/") + m.row, name = m.name;
    bench::RegisterPair(row + "/bare", [name] { return Bare(name); }, m.proj, Global, PJ_INV);
    benchmark::RegisterBenchmark((row + "/bare/forward").c_str(), [name](benchmark::State& s) {
      bench::OursForward(s, *Bare(name), Global());
    })->Unit(benchmark::kMillisecond);
    for (const auto& [centre, at] : {std::pair{Centre::Default, "/centred/map"}, std::pair{Centre::Oblique, "/rotated/ours"},
                                     std::pair{Centre::Pacific, "/pacific/ours"}})
      benchmark::RegisterBenchmark((row + at).c_str(), [name, centre](benchmark::State& s) {
        bench::OursInverse(s, *Map(name, centre), Global());
      })->Unit(benchmark::kMillisecond);
    // PROJ's map centred at 40N 100E (its pole turned to 50N 80W), over its own images.
    const std::string turned =
        std::string("+proj=ob_tran +o_proj=") + (m.proj + 6) + " +o_lat_p=50 +o_lon_p=0 +lon_0=100";
    benchmark::RegisterBenchmark((row + "/rotated/proj").c_str(), [turned](benchmark::State& s) {
      bench::ProjPass(s, turned, PJ_INV, Global());
    })->Unit(benchmark::kMillisecond);
    const std::string pacific = std::string(m.proj) + " +lon_0=150";
    benchmark::RegisterBenchmark((row + "/pacific/proj").c_str(), [pacific](benchmark::State& s) {
      bench::ProjPass(s, pacific, PJ_INV, Global());
    })->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
