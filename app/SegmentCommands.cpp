// Stands in for the developer menu's vector-database editing commands:
//   varmolt import-database DOC DATABASE     (the open panel's choice is DATABASE)
//   varmolt join DOC --select I[,J]
//   varmolt close-segment DOC --select I
//   varmolt export-segments DOC
#include <cstdio>
#include <cstring>

#include "DBSegmentPageItem.h"
#include "Platform.h"
#include "SegmentEditingActions.h"

namespace {

const char* const kNames[] = {"import-database", "join", "close-segment", "export-segments"};

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// "I" or "I,J": page items in drawing order.
bool ParseSelection(const char* text, DocumentCommands::ItemIndices& out) {
  if (std::strchr(text, '-')) return false;
  unsigned first = 0, second = 0;
  int used = 0;
  if (std::sscanf(text, "%u%n", &first, &used) == 1 && text[used] == 0) {
    out = {first};
    return true;
  }
  used = 0;
  if (std::sscanf(text, "%u,%u%n", &first, &second, &used) == 2 && text[used] == 0) {
    out = {first, second};
    return true;
  }
  return false;
}

}  // namespace

bool IsSegmentCommand(const char* name) {
  for (const char* known : kNames)
    if (Is(known, name)) return true;
  return false;
}

int RunSegmentCommand(int argc, char** argv) {
  const char* name = argv[1];
  const bool imports = Is(name, "import-database"), exports = Is(name, "export-segments");
  const int needed = imports ? 4 : 3;
  if (argc < needed) {
    std::fprintf(stderr, imports ? "varmolt %s: DOC and DATABASE are needed\n" : "varmolt %s: DOC is needed\n", name);
    return 2;
  }
  DocumentCommands::ItemIndices select;
  for (int i = needed; i < argc; ++i) {
    if (!imports && !exports && Is(argv[i], "--select") && i + 1 < argc && ParseSelection(argv[i + 1], select)) {
      ++i;
      continue;
    }
    std::fprintf(stderr, "varmolt %s: bad option %s\n", name, argv[i]);
    return 2;
  }
  if (!imports && !exports && select.empty()) {
    std::fprintf(stderr, "varmolt %s: --select is needed\n", name);
    return 2;
  }
  const UTF8String document(argv[2]);
  int status = 1;
  if (imports)
    status = DocumentCommands::ImportDatabase(document, UTF8String(argv[3]), &Platform::RunMainLoopFor);
  else if (exports)
    status = DocumentCommands::ExportSegments(document, &Platform::RunMainLoopFor);
  else if (Is(name, "join"))
    status = DocumentCommands::JoinSegments(document, select, &Platform::RunMainLoopFor);
  else
    status = DocumentCommands::CloseSegment(document, select, &Platform::RunMainLoopFor);
  if (exports && status == 0) std::printf("%s\n", ExportDatabasePath().c_str());
  Platform::RunMainLoopFor(0);
  return status;
}
