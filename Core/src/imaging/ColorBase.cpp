#include "ColorBase.h"

#include <new>

static_assert(sizeof(ColorAlphaOnly) == 8 && sizeof(ColorGray) == 8 && sizeof(ColorSpot) == 8);
static_assert(sizeof(ColorRGB) == 12 && sizeof(ColorCIELab) == 12 && sizeof(ColorCIEXYZ) == 12);
static_assert(sizeof(ColorCMYK) == 16);

const char* ColorBaseError::what() const noexcept {
  if (fCode == unknownColorBase) return "ColorBaseError: Trying to construct an unknown or no ColorBase.";
  return "ColorBaseError: unknown error";
}

unsigned ColorChannelCount(uint32_t tag) {
  switch (ColorSpaces(tag)) {
    case ColorSpaces::RGB:
    case ColorSpaces::CIELab:
    case ColorSpaces::CIEXYZ:
      return 3;
    case ColorSpaces::CMYK:
      return 4;
    case ColorSpaces::Gray:
    case ColorSpaces::Spot:
      return 1;
    default:
      return 0;
  }
}

std::size_t ColorBaseSize(uint32_t tag) {
  switch (ColorSpaces(tag)) {
    case ColorSpaces::AlphaOnly:
    case ColorSpaces::AlphaOnlyAlias:
      return sizeof(ColorAlphaOnly);
    case ColorSpaces::RGB:
      return sizeof(ColorRGB);
    case ColorSpaces::CMYK:
      return sizeof(ColorCMYK);
    case ColorSpaces::Gray:
      return sizeof(ColorGray);
    case ColorSpaces::CIELab:
      return sizeof(ColorCIELab);
    case ColorSpaces::CIEXYZ:
      return sizeof(ColorCIEXYZ);
    case ColorSpaces::Spot:
      return sizeof(ColorSpot);
    default:
      return 0;
  }
}

void ColorBaseDeleter::operator()(ColorBase* c) const { ::operator delete(c); }

namespace {

template <class R>
ColorBasePtr Make() {
  void* memory = ::operator new(sizeof(R));
  return ColorBasePtr(new (memory) R());
}

}  // namespace

ColorBasePtr NewColorBase(const ColorSpaceKind& kind) {
  switch (kind.Value()) {
    case ColorSpaces::AlphaOnly:
    case ColorSpaces::AlphaOnlyAlias:
      return Make<ColorAlphaOnly>();
    case ColorSpaces::RGB:
      return Make<ColorRGB>();
    case ColorSpaces::CMYK:
      return Make<ColorCMYK>();
    case ColorSpaces::Gray:
      return Make<ColorGray>();
    case ColorSpaces::CIELab:
      return Make<ColorCIELab>();
    case ColorSpaces::CIEXYZ:
      return Make<ColorCIEXYZ>();
    case ColorSpaces::Spot:
      return Make<ColorSpot>();
    default:
      throw ColorBaseError(ColorBaseError::unknownColorBase);
  }
}
