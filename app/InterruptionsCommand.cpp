// varmolt interruptions DOC [--select I,J] --style STYLE [--gore-count N]
// [--formulation southern|northern]: Map > Interruptions on the chosen maps; gores and
// the rosette ask for their lobes in a dialog the options answer.
#include "ScriptedDialogs.h"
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
    fGoreCountGiven = CommandLine::AddText(app, "--gore-count", fGoreCount, "N",
                                           "the lobes of gores and the rosette, typed into their dialog");
    fFormulation = CommandLine::AddChoice(app, "--formulation", {"southern", "northern"}, fFormulationIndex,
                                          "the rosette's southern hemisphere formulation");
  }
  int Run() override {
    const IInterruption::Styles style = IInterruption::Styles(fStyle);
    const bool asksLobes = style == IInterruption::Styles::Gores || style == IInterruption::Styles::Rosette;
    std::vector<DialogStep> steps;
    if (asksLobes) {
      const char* const formulations[] = {"Use southern’s", "Use northern’s for symmetry"};
      if (fGoreCountGiven->count() > 0)
        steps.push_back(CommandLine::Named(DialogStep::Type(UTF8String("Gore Count"), UTF8String(fGoreCount)),
                                           "--gore-count"));
      if (fFormulation->count() > 0 && style == IInterruption::Styles::Rosette)
        steps.push_back(DialogStep::Choose(UTF8String("Southern hemisphere formulation:"),
                                           UTF8String(formulations[fFormulationIndex])));
      steps.push_back(DialogStep::Okay());
      steps.push_back(DialogStep::Cancel());  // the dialog again after a refused count
    }
    CommandLine::QueueSteps(steps);
    Platform::SetStrictDialogSteps(false);
    const int status = RunAction([style](VrmDocumentView& view) { view.SetInterruptionsAction(style); });
    // A projection with flat poles cannot close a rosette's petals, which have no polar
    // parallels: the map's outline fails, and nothing was saved.
    if (status == CommandLine::kFailed && style == IInterruption::Styles::Rosette &&
        CommandLine::FirstErrorPosted().Units() == "IPlanePath::Error: PathNotContiguous")
      return Refuse("--style rosette: this projection cannot take a rosette interruption (its poles are lines)");
    // A lobe count the dialog refused until its steps ran out: nothing was saved.
    return asksLobes ? CommandLine::DescribedDialogVerdict(*this, status) : status;
  }
  unsigned fStyle = 0, fFormulationIndex = 0;
  std::string fGoreCount;
  const CLI::Option* fGoreCountGiven = nullptr;
  CLI::Option* fFormulation = nullptr;
};

const CommandLine::Registration kRegistration{{"interruptions", CommandLine::Group::kMapActions,
                                               "interrupt the chosen maps in a style (gores and the rosette ask "
                                               "for their lobes)",
                                               &CommandLine::Make<InterruptionsCommand>}};

}  // namespace
