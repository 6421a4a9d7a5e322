// The conformal family: the registration table and filters, the square maps, Lagrange and
// the oblated Lagrange, the world in an ellipse, grids against PROJ, conformality and the
// numerical inverses.
#include "Conformals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <quadmath.h>
#include <random>
#include <string>
#include <vector>

#include "EllipticIntegrals.h"
#include "LagrangeTables.h"
#include "MessageOf.h"
#include "PersistIOStream.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;
// K(1/sqrt 2) and the sizes built on it.
constexpr double kK = 1.8540746773013719;
constexpr double kRoot2K = 2.6220575542921198;
constexpr double kTwoK = 3.7081493546027438;
constexpr double kTwoRoot2K = 5.2441151085842396;

struct Point {
  double lat, lon, x, y, tolerance;
};

void ExpectPoints(const IProjection& p, std::initializer_list<Point> points, const char* what) {
  for (const Point& r : points) {
    const Vector2 v = At(p, r.lat, r.lon);
    EXPECT_NEAR(v.x, r.x, r.tolerance) << what << " at " << r.lat << ", " << r.lon;
    EXPECT_NEAR(v.y, r.y, r.tolerance) << what << " at " << r.lat << ", " << r.lon;
  }
}

// The defaults of a descriptor with some values replaced, unfiltered, as a stored document may hold them.
template <class D>
std::shared_ptr<ProjectionParameterArray> With(
    std::initializer_list<std::pair<unsigned long, ProjectionParameterValuePtr>> values) {
  auto parameters = D().DefaultAspect()->GetDefaultParameters()->Clone();
  for (const auto& [i, v] : values) (*parameters)[i] = v;
  return parameters;
}
ProjectionParameterValuePtr RealValue(double v) { return std::make_shared<RealParameterValue>(UTF8String("r"), v); }
ProjectionParameterValuePtr LatitudeValue(double degrees) {
  return std::make_shared<LatitudeParameterValue>(UTF8String("l"), vrm::Degrees(degrees));
}
ProjectionParameterValuePtr LongitudeValue(double degrees) {
  return std::make_shared<LongitudeParameterValue>(UTF8String("l"), vrm::Degrees(degrees));
}

// Every projection of the family, by its descriptor.
struct Member {
  const char* name;
  std::function<std::shared_ptr<IProjection>()> make;
};
const std::vector<Member>& Members() {
  static const std::vector<Member> members = {
      {"Peirce", [] { return OnSphere<PeirceDescriptor>(); }},
      {"Guyou", [] { return OnSphere<GuyouDescriptor>(); }},
      {"Adams hemisphere", [] { return OnSphere<AdamsHemisphereDescriptor>(); }},
      {"Adams I", [] { return OnSphere<AdamsWorldIDescriptor>(); }},
      {"Adams II", [] { return OnSphere<AdamsWorldIIDescriptor>(); }},
      {"Lagrange", [] { return OnSphere<LagrangeDescriptor>(); }},
      {"oblated Lagrange", [] { return OnSphere<OblatedLagrangeDescriptor>(); }},
      {"ellipse", [] { return OnSphere<EllipticConformalDescriptor>(); }},
  };
  return members;
}

// ---- family file ----

TEST(ConformalsTest, RegistrationTableRows) {
  // The makers run against the built datum table: GS50 looks its ellipsoids up by name.
  ProjectionRegistry registry(ConformalMakers());
  std::vector<ProjectionDescriptorPtr> made;
  registry.GetAllProjectionDescriptors(made);
  const auto equatorial = Aspect::ProjectionAspects::Equatorial;
  const struct {
    CatalogueRow row;
    Aspect::ProjectionAspects kind;
    unsigned policy;
  } rows[] = {
      {{nullptr, "oblated Lagrange", "oblated Lagrange", "", 4, 7}, equatorial, 0},
      {{nullptr, "masque", "masque", "", 4, 0}, equatorial, 1},
      {{nullptr, "GS50", "GS50", "", 4, 0}, Aspect::ProjectionAspects::Custom, 0},
      {{nullptr, "Peirce quincuncial", "Peirce quincuncial", "", 4, 0}, Aspect::ProjectionAspects::Polar, 0},
      {{nullptr, "Lagrange", "Lagrange", "", 4, 2}, equatorial, 0},
      {{nullptr, "Guyou", "Guyou", "", 4, 0}, equatorial, 0},
      {{nullptr, "conformal world in an ellipse", "elliptic conformal", "", 4, 1}, equatorial, 0},
      {{nullptr, "Eisenlohr", "Eisenlohr", "", 7, 0}, equatorial, 0},
      {{nullptr, "August epicycloidal", "August epicycloidal", "", 7, 0}, equatorial, 0},
      {{nullptr, "Adams world in a square II", "world in a square II", "Adams", 4, 0}, equatorial, 0},
      {{nullptr, "Adams world in a square I", "world in a square I", "Adams", 4, 0}, equatorial, 0},
      {{nullptr, "Adams hemisphere in a square", "hemisphere in a square", "Adams", 4, 0}, equatorial, 0},
  };
  ASSERT_EQ(made.size(), std::size(rows));
  const auto expectAspect = [](const IProjectionFactory& f, const char* full, Aspect::ProjectionAspects kind,
                               unsigned policy) {
    EXPECT_EQ(f.GetAspect()->GetProjectionAspect(), kind) << full;
    EXPECT_EQ(f.DefaultPolicy(), policy) << full;
    EXPECT_TRUE(dynamic_cast<const GlobalUserPathSpec*>(f.DefaultBoundary().get())) << full;
    EXPECT_FALSE(f.GetInvariants().ProhibitsDatumChange()) << full;
    EXPECT_FALSE(f.GetInvariants().ProhibitsAspectChange()) << full;
  };
  for (size_t i = 0; i < made.size(); ++i) {
    const auto& r = rows[i].row;
    EXPECT_EQ(made[i]->ProjectionClass()->Name(), NewMiscellaneous()->Name()) << r.full;
    if (std::string(r.full) == "GS50") continue;
    const ProjectionFactoryPtr f = ExpectCatalogueEntry(*made[i], r.full, r.menu, r.family, r.traits, r.parameters);
    ASSERT_TRUE(f) << r.full;
    expectAspect(*f, r.full, rows[i].kind, rows[i].policy);
    EXPECT_EQ(f->GetAspect()->GetAspectDatum()->Kind(), DatumModels::Spherical) << r.full;
  }
  // GS50: four custom aspects, the sphere first, then its three ellipsoids; the last two make
  // objects of one class.
  const IProjectionDescriptor& gs50 = *made[2];
  EXPECT_EQ(gs50.FullName(), UTF8String("GS50"));
  EXPECT_EQ(gs50.MenuName(), UTF8String("GS50"));
  EXPECT_EQ(gs50.GetVersion(), 768);
  ASSERT_EQ(gs50.Aspects()->Count(), 4u);
  const char* datums[] = {nullptr, "Clarke 1866", "GRS 1980", "WGS 84"};
  std::vector<std::shared_ptr<IProjection>> aspects;
  for (uint64_t a = 0; a < 4; ++a) {
    const ProjectionFactoryPtr f = gs50.Aspects()->Nth(a);
    expectAspect(*f, "GS50", Aspect::ProjectionAspects::Custom, 0);
    EXPECT_EQ(f->GetTraits().Bits(), 4u) << a;
    EXPECT_EQ(f->GetDefaultParameters()->size(), 0u) << a;
    EXPECT_EQ(f->GetMoniker(0), UTF8String("GS50")) << a;
    EXPECT_NEAR(f->DefaultCenter().Phi(), 45 * kDeg, 1e-15) << a;
    EXPECT_NEAR(f->DefaultCenter().Lambda(), -120 * kDeg, 1e-15) << a;
    const auto& model = *f->GetAspect()->GetAspectDatum();
    if (!datums[a]) {
      EXPECT_EQ(model.Kind(), DatumModels::Spherical);
    } else {
      ASSERT_EQ(model.Kind(), DatumModels::Custom) << a;
      EXPECT_TRUE(*dynamic_cast<const CustomAspectDatum&>(model).GetDatum() == Datum(UTF8String(datums[a]))) << a;
    }
    aspects.push_back(f->New(model.Does(*Sphere()), f->DefaultCenter(), f->DefaultCenter(), nullptr));
  }
  EXPECT_TRUE(dynamic_cast<const GS50ObliqueSpherical*>(aspects[0].get()));
  EXPECT_TRUE(dynamic_cast<const GS50ObliqueClarke1866*>(aspects[1].get()));
  EXPECT_TRUE(dynamic_cast<const GS50ObliqueGRS80*>(aspects[2].get()));
  EXPECT_TRUE(dynamic_cast<const GS50ObliqueGRS80*>(aspects[3].get()));
  // The menu moniker of the oblated Lagrange keeps its stored spelling; Peirce and August have synonyms.
  EXPECT_EQ(made[0]->DefaultAspect()->GetMenuMoniker(0), UTF8String("obated Lagrange"));
  EXPECT_EQ(registry.GetProjectionByName(UTF8String("quincuncial"))->FullName(), UTF8String("Peirce quincuncial"));
  EXPECT_EQ(registry.GetProjectionByName(UTF8String("August"))->FullName(), UTF8String("August epicycloidal"));
  EXPECT_EQ(made[3]->DefaultAspect()->DefaultCenter().Phi(), vrm::piHalf);
  // The process-wide registry has them too.
  for (const auto& r : rows) EXPECT_TRUE(GetProjectionByName(UTF8String(r.row.full))) << r.row.full;
}

TEST(ConformalsTest, MakersGiveEqualDistinctDescriptors) {
  for (const ProjectionDescriptorMaker& maker : ConformalMakers()) {
    const ProjectionDescriptorPtr a = maker(), b = maker();
    const std::string name = a->FullName().c_str();
    EXPECT_NE(a, b) << name;
    EXPECT_EQ(a->FullName(), b->FullName());
    EXPECT_EQ(a->MenuName(), b->MenuName()) << name;
    EXPECT_EQ(a->FamilyName(), b->FamilyName()) << name;
    ASSERT_EQ(a->Aspects()->Count(), b->Aspects()->Count()) << name;
    const ProjectionFactoryPtr fa = a->DefaultAspect(), fb = b->DefaultAspect();
    EXPECT_NE(fa, fb) << name;
    EXPECT_EQ(fa->GetTraits().Bits(), fb->GetTraits().Bits()) << name;
    EXPECT_EQ(fa->DefaultCenter().Phi(), fb->DefaultCenter().Phi()) << name;
    EXPECT_EQ(fa->GetMoniker(0), fb->GetMoniker(0)) << name;
    const auto pa = fa->GetDefaultParameters(), pb = fb->GetDefaultParameters();
    ASSERT_EQ(pa->size(), pb->size()) << name;
    for (unsigned long i = 0; i < pa->size(); ++i) {
      EXPECT_NE((*pa)[i], (*pb)[i]) << name << " " << i;
      EXPECT_TRUE(*(*pa)[i] == *(*pb)[i]) << name << " " << i;
      EXPECT_EQ((*pa)[i]->GetTitle(), (*pb)[i]->GetTitle()) << name << " " << i;
    }
  }
}

TEST(ConformalsTest, FiltersPersistByClassAndRefuseOtherVersions) {
  const std::shared_ptr<DegreesFilter> filters[] = {std::make_shared<EllipticModularFilter>(),
                                                    std::make_shared<LagrangeMeridianFilter>()};
  for (const auto& filter : filters) {
    const std::string id = filter->GetClassID().c_str();
    const std::unique_ptr<IPersistable> back = ReadBack([&](PersistOStream& os) { filter->PersistTo(os); });
    ASSERT_TRUE(back) << id;
    EXPECT_EQ(std::string(back->GetClassID().c_str()), id);
    EXPECT_TRUE(*filter == *filter->Clone()) << id;
    EXPECT_FALSE(*filter == DegreesFilter()) << id;
    EXPECT_FALSE(*filter == StandardParallelFilter()) << id;
    EXPECT_EQ(MessageOf([&] {
                ReadBack([&](PersistOStream& os) { os << ClassID(id.c_str()) << PersistObjectVersion(0x3000001); });
              }),
              "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.")
        << id;
  }
  EXPECT_FALSE(EllipticModularFilter().operator==(LagrangeMeridianFilter()));
}

TEST(ConformalsTest, FilterTables) {
  const double nan = vrm::Nan;
  const struct {
    std::shared_ptr<DegreesFilter> filter;
    double value;
    bool accepted;
    double corrected;
  } rows[] = {
      {std::make_shared<LagrangeMeridianFilter>(), 0, false, 180},
      {std::make_shared<LagrangeMeridianFilter>(), 180, true, 180},
      {std::make_shared<LagrangeMeridianFilter>(), 120, true, 120},
      {std::make_shared<LagrangeMeridianFilter>(), 180.0000001, false, 180},
      {std::make_shared<LagrangeMeridianFilter>(), -10, false, 180},
      {std::make_shared<LagrangeMeridianFilter>(), nan, false, 180},
      {std::make_shared<EllipticModularFilter>(), 0.5, true, 0.5},
      {std::make_shared<EllipticModularFilter>(), 89.8, true, 89.8},
      {std::make_shared<EllipticModularFilter>(), 0.4999, false, 23.895833333333332},
      {std::make_shared<EllipticModularFilter>(), 89.81, false, 23.895833333333332},
      {std::make_shared<EllipticModularFilter>(), nan, false, 23.895833333333332},
  };
  for (const auto& r : rows) {
    vrm::Degrees out(99);
    EXPECT_EQ(r.filter->Verify(vrm::Degrees(r.value)), r.accepted) << r.value;
    EXPECT_EQ(r.filter->Verify(vrm::Degrees(r.value), &out), r.accepted) << r.value;
    EXPECT_EQ(out.Value(), r.corrected) << r.value;
  }
  EXPECT_EQ(vrm::DMS(23, 53, 45), 23.895833333333332);
}

// ---- squares ----

TEST(ConformalsTest, CompleteIntegral) {
  const double reference = std::tgamma(0.25) * std::tgamma(0.25) / (4 * std::sqrt(vrm::pi));
  EXPECT_NEAR(conformals::SquareModulus().K, reference, 1e-15);
  EXPECT_NEAR(kK, reference, 1e-15);
  for (const Member& m : {Members()[0], Members()[1], Members()[2], Members()[3], Members()[4]}) {
    const auto p = m.make();
    const double K = m.name == std::string("Peirce")             ? As<PeircePolar>(p).K()
                     : m.name == std::string("Guyou")            ? As<GuyouEquatorial>(p).K()
                     : m.name == std::string("Adams hemisphere") ? As<AdamsHemisphere>(p).K()
                     : m.name == std::string("Adams I")          ? As<AdamsWorldI>(p).K()
                                                                 : As<AdamsWorldII>(p).K();
    EXPECT_NEAR(K, reference, 1e-15) << m.name;
  }
}

namespace {
// Bits of a double, so that the comparisons see signs of zero and NaNs.
uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

// The half-degree grid, then each edge value beside ordinary ones in both coordinates (the
// latitude clamped to the poles); extra edges join the common ones.
template <class F>
void OnGridAndEdgeRows(const F& expectSame, std::initializer_list<double> extraEdges = {}) {
  for (double lat = -90; lat <= 90; lat += 0.5)
    for (double lon = -180; lon <= 180; lon += 0.5) expectSame(lat * kDeg, lon * kDeg);
  std::vector<double> edges = {vrm::piHalf, -vrm::piHalf, vrm::pi, -vrm::pi, 1e-300, -1e-300, 0.0, -0.0};
  edges.insert(edges.end(), extraEdges);
  for (double edge : edges)
    for (double other : {0.3, -1.2, 1e-300, 0.0, -0.0, vrm::piHalf, -vrm::piHalf}) {
      expectSame(std::clamp(edge, -vrm::piHalf, vrm::piHalf), other);
      expectSame(other, edge);
    }
}
}  // namespace

// F of the square's modulus for two amplitudes at once, against its former sum of BulirschElliptic.
TEST(ConformalsTest, SquareModulusKeepsItsIntegrals) {
  const conformals::SquareModulus square;
  const auto former = [&](double sine, double cosine) {
    const double kc = square.moduli.kp;
    if (cosine < 0.009999833334166664) return square.K - BulirschElliptic(cosine / (kc * sine), kc, 1, 1);
    return BulirschElliptic(sine / cosine, kc, 1, 1);
  };
  std::vector<double> angles = {0, 5e-324, 1e-300, 1e-8, vrm::piHalf, std::nextafter(vrm::piHalf, 0), 1.5607964,
                                1.5607963};
  for (double a = 0; a <= 90; a += 0.01) angles.push_back(a * kDeg);
  for (size_t i = 0; i < angles.size(); ++i) {
    const double a = angles[i], b = angles[(i * 13 + 5) % angles.size()];
    const conformals::CornerPair ab{std::sin(a), std::cos(a), std::sin(b), std::cos(b)};
    double fA, fB;
    square.TwoF(ab, &fA, &fB);
    EXPECT_EQ(Bits(fA), Bits(former(ab.sinA, ab.cosA))) << a << " " << b;
    EXPECT_EQ(Bits(fB), Bits(former(ab.sinB, ab.cosB))) << a << " " << b;
  }
  // The sine and cosine of pi/2 as the corner step gives them.
  double fA, fB;
  square.TwoF(conformals::CornerPair{1, 0, 0, 1}, &fA, &fB);
  EXPECT_EQ(Bits(fA), Bits(former(1, 0)));
  EXPECT_EQ(Bits(fB), Bits(0.0));
}

// Guyou's forward against its former steps through BulirschElliptic, on the half-degree grid
// and the edge rows.
TEST(ConformalsTest, GuyouForwardKeepsItsBits) {
  using namespace conformals;
  const auto p = OnSphere<GuyouDescriptor>();
  const double K = SquareModulus().K;
  const auto former = [&](double phi, double lambda) {
    lambda = WrappedLongitude(lambda);
    Vector2 v;
    if (std::fabs(phi) == vrm::piHalf) {
      v = Vector2(-K, std::copysign(K, phi));
    } else {
      const double epsilon = lambda >= 0 ? lambda - vrm::piHalf : lambda + vrm::piHalf;
      double sphi, cphi, seps, ceps;
      vrm::SinCos(phi, &sphi, &cphi);
      vrm::SinCos(epsilon, &seps, &ceps);
      const double c2 = cphi * cphi, s2 = sphi * sphi, se2 = seps * seps, X2 = c2 * (ceps * ceps);
      const double m = Clamp((c2 * se2 - s2) * 0.5, -1, 1);
      const double r = std::sqrt(Clamp(m * m + X2, 0, 1));
      const double t = NotNegative(m >= 0 ? m + r : X2 / (r - m)), u = NotNegative(m <= 0 ? r - m : X2 / (m + r));
      const double V = NotNegative(2 * s2 / (1 - m + r) / t), W = NotNegative(2 * c2 * se2 / (1 + m + r) / u);
      const double X = BulirschElliptic(std::sqrt(W), kHalfSqrt2, 1, 1);
      const double Y = BulirschElliptic(std::sqrt(V), kHalfSqrt2, 1, 1);
      v = Vector2(X * SignOf(epsilon) - K, Y * SignOf(phi));
    }
    if (lambda >= 0) v.x += 2 * K;
    return v;
  };
  const auto expectSame = [&](double phi, double lambda) {
    const Vector2 v = (*p)(SphericalCycle(phi, lambda)), w = former(phi, lambda);
    EXPECT_EQ(Bits(v.x), Bits(w.x)) << phi << " " << lambda;
    EXPECT_EQ(Bits(v.y), Bits(w.y)) << phi << " " << lambda;
  };
  OnGridAndEdgeRows(expectSame, {std::nextafter(vrm::piHalf, 0), vrm::piHalf - 1e-8});
}

TEST(ConformalsTest, PeircePoints) {
  const auto p = OnSphere<PeirceDescriptor>();
  ExpectPoints(*p,
               {{90, 0, 0, 0, 1e-15},
                // The diamond's vertices.
                {0, 0, 0, -kRoot2K, 1e-15},
                {0, 90, kRoot2K, 0, 1e-15},
                {0, 180, 0, kRoot2K, 1e-15},
                {0, -90, -kRoot2K, 0, 1e-15},
                {45, 45, 0.584083, -0.584083, 1e-6},
                {-45, 45, 2.037975, -2.037975, 1e-6},
                {-45, 90, kRoot2K, -1.791161, 1e-6},
                // The south pole's corner follows the longitude.
                {-90, 0, -kRoot2K, -kRoot2K, 1e-14},
                {-90, 45, kRoot2K, -kRoot2K, 1e-14},
                {-90, 135, kRoot2K, kRoot2K, 1e-14},
                {-90, -135, -kRoot2K, kRoot2K, 1e-14}},
               "Peirce");
  for (double lat = -75; lat <= 75; lat += 30)
    for (double lon = -165; lon <= 165; lon += 30) {
      const Vector2 a = At(*p, lat, lon), b = At(*p, lat, lon + 360);
      EXPECT_NEAR(a.x, b.x, 1e-13) << lat << " " << lon;
      EXPECT_NEAR(a.y, b.y, 1e-13) << lat << " " << lon;
    }
}

TEST(ConformalsTest, GuyouPointsAndRange) {
  const auto p = OnSphere<GuyouDescriptor>();
  ExpectPoints(*p,
               {{0, 0, 0, 0, 1e-15},
                {0, 90, kK, 0, 1e-14},
                {0, -90, -kK, 0, 1e-14},
                {0, 180, kTwoK, 0, 1e-14},
                {0, -180, -kTwoK, 0, 1e-14},
                {45, 45, 1.188673, 0.956054, 1e-6},
                {90, 0, kK, kK, 1e-15},
                {90, -10, -kK, kK, 1e-15},
                {-90, 0, kK, -kK, 1e-15},
                // Approaching the pole along either meridian.
                {89.9999999, 0, kK, kK, 1e-6},
                {89.9999999, -10, -kK, kK, 1e-6}},
               "Guyou");
  const double K = As<GuyouEquatorial>(p).K();
  EXPECT_TRUE(p->InRange(Vector2(2 * K, K)));
  EXPECT_TRUE(p->InRange(Vector2(-2 * K, -K)));
  EXPECT_FALSE(p->InRange(Vector2(2 * K + 1e-9, 0)));
  EXPECT_FALSE(p->InRange(Vector2(0, K + 1e-9)));
  EXPECT_FALSE(p->InRange(Vector2(vrm::Nan, 0)));
  // The squares' shared corners, where the central meridian turns from the seam to the edge (met by
  // the forward within the square root of its rounding), and points beside them, invert; a little
  // off the corner is the numerical inverse's.
  for (double lat : {45.0, -45.0, 44.999, 45.001, -44.999, 45.000001})
    for (double lon : {0.0, 0.001, -0.001, 1e-6}) {
      SCOPED_TRACE(testing::Message() << lat << " " << lon);
      const Vector2 v = (*p)(SphericalCycle(lat * kDeg, lon * kDeg));
      if (std::fabs(lat) == 45 && lon == 0) {
        EXPECT_NEAR(v.x, 0, 5e-8);
        EXPECT_NEAR(v.y, std::copysign(kK, lat), 5e-8);
      }
      const SphericalCycle back = (*p)(v);
      EXPECT_NEAR(back.phi, lat * kDeg, 1e-11);
      EXPECT_NEAR(back.lambda, lon * kDeg, 1e-11);
    }
}

TEST(ConformalsTest, AdamsHemispherePointsAndDomain) {
  const auto p = OnSphere<AdamsHemisphereDescriptor>();
  ExpectPoints(*p,
               {{90, 0, 0, kRoot2K, 1e-14},
                {-90, 0, 0, -kRoot2K, 1e-14},
                {0, 90, kRoot2K, 0, 1e-14},
                {0, -90, -kRoot2K, 0, 1e-14},
                {0, 0, 0, 0, 1e-15}},
               "Adams hemisphere");
  EXPECT_TRUE(NoPointAt(At(*p, 10, 100)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(10 * kDeg, 100 * kDeg)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(10 * kDeg, 90 * kDeg)));
  // 300 degrees is -60.
  EXPECT_TRUE(p->InDomain(SphericalCycle(10 * kDeg, 300 * kDeg)));
  EXPECT_NEAR(At(*p, 10, 300).x, At(*p, 10, -60).x, 1e-14);
  EXPECT_NEAR(At(*p, 10, 300).y, At(*p, 10, -60).y, 1e-14);
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, vrm::Nan)));
}

// The square's corners, where the map halves the angles, go back to their points, and so do
// points beside them.
TEST(ConformalsTest, AdamsHemisphereInvertsAtItsCorners) {
  const auto p = OnSphere<AdamsHemisphereDescriptor>();
  const struct {
    double lat, lon, tolerance;
  } rows[] = {{0, 90, 1e-12},     {0, -90, 1e-12},      {90, 0, 1e-12},       {-90, 0, 1e-12},
              {0.001, 90, 1e-9},  {-0.001, 89.999, 1e-9}, {0, 89.999, 1e-9}, {89.999, 90, 1e-9},
              {3, 90, 1e-9},      {-3, -90, 1e-9}};
  for (const auto& r : rows) EXPECT_LE(RoundTripAngle(*p, r.lat, r.lon), r.tolerance) << r.lat << " " << r.lon;
}

TEST(ConformalsTest, AdamsWorldPoints) {
  ExpectPoints(*OnSphere<AdamsWorldIDescriptor>(),
               {{90, 0, 0, kTwoK, 1e-15},
                {90, 77, 0, kTwoK, 1e-15},
                {-90, -33, 0, -kTwoK, 1e-15},
                {0, 180, kTwoK, 0, 1e-14},
                {0, -180, -kTwoK, 0, 1e-14},
                {0, 90, 1.652036, 0, 1e-6}},
               "Adams I");
  const auto ii = OnSphere<AdamsWorldIIDescriptor>();
  ExpectPoints(*ii, {{0, 180, kTwoRoot2K, 0, 1e-14}, {0, -180, -kTwoRoot2K, 0, 1e-14}, {0, 90, 1.661792, 0, 1e-6}},
               "Adams II");
  if (vrm::Tan(vrm::piFourth) == 1) ExpectPoints(*ii, {{90, 0, 0, kTwoRoot2K, 1e-14}}, "Adams II");
  if (vrm::Tan(-vrm::piFourth) == -1) ExpectPoints(*ii, {{-90, 0, 0, -kTwoRoot2K, 1e-14}}, "Adams II");
}

TEST(ConformalsTest, OutlinesAreClosedFourSegmentPaths) {
  for (const Member& m : Members()) {
    SCOPED_TRACE(m.name);
    const auto p = m.make();
    const std::size_t curves = ClosedOutlineCurves(*p);
    const std::string name = m.name;
    if (name.find("Lagrange") == std::string::npos && name != "ellipse") EXPECT_EQ(curves, 4u);
    else
      EXPECT_EQ(curves, 2u);
  }
  // The squares' corners.
  const auto expectCorners = [](const IProjection& p, std::vector<Vector2> corners) {
    const auto curves = OutlineCurves(p);
    ASSERT_EQ(curves.size(), corners.size());
    for (size_t i = 0; i < curves.size(); ++i) {
      const Vector2 v = curves[i]->F(UnitInterval(0));
      EXPECT_NEAR(v.x, corners[i].x, 1e-15) << i;
      EXPECT_NEAR(v.y, corners[i].y, 1e-15) << i;
    }
  };
  expectCorners(*OnSphere<GuyouDescriptor>(), {{-kTwoK, -kK}, {-kTwoK, kK}, {kTwoK, kK}, {kTwoK, -kK}});
  expectCorners(*OnSphere<PeirceDescriptor>(),
                {{-kRoot2K, -kRoot2K}, {-kRoot2K, kRoot2K}, {kRoot2K, kRoot2K}, {kRoot2K, -kRoot2K}});
  expectCorners(*OnSphere<AdamsHemisphereDescriptor>(), {{-kRoot2K, 0}, {0, kRoot2K}, {kRoot2K, 0}, {0, -kRoot2K}});
  expectCorners(*OnSphere<AdamsWorldIIDescriptor>(),
                {{-kTwoRoot2K, 0}, {0, kTwoRoot2K}, {kTwoRoot2K, 0}, {0, -kTwoRoot2K}});
  expectCorners(*OnSphere<AdamsWorldIDescriptor>(),
                {{-kTwoK, -kTwoK}, {-kTwoK, kTwoK}, {kTwoK, kTwoK}, {kTwoK, -kTwoK}});
}

namespace {
double Ulp(double x) {
  x = std::fabs(x);
  return std::nextafter(x, HUGE_VAL) - x;
}

using LongComplex = std::complex<long double>;

// Carlson's R_F by duplication, for arguments off the negative real axis.
LongComplex CarlsonRF(LongComplex x, LongComplex y, LongComplex z) {
  for (int i = 0; i < 24; ++i) {
    const LongComplex sx = std::sqrt(x), sy = std::sqrt(y), sz = std::sqrt(z), l = sx * sy + sx * sz + sy * sz;
    x = (x + l) * 0.25L;
    y = (y + l) * 0.25L;
    z = (z + l) * 0.25L;
  }
  const LongComplex a = (x + y + z) / 3.0L, X = 1.0L - x / a, Y = 1.0L - y / a, Z = -X - Y;
  const LongComplex e2 = X * Y - Z * Z, e3 = X * Y * Z;
  return (1.0L - e2 / 10.0L + e3 / 14.0L + e2 * e2 / 24.0L - 3.0L * e2 * e3 / 44.0L) / std::sqrt(a);
}

// Adams world in a square II in long double, of zeta = lambda + i psi (psi the isometric latitude):
// 4 times the integral of (1 - t^4)^(-1/2) from 0 to tan(zeta/4), whose derivative is cos(zeta/2)^(-1/2).
LongComplex AdamsWorldIIOf(LongComplex zeta) {
  const LongComplex z = std::tan(zeta * 0.25L);
  return 4.0L * z * CarlsonRF(1.0L - z * z, 1.0L + z * z, 1.0L);
}

// The root of the long-double map at the target, by Newton's steps from a point near it.
// Also the length of the map's derivative there.
bool AdamsWorldIIRoot(const Vector2& target, const SphericalCycle& near, long double& phi, long double& lambda,
                      long double& derivative) {
  LongComplex zeta(near.lambda, asinhl(tanl(near.phi)));
  const LongComplex t(target.x, target.y);
  for (int step = 0; step < 3; ++step) zeta -= (AdamsWorldIIOf(zeta) - t) * std::sqrt(std::cos(zeta * 0.5L));
  phi = atanl(sinhl(zeta.imag()));
  lambda = zeta.real();
  derivative = 1 / std::sqrt(std::abs(std::cos(zeta * 0.5L)));
  return std::isfinite(phi) && std::isfinite(lambda);
}
}  // namespace

// The inverse's Newton steps take the forward's closed-form partials, which agree with the
// numerical analyzer's; the long-double map they come from meets the forward. The former
// answers are Newton's to rounding: each new coordinate lies no farther from the long-double
// root than the former one, plus 2 ulp and the angle by which an image within the inverter's
// exactness bound moves it (the closed-form steps stop there, the differences' steps went on),
// on the images of the half-degree grid and the edge rows, in a third of the forward
// evaluations inside the poles' and bounding meridians' rows; NaN falls where it did. The
// projection's own inverse answers as the inverter on those partials.
TEST(ConformalsTest, AdamsWorldIIInverseStepsOnClosedFormPartials) {
  const auto p = OnSphere<AdamsWorldIIDescriptor>();
  const auto& a = As<AdamsWorldII>(p);
  const auto partials = a.NewInversePartials();
  ASSERT_TRUE(ClosedFormPartialsOf(partials));
  const auto differences = p->GetAnalyzer();
  for (double phi : {-1.5, -0.7, 0.0, 1e-300, 0.4, 1.2, 1.56})
    for (double lambda : {-3.1, -1.0, 0.0, 0.5, 2.9}) {
      double c[4], d[4];
      ASSERT_TRUE(partials->Partials(SphericalCycle(phi, lambda), c));
      ASSERT_TRUE(differences->Partials(SphericalCycle(phi, lambda), d));
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(c[i], d[i], 1e-6 * std::max(1.0, std::fabs(d[i]))) << phi << " " << lambda << " " << i;
      const Vector2 v = (*p)(SphericalCycle(phi, lambda));
      const LongComplex l = AdamsWorldIIOf(LongComplex(lambda, asinhl(tanl(phi))));
      EXPECT_NEAR(v.x, double(l.real()), 1e-14) << phi << " " << lambda;
      EXPECT_NEAR(v.y, double(l.imag()), 1e-14) << phi << " " << lambda;
    }
  const auto& closed = dynamic_cast<const ClosedFormPartials&>(*partials);
  Vector2 image;
  double none[4];
  // The corners, where the derivative is infinite.
  for (const SphericalCycle& s : {SphericalCycle(0, vrm::pi), SphericalCycle(-0.0, -vrm::pi)}) {
    EXPECT_FALSE(closed.ImageAndPartials(s, image, none)) << s.phi << " " << s.lambda;
    EXPECT_EQ(image, (*p)(s));
  }

  auto tree = std::make_shared<SharedDensityTree>();
  tree->p = std::dynamic_pointer_cast<const Projection>(p);
  const TransformationInverter former(a, tree), now(a, tree, partials);
  int misses = 0;
  uint64_t formerInside = 0, nowInside = 0;
  const auto expectKept = [&](double phi, double lambda) {
    const Vector2 v = (*p)(SphericalCycle(phi, lambda));
    const uint64_t formerBefore = former.Evaluations(), nowBefore = now.Evaluations();
    const SphericalCycle was = former(v), is = now(v), own = (*p)(v);
    if (std::fabs(phi) < 1.56 && std::fabs(lambda) < 3.13) {
      formerInside += former.Evaluations() - formerBefore;
      nowInside += now.Evaluations() - nowBefore;
    }
    EXPECT_EQ(Bits(own.phi), Bits(is.phi));
    EXPECT_EQ(Bits(own.lambda), Bits(is.lambda));
    long double rootPhi, rootLambda, derivative;
    bool ok = std::isnan(was.phi) == std::isnan(is.phi);
    if (ok && !std::isnan(is.phi) && AdamsWorldIIRoot(v, is, rootPhi, rootLambda, derivative)) {
      // What an image within the inverter's bound of an exact one, and the forward's own rounding
      // of a few units, move the root by.
      const double moved = (kExactImageBound + 4 * vrm::granularity) * std::max(1.0, v.Length()) / double(derivative);
      const double phiExcess = std::fabs(is.phi - rootPhi) - std::fabs(was.phi - rootPhi);
      ok = phiExcess <= 2 * Ulp(double(rootPhi)) + moved * double(cosl(rootPhi));
      // The longitude of a pole is any; one of the bounding meridians is either.
      if (cosl(rootPhi) > 1e-9) {
        const auto off = [&](double l) { return std::fabs(std::remainder(double(l - rootLambda), vrm::twoPi)); };
        const double lambdaExcess = off(is.lambda) - off(was.lambda);
        ok = ok && lambdaExcess <= 2 * Ulp(double(rootLambda)) + moved;
      }
    }
    if (!ok && ++misses <= 5)
      ADD_FAILURE() << std::setprecision(17) << phi << " " << lambda << ": " << is.phi << " " << is.lambda << " was "
                    << was.phi << " " << was.lambda << ", root " << double(rootPhi) << " " << double(rootLambda);
  };
  OnGridAndEdgeRows(expectKept, {std::nextafter(vrm::piHalf, 0), 1e-8});
  EXPECT_EQ(misses, 0);
  // Inside the poles' and bounding meridians' rows, where the tree's starts take few steps.
  EXPECT_LT(nowInside * 3, formerInside) << nowInside << " against " << formerInside;
}

// ---- Lagrange ----

TEST(ConformalsTest, LagrangeDefaults) {
  const auto p = OnSphere<LagrangeDescriptor>();
  const auto& l = As<LagrangeEquatorial>(p);
  EXPECT_DOUBLE_EQ(l.Scale(), 4.0 / 3);
  EXPECT_EQ(l.W(), 0.75);
  const Vector2 origin = At(*p, 30, 0);
  EXPECT_NEAR(origin.x, 0, 1e-15);
  EXPECT_NEAR(origin.y, 0, 1e-15);
  const Vector2 circle = At(*p, 0, 120);
  EXPECT_NEAR(std::hypot(circle.x, circle.y), 8.0 / 3, 1e-14);
  // The poles, whatever the longitude.
  for (double lon : {-170.0, 0.0, 33.0}) {
    EXPECT_EQ(At(*p, 90, lon), Vector2(0, 2 * l.Scale()));
    EXPECT_EQ(At(*p, -90, lon), Vector2(0, -2 * l.Scale()));
  }
  // 3 pi/2 is -pi/2; pi is not wrapped.
  EXPECT_EQ((*p)(SphericalCycle(0.3, 1.5 * vrm::pi)), (*p)(SphericalCycle(0.3, -vrm::piHalf)));
  const Vector2 east = (*p)(SphericalCycle(0.3, vrm::pi)), west = (*p)(SphericalCycle(0.3, -vrm::pi));
  EXPECT_GT(east.x, 0);
  EXPECT_LT(west.x, 0);
}

// The numerical inverse starts from the complex arctangent: for the defaults (w = 3/4, the
// parallel 30°) and w = 3/2 about -40°, whose map repeats beyond 120° of longitude.
TEST(ConformalsTest, LagrangeStartMeetsTheImages) {
  const auto defaults = OnSphere<LagrangeDescriptor>();
  ExpectStartMeetsImages(defaults, *As<LagrangeEquatorial>(defaults).NewInverseStart(), {-90, 90, 7.5},
                         {-180, 180, 15}, 1e-12);
  const auto narrow = OnSphere(LagrangeDescriptor(), With<LagrangeDescriptor>({{0, LatitudeValue(-40)},
                                                                                {1, LongitudeValue(60)}}));
  ExpectStartMeetsImages(narrow, *As<LagrangeEquatorial>(narrow).NewInverseStart(), {-90, 90, 7.5},
                         {-115, 115, 11.5}, 1e-10);
}

// The sine of phi taken beside w lambda's sine and cosine keeps the forward's bits, for the
// defaults and a w beyond 1, whose angles w lambda pass pi.
TEST(ConformalsTest, LagrangeForwardKeepsItsBits) {
  using conformals::WrappedLongitude;
  const std::pair<std::shared_ptr<IProjection>, double> maps[] = {
      {OnSphere<LagrangeDescriptor>(), 30},
      {OnSphere(LagrangeDescriptor(), With<LagrangeDescriptor>({{0, LatitudeValue(-40)}, {1, LongitudeValue(60)}})),
       -40}};
  std::mt19937_64 random(86);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (const auto& [p, phi1] : maps) {
    const auto& l = As<LagrangeEquatorial>(p);
    const double w = l.W(), scale = l.Scale();
    const double s1 = vrm::Sin(phi1 * kDeg);
    const double k = vrm::Exp(vrm::Ln((1 - s1) / (1 + s1)) * (w * 0.5));
    const auto former = [&](double phi, double lambda) {
      lambda = WrappedLongitude(lambda);
      if (std::fabs(phi) == vrm::piHalf) return Vector2(0 * scale, std::copysign(2.0, phi) * scale);
      const double s = vrm::Sin(phi);
      const double v = vrm::Exp(vrm::Ln((1 + s) / (1 - s)) * (w * 0.5)) * k;
      const double inverse = 1 / v;
      double sine, cosine;
      vrm::SinCos(w * lambda, &sine, &cosine);
      const double m = 1 / ((v + inverse) * 0.5 + cosine);
      return Vector2(sine * (2 * m) * scale, (v - inverse) * m * scale);
    };
    const auto expectSame = [&](double phi, double lambda) {
      const Vector2 v = (*p)(SphericalCycle(phi, lambda)), f = former(phi, lambda);
      EXPECT_EQ(Bits(v.x), Bits(f.x)) << w << " " << phi << " " << lambda;
      EXPECT_EQ(Bits(v.y), Bits(f.y)) << w << " " << phi << " " << lambda;
    };
    OnGridAndEdgeRows(expectSame, {std::nextafter(vrm::piHalf, 0), 1e-8});
    for (int i = 0; i < 100000; ++i) expectSame(unit(random) * vrm::piHalf, unit(random) * vrm::pi);
  }
}

namespace {
// The former inverse: the start of libm's atan2, log, sinh and atan, unchecked within |lambda| <=
// 2.4, w lambda <= 1.8, |phi| <= 0.8, elsewhere where its image meets the target, else the inverter.
class FormerLagrangeInverse : public InverseTransformation {
 public:
  explicit FormerLagrangeInverse(const std::shared_ptr<IProjection>& p)
      : fP(p), fL(As<LagrangeEquatorial>(p)), fInverseScale(1 / fL.Scale()), fInverseW(1 / fL.W()),
        fLnK(vrm::Ln(fL.K())) {
    const double angle = std::min(fL.W() * 2.4, 1.8);
    fSin = std::sin(angle);
    fCos = std::cos(angle);
    const double a = fL.W() * std::asinh(std::tan(0.8));
    fLow = std::exp(2 * (fLnK - a));
    fHigh = std::exp(2 * (fLnK + a));
    auto tree = std::make_shared<SharedDensityTree>();
    tree->p = std::dynamic_pointer_cast<const Projection>(p);
    fInverter = std::make_unique<TransformationInverter>(*p, tree, nullptr, std::shared_ptr<const InverseTransformation>(
                                                                              std::shared_ptr<void>(), this));
  }
  SphericalCycle Start(const Vector2& p) const {
    const double u = 0.5 * p.x * fInverseScale, v = 0.5 * p.y * fInverseScale, u2 = u * u;
    const double lambda = std::atan2(2 * u, 1 - u2 - v * v) * fInverseW;
    const double a = 0.5 * std::log((u2 + (1 + v) * (1 + v)) / (u2 + (1 - v) * (1 - v)));
    if (!(std::fabs(lambda) <= vrm::pi + 1e-14) || std::isnan(a)) return SphericalCycle();
    return SphericalCycle(std::atan(std::sinh((a - fLnK) * fInverseW)), std::clamp(lambda, -vrm::pi, vrm::pi), 0, 0);
  }
  // The inverter's start.
  SphericalCycle operator()(const Vector2& p) const override { return Start(p); }
  bool Unchecked(const Vector2& p) const {
    const double u = 0.5 * p.x * fInverseScale, v = 0.5 * p.y * fInverseScale, u2 = u * u;
    const double d = 1 - u2 - v * v, n = u2 + (1 + v) * (1 + v), m = u2 + (1 - v) * (1 - v);
    return d * fSin >= 2 * std::fabs(u) * fCos && n >= fLow * m && n <= fHigh * m;
  }
  SphericalCycle Inverse(const Vector2& p) const {
    const SphericalCycle s = Start(p);
    if (InStandardGeographicRange(s) && (Unchecked(p) || ExactImage((*fP)(s), p))) return s;
    return (*fInverter)(p);
  }

 private:
  std::shared_ptr<IProjection> fP;
  const LagrangeEquatorial& fL;
  double fInverseScale, fInverseW, fLnK, fSin, fCos, fLow, fHigh;
  std::unique_ptr<TransformationInverter> fInverter;
};
}  // namespace

// The inverse against the former one on a 0.05° × 0.301° grid (each target also shifted by an
// ulp), the edge rows and the plane's zeros, for the defaults and a w beyond 1: the same bits, or
// (where the two-part start now answers unchecked, and where the inverter's steps follow other
// targets than before) no farther from the root than the former answer plus 2 ulp, its image
// within the inverse bound. The root is taken in long double, its latitude within 1e-3 of the
// equator in quadruple precision, where long double's rounding (1e-20) passes 2 ulp.
TEST(ConformalsTest, LagrangeInverseStaysNearTheFormerAnswers) {
  const std::shared_ptr<IProjection> maps[] = {
      OnSphere<LagrangeDescriptor>(),
      OnSphere(LagrangeDescriptor(), With<LagrangeDescriptor>({{0, LatitudeValue(-40)}, {1, LongitudeValue(60)}}))};
  const auto ulp = [](long double x) {
    const double d = std::fabs(double(x));
    return std::nextafter(d, 10.0) - d;
  };
  for (const auto& p : maps) {
    const auto& l = As<LagrangeEquatorial>(p);
    const FormerLagrangeInverse former(p);
    const long double lnK = std::log((long double)l.K());
    const __float128 lnKQuad = logq(l.K());
    int nearer = 0, failures = 0;
    const auto check = [&](const Vector2& v) {
      const SphericalCycle r = (*p)(v), o = former.Inverse(v);
      if (Bits(r.phi) == Bits(o.phi) && Bits(r.lambda) == Bits(o.lambda)) return;
      const long double u = 0.5L * v.x / l.Scale(), w = 0.5L * v.y / l.Scale(), u2 = u * u;
      const long double lambda = std::atan2(2 * u, (1 - w) * (1 + w) - u2) / l.W();
      const long double a = 0.5L * std::log((u2 + (1 + w) * (1 + w)) / (u2 + (1 - w) * (1 - w)));
      long double phi = std::atan(std::sinh((a - lnK) / l.W()));
      if (std::fabs(phi) < 1e-3) {
        const __float128 uq = __float128(0.5) * v.x / l.Scale(), wq = __float128(0.5) * v.y / l.Scale(), uq2 = uq * uq;
        const __float128 aq = __float128(0.5) * logq((uq2 + (1 + wq) * (1 + wq)) / (uq2 + (1 - wq) * (1 - wq)));
        phi = (long double)atanq(sinhq((aq - lnKQuad) / l.W()));
      }
      const bool ok = InStandardGeographicRange(o) && WithinInverseBound((*p)(r), v) &&
                      std::fabs(r.phi - phi) <= std::fabs(o.phi - phi) + 2 * ulp(phi) &&
                      std::fabs(r.lambda - lambda) <= std::fabs(o.lambda - lambda) + 2 * ulp(lambda);
      nearer += ok;
      if (!ok && failures++ < 10)
        ADD_FAILURE() << std::setprecision(17) << l.W() << " " << v.x << " " << v.y << ": " << r.phi << " "
                      << r.lambda << " against " << o.phi << " " << o.lambda << " root " << double(phi) << " "
                      << double(lambda);
    };
    for (double phi = -90; phi <= 90; phi += 0.05)
      for (double lambda = -180; lambda <= 180; lambda += 0.301) {
        const Vector2 v = (*p)(SphericalCycle(phi * kDeg, lambda * kDeg));
        check(v);
        check(Vector2(std::nextafter(v.x, 10.0), std::nextafter(v.y, -10.0)));
      }
    OnGridAndEdgeRows([&](double phi, double lambda) { check((*p)(SphericalCycle(phi, lambda))); },
                      {std::nextafter(vrm::piHalf, 0), 1e-8});
    for (const double x : {0.0, -0.0, 1e-300, -1e-300})
      for (const double y : {0.0, -0.0, 1e-300, 1.0, -2.5, vrm::Nan}) check(Vector2(x, y));
    EXPECT_EQ(failures, 0) << l.W();
    EXPECT_GT(nearer, 100000) << l.W();
  }
}

// The inverse's start tables against quadruple precision: each first part the value rounded to
// double, the two parts together within 2^-100 of it (relative), and each reciprocal the rounded
// reciprocal of its centre.
TEST(ConformalsTest, LagrangeTablesHoldTheirValuesInTwoParts) {
  const auto check = [](const char* name, int i, double hi, double lo, __float128 exact) {
    SCOPED_TRACE(testing::Message() << name << " " << i);
    EXPECT_EQ(hi, double(exact));
    EXPECT_LE(fabsq(__float128(hi) + lo - exact), fabsq(exact) * ldexpq(1, -100));
  };
  for (int k = 0; k <= 64; ++k)
    check("atan", k, kLagrangeAtanHi[k], kLagrangeAtanLo[k], atanq(__float128(k) / 64));
  for (int j = 0; j < 256; ++j) {
    const __float128 c = 1 + (j + __float128(0.5)) / 256;
    EXPECT_EQ(kLagrangeLogInverse[j], double(1 / c)) << j;
    check("log", j, kLagrangeLogHi[j], kLagrangeLogLo[j], logq(c));
  }
  for (int j = 0; j < 64; ++j) check("exp", j, kLagrangeExpHi[j], kLagrangeExpLo[j], exp2q(__float128(j) / 64));
}

TEST(ConformalsTest, OblatedLagrangeIsAPolynomialOfTheLagrange) {
  const auto lagrange = OnSphere(LagrangeDescriptor(), With<LagrangeDescriptor>({{0, LatitudeValue(0)},
                                                                                  {1, LongitudeValue(180)}}));
  const double a = 1.3;
  const auto plain = OnSphere(OblatedLagrangeDescriptor(),
                              With<OblatedLagrangeDescriptor>({{3, RealValue(a)}, {4, RealValue(0)}}));
  const auto oblated = OnSphere<OblatedLagrangeDescriptor>();
  for (double lat = -80; lat <= 80; lat += 20)
    for (double lon = -170; lon <= 170; lon += 34) {
      const Vector2 l = At(*lagrange, lat, lon), v = At(*plain, lat, lon);
      EXPECT_NEAR(v.x, a * l.x, 1e-14) << lat << " " << lon;
      EXPECT_NEAR(v.y, a * l.y, 1e-14) << lat << " " << lon;
      // The defaults: (z + 0.01 z^3) / 0.86 with z = 0.86 times the Lagrange point.
      const double s = 0.86, zx = s * l.x, zy = s * l.y;
      const double cx = zx * (zx * zx - 3 * zy * zy), cy = zy * (3 * zx * zx - zy * zy);
      const Vector2 o = At(*oblated, lat, lon);
      EXPECT_NEAR(o.x, (zx + 0.01 * cx) / s, 1e-13) << lat << " " << lon;
      EXPECT_NEAR(o.y, (zy + 0.01 * cy) / s, 1e-13) << lat << " " << lon;
    }
  // The inner map of the defaults is the world in a circle of radius 4.
  const auto& inner = As<LagrangeEquatorial>(As<OblatedLagrangeEquatorial>(oblated).Inner());
  EXPECT_EQ(inner.Scale(), 2);
  EXPECT_EQ(inner.W(), 0.5);
}

TEST(ConformalsTest, UnusableStoredLagrangeParametersAreRefused) {
  const double inf = HUGE_VAL, nan = vrm::Nan;
  for (const auto& [index, value] : std::vector<std::pair<unsigned long, double>>{
           {2, 0}, {2, inf}, {2, nan}, {3, nan}, {4, -inf}, {5, inf}, {6, nan}}) {
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&, index = index, value = value] {
                OnSphere(OblatedLagrangeDescriptor(),
                         With<OblatedLagrangeDescriptor>({{index, RealValue(value)}}));
              }),
              5)
        << index << " " << value;
  }
  for (const auto& [index, value] :
       std::vector<std::pair<unsigned long, ProjectionParameterValuePtr>>{{0, LatitudeValue(90)},
                                                                          {0, LatitudeValue(-90)},
                                                                          {0, LatitudeValue(nan)},
                                                                          {1, LongitudeValue(0)},
                                                                          {1, LongitudeValue(inf)}}) {
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&, index = index, value = value] {
                OnSphere(LagrangeDescriptor(), With<LagrangeDescriptor>({{index, value}}));
              }),
              5)
        << index;
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&, index = index, value = value] {
                OnSphere(OblatedLagrangeDescriptor(), With<OblatedLagrangeDescriptor>({{index, value}}));
              }),
              5)
        << index;
  }
}

TEST(ConformalsTest, OblatedLagrangeNeedsTheRegisteredLagrange) {
  const auto made = OnSphere<OblatedLagrangeDescriptor>();
  int constructed = -1, cloned = -1;
  // Inside a registry's set-up, look-ups go to that registry, which has no "Lagrange".
  ProjectionRegistry registry(ProjectionDescriptorMakers{[&] {
    constructed = CodeOf<ProjectionManagerError>([] { OnSphere<OblatedLagrangeDescriptor>(); });
    cloned = CodeOf<ProjectionManagerError>([&] { made->Clone(); });
    return ProjectionDescriptorPtr(std::make_shared<OblatedLagrangeDescriptor>());
  }});
  registry.EnsureSetup();
  EXPECT_EQ(constructed, 1);
  EXPECT_EQ(cloned, 1);
  // With the family's makers the inner Lagrange is found there.
  int found = -1;
  ProjectionRegistry family(ProjectionDescriptorMakers{
      ConformalMakers()[4], [&] {
        found = CodeOf<ProjectionManagerError>([] { OnSphere<OblatedLagrangeDescriptor>(); });
        return ProjectionDescriptorPtr(std::make_shared<OblatedLagrangeDescriptor>());
      }});
  family.EnsureSetup();
  EXPECT_EQ(found, -1);
}

TEST(ConformalsTest, ClonesMapAlike) {
  for (const Member& m : Members()) {
    const auto p = m.make(), clone = p->Clone();
    for (double lat = -80; lat <= 80; lat += 40)
      for (double lon = -170; lon <= 170; lon += 85) {
        const Vector2 a = At(*p, lat, lon), b = At(*clone, lat, lon);
        EXPECT_TRUE(a == b || (NoPointAt(a) && NoPointAt(b))) << m.name << " " << lat << " " << lon;
      }
  }
}

// ---- the ellipse ----

TEST(ConformalsTest, EllipseOfTheDefaultModularAngle) {
  const auto p = OnSphere<EllipticConformalDescriptor>();
  const Vector2 east = At(*p, 0, 180), north = At(*p, 90, 0);
  EXPECT_NEAR(east.x, 6.601, 1e-3);
  EXPECT_NEAR(east.y, 0, 1e-15);
  EXPECT_EQ(north.x, 0);
  EXPECT_NEAR(north.y, 3.300, 1e-3);
  const double A = east.x, B = north.y;
  // The axes' ratio of these steps is 2 - 2.028e-6 (in 40 digits: 2.3094018573481592 / 1.1547020995577722).
  EXPECT_NEAR(A / B, 2 - 2.028027e-6, 1e-12);
  for (double lat = -90; lat <= 90; lat += 2.5)
    for (double lon : {-180.0, 180.0}) {
      const Vector2 v = At(*p, lat, lon);
      EXPECT_NEAR((v.x / A) * (v.x / A) + (v.y / B) * (v.y / B), 1, 1e-14) << lat << " " << lon;
    }
  // Symmetric in both axes.
  for (double lat = -80; lat <= 80; lat += 20)
    for (double lon = 10; lon <= 170; lon += 40) {
      const Vector2 v = At(*p, lat, lon), w = At(*p, lat, -lon), s = At(*p, -lat, lon);
      EXPECT_EQ(w.x, -v.x);
      EXPECT_EQ(w.y, v.y);
      EXPECT_EQ(s.x, v.x);
      EXPECT_EQ(s.y, -v.y);
    }
  // The east-west scale at the centre is 1; the centre is the origin.
  EXPECT_NEAR((*p)(SphericalCycle(0, 0.001)).x / 0.001, 1, 3e-5);
  EXPECT_EQ(At(*p, 0, 0), Vector2(0, 0));
}

// The ellipse's forward against its former steps through BulirschElliptic, for three modular
// angles, on the half-degree grid and the edge rows.
TEST(ConformalsTest, EllipticConformalForwardKeepsItsBits) {
  using namespace conformals;
  for (double alpha : {23.895833333333332, 45.0, 89.8}) {
    const auto p =
        OnSphere(EllipticConformalDescriptor(), With<EllipticConformalDescriptor>({{0, LatitudeValue(alpha)}}));
    const auto& e = As<EllipticConformalEquatorial>(p);
    const double S = e.SinAlpha(), C = e.CosAlpha(), S2 = S * S, q = vrm::pi / (e.KPrime() * 4);
    const double lessAlpha = S * S / (1 + C), scale = e.F();
    const auto former = [&](double phi, double lambda) {
      lambda = WrappedLongitude(lambda);
      double sphi, cphi, slambda, clambda;
      vrm::SinCos(phi, &sphi, &cphi);
      vrm::SinCos(lambda, &slambda, &clambda);
      cphi = std::fabs(cphi);
      const double lessC = sphi * sphi / (1 + cphi);
      const double lessL = clambda <= 0 ? 1 - clambda : slambda * slambda / (1 + clambda);
      const double moreL = clambda >= 0 ? 1 + clambda : slambda * slambda / (1 - clambda);
      const double lessG0 = lessC + cphi * lessL, moreG0 = lessC + cphi * moreL;
      const double h = 2 * lessAlpha * cphi, g = moreG0 * (1 + C), l = h - g, G = g + h;
      const double E = lessG0 * S2;
      const double e3 = E - 2 * G * C;
      const double root = std::sqrt(NotNegative(e3 * e3 + 8 * C * S2 * lessC * G)), W = E + root;
      const double e1 = E - 2 * l, e2 = E + 2 * l;
      const double wLess = e1 >= 0 ? e1 + root : 8 * S2 * lessC * l / (root - e1);
      const double wMore = e2 >= 0 ? e2 + root : -8 * cphi * S2 * lessL * l / (root - e2);
      const double cosine = RootOf(wLess * wMore);
      const double beta = BulirschElliptic(cosine / (2 * std::fabs(l) * S), S, 1, 1) * q;
      double st, ct;
      if (l > 0)
        vrm::SinCos(beta, &ct, &st);
      else
        vrm::SinCos(beta, &st, &ct);
      const double sLess = e3 >= 0 ? e3 + root : 8 * C * S2 * lessC * G / (root - e3);
      const double e4 = 2 * G - E;
      const double gLess = e4 <= 0 ? e4 - root : 8 * cphi * S2 * moreL * G / (e4 + root);
      const double u1 =
          BulirschElliptic(RootOf(sLess * (W + 2 * C * G)) / (C * RootOf(gLess * (2 * G + W))), C, 1, 1);
      double sh, ch;
      vrm::SinhCosh(u1 * q, &sh, &ch);
      return Vector2(scale * SignOf(lambda) * st * (2 * ch), scale * SignOf(phi) * ct * (2 * sh));
    };
    const auto expectSame = [&](double phi, double lambda) {
      const Vector2 v = (*p)(SphericalCycle(phi, lambda)), w = former(phi, lambda);
      EXPECT_EQ(Bits(v.x), Bits(w.x)) << alpha << ": " << phi << " " << lambda;
      EXPECT_EQ(Bits(v.y), Bits(w.y)) << alpha << ": " << phi << " " << lambda;
    };
    OnGridAndEdgeRows(expectSame);
  }
}

TEST(ConformalsTest, ModularAngleSetsTheAxisRatio) {
  const auto ratio = [](double alpha) {
    const auto p = OnSphere(EllipticConformalDescriptor(),
                            With<EllipticConformalDescriptor>({{0, LatitudeValue(alpha)}}));
    return At(*p, 0, 180).x / At(*p, 90, 0).y;
  };
  EXPECT_NEAR(ratio(45), 1.525, 1e-3);
  EXPECT_NEAR(ratio(89.8), 1.0017, 1e-4);
  // A stored angle outside the filter's range takes its fallback, whatever the value's filter.
  const double fallback = ratio(23.895833333333332);
  EXPECT_EQ(ratio(0), fallback);
  EXPECT_EQ(ratio(vrm::Nan), fallback);
  EXPECT_EQ(ratio(95), fallback);
}

// ---- GS50 ----

// GS50's aspect on its own datum: the sphere, Clarke 1866, GRS 1980, WGS 84.
std::shared_ptr<IProjection> GS50Aspect(uint64_t aspect) {
  const ProjectionFactoryPtr f = GS50Descriptor().Aspects()->Nth(aspect);
  return f->New(f->GetAspect()->GetAspectDatum()->Does(*Sphere()), f->DefaultCenter(), f->DefaultCenter(), nullptr);
}

// The window's longitudes from 179 degrees east across the antimeridian to 64 west, in [-180, 180].
std::vector<double> WindowLongitudes() {
  std::vector<double> longitudes;
  for (double lon = 179; lon <= 296; lon += 9) longitudes.push_back(lon > 180 ? lon - 360 : lon);
  return longitudes;
}

TEST(ConformalsTest, GS50CentrePointsAndWindow) {
  for (uint64_t a = 0; a < 4; ++a) {
    const auto p = GS50Aspect(a);
    const Vector2 centre = At(*p, 45, -120);
    EXPECT_NEAR(centre.x, 0, 1e-15) << a;
    EXPECT_NEAR(centre.y, 0, 1e-15) << a;
    EXPECT_TRUE(NoPointAt(At(*p, 10, -100))) << a;
    const struct {
      double lat, lon;
      bool in;
    } edges[] = {{17, -100, true},   {76, -100, true},   {16.99, -100, false}, {76.01, -100, false},
                 {40, 179, true},    {40, -64, true},    {40, 178.99, false},  {40, -63.99, false},
                 {40, 180, true},    {40, -180, true},   {90, -100, false},    {40, vrm::Nan, false}};
    for (const auto& e : edges) {
      const SphericalCycle s(e.lat * kDeg, e.lon * kDeg);
      EXPECT_EQ(p->InDomain(s), e.in) << a << ": " << e.lat << ", " << e.lon;
      EXPECT_EQ(!NoPointAt((*p)(s)), e.in) << a << ": " << e.lat << ", " << e.lon;
    }
    // The outline runs along the window's border, up its western meridian first.
    const auto curves = OutlineCurves(*p);
    ASSERT_EQ(curves.size(), 4u) << a;
    const Vector2 start = curves[0]->F(UnitInterval(0)), corner = At(*p, 17, 179);
    EXPECT_EQ(start, corner) << a;
    EXPECT_EQ(curves[0]->F(UnitInterval(1)), At(*p, 76, 179)) << a;
    EXPECT_EQ(curves[2]->F(UnitInterval(0)), At(*p, 76, -64)) << a;
    // A clone maps bit for bit.
    const auto clone = p->Clone();
    for (double lat = 17; lat <= 76; lat += 6.5)
      for (double lon : WindowLongitudes()) EXPECT_EQ(At(*clone, lat, lon), At(*p, lat, lon)) << a;
  }
  ExpectPoints(*GS50Aspect(0), {{40, -100, 0.2618094, -0.0546969, 1e-7}, {20, -155, -0.5867528, -0.2951432, 1e-7}},
               "GS50 sphere");
}

// ---- August and the masque ----

TEST(ConformalsTest, AugustPointsAndInverse) {
  const auto p = OnSphere<AugustDescriptor>();
  ExpectPoints(*p,
               {{0, 0, 0, 0, 0},
                {0, 180, 16.0 / 3, 0, 1e-15},
                {0, -180, -16.0 / 3, 0, 1e-15},
                {90, 0, 0, 8.0 / 3, 1e-15},
                {90, 123, 0, 8.0 / 3, 1e-15},
                {-90, -40, 0, -8.0 / 3, 1e-15}},
               "August");
  const SphericalCycle origin = (*p)(Vector2(0, 0));
  EXPECT_NEAR(origin.phi, 0, 1e-15);
  EXPECT_NEAR(origin.lambda, 0, 4e-15);
  const SphericalCycle cusp = (*p)(Vector2(16.0 / 3, 0));
  EXPECT_NEAR(cusp.phi, 0, 1e-15);
  EXPECT_NEAR(cusp.lambda, vrm::pi, 1e-7);  // the map is flat at its cusp
  for (const Vector2& outside : {Vector2(6, 0), Vector2(0, 2.7), Vector2(-5.4, 0), Vector2(4, 3), Vector2(vrm::Nan, 0),
                                 Vector2(0, HUGE_VAL)})
    EXPECT_TRUE(NoLocationAt((*p)(outside))) << outside.x << " " << outside.y;
  // Forward then inverse over the globe, up to the poles and the edge meridians.
  double worst = 0;
  for (double lat = -89.5; lat <= 89.5; lat += 3.5)
    for (double lon = -179.5; lon <= 179.5; lon += 3.5) {
      const SphericalCycle back = (*p)(At(*p, lat, lon));
      worst = std::max({worst, std::fabs(back.phi - lat * kDeg), std::fabs(back.lambda - lon * kDeg)});
    }
  EXPECT_LE(worst, 1e-12);
}

TEST(ConformalsTest, AugustAnalyzer) {
  const auto p = OnSphere<AugustDescriptor>();
  const auto analyzer = p->GetAnalyzer();
  // The partials, h^2 and the areal isocol at (0.3, 0.5), from the forward by mpmath's diff at 40 digits.
  const SphericalCycle s(0.3, 0.5);
  double d[4];
  ASSERT_TRUE(analyzer->Partials(s, d));
  const double expected[4] = {-0.040766006663368436, 1.0190112111377712, 1.0666516172437263, 0.038945253681453462};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(d[i], expected[i], 1e-12) << i;
  EXPECT_NEAR(analyzer->HSquare(s), 1.1394075398679346, 1e-12);
  double north, east;
  EXPECT_NEAR(analyzer->ArealIsocolAzimuth(s, &north, &east), -1.0510915693220874, 1e-12);
  EXPECT_NEAR(north, 0.5207776561875673, 1e-12);
  EXPECT_NEAR(east, 0.2846647485909198, 1e-12);
  // x_phi and y_lambda vanish on the equator; k^2 and the areal scale are h^2.
  for (double lon : {-170.0, -60.0, 0.0, 25.0, 140.0}) {
    const SphericalCycle e(0, lon * kDeg);
    EXPECT_EQ(analyzer->XPartialPhi(e), 0) << lon;
    EXPECT_EQ(analyzer->YPartialLambda(e), 0) << lon;
  }
  for (double lat = -80; lat <= 80; lat += 32)
    for (double lon = -170; lon <= 170; lon += 68) {
      const SphericalCycle q(lat * kDeg, lon * kDeg);
      EXPECT_EQ(analyzer->KSquare(q), analyzer->HSquare(q)) << lat << " " << lon;
      EXPECT_EQ(analyzer->Area(q), analyzer->HSquare(q)) << lat << " " << lon;
    }
}

TEST(ConformalsTest, MasquePointsOutlineAndBase) {
  const auto p = OnSphere<MasqueDescriptor>();
  const Vector2 a = (*p)(SphericalCycle(0.3, 0.5)), b = (*p)(SphericalCycle(-0.7, 2.5));
  EXPECT_NEAR(a.x, 3.6489133786450383, 1e-12);
  EXPECT_NEAR(a.y, -0.7306728445646808, 1e-12);
  EXPECT_NEAR(b.x, 1.3745781901779082, 1e-12);
  EXPECT_NEAR(b.y, 0.35748622168394517, 1e-12);
  // (0, 0) lands on a cusp of the epicycloid.
  const Vector2 cusp = At(*p, 0, 0);
  EXPECT_NEAR(std::fabs(cusp.x), 16.0 / 3, 1e-12);
  EXPECT_NEAR(cusp.y, 0, 1e-12);
  // Two closed paths of four curves: the globe just inside its edges and the sliver along the
  // central meridian.
  const PlanePathListPtr bounds = p->GetBounds();
  ASSERT_EQ(bounds->size(), 2u);
  for (const auto& path : *bounds) {
    EXPECT_TRUE(path->IsClosed());
    EXPECT_EQ(std::distance(path->begin(), path->end()), 4);
  }
  // The base is made on the masque's own datum.
  const auto datum = std::make_shared<const Datum>(UTF8String("Sphere: GRS 1980 authalic"));
  const auto f = MasqueDescriptor().DefaultAspect();
  const auto own = f->New(datum, f->DefaultCenter(), f->DefaultCenter(), nullptr);
  const auto& base = As<MasqueEquatorial>(own).BaseProjection();
  ASSERT_TRUE(base);
  EXPECT_TRUE(dynamic_cast<const AugustEquatorial*>(base.get()));
  EXPECT_EQ(base->GetDatum(), own->GetDatum());
  const auto clone = own->Clone();
  const auto& cloneBase = As<MasqueEquatorial>(clone).BaseProjection();
  EXPECT_NE(cloneBase, base);
  EXPECT_EQ(cloneBase->GetDatum(), own->GetDatum());
}

// Beside both poles the images crowd toward the origin (as 1 / ln of the colatitude), where
// the numerical inverse alone did not converge. Every point comes back within 1e-12 on a fresh object and
// on one that has inverted the others, and the start alone already does; the origin, the image of
// both poles, answers a pole; beyond the edge meridians nothing.
TEST(ConformalsTest, MasqueInvertsBesideThePoles) {
  const auto shared = OnSphere<MasqueDescriptor>();
  const auto& start = As<MasqueEquatorial>(shared);
  for (double lat : {89.999, 89.99999, 89.9, 87.0, 60.0, 0.001, -0.001, -60.0, -87.0, -89.9, -89.999, -89.99999})
    for (double lon : {-180.0, -179.999, -150.0, -110.0, -60.0, -0.001, 0.001, 45.0, 110.0, 175.0, 179.999, 180.0}) {
      SCOPED_TRACE(testing::Message() << lat << " " << lon);
      const SphericalCycle s(lat * kDeg, lon * kDeg);
      const Vector2 image = (*shared)(s);
      const auto fresh = OnSphere<MasqueDescriptor>();
      EXPECT_TRUE(fresh->InRange(image));
      EXPECT_LE(RoundTripAngle(*fresh, lat, lon), 1e-12);
      EXPECT_LE(RoundTripAngle(*shared, lat, lon), 1e-12);
      EXPECT_LE(GreatCircleAngle(start.InverseStart(image), s), 1e-12);
    }
  EXPECT_EQ(std::fabs((*OnSphere<MasqueDescriptor>())(Vector2(0, 0)).phi), vrm::piHalf);
  // The Mercator point (l, 0) is the base's (0, pi - 2 atan(l / 2)): inside the edge it inverts,
  // beyond it (l = 3.2, 4) it has no location.
  const auto& base = *start.BaseProjection();
  for (double l : {3.14, -3.14, 3.2, -3.2, 4.0}) {
    const Vector2 target = base(SphericalCycle(0, std::copysign(vrm::pi - 2 * std::atan(std::fabs(l) / 2), l)));
    const SphericalCycle back = (*OnSphere<MasqueDescriptor>())(target);
    if (std::fabs(l) < vrm::pi) {
      EXPECT_NEAR(back.phi, 0, 1e-12) << l;
      EXPECT_NEAR(back.lambda, l, 1e-12) << l;
    } else {
      EXPECT_TRUE(NoLocationAt(back)) << l;
    }
  }
}

// ---- Eisenlohr ----

constexpr double kEisenlohrEdge = 6.211237930999467, kEisenlohrPole = 2.5015823309493244;

TEST(ConformalsTest, EisenlohrPointsInverseAndOutline) {
  const auto p = OnSphere<EisenlohrDescriptor>();
  ExpectPoints(*p,
               {{0, 0, 0, 0, 0},
                {0, 180, kEisenlohrEdge, 0, 1e-14},
                {0, -180, -kEisenlohrEdge, 0, 1e-14},
                {90, 0, 0, kEisenlohrPole, 1e-15},
                {-90, 77, 0, -kEisenlohrPole, 1e-15}},
               "Eisenlohr");
  EXPECT_EQ(As<EisenlohrEquatorial>(p).ScaleFactor(), 3 + 2 * std::sqrt(2.0));
  EXPECT_EQ((*p)(Vector2(0, 0)), SphericalCycle(0, 0));
  const SphericalCycle back = (*p)((*p)(SphericalCycle(0.3, 0.5)));
  EXPECT_NEAR(back.phi, 0.3, 1e-13);
  EXPECT_NEAR(back.lambda, 0.5, 1e-13);
  RoundTripGrid(*p, 1e-12);
  // The outline's two curves are the edge meridians' images, the western one first, running north.
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 2u);
  const struct {
    int curve;
    double t, x, y;
  } outline[] = {{0, 0, 0, -kEisenlohrPole}, {0, 0.5, -kEisenlohrEdge, 0}, {0, 1, 0, kEisenlohrPole},
                 {1, 0.5, kEisenlohrEdge, 0}, {1, 1, 0, -kEisenlohrPole}};
  for (const auto& o : outline) {
    const Vector2 v = curves[o.curve]->F(UnitInterval(o.t));
    EXPECT_NEAR(v.x, o.x, 1e-14) << o.curve << " " << o.t;
    EXPECT_NEAR(v.y, o.y, 1e-14) << o.curve << " " << o.t;
  }
  for (double t = 0.05; t < 1; t += 0.1) {
    const Vector2 v = curves[0]->F(UnitInterval(t)), w = At(*p, (t * 180 - 90), -180);
    EXPECT_NEAR(v.x, w.x, 1e-13) << t;
    EXPECT_NEAR(v.y, w.y, 1e-13) << t;
  }
}

// The iteration has a cap: off the map, at its cusps, infinite or not a number, each answers.
// Eisenlohr's forward against its former steps (each quotient and root on its own, sqrt(2 C)
// taken afresh), on the half-degree grid, the edge rows and points off the grid.
TEST(ConformalsTest, EisenlohrForwardKeepsItsBits) {
  const auto p = OnSphere<EisenlohrDescriptor>();
  const auto former = [](double phi, double lambda) {
    double s1, c1, s2, c2;
    vrm::SinCos(lambda / 2, &s1, &c1);
    vrm::SinCos(phi / 2, &s2, &c2);
    const double C = vrm::Cos(phi), e = std::sqrt(0.5 * C);
    const double T = s2 / (std::sqrt(2 * C) * c1 + c2);
    const double V = std::sqrt(((c1 + s1) * e + c2) / (c2 + (c1 - s1) * e));
    const double W = std::sqrt(2 / (1 + T * T));
    const double K = conformals::kEisenlohrK;
    return Vector2(K * (W * (V - 1 / V) - 2 * vrm::Ln(V)), K * (W * T * (V + 1 / V) - 2 * vrm::Atan(T)));
  };
  const auto expectSame = [&](double phi, double lambda) {
    const Vector2 v = (*p)(SphericalCycle(phi, lambda)), w = former(phi, lambda);
    EXPECT_EQ(Bits(v.x), Bits(w.x)) << phi << " " << lambda;
    EXPECT_EQ(Bits(v.y), Bits(w.y)) << phi << " " << lambda;
  };
  OnGridAndEdgeRows(expectSame, {std::nextafter(vrm::piHalf, 0), vrm::piHalf - 1e-8});
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int k = 0; k < 20000; ++k) expectSame(unit(random) * vrm::piHalf, unit(random) * vrm::pi);
}

TEST(ConformalsTest, EisenlohrInverseAlwaysAnswers) {
  const auto p = OnSphere<EisenlohrDescriptor>();
  const double inf = HUGE_VAL, nan = vrm::Nan;
  for (const Vector2& outside :
       {Vector2(10, 10), Vector2(kEisenlohrEdge + 1e-6, 0), Vector2(-kEisenlohrEdge - 1e-6, 0),
        Vector2(0, kEisenlohrPole + 1e-6), Vector2(0, -kEisenlohrPole - 1e-6), Vector2(3, 4.1), Vector2(-6.2, 1),
        Vector2(nan, 0), Vector2(0, nan), Vector2(inf, 0),
        Vector2(-inf, 0), Vector2(0, inf), Vector2(0, -inf), Vector2(inf, inf), Vector2(1e300, -1e300)})
    EXPECT_TRUE(NoLocationAt((*p)(outside))) << outside.x << " " << outside.y;
  // The cusps at the poles' images: the pole, or no location where the iteration does not settle.
  for (double sign : {1.0, -1.0}) {
    const SphericalCycle pole = (*p)(Vector2(0, sign * kEisenlohrPole));
    EXPECT_TRUE(NoLocationAt(pole) || std::fabs(pole.phi - sign * vrm::piHalf) < 1e-7) << pole.phi;
  }
}

TEST(ConformalsTest, EisenlohrAnalyzer) {
  const auto p = OnSphere<EisenlohrDescriptor>();
  const auto analyzer = p->GetAnalyzer();
  const SphericalCycle s(0.3, 0.5);
  double d[4];
  ASSERT_TRUE(analyzer->Partials(s, d));
  const double expected[4] = {-0.0479941472790692, 1.0220994713483256, 1.0698842585650905, 0.04585056016016322};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(d[i], expected[i], 1e-12) << i;
  EXPECT_NEAR(analyzer->HSquare(s), 1.146955764898418, 1e-12);
  EXPECT_NEAR(analyzer->IsocolAzimuth(s), 2.191887923660003, 1e-12);
  double north, east;
  analyzer->ArealIsocolAzimuth(s, &north, &east);
  // dA/dphi and -dA/dlambda of the forward, by mpmath's diff at 40 digits.
  EXPECT_NEAR(north, 0.49090023777528301, 1e-12);
  EXPECT_NEAR(east, -0.33557886064285887, 1e-12);
  // The conformal identities, and K^2 along the bounding meridian and at the poles.
  for (double lat = -85; lat <= 85; lat += 17)
    for (double lon = -175; lon <= 175; lon += 25) {
      const SphericalCycle q(lat * kDeg, lon * kDeg);
      ASSERT_TRUE(analyzer->Partials(q, d));
      const double c = std::cos(q.phi);
      EXPECT_NEAR(d[1], d[2] * c, 1e-15) << lat << " " << lon;
      EXPECT_NEAR(d[3], -d[0] * c, 1e-15) << lat << " " << lon;
      EXPECT_EQ(analyzer->KSquare(q), analyzer->HSquare(q));
      EXPECT_EQ(analyzer->Area(q), analyzer->HSquare(q));
    }
  for (double lat = -90; lat <= 90; lat += 15) {
    for (double lon : {-180.0, 180.0}) {
      EXPECT_EQ(analyzer->HSquare(SphericalCycle(lat * kDeg, lon * kDeg)), 33.970562748477136) << lat;
    }
    // The closed form tends to it.
    if (std::fabs(lat) < 90) {
      EXPECT_NEAR(analyzer->HSquare(SphericalCycle(lat * kDeg, vrm::pi - 1e-9)), 33.970562748477136, 1e-6) << lat;
    }
  }
  EXPECT_EQ(analyzer->HSquare(SphericalCycle(vrm::piHalf, 0.4)), 33.970562748477136);
}

// The closed-form partials against central differences of the forward.
TEST(ConformalsTest, ClosedFormPartialsAgainstDifferences) {
  for (const auto& p : {OnSphere<AugustDescriptor>(), OnSphere<EisenlohrDescriptor>()}) {
    const auto analyzer = p->GetAnalyzer();
    const double h = 1e-5;
    for (double lat = -80; lat <= 80; lat += 10)
      for (double lon = -170; lon <= 170; lon += 20) {
        const double phi = lat * kDeg, lambda = lon * kDeg;
        const Vector2 e = (*p)(SphericalCycle(phi, lambda + h)), w = (*p)(SphericalCycle(phi, lambda - h));
        const Vector2 n = (*p)(SphericalCycle(phi + h, lambda)), so = (*p)(SphericalCycle(phi - h, lambda));
        const double differences[4] = {(n.x - so.x) / (2 * h), (e.x - w.x) / (2 * h), (n.y - so.y) / (2 * h),
                                       (e.y - w.y) / (2 * h)};
        double d[4];
        ASSERT_TRUE(analyzer->Partials(SphericalCycle(phi, lambda), d));
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(d[i], differences[i], 1e-8) << lat << " " << lon << " " << i;
        EXPECT_NEAR(analyzer->HSquare(SphericalCycle(phi, lambda)), d[0] * d[0] + d[2] * d[2], 1e-12) << lat << " " << lon;
        // The areal scale's gradient outputs, against differences of h^2.
        const auto A = [&](double dp, double dl) { return analyzer->HSquare(SphericalCycle(phi + dp, lambda + dl)); };
        const double dAphi = (A(h, 0) - A(-h, 0)) / (2 * h), dAlambda = (A(0, h) - A(0, -h)) / (2 * h);
        double north, east;
        analyzer->ArealIsocolAzimuth(SphericalCycle(phi, lambda), &north, &east);
        EXPECT_NEAR(north, dAphi, 1e-7 * std::max(1.0, std::fabs(dAphi))) << lat << " " << lon;
        EXPECT_NEAR(std::fabs(east), std::fabs(dAlambda), 1e-7 * std::max(1.0, std::fabs(dAlambda)))
            << lat << " " << lon;
      }
  }
}

// A walk along a parallel (latitude 60 degrees: radius 0.5 in space), its steps made exactly.
TEST(ConformalsTest, WalkedCurvatureKeepsEachStepsAbscissa) {
  const Spherical p0(60 * kDeg, 0.2, 0);
  const auto along = [](const Spherical& origin, double aim) {
    const double east = std::sin(aim) > 0 ? 1 : -1;
    return Spherical(origin.phi, origin.lambda + east * 0.003 / std::cos(origin.phi), 0);
  };
  const auto walk = [&](std::initializer_list<int> dropped) {
    int step = 0;
    return conformals::WalkedCurvatureRadius(p0, vrm::piHalf, [&](const Spherical& origin, double aim) {
      ++step;
      for (int d : dropped)
        if (d == step) return Spherical(vrm::Nan, 0, 0);
      return along(origin, aim);
    });
  };
  EXPECT_NEAR(walk({}), 0.5, 1e-9);
  // The second forward step dropped: the backward samples keep their own abscissas.
  EXPECT_NEAR(walk({2}), 0.5, 1e-7);
  EXPECT_NEAR(walk({1, 2, 5}), 0.5, 1e-4);
  // Two samples make a chord; fewer make nothing.
  EXPECT_EQ(walk({2, 3, 4, 5}), HUGE_VAL);
  EXPECT_TRUE(std::isnan(walk({1, 2, 3, 4, 5})));
}

TEST(ConformalsTest, EisenlohrIsocolCurvature) {
  const auto p = OnSphere<EisenlohrDescriptor>();
  const auto analyzer = p->GetAnalyzer();
  // Against the numerical analyzer's radius from second and third derivatives.
  const auto numerical = NewProjectionAnalyzer(*p, 0);
  for (const auto& [lat, lon] : std::vector<std::pair<double, double>>{{17, 29}, {-40, 100}, {60, -150}, {5, 5}}) {
    const SphericalCycle q(lat * kDeg, lon * kDeg);
    const double walked = analyzer->IsocolCurvature(q), reference = numerical->IsocolCurvature(q);
    EXPECT_NEAR(walked / reference, 1, 1e-4) << lat << " " << lon;
  }
  EXPECT_TRUE(std::isnan(analyzer->IsocolCurvature(SphericalCycle(2, 0))));
}

// ---- unregistered constructions ----

std::shared_ptr<ProjectionParameterArray> Weight(double w) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(RealValue(w), true, true);
  return parameters;
}

template <class T>
std::shared_ptr<IProjection> Construct(std::shared_ptr<const ProjectionParameterArray> parameters,
                                       const ProjectionCenter& centre = conformals::OriginCentre()) {
  return std::make_shared<T>(Sphere(), centre, centre, std::move(parameters), ProjectionTraitsSet::FromBits(4));
}

std::shared_ptr<IProjection> Optimal(uint16_t mode, double c) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  auto modes = std::make_shared<EnumerationParameterValue>(UTF8String("mode"));
  *modes += UTF8String("Eisenlohr to stereographic");
  *modes += UTF8String("stereographic to Eisenlohr");
  *modes += UTF8String("both");
  modes->Pick(mode);
  parameters->push_back(modes, true, true);
  parameters->push_back(RealValue(c), true, true);
  return Construct<OptimalHomotopy>(parameters);
}

TEST(ConformalsTest, DoubleHemisphericStereographic) {
  const auto p = std::make_shared<DoubleHemisphericStereographic>(Sphere());
  EXPECT_EQ((*p)(SphericalCycle(0, 0)), Vector2(0, 0));
  EXPECT_EQ((*p)(SphericalCycle(0, -0.0)), Vector2(0, 0));
  EXPECT_NEAR((*p)(SphericalCycle(0, vrm::pi)).x, 4, 1e-15);
  EXPECT_NEAR((*p)(SphericalCycle(0, -vrm::pi)).x, -4, 1e-15);
  const Vector2 v = (*p)(SphericalCycle(0.3, 0.5));
  EXPECT_NEAR(v.x, 0.849959760492083, 1e-15);
  EXPECT_NEAR(v.y, 0.4053739785157353, 1e-15);
  const SphericalCycle back = (*p)(v), equator = (*p)(Vector2(1.4131840139479532, 0));
  EXPECT_NEAR(back.phi, 0.3, 1e-15);
  EXPECT_NEAR(back.lambda, 0.5, 1e-15);
  EXPECT_EQ(equator.phi, 0);
  EXPECT_NEAR(equator.lambda, 1, 1e-15);
  RoundTripGrid(*p, 1e-13);
  // Outside both discs there is no hemisphere.
  for (const Vector2& outside : {Vector2(4.1, 0), Vector2(0, 0.5), Vector2(-2, 2.1), Vector2(vrm::Nan, 0)})
    EXPECT_TRUE(NoLocationAt((*p)(outside))) << outside.x << " " << outside.y;
  EXPECT_FALSE(p->GetBounds() && !p->GetBounds()->empty());
}

TEST(ConformalsTest, HomotopiesBetweenStereographicAndEisenlohr) {
  const auto eisenlohr = OnSphere<EisenlohrDescriptor>();
  const auto stereographic = std::make_shared<DoubleHemisphericStereographic>(Sphere());
  const struct {
    const char* what;
    std::shared_ptr<IProjection> p;
    const IProjection& equals;
    bool cylindric;
  } ends[] = {
      {"SE 1", Construct<StereographicEisenlohr>(Weight(1)), *eisenlohr, true},
      {"SE 0", Construct<StereographicEisenlohr>(Weight(0)), *stereographic, false},
      {"SE 1e-17", Construct<StereographicEisenlohr>(Weight(1e-17)), *stereographic, false},
      {"ES 0", Construct<EisenlohrStereographic>(Weight(0)), *eisenlohr, true},
      {"ES 1e-17", Construct<EisenlohrStereographic>(Weight(1e-17)), *eisenlohr, true},
      {"ES 1", Construct<EisenlohrStereographic>(Weight(1)), *stereographic, false},
  };
  for (const auto& e : ends) {
    for (double lat = -80; lat <= 80; lat += 20)
      for (double lon = -170; lon <= 170; lon += 34) EXPECT_EQ(At(*e.p, lat, lon), At(e.equals, lat, lon)) << e.what;
    const PlanePathListPtr bounds = e.p->GetBounds();
    if (e.cylindric) {
      EXPECT_EQ(ClosedOutlineCurves(*e.p), 4u) << e.what;
    } else {
      ASSERT_EQ(bounds->size(), 2u) << e.what;
      for (const auto& path : *bounds) EXPECT_EQ(std::distance(path->begin(), path->end()), 2) << e.what;
    }
  }
  EXPECT_EQ(As<conformals::Homotopy>(ends[2].p).Step(), 0);
  // Between the ends, the two families are (1/s) E(S^-1(s S(p))) and (1/s) S(E^-1(s E(p))).
  const auto se = Construct<StereographicEisenlohr>(Weight(0.5)), es = Construct<EisenlohrStereographic>(Weight(0.5));
  const double s = std::sqrt(0.5);
  const SphericalCycle q(0.3, 0.5);
  const Vector2 a = (*stereographic)(q), b = (*eisenlohr)((*stereographic)(Vector2(s * a.x, s * a.y)));
  EXPECT_NEAR((*se)(q).x, b.x / s, 1e-15);
  EXPECT_NEAR((*se)(q).y, b.y / s, 1e-15);
  const Vector2 c = (*eisenlohr)(q), d = (*stereographic)((*eisenlohr)(Vector2(s * c.x, s * c.y)));
  EXPECT_NEAR((*es)(q).x, d.x / s, 1e-15);
  EXPECT_NEAR((*es)(q).y, d.y / s, 1e-15);
  EXPECT_TRUE(NoPointAt((*se)(SphericalCycle(2, 0))));
  EXPECT_EQ(se->GetBounds()->size(), 2u);
}

TEST(ConformalsTest, OptimalHomotopyModesAndRange) {
  // Mode 2 with c = 0.75 gives both families the weight 0.5 and blends them 0.25 : 0.75.
  const auto blend = Optimal(2, 0.75);
  EXPECT_EQ(As<OptimalHomotopy>(blend).Weight(), 0.5);
  const auto se = Construct<StereographicEisenlohr>(Weight(0.5)), es = Construct<EisenlohrStereographic>(Weight(0.5));
  EXPECT_EQ(As<conformals::Homotopy>(se).Step(), std::sqrt(0.5));
  for (double lat = -80; lat <= 80; lat += 40)
    for (double lon = -150; lon <= 150; lon += 75) {
      const Vector2 v = At(*blend, lat, lon), a = At(*es, lat, lon), b = At(*se, lat, lon);
      EXPECT_NEAR(v.x, 0.25 * a.x + 0.75 * b.x, 1e-15) << lat << " " << lon;
      EXPECT_NEAR(v.y, 0.25 * a.y + 0.75 * b.y, 1e-15) << lat << " " << lon;
    }
  EXPECT_EQ(At(*Optimal(0, 0.3), 20, 30), At(*Construct<EisenlohrStereographic>(Weight(0.3)), 20, 30));
  EXPECT_EQ(At(*Optimal(1, 0.3), 20, 30), At(*Construct<StereographicEisenlohr>(Weight(0.3)), 20, 30));
  EXPECT_EQ(At(*Optimal(2, 0.25), 20, 30).x,
            0.75 * At(*Construct<EisenlohrStereographic>(Weight(0.5)), 20, 30).x +
                0.25 * At(*Construct<StereographicEisenlohr>(Weight(0.5)), 20, 30).x);
  // Modes 0 and 2 take over the outline of their EisenlohrStereographic, mode 1 that of its mirror.
  EXPECT_EQ(blend->GetBounds()->size(), 2u);
  EXPECT_EQ(ClosedOutlineCurves(*Optimal(1, 1)), 4u);
  EXPECT_EQ(ClosedOutlineCurves(*Optimal(0, 0)), 4u);
  const auto rangeCode = [](uint16_t mode, double c) {
    try {
      Optimal(mode, c);
    } catch (const RangeError& e) {
      return e.GetCode();
    }
    return -1;
  };
  EXPECT_EQ(rangeCode(0, 1.5), RangeError::rangeOverflow);
  EXPECT_EQ(rangeCode(1, -0.1), RangeError::rangeUnderflow);
  EXPECT_EQ(rangeCode(2, 1.2), RangeError::rangeOverflow);
  EXPECT_EQ(rangeCode(2, -0.01), RangeError::rangeUnderflow);
  EXPECT_EQ(rangeCode(0, 1), -1);
  EXPECT_EQ(rangeCode(2, 1), -1);
}

TEST(ConformalsTest, QuickieObliqueCap) {
  const auto p = Construct<QuickieOblique>(std::make_shared<ProjectionParameterArray>());
  EXPECT_EQ(At(*p, 0, 0), Vector2(0, -1));
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(0, 1 + 2e-9))));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, 1 + 2e-9)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(0, 1)));
  EXPECT_FALSE(NoPointAt((*p)(SphericalCycle(-1, 0))));
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(1.2, 0))));
  EXPECT_EQ(ClosedOutlineCurves(*p), 1u);
  // Another centre: its own stereographic point, turned.
  const ProjectionCenter centre(vrm::Latitude(0.4), vrm::Longitude(-0.7), vrm::Radians(0));
  const auto q = Construct<QuickieOblique>(std::make_shared<ProjectionParameterArray>(), centre);
  const double rho = (1 - std::sin(0.4)) / std::cos(0.4);
  const Vector2 c = (*q)(SphericalCycle(0.4, -0.7));
  EXPECT_NEAR(c.x, rho * std::sin(-0.7), 1e-15);
  EXPECT_NEAR(c.y, -rho * std::cos(-0.7), 1e-15);
  EXPECT_EQ(At(*q->Clone(), 10, -30), At(*q, 10, -30));
}

TEST(ConformalsTest, FamilyTwoClonesMapAlike) {
  const std::vector<std::pair<const char*, std::shared_ptr<IProjection>>> members = {
      {"August", OnSphere<AugustDescriptor>()},
      {"masque", OnSphere<MasqueDescriptor>()},
      {"Eisenlohr", OnSphere<EisenlohrDescriptor>()},
      {"SE", Construct<StereographicEisenlohr>(Weight(0.4))},
      {"ES", Construct<EisenlohrStereographic>(Weight(0.4))},
      {"optimal", Optimal(2, 0.6)},
      {"beta", Construct<BetaEquatorial>(std::make_shared<ProjectionParameterArray>())},
      {"hemispheres", std::make_shared<DoubleHemisphericStereographic>(Sphere())}};
  for (const auto& [name, p] : members) {
    const auto clone = p->Clone();
    for (double lat = -80; lat <= 80; lat += 40)
      for (double lon = -170; lon <= 170; lon += 85) EXPECT_EQ(At(*clone, lat, lon), At(*p, lat, lon)) << name;
  }
}

TEST(ConformalsTest, ConstructionsNeedTheRegisteredBases) {
  const auto masque = OnSphere<MasqueDescriptor>();
  const auto se = Construct<StereographicEisenlohr>(Weight(0.4));
  const auto optimal = Optimal(2, 0.6);
  std::vector<int> codes;
  // Inside a registry's set-up, look-ups go to that registry, which has neither base.
  ProjectionRegistry registry(ProjectionDescriptorMakers{[&] {
    codes.push_back(CodeOf<ProjectionManagerError>([] { OnSphere<MasqueDescriptor>(); }));
    codes.push_back(CodeOf<ProjectionManagerError>([&] { masque->Clone(); }));
    codes.push_back(CodeOf<ProjectionManagerError>([] { Construct<EisenlohrStereographic>(Weight(0.4)); }));
    codes.push_back(CodeOf<ProjectionManagerError>([&] { se->Clone(); }));
    codes.push_back(CodeOf<ProjectionManagerError>([&] { optimal->Clone(); }));
    return ProjectionDescriptorPtr(std::make_shared<MasqueDescriptor>());
  }});
  registry.EnsureSetup();
  EXPECT_EQ(codes, std::vector<int>(5, 1));
}

// ---- references ----

// Our point at (lat, lon) against the reference's, over a 5-degree grid where `use` says so.
void ExpectReferenceGrid(const IProjection& p, const std::string& definition, double tolerance,
                         const std::function<Vector2(const ProjOperation&, double lat, double lon)>& reference,
                         const std::function<bool(double lat, double lon)>& use = nullptr) {
  SCOPED_TRACE(definition);
  const ProjOperation proj(definition);
  ASSERT_TRUE(proj.Valid());
  for (double lat = -90; lat <= 90; lat += 5)
    for (double lon = -180; lon <= 180; lon += 5) {
      if (use && !use(lat, lon)) continue;
      const Vector2 r = reference(proj, lat, lon), v = At(p, lat, lon);
      EXPECT_NEAR(v.x, r.x, tolerance) << lat << " " << lon;
      EXPECT_NEAR(v.y, r.y, tolerance) << lat << " " << lon;
    }
}

Vector2 Scaled(const ProjOperation& proj, double lat, double lon, double scale) {
  const Vector2 r = proj.Forward(lat * kDeg, lon * kDeg);
  return Vector2(r.x * scale, r.y * scale);
}

// PROJ 9.1.1's elliptic integral of these five is good to about 1e-7 (see the next test's rows).
constexpr double kProjSquareTolerance = 2e-7;

TEST(ConformalsTest, SquaresAgainstPROJ) {
  ExpectReferenceGrid(
      *OnSphere<AdamsHemisphereDescriptor>(), "+proj=adams_hemi +R=1", kProjSquareTolerance,
      [](const ProjOperation& proj, double lat, double lon) { return Scaled(proj, lat, lon, 1); },
      [](double, double lon) { return std::fabs(lon) <= 90; });
  ExpectReferenceGrid(*OnSphere<AdamsWorldIDescriptor>(), "+proj=adams_ws1 +R=1", kProjSquareTolerance,
                      [](const ProjOperation& proj, double lat, double lon) { return Scaled(proj, lat, lon, 2); });
  // PROJ's world II leaves its poles up to 4e-4 off the corners (0, +-2 sqrt 2 K), from the rounding of
  // tan(pi/4); ours are there exactly, each one point.
  const auto worldII = OnSphere<AdamsWorldIIDescriptor>();
  ExpectReferenceGrid(
      *worldII, "+proj=adams_ws2 +R=1", kProjSquareTolerance,
      [](const ProjOperation& proj, double lat, double lon) { return Scaled(proj, lat, lon, 2); },
      [](double lat, double) { return std::fabs(lat) < 90; });
  for (double lat : {-90.0, 90.0})
    for (double lon : {-180.0, -175.0, 0.0, 0.001, 90.0, 180.0}) {
      const Vector2 v = At(*worldII, lat, lon);
      EXPECT_EQ(v.x, 0) << lat << " " << lon;
      EXPECT_NEAR(v.y, (lat > 0 ? 2 : -2) * std::sqrt(2.0) * kK, 1e-14) << lat << " " << lon;
    }
  // PROJ's Guyou is one square about the central meridian: ours puts its two halves side by side.
  // PROJ's poles are 5e-6 short of the corners (K, K); ours are there exactly.
  ExpectReferenceGrid(
      *OnSphere<GuyouDescriptor>(), "+proj=guyou +R=1", kProjSquareTolerance,
      [](const ProjOperation& proj, double lat, double lon) {
        const Vector2 r = Scaled(proj, lat, lon >= 0 ? lon - 90 : lon + 90, 1);
        return Vector2((lon >= 0 ? kK : -kK) + r.x, r.y);
      },
      [](double lat, double) { return std::fabs(lat) < 90; });
  // PROJ's diamond has the meridian 45 degrees down the y axis: turned 45 degrees clockwise. The
  // southern halves of the fold meridians are each the shared edge of two copies.
  ExpectReferenceGrid(
      *OnSphere<PeirceDescriptor>(), "+proj=peirce_q +lat_0=90 +shape=diamond +R=1", kProjSquareTolerance,
      [](const ProjOperation& proj, double lat, double lon) {
        const Vector2 r = Scaled(proj, lat, lon + 45, 1);
        const double c = conformals::kHalfSqrt2;
        return Vector2(c * (r.x + r.y), c * (r.y - r.x));
      },
      [](double lat, double lon) { return lat >= 0 || std::fmod(std::fabs(lon), 90) != 0; });
}

// PROJ's gs50 is in metres: its sphere has the radius 6370997 m, its ellipsoid the semi-major axis
// 6378206.4 m of Clarke 1866 and, whatever it is given, e^2 = 0.00676866, Clarke's rounded: the
// Clarke aspect's class on that ellipsoid agrees within 1e-9, on Clarke 1866 itself within 3e-9.
// PROJ has no GRS 1980 aspect: ours stays within 1e-3 of the Clarke aspect, a check on its table.
TEST(ConformalsTest, GS50AgainstPROJ) {
  const double f = 1 - std::sqrt(1 - 0.00676866);
  const auto projEllipsoid = std::make_shared<const Datum>(
      Ellipsoid(UTF8String("PROJ gs50"), Meters(6378206.4), UnitInterval(f), 0));
  const ProjectionCenter centre(vrm::DegreesLatitude(45), vrm::DegreesLongitude(-120), vrm::Degrees(0));
  const auto onProjEllipsoid = std::make_shared<GS50ObliqueClarke1866>(
      projEllipsoid, centre, centre, std::make_shared<ProjectionParameterArray>(), ProjectionTraitsSet::FromBits(4));
  const struct {
    std::shared_ptr<IProjection> p;
    const char* definition;
    double radius, tolerance;
  } rows[] = {{GS50Aspect(0), "+proj=gs50 +R=6370997", 6370997, 1e-9},
              {onProjEllipsoid, "+proj=gs50 +ellps=clrk66", 6378206.4, 1e-9},
              {GS50Aspect(1), "+proj=gs50 +ellps=clrk66", 6378206.4, 3e-9}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.definition);
    const ProjOperation proj(r.definition);
    ASSERT_TRUE(proj.Valid());
    for (double lat = 17; lat <= 76; lat += 3.5)
      for (double lon : WindowLongitudes()) {
        const Vector2 v = At(*r.p, lat, lon), ref = Scaled(proj, lat, lon, 1 / r.radius);
        EXPECT_NEAR(v.x, ref.x, r.tolerance) << lat << " " << lon;
        EXPECT_NEAR(v.y, ref.y, r.tolerance) << lat << " " << lon;
      }
  }
  const auto clarke = GS50Aspect(1), grs80 = GS50Aspect(2), wgs84 = GS50Aspect(3);
  for (double lat = 17; lat <= 76; lat += 3.5)
    for (double lon : WindowLongitudes()) {
      const Vector2 c = At(*clarke, lat, lon), g = At(*grs80, lat, lon), w = At(*wgs84, lat, lon);
      EXPECT_NEAR(g.x, c.x, 1e-3) << lat << " " << lon;
      EXPECT_NEAR(g.y, c.y, 1e-3) << lat << " " << lon;
      EXPECT_NEAR(w.x, g.x, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(w.y, g.y, 1e-9) << lat << " " << lon;
    }
}

// PROJ 9.1.1's august has a forward only.
TEST(ConformalsTest, AugustAgainstPROJ) {
  ExpectReferenceGrid(
      *OnSphere<AugustDescriptor>(), "+proj=august +R=1", 1e-12,
      [](const ProjOperation& proj, double lat, double lon) { return Scaled(proj, lat, lon, 1); });
}

// The same steps in 40-digit arithmetic, printed by mpmath 1.3 with mp.nstr(v, 17), F(phi) =
// ellipf(phi, mpf(1)/2) and el2(x, kc) = ellipf(atan(x), 1 - kc^2), on the radians of these degrees
// as our trigonometry reads them (the double pi/2 is a quarter turn): our doubles keep all but the
// last digits, on the equator, next to it and at the diamonds' vertices as elsewhere.
TEST(ConformalsTest, SquaresAgainstExtendedPrecision) {
  ExpectPoints(*OnSphere<PeirceDescriptor>(),
               {{45, 45, 0.58408284167715171, -0.58408284167715175, 1e-14},
                {-45, 45, 2.0379747126149681, -2.0379747126149681, 1e-14},
                {-45, 90, 2.6220575542921198, -1.7911613381111823, 1e-14},
                {30, -100, -1.1453775446552915, 0.21096350535078373, 1e-14},
                {-60, 160, 2.1185263593705283, 2.4384974667736715, 1e-14},
                {0, 0, 0, -2.6220575542921198, 1e-14},
                {0, 90, 2.6220575542921198, 0, 1e-14},
                {0, 180, 0, 2.6220575542921198, 1e-14},
                {0, -90, -2.6220575542921198, 0, 1e-14},
                {0, 30, 1.0429411653579189, -1.579116388934201, 1e-14},
                {0, -100, -2.0300336478133004, 0.59202390647881938, 1e-14},
                {0, 160, 0.84247169296668512, 1.7795858613254347, 1e-14},
                {1e-7, 30, 1.0429411634824405, -1.5791163870587226, 1e-14},
                {1e-7, 0, 0, -2.6219740000162988, 1e-14},
                {-1e-7, 90, 2.6220575542921198, -8.3554275821033349e-5, 1e-14},
                {-1e-7, 180, -8.3554275821033349e-5, 2.6220575542921198, 1e-14}},
               "Peirce");
  ExpectPoints(*OnSphere<GuyouDescriptor>(),
               {{45, 45, 1.1886734395084641, 0.95605362110368872, 1e-14},
                {30, -100, -2.016047227163363, 0.53966387812148664, 1e-14},
                {-60, 160, 2.5888757166626602, -1.5363518434683109, 1e-14},
                {0, 30, 0.71164561925559459, 0, 1e-14},
                {0, -100, -2.0290509792247248, 0, 1e-14},
                {0, 160, 3.2237941544222445, 0, 1e-14},
                {1e-7, 60, 1.3184519444959685, 1.8658354537363489e-9, 1e-14},
                {-1e-7, -120, -2.3896974101067751, -1.8658354537363487e-9, 1e-14}},
               "Guyou");
  ExpectPoints(*OnSphere<AdamsHemisphereDescriptor>(),
               {{30, 40, 0.66616801977251767, 0.59936959863194754, 1e-14},
                {-60, -75, -0.89252932825010177, -1.4497872773703887, 1e-14},
                {1e-7, 45, 0.83089621618093743, 2.0755579644940338e-9, 1e-14},
                {0, 89.9999, 2.6194153360937023, 0, 1e-14}},
               "Adams hemisphere");
  ExpectPoints(*OnSphere<AdamsWorldIDescriptor>(),
               {{10, 90, 1.6490700907435462, 0.20247731667819165, 1e-14},
                {30, 40, 0.69198396024009017, 0.56258436257354373, 1e-14},
                {-60, 160, 3.0467725960826126, -1.9679923790449398, 1e-14},
                {0, 30, 0.52659417236496741, 0, 1e-14},
                {0, -100, -1.8565807102598768, 0, 1e-14},
                {0, 160, 3.216953464120741, 0, 1e-14},
                {1e-7, 60, 1.0712454656108066, 1.8658354537363488e-9, 1e-14},
                {-1e-7, -120, -2.2848581160915543, -2.2076862812880224e-9, 1e-14}},
               "Adams I");
  ExpectPoints(*OnSphere<AdamsWorldIIDescriptor>(),
               {{10, 90, 1.6572389406539214, 0.20828495941122138, 1e-14},
                {30, 40, 0.69155990940957614, 0.56246609207704515, 1e-14},
                {-60, -160, -2.652471548429575, -2.0096456989798782, 1e-14},
                {1e-7, 60, 1.0723504471525639, 1.8754783353251801e-9, 1e-14},
                {0, 179.999, 5.2322987495781281, 0, 1e-14}},
               "Adams II");
}

// The ellipse of the default modular angle by the same 40-digit steps (and the same reading of
// the radians), its scale f by the same two differences: (x, y) / f within 1e-14. Our f itself
// keeps about 2e-14 of its value, as much as its two rounded difference quotients allow.
TEST(ConformalsTest, EllipseAgainstExtendedPrecision) {
  const auto p = OnSphere<EllipticConformalDescriptor>();
  const double f = As<EllipticConformalEquatorial>(p).F();
  EXPECT_NEAR(f / 2.8581627077204846661, 1, 3e-14);
  const Point rows[] = {{45, 45, 0.25690492584254879, 0.31906515084214744, 1e-14},
                        {-60, 160, 0.83974669930334258, -0.89287344033083024, 1e-14},
                        {30, -100, -0.65675312010465833, 0.27142833097738486, 1e-14},
                        {89, 10, 0.012636349359538847, 1.0071934870614723, 1e-14},
                        {10, 179.99, 2.0285909772577843, 0.55122124089843689, 1e-14},
                        {50, 1e-6, 5.4787113479458609e-9, 0.34106371088804743, 1e-14},
                        {90, 0, 0, 1.1547020995577722, 1e-14},
                        {0, 180, 2.3094018573481592, 0, 1e-14},
                        {0, 30, 0.18506272814314736, 0, 1e-14},
                        {0, 100, 0.69285723093790397, 0, 1e-14},
                        {0, 179.9, 2.3015892114166959, 0, 1e-14},
                        {1e-7, 60, 0.38205571100912682, 6.9236164144830957e-10, 1e-14}};
  for (const Point& r : rows) {
    const Vector2 v = At(*p, r.lat, r.lon);
    EXPECT_NEAR(v.x / f, r.x, r.tolerance) << r.lat << ", " << r.lon;
    EXPECT_NEAR(v.y / f, r.y, r.tolerance) << r.lat << ", " << r.lon;
  }
}

TEST(ConformalsTest, LagrangeAgainstPROJ) {
  const struct {
    double phi1, L;
  } rows[] = {{30, 120}, {0, 180}, {-20, 150}, {45, 100}};
  for (const auto& r : rows) {
    const auto p = OnSphere(LagrangeDescriptor(), With<LagrangeDescriptor>({{0, LatitudeValue(r.phi1)},
                                                                             {1, LongitudeValue(r.L)}}));
    const double scale = 2 * r.L / 180;
    char definition[128];
    std::snprintf(definition, sizeof definition, "+proj=lagrng +W=%.17g +lat_1=%.17g +R=1", scale, r.phi1);
    ExpectReferenceGrid(
        *p, definition, 1e-12,
        [scale](const ProjOperation& proj, double lat, double lon) { return Scaled(proj, lat, lon, scale); },
        [](double lat, double) { return std::fabs(lat) < 90; });
  }
}

// h = k and the images of meridian and parallel at right angles, through the projection's own
// analyzer; its omega, which takes a square root of their difference, to its own precision.
void ExpectConformal(const IProjection& p, const char* what, std::initializer_list<double> latitudes,
                     std::initializer_list<double> longitudes) {
  const auto analyzer = p.GetAnalyzer();
  for (double lat : latitudes)
    for (double lon : longitudes) {
      const SphericalCycle s(lat * kDeg, lon * kDeg);
      double d[4];
      ASSERT_TRUE(analyzer->Partials(s, d)) << what << " " << lat << " " << lon;
      const double cosine = (d[0] * d[1] + d[2] * d[3]) / (std::hypot(d[0], d[2]) * std::hypot(d[1], d[3]));
      EXPECT_NEAR(analyzer->H(s) / analyzer->K(s), 1, 1e-9) << what << " " << lat << " " << lon;
      EXPECT_NEAR(cosine, 0, 1e-9) << what << " " << lat << " " << lon;
      EXPECT_NEAR(analyzer->Omega(s), 0, 1e-7) << what << " " << lat << " " << lon;
    }
}

TEST(ConformalsTest, AllAreConformal) {
  for (const Member& m : Members()) {
    const std::string name = m.name;
    if (name == "Adams hemisphere")
      ExpectConformal(*m.make(), m.name, {-77.5, -52.5, -27.5, -2.5, 2.5, 27.5, 52.5, 77.5},
                      {-82.5, -57.5, -32.5, -7.5, 7.5, 32.5, 57.5, 82.5});
    else
      ExpectConformal(*m.make(), m.name, {-77.5, -52.5, -27.5, -2.5, 2.5, 27.5, 52.5, 77.5},
                      {-172.5, -142.5, -112.5, -82.5, -52.5, -22.5, -7.5, 7.5, 22.5, 52.5, 82.5, 112.5, 142.5, 172.5});
  }
}

TEST(ConformalsTest, FamilyTwoIsConformal) {
  const std::initializer_list<double> latitudes = {-77.5, -52.5, -27.5, -2.5, 2.5, 27.5, 52.5, 77.5};
  const std::initializer_list<double> longitudes = {-172.5, -127.5, -82.5, -37.5, -7.5, 7.5, 52.5, 97.5, 142.5, 172.5};
  for (uint64_t a = 0; a < 4; ++a)
    ExpectConformal(*GS50Aspect(a), "GS50", {17.5, 27.5, 40, 52.5, 65, 75.5}, {179.5, -170, -150, -120, -90, -64.5});
  ExpectConformal(*OnSphere<AugustDescriptor>(), "August", latitudes, longitudes);
  ExpectConformal(*OnSphere<EisenlohrDescriptor>(), "Eisenlohr", latitudes, longitudes);
  // The masque is cut along the central meridian between +-74 35' 23''.
  ExpectConformal(*OnSphere<MasqueDescriptor>(), "masque", latitudes, {-172.5, -127.5, -82.5, -37.5, 37.5, 97.5, 172.5});
  ExpectConformal(*std::make_shared<DoubleHemisphericStereographic>(Sphere()), "hemispheres", latitudes, longitudes);
  ExpectConformal(*Construct<StereographicEisenlohr>(Weight(0.5)), "SE", latitudes, longitudes);
  ExpectConformal(*Construct<EisenlohrStereographic>(Weight(0.5)), "ES", latitudes, longitudes);
  ExpectConformal(*Construct<BetaEquatorial>(std::make_shared<ProjectionParameterArray>()), "beta", latitudes,
                  longitudes);
}

// ---- inverses ----

TEST(ConformalsTest, NumericalInversesRoundTripAndRefuseTheOutside) {
  for (const Member& m : Members()) {
    SCOPED_TRACE(m.name);
    const auto p = m.make();
    const bool hemisphere = m.name == std::string("Adams hemisphere");
    // Off the seams and edges: the longitudes stay clear of multiples of 45 degrees. On and next
    // to the equator the forward keeps every digit of the latitude, so the inverse tells 1e-7
    // degrees from 0 to what the numerical inverter's stopping rule leaves (some 1e-12 there,
    // as for the closed-form Lagrange).
    for (double lat : {-80.0, -64.0, -48.0, -32.0, -16.0, -1e-7, 0.0, 1e-7, 16.0, 32.0, 48.0, 64.0, 80.0})
      for (double lon = hemisphere ? -82.5 : -172.5; lon <= (hemisphere ? 82.5 : 172.5); lon += 15) {
        const double tolerance = std::fabs(lat) < 1 ? 5e-12 : 1e-9;
        const SphericalCycle back = (*p)(At(*p, lat, lon));
        EXPECT_NEAR(back.phi, lat * kDeg, tolerance) << lat << " " << lon;
        EXPECT_NEAR(back.lambda, lon * kDeg, tolerance) << lat << " " << lon;
      }
    for (const Vector2& outside : {Vector2(20, 0), Vector2(0, -20), Vector2(15, 15)})
      EXPECT_TRUE(NoLocationAt((*p)(outside))) << outside.x << " " << outside.y;
    for (const Vector2& bad : {Vector2(vrm::Nan, 0), Vector2(0, vrm::Nan), Vector2(HUGE_VAL, 0), Vector2(0, -HUGE_VAL)})
      EXPECT_TRUE(NoLocationAt((*p)(bad)));
  }
}

}  // namespace
