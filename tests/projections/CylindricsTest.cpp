// Plate carrée in its three aspects.
#include <GeographicLib/CassiniSoldner.hpp>
#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Cylindrics.h"
#include "IPlanePath.h"
#include "MessageOf.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "ThreadStuff.h"

namespace {

const ProjectionCenter kCentre(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));

template <class T>
std::shared_ptr<T> Make(const Datum& datum, ProjectionTraitsSet traits = ProjectionTraitsSet()) {
  return std::make_shared<T>(std::make_shared<const Datum>(datum), kCentre, kCentre,
                             std::make_shared<const ProjectionParameterArray>(), traits);
}

double Mp84() { return RectifyingLatitude(DefaultEllipsoidalDatum().Eccentricity()).Mp(); }
double M84(double phi) { return RectifyingLatitude(DefaultEllipsoidalDatum().Eccentricity()).M(phi); }

void ExpectClosed(const PlanePathListPtr& bounds) {
  ASSERT_TRUE(bounds);
  for (const auto& path : *bounds) {
    ASSERT_TRUE(path->IsClosed());
    Vector2 first = (*path->begin())->F(UnitInterval(0)), last;
    for (const auto& curve : *path) last = curve->F(UnitInterval(1));
    EXPECT_NEAR(first.x, last.x, 1e-12);
    EXPECT_NEAR(first.y, last.y, 1e-12);
  }
}

// Rows of {x, y, phi, lambda}, exact; a NaN phi means no point.
template <class Rows>
void ExpectInverseRows(const IProjection& p, const Rows& rows) {
  for (const auto& r : rows) {
    const SphericalCycle s = p(Vector2(r.x, r.y));
    if (std::isnan(r.phi)) {
      EXPECT_TRUE(std::isnan(s.phi) && std::isnan(s.lambda)) << r.x << " " << r.y;
    } else {
      EXPECT_EQ(s.phi, r.phi) << r.x << " " << r.y;
      EXPECT_EQ(s.lambda, r.lambda) << r.x << " " << r.y;
    }
  }
}

}  // namespace

TEST(CylindricsTest, CycleShift) {
  const struct {
    double lambda;
    int32_t cycle;
    double x;
  } rows[] = {{-3.0, 1, -3.0 + vrm::twoPi}, {3.0, 1, 3.0 - vrm::twoPi}, {3.0, 2, 3.0 + vrm::twoPi},
              {0, 1, vrm::twoPi},           {1.5 * vrm::pi, 0, -vrm::piHalf}, {vrm::pi, 0, vrm::pi},
              {1.5 * vrm::pi, 1, -vrm::piHalf + vrm::twoPi}};
  for (const auto& r : rows) EXPECT_NEAR(CycleShiftedLongitude(r.lambda, r.cycle), r.x, 1e-15) << r.lambda;
}

TEST(CylindricsTest, SphericalPlateCarree) {
  const auto p = Make<PlateCarreeEquatorial>(DefaultSphericalDatum());
  const Vector2 v = (*p)(SphericalCycle(0.5, 1.0));
  EXPECT_EQ(v.x, 1.0);
  EXPECT_EQ(v.y, 0.5);
  const struct {
    double x, y, phi, lambda;  // NaN phi: no point
  } rows[] = {{0, vrm::piHalf + 5e-13, vrm::piHalf, 0},      {0, vrm::piHalf + 2e-12, vrm::Nan, vrm::Nan},
              {vrm::pi + 5e-13, 0, 0, vrm::pi},             {-vrm::pi - 5e-13, -0.2, -0.2, -vrm::pi},
              {vrm::pi + 2e-12, 0, vrm::Nan, vrm::Nan},     {vrm::Nan, 0, vrm::Nan, vrm::Nan},
              {0.3, -vrm::piHalf - 5e-13, -vrm::piHalf, 0.3}};
  ExpectInverseRows(*p, rows);
  double partials[4];
  ASSERT_TRUE(p->GetAnalyzer()->Partials(SphericalCycle(0.4, 0.2), partials));
  EXPECT_EQ(partials[0], 0);
  EXPECT_EQ(partials[1], 1);
  EXPECT_EQ(partials[2], 1);
  EXPECT_EQ(partials[3], 0);
  ExpectClosed(p->GetBounds());
}

TEST(CylindricsTest, EllipsoidalPlateCarree) {
  const auto p = Make<PlateCarreeEllipsoidalEquatorial>(DefaultEllipsoidalDatum());
  const GeographicLib::Ellipsoid ref(1, 1 / 298.257223563);
  for (double deg = -90; deg <= 90; deg += 7.5) {
    const Vector2 v = (*p)(SphericalCycle(deg * vrm::toRadians, 0.25));
    EXPECT_NEAR(v.y, ref.MeridianDistance(deg), 1e-13) << deg;
    EXPECT_EQ(v.x, 0.25);
    const SphericalCycle s = (*p)(v);
    EXPECT_NEAR(s.phi, deg * vrm::toRadians, 1e-14);
  }
  const double mp = Mp84();
  EXPECT_TRUE(std::isnan((*p)(Vector2(vrm::pi, 0)).phi));
  EXPECT_EQ((*p)(Vector2(-vrm::pi, 0)).lambda, -vrm::pi);
  EXPECT_NEAR((*p)(Vector2(0, mp)).phi, vrm::piHalf, 1e-15);
  EXPECT_TRUE(std::isnan((*p)(Vector2(0, std::nextafter(mp, 2.0))).lambda));
  // dy/dphi = k'^2 / (1 - e^2 sin^2)^(3/2), the derivative of the meridian arc.
  double partials[4];
  ASSERT_TRUE(p->GetAnalyzer()->Partials(SphericalCycle(0.7, 0.1), partials));
  const double h = 1e-6;
  EXPECT_NEAR(partials[2], (M84(0.7 + h) - M84(0.7 - h)) / (2 * h), 1e-8);
  EXPECT_EQ(partials[1], 1);
  ExpectClosed(p->GetBounds());
}

TEST(CylindricsTest, CassiniEdgeCases) {
  const auto p = Make<PlateCarreeCassini>(DefaultEllipsoidalDatum());
  const double mp = Mp84(), nan = vrm::Nan;
  const struct {
    double phi, lambda, x, y, tol;
  } rows[] = {
      {0, 1.0, 0, 1.0, 1e-15},
      {0, 2.0, nan, nan, 0},
      {0, -2.0, 2 * mp, -(vrm::pi - 2.0), 1e-15},
      {0.3, vrm::piHalf, -mp, mp - M84(0.3), 1e-15},
      {-0.3, vrm::piHalf, mp, mp - M84(0.3), 1e-15},
      {0.3, -vrm::piHalf, -mp, -(mp - M84(0.3)), 1e-15},
      {vrm::piHalf, vrm::piHalf, -mp, 0, 1e-15},
      {1.7, 0, nan, nan, 0},
      {0, 3.2, nan, nan, 0},
  };
  for (const auto& r : rows) {
    const Vector2 v = (*p)(SphericalCycle(r.phi, r.lambda));
    if (std::isnan(r.x)) {
      EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y)) << r.phi << " " << r.lambda;
    } else {
      EXPECT_NEAR(v.x, r.x, r.tol) << r.phi << " " << r.lambda;
      EXPECT_NEAR(v.y, r.y, r.tol) << r.phi << " " << r.lambda;
    }
  }
  EXPECT_TRUE(std::isnan((*p)(SphericalCycle(0.2, 0.3, vrm::Nan)).x));
  // The domain agrees with the forward on the eastern far-side equator.
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, 2.0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(0, -2.0)));

  // Inverse limits.
  EXPECT_TRUE(std::isnan((*p)(Vector2(2 * mp, 0)).phi));
  EXPECT_TRUE(std::isnan((*p)(Vector2(-2 * mp, 0)).lambda));
  const Datum wgs = DefaultEllipsoidalDatum();
  const double x = -0.5, phi1 = RectifyingLatitude(wgs.Eccentricity()).From(0.5 * vrm::piHalf / mp);
  const double r = CassiniQuarterLength(phi1, wgs.ESquared(), wgs.Eccentricity().kp);
  EXPECT_TRUE(std::isnan((*p)(Vector2(x, std::nextafter(r, 3.0) + 1e-12)).phi));
  const SphericalCycle onEquator = (*p)(Vector2(x, r));
  EXPECT_EQ(onEquator.phi, 0);
  EXPECT_GT(onEquator.lambda, 1.0);

}

TEST(CylindricsTest, CassiniNearEquatorAndRoundTrips) {
  const auto p = Make<PlateCarreeCassini>(DefaultEllipsoidalDatum());
  const double mp = Mp84();
  // The interpolation below 1e-6 meets the root search above it.
  const Vector2 a = (*p)(SphericalCycle(1e-6, 0.8)), b = (*p)(SphericalCycle(std::nextafter(1e-6, 1.0), 0.8));
  EXPECT_NEAR(a.x, b.x, 1e-11);
  EXPECT_NEAR(a.y, b.y, 1e-11);

  // Round trips, near and far side.
  for (const Spherical& s : {Spherical(0.6, 0.4), Spherical(0.6, 2.5), Spherical(-0.6, -2.5), Spherical(-0.2, 1.2),
                            Spherical(3e-6, 0.9), Spherical(-1e-6, -1.4), Spherical(1.5, 0.01), Spherical(0.4, 0)}) {
    const Vector2 v = (*p)(SphericalCycle(s));
    if (std::fabs(s.lambda) > vrm::piHalf) {
      EXPECT_GT(std::fabs(v.x), mp);
    }
    const SphericalCycle back = (*p)(v);
    EXPECT_NEAR(back.phi, s.phi, 1e-11) << s.phi << " " << s.lambda;
    EXPECT_NEAR(back.lambda, s.lambda, 1e-11) << s.phi << " " << s.lambda;
  }
}


TEST(CylindricsTest, CassiniMatchesGeographicLib) {
  const auto p = Make<PlateCarreeCassini>(DefaultEllipsoidalDatum());
  const GeographicLib::CassiniSoldner ref(0, 0, GeographicLib::Geodesic(1, 1 / 298.257223563));
  // Whole degrees, and latitudes on both sides of the 1e-6 rad switch to interpolation.
  std::vector<double> lats;
  for (double lat = -85; lat <= 85; lat += 17) lats.push_back(lat);
  for (double rad : {-5e-6, -1e-6, 5e-7, 1.5e-6, 3e-5}) lats.push_back(rad / vrm::toRadians);
  for (double lat : lats) {
    for (double lon = -175; lon <= 175; lon += 25) {
      if (lat == 0 && std::fabs(lon) > 90) continue;  // the far-side equator is the seam x = +-2 Mp
      double east, north;
      ref.Forward(lat, lon, east, north);
      const Vector2 v = (*p)(SphericalCycle(lat * vrm::toRadians, lon * vrm::toRadians));
      EXPECT_NEAR(v.x, -north, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(v.y, east, 1e-9) << lat << " " << lon;
      const SphericalCycle back = (*p)(v);
      EXPECT_NEAR(back.phi, lat * vrm::toRadians, 1e-10) << lat << " " << lon;
      EXPECT_NEAR(back.lambda, lon * vrm::toRadians, 1e-10) << lat << " " << lon;
    }
  }
}

TEST(CylindricsTest, CassiniOutline) {
  const Datum ellipsoid = DefaultEllipsoidalDatum();
  const Moduli m = ellipsoid.Eccentricity();
  const RectifyingLatitude rect(m);
  const double mp = rect.Mp(), r0 = CassiniQuarterLength(0, ellipsoid.ESquared(), m.kp);
  EXPECT_NEAR(r0, vrm::piHalf * m.kp, 1e-15);
  const CassiniBound upper(1, ellipsoid.ESquared(), m.kp, rect), lower(-1, ellipsoid.ESquared(), m.kp, rect);
  const Vector2 expected[5] = {Vector2(-2 * mp, r0), Vector2(-mp, mp), Vector2(0, r0), Vector2(mp, mp),
                               Vector2(2 * mp, r0)};
  for (int i = 0; i < 5; ++i) {
    const Vector2 u = upper(UnitInterval(0.25 * i)), l = lower(UnitInterval(1 - 0.25 * i));
    EXPECT_NEAR(u.x, expected[i].x, 1e-14) << i;
    EXPECT_NEAR(u.y, expected[i].y, 1e-14) << i;
    EXPECT_NEAR(l.x, expected[i].x, 1e-14) << i;
    EXPECT_NEAR(l.y, -expected[i].y, 1e-14) << i;
  }

  PlanePathListPtr bounds;
  {
    const auto p = Make<PlateCarreeCassini>(ellipsoid);
    bounds = p->GetBounds();
  }
  // Read after the projection is gone.
  ExpectClosed(bounds);

  // On a sphere the outline is the rectangle and every quarter length pi/2.
  const auto sphere = Make<PlateCarreeCassini>(DefaultSphericalDatum());
  for (const auto& path : *sphere->GetBounds()) {
    for (const auto& curve : *path) {
      for (double t : {0.0, 0.3, 0.5, 1.0}) {
        const Vector2 v = curve->F(UnitInterval(t));
        const bool onEdge =
            std::fabs(std::fabs(v.x) - vrm::pi) < 1e-14 || std::fabs(std::fabs(v.y) - vrm::piHalf) < 1e-14;
        EXPECT_TRUE(onEdge) << v.x << " " << v.y;
      }
    }
  }
  EXPECT_NEAR(CassiniQuarterLength(0.7, 0, 1), vrm::piHalf, 1e-15);
}

TEST(CylindricsTest, CassiniPassesCancellation) {
  const auto p = Make<PlateCarreeCassini>(DefaultEllipsoidalDatum());
  const Vector2 v = (*p)(SphericalCycle(0.6, 0.4));
  volatile bool flag = false;
  volatile bool* const previous = get_current_thread_cancel_flag_address();
  set_current_thread_cancel_flag_address(&flag);
  for (const SphericalCycle& s : {SphericalCycle(0.6, 0.4), SphericalCycle(1e-7, 0.4)}) {
    flag = true;
    EXPECT_THROW((*p)(s), cancel_exception);
  }
  flag = true;
  EXPECT_THROW((*p)(v), cancel_exception);
  set_current_thread_cancel_flag_address(previous);
}

TEST(CylindricsTest, PlateCarreeDescriptor) {
  const PlateCarreeDescriptor d;
  EXPECT_EQ(d.GetVersion(), 768);
  EXPECT_EQ(d.FullName(), UTF8String("plate carrée"));
  EXPECT_EQ(d.FamilyName(), UTF8String());
  const auto aspects = d.Aspects();
  ASSERT_EQ(aspects->Count(), 3u);
  const struct {
    const char* moniker;
    uint64_t monikers;
    unsigned traits;
    double spin;
  } rows[] = {{"simple cylindric", 2, 19, 0}, {"plate carrée", 1, 19, 0}, {"Cassini", 3, 1, vrm::piHalf}};
  for (uint64_t i = 0; i < 3; ++i) {
    const auto f = aspects->Nth(i);
    EXPECT_EQ(f->GetMonikerCount(), rows[i].monikers);
    EXPECT_EQ(f->GetMoniker(rows[i].monikers - 1), UTF8String(rows[i].moniker));
    EXPECT_EQ(unsigned(f->GetTraits().Bits()), rows[i].traits);
    EXPECT_EQ(double(f->DefaultCenter().Spin()), rows[i].spin);
  }
  // Each aspect builds its class and the projection answers like the class.
  const auto datum = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  const auto cassini = aspects->Nth(2)->New(datum, aspects->Nth(2)->DefaultCenter(), aspects->Nth(2)->DefaultCenter(),
                                            aspects->Nth(2)->GetDefaultParameters());
  EXPECT_NEAR((*cassini)(SphericalCycle(0.3, vrm::piHalf)).x, -Mp84(), 1e-15);
  const auto ellipsoidal = aspects->Nth(1)->New(datum, kCentre, kCentre, aspects->Nth(1)->GetDefaultParameters());
  EXPECT_NEAR((*ellipsoidal)(SphericalCycle(vrm::piHalf, 0)).y, Mp84(), 1e-15);
}

TEST(CylindricsTest, GeographicProjection) {
  for (const Datum& datum : {DefaultSphericalDatum(), DefaultEllipsoidalDatum()}) {
    const auto p = Make<GeographicProjection>(datum);
    const Vector2 v = (*p)(SphericalCycle(0.5, 1.0));
    EXPECT_EQ(v.x, 1.0);
    EXPECT_EQ(v.y, 0.5);
  }
  const auto p = Make<GeographicProjection>(DefaultEllipsoidalDatum());
  EXPECT_NEAR((*p)(SphericalCycle(0, 1.5 * vrm::pi)).x, -vrm::piHalf, 1e-15);
  EXPECT_NEAR((*p)(SphericalCycle(0, 1.5 * vrm::pi, 0, 1)).x, -vrm::piHalf + vrm::twoPi, 1e-15);
  const struct {
    double x, y, phi, lambda;
  } rows[] = {{vrm::pi, 0, vrm::Nan, vrm::Nan},
              {-vrm::pi, 0, 0, -vrm::pi},
              {0, vrm::piHalf, vrm::piHalf, 0},
              {0, vrm::piHalf + 1e-13, vrm::Nan, vrm::Nan},
              {vrm::Nan, 0, vrm::Nan, vrm::Nan}};
  ExpectInverseRows(*p, rows);
  ExpectClosed(p->GetBounds());

  const GeographicDescriptor d;
  EXPECT_EQ(d.MenuName(), UTF8String("geographic"));
  const auto f = d.DefaultAspect();
  EXPECT_EQ(unsigned(f->GetTraits().Bits()), 1u);
  EXPECT_EQ(f->GetMoniker(2), UTF8String("lat\u2044lon"));
  EXPECT_TRUE(f->GetInvariants().ProhibitsAspectChange());
  EXPECT_FALSE(f->GetInvariants().ProhibitsDatumChange());
  EXPECT_FALSE(f->GetInvariants().ProhibitsCentralMeridianChange());
}

TEST(CylindricsTest, Registered) {
  for (const char* name : {"plate carrée", "Cassini-Soldner", "geographic projection"})
    EXPECT_TRUE(GetProjectionByName(UTF8String(name))) << name;
}

namespace {
std::shared_ptr<const ProjectionParameterArray> ParallelDeg(double degrees) {
  auto parameters = std::make_shared<ProjectionParameterArray>(
      *EquirectangularDescriptor().DefaultAspect()->GetDefaultParameters());
  // As a document reader would: past the filter.
  (*parameters)[0] = std::make_shared<LatitudeParameterValue>(UTF8String("Standard parallel"), vrm::Degrees(degrees));
  return parameters;
}
template <class T>
std::shared_ptr<T> MakeEqc(const Datum& datum, double degrees) {
  return std::make_shared<T>(std::make_shared<const Datum>(datum), kCentre, kCentre, ParallelDeg(degrees),
                             ProjectionTraitsSet());
}
}  // namespace

TEST(CylindricsTest, EquidistantCylindric) {
  // proj +proj=eqc +R=1 +lat_ts=PHI_S -f %.15f (input lon lat in degrees)
  const struct {
    double phiS, lonDeg, latDeg, x, y;
  } reference[] = {{30, 57.29577951308232, 28.64788975654116, 0.866025403784439, 0.500000000000000},
                   {30, -170, -80, -2.569549099331809, -1.396263401595464},
                   {30, 120.5, 45, 1.821356861585194, 0.785398163397448},
                   {45, -170, -80, -2.098028054130340, -1.396263401595464}};
  for (const auto& r : reference) {
    const auto p = MakeEqc<EquirectangularEquatorial>(DefaultSphericalDatum(), r.phiS);
    const Vector2 v = (*p)(SphericalCycle(r.latDeg * vrm::toRadians, r.lonDeg * vrm::toRadians));
    EXPECT_NEAR(v.x, r.x, 1e-14) << r.lonDeg;
    EXPECT_NEAR(v.y, r.y, 1e-14) << r.lonDeg;
  }
  const auto p = MakeEqc<EquirectangularEquatorial>(DefaultSphericalDatum(), 30);
  const SphericalCycle s = (*p)(Vector2(std::cos(30 * vrm::toRadians) * 4.0, 0.1));
  EXPECT_NEAR(s.lambda, 4.0, 1e-15);
  EXPECT_EQ(s.phi, 0.1);
  for (double lat = -80; lat <= 80; lat += 40)
    for (double lon = -170; lon <= 170; lon += 68) {
      const SphericalCycle back = (*p)((*p)(SphericalCycle(lat * vrm::toRadians, lon * vrm::toRadians)));
      EXPECT_NEAR(back.lambda, lon * vrm::toRadians, 1e-15);
    }
  // Zero is the plate carrée; 90 degrees is clamped short of the pole.
  const auto zero = MakeEqc<EquirectangularEquatorial>(DefaultSphericalDatum(), 0);
  EXPECT_EQ((*zero)(SphericalCycle(0.5, -3.0, 0, 1)).x, -3.0 + vrm::twoPi);
  const auto ninety = MakeEqc<EquirectangularEquatorial>(DefaultSphericalDatum(), 90);
  const double x = (*ninety)(SphericalCycle(0, 1.0)).x;
  EXPECT_GT(x, 0);
  EXPECT_NEAR(x, std::cos(90 * (1 - vrm::granularity) * (vrm::pi / 180)), 1e-30);
  // Non-finite values read from a document are refused.
  for (double bad : {vrm::Nan, vrm::Infinity, -vrm::Infinity}) {
    EXPECT_EQ(CodeOf<ProjectionFactoryError>(
                  [&] { MakeEqc<EquirectangularEquatorial>(DefaultSphericalDatum(), bad); }),
              5);
    EXPECT_EQ(CodeOf<ProjectionFactoryError>(
                  [&] { MakeEqc<EquirectangularEllipsoidal>(DefaultEllipsoidalDatum(), bad); }),
              5);
  }
  ExpectClosed(p->GetBounds());
}

TEST(CylindricsTest, EllipsoidalEquidistantCylindric) {
  const Datum wgs = DefaultEllipsoidalDatum();
  const auto p = MakeEqc<EquirectangularEllipsoidal>(wgs, 30);
  const RectifyingLatitude rect(wgs.Eccentricity());
  EXPECT_NEAR((*p)(SphericalCycle(vrm::piHalf, 0)).y, vrm::piHalf, 1e-15);
  EXPECT_EQ((*p)(SphericalCycle(0, 0.3)).y, 0);
  const double s = wgs.Eccentricity().k * 0.5;
  const Vector2 v = (*p)(SphericalCycle(0.7, 1.0));
  EXPECT_NEAR(v.x, std::cos(30 * vrm::toRadians) / std::sqrt(1 - s * s), 1e-15);
  EXPECT_NEAR(v.y, rect.To(0.7), 1e-15);
  const SphericalCycle back = (*p)(v);
  EXPECT_NEAR(back.phi, 0.7, 1e-9);
  EXPECT_NEAR(back.lambda, 1.0, 1e-9);
  ExpectClosed(p->GetBounds());
  const auto clone = p->Clone();
  EXPECT_EQ((*clone)(SphericalCycle(0.7, 1.0)).x, v.x);
}

TEST(CylindricsTest, EquidistantDescriptorAndGallIsographic) {
  const EquirectangularDescriptor d;
  EXPECT_EQ(d.MenuName(), UTF8String("equidistant"));
  ASSERT_EQ(d.Aspects()->Count(), 2u);
  EXPECT_EQ(unsigned(d.Aspects()->Nth(0)->GetTraits().Bits()), 17u);
  EXPECT_EQ(unsigned(d.Aspects()->Nth(1)->GetTraits().Bits()), 16u);
  EXPECT_EQ(d.Aspects()->Nth(0)->GetMoniker(4), UTF8String("la carte parallélogrammatique"));

  // The preset's maker before its parent fails with code 1; the next pass builds it.
  ProjectionRegistry registry(ProjectionDescriptorMakers{
      [&registry] { return GetGallIsographic([&](const UTF8String& n) { return registry.GetProjectionByName(n); }); },
      [] { return ProjectionDescriptorPtr(std::make_shared<EquirectangularDescriptor>()); }});
  EXPECT_EQ(CodeOf<ProjectionManagerError>([] {
              ProjectionRegistry empty(ProjectionDescriptorMakers{});
              GetGallIsographic([&](const UTF8String& n) { return empty.GetProjectionByName(n); });
            }),
            1);
  const auto gall = registry.GetProjectionByName(UTF8String("Gall isographic"));
  ASSERT_TRUE(gall);
  const auto f = gall->DefaultAspect();
  EXPECT_EQ(unsigned(f->GetTraits().Bits()), 0u);
  EXPECT_TRUE(f->GetInvariants().ProhibitsDatumChange());
  EXPECT_TRUE(f->GetInvariants().ProhibitsAspectChange());
  EXPECT_TRUE(f->GetInvariants().ProhibitsParameter(0));
  EXPECT_FALSE(f->GetInvariants().ProhibitsCentralMeridianChange());
  const auto p = f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), kCentre, kCentre,
                        f->GetDefaultParameters());
  const Vector2 v = (*p)(SphericalCycle(0.5, 1.0));
  EXPECT_NEAR(v.x, std::cos(vrm::piFourth), 1e-15);
  EXPECT_EQ(v.y, 0.5);
  // The process-wide registry has the preset too.
  EXPECT_TRUE(GetProjectionByName(UTF8String("Gall isographic")));
}
