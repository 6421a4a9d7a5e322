// The retroazimuthal family: its registration table; Hammer's two hemispheres, Littrow and
// Craig at their known points, edges and outlines; the retroazimuthal property against
// GeographicLib's azimuths on the sphere, Littrow's conformality, and the inverses.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "BoundaryUtils.h"
#include "MessageOf.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "Retroazimuthals.h"
#include "SameBits.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;

ProjectionRegistry& Family() {
  static ProjectionRegistry registry(RetroazimuthalMakers());
  return registry;
}

const IProjectionDescriptor& Named(const char* name) { return *Family().GetProjectionByName(UTF8String(name)); }

// The latitude of origin as a document may hold it, past the filter.
std::shared_ptr<const ProjectionParameterArray> Origin(double degrees) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(
      std::make_shared<LatitudeParameterValue>(UTF8String("Latitude of origin"), vrm::Degrees(degrees),
                                               std::make_shared<StandardParallelFilter>()),
      true, true);
  return parameters;
}

std::shared_ptr<IProjection> Make(const char* name, std::optional<double> phi0 = std::nullopt) {
  return OnSphere(Named(name), phi0 ? Origin(*phi0) : nullptr);
}

const char* const kBack = "Hammer retroazimuthal back hemisphere";
const char* const kFront = "Hammer retroazimuthal front hemisphere";
const char* const kCraig = "Craig retroazimuthal";

void ExpectPoint(const Vector2& v, double x, double y, double tolerance) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
}


// The distance (radians) and azimuth (radians, clockwise from north) from a point to the
// target, on the unit sphere.
struct ToTarget {
  double distance, azimuth;
};
ToTarget TowardsTarget(double lat, double lon, double phi0Degrees) {
  static const GeographicLib::Geodesic sphere(1, 0);
  double s12, azi1, azi2;
  sphere.Inverse(lat, lon, phi0Degrees, 0, s12, azi1, azi2);
  return {s12, azi1 * kDeg};
}

double AngleBetween(double a, double b) { return std::remainder(a - b, 2 * kPi); }

// Points on the plane no projection here maps to, and non-numbers: none may hang, and the
// answer is a location or none.
const Vector2 kStrayPoints[] = {Vector2(1e6, 0),
                                Vector2(-50, 50),
                                Vector2(vrm::Nan, 0),
                                Vector2(0, vrm::Nan),
                                Vector2(vrm::Infinity, 0),
                                Vector2(0, -vrm::Infinity),
                                Vector2(-vrm::Infinity, vrm::Infinity)};

void ExpectStrayPointsAnswered(const IProjection& p, const char* what) {
  for (const Vector2& v : kStrayPoints) {
    const SphericalCycle s = p(v);
    EXPECT_EQ(std::isnan(s.phi), std::isnan(s.lambda)) << what << " " << v.x << " " << v.y;
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
      EXPECT_TRUE(NoLocationAt(s)) << what << " " << v.x << " " << v.y;
    }
  }
}

// Forward then inverse on a grid, over the points the projection maps.
void ExpectRoundTripsWhereMapped(const IProjection& p, double tolerance, const char* what, double latStep = 10,
                                 double lonStep = 10) {
  int mapped = 0;
  for (double lat = -85; lat <= 85; lat += latStep)
    for (double lon = -175; lon <= 175; lon += lonStep) {
      const Vector2 v = At(p, lat, lon);
      if (NoPointAt(v)) continue;
      ++mapped;
      const SphericalCycle back = p(v);
      EXPECT_NEAR(back.phi, lat * kDeg, tolerance) << what << " " << lat << " " << lon;
      EXPECT_NEAR(back.lambda, lon * kDeg, tolerance) << what << " " << lat << " " << lon;
    }
  EXPECT_GT(mapped, 20) << what;
}

}  // namespace

// ---- the family ----

TEST(RetroazimuthalsTest, RegistrationTable) {
  std::vector<ProjectionDescriptorPtr> descriptors;
  Family().GetAllProjectionDescriptors(descriptors);
  const char* order[] = {kCraig, "Littrow", kBack, kFront};
  ASSERT_EQ(descriptors.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const ProjectionDescriptorPtr& d = descriptors[i];
    EXPECT_EQ(d->FullName(), UTF8String(order[i]));
    EXPECT_EQ(d->ParentName(), UTF8String()) << order[i];
    EXPECT_EQ(d->ProjectionClass()->Name(), UTF8String("Azimuthal")) << order[i];
    const ProjectionFactoryPtr f = d->DefaultAspect();
    EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Equatorial) << order[i];
    EXPECT_EQ(f->GetAspect()->GetAspectDatum()->Kind(), DatumModels::Spherical) << order[i];
    EXPECT_EQ(f->DefaultCenter(), ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0))) << order[i];
    EXPECT_EQ(f->GetParametricCenter(), nullptr) << order[i];
  }
  const CatalogueRow rows[] = {
      {std::make_shared<CraigDescriptor>(), kCraig, "Craig", "retroazimuthal", 0, 1},
      {std::make_shared<LittrowDescriptor>(), "Littrow", "Littrow", "retroazimuthal", 5, 0},
      {std::make_shared<HammerRetroazimuthalBackDescriptor>(), kBack, "Hammer back hemisphere", "retroazimuthal", 0, 1},
      {std::make_shared<HammerRetroazimuthalFrontDescriptor>(), kFront, "Hammer front hemisphere", "retroazimuthal", 0,
       1}};
  for (const CatalogueRow& r : rows) ExpectCatalogueEntry(r);
  const FiledName named[] = {{"Mecca", kCraig, "Mecca", "retroazimuthal"},
                             {"Weir azimuthal", "Littrow", "Weir azimuthal", "retroazimuthal"},
                             {kBack, kBack, "Hammer back hemisphere", "retroazimuthal"},
                             {kFront, kFront, "Hammer front hemisphere", "retroazimuthal"}};
  for (const FiledName& r : named) ExpectFiledAs(Family(), r);

  // The latitude of origin: 21°25' for Craig, 45° for Hammer, filtered as a standard parallel.
  for (const auto& [name, degrees] : {std::pair{kCraig, 21 + 25 / 60.0}, {kBack, 45.0}, {kFront, 45.0}}) {
    const auto f = Named(name).DefaultAspect();
    const auto& phi0 = dynamic_cast<const LatitudeParameterValue&>(*(*f->GetDefaultParameters())[0]);
    EXPECT_EQ(phi0.GetTitle(), UTF8String("Latitude of origin")) << name;
    EXPECT_NEAR(phi0.Get().Value(), degrees, 1e-13) << name;
    EXPECT_NE(dynamic_cast<const StandardParallelFilter*>(phi0.GetFilter().get()), nullptr) << name;
    EXPECT_NE(std::dynamic_pointer_cast<const GlobalUserPathSpec>(f->DefaultBoundary()), nullptr) << name;
    EXPECT_EQ(f->DefaultPolicy(), 0u) << name;
  }
  EXPECT_EQ(Named("Littrow").DefaultAspect()->DefaultPolicy(), 1u);
}

TEST(RetroazimuthalsTest, ClonesMapBitForBitLikeTheirSources) {
  for (const char* name : {kCraig, "Littrow", kBack, kFront}) {
    const auto p = Make(name), clone = p->Clone();
    EXPECT_EQ(typeid(*clone), typeid(*p)) << name;
    for (double lat = -90; lat <= 90; lat += 7.5)
      for (double lon = -180; lon <= 180; lon += 15) {
        const Vector2 a = At(*p, lat, lon), b = At(*clone, lat, lon);
        EXPECT_TRUE(IdenticalBits(a.x, b.x) && IdenticalBits(a.y, b.y)) << name << " " << lat << " " << lon;
        if (!p->HasInverse() || NoPointAt(a)) continue;
        const SphericalCycle u = (*p)(a), v = (*clone)(a);
        EXPECT_TRUE(IdenticalBits(u.phi, v.phi) && IdenticalBits(u.lambda, v.lambda)) << name << " " << lat << " " << lon;
      }
  }
}

TEST(RetroazimuthalsTest, LatitudesOfOriginThatMakeNoMapAreRefused) {
  for (const char* name : {kCraig, kBack, kFront})
    for (double degrees : {90.0, -90.0, 120.0, vrm::Nan, vrm::Infinity}) {
      EXPECT_EQ(MessageOf([&] { Make(name, degrees); }),
                "ProjectionFactoryError: Parameter value is outside of legal range for projection.")
          << name << " " << degrees;
    }
}

// ---- Hammer retroazimuthal ----

TEST(RetroazimuthalsTest, HammerRadiiTargetAndSeries) {
  const auto back = Make(kBack), front = Make(kFront);
  const auto& h = As<HammerRetroazimuthal>(front);
  EXPECT_NEAR(h.Phi0(), kPi / 4, 1e-16);
  EXPECT_NEAR(h.R1(), 3 * kPi / 4, 1e-15);
  EXPECT_NEAR(h.R2(), kPi / 4, 1e-15);
  EXPECT_EQ(h.Sign(), 1);
  // The target.
  ExpectPoint(At(*front, 45, 0), 0, 0, 1e-16);
  EXPECT_TRUE(NoPointAt(At(*back, 45, 0)));
  // 90° from the target cos z = 0 takes the series: distance pi/2. Just inside and outside
  // the series (|cos z| = 0.001) the two forms agree with the distance.
  for (double z : {90.0, 90.0 - 0.0573, 90.0 - 0.05729, 90.0 + 0.05729, 90.0 + 0.0573, 89.0, 91.0}) {
    const Vector2 v = At(*front, 45 - z, 0);
    EXPECT_NEAR(std::hypot(v.x, v.y), z * kDeg, 1e-15) << z;
  }
  // The north pole: on the near pole's arc.
  ExpectPoint(At(*front, 90, 0), 0, h.R2(), 1e-15);
  ExpectPoint(At(*back, 90, 180), 0, -h.R2(), 1e-15);
}

TEST(RetroazimuthalsTest, HammerHemispheresMeetAtTheSeam) {
  const auto back = Make(kBack), front = Make(kFront);
  // lambda = -pi exactly: y = 0 + pi + pi/4, less 2 pi; the general formula's value at +pi.
  ExpectPoint(At(*back, 0, -180), 0, -3 * kPi / 4, 1e-15);
  ExpectPoint(At(*back, 0, 180), 0, -3 * kPi / 4, 1e-15);
  for (double lat : {-80.0, -30.0, 10.0, 70.0}) {
    const Vector2 a = At(*back, lat, -180), b = At(*back, lat, 180);
    ExpectPoint(a, b.x, b.y, 1e-14);
  }
  for (double lat = -90; lat <= 90; lat += 15) {
    EXPECT_TRUE(NoPointAt(At(*front, lat, 100))) << lat;
    EXPECT_TRUE(NoPointAt(At(*front, lat, -100))) << lat;
    EXPECT_TRUE(NoPointAt(At(*back, lat, 80))) << lat;
    EXPECT_TRUE(NoPointAt(At(*back, lat, -80))) << lat;
    for (double lon : {-90.0, 90.0}) {
      const Vector2 a = At(*front, lat, lon), b = At(*back, lat, lon);
      EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y)) << lat << " " << lon;
      EXPECT_TRUE(IdenticalBits(a.x, b.x) && IdenticalBits(a.y, b.y)) << lat << " " << lon;
    }
  }
  EXPECT_FALSE(front->InDomain(SphericalCycle(0, vrm::Nan)));
  EXPECT_FALSE(back->InDomain(SphericalCycle(0, kPi, vrm::Nan)));
}

TEST(RetroazimuthalsTest, HammerOutlines) {
  const struct {
    double phi0, s, r1, r2;
  } rows[] = {{45, 1, 3 * kPi / 4, kPi / 4},
              {-30, -1, kPi / 2 + kPi / 6, kPi / 3},
              {-0.0, -1, kPi / 2, kPi / 2},
              {0, 1, kPi / 2, kPi / 2}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.phi0);
    const auto back = Make(kBack, r.phi0), front = Make(kFront, r.phi0);
    const auto& h = As<HammerRetroazimuthal>(back);
    EXPECT_EQ(h.Sign(), r.s);
    EXPECT_NEAR(h.R1(), r.r1, 1e-15);
    EXPECT_NEAR(h.R2(), r.r2, 1e-15);
    const PlanePathListPtr paths = back->GetBounds();
    ASSERT_EQ(paths->size(), 3u);
    std::vector<std::vector<IPlanePath::CurvePtr>> curves;
    for (const auto& path : *paths) curves.emplace_back(path->begin(), path->end());
    ASSERT_EQ(curves[0].size(), 1u);
    ASSERT_EQ(curves[1].size(), 4u);
    ASSERT_EQ(curves[2].size(), 1u);
    // The rim, clockwise from (pi, 0), whatever phi0 is.
    ExpectPoint(curves[0][0]->F(UnitInterval(0)), kPi, 0, 1e-15);
    ExpectPoint(curves[0][0]->F(UnitInterval(0.25)), 0, -kPi, 1e-15);
    EXPECT_TRUE((*paths)[0]->IsClosed());
    // The far pole's arc through (0, s R1), the near pole's through (0, s R2), then its
    // other half through (0, -s R2), left open.
    ExpectPoint(curves[1][0]->F(UnitInterval(0.5)), 0, r.s * r.r1, 1e-15);
    ExpectPoint(curves[1][2]->F(UnitInterval(0.5)), 0, r.s * r.r2, 1e-15);
    EXPECT_TRUE((*paths)[1]->IsClosed());
    ExpectPoint(curves[2][0]->F(UnitInterval(0)), -r.s * r.r2, 0, 1e-15);
    ExpectPoint(curves[2][0]->F(UnitInterval(0.5)), 0, -r.s * r.r2, 1e-15);
    ExpectPoint(curves[2][0]->F(UnitInterval(1)), r.s * r.r2, 0, 1e-15);
    EXPECT_FALSE((*paths)[2]->IsClosed());
    // The seam: the meridians at -s 90° and s 90°, pole to pole.
    ExpectPoint(curves[1][1]->F(UnitInterval(0)), -r.s * r.r1, 0, 1e-12);
    ExpectPoint(curves[1][3]->F(UnitInterval(1)), r.s * r.r1, 0, 1e-12);

    // The front: seam, near pole's arc, seam, and the far pole's parallel through (0, -s R1).
    const auto front4 = OutlineCurves(*front);
    ASSERT_EQ(ClosedOutlineCurves(*front), 4u);
    ExpectPoint(front4[1]->F(UnitInterval(0.5)), 0, r.s * r.r2, 1e-15);
    ExpectPoint(front4[3]->F(UnitInterval(0.5)), 0, -r.s * r.r1, 1e-12);
  }
}

// On the unit sphere every point lies at its distance from the target from the origin,
// and the direction from it to the origin is its azimuth to the target.
TEST(RetroazimuthalsTest, HammerIsRetroazimuthalAgainstGeographicLib) {
  for (double phi0 : {45.0, -30.0, 10.0}) {
    const auto back = Make(kBack, phi0), front = Make(kFront, phi0);
    for (double lat = -90; lat <= 90; lat += 5)
      for (double lon = -179; lon <= 179; lon += 4) {
        const ToTarget t = TowardsTarget(lat, lon, phi0);
        if (t.distance < 1e-3 || t.distance > kPi - 0.05) continue;
        const Vector2 v = At(std::fabs(lon) <= 90 ? *front : *back, lat, lon);
        EXPECT_NEAR(std::hypot(v.x, v.y), t.distance, 1e-12) << phi0 << " " << lat << " " << lon;
        if (std::fabs(lat) == 90) continue;  // the azimuth at a pole depends on its longitude
        EXPECT_NEAR(AngleBetween(std::atan2(-v.x, -v.y), t.azimuth), 0, 1e-12) << phi0 << " " << lat << " " << lon;
      }
  }
}

TEST(RetroazimuthalsTest, HammerInvertsNumerically) {
  for (double phi0 : {45.0, -30.0}) {
    const auto back = Make(kBack, phi0), front = Make(kFront, phi0);
    EXPECT_FALSE(back->HasInverse());
    ExpectRoundTripsWhereMapped(*front, 1e-9, "front");
    ExpectRoundTripsWhereMapped(*back, 1e-9, "back");
    ExpectStrayPointsAnswered(*front, "front");
    ExpectStrayPointsAnswered(*back, "back");
    // Outside the rim there is nothing.
    EXPECT_TRUE(NoLocationAt((*back)(Vector2(0, 3.2))));
    EXPECT_TRUE(NoLocationAt((*front)(Vector2(3.2, 0))));
  }
}

// The start turns the distance and the azimuth back into the point of each hemisphere: beside
// the poles and on the meridians +-90 degrees, where the hemispheres meet, the round trip is exact.
TEST(RetroazimuthalsTest, HammerInvertsBesideThePoles) {
  for (double phi0 : {45.0, -30.0}) {
    const auto back = Make(kBack, phi0), front = Make(kFront, phi0);
    double worst[2] = {0, 0};
    for (double lat : {-90.0, -89.999, -87.0, -45.0, 0.0, 45.0, 87.0, 89.999, 90.0})
      for (double lon = -180; lon <= 180; lon += 5)
        for (double l : {lon, lon + 0.001, lon - 0.001}) {
          if (std::fabs(l) > 180) continue;
          const bool isFront = std::fabs(l) <= 90;
          // The target's antipode is the whole rim.
          if (!isFront && std::fabs(l) == 180 && lat == -phi0) continue;
          double& w = worst[isFront];
          w = std::max(w, RoundTripAngle(isFront ? *front : *back, lat, l));
        }
    EXPECT_LE(worst[0], 1e-9) << phi0 << " back";
    // Within the survey's bound for the rows beside the poles.
    EXPECT_LE(worst[1], 1e-7) << phi0 << " front";
  }
}

// The hemispheres fold onto each other along the meridians +-90 degrees, where the image moves
// only as the square of the distance from them: their points come back exactly, not sqrt(ulp)
// (some 3e-8) off; points a distance d beside them come back within rounding's share, ulp / d.
TEST(RetroazimuthalsTest, HammerInvertsOnTheFold) {
  for (double phi0 : {45.0, -30.0, 10.0}) {
    const auto back = Make(kBack, phi0), front = Make(kFront, phi0);
    for (double lat = -87; lat <= 87; lat += 3)
      for (double lon : {-90.0, 90.0}) {
        SCOPED_TRACE(testing::Message() << phi0 << " " << lat << " " << lon);
        EXPECT_LE(RoundTripAngle(*front, lat, lon), 1e-12);
        EXPECT_LE(RoundTripAngle(*back, lat, lon), 1e-12);
        for (double d : {1e-4, 1e-3}) {
          const double bound = 4e-15 / (d * kDeg);
          EXPECT_LE(RoundTripAngle(*front, lat, lon * (1 - d / 90)), bound) << d;
          EXPECT_LE(RoundTripAngle(*back, lat, lon * (1 + d / 90)), bound) << d;
        }
      }
  }
}

// The target's antipode, in the back hemisphere's domain, is drawn where its seam meridian meets
// the rim, from either side of the cut; the rim inverts to it and a little beyond it to nothing.
TEST(RetroazimuthalsTest, HammerBackHemisphereAntipode) {
  for (double phi0 : {45.0, -30.0, 10.0}) {
    SCOPED_TRACE(phi0);
    const auto back = Make(kBack, phi0);
    for (double lon : {-180.0, 180.0}) {
      ASSERT_TRUE(back->InDomain(SphericalCycle(-phi0 * kDeg, lon * kDeg)));
      ExpectPoint(At(*back, -phi0, lon), 0, -kPi, 1e-15);
      // Along the meridian towards it the image runs down the seam to the same point, and beside
      // it the distance and azimuth keep their digits.
      for (double d : {1e-6, 1e-9, 1e-12})
        ExpectPoint(At(*back, -phi0 + d, lon), 0, -kPi + d * kDeg, 1e-15);
      for (double d : {1e-3, 1e-6}) {
        const ToTarget t = TowardsTarget(-phi0 + d, lon - std::copysign(d, lon), phi0);
        const Vector2 v = At(*back, -phi0 + d, lon - std::copysign(d, lon));
        EXPECT_NEAR(std::hypot(v.x, v.y), t.distance, 1e-14) << d;
        EXPECT_NEAR(AngleBetween(std::atan2(-v.x, -v.y), t.azimuth), 0, 1e-8) << d;
      }
    }
    for (const Vector2& rim : {Vector2(0, -kPi), Vector2(kPi, 0), Vector2(-kPi * 0.6, kPi * 0.8)}) {
      EXPECT_TRUE(back->InRange(rim)) << rim.x << " " << rim.y;
      const SphericalCycle s = (*back)(rim);
      EXPECT_EQ(s.phi, -phi0 * kDeg);
      EXPECT_EQ(std::fabs(s.lambda), kPi);
    }
    EXPECT_TRUE(NoLocationAt((*back)(Vector2(0, -kPi * (1 + 1e-9)))));
  }
}

// ---- Littrow ----

TEST(RetroazimuthalsTest, LittrowPointsAndInverse) {
  const auto p = Make("Littrow");
  EXPECT_TRUE(p->HasInverse());
  EXPECT_TRUE(p->IsConformal());
  const Vector2 v = At(*p, 30, 45);
  ExpectPoint(v, 0.816496580927726, 0.408248290463863, 1e-15);
  EXPECT_NEAR(v.x, 0.8165, 5e-5);
  EXPECT_NEAR(v.y, 0.4082, 5e-5);
  const SphericalCycle back = (*p)(v);
  EXPECT_NEAR(back.phi, 30 * kDeg, 1e-15);
  EXPECT_NEAR(back.lambda, 45 * kDeg, 1e-15);
  const SphericalCycle half = (*p)(Vector2(0.5, 0));
  EXPECT_EQ(half.phi, 0);
  EXPECT_NEAR(half.lambda, 30 * kDeg, 2e-16);
  // The central meridian, where the quotient for cos phi is 0 / 0: y = tan phi.
  ExpectPoint(At(*p, 30, 0), 0, std::tan(30 * kDeg), 2e-16);
  const SphericalCycle meridian = (*p)(Vector2(0, std::tan(30 * kDeg)));
  EXPECT_NEAR(meridian.phi, 30 * kDeg, 1e-16);
  EXPECT_EQ(meridian.lambda, 0);
  EXPECT_NEAR((*p)(Vector2(-0.0, -1e6)).phi, -kPi / 2 + 1e-6, 1e-15);
  // The centre and the equator.
  ExpectPoint(At(*p, 0, 0), 0, 0, 0);
  for (double lon : {-90.0, -60.0, 15.0, 90.0}) {
    ExpectPoint(At(*p, 0, lon), std::sin(lon * kDeg), 0, 1e-16);
    const SphericalCycle s = (*p)(At(*p, 0, lon));
    EXPECT_EQ(s.phi, 0) << lon;
    EXPECT_NEAR(s.lambda, lon * kDeg, 1e-15) << lon;
  }
  ExpectStrayPointsAnswered(*p, "Littrow");
  for (const Vector2& w : {Vector2(0, vrm::Infinity), Vector2(0, vrm::Nan), Vector2(1e300, 1e300)})
    EXPECT_TRUE(NoLocationAt((*p)(w))) << w.x << " " << w.y;
}

TEST(RetroazimuthalsTest, LittrowEdgesAndDomain) {
  const auto p = Make("Littrow");
  for (double lon : {-120.0, 0.0, 45.0}) {
    EXPECT_TRUE(NoPointAt(At(*p, 90, lon))) << lon;
    EXPECT_TRUE(NoPointAt(At(*p, -90, lon))) << lon;
  }
  for (double lat : {-60.0, 0.0, 45.0}) {
    EXPECT_TRUE(NoPointAt(At(*p, lat, 90.001))) << lat;
    EXPECT_TRUE(NoPointAt(At(*p, lat, -150))) << lat;
    EXPECT_TRUE(NoPointAt(At(*p, lat, 180))) << lat;
  }
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(0.3, vrm::Nan))));
  // The meridians 90° out lie on the x axis beyond 1, north and south alike.
  for (double lat : {-70.0, -20.0, 20.0, 70.0}) {
    const Vector2 v = At(*p, lat, 90);
    EXPECT_NEAR(v.x, 1 / std::cos(lat * kDeg), 1e-14) << lat;
    EXPECT_NEAR(v.y, 0, 1e-15 * std::fabs(v.x)) << lat;
    ExpectPoint(At(*p, lat, -90), -v.x, v.y, 0);
  }
  // Longitudes past a turn are wrapped.
  const Vector2 a = At(*p, 20, 30), b = At(*p, 20, 30 + 360);
  ExpectPoint(b, a.x, a.y, 1e-14);
  // The domain stops at L * 90° of latitude, where the forward still answers.
  const double limit = Littrow::kLatitudeLimit * kPi / 2;
  EXPECT_TRUE(p->InDomain(SphericalCycle(limit, 0.3)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(-limit, -kPi / 2)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(std::nextafter(limit, 2.0), 0.3)));
  const Vector2 far = (*p)(SphericalCycle(std::nextafter(limit, 2.0), 0.3));
  EXPECT_TRUE(std::isfinite(far.x) && std::isfinite(far.y));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, kPi / 2 + 1e-9)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(vrm::Nan, 0)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, vrm::Nan)));
  // The outline: six curves out along the axis and around far away.
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(ClosedOutlineCurves(*p), 6u);
  ExpectPoint(curves[0]->F(UnitInterval(0)), -1, 0, 1e-15);
  const Vector2 corner = curves[0]->F(UnitInterval(1));
  EXPECT_NEAR(corner.x, -1 / std::cos(limit), 1e-3 / std::cos(limit));
  EXPECT_GT(std::fabs(corner.x), 6e11);
  ExpectPoint(curves[3]->F(UnitInterval(0)), 1, 0, 1e-15);
}

TEST(RetroazimuthalsTest, LittrowRoundTripsAndConformality) {
  const auto p = Make("Littrow");
  for (double lat = -88; lat <= 88; lat += 4)
    for (double lon = -89; lon <= 89; lon += 8.9) {
      const SphericalCycle back = (*p)(At(*p, lat, lon));
      EXPECT_NEAR(back.phi, lat * kDeg, 1e-12) << lat << " " << lon;
      EXPECT_NEAR(back.lambda, lon * kDeg, 1e-12) << lat << " " << lon;
    }
  std::vector<std::pair<double, double>> points;
  for (double lat = -60; lat <= 60; lat += 12)
    for (double lon = -85; lon <= 85; lon += 17) points.emplace_back(lat, lon);
  for (const auto& [lat, lon] : points) ExpectConformal(*p, 0, {{lat, lon}}, 1e-9);
}

TEST(RetroazimuthalsTest, LittrowBoundaryText) {
  const auto spec =
      std::dynamic_pointer_cast<const XMLUserPathSpec>(Named("Littrow").DefaultAspect()->DefaultBoundary());
  ASSERT_NE(spec, nullptr);
  const std::string text = spec->XML().Units();
  EXPECT_EQ(text.size(), 824u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);
  EXPECT_EQ(text.substr(0, 29), "<boundary inside='0.0, 0.0'>\n");
  EXPECT_NE(text.find("\n    <segment start='0.0, -89.999999999999' middle='30.0, -89.999999999999' end='60.0, "
                      "-89.999999999999' />\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n    <segment start='-60.0, 0.0' middle='-60.0, -45.0' end='-60.0, -89.999999999999' />\n"),
            std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 22), "  </path>\n</boundary>\n");
  // |phi| <= 60°, |lambda| <= 89.999999999999°.
  const auto region = BoundaryUtils::BoundingPathFromXML(spec->XML());
  const struct {
    double lat, lon;
    bool inside;
  } rows[] = {{0, 0, true},     {59.9, 0, true},     {-59.9, 89.9, true},  {30, -89.99999, true},
              {60.1, 0, false}, {-60.1, -30, false}, {10, 90.0001, false}, {-10, -90.0001, false},
              {0, 180, false},  {75, 170, false}};
  for (const auto& r : rows)
    EXPECT_EQ(region->Inside(SphericalDegrees(r.lat, r.lon).ToSpherical()), r.inside) << r.lat << " " << r.lon;
}

// ---- Craig retroazimuthal ----

TEST(RetroazimuthalsTest, CraigConstants) {
  const struct {
    double phi0, T, yLimit, lambda1, lambda2;
  } rows[] = {{21 + 25 / 60.0, 0.392231, -2.990331, 2.454325, 2.403425},
              {45, 1, -2 * kPi, 2.731507, 2.575461},
              {-45, -1, 2 * kPi, 2.731507, 2.575461}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.phi0);
    const auto p = Make(kCraig, r.phi0);
    const Craig& c = As<Craig>(p);
    EXPECT_NEAR(c.T(), r.T, 5e-7);
    EXPECT_NEAR(c.YLimit(), r.yLimit, 5e-7);
    EXPECT_NEAR(c.Lambda1(), r.lambda1, 5e-7);
    EXPECT_NEAR(c.Lambda2(), r.lambda2, 5e-7);
  }
  const auto p = Make(kCraig);
  const Craig& c = As<Craig>(p);
  EXPECT_NEAR(c.Phi0(), vrm::DMS(21, 25, 0) * kDeg, 1e-16);
  // The fold at lambda = 0 is at phi0 - 90°, where y = -1 / cos phi0; at +-lambda2 near 62.06° N.
  ExpectPoint(c.Fold()->F(UnitInterval(0.5)), 0, -1 / std::cos(c.Phi0()), 1e-15);
  EXPECT_NEAR(c.Fold()->F(UnitInterval(0.5)).y, -1.074172, 5e-7);
  EXPECT_NEAR(-std::atan(std::cos(c.Lambda2()) / c.T()) / kDeg, 62.06, 0.005);
  // The roots: the pole's image and the fold meet the limit there.
  EXPECT_NEAR(c.Lambda1() / std::tan(c.Lambda1()), c.YLimit(), 1e-10);
  const Vector2 fold2 = c.Fold()->F(UnitInterval(0));
  ExpectPoint(fold2, c.Lambda2(), c.YLimit(), 1e-10);
}

TEST(RetroazimuthalsTest, CraigPointsAndDomain) {
  const auto p = Make(kCraig);
  const Craig& c = As<Craig>(p);
  ExpectPoint(At(*p, c.Phi0() / kDeg, 0), 0, 0, 1e-16);
  for (double lat : {-60.0, -10.0, 0.0, 40.0, 90.0}) {
    const double phi = lat * kDeg;
    const Vector2 v = (*p)(SphericalCycle(phi, 0));
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, vrm::Sin(phi) - vrm::Cos(phi) * c.T()) << lat;
  }
  // South of the fold; and nothing at 150° of longitude.
  EXPECT_TRUE(NoPointAt(At(*p, -80, 0)));
  for (double lat = -90; lat <= 90; lat += 0.5) EXPECT_TRUE(NoPointAt(At(*p, lat, 150))) << lat;
  EXPECT_NEAR(150 * kDeg / std::tan(150 * kDeg), -4.53, 0.005);
  // The series near lambda = 0 meets the closed form.
  for (double lambda : {0.0021, 0.0022, -0.0021, 0.003}) {
    const double phi = 0.4, T = c.T();
    const double y = lambda * (std::sin(phi) * std::cos(lambda) - std::cos(phi) * T) / std::sin(lambda);
    EXPECT_NEAR((*p)(SphericalCycle(phi, lambda)).y, y, 1e-15) << lambda;
  }
  // The domain is where the forward answers.
  for (double lat = -90; lat <= 90; lat += 1)
    for (double lon = -180; lon <= 180; lon += 1) {
      const SphericalCycle s(lat * kDeg, lon * kDeg);
      EXPECT_EQ(p->InDomain(s), !NoPointAt((*p)(s))) << lat << " " << lon;
    }
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, 0, vrm::Nan)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, 3.2)));
}

TEST(RetroazimuthalsTest, CraigOutlines) {
  for (double phi0 : {21 + 25 / 60.0, 45.0, -30.0, 0.1, 80.0}) {
    SCOPED_TRACE(phi0);
    const auto p = Make(kCraig, phi0);
    const Craig& c = As<Craig>(p);
    const auto curves = OutlineCurves(*p);
    ASSERT_EQ(ClosedOutlineCurves(*p), 4u);
    const double s = phi0 < 0 ? -1 : 1;
    // The pole on the target's side, a cut along the limit, the fold, the other cut.
    ExpectPoint(curves[0]->F(UnitInterval(0.5)), 0, s, 1e-15);
    EXPECT_NEAR(curves[1]->F(UnitInterval(0.5)).y, c.YLimit(), 1e-9);
    ExpectPoint(curves[2]->F(UnitInterval(0.4)), c.Fold()->F(UnitInterval(0.4)).x, c.Fold()->F(UnitInterval(0.4)).y, 0);
    EXPECT_NEAR(curves[3]->F(UnitInterval(0.5)).y, c.YLimit(), 1e-9);
    EXPECT_NEAR(curves[1]->F(UnitInterval(0)).x, s * c.Lambda1(), 1e-15);
    EXPECT_NEAR(curves[1]->F(UnitInterval(1)).x, s * c.Lambda2(), 1e-15);
  }
  // At phi0 = 0 the lens between the pole images, |lambda| <= 90°.
  const auto lens = Make(kCraig, 0);
  const auto curves = OutlineCurves(*lens);
  ASSERT_EQ(ClosedOutlineCurves(*lens), 2u);
  ExpectPoint(curves[0]->F(UnitInterval(0)), -kPi / 2, 0, 1e-15);
  ExpectPoint(curves[0]->F(UnitInterval(0.5)), 0, 1, 1e-15);
  ExpectPoint(curves[1]->F(UnitInterval(0.5)), 0, -1, 1e-15);
  for (double lat = -90; lat <= 90; lat += 10) {
    EXPECT_TRUE(NoPointAt(At(*lens, lat, 91))) << lat;
    EXPECT_TRUE(NoPointAt(At(*lens, lat, -120))) << lat;
    const Vector2 v = At(*lens, lat, 89);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << lat;
  }
  // So is a latitude of origin of -0.
  const auto negativeZero = Make(kCraig, -0.0);
  for (double lat = -80; lat <= 80; lat += 20) {
    const Vector2 a = At(*lens, lat, 40), b = At(*negativeZero, lat, 40);
    ExpectPoint(b, a.x, a.y, 0);
  }
}

// A negative latitude of origin mirrors the map in y.
TEST(RetroazimuthalsTest, CraigNegativeOriginMirrors) {
  const auto north = Make(kCraig, 30), south = Make(kCraig, -30);
  for (double lat = -90; lat <= 90; lat += 5)
    for (double lon = -180; lon <= 180; lon += 5) {
      const Vector2 a = At(*north, lat, lon), b = At(*south, -lat, lon);
      EXPECT_EQ(NoPointAt(a), NoPointAt(b)) << lat << " " << lon;
      if (NoPointAt(a)) continue;
      ExpectPoint(b, a.x, -a.y, 1e-14);
    }
  const auto up = OutlineCurves(*north), down = OutlineCurves(*south);
  ASSERT_EQ(up.size(), down.size());
  // The map is symmetric about the central meridian, so the mirrored outline is the same path turned by 180°.
  for (size_t i = 0; i < up.size(); ++i)
    for (double t : {0.0, 0.3, 0.7, 1.0}) {
      const Vector2 a = up[i]->F(UnitInterval(t)), b = down[i]->F(UnitInterval(t));
      ExpectPoint(b, -a.x, -a.y, 1e-12);
    }
}

// The direction from a point's image to the target's image, measured from the vertical, is
// its azimuth to the target.
TEST(RetroazimuthalsTest, CraigIsRetroazimuthalAgainstGeographicLib) {
  for (double phi0 : {21 + 25 / 60.0, 45.0, -30.0}) {
    const auto p = Make(kCraig, phi0);
    int mapped = 0;
    for (double lat = -89; lat <= 89; lat += 4)
      for (double lon = -179; lon <= 179; lon += 4) {
        const Vector2 v = At(*p, lat, lon);
        const ToTarget t = TowardsTarget(lat, lon, phi0);
        if (NoPointAt(v) || t.distance < 1e-3) continue;
        ++mapped;
        EXPECT_NEAR(AngleBetween(std::atan2(-v.x, -v.y), t.azimuth), 0, 1e-12) << phi0 << " " << lat << " " << lon;
      }
    EXPECT_GT(mapped, 1000) << phi0;
  }
}

TEST(RetroazimuthalsTest, CraigInvertsNumerically) {
  for (double phi0 : {21 + 25 / 60.0, -30.0, 0.0}) {
    const auto p = Make(kCraig, phi0);
    EXPECT_FALSE(p->HasInverse());
    ExpectRoundTripsWhereMapped(*p, 1e-9, "Craig", 10, 15);
    ExpectStrayPointsAnswered(*p, "Craig");
    // Below the cut, and beyond the longitudes.
    EXPECT_TRUE(NoLocationAt((*p)(Vector2(2.6, -20)))) << phi0;
    EXPECT_TRUE(NoLocationAt((*p)(Vector2(3.3, 0)))) << phi0;
  }
}

// x is the longitude and the latitude a root on the fold's near side: the start alone meets the
// grid's images, and the inverse is exact over the map.
TEST(RetroazimuthalsTest, CraigInvertsFromItsClosedFormStart) {
  for (double phi0 : {21 + 25 / 60.0, -30.0}) {
    SCOPED_TRACE(phi0);
    const auto p = Make(kCraig, phi0);
    const auto start = dynamic_cast<const Projection&>(*p).NewInverseStart();
    ASSERT_TRUE(start);
    double worst = 0;
    int mapped = 0;
    for (double lat = -90; lat <= 90; lat += 3)
      for (double lon = -177; lon <= 177; lon += 5) {
        if (!p->InDomain(SphericalCycle(lat * kDeg, lon * kDeg))) continue;
        ++mapped;
        const SphericalCycle s = (*start)(At(*p, lat, lon));
        EXPECT_NEAR(s.phi, lat * kDeg, 1e-12) << lat << " " << lon;
        EXPECT_NEAR(s.lambda, lon * kDeg, 1e-15) << lat << " " << lon;
        worst = std::max(worst, RoundTripAngle(*p, lat, lon));
      }
    EXPECT_GT(mapped, 1000);
    EXPECT_LE(worst, 1e-12);
  }
}

// The roots run through the root finder; where the fold never reaches the limit between
// 90° and lambda1 (phi0 above some 82°) the projection is refused, not left hanging.
TEST(RetroazimuthalsTest, CraigRootSearchesThatFailAreRefused) {
  for (double phi0 : {83.0, 85.0, -88.0, 89.999})
    EXPECT_EQ(MessageOf([&] { Make(kCraig, phi0); }), "ProjectionError: The projection calculation failed.") << phi0;
  // A latitude of origin close to 0 still brackets the roots just above 90°.
  for (double phi0 : {1e-12, 1e-6, 0.01, 82.0}) {
    const auto p = Make(kCraig, phi0);
    const Craig& c = As<Craig>(p);
    EXPECT_GT(c.Lambda1(), kPi / 2) << phi0;
    EXPECT_GE(c.Lambda2(), kPi / 2) << phi0;
    EXPECT_LE(c.Lambda2(), c.Lambda1()) << phi0;
    EXPECT_NEAR(c.Lambda1() / std::tan(c.Lambda1()), c.YLimit(), 1e-9 * std::max(1.0, c.YLimit())) << phi0;
  }
}
