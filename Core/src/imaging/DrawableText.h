#pragma once
// Text that came from outside (scripts, files, documents) checked before it is drawn:
// cairo refuses, and puts its context into an error state for, text that is not
// well-formed UTF-8 or that holds a noncharacter.
#include "UTFString.h"
#include "WellFormedUTF8.h"

// The text with every byte that starts no well-formed sequence, and every
// noncharacter, replaced by U+FFFD; the text itself (and its tag) when there is none.
UTF8String DrawableText(const UTF8String& text);
