#pragma once
// The FNV-1a digest that tests and benchmarks compare outputs by.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct Fnv1a {
  uint64_t h = 1469598103934665603ull;
  void Add(uint8_t b) { h = (h ^ b) * 1099511628211ull; }
  void Add(const void* data, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) Add(static_cast<const unsigned char*>(data)[i]);
  }
  // 16 hex digits.
  std::string Hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
    return text;
  }
};
