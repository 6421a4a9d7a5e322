// The lenticular family: PROJ's grids, closed-form and numerical inverses, equal
// area, the values at the poles and edges, the Hammer outline and its zero
// curvature, the presets and their stored parameters, the curvature filters and
// their records, the family's registration table; the composite equal-areas (Dravec
// equal-areas, Dravec 1995 against PROJ's chain, Dravec asymmetric), their filters
// and constituents, and the Ginzburg and Gott projections at their known points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "LenticularHomotopies.h"
#include "Lenticulars.h"
#include "MessageOf.h"
#include "PersistIOStream.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "ProjectionSetup.h"

using namespace projection_checks;

namespace {

// Tables and loops here hold degrees. At takes degrees and converts them, while SphericalCycle,
// Spherical and the values that inverses return are in radians, so each direct call multiplies by
// this factor.
constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;

// The registry is a function-local static, built from the makers on the first call and then shared
// by the tests in this program. They only look things up in it, so they can run alone or in any
// order.
ProjectionRegistry& Family() {
  static ProjectionRegistry registry(LenticularMakers());
  return registry;
}

// The result is dereferenced straight away, so the name has to be one the registry knows. The
// reference stays usable because the registry holding the descriptor lives until the program ends.
const IProjectionDescriptor& Named(const char* name) { return *Family().GetProjectionByName(UTF8String(name)); }

// Called with a name alone it passes a null parameter array, and the projection comes out with the
// descriptor's defaults, as Hammer does with W = 0.5. Arrays given here usually come from
// WithReals, WithChoice or Bent.
std::shared_ptr<IProjection> Make(const char* name,
                                  std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  return OnSphere(Named(name), std::move(parameters));
}

// The defaults of `name` with the real parameters at these indices replaced, past their filters
// as a document's values are.
std::shared_ptr<ProjectionParameterArray> WithReals(const char* name,
                                                    std::initializer_list<std::pair<int, double>> values) {
  // The array is cloned before any slot is written, so the descriptor's defaults stay as they were
  // for later tests that use the same registry.
  auto parameters = Named(name).DefaultAspect()->GetDefaultParameters()->Clone();
  for (const auto& [i, v] : values) {
    // The cast is to a reference, so an index that does not name a real parameter throws
    // std::bad_cast and the test fails there. The replacement is built in full from the old title
    // and filter before the assignment lets the old value go, which keeps this reference good
    // while it is read.
    const auto& old = dynamic_cast<const RealParameterValue&>(*(*parameters)[i]);
    (*parameters)[i] = std::make_shared<RealParameterValue>(old.GetTitle(), v, old.GetFilter());
  }
  return parameters;
}

std::shared_ptr<IProjection> Hammer(double w) { return Make("Hammer", WithReals("Hammer", {{0, w}})); }

// The five numbers go into slots 1 to 5. Slot 0 of the six is left at its default, so the indices
// are one higher than the position in this argument list.
std::shared_ptr<IProjection> Wagner(double a, double b, double m, double m2, double n) {
  return Make("generalized Wagner", WithReals("generalized Wagner", {{1, a}, {2, b}, {3, m}, {4, m2}, {5, n}}));
}
// The Wagner VII numbers: m2 = 1 and a b m n = 1.
std::shared_ptr<IProjection> EqualAreaWagner() {
  // Traced: a b = 2.6672335 * 1.2410364 = 3.3101338, times m = 0.9063078 gives 3, and times n =
  // 1/3 gives 1. Changing one of the four without another breaks the equal-area condition.
  return Wagner(2.6672334514633254, 1.241036383624926, 0.906307787036649, 1, 0.3333333333333333);
}

// The defaults of `name` with the enumeration at `index` picking `choice`.
std::shared_ptr<ProjectionParameterArray> WithChoice(const char* name, int index, uint16_t choice) {
  auto parameters = Named(name).DefaultAspect()->GetDefaultParameters()->Clone();
  // The value itself is cloned as well as the array, because Pick changes it in place and the
  // choice must not reach the default the descriptor holds. The index has to name an enumeration:
  // for any other kind the cast yields null.
  auto value = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[index]->Clone());
  value->Pick(choice);
  (*parameters)[index] = value;
  return parameters;
}

// The reference points into the projection, so the caller has to keep the shared pointer alive. A
// projection made inside the same expression lasts only to the end of that statement, which is
// enough for reading one number but not for binding a local reference.
const GeneralizedWagnerEquatorial& AsWagner(const std::shared_ptr<IProjection>& p) {
  return As<GeneralizedWagnerEquatorial>(p);
}

// The step 22.375 is 179 / 8 and exact in binary, so steps taken from -179 land on 0 and on 179
// without rounding. Ending at 179 keeps the comparison off the 180 degree edge, where two map
// points share one meridian.
constexpr ProjGrid kGrid{85, 5, 179, 22.375};
const ProjectionCenter kOrigin = pseudocylindrics::OriginCentre();

}  // namespace

// ---- references ----

TEST(LenticularTest, AgainstProj) {
  // Each row pairs a projection with the PROJ definition that must give the same points on the
  // unit sphere. In the Briesemeister row M is sqrt(7/8) = 0.9354143, which shrinks Hammer's
  // equator end from 2 sqrt 2 to sqrt 7; the value table further down expects that same end.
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
    // The comparisons run inside a helper, so a failure there would not say which row it belongs
    // to; the trace adds the row's name to the message. The other tables use it for the same
    // purpose.
    SCOPED_TRACE(r.what);
    ExpectProjGrid(*r.p, r.proj, r.tolerance, kGrid);
  }
}

// ---- inverses ----

TEST(LenticularTest, HammerInverse) {
  // W = 0 is in the list because the general formulas divide by W, so the limit needs its own path
  // in both directions. W = 1 is the other end of the range the filter accepts.
  for (double w : {0.5, 0.25, 0.8, 1.0, 0.0}) {
    SCOPED_TRACE(w);
    RoundTripGrid(*Hammer(w), 1e-12);
  }
  RoundTripGrid(*Make("Briesemeister"), 1e-12);
  RoundTripGrid(*Make("Eckert-Greifendorff"), 1e-12);

  // Beyond u^2 + v^2 = 1 nothing; inside it but beyond the outline, a longitude beyond pi
  // (the equator ends at x = 2 sqrt 2 for W = 1/2).
  const auto h = Make("Hammer");
  // For W = 1/2 the inverse exists where (x/4)^2 + (y/2)^2 <= 1. The points 4.01 on the x axis and
  // 2.01 on the y axis lie just past the semi-axes, and (3, 1.5) gives 0.5625 + 0.5625 = 1.125.
  // Briesemeister stretches the y semi-axis to 2 / 0.9354 = 2.138, so 2.2 is outside there too.
  EXPECT_TRUE(NoLocationAt((*h)(Vector2(4.01, 0))));
  EXPECT_TRUE(NoLocationAt((*h)(Vector2(0, 2.01))));
  EXPECT_TRUE(NoLocationAt((*h)(Vector2(3, 1.5))));
  EXPECT_TRUE(NoLocationAt((*h)(Vector2(vrm::Nan, 0))));
  // x = 3.5 lies between the outline at 2.828 and the ellipse's end at 4. With z^2 = 1 - (3.5/4)^2
  // = 0.234 the longitude comes to about 4.26, past pi but below the limit pi / W = 2 pi. Callers
  // must therefore check the longitude themselves to know whether a point is on the map.
  const SphericalCycle beyond = (*h)(Vector2(3.5, 0));
  EXPECT_EQ(beyond.phi, 0);
  EXPECT_GT(beyond.lambda, kPi);
  EXPECT_LT(beyond.lambda, 2 * kPi);
  // With W = 1/4 the ellipse reaches x = 8 while the outline's equator ends at 8 sin(pi/8) = 3.06,
  // so -7 is far outside the map and still invertible. The longitude's limit grows to pi / W = 4
  // pi, and the sign follows x.
  const SphericalCycle quarter = (*Hammer(0.25))(Vector2(-7, 0.2));
  EXPECT_LT(quarter.lambda, -kPi);
  EXPECT_GT(quarter.lambda, -4 * kPi);
  // The inverse through the Briesemeister scales.
  EXPECT_TRUE(NoLocationAt((*Make("Briesemeister"))(Vector2(0, 2.2))));
}

TEST(LenticularTest, NumericalInverses) {
  for (const char* name : {"Aitoff", "Aitoff-Wagner", "Winkel tripel", "tri-optimal", "generalized Wagner",
                           "Wagner VIII", "Wagner VII", "Ginzburg 1966", "Ginzburg V", "Ginzburg IV", "Ginzburg BSE",
                           "Gott equal-area elliptical", "Gott-Mugnolo equal-area elliptical"}) {
    SCOPED_TRACE(name);
    // These inverses are found by iteration, so the round trip is held to 1e-9, where the
    // closed-form Hammer inverses are held to 1e-12.
    RoundTripGrid(*Make(name), 1e-9);
  }
  // Choice 1 changes the standard parallel to 40 degrees and with it the equations the iteration
  // solves, so the default passing would not vouch for this one.
  RoundTripGrid(*Make("Winkel tripel", WithChoice("Winkel tripel", 0, 1)), 1e-9);
}

// ---- equal area ----

TEST(LenticularTest, EqualArea) {
  // Area is the ratio of map area to sphere area, so 1 at each point means equal area with the
  // right total size and not just a constant scale. The Hammer rows span the whole range of W,
  // both ends included.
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
    // Steps of 34 from -170 pass through longitude 0, so the grid includes the centre and the
    // axes, where the formulas are likeliest to divide by zero. It stops at 80 degrees of
    // latitude, since the scale is undefined at the poles.
    for (double lat = -80; lat <= 80; lat += 20)
      for (double lon = -170; lon <= 170; lon += 34)
        EXPECT_NEAR(analyzer->Area(Spherical(lat * kDeg, lon * kDeg)), 1, 1e-9) << r.what << " " << lat << " " << lon;
  }
  // Wagner VIII is not equal-area.
  const auto viii = Make("generalized Wagner")->GetAnalyzer();
  // A counter-example showing that the check can fail. Here m2 = 0.8855, and a b m n m2 comes to
  // 1, so the scale is right on the equator and grows as cos(m2 phi) / cos(phi): at 60 degrees
  // that is 0.6 / 0.5 = 1.2. A point on the equator would not tell the two kinds apart.
  EXPECT_GT(std::fabs(viii->Area(Spherical(60 * kDeg, 100 * kDeg)) - 1), 1e-3);
}

// ---- values at the poles, the equator and the centre ----

TEST(LenticularTest, Values) {
  const auto aitoff = Make("Aitoff"), aw = Make("Aitoff-Wagner"), tri = Make("tri-optimal"), hammer = Make("Hammer"),
             briesemeister = Make("Briesemeister"), winkel = Make("Winkel tripel"),
             bartholomew = Make("Winkel tripel", WithChoice("Winkel tripel", 0, 1)),
             wagner = Make("generalized Wagner");
  // Expected values are written as formulas where one exists. Winkel averages Aitoff with the
  // equirectangular projection: at the equator's end (pi + 2) / 2, at the pole's corner (0 + 2) /
  // 2 = 1. With the parallel at 40 degrees the 2 becomes pi cos 40.
  const struct {
    const char* what;
    std::shared_ptr<IProjection> p;
    double phi, lambda;  // degrees
    // A tolerance of 0 is deliberate for the centres: EXPECT_NEAR accepts a difference of exactly
    // 0, so the origin must come out as zero without rounding, though either sign of zero passes.
    // NaN fails at any tolerance.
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
  // The pole of tri-optimal is almost a point: its end at longitude 180 lies only 0.00035 from the
  // axis.
  EXPECT_NEAR(At(*tri, 90, 180).x, 0.00035, 1e-5);

  // Briesemeister's equator end inverts back.
  const SphericalCycle back = (*briesemeister)(Vector2(std::sqrt(7.0), 0));
  EXPECT_NEAR(back.phi, 0, 1e-15);
  EXPECT_NEAR(back.lambda, kPi, 1e-7);

  // Generalized Wagner: beside the centre, where the angle from it rounds to 0, still a point.
  const Vector2 beside = (*wagner)(SphericalCycle(0, 1e-9));
  // At longitude 1e-9 the angle n lambda is 3.3e-10 and its cosine differs from 1 by about 6e-20,
  // which a double cannot hold, so the angle from the centre reads as 0. The forward must then use
  // its limit x = a n lambda, about 9.37e-10, and not divide zero by zero.
  EXPECT_NEAR(beside.x, AsWagner(wagner).A() * AsWagner(wagner).N() * 1e-9, 1e-22);
  EXPECT_EQ(beside.y, 0);
  // Outside the domain nothing.
  for (const SphericalCycle& s : {SphericalCycle(1.6, 0), SphericalCycle(0, 3.2), SphericalCycle(0.1, 0.1, vrm::Nan),
                                  SphericalCycle(vrm::Nan, 0)})
    EXPECT_TRUE(NoPointAt((*wagner)(s))) << s.phi << " " << s.lambda;
  // The pole is a line of height 2b sin(psi0/2), sin psi0 = m sin(m2 pi/2).
  const auto& w = AsWagner(wagner);
  // Traced with the defaults: m2 * 90 = 79.695 degrees has the sine 0.98387, times m = 0.92117
  // gives 0.90631, so psi0 is 65 degrees. The pole then stands at 2 * 1.30815 * sin(32.5 degrees)
  // = 1.4057.
  const double psi0 = std::asin(w.M() * std::sin(w.M2() * kPi / 2));
  EXPECT_NEAR(At(*wagner, 90, 0).y, 2 * w.B() * std::sin(psi0 / 2), 1e-15);
  // A positive x at longitude 180 shows that the pole is drawn as a line; for a pointed pole this
  // would be 0.
  EXPECT_GT(At(*wagner, 90, 180).x, 0.1);

  // Mirror symmetry of every row; Dravec asymmetric and kiss only east to west. The homotopy
  // passes through a numerical inverse: to its accuracy.
  std::vector<ProjectionDescriptorPtr> all;
  // The list comes from the registry and not from names written here, so a newly registered
  // projection is checked for symmetry without touching this test. One that is not symmetric has
  // to be added to the exceptions below.
  Family().GetAllProjectionDescriptors(all);
  for (const auto& d : all) {
    const auto p = OnSphere(*d);
    const std::string name = d->FullName().c_str();
    // With slack 0 the mirrored values must be equal to the last bit, which holds when a
    // projection computes one quadrant and copies the signs, but not when an iteration runs
    // separately on each side.
    const double slack = name == "Dietrich-Hammer homotopy" ? 1e-9 : 0;
    const Vector2 v = At(*p, 37, 111), west = At(*p, 37, -111), south = At(*p, -37, 111);
    EXPECT_NEAR(west.x, -v.x, slack) << name;
    EXPECT_NEAR(west.y, v.y, slack) << name;
    // The check from east to west comes before this line so that it also applies to the two
    // exceptions; only the comparison of north with south is skipped for them.
    if (name == "Dravec asymmetric" || name == "kiss") continue;
    EXPECT_NEAR(south.x, v.x, slack) << name;
    EXPECT_NEAR(south.y, -v.y, slack) << name;
  }
}

// ---- Hammer: the outline and the curvatures a document may hold ----

TEST(LenticularTest, HammerOutline) {
  // At W = 1 Hammer becomes the Lambert azimuthal equal-area projection, which shows the whole
  // globe in a circle of radius 2. A W of 0.9999995 is treated as 1 for the outline, while
  // 0.999999, tested below, still gets two traced meridians; the switch lies between them.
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
    // A quarter of the way along the circle the point must be near (0, -2). The opposite direction
    // would give (0, 2), so this line fixes the orientation that the radius check leaves open.
    EXPECT_LT(curves[0]->F(UnitInterval(0.25)).y, -1.9);
  }
  for (double w : {0.999999, 0.5, 0.0}) EXPECT_EQ(ClosedOutlineCurves(*Hammer(w)), 2u) << w;
  // The traced outline of the Briesemeister follows its scales.
  const auto briesemeister = Make("Briesemeister");
  const auto curves = OutlineCurves(*briesemeister);
  ASSERT_EQ(curves.size(), 2u);
  // The first curve runs along the western edge from pole to pole, so its middle is the equator's
  // western end. Without the Briesemeister scales it would be at -2 sqrt 2 = -2.828 and not
  // -2.646.
  EXPECT_NEAR(curves[0]->F(UnitInterval(0.5)).x, -std::sqrt(7.0), 1e-15);
}

TEST(LenticularTest, HammerCurvatureZero) {
  // W = 1e-12 goes through the general formulas and serves as the reference for the separate case
  // W = 0. Agreement within 1e-9 shows that the limit joins on without a jump.
  const auto zero = Hammer(0), tiny = Hammer(1e-12);
  for (double lat = -90; lat <= 90; lat += 15)
    for (double lon = -180; lon <= 180; lon += 30) {
      const Vector2 a = At(*zero, lat, lon), b = At(*tiny, lat, lon);
      EXPECT_NEAR(a.x, b.x, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(a.y, b.y, 1e-9) << lat << " " << lon;
      // At a pole all longitudes fall on one map point, so the longitude cannot be recovered and
      // the inverses are not compared. The exact comparison with 90 is sound because steps of 15
      // are whole numbers.
      if (std::fabs(lat) == 90) continue;
      const SphericalCycle s = (*zero)(a), t = (*tiny)(b);
      EXPECT_NEAR(s.phi, t.phi, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(s.lambda, t.lambda, 1e-9) << lat << " " << lon;
    }
  // Where 2 z^2 - 1 is not positive the limit has no longitude.
  EXPECT_TRUE(NoLocationAt((*zero)(Vector2(0.5, std::sqrt(2.0)))));
  // With W = 0 the x term drops out and z^2 = 1 - y^2 / 4. For y = 1.9 that is 0.0975, so 2 z^2 -
  // 1 = -0.805; for y = sqrt 2 just above it is 0 up to rounding, the boundary itself.
  EXPECT_TRUE(NoLocationAt((*zero)(Vector2(0.5, 1.9))));

  // A stored Hammer with W = 0 reads back and opens as that projection.
  PersistMemIOBuffer buffer;
  {
    // The writing stream lives in its own block, so it is gone before the reading stream opens the
    // same buffer. The other storage tests here keep that order too.
    PersistMemOStream os(buffer);
    WithReals("Hammer", {{0, 0}})->PersistTo(os);
  }
  PersistMemIStream is(buffer);
  // InitializeFrom returns a new object through a raw pointer that the caller owns, so it goes
  // into a shared pointer at once. It creates whatever class the record names, and the cast after
  // it checks that this was a parameter array.
  std::shared_ptr<IPersistable> read(IPersistable::InitializeFrom(is));
  const auto parameters = std::dynamic_pointer_cast<ProjectionParameterArray>(read);
  ASSERT_TRUE(parameters);
  const auto opened = Make("Hammer", parameters);
  EXPECT_EQ(As<HammerEquatorial>(opened).W(), 0);
  // On the equator the W = 0 projection has x = lambda, so 180 degrees lands on pi. The default W
  // = 0.5 would give 2.828, so this value also shows that the stored W was used.
  EXPECT_NEAR(At(*opened, 0, 180).x, kPi, 1e-15);

  // A curvature that is no number cannot be used.
  for (double w : {vrm::Nan, HUGE_VAL})
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { Hammer(w); }), ProjectionFactoryError::eParameterValue) << w;
}

TEST(LenticularTest, GeneralizedWagnerStretches) {
  const double a = 2.6672334514633254, b = 1.241036383624926;
  // Each row spoils one of the two stretches and leaves the other good, so the error can only come
  // from the spoiled one. Negative zero is listed because it equals zero although its sign bit
  // differs.
  const struct { double a, b; } rows[] = {{0, b}, {-1, b}, {vrm::Nan, b}, {a, HUGE_VAL}, {a, -0.0}};
  for (const auto& r : rows)
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { Wagner(r.a, r.b, 0.9, 1, 0.5); }),
              ProjectionFactoryError::eParameterValue)
        << r.a << " " << r.b;
  // The defaults are the Wagner VIII numbers.
  const auto projection = Make("generalized Wagner");
  const auto& defaults = AsWagner(projection);
  // The five numbers are compared exactly, since the general projection takes its stored defaults
  // as they are. The Wagner VIII preset computes its own a and b and agrees with these only to
  // rounding.
  EXPECT_EQ(defaults.A(), 2.811481094659256);
  EXPECT_EQ(defaults.B(), 1.3081533333467745);
  EXPECT_EQ(defaults.M(), 0.9211662819778872);
  EXPECT_EQ(defaults.M2(), 0.8855017059025997);
  EXPECT_EQ(defaults.N(), 0.3333333333333333);
}

// ---- presets ----

TEST(LenticularTest, EckertGreifendorffPreset) {
  // The preset is the Hammer class with W fixed: the parameter is still in its array but hidden,
  // so a stored document carries it while a user is not offered it.
  const ProjectionFactoryPtr f = Named("Eckert-Greifendorff").DefaultAspect();
  EXPECT_EQ(unsigned(f->GetTraits().Bits()), 8u);
  EXPECT_FALSE(f->GetDefaultParameters()->Visible(0));
  EXPECT_TRUE(Named("Hammer").DefaultAspect()->GetDefaultParameters()->Visible(0));
  EXPECT_EQ(As<HammerEquatorial>(Make("Eckert-Greifendorff")).W(), 0.25);
  // The fixed W has to be 0.25 itself. 0.5 and 0 are good curvatures for Hammer, and 0.2500001
  // shows that a value close by is refused and not rounded to the preset's.
  for (double w : {0.5, 0.2500001, 0.0})
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] {
                Make("Eckert-Greifendorff", WithReals("Eckert-Greifendorff", {{0, w}}));
              }),
              ProjectionFactoryError::eParameterValue)
        << w;
  // Briesemeister fixes W at 0.5 in the same way, so even Eckert-Greifendorff's 0.25 is refused.
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] {
              Make("Briesemeister", WithReals("Briesemeister", {{0, 0.25}}));
            }),
            ProjectionFactoryError::eParameterValue);
  // Briesemeister's aspect is fixed at 45N 10E.
  const ProjectionFactoryPtr b = Named("Briesemeister").DefaultAspect();
  // The aspect and the central meridian are locked because this projection is defined about one
  // fixed centre, but the datum may still be changed.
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
    // The tolerance applies to a and b alone, which are computed; m, m2 and n are compared
    // exactly. In the rows with m2 = 1 the product a b m n must be 1: for Wagner VIII variant 3,
    // 1.6114329 * 1.0707615 * 0.9659258 * 0.6 = 1.
    double a, b, m, m2, n, tolerance;
  } rows[] = {
      {"Wagner VIII", 0, 2.8114811, 1.3081533, 0.9211662819778872, 0.8855017059025997, 0.3333333333333333, 5e-8},
      {"Wagner VIII", 3, 1.6114329, 1.0707615, 0.965925826289068, 1, 0.6, 5e-8},
      {"Wagner VII", 0, 2.6672334514633254, 1.241036383624926, 0.906307787036649, 1, 0.3333333333333333, 1e-14},
      {"Wagner VII", 1, 1.38416, 1.28889, 0.803399832520959, 1, 0.6977, 5e-6},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.name << " " << r.variant);
    // Index 6 is the Variant, placed after the six parameters of the general projection. The first
    // six slots hold defaults here, and the results must follow the variant and not those slots.
    const auto p = Make(r.name, WithChoice(r.name, 6, r.variant));
    const auto& w = AsWagner(p);
    EXPECT_NEAR(w.A(), r.a, r.tolerance);
    EXPECT_NEAR(w.B(), r.b, r.tolerance);
    EXPECT_EQ(w.M(), r.m);
    EXPECT_EQ(w.M2(), r.m2);
    EXPECT_EQ(w.N(), r.n);
    const auto parameters = p->GetParameters();
    ASSERT_EQ(parameters->size(), 7u);
    // The finished projection shows all seven parameters, although the preset it was made from
    // shows only the last one.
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
  // Both spoiled arrays start from variant 3 and not from the default 0. If the injection kept
  // part of a badly shaped array the choice would read 3, so the 0 expected below shows a full
  // replacement.
  auto longer = WithChoice("Wagner VIII", 6, 3);
  longer->push_back(std::make_shared<RealParameterValue>(UTF8String("extra"), 1.0), true, true);
  auto mistyped = WithChoice("Wagner VIII", 6, 3);
  (*mistyped)[6] = std::make_shared<RealParameterValue>(UTF8String("Variant"), 3.0);
  for (const auto& stored : {longer, mistyped}) {
    // The injection is the function that turns a stored array into one the preset accepts. For
    // these shapes the result must match the defaults in its values and also in which parameters
    // are visible, since equality alone is not relied on for the latter.
    const auto injected = WagnerVIIIParameterInjections()(stored);
    EXPECT_TRUE(*injected == *defaults);
    for (unsigned short i = 0; i < 7; ++i) EXPECT_EQ(injected->Visible(i), i == 6) << i;
    EXPECT_EQ(dynamic_cast<const EnumerationParameterValue&>(*(*injected)[6]).Get(), 0);
    // The same replacement is checked through the factory, which must not throw on such an array.
    // Here a is the stored default to the last bit, unlike the a of a preset made the usual way,
    // which is computed from the variant.
    EXPECT_EQ(AsWagner(Named("Wagner VIII").DefaultAspect()->New(Sphere(), kOrigin, kOrigin, stored)).A(),
              2.811481094659256);
  }
  const auto seven = DefaultWagnerVIIParameters();
  auto shorter = std::make_shared<ProjectionParameterArray>();
  // Leaving out the seventh value gives the array without its Variant. It is too short by one,
  // where the arrays above are too long or wrongly typed, and it is replaced in the same way.
  for (unsigned short i = 0; i < 6; ++i) shorter->push_back((*seven)[i], true, true);
  EXPECT_TRUE(*WagnerVIIParameterInjections()(shorter) == *seven);
}

// ---- the curvature filters ----

TEST(LenticularTest, CurvatureFilters) {
  const HammerFittingFilter hammer;
  const EckertFittingFilter eckert;
  const struct {
    // The row holds a reference to the filter, not a copy, so the filters must be declared before
    // the table and outlive it. Copying into a RealFilter member would slice off the derived class
    // and its own Verify.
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
    // The output starts at -7, which no row expects, so a Verify that forgets to write it is
    // caught. It must be written on success too: an accepted value comes back unchanged and a
    // refused one, NaN included, becomes 0.25.
    double out = -7;
    EXPECT_EQ(r.filter.Verify(r.value), r.ok) << r.filter.GetClassID().c_str() << " " << r.value;
    EXPECT_EQ(r.filter.Verify(r.value, &out), r.ok) << r.filter.GetClassID().c_str() << " " << r.value;
    EXPECT_EQ(out, r.corrected) << r.filter.GetClassID().c_str() << " " << r.value;
  }
  // Comparing through references to the base class shows that equality looks at the dynamic type:
  // the two filters differ from each other and from a plain RealFilter, though all are seen as the
  // same static type.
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
      // A hand-made record follows the good one in the same buffer, with the version word
      // 0x3000001, which reads as 3.0.0.1. Both are read later from one stream, so the good value
      // has to be read first to bring the stream to this one.
      os << ClassID(id) << PersistObjectVersion(0x3000001);
    }
    PersistMemIStream is(buffer);
    std::shared_ptr<IPersistable> read(IPersistable::InitializeFrom(is));
    const auto value = std::dynamic_pointer_cast<RealParameterValue>(read);
    ASSERT_TRUE(value);
    // 0.75 is above the Eckert filter's limit of 0.5 and still comes back unchanged, so reading a
    // stored value does not run the filter over it.
    EXPECT_EQ(value->Get(), 0.75);
    EXPECT_TRUE(*value->GetFilter() == *filter);
    // The read is expected to throw. The delete only matters if it does not: then the object
    // returned is freed and the failure shows as a wrong message and not also as a leak.
    EXPECT_EQ(MessageOf([&] { delete IPersistable::InitializeFrom(is); }),
              "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.");
  }
}

// ---- the registration table ----

TEST(LenticularTest, Registration) {
  // Each row gives a descriptor, its full name, its menu name and its submenu, then two numbers,
  // of which the last is how many parameters it has. An empty submenu means the projection stands
  // directly in the family's list.
  const CatalogueRow rows[] = {
      {std::make_shared<GeneralizedWagnerDescriptor>(), "generalized Wagner", "generalized Wagner", "Wagner", 0, 6},
      {std::make_shared<WinkelTripelDescriptor>(), "Winkel tripel", "Winkel tripel", "", 0, 1},
      {std::make_shared<TriOptimalDescriptor>(), "tri-optimal", "tri-optimal", "", 0, 0},
      {std::make_shared<HammerDescriptor>(), "Hammer", "Hammer", "", 9, 1},
      {std::make_shared<BriesemeisterDescriptor>(), "Briesemeister", "Briesemeister", "", 9, 1},
      {std::make_shared<AitoffWagnerDescriptor>(), "Aitoff-Wagner", "Aitoff-Wagner", "Wagner", 0, 0},
      {std::make_shared<AitoffDescriptor>(), "Aitoff", "Aitoff", "", 0, 0},
      {std::make_shared<Ginzburg1966Descriptor>(), "Ginzburg 1966", "Ginzburg 1966", "Ginzburg", 0, 0},
      {std::make_shared<GinzburgVDescriptor>(), "Ginzburg V", "Ginzburg V", "Ginzburg", 0, 0},
      {std::make_shared<GinzburgIVDescriptor>(), "Ginzburg IV", "Ginzburg IV", "Ginzburg", 0, 0},
      {std::make_shared<GinzburgBSEDescriptor>(), "Ginzburg BSE", "Ginzburg BSE", "Ginzburg", 0, 0},
      {std::make_shared<DravecAsymmetricDescriptor>(), "Dravec asymmetric", "Dravec asymmetric", "", 9, 1},
      {std::make_shared<DravecDescriptor>(), "Dravec 1995", "Dravec 1995", "", 9, 1},
      {std::make_shared<GottMugnoloEllipticalDescriptor>(), "Gott-Mugnolo equal-area elliptical",
       "Gott-Mugnolo elliptical", "", 8, 0},
      {std::make_shared<GottEllipticalDescriptor>(), "Gott equal-area elliptical", "Gott elliptical", "", 8, 0},
      {std::make_shared<DietrichHammerDescriptor>(), "Dietrich-Hammer homotopy", "Dietrich-Hammer homotopy", "", 8, 3},
      {std::make_shared<KissDescriptor>(), "kiss", "kiss", "", 8, 1},
      {std::make_shared<HamusoidalDescriptor>(), "hamusoidal", "hamusoidal", "", 8, 2},
      {std::make_shared<DietrichKitadaDescriptor>(), "Dietrich-Kitada", "Dietrich-Kitada", "", 8, 0},
  };
  for (const auto& r : rows) ExpectCatalogueEntry(r);
  // The Dravec equal-areas: "Interrupt?" and the curvature, after W for Dravec-Hammer.
  const struct {
    // The table stores the functions and calls them in the loop, so each descriptor is made only
    // when its row is reached. The degrees in the titles are the curvature bounds, which also
    // stand in the member table further down; a changed bound has to be changed in both.
    ProjectionDescriptorPtr (*make)();
    const char *full, *menu, *title;
  } members[] = {
      {GetDravecSnyderFlat, "Dravec-Snyder flat-pole", "Snyder flat-pole", "Curvature, 33°S <= µ <= 39°N"},
      {GetDravecSnyderPointed, "Dravec-Snyder pointed-pole", "Snyder pointed-pole", "Curvature, 35°S <= µ <= 90°N"},
      {GetDravecSinusoidal, "Dravec-sinusoidal", "sinusoidal", "Curvature, 26°S <= µ <= 36°N"},
      {GetDravecKavrayskiy, "Dravec-Kavrayskiy V", "Kavrayskiy V", "Curvature, 29°S <= µ <= 44°N"},
      {GetDravecHammer, "Dravec-Hammer", "Hammer", "Curvature, 29°S <= µ <= 42°N"},
      {GetDravecMollweide, "Dravec-Mollweide", "Mollweide", "Curvature, 29°S <= µ <= 43°N"},
  };
  for (const auto& m : members) {
    const bool hammer = std::string(m.full) == "Dravec-Hammer";
    const ProjectionFactoryPtr f =
        ExpectCatalogueEntry(*m.make(), m.full, m.menu, "Dravec equal-areas", 8, hammer ? 3 : 2);
    ASSERT_TRUE(f) << m.full;
    const auto& parameters = *f->GetDefaultParameters();
    // Counting from the end works for both lengths: the choice is second to last and the curvature
    // last, and Dravec-Hammer's W comes before them. For it the index is 3 - 2 = 1, for the other
    // members 2 - 2 = 0.
    const auto& interrupt = dynamic_cast<const EnumerationParameterValue&>(*parameters[parameters.size() - 2]);
    EXPECT_EQ(interrupt.GetTitle(), UTF8String("Interrupt?")) << m.full;
    EXPECT_EQ(interrupt.Count(), 2) << m.full;
    EXPECT_EQ(interrupt.GetChoiceName(1), UTF8String("Yes")) << m.full;
    EXPECT_EQ(interrupt.Get(), 0) << m.full;
    EXPECT_EQ(parameters.back()->GetTitle(), UTF8String(m.title)) << m.full;
    if (hammer) {
      EXPECT_EQ(parameters[0]->GetTitle(), UTF8String("Parallel curvature 0 << W ≤ 0.5"));
      // W is limited by the Eckert filter, whose upper end 0.5 agrees with the title, and not by
      // Hammer's wider filter, which runs up to 1.
      EXPECT_TRUE(*dynamic_cast<const RealParameterValue&>(*parameters[0]).GetFilter() == EckertFittingFilter());
    }
  }
  // The Dravec rows are centred at 11 degrees east.
  for (const char* name : {"Dravec-Mollweide", "Dravec-sinusoidal", "Dravec 1995", "Dravec asymmetric"}) {
    const ProjectionCenter centre = Named(name).DefaultAspect()->DefaultCenter();
    EXPECT_EQ(centre.Phi(), 0) << name;
    EXPECT_NEAR(centre.Lambda(), 11 * kDeg, 1e-16) << name;
  }

  // Every row, presets included, in registration order; Wagner VIII waited for its base.
  std::vector<ProjectionDescriptorPtr> all;
  Family().GetAllProjectionDescriptors(all);
  std::vector<std::string> names;
  for (const auto& d : all) names.push_back(d->FullName().c_str());
  // A new projection changes both this count and the ordered list below. The order follows the
  // makers, except that a preset listed ahead of its parent is held back until the parent is
  // registered, which puts Wagner VIII last.
  EXPECT_EQ(LenticularMakers().size(), 28u);
  EXPECT_EQ(names, (std::vector<std::string>{"Dietrich-Hammer homotopy",
                                             "kiss",
                                             "hamusoidal",
                                             "generalized Wagner",
                                             "Ginzburg 1966",
                                             "Ginzburg V",
                                             "Ginzburg IV",
                                             "Ginzburg BSE",
                                             "Dravec asymmetric",
                                             "Gott-Mugnolo equal-area elliptical",
                                             "Gott equal-area elliptical",
                                             "Dravec-Snyder flat-pole",
                                             "Dravec-Snyder pointed-pole",
                                             "Dravec-sinusoidal",
                                             "Dravec-Kavrayskiy V",
                                             "Dravec-Hammer",
                                             "Dravec-Mollweide",
                                             "Winkel tripel",
                                             "Wagner VII",
                                             "tri-optimal",
                                             "Dravec 1995",
                                             "Hammer",
                                             "Eckert-Greifendorff",
                                             "Dietrich-Kitada",
                                             "Briesemeister",
                                             "Aitoff-Wagner",
                                             "Aitoff",
                                             "Wagner VIII"}));
  for (const auto& [preset, parent, traits] :
       {std::tuple{"Wagner VIII", "generalized Wagner", 0u}, std::tuple{"Wagner VII", "generalized Wagner", 0u},
        std::tuple{"Eckert-Greifendorff", "Hammer", 8u}}) {
    const IProjectionDescriptor& d = Named(preset);
    EXPECT_EQ(d.ParentName(), UTF8String(parent)) << preset;
    // A preset keeps its parent's name and a version of its own; 768 is 0x300.
    EXPECT_EQ(d.GetVersion(), 768) << preset;
    EXPECT_EQ(unsigned(d.DefaultAspect()->GetTraits().Bits()), traits) << preset;
  }
  ExpectFiledAs(Family(), "Wagner VIII", "Wagner VIII", "Wagner VIII", "Wagner");
  // The arguments after the registry are the name looked up, the full name it leads to, the name
  // shown in the menu and the submenu. An alias finds the main projection but is shown under its
  // own name, so looking up Hammer-Wagner yields Wagner VII and is listed as Hammer-Wagner.
  ExpectFiledAs(Family(), "Hammer-Wagner", "Wagner VII", "Hammer-Wagner", "Wagner");
  ExpectFiledAs(Family(), "Hammer-Aitoff", "Hammer", "Hammer-Aitoff", "");
  ExpectFiledAs(Family(), "Wagner IX", "Aitoff-Wagner", "Wagner IX", "Wagner");
  ExpectFiledAs(Family(), "Eckert-Greifendorff", "Eckert-Greifendorff", "Eckert-Greifendorff", "");
  ExpectFiledAs(Family(), "Ginzburg VI", "Ginzburg BSE", "Ginzburg VI", "Ginzburg");
  ExpectFiledAs(Family(), "Dravec", "Dravec 1995", "Dravec", "");
  ExpectFiledAs(Family(), "cartouche", "Dravec-sinusoidal", "cartouche", "Dravec equal-areas");
  ExpectFiledAs(Family(), "Dravec-Snyder flat-pole", "Dravec-Snyder flat-pole", "Snyder flat-pole",
                "Dravec equal-areas");
  // Stored maps may carry the Gott projections' older names.
  for (const auto& [old, current] : {std::pair{"Gott elliptical equal-area", "Gott equal-area elliptical"},
                                     std::pair{"Gott-Mugnolo elliptical equal-area",
                                               "Gott-Mugnolo equal-area elliptical"}}) {
    UTF8String name(old);
    // The name is corrected in place before the lookup. The older names are not registered as
    // aliases in the checks above, so code that opens stored maps has to make this call first.
    CorrectProjectionName(name);
    EXPECT_EQ(Named(name.c_str()).FullName(), UTF8String(current)) << old;
  }

  // One equatorial aspect each; tri-optimal filed under Miscellaneous; clones map bit for bit.
  for (const auto& d : all) {
    const std::string name = d->FullName().c_str();
    EXPECT_EQ(d->ProjectionClass()->Name(), (name == "tri-optimal" ? NewMiscellaneous() : NewLenticular())->Name())
        << name;
    ASSERT_EQ(d->Aspects()->Count(), 1u) << name;
    EXPECT_EQ(d->DefaultAspect()->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Equatorial) << name;
    // The clone is compared for exact equality on a grid that includes the poles and both edges.
    // As NaN is not equal to itself, this also requires each projection to give a number at all of
    // these points.
    const auto p = OnSphere(*d), clone = p->Clone();
    for (double lat = -90; lat <= 90; lat += 30)
      for (double lon = -180; lon <= 180; lon += 45) {
        const Vector2 v = At(*p, lat, lon), w = At(*clone, lat, lon);
        EXPECT_EQ(v.x, w.x) << name << " " << lat << " " << lon;
        EXPECT_EQ(v.y, w.y) << name << " " << lat << " " << lon;
      }
  }
}

// ---- the composite equal-area projections, the Ginzburg and Gott projections ----

namespace {

// The defaults of a Dravec equal-area with "Interrupt?" and the curvature (degrees) set, past
// the curvature's filter as a document's value is.
std::shared_ptr<ProjectionParameterArray> Bent(const char* name, double mu, bool interrupted,
                                               std::shared_ptr<DegreesFilter> filter = nullptr) {
  // The choice is addressed from the end, so the same helper serves the members with two
  // parameters and Dravec-Hammer with three. WithChoice has already cloned the defaults, and the
  // curvature can be replaced in that copy.
  auto parameters = WithChoice(name, int(Named(name).DefaultAspect()->GetDefaultParameters()->size()) - 2,
                               interrupted ? 1 : 0);
  // This is a reference to the slot in the array, so assigning to it replaces the stored value.
  // The new value is finished before the old one is released, which keeps the title and filter
  // readable until then.
  auto& last = parameters->back();
  const auto& old = dynamic_cast<const LatitudeParameterValue&>(*last);
  // A null filter argument keeps the parameter's own. Passing another one shows how the projection
  // treats a curvature when that filter, and not the member's bounds, decides the correction.
  last = std::make_shared<LatitudeParameterValue>(old.GetTitle(), vrm::Degrees(mu), filter ? filter : old.GetFilter());
  return parameters;
}

std::shared_ptr<IProjection> Dravec(const char* name, double mu, bool interrupted) {
  return Make(name, Bent(name, mu, interrupted));
}

// The six members with their curvature's bounds and default (degrees).
const struct Member {
  const char* name;
  double minimum, maximum, fallback;
  bool flatPole;
} kMembers[] = {
    {"Dravec-Snyder flat-pole", -33, 39, 20, true},    {"Dravec-Snyder pointed-pole", -35, 90, 22, false},
    {"Dravec-sinusoidal", -26, 36, 25.73775, false},  {"Dravec-Kavrayskiy V", -29, 44, 16.45, true},
    {"Dravec-Hammer", -29, 42, 15, false},            {"Dravec-Mollweide", -29, 43, 16, true},
};

const DravecBase& AsDravec(const std::shared_ptr<IProjection>& p) { return As<DravecBase>(p); }

// The latitudes -85, -75 ... 85 and longitudes -179 ... 179 (degrees): the grid of the area
// checks, off the equator, where the bent members' meridians turn.
template <class F>
void OverAreaGrid(F&& f) {
  // Steps of 10 from -85 pass from -5 to 5 and so miss latitude 0. A derivative taken across the
  // equator of a bent member would mix the two sides of a kink.
  for (double lat = -85; lat <= 85; lat += 10)
    for (double lon = -179; lon <= 179; lon += 179 / 8.0) f(lat * kDeg, lon * kDeg);
}

// One PROJ operation run forward or inverse on radians.
class ProjStep {
 public:
  // The context is created first because the operation needs it; members are initialised in the
  // order they are declared, so fContext must stay declared before fOp. Logging is switched off so
  // that PROJ does not print errors for points it refuses.
  explicit ProjStep(const char* definition) : fContext(proj_context_create()), fOp(proj_create(fContext, definition)) {
    proj_log_level(fContext, PJ_LOG_NONE);
  }
  // The reverse order of construction: the operation belongs to the context and has to go before
  // it.
  ~ProjStep() {
    proj_destroy(fOp);
    proj_context_destroy(fContext);
  }
  // The class owns two raw PROJ handles, so a copy would destroy both a second time. Deleting the
  // copy operations makes that a compile error.
  ProjStep(const ProjStep&) = delete;
  ProjStep& operator=(const ProjStep&) = delete;
  Vector2 Forward(double phi, double lambda) const {
    // PROJ takes longitude before latitude, the opposite of this method's arguments, and radians
    // for these definitions.
    const PJ_COORD c = proj_trans(fOp, PJ_FWD, proj_coord(lambda, phi, 0, 0));
    return Vector2(c.xy.x, c.xy.y);
  }
  // (latitude, longitude)
  Vector2 Inverse(double x, double y) const {
    const PJ_COORD c = proj_trans(fOp, PJ_INV, proj_coord(x, y, 0, 0));
    return Vector2(c.lp.phi, c.lp.lam);
  }

 private:
  PJ_CONTEXT* fContext;
  PJ* fOp;
};

// Dravec 1995 composed of PROJ's eck4, the moll inverse and hammer at the factor gamma.
Vector2 ProjDravec1995(double phi, double lambda, double gamma) {
  // The three operations are created once and reused for all grid points. The +over option keeps
  // longitudes past 180 degrees unwrapped: for gamma 1.35 the equator's end 2.653 becomes 1.791,
  // Mollweide reads that as 1.989 radians, and doubled it is 3.98, beyond pi.
  static const ProjStep eck4("+proj=eck4 +R=1"), moll("+proj=moll +R=1 +over"), hammer("+proj=hammer +R=1 +over");
  const Vector2 e = eck4.Forward(phi, lambda);
  // The scales gamma / 2 and 1 / gamma halve the area, and the doubled longitude in the next step
  // brings it back; the last line's 1 / gamma and gamma cancel. The chain is therefore equal-area
  // for any gamma other than zero.
  const Vector2 m = moll.Inverse(e.x * gamma / 2, e.y / gamma);
  // Inverse returns latitude in x and longitude in y, so m.y is the longitude being doubled.
  const Vector2 h = hammer.Forward(m.x, 2 * m.y);
  return Vector2(h.x / gamma, h.y * gamma);
}

}  // namespace

TEST(LenticularTest, CompositesAreEqualArea) {
  std::vector<std::pair<std::string, std::shared_ptr<IProjection>>> rows;
  // Each member is tried at its default and at both curvature bounds, uncut and interrupted, which
  // makes 6 * 3 * 2 = 36 rows. The bounds matter most, since bending is strongest there.
  for (const Member& m : kMembers)
    for (double mu : {m.fallback, m.minimum, m.maximum})
      for (bool interrupted : {false, true})
        rows.emplace_back(std::string(m.name) + " " + std::to_string(mu) + (interrupted ? " interrupted" : ""),
                          Dravec(m.name, mu, interrupted));
  for (bool interrupted : {false, true}) {
    // Bent sets only the last two parameters. W sits in slot 0 and is taken from a second array
    // made for the purpose, so both changes end up in one array.
    auto quarter = Bent("Dravec-Hammer", 15, interrupted);
    (*quarter)[0] = (*WithReals("Dravec-Hammer", {{0, 0.25}}))[0];
    rows.emplace_back(interrupted ? "Dravec-Hammer W 0.25 interrupted" : "Dravec-Hammer W 0.25",
                      Make("Dravec-Hammer", quarter));
  }
  for (double gamma : {0.963, 1.35, 2.0})
    rows.emplace_back("Dravec 1995 " + std::to_string(gamma),
                      Make("Dravec 1995", WithReals("Dravec 1995", {{0, gamma}})));
  for (double gamma : {1.62, 1.1})
    rows.emplace_back("Dravec asymmetric " + std::to_string(gamma),
                      Make("Dravec asymmetric", WithReals("Dravec asymmetric", {{0, gamma}})));
  rows.emplace_back("Gott", Make("Gott equal-area elliptical"));
  rows.emplace_back("Gott-Mugnolo", Make("Gott-Mugnolo equal-area elliptical"));

  // The south of Dravec asymmetric keeps the areas of McBryde-Thomas II, whose rounded
  // constants make its area scale 1 + 3.8e-7.
  const double southern = Registered("McBryde-Thomas II")->GetAnalyzer()->Area(Spherical(-0.5, 1));
  EXPECT_NEAR(southern, 1, 4e-7);
  for (const auto& [what, p] : rows) {
    const auto analyzer = p->GetAnalyzer();
    const DravecBase* member = dynamic_cast<const DravecBase*>(p.get());
    // Only the members of the Dravec equal-area group have a base to compare with. For the other
    // rows this stays null and the check of the determinants is skipped.
    const auto base = member ? member->Base()->GetAnalyzer() : nullptr;
    const bool asymmetric = dynamic_cast<const DravecAsymmetric*>(p.get()) != nullptr;
    OverAreaGrid([&](double phi, double lambda) {
      const Spherical s(phi, lambda);
      EXPECT_NEAR(analyzer->Area(s), asymmetric && phi < 0 ? southern : 1, 1e-9)
          << what << " " << phi / kDeg << " " << lambda / kDeg;
      // This leaves the callback for one grid point only; the grid goes on with the next.
      if (!base) return;
      // Each step keeps the base's Jacobian determinant at (|phi|, |lambda|).
      double a, b, c, d, ba, bb, bc, bd;
      analyzer->Partials(s, a, b, c, d);
      base->Partials(Spherical(std::fabs(phi), std::fabs(lambda)), ba, bb, bc, bd);
      // The members compute one quadrant and mirror it, and a mirror image turns the sign of the
      // determinant, so absolute values are compared. An equal determinant is a stricter statement
      // about bending than an area scale of 1: it holds even if the base's own scale is slightly
      // off.
      EXPECT_NEAR(std::fabs(a * d - b * c), std::fabs(ba * bd - bb * bc), 1e-9) << what << " " << phi << " " << lambda;
    });
  }
}

// ---- the Dravec equal-areas ----

TEST(LenticularTest, DravecEqualAreaGeometry) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    const auto straight = Make(m.name), interrupted = Dravec(m.name, m.fallback, true);
    const DravecBase& s = AsDravec(straight);
    EXPECT_NEAR(s.Mu(), m.fallback * kDeg, 1e-16);
    EXPECT_FALSE(s.Interrupted());
    EXPECT_TRUE(AsDravec(interrupted).Interrupted());
    const double d = s.D(), t = s.T();
    // For a curvature of 20 degrees: mu = 0.349066 and cot mu = 2.747477, so d = 3.096543. It is
    // the distance along the axis that sets the radius of the bent parallels, and it grows without
    // limit as mu goes to 0.
    EXPECT_NEAR(d, s.Mu() + 1 / std::tan(s.Mu()), 1e-14);
    // The equator: straight where cos theta0 >= 0; interrupted, bent and mirrored by the
    // sign of a zero latitude.
    for (double lon : {0.0, 30.0, 90.0, 150.0, 180.0}) {
      // theta0 is the angle that the base's x on the equator takes up on an arc of radius d. Up to
      // a right angle the uncut equator stays at y = 0; past it cos theta0 is negative and y
      // becomes 2 d |cos theta0| / t.
      const double theta0 = (*s.Base())(SphericalCycle(0, lon * kDeg)).x / d;
      // Latitude -0.0 stands for the southern side of the cut. Converting it to radians keeps the
      // sign bit, which is all that separates the two images of the equator, so code between here
      // and the projection must not replace it with plain 0.
      const Vector2 v = At(*straight, 0, lon), north = At(*interrupted, 0, lon), south = At(*interrupted, -0.0, lon);
      EXPECT_NEAR(v.x, t * d * std::sin(theta0), 1e-14) << lon;
      EXPECT_NEAR(v.y, d * (std::fabs(std::cos(theta0)) - std::cos(theta0)) / t, 1e-14) << lon;
      EXPECT_NEAR(north.x, v.x, 1e-14) << lon;
      EXPECT_NEAR(north.y, d * (1 - std::cos(theta0)) / t, 1e-14) << lon;
      EXPECT_EQ(south.x, north.x) << lon;
      EXPECT_EQ(south.y, -north.y) << lon;
    }
    EXPECT_EQ(At(*interrupted, 0, 0).x, 0);
    EXPECT_EQ(At(*interrupted, 0, 0).y, 0);
    for (const auto& p : {straight, interrupted}) {
      // Symmetric in both axes; longitudes beyond a turn reduced, the cycle ignored.
      const Vector2 v = At(*p, 37, 111);
      EXPECT_EQ(At(*p, -37, 111).y, -v.y);
      EXPECT_EQ(At(*p, -37, 111).x, v.x);
      EXPECT_EQ(At(*p, 37, -111).x, -v.x);
      EXPECT_EQ(At(*p, 37, -111).y, v.y);
      // 2.5 pi is a full turn past pi / 2, so it must land on the point for 90 degrees, and the
      // cycle count 3 in the last argument must make no difference.
      const Vector2 quarter = At(*p, 20, 90), wrapped = (*p)(SphericalCycle(20 * kDeg, 2.5 * kPi, 0, 3));
      EXPECT_NEAR(wrapped.x, quarter.x, 1e-14);
      EXPECT_NEAR(wrapped.y, quarter.y, 1e-14);
      // 3 pi is reduced to -pi and not to pi, so it falls on the western edge. The reduction thus
      // takes the lower end of the range for odd multiples of pi.
      const Vector2 west = (*p)(SphericalCycle(20 * kDeg, -kPi)), turned = (*p)(SphericalCycle(20 * kDeg, 3 * kPi));
      EXPECT_EQ(turned.x, west.x);
      EXPECT_EQ(turned.y, west.y);
    }
    // Outlines: the traced meridians (and polar lines of a flat pole), or both hemispheres
    // joined beside the centre.
    EXPECT_EQ(ClosedOutlineCurves(*straight), m.flatPole ? 4u : 2u);
    // Interrupting adds eight closed curves whichever kind of pole the member has: 4 becomes 12
    // and 2 becomes 10.
    EXPECT_EQ(ClosedOutlineCurves(*interrupted), m.flatPole ? 12u : 10u);
    // A clone shares the base and maps alike.
    const auto clone = interrupted->Clone();
    EXPECT_EQ(AsDravec(clone).Base().get(), AsDravec(interrupted).Base().get());
    EXPECT_EQ(At(*clone, -40, 130).x, At(*interrupted, -40, 130).x);
    EXPECT_EQ(At(*clone, -40, 130).y, At(*interrupted, -40, 130).y);
  }
}

TEST(LenticularTest, DravecCurvatures) {
  // Out of the bounds, or NaN, the default; the bounds themselves are kept.
  const struct {
    double mu, read;
  } rows[] = {{50, 20}, {-33.5, 20}, {vrm::Nan, 20}, {-33, -33}, {39, 39}, {0, 0}};
  // The value read back is in radians, compared exactly with the expected degrees times the
  // factor. For instance 50 is above the maximum of 39 and reads as the default 20, while 39
  // itself stays.
  for (const auto& r : rows)
    EXPECT_EQ(AsDravec(Dravec("Dravec-Snyder flat-pole", r.mu, false)).Mu(), r.read * kDeg) << r.mu;
  // At 90 degrees the arcs are centred on (0, pi/2).
  const auto pointed = Dravec("Dravec-Snyder pointed-pole", 90, false);
  // Here d = pi/2 + cot(pi/2). In doubles the cotangent is about 6e-17, too small to change pi/2,
  // so exact equality holds.
  EXPECT_EQ(AsDravec(pointed).D(), kPi / 2);

  // Near zero the unbent limit: x = t x_b, y = y_b / t; at zero exactly too.
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    // At 1e-7 degrees d would be about 5.7e8 and an angle such as 2.65 / d so small that 1 - cos
    // rounds to 0, losing the bend. The projection has to switch to the limit by then, hence the
    // exact match with zero below, while 1e-3 degrees need only come within 1e-6.
    const auto zero = Dravec(m.name, 0, false), tiny = Dravec(m.name, 1e-7, false), small = Dravec(m.name, 1e-3, false);
    const auto zeroCut = Dravec(m.name, 0, true), smallCut = Dravec(m.name, 1e-5, true);
    const DravecBase& z = AsDravec(zero);
    for (double lat = -85; lat <= 85; lat += 17)
      for (double lon = -180; lon <= 180; lon += 30) {
        SCOPED_TRACE(testing::Message() << lat << " " << lon);
        // The base is evaluated in the positive quadrant only and copysign puts the signs back,
        // the way the members do it. This also gives the expected value on the axes without a case
        // of its own.
        const Vector2 b = (*z.Base())(SphericalCycle(std::fabs(lat) * kDeg, std::fabs(lon) * kDeg));
        const Vector2 v = At(*zero, lat, lon), u = At(*tiny, lat, lon), w = At(*small, lat, lon);
        EXPECT_NEAR(v.x, std::copysign(z.T() * b.x, lon), 1e-15);
        EXPECT_NEAR(v.y, std::copysign(b.y / z.T(), lat), 1e-15);
        EXPECT_EQ(u.x, v.x);
        EXPECT_EQ(u.y, v.y);
        EXPECT_NEAR(w.x, v.x, 1e-6);
        EXPECT_NEAR(w.y, v.y, 1e-6);
        // The interrupted form has its own limit, so it gets its own pair of curvatures, 1e-5
        // degrees against 0.
        const Vector2 cut = At(*smallCut, lat, lon), zc = At(*zeroCut, lat, lon);
        EXPECT_NEAR(cut.x, zc.x, 1e-6);
        EXPECT_NEAR(cut.y, zc.y, 1e-6);
      }
    EXPECT_EQ(ClosedOutlineCurves(*zeroCut), m.flatPole ? 12u : 10u);
  }

  // Under another filter, that filter's correction holds; a curvature still no number cannot be used.
  EXPECT_EQ(AsDravec(Make("Dravec-Mollweide", Bent("Dravec-Mollweide", vrm::Nan, false,
                                                   std::make_shared<DegreesFilter>())))
                .Mu(),
            0);
  // The plain degrees filter corrected NaN to 0 just above, where the member's own filter would
  // have given its default 16. An infinity still ends in an error, so the projection checks the
  // curvature after filtering and does not rely on the filter alone.
  for (double mu : {HUGE_VAL, -HUGE_VAL})
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] {
                Make("Dravec-Mollweide", Bent("Dravec-Mollweide", mu, false, std::make_shared<DegreesFilter>()));
              }),
              ProjectionFactoryError::eParameterValue)
        << mu;

  // Dravec-Hammer hands its first parameter to its Hammer base.
  EXPECT_EQ(As<HammerEquatorial>(AsDravec(Make("Dravec-Hammer")).Base()).W(), 0.5);
  auto quarter = Bent("Dravec-Hammer", 15, false);
  (*quarter)[0] = (*WithReals("Dravec-Hammer", {{0, 0.25}}))[0];
  // Changing slot 0 must reach the base: W reads 0.25 there and no longer 0.5.
  EXPECT_EQ(As<HammerEquatorial>(AsDravec(Make("Dravec-Hammer", quarter)).Base()).W(), 0.25);
}

namespace {

// A filter written alone, typed or not, and its bytes.
template <class Filter>
PersistMemIOBuffer Written(const Filter& filter, bool typed) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    os.SetTyped(typed);
    filter.PersistToImpl(os);
  }
  return buffer;
}

// A filter record: the version word, then these doubles.
PersistMemIOBuffer Record(uint32_t version, std::initializer_list<double> values) {
  // The stream keeps its default mode. The records made here are compared with filters written in
  // typed mode and match them byte for byte, so they can be read back by the filters' stream
  // constructors.
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    os << PersistObjectVersion(version);
    for (double v : values) os << v;
  }
  return buffer;
}

}  // namespace

TEST(LenticularTest, DravecFilters) {
  // The two constructors order their numbers differently: minimum, maximum, default here, but
  // minimum, default, maximum in the fitting filter below. Their stored records follow the same
  // two orders, so swapping numbers in either place changes the limits without any compile error.
  const DravecCurvatureFilter curvature(-33, 39, 20);
  const DravecFittingFilter fitting(0.963, 1.35, 2.0);
  const struct {
    double value;
    bool ok;
    double corrected;
  } curvatures[] = {{-33, true, -33}, {39, true, 39}, {0, true, 0}, {39.0001, false, 20}, {-40, false, 20},
                    {vrm::Nan, false, 20}},
    fittings[] = {{0.963, true, 0.963}, {2, true, 2}, {1.7, true, 1.7}, {0.9, false, 1.35}, {2.5, false, 1.35},
                  {vrm::Nan, false, 1.35}};
  for (const auto& r : curvatures) {
    // As with the other filters, -7 is a value no row expects, so an output left unwritten shows
    // up.
    vrm::Degrees out(-7);
    EXPECT_EQ(curvature.Verify(vrm::Degrees(r.value)), r.ok) << r.value;
    EXPECT_EQ(curvature.Verify(vrm::Degrees(r.value), &out), r.ok) << r.value;
    EXPECT_EQ(out.Value(), r.corrected) << r.value;
  }
  for (const auto& r : fittings) {
    double out = -7;
    EXPECT_EQ(fitting.Verify(r.value), r.ok) << r.value;
    EXPECT_EQ(fitting.Verify(r.value, &out), r.ok) << r.value;
    EXPECT_EQ(out, r.corrected) << r.value;
  }
  // Curvature filters are equal whatever their bounds; fitting filters only with the same three numbers.
  const DegreesFilter& c = curvature;
  // Equality that ignores the bounds means two parameter arrays can compare equal although their
  // curvature limits differ. A test that cares about the limits has to read them one by one, as
  // the storage check at the end does.
  EXPECT_TRUE(c == DravecCurvatureFilter(-90, 90, 22));
  EXPECT_FALSE(c == DegreesFilter());
  EXPECT_TRUE(*curvature.Clone() == c);
  const RealFilter& f = fitting;
  EXPECT_TRUE(f == DravecFittingFilter(0.963, 1.35, 2.0));
  EXPECT_FALSE(f == DravecFittingFilter(0.963, 1.5, 2.0));
  EXPECT_TRUE(f != DravecFittingFilter(1.1, 1.35, 2.0));
  EXPECT_FALSE(f == RealFilter());
  EXPECT_TRUE(*fitting.Clone() == f);

  // The records: a version word and three doubles, 36 bytes typed and 28 untyped.
  EXPECT_EQ(Written(curvature, true).GetByteCount(), 36u);
  EXPECT_EQ(Written(curvature, false).GetByteCount(), 28u);
  EXPECT_EQ(Written(fitting, true).GetByteCount(), 36u);
  EXPECT_EQ(Written(fitting, false).GetByteCount(), 28u);
  EXPECT_TRUE(Written(curvature, true) == Record(0x3000000, {-33, 39, 20}));
  EXPECT_TRUE(Written(fitting, true) == Record(0x3000001, {0.963, 1.35, 2.0}));
  {
    const PersistMemIOBuffer record = Record(0x3000000, {-35, 90, 22});
    PersistMemIStream is(record);
    // The numbers differ from those of the filter above, so they can only have come from the
    // record.
    const DravecCurvatureFilter read(is);
    EXPECT_EQ(read.Minimum(), -35);
    EXPECT_EQ(read.Maximum(), 90);
    EXPECT_EQ(read.Default(), 22);
  }
  const PersistMemIOBuffer laterRecord = Record(0x3000001, {-35, 90, 22});
  PersistMemIStream later(laterRecord);
  EXPECT_EQ(MessageOf([&] { DravecCurvatureFilter read(later); }),
            "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.");
  // The first fitting records held no numbers: the bounds of Dravec 1995, whoever wrote them.
  const struct {
    uint32_t version;
    std::initializer_list<double> stored;
    double minimum, fallback, maximum;
  } records[] = {{0x3000000, {}, 0.963, 1.35, 2.0}, {0x3000001, {1.1, 1.62, 25}, 1.1, 1.62, 25},
                 {0x3000002, {1, 2, 3}, 1, 2, 3}};
  for (const auto& r : records) {
    const PersistMemIOBuffer record = Record(r.version, r.stored);
    PersistMemIStream is(record);
    const DravecFittingFilter read(is);
    EXPECT_EQ(read.Minimum(), r.minimum) << r.version;
    EXPECT_EQ(read.Default(), r.fallback) << r.version;
    EXPECT_EQ(read.Maximum(), r.maximum) << r.version;
    // The reader must stop exactly at the end of its own record. Reading three doubles after the
    // older version would run into whatever follows in a document, and leaving some unread would
    // shift it.
    EXPECT_TRUE(is.AtEnd()) << r.version;
  }
  const PersistMemIOBuffer olderRecord = Record(0x2000000, {});
  PersistMemIStream older(olderRecord);
  // An older major version is refused as well, with the same message as one that is too new.
  EXPECT_EQ(MessageOf([&] { DravecFittingFilter read(older); }),
            "Found unexpected object version 2.0.0.0.  You may need a newer version of Varmolt to read this data.");

  // Both are found by their class identifiers inside stored parameters.
  for (const char* name : {"Dravec-Kavrayskiy V", "Dravec asymmetric"}) {
    SCOPED_TRACE(name);
    const auto stored = Named(name).DefaultAspect()->GetDefaultParameters();
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream os(buffer);
      stored->PersistTo(os);
    }
    PersistMemIStream is(buffer);
    std::shared_ptr<IPersistable> read(IPersistable::InitializeFrom(is));
    const auto parameters = std::dynamic_pointer_cast<ProjectionParameterArray>(read);
    ASSERT_TRUE(parameters);
    EXPECT_TRUE(*parameters == *stored);
    const auto& last = *parameters->back();
    // The two projections store different kinds of last parameter, a latitude and a real number,
    // so the cast picks which set of limits to check. The curvature limits are read singly because
    // equality of the arrays does not cover them.
    if (const auto* mu = dynamic_cast<const LatitudeParameterValue*>(&last)) {
      const auto& filter = dynamic_cast<const DravecCurvatureFilter&>(*mu->GetFilter());
      EXPECT_EQ(filter.Minimum(), -29);
      EXPECT_EQ(filter.Maximum(), 44);
      EXPECT_EQ(filter.Default(), 16.45);
    } else {
      const auto& gamma = dynamic_cast<const RealParameterValue&>(last);
      // Dravec asymmetric has its own limits, 1.1 to 25 with the default 1.62. This check is
      // meaningful because fitting filters compare all three numbers.
      EXPECT_TRUE(*gamma.GetFilter() == DravecFittingFilter(1.1, 1.62, 25.0));
    }
  }
}

// ---- Dravec 1995 and Dravec asymmetric ----

TEST(LenticularTest, Dravec1995) {
  for (double gamma : {1.35, 0.963, 2.0}) {
    SCOPED_TRACE(gamma);
    const auto p = Make("Dravec 1995", WithReals("Dravec 1995", {{0, gamma}}));
    EXPECT_EQ(As<DravecEquatorial>(p).Gamma(), gamma);
    // Against the same chain of PROJ's projections.
    for (double lat = -85; lat <= 85; lat += 10)
      for (double lon = -179; lon <= 179; lon += 179 / 8.0) {
        // The two chains run independently of each other, so agreement within 1e-9 covers the
        // order of the steps and each scale, not just the area.
        const Vector2 v = At(*p, lat, lon), r = ProjDravec1995(lat * kDeg, lon * kDeg, gamma);
        EXPECT_NEAR(v.x, r.x, 1e-9) << lat << " " << lon;
        EXPECT_NEAR(v.y, r.y, 1e-9) << lat << " " << lon;
      }
    const Vector2 centre = At(*p, 0, 0);
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(centre.y, 0);
    RoundTripGrid(*p, 1e-10);
    EXPECT_EQ((*p)(At(*p, -40, 130)).cycle, 0);
    // Outside the globe, and beyond the stretched Hammer ellipse, nothing.
    for (const auto& [lat, lon] : {std::pair{91.0, 0.0}, std::pair{0.0, 181.0}, std::pair{-91.0, -30.0}})
      EXPECT_TRUE(NoPointAt(At(*p, lat, lon))) << lat << " " << lon;
    // Hammer's ellipse has the semi-axes 4 and 2, and the last step divides x by gamma and
    // multiplies y by it. For gamma 1.35 the ends are 2.963 and 2.7, and the test points lie a
    // quarter and half a percent beyond.
    EXPECT_TRUE(NoLocationAt((*p)(Vector2(4.01 / gamma, 0))));
    EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, 2.01 * gamma))));
    EXPECT_TRUE(NoLocationAt((*p)(Vector2(vrm::Nan, 0))));
  }
  // A factor that is no number, or zero, cannot be used.
  for (const char* name : {"Dravec 1995", "Dravec asymmetric"})
    for (double gamma : {vrm::Nan, HUGE_VAL, 0.0})
      EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { Make(name, WithReals(name, {{0, gamma}})); }),
                ProjectionFactoryError::eParameterValue)
          << name << " " << gamma;
}

TEST(LenticularTest, DravecAsymmetric) {
  const auto dravec = Make("Dravec 1995");
  for (double gamma : {1.62, 1.1, 25.0}) {
    SCOPED_TRACE(gamma);
    const auto p = Make("Dravec asymmetric", WithReals("Dravec asymmetric", {{0, gamma}}));
    EXPECT_EQ(As<DravecAsymmetric>(p).Gamma(), gamma);
    // The north is Dravec 1995 at its default, whatever gamma.
    for (double lat = 0; lat <= 90; lat += 15)
      for (double lon = -180; lon <= 180; lon += 30) {
        // The north is compared bit for bit with Dravec 1995 at its default factor, so it has to
        // run through the same computation. The parameter of this projection shapes the south
        // only.
        const Vector2 v = At(*p, lat, lon), d = At(*dravec, lat, lon);
        EXPECT_EQ(v.x, d.x) << lat << " " << lon;
        EXPECT_EQ(v.y, d.y) << lat << " " << lon;
      }
    // Continuous across the equator.
    for (double lon = -180; lon <= 180; lon += 20) {
      // A latitude of -1e-12 takes the southern formulas, latitude 0 the northern ones. The two
      // halves must meet along the whole equator, not just at its middle, or the map would tear
      // there.
      const Vector2 on = At(*p, 0, lon), below = (*p)(SphericalCycle(-1e-12, lon * kDeg));
      EXPECT_NEAR(below.x, on.x, 1e-9) << lon;
      EXPECT_NEAR(below.y, on.y, 1e-9) << lon;
    }
    // The inverse, also where the south takes McBryde-Thomas II beyond its world.
    for (double lat = -85; lat <= 85; lat += 10)
      for (double lon = -179; lon <= 179; lon += 179 / 16.0) {
        const SphericalCycle back = (*p)(At(*p, lat, lon));
        EXPECT_NEAR(back.phi, lat * kDeg, 1e-10) << lat << " " << lon;
        EXPECT_NEAR(back.lambda, lon * kDeg, 1e-10) << lat << " " << lon;
        EXPECT_EQ(back.cycle, 0);
      }
    EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, -3 * gamma))));
    EXPECT_TRUE(NoPointAt(At(*p, -91, 0)));
    EXPECT_TRUE(NoPointAt(At(*p, -10, 181)));
    EXPECT_TRUE(NoLocationAt((*p)(Vector2(vrm::Nan, -1))));
  }
  // At gamma 1.1 the outer south passes a cycle count to McBryde-Thomas II.
  const auto narrow = Make("Dravec asymmetric", WithReals("Dravec asymmetric", {{0, 1.1}}));
  const Vector2 corner = At(*narrow, -60, 175);
  const auto& a = As<DravecAsymmetric>(narrow);
  // The division by S and the factor S / 1.1 undo the southern scales and give the point as
  // McBryde-Thomas II sees it. Taken alone that projection finds no location there, yet the full
  // inverse on the next line recovers 175 degrees, so the inverse must not treat the constituent's
  // plain refusal as the edge of the map.
  EXPECT_TRUE(NoLocationAt((*a.McBrydeThomas())(Vector2(corner.x / a.S(), corner.y / 1.1 * a.S()))));
  EXPECT_NEAR((*narrow)(corner).lambda, 175 * kDeg, 1e-10);
  // A copy shares the constituents.
  const auto clone = narrow->Clone();
  // The copy holds the same constituent objects and not equal ones, so these must not be altered
  // after construction. Dravec 1995 behaves differently and builds its constituents again.
  EXPECT_EQ(As<DravecAsymmetric>(clone).North().get(), a.North().get());
  EXPECT_EQ(As<DravecAsymmetric>(clone).McBrydeThomas().get(), a.McBrydeThomas().get());
}

// ---- Ginzburg ----

TEST(LenticularTest, Ginzburg) {
  const struct {
    const char* name;
    double c0, poleY;             // x of the equator's end, y of the pole's middle
    double cornerX, cornerY;      // the pole's end
  } rows[] = {
      {"Ginzburg 1966", 2.6516, kPi / 2, 1.2199883, 1.9033130},
      {"Ginzburg V", 2.5838, kPi / 2, 0.9863897, 1.6208829},
      {"Ginzburg IV", 2.8284, kPi / 2, 0.5145581, 1.6633842},
      {"Ginzburg BSE", kPi * 0.8333333333333334, 1.7452066, 0.8630830, 1.9053771},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto p = Make(r.name);
    const Vector2 centre = At(*p, 0, 0), end = (*p)(SphericalCycle(0, kPi)), west = (*p)(SphericalCycle(0, -kPi));
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(centre.y, 0);
    EXPECT_NEAR(end.x, r.c0, 1e-15);
    EXPECT_EQ(end.y, 0);
    EXPECT_EQ(west.x, -end.x);
    const Vector2 pole = (*p)(SphericalCycle(kPi / 2, 0)), corner = (*p)(SphericalCycle(kPi / 2, kPi));
    EXPECT_EQ(pole.x, 0);
    EXPECT_NEAR(pole.y, r.poleY, 5e-8);
    EXPECT_NEAR(corner.x, r.cornerX, 5e-8);
    EXPECT_NEAR(corner.y, r.cornerY, 5e-8);
    // 3 pi / 2 reads as -pi / 2.
    const Vector2 wrapped = (*p)(SphericalCycle(0.4, 1.5 * kPi)), quarter = (*p)(SphericalCycle(0.4, -kPi / 2));
    // The two longitudes must give identical values, so the reduction by a full turn has to happen
    // before anything else is computed from the longitude.
    EXPECT_EQ(wrapped.x, quarter.x);
    EXPECT_EQ(wrapped.y, quarter.y);

    // The series beside the equator and the circle beyond it meet.
    const auto& c = As<GinzburgBaseEquatorial>(p).GetCoefficients().c;
    // Repeats the quantity whose fourth power decides between series and circle, the difference of
    // two odd polynomials in the latitude. It has to follow the projection's own expression;
    // otherwise the search below finds a latitude where nothing switches.
    const auto delta = [&](double phi) {
      const double u = phi * phi;
      return phi * (c[4] + u * (c[5] + u * c[6])) - phi * (1 + c[7] * u);
    };
    double lo = 0, hi = 0.01;
    // Bisection keeps lo on the series side and hi on the circle side. The conditional picks which
    // of the two variables receives mid. The threshold 1e-13 on the fourth power means a
    // difference of about 5.6e-4, and 200 halvings of 0.01 bring lo and hi as close as doubles
    // allow.
    for (int i = 0; i < 200; ++i) {
      const double mid = (lo + hi) / 2;
      const double d = delta(mid);
      (d * d * d * d < 1e-13 ? lo : hi) = mid;
    }
    // Bounds on the result make sure the search found a real switch: had the test never changed
    // sides, lo would have stayed at 0 or run up to 0.01.
    EXPECT_GT(lo, 0.0006);
    EXPECT_LT(lo, 0.0017);
    for (double lon : {10.0, 90.0, 170.0, 180.0}) {
      // The two latitudes are practically the same but lie on either side of the switch, so any
      // difference in the results is the jump between the two methods.
      const Vector2 series = (*p)(SphericalCycle(lo, lon * kDeg)), circle = (*p)(SphericalCycle(hi, lon * kDeg));
      EXPECT_NEAR(series.x, circle.x, 1e-11) << lon;
      EXPECT_NEAR(series.y, circle.y, 1e-11) << lon;
    }
  }
  const Vector2 v = (*Make("Ginzburg 1966"))(SphericalCycle(0.7, 1.2));
  EXPECT_NEAR(v.x, 0.8892020, 5e-8);
  EXPECT_NEAR(v.y, 0.7309256, 5e-8);
}

// ---- Gott and Gott-Mugnolo ----

TEST(LenticularTest, Gott) {
  const auto gott = Make("Gott equal-area elliptical");
  const struct {
    double phi, lambda, x, y, tolerance;
  } rows[] = {
      {0, 0, 0, 0, 0},
      {kPi / 2, 0, 0, kPi / 2, 1e-15},
      {kPi / 2, kPi, 0, kPi / 2, 1e-15},
      {0.5, 1.0, 0.8579931, 0.5242484, 5e-8},
      {-0.3, -2.0, -1.7602866, -0.3757334, 5e-8},
      {0, kPi, 8 / kPi, 0, 1e-10},
      {0, -kPi, -8 / kPi, 0, 1e-10},
  };
  for (const auto& r : rows) {
    const Vector2 v = (*gott)(SphericalCycle(r.phi, r.lambda));
    EXPECT_NEAR(v.x, r.x, r.tolerance) << r.phi << " " << r.lambda;
    EXPECT_NEAR(v.y, r.y, r.tolerance) << r.phi << " " << r.lambda;
  }
  // At the equator's end the iteration approaches the root from inside and stops short, so x falls
  // slightly below 8 / pi = 2.54648. The table allows 1e-10 for this.
  EXPECT_LT((*gott)(SphericalCycle(0, kPi)).x, 8 / kPi);

  // The Newton steps: two at the centre, about five inside, about sixteen at the triple root of
  // the equator's ends; a step cap ends a loop that does not converge, and NaN ends it at once.
  const double tolerance = 1.0536712127723509e-08;
  int steps = 0;
  EXPECT_EQ(GottEllipticalEquatorial::Theta(0, tolerance, &steps), 0);
  EXPECT_EQ(steps, 2);
  GottEllipticalEquatorial::Theta(1, tolerance, &steps);
  EXPECT_GE(steps, 4);
  EXPECT_LE(steps, 7);
  for (double psi : {kPi / 2, -kPi / 2}) {
    const double theta = GottEllipticalEquatorial::Theta(psi, tolerance, &steps);
    // Newton's method converges only linearly at a triple root, so theta is good to 1e-5 here
    // despite the far smaller tolerance, and it needs more steps than elsewhere. The table above
    // shows that this costs x no more than 1e-10.
    EXPECT_NEAR(theta, psi, 1e-5);
    EXPECT_GE(steps, 14);
    EXPECT_LE(steps, 18);
  }
  // No step can be smaller than a negative tolerance, so the loop must run to its cap. The result
  // is NaN and not the last iterate, so a failure to converge cannot pass for a point.
  EXPECT_TRUE(std::isnan(GottEllipticalEquatorial::Theta(1, -1, &steps)));
  EXPECT_EQ(steps, GottEllipticalEquatorial::kStepCap);
  EXPECT_TRUE(std::isnan(GottEllipticalEquatorial::Theta(vrm::Nan, tolerance, &steps)));
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(NoPointAt((*gott)(SphericalCycle(vrm::Nan, 1))));

  // Gott-Mugnolo: the axis ratio 1.18 on its own base, which a clone makes again.
  const auto mugnolo = Make("Gott-Mugnolo equal-area elliptical");
  const auto& m = As<GottMugnoloEllipticalEquatorial>(mugnolo);
  // The two scales multiply to 1, which keeps the projection equal-area, and the ratio of the
  // resulting axes is 1.18: 2.1725561 / 1.8411492.
  EXPECT_NEAR(m.XScale(), 0.853160784717828, 1e-15);
  EXPECT_NEAR(m.YScale(), 1.1721120073876077, 1e-15);
  const double end = (*mugnolo)(SphericalCycle(0, kPi)).x, pole = (*mugnolo)(SphericalCycle(kPi / 2, 0)).y;
  EXPECT_NEAR(end, 2.1725561, 5e-8);
  EXPECT_NEAR(pole, 1.8411492, 5e-8);
  EXPECT_NEAR(end / pole, 1.18, 1e-10);
  const auto clone = mugnolo->Clone();
  const auto& c = As<GottMugnoloEllipticalEquatorial>(clone);
  ASSERT_TRUE(c.Base());
  // The clone holds a base of its own, unlike the Dravec equal-areas, whose clones share one. The
  // values below must nevertheless be identical.
  EXPECT_NE(c.Base().get(), m.Base().get());
  for (double lat = -90; lat <= 90; lat += 30)
    for (double lon = -180; lon <= 180; lon += 45) {
      const Vector2 v = At(*mugnolo, lat, lon), w = At(*clone, lat, lon), g = At(*gott, lat, lon);
      EXPECT_EQ(v.x, w.x);
      EXPECT_EQ(v.y, w.y);
      // The base's point is scaled and nothing more, so the products match to the last bit.
      EXPECT_EQ(v.x, m.XScale() * g.x);
      EXPECT_EQ(v.y, m.YScale() * g.y);
    }
}

// ---- constituents ----

namespace {
// A Dravec equal-area on any base.
class OnBase : public DravecBase {
 public:
  using DravecBase::DravecBase;

 protected:
  // The copy constructor is enough, because the base class's data carries over as it is. A class
  // derived from DravecBase has to return its own type here, or its clones would lose it.
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<OnBase>(*this); }
};
}  // namespace

TEST(LenticularTest, Constituents) {
  // A constituent that is not registered fails the construction with the registry's error.
  const auto parameters = Named("Dravec-Mollweide").DefaultAspect()->GetDefaultParameters();
  // The misspelt name is looked up while the object is being constructed, so the error leaves the
  // constructor and no half-made projection remains.
  EXPECT_EQ(MessageOf([&] {
              OnBase(Sphere(), kOrigin, kOrigin, parameters, ProjectionTraitsSet(), UTF8String("Mollweider"), true,
                     1.05);
            }),
            "ProjectionManagerError: No projection by that name (Mollweider).");
  EXPECT_EQ(CodeOf<ProjectionManagerError>([] { lenticulars::GetThisProjection(UTF8String("Eckert XIV"), Sphere()); }),
            eNoProjectionByThatName);
  EXPECT_EQ(CodeOf<ProjectionManagerError>([&] {
              lenticulars::GenericProjectionSetup(UTF8String("Eckert XIV"), Sphere(), kOrigin, kOrigin, parameters,
                                                  ProjectionTraitsSet());
            }),
            eNoProjectionByThatName);
  // A base that refuses the parameters handed on: Mollweide takes none.
  auto three = Named("Dravec-Hammer").DefaultAspect()->GetDefaultParameters()->Clone();
  // Of the three parameters the last two belong to the bending, so the first is handed on to the
  // base. Mollweide takes none and refuses the count, and its error reaches the caller unchanged.
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] {
              OnBase(Sphere(), kOrigin, kOrigin, three, ProjectionTraitsSet(), UTF8String("Mollweide"), true, 1);
            }),
            ProjectionFactoryError::eParameterCount);

  // Dravec 1995 builds its three constituents again when copied.
  const auto dravec = Make("Dravec 1995"), copy = dravec->Clone();
  const auto &d = As<DravecEquatorial>(dravec), &e = As<DravecEquatorial>(copy);
  EXPECT_NE(d.EckertIV().get(), e.EckertIV().get());
  EXPECT_NE(d.Mollweide().get(), e.Mollweide().get());
  EXPECT_NE(d.Hammer().get(), e.Hammer().get());
  // The rebuilt Hammer must have W = 0.5 again, since the chain relies on that form for its
  // doubled longitudes.
  EXPECT_EQ(As<HammerEquatorial>(e.Hammer()).W(), 0.5);

  // The unregistered smooth Dravec-Snyder is equal-area like its base.
  const auto smooth = std::make_shared<SmoothDravecSnyder>(Sphere(), kOrigin, kOrigin,
                                                           std::make_shared<ProjectionParameterArray>(),
                                                           ProjectionTraitsSet());
  EXPECT_EQ(smooth->Coefficients().size(), 7u);
  const auto analyzer = smooth->GetAnalyzer();
  OverAreaGrid([&](double phi, double lambda) {
    EXPECT_NEAR(analyzer->Area(Spherical(phi, lambda)), 1, 1e-9) << phi << " " << lambda;
  });
  // At the knots its equator is spaced as the pointed-pole member's.
  const auto pointed = Make("Dravec-Snyder pointed-pole");
  // Agreement is required only at the knots 0, 60, 120 and 180 degrees. Between them the smooth
  // version interpolates and may differ from the pointed-pole member.
  for (double lon : {0.0, 60.0, 120.0, 180.0})
    EXPECT_NEAR(At(*smooth, 0, lon).x, At(*pointed, 0, lon).x, 1e-10) << lon;
  const auto clone = smooth->Clone();
  EXPECT_EQ(At(*clone, 33, -77).x, At(*smooth, 33, -77).x);
  EXPECT_EQ(ClosedOutlineCurves(*smooth), 4u);
}

// Dravec-Kavrayskiy V's western edge, cut from the eastern: its inverse's steps stay on it.
TEST(DravecEqualAreas, WesternEdgeInverts) {
  const auto p = OnSphere(*GetDravecKavrayskiy());
  for (const double lat : {84.0, -84.0, 81.0}) {
    SCOPED_TRACE(lat);
    const SphericalCycle s(lat * kDeg, -kPi);
    const Vector2 v = (*p)(s);
    EXPECT_NEAR(v.x, -(*p)(SphericalCycle(lat * kDeg, kPi)).x, 1e-15);
    const SphericalCycle back = (*p)(v);
    EXPECT_NEAR(back.phi, s.phi, 1e-12);
    // The western edge must come back as -pi. +pi names the same meridian but the opposite edge of
    // the map, so a step that crossed over would give a wrong sign and not a small error.
    EXPECT_NEAR(back.lambda, -kPi, 1e-12);
  }
}
