/*
 * Checks Hypergeometric2F1 against literal reference values, a polynomial summed by hand and the
 * functions it chooses among by the size of z. Its last argument is 1 - z, so a test must form it
 * from the same z. The last test pins the constants that GetHypergeometricConstants keeps for a
 * parameter set.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Hypergeometric.h"
#include "VrmBase.h"

namespace {
Complex Polar(double r, double t) { return Complex(r * std::cos(t), r * std::sin(t)); }
}  // namespace

TEST(Hypergeometric, ValuesByRegion) {
  const double a = 0.3, b = 0.7, c = 1.9;
  struct Case {
    Complex z, expected;
  } cases[] = {
      {Polar(0.95, 0.3), {1.1374841683136, 0.0932629995902}},
      {Complex(0.85, 0.1), {1.1519861680003, 0.0357074946783}},
      {Polar(1.5, 0.7), {1.0451907070456, 0.1963297786270}},
  };
  // The points have squared moduli 0.9025, 0.7325 and 2.25, on both sides of the limits 0.8 and
  // 1.2 that RegionBoundaries pins.
  for (const Case& k : cases) {
    const Complex f = Hypergeometric2F1(a, b, c, k.z, 1.0 - k.z);
    EXPECT_LT(Abs(f - k.expected), 1e-12) << k.z.re << " " << k.z.im;
  }
  // The 1 - 1/z transformation itself, at the first point.
  const Complex z = Polar(0.95, 0.3);
  EXPECT_LT(Abs(Near1Hypergeometric2F1(a, b, c, z) - Complex(1.1374841683136, 0.0932629995902)), 1e-12);
  // Near e^(i pi/3) the twenty-term z/(z - 2) expansion agrees with the defining
  // series to about 4.2e-8.
  const Complex nearPlus = Polar(0.99, vrm::pi / 3);
  // |z|^2 is 0.9801 and |z - 1|^2 is 0.9901, so z/(z - 1) is also close to the unit circle and the
  // Pfaff form gains nothing.
  EXPECT_LT(Abs(Hypergeometric2F1(a, b, c, nearPlus, 1.0 - nearPlus) - Hypergeometric2F1Base(a, b, c, nearPlus)),
            5e-8);
  const Complex nearMinus = Conj(nearPlus);
  EXPECT_LT(Abs(Hypergeometric2F1(a, b, c, nearMinus, 1.0 - nearMinus) - Hypergeometric2F1Base(a, b, c, nearMinus)),
            5e-8);
  // Pfaff region: 0.8 < |z|^2 < 1.2, |z/(z - 1)|^2 < 0.8
  const Complex p(-0.95, 0.1);
  EXPECT_LT(Abs(Hypergeometric2F1(a, b, c, p, 1.0 - p) - Hypergeometric2F1Base(a, b, c, p)), 1e-12);
}

TEST(Hypergeometric, RegionBoundaries) {
  const double a = 0.3, b = 0.7, c = 1.9;
  const Complex z08(-0.862, 0.2386545620766553), z12(-0.496, 0.9767210451300822);
  // The squares must equal the limits to the last bit, or the comparisons below would test a
  // neighbouring region: 0.8 itself belongs to the defining series, 1.2 itself to the large-z
  // form.
  ASSERT_EQ(AbsSq(z08), 0.8);
  ASSERT_EQ(AbsSq(z12), 1.2);
  EXPECT_EQ(Hypergeometric2F1(a, b, c, z08, 1.0 - z08), Hypergeometric2F1Base(a, b, c, z08));
  EXPECT_EQ(Hypergeometric2F1(a, b, c, z12, 1.0 - z12), LargeHypergeometric2F1(a, b, c, z12));
}

TEST(Hypergeometric, TerminatingPolynomial) {
  const double b = 0.7, c = 1.9;
  for (const Complex& z : {Complex(0.3, 0.2), Complex(2.5, 1.0), Complex(-4.0, -3.0)}) {
    // 2F1(-3, b; c; z) = sum over n = 0..3 of (-3)_n (b)_n / ((c)_n n!) z^n
    Complex expected(1, 0), power(1, 0);
    double k = 1;
    // The coefficient k runs through -1.105, 0.648 and -0.150; at n = 3 the factor -3 + n would be
    // 0, which ends the sum.
    for (int n = 0; n < 3; ++n) {
      k = k * (-3 + n) * (b + n) / ((c + n) * (n + 1));
      power = power * z;
      expected += k * power;
    }
    EXPECT_LT(Abs(Hypergeometric2F1(-3, b, c, z, 1.0 - z) - expected), 1e-13 * Abs(expected));
  }
}

TEST(Hypergeometric, ConstantsAreBuiltOncePerThread) {
  const HyperConstants& k1 = GetHypergeometricConstants(0.3, 0.7, 1.9);
  const HyperConstants& k2 = GetHypergeometricConstants(0.3, 0.7, 1.9);
  EXPECT_EQ(&k1, &k2);
  EXPECT_NEAR(k1.gammaC, std::tgamma(1.9), 1e-15);
  EXPECT_EQ(k1.d[0], Complex(1, 0));
  // (a)_i / i! vanishes for a = -2 after i = 2: the later coefficients stay 0.
  const HyperConstants& k3 = GetHypergeometricConstants(-2, 0.7, 1.9);
  EXPECT_EQ(k3.d[5], Complex(0, 0));
}
