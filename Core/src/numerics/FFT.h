#pragma once
// In-place radix-2 fast Fourier transform of complex vectors.
#include <exception>
#include <vector>

#include "Complex.h"

class FFTError : public std::exception {
 public:
  enum { notPowerOfTwoError = 0, arraySizeMismatch = 1 };
  explicit FFTError(int code) : fCode(code) {}
  ~FFTError() override = default;
  const char* what() const noexcept override;
  int Code() const { return fCode; }

 private:
  int fCode;
};

// Forward: X_k = sum_j x_j e^(+2 pi i jk/N), unscaled. Inverse: (1/N) sum_j x_j
// e^(-2 pi i jk/N). N must be a power of two (1 included), else FFTError with
// notPowerOfTwoError and the data unchanged.
void FFT(bool inverse, std::vector<Complex>& data);

// a_i <- a_i b_i; FFTError with arraySizeMismatch, before any change, when the
// lengths differ.
void Multiply(std::vector<Complex>& a, const std::vector<Complex>& b);
