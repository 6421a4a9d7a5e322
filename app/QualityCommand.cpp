// varmolt quality DOC [--select I,J] --quality draft|proof|final: Map > Map Quality on
// the chosen maps.
#include "ViewActionCommand.h"

namespace {

// Adds a required quality choice to ViewActionCommand, whose constructor is given the selection
// test and the message that goes with it. Run wraps the choice in an action for the document view
// and leaves running it to RunAction.
class QualityCommand : public ViewActionCommand {
 public:
  QualityCommand()
      : ViewActionCommand("Map Quality needs at least one selected map.", &VrmDocumentView::AtLeastOneMapSelected) {}

 private:
  void Define(CLI::App& app) override {
    ViewActionCommand::Define(app);
    CommandLine::AddChoice(app, "--quality", {"draft", "proof", "final"}, fQuality, "the maps' rendering quality")
        ->required();
  }
  int Run() override {
    // The number stored for the chosen word goes on to SetMapQualityAction unchanged, so the list
    // of words must stay in step with the values that action takes.
    const auto quality = static_cast<unsigned short>(fQuality);
    return RunAction([quality](VrmDocumentView& view) { view.SetMapQualityAction(quality); });
  }
  unsigned fQuality = 0;
};

const CommandLine::Registration kRegistration{{"quality", CommandLine::Group::kMapActions,
                                               "set the chosen maps' rendering quality",
                                               &CommandLine::Make<QualityCommand>}};

}  // namespace
