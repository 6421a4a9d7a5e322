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

// Horizontal pair sums of two registers of summed rows, 8-bit samples widened to 16 bits.
inline __m128i PairSums(std::integral_constant<unsigned, 2>, __m128i r0, __m128i r1) {
  // Pixels are 32-bit lanes: add the even lanes to the odd lanes of r0 and r1.
  const __m128 a = _mm_castsi128_ps(r0), b = _mm_castsi128_ps(r1);
  return _mm_add_epi16(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                    _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}
inline __m128i PairSums(std::integral_constant<unsigned, 4>, __m128i r0, __m128i r1) {
  // Pixels are 64-bit halves.
  return _mm_add_epi16(_mm_unpacklo_epi64(r0, r1), _mm_unpackhi_epi64(r0, r1));
}

// Exact narrowing of 32-bit lanes below 65536 to 16 bits (SSE2 packs signed only).
inline __m128i NarrowU32(__m128i a, __m128i b) {
  const __m128i bias32 = _mm_set1_epi32(32768);
  const __m128i bias16 = _mm_set1_epi16(-32768);
  return _mm_add_epi16(_mm_packs_epi32(_mm_sub_epi32(a, bias32), _mm_sub_epi32(b, bias32)), bias16);
}

// Vertical sums of one block (32 bytes of two source rows) in four registers of lanes
// twice as wide as the samples.
template <class T>
inline void RowSums(const unsigned char* a, const unsigned char* b, __m128i r[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i* pa = reinterpret_cast<const __m128i*>(a);
  const __m128i* pb = reinterpret_cast<const __m128i*>(b);
  for (int i = 0; i < 2; ++i) {
    const __m128i va = _mm_load_si128(pa + i), vb = _mm_load_si128(pb + i);
    if constexpr (sizeof(T) == 1) {
      r[2 * i] = _mm_add_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
      r[2 * i + 1] = _mm_add_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
    } else {
      r[2 * i] = _mm_add_epi32(_mm_unpacklo_epi16(va, zero), _mm_unpacklo_epi16(vb, zero));
      r[2 * i + 1] = _mm_add_epi32(_mm_unpackhi_epi16(va, zero), _mm_unpackhi_epi16(vb, zero));
    }
  }
}

// 16 output bytes from one block.
template <class T, unsigned N>
inline __m128i Block(const unsigned char* a, const unsigned char* b) {
  __m128i r[4];
  RowSums<T>(a, b, r);
  if constexpr (sizeof(T) == 1) {
    const __m128i s01 = PairSums(std::integral_constant<unsigned, N>(), r[0], r[1]);
    const __m128i s23 = PairSums(std::integral_constant<unsigned, N>(), r[2], r[3]);
    return _mm_packus_epi16(_mm_srli_epi16(s01, 2), _mm_srli_epi16(s23, 2));
  } else {
    // 32-bit lanes: a pixel of two samples is a 64-bit half, of four a register.
    __m128i s01, s23;
    if constexpr (N == 4) {
      s01 = _mm_add_epi32(r[0], r[1]);
      s23 = _mm_add_epi32(r[2], r[3]);
    } else {
      s01 = _mm_add_epi32(_mm_unpacklo_epi64(r[0], r[1]), _mm_unpackhi_epi64(r[0], r[1]));
      s23 = _mm_add_epi32(_mm_unpacklo_epi64(r[2], r[3]), _mm_unpackhi_epi64(r[2], r[3]));
    }
    return NarrowU32(_mm_srli_epi32(s01, 2), _mm_srli_epi32(s23, 2));
  }
}

}  // namespace

template <class T, unsigned N>
void DecimateScalar(void* dst, unsigned dstRowBytes, const void* src, unsigned srcRowBytes,
                    unsigned srcWidthBytes, unsigned srcRows) {
  typedef typename Wide<T>::type W;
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
  const unsigned blocks = srcWidthBytes / 32;
  if (blocks == 0) return;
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
  for (int i = 0; i < 10000; ++i)
    decimate(destination.get(), rowBytes, source.get(), rowBytes, rowBytes, 4096 / rowBytes);
  gettimeofday(&end, nullptr);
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
