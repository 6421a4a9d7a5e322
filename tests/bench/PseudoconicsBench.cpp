// The pseudoconic family against PROJ (bonne, poly on the sphere and the ellipsoid, rpoly),
// forward and inverse, on the same points. The polyconics invert numerically (for information).
// The two homotopies and the equal-area pseudoconic, at their defaults, run against PROJ's aea
// of the same standard parallels; their inverse is numerical (for information, on fewer points).
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProjectionManager.h"
#include "ProjectionPasses.h"
#include "Pseudoconics.h"

namespace {

const std::vector<SphericalCycle>& Global() {
  static const auto points = bench::Points(1000000, -85, 85, -179, 179);
  return points;
}

template <class T>
std::shared_ptr<IProjection> Make(const Datum& datum, std::initializer_list<double> degrees) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  for (double d : degrees) conics::PushLatitude(*parameters, "Latitude", d, std::make_shared<DegreesFilter>());
  return std::make_shared<T>(std::make_shared<Datum>(datum), conics::OriginCenter(), conics::OriginCenter(),
                             parameters, ProjectionTraitsSet());
}

struct Row {
  const char* name;
  const char* proj;
  bool projInverts;
};
// PROJ 9.1 has no inverse of rpoly.
const Row kRows[] = {{"Bonne", "+proj=bonne +R=1 +lat_1=45", true},
                     {"PolyconicSphere", "+proj=poly +R=1 +lat_0=30", true},
                     {"PolyconicEllipsoid", "+proj=poly +a=1 +rf=298.257223563 +lat_0=30", true},
                     {"RectangularPolyconic", "+proj=rpoly +R=1 +lat_ts=45", false}};

// Made on first use, not while the program starts.
std::shared_ptr<IProjection> Ours(size_t row) {
  static const std::shared_ptr<IProjection> ours[] = {
      Make<BonneEquatorial>(DefaultSphericalDatum(), {45, 45}), Make<PolyconicEquatorial>(DefaultSphericalDatum(), {30}),
      Make<EllipsoidalPolyconicEquatorial>(DefaultEllipsoidalDatum(), {30}),
      Make<RectangularPolyconicEquatorial>(DefaultSphericalDatum(), {0, 45})};
  return ours[row];
}

const std::vector<SphericalCycle>& Fewer() {
  static const auto points = bench::Points(100000, -85, 85, -179, 179);
  return points;
}

// A registered projection at its defaults on the unit sphere.
std::shared_ptr<IProjection> Registered(const char* name) {
  const ProjectionFactoryPtr f = GetProjectionByName(UTF8String(name))->DefaultAspect();
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                f->GetDefaultParameters());
}

struct BlendRow {
  const char* row;
  const char* name;
};
const BlendRow kBlendRows[] = {{"AlbersLambertHomotopy", "Albers-Lambert homotopy"},
                               {"AlbersBonneHomotopy", "Albers-Bonne homotopy"},
                               {"EqualAreaPseudoconic", "equal-area pseudoconic"}};
constexpr const char* kAea = "+proj=aea +R=1 +lat_1=29.5 +lat_2=45.5";

void Register() {
  for (const BlendRow& r : kBlendRows) {
    const std::string row(r.row);
    const auto ours = [name = r.name] {
      static std::map<std::string, std::shared_ptr<IProjection>> made;
      auto& p = made[name];
      if (!p) p = Registered(name);
      return p;
    };
    bench::RegisterPair(row + "Forward", ours, kAea, Global, PJ_FWD);
    bench::RegisterPair(row + "Inverse", ours, kAea, Fewer, PJ_INV);
  }
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const std::string name(kRows[i].name);
    const auto ours = [i] { return Ours(i); };
    bench::RegisterPair(name + "Forward", ours, kRows[i].proj, Global, PJ_FWD);
    if (kRows[i].projInverts) bench::RegisterPair(name + "Inverse", ours, kRows[i].proj, Global, PJ_INV);
  }
}

const int kRegistered = (Register(), 0);

}  // namespace
