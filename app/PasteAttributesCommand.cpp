// varmolt paste-attributes DOC --from I [--select I,J] [--attributes "NAME; NAME"]
// [--all] [--none]: Copy Attributes of one item, then Paste Attributes onto the chosen
// items with the rows of the dialog clicked.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

const CommandLine::Registration kRegistration{
    {"paste-attributes", CommandLine::Group::kMapDialogs,
     "copy the attributes of one page item onto the chosen ones",
     []() -> std::unique_ptr<CommandLine::Command> {
       return std::make_unique<DialogWindowCommand>(
           Runs::kPaste, Outlets(Outlet::kRows, {"attributes"}) + Outlets(Outlet::kPress, {"all=allButton", "none=noneButton"}));
     }}};

}  // namespace
