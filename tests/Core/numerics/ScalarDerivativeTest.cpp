/*
 * Checks a numeric derivative by its result and by the number and place of the function calls it
 * makes. Counted wraps a function, carries the accuracy and step settings, and records each
 * argument in order. Results are compared with exact derivatives and with a separately computed
 * degree-8 formula.
 */
#include "ScalarDerivative.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// The call list is mutable because the call operator is const; it is public so that tests can read
// both the count and the positions.
class Counted : public ScalarDerivativeObject<double> {
 public:
  explicit Counted(std::function<double(double)> g, double eps = 1e-14, double h = 1.0 / 128) : fG(std::move(g)) {
    accuracy = eps;
    step = h;
  }
  double operator()(double x) const override {
    fCalls.push_back(x);
    return fG(x);
  }
  mutable std::vector<double> fCalls;

 private:
  std::function<double(double)> fG;
};

// The degree-8 polynomial derivative through the nine samples at x, x + s, ..., x + 8s.
double Lagrange8Derivative(const std::function<double(double)>& g, double x, double s) {
  double d = 0;
  for (int i = 1; i <= 8; ++i) {
    // l_i'(0) for nodes 0..8 at unit spacing: (-1)^(i+1) C(8,i) / i
    double binom = 1;
    // Builds C(8, i) factor by factor; for i = 2 it goes 1, 8, 28, so that weight is -28 / 2 =
    // -14. The weights of all nine nodes sum to zero, which lets g(x) be subtracted in each term.
    for (int k = 0; k < i; ++k) binom = binom * (8 - k) / (k + 1);
    d += ((i % 2) ? 1.0 : -1.0) * binom / i * (g(x + i * s) - g(x));
  }
  return d / s;
}

}  // namespace

TEST(ScalarDerivativeTest, LinearIsExactAfterFourEvaluations) {
  Counted f([](double x) { return 2 * x + 1; });
  EXPECT_EQ(Derivative(f, 0.0), 2.0);
  EXPECT_EQ(f.fCalls.size(), 4u);
}

TEST(ScalarDerivativeTest, SmoothFunctionAgreesWithItsDerivative) {
  for (double x : {-1.3, -0.2, 0.0, 0.4, 2.5}) {
    Counted f([](double t) { return std::sin(3 * t) + t * t; });
    EXPECT_NEAR(Derivative(f, x), 3 * std::cos(3 * x) + 2 * x, 5e-13) << x;
    EXPECT_LE(f.fCalls.size(), 12u);
  }
}

TEST(ScalarDerivativeTest, NanOnOneSideFallsBackToTheOtherSide) {
  const auto g = [](double t) { return std::exp(t); };
  // The comparison is strict, so the function is still valid at 0.5 itself, where the one-sided
  // samples begin.
  Counted above([&](double t) { return t > 0.5 ? NAN : g(t); });
  const double a = Derivative(above, 0.5);
  ASSERT_EQ(above.fCalls.size(), 11u);  // x + h, x - h, then the nine backward samples
  EXPECT_EQ(above.fCalls[2], 0.5);
  // The last of the nine samples lies eight spacings of 0.0001 away from x.
  EXPECT_DOUBLE_EQ(above.fCalls[10], 0.5 - 0.0008);
  EXPECT_NEAR(a, Lagrange8Derivative(g, 0.5, -0.0001), 1e-7);
  EXPECT_NEAR(a, std::exp(0.5), 1e-9);

  Counted below([&](double t) { return t < 0.5 ? NAN : g(t); });
  const double b = Derivative(below, 0.5);
  ASSERT_EQ(below.fCalls.size(), 11u);
  EXPECT_DOUBLE_EQ(below.fCalls[10], 0.5 + 0.0008);
  EXPECT_NEAR(b, std::exp(0.5), 1e-9);
}

// With an accuracy of 1 or more, or NaN, the result is 0 after two calls, although the true slope
// is 3.
TEST(ScalarDerivativeTest, CoarseAccuracyReturnsZero) {
  for (double eps : {1.0, 5.0, double(NAN)}) {
    Counted f([](double t) { return 3 * t; }, eps);
    EXPECT_EQ(Derivative(f, 1.0), 0.0);
    EXPECT_EQ(f.fCalls.size(), 2u);
  }
}

TEST(ScalarDerivativeTest, NewtonPolynomialOfDegreeEightIsExact) {
  // p(t) = prod_{k<8} (t - k) + 3: its Newton coefficients on nodes 0..8 are 3, 0, ..., 0, 1.
  double x[9], f[9], c[9];
  const auto p = [](double t) {
    double v = 1;
    for (int k = 0; k < 8; ++k) v *= t - k;
    return v + 3;
  };
  for (int i = 0; i < 9; ++i) {
    x[i] = i;
    f[i] = p(i);
  }
  // The first eight values are 3, so their differences vanish. The ninth is 8! + 3 = 40323, and
  // its eighth divided difference is 8! / 8! = 1.
  MakeNewtonPolynomial<8, double>(x, f, c);
  EXPECT_EQ(c[0], 3.0);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(c[i], 0.0) << i;
  EXPECT_EQ(c[8], 1.0);

  // q(t) = (t - 0.3)^8 - 2t: q'(0.3) = -2 from the one-sided samples.
  Counted q([](double t) { return std::pow(t - 0.3, 8) - 2 * t; });
  EXPECT_NEAR(OneSidedDerivative(q, 0.3, 0.125), -2.0, 1e-12);
  EXPECT_NEAR(OneSidedDerivative(q, 0.3, -0.125), -2.0, 1e-12);
}
