/*
 * Checks the vrm elementary and gamma functions at exact points, against long double references
 * over dense grids, and against known high-precision values. Ulps supplies the error measure for
 * the grid sweeps, whose limits sit a little above the worst errors noted beside them. Functions
 * that keep precision for small arguments are judged by the ratio to the reference, since an
 * absolute tolerance would hide a relative error. The last tests run the self-tests and benchmarks
 * that register themselves with the collectors.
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
  const double r = std::fabs(double(ref));
  // The unit is the gap to the next double above |ref|, 2^-52 for a reference of 1. It shrinks
  // with the reference, so values near a zero of the function give huge counts.
  const double ulp = std::nextafter(r, Infinity) - r;
  return double(std::fabs((long double)got - ref) / ulp);
}

}  // namespace

TEST(Elementary, ExactValues) {
  EXPECT_EQ(Sin(piHalf), 1.0);
  EXPECT_EQ(Sin(-piHalf), -1.0);
  EXPECT_EQ(Cos(0.0), 1.0);
  EXPECT_EQ(Cos(pi), -1.0);
  // The double piHalf is not exactly pi/2, and std::cos gives about 6e-17 here. These functions
  // must return the ideal value at such points.
  EXPECT_EQ(Cos(piHalf), 0.0);
  EXPECT_EQ(Sin(pi), 0.0);
  EXPECT_TRUE(std::isnan(Sin(Nan)));
  EXPECT_TRUE(std::isnan(Cos(Nan)));
  EXPECT_TRUE(std::isnan(SineCalc(Nan)));
  EXPECT_EQ(CosineCalc(0), 1.0);
  // Too large for the reduction: NaN rather than an overflowing truncation.
  EXPECT_TRUE(std::isnan(Sin(Infinity)));
  EXPECT_TRUE(std::isnan(Cos(-1e20)));

  EXPECT_EQ(Tan(piHalf), Infinity);
  EXPECT_EQ(Tan(-piHalf), -Infinity);
  EXPECT_TRUE(std::isnan(Tan(1000.5)));
  // Near the pole the cotangent series takes over.
  EXPECT_NEAR(Tan(piHalf - 0.01), double(tanl((long double)(piHalf - 0.01))), 1e-12);

  EXPECT_EQ(Atan(Infinity).Value(), piHalf);
  EXPECT_EQ(Atan(-Infinity).Value(), -piHalf);
  EXPECT_EQ(Atan2(0, 0).Value(), 0.0);
  EXPECT_EQ(Atan2(0, -1).Value(), pi);
  // Differs from std::atan2, which returns -pi for a negative zero; here the sign of zero does not
  // matter.
  EXPECT_EQ(Atan2(-0.0, -1).Value(), pi);
  EXPECT_EQ(Atan2(-1, 0).Value(), -piHalf);
  EXPECT_TRUE(std::isnan(Atan2(Infinity, Infinity).Value()));
  EXPECT_TRUE(std::isnan(Asin(1.0000001).Value()));
  EXPECT_TRUE(std::isnan(Acos(-2).Value()));
  EXPECT_EQ(Acos(0).Value(), piHalf);
  EXPECT_EQ(Acos(-1).Value(), pi);
  EXPECT_EQ(Asin(1).Value(), piHalf);

  EXPECT_EQ(Atanh(1), Infinity);
  EXPECT_EQ(Atanh(-1), -Infinity);
  EXPECT_TRUE(std::isnan(Atanh(2)));

  // 1e22 is the largest power of ten a double holds exactly, so integer exponents can be compared
  // for equality.
  EXPECT_EQ(TenToX(22), 1e22);
  EXPECT_EQ(TenToX(-3), 1.0 / 1000);
  EXPECT_EQ(TenToX(0), 1.0);
  EXPECT_NEAR(TenToX(0.5), std::sqrt(10.0), 1e-15);
  EXPECT_EQ(TwoToX(-3), 0.125);
}

TEST(Elementary, Factorial) {
  EXPECT_EQ(Factorial(0), 1u);
  // 20! is the largest factorial that fits: 21! is about 5.1e19 and uint64_t ends near 1.8e19.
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
  for (double x = -pi; x <= pi; x += 0.0000731) {
    const long double s = sinl(x), c = cosl(x);
    double sn, cs;
    SinCos(x, &sn, &cs);
    // References below 0.1 are left out because the unit shrinks near the zeros; the absolute
    // sweep below covers those.
    if (std::fabs(double(s)) > 0.1) worstSin = std::fmax(worstSin, std::fmax(Ulps(Sin(x), s), Ulps(sn, s)));
    if (std::fabs(double(c)) > 0.1) worstCos = std::fmax(worstCos, std::fmax(Ulps(Cos(x), c), Ulps(cs, c)));
    if (std::fabs(double(c)) > 0.1 && std::fabs(double(s)) > 0.1) worstTan = std::fmax(worstTan, Ulps(Tan(x), tanl(x)));
  }
  for (double x = -20; x <= 20; x += 0.000731) {
    const double err = std::fmax(std::fabs(Sin(x) - sinl(x)), std::fabs(Cos(x) - cosl(x)));
    // Scaling by max(1, |x|) allows for the error of reducing larger arguments. At |x| = 20 the
    // limit of 6 permits about 1.3e-14.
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
  // The angle runs slightly past pi on both sides, so the points cover all quadrants and cross the
  // cut on the negative x axis.
  for (double t = -3.2; t <= 3.2; t += 0.000713) {
    const double y = std::sin(t) * 2.5, x = std::cos(t) * 2.5;
    worstAtan2 = std::fmax(worstAtan2, Ulps(Atan2(y, x), atan2l(y, x)));
  }
  for (double x = -1; x <= 1; x += 0.0000317) {
    worstAsin = std::fmax(worstAsin, Ulps(Asin(x), asinl(x)));
    // The arccosine goes to 0 at 1, where a count in units of the last place loses its meaning.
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
    // The plain log(1 + x) would keep only about seven digits at x = 1e-9, because 1 + x is
    // rounded first.
    EXPECT_NEAR(Ln1PlusX(c.x) / double(log1pl(c.x)), 1.0, 4e-16) << c.x;
    EXPECT_NEAR(ExpXMinus1(c.x) / double(expm1l(c.x)), 1.0, 4e-16) << c.x;
    // ln((1 + x) / (1 - x)) equals 2 atanh(x), which gives the reference. The next two are (1 +
    // x)^0.5 - 1 and x / (1 - x), the latter 0.25 for x = 0.2.
    EXPECT_NEAR(Ln1PlusX1MinusX(c.x) / double(2 * atanhl(c.x)), 1.0, 4e-15) << c.x;
    EXPECT_NEAR(Binomial(c.x, 0.5) / double(expm1l(0.5L * log1pl(c.x))), 1.0, 1e-14) << c.x;
    EXPECT_NEAR(RecipOneMinus(c.x) / double(c.x / (1.0L - c.x)), 1.0, 1e-13) << c.x;
  }
  EXPECT_TRUE(std::isnan(RecipOneMinus(1)));
  EXPECT_TRUE(std::isnan(Binomial(-2, 0.5)));
  EXPECT_NEAR(Sinh(0.001) / double(sinhl(0.001L)), 1, 1e-15);
  double s, c;
  SinhCosh(-0.001, &s, &c);
  EXPECT_NEAR(s / double(sinhl(-0.001L)), 1, 1e-15);
  EXPECT_NEAR(c, double(coshl(-0.001L)), 1e-15);
  // FastCos takes degrees. At 30 and 100 it must match Cos bit for bit, at 45.5 only to 1e-4.
  EXPECT_NEAR(FastCos(45.5), std::cos(45.5 * toRadians), 1e-4);
  EXPECT_EQ(FastCos(30.0), Cos(30 * toRadians));
  EXPECT_EQ(FastCos(100.0), Cos(100 * toRadians));
  EXPECT_EQ(Power(0, 2), 0.0);
  // A negative base gives NaN even for an integer exponent.
  EXPECT_TRUE(std::isnan(Power(-1, 2)));
}

TEST(Elementary, Quadratic) {
  double r1, r2;
  // With a and b both zero there is no unknown left to solve for, so both roots are NaN.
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
  // Relative to b^2 the discriminant is about -1e-13 here and -1e-15 above. The smaller one is
  // taken for rounding and gives a double root; this one means no real roots.
  Quadratic(1, 2, 1 + 1e-13, &r1, &r2);
  EXPECT_TRUE(std::isnan(r1) && std::isnan(r2));
  // small discriminant: no cancellation in the small root
  Quadratic(1, -1e8, 1, &r1, &r2);
  // The textbook formula subtracts two numbers near 1e8 and would leave about 7.5e-9.
  EXPECT_NEAR(r1, 1e-8, 1e-23);
  EXPECT_NEAR(r2, 1e8, 1e-7);
  Quadratic(2, 0, -8, &r1, &r2);
  // The roots are not sorted: here the positive one comes first, while above the smaller one did.
  EXPECT_EQ(r1, 2);
  EXPECT_EQ(r2, -2);
}

TEST(Elementary, Cubic) {
  double r1, r2, r3;
  Cubic(1, -6, 11, -6, &r1, &r2, &r3);
  // The roots 1, 2 and 3 come back in the order 1, 3, 2, so callers must not expect them sorted.
  EXPECT_NEAR(r1, 1, 1e-14);
  EXPECT_NEAR(r2, 3, 1e-14);
  EXPECT_NEAR(r3, 2, 1e-14);
  Cubic(2, 0, 0, -16, &r1, &r2, &r3);  // x^3 = 8
  EXPECT_NEAR(r1, 2, 1e-15);
  // With a single real root it goes to r1 and the other two are NaN.
  EXPECT_TRUE(std::isnan(r2) && std::isnan(r3));
}

TEST(Elementary, CubicWithDoubleRootClampsTheArccosine) {
  // A double root: R/(Q sqrt Q) comes out as -1.0000000000000002.
  const double b = 4.874448049687308, c = -13.040227175078389, d = -66.70264055582668;
  double r[3];
  Cubic(1, b, c, d, &r[0], &r[1], &r[2]);
  for (double x : r) {
    ASSERT_FALSE(std::isnan(x));
    // Each root is verified by substitution, so the order in which they come back does not matter.
    EXPECT_NEAR(((x + b) * x + c) * x + d, 0, 1e-9) << x;
  }
}

TEST(Elementary, TrigQuadratic) {
  double c1, s1, c2, s2;
  // Solves a cos + b sin + c = 0 and returns the cosine and sine of both solutions. Here sin =
  // -0.5, which leaves the cosines +-sqrt(0.75).
  TrigQuadratic(0, 1, 0.5, &c1, &s1, &c2, &s2);
  EXPECT_EQ(s1, -0.5);
  EXPECT_EQ(s2, -0.5);
  EXPECT_EQ(c1, std::sqrt(0.75));
  EXPECT_EQ(c2, -std::sqrt(0.75));
  TrigQuadratic(3, 4, -2, &c1, &s1, &c2, &s2);
  EXPECT_NEAR(3 * c1 + 4 * s1 - 2, 0, 1e-15);
  EXPECT_NEAR(3 * c2 + 4 * s2 - 2, 0, 1e-15);
  EXPECT_NEAR(c1 * c1 + s1 * s1, 1, 1e-15);
  // cos + sin never exceeds sqrt(2), so adding 3 cannot reach zero and the results are NaN.
  TrigQuadratic(1, 1, 3, &c1, &s1, &c2, &s2);
  EXPECT_TRUE(std::isnan(c1) && std::isnan(s2));
}

TEST(Gamma, GivenValues) {
  // Dividing by the expected value makes the tolerance relative. An absolute one would pass
  // anything for results as small as 1e-123.
  EXPECT_NEAR(GammaRatio(10.5, 10) / 3.12301143339061, 1, 1e-15);
  EXPECT_NEAR(Beta(23.3, 31.9) / 3.2493527275186646e-17, 1, 5e-14);
  EXPECT_NEAR(Beta(203.4, 202.9) / 1.2235182380748763e-123, 1, 5e-13);
  EXPECT_EQ(Beta(1, 1), 1.0);
  // B(2, 3) = 1! * 2! / 4! = 1/12, and likewise B(2, 40) = 1 / (40 * 41) = 1/1640.
  EXPECT_NEAR(Beta(2, 3), 1.0 / 12, 1e-17);
  EXPECT_NEAR(Beta(50, 50.5) / 2.7999368184948694644e-31, 1, 1e-13);  // near-equal arguments
  EXPECT_NEAR(Beta(2, 40) * 1640, 1, 1e-14);                           // the ratio series
  // Near-equal large arguments: the Binet logarithms are combined before they cancel.
  EXPECT_NEAR(Beta(74.1, 71.8) / 5.0873062220911345383e-45, 1, 2e-14);
  EXPECT_EQ(FFactorial(5), 120.0);
  EXPECT_EQ(FFactorial(0), 1.0);
  EXPECT_THROW(FFactorial(-3), std::overflow_error);
  EXPECT_NEAR(FFactorial(20.5) / std::tgamma(21.5), 1, 1e-14);
  EXPECT_NEAR(FFactorial(21) / 51090942171709440000.0, 1, 1e-14);
  // The first argument is the number of factors: none gives 1, and nine factors starting at 1 give
  // 9! = 362880.
  EXPECT_EQ(Pochhammer(0, 3.5), 1.0);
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

  struct Ratio {
    double a, b, expected;
  } ratios[] = {{12.3, 2.6, 58326759.555980630938}, {2, 60, 7.2106829618959360213e-81},
                {0.5, 1.5, 2.0}, {3.25, 3.25, 1.0}};
  // Two of these can be checked by hand: gamma(2) / gamma(60) is 1 / 59!, and gamma(0.5) /
  // gamma(1.5) is 2 because gamma(1.5) = 0.5 * gamma(0.5).
  for (const Ratio& r : ratios) EXPECT_NEAR(GammaRatio(r.a, r.b) / r.expected, 1, 2e-14) << r.a << " " << r.b;
  // Step 3 of the beta function with arguments too far apart for the plain series.
  EXPECT_NEAR(Beta(10, 9.4) / 1.6829699936874895724e-06, 1, 1e-14);
  EXPECT_TRUE(std::isnan(GammaRatio(Nan, 3)));
}

namespace TranscendentalTesting {
// Declared by hand, so namespace and signature must match the definition or the test will not
// link.
bool CloseEnough(double v1, double v2);
}

TEST(TranscendentalSelfTests, CloseEnough) {
  using TranscendentalTesting::CloseEnough;
  // Against zero the difference is absolute, otherwise relative: 1e-300 and 1.1e-300 are far apart
  // despite their tiny difference. NaN is close to nothing.
  EXPECT_TRUE(CloseEnough(0, 5e-13));
  EXPECT_FALSE(CloseEnough(0, 2e-12));
  EXPECT_TRUE(CloseEnough(1e300, 1e300 * (1 + 5e-13)));
  EXPECT_FALSE(CloseEnough(1e-300, 1.1e-300));
  EXPECT_FALSE(CloseEnough(Nan, 1));
  EXPECT_FALSE(CloseEnough(1, Nan));
}

TEST(TranscendentalSelfTests, RegisteredTestsPass) {
  const char* names[] = {"exp2 vs vrm::Exp2", "log1p vs vrm::Ln1PlusX", "expm1 vs vrm::ExpXMinus1",
                         "log2 vs vrm::Log2", "log vs vrm::Ln",         "log10 vs vrm::Log10",
                         "exp vs vrm::Exp",   "sin vs vrm::Sin",        "cos vs vrm::Cos",
                         "tan vs vrm::Tan",   "asin vs vrm::Asin",      "acos vs vrm::Acos",
                         "atan vs vrm::Atan", "sinh vs vrm::Sinh",      "cosh vs vrm::Cosh",
                         "acosh vs vrm::Acosh"};
  for (const char* name : names) {
    std::vector<std::string> failures;
    EXPECT_EQ(TestCollector::RunTestsCounting(&failures, name), 0u) << name;
    // Zero failures alone would not prove that a test ran, so its registration is checked as well.
    EXPECT_TRUE(TestCollector::IsRegistered(name)) << name;
  }
  // Benchmarks: registered in pairs, the standard function first.
  const auto& benchmarks = BenchmarkCollector::Registered();
  std::vector<std::string> names38;
  // Collection starts at exp2, which skips benchmarks registered before it. The 38 names are 19
  // pairs, with the vrm function at the odd index.
  for (const auto& b : benchmarks)
    if (std::string(b.name) == "exp2" || !names38.empty()) names38.push_back(b.name);
  ASSERT_GE(names38.size(), 38u);
  EXPECT_EQ(names38[0], "exp2");
  EXPECT_EQ(names38[1], "vrm::Exp2");
  EXPECT_EQ(names38[37], "vrm::Atanh");
  // A benchmark over arguments outside the function's domain still times normally.
  for (const auto& b : benchmarks)
    if (std::string(b.name) == "vrm::Acosh") {
      const double seconds = b.benchmark();
      // A NaN time would fail the first comparison, so this also demands a real number.
      EXPECT_TRUE(seconds >= 0 && seconds < 60) << seconds;
    }
}
