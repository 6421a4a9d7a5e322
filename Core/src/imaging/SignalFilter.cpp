/*
 * Evaluates resampling kernels at a signed distance and sums lists of numbers with little rounding
 * loss. Constructors work out the reciprocals and offsets once, so F only reads the object and
 * depends on nothing but x and those fields. Apart from the box, which returns 1 everywhere, the
 * kernels cut themselves off, at fSupport, at a wider fExtent or at a fixed or scaled distance.
 * Peak values differ from kernel to kernel, so weights cannot be assumed to add up to 1.
 */
#include "SignalFilter.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <utility>

#include "NumericalMethods.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// Needs x other than 0, where this would be 0/0; Kaiser::F returns 1 before it gets here.
double Sinc(double x) {
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// Nodes -0.025, 0, 0.025, ..., 1.025.
constexpr std::size_t kOptimalEnergyNodes = 43;
constexpr double kOptimalEnergyRange[kOptimalEnergyNodes] = {
    0.99336, 0.98408, 0.9748,  0.94708, 0.93409, 0.91498, 0.8957,  0.87605, 0.85232, 0.83052, 0.80723,
    0.78173, 0.75696, 0.73128, 0.70686, 0.68296, 0.65948, 0.63234, 0.60675, 0.57303, 0.54482, 0.51341,
    0.48111, 0.44843, 0.41493, 0.38189, 0.34996, 0.31849, 0.2876,  0.25793, 0.22992, 0.20212, 0.17534,
    0.15028, 0.12665, 0.10394, 0.08269, 0.0639,  0.04723, 0.03279, 0.02462, 0.0,     -0.02462};

double OptimalEnergyNode(std::size_t i) { return -0.025 + 0.025 * static_cast<double>(i); }

}  // namespace

double SignalFilter::F(double) const { return 1; }

double Tevarin::F(double x) const { return x == 0 ? 1 : 0; }

Kaiser::Kaiser(double support, double beta)
    : SignalFilter(support), fInverseSupport(1 / support), fBeta(beta), fInverseI0Beta(1 / Bessel(beta)) {}

double Kaiser::F(double x) const {
  if (std::fabs(x) > fSupport) return 0;
  if (x == 0) return 1;
  const double r = x * fInverseSupport;
  // The factor fInverseI0Beta makes the window 1 at the centre. At the support r is 1 and
  // Bessel(0) is 1, so the window ends at 1/I0(beta), not at 0.
  return Sinc(x) * Bessel(fBeta * std::sqrt(1 - r * r)) * fInverseI0Beta;
}

double Kaiser::Bessel(double x) {
  const double a = std::fabs(x);
  // The split at 3.75 keeps t at or below 1 in both polynomials.
  if (a < 3.75) {
    const double t = (x / 3.75) * (x / 3.75);
    return 1 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
  }
  const double t = 3.75 / a;
  return std::exp(a) / std::sqrt(a) *
         (0.39894228 +
          t * (0.01328592 +
               t * (0.00225319 +
                    t * (-0.00157565 +
                         t * (0.00916281 + t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377))))))));
}

double Lanczos::F(double x) const {
  if (x == 0) return 1;
  if (std::fabs(x) > fSupport) return 0;
  const double px = std::numbers::pi * x;
  // This is sinc(x) times sinc(x / support) over one denominator: support 2 and x = 0.5 give 2 * 1
  // * 0.7071 / 2.4674, about 0.573.
  return fSupport * std::sin(px) * std::sin(px * fInverseSupport) / (px * px);
}

Gaussian::Gaussian(double support, double alpha) : SignalFilter(support), fAlpha(alpha), fLn2(std::numbers::ln2) {
  // fOffset is still 0 during this call, so F returns the bare exponential. Support 1 and alpha 2
  // give an offset of 0.25 and a peak of 0.75.
  fOffset = F(support);
}

double Gaussian::F(double x) const {
  if (std::fabs(x) > fSupport) return 0;
  return std::exp(-fLn2 * fAlpha * x * x) - fOffset;
}

SquareGaussian::SquareGaussian(double support, double alpha)
    : SignalFilter(support), fExtent(support * kSqrt2), fAlpha(alpha), fLn2(std::numbers::ln2) {
  // Taken at fExtent, the distance where F cuts, while Support() keeps returning the unscaled
  // support.
  fOffset = F(fExtent);
}

double SquareGaussian::F(double x) const {
  if (std::fabs(x) > fExtent) return 0;
  return std::exp(-fLn2 * fAlpha * x * x) - fOffset;
}

double Bartlett::F(double x) const {
  const double a = std::fabs(x);
  return a > fSupport ? 0 : 1 - a * fInverseSupport;
}

// fInverseExtent reads fExtent, so fExtent must stay declared before it.
Pyramid::Pyramid(double support) : SignalFilter(support), fExtent(support * kSqrt2), fInverseExtent(1 / fExtent) {}

double Pyramid::F(double x) const {
  const double a = std::fabs(x);
  return a > fExtent ? 0 : 1 - a * fInverseExtent;
}

double MitchellNetravali::F(double x) const {
  const double a = std::fabs(x);
  if (a > 2) return 0;
  const double B = fB, C = fC;
  // With B = C = 1/3 this gives 5.333 at 0 and both branches give 0.333 at 1, so weights at unit
  // spacing sum to 6.
  if (a < 1) return ((12 - 9 * B - 6 * C) * a + (-18 + 12 * B + 6 * C)) * a * a + (6 - 2 * B);
  return (((-B - 6 * C) * a + (6 * B + 30 * C)) * a + (-12 * B - 48 * C)) * a + (8 * B + 24 * C);
}

double Bicubic::F(double x) const {
  const double t = std::fabs(x) * fInverseSupport;
  if (t > 2) return 0;
  // With support 1, x = 0.5 gives 0.5625 and x = 1.5 gives -0.0625 from the outer branch; the
  // branches meet at 0 for t = 1.
  if (t < 1) return (1.5 * t - 2.5) * t * t + 1;
  return ((-0.5 * t + 2.5) * t - 4) * t + 2;
}

double OptimalEnergy::F(double x) const {
  const double a = std::fabs(x);
  // The negated test also catches NaN, which must not reach the integer cast below.
  if (!(a < 1)) return a >= 1 ? 0 : std::numeric_limits<double>::quiet_NaN();
  // The node at i/40 and the two above it; near 1 the last three, inside the table.
  std::size_t first = static_cast<std::size_t>(std::nearbyint(40 * a)) + 1;
  // For a = 0.99 the rounded start is 41, whose third node would be past the end, so 40 is used:
  // nodes 0.975, 1 and 1.025.
  if (first + 3 > kOptimalEnergyNodes) first = kOptimalEnergyNodes - 3;
  const double xs[3] = {OptimalEnergyNode(first), OptimalEnergyNode(first + 1), OptimalEnergyNode(first + 2)};
  double y = 0, dy = 0;
  if (!InterExtrapolate(xs, kOptimalEnergyRange + first, 3, a, &y, &dy))
    return std::numeric_limits<double>::quiet_NaN();
  return y;
}

double StableSum(std::vector<double>& v) {
  // The index of the smaller magnitude; a NaN is never smaller.
  auto smaller = [&v](std::size_t i, std::size_t j) { return std::fabs(v[j]) < std::fabs(v[i]) ? j : i; };
  // Each pass scans the whole list, so the cost is quadratic. {4, 1, 2} is reordered to {4, 2, 1},
  // shrinks to {4, 3} and returns 7.
  while (v.size() >= 3) {
    const std::size_t n = v.size();
    // The two smallest magnitudes go to the last two places, read from the end.
    std::size_t least = n - 1;
    for (std::size_t i = n - 1; i-- > 0;) least = smaller(least, i);
    std::swap(v[least], v[n - 1]);
    std::size_t next = n - 2;
    for (std::size_t i = n - 2; i-- > 0;) next = smaller(next, i);
    std::swap(v[next], v[n - 2]);
    v[n - 2] += v[n - 1];
    v.pop_back();
  }
  if (v.empty()) return 0;
  return v.size() == 1 ? v[0] : v[0] + v[1];
}
