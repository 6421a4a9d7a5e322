// varmolt reset-projection DOC [--select I,J]: Map > Reset Projection on the chosen maps.
#include "ScriptedDialogs.h"

namespace {

using namespace CommandLine;

class ResetProjectionCommand : public ItemsCommand {
  void Define(CLI::App& app) override { AddDocumentAndSelection(app); }
  int Run() override {
    QueueSteps({DialogStep::Okay()});
    return DescribedDialogVerdict(*this, DocumentCommands::ResetProjection(fDocument, fSelect, &Loop));
  }
};

const Registration kRegistration{{"reset-projection", Group::kMapActions,
                                  "give the chosen maps their projection's default parameters and centre",
                                  &Make<ResetProjectionCommand>}};

}  // namespace
