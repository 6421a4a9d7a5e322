// The two-point projections: their catalogue entries and derived centres, the default
// anchors' numbers, two-point equidistant against PROJ's tpeqd and GeographicLib's
// distances, the straight great circles of two-point azimuthal, anchors that make no map,
// and the numerical inverses.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "AzimuthalsTwoPoint.h"
#include "MessageOf.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "SameBits.h"
#include "UserPathSpec.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;

const char* const kEquidistant = "two-point equidistant";
const char* const kAzimuthal = "two-point azimuthal";

ProjectionRegistry& Family() {
  static ProjectionRegistry registry(AzimuthalMakers());
  return registry;
}

const IProjectionDescriptor& Named(const char* name) { return *Family().GetProjectionByName(UTF8String(name)); }

// Two anchors in degrees, as a document holds them.
std::shared_ptr<const ProjectionParameterArray> Anchors(double lat1, double lon1, double lat2, double lon2) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<SphericalPointParameterValue>(UTF8String("Anchor point 1"),
                                                                       SphericalDegrees(lat1, lon1),
                                                                       std::make_shared<SphericalFilter>()),
                        true, true);
  parameters->push_back(std::make_shared<SphericalPointParameterValue>(UTF8String("Anchor point 2"),
                                                                       SphericalDegrees(lat2, lon2),
                                                                       std::make_shared<SphericalFilter>()),
                        true, true);
  return parameters;
}

std::shared_ptr<IProjection> Make(const char* name, std::shared_ptr<const ProjectionParameterArray> anchors = nullptr) {
  return OnSphere(Named(name), std::move(anchors));
}

SphericalDegrees Anchor(const ProjectionParameterArray& parameters, size_t i) {
  return dynamic_cast<const SphericalPointParameterValue&>(*parameters[i]).Get();
}

void ExpectPoint(const Vector2& v, double x, double y, double tolerance) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
}


const GeographicLib::Geodesic& UnitSphere() {
  static const GeographicLib::Geodesic sphere(1, 0);
  return sphere;
}

// Great-circle distance (radians) of two points in degrees.
double Distance(double lat1, double lon1, double lat2, double lon2) {
  double s12;
  UnitSphere().Inverse(lat1, lon1, lat2, lon2, s12);
  return s12;
}

// The point at `distance` (radians) from (lat, lon) towards `azimuth` (degrees), in degrees.
SphericalDegrees Towards(double lat, double lon, double azimuth, double distance) {
  double lat2, lon2;
  UnitSphere().Direct(lat, lon, azimuth, distance, lat2, lon2);
  return SphericalDegrees(lat2, lon2);
}

struct AnchorPair {
  double lat1, lon1, lat2, lon2;
};
// The default anchors of the equidistant map and three others: across the date line, over a
// pole, and close together.
const AnchorPair kPairs[] = {
    {29, 64.5, -39, 158}, {10, 170, -20, -160}, {70, -30, 60, 150}, {-5, 12, -4, 13.5}};

// Points on the plane no anchors map to, and non-numbers.
const Vector2 kStrayPoints[] = {Vector2(1e6, 0), Vector2(-50, 50), Vector2(vrm::Nan, 0), Vector2(0, vrm::Nan),
                                Vector2(vrm::Infinity, 0), Vector2(0, -vrm::Infinity),
                                Vector2(-vrm::Infinity, vrm::Infinity)};

}  // namespace

// ---- catalogue, parameters and centres ----

TEST(AzimuthalsTwoPointTest, CatalogueAndParameters) {
  const CatalogueRow rows[] = {
      {std::make_shared<TwoPointEquidistantDescriptor>(), kEquidistant, kEquidistant, "", 16, 2},
      {std::make_shared<TwoPointAzimuthalDescriptor>(), kAzimuthal, kAzimuthal, "", 0, 2}};
  for (const CatalogueRow& r : rows) {
    SCOPED_TRACE(r.full);
    const ProjectionFactoryPtr f = ExpectCatalogueEntry(r);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Parametric);
    EXPECT_EQ(f->GetAspect()->GetAspectDatum()->Kind(), DatumModels::Spherical);
    EXPECT_NE(f->GetParametricCenter(), nullptr);
    EXPECT_EQ(f->DefaultPolicy(), 1u);
    EXPECT_EQ(r.d->ProjectionClass()->Name(), UTF8String("Azimuthal"));
    const auto& parameters = *f->GetDefaultParameters();
    EXPECT_EQ(parameters[0]->GetTitle(), UTF8String("Anchor point 1"));
    EXPECT_EQ(parameters[1]->GetTitle(), UTF8String("Anchor point 2"));
  }
  // The equidistant defaults went through radians; the azimuthal ones are exact.
  const auto equidistant = Named(kEquidistant).DefaultAspect()->GetDefaultParameters();
  EXPECT_EQ(Anchor(*equidistant, 0).latitude, 29.000000000000004);
  EXPECT_EQ(Anchor(*equidistant, 0).longitude, 64.5);
  EXPECT_EQ(Anchor(*equidistant, 1).latitude, -39);
  EXPECT_EQ(Anchor(*equidistant, 1).longitude, 158);
  const auto azimuthal = Named(kAzimuthal).DefaultAspect()->GetDefaultParameters();
  EXPECT_EQ(Anchor(*azimuthal, 0).latitude, 21.5);
  EXPECT_EQ(Anchor(*azimuthal, 0).longitude, -158);
  EXPECT_EQ(Anchor(*azimuthal, 1).latitude, 39);
  EXPECT_EQ(Anchor(*azimuthal, 1).longitude, -77);

  EXPECT_NE(std::dynamic_pointer_cast<const GlobalUserPathSpec>(Named(kEquidistant).DefaultAspect()->DefaultBoundary()),
            nullptr);
  const auto cap =
      std::dynamic_pointer_cast<const SmallCircleUserPathSpec>(Named(kAzimuthal).DefaultAspect()->DefaultBoundary());
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->Center().latitude, 0);
  EXPECT_EQ(cap->Center().longitude, 0);
  EXPECT_EQ(cap->Radius().Value(), 60);

  const FiledName named[] = {{kEquidistant, kEquidistant, kEquidistant, ""},
                             {"doubly equidistant", kEquidistant, "doubly equidistant", ""},
                             {kAzimuthal, kAzimuthal, kAzimuthal, ""},
                             {"doubly azimuthal", kAzimuthal, "doubly azimuthal", ""},
                             {"orthodromic", kAzimuthal, "orthodromic", ""},
                             {"Close", kAzimuthal, "Close", ""},
                             {"McCaw", kAzimuthal, "McCaw", ""},
                             {"Immler", kAzimuthal, "Immler", ""}};
  for (const FiledName& r : named) ExpectFiledAs(Family(), r);
}

// The parametric centre is the one the projection derives for itself, and the descriptor's
// default centre that of its default anchors; it lies at the anchors' midpoint.
TEST(AzimuthalsTwoPointTest, DerivedCentres) {
  for (const char* name : {kEquidistant, kAzimuthal}) {
    SCOPED_TRACE(name);
    const ProjectionFactoryPtr f = Named(name).DefaultAspect();
    const auto defaults = f->GetDefaultParameters();
    EXPECT_EQ(f->DefaultCenter(), f->ParametricCenter(*defaults));
    EXPECT_EQ(f->DefaultCenter(), (*f->GetParametricCenter())(*defaults));
    for (const AnchorPair& a : kPairs) {
      SCOPED_TRACE(testing::Message() << a.lat1 << " " << a.lon1 << " " << a.lat2 << " " << a.lon2);
      const auto anchors = Anchors(a.lat1, a.lon1, a.lat2, a.lon2);
      const ProjectionCenter centre = f->ParametricCenter(*anchors);
      // Whatever centre is asked for.
      const auto p = OnSphere(Named(name), anchors, ProjectionCenter(vrm::Latitude(1), vrm::Longitude(2), vrm::Radians(3)));
      EXPECT_EQ(p->GetAspectCenter(), centre);
      EXPECT_EQ(f->GetAspect()->Does(ProjectionCenter(), *anchors), centre);
      const Spherical m = GreatCircleMidPoint(*anchors);
      EXPECT_EQ(m.height, 0);
      EXPECT_EQ(centre.Phi().Value(), m.phi);
      EXPECT_EQ(centre.Lambda().Value(), m.lambda);
      EXPECT_NEAR(Distance(a.lat1, a.lon1, m.phi / kDeg, m.lambda / kDeg),
                  Distance(a.lat2, a.lon2, m.phi / kDeg, m.lambda / kDeg), 1e-14);
      EXPECT_NEAR(2 * Distance(a.lat1, a.lon1, m.phi / kDeg, m.lambda / kDeg), Distance(a.lat1, a.lon1, a.lat2, a.lon2),
                  1e-14);
    }
  }
  auto wrong = std::make_shared<ProjectionParameterArray>();
  wrong->push_back(std::make_shared<DegreesParameterValue>(UTF8String("a"), vrm::Degrees(1)), true, true);
  wrong->push_back(std::make_shared<DegreesParameterValue>(UTF8String("b"), vrm::Degrees(2)), true, true);
  EXPECT_THROW(GreatCircleMidPoint(*wrong), std::bad_cast);
  EXPECT_THROW(TwoPointAzimuthalCenter()(*wrong), std::bad_cast);
}

TEST(AzimuthalsTwoPointTest, ClonesMapBitForBitLikeTheirSources) {
  for (const char* name : {kEquidistant, kAzimuthal}) {
    const auto p = Make(name, Anchors(10, 170, -20, -160)), clone = p->Clone();
    EXPECT_EQ(typeid(*clone), typeid(*p)) << name;
    EXPECT_EQ(clone->GetAspectCenter(), p->GetAspectCenter()) << name;
    for (double lat = -90; lat <= 90; lat += 10)
      for (double lon = -180; lon <= 180; lon += 20) {
        const Vector2 a = At(*p, lat, lon), b = At(*clone, lat, lon);
        EXPECT_TRUE(IdenticalBits(a.x, b.x) && IdenticalBits(a.y, b.y)) << name << " " << lat << " " << lon;
        EXPECT_EQ(p->InDomain(SphericalCycle(lat * kDeg, lon * kDeg)),
                  clone->InDomain(SphericalCycle(lat * kDeg, lon * kDeg)));
        if (NoPointAt(a)) continue;
        const SphericalCycle u = (*p)(a), v = (*clone)(a);
        EXPECT_TRUE(IdenticalBits(u.phi, v.phi) && IdenticalBits(u.lambda, v.lambda)) << name << " " << lat << " " << lon;
      }
  }
}

// ---- two-point equidistant ----

TEST(AzimuthalsTwoPointTest, EquidistantDefaults) {
  const auto p = Make(kEquidistant);
  const auto& e = As<TwoPointEquidistant>(p);
  EXPECT_NEAR(e.D(), 1.9247357352973518, 1e-15);
  EXPECT_NEAR(e.D() / kDeg, 110.279, 5e-4);
  const Spherical m = GreatCircleMidPoint(*p->GetParameters());
  EXPECT_NEAR(m.phi / kDeg, -7.26240, 5e-6);
  EXPECT_NEAR(m.lambda / kDeg, 107.66046, 5e-6);
  const auto anchors = *p->GetParameters();
  const SphericalDegrees a1 = Anchor(anchors, 0), a2 = Anchor(anchors, 1);
  ExpectPoint(At(*p, a1.latitude, a1.longitude), -0.9623678676486759, 0, 1e-7);
  ExpectPoint(At(*p, a2.latitude, a2.longitude), 0.9623678676486759, 0, 1e-7);
  EXPECT_NEAR(e.A(), 2.179224785941117, 1e-15);
  EXPECT_NEAR(e.B(), 1.9552157822034502, 1e-15);
  // The outline: the ellipse about the origin with foci at the anchors, clockwise from (A, 0).
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(ClosedOutlineCurves(*p), 1u);
  ExpectPoint(curves[0]->F(UnitInterval(0)), e.A(), 0, 1e-15);
  ExpectPoint(curves[0]->F(UnitInterval(0.25)), 0, -e.B(), 1e-12);
  ExpectPoint(curves[0]->F(UnitInterval(0.5)), -e.A(), 0, 1e-12);
  for (double t = 0; t <= 1; t += 0.125) {
    const Vector2 v = curves[0]->F(UnitInterval(t));
    EXPECT_NEAR(std::hypot(v.x + e.D() / 2, v.y) + std::hypot(v.x - e.D() / 2, v.y), 2 * kPi - e.D(), 1e-12) << t;
  }
  // The antipode of anchor 1 lies on it near (A, 0): its distance from anchor 1 rounds to
  // pi less some 1e-8, which moves y by the square root of that.
  const Vector2 antipode = At(*p, -a1.latitude, a1.longitude - 180);
  EXPECT_NEAR(antipode.x, e.A(), 1e-6);
  EXPECT_NEAR(antipode.y, 0, 1e-3);
}

// tpeqd, with radians in and out: within 1e-9, and 1e-7 close to an anchor where PROJ's
// arccosine rounds. PROJ 9.1.1 mismaps anchors on either side of the date line (its anchors
// no longer land on the axis), so it is given the second longitude within 180° of the first.
TEST(AzimuthalsTwoPointTest, EquidistantAgainstProj) {
  for (const AnchorPair& a : kPairs) {
    const double lon2 = a.lon1 + std::remainder(a.lon2 - a.lon1, 360.0);
    const std::string definition = "+proj=tpeqd +R=1 +lat_1=" + std::to_string(a.lat1) +
                                   " +lon_1=" + std::to_string(a.lon1) + " +lat_2=" + std::to_string(a.lat2) +
                                   " +lon_2=" + std::to_string(lon2);
    SCOPED_TRACE(definition);
    const ProjOperation proj(definition);
    ASSERT_TRUE(proj.Valid());
    const auto p = Make(kEquidistant, Anchors(a.lat1, a.lon1, a.lat2, a.lon2));
    auto compare = [&](double lat, double lon) {
      const Vector2 r = proj.Forward(lat * kDeg, lon * kDeg), v = At(*p, lat, lon);
      const double nearest = std::min(Distance(lat, lon, a.lat1, a.lon1), Distance(lat, lon, a.lat2, a.lon2));
      const double tolerance = nearest < 1e-6 ? 1e-7 : 1e-9;
      EXPECT_NEAR(v.x, r.x, tolerance) << lat << " " << lon;
      EXPECT_NEAR(v.y, r.y, tolerance) << lat << " " << lon;
    };
    for (double lat = -87; lat <= 87; lat += 6)
      for (double lon = -177; lon <= 177; lon += 8) compare(lat, lon);
    for (const auto& [lat, lon] : {std::pair{a.lat1, a.lon1}, {a.lat2, a.lon2}, {a.lat1 + 5e-5, a.lon1}}) compare(lat, lon);
  }
}

// The distances of an image from (-d/2, 0) and (d/2, 0) are the point's great-circle
// distances from the anchors.
TEST(AzimuthalsTwoPointTest, EquidistantKeepsBothDistances) {
  for (const AnchorPair& a : kPairs) {
    SCOPED_TRACE(testing::Message() << a.lat1 << " " << a.lon1 << " " << a.lat2 << " " << a.lon2);
    const auto p = Make(kEquidistant, Anchors(a.lat1, a.lon1, a.lat2, a.lon2));
    const double d = As<TwoPointEquidistant>(p).D();
    for (double lat = -89; lat <= 89; lat += 4)
      for (double lon = -179; lon <= 179; lon += 6) {
        const double z1 = Distance(lat, lon, a.lat1, a.lon1), z2 = Distance(lat, lon, a.lat2, a.lon2);
        if (std::min(z1, z2) < 1e-2) continue;  // the arccosine's own rounding
        const Vector2 v = At(*p, lat, lon);
        EXPECT_NEAR(std::hypot(v.x + d / 2, v.y), z1, 1e-12) << lat << " " << lon;
        EXPECT_NEAR(std::hypot(v.x - d / 2, v.y), z2, 1e-12) << lat << " " << lon;
      }
  }
}

TEST(AzimuthalsTwoPointTest, SwappedAnchorsNegateEveryImage) {
  const AnchorPair a = kPairs[0];
  const auto p = Make(kEquidistant, Anchors(a.lat1, a.lon1, a.lat2, a.lon2));
  const auto q = Make(kEquidistant, Anchors(a.lat2, a.lon2, a.lat1, a.lon1));
  for (double lat = -90; lat <= 90; lat += 7.5)
    for (double lon = -180; lon <= 180; lon += 9) {
      const Vector2 u = At(*p, lat, lon), v = At(*q, lat, lon);
      ExpectPoint(v, -u.x, -u.y, 1e-12);
    }
  // Points left of the arc from anchor 1 to anchor 2 lie above the axis.
  const SphericalDegrees left = Towards(a.lat1, a.lon1, 0, 0.3);  // the arc runs south-east
  EXPECT_GT(At(*p, left.latitude, left.longitude).y, 0);
  EXPECT_LT(At(*q, left.latitude, left.longitude).y, 0);
}

// ---- two-point azimuthal ----

TEST(AzimuthalsTwoPointTest, AzimuthalDefaults) {
  const auto p = Make(kAzimuthal);
  const auto& t = As<TwoPointAzimuthal>(p);
  const double d = 2 * std::acos(t.C());
  EXPECT_NEAR(d, 1.2198785430587444, 1e-14);
  EXPECT_NEAR(d / kDeg, 69.894, 5e-4);
  EXPECT_NEAR(t.C(), 0.8196828056987732, 1e-15);
  EXPECT_NEAR(std::atan2(t.SinBeta(), t.CosBeta()) / kDeg, 73.214, 5e-4);
  const Spherical m = GreatCircleMidPoint(*p->GetParameters());
  EXPECT_NEAR(m.phi / kDeg, 37.40486, 5e-6);
  EXPECT_NEAR(m.lambda / kDeg, -121.88387, 5e-6);
  EXPECT_EQ(t.LambdaM(), m.lambda);
  const double h = std::sin(d / 2);
  EXPECT_NEAR(h, 0.5728176830735825, 1e-15);
  ExpectPoint(At(*p, 21.5, -158), -h, 0, 1e-15);
  ExpectPoint(At(*p, 39, -77), h, 0, 1e-15);
  ExpectPoint((*p)(SphericalCycle(m.phi, m.lambda)), 0, 0, 1e-16);
  const Vector2 north = (*p)(SphericalCycle(m.phi + 0.01, m.lambda));
  ExpectPoint(north, 0.002367, 0.009574, 5e-6);
  EXPECT_NEAR(north.x, 0.01 * t.C() * t.CosBeta(), 1e-6);
  EXPECT_NEAR(north.y, 0.01 * t.SinBeta(), 1e-6);
  // The outline stands for the whole plane.
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(ClosedOutlineCurves(*p), 1u);
  ExpectPoint(curves[0]->F(UnitInterval(0)), azimuthals::kUnboundedRadius, 0, 1e-12);
  ExpectPoint(curves[0]->F(UnitInterval(0.25)), 0, -azimuthals::kUnboundedRadius, 1e-3);
}

// Three points of one great circle map to one straight line, and the anchors to (+-sin(d/2), 0).
TEST(AzimuthalsTwoPointTest, AzimuthalGreatCirclesAreStraight) {
  for (const AnchorPair& a : kPairs) {
    SCOPED_TRACE(testing::Message() << a.lat1 << " " << a.lon1 << " " << a.lat2 << " " << a.lon2);
    const auto p = Make(kAzimuthal, Anchors(a.lat1, a.lon1, a.lat2, a.lon2));
    const Spherical m = GreatCircleMidPoint(*p->GetParameters());
    const double h = std::sin(Distance(a.lat1, a.lon1, a.lat2, a.lon2) / 2);
    const Vector2 v1 = At(*p, a.lat1, a.lon1), v2 = At(*p, a.lat2, a.lon2);
    EXPECT_NEAR(std::fabs(v1.x), h, 1e-14);
    EXPECT_NEAR(v1.y, 0, 1e-14);
    ExpectPoint(v2, -v1.x, 0, 1e-14);
    // Great circles at several distances and directions past M.
    for (double offset : {0.0, 0.3, 0.9})
      for (double azimuth = 0; azimuth < 180; azimuth += 25) {
        const SphericalDegrees foot = Towards(m.phi / kDeg, m.lambda / kDeg, azimuth + 90, offset);
        const Vector2 u0 = At(*p, foot.latitude, foot.longitude);
        const SphericalDegrees s1 = Towards(foot.latitude, foot.longitude, azimuth, 0.5);
        const SphericalDegrees s2 = Towards(foot.latitude, foot.longitude, azimuth + 180, 0.4);
        const Vector2 u1 = At(*p, s1.latitude, s1.longitude), u2 = At(*p, s2.latitude, s2.longitude);
        const double cross = (u1.x - u0.x) * (u2.y - u0.y) - (u1.y - u0.y) * (u2.x - u0.x);
        EXPECT_NEAR(cross, 0, 1e-12) << offset << " " << azimuth;
      }
  }
}

// The open hemisphere about M: 89.9° in and far out, the rim (90°, a rounding past it) and
// beyond out and no point.
TEST(AzimuthalsTwoPointTest, AzimuthalDomainIsTheOpenHemisphere) {
  const auto p = Make(kAzimuthal);
  const Spherical m = GreatCircleMidPoint(*p->GetParameters());
  for (double azimuth = -180; azimuth < 180; azimuth += 30) {
    const SphericalDegrees in = Towards(m.phi / kDeg, m.lambda / kDeg, azimuth, 89.9 * kDeg);
    const SphericalDegrees rim = Towards(m.phi / kDeg, m.lambda / kDeg, azimuth, kPi / 2 + 1e-12);
    const SphericalDegrees out = Towards(m.phi / kDeg, m.lambda / kDeg, azimuth, 100 * kDeg);
    const SphericalCycle a = in.ToSpherical(), b = rim.ToSpherical(), c = out.ToSpherical();
    EXPECT_TRUE(p->InDomain(a)) << azimuth;
    const Vector2 far = (*p)(a);
    EXPECT_GT(std::hypot(far.x, far.y), 100) << azimuth;
    EXPECT_FALSE(p->InDomain(b)) << azimuth;
    EXPECT_TRUE(NoPointAt((*p)(b))) << azimuth;
    EXPECT_FALSE(p->InDomain(c)) << azimuth;
    EXPECT_TRUE(NoPointAt((*p)(c))) << azimuth;
  }
  EXPECT_FALSE(p->InDomain(SphericalCycle(m.phi, m.lambda, vrm::Nan)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(vrm::Nan, m.lambda)));
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(vrm::Nan, 0))));
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(0, vrm::Nan))));
}

// ---- anchors that make no map ----

TEST(AzimuthalsTwoPointTest, DegenerateAnchorsAreRefused) {
  const AnchorPair refused[] = {{10, 20, 10, 20},
                                {10, 20, 10 + 0.5e-9 / kDeg, 20},
                                {90, 0, 90, 120},
                                {10, 20, -10, -160},
                                {10, 20, -10 + 0.5e-9 / kDeg, -160},
                                {90, 30, -90, 30},
                                {vrm::Nan, 20, 10, 30},
                                {10, vrm::Infinity, 10, 30},
                                {10, 20, -vrm::Infinity, 30}};
  for (const char* name : {kEquidistant, kAzimuthal})
    for (const AnchorPair& a : refused) {
      SCOPED_TRACE(testing::Message() << name << " " << a.lat1 << " " << a.lon1 << " " << a.lat2 << " " << a.lon2);
      const auto anchors = Anchors(a.lat1, a.lon1, a.lat2, a.lon2);
      EXPECT_EQ(MessageOf([&] { Make(name, anchors); }),
                "ProjectionFactoryError: Parameter value is outside of legal range for projection.");
      // The dialog still shows a centre: the first anchor, unturned.
      const ProjectionCenter centre = Named(name).DefaultAspect()->ParametricCenter(*anchors);
      const SphericalDegrees first = Anchor(*anchors, 0);
      EXPECT_EQ(std::isnan(centre.Phi().Value()), std::isnan(first.latitude));
      if (std::isfinite(first.latitude)) {
        EXPECT_DOUBLE_EQ(centre.Phi().Value(), first.latitude * kDeg);
      }
      if (std::isfinite(first.longitude)) {
        EXPECT_DOUBLE_EQ(centre.Lambda().Value(), first.longitude * kDeg);
      }
      EXPECT_EQ(centre.Spin().Value(), 0);
    }
  // Anchors closer than the arccosine of their distance resolves (some 1e-8 radian) give
  // d = 0 or pi and are refused too; at 1e-6 radian the map is made.
  for (const char* name : {kEquidistant, kAzimuthal}) {
    EXPECT_EQ(MessageOf([&] { Make(name, Anchors(10, 20, 10 + 2e-9 / kDeg, 20)); }),
              "ProjectionFactoryError: Parameter value is outside of legal range for projection.");
    for (const AnchorPair& a : {AnchorPair{10, 20, 10 + 1e-6 / kDeg, 20}, AnchorPair{10, 20, -10 + 1e-6 / kDeg, -160}}) {
      const auto p = Make(name, Anchors(a.lat1, a.lon1, a.lat2, a.lon2));
      const Vector2 v = At(*p, a.lat1, a.lon1);
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << name << " " << a.lat2;
    }
  }
}

// ---- inverses ----

TEST(AzimuthalsTwoPointTest, InvertNumerically) {
  for (const char* name : {kEquidistant, kAzimuthal})
    for (const AnchorPair& a : {kPairs[0], kPairs[2]}) {
      SCOPED_TRACE(testing::Message() << name << " " << a.lat1 << " " << a.lon1);
      const auto p = Make(name, Anchors(a.lat1, a.lon1, a.lat2, a.lon2));
      EXPECT_FALSE(p->HasInverse());
      const Spherical m = GreatCircleMidPoint(*p->GetParameters());
      const double reach = p->IsEquidistant() ? kPi - 0.2 : 80 * kDeg;
      int mapped = 0;
      for (double lat = -85; lat <= 85; lat += 10)
        for (double lon = -175; lon <= 175; lon += 10) {
          // Short of the antipodes of the anchors' arc, where the equidistant map folds, and of the rim.
          const double z = Distance(lat, lon, m.phi / kDeg, m.lambda / kDeg);
          if (z > reach) continue;
          if (p->IsEquidistant() && Distance(lat, lon, a.lat1, a.lon1) + Distance(lat, lon, a.lat2, a.lon2) >
                                        2 * kPi - As<TwoPointEquidistant>(p).D() - 0.2)
            continue;
          ++mapped;
          const SphericalCycle back = (*p)(At(*p, lat, lon));
          EXPECT_NEAR(back.phi, lat * kDeg, 1e-9) << lat << " " << lon;
          EXPECT_NEAR(std::remainder(back.lambda - lon * kDeg, 2 * kPi), 0, 1e-9) << lat << " " << lon;
        }
      EXPECT_GT(mapped, 50);
      for (const Vector2& v : kStrayPoints) {
        const SphericalCycle s = (*p)(v);
        EXPECT_EQ(std::isnan(s.phi), std::isnan(s.lambda)) << v.x << " " << v.y;
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
          EXPECT_TRUE(NoLocationAt(s)) << v.x << " " << v.y;
        }
      }
    }
  // Beside the rim: the registry grid's (48, 90) lies 0.0048 degrees inside it (its image some 1.2e4
  // out), then ever closer to it on the default map. The image's distance from M is the gnomonic's
  // tan z along the anchors' line and across it, within the wide outline, and inverts.
  {
    const auto q = Make(kAzimuthal);
    const auto& t = As<TwoPointAzimuthal>(q);
    const Spherical m = GreatCircleMidPoint(*q->GetParameters());
    std::vector<SphericalDegrees> near = {SphericalDegrees(48, 90)};
    for (double azimuth : {-150.0, -60.0, 0.0, 45.0, 130.0})
      for (double gap : {1e-3, 1e-5, 2e-6})
        near.push_back(Towards(m.phi / kDeg, m.lambda / kDeg, azimuth, kPi / 2 - gap));
    for (const SphericalDegrees& d : near) {
      SCOPED_TRACE(testing::Message() << d.latitude << " " << d.longitude);
      const SphericalCycle s = d.ToSpherical();
      ASSERT_TRUE(q->InDomain(s));
      const Vector2 v = (*q)(s);
      const double z = Distance(d.latitude, d.longitude, m.phi / kDeg, m.lambda / kDeg);
      const double rho = std::hypot(v.x / t.C(), v.y);
      EXPECT_NEAR(rho, std::tan(z), 1e-14 * rho * rho);
      EXPECT_LT(std::hypot(v.x, v.y), azimuthals::kUnboundedRadius);
      EXPECT_TRUE(q->InRange(v));
      const SphericalCycle back = (*q)(v);
      EXPECT_NEAR(back.phi, s.phi, 1e-12);
      EXPECT_NEAR(std::remainder(back.lambda - s.lambda, 2 * kPi) * std::cos(s.phi), 0, 1e-12);
    }
  }
  // Outside the equidistant outline there is nothing.
  const auto p = Make(kEquidistant);
  const auto& e = As<TwoPointEquidistant>(p);
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(e.A() + 0.1, 0))));
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, e.B() + 0.1))));
}
