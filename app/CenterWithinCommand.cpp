// varmolt center-within DOC [--select I,J] [--in window|document]: Arrange > Center
// Within on the chosen items.
#include "ViewActionCommand.h"

namespace {

const CommandLine::Registration kRegistration{
    {"center-within", CommandLine::Group::kMapActions, "centre the chosen items in the page or the window",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<WithinCommand>("Center Within needs at least one selected item.",
                                              &VrmDocumentView::CanCenterWithinRectAction,
                                              &VrmDocumentView::CenterWithinRectAction);
     }}};

}  // namespace
