// varmolt generalize-vectors DOC [--select I,J] --method METHOD: Map > Generalize
// Vectors on the chosen maps.
#include "ViewActionCommand.h"

namespace {

class GeneralizeVectorsCommand : public ViewActionCommand {
 public:
  GeneralizeVectorsCommand()
      : ViewActionCommand("Generalize Vectors needs at least one selected map.", &VrmDocumentView::AtLeastOneMapSelected) {}

 private:
  void Define(CLI::App& app) override {
    ViewActionCommand::Define(app);
    CommandLine::AddChoice(app, "--method", {"none", "douglas-peucker", "visvalingam-whyatt", "bezier"}, fMethod,
                           "how the maps' vector lines are simplified")
        ->required();
  }
  int Run() override {
    // Indexed by the position of the chosen word in Define's list, so both lists must keep the
    // same order and length: "visvalingam-whyatt" is choice 2 and picks kinds[2]. The elements are
    // unsigned because the last is a bare number, hence the cast.
    const unsigned kinds[] = {Generalization::kNone, Generalization::kDouglasPeucker,
                              Generalization::kVisvalingamWhyatt, 0x8000};
    const auto kind = Generalization::Kinds(kinds[fMethod]);
    // kind is captured by value, so the action does not depend on this function's locals.
    return RunAction([kind](VrmDocumentView& view) { view.SetGeneralizeVectorsAction(kind); });
  }
  // The option is required, so this 0 does not serve as a default method.
  unsigned fMethod = 0;
};

const CommandLine::Registration kRegistration{{"generalize-vectors", CommandLine::Group::kMapActions,
                                               "simplify the chosen maps' vector lines by a method",
                                               &CommandLine::Make<GeneralizeVectorsCommand>}};

}  // namespace
