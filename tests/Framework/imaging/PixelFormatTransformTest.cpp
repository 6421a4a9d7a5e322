// Row converters between image, cairo, export and file layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PixelFormatTransform.h"
#include "Platform.h"

using namespace PixelFormatTransform;

namespace {

typedef unsigned char u8;
typedef unsigned short u16;

// Fetching the alerts also uses them up: the overlong-run test gets 0 right after a call that
// returned 1, so each count covers only what was raised since the previous call. The whole message
// must match, spacing included.
std::size_t AssertionsNaming(const char* expression) {
  std::size_t n = 0;
  for (const auto& alert : Platform::TakeShownAlerts())
    if (alert.message.Units() == std::string("Assert: ") + expression) ++n;
  return n;
}

}  // namespace

TEST(PixelFormatTransform, CompositePixelsIsSourceOverDestination) {
  struct Case {
    u8 dst[4], src[4], expected[4];
  };
  // Colour and alpha round differently in the first case. Colour is floor(100 * 127 / 255) + 10 =
  // 49 + 10 = 59, while alpha is 200 + 128 - floor(200 * 128 / 255) = 328 - 100 = 228. Running
  // alpha through the colour formula would give 99 + 128 = 227, so the two cannot share one
  // expression.
  const Case cases[] = {
      {{100, 50, 0, 200}, {10, 20, 30, 128}, {59, 44, 30, 228}},
      {{255, 255, 255, 255}, {128, 0, 0, 128}, {255, 127, 127, 255}},
      {{12, 34, 56, 78}, {0, 0, 0, 0}, {12, 34, 56, 78}},      // clear source leaves it
      {{12, 34, 56, 78}, {9, 8, 7, 255}, {9, 8, 7, 255}},      // opaque source replaces it
      {{12, 34, 56, 78}, {5, 0, 0, 0}, {17, 34, 56, 78}},      // clear alpha, some colour: still added
      {{12, 34, 56, 0}, {0, 0, 0, 255}, {0, 0, 0, 255}},       // opaque black over clear
  };
  for (const Case& c : cases) {
    u8 dst[4];
    std::memcpy(dst, c.dst, 4);
    CompositePixels<u8, 4>(dst, c.src, 1);
    EXPECT_EQ(std::vector<u8>(dst, dst + 4), std::vector<u8>(c.expected, c.expected + 4));
  }
  // Gray and alpha, 16 bits: d = floor(d (full - sa) / full) + s.
  u16 ga[2] = {40000, 50000};
  const u16 src[2] = {1000, 30000};
  CompositePixels<u16, 2>(ga, src, 1);
  EXPECT_EQ(ga[0], 40000u * 35535u / 65535u + 1000u);
  EXPECT_EQ(ga[1], 30000u + 50000u - 30000u * 50000u / 65535u);
}

TEST(PixelFormatTransform, CairoRowsInAndOut) {
  unsigned char cairo[4] = {10, 20, 30, 40};  // B, G, R, A
  u8 ga8[2];
  TransferFromCairo<u8, 2>(cairo, ga8, 1);
  // Gray is the green byte alone, not a mix of the three colours; premultiplied gray has the same
  // value in each of them.
  EXPECT_EQ(ga8[0], 20);
  EXPECT_EQ(ga8[1], 40);
  u16 ga16[2];
  TransferFromCairo<u16, 2>(cairo, ga16, 1);
  // A byte widens by repetition, v * 257, so that 255 reaches 65535: 20 * 257 = 5140 and 40 * 257
  // = 10280.
  EXPECT_EQ(ga16[0], 5140);
  EXPECT_EQ(ga16[1], 10280);
  u8 rgba8[4];
  TransferFromCairo<u8, 4>(cairo, rgba8, 1);
  EXPECT_EQ(std::vector<u8>(rgba8, rgba8 + 4), (std::vector<u8>{30, 20, 10, 40}));

  // Each sample has two different bytes, except the full alpha, so the expected 0x9A, 0x56, 0x12
  // show both that the high byte is kept and that red and blue trade places.
  u16 rgba16[4] = {0x1234, 0x5678, 0x9ABC, 0xFFFF};
  unsigned char out[4];
  TransferToCairo<u16, 4>(out, rgba16, 1);
  EXPECT_EQ(std::vector<u8>(out, out + 4), (std::vector<u8>{0x9A, 0x56, 0x12, 0xFF}));
  unsigned char bgra[4];
  BGRA8PixelTransferOutOfImage<u16, 4>(bgra, rgba16, 1);
  EXPECT_EQ(std::memcmp(bgra, out, 4), 0);
  // Reads the gray and alpha that the first transfer above left in ga8, and repeats the gray into
  // B, G and R.
  TransferToCairo<u8, 2>(out, ga8, 1);
  EXPECT_EQ(std::vector<u8>(out, out + 4), (std::vector<u8>{20, 20, 20, 40}));
}

// The vector swap agrees with its twin on every length around its 4-pixel step, at unaligned
// addresses, and writes nothing past the run.
TEST(PixelFormatTransform, RedBlueSwapMatchesItsScalarTwin) {
  std::vector<u8> source(4 * 40 + 1);
  // 37 is odd, so the 161 bytes are all different, and a byte taken from a wrong position cannot
  // match by chance.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = u8(i * 37 + 11);
  for (uint32_t pixels : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 16u, 33u, 39u}) {
    std::vector<u8> vector(4 * 40 + 1, 0xEE), scalar(4 * 40 + 1, 0xEE);
    SwapRedAndBlueSSE2(vector.data() + 1, source.data() + 1, pixels);
    SwapRedAndBlueScalar(scalar.data() + 1, source.data() + 1, pixels);
    EXPECT_EQ(vector, scalar) << pixels;
    // The run starts at index 1, so 4 * pixels + 1 is the first byte after it. Comparing with the
    // twin alone would miss an overrun that both of them make.
    for (std::size_t i = 4 * pixels + 1; i < vector.size(); ++i) ASSERT_EQ(vector[i], 0xEE) << pixels;
    if (pixels > 0) {
      EXPECT_EQ(scalar[1], source[3]);
      EXPECT_EQ(scalar[2], source[2]);
      EXPECT_EQ(scalar[3], source[1]);
      EXPECT_EQ(scalar[4], source[4]);
    }
  }
}

// Runs that end in each of the swap's steps (two lines, one line, 4 pixels, single pixels)
// through both entries, the plain one and the cairo row converter, with source and
// destination off 16-byte alignment by different amounts.
TEST(PixelFormatTransform, RedBlueSwapCoversEveryStepOfLongRuns) {
  constexpr std::size_t kMost = 101;
  std::vector<u8> source(4 * kMost + 16);
  uint32_t state = 12345;
  // The multiplication wraps modulo 2^32 by design. The shift takes the byte from the high bits,
  // because the low bits of such a generator repeat after short periods.
  for (u8& b : source) b = u8((state = state * 1103515245u + 12345u) >> 23);
  for (uint32_t pixels : {15u, 31u, 32u, 35u, 48u, 51u, 63u, 64u, 65u, 80u, 96u, 97u, 101u}) {
    for (std::size_t from : {0u, 3u}) {
      const std::size_t to = 7;
      // The copies depend on declaration order: vector has to be filled before converted and
      // scalar are built from it.
      std::vector<u8> vector(4 * kMost + 16, 0xEE), converted(vector), scalar(vector);
      SwapRedAndBlueSSE2(vector.data() + to, source.data() + from, pixels);
      TransferFromCairo<u8, 4>(source.data() + from, converted.data() + to, pixels);
      SwapRedAndBlueScalar(scalar.data() + to, source.data() + from, pixels);
      EXPECT_EQ(vector, scalar) << pixels << " " << from;
      EXPECT_EQ(converted, scalar) << pixels << " " << from;
      for (uint32_t i = 0; i < pixels; ++i) {
        const u8* in = source.data() + from + 4 * i;
        const u8* out = scalar.data() + to + 4 * i;
        // Checks the scalar result against the definition of the swap itself, so the equalities
        // above cannot pass on a mistake common to all three routines.
        ASSERT_TRUE(out[0] == in[2] && out[1] == in[1] && out[2] == in[0] && out[3] == in[3]) << pixels << " " << i;
      }
      // Guarding only vector is enough, since the other two buffers were compared with it over
      // their full length.
      for (std::size_t i = 0; i < to; ++i) ASSERT_EQ(vector[i], 0xEE);
      for (std::size_t i = to + 4 * pixels; i < vector.size(); ++i) ASSERT_EQ(vector[i], 0xEE) << pixels;
    }
  }
}

TEST(PixelFormatTransform, ExportRowsWidenAndNarrowWithoutRounding) {
  const u16 rgba16[4] = {0x01FF, 0x80FF, 0xFF00, 0xFFFF};
  u8 rgba8[4];
  // The cast holds only as long as the transfer just reads its source, because rgba16 is a const
  // object.
  RGBA8PixelTransferOutOfImage<u16, 4>(rgba8, const_cast<u16*>(rgba16), 1);
  // 0x01FF becomes 0x01, the high byte; rounding to the nearest 8-bit level (511 / 257 = 1.99)
  // would give 2.
  EXPECT_EQ(std::vector<u8>(rgba8, rgba8 + 4), (std::vector<u8>{0x01, 0x80, 0xFF, 0xFF}));
  u8 narrowed[2];
  // The count here is in samples, not pixels: 2 fills exactly the two bytes of narrowed.
  Samples16To8(narrowed, rgba16, 2);
  EXPECT_EQ(narrowed[0], 0x01);
  EXPECT_EQ(narrowed[1], 0x80);

  u8 ga8[2] = {0x80, 0xFF};
  u16 wide[4];
  RGBA16PixelTransferOutOfImage<u8, 2>(wide, ga8, 1);
  EXPECT_EQ(std::vector<u16>(wide, wide + 4), (std::vector<u16>{0x8080, 0x8080, 0x8080, 0xFFFF}));
  RGBA8PixelTransferOutOfImage<u8, 2>(rgba8, ga8, 1);
  EXPECT_EQ(std::vector<u8>(rgba8, rgba8 + 4), (std::vector<u8>{0x80, 0x80, 0x80, 0xFF}));
}

TEST(PixelFormatTransform, FileRowsExpandAndGrayFromColour) {
  const u8 rgb[6] = {1, 2, 3, 4, 5, 6};
  u8 rgba[8];
  RGBtoRGBA<u8>(rgba, rgb, 2, 255);
  EXPECT_EQ(std::vector<u8>(rgba, rgba + 8), (std::vector<u8>{1, 2, 3, 255, 4, 5, 6, 255}));
  const u16 gray[2] = {7, 65535};
  u16 ga[4];
  GtoGA<u16>(ga, gray, 2, 0xFFFF);
  EXPECT_EQ(std::vector<u16>(ga, ga + 4), (std::vector<u16>{7, 0xFFFF, 65535, 0xFFFF}));
  u8 back[6];
  // Drops the alpha again: the source advances by 4 samples a pixel and the destination by 3,
  // which must restore the original rgb bytes.
  PixelSamplesCopy<u8, 3, 3, 4>(back, rgba, 2);
  EXPECT_EQ(std::memcmp(back, rgb, 6), 0);

  const u8 colour[8] = {255, 255, 255, 9, 200, 100, 50, 77};
  u8 gray8[4];
  RGBAtoGA<u8>(gray8, colour, 2);
  // 124 is neither the green value (100) nor the plain average (116), so the channels are
  // weighted: 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2. Alpha passes through unchanged.
  EXPECT_EQ(std::vector<u8>(gray8, gray8 + 4), (std::vector<u8>{255, 9, 124, 77}));
  const u16 white16[4] = {65535, 65535, 65535, 1};
  u16 gray16[2];
  RGBAtoGA<u16>(gray16, white16, 1);
  // White has to stay at full scale, so the weights may not lose a unit to truncation at 16 bits.
  EXPECT_EQ(gray16[0], 65535);
}

TEST(PixelFormatTransform, PremultiplicationBothWays) {
  // The entries listed for nonzero alpha equal 255 * 65536 / alpha + 1, so colour * entry >> 16
  // gives colour * 255 / alpha without a division. Entry 0 is a plain 0, as no quotient exists
  // there.
  EXPECT_EQ(gAlphaReciprocals[0], 0);
  EXPECT_EQ(gAlphaReciprocals[1], 16711681);
  EXPECT_EQ(gAlphaReciprocals[2], 8355841);
  EXPECT_EQ(gAlphaReciprocals[255], 65537);

  const u8 src[16] = {64, 64, 64, 128, 100, 100, 100, 200, 1, 2, 3, 0, 7, 8, 9, 255};
  u8 rgb[12], mask[4];
  SeparatePremultipliedRGBA8IntoRGBAndMask(src, rgb, mask, 4);
  // 64 at alpha 128 is 127.5 and truncates to 127. A pixel with alpha 0 comes out white whatever
  // its colour bytes hold, and one with alpha 255 is unchanged.
  EXPECT_EQ(std::vector<u8>(rgb, rgb + 12), (std::vector<u8>{127, 127, 127, 127, 127, 127, 255, 255, 255, 7, 8, 9}));
  EXPECT_EQ(std::vector<u8>(mask, mask + 4), (std::vector<u8>{128, 200, 0, 255}));
  u8 full[4] = {200, 200, 200, 200};
  SeparatePremultipliedRGBA8IntoRGBAndMask(full, rgb, mask, 1);
  // This is where the extra 1 in the reciprocals counts: 200 * 83559 >> 16 is 255, whereas 200 *
  // 83558 >> 16 would be 254.
  EXPECT_EQ(rgb[0], 255);  // colour equal to alpha is full colour

  u8 straight[4] = {255, 100, 0, 128};
  MultiplyAlphaRGBA<u8>(straight, 1);
  EXPECT_EQ(std::vector<u8>(straight, straight + 4), (std::vector<u8>{128, 50, 0, 128}));
  u16 straight16[4] = {65535, 1, 0, 32768};
  MultiplyAlphaRGBA<u16>(straight16, 1);
  EXPECT_EQ(straight16[0], 32768);
  // The exact product is just over one half, so truncating would turn this sample into 0.
  EXPECT_EQ(straight16[1], 1);  // (32768 + 32767) / 65535
}

TEST(PixelFormatTransform, IntegersToFloat) {
  const u8 s8[3] = {0, 255, 51};
  float f[3];
  SamplesIntToFloat<u8>(f, s8, 3);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[1], 1.0f);
  // Compared without tolerance, so the conversion has to agree to the last bit with a product
  // formed in double and narrowed once.
  EXPECT_EQ(f[2], static_cast<float>(51.0 * (1.0 / 255.0)));
  const u16 s16[1] = {65535};
  SamplesIntToFloat<u16>(f, s16, 1);
  EXPECT_EQ(f[0], 1.0f);
}

template <class ST>
void CheckPredictorAndInterlace() {
  for (uint32_t n = 0; n <= 9; ++n) {
    std::vector<ST> run(n);
    // Odd samples are all ones, so the step down to the following even sample goes below zero and
    // has to wrap at the width of ST.
    for (uint32_t i = 0; i < n; ++i) run[i] = static_cast<ST>((i * 0x9E3779B9u) >> 7 | (i & 1 ? ~0u : 0u));
    std::vector<ST> coded = run;
    // Works in place, so each sample must be reduced by its neighbour's original value, not the
    // coded one; the removal needs the restored neighbour instead. For n = 0 the pointer may be
    // null.
    ApplyHorizontalDifferencingPredictor<ST>(coded.data(), n);
    if (n > 0) {
      EXPECT_EQ(coded[0], run[0]);
    }
    if (n > 1) {
      EXPECT_EQ(coded[1], static_cast<ST>(run[1] - run[0]));
    }
    RemoveHorizontalDifferencingPredictor<ST>(coded.data(), n);
    EXPECT_EQ(coded, run) << "run of " << n;
  }
  for (uint32_t pixels : {0u, 1u, 3u, 7u, 8u}) {
    std::vector<ST> interleaved(4 * pixels);
    // Starts at 1 so that no sample equals the zeros the output vectors are created with.
    for (std::size_t i = 0; i < interleaved.size(); ++i) interleaved[i] = static_cast<ST>(i + 1);
    std::vector<ST> planar(interleaved.size()), back(interleaved.size());
    DeinterlaceSamples<ST, 4>(planar.data(), interleaved.data(), pixels);
    if (pixels == 3) {
      EXPECT_EQ(planar, (std::vector<ST>{1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12}));
    }
    InterlaceSamples<ST, 4>(back.data(), planar.data(), pixels);
    EXPECT_EQ(back, interleaved);
    // Shrinking keeps the leading values 1, 2, 3 and so on, so three pixels of two samples split
    // into 1, 3, 5 and 2, 4, 6.
    interleaved.resize(2 * pixels);
    planar.resize(2 * pixels);
    back.resize(2 * pixels);
    DeinterlaceSamples<ST, 2>(planar.data(), interleaved.data(), pixels);
    if (pixels == 3) {
      EXPECT_EQ(planar, (std::vector<ST>{1, 3, 5, 2, 4, 6}));
    }
    InterlaceSamples<ST, 2>(back.data(), planar.data(), pixels);
    EXPECT_EQ(back, interleaved);
  }
}

TEST(PixelFormatTransform, PredictorAndInterlacingInvert) {
  CheckPredictorAndInterlace<u8>();
  CheckPredictorAndInterlace<u16>();
  u8 wrap[3] = {250, 3, 255};
  ApplyHorizontalDifferencingPredictor<u8>(wrap, 3);
  // Differences are taken modulo 256: 3 - 250 = -247 becomes 9, and 255 - 3 is 252.
  EXPECT_EQ(std::vector<u8>(wrap, wrap + 3), (std::vector<u8>{250, 9, 252}));
}

TEST(PixelFormatTransform, EndianSwaps) {
  EXPECT_EQ(SwapSampleEndian<uint8_t>(0x12), 0x12);
  EXPECT_EQ(SwapSampleEndian<uint16_t>(0x1234), 0x3412);
  EXPECT_EQ(SwapSampleEndian<uint32_t>(0x12345678u), 0x78563412u);
  EXPECT_EQ(SwapSampleEndian<uint64_t>(0x0102030405060708ull), 0x0807060504030201ull);
  uint16_t samples[2] = {0x0102, 0xA0B0};
  SwapSamplesEndianScalar<uint16_t>(samples, 2);
  EXPECT_EQ(samples[0], 0x0201);
  EXPECT_EQ(samples[1], 0xB0A0);
}

TEST(PixelFormatTransform, CompositeFromCairoSplitsOverlongRuns) {
  // Discards alerts left by earlier tests, which would otherwise enter the first count.
  Platform::TakeShownAlerts();
  const char* expression = "sizeof (ST) * SPP * pixels <= sizeof (buffer)";
  // 8-bit GA holds 2048 pixels; one more is reported and still composited whole.
  for (uint32_t pixels : {2048u, 2049u}) {
    std::vector<unsigned char> cairo(4 * pixels);
    for (uint32_t i = 0; i < pixels; ++i) {
      // Only green and alpha are set, since gray is read from green. Opaque alpha makes the
      // composite replace the 0xEE fill, so the result does not depend on it.
      cairo[4 * i + 1] = static_cast<unsigned char>(i);
      cairo[4 * i + 3] = 255;
    }
    std::vector<u8> image(2 * pixels + 2, 0xEE);
    CompositeFromCairo<u8, 2>(cairo.data(), image.data(), pixels);
    EXPECT_EQ(AssertionsNaming(expression), pixels > 2048 ? 1u : 0u);
    for (uint32_t i = 0; i < pixels; ++i) {
      ASSERT_EQ(image[2 * i], static_cast<u8>(i)) << i;
      ASSERT_EQ(image[2 * i + 1], 255) << i;
    }
    EXPECT_EQ(image[2 * pixels], 0xEE);  // nothing past the run
  }
  std::vector<unsigned char> cairo(4 * 513, 0);
  std::vector<u16> image(4 * 513, 0);
  CompositeFromCairo<u16, 4>(cairo.data(), image.data(), 512);
  EXPECT_EQ(AssertionsNaming(expression), 0u);
  // The limit is in bytes, 4096: 512 pixels of four 16-bit samples fill it exactly, and 513 need
  // 4104.
  CompositeFromCairo<u16, 4>(cairo.data(), image.data(), 513);
  EXPECT_EQ(AssertionsNaming(expression), 1u);
}

TEST(PixelFormatTransform, ZeroCountWritesNothing) {
  unsigned char a[16], b[16];
  std::memset(a, 0x11, sizeof a);
  std::memset(b, 0x22, sizeof b);
  // All share one signature, but the destination is the first argument for some and the second for
  // others, so both buffers are checked.
  const RowTransfer families[] = {
      &TransferFromCairo<u8, 4>,       &CompositeFromCairo<u16, 2>,        &TransferToCairo<u16, 4>,
      &RGBA8PixelTransferOutOfImage<u8, 2>, &RGBA16PixelTransferOutOfImage<u16, 4>,
      &IdentityPixelTransferIntoImage<u8, 4>, &IdentityPixelTransferOutOfImage<u16, 2>};
  for (RowTransfer f : families) f(a, b, 0);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(a[i], 0x11);
    EXPECT_EQ(b[i], 0x22);
  }
}
