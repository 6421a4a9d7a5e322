#pragma once
// What the benchmark rows share: aligned buffers of reproducible random bytes, and
// the timed loop of one call.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace bench {

struct FreeDeleter {
  void operator()(unsigned char* p) const { std::free(p); }
};
typedef std::unique_ptr<unsigned char[], FreeDeleter> Buffer;

// splitmix64
inline uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A uniform double in [lo, hi).
inline double Uniform(uint64_t& state, double lo, double hi) {
  return lo + (hi - lo) * (double(NextRandom(state) >> 11) * 0x1p-53);
}

// bytes (a multiple of 8) of random bytes at a 64-byte boundary.
inline Buffer RandomBuffer(std::size_t bytes, uint64_t seed) {
  Buffer b(static_cast<unsigned char*>(std::aligned_alloc(64, bytes)));
  for (std::size_t i = 0; i < bytes; i += 8) {
    const uint64_t r = NextRandom(seed);
    std::memcpy(b.get() + i, &r, 8);
  }
  return b;
}

// Premultiplied colours: every colour byte at most its pixel's alpha (4-byte pixels, alpha last).
inline Buffer RandomPremultipliedBuffer(std::size_t bytes, uint64_t seed) {
  Buffer b = RandomBuffer(bytes, seed);
  for (std::size_t i = 0; i < bytes; i += 4)
    for (int c = 0; c < 3; ++c) b[i + c] = static_cast<unsigned char>(b[i + c] * b[i + 3] / 255);
  return b;
}

// Calls f once an iteration; what it wrote is taken as used.
// Copies bytes (a multiple of 64) with 16-byte SSE2 loads and stores, a cache line a step: the
// baseline a vector pass over the same bytes can at best reach.
inline void CopySSE2(unsigned char* to, const unsigned char* from, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; i += 64) {
    const __m128i* s = reinterpret_cast<const __m128i*>(from + i);
    const __m128i w0 = _mm_loadu_si128(s), w1 = _mm_loadu_si128(s + 1);
    const __m128i w2 = _mm_loadu_si128(s + 2), w3 = _mm_loadu_si128(s + 3);
    __m128i* d = reinterpret_cast<__m128i*>(to + i);
    _mm_storeu_si128(d, w0);
    _mm_storeu_si128(d + 1, w1);
    _mm_storeu_si128(d + 2, w2);
    _mm_storeu_si128(d + 3, w3);
  }
}

template <class F>
void Repeat(benchmark::State& state, F f) {
  for (auto _ : state) {
    f();
    benchmark::ClobberMemory();
  }
}

// A wall-clock row in milliseconds, its process CPU time measured too, prepared by setup.
inline benchmark::internal::Benchmark* RegisterWallClock(const char* name, void (*f)(benchmark::State&),
                                                          void (*setup)(const benchmark::State&)) {
  return benchmark::RegisterBenchmark(name, f)
      ->Setup(setup)
      ->MeasureProcessCPUTime()
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
