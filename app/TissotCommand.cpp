// varmolt tissot DOC [--select I,J]: Map > Tissot Indicatrices on the chosen maps.
#include "ViewActionCommand.h"

namespace {

const CommandLine::Registration kRegistration{
    {"tissot", CommandLine::Group::kMapActions,
     "turn the Tissot indicatrices of the chosen maps on (off when all show them)",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<ViewActionCommand>("Tissot Indicatrices needs at least one selected map.",
                                                  &VrmDocumentView::AtLeastOneMapSelected,
                                                  [](VrmDocumentView& view) { view.SetTissotAction(); });
     }}};

}  // namespace
