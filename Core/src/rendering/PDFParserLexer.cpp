#include "PDFParserLexer.h"

#include <cmath>
#include <stdexcept>

namespace PDFParser {

unsigned HexToUnsigned(char c) {
  const unsigned u = static_cast<unsigned char>(c);
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return u - 55;
}

char HexToChar(char high, char low) {
  if (!IsHexadecimal(high) || !IsHexadecimal(low))
    throw std::invalid_argument("Don't give non-hex characters to HexToChar");
  return static_cast<char>(HexToUnsigned(high) * 16 + HexToUnsigned(low));
}

double ParseNumber(const std::string& text, std::size_t& pos, std::size_t end) {
  static const char* const kNoNumber = "Do not call ParseNumber without numeric content";
  if (pos >= end) throw std::invalid_argument(kNoNumber);
  const char first = text[pos];
  if (first != '-' && first != '.' && !IsDigit(first)) throw std::invalid_argument(kNoNumber);
  bool negative = false;
  if (first == '-') {
    negative = true;
    if (++pos >= end) throw std::invalid_argument(kNoNumber);
    if (text[pos] != '.' && !IsDigit(text[pos])) throw std::invalid_argument("Incomplete number in ParseNumber");
  }
  double value = 0;
  bool digits = false;
  for (; pos < end && IsDigit(text[pos]); ++pos) {
    value = value * 10 + (text[pos] - '0');
    digits = true;
  }
  if (pos < end && text[pos] == '.') {
    ++pos;
    if (pos < end && IsDigit(text[pos])) {
      double f = 0, scale = 0.1;
      f = text[pos++] - '0';
      for (; pos < end && IsDigit(text[pos]); ++pos) {
        f = f * 10 + (text[pos] - '0');
        scale *= 0.1;
      }
      value += f * scale;
    } else if (!digits) {
      throw std::invalid_argument(kNoNumber);
    }
  }
  // Thousands of digits overflow to infinity (or infinity times a vanished scale).
  if (!std::isfinite(value)) throw std::invalid_argument("Number out of range in PDF content");
  return negative ? -value : value;
}

std::string ParseEscapeInLiteral(const std::string& text, std::size_t& pos, std::size_t end) {
  if (pos >= end || text[pos] != '\\')
    throw std::invalid_argument("Do not call ParseEscapeInLiteral without escape character");
  if (++pos >= end) return std::string();
  const char c = text[pos++];
  switch (c) {
    case 'n': return std::string(1, '\n');
    case 'r': return std::string(1, '\r');
    case 't': return std::string(1, '\t');
    case 'b': return std::string(1, '\b');
    case 'f': return std::string(1, '\f');
    case '(':
    case ')':
    case '\\': return std::string(1, c);
    default: break;
  }
  if (!IsOctet(c)) throw std::invalid_argument("Unknown escape sequence in PDF string literal");
  if (pos + 2 > end || !IsOctet(text[pos]) || !IsOctet(text[pos + 1]))
    throw std::invalid_argument("PDF string literal octal value must be exactly 3 octets");
  const unsigned value = 64 * unsigned(c - '0') + 8 * unsigned(text[pos] - '0') + unsigned(text[pos + 1] - '0');
  pos += 2;
  return std::string(1, static_cast<char>(value & 0xFF));
}

std::string ParseRegularChars(const std::string& text, std::size_t& pos, std::size_t end) {
  const std::size_t start = pos;
  while (pos < end && IsRegularChar(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

std::string ParseAlphanumeric(const std::string& text, std::size_t& pos, std::size_t end) {
  const std::size_t start = pos;
  while (pos < end && IsAlphanumeric(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

std::string ParseLiteral(const std::string& text, std::size_t& pos, std::size_t end) {
  std::string out;
  for (++pos; pos < end;) {
    const char c = text[pos];
    if (c == ')') {
      ++pos;
      return out;
    }
    if (c == '\\') {
      out += ParseEscapeInLiteral(text, pos, end);
    } else {
      // Copy the run up to the next backslash or closing parenthesis at once.
      const std::size_t start = pos;
      while (pos < end && text[pos] != ')' && text[pos] != '\\') ++pos;
      out.append(text, start, pos - start);
    }
  }
  throw std::invalid_argument("ParseLiteral found no closing )");
}

std::string ParseHex(const std::string& text, std::size_t& pos, std::size_t end) {
  static const char* const kNoEnd = "ParseHex found no terminal >";
  static const char* const kNotHex = "ParseHex found a non-hexadecimal character";
  std::string out;
  for (++pos;;) {
    if (pos >= end) throw std::invalid_argument(kNoEnd);
    const char high = text[pos];
    if (high == '>') {
      ++pos;
      return out;
    }
    if (!IsHexadecimal(high)) throw std::invalid_argument(kNotHex);
    if (++pos >= end) throw std::invalid_argument(kNoEnd);
    const char low = text[pos++];
    if (!IsHexadecimal(low)) throw std::invalid_argument(kNotHex);
    out += HexToChar(high, low);
  }
}

std::string ParseName(const std::string& text, std::size_t& pos, std::size_t end) {
  ++pos;
  return ParseRegularChars(text, pos, end);
}

void SkipComment(const std::string& text, std::size_t& pos, std::size_t end) {
  while (pos < end && !IsEOL(text[pos])) ++pos;
}

}  // namespace PDFParser
