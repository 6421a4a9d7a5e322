// The parser string, its character classes and the integer parsers.
#include "ParserString.h"

#include <algorithm>
#include <limits>

// Text that fails to convert leaves the string empty, so parsers see the end at once; the tag is
// kept either way.
ParserString::ParserString(const UTFString<UTF8StringTraits>& text) {
  UTFString<UTF32StringTraits> converted;
  if (converted.ConvertFrom(text) == conversionOK) fText = converted;
  fText.SetTag(text.Tag());
  ResetMark();
}

void ParserString::ResetMark() { fMark = 0; }

int64_t ParserString::IncrementMark() { return IncrementMark(1); }

// A move that would leave the text is refused, not clamped: with 5 code points and the mark at 4,
// a step of 2 leaves it at 4.
int64_t ParserString::IncrementMark(int by) {
  const int64_t to = fMark + by;
  if (to >= 0 && to <= static_cast<int64_t>(fText.size())) fMark = to;
  return fMark;
}

int64_t ParserString::GetMark() const { return fMark; }

bool ParserString::EndOfMark() const { return fMark >= static_cast<int64_t>(fText.size()); }

void ParserString::StripWhitespace() {
  while (!EndOfMark() && IsWhitespace(TopChar())) IncrementMark();
}

// A 0 can also be a real code point in the text, so only EndOfMark tells the end for certain.
unsigned int ParserString::TopChar() const {
  return EndOfMark() ? 0 : static_cast<unsigned int>(fText[static_cast<std::size_t>(fMark)]);
}

// Converts the text from its start, wherever the mark stands.
UTFString<UTF8StringTraits> ParserString::String() const {
  UTFString<UTF8StringTraits> result;
  result.ConvertFrom(fText);
  result.SetTag(fText.Tag());
  return result;
}

// Matches a prefix, not a whole word: "north" also matches the start of "northern". A mismatch
// puts the mark back before the skipped blanks.
bool ParserString::IsSubstring(const UTFString<UTF8StringTraits>& word) {
  HoldParserMark hold(this);
  StripWhitespace();
  if (EndOfMark()) return false;
  for (char byte : word.Units()) {
    // Bytes widen as signed values, so only ASCII can match a code point.
    const int32_t wanted = static_cast<signed char>(byte);
    if (EndOfMark() || static_cast<int64_t>(TopChar()) != wanted) {
      hold.Backup();
      return false;
    }
    IncrementMark();
  }
  return true;
}

namespace {

// Spaces and tabs, with allowMinus an optional minus, then decimal digits of a
// T. A negative value is accumulated downwards, so that the most negative one
// fits. A value out of range writes overflowValue and fails; every failure
// puts the mark back.
template <class T>
bool ParseDigits(ParserString& text, bool allowMinus, T overflowValue, T* out) {
  HoldParserMark hold(&text);
  text.StripWhitespace();
  const bool negative = allowMinus && !text.EndOfMark() && IsMinus(text.TopChar());
  // No blanks are skipped after the minus, so "- 5" fails.
  if (negative) text.IncrementMark();
  if (text.EndOfMark() || !IsDigit(text.TopChar())) {
    hold.Backup();
    return false;
  }
  constexpr T kMin = std::numeric_limits<T>::min();
  constexpr T kMax = std::numeric_limits<T>::max();
  T value = 0;
  bool overflow = false;
  while (!text.EndOfMark() && IsDigit(text.TopChar())) {
    const T digit = static_cast<T>(text.TopChar() - '0');
    if (negative) {
      // Tests before multiplying, so value itself never overflows. For a 64-bit minimum ending in
      // 808, the value -922337203685477580 still accepts the digit 8, as the limit is the same
      // number; for 9 the limit is -922337203685477579 and the flag is set.
      if (value < (kMin + digit) / 10) overflow = true;
      else value = value * 10 - digit;
    } else {
      // The mirror image for positive values: with a maximum ending in 807, 922337203685477580
      // accepts a 7 and refuses an 8.
      if (value > (kMax - digit) / 10) overflow = true;
      else value = value * 10 + digit;
    }
    text.IncrementMark();
  }
  // The flag is never cleared, so the result is refused even if later digits passed the test.
  // Unlike a failure for lack of digits, this one writes to out.
  if (overflow) {
    *out = overflowValue;
    hold.Backup();
    return false;
  }
  *out = value;
  return true;
}

}  // namespace

// Accepts no sign, so "-5" fails. Overflow writes 0, which is also a valid value; only the return
// value tells them apart.
bool ParseWhole(ParserString& text, unsigned long long* out) { return ParseDigits(text, false, 0ULL, out); }

// Accepts a minus but no plus. Overflow writes the most negative value and returns false, while
// the same value read from the text returns true.
bool ParseInteger(ParserString& text, long long* out) {
  return ParseDigits(text, true, std::numeric_limits<long long>::min(), out);
}

// Reads a point and at least one digit, with no blanks skipped: ".25" gives 2/10 + 5/100. A point
// without a digit after it is left unread.
bool ParseDecimalOnly(ParserString& text, double* out) {
  HoldParserMark hold(&text);
  if (text.EndOfMark() || !IsDecimalPoint(text.TopChar())) return false;
  text.IncrementMark();
  if (text.EndOfMark() || !IsDigit(text.TopChar())) {
    hold.Backup();
    return false;
  }
  // Powers of ten are exact up to 10^22, so each digit's part is rounded once.
  double sum = 0, power = 1;
  while (!text.EndOfMark() && IsDigit(text.TopChar())) {
    power *= 10;
    sum += (text.TopChar() - '0') / power;
    text.IncrementMark();
  }
  *out = sum;
  return true;
}

// Needs a digit before any point, so ".5" fails, and skips no blanks. "-2.5" becomes -1 * (2 +
// 0.5). Reading stops at an exponent: "1e3" gives 1 with the mark on the "e". On failure out is
// untouched and the mark is where it began.
bool ParseScalarNoExponent(ParserString& text, bool allowSign, double* out) {
  HoldParserMark hold(&text);
  if (text.EndOfMark()) return false;
  double factor = 1;
  if (allowSign) {
    if (IsMinus(text.TopChar())) {
      factor = -1;
      text.IncrementMark();
    } else if (IsPlus(text.TopChar())) {
      text.IncrementMark();
    }
  }
  if (text.EndOfMark() || !IsDigit(text.TopChar())) {
    hold.Backup();
    return false;
  }
  double value = 0;
  while (!text.EndOfMark() && IsDigit(text.TopChar())) {
    value = value * 10 + (text.TopChar() - '0');
    text.IncrementMark();
  }
  double fraction = 0;
  // The fraction is optional. For "5." the call fails and restores the mark, so the result is 5
  // and the point remains for the caller.
  if (!ParseDecimalOnly(text, &fraction)) fraction = 0;
  *out = factor * (value + fraction);
  return true;
}

// The lead byte tells the sequence length and each following byte carries six bits. U+00E9 becomes
// C3 A9, and U+2212 becomes E2 88 92.
void AppendUTF8(std::string& out, unsigned long c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

UTFString<UTF8StringTraits> UnparseWhole(unsigned long long value) {
  std::string digits;
  // The loop runs at least once, so 0 gives "0". Digits come out lowest first and are reversed at
  // the end.
  do {
    digits += static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return UTFString<UTF8StringTraits>(digits);
}

UTFString<UTF8StringTraits> UnparseInteger(long long value) {
  if (value >= 0) return UnparseWhole(static_cast<unsigned long long>(value));
  // Negative remainders, so that the most negative value needs no negation.
  std::string digits;
  // For -42 the remainders are -2 and -4, giving "24"; the appended minus and the reversal make
  // "-42". The sign is the ASCII hyphen, not the code point Minus returns, and ParseInteger
  // accepts both.
  do {
    digits += static_cast<char>('0' - value % 10);
    value /= 10;
  } while (value != 0);
  digits += '-';
  std::reverse(digits.begin(), digits.end());
  return UTFString<UTF8StringTraits>(digits);
}

bool IsDigit(unsigned int c) { return c >= 0x30 && c <= 0x39; }
// Line ends are not included, so StripWhitespace stops at the end of a line.
bool IsWhitespace(unsigned int c) { return c == 0x09 || c == 0x20; }
bool IsSpace(unsigned int c) { return c == 0x20; }
bool IsAlphabetic(unsigned int c) { return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A); }
// Carriage return and line feed each count, so a CR LF pair is two line ends to a caller that
// steps one code point at a time.
bool IsEndOfLine(unsigned int c) { return c == 0x0D || c == 0x0A; }
// Takes both the ASCII hyphen and the Unicode minus sign U+2212.
bool IsMinus(unsigned int c) { return c == 0x2D || c == 0x2212; }
bool IsPlus(unsigned int c) { return c == 0x2B; }
bool IsDecimalPoint(unsigned int c) { return c == 0x2E; }
bool IsDegree(unsigned int c) { return c == 0xB0; }
// Besides the prime U+2032 this takes the apostrophe, the acute accent and the right single quote,
// which are often typed in its place.
bool IsMinute(unsigned int c) { return c == 0x27 || c == 0xB4 || c == 0x2019 || c == 0x2032; }
// The double counterparts of the minute marks. The plain quotation mark 0x22 is also what
// IsLeftQuote and IsRightQuote accept, so a parser must tell them apart by context.
bool IsSecond(unsigned int c) { return c == 0x22 || c == 0x2DD || c == 0x201D || c == 0x2033; }
// Takes slash and backslash, while IsSlash takes only the slash.
bool IsPathSeparator(unsigned int c) { return c == 0x2F || c == 0x5C; }
bool IsSlash(unsigned int c) { return c == 0x2F; }
bool IsPercent(unsigned int c) { return c == 0x25; }
bool IsAsterisk(unsigned int c) { return c == 0x2A; }
bool IsLeftParenthesis(unsigned int c) { return c == 0x28; }
bool IsRightParenthesis(unsigned int c) { return c == 0x29; }
bool IsLeftBracket(unsigned int c) { return c == 0x5B; }
bool IsRightBracket(unsigned int c) { return c == 0x5D; }
bool IsLeftBrace(unsigned int c) { return c == 0x7B; }
bool IsRightBrace(unsigned int c) { return c == 0x7D; }
// Opening and closing quotes are the same code point, so only the position in the text tells which
// one is meant.
bool IsLeftQuote(unsigned int c) { return c == 0x22; }
bool IsRightQuote(unsigned int c) { return c == 0x22; }
// The same comma as IsVectorSeparator, so the character alone does not show which kind of list is
// being read.
bool IsLatLongSeparator(unsigned int c) { return c == 0x2C; }
bool IsVectorSeparator(unsigned int c) { return c == 0x2C; }
bool IsRadian(unsigned int c) { return c == 0xAE; }

// Each getter from here on returns a code point that its matching test above accepts, so text
// written with them can be recognised again. Where a test accepts several, the getter picks one:
// U+2212 for minus, U+2032 for minutes, U+2033 for seconds. Keep the pairs in step when changing
// either side.
unsigned int Space(Languages, GlyphEncodings) { return 0x20; }
// Gives the carriage return alone, though IsEndOfLine also accepts a line feed.
unsigned int EndOfLine(Languages, GlyphEncodings) { return 0x0D; }
unsigned int Minus(Languages, GlyphEncodings) { return 0x2212; }
unsigned int Plus(Languages, GlyphEncodings) { return 0x2B; }
unsigned int DecimalPoint(Languages, GlyphEncodings) { return 0x2E; }
unsigned int Degree(Languages, GlyphEncodings) { return 0xB0; }
unsigned int Minute(Languages, GlyphEncodings) { return 0x2032; }
unsigned int Second(Languages, GlyphEncodings) { return 0x2033; }
unsigned int PathSeparator(Languages, GlyphEncodings) { return 0x2F; }
unsigned int Slash(Languages, GlyphEncodings) { return 0x2F; }
unsigned int Percent(Languages, GlyphEncodings) { return 0x25; }
unsigned int Asterisk(Languages, GlyphEncodings) { return 0x2A; }
unsigned int LeftParenthesis(Languages, GlyphEncodings) { return 0x28; }
unsigned int RightParenthesis(Languages, GlyphEncodings) { return 0x29; }
unsigned int LeftBracket(Languages, GlyphEncodings) { return 0x5B; }
unsigned int RightBracket(Languages, GlyphEncodings) { return 0x5D; }
unsigned int LeftBrace(Languages, GlyphEncodings) { return 0x7B; }
unsigned int RightBrace(Languages, GlyphEncodings) { return 0x7D; }
unsigned int LeftQuote(Languages, GlyphEncodings) { return 0x22; }
unsigned int RightQuote(Languages, GlyphEncodings) { return 0x22; }
unsigned int LatLongSeparator(Languages, GlyphEncodings) { return 0x2C; }
unsigned int VectorSeparator(Languages, GlyphEncodings) { return 0x2C; }
unsigned int Radian(Languages, GlyphEncodings) { return 0xAE; }
