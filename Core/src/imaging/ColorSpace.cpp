#include "ColorSpace.h"

#include <algorithm>
#include <cmath>

#include "Color.h"
#include "Transcendental.h"

namespace {

constexpr double kRecip65535 = 1.5259021896696422e-05;
constexpr double kCIEXYZDecode = 0.03125047684443427;  // 2048 / 65535
constexpr double kCIEXYZEncode = 31.99951171875;       // 65535 / 2048

// Clamps to [lo, hi]; NaN gives 0.
double Clamp(double v, double lo, double hi) {
  if (std::isnan(v)) return 0;
  return v < lo ? lo : (v > hi ? hi : v);
}

// A fraction of 65535 or more of a channel, clamped and truncated.
uint16_t Channel16(double v) { return uint16_t(Clamp(v, 0, 65535)); }

const Matrix9 kCIERGBToXYZ = {{0.4887179654811712, 0.310680343267014, 0.2006016912518146,  //
                               0.17620443653402773, 0.812984693877551, 0.010810869588421146,  //
                               0.0, 0.010204828793442073, 0.9897951712065582}};
const Matrix9 kXYZToCIERGB = {{2.37067432910214, -0.9000405327854059, -0.47063379631673385,  //
                               -0.5138849665819449, 1.4253035865574695, 0.08858138002447519,  //
                               0.005298175073030405, -0.014694938410103196, 1.0093967633370722}};

// A record viewed as a record of kind R; Error when it is too small to be one.
template <class R>
const R& AsRecord(const ColorBase& record) {
  if (ColorBaseSize(record.tag) < sizeof(R)) throw IColorSpace::Error(IColorSpace::Error::incompatibleColor);
  return static_cast<const R&>(record);
}

// Channels a record of the tag holds, transparency included.
unsigned RecordChannels(uint32_t tag) { return ColorBaseSize(tag) ? ColorChannelCount(tag) + 1 : 0; }

const char* const kRGBNames[] = {"Red", "Green", "Blue"};
const char* const kCMYKNames[] = {"Cyan", "Magneta", "Yellow", "Black"};
const char* const kGrayNames[] = {"Gray"};
const char* const kCIELabNames[] = {"L", "a", "b"};
const char* const kCIEXYZNames[] = {"Luminosity", "a", "b"};

}  // namespace

// Matrix9

Matrix9& Matrix9::operator*=(double k) {
  for (double& e : m) e *= k;
  return *this;
}

Matrix9 operator~(const Matrix9& a) {
  const double* m = a.m;
  const Matrix9 adjugate = {{m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                             m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                             m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]}};
  const double determinant = m[0] * adjugate.m[0] + m[1] * adjugate.m[3] + m[2] * adjugate.m[6];
  Matrix9 inverse = adjugate;
  for (double& e : inverse.m) e /= determinant;
  return inverse;
}

Vector3 operator*(const Matrix9& a, const Vector3& v) {
  const double* m = a.m;
  return Vector3(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                 m[6] * v.x + m[7] * v.y + m[8] * v.z);
}

Vector3 operator*(const Vector3& v, const Matrix9& a) {
  const double* m = a.m;
  return Vector3(v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
                 v.x * m[2] + v.y * m[5] + v.z * m[8]);
}

// CIEXYZ codes

uint16_t EncodeCIEXYZ(double value) { return uint16_t((Clamp(value, -1024, 1024) + 1024) * kCIEXYZEncode); }

double DecodeCIEXYZ(uint16_t code) { return code * kCIEXYZDecode - 1024; }

// Built-in converters

const std::shared_ptr<const NullConverter>& NullConverter::nullCIEXYZ() {
  static const std::shared_ptr<const NullConverter> instance = std::make_shared<NullConverter>();
  return instance;
}

DefaultRGBConverter::DefaultRGBConverter() : fP(kCIERGBToXYZ), fQ(kXYZToCIERGB) {}

ColorRGB DefaultRGBConverter::ToRGB(const ColorCIEXYZ& xyz) const {
  const Vector3 rgb = fQ * Vector3(DecodeCIEXYZ(xyz.X), DecodeCIEXYZ(xyz.Y), DecodeCIEXYZ(xyz.Z));
  return ColorRGB(Channel16(rgb.x * 0.01 * 65535), Channel16(rgb.y * 0.01 * 65535), Channel16(rgb.z * 0.01 * 65535),
                  xyz.transparency);
}

ColorCIEXYZ DefaultRGBConverter::FromRGB(const ColorRGB& rgb) const {
  const Vector3 xyz =
      fP * Vector3(rgb.red * kRecip65535 * 100, rgb.green * kRecip65535 * 100, rgb.blue * kRecip65535 * 100);
  return ColorCIEXYZ(EncodeCIEXYZ(xyz.x), EncodeCIEXYZ(xyz.y), EncodeCIEXYZ(xyz.z), rgb.transparency);
}

ColorCMYK DefaultCMYKConverter::ToCMYK(const ColorCIEXYZ& xyz) const {
  const ColorRGB rgb = fRGB.ToRGB(xyz);
  const double c0 = rgb.red * -kRecip65535 + 1;
  const double m0 = rgb.green * -kRecip65535 + 1;
  const double y0 = rgb.blue * -kRecip65535 + 1;
  const double k = std::min(c0, std::min(m0, y0));
  if (k == 1) return ColorCMYK(65535, 65535, 65535, 65535, xyz.transparency);  // black: no hue to keep
  const double c = (c0 - k) / (1 - k), m = (m0 - k) / (1 - k), y = (y0 - k) / (1 - k);
  return ColorCMYK(Channel16(c * 65535), Channel16(m * 65535), Channel16(y * 65535), Channel16(k * 65535),
                   xyz.transparency);
}

ColorCIEXYZ DefaultCMYKConverter::FromCMYK(const ColorCMYK& cmyk) const {
  const double k = cmyk.black / 65535.0;
  auto complement = [k](uint16_t ink) { return Channel16((1 - (ink / 65535.0 * (1 - k) + k)) * 65535); };
  return fRGB.FromRGB(
      ColorRGB(complement(cmyk.cyan), complement(cmyk.magenta), complement(cmyk.yellow), cmyk.transparency));
}

ColorGray DefaultGrayConverter::ToGray(const ColorCIEXYZ& xyz) const {
  return ColorGray(Channel16(DecodeCIEXYZ(xyz.Y) * 0.01 * 65535), xyz.transparency);
}

ColorCIEXYZ DefaultGrayConverter::FromGray(const ColorGray& gray) const {
  const uint16_t v = EncodeCIEXYZ(gray.gray * kRecip65535 * 100);
  return ColorCIEXYZ(v, v, v, gray.transparency);
}

DefaultCIELabConverter::DefaultCIELabConverter()
    : fXn(99.99999999999999),
      fYn(100.0),
      fZn(100.00000000000003),
      fRecipXn(0.010000000000000002),
      fRecipYn(0.01),
      fRecipZn(0.009999999999999997) {}

ColorCIELab DefaultCIELabConverter::ToCIELab(const ColorCIEXYZ& xyz) const {
  auto f = [](double t) {
    return t <= 0.008856451679035631 ? t * 7.787037037037036 + 0.13793103448275862
                                     : vrm::Power(t, 0.3333333333333333);
  };
  const double fx = f(DecodeCIEXYZ(xyz.X) * fRecipXn);
  const double fy = f(DecodeCIEXYZ(xyz.Y) * fRecipYn);
  const double fz = f(DecodeCIEXYZ(xyz.Z) * fRecipZn);
  const double L = Clamp(116 * fy - 16, 0, 100);
  const double a = Clamp(500 * (fx - fy), -100, 100);
  const double b = Clamp(200 * (fy - fz), -100, 100);
  return ColorCIELab(uint16_t(L * 655.35), uint16_t(a * 327.675 + 32767.5), uint16_t(b * 327.675 + 32767.5),
                     xyz.transparency);
}

ColorCIEXYZ DefaultCIELabConverter::FromCIELab(const ColorCIELab& lab) const {
  auto g = [](double t) {
    return t > 0.20689655172413793 ? t * t * t : (t - 0.13793103448275862) * 0.12841854934601665;
  };
  const double L = lab.L * 0.0015259021896696422;
  const double fy = (L + 16) * 0.008620689655172414;
  const double fx = (lab.a - 32767.5) / 327.675 * 0.002 + fy;
  const double fz = (lab.b - 32767.5) / -327.675 * 0.005 + fy;
  return ColorCIEXYZ(EncodeCIEXYZ(g(fx) * fXn), EncodeCIEXYZ(g(fy) * fYn), EncodeCIEXYZ(g(fz) * fZn),
                     lab.transparency);
}

const DefaultSpaces& DefaultSpaces::Get() {
  static const DefaultSpaces spaces{std::make_shared<DefaultRGBConverter>(), std::make_shared<DefaultCMYKConverter>(),
                                    std::make_shared<DefaultGrayConverter>(),
                                    std::make_shared<DefaultCIELabConverter>()};
  return spaces;
}

// Spaces

ConverterTraits<CIEXYZToRGB>::Record ConverterTraits<CIEXYZToRGB>::Report(const IColor& color,
                                                                    const CIEXYZToRGB& c) {
  return color.GetRGB(c);
}
std::shared_ptr<IColor> ConverterTraits<CIEXYZToRGB>::Make(const Record& r, std::shared_ptr<const CIEXYZToRGB> c) {
  return NewRGB(r, std::move(c));
}

ConverterTraits<CIEXYZToCMYK>::Record ConverterTraits<CIEXYZToCMYK>::Report(const IColor& color,
                                                                    const CIEXYZToCMYK& c) {
  return color.GetCMYK(c);
}
std::shared_ptr<IColor> ConverterTraits<CIEXYZToCMYK>::Make(const Record& r, std::shared_ptr<const CIEXYZToCMYK> c) {
  return NewCMYK(r, std::move(c));
}

ConverterTraits<CIEXYZToGray>::Record ConverterTraits<CIEXYZToGray>::Report(const IColor& color,
                                                                    const CIEXYZToGray& c) {
  return color.GetGray(c);
}
std::shared_ptr<IColor> ConverterTraits<CIEXYZToGray>::Make(const Record& r, std::shared_ptr<const CIEXYZToGray> c) {
  return NewGray(r, std::move(c));
}

ConverterTraits<CIEXYZToCIELab>::Record ConverterTraits<CIEXYZToCIELab>::Report(const IColor& color,
                                                                    const CIEXYZToCIELab& c) {
  return color.GetCIELab(c);
}
std::shared_ptr<IColor> ConverterTraits<CIEXYZToCIELab>::Make(const Record& r,
                                                              std::shared_ptr<const CIEXYZToCIELab> c) {
  return NewCIELab(r, std::move(c));
}

ConverterTraits<CIEXYZToSpot>::Record ConverterTraits<CIEXYZToSpot>::Report(const IColor& color,
                                                                    const CIEXYZToSpot& c) {
  return color.GetSpot(c);
}
std::shared_ptr<IColor> ConverterTraits<CIEXYZToSpot>::Make(const Record& r, std::shared_ptr<const CIEXYZToSpot> c) {
  return NewSpotColor(r, std::move(c));
}


const char* IColorSpace::Error::what() const noexcept {
  switch (fCode) {
    case incompatibleColor:
      return "ColorSpace: The supplied color is incompatible with the color space.";
    case nullConverter:
      return "ColorSpace: The converter is null.";
    case unimplementedSpace:
      return "ColorSpace: Conversion to or from an unimplemented color space.";
    default:
      return "ColorSpace: unknown error";
  }
}

bool IColorSpace::operator==(const IColorSpace& other) const {
  return GetColorSpace() == other.GetColorSpace() && GetChannelCount() == other.GetChannelCount() &&
         GetCIEXYZConverter().get() == other.GetCIEXYZConverter().get();
}

template <class Converter>
const Converter& ConverterColorSpace<Converter>::Checked() const {
  if (!fConverter) throw Error(Error::nullConverter);
  return *fConverter;
}

template <class Converter>
std::shared_ptr<IColor> ConverterColorSpace<Converter>::New(const ColorBase& record) const {
  return ConverterTraits<Converter>::Make(AsRecord<Record>(record), fConverter);
}

template <class Converter>
std::shared_ptr<IColor> ConverterColorSpace<Converter>::ConvertColor(const IColor& color) const {
  return ConverterTraits<Converter>::Make(ConverterTraits<Converter>::Report(color, Checked()), fConverter);
}

template <class Converter>
ColorCIEXYZ ConverterColorSpace<Converter>::ConvertColor(const ColorBase& record) const {
  if (record.tag != uint32_t(Record::kKind)) throw Error(Error::incompatibleColor);
  return ConverterTraits<Converter>::From(Checked(), static_cast<const Record&>(record));
}

template <class Converter>
void ConverterColorSpace<Converter>::ConvertColor(const ColorCIEXYZ& xyz, ColorBase& out) const {
  if (out.tag != uint32_t(Record::kKind)) throw Error(Error::incompatibleColor);
  static_cast<Record&>(out) = ConverterTraits<Converter>::To(Checked(), xyz);
}

template class ConverterColorSpace<CIEXYZToRGB>;
template class ConverterColorSpace<CIEXYZToCMYK>;
template class ConverterColorSpace<CIEXYZToGray>;
template class ConverterColorSpace<CIEXYZToCIELab>;
template class ConverterColorSpace<CIEXYZToSpot>;

std::shared_ptr<IColor> CIEXYZColorSpace::New(const ColorBase& record) const {
  return NewCIEXYZ(AsRecord<ColorCIEXYZ>(record));
}
std::shared_ptr<IColor> CIEXYZColorSpace::ConvertColor(const IColor& color) const {
  return NewCIEXYZ(color.GetCIEXYZ());
}
ColorCIEXYZ CIEXYZColorSpace::ConvertColor(const ColorBase& record) const {
  if (record.tag != uint32_t(ColorSpaces::CIEXYZ)) throw Error(Error::incompatibleColor);
  return static_cast<const ColorCIEXYZ&>(record);
}
void CIEXYZColorSpace::ConvertColor(const ColorCIEXYZ& xyz, ColorBase& out) const {
  if (out.tag != uint32_t(ColorSpaces::CIEXYZ)) throw Error(Error::incompatibleColor);
  static_cast<ColorCIEXYZ&>(out) = xyz;
}

// Name iterators

UTF8String TableNameIterator::Name() const { return UTF8String(fNames[std::min(fPosition, fCount - 1)]); }

RGBNameIterator::RGBNameIterator() : TableNameIterator(kRGBNames, 3) {}
CMYKNameIterator::CMYKNameIterator() : TableNameIterator(kCMYKNames, 4) {}
GrayNameIterator::GrayNameIterator() : TableNameIterator(kGrayNames, 1) {}
CIELabNameIterator::CIELabNameIterator() : TableNameIterator(kCIELabNames, 3) {}
CIEXYZNameIterator::CIEXYZNameIterator() : TableNameIterator(kCIEXYZNames, 3) {}

UTF8String SpotNameIterator::Name() const { return fSpace->Name(); }

UTF8String CustomColorSpaceNameIterator::Name() const {
  const uint64_t count = Count();
  if (count == 0 || fNames->empty()) return UTF8String();
  return UTF8String((*fNames)[std::min<uint64_t>(std::min(fPosition, count - 1), fNames->size() - 1)].Units());
}

// Defaults and factories

std::shared_ptr<const CIEXYZToRGB> GetDefaultRGBConverter() { return DefaultSpaces::Get().rgb; }
std::shared_ptr<const CIEXYZToCMYK> GetDefaultCMYKConverter() { return DefaultSpaces::Get().cmyk; }
std::shared_ptr<const CIEXYZToGray> GetDefaultGrayConverter() { return DefaultSpaces::Get().gray; }
std::shared_ptr<const CIEXYZToCIELab> GetDefaultCIELabConverter() { return DefaultSpaces::Get().cieLab; }

ColorSpacePtr GetDefaultRGBSpace() { return NewRGBSpace(GetDefaultRGBConverter()); }
ColorSpacePtr GetDefaultCMYKSpace() { return NewCMYKSpace(GetDefaultCMYKConverter()); }
ColorSpacePtr GetDefaultGraySpace() { return NewGraySpace(GetDefaultGrayConverter()); }
ColorSpacePtr GetDefaultCIELabSpace() { return NewCIELabSpace(GetDefaultCIELabConverter()); }

ColorSpacePtr GetDefaultColorSpace(const ColorSpaceKind& kind) {
  switch (kind.Value()) {
    case ColorSpaces::RGB:
      return GetDefaultRGBSpace();
    case ColorSpaces::CMYK:
      return GetDefaultCMYKSpace();
    case ColorSpaces::Gray:
      return GetDefaultGraySpace();
    case ColorSpaces::CIELab:
    case ColorSpaces::CIEXYZ:
      return GetDefaultCIELabSpace();
    default:
      return nullptr;
  }
}

ColorSpacePtr NewRGBSpace(std::shared_ptr<const CIEXYZToRGB> converter) {
  return std::make_shared<RGBColorSpace>(std::move(converter));
}
ColorSpacePtr NewCMYKSpace(std::shared_ptr<const CIEXYZToCMYK> converter) {
  return std::make_shared<CMYKColorSpace>(std::move(converter));
}
ColorSpacePtr NewGraySpace(std::shared_ptr<const CIEXYZToGray> converter) {
  return std::make_shared<GrayColorSpace>(std::move(converter));
}
ColorSpacePtr NewCIELabSpace(std::shared_ptr<const CIEXYZToCIELab> converter) {
  return std::make_shared<CIELabColorSpace>(std::move(converter));
}
ColorSpacePtr NewCIEXYZSpace() { return std::make_shared<CIEXYZColorSpace>(); }
ColorSpacePtr NewSpotColorSpace(const UTF8String& name, std::shared_ptr<const CIEXYZToSpot> converter) {
  return std::make_shared<SpotColorSpace>(name, std::move(converter));
}

// Colour converters

void ConvertCMYKToRGB(const ColorCMYK& cmyk, ColorRGB& rgb) {
  const double C = (65535 - cmyk.cyan) * 0.0038910505836575876;
  const double M = (65535 - cmyk.magenta) * 0.0038910505836575876;
  const double Y = (65535 - cmyk.yellow) * 0.0038910505836575876;
  const double K = (65535 - cmyk.black) * 0.0038910505836575876;
  const double R = 80 + 0.5882 * C - 0.3529 * M - 0.1373 * Y + 0.00185 * C * M + 0.00046 * C * Y;
  const double G = 66 - 0.1961 * C + 0.2745 * M - 0.0627 * Y + 0.00215 * C * M + 0.00008 * C * Y + 0.00062 * M * Y;
  const double B = 86 - 0.3255 * C - 0.1569 * M + 0.1647 * Y + 0.00046 * C * M + 0.00123 * C * Y + 0.00215 * M * Y;
  auto channel = [K](double v) { return uint16_t(Clamp(v * (K / 255), 0, 255) * 257); };
  rgb.red = channel(R);
  rgb.green = channel(G);
  rgb.blue = channel(B);
  rgb.transparency = cmyk.transparency;
}

void ColorConverter::ConvertImpl(const ColorBase& source, ColorBase& destination) const {
  if (source.tag == uint32_t(ColorSpaces::CMYK) && destination.tag == uint32_t(ColorSpaces::RGB)) {
    ConvertCMYKToRGB(static_cast<const ColorCMYK&>(source), static_cast<ColorRGB&>(destination));
    return;
  }
  fDestination->ConvertColor(fSource->ConvertColor(source), destination);
}

std::shared_ptr<IColor> ColorConverter::ConvertImpl(const IColor& color) const {
  return ::ConvertColor(color, *fDestination);
}

void NullColorConverter::ConvertImpl(const ColorBase& source, ColorBase& destination) const {
  // Never past the end of either record.
  if (RecordChannels(source.tag) < fChannels || RecordChannels(destination.tag) < fChannels)
    throw IColorSpace::Error(IColorSpace::Error::incompatibleColor);
  std::copy_n(ChannelArray(source), fChannels, ChannelArray(destination));
}

std::shared_ptr<IColor> NullColorConverter::ConvertImpl(const IColor& color) const { return color.Clone(); }

std::shared_ptr<IColorConverter> NewColorConverter(ColorSpacePtr source, ColorSpacePtr destination) {
  if (!source || !destination) throw IColorSpace::Error(IColorSpace::Error::unimplementedSpace);
  if (*source == *destination) {
    const uint32_t channels = uint32_t(source->GetChannelCount()) + 1;
    return std::make_shared<NullColorConverter>(std::move(source), std::move(destination), channels);
  }
  return std::make_shared<ColorConverter>(std::move(source), std::move(destination));
}
