// The Test Projection: its shifted input maps, outline tables, stretch polynomial, the
// once-per-process fit and the projection itself.
#include "TestProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProjectionChecks.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kHalfPi = M_PI / 2;

const ProjectionCenter kOrigin(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));

// The first projection built in a process also runs the fit, which prints its progress to stdout.
// A test that captures stdout must therefore decide whether this call belongs inside the capture.
std::shared_ptr<TestProjection2Equatorial> Make() {
  return std::make_shared<TestProjection2Equatorial>(Sphere(), kOrigin, kOrigin,
                                                     std::make_shared<ProjectionParameterArray>(),
                                                     ProjectionTraitsSet());
}

// The area scale of a transformation by central differences.
double AreaScaleOf(const ForwardTransformation& f, double phi, double lambda) {
  // The error of a central difference grows with h squared (about 1e-10 here) and its rounding
  // with 1/h (about 1e-11), so both stay well below the 1e-7 tolerance used with it.
  const double h = 1e-5;
  const Vector2 e = f(SphericalCycle(phi, lambda + h)), w = f(SphericalCycle(phi, lambda - h));
  const Vector2 n = f(SphericalCycle(phi + h, lambda)), s = f(SphericalCycle(phi - h, lambda));
  const double xl = (e.x - w.x) / (2 * h), yl = (e.y - w.y) / (2 * h);
  const double xp = (n.x - s.x) / (2 * h), yp = (n.y - s.y) / (2 * h);
  // The sphere's area element is cos(phi) dphi dlambda, hence the division, which rules out the
  // poles. The absolute value drops the orientation, so a mirrored map would also give 1.
  return std::fabs(xl * yp - xp * yl) / std::cos(phi);
}

struct Inputs {
  Inputs()
      : heart(std::shared_ptr<const ForwardTransformation>(Registered("heart"))),
        werner(std::make_shared<RaisedWerner>(Registered("Werner")), heart) {
    werner.Initialize();
  }
  // Members are built in declaration order, so heart must stay above werner, whose constructor
  // takes it.
  MyHeart heart;
  MyWerner werner;
};

// The inputs are built on first use and shared by the tests as const, so Initialize has already
// run for any caller.
const Inputs& Maps() {
  static const Inputs inputs;
  return inputs;
}

}  // namespace

// Coefficient c[i] multiplies x^(i+2), and the linear term is fixed at 1. With {1, 2} at x = 2
// that gives 2 + 1*4 + 2*8 = 22 and the derivative 1 + 2*2 + 3*2*4 = 29. No coefficients, or only
// zeros, leave x unchanged.
TEST(TestProjectionFit, StretchPolynomialAndTableLookup) {
  struct Row {
    std::vector<double> c;
    double x, f, fp;
  } rows[] = {
      {{}, 2.5, 2.5, 1},
      {{0, 0, 0, 0, 0}, -1.25, -1.25, 1},
      {{1, 2}, 2, 2 + 4 + 16, 1 + 4 + 24},
      {{0, 0, 0.5}, -2, -2 + 0.5 * 16, 1 - 4 * 0.5 * 8},
  };
  for (const Row& r : rows) {
    EXPECT_DOUBLE_EQ(StretchF(r.c, r.x), r.f) << r.x;
    EXPECT_DOUBLE_EQ(StretchFP(r.c, r.x), r.fp) << r.x;
    EXPECT_DOUBLE_EQ(Fx(r.c)(r.x), r.f);
    EXPECT_DOUBLE_EQ(FPx(r.c)(r.x), r.fp);
  }
  // A cubic is interpolated exactly; beyond the ends the end values hold.
  const std::vector<double> xs = {0, 1, 2, 3, 4}, ys = {1, 2, 9, 28, 65};  // x^3 + 1
  EXPECT_NEAR(TableY(xs, ys, 2.5), 2.5 * 2.5 * 2.5 + 1, 1e-12);
  EXPECT_EQ(TableY(xs, ys, 4.5), 65);
  EXPECT_EQ(TableY(xs, ys, -0.5), 1);
  // An empty table has no end value to hold, so the lookup answers NaN.
  EXPECT_TRUE(std::isnan(TableY({}, {}, 1)));
}

// Straight outlines of height (a - b x) * 2 on x = 0 .. 4.
BoundaryTable Lens(double a, double b) {
  const std::vector<double> xs = {0, 1, 2, 3, 4};
  std::vector<double> lower, upper;
  for (double x : xs) {
    lower.push_back(-a + b * x);
    upper.push_back(a - b * x);
  }
  // The heights are linear in x, so interpolation between the five nodes adds no error and the
  // tests can state expected values in closed form.
  return BoundaryTable(xs, xs, lower, upper);
}

TEST(TestProjectionFit, ConstraintsWithoutStretchCompareTheRawHeights) {
  // Heights: have 2 - x/2, want 3 - x.
  const BoundaryTable have = Lens(1, 0.25), want = Lens(1.5, 0.5);
  const std::vector<double> zeros(5, 0.0);
  // The sum has one term for the half-widths and four for heights at x = 0.5, 1, 1.5 and 2. There
  // d = 1 - x/2 is 0.75, 0.5, 0.25 and 0, so the expected value is 0.25 + 0.875 = 1.125.
  const double Xw = 2.5, Xh = 2;
  double expected = (Xw - Xh) * (Xw - Xh);
  for (int j = 1; j < 5; ++j) {
    const double x = j * Xw / 5, d = (3 - x) - (2 - x / 2);
    expected += d * d;
  }
  // The index 2 names the coefficient being searched and the call's argument is its trial value. A
  // trial of 0 leaves the polynomial the identity, so the raw heights are compared.
  EXPECT_NEAR(Constraints(have, want, zeros, 2, Xw, Xh)(0), expected, 1e-12);
  // A coefficient of the search changes only its copy.
  const double stretched = Constraints(have, want, zeros, 0, Xw, Xh)(0.01);
  EXPECT_NE(stretched, expected);
  EXPECT_EQ(zeros, std::vector<double>(5, 0.0));
  // The wanted height is read at the stretched x, while the height at hand is divided by the
  // stretch's derivative, as keeping areas demands. At x = 1.5 this is (3 - 1.5225) - 1.25/1.03,
  // about 0.264, and SeekX returns its square.
  const double x = 1.5, d = (3 - (x + 0.01 * x * x)) - (2 - x / 2) / (1 + 0.02 * x);
  EXPECT_NEAR(SeekX(have, want, {0.01, 0, 0, 0, 0})(x), d * d, 1e-12);
}

TEST(TestProjectionFit, DescentStopsWhenNothingIsLeftOrAtItsPassLimit) {
  const auto lines = [](const std::ostringstream& out) {
    std::vector<std::string> v;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) v.push_back(line);
    return v;
  };
  // Equal outlines and half-widths: the first search finds no error, and one pass ends it.
  std::vector<double> c(5, 0.0);
  std::ostringstream exact;
  EXPECT_EQ(FitCoefficients(Lens(1, 0.25), Lens(1, 0.25), c, 2, 2, 200, exact), 1);
  EXPECT_EQ(lines(exact), std::vector<std::string>{"Error = 0"});
  // Otherwise the passes stop at the limit; the first search still reports.
  for (int limit : {1, 3}) {
    // Each limit starts from fresh zeros, so the run with 3 passes doesn't continue from the
    // result of the run with 1.
    std::vector<double> d(5, 0.0);
    std::ostringstream out;
    const int passes = FitCoefficients(Lens(1, 0.25), Lens(1.5, 0.5), d, 2.5, 2, limit, out);
    EXPECT_GE(passes, 1);
    // Only the bounds are checked, because the descent may end before it reaches the limit.
    EXPECT_LE(passes, limit);
    ASSERT_FALSE(lines(out).empty());
    EXPECT_EQ(lines(out).front().rfind("Error = ", 0), 0u);
  }
}

TEST(TestProjectionFit, MyWernerKeepsAreasAboutItsPole) {
  const MyWerner& w = Maps().werner;
  EXPECT_EQ(w(SphericalCycle(0, 0)).y, 0);
  EXPECT_EQ(w(SphericalCycle(0, 0)).x, 0);
  // The map is shifted so that (0, 0) lands exactly on the origin, which leaves the north pole at
  // minus that shift.
  const Vector2 pole = w(SphericalCycle(kHalfPi, 0));
  EXPECT_NEAR(pole.x, 0, 1e-15);
  EXPECT_NEAR(pole.y, -w.YOffset(), 1e-15);
  // The samples stop at 85 and 178 degrees, so the steps of AreaScaleOf stay clear of the poles
  // and of the 180 degree meridian.
  for (double phi : {-80.0, -45.0, -10.0, 0.0, 25.0, 60.0, 85.0})
    for (double lambda : {5.0, 45.0, 100.0, 160.0, 178.0}) {
      const Vector2 e = w(SphericalCycle(phi * kDeg, lambda * kDeg)), m = w(SphericalCycle(phi * kDeg, -lambda * kDeg));
      EXPECT_EQ(e.x, -m.x) << phi << " " << lambda;
      EXPECT_EQ(e.y, m.y) << phi << " " << lambda;
      EXPECT_NEAR(AreaScaleOf(w, phi * kDeg, lambda * kDeg), 1, 1e-7) << phi << " " << lambda;
    }
  // The heart's point (0, 0) is at y = 0 too.
  EXPECT_EQ(Maps().heart(SphericalCycle(0, 0)).y, 0);
}

TEST(TestProjectionFit, RunsOncePerProcessAndReportsProgress) {
  // This must be read before the threads start. Under a test filter or shuffled order another test
  // may already have run the fit, and then no output is expected.
  const bool fittedBefore = TestProjection2Equatorial::Fitted();
  testing::internal::CaptureStdout();
  std::shared_ptr<TestProjection2Equatorial> a, b;
  // Both threads may arrive before any fit exists. Each must still get a projection, and the
  // output must be that of a single fit.
  std::thread one([&] { a = Make(); }), two([&] { b = Make(); });
  one.join();
  two.join();
  std::istringstream out(testing::internal::GetCapturedStdout());
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(TestProjection2Equatorial::Fitted());
  std::vector<double> errors;
  for (std::string line; std::getline(out, line);) {
    ASSERT_EQ(line.rfind("Error = ", 0), 0u) << line;
    errors.push_back(std::stod(line.substr(8)));
  }
  if (fittedBefore) {
    EXPECT_TRUE(errors.empty());
  } else {
    // One fit: its first search reports, and each later report is below a tenth of the one before.
    ASSERT_FALSE(errors.empty());
    // A second fit would report its larger starting error again and break this falling sequence.
    for (std::size_t i = 1; i < errors.size(); ++i) EXPECT_LT(errors[i], 0.1 * errors[i - 1]);
  }
  EXPECT_EQ(TestProjection2Equatorial::Coefficients().size(), 5u);
  EXPECT_EQ(TestProjection2Equatorial::WantTable()->lowerX.size(), 25u);
  EXPECT_EQ(TestProjection2Equatorial::HaveTable()->upperX.size(), 25u);
  EXPECT_EQ(a->BoundaryTab()->lowerX, b->BoundaryTab()->lowerX);
}

TEST(TestProjection, OuterMeridianLiesOnTheHeartsLowerOutline) {
  const auto p = Make();
  const BoundaryTable& want = *TestProjection2Equatorial::WantTable();
  const double phiX = Minimum(-kHalfPi, 0, kHalfPi, 1e-14, GetX(Maps().werner)).first;
  for (int i = 0; i < 25; ++i) {
    // The latitudes run from the south pole at i = 0 to phiX at i = 24.
    const double phi = i * (1.0 / 24) * (phiX + kHalfPi) - kHalfPi;
    const Vector2 v = (*p)(SphericalCycle(phi, -M_PI));
    // The western half mirrors the eastern one, so the point at longitude -180 is looked up at
    // -v.x.
    EXPECT_NEAR(v.y, TableY(want.lowerX, want.lowerY, -v.x), 1e-9) << i;
  }
}

TEST(TestProjection, StepsOfTheForwardMap) {
  const auto p = Make();
  const std::vector<double>& c = TestProjection2Equatorial::Coefficients();
  const BoundaryTable &want = *TestProjection2Equatorial::WantTable(), &own = *p->BoundaryTab();
  for (const auto& [phi, lambda] : std::vector<std::pair<double, double>>{{0, 0}, {30, 100}, {-60, 170}, {80, 45}}) {
    const Vector2 w = Maps().werner(SphericalCycle(phi * kDeg, lambda * kDeg));
    const double X = StretchF(c, w.x);
    // Dividing y by the derivative undoes the area change of stretching x. The added shift depends
    // on X alone, so it is a shear and leaves areas as they are.
    const double Y = w.y / StretchFP(c, w.x) + TableY(want.lowerX, want.lowerY, X) - TableY(own.lowerX, own.lowerY, X);
    const Vector2 v = At(*p, phi, lambda), m = At(*p, phi, -lambda);
    EXPECT_NEAR(v.x, X, 1e-12) << phi << " " << lambda;
    EXPECT_NEAR(v.y, Y, 1e-12) << phi << " " << lambda;
    EXPECT_EQ(m.x, -v.x);
    EXPECT_EQ(m.y, v.y);
  }
  // Beyond both tables' last entries the shift is the difference of their last lower y.
  const double beyond = std::max(want.lowerX.back(), own.lowerX.back()) + 0.1;
  EXPECT_EQ(TableY(want.lowerX, want.lowerY, beyond) - TableY(own.lowerX, own.lowerY, beyond),
            want.lowerY.back() - own.lowerY.back());
  // 1.6 and 3.2 lie just past pi/2 and pi. The first case has a valid latitude and longitude, so
  // its NaN third component alone must cause the refusal.
  for (const SphericalCycle& s : {SphericalCycle(0, 0, vrm::Nan), SphericalCycle(1.6, 0), SphericalCycle(-1.6, 0),
                                  SphericalCycle(0, 3.2), SphericalCycle(0, -3.2)})
    EXPECT_TRUE(NoPointAt((*p)(s)));
}

TEST(TestProjection, EqualAreaAndClonesQuietly) {
  const auto p = Make();
  ExpectEqualArea(*p, "Test Projection", {-75, -40, -5, 20, 50, 75}, {-170, -90, -15, 30, 120, 165}, 1e-6);
  // The capture starts after Make, so a fit run by that call can't be mistaken for output of the
  // clone.
  testing::internal::CaptureStdout();
  const auto clone = p->Clone();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (const auto& [phi, lambda] : std::vector<std::pair<double, double>>{{0, 0}, {45, -120}, {-70, 179}}) {
    EXPECT_EQ(At(*clone, phi, lambda).x, At(*p, phi, lambda).x);
    EXPECT_EQ(At(*clone, phi, lambda).y, At(*p, phi, lambda).y);
  }
  EXPECT_GT(ClosedOutlineCurves(*p), 0u);
}

TEST(TestProjection, DescriptorIsEqualArea) {
  const auto d = GetTestProjection2();
  ExpectCatalogueEntry(*d, "Test Projection", "Test Projection", "", 8, 0);
  EXPECT_TRUE(OnSphere(*d)->IsAuthalic());
}
