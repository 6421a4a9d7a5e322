// varmolt projection-center DOC [--select I] [options]: the Projection Center dialog on
// the chosen map.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

// Registers a factory that sets up the shared DialogWindowCommand with outlet lists and adds no
// behaviour of its own.
const CommandLine::Registration kRegistration{
    {"projection-center", CommandLine::Group::kMapDialogs,
     "set the chosen map's projection centre (degrees: --latitudinal 45N --longitudinal 10E) or aspect",
     []() -> std::unique_ptr<CommandLine::Command> {
       // Three outlets take typed text and eight are pressed. None has the name=outlet form, so
       // latitudinal names both its outlet and the --latitudinal option.
       return std::make_unique<DialogWindowCommand>(
           Runs::kMapSetting,
           Outlets(Outlet::kText, {"latitudinal", "longitudinal", "transversal"}) +
               Outlets(Outlet::kPress, {"polar", "transverse", "equatorial", "oblique", "relativeToGraticule",
                                        "moveWithProjectionCenter", "physiographic", "political"}));
     }}};

}  // namespace
