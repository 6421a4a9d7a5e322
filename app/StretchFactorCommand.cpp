// varmolt stretch-factor DOC [--select I] [options]: the Stretch Factor dialog on the
// chosen map.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

const CommandLine::Registration kRegistration{
    {"stretch-factor", CommandLine::Group::kMapDialogs,
     "stretch, rotate or shear the chosen map (matrices that collapse it are refused)",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(
           Runs::kMapSetting,
           Outlets(Outlet::kText, {"widthMultiplier", "heightMultiplier", "rotation", "affine11", "affine12",
                                   "affine21", "affine22"}) +
               Outlets(Outlet::kPress,
                       {"unconstrained", "constrain-equal-area=contrainEqualArea", "constrainConformal"}));
     }}};

}  // namespace
