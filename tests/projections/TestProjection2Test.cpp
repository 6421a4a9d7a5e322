// The closed Werner, the Lambert map and its stretch, and the Test 2 Projection.
#include "TestProjection2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Conics.h"
#include "Geodesics.h"
#include "ProjectionChecks.h"
#include "SphericalTransform.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kHalfPi = M_PI / 2;

const ProjectionCenter kOrigin(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));

// Builds a projection directly, without a descriptor, on the default sphere with both centres at
// the origin, no parameters and an empty set of traits.
template <class T>
std::shared_ptr<T> Make() {
  return std::make_shared<T>(Sphere(), kOrigin, kOrigin, std::make_shared<ProjectionParameterArray>(),
                             ProjectionTraitsSet());
}

const std::shared_ptr<ClosedWernerProjection>& Closed() {
  // Made on first use and then shared by the tests of the closed Werner, which read it through a
  // const reference.
  static const auto p = Make<ClosedWernerProjection>();
  return p;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Constructs (or clones) a Test 2 Projection and answers what it printed.
std::vector<std::string> PrintedBy(const std::function<void()>& make) {
  // GoogleTest allows one capture of stdout at a time, so make must not start its own.
  testing::internal::CaptureStdout();
  make();
  return Lines(testing::internal::GetCapturedStdout());
}

}  // namespace

TEST(ClosedWerner, NorthPoleAndTheWernerBelowHalfPi) {
  const ClosedWernerProjection& p = *Closed();
  EXPECT_EQ(p.YNorth(), 0);
  const Vector2 pole = p(SphericalCycle(kHalfPi, 0));
  EXPECT_EQ(pole.x, 0);
  EXPECT_DOUBLE_EQ(pole.y, kHalfPi);
  // Points at or below the height pi/2 of the Werner keep its x and y.
  const RaisedWerner& w = p.Closed().Werner();
  for (const auto& [phi, lambda] : std::vector<std::pair<double, double>>{
           {0, 0}, {-45, 120}, {30, 90}, {-89, -179}, {40, -60}, {75, 20}, {-60, 180}}) {
    const SphericalCycle s(phi * kDeg, lambda * kDeg);
    const Vector2 v = w(s), c = p(s);
    // Guards the table of points: one above the height pi/2 would be moved by the closing, and the
    // comparison with the plain Werner would no longer apply.
    ASSERT_LE(v.y, kHalfPi) << phi << " " << lambda;
    EXPECT_EQ(c.x, v.x) << phi << " " << lambda;
    EXPECT_NEAR(c.y, v.y, 1e-15) << phi << " " << lambda;
  }
}

TEST(ClosedWerner, GapEdgesMeetOnTheCentralMeridian) {
  const ClosedWernerProjection& p = *Closed();
  const double top = p.Closed().TopLatitude();
  ASSERT_GT(top, 0);
  ASSERT_LT(top, kHalfPi);
  // The top is the highest point of the outer meridian, above the pole.
  EXPECT_GT(p.Closed().Werner()(SphericalCycle(top, -M_PI)).y, kHalfPi);
  for (double t : {0.05, 0.3, 0.6, 0.9, 0.99})
    for (double lambda : {-M_PI, M_PI}) {
      // t runs from the top latitude (0) to the pole (1). Both ends are left out, and 0.05 and
      // 0.99 come close to them.
      const double phi = top + t * (kHalfPi - top);
      // Both outer meridians have to land on x = 0 above the top latitude. If one kept a distance,
      // the gap would still be open.
      EXPECT_NEAR(p(SphericalCycle(phi, lambda)).x, 0, 1e-12) << t << " " << lambda;
    }
}

TEST(ClosedWerner, MirroredAndEqualArea) {
  const ClosedWernerProjection& p = *Closed();
  for (double phi : {-80.0, -30.0, 0.0, 35.0, 55.0, 70.0, 80.0, 86.0})
    for (double lambda : {10.0, 60.0, 120.0, 150.0, 175.0}) {
      const Vector2 e = At(p, phi, lambda), w = At(p, phi, -lambda);
      // The mirror image is exact, not just close, so the sign of the longitude may not enter the
      // rounding.
      EXPECT_EQ(e.x, -w.x) << phi << " " << lambda;
      EXPECT_EQ(e.y, w.y) << phi << " " << lambda;
      // Equal area means an area scale of 1 on the unit sphere. The samples cover both the plain
      // part and the part that is moved to close the gap.
      EXPECT_NEAR(AreaScale(p, phi * kDeg, lambda * kDeg), 1, 1e-7) << phi << " " << lambda;
    }
  // The grid reaches above the height pi/2.
  EXPECT_GT(p.Closed().Werner()(SphericalCycle(70 * kDeg, 150 * kDeg)).y, kHalfPi);
}

TEST(LamEq, IsPROJsLambertAndInverts) {
  const LamEq lambert;
  const ProjOperation proj("+proj=laea +R=1");
  // Without a working PROJ operation the comparisons below would mean nothing, so the test stops
  // here.
  ASSERT_TRUE(proj.Valid());
  // The steps of 17 and 25 degrees hit latitude 0 and longitude 0 as well. The point opposite the
  // centre, at longitude 180, is left out, because Lambert's map spreads it over a whole circle.
  for (double phi = -85; phi <= 85; phi += 17)
    for (double lambda = -175; lambda <= 175; lambda += 25) {
      const SphericalCycle s(phi * kDeg, lambda * kDeg);
      const Vector2 v = lambert(s), r = proj.Forward(s.phi, s.lambda);
      EXPECT_NEAR(v.x, r.x, 1e-12) << phi << " " << lambda;
      EXPECT_NEAR(v.y, r.y, 1e-12) << phi << " " << lambda;
      // The same operator goes both ways: a SphericalCycle is projected, and a Vector2 is taken
      // back to the sphere.
      const SphericalCycle back = lambert(v);
      EXPECT_NEAR(back.phi, s.phi, 1e-9) << phi << " " << lambda;
      EXPECT_NEAR(back.lambda, s.lambda, 1e-9) << phi << " " << lambda;
    }
  // The centre and the equator, where the general inverse divides zero by zero.
  const SphericalCycle centre = lambert(Vector2(0, 0));
  EXPECT_EQ(centre, SphericalCycle(0, 0, 0, 0));
  for (double lambda : {-150.0, -20.0, 45.0, 170.0}) {
    const SphericalCycle back = lambert(lambert(SphericalCycle(0, lambda * kDeg)));
    // On the equator the latitude has to come back as exactly 0, while the longitude may be
    // rounded.
    EXPECT_EQ(back.phi, 0) << lambda;
    EXPECT_NEAR(back.lambda, lambda * kDeg, 1e-12) << lambda;
  }
}

TEST(LamEqStretch, InverseUndoesForward) {
  const LamEqStretch stretch(1.4142135623730951);
  bool continued = false;
  for (double phi = -85; phi <= 85; phi += 17)
    for (double lambda = -170; lambda <= 170; lambda += 20) {
      const SphericalCycle s(phi * kDeg, lambda * kDeg);
      const Vector2 v = stretch(s);
      // v.y is a latitude that may run on past the pole, so its limit is pi and not pi/2. The flag
      // records that such a case did occur, since otherwise the round trip would prove less than
      // it seems.
      continued = continued || std::fabs(v.y) > kHalfPi;
      EXPECT_LT(std::fabs(v.y), M_PI);
      const SphericalCycle back = stretch(v);
      EXPECT_NEAR(back.phi, s.phi, 1e-12) << phi << " " << lambda;
      EXPECT_NEAR(back.lambda, s.lambda, 1e-12) << phi << " " << lambda;
    }
  // Points far from (0, 0) take continued latitudes.
  EXPECT_TRUE(continued);
}

TEST(Test2Projection, PullsTowardMinusSixtyThenAppliesTheHeart) {
  std::shared_ptr<Test2ProjectionEquatorial> p;
  // The table printed by the constructor is caught and dropped, so that it does not clutter the
  // test output.
  PrintedBy([&] { p = Make<Test2ProjectionEquatorial>(); });
  auto heart = std::make_shared<ProjectionParameterArray>();
  conics::PushLatitude(*heart, "Standard parallel", 85, std::make_shared<StandardParallelFilter>());
  heart->push_back(std::make_shared<RealParameterValue>(UTF8String("f"), 1.4), true, true);
  const auto h = Registered("heart", Sphere(), 0, heart);
  const CoordinateRotation turn(vrm::Longitude(0), vrm::Latitude(-4.285714285714285 * kDeg), vrm::Radians(0));
  // Rebuilds the rest of the chain from registered parts for a point b already pulled toward A:
  // the turn, then the heart, then a factor of 7/6, the reciprocal of the 6/7 applied to
  // distances.
  const auto expected = [&](const Vector3& b) {
    const Vector2 v = (*h)(turn(SphericalCycle(Spherical(b), 0)));
    return Vector2(v.x * 1.1666666666666667, v.y * 1.1666666666666667);
  };
  // A itself does not move.
  const Vector3 a(Spherical(-60 * kDeg, 0));
  // A has its own check because the general formula below divides by sin d, which is 0 there.
  const Vector2 atA = At(*p, -60, 0), wantA = expected(a);
  EXPECT_NEAR(atA.x, wantA.x, 1e-12);
  EXPECT_NEAR(atA.y, wantA.y, 1e-12);
  // Every other point moves along its great circle through A to 6/7 of its distance.
  for (const auto& [phi, lambda] :
       std::vector<std::pair<double, double>>{{0, 0}, {30, 60}, {-10, -120}, {70, 170}, {-85, 40}}) {
    const Vector3 s(Spherical(phi * kDeg, lambda * kDeg));
    // Rounding can put the dot product of two unit vectors just outside -1 to 1, where acos would
    // answer NaN.
    const double d = std::acos(std::clamp(a.x * s.x + a.y * s.y + a.z * s.z, -1.0, 1.0));
    // s = a cos d + u sin d with u the unit tangent at A toward s.
    const double sd = std::sin(d), cd = std::cos(d), d2 = d * 6 / 7;
    // Needs sin d different from 0, so the table must not hold A or its opposite point at latitude
    // 60, longitude 180.
    const Vector3 u((s.x - a.x * cd) / sd, (s.y - a.y * cd) / sd, (s.z - a.z * cd) / sd);
    // For (0, 0) the distance from A is 60 degrees and becomes 51.43, so b lies at latitude -60 +
    // 51.43 = -8.57 on the same meridian.
    const Vector3 b(a.x * std::cos(d2) + u.x * std::sin(d2), a.y * std::cos(d2) + u.y * std::sin(d2),
                    a.z * std::cos(d2) + u.z * std::sin(d2));
    const Vector2 v = At(*p, phi, lambda), want = expected(b);
    EXPECT_NEAR(v.x, want.x, 1e-9) << phi << " " << lambda;
    EXPECT_NEAR(v.y, want.y, 1e-9) << phi << " " << lambda;
  }
  // The latitude 1.6 lies past pi/2, the longitude -3.2 lies past -pi, and the last has a NaN
  // coordinate. None of them may give a point.
  for (const SphericalCycle& s : {SphericalCycle(1.6, 0), SphericalCycle(0, -3.2), SphericalCycle(0, 0, vrm::Nan)})
    EXPECT_TRUE(NoPointAt((*p)(s)));
}

TEST(Test2Projection, EachConstructionPrintsItsTableAndTracesTwelveCurves) {
  std::shared_ptr<Test2ProjectionEquatorial> p;
  const auto made = PrintedBy([&] { p = Make<Test2ProjectionEquatorial>(); });
  std::shared_ptr<IProjection> clone;
  // A clone prints the table as well, so cloning repeats the work of the constructor.
  const auto cloned = PrintedBy([&] { clone = p->Clone(); });
  // The start of the table lies just inside the domain: a millionth of a degree from the south
  // pole and 2^-45, about 2.8e-14, east of longitude -pi.
  const SphericalCycle first(-89.999999 * kDeg, -M_PI + std::ldexp(1.0, -45), 0, 0);
  std::ostringstream line;
  line << first << "; " << (*p)(first);
  for (const auto* lines : {&made, &cloned}) {
    ASSERT_EQ(lines->size(), 180u);
    EXPECT_EQ(lines->front(), line.str());
  }
  EXPECT_EQ(ClosedOutlineCurves(*p), 12u);
  const auto curves = OutlineCurves(*p);
  ASSERT_FALSE(curves.empty());
  // The outline starts at the image of the same point that heads the printed table.
  const Vector2 start = curves.front()->F(UnitInterval(0)), want = (*p)(first);
  EXPECT_NEAR(start.x, want.x, 1e-12);
  EXPECT_NEAR(start.y, want.y, 1e-12);
  EXPECT_EQ(At(*clone, 20, 50).x, At(*p, 20, 50).x);
}

TEST(Test2Projection, DescriptorIsEqualArea) {
  const auto d = GetTest2Projection();
  std::shared_ptr<IProjection> p;
  PrintedBy([&] { p = OnSphere(*d); });
  ExpectCatalogueEntry(*d, "Test 2 Projection", "Test 2 Projection", "", 8, 0);
  EXPECT_TRUE(p->IsAuthalic());
}
