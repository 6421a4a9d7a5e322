#include "Pseudoconics.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BoundingPlaneCurves.h"
#include "IPlanePath.h"
#include "MessageOf.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "SameBits.h"

using projection_checks::AreaScale;
using projection_checks::As;
using projection_checks::At;
using projection_checks::NoLocationAt;
using projection_checks::UlpOf;
using projection_checks::ProjOperation;
using projection_checks::ExpectStartMeetsImages;
using projection_checks::RoundTripGrid;

namespace {

const std::shared_ptr<const Datum> kSphere = std::make_shared<Datum>(DefaultSphericalDatum());
// WGS 84: e^2 = 0.0066943799901413165.
const std::shared_ptr<const Datum> kWGS84 = std::make_shared<Datum>(Ellipsoid(7030u));
constexpr double kDeg = 0.017453292519943295;
constexpr double kHalfPi = 1.5707963267948966;

const char* const kNames[] = {"Albers-Lambert homotopy", "Albers-Bonne homotopy", "equal-area pseudoconic",
                              "Bottomley", "Werner", "shield", "rectangular polyconic", "American polyconic",
                              "globe gores", "heart", "Bonne", "amulet"};

std::shared_ptr<ProjectionParameterArray> Latitudes(std::initializer_list<double> degrees) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  for (double d : degrees)
    conics::PushLatitude(*parameters, "Latitude", d, std::make_shared<StandardParallelWithPolesFilter>());
  return parameters;
}

// Heart: a standard parallel and a factor; globe gores: a warpage alone.
std::shared_ptr<ProjectionParameterArray> HeartParameters(double phi1, double f) {
  auto parameters = Latitudes({phi1});
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("f"), f), true, true);
  return parameters;
}
std::shared_ptr<ProjectionParameterArray> Warpage(double k) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("k"), k), true, true);
  return parameters;
}

// Through the registry: the default aspect's factory, or aspect 1 with the ellipsoid.
std::shared_ptr<IProjection> Make(const char* name, std::shared_ptr<const ProjectionParameterArray> parameters = nullptr,
                                  uint64_t aspect = 0) {
  const auto factory = GetProjectionByName(UTF8String(name))->Aspects()->Nth(aspect);
  return factory->New(aspect == 0 ? kSphere : kWGS84, conics::OriginCenter(), conics::OriginCenter(),
                      parameters ? parameters : factory->GetDefaultParameters());
}

// Past the factory's checks, as a stored document reaches a constructor.
template <class T>
std::shared_ptr<IProjection> Direct(std::shared_ptr<const ProjectionParameterArray> parameters,
                                    std::shared_ptr<const Datum> datum = kSphere) {
  return std::make_shared<T>(std::move(datum), conics::OriginCenter(), conics::OriginCenter(), std::move(parameters),
                             ProjectionTraitsSet());
}

void ExpectPoint(const Vector2& v, double x, double y, double tolerance) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
}

// Forward against PROJ over a grid, and, when the class has an inverse, PROJ's plane points back.
void CompareWithProj(const IProjection& p, const std::string& definition, double tolerance,
                     double inverseTolerance = 0) {
  SCOPED_TRACE(definition);
  const ProjOperation proj(definition);
  ASSERT_TRUE(proj.Valid());
  for (double lat = -88; lat <= 88; lat += 16)
    for (double lon = -175; lon <= 175; lon += 25) {
      SCOPED_TRACE(testing::Message() << lon << " " << lat);
      const Vector2 r = proj.Forward(lat * kDeg, lon * kDeg);
      ExpectPoint(At(p, lat, lon), r.x, r.y, tolerance);
      if (inverseTolerance > 0) {
        const SphericalCycle back = p(r);
        EXPECT_NEAR(back.phi, lat * kDeg, inverseTolerance);
        EXPECT_NEAR(back.lambda, lon * kDeg, inverseTolerance);
      }
    }
}


PersistMemIOBuffer Written(const std::function<void(PersistOStream&)>& write) {
  PersistMemIOBuffer buffer;
  PersistMemOStream os(buffer);
  write(os);
  return buffer;
}

std::unique_ptr<IPersistable> ReadBack(const PersistMemIOBuffer& buffer) {
  PersistMemIStream is(buffer);
  return std::unique_ptr<IPersistable>(IPersistable::InitializeFrom(is));
}

template <class E>
int ErrorCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return int(e.Code());
  }
  return -1;
}

}  // namespace

// --- Family -----------------------------------------------------------------

TEST(PseudoconicsTest, RegisteredNamesAndPreset) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const ProjectionDescriptorPtr d = GetProjectionByName(UTF8String(name));
    EXPECT_EQ(d->GetVersion(), 768);
    EXPECT_EQ(d->FullName(), UTF8String(name));
    EXPECT_EQ(d->MenuName(), UTF8String(name));
    EXPECT_EQ(d->ProjectionClass()->Name(), UTF8String("Conic"));
    EXPECT_EQ(d->FamilyName(), UTF8String());
    EXPECT_EQ(d->DefaultAspect()->GetMoniker(0), UTF8String(name));
  }
  // Registered before "Bonne", found after it.
  EXPECT_EQ(GetProjectionByName(UTF8String("Werner"))->ParentName(), UTF8String("Bonne"));
  EXPECT_EQ(GetProjectionByName(UTF8String("Stab-Werner")), GetProjectionByName(UTF8String("Werner")));
  EXPECT_EQ(GetProjectionByName(UTF8String("War Office")), GetProjectionByName(UTF8String("rectangular polyconic")));
  EXPECT_EQ(GetProjectionByName(UTF8String("modified Flamsteed")), GetProjectionByName(UTF8String("Bonne")));
  const auto poly = GetProjectionByName(UTF8String("American polyconic"))->Aspects();
  ASSERT_EQ(poly->Count(), 2u);
  EXPECT_TRUE(poly->Nth(1)->GetAspect()->GetAspectDatum()->Models(*kWGS84));
  EXPECT_NO_THROW(As<EllipsoidalPolyconicEquatorial>(Make("American polyconic", nullptr, 1)));
  struct Traits {
    const char* name;
    ProjectionTraitsSet traits;
  } traits[] = {{"Bonne", ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::IsAuthalic},
                {"Bottomley", ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::IsAuthalic},
                {"Werner", ProjectionTraitsSet(ProjectionTraits::IsAuthalic)},
                {"shield", ProjectionTraitsSet(ProjectionTraits::IsAuthalic)},
                {"heart", ProjectionTraitsSet(ProjectionTraits::IsAuthalic)},
                {"globe gores", ProjectionTraitsSet()},
                {"American polyconic", ProjectionTraitsSet()}};
  for (const Traits& t : traits)
    EXPECT_EQ(GetProjectionByName(UTF8String(t.name))->DefaultAspect()->GetTraits(), t.traits) << t.name;
}

// The closed-form inverses take the bounding meridians back to +-180 degrees and the poles
// back to the poles.
TEST(PseudoconicsTest, ClosedFormInversesTakeTheSeamAndThePolesBack) {
  for (const char* name : kNames) {
    if (!GetProjectionByName(UTF8String(name))->DefaultAspect()->HasInverse()) continue;
    const auto p = Make(name);
    projection_checks::ExpectSeamInverts(*p, name);
    for (double pole : {90.0, -90.0})
      for (double lambda : {-180.0, -30.0, 0.0, 120.0, 180.0}) {
        const SphericalCycle back = (*p)(At(*p, pole, lambda));
        EXPECT_NEAR(back.phi, pole * kDeg, 1e-8) << name << " at " << pole << ", " << lambda;
      }
  }
}

TEST(PseudoconicsTest, ClonesMapLikeTheirSources) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const auto p = Make(name);
    const auto clone = p->Clone();
    EXPECT_NE(clone->GetBounds(), p->GetBounds());
    for (double lat = -80; lat <= 80; lat += 40)
      for (double lon = -170; lon <= 170; lon += 85) EXPECT_EQ(At(*clone, lat, lon), At(*p, lat, lon));
  }
}

TEST(PseudoconicsTest, NonFiniteStoredParametersAreRefused) {
  // Stored documents skip the filters.
  const std::function<void()> makers[] = {
      [] { Direct<BonneEquatorial>(Latitudes({NAN, 45})); },
      [] { Direct<BonneEquatorial>(Latitudes({45, INFINITY})); },
      [] { Direct<BottomleyEquatorial>(Latitudes({NAN})); },
      [] { Direct<ShieldEquatorial>(Latitudes({NAN})); },
      [] { Direct<AmuletEquatorial>(Latitudes({-INFINITY})); },
      [] { Direct<PolyconicEquatorial>(Latitudes({NAN})); },
      [] { Direct<EllipsoidalPolyconicEquatorial>(Latitudes({NAN}), kWGS84); },
      [] { Direct<RectangularPolyconicEquatorial>(Latitudes({0, NAN})); },
      [] { Direct<HeartEquatorial>(HeartParameters(NAN, 1.2)); },
      [] { Direct<HeartEquatorial>(HeartParameters(85, NAN)); },
      [] { Direct<HeartEquatorial>(HeartParameters(85, 0x1p53)); },
      [] { Direct<HeartEquatorial>(HeartParameters(85, 0)); },
      [] { Direct<GlobeGoresEquatorial>(Warpage(NAN)); },
      [] { Direct<GlobeGoresEquatorial>(Warpage(0.999)); },
      [] { Direct<GlobeGoresEquatorial>(Warpage(3.001)); },
  };
  int row = 0;
  for (const auto& make : makers)
    EXPECT_EQ(ErrorCode<ProjectionFactoryError>(make), ProjectionFactoryError::eParameterValue) << "row " << row++;
  EXPECT_NO_THROW(Direct<GlobeGoresEquatorial>(Warpage(3)));
  EXPECT_NO_THROW(Direct<HeartEquatorial>(HeartParameters(85, 0x1p-52)));
}

// --- Bonne and Werner -------------------------------------------------------

TEST(PseudoconicsTest, BonneParameterSets) {
  const auto p = Make("Bonne");
  EXPECT_EQ(p->GetVersion(), 769);
  ExpectPoint(At(*p, 45, 0), 0, 0, 1e-15);
  // The older set: the standard parallel alone, the origin on the equator.
  const auto old = Direct<BonneEquatorial>(Latitudes({30}));
  EXPECT_EQ(old->GetVersion(), 768);
  const auto current = Make("Bonne", Latitudes({0, 30}));
  for (double lat : {-60.0, 0.0, 30.0, 80.0}) EXPECT_EQ(At(*old, lat, 50), At(*current, lat, 50));
  for (auto parameters : {Latitudes({}), Latitudes({0, 30, 45})})
    EXPECT_EQ(ErrorCode<ProjectionFactoryError>([&] { Direct<BonneEquatorial>(parameters); }),
              ProjectionFactoryError::eParameterCount);
}

TEST(PseudoconicsTest, BonneSinusoidalLimit) {
  const auto p = Make("Bonne", Latitudes({20, 0}));
  EXPECT_FALSE(As<BonneEquatorial>(p).IsConic());
  for (double lat : {-70.0, -5.0, 33.0, 89.0})
    for (double lon : {-179.0, 12.0, 150.0}) {
      const double phi = lat * kDeg, lambda = lon * kDeg;
      const Vector2 v = (*p)(SphericalCycle(phi, lambda));
      EXPECT_NEAR(v.x, lambda * std::cos(phi), 1e-15);
      EXPECT_EQ(v.y, phi - 20 * kDeg);
      const SphericalCycle back = (*p)(v);
      EXPECT_NEAR(back.phi, phi, 1e-15);
      EXPECT_NEAR(back.lambda, lambda, 1e-13);
    }
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, kHalfPi - 20 * kDeg))));
}

TEST(PseudoconicsTest, BonneSeriesNearTheEquator) {
  // The degree value that gives exactly 0.01 rad.
  double limit = 0.01 / kDeg;
  while (limit * kDeg < 0.01) limit = std::nextafter(limit, 1.0);
  while (limit * kDeg > 0.01) limit = std::nextafter(limit, 0.0);
  ASSERT_EQ(limit * kDeg, 0.01);
  const double below = std::nextafter(limit, 0.0);
  struct Case {
    double phi1;
    bool series;
  } cases[] = {{0.5, true}, {0.6, false}, {limit, false}, {below, true}, {-0.5, true}};
  for (const Case& c : cases)
    EXPECT_EQ(As<BonneEquatorial>(Make("Bonne", Latitudes({0, c.phi1}))).UsesSeries(), c.series) << c.phi1;
  // Either side of the switch the maps differ only by terms of order phi1^5.
  const auto series = Make("Bonne", Latitudes({0, below})), closed = Make("Bonne", Latitudes({0, limit}));
  for (double lat = -80; lat <= 80; lat += 20)
    for (double lon = -180; lon <= 180; lon += 45) {
      const Vector2 a = At(*series, lat, lon), b = At(*closed, lat, lon);
      // phi1^5 u^5 stays below 2e-9 for |u| <= pi.
      EXPECT_NEAR(a.x, b.x, 2e-9);
      EXPECT_NEAR(a.y, b.y, 2e-9);
    }
  // proj +proj=bonne +R=1 +lat_1=0.5 (origin on the standard parallel: y_0 shifts it to the equator)
  CompareWithProj(*Make("Bonne", Latitudes({0, 0.5})), "+proj=bonne +R=1 +lat_1=0.5 +y_0=0.008726646259971648", 1e-9,
                  1e-9);
  // The series forward against the closed-form inverse: the same order.
  RoundTripGrid(*series, 2e-9);
}

TEST(PseudoconicsTest, BonneReferences) {
  // PROJ's spherical Bonne has its origin on the standard parallel: y_0 = phi1 - phi0 moves it.
  struct Case {
    double phi0, phi1;
    const char* definition;
  } cases[] = {{45, 45, "+proj=bonne +R=1 +lat_1=45"},
               {10, 30, "+proj=bonne +R=1 +lat_1=30 +y_0=0.3490658503988659"},
               {-45, -45, "+proj=bonne +R=1 +lat_1=-45"},
               {0, 60, "+proj=bonne +R=1 +lat_1=60 +y_0=1.0471975511965976"},
               {0, 2, "+proj=bonne +R=1 +lat_1=2 +y_0=0.03490658503988659"}};
  for (const Case& c : cases) CompareWithProj(*Make("Bonne", Latitudes({c.phi0, c.phi1})), c.definition, 1e-12, 1e-12);
  // The southern map mirrors the northern in y.
  const auto north = Make("Bonne"), south = Make("Bonne", Latitudes({-45, -45}));
  for (double lat = -80; lat <= 80; lat += 40) {
    const Vector2 n = At(*north, lat, 70), s = At(*south, -lat, 70);
    EXPECT_NEAR(s.x, n.x, 1e-15);
    EXPECT_NEAR(s.y, -n.y, 1e-15);
  }
}

TEST(PseudoconicsTest, Werner) {
  const auto descriptor = GetProjectionByName(UTF8String("Werner"));
  const auto factory = descriptor->DefaultAspect();
  const auto& parameters = *factory->GetDefaultParameters();
  ASSERT_EQ(parameters.size(), 2u);
  for (unsigned long i : {0ul, 1ul}) {
    EXPECT_EQ(conics::ParameterDegrees(parameters, i), 90);
    EXPECT_TRUE(factory->GetInvariants().ProhibitsParameter(i));
  }
  const auto p = Make("Werner");
  ExpectPoint(At(*p, 90, 30), 0, 0, 1e-16);
  const Vector2 nearPole = (*p)(SphericalCycle(kHalfPi - 1e-6, 2));
  EXPECT_NEAR(std::hypot(nearPole.x, nearPole.y), 1e-6, 1e-16);
  const SphericalCycle pole = (*p)(Vector2(0, 0));
  EXPECT_EQ(pole.phi, kHalfPi);
  EXPECT_EQ(pole.lambda, 0);
  // proj +proj=bonne +R=1 +lat_1=90
  CompareWithProj(*p, "+proj=bonne +R=1 +lat_1=90", 1e-12, 1e-12);
}

TEST(PseudoconicsTest, BonneInverseAtThePoles) {
  // On the central meridian the latitude is k - |rho0 - y - y0|; rows put it just past a pole.
  struct Case {
    const char* name;
    double phi0, phi1, beyond;
    bool south, nan;
  } cases[] = {{"Bonne", 45, 45, 2e-9, true, true},    {"Bonne", 45, 45, 5e-10, true, false},
               {"Bonne", 45, 45, 2e-9, false, true},   {"Bonne", 45, 45, 5e-10, false, false},
               {"Werner", 90, 90, 2e-9, true, true},   {"Werner", 90, 90, 5e-10, true, false},
               {"Bonne", 10, -30, 2e-9, false, true},  {"Bonne", 10, -30, 5e-10, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.phi1 << " " << c.beyond << " " << c.south);
    const auto p = std::string(c.name) == "Werner" ? Make("Werner") : Make("Bonne", Latitudes({c.phi0, c.phi1}));
    const auto& b = As<BonneEquatorial>(p);
    const double k = c.phi1 * kDeg + b.Rho0();
    const double phi = c.south ? -kHalfPi - c.beyond : kHalfPi + c.beyond;
    // rho = s (rho0 - y - y0) with s the sign of phi1, so y = rho0 - y0 - s (k - phi).
    const double s = c.phi1 < 0 ? -1 : 1;
    const SphericalCycle r = (*p)(Vector2(0, b.Rho0() - b.Y0() - s * (k - phi)));
    if (c.nan) {
      EXPECT_TRUE(NoLocationAt(r));
    } else {
      EXPECT_EQ(r.phi, c.south ? -kHalfPi : kHalfPi);
      EXPECT_EQ(r.lambda, 0);
    }
  }
  // West of the western bounding meridian.
  const auto p = Make("Bonne");
  const Vector2 edge = At(*p, 0, -180);
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(edge.x - 1e-3, edge.y))));
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(NAN, 0))));
  EXPECT_TRUE(std::isnan(At(*p, 91, 0).x));
  EXPECT_TRUE(std::isnan(At(*p, 0, 181).y));
}

// --- Bottomley --------------------------------------------------------------

TEST(PseudoconicsTest, BottomleyLimitsAndMirror) {
  const auto p = Make("Bottomley");
  ExpectPoint(At(*p, 90, 40), 0, kHalfPi, 1e-16);
  ExpectPoint(At(*p, 0, 0), 0, 0, 1e-16);
  const SphericalCycle pole = (*p)(Vector2(0, kHalfPi));
  EXPECT_EQ(pole.phi, kHalfPi);
  RoundTripGrid(*p, 1e-12);
  // Standard parallel 0 is the sinusoidal; 90 the Werner, a quarter turn up.
  const auto sinusoidal = Make("Bottomley", Latitudes({0}));
  const auto bottomley90 = Make("Bottomley", Latitudes({90})), werner = Make("Werner");
  for (double lat = -80; lat <= 80; lat += 20)
    for (double lon = -170; lon <= 170; lon += 34) {
      const double phi = lat * kDeg, lambda = lon * kDeg;
      ExpectPoint(At(*sinusoidal, lat, lon), lambda * std::cos(phi), phi, 1e-15);
      const SphericalCycle back = (*sinusoidal)(Vector2(lambda * std::cos(phi), phi));
      EXPECT_NEAR(back.lambda, lambda, 1e-14);
      const Vector2 w = At(*werner, lat, lon);
      ExpectPoint(At(*bottomley90, lat, lon), w.x, w.y + kHalfPi, 1e-14);
    }
  // Southern parallels mirror the northern in y.
  const auto south = Make("Bottomley", Latitudes({-30}));
  for (double lat = -80; lat <= 80; lat += 40) {
    const Vector2 n = At(*p, lat, 100), s = At(*south, -lat, 100);
    EXPECT_NEAR(s.x, n.x, 1e-15);
    EXPECT_NEAR(s.y, -n.y, 1e-15);
  }
  RoundTripGrid(*south, 1e-12);
}

TEST(PseudoconicsTest, BottomleySmallStandardParallel) {
  // s near 8.7e-6: both series run, in the forward and in the inverse.
  const auto p = Make("Bottomley", Latitudes({0.0005}));
  EXPECT_LT(std::fabs(As<BottomleyEquatorial>(p).S()), 0.001);
  RoundTripGrid(*p, 1e-12);
  const SphericalCycle pole = (*p)(At(*p, 90, 0));
  EXPECT_EQ(pole.phi, kHalfPi);
  EXPECT_EQ(pole.lambda, 0);
}

TEST(PseudoconicsTest, BottomleyInverseOffTheMap) {
  for (double phi1 : {30.0, 0.0005, -30.0}) {
    SCOPED_TRACE(phi1);
    const auto p = Make("Bottomley", Latitudes({phi1}));
    const double sigma = phi1 < 0 ? -1 : 1;
    // Beyond the far pole, and beyond the bounding meridian on the equator.
    EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, -sigma * 3.3))));
    const Vector2 edge = At(*p, 0, 180);
    EXPECT_TRUE(NoLocationAt((*p)(Vector2(edge.x + 0.1, edge.y)))) << edge.x;
  }
}

// --- Shield and amulet ------------------------------------------------------

TEST(PseudoconicsTest, ShieldNewtonSolution) {
  const auto p = Make("shield");
  const auto& s = As<ShieldEquatorial>(p);
  EXPECT_NEAR(s.N(), std::sin(70 * kDeg) / 2, 1e-16);
  EXPECT_NEAR(1 / std::tan(s.C()) + s.C(), 2 / std::sin(70 * kDeg), 1e-14);
  EXPECT_NEAR(s.C(), 0.57, 0.01);
  // A NaN ends at once; a parallel next to the pole still settles.
  EXPECT_TRUE(std::isnan(pseudoconics::ShieldBonneParallel(NAN, NAN)));
  EXPECT_TRUE(std::isnan(pseudoconics::ShieldBonneParallel(1, NAN)));
  const double nInv = 2 / std::sin(89.999 * kDeg), c = pseudoconics::ShieldBonneParallel(89.999 * kDeg, nInv);
  EXPECT_NEAR(1 / std::tan(c) + c, nInv, 1e-14);
  EXPECT_NO_THROW(Make("shield", Latitudes({89.999})));
}

TEST(PseudoconicsTest, ShieldSeamAndPoles) {
  for (double phi1 : {70.0, -70.0}) {
    SCOPED_TRACE(phi1);
    const auto p = Make("shield", Latitudes({phi1}));
    const auto& s = As<ShieldEquatorial>(p);
    for (double lon = -180; lon <= 180; lon += 30) {
      const Vector2 bonne = s.BonneHalf(0, lon * kDeg), albers = s.AlbersHalf(0, lon * kDeg);
      ExpectPoint(bonne, albers.x, albers.y, 1e-14);
      ExpectPoint((*p)(SphericalCycle(-0.0, lon * kDeg)), albers.x, albers.y, 1e-14);
    }
    ExpectPoint(At(*p, 0, 0), 0, 0, 1e-16);
    // The Bonne pole is a point, the Albers pole an arc.
    const double bonnePole = phi1 > 0 ? -90 : 90;
    const Vector2 a = At(*p, bonnePole, -120), b = At(*p, bonnePole, 150);
    ExpectPoint(a, b.x, b.y, 1e-15);
    EXPECT_GT(std::fabs(At(*p, -bonnePole, -120).x - At(*p, -bonnePole, 150).x), 0.1);
    // The outline starts at the western edge in the north, at the eastern edge in the south.
    const auto& first = dynamic_cast<const BoundingPlaneCurves::Meridian&>(**p->GetBounds()->front()->begin());
    const SphericalCycle start = first.ParameterToPoint(UnitParameter(0));
    EXPECT_EQ(start.lambda, phi1 > 0 ? -vrm::pi : vrm::pi - kInvertedConicEdge);
    EXPECT_EQ(start.phi, phi1 > 0 ? -kHalfPi : kHalfPi);
  }
}

TEST(PseudoconicsTest, ZeroStandardParallelJoinsCylinderAndSinusoid) {
  for (const char* name : {"shield", "amulet"}) {
    SCOPED_TRACE(name);
    const auto p = Make(name, Latitudes({0}));
    for (double lat = -80; lat <= 80; lat += 20)
      for (double lon = -150; lon <= 150; lon += 75) {
        const double phi = lat * kDeg, lambda = lon * kDeg;
        if (lat >= 0)
          ExpectPoint(At(*p, lat, lon), lambda, std::sin(phi), 1e-15);
        else
          ExpectPoint(At(*p, lat, lon), lambda * std::cos(phi), phi, 1e-15);
      }
  }
}

TEST(PseudoconicsTest, Amulet) {
  const auto p = Make("amulet");
  ExpectPoint(At(*p, 45, 0), 0, 0, 1e-15);
  // Both radii about (0, cot 45) are 1 on the seam; the North Pole is an arc, the South Pole a point.
  const double rho0 = 1;
  for (double lon = -180; lon <= 180; lon += 45) {
    const Vector2 above = At(*p, 45, lon), below = (*p)(SphericalCycle(std::nextafter(45 * kDeg, 0), lon * kDeg));
    EXPECT_NEAR(std::hypot(above.x, above.y - rho0), 1, 1e-15);
    ExpectPoint(below, above.x, above.y, 1e-14);
    const Vector2 pole = At(*p, 90, lon);
    EXPECT_NEAR(std::hypot(pole.x, pole.y - rho0), (1 - std::sin(45 * kDeg)) / std::sin(45 * kDeg), 1e-15);
    ExpectPoint(At(*p, -90, lon), At(*p, -90, 0).x, At(*p, -90, 0).y, 1e-15);
  }
}

TEST(PseudoconicsTest, EqualArea) {
  struct Case {
    const char* name;
    std::shared_ptr<ProjectionParameterArray> parameters;
    std::initializer_list<double> latitudes;
  } cases[] = {{"Bonne", nullptr, {-60, -10, 30, 70}},
               {"Bonne", Latitudes({0, 0.5}), {-60, 30}},
               {"Werner", nullptr, {-60, 10, 80}},
               {"Bottomley", nullptr, {-60, 10, 80}},
               {"shield", nullptr, {-50, -1, 1, 50}},
               {"shield", Latitudes({-70}), {-50, -1, 1, 50}},
               {"amulet", nullptr, {-30, 44, 46, 80}},
               {"heart", nullptr, {-60, 10, 80}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = Make(c.name, c.parameters);
    for (double lat : c.latitudes)
      for (double lon : {-150.0, 0.0, 40.0}) EXPECT_NEAR(AreaScale(*p, lat * kDeg, lon * kDeg), 1, 1e-7) << lat;
  }
}

// --- Polyconics -------------------------------------------------------------

TEST(PseudoconicsTest, PolyconicSpecialPoints) {
  const auto sphere = Make("American polyconic", Latitudes({30}));
  const auto ellipsoid = Make("American polyconic", Latitudes({30}), 1);
  const auto rectangular = Make("rectangular polyconic", Latitudes({30, 45}));
  const double m0 = As<EllipsoidalPolyconicEquatorial>(ellipsoid).M0();
  const double s1 = std::sin(45 * kDeg);
  for (double lon : {-200.0, -90.0, 0.0, 45.0, 180.0}) {
    const double lambda = lon * kDeg;
    EXPECT_EQ(At(*sphere, 0, lon), Vector2(lambda, -30 * kDeg));
    EXPECT_EQ(At(*ellipsoid, 0, lon), Vector2(lambda, -m0));
    ExpectPoint(At(*rectangular, 0, lon), 2 * std::tan(s1 * lambda / 2) / s1, -30 * kDeg, 1e-15);
    for (double pole : {-90.0, 90.0}) {
      ExpectPoint(At(*sphere, pole, lon), 0, (pole - 30) * kDeg, 1e-15);
      ExpectPoint(At(*rectangular, pole, lon), 0, (pole - 30) * kDeg, 1e-15);
      EXPECT_EQ(At(*ellipsoid, pole, lon).x, 0);
    }
  }
  // A standard parallel of 0 halves the longitude; its sign does not matter.
  EXPECT_EQ(At(*Make("rectangular polyconic", Latitudes({0, 0})), 0, 50), Vector2(50 * kDeg, 0));
  const auto mirrored = Make("rectangular polyconic", Latitudes({30, -45}));
  for (double lat = -80; lat <= 80; lat += 40) EXPECT_EQ(At(*mirrored, lat, 70), At(*rectangular, lat, 70));
  // The latitude of origin keeps its sign.
  for (uint64_t aspect : {0u, 1u}) {
    const auto south = Make("American polyconic", Latitudes({-30}), aspect);
    EXPECT_NEAR(At(*south, -30, 0).y, 0, 1e-15);
    EXPECT_NEAR(At(*south, 30, 0).y, aspect == 0 ? 60 * kDeg : 2 * m0, 1e-15);
  }
  // On a sphere the ellipsoidal formulas are the spherical ones.
  const auto onSphere = Direct<EllipsoidalPolyconicEquatorial>(Latitudes({30}), kSphere);
  for (double lat = -80; lat <= 80; lat += 20)
    for (double lon = -170; lon <= 170; lon += 34) {
      const Vector2 a = At(*onSphere, lat, lon), b = At(*sphere, lat, lon);
      ExpectPoint(a, b.x, b.y, 2e-15);
    }
}

TEST(PseudoconicsTest, PolyconicReferences) {
  for (double phi0 : {0.0, 30.0, -30.0}) {
    const std::string lat0 = " +lat_0=" + std::to_string(phi0);
    CompareWithProj(*Make("American polyconic", Latitudes({phi0})), "+proj=poly +R=1" + lat0, 1e-12, 1e-11);
    CompareWithProj(*Make("American polyconic", Latitudes({phi0}), 1),
                    "+proj=poly +a=1 +es=0.0066943799901413165" + lat0, 1e-11, 1e-10);
    for (double phi1 : {45.0, 10.0, 0.0})
      CompareWithProj(*Make("rectangular polyconic", Latitudes({phi0, phi1})),
                      "+proj=rpoly +R=1 +lat_ts=" + std::to_string(phi1) + lat0, 1e-12);
  }
}

// Newton's method in the latitude inverts the whole map to rounding, beside the poles, the
// equator and the outer meridians too; off the map there is no answer.
TEST(PseudoconicsTest, PolyconicInverse) {
  for (uint64_t aspect : {0u, 1u})
    for (double phi0 : {0.0, 40.0}) {
      const auto p = Make("American polyconic", Latitudes({phi0}), aspect);
      double worst = 0;
      Vector2 worstAt;
      for (double lat = -89.5; lat <= 89.5; lat += 0.5)
        for (double lon : {-180.0, -179.5, -120.0, -45.0, -1e-9, 0.0, 0.25, 60.0, 135.0, 179.75, 180.0}) {
          const SphericalCycle back = (*p)(At(*p, lat, lon));
          ASSERT_FALSE(back.IsNan()) << aspect << " " << lat << " " << lon;
          const double miss = std::max(std::fabs(back.phi - lat * kDeg), std::fabs(back.lambda - lon * kDeg));
          if (miss > worst) {
            worst = miss;
            worstAt = Vector2(lon, lat);
          }
        }
      EXPECT_LT(worst, 1e-12) << aspect << " " << phi0 << " at " << worstAt.x << " " << worstAt.y;
      const SphericalCycle equator = (*p)(At(*p, 0, 100));
      EXPECT_EQ(equator.phi, 0);
      EXPECT_NEAR(equator.lambda, 100 * kDeg, 1e-15);
      EXPECT_TRUE((*p)(Vector2(4, 0)).IsNan());
      EXPECT_TRUE((*p)(Vector2(0, 3)).IsNan());
    }
}

TEST(PseudoconicsTest, MeridianArcs) {
  // GeographicLib's meridian distance on the unit WGS 84 ellipsoid.
  const GeographicLib::Ellipsoid wgs84(1, 1 / 298.257223563);
  const auto poly = Make("American polyconic", Latitudes({40}), 1);
  const auto gores = Direct<GlobeGoresEquatorial>(Warpage(2), kWGS84);
  const double m0 = wgs84.MeridianDistance(40);
  EXPECT_NEAR(As<EllipsoidalPolyconicEquatorial>(poly).M0(), m0, 1e-13);
  for (double lat : {-90.0, -89.99995, -60.0, -1e-5, 5e-5, 20.0, 75.0, 89.99995, 90.0}) {
    SCOPED_TRACE(lat);
    const double m = wgs84.MeridianDistance(lat);
    EXPECT_NEAR(At(*poly, lat, 0).y, m - m0, 1e-13);
    ExpectPoint(At(*gores, lat, 0), 0, m, 1e-13);
  }
}

// --- Globe gores ------------------------------------------------------------

TEST(PseudoconicsTest, GlobeGores) {
  const auto descriptor = GetProjectionByName(UTF8String("globe gores"));
  EXPECT_TRUE(descriptor->DefaultAspect()->DefaultInterruption()->equal(*IInterruption::NewGore(12)));
  const auto p = Make("globe gores");
  EXPECT_EQ(As<GlobeGoresEquatorial>(p).K(), 2);
  // k = 1 is the American polyconic.
  const auto one = Make("globe gores", Warpage(1)), poly = Make("American polyconic", Latitudes({0}));
  for (double lat = -85; lat <= 85; lat += 17)
    for (double lon = -175; lon <= 175; lon += 25) {
      const Vector2 g = At(*one, lat, lon), a = At(*poly, lat, lon);
      ExpectPoint(g, a.x, a.y, 1e-14);
    }
  for (double lon : {-300.0, -90.0, 0.0, 170.0}) {
    EXPECT_EQ(At(*p, 0, lon), Vector2(lon * kDeg, 0));
    for (double pole : {-90.0, 90.0}) ExpectPoint(At(*p, pole, lon), 0, pole * kDeg, 1e-15);
  }
}

TEST(PseudoconicsTest, GlobeGoresSeriesThresholds) {
  // The last latitude of each series and the first of the closed form next to it.
  double north = kHalfPi - 1e-4;
  while (kHalfPi - north < 1e-4) north = std::nextafter(north, 0.0);
  struct Edge {
    double series, closed;
  } edges[] = {{std::nextafter(1e-4, 0.0), 1e-4},
               {-std::nextafter(1e-4, 0.0), -1e-4},
               {std::nextafter(north, 2.0), north},
               {-std::nextafter(north, 2.0), -north}};
  for (double k : {1.0, 2.0, 3.0}) {
    const auto p = Make("globe gores", Warpage(k));
    for (const Edge& e : edges)
      for (double lon = -180; lon <= 180; lon += 30) {
        SCOPED_TRACE(testing::Message() << k << " " << e.closed << " " << lon);
        const Vector2 series = (*p)(SphericalCycle(e.series, lon * kDeg));
        const Vector2 closed = (*p)(SphericalCycle(e.closed, lon * kDeg));
        ExpectPoint(series, closed.x, closed.y, 4e-15);
      }
  }
}

TEST(PseudoconicsTest, FiltersVerifyCorrectAndPersist) {
  struct Row {
    std::shared_ptr<RealFilter> filter;
    double value;
    bool accepted;
    double corrected;
  } rows[] = {{std::make_shared<GoresKFilter>(), 1, true, 1},
              {std::make_shared<GoresKFilter>(), 3, true, 3},
              {std::make_shared<GoresKFilter>(), 0.999, false, 2},
              {std::make_shared<GoresKFilter>(), 3.001, false, 2},
              {std::make_shared<GoresKFilter>(), 5, false, 2},
              {std::make_shared<GoresKFilter>(), NAN, false, 2},
              {std::make_shared<HeartFittingFilter>(), 0, false, 1.2},
              {std::make_shared<HeartFittingFilter>(), 0x1p53, false, 1.2},
              {std::make_shared<HeartFittingFilter>(), 0x1p-52, true, 0x1p-52},
              {std::make_shared<HeartFittingFilter>(), 1e6, true, 1e6},
              {std::make_shared<HeartFittingFilter>(), -1, false, 1.2},
              {std::make_shared<HeartFittingFilter>(), NAN, false, 1.2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.filter->GetClassID().c_str() << " " << r.value);
    double out = -7;
    EXPECT_EQ(r.filter->Verify(r.value, &out), r.accepted);
    EXPECT_EQ(out, r.corrected);
  }
  for (const char* id : {"GoresKFilter", "HeartFittingFilter"}) {
    SCOPED_TRACE(id);
    const std::shared_ptr<RealFilter> filter =
        std::string(id) == "GoresKFilter" ? std::shared_ptr<RealFilter>(std::make_shared<GoresKFilter>())
                                          : std::make_shared<HeartFittingFilter>();
    EXPECT_TRUE(*filter == *filter->Clone());
    EXPECT_FALSE(*filter == RealFilter());
    const std::unique_ptr<IPersistable> back = ReadBack(Written([&](PersistOStream& os) { filter->PersistTo(os); }));
    const auto* read = dynamic_cast<const RealFilter*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetClassID(), ClassID(id));
    EXPECT_TRUE(*filter == *read);
    const PersistMemIOBuffer newer = Written([&](PersistOStream& os) { os << ClassID(id) << PersistObjectVersion(0x3000001); });
    EXPECT_EQ(MessageOf([&] { ReadBack(newer); }),
              "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.");
  }
}

// --- Heart ------------------------------------------------------------------

TEST(PseudoconicsTest, Heart) {
  const auto p = Make("heart");
  EXPECT_NEAR(As<HeartEquatorial>(p).Rho0(), 1 / std::tan(85 * kDeg) + 85 * kDeg, 1e-15);
  // f = 1: the Bonne about its apex.
  const auto one = Make("heart", HeartParameters(60, 1));
  const double rho0 = As<HeartEquatorial>(one).Rho0();
  for (double lat = -80; lat <= 80; lat += 40) ExpectPoint(At(*one, lat, 0), 0, -(rho0 - lat * kDeg), 1e-15);
  const auto bonne = Make("Bonne", Latitudes({60, 60}));
  const double shift = At(*one, 60, 0).y;
  for (double lat = -80; lat <= 80; lat += 40)
    for (double lon = -170; lon <= 170; lon += 85) {
      const Vector2 b = At(*bonne, lat, lon);
      ExpectPoint(At(*one, lat, lon), b.x, b.y + shift, 1e-14);
    }
  for (double f : {0.5, 1.2, 7.0}) {
    const auto sinusoidal = Make("heart", HeartParameters(0, f));
    const auto north = Make("heart", HeartParameters(40, f)), south = Make("heart", HeartParameters(-40, f));
    for (double lat = -80; lat <= 80; lat += 40)
      for (double lon = -170; lon <= 170; lon += 85) {
        ExpectPoint(At(*sinusoidal, lat, lon), lon * kDeg * std::cos(lat * kDeg), lat * kDeg, 1e-15);
        const Vector2 n = At(*north, lat, lon), s = At(*south, -lat, lon);
        ExpectPoint(s, n.x, -n.y, 1e-15);
      }
  }
}

// --- Albers-Lambert blends and homotopy ---------------------------------------

namespace {

constexpr double kPhi0Degrees = 37.073354490352074;

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}
std::string Degrees(double radians) { return Number(radians / kDeg); }

std::shared_ptr<ProjectionParameterArray> BlendParameters(double phi1, double phi2, double w) {
  auto parameters = Latitudes({phi1, phi2});
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Weight of Lambert"), w), true, true);
  return parameters;
}

// A registered projection's defaults with the choice `pick` of `count`, the weight and the latitudes.
std::shared_ptr<ProjectionParameterArray> Choosing(const char* name, uint16_t pick, double w,
                                                   const std::vector<double>& latitudes = {}, uint16_t count = 0) {
  auto parameters = GetProjectionByName(UTF8String(name))->DefaultAspect()->GetDefaultParameters()->Clone();
  auto choice = std::make_shared<EnumerationParameterValue>(UTF8String("Initial projection"));
  const auto& defaults = dynamic_cast<const EnumerationParameterValue&>(*(*parameters)[0]);
  for (uint16_t i = 0; i < std::max<uint16_t>(count, defaults.Count()); ++i) *choice += UTF8String("choice");
  choice->Pick(pick);
  (*parameters)[0] = choice;
  (*parameters)[1] = std::make_shared<RealParameterValue>(UTF8String("Weight"), w);
  unsigned long i = 2;
  for (double d : latitudes)
    (*parameters)[i++] =
        std::make_shared<LatitudeParameterValue>(UTF8String("Latitude"), vrm::Degrees(d),
                                                 std::make_shared<StandardParallelWithPolesFilter>());
  return parameters;
}

std::shared_ptr<IProjection> Albers(double phi0, double phi1, double phi2) {
  return Make("Albers equal-area conic", Latitudes({phi0 / kDeg, phi1 / kDeg, phi2 / kDeg}));
}

// The outline is the circle of radius 2 about the origin, traced clockwise from (2, 0).
void ExpectLambertCircle(const IProjection& p) {
  const auto curves = projection_checks::OutlineCurves(p);
  ASSERT_EQ(curves.size(), 1u);
  ExpectPoint(curves[0]->F(UnitInterval(0)), 2, 0, 1e-15);
  ExpectPoint(curves[0]->F(UnitInterval(0.25)), 0, -2, 1e-15);
  ExpectPoint(curves[0]->F(UnitInterval(0.5)), -2, 0, 1e-15);
}

const projection_checks::ProjGrid kBlendGrid = {85, 17, 175, 25};

}  // namespace

TEST(PseudoconicsTest, BlendScaleAndMeanSineLatitude) {
  const auto al = Direct<AlbersLambert>(BlendParameters(29.5, 45.5, 0.5));
  EXPECT_NEAR(As<AlbersLambert>(al).Phi0() / kDeg, kPhi0Degrees, 1e-13);
  EXPECT_EQ(As<AlbersLambert>(al).T(), 0.7071067811865476);
  const auto la = Direct<LambertAlbers>(BlendParameters(29.5, 45.5, 0.5));
  EXPECT_EQ(As<LambertAlbers>(la).T(), 0.7071067811865476);
  EXPECT_NEAR(As<LambertAlbers>(la).Phi0() / kDeg, kPhi0Degrees, 1e-13);
  EXPECT_EQ(As<AlbersLambert>(Direct<AlbersLambert>(BlendParameters(29.5, 45.5, 1e-17))).T(), 0);
  EXPECT_EQ(As<LambertAlbers>(Direct<LambertAlbers>(BlendParameters(29.5, 45.5, 1e-17))).T(), 0);
  EXPECT_GT(As<LambertAlbers>(Direct<LambertAlbers>(BlendParameters(29.5, 45.5, 1e-16))).T(), 0);
}

// The Lambert azimuthal end of each blend: centred on the mean-sine parallel, north up, outlined by the circle.
TEST(PseudoconicsTest, BlendLambertEnds) {
  const auto al = Direct<AlbersLambert>(BlendParameters(29.5, 45.5, 1));
  const auto la = Direct<LambertAlbers>(BlendParameters(29.5, 45.5, 0));
  // B equals A at t = 1, so the root gives phi0 back.
  EXPECT_NEAR(As<AlbersLambert>(al).PhiC(), kPhi0Degrees * kDeg, 1e-9);
  struct Case {
    std::shared_ptr<IProjection> p;
    double centre;
  } cases[] = {{al, As<AlbersLambert>(al).PhiC()}, {la, kPhi0Degrees * kDeg}};
  for (const Case& c : cases) {
    projection_checks::ExpectProjGrid(*c.p, "+proj=laea +R=1 +lat_0=" + Degrees(c.centre), 1e-12, kBlendGrid);
    ExpectLambertCircle(*c.p);
    const Vector2 north = At(*c.p, kPhi0Degrees + 1, 0);
    EXPECT_NEAR(north.x, 0, 1e-15);
    EXPECT_GT(north.y, 0);
  }
}

TEST(PseudoconicsTest, BlendConicEnds) {
  // The start conic at weight 0 has its origin at the pole on the cone's side.
  const auto al = Direct<AlbersLambert>(BlendParameters(29.5, 45.5, 0));
  EXPECT_EQ(As<AlbersLambert>(al).PhiC(), kHalfPi);
  projection_checks::ExpectProjGrid(*al, "+proj=aea +R=1 +lat_1=29.5 +lat_2=45.5 +lat_0=90", 1e-12, kBlendGrid);
  const auto south = Direct<AlbersLambert>(BlendParameters(-29.5, -45.5, 0));
  EXPECT_EQ(As<AlbersLambert>(south).PhiC(), -kHalfPi);
  const auto la = Direct<LambertAlbers>(BlendParameters(29.5, 45.5, 1));
  projection_checks::ExpectProjGrid(*la, "+proj=aea +R=1 +lat_1=29.5 +lat_2=45.5 +lat_0=" + Degrees(kPhi0Degrees * kDeg),
                                    1e-12, kBlendGrid);
  EXPECT_EQ(projection_checks::ClosedOutlineCurves(*al), 4u);
  EXPECT_EQ(projection_checks::ClosedOutlineCurves(*la), 4u);
}

// Small weights join weight 0 continuously in both blends.
TEST(PseudoconicsTest, BlendsTendToTheirWeightZeroEnds) {
  struct Case {
    std::shared_ptr<IProjection> zero, small;
    double tolerance;
  } cases[] = {// The intermediate conic's parallels lie within about t of the pole, where the
               // Albers radii lose digits: 1e-12 is near the smallest weight that keeps 1e-3.
               {Direct<AlbersLambert>(BlendParameters(29.5, 45.5, 0)),
                Direct<AlbersLambert>(BlendParameters(29.5, 45.5, 1e-12)), 1e-3},
               {Direct<LambertAlbers>(BlendParameters(29.5, 45.5, 0)),
                Direct<LambertAlbers>(BlendParameters(29.5, 45.5, 1e-12)), 1e-5},
               {Direct<LambertAlbers>(BlendParameters(29.5, 45.5, 0)),
                Direct<LambertAlbers>(BlendParameters(29.5, 45.5, 1e-16)), 1e-7}};
  EXPECT_GT(As<AlbersLambert>(cases[0].small).PhiC(), 89 * kDeg);
  for (const Case& c : cases)
    for (double lat = -80; lat <= 80; lat += 20)
      for (double lon = -170; lon <= 170; lon += 34) {
        const Vector2 a = At(*c.zero, lat, lon), b = At(*c.small, lat, lon);
        EXPECT_NEAR(a.x, b.x, c.tolerance) << lat << " " << lon;
        EXPECT_NEAR(a.y, b.y, c.tolerance) << lat << " " << lon;
      }
}

TEST(PseudoconicsTest, AlbersLambertCylindricalCase) {
  const auto p = Direct<AlbersLambert>(BlendParameters(30, -30, 0.5));
  const auto& al = As<AlbersLambert>(p);
  EXPECT_EQ(al.PhiC(), 0);
  const double t = al.T(), s1 = std::sin(30 * kDeg) * (1 - t);
  EXPECT_NEAR(al.Beta1(), std::atan(t * std::tan(std::asin(s1))), 1e-15);
  EXPECT_EQ(al.Beta2(), -al.Beta1());
  projection_checks::ExpectEqualArea(*p, "cylindrical", {-60, -10, 30, 70}, {-150, 0, 40});
}

// The intermediate conic's standard parallels have the start conic's radii scaled by t.
TEST(PseudoconicsTest, AlbersLambertIntermediateRadii) {
  for (double w : {0.05, 0.25, 0.5, 0.75, 0.99}) {
    for (auto [phi1, phi2] : {std::pair{29.5, 45.5}, std::pair{-10.0, 60.0}, std::pair{-20.0, -70.0}}) {
      SCOPED_TRACE(testing::Message() << w << " " << phi1 << " " << phi2);
      const auto p = Direct<AlbersLambert>(BlendParameters(phi1, phi2, w));
      const auto& al = As<AlbersLambert>(p);
      const auto& a = As<AlbersEquatorial>(al.Start());
      const auto& b = As<AlbersEquatorial>(al.Intermediate());
      auto radius = [](const AlbersEquatorial& c, double phi) {
        return std::sqrt(c.C() - 2 * c.N() * std::sin(phi)) / std::fabs(c.N());
      };
      const double s1 = std::sin(phi1 * kDeg), s2 = std::sin(phi2 * kDeg), n = (s1 + s2) / 2, t = al.T();
      EXPECT_NEAR(radius(b, al.Beta1()), t * radius(a, std::asin(s1 + t * (n - s1))), 1e-9);
      EXPECT_NEAR(radius(b, al.Beta2()), t * radius(a, std::asin(s2 + t * (n - s2))), 1e-9);
    }
  }
}

// Each blend is its chain of registered pieces.
TEST(PseudoconicsTest, BlendsAreTheirChains) {
  const auto lambert = Make("Lambert azimuthal equal-area");
  const ProjectionCenter pole(vrm::Latitude(kHalfPi), vrm::Longitude(0), vrm::Radians(0));
  for (double w : {0.25, 0.5, 0.75}) {
    SCOPED_TRACE(w);
    const auto alp = Direct<AlbersLambert>(BlendParameters(29.5, 45.5, w));
    const auto& al = As<AlbersLambert>(alp);
    const double t = std::sqrt(w), s1 = std::sin(29.5 * kDeg), s2 = std::sin(45.5 * kDeg), n = (s1 + s2) / 2;
    const auto a = Albers(al.PhiC(), std::asin(s1 + t * (n - s1)), std::asin(s2 + t * (n - s2)));
    const auto b = Albers(al.PhiC(), al.Beta1(), al.Beta2());
    const CoordinateRotation toC(pole, ProjectionCenter(vrm::Latitude(al.PhiC()), vrm::Longitude(0), vrm::Radians(0)));
    const double phi0 = kPhi0Degrees * kDeg, u = 1 - t;
    const auto end = Albers(phi0, std::asin(s1 + u * (n - s1)), std::asin(s2 + u * (n - s2)));
    const ProjectionCenter centre0(vrm::Latitude(phi0), vrm::Longitude(0), vrm::Radians(0));
    const CoordinateRotation to0(pole, centre0);
    const InverseCoordinateRotation from0(pole, centre0);
    const auto la = Direct<LambertAlbers>(BlendParameters(29.5, 45.5, w));
    for (double lat = -80; lat <= 80; lat += 20)
      for (double lon = -170; lon <= 170; lon += 34) {
        const SphericalCycle p(lat * kDeg, lon * kDeg);
        const Vector2 x = (*a)(p);
        const Vector2 l = (*lambert)(toC((*b)(Vector2(t * x.x, t * x.y))));
        ExpectPoint((*alp)(p), l.x / t, l.y / t, 1e-12);
        const Vector2 z = (*lambert)(to0(p));
        const Vector2 e = (*end)(from0((*lambert)(Vector2(t * z.x, t * z.y))));
        ExpectPoint((*la)(p), e.x / t, e.y / t, 1e-12);
      }
  }
}

TEST(PseudoconicsTest, LambertAlbersCentreAndPoleArcs) {
  for (double w : {0.0, 1e-12, 0.1, 0.5, 0.9, 1.0}) {
    const auto p = Direct<LambertAlbers>(BlendParameters(29.5, 45.5, w));
    ExpectPoint(At(*p, kPhi0Degrees, 0), 0, 0, 1e-14);
  }
  // Two halves of the cap's rim, joined at the top and bottom by lines or through the pole arcs.
  struct Case {
    double t;
    std::size_t curves;
  } cases[] = {{0.2, 4}, {0.44, 4}, {0.45, 6}, {0.89, 6}, {0.9, 8}, {0.99, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(projection_checks::ClosedOutlineCurves(*Direct<LambertAlbers>(BlendParameters(29.5, 45.5, c.t * c.t))),
              c.curves)
        << c.t;
}

TEST(PseudoconicsTest, HomotopyPicksItsBlend) {
  const auto p = Make("Albers-Lambert homotopy");
  const auto& h = As<AlbersLambertHomotopy>(p);
  EXPECT_EQ(h.Omega(), 0.5);
  EXPECT_EQ(As<AlbersLambert>(h.Blend()).T(), 0.7071067811865476);
  EXPECT_EQ(p->GetBounds().get(), h.Blend()->GetBounds().get());
  struct Case {
    uint16_t pick;
    double w;
    bool albersStart;
    double omega;
  } cases[] = {{2, 0.25, true, 0.5}, {2, 0.5, true, 1}, {2, 0.75, false, 0.5}, {2, 1, false, 1},
               {1, 0, false, 0},     {1, 0.3, false, 0.3}, {0, 1, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pick << " " << c.w);
    const auto q = Make("Albers-Lambert homotopy", Choosing("Albers-Lambert homotopy", c.pick, c.w));
    const auto& hq = As<AlbersLambertHomotopy>(q);
    EXPECT_EQ(hq.Omega(), c.omega);
    EXPECT_EQ(dynamic_cast<const AlbersLambert*>(hq.Blend().get()) != nullptr, c.albersStart);
    EXPECT_EQ(dynamic_cast<const LambertAlbers*>(hq.Blend().get()) != nullptr, !c.albersStart);
    const auto direct = c.albersStart ? Direct<AlbersLambert>(BlendParameters(29.5, 45.5, c.omega))
                                      : Direct<LambertAlbers>(BlendParameters(29.5, 45.5, c.omega));
    for (double lat : {-60.0, 0.0, 50.0}) EXPECT_EQ(At(*q, lat, 70), At(*direct, lat, 70));
  }
  // The round trip's middle and "Lambert azimuthal" at 0 are the oblique Lambert map.
  ExpectLambertCircle(*Make("Albers-Lambert homotopy", Choosing("Albers-Lambert homotopy", 2, 0.5)));
  ExpectLambertCircle(*Make("Albers-Lambert homotopy", Choosing("Albers-Lambert homotopy", 1, 0)));
  // The clone builds a blend of its own.
  const auto clone = p->Clone();
  EXPECT_NE(As<AlbersLambertHomotopy>(clone).Blend(), h.Blend());
  EXPECT_EQ(clone->GetBounds().get(), As<AlbersLambertHomotopy>(clone).Blend()->GetBounds().get());
}

TEST(PseudoconicsTest, HomotopyRefusesBadWeightsAndChoices) {
  struct Case {
    uint16_t pick;
    double w;
    const char* message;
  } cases[] = {{0, -0.1, "RangeError: rangeUnderflow"}, {0, 1.5, "RangeError: rangeOverflow"},
               {1, NAN, "RangeError: rangeUnderflow"},  {2, 1.2, "RangeError: rangeOverflow"},
               {2, -1, "RangeError: rangeUnderflow"},   {2, NAN, "RangeError: rangeUnderflow"}};
  for (const Case& c : cases) {
    std::string message;
    try {
      Direct<AlbersLambertHomotopy>(Choosing("Albers-Lambert homotopy", c.pick, c.w));
    } catch (const RangeError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message) << c.pick << " " << c.w;
  }
  // A fourth choice, as a document may hold, makes no homotopy.
  EXPECT_EQ(ErrorCode<ProjectionFactoryError>(
                [] { Direct<AlbersLambertHomotopy>(Choosing("Albers-Lambert homotopy", 3, 0.5, {}, 4)); }),
            ProjectionFactoryError::eParameterValue);
}

// --- Albers-Bonne homotopy ----------------------------------------------------

// The numerical inverses of the blends start from their chains taken back link by link: both
// starts of each homotopy, the round trip's two halves and the ends of the weight; the
// equal-area pseudoconic's from its radius solved for the latitude. Up to 60°: beyond it, far
// out in longitude, the Albers start's chain has points that no start inverts.
TEST(PseudoconicsTest, ChainStartsMeetTheImages) {
  const struct {
    const char* name;
    uint16_t pick;
    double w;
  } cases[] = {{"Albers-Lambert homotopy", 0, 0.5},  {"Albers-Lambert homotopy", 1, 0.5},
               {"Albers-Lambert homotopy", 2, 0.3},  {"Albers-Lambert homotopy", 2, 0.8},
               {"Albers-Lambert homotopy", 0, 0},    {"Albers-Lambert homotopy", 1, 1},
               {"Albers-Bonne homotopy", 0, 0.5},    {"Albers-Bonne homotopy", 1, 0.5},
               {"Albers-Bonne homotopy", 0, 1},      {"Albers-Bonne homotopy", 1, 0},
               {"equal-area pseudoconic", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.pick << " " << c.w);
    const std::string name = c.name;
    const auto p = name == "equal-area pseudoconic" ? Make(c.name) : Make(c.name, Choosing(c.name, c.pick, c.w));
    const auto start = name == "Albers-Bonne homotopy"    ? As<AlbersBonne>(p).NewInverseStart()
                       : name == "equal-area pseudoconic" ? As<PseudoconicEAEquatorial>(p).NewInverseStart()
                                                          : As<AlbersLambertHomotopy>(p).NewInverseStart();
    ExpectStartMeetsImages(p, *start, {-80, 60, 10}, {-170, 170, 17}, 1e-9);
  }
}

TEST(PseudoconicsTest, AlbersBonneDefaults) {
  const auto p = Make("Albers-Bonne homotopy");
  const auto& ab = As<AlbersBonne>(p);
  EXPECT_FALSE(ab.AlbersStart());
  EXPECT_EQ(ab.T(), 0.7071067811865476);
  EXPECT_NEAR(ab.Beta() / kDeg, 46.897445674442935, 1e-12);
  EXPECT_NEAR(ab.IntermediateOrigin() / kDeg, 44.020035985617696, 1e-12);
  const auto& bonne = dynamic_cast<const LatitudeParameterValue&>(*(*p->GetParameters())[4]);
  EXPECT_NEAR(bonne.Get().Value(), kPhi0Degrees, 1e-13);
}

TEST(PseudoconicsTest, AlbersBonneEnds) {
  const std::string bonne = "+proj=bonne +R=1 +lat_1=" + Degrees(kPhi0Degrees * kDeg);
  const std::string aea = "+proj=aea +R=1 +lat_1=29.5 +lat_2=45.5 +lat_0=" + Degrees(kPhi0Degrees * kDeg);
  struct Case {
    uint16_t pick;
    double w;
    const std::string& definition;
  } cases[] = {{1, 0, bonne}, {1, 1, aea}, {0, 0, aea}, {0, 1, bonne}};
  for (const Case& c : cases) {
    const auto p = Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", c.pick, c.w));
    projection_checks::ExpectProjGrid(*p, c.definition, 1e-12, kBlendGrid);
  }
  ExpectPoint(At(*Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", 1, 0)), kPhi0Degrees, 0), 0, 0,
              1e-15);
  // q is the reciprocal of A'''s parallel scale at its origin; with the defaults B's origin is A'''s.
  struct Q {
    double w, q;
  } qs[] = {{0, 1.0097151388255623}, {1, 1}};
  for (const Q& c : qs)
    EXPECT_NEAR(As<AlbersBonne>(Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", 0, c.w))).Q(), c.q,
                1e-15);
  for (double w : {0.0, 0.3, 0.5, 1.0}) {
    const auto p = Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", 0, w));
    EXPECT_NEAR(As<AlbersBonne>(p).YB0(), 0, 1e-15) << w;
    EXPECT_NEAR(As<AlbersBonne>(p).AlbersOrigin(), kPhi0Degrees * kDeg, 1e-15) << w;
  }
}

// Both starts are their chains of registered pieces; PROJ stands for B.
TEST(PseudoconicsTest, AlbersBonneChains) {
  const double phi1 = 20 * kDeg, phi2 = 60 * kDeg, phiB = 30 * kDeg, w = 0.5, t = std::sqrt(w);
  const double s1 = std::sin(phi1), s2 = std::sin(phi2), sB = std::sin(phiB);
  const projection_checks::ProjOperation b("+proj=bonne +R=1 +lat_1=30");
  ASSERT_TRUE(b.Valid());
  {
    // The Albers start, with B's origin off A'''s: y_B0 != 0.
    const auto p = Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", 0, w, {20, 60, 30}));
    const auto& ab = As<AlbersBonne>(p);
    const double s1pp = s1 + t * (sB - s1), s2pp = s2 + t * (sB - s2), n = (s1pp + s2pp) / 2, phi0 = std::asin(n);
    const double q = std::cos(phi0) / std::sqrt(2 * n * s1pp + 1 - s1pp * s1pp - 2 * n * n);
    EXPECT_NEAR(ab.Q(), q, 1e-15);
    const auto a = Albers(phi0, std::asin(s1pp), std::asin(s2pp));
    const double yB0 = b.Forward(phi0, 0).y;
    EXPECT_GT(std::fabs(yB0), 0.01);
    EXPECT_NEAR(ab.YB0(), yB0, 1e-15);
    for (double lat = -80; lat <= 80; lat += 20)
      for (double lon = -170; lon <= 170; lon += 34) {
        const Vector2 x = At(*a, lat, lon);
        const SphericalCycle back = (*a)(Vector2(t * x.x, t * x.y));
        // Far from the centre the scaled point can leave the image of A'': there is no point there.
        if (NoLocationAt(back)) {
          EXPECT_TRUE(projection_checks::NoPointAt(At(*p, lat, lon))) << lat << " " << lon;
          continue;
        }
        const Vector2 y = b.Forward(back.phi, back.lambda);
        ExpectPoint(At(*p, lat, lon), y.x / (t * q), (y.y - yB0) * q / t, 1e-12);
      }
  }
  {
    const auto p = Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", 1, w, {20, 60, 30}));
    const double beta = std::atan(std::tan(phiB) / t), u = 1 - t;
    const auto bPrime = Make("Bonne", Latitudes({(phiB + t * (beta - phiB)) / kDeg, beta / kDeg}));
    const double s1pp = s1 + u * (sB - s1), s2pp = s2 + u * (sB - s2);
    const auto a = Albers(std::asin((s1pp + s2pp) / 2), std::asin(s1pp), std::asin(s2pp));
    for (double lat = -80; lat <= 80; lat += 20)
      for (double lon = -170; lon <= 170; lon += 34) {
        const Vector2 x = b.Forward(lat * kDeg, lon * kDeg);
        const Vector2 y = (*a)((*bPrime)(Vector2(t * x.x, t * x.y)));
        ExpectPoint(At(*p, lat, lon), y.x / t, y.y / t, 1e-12);
      }
  }
}

// Off the defaults the Albers start still leaves A'' at weight 0 and reaches B at weight 1.
TEST(PseudoconicsTest, AlbersBonneAlbersStartIsContinuousAtItsEnds) {
  auto make = [](double w) {
    return Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", 0, w, {20, 60, 30}));
  };
  struct Case {
    double end, near, tolerance;
  } cases[] = {{0, 1e-12, 1e-5}, {1, (1 - 1e-9) * (1 - 1e-9), 1e-7}};
  for (const Case& c : cases) {
    const auto end = make(c.end), near = make(c.near);
    for (double lat = -80; lat <= 80; lat += 20)
      for (double lon = -170; lon <= 170; lon += 34) {
        const Vector2 a = At(*end, lat, lon), b = At(*near, lat, lon);
        EXPECT_NEAR(a.x, b.x, c.tolerance) << c.end << " " << lat << " " << lon;
        EXPECT_NEAR(a.y, b.y, c.tolerance) << c.end << " " << lat << " " << lon;
      }
  }
}

TEST(PseudoconicsTest, AlbersBonneOutlineAndBadWeights) {
  for (uint16_t pick : {0, 1})
    for (double w : {0.0, 0.5, 1.0}) {
      const auto p = Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", pick, w));
      // Between its ends the Albers start has no image of the far side's high latitudes.
      if (pick == 0 && w == 0.5)
        EXPECT_EQ(projection_checks::OutlineCurves(*p).size(), 4u);
      else
        EXPECT_EQ(projection_checks::ClosedOutlineCurves(*p), 4u) << pick << " " << w;
    }
  for (double w : {-0.01, 1.01, double(NAN)}) {
    EXPECT_EQ(ErrorCode<ProjectionFactoryError>(
                  [w] { Direct<AlbersBonne>(Choosing("Albers-Bonne homotopy", 1, w)); }),
              ProjectionFactoryError::eParameterValue)
        << w;
  }
}

// --- Equal-area pseudoconic ---------------------------------------------------

namespace {

std::shared_ptr<ProjectionParameterArray> PseudoconicParameters(double phi0, double phi1, double phi2, double phi3,
                                                                double w) {
  auto parameters = Latitudes({phi0, phi1, phi2, phi3});
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Weight of Bonne"), w), true, true);
  return parameters;
}

// The closed form measured from the origin (phi0, 0), with the difference of the large radii
// written out, so that it keeps its precision where the radii grow without bound. Degrees in.
Vector2 PseudoconicReference(double phi0, double phi1, double phi2, double phi3, double w, double lat, double lon) {
  const double s1 = std::sin(phi1 * kDeg), s2 = std::sin(phi2 * kDeg), r = s1 + s2, t = 1 - w;
  const double k = 1 / std::tan(phi3 * kDeg) + phi3 * kDeg;
  const double phi = lat * kDeg, s = std::sin(phi), c = std::cos(phi), s0 = std::sin(phi0 * kDeg);
  const double d = std::sqrt(s1 * s2 + 1 - s * r), d0 = std::sqrt(s1 * s2 + 1 - s0 * r);
  const double rho = 2 * t * d / r + w * (k - phi);
  // rho(phi0) - rho(phi)
  const double drho = 2 * t * (s - s0) / (d0 + d) + w * (phi - phi0 * kDeg);
  const double theta = lon * kDeg * c * d / ((t * c + w * d) * rho), h = std::sin(theta / 2);
  return Vector2(rho * std::sin(theta), drho + 2 * rho * h * h);
}

using Branch = PseudoconicEAEquatorial::Branch;

}  // namespace

TEST(PseudoconicsTest, PseudoconicDelegatesAtItsEnds) {
  const auto& defaults = *GetProjectionByName(UTF8String("equal-area pseudoconic"))->DefaultAspect()->GetDefaultParameters();
  EXPECT_NEAR(dynamic_cast<const LatitudeParameterValue&>(*defaults[3]).Get().Value(), kPhi0Degrees, 1e-13);
  const double phi3 = kPhi0Degrees;
  struct Case {
    double w;
    bool albers;
    std::string definition;
  } cases[] = {{0, true, "+proj=aea +R=1 +lat_1=29.5 +lat_2=45.5 +lat_0=10"},
               {5e-9, true, "+proj=aea +R=1 +lat_1=29.5 +lat_2=45.5 +lat_0=10"},
               {1, false, "+proj=bonne +R=1 +lat_1=" + Degrees(phi3 * kDeg) + " +y_0=" +
                              Number((phi3 - 10) * kDeg)}};
  for (const Case& c : cases) {
    const auto p = Make("equal-area pseudoconic", PseudoconicParameters(10, 29.5, 45.5, phi3, c.w));
    const auto& pc = As<PseudoconicEAEquatorial>(p);
    EXPECT_EQ(dynamic_cast<const AlbersEquatorial*>(pc.Delegate().get()) != nullptr, c.albers) << c.w;
    EXPECT_EQ(dynamic_cast<const BonneEquatorial*>(pc.Delegate().get()) != nullptr, !c.albers) << c.w;
    // The delegate shares the latitude of origin.
    EXPECT_EQ((*pc.Delegate()->GetParameters())[0], (*p->GetParameters())[0]);
    projection_checks::ExpectProjGrid(*p, c.definition, c.albers ? 1e-12 : 1e-9, kBlendGrid);
  }
  EXPECT_EQ(As<PseudoconicEAEquatorial>(Make("equal-area pseudoconic", PseudoconicParameters(0, 29.5, 45.5, phi3, 0.5)))
                .Delegate(),
            nullptr);
}

TEST(PseudoconicsTest, PseudoconicClosedFormAndCylinder) {
  // Against the reference from the origin, with the defaults and off them.
  struct Case {
    double phi0, phi1, phi2, phi3, w;
  } cases[] = {{0, 29.5, 45.5, kPhi0Degrees, 0.5}, {20, -10, 70, 60, 0.2}, {-30, -40, -20, -50, 0.9}};
  for (const Case& c : cases) {
    const auto p = Make("equal-area pseudoconic", PseudoconicParameters(c.phi0, c.phi1, c.phi2, c.phi3, c.w));
    ExpectPoint(At(*p, c.phi0, 0), 0, 0, 1e-15);
    for (double lat = -80; lat <= 80; lat += 20)
      for (double lon = -170; lon <= 170; lon += 34) {
        const Vector2 r = PseudoconicReference(c.phi0, c.phi1, c.phi2, c.phi3, c.w, lat, lon);
        ExpectPoint(At(*p, lat, lon), r.x, r.y, 1e-13);
      }
  }
  // phi2 = -phi1: a blend of the sinusoidal and the cylindrical equal-area.
  const double w = 0.5, t = 0.5, c1 = std::cos(30 * kDeg);
  const auto p = Make("equal-area pseudoconic", PseudoconicParameters(10, 30, -30, kPhi0Degrees, w));
  EXPECT_EQ(As<PseudoconicEAEquatorial>(p).BranchAt(0.3, 1), Branch::Cylinder);
  const double y0 = w * 10 * kDeg + t * std::sin(10 * kDeg) / c1;
  for (double lat = -80; lat <= 80; lat += 20)
    for (double lon = -170; lon <= 170; lon += 34) {
      const double phi = lat * kDeg, lambda = lon * kDeg, c = std::cos(phi);
      ExpectPoint(At(*p, lat, lon), lambda * c1 * c / (w * c1 + t * c), w * phi + t * std::sin(phi) / c1 - y0, 1e-14);
    }
}

// Where the Albers part is nearly a cylinder the series keeps full precision and meets the closed form.
TEST(PseudoconicsTest, PseudoconicNearCylindricalSeries) {
  // phi2 in degrees for which r = sin phi1 + sin phi2 is about `r`.
  auto phi2For = [](double phi1, double r) { return -std::asin(std::sin(phi1 * kDeg) - r) / kDeg; };
  for (double r : {1e-8, 1.5e-7}) {
    const double phi2 = phi2For(30, r);
    const auto p = Make("equal-area pseudoconic", PseudoconicParameters(0, 30, phi2, kPhi0Degrees, 0.5));
    for (double lat = -80; lat <= 80; lat += 20)
      for (double lon = -170; lon <= 170; lon += 34) {
        EXPECT_EQ(As<PseudoconicEAEquatorial>(p).BranchAt(lat * kDeg, lon * kDeg), Branch::NearCylinder);
        const Vector2 ref = PseudoconicReference(0, 30, phi2, kPhi0Degrees, 0.5, lat, lon);
        ExpectPoint(At(*p, lat, lon), ref.x, ref.y, 1e-12);
      }
  }
  // Just past the switch the closed form holds, to the precision its large radii leave.
  const double phi2 = phi2For(30, 1.6e-7);
  const auto p = Make("equal-area pseudoconic", PseudoconicParameters(0, 30, phi2, kPhi0Degrees, 0.5));
  for (double lat = -80; lat <= 80; lat += 40) {
    EXPECT_EQ(As<PseudoconicEAEquatorial>(p).BranchAt(lat * kDeg, 1), Branch::Closed);
    const Vector2 ref = PseudoconicReference(0, 30, phi2, kPhi0Degrees, 0.5, lat, 57);
    ExpectPoint(At(*p, lat, 57), ref.x, ref.y, 1e-8);
  }
}

// With standard parallels near the poles some points refuse the series: each branch measures
// from the origin in its own terms, so y does not jump between them.
TEST(PseudoconicsTest, PseudoconicBranchesShareTheOrigin) {
  const double phi2 = -std::asin(std::sin(89 * kDeg) - 1.5e-7) / kDeg;
  const auto p = Make("equal-area pseudoconic", PseudoconicParameters(0, 89, phi2, kPhi0Degrees, 0.5));
  const auto& pc = As<PseudoconicEAEquatorial>(p);
  bool series = false, closed = false;
  for (double lat = -85; lat <= 85; lat += 5) {
    const Branch b = pc.BranchAt(lat * kDeg, 2);
    series = series || b == Branch::NearCylinder;
    closed = closed || b == Branch::Closed;
    const Vector2 ref = PseudoconicReference(0, 89, phi2, kPhi0Degrees, 0.5, lat, 2 / kDeg);
    ExpectPoint((*p)(SphericalCycle(lat * kDeg, 2)), ref.x, ref.y, 1e-7);
  }
  EXPECT_TRUE(series);
  EXPECT_TRUE(closed);
}

TEST(PseudoconicsTest, PseudoconicNearZeroBonneParallel) {
  // Degrees of phi3: 1e-12 stands for 0 in the reference, whose K is infinite at 0.
  for (double tiny : {1e-6, 0.0}) {
    const auto p = Make("equal-area pseudoconic", PseudoconicParameters(0, 29.5, 45.5, tiny, 0.5));
    for (double lat = -80; lat <= 80; lat += 20)
      for (double lon = -170; lon <= 170; lon += 34) {
        EXPECT_EQ(As<PseudoconicEAEquatorial>(p).BranchAt(lat * kDeg, lon * kDeg), Branch::NearZeroPhi3);
        const Vector2 ref = PseudoconicReference(0, 29.5, 45.5, tiny == 0 ? 1e-12 : tiny, 0.5, lat, lon);
        ExpectPoint(At(*p, lat, lon), ref.x, ref.y, 1e-9);
      }
  }
}

TEST(PseudoconicsTest, PseudoconicRefusesBadWeights) {
  for (double w : {-0.1, 1.1, double(NAN)})
    EXPECT_EQ(ErrorCode<ProjectionFactoryError>(
                  [w] { Direct<PseudoconicEAEquatorial>(PseudoconicParameters(0, 29.5, 45.5, 37, w)); }),
              ProjectionFactoryError::eParameterValue)
        << w;
}

// --- The family's blends keep area ------------------------------------------------

TEST(PseudoconicsTest, BlendsAreEqualArea) {
  const std::function<std::shared_ptr<IProjection>(double)> makers[] = {
      [](double w) { return Direct<AlbersLambert>(BlendParameters(29.5, 45.5, w)); },
      [](double w) { return Direct<AlbersLambert>(BlendParameters(30, -30, w)); },
      [](double w) { return Direct<LambertAlbers>(BlendParameters(29.5, 45.5, w)); },
      [](double w) { return Direct<LambertAlbers>(BlendParameters(30, -30, w)); },
      [](double w) { return Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", 1, w)); },
      [](double w) { return Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", 0, w, {20, 60, 30})); },
      [](double w) { return Make("equal-area pseudoconic", PseudoconicParameters(0, 29.5, 45.5, kPhi0Degrees, w)); },
      [](double w) { return Make("equal-area pseudoconic", PseudoconicParameters(0, 30, -30, kPhi0Degrees, w)); },
  };
  int row = 0;
  for (const auto& make : makers) {
    for (double w : {0.0, 0.25, 0.5, 0.75, 1.0})
      projection_checks::ExpectEqualArea(*make(w), "row " + std::to_string(row) + " weight " + std::to_string(w),
                                         {-60, -10, 30, 70}, {-150, 0, 40});
    ++row;
  }
}

TEST(PseudoconicsTest, FamilyTableInAPrivateRegistry) {
  ProjectionRegistry registry(PseudoconicMakers());
  std::vector<ProjectionDescriptorPtr> descriptors;
  registry.GetAllProjectionDescriptors(descriptors);
  std::vector<std::string> names;
  for (const auto& d : descriptors) names.push_back(d->FullName().Units());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"Albers-Lambert homotopy", "Albers-Bonne homotopy", "equal-area pseudoconic",
                                       "Bottomley", "Werner", "shield", "rectangular polyconic",
                                       "American polyconic", "globe gores", "heart", "Bonne", "amulet"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

// --- Forwards taken inline, against the former code -----------------------------

namespace {

// Both NaN, or within one ulp of each other (signed zeros apart count as one).
bool WithinUlp(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (a == b) return true;
  if ((a < 0) != (b < 0)) return false;
  return std::llabs(std::bit_cast<int64_t>(a) - std::bit_cast<int64_t>(b)) <= 1;
}

// The half-degree grid and the edge rows (the poles and one ulp inside them, +-180, +-0, +-1e-300, NaN).
std::vector<SphericalCycle> EdgeGrid(bool withNan = false) {
  std::vector<double> edges = {-kHalfPi, std::nextafter(-kHalfPi, 0.0), -1e-300, -0.0, 0.0, 1e-300,
                               std::nextafter(kHalfPi, 0.0), kHalfPi};
  std::vector<double> meridians = {-vrm::pi, -1e-300, -0.0, 0.0, 1e-300, vrm::pi};
  if (withNan) {
    edges.push_back(NAN);
    meridians.push_back(NAN);
  }
  std::vector<SphericalCycle> points;
  for (int i = -180; i <= 180; ++i)
    for (int j = -360; j <= 360; ++j) points.emplace_back(i * 0.5 * kDeg, j * 0.5 * kDeg);
  for (double phi : edges)
    for (int j = -360; j <= 360; ++j) points.emplace_back(phi, j * 0.5 * kDeg);
  for (double lambda : meridians)
    for (int i = -180; i <= 180; ++i) points.emplace_back(i * 0.5 * kDeg, lambda);
  for (double phi : edges)
    for (double lambda : meridians) points.emplace_back(phi, lambda);
  return points;
}

// Within one ulp, or with `bits` the same bits.
void ExpectFormerForward(const std::function<Vector2(const SphericalCycle&)>& now,
                         const std::function<Vector2(const SphericalCycle&)>& former, bool bits = false) {
  int misses = 0;
  for (const SphericalCycle& p : EdgeGrid()) {
    const Vector2 a = now(p), b = former(p);
    if (bits ? SameBits(a.x, b.x) && SameBits(a.y, b.y) : WithinUlp(a.x, b.x) && WithinUlp(a.y, b.y)) continue;
    if (++misses <= 5)
      ADD_FAILURE() << Number(p.phi) << " " << Number(p.lambda) << ": " << Number(a.x) << " " << Number(a.y)
                    << " was " << Number(b.x) << " " << Number(b.y);
  }
  EXPECT_EQ(misses, 0);
}

// The Albers-Lambert blends the inline tests run: weight and the two parallels in degrees.
const std::tuple<double, double, double> kAlbersLambertSets[] = {
    {0.5, 29.5, 45.5}, {0.1, 20, 60}, {0.8, -20, -60}, {0.3, -10, 50}};

// The former trig of the forwards, out of line: the parallel's arc point, and the conic Bonne
// away from its series.
Vector2 FormerArcPoint(double r, double e, double y) {
  double s, c;
  vrm::SinCos(vrm::Radians(e), &s, &c);
  return Vector2(r * s, y + r * (c > 0 ? s * s / (1 + c) : 1 - c));
}
Vector2 FormerBonne(const BonneEquatorial& b, const SphericalCycle& p) {
  if (!InStandardGeographicRange(p)) return Vector2(NAN, NAN);
  const double delta = p.phi - b.Phi1(), delta2 = delta * delta, rho = b.K() - p.phi;
  const double g = delta2 < 5e-11 ? (1 - delta2 / 2) * b.Sin1() : vrm::Cos(vrm::Radians(p.phi)) / rho;
  const Vector2 v = conics::ConePoint(1, b.Rho0(), rho, p.lambda * g);
  return Vector2(v.x, v.y - b.Y0());
}

// The former chains of the blends' registered links, between the end weights: the start scaled by
// t, the intermediate link's inverse, the last link, scaled back.
Vector2 FormerAlbersBonne(const AlbersBonne& ab, const SphericalCycle& s) {
  if (!InStandardGeographicRange(s)) return Vector2(NAN, NAN);
  const double t = ab.T(), tInv = 1 / t;
  const Vector2 a = FormerBonne(As<BonneEquatorial>(ab.BonneLink()), s);
  const Vector2 b = (*ab.AlbersLink())((*ab.IntermediateLink())(Vector2(t * a.x, t * a.y)));
  return Vector2(b.x * tInv, b.y * tInv);
}
struct FormerAlbersLambert {
  explicit FormerAlbersLambert(const AlbersLambert& al) : al(al), t(al.T()), tInv(1 / t) {
    vrm::SinCos(vrm::Radians(al.PhiC()), &sinC, &cosC);
  }
  Vector2 operator()(const SphericalCycle& s) const {
    if (!InStandardGeographicRange(s)) return Vector2(NAN, NAN);
    const Vector2 a = (*al.Start())(s);
    const SphericalCycle q = (*al.Intermediate())(Vector2(t * a.x, t * a.y));
    double sn, c, sl, cl;
    vrm::SinCos(vrm::Radians(q.phi), &sn, &c);
    vrm::SinCos(vrm::Radians(q.lambda), &sl, &cl);
    const double k = std::sqrt(2 / (1 + sinC * sn + cosC * c * cl)) * tInv;
    return Vector2(k * c * sl, k * (cosC * sn - sinC * c * cl));
  }
  const AlbersLambert& al;
  double t, tInv, sinC = 0, cosC = 1;
};

}  // namespace

// The blends' forwards take their cones inline and share the latitude's sine and cosine between
// links: the former chains of registered links are the oracle, on both signs of the parallels, bit for bit.
TEST(PseudoconicsTest, InlineChainsKeepTheLinksForwards) {
  for (const auto& [pick, w, latitudes] : std::vector<std::tuple<uint16_t, double, std::vector<double>>>{
           {1, 0.5, {29.5, 45.5, 37.07}}, {1, 0.1, {20, 60, 30}}, {1, 0.9, {-20, -60, -30}}, {1, 0.3, {-10, 50, -5}}}) {
    SCOPED_TRACE(testing::Message() << "Albers-Bonne " << w << " " << latitudes[2]);
    const auto p = Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", pick, w, latitudes));
    const auto& ab = As<AlbersBonne>(p);
    ExpectFormerForward([&](const SphericalCycle& s) { return (*p)(s); },
                        [&](const SphericalCycle& s) { return FormerAlbersBonne(ab, s); },
                        true);
  }
  for (const auto& [w, phi1, phi2] : kAlbersLambertSets) {
    SCOPED_TRACE(testing::Message() << "Albers-Lambert " << w << " " << phi1 << " " << phi2);
    const auto p = Direct<AlbersLambert>(BlendParameters(phi1, phi2, w));
    const FormerAlbersLambert former(As<AlbersLambert>(p));
    ExpectFormerForward([&](const SphericalCycle& s) { return (*p)(s); }, former,
                        true);
  }
}

namespace {

// --- The chains' forwards against their formulas in long double ---------------------------------

using Long = long double;

// InverseLongitude and InverseUnit in long double, on the same bounds and slacks.
Long LongClamped(Long v, double bound, double slack) {
  const Long a = fabsl(v);
  if (a > bound && a <= Long(bound) + slack) return copysignl(bound, v);
  return a <= bound ? v : Long(NAN);
}
Long LongLongitude(Long lambda) { return LongClamped(lambda, vrm::pi, 1e-10); }
Long LongUnit(Long u) { return LongClamped(u, 1, 1e-12); }
Long LongApexSqrt(Long v) { return sqrtl(v < 0 && v > -1e-14L ? 0 : v); }

struct LongPoint {
  Long x, y;
};

// The Albers cone's point at the latitude's sine and longitude.
LongPoint LongAlbers(const conics::AlbersCone& k, Long sinPhi, Long lambda) {
  const Long rho = LongApexSqrt(k.c - 2 * Long(k.n) * sinPhi) * k.nInv, theta = k.n * lambda;
  return {rho * sinl(theta), k.rho0 - rho * cosl(theta)};
}

// A conic Bonne away from its series, forward and inverse; the inverse gives the latitude and
// the longitude, NaN off the map.
LongPoint LongBonne(const BonneEquatorial& b, Long phi, Long lambda) {
  const Long delta = phi - b.Phi1(), delta2 = delta * delta, rho = b.K() - phi;
  const Long g = delta2 < 5e-11L ? (1 - delta2 / 2) * b.Sin1() : (fabsl(phi) == kHalfPi ? 0 : cosl(phi)) / rho;
  return {rho * sinl(lambda * g), b.Rho0() - rho * cosl(lambda * g) - b.Y0()};
}
LongPoint LongBonneInverse(const BonneEquatorial& b, Long x, Long y) {
  const Long e = b.Rho0() - (y + b.Y0()), rho = (b.Sin1() < 0 ? -1 : 1) * sqrtl(x * x + e * e);
  const Long phi = b.K() - rho;
  if (fabsl(phi) > kHalfPi + 1e-9L) return {NAN, NAN};
  if (fabsl(fabsl(phi) - kHalfPi) <= 1e-9L) return {std::clamp<Long>(phi, -kHalfPi, kHalfPi), 0};
  const Long t = b.Phi1() < 0 ? -1 : 1, lambda = LongLongitude(rho * atan2l(t * x, t * e) / cosl(phi));
  return std::isnan(lambda) ? LongPoint{NAN, NAN} : LongPoint{phi, lambda};
}

// An ulp of the larger of |v| and the map's scale r.
double ScaleUlp(double v, double r) {
  const double m = std::max(std::fabs(v), r);
  return std::nextafter(m, INFINITY) - m;
}

// The accuracy the chains' forwards keep. Where `formerUlps` is set, the former lies within that many
// ulps (of the larger of its magnitude and the map's scale r) of the long-double value of its formula.
// A new forward gives NaN where the former does; elsewhere each coordinate lies no farther from the
// long-double value than the former's plus two such ulps.
void ExpectWithinLongDouble(const std::function<Vector2(const SphericalCycle&)>& now,
                            const std::function<Vector2(const SphericalCycle&)>& former,
                            const std::function<LongPoint(const SphericalCycle&)>& exact, double formerUlps,
                            double r = 1) {
  int misses = 0;
  for (const SphericalCycle& p : EdgeGrid(true)) {
    const Vector2 n = now(p), o = former(p);
    const bool finite = std::isfinite(o.x) && std::isfinite(o.y);
    if (SameBits(n.x, o.x) && SameBits(n.y, o.y) && !(finite && formerUlps > 0)) continue;
    bool ok = false;
    LongPoint l{NAN, NAN};
    if (std::isnan(o.x) || std::isnan(o.y)) {
      ok = std::isnan(n.x) && std::isnan(n.y);
    } else if (finite) {
      l = exact(p);
      const auto within = [&](double nv, double ov, Long lv) {
        const double u = ScaleUlp(ov, r);
        return (formerUlps <= 0 || fabsl(ov - lv) <= formerUlps * u) && fabsl(nv - lv) <= fabsl(ov - lv) + 2 * u;
      };
      ok = within(n.x, o.x, l.x) && within(n.y, o.y, l.y);
    }
    if (ok) continue;
    if (++misses <= 5)
      ADD_FAILURE() << Number(p.phi) << " " << Number(p.lambda) << ": " << Number(n.x) << " " << Number(n.y)
                    << " was " << Number(o.x) << " " << Number(o.y) << ", long double " << Number(double(l.x))
                    << " " << Number(double(l.y));
  }
  EXPECT_EQ(misses, 0);
}

}  // namespace

// The chains' forwards against their links' formulas in long double (on the links' constants), at
// five weights and on both signs of the parallels: the chains amplify their links' rounding to
// tens of ulps of the map's scale, and a forward that takes them otherwise than the former chains
// of registered links (the oracle) loses at most two ulps of that scale against the long double.
TEST(PseudoconicsTest, ChainForwardsKeepTheirLongDoubleAccuracy) {
  const double weights[] = {0, 0.25, 0.5, 0.75, 1};
  for (const auto& latitudes : std::vector<std::vector<double>>{{29.5, 45.5, kPhi0Degrees}, {-20, -60, -30}})
    for (double w : weights) {
      SCOPED_TRACE(testing::Message() << "Albers-Bonne " << w << " " << latitudes[0] << " " << latitudes[2]);
      const auto p = Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", 1, w, latitudes));
      const auto& ab = As<AlbersBonne>(p);
      const double t = ab.T();
      const auto& bonne = As<BonneEquatorial>(ab.BonneLink());
      ExpectWithinLongDouble(
          [&](const SphericalCycle& s) { return (*p)(s); },
          [&](const SphericalCycle& s) {
            if (t == 0 && InStandardGeographicRange(s)) return (*ab.BonneLink())(s);
            if (t == 1 && InStandardGeographicRange(s)) return (*ab.AlbersLink())(s);
            return FormerAlbersBonne(ab, s);
          },
          [&](const SphericalCycle& s) {
            const LongPoint a = LongBonne(bonne, s.phi, s.lambda);
            const LongPoint q = LongBonneInverse(As<BonneEquatorial>(ab.IntermediateLink()), t * a.x, t * a.y);
            const LongPoint b = LongAlbers(As<AlbersEquatorial>(ab.AlbersLink()).Cone(), sinl(q.x), q.y);
            return LongPoint{b.x / t, b.y / t};
          },
          t == 0 || t == 1 ? 0 : 32);
    }
  for (const auto& [phi1, phi2] : std::vector<std::pair<double, double>>{{29.5, 45.5}, {-20, -60}})
    for (double w : weights) {
      SCOPED_TRACE(testing::Message() << "Albers-Lambert " << w << " " << phi1 << " " << phi2);
      const auto p = Direct<AlbersLambert>(BlendParameters(phi1, phi2, w));
      const auto& al = As<AlbersLambert>(p);
      const FormerAlbersLambert former(al);
      const double t = former.t, sinC = former.sinC, cosC = former.cosC;
      const auto lambert = [&](Long s, Long c, Long lambda) {
        const Long cl = cosl(lambda), k = sqrtl(2 / (1 + sinC * s + cosC * c * cl)) / t;
        return LongPoint{k * c * sinl(lambda), k * (cosC * s - sinC * c * cl)};
      };
      ExpectWithinLongDouble(
          [&](const SphericalCycle& s) { return (*p)(s); },
          [&](const SphericalCycle& s) {
            if ((t == 0 || t == 1) && InStandardGeographicRange(s)) return (*p)(s);
            return former(s);
          },
          [&](const SphericalCycle& s) {
            const conics::AlbersCone& a = As<AlbersEquatorial>(al.Start()).Cone();
            const conics::AlbersCone& b = As<AlbersEquatorial>(al.Intermediate()).Cone();
            const LongPoint x = LongAlbers(a, sinl(s.phi), s.lambda);
            const Long X = t * x.x, dy = b.rho0 - t * x.y;
            const Long u = LongUnit((b.c - Long(b.n) * b.n * (X * X + dy * dy)) * b.nInv * 0.5L);
            const Long lambda = LongLongitude((b.n > 0 ? atan2l(X, dy) : atan2l(-X, -dy)) * b.nInv);
            const Long phi = asinl(u);
            return lambert(sinl(phi), cosl(phi), lambda);
          },
          t == 0 || t == 1 ? 0 : 128);
    }
}

// The Bonne start's chain start finds B's inverse inline and hands the cosine of its latitude to
// the forward that follows it: the start against the former link calls, and that forward against
// the same forward after another start, bit for bit. Images of the grid, the poles and the
// bounding meridians, and points off the map; a Werner link and a southern cone among the sets.
TEST(PseudoconicsTest, AlbersBonneStartKeepsTheLinksBits) {
  for (const auto& [w, latitudes] : std::vector<std::pair<double, std::vector<double>>>{
           {0.5, {29.5, 45.5, 37.07}}, {0.1, {20, 60, 30}}, {0.9, {-20, -60, -30}}, {0.3, {-10, 50, -5}},
           {0.6, {10, 50, 90}}}) {
    SCOPED_TRACE(testing::Message() << w << " " << latitudes[2]);
    const auto p = Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", 1, w, latitudes));
    const auto& ab = As<AlbersBonne>(p);
    const double t = ab.T(), tInv = 1 / t;
    const auto former = [&](const Vector2& v) {
      const SphericalCycle q = (*ab.AlbersLink())(Vector2(v.x * t, v.y * t));
      if (std::isnan(q.phi) || std::isnan(q.lambda) || !InStandardGeographicRange(q)) return SphericalCycle();
      const Vector2 b = (*ab.IntermediateLink())(q);
      return (*ab.BonneLink())(Vector2(b.x * tInv, b.y * tInv));
    };
    const Vector2 elsewhere = (*p)(SphericalCycle(10 * kDeg, 10 * kDeg));
    std::vector<Vector2> targets;
    for (int i = -180; i <= 180; ++i)
      for (int j = -360; j <= 360; j += 3) {
        targets.push_back((*p)(SphericalCycle(i * 0.5 * kDeg, j * 0.5 * kDeg)));
        targets.emplace_back(i * 0.02, j * 0.01);
      }
    for (int j = -360; j <= 360; ++j)
      for (double phi : {-kHalfPi, kHalfPi}) targets.push_back((*p)(SphericalCycle(phi, j * 0.5 * kDeg)));
    for (int i = -180; i <= 180; ++i)
      for (double lambda : {-vrm::pi, vrm::pi}) targets.push_back((*p)(SphericalCycle(i * 0.5 * kDeg, lambda)));
    int misses = 0;
    for (const Vector2& v : targets) {
      const SphericalCycle now = ab.InverseStart(v), was = former(v);
      const Vector2 after = (*p)(now);
      ab.InverseStart(elsewhere);
      const Vector2 again = (*p)(now);
      if (SameBits(now.phi, was.phi) && SameBits(now.lambda, was.lambda) && SameBits(after.x, again.x) &&
          SameBits(after.y, again.y))
        continue;
      if (++misses <= 5)
        ADD_FAILURE() << Number(v.x) << " " << Number(v.y) << ": " << Number(now.phi) << " " << Number(now.lambda)
                      << " was " << Number(was.phi) << " " << Number(was.lambda) << "; forward " << Number(after.x)
                      << " " << Number(after.y) << " and " << Number(again.x) << " " << Number(again.y);
    }
    EXPECT_EQ(misses, 0);
  }
}

// The rectangular polyconic takes the latitude's sine and the arctangent inline, and the arc point
// chooses its form without a branch: the former calls are the oracle, bit for bit.
TEST(PseudoconicsTest, RectangularPolyconicKeepsItsBits) {
  for (const auto& [phi0, phi1] : std::vector<std::pair<double, double>>{{0, 45}, {30, -45}, {-20, 0}, {10, 89.5}}) {
    SCOPED_TRACE(testing::Message() << phi0 << " " << phi1);
    const auto p = Direct<RectangularPolyconicEquatorial>(Latitudes({phi0, phi1}));
    const double y0 = phi0 * kDeg, s1 = vrm::Sin(vrm::Radians(std::fabs(phi1) * kDeg)), s1Inv = 1 / s1;
    ExpectFormerForward([&](const SphericalCycle& s) { return (*p)(s); },
                        [&](const SphericalCycle& s) {
                          const double a =
                              s1 == 0 ? s.lambda / 2 : vrm::Tan(vrm::Radians(s1 * s.lambda / 2)) * s1Inv;
                          if (s.phi == 0) return Vector2(2 * a, -y0);
                          return FormerArcPoint(pseudoconics::PolyconicCot(s.phi),
                                                2 * vrm::Atan(a * vrm::Sin(vrm::Radians(s.phi))), s.phi - y0);
                        },
                        true);
  }
}

// The polyconics take sin, cos and cot of the latitude from one SinCos.
TEST(PseudoconicsTest, PolyconicTrigKeepsTheForwards) {
  for (double phi0 : {0.0, 30.0, -45.0}) {
    SCOPED_TRACE(phi0);
    const auto sphere = Direct<PolyconicEquatorial>(Latitudes({phi0}));
    const double y0 = -(*sphere)(SphericalCycle(0, 0)).y;
    ExpectFormerForward([&](const SphericalCycle& s) { return (*sphere)(s); },
                        [&](const SphericalCycle& s) {
                          if (s.phi == 0) return Vector2(s.lambda, -y0);
                          return FormerArcPoint(pseudoconics::PolyconicCot(s.phi),
                                                s.lambda * vrm::Sin(vrm::Radians(s.phi)), s.phi - y0);
                        });
    const auto ellipsoid = Direct<EllipsoidalPolyconicEquatorial>(Latitudes({phi0}), kWGS84);
    const auto& e = As<EllipsoidalPolyconicEquatorial>(ellipsoid);
    const RectifyingLatitude arc(kWGS84->Eccentricity());
    ExpectFormerForward([&](const SphericalCycle& s) { return (*ellipsoid)(s); },
                        [&](const SphericalCycle& s) {
                          if (s.phi == 0) return Vector2(s.lambda, -e.M0());
                          const double n = e.calcn(vrm::Latitude(s.phi)) * pseudoconics::PolyconicCot(s.phi);
                          return FormerArcPoint(n, s.lambda * vrm::Sin(vrm::Radians(s.phi)),
                                                arc.M(vrm::Radians(s.phi)) - e.M0());
                        });
  }
}

// The conic Bonne, the equal-area pseudoconic's closed form and the Lambert-start blend take their
// trig inline (one angle, or two paired): the former out-of-line calls are the oracle, bit for bit.
TEST(PseudoconicsTest, InlineTrigKeepsTheForwardsBits) {
  // Origin and standard parallel: the Werner pole, both signs, and near the series' limit.
  for (const auto& [phi0, phi1] : std::vector<std::pair<double, double>>{
           {45, 45}, {0, -30}, {90, 90}, {-60, -75}, {10, 0.6}, {0, 89.9}}) {
    SCOPED_TRACE(testing::Message() << "Bonne " << phi0 << " " << phi1);
    const auto p = Direct<BonneEquatorial>(Latitudes({phi0, phi1}));
    const auto& b = As<BonneEquatorial>(p);
    ASSERT_TRUE(b.IsConic() && !b.UsesSeries());
    ExpectFormerForward([&](const SphericalCycle& s) { return (*p)(s); },
                        [&](const SphericalCycle& s) { return FormerBonne(b, s); }, true);
    // The inverse, on the forward's images and points off the map.
    int misses = 0;
    for (int i = -180; i <= 180; ++i)
      for (int j = -360; j <= 360; j += 3) {
        for (const Vector2& v : {(*p)(SphericalCycle(i * 0.5 * kDeg, j * 0.5 * kDeg)), Vector2(i * 0.02, j * 0.01)}) {
          const SphericalCycle now = (*p)(v);
          const double e = b.Rho0() - (v.y + b.Y0()), rho = (b.Sin1() < 0 ? -1 : 1) * std::sqrt(v.x * v.x + e * e);
          const double phi = b.K() - rho, t = b.Phi1() < 0 ? -1 : 1;
          SphericalCycle was(NAN, NAN);
          if (std::fabs(std::fabs(phi) - kHalfPi) <= 1e-9) {
            was = SphericalCycle(std::clamp(phi, -kHalfPi, kHalfPi), 0);
          } else if (std::fabs(phi) <= kHalfPi + 1e-9) {
            const double lambda =
                InverseLongitude(rho * vrm::Atan2(t * v.x, t * e) / vrm::Cos(vrm::Radians(phi)));
            if (!std::isnan(lambda)) was = SphericalCycle(phi, lambda);
          }
          if (SameBits(now.phi, was.phi) && SameBits(now.lambda, was.lambda)) continue;
          if (++misses <= 5)
            ADD_FAILURE() << Number(v.x) << " " << Number(v.y) << ": " << Number(now.phi) << " "
                          << Number(now.lambda) << " was " << Number(was.phi) << " " << Number(was.lambda);
        }
      }
    EXPECT_EQ(misses, 0);
  }
  struct Pseudoconic {
    double phi0, phi1, phi2, phi3, w;
  };
  for (const Pseudoconic& c : {Pseudoconic{0, 29.5, 45.5, kPhi0Degrees, 0.5}, Pseudoconic{20, -10, 70, 60, 0.2},
                               Pseudoconic{-30, -40, -20, -50, 0.9}, Pseudoconic{0, 60, 80, 89, 0.999}}) {
    SCOPED_TRACE(testing::Message() << "pseudoconic " << c.phi1 << " " << c.phi2 << " " << c.w);
    const auto p = Make("equal-area pseudoconic", PseudoconicParameters(c.phi0, c.phi1, c.phi2, c.phi3, c.w));
    ASSERT_EQ(As<PseudoconicEAEquatorial>(p).Radii().size(), 721u);
    const double s1 = vrm::Sin(vrm::Radians(c.phi1 * kDeg)), s2 = vrm::Sin(vrm::Radians(c.phi2 * kDeg));
    const double phi3 = c.phi3 * kDeg, k = 1 / vrm::Tan(vrm::Radians(phi3)) + phi3, w = c.w, t = 1 - w;
    const double r = s1 + s2, scale = 2 * t / r, wk = w * k, s1s2 = s1 * s2 + 1;
    const auto closed = [&](double phi, double lambda) {
      double s, cs, st, ct;
      vrm::SinCos(vrm::Radians(phi), &s, &cs);
      const double d = std::sqrt(s1s2 - s * r), rho = scale * d + wk - w * phi;
      vrm::SinCos(vrm::Radians(lambda * cs * d / ((t * cs + w * d) * rho)), &st, &ct);
      return Vector2(rho * st, -rho * ct);
    };
    const double yOff = -closed(c.phi0 * kDeg, 0).y;
    ExpectFormerForward([&](const SphericalCycle& s) { return (*p)(s); },
                        [&](const SphericalCycle& s) {
                          if (!InStandardGeographicRange(s)) return Vector2(NAN, NAN);
                          const Vector2 v = closed(s.phi, s.lambda);
                          return Vector2(v.x, v.y + yOff);
                        },
                        true);
  }
  for (const auto& [w, phi1, phi2] : kAlbersLambertSets) {
    SCOPED_TRACE(testing::Message() << "Lambert-Albers " << w << " " << phi1 << " " << phi2);
    const auto p = Direct<LambertAlbers>(BlendParameters(phi1, phi2, w));
    const auto& la = As<LambertAlbers>(p);
    const double t = la.T(), tInv = 1 / t, u = 1 - t;
    const double s1 = vrm::Sin(vrm::Radians(phi1 * kDeg)), s2 = vrm::Sin(vrm::Radians(phi2 * kDeg));
    double sin0, cos0;
    vrm::SinCos(vrm::Radians(la.Phi0()), &sin0, &cos0);
    const double s1pp = s1 + u * (sin0 - s1), c1Squared = 1 - s1pp * s1pp, s2pp = s2 + u * (sin0 - s2);
    const double n = (s2pp + s1pp) * 0.5, nInv = 1 / n, rho0 = std::sqrt(2 * n * (s1pp - sin0) + c1Squared) * nInv;
    ExpectFormerForward([&](const SphericalCycle& q) { return (*p)(q); },
                        [&](const SphericalCycle& q) {
                          if (!InStandardGeographicRange(q)) return Vector2(NAN, NAN);
                          double s, c, sl, cl;
                          vrm::SinCos(vrm::Radians(q.phi), &s, &c);
                          vrm::SinCos(vrm::Radians(q.lambda), &sl, &cl);
                          const double k = t * std::sqrt(2 / (1 + sin0 * s + cos0 * c * cl));
                          const double X = k * c * sl, Y = k * (cos0 * s - sin0 * c * cl);
                          const double rho = std::sqrt(X * X + Y * Y);
                          double phi = la.Phi0(), lambda = 0;
                          if (rho != 0) {
                            double sc, cc;
                            vrm::SinCos(vrm::Radians(2 * vrm::Asin(0.5 * rho)), &sc, &cc);
                            phi = vrm::Asin(cc * sin0 + sc * Y * cos0 / rho);
                            lambda = vrm::Atan2(X * sc, rho * cos0 * cc - Y * sin0 * sc);
                          }
                          const double rr = std::sqrt(2 * n * (s1pp - vrm::Sin(vrm::Radians(phi))) + c1Squared) * nInv;
                          double st, ct;
                          vrm::SinCos(vrm::Radians(lambda * n), &st, &ct);
                          return Vector2(rr * st * tInv, (rho0 - rr * ct) * tInv);
                        },
                        true);
  }
}

// The inverse's start finds the quarter degree of a radius through buckets of the radius: the
// index std::upper_bound finds, at every tabled radius, one ulp either side and beyond both ends.
TEST(PseudoconicsTest, PseudoconicRadiusBucketsFindTheBinarySearchIndex) {
  struct Case {
    double phi0, phi1, phi2, phi3, w;
  } cases[] = {{0, 29.5, 45.5, kPhi0Degrees, 0.5}, {20, -10, 70, 60, 0.2}, {-30, -40, -20, -50, 0.9},
               {0, 60, 80, 89, 0.999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phi1 << " " << c.phi2 << " " << c.w);
    const auto p = Make("equal-area pseudoconic", PseudoconicParameters(c.phi0, c.phi1, c.phi2, c.phi3, c.w));
    const auto& ea = As<PseudoconicEAEquatorial>(p);
    const std::vector<double>& radii = ea.Radii();
    ASSERT_EQ(radii.size(), 721u);
    std::vector<double> rs = {radii[0] + 1, radii[720] - 1, INFINITY, -INFINITY};
    for (double r : radii)
      for (double d : {-1.0, 0.0, 1.0}) rs.push_back(d == 0 ? r : std::nextafter(r, d * INFINITY));
    for (int k = 0; k <= 5000; ++k) rs.push_back(radii[720] + (radii[0] - radii[720]) * k / 5000);
    for (double r : rs)
      EXPECT_EQ(ea.RadiusIndex(r), std::upper_bound(radii.begin(), radii.end(), r, std::greater<double>()) - radii.begin())
          << Number(r);
  }
}

// The meridian arc from the sine and cosine the ellipsoidal polyconic already has: bit for bit
// RectifyingLatitude::M, for the series' ellipsoids, a sphere and one too flat
// for the series, on a dense grid of latitudes, the edges and beyond the poles.
TEST(PseudoconicsTest, ArcFromTheLatitudesSinCosIsTheArc) {
  const Moduli moduli[] = {kWGS84->Eccentricity(), Datum(Ellipsoid(7008u)).Eccentricity(), Moduli(0, 1),
                           Moduli(0.5, std::sqrt(0.75))};
  for (const Moduli& m : moduli) {
    SCOPED_TRACE(m.k);
    const RectifyingLatitude arc(m);
    std::vector<double> phis = {kHalfPi, -kHalfPi, std::nextafter(kHalfPi, 0.0), std::nextafter(kHalfPi, 2.0),
                                1e-300, -1e-300, 0.0, -0.0, 2.0, -3.0};
    for (int i = -90000; i <= 90000; ++i) phis.push_back(i * 1e-3 * kDeg);
    for (int i = 0; i < 10000; ++i) phis.push_back(std::sin(i * 1.7) * kHalfPi);
    int misses = 0;
    for (double phi : phis) {
      double s, c;
      vrm::SinCos(vrm::Radians(phi), &s, &c);
      const double a = arc.M(vrm::Radians(phi), s, c), b = arc.M(vrm::Radians(phi));
      if (std::bit_cast<int64_t>(a) != std::bit_cast<int64_t>(b) && ++misses <= 5)
        ADD_FAILURE() << Number(phi) << ": " << Number(a) << " against " << Number(b);
    }
    EXPECT_EQ(misses, 0);
  }
}

namespace {

// The polyconics' arc as the former inverse took it: M, M', C and C' of a latitude.
using PolyconicArc = std::function<void(double, double&, double&, double&, double&)>;

PolyconicArc FormerArc(const Moduli& moduli) {
  if (moduli.k == 0)
    return [](double phi, double& m, double& mPrime, double& c, double& cPrime) {
      m = phi;
      mPrime = 1;
      c = vrm::Tan(phi);
      cPrime = 1 + c * c;
    };
  const double e2 = moduli.k * moduli.k, kp2 = moduli.kp * moduli.kp;
  return [=, rectifying = RectifyingLatitude(moduli)](double phi, double& m, double& mPrime, double& c,
                                                      double& cPrime) {
    double sn, cs;
    vrm::SinCos(phi, &sn, &cs);
    const double w2 = kp2 + e2 * cs * cs, w = std::sqrt(w2), t = sn / cs;
    m = rectifying.M(vrm::Radians(phi));
    mPrime = kp2 / (w2 * w);
    c = t * w;
    cPrime = w / (cs * cs) - e2 * sn * sn / w;
  };
}

// The polyconics' former inverse: Newton's method in the latitude from A; NaN where the class hands
// the point to the numerical inverse.
SphericalCycle FormerPolyconicInverse(double x, double A, const PolyconicArc& arc) {
  if (std::isnan(x) || std::isnan(A)) return SphericalCycle();
  if (A == 0) return std::fabs(x) <= vrm::pi ? SphericalCycle(0, x) : SphericalCycle();
  constexpr double kInside = vrm::piHalf - 1e-9;
  double phi = std::clamp(A, -kInside, kInside), m, mPrime, c, cPrime;
  for (int step = 0;; ++step) {
    if (step == 40) return SphericalCycle();
    arc(phi, m, mPrime, c, cPrime);
    const double d = A - m, q = x * x + d * d;
    const double delta = (c * q - 2 * d) / (cPrime * q + 2 * mPrime * (1 - c * d));
    if (!std::isfinite(delta)) return SphericalCycle();
    const double next = phi - delta;
    phi = std::fabs(next) < vrm::piHalf ? next : (phi + std::copysign(vrm::piHalf, next)) / 2;
    if (std::fabs(delta) <= 1e-14 * std::max(1.0, std::fabs(phi))) break;
  }
  if (!(std::fabs(phi) < vrm::piHalf)) return SphericalCycle();
  arc(phi, m, mPrime, c, cPrime);
  const double s = vrm::Sin(phi);
  const double lambda = s == 0 ? x : vrm::Atan2(x * c, 1 - c * (A - m)) / s;
  if (!(std::fabs(lambda) <= vrm::pi * (1 + 8 * vrm::granularity))) return SphericalCycle();
  return SphericalCycle(phi, std::clamp(lambda, -vrm::pi, vrm::pi));
}

// The meridian arc in long double, in units of the semi-major axis: (1 - e^2) times the integral
// of (1 - e^2 sin^2 t)^-3/2, from the integrand's cosine series (its coefficients by the
// trapezoid rule, exact here for a periodic analytic integrand).
class LongArc {
 public:
  explicit LongArc(long double e2) : fE2(e2) {
    constexpr int kPoints = 64;
    for (int k = 0; k < kTerms; ++k) {
      long double sum = 0;
      for (int j = 0; j < kPoints; ++j) {
        const long double t = j * 3.14159265358979323846264338327950288L / kPoints, s = std::sin(t);
        sum += std::pow(1 - e2 * s * s, -1.5L) * std::cos(2 * k * t);
      }
      fA[k] = sum / kPoints * (k == 0 ? 1 : 2);
    }
  }
  long double M(long double phi) const {
    long double m = fA[0] * phi;
    for (int k = 1; k < kTerms; ++k) m += fA[k] * std::sin(2 * k * phi) / (2 * k);
    return (1 - fE2) * m;
  }
  long double MPrime(long double phi) const {
    const long double s = std::sin(phi);
    return (1 - fE2) * std::pow(1 - fE2 * s * s, -1.5L);
  }

 private:
  static constexpr int kTerms = 14;
  long double fE2;
  long double fA[kTerms];
};

// The longitude of the plane point (x, A - M0) on the parallel phi, in long double.
long double LongPolyconicLongitude(double x, double A, long double phi, const LongArc& arc, long double e2) {
  const long double s = std::sin(phi), c = std::tan(phi) * std::sqrt(1 - e2 * s * s);
  return std::atan2(x * c, 1 - c * (A - arc.M(phi))) / s;
}

long double LongPolyconicLatitude(double x, long double A, long double p, const LongArc& arc, long double e2) {
  for (int step = 0; step < 8; ++step) {
    const long double s = std::sin(p), w = std::sqrt(1 - e2 * s * s), cs = std::cos(p), c = std::tan(p) * w;
    const long double d = A - arc.M(p), cPrime = w / (cs * cs) - e2 * s * s / w, q = (long double)x * x + d * d;
    p -= (c * q - 2 * d) / (cPrime * q + 2 * arc.MPrime(p) * (1 - c * d));
  }
  return p;
}

// The root of the inverse's equation in long double for the double inputs x and A, by Newton's
// method from `phi`, and its longitude; with what rounding in double costs them before any step
// does: how far the root moves when A moves by one ulp (A - M rounds to that), and the longitude
// when A or the latitude moves by one ulp.
struct LongRoot {
  double phi, lambda, phiPerUlp, lambdaPerUlp;
};
LongRoot LongPolyconicRoot(double x, double A, double phi, const LongArc& arc, long double e2) {
  const long double p = LongPolyconicLatitude(x, A, phi, arc, e2);
  const long double lambda = LongPolyconicLongitude(x, A, p, arc, e2);
  const double ulp = std::nextafter(std::fabs(double(p)), INFINITY) - std::fabs(double(p));
  const double ulpA = std::nextafter(std::fabs(A), INFINITY) - std::fabs(A);
  const long double movedPhi = std::fabs(LongPolyconicLatitude(x, A + (long double)ulpA, p, arc, e2) - p);
  const long double moved = std::fabs(LongPolyconicLongitude(x, A, p + ulp, arc, e2) - lambda) +
                            std::fabs(LongPolyconicLongitude(x, A + ulpA, p, arc, e2) - lambda);
  return {double(p), double(lambda), double(movedPhi), double(moved)};
}


}  // namespace

// The polyconics' Newton steps start from roots interpolated on a grid, no longer from A: the
// former inverse (kept here) ends at a tolerance, so each answer must lie no farther from the long
// double root than the former one, plus 2 ulp and what rounding A - M alone moves the root by; the
// longitude, computed from the latitude by the same formula, plus 3 ulp (its Tan, Atan2, Sin and
// quotient round anew) and what one ulp of the latitude or of A moves it by. NaN (the numerical
// inverse's points) exactly where it had NaN. On the images of the half-degree grid, the edge rows,
// and plane points on and off the map.
TEST(PseudoconicsTest, PolyconicStartsKeepTheRoots) {
  struct Case {
    bool ellipsoid;
    double phi0;
  } cases[] = {{false, 0}, {false, 30}, {false, -45}, {true, 30}, {true, -45}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ellipsoid << " " << k.phi0);
    const std::shared_ptr<IProjection> p = k.ellipsoid
                                               ? Direct<EllipsoidalPolyconicEquatorial>(Latitudes({k.phi0}), kWGS84)
                                               : Direct<PolyconicEquatorial>(Latitudes({k.phi0}));
    const Moduli moduli = k.ellipsoid ? kWGS84->Eccentricity() : Moduli(0, 1);
    const long double e2 = (long double)moduli.k * moduli.k;
    const double m0 = k.ellipsoid ? As<EllipsoidalPolyconicEquatorial>(p).M0() : k.phi0 * kDeg;
    const auto newton = [&](const Vector2& v) {
      return k.ellipsoid ? As<EllipsoidalPolyconicEquatorial>(p).NewtonInverse(v)
                         : As<PolyconicEquatorial>(p).NewtonInverse(v);
    };
    const PolyconicArc former = FormerArc(moduli);
    // A - M rounds by one ulp of A; the ellipsoid's M lies within 2 ulp of the arc.
    const double arcUlps = k.ellipsoid ? 3 : 1;
    const LongArc arc(e2);
    for (double phi : {0.1, -0.7, 1.5}) {
      double m, mp, c, cp;
      former(phi, m, mp, c, cp);
      EXPECT_NEAR(double(arc.M(phi)), m, 4e-16);
    }
    std::vector<Vector2> targets = {Vector2(0, -m0), Vector2(1e-300, 1e-300), Vector2(4, 0), Vector2(0, 3),
                                    Vector2(-3.5, -2), Vector2(NAN, 0), Vector2(0, -1e-300)};
    for (int i = -180; i <= 180; ++i)
      for (int j = -360; j <= 360; j += 2) targets.push_back((*p)(SphericalCycle(i * 0.5 * kDeg, j * 0.5 * kDeg)));
    for (double phi : {-kHalfPi, std::nextafter(kHalfPi, 0.0), 1e-300, -1e-300, -0.0})
      for (int j = -360; j <= 360; ++j) targets.push_back((*p)(SphericalCycle(phi, j * 0.5 * kDeg)));
    for (double lambda : {-vrm::pi, vrm::pi, 1e-300, -0.0})
      for (int i = -180; i <= 180; ++i) targets.push_back((*p)(SphericalCycle(i * 0.5 * kDeg, lambda)));
    for (int i = -100; i <= 100; ++i)
      for (int j = -75; j <= 75; ++j) targets.push_back(Vector2(i * 0.04, j * 0.04));
    int misses = 0, compared = 0;
    for (const Vector2& v : targets) {
      const SphericalCycle was = FormerPolyconicInverse(v.x, v.y + m0, former), now = newton(v);
      bool ok = was.IsNan() == now.IsNan();
      if (ok && !was.IsNan() && !(now.phi == was.phi && now.lambda == was.lambda)) {
        const LongRoot root = LongPolyconicRoot(v.x, v.y + m0, was.phi, arc, e2);
        ok = std::fabs(now.phi - root.phi) <=
                 std::fabs(was.phi - root.phi) + 2 * UlpOf(root.phi) + arcUlps * root.phiPerUlp &&
             std::fabs(now.lambda - root.lambda) <=
                 std::fabs(was.lambda - root.lambda) + 3 * UlpOf(root.lambda) + root.lambdaPerUlp;
      }
      compared += !was.IsNan();
      if (ok) continue;
      if (++misses <= 5) {
        const LongRoot root = LongPolyconicRoot(v.x, v.y + m0, was.phi, arc, e2);
        ADD_FAILURE() << Number(v.x) << " " << Number(v.y) << ": " << Number(now.phi) << " " << Number(now.lambda)
                      << " was " << Number(was.phi) << " " << Number(was.lambda) << ", the root " << Number(root.phi)
                      << " " << Number(root.lambda);
      }
    }
    EXPECT_EQ(misses, 0);
    EXPECT_GT(compared, 60000);
  }
}

// The Bonne start's inverse start takes A'''s inverse inline and calls its Bonne links directly:
// the former start through the registered links, on the images of the half-degree grid and
// the edge rows, and on points off the map.
TEST(PseudoconicsTest, InlineChainStartKeepsTheLinksStart) {
  for (const auto& latitudes : std::vector<std::vector<double>>{{29.5, 45.5, 37.07}, {-20, -60, -30}, {-10, 50, -5}}) {
    SCOPED_TRACE(latitudes[2]);
    const auto p = Make("Albers-Bonne homotopy", Choosing("Albers-Bonne homotopy", 1, 0.4, latitudes));
    const auto& ab = As<AlbersBonne>(p);
    const double t = ab.T(), tInv = 1 / t;
    std::vector<Vector2> targets = {Vector2(0, 0), Vector2(1e-300, -1e-300), Vector2(9, 9), Vector2(-4, -7),
                                    Vector2(NAN, 0)};
    for (int i = -180; i <= 180; ++i)
      for (int j = -360; j <= 360; j += 2) targets.push_back((*p)(SphericalCycle(i * 0.5 * kDeg, j * 0.5 * kDeg)));
    for (double lambda : {-vrm::pi, vrm::pi, 1e-300})
      for (int i = -180; i <= 180; ++i) targets.push_back((*p)(SphericalCycle(i * 0.5 * kDeg, lambda)));
    int misses = 0;
    for (const Vector2& v : targets) {
      const SphericalCycle now = ab.InverseStart(v);
      SphericalCycle former;
      const SphericalCycle q = (*ab.AlbersLink())(Vector2(v.x * t, v.y * t));
      if (InStandardGeographicRange(q)) {
        const Vector2 b = FormerBonne(As<BonneEquatorial>(ab.IntermediateLink()), q);
        former = (*ab.BonneLink())(Vector2(b.x * tInv, b.y * tInv));
      }
      if (WithinUlp(now.phi, former.phi) && WithinUlp(now.lambda, former.lambda)) continue;
      if (++misses <= 5)
        ADD_FAILURE() << Number(v.x) << " " << Number(v.y) << ": " << Number(now.phi) << " " << Number(now.lambda)
                      << " was " << Number(former.phi) << " " << Number(former.lambda);
    }
    EXPECT_EQ(misses, 0);
  }
}

// The Albers-Lambert start takes B's forward and A's inverse inline: the former start through the
// registered links, on the images of the half-degree grid and the edge rows, and on points off the map.
TEST(PseudoconicsTest, InlineAlbersLambertStartKeepsTheLinksStart) {
  for (const auto& [w, phi1, phi2] : kAlbersLambertSets) {
    SCOPED_TRACE(testing::Message() << w << " " << phi1 << " " << phi2);
    const auto p = Direct<AlbersLambert>(BlendParameters(phi1, phi2, w));
    const auto& al = As<AlbersLambert>(p);
    const double t = al.T(), tInv = 1 / t;
    double sinC, cosC;
    vrm::SinCos(vrm::Radians(al.PhiC()), &sinC, &cosC);
    const auto former = [&](const Vector2& v) {
      const double X = t * v.x, Y = t * v.y, rho = std::sqrt(X * X + Y * Y);
      if (!(rho <= 2)) return SphericalCycle();
      double phi = al.PhiC(), lambda = 0;
      if (rho != 0) {
        const double h = 0.5 * rho, sc = 2 * h * std::sqrt(1 - h * h), cc = 1 - 2 * h * h;
        phi = vrm::Asin(cc * sinC + sc * Y * cosC / rho);
        lambda = vrm::Atan2(X * sc, rho * cosC * cc - Y * sinC * sc);
      }
      const Vector2 b = (*al.Intermediate())(SphericalCycle(phi, lambda, 0, 0));
      return (*al.Start())(Vector2(b.x * tInv, b.y * tInv));
    };
    std::vector<Vector2> targets = {Vector2(0, 0), Vector2(1e-300, -1e-300), Vector2(9, 9), Vector2(-4, -7),
                                    Vector2(NAN, 0), Vector2(2 * tInv, 0)};
    for (int i = -180; i <= 180; ++i)
      for (int j = -360; j <= 360; j += 2) targets.push_back((*p)(SphericalCycle(i * 0.5 * kDeg, j * 0.5 * kDeg)));
    for (double lambda : {-vrm::pi, vrm::pi, 1e-300, -0.0})
      for (int i = -180; i <= 180; ++i) targets.push_back((*p)(SphericalCycle(i * 0.5 * kDeg, lambda)));
    for (double phi : {-kHalfPi, kHalfPi, -1e-300})
      for (int j = -360; j <= 360; ++j) targets.push_back((*p)(SphericalCycle(phi, j * 0.5 * kDeg)));
    int misses = 0;
    for (const Vector2& v : targets) {
      const SphericalCycle now = al.InverseStart(v), was = former(v);
      if (WithinUlp(now.phi, was.phi) && WithinUlp(now.lambda, was.lambda)) continue;
      if (++misses <= 5)
        ADD_FAILURE() << Number(v.x) << " " << Number(v.y) << ": " << Number(now.phi) << " " << Number(now.lambda)
                      << " was " << Number(was.phi) << " " << Number(was.lambda);
    }
    EXPECT_EQ(misses, 0);
  }
}

namespace {

// The equal-area pseudoconic's closed-form constants as the class makes them, its radius in long
// double, and the root of radius(phi) = r.
struct LongPseudoconic {
  LongPseudoconic(double phi1, double phi2, double phi3, double weight) {
    const double s1 = vrm::Sin(vrm::Radians(phi1 * kDeg)), s2 = vrm::Sin(vrm::Radians(phi2 * kDeg));
    const double p3 = phi3 * kDeg, k = 1 / vrm::Tan(vrm::Radians(p3)) + p3;
    r = s1 + s2;
    s1s2Plus1 = s1 * s2 + 1;
    w = weight;
    t = 1 - weight;
    eaScale = 2 * t / r;
    wk = weight * k;
  }
  long double Radius(long double phi, long double& slope) const {
    const long double s = sinl(phi), c = cosl(phi), d = sqrtl(s1s2Plus1 - s * r);
    slope = -eaScale * r * c / (2 * d) - w;
    return eaScale * d + wk - w * phi;
  }
  long double Root(double radius, long double phi) const {
    for (int step = 0; step < 30; ++step) {
      long double slope;
      const long double next = phi - (Radius(phi, slope) - radius) / slope;
      if (!(std::fabs(next) <= 1.6L)) return NAN;
      phi = next;
    }
    return phi;
  }
  long double Longitude(long double phi, double angle, double radius) const {
    const long double c = cosl(phi), d = sqrtl(s1s2Plus1 - sinl(phi) * r);
    return angle * (t * c + w * d) * radius / (c * d);
  }
  double r, s1s2Plus1, w, t, eaScale, wk;
};

// The former start's Newton steps on the radius from phi, then the longitude from the angle of
// (x, y); NaN beyond the bounding meridians, with the slack of the poles' rounding when `slack`.
SphericalCycle FormerStartFrom(const PseudoconicEAEquatorial& ea, const LongPseudoconic& k, double phi, double r,
                               double x, double y, bool slack) {
  double slope;
  for (int step = 0; step < 50; ++step) {
    const double miss = ea.Radius(phi, slope) - r, next = std::clamp(phi - miss / slope, -kHalfPi, kHalfPi);
    if (!std::isfinite(next)) return SphericalCycle();
    const double moved = std::fabs(next - phi);
    phi = next;
    if (moved <= 1e-8) break;
  }
  double s, c;
  vrm::SinCos(vrm::Radians(phi), &s, &c);
  const double d = std::sqrt(k.s1s2Plus1 - s * k.r);
  const double lambda = vrm::Atan2(x, y) * (k.t * c + k.w * d) * r / (c * d);
  const double bound = slack ? vrm::pi * (1 + PseudoconicEAEquatorial::MeridianSlack(s / c)) : vrm::pi;
  if (c == 0 || !(std::fabs(lambda) <= bound)) return SphericalCycle();
  return SphericalCycle(phi, std::clamp(lambda, -vrm::pi, vrm::pi), 0, 0);
}

// The start as it was: the line between the quarter degree's ends, then Newton's steps.
SphericalCycle FormerPseudoconicStart(const PseudoconicEAEquatorial& ea, const LongPseudoconic& k, double yOff,
                                      const Vector2& v) {
  const std::vector<double>& radii = ea.Radii();
  const double y = v.y - yOff, sign = radii[360] < 0 ? -1 : 1;
  const double r = sign * std::sqrt(v.x * v.x + y * y);
  if (std::isnan(r)) return SphericalCycle();
  const long i = std::clamp<long>(ea.RadiusIndex(r), 1, 720);
  const double r0 = radii[i - 1], r1 = radii[i];
  const double phi = ((i - 361) + std::clamp((r0 - r) / (r0 - r1), 0.0, 1.0)) * 0.25 * kDeg;
  return FormerStartFrom(ea, k, phi, r, sign * v.x, -sign * y, false);
}

}  // namespace

// The inverse's start interpolates the latitude by the radius's slopes at the quarter degrees, so one
// Newton step settles it. The former answers are themselves Newton's to rounding: each new latitude
// lies no farther from the long-double root than the former start's, plus 2 ulp and the latitude
// that the radius's rounding moves (the radius is flat in double over a few ulps of latitude); the
// longitude likewise, plus 4 ulp (its formula's own rounding) and the effect of the latitudes'
// difference and that allowance. NaN falls where it did, but at the bounding meridians, where the
// start now takes back longitudes that rounding left beyond them. The start itself and the inverse,
// on the images of a half-degree grid and one between its nodes, the edge rows (the poles, where
// only the inverter's search answers) and points off the map.
TEST(PseudoconicsTest, PseudoconicHermiteStartKeepsTheRoots) {
  struct Case {
    double phi0, phi1, phi2, phi3, w;
  } cases[] = {{0, 29.5, 45.5, kPhi0Degrees, 0.5}, {20, -10, 70, 60, 0.2}, {-30, -40, -20, -50, 0.9},
               {0, 60, 80, 89, 0.999}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(testing::Message() << cs.phi1 << " " << cs.phi2 << " " << cs.phi3 << " " << cs.w);
    const auto p = Make("equal-area pseudoconic", PseudoconicParameters(cs.phi0, cs.phi1, cs.phi2, cs.phi3, cs.w));
    const auto& ea = As<PseudoconicEAEquatorial>(p);
    ASSERT_EQ(ea.Radii().size(), 721u);
    const LongPseudoconic k(cs.phi1, cs.phi2, cs.phi3, cs.w);
    double slope;
    const double yOff = ea.Radius(cs.phi0 * kDeg, slope), sign = ea.Radii()[360] < 0 ? -1 : 1;
    std::vector<Vector2> targets = {Vector2(0, 0), Vector2(1e-300, -1e-300), Vector2(9, 9), Vector2(-4, -7),
                                    Vector2(NAN, 0)};
    // The half-degree grid's latitudes are nodes of the start's table; the shifted grid lies between.
    for (double shift : {0.0, 0.137})
      for (int i = -180; i <= 180; ++i)
        for (int j = -360; j <= 360; j += 2)
          targets.push_back((*p)(SphericalCycle(std::min(90.0, i * 0.5 + shift) * kDeg, j * 0.5 * kDeg)));
    for (double lambda : {-vrm::pi, vrm::pi, 1e-300, -0.0})
      for (int i = -180; i <= 180; ++i) targets.push_back((*p)(SphericalCycle((i * 0.5 + 0.137) * kDeg, lambda)));
    for (double phi : {-kHalfPi, kHalfPi, -1e-300, std::nextafter(kHalfPi, 0.0)})
      for (int j = -360; j <= 360; ++j) targets.push_back((*p)(SphericalCycle(phi, j * 0.5 * kDeg)));
    int misses = 0;
    for (const Vector2& v : targets) {
      const SphericalCycle was = FormerPseudoconicStart(ea, k, yOff, v);
      const SphericalCycle start = ea.InverseStart(v);
      for (const SphericalCycle& now : {start, (*p)(v)}) {
        const double y = v.y - yOff, r = sign * std::sqrt(v.x * v.x + y * y);
        const long double root = std::isnan(now.phi) ? NAN : k.Root(r, now.phi);
        long double rootSlope = NAN;
        k.Radius(root, rootSlope);
        // The radius's rounding: four operations, by its largest term.
        const long double d = sqrtl(k.s1s2Plus1 - sinl(root) * k.r);
        const double terms = std::max({std::fabs(r), std::fabs(k.wk), double(std::fabs(k.eaScale * d)),
                                       double(std::fabs(k.w * root))});
        const double rounding = 4 * UlpOf(terms) / double(std::fabs(rootSlope));
        bool ok;
        if (std::isnan(was.phi)) {
          // Where the former start had none, the inverter's own search answered, and still does;
          // at the bounding meridians, where the former start's rounding left them, the start now
          // takes them.
          ok = std::isnan(start.phi) ||
               (vrm::pi - std::fabs(start.lambda) <=
                    vrm::pi * PseudoconicEAEquatorial::MeridianSlack(double(tanl(root))) &&
                                         std::fabs(start.phi - root) <= 2 * UlpOf(root) + rounding);
        } else if (std::isnan(now.phi)) {
          ok = false;
        } else {
          const double angle = vrm::Atan2(sign * v.x, -sign * y);
          // On the map, within its bounding meridians.
          const long double lambda = std::clamp<long double>(k.Longitude(root, angle, r), -vrm::pi, vrm::pi);
          const long double effect =
              std::fabs(k.Longitude(root + 1e-9L, angle, r) - k.Longitude(root - 1e-9L, angle, r)) / 2e-9L;
          const long double moved = effect * (std::fabs(now.phi - was.phi) + 2 * UlpOf(root) + rounding);
          ok = std::fabs(now.phi - root) <= std::fabs(was.phi - root) + 2 * UlpOf(root) + rounding &&
               std::fabs(now.lambda - lambda) <= std::fabs(was.lambda - lambda) + 4 * UlpOf(was.lambda) + moved;
        }
        if (ok) continue;
        if (++misses <= 5) {
          ADD_FAILURE() << Number(v.x) << " " << Number(v.y) << ": " << Number(now.phi) << " " << Number(now.lambda)
                        << " was " << Number(was.phi) << " " << Number(was.lambda) << ", root " << Number(double(root));
        }
      }
    }
    EXPECT_EQ(misses, 0);
  }
}

// The start against the former one (its own Atan2 and a full SinCos, the Hermite slopes from
// Radius): the same latitude bit for bit, the longitude within 4e-15 (the last Newton step's sine
// and cosine are turned by its move, not taken again); and the forwards of that projection, of one
// with the same standard parallels and of one with others, at the start's answer against the same
// forwards after another start, bit for bit. Images of the half-degree grid, of the poles and the
// bounding meridians, and points off the map.
TEST(PseudoconicsTest, PseudoconicStartAndItsForwardKeepTheirBits) {
  const auto p = Make("equal-area pseudoconic", PseudoconicParameters(0, 29.5, 45.5, kPhi0Degrees, 0.5));
  const auto sameParallels = Make("equal-area pseudoconic", PseudoconicParameters(10, 29.5, 45.5, 60, 0.3));
  const auto others = Make("equal-area pseudoconic", PseudoconicParameters(-30, -40, -20, -50, 0.9));
  const auto& ea = As<PseudoconicEAEquatorial>(p);
  const std::vector<double>& radii = ea.Radii();
  ASSERT_EQ(radii.size(), 721u);
  double slope;
  const double yOff = ea.Radius(0, slope), sign = radii[360] < 0 ? -1 : 1;
  const LongPseudoconic k(29.5, 45.5, kPhi0Degrees, 0.5);
  std::vector<double> slopeInverses;
  for (int i = 0; i <= 720; ++i) {
    ea.Radius((i - 360) * 0.25 * kDeg, slope);
    slopeInverses.push_back(1 / slope);
  }
  const auto former = [&](const Vector2& v) {
    const double y = v.y - yOff, r = sign * std::sqrt(v.x * v.x + y * y);
    if (std::isnan(r)) return SphericalCycle();
    const long i = std::clamp<long>(ea.RadiusIndex(r), 1, 720);
    const double r0 = radii[i - 1], r1 = radii[i], u = std::clamp((r0 - r) / (r0 - r1), 0.0, 1.0);
    constexpr double kStep = 0.25 * kDeg;
    double phi = ((i - 361) + u) * kStep;
    if (u > 0 && u < 1 && i > 40 && i < 680) {
      const double m0 = (r1 - r0) * slopeInverses[i - 1], m1 = (r1 - r0) * slopeInverses[i];
      const double u2 = u * u, u3 = u2 * u;
      phi = (i - 361) * kStep + kStep * (3 * u2 - 2 * u3) + m0 * (u3 - 2 * u2 + u) + m1 * (u3 - u2);
    }
    return FormerStartFrom(ea, k, phi, r, sign * v.x, -sign * y, true);
  };
  const Vector2 elsewhere = (*p)(SphericalCycle(10 * kDeg, 10 * kDeg));
  std::vector<Vector2> targets = {Vector2(9, 9), Vector2(-4, -7), Vector2(NAN, 0), Vector2(0, yOff)};
  for (int i = -180; i <= 180; ++i)
    for (int j = -360; j <= 360; j += 3) targets.push_back((*p)(SphericalCycle(i * 0.5 * kDeg, j * 0.5 * kDeg)));
  for (int j = -360; j <= 360; ++j)
    for (double phi : {-kHalfPi, kHalfPi}) targets.push_back((*p)(SphericalCycle(phi, j * 0.5 * kDeg)));
  for (int i = -180; i <= 180; ++i)
    for (double lambda : {-vrm::pi, vrm::pi}) targets.push_back((*p)(SphericalCycle((i * 0.5 + 0.137) * kDeg, lambda)));
  int misses = 0;
  for (const Vector2& v : targets) {
    const SphericalCycle now = ea.InverseStart(v), was = former(v);
    bool same = SameBits(now.phi, was.phi) &&
                (SameBits(now.lambda, was.lambda) || std::fabs(now.lambda - was.lambda) <= 4e-15);
    for (const auto& q : {p, sameParallels, others}) {
      ea.InverseStart(v);
      const Vector2 after = (*q)(now);
      ea.InverseStart(elsewhere);
      const Vector2 again = (*q)(now);
      same = same && SameBits(after.x, again.x) && SameBits(after.y, again.y);
    }
    if (same) continue;
    if (++misses <= 5)
      ADD_FAILURE() << Number(v.x) << " " << Number(v.y) << ": " << Number(now.phi) << " " << Number(now.lambda)
                    << " was " << Number(was.phi) << " " << Number(was.lambda);
  }
  EXPECT_EQ(misses, 0);
}

// The blends' numerical inverses start from their closed-form chains, whose images meet the target
// to rounding nearly everywhere: little more than one forward evaluation, the check, for each
// inverse over the map (the density tree's starts take several), and the points come back.
TEST(PseudoconicsTest, BlendInversesTakeAboutOneForwardEach) {
  // Where the start's prediction misses, the search runs afresh, as a new inverter's would (the history
  // never decides whether a target inverts): the Lambert-first blend at 0.3 takes 1.36 a target.
  for (const auto& [name, pick, w, perTarget] : std::vector<std::tuple<const char*, int, double, double>>{
           {"Albers-Lambert homotopy", 0, 0.5, 1.25}, {"Albers-Lambert homotopy", 1, 0.3, 1.4},
           {"Albers-Bonne homotopy", 1, 0.5, 1.25}, {"Albers-Bonne homotopy", 0, 0.6, 1.25},
           {"equal-area pseudoconic", -1, 0, 1.25}}) {
    SCOPED_TRACE(testing::Message() << name << " " << pick << " " << w);
    const auto p =
        std::dynamic_pointer_cast<const Projection>(pick < 0 ? Make(name) : Make(name, Choosing(name, pick, w)));
    ASSERT_TRUE(p);
    auto tree = std::make_shared<projection_checks::SharedDensityTree>();
    tree->p = p;
    const TransformationInverter inverse(*p, tree, nullptr, p->NewInverseStart());
    uint64_t targets = 0;
    for (int lat = -85; lat <= 85; lat += 5)
      for (int lon = -175; lon <= 175; lon += 7) {
        const SphericalCycle s(lat * kDeg, lon * kDeg);
        const Vector2 v = (*p)(s);
        // The Albers start leaves parts of the globe off its map.
        if (v.IsNan()) continue;
        ++targets;
        const SphericalCycle back = inverse(v);
        EXPECT_NEAR(back.phi, s.phi, 1e-11) << lat << " " << lon;
        EXPECT_NEAR(back.lambda, s.lambda, 1e-11) << lat << " " << lon;
      }
    EXPECT_GT(targets, 1500u);
    EXPECT_LE(double(inverse.Evaluations()), double(targets) * perTarget) << targets;
  }
}

// The ellipsoidal polyconic's forward takes the latitude's trig without its fold, the meridian arc's series inline and its
// moduli's squares once, and its arc point inline: the former forward is the oracle, bit for bit, on a 0.01 degree grid of
// latitudes and the edge rows, for WGS 84, Clarke 1866 and the flattest of the series' ellipsoids.
TEST(PseudoconicsTest, EllipsoidalPolyconicKeepsItsBits) {
  const DistanceUnits metres;
  const std::shared_ptr<const Datum> datums[] = {
      kWGS84, std::make_shared<Datum>(Ellipsoid(7008u)),
      std::make_shared<Datum>(Ellipsoid(UTF8String("flat"), DistanceUnits(metres.Agent(), 1.0), UnitInterval(1.0 / 191), 0))};
  const double edges[] = {-kHalfPi, std::nextafter(-kHalfPi, 0.0), -1e-300, -0.0, 0.0, 1e-300,
                          std::nextafter(kHalfPi, 0.0), kHalfPi, vrm::Nan, 2.0, -2.0};
  const double meridians[] = {-vrm::pi, -3.0, -1.0, -1e-300, -0.0, 0.0, 1e-300, 0.7, 2.5, vrm::pi};
  std::vector<double> phis(std::begin(edges), std::end(edges));
  for (int i = -9000; i <= 9000; ++i) phis.push_back(i * 0.01 * kDeg);
  for (const auto& datum : datums)
    for (double phi0 : {0.0, 30.0, -60.0}) {
      SCOPED_TRACE(testing::Message() << datum->Eccentricity().k << " " << phi0);
      const auto p = Direct<EllipsoidalPolyconicEquatorial>(Latitudes({phi0}), datum);
      const auto& e = As<EllipsoidalPolyconicEquatorial>(p);
      const Moduli moduli = datum->Eccentricity();
      const RectifyingLatitude arc(moduli);
      const auto former = [&](const SphericalCycle& q) {
        if (q.phi == 0) return Vector2(q.lambda, -e.M0());
        if (!(std::fabs(q.phi) <= kHalfPi)) {
          const double n = e.calcn(vrm::Latitude(q.phi)) * pseudoconics::PolyconicCot(q.phi);
          return pseudoconics::ArcPoint(n, q.lambda * vrm::Sin(vrm::Radians(q.phi)), arc.M(vrm::Radians(q.phi)) - e.M0());
        }
        double s, c;
        vrm::SinCosInline(vrm::Radians(q.phi), &s, &c);
        const double m = arc.M(vrm::Radians(q.phi));
        const double edge = vrm::piHalf - std::fabs(q.phi);
        double cot = 0, cn = 0;
        if (edge != 0) {
          cot = edge < 0.05 ? 1 / vrm::Tan(vrm::Radians(q.phi)) : 1 / (s / c);
          cn = c;
        }
        const double n = 1 / std::sqrt(moduli.kp * moduli.kp + moduli.k * moduli.k * cn * cn) * cot;
        return pseudoconics::ArcPoint(n, q.lambda * s, m - e.M0());
      };
      int misses = 0;
      for (double phi : phis)
        for (double lambda : meridians) {
          const SphericalCycle q(phi, lambda);
          const Vector2 a = (*p)(q), b = former(q);
          if (SameBits(a.x, b.x) && SameBits(a.y, b.y)) continue;
          if (++misses <= 5)
            ADD_FAILURE() << Number(phi) << " " << Number(lambda) << ": " << Number(a.x) << " " << Number(a.y)
                          << " was " << Number(b.x) << " " << Number(b.y);
        }
      EXPECT_EQ(misses, 0);
    }
}
