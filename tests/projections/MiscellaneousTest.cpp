// The miscellaneous family: grids against PROJ, the worked values of each projection,
// the closed-form and numerical inverses, the series thresholds, the outlines and the
// registration table.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FullProjection.h"
#include "Interruption.h"
#include "IPlanePath.h"
#include "Miscellaneous.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "SameBits.h"
#include "Transcendental.h"

using namespace miscellaneous;
using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;
const double kNan = vrm::Nan;

// The whole globe short of the poles and the cut; the central meridian and the equator
// are nodes (the longitudes step by 179/8, exactly).
constexpr ProjGrid kGrid = {85, 8.5, 179, 22.375};

std::shared_ptr<ProjectionParameterArray> NaturalEarthStyle(uint16_t choice) {
  auto parameters = NaturalEarthDescriptor().DefaultAspect()->GetDefaultParameters()->Clone();
  auto style = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[0]->Clone());
  style->Pick(choice);
  (*parameters)[0] = style;
  return parameters;
}

std::shared_ptr<IProjection> NaturalEarthSpline() {
  return OnSphere(NaturalEarthDescriptor(), NaturalEarthStyle(NaturalEarth::kSpline));
}

void ExpectPoint(const Vector2& v, double x, double y, double tolerance, const testing::Message& what) {
  if (std::isnan(x)) {
    EXPECT_TRUE(NoPointAt(v)) << what << ": " << v.x << " " << v.y;
    return;
  }
  EXPECT_NEAR(v.x, x, tolerance) << what;
  EXPECT_NEAR(v.y, y, tolerance) << what;
}

// The points of a curve at t = 0, 1/16 ... 1.
std::vector<Vector2> Trace(const IPlanePath::CurvePtr& curve) {
  std::vector<Vector2> points;
  for (int i = 0; i <= 16; ++i) points.push_back(curve->F(UnitInterval(i / 16.0)));
  return points;
}

}  // namespace

// ---- references ----

TEST(MiscellaneousTest, GridsAgainstProj) {
  ExpectProjGrid(*OnSphere<VanDerGrintenIDescriptor>(), "+proj=vandg +R=1", 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<VanDerGrintenIIIDescriptor>(), "+proj=vandg3 +R=1", 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<VanDerGrintenIVDescriptor>(), "+proj=vandg4 +R=1", 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<TsNIIGAiKDescriptor>(), "+proj=gins8 +R=1", 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<LarriveeDescriptor>(), "+proj=larr +R=1", 1e-12, kGrid);
  ExpectProjGrid(*OnSphere<DenoyerSemiellipticalDescriptor>(), "+proj=denoy +R=1", 1e-12, kGrid);
  // Natural Earth's default style is PROJ's polynomial.
  ExpectProjGrid(*OnSphere<NaturalEarthDescriptor>(), "+proj=natearth +R=1", 1e-12, kGrid);
}

// PROJ's vandg2 takes y = pi sqrt(1 - X1^2 - 2 A X1 + 1e-10) off the central meridian: its
// y is compared with that 1e-10 taken out again. On the equator the root is zero and PROJ's
// y stays pi 1e-5 (3.1e-5, at (0, 180) too), where ours is 0: those points are checked
// against 0 instead.
TEST(MiscellaneousTest, VanDerGrintenIIAgainstProj) {
  const auto p = OnSphere<VanDerGrintenIIDescriptor>();
  const ProjOperation proj("+proj=vandg2 +R=1");
  ASSERT_TRUE(proj.Valid());
  for (double lat = -kGrid.maxLatitude; lat <= kGrid.maxLatitude; lat += kGrid.latitudeStep)
    for (double lon = -kGrid.maxLongitude; lon <= kGrid.maxLongitude; lon += kGrid.longitudeStep) {
      const Vector2 r = proj.Forward(lat * kDeg, lon * kDeg), v = At(*p, lat, lon);
      double y = r.y;
      if (lon != 0) y = std::copysign(kPi * std::sqrt(std::fmax(0.0, (r.y / kPi) * (r.y / kPi) - 1e-10)), r.y);
      if (lat == 0) {
        if (lon != 0) {
          EXPECT_NEAR(r.y, kPi * 1e-5, 1e-9) << lon;
        }
        y = 0;
      }
      EXPECT_NEAR(v.x, r.x, 1e-12) << lat << " " << lon;
      EXPECT_NEAR(v.y, y, 1e-12) << lat << " " << lon;
    }
  EXPECT_NEAR(proj.Forward(0, kPi).y, 3.1e-5, 5e-7);
  EXPECT_EQ(At(*p, 0, 180).y, 0);
}

// ---- worked values ----

TEST(MiscellaneousTest, WorkedValues) {
  const double k = 1.9942911395269496, yOffset = 0.2011637613;
  const struct {
    const char* name;
    double phi, lambda;  // degrees
    int32_t cycle;
    double x, y, tolerance;  // NaN x: no point
  } rows[] = {
      {"pseudorthographic", 0, 180, 0, 2, 0, 1e-15},
      {"pseudorthographic", 0, -180, 0, -2, 0, 1e-15},
      {"pseudorthographic", 90, 37, 0, 0, 1, 1e-15},
      {"pseudorthographic", 45, 90, 0, 1, 0.70710678, 5e-9},
      // 200 degrees is -160.
      {"pseudorthographic", 30, 200, 0, 2 * std::cos(30 * kDeg) * std::sin(-80 * kDeg), 0.5, 1e-15},

      {"A4", 0, 180, 0, 0.7785 * kPi, 0, 1e-15},
      {"A4", 90, 0, 0, 0, 0.655 * 0.7785 * kPi, 1e-15},
      {"A4", 90, 180, 0, 0.333 * 0.7785 * kPi, 0.655 * 0.7785 * kPi, 1e-15},
      {"A4", 45, 90, 0, 1.0125322, 0.88536332, 5e-8},
      {"A4", -45, -90, 0, -1.0125322, -0.88536332, 5e-8},
      {"A4", 91, 0, 0, kNan, kNan, 0},
      {"A4", 0, 181, 0, kNan, kNan, 0},

      {"Natural Earth", 90, 0, 0, 0, 1.4223905, 5e-8},
      {"Natural Earth", 90, 180, 0, 1.5055564, 1.4223905, 5e-8},
      {"Natural Earth", 45, 90, 0, 1.2319938, 0.79305139, 5e-8},
      // The polynomial makes no domain test of its own.
      {"Natural Earth", 0, 200, 0, 200 * kDeg * 0.8707, 0, 1e-15},

      {"van der Grinten I", 45, 90, 0, 1.468131, 0.89207125, 5e-7},
      {"van der Grinten I", -30, -120, 0, -2.0448847, -0.57840746, 5e-8},
      {"van der Grinten I", 80, 180, 0, 1.8849556, 2.5132741, 5e-8},
      {"van der Grinten I", 0, 180, 0, kPi, 0, 1e-15},
      {"van der Grinten I", 90, 0, 0, 0, kPi, 1e-7},
      {"van der Grinten II", 45, 90, 0, 1.4323094, 1.0336803, 5e-8},
      {"van der Grinten II", -30, -120, 0, -2.0064905, -0.76851831, 5e-8},
      {"van der Grinten II", 80, 180, 0, 1.4392354, 2.7925268, 5e-8},
      {"van der Grinten II", 0, 180, 0, kPi, 0, 1e-15},
      {"van der Grinten II", 90, 0, 0, 0, kPi, 1e-15},
      {"van der Grinten II", 91, 0, 0, kNan, kNan, 0},
      {"van der Grinten II", 0, -181, 0, kNan, kNan, 0},
      {"van der Grinten III", 45, 90, 0, 1.4795129, 0.84178721, 5e-8},
      {"van der Grinten III", -30, -120, 0, -2.051441, -0.53901208, 5e-8},
      {"van der Grinten III", 80, 180, 0, 2.4903408, 1.9151519, 5e-8},
      {"van der Grinten III", 0, 180, 0, kPi, 0, 1e-15},
      {"van der Grinten III", 90, 0, 0, 0, kPi, 1e-15},
      // No domain test: beyond the pole is the pole.
      {"van der Grinten III", 100, 0, 0, 0, kPi, 1e-15},
      {"van der Grinten IV", 45, 90, 0, 1.3060848, 0.87266463, 5e-8},
      {"van der Grinten IV", -30, -120, 0, -1.9820513, -0.59583821, 5e-8},
      {"van der Grinten IV", 80, 180, 0, 0.77615819, 1.9219155, 5e-8},
      {"van der Grinten IV", 0, 180, 0, kPi, 0, 1e-15},
      {"van der Grinten IV", 90, 0, 0, 0, kPi / 2, 1e-15},
      {"van der Grinten IV", 0, -1 / kDeg, 0, -1, 0, 1e-15},
      {"van der Grinten IV", 0.5 / kDeg, 0, 0, 0, 0.5, 1e-15},

      {"TsNIIGAiK", 0, 180, 0, 2.4417245, 0, 5e-8},
      {"TsNIIGAiK", 90, 0, 0, 0, (kPi / 2) * (1 + kPi * kPi / 48), 1e-15},
      {"TsNIIGAiK", 90, 180, 0, 1.4633833, 1.8937784, 5e-8},
      {"TsNIIGAiK", -90, 0, 0, 0, -1.8937784, 5e-8},

      {"lateral equidistant", 0, 180, 0, kPi, 0, 1e-15},
      {"lateral equidistant", 90, 120, 0, 0, kPi / 2, 1e-15},
      {"lateral equidistant", -90, -120, 0, 0, -kPi / 2, 1e-15},
      {"lateral equidistant", 45, 90, 0, kPi / 3, kPi / 4, 1e-15},

      {"Larriv\u00e9e", 0, 180, 0, kPi, 0, 1e-15},
      {"Larriv\u00e9e", 90, 0, 0, 0, 2.2214415, 5e-8},
      {"Larriv\u00e9e", 90, 180, 0, kPi / 2, 2.5650997, 5e-8},
      {"Larriv\u00e9e", 90, -180, 0, -kPi / 2, 2.5650997, 5e-8},
      // Odd repetitions lie on the other side, even ones on the same side a turn out.
      {"Larriv\u00e9e", 0, 90, 1, -3 * kPi / 2, 0, 1e-15},
      {"Larriv\u00e9e", 0, 90, 2, 5 * kPi / 2, 0, 1e-15},
      {"Larriv\u00e9e", 0, -90, 1, 3 * kPi / 2, 0, 1e-15},
      {"Larriv\u00e9e", 0, 90, -1, kNan, kNan, 0},
      {"Larriv\u00e9e", 0, 90, INT32_MAX, kPi / 2 - 1073741824.0 * 2 * kPi, 0, 1e-5},

      {"Denoyer semi-elliptical", 0, 180, 0, kPi, 0, 1e-15},
      {"Denoyer semi-elliptical", 90, 180, 0, 0.9660042, kPi / 2, 5e-8},
      {"Denoyer semi-elliptical", 45, 90, 0, 1.3044030, kPi / 4, 5e-8},

      {"Gilbert two-world perspective", 5, 0, 0, 0, 0, 1e-15},
      {"Gilbert two-world perspective", 90, 0, 0, 0, 1.99238940, 5e-9},
      {"Gilbert two-world perspective", -90, 0, 0, kNan, kNan, 0},
      {"Gilbert two-world perspective", 0, 180 - 1e-12 / kDeg, 0, k, 0, 1e-11},
      {"Gilbert two-world perspective", 0, -180 + 1e-12 / kDeg, 0, -k, 0, 1e-11},
      // On the limb itself, and drawn: +-180 are two points.
      {"Gilbert two-world perspective", 0, 180, 0, k, 0, 1e-15},
      {"Gilbert two-world perspective", 0, -180, 0, -k, 0, 1e-15},

      {"armadillo", 0, 0, 0, 0, -0.48287653, 5e-9},
      {"armadillo", 90, 0, 0, 0, 0.79883624, 5e-9},
      {"armadillo", 90, 180, 0, 1, 1.14085638, 5e-9},
      {"armadillo", 90, -180, 0, -1, 1.14085638, 5e-9},
      {"armadillo", 0, 180, 0, 2, yOffset, 5e-11},
      {"armadillo", 0, -180, 0, -2, yOffset, 5e-11},
      {"armadillo", -70, 0, 0, 0, -1.14085638, 5e-9},
      {"armadillo", -71, 0, 0, kNan, kNan, 0},
      {"armadillo", -1, 180, 0, kNan, kNan, 0},
  };
  for (const auto& r : rows) {
    const auto p = Registered(r.name);
    ExpectPoint(At(*p, r.phi, r.lambda, r.cycle), r.x, r.y, r.tolerance,
                testing::Message() << r.name << " at " << r.phi << ", " << r.lambda << " cycle " << r.cycle);
  }
}

TEST(MiscellaneousTest, NaturalEarthSplineFollowsItsTable) {
  const auto p = NaturalEarthSpline();
  EXPECT_EQ(As<NaturalEarth>(p).GetStyle(), NaturalEarth::kSpline);
  EXPECT_NEAR(As<NaturalEarth>(p).HeightFactor(), 0.52, 1e-15);
  const double scale = 0.8707;
  // The parallels at 0, 45, 85 and 90 degrees: the table's lengths and distances.
  const struct {
    double phi, length, distance;
  } knots[] = {{0, 1.0, 0.0}, {45, 0.9006, 0.5571}, {85, 0.627, 0.9761}, {90, 0.563, 1.0}};
  for (const auto& r : knots) {
    ExpectPoint(At(*p, r.phi, 180), scale * r.length * kPi, 0.52 * scale * kPi * r.distance, 1e-15,
                testing::Message() << "spline at " << r.phi);
    EXPECT_NEAR(At(*p, r.phi, 0).y, At(*p, r.phi, 180).y, 1e-15) << "straight parallel " << r.phi;
  }
  EXPECT_NEAR(At(*p, 0, 180).x, 2.7353847, 5e-8);
  EXPECT_NEAR(At(*p, 90, 0).y, 1.4224001, 5e-8);
  for (double phi : {91.0, -91.0}) EXPECT_TRUE(NoPointAt(At(*p, phi, 0))) << phi;
  EXPECT_TRUE(NoPointAt(At(*p, 0, 181)));
}

TEST(MiscellaneousTest, NaturalEarthStyleAndDomain) {
  // A first parameter that is not an enumeration reads as the spline.
  auto real = std::make_shared<ProjectionParameterArray>();
  real->push_back(std::make_shared<RealParameterValue>(UTF8String("r"), 1.0), true, true);
  const auto d = std::make_shared<Datum>(DefaultSphericalDatum());
  const NaturalEarth direct(d, OriginCentre(), OriginCentre(), real, ProjectionTraitsSet());
  EXPECT_EQ(direct.GetStyle(), NaturalEarth::kSpline);
  EXPECT_EQ(As<NaturalEarth>(OnSphere<NaturalEarthDescriptor>()).GetStyle(), NaturalEarth::kPolynomial);
  EXPECT_EQ(As<NaturalEarth>(NaturalEarthSpline()->Clone()).GetStyle(), NaturalEarth::kSpline);

  // The polynomial maps beyond the pole; the domain test and the full projection's keep it off.
  const auto polynomial = OnSphere<NaturalEarthDescriptor>();
  const Vector2 beyond = At(*polynomial, 100, 0);
  EXPECT_TRUE(std::isfinite(beyond.y));
  const SphericalCycle north(100 * kDeg, 0), inside(80 * kDeg, 0);
  EXPECT_FALSE(polynomial->InDomain(north));
  EXPECT_TRUE(polynomial->InDomain(inside));
  const auto full = NewFullProjection(polynomial, Sphere());
  EXPECT_FALSE(full->InDomain(north));
  EXPECT_TRUE(full->InDomain(inside));
}

// Each bend shape with a constant bend of either sign, as the bend factor f at 0, 90 and
// 180 degrees of longitude. The height factor scales f at the centre away, so the parallel
// at 45 degrees is compared with its own centre.
TEST(MiscellaneousTest, FlexProjectorBendShapes) {
  const double zeros[] = {0, 0, kNan}, ones[] = {1, 1, kNan}, line[] = {0, 1, kNan};
  const double up[] = {0.2, 0.2, kNan}, down[] = {-0.2, -0.2, kNan};
  const auto d = std::make_shared<Datum>(DefaultSphericalDatum());
  const double c = std::cos(kPi / 4);
  const struct {
    int shape;
    const double* bend;
    double centre, quarter, end;
  } rows[] = {
      {FlexProjectorEquatorial::kCubic, down, 0.8, 1 - 0.2 * (1 - 0.125), 1},
      {FlexProjectorEquatorial::kCubic, up, 1, 1 - 0.2 * 0.125, 0.8},
      {FlexProjectorEquatorial::kQuadratic, down, 0.8, 1 - 0.2 * 0.75, 1},
      {FlexProjectorEquatorial::kQuadratic, up, 1, 1 - 0.2 * 0.25, 0.8},
      {FlexProjectorEquatorial::kCosine, down, 0.8, 1 - 0.2 * c, 1},
      // A positive bend under the cosine keeps the centre and moves the ends by B.
      {FlexProjectorEquatorial::kCosine, up, 1, 1 - 0.2 * (1 - c), 0.8},
      // Any other shape leaves the parallels straight.
      {7, up, 1, 1, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "shape " << r.shape << " bend " << r.bend[0]);
    const auto p = std::make_shared<FlexProjectorEquatorial>(
        d, OriginCentre(), OriginCentre(), NoParameters(), ProjectionTraitsSet(), 0.5, 1.0,
        SetupSpline(zeros, kNan, kNan), SetupSpline(ones, kNan, kNan), SetupSpline(line, kNan, kNan),
        SetupSpline(r.bend, kNan, kNan), r.shape);
    // The pole line lies at the ratio times half the equator's length.
    EXPECT_NEAR(At(*p, 90, 0).y, 0.5 * kPi, 1e-14);
    EXPECT_NEAR(At(*p, 0, 180).x, kPi, 1e-15);
    const double centre = At(*p, 45, 0).y;
    EXPECT_NEAR(At(*p, 45, 90).y / centre, r.quarter / r.centre, 1e-14);
    EXPECT_NEAR(At(*p, 45, 180).y / centre, r.end / r.centre, 1e-14);
    EXPECT_NEAR(At(*p, -45, -180).y / centre, -r.end / r.centre, 1e-14);
  }
  // A4's bends curve its parallels but not the equator or the pole line.
  const auto a4 = Registered("A4");
  EXPECT_LT(At(*a4, 45, 0).y, At(*a4, 45, 180).y);
  EXPECT_EQ(At(*a4, 0, 90).y, 0);
  EXPECT_NEAR(At(*a4, 90, 90).y, At(*a4, 90, 0).y, 1e-15);
  EXPECT_NEAR(As<FlexProjectorEquatorial>(a4).HeightFactor(), 0.655, 1e-15);
}

// The table forward as the numerical library's splines give it, with its height factor.
struct SplineTableForward {
  Spline shift, length, distance, bend;
  double ratio, scale;
  int shape;
  double heightFactor = 1;

  static Spline Of(const std::vector<double>& table, double slopeStart = kNan, double slopeEnd = kNan) {
    std::vector<Vector2> points;
    for (size_t i = 0; i < table.size(); ++i) points.emplace_back(double(i), table[i]);
    return Spline(points, slopeStart, slopeEnd);
  }
  SplineTableForward(Spline s, Spline l, Spline d, Spline b, double r, double sc, int sh)
      : shift(std::move(s)), length(std::move(l)), distance(std::move(d)), bend(std::move(b)), ratio(r), scale(sc),
        shape(sh) {
    heightFactor = (*this)(0, kPi).x * ratio / (*this)(kPi / 2, 0).y;
  }
  Vector2 operator()(double phi, double lambda) const {
    if (!InStandardGeographicRange(SphericalCycle(phi, lambda))) return Vector2(kNan, kNan);
    const auto sign = [](double v) { return std::signbit(v) ? -1.0 : 1.0; };
    const double l = std::fabs(lambda), u = l * (12 / kPi), v = std::fabs(phi) * (36 / kPi);
    const double x = scale * length(v) * (lambda + sign(lambda) * shift(u) * (15 * vrm::toRadians));
    const double y = sign(phi) * heightFactor * kPi * distance(v) * scale;
    const double B = bend(v);
    if (B == 0) return Vector2(x, y);
    const double t = l / kPi;
    double f = 1;
    if (shape == FlexProjectorEquatorial::kCubic) f = B < 0 ? 1 + B * (1 - t * t * t) : 1 - B * t * t * t;
    if (shape == FlexProjectorEquatorial::kQuadratic) f = B < 0 ? 1 + B * (1 - t * t) : 1 - B * t * t;
    if (shape == FlexProjectorEquatorial::kCosine) {
      const double c = vrm::Cos(l / 2);
      f = B < 0 ? 1 + B * c : 1 - B * (1 - c);
    }
    return Vector2(x, y * f);
  }
};

// The tables' own spline evaluation keeps the bits of the searched splines: A4, Natural
// Earth's spline (with its end slopes) and tables of unequal length with a shift and each bend
// shape, on the half-degree grid and the edge rows.
TEST(MiscellaneousTest, FlexTablesKeepTheSplinesBits) {
  const std::vector<double> zeros13(13, 0.0);
  const SplineTableForward a4(
      SplineTableForward::Of(zeros13),
      SplineTableForward::Of({1.0, 0.998, 0.991, 0.98, 0.965, 0.946, 0.922, 0.895, 0.864, 0.828, 0.789, 0.745, 0.697,
                              0.647, 0.596, 0.54, 0.479, 0.415, 0.333}),
      SplineTableForward::Of({0.0, 0.075, 0.1496, 0.2235, 0.2955, 0.366, 0.435, 0.502, 0.567, 0.629, 0.6885, 0.746,
                              0.801, 0.85, 0.893, 0.93, 0.959, 0.982, 1.0}),
      SplineTableForward::Of({-0.2218, -0.2214, -0.2198, -0.2166, -0.2123, -0.2068, -0.2, -0.1919, -0.1824, -0.1716,
                              -0.1593, -0.1455, -0.1301, -0.113, -0.0943, -0.0737, -0.0512, -0.0267, 0.0}),
      0.655, 0.7785, FlexProjectorEquatorial::kCosine);
  const SplineTableForward naturalEarth(
      SplineTableForward::Of(zeros13),
      SplineTableForward::Of({1.0, 0.9988, 0.9953, 0.9894, 0.9811, 0.9703, 0.957, 0.9409, 0.9222, 0.9006, 0.8763,
                              0.8492, 0.8196, 0.7874, 0.7525, 0.716, 0.6754, 0.627, 0.563},
                             0, -0.1051042352656765),
      SplineTableForward::Of({0.0, 0.062, 0.124, 0.186, 0.248, 0.31, 0.372, 0.434, 0.4958, 0.5571, 0.6176, 0.6769,
                              0.7346, 0.7903, 0.8435, 0.8936, 0.9394, 0.9761, 1.0}),
      SplineTableForward::Of(std::vector<double>(19, 0.0)), 0.52, 0.8707, FlexProjectorEquatorial::kCosine);
  struct Case {
    const char* name;
    std::shared_ptr<IProjection> ours;
    SplineTableForward oracle;
  };
  std::vector<Case> cases = {{"A4", Registered("A4"), a4},
                             {"Natural Earth spline", NaturalEarthSpline(), naturalEarth}};
  // A shifting table with a clamped start, lengths and distances of three nodes (extrapolated
  // beyond 10 degrees) and bends of four nodes with a clamped end.
  const double shift[] = {0, 0.02, -0.01, 0.03, 0, 0.01, 0.02, 0, -0.02, 0.01, 0, 0.01, 0.02, kNan};
  const double lengths[] = {1, 0.9, 0.7, kNan}, distances[] = {0, 0.2, 0.45, kNan};
  const double bends[] = {-0.1, 0.05, -0.02, 0.1, kNan};
  const auto d = std::make_shared<Datum>(DefaultSphericalDatum());
  for (int shape : {0, 1, 2, 7}) {
    const auto ours = std::make_shared<FlexProjectorEquatorial>(
        d, OriginCentre(), OriginCentre(), NoParameters(), ProjectionTraitsSet(), 0.6, 0.9,
        SetupSpline(shift, 0.5, kNan), SetupSpline(lengths, kNan, kNan), SetupSpline(distances, kNan, kNan),
        SetupSpline(bends, kNan, -0.3), shape);
    const std::vector<double> shifts(std::begin(shift), std::end(shift) - 1);
    cases.push_back({"mixed", ours,
                     SplineTableForward(SplineTableForward::Of(shifts, 0.5), SplineTableForward::Of({1, 0.9, 0.7}),
                                        SplineTableForward::Of({0, 0.2, 0.45}),
                                        SplineTableForward::Of({-0.1, 0.05, -0.02, 0.1}, kNan, -0.3), 0.6, 0.9,
                                        shape)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(As<FlexProjectorEquatorial>(c.ours).HeightFactor(), c.oracle.heightFactor);
    const auto expectSame = [&](double phi, double lambda) {
      const Vector2 v = (*c.ours)(SphericalCycle(phi, lambda)), w = c.oracle(phi, lambda);
      EXPECT_TRUE(SameBits(v.x, w.x) && SameBits(v.y, w.y)) << phi << " " << lambda << ": " << v.x << " " << v.y
                                                            << " against " << w.x << " " << w.y;
    };
    for (double lat = -90; lat <= 90; lat += 0.5)
      for (double lon = -180; lon <= 180; lon += 0.5) expectSame(lat * kDeg, lon * kDeg);
    for (double edge : {kPi / 2, -kPi / 2, kPi, -kPi, 1e-300, -1e-300, 0.0, -0.0, std::nextafter(kPi / 2, 0.0)})
      for (double other : {0.3, -1.2, 1e-300, 0.0, -0.0, kPi / 2, kNan}) {
        expectSame(std::clamp(edge, -kPi / 2, kPi / 2), other);
        expectSame(other, edge);
      }
  }
}

// ---- inverses ----

TEST(MiscellaneousTest, PseudorthographicInverseAndRange) {
  const auto p = Registered("pseudorthographic");
  const struct {
    double x, y, phi, lambda;  // degrees; NaN where the inverse gives none
  } rows[] = {
      {1, 0.70710678118654757, 45, 90},
      {0.5, 1.5, kNan, kNan},
      {2.1, 0, kNan, kNan},
      {0, 1, 90, 0},
      {0, -1, -90, 0},
      {1e-3, 1, kNan, kNan},
      {kNan, 0, kNan, kNan},
      {2, 0, 0, 180},
  };
  for (const auto& r : rows) {
    const SphericalCycle s = (*p)(Vector2(r.x, r.y));
    SCOPED_TRACE(testing::Message() << r.x << " " << r.y);
    if (std::isnan(r.phi))
      EXPECT_TRUE(std::isnan(s.phi));
    else
      EXPECT_NEAR(s.phi, r.phi * kDeg, 1e-14);
    if (std::isnan(r.lambda))
      EXPECT_TRUE(std::isnan(s.lambda));
    else
      EXPECT_NEAR(s.lambda, r.lambda * kDeg, 1e-14);
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(s.cycle, 0);
  }
  const struct {
    double x, y;
    bool in;
  } range[] = {{2, 0, true},     {2.0001, 0, false}, {0, 1, true},      {0, -1, true},   {0, 0.999, true},
               {kNan, 0, false}, {0, kNan, false},   {1.5, 0.7, false}, {1.4, 0.7, true}};
  for (const auto& r : range) EXPECT_EQ(p->InRange(Vector2(r.x, r.y)), r.in) << r.x << " " << r.y;
  // The edge meridians' images lie on the ellipse only within y's rounding, which the root
  // magnifies toward the poles: each is in range and inverts to its meridian, while a part in 1e5
  // beyond it is off the map. x is stationary in lambda there, so lambda keeps the square root of
  // the rounding (some 4e-8 cos phi), and phi = asin y the rounding of y over cos phi.
  for (double lat : {-89.999, -87.0, -69.0, -33.0, -0.001, 0.001, 21.0, 57.0, 75.0, 84.0, 89.9, 89.999})
    for (double lon : {-180.0, -179.999, 179.999, 180.0}) {
      SCOPED_TRACE(testing::Message() << lat << " " << lon);
      const Vector2 v = (*p)(SphericalCycle(lat * kDeg, lon * kDeg));
      EXPECT_TRUE(p->InRange(v));
      const SphericalCycle back = (*p)(v);
      EXPECT_NEAR(back.phi, lat * kDeg, 1e-11);
      EXPECT_NEAR((back.lambda - lon * kDeg) * std::cos(lat * kDeg), 0, 5e-8);
      EXPECT_FALSE(p->InRange(Vector2(v.x * (1 + 1e-5), v.y)));
    }
}

TEST(MiscellaneousTest, ClosedFormInversesRoundTrip) {
  const auto pseudorthographic = Registered("pseudorthographic");
  const auto vdg3 = Registered("van der Grinten III");
  const SphericalCycle points[] = {{0.3, 0.5}, {-0.3, 2.5}, {1.2, -1.0}, {-1.0, -3.0}, {45 * kDeg, 90 * kDeg}};
  for (const auto* p : {pseudorthographic.get(), vdg3.get()})
    for (const SphericalCycle& s : points) {
      const SphericalCycle back = (*p)((*p)(s));
      EXPECT_NEAR(back.phi, s.phi, 1e-14) << s.phi << " " << s.lambda;
      EXPECT_NEAR(back.lambda, s.lambda, 1e-14) << s.phi << " " << s.lambda;
    }
  // Ill-conditioned near the poles and the edge, but sound everywhere.
  RoundTripGrid(*pseudorthographic, 1e-9);
  RoundTripGrid(*vdg3, 1e-9);

  // Van der Grinten III: the central meridian, the edge and beyond.
  const SphericalCycle meridian = (*vdg3)(Vector2(0, 1));
  EXPECT_EQ(meridian.lambda, 0);
  EXPECT_NEAR((*vdg3)(meridian).y, 1, 1e-15);
  EXPECT_TRUE(NoLocationAt((*vdg3)(Vector2(3.2, 0))));
  EXPECT_FALSE(vdg3->InRange(Vector2(3.2, 0)));
  EXPECT_TRUE(vdg3->InRange(Vector2(kPi, 0)));
  const SphericalCycle edge = (*vdg3)(Vector2(-kPi, 0));
  EXPECT_EQ(edge.phi, 0);
  EXPECT_NEAR(edge.lambda, -kPi, 1e-15);
  EXPECT_TRUE(pseudorthographic->HasInverse());
  EXPECT_TRUE(vdg3->HasInverse());
}

TEST(MiscellaneousTest, NumericalInversesRoundTrip) {
  const char* names[] = {"van der Grinten I", "van der Grinten II", "van der Grinten IV",     "Natural Earth",
                         "TsNIIGAiK",         "Larriv\u00e9e",      "Denoyer semi-elliptical"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const auto p = Registered(name);
    EXPECT_FALSE(p->HasInverse());
    RoundTripGrid(*p, 1e-9);
  }
  {
    SCOPED_TRACE("Natural Earth spline");
    RoundTripGrid(*NaturalEarthSpline(), 1e-9);
  }
  // A4's parallel lengths have a natural end at the equator, so its meridians turn a
  // slight corner there: the inverse's differences settle to within 1e-8 on the equator.
  const auto a4 = Registered("A4");
  for (double lat = -85; lat <= 85; lat += 17)
    for (double lon = -175; lon <= 175; lon += 25) {
      const SphericalCycle back = (*a4)(At(*a4, lat, lon));
      const double tolerance = lat == 0 ? 1e-8 : 1e-9;
      EXPECT_NEAR(back.phi, lat * kDeg, tolerance) << "A4 at " << lat << " " << lon;
      EXPECT_NEAR(back.lambda, lon * kDeg, tolerance) << "A4 at " << lat << " " << lon;
    }
}

// ---- series and thresholds ----

TEST(MiscellaneousTest, VanDerGrintenIIsContinuousAcrossItsSeries) {
  const auto p = Registered("van der Grinten I");
  // The series holds below 1e-6 of longitude and 1e-5 of latitude.
  const Vector2 inside = (*p)(SphericalCycle(1e-6, 1e-7));
  EXPECT_NEAR(inside.x, 1e-7, 1e-12);
  EXPECT_NEAR(inside.y, 1e-6, 1e-12);
  // Either side of each threshold x / lambda and y / phi stay at 1: the general formula's
  // cancellation near the origin is within 1e-6 of y.
  const struct {
    double phi, lambda;
  } points[] = {{0.99999e-5, 0.5e-6},   {1.00001e-5, 0.5e-6},   {0.5e-5, 0.99999e-6}, {0.5e-5, 1.00001e-6},
                {-0.99999e-5, -0.5e-6}, {-1.00001e-5, -0.5e-6}, {1.1e-5, 1e-7},       {1e-6, 1.1e-6}};
  for (const auto& r : points) {
    const Vector2 v = (*p)(SphericalCycle(r.phi, r.lambda));
    EXPECT_NEAR(v.x / r.lambda, 1, 1e-10) << r.phi << " " << r.lambda;
    EXPECT_NEAR(v.y / r.phi, 1, 1e-6) << r.phi << " " << r.lambda;
  }
  // Beyond the antimeridian the longitude wraps.
  const Vector2 wrapped = At(*p, 30, 190), west = At(*p, 30, -170);
  EXPECT_NEAR(wrapped.x, west.x, 1e-14);
  EXPECT_NEAR(wrapped.y, west.y, 1e-14);
}

// The poles are one point each at y = +-pi, in the range and back; on the central meridian y is
// PROJ's pi tan(theta / 2) right down to the series (the general formula's 1 - sqrt D cancelled
// there, 22% of y at 0.001 degrees).
TEST(MiscellaneousTest, VanDerGrintenIPolesAndCentralMeridianAgainstProj) {
  const auto p = Registered("van der Grinten I");
  const ProjOperation proj("+proj=vandg +R=1");
  const struct {
    double lat, lon;
  } rows[] = {{90, 0}, {-90, 0}, {90, 135}, {-90, -180}, {0.001, 0}, {-0.001, 0}, {0.002, 0},
              {0.01, 0}, {-1, 0}, {30, 0}, {89.999, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lat << " " << r.lon);
    const Vector2 v = At(*p, r.lat, r.lon), ref = proj.Forward(r.lat * kDeg, r.lon * kDeg);
    EXPECT_NEAR(v.x, ref.x, 1e-15);
    EXPECT_NEAR(v.y, ref.y, 1e-15 + 1e-12 * std::fabs(ref.y));
    EXPECT_TRUE(p->InRange(v));
    const SphericalCycle back = (*p)(v);
    EXPECT_NEAR(back.phi, r.lat * kDeg, 1e-12);
    if (std::fabs(r.lat) != 90) EXPECT_NEAR(back.lambda, r.lon * kDeg, 1e-12);
  }
  EXPECT_EQ(At(*p, 90, 45).y, vrm::pi);
  EXPECT_EQ(At(*p, -90, 45).y, -vrm::pi);
}

TEST(MiscellaneousTest, VanDerGrintenIISeriesAgainstTheGeneralFormula) {
  const auto p = Registered("van der Grinten II");
  const auto& v = As<vanDerGrintenIIEquatorial>(p);
  auto relative = [](double a, double b) { return std::fabs(a - b) / std::fabs(b); };
  // The latitude series near the equator.
  const Vector2 lat = v.LatitudeSeries(0.0019, 2), general = v.General(0.0019, 2);
  EXPECT_LT(relative(lat.x, general.x), 3e-7);
  EXPECT_LT(relative(lat.y, general.y), 3e-7);
  EXPECT_EQ((*p)(SphericalCycle(0.0019, 2)).y, lat.y);
  // The longitude series near the central meridian.
  const Vector2 lon = v.LongitudeSeries(0.5, 0.00099), general2 = v.General(0.5, 0.00099);
  EXPECT_LT(relative(lon.x, general2.x), 1e-8);
  EXPECT_LT(relative(lon.y, general2.y), 1e-8);
  EXPECT_EQ((*p)(SphericalCycle(0.5, 0.00099)).y, lon.y);
  // Where both are small the longitude series serves, off by about 1e-4 in y.
  const Vector2 both = (*p)(SphericalCycle(0.0025, 0.0009)), general3 = v.General(0.0025, 0.0009);
  EXPECT_EQ(both.y, v.LongitudeSeries(0.0025, 0.0009).y);
  EXPECT_GT(relative(both.y, general3.y), 2e-5);
  EXPECT_LT(relative(both.y, general3.y), 5e-4);
}

TEST(MiscellaneousTest, VanDerGrintenIVNearTheEquator) {
  const auto p = Registered("van der Grinten IV");
  // Beyond 90 degrees of longitude y is phi below 1e-4, and x the general formula's.
  const Vector2 v = (*p)(SphericalCycle(0.00009, 2));
  EXPECT_EQ(v.y, 0.00009);
  const Vector2 above = (*p)(SphericalCycle(0.000100001, 2));
  EXPECT_NEAR(v.x, above.x, 1e-8);
  EXPECT_LT(v.x, 2);
  // Inside 90 degrees the series keeps y = phi too.
  EXPECT_EQ((*p)(SphericalCycle(-0.00009, 1)).y, -0.00009);
  EXPECT_EQ((*p)(SphericalCycle(0, -0.5)).x, -0.5);
}

// The general formula in long double, for latitudes where its cancellation beside the central
// meridian (of the order of C^2, C ~ 2.5/B^2) leaves enough digits (10 degrees and more).
Vector2 VanDerGrintenIVLong(double phi, double lambda) {
  const long double pi = 3.141592653589793238462643383279502884L, a = std::fabs(phi), l = std::fabs(lambda);
  const long double B = 2 * a / pi, B2 = B * B, C = (8 * B - B2 * B2 - 2 * B2 - 5) / (2 * B2 * (B - 1)), C2 = C * C;
  const long double D = 2 * l / pi - pi / (2 * l), BC2 = (B + C) * (B + C), B3C = B + 3 * C;
  const long double F = BC2 * (B2 + C2 * D * D - 1) + (1 - B2) * (B2 * (B3C * B3C + 4 * C2) + (12 * B + 4 * C) * C2 * C);
  const long double X1 = (D * (C2 + BC2 - 1) + 2 * std::sqrt(F)) / (4 * BC2 + D * D);
  return Vector2(double(std::copysign(pi / 2 * X1, (long double)lambda)),
                 double(std::copysign(pi / 2 * std::sqrt(1 + D * X1 - X1 * X1), (long double)phi)));
}

// Beside the central meridian the forward lost up to all of x's digits and 3e-8 of y (the
// numerator of X1 is the difference of two nearly equal terms); (+-3, 0) then did not invert.
TEST(MiscellaneousTest, VanDerGrintenIVBesideTheCentralMeridian) {
  const auto p = Registered("van der Grinten IV");
  for (const double lat : {10.0, -45.0, 80.0})
    for (const double lon : {1e-9, -1e-3, 0.5, -10.0, 60.0}) {
      SCOPED_TRACE(testing::Message() << lat << " " << lon);
      const Vector2 v = (*p)(SphericalCycle(lat * kDeg, lon * kDeg)), want = VanDerGrintenIVLong(lat * kDeg, lon * kDeg);
      EXPECT_NEAR(v.x, want.x, 1e-11);
      EXPECT_NEAR(v.y, want.y, 1e-11);
    }
  // The limit on the meridian, x = (1 - B^2) lambda and y = phi, at any latitude.
  for (const double lat : {0.01, -3.0, 60.0, -89.9})
    for (const double lambda : {1e-20, -1e-100, 1e-300}) {
      SCOPED_TRACE(testing::Message() << lat << " " << lambda);
      const double phi = lat * kDeg, B = 2 * phi / kPi;
      const Vector2 v = (*p)(SphericalCycle(phi, lambda));
      EXPECT_NEAR(v.x / lambda, 1 - B * B, 1e-12);
      EXPECT_NEAR(v.y, phi, 1e-12);
    }
  // The points that did not invert.
  for (const double lat : {-3.0, 3.0})
    for (const double lon : {0.0, -0.001}) {
      SCOPED_TRACE(testing::Message() << lat << " " << lon);
      const SphericalCycle s(lat * kDeg, lon * kDeg);
      const SphericalCycle back = (*p)((*p)(s));
      EXPECT_NEAR(back.phi, s.phi, 1e-12);
      EXPECT_NEAR(back.lambda, s.lambda, 1e-12);
    }
}

// ---- outlines ----

TEST(MiscellaneousTest, OutlinesAreOneClosedPath) {
  const struct {
    const char* name;
    std::size_t curves;
  } rows[] = {{"pseudorthographic", 4},       {"A4", 4},
              {"Natural Earth", 4},           {"van der Grinten IV", 2},
              {"van der Grinten III", 1},     {"van der Grinten II", 2},
              {"van der Grinten I", 2},       {"TsNIIGAiK", 4},
              {"lateral equidistant", 2},     {"Larriv\u00e9e", 4},
              {"Denoyer semi-elliptical", 4}, {"armadillo", 4}};
  for (const auto& r : rows) EXPECT_EQ(ClosedOutlineCurves(*Registered(r.name)), r.curves) << r.name;

  // Van der Grinten III: the circle of radius pi from (pi, 0), clockwise.
  const auto circle = OutlineCurves(*Registered("van der Grinten III"));
  ASSERT_EQ(circle.size(), 1u);
  double area = 0;
  const std::vector<Vector2> points = Trace(circle[0]);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    EXPECT_NEAR(std::hypot(points[i].x, points[i].y), kPi, 1e-14);
    area += points[i].x * points[i + 1].y - points[i + 1].x * points[i].y;
  }
  EXPECT_NEAR(points.front().x, kPi, 1e-15);
  EXPECT_LT(area, 0);
}

TEST(MiscellaneousTest, GilbertOutline) {
  const auto p = Registered("Gilbert two-world perspective");
  const double k = As<GilbertTwoWorld>(p).K();
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 6u);
  // Pieces 4 and 5 lie on the hidden side.
  for (std::size_t i : {3u, 4u})
    for (const Vector2& v : Trace(curves[i])) EXPECT_TRUE(NoPointAt(v)) << "piece " << i + 1;
  // The visible pieces stay on the globe's disc and join, closing through the bottom point.
  for (std::size_t i : {0u, 1u, 2u, 5u})
    for (const Vector2& v : Trace(curves[i])) {
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << "piece " << i + 1;
      EXPECT_LE(std::hypot(v.x, v.y), k + 1e-12) << "piece " << i + 1;
    }
  const Vector2 eastEnd = curves[2]->F(UnitInterval(1)), westStart = curves[5]->F(UnitInterval(0));
  EXPECT_NEAR(eastEnd.x, 0, 1e-7);
  EXPECT_NEAR(eastEnd.y, -k, 1e-12);
  EXPECT_NEAR(westStart.x, 0, 1e-7);
  EXPECT_NEAR(westStart.y, -k, 1e-12);
  // The eastern edge starts where the second meridian piece ends, and passes the equator at t = 0.5.
  const Vector2 start = curves[2]->F(UnitInterval(0)), meridianEnd = curves[1]->F(UnitInterval(1));
  ExpectPoint(start, 0.08707263, 1.99048947, 5e-9, testing::Message() << "edge start");
  ExpectPoint(meridianEnd, start.x, start.y, 1e-9, testing::Message() << "meridian end");
  ExpectPoint(curves[2]->F(UnitInterval(0.5)), k, 0, 1e-10, testing::Message() << "edge at the equator");
  ExpectPoint(curves[5]->F(UnitInterval(1)), curves[0]->F(UnitInterval(0)).x, curves[0]->F(UnitInterval(0)).y, 1e-9,
              testing::Message() << "closed");

  // Every visible point lies on the disc of radius k; the domain test is the visibility.
  for (double lat = -85; lat <= 85; lat += 8.5)
    for (double lon = -175; lon <= 175; lon += 25) {
      const Vector2 v = At(*p, lat, lon);
      const bool visible = !NoPointAt(v);
      EXPECT_EQ(p->InDomain(SphericalCycle(lat * kDeg, lon * kDeg)), visible) << lat << " " << lon;
      if (visible) {
        EXPECT_LE(std::hypot(v.x, v.y), k + 1e-12) << lat << " " << lon;
      }
    }
  EXPECT_FALSE(p->InDomain(SphericalCycle(-kPi / 2, 0)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(kNan, 0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(0, kPi)));
}

TEST(MiscellaneousTest, GilbertConstants) {
  const GilbertConstants& g = GetGilbertConstants();
  EXPECT_NEAR(g.sinPhi1Prime, 0.04366094291, 1e-11);
  EXPECT_NEAR(g.cosPhi1Prime, 0.9990464064, 1e-10);
  EXPECT_NEAR(g.tan5Halves, 0.04366094291, 1e-11);
  EXPECT_NEAR(g.beta, 0.04370261745, 1e-11);
  EXPECT_NEAR(g.sqrt2Halves, std::sqrt(0.5), 1e-16);
  EXPECT_NEAR(g.maxPhi, 89.94533705 * kDeg, 1e-10);
  // The plane scale is (1 + cos 5) cos phi1', and the scale at 5N on the central meridian is 1.
  const auto p = Registered("Gilbert two-world perspective");
  EXPECT_NEAR(As<GilbertTwoWorld>(p).K(), (1 + std::cos(5 * kDeg)) * g.cosPhi1Prime, 1e-15);
  const double h = 1e-6;
  const Vector2 n = (*p)(SphericalCycle(5 * kDeg + h, 0)), s = (*p)(SphericalCycle(5 * kDeg - h, 0));
  const Vector2 e = (*p)(SphericalCycle(5 * kDeg, h)), w = (*p)(SphericalCycle(5 * kDeg, -h));
  EXPECT_NEAR(std::hypot(n.x - s.x, n.y - s.y) / (2 * h), 1, 1e-8);
  EXPECT_NEAR(std::hypot(e.x - w.x, e.y - w.y) / (2 * h * std::cos(5 * kDeg)), 1, 1e-8);
}

TEST(MiscellaneousTest, ArmadilloOutlineAndDomain) {
  const auto p = Registered("armadillo");
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 4u);
  // The bottom reaches 70S on the central meridian, halfway along.
  double lowest = 0;
  for (const Vector2& v : Trace(curves[3])) lowest = std::fmin(lowest, v.y);
  EXPECT_NEAR(lowest, -1.14085638, 5e-9);
  // The top edge is the pole, curved.
  ExpectPoint(curves[1]->F(UnitInterval(0.5)), 0, 0.79883624, 5e-9, testing::Message() << "pole at 0");
  const struct {
    double phi, lambda;
    bool in;
  } domain[] = {{-70, 0, true},    {-71, 0, false}, {0, 180, true},   {-1, 180, false},
                {-1, -180, false}, {90, 0, true},   {-40, 100, true}, {kNan, 0, false}};
  for (const auto& r : domain) {
    const SphericalCycle s(r.phi * kDeg, r.lambda * kDeg);
    EXPECT_EQ(p->InDomain(s), r.in) << r.phi << " " << r.lambda;
    EXPECT_EQ(NoPointAt((*p)(s)), !r.in) << r.phi << " " << r.lambda;
  }
  EXPECT_NEAR(As<ArmadilloOblique>(p).YOffset(), 0.2011637613, 1e-10);
}

// ---- registration ----

TEST(MiscellaneousTest, RegistrationTable) {
  ProjectionRegistry registry(MiscellaneousMakers());
  std::vector<ProjectionDescriptorPtr> all;
  registry.GetAllProjectionDescriptors(all);
  const struct {
    const char* full;
    const char* menu;
    const char* family;
    std::shared_ptr<const IProjectionClass> projectionClass;
    unsigned traits;
    std::size_t parameters;
  } rows[] = {
      {"pseudorthographic", "pseudorthographic", "", NewMiscellaneous(), 1, 0},
      {"A4", "A4", "", NewLenticular(), 0, 0},
      {"Natural Earth", "Natural Earth", "", NewPseudocylindric(), 0, 1},
      {"van der Grinten IV", "IV", "van der Grinten", NewMiscellaneous(), 0, 0},
      {"van der Grinten III", "III", "van der Grinten", NewMiscellaneous(), 1, 0},
      {"van der Grinten II", "II", "van der Grinten", NewMiscellaneous(), 0, 0},
      {"van der Grinten I", "I", "van der Grinten", NewMiscellaneous(), 0, 0},
      {"TsNIIGAiK", "TsNIIGAiK", "", NewMiscellaneous(), 0, 0},
      {"lateral equidistant", "lateral equidistant", "", NewMiscellaneous(), 0, 0},
      {"Larriv\u00e9e", "Larriv\u00e9e", "", NewMiscellaneous(), 0, 0},
      {"Gilbert two-world perspective", "Gilbert two-world", "", NewMiscellaneous(), 0, 0},
      {"Denoyer semi-elliptical", "Denoyer", "", NewMiscellaneous(), 0, 0},
      {"armadillo", "armadillo", "", NewMiscellaneous(), 0, 0},
  };
  ASSERT_EQ(all.size(), std::size(rows));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& r = rows[i];
    SCOPED_TRACE(r.full);
    const ProjectionFactoryPtr f = ExpectCatalogueEntry(*all[i], r.full, r.menu, r.family, r.traits, r.parameters);
    if (!f) continue;
    EXPECT_TRUE(*all[i]->ProjectionClass() == *r.projectionClass);
    EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Equatorial);
    EXPECT_EQ(f->DefaultPolicy(), 0u);
    EXPECT_TRUE(f->DefaultInterruption()->equal(*IInterruption::NewNil()));
    EXPECT_EQ(registry.GetProjectionByName(UTF8String(r.full)), all[i]);
    ExpectFiledAs(registry, r.full, r.full, r.menu, r.family);
  }
  // Monikers and their menu names.
  const struct {
    const char* name;
    const char* full;
    const char* menu;
  } named[] = {{"\u0426\u041d\u0418\u0418\u0413\u0410\u0438\u041a", "TsNIIGAiK",
                "\u0426\u041d\u0418\u0418\u0413\u0410\u0438\u041a"},
               {"Ginzburg VIII", "TsNIIGAiK", "Ginzburg VIII"},
               {"Raisz", "armadillo", "Raisz"}};
  for (const auto& r : named) ExpectFiledAs(registry, r.name, r.full, r.menu, "");
  // Natural Earth's style: "Spline" or "Polynomial", the polynomial by default.
  const auto style = NaturalEarthDescriptor().DefaultAspect()->GetDefaultParameters();
  const auto& e = dynamic_cast<const EnumerationParameterValue&>(*(*style)[0]);
  EXPECT_EQ(e.GetTitle(), UTF8String("Computational style"));
  EXPECT_EQ(e.GetChoiceName(0), UTF8String("Spline"));
  EXPECT_EQ(e.GetChoiceName(1), UTF8String("Polynomial"));
  EXPECT_EQ(e.Get(), 1);
  // The default centres.
  EXPECT_TRUE(GilbertDescriptor().DefaultAspect()->DefaultCenter() ==
              ProjectionCenter(vrm::Latitude(0), vrm::Longitude(5 * kDeg), vrm::Radians(0)));
  EXPECT_TRUE(ArmadilloDescriptor().DefaultAspect()->DefaultCenter() ==
              ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(10), vrm::Degrees(0)));
  EXPECT_TRUE(PseudorthographicDescriptor().DefaultAspect()->DefaultCenter() == OriginCentre());
  // The program's own registry has them too.
  EXPECT_EQ(GetProjectionByName(UTF8String("Larriv\u00e9e"))->FullName(), UTF8String("Larriv\u00e9e"));
}

// A clone maps bit for bit like its source and traces an outline of its own, which
// outlives the source. A latitude that is not a number maps to no point.
TEST(MiscellaneousTest, ClonesMapAndOutlineOnTheirOwn) {
  ProjectionRegistry registry(MiscellaneousMakers());
  std::vector<ProjectionDescriptorPtr> all;
  registry.GetAllProjectionDescriptors(all);
  const SphericalCycle points[] = {{0.5, 1.0}, {-0.3, -2.0}, {1.2, 3.0}};
  for (const ProjectionDescriptorPtr& d : all) {
    SCOPED_TRACE(d->FullName().c_str());
    std::shared_ptr<IProjection> source = OnSphere(*d);
    const std::shared_ptr<IProjection> clone = source->Clone();
    EXPECT_TRUE(NoPointAt((*source)(SphericalCycle(kNan, 1.0))));
    for (const SphericalCycle& s : points) {
      const Vector2 a = (*source)(s), b = (*clone)(s);
      EXPECT_EQ(std::bit_cast<uint64_t>(a.x), std::bit_cast<uint64_t>(b.x));
      EXPECT_EQ(std::bit_cast<uint64_t>(a.y), std::bit_cast<uint64_t>(b.y));
    }
    std::vector<std::vector<Vector2>> outline;
    for (const auto& c : OutlineCurves(*source)) outline.push_back(Trace(c));
    source.reset();
    const auto curves = OutlineCurves(*clone);
    ASSERT_EQ(curves.size(), outline.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
      const std::vector<Vector2> traced = Trace(curves[i]);
      for (std::size_t j = 0; j < traced.size(); ++j) {
        EXPECT_EQ(std::bit_cast<uint64_t>(traced[j].x), std::bit_cast<uint64_t>(outline[i][j].x)) << i << " " << j;
        EXPECT_EQ(std::bit_cast<uint64_t>(traced[j].y), std::bit_cast<uint64_t>(outline[i][j].y)) << i << " " << j;
      }
    }
  }
}
