#pragma once
// Text that came from outside (scripts, files, documents) checked before it is drawn:
// cairo refuses, and puts its context into an error state for, text that is not
// well-formed UTF-8 or that holds a noncharacter.
#include <cstddef>
#include <string>

#include "UTFString.h"

// The length of the well-formed UTF-8 sequence at p (1 to 4 bytes: no overlong form,
// no surrogate, nothing above U+10FFFF), or 0 when p starts none; p < end.
std::size_t WellFormedUTF8Length(const unsigned char* p, const unsigned char* end);
// Whether the well-formed sequence at p, of that length, encodes a noncharacter
// (U+FDD0 to U+FDEF, and the last two code points of every plane).
bool IsUTF8Noncharacter(const unsigned char* p, std::size_t length);

bool IsWellFormedUTF8(const std::string& bytes);

// The text with every byte that starts no well-formed sequence, and every
// noncharacter, replaced by U+FFFD; the text itself (and its tag) when there is none.
UTF8String DrawableText(const UTF8String& text);
