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
// The 11 exponent bits without the sign: 1023 for 1.0, 0 for zero and subnormals, 2047 for
// infinity and NaN.
int ExponentField(double x) { return static_cast<int>((Bits(x) >> 52) & 0x7ff); }

}  // namespace

// Builds the number from its exponent bits alone: n = 3 gives field 1026, which is 8.0. There are
// no subnormal results; below -1022 the answer is 0.
double TwoToN(int n) {
  if (n < -1022) return 0.0;
  if (n > 1023) return Infinity;
  return FromBits(static_cast<uint64_t>(n + 1023) << 52);
}

// The limits look at n, not at the product. Multiplying by zero or infinity keeps the sign of x
// and passes a NaN on.
double ScaleX(double x, int n) {
  if (n < -1022) return x * 0.0;
  if (n > 1024) return x * Infinity;
  return x * TwoToN(n);
}

// The power of two at or below |x| for normal numbers: 6.0 gives 2. Zero and subnormals give
// -1023, infinity and NaN 1024.
int Exponent(double x) { return ExponentField(x) - 1023; }

// Keeps sign and fraction and sets the exponent so that the magnitude lies in [0.5, 1). It
// therefore pairs with Exponent(x) + 1: 6.0 is 0.75 * 2^3. Zero has no such form and gives 0.5.
double Mantissa(double x) {
  const uint64_t exponentMask = uint64_t{0x7ff} << 52;
  return FromBits((Bits(x) & ~exponentMask) | (uint64_t{1022} << 52));
}

// Adds one unit in the last place of x: for 1.0 that is 2^(1023 - 1075) = 2^-52. With a field
// below 53 the unit would be under 2^-1022, which TwoToN turns into 0, so x comes back unchanged.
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

// Truncates the quotient, so the result has the sign of a: Mod(-7, 3) = -7 + 2 * 3 = -1. A zero b
// gives NaN.
double Mod(double a, double b) { return a - std::trunc(a / b) * b; }

double RoundHalfEven(double v) {
  // From 2^52 on every double is a whole number; v + 0.5 would round away.
  if (std::fabs(v) >= 0x1p52) return v;
  const double t = std::trunc(v);
  // Moves half a unit away from zero, so that truncating gives the nearest whole number for either
  // sign.
  const double half = v < 0 ? v - 0.5 : v + 0.5;
  const double u = std::trunc(half);
  // Equal truncations mean a fraction below one half; a half that is not whole means there is no
  // tie. Only ties reach the next line, which picks the even neighbour: 2.5 has t = 2, u = 3 and
  // gives 2, while 3.5 gives 4.
  if (t == u || half != std::trunc(half)) return u;
  return std::fmod(t, 2.0) == 0.0 ? t : u;
}

// Uses the nearest quotient, so the result lies within half of b either way and may differ in sign
// from a: Rem(7, 4) = 7 - 4 * 2 = -1.
double Rem(double a, double b) { return a - b * RoundHalfEven(a / b); }

// For small x the root is close to 1 and the subtraction would cancel leading digits, so the power
// series x/2 + x^2/8 + ... is summed instead. At x = 0.01 the first term left out is about 1e-20,
// against a result of about 0.005.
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
  // n counts significant digits, held to 1 to 16.
  if (n < 1) n = 1;
  const unsigned int m = n < 16 ? n : 16;
  double d = std::fabs(x);
  int i = 0;
  // Brings d into [10^(m-1), 10^m), so that its whole part has m digits, with i as the net power
  // of ten. For 0.012345 and n = 3, d becomes 123.45 and i = 4; rounding to 123 and dividing by
  // 10^4 gives 0.0123.
  while (d < powersOfTen[m - 1]) {
    d *= 10;
    ++i;
  }
  while (d >= powersOfTen[m]) {
    d *= 0.1;
    --i;
  }
  d = RoundHalfEven(d);
  // Undoes the scaling in steps of at most 10^16, which keeps the table index within 16.
  for (; i > 16; i -= 16) d /= powersOfTen[16];
  for (; i < -16; i += 16) d *= powersOfTen[16];
  if (i > 0) d /= powersOfTen[i];
  else if (i < 0) d *= powersOfTen[-i];
  return std::copysign(d, x);
}

// Keeps n significant bits, with 0 taken as 1 and anything above 51 as 52. The power of two b
// gives the scaled value exactly n bits before the point: 11 with n = 3 becomes 5.5, rounds to the
// even 6 and scales back to 12.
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

// Base of the two-part mantissa in ParseScalar. Both parts stay below this before a digit is
// added, so ten times a part plus 9 is under 10^19 and fits 64 bits.
constexpr unsigned long long kTenTo18 = 1000000000000000000ULL;
// Exponents beyond this give 0 or infinity anyway; the bound keeps the
// exponent's integer from overflowing.
constexpr long long kExponentLimit = 100000;
// Fraction digits beyond this add nothing a double holds.
constexpr unsigned int kMaxPrecision = 230;

const char kDegreeSign[] = "\xc2\xb0";   // U+00B0
const char kMinuteSign[] = "\xc2\xb4";   // U+00B4
const char kSecondSign[] = "\xcb\x9d";   // U+02DD

}  // namespace

// Reads an optional sign, digits with at most one point, an exponent and a percent sign, or three
// asterisks for NaN. It stops at the first character that does not fit and leaves it unread; on
// false the mark is put back and out is untouched.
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

  unsigned long long low = 0, units = 0;
  long long scale = 0, exponent = 0;
  bool point = false, inExponent = false, exponentNegative = false, exponentNonZero = false;
  bool percent = false;
  int digits = 0;
  while (!text.EndOfMark()) {
    const unsigned int c = text.TopChar();
    if (IsDigit(c)) {
      const unsigned digit = c - '0';
      if (inExponent) {
        // The test comes before the step, so the exponent can reach at most 999999.
        if (exponent < kExponentLimit) exponent = exponent * 10 + digit;
        if (digit != 0) exponentNonZero = true;
      } else if (units >= kTenTo18) {
        // The mantissa is full: a further digit before the point only raises the power of ten, one
        // after it is dropped.
        if (!point) ++scale;
      } else {
        // The carry out of low goes into units. Each fraction digit taken in lowers scale, so
        // "12.5e2" ends with 125, scale -1 and exponent 2, which is 125 * 10 = 1250.
        const unsigned long long shifted = low * 10 + digit;
        units = units * 10 + shifted / kTenTo18;
        low = shifted % kTenTo18;
        if (point) --scale;
      }
      ++digits;
    } else if (IsDecimalPoint(c)) {
      if (point || inExponent) break;
      point = true;
    } else if (c == 'E' || c == 'e') {
      if (inExponent) break;
      inExponent = true;
      // Counting starts again, so an exponent without digits, as in "5e", fails as a whole.
      digits = 0;
    } else if (IsMinus(c) || IsPlus(c)) {
      // A sign after a non-zero exponent digit ends the number: "2e3-1" gives 2000 and leaves "-1"
      // unread.
      if (!inExponent || exponentNonZero) break;
      if (IsMinus(c)) {
        if (exponentNegative) break;
        exponentNegative = true;
      } else if (exponentNegative) {
        break;
      }
    } else if (IsPercent(c) && digits > 0) {
      // The break skips the increment at the end of the loop, so the percent sign is stepped over
      // here.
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
  const double mantissa = static_cast<double>(units) * 1e18 + static_cast<double>(low);
  // A zero mantissa stays zero, whatever power of ten it is scaled by.
  double value = mantissa == 0 ? 0.0 : mantissa * TenToX(double(scale + (exponentNegative ? -exponent : exponent)));
  if (negative) value = -value;
  if (percent) value /= 100;
  *out = value;
  return true;
}

UTF8String UnparseScalar(double x, unsigned int precision, bool commas) {
  if (std::isnan(x)) return UTF8String("***");
  if (precision > kMaxPrecision) precision = kMaxPrecision;
  // Adds half a unit of the last decimal, so that cutting off digits below rounds: 1.996 at
  // precision 2 becomes 2.001.
  double r = std::fabs(x) + 5 * TenToX(-double(precision) - 1);
  // The negated test also catches infinity, as beyond 2^63 the conversion to a whole number has no
  // room.
  if (!(r <= 0x1p63)) return UTF8String("***");
  // 2^63 itself does not fit a signed integer, but does an unsigned one.
  const unsigned long long whole = static_cast<unsigned long long>(r);
  std::string text;
  if (x < 0) text += '-';
  const std::string digits = UnparseWhole(whole).Units();
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (commas && i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  if (precision > 0) {
    text += '.';
    double fraction = r - static_cast<double>(whole);
    for (unsigned int k = 0; k < precision; ++k) {
      fraction *= 10;
      const int digit = static_cast<int>(fraction);
      text += static_cast<char>('0' + digit);
      fraction -= digit;
    }
    // Drops trailing zeros but leaves one digit after the point: "2.00" becomes "2.0".
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '0' && text[end - 2] != '.') --end;
    text.resize(end);
  }
  return UTF8String(text);
}

// fValue changes only on success. Three asterisks count as success and store NaN.
bool Radians::Retrieve(ParserString& text) {
  double value;
  if (!ParseScalar(text, &value)) return false;
  fValue = value;
  return true;
}

UTF8String Radians::Store(unsigned char precision) const { return UnparseScalar(fValue, precision, false); }

namespace {

// An optional minus and decimal digits, as many as there are, to the nearest double;
// false with the mark back when there is no digit or the number is out of range.
bool ParseWholeDegrees(ParserString& text, double* out) {
  HoldParserMark hold(&text);
  const bool negative = IsMinus(text.TopChar());
  if (negative) text.IncrementMark();
  std::string digits;
  while (IsDigit(text.TopChar())) {
    digits += static_cast<char>(text.TopChar());
    text.IncrementMark();
  }
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Too many digits for a double, such as 400 nines, show up as an error and not as infinity.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    hold.Backup();
    return false;
  }
  *out = negative && value != 0 ? -value : value;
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
  // The exponent plus one is the number of digits before the point: 1.5e+03 has the digits 15 and
  // length 4, so two zeros follow.
  const std::size_t length = static_cast<std::size_t>(std::stoi(shortest.substr(e + 1))) + 1;
  if (digits.size() < length) digits.append(length - digits.size(), '0');
  return digits;
}

}  // namespace

// Accepts decimal degrees, or degrees with minutes and seconds set off by signs or slashes:
// "12/30/18" is 12 + 30/60 + 18/3600 = 12.505. On failure the outer hold also gives back the
// skipped white space, and fValue keeps its value.
bool Degrees::Retrieve(ParserString& text) {
  HoldParserMark hold(&text);
  text.StripWhitespace();
  // The sign is taken from the text, because ParseWholeDegrees returns a plain 0 for "-0"; without
  // it, minus zero degrees 30 minutes would read as +0.5.
  const bool negative = IsMinus(text.TopChar());
  const double sign = negative ? -1.0 : 1.0;
  double value;
  if (!ParseWholeDegrees(text, &value)) {
    hold.Backup();
    return false;
  }
  if (IsDecimalPoint(text.TopChar())) {
    double fraction;
    if (!ParseDecimalOnly(text, &fraction)) {
      hold.Backup();
      return false;
    }
    value += sign * fraction;
  } else if (IsDegree(text.TopChar()) || IsSlash(text.TopChar())) {
    text.IncrementMark();
    unsigned long long minutes = 0;
    double seconds = 0;
    if (ParseWhole(text, &minutes)) {
      // Minutes must be closed by their sign or a slash, while the sign after the seconds may be
      // missing.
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

// Splits the angle into whole degrees, minutes and rounded seconds and leaves out zero parts at
// the end. Infinity and NaN both become "***".
UTF8String Degrees::Store(unsigned char precision) const {
  const double x = fValue;
  if (!std::isfinite(x)) return UnparseScalar(Nan, 0, false);
  double d = std::trunc(x);
  const double m = std::fabs(x - d) * 60;
  double mi = std::trunc(m);
  const double scale = TenToX(precision);
  double s = RoundHalfEven((m - mi) * 60 * scale) / scale;
  // Rounding can fill up a minute, and that a degree: 1.99999999 at precision 0 has 59 minutes and
  // 60 seconds, which carries to exactly 2 degrees.
  if (s == 60) {
    s = 0;
    mi += 1;
  }
  if (mi == 60) {
    mi = 0;
    // d still has its sign here, so the carry goes away from zero.
    d += x < 0 ? -1 : 1;
  }
  std::string text;
  // Written from x, not d: for -0.5 the whole degrees are zero and would lose the minus.
  if (x < 0) text += '-';
  text += WholeDegreesText(std::fabs(d));
  text += kDegreeSign;
  // Zero minutes are written when seconds follow, since Retrieve reads the first number after the
  // degree sign as minutes.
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
