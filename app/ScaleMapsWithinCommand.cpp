// varmolt scale-maps-within DOC [--select I,J] [--in window|document]: Arrange > Scale
// Maps Within on the chosen maps.
#include "ViewActionCommand.h"

namespace {

const CommandLine::Registration kRegistration{
    {"scale-maps-within", CommandLine::Group::kMapActions, "scale the chosen maps to fill the page or the window",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<WithinCommand>("Scale Maps Within needs at least one selected map.",
                                              &VrmDocumentView::CanScaleMapsWithinRectAction,
                                              &VrmDocumentView::ScaleMapsWithinRectAction);
     }}};

}  // namespace
