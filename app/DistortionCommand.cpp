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
               Needing(Outlets(Outlet::kText, {"minAngular", "maxAngular"}), "--show-angular") +
               Needing(Outlets(Outlet::kText, {"minScale", "maxScale"}), "--show-scale-factor") +
               Needing(Outlets(Outlet::kText, {"pivotFiniteAreal", "maxFiniteAreal"}), "--show-areal-finite") +
               Needing(Outlets(Outlet::kText, {"pivotInfiniteAreal"}), "--show-areal-infinite") +
               Needing(Outlets(Outlet::kText, {"pivotFiniteMixed", "maxFiniteMixed"}), "--show-mixed-finite") +
               Needing(Outlets(Outlet::kText, {"pivotInfiniteMixed"}), "--show-mixed-infinite") +
               Needing(Outlets(Outlet::kText, {"gradations"}),
                       "--show-angular, --show-scale-factor, --show-areal-finite or --show-areal-infinite") +
               Outlets(Outlet::kChoose, {"chooseColorScheme"}));
     }}};

}  // namespace
