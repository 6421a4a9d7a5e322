/*
 * Checks conversions between colour spaces, most of which pass through 16-bit CIEXYZ codes.
 * Expected matrices and L*a*b* values are recomputed here in double precision, independently of
 * the converters under test. Other tests cover the converter objects made for a pair of spaces,
 * equality of spaces, default spaces, channel names and error texts. A code c stands for c * 2048
 * / 65535 - 1024, and encoding truncates, which explains why many expected values fall slightly
 * short of full scale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Color.h"
#include "ColorSpace.h"
#include "MessageOf.h"

namespace {

typedef std::array<double, 9> M3;

// Divides the transposed cofactors by the determinant. The matrix is stored row by row and must
// not be singular, since a zero determinant is not caught.
M3 Inverse(const M3& m) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  return {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
          (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
          (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

// RGB to XYZ of the CIE 1931 primaries with the equal-energy white, from their chromaticities.
M3 CIERGBToXYZ() {
  // The third chromaticity follows from x + y + z = 1. Dividing by y gives each primary a
  // luminance of 1, so the columns of m still lack their relative strengths.
  const double x[3] = {0.735, 0.274, 0.167}, y[3] = {0.265, 0.717, 0.009};
  M3 m;
  for (int j = 0; j < 3; ++j) {
    m[j] = x[j] / y[j];
    m[3 + j] = 1;
    m[6 + j] = (1 - x[j] - y[j]) / y[j];
  }
  const M3 inv = Inverse(m);
  double s[3];
  for (int i = 0; i < 3; ++i) s[i] = inv[3 * i] + inv[3 * i + 1] + inv[3 * i + 2];  // white (1, 1, 1)
  M3 p;
  // Scales column j by s[j]. Each row of the result then sums to 1, so equal amounts of red, green
  // and blue give X = Y = Z.
  for (int i = 0; i < 9; ++i) p[i] = m[i] * s[i % 3];
  return p;
}

// A spot converter that carries the tint as the luminance.
class TintConverter : public CIEXYZToSpot {
 public:
  // Passes the raw 16-bit Y code on as the tint and drops X and Z. Going there and back therefore
  // keeps Y but turns the colour neutral.
  ColorSpot ToSpot(const ColorCIEXYZ& xyz) const override { return ColorSpot(xyz.Y, xyz.transparency); }
  ColorCIEXYZ FromSpot(const ColorSpot& s) const override {
    return ColorCIEXYZ(s.tint, s.tint, s.tint, s.transparency);
  }
};

// Returns the count, each name followed by a comma, and then the name the iterator shows after
// extra further steps. For RGB with extra = 2 this is "3:Red,Green,Blue,Blue", because stepping
// past the end stays on the last name.
std::string Names(const IColorSpace& space, int extra) {
  auto it = space.GetNameIterator();
  std::string out = std::to_string(it->Count()) + ":";
  for (it->First(); !it->IsDone(); it->Next()) out += std::string(it->Name().c_str()) + ",";
  for (int i = 0; i < extra; ++i) it->Next();
  return out + std::string(it->Name().c_str());
}

TEST(ColorSpaceMatrices, BuiltInMatricesAreTheCIEPrimariesWithTheirInverse) {
  const DefaultRGBConverter rgb;
  const M3 p = CIERGBToXYZ();
  const M3 q = Inverse(p);
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(rgb.RGBToXYZ().m[i], p[i], 1e-15) << i;
    // Entries of the inverse can exceed 1, and the rounding error of a double grows with its size,
    // so the tolerance grows too.
    EXPECT_NEAR(rgb.XYZToRGB().m[i], q[i], 1e-15 * std::max(1.0, std::fabs(q[i]))) << i;
  }
  // The operator ~ yields the inverse. It is computed at run time from rounded entries, hence the
  // wider tolerance.
  const Matrix9 inverse = ~rgb.RGBToXYZ();
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(inverse.m[i], rgb.XYZToRGB().m[i], 1e-14) << i;

  // Column and row products; scaling.
  Matrix9 a = {{1, 2, 3, 4, 5, 6, 7, 8, 10}};
  // The operand order picks the product. The first row times the vector gives 1 - 3 = -2, while
  // the vector times the first column gives 1 - 7 = -6. The 10 in the corner sets the third
  // results apart.
  const Vector3 column = a * Vector3(1, 0, -1), row = Vector3(1, 0, -1) * a;
  EXPECT_EQ(column.x, -2);
  EXPECT_EQ(column.y, -2);
  EXPECT_EQ(column.z, -3);
  EXPECT_EQ(row.x, -6);
  EXPECT_EQ(row.y, -6);
  EXPECT_EQ(row.z, -7);
  a *= 2;
  EXPECT_EQ(a.m[8], 20);
}

TEST(ColorSpaceConverters, BuiltInConversionsOfWhiteAndBlack) {
  const DefaultSpaces& d = DefaultSpaces::Get();
  const ColorCIEXYZ white = d.rgb->FromRGB(ColorRGB(65535, 65535, 65535, 123));
  EXPECT_EQ(white.tag, 6u);
  // White is 100 in each coordinate: (100 + 1024) * 65535 / 2048 = 35967.45, truncated to 35967.
  EXPECT_EQ(white.X, 35967);
  EXPECT_EQ(white.Y, 35967);
  EXPECT_EQ(white.Z, 35967);
  EXPECT_EQ(white.transparency, 123);
  const ColorRGB back = d.rgb->ToRGB(white);
  // Code 35967 decodes to 99.986 rather than 100, and 0.99986 * 65535 truncates to 65525. A round
  // trip of white thus loses ten steps.
  EXPECT_EQ(back.red, 65525);
  EXPECT_EQ(back.green, 65525);
  EXPECT_EQ(back.blue, 65525);
  EXPECT_EQ(back.transparency, 123);
  EXPECT_EQ(d.gray->ToGray(white).gray, 65525);
  const ColorCIELab lab = d.cieLab->ToCIELab(white);
  // The same loss is smaller here because of the cube root: L is 99.9945, which encodes as 65531.
  // Zero for a and b lies at 32767.5 and truncates to 32767.
  EXPECT_EQ(lab.L, 65531);
  EXPECT_EQ(lab.a, 32767);
  EXPECT_EQ(lab.b, 32767);

  const ColorCIEXYZ black = d.rgb->FromRGB(ColorRGB(0, 0, 0, 65535));
  // Zero encodes as 1024 * 65535 / 2048 = 32767.5, truncated to 32767. That code decodes to about
  // -0.016, so converting black back relies on negative results being clamped to 0.
  EXPECT_EQ(black.X, 32767);
  EXPECT_EQ(black.Y, 32767);
  EXPECT_EQ(black.Z, 32767);
  const ColorRGB blackBack = d.rgb->ToRGB(black);
  // The channels are unsigned, so a sum of zero means that each of them is zero.
  EXPECT_EQ(blackBack.red + blackBack.green + blackBack.blue, 0);
  // Black has no hue: C = M = Y = K, with no 0 / 0 behind it.
  const ColorCMYK k = d.cmyk->ToCMYK(black);
  EXPECT_EQ(k.cyan, 65535);
  EXPECT_EQ(k.magenta, 65535);
  EXPECT_EQ(k.yellow, 65535);
  EXPECT_EQ(k.black, 65535);
  EXPECT_EQ(k.transparency, 65535);

  struct Case {
    const char* what;
    ColorCIEXYZ xyz;
    uint16_t expected;
  } cases[] = {
      {"FromGray 65535", d.gray->FromGray(ColorGray(65535, 1)), 35967},
      {"FromCMYK no ink", d.cmyk->FromCMYK(ColorCMYK(0, 0, 0, 0, 1)), 35967},
      {"FromCMYK full black", d.cmyk->FromCMYK(ColorCMYK(0, 0, 0, 65535, 1)), 32767},
      {"FromCIELab L 100", d.cieLab->FromCIELab(ColorCIELab(65535, 32767, 32767, 1)), 35967},
  };
  // The same two codes serve as white and black here: 35967 for full light and 32767 for none.
  for (const Case& c : cases) {
    EXPECT_EQ(c.xyz.X, c.expected) << c.what;
    EXPECT_EQ(c.xyz.Y, c.expected) << c.what;
    EXPECT_EQ(c.xyz.Z, c.expected) << c.what;
    EXPECT_EQ(c.xyz.transparency, 1) << c.what;
  }
}

TEST(ColorSpaceConverters, CMYKOfPrimariesAndClampsOutOfGamut) {
  const DefaultSpaces& d = DefaultSpaces::Get();
  // Pure red: no cyan ink is wanted, magenta and yellow full.
  const ColorCMYK red = d.cmyk->ToCMYK(d.rgb->FromRGB(ColorRGB(65535, 0, 0, 65535)));
  // The detour through truncated CIEXYZ codes keeps pure red from coming back exactly, so the
  // bounds leave 135 steps for the inks and 100 for black.
  EXPECT_LE(red.cyan, 65535 - 65400);
  EXPECT_GE(red.magenta, 65400);
  EXPECT_GE(red.yellow, 65400);
  EXPECT_LE(red.black, 100);
  // Codes far outside the gamut clamp into the channel range.
  const ColorRGB clamped = d.rgb->ToRGB(ColorCIEXYZ(65535, 0, 65535, 9));
  EXPECT_EQ(clamped.green, 0);
  EXPECT_EQ(clamped.red, 65535);
  EXPECT_EQ(clamped.transparency, 9);
  EXPECT_EQ(EncodeCIEXYZ(std::nan("")), 32767);  // NaN clamps to 0
  // Codes cover -1024 to 1024, so values beyond either end stop at 65535 or 0.
  EXPECT_EQ(EncodeCIEXYZ(5000), 65535);
  EXPECT_EQ(EncodeCIEXYZ(-5000), 0);
}

// CIE 1976 L*a*b* in double precision, relative to the white (100, 100, 100).
ColorCIELab ReferenceLab(const ColorCIEXYZ& c) {
  // Above (6/29)^3, about 0.00886, the cube root applies. Below it a straight line meets the curve
  // with the same value and slope, and it also takes the slightly negative ratios that black codes
  // decode to.
  auto f = [](double t) {
    const double d = 6.0 / 29;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29;
  };
  const double X = c.X * 2048.0 / 65535 - 1024, Y = c.Y * 2048.0 / 65535 - 1024, Z = c.Z * 2048.0 / 65535 - 1024;
  const double fx = f(X / 100), fy = f(Y / 100), fz = f(Z / 100);
  const double L = std::clamp(116 * fy - 16, 0.0, 100.0);
  const double a = std::clamp(500 * (fx - fy), -100.0, 100.0), b = std::clamp(200 * (fy - fz), -100.0, 100.0);
  // For a and b, -100 to 100 spreads over 0 to 65535, which is 327.675 steps per unit with zero in
  // the middle. The clamps above keep the casts within 16 bits.
  return ColorCIELab(uint16_t(L * 65535 / 100), uint16_t(a * 327.675 + 32767.5), uint16_t(b * 327.675 + 32767.5));
}

TEST(ColorSpaceConverters, CIELabFollowsTheCIE1976Formulas) {
  const DefaultCIELabConverter lab;
  // The range decodes to about -2 to 104, so it includes values just below black and just above
  // white. The unequal steps give 36 * 31 * 26 = 29016 combinations.
  for (uint16_t x = 32700; x <= 36100; x += 97)
    for (uint16_t y = 32700; y <= 36100; y += 113)
      for (uint16_t z = 32700; z <= 36100; z += 131) {
        const ColorCIEXYZ xyz(x, y, z, 7);
        const ColorCIELab ours = lab.ToCIELab(xyz), ref = ReferenceLab(xyz);
        // Both operands are promoted to int, so the difference can be negative without wrapping.
        // One step is allowed because both sides truncate, and a tiny rounding difference can
        // cross a step.
        ASSERT_LE(std::abs(ours.L - ref.L), 1) << x << " " << y << " " << z;
        ASSERT_LE(std::abs(ours.a - ref.a), 1) << x << " " << y << " " << z;
        ASSERT_LE(std::abs(ours.b - ref.b), 1) << x << " " << y << " " << z;
        ASSERT_EQ(ours.transparency, 7);
      }
  // And back: mid gray returns to within a few codes of where it started.
  const ColorCIEXYZ gray(34367, 34367, 34367, 1);
  // Mid gray decodes to about 50. Two encodings are truncated on the way, so an exact return
  // cannot be expected.
  const ColorCIEXYZ again = lab.FromCIELab(lab.ToCIELab(gray));
  EXPECT_NEAR(again.Y, gray.Y, 3);
  EXPECT_NEAR(again.X, gray.X, 3);
  EXPECT_NEAR(again.Z, gray.Z, 3);
}

TEST(ColorConverters, CMYKToRGBUsesTheDirectFormula) {
  auto converter = NewColorConverter(GetDefaultCMYKSpace(), GetDefaultRGBSpace());
  // The class and the numbers together identify the route. Without ink, the way through CIEXYZ
  // would end at 65525 in each channel, whereas the direct formula gives 65535, 65535 and 65453.
  ASSERT_TRUE(std::dynamic_pointer_cast<ColorConverter>(converter));
  struct Case {
    ColorCMYK cmyk;
    uint16_t r, g, b;
  } cases[] = {
      {ColorCMYK(0, 0, 0, 0, 77), 65535, 65535, 65453},
      {ColorCMYK(65535, 0, 0, 0, 77), 0, 41203, 58542},
      {ColorCMYK(0, 0, 0, 65535, 77), 0, 0, 0},
      {ColorCMYK(12345, 54321, 999, 65535, 77), 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starts with recognisable values, so a channel that the converter fails to write shows up.
    ColorRGB out(1, 2, 3, 4);
    converter->Convert(c.cmyk, out);
    EXPECT_EQ(out.tag, 2u);
    EXPECT_EQ(out.red, c.r);
    EXPECT_EQ(out.green, c.g);
    EXPECT_EQ(out.blue, c.b);
    EXPECT_EQ(out.transparency, 77);
  }
  // Other pairs go through CIEXYZ: RGB white to gray.
  auto toGray = NewColorConverter(GetDefaultRGBSpace(), GetDefaultGraySpace());
  ColorGray gray;
  toGray->Convert(ColorRGB(65535, 65535, 65535, 5), gray);
  EXPECT_EQ(gray.gray, 65525);
  EXPECT_EQ(gray.transparency, 5);
  // A record of neither space.
  EXPECT_EQ(MessageOf([&] { toGray->Convert(ColorCMYK(), gray); }),
            "ColorSpace: The supplied color is incompatible with the color space.");
  // Colour objects convert into the destination space.
  auto colour = toGray->Convert(*NewRGB(65535, 65535, 65535, 5));
  EXPECT_EQ(colour->QueryNativeSpace(), ColorSpaces::Gray);
  EXPECT_EQ(colour->ChannelArray()[0], 65525);
}

TEST(ColorConverters, EqualSpacesCopyChannels) {
  auto converter = NewColorConverter(GetDefaultRGBSpace(), GetDefaultRGBSpace());
  auto null = std::dynamic_pointer_cast<NullColorConverter>(converter);
  ASSERT_TRUE(null);
  // Three colour channels plus the transparency.
  EXPECT_EQ(null->ChannelsToCopy(), 4u);
  ColorRGB out;
  // Tag 5 belongs to a record of the same 12 bytes as RGB, so there is room for the copied
  // channels.
  out.tag = 5;  // left as it is
  converter->Convert(ColorRGB(1, 2, 3, 4), out);
  EXPECT_EQ(out.tag, 5u);
  EXPECT_EQ(out.red, 1);
  EXPECT_EQ(out.blue, 3);
  EXPECT_EQ(out.transparency, 4);
  // A record too small for the channels is refused rather than overrun.
  ColorGray small;
  EXPECT_EQ(MessageOf([&] { converter->Convert(ColorRGB(1, 2, 3, 4), small); }),
            "ColorSpace: The supplied color is incompatible with the color space.");
  EXPECT_EQ(MessageOf([&] { converter->Convert(ColorGray(), out); }),
            "ColorSpace: The supplied color is incompatible with the color space.");
  auto source = NewRGB(9, 8, 7, 6);
  auto copy = converter->Convert(*source);
  // Even between equal spaces the result is a new object, so changing it does not touch the
  // source.
  EXPECT_NE(copy, source);
  EXPECT_EQ(copy->ChannelArray()[0], 9);
  EXPECT_EQ(*converter->Source(), *converter->Destination());
  // A space of no implemented kind (as GetDefaultColorSpace gives for AlphaOnly).
  EXPECT_EQ(MessageOf([] { NewColorConverter(GetDefaultColorSpace(ColorSpaces::AlphaOnly), GetDefaultRGBSpace()); }),
            "ColorSpace: Conversion to or from an unimplemented color space.");
}

TEST(ColorSpaces, RecordConversionsCheckTheKind) {
  auto rgb = GetDefaultRGBSpace();
  EXPECT_EQ(MessageOf([&] { rgb->ConvertColor(ColorGray(1, 2)); }),
            "ColorSpace: The supplied color is incompatible with the color space.");
  ColorGray out(11, 12);
  EXPECT_THROW(rgb->ConvertColor(ColorCIEXYZ(), out), IColorSpace::Error);
  // A refused conversion throws before it writes, so the output record keeps its former values.
  EXPECT_EQ(out.gray, 11);
  EXPECT_EQ(out.transparency, 12);
  ColorRGB back;
  // The inner call turns the RGB record into CIEXYZ and the outer one turns that back into RGB,
  // which costs white the usual ten steps.
  rgb->ConvertColor(rgb->ConvertColor(ColorRGB(65535, 65535, 65535, 3)), back);
  EXPECT_EQ(back.green, 65525);
  EXPECT_EQ(back.transparency, 3);

  auto xyz = NewCIEXYZSpace();
  const ColorCIEXYZ same = xyz->ConvertColor(ColorCIEXYZ(1, 2, 3, 4));
  EXPECT_EQ(same.Z, 3);
  EXPECT_THROW(xyz->ConvertColor(ColorRGB()), IColorSpace::Error);
  // CIEXYZ needs no conversion, so its space reports the shared null converter instead of a null
  // pointer.
  EXPECT_EQ(xyz->GetCIEXYZConverter(), NullConverter::nullCIEXYZ());
  EXPECT_EQ(xyz->GetCIEXYZConverter()->ColorSpace(), ColorSpaces::none);

  // A space without a converter refuses to convert.
  auto bare = NewRGBSpace(nullptr);
  EXPECT_EQ(MessageOf([&] { bare->ConvertColor(ColorRGB()); }), "ColorSpace: The converter is null.");
  EXPECT_EQ(MessageOf([&] { bare->ConvertColor(*NewGray(1, 2)); }), "ColorSpace: The converter is null.");
}

TEST(ColorSpaces, EqualityComparesKindAndConverterIdentity) {
  auto a = GetDefaultRGBSpace(), b = GetDefaultRGBSpace();
  // Each call makes a new space object, yet the two compare equal because they share one default
  // converter.
  EXPECT_NE(a, b);
  EXPECT_TRUE(*a == *b);
  EXPECT_EQ(GetDefaultRGBConverter(), GetDefaultRGBConverter());
  // Two converters of the same class with the same matrices are still different objects, and that
  // makes the spaces unequal.
  EXPECT_TRUE(*NewRGBSpace(std::make_shared<DefaultRGBConverter>()) !=
              *NewRGBSpace(std::make_shared<DefaultRGBConverter>()));
  EXPECT_TRUE(*NewRGBSpace(nullptr) == *NewRGBSpace(nullptr));
  EXPECT_TRUE(*GetDefaultCIELabSpace() != *NewCIEXYZSpace());
  auto spot = std::make_shared<TintConverter>();
  // The name of a spot space takes no part in the comparison: different names with one converter
  // are equal, while one name with two converters is not.
  EXPECT_TRUE(*NewSpotColorSpace("Pantone 286", spot) == *NewSpotColorSpace("Gold", spot));
  EXPECT_TRUE(*NewSpotColorSpace("Gold", spot) != *NewSpotColorSpace("Gold", std::make_shared<TintConverter>()));
  EXPECT_TRUE(*NewCIEXYZSpace() == *NewCIEXYZSpace());
}

TEST(ColorSpaces, DefaultSpaceOfEachKind) {
  struct Case {
    ColorSpaces asked, given;
  } cases[] = {
      {ColorSpaces::RGB, ColorSpaces::RGB},       {ColorSpaces::CMYK, ColorSpaces::CMYK},
      {ColorSpaces::Gray, ColorSpaces::Gray},     {ColorSpaces::CIELab, ColorSpaces::CIELab},
      {ColorSpaces::CIEXYZ, ColorSpaces::CIELab},
  };
  for (const Case& c : cases) {
    auto space = GetDefaultColorSpace(c.asked);
    ASSERT_TRUE(space) << int(c.asked);
    EXPECT_EQ(space->GetColorSpace(), c.given);
    // Asking for CIEXYZ gives the CIELab space. Comparing converters shows that the default one is
    // attached and not a fresh copy.
    EXPECT_EQ(space->GetCIEXYZConverter(), GetDefaultColorSpace(c.given)->GetCIEXYZConverter());
  }
  // Kinds without a default space give a null pointer and no exception, so callers have to check
  // the result.
  for (ColorSpaces none : {ColorSpaces::none, ColorSpaces::AlphaOnly, ColorSpaces::Spot, ColorSpaces(9)})
    EXPECT_FALSE(GetDefaultColorSpace(none)) << int(none);
}

TEST(ColorSpaces, ChannelNames) {
  EXPECT_EQ(Names(*GetDefaultRGBSpace(), 2), "3:Red,Green,Blue,Blue");
  EXPECT_EQ(Names(*GetDefaultCMYKSpace(), 1), "4:Cyan,Magneta,Yellow,Black,Black");
  EXPECT_EQ(Names(*GetDefaultGraySpace(), 1), "1:Gray,Gray");
  EXPECT_EQ(Names(*GetDefaultCIELabSpace(), 1), "3:L,a,b,b");
  EXPECT_EQ(Names(*NewCIEXYZSpace(), 1), "3:Luminosity,a,b,b");
  UTF8String name("Gold");
  name.SetTag(42);
  auto spot = NewSpotColorSpace(name, nullptr);
  EXPECT_EQ(Names(*spot, 3), "1:Gold,Gold");
  EXPECT_EQ(spot->GetNameIterator()->Name(), name);  // tag word too
  EXPECT_EQ(GetDefaultRGBSpace()->GetNameIterator()->Name().Tag(), 0u);

  const std::vector<UTF8String> list = {"One", "Two", "Three", "Four"};
  auto rgb = GetDefaultRGBSpace();
  CustomColorSpaceNameIterator custom(rgb.get(), &list);
  // The count comes from the three channels of the space, not from the list, so "Four" is never
  // reached and stepping stops at "Three".
  EXPECT_EQ(custom.Count(), 3u);
  for (int i = 0; i < 5; ++i) custom.Next();
  EXPECT_EQ(custom.Name(), UTF8String("Three"));
}

TEST(ColorSpaces, ErrorTexts) {
  EXPECT_STREQ(IColorSpace::Error(2).what(), "ColorSpace: Conversion to or from an unimplemented color space.");
  EXPECT_STREQ(IColorSpace::Error(3).what(), "ColorSpace: unknown error");
}

TEST(ColorSpaces, SpotSpaceConvertsThroughItsConverter) {
  auto converter = std::make_shared<TintConverter>();
  auto space = NewSpotColorSpace("Gold", converter);
  auto colour = space->New(ColorSpot(36000, 9));
  EXPECT_EQ(colour->QueryNativeSpace(), ColorSpaces::Spot);
  // The converter copies the tint code to Y, so 36000 arrives unchanged. In the other direction
  // the Y code 35000 becomes the tint.
  EXPECT_EQ(colour->GetCIEXYZ().Y, 36000);
  auto spot = space->ConvertColor(*NewCIEXYZ(1, 35000, 3, 4));
  EXPECT_EQ(spot->ChannelArray()[0], 35000);
  EXPECT_EQ(spot->GetTransparency(), 4);
  EXPECT_EQ(MessageOf([] { NewSpotColorSpace("x", nullptr)->ConvertColor(*NewGray(1, 1)); }),
            "ColorSpace: The converter is null.");
}

}  // namespace
