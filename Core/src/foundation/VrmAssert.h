#pragma once
// The assertion handler every internal check calls.
#include "UTFString.h"

// Source path from "Core/src/", "Framework/src/", ... on, without the folder of the
// file's library: "Core/src/foundation/Hash.cpp" is recorded as "Core/src/Hash.cpp".
const char* VrmSourcePath(const char* file);

void ASSERTION_FAILED(const char* file, int line, const char* expression);
// Returns 'd' (Debug), 'i' (Ignore These), 's' (Skip) or 'a' (Abort, headless only).
char ASSERTION_FAILED_UI(const UTF8String& message, const UTF8String& information);

// The answer without a person at the program, from VARMOLT_ASSERTION_ANSWER, else the
// special setting "debug/assertion_answer": "Debug",
// "Ignore These", "Skip" or "Abort" (any case; the first letter is enough). Skip otherwise.
char HeadlessAssertionAnswer();

#define VRM_ASSERT(expr) \
  ((expr) ? (void)0 : ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, #expr))
