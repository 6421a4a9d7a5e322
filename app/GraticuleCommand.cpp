// varmolt graticule DOC [--select I,J] [options]: the Graticule dialog on the chosen
// maps, every outlet an option in kebab case (degrees; lists "D; D").
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

const CommandLine::Registration kRegistration{
    {"graticule", CommandLine::Group::kMapDialogs, "set the chosen maps' graticule",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(Runs::kMapSetting, GraticuleOutlets());
     }}};

}  // namespace
