// Moving a cached 1024 x 1024 RGBA8 swapped image to and from a packed buffer
// against copying the same 4 MiB.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "BenchSupport.h"
#include "SwappedTiledImage.h"
#include "TileBackingFile.h"
#include "TileCache.h"
#include "TiledImageUtils.h"

namespace {

constexpr unsigned kSide = 1024;
constexpr unsigned kRowBytes = 4 * kSide;
constexpr std::size_t kBytes = std::size_t(kRowBytes) * kSide;

// A private cache twice the image, so every tile stays cached.
struct CachedImage {
  TileCache cache{2 * kBytes};
  std::shared_ptr<TileBackingFile> file = std::make_shared<TileBackingFile>(0, &cache);
  std::shared_ptr<ITiledImage> image = FactoryForSwappedTiledImageInBackingFile(file)(1, 4, kSide, kSide);
  bench::Buffer pixels = bench::RandomPremultipliedBuffer(kBytes, 35);
  bench::Buffer buffer = bench::RandomBuffer(kBytes, 36);

  CachedImage() {
    TiledImageUtils::PutRect(image, 0, 0, kSide, kSide, pixels.get(), kRowBytes);
    TiledImageUtils::GetRect(image, 0, 0, kSide, kSide, buffer.get(), kRowBytes);
  }
};

CachedImage& In() {
  static CachedImage in;
  return in;
}
void Prepare(const benchmark::State&) { In(); }

template <class F>
void Pass(benchmark::State& state, F f) {
  bench::Repeat(state, f);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void Copy(benchmark::State& state) {
  CachedImage& in = In();
  Pass(state, [&] { std::memcpy(in.buffer.get(), in.pixels.get(), kBytes); });
}

const bool sRegistered = [] {
  benchmark::RegisterBenchmark("GetRect/ours", [](benchmark::State& s) {
    CachedImage& in = In();
    Pass(s, [&] { TiledImageUtils::GetRect(in.image, 0, 0, kSide, kSide, in.buffer.get(), kRowBytes); });
  })->Setup(&Prepare);
  benchmark::RegisterBenchmark("GetRect/memcpy", &Copy)->Setup(&Prepare);
  benchmark::RegisterBenchmark("PutRectFromCairo/ours", [](benchmark::State& s) {
    CachedImage& in = In();
    Pass(s, [&] { TiledImageUtils::PutRectFromCairo(in.image, 0, 0, kSide, kSide, in.pixels.get(), kRowBytes); });
  })->Setup(&Prepare);
  benchmark::RegisterBenchmark("PutRectFromCairo/memcpy", &Copy)->Setup(&Prepare);
  return true;
}();

}  // namespace
