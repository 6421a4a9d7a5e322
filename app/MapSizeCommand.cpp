// varmolt map-size DOC [--select I] [options]: the Map Size dialog on the chosen map.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

const CommandLine::Registration kRegistration{
    {"map-size", CommandLine::Group::kMapDialogs,
     "set the chosen map's size and resolution (infinite sizes are refused)",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(
           Runs::kMapSetting,
           Outlets(Outlet::kText, {"width", "height", "resolution"}) +
               Outlets(Outlet::kChoose, {"widthUnitOfMeasure", "heightUnitOfMeasure", "resolutionUnitOfMeasure"}) +
               Outlets(Outlet::kPress, {"preserveOtherValue", "preserveMap"}));
     }}};

}  // namespace
