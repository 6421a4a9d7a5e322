#pragma once
// The complex number of the whole system and the complex elementary functions.
#include <emmintrin.h>

#include <cmath>

struct Complex {
  double re;
  double im;

  // NaN in both parts until given a value.
  constexpr Complex() : re(__builtin_nan("")), im(__builtin_nan("")) {}
  constexpr Complex(double real, double imaginary) : re(real), im(imaginary) {}
  constexpr explicit Complex(double real) : re(real), im(0.0) {}

  Complex& operator+=(const Complex& z) {
    re += z.re;
    im += z.im;
    return *this;
  }
  Complex& operator-=(const Complex& z) {
    re -= z.re;
    im -= z.im;
    return *this;
  }
  Complex& operator*=(const Complex& z) {
    const double r = re * z.re - im * z.im;
    im = re * z.im + im * z.re;
    re = r;
    return *this;
  }
  Complex& operator*=(double d) {
    re *= d;
    im *= d;
    return *this;
  }
};

inline double AbsSq(const Complex& z) { return z.re * z.re + z.im * z.im; }
inline double Abs(const Complex& z) { return std::sqrt(AbsSq(z)); }
inline Complex Conj(const Complex& z) { return Complex(z.re, -z.im); }
inline bool IsNan(const Complex& z) { return std::isnan(z.re) || std::isnan(z.im); }

inline bool operator==(const Complex& a, const Complex& b) { return a.re == b.re && a.im == b.im; }
inline bool operator!=(const Complex& a, const Complex& b) { return !(a == b); }

inline Complex operator+(const Complex& a, const Complex& b) { return Complex(a.re + b.re, a.im + b.im); }
inline Complex operator+(const Complex& a, double d) { return Complex(a.re + d, a.im); }
inline Complex operator+(double d, const Complex& a) { return Complex(d + a.re, a.im); }
inline Complex operator-(const Complex& a, const Complex& b) { return Complex(a.re - b.re, a.im - b.im); }
inline Complex operator-(const Complex& a, double d) { return Complex(a.re - d, a.im); }
inline Complex operator-(double d, const Complex& a) { return Complex(d - a.re, -a.im); }
inline Complex operator-(const Complex& a) { return Complex(-a.re, -a.im); }
inline Complex operator*(const Complex& a, const Complex& b) {
  return Complex(a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re);
}
inline Complex operator*(const Complex& a, double d) { return Complex(a.re * d, a.im * d); }
inline Complex operator*(double d, const Complex& a) { return Complex(d * a.re, d * a.im); }
inline Complex operator/(const Complex& a, double d) { return Complex(a.re / d, a.im / d); }

// w/z = w conj(z)/|z|^2. Division by zero gives an infinite real part with the
// sign of w's real part, and an infinite imaginary part with the sign of w's
// imaginary part when that is non-zero, else 0.
inline Complex operator/(const Complex& w, const Complex& z) {
  const double d = AbsSq(z);
  if (d == 0) {
    const double inf = __builtin_inf();
    return Complex(std::copysign(inf, w.re), w.im == 0 ? 0.0 : std::copysign(inf, w.im));
  }
  return Complex((w.re * z.re + w.im * z.im) / d, (w.im * z.re - w.re * z.im) / d);
}
inline Complex operator/(double d, const Complex& z) { return Complex(d, 0.0) / z; }
inline Complex& operator/=(Complex& w, const Complex& z) { return w = w / z; }

Complex Sin(const Complex& z);
Complex Cos(const Complex& z);
void SinCos(const Complex& z, Complex* sine, Complex* cosine);
Complex Tan(const Complex& z);
Complex Atan(const Complex& z);   // real part in [-pi/2, pi/2]
Complex Acos(const Complex& z);   // real part in [0, pi]
Complex Ln(const Complex& z);     // imaginary part in (-pi, pi]
inline Complex Sqrt(const Complex& z);  // real part >= 0
Complex Exp(const Complex& z);
Complex Binomial(const Complex& z, double p);  // (1 + z)^p - 1
Complex Ln1PlusX(const Complex& z);            // ln(1 + z)
Complex Ln1PlusX1MinusX(const Complex& z);     // ln((1 + z)/(1 - z))
Complex XPowK(const Complex& z);               // e^z - 1

// Checks Acos at two points off the real axis. Not registered: `varmolt dev testAcos` runs it.
void testAcos();

// The principal square root with both parts free of cancellation, inline for the integrals'
// inner loops: the two roots of the parts side by side in one SSE2 square root; where a part
// would cancel, its series in the ratio of the parts' squares, taken in that order so that a
// tiny y does not vanish in y^2.
inline Complex Sqrt(const Complex& z) {
  const double x = z.re, y = z.im;
  const double r = _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x * x + y * y)));
  const bool reCancels = r + x < 0.001 * r, imCancels = r - x < 0.001 * r;
  if (!reCancels && !imCancels) {
    const __m128d roots = _mm_sqrt_pd(_mm_set_pd((r - x) / 2.0, (r + x) / 2.0));
    return Complex(_mm_cvtsd_f64(roots), std::copysign(_mm_cvtsd_f64(_mm_unpackhi_pd(roots, roots)), y));
  }
  double re, im;
  if (reCancels) {
    const double e = y * y / (x * x);
    re = 0.5 * (std::fabs(y) / std::sqrt(-x)) * std::sqrt(1.0 - e * (0.25 + e * (-0.125 + e * 0.078125)));
  } else {
    re = std::sqrt((r + x) / 2.0);
  }
  if (imCancels) {
    const double e = y * y / (x * x);
    im = 0.5 * (std::fabs(y) / std::sqrt(x)) * std::sqrt(1.0 + e * (-0.25 + e * (0.125 + e * -0.078125)));
  } else {
    im = std::sqrt((r - x) / 2.0);
  }
  return Complex(re, std::copysign(im, y));
}
