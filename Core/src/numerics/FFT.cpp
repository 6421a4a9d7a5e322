// Radix-2 FFT with twiddles from the half-angle formulas (no trigonometric calls).
#include "FFT.h"

#include <cmath>
#include <cstdint>
#include <utility>

const char* FFTError::what() const noexcept {
  switch (fCode) {
    case notPowerOfTwoError:
      return "FFTError: notPowerOfTwoError";
    case arraySizeMismatch:
      return "FFTError: arraySizeMismatch";
    default:
      return "FFTError: unknown error";
  }
}

namespace {
// Rounding can carry a half-angle argument that should be 0 slightly below it; the result is then
// 0 instead of NaN.
inline double SqrtOrZero(double x) { return x > 0 ? std::sqrt(x) : 0.0; }
}  // namespace

void FFT(bool inverse, std::vector<Complex>& data) {
  const std::size_t size = data.size();
  if (size == 0 || size > 0x80000000u || (size & (size - 1)) != 0) throw FFTError(FFTError::notPowerOfTwoError);
  const uint32_t N = uint32_t(size);

  // c runs through the bit-reversed values of j by adding 1 at the top bit and carrying downwards:
  // for N = 8 it goes 0, 4, 2, 6, 1, 5, 3. The test j < c swaps a pair once; without it the second
  // visit would undo the first.
  uint32_t c = 0;
  for (uint32_t j = 0; j + 1 < N; ++j) {
    if (j < c) std::swap(data[j], data[c]);
    uint32_t d = N >> 1;
    while (d > 0 && c >= d) {
      c -= d;
      d >>= 1;
    }
    c += d;
  }

  Complex rotation(-1.0, 0.0);
  for (uint32_t n = 1; n < N; n <<= 1) {
    // The pass n = 1 uses w = 1 alone. Later passes halve the angle of the previous rotation: from
    // -1, n = 2 gets i, or -i for the inverse.
    if (n > 1) {
      const double cr = rotation.re;
      const double s = SqrtOrZero((1.0 - cr) / 2.0);
      rotation = Complex(SqrtOrZero((1.0 + cr) / 2.0), inverse ? -s : s);
    }
    Complex w(1.0, 0.0);
    for (uint32_t l = 0; l < n; ++l) {
      for (uint32_t idx = l; idx < N; idx += 2 * n) {
        const Complex r = data[idx];
        const Complex ow = data[idx + n] * w;
        data[idx] = r + ow;
        data[idx + n] = r - ow;
      }
      w = w * rotation;
    }
  }

  if (inverse) {
    const double scale = 1.0 / N;
    uint32_t i = 0;
    for (; i + 1 < N; i += 2) {
      data[i] *= scale;
      data[i + 1] *= scale;
    }
    if (i < N) data[i] *= scale;
  }
}

void Multiply(std::vector<Complex>& a, const std::vector<Complex>& b) {
  if (a.size() != b.size()) throw FFTError(FFTError::arraySizeMismatch);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = a[i] * b[i];
}
