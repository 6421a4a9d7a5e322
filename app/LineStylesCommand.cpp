// varmolt line-styles DOC [--select I] [--path PATH [definition options]]...: the Line
// Styles dialog on the chosen map; each path is selected, then its definition changed
// (colours 0 to 255, the well 0 to 1).
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

const CommandLine::Registration kRegistration{
    {"line-styles", CommandLine::Group::kMapDialogs, "set how the chosen map draws its style paths",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(Runs::kMapSetting, LineStylesOutlets());
     }}};

}  // namespace
