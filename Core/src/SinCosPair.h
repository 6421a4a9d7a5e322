#pragma once
// The sines and cosines of two angles at once, in the two lanes of SSE2 registers: lane by
// lane the operations of vrm::SinCos, so the same bits. Angles of magnitude pi or more (and
// NaN) go to vrm::SinCos itself.
#include <emmintrin.h>

#include <cmath>

#include "Transcendental.h"

namespace vrm {

namespace sincospair {

// vrm::SinCos's Taylor coefficients, lowest power first: sin x / x and cos x.
alignas(16) inline constexpr double kSine[9] = {1.0,
                                                -0.16666666666666666,
                                                0.008333333333333333,
                                                -0.0001984126984126984,
                                                2.7557319223985893e-06,
                                                -2.505210838544172e-08,
                                                1.6059043836821613e-10,
                                                -7.647163731819816e-13,
                                                2.8114572543455206e-15};
alignas(16) inline constexpr double kCosine[9] = {1.0,
                                                  -0.5,
                                                  0.041666666666666664,
                                                  -0.001388888888888889,
                                                  2.48015873015873e-05,
                                                  -2.755731922398589e-07,
                                                  2.08767569878681e-09,
                                                  -1.1470745597729725e-11,
                                                  4.779477332387385e-14};

// a where m is set, else b
inline __m128d Select(__m128d m, __m128d a, __m128d b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }

inline __m128d Clamp1(__m128d p) { return _mm_max_pd(_mm_min_pd(p, _mm_set1_pd(1.0)), _mm_set1_pd(-1.0)); }

}  // namespace sincospair

// sa, ca = sin a, cos a and sb, cb = sin b, cos b.
inline void SinCosPair(double a, double b, double* sa, double* ca, double* sb, double* cb) {
  using namespace sincospair;
  if (!(std::fabs(a) < pi && std::fabs(b) < pi)) {
    SinCos(Radians(a), sa, ca);
    SinCos(Radians(b), sb, cb);
    return;
  }
  const __m128d signBit = _mm_set1_pd(-0.0);
  const __m128d x = _mm_set_pd(b, a);
  // Below pi no reduction; beyond pi/2 the angle folds to copysign(pi, x) - x.
  const __m128d folded =
      _mm_or_pd(_mm_cmplt_pd(_mm_set1_pd(piHalf), x), _mm_cmple_pd(x, _mm_set1_pd(-piHalf)));
  const __m128d r =
      Select(folded, _mm_sub_pd(_mm_or_pd(_mm_set1_pd(pi), _mm_and_pd(x, signBit)), x), x);
  // Beyond pi/4 the polynomials take r -+ pi/2 and swap.
  const __m128d rSign = _mm_and_pd(r, signBit);
  const __m128d high = _mm_cmplt_pd(_mm_set1_pd(piFourth), _mm_andnot_pd(signBit, r));
  const __m128d t = Select(high, _mm_sub_pd(r, _mm_or_pd(_mm_set1_pd(piHalf), rSign)), r);
  const __m128d t2 = _mm_mul_pd(t, t);
  __m128d ps = _mm_set1_pd(kSine[8]), pc = _mm_set1_pd(kCosine[8]);
  for (int k = 7; k >= 0; --k) {
    ps = _mm_add_pd(_mm_mul_pd(ps, t2), _mm_set1_pd(kSine[k]));
    pc = _mm_add_pd(_mm_mul_pd(pc, t2), _mm_set1_pd(kCosine[k]));
  }
  const __m128d sine = Clamp1(_mm_mul_pd(ps, t)), cosine = Clamp1(_mm_mul_pd(pc, _mm_set1_pd(1.0)));
  const __m128d negS = _mm_and_pd(_mm_cmplt_pd(r, _mm_set1_pd(-piFourth)), signBit);
  const __m128d negC = _mm_and_pd(_mm_cmplt_pd(_mm_set1_pd(piFourth), r), signBit);
  const __m128d s = Select(high, _mm_xor_pd(cosine, negS), sine);
  const __m128d c = _mm_xor_pd(Select(high, _mm_xor_pd(sine, negC), cosine), _mm_and_pd(folded, signBit));
  *sa = _mm_cvtsd_f64(s);
  *sb = _mm_cvtsd_f64(_mm_unpackhi_pd(s, s));
  *ca = _mm_cvtsd_f64(c);
  *cb = _mm_cvtsd_f64(_mm_unpackhi_pd(c, c));
}

}  // namespace vrm
