// Moving a cached 1024 x 1024 RGBA8 swapped image to and from a packed buffer
// against copying the same bytes: memcpy of each tile row's run between the same
// tiles and the same buffer, in the same order, with every tile locked beforehand;
// contiguous is one memcpy of the 4 MiB, which no tiled layout can reach; sse2copy
// copies the same runs with the 16-byte loads and stores that SSE2 code has.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "SwappedTiledImage.h"
#include "TileBackingFile.h"
#include "TileCache.h"
#include "TiledImageUtils.h"

namespace {

constexpr unsigned kSide = 1024;
constexpr unsigned kRowBytes = 4 * kSide;
constexpr std::size_t kBytes = std::size_t(kRowBytes) * kSide;
// Tiles of 32 x 32 pixels: rows of 128 bytes.
constexpr unsigned kTileSide = 32;
constexpr unsigned kTileRowBytes = 4 * kTileSide;
constexpr unsigned kTilesWide = kSide / kTileSide;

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

void Contiguous(benchmark::State& state) {
  CachedImage& in = In();
  Pass(state, [&] { std::memcpy(in.buffer.get(), in.pixels.get(), kBytes); });
}

// Every tile of the image locked, for the whole row.
struct LockedTiles {
  std::vector<TiledImageUtils::TileReference> tiles;
  explicit LockedTiles(ITiledImage* image) : tiles(std::size_t(kTilesWide) * kTilesWide) {
    for (unsigned i = 0; i < tiles.size(); ++i) tiles[i].Lock(image, i);
  }
};

// f(buffer run, tile run) for each tile row's run, band by band and row by row.
template <class F>
void EachRun(const LockedTiles& locked, unsigned char* buffer, F f) {
  for (unsigned band = 0; band < kTilesWide; ++band)
    for (unsigned r = 0; r < kTileSide; ++r) {
      unsigned char* line = buffer + std::size_t(band * kTileSide + r) * kRowBytes;
      for (unsigned c = 0; c < kTilesWide; ++c)
        f(line + kTileRowBytes * c, locked.tiles[band * kTilesWide + c].Pixels() + kTileRowBytes * r);
    }
}

void CopyOut(benchmark::State& state) {
  CachedImage& in = In();
  const LockedTiles locked(in.image.get());
  Pass(state, [&] {
    EachRun(locked, in.buffer.get(), [](unsigned char* b, unsigned char* t) { std::memcpy(b, t, kTileRowBytes); });
  });
}

void CopyIn(benchmark::State& state) {
  CachedImage& in = In();
  const LockedTiles locked(in.image.get());
  Pass(state, [&] {
    EachRun(locked, in.pixels.get(), [](unsigned char* b, unsigned char* t) { std::memcpy(t, b, kTileRowBytes); });
  });
}

void CopyInSSE2(benchmark::State& state) {
  CachedImage& in = In();
  const LockedTiles locked(in.image.get());
  Pass(state, [&] {
    EachRun(locked, in.pixels.get(), [](unsigned char* b, unsigned char* t) {
      bench::CopySSE2(t, b, kTileRowBytes);
    });
  });
}

const bool sRegistered = [] {
  benchmark::RegisterBenchmark("GetRect/ours", [](benchmark::State& s) {
    CachedImage& in = In();
    Pass(s, [&] { TiledImageUtils::GetRect(in.image, 0, 0, kSide, kSide, in.buffer.get(), kRowBytes); });
  })->Setup(&Prepare);
  benchmark::RegisterBenchmark("GetRect/memcpy", &CopyOut)->Setup(&Prepare);
  benchmark::RegisterBenchmark("GetRect/contiguous", &Contiguous)->Setup(&Prepare);
  benchmark::RegisterBenchmark("PutRect/ours", [](benchmark::State& s) {
    CachedImage& in = In();
    Pass(s, [&] { TiledImageUtils::PutRect(in.image, 0, 0, kSide, kSide, in.pixels.get(), kRowBytes); });
  })->Setup(&Prepare);
  benchmark::RegisterBenchmark("PutRect/memcpy", &CopyIn)->Setup(&Prepare);
  benchmark::RegisterBenchmark("PutRectFromCairo/ours", [](benchmark::State& s) {
    CachedImage& in = In();
    Pass(s, [&] { TiledImageUtils::PutRectFromCairo(in.image, 0, 0, kSide, kSide, in.pixels.get(), kRowBytes); });
  })->Setup(&Prepare);
  benchmark::RegisterBenchmark("PutRectFromCairo/memcpy", &CopyIn)->Setup(&Prepare);
  benchmark::RegisterBenchmark("PutRectFromCairo/sse2copy", &CopyInSSE2)->Setup(&Prepare);
  benchmark::RegisterBenchmark("PutRectFromCairo/contiguous", &Contiguous)->Setup(&Prepare);
  return true;
}();

}  // namespace
