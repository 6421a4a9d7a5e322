#pragma once
// varmolt export DOC OUT [options]: File > Export without a window.
#include "UTFString.h"

int RunExport(int argc, char** argv);

// A folder given as OUT (an existing one, or a name ending in "/") is refused: the
// message printed, 2 answered, nothing written; 0 for a file name.
int RefuseExportTarget(const char* command, const UTF8String& out);
// After an export to OUT: names the file written when the format's extension was
// added to OUT.
void NoteExportTarget(const char* command, const UTF8String& out);
