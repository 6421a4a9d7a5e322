// varmolt distortion DOC [--select I] [options]: the Distortion Visualization dialog on
// the chosen map.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

// The fields of a measure, which its button enables and its alert refuses.
std::vector<Outlet> Limits(std::initializer_list<const char*> fields, const std::string& needs, const char* alert) {
  return RefusedBy(Needing(Outlets(Outlet::kText, fields), needs), {alert});
}

const CommandLine::Registration kRegistration{
    {"distortion", CommandLine::Group::kAnalysis,
     "turn the chosen map into a distortion map of a measure (angular, scale factor, areal, mixed)",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(
           Runs::kDistortion,
           Outlets(Outlet::kPress, {"drawRaster", "showAngular", "showScaleFactor", "showArealFinite",
                                    "showArealInfinite", "showMixedFinite", "showMixedInfinite"}) +
               Limits({"minAngular", "maxAngular"}, "--show-angular", "Please provide angular limits") +
               Limits({"minScale", "maxScale"}, "--show-scale-factor", "Please provide scale factor limits") +
               Limits({"pivotFiniteAreal", "maxFiniteAreal"}, "--show-areal-finite", "Please provide areal limits") +
               Limits({"pivotInfiniteAreal"}, "--show-areal-infinite", "Please provide an areal pivot") +
               Limits({"pivotFiniteMixed", "maxFiniteMixed"}, "--show-mixed-finite", "Please provide mixed limits") +
               Limits({"pivotInfiniteMixed"}, "--show-mixed-infinite", "Please provide a mixed pivot") +
               Limits({"gradations"},
                      "--show-angular, --show-scale-factor, --show-areal-finite or --show-areal-infinite",
                      "Gradations must be") +
               Outlets(Outlet::kChoose, {"chooseColorScheme"}));
     }}};

}  // namespace
