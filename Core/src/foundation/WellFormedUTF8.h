#pragma once
// Checking UTF-8 that came from outside (files, documents, scripts) and replacing what
// is not well formed, for the libraries and the lines that require UTF-8.
#include <cstddef>
#include <string>

// The length of the well-formed UTF-8 sequence at p (1 to 4 bytes: no overlong form,
// no surrogate, nothing above U+10FFFF), or 0 when p starts none; p < end.
std::size_t WellFormedUTF8Length(const unsigned char* p, const unsigned char* end);
// Whether the well-formed sequence at p, of that length, encodes a noncharacter
// (U+FDD0 to U+FDEF, and the last two code points of every plane).
bool IsUTF8Noncharacter(const unsigned char* p, std::size_t length);

bool IsWellFormedUTF8(const std::string& bytes);

// The bytes with every byte that starts no well-formed sequence (and, with
// noncharacters, every noncharacter) replaced by U+FFFD; whether any was is replaced.
bool ReplaceIllFormedUTF8(std::string& bytes, bool noncharacters = false);
