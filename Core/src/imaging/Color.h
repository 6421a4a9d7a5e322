#pragma once
// Colour objects: a colour record together with the space it belongs to and
// that space's CIEXYZ converter, so that a colour can report itself in any
// other space, be scaled, mixed, iterated channel by channel and cloned.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "ColorBase.h"
#include "ColorSpace.h"
#include "IntRange.h"
#include "IteratorBase.h"

class IChannelIterator : public IteratorBase {
 public:
  virtual uint16_t Item() const = 0;
  virtual void SetItem(unsigned short value) = 0;
};

class IColor {
 public:
  virtual const ColorBase& Base() const = 0;
  virtual ColorBase& Base() = 0;
  virtual std::shared_ptr<IColor> Clone() const = 0;
  virtual ColorSpaceKind QueryNativeSpace() const = 0;
  // Copies every channel of a record of this colour's kind; other records are ignored.
  virtual void ChangeColor(const ColorBase& record) = 0;
  virtual ColorRGB GetRGB(const CIEXYZToRGB& target) const = 0;
  virtual ColorCMYK GetCMYK(const CIEXYZToCMYK& target) const = 0;
  virtual ColorCIELab GetCIELab(const CIEXYZToCIELab& target) const = 0;
  virtual ColorCIEXYZ GetCIEXYZ() const = 0;
  virtual ColorGray GetGray(const CIEXYZToGray& target) const = 0;
  virtual ColorSpot GetSpot(const CIEXYZToSpot& target) const = 0;
  virtual uint16_t GetTransparency() const = 0;
  virtual unsigned GetChannelCount() const = 0;  // transparency not counted
  virtual std::shared_ptr<IChannelIterator> GetIterator() = 0;
  virtual ColorSpacePtr GetColorSpace() const = 0;
  virtual const uint16_t* ChannelArray() const = 0;
  // Every channel, transparency included, times t, truncated.
  virtual IColor& operator*=(UnitInterval t) = 0;
  // Adds t times the other colour (of the same kind, else std::bad_cast); the
  // transparency is weighted by t when mixTransparency is set, else by 1.
  virtual void Mix(const IColor& other, UnitInterval t, bool mixTransparency) = 0;
  virtual ~IColor() = default;
};

// The iterator over a colour's channels, transparency last; positions at or
// beyond the last one read and write the transparency.
template <class Color, class Record>
class ColorChannelIterator : public IChannelIterator {
 public:
  static constexpr uint64_t kCount = Record::kColorChannels + 1;

  explicit ColorChannelIterator(Color* color) : fColor(color) {}
  void First() override { fPosition = 0; }
  void Next() override { ++fPosition; }
  bool IsDone() const override { return fPosition == kCount; }
  uint64_t Count() const override { return kCount; }
  uint16_t Item() const override { return ::ChannelArray(fColor->Base())[Index()]; }
  void SetItem(unsigned short value) override { ::ChannelArray(fColor->Base())[Index()] = value; }

 private:
  uint64_t Index() const { return std::min<uint64_t>(fPosition, kCount - 1); }

  uint64_t fPosition = 0;
  Color* fColor;  // must outlive the iterator
};

// What every colour class does with its record.
template <class Derived, class R>
class ColorOf : public IColor {
 public:
  typedef R Record;

  explicit ColorOf(const Record& record) : fRecord(record) {}

  const ColorBase& Base() const override { return fRecord; }
  ColorBase& Base() override { return fRecord; }
  const Record& Get() const { return fRecord; }
  ColorSpaceKind QueryNativeSpace() const override { return Record::kKind; }
  void ChangeColor(const ColorBase& record) override {
    if (record.tag == uint32_t(Record::kKind)) fRecord = static_cast<const Record&>(record);
  }
  uint16_t GetTransparency() const override { return fRecord.transparency; }
  unsigned GetChannelCount() const override { return Record::kColorChannels; }
  std::shared_ptr<IChannelIterator> GetIterator() override {
    return std::make_shared<ColorChannelIterator<Derived, Record>>(static_cast<Derived*>(this));
  }
  const uint16_t* ChannelArray() const override { return ::ChannelArray(fRecord); }
  IColor& operator*=(UnitInterval t) override;
  void Mix(const IColor& other, UnitInterval t, bool mixTransparency) override;

 protected:
  Record fRecord;
};

// When a colour asked for its own kind skips the round trip through CIEXYZ.
enum class OwnKindShortcut { ownConverter, always, never };

// The classes whose colours convert through their space's converter.
template <class Derived, class Converter, OwnKindShortcut shortcut>
class ConvertingColor : public ColorOf<Derived, typename ConverterTraits<Converter>::Record> {
 public:
  typedef typename ConverterTraits<Converter>::Record Record;

  // The converter is the space's, when it is of this kind.
  ConvertingColor(ColorSpacePtr space, const Record& record)
      : ColorOf<Derived, Record>(record), fSpace(std::move(space)) {
    if (fSpace) fConverter = std::dynamic_pointer_cast<const Converter>(fSpace->GetCIEXYZConverter());
  }
  ConvertingColor(ColorSpacePtr space, const Record& record, std::shared_ptr<const Converter> converter)
      : ColorOf<Derived, Record>(record), fSpace(std::move(space)), fConverter(std::move(converter)) {}

  std::shared_ptr<IColor> Clone() const override { return std::make_shared<Derived>(fSpace, this->fRecord); }
  ColorRGB GetRGB(const CIEXYZToRGB& target) const override { return Report(target); }
  ColorCMYK GetCMYK(const CIEXYZToCMYK& target) const override { return Report(target); }
  ColorCIELab GetCIELab(const CIEXYZToCIELab& target) const override { return Report(target); }
  ColorGray GetGray(const CIEXYZToGray& target) const override { return Report(target); }
  ColorSpot GetSpot(const CIEXYZToSpot& target) const override { return Report(target); }
  ColorCIEXYZ GetCIEXYZ() const override;
  ColorSpacePtr GetColorSpace() const override { return fSpace; }
  const std::shared_ptr<const Converter>& GetConverter() const { return fConverter; }

 protected:
  template <class Target>
  typename ConverterTraits<Target>::Record Report(const Target& target) const {
    if constexpr (std::is_same_v<Target, Converter>) {
      if (shortcut == OwnKindShortcut::always) return this->fRecord;
      if (shortcut == OwnKindShortcut::ownConverter && fConverter && *fConverter == target) return this->fRecord;
    }
    typename ConverterTraits<Target>::Record out = ConverterTraits<Target>::To(target, GetCIEXYZ());
    out.transparency = this->fRecord.transparency;
    return out;
  }

  ColorSpacePtr fSpace;
  std::shared_ptr<const Converter> fConverter;
};

class RGBClass final : public ConvertingColor<RGBClass, CIEXYZToRGB, OwnKindShortcut::ownConverter> {
 public:
  using ConvertingColor::ConvertingColor;
  explicit RGBClass(ColorSpacePtr space) : ConvertingColor(std::move(space), ColorRGB()) {}
};

class CMYKClass final : public ConvertingColor<CMYKClass, CIEXYZToCMYK, OwnKindShortcut::ownConverter> {
 public:
  using ConvertingColor::ConvertingColor;
  explicit CMYKClass(ColorSpacePtr space) : ConvertingColor(std::move(space), ColorCMYK()) {}
};

class GrayClass final : public ConvertingColor<GrayClass, CIEXYZToGray, OwnKindShortcut::never> {
 public:
  using ConvertingColor::ConvertingColor;
  explicit GrayClass(ColorSpacePtr space) : ConvertingColor(std::move(space), ColorGray()) {}
};

class CIELabClass final : public ConvertingColor<CIELabClass, CIEXYZToCIELab, OwnKindShortcut::always> {
 public:
  using ConvertingColor::ConvertingColor;
  explicit CIELabClass(ColorSpacePtr space) : ConvertingColor(std::move(space), ColorCIELab()) {}
  // A new space on this colour's converter, equal to the one it was made in.
  ColorSpacePtr GetColorSpace() const override;
};

class SpotColorClass final : public ConvertingColor<SpotColorClass, CIEXYZToSpot, OwnKindShortcut::never> {
 public:
  using ConvertingColor::ConvertingColor;
  explicit SpotColorClass(ColorSpacePtr space) : ConvertingColor(std::move(space), ColorSpot()) {}
};

class CIEXYZClass final : public ColorOf<CIEXYZClass, ColorCIEXYZ> {
 public:
  explicit CIEXYZClass(const ColorCIEXYZ& record = ColorCIEXYZ()) : ColorOf(record) {}

  std::shared_ptr<IColor> Clone() const override { return std::make_shared<CIEXYZClass>(fRecord); }
  ColorRGB GetRGB(const CIEXYZToRGB& target) const override { return Report(target); }
  ColorCMYK GetCMYK(const CIEXYZToCMYK& target) const override { return Report(target); }
  ColorCIELab GetCIELab(const CIEXYZToCIELab& target) const override { return Report(target); }
  ColorGray GetGray(const CIEXYZToGray& target) const override { return Report(target); }
  ColorSpot GetSpot(const CIEXYZToSpot& target) const override { return Report(target); }
  ColorCIEXYZ GetCIEXYZ() const override { return fRecord; }
  ColorSpacePtr GetColorSpace() const override { return NewCIEXYZSpace(); }

 private:
  template <class Target>
  typename ConverterTraits<Target>::Record Report(const Target& target) const {
    typename ConverterTraits<Target>::Record out = ConverterTraits<Target>::To(target, fRecord);
    out.transparency = fRecord.transparency;
    return out;
  }
};

// Only a transparency: in every other space all colour channels are 0.
class AlphaOnlyClass final : public ColorOf<AlphaOnlyClass, ColorAlphaOnly> {
 public:
  explicit AlphaOnlyClass(const ColorAlphaOnly& record = ColorAlphaOnly()) : ColorOf(record) {}

  std::shared_ptr<IColor> Clone() const override { return std::make_shared<AlphaOnlyClass>(fRecord); }
  ColorRGB GetRGB(const CIEXYZToRGB&) const override { return ColorRGB(0, 0, 0, fRecord.transparency); }
  ColorCMYK GetCMYK(const CIEXYZToCMYK&) const override { return ColorCMYK(0, 0, 0, 0, fRecord.transparency); }
  ColorCIELab GetCIELab(const CIEXYZToCIELab&) const override { return ColorCIELab(0, 0, 0, fRecord.transparency); }
  ColorGray GetGray(const CIEXYZToGray&) const override { return ColorGray(0, fRecord.transparency); }
  ColorSpot GetSpot(const CIEXYZToSpot&) const override { return ColorSpot(0, fRecord.transparency); }
  ColorCIEXYZ GetCIEXYZ() const override { return ColorCIEXYZ(0, 0, 0, fRecord.transparency); }
  ColorSpacePtr GetColorSpace() const override { return nullptr; }
};

// A channel from a double: truncated toward zero and held within 0 to 65535.
inline uint16_t TruncatedChannel(double v) {
  if (!(v > 0)) return 0;
  if (v >= 65535) return 65535;
  return uint16_t(v);
}

template <class Derived, class R>
IColor& ColorOf<Derived, R>::operator*=(UnitInterval t) {
  uint16_t* channels = ::ChannelArray(fRecord);
  for (unsigned i = 0; i <= Record::kColorChannels; ++i) channels[i] = TruncatedChannel(channels[i] * t.Value());
  return *this;
}

template <class Derived, class R>
void ColorOf<Derived, R>::Mix(const IColor& other, UnitInterval t, bool mixTransparency) {
  const ColorBase& record = other.Base();
  if (record.tag != uint32_t(Record::kKind)) throw std::bad_cast();
  const uint16_t* from = ::ChannelArray(record);
  uint16_t* to = ::ChannelArray(fRecord);
  const unsigned last = Record::kColorChannels;
  for (unsigned i = 0; i < last; ++i) to[i] = TruncatedChannel(to[i] + t.Value() * from[i]);
  to[last] = TruncatedChannel(to[last] + (mixTransparency ? t.Value() : 1.0) * from[last]);
}

template <class Derived, class Converter, OwnKindShortcut shortcut>
ColorCIEXYZ ConvertingColor<Derived, Converter, shortcut>::GetCIEXYZ() const {
  if (!fConverter) throw IColorSpace::Error(IColorSpace::Error::nullConverter);
  ColorCIEXYZ xyz = ConverterTraits<Converter>::From(*fConverter, this->fRecord);
  xyz.transparency = this->fRecord.transparency;
  return xyz;
}

typedef ColorChannelIterator<RGBClass, ColorRGB> RGBIterator;
typedef ColorChannelIterator<CMYKClass, ColorCMYK> CMYKIterator;
typedef ColorChannelIterator<GrayClass, ColorGray> GrayIterator;
typedef ColorChannelIterator<CIELabClass, ColorCIELab> CIELabIterator;
typedef ColorChannelIterator<CIEXYZClass, ColorCIEXYZ> CIEXYZIterator;
typedef ColorChannelIterator<SpotColorClass, ColorSpot> SpotIterator;
typedef ColorChannelIterator<AlphaOnlyClass, ColorAlphaOnly> AlphaOnlyIterator;

typedef std::shared_ptr<IColor> ColorPtr;

// Without a converter: in the default space of the kind; with one: in a new space on it.
ColorPtr NewRGB(uint16_t red, uint16_t green, uint16_t blue, uint16_t transparency);
ColorPtr NewRGB(uint16_t red, uint16_t green, uint16_t blue, uint16_t transparency,
                std::shared_ptr<const CIEXYZToRGB> converter);
ColorPtr NewRGB(const ColorRGB& record);
ColorPtr NewRGB(const ColorRGB& record, std::shared_ptr<const CIEXYZToRGB> converter);
ColorPtr NewCMYK(uint16_t cyan, uint16_t magenta, uint16_t yellow, uint16_t black, uint16_t transparency);
ColorPtr NewCMYK(uint16_t cyan, uint16_t magenta, uint16_t yellow, uint16_t black, uint16_t transparency,
                 std::shared_ptr<const CIEXYZToCMYK> converter);
ColorPtr NewCMYK(const ColorCMYK& record);
ColorPtr NewCMYK(const ColorCMYK& record, std::shared_ptr<const CIEXYZToCMYK> converter);
ColorPtr NewGray(uint16_t gray, uint16_t transparency);
ColorPtr NewGray(uint16_t gray, uint16_t transparency, std::shared_ptr<const CIEXYZToGray> converter);
ColorPtr NewGray(const ColorGray& record);
ColorPtr NewGray(const ColorGray& record, std::shared_ptr<const CIEXYZToGray> converter);
ColorPtr NewCIELab(uint16_t L, uint16_t a, uint16_t b, uint16_t transparency);
ColorPtr NewCIELab(uint16_t L, uint16_t a, uint16_t b, uint16_t transparency,
                   std::shared_ptr<const CIEXYZToCIELab> converter);
ColorPtr NewCIELab(const ColorCIELab& record);
ColorPtr NewCIELab(const ColorCIELab& record, std::shared_ptr<const CIEXYZToCIELab> converter);
ColorPtr NewCIEXYZ(uint16_t X, uint16_t Y, uint16_t Z, uint16_t transparency);
ColorPtr NewCIEXYZ(const ColorCIEXYZ& record);
// In that space, with the space's converter.
ColorPtr NewSpotColor(ColorSpacePtr space, const ColorSpot& record);
// In that space, holding that converter unchanged.
ColorPtr NewSpotColor(ColorSpacePtr space, uint16_t tint, uint16_t transparency,
                      std::shared_ptr<const CIEXYZToSpot> converter);
// In a new spot space with an empty name on the converter.
ColorPtr NewSpotColor(const ColorSpot& record, std::shared_ptr<const CIEXYZToSpot> converter);
ColorPtr NewAlphaOnly(uint16_t transparency);

// A colour of the record's kind on the converter (null when of another kind);
// ColorBaseError for tags 0 and 8 and above.
ColorPtr NewColor(ColorBase& record, std::shared_ptr<const CIEXYZConverter> converter);

// The colour in the space (null for a space of kind none). IColorSpace::Error
// nullConverter when the space has no converter of its kind.
ColorPtr ConvertColor(const IColor& color, const IColorSpace& space);

// A clone scaled by t.
ColorPtr operator*(const IColor& color, UnitInterval t);
