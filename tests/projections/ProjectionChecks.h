#pragma once
// Checks the projection family tests share.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Datum.h"
#include "IPersistable.h"
#include "IPlanePath.h"
#include "IProjection.h"
#include "NumericalInverse.h"
#include "PersistIOStream.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "Projection.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"

namespace projection_checks {

inline const std::shared_ptr<const Datum>& Sphere() {
  static const auto datum = std::make_shared<const Datum>(DefaultSphericalDatum());
  return datum;
}

// The descriptor's default aspect on the unit sphere, with its default parameters or the given
// ones; the aspect centre and the centre setting are the factory's default centre unless given.
inline std::shared_ptr<IProjection> OnSphere(const IProjectionDescriptor& d,
                                             std::shared_ptr<const ProjectionParameterArray> parameters = nullptr,
                                             const std::optional<ProjectionCenter>& aspectCenter = std::nullopt,
                                             const std::optional<ProjectionCenter>& centerSetting = std::nullopt) {
  const ProjectionFactoryPtr f = d.DefaultAspect();
  return f->New(Sphere(), aspectCenter.value_or(f->DefaultCenter()), centerSetting.value_or(f->DefaultCenter()),
                parameters ? parameters : f->GetDefaultParameters());
}

template <class D>
std::shared_ptr<IProjection> OnSphere() {
  return OnSphere(D());
}

// The registered name's aspect at its default centre, with its default parameters or the given ones.
inline std::shared_ptr<IProjection> Registered(const char* name, const std::shared_ptr<const Datum>& datum = Sphere(),
                                               uint64_t aspect = 0,
                                               std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  const auto f = GetProjectionByName(UTF8String(name))->Aspects()->Nth(aspect);
  return f->New(datum, f->DefaultCenter(), f->DefaultCenter(), parameters ? parameters : f->GetDefaultParameters());
}

template <class T>
const T& As(const std::shared_ptr<IProjection>& p) {
  return dynamic_cast<const T&>(*p);
}

inline Vector2 At(const IProjection& p, double phiDegrees, double lambdaDegrees, int32_t cycle = 0) {
  constexpr double deg = 0.017453292519943295;
  return p(SphericalCycle(phiDegrees * deg, lambdaDegrees * deg, 0, cycle));
}

// The great-circle angle (radians) between two points, so that a pole's longitude does not count.
inline double GreatCircleAngle(const Spherical& a, const Spherical& b) {
  const Vector3 u(a), v(b);
  const double cx = u.y * v.z - u.z * v.y, cy = u.z * v.x - u.x * v.z, cz = u.x * v.y - u.y * v.x;
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), u.x * v.x + u.y * v.y + u.z * v.z);
}

// The great-circle angle (radians) between a point (degrees) and the inverse of its image;
// infinite where either way gives nothing.
inline double RoundTripAngle(const IProjection& p, double phiDegrees, double lambdaDegrees) {
  const SphericalCycle s(phiDegrees * 0.017453292519943295, lambdaDegrees * 0.017453292519943295);
  const SphericalCycle back = p(p(s));
  if (std::isnan(back.phi) || std::isnan(back.lambda)) return INFINITY;
  return GreatCircleAngle(s, back);
}

// What a writer puts in a memory stream, read back as a persisted object.
inline std::unique_ptr<IPersistable> ReadBack(const std::function<void(PersistOStream&)>& write) {
  PersistMemIOBuffer buffer;
  PersistMemOStream os(buffer);
  write(os);
  PersistMemIStream is(buffer);
  return std::unique_ptr<IPersistable>(IPersistable::InitializeFrom(is));
}

// The unit in the last place of x rounded to a double, at its magnitude.
inline double UlpOf(long double x) {
  const double d = std::fabs(double(x));
  return std::nextafter(d, HUGE_VAL) - d;
}

inline bool NoPointAt(const Vector2& v) { return std::isnan(v.x) && std::isnan(v.y); }
inline bool NoLocationAt(const SphericalCycle& s) { return std::isnan(s.phi) && std::isnan(s.lambda); }

// The curves of the outline's one closed path; none, and a failure, when it is not one closed path.
inline std::vector<IPlanePath::CurvePtr> OutlineCurves(const IProjection& p) {
  const PlanePathListPtr bounds = p.GetBounds();
  std::vector<IPlanePath::CurvePtr> curves;
  if (!bounds || bounds->size() != 1 || !(*bounds)[0]->IsClosed()) {
    ADD_FAILURE() << "not one closed path";
    return curves;
  }
  for (const auto& c : *(*bounds)[0]) curves.push_back(c);
  return curves;
}

// The outline is one closed path whose traced points are finite; answers its number of curves.
inline std::size_t ClosedOutlineCurves(const IProjection& p) {
  const auto curves = OutlineCurves(p);
  if (curves.empty()) return 0;
  const Vector2 first = curves.front()->F(UnitInterval(0));
  Vector2 last;
  for (const auto& curve : curves)
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      last = curve->F(UnitInterval(t));
      EXPECT_TRUE(std::isfinite(last.x) && std::isfinite(last.y));
    }
  EXPECT_NEAR(first.x, last.x, 1e-12);
  EXPECT_NEAR(first.y, last.y, 1e-12);
  return curves.size();
}

// The descriptor's names, version 768, and its one aspect's traits bits and number of parameters;
// answers that aspect, or null when there is not one.
// One row of a family's catalogue table: the descriptor, its names, traits bits and parameter count.
struct CatalogueRow {
  std::shared_ptr<IProjectionDescriptor> d;
  const char* full;
  const char* menu;
  const char* family;
  unsigned traits;
  std::size_t parameters;
};

inline ProjectionFactoryPtr ExpectCatalogueEntry(const IProjectionDescriptor& d, const char* full, const char* menu,
                                                 const char* family, unsigned traits, std::size_t parameters) {
  EXPECT_EQ(d.FullName(), UTF8String(full));
  EXPECT_EQ(d.MenuName(), UTF8String(menu)) << full;
  EXPECT_EQ(d.FamilyName(), UTF8String(family)) << full;
  EXPECT_EQ(d.GetVersion(), 768) << full;
  EXPECT_EQ(d.Aspects()->Count(), 1u) << full;
  if (d.Aspects()->Count() != 1) return nullptr;
  const ProjectionFactoryPtr f = d.DefaultAspect();
  EXPECT_EQ(unsigned(f->GetTraits().Bits()), traits) << full;
  EXPECT_EQ(f->GetDefaultParameters()->size(), parameters) << full;
  return f;
}

inline ProjectionFactoryPtr ExpectCatalogueEntry(const CatalogueRow& r) {
  return ExpectCatalogueEntry(*r.d, r.full, r.menu, r.family, r.traits, r.parameters);
}

// The registry files `name` under the descriptor of that full name, with that menu name and family.
inline void ExpectFiledAs(ProjectionRegistry& registry, const char* name, const char* full, const char* menu,
                          const char* family) {
  const NamedProjectionPtr named = registry.GetNamedProjection(UTF8String(name));
  ASSERT_NE(named, nullptr) << name;
  EXPECT_EQ(named->descriptor->FullName(), UTF8String(full)) << name;
  EXPECT_EQ(named->menuName, UTF8String(menu)) << name;
  EXPECT_EQ(named->family, UTF8String(family)) << name;
}

// One row of a table of registered names: the name, and the full name, menu name and family it is filed under.
struct FiledName {
  const char* name;
  const char* full;
  const char* menu;
  const char* family;
};

inline void ExpectFiledAs(ProjectionRegistry& registry, const FiledName& r) {
  ExpectFiledAs(registry, r.name, r.full, r.menu, r.family);
}

// Forward then inverse over the globe, away from the poles and the cut.
inline void RoundTripGrid(const IProjection& p, double tolerance) {
  constexpr double deg = 0.017453292519943295;
  for (double lat = -85; lat <= 85; lat += 17)
    for (double lon = -175; lon <= 175; lon += 25) {
      SCOPED_TRACE(testing::Message() << lon << " " << lat);
      const SphericalCycle back = p(p(SphericalCycle(lat * deg, lon * deg)));
      EXPECT_NEAR(back.phi, lat * deg, tolerance);
      EXPECT_NEAR(back.lambda, lon * deg, tolerance);
    }
}

// Forward then inverse on the latitudes -max, -max/2 ... max (degrees) at each longitude.
inline void ExpectRoundTrips(const IProjection& p, double maxLatitude, double tolerance, const std::string& what,
                             std::initializer_list<double> longitudes) {
  constexpr double deg = 0.017453292519943295;
  for (double phi = -maxLatitude; phi <= maxLatitude; phi += maxLatitude / 4)
    for (double lambda : longitudes) {
      const SphericalCycle back = p(At(p, phi, lambda));
      EXPECT_NEAR(back.phi, phi * deg, tolerance) << what << " at " << phi << ", " << lambda;
      EXPECT_NEAR(back.lambda, lambda * deg, tolerance) << what << " at " << phi << ", " << lambda;
    }
}

// Forward then inverse on every 0.25° of latitude from `from` up to `to` (degrees, both
// hemispheres) at every 4° of longitude; the worst latitude or longitude error (radians) must
// stay within the tolerance.
inline void ExpectRoundTripsTowardThePoles(const IProjection& p, double tolerance, const std::string& what,
                                           double from = 80, double to = 89.75) {
  constexpr double deg = 0.017453292519943295;
  double worst = 0, worstPhi = 0, worstLambda = 0;
  for (double lat = from; lat <= to; lat += 0.25)
    for (double sign : {-1.0, 1.0})
      for (double lon = -180; lon <= 180; lon += 4) {
        const SphericalCycle s(sign * lat * deg, lon * deg), back = p(p(s));
        const double dLambda = std::remainder(back.lambda - s.lambda, 2 * M_PI);
        const double error = std::isnan(back.phi) || std::isnan(dLambda)
                                 ? INFINITY
                                 : std::max(std::fabs(back.phi - s.phi), std::fabs(dLambda));
        if (!(error <= worst)) {
          worst = error;
          worstPhi = sign * lat;
          worstLambda = lon;
        }
      }
  EXPECT_LE(worst, tolerance) << what << " at " << worstPhi << ", " << worstLambda;
}

// h = k and the parallels cross the meridians at right angles, by central differences, on the
// ellipsoid of squared eccentricity e2 (0 for the sphere); latitudes and longitudes in degrees.
inline void ExpectConformal(const IProjection& p, double e2, std::initializer_list<std::pair<double, double>> latLons,
                            double tolerance = 1e-7) {
  constexpr double deg = 0.017453292519943295;
  const double d = 1e-5;
  for (const auto& [lat, lon] : latLons) {
    SCOPED_TRACE(testing::Message() << lat << " " << lon);
    const double phi = lat * deg, lambda = lon * deg, s = std::sin(phi);
    const Vector2 e = p(SphericalCycle(phi, lambda + d)), w = p(SphericalCycle(phi, lambda - d));
    const Vector2 n = p(SphericalCycle(phi + d, lambda)), so = p(SphericalCycle(phi - d, lambda));
    const double xl = (e.x - w.x) / (2 * d), yl = (e.y - w.y) / (2 * d);
    const double xp = (n.x - so.x) / (2 * d), yp = (n.y - so.y) / (2 * d);
    const double w2 = 1 - e2 * s * s;
    const double h = std::hypot(xp, yp) / ((1 - e2) / (w2 * std::sqrt(w2)));
    const double k = std::hypot(xl, yl) / (std::cos(phi) / std::sqrt(w2));
    EXPECT_NEAR(h / k, 1, tolerance);
    EXPECT_NEAR((xl * xp + yl * yp) / (std::hypot(xl, yl) * std::hypot(xp, yp)), 0, tolerance);
  }
}

// The inverse takes the images of the +-180 degree meridians, on a 1 degree grid of latitudes
// between the poles, back to +-180 degrees; points the forward refuses are skipped.
inline void ExpectSeamInverts(const IProjection& p, const std::string& what, double maxLatitude = 89) {
  constexpr double deg = 0.017453292519943295;
  for (double phi = -maxLatitude; phi <= maxLatitude; phi += 1)
    for (double lambda : {-180.0, 180.0}) {
      const Vector2 v = At(p, phi, lambda);
      if (NoPointAt(v)) continue;
      const SphericalCycle back = p(v);
      EXPECT_NEAR(back.lambda, lambda * deg, 1e-12) << what << " at " << phi << ", " << lambda;
      EXPECT_NEAR(back.phi, phi * deg, 1e-8) << what << " at " << phi << ", " << lambda;
    }
}

// |det J| / cos phi by central differences: 1 where the map of the unit sphere keeps area.
inline double AreaScale(const IProjection& p, double phi, double lambda) {
  const double h = 1e-5;
  const Vector2 e = p(SphericalCycle(phi, lambda + h)), w = p(SphericalCycle(phi, lambda - h));
  const Vector2 n = p(SphericalCycle(phi + h, lambda)), s = p(SphericalCycle(phi - h, lambda));
  const double xl = (e.x - w.x) / (2 * h), yl = (e.y - w.y) / (2 * h);
  const double xp = (n.x - s.x) / (2 * h), yp = (n.y - s.y) / (2 * h);
  return std::fabs(xl * yp - xp * yl) / std::cos(phi);
}

// The area scale is 1 on every latitude and longitude (degrees).
inline void ExpectEqualArea(const IProjection& p, const std::string& what, std::initializer_list<double> latitudes,
                            std::initializer_list<double> longitudes, double tolerance = 1e-7) {
  constexpr double deg = 0.017453292519943295;
  for (double phi : latitudes)
    for (double lambda : longitudes)
      EXPECT_NEAR(AreaScale(p, phi * deg, lambda * deg), 1, tolerance) << what << " " << phi << " " << lambda;
}

// Points of PROJ 9.1.1, printed by
//   printf "%s\n" "-180 -85" "-150 -60" ... | proj +proj=NAME +R=1 -f %.17g
// for these (latitude, longitude) pairs in degrees.
inline constexpr double kProjInputs[12][2] = {{-85, -180}, {-60, -150}, {-41, -100}, {-20, -30}, {0, 0},   {10, 15},
                                              {40, 60},    {45, 100},   {70, 135},   {85, 179},  {0, 180}, {-75, 45}};
using ProjTable = double[12][2];

// Our forward at kProjInputs against PROJ's points, each scaled by xScale and yScale.
inline void ExpectProjTable(const IProjection& p, const ProjTable& reference, double tolerance, const char* what,
                            double xScale = 1, double yScale = 1) {
  for (int i = 0; i < 12; ++i) {
    const Vector2 v = At(p, kProjInputs[i][0], kProjInputs[i][1]);
    EXPECT_NEAR(v.x, reference[i][0] * xScale, tolerance) << what << " row " << i;
    EXPECT_NEAR(v.y, reference[i][1] * yScale, tolerance) << what << " row " << i;
  }
}

// One PROJ operation on radians in, its plane coordinates out.
class ProjOperation {
 public:
  explicit ProjOperation(const std::string& definition)
      : fContext(Quiet(proj_context_create())), fOp(proj_create(fContext, definition.c_str())) {}
  ~ProjOperation() {
    proj_destroy(fOp);
    proj_context_destroy(fContext);
  }
  ProjOperation(const ProjOperation&) = delete;
  ProjOperation& operator=(const ProjOperation&) = delete;
  bool Valid() const { return fOp != nullptr; }
  Vector2 Forward(double phi, double lambda) const {
    const PJ_COORD c = proj_trans(fOp, PJ_FWD, proj_coord(lambda, phi, 0, 0));
    return Vector2(c.xy.x, c.xy.y);
  }

 private:
  // Points off the map are errors that PROJ would log.
  static PJ_CONTEXT* Quiet(PJ_CONTEXT* c) {
    proj_log_level(c, PJ_LOG_NONE);
    return c;
  }
  PJ_CONTEXT* fContext;
  PJ* fOp;
};

// The latitudes -maxLatitude, -maxLatitude + latitudeStep ... up to maxLatitude, and the same of
// longitudes (degrees).
struct ProjGrid {
  double maxLatitude, latitudeStep, maxLongitude, longitudeStep;
};

// Our forward against PROJ's over the grid; PROJ's point is scaled by `scale` and its y shifted
// by `yShift` where its definition differs from ours.
inline void ExpectProjGrid(const IProjection& p, const std::string& definition, double tolerance, const ProjGrid& grid,
                           double scale = 1, double yShift = 0) {
  constexpr double deg = 0.017453292519943295;
  SCOPED_TRACE(definition);
  const ProjOperation proj(definition);
  ASSERT_TRUE(proj.Valid());
  for (double lat = -grid.maxLatitude; lat <= grid.maxLatitude; lat += grid.latitudeStep)
    for (double lon = -grid.maxLongitude; lon <= grid.maxLongitude; lon += grid.longitudeStep) {
      const Vector2 r = proj.Forward(lat * deg, lon * deg), v = At(p, lat, lon);
      // Where PROJ has no point, ours has none either.
      if (!std::isfinite(r.x) || !std::isfinite(r.y)) {
        EXPECT_TRUE(NoPointAt(v)) << lon << " " << lat;
        continue;
      }
      EXPECT_NEAR(v.x, r.x * scale, tolerance) << lon << " " << lat;
      EXPECT_NEAR(v.y, r.y * scale + yShift, tolerance) << lon << " " << lat;
    }
}

// Latitudes and longitudes (degrees) from `from` to `to` by `step`.
struct DegreeRange {
  double from, to, step;
};

// The density tree of a projection, as its own numerical inverse takes it.
struct SharedDensityTree : DensityTreeFactory {
  std::shared_ptr<const Projection> p;
  std::shared_ptr<const DensityTree> operator()() const override {
    return p->GetProjectionShared()->GetDensityTree(p.get());
  }
};

// The images of a grid taken back: `start` alone within `tolerance` of each point, and the
// numerical inverse started from it within the inverse bound of the target and within the
// tolerance, in under a third of the forward evaluations that the density tree's starts take.
// Longitudes are compared modulo 2 pi, away from the poles.
inline void ExpectStartMeetsImages(const std::shared_ptr<IProjection>& projection, const InverseTransformation& start,
                                   const DegreeRange& latitudes, const DegreeRange& longitudes, double tolerance) {
  constexpr double deg = 0.017453292519943295;
  const std::shared_ptr<const Projection> p = std::dynamic_pointer_cast<const Projection>(projection);
  ASSERT_TRUE(p);
  auto tree = std::make_shared<SharedDensityTree>();
  tree->p = p;
  const std::shared_ptr<const InverseTransformation> guess(&start, [](const InverseTransformation*) {});
  uint64_t withStart = 0, withTree = 0;
  const auto expectNear = [&](const SphericalCycle& back, const SphericalCycle& s, double lat) {
    ASSERT_FALSE(back.IsNan());
    EXPECT_NEAR(back.phi, s.phi, tolerance);
    if (std::fabs(lat) < 90) {
      EXPECT_NEAR(std::remainder(back.lambda - s.lambda, 2 * vrm::pi), 0, tolerance) << back.lambda;
    }
  };
  for (double lat = latitudes.from; lat <= latitudes.to; lat += latitudes.step)
    for (double lon = longitudes.from; lon <= longitudes.to; lon += longitudes.step) {
      SCOPED_TRACE(testing::Message() << lat << " " << lon);
      const SphericalCycle s(lat * deg, lon * deg);
      const Vector2 target = (*p)(s);
      expectNear(start(target), s, lat);
      // New inverters for each target, so that none is predicted from the last two.
      const TransformationInverter seeded(*p, tree), started(*p, tree, nullptr, guess);
      const SphericalCycle back = started(target);
      expectNear(back, s, lat);
      EXPECT_TRUE(WithinInverseBound((*p)(back), target));
      EXPECT_FALSE(seeded(target).IsNan());
      withStart += started.Evaluations();
      withTree += seeded.Evaluations();
    }
  EXPECT_LT(withStart * 3, withTree) << withStart << " against " << withTree;
}

}  // namespace projection_checks
