// varmolt parameters DOC [--select I] [--set "TITLE=VALUE"]...: the Projection
// Parameters dialog on the chosen map (the first map without one), each value typed
// into the field of that title.
#include "ScriptedDialogs.h"

namespace {

using namespace CommandLine;

class ParametersCommand : public ItemsCommand {
  void Define(CLI::App& app) override {
    AddDocumentAndSelection(app, "the map (the first in drawing order without it)");
    fSets.Add(app, "--set", 0, 1, "a parameter's value typed into the field of its title (repeat for more)",
              "TITLE=VALUE")
        ->check([](const std::string& text) {
          return text.find('=') != std::string::npos ? std::string() : "\"" + text + "\" is not TITLE=VALUE";
        });
  }
  int Run() override {
    std::vector<DialogStep> steps;
    for (const Occurrence& set : fSets.Occurrences()) {
      const std::string& text = set.values.front();
      const std::size_t equals = text.find('=');
      steps.push_back(DialogStep::Type(UTF8String(text.substr(0, equals)), UTF8String(text.substr(equals + 1))));
    }
    steps.push_back(DialogStep::Okay());
    QueueSteps(steps);
    return DescribedDialogVerdict(*this, DocumentCommands::Parameters(fDocument, fSelect, &Loop));
  }
  InOrder fSets;
};

const Registration kRegistration{{"parameters", Group::kMapDialogs,
                                  "set the chosen map's projection parameters as their dialog does",
                                  &Make<ParametersCommand>}};

}  // namespace
