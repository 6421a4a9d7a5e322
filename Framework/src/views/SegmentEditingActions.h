#pragma once
// The vector-database editing commands for the command line, each as the developer
// menu runs it on a document file; the document is saved when the command changed it.
// 0 on success, 1 on failure (posted), 2 for a selection the command refuses or an
// index past the items.
#include "DocumentViewCommands.h"
#include "UTFString.h"

namespace DocumentCommands {

// Every segment of the vector database becomes a segment item of the document.
int ImportDatabase(const UTF8String& path, const UTF8String& database, const MainLoopStep& runMainLoopFor);
// Joins the two chosen segment items, or closes one.
int JoinSegments(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor);
// Closes the one chosen segment item.
int CloseSegment(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor);
// Writes the document's segment items as a vector database (ExportDatabasePath).
int ExportSegments(const UTF8String& path, const MainLoopStep& runMainLoopFor);

}  // namespace DocumentCommands
