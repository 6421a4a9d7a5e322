// varmolt new-map-databases [options]: New Map Defaults > Databases, the options those
// of databases.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

const CommandLine::Registration kRegistration{
    {"new-map-databases", CommandLine::Group::kNewMapDefaults, "set the databases new maps get",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(Runs::kNewMapDefaults, DatabasesOutlets());
     }}};

}  // namespace
