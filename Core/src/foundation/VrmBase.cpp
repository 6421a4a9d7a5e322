// Helpers on the bits of doubles and the text forms of numbers and angles.
#include "VrmBase.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace vrm {

namespace {

uint64_t Bits(double x) { return std::bit_cast<uint64_t>(x); }
double FromBits(uint64_t b) { return std::bit_cast<double>(b); }
int ExponentField(double x) { return static_cast<int>((Bits(x) >> 52) & 0x7ff); }

}  // namespace

double TwoToN(int n) {
  if (n < -1022) return 0.0;
  if (n > 1023) return Infinity;
  return FromBits(static_cast<uint64_t>(n + 1023) << 52);
}

double ScaleX(double x, int n) {
  if (n < -1022) return x * 0.0;
  if (n > 1024) return x * Infinity;
  return x * TwoToN(n);
}

int Exponent(double x) { return ExponentField(x) - 1023; }

double Mantissa(double x) {
  const uint64_t exponentMask = uint64_t{0x7ff} << 52;
  return FromBits((Bits(x) & ~exponentMask) | (uint64_t{1022} << 52));
}

double Succ(double x) {
  const int e = ExponentField(x);
  if (e < 53) return x;
  return x + TwoToN(e - 1075);
}

double Pred(double x) {
  const int e = ExponentField(x);
  if (e < 53) return x;
  return x - TwoToN(e - 1075);
}

double Mod(double a, double b) { return a - std::trunc(a / b) * b; }

double RoundHalfEven(double v) {
  // From 2^52 on every double is a whole number; v + 0.5 would round away.
  if (std::fabs(v) >= 0x1p52) return v;
  const double t = std::trunc(v);
  const double half = v < 0 ? v - 0.5 : v + 0.5;
  const double u = std::trunc(half);
  if (t == u || half != std::trunc(half)) return u;
  return std::fmod(t, 2.0) == 0.0 ? t : u;
}

double Rem(double a, double b) { return a - b * RoundHalfEven(a / b); }

double OneMinusSqrt1MinusX(double x) {
  if (std::fabs(x) > 0.01) return 1.0 - std::sqrt(1.0 - x);
  return x * (1.0 / 2 +
              x * (1.0 / 8 +
                   x * (1.0 / 16 +
                        x * (5.0 / 128 + x * (7.0 / 256 + x * (21.0 / 1024 + x * (33.0 / 2048 + x * (429.0 / 32768))))))));
}

double RoundNDec(double x, unsigned int n) {
  // The scaling loops below would never end for these.
  if (x == 0.0 || !std::isfinite(x)) return x;
  if (n < 1) n = 1;
  const unsigned int m = n < 16 ? n : 16;
  double d = std::fabs(x);
  int i = 0;
  while (d < powersOfTen[m - 1]) {
    d *= 10;
    ++i;
  }
  while (d >= powersOfTen[m]) {
    d *= 0.1;
    --i;
  }
  d = RoundHalfEven(d);
  for (; i > 16; i -= 16) d /= powersOfTen[16];
  for (; i < -16; i += 16) d *= powersOfTen[16];
  if (i > 0) d /= powersOfTen[i];
  else if (i < 0) d *= powersOfTen[-i];
  return std::copysign(d, x);
}

double RoundNBin(double x, unsigned int n) {
  if (x == 0.0 || !std::isfinite(x)) return x;
  const int top = n == 0 ? 1023 : (n <= 51 ? static_cast<int>(n) + 1022 : 1074);
  const int b = top - ExponentField(x);
  double d = std::fabs(x) * TwoToN(b);
  d = RoundHalfEven(d);
  d *= TwoToN(-b);
  return std::copysign(d, x);
}

}  // namespace vrm

// ---------------------------------------------------------------- number text

#include "ParserString.h"
#include "Transcendental.h"

namespace vrm {

namespace {

// Exponents beyond this give 0 or infinity anyway; the bound keeps the
// exponent's integer from overflowing.
constexpr long long kExponentLimit = 100000;
// Fraction digits beyond this add nothing a double holds.
constexpr unsigned int kMaxPrecision = 230;

const char kDegreeSign[] = "\xc2\xb0";   // U+00B0
const char kMinuteSign[] = "\xc2\xb4";   // U+00B4
const char kSecondSign[] = "\xcb\x9d";   // U+02DD

// The decimal digits times 10^exponent, correctly rounded (one rounding, however
// many digits).
double DecimalToDouble(std::string digits, long long exponent) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0.0;
  digits.erase(0, first);
  const std::size_t last = digits.find_last_not_of('0');
  exponent += static_cast<long long>(digits.size() - 1 - last);
  digits.resize(last + 1);
  // A double is decided by its first 768 significant digits; beyond them only
  // whether more follow matters, and the last digit kept is not zero.
  constexpr std::size_t kMaxDigits = 800;
  if (digits.size() > kMaxDigits) {
    exponent += static_cast<long long>(digits.size() - kMaxDigits - 1);
    digits.resize(kMaxDigits);
    digits += '1';
  }
  // The power of ten of the leading digit.
  const long long order = static_cast<long long>(digits.size()) - 1 + exponent;
  if (order > 400) return Infinity;
  if (order < -400) return 0.0;
  digits += 'e';
  digits += std::to_string(exponent);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) return order < 0 ? 0.0 : Infinity;
  return value;
}

// The number of decimal fraction digits of a double's exact value (at most 1074).
int ExactFractionDigits(double a) {
  if (a == 0 || !std::isfinite(a)) return 0;
  int e = 0;
  const double m = std::frexp(a, &e);  // a = m 2^e, m in [0.5, 1)
  uint64_t mantissa = static_cast<uint64_t>(std::ldexp(m, 53));
  int exponent = e - 53;
  while ((mantissa & 1) == 0) {
    mantissa >>= 1;
    ++exponent;
  }
  return exponent < 0 ? -exponent : 0;
}

// Adds one unit in the last digit of a decimal text (digits and at most one point).
void IncrementDecimal(std::string& text) {
  for (std::size_t i = text.size(); i-- > 0;) {
    if (text[i] == '.') continue;
    if (text[i] != '9') {
      ++text[i];
      return;
    }
    text[i] = '0';
  }
  text.insert(text.begin(), '1');
}

}  // namespace

bool ScalarWritable(double x) { return std::fabs(x) <= 0x1p63; }

bool ParseScalar(ParserString& text, double* out) {
  HoldParserMark hold(&text);
  text.StripWhitespace();
  if (text.EndOfMark()) {
    hold.Backup();
    return false;
  }
  if (IsAsterisk(text.TopChar())) {
    for (int k = 0; k < 3; ++k) {
      if (!IsAsterisk(text.TopChar())) {
        hold.Backup();
        return false;
      }
      text.IncrementMark();
    }
    *out = Nan;
    return true;
  }
  bool negative = false;
  if (IsMinus(text.TopChar()) || IsPlus(text.TopChar())) {
    negative = IsMinus(text.TopChar());
    text.IncrementMark();
    if (text.EndOfMark()) {
      hold.Backup();
      return false;
    }
  }

  std::string mantissa;
  long long scale = 0, exponent = 0;
  bool point = false, inExponent = false, exponentNegative = false, exponentNonZero = false;
  bool percent = false;
  int digits = 0;
  while (!text.EndOfMark()) {
    const unsigned int c = text.TopChar();
    if (IsDigit(c)) {
      const unsigned digit = c - '0';
      if (inExponent) {
        if (exponent < kExponentLimit) exponent = exponent * 10 + digit;
        if (digit != 0) exponentNonZero = true;
      } else {
        mantissa += static_cast<char>(c);
        if (point) --scale;
      }
      ++digits;
    } else if (IsDecimalPoint(c)) {
      if (point || inExponent) break;
      point = true;
    } else if (c == 'E' || c == 'e') {
      if (inExponent) break;
      inExponent = true;
      digits = 0;
    } else if (IsMinus(c) || IsPlus(c)) {
      if (!inExponent || exponentNonZero) break;
      if (IsMinus(c)) {
        if (exponentNegative) break;
        exponentNegative = true;
      } else if (exponentNegative) {
        break;
      }
    } else if (IsPercent(c) && digits > 0) {
      text.IncrementMark();
      percent = true;
      break;
    } else {
      break;
    }
    text.IncrementMark();
  }
  if (digits == 0) {
    hold.Backup();
    return false;
  }
  // A percent sign divides by 100 within the one rounding.
  const long long power = scale + (exponentNegative ? -exponent : exponent) - (percent ? 2 : 0);
  const double value = DecimalToDouble(std::move(mantissa), power);
  *out = negative ? -value : value;
  return true;
}

UTF8String UnparseScalar(double x, unsigned int precision, bool commas) {
  if (std::isnan(x) || !ScalarWritable(x)) return UTF8String("***");
  if (precision > kMaxPrecision) precision = kMaxPrecision;
  // The exact value's digits, rounded half away from zero. The exact expansion of a
  // binary fraction ends in 5, so a tie is a value with one digit more than the places.
  const double a = std::fabs(x);
  const int exact = ExactFractionDigits(a);
  const bool tie = exact == static_cast<int>(precision) + 1;
  char buffer[32 + kMaxPrecision + 2];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::fixed,
                                     static_cast<int>(tie ? precision + 1 : precision));
  std::string number(buffer, written.ptr);
  if (tie) {
    number.pop_back();
    if (precision == 0) number.pop_back();  // the point
    IncrementDecimal(number);
  }
  const std::size_t pointAt = std::min(number.find('.'), number.size());
  std::string text;
  // A sign only in front of a digit that shows: -0.001 to two places is 0.0.
  if (std::signbit(x) && number.find_first_of("123456789") != std::string::npos) text += '-';
  for (std::size_t i = 0; i < pointAt; ++i) {
    if (commas && i > 0 && (pointAt - i) % 3 == 0) text += ',';
    text += number[i];
  }
  if (precision > 0) {
    std::size_t end = number.size();
    while (end > pointAt + 2 && number[end - 1] == '0') --end;
    text.append(number, pointAt, end - pointAt);
  }
  return UTF8String(text);
}

bool Radians::Retrieve(ParserString& text) {
  double value;
  if (!ParseScalar(text, &value)) return false;
  fValue = value;
  return true;
}

UTF8String Radians::Store(unsigned char precision) const { return UnparseScalar(fValue, precision, false); }

namespace {

// An optional minus and decimal digits, as many as there are, and with a fraction
// (a point and at least one digit) the fraction's digits, all to the nearest double;
// false with the mark back when there is no digit, a point without a digit, or the
// whole number is out of range.
bool ParseDecimalDegrees(ParserString& text, double* out, bool* fraction) {
  HoldParserMark hold(&text);
  const bool negative = IsMinus(text.TopChar());
  if (negative) text.IncrementMark();
  std::string digits;
  while (IsDigit(text.TopChar())) {
    digits += static_cast<char>(text.TopChar());
    text.IncrementMark();
  }
  double whole = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), whole);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    hold.Backup();
    return false;
  }
  long long fractionDigits = 0;
  if (IsDecimalPoint(text.TopChar())) {
    text.IncrementMark();
    if (!IsDigit(text.TopChar())) {
      hold.Backup();
      return false;
    }
    while (IsDigit(text.TopChar())) {
      digits += static_cast<char>(text.TopChar());
      ++fractionDigits;
      text.IncrementMark();
    }
  }
  const double value = fractionDigits == 0 ? whole : DecimalToDouble(std::move(digits), -fractionDigits);
  *out = negative && value != 0 ? -value : value;
  *fraction = fractionDigits != 0;
  return true;
}

// The shortest digits that read back to a whole number w >= 0, with the zeros
// that its size needs: 1e300 is a 1 and 300 zeros.
std::string WholeDegreesText(double w) {
  if (w < 1) return "0";
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, w, std::chars_format::scientific);
  const std::string shortest(buffer, written.ptr);  // d.ddde+XX
  const std::size_t e = shortest.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (shortest[i] != '.') digits += shortest[i];
  const std::size_t length = static_cast<std::size_t>(std::stoi(shortest.substr(e + 1))) + 1;
  if (digits.size() < length) digits.append(length - digits.size(), '0');
  return digits;
}

}  // namespace

bool Degrees::Retrieve(ParserString& text) {
  HoldParserMark hold(&text);
  text.StripWhitespace();
  const bool negative = IsMinus(text.TopChar());
  const double sign = negative ? -1.0 : 1.0;
  double value;
  bool fraction = false;
  if (!ParseDecimalDegrees(text, &value, &fraction)) {
    hold.Backup();
    return false;
  }
  if (!fraction && (IsDegree(text.TopChar()) || IsSlash(text.TopChar()))) {
    text.IncrementMark();
    unsigned long long minutes = 0;
    double seconds = 0;
    if (ParseWhole(text, &minutes)) {
      if (!IsMinute(text.TopChar()) && !IsSlash(text.TopChar())) {
        hold.Backup();
        return false;
      }
      text.IncrementMark();
      if (ParseScalarNoExponent(text, false, &seconds) && IsSecond(text.TopChar())) text.IncrementMark();
    }
    value += sign * (static_cast<double>(minutes) / 60 + seconds / 3600);
  }
  // Seconds beyond the range of doubles: no angle to store or write back.
  if (!std::isfinite(value)) {
    hold.Backup();
    return false;
  }
  fValue = value;
  return true;
}

UTF8String Degrees::Store(unsigned char precision) const {
  const double x = fValue;
  if (!std::isfinite(x)) return UnparseScalar(Nan, 0, false);
  double d = std::trunc(x);
  const double m = std::fabs(x - d) * 60;
  double mi = std::trunc(m);
  const double scale = TenToX(precision);
  double s = RoundHalfEven((m - mi) * 60 * scale) / scale;
  if (s == 60) {
    s = 0;
    mi += 1;
  }
  if (mi == 60) {
    mi = 0;
    d += x < 0 ? -1 : 1;
  }
  std::string text;
  // A sign only in front of a digit that shows: -1e-13 is 0°, not -0°.
  if (x < 0 && (d != 0 || mi != 0 || s != 0)) text += '-';
  text += WholeDegreesText(std::fabs(d));
  text += kDegreeSign;
  if (s != 0 || mi != 0) {
    text += UnparseWhole(static_cast<unsigned long long>(mi)).Units();
    text += kMinuteSign;
  }
  if (s != 0) {
    text += UnparseScalar(s, precision, false).Units();
    text += kSecondSign;
  }
  return UTF8String(text);
}

}  // namespace vrm
