// The azimuthal family: its registration table and filter, the edge cases of each
// projection, and references: PROJ and GeographicLib on the sphere, PROJ's geocentric
// coordinates for the polar ellipsoidal gnomonic, and an independent solve of the
// oblique one, at the pole and through a map centred at 37° N, 20° E.
#include <gtest/gtest.h>

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Gnomonic.hpp>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Azimuthals.h"
#include "MessageOf.h"
#include "PersistIOStream.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "ProjectionSetup.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;
const std::shared_ptr<const Datum> kWgs84 = std::make_shared<Datum>(DefaultEllipsoidalDatum());

ProjectionCenter CentreDeg(double lat, double lon) {
  return ProjectionCenter(vrm::DegreesLatitude(lat), vrm::DegreesLongitude(lon), vrm::Degrees(0));
}

// The aspect at `index` of a registered name, on the datum, at the centre (its default centre unless given).
std::shared_ptr<IProjection> AspectOf(const char* name, uint64_t index, const std::shared_ptr<const Datum>& datum,
                                      const std::optional<ProjectionCenter>& centre = std::nullopt,
                                      std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  const auto f = GetProjectionByName(UTF8String(name))->Aspects()->Nth(index);
  const ProjectionCenter c = centre.value_or(f->DefaultCenter());
  return f->New(datum, c, c, parameters ? parameters : f->GetDefaultParameters());
}

// A map's projection choice, set up as the program does: the aspect that fits the centre and datum, rotated there.
ProjectionComponents Components(const char* name, double lat0, double lon0, const std::shared_ptr<const Datum>& datum) {
  ProjectionComponents r;
  r.name = UTF8String(name);
  r.parameters = GetProjectionByName(r.name)->DefaultAspect()->GetDefaultParameters();
  r.datum = datum;
  r.auxiliaryLatitude = AuxiliaryLatitudes::None;
  r.center = CentreDeg(lat0, lon0);
  r.interruption = IInterruption::NewNil();
  r.Setup();
  return r;
}

std::shared_ptr<IFullProjection> Map(const char* name, double lat0, double lon0,
                                     const std::shared_ptr<const Datum>& datum = Sphere()) {
  return Components(name, lat0, lon0, datum).mapFullProjection;
}

void ExpectPoint(const Vector2& v, double x, double y, double tolerance) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
}

// Forward then inverse over the near hemisphere of the polar frame.
void ExpectNorthernRoundTrips(const IProjection& p, double tolerance) {
  for (double lat = 5; lat <= 85; lat += 10)
    for (double lon = -175; lon <= 175; lon += 25) {
      const SphericalCycle back = p(At(p, lat, lon));
      EXPECT_NEAR(back.phi, lat * kDeg, tolerance) << lat << " " << lon;
      EXPECT_NEAR(back.lambda, lon * kDeg, tolerance) << lat << " " << lon;
    }
}

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The point at spherical distance and azimuth (degrees) from the centre, in degrees.
SphericalDegrees Towards(double lat0, double lon0, double distance, double azimuth) {
  static const GeographicLib::Geodesic sphere(1, 0);
  double lat, lon;
  sphere.Direct(lat0, lon0, azimuth, distance * kDeg, lat, lon);
  return SphericalDegrees(lat, lon);
}

// Points on rings about the centre out to `maxDistance` degrees, the centre included.
std::vector<SphericalDegrees> Rings(double lat0, double lon0, double maxDistance, double step = 5) {
  std::vector<SphericalDegrees> points = {SphericalDegrees(lat0, lon0)};
  for (double d = step; d <= maxDistance; d += step)
    for (double azimuth = -180; azimuth < 180; azimuth += 22.5) points.push_back(Towards(lat0, lon0, d, azimuth));
  return points;
}

std::unique_ptr<IPersistable> ReadBack(const std::function<void(PersistOStream&)>& write) {
  PersistMemIOBuffer buffer;
  PersistMemOStream os(buffer);
  write(os);
  PersistMemIStream is(buffer);
  return std::unique_ptr<IPersistable>(IPersistable::InitializeFrom(is));
}

std::shared_ptr<ProjectionParameterArray> AiryRadius(double degrees) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<DegreesParameterValue>(UTF8String("β"), vrm::Degrees(degrees),
                                                                std::make_shared<AiryRadiusFilter>()),
                        true, true);
  return parameters;
}

// Off the poles and the equator; the full range of longitudes.
constexpr ProjGrid kGrid = {85, 10, 175, 10};

}  // namespace

// ---- the family ----

TEST(AzimuthalsTest, RegistrationTableFilesEveryNameOnce) {
  ProjectionRegistry registry(AzimuthalMakers());
  std::vector<ProjectionDescriptorPtr> descriptors;
  registry.GetAllProjectionDescriptors(descriptors);
  ASSERT_EQ(descriptors.size(), 8u);
  const char* order[] = {"Lambert azimuthal equal-area", "stereographic", "azimuthal equidistant", "Airy",
                         "orthographic",                 "gnomonic",      "two-point equidistant", "two-point azimuthal"};
  for (size_t i = 0; i < descriptors.size(); ++i) {
    const ProjectionDescriptorPtr& d = descriptors[i];
    EXPECT_EQ(d->FullName(), UTF8String(order[i]));
    EXPECT_EQ(d->ParentName(), UTF8String()) << order[i];
    EXPECT_EQ(d->ProjectionClass()->Name(), UTF8String("Azimuthal")) << order[i];
    EXPECT_EQ(registry.GetProjectionByName(d->FullName()), d) << order[i];
  }
  const CatalogueRow rows[] = {
      {std::make_shared<LambertAzimuthalDescriptor>(), "Lambert azimuthal equal-area", "Lambert equal-area", "", 9, 0},
      {std::make_shared<StereographicDescriptor>(), "stereographic", "stereographic", "perspective", 4, 0},
      {std::make_shared<AzimuthalEquidistantDescriptor>(), "azimuthal equidistant", "equidistant", "", 17, 0},
      {std::make_shared<AiryDescriptor>(), "Airy", "Airy", "", 0, 1},
      {std::make_shared<OrthographicDescriptor>(), "orthographic", "orthographic", "perspective", 1, 0}};
  for (const CatalogueRow& r : rows) ExpectCatalogueEntry(r);
  const FiledName named[] = {{"zenithal equal-area", "Lambert azimuthal equal-area", "zenithal equal-area", ""},
                             {"zenithal equivalent", "Lambert azimuthal equal-area", "zenithal equivalent", ""},
                             {"planisphærium", "stereographic", "planisphærium", "perspective"},
                             {"Postel", "azimuthal equidistant", "Postel", ""},
                             {"zenithal equidistant", "azimuthal equidistant", "zenithal equidistant", ""},
                             {"analemma", "orthographic", "analemma", "perspective"},
                             {"gnomonic", "gnomonic", "gnomonic", "perspective"},
                             {"gnomic", "gnomonic", "gnomic", "perspective"},
                             {"horologium", "gnomonic", "horologium", "perspective"},
                             {"central", "gnomonic", "central", "perspective"}};
  for (const FiledName& r : named) ExpectFiledAs(registry, r);
}

TEST(AzimuthalsTest, AspectsCentresAndBoundaries) {
  const struct {
    const char* name;
    uint64_t aspect;
    Aspect::ProjectionAspects kind;
    DatumModels model;
    double centreLatitude;
    double cap;  // the default boundary's radius about the map's centre; 0 for the whole globe
    unsigned traits;
  } rows[] = {{"Lambert azimuthal equal-area", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 0, 9},
              {"stereographic", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 120, 4},
              {"azimuthal equidistant", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 0, 17},
              {"Airy", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 120, 0},
              {"orthographic", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 0, 1},
              {"gnomonic", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 60, 0},
              {"gnomonic", 1, Aspect::ProjectionAspects::Polar, DatumModels::Ellipsoidal, 90, 60, 1},
              {"gnomonic", 2, Aspect::ProjectionAspects::Oblique, DatumModels::Ellipsoidal, 51.4786935, 60, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.name << " " << r.aspect);
    const auto aspects = GetProjectionByName(UTF8String(r.name))->Aspects();
    ASSERT_GT(aspects->Count(), r.aspect);
    const ProjectionFactoryPtr f = aspects->Nth(r.aspect);
    EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), r.kind);
    EXPECT_EQ(f->GetAspect()->GetAspectDatum()->Kind(), r.model);
    EXPECT_EQ(unsigned(f->GetTraits().Bits()), r.traits);
    EXPECT_NEAR(f->DefaultCenter().Phi(), r.centreLatitude * kDeg, 1e-16);
    EXPECT_EQ(f->DefaultCenter().Lambda(), 0);
    const auto cap = std::dynamic_pointer_cast<const SmallCircleUserPathSpec>(f->DefaultBoundary());
    if (r.cap == 0) {
      EXPECT_NE(std::dynamic_pointer_cast<const GlobalUserPathSpec>(f->DefaultBoundary()), nullptr);
      EXPECT_EQ(f->DefaultPolicy(), 0u);
    } else {
      ASSERT_NE(cap, nullptr);
      // About (0°, 0°), the point the policy places on the map's centre.
      EXPECT_EQ(cap->Center(), SphericalDegrees(0, 0));
      EXPECT_EQ(cap->Radius(), r.cap);
      EXPECT_EQ(f->DefaultPolicy(), 1u);
    }
  }
  ASSERT_EQ(GetProjectionByName(UTF8String("gnomonic"))->Aspects()->Count(), 3u);
}

TEST(AzimuthalsTest, ClonesMapBitForBitLikeTheirSources) {
  for (const char* name :
       {"Lambert azimuthal equal-area", "stereographic", "azimuthal equidistant", "Airy", "orthographic", "gnomonic"}) {
    const auto aspects = GetProjectionByName(UTF8String(name))->Aspects();
    for (uint64_t i = 0; i < aspects->Count(); ++i) {
      SCOPED_TRACE(testing::Message() << name << " " << i);
      const bool sphere = aspects->Nth(i)->GetAspect()->GetAspectDatum()->Kind() == DatumModels::Spherical;
      const auto p = AspectOf(name, i, sphere ? Sphere() : kWgs84, CentreDeg(i == 2 ? 37 : 90, i == 2 ? 20 : 0));
      const auto clone = p->Clone();
      for (double lat = -90; lat <= 90; lat += 15)
        for (double lon = -180; lon <= 180; lon += 45) {
          const Vector2 a = At(*p, lat, lon), b = At(*clone, lat, lon);
          EXPECT_TRUE(SameBits(a.x, b.x) && SameBits(a.y, b.y)) << lat << " " << lon;
          if (!p->HasInverse() || NoPointAt(a)) continue;
          const SphericalCycle u = (*p)(a), v = (*clone)(a);
          EXPECT_TRUE(SameBits(u.phi, v.phi) && SameBits(u.lambda, v.lambda)) << lat << " " << lon;
        }
    }
  }
}

// ---- the Airy radius filter ----

TEST(AzimuthalsTest, AiryRadiusFilter) {
  const AiryRadiusFilter filter;
  const struct {
    double value;
    bool accepted;
    double corrected;
  } rows[] = {{0, true, 0},     {178.999, true, 178.999}, {90, true, 90},       {179, false, 90},
              {180, false, 90}, {-0.001, false, 90},      {vrm::Nan, false, 90}};
  for (const auto& r : rows) {
    vrm::Degrees out(-7);
    EXPECT_EQ(filter.Verify(vrm::Degrees(r.value)), r.accepted) << r.value;
    EXPECT_EQ(filter.Verify(vrm::Degrees(r.value), &out), r.accepted) << r.value;
    EXPECT_EQ(out.Value(), r.corrected) << r.value;
  }
  EXPECT_TRUE(filter == AiryRadiusFilter());
  EXPECT_TRUE(filter == *filter.Clone());
  EXPECT_FALSE(filter != AiryRadiusFilter());
  EXPECT_FALSE(filter == DegreesFilter());
  EXPECT_FALSE(filter == static_cast<const DegreesFilter&>(StandardParallelFilter()));
  EXPECT_TRUE(filter != DegreesFilter());

  const std::unique_ptr<IPersistable> back = ReadBack([&](PersistOStream& os) { filter.PersistTo(os); });
  const auto* read = dynamic_cast<const AiryRadiusFilter*>(back.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetClassID(), ClassID("AiryRadiusFilter"));
  EXPECT_EQ(
      MessageOf([] {
        ReadBack([](PersistOStream& os) { os << ClassID("AiryRadiusFilter") << PersistObjectVersion(0x3000001); });
      }),
      "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.");

  const auto parameters = AiryDescriptor().DefaultAspect()->GetDefaultParameters();
  const auto& beta = dynamic_cast<const DegreesParameterValue&>(*(*parameters)[0]);
  EXPECT_EQ(beta.Get().Value(), 90);
  EXPECT_EQ(beta.GetTitle(), UTF8String("Radius of minimum error 0 \u2264 \u03b2 << 180\u00b0"));
  EXPECT_NE(dynamic_cast<const AiryRadiusFilter*>(beta.GetFilter().get()), nullptr);
}

// ---- Lambert azimuthal equal-area, stereographic and orthographic ----

TEST(AzimuthalsTest, LambertRadiiInverseAndCaps) {
  const auto p = OnSphere<LambertAzimuthalDescriptor>();
  ExpectPoint(At(*p, 90, 30), 0, 0, 1e-16);
  for (double lon : {-180.0, -97.0, 0.0, 45.0, 180.0}) {
    EXPECT_NEAR(std::hypot(At(*p, 0, lon).x, At(*p, 0, lon).y), std::sqrt(2.0), 1e-15) << lon;
    EXPECT_NEAR(std::hypot(At(*p, -90, lon).x, At(*p, -90, lon).y), 2, 1e-15) << lon;
  }
  EXPECT_NEAR((*p)(Vector2(0, 2)).phi, -kPi / 2, 1e-15);
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, 2.0000001))));
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(vrm::Nan, 0))));
  // The cap above phi keeps its area 2 pi (1 - sin phi).
  for (double lat : {-60.0, 0.0, 30.0, 75.0}) {
    const Vector2 v = At(*p, lat, 10);
    EXPECT_NEAR(kPi * (v.x * v.x + v.y * v.y), 2 * kPi * (1 - std::sin(lat * kDeg)), 1e-14) << lat;
  }
  ExpectEqualArea(*p, "Lambert", {-80, -45, -10, 0, 20, 60, 85}, {-170, -90, 0, 35, 120}, 1e-9);
  RoundTripGrid(*p, 1e-12);
  EXPECT_TRUE(p->InDomain(SphericalCycle(-kPi / 2, 0)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(vrm::Nan, 0)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0.3, 0, vrm::Nan)));
}

TEST(AzimuthalsTest, StereographicEdgesAndConformality) {
  const auto p = OnSphere<StereographicDescriptor>();
  EXPECT_TRUE(NoPointAt(At(*p, -90, 10)));
  const Vector2 far = (*p)(SphericalCycle(-kPi / 2 + 1e-9, 0.3));
  EXPECT_TRUE(std::isfinite(far.x) && std::isfinite(far.y));
  EXPECT_GT(std::hypot(far.x, far.y), 1e9);
  ExpectPoint(At(*p, 0, 90), 2, 0, 1e-15);
  ExpectPoint(At(*p, 0, 0), 0, -2, 1e-15);
  EXPECT_FALSE(p->InDomain(SphericalCycle(-kPi / 2, 0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(-kPi / 2 + 1e-9, 0)));
  EXPECT_FALSE(p->HasInverse());
  // The analyzer finds h = k and meridians and parallels at right angles, so no angular
  // distortion; omega itself comes through a square root, which leaves some 1e-8 of rounding.
  const auto analyzer = p->GetAnalyzer();
  for (double lat = -80; lat <= 80; lat += 10)
    for (double lon = -180; lon < 180; lon += 10) {
      const Spherical s(lat * kDeg, lon * kDeg);
      double xp, xl, yp, yl;
      analyzer->Partials(s, xp, xl, yp, yl);
      EXPECT_NEAR(analyzer->H(s) / analyzer->K(s), 1, 1e-9) << lat << " " << lon;
      EXPECT_NEAR((xp * xl + yp * yl) / (std::hypot(xp, yp) * std::hypot(xl, yl)), 0, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(analyzer->Omega(s), 0, 1e-7) << lat << " " << lon;
    }
  // So is a map centred elsewhere.
  ExpectConformal(*Map("stereographic", 37, 20), 0, {{42, 25}, {-10, 60}, {70, -150}, {5, 100}});
  RoundTripGrid(*p, 1e-9);
}

TEST(AzimuthalsTest, OrthographicEdges) {
  const auto p = OnSphere<OrthographicDescriptor>();
  EXPECT_TRUE(NoPointAt(At(*p, 0, 10)));
  EXPECT_TRUE(NoPointAt(At(*p, -30, 10)));
  const Vector2 rim = (*p)(SphericalCycle(1e-9, 0.5));
  EXPECT_LE(std::hypot(rim.x, rim.y), 1);
  EXPECT_GT(std::hypot(rim.x, rim.y), 1 - 1e-15);
  const SphericalCycle east = (*p)(Vector2(1, 0));
  EXPECT_NEAR(east.phi, 0, 1e-16);
  EXPECT_NEAR(east.lambda, kPi / 2, 1e-16);
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0.8, 0.6000001))));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, 0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(1e-9, 0)));
  ExpectNorthernRoundTrips(*p, 1e-12);
}

TEST(AzimuthalsTest, OutlinesRunClockwiseOrCounterClockwise) {
  const struct {
    std::shared_ptr<IProjection> p;
    double radius;
    Vector2 start;
    bool clockwise;
  } rows[] = {{OnSphere<LambertAzimuthalDescriptor>(), 2, Vector2(0, 2), true},
              {OnSphere<OrthographicDescriptor>(), 1, Vector2(1, 0), true},
              {OnSphere<AzimuthalEquidistantDescriptor>(), kPi, Vector2(0, kPi), true},
              {OnSphere<StereographicDescriptor>(), 1e6, Vector2(1e6, 0), false},
              {OnSphere<AiryDescriptor>(), 1e6, Vector2(1e6, 0), false},
              {OnSphere<GnomonicDescriptor>(), 1e6, Vector2(1e6, 0), false},
              {AspectOf("gnomonic", 1, kWgs84), 1e6, Vector2(1e6, 0), false},
              {AspectOf("gnomonic", 2, kWgs84), 1e6, Vector2(1e6, 0), false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.radius);
    const auto curves = OutlineCurves(*r.p);
    ASSERT_EQ(curves.size(), 1u);
    ExpectPoint(curves[0]->F(UnitInterval(0)), r.start.x, r.start.y, 1e-15 * r.radius);
    for (double t : {0.1, 0.37, 0.5, 0.9}) {
      const Vector2 v = curves[0]->F(UnitInterval(t));
      EXPECT_NEAR(std::hypot(v.x, v.y), r.radius, 1e-15 * r.radius) << t;
    }
    // A quarter turn on from the start, clockwise or not.
    const Vector2 q = curves[0]->F(UnitInterval(0.25));
    const double turn = r.start.x * q.y - r.start.y * q.x;
    EXPECT_EQ(turn < 0, r.clockwise);
    EXPECT_EQ(ClosedOutlineCurves(*r.p), 1u);
  }
}

// ---- gnomonic ----

TEST(AzimuthalsTest, GnomonicOnTheSphere) {
  const auto p = OnSphere<GnomonicDescriptor>();
  ExpectPoint((*p)(SphericalCycle(kPi / 4, kPi / 2)), 1, 0, 1e-15);
  EXPECT_NEAR(std::hypot(At(*p, 45, -70).x, At(*p, 45, -70).y), 1, 1e-15);
  for (double lat : {0.0, -1e-9, -45.0, -90.0}) EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(lat * kDeg, 0.4)))) << lat;
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, 0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(1e-9, 0)));
  EXPECT_FALSE(p->HasInverse());
  ExpectNorthernRoundTrips(*p, 1e-9);
}

TEST(AzimuthalsTest, GnomonicEllipsoidalPolarEdges) {
  const auto p = AspectOf("gnomonic", 1, kWgs84);
  ASSERT_NE(dynamic_cast<const GnomonicEllipsoidalPolar*>(p.get()), nullptr);
  ExpectPoint((*p)(SphericalCycle(kPi / 2, 0.3)), 0, 0, 0);
  ExpectPoint((*p)(SphericalCycle(kPi / 2 - 1e-12, 0.3)), 0, 0, 0);
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(1e-5, 0.3))));
  EXPECT_FALSE(p->InDomain(SphericalCycle(1e-5, 0.3)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(1.01e-5, 0.3)));
  EXPECT_TRUE(p->HasInverse());
  EXPECT_EQ((*p)(Vector2(0, 0)).phi, kPi / 2);
  for (const Vector2& v : {Vector2(vrm::Nan, 0), Vector2(0, vrm::Infinity)}) EXPECT_TRUE(NoLocationAt((*p)(v)));
  ExpectNorthernRoundTrips(*p, 1e-12);
  // Without eccentricity it is the spherical gnomonic.
  const auto round = AspectOf("gnomonic", 1, Sphere()), sphere = OnSphere<GnomonicDescriptor>();
  for (double lat : {10.0, 45.0, 80.0}) {
    const Vector2 a = At(*round, lat, 25), b = At(*sphere, lat, 25);
    ExpectPoint(a, b.x, b.y, 1e-15 * std::hypot(b.x, b.y));
  }
}

// The ray from the ellipsoid's centre through its surface point (PROJ's geocentric
// coordinates on WGS 84) meets the plane z = b that touches the north pole.
TEST(AzimuthalsTest, GnomonicEllipsoidalPolarAgainstProjGeocentric) {
  const auto p = AspectOf("gnomonic", 1, kWgs84);
  const double a = 6378137, b = kWgs84->SemiminorAxis().Canonize();
  PJ_CONTEXT* context = proj_context_create();
  PJ* cart = proj_create(context, "+proj=cart +ellps=WGS84");
  ASSERT_NE(cart, nullptr);
  for (double lat = 5; lat <= 89.9; lat += 6.3)
    for (double lon = -180; lon <= 180; lon += 22.5) {
      const PJ_COORD c = proj_trans(cart, PJ_FWD, proj_coord(lon * kDeg, lat * kDeg, 0, 0));
      const double t = b / c.xyz.z;
      const Vector2 v = At(*p, lat, lon);
      EXPECT_NEAR(v.x * a, t * c.xyz.y, 1e-11 * a) << lat << " " << lon;
      EXPECT_NEAR(v.y * a, -t * c.xyz.x, 1e-11 * a) << lat << " " << lon;
    }
  proj_destroy(cart);
  proj_context_destroy(context);
}

namespace {

// The oblique surface and its tangent plane, written out here: the surface point of
// geocentric latitude psi is (r cos psi cos lambda, r cos psi sin lambda, sin psi) with
// r^2 = (1 - e^2) / (1 - e^2 cos^2 psi), the plane touches it at the centre and is spanned
// by its two derivatives there, and x, y are the distances along them.
struct ObliqueReference {
  double e2;
  double c0[3], dPsi[3], dLambda[3];

  static double Psi(double e2, double phi) { return std::atan((1 - e2) * std::tan(phi)); }
  void Surface(double psi, double lambda, double out[3]) const {
    const double r = std::sqrt((1 - e2) / (1 - e2 * std::cos(psi) * std::cos(psi)));
    out[0] = r * std::cos(psi) * std::cos(lambda);
    out[1] = r * std::cos(psi) * std::sin(lambda);
    out[2] = std::sin(psi);
  }
  ObliqueReference(double e2, double phi0, double lambda0) : e2(e2) {
    const double psi = Psi(e2, phi0), cp = std::cos(psi), sp = std::sin(psi);
    const double r = std::sqrt((1 - e2) / (1 - e2 * cp * cp));
    // d(r cos psi)/d psi, with dr/d psi = -r e^2 sin psi cos psi / (1 - e^2 cos^2 psi).
    const double drc = -r * e2 * sp * cp / (1 - e2 * cp * cp) * cp - r * sp;
    Surface(psi, lambda0, c0);
    const double d[3] = {drc * std::cos(lambda0), drc * std::sin(lambda0), cp};
    const double l[3] = {-r * cp * std::sin(lambda0), r * cp * std::cos(lambda0), 0};
    for (int i = 0; i < 3; ++i) dPsi[i] = d[i], dLambda[i] = l[i];
  }
  static double Det(const double a[3], const double b[3], const double c[3]) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  // Solves w0 q - w1 dPsi - w2 dLambda = c0 by Cramer's rule; NaN behind the centre.
  Vector2 Forward(double phi, double lambda) const {
    double q[3], n[3], e[3];
    Surface(Psi(e2, phi), lambda, q);
    for (int i = 0; i < 3; ++i) n[i] = -dPsi[i], e[i] = -dLambda[i];
    // Columns q, n, e of the system.
    const double cols[3][3] = {{q[0], q[1], q[2]}, {n[0], n[1], n[2]}, {e[0], e[1], e[2]}};
    const double det = Det(cols[0], cols[1], cols[2]);
    const double w0 = Det(c0, cols[1], cols[2]) / det, w1 = Det(cols[0], c0, cols[2]) / det,
                 w2 = Det(cols[0], cols[1], c0) / det;
    if (!(w0 > 0)) return Vector2(vrm::Nan, vrm::Nan);
    return Vector2(w2 * std::hypot(dLambda[0], dLambda[1]),
                   w1 * std::sqrt(dPsi[0] * dPsi[0] + dPsi[1] * dPsi[1] + dPsi[2] * dPsi[2]));
  }
};

}  // namespace

TEST(AzimuthalsTest, GnomonicEllipsoidalObliqueAgainstItsSurfaceAndPlane) {
  const double e2 = kWgs84->ESquared();
  for (const auto& [lat0, lon0] : {std::pair{37.0, 20.0}, {51.4786935, 0.0}, {-60.0, 100.0}, {0.0, -45.0}}) {
    SCOPED_TRACE(testing::Message() << lat0 << " " << lon0);
    const auto p = AspectOf("gnomonic", 2, kWgs84, CentreDeg(lat0, lon0));
    const ObliqueReference reference(e2, lat0 * kDeg, lon0 * kDeg);
    ExpectPoint(At(*p, lat0, lon0), 0, 0, 1e-15);
    for (const SphericalDegrees& s : Rings(lat0, lon0, 85)) {
      const Vector2 v = At(*p, s.latitude, s.longitude), r = reference.Forward(s.latitude * kDeg, s.longitude * kDeg);
      EXPECT_NEAR(v.x, r.x, 1e-12 * std::max(1.0, std::hypot(r.x, r.y))) << s.latitude << " " << s.longitude;
      EXPECT_NEAR(v.y, r.y, 1e-12 * std::max(1.0, std::hypot(r.x, r.y))) << s.latitude << " " << s.longitude;
    }
    // The far side has no image, and the domain says so.
    for (double d : {90.5, 120.0, 180.0}) {
      const SphericalDegrees s = Towards(lat0, lon0, d, 30);
      EXPECT_TRUE(NoPointAt(At(*p, s.latitude, s.longitude))) << d;
      EXPECT_FALSE(p->InDomain(SphericalCycle(s.latitude * kDeg, s.longitude * kDeg))) << d;
    }
  }
}

TEST(AzimuthalsTest, GnomonicMapsTakeTheAspectOfTheirCentreAndDatum) {
  const struct {
    double lat0, lon0;
    bool ellipsoid;
    const std::type_info& type;
  } rows[] = {{90, 0, false, typeid(GnomonicPolar)},
              {37, 20, false, typeid(GnomonicPolar)},
              {90, 0, true, typeid(GnomonicEllipsoidalPolar)},
              {37, 20, true, typeid(GnomonicEllipsoidalOblique)}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lat0 << " " << r.lon0 << " " << r.ellipsoid);
    const ProjectionComponents c = Components("gnomonic", r.lat0, r.lon0, r.ellipsoid ? kWgs84 : Sphere());
    const auto plain = c.baseFullProjection->Get();
    EXPECT_EQ(typeid(*plain), r.type);
    // The map's centre lies at the origin.
    ExpectPoint(At(*c.mapFullProjection, r.lat0, r.lon0), 0, 0, 1e-15);
  }
}

TEST(AzimuthalsTest, GnomonicEllipsoidalObliqueInvertsItsForward) {
  // Centres near the pole bring points within 0.007 of the axis.
  for (const auto& [lat0, lon0] : {std::pair{37.0, 20.0},
                                   {51.4786935, 0.0},
                                   {-60.0, 100.0},
                                   {0.0, 0.0},
                                   {89.0, 0.0},
                                   {89.8, -120.0},
                                   {-90.0, 0.0}}) {
    SCOPED_TRACE(testing::Message() << lat0 << " " << lon0);
    const auto p = AspectOf("gnomonic", 2, kWgs84, CentreDeg(lat0, lon0));
    ExpectPoint(At(*p, lat0, lon0), 0, 0, 1e-15);
    std::vector<SphericalDegrees> points = Rings(lat0, lon0, 80);
    for (double d : {0.01, 0.1, 0.3, 0.5}) points.push_back(Towards(90, 0, d, 17 * d));
    for (const SphericalDegrees& s : points) {
      const Vector2 v = At(*p, s.latitude, s.longitude);
      if (NoPointAt(v)) continue;  // the pole's neighbours are far from a southern centre
      const SphericalCycle back = (*p)(v);
      EXPECT_NEAR(back.phi, s.latitude * kDeg, 1e-12) << s.latitude << " " << s.longitude;
      if (std::fabs(s.latitude) < 90) {
        EXPECT_NEAR(std::remainder(back.lambda - s.longitude * kDeg, 2 * kPi), 0, 1e-12 / std::cos(s.latitude * kDeg))
            << s.latitude << " " << s.longitude;
      }
    }
    for (const Vector2& v : {Vector2(vrm::Nan, 0), Vector2(0, -vrm::Infinity)}) EXPECT_TRUE(NoLocationAt((*p)(v)));
  }
}

// Without eccentricity the oblique aspect is the gnomonic of the sphere (GeographicLib's, with f = 0).
TEST(AzimuthalsTest, GnomonicEllipsoidalObliqueOnTheSphere) {
  const GeographicLib::Gnomonic gnomonic(GeographicLib::Geodesic(1, 0));
  const auto p = AspectOf("gnomonic", 2, Sphere(), CentreDeg(37, 20));
  for (const SphericalDegrees& s : Rings(37, 20, 85)) {
    double x, y, azimuth, rk;
    gnomonic.Forward(37, 20, s.latitude, s.longitude, x, y, azimuth, rk);
    const Vector2 v = At(*p, s.latitude, s.longitude);
    EXPECT_NEAR(v.x, x, 1e-12 * std::max(1.0, std::hypot(x, y))) << s.latitude << " " << s.longitude;
    EXPECT_NEAR(v.y, y, 1e-12 * std::max(1.0, std::hypot(x, y))) << s.latitude << " " << s.longitude;
  }
}

// The oblique surface's third component is sin psi, not r sin psi, so centred at the pole
// it lies a little off the polar aspect, by at most e^2/2 of the radius within the default cap.
TEST(AzimuthalsTest, GnomonicObliqueAtThePoleAgainstThePolarAspect) {
  const auto oblique = AspectOf("gnomonic", 2, kWgs84, CentreDeg(90, 0)), polar = AspectOf("gnomonic", 1, kWgs84);
  const double halfE2 = kWgs84->ESquared() / 2;
  double largest = 0;
  for (double lat = 30; lat < 90; lat += 5)
    for (double lon = -180; lon < 180; lon += 30) {
      const Vector2 a = At(*oblique, lat, lon), b = At(*polar, lat, lon);
      const double rho = std::hypot(b.x, b.y), off = std::hypot(a.x - b.x, a.y - b.y) / rho;
      EXPECT_LE(off, halfE2) << lat << " " << lon;
      // Along the same direction.
      EXPECT_NEAR(a.x * b.y - a.y * b.x, 0, 1e-12 * rho * rho) << lat << " " << lon;
      largest = std::max(largest, off);
    }
  RecordProperty("largestRelativeDeviation", std::to_string(largest));
  EXPECT_GT(largest, halfE2 / 2);
}

TEST(AzimuthalsTest, GnomonicObliqueRayInThePlaneHasNoPoint) {
  // Centred on the equator at 0°, a point of the equator at longitude lambda gives the system
  // the determinant cos lambda: 0 at 90° east or west, where the ray runs in the plane.
  const auto p = AspectOf("gnomonic", 2, kWgs84, CentreDeg(0, 0));
  for (double lambda : {kPi / 2, -kPi / 2}) {
    const SphericalCycle s(0, lambda);
    EXPECT_NO_THROW(EXPECT_TRUE(NoPointAt((*p)(s))));
    EXPECT_NO_THROW(EXPECT_FALSE(p->InDomain(s)));
  }
  EXPECT_TRUE(p->InDomain(SphericalCycle(0, kPi / 2 - 1e-9)));
}

// ---- azimuthal equidistant and Airy ----

TEST(AzimuthalsTest, EquidistantPointsAndOutline) {
  const auto p = OnSphere<AzimuthalEquidistantDescriptor>();
  const struct {
    double lat, lon, x, y;
  } rows[] = {{90, 0, 0, 0},
              {0, 90, kPi / 2, 0},
              {0, 0, 0, -kPi / 2},
              {0, 180, 0, kPi / 2},
              {-90, 30, kPi / 2, -kPi * std::cos(30 * kDeg)}};
  for (const auto& r : rows) {
    ExpectPoint(At(*p, r.lat, r.lon), r.x, r.y, 1e-15);
  }
  const SphericalCycle east = (*p)(Vector2(kPi / 2, 0)), south = (*p)(Vector2(0, -kPi / 2));
  EXPECT_NEAR(east.phi, 0, 1e-16);
  EXPECT_NEAR(east.lambda, kPi / 2, 1e-16);
  EXPECT_NEAR(south.phi, 0, 1e-16);
  EXPECT_NEAR(south.lambda, 0, 1e-16);
  EXPECT_TRUE(p->InDomain(SphericalCycle(-kPi / 2, 1)));
  RoundTripGrid(*p, 1e-12);
}

TEST(AzimuthalsTest, EquidistantBeyondTheAntipodeIsNowhere) {
  const auto p = OnSphere<AzimuthalEquidistantDescriptor>();
  EXPECT_NEAR((*p)(Vector2(0, kPi)).phi, -kPi / 2, 1e-16);
  for (const Vector2& v : {Vector2(4, 0), Vector2(0, -3.2), Vector2(vrm::Nan, 0), Vector2(vrm::Infinity, 0)})
    EXPECT_TRUE(NoLocationAt((*p)(v))) << v.x << " " << v.y;
  // Rotated to another centre, a latitude below the south pole would become a real place.
  const auto map = Map("azimuthal equidistant", 37, 20);
  EXPECT_TRUE(NoLocationAt((*map)(Vector2(0, 3.2))));
  EXPECT_FALSE(map->InRange(Vector2(0, 3.2)));
  EXPECT_TRUE(map->InRange(Vector2(0, 3.1)));
}

TEST(AzimuthalsTest, AiryConstantsAndRadii) {
  const auto p = OnSphere<AiryDescriptor>();
  EXPECT_NEAR(As<AiryPolar>(p).K(), std::log(std::sqrt(2.0)), 1e-16);
  EXPECT_NEAR(As<AiryPolar>(p).K(), 0.34657359, 1e-8);
  EXPECT_NEAR(std::hypot(At(*p, 0, 40).x, At(*p, 0, 40).y), 2 * std::log(2.0), 1e-15);
  EXPECT_NEAR(std::hypot(At(*p, 0, 40).x, At(*p, 0, 40).y), 1.38629436, 1e-8);
  const auto factory = AiryDescriptor().DefaultAspect();
  auto airy = [&](double degrees) {
    return factory->New(Sphere(), factory->DefaultCenter(), factory->DefaultCenter(), AiryRadius(degrees));
  };
  EXPECT_EQ(As<AiryPolar>(airy(0)).K(), 0.5);
  // Stored radii out of range build the default map.
  for (double stored : {179.0, -1.0, vrm::Nan})
    EXPECT_EQ(As<AiryPolar>(airy(stored)).K(), As<AiryPolar>(p).K()) << stored;
  // A document may hold the radius with another filter.
  auto plain = std::make_shared<ProjectionParameterArray>();
  plain->push_back(std::make_shared<DegreesParameterValue>(UTF8String("β"), vrm::Degrees(vrm::Infinity)), true, true);
  EXPECT_EQ(As<AiryPolar>(factory->New(Sphere(), factory->DefaultCenter(), factory->DefaultCenter(), plain)).K(),
            As<AiryPolar>(p).K());
  EXPECT_FALSE(p->InDomain(SphericalCycle(-kPi / 2, 0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(-89.999 * kDeg, 0)));
  EXPECT_GT(std::hypot(At(*p, -89.999, 0).x, At(*p, -89.999, 0).y), 1e4);
  EXPECT_FALSE(p->HasInverse());
}

// The series near 0 against the closed forms, in extended precision and with
// -ln cos x = -ln(1 - 2 sin^2(x/2)) taken without cancellation. Just above the switch
// at 0.001 the closed forms lose some digits to cos x near 1.
TEST(AzimuthalsTest, AirySeriesMeetTheClosedForms) {
  const auto factory = AiryDescriptor().DefaultAspect();
  auto minusLnCos = [](long double x) {
    const long double s = std::sin(x / 2);
    return -std::log1p(-2 * s * s);
  };
  for (double degrees : {0.01, 0.1, 0.1145, 0.1146, 0.2, 5.0, 120.0, 178.9}) {
    const auto p = factory->New(Sphere(), factory->DefaultCenter(), factory->DefaultCenter(), AiryRadius(degrees));
    const long double b = static_cast<long double>(degrees) * kDeg / 2, tb = std::tan(b);
    EXPECT_NEAR(As<AiryPolar>(p).K(), double(minusLnCos(b) / (tb * tb)), b < 0.001 ? 1e-15 : 1e-9) << degrees;
    for (double h : {1e-5, 0.0009, 0.00099999, 0.00100001, 0.002, 0.7}) {
      const double phi = kPi / 2 - 2 * h;
      const long double hl = (static_cast<long double>(kPi) / 2 - phi) / 2, t = std::tan(hl);
      const long double rho = 2 * (static_cast<long double>(As<AiryPolar>(p).K()) * t + minusLnCos(hl) / t);
      const Vector2 v = (*p)(SphericalCycle(phi, 0.3));
      EXPECT_NEAR(std::hypot(v.x, v.y), double(rho), h < 0.001 ? 1e-15 : 1e-12) << degrees << " " << h;
    }
  }
}

// ---- references ----

TEST(AzimuthalsTest, PolarAspectsAgainstProj) {
  const std::string polar = " +R=1 +lat_0=90";
  ExpectProjGrid(*OnSphere<LambertAzimuthalDescriptor>(), "+proj=laea" + polar, 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<StereographicDescriptor>(), "+proj=stere" + polar, 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<OrthographicDescriptor>(), "+proj=ortho" + polar, 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<GnomonicDescriptor>(), "+proj=gnom" + polar, 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<AzimuthalEquidistantDescriptor>(), "+proj=aeqd" + polar, 1e-12, kGrid);
  for (double beta : {90.0, 30.0, 150.0})
    ExpectProjGrid(*AspectOf("Airy", 0, Sphere(), std::nullopt, AiryRadius(beta)),
                   "+proj=airy +no_cut +lat_b=" + std::to_string(90 - beta) + polar, 1e-10, kGrid);
}

TEST(AzimuthalsTest, MapsCentredElsewhereAgainstProj) {
  const std::string oblique = " +R=1 +lat_0=37 +lon_0=20";
  ExpectProjGrid(*Map("Lambert azimuthal equal-area", 37, 20), "+proj=laea" + oblique, 1e-12, kGrid);
  ExpectProjGrid(*Map("stereographic", 37, 20), "+proj=stere" + oblique, 1e-12, kGrid);
  ExpectProjGrid(*Map("orthographic", 37, 20), "+proj=ortho" + oblique, 1e-12, kGrid);
  ExpectProjGrid(*Map("gnomonic", 37, 20), "+proj=gnom" + oblique, 1e-12, kGrid);
  ExpectProjGrid(*Map("azimuthal equidistant", 37, 20), "+proj=aeqd" + oblique, 1e-12, kGrid);
  ExpectProjGrid(*Map("Airy", 37, 20), "+proj=airy +no_cut +lat_b=0" + oblique, 1e-10, kGrid);
}

TEST(AzimuthalsTest, EquidistantAndGnomonicAgainstGeographicLibOnTheSphere) {
  const GeographicLib::Geodesic sphere(1, 0);
  const GeographicLib::AzimuthalEquidistant equidistant(sphere);
  const GeographicLib::Gnomonic gnomonic(sphere);
  for (const auto& [lat0, lon0] : {std::pair{37.0, 20.0}, {90.0, 0.0}}) {
    SCOPED_TRACE(testing::Message() << lat0 << " " << lon0);
    const auto e = Map("azimuthal equidistant", lat0, lon0), g = Map("gnomonic", lat0, lon0);
    // Rings 7° apart, none on the gnomonic's rim at 90°.
    for (const SphericalDegrees& s : Rings(lat0, lon0, 175, 7)) {
      double x, y, azimuth, rk;
      equidistant.Forward(lat0, lon0, s.latitude, s.longitude, x, y, azimuth, rk);
      ExpectPoint(At(*e, s.latitude, s.longitude), x, y, 1e-12);
      gnomonic.Forward(lat0, lon0, s.latitude, s.longitude, x, y, azimuth, rk);
      const Vector2 v = At(*g, s.latitude, s.longitude);
      if (std::isnan(x)) {
        EXPECT_TRUE(NoPointAt(v)) << s.latitude << " " << s.longitude;
      } else if (std::hypot(x, y) < 20) {  // off the rim, where the radius is steep
        ExpectPoint(v, x, y, 1e-12);
      }
    }
  }
}

// ---- numerical inverses ----

TEST(AzimuthalsTest, NumericalInversesEndOnAnyPlanePoint) {
  for (const auto& p :
       {OnSphere<StereographicDescriptor>(), OnSphere<GnomonicDescriptor>(), OnSphere<AiryDescriptor>()}) {
    for (const Vector2& v : {Vector2(2e6, 0), Vector2(-1e300, 1e300), Vector2(vrm::Nan, 0), Vector2(0, vrm::Nan),
                             Vector2(vrm::Infinity, 0), Vector2(-vrm::Infinity, vrm::Infinity)}) {
      const SphericalCycle s = (*p)(v);
      // Both coordinates or neither.
      EXPECT_EQ(std::isnan(s.phi), std::isnan(s.lambda)) << v.x << " " << v.y;
      if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
        EXPECT_TRUE(NoLocationAt(s)) << v.x << " " << v.y;
      }
    }
  }
}
