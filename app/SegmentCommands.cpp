// The developer menu's vector-database editing commands:
//   varmolt import-database DOC DATABASE     (the open panel's choice is DATABASE)
//   varmolt join DOC --select I[,J]
//   varmolt close-segment DOC --select I
//   varmolt export-segments DOC              (prints the file it wrote)
#include <cstdio>

#include "CommandLine.h"
#include "DBSegmentPageItem.h"
#include "SegmentEditingActions.h"

namespace {

using namespace CommandLine;

class ImportDatabaseCommand : public Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fDocument);
    AddPath(app, "DATABASE", fDatabase, "the vector database to edit")->required();
  }
  int Run() override { return DocumentCommands::ImportDatabase(fDocument, fDatabase, &Loop); }
  UTF8String fDocument, fDatabase;
};

class ExportSegmentsCommand : public Command {
  void Define(CLI::App& app) override { AddDocument(app, fDocument); }
  int Run() override {
    const int status = DocumentCommands::ExportSegments(fDocument, &Loop);
    // The path is printed only after a success, so a script that reads standard output gets no
    // path from a failed export.
    if (status == kSucceeded) std::printf("%s\n", ExportDatabasePath().c_str());
    return status;
  }
  UTF8String fDocument;
};

// join and close-segment: the chosen segments, which --select names.
class SegmentCommand : public ItemsCommand {
 public:
  // Joining and closing have this same signature, which lets one class serve both commands; the
  // function pointer picks the action.
  typedef int (*Action)(const UTF8String&, const DocumentCommands::ItemIndices&, const DocumentCommands::MainLoopStep&);
  SegmentCommand(Action action, const char* selectHelp) : fAction(action), fSelectHelp(selectHelp) {}

 private:
  // AddDocumentAndSelection has to run first because get_option finds only options that were
  // already added, and CLI11 throws when the name is unknown. Marking --select as required then
  // makes parsing fail without it, so Run is not reached with the option left out.
  void Define(CLI::App& app) override { AddDocumentAndSelection(app, fSelectHelp); app.get_option("--select")->required(); }
  // The number of chosen items is not checked in this class; the action gets the list as it was
  // parsed, and its status is returned unchanged.
  int Run() override { return fAction(fDocument, fSelect, &Loop); }
  Action fAction;
  // Only the pointer is kept, and Define reads it after construction, so the text has to outlive
  // the command. The string literals passed below do.
  const char* fSelectHelp;
};

const Registration kImport{{"import-database", Group::kDatabaseEditing,
                            "add a vector database's segments to DOC as page items to edit (needs <document "
                            "max_linear_points='360000' /> in specialsettings.xml)",
                            &Make<ImportDatabaseCommand>}};
// Make is given just a type, while this constructor needs an action and a help text, so a lambda
// builds the command.
const Registration kJoin{{"join", Group::kDatabaseEditing, "join the chosen segment items",
                          []() -> std::unique_ptr<Command> {
                            return std::make_unique<SegmentCommand>(&DocumentCommands::JoinSegments,
                                                                    "the segment items to join");
                          }}};
const Registration kClose{{"close-segment", Group::kDatabaseEditing, "close the chosen segment item",
                           []() -> std::unique_ptr<Command> {
                             return std::make_unique<SegmentCommand>(&DocumentCommands::CloseSegment,
                                                                     "the segment item to close");
                           }}};
const Registration kExport{{"export-segments", Group::kDatabaseEditing,
                            "write DOC's segment items as a vector database and print its path",
                            &Make<ExportSegmentsCommand>}};

}  // namespace
