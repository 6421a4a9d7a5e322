// varmolt undistorted-location DOC [--select I] [options]: the Undistorted Location
// dialog on the chosen map.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

const CommandLine::Registration kRegistration{
    {"undistorted-location", CommandLine::Group::kMapDialogs,
     "set or clear the point where the chosen map is undistorted (degrees, N/S and E/W)",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(
           Runs::kMapSetting, Outlets(Outlet::kText, {"latitude", "longitude"}) +
                                  Outlets(Outlet::kPress, {"clear=clearButton"}));
     }}};

}  // namespace
