// Halving one cached 4096-byte tile: the vector form against the scalar one and
// against copying the tile, as bytes read: with memcpy (the C library's widest
// moves) and with the 16-byte loads and stores that SSE2 code has.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cstring>
#include <string>

#include "BenchSupport.h"
#include "TileDecimation.h"

namespace {

constexpr unsigned kTileBytes = 4096;

typedef void (*Decimate)(void*, unsigned, const void*, unsigned, unsigned, unsigned);

struct Tiles {
  bench::Buffer source = bench::RandomBuffer(kTileBytes, 34);
  bench::Buffer destination = bench::RandomBuffer(kTileBytes, 35);
};

Tiles& In() {
  static Tiles tiles;
  return tiles;
}

// The tile's rows as a swapped image lays them out: 32 pixels of 8 bytes, else 128 bytes.
template <class T, unsigned N>
constexpr unsigned RowBytes() {
  return sizeof(T) * N == 8 ? 256 : 128;
}

template <class T, unsigned N>
void DecimateTile(benchmark::State& state, Decimate decimate) {
  Tiles& t = In();
  constexpr unsigned rowBytes = RowBytes<T, N>();
  bench::Repeat(state, [&] {
    decimate(t.destination.get(), rowBytes, t.source.get(), rowBytes, rowBytes, kTileBytes / rowBytes);
  });
  state.SetBytesProcessed(int64_t(state.iterations()) * kTileBytes);
}

void CopyTile(benchmark::State& state) {
  Tiles& t = In();
  bench::Repeat(state, [&] {
    unsigned char* d = t.destination.get();
    const unsigned char* s = t.source.get();
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(s);
    std::memcpy(d, s, kTileBytes);
  });
  state.SetBytesProcessed(int64_t(state.iterations()) * kTileBytes);
}

void CopyTileSSE2(benchmark::State& state) {
  Tiles& t = In();
  bench::Repeat(state, [&] {
    unsigned char* d = t.destination.get();
    const unsigned char* s = t.source.get();
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(s);
    for (unsigned i = 0; i < kTileBytes; i += 64) {
      const __m128i* from = reinterpret_cast<const __m128i*>(s + i);
      const __m128i w0 = _mm_load_si128(from), w1 = _mm_load_si128(from + 1);
      const __m128i w2 = _mm_load_si128(from + 2), w3 = _mm_load_si128(from + 3);
      __m128i* to = reinterpret_cast<__m128i*>(d + i);
      _mm_store_si128(to, w0);
      _mm_store_si128(to + 1, w1);
      _mm_store_si128(to + 2, w2);
      _mm_store_si128(to + 3, w3);
    }
  });
  state.SetBytesProcessed(int64_t(state.iterations()) * kTileBytes);
}

template <class T, unsigned N>
void Rows(const std::string& layout) {
  const std::string row = "DecimateSSE2<" + layout + ">/";
  benchmark::RegisterBenchmark((row + "ours").c_str(), [](benchmark::State& s) {
    DecimateTile<T, N>(s, &TileDecimation::DecimateSSE2<T, N>);
  });
  benchmark::RegisterBenchmark((row + "scalar").c_str(), [](benchmark::State& s) {
    DecimateTile<T, N>(s, &TileDecimation::DecimateScalar<T, N>);
  });
  benchmark::RegisterBenchmark((row + "memcpy").c_str(), &CopyTile);
  benchmark::RegisterBenchmark((row + "sse2copy").c_str(), &CopyTileSSE2);
}

const bool sRegistered = [] {
  Rows<unsigned char, 2>("uchar,2");
  Rows<unsigned char, 4>("uchar,4");
  Rows<unsigned short, 2>("ushort,2");
  Rows<unsigned short, 4>("ushort,4");
  return true;
}();

}  // namespace
