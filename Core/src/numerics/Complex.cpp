// Complex elementary functions, computed through the system's real functions
// with care for cancellation near the points where the naive formulas lose accuracy.
#include "Complex.h"

#include "JacobiBessel.h"
#include "TestStuff.h"
#include "Transcendental.h"
#include "VrmBase.h"

namespace {

// Declared ahead so that the registration object can take its address; the definition stands near
// the end, in the same unnamed namespace.
void testJacobiPolynomial();

const double sqrt2 = std::sqrt(2.0);
const double sqrt3 = std::sqrt(3.0);
const TestCollector::Registrar sJacobiRegistration("testJacobiPolynomial", &testJacobiPolynomial);

inline bool IsNan(double x) { return x != x; }

// cosh y and sinh y without cancellation for small y
void CoshSinh(double y, double* ch, double* sh) {
  if (std::fabs(y) < 0.1) {
    // With a = e^y - 1 and b = e^-y - 1, the ones never enter the difference: y = 0.01 gives about
    // 0.01005 and -0.00995, hence sinh y of about 0.01 at full precision.
    const double a = vrm::ExpXMinus1(y), b = vrm::ExpXMinus1(-y);
    *ch = (a + b + 2.0) / 2.0;
    *sh = (a - b) / 2.0;
  } else {
    // From 0.1 upwards e and 1/e differ clearly, so one exponential and its reciprocal are enough.
    const double e = vrm::Exp(y);
    *ch = (e + 1.0 / e) / 2.0;
    *sh = (e - 1.0 / e) / 2.0;
  }
}

}  // namespace

void SinCos(const Complex& z, Complex* sine, Complex* cosine) {
  // Both parts are copied before anything is written, so sine or cosine may point to z itself.
  const double x = z.re, y = z.im;
  // A real argument needs no hyperbolic functions; y is passed on as the imaginary part.
  if (y == 0) {
    *sine = Complex(vrm::Sin(x), y);
    *cosine = Complex(vrm::Cos(x), y);
    return;
  }
  double s, c, ch, sh;
  vrm::SinCos(x, &s, &c);
  CoshSinh(y, &ch, &sh);
  *sine = Complex(s * ch, c * sh);
  *cosine = Complex(c * ch, -(s * sh));
}

Complex Sin(const Complex& z) {
  if (z.im == 0) return Complex(vrm::Sin(z.re), z.im);
  Complex s, c;
  SinCos(z, &s, &c);
  return s;
}

Complex Cos(const Complex& z) {
  if (z.im == 0) return Complex(vrm::Cos(z.re), z.im);
  Complex s, c;
  SinCos(z, &s, &c);
  return c;
}

Complex Tan(const Complex& z) {
  if (z.im == 0) return Complex(vrm::Tan(z.re), z.im);
  Complex s, c;
  SinCos(z, &s, &c);
  return s / c;
}

// Principal branch, with the angle from Atan2: -1 gives 0.5 ln 1 = 0 and an imaginary part of pi,
// or -pi when the zero imaginary part is negative.
Complex Ln(const Complex& z) {
  const double x = z.re, y = z.im;
  if (y == 0 && x >= 0) return Complex(vrm::Ln(x), 0.0);
  return Complex(0.5 * vrm::Ln(x * x + y * y), vrm::Atan2(y, x));
}

Complex Exp(const Complex& z) {
  const double e = vrm::Exp(z.re);
  if (z.im == 0) return Complex(e, z.im);
  double s, c;
  vrm::SinCosInline(z.im, &s, &c);
  return Complex(e * c, e * s);
}

Complex Atan(const Complex& z) {
  const double x = z.re, y = z.im;
  if (y == 0) return Complex(vrm::Atan(x), 0.0);
  const double oneMinusY2 = 1.0 - y * y;
  // At y = 1 or -1 the right side is 0, so the test fails and the general formula takes over.
  if (std::fabs(x) < 1e-6 * std::fabs(oneMinusY2)) {
    // Near the imaginary axis
    const double s = 1.0 / oneMinusY2;
    // Expansion in x around the point iy, with u as the first-order real part. Beyond 1 the real
    // part starts from a quarter turn with the sign of x: x = +0, y = 2 gives pi/2 and atanh(0.5),
    // about 0.549.
    const double u = x * s, v = y * s;
    double base, A;
    if (std::fabs(y) < 1.0) {
      base = 0.0;
      A = vrm::Atanh(y);
    } else {
      base = std::copysign(vrm::piHalf, x);
      A = vrm::Atanh(1.0 / y);
    }
    double re = u + base - (x * x * u / 3.0) * (4.0 * v * v + s);
    // Rounding must not carry the real part past the principal range.
    if (re > vrm::piHalf) re = vrm::piHalf;
    if (re < -vrm::piHalf) re = -vrm::piHalf;
    return Complex(re, A - y * u * u);
  }
  const double r = x * x + y * y;
  // r = 1 would divide by zero, so its limit is used. Outside the unit circle the halved
  // arctangent lies on the wrong branch and is moved by pi/2 below: 2 + i has r = 5 and Atan(-1) /
  // 2 = -pi/8, which becomes 3 pi/8.
  double re = r == 1.0 ? std::copysign(vrm::piFourth, x) : 0.5 * vrm::Atan(2.0 * x / (1.0 - r));
  const double im = (vrm::Ln1PlusX(r + 2.0 * y) - vrm::Ln1PlusX(r - 2.0 * y)) / 4.0;
  if (r > 1.0) {
    if (re > 0)
      re -= vrm::piHalf;
    else
      re += vrm::piHalf;
  }
  return Complex(re, im);
}

Complex Acos(const Complex& z) {
  const double x = z.re, y = z.im;
  // Farther than 0.01 from 1 this evaluates -i ln(z + i sqrt(1 - z^2)), with the square written
  // out in real and imaginary parts.
  if (AbsSq(z - 1.0) > 1e-4) {
    const Complex w = Sqrt(Complex((1.0 - x * x) + y * y, -2.0 * x * y));
    const Complex l = Ln(z + Complex(-w.im, w.re));
    return Complex(l.im, -l.re);
  }
  // Close to 1 the result is sqrt(2t) times a power series in t = 1 - z, evaluated by Horner's
  // rule. As |t| is at most 0.01, the terms left out start at t^6, a factor of 1e-12 at most.
  const Complex t = 1.0 - z;
  Complex p(0.0006991299715909091, 0.0);
  p = p * t + 0.0018988715277777778;
  p = p * t + 0.005580357142857143;
  p = p * t + 0.01875;
  p = p * t + 0.08333333333333333;
  p = p * t + 1.0;
  // On the principal branch the imaginary part has the opposite sign of y, also for a
  // zero y, whose sign the complex products lose.
  const Complex a = Sqrt(2.0 * t) * p;
  return Complex(a.re, std::copysign(a.im, -y));
}

Complex Ln1PlusX(const Complex& z) {
  if (IsNan(z)) return Complex(vrm::Nan, vrm::Nan);
  // For small z, adding 1 would discard its low digits, so the alternating series z - z^2/2 +
  // z^3/3 is summed until a term no longer changes the sum. NaN had to leave earlier, because it
  // never compares equal and would use up all rounds.
  if (AbsSq(z) > 1e-5) return Ln(1.0 + z);
  Complex power = z, sum = z;
  for (int k = 2; k < 200; ++k) {
    power *= z;
    const Complex next = (k & 1) ? sum + power / double(k) : sum - power / double(k);
    if (next == sum) break;
    sum = next;
  }
  return sum;
}

Complex Ln1PlusX1MinusX(const Complex& z) {
  // The sum is NaN as soon as one part is, so a single test covers both.
  if (IsNan(z.re + z.im)) return Complex(vrm::Nan, vrm::Nan);
  if (AbsSq(z) > 0.0025) return Ln((1.0 + z) / (1.0 - z));
  const Complex z2 = z * z;
  // Only odd powers occur: ln((1 + z) / (1 - z)) = 2 (z + z^3/3 + z^5/5 + ...).
  Complex power = z, sum = z;
  for (int k = 1; k < 200; ++k) {
    power *= z2;
    const Complex next = sum + power / double(2 * k + 1);
    if (next == sum) break;
    sum = next;
  }
  return 2.0 * sum;
}

// Computes e^z - 1. Up to |z| = 0.05 the series z + z^2/2! + ... avoids subtracting 1 from a value
// close to 1.
Complex XPowK(const Complex& z) {
  if (IsNan(z.re + z.im)) return Complex(vrm::Nan, vrm::Nan);
  if (AbsSq(z) > 0.0025) {
    const double e = vrm::Exp(z.re);
    if (z.im == 0) return Complex(e - 1.0, z.im);
    double s, c;
    vrm::SinCos(z.im, &s, &c);
    return Complex(e * c - 1.0, e * s);
  }
  Complex term = z, sum = z;
  for (int k = 2; k < 200; ++k) {
    term = term * z / double(k);
    const Complex next = sum + term;
    if (next == sum) break;
    sum = next;
  }
  return sum;
}

// Computes (1 + z)^p - 1, by the logarithm for |z| above 0.025 and by the binomial series below.
Complex Binomial(const Complex& z, double p) {
  if (IsNan(z.re + z.im + p)) return Complex(vrm::Nan, vrm::Nan);
  if (AbsSq(z) > 0.000625) {
    const Complex l = Ln(1.0 + z);
    return Exp(p * l) - 1.0;
  }
  double coefficient = p;
  Complex power = z, sum = p * z;
  for (int k = 1; k < 2000; ++k) {
    // For a whole p >= 0 the coefficient reaches zero and ends the loop: p = 2 gives 2z + z^2,
    // then the factor p - k is 0.
    coefficient = coefficient * (p - k) / (k + 1);
    power *= z;
    const Complex next = sum + coefficient * power;
    if (next == sum) break;
    sum = next;
  }
  return sum;
}

namespace {

// Relative errors of P_n^(1.3, 0.4) at points with known values. The first
// bound allows for the terminating series, whose terms reach 5.7 times its sum
// (6e-16 of rounding, on top of 3.3e-16 from the double inputs and 1e-16 from
// the literal), the last for the three-term recurrence from degree 12 up to
// 121 (about 1.9e-13 in any order of its operations).
void testJacobiPolynomial() {
  struct Case {
    unsigned n;
    Complex z, expected;
    double modulus, bound;
  };
  const Case cases[] = {
      {3, Complex(0.7, 0), Complex(1.0553058125, 0), 1.0553058125, 2.0e-15},
      {3, Complex(7, 0), Complex(2189.024, 0), 2189.024, 1.0e-15},
      {11, Complex(-1.2, 0.3), Complex(897.8007262273518, -1226.2777228547727), 1519.8036707365354, 1.0e-15},
      {21, Complex(-1.2, 0.3), Complex(-7647.843091891524, 1963168.4213701845), 1963183.318024341, 5.0e-14},
      {121, Complex(-1.2, 0.3), Complex(-6.638062551977653e36, 1.8918212090153148e38), 1.892985439543729e38, 5.0e-14},
      {121, Complex(0.999, 0), Complex(-44.96765664509177, 0), 44.96765664509177, 3.0e-13},
  };
  for (const Case& c : cases) {
    // modulus holds the absolute value of expected, which makes the error relative. A NaN result
    // fails as well, since it compares false.
    const double relativeError = Abs(c.expected - JacobiPolynomial(c.n, 1.3, 0.4, c.z)) / c.modulus;
    TEST_EXPECT(relativeError < c.bound);
  }
}

}  // namespace

void testAcos() {
  // This point is 0.005 from 1 and exercises the series in Acos; the next one takes the logarithm
  // branch. The squared bound means an absolute error below 1e-15.
  const Complex a = Acos(Complex(1, 0.005)) - Complex(0.07068118223988257, -0.07074010770633404);
  TEST_EXPECT(AbsSq(a) < 1.0e-30);
  const Complex b = Acos(Complex(-0.2, 0.7)) - Complex(1.734643354299508, -0.6604337843703922);
  TEST_EXPECT(AbsSq(b) < 1.0e-30);
}
