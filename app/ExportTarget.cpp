#include "ExportTarget.h"

#include <filesystem>

#include "ExportDocument.h"

int RefuseExportTarget(const CommandLine::Command& command, const UTF8String& out) {
  const std::string& path = out.Units();
  std::error_code error;
  if (!path.empty() && path.back() != '/' && !std::filesystem::is_directory(path, error)) return 0;
  return command.Refuse((path.empty() ? std::string("\"\"") : path) + " is a folder; OUT names the file to write");
}

void NoteExportTarget(const CommandLine::Command& command, const UTF8String& out) {
  ExportDocument::FileType type = ExportDocument::kTIFF;
  if (ExportDocument::FileTypeOfPath(out, type)) return;
  command.Say(CommandLine::kSucceeded, "wrote " + ExportDocument::PathWithExtension(out, type).Units() + " (\"" +
                                           ExportDocument::FileTypeExtension(type).Units() +
                                           "\" added to the name given)");
}
