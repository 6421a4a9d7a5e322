// varmolt interruptions DOC [--select I,J] --style STYLE [--gore-count N]
// [--formulation southern|northern]: Map > Interruptions on the chosen maps; gores and
// the rosette ask for their lobes in a dialog the options answer.
#include "ViewActionCommand.h"

namespace {

using CommandLine::DialogStep;

const std::vector<std::string> kStyles = {"none",  "boggs",       "goode-continental", "goode-oceanic",
                                          "gores", "hemispheres", "mcbryde",           "philbrick",
                                          "rosette", "segmented", "sinoidal"};

class InterruptionsCommand : public ViewActionCommand {
 public:
  InterruptionsCommand()
      : ViewActionCommand("Interruptions needs at least one selected map.", &VrmDocumentView::AtLeastOneMapSelected) {}

 private:
  void Define(CLI::App& app) override {
    ViewActionCommand::Define(app);
    CommandLine::AddChoice(app, "--style", kStyles, fStyle, "the interruption style")->required();
    CommandLine::AddText(app, "--gore-count", fGoreCount, "N", "the lobes of gores and the rosette, typed into their dialog");
    fFormulation = CommandLine::AddChoice(app, "--formulation", {"southern", "northern"}, fFormulationIndex,
                                          "the rosette's southern hemisphere formulation");
  }
  int Run() override {
    const IInterruption::Styles style = IInterruption::Styles(fStyle);
    const bool asksLobes = style == IInterruption::Styles::Gores || style == IInterruption::Styles::Rosette;
    std::vector<DialogStep> steps;
    if (asksLobes) {
      const char* const formulations[] = {"Use southern’s", "Use northern’s for symmetry"};
      if (!fGoreCount.empty()) steps.push_back(DialogStep::Type(UTF8String("Gore Count"), UTF8String(fGoreCount)));
      if (fFormulation->count() > 0 && style == IInterruption::Styles::Rosette)
        steps.push_back(DialogStep::Choose(UTF8String("Southern hemisphere formulation:"),
                                           UTF8String(formulations[fFormulationIndex])));
      steps.push_back(DialogStep::Okay());
      steps.push_back(DialogStep::Cancel());  // the dialog again after a refused count
    }
    CommandLine::QueueSteps(steps);
    Platform::SetStrictDialogSteps(false);
    const int status = RunAction([style](VrmDocumentView& view) { view.SetInterruptionsAction(style); });
    // A lobe count the dialog refused until its steps ran out: nothing was saved.
    return asksLobes ? CommandLine::DescribedDialogVerdict(*this, status) : status;
  }
  unsigned fStyle = 0, fFormulationIndex = 0;
  std::string fGoreCount;
  CLI::Option* fFormulation = nullptr;
};

const CommandLine::Registration kRegistration{{"interruptions", CommandLine::Group::kMapActions,
                                               "interrupt the chosen maps in a style (gores and the rosette ask "
                                               "for their lobes)",
                                               &CommandLine::Make<InterruptionsCommand>}};

}  // namespace
