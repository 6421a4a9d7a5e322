/*
 * Scans bytes for well-formed UTF-8, either to give a verdict or to rewrite the string with
 * U+FFFD. Both walks step by the length that WellFormedUTF8Length returns, where 0 marks a byte
 * that starts no sequence. The noncharacter test relies on that length and must follow it.
 */
#include "WellFormedUTF8.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

std::size_t WellFormedUTF8Length(const unsigned char* p, const unsigned char* end) {
  const unsigned c = p[0];
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the second byte's range
  if (c < 0x80)
    return 1;
  else if (c >= 0xC2 && c <= 0xDF)
    length = 2;
  else if (c >= 0xE0 && c <= 0xEF)
    length = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4)
    length = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
  else
    return 0;
  // The length test comes first, so a sequence cut off by end is refused before p[1] is read.
  if (std::size_t(end - p) < length || p[1] < low || p[1] > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (p[k] < 0x80 || p[k] > 0xBF) return 0;
  return length;
}

bool IsUTF8Noncharacter(const unsigned char* p, std::size_t length) {
  if (length < 3) return false;
  unsigned code = p[0] & (length == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < length; ++k) code = code << 6 | (p[k] & 0x3F);
  // The mask ignores the plane and the last bit: F0 9F BF BF decodes to 0x1FFFF and matches.
  return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
}

bool IsWellFormedUTF8(const std::string& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* end = p + bytes.size();
  while (p < end) {
    const std::size_t length = WellFormedUTF8Length(p, end);
    if (length == 0) return false;
    p += length;
  }
  return true;
}

bool ReplaceIllFormedUTF8(std::string& bytes, bool noncharacters) {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* end = begin + bytes.size();
  std::string out;
  bool replaced = false;
  for (const unsigned char* p = begin; p < end;) {
    const std::size_t length = WellFormedUTF8Length(p, end);
    const bool kept = length > 0 && !(noncharacters && IsUTF8Noncharacter(p, length));
    // Nothing is copied until the first replacement, so a string that needs none stays untouched.
    if (!kept && !replaced) {
      out.assign(bytes, 0, std::size_t(p - begin));
      replaced = true;
    }
    if (!kept)
      out += kReplacement;
    else if (replaced)
      out.append(reinterpret_cast<const char*>(p), length);
    // A bad byte is skipped alone, so a broken sequence can yield several replacements.
    p += length > 0 ? length : 1;
  }
  if (replaced) bytes = std::move(out);
  return replaced;
}
