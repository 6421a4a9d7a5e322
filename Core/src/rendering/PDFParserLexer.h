#pragma once
// The byte-level readers of the PDF reader. Each reader starts at text[pos], never
// reads at or beyond end, and leaves pos on the first byte it did not consume.
// The syntax is a strict subset of PDF's: numbers without sign or exponent, no
// nested parentheses or line continuations in literal strings, no white space in
// hexadecimal strings, no # escapes in names.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace PDFParser {

namespace detail {
enum : uint8_t { kWhite = 1, kDelimiter = 2, kDigit = 4, kOctet = 8, kAlpha = 16, kHex = 32, kEOL = 64 };
constexpr uint8_t ClassOf(unsigned c) {
  uint8_t k = 0;
  if (c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20) k |= kWhite;
  for (char d : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'})
    if (c == static_cast<unsigned>(d)) k |= kDelimiter;
  if (c >= '0' && c <= '9') k |= kDigit | kHex;
  if (c >= '0' && c <= '7') k |= kOctet;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) k |= kAlpha;
  if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) k |= kHex;
  if (c == 0x0A || c == 0x0D) k |= kEOL;
  return k;
}
constexpr std::array<uint8_t, 256> MakeByteClasses() {
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = ClassOf(c);
  return t;
}
inline constexpr std::array<uint8_t, 256> kByteClass = MakeByteClasses();
inline bool Is(char c, uint8_t mask) { return (kByteClass[static_cast<unsigned char>(c)] & mask) != 0; }
}  // namespace detail

inline bool IsPDFWhitespace(char c) { return detail::Is(c, detail::kWhite); }
inline bool IsDelimiter(char c) { return detail::Is(c, detail::kDelimiter); }
inline bool IsRegularChar(char c) { return !detail::Is(c, detail::kWhite | detail::kDelimiter); }
inline bool IsEOL(char c) { return detail::Is(c, detail::kEOL); }
inline bool IsDigit(char c) { return detail::Is(c, detail::kDigit); }
inline bool IsOctet(char c) { return detail::Is(c, detail::kOctet); }
inline bool IsAlpha(char c) { return detail::Is(c, detail::kAlpha); }
inline bool IsAlphanumeric(char c) { return detail::Is(c, detail::kAlpha | detail::kDigit); }
inline bool IsHexadecimal(char c) { return detail::Is(c, detail::kHex); }

// The value of a hexadecimal digit; any byte that is neither a digit nor a-f is
// taken as an upper-case letter, unchecked.
unsigned HexToUnsigned(char c);
// 16 value(high) + value(low); both must be hexadecimal digits.
char HexToChar(char high, char low);

// An optional minus, digits, optionally a point and digits; at least one digit.
// Refuses a number too large to be finite.
double ParseNumber(const std::string& text, std::size_t& pos, std::size_t end);
// pos on a backslash inside a literal string: the one decoded byte, or nothing
// when the backslash is the last byte.
std::string ParseEscapeInLiteral(const std::string& text, std::size_t& pos, std::size_t end);
// The longest run of regular characters (possibly empty).
std::string ParseRegularChars(const std::string& text, std::size_t& pos, std::size_t end);
// The longest run of ASCII letters and digits (possibly empty).
std::string ParseAlphanumeric(const std::string& text, std::size_t& pos, std::size_t end);

// The content tokenizer's steps. ParseLiteral starts on "(", ParseHex on "<",
// ParseName on "/", SkipComment on "%" (it stops before the end of line).
std::string ParseLiteral(const std::string& text, std::size_t& pos, std::size_t end);
std::string ParseHex(const std::string& text, std::size_t& pos, std::size_t end);
std::string ParseName(const std::string& text, std::size_t& pos, std::size_t end);
void SkipComment(const std::string& text, std::size_t& pos, std::size_t end);

}  // namespace PDFParser
