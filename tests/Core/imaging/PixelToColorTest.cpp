/*
 * Checks the conversion between packed pixels and colour records in both directions, and from
 * sample buffers to colours. A pixel holds the first channel in its lowest bits and, where the
 * layout carries it, the transparency above the last channel. An 8-bit unit b widens to b * 257,
 * and a 16-bit channel narrows by losing its low byte. Fixed examples pin the layouts, a table
 * then takes each listed pairing of width, kind and alpha flag both ways through Write and Read,
 * and the remaining tests cover refused input and buffers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Color.h"
#include "MessageOf.h"
#include "PixelToColor.h"

namespace {

// Writing V({1, 2}) with the parentheses keeps the commas of the list inside one macro argument.
typedef std::vector<uint16_t> V;

// Copies the channels out so that a whole record compares at once. The tag must name a real kind,
// since it decides how many values are read.
std::vector<uint16_t> Channels(const ColorBase& r) {
  // The extra one is the transparency, stored right after the channels: an RGB record gives 3 + 1
  // = 4 values.
  const unsigned n = ColorChannelCount(r.tag) + 1;
  return std::vector<uint16_t>(ChannelArray(r), ChannelArray(r) + n);
}

uint64_t Write(unsigned bits, ColorSpaces kind, const IColor& c, bool alpha) {
  return ColorToPixelOfWidth(bits, kind, c, alpha);
}

void Read(unsigned bits, ColorBase& r, uint64_t p, bool alpha) { PixelToColorBaseOfWidth(bits, r, p, alpha); }

TEST(PixelToColor, LayoutExamples) {
  auto graySpace = GetDefaultGraySpace();
  // 0x80 widens to 128 * 257 = 32896. The pixel has no room for transparency, which is therefore
  // filled with 65535.
  auto g = PixelToColor<8>(*graySpace, 0x80, false);
  EXPECT_EQ(Channels(g->Base()), V({32896, 65535}));
  EXPECT_EQ(ColorToPixel<8>(ColorSpaces::Gray, *g, false), 0x80);
  // Narrowing truncates and does not round: 65535 >> 8 is 0xFF, while 255 >> 8 is 0.
  EXPECT_EQ(ColorToPixel<8>(ColorSpaces::Gray, *NewGray(65535, 0), false), 0xFF);
  EXPECT_EQ(ColorToPixel<8>(ColorSpaces::Gray, *NewGray(255, 0), false), 0x00);

  // The flag changes the layout of the same 16 bits. With alpha, the low byte 0xC0 is gray and the
  // high byte 0x40 transparency; without it, all 16 bits are one gray value.
  EXPECT_EQ(Channels(PixelToColor<16>(*graySpace, 0x40C0, true)->Base()), V({0xC0C0, 0x4040}));
  EXPECT_EQ(Channels(PixelToColor<16>(*graySpace, 0x40C0, false)->Base()), V({0x40C0, 65535}));

  auto rgbSpace = GetDefaultRGBSpace();
  EXPECT_EQ(Channels(PixelToColor<32>(*rgbSpace, 0x80FF0000u, true)->Base()), V({0, 0, 65535, 0x8080}));
  // Without alpha the top byte 0x80 is ignored on reading.
  EXPECT_EQ(Channels(PixelToColor<32>(*rgbSpace, 0x80FF0000u, false)->Base()), V({0, 0, 65535, 65535}));
  auto red = NewRGB(65535, 0, 0, 0);
  EXPECT_EQ(ColorToPixel<32>(ColorSpaces::RGB, *red, true), 0x000000FFu);
  // The red has transparency 0, yet without alpha the top byte is written as 0xFF.
  EXPECT_EQ(ColorToPixel<32>(ColorSpaces::RGB, *red, false), 0xFF0000FFu);

  auto cmyk = NewCMYK(0x1200, 0x3400, 0x5600, 0x7800, 0x9A00);
  // For CMYK at these widths the flag has no effect: 32 bits leave the transparency 0x9A00 out and
  // 40 bits hold it in the fifth byte.
  for (bool alpha : {false, true}) {
    EXPECT_EQ(ColorToPixel<32>(ColorSpaces::CMYK, *cmyk, alpha), 0x78563412u);
    EXPECT_EQ(ColorToPixel<40>(ColorSpaces::CMYK, *cmyk, alpha), 0x9A78563412u);
  }

  // The bits above the 48 of the pixel, here 0xFFFF, must not reach any channel.
  auto deep = PixelToColor<48>(*rgbSpace, 0xFFFF123456789ABCull, false);
  EXPECT_EQ(Channels(deep->Base()), V({0x9ABC, 0x5678, 0x1234, 65535}));
  EXPECT_EQ(ColorToPixel<48>(ColorSpaces::RGB, *deep, false), 0x123456789ABCull);

  // The typed fill rewrites the tag.
  ColorGray typed;
  typed.tag = 0;
  PixelToColorType<32>(typed, 0x12345678u, true);
  EXPECT_EQ(typed.tag, 4u);
  EXPECT_EQ(Channels(typed), V({0x5678, 0x1234}));

  // Gray in 32 bits and RGB in 64 always carry the transparency.
  EXPECT_EQ(Channels(PixelToColor<32>(*graySpace, 0x12345678u, false)->Base()), V({0x5678, 0x1234}));
  EXPECT_EQ(Channels(PixelToColor<64>(*rgbSpace, 0x1111222233334444ull, false)->Base()),
            V({0x4444, 0x3333, 0x2222, 0x1111}));
}

TEST(PixelToColor, PairingsAWidthDoesNotCarry) {
  // A kind that the width cannot hold gives an empty result here, not an exception.
  EXPECT_FALSE(PixelToColor<24>(*GetDefaultGraySpace(), 0x123456, true));
  EXPECT_FALSE(PixelToColor<24>(*GetDefaultCMYKSpace(), 0x123456, true));
  EXPECT_FALSE(PixelToColor<40>(*GetDefaultRGBSpace(), 0x123456, true));

  ColorGray gray(1, 2);
  // Filling an existing record throws for the same kind of mismatch, and the record must keep its
  // old values.
  EXPECT_EQ(MessageOf([&] { PixelToColorBase<24>(gray, 0x123456, false); }),
            "PixelToColorError: trying to fill a color with a pixel whose size does not match");
  EXPECT_EQ(Channels(gray), V({1, 2}));
  // CMYK records at widths without CMYK and tags above 8 are left as they are.
  for (unsigned bits : {8u, 16u, 24u, 48u}) {
    ColorCMYK c(1, 2, 3, 4, 5);
    Read(bits, c, 0xFFFFFFFFFFFFull, true);
    EXPECT_EQ(Channels(c), V({1, 2, 3, 4, 5})) << bits;
  }
  ColorAlphaOnly odd(5);
  odd.tag = 9;
  PixelToColorBase<8>(odd, 0xFF, true);
  EXPECT_EQ(odd.transparency, 5);
  // Tags 0 and 8 throw, unlike the 9 above, which is passed over in silence.
  for (uint32_t tag : {0u, 8u}) {
    ColorAlphaOnly none(5);
    none.tag = tag;
    EXPECT_THROW(PixelToColorBase<8>(none, 0xFF, true), PixelToColorError) << tag;
  }

  // Spot is read at 8 and 16 bits but never written.
  auto spotSpace = NewSpotColorSpace("Gold", nullptr);
  auto spot = PixelToColor<16>(*spotSpace, 0x40C0, true);
  ASSERT_TRUE(spot);
  EXPECT_EQ(Channels(spot->Base()), V({0xC0C0, 0x4040}));
  EXPECT_EQ(ColorToPixel<8>(ColorSpaces::Spot, *spot, false), 0);
  EXPECT_EQ(ColorToPixel<16>(ColorSpaces::Spot, *spot, true), 0);
  // Writing Gray at 24 bits gives 0 and does not throw, although filling a Gray record from 24
  // bits does.
  EXPECT_EQ(ColorToPixel<24>(ColorSpaces::Gray, *NewGray(1, 2), false), 0u);
  // A colour with fewer channels than the kind it is written as gives 0 rather than reading past it.
  EXPECT_EQ(ColorToPixel<64>(ColorSpaces::CMYK, *NewGray(0xFFFF, 0xFFFF), false), 0u);
}

TEST(PixelToColor, EveryCarriedPairingRoundTrips) {
  struct Pairing {
    unsigned bits;
    ColorSpaces kind;
    bool alpha;
    // Width of one channel in the pixel, which also decides whether the round trip is exact.
    unsigned unitBits;
    bool transparency;  // carried by the pixel
  };
  std::vector<Pairing> pairings;
  for (bool a : {false, true}) {
    pairings.push_back({8, ColorSpaces::AlphaOnly, a, 8, true});
    pairings.push_back({8, ColorSpaces::Gray, a, 8, false});
    pairings.push_back({16, ColorSpaces::AlphaOnly, a, 16, true});
    // With alpha the 16 bits split into two 8-bit units, gray and transparency; without it they
    // are one 16-bit gray.
    pairings.push_back({16, ColorSpaces::Gray, a, a ? 8u : 16u, a});
    pairings.push_back({32, ColorSpaces::CMYK, a, 8, false});
    pairings.push_back({32, ColorSpaces::Gray, a, 16, true});
    pairings.push_back({40, ColorSpaces::CMYK, a, 8, true});
    // With alpha, five 8-bit units fill only 40 of the 64 bits; without it, four 16-bit units fill
    // them all.
    pairings.push_back({64, ColorSpaces::CMYK, a, a ? 8u : 16u, a});
    for (ColorSpaces k : {ColorSpaces::RGB, ColorSpaces::CIELab, ColorSpaces::CIEXYZ}) {
      pairings.push_back({24, k, a, 8, false});
      pairings.push_back({32, k, a, 8, a});
      pairings.push_back({48, k, a, 16, false});
      pairings.push_back({64, k, a, 16, true});
    }
  }
  // The values differ from each other and in their two bytes, so a swapped channel or byte shows
  // up. Five are enough for CMYK with its transparency.
  const uint16_t pattern[5] = {0x1234, 0xABCD, 0x5678, 0x9ABC, 0xDEF0};
  for (const Pairing& p : pairings) {
    SCOPED_TRACE(testing::Message() << p.bits << " bits, kind " << int(p.kind) << ", alpha " << p.alpha);
    const unsigned n = ColorChannelCount(uint32_t(p.kind));
    ColorBasePtr record = NewColorBase(p.kind);
    std::memcpy(ChannelArray(*record), pattern, 2 * (n + 1));
    auto colour = NewColor(*record, nullptr);
    const uint64_t pixel = Write(p.bits, p.kind, *colour, p.alpha);

    // Colour to pixel and back: 16-bit units exact, 8-bit ones as (c >> 8) * 257.
    ColorBasePtr back = NewColorBase(p.kind);
    Read(p.bits, *back, pixel, p.alpha);
    // For an 8-bit unit 0x1234 comes back as 0x12 * 257 = 0x1212.
    auto expected = [&](uint16_t c) { return p.unitBits == 16 ? c : uint16_t((c >> 8) * 257); };
    const uint16_t* got = ChannelArray(*back);
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(got[i], expected(pattern[i])) << "channel " << i;
    EXPECT_EQ(got[n], p.transparency ? expected(pattern[n]) : 65535) << "transparency";

    // Pixel to colour and back: the bits the layout uses; byte 3 of a 32-bit pixel without alpha is 255.
    const unsigned used = p.unitBits * (n + (p.transparency ? 1 : 0));
    // A shift by 64 is undefined for a 64-bit value, hence the separate case.
    const uint64_t mask = used == 64 ? ~0ull : (1ull << used) - 1;
    const uint64_t source = 0xF1E2D3C4B5A69788ull & (p.bits == 64 ? ~0ull : (1ull << p.bits) - 1);
    ColorBasePtr read = NewColorBase(p.kind);
    Read(p.bits, *read, source, p.alpha);
    auto readColour = NewColor(*read, nullptr);
    // For a 32-bit RGB pixel without alpha, the source 0xB5A69788 comes back as 0xFFA69788.
    const bool opaqueByte = p.bits == 32 && n == 3 && !p.alpha;
    EXPECT_EQ(Write(p.bits, p.kind, *readColour, p.alpha), (source & mask) | (opaqueByte ? 0xFF000000ull : 0));
  }
}

TEST(PixelToColor, SixtyFourBitCMYKWithAlphaKeepsItsTransparency) {
  auto c = NewCMYK(0x1200, 0x3400, 0x5600, 0x7800, 0x9A00);
  EXPECT_EQ(ColorToPixel<64>(ColorSpaces::CMYK, *c, true), 0x9A78563412ull);
  // Four 16-bit units fill the pixel, so 0x9A00 has no place in it.
  EXPECT_EQ(ColorToPixel<64>(ColorSpaces::CMYK, *c, false), 0x7800560034001200ull);
  ColorCMYK back;
  PixelToColorBase<64>(back, 0x9A78563412ull, true);
  EXPECT_EQ(Channels(back), V({0x1212, 0x3434, 0x5656, 0x7878, 0x9A9A}));
}

TEST(PixelToColor, BufferToColor) {
  const unsigned char bytes[10] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0};
  auto gray = NewGray(0, 0);
  // Two samples of 16 bits make a 32-bit gray pixel, which carries transparency even though the
  // flag is false. Each sample has its low byte first: 0x10, 0x20 gives 0x2010.
  BufferToColor(bytes, *gray, 16, 2, false);  // the first sample gray, the second transparency
  EXPECT_EQ(Channels(gray->Base()), V({0x2010, 0x4030}));
  BufferToColor(bytes, *gray, 8, 2, true);
  EXPECT_EQ(Channels(gray->Base()), V({0x1010, 0x2020}));
  auto rgb = NewRGB(0, 0, 0, 0);
  BufferToColor(bytes, *rgb, 8, 4, true);
  EXPECT_EQ(Channels(rgb->Base()), V({0x1010, 0x2020, 0x3030, 0x4040}));
  // 48 bits have no transparency, so it becomes 65535 despite the flag.
  BufferToColor(bytes, *rgb, 16, 3, true);
  EXPECT_EQ(Channels(rgb->Base()), V({0x2010, 0x4030, 0x6050, 65535}));
  auto cmyk = NewCMYK(0, 0, 0, 0, 0);
  BufferToColor(bytes, *cmyk, 8, 5, true);
  EXPECT_EQ(Channels(cmyk->Base()), V({0x1010, 0x2020, 0x3030, 0x4040, 0x5050}));

  const char* badSize = "PixelToColorError: the color channel size must be 8 or 16 bits";
  EXPECT_EQ(MessageOf([&] { BufferToColor(bytes, *rgb, 12, 3, false); }), badSize);
  // With 8-bit samples, a count of 6 or 0 is reported by the size message; with 16-bit samples, a
  // bad count has a message of its own.
  EXPECT_EQ(MessageOf([&] { BufferToColor(bytes, *rgb, 8, 6, false); }), badSize);
  EXPECT_EQ(MessageOf([&] { BufferToColor(bytes, *rgb, 8, 0, false); }), badSize);
  for (uint32_t samples : {0u, 5u}) {
    EXPECT_EQ(MessageOf([&] { BufferToColor(bytes, *rgb, 16, samples, false); }),
              "PixelToColorError: the channel count/channel width combination is unsupported")
        << samples;
  }
  // The failed calls above must leave the colour as the last good call set it.
  EXPECT_EQ(Channels(rgb->Base()), V({0x2010, 0x4030, 0x6050, 65535}));
  ColorRGB record;
  EXPECT_THROW(Read(12, record, 0, false), PixelToColorError);  // no such width
  EXPECT_STREQ(PixelToColorError(3).what(), "PixelToColorError: unknown error");
}

}  // namespace
