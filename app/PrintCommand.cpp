// Stands in for File > Print: varmolt print DOC [--to FILE.pdf] [--printer NAME]
// [--paper a4|letter|WxH] [--scale PERCENT]. The document opens without a window, its
// maps render, and it prints one PDF page per sheet: into FILE.pdf, and to the printer
// through CUPS's lp (the default printer when neither option names a destination).
// DOC is not written.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ErrorMessages.h"
#include "Formatting.h"
#include "MapPageItemWait.h"
#include "MyDocument.h"
#include "Platform.h"
#include "PostedFailures.h"
#include "SpecialFolders.h"

extern char** environ;

namespace {

constexpr double kRenderTimeoutSeconds = 600;

// Runs lp with the PDF file, without a shell; false (posted) when it cannot start or fails.
bool SendToPrinter(const std::string& pdf, const std::optional<std::string>& printer) {
  std::vector<std::string> args{"lp"};
  if (printer) {
    args.push_back("-d");
    args.push_back(*printer);
  }
  args.push_back(pdf);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int started = posix_spawnp(&child, "lp", nullptr, nullptr, argv.data(), environ);
  if (started != 0) {
    ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("Could not start lp: ^1"),
                                                        UTF8String(std::strerror(started))));
    return false;
  }
  int status = 0;
  pid_t done;
  do done = waitpid(child, &status, 0);
  while (done < 0 && errno == EINTR);
  if (done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  ErrorMessages::Pending::Post(UTF8String("lp could not print the document."));
  return false;
}

// A new empty file in the temporary folder for the spooled PDF, removed with it.
class SpoolFile {
 public:
  SpoolFile() {
    std::string folder = File::GetTempFolderHelper().Units();
    if (folder.empty() || folder.back() != '/') folder += '/';
    std::vector<char> name(folder.begin(), folder.end());
    const char suffix[] = "varmolt-print-XXXXXX.pdf";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) throw Formatting::Exception(UTF8String("Cannot make a temporary file for printing in ^1"),
                                            UTF8String(folder));
    close(fd);
    fPath = name.data();
  }
  ~SpoolFile() { unlink(fPath.c_str()); }
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

int Print(const std::string& doc, const std::optional<std::string>& to, const std::optional<std::string>& printer,
          const Platform::PrintSettings& settings) {
  using Platform::SharedDocumentController;
  const std::shared_ptr<Platform::MyDocument> document =
      SharedDocumentController::Shared().OpenDocumentWithContentsOfURL(Platform::DocumentURL::FileURLWithPath(doc),
                                                                       false);
  if (!document) return 1;
  int status = 1;
  ErrorMessages::Pending::PostFailuresOf([&] {
    if (!MapPageItemWait::UntilNoItemRenders(document->GetModel(), &Platform::RunMainLoopFor, kRenderTimeoutSeconds)) {
      ErrorMessages::Pending::Post(UTF8String("The maps did not finish rendering."));
      return;
    }
    document->SetPrintInfo(settings);
    if (to) {
      // The printer gets the very file written.
      if (document->PrintDocument(*to) && (!printer || SendToPrinter(*to, printer))) status = 0;
      return;
    }
    SpoolFile spool;
    if (document->PrintDocument(spool.Path()) && SendToPrinter(spool.Path(), printer)) status = 0;
  });
  document->Close();
  return status;
}

}  // namespace

int RunPrintCommand(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "varmolt print: DOC is needed\n");
    return 2;
  }
  std::optional<std::string> to, printer;
  Platform::PrintSettings settings;
  for (int i = 3; i < argc; ++i) {
    const char* option = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "varmolt print: bad option %s\n", option);
      return 2;
    }
    const char* value = argv[++i];
    if (std::strcmp(option, "--to") == 0) {
      to = value;
    } else if (std::strcmp(option, "--printer") == 0) {
      printer = value;
    } else if (std::strcmp(option, "--paper") == 0) {
      const auto paper = Platform::PrintSettings::ForPaperName(value);
      if (!paper) {
        std::fprintf(stderr, "varmolt print: the paper %s is not a4, letter or WxH points\n", value);
        return 2;
      }
      const std::optional<double> scaling = settings.scalingFactor;
      settings = *paper;
      settings.scalingFactor = scaling;
    } else if (std::strcmp(option, "--scale") == 0) {
      const std::optional<double> percent = Platform::ParseScalePercent(value);
      if (!percent) {
        std::fprintf(stderr, "varmolt print: the scale %s is not a percentage above 0\n", value);
        return 2;
      }
      settings.scalingFactor = *percent / 100;
    } else {
      std::fprintf(stderr, "varmolt print: bad option %s\n", option);
      return 2;
    }
  }
  const int status = Print(argv[2], to, printer, settings);
  Platform::RunMainLoopFor(0);
  return status;
}
