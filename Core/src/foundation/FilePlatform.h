#pragma once
// The platform-specific side of the file layer.
#include "UTFString.h"

namespace File {
namespace Platform {
// The index of an error number of this platform in the table of error texts
// (matched by meaning), or -1 when the table has no such error.
int ErrorTextIndex(int errorNumber);
bool IsType(const UTF8String& path, const char* code);
}  // namespace Platform
}  // namespace File
