// Error-free transformations of doubles, one value or two SSE2 lanes at a time: the rounding
// error of a sum or a product, and the split of a double into halves of 26 bits.
#pragma once

#include <emmintrin.h>

namespace vrm {

// The rounding error of a + b = s.
inline double SumError(double a, double b, double s) {
  const double back = s - a;
  return (a - (s - back)) + (b - back);
}
inline __m128d SumError(__m128d a, __m128d b, __m128d s) {
  const __m128d back = _mm_sub_pd(s, a);
  return _mm_add_pd(_mm_sub_pd(a, _mm_sub_pd(s, back)), _mm_sub_pd(b, back));
}

// a = h + l, each half of 26 bits, so that products of halves are exact.
inline void Split(double a, double* h, double* l) {
  const double c = 134217729.0 * a;
  *h = c - (c - a);
  *l = a - *h;
}
inline void Split(__m128d a, __m128d* h, __m128d* l) {
  const __m128d c = _mm_mul_pd(_mm_set1_pd(134217729.0), a);
  *h = _mm_sub_pd(c, _mm_sub_pd(c, a));
  *l = _mm_sub_pd(a, *h);
}

// The rounding error of a b = p.
inline double ProductError(double a, double b, double p) {
  double ah, al, bh, bl;
  Split(a, &ah, &al);
  Split(b, &bh, &bl);
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}
// The same on lanes, b split into bh + bl.
inline __m128d ProductError(__m128d a, __m128d bh, __m128d bl, __m128d p) {
  __m128d ah, al;
  Split(a, &ah, &al);
  return _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(ah, bh), p), _mm_mul_pd(ah, bl)), _mm_mul_pd(al, bh)),
                    _mm_mul_pd(al, bl));
}
inline __m128d ProductError(__m128d a, __m128d b, __m128d p) {
  __m128d bh, bl;
  Split(b, &bh, &bl);
  return ProductError(a, bh, bl, p);
}

}  // namespace vrm
