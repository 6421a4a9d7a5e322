// Trapezoidal, The Times, Fournier II, Collignon, Nell-Hammer, Nell, Apian II,
// loximuthal, Hatano, McBryde S3, quartic authalic, the Putniṇš projections and
// Craster parabolic: reference values, PROJ grids, edge cases and the catalogue.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IPlanePath.h"
#include "MessageOf.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "PseudocylindricsPutnins.h"
#include "ThreadStuff.h"

using namespace pseudocylindrics;

namespace {

constexpr double kDeg = vrm::toRadians;
const double kNan = vrm::Nan;

std::shared_ptr<const Datum> Sphere() { return std::make_shared<const Datum>(DefaultSphericalDatum()); }

std::shared_ptr<IProjection> Make(const IProjectionDescriptor& d,
                                  std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  const ProjectionFactoryPtr f = d.DefaultAspect();
  return f->New(Sphere(), f->DefaultCenter(), f->DefaultCenter(), parameters ? parameters : f->GetDefaultParameters());
}

template <class D>
std::shared_ptr<IProjection> Make() {
  return Make(D());
}

// Past the factory's checks, as a stored document reaches a constructor.
template <class T>
std::shared_ptr<T> Direct(std::shared_ptr<const ProjectionParameterArray> parameters) {
  return std::make_shared<T>(Sphere(), OriginCentre(), OriginCentre(), std::move(parameters), ProjectionTraitsSet());
}

std::shared_ptr<ProjectionParameterArray> Latitudes(std::initializer_list<double> degrees) {
  auto parameters = NoParameters();
  for (double d : degrees)
    parameters->push_back(std::make_shared<LatitudeParameterValue>(UTF8String("Latitude"), vrm::Degrees(d)), true,
                          true);
  return parameters;
}

Vector2 At(const IProjection& p, double latDegrees, double lonDegrees, int32_t cycle = 0) {
  return p(SphericalCycle(latDegrees * kDeg, lonDegrees * kDeg, 0, cycle));
}

bool NoPointAt(const Vector2& v) { return std::isnan(v.x) && std::isnan(v.y); }

// The number of curves of the one closed outline path.
std::size_t OutlineCurves(const IProjection& p) {
  const PlanePathListPtr bounds = p.GetBounds();
  if (!bounds || bounds->size() != 1 || !(*bounds)[0]->IsClosed()) return 0;
  std::size_t n = 0;
  for (const auto& curve : *(*bounds)[0]) {
    ++n;
    for (double t : {0.0, 0.5, 1.0}) {
      const Vector2 v = curve->F(UnitInterval(t));
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
  }
  return n;
}

// Forward against PROJ (+R=1) over a grid; PROJ's x and y are scaled and y shifted
// where its definition differs.
void CompareWithProj(const IProjection& p, const std::string& definition, double tolerance, double scale = 1,
                     double yShift = 0, double maxLatitude = 88) {
  SCOPED_TRACE(definition);
  PJ_CONTEXT* context = proj_context_create();
  PJ* pj = proj_create(context, definition.c_str());
  ASSERT_NE(pj, nullptr);
  for (double lat = -maxLatitude; lat <= maxLatitude; lat += 8)
    for (double lon = -175; lon <= 175; lon += 25) {
      const PJ_COORD r = proj_trans(pj, PJ_FWD, proj_coord(lon * kDeg, lat * kDeg, 0, 0));
      const Vector2 v = At(p, lat, lon);
      EXPECT_NEAR(v.x, r.xy.x * scale, tolerance) << lon << " " << lat;
      EXPECT_NEAR(v.y, r.xy.y * scale + yShift, tolerance) << lon << " " << lat;
    }
  proj_destroy(pj);
  proj_context_destroy(context);
}

}  // namespace

// ---- reference values ----

TEST(PseudocylindricsPutninsTest, ReferenceRows) {
  const double pi = vrm::pi, s3 = 1.7320508075688772;
  const struct {
    std::shared_ptr<IProjection> p;
    double lat, lon, x, y, tolerance;
  } rows[] = {
      {Make<LoximuthalDescriptor>(), 30, 180, 2.72069905, 0.52359878, 1e-8},
      {Make<LoximuthalDescriptor>(), 0, 180, 2.99456703, 0, 1e-8},
      {Make<LoximuthalDescriptor>(), 90, 180, 0, pi / 2, 0},
      {Make<LoximuthalDescriptor>(), -90, 180, 0, -pi / 2, 0},
      {Make<CollignonDescriptor>(), 0, 180, 3.5449077, 0, 1e-7},
      {Make<CollignonDescriptor>(), -90, 180, 5.0132565, -0.7341744, 1e-7},
      {Make<CollignonDescriptor>(), 90, 180, 0, std::sqrt(pi), 1e-15},
      {Make<CollignonDescriptor>(), 90, -37, 0, std::sqrt(pi), 1e-15},
      {Make<HatanoDescriptor>(), 45, 180, 2.3218645, 0.8686349, 1e-7},
      {Make<HatanoDescriptor>(), -45, 180, 2.3897896, -0.8613963, 1e-7},
      {Make<HatanoDescriptor>(), 90, 0, 0, 1.3107787, 1e-7},
      {Make<HatanoDescriptor>(), -90, 0, 0, -1.2769220, 1e-7},
      {Make<ApianusIIDescriptor>(), 45, 180, 2.7206990, 0.7853982, 1e-7},
      {Make<ApianusIIDescriptor>(), -90, 180, 0, -pi / 2, 1e-15},
      {Make<NellDescriptor>(), 45, 180, 2.7308253, 0.7399572, 1e-7},
      {Make<NellDescriptor>(), 90, 180, 2.2748068, 1.1060602, 1e-7},
      {Make<NellHammerDescriptor>(), 45, 180, 2.6815171, 0.7423692, 1e-7},
      {Make<NellHammerDescriptor>(), 90, 180, pi / 2, pi - 2, 1e-15},
      {Make<FournierIIDescriptor>(), 45, 180, 2.2214415, 1.1107207, 1e-7},
      {Make<McBrydeS3Descriptor>(), 0, 180, pi, 0, 1e-15},
      {Make<McBrydeS3Descriptor>(), 90, 180, 0.959857374, 1.370721061, 1e-9},
      {Make<McBrydeS3Descriptor>(), 45, 90, pi / (2 * std::sqrt(2.0)), pi / 4, 1e-15},
      {Make<QuarticAuthalicDescriptor>(), 0, 180, pi, 0, 1e-15},
      {Make<QuarticAuthalicDescriptor>(), 90, 180, 0, std::sqrt(2.0), 1e-9},
      {Make<QuarticAuthalicDescriptor>(), 45, 90, 1.2022354598, 0.7653668647, 1e-9},
      {Make<CrasterParabolicDescriptor>(), 0, 180, 3.0699801238, 0, 1e-9},
      {Make<CrasterParabolicDescriptor>(), 90, 180, 0, 1.5349900619, 1e-9},
      {Make<CrasterParabolicDescriptor>(), 45, 90, 1.1236907144, 0.7945693241, 1e-9},
      {Make<TheTimesDescriptor>(), 0, 180, 2.3399210402, 0, 1e-9},
      {Make<TheTimesDescriptor>(), 90, 180, 1.7966140067, 1.7071067812, 1e-9},
      {Make<TheTimesDescriptor>(), 45, 90, 1.1144598598, 0.7071067812, 1e-9},
      // Pointed poles; pole lines half the equator.
      {Make<PutninsP1Descriptor>(), 90, 180, 0, 0.94745 * pi / 2, 1e-15},
      {Make<PutninsP3Descriptor>(), -90, 180, 0, -0.9772050238058398 * pi / 2, 1e-15},
      {Make<PutninsP5Descriptor>(), 90, 180, 0, 1.01346 * pi / 2, 1e-15},
      {Make<PutninsP1PDescriptor>(), 90, 180, 0.94745 * pi / 2, 0.94745 * pi / 2, 1e-15},
      {Make<PutninsP3PDescriptor>(), -90, 180, 0.9772050238058398 * pi / 2, -0.9772050238058398 * pi / 2, 1e-15},
      {Make<PutninsP5PDescriptor>(), 90, 180, 1.01346 * pi / 2, 1.01346 * pi / 2, 1e-15},
      {Make<PutninsP2Descriptor>(), 0, 180, 1.8949 * pi * 0.5, 0, 0},
      {Make<PutninsP2Descriptor>(), 0, -90, -1.8949 * pi / 2 * 0.5, 0, 0},
      {Make<PutninsP2Descriptor>(), 90, 180, 0, 1.71848 * s3 / 2, 1e-6},
      {Make<PutninsP4PDescriptor>(), 90, 0, 0, 3.8832518251113983 * std::sin(std::asin(0.8838834764831844) / 3), 1e-15},
      {Make<PutninsP6Descriptor>(), 90, 0, 0, 1.5919287632619588, 0},
      {Make<PutninsP6Descriptor>(), -90, 0, 0, -1.5919287632619588, 0},
      {Make<PutninsP6PDescriptor>(), 90, 0, 0, 1.3926537197749482, 0},
      {Make<PutninsP6PDescriptor>(), -90, 0, 0, -1.3926537197749482, 0},
      {Make<PutninsP6Descriptor>(), 0, 180, 1.01346 * pi, 0, 0},
      {Make<PutninsP6PDescriptor>(), 0, 180, 2 * 0.44329 * pi, 0, 0},
  };
  for (const auto& r : rows) {
    const Vector2 v = At(*r.p, r.lat, r.lon);
    EXPECT_NEAR(v.x, r.x, r.tolerance + 1e-16) << typeid(*r.p).name() << " " << r.lat << " " << r.lon;
    EXPECT_NEAR(v.y, r.y, r.tolerance + 1e-16) << typeid(*r.p).name() << " " << r.lat << " " << r.lon;
  }
  // The sign of y follows phi's sign bit.
  EXPECT_TRUE(std::signbit(At(*Make<PutninsP6Descriptor>(), -0.0, 10).y));
  // Nell-Hammer's series near the equator.
  EXPECT_EQ((*Make<NellHammerDescriptor>())(SphericalCycle(0.0005, 1)).y, 0.0004999999895833331);
}

// ---- PROJ grids ----

TEST(PseudocylindricsPutninsTest, AgainstProj) {
  const double sqrt15 = std::sqrt(1.5);
  CompareWithProj(*Make<PutninsP1Descriptor>(), "+proj=putp1 +R=1", 1e-10);
  CompareWithProj(*Make<PutninsP2Descriptor>(), "+proj=putp2 +R=1", 1e-10);
  CompareWithProj(*Make<CrasterParabolicDescriptor>(), "+proj=crast +R=1", 1e-10);
  CompareWithProj(*Make<QuarticAuthalicDescriptor>(), "+proj=qua_aut +R=1", 1e-10);
  CompareWithProj(*Make<CollignonDescriptor>(), "+proj=collg +R=1", 1e-10);
  CompareWithProj(*Make<HatanoDescriptor>(), "+proj=hatano +R=1", 1e-10);
  CompareWithProj(*Make<NellDescriptor>(), "+proj=nell +R=1", 1e-10);
  CompareWithProj(*Make<NellHammerDescriptor>(), "+proj=nell_h +R=1", 1e-10);
  // PROJ scales P3 and P3´ by sqrt(2/pi), rounded to 0.79788456 (1e-10 relative), and
  // measures the loximuthal's y from its origin.
  CompareWithProj(*Make<PutninsP3Descriptor>(), "+proj=putp3 +R=1", 5e-9, sqrt15);
  CompareWithProj(*Make<PutninsP3PDescriptor>(), "+proj=putp3p +R=1", 5e-9, sqrt15);
  CompareWithProj(*Make<LoximuthalDescriptor>(), "+proj=loxim +R=1 +lat_1=30", 1e-10, 1, 30 * kDeg);
  // PROJ's constants are rounded.
  CompareWithProj(*Make<PutninsP4PDescriptor>(), "+proj=putp4p +R=1", 1e-8);
  CompareWithProj(*Make<PutninsP5Descriptor>(), "+proj=putp5 +R=1", 1e-8);
  CompareWithProj(*Make<PutninsP5PDescriptor>(), "+proj=putp5p +R=1", 1e-8);
  CompareWithProj(*Make<TheTimesDescriptor>(), "+proj=times +R=1", 5e-6);
  // PROJ's k factor 2.1471437 for P6's 2.14714 moves p by dk / f'(p), and f' vanishes
  // at the pole: 3e-5 at 80 degrees, 1.5e-4 at 88.
  CompareWithProj(*Make<PutninsP6Descriptor>(), "+proj=putp6 +R=1", 2e-5, 1, 0, 72);
  CompareWithProj(*Make<PutninsP6Descriptor>(), "+proj=putp6 +R=1", 2e-4);
  CompareWithProj(*Make<PutninsP6PDescriptor>(), "+proj=putp6p +R=1", 2e-5);
}
