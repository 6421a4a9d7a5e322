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
#include "SameBits.h"

using namespace projection_checks;

namespace {

// At, the test tables and GeographicLib work in degrees, while SphericalCycle holds radians, so a
// table value is multiplied by kDeg wherever it meets phi or lambda. For instance 45 * kDeg is
// about 0.7854.
constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;
// One shared ellipsoidal datum for the whole suite. Its semiminor axis is compared below with
// PROJ's WGS84 ellipsoid, using a = 6378137 for the semimajor axis, so replacing it with another
// ellipsoid would break that reference test.
const std::shared_ptr<const Datum> kWgs84 = std::make_shared<Datum>(DefaultEllipsoidalDatum());

ProjectionCenter CentreDeg(double lat, double lon) {
  return ProjectionCenter(vrm::DegreesLatitude(lat), vrm::DegreesLongitude(lon), vrm::Degrees(0));
}

// The aspect at `index` of a registered name, on the datum, at the centre (its default centre unless given).
std::shared_ptr<IProjection> AspectOf(const char* name, uint64_t index, const std::shared_ptr<const Datum>& datum,
                                      const std::optional<ProjectionCenter>& centre = std::nullopt,
                                      std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  // The factory is chosen by index alone, not by the centre or datum handed in. This lets a test
  // build, say, the oblique gnomonic at the pole, or an ellipsoidal aspect on a sphere, pairings
  // that the normal setup in Components would resolve differently. The index must be below the
  // aspect count.
  const auto f = GetProjectionByName(UTF8String(name))->Aspects()->Nth(index);
  const ProjectionCenter c = centre.value_or(f->DefaultCenter());
  // The centre is passed for both centre arguments, so the two agree. A null parameter array falls
  // back to the factory's own defaults, which is why callers without special radii leave it out.
  return f->New(datum, c, c, parameters ? parameters : f->GetDefaultParameters());
}

// A map's projection choice, set up as the program does: the aspect that fits the centre and datum, rotated there.
ProjectionComponents Components(const char* name, double lat0, double lon0, const std::shared_ptr<const Datum>& datum) {
  // Setup runs last because it works from the fields filled in before it. It leaves the results
  // the tests read: mapFullProjection, which takes true places on the globe, and
  // baseFullProjection, whose Get() gives the plain projection that was chosen.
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

// Only the shared pointer outlives this call, since the ProjectionComponents that made it is a
// temporary. The result is centred at lat0, lon0, so its arguments are geographic places, not
// places relative to the pole of a polar frame.
std::shared_ptr<IFullProjection> Map(const char* name, double lat0, double lon0,
                                     const std::shared_ptr<const Datum>& datum = Sphere()) {
  return Components(name, lat0, lon0, datum).mapFullProjection;
}

// The tolerance is absolute and applies to each coordinate separately. NaN fails it, so a missing
// image cannot pass as a match, and a tolerance of 0 demands equal values, though it still takes
// -0 for 0.
void ExpectPoint(const Vector2& v, double x, double y, double tolerance) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
}

// Forward then inverse over the near hemisphere of the polar frame.
void ExpectNorthernRoundTrips(const IProjection& p, double tolerance) {
  // Latitudes run 5, 15, ... 85, which keeps off the pole, where longitude is undetermined, and
  // off the equator, where the orthographic and the spherical gnomonic have no image. Longitudes
  // stop at 175 either way, so the inverse's longitude can be compared directly without folding a
  // whole turn.
  for (double lat = 5; lat <= 85; lat += 10)
    for (double lon = -175; lon <= 175; lon += 25) {
      // The projection's call operator is overloaded: a SphericalCycle goes forward to the plane
      // and a Vector2 goes back. The outer call here is therefore the inverse of the inner
      // forward.
      const SphericalCycle back = p(At(p, lat, lon));
      EXPECT_NEAR(back.phi, lat * kDeg, tolerance) << lat << " " << lon;
      EXPECT_NEAR(back.lambda, lon * kDeg, tolerance) << lat << " " << lon;
    }
}


// The point at spherical distance and azimuth (degrees) from the centre, in degrees.
SphericalDegrees Towards(double lat0, double lon0, double distance, double azimuth) {
  // With radius 1 and flattening 0, GeographicLib's geodesic distance is the angle in radians, so
  // 90 degrees becomes a length of pi/2. Direct itself takes and returns latitude, longitude and
  // azimuth in degrees.
  static const GeographicLib::Geodesic sphere(1, 0);
  double lat, lon;
  sphere.Direct(lat0, lon0, azimuth, distance * kDeg, lat, lon);
  return SphericalDegrees(lat, lon);
}

// Points on rings about the centre out to `maxDistance` degrees, the centre included.
std::vector<SphericalDegrees> Rings(double lat0, double lon0, double maxDistance, double step = 5) {
  // The centre goes in once, outside the loops, because at distance 0 all azimuths name the same
  // place.
  std::vector<SphericalDegrees> points = {SphericalDegrees(lat0, lon0)};
  // Each ring carries 16 azimuths, from -180 up to but not including 180, so no place is listed
  // twice. Out to 85 degrees in steps of 5 that makes 17 rings, 17 * 16 + 1 = 273 points. The
  // distances are small whole numbers in the calls here, so adding up the step loses nothing and
  // the last ring is reached.
  for (double d = step; d <= maxDistance; d += step)
    for (double azimuth = -180; azimuth < 180; azimuth += 22.5) points.push_back(Towards(lat0, lon0, d, azimuth));
  return points;
}

// The array holds the radius at index 0, the same place and type as in the Airy descriptor's
// default parameters. The value may lie outside the filter's range; AiryConstantsAndRadii uses
// that to check how the projection treats a bad stored radius.
std::shared_ptr<ProjectionParameterArray> AiryRadius(double degrees) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<DegreesParameterValue>(UTF8String("β"), vrm::Degrees(degrees),
                                                                std::make_shared<AiryRadiusFilter>()),
                        true, true);
  return parameters;
}

// Off the poles and the equator; the full range of longitudes.
constexpr ProjGrid kGrid = {85, 10, 175, 10};

// The Breusing harmonic factor for the default radius 90° and the default fisheye's outline radius
// (mpmath, 30 digits, from the defining integrals).
constexpr double kHarmonicK = 3.34733739538909536;
constexpr double kFisheyeRim = 5.53789961460263660;

}  // namespace

// ---- the family ----

TEST(AzimuthalsTest, RegistrationTableFilesEveryNameOnce) {
  // A registry of its own, filled from the azimuthal makers alone, so the order and count checked
  // below depend on nothing registered by other families.
  ProjectionRegistry registry(AzimuthalMakers());
  std::vector<ProjectionDescriptorPtr> descriptors;
  registry.GetAllProjectionDescriptors(descriptors);
  // In the order made: the five far-side presets before their base are made on a later pass.
  const struct {
    const char* name;
    const char* parent;
  } order[] = {{"quasiazimuthal equal-area polygon", ""},
               {"James far-side perspective", ""},
               {"far-side perspective", ""},
               {"regular star", ""},
               {"Lambert azimuthal equal-area", ""},
               {"Wiechel", ""},
               {"stereographic", ""},
               {"Lorgna", "Lambert azimuthal equal-area"},
               {"fisheye", ""},
               {"Breusing harmonic", ""},
               {"Breusing geometric", ""},
               {"Berghaus star", "regular star"},
               {"azimuthal equidistant", ""},
               {"Airy", ""},
               {"orthographic", ""},
               {"gnomonic", ""},
               {"two-point equidistant", ""},
               {"two-point azimuthal", ""},
               {"azimuthal extruded globe", ""},
               {"vertical perspective", ""},
               {"Miller oblated stereographic", ""},
               {"tilted perspective", ""},
               {"AMS lunar", "far-side perspective"},
               {"Fischer far-side perspective", "far-side perspective"},
               {"Lowry", "far-side perspective"},
               {"Gretschel", "far-side perspective"},
               {"Clarke twilight", "far-side perspective"}};
  // This must stop the test on a mismatch, because the loop below indexes the expected table with
  // the descriptors' positions.
  ASSERT_EQ(descriptors.size(), std::size(order));
  for (size_t i = 0; i < descriptors.size(); ++i) {
    const ProjectionDescriptorPtr& d = descriptors[i];
    EXPECT_EQ(d->FullName(), UTF8String(order[i].name));
    EXPECT_EQ(d->ParentName(), UTF8String(order[i].parent)) << order[i].name;
    EXPECT_EQ(d->ProjectionClass()->Name(), UTF8String("Azimuthal")) << order[i].name;
    // The lookup has to give back the very same descriptor object that the enumeration listed, not
    // merely one with an equal name.
    EXPECT_EQ(registry.GetProjectionByName(d->FullName()), d) << order[i].name;
  }
  // The last two numbers are the trait bits and the parameter count. They must agree with the
  // aspects and defaults tested further down: the extruded globe has 0 and 18 radii, Miller 4 and
  // two radii. The class is spelled WeichelDescriptor but registers the name "Wiechel", and it is
  // the registered name that lookups use.
  const CatalogueRow rows[] = {
      {std::make_shared<LambertAzimuthalDescriptor>(), "Lambert azimuthal equal-area", "Lambert equal-area", "", 9, 0},
      {std::make_shared<StereographicDescriptor>(), "stereographic", "stereographic", "perspective", 4, 0},
      {std::make_shared<AzimuthalEquidistantDescriptor>(), "azimuthal equidistant", "equidistant", "", 17, 0},
      {std::make_shared<AiryDescriptor>(), "Airy", "Airy", "", 0, 1},
      {std::make_shared<OrthographicDescriptor>(), "orthographic", "orthographic", "perspective", 1, 0},
      {std::make_shared<WeichelDescriptor>(), "Wiechel", "Wiechel", "", 8, 0},
      {std::make_shared<BreusingGeometricDescriptor>(), "Breusing geometric", "geometric", "Breusing", 0, 0},
      {std::make_shared<BreusingHarmonicDescriptor>(), "Breusing harmonic", "harmonic", "Breusing", 0, 1},
      {std::make_shared<RegularStarDescriptor>(), "regular star", "regular star", "", 0, 1},
      {std::make_shared<PolygonQuasiazimuthalDescriptor>(), "quasiazimuthal equal-area polygon", "equal-area polygon",
       "", 8, 1},
      {std::make_shared<FisheyeDescriptor>(), "fisheye", "fisheye", "", 0, 2},
      {std::make_shared<ExtrudedGlobeDescriptor>(), "azimuthal extruded globe", "extruded globe", "", 0, 18},
      {std::make_shared<MillerOblatedDescriptor>(), "Miller oblated stereographic", "oblated stereographic", "", 4, 2}};
  for (const CatalogueRow& r : rows) ExpectCatalogueEntry(r);
  // Each row gives a lookup name, the full name of the descriptor it must reach, and how it is
  // filed in the menu. Several names can reach one descriptor: "Postel" and "zenithal equidistant"
  // both lead to the azimuthal equidistant, yet each keeps its own menu text.
  const FiledName named[] = {{"zenithal equal-area", "Lambert azimuthal equal-area", "zenithal equal-area", ""},
                             {"zenithal equivalent", "Lambert azimuthal equal-area", "zenithal equivalent", ""},
                             {"planisphærium", "stereographic", "planisphærium", "perspective"},
                             {"Postel", "azimuthal equidistant", "Postel", ""},
                             {"zenithal equidistant", "azimuthal equidistant", "zenithal equidistant", ""},
                             {"analemma", "orthographic", "analemma", "perspective"},
                             {"gnomonic", "gnomonic", "gnomonic", "perspective"},
                             {"gnomic", "gnomonic", "gnomic", "perspective"},
                             {"horologium", "gnomonic", "horologium", "perspective"},
                             {"central", "gnomonic", "central", "perspective"},
                             {"Breusing geometric", "Breusing geometric", "geometric", "Breusing"},
                             {"Breusing harmonic", "Breusing harmonic", "harmonic", "Breusing"},
                             {"Wiechel", "Wiechel", "Wiechel", ""},
                             {"quasiazimuthal equal-area polygon", "quasiazimuthal equal-area polygon",
                              "equal-area polygon", ""},
                             {"azimuthal extruded globe", "azimuthal extruded globe", "extruded globe", ""},
                             {"Miller oblated stereographic", "Miller oblated stereographic", "oblated stereographic",
                              ""}};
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
              {"gnomonic", 2, Aspect::ProjectionAspects::Oblique, DatumModels::Ellipsoidal, 51.4786935, 60, 1},
              {"Wiechel", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 0, 8},
              {"Breusing geometric", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 120, 0},
              {"Breusing harmonic", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 0, 0},
              {"regular star", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 0, 0},
              {"quasiazimuthal equal-area polygon", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 0,
               8},
              {"fisheye", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 0, 0},
              {"azimuthal extruded globe", 0, Aspect::ProjectionAspects::Polar, DatumModels::Spherical, 90, 0, 0}};
  // The aspect's index, its kind and its datum model are pinned together, because code that asks
  // for an aspect by number, including AspectOf in this suite, relies on their order. Reordering
  // the gnomonic's factories would hand an ellipsoidal test the spherical projection.
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.name << " " << r.aspect);
    const auto aspects = GetProjectionByName(UTF8String(r.name))->Aspects();
    // Nth needs an index below the count, so a missing aspect has to end the test here rather than
    // fail in the next call.
    ASSERT_GT(aspects->Count(), r.aspect);
    const ProjectionFactoryPtr f = aspects->Nth(r.aspect);
    EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), r.kind);
    EXPECT_EQ(f->GetAspect()->GetAspectDatum()->Kind(), r.model);
    EXPECT_EQ(unsigned(f->GetTraits().Bits()), r.traits);
    EXPECT_NEAR(f->DefaultCenter().Phi(), r.centreLatitude * kDeg, 1e-16);
    EXPECT_EQ(f->DefaultCenter().Lambda(), 0);
    // The cast gives null for any boundary that is not a small circle. That is expected for the
    // rows with cap 0, so null is ruled out only in the branch that reads the centre and radius.
    const auto cap = std::dynamic_pointer_cast<const SmallCircleUserPathSpec>(f->DefaultBoundary());
    if (r.cap == 0) {
      EXPECT_NE(std::dynamic_pointer_cast<const GlobalUserPathSpec>(f->DefaultBoundary()), nullptr);
      // Boundary and policy go in pairs: the whole globe comes with policy 0 and a cap with policy
      // 1. A cap under policy 0 would lie about (0°, 0°) itself and not about the map's centre.
      EXPECT_EQ(f->DefaultPolicy(), 0u);
    } else {
      ASSERT_NE(cap, nullptr);
      // About (0°, 0°), the point the policy places on the map's centre.
      EXPECT_EQ(cap->Center(), SphericalDegrees(0, 0));
      EXPECT_EQ(cap->Radius(), r.cap);
      EXPECT_EQ(f->DefaultPolicy(), 1u);
    }
  }
  // The table lists gnomonic aspects 0, 1 and 2; this count shows that none is left untested.
  ASSERT_EQ(GetProjectionByName(UTF8String("gnomonic"))->Aspects()->Count(), 3u);
}

TEST(AzimuthalsTest, ClonesMapBitForBitLikeTheirSources) {
  for (const char* name :
       {"Lambert azimuthal equal-area", "stereographic", "azimuthal equidistant", "Airy", "orthographic", "gnomonic",
        "Wiechel", "Breusing geometric", "Breusing harmonic", "regular star", "quasiazimuthal equal-area polygon",
        "fisheye", "azimuthal extruded globe", "Miller oblated stereographic"}) {
    const auto aspects = GetProjectionByName(UTF8String(name))->Aspects();
    for (uint64_t i = 0; i < aspects->Count(); ++i) {
      SCOPED_TRACE(testing::Message() << name << " " << i);
      // Each aspect is built on the kind of datum it declares, so the ellipsoidal gnomonics are
      // cloned with a real eccentricity in their constants.
      const bool sphere = aspects->Nth(i)->GetAspect()->GetAspectDatum()->Kind() == DatumModels::Spherical;
      // Index 2 is the gnomonic's oblique aspect here. It is given the centre 37° N, 20° E, so a
      // clone that lost its centre, or fell back to the default one, would map differently.
      const auto p = AspectOf(name, i, sphere ? Sphere() : kWgs84,
                              i == 2 ? std::optional(CentreDeg(37, 20)) : std::nullopt);
      const auto clone = p->Clone();
      for (double lat = -90; lat <= 90; lat += 15)
        for (double lon = -180; lon <= 180; lon += 45) {
          // The grid takes in both poles, the equator and both ends of the longitude range, so it
          // also compares places without an image, not only ordinary points.
          const Vector2 a = At(*p, lat, lon), b = At(*clone, lat, lon);
          EXPECT_TRUE(IdenticalBits(a.x, b.x) && IdenticalBits(a.y, b.y)) << lat << " " << lon;
          // Only inverses the projection supplies itself are compared, and only from points that
          // exist.
          if (!p->HasInverse() || NoPointAt(a)) continue;
          const SphericalCycle u = (*p)(a), v = (*clone)(a);
          EXPECT_TRUE(IdenticalBits(u.phi, v.phi) && IdenticalBits(u.lambda, v.lambda)) << lat << " " << lon;
        }
    }
  }
}

// ---- the Airy radius filter ----

TEST(AzimuthalsTest, AiryRadiusFilter) {
  // The accepted range is 0 up to but not including 179 degrees. Anything else, NaN included, is
  // corrected to 90, the default radius of minimum error.
  const AiryRadiusFilter filter;
  const struct {
    double value;
    bool accepted;
    double corrected;
  } rows[] = {{0, true, 0},     {178.999, true, 178.999}, {90, true, 90},       {179, false, 90},
              {180, false, 90}, {-0.001, false, 90},      {vrm::Nan, false, 90}};
  for (const auto& r : rows) {
    // The output starts at -7, a value no row expects, so a Verify that left it untouched would
    // show. The accepted rows need this too: the two-argument form must write the value out even
    // when there is nothing to correct.
    vrm::Degrees out(-7);
    EXPECT_EQ(filter.Verify(vrm::Degrees(r.value)), r.accepted) << r.value;
    EXPECT_EQ(filter.Verify(vrm::Degrees(r.value), &out), r.accepted) << r.value;
    EXPECT_EQ(out.Value(), r.corrected) << r.value;
  }
  EXPECT_TRUE(filter == AiryRadiusFilter());
  EXPECT_TRUE(filter == *filter.Clone());
  EXPECT_FALSE(filter != AiryRadiusFilter());
  EXPECT_FALSE(filter == DegreesFilter());
  // The cast makes the right operand's static type the common base, so the comparison has to look
  // at what the object really is. Two filters of different classes are unequal even though both
  // are reached as DegreesFilter.
  EXPECT_FALSE(filter == static_cast<const DegreesFilter&>(StandardParallelFilter()));
  EXPECT_TRUE(filter != DegreesFilter());

  const std::unique_ptr<IPersistable> back = ReadBack([&](PersistOStream& os) { filter.PersistTo(os); });
  const auto* read = dynamic_cast<const AiryRadiusFilter*>(back.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetClassID(), ClassID("AiryRadiusFilter"));
  EXPECT_EQ(
      MessageOf([] {
        // The stream holds only a class ID and a version one step above the readable 0x3000000.
        // The message prints the version byte by byte, so 0x3000001 reads 3.0.0.1. The reader has
        // to refuse it instead of guessing at a newer layout.
        ReadBack([](PersistOStream& os) { os << ClassID("AiryRadiusFilter") << PersistObjectVersion(0x3000001); });
      }),
      "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.");

  const auto parameters = AiryDescriptor().DefaultAspect()->GetDefaultParameters();
  // beta is a reference into an element of the array, so the parameters pointer above must stay
  // alive while it is used. The cast to a reference throws if the element is of another type,
  // which would fail the test.
  const auto& beta = dynamic_cast<const DegreesParameterValue&>(*(*parameters)[0]);
  EXPECT_EQ(beta.Get().Value(), 90);
  EXPECT_EQ(beta.GetTitle(), UTF8String("Radius of minimum error 0 \u2264 \u03b2 << 180\u00b0"));
  EXPECT_NE(dynamic_cast<const AiryRadiusFilter*>(beta.GetFilter().get()), nullptr);
}

// ---- Lambert azimuthal equal-area, stereographic and orthographic ----

TEST(AzimuthalsTest, LambertRadiiInverseAndCaps) {
  // The radius is 2 sin(z/2), with z the distance from the pole. That gives 2 sin 45° = 1.41421 on
  // the equator and 2 at the antipode, which is drawn as the whole outer circle, so its radius
  // must be right for each longitude.
  const auto p = OnSphere<LambertAzimuthalDescriptor>();
  ExpectPoint(At(*p, 90, 30), 0, 0, 1e-16);
  for (double lon : {-180.0, -97.0, 0.0, 45.0, 180.0}) {
    EXPECT_NEAR(std::hypot(At(*p, 0, lon).x, At(*p, 0, lon).y), std::sqrt(2.0), 1e-15) << lon;
    EXPECT_NEAR(std::hypot(At(*p, -90, lon).x, At(*p, -90, lon).y), 2, 1e-15) << lon;
  }
  EXPECT_NEAR((*p)(Vector2(0, 2)).phi, -kPi / 2, 1e-15);
  // A point just outside the radius 2 must have no location. Clamping it to the rim would make
  // clicks off the map land on the south pole.
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, 2.0000001))));
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(vrm::Nan, 0))));
  // The cap above phi keeps its area 2 pi (1 - sin phi).
  for (double lat : {-60.0, 0.0, 30.0, 75.0}) {
    // At latitude 30 the distance z is 60°, so the radius is 2 sin 30° = 1 and the disc's area is
    // pi. The cap's area is 2 pi (1 - 0.5) = pi as well.
    const Vector2 v = At(*p, lat, 10);
    EXPECT_NEAR(kPi * (v.x * v.x + v.y * v.y), 2 * kPi * (1 - std::sin(lat * kDeg)), 1e-14) << lat;
  }
  ExpectEqualArea(*p, "Lambert", {-80, -45, -10, 0, 20, 60, 85}, {-170, -90, 0, 35, 120}, 1e-9);
  RoundTripGrid(*p, 1e-12);
  EXPECT_TRUE(p->InDomain(SphericalCycle(-kPi / 2, 0)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(vrm::Nan, 0)));
  // A NaN in the third member of the cycle also puts the place outside the domain, even with a
  // good latitude and longitude.
  EXPECT_FALSE(p->InDomain(SphericalCycle(0.3, 0, vrm::Nan)));
}

TEST(AzimuthalsTest, StereographicEdgesAndConformality) {
  const auto p = OnSphere<StereographicDescriptor>();
  EXPECT_TRUE(NoPointAt(At(*p, -90, 10)));
  // A billionth of a radian from the antipode the radius is 2 tan(pi/2 - 0.5e-9), about 4e9: large
  // but finite. Only the antipode itself has no image, so the domain must not be cut back any
  // further than that.
  const Vector2 far = (*p)(SphericalCycle(-kPi / 2 + 1e-9, 0.3));
  EXPECT_TRUE(std::isfinite(far.x) && std::isfinite(far.y));
  EXPECT_GT(std::hypot(far.x, far.y), 1e9);
  // The polar maps here use x = rho sin(lambda) and y = -rho cos(lambda): longitude 90° E points
  // to the right and longitude 0 points down. The equator's radius is 2 tan 45° = 2.
  ExpectPoint(At(*p, 0, 90), 2, 0, 1e-15);
  ExpectPoint(At(*p, 0, 0), 0, -2, 1e-15);
  EXPECT_FALSE(p->InDomain(SphericalCycle(-kPi / 2, 0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(-kPi / 2 + 1e-9, 0)));
  // False means only that there is no inverse of its own. The inverse operator still answers
  // through the numerical search, as the round trip at the end of this test shows.
  EXPECT_FALSE(p->HasInverse());
  // The analyzer finds h = k and meridians and parallels at right angles, so no angular
  // distortion; omega itself comes through a square root, which leaves some 1e-8 of rounding.
  const auto analyzer = p->GetAnalyzer();
  // The grid stops ten degrees short of the poles, since the scale along a parallel is a quotient
  // whose parallel shrinks to nothing there, and the south pole has no image at all.
  for (double lat = -80; lat <= 80; lat += 10)
    for (double lon = -180; lon < 180; lon += 10) {
      const Spherical s(lat * kDeg, lon * kDeg);
      double xp, xl, yp, yl;
      analyzer->Partials(s, xp, xl, yp, yl);
      EXPECT_NEAR(analyzer->H(s) / analyzer->K(s), 1, 1e-9) << lat << " " << lon;
      // This is the cosine of the angle between the images of the meridian and the parallel: the
      // dot product of the two derivative vectors over their lengths. Zero means they cross at a
      // right angle.
      EXPECT_NEAR((xp * xl + yp * yl) / (std::hypot(xp, yp) * std::hypot(xl, yl)), 0, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(analyzer->Omega(s), 0, 1e-7) << lat << " " << lon;
    }
  // So is a map centred elsewhere.
  ExpectConformal(*Map("stereographic", 37, 20), 0, {{42, 25}, {-10, 60}, {70, -150}, {5, 100}});
  RoundTripGrid(*p, 1e-9);
}

TEST(AzimuthalsTest, OrthographicEdges) {
  const auto p = OnSphere<OrthographicDescriptor>();
  // The domain is open at the equator: latitude 0 itself has no point, although the limiting
  // circle of radius 1 is a perfectly good curve.
  EXPECT_TRUE(NoPointAt(At(*p, 0, 10)));
  EXPECT_TRUE(NoPointAt(At(*p, -30, 10)));
  // At latitude 1e-9 the radius is the cosine of 1e-9, which rounds to 1 in double precision. The
  // point may therefore lie on the limiting circle but must not be pushed past it, or the inverse
  // would reject it.
  const Vector2 rim = (*p)(SphericalCycle(1e-9, 0.5));
  EXPECT_LE(std::hypot(rim.x, rim.y), 1);
  EXPECT_GT(std::hypot(rim.x, rim.y), 1 - 1e-15);
  // The inverse is wider than the forward here: it accepts the rim and returns latitude 0, a place
  // for which the forward gives no point.
  const SphericalCycle east = (*p)(Vector2(1, 0));
  EXPECT_NEAR(east.phi, 0, 1e-16);
  EXPECT_NEAR(east.lambda, kPi / 2, 1e-16);
  // The point (0.8, 0.6) lies exactly on the unit circle. Adding 1e-7 to y puts it at a radius of
  // about 1.00000006, which is already off the globe.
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
              {AspectOf("gnomonic", 2, kWgs84), 1e6, Vector2(1e6, 0), false},
              {OnSphere<WeichelDescriptor>(), 2, Vector2(2, 0), true},
              {OnSphere<BreusingGeometricDescriptor>(), 1e6, Vector2(1e6, 0), false},
              {OnSphere<BreusingHarmonicDescriptor>(), kHarmonicK, Vector2(0, kHarmonicK), true},
              {OnSphere<FisheyeDescriptor>(), kFisheyeRim, Vector2(0, kFisheyeRim), true},
              {OnSphere<ExtrudedGlobeDescriptor>(), kPi, Vector2(0, kPi), true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.radius);
    const auto curves = OutlineCurves(*r.p);
    ASSERT_EQ(curves.size(), 1u);
    // The tolerance scales with the radius, since a circle of radius 1e6 cannot be met to 1e-15 in
    // double precision.
    ExpectPoint(curves[0]->F(UnitInterval(0)), r.start.x, r.start.y, 1e-15 * r.radius);
    for (double t : {0.1, 0.37, 0.5, 0.9}) {
      const Vector2 v = curves[0]->F(UnitInterval(t));
      EXPECT_NEAR(std::hypot(v.x, v.y), r.radius, 1e-15 * r.radius) << t;
    }
    // A quarter turn on from the start, clockwise or not.
    const Vector2 q = curves[0]->F(UnitInterval(0.25));
    // The cross product of the start and the point a quarter turn on: negative for clockwise. From
    // (0, 2) clockwise the quarter point is (2, 0), which gives 0 * 0 - 2 * 2 = -4; from (1e6, 0)
    // counter-clockwise it is (0, 1e6), which gives +1e12.
    const double turn = r.start.x * q.y - r.start.y * q.x;
    EXPECT_EQ(turn < 0, r.clockwise);
    EXPECT_EQ(ClosedOutlineCurves(*r.p), 1u);
  }
}

// ---- gnomonic ----

// The numerical inverses start from the radius laws' inverses, out to 80° beyond the equator
// and to 10° above it.
TEST(AzimuthalsTest, RadialStartsMeetTheImages) {
  // NewInverseStart gives the first guess for the numerical inverse. For these purely radial maps
  // the guess can already be exact, as the radius law can be solved for the distance, so it is
  // held to the images with a tight tolerance and not just to their neighbourhood.
  const auto stereographic = OnSphere<StereographicDescriptor>();
  ExpectStartMeetsImages(stereographic, *As<StereographicPolar>(stereographic).NewInverseStart(), {-80, 90, 5},
                         {-180, 180, 22.5}, 1e-12);
  const auto gnomonic = OnSphere<GnomonicDescriptor>();
  const auto start = As<GnomonicPolar>(gnomonic).NewInverseStart();
  ExpectStartMeetsImages(gnomonic, *start, {10, 90, 5}, {-180, 180, 22.5}, 1e-12);
  EXPECT_TRUE((*start)(Vector2(NAN, 0)).IsNan());
  // Airy's and Breusing's geometric radii grow without bound toward the antipode, where the
  // density tree's starts gave no inverse a thousandth of a degree from it.
  const auto airy = OnSphere<AiryDescriptor>(), breusing = OnSphere<BreusingGeometricDescriptor>();
  const std::pair<std::shared_ptr<IProjection>, std::shared_ptr<const InverseTransformation>> laws[] = {
      {airy, As<AiryPolar>(airy).NewInverseStart()}, {breusing, As<BreusingGeometricPolar>(breusing).NewInverseStart()}};
  for (const auto& [p, law] : laws) {
    ExpectStartMeetsImages(p, *law, {-85, 90, 5}, {-180, 180, 22.5}, 1e-12);
    for (double lon : {-180.0, -179.999, -0.001, 35.0, 180.0}) {
      // This is a thousandth of a degree from the antipode, where the radius is very large. The
      // test goes through the complete inverse here and not only through the start, so it also
      // covers what the search makes of that guess.
      const SphericalCycle s(-89.999 * kDeg, lon * kDeg);
      const SphericalCycle back = (*p)((*p)(s));
      EXPECT_NEAR(back.phi, s.phi, 1e-12) << lon;
      // Longitudes -180 and 180 are one meridian, and the inverse may return either. The remainder
      // folds their difference of 2 pi to 0, where a plain subtraction would report an error of a
      // whole turn.
      EXPECT_NEAR(std::remainder(back.lambda - s.lambda, 2 * vrm::pi), 0, 1e-9) << lon;
    }
  }
}

TEST(AzimuthalsTest, GnomonicOnTheSphere) {
  const auto p = OnSphere<GnomonicDescriptor>();
  ExpectPoint((*p)(SphericalCycle(kPi / 4, kPi / 2)), 1, 0, 1e-15);
  EXPECT_NEAR(std::hypot(At(*p, 45, -70).x, At(*p, 45, -70).y), 1, 1e-15);
  // The radius is tan(z), which would be finite again, with its sign reversed, beyond 90°.
  // Southern places therefore have to be refused explicitly; otherwise they would be drawn on top
  // of their antipodes.
  for (double lat : {0.0, -1e-9, -45.0, -90.0}) EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(lat * kDeg, 0.4)))) << lat;
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, 0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(1e-9, 0)));
  EXPECT_FALSE(p->HasInverse());
  ExpectNorthernRoundTrips(*p, 1e-9);
}

// The tangents of the stereographic and gnomonic forwards from their sine and cosine pass and
// their starts' arctangents from its lanes, against the former calls: the numerical inverses,
// built on both, keep their bits with them.
TEST(AzimuthalsTest, TangentRadiiAndTheirStartsKeepTheirBits) {
  // k serves two purposes: it is the factor in the radius law, 2 tan(z/2) or tan(z), and the flag
  // that tells the two projections apart below. zMax is the largest distance from the pole that
  // the start may return.
  const struct {
    std::shared_ptr<IProjection> p;
    double k, zMax;
  } cases[] = {{OnSphere<StereographicDescriptor>(), 2, kPi}, {OnSphere<GnomonicDescriptor>(), 1, kPi / 2}};
  for (const auto& c : cases) {
    const bool stereographic = c.k == 2;
    const auto start =
        stereographic ? As<StereographicPolar>(c.p).NewInverseStart() : As<GnomonicPolar>(c.p).NewInverseStart();
    // The expected value is rebuilt from separate library calls and compared bit by bit, with no
    // tolerance. A rewrite of the forward that is merely as accurate fails here, and that is the
    // contract, since the numerical inverses iterate on these values.
    const auto expectSame = [&](double phi, double lambda) {
      const Vector2 v = (*c.p)(SphericalCycle(phi, lambda));
      // The stereographic has no point at exactly the south pole. The gnomonic has none unless phi
      // is greater than 0, and the negated comparison makes NaN fall on that side too.
      if (stereographic ? phi == -kPi / 2 : !(phi > 0)) {
        EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y)) << phi << " " << lambda;
        return;
      }
      const double rho = stereographic ? 2 * vrm::Tan(kPi / 4 - phi / 2) : vrm::Tan(kPi / 2 - phi);
      double s, cosine;
      vrm::SinCos(lambda, &s, &cosine);
      EXPECT_TRUE(IdenticalBits(v.x, rho * s) && IdenticalBits(v.y, -rho * cosine)) << c.k << ": " << phi << " " << lambda;
    };
    for (double lat = -90; lat <= 90; lat += 0.5)
      for (double lon = -180; lon <= 180; lon += 0.5) expectSame(lat * kDeg, lon * kDeg);
    // About the joint of the tangent's series, 0.05 short of pi/2, and the edge rows.
    std::vector<double> latitudes = {kPi / 2, -kPi / 2, 1e-300, -1e-300, 0.0, -0.0, 1e-17, NAN, 4.0, -4.0};
    // Both values bring the tangent's argument to pi/2 - 0.05. For the gnomonic it is pi/2 - phi
    // with phi = 0.05; for the stereographic it is pi/4 - phi/2 with phi = -pi/2 + 0.1, which
    // gives pi/4 + pi/4 - 0.05. The small offsets step to either side of the joint.
    for (double joint : {0.05, -kPi / 2 + 0.1})
      for (double d : {0.0, 1e-16, -1e-16, 4e-16, -4e-16}) latitudes.push_back(joint + d);
    for (double phi : latitudes)
      for (double lambda : {kPi, -kPi, 1e-300, 0.0, -0.0, 0.3, -2.9, 7.0, double(NAN)}) expectSame(phi, lambda);

    const auto expectSameStart = [&](const Vector2& v) {
      const SphericalCycle s = (*start)(v);
      const double rho = std::sqrt(v.x * v.x + v.y * v.y);
      const double z = stereographic ? 2 * vrm::Atan(rho / 2) : double(vrm::Atan(rho));
      // Written as a negated range check so that a NaN distance also lands in the branch that
      // expects no place.
      if (!(z >= 0 && z <= c.zMax)) {
        EXPECT_TRUE(s.IsNan()) << v.x << " " << v.y;
        return;
      }
      // This undoes the forward's axes: x is proportional to sin(lambda) and -y to cos(lambda), so
      // the longitude is the arctangent of x over -y. Swapping the arguments or losing the sign
      // would turn or mirror the start.
      EXPECT_TRUE(IdenticalBits(s.phi, kPi / 2 - z) && IdenticalBits(s.lambda, vrm::Atan2(v.x, -v.y)))
          << c.k << ": " << v.x << " " << v.y;
    };
    for (double x = -6; x <= 6; x += 0.0125)
      for (double y = -6; y <= 6; y += 0.0625) expectSameStart(Vector2(x, y));
    // At radius 1 for the gnomonic and 2 for the stereographic the arctangent's argument passes 1,
    // hence their next larger neighbours. At 1e300 the squares overflow to infinity, so the start
    // has to follow what the overflowed square root gives.
    for (double r : {0.0, -0.0, 1e-300, 0.1, 0.99999999, 1.0, std::nextafter(1.0, 2.0), 2.0, std::nextafter(2.0, 3.0),
                     1e6, 1e300, double(INFINITY)})
      for (const Vector2& v : {Vector2(r, 0), Vector2(0, -r), Vector2(r, r), Vector2(-r, 0.5)}) expectSameStart(v);
    EXPECT_TRUE((*start)(Vector2(NAN, 1)).IsNan());
  }
}

TEST(AzimuthalsTest, GnomonicEllipsoidalPolarEdges) {
  const auto p = AspectOf("gnomonic", 1, kWgs84);
  ASSERT_NE(dynamic_cast<const GnomonicEllipsoidalPolar*>(p.get()), nullptr);
  ExpectPoint((*p)(SphericalCycle(kPi / 2, 0.3)), 0, 0, 0);
  // Within 1e-12 of the pole the point must be exactly the origin, as the tolerance is 0.
  ExpectPoint((*p)(SphericalCycle(kPi / 2 - 1e-12, 0.3)), 0, 0, 0);
  // The domain's edge lies slightly above the equator: latitude 1e-5 radians is still out, 1.01e-5
  // is in. That keeps the radius, which grows like the reciprocal of the latitude, within bounds.
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(1e-5, 0.3))));
  EXPECT_FALSE(p->InDomain(SphericalCycle(1e-5, 0.3)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(1.01e-5, 0.3)));
  // Unlike the spherical gnomonic, this aspect brings its own inverse, so the round trips below
  // can be held to 1e-12 instead of 1e-9.
  EXPECT_TRUE(p->HasInverse());
  EXPECT_EQ((*p)(Vector2(0, 0)).phi, kPi / 2);
  for (const Vector2& v : {Vector2(vrm::Nan, 0), Vector2(0, vrm::Infinity)}) EXPECT_TRUE(NoLocationAt((*p)(v)));
  ExpectNorthernRoundTrips(*p, 1e-12);
  // Without eccentricity it is the spherical gnomonic.
  const auto round = AspectOf("gnomonic", 1, Sphere()), sphere = OnSphere<GnomonicDescriptor>();
  // Here the ellipsoidal aspect is put on a spherical datum, which AspectOf allows because it
  // takes the aspect by index.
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
      // Scaling the geocentric point by b/z moves it along its ray into the plane z = b. The
      // latitudes start at 5°, so z is never 0.
      const double t = b / c.xyz.z;
      const Vector2 v = At(*p, lat, lon);
      // The projection gives lengths in units of the semimajor axis, hence the factor a. The map's
      // x is the geocentric y, and its y is the negative geocentric x, which matches longitude 0
      // pointing down.
      EXPECT_NEAR(v.x * a, t * c.xyz.y, 1e-11 * a) << lat << " " << lon;
      EXPECT_NEAR(v.y * a, -t * c.xyz.x, 1e-11 * a) << lat << " " << lon;
    }
  // The operation is destroyed before the context it was created in, the order PROJ requires.
  proj_destroy(cart);
  proj_context_destroy(context);
}

namespace {

// The oblique surface and its tangent plane, written out here: the surface point of
// geocentric latitude psi is (r cos psi cos lambda, r cos psi sin lambda, sin psi) with
// r^2 = (1 - e^2) / (1 - e^2 cos^2 psi), the plane touches it at the centre and is spanned
// by its two derivatives there, and x, y are the distances along them.
struct ObliqueReference {
  // Lengths are in units of the semimajor axis. c0 is the point of contact, and dPsi and dLambda
  // are the derivatives of the surface there by latitude and by longitude. They are neither of
  // unit length nor normalised, so Forward multiplies by their lengths.
  double e2;
  double c0[3], dPsi[3], dLambda[3];

  // Turns a geodetic latitude into the geocentric one, tan(psi) = (1 - e^2) tan(phi). Surface
  // expects the geocentric latitude, so a caller must go through here first.
  static double Psi(double e2, double phi) { return std::atan((1 - e2) * std::tan(phi)); }
  void Surface(double psi, double lambda, double out[3]) const {
    const double r = std::sqrt((1 - e2) / (1 - e2 * std::cos(psi) * std::cos(psi)));
    out[0] = r * std::cos(psi) * std::cos(lambda);
    out[1] = r * std::cos(psi) * std::sin(lambda);
    out[2] = std::sin(psi);
  }
  // The centre must be off the poles: the derivative by longitude has length r cos psi, which
  // vanishes there and leaves the plane without a second direction. The test that uses this
  // reference takes centres between 60° S and about 51.5° N.
  ObliqueReference(double e2, double phi0, double lambda0) : e2(e2) {
    const double psi = Psi(e2, phi0), cp = std::cos(psi), sp = std::sin(psi);
    const double r = std::sqrt((1 - e2) / (1 - e2 * cp * cp));
    // d(r cos psi)/d psi, with dr/d psi = -r e^2 sin psi cos psi / (1 - e^2 cos^2 psi).
    const double drc = -r * e2 * sp * cp / (1 - e2 * cp * cp) * cp - r * sp;
    Surface(psi, lambda0, c0);
    // The derivative of the third component is plain cos psi, because that component is sin psi
    // without the factor r. Treating it as r sin psi would describe a different surface from the
    // one the projection uses.
    const double d[3] = {drc * std::cos(lambda0), drc * std::sin(lambda0), cp};
    const double l[3] = {-r * cp * std::sin(lambda0), r * cp * std::cos(lambda0), 0};
    for (int i = 0; i < 3; ++i) dPsi[i] = d[i], dLambda[i] = l[i];
  }
  // The triple product, positive for a right-handed triple. The vectors may be read as rows or as
  // columns, as a determinant does not change under transposition.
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
    // w0 is the factor that brings the ray through q onto the plane. w1 and w2 are the plane
    // coordinates of that point, counted in multiples of dPsi and dLambda. Each replaces its own
    // column by c0.
    const double w0 = Det(c0, cols[1], cols[2]) / det, w1 = Det(cols[0], c0, cols[2]) / det,
                 w2 = Det(cols[0], cols[1], c0) / det;
    // A factor of 0 or less means that the ray meets the plane only when run backwards, so the
    // place lies on the far side. The negated test covers NaN as well.
    if (!(w0 > 0)) return Vector2(vrm::Nan, vrm::Nan);
    // The multiples become distances when multiplied by the vectors' lengths. Reading them as
    // rectangular x and y is right because dPsi and dLambda are perpendicular: their products
    // cancel in the first two components, and dLambda has no third.
    return Vector2(w2 * std::hypot(dLambda[0], dLambda[1]),
                   w1 * std::sqrt(dPsi[0] * dPsi[0] + dPsi[1] * dPsi[1] + dPsi[2] * dPsi[2]));
  }
};

}  // namespace

TEST(AzimuthalsTest, GnomonicEllipsoidalObliqueAgainstItsSurfaceAndPlane) {
  const double e2 = kWgs84->ESquared();
  // The centres cover both hemispheres, the equator, the default centre latitude and longitudes on
  // both sides of 0. The first pair is spelled out as std::pair so that the type of the list can
  // be deduced from it.
  for (const auto& [lat0, lon0] : {std::pair{37.0, 20.0}, {51.4786935, 0.0}, {-60.0, 100.0}, {0.0, -45.0}}) {
    SCOPED_TRACE(testing::Message() << lat0 << " " << lon0);
    const auto p = AspectOf("gnomonic", 2, kWgs84, CentreDeg(lat0, lon0));
    const ObliqueReference reference(e2, lat0 * kDeg, lon0 * kDeg);
    ExpectPoint(At(*p, lat0, lon0), 0, 0, 1e-15);
    for (const SphericalDegrees& s : Rings(lat0, lon0, 85)) {
      const Vector2 v = At(*p, s.latitude, s.longitude), r = reference.Forward(s.latitude * kDeg, s.longitude * kDeg);
      // The tolerance grows with the radius once that exceeds 1. At 85° from the centre the radius
      // is about tan 85° = 11.4, so the allowance there is roughly 1.1e-11.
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
  // A sphere can be turned to any centre, so the polar class serves both centres. An ellipsoid
  // cannot be turned without changing its shape, so a centre away from the pole needs the oblique
  // class, which carries the centre in its own formulas.
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lat0 << " " << r.lon0 << " " << r.ellipsoid);
    const ProjectionComponents c = Components("gnomonic", r.lat0, r.lon0, r.ellipsoid ? kWgs84 : Sphere());
    // The base projection without the map's rotation around it, so the type found is that of the
    // aspect itself.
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
    // Four places close to the north pole, no matter where the map is centred, since the latitude
    // solve is hardest near the axis. Their azimuth changes with the distance, so they do not lie
    // on a common meridian.
    for (double d : {0.01, 0.1, 0.3, 0.5}) points.push_back(Towards(90, 0, d, 17 * d));
    for (const SphericalDegrees& s : points) {
      const Vector2 v = At(*p, s.latitude, s.longitude);
      if (NoPointAt(v)) continue;  // the pole's neighbours are far from a southern centre
      const SphericalCycle back = (*p)(v);
      EXPECT_NEAR(back.phi, s.latitude * kDeg, 1e-12) << s.latitude << " " << s.longitude;
      // At a pole the longitude is arbitrary and the inverse may return anything, so only the
      // latitude is checked there.
      if (std::fabs(s.latitude) < 90) {
        // An error on the ground turns into a longitude error larger by 1/cos(latitude), as the
        // parallels shrink. At latitude 89.99 the cosine is about 1.75e-4, which raises the
        // allowance from 1e-12 to about 5.7e-9.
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
    // The centre comes first, then the place, both in degrees. The azimuth and the reciprocal
    // scale are required outputs of the call and are not used.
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
      // The deviation is measured relative to the polar radius, because the bound is a fraction of
      // the radius and not a distance. The latitudes stop at 85, so the radius never becomes 0.
      const double rho = std::hypot(b.x, b.y), off = std::hypot(a.x - b.x, a.y - b.y) / rho;
      EXPECT_LE(off, halfE2) << lat << " " << lon;
      // Along the same direction.
      EXPECT_NEAR(a.x * b.y - a.y * b.x, 0, 1e-12 * rho * rho) << lat << " " << lon;
      // Keeps the largest deviation for the lower bound at the end, which requires it to exceed
      // half of the allowed limit. Without that, two aspects that coincided would pass, and the
      // difference described above would go unnoticed.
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
    // A singular system must turn into a missing point without an exception, and the domain test
    // must agree with the forward. Code that walks over a grid of places meets these two
    // longitudes exactly.
    EXPECT_NO_THROW(EXPECT_TRUE(NoPointAt((*p)(s))));
    EXPECT_NO_THROW(EXPECT_FALSE(p->InDomain(s)));
  }
  EXPECT_TRUE(p->InDomain(SphericalCycle(0, kPi / 2 - 1e-9)));
}

// ---- azimuthal equidistant and Airy ----

TEST(AzimuthalsTest, EquidistantPointsAndOutline) {
  // The radius is simply the distance from the pole in radians, so the equator lies at pi/2 and
  // the antipode at pi.
  const auto p = OnSphere<AzimuthalEquidistantDescriptor>();
  const struct {
    double lat, lon, x, y;
  } rows[] = {{90, 0, 0, 0},
              {0, 90, kPi / 2, 0},
              {0, 0, 0, -kPi / 2},
              {0, 180, 0, kPi / 2},
              {-90, 30, kPi / 2, -kPi * std::cos(30 * kDeg)}};
  // The last row shows that the antipode keeps its longitude: at 30° E it lies at (pi sin 30°, -pi
  // cos 30°) = (pi/2, -2.7207), one point on the rim among many for the same place.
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
  // Radius pi is still on the map; 3.2 is past it, and 3.1 below is inside.
  EXPECT_NEAR((*p)(Vector2(0, kPi)).phi, -kPi / 2, 1e-16);
  for (const Vector2& v : {Vector2(4, 0), Vector2(0, -3.2), Vector2(vrm::Nan, 0), Vector2(vrm::Infinity, 0)})
    EXPECT_TRUE(NoLocationAt((*p)(v))) << v.x << " " << v.y;
  // Rotated to another centre, a latitude below the south pole would become a real place.
  const auto map = Map("azimuthal equidistant", 37, 20);
  // Without a limit on the radius, 3.2 would give latitude pi/2 - 3.2, past the south pole, and
  // the rotation would carry it to a believable place. The check therefore has to happen before
  // the rotation, and it is tested on a rotated map for that reason.
  EXPECT_TRUE(NoLocationAt((*map)(Vector2(0, 3.2))));
  EXPECT_FALSE(map->InRange(Vector2(0, 3.2)));
  EXPECT_TRUE(map->InRange(Vector2(0, 3.1)));
}

TEST(AzimuthalsTest, AiryConstantsAndRadii) {
  const auto p = OnSphere<AiryDescriptor>();
  // The constant is -ln cos(b) / tan^2(b), with b half the radius of minimum error. For the
  // default 90° that is b = 45°, so -ln(0.70711) / 1 = 0.34657.
  EXPECT_NEAR(As<AiryPolar>(p).K(), std::log(std::sqrt(2.0)), 1e-16);
  EXPECT_NEAR(As<AiryPolar>(p).K(), 0.34657359, 1e-8);
  // On the equator the half distance is also 45°, where both terms of the radius equal K: 2
  // (0.34657 + 0.34657) = 1.38629, which is 2 ln 2.
  EXPECT_NEAR(std::hypot(At(*p, 0, 40).x, At(*p, 0, 40).y), 2 * std::log(2.0), 1e-15);
  EXPECT_NEAR(std::hypot(At(*p, 0, 40).x, At(*p, 0, 40).y), 1.38629436, 1e-8);
  const auto factory = AiryDescriptor().DefaultAspect();
  auto airy = [&](double degrees) {
    return factory->New(Sphere(), factory->DefaultCenter(), factory->DefaultCenter(), AiryRadius(degrees));
  };
  // At radius 0 the quotient is 0/0, and its limit is (b^2/2) / b^2 = 1/2. The exact comparison
  // shows that this case does not go through the division.
  EXPECT_EQ(As<AiryPolar>(airy(0)).K(), 0.5);
  // Stored radii out of range build the default map.
  for (double stored : {179.0, -1.0, vrm::Nan})
    EXPECT_EQ(As<AiryPolar>(airy(stored)).K(), As<AiryPolar>(p).K()) << stored;
  // A document may hold the radius with another filter.
  auto plain = std::make_shared<ProjectionParameterArray>();
  // This parameter has no Airy filter and holds infinity. The projection must check the radius
  // itself; relying on the filter attached to the parameter would let the infinity through into K.
  plain->push_back(std::make_shared<DegreesParameterValue>(UTF8String("β"), vrm::Degrees(vrm::Infinity)), true, true);
  EXPECT_EQ(As<AiryPolar>(factory->New(Sphere(), factory->DefaultCenter(), factory->DefaultCenter(), plain)).K(),
            As<AiryPolar>(p).K());
  EXPECT_FALSE(p->InDomain(SphericalCycle(-kPi / 2, 0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(-89.999 * kDeg, 0)));
  // So close to the antipode the tangent of half the distance is about 115,000, and the radius
  // comes to roughly 79,000.
  EXPECT_GT(std::hypot(At(*p, -89.999, 0).x, At(*p, -89.999, 0).y), 1e4);
  EXPECT_FALSE(p->HasInverse());
}

// The series near 0 against the closed forms, in extended precision and with
// -ln cos x = -ln(1 - 2 sin^2(x/2)) taken without cancellation. Just above the switch
// at 0.001 the closed forms lose some digits to cos x near 1.
TEST(AzimuthalsTest, AirySeriesMeetTheClosedForms) {
  const auto factory = AiryDescriptor().DefaultAspect();
  auto minusLnCos = [](long double x) {
    // Uses cos x = 1 - 2 sin^2(x/2), so log1p receives the small quantity itself. Taking the
    // logarithm of a cosine close to 1 would lose most of its digits and spoil the reference where
    // it matters.
    const long double s = std::sin(x / 2);
    return -std::log1p(-2 * s * s);
  };
  // The switch is on half the radius. 0.1145° gives b = 0.0009992 and uses the series, 0.1146°
  // gives 0.0010001 and uses the closed form, so these two rows stand on either side of the joint.
  for (double degrees : {0.01, 0.1, 0.1145, 0.1146, 0.2, 5.0, 120.0, 178.9}) {
    const auto p = factory->New(Sphere(), factory->DefaultCenter(), factory->DefaultCenter(), AiryRadius(degrees));
    const long double b = static_cast<long double>(degrees) * kDeg / 2, tb = std::tan(b);
    EXPECT_NEAR(As<AiryPolar>(p).K(), double(minusLnCos(b) / (tb * tb)), b < 0.001 ? 1e-15 : 1e-9) << degrees;
    for (double h : {1e-5, 0.0009, 0.00099999, 0.00100001, 0.002, 0.7}) {
      const double phi = kPi / 2 - 2 * h;
      // The half distance is worked out again from the rounded phi and not taken from h. The
      // reference then describes the latitude that the projection really receives, and the
      // rounding of phi does not count as an error.
      const long double hl = (static_cast<long double>(kPi) / 2 - phi) / 2, t = std::tan(hl);
      const long double rho = 2 * (static_cast<long double>(As<AiryPolar>(p).K()) * t + minusLnCos(hl) / t);
      const Vector2 v = (*p)(SphericalCycle(phi, 0.3));
      EXPECT_NEAR(std::hypot(v.x, v.y), double(rho), h < 0.001 ? 1e-15 : 1e-12) << degrees << " " << h;
    }
  }
}

// ---- references ----

TEST(AzimuthalsTest, PolarAspectsAgainstProj) {
  // A sphere of radius 1 makes PROJ's lengths directly comparable with these maps. The grid keeps
  // off poles and equator, so the hemispheric maps never have to be compared at the very edge of
  // their domain.
  const std::string polar = " +R=1 +lat_0=90";
  ExpectProjGrid(*OnSphere<LambertAzimuthalDescriptor>(), "+proj=laea" + polar, 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<StereographicDescriptor>(), "+proj=stere" + polar, 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<OrthographicDescriptor>(), "+proj=ortho" + polar, 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<GnomonicDescriptor>(), "+proj=gnom" + polar, 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<AzimuthalEquidistantDescriptor>(), "+proj=aeqd" + polar, 1e-12, kGrid);
  // PROJ describes Airy's radius by a latitude, 90 minus beta: 90, 30 and 150 become 0, 60 and
  // -60. The option +no_cut keeps PROJ from dropping the far hemisphere, which is mapped here.
  for (double beta : {90.0, 30.0, 150.0})
    ExpectProjGrid(*AspectOf("Airy", 0, Sphere(), std::nullopt, AiryRadius(beta)),
                   "+proj=airy +no_cut +lat_b=" + std::to_string(90 - beta) + polar, 1e-10, kGrid);
}

TEST(AzimuthalsTest, MapsCentredElsewhereAgainstProj) {
  const std::string oblique = " +R=1 +lat_0=37 +lon_0=20";
  // These maps go through Setup, so the polar formulas are tested together with the rotation to
  // the centre. A sign error in the rotation would pass the polar test above and fail here.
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
      // GeographicLib returns NaN beyond its horizon, and the map must have no point at those same
      // places.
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
    // The points include one just beyond the 1e6 outline, finite ones whose squares overflow, and
    // NaN or infinity in one or both coordinates. The search has to end on each of them. Where the
    // finite ones land is left open; a coordinate that is no finite number must give no location.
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

// ---- the filters of the radii, spikes, vertices, magnification and spread ----

namespace {

// Three overloads bring the filters' value types to double, so that one table can hold the
// expected numbers. A 32-bit count fits a double exactly, so the comparisons stay exact.
double ValueOf(double v) { return v; }
double ValueOf(const vrm::Degrees& v) { return v.Value(); }
double ValueOf(uint32_t v) { return v; }

// A value, whether the filter accepts it, and the value its correcting form keeps.
struct Verdict {
  double value;
  bool accepted;
  double corrected;
};

// The filters work on angles, reals and whole numbers, which have no common Verify. Each row
// therefore carries its filter as a plain persistable object, together with a function that knows
// the real type.
struct FilterRow {
  const char* id;
  std::shared_ptr<IPersistable> filter;
  // Both forms of Verify, on the filter and on its clone, which keeps the class.
  std::function<void(const IPersistable&, const Verdict&)> check;
  std::vector<Verdict> verdicts;
};

template <class F>
FilterRow Row(const char* id, std::vector<Verdict> verdicts) {
  return {id, std::make_shared<F>(),
          [](const IPersistable& filter, const Verdict& v) {
            // The filter passed in must be exactly of the row's type or derived from it; otherwise
            // the cast throws.
            const auto& f = dynamic_cast<const F&>(filter);
            const auto clone = f.Clone();
            EXPECT_EQ(typeid(*clone), typeid(F));
            using Root = typename F::root_type;
            // Calling through pointers to the root type reaches Verify the way a stored parameter
            // does, by virtual dispatch. It also shows that the clone has the same overrides and
            // has not been cut down to a base class.
            for (const Root* each : {static_cast<const Root*>(&f), static_cast<const Root*>(clone.get())}) {
              const typename F::value_type value = static_cast<typename F::value_type>(v.value);
              // The output starts as the value under test. A rejected value that was not corrected
              // therefore stays visible and fails the comparison.
              typename F::value_type out = value;
              EXPECT_EQ(each->Verify(value), v.accepted) << v.value;
              EXPECT_EQ(each->Verify(value, &out), v.accepted) << v.value;
              EXPECT_EQ(ValueOf(out), v.corrected) << v.value;
            }
          },
          std::move(verdicts)};
}

}  // namespace

TEST(AzimuthalsTest, FiltersReadBackAndCorrect) {
  const double nan = vrm::Nan;
  const FilterRow rows[] = {
      Row<BreusingOptimFilter>("BreusingOptimFilter", {{0, true, 0},
                                                        {179.999, true, 179.999},
                                                        {180, false, 90},
                                                        {-0.001, false, 90},
                                                        {nan, false, 90}}),
      Row<FisheyeMagnificationFilter>("FisheyeMagnificationFilter",
                                      {{1, true, 1}, {1e6, true, 1e6}, {0.5, false, 5}, {nan, false, 5}}),
      Row<FisheyeSpreadFilter>("FisheyeSpreadFilter",
                               {{0, true, 0}, {10000, true, 10000}, {10001, false, 8}, {4294967295.0, false, 8}}),
      Row<MillerEastWestFilter>("MillerEastWestFilter", {{45, true, 45},
                                                         {89.99, true, 89.99},
                                                         {90, false, 39.95694444444},
                                                         {0, false, 39.95694444444},
                                                         {95, false, 39.95694444444},
                                                         {nan, false, 39.95694444444}}),
      Row<MillerNorthSouthFilter>("MillerNorthSouthFilter",
                                  {{0.01, true, 0.01}, {95, false, 52.94166666667}, {-10, false, 52.94166666667}}),
      Row<StarFilter>("StarFilter", {{2, false, 6}, {3, true, 3}, {7, true, 7}, {24, true, 24}, {25, false, 6}}),
      Row<PolygonFilter>("PolyonFilter", {{2, false, 5}, {3, true, 3}, {999, true, 999}, {1000, false, 5}})};
  // The IDs are part of the saved format and are compared as literal text. PolygonFilter's ID is
  // "PolyonFilter", so renaming a class must not change its ID, or stored documents would no
  // longer find it.
  for (const FilterRow& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(r.filter->GetClassID(), ClassID(r.id));
    for (const Verdict& v : r.verdicts) r.check(*r.filter, v);
    const std::unique_ptr<IPersistable> back = ReadBack([&](PersistOStream& os) { r.filter->PersistTo(os); });
    ASSERT_NE(back, nullptr);
    // The reader must rebuild the same class from the ID alone, as the filters write no further
    // state that could tell them apart.
    EXPECT_EQ(typeid(*back), typeid(*r.filter));
    EXPECT_EQ(back->GetClassID(), ClassID(r.id));
    EXPECT_EQ(MessageOf([&] {
                ReadBack([&](PersistOStream& os) { os << ClassID(r.id) << PersistObjectVersion(0x3000001); });
              }),
              "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.");
  }
  // "MillerRadiusFilter" still reads back: it tests the radius, and corrects as a plain angle does.
  const std::unique_ptr<IPersistable> radius =
      ReadBack([](PersistOStream& os) { os << ClassID("MillerRadiusFilter") << PersistObjectVersion(0x3000000); });
  const auto* plain = dynamic_cast<const MillerRadiusFilter*>(radius.get());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(typeid(*plain), typeid(MillerRadiusFilter));
  vrm::Degrees out;
  // The two forms answer differently here. The one-argument form tests the bounds and refuses 95.
  // The correcting form only brings the angle into a turn and then accepts it: 95 stays 95, and
  // 370 becomes 370 - 360 = 10. Only NaN is refused, and it becomes 0.
  EXPECT_FALSE(plain->Verify(vrm::Degrees(95)));
  EXPECT_TRUE(plain->Verify(vrm::Degrees(95), &out));
  EXPECT_EQ(out.Value(), 95);
  EXPECT_TRUE(plain->Verify(vrm::Degrees(370), &out));
  EXPECT_EQ(out.Value(), 10);
  EXPECT_FALSE(plain->Verify(vrm::Degrees(vrm::Nan), &out));
  EXPECT_EQ(out.Value(), 0);
}

TEST(AzimuthalsTest, FiltersEqualTheirOwnKind) {
  const MillerEastWestFilter eastWest;
  const MillerNorthSouthFilter northSouth;
  const MillerRadiusFilter radius;
  // The Miller filters count as equal to one another, in either order, although they correct to
  // different values. Code that must know which radius it has cannot use this comparison for it;
  // the other filters here equal only their own class.
  EXPECT_TRUE(eastWest == northSouth);
  EXPECT_TRUE(northSouth == eastWest);
  EXPECT_TRUE(radius == eastWest);
  EXPECT_FALSE(eastWest != northSouth);
  EXPECT_FALSE(eastWest == DegreesFilter());
  EXPECT_FALSE(eastWest == static_cast<const DegreesFilter&>(BreusingOptimFilter()));
  EXPECT_TRUE(BreusingOptimFilter() == BreusingOptimFilter());
  EXPECT_FALSE(BreusingOptimFilter() == static_cast<const DegreesFilter&>(AiryRadiusFilter()));
  EXPECT_TRUE(BreusingOptimFilter() != static_cast<const DegreesFilter&>(AiryRadiusFilter()));
  EXPECT_TRUE(StarFilter() == StarFilter());
  EXPECT_FALSE(StarFilter() == static_cast<const WholeFilter&>(PolygonFilter()));
  EXPECT_TRUE(StarFilter() != static_cast<const WholeFilter&>(PolygonFilter()));
  EXPECT_FALSE(PolygonFilter() == static_cast<const WholeFilter&>(StarFilter()));
  EXPECT_FALSE(FisheyeSpreadFilter() == WholeFilter());
  EXPECT_TRUE(FisheyeMagnificationFilter() == FisheyeMagnificationFilter());
  EXPECT_FALSE(FisheyeMagnificationFilter() == RealFilter());
}

namespace {

// A copy of the descriptor's default parameters.
std::shared_ptr<ProjectionParameterArray> Defaults(const IProjectionDescriptor& d) {
  // A copy is needed because Stored replaces elements of the array it is given. Working on the
  // descriptor's own array could carry one test's values into the next.
  return d.DefaultAspect()->GetDefaultParameters()->Clone();
}

// Parameter `index` holding the value as a document may store it: unfiltered, its filter kept.
template <class V>
std::shared_ptr<ProjectionParameterArray> Stored(std::shared_ptr<ProjectionParameterArray> parameters, uint64_t index,
                                                 typename V::value_type value) {
  // old refers into the element that is about to be replaced. The new parameter is fully built
  // from it before the assignment lets the old one go, so old must not be used after that
  // statement. The cast throws if V is not the parameter's type.
  const auto& old = dynamic_cast<const V&>(*(*parameters)[index]);
  (*parameters)[index] = std::make_shared<V>(old.GetTitle(), value, old.GetFilter());
  return parameters;
}

template <class D, class V>
std::shared_ptr<IProjection> With(uint64_t index, typename V::value_type value) {
  // Builds a spherical projection of descriptor D with one parameter changed and the others at
  // their defaults. V names the parameter's class, so the index and the type must belong together.
  const D d;
  return OnSphere(d, Stored<V>(Defaults(d), index, value));
}

double RadiusAt(const IProjection& p, double lat, double lon) {
  const Vector2 v = At(p, lat, lon);
  return std::hypot(v.x, v.y);
}

// The integral of f from a to b: Gauss-Legendre with five nodes on each of n panels, in long double.
template <class F>
long double Quadrature(F f, long double a, long double b, int n = 2000) {
  // The usual nodes and weights on [-1, 1]; the weights add up to 2. Five nodes integrate
  // polynomials up to degree 9 exactly, and 2000 panels make the error negligible against the
  // tolerances used here.
  static const long double nodes[5] = {0, 0.538469310105683091036L, -0.538469310105683091036L,
                                       0.906179845938663992798L, -0.906179845938663992798L};
  static const long double weights[5] = {0.568888888888888888889L, 0.478628670499366468087L,
                                         0.478628670499366468087L, 0.236926885056189087514L,
                                         0.236926885056189087514L};
  const long double h = (b - a) / n;
  long double sum = 0;
  for (int i = 0; i < n; ++i) {
    const long double m = a + (i + 0.5L) * h;
    // The nodes lie strictly inside each panel, so f is not evaluated at a or b. The Breusing
    // integrand needs this, since tan(z/4) / sin(z) is 0/0 at z = 0.
    for (int j = 0; j < 5; ++j) sum += weights[j] * f(m + nodes[j] * h / 2);
  }
  return sum * h / 2;
}

}  // namespace

// ---- Wiechel and Breusing ----

TEST(AzimuthalsTest, WiechelPointsAndArea) {
  const auto p = OnSphere<WeichelDescriptor>();
  const struct {
    double lat, lon, x, y;
  } rows[] = {{90, 0, 0, 0}, {0, 0, -1, -1}, {0, 90, 1, -1}, {-90, 0, -2, 0}, {-90, 90, 0, -2}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lat << " " << r.lon);
    // The radius is Lambert's, and the point is turned clockwise by half its distance from the
    // pole. On the equator at longitude 0 the radius 1.41421 turned by 45° gives (-1, -1), and at
    // the antipode the radius 2 turned by 90° gives (-2, 0).
    ExpectPoint(At(*p, r.lat, r.lon), r.x, r.y, 1e-15);
  }
  // Each meridian runs on the circle of radius 1 about (-cos lambda, -sin lambda).
  for (double lat = -80; lat < 90; lat += 20) {
    const Vector2 v = At(*p, lat, 37);
    EXPECT_NEAR(std::hypot(v.x + std::cos(37 * kDeg), v.y + std::sin(37 * kDeg)), 1, 1e-15) << lat;
  }
  ExpectEqualArea(*p, "Wiechel", {-80, -45, -10, 0, 20, 60, 85}, {-170, -90, 0, 35, 120}, 1e-9);
  EXPECT_FALSE(p->HasInverse());
}

TEST(AzimuthalsTest, BreusingGeometricRadius) {
  const auto p = OnSphere<BreusingGeometricDescriptor>();
  // On the equator the stereographic radius is 2 tan 45° = 2 and Lambert's is 2 sin 45° = 1.41421,
  // and the square root of their product is 1.68179.
  EXPECT_NEAR(RadiusAt(*p, 0, 25), 1.68179283050742909, 1e-15);
  // The geometric mean of the stereographic and Lambert radii.
  for (double lat : {-80.0, -30.0, 10.0, 60.0}) {
    const double z = (90 - lat) * kDeg;
    EXPECT_NEAR(RadiusAt(*p, lat, -60), std::sqrt(2 * std::tan(z / 2) * 2 * std::sin(z / 2)), 1e-14) << lat;
  }
  EXPECT_FALSE(p->InDomain(SphericalCycle(-kPi / 2, 0)));
  // The stereographic factor has no bound, so the product has none either, and the antipode drops
  // out even though Lambert's factor is finite there.
  EXPECT_TRUE(NoPointAt(At(*p, -90, 0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(-kPi / 2 + 1e-9, 0)));
}

TEST(AzimuthalsTest, BreusingHarmonicFactor) {
  const auto factor = [](double radius) {
    return As<BreusingHarmonicPolar>(With<BreusingHarmonicDescriptor, DegreesParameterValue>(0, radius)).K();
  };
  EXPECT_NEAR(As<BreusingHarmonicPolar>(OnSphere<BreusingHarmonicDescriptor>()).K(), kHarmonicK, 1e-14);
  EXPECT_NEAR(factor(1), 3.99992384516175548, 1e-10);
  // At radius 0 the closed form is 0/0. Its limit is 4, and the exact comparison shows that the
  // limit is returned as such.
  EXPECT_EQ(factor(0), 4);
  // The antipode's radius is K tan(45°) = K, so with radius 0 the rim lies at 4.
  EXPECT_NEAR(RadiusAt(*With<BreusingHarmonicDescriptor, DegreesParameterValue>(0, 0), -90, 33), 4, 1e-15);
  const auto p = OnSphere<BreusingHarmonicDescriptor>();
  // A radius of 180, a negative one and NaN all lead to the factor of the default radius 90, not
  // to an error.
  for (double stored : {180.0, -1.0, vrm::Nan}) EXPECT_EQ(factor(stored), As<BreusingHarmonicPolar>(p).K()) << stored;
  // rho = K tan(z/4).
  EXPECT_NEAR(RadiusAt(*p, 0, 10), kHarmonicK * std::tan(kPi / 8), 4e-15);
  // The series below b = 0.001 and the closed form above it, against the closed form in
  // extended precision with -ln cos b = -ln(1 - 2 sin^2(b/2)) taken without cancellation.
  for (double degrees : {0.01, 0.1, 0.1145, 0.11459, 0.1146, 0.115, 0.2, 5.0}) {
    const long double b = static_cast<long double>(degrees) * kDeg / 2, s = std::sin(b / 2), t = std::tan(b / 2);
    const long double reference = 4 * s * s / (-std::log1p(-2 * s * s) - t * t);
    EXPECT_NEAR(factor(degrees), double(reference), 1e-9) << degrees;
  }
}

// K = integral of (h1 + k1) sin z / integral of (h1^2 + k1^2) sin z from 0 to the radius, with
// h1 = sec^2(z/4) / 4 and k1 = tan(z/4) / sin z.
TEST(AzimuthalsTest, BreusingHarmonicFactorAgainstItsIntegrals) {
  // An independent check of the closed form, from its definition. For a tiny radius both h1 and k1
  // tend to 1/4, so the quotient tends to (1/2) / (1/8) = 4, in agreement with the limit above.
  for (double degrees : {1.0, 30.0, 90.0, 150.0, 179.0}) {
    const long double beta = static_cast<long double>(degrees) * kDeg;
    const auto h1 = [](long double z) { return 1 / (4 * std::cos(z / 4) * std::cos(z / 4)); };
    const auto k1 = [](long double z) { return std::tan(z / 4) / std::sin(z); };
    const long double num = Quadrature([&](long double z) { return (h1(z) + k1(z)) * std::sin(z); }, 0, beta);
    const long double den =
        Quadrature([&](long double z) { return (h1(z) * h1(z) + k1(z) * k1(z)) * std::sin(z); }, 0, beta);
    const auto p = With<BreusingHarmonicDescriptor, DegreesParameterValue>(0, degrees);
    EXPECT_NEAR(As<BreusingHarmonicPolar>(p).K(), double(num / den), 1e-10) << degrees;
  }
}

// ---- regular star and quasiazimuthal equal-area polygon ----

TEST(AzimuthalsTest, RegularStarPointsAndSpikes) {
  const auto p = OnSphere<RegularStarDescriptor>();
  const auto& star = As<RegularStarPolar>(p);
  EXPECT_EQ(star.Spikes(), 6u);
  const struct {
    double lat, lon, x, y, tolerance;
  } rows[] = {{-90, 0, 0, -kPi, 1e-15},
              {-90, 60, kPi * std::sin(60 * kDeg), -kPi * std::cos(60 * kDeg), 1e-15},
              {0, 45, kPi / 2 * std::sin(45 * kDeg), -kPi / 2 * std::cos(45 * kDeg), 1e-15},
              {45, -100, kPi / 4 * std::sin(-100 * kDeg), -kPi / 4 * std::cos(-100 * kDeg), 1e-15},
              {-30, 29.9, 0.486, -2.037, 1e-3},
              {-30, 30.1, 1.521, -1.439, 1e-3}};
  // North of the equator the map is the azimuthal equidistant. In the south, longitudes 29.9 and
  // 30.1 belong to neighbouring spikes, so two places 0.2° apart land on either side of a notch,
  // about 1.2 apart in the plane.
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lat << " " << r.lon);
    ExpectPoint(At(*p, r.lat, r.lon), r.x, r.y, r.tolerance);
  }
  // Ties go to the even spike.
  const struct {
    double lon;
    long spike;
  } spikes[] = {{29.9, 0}, {30, 0}, {30.1, 1}, {90, 2}, {-30, 0}, {-90, -2}, {180, 3}};
  // Spike takes radians and returns a signed count from longitude 0. With six spikes of 60° each,
  // 30° is 0.5 and goes to 0, 90° is 1.5 and goes to 2, and -90° goes to -2.
  for (const auto& r : spikes) EXPECT_EQ(star.Spike(r.lon * kDeg), r.spike) << r.lon;
  // A southern point lies at its distance from the centre on the segment from its meridian's
  // equator point to its spike's tip.
  for (double lon : {30.0, 90.0, -47.0, 179.0}) {
    // The direction of the spike's tip in the plane: the spike number times 60°, less the quarter
    // turn that puts longitude 0 at the bottom.
    const double theta = double(star.Spike(lon * kDeg)) * kPi / 3 - kPi / 2;
    const Vector2 tip(kPi * std::cos(theta), kPi * std::sin(theta)), q = At(*p, 0, lon), v = At(*p, -40, lon);
    // Latitude -40 is 130° from the pole, and the distance from the centre stays true even on the
    // slanted meridian.
    EXPECT_NEAR(std::hypot(v.x, v.y), 130 * kDeg, 1e-14) << lon;
    // This cross product vanishes when v lies on the line through q and the tip.
    EXPECT_NEAR((v.x - q.x) * (tip.y - q.y) - (v.y - q.y) * (tip.x - q.x), 0, 1e-14) << lon;
  }
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(-0.5, 0.1, vrm::Nan))));
  // A longitude of 4 radians is beyond pi. It is refused here and not wrapped round to the range.
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(-0.5, 4))));
}

TEST(AzimuthalsTest, RegularStarCountsAndOutline) {
  // Stored counts of 2 and 25, one step outside the range 3 to 24, both give the default of six
  // spikes.
  for (uint32_t stored : {2u, 25u}) {
    EXPECT_EQ(As<RegularStarPolar>(With<RegularStarDescriptor, WholeParameterValue>(0, stored)).Spikes(), 6u)
        << stored;
  }
  const auto three = With<RegularStarDescriptor, WholeParameterValue>(0, 3);
  ExpectPoint(At(*three, -90, 0), 0, -kPi, 1e-15);
  ExpectPoint(At(*three, -90, 120), kPi * std::sin(120 * kDeg), -kPi * std::cos(120 * kDeg), 1e-15);
  ExpectPoint(At(*three, -90, -120), kPi * std::sin(-120 * kDeg), -kPi * std::cos(-120 * kDeg), 1e-15);
  for (uint32_t n : {3u, 6u, 24u}) {
    SCOPED_TRACE(n);
    const auto p = With<RegularStarDescriptor, WholeParameterValue>(0, n);
    // Out to a tip, back in, across the notch: three curves a spike.
    EXPECT_EQ(ClosedOutlineCurves(*p), 3 * n);
    const auto curves = OutlineCurves(*p);
    double largest = 0;
    for (const auto& c : curves)
      for (double t = 0; t <= 1; t += 0.125) {
        const Vector2 v = c->F(UnitInterval(t));
        largest = std::max(largest, std::hypot(v.x, v.y));
      }
    EXPECT_NEAR(largest, kPi, 1e-12);
  }
}

TEST(AzimuthalsTest, PolygonPointsAndVertexCounts) {
  const auto p = OnSphere<PolygonQuasiazimuthalDescriptor>();
  EXPECT_NEAR(As<PolygonQuasiazimuthalPolar>(p).R(), 2.2990, 1e-4);
  // R is chosen so that the polygon has the area of the unit sphere: n/2 R^2 sin(2 pi/n) = 4 pi.
  // For n = 5 this gives R = 2 sqrt(1.256637 / 0.951057) = 2.29896.
  EXPECT_NEAR(As<PolygonQuasiazimuthalPolar>(p).R(), 2.29896185238263546, 1e-15);
  const struct {
    double lat, lon, x, y;
  } rows[] = {
      {-90, 0, 0, -1.8599}, {-90, 36, 1.3513, -1.8599}, {-90, 180, 0, 2.2990}, {0, 0, 0, -1.3151}, {90, 0, 0, 0}};
  // With five vertices, longitude 0 points at the middle of an edge and 36° at a vertex. The
  // edge's middle is at R cos 36° = 1.8599, and the equator lies at sin 45° = 0.70711 of that,
  // 1.3151.
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lat << " " << r.lon);
    ExpectPoint(At(*p, r.lat, r.lon), r.x, r.y, 1e-4);
  }
  // Every parallel is the outer pentagon scaled by sin(pi/4 - phi/2).
  for (double lat : {-60.0, 0.0, 45.0}) {
    const Vector2 v = At(*p, lat, 36), rim = At(*p, -90, 36);
    const double scale = std::sin(kPi / 4 - lat * kDeg / 2);
    ExpectPoint(v, rim.x * scale, rim.y * scale, 1e-15);
  }
  for (uint32_t stored : {2u, 1000u}) {
    EXPECT_EQ(As<PolygonQuasiazimuthalPolar>(With<PolygonQuasiazimuthalDescriptor, WholeParameterValue>(0, stored))
                  .Vertices(),
              5u)
        << stored;
  }
  EXPECT_EQ(
      As<PolygonQuasiazimuthalPolar>(With<PolygonQuasiazimuthalDescriptor, WholeParameterValue>(0, 999)).Vertices(),
      999u);
  // Built directly and without any parameter, which the descriptor would not do. The class has to
  // fall back to five vertices rather than read an element that is not there.
  const auto empty = std::make_shared<PolygonQuasiazimuthalPolar>(
      Sphere(), azimuthals::PolarCentre(), azimuthals::PolarCentre(),
      std::make_shared<const ProjectionParameterArray>(), ProjectionTraitsSet());
  EXPECT_EQ(empty->Vertices(), 5u);
  EXPECT_EQ(empty->R(), As<PolygonQuasiazimuthalPolar>(p).R());
  // The outline is the pentagon once round: its vertices at radius R, its edges' middles nearer.
  ASSERT_EQ(ClosedOutlineCurves(*p), 1u);
  const auto curve = OutlineCurves(*p)[0];
  for (double t = 0; t < 1; t += 0.1) {
    const Vector2 v = curve->F(UnitInterval(t));
    // A point on the outline lies between the distance of a vertex, R, and that of an edge's
    // middle, R cos(pi/5). This would reject a circle drawn in place of the pentagon on the lower
    // side and overshooting corners on the upper.
    EXPECT_LE(std::hypot(v.x, v.y), 2.29896185238263546 + 1e-14) << t;
    EXPECT_GE(std::hypot(v.x, v.y), 2.29896185238263546 * std::cos(kPi / 5) - 1e-14) << t;
  }
}

TEST(AzimuthalsTest, PolygonKeepsArea) {
  // Longitudes off the kinks where the half-sectors meet.
  for (uint32_t n : {3u, 5u, 12u}) {
    const auto p = With<PolygonQuasiazimuthalDescriptor, WholeParameterValue>(0, n);
    ExpectEqualArea(*p, "polygon " + std::to_string(n), {-80, -45, -10, 0, 20, 60, 85}, {-170, -133, 7, 22, 41, 100},
                    1e-9);
  }
}

// ---- fisheye ----

// The sector's parity from the integer rather than fmod keeps every bit, on the half-degree
// grid and the edge rows (the vertex and edge directions included).
TEST(AzimuthalsTest, PolygonForwardKeepsItsBits) {
  for (uint32_t n : {3u, 5u, 12u, 999u}) {
    const auto p = With<PolygonQuasiazimuthalDescriptor, WholeParameterValue>(0, n);
    const double inverseN = 1.0 / n;
    double sine, cosine;
    vrm::SinCos(inverseN * vrm::twoPi, &sine, &cosine);
    // T equals -cot(pi/n), hence it is negative: -1.37638 for n = 5. That sign carries on into psi
    // and rho below.
    const double T = sine / (cosine - 1), R = 2 * std::sqrt(vrm::twoPi * inverseN / sine);
    const auto expectSame = [&](double phi, double lambda) {
      double alpha = lambda + kPi * inverseN;
      if (alpha < -kPi || alpha > kPi) alpha -= vrm::twoPi * std::floor((alpha + kPi) / vrm::twoPi);
      if (alpha < 0) alpha += vrm::twoPi;
      // k counts half-sectors of width pi/n, beginning at the vertex on longitude -pi/n. For n = 5
      // they are 36° wide: longitude 0 gives alpha = 36° and k = 1.
      const double k = std::floor(alpha * n * (1 / kPi));
      const bool even = std::fmod(k, 2) == 0;
      // The angle from the sector's own vertex. Odd half-sectors are measured backwards from the
      // next vertex, so one formula serves both halves and the map is mirrored about the middle of
      // each edge.
      const double beta = even ? alpha - inverseN * (kPi * k) : inverseN * (kPi * (k + 1)) - alpha;
      const double v = beta * n;
      const double psi = vrm::Atan2(v * T * sine, v * sine + vrm::twoPi * T);
      // psi comes out half a turn off and rho below comes out negative, and the two cancel. For n
      // = 5 at longitude 0, psi is -144°, gamma 216° and theta 90°, while rho at the rim is
      // -1.8599, which gives the expected (0, -1.8599). Changing only one of the two signs would
      // turn the map round.
      const double gamma = even ? k * kPi * inverseN + psi : (k + 1) * kPi * inverseN - psi;
      const double theta = gamma - kPi / 2 - kPi * inverseN;
      double sinPsi, cosPsi, s, c;
      vrm::SinCos(psi, &sinPsi, &cosPsi);
      const double rho = R * T / (T * cosPsi - sinPsi) * vrm::Sin(kPi / 4 - phi / 2);
      vrm::SinCos(theta, &s, &c);
      const Vector2 w = (*p)(SphericalCycle(phi, lambda));
      EXPECT_TRUE(IdenticalBits(w.x, rho * c) && IdenticalBits(w.y, rho * s)) << n << ": " << phi << " " << lambda;
    };
    for (double lat = -90; lat <= 90; lat += 0.5)
      for (double lon = -180; lon <= 180; lon += 0.5) expectSame(lat * kDeg, lon * kDeg);
    // NaN falls in an odd half-sector, as fmod puts it.
    // Beyond +-pi the sector is wrapped; far beyond, the wrapped angle may leave [0, 2 pi).
    std::vector<double> longitudes = {kPi, -kPi, 1e-300, -1e-300, 0.0, -0.0, std::nextafter(kPi, 0.0), NAN,
                                      3 * kPi, -7.5, 1e17, -2.829736297707331e16, -2.2832741963395046e17,
                                      1.4352975688775189e231};
    // Multiples of pi/n from -pi on, which are the directions of vertices and of the edges'
    // middles, where k and its parity change. For 999 vertices only the first 25 are taken.
    for (uint32_t j = 0; j <= 2 * std::min(n, 12u); ++j) longitudes.push_back(-kPi + j * kPi * inverseN);
    for (double lambda : longitudes)
      for (double phi : {kPi / 2, -kPi / 2, 1e-300, 0.0, -0.0, 0.7, double(NAN)}) expectSame(phi, lambda);
  }
}

TEST(AzimuthalsTest, FisheyeRadii) {
  const auto fisheye = [](double beta, uint32_t mu) {
    const FisheyeDescriptor d;
    // Parameter 0 is the magnification, a real number, and parameter 1 the spread, a whole number.
    // Both are stored as given, so a value outside its range reaches the projection.
    return OnSphere(d, Stored<WholeParameterValue>(Stored<RealParameterValue>(Defaults(d), 0, beta), 1, mu));
  };
  const auto rho = [](const std::shared_ptr<IProjection>& p, double z) {
    const Vector2 v = (*p)(SphericalCycle(kPi / 2 - z, 0.7));
    return std::hypot(v.x, v.y);
  };
  const auto p = OnSphere<FisheyeDescriptor>();
  EXPECT_EQ(As<FisheyePolar>(p).Magnification(), 5);
  EXPECT_EQ(As<FisheyePolar>(p).Spread(), 8u);
  // Values of mpmath (30 digits) from the integral of cos^(2 mu + 1).
  const struct {
    double beta;
    uint32_t mu;
    double z, rho;
  } rows[] = {{5, 8, kPi, kFisheyeRim},           {5, 8, 1, 3.31857313410422091}, {5, 0, kPi, kPi + 8},
              {5, 0, 1, 4.83540430883362400},     {5, 1, kPi, 8.47492598692312657}, {5, 2, kPi, 7.40825932025645991}};
  // The radius is z + 2 (beta - 1) times the integral of cos^(2 mu + 1) from 0 to z/2. With spread
  // 0 the integral is sin(z/2), so magnification 5 gives pi + 8 at the antipode and 1 + 8 sin 0.5
  // = 4.8354 at z = 1.
  for (const auto& r : rows)
    EXPECT_NEAR(rho(fisheye(r.beta, r.mu), r.z), r.rho, 1e-14) << r.beta << " " << r.mu << " " << r.z;
  // The centre scale is the magnification (rho = 5z - 17z^3/6 ...).
  EXPECT_NEAR(rho(p, 1e-5) / 1e-5, 5, 1e-9);
  // With magnification 1 it is the azimuthal equidistant.
  const auto equidistant = OnSphere<AzimuthalEquidistantDescriptor>();
  // Magnification 1 makes the factor beta - 1 zero, so the spread must have no effect, however
  // large it is.
  for (uint32_t mu : {0u, 1u, 8u, 100u}) {
    const auto one = fisheye(1, mu);
    for (double lat = -90; lat <= 90; lat += 30)
      for (double lon : {-150.0, 0.0, 80.0}) {
        const Vector2 a = At(*one, lat, lon), b = At(*equidistant, lat, lon);
        ExpectPoint(a, b.x, b.y, 1e-15);
      }
  }
  for (double stored : {0.5, vrm::Nan})
    EXPECT_EQ(As<FisheyePolar>(fisheye(stored, 8)).Magnification(), 5) << stored;
}

// The forward keeps the bits of the sum with its ratios divided out per term and the longitude's
// separate sine and cosine, on the half-degree grid and the edge rows.
TEST(AzimuthalsTest, FisheyeForwardKeepsItsBits) {
  const FisheyeDescriptor d;
  for (double beta : {5.0, 1.0, 2.5})
    for (uint32_t mu : {0u, 1u, 8u, 40u}) {
      const auto p = OnSphere(d, Stored<WholeParameterValue>(Stored<RealParameterValue>(Defaults(d), 0, beta), 1, mu));
      double e = 1;
      // Builds the product of 2j/(2j + 1), which is the integral of cos^(2 mu + 1) over a quarter
      // turn. For a spread of 1 it is 2/3, for 8 it is 0.29954.
      for (uint32_t j = 1; j <= mu; ++j) e = e / (1 / double(j + j) + 1);
      const auto expectSame = [&](double phi, double lambda) {
        const double z = kPi / 2 - phi;
        double s, c;
        vrm::SinCos(z / 2, &s, &c);
        const double c2 = c * c, rest = s * s;
        double g = 1, t = 1;
        for (uint32_t j = 1; j <= mu; ++j) {
          const double m = 1 / double(j + j);
          // Each term is the one before times (1 - 1/(2j)) cos^2. For a spread of 1 the sum is 1 +
          // c2/2, and s * e * g is s (2/3 + c2/3), which equals s - s^3/3, the integral of cos^3.
          t = (1 - m) * c2 * t;
          g = g + t;
          // The ratio of successive terms is below cos^2, so all later ones together are less than
          // t / sin^2. Once that no longer changes g, the sum can stop with the same result. At
          // the pole the divisor is 0 and the test does not hold, so the sum simply runs to its
          // end.
          if (g + t / rest == g) break;
        }
        const double rho = 2 * (beta - 1) * s * e * g + z;
        const Vector2 v = (*p)(SphericalCycle(phi, lambda));
        EXPECT_EQ(std::bit_cast<uint64_t>(v.x), std::bit_cast<uint64_t>(vrm::Sin(lambda) * rho)) << phi << " " << lambda;
        EXPECT_EQ(std::bit_cast<uint64_t>(v.y), std::bit_cast<uint64_t>(-vrm::Cos(lambda) * rho)) << phi << " " << lambda;
      };
      for (double lat = -90; lat <= 90; lat += 0.5)
        for (double lon = -180; lon <= 180; lon += 0.5) expectSame(lat * kDeg, lon * kDeg);
      for (double edge : {kPi / 2, -kPi / 2, kPi, -kPi, 1e-300, -1e-300, 0.0, -0.0})
        for (double other : {0.3, -1.2, 1e-300, 0.0, -0.0}) {
          // The edge values include +-pi, which are valid as longitudes but not as latitudes,
          // hence the clamp. The next call uses the same list as longitudes unchanged.
          expectSame(std::clamp(edge, -kPi / 2, kPi / 2), other);
          expectSame(other, edge);
        }
    }
}

// d rho / dz = 1 + (beta - 1) cos^(2 mu + 1)(z/2), by central differences.
TEST(AzimuthalsTest, FisheyeRadialScale) {
  const FisheyeDescriptor d;
  for (double beta : {5.0, 2.5})
    for (uint32_t mu : {0u, 1u, 8u, 30u}) {
      const auto p = OnSphere(d, Stored<WholeParameterValue>(Stored<RealParameterValue>(Defaults(d), 0, beta), 1, mu));
      const auto rho = [&](double z) {
        const Vector2 v = (*p)(SphericalCycle(kPi / 2 - z, -2.1));
        return std::hypot(v.x, v.y);
      };
      for (double z : {0.1, 0.5, 1.0, 2.0, 3.0}) {
        // Longitude plays no part in the radius, so the fixed one inside rho does not matter.
        // Differentiating the integral to z/2 brings a factor 1/2 that cancels the 2 in front of
        // it.
        const double h = 1e-5, slope = (rho(z + h) - rho(z - h)) / (2 * h);
        EXPECT_NEAR(slope, 1 + (beta - 1) * std::pow(std::cos(z / 2), 2 * mu + 1), 1e-8)
            << beta << " " << mu << " " << z;
      }
    }
}

// A spread is summed per point: a document's spread is bounded, and the sum stops early.
TEST(AzimuthalsTest, FisheyeLargestSpreadMatchesItsIntegral) {
  const FisheyeDescriptor d;
  const auto p = OnSphere(d, Stored<WholeParameterValue>(Defaults(d), 1, 10000));
  // 10000 is the largest spread accepted. This check makes sure that the comparison below does not
  // quietly run with the default of 8.
  ASSERT_EQ(As<FisheyePolar>(p).Spread(), 10000u);
  for (double z : {0.001, 0.01, 0.05, 0.2, 1.0, 2.0, kPi}) {
    const long double integral =
        Quadrature([](long double t) { return std::pow(std::cos(t), 20001.0L); }, 0, (long double)z / 2);
    const Vector2 v = (*p)(SphericalCycle(kPi / 2 - z, 0.4));
    EXPECT_NEAR(std::hypot(v.x, v.y), double(z + 8 * integral), 1e-12) << z;
  }
  for (uint32_t stored : {10001u, 4294967295u})
    EXPECT_EQ(As<FisheyePolar>(OnSphere(d, Stored<WholeParameterValue>(Defaults(d), 1, stored))).Spread(), 8u)
        << stored;
}

// ---- azimuthal extruded globe ----

namespace {

// Plain real parameters without a filter, so NaN, infinity and badly ordered radii arrive
// unaltered at the constructor.
std::shared_ptr<ProjectionParameterArray> RadiiOf(std::initializer_list<double> radii) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  for (double r : radii) parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("r"), r), true, true);
  return parameters;
}

// Calls the constructor directly, past the descriptor and its factories. That makes any number of
// radii possible, not just the 18 or 9 that the factories supply, and lets constructor errors
// reach the test.
std::shared_ptr<IProjection> ExtrudedGlobe(std::shared_ptr<const ProjectionParameterArray> radii) {
  return std::make_shared<ExtrudedGlobePolar>(Sphere(), azimuthals::PolarCentre(), azimuthals::PolarCentre(),
                                              std::move(radii), ProjectionTraitsSet());
}

}  // namespace

TEST(AzimuthalsTest, ExtrudedGlobeRadii) {
  const auto current = OnSphere<ExtrudedGlobeDescriptor>();
  // The older version of aspect 0, which has nine radii at every tenth degree, where the current
  // one has eighteen at every fifth.
  const auto older = GetProjectionByName(UTF8String("azimuthal extruded globe"))->Aspects()->NthVersioned(0, 768);
  const auto version768 = older->New(Sphere(), older->DefaultCenter(), older->DefaultCenter(),
                                     older->GetDefaultParameters());
  const struct {
    const std::shared_ptr<IProjection>& p;
    double lat, rho, tolerance;
  } rows[] = {{current, 90, 0, 0},
              {current, 85, 10.5 / 193 * kPi / 2, 1e-15},
              {current, 85, 0.085458, 1e-6},
              {current, 45, 0.732496, 1e-6},
              {current, 0, kPi / 2, 1e-15},
              {current, -45, 2.409097, 1e-6},
              {current, -90, kPi, 1e-15},
              {current, 42.5, 0.774947, 1e-6},
              {version768, 80, 0.223915, 1e-6},
              {version768, 40, 9.1 / 13.89 * kPi / 2, 1e-15},
              {version768, -60, kPi - 5.94 / 13.89 * kPi / 2, 1e-15}};
  // The radii are scaled so that the last one, the equator's, falls at pi/2. The current table
  // begins with 10.5 and ends with 193, so 85° lies at 10.5 / 193 * pi/2 = 0.085458. The southern
  // half mirrors the northern: -45° lies at pi - 0.732496 = 2.409097.
  for (const auto& r : rows)
    for (double lon : {-180.0, -20.0, 135.0})
      EXPECT_NEAR(RadiusAt(*r.p, r.lat, lon), r.rho, r.tolerance) << r.lat << " " << lon;
  // Along the meridian.
  ExpectPoint(At(*current, 45, 90), 0.732496, 0, 1e-6);
  // The units of the radii do not matter.
  auto scaled = Defaults(ExtrudedGlobeDescriptor());
  // The loop scales each radius by the same factor, the last one included, so the ratios stay as
  // they were and the map must not change beyond rounding.
  for (uint64_t i = 0; i < scaled->size(); ++i) {
    const double r = dynamic_cast<const RealParameterValue&>(*(*scaled)[i]).Get();
    scaled = Stored<RealParameterValue>(scaled, i, r * 7.3);
  }
  const auto same = OnSphere(ExtrudedGlobeDescriptor(), scaled);
  for (double lat = -90; lat <= 90; lat += 7.5) {
    const Vector2 a = At(*same, lat, 30), b = At(*current, lat, 30);
    ExpectPoint(a, b.x, b.y, 1e-14);
  }
}

TEST(AzimuthalsTest, ExtrudedGlobeErrors) {
  // Returns the error's code, or -1 when the constructor accepts the radii. Any other kind of
  // exception passes through and fails the test.
  const auto code = [](std::initializer_list<double> radii) {
    try {
      ExtrudedGlobe(RadiiOf(radii));
    } catch (const ExtrudedGlobePolar::Error& e) {
      return e.Code();
    }
    return -1;
  };
  // Code 0 stands for fewer than four radii and code 1 for radii that do not rise strictly from
  // above 0. A first radius of 0 is refused as well, since it would coincide with the pole.
  EXPECT_EQ(code({1, 2, 3}), 0);
  EXPECT_EQ(code({10, 20, 20, 30}), 1);
  EXPECT_EQ(code({0, 20, 25, 30}), 1);
  EXPECT_EQ(code({10, 9, 25, 30}), 1);
  // A radius that is no number would make every point NaN.
  EXPECT_EQ(code({10, vrm::Nan, 25, 30}), 1);
  EXPECT_EQ(code({10, 20, 25, vrm::Infinity}), 1);
  EXPECT_EQ(code({1, 2, 3, 4}), -1);
  EXPECT_EQ(MessageOf([] { ExtrudedGlobe(RadiiOf({1, 2, 3})); }), "ExtrudedGlobePolar::Error: Not enough parameters.");
  EXPECT_EQ(MessageOf([] { ExtrudedGlobe(RadiiOf({10, 20, 20, 30})); }),
            "ExtrudedGlobePolar::Error: Each successive parallel must have a greater radius than the last");
  EXPECT_STREQ(ExtrudedGlobePolar::Error(7).what(), "ExtrudedGlobePolar::Error: Unknown error.");
  // Three good radii and a text parameter: the count is sufficient, so the failure comes from the
  // type. It surfaces as the cast's exception and not as the class's own Error.
  auto text = std::make_shared<ProjectionParameterArray>(*RadiiOf({1, 2, 3}));
  text->push_back(std::make_shared<StringParameterValue>(UTF8String("r")), true, true);
  EXPECT_THROW(ExtrudedGlobe(text), std::bad_cast);
}

// The radii found from the even spacing keep the bits of the searched spline: the current and
// the version-768 radii, four radii and radii bunched near the pole, on the half-degree grid
// and the edge rows (the nodes themselves included).
TEST(AzimuthalsTest, ExtrudedGlobeKeepsTheSplinesBits) {
  const auto older = GetProjectionByName(UTF8String("azimuthal extruded globe"))->Aspects()->NthVersioned(0, 768);
  const std::shared_ptr<IProjection> globes[] = {
      OnSphere<ExtrudedGlobeDescriptor>(),
      older->New(Sphere(), older->DefaultCenter(), older->DefaultCenter(), older->GetDefaultParameters()),
      ExtrudedGlobe(RadiiOf({1, 2, 3, 4})), ExtrudedGlobe(RadiiOf({0.001, 0.002, 0.5, 0.6, 7, 7.5, 30}))};
  for (const auto& p : globes) {
    const ExtrudedGlobePolar& globe = As<ExtrudedGlobePolar>(p);
    const std::shared_ptr<const Spline> spline = globe.InitSpline();
    // South of the equator the radius is twice the equator's less that of the mirrored latitude,
    // so the spline only needs to cover one hemisphere. At the south pole this gives 2 * pi/2 - 0
    // = pi.
    const double equator = (*spline)(kPi / 2);
    const size_t n = globe.Const().parameters->size();
    const auto expectSame = [&](double phi, double lambda) {
      const double z = kPi / 2 - phi;
      const double rho = z > kPi / 2 ? 2 * equator - (*spline)(kPi - z) : (*spline)(z);
      double s, c;
      vrm::SinCos(lambda, &s, &c);
      const Vector2 v = (*p)(SphericalCycle(phi, lambda));
      EXPECT_TRUE(IdenticalBits(v.x, s * rho)) << n << ": " << phi << " " << lambda;
      EXPECT_TRUE(IdenticalBits(v.y, -c * rho)) << n << ": " << phi << " " << lambda;
    };
    for (double lat = -90; lat <= 90; lat += 0.5)
      for (double lon = -180; lon <= 180; lon += 0.5) expectSame(lat * kDeg, lon * kDeg);
    std::vector<double> edges = {kPi / 2, -kPi / 2, 1e-300, -1e-300, 0.0, -0.0, std::nextafter(kPi / 2, 0.0), NAN};
    for (size_t i = 0; i <= n; ++i) {
      // The spline's nodes lie (pi/2)/n apart, from the pole at i = 0 to the equator at i = n. A
      // node and its two neighbouring doubles show whether the direct computation of the interval
      // picks the same piece as the search does.
      const double node = kPi / 2 - double(i) * (kPi / 2 / double(n));
      for (double phi : {node, std::nextafter(node, 1.0), std::nextafter(node, -1.0)}) edges.push_back(phi);
    }
    for (double phi : edges)
      for (double lambda : {0.3, -1.2, 1e-300, 0.0, -0.0, kPi, -kPi}) {
        expectSame(phi, lambda);
        expectSame(-phi, lambda);
      }
  }
}

// The longitude's sine and cosine at the kernel's folds and swaps (every multiple of pi/4 and
// its neighbours): the point is the radius at longitude 0 turned by vrm::SinCos's answers.
TEST(AzimuthalsTest, ExtrudedGlobeLongitudesAtTheKernelsBoundaries) {
  const auto p = OnSphere<ExtrudedGlobeDescriptor>();
  for (double phi : {0.4, -1.1, kPi / 2}) {
    // At longitude 0 the cosine is 1, so the radius is the negative y, bit for bit. The longitudes
    // tested below can then be checked without computing the radius a second way.
    const double rho = -(*p)(SphericalCycle(phi, 0)).y;
    for (int k = -4; k <= 4; ++k) {
      const double edge = k * (kPi / 4);
      for (double lambda : {edge, std::nextafter(edge, -4.0), std::nextafter(edge, 4.0)}) {
        double s, c;
        vrm::SinCos(lambda, &s, &c);
        const Vector2 v = (*p)(SphericalCycle(phi, lambda));
        EXPECT_TRUE(IdenticalBits(v.x, s * rho) && IdenticalBits(v.y, -c * rho)) << phi << " " << lambda;
      }
    }
  }
}

TEST(AzimuthalsTest, ExtrudedGlobeVersions) {
  // The version follows from the number of radii alone: nine make 768, and any other count tried
  // here makes 769. A document written with nine radii thus keeps the version that lets it be read
  // back with nine.
  EXPECT_EQ(ExtrudedGlobe(RadiiOf({1, 2, 3, 4, 5, 6, 7, 8, 9}))->GetVersion(), 768);
  EXPECT_EQ(OnSphere<ExtrudedGlobeDescriptor>()->GetVersion(), 769);
  EXPECT_EQ(ExtrudedGlobe(RadiiOf({1, 2, 3, 4, 5}))->GetVersion(), 769);
  // A stored version picks the factory whose radii match it.
  const auto d = GetProjectionByName(UTF8String("azimuthal extruded globe"));
  const auto aspects = d->Aspects();
  const struct {
    uint16_t version;
    uint64_t radii;
  } rows[] = {{768, 9}, {769, 18}, {0, 18}, {800, 18}};
  // Version 0 and the unfamiliar 800 both lead to the current factory with 18 radii; only 768
  // selects the old one.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.version);
    const auto f = aspects->MatchAspect(azimuthals::PolarCentre(), *Sphere(), AuxiliaryLatitudes::None, r.version);
    ASSERT_EQ(f->GetDefaultParameters()->size(), r.radii);
    const auto p = f->New(Sphere(), f->DefaultCenter(), f->DefaultCenter(), f->GetDefaultParameters());
    EXPECT_EQ(p->GetVersion(), r.radii == 9 ? 768 : 769);
    EXPECT_EQ(f->GetMoniker(0), UTF8String("azimuthal extruded globe"));
    EXPECT_EQ(f->GetMenuMoniker(0), UTF8String("extruded globe"));
  }
  // NthVersioned is stricter than MatchAspect: a version it does not know is an invalid argument,
  // not a reason to take the current factory.
  EXPECT_THROW(aspects->NthVersioned(0, 767), std::invalid_argument);
  const auto labels = aspects->NthVersioned(0, 768)->GetDefaultParameters();
  // The titles follow from the index: the old radii start at 80° and go down by 10, so index 8 is
  // the equator, and the current ones start at 85° and go down by 5, so index 16 is 5°. One-digit
  // latitudes are padded with a space.
  EXPECT_EQ((*labels)[0]->GetTitle(), UTF8String("Radius of 80\u00b0 parallel (any scale, any units)"));
  EXPECT_EQ((*labels)[8]->GetTitle(), UTF8String("Radius of  0\u00b0 parallel (same scale & units)"));
  const auto current = d->DefaultAspect()->GetDefaultParameters();
  EXPECT_EQ((*current)[16]->GetTitle(), UTF8String("Radius of  5\u00b0 parallel (scale & units of 85\u00b0)"));
}

// ---- Miller oblated stereographic ----

TEST(AzimuthalsTest, MillerPointsAndConstants) {
  const auto p = OnSphere<MillerOblatedDescriptor>();
  const struct {
    double lat, lon, x, y;
  } rows[] = {{18, 20, 0, 0},
              {60, 20, 0, 0.701000},
              {18, 60, 0.638047, 0.073178},
              {0, 0, -0.332896, -0.285310},
              {-34, 18.5, -0.023351, -0.883906},
              {40, -74, -1.184035, 1.099057}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lat << " " << r.lon);
    ExpectPoint(At(*p, r.lat, r.lon), r.x, r.y, 1e-6);
  }
  const auto& miller = As<MillerOblated>(p);
  // A and B are tan^2 of half the radii; c = 12 C.
  const double A = std::pow(std::tan(39.95694444444 * kDeg / 2), 2);
  const double B = std::pow(std::tan(52.94166666667 * kDeg / 2), 2);
  EXPECT_NEAR(A, 0.132165, 1e-6);
  EXPECT_NEAR(B, 0.247950, 1e-6);
  EXPECT_NEAR(12 * miller.C(), 0.252222, 1e-6);
  EXPECT_NEAR(12 * miller.C(), (B - A) / (B * B + A * A + A + B), 1e-15);
  EXPECT_NEAR(miller.F(), 0.924538, 1e-6);
  // The scale is F at the centre and 1/F at the ends of both radii.
  const auto scale = [&](double lat, double lon) {
    const double h = 1e-4;
    const Vector2 e = At(*p, lat, lon + h), w = At(*p, lat, lon - h);
    return std::hypot(e.x - w.x, e.y - w.y) / (2 * h * kDeg * std::cos(lat * kDeg));
  };
  EXPECT_NEAR(scale(18, 20), miller.F(), 1e-9);
  const SphericalDegrees east = Towards(18, 20, 39.95694444444, 90), north = Towards(18, 20, 52.94166666667, 0);
  EXPECT_NEAR(scale(east.latitude, east.longitude), 1.081622, 1e-6);
  EXPECT_NEAR(scale(east.latitude, east.longitude), 1 / miller.F(), 1e-9);
  EXPECT_NEAR(scale(north.latitude, north.longitude), 1 / miller.F(), 1e-9);
  // Equal radii leave the stereographic, scaled F at the centre.
  const MillerOblatedDescriptor d;
  const auto round =
      OnSphere(d, Stored<DegreesParameterValue>(Stored<DegreesParameterValue>(Defaults(d), 0, 45), 1, 45));
  // Equal radii make A equal to B, so the cubic term vanishes and a scaled stereographic is left.
  // Its scale grows by 1/cos^2(r/2) out to the radius r, and F = cos(r/2) balances centre and
  // edge: cos 22.5° = 0.92388 at one and the reciprocal at the other.
  EXPECT_EQ(As<MillerOblated>(round).C(), 0);
  EXPECT_NEAR(As<MillerOblated>(round).F(), std::cos(22.5 * kDeg), 1e-15);
  // Radii out of range build the default map.
  for (double stored : {90.0, 0.0, vrm::Nan}) {
    const auto q = OnSphere(d, Stored<DegreesParameterValue>(Defaults(d), 0, stored));
    EXPECT_EQ(As<MillerOblated>(q).C(), miller.C()) << stored;
  }
  const auto q = OnSphere(d, Stored<DegreesParameterValue>(Defaults(d), 1, 95));
  EXPECT_EQ(As<MillerOblated>(q).F(), miller.F());
}

TEST(AzimuthalsTest, MillerDomainAndOutline) {
  const auto p = OnSphere<MillerOblatedDescriptor>();
  const struct {
    double lat, lon;
    bool inside;
  } rows[] = {{20, 179, false}, {10, 160, false},  {10, 140, true},   {20, -130, true},  {20, -140, false},
              {15, -120, true}, {14.9, -120, false}, {15, 170, true}, {14.9, 170, false}, {-89, -105, true},
              {-89, -106, false}, {80, 178, true},  {-30, 150, true}, {-30, 150.1, false}};
  // The rows stand on both sides of the domain's borders. North of 15° it reaches west to 135° W
  // and east past 178°; south of 15° it runs from 105° W to 150° E. The border points tried are
  // themselves inside.
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lat << " " << r.lon);
    const SphericalCycle s(r.lat * kDeg, r.lon * kDeg);
    EXPECT_EQ(p->InDomain(s), r.inside);
    // Domain test and forward must agree, so that a caller may rely on either one to find out
    // whether a place is mapped.
    EXPECT_EQ(NoPointAt((*p)(s)), !r.inside);
  }
  EXPECT_FALSE(p->InDomain(SphericalCycle(0.3, vrm::Nan)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0.3, 0.3, vrm::Nan)));
  // The domain's border, just inside it.
  EXPECT_EQ(ClosedOutlineCurves(*p), 7u);
  // The second of the seven curves ends at the corner 15° N, 135° W, which fixes the order in
  // which the border is run through, not only the number of its pieces.
  const Vector2 corner = OutlineCurves(*p)[1]->F(UnitInterval(1));
  const Vector2 expected = At(*p, 15, -135);
  ExpectPoint(corner, expected.x, expected.y, 1e-12);
}

// The cubic's root and the stereographic inverse start the inverse: over the domain up to 175
// degrees east, its corners and its edge meridians included, the start alone meets the images and
// the round trip is exact.
TEST(AzimuthalsTest, MillerInvertsFromTheCubicsRoot) {
  const auto p = OnSphere<MillerOblatedDescriptor>();
  // The start is taken from the projection itself to be tested without the search that follows it.
  // If it were only roughly right, the search might still reach the answer, and the loss would go
  // unseen in a round trip.
  const auto start = dynamic_cast<const Projection&>(*p).NewInverseStart();
  ASSERT_TRUE(start);
  // The far east, beyond the cubic's critical points, where Newton from w / F can reach another root.
  std::vector<double> latitudes{-89.999, 89.999, 15, 14.999, 15.001, 16, 40, 65},
      longitudes{-135, -105, 150, 176, 177, 177.5, 177.999, 178};
  for (double lat = -90; lat <= 90; lat += 3) latitudes.push_back(lat);
  for (double lon = -135; lon <= 175; lon += 5) longitudes.push_back(lon);
  int mapped = 0;
  for (double lat : latitudes)
    for (double lon : longitudes) {
      // The grid is a rectangle of latitudes and longitudes, while the domain is not, so places
      // outside are passed over.
      if (!p->InDomain(SphericalCycle(lat * kDeg, lon * kDeg))) continue;
      ++mapped;
      const SphericalCycle s = (*start)(At(*p, lat, lon));
      // The two places are compared as directions in space, by the angle between them. That works
      // at the poles, where longitudes may differ freely, and across 180°. The arctangent of cross
      // over dot product also stays exact for tiny angles, unlike an arccosine.
      const Vector3 u(SphericalCycle(lat * kDeg, lon * kDeg)), v(s);
      EXPECT_LE(std::atan2(u.Cross(v).Length(), u.Dot(v)), 1e-12) << lat << " " << lon;
      EXPECT_LE(RoundTripAngle(*p, lat, lon), 1e-12) << lat << " " << lon;
    }
  // Guards against a domain test that refuses nearly everything, in which case the loops would
  // pass without checking anything.
  EXPECT_GT(mapped, 1000);
}

// ---- references ----

TEST(AzimuthalsTest, MillerAgainstProj) {
  // PROJ's mil_os rounds the constants to four digits (C = 0.0210, F = 0.9245): hence 1e-4.
  const ProjOperation proj("+proj=mil_os +R=1");
  ASSERT_TRUE(proj.Valid());
  // The second map is given the projection's own centre, 18° N, 20° E, and must match the same
  // reference. The setup thus may not turn the globe a second time for a projection that already
  // carries its centre.
  for (const auto& map : {std::shared_ptr<IProjection>(OnSphere<MillerOblatedDescriptor>()),
                          std::shared_ptr<IProjection>(Map("Miller oblated stereographic", 18, 20))}) {
    int compared = 0;
    for (double lat = -85; lat <= 85; lat += 5)
      for (double lon = -130; lon <= 175; lon += 5) {
        const Vector2 v = At(*map, lat, lon);
        if (NoPointAt(v)) continue;
        const Vector2 r = proj.Forward(lat * kDeg, lon * kDeg);
        // The allowance is absolute near the centre and relative further out, as the rounded
        // constants cause an error that grows with the radius.
        ExpectPoint(v, r.x, r.y, 1e-4 * std::max(1.0, std::hypot(r.x, r.y)));
        ++compared;
      }
    EXPECT_GT(compared, 500);
  }
}

TEST(AzimuthalsTest, MillerIsConformal) {
  const auto p = OnSphere<MillerOblatedDescriptor>();
  ExpectConformal(*p, 0,
                  {{18, 20}, {60, 20}, {-34, 18.5}, {40, -74}, {70, -120}, {-60, -90}, {10, 140}, {50, 170}, {0, 0}},
                  1e-9);
}

// ---- numerical inverses ----

namespace {

// Forward then inverse over RoundTripGrid's points that lie inside the domain, off its border
// (where the inverse's differences would leave it).
void RoundTripsInDomain(const IProjection& p, double tolerance) {
  const double d = 1e-6;
  for (double lat = -85; lat <= 85; lat += 17)
    for (double lon = -175; lon <= 175; lon += 25) {
      const SphericalCycle s(lat * kDeg, lon * kDeg);
      bool inside = true;
      // The eight neighbours one millionth of a radian away must be in the domain along with the
      // place itself, since the search takes differences around the place and would meet points
      // without an image at a border.
      for (double dPhi : {-d, 0.0, d})
        for (double dLambda : {-d, 0.0, d})
          inside = inside && p.InDomain(SphericalCycle(s.phi + dPhi, s.lambda + dLambda));
      if (!inside) continue;
      // The longitudes stay within 175° either side, so the result can be compared directly with
      // no folding of whole turns.
      const SphericalCycle back = p(p(s));
      EXPECT_NEAR(back.phi, s.phi, tolerance) << lat << " " << lon;
      EXPECT_NEAR(back.lambda, s.lambda, tolerance) << lat << " " << lon;
    }
}

}  // namespace

TEST(AzimuthalsTest, EveryNewMapInvertsNumerically) {
  // The inverse stops within 1e-10 of the target in the plane; where the Wiechel's radial scale
  // cos(z/2) falls to 0.044 at 85° from the antipode's circle that leaves 2e-10 / 0.044 in latitude.
  const struct {
    std::shared_ptr<IProjection> p;
    Vector2 beyond;  // a plane point no place maps to (the Breusing geometric fills the plane)
    double tolerance;
  } rows[] = {{OnSphere<WeichelDescriptor>(), Vector2(2.1, 0), 5e-9},
              {OnSphere<BreusingGeometricDescriptor>(), Vector2(vrm::Nan, 0), 1e-9},
              {OnSphere<BreusingHarmonicDescriptor>(), Vector2(0, -3.4), 1e-9},
              {OnSphere<RegularStarDescriptor>(), azimuthals::PolarPoint(2.5, 30 * kDeg), 1e-9},
              {OnSphere<PolygonQuasiazimuthalDescriptor>(), Vector2(0, -1.9), 1e-9},
              {OnSphere<FisheyeDescriptor>(), Vector2(5.6, 0), 1e-9},
              {OnSphere<ExtrudedGlobeDescriptor>(), Vector2(0, 3.2), 1e-9},
              {OnSphere<MillerOblatedDescriptor>(), Vector2(-1000, 1000), 1e-9}};
  for (const auto& r : rows) {
    SCOPED_TRACE(typeid(*r.p).name());
    // The points lie only a little outside their maps: 2.1 against Wiechel's radius 2, 3.4 against
    // the harmonic's 3.347, 1.9 against the pentagon's edge at 1.860, 5.6 against the fisheye's
    // 5.538, 3.2 against pi. A search that settled for the nearest place on the rim would be
    // caught.
    EXPECT_TRUE(NoLocationAt((*r.p)(r.beyond))) << r.beyond.x << " " << r.beyond.y;
    for (const Vector2& v : {Vector2(vrm::Nan, 0), Vector2(0, vrm::Nan), Vector2(vrm::Infinity, 0),
                             Vector2(-vrm::Infinity, vrm::Infinity), Vector2(1e300, -1e300)}) {
      const SphericalCycle s = (*r.p)(v);
      // For a large finite point only consistency is asked: both coordinates or neither. A
      // half-filled result would pass a check that looks at one of them and carry the NaN onwards.
      EXPECT_EQ(std::isnan(s.phi), std::isnan(s.lambda)) << v.x << " " << v.y;
      if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
        EXPECT_TRUE(NoLocationAt(s)) << v.x << " " << v.y;
      }
    }
    RoundTripsInDomain(*r.p, r.tolerance);
  }
}
