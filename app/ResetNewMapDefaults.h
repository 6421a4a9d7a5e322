#pragma once
// The New Map Defaults menu's reset items: each command resets the defaults it names.
#include "ScriptedDialogs.h"

class ResetNewMapDefaultsCommand : public CommandLine::Command {
  void Define(CLI::App&) override {}
  int Run() override {
    CommandLine::QueueSteps({CommandLine::DialogStep::Okay()});
    return CommandLine::StoredPreferences(
        CommandLine::DescribedDialogVerdict(*this, DocumentCommands::NewMapDefaults(Name())));
  }
};
