/*
 * Tests colour records, which are a tag followed by 16-bit channels, and the colour objects that
 * wrap such a record together with a colour space. Channels copies the values of an object into a
 * vector, so most checks compare whole records, transparency included. The tests cover
 * construction by tag, scaling, mixing, replacing values, conversion to other kinds and channel
 * iteration. Whether an object returns its own record or goes through CIEXYZ can depend on the
 * identity of the converter it is given.
 */
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "Color.h"
#include "MessageOf.h"

namespace {

// GetChannelCount leaves out the transparency, which follows the last channel, hence the + 1. An
// alpha-only colour has a count of 0 and gives a vector of one value.
std::vector<uint16_t> Channels(const IColor& c) {
  return std::vector<uint16_t>(c.ChannelArray(), c.ChannelArray() + c.GetChannelCount() + 1);
}
typedef std::vector<uint16_t> V;

class TintConverter : public CIEXYZToSpot {
 public:
  ColorSpot ToSpot(const ColorCIEXYZ& xyz) const override { return ColorSpot(xyz.Y, xyz.transparency); }
  ColorCIEXYZ FromSpot(const ColorSpot& s) const override {
    return ColorCIEXYZ(s.tint, s.tint, s.tint, s.transparency);
  }
};

// A space that reports a kind of its own choosing.
class KindSpace : public CIEXYZColorSpace {
 public:
  // Lets ConvertColor be called with kinds such as none or 12. It chooses its branch by the
  // reported kind, not by the class of the space.
  explicit KindSpace(ColorSpaces kind) : fKind(kind) {}
  ColorSpaceKind GetColorSpace() const override { return fKind; }

 private:
  ColorSpaces fKind;
};

TEST(ColorRecords, SizesTagsAndNewColorBase) {
  // A record has a 4-byte tag and 2 bytes per channel, transparency included, rounded up to a
  // multiple of 4. RGB needs 4 + 8 = 12 bytes, and CMYK needs 4 + 10 = 14, which becomes 16.
  EXPECT_EQ(ColorBaseSize(1), 8u);
  EXPECT_EQ(ColorBaseSize(4), 8u);
  EXPECT_EQ(ColorBaseSize(7), 8u);
  EXPECT_EQ(ColorBaseSize(2), 12u);
  EXPECT_EQ(ColorBaseSize(5), 12u);
  EXPECT_EQ(ColorBaseSize(6), 12u);
  EXPECT_EQ(ColorBaseSize(3), 16u);
  for (uint32_t kind = 1; kind <= 7; ++kind) EXPECT_EQ(NewColorBase(ColorSpaces(kind))->tag, kind);
  // Kind 8 is accepted but yields a record with tag 1, whereas none and 9 throw.
  EXPECT_EQ(NewColorBase(ColorSpaces(8))->tag, 1u);
  EXPECT_EQ(MessageOf([] { NewColorBase(ColorSpaces::none); }),
            "ColorBaseError: Trying to construct an unknown or no ColorBase.");
  EXPECT_THROW(NewColorBase(ColorSpaces(9)), ColorBaseError);
  EXPECT_STREQ(ColorBaseError(1).what(), "ColorBaseError: unknown error");

  ColorCMYK r(1, 2, 3, 4, 5);
  EXPECT_EQ(ChannelArray(r)[4], 5);
  // The channels start directly behind the 4-byte tag, which is what lets a record of unknown kind
  // be read as an array.
  EXPECT_EQ(reinterpret_cast<unsigned char*>(ChannelArray(r)) - reinterpret_cast<unsigned char*>(&r), 4);
}

TEST(ColorRecords, NewColorByTag) {
  ColorCMYK cmyk(11, 22, 33, 44, 55);
  auto c = NewColor(cmyk, GetDefaultCMYKConverter());
  EXPECT_EQ(c->QueryNativeSpace(), ColorSpaces::CMYK);
  EXPECT_EQ(Channels(*c), V({11, 22, 33, 44, 55}));
  EXPECT_EQ(c->GetColorSpace()->GetCIEXYZConverter(), GetDefaultCMYKConverter());

  ColorCIEXYZ xyz(1, 2, 3, 4);
  EXPECT_EQ(Channels(*NewColor(xyz, nullptr)), V({1, 2, 3, 4}));
  ColorAlphaOnly alpha(99);
  EXPECT_EQ(NewColor(alpha, nullptr)->GetTransparency(), 99);
  ColorSpot spot(7, 8);
  auto converter = std::make_shared<TintConverter>();
  auto s = NewColor(spot, converter);
  EXPECT_EQ(s->GetColorSpace()->GetCIEXYZConverter(), converter);
  EXPECT_EQ(s->GetCIEXYZ().Y, 7);

  // Tag 8 is refused here although NewColorBase accepts that kind.
  for (uint32_t tag : {0u, 8u, 9u}) {
    ColorAlphaOnly bad;
    bad.tag = tag;
    EXPECT_EQ(MessageOf([&] { NewColor(bad, nullptr); }),
              "ColorBaseError: Trying to construct an unknown or no ColorBase.")
        << tag;
  }

  // A converter of another kind leaves the colour without one: it cannot convert.
  ColorRGB rgb(1, 2, 3, 4);
  auto lost = NewColor(rgb, GetDefaultGrayConverter());
  EXPECT_EQ(Channels(*lost), V({1, 2, 3, 4}));
  EXPECT_EQ(MessageOf([&] { lost->GetCIEXYZ(); }), "ColorSpace: The converter is null.");
  EXPECT_EQ(MessageOf([&] { lost->GetGray(*GetDefaultGrayConverter()); }), "ColorSpace: The converter is null.");
}

TEST(Colors, ScalingTruncatesEveryChannel) {
  auto c = NewRGB(65535, 32768, 0, 65535);
  auto half = *c * 0.5;
  // 65535 * 0.5 = 32767.5 truncates to 32767, and the transparency is scaled like the other
  // channels. The operator returns a new colour, so c keeps its values.
  EXPECT_EQ(Channels(*half), V({32767, 16384, 0, 32767}));
  EXPECT_EQ(Channels(*c), V({65535, 32768, 0, 65535}));
  auto cmyk = NewCMYK(100, 201, 302, 403, 504);
  *cmyk *= 0.5;
  EXPECT_EQ(Channels(*cmyk), V({50, 100, 151, 201, 252}));
  auto alpha = NewAlphaOnly(1001);
  *alpha *= 0.5;
  EXPECT_EQ(alpha->GetTransparency(), 500);
  // A factor above 1 is refused with an exception and not saturated, unlike the sums in Mix.
  EXPECT_THROW(*c * 1.5, RangeError);
}

TEST(Colors, Mixing) {
  auto white = NewRGB(65535, 65535, 65535, 65535);
  auto a = NewRGB(0, 0, 0, 0), b = NewRGB(0, 0, 0, 0);
  // Mix adds the scaled channels of the other colour: 65535 * 0.25 = 16383.75, truncated to 16383.
  // The last argument decides whether the added transparency is scaled as well; with false it is
  // added whole.
  a->Mix(*white, 0.25, false);
  b->Mix(*white, 0.25, true);
  EXPECT_EQ(Channels(*a), V({16383, 16383, 16383, 65535}));
  EXPECT_EQ(Channels(*b), V({16383, 16383, 16383, 16383}));
  // Sums beyond the range saturate.
  a->Mix(*white, 1, false);
  EXPECT_EQ(Channels(*a), V({65535, 65535, 65535, 65535}));

  // Other kinds are refused, the RGB class included, and nothing changes.
  auto gray = NewGray(100, 200);
  EXPECT_THROW(gray->Mix(*white, 0.5, true), std::bad_cast);
  EXPECT_EQ(Channels(*gray), V({100, 200}));
  auto rgb = NewRGB(1, 2, 3, 4);
  EXPECT_THROW(rgb->Mix(*gray, 0.5, true), std::bad_cast);
  EXPECT_EQ(Channels(*rgb), V({1, 2, 3, 4}));
  auto spot = NewSpotColor(ColorSpot(10, 20), nullptr);
  spot->Mix(*NewSpotColor(ColorSpot(100, 200), nullptr), 0.5, true);
  // 10 + 100 * 0.5 = 60 and 20 + 200 * 0.5 = 120: the colour's own share is not reduced by the
  // factor.
  EXPECT_EQ(Channels(*spot), V({60, 120}));
}

TEST(Colors, ChangeColorTakesOnlyItsOwnKind) {
  auto c = NewRGB(1, 2, 3, 4);
  // A record of another kind is ignored without an exception, so a caller gets no sign that
  // nothing changed.
  c->ChangeColor(ColorCMYK(9, 9, 9, 9, 9));
  EXPECT_EQ(Channels(*c), V({1, 2, 3, 4}));
  c->ChangeColor(ColorRGB(5, 6, 7, 8));
  EXPECT_EQ(Channels(*c), V({5, 6, 7, 8}));
}

TEST(Colors, AlphaOnly) {
  auto a = NewAlphaOnly(1000);
  EXPECT_EQ(a->GetTransparency(), 1000);
  const ColorRGB rgb = a->GetRGB(*GetDefaultRGBConverter());
  EXPECT_EQ(rgb.red + rgb.green + rgb.blue, 0);
  EXPECT_EQ(rgb.transparency, 1000);
  // The raw code is 0, not the 32767 that encodes a coordinate of zero.
  EXPECT_EQ(a->GetCIEXYZ().X, 0);
  EXPECT_EQ(a->GetCMYK(*GetDefaultCMYKConverter()).transparency, 1000);
  EXPECT_FALSE(a->GetColorSpace());
  EXPECT_EQ(a->GetChannelCount(), 0u);
  EXPECT_EQ(a->QueryNativeSpace(), ColorSpaces::AlphaOnly);
}

TEST(Colors, OwnKindShortcuts) {
  // RGB with its own converter: the record itself.
  auto c = NewRGB(1, 2, 3, 4);
  // The shortcut applies because the default converter passed in is the same object that the
  // colour's space holds.
  const ColorRGB same = c->GetRGB(*GetDefaultRGBConverter());
  EXPECT_EQ(same.red, 1);
  EXPECT_EQ(same.blue, 3);
  // Another converter object, even with the same matrices: the round trip through CIEXYZ.
  const DefaultRGBConverter other;
  const ColorRGB trip = NewRGB(65535, 65535, 65535, 4)->GetRGB(other);
  EXPECT_EQ(trip.red, 65525);
  EXPECT_EQ(trip.transparency, 4);
  // CIELab: its own record whatever the converter.
  auto lab = NewCIELab(10, 20, 30, 40);
  const ColorCIELab l = lab->GetCIELab(DefaultCIELabConverter());
  EXPECT_EQ(l.L, 10);
  EXPECT_EQ(l.b, 30);
  // Gray always goes through CIEXYZ.
  EXPECT_EQ(NewGray(65535, 1)->GetGray(*GetDefaultGrayConverter()).gray, 65525);
  // CIEXYZ reports through the target only.
  auto xyz = NewCIEXYZ(35967, 35967, 35967, 6);
  // The CIEXYZ codes are taken as stored, so the gray value shows the truncation of a single
  // encoding of white.
  EXPECT_EQ(xyz->GetGray(*GetDefaultGrayConverter()).gray, 65525);
  EXPECT_EQ(xyz->GetCIEXYZ().Y, 35967);
}

TEST(Colors, SpacesOfColors) {
  auto space = GetDefaultCIELabSpace();
  auto lab = space->New(ColorCIELab(1, 2, 3, 4));
  ASSERT_TRUE(lab->GetColorSpace());
  // A CIELab colour creates its space on each call, so pointers differ while the spaces compare
  // equal. An RGB colour below keeps one space object and returns it again.
  EXPECT_NE(lab->GetColorSpace(), lab->GetColorSpace());
  EXPECT_TRUE(*lab->GetColorSpace() == *space);
  EXPECT_EQ(NewCIEXYZ(1, 2, 3, 4)->GetColorSpace()->GetColorSpace(), ColorSpaces::CIEXYZ);
  auto rgb = NewRGB(1, 2, 3, 4);
  EXPECT_EQ(rgb->GetColorSpace(), rgb->GetColorSpace());
  auto clone = rgb->Clone();
  // A clone shares the space object but has its own record: writing 99 into its first channel
  // leaves the original at 1.
  EXPECT_EQ(clone->GetColorSpace(), rgb->GetColorSpace());
  clone->Base().tag = 2;
  ::ChannelArray(clone->Base())[0] = 99;
  EXPECT_EQ(rgb->ChannelArray()[0], 1);
  // A record too small for the space's kind is refused.
  EXPECT_THROW(GetDefaultRGBSpace()->New(ColorGray(1, 2)), IColorSpace::Error);
}

TEST(Colors, ConvertColorByKind) {
  auto c = NewRGB(65535, 65535, 65535, 77);
  // Kind none gives a null pointer, so the result must be checked before use.
  EXPECT_FALSE(ConvertColor(*c, KindSpace(ColorSpaces::none)));
  auto xyz = ConvertColor(*c, *NewCIEXYZSpace());
  EXPECT_EQ(xyz->QueryNativeSpace(), ColorSpaces::CIEXYZ);
  EXPECT_EQ(Channels(*xyz), V({35967, 35967, 35967, 77}));
  auto gray = ConvertColor(*c, *GetDefaultGraySpace());
  EXPECT_EQ(Channels(*gray), V({65525, 77}));
  EXPECT_EQ(gray->GetColorSpace()->GetCIEXYZConverter(), GetDefaultGrayConverter());
  auto cmyk = ConvertColor(*NewRGB(0, 0, 0, 5), *GetDefaultCMYKSpace());
  EXPECT_EQ(Channels(*cmyk), V({65535, 65535, 65535, 65535, 5}));
  EXPECT_EQ(ConvertColor(*c, KindSpace(ColorSpaces::AlphaOnly))->GetTransparency(), 77);
  // An unknown kind ends up as an alpha-only colour and does not throw.
  EXPECT_EQ(ConvertColor(*c, KindSpace(ColorSpaces(12)))->QueryNativeSpace(), ColorSpaces::AlphaOnly);

  auto converter = std::make_shared<TintConverter>();
  auto spot = ConvertColor(*c, *NewSpotColorSpace("Gold", converter));
  EXPECT_EQ(Channels(*spot), V({35967, 77}));
  // The result keeps the name of the target space as well as its converter.
  EXPECT_EQ(spot->GetColorSpace()->GetNameIterator()->Name(), UTF8String("Gold"));

  // Target spaces without a converter of their kind.
  EXPECT_EQ(MessageOf([&] { ConvertColor(*c, *NewSpotColorSpace("Gold", nullptr)); }),
            "ColorSpace: The converter is null.");
  EXPECT_EQ(MessageOf([&] { ConvertColor(*c, *NewRGBSpace(nullptr)); }), "ColorSpace: The converter is null.");
}

TEST(Colors, ChannelIterators) {
  auto c = NewRGB(1, 2, 3, 4);
  auto it = c->GetIterator();
  // The iterator counts the transparency as an item, unlike GetChannelCount.
  EXPECT_EQ(it->Count(), 4u);
  it->Next();
  // Writes straight into the colour, as the comparison of its channels shows.
  it->SetItem(7);
  EXPECT_EQ(Channels(*c), V({1, 7, 3, 4}));
  it->Next();
  it->Next();
  // Three steps reach index 3, the transparency, which is still a valid item. The fourth step ends
  // the iteration, and Item then keeps returning that last value.
  EXPECT_FALSE(it->IsDone());
  it->Next();
  EXPECT_TRUE(it->IsDone());
  EXPECT_EQ(it->Item(), 4);  // beyond the last: the transparency
  it->First();
  EXPECT_EQ(it->Item(), 1);

  auto spot = NewSpotColor(ColorSpot(10, 20), nullptr);
  auto s = spot->GetIterator();
  EXPECT_EQ(s->Count(), 2u);
  s->Next();
  s->SetItem(5);
  EXPECT_EQ(Channels(*spot), V({10, 5}));
  EXPECT_EQ(NewCMYK(0, 0, 0, 0, 0)->GetIterator()->Count(), 5u);
  EXPECT_EQ(NewAlphaOnly(3)->GetIterator()->Item(), 3);
}

}  // namespace
