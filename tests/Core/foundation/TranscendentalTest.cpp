/*
 * Checks the elementary and gamma functions in three ways: exact equality where a result is fixed
 * by definition, distance in ulps from the long double C functions over dense sweeps, and relative
 * error against tabulated references. Ulps and RelErr turn a result and its reference into the
 * figure that gets bounded, and the sweeps keep only the worst figure and compare it once at the
 * end. The numeric tests share no state. The self-test group instead asks the test and benchmark
 * collectors for entries by name, so those must be registered before it runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestStuff.h"

#include "Transcendental.h"

using namespace vrm;

namespace {

// Distance from a long double reference in units in the last place of the
// reference rounded to double.
double Ulps(double got, long double ref) {
  // Taking the magnitude first makes nextafter step away from zero for negative references too. At
  // a power of two this picks the wider gap: for 1.0 the unit is 2^-52, not 2^-53.
  const double r = std::fabs(double(ref));
  const double ulp = std::nextafter(r, Infinity) - r;
  // The subtraction is done in long double, so where that type is wider than double an error of a
  // fraction of an ulp still shows.
  return double(std::fabs((long double)got - ref) / ulp);
}

}  // namespace

// EXPECT_EQ on doubles is ==, so a zero of either sign passes as 0.0, and NaN results need isnan
// because NaN equals nothing.
TEST(Elementary, ExactValues) {
  EXPECT_EQ(Sin(piHalf), 1.0);
  EXPECT_EQ(Sin(-piHalf), -1.0);
  EXPECT_EQ(Cos(0.0), 1.0);
  EXPECT_EQ(Cos(pi), -1.0);
  // The double piHalf is slightly below pi/2, where the true cosine is about 6.1e-17. An exact 0
  // is demanded instead, just as Sin(pi) must be 0 and not 1.2e-16.
  EXPECT_EQ(Cos(piHalf), 0.0);
  EXPECT_EQ(Sin(pi), 0.0);
  EXPECT_TRUE(std::isnan(Sin(Nan)));
  EXPECT_TRUE(std::isnan(Cos(Nan)));
  EXPECT_TRUE(std::isnan(SineCalc(Nan)));
  EXPECT_EQ(CosineCalc(0), 1.0);
  // Too large for the reduction: NaN rather than an overflowing truncation.
  EXPECT_TRUE(std::isnan(Sin(Infinity)));
  EXPECT_TRUE(std::isnan(Cos(-1e20)));

  // The true tangent of this double is about 1.6e16; Tan treats the argument as the pole itself.
  EXPECT_EQ(Tan(piHalf), Infinity);
  EXPECT_EQ(Tan(-piHalf), -Infinity);
  // Tan stops at a much smaller argument than Sin and Cos do: 1000.5 is already refused.
  EXPECT_TRUE(std::isnan(Tan(1000.5)));
  // Near the pole the cotangent series takes over.
  EXPECT_NEAR(Tan(piHalf - 0.01), double(tanl((long double)(piHalf - 0.01))), 1e-12);

  EXPECT_EQ(Atan(Infinity).Value(), piHalf);
  EXPECT_EQ(Atan(-Infinity).Value(), -piHalf);
  EXPECT_EQ(Atan2(0, 0).Value(), 0.0);
  EXPECT_EQ(Atan2(0, -1).Value(), pi);
  // Differs from the C library's atan2, which returns -pi for a y of -0.0; here the sign of a zero
  // y is ignored on the negative x axis.
  EXPECT_EQ(Atan2(-0.0, -1).Value(), pi);
  EXPECT_EQ(Atan2(-1, 0).Value(), -piHalf);
  // Another departure from C, where two positive infinities give pi/4.
  EXPECT_TRUE(std::isnan(Atan2(Infinity, Infinity).Value()));
  EXPECT_TRUE(std::isnan(Asin(1.0000001).Value()));
  EXPECT_TRUE(std::isnan(Acos(-2).Value()));
  EXPECT_EQ(Acos(0).Value(), piHalf);
  EXPECT_EQ(Acos(-1).Value(), pi);
  EXPECT_EQ(Asin(1).Value(), piHalf);

  EXPECT_EQ(Atanh(1), Infinity);
  EXPECT_EQ(Atanh(-1), -Infinity);
  EXPECT_TRUE(std::isnan(Atanh(2)));

  // 1e22 is the largest power of ten that a double holds exactly. 1.0 / 1000 divides two exact
  // values, so it is the double nearest to 0.001.
  EXPECT_EQ(TenToX(22), 1e22);
  EXPECT_EQ(TenToX(-3), 1.0 / 1000);
  EXPECT_EQ(TenToX(0), 1.0);
  EXPECT_NEAR(TenToX(0.5), std::sqrt(10.0), 1e-15);
  EXPECT_EQ(TwoToX(-3), 0.125);
}

TEST(Elementary, Factorial) {
  EXPECT_EQ(Factorial(0), 1u);
  // 20! is the last factorial that fits: 21! is about 5.1e19, while uint64_t ends near 1.8e19.
  EXPECT_EQ(Factorial(20), 2432902008176640000ull);
  try {
    Factorial(21);
    FAIL() << "no exception";
  } catch (const std::overflow_error& e) {
    EXPECT_STREQ(e.what(), "(n > 20)! is too large for uint64_t");
  }
}

TEST(Elementary, TrigonometricAccuracyAgainstLongDouble) {
  // Within [-pi, pi] the kernels are a few ulp from the reference; the fold at
  // +-pi uses the double pi, so results near the zeros at +-pi are compared in
  // absolute terms. Worst seen: sin 9.7 ulp (at 3.03), cos 5.3, tan 10.7, and
  // 4.1 * 2^-53 * max(1, |x|) absolute over [-20, 20].
  double worstSin = 0, worstCos = 0, worstTan = 0, worstAbs = 0;
  // The rounding that accumulates in x does no harm, since the kernel and its reference receive
  // the same double.
  for (double x = -pi; x <= pi; x += 0.0000731) {
    const long double s = sinl(x), c = cosl(x);
    double sn, cs;
    SinCos(x, &sn, &cs);
    // Close to a zero the ulp of the reference shrinks while the absolute error does not, so
    // points with |sin| up to 0.1 are left out. Sin and the sine from SinCos feed the same
    // maximum.
    if (std::fabs(double(s)) > 0.1) worstSin = std::fmax(worstSin, std::fmax(Ulps(Sin(x), s), Ulps(sn, s)));
    if (std::fabs(double(c)) > 0.1) worstCos = std::fmax(worstCos, std::fmax(Ulps(Cos(x), c), Ulps(cs, c)));
    // The tangent needs both factors away from zero: a small sine is a zero of the tangent, a
    // small cosine a pole.
    if (std::fabs(double(c)) > 0.1 && std::fabs(double(s)) > 0.1) worstTan = std::fmax(worstTan, Ulps(Tan(x), tanl(x)));
  }
  for (double x = -20; x <= 20; x += 0.000731) {
    const double err = std::fmax(std::fabs(Sin(x) - sinl(x)), std::fabs(Cos(x) - cosl(x)));
    // The allowance grows with |x| because folding by a rounded pi adds an error proportional to
    // the number of turns. With the limit of 6 below, the error may reach about 6.7e-16 for |x| <=
    // 1 and 1.3e-14 at 20.
    worstAbs = std::fmax(worstAbs, err / (0x1p-53 * std::fmax(1.0, std::fabs(x))));
  }
  EXPECT_LT(worstSin, 12);
  EXPECT_LT(worstCos, 8);
  EXPECT_LT(worstTan, 14);
  EXPECT_LT(worstAbs, 6);
}

TEST(Elementary, InverseAccuracyAgainstLongDouble) {
  // Worst seen: atan 1.6 ulp, atan2 2.1 ulp, asin 21 ulp (near +-1, where
  // 1 - x^2 cancels), acos 7.8 ulp away from 1.
  double worstAtan = 0, worstAtan2 = 0, worstAsin = 0, worstAcos = 0;
  for (double x = -50; x <= 50; x += 0.000917) worstAtan = std::fmax(worstAtan, Ulps(Atan(x), atanl(x)));
  // The range runs a little past -pi and pi, so the points cover the full circle and cross the
  // jump on the negative x axis. Rounding in y and x does not matter, as atan2l gets the same
  // pair.
  for (double t = -3.2; t <= 3.2; t += 0.000713) {
    const double y = std::sin(t) * 2.5, x = std::cos(t) * 2.5;
    worstAtan2 = std::fmax(worstAtan2, Ulps(Atan2(y, x), atan2l(y, x)));
  }
  for (double x = -1; x <= 1; x += 0.0000317) {
    worstAsin = std::fmax(worstAsin, Ulps(Asin(x), asinl(x)));
    // Acos tends to 0 at 1, where an error counted in ulps blows up; that end is covered by
    // relative error in NoCancellationNearTheEndsOfTheirRanges.
    if (x < 0.99) worstAcos = std::fmax(worstAcos, Ulps(Acos(x), acosl(x)));
  }
  EXPECT_LT(worstAtan, 3);
  EXPECT_LT(worstAtan2, 3);
  EXPECT_LT(worstAsin, 25);
  EXPECT_LT(worstAcos, 8);
}

TEST(Elementary, AccuracyPreservingVariants) {
  struct Case {
    double x;
  } cases[] = {{1e-9}, {-3e-5}, {0.0904}, {0.2}, {-0.7}, {0.99}, {-0.999}};
  for (const Case& c : cases) {
    // Dividing by the reference makes the bound relative, which is what these variants are for: at
    // x = 1e-9, forming 1 + x first would leave only about seven correct digits.
    EXPECT_NEAR(Ln1PlusX(c.x) / double(log1pl(c.x)), 1.0, 4e-16) << c.x;
    EXPECT_NEAR(ExpXMinus1(c.x) / double(expm1l(c.x)), 1.0, 4e-16) << c.x;
    // Uses ln((1 + x) / (1 - x)) = 2 atanh(x), hence cases strictly between -1 and 1.
    EXPECT_NEAR(Ln1PlusX1MinusX(c.x) / double(2 * atanhl(c.x)), 1.0, 4e-15) << c.x;
    // Binomial(x, n) is (1 + x)^n - 1, written here as expm1(n log1p(x)) so that the reference
    // does not cancel either.
    EXPECT_NEAR(Binomial(c.x, 0.5) / double(expm1l(0.5L * log1pl(c.x))), 1.0, 1e-14) << c.x;
    EXPECT_NEAR(RecipOneMinus(c.x) / double(c.x / (1.0L - c.x)), 1.0, 1e-13) << c.x;
  }
  // The pole of x / (1 - x) is reported as NaN, not as infinity.
  EXPECT_TRUE(std::isnan(RecipOneMinus(1)));
  EXPECT_TRUE(std::isnan(Binomial(-2, 0.5)));
  EXPECT_NEAR(Sinh(0.001) / double(sinhl(0.001L)), 1, 1e-15);
  double s, c;
  SinhCosh(-0.001, &s, &c);
  EXPECT_NEAR(s / double(sinhl(-0.001L)), 1, 1e-15);
  EXPECT_NEAR(c, double(coshl(-0.001L)), 1e-15);
  // FastCos takes degrees. Between whole degrees only about four decimals are required, but 30 and
  // 100 must equal Cos exactly.
  EXPECT_NEAR(FastCos(45.5), std::cos(45.5 * toRadians), 1e-4);
  EXPECT_EQ(FastCos(30.0), Cos(30 * toRadians));
  EXPECT_EQ(FastCos(100.0), Cos(100 * toRadians));
  EXPECT_EQ(Power(0, 2), 0.0);
  // std::pow would give 1 here; Power refuses the negative base even with an integral exponent.
  EXPECT_TRUE(std::isnan(Power(-1, 2)));
}

TEST(Elementary, Quadratic) {
  double r1, r2;
  // With a and b both 0 there is no unknown left, so both roots are NaN.
  Quadratic(0, 0, 1, &r1, &r2);
  EXPECT_TRUE(std::isnan(r1) && std::isnan(r2));
  Quadratic(1, -3, 2, &r1, &r2);
  EXPECT_NEAR(r1, 1, 4e-16);
  EXPECT_NEAR(r2, 2, 4e-16);
  Quadratic(1, 2, 1, &r1, &r2);
  EXPECT_EQ(r1, -1);
  EXPECT_EQ(r2, -1);
  // x^2 + 2x + (1 + eps/4): 1 + D is -eps relative to b^2
  Quadratic(1, 2, 1 + 1e-15, &r1, &r2);
  EXPECT_NEAR(r1, -1, 1e-15);
  EXPECT_EQ(r1, r2);
  // The discriminant is about -4e-13 against b^2 = 4, a hundred times the one just accepted as a
  // double root. It no longer counts as rounding, so there are no real roots.
  Quadratic(1, 2, 1 + 1e-13, &r1, &r2);
  EXPECT_TRUE(std::isnan(r1) && std::isnan(r2));
  // small discriminant: no cancellation in the small root
  Quadratic(1, -1e8, 1, &r1, &r2);
  // The bound is 1e-15 relative. The textbook (1e8 - sqrt(1e16 - 4)) / 2 would give about 7.45e-9,
  // because doubles near 1e8 are 1.5e-8 apart.
  EXPECT_NEAR(r1, 1e-8, 1e-23);
  EXPECT_NEAR(r2, 1e8, 1e-7);
  Quadratic(2, 0, -8, &r1, &r2);
  // The roots are not sorted: here the larger comes first, while x^2 - 3x + 2 gave 1 and then 2.
  EXPECT_EQ(r1, 2);
  EXPECT_EQ(r2, -2);
}

TEST(Elementary, Cubic) {
  double r1, r2, r3;
  // (x - 1)(x - 2)(x - 3). The roots arrive as 1, 3, 2, so callers must not rely on ascending
  // order.
  Cubic(1, -6, 11, -6, &r1, &r2, &r3);
  EXPECT_NEAR(r1, 1, 1e-14);
  EXPECT_NEAR(r2, 3, 1e-14);
  EXPECT_NEAR(r3, 2, 1e-14);
  Cubic(2, 0, 0, -16, &r1, &r2, &r3);  // x^3 = 8
  // A single real root goes into r1 and the other two outputs are NaN.
  EXPECT_NEAR(r1, 2, 1e-15);
  EXPECT_TRUE(std::isnan(r2) && std::isnan(r3));
}

TEST(Elementary, CubicWithDoubleRootClampsTheArccosine) {
  // A double root: R/(Q sqrt Q) comes out as -1.0000000000000002.
  const double b = 4.874448049687308, c = -13.040227175078389, d = -66.70264055582668;
  double r[3];
  Cubic(1, b, c, d, &r[0], &r[1], &r[2]);
  for (double x : r) {
    // Without the clamp, the arccosine of a value just below -1 would be NaN.
    ASSERT_FALSE(std::isnan(x));
    // Checks the residual, not the root: near a double root a small error in x changes the
    // polynomial only in second order, so the root itself is far less well determined.
    EXPECT_NEAR(((x + b) * x + c) * x + d, 0, 1e-9) << x;
  }
}

TEST(Elementary, TrigQuadratic) {
  double c1, s1, c2, s2;
  // Solves a cos + b sin + c = 0 for the cosine and sine of two angles. Here sin = -0.5, and the
  // solution with the positive cosine comes first.
  TrigQuadratic(0, 1, 0.5, &c1, &s1, &c2, &s2);
  EXPECT_EQ(s1, -0.5);
  EXPECT_EQ(s2, -0.5);
  EXPECT_EQ(c1, std::sqrt(0.75));
  EXPECT_EQ(c2, -std::sqrt(0.75));
  TrigQuadratic(3, 4, -2, &c1, &s1, &c2, &s2);
  EXPECT_NEAR(3 * c1 + 4 * s1 - 2, 0, 1e-15);
  EXPECT_NEAR(3 * c2 + 4 * s2 - 2, 0, 1e-15);
  EXPECT_NEAR(c1 * c1 + s1 * s1, 1, 1e-15);
  // cos + sin never goes beyond sqrt(2) in magnitude, so it cannot reach -3, and NaN marks the
  // lack of a solution.
  TrigQuadratic(1, 1, 3, &c1, &s1, &c2, &s2);
  EXPECT_TRUE(std::isnan(c1) && std::isnan(s2));
}

TEST(Gamma, GivenValues) {
  EXPECT_NEAR(GammaRatio(10.5, 10) / 3.12301143339061, 1, 1e-15);
  // Relative comparison is essential for values this small: an absolute bound would accept 0.
  EXPECT_NEAR(Beta(23.3, 31.9) / 3.2493527275186646e-17, 1, 5e-14);
  EXPECT_NEAR(Beta(203.4, 202.9) / 1.2235182380748763e-123, 1, 5e-13);
  EXPECT_EQ(Beta(1, 1), 1.0);
  EXPECT_NEAR(Beta(2, 3), 1.0 / 12, 1e-17);
  EXPECT_NEAR(Beta(50, 50.5) / 2.7999368184948694644e-31, 1, 1e-13);  // near-equal arguments
  // Beta(2, b) = 1 / (b (b + 1)), and 40 * 41 = 1640.
  EXPECT_NEAR(Beta(2, 40) * 1640, 1, 1e-14);                           // the ratio series
  // Near-equal large arguments: the Binet logarithms are combined before they cancel.
  EXPECT_NEAR(Beta(74.1, 71.8) / 5.0873062220911345383e-45, 1, 2e-14);
  EXPECT_EQ(FFactorial(5), 120.0);
  EXPECT_EQ(FFactorial(0), 1.0);
  // Negative integers are poles of x! and throw, whereas a negative fraction such as -2.3 has a
  // value.
  EXPECT_THROW(FFactorial(-3), std::overflow_error);
  EXPECT_NEAR(FFactorial(20.5) / std::tgamma(21.5), 1, 1e-14);
  EXPECT_NEAR(FFactorial(21) / 51090942171709440000.0, 1, 1e-14);
  EXPECT_EQ(Pochhammer(0, 3.5), 1.0);
  // The count comes first and the start second: 1 * 2 * ... * 9 = 9!.
  EXPECT_EQ(Pochhammer(9, 1), 362880.0);
  EXPECT_NEAR(Pochhammer(11, 0.5) / (std::tgamma(11.5) / std::tgamma(0.5)), 1, 1e-15);
  EXPECT_NEAR(LogGamma(34.9), std::lgamma(34.9), 1e-13);
  EXPECT_NEAR(LogGamma(35) / 88.580827542197678803, 1, 1e-15);
  EXPECT_NEAR(LogGamma(1000) / 5905.2204232091812118, 1, 1e-15);
}

TEST(Gamma, SmallFractionalArgumentsAreShiftedBeforeTheSeries) {
  // Stirling's series alone gives FFactorial(0.5) = -1.76.
  struct Case {
    double x;
  } cases[] = {{0.5}, {-0.5}, {1.5}, {3.7}, {-2.3}, {10.25}, {19.9}};
  // exp((x + 1/2) ln x - x) near x = 20 carries about 1e-14 of rounding
  for (const Case& c : cases) EXPECT_NEAR(FFactorial(c.x) / std::tgamma(c.x + 1), 1, 3e-14) << c.x;

  // Some rows can be checked by hand: (2, 60) is 1 / 59!, and (0.5, 1.5) is 2 because Gamma(1.5) =
  // 0.5 Gamma(0.5).
  struct Ratio {
    double a, b, expected;
  } ratios[] = {{12.3, 2.6, 58326759.555980630938}, {2, 60, 7.2106829618959360213e-81},
                {0.5, 1.5, 2.0}, {3.25, 3.25, 1.0}};
  for (const Ratio& r : ratios) EXPECT_NEAR(GammaRatio(r.a, r.b) / r.expected, 1, 2e-14) << r.a << " " << r.b;
  // Step 3 of the beta function with arguments too far apart for the plain series.
  EXPECT_NEAR(Beta(10, 9.4) / 1.6829699936874895724e-06, 1, 1e-14);
  EXPECT_TRUE(std::isnan(GammaRatio(Nan, 3)));
}

namespace TranscendentalTesting {
// Declared by hand, so the parameter types must match the definition or the link fails.
bool CloseEnough(double v1, double v2);
}

TEST(TranscendentalSelfTests, CloseEnough) {
  using TranscendentalTesting::CloseEnough;
  EXPECT_TRUE(CloseEnough(0, 5e-13));
  EXPECT_FALSE(CloseEnough(0, 2e-12));
  EXPECT_TRUE(CloseEnough(1e300, 1e300 * (1 + 5e-13)));
  // These differ by only 1e-301 but by 10 percent, so the small absolute allowance seen against 0
  // must not apply between two tiny non-zero values.
  EXPECT_FALSE(CloseEnough(1e-300, 1.1e-300));
  EXPECT_FALSE(CloseEnough(Nan, 1));
  EXPECT_FALSE(CloseEnough(1, Nan));
}

TEST(TranscendentalSelfTests, RegisteredTestsPass) {
  // Lookup keys: each must match its registered name character for character.
  const char* names[] = {"exp2 vs vrm::Exp2", "log1p vs vrm::Ln1PlusX", "expm1 vs vrm::ExpXMinus1",
                         "log2 vs vrm::Log2", "log vs vrm::Ln",         "log10 vs vrm::Log10",
                         "exp vs vrm::Exp",   "sin vs vrm::Sin",        "cos vs vrm::Cos",
                         "tan vs vrm::Tan",   "asin vs vrm::Asin",      "acos vs vrm::Acos",
                         "atan vs vrm::Atan", "sinh vs vrm::Sinh",      "cosh vs vrm::Cosh",
                         "acosh vs vrm::Acosh"};
  for (const char* name : names) {
    std::vector<std::string> failures;
    EXPECT_EQ(TestCollector::RunTestsCounting(&failures, name), 0u) << name;
    // Guards the zero count above, which by itself does not show that a test of this name exists.
    EXPECT_TRUE(TestCollector::IsRegistered(name)) << name;
  }
  // Benchmarks: registered in pairs, the standard function first.
  const auto& benchmarks = BenchmarkCollector::Registered();
  // Collects names from the first "exp2" onward, skipping whatever was registered earlier. Later
  // entries may follow the 38, hence the >= below.
  std::vector<std::string> names38;
  for (const auto& b : benchmarks)
    if (std::string(b.name) == "exp2" || !names38.empty()) names38.push_back(b.name);
  // Must be an ASSERT, since index 37 is read afterwards.
  ASSERT_GE(names38.size(), 38u);
  EXPECT_EQ(names38[0], "exp2");
  EXPECT_EQ(names38[1], "vrm::Exp2");
  EXPECT_EQ(names38[37], "vrm::Atanh");
  // A benchmark over arguments outside the function's domain still times normally.
  for (const auto& b : benchmarks)
    if (std::string(b.name) == "vrm::Acosh") {
      const double seconds = b.benchmark();
      EXPECT_TRUE(seconds >= 0 && seconds < 60) << seconds;
    }
}

namespace {
// For a reference of 0 the quotient is undefined, so the absolute error is returned. A wrong sign
// gives about 2, and a NaN result fails the EXPECT_LT at the callers.
double RelErr(double got, double want) { return want == 0 ? std::fabs(got) : std::fabs(got / want - 1.0); }
}  // namespace

// Reference values from mpmath at 40 digits: python3 tools/special_function_references.py
TEST(Elementary, NoCancellationNearTheEndsOfTheirRanges) {
  struct Case {
    const char* what;
    double got, want;
  };
  // 1 - x is about 7.4e-9, so a plainly computed 1 - x * x keeps only about eight digits, too few
  // for the 1e-14 bound.
  const double x = 0.9999999926015959;
  // Small arguments expose differences of nearly equal exponentials or logarithms of values near
  // 1. Asinh(1e200) instead catches overflow: its square is beyond a double, yet the result is
  // just ln(2e200), about 461.2.
  const Case cases[] = {
      {"Acos(x)", Acos(x).Value(), 0.00012164213185152639},
      {"Acos(-x)", Acos(-x).Value(), 3.141471011457942},
      {"Asin(x)", Asin(x).Value(), 1.570674684663045},
      {"Asin(-x)", Asin(-x).Value(), -1.570674684663045},
      {"Tanh(1.06e-10)", Tanh(1.0566891874672263e-10), 1.0566891874672263e-10},
      {"Tanh(3e-5)", Tanh(3e-5), 2.9999999991e-05},
      {"Tanh(0.01)", Tanh(0.01), 0.00999966667999946},
      {"Tanh(0.3)", Tanh(0.3), 0.2913126124515909},
      {"Tanh(0.49)", Tanh(0.49), 0.4542164326822591},
      {"Asinh(1.06e-10)", Asinh(1.0566891874672263e-10), 1.0566891874672263e-10},
      {"Asinh(3e-5)", Asinh(3e-5), 2.99999999955e-05},
      {"Asinh(-0.01)", Asinh(-0.01), -0.009999833340832888},
      {"Asinh(0.3)", Asinh(0.3), 0.29567304756342244},
      {"Asinh(-1000)", Asinh(-1000), -7.600902709541988},
      {"Asinh(1e200)", Asinh(1e200), 461.2101657793691},
      {"Acosh(1 + 2^-30)", Acosh(1.0 + 0x1p-30), 4.315837287180596e-05},
      {"Acosh(1.0000001)", Acosh(1.0000001), 0.0004472135919037347},
      {"Acosh(1.01)", Acosh(1.01), 0.14130376948564863},
      {"Acosh(1.3)", Acosh(1.3), 0.7564329108569596},
      {"Sinh(0.002)", Sinh(0.002), 0.0020000013333336003},
      {"Sinh(0.01)", Sinh(0.01), 0.010000166667500003},
      {"Sinh(0.1)", Sinh(0.1), 0.10016675001984403},
      {"Sinh(0.4999)", Sinh(0.4999), 0.5209825455025153},
  };
  for (const Case& c : cases) EXPECT_LT(RelErr(c.got, c.want), 1e-14) << c.what << " = " << c.got;
  double s, ch;
  SinhCosh(0.01, &s, &ch);
  EXPECT_EQ(s, Sinh(0.01));
}

TEST(Elementary, IntegralPowersOfTenAreCorrectlyRounded) {
  // Runs from the smallest power of ten that is not zero as a double, the subnormal 1e-323, to the
  // largest finite one.
  for (int n = -323; n <= 308; ++n) {
    const std::string text = "1e" + std::to_string(n);
    EXPECT_EQ(TenToX(n), std::strtod(text.c_str(), nullptr)) << text;
  }
  EXPECT_EQ(TenToX(208), 1e208);
  EXPECT_EQ(TenToX(22), 1e22);
  EXPECT_EQ(TenToX(309), Infinity);
  EXPECT_EQ(TenToX(-400), 0.0);
  EXPECT_TRUE(std::isnan(TenToX(Nan)));
  // A fractional exponent goes through exp(x ln 10), and equality here pins that formula.
  EXPECT_EQ(TenToX(0.5), std::exp(0.5 * 2.302585092994046));
}

// Beta over large arguments on both sides of the 0.95 < a/b < 1.05 band, against
// mpmath (python3 tools/special_function_references.py).
TEST(Gamma, BetaOfLargeArgumentsNeitherOverflowsNorLosesDigits) {
  struct Row {
    double a, b, beta;
  };
  // Many second arguments sit just on either side of a limit: 36 * 1.0499 = 37.7964 and 36 *
  // 1.0501 = 37.8036. Gamma itself overflows a double above about 171.6, so the larger rows cannot
  // be computed as a plain product of gammas.
  const Row rows[] = {
      {266.2423073108394, 253.32948620017638, 1.0130707095559652e-157},
      {36.0, 37.796400000000006, 3.6498083320634726e-23},
      {36.0, 37.8036, 3.632099042499166e-23},
      {36.0, 43.199999999999996, 1.1342243899806773e-24},
      {36.0, 68.39999999999999, 3.208809551168408e-30},
      {80.5, 40.25, 2.0245325575298727e-34},
      {80.5, 72.45, 4.556869279241878e-47},
      {80.5, 76.46695, 2.3648048938909468e-48},
      {80.5, 76.48304999999999, 2.3374567754434242e-48},
      {80.5, 84.51695000000001, 8.676139843140378e-51},
      {80.5, 84.53305, 8.582784683662344e-51},
      {80.5, 96.6, 3.839584044465055e-54},
      {80.5, 152.95, 1.6869259531599475e-66},
      {150.25, 75.125, 1.7715745054694463e-63},
      {150.25, 135.225, 5.111861522835492e-87},
      {150.25, 142.722475, 2.0688114011390577e-89},
      {150.25, 142.752525, 2.0244752455626837e-89},
      {150.25, 157.747475, 6.0184465322651e-94},
      {150.25, 157.777525, 5.898379792104423e-94},
      {150.25, 180.29999999999998, 3.397793963407327e-100},
      {150.25, 285.47499999999997, 3.173993830984982e-123},
      {203.4, 101.7, 1.392183755310046e-85},
      {203.4, 183.06, 2.0135811808475466e-117},
      {203.4, 193.20965999999999, 1.1663064312451144e-120},
      {203.4, 193.25034, 1.1326204138620407e-120},
      {203.4, 213.54966000000002, 8.506852086184991e-127},
      {203.4, 213.59034000000003, 8.27805895468188e-127},
      {203.4, 244.07999999999998, 2.992525276834261e-135},
      {266.2423073108394, 133.1211536554197, 1.065256602288449e-111},
      {266.2423073108394, 239.61807657975547, 2.3669926317776087e-153},
      {266.2423073108394, 252.90356771456635, 1.3765007717928662e-157},
      {266.2423073108394, 252.9568161760285, 1.324716397085244e-157},
      {266.2423073108394, 279.5277984456503, 1.2852971170915685e-165},
      {266.2423073108394, 279.58104690711247, 1.2402556754113958e-165},
      {300.0, 150.0, 1.008800981950976e-125},
      {300.0, 270.0, 1.1992260214554985e-172},
      {300.0, 284.96999999999997, 2.028765465716592e-177},
      {300.0, 285.03, 1.9429862135695947e-177},
  };
  for (const Row& r : rows) {
    EXPECT_LT(RelErr(Beta(r.a, r.b), r.beta), 5e-13) << "Beta(" << r.a << ", " << r.b << ")";
    // Beta is symmetric, but swapping inverts a/b and so can select another branch; both orders
    // must meet the same reference.
    EXPECT_LT(RelErr(Beta(r.b, r.a), r.beta), 5e-13) << "Beta(" << r.b << ", " << r.a << ")";
  }
  // A pole of Gamma(a + b) that is not one of Gamma(a) or Gamma(b).
  EXPECT_EQ(Beta(-1.3, 0.3), 0.0);
  // a + b is -2, where 1 / Gamma(a + b) is 0 while Gamma(-2.5) and Gamma(0.5) are finite, so the
  // result is exactly 0.
  EXPECT_EQ(Beta(-2.5, 0.5), 0.0);
}
