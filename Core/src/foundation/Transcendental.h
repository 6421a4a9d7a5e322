#pragma once
// The system's own elementary functions, polynomial and trigonometric equation
// solvers, and the gamma family. Trigonometric functions use their own kernels;
// only exp, log and tgamma come from the C library.
#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "VrmBase.h"

namespace vrm {

// arctan(k/10) for k = 0..10
extern const double atanTab[11];

#if defined(__GLIBC__) && defined(__x86_64__)
// The C library's exp and log past their wrapper, which only sets errno (nothing here reads
// it): glibc keeps the inner functions for older programs as __exp_finite and __log_finite,
// and the wrapper calls them, so the bits are the same, one call fewer.
extern "C" double __exp_finite(double);
extern "C" double __log_finite(double);
__asm__(".symver __exp_finite,__exp_finite@GLIBC_2.15");
__asm__(".symver __log_finite,__log_finite@GLIBC_2.15");
inline double Exp(double x) { return __exp_finite(x); }
inline double Ln(double x) { return __log_finite(x); }
#else
inline double Exp(double x) { return std::exp(x); }
inline double Ln(double x) { return std::log(x); }
#endif

double Exp2(double x);
double Log10(double x);
double Log2(double x);
double Ln1PlusX(double x);          // ln(1 + x)
double Ln1PlusX1MinusX(double x);   // ln((1 + x)/(1 - x))
double ExpXMinus1(double x);        // e^x - 1

// The sine and cosine polynomials of the kernels (|t| <= pi/4), clamped to [-1, 1].
double SineCalc(double t);
double CosineCalc(double t);

double Sin(Radians a);
double Cos(Radians a);
double Tan(Radians a);
void SinCos(Radians a, double* sine, double* cosine);
// SinCos of two angles, their steps interleaved: each pair has SinCos's bits.
void SinCosPairAnyRange(Radians a0, Radians a1, double* sine0, double* cosine0, double* sine1, double* cosine1);
// The same, inline: below pi the two angles' sines in one register's lanes and their cosines in
// another, in SinCos's operations lane by lane.
inline void SinCosPair(Radians a0, Radians a1, double* sine0, double* cosine0, double* sine1, double* cosine1);
// SinCos of one angle, inline, both polynomials in one register's lanes: SinCos's bits. Below pi
// it runs inline; beyond pi it calls SinCos, unless kReduce, which reduces inline without a
// branch (for angles that often pass pi). Beyond SinCos's reducible range, or for NaN, SinCos.
template <bool kReduce = false>
inline void SinCosInline(Radians a, double* sine, double* cosine);
// SinCosInline for a latitude above -pi/2 and at most pi/2, which never folds; other angles
// (NaN included) go to SinCosInline.
inline void SinCosLatitude(Radians phi, double* sine, double* cosine);
// Sin's bits, inline below pi: SinCosInline's sine.
inline double SinInline(Radians a);
// Tan(a) from SinCos's sine and cosine of a: their quotient where Tan takes it (at least 0.05
// short of +-pi/2); else Tan's own.
inline double TanOf(Radians a, double sine, double cosine);
// Cos(a) from SinCos's cosine of a: the same bits but where it is 0, whose sign may differ.
inline double CosOf(Radians a, double cosine);
// Cos's bits, inline below pi: CosOf SinCosInline's cosine.
inline double CosInline(Radians a);
double FastCos(Degrees d);  // table interpolation in whole degrees

Radians Atan(double x);
// Atan of two arguments, lane by lane in the same operations: each answer has Atan's bits.
void AtanPair(double x0, double x1, double* atan0, double* atan1);
// The same on the two lanes of an SSE2 register; a NaN lane gives a NaN.
__m128d AtanLanes(__m128d x);
// AtanLanes inline; without kFold every lane must have |x| <= 1 (or be NaN), and the
// reciprocal that folds the lanes beyond 1 is left out of the chain.
template <bool kFold = true>
inline __m128d AtanLanesInline(__m128d x);
// Atan2(y, x) and Asin(u) with the bits of the two calls, both arctangents on AtanLanes' lanes:
// asin u = atan(u / sqrt((1 - u)(1 + u))), and atan2 folds the smaller of |x|, |y| over the
// larger. Zero x, NaN, infinities and |u| > 1 take the scalar functions.
inline void Atan2AndAsin(double y, double x, double u, double* atan2, double* asin);
// Atan2(y, x) and Acos(u) the same way: acos u is the arctangent of sqrt((1 - u)(1 + u)) / |u|,
// taken from pi for negative u.
inline void Atan2AndAcos(double y, double x, double u, double* atan2, double* acos);
// Atan2(y, x) and Atan(t) the same way, t folded over 1 where it passes 1; a NaN t takes the
// scalar functions.
inline void Atan2AndAtan(double y, double x, double t, double* atan2, double* atan);
// Atan2(y, x) with its bits on one lane of the same kernel; where the pairs take the scalar
// functions, the call.
inline double Atan2Inline(double y, double x);
// Atan(x) on one lane of the same kernel, without a branch on the side of 1: Atan's bits, and a
// NaN for NaN.
inline double AtanInline(double x);
// Asin(u) and Acos(u) for |u| <= 1 on one lane of the same kernel, as Atan2AndAsin and
// Atan2AndAcos take them: the calls' bits. root is sqrt((1 - u)(1 + u)) where the caller has it.
// AsinInline(u) takes any u: beyond [-1, 1], and for NaN, it is Asin's.
inline double AsinInline(double u, double root);
inline double AsinInline(double u);
inline double AcosInline(double u);
Radians Asin(double x);
Radians Acos(double x);
Radians Atan2(double y, double x);  // in (-pi, pi]

double Sinh(double x);
double Cosh(double x);
double Tanh(double x);
void SinhCosh(double x, double* sinh, double* cosh);
double Asinh(double x);
double Acosh(double x);
double Atanh(double x);

double Power(double a, double b);
double TenToX(double x);  // exact for integral x
double TwoToX(double x);  // exact for integral x
double Binomial(double x, double p);  // (1 + x)^p - 1
double RecipOneMinus(double x);       // 1/(1 - x) - 1
uint64_t Factorial(unsigned n);       // throws std::overflow_error for n > 20

// Real roots; r1 is the root of smaller magnitude. NaN where there is none.
void Quadratic(double a, double b, double c, double* r1, double* r2);
// Real roots; with only one, r2 and r3 are NaN.
void Cubic(double a, double b, double c, double d, double* r1, double* r2, double* r3);
// The two t with a cos t + b sin t + c = 0, each as its cosine and sine.
void TrigQuadratic(double a, double b, double c, double* cos1, double* sin1, double* cos2, double* sin2);

// Gamma family
double LogGamma(double x);
double FFactorial(double x);  // Gamma(x + 1); throws std::overflow_error for negative integers
double Pochhammer(unsigned n, double x);
double GammaRatio(double a, double b);  // Gamma(a)/Gamma(b)
double Beta(double a, double b);

namespace trigkernel {

// Taylor coefficients of sin (through x^17, divided by x) and cos (through x^16),
// lowest power first.
alignas(16) inline constexpr double kTaylor[2][9] = {{1.0,
                                                      -0.16666666666666666,
                                                      0.008333333333333333,
                                                      -0.0001984126984126984,
                                                      2.7557319223985893e-06,
                                                      -2.505210838544172e-08,
                                                      1.6059043836821613e-10,
                                                      -7.647163731819816e-13,
                                                      2.8114572543455206e-15},
                                                     {1.0,
                                                      -0.5,
                                                      0.041666666666666664,
                                                      -0.001388888888888889,
                                                      2.48015873015873e-05,
                                                      -2.755731922398589e-07,
                                                      2.08767569878681e-09,
                                                      -1.1470745597729725e-11,
                                                      4.779477332387385e-14}};

// a where m is set, else b
inline __m128d Select(__m128d m, __m128d a, __m128d b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }

// a where the low lane of m is set, else b
inline double Choose(__m128d m, double a, double b) {
  return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(m, _mm_set_sd(a)), _mm_andnot_pd(m, _mm_set_sd(b))));
}
inline __m128d IsLess(double a, double b) { return _mm_cmplt_sd(_mm_set_sd(a), _mm_set_sd(b)); }

// Arctangent series (through t^17, divided by t).
inline constexpr double kAtan[9] = {1.0,
                                    -0.3333333333333333,
                                    0.2,
                                    -0.14285714285714285,
                                    0.1111111111111111,
                                    -0.09090909090909091,
                                    0.07692307692307693,
                                    -0.06666666666666667,
                                    0.058823529411764705};

// kTaylor's sine and cosine coefficients side by side, sine in the low lane.
struct alignas(16) TaylorPair {
  double sine, cosine;
};
inline constexpr TaylorPair kTaylorPairs[9] = {
    {kTaylor[0][0], kTaylor[1][0]}, {kTaylor[0][1], kTaylor[1][1]}, {kTaylor[0][2], kTaylor[1][2]},
    {kTaylor[0][3], kTaylor[1][3]}, {kTaylor[0][4], kTaylor[1][4]}, {kTaylor[0][5], kTaylor[1][5]},
    {kTaylor[0][6], kTaylor[1][6]}, {kTaylor[0][7], kTaylor[1][7]}, {kTaylor[0][8], kTaylor[1][8]}};

// kTaylor's coefficients each in both lanes, and the kernel's constants the same way: one load
// each (SSE2 has no broadcast).
struct alignas(16) TaylorTwice {
  double sine[2], cosine[2];
};
inline constexpr TaylorTwice kTaylorTwice[9] = {
    {{kTaylor[0][0], kTaylor[0][0]}, {kTaylor[1][0], kTaylor[1][0]}},
    {{kTaylor[0][1], kTaylor[0][1]}, {kTaylor[1][1], kTaylor[1][1]}},
    {{kTaylor[0][2], kTaylor[0][2]}, {kTaylor[1][2], kTaylor[1][2]}},
    {{kTaylor[0][3], kTaylor[0][3]}, {kTaylor[1][3], kTaylor[1][3]}},
    {{kTaylor[0][4], kTaylor[0][4]}, {kTaylor[1][4], kTaylor[1][4]}},
    {{kTaylor[0][5], kTaylor[0][5]}, {kTaylor[1][5], kTaylor[1][5]}},
    {{kTaylor[0][6], kTaylor[0][6]}, {kTaylor[1][6], kTaylor[1][6]}},
    {{kTaylor[0][7], kTaylor[0][7]}, {kTaylor[1][7], kTaylor[1][7]}},
    {{kTaylor[0][8], kTaylor[0][8]}, {kTaylor[1][8], kTaylor[1][8]}}};
struct alignas(16) PairConstants {
  double signBit[2], one[2], pi[2], halfPi[2], minusHalfPi[2], fourthPi[2], minusFourthPi[2];
};
inline constexpr PairConstants kPairConstants = {{-0.0, -0.0},     {1.0, 1.0},         {pi, pi},
                                                 {piHalf, piHalf}, {-piHalf, -piHalf}, {piFourth, piFourth},
                                                 {-piFourth, -piFourth}};

}  // namespace trigkernel

template <bool kFold>
inline __m128d AtanLanesInline(__m128d x) {
  using namespace trigkernel;
  const __m128d sign = _mm_set1_pd(-0.0), one = _mm_set1_pd(1.0);
  const __m128d a = _mm_andnot_pd(sign, x);
  __m128d u = a, outside = _mm_setzero_pd();
  if (kFold) {
    outside = _mm_cmpgt_pd(a, one);
    u = _mm_or_pd(_mm_and_pd(outside, _mm_div_pd(one, a)), _mm_andnot_pd(outside, a));
  }
  // The kernel on both lanes: u is in [0, 1], so the table index is 0 to 10.
  const __m128i whole = _mm_cvttpd_epi32(_mm_mul_pd(_mm_set1_pd(10.0), u));
  const __m128d h = _mm_mul_pd(_mm_cvtepi32_pd(whole), _mm_set1_pd(0.1));
  const __m128d uh = _mm_sub_pd(u, h);
  const __m128d t = _mm_div_pd(uh, _mm_add_pd(_mm_mul_pd(_mm_add_pd(h, uh), h), one));
  const __m128d t2 = _mm_mul_pd(t, t);
  __m128d p = _mm_set1_pd(kAtan[8]);
  for (int k = 7; k >= 0; --k) p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(kAtan[k]));
  // A NaN lane's index (INT_MIN) is held in the table; its answer is NaN all the same.
  const unsigned k0 = unsigned(_mm_cvtsi128_si32(whole)), k1 = unsigned(_mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1)));
  const __m128d r =
      _mm_add_pd(_mm_set_pd(atanTab[k1 < 10u ? k1 : 10u], atanTab[k0 < 10u ? k0 : 10u]), _mm_mul_pd(t, p));
  __m128d m = r;
  if (kFold) m = _mm_or_pd(_mm_and_pd(outside, _mm_sub_pd(_mm_set1_pd(piHalf), r)), _mm_andnot_pd(outside, r));
  return _mm_xor_pd(m, _mm_and_pd(_mm_cmplt_pd(x, _mm_setzero_pd()), sign));
}

namespace trigkernel {

// Atan2(y, x) from r, the arctangent of the smaller of |x|, |y| over the larger.
inline double Atan2FromFolded(double r, bool wide, double y, double x) {
  if (!wide) r = piHalf - r;
  if ((x < 0) != (y < 0)) r = -r;
  return x < 0 ? r + (y < 0 ? -pi : pi) : r;
}

// Where the paired forms hand over to the scalar calls.
inline bool PairsArctangents(double ax, double ay, double u) {
  return ax != 0 && __builtin_fabs(u) <= 1 && ax < Infinity && ay < Infinity;
}

}  // namespace trigkernel

inline void Atan2AndAsin(double y, double x, double u, double* atan2, double* asin) {
  const double ax = __builtin_fabs(x), ay = __builtin_fabs(y);
  if (!trigkernel::PairsArctangents(ax, ay, u)) {
    *atan2 = Atan2(y, x);
    *asin = Asin(u);
    return;
  }
  const bool wide = ax > ay;
  const __m128d quotients =
      _mm_div_pd(_mm_set_pd(wide ? ay : ax, u), _mm_set_pd(wide ? ax : ay, __builtin_sqrt((1.0 - u) * (1.0 + u))));
  // Below 0.7 the arcsine's quotient stays under 0.99, and the arctangent's is at most 1: no
  // lane folds. The side is known from u, before the quotients.
  const __m128d a = __builtin_fabs(u) < 0.7 ? AtanLanesInline<false>(quotients) : AtanLanesInline<true>(quotients);
  *asin = _mm_cvtsd_f64(a);
  *atan2 = trigkernel::Atan2FromFolded(_mm_cvtsd_f64(_mm_unpackhi_pd(a, a)), wide, y, x);
}

inline void Atan2AndAcos(double y, double x, double u, double* atan2, double* acos) {
  const double ax = __builtin_fabs(x), ay = __builtin_fabs(y), au = __builtin_fabs(u);
  if (!trigkernel::PairsArctangents(ax, ay, u)) {
    *atan2 = Atan2(y, x);
    *acos = Acos(u);
    return;
  }
  const bool wide = ax > ay;
  const __m128d a = AtanLanesInline<true>(
      _mm_div_pd(_mm_set_pd(wide ? ay : ax, __builtin_sqrt((1.0 - u) * (1.0 + u))), _mm_set_pd(wide ? ax : ay, au)));
  *acos = u < 0 ? pi - _mm_cvtsd_f64(a) : _mm_cvtsd_f64(a);
  *atan2 = trigkernel::Atan2FromFolded(_mm_cvtsd_f64(_mm_unpackhi_pd(a, a)), wide, y, x);
}

inline void Atan2AndAtan(double y, double x, double t, double* atan2, double* atan) {
  const double ax = __builtin_fabs(x), ay = __builtin_fabs(y);
  if (!trigkernel::PairsArctangents(ax, ay, 0) || t != t) {
    *atan2 = Atan2(y, x);
    *atan = Atan(t);
    return;
  }
  const bool wide = ax > ay;
  const __m128d a = AtanLanesInline<true>(_mm_set_pd(wide ? ay / ax : ax / ay, t));
  *atan = _mm_cvtsd_f64(a);
  *atan2 = trigkernel::Atan2FromFolded(_mm_cvtsd_f64(_mm_unpackhi_pd(a, a)), wide, y, x);
}

inline double AtanInline(double x) { return _mm_cvtsd_f64(AtanLanesInline<true>(_mm_set_sd(x))); }

// The smaller magnitude over the larger never folds.
inline double Atan2Inline(double y, double x) {
  const double ax = __builtin_fabs(x), ay = __builtin_fabs(y);
  if (!trigkernel::PairsArctangents(ax, ay, 0)) return Atan2(y, x);
  const bool wide = ax > ay;
  const double r = _mm_cvtsd_f64(AtanLanesInline<false>(_mm_set_sd(wide ? ay / ax : ax / ay)));
  return trigkernel::Atan2FromFolded(r, wide, y, x);
}

// Below 0.7 the arcsine's quotient stays under 0.99 and needs no fold.
[[gnu::always_inline]] inline double AsinInline(double u, double root) {
  const __m128d q = _mm_set_sd(u / root);
  return _mm_cvtsd_f64(__builtin_fabs(u) < 0.7 ? AtanLanesInline<false>(q) : AtanLanesInline<true>(q));
}

[[gnu::always_inline]] inline double AsinInline(double u) {
  if (!(__builtin_fabs(u) <= 1)) return Asin(u);
  return AsinInline(u, __builtin_sqrt((1.0 - u) * (1.0 + u)));
}

// Above 0.72 the quotient is under 0.97, where the fold would change nothing: it is left out.
inline double AcosInline(double u) {
  const double au = __builtin_fabs(u);
  const __m128d q = _mm_set_sd(__builtin_sqrt((1.0 - u) * (1.0 + u)) / au);
  const double a = _mm_cvtsd_f64(au > 0.72 ? AtanLanesInline<false>(q) : AtanLanesInline<true>(q));
  return u < 0 ? pi - a : a;
}

namespace trigkernel {

// The sine and cosine of r, |r| <= pi/2 (not NaN). Beyond pi/4 the polynomials take r -+ pi/2
// and swap. They need no clamp: on |t| <= pi/4 the sine stays below 0.71, and the cosine's last
// step adds a product of at most 0 to 1.
inline void SinCosHalfTurn(double r, double& sine, double& cosine) {
  const __m128d signBit = _mm_set_sd(-0.0);
  const __m128d high = IsLess(piFourth, __builtin_fabs(r));
  const double t = Choose(high, r - __builtin_copysign(piHalf, r), r);
  const __m128d t2 = _mm_set1_pd(t * t);
  __m128d p = _mm_load_pd(&kTaylorPairs[8].sine);
  for (int k = 7; k >= 0; --k) p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_load_pd(&kTaylorPairs[k].sine));
  const double s = _mm_cvtsd_f64(p) * t, c = _mm_cvtsd_f64(_mm_unpackhi_pd(p, p));
  const double negS = _mm_cvtsd_f64(_mm_xor_pd(_mm_set_sd(c), _mm_and_pd(IsLess(r, -piFourth), signBit)));
  const double negC = _mm_cvtsd_f64(_mm_xor_pd(_mm_set_sd(s), _mm_and_pd(IsLess(piFourth, r), signBit)));
  sine = Choose(high, negS, s);
  cosine = Choose(high, negC, c);
}

}  // namespace trigkernel

inline void SinCosLatitude(Radians phi, double* sine, double* cosine) {
  const double a = phi.Value();
  if (!(a > -piHalf && a <= piHalf)) return SinCosInline(phi, sine, cosine);
  trigkernel::SinCosHalfTurn(a, *sine, *cosine);
}

template <bool kReduce>
inline void SinCosInline(Radians angle, double* sine, double* cosine) {
  using namespace trigkernel;
  const double a = angle.Value();
  if (!(__builtin_fabs(a) < (kReduce ? 5.0e19 : pi))) {
    SinCos(angle, sine, cosine);
    return;
  }
  const __m128d signBit = _mm_set_sd(-0.0);
  double y = a;
  if (kReduce) {
    // Only |a| >= pi is reduced, and there the sign of a tells pi from -pi.
    const double turn = __builtin_copysign(pi, a), u = (a + turn) * rTwoPi;
    y = Choose(IsLess(__builtin_fabs(a), pi), a, (u - double(int64_t(u))) * twoPi - turn);
  }
  const __m128d x = _mm_set_sd(y);
  // Beyond pi/2 the angle folds to copysign(pi, x) - x and the cosine changes sign.
  const __m128d folded = _mm_or_pd(_mm_cmplt_sd(_mm_set_sd(piHalf), x), _mm_cmple_sd(x, _mm_set_sd(-piHalf)));
  double c;
  SinCosHalfTurn(Choose(folded, __builtin_copysign(pi, y) - y, y), *sine, c);
  *cosine = _mm_cvtsd_f64(_mm_xor_pd(_mm_set_sd(c), _mm_and_pd(folded, signBit)));
}

inline double SinInline(Radians a) {
  double sine, cosine;
  SinCosInline(a, &sine, &cosine);
  return sine;
}

inline double TanOf(Radians a, double sine, double cosine) {
  return piHalf - __builtin_fabs(a.Value()) >= 0.05 ? sine / cosine : double(Tan(a));
}

inline double CosOf(Radians a, double cosine) { return cosine == 0 ? double(Cos(a)) : cosine; }

inline double CosInline(Radians a) {
  double sine, cosine;
  SinCosInline(a, &sine, &cosine);
  return CosOf(a, cosine);
}

inline void SinCosPair(Radians a0, Radians a1, double* sine0, double* cosine0, double* sine1, double* cosine1) {
  using namespace trigkernel;
  const double a = a0.Value(), b = a1.Value();
  if (!(__builtin_fabs(a) < pi && __builtin_fabs(b) < pi)) {
    SinCosPairAnyRange(a0, a1, sine0, cosine0, sine1, cosine1);
    return;
  }
  // Hidden from the compiler, which would otherwise build the constants again by unpacks.
  const TaylorTwice* twice = kTaylorTwice;
  const PairConstants* k2 = &kPairConstants;
  asm("" : "+r"(twice), "+r"(k2));
  const __m128d signBit = _mm_load_pd(k2->signBit);
  const __m128d halfPi = _mm_load_pd(k2->halfPi), fourthPi = _mm_load_pd(k2->fourthPi);
  const __m128d x = _mm_set_pd(b, a);
  // Below pi no reduction; beyond pi/2 the angle folds to copysign(pi, x) - x.
  const __m128d folded = _mm_or_pd(_mm_cmplt_pd(halfPi, x), _mm_cmple_pd(x, _mm_load_pd(k2->minusHalfPi)));
  const __m128d r = Select(folded, _mm_sub_pd(_mm_or_pd(_mm_load_pd(k2->pi), _mm_and_pd(x, signBit)), x), x);
  // Beyond pi/4 the polynomials take r -+ pi/2 and swap.
  const __m128d rSign = _mm_and_pd(r, signBit);
  const __m128d high = _mm_cmplt_pd(fourthPi, _mm_andnot_pd(signBit, r));
  const __m128d t = Select(high, _mm_sub_pd(r, _mm_or_pd(halfPi, rSign)), r);
  const __m128d t2 = _mm_mul_pd(t, t);
  __m128d ps = _mm_load_pd(twice[8].sine), pc = _mm_load_pd(twice[8].cosine);
  for (int k = 7; k >= 0; --k) {
    ps = _mm_add_pd(_mm_mul_pd(ps, t2), _mm_load_pd(twice[k].sine));
    pc = _mm_add_pd(_mm_mul_pd(pc, t2), _mm_load_pd(twice[k].cosine));
  }
  // Unclamped, as in SinCosHalfTurn.
  const __m128d sine = _mm_mul_pd(ps, t), cosine = pc;
  const __m128d negS = _mm_and_pd(_mm_cmplt_pd(r, _mm_load_pd(k2->minusFourthPi)), signBit);
  const __m128d negC = _mm_and_pd(_mm_cmplt_pd(fourthPi, r), signBit);
  const __m128d s = Select(high, _mm_xor_pd(cosine, negS), sine);
  const __m128d c = _mm_xor_pd(Select(high, _mm_xor_pd(sine, negC), cosine), _mm_and_pd(folded, signBit));
  *sine0 = _mm_cvtsd_f64(s);
  *sine1 = _mm_cvtsd_f64(_mm_unpackhi_pd(s, s));
  *cosine0 = _mm_cvtsd_f64(c);
  *cosine1 = _mm_cvtsd_f64(_mm_unpackhi_pd(c, c));
}

}  // namespace vrm
