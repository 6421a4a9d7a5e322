/*
 * Turns a dash pattern into text and back. Parsing collects the lengths in a local vector and
 * replaces the caller's only after the last check.
 */
#include "LineStyleDashes.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Formatting.h"
#include "Parsing.h"

UTF8String FormatDashes(const std::vector<float>& dashes) {
  if (dashes.empty()) return UTF8String("none");
  return Formatting::List(
      dashes.begin(), dashes.end(), [](float length) { return Formatting::Double(length, 4); }, UTF8String(" "));
}

bool ParseDashes(const UTF8String& text, std::vector<float>& dashes) {
  std::string word = Parsing::RemoveWhitespace(text).Units();
  // The unsigned char parameter matters: tolower is undefined for the negative values a plain char
  // can hold.
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (word == "none") {
    dashes.clear();
    return true;
  }
  std::vector<UTF8String> pieces;
  Parsing::Split(text, pieces, UTF8String(" ,;"));
  std::vector<float> lengths;
  for (const UTF8String& piece : pieces) {
    double value = 0;
    if (!Parsing::Double(piece, value)) return false;
    const float length = static_cast<float>(value);
    // Tested after narrowing, because 1e39 is finite as a double but not as a float.
    if (!std::isfinite(length) || length < 0) return false;
    lengths.push_back(length);
  }
  // all_of is true for an empty range, hence the first test: blank text passes, "0 0" is refused,
  // "0 3" passes.
  if (!lengths.empty() && std::all_of(lengths.begin(), lengths.end(), [](float length) { return length == 0; }))
    return false;
  dashes = std::move(lengths);
  return true;
}
