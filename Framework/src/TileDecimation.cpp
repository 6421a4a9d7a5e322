/*
 * Shrinks rows of interleaved samples to half their width and height: an output sample is the sum
 * of the matching samples in a 2 x 2 pixel square, shifted right by 2, so averages round down. The
 * scalar template does this one sample at a time; the SSE2 one must give the same bytes, taking 32
 * source bytes of two rows at once through Block. The tests compare the two on random tiles, and
 * the benchmarks time them.
 */
#include "TileDecimation.h"

#include <emmintrin.h>
#include <sys/time.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "TestStuff.h"
#include "VectorStuff.h"

namespace TileDecimation {

namespace {

// A sum of four samples needs two bits more than one sample: it reaches 4 x 255 = 1020 or 4 x
// 65535 = 262140, which the doubled width holds.
template <class T>
struct Wide;
template <>
struct Wide<unsigned char> {
  typedef uint16_t type;
};
template <>
struct Wide<unsigned short> {
  typedef uint32_t type;
};

// One block is 32 bytes of two source rows and gives 16 output bytes. The samples of
// each source register are split into its even and odd samples, widened to twice their
// size, so that the vertical sums and most of the horizontal ones need no shuffles.
inline __m128 AsPs(__m128i v) { return _mm_castsi128_ps(v); }

// N is the samples per pixel. The mask keeps the even bytes and the shift the odd ones, so e holds
// sample 0 (and 2 when N is 4) and o holds sample 1 (and 3). Both pointers must be 16-byte aligned
// for the loads.
template <unsigned N>
inline __m128i Block8(const unsigned char* a, const unsigned char* b) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  __m128i e[2], o[2];
  for (int i = 0; i < 2; ++i) {
    const __m128i va = _mm_load_si128(reinterpret_cast<const __m128i*>(a) + i);
    const __m128i vb = _mm_load_si128(reinterpret_cast<const __m128i*>(b) + i);
    e[i] = _mm_add_epi16(_mm_and_si128(va, low), _mm_and_si128(vb, low));
    o[i] = _mm_add_epi16(_mm_srli_epi16(va, 8), _mm_srli_epi16(vb, 8));
  }
  if constexpr (N == 2) {
    // 16-bit lane k holds pixel k's sample: neighbours are adjacent lanes.
    const __m128i ones = _mm_set1_epi16(1);
    // Multiplying by one and adding pairs sums neighbours into 32-bit lanes. Totals stay within
    // 1020, so the signed pack back to 16 bits does not saturate, and it puts e[0] before e[1],
    // which keeps the pixels in order.
    const __m128i se = _mm_packs_epi32(_mm_madd_epi16(e[0], ones), _mm_madd_epi16(e[1], ones));
    const __m128i so = _mm_packs_epi32(_mm_madd_epi16(o[0], ones), _mm_madd_epi16(o[1], ones));
    // Even results return to the low bytes and odd ones to the high bytes. Samples 10, 11, 12 and
    // 14 sum to 47 and give 11.
    return _mm_or_si128(_mm_srli_epi16(se, 2), _mm_slli_epi16(_mm_srli_epi16(so, 2), 8));
  } else {
    // A 64-bit lane holds two samples of each of two neighbours: add its halves.
    __m128i w[2];
    for (int i = 0; i < 2; ++i) {
      // Only the lower 32 bits of each 64-bit lane get a full sum; zeros were shifted into the
      // upper ones, which keep the second pixel's part.
      const __m128i se = _mm_add_epi16(e[i], _mm_srli_epi64(e[i], 32));
      const __m128i so = _mm_add_epi16(o[i], _mm_srli_epi64(o[i], 32));
      w[i] = _mm_or_si128(_mm_srli_epi16(se, 2), _mm_slli_epi16(_mm_srli_epi16(so, 2), 8));
    }
    // Picks 32-bit lanes 0 and 2 of both registers, the finished halves, in pixel order. The casts
    // only relabel the bits for the two-register shuffle.
    return _mm_castps_si128(_mm_shuffle_ps(AsPs(w[0]), AsPs(w[1]), _MM_SHUFFLE(2, 0, 2, 0)));
  }
}

// The steps of Block8 with samples twice as wide: sums reach 262140, so they need 32-bit lanes.
template <unsigned N>
inline __m128i Block16(const unsigned char* a, const unsigned char* b) {
  const __m128i low = _mm_set1_epi32(0xFFFF);
  __m128i e[2], o[2];
  for (int i = 0; i < 2; ++i) {
    const __m128i va = _mm_load_si128(reinterpret_cast<const __m128i*>(a) + i);
    const __m128i vb = _mm_load_si128(reinterpret_cast<const __m128i*>(b) + i);
    e[i] = _mm_add_epi32(_mm_and_si128(va, low), _mm_and_si128(vb, low));
    o[i] = _mm_add_epi32(_mm_srli_epi32(va, 16), _mm_srli_epi32(vb, 16));
  }
  if constexpr (N == 2) {
    // 32-bit lane k holds pixel k's sample: a 64-bit lane holds two neighbours.
    __m128i w[2];
    for (int i = 0; i < 2; ++i) {
      const __m128i se = _mm_add_epi32(e[i], _mm_srli_epi64(e[i], 32));
      const __m128i so = _mm_add_epi32(o[i], _mm_srli_epi64(o[i], 32));
      w[i] = _mm_or_si128(_mm_srli_epi32(se, 2), _mm_slli_epi32(_mm_srli_epi32(so, 2), 16));
    }
    return _mm_castps_si128(_mm_shuffle_ps(AsPs(w[0]), AsPs(w[1]), _MM_SHUFFLE(2, 0, 2, 0)));
  } else {
    // A register holds two neighbours, one per 64-bit half.
    const __m128i se = _mm_add_epi32(_mm_unpacklo_epi64(e[0], e[1]), _mm_unpackhi_epi64(e[0], e[1]));
    // The low halves are pixels 0 and 2 and the high halves pixels 1 and 3, so the addition yields
    // 0 + 1 and 2 + 3, already in output order.
    const __m128i so = _mm_add_epi32(_mm_unpacklo_epi64(o[0], o[1]), _mm_unpackhi_epi64(o[0], o[1]));
    return _mm_or_si128(_mm_srli_epi32(se, 2), _mm_slli_epi32(_mm_srli_epi32(so, 2), 16));
  }
}

template <class T, unsigned N>
inline __m128i Block(const unsigned char* a, const unsigned char* b) {
  if constexpr (sizeof(T) == 1)
    return Block8<N>(a, b);
  else
    return Block16<N>(a, b);
}

}  // namespace

template <class T, unsigned N>
void DecimateScalar(void* dst, unsigned dstRowBytes, const void* src, unsigned srcRowBytes,
                    unsigned srcWidthBytes, unsigned srcRows) {
  typedef typename Wide<T>::type W;
  // An unpaired last pixel is dropped: 20 bytes of 4-byte pixels are 5 pixels and give 20 / 8 = 2.
  // An odd last row is dropped likewise by the loop.
  const unsigned outPixels = srcWidthBytes / (2 * N * sizeof(T));
  if (outPixels == 0) return;
  unsigned char* d = static_cast<unsigned char*>(dst);
  const unsigned char* s = static_cast<const unsigned char*>(src);
  for (unsigned r = 0; r < srcRows / 2; ++r) {
    const T* a = reinterpret_cast<const T*>(s);
    const T* b = reinterpret_cast<const T*>(s + srcRowBytes);
    T* o = reinterpret_cast<T*>(d);
    for (unsigned c = 0; c < outPixels; ++c) {
      for (unsigned k = 0; k < N; ++k) {
        // For c = 1, k = 1 and N = 2 this adds samples 5 and 7 of both rows into output sample 3.
        const W sum = W(a[2 * c * N + k]) + W(a[(2 * c + 1) * N + k]) + W(b[2 * c * N + k]) +
                      W(b[(2 * c + 1) * N + k]);
        o[c * N + k] = static_cast<T>(sum >> 2);
      }
    }
    s += 2 * static_cast<std::size_t>(srcRowBytes);
    d += dstRowBytes;
  }
}

template <class T, unsigned N>
void DecimateSSE2(void* dst, unsigned dstRowBytes, const void* src, unsigned srcRowBytes,
                  unsigned srcWidthBytes, unsigned srcRows) {
  // Only whole 32-byte blocks are converted, so the width must be a multiple of 32 to cover what
  // DecimateScalar covers; 40 bytes give one block.
  const unsigned blocks = srcWidthBytes / 32;
  if (blocks == 0) return;
  // Strides that are multiples of 16 keep every row aligned for the loads and stores, provided the
  // first row is; the mask leaves such strides unchanged.
  const std::size_t srcStride = srcRowBytes & ~15u;
  const std::size_t dstStride = dstRowBytes & ~15u;
  unsigned char* d = static_cast<unsigned char*>(dst);
  const unsigned char* s = static_cast<const unsigned char*>(src);
  for (unsigned r = 0; r < srcRows / 2; ++r) {
    const unsigned char* a = s;
    const unsigned char* b = s + srcStride;
    for (unsigned k = 0; k < blocks; ++k) {
      _mm_store_si128(reinterpret_cast<__m128i*>(d + 16 * k), Block<T, N>(a + 32 * k, b + 32 * k));
    }
    s += 2 * srcStride;
    d += dstStride;
  }
}

// The templates are defined in this source file, so others can link only against the combinations
// instantiated below.
#define VRM_DECIMATION_INSTANCES(T, N)                                                              \
  template void DecimateScalar<T, N>(void*, unsigned, const void*, unsigned, unsigned, unsigned); \
  template void DecimateSSE2<T, N>(void*, unsigned, const void*, unsigned, unsigned, unsigned);
VRM_DECIMATION_INSTANCES(unsigned char, 2)
VRM_DECIMATION_INSTANCES(unsigned char, 4)
VRM_DECIMATION_INSTANCES(unsigned short, 2)
VRM_DECIMATION_INSTANCES(unsigned short, 4)
#undef VRM_DECIMATION_INSTANCES

}  // namespace TileDecimation

namespace TileDecimationTesting {

typedef void (*DecimateFunction)(void*, unsigned, const void*, unsigned, unsigned, unsigned);

std::shared_ptr<unsigned char> NewTile() {
  unsigned char* block = static_cast<unsigned char*>(VectorStuff::AllocateAligned(4096));
  try {
    return std::shared_ptr<unsigned char>(block, VectorStuff::FreeAligned);
  } catch (...) {
    VectorStuff::FreeAligned(block);
    throw;
  }
}

std::shared_ptr<unsigned char> ZeroTile(const std::shared_ptr<unsigned char>& tile) {
  std::memset(tile.get(), 0, 4096);
  return tile;
}

std::shared_ptr<unsigned char> RandomizeTile(const std::shared_ptr<unsigned char>& tile, RandomTestData& data) {
  data.RandomFill(tile.get(), 4096);
  return tile;
}

bool TilesSame(const std::shared_ptr<unsigned char>& a, const std::shared_ptr<unsigned char>& b) {
  return std::memcmp(a.get(), b.get(), 4096) == 0;
}

// The output fills half of each row it writes and half of the rows. Both results start zeroed, so
// comparing whole tiles also covers the bytes that neither function should touch. The fixed seed
// gives the same source on each run.
void TestDecimateCommon(DecimateFunction scalar, DecimateFunction vector, unsigned rowBytes, unsigned rows) {
  RandomTestData data(0);
  const std::shared_ptr<unsigned char> source = RandomizeTile(NewTile(), data);
  const std::shared_ptr<unsigned char> scalarResult = ZeroTile(NewTile());
  scalar(scalarResult.get(), rowBytes, source.get(), rowBytes, rowBytes, rows);
  const std::shared_ptr<unsigned char> vectorResult = ZeroTile(NewTile());
  vector(vectorResult.get(), rowBytes, source.get(), rowBytes, rowBytes, rows);
  TEST_EXPECT(TilesSame(scalarResult, vectorResult));
}

template <class T, unsigned N>
constexpr unsigned RowBytes() {
  // Pixels of 8 bytes get 256-byte rows, smaller ones 128, so a 4096-byte tile has 16 or 32 rows.
  // Both widths are multiples of 32, as the comparison with DecimateSSE2 needs.
  return sizeof(T) * N == 8 ? 256 : 128;
}

template <class T, unsigned N>
void TestDecimateSSE2() {
  TestDecimateCommon(&TileDecimation::DecimateScalar<T, N>, &TileDecimation::DecimateSSE2<T, N>,
                     RowBytes<T, N>(), 4096 / RowBytes<T, N>());
}

template <class T, unsigned N>
double BenchDecimateCommonInCache(DecimateFunction decimate) {
  const std::shared_ptr<unsigned char> source = NewTile();
  const std::shared_ptr<unsigned char> destination = NewTile();
  const unsigned rowBytes = RowBytes<T, N>();
  timeval start, end;
  gettimeofday(&start, nullptr);
  // The same two tiles are reused throughout, 8192 bytes in all, to keep memory traffic out of the
  // timing.
  for (int i = 0; i < 10000; ++i)
    decimate(destination.get(), rowBytes, source.get(), rowBytes, rowBytes, 4096 / rowBytes);
  gettimeofday(&end, nullptr);
  // Wall-clock seconds for all 10000 calls together: a result of 0.02 means 2 microseconds a call.
  return (end.tv_sec + end.tv_usec / 1e6) - (start.tv_sec + start.tv_usec / 1e6);
}

template <class T, unsigned N>
double BenchDecimateScalarInCache() {
  return BenchDecimateCommonInCache<T, N>(&TileDecimation::DecimateScalar<T, N>);
}

template <class T, unsigned N>
double BenchDecimateSSE2InCache() {
  return BenchDecimateCommonInCache<T, N>(&TileDecimation::DecimateSSE2<T, N>);
}

namespace {
// Registration happens during static initialisation; the name is also what RunTestsCounting
// matches exactly to run a single test.
TestCollector::Registrar sTest8x2("TestDecimateSSE2<unsigned char,2>", &TestDecimateSSE2<unsigned char, 2>);
TestCollector::Registrar sTest8x4("TestDecimateSSE2<unsigned char,4>", &TestDecimateSSE2<unsigned char, 4>);
TestCollector::Registrar sTest16x2("TestDecimateSSE2<unsigned short,2>", &TestDecimateSSE2<unsigned short, 2>);
TestCollector::Registrar sTest16x4("TestDecimateSSE2<unsigned short,4>", &TestDecimateSSE2<unsigned short, 4>);
BenchmarkCollector::Registrar sScalar8x2("BenchDecimateScalarInCache<unsigned char,2>",
                                         &BenchDecimateScalarInCache<unsigned char, 2>);
BenchmarkCollector::Registrar sScalar8x4("BenchDecimateScalarInCache<unsigned char,4>",
                                         &BenchDecimateScalarInCache<unsigned char, 4>);
BenchmarkCollector::Registrar sScalar16x2("BenchDecimateScalarInCache<unsigned short,2>",
                                          &BenchDecimateScalarInCache<unsigned short, 2>);
BenchmarkCollector::Registrar sScalar16x4("BenchDecimateScalarInCache<unsigned short,4>",
                                          &BenchDecimateScalarInCache<unsigned short, 4>);
BenchmarkCollector::Registrar sSSE2_8x2("BenchDecimateSSE2InCache<unsigned char,2>",
                                        &BenchDecimateSSE2InCache<unsigned char, 2>);
BenchmarkCollector::Registrar sSSE2_8x4("BenchDecimateSSE2InCache<unsigned char,4>",
                                        &BenchDecimateSSE2InCache<unsigned char, 4>);
BenchmarkCollector::Registrar sSSE2_16x2("BenchDecimateSSE2InCache<unsigned short,2>",
                                         &BenchDecimateSSE2InCache<unsigned short, 2>);
BenchmarkCollector::Registrar sSSE2_16x4("BenchDecimateSSE2InCache<unsigned short,4>",
                                         &BenchDecimateSSE2InCache<unsigned short, 4>);
}  // namespace

}  // namespace TileDecimationTesting
