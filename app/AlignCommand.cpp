// varmolt align DOC [--select I,J]: Arrange > Align on the chosen items.
#include "ViewActionCommand.h"

namespace {

const CommandLine::Registration kRegistration{
    {"align", CommandLine::Group::kMapActions, "align the chosen items' top-left corners",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<ViewActionCommand>("Align needs at least two selected items.",
                                                  &VrmDocumentView::CanAlignMultipleAction,
                                                  [](VrmDocumentView& view) { view.AlignMultipleAction(); });
     }}};

}  // namespace
