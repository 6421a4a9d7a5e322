// varmolt new-map-graticule [options]: New Map Defaults > Graticule, the options those
// of graticule.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

const CommandLine::Registration kRegistration{
    {"new-map-graticule", CommandLine::Group::kNewMapDefaults, "set the graticule new maps get",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(Runs::kNewMapDefaults, GraticuleOutlets());
     }}};

}  // namespace
