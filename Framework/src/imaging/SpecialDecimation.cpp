/*
 * Resizes images of four bytes a pixel by blending two neighbouring source columns and two
 * neighbouring source rows for each destination pixel. A mapping function first turns each axis
 * into one (index, weight) record per destination position; the row loops then read those tables,
 * so both must be complete before a core runs. Index k stands for the source pair k and k + 1, and
 * the weight belongs to k, with 256 as the whole. The Bilinear8888 entry points end in the SSE2
 * path; the tests and benchmarks at the end set it against the scalar one.
 */
#include "SpecialDecimation.h"

#include <emmintrin.h>
#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TestStuff.h"
#include "VectorStuff.h"

namespace SpecialDecimation {

// Samples at pixel centres, both axes scaled to 0..1. The callback runs once per destination
// position in ascending order, which lets the table builders append. srcCount must be at least 2,
// or there is no pair to name.
void BilinearComputeGoodMapping(uint32_t srcCount, uint32_t dstCount, const MappingCallback& callback) {
  if (dstCount == 0) return;
  const double halfD = 0.5 / dstCount, stepD = halfD + halfD;
  const double halfS = 0.5 / srcCount, stepS = halfS + halfS;
  for (uint32_t i = 0; i < dstCount; ++i) {
    const double t = i * stepD + halfD;
    // The cast truncates toward zero, so a centre left of the first source centre still gives k =
    // 0, with a weight above 1. For 2 to 3, i = 0: t = 1/6, (1/6 - 1/4) / (1/2) = -1/6, k = 0, w =
    // 7/6.
    int32_t k = static_cast<int32_t>((t - halfS) / stepS);
    // The last source pixel has no right neighbour, so it is expressed as the second half of the
    // pair before it: at its centre, k = srcCount - 2 and w = 0.
    if (k == int32_t(srcCount) - 1) k = int32_t(srcCount) - 2;
    const double w = 1 - (t - (k * stepS + halfS)) / stepS;
    callback(uint32_t(k), w);
  }
}

// Weighs by area: each destination pixel is an interval of the source, and w is the share of it
// that falls on source pixel m. Two source pixels suffice only if the interval is no longer than
// one source pixel, that is when not shrinking.
void BilinearComputeBoxMapping(uint32_t srcCount, uint32_t dstCount, const MappingCallback& callback) {
  if (dstCount == 0) return;
  const double invS = 1.0 / srcCount, invD = 1.0 / dstCount;
  for (uint32_t i = 0; i < dstCount; ++i) {
    // The 1e-9 pulls both ends inward so that an edge lying on a source boundary does not count
    // the pixel beyond it. For 2 to 4, i = 1 covers 0.5 to 1.0: hi falls just below 1, so M = 0
    // and the pixel takes source 0 alone.
    const double lo = (double(i) / dstCount) * srcCount + 1e-9;
    const double hi = (double(i + 1) / dstCount) * srcCount - 1e-9;
    const int32_t m = static_cast<int32_t>(lo), M = static_cast<int32_t>(hi);
    double w = 1;
    // End of source pixel m minus start of the destination pixel, over the destination pixel's
    // width. For 2 to 3, i = 1: (1/2 - 1/3) / (1/3) = 0.5.
    if (m != M) w = ((invS + m * invS) - i * invD) / ((invD + i * invD) - i * invD);
    // Here M equals m, so w is still 1 and the callback gets (srcCount - 2, 0): all the weight on
    // the second pixel of the last valid pair.
    if (m == int32_t(srcCount) - 1)
      callback(srcCount - 2, w - 1);
    else
      callback(uint32_t(m), w);
  }
}

void BilinearComputeMapping(uint32_t srcCount, uint32_t dstCount, const MappingCallback& callback) {
  // Enlarging with the centre mapping would give weights outside 0..1 at the borders, which the
  // 16-bit lane arithmetic below cannot hold. The box mapping stays within 0..1 there; equal sizes
  // and shrinking take the centre mapping.
  if (dstCount > srcCount)
    BilinearComputeBoxMapping(srcCount, dstCount, callback);
  else
    BilinearComputeGoodMapping(srcCount, dstCount, callback);
}

// The position in the vector is the destination index. The weight is truncated, 2/3 giving 170,
// and needs 16 bits because a whole weight is 256.
void AddScalarBilinearMapping(std::vector<ScalarBilinearMapping>& mappings, uint32_t index, double fraction) {
  const int32_t weight = static_cast<int32_t>(fraction * 256);
  mappings.push_back(ScalarBilinearMapping{index, static_cast<int16_t>(weight)});
}

// Writes through the cursor and advances it, so the caller must have room for one record per
// callback. The weight is rounded, 2/3 giving 171, one more than the scalar table holds. It is
// repeated over eight lanes so that one load weighs two pixels.
void AddSSE2BilinearMapping(SSE2BilinearMapping*& cursor, uint32_t index, double fraction) {
  const int32_t a = static_cast<int32_t>(fraction * 256 + 0.5);
  cursor->index = index;
  cursor->unused = 0;
  for (int lane = 0; lane < 8; ++lane) {
    cursor->nextWeight[lane] = static_cast<int16_t>(256 - a);
    cursor->weight[lane] = static_cast<int16_t>(a);
  }
  ++cursor;
}

// Finds the destination areas that given source areas can influence. out is cleared before
// sourceRects is read, so the two must be different vectors. Results keep the input order and may
// overlap.
void MapSubRectsCoverage(SubRects& out, const SubRects& sourceRects, uint32_t dstWidth, uint32_t dstHeight,
                         uint32_t srcWidth, uint32_t srcHeight) {
  out.clear();
  // The double keeps the product from overflowing 32 bits.
  const auto scale = [](int32_t v, uint32_t from, uint32_t to) {
    return static_cast<int32_t>((double(v) / from) * to);
  };
  const auto clamp = [](int32_t v, uint32_t size) { return std::min<int64_t>(std::max<int64_t>(v, 0), size); };
  for (const SubRect& r : sourceRects) {
    // The margin of 3 source pixels here and of 3 destination pixels below covers the neighbour
    // each blend reads and the truncation in scale. For 100 to 50, source 10..20 becomes 3..11 and
    // then 0..14, where bare scaling gives 5..10.
    const int32_t x0 = scale(r.left - 3, srcWidth, dstWidth), y0 = scale(r.top - 3, srcHeight, dstHeight);
    const int32_t x1 = scale(r.right + 3, srcWidth, dstWidth), y1 = scale(r.bottom + 3, srcHeight, dstHeight);
    out.push_back(SubRect{int32_t(clamp(x0 - 3, dstWidth)), int32_t(clamp(y0 - 3, dstHeight)),
                          int32_t(clamp(x1 + 3, dstWidth)), int32_t(clamp(y1 + 3, dstHeight))});
  }
}

namespace {

// A rectangle cut to the destination.
SubRect Clamped(const SubRect& r, uint32_t width, uint32_t height) {
  // Comparing in 64 bits keeps a size above INT32_MAX from turning negative. A rectangle wholly
  // outside collapses to an empty one, which the row loops skip.
  const auto clamp = [](int32_t v, uint32_t size) {
    return int32_t(std::min<int64_t>(std::max<int64_t>(v, 0), size));
  };
  return SubRect{clamp(r.left, width), clamp(r.top, height), clamp(r.right, width), clamp(r.bottom, height)};
}

// An aligned table freed with its owner.
template <class Record>
class AlignedTable {
 public:
  // The records start uninitialised; each must be written before it is read.
  explicit AlignedTable(std::size_t count)
      : fRecords(static_cast<Record*>(VectorStuff::AllocateAligned(count * sizeof(Record)))) {}
  ~AlignedTable() { VectorStuff::FreeAligned(fRecords); }
  // A copy would free the same block twice.
  AlignedTable(const AlignedTable&) = delete;
  AlignedTable& operator=(const AlignedTable&) = delete;
  Record* get() const { return fRecords; }

 private:
  Record* fRecords;
};

// An aligned load: the address must be a multiple of 16, which is why the tables come from
// AlignedTable and not from a vector.
inline __m128i Load(const int16_t* lanes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes)); }

// Pixels k and k + 1 of a row as eight 16-bit lanes.
inline __m128i LoadPixelPair(const unsigned char* row, uint64_t k) {
  // Reads eight bytes, so pixel k + 1 must exist; the mappings keep k at most srcCount - 2 for
  // this.
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 4 * k)), _mm_setzero_si128());
}

// Two destination pixels (lanes 0 to 3 and 4 to 7) of one source row from a pair record.
inline __m128i HorizontalPair(const unsigned char* row, const SSE2BilinearMapping2& pair) {
  // Regroups the two source pairs so that one register holds both pixels k and the other both
  // pixels k + 1.
  const __m128i first = LoadPixelPair(row, pair.index0), second = LoadPixelPair(row, pair.index1);
  const __m128i indexed = _mm_unpacklo_epi64(first, second), next = _mm_unpackhi_epi64(first, second);
  // The sum reaches at most 256 x 255 = 65280, which fits 16 bits only as unsigned. The shift must
  // therefore be logical; an arithmetic one would turn bright values negative.
  return _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(indexed, Load(pair.weight)), _mm_mullo_epi16(next, Load(pair.nextWeight))), 8);
}

inline __m128i Vertical(__m128i top, __m128i bottom, const SSE2BilinearMapping& row) {
  // The inputs have already lost their fraction in the horizontal step, so this path rounds down
  // twice, while the scalar core does so once.
  return _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(top, Load(row.weight)), _mm_mullo_epi16(bottom, Load(row.nextWeight))), 8);
}

// One destination pixel in lanes 0 to 3.
inline void SinglePixel(unsigned char* dst, const unsigned char* p, const unsigned char* q,
                        const SSE2BilinearMapping& column, const SSE2BilinearMapping& row) {
  // Lanes 0 to 3 weigh pixel k by a, lanes 4 to 7 pixel k + 1 by 256 - a.
  const __m128i weights = _mm_unpacklo_epi64(Load(column.weight), Load(column.nextWeight));
  // Shifting by eight bytes brings the products of pixel k + 1 under those of pixel k, so the sum
  // is right in lanes 0 to 3. Lanes 4 to 7 hold leftovers, and only the low four bytes are stored.
  const auto horizontal = [&](const unsigned char* source) {
    const __m128i products = _mm_mullo_epi16(LoadPixelPair(source, column.index), weights);
    return _mm_srli_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), 8);
  };
  const __m128i value = Vertical(horizontal(p), horizontal(q), row);
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(value, value));
  std::memcpy(dst, &bytes, 4);
}

// Record i joins columns i and i + 1, so records overlap and a block of four may start at any x.
// There are count - 1 records; the test i + 1 < count also writes nothing for a single column.
void BuildPairs(SSE2BilinearMapping2* pairs, const SSE2BilinearMapping* columns, uint32_t count) {
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const SSE2BilinearMapping &c0 = columns[i], &c1 = columns[i + 1];
    pairs[i].index0 = c0.index;
    pairs[i].index1 = c1.index;
    for (int lane = 0; lane < 4; ++lane) {
      pairs[i].weight[lane] = c0.weight[lane];
      pairs[i].weight[lane + 4] = c1.weight[lane];
      pairs[i].nextWeight[lane] = c0.nextWeight[lane];
      pairs[i].nextWeight[lane + 4] = c1.nextWeight[lane];
    }
  }
}

}  // namespace

// Writes four pixels, with records 0 and 2 supplying columns 0, 1 and 2, 3. dst must be 16-byte
// aligned for the store.
void InnerSSE2Bilinear8888Core(unsigned char* dst, const unsigned char* p, const unsigned char* q,
                               const SSE2BilinearMapping2* pairs, const SSE2BilinearMapping& row) {
  const __m128i left = Vertical(HorizontalPair(p, pairs[0]), HorizontalPair(q, pairs[0]), row);
  const __m128i right = Vertical(HorizontalPair(p, pairs[2]), HorizontalPair(q, pairs[2]), row);
  _mm_store_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(left, right));
}

// Both pixel routines compute the same formula, so a pixel's value does not depend on which
// rectangle it was drawn through or where that rectangle starts.
void SSE2Bilinear8888Core(unsigned char* dst, int64_t dstRowBytes, const unsigned char* src, int64_t srcRowBytes,
                          const SSE2BilinearMapping* columns, const SSE2BilinearMapping2* pairs,
                          const SSE2BilinearMapping* rows, const SubRect& rect) {
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    const SSE2BilinearMapping& row = rows[y];
    const unsigned char* p = src + int64_t(row.index) * srcRowBytes;
    // Row index + 1 exists because the row mapping, too, stops at srcHeight - 2.
    const unsigned char* q = p + srcRowBytes;
    unsigned char* out = dst + y * dstRowBytes;
    int32_t x = rect.left;
    // Single pixels until the output reaches a 16-byte boundary: three at most if dst is 4-byte
    // aligned. With any other alignment the boundary is never met, and this loop finishes the row
    // by itself.
    for (; x < rect.right && (reinterpret_cast<std::uintptr_t>(out + 4 * x) & 15) != 0; ++x)
      SinglePixel(out + 4 * x, p, q, columns[x], row);
    // The highest record used is x + 2, at most rect.right - 2, which is the last one when the
    // rectangle reaches the right edge.
    for (; x + 4 <= rect.right; x += 4) InnerSSE2Bilinear8888Core(out + 4 * x, p, q, pairs + x, row);
    for (; x < rect.right; ++x) SinglePixel(out + 4 * x, p, q, columns[x], row);
  }
}

void ScalarBilinear8888Core(unsigned char* dst, int64_t dstRowBytes, const unsigned char* src, int64_t srcRowBytes,
                            const ScalarBilinearMapping* columns, const ScalarBilinearMapping* rows,
                            const SubRect& rect) {
  if (rect.left >= rect.right || rect.top >= rect.bottom) return;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    const int32_t b = rows[y].weight;
    const unsigned char* p = src + int64_t(rows[y].index) * srcRowBytes;
    const unsigned char* q = p + srcRowBytes;
    unsigned char* out = dst + y * dstRowBytes;
    for (int32_t x = rect.left; x < rect.right; ++x) {
      const int32_t a = columns[x].weight;
      const unsigned char* p0 = p + 4 * int64_t(columns[x].index);
      const unsigned char* q0 = q + 4 * int64_t(columns[x].index);
      for (int c = 0; c < 4; ++c) {
        // Kept at 256 times scale, unshifted, so that rounding happens once, at the store.
        const int32_t top = a * p0[c] + (256 - a) * p0[c + 4];
        const int32_t bottom = a * q0[c] + (256 - a) * q0[c + 4];
        // The sum is at most 256 x 256 x 255, well inside 32 bits. With a = b = 128, top pixels 10
        // and 20, bottom pixels 30 and 40: top = 3840, bottom = 8960, sum 1638400, and >> 16 gives
        // 25.
        out[4 * x + c] = static_cast<unsigned char>(uint32_t(b * top + (256 - b) * bottom) >> 16);
      }
    }
  }
}

void SSE2Bilinear8888Resize(unsigned char* dst, int64_t dstRowBytes, uint32_t dstWidth, uint32_t dstHeight,
                            const unsigned char* src, int64_t srcRowBytes, uint32_t srcWidth, uint32_t srcHeight,
                            const SubRects& rects) {
  // A source side below 2 has no pair to blend; the destination is then left untouched.
  if (srcWidth < 2 || srcHeight < 2 || dstWidth == 0 || dstHeight == 0) return;
  // The tables span the whole destination, not the rectangles, because the core indexes them with
  // absolute x and y.
  AlignedTable<SSE2BilinearMapping> columns(dstWidth), rows(dstHeight);
  AlignedTable<SSE2BilinearMapping2> pairs(dstWidth - 1);
  SSE2BilinearMapping* cursor = columns.get();
  BilinearComputeMapping(srcWidth, dstWidth,
                         [&cursor](uint32_t index, double fraction) { AddSSE2BilinearMapping(cursor, index, fraction); });
  // The callbacks advance the shared cursor, so it has to be pointed at the row table before the
  // second mapping.
  cursor = rows.get();
  BilinearComputeMapping(srcHeight, dstHeight,
                         [&cursor](uint32_t index, double fraction) { AddSSE2BilinearMapping(cursor, index, fraction); });
  // Needs the finished column table.
  BuildPairs(pairs.get(), columns.get(), dstWidth);
  for (const SubRect& r : rects)
    SSE2Bilinear8888Core(dst, dstRowBytes, src, srcRowBytes, columns.get(), pairs.get(), rows.get(),
                         Clamped(r, dstWidth, dstHeight));
}

void ScalarBilinear8888Resize(unsigned char* dst, int64_t dstRowBytes, uint32_t dstWidth, uint32_t dstHeight,
                              const unsigned char* src, int64_t srcRowBytes, uint32_t srcWidth,
                              uint32_t srcHeight, const SubRects& rects) {
  if (srcWidth < 2 || srcHeight < 2 || dstWidth == 0 || dstHeight == 0) return;
  std::vector<ScalarBilinearMapping> columns, rows;
  columns.reserve(dstWidth);
  rows.reserve(dstHeight);
  BilinearComputeMapping(srcWidth, dstWidth,
                         [&columns](uint32_t index, double fraction) { AddScalarBilinearMapping(columns, index, fraction); });
  BilinearComputeMapping(srcHeight, dstHeight,
                         [&rows](uint32_t index, double fraction) { AddScalarBilinearMapping(rows, index, fraction); });
  for (const SubRect& r : rects)
    ScalarBilinear8888Core(dst, dstRowBytes, src, srcRowBytes, columns.data(), rows.data(),
                           Clamped(r, dstWidth, dstHeight));
}

void Bilinear8888Resize(void* dst, int64_t dstRowBytes, uint32_t dstWidth, uint32_t dstHeight, const void* src,
                        int64_t srcRowBytes, uint32_t srcWidth, uint32_t srcHeight) {
  // SubRect holds signed 32-bit edges, hence the cap.
  const SubRects whole{SubRect{0, 0, int32_t(std::min<uint32_t>(dstWidth, INT32_MAX)),
                               int32_t(std::min<uint32_t>(dstHeight, INT32_MAX))}};
  Bilinear8888ResizeOnlyDestinationSubRects(dst, dstRowBytes, dstWidth, dstHeight, src, srcRowBytes, srcWidth,
                                            srcHeight, whole);
}

void Bilinear8888ResizeOnlyDestinationSubRects(void* dst, int64_t dstRowBytes, uint32_t dstWidth,
                                               uint32_t dstHeight, const void* src, int64_t srcRowBytes,
                                               uint32_t srcWidth, uint32_t srcHeight, const SubRects& rects) {
  SSE2Bilinear8888Resize(static_cast<unsigned char*>(dst), dstRowBytes, dstWidth, dstHeight,
                         static_cast<const unsigned char*>(src), srcRowBytes, srcWidth, srcHeight, rects);
}

// Redraws only what the listed source areas can affect. Other destination pixels keep their
// contents, so dst should already hold a resize of the same source at the same sizes. src is still
// the whole image.
void Bilinear8888ResizeOnlySourceSubrects(void* dst, int64_t dstRowBytes, uint32_t dstWidth, uint32_t dstHeight,
                                          const void* src, int64_t srcRowBytes, uint32_t srcWidth,
                                          uint32_t srcHeight, const SubRects& sourceRects) {
  SubRects covered;
  MapSubRectsCoverage(covered, sourceRects, dstWidth, dstHeight, srcWidth, srcHeight);
  Bilinear8888ResizeOnlyDestinationSubRects(dst, dstRowBytes, dstWidth, dstHeight, src, srcRowBytes, srcWidth,
                                            srcHeight, covered);
}

}  // namespace SpecialDecimation

namespace SpecialDecimationTesting {

struct BilinearMapping {
  uint32_t fIndex;
  double fFraction;
};

// Lets CheckMapping run either mapping.
typedef void (*MappingFunction)(uint32_t, uint32_t, const SpecialDecimation::MappingCallback&);

void AddBilinearMapping(std::vector<BilinearMapping>& mappings, uint32_t index, double fraction) {
  mappings.push_back(BilinearMapping{index, fraction});
}

// Fractions such as 7/6 have no exact double, so equality is tested with a tolerance.
bool CloseEnough(double a, double b) { return std::fabs(a - b) <= 1e-9; }

// Checks the entries of src -> dst against (index, fraction) pairs.
void CheckMapping(MappingFunction mapping, uint32_t src, uint32_t dst, const std::vector<BilinearMapping>& expected) {
  std::vector<BilinearMapping> entries;
  mapping(src, dst, [&entries](uint32_t index, double fraction) { AddBilinearMapping(entries, index, fraction); });
  TEST_EXPECT(entries.size() == expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    TEST_EXPECT(entries[i].fIndex == expected[i].fIndex);
    TEST_EXPECT(CloseEnough(entries[i].fFraction, expected[i].fFraction));
  }
}

void TestBilinearComputeGoodMapping() {
  const auto good = &SpecialDecimation::BilinearComputeGoodMapping;
  // The last entry is (1, 0) and not (2, 1), since index 2 would have no right neighbour.
  CheckMapping(good, 3, 3, {{0, 1}, {1, 1}, {1, 0}});
  CheckMapping(good, 3, 2, {{0, 0.75}, {1, 0.25}});
  // Enlarging shows the weights outside 0..1 that BilinearComputeMapping avoids by choosing the
  // box mapping.
  CheckMapping(good, 2, 3, {{0, 7.0 / 6}, {0, 0.5}, {0, -1.0 / 6}});
}

void TestBilinearComputeBoxMapping() {
  const auto box = &SpecialDecimation::BilinearComputeBoxMapping;
  CheckMapping(box, 3, 3, {{0, 1}, {1, 1}, {1, 0}});
  CheckMapping(box, 3, 2, {{0, 2.0 / 3}, {1, 1.0 / 3}});
  // Same sizes as the last case above, but the border weights stay at 1 and 0.
  CheckMapping(box, 2, 3, {{0, 1}, {0, 0.5}, {0, 0}});
}

// The first function into a random destination, the second into a zero one: they agree within 3.
void TestBilinear8888Resize(ResizeFunction first, ResizeFunction second, uint32_t srcWidth, uint32_t srcHeight,
                            uint32_t dstWidth, uint32_t dstHeight) {
  std::vector<unsigned char> src(std::size_t(srcWidth) * 4 * srcHeight);
  std::vector<unsigned char> dst1(std::size_t(dstWidth) * 4 * dstHeight), dst2(dst1.size(), 0);
  RandomTestData data(0);
  data.RandomFill(src.data(), src.size());
  // With different starting contents, a pixel that both functions failed to write would most
  // likely show up as a mismatch.
  data.RandomFill(dst1.data(), dst1.size());
  const SpecialDecimation::SubRects rects{{0, 0, int32_t(dstWidth), int32_t(dstHeight)}};
  first(dst1.data(), 4 * dstWidth, dstWidth, dstHeight, src.data(), 4 * srcWidth, srcWidth, srcHeight, rects);
  second(dst2.data(), 4 * dstWidth, dstWidth, dstHeight, src.data(), 4 * srcWidth, srcWidth, srcHeight, rects);
  bool same = true;
  // The tolerance leaves room for truncated against rounded weights and for the extra rounding
  // down in the SSE2 path.
  for (std::size_t i = 0; i < dst1.size() && same; ++i) same = std::abs(int(dst1[i]) - int(dst2[i])) <= 3;
  TEST_EXPECT(same);
}

void TestBilinear8888ResizeBoundary(ResizeFunction first, ResizeFunction second, uint32_t srcWidth,
                                    uint32_t srcHeight, uint32_t dstWidth, uint32_t dstHeight) {
  // Nine sizes around the given one, so row lengths differ modulo 4 and the single-pixel loops
  // before and after the four-pixel blocks get different counts. Adding -1 to the unsigned size
  // wraps to size - 1.
  for (int dw = -1; dw <= 1; ++dw)
    for (int dh = -1; dh <= 1; ++dh)
      TestBilinear8888Resize(first, second, srcWidth, srcHeight, dstWidth + dw, dstHeight + dh);
}

// Targets near half, equal and double size. The steps of one around equal size cross from the
// centre mapping to the box mapping, and 36 - 1 and 139 + 1 hit exactly half and double of 70.
void TestBilinear8888Resize(ResizeFunction first, ResizeFunction second) {
  TestBilinear8888ResizeBoundary(first, second, 70, 130, 36, 66);
  TestBilinear8888ResizeBoundary(first, second, 70, 130, 70, 130);
  TestBilinear8888ResizeBoundary(first, second, 70, 130, 139, 259);
  TestBilinear8888ResizeBoundary(first, second, 71, 131, 37, 67);
  TestBilinear8888ResizeBoundary(first, second, 71, 131, 71, 131);
  TestBilinear8888ResizeBoundary(first, second, 71, 131, 141, 261);
}

void TestSSE2Bilinear8888Resize() {
  TestBilinear8888Resize(&SpecialDecimation::ScalarBilinear8888Resize, &SpecialDecimation::SSE2Bilinear8888Resize);
}

// Seconds of system time; a clock adjustment during a run changes the measured span.
double WallClock() {
  timeval now;
  gettimeofday(&now, nullptr);
  return double(now.tv_sec) + double(now.tv_usec) / 1000000;
}

// Twenty resizes of 1500 x 1500 to 1000 x 1000.
double BenchBilinear8888Resize(ResizeFunction resize) {
  // 1500 x 1500 x 4 and 1000 x 1000 x 4 bytes, allocated and zeroed before the clock starts. The
  // result is the total for all twenty calls, including the tables each call builds anew.
  std::vector<unsigned char> src(9000000, 0), dst(4000000, 0);
  const SpecialDecimation::SubRects rects{{0, 0, 1000, 1000}};
  const double start = WallClock();
  for (int i = 0; i < 20; ++i) resize(dst.data(), 4000, 1000, 1000, src.data(), 6000, 1500, 1500, rects);
  return WallClock() - start;
}

double BenchScalarBilinear8888Resize() { return BenchBilinear8888Resize(&SpecialDecimation::ScalarBilinear8888Resize); }
double BenchSSE2Bilinear8888Resize() { return BenchBilinear8888Resize(&SpecialDecimation::SSE2Bilinear8888Resize); }

// These objects exist for what their constructors do at start-up; nothing here reads them
// afterwards.
const TestCollector::Registrar sRegisterGood("TestBilinearComputeGoodMapping", &TestBilinearComputeGoodMapping);
const TestCollector::Registrar sRegisterBox("TestBilinearComputeBoxMapping", &TestBilinearComputeBoxMapping);
const TestCollector::Registrar sRegisterResize("TestSSE2Bilinear8888Resize", &TestSSE2Bilinear8888Resize);
const BenchmarkCollector::Registrar sBenchScalar("BenchScalarBilinear8888Resize", &BenchScalarBilinear8888Resize);
const BenchmarkCollector::Registrar sBenchSSE2("BenchSSE2Bilinear8888Resize", &BenchSSE2Bilinear8888Resize);

}  // namespace SpecialDecimationTesting
