// Guards every bit of the trigonometric kernels' results: each kernel runs over a
// fixed set of 10^6 arguments (uniform and crowded near the points where the
// kernels branch) and a hash of all result bits must match the recorded value.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "SameBits.h"
#include "Transcendental.h"
#include "VrmRandom.h"

using namespace vrm;

namespace {

constexpr int kCount = 1000000;

// splitmix64; arguments are built with exact operations only (no libm), so the
// set is the same on every build.
class Generator {
 public:
  explicit Generator(uint64_t seed) : fState(seed) {}

  uint64_t Next() {
    uint64_t z = (fState += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return int(Next() % uint64_t(n)); }
  double Unit() { return double(Next() >> 11) * 0x1p-53; }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  double Sign() { return (Next() & 1) ? -1.0 : 1.0; }
  // |x| spread evenly over the binary exponents lo..hi
  double LogUniform(int lo, int hi) { return Sign() * std::ldexp(1.0 + Unit(), lo + Below(hi - lo + 1)); }

  // c itself, a few ulps away, or a small absolute or relative offset from it.
  double Near(double c) {
    switch (Below(4)) {
      case 0:
        return c;
      case 1: {
        const double towards = (Next() & 1) ? Infinity : -Infinity;
        double x = c;
        for (int n = 1 + Below(16); n > 0; --n) x = std::nextafter(x, towards);
        return x;
      }
      case 2:
        return c + Sign() * std::ldexp(Unit(), -Below(60));
      default:
        return c * (1.0 + Sign() * std::ldexp(Unit(), -Below(53)));
    }
  }

 private:
  uint64_t fState;
};

const double kSpecials[] = {0.0, -0.0, Nan, -Nan, Infinity, -Infinity, 0x1p-1074, -0x1p-1074, 0x1p-1022, 1.0, -1.0};

// Angles: one and several turns, Tan's cut at 1000, huge and tiny magnitudes
// (the reduction gives up at 5e19), and the neighbourhoods of k pi/4.
std::vector<double> Angles() {
  Generator g(1);
  std::vector<double> v(std::begin(kSpecials), std::end(kSpecials));
  const double cuts[] = {5.0e19, 1000.0, piHalf - 0.05, piHalf + 0.05, 1e-8};
  while (v.size() < kCount) {
    const int kind = g.Below(10);
    if (kind < 4)
      v.push_back(g.Uniform(-2 * twoPi, 2 * twoPi));
    else if (kind == 4)
      v.push_back(g.Uniform(-1100.0, 1100.0));
    else if (kind == 5)
      v.push_back(g.LogUniform(-60, 66));
    else if (kind < 9)
      v.push_back(g.Near((g.Below(33) - 16) * piFourth));
    else
      v.push_back(g.Sign() * g.Near(cuts[g.Below(5)]));
  }
  return v;
}

// Arguments of the inverse functions: [-1, 1] and a little beyond, near 0 and
// +-1, near the arctangent table's tenths and their reciprocals, and wide magnitudes.
std::vector<double> Ratios() {
  Generator g(2);
  std::vector<double> v(std::begin(kSpecials), std::end(kSpecials));
  while (v.size() < kCount) {
    const int kind = g.Below(10);
    if (kind < 3)
      v.push_back(g.Uniform(-1.0, 1.0));
    else if (kind == 3)
      v.push_back(g.Uniform(-1.1, 1.1));
    else if (kind == 4)
      v.push_back(g.Sign() * g.Near(1.0));
    else if (kind == 5)
      v.push_back(g.Near(0.0));
    else if (kind < 8)
      v.push_back(g.Sign() * g.Near(g.Below(11) / 10.0));
    else if (kind == 8)
      v.push_back(g.Sign() * g.Near(10.0 / (1 + g.Below(10))));
    else
      v.push_back(g.LogUniform(-60, 60));
  }
  return v;
}

// Every pair of two special values.
std::vector<std::pair<double, double>> SpecialPairs() {
  std::vector<std::pair<double, double>> v;
  for (double a : kSpecials)
    for (double b : kSpecials) v.push_back({a, b});
  return v;
}

// (y, x) pairs for Atan2: signed zeros, infinities and NaN on either side, |y|/|x|
// near the tenths, near 1 and wide.
std::vector<std::pair<double, double>> Points() {
  Generator g(3);
  std::vector<std::pair<double, double>> v = SpecialPairs();
  while (v.size() < kCount) {
    const double x = g.Below(4) == 0 ? g.LogUniform(-40, 40) : g.Uniform(-2.0, 2.0);
    const int kind = g.Below(5);
    if (kind == 0)
      v.push_back({g.Uniform(-2.0, 2.0), x});
    else if (kind == 1)
      v.push_back({g.Sign() * x * g.Near(g.Below(11) / 10.0), x});
    else if (kind == 2)
      v.push_back({x, g.Sign() * x * g.Near(g.Below(11) / 10.0)});
    else if (kind == 3)
      v.push_back({g.Sign() * g.Near(x), x});
    else
      v.push_back({g.LogUniform(-300, 300), g.LogUniform(-300, 300)});
  }
  return v;
}

// (a, b) pairs for Power.
std::vector<std::pair<double, double>> Powers() {
  Generator g(4);
  std::vector<std::pair<double, double>> v = SpecialPairs();
  while (v.size() < kCount) {
    const double a = g.Below(5) == 0 ? g.Uniform(-2.0, 2.0) : std::fabs(g.LogUniform(-40, 40));
    const double b = g.Below(3) == 0 ? double(g.Below(21) - 10) : g.Uniform(-10.0, 10.0);
    v.push_back({a, b});
  }
  return v;
}

// Degrees for FastCos: its table range and beyond, near whole degrees.
std::vector<double> DegreesSet() {
  Generator g(5);
  std::vector<double> v(std::begin(kSpecials), std::end(kSpecials));
  while (v.size() < kCount) {
    if (g.Below(2) == 0)
      v.push_back(g.Uniform(-200.0, 200.0));
    else
      v.push_back(g.Near(double(g.Below(191) - 95)));
  }
  return v;
}

// FNV-1a over the 64 bits of each result.
class BitHash {
 public:
  void Add(double r) {
    uint64_t bits = std::bit_cast<uint64_t>(r);
    for (int i = 0; i < 8; ++i, bits >>= 8) fValue = (fValue ^ (bits & 0xff)) * 0x100000001b3ULL;
  }
  uint64_t Value() const { return fValue; }

 private:
  uint64_t fValue = 0xcbf29ce484222325ULL;
};

template <class F>
uint64_t HashOver(const std::vector<double>& args, F f) {
  BitHash h;
  for (double x : args) f(h, x);
  return h.Value();
}

template <class F>
uint64_t HashOver(const std::vector<std::pair<double, double>>& args, F f) {
  BitHash h;
  for (const auto& [a, b] : args) f(h, a, b);
  return h.Value();
}

struct Row {
  const char* name;
  uint64_t expected;
  uint64_t actual;
};

}  // namespace

// The expected hashes were recorded on the kernels as they stood before they were
// tuned for speed (commit fdf66bb), by running this test with every expected value
// 0 and copying the printed actual values. Power goes through the C library's exp
// and log, so its row also follows the installed glibc (Debian 12, 2.36).
TEST(TranscendentalBits, KernelResultsUnchanged) {
  const std::vector<double> angles = Angles(), ratios = Ratios(), degrees = DegreesSet();
  const auto points = Points(), powers = Powers();
  ASSERT_EQ(angles.size(), size_t(kCount));
  ASSERT_EQ(points.size(), size_t(kCount));

  const Row rows[] = {
      {"SineCalc", 0xbadddfc3360fdad8ULL, HashOver(ratios, [](BitHash& h, double x) { h.Add(SineCalc(x)); })},
      {"CosineCalc", 0x9fc87bfb4b2721a7ULL, HashOver(ratios, [](BitHash& h, double x) { h.Add(CosineCalc(x)); })},
      {"Sin", 0x188459609179d366ULL, HashOver(angles, [](BitHash& h, double x) { h.Add(Sin(x)); })},
      {"Cos", 0x44c1e0970756bf22ULL, HashOver(angles, [](BitHash& h, double x) { h.Add(Cos(x)); })},
      {"SinCos", 0xe2a4fbc45076665ULL, HashOver(angles, [](BitHash& h, double x) {
         double s, c;
         SinCos(x, &s, &c);
         h.Add(s);
         h.Add(c);
       })},
      // SinCos's hash: each angle of a pair gives SinCos's bits.
      {"SinCosPair", 0xe2a4fbc45076665ULL, [&] {
         BitHash h;
         for (size_t i = 0; i + 1 < angles.size(); i += 2) {
           double s0, c0, s1, c1;
           SinCosPair(angles[i], angles[i + 1], &s0, &c0, &s1, &c1);
           h.Add(s0);
           h.Add(c0);
           h.Add(s1);
           h.Add(c1);
         }
         return h.Value();
       }()},
      {"Tan", 0xb57453749a273311ULL, HashOver(angles, [](BitHash& h, double x) { h.Add(Tan(x)); })},
      {"FastCos", 0x54b7c2c0d9696c2fULL, HashOver(degrees, [](BitHash& h, double x) { h.Add(FastCos(x)); })},
      {"Atan", 0x217b42c305f1ebaaULL, HashOver(ratios, [](BitHash& h, double x) { h.Add(Atan(x)); })},
      // Atan's hash: each lane of the pair gives Atan's bits, whatever argument shares the pair.
      {"AtanPair", 0x217b42c305f1ebaaULL, [&] {
         BitHash h;
         for (size_t i = 0; i + 1 < ratios.size(); i += 2) {
           double a0, a1;
           AtanPair(ratios[i], ratios[i + 1], &a0, &a1);
           h.Add(a0);
           h.Add(a1);
         }
         return h.Value();
       }()},
      {"Asin", 0x945c8963c56c3986ULL, HashOver(ratios, [](BitHash& h, double x) { h.Add(Asin(x)); })},
      {"Acos", 0x3a4d000e6822835aULL, HashOver(ratios, [](BitHash& h, double x) { h.Add(Acos(x)); })},
      {"Atan2", 0x452cc3fe2126dcf1ULL, HashOver(points, [](BitHash& h, double y, double x) { h.Add(Atan2(y, x)); })},
      {"Power", 0xe11f770ccf82467dULL, HashOver(powers, [](BitHash& h, double a, double b) { h.Add(Power(a, b)); })},
  };
  for (const Row& r : rows)
    EXPECT_EQ(r.actual, r.expected) << r.name << ": actual 0x" << std::hex << r.actual << " expected 0x" << r.expected;
}

// The paired sine and cosine against the scalar function: a fine grid over (-pi, pi), and
// the edges of its folds and octants, every edge beside every other so that each side meets
// each case, the scalar fallbacks included.
TEST(TranscendentalBits, SinCosPairKeepsTheScalarBitsAtTheEdges) {
  std::vector<double> angles;
  for (int k = -2880; k <= 2880; ++k) angles.push_back(k * (vrm::pi / 2880) * (1 - 1e-9));
  const auto random = VrmRandom::Initialize(86);
  for (int k = 0; k < 20000; ++k) angles.push_back((2 * VrmRandom::Number(*random) - 1) * vrm::pi);
  std::vector<double> edges;
  for (const double e : {vrm::pi, vrm::piHalf, vrm::piFourth})
    for (const double a : {e, std::nextafter(e, 0.0), std::nextafter(e, 4.0)}) {
      edges.push_back(a);
      edges.push_back(-a);
    }
  for (const double a : {0.0, -0.0, 1e-300, -1e-300, 4.0, -7.0, 1e20, vrm::Infinity, -vrm::Infinity, vrm::Nan})
    edges.push_back(a);
  const auto same = [](double a, double b) {
    double sa, ca, sb, cb, s, c, t, d;
    vrm::SinCosPair(vrm::Radians(a), vrm::Radians(b), &sa, &ca, &sb, &cb);
    vrm::SinCos(vrm::Radians(a), &s, &c);
    vrm::SinCos(vrm::Radians(b), &t, &d);
    return SameBits(sa, s) && SameBits(ca, c) && SameBits(sb, t) && SameBits(cb, d);
  };
  for (std::size_t k = 0; k < angles.size(); ++k)
    ASSERT_TRUE(same(angles[k], angles[angles.size() - 1 - k])) << angles[k] << " " << angles[angles.size() - 1 - k];
  for (const double a : edges)
    for (const double b : edges) ASSERT_TRUE(same(a, b)) << a << " " << b;
}

// Inline, reducing inline, and for a latitude: bit for bit the scalar, across the octants'
// bounds and beyond the ranges where each hands over. Sin is SinCos's sine and SinInline its
// inline form; Tan is the quotient of SinCos's sine and cosine where TanOf takes it; Cos is
// SinCos's cosine wherever that is not 0 (at +-pi/2 the zeros' signs may differ), as CosOf and
// CosInline take it.
TEST(TranscendentalBits, SinCosInlineKeepsTheScalarBits) {
  std::vector<double> angles;
  for (int k = -5760; k <= 5760; ++k) angles.push_back(k * (vrm::pi / 1440) * (1 - 1e-9));
  for (int k = -314159; k <= 314159; ++k) angles.push_back(k * 1e-5);
  for (const double e : {vrm::piFourth, vrm::piHalf, 3 * vrm::piFourth, vrm::pi})
    for (const double d : {-2.0, -1.0, 1.0, 2.0}) {
      angles.push_back(e + d * std::ldexp(e, -53));
      angles.push_back(-e + d * std::ldexp(e, -53));
    }
  const auto random = VrmRandom::Initialize(87);
  for (int k = 0; k < 20000; ++k) angles.push_back((2 * VrmRandom::Number(*random) - 1) * 3 * vrm::pi);
  for (const double e : {vrm::pi, vrm::piHalf, vrm::piFourth, 3 * vrm::piHalf, vrm::twoPi, 5.0e19})
    for (const double a : {e, std::nextafter(e, 0.0), std::nextafter(e, 1e30)}) {
      angles.push_back(a);
      angles.push_back(-a);
    }
  for (const double a : {0.0, -0.0, 1e-300, -1e-300, 4e-324, -4e-324, 1e6, -1e15, 1e300, vrm::Infinity,
                         -vrm::Infinity, vrm::Nan})
    angles.push_back(a);
  for (const double a : angles) {
    double s, c, s0, c0, s1, c1;
    vrm::SinCos(vrm::Radians(a), &s, &c);
    vrm::SinCosInline(vrm::Radians(a), &s0, &c0);
    vrm::SinCosInline<true>(vrm::Radians(a), &s1, &c1);
    ASSERT_TRUE(SameBits(s0, s) && SameBits(c0, c)) << a;
    ASSERT_TRUE(SameBits(s1, s) && SameBits(c1, c)) << a;
    vrm::SinCosLatitude(vrm::Radians(a), &s1, &c1);
    ASSERT_TRUE(SameBits(s1, s) && SameBits(c1, c)) << a;
    ASSERT_TRUE(SameBits(vrm::Sin(vrm::Radians(a)), s) && SameBits(vrm::SinInline(vrm::Radians(a)), s)) << a;
    ASSERT_TRUE(SameBits(vrm::TanOf(vrm::Radians(a), s, c), vrm::Tan(vrm::Radians(a)))) << a;
    ASSERT_TRUE(SameBits(vrm::CosOf(vrm::Radians(a), c), vrm::Cos(vrm::Radians(a)))) << a;
    ASSERT_TRUE(SameBits(vrm::CosInline(vrm::Radians(a)), vrm::Cos(vrm::Radians(a)))) << a;
  }
}

// Atan2 with Asin, Acos or Atan on the two lanes of one arctangent, and Atan2 and Atan alone on
// one lane: bit for bit the calls, at Atan2's exact cases, NaN, infinities, signed zeros, the
// bands of the kernels and on a dense sweep.
TEST(TranscendentalBits, PairedArctangentsKeepTheCallsBits) {
  const double specials[] = {0.0,  -0.0, 1e-300, -1e-300, 1,     -1,   0.7,  std::nextafter(0.7, 0.0),
                             0.72, 0.5,  -0.3,   2,       -1e300, INFINITY, -INFINITY, NAN};
  std::vector<std::tuple<double, double, double>> cases;
  const size_t n = std::size(specials);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      for (size_t k : {i, j, (i + j) % n}) cases.emplace_back(specials[i], specials[j], specials[k]);
  for (int k = 0; k <= 20000; ++k) {
    const double a = -vrm::pi + 2 * vrm::pi * k / 20000;
    cases.emplace_back(std::sin(a), std::cos(a) * 3, std::cos(a));
    cases.emplace_back(std::cos(a) * 1e-3, std::sin(a), 1 - k * 1e-17);
    cases.emplace_back(std::sin(a), std::cos(a), 5 * std::tan(a / 2.1));
  }
  const auto Number = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return std::string(text);
  };
  int misses = 0;
  const struct {
    const char* name;
    void (*paired)(double, double, double, double*, double*);
    double (*call)(double);
  } pairings[] = {
      {"asin", vrm::Atan2AndAsin, [](double u) { return double(vrm::Asin(u)); }},
      {"acos", vrm::Atan2AndAcos, [](double u) { return double(vrm::Acos(u)); }},
      {"atan", vrm::Atan2AndAtan, [](double u) { return double(vrm::Atan(u)); }},
  };
  for (const auto& [y, x, u] : cases) {
    for (const auto& pairing : pairings) {
      double atan2, other;
      pairing.paired(y, x, u, &atan2, &other);
      const double a = vrm::Atan2(y, x), b = pairing.call(u);
      // AsinInline of one argument takes any: beyond [-1, 1] and for NaN it is Asin.
      if (SameBits(atan2, a) && SameBits(other, b) && SameBits(vrm::Atan2Inline(y, x), a) &&
          (pairing.paired != vrm::Atan2AndAsin || SameBits(vrm::AsinInline(u), b)) &&
          // AtanInline gives a NaN for NaN, with no sign or payload promised.
          (pairing.paired != vrm::Atan2AndAtan ||
           (std::isnan(u) ? std::isnan(vrm::AtanInline(u)) : SameBits(vrm::AtanInline(u), b))))
        continue;
      if (++misses <= 5)
        ADD_FAILURE() << pairing.name << " " << Number(y) << " " << Number(x) << " " << Number(u) << ": "
                      << Number(atan2) << " " << Number(other) << " not " << Number(a) << " " << Number(b);
    }
  }
  EXPECT_EQ(misses, 0);
}

// Exp and Ln are the C library's exp and log, called past the wrapper that sets errno: bit for bit
// the library's, at the edges of their ranges, on the specials and over every binary exponent.
TEST(TranscendentalBits, ExpAndLnAreTheLibrarysOwn) {
  // Through volatile pointers, so that no value is folded while compiling.
  double (*volatile libraryExp)(double) = static_cast<double (*)(double)>(std::exp);
  double (*volatile libraryLog)(double) = static_cast<double (*)(double)>(std::log);
  // Zeros, subnormals and the edges where exp overflows and underflows.
  std::vector<double> arguments = {0.0, -0.0, 1.0, -1.0, 0x1p-1074, -0x1p-1074, 0x1p-1022, 1e300, -1e300,
                                   709.782712893384, 709.79, -745.13321910194111, -745.2, INFINITY, -INFINITY, NAN};
  Generator g(20261229);
  for (int k = 0; k < 200000; ++k) {
    arguments.push_back(g.LogUniform(-1074, 1023));
    arguments.push_back(g.Uniform(-750, 750));
    arguments.push_back(g.Near(1.0));
  }
  int misses = 0;
  for (const double x : arguments) {
    const double e = vrm::Exp(x), l = vrm::Ln(x), expected = libraryExp(x), logged = libraryLog(x);
    if (SameBits(e, expected) && SameBits(l, logged)) continue;
    if (++misses <= 5)
      ADD_FAILURE() << std::hexfloat << x << ": exp " << e << " not " << expected << ", log " << l << " not " << logged;
  }
  EXPECT_EQ(misses, 0);
}
