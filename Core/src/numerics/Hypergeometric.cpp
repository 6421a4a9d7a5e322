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
// absSum, when given, receives the sum of the moduli of the terms (infinite when
// the sum stopped before converging): its ratio to the modulus of the result
// measures what rounding in the sum can cost.
// Inside the unit disc, and for a terminating series, the sum ends only on
// convergence (NaN at the term cap); elsewhere a term that is not smaller than
// the one before it ends the sum after 21 terms.
Complex Series(double a, double b, double c, const Complex& u, double* absSum = nullptr) {
  constexpr int kTermCap = 200000;
  const bool mayDiverge = !(AbsSq(u) < 1) && !(a <= 0 && a == std::trunc(a)) && !(b <= 0 && b == std::trunc(b));
  Complex sum(1.0, 0.0), power(1.0, 0.0);
  double k = 1.0, moduli = 1.0;
  double previous = 1.0;  // squared modulus of the last term added
  for (int n = 1;; ++n) {
    if (n > kTermCap) return Complex(vrm::Nan, vrm::Nan);
    k = k * (a + n - 1) * (b + n - 1) / (n * (c + n - 1));
    power *= u;
    const Complex t = k * power;
    const double tSq = AbsSq(t);
    if (mayDiverge && n >= 21 && !(tSq < previous)) {
      moduli = vrm::Infinity;  // stopped before converging: no digit is vouched for
      break;
    }
    sum += t;
    moduli += std::sqrt(tSq);
    if (tSq <= 1e-32) break;
    if (tSq != tSq) return Complex(vrm::Nan, vrm::Nan);
    previous = tSq;
  }
  if (absSum) *absSum = moduli;
  return sum;
}

inline Complex Power(const Complex& z, double p) { return Exp(p * Ln(z)); }

inline bool IsIntegral(double x) { return x == std::trunc(x); }
inline bool IsNonPositiveInteger(double x) { return x <= 0 && IsIntegral(x); }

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

namespace {
// 1/Gamma(x), which vanishes at the poles where the C library gives NaN.
double RecipGamma(double x) { return IsNonPositiveInteger(x) ? 0.0 : 1.0 / std::tgamma(x); }
}  // namespace

HyperConstants::HyperConstants(double a, double b, double c) {
  recipGammaA = RecipGamma(a);
  recipGammaB = RecipGamma(b);
  gammaC = std::tgamma(c);
  recipGammaC = 1.0 / gammaC;
  gammaBMinusA = std::tgamma(b - a);
  gammaAMinusB = std::tgamma(a - b);
  recipGammaCMinusA = RecipGamma(c - a);
  recipGammaCMinusB = RecipGamma(c - b);
  gammaAPlusBMinusC = std::tgamma(a + b - c);
  gammaCMinusAMinusB = std::tgamma(c - a - b);
  for (Complex& x : d) x = Complex(0.0, 0.0);
  d[0] = Complex(1.0, 0.0);
  // d_i = (a)_i/i! F(-i, b; c; 2). The polynomials F_i = F(-i, b; c; 2) follow the
  // contiguous relation (c + i) F_(i+1) = (c - 2b) F_i + i F_(i-1), which keeps
  // the digits that summing each polynomial cancels (its terms grow as 3^i).
  double q = 1.0;  // (a)_i / i!
  double previous = 1.0, current = 1.0 - 2.0 * b / c;
  for (int i = 1; i < kTerms; ++i) {
    q = q * (a + i - 1) / i;
    if (q == 0) break;
    d[i] = Complex(q * current, 0.0);
    const double next = ((c - 2.0 * b) * current + i * previous) / (c + i);
    previous = current;
    current = next;
  }
}

namespace {

// A value and a bound on the relative error that rounding may have given it,
// in units of the rounding of one operation.
struct Estimate {
  Complex value;
  double condition;
};

constexpr double kRounding = 2.220446049250313e-16;
// A representation whose estimate is within this is taken at once.
constexpr double kGood = 1e-13;
// No representation within this: the result is NaN rather than a wrong number.
constexpr double kUsable = 1e-10;

inline double ErrorOf(const Estimate& e) {
  const double err = e.condition * kRounding;
  return err == err ? err : vrm::Infinity;
}

// S(a, b, c; u) with its condition.
Estimate SeriesOf(double a, double b, double c, const Complex& u) {
  double moduli;
  const Complex sum = Series(a, b, c, u, &moduli);
  const double size = Abs(sum);
  return {sum, size > 0 ? moduli / size : vrm::Infinity};
}

// factor * (x + y), where x and y hold the scaled series whose conditions are
// cx and cy: cancellation between them multiplies their errors; the gamma values
// and powers of the factors cost a few roundings more.
Estimate Combined(double factor, const Complex& x, double cx, const Complex& y, double cy) {
  const Complex v = x + y;
  const double size = Abs(v);
  const double spread = Abs(x) * cx + Abs(y) * cy;
  return {factor * v, size > 0 ? 8.0 + spread / size : vrm::Infinity};
}

Estimate OneMinusZ(double a, double b, double c, const Complex& w) {
  const HyperConstants& k = GetHypergeometricConstants(a, b, c);
  const Estimate s1 = SeriesOf(a, b, a + b - c + 1, w);
  const Complex first = k.gammaCMinusAMinusB * k.recipGammaCMinusA * k.recipGammaCMinusB * s1.value;
  Complex second(0.0, 0.0);
  double c2 = 0.0;
  if (!(w.re == 0 && w.im == 0)) {
    const Estimate s2 = SeriesOf(c - a, c - b, c - a - b + 1, w);
    second = k.gammaAPlusBMinusC * k.recipGammaA * k.recipGammaB * Power(w, c - a - b) * s2.value;
    c2 = s2.condition;
  }
  return Combined(k.gammaC, first, s1.condition, second, c2);
}

Estimate Large(double a, double b, double c, const Complex& z) {
  const HyperConstants& k = GetHypergeometricConstants(a, b, c);
  const Complex u = 1.0 / z;
  const Complex mz = -z;
  const Estimate s1 = SeriesOf(a, a - c + 1, a - b + 1, u), s2 = SeriesOf(b, b - c + 1, b - a + 1, u);
  const Complex first = k.gammaBMinusA * k.recipGammaB * k.recipGammaCMinusA * Power(mz, -a) * s1.value;
  const Complex second = k.gammaAMinusB * k.recipGammaA * k.recipGammaCMinusB * Power(mz, -b) * s2.value;
  return Combined(k.gammaC, first, s1.condition, second, s2.condition);
}

Estimate Near1(double a, double b, double c, const Complex& z, const Complex& w) {
  const HyperConstants& k = GetHypergeometricConstants(a, b, c);
  const Complex u = 1.0 - 1.0 / z;
  const Estimate s1 = SeriesOf(a, a - c + 1, a + b - c + 1, u);
  const Complex first = k.gammaCMinusAMinusB * k.recipGammaCMinusA * k.recipGammaCMinusB * Power(z, -a) * s1.value;
  Complex second(0.0, 0.0);
  double c2 = 0.0;
  if (!(w.re == 0 && w.im == 0)) {
    const Estimate s2 = SeriesOf(c - a, 1 - a, c - a - b + 1, u);
    second = k.gammaAPlusBMinusC * k.recipGammaA * k.recipGammaB * Power(w, c - a - b) * Power(z, a - c) * s2.value;
    c2 = s2.condition;
  }
  return Combined(k.gammaC, first, s1.condition, second, c2);
}

// prefactor * S(a, b, c; u): one series under a power.
Estimate Transformed(const Complex& prefactor, double a, double b, double c, const Complex& u) {
  Estimate e = SeriesOf(a, b, c, u);
  e.value = e.value * prefactor;
  e.condition += 8.0;
  return e;
}

// The expansion in v = z/(z - 2), summed until it converges. Where c = 2b every odd
// coefficient vanishes, so it ends only after two small terms in a row.
Estimate Expansion(const Complex* d, double a, const Complex& z) {
  const Complex v = z / (z - 2.0);
  Complex sum(0.0, 0.0), power(1.0, 0.0);
  double moduli = 0.0, lastSq = vrm::Infinity;
  bool converged = false;
  for (int i = 0; i < HyperConstants::kTerms; ++i) {
    const Complex t = d[i] * power;
    sum += t;
    moduli += Abs(t);
    const double tSq = AbsSq(t);
    if (i > 1 && tSq + lastSq <= 1e-34 * AbsSq(sum)) {
      converged = true;
      break;
    }
    lastSq = tSq;
    power *= v;
  }
  const double size = Abs(sum);
  const double condition = converged && size > 0 ? 8.0 + moduli / size : vrm::Infinity;
  return {Exp(-a * Ln(1.0 - z / 2.0)) * sum, condition};
}

// The other representations that converge at z, tried in turn when the one for
// the region has lost too many digits; the most accurate is kept.
Estimate BestOf(Estimate best, double a, double b, double c, const Complex& z, const Complex& w, bool degenerate) {
  constexpr double kFast = 0.95;  // |u|^2 below which a series converges in at most ~1500 terms
  auto consider = [&best](const Estimate& e) {
    if (ErrorOf(e) < ErrorOf(best)) best = e;
    return ErrorOf(best) <= kGood;
  };
  if (AbsSq(z) < kFast) {
    if (consider(SeriesOf(a, b, c, z))) return best;
    if (consider(Transformed(Power(w, c - a - b), c - a, c - b, c, z))) return best;  // Euler
  }
  const Complex v = z / (z - 1.0);
  if (AbsSq(v) < kFast) {  // both Pfaff transformations
    if (consider(Transformed(Power(w, -a), a, c - b, c, v))) return best;
    if (consider(Transformed(Power(w, -b), b, c - a, c, v))) return best;
  }
  if (!degenerate && AbsSq(w) < kFast && consider(OneMinusZ(a, b, c, w))) return best;
  if (!IsIntegral(a - b) && AbsSq(z) > 1 / kFast && consider(Large(a, b, c, z))) return best;
  if (!degenerate && AbsSq(1.0 - 1.0 / z) < kFast && consider(Near1(a, b, c, z, w))) return best;
  if (AbsSq(z / (z - 2.0)) < 0.64) consider(Expansion(GetHypergeometricConstants(a, b, c).d, a, z));
  return best;
}

}  // namespace

Complex HyperConstants::SeriesPlus(double a, double b, double c, const Complex& z) const {
  return HypergeometricSeries(d, a, b, c, 1.0 - z, z);
}

Complex HyperConstants::SeriesMinus(double a, double b, double c, const Complex& z) const {
  return HypergeometricSeries(d, a, b, c, 1.0 - z, z);
}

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

Complex HypergeometricSeries(const Complex* d, double a, double, double, const Complex&, const Complex& z) {
  return Expansion(d, a, z).value;
}

Complex OneMinusZHypergeometric2F1(double a, double b, double c, const Complex& w) {
  return OneMinusZ(a, b, c, w).value;
}

Complex LargeHypergeometric2F1(double a, double b, double c, const Complex& z) { return Large(a, b, c, z).value; }

Complex Near1Hypergeometric2F1(double a, double b, double c, const Complex& z) { return Near1(a, b, c, z, 1.0 - z).value; }

Complex Hypergeometric2F1(double a, double b, double c, const Complex& z, const Complex& w) {
  if (a < 0 && IsIntegral(a)) return Series(a, b, c, z);
  const bool degenerate =
      IsNonPositiveInteger(c - a) || IsNonPositiveInteger(c - b) || IsIntegral(c - a - b);
  const double wSq = AbsSq(w), zSq = AbsSq(z);
  // The representation for the region, as long as it keeps its digits.
  Estimate e;
  if (wSq < 0.2 && !degenerate)
    e = OneMinusZ(a, b, c, w);
  else if (zSq <= 0.8 || (wSq < 0.2 && degenerate))
    e = SeriesOf(a, b, c, z);
  else if (zSq >= 1.2)
    e = Large(a, b, c, z);
  else if (AbsSq(z - CPlus()) < 0.1 || AbsSq(z - CMinus()) < 0.1)
    e = Expansion(GetHypergeometricConstants(a, b, c).d, a, z);
  else {
    const Complex v = z / (z - 1.0);
    if (AbsSq(v) < 0.8) {
      e = Transformed(Exp(-a * Ln(w)), a, c - b, c, v);
    } else {
      e = Near1(a, b, c, z, w);
    }
  }
  if (ErrorOf(e) <= kGood) return e.value;
  e = BestOf(e, a, b, c, z, w, degenerate);
  return ErrorOf(e) <= kUsable ? e.value : Complex(vrm::Nan, vrm::Nan);
}
