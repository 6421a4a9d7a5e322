// varmolt boundaries DOC [--select I] [options]: the Boundaries dialog on the chosen
// map; a boundary XML file is typed into the custom boundaries dialog its button opens.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

const CommandLine::Registration kRegistration{
    {"boundaries", CommandLine::Group::kMapDialogs,
     "set the chosen map's boundary (corners, a small circle or a custom XML file) and clipping",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(
           Runs::kMapSetting,
           Outlets(Outlet::kPress, {"relativeToGraticule", "moveWithProjectionCenter", "unconstrainedBoundary"}) +
               Filling("cornersBoundary", {"northCorner", "southCorner", "westCorner", "eastCorner"}) +
               Filling("smallCircleBoundary", {"smallCircleLatitude", "smallCircleLongitude", "smallCircleRadius"}) +
               Outlets(Outlet::kPress, {"antipodal", "noClip", "arbitraryClip", "constrainedClip", "two-d=twoD",
                                        "three-d=threeD", "physiographic", "political"}) +
               Outlets(Outlet::kCustomFile, {"customBoundary"}) +
               Outlets(Outlet::kText, {"northCorner", "southCorner", "westCorner", "eastCorner", "smallCircleLatitude",
                                       "smallCircleLongitude", "smallCircleRadius", "constrainedWidth",
                                       "constrainedHeight"}) +
               Outlets(Outlet::kOnOff, {"zoomToCropRect"}));
     }}};

}  // namespace
