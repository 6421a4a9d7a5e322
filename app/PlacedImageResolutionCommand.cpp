// varmolt placed-image-resolution DOC [--select I] [--resolution PPP]: the Placed Image
// Resolution dialog on the chosen image (the first placed image without one).
#include "ScriptedDialogs.h"

namespace {

using namespace CommandLine;

// Turns the command line into a script of dialog steps. Run builds the steps, queues them, and
// only then calls DocumentCommands::PlacedImageResolution, because the queued steps have to be
// waiting when the dialog opens. The status of that call goes through DescribedDialogVerdict to
// become the command's result.
class PlacedImageResolutionCommand : public ItemsCommand {
  void Define(CLI::App& app) override {
    AddDocumentAndSelection(app, "the placed image (the first in drawing order without it)");
    fResolution = AddText(app, "--resolution", fValue, "PPP", "the image's resolution in pixels per point")
                      ->check(ResolutionType().Check());
  }
  int Run() override {
    std::vector<DialogStep> steps;
    // Without --resolution the only step is OK, so the dialog is confirmed with no value typed.
    if (fResolution->count() > 0) {
      // The unit is chosen before the number is typed, so that the number is entered under
      // pixels/point, the unit --resolution is given in.
      steps.push_back(DialogStep::Choose(UTF8String("Resolution"), UTF8String("pixels/point")));
      steps.push_back(Named(DialogStep::Type(UTF8String("Resolution"), UTF8String(fValue)), "--resolution"));
    }
    steps.push_back(DialogStep::Okay());
    QueueSteps(steps);
    return DescribedDialogVerdict(*this, DocumentCommands::PlacedImageResolution(fDocument, fSelect, &Loop));
  }
  CLI::Option* fResolution = nullptr;
  std::string fValue;
};

const Registration kRegistration{{"placed-image-resolution", Group::kMapActions,
                                  "set a placed image's resolution as its dialog does",
                                  &Make<PlacedImageResolutionCommand>}};

}  // namespace
