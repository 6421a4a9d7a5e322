// varmolt new-map DOC [PROJECTION]: Map > New Map (with File > New for a missing
// document): a new map of the default databases, sinusoidal unless named, rendered and
// saved.
#include "CommandLine.h"
#include "DocumentCommands.h"
#include "ProjectionManager.h"

namespace {

class NewMapCommand : public CommandLine::Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fDocument, "the document, made when it does not exist", true);
    app.add_option("PROJECTION", fProjection, "the projection's name")->type_name("");
  }
  int Run() override {
    // A name the registry does not know is refused before anything is made.
    try {
      GetNamedProjection(UTF8String(fProjection));
    } catch (const ProjectionManagerError& e) {
      if (e.Code() != eNoProjectionByThatName) throw;
      return Refuse("There is no projection named " + fProjection +
                    ". (varmolt change-projection DOC lists the names)");
    }
    return DocumentCommands::NewMap(fDocument, UTF8String(fProjection), &CommandLine::Loop);
  }
  UTF8String fDocument;
  std::string fProjection = "sinusoidal";
};

const CommandLine::Registration kRegistration{
    {"new-map", CommandLine::Group::kDocuments,
     "add a new map (sinusoidal unless PROJECTION is named) of the default databases to DOC, made when missing",
     &CommandLine::Make<NewMapCommand>}};

}  // namespace
