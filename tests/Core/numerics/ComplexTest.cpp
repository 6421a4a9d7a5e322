/*
 * Compares the complex functions with known values, with the C library and with long double
 * versions. Most points are chosen where a simple formula fails: at zeros and poles, beside branch
 * cuts, and where nearly equal numbers are subtracted. ErrSq measures an absolute error and RelErr
 * a relative one. Where a sign of zero matters it is tested with signbit, since -0 == 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "Complex.h"
#include "VrmBase.h"

namespace {

typedef std::complex<long double> LC;

// This is the square of the error, so a limit of 1e-30 means a distance of 1e-15.
double ErrSq(const Complex& a, const Complex& b) { return AbsSq(a - b); }
double RelErr(const Complex& got, const LC& ref) {
  // ref must not be zero. The quotient would be infinite or NaN, and either fails a check with
  // EXPECT_LT.
  return double(std::abs(LC(got.re, got.im) - ref) / std::abs(ref));
}

}  // namespace

TEST(Complex, DefaultIsNanAndDivisionByZero) {
  Complex z;
  EXPECT_TRUE(std::isnan(z.re) && std::isnan(z.im));
  const Complex zero(0, 0);
  // Division by zero works part by part: a nonzero part becomes infinity with its own sign. A zero
  // part stays 0 if the other is nonzero, but 0 / 0 gives an infinite real part and not NaN.
  const Complex q1 = Complex(2, -3) / zero;
  EXPECT_EQ(q1.re, vrm::Infinity);
  EXPECT_EQ(q1.im, -vrm::Infinity);
  const Complex q2 = Complex(-1, 0) / zero;
  EXPECT_EQ(q2.re, -vrm::Infinity);
  EXPECT_EQ(q2.im, 0.0);
  const Complex q3 = Complex(0, 0) / zero;
  EXPECT_EQ(q3.re, vrm::Infinity);
  // (1 + 2i)(3 + 4i) / 25 = (-5 + 10i) / 25 = -0.2 + 0.4i.
  const Complex q = Complex(1, 2) / Complex(3, -4);
  EXPECT_NEAR(q.re, -0.2, 1e-16);
  EXPECT_NEAR(q.im, 0.4, 1e-16);
}

TEST(Complex, GivenValues) {
  EXPECT_LT(ErrSq(Acos(Complex(1, 0.005)), Complex(0.07068118223988257, -0.07074010770633404)), 1e-30);
  EXPECT_LT(ErrSq(Acos(Complex(-0.2, 0.7)), Complex(1.734643354299508, -0.6604337843703922)), 1e-30);
  EXPECT_NO_THROW(testAcos());

  const Complex s1 = Sqrt(Complex(-4, 0));
  EXPECT_EQ(s1.re, 0.0);
  EXPECT_EQ(s1.im, 2.0);
  // On the negative axis the sign of the zero imaginary part tells which side of the cut is meant,
  // so -0.0 must give -2i where 0 gave 2i.
  const Complex s2 = Sqrt(Complex(-4, -0.0));
  EXPECT_EQ(s2.re, 0.0);
  EXPECT_EQ(s2.im, -2.0);
  EXPECT_TRUE(std::signbit(s2.im));
  const Complex s3 = Sqrt(Complex(-1e10, 1e-3));
  // The real part is y / (2 * sqrt(|x|)) = 1e-3 / 2e5 = 5e-9. Taken from |z| + x it would be lost,
  // as |z| rounds to 1e10.
  EXPECT_NEAR(s3.re / 5e-9, 1.0, 4e-16);
  EXPECT_NEAR(s3.im, 1e5, 1e-10);
  // A tiny y keeps its digits in the series part (y^2 underflows).
  EXPECT_NEAR(Sqrt(Complex(2e-12, -2e-300)).im / -7.0710678118654752e-295, 1.0, 4e-16);
  // The expected value is 2e-300 / (2 * sqrt(2e-12)). Dividing by it turns the check into a
  // relative one; any absolute tolerance would accept 0 here.
  EXPECT_NEAR(Sqrt(Complex(-2e-12, 2e-300)).re / 7.0710678118654752e-295, 1.0, 4e-16);

  const Complex a1 = Atan(Complex(0, 2));
  EXPECT_EQ(a1.re, vrm::piHalf);
  EXPECT_NEAR(a1.im, 0.5493061443340549, 1e-16);
  EXPECT_NEAR(Atan(Complex(1, 1)).re, 1.0172219678978514, 2e-16);

  const Complex t = Tan(Complex(vrm::piHalf, 0));
  // The double nearest pi/2 is treated as the pole itself, although it is not exactly pi/2.
  EXPECT_EQ(t.re, vrm::Infinity);
  EXPECT_EQ(t.im, 0.0);

  const Complex l1 = Ln(Complex(-1, 0));
  EXPECT_EQ(l1.re, 0.0);
  EXPECT_EQ(l1.im, vrm::pi);
  const Complex l0 = Ln(Complex(0, 0));
  EXPECT_EQ(l0.re, -vrm::Infinity);
  EXPECT_EQ(l0.im, 0.0);
  EXPECT_EQ(Ln1PlusX1MinusX(Complex(1, 0)).re, vrm::Infinity);

  for (double p : {0.5, -0.5}) {
    const Complex z(0, 0.01);
    // Binomial(z, p) stands for (1 + z)^p - 1. The direct form loses digits in the subtraction, so
    // the limit is absolute.
    const Complex direct = Exp(p * Ln(1.0 + z)) - 1.0;
    EXPECT_LT(Abs(Binomial(z, p) - direct), 2e-16) << p;
  }
}

// libstdc++ takes the complex arccosine of doubles from the C library's cacos.
std::complex<double> CAcos(double x, double y) { return std::acos(std::complex<double>(x, y)); }

TEST(Complex, AcosAgreesWithTheCLibrary) {
  for (const Complex& z : {Complex(1, 0.005), Complex(-0.2, 0.7)}) {
    const std::complex<double> c = CAcos(z.re, z.im);
    EXPECT_LT(ErrSq(Acos(z), Complex(c.real(), c.imag())), 1e-30) << z.re << " " << z.im;
  }
  // Beside the branch point 1, on and next to the cut: the principal branch's signs.
  for (double x : {1 - 1e-12, 1 + 1e-12})
    for (double y : {0.0, -0.0, 1e-300, -1e-300}) {
      const Complex a = Acos(Complex(x, y));
      const std::complex<double> c = CAcos(x, y);
      // For real parts below 1 the limit is an absolute 1e-15.
      EXPECT_NEAR(a.re, c.real(), 1e-15 * std::max(1.0, std::fabs(c.real()))) << x << " " << y;
      // Imaginary parts may be as small as 1e-300 or zero, so the limit shrinks with them. At zero
      // it is 1e-315, which in effect demands equality.
      EXPECT_NEAR(a.im, c.imag(), 1e-15 * std::max(1e-300, std::fabs(c.imag()))) << x << " " << y;
      // On the cut the imaginary part can be a zero whose sign still carries the side, which
      // EXPECT_NEAR cannot see.
      EXPECT_EQ(std::signbit(a.im), std::signbit(c.imag())) << x << " " << y;
      EXPECT_FALSE(std::signbit(a.re)) << x << " " << y;
    }
}

TEST(Complex, FunctionsAgainstLongDouble) {
  // Points across the plane and near the places where naive formulas cancel.
  const Complex points[] = {{0.3, 0.4},   {-2.5, 1.2}, {1e-3, -2e-3}, {4.0, -0.05}, {-0.7, -3.0},
                            {0.999, 1e-4}, {-1.2, 0.3}, {0.02, 0.03},  {1.5, 0.0},   {0.0, -0.8}};
  for (const Complex& z : points) {
    const LC lz(z.re, z.im);
    EXPECT_LT(RelErr(Sin(z), std::sin(lz)), 3e-15) << z.re << " " << z.im;
    EXPECT_LT(RelErr(Cos(z), std::cos(lz)), 3e-15) << z.re << " " << z.im;
    EXPECT_LT(RelErr(Tan(z), std::tan(lz)), 4e-15) << z.re << " " << z.im;
    EXPECT_LT(RelErr(Exp(z), std::exp(lz)), 1e-15) << z.re << " " << z.im;
    // ln|z| from x^2 + y^2 loses relative accuracy near |z| = 1
    EXPECT_LT(RelErr(Ln(z), std::log(lz)), 1e-13) << z.re << " " << z.im;
    EXPECT_LT(RelErr(Sqrt(z), std::sqrt(lz)), 1e-15) << z.re << " " << z.im;
    EXPECT_LT(RelErr(Atan(z), std::atan(lz)), 4e-15) << z.re << " " << z.im;
    EXPECT_LT(RelErr(Acos(z), std::acos(lz)), 4e-15) << z.re << " " << z.im;
    EXPECT_LT(RelErr(Ln1PlusX(z), std::log(1.0L + lz)), 1e-14) << z.re << " " << z.im;
    if (!(z.im == 0 && std::fabs(z.re) > 1)) {  // on the cut either side may be taken
      EXPECT_LT(RelErr(Ln1PlusX1MinusX(z), std::log((1.0L + lz) / (1.0L - lz))), 1e-14) << z.re << " " << z.im;
    }
    // XPowK is measured against exp(z) - 1.
    EXPECT_LT(RelErr(XPowK(z), std::exp(lz) - 1.0L), 1e-14) << z.re << " " << z.im;
    EXPECT_LT(RelErr(Binomial(z, 0.3), std::pow(1.0L + lz, 0.3L) - 1.0L), 1e-14) << z.re << " " << z.im;
  }
}

TEST(Complex, SmallArgumentSeries) {
  const Complex z(1e-4, -2e-4);
  const LC lz(z.re, z.im);
  // Reference series in long double avoid the cancellation of log(1 + z).
  LC ln1p = 0, power = 1;
  // With |z| about 2.2e-4 the first term left out is some 1e-34 of the sum, far below the
  // precision of long double.
  for (int k = 1; k < 10; ++k) {
    power *= lz;
    ln1p += (k % 2 ? 1.0L : -1.0L) * power / (long double)k;
  }
  EXPECT_LT(RelErr(Ln1PlusX(z), ln1p), 2e-16) << z.re << " " << z.im;
  LC em1 = 0, term = 1;
  for (int k = 1; k < 10; ++k) {
    // Builds z^k / k! from the term before, without a separate factorial.
    term *= lz / (long double)k;
    em1 += term;
  }
  EXPECT_LT(RelErr(XPowK(z), em1), 2e-16) << z.re << " " << z.im;
  EXPECT_TRUE(std::isnan(Ln1PlusX(Complex(vrm::Nan, 0)).im));
  // A NaN exponent must show in the result even for z = 0, where every other exponent gives 0.
  EXPECT_TRUE(std::isnan(Binomial(Complex(0, 0), vrm::Nan).re));
}
