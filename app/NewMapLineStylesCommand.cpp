// varmolt new-map-line-styles [options]: New Map Defaults > Line Styles, the options
// those of line-styles.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

const CommandLine::Registration kRegistration{
    {"new-map-line-styles", CommandLine::Group::kNewMapDefaults, "set the line styles new maps get",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(Runs::kNewMapDefaults, LineStylesOutlets());
     }}};

}  // namespace
