/*
 * Judges the name a command is about to write to, and afterwards tells the user when an extension
 * was added to it. The name checks finish in RefuseOutputOverInput, which compares files by device
 * and inode, so the extension has to be in place before it runs. A refusal is printed through the
 * command and its status returned, while 0 lets the caller go on.
 */
#include "ExportTarget.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "ExportDocument.h"
#include "VrmDocumentFile.h"

int RefuseExportTarget(const CommandLine::Command& command, const UTF8String& out,
                       const std::vector<UTF8String>& inputs) {
  const std::string& path = out.Units();
  // This must come first, since back() below is undefined on an empty string.
  if (path.empty()) return command.Refuse("OUT needs a file name");
  std::error_code error;
  // With the error_code overload a path that cannot be examined, such as a new file's, answers
  // false instead of throwing.
  if (path.back() == '/' || std::filesystem::is_directory(path, error))
    return command.Refuse(path + " is a folder; OUT names the file to write");
  ExportDocument::FileType type = ExportDocument::kTIFF;
  ExportDocument::FileTypeOfPath(out, type);
  return RefuseOutputOverInput(command, "OUT", ExportDocument::PathWithExtension(out, type), inputs);
}

int FailDatabaseDocument(const UTF8String& document) {
  return VrmDocumentUtils::IsDatabaseFile(document) && !VrmDocumentUtils::ReconstituteDocumentFromFile(document)
             ? CommandLine::kFailed
             : 0;
}

void NoteExportTarget(const CommandLine::Command& command, const UTF8String& out) {
  ExportDocument::FileType type = ExportDocument::kTIFF;
  if (ExportDocument::FileTypeOfPath(out, type)) return;
  NoteOutputName(command, out, ExportDocument::PathWithExtension(out, type));
}

// Changes out in place, so a caller that wants NoteOutputName afterwards must copy the name first.
int TakeOutputName(const CommandLine::Command& command, const char* name, UTF8String& out, const char* extension,
                   const std::vector<UTF8String>& inputs) {
  if (out.empty()) return command.Refuse(std::string(name) + " needs a file name");
  const std::string& path = out.Units();
  const std::size_t length = extension ? std::strlen(extension) : 0;
  // The size test keeps the pointer from starting before the string. For ".png", "a.PNG" is
  // compared from offset 1 and kept, while "map" is too short and becomes "map.png".
  if (extension && (path.size() < length || strcasecmp(path.c_str() + path.size() - length, extension) != 0))
    out = out + UTF8String(extension);
  return RefuseOutputOverInput(command, name, out, inputs);
}

int RefuseOutputOverInput(const CommandLine::Command& command, const char* name, const UTF8String& out,
                          const std::vector<UTF8String>& inputs) {
  struct stat written;
  // A name that cannot be examined, as when no such file exists yet, matches no input.
  if (stat(out.c_str(), &written) != 0) return 0;
  for (const UTF8String& input : inputs) {
    struct stat read;
    if (stat(input.c_str(), &read) == 0 && read.st_dev == written.st_dev && read.st_ino == written.st_ino)
      return command.Refuse(std::string(name) + " \"" + out.Units() + "\" is the file \"" + input.Units() +
                            "\" that this command reads; nothing was written");
  }
  return 0;
}

namespace {

// 2 (said) when out is a Varmolt document; else 0.
int RefuseOutputOverDocument(const CommandLine::Command& command, const char* name, const UTF8String& out) {
  const int fd = open(out.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char identifier[sizeof(VrmDocumentUtils::gDocumentGUID)] = {};
  // A file shorter than the identifier gives a short read and counts as no document.
  const bool document = read(fd, identifier, sizeof identifier) == ssize_t(sizeof identifier) &&
                        std::memcmp(identifier, VrmDocumentUtils::gDocumentGUID, sizeof identifier) == 0;
  close(fd);
  if (!document) return 0;
  return command.Refuse(std::string(name) + " \"" + out.Units() +
                        "\" is a Varmolt document, which this command does not write over; nothing was written");
}

}  // namespace

int TakeOutputNameOverNoDocument(const CommandLine::Command& command, const char* name, UTF8String& out,
                                 const char* extension) {
  // Runs first because it may extend out, and the document check must look at the final name.
  if (const int refused = TakeOutputName(command, name, out, extension, {})) return refused;
  return RefuseOutputOverDocument(command, name, out);
}

void NoteOutputName(const CommandLine::Command& command, const UTF8String& given, const UTF8String& written) {
  if (written.Units() == given.Units()) return;
  // Needs written to begin with given: "map" and "map.png" leave ".png" as the part added.
  command.Say(CommandLine::kSucceeded, "wrote " + written.Units() + " (\"" +
                                           written.Units().substr(given.Units().size()) +
                                           "\" added to the name given)");
}
