// The lenticular family: PROJ's grids, closed-form and numerical inverses, equal
// area, the values at the poles and edges, the Hammer outline and its zero
// curvature, the presets and their stored parameters, the curvature filters and
// their records, and the family's registration table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Lenticulars.h"
#include "MessageOf.h"
#include "PersistIOStream.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;

ProjectionRegistry& Family() {
  static ProjectionRegistry registry(LenticularMakers());
  return registry;
}

const IProjectionDescriptor& Named(const char* name) { return *Family().GetProjectionByName(UTF8String(name)); }

std::shared_ptr<IProjection> Make(const char* name,
                                  std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  return OnSphere(Named(name), std::move(parameters));
}

// The defaults of `name` with the real parameters at these indices replaced, past their filters
// as a document's values are.
std::shared_ptr<ProjectionParameterArray> WithReals(const char* name,
                                                    std::initializer_list<std::pair<int, double>> values) {
  auto parameters = Named(name).DefaultAspect()->GetDefaultParameters()->Clone();
  for (const auto& [i, v] : values) {
    const auto& old = dynamic_cast<const RealParameterValue&>(*(*parameters)[i]);
    (*parameters)[i] = std::make_shared<RealParameterValue>(old.GetTitle(), v, old.GetFilter());
  }
  return parameters;
}

std::shared_ptr<IProjection> Hammer(double w) { return Make("Hammer", WithReals("Hammer", {{0, w}})); }

std::shared_ptr<IProjection> Wagner(double a, double b, double m, double m2, double n) {
  return Make("generalized Wagner", WithReals("generalized Wagner", {{1, a}, {2, b}, {3, m}, {4, m2}, {5, n}}));
}
// The Wagner VII numbers: m2 = 1 and a b m n = 1.
std::shared_ptr<IProjection> EqualAreaWagner() {
  return Wagner(2.6672334514633254, 1.241036383624926, 0.906307787036649, 1, 0.3333333333333333);
}

// The defaults of `name` with the enumeration at `index` picking `choice`.
std::shared_ptr<ProjectionParameterArray> WithChoice(const char* name, int index, uint16_t choice) {
  auto parameters = Named(name).DefaultAspect()->GetDefaultParameters()->Clone();
  auto value = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[index]->Clone());
  value->Pick(choice);
  (*parameters)[index] = value;
  return parameters;
}

const GeneralizedWagnerEquatorial& AsWagner(const std::shared_ptr<IProjection>& p) {
  return As<GeneralizedWagnerEquatorial>(p);
}

constexpr ProjGrid kGrid{85, 5, 179, 22.375};
const ProjectionCenter kOrigin = pseudocylindrics::OriginCentre();

}  // namespace

// ---- references ----

TEST(LenticularTest, AgainstProj) {
  const struct {
    const char* what;
    std::shared_ptr<IProjection> p;
    std::string proj;
    double tolerance;
  } rows[] = {
      {"Aitoff", Make("Aitoff"), "+proj=aitoff +R=1", 1e-12},
      {"Hammer", Make("Hammer"), "+proj=hammer +R=1", 1e-12},
      {"Hammer 0.5", Hammer(0.5), "+proj=hammer +W=0.5 +R=1", 1e-12},
      {"Hammer 0.25", Hammer(0.25), "+proj=hammer +W=0.25 +R=1", 1e-12},
      {"Hammer 0.8", Hammer(0.8), "+proj=hammer +W=0.8 +R=1", 1e-12},
      {"Hammer 1", Hammer(1), "+proj=hammer +W=1 +R=1", 1e-12},
      {"Eckert-Greifendorff", Make("Eckert-Greifendorff"), "+proj=hammer +W=0.25 +R=1", 1e-12},
      // The class's own forward, before the map turns it to its fixed centre.
      {"Briesemeister", Make("Briesemeister"), "+proj=hammer +W=0.5 +M=0.9354143466934853 +R=1", 1e-12},
      {"Winkel", Make("Winkel tripel"), "+proj=wintri +R=1", 1e-12},
      {"Bartholomew", Make("Winkel tripel", WithChoice("Winkel tripel", 0, 1)), "+proj=wintri +lat_1=40 +R=1", 1e-12},
      {"tri-optimal", Make("tri-optimal"), "+proj=lask +R=1", 1e-12},
      // PROJ rounds the constants to six digits.
      {"Wagner VII", Make("Wagner VII"), "+proj=wag7 +R=1", 1e-5},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ExpectProjGrid(*r.p, r.proj, r.tolerance, kGrid);
  }
}

// ---- inverses ----

TEST(LenticularTest, HammerInverse) {
  for (double w : {0.5, 0.25, 0.8, 1.0, 0.0}) {
    SCOPED_TRACE(w);
    RoundTripGrid(*Hammer(w), 1e-12);
  }
  RoundTripGrid(*Make("Briesemeister"), 1e-12);
  RoundTripGrid(*Make("Eckert-Greifendorff"), 1e-12);

  // Beyond u^2 + v^2 = 1 nothing; inside it but beyond the outline, a longitude beyond pi
  // (the equator ends at x = 2 sqrt 2 for W = 1/2).
  const auto h = Make("Hammer");
  EXPECT_TRUE(NoLocationAt((*h)(Vector2(4.01, 0))));
  EXPECT_TRUE(NoLocationAt((*h)(Vector2(0, 2.01))));
  EXPECT_TRUE(NoLocationAt((*h)(Vector2(3, 1.5))));
  EXPECT_TRUE(NoLocationAt((*h)(Vector2(vrm::Nan, 0))));
  const SphericalCycle beyond = (*h)(Vector2(3.5, 0));
  EXPECT_EQ(beyond.phi, 0);
  EXPECT_GT(beyond.lambda, kPi);
  EXPECT_LT(beyond.lambda, 2 * kPi);
  const SphericalCycle quarter = (*Hammer(0.25))(Vector2(-7, 0.2));
  EXPECT_LT(quarter.lambda, -kPi);
  EXPECT_GT(quarter.lambda, -4 * kPi);
  // The inverse through the Briesemeister scales.
  EXPECT_TRUE(NoLocationAt((*Make("Briesemeister"))(Vector2(0, 2.2))));
}

TEST(LenticularTest, NumericalInverses) {
  for (const char* name :
       {"Aitoff", "Aitoff-Wagner", "Winkel tripel", "tri-optimal", "generalized Wagner", "Wagner VIII", "Wagner VII"}) {
    SCOPED_TRACE(name);
    RoundTripGrid(*Make(name), 1e-9);
  }
  RoundTripGrid(*Make("Winkel tripel", WithChoice("Winkel tripel", 0, 1)), 1e-9);
}

// ---- equal area ----

TEST(LenticularTest, EqualArea) {
  const struct {
    const char* what;
    std::shared_ptr<IProjection> p;
  } rows[] = {
      {"Hammer 0.5", Hammer(0.5)},
      {"Hammer 0.25", Hammer(0.25)},
      {"Hammer 0.8", Hammer(0.8)},
      {"Hammer 1", Hammer(1)},
      {"Hammer 0", Hammer(0)},
      {"Eckert-Greifendorff", Make("Eckert-Greifendorff")},
      {"Briesemeister", Make("Briesemeister")},
      {"generalized Wagner", EqualAreaWagner()},
      {"Wagner VII", Make("Wagner VII")},
  };
  for (const auto& r : rows) {
    const auto analyzer = r.p->GetAnalyzer();
    for (double lat = -80; lat <= 80; lat += 20)
      for (double lon = -170; lon <= 170; lon += 34)
        EXPECT_NEAR(analyzer->Area(Spherical(lat * kDeg, lon * kDeg)), 1, 1e-9) << r.what << " " << lat << " " << lon;
  }
  // Wagner VIII is not equal-area.
  const auto viii = Make("generalized Wagner")->GetAnalyzer();
  EXPECT_GT(std::fabs(viii->Area(Spherical(60 * kDeg, 100 * kDeg)) - 1), 1e-3);
}

// ---- values at the poles, the equator and the centre ----

TEST(LenticularTest, Values) {
  const auto aitoff = Make("Aitoff"), aw = Make("Aitoff-Wagner"), tri = Make("tri-optimal"), hammer = Make("Hammer"),
             briesemeister = Make("Briesemeister"), winkel = Make("Winkel tripel"),
             bartholomew = Make("Winkel tripel", WithChoice("Winkel tripel", 0, 1)),
             wagner = Make("generalized Wagner");
  const struct {
    const char* what;
    std::shared_ptr<IProjection> p;
    double phi, lambda;  // degrees
    double x, y, tolerance;
  } rows[] = {
      {"Aitoff centre", aitoff, 0, 0, 0, 0, 0},
      {"Aitoff equator end", aitoff, 0, 180, kPi, 0, 1e-15},
      {"Aitoff pole", aitoff, 90, 120, 0, kPi / 2, 1e-15},
      {"Aitoff-Wagner centre", aw, 0, 0, 0, 0, 0},
      {"Aitoff-Wagner equator end", aw, 0, 180, kPi, 0, 1e-15},
      {"Aitoff-Wagner pole", aw, 90, 0, 0, 1.28571 * 7 * kPi / 18, 1e-15},
      {"Aitoff-Wagner pole corner", aw, 90, 180, 1.30443, 1.67087, 5e-6},
      {"tri-optimal equator end", tri, 0, 180, kPi * 0.975534, 0, 1e-15},
      // proj +proj=lask +R=1 at 0 90.
      {"tri-optimal pole", tri, 90, 0, 0, 1.4944042392844146, 1e-15},
      {"Hammer equator end", hammer, 0, 180, 2 * std::sqrt(2.0), 0, 1e-15},
      {"Hammer pole", hammer, 90, 0, 0, std::sqrt(2.0), 1e-15},
      {"Briesemeister equator end", briesemeister, 0, 180, std::sqrt(7.0), 0, 1e-15},
      {"Winkel centre", winkel, 0, 0, 0, 0, 0},
      {"Winkel equator end", winkel, 0, 180, (2 + kPi) / 2, 0, 1e-15},
      {"Winkel pole corner", winkel, 90, 180, 1, kPi / 2, 1e-15},
      {"Bartholomew pole corner", bartholomew, 90, 180, kPi * std::cos(40 * kDeg) / 2, kPi / 2, 1e-15},
      {"Wagner centre", wagner, 0, 0, 0, 0, 0},
  };
  for (const auto& r : rows) {
    const Vector2 v = At(*r.p, r.phi, r.lambda);
    EXPECT_NEAR(v.x, r.x, r.tolerance) << r.what;
    EXPECT_NEAR(v.y, r.y, r.tolerance) << r.what;
  }
  EXPECT_NEAR(At(*aw, 90, 180).x, 1.30443, 5e-6);
  EXPECT_NEAR(At(*tri, 90, 180).x, 0.00035, 1e-5);

  // Briesemeister's equator end inverts back.
  const SphericalCycle back = (*briesemeister)(Vector2(std::sqrt(7.0), 0));
  EXPECT_NEAR(back.phi, 0, 1e-15);
  EXPECT_NEAR(back.lambda, kPi, 1e-7);

  // Generalized Wagner: beside the centre, where the angle from it rounds to 0, still a point.
  const Vector2 beside = (*wagner)(SphericalCycle(0, 1e-9));
  EXPECT_NEAR(beside.x, AsWagner(wagner).A() * AsWagner(wagner).N() * 1e-9, 1e-22);
  EXPECT_EQ(beside.y, 0);
  // Outside the domain nothing.
  for (const SphericalCycle& s : {SphericalCycle(1.6, 0), SphericalCycle(0, 3.2), SphericalCycle(0.1, 0.1, vrm::Nan),
                                  SphericalCycle(vrm::Nan, 0)})
    EXPECT_TRUE(NoPointAt((*wagner)(s))) << s.phi << " " << s.lambda;
  // The pole is a line of height 2b sin(psi0/2), sin psi0 = m sin(m2 pi/2).
  const auto& w = AsWagner(wagner);
  const double psi0 = std::asin(w.M() * std::sin(w.M2() * kPi / 2));
  EXPECT_NEAR(At(*wagner, 90, 0).y, 2 * w.B() * std::sin(psi0 / 2), 1e-15);
  EXPECT_GT(At(*wagner, 90, 180).x, 0.1);

  // Mirror symmetry of every row.
  std::vector<ProjectionDescriptorPtr> all;
  Family().GetAllProjectionDescriptors(all);
  for (const auto& d : all) {
    const auto p = OnSphere(*d);
    const Vector2 v = At(*p, 37, 111), west = At(*p, 37, -111), south = At(*p, -37, 111);
    EXPECT_EQ(west.x, -v.x) << d->FullName().c_str();
    EXPECT_EQ(west.y, v.y) << d->FullName().c_str();
    EXPECT_EQ(south.x, v.x) << d->FullName().c_str();
    EXPECT_EQ(south.y, -v.y) << d->FullName().c_str();
  }
}

// ---- Hammer: the outline and the curvatures a document may hold ----

TEST(LenticularTest, HammerOutline) {
  for (double w : {1.0, 0.9999995}) {
    const auto hammer = Hammer(w);
    const auto curves = OutlineCurves(*hammer);
    ASSERT_EQ(curves.size(), 1u) << w;
    for (double t : {0.0, 0.3, 0.75}) {
      const Vector2 v = curves[0]->F(UnitInterval(t));
      EXPECT_NEAR(std::hypot(v.x, v.y), 2, 1e-15) << w << " " << t;
    }
    // Clockwise from (2, 0).
    EXPECT_NEAR(curves[0]->F(UnitInterval(0)).x, 2, 1e-15);
    EXPECT_LT(curves[0]->F(UnitInterval(0.25)).y, -1.9);
  }
  for (double w : {0.999999, 0.5, 0.0}) EXPECT_EQ(ClosedOutlineCurves(*Hammer(w)), 2u) << w;
  // The traced outline of the Briesemeister follows its scales.
  const auto briesemeister = Make("Briesemeister");
  const auto curves = OutlineCurves(*briesemeister);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_NEAR(curves[0]->F(UnitInterval(0.5)).x, -std::sqrt(7.0), 1e-15);
}

TEST(LenticularTest, HammerCurvatureZero) {
  const auto zero = Hammer(0), tiny = Hammer(1e-12);
  for (double lat = -90; lat <= 90; lat += 15)
    for (double lon = -180; lon <= 180; lon += 30) {
      const Vector2 a = At(*zero, lat, lon), b = At(*tiny, lat, lon);
      EXPECT_NEAR(a.x, b.x, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(a.y, b.y, 1e-9) << lat << " " << lon;
      if (std::fabs(lat) == 90) continue;
      const SphericalCycle s = (*zero)(a), t = (*tiny)(b);
      EXPECT_NEAR(s.phi, t.phi, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(s.lambda, t.lambda, 1e-9) << lat << " " << lon;
    }
  // Where 2 z^2 - 1 is not positive the limit has no longitude.
  EXPECT_TRUE(NoLocationAt((*zero)(Vector2(0.5, std::sqrt(2.0)))));
  EXPECT_TRUE(NoLocationAt((*zero)(Vector2(0.5, 1.9))));

  // A stored Hammer with W = 0 reads back and opens as that projection.
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    WithReals("Hammer", {{0, 0}})->PersistTo(os);
  }
  PersistMemIStream is(buffer);
  std::shared_ptr<IPersistable> read(IPersistable::InitializeFrom(is));
  const auto parameters = std::dynamic_pointer_cast<ProjectionParameterArray>(read);
  ASSERT_TRUE(parameters);
  const auto opened = Make("Hammer", parameters);
  EXPECT_EQ(As<HammerEquatorial>(opened).W(), 0);
  EXPECT_NEAR(At(*opened, 0, 180).x, kPi, 1e-15);

  // A curvature that is no number cannot be used.
  for (double w : {vrm::Nan, HUGE_VAL})
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { Hammer(w); }), ProjectionFactoryError::eParameterValue) << w;
}

TEST(LenticularTest, GeneralizedWagnerStretches) {
  const double a = 2.6672334514633254, b = 1.241036383624926;
  const struct { double a, b; } rows[] = {{0, b}, {-1, b}, {vrm::Nan, b}, {a, HUGE_VAL}, {a, -0.0}};
  for (const auto& r : rows)
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { Wagner(r.a, r.b, 0.9, 1, 0.5); }),
              ProjectionFactoryError::eParameterValue)
        << r.a << " " << r.b;
  // The defaults are the Wagner VIII numbers.
  const auto projection = Make("generalized Wagner");
  const auto& defaults = AsWagner(projection);
  EXPECT_EQ(defaults.A(), 2.811481094659256);
  EXPECT_EQ(defaults.B(), 1.3081533333467745);
  EXPECT_EQ(defaults.M(), 0.9211662819778872);
  EXPECT_EQ(defaults.M2(), 0.8855017059025997);
  EXPECT_EQ(defaults.N(), 0.3333333333333333);
}

// ---- presets ----

TEST(LenticularTest, EckertGreifendorffPreset) {
  const ProjectionFactoryPtr f = Named("Eckert-Greifendorff").DefaultAspect();
  EXPECT_EQ(unsigned(f->GetTraits().Bits()), 8u);
  EXPECT_FALSE(f->GetDefaultParameters()->Visible(0));
  EXPECT_TRUE(Named("Hammer").DefaultAspect()->GetDefaultParameters()->Visible(0));
  EXPECT_EQ(As<HammerEquatorial>(Make("Eckert-Greifendorff")).W(), 0.25);
  for (double w : {0.5, 0.2500001, 0.0})
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] {
                Make("Eckert-Greifendorff", WithReals("Eckert-Greifendorff", {{0, w}}));
              }),
              ProjectionFactoryError::eParameterValue)
        << w;
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] {
              Make("Briesemeister", WithReals("Briesemeister", {{0, 0.25}}));
            }),
            ProjectionFactoryError::eParameterValue);
  // Briesemeister's aspect is fixed at 45N 10E.
  const ProjectionFactoryPtr b = Named("Briesemeister").DefaultAspect();
  EXPECT_TRUE(b->GetInvariants().ProhibitsAspectChange());
  EXPECT_TRUE(b->GetInvariants().ProhibitsCentralMeridianChange());
  EXPECT_FALSE(b->GetInvariants().ProhibitsDatumChange());
  EXPECT_NEAR(b->DefaultCenter().Phi(), 45 * kDeg, 1e-15);
  EXPECT_NEAR(b->DefaultCenter().Lambda(), 10 * kDeg, 1e-15);
}

TEST(LenticularTest, WagnerPresets) {
  // Variants turn into the five numbers when the projection is made.
  const struct {
    const char* name;
    uint16_t variant;
    double a, b, m, m2, n, tolerance;
  } rows[] = {
      {"Wagner VIII", 0, 2.8114811, 1.3081533, 0.9211662819778872, 0.8855017059025997, 0.3333333333333333, 5e-8},
      {"Wagner VIII", 3, 1.6114329, 1.0707615, 0.965925826289068, 1, 0.6, 5e-8},
      {"Wagner VII", 0, 2.6672334514633254, 1.241036383624926, 0.906307787036649, 1, 0.3333333333333333, 1e-14},
      {"Wagner VII", 1, 1.38416, 1.28889, 0.803399832520959, 1, 0.6977, 5e-6},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.name << " " << r.variant);
    const auto p = Make(r.name, WithChoice(r.name, 6, r.variant));
    const auto& w = AsWagner(p);
    EXPECT_NEAR(w.A(), r.a, r.tolerance);
    EXPECT_NEAR(w.B(), r.b, r.tolerance);
    EXPECT_EQ(w.M(), r.m);
    EXPECT_EQ(w.M2(), r.m2);
    EXPECT_EQ(w.N(), r.n);
    const auto parameters = p->GetParameters();
    ASSERT_EQ(parameters->size(), 7u);
    for (unsigned short i = 0; i < 7; ++i) EXPECT_TRUE(parameters->Visible(i)) << i;
    EXPECT_EQ(dynamic_cast<const EnumerationParameterValue&>(*(*parameters)[6]).Get(), r.variant);
  }
  // The computed numbers are the ones used, not the stored defaults.
  EXPECT_NE(AsWagner(Make("Wagner VIII")).A(), 2.811481094659256);
  // The preset shows only its Variant.
  for (const auto& d : {DefaultWagnerVIIIParameters(), DefaultWagnerVIIParameters()}) {
    ASSERT_EQ(d->size(), 7u);
    for (unsigned short i = 0; i < 7; ++i) EXPECT_EQ(d->Visible(i), i == 6) << i;
  }

  // A stored array of another shape comes back as the defaults.
  const auto defaults = DefaultWagnerVIIIParameters();
  auto longer = WithChoice("Wagner VIII", 6, 3);
  longer->push_back(std::make_shared<RealParameterValue>(UTF8String("extra"), 1.0), true, true);
  auto mistyped = WithChoice("Wagner VIII", 6, 3);
  (*mistyped)[6] = std::make_shared<RealParameterValue>(UTF8String("Variant"), 3.0);
  for (const auto& stored : {longer, mistyped}) {
    const auto injected = WagnerVIIIParameterInjections()(stored);
    EXPECT_TRUE(*injected == *defaults);
    for (unsigned short i = 0; i < 7; ++i) EXPECT_EQ(injected->Visible(i), i == 6) << i;
    EXPECT_EQ(dynamic_cast<const EnumerationParameterValue&>(*(*injected)[6]).Get(), 0);
    EXPECT_EQ(AsWagner(Named("Wagner VIII").DefaultAspect()->New(Sphere(), kOrigin, kOrigin, stored)).A(),
              2.811481094659256);
  }
  const auto seven = DefaultWagnerVIIParameters();
  auto shorter = std::make_shared<ProjectionParameterArray>();
  for (unsigned short i = 0; i < 6; ++i) shorter->push_back((*seven)[i], true, true);
  EXPECT_TRUE(*WagnerVIIParameterInjections()(shorter) == *seven);
}

// ---- the curvature filters ----

TEST(LenticularTest, CurvatureFilters) {
  const HammerFittingFilter hammer;
  const EckertFittingFilter eckert;
  const struct {
    const RealFilter& filter;
    double value;
    bool ok;
    double corrected;
  } rows[] = {
      {hammer, 0, true, 0},
      {hammer, 1, true, 1},
      {hammer, 0.6, true, 0.6},
      {hammer, -1e-7, false, 0.25},
      {hammer, 1 + 1e-7, false, 0.25},
      {hammer, vrm::Nan, false, 0.25},
      {hammer, 2, false, 0.25},
      {eckert, 0, true, 0},
      {eckert, 0.5, true, 0.5},
      {eckert, 0.5000001, false, 0.25},
      {eckert, 0.8, false, 0.25},
      {eckert, vrm::Nan, false, 0.25},
  };
  for (const auto& r : rows) {
    double out = -7;
    EXPECT_EQ(r.filter.Verify(r.value), r.ok) << r.filter.GetClassID().c_str() << " " << r.value;
    EXPECT_EQ(r.filter.Verify(r.value, &out), r.ok) << r.filter.GetClassID().c_str() << " " << r.value;
    EXPECT_EQ(out, r.corrected) << r.filter.GetClassID().c_str() << " " << r.value;
  }
  const RealFilter &h = hammer, &e = eckert;
  EXPECT_TRUE(h == HammerFittingFilter());
  EXPECT_FALSE(h == e);
  EXPECT_TRUE(h != e);
  EXPECT_FALSE(e == RealFilter());
  EXPECT_TRUE(*eckert.Clone() == e);
  EXPECT_EQ(hammer.GetClassID(), ClassID("HammerFittingFilter"));
  EXPECT_EQ(eckert.GetClassID(), ClassID("EckertFittingFilter"));

  // Each is stored as its class identifier and the version 3.0.0.0; another version is refused.
  for (const char* id : {"HammerFittingFilter", "EckertFittingFilter"}) {
    SCOPED_TRACE(id);
    const std::shared_ptr<RealFilter> filter =
        std::string(id) == "HammerFittingFilter" ? hammer.Clone() : eckert.Clone();
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream os(buffer);
      RealParameterValue(UTF8String("W"), 0.75, filter).PersistTo(os);
      os << ClassID(id) << PersistObjectVersion(0x3000001);
    }
    PersistMemIStream is(buffer);
    std::shared_ptr<IPersistable> read(IPersistable::InitializeFrom(is));
    const auto value = std::dynamic_pointer_cast<RealParameterValue>(read);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Get(), 0.75);
    EXPECT_TRUE(*value->GetFilter() == *filter);
    EXPECT_EQ(MessageOf([&] { delete IPersistable::InitializeFrom(is); }),
              "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.");
  }
}

// ---- the registration table ----

TEST(LenticularTest, Registration) {
  const CatalogueRow rows[] = {
      {std::make_shared<GeneralizedWagnerDescriptor>(), "generalized Wagner", "generalized Wagner", "Wagner", 0, 6},
      {std::make_shared<WinkelTripelDescriptor>(), "Winkel tripel", "Winkel tripel", "", 0, 1},
      {std::make_shared<TriOptimalDescriptor>(), "tri-optimal", "tri-optimal", "", 0, 0},
      {std::make_shared<HammerDescriptor>(), "Hammer", "Hammer", "", 9, 1},
      {std::make_shared<BriesemeisterDescriptor>(), "Briesemeister", "Briesemeister", "", 9, 1},
      {std::make_shared<AitoffWagnerDescriptor>(), "Aitoff-Wagner", "Aitoff-Wagner", "Wagner", 0, 0},
      {std::make_shared<AitoffDescriptor>(), "Aitoff", "Aitoff", "", 0, 0},
  };
  for (const auto& r : rows) ExpectCatalogueEntry(r);

  // Every row, presets included, in registration order; Wagner VIII waited for its base.
  std::vector<ProjectionDescriptorPtr> all;
  Family().GetAllProjectionDescriptors(all);
  std::vector<std::string> names;
  for (const auto& d : all) names.push_back(d->FullName().c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"generalized Wagner", "Winkel tripel", "Wagner VII", "tri-optimal",
                                             "Hammer", "Eckert-Greifendorff", "Briesemeister", "Aitoff-Wagner",
                                             "Aitoff", "Wagner VIII"}));
  for (const auto& [preset, parent, traits] :
       {std::tuple{"Wagner VIII", "generalized Wagner", 0u}, std::tuple{"Wagner VII", "generalized Wagner", 0u},
        std::tuple{"Eckert-Greifendorff", "Hammer", 8u}}) {
    const IProjectionDescriptor& d = Named(preset);
    EXPECT_EQ(d.ParentName(), UTF8String(parent)) << preset;
    EXPECT_EQ(d.GetVersion(), 768) << preset;
    EXPECT_EQ(unsigned(d.DefaultAspect()->GetTraits().Bits()), traits) << preset;
  }
  ExpectFiledAs(Family(), "Wagner VIII", "Wagner VIII", "Wagner VIII", "Wagner");
  ExpectFiledAs(Family(), "Hammer-Wagner", "Wagner VII", "Hammer-Wagner", "Wagner");
  ExpectFiledAs(Family(), "Hammer-Aitoff", "Hammer", "Hammer-Aitoff", "");
  ExpectFiledAs(Family(), "Wagner IX", "Aitoff-Wagner", "Wagner IX", "Wagner");
  ExpectFiledAs(Family(), "Eckert-Greifendorff", "Eckert-Greifendorff", "Eckert-Greifendorff", "");

  // One equatorial aspect each; tri-optimal filed under Miscellaneous; clones map bit for bit.
  for (const auto& d : all) {
    const std::string name = d->FullName().c_str();
    EXPECT_EQ(d->ProjectionClass()->Name(), (name == "tri-optimal" ? NewMiscellaneous() : NewLenticular())->Name())
        << name;
    ASSERT_EQ(d->Aspects()->Count(), 1u) << name;
    EXPECT_EQ(d->DefaultAspect()->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Equatorial) << name;
    const auto p = OnSphere(*d), clone = p->Clone();
    for (double lat = -90; lat <= 90; lat += 30)
      for (double lon = -180; lon <= 180; lon += 45) {
        const Vector2 v = At(*p, lat, lon), w = At(*clone, lat, lon);
        EXPECT_EQ(v.x, w.x) << name << " " << lat << " " << lon;
        EXPECT_EQ(v.y, w.y) << name << " " << lat << " " << lon;
      }
  }
}
