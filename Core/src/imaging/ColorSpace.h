#pragma once
// Colour spaces and their CIEXYZ converters. Every conversion between spaces
// goes through CIEXYZ: a record is turned into CIEXYZ by its own space's
// converter and out of it by the target's.
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "ColorBase.h"
#include "Coordinates.h"
#include "IteratorBase.h"
#include "UTFString.h"

class IColor;

// A 3x3 matrix stored row by row.
struct Matrix9 {
  double m[9];

  Matrix9& operator*=(double k);
};
Matrix9 operator~(const Matrix9& a);                   // adjugate over determinant; no singularity test
Vector3 operator*(const Matrix9& a, const Vector3& v);  // column vector
Vector3 operator*(const Vector3& v, const Matrix9& a);  // row vector

// CIEXYZ channel codes: v stands for v * 2048 / 65535 - 1024, on the scale where
// the reference white has Y = 100.
uint16_t EncodeCIEXYZ(double value);
double DecodeCIEXYZ(uint16_t code);

// Converters compare by identity.
class CIEXYZConverter {
 public:
  virtual bool operator==(const CIEXYZConverter& other) const { return this == &other; }
  virtual bool operator!=(const CIEXYZConverter& other) const { return !(*this == other); }
  virtual ColorSpaceKind ColorSpace() const = 0;
  virtual ~CIEXYZConverter() = default;
};

class CIEXYZToRGB : public CIEXYZConverter {
 public:
  ColorSpaceKind ColorSpace() const override { return ColorSpaces::RGB; }
  virtual ColorRGB ToRGB(const ColorCIEXYZ& xyz) const = 0;
  virtual ColorCIEXYZ FromRGB(const ColorRGB& rgb) const = 0;
};

class CIEXYZToCMYK : public CIEXYZConverter {
 public:
  ColorSpaceKind ColorSpace() const override { return ColorSpaces::CMYK; }
  virtual ColorCMYK ToCMYK(const ColorCIEXYZ& xyz) const = 0;
  virtual ColorCIEXYZ FromCMYK(const ColorCMYK& cmyk) const = 0;
};

class CIEXYZToGray : public CIEXYZConverter {
 public:
  ColorSpaceKind ColorSpace() const override { return ColorSpaces::Gray; }
  virtual ColorGray ToGray(const ColorCIEXYZ& xyz) const = 0;
  virtual ColorCIEXYZ FromGray(const ColorGray& gray) const = 0;
};

class CIEXYZToCIELab : public CIEXYZConverter {
 public:
  ColorSpaceKind ColorSpace() const override { return ColorSpaces::CIELab; }
  virtual ColorCIELab ToCIELab(const ColorCIEXYZ& xyz) const = 0;
  virtual ColorCIEXYZ FromCIELab(const ColorCIELab& lab) const = 0;
};

// Whoever makes spot colours supplies the converter (there is no built-in one).
class CIEXYZToSpot : public CIEXYZConverter {
 public:
  ColorSpaceKind ColorSpace() const override { return ColorSpaces::Spot; }
  virtual ColorSpot ToSpot(const ColorCIEXYZ& xyz) const = 0;
  virtual ColorCIEXYZ FromSpot(const ColorSpot& spot) const = 0;
};

// The converter of the CIEXYZ space: converts nothing.
class NullConverter : public CIEXYZConverter {
 public:
  ColorSpaceKind ColorSpace() const override { return ColorSpaces::none; }
  // The one shared instance, made on first use.
  static const std::shared_ptr<const NullConverter>& nullCIEXYZ();
};

// The converter class of each kind with its record, its two conversions, the
// colour's report in the kind and the factory on a converter, for generic code.
template <class Converter>
struct ConverterTraits;
template <>
struct ConverterTraits<CIEXYZToRGB> {
  typedef ColorRGB Record;
  static Record To(const CIEXYZToRGB& c, const ColorCIEXYZ& xyz) { return c.ToRGB(xyz); }
  static ColorCIEXYZ From(const CIEXYZToRGB& c, const Record& r) { return c.FromRGB(r); }
  static Record Report(const IColor& color, const CIEXYZToRGB& c);  // GetRGB
  static std::shared_ptr<IColor> Make(const Record& r, std::shared_ptr<const CIEXYZToRGB> c);  // NewRGB
};
template <>
struct ConverterTraits<CIEXYZToCMYK> {
  typedef ColorCMYK Record;
  static Record To(const CIEXYZToCMYK& c, const ColorCIEXYZ& xyz) { return c.ToCMYK(xyz); }
  static ColorCIEXYZ From(const CIEXYZToCMYK& c, const Record& r) { return c.FromCMYK(r); }
  static Record Report(const IColor& color, const CIEXYZToCMYK& c);  // GetCMYK
  static std::shared_ptr<IColor> Make(const Record& r, std::shared_ptr<const CIEXYZToCMYK> c);  // NewCMYK
};
template <>
struct ConverterTraits<CIEXYZToGray> {
  typedef ColorGray Record;
  static Record To(const CIEXYZToGray& c, const ColorCIEXYZ& xyz) { return c.ToGray(xyz); }
  static ColorCIEXYZ From(const CIEXYZToGray& c, const Record& r) { return c.FromGray(r); }
  static Record Report(const IColor& color, const CIEXYZToGray& c);  // GetGray
  static std::shared_ptr<IColor> Make(const Record& r, std::shared_ptr<const CIEXYZToGray> c);  // NewGray
};
template <>
struct ConverterTraits<CIEXYZToCIELab> {
  typedef ColorCIELab Record;
  static Record To(const CIEXYZToCIELab& c, const ColorCIEXYZ& xyz) { return c.ToCIELab(xyz); }
  static ColorCIEXYZ From(const CIEXYZToCIELab& c, const Record& r) { return c.FromCIELab(r); }
  static Record Report(const IColor& color, const CIEXYZToCIELab& c);  // GetCIELab
  static std::shared_ptr<IColor> Make(const Record& r, std::shared_ptr<const CIEXYZToCIELab> c);  // NewCIELab
};
template <>
struct ConverterTraits<CIEXYZToSpot> {
  typedef ColorSpot Record;
  static Record To(const CIEXYZToSpot& c, const ColorCIEXYZ& xyz) { return c.ToSpot(xyz); }
  static ColorCIEXYZ From(const CIEXYZToSpot& c, const Record& r) { return c.FromSpot(r); }
  static Record Report(const IColor& color, const CIEXYZToSpot& c);  // GetSpot
  static std::shared_ptr<IColor> Make(const Record& r, std::shared_ptr<const CIEXYZToSpot> c);  // NewSpotColor
};

// Linear RGB on the CIE 1931 primaries with the equal-energy white, no transfer curve.
class DefaultRGBConverter : public CIEXYZToRGB {
 public:
  DefaultRGBConverter();  // the built-in matrices
  DefaultRGBConverter(const Matrix9& rgbToXYZ, const Matrix9& xyzToRGB) : fP(rgbToXYZ), fQ(xyzToRGB) {}

  ColorRGB ToRGB(const ColorCIEXYZ& xyz) const override;
  ColorCIEXYZ FromRGB(const ColorRGB& rgb) const override;

  const Matrix9& RGBToXYZ() const { return fP; }
  const Matrix9& XYZToRGB() const { return fQ; }

 private:
  Matrix9 fP;
  Matrix9 fQ;
};

// A naive CMYK over the 16-bit RGB of its RGB converter.
class DefaultCMYKConverter : public CIEXYZToCMYK {
 public:
  DefaultCMYKConverter() = default;
  explicit DefaultCMYKConverter(const DefaultRGBConverter& rgb) : fRGB(rgb) {}

  ColorCMYK ToCMYK(const ColorCIEXYZ& xyz) const override;
  ColorCIEXYZ FromCMYK(const ColorCMYK& cmyk) const override;

 private:
  DefaultRGBConverter fRGB;
};

// Gray as the luminance Y.
class DefaultGrayConverter : public CIEXYZToGray {
 public:
  ColorGray ToGray(const ColorCIEXYZ& xyz) const override;
  ColorCIEXYZ FromGray(const ColorGray& gray) const override;
};

// CIE 1976 L*a*b* relative to the equal-energy white scaled to 100.
class DefaultCIELabConverter : public CIEXYZToCIELab {
 public:
  DefaultCIELabConverter();

  ColorCIELab ToCIELab(const ColorCIEXYZ& xyz) const override;
  ColorCIEXYZ FromCIELab(const ColorCIELab& lab) const override;

 private:
  double fXn, fYn, fZn;
  double fRecipXn, fRecipYn, fRecipZn;
};

// The four built-in converters, made once on first use and shared for the process.
struct DefaultSpaces {
  std::shared_ptr<const DefaultRGBConverter> rgb;
  std::shared_ptr<const DefaultCMYKConverter> cmyk;
  std::shared_ptr<const DefaultGrayConverter> gray;
  std::shared_ptr<const DefaultCIELabConverter> cieLab;

  static const DefaultSpaces& Get();
};

class IChannelNameIterator : public IteratorBase {
 public:
  virtual UTF8String Name() const = 0;
};

class IColorSpace {
 public:
  class Error : public std::exception {
   public:
    enum Code : uint32_t { incompatibleColor = 0, nullConverter = 1, unimplementedSpace = 2 };
    explicit Error(uint32_t code) noexcept : fCode(code) {}
    const char* what() const noexcept override;
    uint32_t Code() const noexcept { return fCode; }

   private:
    uint32_t fCode;
  };

  virtual std::shared_ptr<IColor> New(const ColorBase& record) const = 0;
  virtual ColorSpaceKind GetColorSpace() const = 0;
  virtual uint8_t GetChannelCount() const = 0;
  virtual std::shared_ptr<IChannelNameIterator> GetNameIterator() const = 0;
  virtual std::shared_ptr<const CIEXYZConverter> GetCIEXYZConverter() const = 0;
  // The colour converted into this space.
  virtual std::shared_ptr<IColor> ConvertColor(const IColor& color) const = 0;
  // A record of this space to CIEXYZ; Error incompatibleColor for a record of another kind.
  virtual ColorCIEXYZ ConvertColor(const ColorBase& record) const = 0;
  // CIEXYZ into a record of this space; Error incompatibleColor (out untouched) for another kind.
  virtual void ConvertColor(const ColorCIEXYZ& xyz, ColorBase& out) const = 0;

  // Same kind, channel count and converter object; a spot space's name takes no part.
  bool operator==(const IColorSpace& other) const;
  bool operator!=(const IColorSpace& other) const { return !(*this == other); }

  virtual ~IColorSpace() = default;
};

typedef std::shared_ptr<const IColorSpace> ColorSpacePtr;

// The spaces defined by a converter of their kind, which may be null (then
// nothing in the space converts: Error nullConverter).
template <class Converter>
class ConverterColorSpace : public IColorSpace {
 public:
  typedef typename ConverterTraits<Converter>::Record Record;

  explicit ConverterColorSpace(std::shared_ptr<const Converter> converter) : fConverter(std::move(converter)) {}

  ColorSpaceKind GetColorSpace() const override { return Record::kKind; }
  uint8_t GetChannelCount() const override { return Record::kColorChannels; }
  std::shared_ptr<const CIEXYZConverter> GetCIEXYZConverter() const override { return fConverter; }
  // A colour in a new space of this kind on the same converter (for spot spaces with an empty name).
  std::shared_ptr<IColor> New(const ColorBase& record) const override;
  std::shared_ptr<IColor> ConvertColor(const IColor& color) const override;
  ColorCIEXYZ ConvertColor(const ColorBase& record) const override;
  void ConvertColor(const ColorCIEXYZ& xyz, ColorBase& out) const override;

 protected:
  const Converter& Checked() const;

  std::shared_ptr<const Converter> fConverter;
};

// Name iterators over a fixed table; a position beyond the last answers the last name.
class TableNameIterator : public IChannelNameIterator {
 public:
  void First() override { fPosition = 0; }
  void Next() override { ++fPosition; }
  bool IsDone() const override { return fPosition == fCount; }
  uint64_t Count() const override { return fCount; }
  UTF8String Name() const override;

 protected:
  TableNameIterator(const char* const* names, uint64_t count) : fNames(names), fCount(count) {}

 private:
  const char* const* fNames;
  uint64_t fCount;
  uint64_t fPosition = 0;
};

class RGBNameIterator : public TableNameIterator {
 public:
  RGBNameIterator();
};
class CMYKNameIterator : public TableNameIterator {
 public:
  CMYKNameIterator();
};
class GrayNameIterator : public TableNameIterator {
 public:
  GrayNameIterator();
};
class CIELabNameIterator : public TableNameIterator {
 public:
  CIELabNameIterator();
};
class CIEXYZNameIterator : public TableNameIterator {
 public:
  CIEXYZNameIterator();
};

template <class Converter, class NameIterator>
class KindColorSpace final : public ConverterColorSpace<Converter> {
 public:
  using ConverterColorSpace<Converter>::ConverterColorSpace;
  std::shared_ptr<IChannelNameIterator> GetNameIterator() const override {
    return std::make_shared<NameIterator>();
  }
};

typedef KindColorSpace<CIEXYZToRGB, RGBNameIterator> RGBColorSpace;
typedef KindColorSpace<CIEXYZToCMYK, CMYKNameIterator> CMYKColorSpace;
typedef KindColorSpace<CIEXYZToGray, GrayNameIterator> GrayColorSpace;
typedef KindColorSpace<CIEXYZToCIELab, CIELabNameIterator> CIELabColorSpace;

class SpotColorSpace;

class SpotNameIterator : public IChannelNameIterator {
 public:
  explicit SpotNameIterator(const SpotColorSpace* space) : fSpace(space) {}
  void First() override { fPosition = 0; }
  void Next() override { ++fPosition; }
  bool IsDone() const override { return fPosition == 1; }
  uint64_t Count() const override { return 1; }
  UTF8String Name() const override;  // the space's name, tag word included

 private:
  uint64_t fPosition = 0;
  const SpotColorSpace* fSpace;
};

class SpotColorSpace : public ConverterColorSpace<CIEXYZToSpot> {
 public:
  SpotColorSpace(const UTF8String& name, std::shared_ptr<const CIEXYZToSpot> converter)
      : ConverterColorSpace(std::move(converter)), fName(name) {}
  std::shared_ptr<IChannelNameIterator> GetNameIterator() const override {
    return std::make_shared<SpotNameIterator>(this);
  }
  const UTF8String& Name() const { return fName; }

 private:
  UTF8String fName;
};

class CIEXYZColorSpace : public IColorSpace {
 public:
  std::shared_ptr<IColor> New(const ColorBase& record) const override;
  ColorSpaceKind GetColorSpace() const override { return ColorSpaces::CIEXYZ; }
  uint8_t GetChannelCount() const override { return 3; }
  std::shared_ptr<IChannelNameIterator> GetNameIterator() const override {
    return std::make_shared<CIEXYZNameIterator>();
  }
  std::shared_ptr<const CIEXYZConverter> GetCIEXYZConverter() const override {
    return NullConverter::nullCIEXYZ();
  }
  std::shared_ptr<IColor> ConvertColor(const IColor& color) const override;
  ColorCIEXYZ ConvertColor(const ColorBase& record) const override;
  void ConvertColor(const ColorCIEXYZ& xyz, ColorBase& out) const override;
};

// Names kept in a list by a space; the count is the space's channel count.
class CustomColorSpaceNameIterator : public IChannelNameIterator {
 public:
  CustomColorSpaceNameIterator(const IColorSpace* space, const std::vector<UTF8String>* names)
      : fSpace(space), fNames(names) {}
  void First() override { fPosition = 0; }
  void Next() override { ++fPosition; }
  bool IsDone() const override { return fPosition == Count(); }
  uint64_t Count() const override { return fSpace->GetChannelCount(); }
  UTF8String Name() const override;

 private:
  uint64_t fPosition = 0;
  const IColorSpace* fSpace;
  const std::vector<UTF8String>* fNames;
};

std::shared_ptr<const CIEXYZToRGB> GetDefaultRGBConverter();
std::shared_ptr<const CIEXYZToCMYK> GetDefaultCMYKConverter();
std::shared_ptr<const CIEXYZToGray> GetDefaultGrayConverter();
std::shared_ptr<const CIEXYZToCIELab> GetDefaultCIELabConverter();

// A new space object on the built-in converter on every call; all are equal under ==.
ColorSpacePtr GetDefaultRGBSpace();
ColorSpacePtr GetDefaultCMYKSpace();
ColorSpacePtr GetDefaultGraySpace();
ColorSpacePtr GetDefaultCIELabSpace();
// RGB, CMYK, Gray and CIELab spaces by kind; CIEXYZ gives CIELab; anything else null.
ColorSpacePtr GetDefaultColorSpace(const ColorSpaceKind& kind);

ColorSpacePtr NewRGBSpace(std::shared_ptr<const CIEXYZToRGB> converter);
ColorSpacePtr NewCMYKSpace(std::shared_ptr<const CIEXYZToCMYK> converter);
ColorSpacePtr NewGraySpace(std::shared_ptr<const CIEXYZToGray> converter);
ColorSpacePtr NewCIELabSpace(std::shared_ptr<const CIEXYZToCIELab> converter);
ColorSpacePtr NewCIEXYZSpace();
ColorSpacePtr NewSpotColorSpace(const UTF8String& name, std::shared_ptr<const CIEXYZToSpot> converter);

// Converts records and colour objects from one space to another.
class IColorConverter {
 public:
  virtual ~IColorConverter() = default;

  uint16_t* ChannelArray(ColorBase& c) const { return ::ChannelArray(c); }
  const uint16_t* ChannelArray(const ColorBase& c) const { return ::ChannelArray(c); }

  ColorSpacePtr Source() const { return SourceImpl(); }
  ColorSpacePtr Destination() const { return DestinationImpl(); }
  void Convert(const ColorBase& source, ColorBase& destination) const { ConvertImpl(source, destination); }
  std::shared_ptr<IColor> Convert(const IColor& color) const { return ConvertImpl(color); }

 protected:
  virtual ColorSpacePtr SourceImpl() const = 0;
  virtual ColorSpacePtr DestinationImpl() const = 0;
  virtual void ConvertImpl(const ColorBase& source, ColorBase& destination) const = 0;
  virtual std::shared_ptr<IColor> ConvertImpl(const IColor& color) const = 0;
};

class ColorConverter : public IColorConverter {
 public:
  ColorConverter(ColorSpacePtr source, ColorSpacePtr destination)
      : fSource(std::move(source)), fDestination(std::move(destination)) {}

 protected:
  ColorSpacePtr SourceImpl() const override { return fSource; }
  ColorSpacePtr DestinationImpl() const override { return fDestination; }
  void ConvertImpl(const ColorBase& source, ColorBase& destination) const override;
  std::shared_ptr<IColor> ConvertImpl(const IColor& color) const override;

 private:
  ColorSpacePtr fSource;
  ColorSpacePtr fDestination;
};

// Copies the channels unchanged, for equal spaces.
class NullColorConverter : public IColorConverter {
 public:
  NullColorConverter(ColorSpacePtr source, ColorSpacePtr destination, uint32_t channelsToCopy)
      : fSource(std::move(source)), fDestination(std::move(destination)), fChannels(channelsToCopy) {}
  uint32_t ChannelsToCopy() const { return fChannels; }

 protected:
  ColorSpacePtr SourceImpl() const override { return fSource; }
  ColorSpacePtr DestinationImpl() const override { return fDestination; }
  void ConvertImpl(const ColorBase& source, ColorBase& destination) const override;
  std::shared_ptr<IColor> ConvertImpl(const IColor& color) const override;

 private:
  ColorSpacePtr fSource;
  ColorSpacePtr fDestination;
  uint32_t fChannels;
};

// A NullColorConverter when the spaces are equal, else a ColorConverter.
std::shared_ptr<IColorConverter> NewColorConverter(ColorSpacePtr source, ColorSpacePtr destination);

// The empirical CMYK-to-RGB formula of ColorConverter; the destination's tag is kept.
void ConvertCMYKToRGB(const ColorCMYK& cmyk, ColorRGB& rgb);
