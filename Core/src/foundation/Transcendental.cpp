// Elementary functions with their own kernels, equation solvers and the gamma family.
#include "Transcendental.h"

#include <emmintrin.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "TestStuff.h"

namespace vrm {

namespace {

inline double Value(Radians a) { return a.Value(); }
inline double Value(Degrees a) { return a.Value(); }

constexpr const double (&kSinCos)[2][9] = trigkernel::kTaylor;
using trigkernel::kAtan;

// c[0] + t (c[1] + t (c[2] + ...)), by Horner's rule from the highest coefficient.
template <std::size_t N>
inline double Horner(double t, const double (&c)[N]) {
  double p = c[N - 1];
  for (std::size_t k = N - 1; k-- > 0;) p = p * t + c[k];
  return p;
}

// Branch-free choices on the low lanes of SSE2 registers (the x86-64 baseline):
// the kernels' conditions follow the argument and mispredict as branches.
using Mask = __m128d;
// x in the low lane; the high lane is left as it is (no instruction to clear it).
inline __m128d Lane(double x) {
  __m128d v;
  asm("" : "=x"(v) : "0"(x));
  return v;
}
inline Mask Greater(double a, double b) { return _mm_cmplt_sd(Lane(b), Lane(a)); }
inline Mask Less(double a, double b) { return _mm_cmplt_sd(Lane(a), Lane(b)); }
inline Mask LessEq(double a, double b) { return _mm_cmple_sd(Lane(a), Lane(b)); }
inline Mask Equal(double a, double b) { return _mm_cmpeq_sd(Lane(a), Lane(b)); }
inline Mask Or(Mask a, Mask b) { return _mm_or_pd(a, b); }
inline Mask Xor(Mask a, Mask b) { return _mm_xor_pd(a, b); }
inline Mask None() { return _mm_setzero_pd(); }
inline Mask All() { return _mm_castsi128_pd(_mm_set1_epi32(-1)); }
inline Mask Not(Mask m) { return Xor(m, All()); }
inline int Bit(Mask m) { return _mm_movemask_pd(m) & 1; }

// a where m is set, else b
inline double Select(Mask m, double a, double b) {
  return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(m, Lane(a)), _mm_andnot_pd(m, Lane(b))));
}

// -v where m is set, else v
inline double NegateIf(Mask m, double v) { return _mm_cvtsd_f64(_mm_xor_pd(Lane(v), _mm_and_pd(m, Lane(-0.0)))); }

// sqrtsd, with no test for a negative argument (which would set errno)
inline double Sqrt(double v) { return _mm_cvtsd_f64(_mm_sqrt_sd(Lane(v), Lane(v))); }

// min(v, 1) then max(v, -1), where NaN becomes 1.
inline double Clamp1(double v) {
  return _mm_cvtsd_f64(_mm_max_sd(_mm_min_sd(Lane(v), Lane(1.0)), Lane(-1.0)));
}

// The sine polynomial (where cosine is clear) or the cosine polynomial of t, which is not NaN.
inline double Poly(double t, Mask cosine) {
  const double(&c)[9] = kSinCos[Bit(cosine)];
  const double t2 = t * t;
  double p = c[8];
  for (int k = 7; k >= 0; --k) p = p * t2 + c[k];
  return Clamp1(p * Select(cosine, 1.0, t));
}

inline double SinePoly(double x) { return x != x ? x : Poly(x, None()); }
inline double CosinePoly(double x) { return x != x ? x : Poly(x, All()); }

// The coefficients of both polynomials side by side, sine first.
struct alignas(16) CoefficientPair {
  double sine, cosine;
};
constexpr std::array<CoefficientPair, 9> PairUp() {
  std::array<CoefficientPair, 9> pairs{};
  for (int k = 0; k < 9; ++k) pairs[k] = {kSinCos[0][k], kSinCos[1][k]};
  return pairs;
}
alignas(16) constexpr std::array<CoefficientPair, 9> kPairs = PairUp();

// Both polynomials of t in one pass, the same operations lane by lane: the
// sine's in the low lane, the cosine's in the high lane.
inline __m128d BothPolys(double t) {
  const __m128d t2 = _mm_set1_pd(t * t);
  __m128d p = _mm_load_pd(&kPairs[8].sine);
  for (int k = 7; k >= 0; --k) p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_load_pd(&kPairs[k].sine));
  p = _mm_mul_pd(p, _mm_set_pd(1.0, t));
  return _mm_max_pd(_mm_min_pd(p, _mm_set1_pd(1.0)), _mm_set1_pd(-1.0));
}

// Beyond this the truncation through a 64-bit integer overflows.
constexpr double kReducible = 5.0e19;

// Reduces x (|x| < kReducible) into [-pi/2, pi/2]; folded is set where the
// cosine changes sign.
inline double Reduce(double x, Mask* folded) {
  // Only |x| >= pi is reduced, and there the sign of x tells pi from -pi.
  const double c = std::copysign(pi, x);
  const double u = (x + c) * rTwoPi;
  x = Select(Less(std::fabs(x), pi), x, (u - double(int64_t(u))) * twoPi - c);
  *folded = Or(Greater(x, piHalf), LessEq(x, -piHalf));
  return Select(*folded, std::copysign(pi, x) - x, x);
}

// Beyond pi/4 the kernels work on d = x -+ pi/2 and swap sine and cosine.
struct Octant {
  explicit Octant(double x)
      : high(Greater(std::fabs(x), piFourth)), t(Select(high, x - std::copysign(piHalf, x), x)) {}
  Mask high;
  double t;
};

// Sine and cosine of x in [-pi/2, pi/2].
inline void Kernels(double x, double* s, double* c) {
  const Octant o(x);
  const __m128d both = BothPolys(o.t);
  const double sine = _mm_cvtsd_f64(both), cosine = _mm_cvtsd_f64(_mm_unpackhi_pd(both, both));
  *s = Select(o.high, NegateIf(Less(x, -piFourth), cosine), sine);
  *c = Select(o.high, NegateIf(Greater(x, piFourth), sine), cosine);
}

// arctan u for u in [0, 1]
inline double AtanKernel(double u) {
  // trunc(10 u) stays in the vector unit; the table index leaves it off the chain.
  const __m128i whole = _mm_cvttpd_epi32(_mm_set_sd(10.0 * u));
  const int k = _mm_cvtsi128_si32(whole);
  const double h = _mm_cvtsd_f64(_mm_cvtepi32_pd(whole)) * 0.1;
  const double t = (u - h) / ((h + (u - h)) * h + 1.0);
  return atanTab[k] + t * Horner(t * t, kAtan);
}

// arctan a for a >= 0 (or +Infinity)
inline double AtanOfMagnitude(double a) {
  const Mask outside = Greater(a, 1.0);
  const double r = AtanKernel(Select(outside, 1.0 / a, a));
  return Select(outside, piHalf - r, r);
}

// x is not NaN.
inline double AtanOf(double x) { return NegateIf(Less(x, 0), AtanOfMagnitude(std::fabs(x))); }

inline bool IsNan(double x) { return x != x; }

}  // namespace

const double atanTab[11] = {0.0,
                            0.09966865249116202,
                            0.19739555984988075,
                            0.2914567944778671,
                            0.3805063771123649,
                            0.4636476090008061,
                            0.5404195002705842,
                            0.6107259643892086,
                            0.6747409422235526,
                            0.7328151017865066,
                            0.7853981633974483};

double SineCalc(double t) { return SinePoly(t); }
double CosineCalc(double t) { return CosinePoly(t); }

double Exp2(double x) { return Exp(x * 0.6931471805599453); }
double Log10(double x) { return Ln(x) / 2.302585092994046; }
double Log2(double x) { return Ln(x) * 1.4426950408889634; }

double Ln1PlusX(double x) {
  if (std::fabs(x) > 0.09050773266525769) return Ln(x + 1.0);
  static constexpr double c[7] = {1.0,
                                  0.3333333333333333,
                                  0.2,
                                  0.14285714285714285,
                                  0.1111111111111111,
                                  0.09090909090909091,
                                  0.07692307692307693};
  const double t = x / (2.0 + x);
  return 2.0 * t * Horner(t * t, c);
}

namespace {
// 2(x + x^3/3 + x^5/5 + ...) for small x
double AtanhSeries(double x) {
  const double x2 = x * x;
  double power = x, sum = x;
  for (int k = 1; k < 200; ++k) {
    power *= x2;
    const double next = sum + power / (2 * k + 1);
    if (next == sum) break;
    sum = next;
  }
  return 2.0 * sum;
}
}  // namespace

double Ln1PlusX1MinusX(double x) {
  if (IsNan(x) || x < -1.0) return Nan;
  if (x * x > 0.025) return Ln((1.0 + x) / (1.0 - x));
  return AtanhSeries(x);
}

double ExpXMinus1(double x) {
  if (std::fabs(x) > 1.0) return Exp(x) - 1.0;
  static constexpr double c[19] = {1.0,
                               0.5,
                               0.16666666666666666,
                               0.041666666666666664,
                               0.008333333333333333,
                               0.001388888888888889,
                               0.0001984126984126984,
                               2.48015873015873e-05,
                               2.7557319223985893e-06,
                               2.755731922398589e-07,
                               2.505210838544172e-08,
                               2.08767569878681e-09,
                               1.6059043836821613e-10,
                               1.1470745597729725e-11,
                               7.647163731819816e-13,
                               4.779477332387385e-14,
                               2.8114572543455206e-15,
                               1.5619206968586225e-16,
                               8.22063524662433e-18};
  return Horner(x, c) * x;
}

// ±pi/2 needs no exact case: the cosine polynomial of 0 is 1.
double Sin(Radians a) {
  double x = Value(a);
  if (!(std::fabs(x) < kReducible)) return Nan;
  Mask folded;
  x = Reduce(x, &folded);
  const Octant o(x);
  return NegateIf(Less(x, -piFourth), Poly(o.t, o.high));
}

// 0 needs no exact case: the cosine polynomial of 0 is 1.
double Cos(Radians a) {
  double x = Value(a);
  if (!(std::fabs(x) < kReducible)) return Nan;
  Mask folded;
  x = Reduce(x, &folded);
  const Octant o(x);
  const double c = NegateIf(Greater(x, piFourth), Poly(o.t, Not(o.high)));
  return NegateIf(folded, Select(Equal(std::fabs(x), piHalf), 0.0, c));
}

void SinCos(Radians a, double* sine, double* cosine) {
  double x = Value(a);
  if (!(std::fabs(x) < kReducible)) {
    *sine = *cosine = Nan;
    return;
  }
  Mask folded;
  x = Reduce(x, &folded);
  double s, c;
  Kernels(x, &s, &c);
  *sine = s;
  *cosine = NegateIf(folded, c);
}

void SinCosPairAnyRange(Radians a0, Radians a1, double* sine0, double* cosine0, double* sine1, double* cosine1) {
  double x0 = Value(a0), x1 = Value(a1);
  if (!(std::fabs(x0) < kReducible) || !(std::fabs(x1) < kReducible)) {
    SinCos(a0, sine0, cosine0);
    SinCos(a1, sine1, cosine1);
    return;
  }
  Mask folded0, folded1;
  x0 = Reduce(x0, &folded0);
  x1 = Reduce(x1, &folded1);
  double s0, c0, s1, c1;
  Kernels(x0, &s0, &c0);
  Kernels(x1, &s1, &c1);
  *sine0 = s0;
  *cosine0 = NegateIf(folded0, c0);
  *sine1 = s1;
  *cosine1 = NegateIf(folded1, c1);
}

double Tan(Radians a) {
  double x = Value(a);
  if (!(std::fabs(x) <= 1000.0)) return Nan;
  x = Select(Greater(x, piHalf), x - pi, x);
  while (x > piHalf) x -= pi;
  x = Select(Less(x, -piHalf), x + pi, x);
  while (x < -piHalf) x += pi;
  // Also ±pi/2, where e = 0 gives ±Infinity.
  const double e = piHalf - std::fabs(x);
  if (e < 0.05) {
    const double e2 = e * e;
    const double r = 1.0 / e - e * (0.3333333333333333 + e2 * (0.022222222222222223 + e2 * 0.0021164021164021165));
    return x < 0 ? -r : r;
  }
  // x lies inside (-pi/2, pi/2): no reduction, no fold.
  double s, c;
  Kernels(x, &s, &c);
  return s / c;
}

namespace {
std::atomic<bool> gTranscendentalOnce(false);
std::mutex gCostabMutex;
double costab[92];

void FillCostab() {
  if (gTranscendentalOnce.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(gCostabMutex);
  if (gTranscendentalOnce.load(std::memory_order_relaxed)) return;
  for (int i = 0; i < 92; ++i) costab[i] = Cos(Radians(i * toRadians));
  gTranscendentalOnce.store(true, std::memory_order_release);
}
}  // namespace

double FastCos(Degrees deg) {
  FillCostab();
  const double d = Value(deg);
  const double a = std::fabs(d);
  if (!(a <= 90.0)) return Cos(Radians(d * toRadians));
  const int k = int(a);
  return (1.0 + k - a) * costab[k] + (a - k) * costab[k + 1];
}

// The side of 1 is known at once: a branch that leaves the reciprocal off the
// chain inside [-1, 1].
Radians Atan(double x) {
  if (x != x) return Radians(Nan);
  const double a = std::fabs(x);
  return Radians(NegateIf(Less(x, 0), a > 1.0 ? piHalf - AtanKernel(1.0 / a) : AtanKernel(a)));
}

__m128d AtanLanes(__m128d x) { return AtanLanesInline<true>(x); }

void AtanPair(double x0, double x1, double* atan0, double* atan1) {
  if (x0 != x0 || x1 != x1) {
    *atan0 = Value(Atan(x0));
    *atan1 = Value(Atan(x1));
    return;
  }
  double r[2];
  _mm_storeu_pd(r, AtanLanes(_mm_set_pd(x1, x0)));
  *atan0 = r[0];
  *atan1 = r[1];
}

Radians Atan2(double y, double x) {
  if (x == 0) {
    if (y < 0) return Radians(-piHalf);
    if (y == 0) return Radians(0.0);
    return Radians(piHalf);
  }
  if (IsNan(x) || IsNan(y)) return Radians(Nan);
  if (std::isinf(x) && std::isinf(y)) return Radians(Nan);
  const double ax = std::fabs(x), ay = std::fabs(y);
  const Mask wide = Greater(ax, ay), xNegative = Less(x, 0), yNegative = Less(y, 0);
  double r = AtanKernel(Select(wide, ay, ax) / Select(wide, ax, ay));
  r = NegateIf(Xor(xNegative, yNegative), Select(wide, r, piHalf - r));
  return Radians(Select(xNegative, r + Select(yNegative, -pi, pi), r));
}

// ±1 needs no exact case: x/0 is ±Infinity, whose arctangent is ±pi/2.
Radians Asin(double x) {
  const double a = std::fabs(x);
  if (!(a <= 1.0)) return Radians(Nan);
  const double q = x / Sqrt((1.0 - x) * (1.0 + x));
  // Below 0.7 the quotient stays under 0.99: the kernel needs no reciprocal.
  if (a < 0.7) return Radians(NegateIf(Less(x, 0), AtanKernel(std::fabs(q))));
  return Radians(AtanOf(q));
}

// 0, 1 and -1 need no exact cases: the quotient is Infinity at 0 and 0 at ±1.
Radians Acos(double x) {
  const double a = std::fabs(x);
  if (!(a <= 1.0)) return Radians(Nan);
  // (1 - x)(1 + x) keeps the digits that 1 - x^2 cancels near |x| = 1.
  const double q = Sqrt((1.0 - x) * (1.0 + x)) / a;
  // Below 0.7 the quotient is over 1.02 and above 0.72 under 0.97: only the
  // narrow band between needs both sides of the arctangent.
  const double r = a < 0.7 ? piHalf - AtanKernel(1.0 / q) : a > 0.72 ? AtanKernel(q) : AtanOfMagnitude(q);
  return Radians(Select(Less(x, 0), pi - r, r));
}

namespace {
inline double SinhSmall(double x) {
  const double x2 = x * x;
  return x * (1.0 + x2 * (0.16666666666666666 + x2 * (0.008333333333333333 + x2 * 0.0001984126984126984)));
}


// Below this e - 1/e cancels: sinh and tanh go through e^x - 1 instead.
constexpr double kHyperbolicCancels = 0.5;

// sinh x for |x| >= 0.002, where e = e^x.
inline double SinhOf(double x, double e) {
  if (std::fabs(x) < kHyperbolicCancels) {
    const double m = ExpXMinus1(x);
    return (m + m / (m + 1.0)) / 2.0;
  }
  return (e - 1.0 / e) / 2.0;
}
}  // namespace

double Sinh(double x) {
  if (std::fabs(x) < 0.002) return SinhSmall(x);
  return SinhOf(x, Exp(x));
}

double Cosh(double x) {
  const double e = Exp(x);
  return (e + 1.0 / e) / 2.0;
}

double Tanh(double x) {
  if (std::fabs(x) < kHyperbolicCancels) {
    const double m = ExpXMinus1(2.0 * x);
    return m / (m + 2.0);
  }
  const double e = Exp(x);
  return (e - 1.0 / e) / (1.0 / e + e);
}

void SinhCosh(double x, double* sinh, double* cosh) {
  const double e = Exp(x);
  *cosh = (e + 1.0 / e) / 2.0;
  *sinh = std::fabs(x) < 0.002 ? SinhSmall(x) : SinhOf(x, e);
}

double Asinh(double x) {
  // Odd: the negative side would cancel in x + sqrt(x^2 + 1).
  const double a = std::fabs(x);
  double r;
  if (a < kHyperbolicCancels)
    r = Ln1PlusX(a + a * a / (1.0 + std::sqrt(1.0 + a * a)));
  else if (a > 1e150)
    r = Ln(a) + ln2;  // a^2 would overflow
  else
    r = Ln(a + std::sqrt(a * a + 1.0));
  return x < 0 ? -r : r;
}

double Acosh(double x) {
  if (x < 1.5) {
    // Near 1, log(x + ...) cancels: with t = x - 1 (exact here), ln(1 + t + sqrt(t (2 + t))).
    const double t = x - 1.0;
    return Ln1PlusX(t + std::sqrt(t * (2.0 + t)));
  }
  return Ln(x + std::sqrt((1.0 + x) * (x - 1.0)));
}

double Atanh(double x) {
  if (1.0 + x == 0) return -Infinity;
  if (x == 1.0) return Infinity;
  if (IsNan(x) || x < -1.0) return Nan;
  return 0.5 * Ln1PlusX1MinusX(x);
}

double Power(double a, double b) {
  if (a < 0) return Nan;
  if (a == 0 && b > 0) return 0.0;
  return Exp(Ln(a) * b);
}

namespace {
#include "PowersOfTen.inc"
}  // namespace

double TenToX(double x) {
  // Integral powers come from the table of correctly rounded literals (exact up to 1e22).
  if (x == std::trunc(x) && std::fabs(x) < 1e4) {
    const int n = int(x);
    if (n < kPowersOfTenLowest) return 0.0;
    if (n > 308) return Infinity;
    return kPowersOfTen[n - kPowersOfTenLowest];
  }
  return Exp(x * 2.302585092994046);
}

double TwoToX(double x) {
  if (x == 0) return 1.0;
  if (std::fabs(x) < 2147483648.0) {
    const int32_t n = int32_t(x);
    if (double(n) == x) return TwoToN(n);
  }
  return Exp(x * ln2);
}

double Binomial(double x, double p) {
  if (x < -1.0 || IsNan(x + p)) return Nan;
  if (x * x > 0.025) return Exp(Ln(1.0 + x) * p) - 1.0;
  double term = p * x, sum = term;
  for (int k = 1; k < 2000; ++k) {
    const double next = term * (p - k) / (k + 1) * x;
    if (!(std::fabs(next) < std::fabs(term))) break;
    const double s = sum + next;
    term = next;
    if (s == sum) break;
    sum = s;
  }
  return sum;
}

double RecipOneMinus(double x) {
  if (x == 1.0 || IsNan(x)) return Nan;
  if (std::fabs(x) > 0.1) return 1.0 / (1.0 - x) - 1.0;
  double power = x, sum = x;
  for (int k = 0; k < 2000; ++k) {
    power *= x;
    const double next = sum + power;
    if (next == sum) break;
    sum = next;
  }
  return sum;
}

uint64_t Factorial(unsigned n) {
  if (n > 20) throw std::overflow_error("(n > 20)! is too large for uint64_t");
  uint64_t r = 1;
  for (unsigned i = 2; i <= n; ++i) r *= i;
  return r;
}

void Quadratic(double a, double b, double c, double* r1, double* r2) {
  if (a == 0) {
    *r1 = *r2 = (b == 0) ? Nan : -c / b;
    return;
  }
  if (b == 0) {
    const double m = -a * c;
    *r1 = m < 0 ? Nan : std::sqrt(m) / a;
    *r2 = -*r1;
    return;
  }
  const double k = 0.5 * b / a;
  const double D = -4.0 * a * c / (b * b);
  if (std::fabs(D) < 0.05) {
    const double e = Binomial(D, 0.5);
    *r1 = k * e;
    *r2 = k * (-2.0 - e);
    return;
  }
  const double onePlusD = 1.0 + D;
  double s;
  if (onePlusD < -100.0 * granularity) {
    *r1 = *r2 = Nan;
    return;
  }
  s = onePlusD < 0 ? 0.0 : std::sqrt(onePlusD);
  *r1 = k * (s - 1.0);
  *r2 = k * (-1.0 - s);
}

void Cubic(double a, double b, double c, double d, double* r1, double* r2, double* r3) {
  double B = b, C = c, D = d;
  if (a != 1.0) {
    B = b / a;
    C = c / a;
    D = d / a;
  }
  const double Q = (B * B - 3.0 * C) / 9.0;
  const double R = (2.0 * B * B * B - 9.0 * B * C + 27.0 * D) / 54.0;
  const double Q3 = Q * Q * Q;
  if (Q3 - R * R >= 0) {
    // Rounding can push the quotient just past +-1.
    double q = R / (Q * std::sqrt(Q));
    if (q > 1.0) q = 1.0;
    if (q < -1.0) q = -1.0;
    const double theta = Value(Acos(q));
    const double m = -2.0 * std::sqrt(Q);
    const double B3 = B / 3.0;
    *r1 = m * Cos(Radians(theta / 3.0)) - B3;
    *r2 = m * Cos(Radians((theta + twoPi) / 3.0)) - B3;
    *r3 = m * Cos(Radians((theta + 2.0 * twoPi) / 3.0)) - B3;
  } else {
    const double A = Exp(Ln(std::fabs(R) + std::sqrt(R * R - Q3)) / 3.0);
    const double sign = R < 0 ? -1.0 : 1.0;
    *r1 = -sign * (A + Q / A) - B / 3.0;
    *r2 = *r3 = Nan;
  }
}

void TrigQuadratic(double a, double b, double c, double* cos1, double* sin1, double* cos2, double* sin2) {
  const double n = a * a + b * b;
  if (n - c * c < 0 || (a == 0 && b == 0)) {
    *cos1 = *sin1 = *cos2 = *sin2 = Nan;
    return;
  }
  if (a == 0) {
    *sin1 = *sin2 = -c / b;
    *cos1 = std::sqrt(1.0 - *sin1 * *sin1);
    *cos2 = -*cos1;
    return;
  }
  if (b == 0) {
    *cos1 = *cos2 = -c / a;
    *sin1 = std::sqrt(1.0 - *cos1 * *cos1);
    *sin2 = -*sin1;
    return;
  }
  if (c == 0) {
    *cos1 = b;
    *sin1 = -a;
    *cos2 = -b;
    *sin2 = a;
    return;
  }
  const double r = a * std::sqrt(n - c * c);
  *sin1 = (-b * c + r) / n;
  *cos1 = -(b * *sin1 + c) / a;
  *sin2 = (-b * c - r) / n;
  *cos2 = -(b * *sin2 + c) / a;
}

// ---- Gamma family ----

namespace {

constexpr double kStirling[12] = {1.0,
                                  0.08333333333333333,
                                  0.003472222222222222,
                                  -0.0026813271604938273,
                                  -0.00022947209362139917,
                                  0.0007840392217200666,
                                  6.972813758365857e-05,
                                  -0.0005921664373536939,
                                  -5.171790908260592e-05,
                                  0.0008394987206720873,
                                  7.204895416020011e-05,
                                  -0.0019144384985654776};

// Stirling's series S(x) = Gamma(x + 1)/(sqrt(2 pi x) (x/e)^x), Horner in 1/x.
double StirlingSeries(double x) { return Horner(1.0 / x, kStirling); }

constexpr double kBinet[13] = {1.0 / 12.0,        1.0 / 12.0,         0.1638888888888889, 0.48333333333333334,
                               1.9035714285714285, 9.386904761904763,  55.627182539682536, 385.06111111111113,
                               3049.370286195286,  27190.66287878788,  269592.4458999334,  2942145.346062271,
                               35046795.2851801};

// Below this the twelve terms of the series fall short of double accuracy
// (5e-15 at 10, 1e-12 at 5); such arguments are shifted up by the recurrence
// to kStirlingSafe first.
constexpr double kStirlingShort = 10.0;
constexpr double kStirlingSafe = 20.0;

// Gamma(a)/Gamma(b) by the series for b' ln(b'/a') - delta and Stirling factors,
// with a' = a - 1, b' = b - 1. NaN when the series does not converge.
double GammaRatioSeries(double a, double b) {
  const double am = a - 1.0, bm = b - 1.0;
  const double delta = bm - am;
  double s = 0.0;
  if (delta != 0) {
    const double ratio = -delta / am;
    double power = delta * delta / am;  // delta^(k+1)/a'^k for k = 1
    double den = 2.0;                   // k (k + 1)
    double step = 4.0;
    s = power / den;
    bool converged = false;
    for (int k = 1; k < 100000; ++k) {
      const double term = power / den;
      if (k > 1) s += term;
      if (!(std::fabs(term / s) > 3e-16)) {
        converged = std::fabs(term / s) <= 3e-16 || term == 0;
        break;
      }
      power *= ratio;
      den += step;
      step += 2.0;
    }
    if (!converged) return Nan;
  }
  const double l = Exp(delta * Ln(2.718281828459045 / am) - (s + delta));
  return l * std::sqrt(am / bm) * StirlingSeries(am) / StirlingSeries(bm);
}

}  // namespace

namespace {
const double& HalfLn2Pi() {
  static const double halfLn2pi = 0.5 * std::log(twoPi);
  return halfLn2pi;
}

// The convergent part of Binet's series: sum of c_k/((x + 1)...(x + k)).
double BinetSum(double x) {
  double recip = 1.0, sum = 0.0;
  for (int k = 0; k < 13; ++k) {
    recip /= (x + (k + 1));
    sum += kBinet[k] * recip;
  }
  return sum;
}

// ln Gamma(x) by Binet's convergent series.
double Binet(double x) { return (x - 0.5) * Ln(x) - x + HalfLn2Pi() + BinetSum(x); }

// x! = Gamma(x + 1) by Stirling's series.
double Stirling(double x) {
  static const double sqrt2Pi = std::sqrt(twoPi);
  return sqrt2Pi * Exp((x + 0.5) * Ln(x) - x) * StirlingSeries(x);
}
}  // namespace

double LogGamma(double x) {
  if (x < 35.0) return Ln(std::tgamma(x));
  return Binet(x);
}

double FFactorial(double x) {
  if (x <= 20.0 && x - std::trunc(x) == 0) {
    if (x < 0) throw std::overflow_error("(n > 20)! is too large for uint64_t");
    return double(Factorial(unsigned(x)));
  }
  // The series is asymptotic: take small arguments up by x! = (x + 1)!/(x + 1).
  if (x < kStirlingShort && x > -200.0) {
    double y = x, divisor = 1.0;
    while (y < kStirlingSafe) {
      y += 1.0;
      divisor *= y;
    }
    return Stirling(y) / divisor;
  }
  return Stirling(x);
}

double Pochhammer(unsigned n, double x) {
  if (n == 0) return 1.0;
  double r = 1.0;
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) {
    r *= x * (x + 1.0) * (x + 2.0) * (x + 3.0) * (x + 4.0) * (x + 5.0) * (x + 6.0) * (x + 7.0);
    x += 8.0;
  }
  for (; i < n; ++i) {
    r *= x;
    x += 1.0;
  }
  return r;
}

namespace {
// Gamma(a)/Gamma(b); arguments too small for Stirling's series, or too far apart
// for the series to converge, are first shifted up together.
double GammaRatioShifted(double a, double b) {
  if (a != a || b != b) return Nan;
  const double am = a - 1.0, bm = b - 1.0;
  const double lower = std::min(am, bm);
  const double delta = std::fabs(bm - am);
  if (lower >= kStirlingShort && delta < am) return GammaRatioSeries(a, b);
  const double n = std::ceil(std::max(kStirlingSafe - lower, 2.0 * delta - am));
  if (!(n <= 4096.0)) return GammaRatioSeries(a, b);
  double factor = 1.0;
  for (int i = 0; i < int(n); ++i) factor *= (b + i) / (a + i);
  return GammaRatioSeries(a + n, b + n) * factor;
}
}  // namespace

double GammaRatio(double a, double b) { return GammaRatioShifted(a, b); }

namespace {
bool IsGammaPole(double x) { return x <= 0 && x == std::trunc(x); }

// ln B(a, b) for a, b >= 35: the three Binet logarithms with their large terms
// combined before they cancel.
double LnBetaLarge(double a, double b) {
  const double s = a + b;
  return (a - 0.5) * Ln(a / s) + (b - 0.5) * Ln(b / s) - 0.5 * Ln(s) + HalfLn2Pi() +
         (BinetSum(a) + BinetSum(b) - BinetSum(s));
}
}  // namespace

double Beta(double a, double b) {
  // 1/Gamma(a + b) vanishes at a pole of a + b that is not a pole of a or b.
  if (IsGammaPole(a + b) && !IsGammaPole(a) && !IsGammaPole(b)) return 0.0;
  if (a < 10 && b < 10 && a + b < 10) return std::tgamma(b) * (std::tgamma(a) / std::tgamma(a + b));
  const double q = std::fabs(a / b);
  if (0.95 < q && q < 1.05) {
    if (a >= 35 && b >= 35) return Exp(LnBetaLarge(a, b));
    return Exp(LogGamma(a) + LogGamma(b) - LogGamma(a + b));
  }
  const bool aLarger = std::fabs(a) >= std::fabs(b);
  const double g = aLarger ? a : b, h = aLarger ? b : a;
  const double gammaH = std::tgamma(h), ratio = GammaRatioShifted(g, a + b);
  // Gamma(h) overflows above 171.6, and a ratio near the subnormal range has lost
  // its digits: combine the logarithms instead and exponentiate once.
  if (a > 0 && b > 0 && !(std::isfinite(gammaH) && std::fabs(ratio) > 0x1p-960))
    return Exp(a >= 35 && b >= 35 ? LnBetaLarge(a, b) : LogGamma(a) + LogGamma(b) - LogGamma(a + b));
  return gammaH * ratio;
}

}  // namespace vrm

// ---- Accuracy tests against the standard library, and benchmarks ----

namespace TranscendentalTesting {

std::pair<double, double> ranges[7];

bool CloseEnough(double v1, double v2) {
  const double diff = (v1 == 0 || v2 == 0) ? v1 - v2 : 1.0 - v2 / v1;
  if (std::fabs(diff) < 1e-12) return true;
  std::printf("!CloseEnough(%.18g, %.18g)\n", v1, v2);
  return false;
}

template <double (*StdF)(double), double (*VrmF)(double), int range>
void CompareDouble() {
  const double low = ranges[range].first, high = ranges[range].second;
  const double step = (high - low) / 100000;
  for (double x = low; x <= high; x += step) {
    const double v1 = StdF(x), v2 = VrmF(x);
    TEST_EXPECT(CloseEnough(v1, v2));
  }
}

template <double (*StdF)(double), double (*VrmF)(vrm::Radians), int range>
void CompareRadians() {
  const double low = ranges[range].first, high = ranges[range].second;
  const double step = (high - low) / 100000;
  for (double x = low; x <= high; x += step) {
    const double v1 = StdF(x), v2 = VrmF(vrm::Radians(x));
    TEST_EXPECT(CloseEnough(v1, v2));
  }
}

template <double (*StdF)(double), vrm::Radians (*VrmF)(double), int range>
void Compare2Radians() {
  const double low = ranges[range].first, high = ranges[range].second;
  const double step = (high - low) / 100000;
  for (double x = low; x <= high; x += step) {
    const double v1 = StdF(x), v2 = VrmF(x).Value();
    TEST_EXPECT(CloseEnough(v1, v2));
  }
}

}  // namespace TranscendentalTesting

namespace TranscendentalBenchmarks {

double foo;

inline double Now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec + tv.tv_usec / 1e6;
}

template <double (*F)(double)>
double BenchDouble() {
  const double start = Now();
  double sum = 0;
  for (double x = 0.1; x < 0.9; x += 1e-7) sum += F(x);
  foo = sum;
  return Now() - start;
}

template <double (*F)(vrm::Radians)>
double BenchRadians() {
  const double start = Now();
  double sum = 0;
  for (double x = 0.1; x < 0.9; x += 1e-7) sum += F(vrm::Radians(x));
  foo = sum;
  return Now() - start;
}

template <vrm::Radians (*F)(double)>
double Bench2Radians() {
  const double start = Now();
  double sum = 0;
  for (double x = 0.1; x < 0.9; x += 1e-7) sum += F(x).Value();
  foo = sum;
  return Now() - start;
}

}  // namespace TranscendentalBenchmarks


// ---- Special-function self-tests ----

namespace {

void testBeta() {
  const double g = std::tgamma(-1.3);
  double y = -2.1;
  for (int i = 0; i < 10; ++i, y += 0.49222) {
    const double expected = std::tgamma(y) * g / std::tgamma(y - 1.3);
    const double errorBound = std::fabs((expected - vrm::Beta(-1.3, y)) / expected);
    if (errorBound >= 1e-15) std::cout << errorBound << "is too large in Beta function\n";
    TEST_EXPECT(errorBound < 1.0e-15);
  }
  {
    const double errorBound = std::fabs((3.2493527275186646e-17 - vrm::Beta(23.3, 31.9)) / 3.2493527275186646e-17);
    TEST_EXPECT(errorBound < 5.0e-14);
  }
  {
    const double errorBound =
        std::fabs((1.2235182380748763e-123 - vrm::Beta(203.4, 202.9)) / 1.2235182380748763e-123);
    TEST_EXPECT(errorBound < 5.0e-13);
  }
}

void testBinet() {
  for (double x : {35.0, 40.0, 45.0}) {
    const double error = std::fabs(std::log(std::tgamma(x)) / vrm::Binet(x) - 1);
    TEST_EXPECT(error < 1.0e-15);
  }
}

void testGammaRatio() {
  const double ratio = std::tgamma(12.3) / std::tgamma(13.6);
  const double errorBound = std::fabs((ratio - vrm::GammaRatio(12.3, 13.6)) / ratio);
  TEST_EXPECT(errorBound < 3.0e-15);
}

void testStirling() {
  const double cases[3][2] = {{13, 6227020800.0}, {14, 87178291200.0}, {19, 121645100408832000.0}};
  for (const auto& c : cases) {
    const double error = std::fabs(c[1] / vrm::Stirling(c[0]) - 1);
    TEST_EXPECT(error < 6.0e-15);
  }
}

}  // namespace

namespace {

// The standard library's functions, by address.
double StdExp2(double x) { return std::exp2(x); }
double StdLog1p(double x) { return std::log1p(x); }
double StdExpm1(double x) { return std::expm1(x); }
double StdLog2(double x) { return std::log2(x); }
double StdLog(double x) { return std::log(x); }
double StdLog10(double x) { return std::log10(x); }
double StdExp(double x) { return std::exp(x); }
double StdSin(double x) { return std::sin(x); }
double StdCos(double x) { return std::cos(x); }
double StdTan(double x) { return std::tan(x); }
double StdAsin(double x) { return std::asin(x); }
double StdAcos(double x) { return std::acos(x); }
double StdAtan(double x) { return std::atan(x); }
double StdSinh(double x) { return std::sinh(x); }
double StdCosh(double x) { return std::cosh(x); }
double StdTanh(double x) { return std::tanh(x); }
double StdAcosh(double x) { return std::acosh(x); }
double StdAsinh(double x) { return std::asinh(x); }
double StdAtanh(double x) { return std::atanh(x); }

struct TranscendentalRegistration {
  TranscendentalRegistration() {
    using namespace TranscendentalTesting;
    using namespace TranscendentalBenchmarks;
    using TestCollector::RegisterTestFunction;
    using BenchmarkCollector::RegisterBenchmarkFunction;
    RegisterSpecialFunctionTests();

    ranges[0] = {0.001, vrm::pi / 2 - 0.001};
    ranges[1] = {-10, 10};
    ranges[2] = {1e-7, 10};
    ranges[3] = {-3, 3};
    ranges[4] = {-9, 9};
    ranges[5] = {1, 9};
    ranges[6] = {-1, 1};

    RegisterTestFunction("exp2 vs vrm::Exp2", &CompareDouble<StdExp2, vrm::Exp2, 1>);
    RegisterTestFunction("log1p vs vrm::Ln1PlusX", &CompareDouble<StdLog1p, vrm::Ln1PlusX, 2>);
    RegisterTestFunction("expm1 vs vrm::ExpXMinus1", &CompareDouble<StdExpm1, vrm::ExpXMinus1, 2>);
    RegisterTestFunction("log2 vs vrm::Log2", &CompareDouble<StdLog2, vrm::Log2, 2>);
    RegisterTestFunction("log vs vrm::Ln", &CompareDouble<StdLog, vrm::Ln, 2>);
    RegisterTestFunction("log10 vs vrm::Log10", &CompareDouble<StdLog10, vrm::Log10, 2>);
    RegisterTestFunction("exp vs vrm::Exp", &CompareDouble<StdExp, vrm::Exp, 1>);
    RegisterTestFunction("sin vs vrm::Sin", &CompareRadians<StdSin, vrm::Sin, 0>);
    RegisterTestFunction("cos vs vrm::Cos", &CompareRadians<StdCos, vrm::Cos, 0>);
    RegisterTestFunction("tan vs vrm::Tan", &CompareRadians<StdTan, vrm::Tan, 0>);
    RegisterTestFunction("asin vs vrm::Asin", &Compare2Radians<StdAsin, vrm::Asin, 6>);
    RegisterTestFunction("acos vs vrm::Acos", &Compare2Radians<StdAcos, vrm::Acos, 6>);
    RegisterTestFunction("atan vs vrm::Atan", &Compare2Radians<StdAtan, vrm::Atan, 4>);
    RegisterTestFunction("sinh vs vrm::Sinh", &CompareDouble<StdSinh, vrm::Sinh, 3>);
    RegisterTestFunction("cosh vs vrm::Cosh", &CompareDouble<StdCosh, vrm::Cosh, 3>);
    RegisterTestFunction("acosh vs vrm::Acosh", &CompareDouble<StdAcosh, vrm::Acosh, 5>);

    RegisterBenchmarkFunction("exp2", &BenchDouble<StdExp2>);
    RegisterBenchmarkFunction("vrm::Exp2", &BenchDouble<vrm::Exp2>);
    RegisterBenchmarkFunction("log1p", &BenchDouble<StdLog1p>);
    RegisterBenchmarkFunction("vrm::Ln1PlusX", &BenchDouble<vrm::Ln1PlusX>);
    RegisterBenchmarkFunction("expm1", &BenchDouble<StdExpm1>);
    RegisterBenchmarkFunction("vrm::ExpXMinus1", &BenchDouble<vrm::ExpXMinus1>);
    RegisterBenchmarkFunction("log2", &BenchDouble<StdLog2>);
    RegisterBenchmarkFunction("vrm::Log2", &BenchDouble<vrm::Log2>);
    RegisterBenchmarkFunction("log", &BenchDouble<StdLog>);
    RegisterBenchmarkFunction("vrm::Ln", &BenchDouble<vrm::Ln>);
    RegisterBenchmarkFunction("log10", &BenchDouble<StdLog10>);
    RegisterBenchmarkFunction("vrm::Log10", &BenchDouble<vrm::Log10>);
    RegisterBenchmarkFunction("exp", &BenchDouble<StdExp>);
    RegisterBenchmarkFunction("vrm::Exp", &BenchDouble<vrm::Exp>);
    RegisterBenchmarkFunction("sin", &BenchDouble<StdSin>);
    RegisterBenchmarkFunction("vrm::Sin", &BenchRadians<vrm::Sin>);
    RegisterBenchmarkFunction("cos", &BenchDouble<StdCos>);
    RegisterBenchmarkFunction("vrm::Cos", &BenchRadians<vrm::Cos>);
    RegisterBenchmarkFunction("tan", &BenchDouble<StdTan>);
    RegisterBenchmarkFunction("vrm::Tan", &BenchRadians<vrm::Tan>);
    RegisterBenchmarkFunction("asin", &BenchDouble<StdAsin>);
    RegisterBenchmarkFunction("vrm::Asin", &Bench2Radians<vrm::Asin>);
    RegisterBenchmarkFunction("acos", &BenchDouble<StdAcos>);
    RegisterBenchmarkFunction("vrm::Acos", &Bench2Radians<vrm::Acos>);
    RegisterBenchmarkFunction("atan", &BenchDouble<StdAtan>);
    RegisterBenchmarkFunction("vrm::Atan", &Bench2Radians<vrm::Atan>);
    RegisterBenchmarkFunction("sinh", &BenchDouble<StdSinh>);
    RegisterBenchmarkFunction("vrm::Sinh", &BenchDouble<vrm::Sinh>);
    RegisterBenchmarkFunction("cosh", &BenchDouble<StdCosh>);
    RegisterBenchmarkFunction("vrm::Cosh", &BenchDouble<vrm::Cosh>);
    RegisterBenchmarkFunction("tanh", &BenchDouble<StdTanh>);
    RegisterBenchmarkFunction("vrm::Tanh", &BenchDouble<vrm::Tanh>);
    RegisterBenchmarkFunction("acosh", &BenchDouble<StdAcosh>);
    RegisterBenchmarkFunction("vrm::Acosh", &BenchDouble<vrm::Acosh>);
    RegisterBenchmarkFunction("asinh", &BenchDouble<StdAsinh>);
    RegisterBenchmarkFunction("vrm::Asinh", &BenchDouble<vrm::Asinh>);
    RegisterBenchmarkFunction("atanh", &BenchDouble<StdAtanh>);
    RegisterBenchmarkFunction("vrm::Atanh", &BenchDouble<vrm::Atanh>);
  }

  // The special-function self-tests, registered ahead of the comparisons.
  static void RegisterSpecialFunctionTests();
};

void TranscendentalRegistration::RegisterSpecialFunctionTests() {
  using TestCollector::RegisterTestFunction;
  RegisterTestFunction("testBeta", &testBeta);
  RegisterTestFunction("testBinet", &testBinet);
  RegisterTestFunction("testGammaRatio", &testGammaRatio);
  RegisterTestFunction("testStirling", &testStirling);
}

const TranscendentalRegistration sTranscendentalRegistration;

}  // namespace
