// The KVB series: each member's ends against PROJ, the blend and formula helpers,
// the outlines, the domains, the interrupted members' lobes, MollweideOrtho, the
// descriptors, the parameter's reading and refusal, and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KVB.h"
#include "ProjectionChecks.h"
#include "ProjectionFactory.h"

using namespace projection_checks;

namespace {

// Degrees to radians. At() takes degrees, while ProjOperation::Forward, SphericalCycle and
// InDomain take radians, so values cross over by multiplying with this.
constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;

ProjectionCenter Origin() { return ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)); }

// Wraps p as the single real parameter the KVB constructors read. The value goes in as given: 1.5,
// -0.25 and NaN pass through here without an error, which OutOfRangeParameterReadsAsZero depends
// on. The title must match the one the Descriptors test expects.
std::shared_ptr<ProjectionParameterArray> P(double p) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Parametric p: 0 ≤ p ≤ 1"), p,
                                                             std::make_shared<ParametricFilter>()),
                        true, true);
  return parameters;
}

// Calls the constructor directly instead of going through a factory, so the tests see how the
// class itself treats a null, empty or mistyped array. The result is held by its base type; As<T>
// gets back to the members of the concrete class.
template <class T>
std::shared_ptr<IProjection> Make(std::shared_ptr<const ProjectionParameterArray> parameters) {
  return std::make_shared<T>(Sphere(), Origin(), Origin(), std::move(parameters), ProjectionTraitsSet());
}

// The overload for a bare p. Its signature is also the one ProjRow::make points to, so the table
// can name an instantiation without arguments.
template <class T>
std::shared_ptr<IProjection> Make(double p) {
  return Make<T>(P(p));
}

// Passes only if f throws a ProjectionFactoryError with this code. Any other exception type is not
// caught here and fails the test through gtest.
template <class F>
void ExpectFactoryError(F&& f, uint32_t code, const std::string& what) {
  try {
    f();
    ADD_FAILURE() << what << ": no error";
  } catch (const ProjectionFactoryError& e) {
    EXPECT_EQ(e.Code(), code) << what;
  }
}

// The distance from the origin of points along the outline's curves.
void ExpectCircleOutline(const IProjection& p, double radius, double tolerance, const std::string& what) {
  SCOPED_TRACE(what);
  // Guards the [0] below. A fatal failure leaves only this helper; the calling test carries on
  // with its next check.
  ASSERT_EQ(ClosedOutlineCurves(p), 1u);
  const auto curve = OutlineCurves(p)[0];
  // Four points, because three distinct points at equal distance from the origin already fix the
  // circle's centre there. One or two would also pass for a shifted circle.
  for (double t : {0.0, 0.2, 0.5, 0.9}) {
    const Vector2 v = curve->F(UnitInterval(t));
    EXPECT_NEAR(std::hypot(v.x, v.y), radius, tolerance) << t;
  }
}

}  // namespace

// ---- references ----

struct ProjRow {
  const char* what;
  std::shared_ptr<IProjection> (*make)(double);
  double p;
  std::string definition;
  // Degrees. The longitudes run symmetrically from -maxLongitude to maxLongitude.
  double minLatitude, maxLatitude, maxLongitude;
};

TEST(KVBTest, EndsMatchProj) {
  // KVB3 is checked at its inner stages 1/3 and 2/3 too, and KVB4 at 0.5, since each is a known
  // projection of its own. The ranges must stay inside the domains: KVB1 has no point on the
  // equator, so its rows start at 1 degree, and the Mercator stages are cut near 79.17 degrees, so
  // theirs stop at 79.
  const ProjRow rows[] = {
      {"KVB1 p=0", Make<KVB1Polar>, 0, "+proj=ortho +lat_0=90 +R=1", 1, 89, 180},
      {"KVB1 p=1", Make<KVB1Polar>, 1, "+proj=laea +lat_0=90 +R=1", 1, 89, 180},
      {"KVB3 p=0", Make<KVB3Equatorial>, 0, "+proj=laea +R=1", -80, 80, 170},
      {"KVB3 p=1/3", Make<KVB3Equatorial>, 1.0 / 3, "+proj=poly +R=1", -80, 80, 170},
      {"KVB3 p=2/3", Make<KVB3Equatorial>, 2.0 / 3, "+proj=mill +R=1", -89, 89, 180},
      {"KVB3 p=1", Make<KVB3Equatorial>, 1, "+proj=merc +R=1", -79, 79, 180},
      {"KVB4 p=0", Make<KVB4Equatorial>, 0, "+proj=merc +R=1", -79, 79, 180},
      {"KVB4 p=0.5", Make<KVB4Equatorial>, 0.5, "+proj=mill +R=1", -89, 89, 180},
      {"KVB4 p=1", Make<KVB4Equatorial>, 1, "+proj=moll +R=1", -89, 89, 170},
      {"KVB5 p=0", Make<KVB5Equatorial>, 0, "+proj=moll +R=1", -89, 89, 170},
      {"KVB6 p=0", Make<KVB6Equatorial>, 0, "+proj=moll +R=1", -89, 89, 170},
  };
  for (const ProjRow& r : rows) {
    SCOPED_TRACE(r.what);
    const auto map = r.make(r.p);
    const ProjOperation proj(r.definition);
    ASSERT_TRUE(proj.Valid());
    // Nine latitudes per row: -80 to 80 goes in steps of 20 and so includes the equator. A
    // longitude limit of 180 gives steps of 30 and reaches both edges of the map.
    for (double lat = r.minLatitude; lat <= r.maxLatitude; lat += (r.maxLatitude - r.minLatitude) / 8)
      for (double lon = -r.maxLongitude; lon <= r.maxLongitude; lon += r.maxLongitude / 6) {
        const Vector2 v = At(*map, lat, lon), e = proj.Forward(lat * kDeg, lon * kDeg);
        EXPECT_NEAR(v.x, e.x, 1e-12) << lat << " " << lon;
        EXPECT_NEAR(v.y, e.y, 1e-12) << lat << " " << lon;
      }
  }
}

// At p = 1 each lobe keeps PROJ's interrupted shape; only its offset may differ. PROJ's
// oceanic layout centres its last southern lobe on 150°, ours on 140°: that lobe is checked
// against Mollweide centred on 140°.
TEST(KVBTest, FullyInterruptedLobesMatchProjShapes) {
  // One lobe between two meridians in degrees, with the PROJ definition whose shape it must have.
  struct Lobe {
    double west, east;
    std::string definition;
  };
  struct Row {
    const char* what;
    std::shared_ptr<IProjection> map;
    std::vector<Lobe> north, south;
  };
  const std::string imoll = "+proj=imoll +R=1", oceanic = "+proj=imoll_o +R=1";
  // In each hemisphere the lobes join without gaps from -180 to 180, so a changed cut must be
  // changed in both neighbours.
  const Row rows[] = {
      {"KVB5", Make<KVB5Equatorial>(1), {{-180, -40, imoll}, {-40, 180, imoll}},
       {{-180, -100, imoll}, {-100, -20, imoll}, {-20, 80, imoll}, {80, 180, imoll}}},
      {"KVB6", Make<KVB6Equatorial>(1), {{-180, -90, oceanic}, {-90, 60, oceanic}, {60, 180, oceanic}},
       {{-180, -60, oceanic}, {-60, 90, oceanic}, {90, 180, "+proj=moll +lon_0=140 +R=1"}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The sign both picks the list of lobes and mirrors the sample latitudes.
    for (int hemisphere : {1, -1})
      for (const Lobe& lobe : hemisphere > 0 ? r.north : r.south) {
        const ProjOperation proj(lobe.definition);
        ASSERT_TRUE(proj.Valid());
        // One degree inside the cuts, so no sample lies on a meridian shared by two lobes. The
        // lobe from 60 to 180 is sampled at 61, 120 and 179.
        const double w = lobe.west + 1, e = lobe.east - 1;
        const double lats[] = {hemisphere * 5.0, hemisphere * 40.0, hemisphere * 80.0};
        // The lobe's first sample is the anchor on both sides. Comparing differences from it
        // cancels a constant offset c, as (v.x + c) - (a.x + c) = v.x - a.x, yet still catches a
        // wrong scale, rotation or shape. The first pass of the loops compares the anchor with
        // itself and is 0.
        const Vector2 a = At(*r.map, lats[0], w), ra = proj.Forward(lats[0] * kDeg, w * kDeg);
        for (double lat : lats)
          for (double lon : {w, (w + e) / 2, e}) {
            const Vector2 v = At(*r.map, lat, lon), rv = proj.Forward(lat * kDeg, lon * kDeg);
            EXPECT_NEAR(v.x - a.x, rv.x - ra.x, 1e-12) << lat << " " << lon;
            EXPECT_NEAR(v.y - a.y, rv.y - ra.y, 1e-12) << lat << " " << lon;
          }
      }
  }
}

// ---- the members ----

TEST(KVBTest, PolarMembers) {
  // The rim is the equator, at radius 1 in the orthographic end and sqrt 2 in the equal-area end,
  // and the radii blend linearly: p = 0.5 gives 0.5 + 0.7071 = 1.2071.
  for (double p : {0.0, 0.5, 1.0})
    ExpectCircleOutline(*Make<KVB1Polar>(p), (1 - p) + p * std::sqrt(2.0), 1e-9, "KVB1 p=" + std::to_string(p));
  const auto kvb1 = Make<KVB1Polar>(0.5);
  // The domain is open at the equator: latitude 0 itself gives no point, just as the south does.
  for (double lat : {0.0, -1e-9, -45.0, -90.0}) EXPECT_TRUE(NoPointAt(At(*kvb1, lat, 30))) << lat;

  // KVB2 at p = 0 shows the north in a circle of sqrt 2, at p = 1 the whole sphere in one of 2,
  // the south pole itself outside.
  ExpectCircleOutline(*Make<KVB2Polar>(0), std::sqrt(2.0), 1e-12, "KVB2 p=0");
  ExpectCircleOutline(*Make<KVB2Polar>(1), 2, 1e-12, "KVB2 p=1");
  const auto whole = Make<KVB2Polar>(1), north = Make<KVB2Polar>(0);
  // The southern limit is excluded at both ends of p, and 1e-9 radians north of it is already
  // inside.
  EXPECT_FALSE(whole->InDomain(SphericalCycle(-kPi / 2, 0, 0, 0)));
  EXPECT_TRUE(whole->InDomain(SphericalCycle(-kPi / 2 + 1e-9, 0, 0, 0)));
  EXPECT_FALSE(north->InDomain(SphericalCycle(0, 0, 0, 0)));
  EXPECT_TRUE(north->InDomain(SphericalCycle(1e-9, 0, 0, 0)));
}

TEST(KVBTest, EquatorialMembersStagesAndDomains) {
  // The latitude where Mercator's ordinate reaches 0.75 pi: 2 atan(exp(2.3562)) - 90 degrees = 2 *
  // 84.586 - 90 = 79.17 degrees.
  const double G = kvb::MercatorLimitLatitude();
  EXPECT_NEAR(G / kDeg, 79.17, 0.01);
  // The two series meet in Mercator, KVB3 at its end and KVB4 at its start, so both must obey the
  // same cut.
  const auto mercator3 = Make<KVB3Equatorial>(1), mercator4 = Make<KVB4Equatorial>(0);
  for (const auto& m : {mercator3, mercator4}) {
    EXPECT_NEAR(m->operator()(SphericalCycle(G, 0, 0, 0)).y, 0.75 * kPi, 1e-12);
    // Here the limit belongs to the domain, unlike the open limits of the polar members.
    EXPECT_TRUE(m->InDomain(SphericalCycle(G, 0, 0, 0)));
    EXPECT_FALSE(m->InDomain(SphericalCycle(G + 1e-9, 0, 0, 0)));
    EXPECT_FALSE(m->InDomain(SphericalCycle(-G - 1e-9, 0, 0, 0)));
  }
  // Just above 2/3 and at 0.5 the formula with Miller's factors; at 0.5 the whole globe is in
  // the domain, above 2/3 the cut starts.
  const ProjOperation miller("+proj=mill +R=1");
  // 1e-15 is several units in the last place of 2/3, enough to leave the Miller stage for the
  // formula, but too little to move y by 1e-12.
  const auto justAbove = Make<KVB3Equatorial>(2.0 / 3 + 1e-15), half = Make<KVB4Equatorial>(0.5);
  for (const auto& m : {justAbove, half})
    EXPECT_NEAR(At(*m, 60, 100).y, miller.Forward(60 * kDeg, 100 * kDeg).y, 1e-12);
  EXPECT_TRUE(half->InDomain(SphericalCycle(kPi / 2, 0, 0, 0)));
  // The pole drops out as soon as p passes 2/3, however small the step.
  EXPECT_FALSE(justAbove->InDomain(SphericalCycle(kPi / 2, 0, 0, 0)));
  EXPECT_LT(As<KVB3Equatorial>(justAbove).LatitudeLimit(), kPi / 2);
  ExpectCircleOutline(*Make<KVB3Equatorial>(0), 2, 1e-12, "KVB3 p=0");
  // The rectangle's meridians lie 1e-9 inside +-180 degrees (the formula draws x = lambda).
  for (const auto& m : {mercator3, mercator4, Make<KVB4Equatorial>(0.5)}) {
    ASSERT_EQ(ClosedOutlineCurves(*m), 4u);
    // The order of the sides matters: curve 0 is the western meridian and curve 2 the eastern one.
    const auto curves = OutlineCurves(*m);
    EXPECT_DOUBLE_EQ(curves[0]->F(UnitInterval(0.5)).x, -kPi + 1e-9);
    EXPECT_DOUBLE_EQ(curves[2]->F(UnitInterval(0.5)).x, kPi - 1e-9);
  }
}

TEST(KVBTest, BlendAndFormula) {
  // Angles just below +pi and just above -pi combine near 0, without unwrapping.
  const Vector2 b = kvb::PolarBlend(Vector2(-1, 1e-9), Vector2(-1, -1e-9), 0.5);
  // Half of pi - 1e-9 plus half of -pi + 1e-9 is 0, so the blend points along +x. Unwrapping the
  // angles first would give (-1, 0) instead.
  EXPECT_NEAR(b.x, 1, 1e-15);
  EXPECT_NEAR(b.y, 0, 1e-15);
  struct Row {
    double lambda, x;
  };
  // A longitude beyond half a turn comes back by a whole one, 3 pi / 2 - 2 pi = -pi / 2, while +pi
  // and -pi each keep their own side.
  for (const Row& r : {Row{3 * kPi / 2, -kPi / 2}, Row{-3 * kPi / 2, kPi / 2}, Row{kPi, kPi}, Row{-kPi, -kPi},
                       Row{1, 1}})
    EXPECT_NEAR(kvb::MillerMercator(0.5, 1, 0, r.lambda).x, r.x, 1e-15) << r.lambda;
  // Compared exactly: the edge meridians must come through without even a rounding error.
  EXPECT_EQ(kvb::MillerMercator(0.5, 1, 0, kPi).x, kPi);
  EXPECT_EQ(kvb::MillerMercator(0.5, 1, 0, -kPi).x, -kPi);
}

TEST(KVBTest, InterruptionDepthFollowsP) {
  auto band = [](const std::shared_ptr<const IInterruption::Base>& i) {
    // The cast to a reference throws std::bad_cast if the interruption is of another type, which
    // fails the test instead of reading through a null pointer.
    return dynamic_cast<const IInterruption::PartialEquatorial&>(*i).BandLatitude().Value();
  };
  for (double p : {0.0, 0.5, 1.0}) {
    // The band is the uninterrupted zone about the equator, in degrees: p = 0 gives 90, p = 0.5
    // gives 45 and p = 1 gives 0, with the cuts reaching the equator.
    EXPECT_DOUBLE_EQ(band(As<KVB5Equatorial>(Make<KVB5Equatorial>(p)).LobeInterruption()), (1 - p) * 90) << p;
    EXPECT_DOUBLE_EQ(band(As<KVB6Equatorial>(Make<KVB6Equatorial>(p)).LobeInterruption()), (1 - p) * 90) << p;
    // KVB7 is cut down to the equator whatever p is.
    EXPECT_DOUBLE_EQ(band(As<KVB7Equatorial>(Make<KVB7Equatorial>(p)).LobeInterruption()), 0) << p;
  }
}

TEST(KVBTest, MollweideOrthoEnds) {
  const auto ortho = Make<MollweideOrtho>(1);
  const Vector2 edge = At(*ortho, 0, 180), pole = At(*ortho, 90, 0);
  EXPECT_NEAR(edge.x, 2, 1e-15);
  EXPECT_NEAR(edge.y, 0, 1e-15);
  EXPECT_NEAR(pole.x, 0, 1e-15);
  EXPECT_NEAR(pole.y, 1, 1e-15);
  // The parameter runs the other way here: MollweideOrtho at p = 0 equals KVB6 at p = 1, its fully
  // interrupted end.
  const auto interrupted = Make<MollweideOrtho>(0), kvb6 = Make<KVB6Equatorial>(1);
  for (double lat : {-70.0, -10.0, 30.0, 80.0})
    for (double lon : {-150.0, -20.0, 100.0}) {
      const Vector2 a = At(*interrupted, lat, lon), b = At(*kvb6, lat, lon);
      EXPECT_DOUBLE_EQ(a.x, b.x);
      EXPECT_DOUBLE_EQ(a.y, b.y);
    }
  EXPECT_GT(ClosedOutlineCurves(*ortho), 0u);
}

// ---- parameters, descriptors, copies ----

TEST(KVBTest, OutOfRangeParameterReadsAsZero) {
  const auto reference1 = Make<KVB1Polar>(0), reference7 = Make<KVB7Equatorial>(0);
  // One value above the range, one below, and NaN, which needs its own case because ordered
  // comparisons with it are false.
  for (double p : {1.5, -0.25, vrm::Nan}) {
    const auto kvb1 = Make<KVB1Polar>(p), kvb7 = Make<KVB7Equatorial>(p);
    for (auto [lat, lon] : {std::pair{30.0, 40.0}, std::pair{60.0, -120.0}}) {
      // Exact equality holds because the member must compute with p = 0 itself, not with a value
      // near it.
      EXPECT_EQ(At(*kvb1, lat, lon).x, At(*reference1, lat, lon).x) << p;
      EXPECT_EQ(At(*kvb7, lat, lon).y, At(*reference7, lat, lon).y) << p;
    }
    EXPECT_EQ(At(*Make<MollweideOrtho>(p), 10, 10).x, At(*Make<MollweideOrtho>(0), 10, 10).x) << p;
  }
}

TEST(KVBTest, ParameterArrayWithoutARealValueIsRefused) {
  // Not empty, but its first entry is no real number, so checking the length alone would let it
  // through.
  auto latitudeFirst = std::make_shared<ProjectionParameterArray>();
  latitudeFirst->push_back(std::make_shared<LatitudeParameterValue>(UTF8String("Latitude"), vrm::Degrees(0)), true,
                           true);
  const std::shared_ptr<const ProjectionParameterArray> arrays[] = {nullptr,
                                                                    std::make_shared<ProjectionParameterArray>(),
                                                                    latitudeFirst};
  for (const auto& a : arrays) {
    ExpectFactoryError([&] { Make<KVB1Polar>(a); }, ProjectionFactoryError::eParameterCount, "KVB1");
    ExpectFactoryError([&] { Make<KVB4Equatorial>(a); }, ProjectionFactoryError::eParameterCount, "KVB4");
    ExpectFactoryError([&] { Make<KVB7Equatorial>(a); }, ProjectionFactoryError::eParameterCount, "KVB7");
  }
  // Through the factory the configuration check refuses the array first.
  const ProjectionFactoryPtr f = GetKVB3()->DefaultAspect();
  ExpectFactoryError([&] { f->New(Sphere(), Origin(), Origin(), std::make_shared<ProjectionParameterArray>()); },
                     ProjectionFactoryError::eParameterCount, "factory");
}

TEST(KVBTest, Descriptors) {
  struct Row {
    ProjectionDescriptorPtr (*maker)();
    const char* name;
    Aspect::ProjectionAspects kind;
    unsigned traits;
  };
  using K = Aspect::ProjectionAspects;
  const Row rows[] = {{GetKVB1, "KVB1", K::Polar, 0},      {GetKVB2, "KVB2", K::Polar, 0},
                      {GetKVB3, "KVB3", K::Equatorial, 0}, {GetKVB4, "KVB4", K::Equatorial, 0},
                      {GetKVB5, "KVB5", K::Equatorial, 0}, {GetKVB6, "KVB6", K::Equatorial, 8},
                      {GetKVB7, "KVB7", K::Equatorial, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ProjectionDescriptorPtr d = r.maker();
    const ProjectionFactoryPtr f = ExpectCatalogueEntry(*d, r.name, r.name, "KVB", r.traits, 1);
    // Stops before the uses of f below if the entry check gave no factory.
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), r.kind);
    EXPECT_EQ(f->GetMoniker(0), UTF8String(r.name));
    const auto& value = dynamic_cast<const RealParameterValue&>(*(*f->GetDefaultParameters())[0]);
    EXPECT_EQ(value.GetTitle(), UTF8String("Parametric p: 0 ≤ p ≤ 1"));
    EXPECT_EQ(value.Get(), 0.5);
    // The descriptor's factory makes the member.
    const auto made = OnSphere(*d);
    EXPECT_TRUE(std::isfinite(At(*made, 30, 20).x));
    // No name look-up finds a member.
    EXPECT_ANY_THROW(GetProjectionByName(UTF8String(r.name)));
  }
}

TEST(KVBTest, CopiesMapAlikeWithTheirOwnComponents) {
  // KVB3 appears twice because 0.2 and 0.5 lie on either side of 1/3 and so take different stages.
  const std::shared_ptr<IProjection> maps[] = {Make<KVB1Polar>(0.3),      Make<KVB2Polar>(0.3),
                                               Make<KVB3Equatorial>(0.2), Make<KVB3Equatorial>(0.5),
                                               Make<KVB4Equatorial>(0.7), Make<KVB5Equatorial>(0.4),
                                               Make<KVB6Equatorial>(0.6), Make<KVB7Equatorial>(0.5)};
  for (const auto& m : maps) {
    const auto copy = m->Clone();
    for (double lat : {-40.0, 10.0, 50.0}) {
      const Vector2 a = At(*m, lat, 70), b = At(*copy, lat, 70);
      // Latitude -40 lies outside KVB1's domain. There the copy must also have no point; comparing
      // coordinates would not do, since a NaN is unequal even to itself.
      if (NoPointAt(a)) {
        EXPECT_TRUE(NoPointAt(b));
        continue;
      }
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
    }
  }
  const auto kvb1 = Make<KVB1Polar>(0.3);
  // A copy sharing its component would still map alike, so the loop above cannot notice it; only
  // the identity of the components can. The original stays alive in kvb1, so the copy's component
  // cannot reuse its address.
  EXPECT_NE(As<KVB1Polar>(kvb1->Clone()).OrthographicComponent(), As<KVB1Polar>(kvb1).OrthographicComponent());
  const auto ortho = Make<MollweideOrtho>(0.3);
  EXPECT_NE(As<MollweideOrtho>(ortho->Clone()).InterruptedComponent(), As<MollweideOrtho>(ortho).InterruptedComponent());
  const auto kvb7 = Make<KVB7Equatorial>(0.3);
  EXPECT_NE(As<KVB7Equatorial>(kvb7->Clone()).LobeInterruption(), As<KVB7Equatorial>(kvb7).LobeInterruption());
}
