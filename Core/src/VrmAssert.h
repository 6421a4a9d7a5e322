#pragma once
// The assertion handler every internal check calls.
#include "UTFString.h"

// Source path from "Core/src/", "Framework/src/", ... on.
const char* VrmSourcePath(const char* file);

void ASSERTION_FAILED(const char* file, int line, const char* expression);
// Returns 'd' (Debug), 'i' (Ignore These) or 's' (Skip).
char ASSERTION_FAILED_UI(const UTF8String& message, const UTF8String& information);

#define VRM_ASSERT(expr) \
  ((expr) ? (void)0 : ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, #expr))
