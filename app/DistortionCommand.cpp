// varmolt distortion DOC [--select I] [options]: the Distortion Visualization dialog on
// the chosen map.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

// The fields of a measure, which its button enables.
std::vector<Outlet> Limits(std::initializer_list<const char*> fields, const std::string& needs) {
  // Gives every field of the group the same needs text: {"minAngular", "maxAngular"} with
  // "--show-angular" become the typed options --min-angular and --max-angular, both marked as
  // needing --show-angular.
  return Needing(Outlets(Outlet::kText, fields), needs);
}

const CommandLine::Registration kRegistration{
    {"distortion", CommandLine::Group::kAnalysis,
     "turn the chosen map into a distortion map of a measure (angular, scale factor, areal, mixed)",
     []() -> std::unique_ptr<CommandLine::Command> {
       // The needs texts spell out the kebab-case options that the kPress outlets yield,
       // showAngular giving --show-angular, so renaming an outlet means changing its text here
       // too. Steps run in the order given, so a measure's button has to come before the fields it
       // enables. A needs text may also name alternatives, as the one for gradations does.
       return std::make_unique<DialogWindowCommand>(
           Runs::kDistortion,
           Outlets(Outlet::kPress, {"drawRaster", "showAngular", "showScaleFactor", "showArealFinite",
                                    "showArealInfinite", "showMixedFinite", "showMixedInfinite"}) +
               Limits({"minAngular", "maxAngular"}, "--show-angular") +
               Limits({"minScale", "maxScale"}, "--show-scale-factor") +
               Limits({"pivotFiniteAreal", "maxFiniteAreal"}, "--show-areal-finite") +
               Limits({"pivotInfiniteAreal"}, "--show-areal-infinite") +
               Limits({"pivotFiniteMixed", "maxFiniteMixed"}, "--show-mixed-finite") +
               Limits({"pivotInfiniteMixed"}, "--show-mixed-infinite") +
               Limits({"gradations"},
                      "--show-angular, --show-scale-factor, --show-areal-finite or --show-areal-infinite") +
               Outlets(Outlet::kChoose, {"chooseColorScheme"}));
     }}};

}  // namespace
