// varmolt nominal-scale DOC [--select I] [options]: the Nominal Scale dialog on the
// chosen map.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

const CommandLine::Registration kRegistration{
    {"nominal-scale", CommandLine::Group::kMapDialogs, "set the chosen map's nominal scale (infinite scales are refused)",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(
           Runs::kMapSetting,
           Outlets(Outlet::kText, {"scaleRatioDenominator", "scale-km-per-cm=scaleKMperCM", "scale-m-per-mm=scaleMperMM",
                                   "scale-mi-per-in=scaleMIperIN", "radius"}) +
               Outlets(Outlet::kPress, {"preserveResolution", "preserveMap"}));
     }}};

}  // namespace
