#pragma once
// Which legacy text encodings can write a Unicode character.
#include <cstdint>
#include <exception>
#include <vector>

#include "Set.h"

namespace Encodings {

enum Supported : unsigned char {
  Standard = 0,            // Adobe standard encoding
  MacRoman = 1,            // PDF's MacRomanEncoding
  Japanese = 2,            // Shift JIS
  Korean = 3,              // Unified Hangul Code
  ChineseTraditional = 4,  // Big Five
  ChineseSimplified = 5,   // GBK
};
typedef Set<Supported, unsigned char, 6, false> SupportedSet;

// Identifiers of the encodings in the built-in table.
enum : unsigned int {
  kAdobeStandardID = 0,
  kMacRomanID = 1,
  kGBKID = 8,
  kBigFiveID = 22,
  kShiftJISID = 35,
  kKoreanID = 54,
};

struct UnicodeToEncoding {
  unsigned int fCode;      // a single byte or lead byte << 8 | trail byte
  unsigned int fEncoding;  // identifier
};

class Error : public std::exception {
 public:
  explicit Error(uint32_t code) : fCode(code) {}
  const char* what() const noexcept override;
  uint32_t Code() const { return fCode; }

 private:
  uint32_t fCode;
};

// The encodings that can write the code point.
SupportedSet MapUnicodeTo(unsigned int codePoint);

// The codes of the code point in the encoding of that identifier, in table order.
std::vector<unsigned int> CodesOf(unsigned int codePoint, unsigned int identifier);

// The number of rows of the built-in table, terminators excluded: all of them, or
// those of the encoding of that identifier (0 for an identifier without a run).
std::size_t TableRowCount();
std::size_t TableRowCount(unsigned int identifier);

}  // namespace Encodings
