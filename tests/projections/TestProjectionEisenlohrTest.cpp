// The research tools for equal-area maps from conformal ones: the integrator and the
// continuous map, the partials field, the test projection on the Eisenlohr and its closed
// forms, and the equal-area map on the August epicycloidal.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProjectionAnalyzer.h"
#include "ProjectionChecks.h"
#include "TestProjectionEisenlohr.h"

using namespace eaexperiments;
using namespace projection_checks;

namespace {

const ProjectionCenter kOrigin(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));

// The full Gregory sum over the samples F (already multiplied by h), eight or more.
double Gregory(const std::vector<double>& F) {
  const std::size_t N = F.size() - 1;
  static const double w[4] = {17, 59, 43, 49};
  double s = 0;
  // The end weights are 17, 59, 43 and 49 over 48, and the inner ones are 1. Eight samples use
  // just the two ends: 2 * 168 / 48 = 7, the number of intervals. With fewer, the ends would
  // overlap and the sum would be wrong.
  for (std::size_t k = 0; k <= N; ++k) s += (k < 4 ? w[k] : N - k < 4 ? w[N - k] : 48) * F[k];
  return s / 48;
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

}  // namespace

// ===========================================================================
// Integrator and continuous map

TEST(IntegratorTest, FirstSampleIsTheTrapezoid) {
  // The arguments are the first abscissa, h times the first value, the integral there and the
  // step. The value is 0 here, so one sample of 3 adds 0.1 * (0 + 3) / 2 = 0.15.
  Integrator integrator(0, 0, 2.5, 0.1);
  integrator.push_back(3);
  EXPECT_DOUBLE_EQ(integrator.Integrals()[1], 2.5 + 0.1 * 3 / 2);
  EXPECT_DOUBLE_EQ(integrator.Abscissae()[1], 0.1);
}

TEST(IntegratorTest, GregoryFromEightSamples) {
  const double h = 0.05, I0 = 1;
  auto f = [](double x) { return std::exp(x); };
  // The first value goes in already multiplied by h, while push_back takes the plain value and
  // multiplies it itself. Mixing the two up would scale the first sample wrongly.
  Integrator integrator(0, h * f(0), I0, h);
  std::vector<double> F{h * f(0)};
  for (int k = 1; k <= 14; ++k) {
    integrator.push_back(f(k * h));
    F.push_back(h * f(k * h));
    // From k = 7 on there are eight samples, enough for the full Gregory sum. Earlier integrals
    // come from simpler rules, which is why the tolerance below drops from 2e-5 to 1e-7 at this
    // point.
    if (k >= 7) {
      EXPECT_NEAR(integrator.Integrals()[k], I0 + Gregory(F), 1e-14) << k;
    }
    // The first rule is the trapezoid's, with its error of h^3/12.
    EXPECT_NEAR(integrator.Integrals()[k], I0 + std::exp(k * h) - 1, k >= 7 ? 1e-7 : 2e-5) << k;
  }
  // Read back at a sample and between samples.
  EXPECT_DOUBLE_EQ(integrator(0.3), integrator.Integrals()[6]);
  // 0.33 lies between the samples at 0.30 and 0.35, so this adds the error of interpolation to
  // that of the integral.
  EXPECT_NEAR(integrator(0.33), I0 + std::exp(0.33) - 1, 2e-6);
}

TEST(IntegratorTest, ZeroFunctionStaysAtI0AndFallingIntegralsAreReported) {
  testing::internal::CaptureStdout();
  Integrator integrator(0, 0, 4, 0.25);
  for (int k = 0; k < 12; ++k) integrator.push_back(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Sums of zeros must leave the start value untouched to the last bit, with no drift from the
  // weights.
  for (double I : integrator.Integrals()) EXPECT_EQ(I, 4);

  testing::internal::CaptureStdout();
  // A negative sample lowers the integral. The integrator reports this on stdout and goes on, it
  // does not throw, so a caller notices it only in the output.
  integrator.push_back(-1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WTF\n");
}

TEST(ContinuousMapTest, InterpolatesThroughSmallTables) {
  ContinuousMap one;
  one.push_back(2, 7);
  // With a single entry the map is constant, on both sides of its abscissa too.
  for (double x : {-5.0, 2.0, 9.0}) EXPECT_EQ(one(x), 7);
  ContinuousMap two;
  two.push_back(0, 1);
  two.push_back(2, 5);
  EXPECT_DOUBLE_EQ(two(1), 3);
  EXPECT_DOUBLE_EQ(two(4), 9);
  ContinuousMap three;
  for (double x : {0.0, 1.0, 3.0}) three.push_back(x, x * x);
  // Three entries give the parabola through them, so x^2 comes back exactly at 2, between the
  // stored 1 and 3.
  EXPECT_DOUBLE_EQ(three(2), 4);
  EXPECT_DOUBLE_EQ(three(3), 9);
  // Cubic windows in a longer table: exact for cubics and at stored abscissae.
  ContinuousMap cubic;
  // As k is 2x, the table holds x^3 - 2x, which is why the expected values subtract 7 at 3.5, 14.6
  // at 7.3 and 0.4 at 0.2.
  for (int k = 0; k < 20; ++k) cubic.push_back(0.5 * k, std::pow(0.5 * k, 3) - k);
  EXPECT_EQ(cubic(3.5), std::pow(3.5, 3) - 7);
  EXPECT_NEAR(cubic(7.3), std::pow(7.3, 3) - 14.6, 1e-9);
  // 0.2 lies in the first interval, where the window cannot have entries on both sides in equal
  // number and has to start at the beginning of the table.
  EXPECT_NEAR(cubic(0.2), std::pow(0.2, 3) - 0.4, 1e-12);
}

TEST(ContinuousMapTest, IncoherentTables) {
  ContinuousMap empty, equal;
  equal.push_back(1, 1);
  // push_back accepts a repeated abscissa. The error comes when the map is evaluated, as it does
  // for the empty map.
  equal.push_back(1, 2);
  for (const ContinuousMap* map : {&empty, &equal}) {
    try {
      (*map)(1.5);
      ADD_FAILURE() << "answered";
    } catch (const ContinuousMap::Error& e) {
      EXPECT_EQ(e.Code(), 0);
      EXPECT_STREQ(e.what(), "Incoherent table");
    }
  }
  // A code without a message of its own still gives a usable text.
  EXPECT_STREQ(ContinuousMap::Error(3).what(), "ContinuousMap: unknown error");
}

// ===========================================================================
// Partials field

namespace {

class PartialsFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plate = Registered("plate carrée");
    analyzer = plate->GetAnalyzer();
    for (int k = 0; k <= 40; ++k) identity.push_back(k * 0.25, k * 0.25);
    // Carries the identity on by doubling from 20 up to 10 * 2^40, about 1.1e13, so that very
    // large scales near the pole still fall inside the table. The abscissae keep rising, as the
    // map needs.
    for (int k = 1; k <= 40; ++k) identity.push_back(std::ldexp(10.0, k), std::ldexp(10.0, k));
  }

  std::shared_ptr<IProjection> plate;
  std::shared_ptr<const IProjectionAnalyzer> analyzer;
  ContinuousMap identity;
};

}  // namespace

TEST_F(PartialsFieldTest, WindowsAndIndexErrors) {
  PartialsField field(3, *plate, *analyzer, identity);
  // The argument 3 gives 2^3 = 8 steps from the equator to the pole, hence 9 rows and 17 columns.
  ASSERT_EQ(field.N(), 8u);
  // The span falls short of pi/2 by about 2.6e-12, so the last row stays just off the pole.
  EXPECT_EQ(field.GridStep(), 1.5707963267923333 / 8);
  for (unsigned long j : {0, 1, 2, 3}) EXPECT_EQ(PartialsField::Window(j, 17), 0u) << j;
  for (unsigned long j : {14, 15, 16}) EXPECT_EQ(PartialsField::Window(j, 17), 11u) << j;
  // A window holds six nodes and starts at the index minus 3, held inside the grid: 8 starts at 5,
  // while 15 of 17 starts at 11 and not at 12, since 11 to 16 are the last six.
  EXPECT_EQ(PartialsField::Window(8, 17), 5u);
  for (unsigned long i : {0, 3}) EXPECT_EQ(PartialsField::Window(i, 9), 0u) << i;
  for (unsigned long i : {6, 7, 8}) EXPECT_EQ(PartialsField::Window(i, 9), 3u) << i;

  double a, b, c, d;
  struct Row {
    unsigned long i, j;
    int code;
    const char* what;
  };
  // Both rows ask for the index one past the end, 9 after row 8 and 17 after column 16. The last
  // valid node, (8, 16), must still answer.
  for (const Row& r : {Row{9, 0, 0, "PartialsField: Row index error"}, Row{0, 17, 1, "PartialsField: Column index error"}}) {
    try {
      field.SecondPartials(r.i, r.j, a, b, c, d);
      ADD_FAILURE() << r.what;
    } catch (const PartialsField::Error& e) {
      EXPECT_EQ(e.Code(), r.code);
      EXPECT_STREQ(e.what(), r.what);
    }
  }
  EXPECT_NO_THROW(field.SecondPartials(8, 16, a, b, c, d));
}

TEST_F(PartialsFieldTest, GridTooSmall) {
  try {
    // The argument 2 gives 4 steps and 5 rows, fewer than the six nodes of a window, so the
    // constructor has to refuse.
    PartialsField field(2, *plate, *analyzer, identity);
    ADD_FAILURE() << "made";
  } catch (const PartialsField::Error& e) {
    EXPECT_EQ(e.Code(), 2);
    EXPECT_STREQ(e.what(), "PartialsField: grid too small");
  }
}

// The plate carrée made equal-area this way is the cylindric equal-area map, which integrates.
TEST_F(PartialsFieldTest, ExactMapLandsInLowBuckets) {
  PartialsField field(3, *plate, *analyzer, identity);
  const FieldElem& e = field.At(4, 5);
  const double phi = 4 * field.GridStep();
  EXPECT_NEAR(e.xphi, 0, 1e-9);
  // For x = lambda and y = sin phi the partials are 0, cos phi, 1 and 0. Row 4 of 8 is close to
  // pi/4, where cos phi is about 0.707.
  EXPECT_NEAR(e.yphi, std::cos(phi), 1e-9);
  EXPECT_NEAR(e.xlambda, 1, 1e-9);
  EXPECT_NEAR(e.ylambda, 0, 1e-9);

  // The registered plate carrée's numerical analyzer has no values at the antimeridian and
  // the pole row; those nodes, and the ones whose windows reach them, go to the last bucket.
  long broken = 0;
  for (unsigned long i = 0; i <= 8; ++i)
    for (unsigned long j = 0; j <= 16; ++j) {
      double a, b, c, d;
      field.SecondPartials(i, j, a, b, c, d);
      // A NaN in one of the four makes the sum NaN, so one test covers them all.
      if (std::isnan(a + b + c + d)) ++broken;
    }
  // At least half of the nodes must be usable, or the bucket counts below would say little about
  // the map.
  EXPECT_LT(broken, 9 * 17 / 2);
  testing::internal::CaptureStdout();
  field.CheckPartials();
  const auto [mean, sd] = field.AdjustPartials(identity);
  const std::string out = testing::internal::GetCapturedStdout();
  const auto buckets = Lines(out, "Buckets: ");
  ASSERT_EQ(buckets.size(), 1u) << out;
  // CheckPartials names the broken nodes only.
  EXPECT_EQ(Lines(out, "(").size(), std::size_t(broken)) << out;
  // Skips the nine characters of the prefix and then reads the counts between the commas.
  std::istringstream in(buckets[0].substr(9));
  std::vector<long> counts;
  for (std::string item; std::getline(in, item, ',');) counts.push_back(std::stol(item));
  ASSERT_EQ(counts.size(), 19u);
  long low = 0;
  for (int k = 0; k <= 4; ++k) low += counts[k];
  // Together with the last bucket this accounts for all 153 nodes: the usable ones lie in buckets
  // 0 to 4, and nothing falls between.
  EXPECT_EQ(low, 9 * 17 - broken) << buckets[0];
  EXPECT_EQ(counts[18], broken) << buckets[0];
  EXPECT_NEAR(mean, 1, 1e-6);
}

// ===========================================================================
// The test projection

namespace {

class TestProjectionEquatorialTest : public ::testing::Test {
 protected:
  // Made once for the whole suite because its set-up runs the sweeps. The printed output is kept,
  // so that a test can examine it afterwards.
  static void SetUpTestSuite() {
    testing::internal::CaptureStdout();
    projection = std::make_shared<TestProjectionEquatorial>(Sphere(), kOrigin, kOrigin,
                                                            std::make_shared<ProjectionParameterArray>(),
                                                            ProjectionTraitsSet(), 3);
    output = testing::internal::GetCapturedStdout();
  }
  static void TearDownTestSuite() { projection.reset(); }

  // Shared by all tests of the suite, which therefore must not change it. The one that needs
  // another object clones it.
  static std::shared_ptr<TestProjectionEquatorial> projection;
  static std::string output;
};

std::shared_ptr<TestProjectionEquatorial> TestProjectionEquatorialTest::projection;
std::string TestProjectionEquatorialTest::output;

}  // namespace

TEST_F(TestProjectionEquatorialTest, SetUpEndsAndReportsEachSweep) {
  const auto sweeps = Lines(output, "Average error: ");
  EXPECT_GE(sweeps.size(), 1u);
  // The sweeps stop at the limit at the latest, so the set-up ends even when the error does not
  // settle.
  EXPECT_LE(sweeps.size(), std::size_t(TestProjectionEquatorial::kMaxSweeps));
  EXPECT_EQ(Lines(output, "Buckets: ").size(), sweeps.size());
  EXPECT_EQ(projection->Field().N(), 8u);
  // 1025 entries are the ends of 1024 intervals.
  EXPECT_EQ(projection->ScaleMap().size(), 1025u);
  EXPECT_EQ(projection->Margin(), 0.001);
}

TEST_F(TestProjectionEquatorialTest, ClosedFormsOfTheEisenlohrScale) {
  const auto analyzer = Registered("Eisenlohr")->GetAnalyzer();
  const Integrator integrator(0, 0, 1, 0.01);
  const EisenlohrConifer conifer(integrator, *analyzer, true);
  EXPECT_NEAR(conifer.APM(0), 1, 1e-15);
  EXPECT_NEAR(conifer.APM(vrm::pi / 3), 1.561722341219392, 1e-14);
  for (double phi : {0.0, vrm::pi / 3, 1.2})
    EXPECT_NEAR(conifer.APM(phi), analyzer->H(Spherical(phi, 0, 0)), 1e-12) << phi;
  EXPECT_EQ(conifer.APM(vrm::piHalf), 5.82842712474619);
  EXPECT_NEAR(conifer.m(vrm::pi / 3), 1, 1e-14);
  // With m = 1 at pi/3 the expected value is cos(pi/3) - sin(pi/3) = 0.5 - 0.866 = -0.366.
  EXPECT_NEAR(conifer.g(vrm::pi / 3), 0.5 - std::sin(vrm::pi / 3), 1e-14);
  // g stays finite at the pole although m is infinite there, so it cannot simply be computed from
  // m at that point.
  EXPECT_EQ(conifer.g(vrm::piHalf), -1);
  EXPECT_TRUE(std::isinf(conifer.m(vrm::piHalf)));
  EXPECT_NEAR(conifer.n(vrm::piHalf), 0.5, 1e-15);
  EXPECT_NEAR(conifer.n(5 * vrm::pi / 6), 1, 1e-15);
  // m and n are the logarithmic derivatives of the analyzer's scale.
  const double d = 1e-5;
  for (double t : {0.4, 1.1}) {
    // Central difference of log H along the central meridian. With d = 1e-5 its error is of the
    // order of d^2 = 1e-10 plus rounding of about 1e-11, well below the tolerance of 1e-8.
    const double dm = (std::log(analyzer->H(Spherical(t + d, 0, 0))) - std::log(analyzer->H(Spherical(t - d, 0, 0)))) / (2 * d);
    // The same along the equator. H serves both directions, because the scale of a conformal map
    // does not depend on direction.
    const double dn = (std::log(analyzer->H(Spherical(0, t + d, 0))) - std::log(analyzer->H(Spherical(0, t - d, 0)))) / (2 * d);
    EXPECT_NEAR(conifer.m(t), dm, 1e-8) << t;
    EXPECT_NEAR(conifer.n(t), dn, 1e-8) << t;
  }
}

TEST_F(TestProjectionEquatorialTest, CentreAndDomain) {
  const Vector2 o = (*projection)(SphericalCycle(0, 0, 0, 0));
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(o.y, 0);
  const Vector2 v = (*projection)(SphericalCycle(0.4, -1.2, 0, 0));
  const Vector2 w = (*projection)(SphericalCycle(-0.4, 1.2, 0, 0));
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  // Changing the sign of both coordinates changes the sign of x and y exactly, so opposite
  // quadrants follow the same arithmetic.
  EXPECT_EQ(w.x, -v.x);
  EXPECT_EQ(w.y, -v.y);
  struct Row {
    double phi, lambda;
    bool inside;
  };
  // The margin is 0.001 radians, measured separately from the poles and from the antimeridian:
  // 0.0009 is too close, and 0.0011 is inside even near a corner.
  for (const Row& r : {Row{vrm::piHalf - 0.0009, 0, false}, Row{-vrm::piHalf + 0.0009, 0, false},
                       Row{0, vrm::pi - 0.0009, false}, Row{0, -vrm::pi + 0.0009, false},
                       Row{vrm::piHalf - 0.0011, vrm::pi - 0.0011, true}}) {
    const SphericalCycle p(r.phi, r.lambda, 0, 0);
    EXPECT_EQ(projection->InDomain(p), r.inside) << r.phi << " " << r.lambda;
    if (!r.inside) {
      EXPECT_TRUE(NoPointAt((*projection)(p)));
    }
  }
}

TEST_F(TestProjectionEquatorialTest, CopyRunsItsOwnSetUp) {
  testing::internal::CaptureStdout();
  const auto copy = projection->Clone();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(Lines(out, "Average error: ").empty());
  // The cast to a reference throws if the clone is of another type, so no null check is needed.
  const auto& c = dynamic_cast<const TestProjectionEquatorial&>(*copy);
  EXPECT_EQ(c.Field().N(), 8u);
  // The copy has a field of its own at another address and does not depend on the original's.
  EXPECT_NE(&c.Field(), &projection->Field());
}

// ===========================================================================
// The equal-area map on the August epicycloidal

namespace {

// The parameters may be null, as the test of the copy shows.
std::shared_ptr<ConformalEAEquatorial> MakeAugust(std::shared_ptr<const ProjectionParameterArray> parameters) {
  testing::internal::CaptureStdout();
  auto p = std::make_shared<ConformalEAEquatorial>(Sphere(), kOrigin, kOrigin, std::move(parameters),
                                                   ProjectionTraitsSet());
  // The constructor prints a single newline. This is an EXPECT because a fatal assertion cannot be
  // used in a function that returns a value.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
  return p;
}

std::shared_ptr<ProjectionParameterArray> Reals(std::vector<double> values) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  // The names are just the indices, so what counts for the reader of these parameters is their
  // order: P0, P1, P2.
  for (std::size_t i = 0; i < values.size(); ++i)
    parameters->push_back(std::make_shared<RealParameterValue>(UTF8String(std::to_string(i).c_str()), values[i]),
                          true, true);
  return parameters;
}

}  // namespace

TEST(ConformalEAEquatorialTest, SquareRootRuleCentreAndPole) {
  const auto august = MakeAugust(Reals({0.9, 0.1, 0.0}));
  EXPECT_EQ(august->P0(), 0.9);
  EXPECT_EQ(august->P1(), 0.1);
  EXPECT_EQ(august->P2(), 0.0);
  const auto& provider = *august->Provider();
  // The rule gives the square root and its reciprocal: 4 becomes 2 and 0.5. Their product is 1,
  // which is what equal area asks of the two scales.
  EXPECT_EQ(provider.Analogous(4), std::make_pair(2.0, 0.5));
  EXPECT_EQ(provider.Analogous(1), std::make_pair(1.0, 1.0));

  const Vector2 o = (*august)(SphericalCycle(0, 0, 0, 0));
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(o.y, 0);
  // The pole is integrated to pi/2 - 1e-8, with the signed longitude up the meridian.
  const auto analyzer = provider.GetSource()->GetAnalyzer();
  const double lambda = -0.8, top = vrm::piHalf - 1e-8;
  // Follows the path of the projection: along the equator from the centre to the longitude, then
  // up the meridian. X and Y belong to the meridian part and E to the equator.
  const double X = Integrate(0, top, 1e-9, eaeisenlohr::XStep(lambda, *analyzer, provider));
  const double Y = Integrate(0, top, 1e-9, eaeisenlohr::YStep(lambda, *analyzer, provider));
  const double E = Integrate(0, 0.8, 1e-9, eaeisenlohr::EqStep(*analyzer, provider));
  const Vector2 pole = (*august)(SphericalCycle(vrm::piHalf, lambda, 0, 0));
  // The equator part is integrated over |lambda| = 0.8 and then given the sign of lambda, so it is
  // subtracted here. Exact equality holds only while both sides use the same limits and the same
  // tolerance of 1e-9.
  EXPECT_EQ(pole.x, X - E);
  EXPECT_EQ(pole.y, Y);
  const Vector2 south = (*august)(SphericalCycle(-vrm::piHalf, lambda, 0, 0));
  EXPECT_EQ(south.y, -Y);
  EXPECT_TRUE(NoPointAt((*august)(SphericalCycle(0.1, 1, vrm::Nan, 0))));
  // Longitude 3.2 lies beyond pi, and the line before has a NaN coordinate. Both give no point.
  EXPECT_TRUE(NoPointAt((*august)(SphericalCycle(0.1, 3.2, 0, 0))));
}

TEST(ConformalEAEquatorialTest, UnreadableParametersTakeTheDefaults) {
  auto mixed = Reals({0.5, 0.6});
  // The first two parameters are readable and the third is not. All three then fall back to the
  // defaults, so 0.5 and 0.6 are not kept either.
  mixed->push_back(std::make_shared<NilParameterValue>(UTF8String("n")), true, true);
  for (const auto& parameters : {std::make_shared<ProjectionParameterArray>(), mixed}) {
    const auto august = MakeAugust(parameters);
    EXPECT_EQ(august->P0(), 0.85);
    EXPECT_EQ(august->P1(), 0.2);
    EXPECT_EQ(august->P2(), -0.05);
  }
}

// The copy shares the provider and its outline, which stay usable after the original is gone.
TEST(ConformalEAEquatorialTest, CopyOutlivesTheOriginal) {
  auto august = MakeAugust(nullptr);
  const auto copy = august->Clone();
  // The same pointer, not an equal provider: the copy holds a share in it, which keeps it alive
  // when the original goes.
  EXPECT_EQ(dynamic_cast<const ConformalEAEquatorial&>(*copy).Provider(), august->Provider());
  // Taken while the original still exists, to be compared with the value after it is gone.
  const Vector2 before = (*copy)(SphericalCycle(0.3, 0.4, 0, 0));
  august.reset();
  EXPECT_EQ(ClosedOutlineCurves(*copy), 4u);
  const Vector2 after = (*copy)(SphericalCycle(0.3, 0.4, 0, 0));
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
}
