#pragma once
// The text form of a line style's dash pattern, as the line styles dialog shows and
// reads it.
#include <vector>

#include "UTFString.h"

// "none" for an empty pattern, else the lengths with at most 4 decimals and no
// trailing zeros, joined by single spaces.
UTF8String FormatDashes(const std::vector<float>& dashes);

// "none" in any case (trimmed) is the empty pattern; otherwise the lengths separated by
// any runs of spaces, commas and semicolons, so a blank text is the empty pattern too.
// False, with the pattern left as it was, when a piece is not a number, a length is
// negative or not finite, or every length is 0: cairo cannot draw such a pattern.
bool ParseDashes(const UTF8String& text, std::vector<float>& dashes);
