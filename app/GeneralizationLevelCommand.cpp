// varmolt generalization-level DOC [--select I,J] [--detail LEVEL] [--yes]: the
// Generalization Level dialog on the chosen maps.
#include "ScriptedDialogs.h"

namespace {

using namespace CommandLine;

class GeneralizationLevelCommand : public ItemsCommand {
  void Define(CLI::App& app) override {
    AddDocumentAndSelection(app);
    fDetailGiven = AddText(app, "--detail", fDetail, "LEVEL",
                           "the vector line work's detail (1.0 normally), typed into the dialog");
    AddYes(app, kResolutionQuestions);
  }
  int Run() override {
    std::vector<DialogStep> steps;
    // Tests whether the option was given, not whether its text is empty: without --detail no
    // typing step is queued, and the dialog's field is left alone.
    if (fDetailGiven->count() > 0)
      steps.push_back(Named(
          DialogStep::Type(UTF8String("Vector line work detail (normally 1.0):"), UTF8String(fDetail)), "--detail"));
    // OK goes last, after the step that types the value.
    steps.push_back(DialogStep::Okay());
    // The steps must be queued before the call below opens the dialog, which takes its answers
    // from them.
    QueueSteps(steps);
    return DescribedDialogVerdict(*this, DocumentCommands::GeneralizationLevel(fDocument, fSelect, &Loop));
  }
  std::string fDetail;
  const CLI::Option* fDetailGiven = nullptr;
};

const Registration kRegistration{{"generalization-level", Group::kMapDialogs,
                                  "set how finely the chosen maps draw their vector line work",
                                  &Make<GeneralizationLevelCommand>}};

}  // namespace
