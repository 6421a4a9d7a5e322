// Halving one cached 4096-byte tile: the vector form against the scalar one and
// against copying the tile, as bytes read: with memcpy (the C library's widest
// moves) and with the 16-byte loads and stores that SSE2 code has.
#include <benchmark/benchmark.h>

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
}

const bool sRegistered = [] {
  Rows<unsigned char, 2>("uchar,2");
  Rows<unsigned char, 4>("uchar,4");
  Rows<unsigned short, 2>("ushort,2");
  Rows<unsigned short, 4>("ushort,4");
  return true;
}();

}  // namespace
