// The pseudocylindric family: the frame (cycle shift, Newton rule, copies, the
// registration table) and each projection against its reference values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Cylindrics.h"
#include "IPlanePath.h"
#include "MessageOf.h"
#include "Miscellaneous.h"
#include "NumericalInverse.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "MollweideOracle.h"
#include "ProjectionChecks.h"
#include "Pseudocylindrics.h"
#include "PseudocylindricsEckert.h"
#include "PseudocylindricsHufnagel.h"
#include "PseudocylindricsPutnins.h"
#include "PseudocylindricsWagner.h"
#include "SameBits.h"

using namespace pseudocylindrics;
using namespace projection_checks;

namespace {

const ProjectionCenter kCentre = OriginCentre();

// Made at the origin, whatever the descriptor's default centre.
std::shared_ptr<IProjection> Make(const IProjectionDescriptor& d,
                                  std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  return OnSphere(d, parameters, kCentre);
}

template <class D>
std::shared_ptr<IProjection> Make() {
  return Make(D());
}

template <class D>
std::shared_ptr<IProjection> MakeAt(const ProjectionCenter& centre) {
  return OnSphere(D(), nullptr, centre, centre);
}

}  // namespace

// ---- frame ----

TEST(PseudocylindricsTest, CycleLongitude) {
  const double pi = vrm::pi, l = vrm::piHalf;
  const struct {
    double lambda;
    int32_t cycle;
    double expected;
  } rows[] = {
      {l, 0, l},          {l, 1, l - 2 * pi},   {l, 2, l + 2 * pi},   {l, 3, l - 4 * pi},
      {l, 4, l + 4 * pi}, {-l, 1, -l + 2 * pi}, {-l, 2, -l - 2 * pi}, {-l, 3, -l + 4 * pi},
      {0, 1, 2 * pi},     {pi, 0, pi},          {-pi, 0, -pi},        {3 * pi, 0, -pi},
      {-3 * pi, 0, -pi},  {1.5 * pi, 0, -l},    {-1, -1, -1},
  };
  for (const auto& r : rows)
    EXPECT_DOUBLE_EQ(CycleLongitude(r.lambda, r.cycle), r.expected) << r.lambda << " " << r.cycle;
  EXPECT_TRUE(std::isnan(CycleLongitude(vrm::Nan, 1)));
  EXPECT_TRUE(std::isnan(CycleLongitude(HUGE_VAL, 0)));
}

TEST(PseudocylindricsTest, NewtonRuleTakesOneStepMoreAndIsCapped) {
  // A linear f: the first step lands on the root, the second is within tolerance,
  // and one more follows it.
  int steps = 0;
  EXPECT_EQ(NewtonRule(1.0, kTolerance,
                       [&](double t) {
                         ++steps;
                         return t - 0.25;
                       }),
            0.25);
  EXPECT_EQ(steps, 3);
  // A step that never shrinks ends at the cap.
  steps = 0;
  NewtonRule(1.0, kTolerance, [&](double) {
    ++steps;
    return 1.0;
  });
  EXPECT_EQ(steps, kNewtonStepCap);
  // A NaN ends the loop after its step.
  steps = 0;
  EXPECT_TRUE(std::isnan(NewtonRule(vrm::Nan, kTolerance, [&](double t) {
    ++steps;
    return t;
  })));
  EXPECT_EQ(steps, 1);
}

TEST(PseudocylindricsTest, SinusoidalForward) {
  const auto p = Make<SinusoidalDescriptor>();
  const double phi = vrm::pi / 3, lambda = vrm::piHalf;
  const struct {
    double phi, lambda;
    int32_t cycle;
    double x, y;
  } rows[] = {
      {phi, lambda, 1, -3 * vrm::pi / 4, phi},  // -2.356194490192345
      {phi, lambda, 2, 5 * vrm::pi / 4, phi},
      {phi, vrm::pi, 0, vrm::pi * std::cos(phi), phi},
      {phi, 3 * vrm::pi, 0, -vrm::pi * std::cos(phi), phi},
      {0, vrm::pi, 0, vrm::pi, 0},
      {2.0, 1.0, 0, std::cos(2.0), 2.0},  // beyond the pole, same formula
  };
  for (const auto& r : rows) {
    const Vector2 v = (*p)(SphericalCycle(r.phi, r.lambda, 0, r.cycle));
    EXPECT_NEAR(v.x, r.x, 4e-16 * std::fabs(r.x) + 1e-16) << r.phi << " " << r.lambda << " " << r.cycle;
    EXPECT_EQ(v.y, r.y);
  }
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(vrm::Nan, 1))));
}

TEST(PseudocylindricsTest, SinusoidalInverse) {
  const auto p = Make<SinusoidalDescriptor>();
  const double n = vrm::Nan;
  const struct {
    double x, y, phi, lambda;  // NaN phi: no point
  } rows[] = {
      {vrm::pi, 0, 0, vrm::pi},
      {-vrm::pi, 0, 0, -vrm::pi},
      {vrm::pi + 1e-9, 0, n, n},
      {0, 1.6, n, n},
      {0, -1.6, n, n},
      {0, vrm::piHalf, vrm::piHalf, 0},  // the pole: both coordinates, never one NaN
      {0, -vrm::piHalf, -vrm::piHalf, 0},
      {1, vrm::piHalf, n, n},
      {n, 0, n, n},
      {0, n, n, n},
      {0.5, 0.5, 0.5, 0.5 / std::cos(0.5)},
  };
  for (const auto& r : rows) {
    const SphericalCycle s = (*p)(Vector2(r.x, r.y));
    if (std::isnan(r.phi)) {
      EXPECT_TRUE(NoLocationAt(s)) << r.x << " " << r.y;
    } else {
      EXPECT_EQ(s.phi, r.phi) << r.x << " " << r.y;
      EXPECT_NEAR(s.lambda, r.lambda, 1e-15) << r.x << " " << r.y;
    }
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(s.cycle, 0);
  }
}

TEST(PseudocylindricsTest, SinusoidalReportsTheFrame) {
  const auto p = Make<SinusoidalDescriptor>();
  EXPECT_EQ(p->GetVersion(), 768);
  EXPECT_EQ(p->CycleCount(), 0);
  EXPECT_TRUE(p->HasInverse());
  EXPECT_TRUE(p->HasPartials());
  EXPECT_TRUE(p->IsAuthalic());
  EXPECT_FALSE(p->IsConformal());
  // Pointed poles: two meridians, no pole lines.
  EXPECT_EQ(ClosedOutlineCurves(*p), 2u);
}

TEST(PseudocylindricsTest, ACopyOutlivesItsSource) {
  std::shared_ptr<IProjection> copy;
  {
    const auto p = Make<SinusoidalDescriptor>();
    copy = p->Clone();
  }
  EXPECT_EQ(ClosedOutlineCurves(*copy), 2u);
  const Vector2 v = (*copy)(SphericalCycle(0, 1));
  EXPECT_EQ(v.x, 1);
}

// ---- registration ----

TEST(PseudocylindricsTest, EveryMakerOfTheFamilyBuildsInAPrivateRegistry) {
  ProjectionRegistry registry(PseudocylindricMakers());
  EXPECT_NO_THROW(registry.EnsureSetup());
  for (const char* name : {"sinusoidal", "Sanson-Flamsteed", "Mercator equal-area"})
    EXPECT_EQ(registry.GetProjectionByName(UTF8String(name))->FullName(), UTF8String("sinusoidal")) << name;
}

TEST(PseudocylindricsTest, SinusoidalDescriptor) {
  const SinusoidalDescriptor d;
  EXPECT_EQ(d.GetVersion(), 768);
  EXPECT_EQ(d.FullName(), UTF8String("sinusoidal"));
  EXPECT_EQ(d.MenuName(), UTF8String("sinusoidal"));
  EXPECT_EQ(d.FamilyName(), UTF8String(""));
  EXPECT_EQ(d.ParentName(), UTF8String(""));
  EXPECT_TRUE(*d.ProjectionClass() == *NewPseudocylindric());
  ASSERT_EQ(d.Aspects()->Count(), 1u);
  const ProjectionFactoryPtr f = d.DefaultAspect();
  EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Equatorial);
  EXPECT_EQ(unsigned(f->GetTraits().Bits()), 0x0Bu);
  EXPECT_EQ(f->GetVersion(), 0);
  EXPECT_EQ(f->DefaultPolicy(), 0u);
  EXPECT_EQ(f->GetDefaultParameters()->size(), 0u);
  EXPECT_TRUE(f->DefaultCenter() == kCentre);
  EXPECT_EQ(f->GetMonikerCount(), 3u);
  EXPECT_EQ(f->GetMenuMoniker(1), UTF8String("Sanson-Flamsteed"));
}

namespace {

constexpr double kDeg = vrm::toRadians;
const double kNan = vrm::Nan;

struct ForwardRow {
  double phiDeg, lambdaDeg, x, y, tolerance;
};

void ExpectForwardRows(const IProjection& p, const std::vector<ForwardRow>& rows, const char* what) {
  for (const auto& r : rows) {
    const Vector2 v = p(SphericalCycle(r.phiDeg * kDeg, r.lambdaDeg * kDeg));
    EXPECT_NEAR(v.x, r.x, r.tolerance) << what << " at " << r.phiDeg << ", " << r.lambdaDeg;
    EXPECT_NEAR(v.y, r.y, r.tolerance) << what << " at " << r.phiDeg << ", " << r.lambdaDeg;
  }
}

// A grid over the globe short of the edges: the inverse returns each forward point.
void ExpectRoundTrips(const IProjection& p, double maxLatitudeDeg, double tolerance, const char* what) {
  projection_checks::ExpectRoundTrips(p, maxLatitudeDeg, tolerance, what,
                                      {-175, -140, -105, -70, -35, 0, 35, 70, 105, 140, 175});
}

// PROJ at kProjInputs: +proj=NAME +R=1.
const double kProjSinu[][2] = {{-0.2738078411342047, -1.4835298641951802},
                               {-1.3089969389957474, -1.0471975511965976},
                               {-1.3172167071231651, -0.71558499331767511},
                               {-0.49202190568225818, -0.3490658503988659},
                               {0, 0},
                               {0.25782206683845199, 0.17453292519943295},
                               {0.80219986494195505, 0.69813170079773179},
                               {1.234134149488435, 0.78539816339744828},
                               {0.80586597723873699, 1.2217304763960306},
                               {0.27228668646123694, 1.4835298641951802},
                               {3.1415926535897931, 0},
                               {0.20327600267580112, -1.3089969389957472}};
const double kProjMoll[][2] = {{-0.58504446830334322, -1.3836295539366434},
                               {-1.5252822192014039, -1.0781767455494924},
                               {-1.3191768487830946, -0.76838511029568413},
                               {-0.45362931183882826, -0.38468692071043947},
                               {0, 0},
                               {0.23348599328122951, 0.19347990565739656},
                               {0.79892594180303766, 0.75090879200259109},
                               {1.2663611390350549, 0.8372734721038817},
                               {1.0756393632601871, 1.2189248377530129},
                               {0.58179422125721347, 1.3836295539366434},
                               {2.8284271247461903, 0},
                               {0.29921871687494522, -1.2813557811501246}};
const double kProjRobin[][2] = {{-1.525639514577994, -1.3199800672709945},
                                {-1.7744025154835115, -0.99339959018826485},
                                {-1.3580537494621157, -0.68711609581166577},
                                {-0.43646835923256316, -0.33537039451897144},
                                {0, -7.0375991103921373e-18},
                                {0.22116707294312501, 0.16768519725948572},
                                {0.81907803319332961, 0.67047032445967203},
                                {1.3275060528298246, 0.75336632729172714},
                                {1.4369859970111498, 1.1406650745034219},
                                {1.5171637394970052, 1.3199800672709945},
                                {2.6662696851016574, -7.0375991103921373e-18},
                                {0.44873319550373009, -1.2084152624607087}};
const double kProjGoode[][2] = {{-0.58504446830334322, -1.3308295539366435},
                                {-1.5252822192014039, -1.0253767455494924},
                                {-1.3191768487830946, -0.71558511029568417},
                                {-0.49202190568225818, -0.3490658503988659},
                                {0, 0},
                                {0.25782206683845199, 0.17453292519943295},
                                {0.80219986494195505, 0.69813170079773179},
                                {1.2663611390350549, 0.78447347210388174},
                                {1.0756393632601871, 1.1661248377530129},
                                {0.58179422125721347, 1.3308295539366435},
                                {3.1415926535897931, 0},
                                {0.29921871687494522, -1.2285557811501246}};
const double kProjBoggs[][2] = {{-0.37354701562424342, -1.4316013690674008},
                                {-1.4108318545636747, -1.06122064010829},
                                {-1.3200155959752773, -0.74096111243518636},
                                {-0.47269784275173582, -0.36637009614258725},
                                {0, 0},
                                {0.24538956389906005, 0.18375248657512352},
                                {0.80166459398085355, 0.72352040846012922},
                                {1.2517654333652899, 0.81021617432216908},
                                {0.92268420080554447, 1.2186436049077587},
                                {0.37147175442633096, 1.4316013690674008},
                                {2.9809051427491542, 0},
                                {0.24242220153026958, -1.2933890166960353}};

// Ulps between two doubles of the same sign.
int64_t UlpsApart(double a, double b) { return std::llabs(std::bit_cast<int64_t>(a) - std::bit_cast<int64_t>(b)); }

std::shared_ptr<ProjectionParameterArray> RobinsonStyle(uint16_t choice) {
  const RobinsonDescriptor d;
  auto parameters = d.DefaultAspect()->GetDefaultParameters()->Clone();
  auto style = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[0]->Clone());
  style->Pick(choice);
  (*parameters)[0] = style;
  return parameters;
}

}  // namespace

// ---- sinusoidal: reference and analyzer ----

TEST(PseudocylindricsTest, SinusoidalAgainstProj) {
  const auto p = Make<SinusoidalDescriptor>();
  ExpectProjTable(*p, kProjSinu, 1e-13, "sinu");
  ExpectRoundTrips(*p, 85, 1e-13, "sinusoidal");
}

TEST(PseudocylindricsTest, SinusoidalAnalyzer) {
  const auto p = Make<SinusoidalDescriptor>();
  const auto analyzer = p->GetAnalyzer();
  double a, b;
  analyzer->TissotAB(Spherical(45 * kDeg, vrm::pi), a, b);
  EXPECT_NEAR(a, 2.6053, 5e-5);
  EXPECT_NEAR(b, 0.3838, 5e-5);
  EXPECT_NEAR(a * b, 1, 1e-15);
  EXPECT_DOUBLE_EQ(analyzer->TissotA(Spherical(0, 2.5)), 1);
  EXPECT_DOUBLE_EQ(analyzer->TissotB(Spherical(0, 2.5)), 1);
  // A longitude beyond the edge is wrapped first.
  EXPECT_DOUBLE_EQ(analyzer->TissotA(Spherical(45 * kDeg, vrm::pi + vrm::twoPi)), a);

  const auto numerical = NewProjectionAnalyzer(*p, 0);
  for (const Spherical s :
       {Spherical(45 * kDeg, vrm::pi * 0.9), Spherical(-30 * kDeg, -2.0), Spherical(70 * kDeg, 0.4)}) {
    double c[4], n[4];
    analyzer->Partials(s, c[0], c[1], c[2], c[3]);
    numerical->Partials(s, n[0], n[1], n[2], n[3]);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i], n[i], 1e-8 * std::fmax(1, std::fabs(n[i]))) << i;
    EXPECT_NEAR(analyzer->XPartialPhi(s), -s.lambda * std::sin(s.phi), 1e-15);
  }
  EXPECT_NEAR(analyzer->ArealIsocolAzimuth(Spherical(-30 * kDeg, -2.0)),
              -std::atan2(-2.0 * std::cos(-30 * kDeg), std::sin(-30 * kDeg)), 1e-15);
}

// ---- Mollweide, Bromley, Atlantis ----

TEST(PseudocylindricsTest, MollweideGroupValues) {
  const auto mollweide = Make<MollweideDescriptor>();
  const auto bromley = Make<BromleyDescriptor>();
  const auto atlantis = MakeAt<AtlantisDescriptor>(DegreesCentre(45, -30, 90));
  const double r2 = std::sqrt(2.0);
  ExpectForwardRows(*mollweide,
                    {{0, 180, 2.8284271247461903, 0, 1e-15},
                     {60, 180, 1.83033866304, 1.07817674555, 1e-10},
                     {90, 0, 0, r2, 1e-4},
                     {-90, 0, 0, -r2, 1e-4}},
                    "Mollweide");
  ExpectForwardRows(*bromley, {{0, 180, vrm::pi, 0, 1e-15}, {90, 0, 0, 4 / vrm::pi, 1e-4}}, "Bromley");
  ExpectForwardRows(*atlantis, {{0, 180, 0, -2 * r2, 1e-15}, {60, 0, 1.07817674555, 0, 1e-10}}, "Atlantis");

  const struct {
    const IProjection* p;
    double x, y, phi, lambda;  // NaN phi: no point
  } inverse[] = {
      {mollweide.get(), 2 * r2, 0, 0, vrm::pi}, {mollweide.get(), 0, 1.5, kNan, kNan},
      {mollweide.get(), 3, 0, kNan, kNan},      {mollweide.get(), 0, r2, vrm::piHalf, 0},
      {mollweide.get(), kNan, 0, kNan, kNan},   {bromley.get(), vrm::pi, 0, 0, vrm::pi},
      {atlantis.get(), 0, -2 * r2, 0, vrm::pi}, {atlantis.get(), 3, 0, kNan, kNan},
  };
  for (const auto& r : inverse) {
    const SphericalCycle s = (*r.p)(Vector2(r.x, r.y));
    if (std::isnan(r.phi)) {
      EXPECT_TRUE(NoLocationAt(s)) << r.x << " " << r.y;
    } else {
      EXPECT_NEAR(s.phi, r.phi, 1e-15) << r.x << " " << r.y;
      EXPECT_NEAR(s.lambda, r.lambda, 1e-15) << r.x << " " << r.y;
    }
  }
  for (const auto* p : {mollweide.get(), bromley.get(), atlantis.get()})
    ExpectRoundTrips(*p, 85, 1e-10, "Mollweide group");
}

TEST(PseudocylindricsTest, MollweideAgainstProj) { ExpectProjTable(*Make<MollweideDescriptor>(), kProjMoll, 1e-10, "moll"); }

namespace {

// An auxiliary-angle equation f(theta) = K sin phi, with the ordinate y(theta) its forward gives.
struct AngleEquation {
  const char* name;
  std::shared_ptr<IProjection> projection;  // null for the Mollweide angle alone
  double k;
  std::function<long double(long double)> f, df, y;
  std::function<double(double)> formerStart;
};

// The root in long double by Newton's rule from the given start, for the target in double.
long double ExactRoot(const AngleEquation& e, double target, double start) {
  long double t = start;
  for (int i = 0; i < 30; ++i) {
    const long double d = e.df(t);
    if (d == 0) break;
    t -= (e.f(t) - target) / d;
  }
  return t;
}

// The rule from the former start, in double.
double FormerRoot(const AngleEquation& e, double phi, double target) {
  return NewtonRule(e.formerStart(phi), kTolerance, [&](double t) { return double(e.f(t) - target) / double(e.df(t)); });
}

// How far the double residual f(theta) - target fixes the root: two units of the target over
// f' there (large near the poles, where f' vanishes).
long double Resolution(const AngleEquation& e, double target, long double root) {
  return 2 * UlpOf(target) / std::fabs(e.df(root));
}

// The half-degree grid and the edge rows.
std::vector<double> AngleRows() {
  std::vector<double> rows = {vrm::piHalf, -vrm::piHalf, 1e-300, -1e-300, 0.0, std::nextafter(vrm::piHalf, 0.0),
                              vrm::piHalf - 1e-3, vrm::piHalf - 0.99e-3, 1e-8};
  for (double degrees = -90; degrees <= 90; degrees += 0.5) rows.push_back(degrees * vrm::toRadians);
  return rows;
}

const AngleEquation kMollweide{
    "Mollweide", nullptr, vrm::pi, [](long double t) { return 2 * t + std::sin(2 * t); },
    [](long double t) { return 4 * std::cos(t) * std::cos(t); }, [](long double t) { return t; },
    [](double phi) {
      const double a = vrm::piHalf - std::fabs(phi), s = vrm::Sin(a / 2);
      return a < 1e-3 ? std::copysign(vrm::piHalf - std::cbrt(1.5 * vrm::pi * s * s), phi) : 0.999 * phi;
    }};

}  // namespace

// The start from the table changes the steps, not the quality of the answer: on a half-degree
// grid and at the edges it lies no farther from the exact root than the former start's answer,
// within 1 ulp, or within what the double residual can tell apart (near the poles, where f'
// vanishes, that is many ulps).
TEST(PseudocylindricsTest, MollweideThetaStartKeepsTheAnswer) {
  for (double phi : AngleRows()) {
    SCOPED_TRACE(phi);
    const double target = vrm::pi * vrm::Sin(phi);
    const double now = MollweideTheta(phi, kTolerance), composite = CompositeMollweideTheta(phi, kTolerance);
    const double former = std::fabs(phi) == vrm::piHalf ? phi : FormerRoot(kMollweide, phi, target);
    const long double exact = std::fabs(phi) == vrm::piHalf ? phi : ExactRoot(kMollweide, target, now);
    const long double resolution = std::fabs(phi) == vrm::piHalf ? 0 : Resolution(kMollweide, target, exact);
    const long double allowed = std::max(std::fabs(former - exact), resolution) + UlpOf(exact);
    EXPECT_LE(std::fabs(now - exact), allowed);
    EXPECT_LE(std::fabs(composite - exact), allowed);
  }
  EXPECT_TRUE(std::isnan(MollweideTheta(vrm::Nan, kTolerance)));
  // One unit below the pole the composite's derivative rounds to 0: its start is the answer.
  const double below = std::nextafter(vrm::piHalf, 0.0);
  EXPECT_NEAR(CompositeMollweideTheta(below, kTolerance), vrm::piHalf, 1e-10);
  // Two steps from the tables on a fine grid away from the equator and the poles: the first lands
  // within tolerance, the next ends the rule.
  for (double degrees = 1; degrees <= 89; degrees += 0.125) {
    const double phi = degrees * vrm::toRadians;
    int mollweide = 0, sineSum = 0;
    const double target = vrm::pi * std::sin(phi);
    NewtonRule(MollweideStart(phi, target), kTolerance, [&](double theta) {
      ++mollweide;
      return (2 * theta + std::sin(2 * theta) - target) / (4 * std::pow(std::cos(theta), 2));
    });
    const double sum = (1 + vrm::piHalf) * std::sin(phi);
    NewtonRule(SineSumStartTable()(sum), kTolerance, [&](double theta) {
      ++sineSum;
      return (theta + std::sin(theta) - sum) / (1 + std::cos(theta));
    });
    EXPECT_EQ(mollweide, 2) << degrees;
    EXPECT_EQ(sineSum, 2) << degrees;
  }
}

// The same for the forwards whose starts come from tables, on their ordinates.
TEST(PseudocylindricsTest, TabledStartsKeepTheForwards) {
  const auto sineSum = [](long double t) { return t + std::sin(t); };
  const auto sineSumSlope = [](long double t) { return 1 + std::cos(t); };
  const double eckertIVy = 2 * std::sqrt(vrm::pi / (vrm::pi + 4)), eckertVIy = 2 / std::sqrt(vrm::pi + 2);
  const AngleEquation rows[] = {
      {"Eckert IV", Make<EckertIVDescriptor>(), (vrm::pi + 4) / 2,
       [](long double t) { return t + std::sin(t) * std::cos(t) + 2 * std::sin(t); },
       [](long double t) { return 2 * std::cos(t) * (1 + std::cos(t)); },
       [=](long double t) { return eckertIVy * std::sin(t); }, [](double phi) { return phi; }},
      {"Eckert VI", Make<EckertVIDescriptor>(), 1 + vrm::pi / 2, sineSum, sineSumSlope,
       [=](long double t) { return eckertVIy * t; }, [](double phi) { return phi; }},
      {"Nell", Make<NellDescriptor>(), 2, sineSum, sineSumSlope, [](long double t) { return t; },
       [](double phi) { return 0.999 * phi; }},
      // a double root at the poles
      {"Putnins P2", Make<PutninsP2Descriptor>(), (4 * vrm::pi - 5.196152422706632) / 6 / 2,
       [](long double t) { return t + std::sin(t) * std::cos(t) - std::sin(t); },
       [](long double t) { return 1 + std::cos(2 * t) - std::cos(t); },
       [](long double t) { return 1.71848 * std::sin(t); }, [](double phi) { return phi / 2; }},
      {"Wagner IV", Make<WagnerIVDescriptor>(), (4 * vrm::pi + 5.196152422706632) / 6,
       [](long double t) { return 2 * t + std::sin(2 * t); }, [](long double t) { return 2 + 2 * std::cos(2 * t); },
       [](long double t) { return 1.56548 * std::sin(t); }, [](double phi) { return phi / 2; }},
      {"McBryde-Thomas flat-pole sinusoidal", Make<McBrydeThomasFPSDescriptor>(), 2 * (vrm::pi / 4 + 1),
       [](long double t) { return t + 2 * std::sin(t); }, [](long double t) { return 1 + 2 * std::cos(t); },
       [](long double t) { return std::sqrt(6 / (vrm::pi + 4)) * t; }, [](double phi) { return phi; }},
      {"McBryde-Thomas II", Make<McBrydeThomasIIDescriptor>(), 1.41546,
       [](long double t) { return 0.45503 * std::sin(0.732552432440352 * t) + std::sin(t); },
       [](long double t) { return 0.45503 * 0.732552432440352 * std::cos(0.732552432440352 * t) + std::cos(t); },
       [](long double t) { return 1.444946 * std::sin(0.732552432440352 * t); }, [](double phi) { return phi; }},
  };
  for (const AngleEquation& e : rows)
    for (double phi : AngleRows())
      for (double lambda : {0.0, vrm::pi, -vrm::pi}) {
        SCOPED_TRACE(testing::Message() << e.name << " " << phi << " " << lambda);
        const double y = (*e.projection)(SphericalCycle(phi, lambda)).y;
        // Eckert IV's pole band is the pole itself, as before.
        if (e.name == std::string("Eckert IV") && vrm::piHalf - std::fabs(phi) < 4 * kTolerance) {
          EXPECT_EQ(y, e.y(phi < 0 ? -vrm::piHalf : vrm::piHalf));
          continue;
        }
        const double target = e.k * vrm::Sin(phi), former = FormerRoot(e, phi, target);
        const long double root = ExactRoot(e, target, former), exact = e.y(root);
        const long double resolution = std::fabs(e.y(root + Resolution(e, target, root)) - exact);
        EXPECT_LE(std::fabs(y - exact), std::max(std::fabs(double(e.y(former)) - exact), resolution) + 2 * UlpOf(exact));
      }
}

// The abscissas take cos theta from the rule's last step: as near the exact value as the
// cosine of the answer would be (the y field holds x at longitude pi).
TEST(PseudocylindricsTest, AbscissasFromTheLastStep) {
  const auto sineSum = [](long double t) { return t + std::sin(t); };
  const auto sineSumSlope = [](long double t) { return 1 + std::cos(t); };
  const long double pi = vrm::pi;
  const AngleEquation rows[] = {
      {"Nell", Make<NellDescriptor>(), 2, sineSum, sineSumSlope,
       [=](long double t) { return (std::cos(t) + 1) * pi / 2; }, [](double phi) { return 0.999 * phi; }},
      {"Eckert VI", Make<EckertVIDescriptor>(), 1 + vrm::pi / 2, sineSum, sineSumSlope,
       [=](long double t) { return pi * (1 + std::cos(t)) / std::sqrt(pi + 2); }, [](double phi) { return phi; }},
      {"Eckert IV", Make<EckertIVDescriptor>(), (vrm::pi + 4) / 2,
       [](long double t) { return t + std::sin(t) * std::cos(t) + 2 * std::sin(t); },
       [](long double t) { return 2 * std::cos(t) * (1 + std::cos(t)); },
       [=](long double t) { return 2 * pi * (1 + std::cos(t)) / std::sqrt(pi * (pi + 4)); },
       [](double phi) { return phi; }},
      {"McBryde-Thomas flat-pole sinusoidal", Make<McBrydeThomasFPSDescriptor>(), 2 * (vrm::pi / 4 + 1),
       [](long double t) { return t + 2 * std::sin(t); }, [](long double t) { return 1 + 2 * std::cos(t); },
       [=](long double t) { return (std::cos(t) + 0.5L) * std::sqrt(6 / (pi + 4)) * pi * 2 / 3; },
       [](double phi) { return phi; }},
      {"Putnins P2", Make<PutninsP2Descriptor>(), (4 * vrm::pi - 5.196152422706632) / 6 / 2,
       [](long double t) { return t + std::sin(t) * std::cos(t) - std::sin(t); },
       [](long double t) { return 1 + std::cos(2 * t) - std::cos(t); },
       [=](long double t) { return 1.8949L * pi * (std::cos(t) - 0.5L); }, [](double phi) { return phi / 2; }},
  };
  for (const AngleEquation& e : rows)
    for (double phi : AngleRows()) {
      SCOPED_TRACE(testing::Message() << e.name << " " << phi);
      if (e.name == std::string("Eckert IV") && vrm::piHalf - std::fabs(phi) < 4 * kTolerance) continue;
      const double x = (*e.projection)(SphericalCycle(phi, vrm::pi)).x;
      const double target = e.k * vrm::Sin(phi), former = FormerRoot(e, phi, target);
      const long double root = ExactRoot(e, target, former), exact = e.y(root);
      const long double resolution = std::fabs(e.y(root + Resolution(e, target, root)) - exact);
      EXPECT_LE(std::fabs(x - exact), std::max(std::fabs(double(e.y(former)) - exact), resolution) + 2 * UlpOf(exact));
    }
}

namespace {

// A forward whose angle solves an equation of the Mollweide kind: how it forms the right-hand
// side, its former rule, its former coordinates at longitude pi (in double, with the former
// trigonometry), and the coordinates at longitude pi from an exact angle.
struct FormerForward {
  const char* name;
  std::shared_ptr<IProjection> projection;
  std::function<double(double)> target;
  std::function<double(double, double)> former;      // phi, target
  std::function<Vector2(double, double)> formerXY;   // phi, former angle
  std::function<long double(long double, double)> x, y;  // theta, phi
};

// Each coordinate lies no farther from the exact root's than the former forward's, or than what
// the double target can tell apart, within 2 ulp; at longitudes pi and -pi.
void ExpectNoFartherThanBefore(const AngleEquation& e, const FormerForward& r, double phi, double target) {
  const double former = r.former(phi, target);
  const Vector2 before = r.formerXY(phi, former);
  const long double root = ExactRoot(e, target, former), step = Resolution(e, target, root);
  for (double sign : {1.0, -1.0}) {
    SCOPED_TRACE(testing::Message() << r.name << " " << phi << " " << sign);
    const Vector2 v = (*r.projection)(SphericalCycle(phi, sign * vrm::pi));
    for (int axis = 0; axis < 2; ++axis) {
      const auto out = [&](long double t) { return axis == 0 ? sign * r.x(t, phi) : r.y(t, phi); };
      const long double exact = out(root), was = axis == 0 ? sign * before.x : before.y;
      const long double allowed =
          std::max(std::fabs(was - exact), std::fabs(out(root + step) - exact)) + 2 * UlpOf(exact);
      EXPECT_LE(std::fabs((axis == 0 ? v.x : v.y) - exact), allowed) << (axis == 0 ? "x" : "y");
    }
  }
}

}  // namespace

// The forwards that take the sine and cosine of the angle from the rule's last double angle, and
// Hatano's from the Mollweide table's start, against their former rules and trigonometry.
TEST(PseudocylindricsTest, HalfAnglesKeepTheForwards) {
  const auto w4 = Make<WagnerIVDescriptor>();
  const auto& iv = dynamic_cast<const WagnerIVEquatorial&>(*w4);
  const double k4 = iv.K(), x4 = iv.XFactor(), pi = vrm::pi;
  const auto wagner = [](double phi, double target) { return WagnerTheta(phi, target, kTolerance); };
  // x factor and y factor of a forward x = factor lambda cos theta, y = factor sin theta.
  const auto cosSin = [](double xFactor, double yFactor) {
    return [=](double, double theta) {
      double s, c;
      vrm::SinCos(theta, &s, &c);
      return Vector2(xFactor * vrm::pi * c, yFactor * s);
    };
  };
  const FormerForward rows[] = {
      {"Wagner IV", w4, [=](double phi) { return k4 * vrm::Sin(phi); }, wagner, cosSin(x4, 1.56548),
       [=](long double t, double) { return x4 * pi * std::cos(t); },
       [](long double t, double) { return (long double)1.56548 * std::sin(t); }},
      {"Wagner V", Make<WagnerVDescriptor>(), [](double phi) { return 3.00896 * vrm::Sin(0.8855 * phi); }, wagner,
       cosSin(0.90977, 1.65014), [=](long double t, double) { return (long double)(0.90977 * pi) * std::cos(t); },
       [](long double t, double) { return (long double)1.65014 * std::sin(t); }},
      {"Hatano", Make<HatanoDescriptor>(),
       [](double phi) { return (phi >= 0 ? 2.67595 : 2.43763) * vrm::Sin(phi); },
       [](double phi, double target) {
         return NewtonRule(0.5 * phi, kTolerance, [target](double t) {
           double s2, c2;
           vrm::SinCos(2 * t, &s2, &c2);
           return (2 * t + s2 - target) / (c2 + 2 + c2);
         });
       },
       [](double phi, double theta) {
         double s, c;
         vrm::SinCos(theta, &s, &c);
         return Vector2(c * (vrm::pi * 0.85), (phi >= 0 ? 1.75859 : 1.93052) * s);
       },
       [=](long double t, double) { return std::cos(t) * (long double)(pi * 0.85); },
       [](long double t, double phi) { return (long double)(phi >= 0 ? 1.75859 : 1.93052) * std::sin(t); }},
      {"Boggs", Make<BoggsDescriptor>(), [](double phi) { return vrm::pi * vrm::Sin(phi); },
       [](double phi, double) { return CompositeMollweideTheta(phi, kTolerance); },
       [](double phi, double theta) {
         const double weight = vrm::pi / 2.8284271247461903;
         return Vector2(2.00276 * vrm::pi / (weight / vrm::Cos(theta) + 1 / vrm::Cos(phi)),
                        (kSqrt2 * vrm::Sin(theta) + phi) * 0.4993109508877749);
       },
       [=](long double t, double phi) {
         const long double weight = pi / 2.8284271247461903;
         return (long double)(2.00276 * pi) / (weight / std::cos(t) + 1 / std::cos((long double)phi));
       },
       [=](long double t, double phi) { return (kSqrt2 * std::sin(t) + phi) * (long double)0.4993109508877749; }},
  };
  for (const FormerForward& r : rows)
    for (double phi : AngleRows()) {
      // Boggs's poles are their own case, as before.
      if (r.name == std::string("Boggs") && std::fabs(phi) == vrm::piHalf) continue;
      ExpectNoFartherThanBefore(kMollweide, r, phi, r.target(phi));
    }
  for (const FormerForward& r : rows) EXPECT_TRUE(NoPointAt((*r.projection)(SphericalCycle(vrm::Nan, 1.0)))) << r.name;
}

// Putniņš P6 and P6´ by Newton's rule against the former root finder (Brent's method from the
// linear start, polished by one Newton step where the residual stayed above 1e-9).
TEST(PseudocylindricsTest, PutninsP6NewtonKeepsTheForward) {
  const double pole = 1.7320508075688772;
  const struct {
    const char* name;
    std::shared_ptr<IProjection> projection;
    int lead;
    double k, xFactor, xOffset, yFactor;
  } rows[] = {{"P6", Make<PutninsP6Descriptor>(), 4, 2.14714, 1.01346, 2, 0.9191005},
              {"P6´", Make<PutninsP6PDescriptor>(), 6, 5.61125, 0.44329, 3, 0.804049}};
  for (const auto& r : rows) {
    const long double lead = r.lead;
    const AngleEquation e{r.name, r.projection, 0,
                          [=](long double p) { return (lead - std::sqrt(1 + p * p)) * p - std::asinh(p); },
                          [=](long double p) { return lead - 2 * std::sqrt(1 + p * p); }, nullptr, nullptr};
    const auto former = [&](double phi, double k) {
      const P6Func p6(k);
      const P6PFunc p6p(k);
      const ScalarFunction& f = r.lead == 4 ? static_cast<const ScalarFunction&>(p6) : p6p;
      if (std::fabs(phi) == vrm::piHalf || !(f(pole) > 0)) return pole;
      double p = Root(0, std::fabs(phi) * 1.1026577908435842, pole, kTolerance, f, -k, f(pole));
      if (!(std::fabs(f(p)) <= 1e-9))
        p = std::fmin(std::fmax(p - f(p) / (r.lead - 2 * std::sqrt(1 + p * p)), 0.0), pole);
      return p;
    };
    const FormerForward f{
        r.name,
        r.projection,
        [&](double phi) { return r.k * vrm::Sin(std::fabs(phi)); },
        former,
        [&](double phi, double p) {
          return Vector2(r.xFactor * vrm::pi * (r.xOffset - std::sqrt(1 + p * p)), std::copysign(r.yFactor, phi) * p);
        },
        [&](long double p, double) { return r.xFactor * (long double)vrm::pi * (r.xOffset - std::sqrt(1 + p * p)); },
        [&](long double p, double phi) { return std::copysign(r.yFactor, phi) * p; }};
    for (double phi : AngleRows()) {
      const double k = f.target(phi);
      if (former(phi, k) == pole) {
        EXPECT_EQ((*r.projection)(SphericalCycle(phi, vrm::pi)).y, std::copysign(r.yFactor, phi) * pole) << phi;
        continue;
      }
      ExpectNoFartherThanBefore(e, f, phi, k);
    }
  }
}

namespace {

// The half-degree grid and the edge rows, with a hundredth-degree grid from pole to pole.
std::vector<double> AngleRowsDense() {
  std::vector<double> rows = AngleRows();
  for (int i = -8999; i <= 8999; ++i) rows.push_back(i * 0.01 * vrm::toRadians);
  return rows;
}

}  // namespace

// The sine-and-cosine rule takes its steps' trigonometry inline from the paired function: the
// same angle, sine and cosine to the bit as from the scalar calls, for P2's steps (from the
// table, and from phi / 2 beside the poles, where they are many) and for the sine sum's.
TEST(PseudocylindricsTest, InlineTrigKeepsTheSinCosRule) {
  const auto former = [](double theta0, double& s, double& c, const auto& step) {
    double last = vrm::Nan;
    const double theta = NewtonRule(theta0, kTolerance, [&](double t) {
      vrm::SinCos(t, &s, &c);
      last = t;
      return step(t, s, c);
    });
    const double d = last - theta;
    if (std::fabs(d) < 1e-8) {
      const double s0 = s;
      s = s0 - c * d;
      c += s0 * d;
    } else {
      vrm::SinCos(theta, &s, &c);
    }
    return theta;
  };
  const double p2 = (4 * vrm::pi - 5.196152422706632) / 6 / 2, sum = 1 + vrm::pi / 2;
  const NewtonStartTable p2Start([](double t) { return t + std::sin(t) * std::cos(t) - std::sin(t); }, vrm::pi / 3, 2);
  for (double phi : AngleRowsDense())
    for (int row = 0; row < 3; ++row) {
      const double target = (row == 2 ? sum : p2) * vrm::Sin(phi);
      const auto step = [=](double t, double s, double c) {
        return row == 2 ? (t + s - target) / (1 + c) : (t + s * c - s - target) / (1 + c * c - s * s - c);
      };
      const double start = row == 0 ? phi / 2 : row == 1 ? p2Start(target) : SineSumStartTable()(target);
      double s, c, s0, c0;
      const double now = NewtonRuleSinCos(start, kTolerance, s, c, step), was = former(start, s0, c0, step);
      EXPECT_EQ(std::memcmp(&now, &was, sizeof now), 0) << row << " " << phi;
      EXPECT_EQ(std::memcmp(&s, &s0, sizeof s), 0) << row << " " << phi;
      EXPECT_EQ(std::memcmp(&c, &c0, sizeof c), 0) << row << " " << phi;
    }
}

// Mollweide's steps turn the previous step's sine and cosine of the angle, and give those of
// the answer: against the former rule and trigonometry.
TEST(PseudocylindricsTest, MollweideTurnedStepsKeepTheForward) {
  const auto mollweide = Make<MollweideDescriptor>();
  const double xFactor = (1 / vrm::pi) * 2.8284271247461903;
  const FormerForward r{"Mollweide", mollweide, [](double phi) { return vrm::pi * vrm::Sin(phi); },
                        // The angle as it was: the rule on fresh sin 2 theta and cos 2 theta.
                        [](double phi, double) { return MollweideTheta(phi, kTolerance); },
                        [=](double, double theta) {
                          double s, c;
                          vrm::SinCos(theta, &s, &c);
                          return Vector2(vrm::pi * xFactor * c, kSqrt2 * s);
                        },
                        [=](long double t, double) { return (long double)vrm::pi * xFactor * std::cos(t); },
                        [](long double t, double) { return (long double)kSqrt2 * std::sin(t); }};
  for (double phi : AngleRowsDense()) {
    if (std::fabs(phi) == vrm::piHalf) {
      const Vector2 pole = (*mollweide)(SphericalCycle(phi, vrm::pi));
      EXPECT_EQ(pole.y, std::copysign(kSqrt2, phi));
      EXPECT_EQ(pole.x, vrm::pi * xFactor * vrm::Cos(vrm::piHalf));
      continue;
    }
    ExpectNoFartherThanBefore(kMollweide, r, phi, r.target(phi));
  }
  // The same coordinates at the small and the zero longitudes, in proportion.
  for (double phi : {0.3, -1.2, 1e-300}) {
    const Vector2 v = (*mollweide)(SphericalCycle(phi, 1e-300)), w = (*mollweide)(SphericalCycle(phi, vrm::pi));
    EXPECT_EQ(v.y, w.y);
    EXPECT_NEAR(v.x / 1e-300, w.x / vrm::pi, 1e-15);
    EXPECT_EQ((*mollweide)(SphericalCycle(phi, 0.0)).x, 0.0);
  }
  EXPECT_TRUE(NoPointAt((*mollweide)(SphericalCycle(vrm::Nan, 1.0))));
}

// Robinson's forward evaluates each window's cubic in power form: no farther from the exact cubic
// through the window's nodes than the former Neville pass, within 2 ulp.
TEST(PseudocylindricsTest, RobinsonWindowCubicsKeepTheForward) {
  const auto robinson = Make(RobinsonDescriptor(), RobinsonStyle(0));
  std::vector<double> rows = {0.0, 1e-300, vrm::piHalf, std::nextafter(vrm::piHalf, 0.0), 1e-8};
  for (double degrees = 0; degrees <= 90; degrees += 0.05) rows.push_back(degrees * vrm::toRadians);
  for (int node = 0; node <= 18; ++node)
    for (double d : {-1e-15, 0.0, 1e-15}) rows.push_back(node * 5 * vrm::toRadians + d);
  const double xs[] = {1.0007, 1.0,    0.9986, 0.9954, 0.99,   0.9822, 0.973,  0.96,   0.9427, 0.9216, 0.8962,
                       0.8679, 0.835,  0.7986, 0.7597, 0.7186, 0.6732, 0.6213, 0.5722, 0.5322, 0.5013};
  const double ys[] = {-0.062, 0.0,    0.062,  0.124,  0.186,  0.248,  0.31,   0.372,  0.434, 0.4958, 0.5571,
                       0.6176, 0.6769, 0.7346, 0.7903, 0.8435, 0.8936, 0.9394, 0.9761, 1.0,   1.0111};
  for (double a : rows) {
    if (a > vrm::piHalf) continue;
    // The window as the forward picks it: centred below 55 degrees, one node lower above.
    const int u = int(std::fmin(std::fmax(std::floor(a * vrm::toDegrees * 0.2), 0.0), 18.0)), j = u < 11 ? u : u - 1;
    const auto lagrange = [&](const double* values) {
      long double sum = 0;
      for (int i = 0; i < 4; ++i) {
        long double w = values[j + i];
        for (int m = 0; m < 4; ++m)
          if (m != i)
            w *= ((long double)a - (j + m - 1) * 5 * vrm::toRadians) /
                 ((long double)((j + i - 1) * 5 * vrm::toRadians) - (j + m - 1) * 5 * vrm::toRadians);
        sum += w;
      }
      return sum;
    };
    const Vector2 former = RobinsonEquatorial::InterpolatedXY(a);
    for (double phi : {a, -a})
      for (double lambda : {vrm::pi, -vrm::pi}) {
        SCOPED_TRACE(testing::Message() << phi << " " << lambda);
        const Vector2 v = (*robinson)(SphericalCycle(phi, lambda));
        const long double x = lambda * (lagrange(xs) * (long double)0.8487),
                          y = std::copysign(1.0, phi) * lagrange(ys) * (long double)1.3523;
        const double formerX = lambda * (former.x * 0.8487), formerY = std::copysign(former.y * 1.3523, phi);
        EXPECT_LE(std::fabs(v.x - x), std::fabs(formerX - x) + 2 * UlpOf(x));
        EXPECT_LE(std::fabs(v.y - y), std::fabs(formerY - y) + 2 * UlpOf(y));
      }
  }
}

// Eckert IV's inverse takes cos theta as sqrt((1 - s)(1 + s)): no farther from the exact inverse
// than the former cosine of the arcsine, within 2 ulp, on a grid of ordinates and at the edges.
TEST(PseudocylindricsTest, EckertIVInverseKeepsItsAnswers) {
  const auto p = Make<EckertIVDescriptor>();
  const double inverseY = std::sqrt((vrm::pi + 4) / vrm::pi) / 2, inverseK = 2 / (vrm::pi + 4),
               cx = 2 / std::sqrt(vrm::pi * (vrm::pi + 4)), top = 1 / inverseY;
  std::vector<double> ys = {0.0, 1e-300, -1e-300, top, -top, std::nextafter(top, 0.0), 1e-8};
  for (int i = -200; i <= 200; ++i) ys.push_back(i * top / 200);
  for (double y : ys)
    for (double x : {0.5, cx * vrm::pi, -cx * vrm::pi}) {
      SCOPED_TRACE(testing::Message() << x << " " << y);
      const SphericalCycle now = (*p)(Vector2(x, y));
      const double s = y * inverseY;
      if (!(std::fabs(s) <= 1)) continue;
      const double theta = vrm::Asin(s), c = vrm::Cos(theta);
      const double formerPhi = vrm::Asin((theta + s * c + 2 * s) * inverseK), formerLambda = x / (cx * (1 + c));
      const long double ls = s, lc = std::sqrt((1 - ls) * (1 + ls)), lt = std::asin(ls);
      const long double phi = std::asin((lt + ls * lc + 2 * ls) * inverseK), lambda = x / (cx * (1 + lc));
      EXPECT_LE(std::fabs(now.phi - phi), std::fabs(formerPhi - phi) + 2 * UlpOf(phi));
      if (std::fabs(lambda) <= vrm::pi) {
        EXPECT_LE(std::fabs(now.lambda - lambda), std::fabs(formerLambda - lambda) + 2 * UlpOf(lambda));
      }
    }
}

TEST(PseudocylindricsTest, BromleyScalesAndOutline) {
  const auto p = Make<BromleyDescriptor>();
  const auto& bromley = dynamic_cast<const BromleyEquatorial&>(*p);
  EXPECT_EQ(bromley.XScale(), 1.1107207345395915);
  EXPECT_EQ(bromley.YScale(), 0.9003163161571062);
  EXPECT_EQ(bromley.YScale() * bromley.XScale(), 1.0);
  // The outline built by the Mollweide part traces the Bromley forward.
  double widest = 0;
  for (const auto& curve : *(*p->GetBounds())[0])
    for (double t = 0; t <= 1; t += 0.125) widest = std::fmax(widest, std::fabs(curve->F(UnitInterval(t)).x));
  EXPECT_NEAR(widest, vrm::pi, 1e-12);
  EXPECT_EQ(ClosedOutlineCurves(*p), 4u);
  EXPECT_EQ(ClosedOutlineCurves(*p->Clone()), 4u);
}

TEST(PseudocylindricsTest, AtlantisAndBromleyHoldTheirCentres) {
  const struct {
    bool atlantis;
    double phi, lambda, spin;
    bool allowed;
  } rows[] = {
      {true, 45, -30, 90, true}, {true, 45, -29, 90, false}, {true, 0, 0, 0, false},
      {false, 0, 30, 0, true},   {false, 10, 0, 0, false},   {false, 0, 0, 5, false},
  };
  for (const auto& r : rows) {
    const ProjectionCenter c = DegreesCentre(r.phi, r.lambda, r.spin);
    const std::string message =
        MessageOf([&] { r.atlantis ? MakeAt<AtlantisDescriptor>(c) : MakeAt<BromleyDescriptor>(c); });
    EXPECT_EQ(message, r.allowed ? "(no exception)"
                                 : "ProjectionFactoryError: This projection center is not allowed for this projection.")
        << r.atlantis << " " << r.phi << " " << r.lambda << " " << r.spin;
  }
}

// ---- the auxiliary-angle classes end for every input ----

TEST(PseudocylindricsTest, NewtonClassesEndOnPolesNanAndInfinity) {
  const std::vector<std::shared_ptr<IProjection>> projections = {
      Make<MollweideDescriptor>(), Make<BromleyDescriptor>(),   MakeAt<AtlantisDescriptor>(DegreesCentre(45, -30, 90)),
      Make<GoodeDescriptor>(),     Make<PhilbrickDescriptor>(), Make<BoggsDescriptor>()};
  for (const auto& p : projections) {
    for (double phi : {vrm::piHalf, -vrm::piHalf}) {
      const Vector2 v = (*p)(SphericalCycle(phi, 1.0));
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << phi;
    }
    EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(kNan, 1.0))));
    for (double phi : {HUGE_VAL, -HUGE_VAL}) EXPECT_TRUE(std::isnan((*p)(SphericalCycle(phi, 1.0)).x)) << phi;
  }
}

// A Mollweide pole is one point on the axis, however far out its meridian, and the
// auxiliary angle meets it from beside it.
TEST(PseudocylindricsTest, MollweidePolesArePoints) {
  const double r2 = std::sqrt(2.0);
  const struct {
    std::shared_ptr<IProjection> p;
    double y;  // of the north pole (Philbrick's south is sinusoidal)
  } rows[] = {{Make<MollweideDescriptor>(), r2},
              {Make<BromleyDescriptor>(), 4 / vrm::pi},
              {Make<GoodeDescriptor>(), r2 - 0.05280352736854077},
              {Make<PhilbrickDescriptor>(), r2}};
  for (const auto& r : rows) {
    for (double pole : {90.0, -90.0})
      for (double lambda : {-180.0, -30.0, 180.0}) {
        const Vector2 v = At(*r.p, pole, lambda);
        EXPECT_NEAR(v.x, 0, 1e-15) << pole << " " << lambda;
        if (pole > 0) {
          EXPECT_NEAR(v.y, r.y, 1e-15) << lambda;
        }
      }
    // The angle beside a pole: the parallel just off it is short and on the pole's side.
    const Vector2 beside = At(*r.p, 90 - 1e-7, 180), pole = At(*r.p, 90, 180);
    EXPECT_GT(beside.x, 0);
    EXPECT_LT(beside.x, 1e-4);
    EXPECT_LT(beside.y, pole.y);
    EXPECT_NEAR(beside.y, pole.y, 1e-9);
  }
  const auto atlantis = MakeAt<AtlantisDescriptor>(DegreesCentre(45, -30, 90));
  const Vector2 v = At(*atlantis, -90, -180);
  EXPECT_NEAR(v.x, -r2, 1e-15);
  EXPECT_NEAR(v.y, 0, 1e-15);
}

// ---- Goode, Philbrick, Boggs ----

TEST(PseudocylindricsTest, CompositeConstants) {
  const auto goode = Make<GoodeDescriptor>();
  const auto& g = dynamic_cast<const GoodeEquatorial&>(*goode);
  EXPECT_LE(UlpsApart(g.JointLatitude(), 0.7109888814838436), 4);
  EXPECT_LE(UlpsApart(g.Offset(), 0.05280352736854077), 4);
  const auto philbrick = Make<PhilbrickDescriptor>();
  const auto& ph = dynamic_cast<const PhilbrickEquatorial&>(*philbrick);
  EXPECT_EQ(ph.JointLatitude(), -g.JointLatitude());
  EXPECT_EQ(ph.Offset(), g.Offset());
  const auto boggs = Make<BoggsDescriptor>();
  EXPECT_EQ(dynamic_cast<const BoggsEquatorial&>(*boggs).YFactor(), 0.4993109508877749);
  // A copy computes the joint again and gets the same.
  EXPECT_EQ(dynamic_cast<const GoodeEquatorial&>(*goode->Clone()).JointLatitude(), g.JointLatitude());
}

TEST(PseudocylindricsTest, CompositeValues) {
  const auto goode = Make<GoodeDescriptor>();
  const auto philbrick = Make<PhilbrickDescriptor>();
  const auto boggs = Make<BoggsDescriptor>();
  const double offset = 0.05280352736854077, r2 = std::sqrt(2.0);
  ExpectForwardRows(*goode, {{0, 180, vrm::pi, 0, 1e-15}, {90, 0, 0, 1.3614100, 1e-6}, {-90, 0, 0, -1.3614100, 1e-6}},
                    "Goode");
  ExpectForwardRows(*philbrick, {{0, 180, 2 * r2, 0, 1e-15}, {-90, 0, 0, -vrm::piHalf - offset, 1e-7}}, "Philbrick");
  ExpectForwardRows(*boggs,
                    {{0, 180, 2.00276 * vrm::pi / (1.1107207345395915 + 1), 0, 1e-14},
                     {0, 180, 2.98090, 0, 5e-6},
                     {90, 0, 0, (vrm::piHalf + r2) * 0.4993109508877749, 1e-15},
                     {-90, 0, 0, -1.49044, 1e-5}},
                    "Boggs");

  // Both branches meet at the joint.
  const double joint = dynamic_cast<const GoodeEquatorial&>(*goode).JointLatitude();
  for (double lambda : {0.3, 2.0, -3.0}) {
    const Vector2 at = (*goode)(SphericalCycle(joint, lambda)),
                  above = (*goode)(SphericalCycle(std::nextafter(joint, 1.0), lambda));
    EXPECT_NEAR(at.x, above.x, 1e-8);
    EXPECT_NEAR(at.y, above.y, 1e-8);
    const Vector2 south = (*philbrick)(SphericalCycle(-joint, lambda)),
                  mollweide = (*philbrick)(SphericalCycle(std::nextafter(-joint, 0.0), lambda));
    EXPECT_NEAR(south.x, mollweide.x, 1e-8);
    EXPECT_NEAR(south.y, mollweide.y, 1e-8);
    EXPECT_NEAR(south.y, -0.7637924088523844, 1e-8);
  }
  // Cycle 1 at 60 degrees, 90 degrees: the Mollweide branch at -3 pi / 2.
  const Vector2 shifted = (*goode)(SphericalCycle(60 * kDeg, 90 * kDeg, 0, 1));
  const Vector2 mollweide = (*Make<MollweideDescriptor>())(SphericalCycle(60 * kDeg, vrm::piHalf));
  EXPECT_NEAR(shifted.x, -3 * mollweide.x, 1e-14);
  EXPECT_NEAR(shifted.y, mollweide.y - offset, 1e-14);

  EXPECT_EQ(ClosedOutlineCurves(*goode), 8u);
  EXPECT_EQ(ClosedOutlineCurves(*philbrick), 6u);
  EXPECT_EQ(ClosedOutlineCurves(*boggs), 2u);
}

TEST(PseudocylindricsTest, CompositesAgainstProj) {
  // PROJ rounds the joint and Boggs' constants.
  ExpectProjTable(*Make<GoodeDescriptor>(), kProjGoode, 1e-5, "goode");
  ExpectProjTable(*Make<BoggsDescriptor>(), kProjBoggs, 1e-5, "boggs");
}

TEST(PseudocylindricsTest, GoodeNumericalInverse) {
  const auto p = Make<GoodeDescriptor>();
  for (const auto& point : {SphericalCycle(0.3, 1.0), SphericalCycle(-1.2, -2.5), SphericalCycle(1.0, 0.2)}) {
    const SphericalCycle s = (*p)((*p)(point));
    EXPECT_NEAR(s.phi, point.phi, 1e-8);
    EXPECT_NEAR(s.lambda, point.lambda, 1e-8);
  }
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, 2.0))));
}

namespace {
struct GoodeTree : DensityTreeFactory {
  std::shared_ptr<const Projection> p;
  std::shared_ptr<const DensityTree> operator()() const override {
    return p->GetProjectionShared()->GetDensityTree(p.get());
  }
};

// An analyzer's image and partials as the base class gives them: the forward, then FirstPartials.
class BaseImageAndPartials : public ClosedFormPartials {
 public:
  BaseImageAndPartials(const ForwardTransformation& f, std::shared_ptr<const IProjectionAnalyzer> inner)
      : ClosedFormPartials(f, 0), fInner(std::move(inner)) {}
  std::shared_ptr<IProjectionAnalyzer> Clone() const override { return std::make_shared<BaseImageAndPartials>(*this); }
  bool ImageAndPartials(const SphericalCycle& p, Vector2& image, double d[4]) const override {
    return dynamic_cast<const ClosedFormPartials&>(*fInner).ClosedFormPartials::ImageAndPartials(p, image, d);
  }

 protected:
  void FirstPartials(const Spherical& p, double d[4]) const override { fInner->Partials(SphericalCycle(p, 0), d); }

 private:
  std::shared_ptr<const IProjectionAnalyzer> fInner;
};
}  // namespace

// The closed-form partials agree with differences of the forward on both pieces, and the
// inverse started from the pieces' inverses answers as the tree-seeded one with far fewer
// forward evaluations, poles and the joints included.
TEST(PseudocylindricsTest, GoodeInverseStartsFromItsPieces) {
  const auto p = std::dynamic_pointer_cast<const GoodeEquatorial>(Make<GoodeDescriptor>());
  ASSERT_TRUE(p);
  const auto closed = p->GetAnalyzer();
  const auto differences = NewProjectionAnalyzer(*p, 0);
  ASSERT_TRUE(ClosedFormPartialsOf(closed));
  const double joint = p->JointLatitude();
  // Beside the joint, not across it: the differences must not straddle the kink.
  for (const double phi : {-1.5, -1.0, -joint - 0.01, -0.4, 0.0, 0.3, joint - 0.01, joint + 0.01, 1.2, 1.55})
    for (const double lambda : {-3.0, -0.5, 0.0, 2.0}) {
      const SphericalCycle s(phi, lambda);
      double a[4], b[4];
      ASSERT_TRUE(closed->Partials(s, a));
      ASSERT_TRUE(differences->Partials(s, b));
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-6) << phi << " " << lambda << " " << i;
    }

  auto tree = std::make_shared<GoodeTree>();
  tree->p = p;
  TransformationInverter seeded(*p, tree);
  TransformationInverter started(*p, tree, closed, p->NewInverseStart());
  double worst = 0;
  // A coarse grid: targets far apart take no prediction from the last two.
  for (double phi = -90; phi <= 90; phi += 2.5)
    for (double lambda = -177.5; lambda <= 177.5; lambda += 17.5) {
      const SphericalCycle s(phi * kDeg, lambda * kDeg);
      const Vector2 target = (*p)(s);
      const SphericalCycle a = seeded(target), b = started(target), own = (*p)(target);
      ASSERT_FALSE(b.IsNan()) << phi << " " << lambda;
      // The projection's own inverse, mostly the pieces' inverse confirmed by the forward.
      EXPECT_NEAR(own.phi, b.phi, 1e-12) << phi << " " << lambda;
      if (std::fabs(phi) < 90) {
        EXPECT_NEAR(own.lambda, b.lambda, 1e-12) << phi << " " << lambda;
      }
      EXPECT_TRUE(WithinInverseBound((*p)(b), target)) << phi << " " << lambda;
      worst = std::max({worst, std::fabs(a.phi - b.phi), std::fabs(b.phi - s.phi)});
      if (std::fabs(phi) < 90) worst = std::max(worst, std::fabs(b.lambda - s.lambda));
    }
  EXPECT_LT(worst, 1e-9);
  EXPECT_LT(started.Evaluations() * 3, seeded.Evaluations())
      << started.Evaluations() << " against " << seeded.Evaluations();
  // Off the map the start has no answer and the tree's starts find none either.
  EXPECT_TRUE(started(Vector2(0, 2.0)).IsNan());
  EXPECT_TRUE(started(Vector2(3.5, 0)).IsNan());
}

// The projections whose rows narrow toward the poles: y grows with the latitude alone, x is the
// longitude times the row's width, which never grows away from the equator, and the start at
// x = 0 gives the row's latitude; beyond the rows by more than the reach a point is told to have
// no image near it, and within them never.
TEST(PseudocylindricsTest, RowsThatNarrowTowardThePoles) {
  const std::vector<std::shared_ptr<IProjection>> projections = {
      Make<KavrayskiyVIIDescriptor>(), Make<EckertIDescriptor>(),    Make<EckertIIDescriptor>(),
      Make<EckertVDescriptor>(),       Make<EckertVIDescriptor>(),   Make<WagnerIVDescriptor>(),
      Make<WagnerVIDescriptor>(),      Make<NellHammerDescriptor>(), Make<CrasterParabolicDescriptor>(),
      Make<GoodeDescriptor>(),         Make<PhilbrickDescriptor>(),  Make<NaturalEarthDescriptor>(),
      Make<McBrydeThomasIDescriptor>(), Make<FoucautEqualAreaDescriptor>(), Make<FoucautStereographicDescriptor>(),
      Make<EckertIIIDescriptor>(), Make<KavrayskiyVDescriptor>(), Make<McBrydeThomasFPQDescriptor>(),
      Make<McBrydeThomasFPSDescriptor>(), Make<NellDescriptor>(), Make<PutninsP1Descriptor>(),
      Make<PutninsP1PDescriptor>(), Make<PutninsP3Descriptor>(), Make<PutninsP3PDescriptor>(),
      Make<PutninsP4PDescriptor>(), Make<PutninsP5Descriptor>(), Make<PutninsP5PDescriptor>(),
      Make<TheTimesDescriptor>(), Make<WagnerIIDescriptor>(), Make<WagnerIIIDescriptor>(),
      Make<WagnerVDescriptor>(), Make<WinkelIDescriptor>(), Make<QuarticAuthalicDescriptor>(),
      Make<TrapezoidalDescriptor>(), Make<ApianusIIDescriptor>(), Make<HatanoDescriptor>(),
      Make<PattersonDescriptor>()};
  for (const auto& i : projections) {
    const auto& p = dynamic_cast<const Projection&>(*i);
    SCOPED_TRACE(typeid(p).name());
    ASSERT_TRUE(p.RowsNarrowTowardThePoles());
    const auto start = p.NewInverseStart();
    ASSERT_TRUE(start);
    for (const double sign : {1.0, -1.0}) {
      double width = vrm::Infinity, y = sign * -vrm::Infinity;
      for (double degrees = 0; degrees <= 90; degrees += 0.05) {
        const double phi = sign * degrees * kDeg;
        const Vector2 edge = p(SphericalCycle(phi, vrm::pi)), centre = p(SphericalCycle(phi, 0));
        ASSERT_EQ(centre.x, 0) << degrees;
        EXPECT_LE(edge.x, width * (1 + 1e-15)) << degrees;
        EXPECT_GE(sign * edge.y, sign * y) << degrees;
        EXPECT_NEAR(p(SphericalCycle(phi, -vrm::pi)).x, -edge.x, 1e-15) << degrees;
        EXPECT_NEAR(p(SphericalCycle(phi, vrm::pi / 3)).x, edge.x / 3, 1e-14) << degrees;
        width = edge.x;
        y = edge.y;
        if (degrees < 90) EXPECT_NEAR((*start)(Vector2(0, edge.y)).phi, phi, 1e-9) << degrees;
        const double reach = 1e-8;
        // Toward a pole where y barely grows (Nell-Hammer's) rows far apart lie within reach.
        if (degrees <= 89) {
          EXPECT_TRUE(BeyondTheRows(p, *start, Vector2(edge.x + 1e-6, edge.y), reach)) << degrees;
          EXPECT_TRUE(BeyondTheRows(p, *start, Vector2(-edge.x - 1e-6, edge.y), reach)) << degrees;
        }
        EXPECT_FALSE(BeyondTheRows(p, *start, Vector2(edge.x * (1 - 1e-12), edge.y), reach)) << degrees;
        EXPECT_FALSE(BeyondTheRows(p, *start, Vector2(-edge.x, edge.y), reach)) << degrees;
        EXPECT_FALSE(BeyondTheRows(p, *start, Vector2(edge.x + reach / 2, edge.y), reach)) << degrees;
      }
      EXPECT_TRUE(BeyondTheRows(p, *start, Vector2(0, y + sign * 1e-6), 1e-8));
      EXPECT_FALSE(BeyondTheRows(p, *start, Vector2(0, y + sign * 1e-9), 1e-8));
    }
    EXPECT_FALSE(BeyondTheRows(p, *start, Vector2(vrm::Nan, 0), 1e-8));
  }
  // A projection whose rows do not say so is never told.
  const auto sinusoidal = Make<SinusoidalDescriptor>();
  const auto& plain = dynamic_cast<const Projection&>(*sinusoidal);
  EXPECT_FALSE(plain.RowsNarrowTowardThePoles());
  const auto eckert = Make<EckertVIDescriptor>();
  EXPECT_FALSE(BeyondTheRows(plain, *dynamic_cast<const Projection&>(*eckert).NewInverseStart(), Vector2(10, 0), 1e-8));
}

// Philbrick's start, the Mollweide piece's inverse above the southern joint and the sinusoid's
// below it, meets the forward's image within the inverse bound, and to rounding nearly
// everywhere (toward the pole the forward's Newton angle may stop a few units short); beyond the
// outline it gives no location.
TEST(PseudocylindricsTest, PhilbrickStartMeetsTheForward) {
  const auto p = std::dynamic_pointer_cast<const PhilbrickEquatorial>(Make<PhilbrickDescriptor>());
  ASSERT_TRUE(p);
  const auto start = p->NewInverseStart();
  int points = 0, exact = 0;
  for (double phi = -89.5; phi <= 89.5; phi += 0.5)
    for (double lambda = -179.5; lambda <= 179.5; lambda += 2.5) {
      const Vector2 v = (*p)(SphericalCycle(phi * kDeg, lambda * kDeg));
      const SphericalCycle s = (*start)(v);
      ASSERT_TRUE(InStandardGeographicRange(s)) << phi << " " << lambda;
      EXPECT_TRUE(WithinInverseBound((*p)(s), v)) << phi << " " << lambda << ": " << ((*p)(s) - v).Length();
      ++points;
      exact += ExactImage((*p)(s), v);
      // Just beyond the bounding meridian, and above the pole.
      const Vector2 edge = (*p)(SphericalCycle(phi * kDeg, vrm::pi));
      EXPECT_TRUE((*start)(Vector2(edge.x * (1 + 1e-9), edge.y)).IsNan()) << phi;
    }
  EXPECT_GT(exact, points * 99 / 100) << exact << " of " << points;
  EXPECT_TRUE((*start)(Vector2(0, (*p)(SphericalCycle(vrm::piHalf, 0)).y + 1e-9)).IsNan());
}

// Between the joints the start is checked by its forward image from the start's own cosine:
// the answers are the start's wherever the forward's image met the target before.
TEST(PseudocylindricsTest, GoodeSinusoidCheckKeepsTheAnswers) {
  const auto p = std::dynamic_pointer_cast<const GoodeEquatorial>(Make<GoodeDescriptor>());
  ASSERT_TRUE(p);
  const auto start = p->NewInverseStart();
  const double joint = p->JointLatitude();
  std::vector<Vector2> targets;
  for (double phi = -90; phi <= 90; phi += 0.5)
    for (double lambda = -180; lambda <= 180; lambda += 0.5) {
      const Vector2 v = (*p)(SphericalCycle(phi * kDeg, lambda * kDeg));
      targets.push_back(v);
      targets.emplace_back(std::nextafter(v.x, 10.0), v.y);
    }
  for (const double y : {joint, -joint, std::nextafter(joint, 0.0), 0.0, -0.0, 1e-300})
    for (const double x : {0.0, -0.0, 1e-300, vrm::pi * std::cos(y), -vrm::pi * std::cos(y), 3.5, vrm::Nan})
      targets.emplace_back(x, y);
  int accepted = 0;
  for (const Vector2& v : targets) {
    const SphericalCycle s = (*start)(v);
    if (!(std::fabs(v.y) <= joint) || !InStandardGeographicRange(s) || !ExactImage((*p)(s), v)) continue;
    ++accepted;
    const SphericalCycle r = (*p)(v);
    EXPECT_EQ(r.phi, s.phi) << v.x << " " << v.y;
    EXPECT_EQ(r.lambda, s.lambda) << v.x << " " << v.y;
    EXPECT_EQ(std::signbit(r.lambda), std::signbit(s.lambda)) << v.x << " " << v.y;
  }
  EXPECT_GT(accepted, 100000);
}

// The analyzer gives the image and the partials beyond the joints from one Mollweide angle: the
// bits of the forward and of FirstPartials, and so the inverse keeps its answers (checked against
// the former inverse: the start where its image meets the target, else an inverter that saw the
// same targets).
TEST(PseudocylindricsTest, GoodeInverterKeepsTheCheckedAnswers) {
  const auto p = std::dynamic_pointer_cast<const GoodeEquatorial>(Make<GoodeDescriptor>());
  ASSERT_TRUE(p);
  const auto start = p->NewInverseStart();
  const auto analyzer = p->GetAnalyzer();
  const auto* closed = dynamic_cast<const ClosedFormPartials*>(analyzer.get());
  ASSERT_TRUE(closed);
  const double joint = p->JointLatitude();
  std::vector<double> phis, lambdas;
  for (double phi = -90; phi <= 90; phi += 0.5) phis.push_back(phi * kDeg);
  for (const double phi : {joint, std::nextafter(joint, 2.0), -std::nextafter(joint, 2.0),
                           std::nextafter(vrm::piHalf, 0.0), 1.5707963, 1e-300, -0.0, vrm::Nan})
    phis.push_back(phi);
  for (double lambda = -180; lambda <= 180; lambda += 0.5) lambdas.push_back(lambda * kDeg);
  for (const double lambda : {1e-300, -0.0, std::nextafter(vrm::pi, 0.0), vrm::Nan}) lambdas.push_back(lambda);
  for (const double phi : phis)
    for (const double lambda : lambdas) {
      const SphericalCycle q(phi, lambda);
      Vector2 image, forward;
      double d[4], e[4];
      const bool finite = closed->ImageAndPartials(q, image, d);
      // The base class's: the forward, then FirstPartials.
      const bool formerFinite = closed->ClosedFormPartials::ImageAndPartials(q, forward, e);
      ASSERT_TRUE(SameBits(image.x, forward.x) && SameBits(image.y, forward.y)) << phi << " " << lambda;
      for (int k = 0; k < 4; ++k) ASSERT_TRUE(SameBits(d[k], e[k])) << phi << " " << lambda << " " << k;
      EXPECT_EQ(finite, formerFinite) << phi << " " << lambda;
    }

  // The former inverse: the start where the forward takes it back to the target, else the inverter.
  auto tree = std::make_shared<GoodeTree>();
  tree->p = p;
  TransformationInverter former(*p, tree, std::make_shared<BaseImageAndPartials>(*p, analyzer), start);
  std::vector<Vector2> targets;
  for (const double phi : phis)
    for (const double lambda : lambdas) {
      const Vector2 v = (*p)(SphericalCycle(phi, lambda));
      targets.push_back(v);
      targets.emplace_back(std::nextafter(v.x, 10.0), std::nextafter(v.y, -10.0));
    }
  for (const double y : {std::nextafter(joint, 2.0), -std::nextafter(joint, 2.0), kSqrt2 - p->Offset(), 1.3})
    for (const double x : {0.0, -0.0, 1e-300, 3.5, vrm::Nan}) targets.emplace_back(x, y);
  int checked = 0, inverted = 0;
  for (const Vector2& v : targets) {
    if (!(std::fabs(v.y) > joint)) continue;
    const SphericalCycle s = (*start)(v), r = (*p)(v);
    const bool accepted = InStandardGeographicRange(s) && ExactImage((*p)(s), v);
    const SphericalCycle old = accepted ? s : former(v);
    ++(accepted ? checked : inverted);
    // Up to the unchecked ordinate the start answers unchecked: GoodeUncheckedStartStaysNearTheRoot;
    // beyond it the polar inverse: GoodePolarInverseStaysNearTheRoot.
    if (!accepted && InStandardGeographicRange(s) && std::fabs(v.y) <= p->UncheckedOrdinate()) continue;
    if (std::fabs(v.y) > p->UncheckedOrdinate()) continue;
    EXPECT_TRUE(SameBits(r.phi, old.phi) && SameBits(r.lambda, old.lambda)) << v.x << " " << v.y;
  }
  EXPECT_GT(checked, 1000);
  EXPECT_GT(inverted, 10000);
}

// The forward, the analyzer's partials and the pieces' start take their sines, cosines and
// arcsines inline: the former calls' bits on the half-degree grid and the edge rows, and the
// inverse keeps the start wherever the former forward took it back to the target.
TEST(PseudocylindricsTest, GoodeInlineTrigKeepsTheBits) {
  const auto p = std::dynamic_pointer_cast<const GoodeEquatorial>(Make<GoodeDescriptor>());
  ASSERT_TRUE(p);
  const JointConstants k = ComputeJointConstants(false);
  // The former code, with the out-of-line calls.
  const auto formerTheta = [&](double phi) {
    if (std::fabs(phi) == vrm::piHalf) return phi;
    const double target = vrm::pi * vrm::Sin(phi);
    return NewtonRule(MollweideStart(phi, target), k.tolerance, [target](double theta) {
      double s2, c2;
      vrm::SinCos(2 * theta, &s2, &c2);
      const double slope = c2 + 2 + c2;
      return slope == 0 ? 0.0 : (2 * theta + s2 - target) / slope;
    });
  };
  const auto formerForward = [&](const SphericalCycle& q, double& s, double& c) {
    if (std::fabs(q.phi) > k.joint) {
      vrm::SinCos(formerTheta(q.phi), &s, &c);
      return Vector2(c * (k.xFactor * WrappingLongitude(q)), k.sqrt2 * s - (std::signbit(q.phi) ? -1 : 1) * k.offset);
    }
    vrm::SinCos(q.phi, &s, &c);
    return Vector2(vrm::Cos(q.phi) * WrappingLongitude(q), q.phi);
  };
  const auto formerStart = [&](const Vector2& v) {
    double phi, lambda;
    if (std::fabs(v.y) <= k.joint) {
      phi = v.y;
      lambda = v.x / vrm::Cos(phi);
    } else {
      const double s = std::copysign((std::fabs(v.y) + k.offset) / k.sqrt2, v.y);
      if (!(std::fabs(s) <= 1)) return SphericalCycle();
      const double theta = vrm::Asin(s), c = std::sqrt(1 - s * s);
      phi = vrm::Asin(std::clamp((2 * theta + 2 * s * c) / vrm::pi, -1.0, 1.0));
      lambda = c == 0 ? 0 : v.x / (k.xFactor * c);
    }
    if (!(std::fabs(lambda) <= vrm::pi)) return SphericalCycle();
    return SphericalCycle(phi, lambda, 0, 0);
  };
  const auto start = p->NewInverseStart();
  const auto analyzer = p->GetAnalyzer();
  const auto* closed = dynamic_cast<const ClosedFormPartials*>(analyzer.get());
  ASSERT_TRUE(closed);
  int mismatches = 0, kept = 0;
  const auto expect = [&](bool ok, const char* what, double a, double b) {
    if (!ok && ++mismatches <= 5) ADD_FAILURE() << what << " " << a << " " << b;
  };
  const auto check = [&](double phi, double lambda) {
    const SphericalCycle q(phi, lambda);
    double s, c;
    const Vector2 f = formerForward(q, s, c), v = (*p)(q);
    expect(SameBits(v.x, f.x) && SameBits(v.y, f.y), "forward", phi, lambda);
    // The partials where they are closed-form: the sinusoid's, and the Mollweide angle's short of the poles.
    double d[4];
    Vector2 image;
    closed->ImageAndPartials(q, image, d);
    if (std::fabs(phi) <= k.joint) {
      expect(SameBits(d[0], -s * lambda) && SameBits(d[1], c), "sinusoid partials", phi, lambda);
    } else if (std::fabs(phi) < vrm::piHalf) {
      const double slope = vrm::pi * vrm::Cos(phi) / (4 * c * c);
      expect(SameBits(d[0], -k.xFactor * lambda * s * slope) && SameBits(d[1], k.xFactor * c) &&
                 SameBits(d[2], k.sqrt2 * c * slope),
             "Mollweide partials", phi, lambda);
    }
    for (const Vector2& t : {f, Vector2(std::nextafter(f.x, 10.0), std::nextafter(f.y, -10.0))}) {
      const SphericalCycle was = formerStart(t), is = (*start)(t);
      expect(SameBits(was.phi, is.phi) && SameBits(was.lambda, is.lambda), "start", t.x, t.y);
      double ws, wc;
      if (!InStandardGeographicRange(was) || !ExactImage(formerForward(was, ws, wc), t)) continue;
      // Beyond the unchecked ordinate the polar inverse answers: GoodePolarInverseStaysNearTheRoot.
      if (std::fabs(t.y) > p->UncheckedOrdinate()) continue;
      ++kept;
      const SphericalCycle r = (*p)(t);
      expect(SameBits(r.phi, was.phi) && SameBits(r.lambda, was.lambda), "inverse", t.x, t.y);
    }
  };
  for (double phi = -90; phi <= 90; phi += 0.5)
    for (double lambda = -180; lambda <= 180; lambda += 0.5) check(phi * kDeg, lambda * kDeg);
  for (const double edge : {vrm::piHalf, -vrm::piHalf, vrm::pi, -vrm::pi, 1e-300, -1e-300, 0.0, -0.0, k.joint,
                            std::nextafter(k.joint, 2.0), -std::nextafter(k.joint, 2.0), vrm::Nan})
    for (const double other : {0.3, -1.2, 1e-300, 0.0, -0.0, vrm::piHalf, -vrm::piHalf}) {
      check(std::clamp(edge, -vrm::piHalf, vrm::piHalf), other);
      check(other, edge);
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(kept, 100000);
}

namespace {
// Goode's map with the former inverse's parts, for the tests that hold the unchecked forms
// against it: the pieces' start and the tree-seeded inverter.
struct FormerGoode {
  std::shared_ptr<const GoodeEquatorial> p = std::dynamic_pointer_cast<const GoodeEquatorial>(Make<GoodeDescriptor>());
  std::shared_ptr<const InverseTransformation> start = p ? p->NewInverseStart() : nullptr;
  std::shared_ptr<const IProjectionAnalyzer> analyzer = p ? p->GetAnalyzer() : nullptr;
  JointConstants k = ComputeJointConstants(false);
  double top = p ? p->UncheckedOrdinate() : 0;
  std::shared_ptr<GoodeTree> tree = [this] {
    auto t = std::make_shared<GoodeTree>();
    t->p = p;
    return t;
  }();

  TransformationInverter Former() const { return TransformationInverter(*p, tree, analyzer, start); }
  static double Ulp(long double x) {
    const double d = std::fabs(double(x));
    return std::nextafter(d, 10.0) - d;
  }
};
}  // namespace

// Up to UncheckedOrdinate the pieces' inverse answers without its forward: where the former
// forward accepted the start the bits stay; where it sent the target to the inverter, the start is
// no farther from the long-double root than the inverter's answer was, plus 2 ulp, and its image
// still meets the inverse bound.
TEST(PseudocylindricsTest, GoodeUncheckedStartStaysNearTheRoot) {
  const FormerGoode g;
  ASSERT_TRUE(g.p);
  const auto& [p, start, analyzer, k, top, tree] = g;
  ASSERT_GT(top, k.joint);
  TransformationInverter former = g.Former();
  const auto ulp = &FormerGoode::Ulp;
  int kept = 0, nearer = 0, failures = 0;
  const auto check = [&](const Vector2& v) {
    if (!(std::fabs(v.y) > k.joint) || !(std::fabs(v.y) <= top)) return;
    const SphericalCycle s = (*start)(v), r = (*p)(v);
    // Without a start both take the inverter, as before.
    if (!InStandardGeographicRange(s)) return;
    if (ExactImage((*p)(s), v)) {
      ++kept;
      if (!(SameBits(r.phi, s.phi) && SameBits(r.lambda, s.lambda)) && failures++ < 10)
        ADD_FAILURE() << "bits " << v.x << " " << v.y;
      return;
    }
    // The Mollweide piece's inverse in long double, from the forward's own constants.
    const long double sine = ((long double)std::fabs(v.y) + k.offset) / k.sqrt2, theta = std::asin(sine);
    const long double phi = std::copysign(std::asin((2 * theta + std::sin(2 * theta)) / (long double)vrm::pi), v.y);
    const long double lambda = v.x / (k.xFactor * std::cos(theta));
    const SphericalCycle old = former(v);
    ++nearer;
    const bool ok = SameBits(r.phi, s.phi) && SameBits(r.lambda, s.lambda) && WithinInverseBound((*p)(r), v) &&
                    std::fabs(r.phi - phi) <= std::fabs(old.phi - phi) + 2 * ulp(phi) &&
                    std::fabs(r.lambda - lambda) <= std::fabs(old.lambda - lambda) + 2 * ulp(lambda);
    if (!ok && failures++ < 10)
      ADD_FAILURE() << v.x << " " << v.y << ": " << r.phi << " " << r.lambda << " against " << old.phi << " "
                    << old.lambda << " root " << double(phi) << " " << double(lambda);
  };
  for (double phi = 40; phi <= 76; phi += 0.01)
    for (double lambda = -180; lambda <= 180; lambda += 1.01)
      for (const double sign : {1.0, -1.0}) {
        const Vector2 v = (*p)(SphericalCycle(sign * phi * kDeg, lambda * kDeg));
        check(v);
        check(Vector2(std::nextafter(v.x, 10.0), std::nextafter(v.y, -10.0)));
      }
  // The bound's row and its neighbours, the centre line, the edges of the map.
  for (const double y : {top, -top, std::nextafter(top, 0.0), std::nextafter(top, 2.0), std::nextafter(k.joint, 2.0),
                         -std::nextafter(k.joint, 2.0)}) {
    const double edge = k.xFactor * vrm::pi * std::sqrt(1 - std::pow((std::fabs(y) + k.offset) / k.sqrt2, 2));
    for (const double x : {0.0, -0.0, 1e-300, -1e-300, 0.5, edge, -edge, std::nextafter(edge, 10.0), 3.5, vrm::Nan})
      check(Vector2(x, y));
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(kept, 100000);
  EXPECT_GT(nearer, 100);
}

// Beyond UncheckedOrdinate the inverse takes the Mollweide piece's polar form unchecked: against
// the former inverse (the start where its forward took it back to the target, else the inverter)
// it keeps the bits or lies no farther from the long-double root than the former answer plus
// 2 ulp, and its image meets the inverse bound. The root in long double from the pole distance,
// as the naive arcsines lose digits there; checked against them away from the pole. Within 1e-3
// of the pole, where the forward's angle misses its root by more than the bound, the former path.
TEST(PseudocylindricsTest, GoodePolarInverseStaysNearTheRoot) {
  const FormerGoode g;
  ASSERT_TRUE(g.p);
  const auto& [p, start, analyzer, k, top, tree] = g;
  const double pole = k.sqrt2 - k.offset;
  TransformationInverter former = g.Former();
  const auto ulp = &FormerGoode::Ulp;
  const long double halfPi = std::acos(-1.0L) / 2;
  // The root, or false off the map.
  const auto root = [&](const Vector2& v, long double& phi, long double& lambda) {
    const long double d = ((long double)k.sqrt2 - std::fabs(v.y)) - k.offset;
    if (!(d >= 0)) return false;
    const long double u = d / k.sqrt2, delta = 2 * std::atan(std::sqrt(u / (2 - u))), x = 2 * delta;
    // x - sin x by its series.
    long double term = x * x * x / 6, sum = 0;
    for (int n = 0; n < 16; ++n) {
      sum += term;
      term *= -x * x / ((2 * n + 4) * (2 * n + 5));
    }
    // 1 - sin phi with the forward's pi: where it passes 1 the pole.
    const long double m = std::max(0.0L, (sum + ((long double)vrm::pi - 2 * halfPi)) / (long double)vrm::pi);
    phi = std::copysign(halfPi - 2 * std::atan(std::sqrt(m / (2 - m))), (long double)v.y);
    lambda = v.x / (k.xFactor * std::sin(delta));
    return true;
  };
  // The root's form against the arcsines where they keep their digits.
  for (const double y : {top, 1.2, 1.25}) {
    long double phi, lambda;
    ASSERT_TRUE(root(Vector2(1, y), phi, lambda));
    const long double sine = ((long double)y + k.offset) / k.sqrt2, theta = std::asin(sine);
    EXPECT_LT(std::fabs(phi - std::asin((2 * theta + std::sin(2 * theta)) / (long double)vrm::pi)), 1e-17L) << y;
    EXPECT_LT(std::fabs(lambda - 1 / (k.xFactor * std::cos(theta))), 1e-17L) << y;
  }
  int kept = 0, nearer = 0, failures = 0;
  const auto check = [&](const Vector2& v) {
    if (!(std::fabs(v.y) > top)) return;
    const SphericalCycle s = (*start)(v), r = (*p)(v);
    const SphericalCycle old = InStandardGeographicRange(s) && ExactImage((*p)(s), v) ? s : former(v);
    if (SameBits(r.phi, old.phi) && SameBits(r.lambda, old.lambda)) {
      ++kept;
      return;
    }
    ++nearer;
    long double phi = 0, lambda = 0;
    const bool onMap = root(v, phi, lambda);
    // Where the inverter found nothing, within 2 ulp of the root.
    const bool found = InStandardGeographicRange(old);
    const long double oldPhi = found ? old.phi : phi, oldLambda = found ? old.lambda : lambda;
    const bool ok = onMap && InStandardGeographicRange(r) && WithinInverseBound((*p)(r), v) &&
                    std::fabs(r.phi - phi) <= std::fabs(oldPhi - phi) + 2 * ulp(phi) &&
                    std::fabs(r.lambda - lambda) <= std::fabs(oldLambda - lambda) + 2 * ulp(lambda);
    if (!ok && failures++ < 10)
      ADD_FAILURE() << v.x << " " << v.y << ": " << r.phi << " " << r.lambda << " against " << old.phi << " "
                    << old.lambda << " root " << double(phi) << " " << double(lambda) << " image "
                    << ((*p)(r) - v).x << " " << ((*p)(r) - v).y << " old " << ((*p)(old) - v).x << " " << ((*p)(old) - v).y
                    << " dphi " << double(r.phi - phi) / ulp(phi) << " " << double(old.phi - phi) / ulp(phi)
                    << " dl " << double(r.lambda - lambda) / ulp(lambda) << " " << double(old.lambda - lambda) / ulp(lambda);
  };
  std::vector<double> phis;
  for (double phi = 55; phi <= 90; phi += 0.02) phis.push_back(phi * kDeg);
  for (double e = 1e-2; e > 1e-12; e /= 1.5) phis.push_back(vrm::piHalf - e);
  phis.push_back(std::nextafter(vrm::piHalf, 0.0));
  phis.push_back(vrm::piHalf);
  for (const double phi : phis)
    for (double lambda = -180; lambda <= 180; lambda += 1.01)
      for (const double sign : {1.0, -1.0}) {
        const Vector2 v = (*p)(SphericalCycle(sign * phi, lambda * kDeg));
        check(v);
        check(Vector2(std::nextafter(v.x, 10.0), std::nextafter(v.y, -10.0)));
        check(Vector2(std::nextafter(v.x, -10.0), std::nextafter(v.y, 10.0)));
      }
  // The bound's neighbours, the pole's row and beyond it, the centre line, the edges of the map.
  for (const double y : {std::nextafter(top, 2.0), -std::nextafter(top, 2.0), pole, -pole, std::nextafter(pole, 0.0),
                         std::nextafter(pole, 2.0), -std::nextafter(pole, 2.0), 1.3}) {
    const double sine = std::min(1.0, (std::fabs(y) + k.offset) / k.sqrt2);
    const double edge = k.xFactor * vrm::pi * std::sqrt(1 - sine * sine);
    for (const double x : {0.0, -0.0, 1e-300, -1e-300, 0.5, edge, -edge, std::nextafter(edge, 10.0),
                           std::nextafter(edge, 0.0), 3.5, vrm::Nan})
      check(Vector2(x, y));
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(kept, 10);
  EXPECT_GT(nearer, 100000);
}

// ---- Robinson ----

TEST(PseudocylindricsTest, RobinsonValues) {
  const auto interpolation = Make(RobinsonDescriptor(), RobinsonStyle(0));
  const auto spline = Make(RobinsonDescriptor(), RobinsonStyle(1));
  const auto polynomial = Make(RobinsonDescriptor(), RobinsonStyle(2));
  for (const auto* p : {interpolation.get(), spline.get()})
    ExpectForwardRows(*p,
                      {{0, 180, 2.6662696851016574, 0, 1e-15},
                       {50, 90, 1.1570277298498644, 0.6176 * 1.3523, 1e-15},
                       {90, 0, 0, 1.3523, 1e-15},
                       {-50, -90, -1.1570277298498644, -0.6176 * 1.3523, 1e-15}},
                      "Robinson");
  ExpectForwardRows(*interpolation, {{57.5, 180, 2.178792266, 0.954689992, 1e-9}}, "interpolation");
  ExpectForwardRows(*spline, {{57.5, 180, 2.178759775, 0.954688740, 1e-9}}, "spline");
  ExpectForwardRows(*polynomial, {{0, 0, 0, -0.000319900, 1e-9}, {90, 0, 0, 1.35264, 1e-5}}, "polynomial");
  // The polynomial style rises through the equator.
  const double below = (*polynomial)(SphericalCycle(-1e-4, 0)).y, at = (*polynomial)(SphericalCycle(0, 0)).y,
               above = (*polynomial)(SphericalCycle(1e-4, 0)).y;
  EXPECT_LT(below, at);
  EXPECT_LT(at, above);
  EXPECT_NEAR(above - at, at - below, 1e-15);

  // Domain-checked with the cycle shift.
  const Vector2 shifted = (*interpolation)(SphericalCycle(0, 90 * kDeg, 0, 1));
  EXPECT_NEAR(shifted.x, 0.8487 * (90 - 360) * kDeg, 1e-14);
  EXPECT_TRUE(NoPointAt((*interpolation)(SphericalCycle(0, 4.0))));
  EXPECT_TRUE(NoPointAt((*interpolation)(SphericalCycle(1.6, 0))));

  EXPECT_TRUE(NoLocationAt((*interpolation)(Vector2(0, 1.3524))));
  EXPECT_TRUE(NoLocationAt((*interpolation)(Vector2(2.7, 0))));
  EXPECT_TRUE(NoLocationAt((*interpolation)(Vector2(kNan, 0))));
  ExpectRoundTrips(*interpolation, 90, 1e-6, "Robinson");
  // The spline and polynomial styles invert numerically.
  for (const auto* p : {spline.get(), polynomial.get()}) {
    const SphericalCycle s = (*p)((*p)(SphericalCycle(-0.7, 2.0)));
    EXPECT_NEAR(s.phi, -0.7, 1e-8);
    EXPECT_NEAR(s.lambda, 2.0, 1e-8);
  }
  const SphericalCycle equator = (*interpolation)(Vector2(0, 0));
  EXPECT_NEAR(equator.phi, 0, 1e-12);
  EXPECT_EQ(ClosedOutlineCurves(*interpolation), 4u);
}

// The one pass over both tables gives the bits of a pass over each, on a fine grid, at the
// nodes and window joints, at the edges and beyond them.
TEST(PseudocylindricsTest, RobinsonInterpolationKeepsItsBits) {
  std::vector<double> rows = {0.0, 1e-300, vrm::piHalf, std::nextafter(vrm::piHalf, 0.0), 2.0, 1e-8};
  for (double degrees = 0; degrees <= 90; degrees += 0.05) rows.push_back(degrees * vrm::toRadians);
  for (int node = 0; node <= 18; ++node)
    for (double d : {-1e-15, 0.0, 1e-15}) rows.push_back(node * 5 * vrm::toRadians + d);
  for (double a : rows) {
    const Vector2 one = RobinsonEquatorial::InterpolatedXY(a), each = RobinsonEquatorial::InterpolatedXYByTables(a);
    EXPECT_EQ(one.x, each.x) << a;
    EXPECT_EQ(one.y, each.y) << a;
  }
  EXPECT_TRUE(std::isnan(RobinsonEquatorial::InterpolatedXY(vrm::Nan).y));
}

// Near the poles, where the table flattens, the inverse still meets its image.
TEST(PseudocylindricsTest, RobinsonInverseMeetsItsImageNearThePoles) {
  const auto robinson = Make(RobinsonDescriptor(), RobinsonStyle(0));
  for (double phi = 80; phi <= 90; phi += 0.25) {
    for (double lambda : {-179.0, 30.0, 180.0}) {
      SCOPED_TRACE(testing::Message() << phi << " " << lambda);
      const Vector2 v = At(*robinson, phi, lambda);
      const SphericalCycle s = (*robinson)(v);
      const Vector2 w = (*robinson)(s);
      EXPECT_NEAR(w.x, v.x, 1e-12);
      EXPECT_NEAR(w.y, v.y, 1e-12);
      EXPECT_NEAR(s.phi, phi * kDeg, 1e-11);
      if (phi < 90) {
        EXPECT_NEAR(s.lambda, lambda * kDeg, 1e-11);
      }
    }
  }
}

TEST(PseudocylindricsTest, RobinsonSplineAgainstProj) {
  ExpectProjTable(*Make(RobinsonDescriptor(), RobinsonStyle(1)), kProjRobin, 2e-6, "robin");
}

TEST(PseudocylindricsTest, RobinsonStyles) {
  const auto style = [](const std::shared_ptr<const ProjectionParameterArray>& parameters) {
    return dynamic_cast<const RobinsonEquatorial&>(*Make(RobinsonDescriptor(), parameters)).GetStyle();
  };
  EXPECT_EQ(style(nullptr), 0);
  EXPECT_EQ(style(RobinsonStyle(2)), 2);
  EXPECT_EQ(style(RobinsonStyle(3)), 0);  // a pick beyond the choices is ignored
  // An enumeration of more choices passes the factory's type check, but not the class.
  auto parameters = RobinsonStyle(0);
  auto wider = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[0]->Clone());
  *wider += UTF8String("Other");
  wider->Pick(3);
  (*parameters)[0] = wider;
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { style(parameters); }), 5);
}

// ---- Snyder ----

TEST(PseudocylindricsTest, SnyderMinimumError) {
  ExpectForwardRows(*Make<SnyderFlatDescriptor>(),
                    {{0, 180, 2.5309706698, 0, 1e-9},
                     {90, 180, 1.5839975460, 1.3870074535, 1e-9},
                     {45, 90, 1.0942161961, 0.9197612571, 1e-9}},
                    "flat-pole");
  ExpectForwardRows(
      *Make<SnyderPointedDescriptor>(),
      {{0, 180, 2.4673614608, 0, 1e-9}, {90, 180, 0, 1.5561972320, 1e-9}, {45, 90, 0.9748415914, 0.9708053851, 1e-9}},
      "pointed-pole");
  EXPECT_EQ(ClosedOutlineCurves(*Make<SnyderFlatDescriptor>()), 4u);
  EXPECT_EQ(ClosedOutlineCurves(*Make<SnyderPointedDescriptor>()), 2u);
}

// ---- equal area ----

TEST(PseudocylindricsTest, AuthalicClassesKeepArea) {
  const std::vector<std::pair<const char*, std::shared_ptr<IProjection>>> projections = {
      {"sinusoidal", Make<SinusoidalDescriptor>()},
      {"Mollweide", Make<MollweideDescriptor>()},
      {"Bromley", Make<BromleyDescriptor>()},
      {"Atlantis", MakeAt<AtlantisDescriptor>(DegreesCentre(45, -30, 90))},
      {"Goode", Make<GoodeDescriptor>()},
      {"Philbrick", Make<PhilbrickDescriptor>()},
      {"Boggs", Make<BoggsDescriptor>()},
      {"flat-pole", Make<SnyderFlatDescriptor>()},
      {"pointed-pole", Make<SnyderPointedDescriptor>()}};
  for (const auto& [name, p] : projections) {
    EXPECT_TRUE(p->IsAuthalic()) << name;
    ExpectEqualArea(*p, name, {-70, -35, 5, 30, 62}, {-150, -20, 100});
  }
}

// ---- catalogue ----

TEST(PseudocylindricsTest, CatalogueEntries) {
  const struct {
    std::shared_ptr<IProjectionDescriptor> d;
    const char* full;
    const char* menu;
    const char* family;
    unsigned traits;
    std::size_t parameters;
    double centrePhi, centreLambda, centreSpin;  // degrees
  } rows[] = {
      {std::make_shared<BoggsDescriptor>(), "Boggs eumorphic", "Boggs eumorphic", "", 8, 0, 0, 0, 0},
      {std::make_shared<GoodeDescriptor>(), "Goode homolosine", "Goode homolosine", "", 8, 0, 0, 0, 0},
      {std::make_shared<RobinsonDescriptor>(), "Robinson", "Robinson", "", 1, 1, 0, 0, 0},
      {std::make_shared<SinusoidalDescriptor>(), "sinusoidal", "sinusoidal", "", 11, 0, 0, 0, 0},
      {std::make_shared<SnyderFlatDescriptor>(), "Snyder minimum-error flat-pole", "flat-pole", "Snyder minimum-error",
       8, 0, 0, 0, 0},
      {std::make_shared<SnyderPointedDescriptor>(), "Snyder minimum-error pointed-pole", "pointed-pole",
       "Snyder minimum-error", 8, 0, 0, 0, 0},
      {std::make_shared<MollweideDescriptor>(), "Mollweide", "Mollweide", "", 9, 0, 0, 0, 0},
      {std::make_shared<PhilbrickDescriptor>(), "Philbrick Sinu-Mollweide", "Sinu-Mollweide", "", 8, 0, 55, 20, 0},
      {std::make_shared<AtlantisDescriptor>(), "Atlantis", "Atlantis", "", 9, 0, 45, -30, 90},
      {std::make_shared<BromleyDescriptor>(), "Bromley", "Bromley", "", 9, 0, 0, 0, 0},
  };
  for (const auto& r : rows) {
    const IProjectionDescriptor& d = *r.d;
    EXPECT_TRUE(*d.ProjectionClass() == *NewPseudocylindric()) << r.full;
    const ProjectionFactoryPtr f = ExpectCatalogueEntry(d, r.full, r.menu, r.family, r.traits, r.parameters);
    if (!f) return;
    EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Equatorial) << r.full;
    EXPECT_EQ(f->GetVersion(), 0) << r.full;
    EXPECT_EQ(f->DefaultPolicy(), 0u) << r.full;
    EXPECT_TRUE(f->DefaultCenter() == DegreesCentre(r.centrePhi, r.centreLambda, r.centreSpin)) << r.full;
    EXPECT_EQ(f->GetMoniker(0), UTF8String(r.full));
    // The projection it makes reports the frame's version and cycle count.
    std::shared_ptr<IProjection> p =
        f->New(Sphere(), f->DefaultCenter(), f->DefaultCenter(), f->GetDefaultParameters());
    EXPECT_EQ(p->GetVersion(), 768) << r.full;
    EXPECT_EQ(p->CycleCount(), 0) << r.full;
    // A copy outlives its source.
    const std::shared_ptr<IProjection> copy = p->Clone();
    const Vector2 expected = (*p)(SphericalCycle(0.5, 1.0));
    std::weak_ptr<IProjection> source = p;
    p.reset();
    EXPECT_TRUE(source.expired()) << r.full;
    EXPECT_GE(ClosedOutlineCurves(*copy), 2u) << r.full;
    EXPECT_EQ((*copy)(SphericalCycle(0.5, 1.0)).x, expected.x) << r.full;
  }
  // Robinson's one parameter.
  const RobinsonDescriptor robinson;
  const auto& style =
      dynamic_cast<const EnumerationParameterValue&>(*(*robinson.DefaultAspect()->GetDefaultParameters())[0]);
  EXPECT_EQ(style.GetTitle(), UTF8String("Computational style"));
  EXPECT_EQ(style.Count(), 3);
  EXPECT_EQ(style.GetChoiceName(2), UTF8String("Polynomial"));
  EXPECT_EQ(style.Get(), 0);
  // Invariants.
  const auto atlantis = AtlantisDescriptor().DefaultAspect()->GetInvariants();
  EXPECT_FALSE(atlantis.ProhibitsDatumChange());
  EXPECT_TRUE(atlantis.ProhibitsAspectChange());
  EXPECT_TRUE(atlantis.ProhibitsCentralMeridianChange());
  const auto bromley = BromleyDescriptor().DefaultAspect()->GetInvariants();
  EXPECT_TRUE(bromley.ProhibitsAspectChange());
  EXPECT_FALSE(bromley.ProhibitsCentralMeridianChange());
  // Interruptions: the three composites carry their presets, the others none.
  const struct {
    std::shared_ptr<IProjectionDescriptor> d;
    std::shared_ptr<const IInterruption::Base> expected;
  } interruptions[] = {{std::make_shared<GoodeDescriptor>(), IInterruption::NewGoodeContinental()},
                       {std::make_shared<PhilbrickDescriptor>(), IInterruption::NewPhilbrick()},
                       {std::make_shared<BoggsDescriptor>(), IInterruption::NewBoggs()},
                       {std::make_shared<SinusoidalDescriptor>(), IInterruption::NewNil()},
                       {std::make_shared<MollweideDescriptor>(), IInterruption::NewNil()}};
  for (const auto& r : interruptions)
    EXPECT_TRUE(r.d->DefaultAspect()->DefaultInterruption()->equal(*r.expected)) << r.d->FullName().c_str();
}

TEST(PseudocylindricsTest, RegistryNames) {
  ProjectionRegistry registry(PseudocylindricMakers());
  const struct {
    const char* name;
    const char* full;
  } rows[] = {
      {"sinusoidal", "sinusoidal"},
      {"Sanson-Flamsteed", "sinusoidal"},
      {"Mercator equal-area", "sinusoidal"},
      {"homolographic", "Mollweide"},
      {"homalographic", "Mollweide"},
      {"Babinet", "Mollweide"},
      {"elliptical", "Mollweide"},
      {"orthophanic", "Robinson"},
      {"homolosine", "Goode homolosine"},
      {"Boggs eumorphic", "Boggs eumorphic"},
      {"Philbrick Sinu-Mollweide", "Philbrick Sinu-Mollweide"},
      {"Atlantis", "Atlantis"},
      {"Bromley", "Bromley"},
      {"Snyder minimum-error flat-pole", "Snyder minimum-error flat-pole"},
      {"Snyder minimum-error pointed-pole", "Snyder minimum-error pointed-pole"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(registry.GetProjectionByName(UTF8String(r.name))->FullName(), UTF8String(r.full)) << r.name;
  const NamedProjectionPtr hufnagel = registry.GetNamedProjection(UTF8String("Hufnagel I"));
  EXPECT_EQ(hufnagel->descriptor->FullName(), UTF8String("Mollweide"));
  EXPECT_EQ(hufnagel->family, UTF8String("Hufnagel"));
  EXPECT_EQ(hufnagel->menuName, UTF8String("I"));
  EXPECT_EQ(CodeOf<ProjectionManagerError>([&] { registry.GetProjectionByName(UTF8String("Hufnagel/Hufnagel I")); }),
            1);
}

namespace {
// Two monikers and one menu label.
class UnevenNamesDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  UnevenNamesDescriptor() : FamilyDescriptor("uneven", "uneven") {
    AddEquatorial<SinusoidalEquatorial>(AspectRecipe(AltNames("uneven", "odd"), AltNames("uneven"), 0));
  }
};
}  // namespace

TEST(PseudocylindricsTest, FactoryChecks) {
  const RobinsonDescriptor robinson;
  const ProjectionFactoryPtr f = robinson.DefaultAspect();
  const auto make = [&](std::shared_ptr<const ProjectionParameterArray> parameters) {
    f->New(Sphere(), kCentre, kCentre, std::move(parameters));
  };
  auto more = RobinsonStyle(0);
  more->push_back(std::make_shared<RealParameterValue>(UTF8String("extra"), 1.0), true, true);
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { make(more); }), 3);
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { make(NoParameters()); }), 3);
  auto wrong = NoParameters();
  wrong->push_back(std::make_shared<RealParameterValue>(UTF8String("Computational style"), 0.0), true, true);
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { make(wrong); }), 4);
  auto sinusoidalMore = NoParameters();
  sinusoidalMore->push_back(std::make_shared<RealParameterValue>(UTF8String("extra"), 1.0), true, true);
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { Make(SinusoidalDescriptor(), sinusoidalMore); }), 3);
  // Without invariants any datum and centre are accepted.
  const ProjectionCenter elsewhere = DegreesCentre(10, 20, 30);
  EXPECT_EQ(MessageOf([&] {
              f->New(std::make_shared<const Datum>(DefaultEllipsoidalDatum()), elsewhere, elsewhere,
                     f->GetDefaultParameters());
            }),
            "(no exception)");

  EXPECT_EQ(CodeOf<ProjectionFactoryError>([] { UnevenNamesDescriptor(); }), 1);
  ProjectionRegistry registry(ProjectionDescriptorMakers{pseudocylindrics::Maker<UnevenNamesDescriptor>()});
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { registry.EnsureSetup(); }), 1);
}
