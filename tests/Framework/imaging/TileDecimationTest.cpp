/*
 * Checks the reduction of a tile to half its width and height, where an output sample is the sum
 * of a 2 x 2 block of source samples shifted right by two. A table of four sample layouts pairs a
 * scalar form with an SSE2 form. Both are compared with a mean computed here, or the SSE2 form
 * with the scalar one. Destinations are filled with a known byte beforehand, so that a write
 * outside the output area is caught too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TestStuff.h"
#include "TileDecimation.h"

namespace {

// The arguments are destination, destination stride, source, source stride, source bytes per row
// to process, and source rows. Strides and widths are in bytes.
typedef void (*Decimate)(void*, unsigned, const void*, unsigned, unsigned, unsigned);

// rowBytes times rows is 4096 in each entry of the table, one full tile: 128 x 32 or 256 x 16.
struct Layout {
  const char* name;
  unsigned sampleBytes, samples, rowBytes, rows;
  Decimate scalar, vector;
};
const Layout kLayouts[] = {
    {"8x2", 1, 2, 128, 32, TileDecimation::DecimateScalar<unsigned char, 2>,
     TileDecimation::DecimateSSE2<unsigned char, 2>},
    {"8x4", 1, 4, 128, 32, TileDecimation::DecimateScalar<unsigned char, 4>,
     TileDecimation::DecimateSSE2<unsigned char, 4>},
    {"16x2", 2, 2, 128, 32, TileDecimation::DecimateScalar<unsigned short, 2>,
     TileDecimation::DecimateSSE2<unsigned short, 2>},
    {"16x4", 2, 4, 256, 16, TileDecimation::DecimateScalar<unsigned short, 4>,
     TileDecimation::DecimateSSE2<unsigned short, 4>},
};

// 16-byte aligned tiles.
struct alignas(16) Tile {
  unsigned char bytes[4096];
};

// The offset is in bytes for both sample sizes. The 16-bit case goes through memcpy, so the access
// breaks no aliasing rule.
unsigned Sample(const Tile& t, unsigned sampleBytes, unsigned offset) {
  if (sampleBytes == 1) return t.bytes[offset];
  uint16_t v;
  std::memcpy(&v, t.bytes + offset, 2);
  return v;
}

// The box mean written out sample by sample, independently of the code under test.
void ExpectQuarterIsTheMeanAndRestUntouched(const Layout& l, const Tile& src, const Tile& dst, unsigned char fill,
                                            const char* form) {
  const unsigned pixelBytes = l.sampleBytes * l.samples;
  for (unsigned r = 0; r < l.rows; ++r)
    for (unsigned b = 0; b < l.rowBytes; b += l.sampleBytes) {
      const unsigned offset = r * l.rowBytes + b;
      // The output fills the top left quarter of the tile, because the callers pass the full row
      // as destination stride.
      if (r < l.rows / 2 && b < l.rowBytes / 2) {
        // c is the output pixel and k the byte within it. In layout 8x4, byte 6 of row 0 gives c =
        // 1 and k = 2, so the source bytes are 10 and 14 in row 0 and 138 and 142 in row 1.
        const unsigned c = b / pixelBytes, k = b % pixelBytes;
        unsigned sum = 0;
        for (unsigned dr = 0; dr < 2; ++dr)
          for (unsigned dc = 0; dc < 2; ++dc)
            sum += Sample(src, l.sampleBytes, (2 * r + dr) * l.rowBytes + (2 * c + dc) * pixelBytes + k);
        ASSERT_EQ(Sample(dst, l.sampleBytes, offset), sum >> 2) << l.name << " " << form << " row " << r << " byte " << b;
      } else {
        for (unsigned i = 0; i < l.sampleBytes; ++i)
          ASSERT_EQ(dst.bytes[offset + i], fill) << l.name << " " << form << " outside the quarter";
      }
    }
}

}  // namespace

TEST(TileDecimation, BothFormsGiveTheTruncatedMeanIntoOneQuarter) {
  RandomTestData data(0);
  for (const Layout& l : kLayouts) {
    for (int source = 0; source < 3; ++source) {
      Tile src, scalar, vector;
      if (source == 0) data.RandomFill(src.bytes, 4096);
      if (source == 1) std::memset(src.bytes, 0xFF, 4096);  // every sample at its maximum
      // The samples repeat 1, 2, 2, 2. In layout 8x2 a gray block is then 1, 2, 1, 2 with sum 6,
      // which must give 1; a rounding average would give 2.
      if (source == 2)
        for (unsigned n = 0; n < 4096; ++n) src.bytes[n] = (n / l.sampleBytes) % 4 == 0 ? 1 : 2;
      std::memset(scalar.bytes, 0xA5, 4096);
      std::memset(vector.bytes, 0xA5, 4096);
      l.scalar(scalar.bytes, l.rowBytes, src.bytes, l.rowBytes, l.rowBytes, l.rows);
      l.vector(vector.bytes, l.rowBytes, src.bytes, l.rowBytes, l.rowBytes, l.rows);
      ExpectQuarterIsTheMeanAndRestUntouched(l, src, scalar, 0xA5, "scalar");
      ExpectQuarterIsTheMeanAndRestUntouched(l, src, vector, 0xA5, "SSE2");
    }
  }
}

TEST(TileDecimation, WorkedSamples) {
  struct Row {
    unsigned a, b, c, d, expected;
  };
  // 1, 2, 2, 2 sums to 7 and 7 >> 2 is 1, where averaging pairs with rounding would give 2. Four
  // times 255 is 1020, so the sum needs more than 8 bits.
  const Row eight[] = {{1, 2, 2, 2, 1}, {255, 255, 255, 255, 255}, {0, 0, 0, 3, 0}, {3, 3, 3, 3, 3}};
  for (const Row& r : eight) {
    // Two pixels of gray and alpha in each of two rows; both samples carry the case.
    unsigned char src[2][4] = {{(unsigned char)r.a, (unsigned char)r.a, (unsigned char)r.b, (unsigned char)r.b},
                               {(unsigned char)r.c, (unsigned char)r.c, (unsigned char)r.d, (unsigned char)r.d}};
    unsigned char out[2] = {9, 9};
    TileDecimation::DecimateScalar<unsigned char, 2>(out, 2, src, 4, 4, 2);
    EXPECT_EQ(out[0], r.expected);
    EXPECT_EQ(out[1], r.expected);
  }
  // Four samples of 65535 sum to 262140, which a 16-bit sum would cut off.
  unsigned short wide[2][8];
  for (auto& row : wide)
    for (auto& s : row) s = 65535;
  unsigned short out[4] = {};
  TileDecimation::DecimateScalar<unsigned short, 4>(out, 8, wide, 16, 16, 2);
  for (unsigned short s : out) EXPECT_EQ(s, 65535);
}

TEST(TileDecimation, OddRowsAndPixelsAreIgnored) {
  // Three source rows of three gray-alpha pixels: one output row of one pixel.
  unsigned char src[3][6] = {{4, 8, 4, 8, 100, 100}, {4, 8, 4, 8, 100, 100}, {200, 200, 200, 200, 200, 200}};
  unsigned char out[2][4];
  std::memset(out, 7, sizeof out);
  // Six bytes hold three 2-byte pixels. The third pixel and the third row have no partner, and
  // their 100s and 200s would change the result if they were read.
  TileDecimation::DecimateScalar<unsigned char, 2>(out, 4, src, 6, 6, 3);
  EXPECT_EQ(out[0][0], 4);
  EXPECT_EQ(out[0][1], 8);
  for (unsigned i = 2; i < 4; ++i) EXPECT_EQ(out[0][i], 7);
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(out[1][i], 7);
  // Narrower than one output pixel: nothing.
  TileDecimation::DecimateScalar<unsigned char, 4>(out, 4, src, 6, 6, 3);
  // Six bytes hold one whole 4-byte pixel, and a block needs two, so the values of the previous
  // call remain.
  EXPECT_EQ(out[0][0], 4);
  EXPECT_EQ(out[0][2], 7);
}

TEST(TileDecimation, VectorFormIgnoresTheRestOfARowAndUsesTheStrides) {
  // 48 bytes to process: one block of 32; the destination stride is twice the output width.
  Tile src, dst;
  RandomTestData data(3);
  data.RandomFill(src.bytes, 4096);
  std::memset(dst.bytes, 0x5A, 4096);
  Tile reference;
  std::memset(reference.bytes, 0x5A, 4096);
  // Of the 48 bytes one 32-byte block is used, so the scalar call is given 32 to match. Six rows
  // give three output rows of 16 bytes, 32 bytes apart, which makes byte 16 and byte 96 the first
  // ones that must stay untouched.
  TileDecimation::DecimateSSE2<unsigned char, 4>(dst.bytes, 32, src.bytes, 64, 48, 6);
  TileDecimation::DecimateScalar<unsigned char, 4>(reference.bytes, 32, src.bytes, 64, 32, 6);
  EXPECT_EQ(std::memcmp(dst.bytes, reference.bytes, 4096), 0);
  EXPECT_EQ(dst.bytes[16], 0x5A);
  EXPECT_EQ(dst.bytes[3 * 32], 0x5A);
}

TEST(TileDecimation, VectorFormGivesTheMeanOfEveryBlockOfEdgeSamples) {
  // Every 2 x 2 block drawn from samples at both ends of the range and around the
  // middle, where rounding and carries go wrong first.
  const unsigned eight[] = {0, 1, 2, 3, 127, 128, 253, 254, 255};
  const unsigned sixteen[] = {0, 1, 2, 3, 32767, 32768, 65533, 65534, 65535};
  constexpr unsigned kValues = 9, kBlocks = kValues * kValues * kValues * kValues;
  for (const Layout& l : kLayouts) {
    const unsigned* values = l.sampleBytes == 1 ? eight : sixteen;
    const unsigned pixelBytes = l.sampleBytes * l.samples;
    const unsigned outPixels = l.rowBytes / (2 * pixelBytes);
    auto put = [&](Tile& t, unsigned offset, unsigned v) {
      if (l.sampleBytes == 1)
        t.bytes[offset] = static_cast<unsigned char>(v);
      else
        std::memcpy(t.bytes + offset, &v, 2);  // little-endian
    };
    // The innermost loop advances first, once per sample block. 9^4 = 6561 blocks do not fill the
    // last tile evenly, so the count runs on and the modulo below starts over.
    for (unsigned first = 0; first < kBlocks;) {
      Tile src, dst;
      std::memset(src.bytes, 0, 4096);
      std::memset(dst.bytes, 0xA5, 4096);
      for (unsigned r = 0; r < l.rows / 2; ++r)
        for (unsigned c = 0; c < outPixels; ++c)
          for (unsigned k = 0; k < l.samples; ++k, ++first) {
            // The base 9 digits of n choose the four samples. For 80 in an 8-bit layout the digits
            // are 8, 8, 0, 0: the block is 255, 255 over 0, 0, its sum 510, and the result 127.
            unsigned n = first % kBlocks;
            for (unsigned dr = 0; dr < 2; ++dr)
              for (unsigned dc = 0; dc < 2; ++dc, n /= kValues)
                put(src, (2 * r + dr) * l.rowBytes + (2 * c + dc) * pixelBytes + k * l.sampleBytes,
                    values[n % kValues]);
          }
      l.vector(dst.bytes, l.rowBytes, src.bytes, l.rowBytes, l.rowBytes, l.rows);
      ExpectQuarterIsTheMeanAndRestUntouched(l, src, dst, 0xA5, "SSE2");
    }
  }
}

TEST(TileDecimation, VectorFormMatchesTheScalarOneForEveryRowWidth) {
  // Whole cache lines of output and the blocks left over, with strides wider than the rows.
  RandomTestData data(5);
  Tile src;
  data.RandomFill(src.bytes, 4096);
  for (const Layout& l : kLayouts) {
    for (unsigned blocks = 1; blocks <= 9; ++blocks) {
      // Nine blocks make 144 output bytes, two 64-byte cache lines and one block over. The largest
      // source row read, 288 + 16 bytes, still fits the stride of 320, and 12 such rows fit in the
      // tile.
      const unsigned width = 32 * blocks, srcRowBytes = 32 * 10, dstRowBytes = 16 * 12;
      Tile dst, reference;
      std::memset(dst.bytes, 0x3C, 4096);
      std::memset(reference.bytes, 0x3C, 4096);
      // The vector form gets 16 bytes more than the scalar one. That is half a block, which it
      // must ignore for the two outputs to be equal.
      l.vector(dst.bytes, dstRowBytes, src.bytes, srcRowBytes, width + 16, 12);
      l.scalar(reference.bytes, dstRowBytes, src.bytes, srcRowBytes, width, 12);
      EXPECT_EQ(std::memcmp(dst.bytes, reference.bytes, 4096), 0) << l.name << " " << blocks << " blocks";
    }
  }
}
