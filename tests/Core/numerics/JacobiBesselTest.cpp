/*
 * Checks Jacobi polynomials, Bessel functions, their zeros and Gauss-Jacobi rules against values
 * reached by another route: closed forms, a hypergeometric evaluation or high-precision constants.
 * The first test runs self-tests that the library registers with TestCollector under a name, and
 * the others call the library directly. Rejected arguments are checked by comparing the text of
 * the exception, so rewording a message in the library breaks these tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Hypergeometric.h"
#include "JacobiBessel.h"
#include "TestStuff.h"
#include "Transcendental.h"

namespace {

// Only std::invalid_argument is turned into text. Any other exception type leaves the helper and
// fails the test in gtest.
template <typename F>
std::string InvalidArgumentText(F f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

// P_n by the hypergeometric form, independent of the recurrence and the asymptotic expansion.
Complex JacobiHypergeometric(unsigned n, double a, double b, const Complex& z) {
  double coefficient = 1;
  // Builds P_n(1) = (a+1)(a+2)...(a+n) / n!, the value at z = 1 where the series below equals 1.
  // For a = 0.7 and n = 2 this is 1.7 * 2.7 / 2 = 2.295.
  for (unsigned i = 1; i <= n; ++i) coefficient *= (a + i) / i;
  // The first parameter -n ends the series after n + 1 terms, so the result is a polynomial. The
  // last argument is one minus the fourth, passed separately.
  return coefficient * Hypergeometric2F1(-double(n), n + a + b + 1, a + 1, (1.0 - z) / 2.0, (1.0 + z) / 2.0);
}

}  // namespace

TEST(JacobiBessel, RegisteredSelfTestsPass) {
  for (const char* name : {"testJacobiPolynomial", "testJacobiPolynomialZero", "testBeta", "testBinet",
                           "testGammaRatio", "testStirling", "testBesselzeros", "testGaussJacobiWeights"}) {
    std::vector<std::string> failures;
    // The guard keeps the message from indexing an empty vector.
    EXPECT_EQ(TestCollector::RunTestsCounting(&failures, name), 0u) << name << (failures.empty() ? "" : failures[0]);
    EXPECT_TRUE(TestCollector::IsRegistered(name)) << name;  // a missing test would count no failures
  }
}

TEST(JacobiBessel, JacobiPolynomialPaths) {
  const double a = 0.7, b = -0.3;
  // Recurrence near 1 and the asymptotic expansion elsewhere, against the
  // hypergeometric form (accurate enough at these points).
  const Complex near1(0.999, 0);
  EXPECT_LT(Abs(JacobiPolynomial(20, a, b, near1) - JacobiHypergeometric(20, a, b, near1)),
            1e-13 * Abs(JacobiHypergeometric(20, a, b, near1)));
  const Complex z(0.3, 0.2);
  const Complex asym = JacobiPolynomial(20, a, b, z);
  // high-precision value 7.642188014063330 - 4.318901271020937i
  EXPECT_LT(Abs(asym - Complex(7.642188014063330, -4.318901271020937)), 1e-13);
  // The line above already pins the value to 1e-13, so the looser 1e-8 makes room for error in the
  // hypergeometric form, not in the expansion.
  EXPECT_LT(Abs(asym - JacobiHypergeometric(20, a, b, z)) / Abs(asym), 1e-8);
  // Reflection: P_n^(a,b)(-z) = (-1)^n P_n^(b,a)(z)
  const Complex w(-0.4, 0.1);
  // For odd n = 7 the reflection factor is -1, so the two values must cancel and are added here.
  EXPECT_LT(Abs(JacobiPolynomial(7, a, b, w) + JacobiPolynomial(7, b, a, -w)), 1e-14);
  EXPECT_EQ(JacobiPolynomial(0, a, b, w), Complex(1, 0));
  // Legendre P_2(x) = (3x^2 - 1)/2 and its derivative 3x
  EXPECT_NEAR(JacobiPolynomial(2, 0, 0, Complex(0.6, 0)).re, 0.04, 1e-15);
  EXPECT_NEAR(KthDerivativeJacobiPolynomial(2, 0, 0, 1, Complex(0.6, 0)).re, 1.8, 1e-15);
  // The third derivative of a polynomial of degree 2 is refused with an exception, not returned as
  // zero.
  EXPECT_EQ(InvalidArgumentText([] { KthDerivativeJacobiPolynomial(2, 0.5, 0.5, 3, Complex(0.1, 0)); }),
            "n must be >= k");
}

TEST(JacobiBessel, BesselFunctionAndZeros) {
  struct Case {
    double nu;
    Complex z, expected;
  } cases[] = {{0, {1, 0}, {0.765197686557966551, 0}},
               {1.3, {2.5, 0}, {0.530819123667793665, 0}},
               {0.5, {1, 1}, {0.967901282890130612, 0.0602046062142817010}},
               {-0.4, {3, -2}, {-1.58441919020915355, 0.00982296896030607951}}};
  for (const Case& c : cases) EXPECT_LT(Abs(BesselFirstKind(c.nu, c.z) - c.expected), 1e-15 * 4) << c.nu;

  // The Chebyshev tables hold the zeros to about 1e-11 (textbook values).
  EXPECT_NEAR(vrm::BesselFirstKindZero(0, 1), 2.4048255576957728, 1e-11);
  EXPECT_NEAR(vrm::BesselFirstKindZero(0, 6), 18.071063967910923, 1e-11);
  EXPECT_NEAR(vrm::BesselFirstKindZero(0, 7), 21.2116366299, 1e-10);  // McMahon
  EXPECT_NEAR(vrm::BesselFirstKindZero(5, 1), 8.77148381595995402, 1e-11);
  EXPECT_NEAR(vrm::BesselFirstKindZero(2.1, 3), 11.7614072714411194, 1e-11);
  // J_-1 equals -J_1, which vanishes at the origin, and that zero counts as the first one for this
  // order.
  EXPECT_EQ(vrm::BesselFirstKindZero(-1, 1), 0.0);
  const std::string range = "Bessel roots only available for -1 <= nu <= 5";
  EXPECT_EQ(InvalidArgumentText([] { vrm::BesselFirstKindZero(5.5, 1); }), range);
  EXPECT_EQ(InvalidArgumentText([] { vrm::BesselFirstKindZero(1, 0); }), range);
  // NaN fails every ordered comparison, so a check of the form nu < -1 || nu > 5 alone would let
  // it through.
  EXPECT_EQ(InvalidArgumentText([] { vrm::BesselFirstKindZero(vrm::Nan, 2); }), range);
}

TEST(JacobiBessel, ZerosAndQuadrature) {
  // Each call has one argument out of range, so the text shows which check fired: k = 6 for n = 5,
  // alpha = -0.6, k = 0, then beta = -1.3.
  EXPECT_EQ(InvalidArgumentText([] { vrm::JacobiPolynomialZero(5, 0, 0, 6); }), "k must be less than n");
  EXPECT_EQ(InvalidArgumentText([] { vrm::JacobiPolynomialZero(5, -0.6, 0, 1); }), "alpha must be greater than 1/2");
  EXPECT_EQ(InvalidArgumentText([] { vrm::JacobiPolynomialZero(5, 0, 0, 0); }), "k must be greater than 0");
  EXPECT_EQ(InvalidArgumentText([] { vrm::JacobiPolynomialZero(5, 0.2, -1.3, 1); }), "beta is out of range");

  // Three-point Gauss-Legendre: nodes 0, +-sqrt(3/5), weights 8/9 and 5/9.
  const auto rule = vrm::GaussJacobiWeights(3, 0, 0);
  // ASSERT stops the test here, because the lines below index three entries. Each entry is a
  // (node, weight) pair, with nodes ascending.
  ASSERT_EQ(rule.size(), 3u);
  EXPECT_NEAR(rule[0].first, -std::sqrt(0.6), 1e-15);
  EXPECT_NEAR(rule[1].first, 0, 1e-15);
  EXPECT_NEAR(rule[2].first, std::sqrt(0.6), 1e-15);
  EXPECT_NEAR(rule[0].second, 5.0 / 9, 1e-15);
  EXPECT_NEAR(rule[1].second, 8.0 / 9, 1e-15);
  EXPECT_TRUE(vrm::GaussJacobiWeights(0, 0.5, 0.5).empty());

  const auto big = vrm::GaussJacobiWeights(71, 2.1, -0.2);
  double sum = 0;
  // The powers of 1 - x and 1 + x with exponents 2.1 and -0.2 are already contained in the
  // weights, so only the smooth factor exp(-cos x) is summed. Dividing by the reference makes the
  // bound relative.
  for (const auto& p : big) sum += p.second * std::exp(-vrm::Cos(p.first));
  EXPECT_NEAR(sum / 1.6820582023140438, 1, 5e-14);
}
