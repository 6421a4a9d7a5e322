/*
 * Checks the filter kernels at chosen points, the Bessel function behind the Kaiser window and the
 * summation helper StableSum. Kernels are called through pointers to their base class in one table
 * of expected values; Kaiser and OptimalEnergy get further tests along their range and at its
 * edge.
 */
#include <gtest/gtest.h>

#include <boost/math/special_functions/bessel.hpp>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "SignalFilter.h"

namespace {

struct KernelRow {
  const char* name;
  std::shared_ptr<SignalFilter> kernel;
  double x;
  double expected;
};

}  // namespace

TEST(SignalFilter, KernelValues) {
  // The base class itself is the box. Its F is 1 even at -40, so it does not cut at its own
  // support of 0.5.
  const auto box = std::make_shared<SignalFilter>();
  const auto tevarin = std::make_shared<Tevarin>();
  const auto gaussian = std::make_shared<Gaussian>(1, 1);
  const auto mitchell = std::make_shared<MitchellNetravali>(1.0 / 3, 1.0 / 3);
  const auto bicubic = std::make_shared<Bicubic>(1);
  const auto lanczos = std::make_shared<Lanczos>(3);
  const auto bartlett = std::make_shared<Bartlett>(2);
  const auto pyramid = std::make_shared<Pyramid>(1);
  const auto square = std::make_shared<SquareGaussian>(1, 1);
  const auto kaiser = std::make_shared<Kaiser>(3, 4);
  // Worked values: Bartlett of radius 2 gives 1 - 0.5 / 2 = 0.75 at 0.5, and Mitchell gives 6 - 2
  // / 3 = 16 / 3 at 0. Tevarin is 1 at exactly 0 only.
  const KernelRow rows[] = {
      {"box", box, 0, 1},
      {"box", box, 0.75, 1},
      {"box", box, -40, 1},
      {"tevarin", tevarin, 0, 1},
      {"tevarin", tevarin, 1e-300, 0},
      {"tevarin", tevarin, -0.5, 0},
      {"gaussian", gaussian, 0, 0.5},
      {"gaussian", gaussian, 1, 0},
      {"gaussian", gaussian, -1.5, 0},
      {"mitchell", mitchell, 0, 16.0 / 3},
      {"mitchell", mitchell, 2, 0},
      {"mitchell", mitchell, 1, 1.0 / 3},  // six times the published 1/18
      {"bicubic", bicubic, 0, 1},
      {"bicubic", bicubic, 1, 0},
      {"bicubic", bicubic, 2, 0},
      {"bicubic", bicubic, 1.5, -0.0625},
      {"bicubic", bicubic, -1.5, -0.0625},
      {"lanczos", lanczos, 0, 1},
      {"lanczos", lanczos, 1, 0},
      {"lanczos", lanczos, 3.5, 0},
      {"kaiser", kaiser, 0, 1},
      {"kaiser", kaiser, 2, 0},
      {"kaiser", kaiser, 3.01, 0},
      {"bartlett", bartlett, 0.5, 0.75},
      {"bartlett", bartlett, -2.5, 0},
      // Both cut at the half-diagonal sqrt(2) while reporting support 1.
      {"pyramid", pyramid, 1, 1 - 1 / std::numbers::sqrt2},
      {"pyramid", pyramid, 1.5, 0},
      {"square gaussian", square, 1.4142135623730951, 0},
      {"square gaussian", square, 0, 1 - 0.25},
  };
  for (const KernelRow& row : rows)
    EXPECT_NEAR(row.kernel->F(row.x), row.expected, 1e-12) << row.name << " at " << row.x;
  EXPECT_EQ(box->Support(), 0.5);
  EXPECT_EQ(tevarin->Support(), 1);
  EXPECT_EQ(mitchell->Support(), 2);
  EXPECT_EQ(pyramid->Support(), 1);
  EXPECT_EQ(square->Support(), 1);
  // Support need not be where F ends: bicubic is still -0.0625 at 1.5.
  EXPECT_EQ(bicubic->Support(), 1);
}

TEST(SignalFilter, KaiserWithFlatWindowIsTheCutSinc) {
  const Kaiser kaiser(2, 0);
  // 0 is left out because the reference would divide 0 by 0; it is checked separately below.
  for (double x : {-2.0, -1.7, -0.5, 0.25, 0.5, 1.0, 1.3, 1.999, 2.0}) {
    const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    EXPECT_NEAR(kaiser.F(x), sinc, 1e-15) << x;
  }
  EXPECT_EQ(kaiser.F(2.0001), 0);
  EXPECT_EQ(kaiser.F(0), 1);
}

TEST(SignalFilter, BesselAgreesWithBoostMath) {
  EXPECT_EQ(Kaiser::Bessel(3.7), Kaiser::Bessel(-3.7));
  EXPECT_EQ(Kaiser::Bessel(12.5), Kaiser::Bessel(-12.5));
  EXPECT_EQ(Kaiser::Bessel(0), 1);
  double worst = 0;
  for (int i = 0; i <= 3000; ++i) {
    const double x = i * 0.01;
    const double reference = boost::math::cyl_bessel_i(0, x);
    // The error is relative because the function grows from 1 to nearly 8e11 at 30.
    worst = std::max(worst, std::fabs(Kaiser::Bessel(x) - reference) / reference);
  }
  EXPECT_LT(worst, 2e-7);
}

TEST(SignalFilter, OptimalEnergyStaysInsideItsTable) {
  const OptimalEnergy kernel;
  EXPECT_NEAR(kernel.F(0), 0.98408, 1e-12);
  EXPECT_NEAR(kernel.F(0.5), 0.51341, 1e-12);
  EXPECT_NEAR(kernel.F(-0.5), 0.51341, 1e-12);
  EXPECT_EQ(kernel.F(1), 0);
  EXPECT_EQ(kernel.F(-3), 0);
  // Up to just below 1 the profile is finite and stays near the last nodes.
  for (double x = 0.95; x < 1; x += 0.0005) {
    const double v = kernel.F(x);
    // Stops at the first value that is not finite.
    ASSERT_TRUE(std::isfinite(v)) << x;
    EXPECT_GE(v, -1e-3) << x;
    EXPECT_LE(v, 0.05) << x;
  }
  // The profile runs into the 0 at 1 without a jump.
  EXPECT_NEAR(kernel.F(0.999999), 0, 1e-4);
}

TEST(SignalFilter, StableSumAddsSmallestFirst) {
  // Added from left to right these give 1, because 1e16 + 1 rounds back to 1e16. Adding 1 + 1
  // first keeps both.
  std::vector<double> v = {1e16, 1, -1e16, 1};
  EXPECT_EQ(StableSum(v), 2);
  // The call uses up its argument, so a caller must not expect the terms to survive.
  EXPECT_LE(v.size(), 2u);
  std::vector<double> none;
  EXPECT_EQ(StableSum(none), 0);
  std::vector<double> one = {-3.5};
  EXPECT_EQ(StableSum(one), -3.5);
  // Many small terms that a running sum from the large one would lose.
  std::vector<double> many(1000, 1.0);
  many.push_back(1e16);
  // The ones first add up to 1000, which 1e16 can take in exactly.
  EXPECT_EQ(StableSum(many), 1e16 + 1000);
}
