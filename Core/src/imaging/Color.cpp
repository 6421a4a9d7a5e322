/*
 * Creates colour objects and converts them between spaces. Factories given channel values mostly
 * pack them into a record and hand it to the record overload, which chooses the default space or
 * builds one on the supplied converter. NewColor selects a factory by the record's run-time kind.
 * ConvertColor selects by the target space's kind, has the colour report itself through that
 * space's converter and wraps the result in a new colour.
 */
#include "Color.h"

// Builds a space per call instead of returning fSpace, so compare the results by value, not by
// pointer.
ColorSpacePtr CIELabClass::GetColorSpace() const { return NewCIELabSpace(fConverter); }

ColorPtr NewRGB(uint16_t red, uint16_t green, uint16_t blue, uint16_t transparency) {
  return NewRGB(ColorRGB(red, green, blue, transparency));
}
ColorPtr NewRGB(uint16_t red, uint16_t green, uint16_t blue, uint16_t transparency,
                std::shared_ptr<const CIEXYZToRGB> converter) {
  return NewRGB(ColorRGB(red, green, blue, transparency), std::move(converter));
}
ColorPtr NewRGB(const ColorRGB& record) { return std::make_shared<RGBClass>(GetDefaultRGBSpace(), record); }
// The converter goes into the space alone; the RGBClass constructor used here fetches it back from
// there. The CMYK, gray and CIELab versions work the same way.
ColorPtr NewRGB(const ColorRGB& record, std::shared_ptr<const CIEXYZToRGB> converter) {
  return std::make_shared<RGBClass>(NewRGBSpace(std::move(converter)), record);
}

ColorPtr NewCMYK(uint16_t cyan, uint16_t magenta, uint16_t yellow, uint16_t black, uint16_t transparency) {
  return NewCMYK(ColorCMYK(cyan, magenta, yellow, black, transparency));
}
ColorPtr NewCMYK(uint16_t cyan, uint16_t magenta, uint16_t yellow, uint16_t black, uint16_t transparency,
                 std::shared_ptr<const CIEXYZToCMYK> converter) {
  return NewCMYK(ColorCMYK(cyan, magenta, yellow, black, transparency), std::move(converter));
}
ColorPtr NewCMYK(const ColorCMYK& record) { return std::make_shared<CMYKClass>(GetDefaultCMYKSpace(), record); }
ColorPtr NewCMYK(const ColorCMYK& record, std::shared_ptr<const CIEXYZToCMYK> converter) {
  return std::make_shared<CMYKClass>(NewCMYKSpace(std::move(converter)), record);
}

ColorPtr NewGray(uint16_t gray, uint16_t transparency) { return NewGray(ColorGray(gray, transparency)); }
ColorPtr NewGray(uint16_t gray, uint16_t transparency, std::shared_ptr<const CIEXYZToGray> converter) {
  return NewGray(ColorGray(gray, transparency), std::move(converter));
}
ColorPtr NewGray(const ColorGray& record) { return std::make_shared<GrayClass>(GetDefaultGraySpace(), record); }
ColorPtr NewGray(const ColorGray& record, std::shared_ptr<const CIEXYZToGray> converter) {
  return std::make_shared<GrayClass>(NewGraySpace(std::move(converter)), record);
}

ColorPtr NewCIELab(uint16_t L, uint16_t a, uint16_t b, uint16_t transparency) {
  return NewCIELab(ColorCIELab(L, a, b, transparency));
}
ColorPtr NewCIELab(uint16_t L, uint16_t a, uint16_t b, uint16_t transparency,
                   std::shared_ptr<const CIEXYZToCIELab> converter) {
  return NewCIELab(ColorCIELab(L, a, b, transparency), std::move(converter));
}
ColorPtr NewCIELab(const ColorCIELab& record) {
  return std::make_shared<CIELabClass>(GetDefaultCIELabSpace(), record);
}
ColorPtr NewCIELab(const ColorCIELab& record, std::shared_ptr<const CIEXYZToCIELab> converter) {
  return std::make_shared<CIELabClass>(NewCIELabSpace(std::move(converter)), record);
}

ColorPtr NewCIEXYZ(uint16_t X, uint16_t Y, uint16_t Z, uint16_t transparency) {
  return NewCIEXYZ(ColorCIEXYZ(X, Y, Z, transparency));
}
// CIEXYZ is the space the other kinds convert through, so this colour takes no converter.
ColorPtr NewCIEXYZ(const ColorCIEXYZ& record) { return std::make_shared<CIEXYZClass>(record); }

// If the space has no spot converter, the colour is still created, but its GetCIEXYZ throws
// nullConverter.
ColorPtr NewSpotColor(ColorSpacePtr space, const ColorSpot& record) {
  return std::make_shared<SpotColorClass>(std::move(space), record);
}
// Uses the three-argument constructor, which stores the given converter without asking the space
// for its own.
ColorPtr NewSpotColor(ColorSpacePtr space, uint16_t tint, uint16_t transparency,
                      std::shared_ptr<const CIEXYZToSpot> converter) {
  return std::make_shared<SpotColorClass>(std::move(space), ColorSpot(tint, transparency), std::move(converter));
}
ColorPtr NewSpotColor(const ColorSpot& record, std::shared_ptr<const CIEXYZToSpot> converter) {
  return NewSpotColor(NewSpotColorSpace(UTF8String(), converter), record);
}

// Such a colour belongs to no space: its GetColorSpace returns null.
ColorPtr NewAlphaOnly(uint16_t transparency) {
  return std::make_shared<AlphaOnlyClass>(ColorAlphaOnly(transparency));
}

ColorPtr NewColor(ColorBase& record, std::shared_ptr<const CIEXYZConverter> converter) {
  switch (record.Kind()) {
    case ColorSpaces::AlphaOnly:
      return NewAlphaOnly(static_cast<const ColorAlphaOnly&>(record).transparency);
    case ColorSpaces::RGB:
      // A converter of another kind becomes null in the cast and is passed on as null; the default
      // space is not used in its place. The same holds for the other kinds that take a converter.
      return NewRGB(static_cast<const ColorRGB&>(record), std::dynamic_pointer_cast<const CIEXYZToRGB>(converter));
    case ColorSpaces::CMYK:
      return NewCMYK(static_cast<const ColorCMYK&>(record), std::dynamic_pointer_cast<const CIEXYZToCMYK>(converter));
    case ColorSpaces::Gray:
      return NewGray(static_cast<const ColorGray&>(record), std::dynamic_pointer_cast<const CIEXYZToGray>(converter));
    case ColorSpaces::CIELab:
      return NewCIELab(static_cast<const ColorCIELab&>(record),
                       std::dynamic_pointer_cast<const CIEXYZToCIELab>(converter));
    case ColorSpaces::CIEXYZ:
      return NewCIEXYZ(static_cast<const ColorCIEXYZ&>(record));
    case ColorSpaces::Spot: {
      auto spot = std::dynamic_pointer_cast<const CIEXYZToSpot>(converter);
      const ColorSpot& r = static_cast<const ColorSpot&>(record);
      // The record is split into tint and transparency because the overload that also stores a
      // converter takes channel values.
      return NewSpotColor(NewSpotColorSpace(UTF8String(), spot), r.tint, r.transparency, spot);
    }
    default:
      throw ColorBaseError(ColorBaseError::unknownColorBase);
  }
}

namespace {

// The space's converter as the converter class of its kind; Error when it has none.
template <class Converter>
std::shared_ptr<const Converter> ConverterOf(const IColorSpace& space) {
  // A missing converter and one of the wrong kind both end as null here, so both throw, whereas
  // NewColor lets the null through.
  auto converter = std::dynamic_pointer_cast<const Converter>(space.GetCIEXYZConverter());
  if (!converter) throw IColorSpace::Error(IColorSpace::Error::nullConverter);
  return converter;
}

// The colour reported in the space's kind, in a new space on the space's converter.
template <class Converter>
ColorPtr ConvertInto(const IColor& color, const IColorSpace& space) {
  // Fetched once, so the channel values and the new colour's space rest on the same converter.
  auto converter = ConverterOf<Converter>(space);
  return ConverterTraits<Converter>::Make(ConverterTraits<Converter>::Report(color, *converter), converter);
}

}  // namespace

// Spaces that need a converter throw when theirs is missing. A source colour without a converter
// can throw too, when its CIEXYZ value is needed.
ColorPtr ConvertColor(const IColor& color, const IColorSpace& space) {
  switch (space.GetColorSpace().Value()) {
    case ColorSpaces::none:
      return nullptr;
    case ColorSpaces::AlphaOnly:
      // The colour channels are dropped here, and converting back cannot recover them.
      return NewAlphaOnly(color.GetTransparency());
    case ColorSpaces::RGB:
      return ConvertInto<CIEXYZToRGB>(color, space);
    case ColorSpaces::CMYK:
      return ConvertInto<CIEXYZToCMYK>(color, space);
    case ColorSpaces::Gray:
      return ConvertInto<CIEXYZToGray>(color, space);
    case ColorSpaces::CIELab:
      return ConvertInto<CIEXYZToCIELab>(color, space);
    case ColorSpaces::CIEXYZ:
      return NewCIEXYZ(color.GetCIEXYZ());
    case ColorSpaces::Spot: {
      // Handled apart from ConvertInto so that the target's name is carried into the new space.
      auto converter = ConverterOf<CIEXYZToSpot>(space);
      auto names = space.GetNameIterator();
      // Puts the iterator on the first name before it is read; further names are not carried over.
      names->First();
      ColorSpacePtr target = NewSpotColorSpace(names->Name(), converter);
      return std::make_shared<SpotColorClass>(target, color.GetSpot(*converter), converter);
    }
    default:
      // An unrecognised kind keeps just the transparency, whereas NewColor throws for an unknown
      // record.
      return NewAlphaOnly(color.GetTransparency());
  }
}

// Works on a clone, so the argument is unchanged. Transparency is scaled with the other channels:
// t = 0.5 turns 65535 into 32767, the fraction being cut off.
ColorPtr operator*(const IColor& color, UnitInterval t) {
  ColorPtr result = color.Clone();
  *result *= t;
  return result;
}
