// Halving one cached 4096-byte tile: the vector form against the scalar one and
// against copying the tile, as bytes read: with memcpy (the C library's widest
// moves) and with the 16-byte loads and stores that SSE2 code has. The copies write
// the 4096 bytes they read; the halving writes 1024. sse2fold has the halving's own
// loads and stores, four 16-byte loads to one store, with one OR each in place of
// its arithmetic.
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

// A copy of the tile's bytes, the rows' references.
template <void (*Copy)(unsigned char*, const unsigned char*, std::size_t)>
void CopyTile(benchmark::State& state) {
  Tiles& t = In();
  bench::Repeat(state, [&] {
    unsigned char* d = t.destination.get();
    const unsigned char* s = t.source.get();
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(s);
    Copy(d, s, kTileBytes);
  });
  state.SetBytesProcessed(int64_t(state.iterations()) * kTileBytes);
}

void Memcpy(unsigned char* to, const unsigned char* from, std::size_t bytes) { std::memcpy(to, from, bytes); }

// Each 64 bytes read give 16 written, where the halving reads and writes them: 32
// bytes of each of two rows kRowBytes apart, the output rows kRowBytes apart too.
template <unsigned kRowBytes>
void FoldSSE2(unsigned char* to, const unsigned char* from, std::size_t bytes) {
  for (std::size_t row = 0; row < bytes; row += 2 * kRowBytes, to += kRowBytes) {
    __m128i* d = reinterpret_cast<__m128i*>(to);
    for (unsigned k = 0; k < kRowBytes; k += 32) {
      const __m128i* a = reinterpret_cast<const __m128i*>(from + row + k);
      const __m128i* b = reinterpret_cast<const __m128i*>(from + row + kRowBytes + k);
      _mm_store_si128(d++, _mm_or_si128(_mm_or_si128(_mm_load_si128(a), _mm_load_si128(a + 1)),
                                        _mm_or_si128(_mm_load_si128(b), _mm_load_si128(b + 1))));
    }
  }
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
  benchmark::RegisterBenchmark((row + "memcpy").c_str(), &CopyTile<Memcpy>);
  benchmark::RegisterBenchmark((row + "sse2copy").c_str(), &CopyTile<bench::CopySSE2>);
  benchmark::RegisterBenchmark((row + "sse2fold").c_str(), &CopyTile<FoldSSE2<RowBytes<T, N>()>>);
}

const bool sRegistered = [] {
  Rows<unsigned char, 2>("uchar,2");
  Rows<unsigned char, 4>("uchar,4");
  Rows<unsigned short, 2>("ushort,2");
  Rows<unsigned short, 4>("ushort,4");
  return true;
}();

}  // namespace
