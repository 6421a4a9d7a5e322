#pragma once
// Colour records: a 32-bit colour-space tag followed by unsigned 16-bit
// channels, the transparency (an opacity, 65535 opaque) always last.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "EnumClass.h"

enum class ColorSpaces : uint32_t {
  none = 0,
  AlphaOnly = 1,
  RGB = 2,
  CMYK = 3,
  Gray = 4,
  CIELab = 5,
  CIEXYZ = 6,
  Spot = 7,
  AlphaOnlyAlias = 8,  // accepted by NewColorBase only, which makes an alpha-only record
};

typedef EnumClass<ColorSpaces, ColorSpaces::none> ColorSpaceKind;

class ColorBaseError : public std::exception {
 public:
  enum Code : uint32_t { unknownColorBase = 0 };
  explicit ColorBaseError(uint32_t code) noexcept : fCode(code) {}
  const char* what() const noexcept override;
  uint32_t Code() const noexcept { return fCode; }

 private:
  uint32_t fCode;
};

struct ColorBase {
  uint32_t tag;

  explicit ColorBase(ColorSpaces kind) : tag(uint32_t(kind)) {}
  ColorSpaces Kind() const { return ColorSpaces(tag); }
};

struct ColorAlphaOnly : ColorBase {
  static constexpr ColorSpaces kKind = ColorSpaces::AlphaOnly;
  static constexpr unsigned kColorChannels = 0;  // transparency not counted
  uint16_t transparency;
  explicit ColorAlphaOnly(uint16_t t = 0) : ColorBase(ColorSpaces::AlphaOnly), transparency(t) {}
};

struct ColorRGB : ColorBase {
  static constexpr ColorSpaces kKind = ColorSpaces::RGB;
  static constexpr unsigned kColorChannels = 3;  // transparency not counted
  uint16_t red, green, blue, transparency;
  ColorRGB(uint16_t r = 0, uint16_t g = 0, uint16_t b = 0, uint16_t t = 0)
      : ColorBase(ColorSpaces::RGB), red(r), green(g), blue(b), transparency(t) {}
};

struct ColorCMYK : ColorBase {
  static constexpr ColorSpaces kKind = ColorSpaces::CMYK;
  static constexpr unsigned kColorChannels = 4;  // transparency not counted
  uint16_t cyan, magenta, yellow, black, transparency;
  ColorCMYK(uint16_t c = 0, uint16_t m = 0, uint16_t y = 0, uint16_t k = 0, uint16_t t = 0)
      : ColorBase(ColorSpaces::CMYK), cyan(c), magenta(m), yellow(y), black(k), transparency(t) {}
};

struct ColorGray : ColorBase {
  static constexpr ColorSpaces kKind = ColorSpaces::Gray;
  static constexpr unsigned kColorChannels = 1;  // transparency not counted
  uint16_t gray, transparency;
  ColorGray(uint16_t g = 0, uint16_t t = 0) : ColorBase(ColorSpaces::Gray), gray(g), transparency(t) {}
};

struct ColorCIELab : ColorBase {
  static constexpr ColorSpaces kKind = ColorSpaces::CIELab;
  static constexpr unsigned kColorChannels = 3;  // transparency not counted
  uint16_t L, a, b, transparency;
  ColorCIELab(uint16_t l = 0, uint16_t ia = 0, uint16_t ib = 0, uint16_t t = 0)
      : ColorBase(ColorSpaces::CIELab), L(l), a(ia), b(ib), transparency(t) {}
};

struct ColorCIEXYZ : ColorBase {
  static constexpr ColorSpaces kKind = ColorSpaces::CIEXYZ;
  static constexpr unsigned kColorChannels = 3;  // transparency not counted
  uint16_t X, Y, Z, transparency;
  ColorCIEXYZ(uint16_t x = 0, uint16_t y = 0, uint16_t z = 0, uint16_t t = 0)
      : ColorBase(ColorSpaces::CIEXYZ), X(x), Y(y), Z(z), transparency(t) {}
};

struct ColorSpot : ColorBase {
  static constexpr ColorSpaces kKind = ColorSpaces::Spot;
  static constexpr unsigned kColorChannels = 1;  // transparency not counted
  uint16_t tint, transparency;
  ColorSpot(uint16_t i = 0, uint16_t t = 0) : ColorBase(ColorSpaces::Spot), tint(i), transparency(t) {}
};

// The channels of a record, transparency included, as an array starting 4 bytes in.
inline uint16_t* ChannelArray(ColorBase& c) {
  return reinterpret_cast<uint16_t*>(reinterpret_cast<unsigned char*>(&c) + sizeof(ColorBase));
}
inline const uint16_t* ChannelArray(const ColorBase& c) {
  return reinterpret_cast<const uint16_t*>(reinterpret_cast<const unsigned char*>(&c) + sizeof(ColorBase));
}

// Colour channels (transparency not counted) of a record tag; 0 for alpha-only and unknown tags.
unsigned ColorChannelCount(uint32_t tag);
// Bytes of the record of a tag (8, 12 or 16); 0 for tags without a record.
std::size_t ColorBaseSize(uint32_t tag);

struct ColorBaseDeleter {
  void operator()(ColorBase* c) const;
};
typedef std::unique_ptr<ColorBase, ColorBaseDeleter> ColorBasePtr;

// A new record of the kind with its tag set and its channels zeroed; 8 gives an
// alpha-only record. Throws ColorBaseError for 0 and values above 8.
ColorBasePtr NewColorBase(const ColorSpaceKind& kind);
