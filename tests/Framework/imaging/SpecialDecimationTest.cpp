// Bilinear resizing of 4-byte pixel buffers and the aligned blocks of the vector tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "SpecialDecimation.h"
#include "TestStuff.h"
#include "VectorStuff.h"

using namespace SpecialDecimation;

namespace {

// One entry per destination pixel: the source index and the weight of that source pixel. The rest,
// 1 - weight, belongs to index + 1.
typedef std::vector<std::pair<uint32_t, double>> Mapping;

Mapping Map(void (*function)(uint32_t, uint32_t, const MappingCallback&), uint32_t src, uint32_t dst) {
  Mapping entries;
  function(src, dst, [&entries](uint32_t index, double fraction) { entries.emplace_back(index, fraction); });
  return entries;
}

void ExpectMapping(const Mapping& actual, const Mapping& expected, const char* what) {
  // The fatal check leaves this helper before the loop could index past a shorter result.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].first, expected[i].first) << what << " entry " << i;
    EXPECT_NEAR(actual[i].second, expected[i].second, 1e-12) << what << " entry " << i;
  }
}

std::vector<unsigned char> Random(std::size_t n, uint32_t seed) {
  std::vector<unsigned char> bytes(n);
  RandomTestData(seed).RandomFill(bytes.data(), n);
  return bytes;
}

// The working resize's rule, sample by sample, over the whole destination.
std::vector<unsigned char> WorkingRule(const std::vector<unsigned char>& src, uint32_t sw, uint32_t sh, uint32_t dw,
                                       uint32_t dh) {
  std::vector<std::pair<uint32_t, int>> columns, rows;
  const auto rounded = [](std::vector<std::pair<uint32_t, int>>& table) {
    // Weights are in 256ths, rounded to nearest: 2/3 becomes int(170.67 + 0.5) = 171. The returned
    // lambda refers to the table, which has to outlive it.
    return [&table](uint32_t index, double fraction) { table.emplace_back(index, int(fraction * 256 + 0.5)); };
  };
  BilinearComputeMapping(sw, dw, rounded(columns));
  BilinearComputeMapping(sh, dh, rounded(rows));
  std::vector<unsigned char> dst(std::size_t(dw) * dh * 4);
  for (uint32_t y = 0; y < dh; ++y)
    for (uint32_t x = 0; x < dw; ++x)
      for (unsigned c = 0; c < 4; ++c) {
        const auto at = [&](uint32_t xx, uint32_t yy) { return unsigned(src[(std::size_t(yy) * sw + xx) * 4 + c]); };
        const auto [ix, a] = columns[x];
        const auto [iy, b] = rows[y];
        // The horizontal blend is cut to 8 bits before the vertical one. Doing it in the other
        // order, or keeping the fraction, can change the last bit, and callers compare bytes
        // exactly. Reading ix + 1 is valid because the mapping stops at the second last source
        // pixel.
        const unsigned top = (a * at(ix, iy) + (256 - a) * at(ix + 1, iy)) >> 8;
        const unsigned bottom = (a * at(ix, iy + 1) + (256 - a) * at(ix + 1, iy + 1)) >> 8;
        dst[(std::size_t(y) * dw + x) * 4 + c] = static_cast<unsigned char>((b * top + (256 - b) * bottom) >> 8);
      }
  return dst;
}

// Edges are half open: right and bottom lie one past the last pixel.
SubRects Whole(uint32_t w, uint32_t h) { return {SubRect{0, 0, int32_t(w), int32_t(h)}}; }

}  // namespace

TEST(SpecialDecimation, MappingsOfTheListedSizes) {
  const auto good = &BilinearComputeGoodMapping, box = &BilinearComputeBoxMapping;
  // The last pixel is index 1 with weight 0, not index 2 with weight 1. All weight falls on index
  // + 1, so the blend never needs a pixel past the end.
  ExpectMapping(Map(good, 3, 3), {{0, 1}, {1, 1}, {1, 0}}, "good 3 to 3");
  ExpectMapping(Map(good, 3, 2), {{0, 0.75}, {1, 0.25}}, "good 3 to 2");
  ExpectMapping(Map(good, 4, 2), {{0, 0.5}, {2, 0.5}}, "good 4 to 2");
  // This mapping works from pixel centres: the first lies at 0.5 * 2 / 3 - 0.5 = -1/6. The index
  // is held at 0 and the weight runs on to 7/6, so weights can leave the range 0 to 1 when
  // enlarging.
  ExpectMapping(Map(good, 2, 3), {{0, 7.0 / 6}, {0, 0.5}, {0, -1.0 / 6}}, "good 2 to 3");
  ExpectMapping(Map(box, 3, 3), {{0, 1}, {1, 1}, {1, 0}}, "box 3 to 3");
  // The box mapping weighs by covered area: the first destination pixel spans 1.5 source pixels,
  // all of pixel 0 and half of pixel 1, so its weight is 1 / 1.5 = 2/3.
  ExpectMapping(Map(box, 3, 2), {{0, 2.0 / 3}, {1, 1.0 / 3}}, "box 3 to 2");
  ExpectMapping(Map(box, 2, 3), {{0, 1}, {0, 0.5}, {0, 0}}, "box 2 to 3");
  ExpectMapping(Map(box, 2, 5), {{0, 1}, {0, 1}, {0, 0.5}, {0, 0}, {0, 0}}, "box 2 to 5");
  // Box only when enlarging.
  ExpectMapping(Map(&BilinearComputeMapping, 3, 2), Map(good, 3, 2), "3 to 2");
  // With the box mapping chosen here the weights stay within 0 to 1, where the good mapping would
  // give 7/6 and -1/6.
  ExpectMapping(Map(&BilinearComputeMapping, 2, 3), Map(box, 2, 3), "2 to 3");
  EXPECT_TRUE(Map(good, 3, 0).empty());
  EXPECT_TRUE(Map(box, 3, 0).empty());
}

TEST(SpecialDecimation, WorkingWeightsRoundAndScalarWeightsTruncate) {
  // The block comes as raw aligned memory, and its fields hold nothing meaningful until the add
  // call below writes them. It must go back through FreeAligned.
  SSE2BilinearMapping* block = static_cast<SSE2BilinearMapping*>(VectorStuff::AllocateAligned(sizeof(SSE2BilinearMapping)));
  SSE2BilinearMapping* cursor = block;
  // The cursor is passed by reference and moves on one block per entry, so block is kept for
  // reading and freeing.
  AddSSE2BilinearMapping(cursor, 7, 2.0 / 3);
  EXPECT_EQ(cursor, block + 1);
  EXPECT_EQ(block->index, 7u);
  for (int lane = 0; lane < 8; ++lane) {
    EXPECT_EQ(block->weight[lane], 171);
    // The second weight is 256 - 171, not a separately rounded 1/3. The pair must sum to 256, or
    // an even colour would change in the resize.
    EXPECT_EQ(block->nextWeight[lane], 85);
  }
  VectorStuff::FreeAligned(block);
  std::vector<ScalarBilinearMapping> scalar;
  AddScalarBilinearMapping(scalar, 7, 2.0 / 3);
  AddScalarBilinearMapping(scalar, 1, -1.0 / 6);
  EXPECT_EQ(scalar[0].index, 7u);
  EXPECT_EQ(scalar[0].weight, 170);
  // -42.67 is cut towards zero, giving -42; rounding down would give -43.
  EXPECT_EQ(scalar[1].weight, -42);
}

TEST(SpecialDecimation, WorkingResizeFollowsItsRuleExactly) {
  struct Size {
    uint32_t sw, sh, dw, dh;
  };
  // Covers shrinking, enlarging, an unchanged size, the smallest source that still has a neighbour
  // each way (2 x 2), and a single destination pixel.
  for (const Size& s : {Size{70, 130, 36, 66}, Size{71, 131, 141, 261}, Size{9, 5, 9, 5}, Size{2, 2, 13, 3},
                        Size{17, 3, 5, 2}, Size{100, 40, 1, 1}}) {
    const auto src = Random(std::size_t(s.sw) * s.sh * 4, s.sw);
    const auto expected = WorkingRule(src, s.sw, s.sh, s.dw, s.dh);
    // At an offset of 4 bytes from a 16-byte boundary too, so that rows start with single pixels.
    for (unsigned offset : {0u, 4u}) {
      std::vector<unsigned char> storage(expected.size() + 16);
      // Rounds the address up to a multiple of 16 and then adds the offset, so the alignment is
      // known whatever the vector returns. The 16 spare bytes take up the shift, and the assertion
      // below stops the test before any write if they do not suffice.
      unsigned char* base = reinterpret_cast<unsigned char*>(
          (reinterpret_cast<std::uintptr_t>(storage.data()) + 15) / 16 * 16 + offset);
      ASSERT_LE(base + expected.size(), storage.data() + storage.size());
      Bilinear8888Resize(base, 4 * s.dw, s.dw, s.dh, src.data(), 4 * s.sw, s.sw, s.sh);
      EXPECT_EQ(std::memcmp(base, expected.data(), expected.size()), 0)
          << s.sw << " x " << s.sh << " to " << s.dw << " x " << s.dh << " at offset " << offset;
    }
  }
}

TEST(SpecialDecimation, ListedValuesOfBothResizes) {
  for (SpecialDecimationTesting::ResizeFunction resize : {&ScalarBilinear8888Resize, &SSE2Bilinear8888Resize}) {
    // Rows of 10 and 21 to one pixel: 15 in every byte.
    const unsigned char rows[16] = {10, 10, 10, 10, 10, 10, 10, 10, 21, 21, 21, 21, 21, 21, 21, 21};
    unsigned char one[4] = {};
    // Both weights are one half: (128 * 10 + 128 * 21) >> 8 = 3968 >> 8 = 15, with the remaining
    // half dropped.
    resize(one, 4, 1, 1, rows, 8, 2, 2, Whole(1, 1));
    EXPECT_EQ(std::vector<unsigned char>(one, one + 4), std::vector<unsigned char>(4, 15));
    // The same size is exact.
    const auto src = Random(37 * 11 * 4, 3);
    std::vector<unsigned char> same(src.size());
    // At equal sizes the weights are 256 and 0, and v * 256 >> 8 returns v, so no byte may differ.
    resize(same.data(), 37 * 4, 37, 11, src.data(), 37 * 4, 37, 11, Whole(37, 11));
    EXPECT_EQ(same, src);
    // A source of one column or row, or an empty destination, draws nothing.
    std::vector<unsigned char> dst(8 * 8 * 4, 0xAB);
    const auto untouched = dst;
    // Blending needs a neighbour at index + 1 in both directions, which a source of one column or
    // one row cannot supply.
    resize(dst.data(), 32, 8, 8, src.data(), 4, 1, 11, Whole(8, 8));
    resize(dst.data(), 32, 8, 8, src.data(), 37 * 4, 37, 1, Whole(8, 8));
    resize(dst.data(), 32, 0, 8, src.data(), 37 * 4, 37, 11, Whole(8, 8));
    resize(dst.data(), 32, 8, 0, src.data(), 37 * 4, 37, 11, Whole(8, 8));
    // The first rectangle has no width and the second has its bottom above its top; both count as
    // empty.
    resize(dst.data(), 32, 8, 8, src.data(), 37 * 4, 37, 11, {SubRect{3, 3, 3, 8}, SubRect{5, 6, 8, 2}});
    EXPECT_EQ(dst, untouched);
  }
}

TEST(SpecialDecimation, OnlyPixelsInsideTheClampedRectanglesChange) {
  const uint32_t sw = 50, sh = 30, dw = 20, dh = 12;
  const auto src = Random(sw * sh * 4, 8);
  const auto whole = WorkingRule(src, sw, sh, dw, dh);
  // Guard rows above and below the destination.
  std::vector<unsigned char> storage((dh + 2) * dw * 4, 0xCD);
  unsigned char* dst = storage.data() + dw * 4;
  // The first two overlap, so some pixels may be drawn twice and must come out the same. The third
  // reaches outside on three sides and is cut to columns 0 to 19 and rows 10 and 11.
  const SubRects rects{{2, 1, 9, 5}, {5, 3, 14, 7}, {-4, 10, 40, 30}};
  SSE2Bilinear8888Resize(dst, dw * 4, dw, dh, src.data(), sw * 4, sw, sh, rects);
  for (uint32_t y = 0; y < dh + 2; ++y)
    for (uint32_t x = 0; x < dw; ++x) {
      // Storage begins one guard row above the destination, so y = 0 is row -1 here.
      const int32_t dy = int32_t(y) - 1;
      bool inside = false;
      for (const SubRect& r : rects)
        inside = inside || (dy >= 0 && dy < int32_t(dh) && (int32_t(x) >= r.left && int32_t(x) < r.right && dy >= r.top && dy < r.bottom));
      const unsigned char* got = storage.data() + (std::size_t(y) * dw + x) * 4;
      const std::vector<unsigned char> want =
          inside ? std::vector<unsigned char>(whole.begin() + (dy * dw + x) * 4, whole.begin() + (dy * dw + x) * 4 + 4)
                 : std::vector<unsigned char>(4, 0xCD);
      EXPECT_EQ(std::vector<unsigned char>(got, got + 4), want) << x << ", " << dy;
    }
}

TEST(SpecialDecimation, NegativeRowBytesFlip) {
  const uint32_t sw = 23, sh = 17, dw = 15, dh = 9;
  const auto src = Random(sw * sh * 4, 2);
  std::vector<unsigned char> flippedSrc(src.size());
  for (uint32_t y = 0; y < sh; ++y) std::memcpy(&flippedSrc[y * sw * 4], &src[(sh - 1 - y) * sw * 4], sw * 4);
  std::vector<unsigned char> upright(dw * dh * 4), walked(dw * dh * 4);
  Bilinear8888Resize(upright.data(), dw * 4, dw, dh, src.data(), sw * 4, sw, sh);
  // The flipped source walked upwards into a destination walked upwards.
  Bilinear8888Resize(walked.data() + (dh - 1) * dw * 4, -int64_t(dw * 4), dw, dh,
                     flippedSrc.data() + (sh - 1) * sw * 4, -int64_t(sw * 4), sw, sh);
  EXPECT_EQ(walked, [&] {
    std::vector<unsigned char> flipped(upright.size());
    for (uint32_t y = 0; y < dh; ++y) std::memcpy(&flipped[y * dw * 4], &upright[(dh - 1 - y) * dw * 4], dw * 4);
    return flipped;
  }());
}

TEST(SpecialDecimation, SourceRectanglesCoverWhatTheyCanReach) {
  // Starts with a rectangle in it to show that the call replaces the contents and does not append.
  SubRects out{{1, 2, 3, 4}};
  MapSubRectsCoverage(out, {{10, 10, 20, 20}, {90, 95, 100, 100}, {-10, -10, 0, 0}}, 50, 50, 100, 100);
  // Halving 10..20 gives 5..10, which is widened to 0..14 to take in every pixel whose blend may
  // read the source area. Results are cut to the 50 x 50 destination, and a rectangle wholly
  // before the source origin still yields the corner 0..4.
  EXPECT_EQ(out, (SubRects{{0, 0, 14, 14}, {40, 43, 50, 50}, {0, 0, 4, 4}}));
  // Only the covered pixels are redrawn.
  const auto src = Random(100 * 100 * 4, 4);
  std::vector<unsigned char> a(50 * 50 * 4, 0), b(50 * 50 * 4, 0);
  Bilinear8888ResizeOnlySourceSubrects(a.data(), 200, 50, 50, src.data(), 400, 100, 100, {{10, 10, 20, 20}});
  // Both buffers start as zeros, so equality also shows that the two calls leave the same pixels
  // undrawn.
  Bilinear8888ResizeOnlyDestinationSubRects(b.data(), 200, 50, 50, src.data(), 400, 100, 100, {{0, 0, 14, 14}});
  EXPECT_EQ(a, b);
}

TEST(SpecialDecimation, SelfTestsPassAndCatchAnIncompleteResize) {
  for (const char* name : {"TestBilinearComputeGoodMapping", "TestBilinearComputeBoxMapping", "TestSSE2Bilinear8888Resize"})
    EXPECT_EQ(TestCollector::RunTestsCounting(nullptr, name), 0u) << name;
  // Leaves the last row of every destination unwritten.
  const SpecialDecimationTesting::ResizeFunction partial = [](unsigned char* dst, int64_t dstRowBytes, uint32_t dw,
                                                             uint32_t dh, const unsigned char* src, int64_t srcRowBytes,
                                                             uint32_t sw, uint32_t sh, const SubRects&) {
    SSE2Bilinear8888Resize(dst, dstRowBytes, dw, dh, src, srcRowBytes, sw, sh, {{0, 0, int32_t(dw), int32_t(dh) - 1}});
  };
  EXPECT_ANY_THROW(SpecialDecimationTesting::TestBilinear8888Resize(&ScalarBilinear8888Resize, partial));
}

TEST(VectorStuff, BlocksAreAlignedForEverySize) {
  for (std::size_t n : {0, 1, 7, 8, 15, 16, 17, 100, 4096}) {
    void* p = VectorStuff::AllocateAligned(n);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << n;
    // Writes the full size to show that all n bytes are usable after the alignment; for n = 0
    // nothing is written, but the result must still be accepted by FreeAligned.
    std::memset(p, 0x5A, n);
    VectorStuff::FreeAligned(p);
  }
}
