#pragma once
// Bit-for-bit comparison of doubles.
#include <bit>
#include <cmath>
#include <cstdint>

// The same bits, signed zeros told apart; any NaN matches any NaN.
inline bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}
// Every bit the same, a NaN's sign and payload included.
inline bool IdenticalBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
