// varmolt size-to-content DOC [--margin POINTS]: the size-to-content dialog, its margin
// field defaulting as the dialog's.
#include "CommandLine.h"
#include "DocumentCommands.h"

namespace {

class SizeToContentCommand : public CommandLine::Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fDocument);
    // Values from 0 to 14400 are accepted, a margin of 0 included. Without the option fMargin
    // keeps its initial value.
    AddNumber(app, "--margin", CommandLine::NumberType("POINTS", 0, 14400), fMargin,
              "the margin around the content, 36 points without it");
  }
  int Run() override { return DocumentCommands::SizeToContent(fDocument, fMargin, &CommandLine::Loop); }
  UTF8String fDocument;
  // The help text of --margin writes this default out as 36 points, so a change to the constant
  // needs a change there too.
  double fMargin = DocumentCommands::kDefaultContentMargin;
};

const CommandLine::Registration kRegistration{{"size-to-content", CommandLine::Group::kDocuments,
                                               "fit DOC's page to its content and a margin",
                                               &CommandLine::Make<SizeToContentCommand>}};

}  // namespace
