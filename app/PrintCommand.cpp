// varmolt print DOC: File > Print: [--to FILE.pdf] [--printer NAME]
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

#include "CommandLine.h"
#include "ErrorMessages.h"
#include "ExportTarget.h"
#include "FileFailures.h"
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
  std::shared_ptr<Platform::MyDocument> document;
  int status = 1;
  ErrorMessages::Pending::PostFailuresOf([&] {
    // The printer gets the very file written.
    std::optional<SpoolFile> spool;
    if (!to) spool.emplace();
    const std::string pdf = to ? *to : spool->Path();
    // From before the maps render as the document opens, an error the drawing posts fails
    // the print: nothing is written or sent.
    const FileFailures::OutputScope output({pdf});
    document = SharedDocumentController::Shared().OpenDocumentWithContentsOfURL(
        Platform::DocumentURL::FileURLWithPath(doc), false);
    if (!document) return;
    if (!MapPageItemWait::UntilNoItemRenders(document->GetModel(), &Platform::RunMainLoopFor, kRenderTimeoutSeconds)) {
      ErrorMessages::Pending::Post(UTF8String("The maps did not finish rendering."));
      return;
    }
    if (DocumentCommands::RefuseStoredFailure(document->GetModel(), UTF8String(doc), pdf)) return;
    document->SetPrintInfo(settings);
    if (document->PrintDocument(pdf) && ((to && !printer) || SendToPrinter(pdf, printer))) status = 0;
  });
  if (document) document->Close();
  return status;
}

using namespace CommandLine;

class PrintCommand : public Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fDocument);
    fToOption = AddPath(app, "--to", fTo, "the PDF file to print into (\".pdf\" added to a name without it)");
    fPrinterOption =
        AddText(app, "--printer", fPrinter, "NAME", "the printer lp prints on (the default printer without --to)");
    const ValueType paper{
        "a4|letter|WxH",
        Formatting::StringPrintf("a4, letter or WxH points, W and H above %g and at most 14400",
                                 2 * Platform::PrintSettings::kDefaultMargin)
            .Units(),
        [](const std::string& text) { return Platform::PrintSettings::ForPaperName(text).has_value(); }};
    app.add_option("--paper", fPaper, "the sheet; " + paper.what)->type_name(paper.name)->check(paper.Check());
    const ValueType scale{"PERCENT", "a percentage above 0 and at most 10000",
                          [](const std::string& text) { return Platform::ParseScalePercent(text).has_value(); }};
    app.add_option("--scale", fScale, "the scale; " + scale.what)->type_name(scale.name)->check(scale.Check());
  }
  int Run() override {
    // An empty name would print on the default printer.
    if (fPrinterOption->count() > 0 && fPrinter.empty()) return Refuse("--printer needs a printer name");
    Platform::PrintSettings settings;
    if (!fPaper.empty()) settings = *Platform::PrintSettings::ForPaperName(fPaper);
    if (!fScale.empty()) settings.scalingFactor = *Platform::ParseScalePercent(fScale) / 100;
    std::optional<std::string> to, printer;
    const UTF8String given = fTo;
    if (fToOption->count() > 0) {
      if (const int refused = TakeOutputName(*this, "--to", fTo, ".pdf", {fDocument})) return refused;
      to = fTo.Units();
    }
    if (!fPrinter.empty()) printer = fPrinter;
    if (const int failed = FailDatabaseDocument(fDocument)) return failed;
    const int status = Print(fDocument.Units(), to, printer, settings);
    if (status == kSucceeded && to) NoteOutputName(*this, given, fTo);
    return status;
  }
  UTF8String fDocument, fTo;
  CLI::Option* fToOption = nullptr;
  const CLI::Option* fPrinterOption = nullptr;
  std::string fPrinter, fPaper, fScale;
};

const Registration kRegistration{{"print", Group::kDocuments,
                                  "print DOC, one PDF page per sheet, into a PDF file and/or to a printer through lp",
                                  &Make<PrintCommand>}};

}  // namespace
