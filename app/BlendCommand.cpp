// varmolt blend DOC [--select I,J] [--weight W]: the Blend dialog on the two chosen maps.
#include "AnalysisActionCommand.h"

namespace {

const CommandLine::Registration kRegistration{
    {"blend", CommandLine::Group::kAnalysis, "blend the two chosen maps' projections into a new map",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<AnalysisActionCommand>(
           "Blend needs exactly two selected maps.", &VrmDocumentView::CanBlendAction,
           [](VrmDocumentView& view) {
             view.BlendAction();
             return true;
           },
           std::vector<AnalysisActionCommand::Control>{
               {"--weight", "p", AnalysisActionCommand::Control::kType, "the second map's weight (0.5), typed"}});
     }}};

}  // namespace
