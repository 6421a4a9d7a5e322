// varmolt blend DOC [--select I,J] [--weight W] [--yes]: the Blend dialog on the two chosen
// maps; it prints what differs between them, as the dialog lists it, before the blend.
#include "AnalysisActionCommand.h"
#include "AnalysisDialogs.h"

namespace {

const CommandLine::Registration kRegistration{
    {"blend", CommandLine::Group::kAnalysis, "blend the two chosen maps' projections into a new map",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<AnalysisActionCommand>(
           "Blend needs exactly two selected maps.", &VrmDocumentView::CanBlendAction,
           [](VrmDocumentView& view) {
             PrintBlendDifferences(view, BlendDialogInput().weight);
             view.BlendAction();
             return true;
           },
           std::vector<AnalysisActionCommand::Control>{
               {"--weight", "p", AnalysisActionCommand::Control::kType, "the second map's weight (0.5), typed"}},
           CommandLine::kResolutionQuestions);
     }}};

}  // namespace
