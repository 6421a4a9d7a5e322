#include "ScriptedDialogs.h"

#include <algorithm>

#include "Platform.h"

namespace CommandLine {

namespace {

bool gErrorAlertShown = false;

// Takes the alerts shown so far, noting an error alert among them.
void NoteAlerts() {
  for (const Platform::Alert& alert : Platform::TakeShownAlerts())
    if (alert.critical && alert.title.Units() != "Assertion") gErrorAlertShown = true;
}

}  // namespace

void QueueSteps(const std::vector<DialogStep>& steps) {
  Platform::TakeShownDialogs();
  Platform::TakeShownWindows();
  Platform::TakeShownAlerts();
  Platform::TakeRefusedDialogSteps();
  gErrorAlertShown = false;
  Platform::SetStrictDialogSteps(true);
  Platform::QueueDialogSteps(steps);
}

bool ErrorAlertShown() {
  NoteAlerts();
  return gErrorAlertShown;
}

int DialogVerdict(const Command& command, int status, bool confirmed, const std::string& refusalNote) {
  UTF8String refused;
  if (Platform::TakeRefusedDialogSteps(&refused) > 0 && status == kSucceeded)
    return command.Refuse(refused.Units() + refusalNote);
  if (status != kSucceeded || confirmed) return status;
  if (!ErrorAlertShown()) command.Refuse("the dialog was not confirmed");
  return kRefused;
}

int DescribedDialogVerdict(const Command& command, int status) {
  const std::vector<Platform::ShownDialog> dialogs = Platform::TakeShownDialogs();
  return DialogVerdict(command, status, dialogs.empty() || dialogs.back().confirmed);
}

void ChoicesFirst(std::vector<DialogStep>& steps) {
  std::stable_partition(steps.begin(), steps.end(), [](const DialogStep& step) { return step.kind == DialogStep::kChoose; });
}

}  // namespace CommandLine
