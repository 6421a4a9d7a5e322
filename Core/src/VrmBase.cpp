// Helpers on the bits of doubles and the text forms of numbers and angles.
#include "VrmBase.h"

#include <cmath>
#include <cstring>

namespace vrm {

namespace {

uint64_t Bits(double x) { return std::bit_cast<uint64_t>(x); }
double FromBits(uint64_t b) { return std::bit_cast<double>(b); }
int ExponentField(double x) { return static_cast<int>((Bits(x) >> 52) & 0x7ff); }

}  // namespace

double TwoToN(int n) {
  if (n < -1022) return 0.0;
  if (n > 1023) return Infinity;
  return FromBits(static_cast<uint64_t>(n + 1023) << 52);
}

double ScaleX(double x, int n) {
  if (n < -1022) return x * 0.0;
  if (n > 1024) return x * Infinity;
  return x * TwoToN(n);
}

int Exponent(double x) { return ExponentField(x) - 1023; }

double Mantissa(double x) {
  const uint64_t exponentMask = uint64_t{0x7ff} << 52;
  return FromBits((Bits(x) & ~exponentMask) | (uint64_t{1022} << 52));
}

double Succ(double x) {
  const int e = ExponentField(x);
  if (e < 53) return x;
  return x + TwoToN(e - 1075);
}

double Pred(double x) {
  const int e = ExponentField(x);
  if (e < 53) return x;
  return x - TwoToN(e - 1075);
}

double Mod(double a, double b) { return a - std::trunc(a / b) * b; }

double RoundHalfEven(double v) {
  // From 2^52 on every double is a whole number; v + 0.5 would round away.
  if (std::fabs(v) >= 0x1p52) return v;
  const double t = std::trunc(v);
  const double half = v < 0 ? v - 0.5 : v + 0.5;
  const double u = std::trunc(half);
  if (t == u || half != std::trunc(half)) return u;
  return std::fmod(t, 2.0) == 0.0 ? t : u;
}

double Rem(double a, double b) { return a - b * RoundHalfEven(a / b); }

double OneMinusSqrt1MinusX(double x) {
  if (std::fabs(x) > 0.01) return 1.0 - std::sqrt(1.0 - x);
  return x * (1.0 / 2 +
              x * (1.0 / 8 +
                   x * (1.0 / 16 +
                        x * (5.0 / 128 + x * (7.0 / 256 + x * (21.0 / 1024 + x * (33.0 / 2048 + x * (429.0 / 32768))))))));
}

double RoundNDec(double x, unsigned int n) {
  // The scaling loops below would never end for these.
  if (x == 0.0 || !std::isfinite(x)) return x;
  if (n < 1) n = 1;
  const unsigned int m = n < 16 ? n : 16;
  double d = std::fabs(x);
  int i = 0;
  while (d < powersOfTen[m - 1]) {
    d *= 10;
    ++i;
  }
  while (d >= powersOfTen[m]) {
    d *= 0.1;
    --i;
  }
  d = RoundHalfEven(d);
  for (; i > 16; i -= 16) d /= powersOfTen[16];
  for (; i < -16; i += 16) d *= powersOfTen[16];
  if (i > 0) d /= powersOfTen[i];
  else if (i < 0) d *= powersOfTen[-i];
  return std::copysign(d, x);
}

double RoundNBin(double x, unsigned int n) {
  if (x == 0.0 || !std::isfinite(x)) return x;
  const int top = n == 0 ? 1023 : (n <= 51 ? static_cast<int>(n) + 1022 : 1074);
  const int b = top - ExponentField(x);
  double d = std::fabs(x) * TwoToN(b);
  d = RoundHalfEven(d);
  d *= TwoToN(-b);
  return std::copysign(d, x);
}

}  // namespace vrm
