#pragma once
// What the commands that write a file say about the file they write.
#include <vector>

#include "CommandLine.h"

// An empty OUT, a folder given as OUT (an existing one, or a name ending in "/") and an
// OUT that is, with the format's extension added, one of inputs are refused: the
// message printed, 2 answered, nothing written; 0 for a file name.
int RefuseExportTarget(const CommandLine::Command& command, const UTF8String& out,
                       const std::vector<UTF8String>& inputs);
// After an export to OUT: names the file written when the format's extension was
// added to OUT.
void NoteExportTarget(const CommandLine::Command& command, const UTF8String& out);

// Before a command writes out (given as name: "OUT.png", "--to"): an empty name is
// refused ("NAME needs a file name"); extension (".png"), when given, is added to a
// name that lacks it; then a file that is one of the command's inputs (the same device
// and inode, so also through a link) is refused. 2 after the refusal, else 0.
int TakeOutputName(const CommandLine::Command& command, const char* name, UTF8String& out, const char* extension,
                   const std::vector<UTF8String>& inputs);
// 2 (said) when out is the same file as one of inputs; else 0.
int RefuseOutputOverInput(const CommandLine::Command& command, const char* name, const UTF8String& out,
                          const std::vector<UTF8String>& inputs);
// As TakeOutputName for a command that reads no document (a report, a picture): it
// does not write over one either.
int TakeOutputNameOverNoDocument(const CommandLine::Command& command, const char* name, UTF8String& out,
                                 const char* extension);
// After the write: names the file written when an extension was added to given.
void NoteOutputName(const CommandLine::Command& command, const UTF8String& given, const UTF8String& written);
// A database given as the document to draw is no document: reading it as one says so
// in the one "Cannot open" line of every command that reads a document ("… is a
// database; save-as makes a document of it"). 1 after that line, else 0.
int FailDatabaseDocument(const UTF8String& document);
