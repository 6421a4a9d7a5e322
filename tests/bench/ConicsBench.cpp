// The conic family against PROJ (aea, eqdc, lcc, pconic, bipc), forward and inverse,
// on the same points. The ellipsoidal Albers and equidistant inverses are numerical.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Conics.h"
#include "ProjectionPasses.h"

namespace {

constexpr size_t kCount = 1000000;

// The one centre serves both centre arguments of each projection. The PROJ strings that give no
// +lat_0 or +lon_0 rely on PROJ's defaults of 0, so moving this centre would need matching terms
// in them.
const ProjectionCenter kZero(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));

// Copies the datum into its own shared pointer, so the projection doesn't depend on the lifetime
// of the caller's reference. Returning the base type lets the lambdas in Register choose between
// two classes with one conditional expression.
template <class T>
std::shared_ptr<IProjection> Make(const Datum& datum, std::shared_ptr<const ProjectionParameterArray> parameters) {
  return std::make_shared<T>(std::make_shared<Datum>(datum), kZero, kZero, std::move(parameters),
                             ProjectionTraitsSet());
}

const std::vector<SphericalCycle>& Global() {
  // Built on the first call and shared afterwards. Stopping at 80° south matters for the Lambert
  // rows: with both parallels in the north, that projection sends the south pole to infinity.
  static const auto points = bench::Points(kCount, -80, 80, -180, 180);
  return points;
}
// Inside the perspective conic's domain (latitudes above -40°).
const std::vector<SphericalCycle>& NorthOfLimit() {
  static const auto points = bench::Points(kCount, -39, 85, -180, 180);
  return points;
}

// One shared instance, since it is both the factory of the bipolar row and the domain test that
// Americas applies to candidate points.
std::shared_ptr<IProjection> Bipolar() {
  static const auto p = Make<BipolarOblique>(DefaultSphericalDatum(), std::make_shared<ProjectionParameterArray>());
  return p;
}
// Inside the bipolar ring.
const std::vector<SphericalCycle>& Americas() {
  static const auto points =
      bench::Points(kCount, -55, 85, -170, -20, [](const SphericalCycle& p) { return Bipolar()->InDomain(p); });
  return points;
}

// The projection and the points are held as callables, so filling the table constructs neither.
// The points are geographic in the inverse rows too.
struct Row {
  const char* name;
  std::function<std::shared_ptr<IProjection>()> ours;
  std::string proj;
  const std::vector<SphericalCycle>& (*points)();
  bool inverse;
};

void Register() {
  // The suffixes start with a space because they are appended to a finished definition: aea +
  // sphere gives "+proj=aea +lat_1=29.5 +lat_2=45.5 +R=1". They must describe the same figures as
  // the two default datums, or a pair would compare different maps.
  const std::string sphere = " +R=1", wgs84 = " +a=1 +rf=298.257223563";
  // Turns a function of a datum into one without arguments. The inner lambda captures make by
  // value because Register's locals may be gone when it is called.
  auto spherical = [](auto make) { return [make] { return make(DefaultSphericalDatum()); }; };
  auto ellipsoidal = [](auto make) { return [make] { return make(DefaultEllipsoidalDatum()); }; };
  // A squared eccentricity of exactly 0 selects the spherical class, so one lambda serves all four
  // Albers rows.
  auto albers = [](const Datum& d) {
    return d.ESquared() == 0 ? Make<AlbersEquatorial>(d, conics::ConicParameters(0, 29.5, 45.5))
                             : Make<EllipsoidalAlbersEquatorial>(d, conics::ConicParameters(0, 29.5, 45.5));
  };
  auto equidistant = [](const Datum& d) {
    return d.ESquared() == 0 ? Make<EquidistantConicEquatorial>(d, conics::ConicParameters(0, 20, 60))
                             : Make<EllipsoidalEquidistantConicEquatorial>(d, conics::ConicParameters(0, 20, 60));
  };
  auto lambert = [](const Datum& d) {
    return d.ESquared() == 0 ? Make<LambertEquatorial>(d, conics::ConicParameters(0, 30, 60))
                             : Make<LambertEllipsoidalEquatorial>(d, conics::ConicParameters(0, 30, 60));
  };
  // The first argument, 40, is the mean of the parallels 20 and 60 and has to agree with +lat_0=40
  // in the row's PROJ string.
  auto perspective = [](const Datum& d) {
    return Make<PerspectiveConicEquatorial>(d, conics::ConicParameters(40, 20, 60));
  };
  const std::string aea = "+proj=aea +lat_1=29.5 +lat_2=45.5", eqdc = "+proj=eqdc +lat_1=20 +lat_2=60",
                    lcc = "+proj=lcc +lat_1=30 +lat_2=60";
  const std::vector<Row> rows = {
      {"AlbersSphereForward", spherical(albers), aea + sphere, Global, false},
      {"AlbersSphereInverse", spherical(albers), aea + sphere, Global, true},
      {"AlbersEllipsoidForward", ellipsoidal(albers), aea + wgs84, Global, false},
      {"AlbersEllipsoidInverse", ellipsoidal(albers), aea + wgs84, Global, true},
      {"EquidistantSphereForward", spherical(equidistant), eqdc + sphere, Global, false},
      {"EquidistantSphereInverse", spherical(equidistant), eqdc + sphere, Global, true},
      {"EquidistantEllipsoidForward", ellipsoidal(equidistant), eqdc + wgs84, Global, false},
      {"EquidistantEllipsoidInverse", ellipsoidal(equidistant), eqdc + wgs84, Global, true},
      {"LambertSphereForward", spherical(lambert), lcc + sphere, Global, false},
      {"LambertSphereInverse", spherical(lambert), lcc + sphere, Global, true},
      {"LambertEllipsoidForward", ellipsoidal(lambert), lcc + wgs84, Global, false},
      {"LambertEllipsoidInverse", ellipsoidal(lambert), lcc + wgs84, Global, true},
      {"PerspectiveConicForward", spherical(perspective), "+proj=pconic +lat_0=40 +lat_1=20 +lat_2=60" + sphere,
       NorthOfLimit, false},
      {"PerspectiveConicInverse", spherical(perspective), "+proj=pconic +lat_0=40 +lat_1=20 +lat_2=60" + sphere,
       NorthOfLimit, true},
      {"BipolarForward", Bipolar, "+proj=bipc +ns" + sphere, Americas, false},
  };
  for (const Row& row : rows)
    bench::RegisterPair(row.name, row.ours, row.proj, row.points, row.inverse ? PJ_INV : PJ_FWD);
}

// The comma expression runs Register during static initialisation, ahead of main. It must stay
// below kZero, as objects in one file are initialised in order of definition.
const int kRegistered = (Register(), 0);

}  // namespace
