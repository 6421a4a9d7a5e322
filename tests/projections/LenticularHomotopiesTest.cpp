// Dietrich-Kitada, the Dietrich-Hammer homotopy, hamusoidal and kiss: equal area,
// the closed values on the axes, the series against the full equations, the
// step caps, the homotopy's ends and matrix, the shears against PROJ's Hammer,
// the outlines and fallbacks; the two unregistered experiments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LenticularHomotopies.h"
#include "MessageOf.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;
const double kSqrt2 = std::sqrt(2.0);

std::shared_ptr<ProjectionParameterArray> Defaults(const char* name) {
  return GetProjectionByName(UTF8String(name))->DefaultAspect()->GetDefaultParameters()->Clone();
}

// The real parameter at `index` of `parameters` set to v, with its title and filter.
void SetReal(ProjectionParameterArray& parameters, int index, double v) {
  const auto& old = dynamic_cast<const RealParameterValue&>(*parameters[index]);
  parameters[index] = std::make_shared<RealParameterValue>(old.GetTitle(), v, old.GetFilter());
}

// The enumeration at `index` picking `choice`.
void SetChoice(ProjectionParameterArray& parameters, int index, uint16_t choice) {
  auto value = std::dynamic_pointer_cast<EnumerationParameterValue>(parameters[index]->Clone());
  value->Pick(choice);
  parameters[index] = value;
}

std::shared_ptr<IProjection> Hamusoidal(uint16_t choice, double w) {
  auto parameters = Defaults("hamusoidal");
  SetChoice(*parameters, 0, choice);
  SetReal(*parameters, 1, w);
  return Registered("hamusoidal", Sphere(), 0, parameters);
}

std::shared_ptr<IProjection> Kiss(double w) {
  auto parameters = Defaults("kiss");
  SetReal(*parameters, 0, w);
  return Registered("kiss", Sphere(), 0, parameters);
}

// The homotopy with "Initial projection" 0 (Dietrich-Kitada) or 1 (Hammer), weight w, curvature c.
std::shared_ptr<IProjection> Homotopy(uint16_t initial, double w, double curvature = 0.8) {
  auto parameters = Defaults("Dietrich-Hammer homotopy");
  SetChoice(*parameters, 0, initial);
  SetReal(*parameters, 1, w);
  SetReal(*parameters, 2, curvature);
  return Registered("Dietrich-Hammer homotopy", Sphere(), 0, parameters);
}

std::shared_ptr<IProjection> Hammer(double w) {
  auto parameters = Defaults("Hammer");
  SetReal(*parameters, 0, w);
  return Registered("Hammer", Sphere(), 0, parameters);
}

const DietrichKitada& DK() {
  static const auto p = Registered("Dietrich-Kitada");
  return As<DietrichKitada>(p);
}

// A class made straight from its constructor, with these parameters.
template <class T>
std::shared_ptr<T> Direct(std::shared_ptr<const ProjectionParameterArray> parameters) {
  const ProjectionCenter origin = pseudocylindrics::OriginCentre();
  return std::make_shared<T>(Sphere(), origin, origin, std::move(parameters), ProjectionTraitsSet());
}

// The analyzer's area scale on a grid over +-85 x +-maxLongitude degrees: within `tolerance`
// off the central meridian up to 68 degrees, within `edge` on it and at 85 degrees.
void ExpectAreaScaleOne(const IProjection& p, double tolerance, double edge, const std::string& what,
                        double maxLongitude = 179) {
  const auto analyzer = p.GetAnalyzer();
  for (double lat = -85; lat <= 85; lat += 17)
    for (double lon = -maxLongitude; lon <= maxLongitude; lon += maxLongitude / 4) {
      const double bound = lon == 0 || std::fabs(lat) == 85 ? edge : tolerance;
      EXPECT_NEAR(analyzer->Area(Spherical(lat * kDeg, lon * kDeg)), 1, bound) << what << " " << lat << " " << lon;
    }
}

void ExpectSame(const Vector2& a, const Vector2& b, double tolerance, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
}

// Both projections give the same bits on a grid of the globe.
void ExpectIdentical(const IProjection& p, const IProjection& q, const std::string& what) {
  for (double lat = -90; lat <= 90; lat += 22.5)
    for (double lon = -180; lon <= 180; lon += 30) {
      const Vector2 a = At(p, lat, lon), b = At(q, lat, lon);
      EXPECT_EQ(a.x, b.x) << what << " " << lat << " " << lon;
      EXPECT_EQ(a.y, b.y) << what << " " << lat << " " << lon;
    }
}

}  // namespace

// ---- equal area ----

TEST(LenticularHomotopiesTest, EqualArea) {
  // Dietrich-Kitada keeps area to the accuracy of its searches: the analyzer's differences
  // straddle its closed form and series on the central meridian, and beside the poles the
  // capped latitude search leaves some 1e-8.
  ExpectAreaScaleOne(DK(), 1e-9, 5e-8, "Dietrich-Kitada");
  for (uint16_t choice = 0; choice < 4; ++choice)
    for (double w : {0.0, 0.00005, 0.5, 0.85, 1.0})
      // At W = 1 the differences cannot follow the stretch beside the point opposite the centre.
      ExpectAreaScaleOne(*Hamusoidal(choice, w), 1e-9, 1e-9,
                         "hamusoidal " + std::to_string(choice) + " " + std::to_string(w), w == 1 ? 170 : 179);
  for (double w : {0.65, 0.85}) ExpectAreaScaleOne(*Kiss(w), 1e-9, 1e-9, "kiss " + std::to_string(w));
  for (double w : {0.25, 0.5, 0.75}) {
    // The Dietrich-Kitada end brings its searches' accuracy.
    ExpectAreaScaleOne(*Homotopy(1, w), 1e-9, 5e-6, "from Hammer " + std::to_string(w));
    // Through the numerical inverse of Dietrich-Kitada.
    ExpectAreaScaleOne(*Homotopy(0, w), 1e-6, 5e-6, "from Dietrich-Kitada " + std::to_string(w));
  }
}

// ---- Dietrich-Kitada ----

namespace {

// The root h of (h - sin h cos h) / sin^2 h = g, by bisection on (0, pi).
double RootOfF(double g) {
  double lo = 0, hi = kPi;
  for (int i = 0; i < 200; ++i) {
    const double h = (lo + hi) / 2, s = std::sin(h);
    ((h - s * std::cos(h)) / (s * s) < g ? lo : hi) = h;
  }
  return (lo + hi) / 2;
}

}  // namespace

TEST(LenticularHomotopiesTest, DietrichKitadaValues) {
  const DietrichKitada& dk = DK();
  EXPECT_EQ(dk.SeriesThreshold(), 0.00390625);
  // The central meridian in closed form (the cosine of 9 pi + 2|phi| carries a few units of
  // 28's last place): x is 0 exactly.
  for (double phi : {-90.0, -60.0, -1e-9, 0.0, 20.0, 45.0, 89.0, 90.0})
    for (double zero : {0.0, -0.0}) {
      const Vector2 v = dk(SphericalCycle(phi * kDeg, zero));
      EXPECT_EQ(v.x, 0) << phi;
      EXPECT_FALSE(std::signbit(v.x)) << phi;
      EXPECT_NEAR(v.y, 2 * kSqrt2 * std::sin(phi * kDeg / 3), 4e-15) << phi;
    }
  EXPECT_NEAR(At(dk, 90, 0).y, kSqrt2, 4e-15);
  EXPECT_NEAR(At(dk, -90, 0).y, -kSqrt2, 4e-15);
  // |lambda| = pi/2 takes h = pi/2.
  ExpectSame(At(dk, 0, 90), Vector2(kSqrt2, 0), 1e-15, "(0, 90)");
  ExpectSame(At(dk, 0, -90), Vector2(-kSqrt2, 0), 1e-15, "(0, -90)");
  // The equator ends at sqrt2 tan(h/2) for F(h) = pi.
  const double end = kSqrt2 * std::tan(RootOfF(kPi) / 2);
  EXPECT_NEAR(end, 2.3378, 5e-5);
  ExpectSame(At(dk, 0, 180), Vector2(end, 0), 1e-12, "(0, 180)");
  ExpectSame(At(dk, 0, -180), Vector2(-end, 0), 1e-12, "(0, -180)");

  // Odd in both coordinates, bit for bit.
  for (double lat : {-80.0, -33.0, 0.0, 12.0, 89.0})
    for (double lon : {0.1, 0.2, 30.0, 120.0, 180.0}) {
      const Vector2 v = At(dk, lat, lon), w = At(dk, -lat, -lon), e = At(dk, lat, -lon);
      EXPECT_EQ(w.x, -v.x) << lat << " " << lon;
      EXPECT_EQ(w.y, lat == 0 ? v.y : -v.y) << lat << " " << lon;
      EXPECT_EQ(e.x, -v.x) << lat << " " << lon;
      EXPECT_EQ(e.y, v.y) << lat << " " << lon;
    }
  RoundTripGrid(dk, 1e-8);
}

TEST(LenticularHomotopiesTest, DietrichKitadaSeries) {
  const DietrichKitada& dk = DK();
  const double t = dk.SeriesThreshold();
  // Just below and just above the threshold, the series and the full equations agree: x to
  // 1e-12, y as far as the full equations keep it, whose h - sin h cos h and sin h - h cos h
  // cancel to about u / h^2 (some 1e-11 here).
  for (double lambda : {t * (1 - 1e-9), t * (1 + 1e-9), t / 2, 2 * t})
    for (double lat = -85; lat <= 85; lat += 5) {
      const Vector2 series = dk.Forward(lat * kDeg, lambda, true), full = dk.Forward(lat * kDeg, lambda, false);
      EXPECT_NEAR(series.x, full.x, 1e-12) << lambda << " " << lat;
      EXPECT_NEAR(series.y, full.y, 3e-10) << lambda << " " << lat;
    }
  // Every meridian meets its pole at (0, +-sqrt2), on both sides of the threshold (the capped
  // latitude search left it up to 3e-6 off); a thousandth of a degree from it the point lies
  // apart, on its own meridian's side.
  for (double lambda : {1e-6, t / 2, t * 1.001, 1.0, 3.1})
    for (double sign : {1.0, -1.0}) {
      const Vector2 v = dk(SphericalCycle(sign * vrm::piHalf, lambda));
      EXPECT_NEAR(v.x, 0, 1e-15) << lambda;
      EXPECT_NEAR(v.y, sign * kSqrt2, 4e-15) << lambda;
      const Vector2 w = dk(SphericalCycle(sign * (vrm::piHalf - 0.001 * kDeg), lambda));
      EXPECT_GT(w.x, 0) << lambda;
      EXPECT_GT(std::hypot(w.x, w.y - sign * kSqrt2), 1e-9) << lambda;
    }
  // Beside the central meridian x grows as the longitude (r cos v - sqrt2 cos h / sin h cancelled:
  // at (-29.9, 1e-9 degrees) it gave 0, at 1e-6 degrees 1.49e-8 for 1.63e-8).
  for (double lat : {-29.9, 0.0, 10.0, 60.0}) {
    const double x9 = At(dk, lat, 1e-9).x, x6 = At(dk, lat, 1e-6).x;
    EXPECT_NEAR(x9 / x6, 1e-3, 1e-12) << lat;
    EXPECT_NEAR(x6 / At(dk, lat, 1e-4).x, 1e-2, 1e-9) << lat;
  }
  // A longitude no search can meet gives no point.
  EXPECT_TRUE(NoPointAt(dk(SphericalCycle(0.5, vrm::Nan))));
  EXPECT_TRUE(NoPointAt(dk(SphericalCycle(0.5, HUGE_VAL))));
}

// ---- the Dietrich-Hammer homotopy ----

TEST(LenticularHomotopiesTest, HomotopyEnds) {
  const auto dk = Registered("Dietrich-Kitada");
  const auto hammer = Hammer(0.8);
  ExpectIdentical(*Homotopy(0, 0), *dk, "weight 0");
  ExpectIdentical(*Homotopy(0, 1), *hammer, "weight 1");
  // "Hammer" as the initial end swaps them.
  ExpectIdentical(*Homotopy(1, 0), *hammer, "Hammer first, weight 0");
  ExpectIdentical(*Homotopy(1, 1), *dk, "Hammer first, weight 1");
  // Curvature 0.5 is the classical Hammer.
  ExpectProjGrid(*Homotopy(0, 1, 0.5), "+proj=hammer +R=1", 1e-12, ProjGrid{85, 17, 179, 179 / 4.0});
  ExpectProjGrid(*Homotopy(1, 0, 0.5), "+proj=hammer +R=1", 1e-12, ProjGrid{85, 17, 179, 179 / 4.0});

  // The blend keeps the centre's scale: a unit-determinant, diagonal matrix.
  for (uint16_t initial : {0, 1})
    for (double w : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      const auto blend = Homotopy(initial, w);
      const auto& h = As<DietrichHammer>(blend);
      const auto& t = h.Matrix();
      EXPECT_NEAR(t[0] * t[3] - t[1] * t[2], 1, 1e-14) << initial << " " << w;
      EXPECT_EQ(t[1], 0) << initial << " " << w;
      EXPECT_EQ(t[2], 0) << initial << " " << w;
      EXPECT_EQ(h.InitialIsDietrichKitada(), initial == 0);
      EXPECT_NE(h.Initial(), h.Terminal());
    }
  // Between the ends, the centre stays put and the map is neither end.
  const auto half = Homotopy(1, 0.5);
  ExpectSame(At(*half, 0, 0), Vector2(0, 0), 1e-15, "centre");
  EXPECT_GT(std::fabs(At(*half, 40, 100).x - At(*hammer, 40, 100).x), 1e-3);
  EXPECT_GT(std::fabs(At(*half, 40, 100).x - At(*dk, 40, 100).x), 1e-3);
}

// Both ends are symmetric about the central meridian, so the homotopy is: x is 0 on it exactly
// and odd in the longitude, and the points beside it invert (the inner inverse left x 6e-10 off,
// and (+-6, 0) without an inverse).
TEST(LenticularHomotopiesTest, HomotopyCentralMeridian) {
  for (uint16_t initial : {0, 1}) {
    SCOPED_TRACE(initial);
    const auto h = Homotopy(initial, 0.5, 0.5);
    for (double lat : {-90.0, -60.0, -6.0, -0.001, 0.0, 6.0, 45.0, 90.0}) {
      SCOPED_TRACE(lat);
      const Vector2 v = At(*h, lat, 0);
      EXPECT_EQ(v.x, 0);
      const SphericalCycle back = (*h)(v);
      EXPECT_NEAR(back.phi, lat * kDeg, 1e-9);
      for (double lon : {1e-3, 5.0, 120.0, 180.0}) {
        const Vector2 east = At(*h, lat, lon), west = At(*h, lat, -lon);
        EXPECT_EQ(east.x, -west.x) << lon;
        EXPECT_EQ(east.y, west.y) << lon;
      }
    }
  }
}

TEST(LenticularHomotopiesTest, HomotopyDomainAndFallbacks) {
  const auto h = Homotopy(1, 0.5);
  for (const SphericalCycle& p : {SphericalCycle(91 * kDeg, 0), SphericalCycle(-91 * kDeg, 0),
                                  SphericalCycle(0, 181 * kDeg), SphericalCycle(0, -181 * kDeg),
                                  SphericalCycle(0.1, 0.1, vrm::Nan, 0)})
    EXPECT_TRUE(NoPointAt((*h)(p))) << p.phi << " " << p.lambda;

  // No parameters, or parameters of other types: Dietrich-Kitada first, W = 0.5, curvature 0.5.
  auto mistyped = std::make_shared<ProjectionParameterArray>();
  for (int i = 0; i < 3; ++i)
    mistyped->push_back(std::make_shared<LatitudeParameterValue>(UTF8String("no"), vrm::Degrees(1)), true, true);
  for (const auto& parameters : {std::make_shared<ProjectionParameterArray>(), mistyped}) {
    const auto d = Direct<DietrichHammer>(parameters);
    EXPECT_TRUE(d->InitialIsDietrichKitada());
    EXPECT_EQ(d->W(), 0.5);
    EXPECT_EQ(As<HammerEquatorial>(d->Terminal()).W(), 0.5);
  }
  // A weight outside [0, 1] blends nothing.
  for (double w : {-0.5, 1.5, vrm::Nan})
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { Homotopy(1, w); }), ProjectionFactoryError::eParameterValue) << w;
}

// ---- hamusoidal and kiss ----

TEST(LenticularHomotopiesTest, HamusoidalAxesTrueToLength) {
  for (double w : {0.0, 0.00005, 0.0001, 0.25, 0.5, 0.85, 1.0}) {
    const auto horizontal = Hamusoidal(0, w), vertical = Hamusoidal(1, w);
    const auto both = Hamusoidal(2, w), bothVerticalFirst = Hamusoidal(3, w);
    for (double lambda : {-kPi, -2.0, -1e-7, 0.0, 1e-7, 0.3, 1.5, kPi}) {
      // At W = 1 the point opposite the centre is the whole outline circle.
      if (w == 1 && std::fabs(lambda) == kPi) continue;
      const SphericalCycle p(0, lambda);
      for (const auto& q : {horizontal, both, bothVerticalFirst})
        ExpectSame((*q)(p), Vector2(lambda, 0), 1e-12, "equator " + std::to_string(w) + " " + std::to_string(lambda));
    }
    for (double phi : {-vrm::piHalf, -1.0, -1e-7, 0.0, 1e-7, 0.7, vrm::piHalf}) {
      const SphericalCycle p(phi, 0);
      for (const auto& q : {vertical, both, bothVerticalFirst})
        ExpectSame((*q)(p), Vector2(0, phi), 1e-12, "meridian " + std::to_string(w) + " " + std::to_string(phi));
    }
  }
}

TEST(LenticularHomotopiesTest, HamusoidalAgainstProj) {
  // PROJ's generalized Hammer followed by the horizontal step in closed form.
  for (double w : {0.25, 0.5, 0.85}) {
    const ProjOperation hammer("+proj=hammer +W=" + std::to_string(w) + " +R=1");
    ASSERT_TRUE(hammer.Valid());
    const auto ours = Hamusoidal(0, w);
    for (double lat = -85; lat <= 85; lat += 17)
      for (double lon = -179; lon <= 179; lon += 179 / 8.0) {
        const Vector2 r = hammer.Forward(lat * kDeg, lon * kDeg);
        const Vector2 stepped(std::copysign(2 * std::asin(std::fabs(w * r.x) / 2) / w, r.x),
                              r.y * std::sqrt(4 - w * w * r.x * r.x) / 2);
        ExpectSame(At(*ours, lat, lon), stepped, 1e-12, std::to_string(w) + " " + std::to_string(lat) + " " +
                                                            std::to_string(lon));
      }
  }
  // Below W = 0.0001 the series follow the formulas.
  const auto series = Hamusoidal(2, 0.00009), formulas = Hamusoidal(2, 0.0001);
  for (double lat = -85; lat <= 85; lat += 17)
    for (double lon = -179; lon <= 179; lon += 179 / 8.0)
      ExpectSame(At(*series, lat, lon), At(*formulas, lat, lon), 1e-7, "series");
}

TEST(LenticularHomotopiesTest, HamusoidalOutlineAndFallbacks) {
  for (uint16_t choice = 0; choice < 4; ++choice) {
    for (double w : {1.0, 0.9999995}) {
      const auto curves = OutlineCurves(*Hamusoidal(choice, w));
      ASSERT_EQ(curves.size(), 1u) << choice << " " << w;
      for (double t : {0.0, 0.3, 0.75})
        EXPECT_NEAR(std::hypot(curves[0]->F(UnitInterval(t)).x, curves[0]->F(UnitInterval(t)).y), 2, 1e-15);
      EXPECT_LT(curves[0]->F(UnitInterval(0.25)).y, -1.9);
    }
    EXPECT_EQ(ClosedOutlineCurves(*Hamusoidal(choice, 0.999999)), 2u) << choice;
  }
  // Outside the domain no point.
  const auto h = Hamusoidal(2, 0.5);
  EXPECT_TRUE(NoPointAt(At(*h, 91, 0)));
  EXPECT_TRUE(NoPointAt(At(*h, 0, -181)));
  EXPECT_TRUE(NoPointAt((*h)(SphericalCycle(0, 0, vrm::Nan, 0))));

  // Without parameters: the horizontal step alone, W = 0.25.
  const auto bare = Direct<HamusoidalEquatorial>(std::make_shared<ProjectionParameterArray>());
  EXPECT_EQ(bare->W(), 0.25);
  EXPECT_TRUE(bare->Horizontal());
  EXPECT_FALSE(bare->Vertical());
  ExpectIdentical(*bare, *Hamusoidal(0, 0.25), "fallback");
}

// The hamusoidal forward as it was, with the latitude's and the scaled longitude's sines and
// cosines from two calls.
Vector2 FormerHamusoidal(const HamusoidalEquatorial& h, double phi, double lambda) {
  const double w = h.W(), w2 = w * w, invW = 1 / w;
  double sinPhi, cosPhi, sinWL, cosWL;
  vrm::SinCos(phi, &sinPhi, &cosPhi);
  vrm::SinCos(w * lambda, &sinWL, &cosWL);
  const double b = std::sqrt(2 / (1 + cosPhi * cosWL));
  Vector2 q(invW * b * cosPhi * sinWL, b * sinPhi);
  const auto horizontal = [&](const Vector2& p) {
    const double x2W2 = p.x * p.x * w2;
    return Vector2((p.x < 0 ? -1 : 1) * 2 * vrm::Asin(std::fabs(w * p.x) / 2) * invW, p.y * std::sqrt(4 - x2W2) * 0.5);
  };
  if (h.Horizontal() && !h.VerticalFirst()) q = horizontal(q);
  if (h.Vertical())
    q = Vector2(q.x * std::sqrt(4 - q.y * q.y) * 0.5, (q.y < 0 ? -1 : 1) * 2 * vrm::Asin(std::fabs(q.y) / 2));
  if (h.Horizontal() && h.VerticalFirst()) q = horizontal(q);
  return q;
}

// Both sines and cosines from one paired call and the steps' arcsines inline: the same bits for
// every axis choice.
TEST(LenticularHomotopiesTest, HamusoidalPairedTrigKeepsItsBits) {
  std::vector<double> angles = {0.0, -0.0, 1e-300, -1e-300, kPi / 2, -kPi / 2, kPi, -kPi, std::nextafter(kPi / 2, 0.0)};
  for (double d = -180; d <= 180; d += 0.5) angles.push_back(d * kDeg);
  for (uint16_t choice = 0; choice < 4; ++choice)
    for (double w : {0.0001, 0.5, 0.85, 1.0}) {
      const auto h = Hamusoidal(choice, w);
      for (double phi : angles) {
        if (std::fabs(phi) > kPi / 2) continue;
        for (double lambda : angles) {
          const Vector2 v = (*h)(SphericalCycle(phi, lambda)), former = FormerHamusoidal(As<HamusoidalEquatorial>(h), phi, lambda);
          EXPECT_EQ(std::memcmp(&v, &former, sizeof v), 0) << choice << " " << w << " " << phi << " " << lambda;
        }
      }
    }
}

TEST(LenticularHomotopiesTest, Kiss) {
  const auto kiss = Kiss(0.65);
  const auto& k = As<KissEquatorial>(kiss);
  EXPECT_EQ(As<HamusoidalEquatorial>(k.North()).W(), 0.85);
  EXPECT_EQ(As<HamusoidalEquatorial>(k.South()).W(), 0.65);
  // The equator belongs to the southern half, and both halves meet there.
  for (double lon = -180; lon <= 180; lon += 20) {
    const Vector2 v = At(*kiss, 0, lon), s = At(*k.South(), 0, lon), n = At(*k.North(), 0, lon);
    EXPECT_EQ(v.x, s.x) << lon;
    EXPECT_EQ(v.y, s.y) << lon;
    ExpectSame(v, n, 1e-12, "seam " + std::to_string(lon));
  }
  ExpectIdentical(*kiss->Clone(), *kiss, "clone");
  EXPECT_NE(As<KissEquatorial>(kiss->Clone()).North(), k.North());
  // A lip of 0.85 makes both halves one hamusoidal.
  ExpectIdentical(*Kiss(0.85), *Hamusoidal(0, 0.85), "0.85");
  // Without parameters the lip is 0.65.
  EXPECT_EQ(Direct<KissEquatorial>(std::make_shared<ProjectionParameterArray>())->W(), 0.65);
}

// Kiss calls its halves' hamusoidals without their wrappers: the wrappers' forwards, as it called
// them before, bit for bit on the half-degree grid and the edge rows.
TEST(LenticularHomotopiesTest, KissCallsItsHalvesDirectly) {
  std::vector<double> angles = {0.0, -0.0, 1e-300, -1e-300, kPi / 2, -kPi / 2, kPi, -kPi, std::nextafter(kPi / 2, 0.0)};
  for (double d = -180; d <= 180; d += 0.5) angles.push_back(d * kDeg);
  for (double w : {0.65, 0.3}) {
    const auto kiss = Kiss(w);
    const auto& k = As<KissEquatorial>(kiss);
    for (double phi : angles) {
      if (std::fabs(phi) > kPi / 2) continue;
      for (double lambda : angles) {
        const SphericalCycle p(phi, lambda);
        const Vector2 v = (*kiss)(p), half = phi > 0 ? (*k.North())(p) : (*k.South())(p);
        EXPECT_EQ(std::memcmp(&v, &half, sizeof v), 0) << w << " " << phi << " " << lambda;
      }
    }
    EXPECT_TRUE(std::isnan((*kiss)(SphericalCycle(vrm::Nan, 0.5)).x));
  }
}

// ---- the unregistered experiments ----

TEST(LenticularHomotopiesTest, SmythHammer) {
  const auto classical = Hammer(0.5);
  auto zero = std::make_shared<ProjectionParameterArray>();
  zero->push_back(std::make_shared<RealParameterValue>(UTF8String("s"), 1e-9), true, true);
  for (const auto& parameters : {std::make_shared<ProjectionParameterArray>(), zero}) {
    const auto s = Direct<SmythHammer>(parameters);
    EXPECT_EQ(s->S(), 0);
    for (double lat = -85; lat <= 85; lat += 17)
      for (double lon = -179; lon <= 179; lon += 179 / 8.0)
        ExpectSame(At(*s, lat, lon), At(*classical, lat, lon), 1e-12, "s = 0");
  }
  auto blended = std::make_shared<ProjectionParameterArray>();
  blended->push_back(std::make_shared<RealParameterValue>(UTF8String("s"), 0.4), true, true);
  const auto s = Direct<SmythHammer>(blended);
  EXPECT_EQ(s->S(), 0.4);
  ExpectEqualArea(*s, "s = 0.4", {-60, -20, 10, 50}, {-150, -40, 30, 120});
  ExpectIdentical(*s->Clone(), *s, "clone");
}

TEST(LenticularHomotopiesTest, ExperimentHomotopy) {
  const auto e = Direct<ExperimentHomotopy>(std::make_shared<ProjectionParameterArray>());
  ExpectSame(At(*e, 0, 0), Vector2(0, 0), 1e-15, "centre");
  const auto clone = e->Clone();
  EXPECT_EQ(As<ExperimentHomotopy>(clone).GetTable(), e->GetTable());
  EXPECT_EQ(e->GetTable()->size(), 1001u * 1001u);
  // The mean map's squared area defect at the five test points: symmetric about the equator,
  // small everywhere.
  const std::array<double, 5> defects = e->AreaDefects();
  EXPECT_EQ(defects[0], defects[1]);
  for (double d : defects) {
    EXPECT_GE(d, 0);
    EXPECT_LT(d, 1e-3);
  }
  // The mean x kept, the ordinate made to keep area.
  for (const auto& [lat, lon] : {std::pair{30.0, 40.0}, std::pair{-50.0, -120.0}}) {
    const Vector2 v = At(*e, lat, lon);
    EXPECT_TRUE(std::isfinite(v.y)) << lat << " " << lon;
    EXPECT_NEAR(AreaScale(*e, lat * kDeg, lon * kDeg), 1, 1e-5) << lat << " " << lon;
  }
  // An abscissa no longitude of the parallel reaches: no longitude, and no point, no throw.
  EXPECT_TRUE(std::isnan(e->LongitudeAt(1.5, 2.0)));
  const std::array<Spherical, 5>& points = ExperimentHomotopy::TestPoints();
  EXPECT_TRUE(std::isfinite((*e)(SphericalCycle(points[3].phi, points[3].lambda)).y));
  EXPECT_TRUE(NoPointAt((*e)(SphericalCycle(points[4].phi, points[4].lambda))));
  EXPECT_TRUE(NoPointAt(At(*e, 91, 0)));
}

// ---- the descriptors' parameters ----

TEST(LenticularHomotopiesTest, Parameters) {
  const struct {
    const char* projection;
    int index;
    const char* title;
    std::vector<const char*> choices;  // none for a real
    double value;                      // the picked choice or the real
    bool hammerFilter;
  } rows[] = {
      {"Dietrich-Hammer homotopy", 0, "Initial projection", {"Dietrich-Kitada", "Hammer"}, 0, false},
      {"Dietrich-Hammer homotopy", 1, "Weight of terminal projection", {}, 0.5, false},
      {"Dietrich-Hammer homotopy", 2, "Parallel curvature 0 << W ≤ 1.0", {}, 0.8, true},
      {"hamusoidal",
       0,
       "Undistorted axis",
       {"Horizontal", "Vertical", "Both, horizontal first", "Both, vertical first"},
       2,
       false},
      {"hamusoidal", 1, "Parallel curvature 0 ≤ W < 1.0", {}, 0.5, true},
      {"kiss", 0, "Southern lip cusp 0 << W ≤ 1.0", {}, 0.65, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.title);
    const auto parameters = Defaults(r.projection);
    const auto& value = *(*parameters)[r.index];
    EXPECT_EQ(value.GetTitle(), UTF8String(r.title));
    if (r.choices.empty()) {
      const auto& real = dynamic_cast<const RealParameterValue&>(value);
      EXPECT_EQ(real.Get(), r.value);
      ASSERT_TRUE(real.GetFilter());
      EXPECT_EQ(dynamic_cast<const HammerFittingFilter*>(real.GetFilter().get()) != nullptr, r.hammerFilter);
      EXPECT_EQ(dynamic_cast<const ParametricFilter*>(real.GetFilter().get()) != nullptr, !r.hammerFilter);
    } else {
      const auto& choice = dynamic_cast<const EnumerationParameterValue&>(value);
      ASSERT_EQ(choice.Count(), r.choices.size());
      for (uint16_t i = 0; i < choice.Count(); ++i) EXPECT_EQ(choice.GetChoiceName(i), UTF8String(r.choices[i]));
      EXPECT_EQ(choice.Get(), r.value);
    }
  }
}
