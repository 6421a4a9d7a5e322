// varmolt view DOC OUT.png [--zoom Z]: what DOC's window shows at zoom Z, as a PNG.
#include "CommandLine.h"
#include "DocumentViewCommands.h"
#include "ExportTarget.h"

namespace {

class ViewCommand : public CommandLine::Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fDocument);
    AddPath(app, "OUT.png", fOut, "the picture to write")->required();
    CommandLine::AddZoom(app, fZoom, "the window's zoom, 1 without it");
  }
  int Run() override {
    // The name as typed is copied first, because TakeOutputName works on fOut itself and
    // NoteOutputName later needs both the typed name and the one used.
    const UTF8String given = fOut;
    // A nonzero result is the exit status and ends the run before anything is drawn.
    if (const int refused = TakeOutputName(*this, "OUT.png", fOut, ".png", {fDocument})) return refused;
    const int status = DocumentCommands::View(fDocument, fOut, fZoom, &CommandLine::Loop);
    // The name is noted only once the picture was written.
    if (status == CommandLine::kSucceeded) NoteOutputName(*this, given, fOut);
    return status;
  }
  UTF8String fDocument, fOut;
  double fZoom = 1;
};

const CommandLine::Registration kRegistration{{"view", CommandLine::Group::kWindow,
                                               "write what DOC's window shows at zoom Z as a PNG (DOC unchanged)",
                                               &CommandLine::Make<ViewCommand>}};

}  // namespace
