#pragma once
// Values into text: printf-style formatting, numbered-placeholder substitution,
// numbers with bounded decimals, angles in degrees, minutes and seconds; and the
// system's general exception with a text.
#include <exception>
#include <string>

#include "UTFString.h"

namespace Formatting {

extern const UTF8String kEmptyString;

UTF8String StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "^1".."^9" are replaced by the arguments, "^^" gives "^"; the result keeps the template's tag.
UTF8String Substitute(const UTF8String& tmpl, const UTF8String& a1 = kEmptyString,
                      const UTF8String& a2 = kEmptyString, const UTF8String& a3 = kEmptyString,
                      const UTF8String& a4 = kEmptyString, const UTF8String& a5 = kEmptyString,
                      const UTF8String& a6 = kEmptyString, const UTF8String& a7 = kEmptyString,
                      const UTF8String& a8 = kEmptyString, const UTF8String& a9 = kEmptyString);

UTF8String Int(int value);
UTF8String Unsigned(unsigned int value);
// Fixed point with at most 16 decimals, trailing zeros removed; "Nan", "∞", "-∞".
UTF8String Double(double value, unsigned int decimals);
UTF8String DMS(double degrees);
UTF8String DMSLatitude(double degrees);
UTF8String DMSLongitude(double degrees);
UTF8String DMSCore(double degrees, bool isSigned, char positive, char negative);

// The texts that fn gives for each element, joined by separator.
template <class It, class Fn>
UTF8String List(It first, It last, Fn fn, const UTF8String& separator) {
  std::string out;
  for (It it = first; it != last; ++it) {
    if (it != first) out += separator.Units();
    out += UTF8String(fn(*it)).Units();
  }
  return UTF8String(out);
}

class Exception : public std::exception {
 public:
  explicit Exception(const char* text) : fMessage(text ? text : "") {}
  explicit Exception(const std::string& text) : fMessage(text) {}
  Exception(const UTF8String& tmpl, const UTF8String& a1, const UTF8String& a2 = kEmptyString,
            const UTF8String& a3 = kEmptyString, const UTF8String& a4 = kEmptyString,
            const UTF8String& a5 = kEmptyString, const UTF8String& a6 = kEmptyString,
            const UTF8String& a7 = kEmptyString, const UTF8String& a8 = kEmptyString,
            const UTF8String& a9 = kEmptyString)
      : fMessage(Substitute(tmpl, a1, a2, a3, a4, a5, a6, a7, a8, a9).Units()) {}
  explicit Exception(const UTF8String& text) : fMessage(text.Units()) {}
  ~Exception() override = default;
  const char* what() const noexcept override { return fMessage.c_str(); }

 private:
  std::string fMessage;
};

}  // namespace Formatting
