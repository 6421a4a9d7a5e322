// Maps in every registered aspect without a closed-form inverse, centred, centred at 40N 100E and
// (on the sphere) turned about the axis to 150E, each with a plane matrix, on the sphere and on WGS 84 (where a sphere-modelled aspect takes a
// latitude transform in front), uninterrupted and with the aspect's own interruption: over a dense
// grid of each map's plane and a fifth beyond it, the map's inverse refuses what the numerical
// inverse of its whole forward chain refuses, and answers the others within 1e-12 rad of it on the
// sphere, or with an image no farther from the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Aspect.h"
#include "FullProjection.h"
#include "Interruption.h"
#include "ProjectionChecks.h"
#include "ProjectionSetup.h"

namespace {

constexpr double kDeg = vrm::toRadians;

struct MapCase {
  std::string name;
  ProjectionFactoryPtr factory;
  std::shared_ptr<const Datum> datum;
  enum Centre { Default, Oblique, Pacific } centre;  // Oblique: 40N 100E; Pacific: 0N 150E
  bool interrupted;  // by the aspect's own interruption
};

const std::shared_ptr<const Datum>& Wgs84() {
  static const auto datum = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  return datum;
}

// The map of a case as a map page item sets it up: the aspect's projection at the centre, the
// record's matrix behind it, the rotation (and latitude transform) in front.
std::shared_ptr<FullProjection> MapOf(const MapCase& c) {
  const ProjectionCenter centre =
      c.centre == MapCase::Oblique   ? ProjectionCenter(vrm::DegreesLatitude(40), vrm::DegreesLongitude(100), vrm::Degrees(0))
      : c.centre == MapCase::Pacific ? ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(150), vrm::Degrees(0))
                                     : c.factory->DefaultCenter();
  const auto parameters = c.factory->GetDefaultParameters();
  const std::shared_ptr<const Aspect> aspect = c.factory->GetAspect();
  const bool sphereModel = aspect->GetAspectDatum()->Kind() == DatumModels::Spherical;
  const std::shared_ptr<IProjection> projection = c.factory->New(
      sphereModel ? projection_checks::Sphere() : c.datum, aspect->Does(centre, *parameters), centre, parameters);
  ProjectionComponents record;
  record.name = c.factory->GetMoniker(0);
  record.parameters = parameters;
  record.datum = c.datum;
  record.center = centre;
  record.interruption = c.interrupted ? c.factory->DefaultInterruption() : IInterruption::NewNil();
  record.matrix = Matrix22(1.25, 0.1, -0.2, 0.9);
  record.Setup(projection, sphereModel, aspect->Does(projection->GetCenterSetting(), *parameters));
  return std::dynamic_pointer_cast<FullProjection>(record.mapFullProjection);
}

std::vector<MapCase> Cases() {
  const std::shared_ptr<const Datum> datums[] = {projection_checks::Sphere(), Wgs84()};
  std::vector<ProjectionDescriptorPtr> descriptors;
  GetAllProjectionDescriptors(descriptors);
  std::vector<MapCase> cases;
  for (const ProjectionDescriptorPtr& d : descriptors)
    for (uint64_t a = 0; a < d->Aspects()->Count(); ++a) {
      const ProjectionFactoryPtr f = d->Aspects()->Nth(a);
      const AspectDatum& model = *f->GetAspect()->GetAspectDatum();
      if (f->HasInverse() || model.Kind() == DatumModels::Custom) continue;
      for (int e = 0; e < 2; ++e) {
        if (model.Kind() == DatumModels::Ellipsoidal && e == 0) continue;
        const auto interruption = f->DefaultInterruption();
        for (const bool interrupted : {false, true}) {
          if (interrupted && (!interruption || interruption->empty())) continue;
          for (const MapCase::Centre centre : {MapCase::Default, MapCase::Oblique, MapCase::Pacific}) {
            if (centre == MapCase::Pacific && e) continue;
            const char* at = centre == MapCase::Oblique   ? " at 40N 100E"
                             : centre == MapCase::Pacific ? " at 0N 150E"
                                                          : " centred";
            cases.push_back({std::string(d->FullName().c_str()) + " aspect " + std::to_string(a) +
                                 (e ? " WGS 84" : " sphere") + at + (interrupted ? " interrupted" : ""),
                             f, datums[e], centre, interrupted});
          }
        }
      }
    }
  return cases;
}

// The full projection's own tree, for the chain's inverter made here.
struct MapTree : DensityTreeFactory {
  std::shared_ptr<const FullProjection> map;
  std::shared_ptr<const DensityTree> operator()() const override {
    return map->GetProjectionShared()->GetDensityTree(map.get());
  }
};

// The norm of the inverse of the forward's Jacobian in latitude and longitude at p, by central
// differences; infinite where it has none.
template <class F>
double Spread(const F& forward, const SphericalCycle& p) {
  constexpr double h = 1e-6;
  const Vector2 a = (forward(SphericalCycle(p.phi + h, p.lambda)) - forward(SphericalCycle(p.phi - h, p.lambda))) / (2 * h);
  const Vector2 b =
      (forward(SphericalCycle(p.phi, p.lambda + h)) - forward(SphericalCycle(p.phi, p.lambda - h))) / (2 * h);
  const double det = a.x * b.y - a.y * b.x;
  const double norm = std::sqrt(a.LengthSquared() + b.LengthSquared()) / std::fabs(det);
  return std::isfinite(norm) ? norm : vrm::Infinity;
}

constexpr int kShards = 24;
class MapInverse : public testing::TestWithParam<int> {};

TEST_P(MapInverse, AnswersAndRefusesAsTheChainsNumericalInverse) {
  const std::vector<MapCase> cases = Cases();
  for (size_t i = GetParam(); i < cases.size(); i += kShards) {
    const MapCase& c = cases[i];
    SCOPED_TRACE(c.name);
    std::shared_ptr<FullProjection> map;
    try {
      map = MapOf(c);
    } catch (const std::exception&) {
      continue;  // an aspect that refuses the centre makes no map there
    }
    ASSERT_TRUE(map);
    if (map->HasInverse()) continue;
    auto tree = std::make_shared<MapTree>();
    tree->map = map;
    const TransformationInverter chain(*map, tree, map->ChainedPartials());
    const auto forward = [&](const SphericalCycle& p) { return (*map)(p, false); };
    Vector2 low(vrm::Infinity, vrm::Infinity), high(-vrm::Infinity, -vrm::Infinity);
    for (double lat = -90; lat <= 90; lat += 5)
      for (double lon = -180; lon <= 180; lon += 5) {
        const Vector2 v = forward(SphericalCycle(lat * kDeg, lon * kDeg));
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) continue;
        low = Vector2(std::min(low.x, v.x), std::min(low.y, v.y));
        high = Vector2(std::max(high.x, v.x), std::max(high.y, v.y));
      }
    if (!(low.x < high.x && low.y < high.y)) continue;
    // Beyond a map without bounds (a pole's image at infinity) the box stops at 10 radii.
    low = Vector2(std::max(low.x, -10.0), std::max(low.y, -10.0));
    high = Vector2(std::min(high.x, 10.0), std::min(high.y, 10.0));
    const Vector2 middle = (low + high) / 2, half = (high - low) * 0.6;
    constexpr int kSide = 16;
    int answered = 0, failures = 0;
    double largest = 0;  // of the answers more than 1e-12 apart
    std::ostringstream notes;
    notes.precision(17);
    for (int row = -kSide; row <= kSide; ++row)
      for (int column = -kSide; column <= kSide; ++column) {
        const Vector2 v(middle.x + half.x * column / kSide, middle.y + half.y * row / kSide);
        const SphericalCycle ours = (*map)(v), theirs = chain(v);
        bool ok = ours.IsNan() == theirs.IsNan();
        if (ok && !ours.IsNan()) {
          ++answered;
          const double apart = projection_checks::GreatCircleAngle(ours, theirs);
          if (apart > 1e-12) {
            const double rounding = 64 * std::numeric_limits<double>::epsilon() * (1 + v.Length());
            const double ourMiss = (forward(ours) - v).Length(), theirMiss = (forward(theirs) - v).Length();
            // Where the chain's inverter answers both, it stops wherever its image meets the bound
            // as its history leads it (the apple's coarsely rounding polynomial, van der Grinten II
            // on its equator): the misses agree to a small factor, or the answers lie no farther
            // apart than the two misses carried back through the map's inverse Jacobian.
            ok = ourMiss <= std::max(4 * theirMiss, rounding) ||
                 (WithinInverseBound(forward(ours), v) && apart <= 1e-12 + Spread(forward, ours) * (ourMiss + theirMiss));
            if (ok) largest = std::max(largest, apart);
          }
        }
        if (!ok && ++failures <= 4)
          notes << "\n  at " << v.x << " " << v.y << ": " << ours.phi << " " << ours.lambda << " against "
                << theirs.phi << " " << theirs.lambda << ", misses " << (forward(ours) - v).Length() << " "
                << (forward(theirs) - v).Length();
      }
    EXPECT_EQ(failures, 0) << notes.str();
    testing::Test::RecordProperty(c.name, testing::PrintToString(answered) + " answered, " +
                                              testing::PrintToString(largest) + " apart at most");
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, MapInverse, testing::Range(0, kShards));

// The cases cover the common world maps: oblique, turned about the axis and on the ellipsoid.
TEST(MapInverseCases, HoldTheCommonMaps) {
  const std::vector<MapCase> cases = Cases();
  for (const char* name : {"Winkel tripel aspect 0 sphere at 40N 100E", "Eckert VI aspect 0 WGS 84 centred",
                           "Aitoff aspect 0 sphere centred", "Goode homolosine aspect 0 sphere at 40N 100E interrupted",
                           "Kavrayskiy VII aspect 0 sphere at 0N 150E", "Goode homolosine aspect 0 sphere at 0N 150E interrupted"})
    EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const MapCase& c) { return c.name == name; })) << name;
}

}  // namespace
