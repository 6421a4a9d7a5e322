// The quasiazimuthal equal-area apple: its catalogue entry, the fitted tables and
// the bite circle, equal area, the pole and the outline, continuity where the bite
// meets the pieces, and the numerical inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Apple.h"
#include "ProjectionChecks.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;

std::shared_ptr<IProjection> Apple() { return OnSphere<AppleDescriptor>(); }
const ApplePolar& Polar() {
  static const std::shared_ptr<IProjection> p = Apple();
  return As<ApplePolar>(p);
}

// The longitude (radians) whose target area is t: longitude 90 E is t = 0, growing eastward to 4 pi.
double LongitudeOfArea(double t) {
  const double lambda = t / 2 + vrm::piHalf;
  return lambda > kPi ? lambda - vrm::twoPi : lambda;
}

// The angle of a point in [0, 2 pi).
double PolarAngle(const Vector2& v) {
  const double a = std::atan2(v.y, v.x);
  return a < 0 ? a + 2 * kPi : a;
}

double Shoelace(const std::vector<Vector2>& p) {
  double s = 0;
  for (std::size_t i = 0; i < p.size(); ++i) s += p[i].Cross(p[(i + 1) % p.size()]);
  return s / 2;
}

// The area inside the image of the parallel phi, from n points between each two joints of the
// outline (the joints are the image's corners). The first bite ends where the ray all but touches
// the circle and the points race along it: there they close in quadratically on the joint.
double ParallelArea(const ApplePolar& a, double phi, int n) {
  const IProjection& p = a;
  std::vector<double> joints = {0};
  for (int k = 0; k <= ApplePolar::kPieces; ++k) joints.push_back(a.CumulativeArea(k));
  joints.push_back(4 * kPi);
  std::vector<Vector2> points;
  for (std::size_t j = 0; j + 1 < joints.size(); ++j)
    for (int i = 0; i < n; ++i) {
      const double s = double(i) / n, f = j == 0 ? 1 - (1 - s) * (1 - s) : s;
      const double t = joints[j] + (joints[j + 1] - joints[j]) * f;
      points.push_back(p(SphericalCycle(phi, LongitudeOfArea(t))));
    }
  return Shoelace(points);
}

}  // namespace

TEST(AppleTest, Catalogue) {
  const ProjectionDescriptorPtr d = GetProjectionByName(UTF8String("quasiazimuthal equal-area apple"));
  const ProjectionFactoryPtr f = ExpectCatalogueEntry(*d, "quasiazimuthal equal-area apple", "apple", "", 8, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(d->ProjectionClass()->Name(), UTF8String("Azimuthal"));
  EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Polar);
  EXPECT_EQ(f->GetAspect()->GetAspectDatum()->Kind(), DatumModels::Spherical);
  EXPECT_EQ(f->DefaultCenter(), ProjectionCenter(vrm::DegreesLatitude(90), vrm::DegreesLongitude(0), vrm::Degrees(0)));
}

// The built-in tables give these numbers.
TEST(AppleTest, FittedTables) {
  const ApplePolar& a = Polar();
  const double h = a.AreaFactor();
  const struct {
    const char* what;
    double value, expected;
  } rows[] = {
      {"theta 0", a.Angle(0), 0.583373},
      {"theta 24", a.Angle(24), 5.960570},
      {"theta 24 reduced", a.Angle(24) - 2 * kPi, -0.322615},
      {"bite centre x", a.BiteCentre().x, 1.439460},
      {"bite centre y", a.BiteCentre().y, 0.185432},
      {"bite radius", a.BiteRadius(), 0.638176},
      {"A24", a.CumulativeArea(24) / h - a.FirstBiteArea(), 3.307991},
      {"area1", a.FirstBiteArea(), 0.231662},
      {"area2", a.ClosingBiteArea(), 0.142345},
      {"h", h, 3.412922},
  };
  for (const auto& r : rows) EXPECT_NEAR(r.value, r.expected, 1e-6) << r.what;
  EXPECT_NEAR(a.CumulativeArea(0), h * a.FirstBiteArea(), 1e-15);
  EXPECT_NEAR(a.CumulativeArea(24) + h * a.ClosingBiteArea(), 4 * kPi, 1e-12);

  // Piece k runs through points 2k, 2k + 1 and 2k + 2.
  for (int k = 0; k < ApplePolar::kPieces; ++k)
    for (int i = 2 * k; i <= 2 * k + 2; ++i) {
      const Vector2 point = a.OutlinePoint(i);
      EXPECT_NEAR(a.Radius(k, PolarAngle(point)), point.Length(), 1e-11) << "piece " << k << " point " << i;
    }
  // The ends of the chain lie on the bite circle.
  for (const double theta : {a.Angle(0), a.Angle(24)}) {
    int piece = theta == a.Angle(0) ? 0 : ApplePolar::kPieces - 1;
    const double r = a.Radius(piece, theta);
    const Vector2 end(r * std::cos(theta), r * std::sin(theta));
    EXPECT_NEAR((end - a.BiteCentre()).Length(), a.BiteRadius(), 1e-12);
  }
  EXPECT_LT((a.OutlinePoint(47) - Vector2((69.7 - 0.3) / 60, (-23.4 + 0.2) / 60)).Length(), 1e-15);
}

// The swept area of the bite is the integral of the near side's rho^2 all the way: between 0.109
// and 0.128 radians the far side's antiderivative has the smaller magnitude, but is not the bite.
TEST(AppleTest, BiteAreaFollowsTheNearSide) {
  const ApplePolar& a = Polar();
  const double cx = a.BiteCentre().x, cy = a.BiteCentre().y, r = a.BiteRadius();
  auto nearSquared = [&](double theta) {
    const double w = cx * std::cos(theta) + cy * std::sin(theta), v = cx * std::sin(theta) - cy * std::cos(theta);
    const double rho = w - std::sqrt(std::fmax(0.0, r * r - v * v));
    return rho * rho;
  };
  for (const double theta : {0.05, 0.11, 0.115, 0.12, 0.125, 0.3, 0.5}) {
    // Simpson's rule on 2000 intervals.
    const int n = 2000;
    double sum = nearSquared(0) + nearSquared(theta);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * nearSquared(theta * i / n);
    EXPECT_NEAR(calccircarea(cx, cy, r, 0, theta), 0.5 * sum * theta / (3 * n), 1e-12) << theta;
  }
  // The same for the closing bite, from theta_24 back to the ray 0.
  EXPECT_NEAR(calccircarea(cx, cy, r, a.Angle(24) - 2 * kPi, 0), a.ClosingBiteArea(), 1e-15);
}

TEST(AppleTest, EqualArea) {
  const auto p = Apple();
  const auto analyzer = p->GetAnalyzer();
  // 94.5 E maps into the bite where the far side's antiderivative would be taken.
  for (double lon : {-179.0, -151.3, -120.1, -87.7, -52.9, -13.1, 0.0, 27.3, 61.7, 89.9, 90.1, 94.5, 120.3, 157.9})
    for (double lat = -85.5; lat < 89; lat += 9.5) {
      const Spherical s(lat * kDeg, lon * kDeg);
      EXPECT_NEAR(analyzer->Area(s), 1, 1e-9) << lat << " " << lon;
    }
  // Richardson on the shoelace areas of the equator traced at two densities.
  const double coarse = ParallelArea(As<ApplePolar>(p), 0, 600), fine = ParallelArea(As<ApplePolar>(p), 0, 1200);
  EXPECT_NEAR((4 * fine - coarse) / 3, 2 * kPi, 1e-9);
  EXPECT_NEAR(fine, 2 * kPi, 1e-5);
}

TEST(AppleTest, PoleAndOutline) {
  const auto p = Apple();
  for (double lon : {-180.0, -90.0, 0.0, 37.0, 90.0, 180.0}) {
    const Vector2 v = At(*p, 90, lon);
    EXPECT_NEAR(v.x, 0, 1e-15) << lon;
    EXPECT_NEAR(v.y, 0, 1e-15) << lon;
  }
  EXPECT_TRUE(NoPointAt(At(*p, 45, vrm::Nan)));

  // The south pole: from longitude +180 to -180 once round, clockwise, on the apple's outline.
  const ApplePolar& a = As<ApplePolar>(p);
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 1u);
  const int n = 4000;
  Vector2 previous = curves[0]->F(UnitInterval(0));
  double turned = 0;
  for (int i = 1; i <= n; ++i) {
    const Vector2 v = curves[0]->F(UnitInterval(double(i) / n));
    const double step = std::atan2(previous.Cross(v), previous.Dot(v));
    EXPECT_LT(step, 0) << i;
    turned += step;
    previous = v;
  }
  EXPECT_NEAR(turned, -2 * kPi, 1e-9);
  EXPECT_EQ(ClosedOutlineCurves(*p), 1u);
  // Longitude 180 points along theta(t = pi), on the piece there.
  const Vector2 start = curves[0]->F(UnitInterval(0));
  const double theta = PolarAngle(start);
  int piece = 0;
  while (piece + 1 < ApplePolar::kPieces && a.Angle(piece + 1) < theta) ++piece;
  EXPECT_NEAR(start.Length(), std::sqrt(a.AreaFactor()) * a.Radius(piece, theta), 1e-12);
}

// Where the bite meets the fitted pieces (t = A0 and t = A24), and where 90 E meets itself.
TEST(AppleTest, ContinuousAtTheJoints) {
  const auto p = Apple();
  const ApplePolar& a = As<ApplePolar>(p);
  for (const double t : {a.CumulativeArea(0), a.CumulativeArea(24), a.CumulativeArea(12), 4 * kPi})
    for (const double lat : {-60.0, 0.0, 45.0}) {
      // Beside theta_0 the ray all but touches the bite circle, where rho(theta) is steep.
      const double d = 1e-13;
      const Vector2 before = (*p)(SphericalCycle(lat * kDeg, LongitudeOfArea(t - d)));
      const Vector2 after = (*p)(SphericalCycle(lat * kDeg, LongitudeOfArea(t + d)));
      EXPECT_LT((before - after).Length(), 1e-9) << t << " " << lat;
    }
  // At t = A0 the first bite part gives theta_0.
  EXPECT_NEAR(PolarAngle(At(*p, 0, 90 + a.CumulativeArea(0) / 2 / kDeg)), a.Angle(0), 1e-12);
  // Just east of 90 E, the first bite part; just west of it, the closing one.
  EXPECT_NEAR(PolarAngle(At(*p, 0, 90.0001)), 0, 1e-4);
  EXPECT_NEAR(PolarAngle(At(*p, 0, 89.9999)), 2 * kPi, 1e-4);
}

TEST(AppleTest, InverseAndClone) {
  const auto p = Apple();
  RoundTripGrid(*p, 1e-9);
  const auto copy = p->Clone();
  for (double lon = -175; lon < 180; lon += 35)
    for (double lat = -80; lat < 90; lat += 20) EXPECT_EQ(At(*copy, lat, lon), At(*p, lat, lon)) << lat << " " << lon;
}

// The polar angle gives the longitude in closed form and the radius the colatitude: beside the
// poles within 1e-7 and across the bite within 1e-9; the south pole itself, the outline,
// where the radius is flat in the latitude, within 1e-6.
TEST(AppleTest, InvertsFromItsClosedFormStart) {
  const auto p = Apple();
  for (double lat : {-90.0, -89.999, -87.0, -30.0, 0.0, 45.0, 87.0, 89.999})
    for (double lon = -180; lon <= 180; lon += 5)
      for (double l : {lon, lon + 0.001})
        EXPECT_LE(RoundTripAngle(*p, lat, l), lat == -90 ? 1e-6 : std::fabs(lat) > 87 ? 1e-7 : 1e-9) << lat << " " << l;
}
