// The Test 3 Projection: 100-digit arithmetic, root finding, table derivatives, the
// Eisenlohr scale and isocol bending, the companion scale and the axis tables.
#include "Test3Projection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Matrix33.h"
#include "MessageOf.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"

using namespace projection_checks;
using namespace test3;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Takes decimal text because a double literal such as 1e-99 would carry binary rounding after
// about 16 digits into the 100-digit value.
ExReal E(const char* digits) { return ExReal(digits); }

// Equal to a reference printed with 95 significant digits.
testing::AssertionResult To95Digits(const ExReal& value, const char* reference) {
  const ExReal r(reference);
  // The bound is relative. For 5.828... it is about 5.8e-94, while the 95th digit of the reference
  // stands at 1e-94, so rounding of the printed reference passes and a wrong digit further left
  // fails. A NaN value fails the comparison and is reported as a failure.
  if (abs(value - r) <= abs(r) * ExReal("1e-94")) return testing::AssertionSuccess();
  return testing::AssertionFailure() << std::setprecision(100) << value << " is not " << reference;
}

// NaN equals nothing, itself included, so an expected NaN has to be asked for with isnan.
// Infinities and zeros go through the ordinary comparison, where -0 equals 0.
bool Same(const ExReal& a, double b) { return std::isnan(b) ? isnan(a) : a == ExReal(b); }

// A newline at the end of the text does not add an empty last entry, so the size is the number of
// printed lines, which ExpectReport counts on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) v.push_back(line);
  return v;
}

// python3-mpmath at 100 digits, printed by
//   python3 -c 'from mpmath import *; mp.dps = 100; print(nstr(sqrt(2), 95))'
// and likewise for 2 * (3 + 2 * sqrt(2)), 3 + 2 * sqrt(2) and the Eisenlohr scale
//   |(-fScale/2) (1 + T^2) e^(i lam) (N1 s + sqrt2 N2) / (2 C^2 Q s)| with T = tan((pi/2 - |phi|)/2),
//   z = T e^(i lam), s = sqrt(z), C = (1 + sqrt2 s + z)^2, Q = sqrt(C) and the polynomials N1, N2
//   of EisenlohrA in mpmath's complex arithmetic.
const char* const kSqrt2 =
    "1.4142135623730950488016887242096980785696718753769480731766797379907324784621070388503875343276";
const char* const kFScale =
    "11.656854249492380195206754896838792314278687501507792292706718951962929913848428155401550137311";
// This is 3 + 2 sqrt(2), half of kFScale: the scale expected at both poles and at longitude pi or
// -pi, relative to 1 at the centre.
const char* const kEdgeScale =
    "5.8284271247461900976033774484193961571393437507538961463533594759814649569242140777007750686553";

}  // namespace

// ===========================================================================
// Arithmetic

TEST(Test3Arithmetic, SignsAndCopySign) {
  const double nan = std::nan("");
  // Zero of either sign and NaN all answer 0, so a result of 0 does not prove that the argument
  // was zero.
  EXPECT_EQ(signum(ExReal(-0.0)), 0);
  EXPECT_EQ(signum(ExReal(0.0)), 0);
  EXPECT_EQ(signum(quiet_NaN), 0);
  EXPECT_EQ(signum(ExReal(-3)), -1);
  EXPECT_EQ(signum(ExReal(1e-300)), 1);
  struct Row {
    // A y of zero counts as negative here: (2, 0) gives -2, where std::copysign would give 2. The
    // sign of x is dropped first, so (-2, 1) gives 2, and a NaN in x comes through.
    double x, y, expected;
  } rows[] = {{2, 0, -2}, {0, 0, 0}, {3, -1, -3}, {3, 5, 3}, {-2, -7, -2}, {-2, 1, 2}, {nan, 1, nan}};
  for (const Row& r : rows) EXPECT_TRUE(Same(CopySign(ExReal(r.x), ExReal(r.y)), r.expected)) << r.x << " " << r.y;
}

TEST(Test3Arithmetic, ComplexDivisionRootAndEquality) {
  const EComplex zero(0, 0);
  // Division by zero gives an infinity in both parts, with the sign of the numerator's part. A
  // zero part counts as positive: (-1 + 0i) / 0 has the imaginary part +inf and not the NaN of
  // 0/0.
  EComplex q = EComplex(1, 2) / zero;
  EXPECT_TRUE(Same(q.re, kInf) && Same(q.im, kInf));
  q = EComplex(-1, 0) / zero;
  EXPECT_TRUE(Same(q.re, -kInf) && Same(q.im, kInf));
  q = EComplex(1, 2) / EComplex(3, -4);  // (1 + 2i)(3 + 4i) / 25
  // The expected parts are divided out in ExReal because the doubles -0.2 and 0.4 are already off
  // near the 17th digit.
  EXPECT_LE(abs(q - EComplex(ExReal(-1) / 5, ExReal(2) / 5)), 1e-99);

  // On the negative real axis the root is -2i for either sign of the zero imaginary part.
  // std::sqrt for complex numbers would answer +2i for +0, so code that relies on this branch must
  // not be moved to it.
  for (double im : {0.0, -0.0}) {
    const EComplex r = sqrt(EComplex(-4, ExReal(im)));
    EXPECT_TRUE(Same(r.re, 0) && Same(r.im, -2)) << im;
  }
  // Whole numbers keep these checks exact: (2 + i)^2 = 4 - 1 + 4i = 3 + 4i, and the modulus is
  // sqrt(9 + 16) = 5.
  EXPECT_EQ(sqrt(EComplex(3, 4)), EComplex(2, 1));
  EXPECT_EQ(abs(EComplex(3, 4)), 5);

  EXPECT_EQ(EComplex(ExReal(0.0), 1), EComplex(ExReal(-0.0), 1));
  // A NaN in either part makes the numbers unequal, even to a copy of themselves, as with plain
  // doubles.
  EXPECT_NE(EComplex(quiet_NaN, 1), EComplex(quiet_NaN, 1));
  EXPECT_NE(EComplex(1, quiet_NaN), EComplex(1, quiet_NaN));
  EXPECT_EQ(EComplex(1, 2) * EComplex(3, 4), EComplex(-5, 10));
}

TEST(Test3Arithmetic, VectorsAndMatrices) {
  // The constructor with two arguments takes latitude, then longitude, and gives the unit vector:
  // (0, 0) is (1, 0, 0).
  const ExVector v(0, 0);
  EXPECT_TRUE(v.x == 1 && v.y == 0 && v.z == 0);
  const ExVector pole(piHalfR100, zeroR100);
  EXPECT_EQ(pole.z, 1);
  // x is the cosine of a rounded pi/2, so it is tiny but need not be 0, while z rounds to exactly
  // 1.
  EXPECT_LE(abs(pole.x), 1e-99);

  const ExMatrix I(ExVector(1, 0, 0), ExVector(0, 1, 0), ExVector(0, 0, 1));
  EXPECT_EQ(I.Det(), -1);
  const ExMatrix J = !I;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(J(r, c), r == c ? 1 : 0);

  // The true inverse of a general matrix.
  const ExMatrix M(2, 1, 0, 1, 3, 1, 0, 1, 4);
  // M is symmetric, so the check does not depend on whether the nine numbers are read by rows or
  // by columns. Its determinant is 2(12 - 1) - 1(4 - 0) = 18, well away from singular.
  const ExMatrix N = !M;
  for (int c = 0; c < 3; ++c) {
    // Takes column c of the inverse and multiplies it by M. The product must be the unit vector c,
    // and the three absolute errors are added up against one bound.
    const ExVector col = M * ExVector(N(0, c), N(1, c), N(2, c));
    EXPECT_LE(abs(col.x - (c == 0 ? 1 : 0)) + abs(col.y - (c == 1 ? 1 : 0)) + abs(col.z - (c == 2 ? 1 : 0)),
              1e-98);
  }

  const ExVector row(1, 2, 3);
  // Two equal vectors make the matrix singular, once as first and third and once as first and
  // second. With whole numbers the determinant is exactly 0, so the error does not hang on
  // rounding.
  EXPECT_EQ(CodeOf<Matrix33::Error>([&] { !ExMatrix(row, ExVector(0, 1, 5), row); }), 0);
  EXPECT_EQ(MessageOf([&] { !ExMatrix(row, row, ExVector(0, 1, 5)); }),
            "Matrix33: The matrix is singular and cannot be inverted");
  // Three points of one great circle.
  EXPECT_EQ(CodeOf<Matrix33::Error>([] {
              // Latitude 0 gives z = 0 in all three vectors, and each term of the determinant has
              // a z factor, so it vanishes exactly although the sines and cosines are rounded.
              !ExMatrix(ExVector(zeroR100, ExReal(0.1)), ExVector(zeroR100, ExReal(0.4)),
                        ExVector(zeroR100, ExReal(-1.3)));
            }),
            0);
}

TEST(Test3Arithmetic, ConstantsMatchMpmath) {
  EXPECT_TRUE(To95Digits(sqrt2R100, kSqrt2));
  EXPECT_TRUE(To95Digits(fScale, kFScale));
  EXPECT_LE(abs(piR100 - 4 * atan(one)), E("1e-99"));
  // Exact equality is asked for, so that half of pi taken twice gives the same interval end as
  // piR100 itself.
  EXPECT_EQ(piHalfR100 * 2, piR100);
  EXPECT_TRUE(isnan(quiet_NaN));
}

// ===========================================================================
// Root finding and derivatives

namespace {

// Wraps a callable as the function object that Root takes and counts the evaluations, so that a
// test can limit the work as well as check the answer.
class Counted : public ExFunction {
 public:
  explicit Counted(std::function<ExReal(const ExReal&)> f) : fF(std::move(f)) {}
  ExReal operator()(const ExReal& x) const override {
    ++calls;
    return fF(x);
  }
  // Mutable because operator() is const in the interface, yet has to count.
  mutable int calls = 0;

 private:
  std::function<ExReal(const ExReal&)> fF;
};

}  // namespace

TEST(Test3Root, EndsGuessAndBracket) {
  // An end where f is 0 comes back exactly, the first end before any other evaluation.
  Counted atOne([](const ExReal& x) { return x - 1; });
  EXPECT_EQ(Root(one, ExReal(1.5), ExReal(3), ExReal(1e-70), atOne), 1);
  EXPECT_EQ(atOne.calls, 1);
  Counted atThree([](const ExReal& x) { return x - 3; });
  // f(1) is -2 and f(3) is 0, so the second evaluation ends the search and the guess 1.5 is not
  // evaluated.
  EXPECT_EQ(Root(one, ExReal(1.5), ExReal(3), ExReal(1e-70), atThree), 3);
  EXPECT_EQ(atThree.calls, 2);

  const ExReal half(0.5);
  // The guesses are one inside the bracket, its two ends and one beyond it. A poor guess may cost
  // evaluations but must not spoil the root.
  for (double guess : {0.4, 0.0, 1.0, 2.0}) {
    Counted line([&](const ExReal& x) { return x - half; });
    EXPECT_LE(abs(Root(zeroR100, ExReal(guess), one, ExReal(1e-70), line) - half), 1e-70) << guess;
    // Halving alone would need about 233 steps to bring an interval of length 1 down to 1e-70, so
    // this limit holds only for a method that converges faster.
    EXPECT_LE(line.calls, 103) << guess;
  }
  Counted cubic([](const ExReal& x) { return x * x * x - 2; });
  EXPECT_LE(abs(Root(zeroR100, one, two, ExReal(1e-70), cubic) - cbrt(two)), 1e-70);

  // No bracket: NaN.
  Counted square([](const ExReal& x) { return x * x + 1; });
  // x^2 + 1 is positive at both ends, so no change of sign is found. Root answers NaN here and
  // does not throw, so callers have to test the result.
  EXPECT_TRUE(isnan(Root(-one, zeroR100, one, ExReal(1e-70), square)));
}

TEST(Test3Derivative, WindowsAndExactness) {
  // p has degree six, the highest that seven points differentiate without truncation error. What
  // remains is rounding. dp is its derivative, 3x^5 - 5x^4 + 8x^3 - 0.75x^2 + 6x - 1.
  const auto p = [](double x) { return ((((((0.5 * x - 1) * x + 2) * x - 0.25) * x + 3) * x - 1) * x + 7); };
  const auto dp = [](double x) { return (((((3 * x - 5) * x + 8) * x - 0.75) * x + 6) * x - 1); };
  const std::size_t n = 20;
  std::vector<double> xs;
  for (std::size_t j = 0; j < n; ++j) xs.push_back(0.1 * double(j) - 0.3);
  // first is the start of the seven entries used for index i. It is i - 3 held between 0 and n -
  // 7: index 10 starts at 7, index 2 at 0, and index 19 at 13 instead of 16.
  struct Row {
    std::size_t i, first;
  } rows[] = {{0, 0}, {2, 0}, {10, 7}, {n - 1, n - 7}, {n - 2, n - 7}};
  for (const Row& r : rows) {
    // Values outside the expected window are NaN, so they must not be used.
    std::vector<double> ys(n, std::nan(""));
    std::vector<ExReal> exs, eys(n, quiet_NaN);
    for (std::size_t j = 0; j < n; ++j) exs.push_back(ExReal(xs[j]));
    for (std::size_t j = r.first; j < r.first + 7; ++j) {
      ys[j] = p(xs[j]);
      eys[j] = ExReal(ys[j]);
    }
    EXPECT_NEAR(Derivative<double>(xs, r.i, ys), dp(xs[r.i]), 1e-9) << r.i;
    // The table values were computed as doubles, so even the 100-digit version can only be held to
    // 1e-12 here. The exact table below shows its real precision.
    EXPECT_LE(abs(Derivative<ExReal>(exs, r.i, eys) - ExReal(dp(xs[r.i]))), 1e-12) << r.i;
  }
  // At 100 digits a polynomial table gives its derivative to the last digits.
  std::vector<ExReal> exs, eys, out = {one};
  for (int j = 0; j < 12; ++j) {
    const ExReal x = ExReal(j) / 7;
    exs.push_back(x);
    // This is x^5 - 3x^3 + x^2, below degree six, so the windows differentiate it exactly up to
    // rounding in the last digits.
    eys.push_back(((x * x - 3) * x + 1) * x * x);
  }
  // out goes in with one entry and has to come back with one per abscissa, so its old size and
  // content do not matter.
  Derivatives(exs, eys, out);
  ASSERT_EQ(out.size(), exs.size());
  for (std::size_t j = 0; j < exs.size(); ++j) {
    const ExReal& x = exs[j];
    EXPECT_LE(abs(out[j] - ((5 * x * x - 9) * x + 2) * x), E("1e-90")) << j;
  }
  // Three entries cannot fill a window of seven, and the answer is NaN, not an error.
  EXPECT_TRUE(std::isnan(Derivative<double>({0, 1, 2}, 1, {0, 1, 2})));
}

// ===========================================================================
// The Eisenlohr scale and isocol bending

TEST(Test3Eisenlohr, ScaleMatchesMpmathAndTheAnalyzer) {
  // The scale is relative to the centre, where it is 1.
  EXPECT_LE(abs(EisenlohrA(0, 0) - 1), E("1e-95"));
  for (const auto& [phi, lam] : std::vector<std::pair<ExReal, ExReal>>{
           {piHalfR100, zeroR100}, {-piHalfR100, ExReal(1)}, {zeroR100, piR100}, {ExReal(0.3), -piR100}})
    EXPECT_TRUE(To95Digits(EisenlohrA(phi, lam), kEdgeScale)) << phi << " " << lam;

  const auto analyzer = Registered("Eisenlohr")->GetAnalyzer();
  // The analyzer's scale at the centre need not be 1, so its values are divided by this one before
  // they are compared with EisenlohrA.
  const double centre = analyzer->TissotA(Spherical(0, 0));
  struct Row {
    double phi, lam;
    const char* mpmath;
  } rows[] = {
      {0.5, 0, "1.0950653745352910604098526658115056659500973688413735277909351777230155975459333716399939122716"},
      {0, 2, "1.8728524700841979276165979896291841128308192708648070481540126368866364022052494704892239753027"},
      {0.7, 2.5, "3.0923492389634105729593870775981245829472862616658117079248150203076717931081939389731839661487"},
  };
  for (const Row& r : rows) {
    // The row's numbers are doubles, so 0.7 means its binary neighbour, which 100 digits hold in
    // full. A reference for a new row must be computed from the same double, since decimal 0.7
    // would differ near the 17th digit.
    const ExReal a = EisenlohrA(r.phi, r.lam);
    EXPECT_TRUE(To95Digits(a, r.mpmath)) << r.phi << " " << r.lam;
    EXPECT_NEAR(a.convert_to<double>(), analyzer->TissotA(Spherical(r.phi, r.lam)) / centre, 1e-12);
    // The scale is symmetric about the equator and the central meridian. Exact equality is
    // required, so the signs must drop out before any rounding happens.
    for (const auto& [sp, sl] : std::vector<std::pair<int, int>>{{-1, 1}, {1, -1}, {-1, -1}})
      EXPECT_EQ(EisenlohrA(sp * ExReal(r.phi), sl * ExReal(r.lam)), a) << r.phi << " " << r.lam;
  }
  EXPECT_TRUE(isnan(EisenlohrA(quiet_NaN, 0)));
  EXPECT_TRUE(isnan(EisenlohrA(0, quiet_NaN)));
}

TEST(Test3Eisenlohr, NormalizeAndPointAt) {
  // The range is closed below and open above: pi becomes -pi, and -pi stays.
  EXPECT_EQ(normalize(piR100), -piR100);
  EXPECT_EQ(normalize(-piR100), -piR100);
  // 3 pi itself is rounded.
  EXPECT_LE(abs(normalize(3 * piR100) + piR100), 1e-99);
  EXPECT_EQ(normalize(ExReal(1)), 1);
  EXPECT_TRUE(isnan(normalize(quiet_NaN)));

  // PointAt takes a start point and a distance and gives a function of the azimuth. Azimuth pi/2
  // is east, so from (0, 0) the distance 0.1 leads to longitude 0.1.
  const auto [phi, lam] = PointAt(0, 0, ExReal(0.1))(piHalfR100);
  EXPECT_LE(abs(phi), 1e-99);
  EXPECT_LE(abs(lam - ExReal(0.1)), 1e-99);
  const auto [phi2, lam2] = PointAt(0, ExReal(3.1), ExReal(0.1))(piHalfR100);
  EXPECT_LE(abs(phi2), 1e-99);
  // 3.1 + 0.1 = 3.2 lies past pi, so the longitude comes back as 3.2 - 2 pi, about -3.083.
  EXPECT_LE(abs(lam2 - (ExReal(3.1) + ExReal(0.1) - 2 * piR100)), 1e-99);
  // North by d.
  const auto [phi3, lam3] = PointAt(ExReal(0.2), ExReal(-1), ExReal(0.3))(zeroR100);
  EXPECT_LE(abs(phi3 - ExReal(0.2) - ExReal(0.3)), 1e-99);
  EXPECT_EQ(lam3, -1);
}

TEST(Test3Eisenlohr, CurvatureOfIsocols) {
  const auto analyzer = Registered("Eisenlohr")->GetAnalyzer();
  for (const auto& [phi, lam] : std::vector<std::pair<double, double>>{{0.3, 0}, {0, 1.2}, {0.6, 2.0}}) {
    const double az = analyzer->IsocolAzimuth(Spherical(phi, lam));
    // At a distance of 1e-18 an isocol turns away from its tangent by an angle of about that size,
    // which a double added to az would lose. The 100 digits leave ample room for it.
    const ExReal k = Curvature(ExReal(phi), ExReal(lam), ExReal(1e-18), az);
    EXPECT_GE(k, 0) << phi << " " << lam;
    EXPECT_LT(k, 1) << phi << " " << lam;
    // The found points have the scale of the centre point.
    const ExReal a0 = EisenlohrA(phi, lam);
    // A function of the azimuth that is 0 where the point at that distance has the scale a0.
    const FindSameA same(PointAt(phi, lam, ExReal(1e-18)), a0);
    // az runs along the isocol, so a quarter turn to either side points up and down the slope of
    // the scale. The two ends therefore have opposite signs and bracket the root.
    const ExReal t = Root(ExReal(az) - piHalfR100, ExReal(az), ExReal(az) + piHalfR100, ExReal(1e-70), same);
    // At this distance the scale differs from a0 by roughly 1e-18 in a general direction, so the
    // bound of 1e-60 singles out the isocol and not mere nearness.
    EXPECT_LE(abs(same(t)), 1e-60) << phi << " " << lam;
  }
  // At the centre the scale is least: no direction has it, and the bending is NaN.
  EXPECT_TRUE(isnan(Curvature(zeroR100, zeroR100, ExReal(1e-18), 0.3)));
}

// ===========================================================================
// Companion scale integration

namespace {

Table Constant(std::size_t n, double v) { return Table(n, v); }

Table Grid(std::size_t n, double h) {
  Table xs;
  // Multiplying by j keeps rounding from piling up along the grid, as it would when adding h
  // repeatedly.
  for (std::size_t j = 0; j < n; ++j) xs.push_back(h * double(j));
  return xs;
}

}  // namespace

TEST(Test3Integration, StepsAndTheZeroOverZeroRule) {
  // A = B = C = 1, D = -1: y' = y.
  const Table xs = Grid(11, 0.1), I = Constant(11, 1), M = Constant(11, -1);
  EXPECT_DOUBLE_EQ(Fty(0.3, 2, xs, I, I, I, M), 2);
  // For y' = y one step of order p gives the series of e^h cut after h^p. With h = 0.1 that is
  // 1.1, 1.105, 1.10516667 and 1.10517083 for the orders one to four.
  EXPECT_NEAR(RK4(0.1, 0, 1, xs, I, I, I, M), 1.10517083, 5e-9);
  EXPECT_NEAR(RK3(0.1, 0, 1, xs, I, I, I, M), 1.10516667, 5e-9);
  EXPECT_DOUBLE_EQ(RK1(0.1, 0, 1, xs, I, I, I, M), 1.1);
  EXPECT_DOUBLE_EQ(RK2(0.1, 0, 1, xs, I, I, I, M), 1.105);
  EXPECT_NEAR(RK5(0.1, 0, 1, xs, I, I, I, M), std::exp(0.1), 1e-9);

  // k = x, k' = 0, a = a' = 1: 0/0 at x = 0 gives 1; then y' = 1 / y.
  const Table five = Grid(5, 0.05), ones = Constant(5, 1), zeros = Constant(5, 0);
  EXPECT_EQ(Fty(0, 1, five, ones, ones, five, zeros), 1);
  // Seven entries of 9 go in, so that a result of five shows that EAas sets the size itself and
  // overwrites old values.
  Table out = {9, 9, 9, 9, 9, 9, 9};
  const double last = EAas(five, ones, ones, five, zeros, out);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], 1);
  // The first step is a plain Euler step with the slope 1 from the 0/0 rule: 1 + 0.05 * 1.
  EXPECT_DOUBLE_EQ(out[1], 1.05);
  // Near y = sqrt(1 + 2x), off by the first Euler step's error.
  for (std::size_t i = 2; i < 5; ++i) EXPECT_NEAR(out[i], std::sqrt(1 + 2 * five[i]), 2e-3) << i;
  // The return value repeats the last table entry, the companion scale at the end of the axis.
  EXPECT_EQ(last, out[4]);

  // Past the table and too short a grid are errors.
  EXPECT_EQ(MessageOf([&] { Fc(0.6, five, ones, ones, five, zeros); }), "Interpolation outside the table");
  EXPECT_THROW(Fty(-0.1, 1, five, ones, ones, five, zeros), std::range_error);
  // Four abscissae are too few, while the call above succeeds with five.
  EXPECT_THROW(EAas(Grid(4, 0.1), ones, ones, five, zeros, out), std::invalid_argument);
}

// ===========================================================================
// Axis tables

namespace {

// Checks the shared axis tables, not an object. A set-up with the same n must have run before, and
// a later set-up with another n would make these checks fail.
void ExpectTableInvariants(std::size_t n) {
  // The sizes are asserted first because the code below indexes up to n - 1. A failed assertion
  // leaves this helper, but the calling test goes on.
  for (const Table* t : {&latxs, &latas, &latdas, &latks, &latdks, &ealatas, &lonxs, &lonas, &londas, &lonks,
                         &londks, &ealonas})
    ASSERT_EQ(t->size(), n);
  const double edge = 3 + 2 * std::sqrt(2.0);
  EXPECT_EQ(latxs[0], 0);
  EXPECT_EQ(lonxs[0], 0);
  EXPECT_DOUBLE_EQ(latxs[n - 1], M_PI / 2);
  EXPECT_DOUBLE_EQ(lonxs[n - 1], M_PI);
  for (std::size_t j = 1; j < n; ++j) {
    EXPECT_NEAR(latxs[j] - latxs[j - 1], M_PI / 2 / double(n - 1), 1e-15) << j;
    EXPECT_NEAR(lonxs[j] - lonxs[j - 1], M_PI / double(n - 1), 1e-15) << j;
  }
  EXPECT_EQ(latas[0], 1);
  EXPECT_EQ(lonas[0], 1);
  EXPECT_DOUBLE_EQ(latas[n - 1], edge);
  EXPECT_DOUBLE_EQ(lonas[n - 1], edge);
  EXPECT_EQ(latks[0], 0);
  EXPECT_EQ(lonks[0], 0);
  // The curvature differs at the far ends: 0 at the pole and 1 at longitude pi.
  EXPECT_EQ(latks[n - 1], 0);
  EXPECT_EQ(lonks[n - 1], 1);
  EXPECT_EQ(ealatas[0], 1);
  EXPECT_EQ(ealonas[0], 1);
  // Stops before the last entry because the longitude curvature reaches 1 there, outside the
  // half-open range asked of the inner entries.
  for (std::size_t j = 1; j + 1 < n; ++j) {
    EXPECT_TRUE(latks[j] >= 0 && latks[j] < 1) << j;
    EXPECT_TRUE(lonks[j] >= 0 && lonks[j] < 1) << j;
    EXPECT_GT(latas[j], latas[j - 1]) << j;
    EXPECT_GT(lonas[j], lonas[j - 1]) << j;
  }
}

// The report of a set-up: the curvature lines of both axes, then the EA and residual lines.
void ExpectReport(const std::vector<std::string>& lines, std::size_t n) {
  // Each axis prints n - 1 curvature lines, since its start is left out, followed by n EA lines
  // and n residual lines. For n = 21 that makes 40 + 42 = 82.
  ASSERT_EQ(lines.size(), 2 * (n - 1) + 2 * n);
  EXPECT_EQ(lines[0].rfind("Curvature φ = ", 0), 0u) << lines[0];
  // rfind with position 0 tests for a prefix. The first line printed must belong to the second
  // entry of the axis, not to latitude 0.
  EXPECT_NE(lines[0].rfind("Curvature φ = 0:", 0), 0u) << lines[0];
  EXPECT_EQ(lines[n - 2], "Curvature φ = 1.5708: 0; a = 5.82843");
  EXPECT_EQ(lines[n - 1].rfind("Curvature λ = ", 0), 0u) << lines[n - 1];
  EXPECT_EQ(lines[2 * n - 3], "Curvature λ = 3.14159: 1; a = 5.82843");
  // The blocks start at 0, n - 1, 2n - 2 and 3n - 2. A changed number of lines in one block moves
  // the indices of all that follow.
  EXPECT_EQ(lines[2 * n - 2], "EA φ = 0: 1; λ = 0: 1: ");
  EXPECT_EQ(lines[3 * n - 2].rfind("Error in cone factors: ", 0), 0u) << lines[3 * n - 2];
  EXPECT_EQ(lines.back().rfind("Error in cone factors: ", 0), 0u);
}

}  // namespace

TEST(Test3Tables, ShortAxes) {
  const std::size_t n = 21;
  testing::internal::CaptureStdout();
  // The set-up is static: it fills the shared tables without a projection being made, which allows
  // short axes and a quick test.
  Test3ProjectionEquatorial::SetUpTables(n);
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
  ExpectTableInvariants(n);
  ExpectReport(lines, n);
  // The first latitude printed, with six significant digits.
  EXPECT_EQ(lines[0].rfind("Curvature φ = 0.0785398: ", 0), 0u) << lines[0];
}

// ===========================================================================
// The projection

TEST(Test3Projection, DescriptorAndNotRegistered) {
  const auto d = GetTest3Projection();
  const auto f = ExpectCatalogueEntry(*d, "Test 3 Projection", "Test 3 Projection", "", 8, 0);
  ASSERT_TRUE(f);
  // The descriptor can be had from its function, but a lookup by name throws with code 1.
  EXPECT_EQ(CodeOf<ProjectionManagerError>([] { GetProjectionByName(UTF8String("Test 3 Projection")); }), 1);
}

// The full set-up with 1001-entry axes; run by its own labelled test, skipped elsewhere.
TEST(Test3ProjectionSlow, FullSetUpAndProjection) {
  if (!std::getenv("VARMOLT_SLOW_TESTS")) GTEST_SKIP() << "set VARMOLT_SLOW_TESTS to run";
  const auto d = GetTest3Projection();
  const auto start = std::chrono::steady_clock::now();
  testing::internal::CaptureStdout();
  const auto p = OnSphere(*d);
  // The second projection must print nothing. ExpectReport finds the 4002 lines of one report for
  // both, so the set-up is not repeated.
  const auto q = OnSphere(*d);
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
  std::cerr << "Set-up: "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s\n";
  ExpectTableInvariants(1001);
  ExpectReport(lines, 1001);
  EXPECT_EQ(lines[0].rfind("Curvature φ = 0.0015708: ", 0), 0u) << lines[0];

  testing::internal::CaptureStdout();
  const auto clone = p->Clone();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // Coordinates come back as they went in: x is the longitude and y the latitude, exactly.
  const Vector2 v = (*clone)(SphericalCycle(0.5, 1.0, 0, 2));
  EXPECT_EQ(v.x, 1.0);
  EXPECT_EQ(v.y, 0.5);
  const Vector2 w = (*q)(SphericalCycle(0, -M_PI, 0));
  EXPECT_EQ(w.x, -M_PI);
  EXPECT_EQ(w.y, 0);
  // Latitude 1.6 lies beyond pi/2, about 1.5708, and has no point. A NaN in the third coordinate
  // has the same effect.
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(1.6, 0))));
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(0, 0, vrm::Nan))));
  EXPECT_TRUE(p->IsAuthalic());
  EXPECT_FALSE(p->HasInverse() || p->HasPartials() || p->IsConformal() || p->IsEquidistant());
  EXPECT_GT(ClosedOutlineCurves(*p), 0u);
}
