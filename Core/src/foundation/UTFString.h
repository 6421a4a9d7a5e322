#pragma once
// The system's string type over UTF-8, UTF-16 and UTF-32 code units, with a
// tag word carried alongside the text, and the conversions between encodings.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using UTF8 = unsigned char;
using UTF16 = unsigned short;
using UTF32 = unsigned int;

struct UTF8StringTraits {
  using unit_type = char;  // holds UTF-8 bytes
};
struct UTF16StringTraits {
  using unit_type = char16_t;
};
struct UTF32StringTraits {
  using unit_type = char32_t;
};

enum UTFConversionResult { conversionOK = 0, sourceExhausted = 1, targetExhausted = 2, sourceIllegal = 3 };
enum ConversionFlags { strictConversion = 0, lenientConversion = 1 };

template <class Traits>
class UTFString {
 public:
  using unit_type = typename Traits::unit_type;
  using string_type = std::basic_string<unit_type>;

  UTFString() = default;
  UTFString(const unit_type* text) : fUnits(text ? text : string_type()) {}
  UTFString(const string_type& units) : fUnits(units) {}
  UTFString(string_type&& units) : fUnits(std::move(units)) {}
  UTFString(const unit_type* begin, std::size_t count) : fUnits(begin, count) {}

  // The code units, without terminator.
  const string_type& Units() const { return fUnits; }
  string_type& MutableUnits() { return fUnits; }
  const unit_type* c_str() const { return fUnits.c_str(); }
  std::size_t size() const { return fUnits.size(); }
  std::size_t length() const { return fUnits.size(); }
  bool empty() const { return fUnits.empty(); }
  unit_type operator[](std::size_t i) const { return fUnits[i]; }

  uint32_t Tag() const { return fTag; }
  void SetTag(uint32_t tag) { fTag = tag; }  // only for restoring stored strings

  UTFString operator+(const UTFString& right) const {
    UTFString result(*this);
    result.fUnits += right.fUnits;
    return result;
  }
  UTFString operator+(const unit_type* right) const { return *this + UTFString(right); }
  UTFString& operator+=(const UTFString& right) {
    fUnits += right.fUnits;
    return *this;
  }
  UTFString& operator+=(const unit_type* right) {
    fUnits += right;
    return *this;
  }
  bool operator==(const UTFString& o) const { return fTag == o.fTag && fUnits == o.fUnits; }
  bool operator!=(const UTFString& o) const { return !(*this == o); }
  // Lexicographic on the units as unsigned values; the tag word is ignored.
  bool operator<(const UTFString& o) const;

  // Converts text of another encoding into this one; returns a UTFConversionResult.
  // On failure this string keeps its text and tag word.
  template <class OtherTraits>
  int ConvertFrom(const UTFString<OtherTraits>& source);

 private:
  uint32_t fTag = 0;
  string_type fUnits;
};

using UTF8String = UTFString<UTF8StringTraits>;
using UTF16String = UTFString<UTF16StringTraits>;
using UTF32String = UTFString<UTF32StringTraits>;

inline UTF8String operator+(const char* left, const UTF8String& right) { return UTF8String(left) + right; }

template <class Traits>
bool UTFString<Traits>::operator<(const UTFString& o) const {
  using U = std::make_unsigned_t<unit_type>;
  const std::size_t n = fUnits.size() < o.fUnits.size() ? fUnits.size() : o.fUnits.size();
  for (std::size_t i = 0; i < n; ++i) {
    const U a = static_cast<U>(fUnits[i]), b = static_cast<U>(o.fUnits[i]);
    if (a != b) return a < b;
  }
  return fUnits.size() < o.fUnits.size();
}

// Conversion routines of the Unicode reference code: they advance both cursors and
// return a UTFConversionResult. The sizing twins write nothing but count the units.
int ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags);
int ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart, UTF32* targetEnd, ConversionFlags flags);
int ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags);
int ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart, UTF32* targetEnd, ConversionFlags flags);
int ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags);
int ConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags);
int SizeOfConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, std::size_t* count, ConversionFlags flags);
int SizeOfConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, std::size_t* count, ConversionFlags flags);
int SizeOfConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, std::size_t* count, ConversionFlags flags);
int SizeOfConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd, std::size_t* count, ConversionFlags flags);
int SizeOfConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, std::size_t* count, ConversionFlags flags);
int SizeOfConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, std::size_t* count, ConversionFlags flags);
bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd);

// The members that exist: UTF-32 from UTF-8, UTF-8 from UTF-32, UTF-16 from UTF-8.
template <> template <> int UTFString<UTF32StringTraits>::ConvertFrom(const UTFString<UTF8StringTraits>&);
template <> template <> int UTFString<UTF8StringTraits>::ConvertFrom(const UTFString<UTF32StringTraits>&);
template <> template <> int UTFString<UTF16StringTraits>::ConvertFrom(const UTFString<UTF8StringTraits>&);

UTF8String AsUTF8String(int value);
UTF8String AsUTF8String(unsigned int value);
UTF8String AsUTF8String(double value);

void SplitCharactersInUTF8String(const UTF8String& text, std::vector<UTF8String>& out);
// Removes a UTF-8 byte-order mark or converts UTF-16 with either mark to UTF-8, in place.
void MakeUTF8BasedOnBOM(std::string& bytes);
template <class Unit>
void MakeUTF8ConversionHelper(std::string& bytes, bool swap);

// Jenkins hashlittle of the UTF-8 bytes with seed 0; the tag word takes no part.
struct UTF8StringHash {
  std::size_t operator()(const std::string& s) const;
  std::size_t operator()(const UTF8String& s) const { return (*this)(s.Units()); }
};

template <>
struct std::hash<UTF8String> {
  std::size_t operator()(const UTF8String& s) const { return UTF8StringHash()(s); }
};

using Languages = int;
namespace GlobalLanguage {
Languages GetGlobalLanguage();
void SetGlobalLanguage(Languages language);
}  // namespace GlobalLanguage
