// varmolt redraw DOC [--select I,J]: Map > Redraw on the chosen items.
#include "ViewActionCommand.h"

namespace {

const CommandLine::Registration kRegistration{
    {"redraw", CommandLine::Group::kMapActions, "draw the chosen items again",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<ViewActionCommand>("Redraw needs at least one selected item.",
                                                  &VrmDocumentView::CanRedrawAction,
                                                  [](VrmDocumentView& view) { view.RedrawAction(); });
     }}};

}  // namespace
