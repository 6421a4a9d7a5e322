#pragma once
// Values from whole texts typed by users or stored in settings and files:
// trimming, splitting, integers, reals, booleans, lists, and angles in
// degrees, minutes and seconds. Nothing here throws for bad text; every
// parser reports success by its result. Numbers are read in the C locale's
// form whatever the process locale.
#include <cstddef>
#include <vector>

#include "UTFString.h"

namespace Parsing {

// White space: tab, line feed, carriage return, blank, and the UTF-8 no-break
// space (C2 A0) when both its bytes lie in the range examined.
// Counts it at the start of [begin, end); a null end runs to the terminating zero.
std::size_t LeadingWhiteCount(const char* begin, const char* end);
// Counts it backwards from the byte `last` down to `first`.
std::size_t TrailingWhiteCount(const char* last, const char* first);

UTFString<UTF8StringTraits> RemoveWhitespace(const UTFString<UTF8StringTraits>& text, bool leading = true,
                                             bool trailing = true);

// Replaces out by the non-empty trimmed pieces between bytes of separators.
void Split(const UTFString<UTF8StringTraits>& text, std::vector<UTFString<UTF8StringTraits>>& out,
           const UTFString<UTF8StringTraits>& separators);

// The whole (trimmed) text is one number of the type. A valid leading number
// followed by other text is written to the output although the result is false.
bool Int(const UTFString<UTF8StringTraits>& text, int& value);
bool Unsigned(const UTFString<UTF8StringTraits>& text, unsigned int& value);
// Also "∞", "+∞", "-∞" and "infinity" with an optional sign in any case.
bool Double(const UTFString<UTF8StringTraits>& text, double& value);
bool Float(const UTFString<UTF8StringTraits>& text, float& value);
// "1", "true", "yes", "y" / "0", "false", "no", "n", the words in any case.
bool Bool(const UTFString<UTF8StringTraits>& text, bool& value);

// Splits the text and parses each piece; false at the first piece that fails
// (the values before it have been written).
template <class T, class OutputIterator, class Parser>
bool List(const UTFString<UTF8StringTraits>& text, const UTFString<UTF8StringTraits>& separators, Parser parser,
          OutputIterator out) {
  std::vector<UTFString<UTF8StringTraits>> pieces;
  Split(text, pieces, separators);
  for (const auto& piece : pieces) {
    T value{};
    if (!parser(piece, value)) return false;
    *out++ = value;
  }
  return true;
}
// The converter of List that takes each piece as it is.
inline bool Identity(const UTFString<UTF8StringTraits>& text, UTFString<UTF8StringTraits>& out) {
  out = text;
  return true;
}
template <class OutputIterator>
bool List(const UTFString<UTF8StringTraits>& text, const UTFString<UTF8StringTraits>& separators,
          bool (*parser)(const UTFString<UTF8StringTraits>&, int&), OutputIterator out) {
  return List<int>(text, separators, parser, out);
}

// Angles in degrees: decimal, or with ° ' " marks, or with slashes (12/30/15).
bool DMSCore(const UTFString<UTF8StringTraits>& text, double& degrees, bool allowNS, bool allowEW);
// At most 360 in magnitude, no hemisphere letter.
bool DMS(const UTFString<UTF8StringTraits>& text, double& degrees);
// At most 90 in magnitude; N or S may follow.
bool DMSLatitude(const UTFString<UTF8StringTraits>& text, double& degrees);
// From -180 to 360; E or W may follow.
bool DMSLongitude(const UTFString<UTF8StringTraits>& text, double& degrees);
// "latitude, longitude"; both are set only when both are valid.
bool DMSCoordinate(const UTFString<UTF8StringTraits>& text, double& latitude, double& longitude);
// For a point with latitude and longitude members in degrees (SphericalDegrees);
// its height is left alone.
template <class Point>
bool DMSCoordinate(const UTFString<UTF8StringTraits>& text, Point& point) {
  double latitude, longitude;
  if (!DMSCoordinate(text, latitude, longitude)) return false;
  point.latitude = latitude;
  point.longitude = longitude;
  return true;
}

// The grammar's action that moves the scratch number into a component.
void copy(const double* from, double* to);

}  // namespace Parsing
