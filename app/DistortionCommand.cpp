// varmolt distortion DOC [--select I] [options]: the Distortion Visualization dialog on
// the chosen map.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

const CommandLine::Registration kRegistration{
    {"distortion", CommandLine::Group::kAnalysis,
     "turn the chosen map into a distortion map of a measure (angular, scale factor, areal, mixed)",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(
           Runs::kDistortion,
           Outlets(Outlet::kPress, {"drawRaster", "showAngular", "showScaleFactor", "showArealFinite",
                                    "showArealInfinite", "showMixedFinite", "showMixedInfinite"}) +
               Outlets(Outlet::kText, {"minAngular", "maxAngular", "minScale", "maxScale", "pivotFiniteAreal",
                                       "maxFiniteAreal", "pivotInfiniteAreal", "pivotFiniteMixed", "maxFiniteMixed",
                                       "pivotInfiniteMixed", "gradations"}) +
               Outlets(Outlet::kChoose, {"chooseColorScheme"}));
     }}};

}  // namespace
