// The equal-area Eisenlohr: its scale tables (ends, Eisenlohr scales, isocol areas against
// GeographicLib, one build under concurrency and cancellation) and the projection
// (centre, equator, symmetry, domain, outline, copies).
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>

#include "EqualAreaEisenlohr.h"
#include "IPlanePath.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionChecks.h"

using namespace eaeisenlohr;
using namespace projection_checks;

namespace {

std::shared_ptr<EqualAreaEisenlohr> Make() {
  return std::make_shared<EqualAreaEisenlohr>(Sphere(), ProjectionCenter(), ProjectionCenter(),
                                              std::make_shared<ProjectionParameterArray>(), ProjectionTraitsSet());
}

// The process-wide tables and one projection, built once for the suite.
class EqualAreaEisenlohrTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { projection = Make(); }
  static void TearDownTestSuite() { projection.reset(); }

  static Vector2 F(double phi, double lambda, int32_t cycle = 0) {
    return (*projection)(SphericalCycle(phi, lambda, 0, cycle));
  }

  static std::shared_ptr<EqualAreaEisenlohr> projection;
};

std::shared_ptr<EqualAreaEisenlohr> EqualAreaEisenlohrTest::projection;

}  // namespace

TEST_F(EqualAreaEisenlohrTest, TableEnds) {
  const ScaleTables& t = Tables();
  ASSERT_TRUE(t.Ready());
  ASSERT_EQ(t.Lambdas().size(), kTableSize);
  EXPECT_EQ(t.Lambdas().front(), 0);
  EXPECT_EQ(t.Lambdas().back(), vrm::pi);
  EXPECT_EQ(t.EAScales().front(), 1);
  EXPECT_NEAR(t.Scales().front(), 1, 1e-9);
  EXPECT_NEAR(t.Scales().back(), 3 + 2 * std::sqrt(2.0), 1e-6);
  for (std::size_t i = 1; i < kTableSize; ++i) {
    EXPECT_GT(t.Scales()[i], t.Scales()[i - 1]) << i;
    EXPECT_GE(t.EAScales()[i], 1) << i;
  }
}

TEST_F(EqualAreaEisenlohrTest, ScalesAreTheEisenlohrMeridianScale) {
  const auto analyzer = GetEisenlohr()->GetAnalyzer();
  const ScaleTables& t = Tables();
  for (std::size_t i = 0; i < kTableSize; i += 10)
    EXPECT_NEAR(t.Scales()[i], analyzer->H(Spherical(0, t.Lambdas()[i], 0)), 1e-12) << i;
}

TEST_F(EqualAreaEisenlohrTest, IsocolEnds) {
  const auto eisenlohr = GetEisenlohr();
  const auto analyzer = eisenlohr->GetAnalyzer()->Clone();
  const Isocol centre = MakeIsocol(*eisenlohr, *analyzer, 0);
  EXPECT_EQ(centre.points.size(), 1u);
  EXPECT_EQ(centre.area, 0);
  EXPECT_EQ(centre.S, 1);
  const Isocol edge = MakeIsocol(*eisenlohr, *analyzer, vrm::pi);
  EXPECT_EQ(edge.area, vrm::pi);
  for (const Spherical& p : edge.points) EXPECT_EQ(p.lambda, vrm::pi);
  EXPECT_EQ(edge.points.back().phi, vrm::piHalf);
  // Every other trace keeps the isocol's own scale and ends with the step clipped onto the
  // central meridian.
  const Isocol mid = MakeIsocol(*eisenlohr, *analyzer, 0.5 * vrm::pi);
  EXPECT_EQ(mid.points.back().lambda, 0);
  EXPECT_LT(mid.points.size(), 300u);
  for (std::size_t k = 0; k + 1 < mid.points.size(); ++k)
    EXPECT_NEAR(analyzer->H(mid.points[k]), mid.sigma, 1e-9) << k << " of " << mid.points.size();
}

// GeographicLib measures the polygon of the isocol closed along the central meridian and the
// equator; each edge is followed as a straight line in (longitude, sine of latitude), as the
// trapezoid sum takes it, by points close enough for its geodesics to lie on that line.
TEST_F(EqualAreaEisenlohrTest, IsocolAreasAgreeWithGeographicLib) {
  const auto eisenlohr = GetEisenlohr();
  const auto analyzer = eisenlohr->GetAnalyzer()->Clone();
  const GeographicLib::Geodesic sphere(1, 0);
  for (double lambda : {0.3, 1.2, 2.5}) {
    const Isocol isocol = MakeIsocol(*eisenlohr, *analyzer, lambda);
    GeographicLib::PolygonArea polygon(sphere);
    auto add = [&](double phi, double lon) { polygon.AddPoint(phi * vrm::toDegrees, lon * vrm::toDegrees); };
    const int kPieces = 512;
    for (std::size_t k = 0; k + 1 < isocol.points.size(); ++k) {
      const Spherical &a = isocol.points[k], &b = isocol.points[k + 1];
      const double ya = std::sin(a.phi), yb = std::sin(b.phi);
      for (int j = 0; j < kPieces; ++j) {
        const double t = double(j) / kPieces;
        add(std::asin(ya + t * (yb - ya)), a.lambda + t * (b.lambda - a.lambda));
      }
    }
    const Spherical& top = isocol.points.back();
    // Down the central meridian and back along the equator.
    add(top.phi, 0);
    add(0, 0);
    for (int j = 1; j < kPieces; ++j) add(0, lambda * j / kPieces);
    double perimeter, area;
    polygon.Compute(true, true, perimeter, area);
    EXPECT_NEAR(isocol.area, std::fabs(area), 1e-9) << lambda;
  }
}

TEST_F(EqualAreaEisenlohrTest, CentreAndEquator) {
  const Vector2 o = F(0, 0);
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(o.y, 0);
  const auto analyzer = GetEisenlohr()->GetAnalyzer();
  const ScaleInterpolator interpolator;
  for (double lambda : {0.4, 1.7, vrm::pi}) {
    const double E = Integrate(0, lambda, 1e-9, EqStep(*analyzer, interpolator));
    const Vector2 east = F(0, lambda), west = F(0, -lambda);
    EXPECT_NEAR(east.x, E, 1e-12);
    EXPECT_EQ(east.y, 0);
    EXPECT_NEAR(west.x, -E, 1e-12);
  }
}

TEST_F(EqualAreaEisenlohrTest, SymmetryAndCycle) {
  for (double phi : {0.3, 1.2}) {
    const double lambda = 2.1;
    const Vector2 v = F(phi, lambda);
    const Vector2 w = F(phi, -lambda), s = F(-phi, lambda);
    EXPECT_EQ(w.x, -v.x);
    EXPECT_EQ(w.y, v.y);
    EXPECT_EQ(s.x, v.x);
    EXPECT_EQ(s.y, -v.y);
    const Vector2 c = F(phi, lambda, 3);
    EXPECT_EQ(c.x, v.x);
    EXPECT_EQ(c.y, v.y);
  }
}

TEST_F(EqualAreaEisenlohrTest, Domain) {
  for (double lambda : {vrm::pi, -vrm::pi}) {
    const Vector2 v = F(0.5, lambda);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << lambda;
  }
  // The pole is integrated only to pi/2 - 1e-8.
  const Vector2 pole = F(vrm::piHalf, 1), near = F(vrm::piHalf - 1e-8, 1);
  EXPECT_EQ(pole.x, near.x);
  EXPECT_EQ(pole.y, near.y);
  for (const SphericalCycle& p : {SphericalCycle(0.5, vrm::pi + 1e-9, 0, 0), SphericalCycle(vrm::piHalf + 1e-9, 0, 0, 0),
                                  SphericalCycle(0.5, 1, vrm::Nan, 0)}) {
    const Vector2 v = (*projection)(p);
    EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y));
  }
}

TEST_F(EqualAreaEisenlohrTest, ScalesBeyondTheTableAreClamped) {
  const ScaleInterpolator interpolator;
  const ScaleTables& t = Tables();
  EXPECT_EQ(interpolator.Analogous(0.5).first, t.EAScales().front());
  EXPECT_EQ(interpolator.Analogous(100).first, t.EAScales().back());
  const auto [S, R] = interpolator.Analogous(t.Scales()[37]);
  EXPECT_NEAR(S, t.EAScales()[37], 1e-12);
  EXPECT_NEAR(S * R, 1, 1e-15);
}

TEST_F(EqualAreaEisenlohrTest, OutlineLiesInsideTheEdges) {
  ASSERT_EQ(ClosedOutlineCurves(*projection), 4u);
  const auto curves = OutlineCurves(*projection);
  const double e = 1e-7;
  // Each piece starts at its corner, 1e-7 inside both edges of the domain.
  const Vector2 corners[4] = {F(-vrm::piHalf + e, -vrm::pi + e), F(vrm::piHalf - e, -vrm::pi + e),
                              F(vrm::piHalf - e, vrm::pi - e), F(-vrm::piHalf + e, vrm::pi - e)};
  for (int i = 0; i < 4; ++i) {
    const Vector2 s = curves[i]->F(UnitInterval(0));
    EXPECT_NEAR(s.x, corners[i].x, 1e-12) << i;
    EXPECT_NEAR(s.y, corners[i].y, 1e-12) << i;
  }
  const Vector2 west = curves[0]->F(UnitInterval(0.5));
  const Vector2 edge = F(0, -vrm::pi), inside = F(0, -vrm::pi + e);
  EXPECT_NEAR(west.x, inside.x, 1e-9);
  EXPECT_GT(west.x, edge.x);
}

TEST_F(EqualAreaEisenlohrTest, SecondObjectAndCopiesReuseTheTables) {
  const unsigned builds = Tables().Builds();
  const auto second = Make();
  EXPECT_EQ(Tables().Builds(), builds);
  const auto copy = projection->Clone();
  EXPECT_EQ(dynamic_cast<const EqualAreaEisenlohr&>(*copy).Eisenlohr(), projection->Eisenlohr());
  const SphericalCycle p(0.7, -1.1, 0, 0);
  EXPECT_EQ((*copy)(p).x, (*second)(p).x);
  EXPECT_EQ((*copy)(p).y, (*second)(p).y);
}

TEST_F(EqualAreaEisenlohrTest, Descriptor) {
  const ProjectionDescriptorPtr d = GetEqualAreaEisenlohr();
  ExpectCatalogueEntry(*d, "equal-area Eisenlohr", "equal-area Eisenlohr", "", 0, 0);
  const auto made = OnSphere(*d);
  ASSERT_TRUE(dynamic_cast<const EqualAreaEisenlohr*>(made.get()));
  const SphericalCycle p(-0.4, 2.6, 0, 0);
  EXPECT_EQ((*made)(p).x, (*projection)(p).x);
  EXPECT_EQ((*made)(p).y, (*projection)(p).y);
  EXPECT_THROW(GetProjectionByName(UTF8String("equal-area Eisenlohr")), ProjectionManagerError);
}

// Builds of tables of their own: concurrent first uses, cancellation and failed traces.
TEST(EqualAreaEisenlohrTablesTest, BuildOnceCancelAndFail) {
  // The registry is filled first: the cancellation is meant for the wait on the job.
  GetEisenlohr();
  ScaleTables tables;
  volatile bool flag = true;
  volatile bool* previous = get_current_thread_cancel_flag_address();
  set_current_thread_cancel_flag_address(&flag);
  EXPECT_THROW(tables.Ensure(), cancel_exception);
  set_current_thread_cancel_flag_address(previous);
  EXPECT_FALSE(tables.Ready());
  EXPECT_EQ(tables.Builds(), 0u);

  // No trace gets to the central meridian in three steps.
  try {
    tables.Ensure(3);
    ADD_FAILURE() << "built";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Isocol trace did not reach the central meridian");
  }
  EXPECT_FALSE(tables.Ready());

  std::thread other([&] { tables.Ensure(); });
  tables.Ensure();
  other.join();
  EXPECT_TRUE(tables.Ready());
  EXPECT_EQ(tables.Builds(), 1u);
  EXPECT_EQ(tables.EAScales().size(), kTableSize);
}
