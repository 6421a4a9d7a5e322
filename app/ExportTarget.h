#pragma once
// What the export commands say about the file they write.
#include "CommandLine.h"

// A folder given as OUT (an existing one, or a name ending in "/") is refused: the
// message printed, 2 answered, nothing written; 0 for a file name.
int RefuseExportTarget(const CommandLine::Command& command, const UTF8String& out);
// After an export to OUT: names the file written when the format's extension was
// added to OUT.
void NoteExportTarget(const CommandLine::Command& command, const UTF8String& out);
