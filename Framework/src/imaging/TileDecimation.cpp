/*
 * Halves the width and height of a pixel block twice over, once with a scalar loop and once with
 * SSE2, and the two must give identical bytes. DecimateSSE2 sends each group of 32 bytes from two
 * source rows to Block, which picks exact 16-bit sums for 2-byte pixels and corrected rounding
 * averages for larger ones. Nothing is kept between calls, so the functions depend on their
 * arguments alone. The second half compares both versions on random 4096-byte tiles and times
 * them, entered through registrar objects built at static initialization.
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

// The type that holds the sum of four samples before the shift: 4 * 255 = 1020 does not fit in a
// byte, and 4 * 65535 = 262140 does not fit in 16 bits.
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

// One block is 32 bytes of each of two source rows and gives 16 output bytes.
// Pixels of 4 or 8 bytes are averaged in their own sample size: with
// avg(x, y) = (x + y + 1) >> 1, p = avg(a, b) and q = avg(c, d),
//   (a + b + c + d) >> 2 = avg(p, q) - (((p ^ q) | (a ^ b) | (c ^ d)) & 1),
// where a, b are horizontal neighbours in one row and c, d below them.
inline __m128 AsPs(__m128i v) { return _mm_castsi128_ps(v); }
inline __m128i AsSi(__m128 v) { return _mm_castps_si128(v); }

// Halves round up, so 3 and 4 give 4; BlockOfAverages takes the excess off again. The lane width
// has to follow T, or carries would cross from one sample into the next.
template <class T>
inline __m128i Avg(__m128i x, __m128i y) {
  if constexpr (sizeof(T) == 1)
    return _mm_avg_epu8(x, y);
  else
    return _mm_avg_epu16(x, y);
}

// A lane would wrap below zero, but the caller subtracts 1 only where the rounded mean lies above
// the true floor, so the lane is at least 1 there.
template <class T>
inline __m128i Sub(__m128i x, __m128i y) {
  if constexpr (sizeof(T) == 1)
    return _mm_sub_epi8(x, y);
  else
    return _mm_sub_epi16(x, y);
}

// The pixels of two registers split into the even and the odd ones, for pixels of
// 4 or 8 bytes.
template <unsigned PixelBytes>
inline void Split(__m128i v0, __m128i v1, __m128i& even, __m128i& odd) {
  // SSE2 has no integer shuffle that draws 32-bit lanes from two registers, so the float one is
  // used; the casts leave the bits alone. Pixels 0 to 7 become 0, 2, 4, 6 and 1, 3, 5, 7.
  if constexpr (PixelBytes == 4) {
    even = AsSi(_mm_shuffle_ps(AsPs(v0), AsPs(v1), _MM_SHUFFLE(2, 0, 2, 0)));
    odd = AsSi(_mm_shuffle_ps(AsPs(v0), AsPs(v1), _MM_SHUFFLE(3, 1, 3, 1)));
  } else {
    // An 8-byte pixel fills half a register, so the low halves are pixels 0 and 2 and the high
    // halves pixels 1 and 3.
    even = _mm_unpacklo_epi64(v0, v1);
    odd = _mm_unpackhi_epi64(v0, v1);
  }
}

// Lane k of the even and the odd register holds neighbours 2k and 2k + 1, so the output pixels
// come out in order without a final shuffle. With samples 1, 2 above 3, 4: p = 2, q = 4, their
// average is 3, the correction bit is set by 1 ^ 2, and 3 - 1 = 2 = 10 >> 2.
template <class T, unsigned N>
inline __m128i BlockOfAverages(const unsigned char* a, const unsigned char* b, __m128i one) {
  const __m128i* ra = reinterpret_cast<const __m128i*>(a);
  const __m128i* rb = reinterpret_cast<const __m128i*>(b);
  __m128i ae, ao, be, bo;
  Split<sizeof(T) * N>(_mm_load_si128(ra), _mm_load_si128(ra + 1), ae, ao);
  Split<sizeof(T) * N>(_mm_load_si128(rb), _mm_load_si128(rb + 1), be, bo);
  const __m128i p = Avg<T>(ae, ao), q = Avg<T>(be, bo);
  // Averaging twice rounds up twice; an odd difference at any of the three averages means that the
  // result is one too high. Only the lowest bit of each lane counts, and the mask with one removes
  // the others.
  const __m128i odd = _mm_or_si128(_mm_xor_si128(p, q), _mm_or_si128(_mm_xor_si128(ae, ao), _mm_xor_si128(be, bo)));
  return Sub<T>(Avg<T>(p, q), _mm_and_si128(odd, one));
}

// Gray and alpha bytes: 16-bit sums of the even and the odd bytes, neighbours added
// by madd.
inline __m128i BlockOfSums(const unsigned char* a, const unsigned char* b) {
  // Selects the first sample of each 2-byte pixel; the second is reached by the shift by 8 below,
  // so each 16-bit lane stands for one pixel.
  const __m128i low = _mm_set1_epi16(0x00FF);
  __m128i e[2], o[2];
  for (int i = 0; i < 2; ++i) {
    const __m128i va = _mm_load_si128(reinterpret_cast<const __m128i*>(a) + i);
    const __m128i vb = _mm_load_si128(reinterpret_cast<const __m128i*>(b) + i);
    // Adds the pixel and the one below it, at most 2 * 255 = 510 in a lane.
    e[i] = _mm_add_epi16(_mm_and_si128(va, low), _mm_and_si128(vb, low));
    o[i] = _mm_add_epi16(_mm_srli_epi16(va, 8), _mm_srli_epi16(vb, 8));
  }
  const __m128i ones = _mm_set1_epi16(1);
  // Multiplying by ones and adding pairs joins pixels 2k and 2k + 1 into 32-bit sums of at most
  // 1020. The pack back to 16 bits therefore never saturates, and it keeps the pixels in order.
  const __m128i se = _mm_packs_epi32(_mm_madd_epi16(e[0], ones), _mm_madd_epi16(e[1], ones));
  const __m128i so = _mm_packs_epi32(_mm_madd_epi16(o[0], ones), _mm_madd_epi16(o[1], ones));
  // Both means are at most 255 after the shift, so the second one moves into the high byte without
  // touching the first.
  return _mm_or_si128(_mm_srli_epi16(se, 2), _mm_slli_epi16(_mm_srli_epi16(so, 2), 8));
}

// Split handles pixels of 4 and 8 bytes only, so 2-byte pixels take the path with sums, where one
// is not used.
template <class T, unsigned N>
inline __m128i Block(const unsigned char* a, const unsigned char* b, __m128i one) {
  if constexpr (sizeof(T) * N == 2)
    return BlockOfSums(a, b);
  else
    return BlockOfAverages<T, N>(a, b, one);
}

// A 1 in each sample lane, to be made once per call and handed down to the blocks.
template <class T>
inline __m128i Ones() {
  return sizeof(T) == 1 ? _mm_set1_epi8(1) : _mm_set1_epi16(1);
}

// Rows of kBlocks blocks: each two cache lines of each source row give one line of output.
template <class T, unsigned N, unsigned kBlocks>
inline void RowsOf(unsigned char* d, std::size_t dstStride, const unsigned char* s, const unsigned char* end,
                   std::size_t srcStride, __m128i one) {
  // The test for inequality needs end to lie a whole number of row pairs after s, as DecimateSSE2
  // computes it; an end inside a pair would be stepped over.
  for (; s != end; s += 2 * srcStride, d += dstStride) {
    const unsigned char* const b = s + srcStride;
    __m128i* const o = reinterpret_cast<__m128i*>(d);
#pragma GCC unroll 8
    for (unsigned k = 0; k < kBlocks; ++k) _mm_store_si128(o + k, Block<T, N>(s + 32 * k, b + 32 * k, one));
  }
}

}  // namespace

// The reference that the SSE2 version is tested against. A last odd row and a last odd pixel of a
// row have no partner and are dropped: 5 source rows give 2 output rows.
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
        // Sample k of pixel 2c and of its right neighbour, in the upper and the lower row. For N =
        // 4 and c = 1 these are the samples 8 + k and 12 + k.
        const W sum = W(a[2 * c * N + k]) + W(a[(2 * c + 1) * N + k]) + W(b[2 * c * N + k]) +
                      W(b[(2 * c + 1) * N + k]);
        o[c * N + k] = static_cast<T>(sum >> 2);
      }
    }
    // Widened before doubling, so that a large stride does not overflow 32 bits.
    s += 2 * static_cast<std::size_t>(srcRowBytes);
    d += dstRowBytes;
  }
}

// Runs over whole 32-byte blocks, so a row of 100 bytes uses 96 and gives 48. The loads and stores
// are the aligned kind, which fault on an address that is not a multiple of 16.
template <class T, unsigned N>
void DecimateSSE2(void* dst, unsigned dstRowBytes, const void* src, unsigned srcRowBytes,
                  unsigned srcWidthBytes, unsigned srcRows) {
  const unsigned blocks = srcWidthBytes / 32;
  if (blocks == 0) return;
  // Clearing the low four bits keeps each row as aligned as the first one. For strides that are
  // multiples of 16 this changes nothing.
  const std::size_t srcStride = srcRowBytes & ~15u;
  const std::size_t dstStride = dstRowBytes & ~15u;
  const __m128i one = Ones<T>();
  unsigned char* d = static_cast<unsigned char*>(dst);
  const unsigned char* s = static_cast<const unsigned char*>(src);
  // Counts row pairs, so with an odd srcRows the last row is left out; with fewer than two rows
  // end equals s and nothing is written.
  const unsigned char* const end = s + 2 * srcStride * (srcRows / 2);
  // A tile's rows (128 or 256 bytes) without a loop inside the row.
  if (blocks == 4) return RowsOf<T, N, 4>(d, dstStride, s, end, srcStride, one);
  if (blocks == 8) return RowsOf<T, N, 8>(d, dstStride, s, end, srcStride, one);
  // Other widths: groups of four blocks first, then the rest one at a time. With 7 blocks the
  // inner loop runs once and the loop after it three times.
  for (; s != end; s += 2 * srcStride, d += dstStride) {
    const unsigned char* a = s;
    const unsigned char* b = s + srcStride;
    __m128i* o = reinterpret_cast<__m128i*>(d);
    unsigned k = 0;
    // Two cache lines of each source row give one line of output.
    for (; k + 4 <= blocks; k += 4, a += 128, b += 128, o += 4) {
      _mm_store_si128(o, Block<T, N>(a, b, one));
      _mm_store_si128(o + 1, Block<T, N>(a + 32, b + 32, one));
      _mm_store_si128(o + 2, Block<T, N>(a + 64, b + 64, one));
      _mm_store_si128(o + 3, Block<T, N>(a + 96, b + 96, one));
    }
    for (; k < blocks; ++k, a += 32, b += 32, ++o) _mm_store_si128(o, Block<T, N>(a, b, one));
  }
}

// The template bodies are in this source file, so other sources can link only to the sample types
// and counts listed here. A new combination needs a line of its own.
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

// Both results start as zeros, and the output fills only the left half of a row and the upper half
// of the tile. Comparing all 4096 bytes therefore also shows a write outside the output area by
// one of the two.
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
  // Gives 32 pixels in a row for 4-byte and 8-byte pixels and 64 for 2-byte ones. Both values are
  // row lengths for which DecimateSSE2 takes the unrolled RowsOf path, so its general loop is not
  // reached from the tests here.
  return sizeof(T) * N == 8 ? 256 : 128;
}

template <class T, unsigned N>
void TestDecimateSSE2() {
  TestDecimateCommon(&TileDecimation::DecimateScalar<T, N>, &TileDecimation::DecimateSSE2<T, N>,
                     RowBytes<T, N>(), 4096 / RowBytes<T, N>());
}

// Returns the seconds for 10000 rounds over one tile. The same two buffers, 8192 bytes together,
// serve each round, so the time is mainly that of the arithmetic and not of main memory.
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
// One test and two benchmarks for each instantiated combination; a combination added to the
// instances needs its entries here as well.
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
