/*
 * Compares the in-place FFT with a direct long double sum, which fixes the sign of the exponent
 * and the scaling in both directions. FFT(false) matches the sum with sign +1 and no factor;
 * FFT(true) matches sign -1 divided by N, so one after the other restores the input. The second
 * test covers length 1, refused lengths and the elementwise Multiply.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FFT.h"

namespace {

// Direct O(N^2) transform with the sign s in the exponent, in long double.
std::vector<Complex> Direct(const std::vector<Complex>& x, int s) {
  const std::size_t N = x.size();
  std::vector<Complex> out(N);
  const long double twoPi = 6.283185307179586476925286766559L;
  for (std::size_t k = 0; k < N; ++k) {
    long double re = 0, im = 0;
    for (std::size_t j = 0; j < N; ++j) {
      // The exponent has period N in j * k, so the reduction leaves the value alone but keeps the
      // angle below one turn, where less accuracy is lost: for N = 64 and j = k = 63, 3969 % 64 =
      // 1.
      const long double t = s * twoPi * (long double)((j * k) % N) / N;
      re += x[j].re * cosl(t) - x[j].im * sinl(t);
      im += x[j].re * sinl(t) + x[j].im * cosl(t);
    }
    out[k] = Complex(double(re), double(im));
  }
  return out;
}

double MaxDiff(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  double m = 0;
  for (std::size_t i = 0; i < a.size(); ++i) m = std::fmax(m, Abs(a[i] - b[i]));
  return m;
}

std::string ErrorText(std::vector<Complex> v) {
  try {
    FFT(false, v);
  } catch (const FFTError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(FFT, SignConventionAndRoundTrip) {
  std::vector<Complex> x = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
  std::vector<Complex> y = x;
  FFT(false, y);
  EXPECT_LT(MaxDiff(y, Direct(x, +1)), 1e-14);
  // For real input the two signs give conjugate results, which differ by twice the imaginary part:
  // 4 at k = 2.
  EXPECT_GT(MaxDiff(y, Direct(x, -1)), 1);  // the other sign differs
  FFT(true, y);
  EXPECT_LT(MaxDiff(y, x), 1e-15);

  std::vector<Complex> r(64);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = Complex(std::sin(1.7 * i + 0.3), std::cos(0.45 * i * i));
  std::vector<Complex> f = r;
  FFT(false, f);
  EXPECT_LT(MaxDiff(f, Direct(r, +1)), 1e-13);
  std::vector<Complex> g = r;
  FFT(true, g);
  std::vector<Complex> expected = Direct(r, -1);
  for (Complex& e : expected) e = e * (1.0 / 64);
  EXPECT_LT(MaxDiff(g, expected), 1e-15);
}

TEST(FFT, SingleElementAndErrors) {
  std::vector<Complex> one = {{2.5, -1}};
  FFT(false, one);
  EXPECT_EQ(one[0], Complex(2.5, -1));
  FFT(true, one);
  EXPECT_EQ(one[0], Complex(2.5, -1));

  for (std::size_t n : {0u, 3u, 6u}) EXPECT_EQ(ErrorText(std::vector<Complex>(n, Complex(1, 0))), "FFTError: notPowerOfTwoError") << n;
  std::vector<Complex> three = {{1, 0}, {2, 0}, {3, 0}};
  EXPECT_THROW(FFT(true, three), FFTError);
  EXPECT_EQ(three[1], Complex(2, 0));

  std::vector<Complex> a(4, Complex(1, 1)), b(8, Complex(2, 0));
  try {
    Multiply(a, b);
    FAIL();
  } catch (const FFTError& e) {
    EXPECT_STREQ(e.what(), "FFTError: arraySizeMismatch");
  }
  // The sizes are compared before anything is written, so a keeps its values.
  EXPECT_EQ(a[0], Complex(1, 1));
  std::vector<Complex> c(4, Complex(0, 2));
  Multiply(a, c);
  EXPECT_EQ(a[3], Complex(-2, 2));
  EXPECT_STREQ(FFTError(7).what(), "FFTError: unknown error");
}
