#include "Pseudoconics.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "BoundingPlaneCurves.h"
#include "IPlanePath.h"
#include "MessageOf.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"

using projection_checks::AreaScale;
using projection_checks::As;
using projection_checks::At;
using projection_checks::NoLocationAt;
using projection_checks::ProjOperation;
using projection_checks::RoundTripGrid;

namespace {

const std::shared_ptr<const Datum> kSphere = std::make_shared<Datum>(DefaultSphericalDatum());
// WGS 84: e^2 = 0.0066943799901413165.
const std::shared_ptr<const Datum> kWGS84 = std::make_shared<Datum>(Ellipsoid(7030u));
constexpr double kDeg = 0.017453292519943295;
constexpr double kHalfPi = 1.5707963267948966;

const char* const kNames[] = {"Bottomley", "Werner",      "shield", "rectangular polyconic", "American polyconic",
                              "globe gores", "heart", "Bonne",  "amulet"};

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
    CompareWithProj(*Make("American polyconic", Latitudes({phi0})), "+proj=poly +R=1" + lat0, 1e-12);
    CompareWithProj(*Make("American polyconic", Latitudes({phi0}), 1),
                    "+proj=poly +a=1 +es=0.0066943799901413165" + lat0, 1e-11);
    for (double phi1 : {45.0, 10.0, 0.0})
      CompareWithProj(*Make("rectangular polyconic", Latitudes({phi0, phi1})),
                      "+proj=rpoly +R=1 +lat_ts=" + std::to_string(phi1) + lat0, 1e-12);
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
