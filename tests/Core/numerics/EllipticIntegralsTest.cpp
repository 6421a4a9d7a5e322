#include <gtest/gtest.h>

#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/special_functions/ellint_1.hpp>
#include <boost/math/special_functions/ellint_2.hpp>
#include <boost/math/special_functions/ellint_3.hpp>
#include <boost/math/special_functions/jacobi_elliptic.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

#include "Core/InverseLegendreOracle.h"
#include "EllipticIntegrals.h"

namespace {

using boost::math::quadrature::gauss_kronrod;
typedef std::complex<double> cd;
typedef boost::multiprecision::cpp_bin_float_50 mp;

const double kNan = std::nan("");
const double kInf = std::numeric_limits<double>::infinity();

Moduli FromK(double k) { return Moduli(k, std::sqrt((1 - k) * (1 + k))); }

// Relative difference, absolute near zero.
double Rel(double a, double b) { return std::fabs(a - b) / std::max(1.0, std::fabs(b)); }

// el3 straight from its integrand: an independent reference for every branch.
double El3Quadrature(double x, double kc, double p) {
  auto f = [&](double t) {
    const double c = std::cos(t), s = std::sin(t);
    return 1 / ((c * c + p * s * s) * std::sqrt(c * c + kc * kc * s * s));
  };
  return gauss_kronrod<double, 61>::integrate(f, 0.0, std::atan(x), 6, 1e-14);
}

TEST(BulirschIntegrals, SpecialValues) {
  EXPECT_DOUBLE_EQ(BulirschCElliptic(1, 1, 1, 1), M_PI / 2);
  EXPECT_EQ(BulirschCElliptic(0.3, 0, 2, 5), 0.0);
  EXPECT_EQ(BulirschElliptic(0, 0.3, 2, 5), 0.0);
  for (double x : {-3.0, 0.25, 7.0}) {
    EXPECT_LT(Rel(BulirschElliptic(x, 0, 2, 5), 5 * std::asinh(x) + (2 - 5) * x / std::sqrt(1 + x * x)), 2e-15);
    // kc = 1: the integrand is 2 cos^2 + 5 sin^2.
    EXPECT_LT(Rel(BulirschElliptic(x, 1, 2, 5), 3.5 * std::atan(x) - 1.5 * x / (1 + x * x)), 2e-15);
    EXPECT_NEAR(BulirschElliptic(x, 1, 1, 1), std::atan(x), 1e-15);
    EXPECT_EQ(BulirschThirdElliptic(x, 0.6, 0), BulirschElliptic(x, 0.6, 1, 1));
  }
  EXPECT_EQ(BulirschElliptic(kInf, 0.6, 2, 5), BulirschCElliptic(0.6, 1, 2, 5));
  EXPECT_EQ(BulirschElliptic(-kInf, 0.6, 2, 5), -BulirschCElliptic(0.6, 1, 2, 5));
  EXPECT_LT(BulirschElliptic(-0.5, 0.6, 2, 5), 0.0);
  EXPECT_EQ(BulirschThirdElliptic(0, 0.6, 3), 0.0);
  EXPECT_LT(Rel(BulirschThirdElliptic(0.8, 1, 2.5), std::atan(0.8 * std::sqrt(2.5)) / std::sqrt(2.5)), 1e-15);
}

// Beyond |x| = 1.3e154, where x^2 overflows: 50-digit values of a F + (b - a)(F - E) / m at
// amplitude atan x, m = 1 - kc^2 (mpmath), and no step across the largest x with a finite square.
TEST(BulirschIntegrals, ArgumentsWhoseSquareOverflows) {
  struct Case {
    double x, kc, a, b, want;
  };
  const Case cases[] = {
      {1.5e154, 0.6, 1, 1, 1.9953027776647294},
      {-1e155, 0.6, 2, 5, -7.3606969670239416},
      {1e300, 0.1, 1, 1, 3.6956373629898746},
      {std::numeric_limits<double>::max(), 0.5, -1, 2, 1.6253228322250916},
      {2e154, 1e-160, 1, 1, 355.98439868220193},  // the piece beyond atan x is asinh(5e5)
      {1e300, 1e-300, 1, 1, 691.28044867231405},
      {1e160, 1e-165, 2, 1, 370.10676205958225},
      {-1e200, 3, 0.5, -2, 0.35929620121326241},
      {1e170, -0.25, 1, 0.25, 1.4180833944487242},
  };
  for (const Case& c : cases)
    EXPECT_LT(Rel(BulirschElliptic(c.x, c.kc, c.a, c.b), c.want), 1e-15) << c.x << " " << c.kc;
  double last = std::sqrt(std::numeric_limits<double>::max());
  while (std::isinf(last * last)) last = std::nextafter(last, 0.0);
  const double next = std::nextafter(last, kInf);
  ASSERT_TRUE(std::isinf(next * next));
  for (double kc : {0.6, 1e-160, 3.0}) {
    EXPECT_LT(Rel(BulirschElliptic(next, kc, 2, 5), BulirschElliptic(last, kc, 2, 5)), 1e-15) << kc;
    EXPECT_EQ(BulirschElliptic(-next, kc, 2, 5), -BulirschElliptic(next, kc, 2, 5)) << kc;
  }
  // The one-complement integral answers the same there.
  EXPECT_EQ(FirstKindOfOneComplement(0.6)(1.5e154), BulirschElliptic(1.5e154, 0.6, 1, 1));
}

TEST(BulirschIntegrals, NanCases) {
  EXPECT_TRUE(std::isnan(BulirschThirdElliptic(2, 0.5, -0.25)));  // 1 + p x^2 = 0
  EXPECT_TRUE(std::isnan(BulirschThirdElliptic(0.5, 1, -1)));
  EXPECT_TRUE(std::isnan(BulirschThirdElliptic(0.5, kNan, 1)));
  EXPECT_TRUE(std::isnan(BulirschElliptic(kNan, 0.5, 1, 1)));
  EXPECT_TRUE(std::isnan(BulirschElliptic(0.5, 0.5, 1, kNan)));
  EXPECT_TRUE(std::isnan(BulirschCElliptic(0.5, kNan, 1, 1)));
  EXPECT_TRUE(std::isnan(LegendreEllipticF(FromK(kNan), 0.5)));
  EXPECT_TRUE(std::isnan(LegendreEllipticE(FromK(0.5), kNan)));
  EXPECT_TRUE(std::isnan(LegendreEllipticPi(FromK(0.5), kNan, 0.5)));
  EXPECT_TRUE(std::isnan(ComplexElliptic(Complex(kNan, 0), Complex(0.5, 0), FromK(0.5), 1).re));
}

TEST(BulirschIntegrals, CompleteIntegralAgreesWithBoost) {
  // cel(kc, p, a, b) = (a + (b - a)/n) Pi(n, k) - (b - a)/n K(k) with n = 1 - p.
  for (double kc : {0.05, 0.4, 0.9, 1.0}) {
    const double k = std::sqrt(1 - kc * kc);
    for (double p : {0.1, 0.5, 2.0, 30.0, -0.5, -4.0}) {
      for (auto ab : {std::pair<double, double>(1, 1), {1, 0.3}, {-2, 5}}) {
        const double a = ab.first, b = ab.second, n = 1 - p;
        // For n > 1 the principal value K - Pi(k^2/n).
        const double Pi = n < 1 ? boost::math::ellint_3(k, n) : boost::math::ellint_1(k) - boost::math::ellint_3(k, k * k / n);
        const double ref = (a + (b - a) / n) * Pi - (b - a) / n * boost::math::ellint_1(k);
        EXPECT_LT(Rel(BulirschCElliptic(kc, p, a, b), ref), 4e-15) << kc << " " << p << " " << a << " " << b;
      }
    }
  }
}

TEST(BulirschIntegrals, CompleteIntegralsAtUnitModulusEnd) {
  // k = 1: K diverges, E(1) = 1; nothing loops.
  EXPECT_EQ(BulirschCElliptic(0, 1, 1, 1), kInf);
  EXPECT_EQ(BulirschCElliptic(0, 1, 1, 0), 1.0);
  EXPECT_NEAR(BulirschCElliptic(0, 0.36, 2, 0), 2 * std::atanh(0.8) / 0.8, 1e-15);
  EXPECT_NEAR(BulirschCElliptic(0, 5, 1, 0), std::atan(2.0) / 2, 1e-15);
  // p < 0: the principal value, the limit of the general case as kc goes to 0.
  for (double p : {-0.5, -4.0}) {
    const double r = std::sqrt(1 - p);
    EXPECT_NEAR(BulirschCElliptic(0, p, 2, 0), 2 * std::atanh(1 / r) / r, 1e-15) << p;
    EXPECT_NEAR(BulirschCElliptic(0, p, 2, 0), BulirschCElliptic(1e-9, p, 2, 0), 1e-12) << p;
  }
  EXPECT_EQ(BulirschCElliptic(0, -0.5, 1, 1), -kInf);
  const Moduli one(1, 0);
  EXPECT_EQ(LegendreEllipticF(one, M_PI / 2), kInf);
  EXPECT_EQ(LegendreEllipticF(one, -M_PI / 2), -kInf);
  EXPECT_EQ(LegendreEllipticE(one, M_PI / 2), 1.0);
  EXPECT_EQ(ComplexElliptic(Complex(1, 0), Complex(0, 0), one, 1).re, kInf);
  EXPECT_EQ(ComplexElliptic(Complex(1, 0), Complex(0, 0), one, 2).re, 1.0);
  // Below the pole F(phi, 1) = asinh(tan phi), also in the near-pole band.
  for (double phi : {0.7, 1.565, -1.569}) {
    EXPECT_LT(Rel(LegendreEllipticF(one, phi), std::asinh(std::tan(phi))), 1e-14) << phi;
    EXPECT_LT(Rel(LegendreEllipticE(one, phi), std::sin(phi)), 1e-15) << phi;
  }
  const Complex f = ComplexElliptic(Complex(std::sin(0.7), 0), Complex(std::cos(0.7), 0), one, 1);
  EXPECT_NEAR(f.re, std::asinh(std::tan(0.7)), 1e-14);
}

TEST(BulirschIntegrals, ThirdKindReachesEveryBranch) {
  // (x, kc, p): series (small x), then the general branch with p > 1, kc^2 < p < 1,
  // kc^2/2 <= p < kc^2, 0 < p < kc^2/2, p < 0, kc > 1 and kc = 0.
  const double cases[][3] = {
      {0.05, 0.5, 0.3},   {0.1, 0.8, -0.6}, {0.2, 0.3, 0.9},   {-0.15, 0.9, 0.02},
      {0.8, 0.5, 3},      {5, 0.2, 40},     {-2, 0.9, 1.5},    {30, 0.5, 1.2},
      {1.5, 0.3, 0.5},    {0.7, 0.6, 0.8},  {12, 0.1, 0.3},    {1, 0.8, 0.5},
      {0.9, 0.8, 0.4},    {3, 0.9, 0.6},    {2.5, 0.6, 0.05},  {0.6, 0.9, 0.1},
      {40, 0.5, 0.01},    {0.5, 0.7, -1},   {1.2, 0.3, -0.5},  {-0.9, 0.9, -0.9},
      {0.3, 0.5, -8},     {2, 2.5, 0.7},    {0.6, 1.7, 3},     {1.1, 3, -0.6},
      {0.02, 1.5, 0.5},   {1, 0, 0.5},      {4, 0, 2},         {0.7, 0, -1.5},
      // A final quotient below 0 (large p), and an end before |ye| reaches 1.
      {5, 0.3, 1e4},      {0.7, 1.5, 1e4},  {5, 0.9, 0.95},    {20, 0.6, 0.8},
  };
  for (const auto& c : cases) {
    const double got = BulirschThirdElliptic(c[0], c[1], c[2]);
    const double ref = El3Quadrature(c[0], c[1], c[2]);
    EXPECT_LT(Rel(got, ref), 1e-14) << c[0] << " " << c[1] << " " << c[2] << ": " << got << " vs " << ref;
  }
}

TEST(LegendreIntegrals, AgreeWithBoost) {
  const double ks[] = {0, 0.1, 0.5, 0.8, 0.99, 0.9999999};
  const double phis[] = {-M_PI / 2, -1.2, -0.3, 1e-5, 0.5, 1.0, 1.4, 1.565, M_PI / 2 - 1e-9, M_PI / 2};
  for (double k : ks) {
    const Moduli m = FromK(k);
    for (double phi : phis) {
      // At +-pi/2 (the double) the integrals are the complete ones.
      const bool pole = std::fabs(phi) == M_PI / 2;
      const mp amplitude = pole ? boost::math::constants::half_pi<mp>() * (phi < 0 ? -1 : 1) : mp(phi);
      const double F = boost::math::ellint_1(mp(k), amplitude).convert_to<double>();
      const double E = boost::math::ellint_2(mp(k), amplitude).convert_to<double>();
      // Near the pole the tangent's argument is taken from the double pi/2: allow for
      // the slope dF/dphi = 1/sqrt(1 - k^2 sin^2) times that rounding.
      const double s = std::sin(phi);
      const double slope = 1 / std::sqrt((1 - k * s) * (1 + k * s));
      const double tol = 2e-15 * std::max(1.0, std::fabs(F)) + (pole ? 0 : 2e-16 * slope);
      EXPECT_NEAR(LegendreEllipticF(m, phi), F, tol) << k << " " << phi;
      EXPECT_LT(Rel(LegendreEllipticE(m, phi), E), 2e-15) << k << " " << phi;
    }
  }
  // Pi with our sign of n: 1 + n sin^2, Boost's 1 - n sin^2.
  const double ns[] = {-1.9, -0.95, -0.5, -0.1, 0.3, 2, 25, -3};
  for (double k : {0.2, 0.7, 0.95}) {
    const Moduli m = FromK(k);
    for (double n : ns) {
      for (double phi : {0.04, -0.4, 0.9, 1.3, M_PI / 2}) {
        if (n < -1 && 1 + n * std::sin(phi) * std::sin(phi) <= 0) continue;  // past the pole
        const double ref = boost::math::ellint_3(k, -n, phi);
        EXPECT_LT(Rel(LegendreEllipticPi(m, n, phi), ref), 4e-15) << k << " " << n << " " << phi;
      }
    }
  }
}

TEST(LegendreIntegrals, EdgeCases) {
  const Moduli sphere(0, 1);
  for (double phi : {-1.0, 0.3, 1.5}) {
    EXPECT_DOUBLE_EQ(LegendreEllipticF(sphere, phi), phi);
    EXPECT_DOUBLE_EQ(LegendreEllipticE(sphere, phi), phi);
  }
  const Moduli m = FromK(0.6);
  const double K = BulirschCElliptic(0.8, 1, 1, 1);
  EXPECT_EQ(LegendreEllipticF(m, M_PI / 2), K);
  EXPECT_EQ(LegendreEllipticF(m, -M_PI / 2), -K);
  EXPECT_NEAR(K, boost::math::ellint_1(0.6), 1e-15);
  for (double phi : {0.4, 1.2}) EXPECT_LT(Rel(LegendreEllipticPi(m, 0, phi), LegendreEllipticF(m, phi)), 1e-15);
  // Just below the pole the two formulas meet.
  const double phi = M_PI / 2 - 0.01;
  EXPECT_LT(Rel(LegendreEllipticF(m, std::nextafter(phi, 0.0)), LegendreEllipticF(m, std::nextafter(phi, 2.0))),
            1e-15);
}

// F or E along the straight path from 0 to phi (a reference for the complex amplitude).
cd PathIntegral(cd phi, double k, unsigned kind) {
  auto f = [&](double t) -> cd {
    const cd s = std::sin(t * phi);
    const cd root = std::sqrt(1.0 - k * k * s * s);
    return (kind == 2 ? root : 1.0 / root) * phi;
  };
  return gauss_kronrod<double, 61>::integrate(f, 0.0, 1.0, 6, 1e-14);
}

TEST(ComplexIntegrals, AgreeWithPathIntegrals) {
  // Direct Carlson, the complementary amplitude (|cos|^2 < 0.5) and k close to 1.
  const cd phis[] = {cd(0.3, 0.2), cd(1.0, 0.5), cd(1.3, -0.1), cd(0.5, 1.2), cd(1.5, 0.05), cd(0.2, -0.9)};
  for (double k : {0.3, 0.8, 0.99, 0.999999}) {
    const Moduli m = FromK(k);
    for (cd phi : phis) {
      const cd s = std::sin(phi), c = std::cos(phi);
      for (unsigned kind : {1u, 2u}) {
        const Complex got = ComplexElliptic(Complex(s.real(), s.imag()), Complex(c.real(), c.imag()), m, kind);
        const cd ref = PathIntegral(phi, k, kind);
        EXPECT_LT(std::abs(cd(got.re, got.im) - ref) / std::max(1.0, std::abs(ref)), 5e-14)
            << k << " " << phi << " kind " << kind << ": " << got.re << "+" << got.im << "i vs " << ref;
      }
    }
  }
}

TEST(ComplexIntegrals, SmallAmplitudeQuarterPeriodAndHalfPlane) {
  const Moduli m = FromK(0.7);
  const Complex s(1e-9, 0), c(std::sqrt(1 - 1e-18), 0);
  EXPECT_EQ(ComplexElliptic(s, c, m, 1).re, 1e-9 / c.re);
  EXPECT_EQ(ComplexElliptic(s, c, m, 2).re, 1e-9);
  for (double sign : {1.0, -1.0}) {
    const Complex K = ComplexElliptic(Complex(sign, 0), Complex(0, 0), m, 1);
    const Complex E = ComplexElliptic(Complex(sign, 0), Complex(0, 0), m, 2);
    EXPECT_NEAR(K.re, boost::math::ellint_1(0.7), 1e-15);
    EXPECT_NEAR(E.re, boost::math::ellint_2(0.7), 1e-15);
    EXPECT_EQ(K.im, 0.0);
  }
  // Re(tan phi) < 0 loses the real part of tan phi.
  const cd phi(-0.4, 0.3);
  const cd s2 = std::sin(phi), c2 = std::cos(phi);
  const cd t = s2 / c2;
  const Complex F = LegendreEllipticF(Complex(s2.real(), s2.imag()), Complex(c2.real(), c2.imag()), m);
  const cd moved = cd(0, t.imag()) * c2;
  const Complex G = ComplexElliptic(Complex(moved.real(), moved.imag()), Complex(c2.real(), c2.imag()), m, 1);
  EXPECT_EQ(F.re, G.re);
  EXPECT_EQ(F.im, G.im);
  // In the right half-plane the wrappers are the plain integrals.
  const Complex H = LegendreEllipticE(Complex(std::sin(0.5), 0), Complex(std::cos(0.5), 0), m);
  EXPECT_NEAR(H.re, boost::math::ellint_2(0.7, 0.5), 1e-15);
}

TEST(InverseIntegrals, UndoTheIntegrals) {
  for (double k : {0.0, 0.3, 0.9, 0.9999}) {
    const Moduli m = FromK(k);
    for (double phi : {0.01, 0.4, 0.785, 1.2, 1.55}) {
      const Complex f(LegendreEllipticF(m, phi), 0);
      const Complex t = InverseLegendreF(f, m);
      EXPECT_LT(Rel(t.re, std::tan(phi)), 1e-13) << k << " " << phi;
      EXPECT_EQ(t.im, 0.0) << k << " " << phi;
      const Complex e(LegendreEllipticE(m, phi), 0);
      const Complex u = InverseLegendreE(e, m);
      EXPECT_LT(Rel(u.re, std::tan(phi)), 1e-12) << k << " " << phi;
      EXPECT_NEAR(u.im, 0.0, 1e-14) << k << " " << phi;
    }
  }
  // Complex amplitudes in the upper right quadrant, also where Newton's steps from
  // the unit-modulus start go astray (small amplitudes, large moduli, near pi/2).
  for (double k : {0.6, 0.9, 0.99}) {
    const Moduli m = FromK(k);
    for (cd phi : {cd(0.5, 0.3), cd(1.1, 0.6), cd(0.2, 1.0), cd(0.05, 0.25), cd(1.45, 0.75), cd(1.55, 1.25)}) {
      const cd s = std::sin(phi), c = std::cos(phi);
      const Complex f = LegendreEllipticF(Complex(s.real(), s.imag()), Complex(c.real(), c.imag()), m);
      const Complex t = InverseLegendreF(f, m);
      EXPECT_LT(std::abs(cd(t.re, t.im) - s / c) / std::max(1.0, std::abs(s / c)), 1e-11) << k << " " << phi;
    }
  }
  // The second kind, also where Newton's steps on sin or cos settle on a wrong amplitude.
  const std::pair<double, cd> cases[] = {{0.6, cd(0.5, 0.3)}, {0.6, cd(1.1, 0.6)}, {0.9, cd(1.35, 1.0)},
                                         {0.9999, cd(1.45, 0.75)}, {0.9999, cd(1.55, 0.5)}};
  for (const auto& kp : cases) {
    const Moduli m = FromK(kp.first);
    const cd s = std::sin(kp.second), c = std::cos(kp.second);
    const Complex e = LegendreEllipticE(Complex(s.real(), s.imag()), Complex(c.real(), c.imag()), m);
    const Complex t = InverseLegendreE(e, m);
    EXPECT_LT(std::abs(cd(t.re, t.im) - s / c) / std::max(1.0, std::abs(s / c)), 1e-10)
        << kp.first << " " << kp.second;
  }
  // On the imaginary axis: F(i psi, k) = i F(theta, k') with sinh psi = tan theta.
  for (double k : {0.08, 0.6, 0.9}) {
    const Moduli m = FromK(k);
    for (double theta : {0.01, 0.7, 1.5}) {
      const Complex t = InverseLegendreF(Complex(0, LegendreEllipticF(FromK(m.kp), theta)), m);
      EXPECT_EQ(t.re, 0.0) << k << " " << theta;
      EXPECT_NEAR(t.im, std::sin(theta), 1e-13) << k << " " << theta;
    }
  }
  const Moduli m = FromK(0.6);
  const Complex zero = InverseLegendreF(Complex(0, 0), m);
  EXPECT_EQ(zero.re, 0.0);
  EXPECT_EQ(zero.im, 0.0);
}

// On the edge Re f = K and beside it, where the amplitude's real part is pi/2: the answer
// tan am(K - w) = cn(w) / (k' sn(w)), w = d - iv, from boost's Jacobi functions of d (modulus
// k) and v (modulus k') by the addition formulas. On the edge it is i / (k' sn(v, k')).
TEST(InverseIntegrals, FirstKindBesideTheEdgeOfTheQuarterPeriod) {
  for (double k : {0.0818191908426215, 0.6}) {
    const Moduli m = FromK(k);
    const double K = BulirschCElliptic(m.kp, 1, 1, 1);
    EXPECT_NEAR(K, boost::math::ellint_1(k), 4e-16);
    for (double v : {0.3, 1.0, 1.9}) {  // below K' of both moduli
      for (double d : {0.0, 1e-12, 1e-9, 1e-6, 1e-3}) {
        double c, dn, c1, d1;
        const double s = boost::math::jacobi_elliptic(k, d, &c, &dn);
        const double s1 = boost::math::jacobi_elliptic(m.kp, v, &c1, &d1);
        const cd want = cd(c * c1, s * dn * s1 * d1) / (m.kp * cd(s * d1, -c * dn * s1 * c1));
        const Complex t = InverseLegendreF(Complex(K - d, v), m);
        EXPECT_LT(std::abs(cd(t.re, t.im) - want) / std::abs(want), 1e-12) << k << " " << v << " " << d;
        EXPECT_GE(t.re, 0) << k << " " << v << " " << d;
      }
    }
  }
}

// The integral of the amplitude whose tangent is t, as the inverses read their targets:
// the half-plane Re(tan phi) >= 0 and a non-negative imaginary part.
cd ForwardOfTan(const Complex& t, const Moduli& m, unsigned kind) {
  const cd T(t.re, t.im);
  const cd c = 1.0 / std::sqrt(1.0 + T * T), s = T * c;
  const Complex S(s.real(), s.imag()), C(c.real(), c.imag());
  const Complex v = kind == 1 ? LegendreEllipticF(S, C, m) : LegendreEllipticE(S, C, m);
  return cd(v.re, std::fabs(v.im));
}

TEST(InverseIntegrals, WholeGridConvergesToItsTarget) {
  // 7 moduli by 10 by 8 amplitudes in the quadrant, up to where 1 - k^2 sin^2 phi
  // turns around the origin: every target is met by the forward integral of the answer.
  int failures = 0;
  for (unsigned kind : {1u, 2u}) {
    for (double k : {0.0, 0.3, 0.6, 0.8, 0.9, 0.99, 0.9999}) {
      const Moduli m = FromK(k);
      for (int i = 1; i <= 10; ++i) {
        for (int j = 0; j < 8; ++j) {
          const cd phi(0.15 * i, 0.25 * j);
          const cd s = std::sin(phi), c = std::cos(phi);
          const Complex S(s.real(), s.imag()), C(c.real(), c.imag());
          const Complex target = kind == 1 ? LegendreEllipticF(S, C, m) : LegendreEllipticE(S, C, m);
          const Complex t = kind == 1 ? InverseLegendreF(target, m) : InverseLegendreE(target, m);
          const cd want(target.re, target.im);
          const double error = std::abs(ForwardOfTan(t, m, kind) - want) / std::max(1.0, std::abs(want));
          if (!(error < 1e-10)) {
            ADD_FAILURE() << "kind " << kind << " k " << k << " phi " << phi << ": error " << error;
            if (++failures > 10) return;
          }
        }
      }
    }
  }
}

TEST(InverseIntegrals, TargetsWithoutAmplitudeGiveNan) {
  // Below the real axis, left of the imaginary axis, beyond K or K' (first kind only).
  const Moduli m = FromK(0.6);
  const double K = boost::math::ellint_1(0.6), Kp = boost::math::ellint_1(0.8);
  const struct {
    Complex target;
    bool firstKindOnly;
  } cases[] = {{{0.5, -0.3}, false}, {{-0.5, 0.2}, false}, {{kNan, 0}, false}, {{0.5, kNan}, false},
               {{kInf, 0}, false},   {{K + 1, 0}, true},    {{1, Kp + 0.5}, true}};
  for (const auto& c : cases) {
    for (unsigned kind : {1u, 2u}) {
      if (kind == 2 && c.firstKindOnly) continue;
      const Complex t = kind == 1 ? InverseLegendreF(c.target, m) : InverseLegendreE(c.target, m);
      EXPECT_TRUE(std::isnan(t.re) && std::isnan(t.im)) << kind << ": " << c.target.re << " " << c.target.im;
    }
  }
}

TEST(InverseIntegrals, DixonSm) {
  // sm^-1(z) = int_0^z dt / (1 - t^3)^(2/3), through F with k = sin 75 degrees.
  const Moduli m(std::sin(75 * M_PI / 180), std::sin(15 * M_PI / 180));
  for (double z : {0.1, 0.5, 0.9}) {
    auto f = [](double t) { return std::pow(1 - t * t * t, -2.0 / 3); };
    const double ref = gauss_kronrod<double, 61>::integrate(f, 0.0, z, 6, 1e-14);
    const Complex got = InverseDixonEllipticSM(Complex(z, 0), m);
    EXPECT_NEAR(got.re, ref, 1e-13) << z;
    EXPECT_NEAR(got.im, 0.0, 1e-13) << z;
  }
  const Complex origin = InverseDixonEllipticSM(Complex(0, 0), m);
  EXPECT_EQ(origin.re, 0.0);
  EXPECT_EQ(origin.im, 0.0);
}

}  // namespace

// The result carries the integral's own sign, which differs from the sign of x
// when a or b is negative. References: mpmath quadrature of the defining integral
// (python3 tools/special_function_references.py).
TEST(BulirschIntegrals, SignFollowsTheIntegral) {
  struct Case {
    double x, kc, a, b, want;
  };
  const Case cases[] = {
      {0.5, 0.5, -1, 2, -0.3762657281391866},
      {-0.5, 0.5, -1, 2, 0.3762657281391866},
      {3, 0.4, -2, 0.5, -1.4350118755619814},
  };
  for (const Case& c : cases)
    EXPECT_LT(Rel(BulirschElliptic(c.x, c.kc, c.a, c.b), c.want), 1e-14) << c.x << " " << c.a << " " << c.b;
}

namespace {
// Bits of a double, so that the comparisons see signs of zero and NaNs.
uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }
}  // namespace

// The integral of one complement takes BulirschElliptic's steps: the same bits for every
// argument, one at a time and two at once, on the modular paths and the fallbacks.
TEST(BulirschIntegrals, OneComplementIntegralKeepsBulirschsBits) {
  std::vector<double> xs = {0.0, 5e-324, 1e-300, 1e-8, 0.5, 1, 2, 1e8, 1e300, std::numeric_limits<double>::max(),
                            kInf, std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0)};
  for (double t = -20; t <= 20; t += 0.0073) xs.push_back(std::pow(10.0, t));
  const size_t positive = xs.size();
  for (size_t i = 0; i < positive; ++i) xs.push_back(-xs[i]);
  xs.push_back(kNan);
  // The square maps' complement 1/sqrt 2 as the nearest double and as their rectified moduli give it.
  Moduli square(0.7071067811865476, 0.7071067811865476);
  square.Rectify();
  const double complements[] = {0.7071067811865476, square.kp, 0.1, 0.9999999, 1e-8, 1e-300, -0.5, std::sin(0.3),
                                0, 1, -1, kNan, kInf};
  for (double kc : complements) {
    const FirstKindOfOneComplement first(kc);
    for (size_t i = 0; i < xs.size(); ++i) {
      const double x = xs[i], other = xs[(i * 7 + 3) % xs.size()], expected = BulirschElliptic(x, kc, 1, 1);
      ASSERT_EQ(Bits(first(x)), Bits(expected)) << kc << " " << x;
      double f0, f1;
      first.Two(x, other, &f0, &f1);
      ASSERT_EQ(Bits(f0), Bits(expected)) << kc << " " << x << " " << other;
      ASSERT_EQ(Bits(f1), Bits(BulirschElliptic(other, kc, 1, 1))) << kc << " " << x << " " << other;
    }
  }
  // Two complements side by side, whose Landen steps end apart.
  for (double kc0 : complements)
    for (double kc1 : complements) {
      const FirstKindOfOneComplement first0(kc0), first1(kc1);
      for (size_t i = 0; i < xs.size(); i += 3) {
        const double x0 = xs[i], x1 = xs[(i * 11 + 1) % xs.size()];
        double f0, f1;
        FirstKindOfOneComplement::Pair(first0, x0, first1, x1, &f0, &f1);
        ASSERT_EQ(Bits(f0), Bits(BulirschElliptic(x0, kc0, 1, 1))) << kc0 << " " << kc1 << " " << x0 << " " << x1;
        ASSERT_EQ(Bits(f1), Bits(BulirschElliptic(x1, kc1, 1, 1))) << kc0 << " " << kc1 << " " << x0 << " " << x1;
      }
    }
}

namespace {

// The complex square root as it stood out of line: the oracle of the inline one.
Complex FormerSqrt(const Complex& z) {
  const double x = z.re, y = z.im;
  const double r = std::sqrt(x * x + y * y);
  const double e = y * y / (x * x);
  double re, im;
  if (r + x < 0.001 * r)
    re = 0.5 * (std::fabs(y) / std::sqrt(-x)) * std::sqrt(1.0 - e * (0.25 + e * (-0.125 + e * 0.078125)));
  else
    re = std::sqrt((r + x) / 2.0);
  if (r - x < 0.001 * r)
    im = 0.5 * (std::fabs(y) / std::sqrt(x)) * std::sqrt(1.0 + e * (-0.25 + e * (0.125 + e * -0.078125)));
  else
    im = std::sqrt((r - x) / 2.0);
  return Complex(re, std::copysign(im, y));
}

}  // namespace

TEST(ComplexIntegrals, InlineSquareRootKeepsTheFormerBits) {
  std::vector<double> parts = {0.0, -0.0, 5e-324, 1e-300, 1e-160, 1e-8, 0.5, 1, 2, 1e8, 1e160, 1e300,
                               std::numeric_limits<double>::max(), kInf, kNan};
  for (double t = -12; t <= 12; t += 0.0137) parts.push_back(std::pow(10.0, t));
  const size_t positive = parts.size();
  for (size_t i = 0; i < positive; ++i) parts.push_back(-parts[i]);
  for (double x : parts)
    for (double y : parts) {
      const Complex z(x, y), want = FormerSqrt(z), got = Sqrt(z);
      ASSERT_EQ(Bits(got.re), Bits(want.re)) << x << " " << y;
      ASSERT_EQ(Bits(got.im), Bits(want.im)) << x << " " << y;
    }
  // Beside the real axis, where the parts' ratio enters.
  for (double x = -3; x <= 3; x += 0.25)
    for (double y = 1e-12; y < 0.1; y *= 1.7) {
      const Complex z(x, y), want = FormerSqrt(z), got = Sqrt(z);
      ASSERT_EQ(Bits(got.re), Bits(want.re)) << x << " " << y;
      ASSERT_EQ(Bits(got.im), Bits(want.im)) << x << " " << y;
    }
}

// Where the former check passed the steps' answer, the inverse returns those very bits; where it
// failed, the inverse does not return that answer either.
TEST(InverseIntegrals, LastResidualPassesWhatTheCheckPassed) {
  struct Case {
    double k;
    unsigned kind;
    double reEnd, imEnd, reStep, imStep;
  };
  const double e = 0.0818191908426215;  // WGS 84, as the exact transverse Mercator inverts it
  const Moduli wgs84 = FromK(e);
  const double E = BulirschCElliptic(wgs84.kp, 1, 1, wgs84.kp * wgs84.kp);
  const Case cases[] = {{e, 2, E, 5, 0.01, 0.01},     {0.6, 2, 1.3, 2, 0.02, 0.02}, {0.99, 2, 1.0, 1.5, 0.02, 0.02},
                        {e, 1, 1.57, 3, 0.02, 0.02}, {0.6, 1, 1.75, 1.9, 0.02, 0.02}};
  int passed = 0, failed = 0;
  for (const Case& c : cases) {
    const Moduli m = FromK(c.k);
    std::vector<double> res = {0, 1e-300, c.reEnd, std::nextafter(c.reEnd, 0.0)}, ims = {0, 1e-300};
    for (double x = c.reStep; x < c.reEnd; x += c.reStep) res.push_back(x);
    for (double y = c.imStep; y < c.imEnd; y += c.imStep) ims.push_back(y);
    const double K = BulirschCElliptic(m.kp, 1, 1, 1);
    for (double x : res)
      for (double y : ims) {
        const Complex target(x, y);
        // The first kind's own paths on the imaginary axis and beside Re f = K.
        if (c.kind == 1 && (x == 0 || (K - x < 1e-3 && K - x < y))) continue;
        const auto [was, checked] = former::Newton(target, m, c.kind);
        const Complex now = c.kind == 1 ? InverseLegendreF(target, m) : InverseLegendreE(target, m);
        if (checked) {
          ++passed;
          ASSERT_EQ(Bits(now.re), Bits(was.re)) << c.k << " " << c.kind << " " << x << " " << y;
          ASSERT_EQ(Bits(now.im), Bits(was.im)) << c.k << " " << c.kind << " " << x << " " << y;
        } else {
          ++failed;
          EXPECT_FALSE(Bits(now.re) == Bits(was.re) && Bits(now.im) == Bits(was.im))
              << c.k << " " << c.kind << " " << x << " " << y;
        }
      }
  }
  EXPECT_GT(passed, 100000);
  EXPECT_GT(failed, 0);  // the grid reaches targets the steps miss
}
