#pragma once
// Bilinear scaling of buffers of 4-byte pixels (four 8-bit channels in any order, all
// interpolated alike) with 8-bit fixed-point weights, and the per-axis mappings
// (source index and weight per destination column or row) that other resamplers share.
//
// A buffer is a base address and a signed row stride in bytes: pixel (x, y) starts at
// base + y x rowBytes + 4 x. Negative strides with the base at the last row walk upwards.
#include <cstdint>
#include <functional>
#include <vector>

namespace SpecialDecimation {

// Pixels with left <= x < right and top <= y < bottom; empty when left >= right or top >= bottom.
struct SubRect {
  int32_t left, top, right, bottom;
  bool operator==(const SubRect&) const = default;
};
typedef std::vector<SubRect> SubRects;

// Receives, per destination sample in order, (k, w): value = w x source[k] + (1 - w) x source[k + 1].
typedef std::function<void(uint32_t index, double fraction)> MappingCallback;

// Samples at pixel centres; extrapolates at the edges when enlarging. srcCount >= 2.
void BilinearComputeGoodMapping(uint32_t srcCount, uint32_t dstCount, const MappingCallback& callback);
// Weights each source sample by its share of the destination sample's span. srcCount >= 2.
void BilinearComputeBoxMapping(uint32_t srcCount, uint32_t dstCount, const MappingCallback& callback);
// The box mapping when enlarging, else the good mapping.
void BilinearComputeMapping(uint32_t srcCount, uint32_t dstCount, const MappingCallback& callback);

// The scalar record: the weight is the fraction x 256 truncated toward zero.
struct ScalarBilinearMapping {
  uint32_t index;
  int16_t weight;
};
void AddScalarBilinearMapping(std::vector<ScalarBilinearMapping>& mappings, uint32_t index, double fraction);

// The vector record: a = trunc(fraction x 256 + 0.5) in eight lanes, and 256 - a in eight.
struct alignas(16) SSE2BilinearMapping {
  uint64_t index;
  uint64_t unused;
  int16_t nextWeight[8];
  int16_t weight[8];
};
void AddSSE2BilinearMapping(SSE2BilinearMapping*& cursor, uint32_t index, double fraction);

// Two adjacent destination columns i and i + 1: lanes 0 to 3 weigh column i, 4 to 7 column i + 1.
struct alignas(16) SSE2BilinearMapping2 {
  uint64_t index0, index1;
  int16_t weight[8];
  int16_t nextWeight[8];
};

// One destination rectangle per source rectangle: what a change of those source pixels
// can reach, widened by 3 pixels on both sides and clamped to the destination.
void MapSubRectsCoverage(SubRects& out, const SubRects& sourceRects, uint32_t dstWidth, uint32_t dstHeight,
                         uint32_t srcWidth, uint32_t srcHeight);

// Write every destination pixel inside the rectangles (clamped to the destination) and
// nothing else; a source narrower or lower than 2 pixels draws nothing. The source must
// not overlap the destination. The working resize; the scalar one is its reference and
// agrees within 3 in every byte.
void SSE2Bilinear8888Resize(unsigned char* dst, int64_t dstRowBytes, uint32_t dstWidth, uint32_t dstHeight,
                            const unsigned char* src, int64_t srcRowBytes, uint32_t srcWidth, uint32_t srcHeight,
                            const SubRects& rects);
void ScalarBilinear8888Resize(unsigned char* dst, int64_t dstRowBytes, uint32_t dstWidth, uint32_t dstHeight,
                              const unsigned char* src, int64_t srcRowBytes, uint32_t srcWidth,
                              uint32_t srcHeight, const SubRects& rects);

// One rectangle inside the destination, given the tables.
void SSE2Bilinear8888Core(unsigned char* dst, int64_t dstRowBytes, const unsigned char* src, int64_t srcRowBytes,
                          const SSE2BilinearMapping* columns, const SSE2BilinearMapping2* pairs,
                          const SSE2BilinearMapping* rows, const SubRect& rect);
void ScalarBilinear8888Core(unsigned char* dst, int64_t dstRowBytes, const unsigned char* src, int64_t srcRowBytes,
                            const ScalarBilinearMapping* columns, const ScalarBilinearMapping* rows,
                            const SubRect& rect);
// Four destination pixels at a 16-byte-aligned address from pair records p and p + 2.
void InnerSSE2Bilinear8888Core(unsigned char* dst, const unsigned char* p, const unsigned char* q,
                               const SSE2BilinearMapping2* pairs, const SSE2BilinearMapping& row);

// The whole destination.
void Bilinear8888Resize(void* dst, int64_t dstRowBytes, uint32_t dstWidth, uint32_t dstHeight, const void* src,
                        int64_t srcRowBytes, uint32_t srcWidth, uint32_t srcHeight);
// Only the given destination rectangles.
void Bilinear8888ResizeOnlyDestinationSubRects(void* dst, int64_t dstRowBytes, uint32_t dstWidth,
                                               uint32_t dstHeight, const void* src, int64_t srcRowBytes,
                                               uint32_t srcWidth, uint32_t srcHeight, const SubRects& rects);
// Only the destination pixels that the given source rectangles can affect.
void Bilinear8888ResizeOnlySourceSubrects(void* dst, int64_t dstRowBytes, uint32_t dstWidth, uint32_t dstHeight,
                                          const void* src, int64_t srcRowBytes, uint32_t srcWidth,
                                          uint32_t srcHeight, const SubRects& sourceRects);

}  // namespace SpecialDecimation

namespace SpecialDecimationTesting {
typedef void (*ResizeFunction)(unsigned char*, int64_t, uint32_t, uint32_t, const unsigned char*, int64_t, uint32_t,
                               uint32_t, const SpecialDecimation::SubRects&);
// Compares the two resizes over 54 sizes (within 3 in every byte); fails through TEST_EXPECT.
void TestBilinear8888Resize(ResizeFunction first, ResizeFunction second);
}  // namespace SpecialDecimationTesting
