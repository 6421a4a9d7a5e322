// The Gauss hypergeometric function by the representation that suits the
// region of the argument.
#include "Hypergeometric.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "Transcendental.h"
#include "VrmBase.h"

namespace {

// S(a, b, c; u) = sum of t_n, t_0 = 1, t_(n+1) = t_n (a + n)(b + n)/((c + n)(n + 1)) u.
Complex Series(double a, double b, double c, const Complex& u) {
  // k carries the coefficient and power carries u^n, each built from its last value. A negative
  // integer a or b brings k to zero and so ends the sum: a = -1, b = 1, c = 2, u = 2 gives 1 - 1 =
  // 0, and the next term has the factor a + 1 = 0.
  Complex sum(1.0, 0.0), power(1.0, 0.0);
  double k = 1.0;
  double previous = 1.0;  // squared modulus of the last term added
  for (int n = 1;; ++n) {
    if (n > 200000) return Complex(vrm::Nan, vrm::Nan);  // no convergence
    k = k * (a + n - 1) * (b + n - 1) / (n * (c + n - 1));
    power *= u;
    const Complex t = k * power;
    const double tSq = AbsSq(t);
    // The first 20 terms may grow before they shrink, so growth counts as divergence only from n =
    // 21; the term that fails to shrink is left out of the sum.
    if (n >= 21 && !(tSq < previous)) break;  // diverging
    sum += t;
    if (tSq <= 1e-32) break;
    if (tSq != tSq) return Complex(vrm::Nan, vrm::Nan);
    previous = tSq;
  }
  return sum;
}

inline Complex Power(const Complex& z, double p) { return Exp(p * Ln(z)); }

inline bool IsIntegral(double x) { return x == std::trunc(x); }
inline bool IsNonPositiveInteger(double x) { return x <= 0 && IsIntegral(x); }

// Here z, 1 - z, 1/z and z/(z - 1) all have modulus 1, so a series in any of them fails to shrink
// by its powers, while z/(z - 2) has squared modulus 1/3. The same holds at the conjugate point
// CMinus.
const Complex& CPlus() {
  static const Complex c(0.5, std::sqrt(3.0) / 2.0);
  return c;
}
const Complex& CMinus() {
  static const Complex c(0.5, -std::sqrt(3.0) / 2.0);
  return c;
}

struct TripleHash {
  std::size_t operator()(const std::tuple<double, double, double>& t) const {
    auto bits = [](double x) {
      uint64_t u;
      x = x == 0 ? 0.0 : x;  // -0 and +0 are the same key
      std::memcpy(&u, &x, sizeof u);
      return u;
    };
    uint64_t h = bits(std::get<0>(t));
    h = h * 0x9E3779B97F4A7C15ull ^ bits(std::get<1>(t));
    h = h * 0x9E3779B97F4A7C15ull ^ bits(std::get<2>(t));
    return std::size_t(h ^ (h >> 29));
  }
};

}  // namespace

HyperConstants::HyperConstants(double a, double b, double c) {
  recipGammaA = 1.0 / std::tgamma(a);
  recipGammaB = 1.0 / std::tgamma(b);
  gammaC = std::tgamma(c);
  recipGammaC = 1.0 / gammaC;
  gammaBMinusA = std::tgamma(b - a);
  gammaAMinusB = std::tgamma(a - b);
  recipGammaCMinusA = 1.0 / std::tgamma(c - a);
  recipGammaCMinusB = 1.0 / std::tgamma(c - b);
  gammaAPlusBMinusC = std::tgamma(a + b - c);
  gammaCMinusAMinusB = std::tgamma(c - a - b);
  // Cleared first because the loop below may stop early, while HypergeometricSeries reads all 20
  // entries.
  for (Complex& x : d) x = Complex(0.0, 0.0);
  d[0] = Complex(1.0, 0.0);
  double q = 1.0;  // (a)_i / i!
  for (int i = 1; i < 20; ++i) {
    q = q * (a + i - 1) / i;
    // A zero or negative integer a ends the expansion: for a = -2, q runs through -2, 1, 0, and
    // d[3] onwards stays zero.
    if (q == 0) break;
    // The first argument -i makes this a polynomial, so it ends although the argument 2 lies
    // outside the unit circle.
    d[i] = q * Series(-i, b, c, Complex(2.0, 0.0));
  }
}

Complex HyperConstants::SeriesPlus(double a, double b, double c, const Complex& z) const {
  return HypergeometricSeries(d, a, b, c, 1.0 - z, z);
}

Complex HyperConstants::SeriesMinus(double a, double b, double c, const Complex& z) const {
  return HypergeometricSeries(d, a, b, c, 1.0 - z, z);
}

// Cached constants live until the thread ends and, being held by pointer, stay in place when the
// map rehashes. A reference obtained for a NaN parameter holds only until the next such call on
// the same thread.
const HyperConstants& GetHypergeometricConstants(double a, double b, double c) {
  if (a != a || b != b || c != c) {
    // NaN never equals a key: build afresh instead of growing the cache.
    thread_local std::unique_ptr<HyperConstants> scratch;
    scratch.reset(new HyperConstants(a, b, c));
    return *scratch;
  }
  thread_local std::unordered_map<std::tuple<double, double, double>, std::unique_ptr<HyperConstants>, TripleHash>
      constsMap;
  const auto key = std::make_tuple(a, b, c);
  auto it = constsMap.find(key);
  if (it == constsMap.end()) it = constsMap.emplace(key, std::make_unique<HyperConstants>(a, b, c)).first;
  return *it->second;
}

Complex Hypergeometric2F1Base(double a, double b, double c, const Complex& z) { return Series(a, b, c, z); }

// The unnamed parameters are not needed, since b and c are already worked into d; d must have been
// built for this same a.
Complex HypergeometricSeries(const Complex* d, double a, double, double, const Complex&, const Complex& z) {
  const Complex v = z / (z - 2.0);
  Complex sum(0.0, 0.0), power(1.0, 0.0);
  for (int i = 0; i < 20; ++i) {
    sum += d[i] * power;
    power *= v;
  }
  return Exp(-a * Ln(1.0 - z / 2.0)) * sum;
}

Complex OneMinusZHypergeometric2F1(double a, double b, double c, const Complex& w) {
  const HyperConstants& k = GetHypergeometricConstants(a, b, c);
  const Complex first = k.gammaCMinusAMinusB * k.recipGammaCMinusA * k.recipGammaCMinusB * Series(a, b, a + b - c + 1, w);
  Complex second(0.0, 0.0);
  // At w = 0 the power would need the logarithm of zero, so the second term is left out.
  if (!(w.re == 0 && w.im == 0))
    second = k.gammaAPlusBMinusC * k.recipGammaA * k.recipGammaB * Power(w, c - a - b) *
             Series(c - a, c - b, c - a - b + 1, w);
  return k.gammaC * (first + second);
}

Complex LargeHypergeometric2F1(double a, double b, double c, const Complex& z) {
  const HyperConstants& k = GetHypergeometricConstants(a, b, c);
  const Complex u = 1.0 / z;
  const Complex mz = -z;
  const Complex first =
      k.gammaBMinusA * k.recipGammaB * k.recipGammaCMinusA * Power(mz, -a) * Series(a, a - c + 1, a - b + 1, u);
  const Complex second =
      k.gammaAMinusB * k.recipGammaA * k.recipGammaCMinusB * Power(mz, -b) * Series(b, b - c + 1, b - a + 1, u);
  return k.gammaC * (first + second);
}

namespace {
// The caller passes w = 1 - z, so a value known more exactly than the rounded difference keeps its
// precision. The series run in u, whose modulus is |w|/|z|.
Complex Near1(double a, double b, double c, const Complex& z, const Complex& w) {
  const HyperConstants& k = GetHypergeometricConstants(a, b, c);
  const Complex u = 1.0 - 1.0 / z;
  const Complex first =
      k.gammaCMinusAMinusB * k.recipGammaCMinusA * k.recipGammaCMinusB * Power(z, -a) * Series(a, a - c + 1, a + b - c + 1, u);
  Complex second(0.0, 0.0);
  if (!(w.re == 0 && w.im == 0))
    second = k.gammaAPlusBMinusC * k.recipGammaA * k.recipGammaB * Power(w, c - a - b) * Power(z, a - c) *
             Series(c - a, 1 - a, c - a - b + 1, u);
  return k.gammaC * (first + second);
}
}  // namespace

Complex Near1Hypergeometric2F1(double a, double b, double c, const Complex& z) { return Near1(a, b, c, z, 1.0 - z); }

// The limits apply to squared moduli, so 0.8 and 1.2 stand for |z| of about 0.894 and 1.095. With
// a = b = 1, c = 2, z = -1 and w = 2, the tests fall through to v = 0.5, and the result is
// Series(1, 1, 2, 0.5) / 2 = ln 2.
Complex Hypergeometric2F1(double a, double b, double c, const Complex& z, const Complex& w) {
  if (a < 0 && IsIntegral(a)) return Series(a, b, c, z);
  // An integer c - a - b puts a gamma factor of the 1 - z formula at a pole, so near z = 1 such
  // parameters take the plain series instead.
  const bool degenerate =
      IsNonPositiveInteger(c - a) || IsNonPositiveInteger(c - b) || IsIntegral(c - a - b);
  const double wSq = AbsSq(w), zSq = AbsSq(z);
  if (wSq < 0.2 && !degenerate) return OneMinusZHypergeometric2F1(a, b, c, w);
  if (zSq <= 0.8 || (wSq < 0.2 && degenerate)) return Series(a, b, c, z);
  if (zSq >= 1.2) return LargeHypergeometric2F1(a, b, c, z);
  if (AbsSq(z - CPlus()) < 0.1) return GetHypergeometricConstants(a, b, c).SeriesPlus(a, b, c, z);
  if (AbsSq(z - CMinus()) < 0.1) return GetHypergeometricConstants(a, b, c).SeriesMinus(a, b, c, z);
  const Complex v = z / (z - 1.0);
  if (AbsSq(v) < 0.8) return Series(a, c - b, c, v) * Exp(-a * Ln(w));
  // A z at 30 degrees on the unit circle ends here: |w|^2 is 0.268 and |v|^2 is 3.73, but u has
  // modulus 0.518.
  return Near1(a, b, c, z, w);
}
