#include "ScriptedDialogs.h"

#include <algorithm>
#include <iterator>

#include "ErrorMessages.h"
#include "FileFailures.h"
#include "Platform.h"

namespace CommandLine {

namespace {

bool gErrorAlertShown = false;
unsigned long gPostsBefore = 0;
std::vector<DialogStep> gQueued;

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
  gPostsBefore = ErrorMessages::Pending::PostCount();
  gQueued = steps;
  Platform::SetStrictDialogSteps(true);
  Platform::QueueDialogSteps(steps);
}

bool ErrorAlertShown() {
  NoteAlerts();
  return gErrorAlertShown;
}

UTF8String FirstErrorPosted() { return ErrorMessages::Pending::FirstPostedAfter(gPostsBefore); }

int MapValuesVerdict(const Command& command, int status, const std::string& given) {
  static const struct {
    const char* error;  // how the error's text begins
    const char* why;
  } kRefusals[] = {
      {"IRangeMapError: The map is too big", "the map would be too big"},
      {"IRangeMapError: Can't find map interior", "the map would have no interior"},
      {"Varmolt is limited to creating maps no larger than", "the map would be larger than the largest map"},
      {"Varmolt is limited to creating maps with no more than", "the map would have more pixels than the most"},
  };
  const std::string error = FirstErrorPosted().Units();
  if (status != kFailed || given.empty()) return status;
  for (const auto& refusal : kRefusals)
    if (error.rfind(refusal.error, 0) == 0) {
      // The refusal's line quotes a one-line text whole: it is said there alone.
      if (error.find('\n') == std::string::npos) ErrorMessages::Pending::NoteSaidWhilePending(UTF8String(error));
      return command.Refuse(given + ": " + refusal.why + " (" + error.substr(0, error.find('\n')) + ")");
    }
  return status;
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
  const bool confirmed = dialogs.empty() || dialogs.back().confirmed;
  const int verdict = DialogVerdict(command, status, confirmed);
  // A described dialog checks its texts itself: the one typed is what its message refused.
  std::vector<DialogStep> typed;
  std::copy_if(gQueued.begin(), gQueued.end(), std::back_inserter(typed),
               [](const DialogStep& step) { return step.kind == DialogStep::kType && !step.option.empty(); });
  if (!confirmed && verdict == kRefused && typed.size() == 1 && ErrorAlertShown())
    command.Say(kRefused, typed.front().option.Units() + ": the dialog \"" + dialogs.back().title.Units() +
                              "\" refused \"" + typed.front().value.Units() + "\"");
  return verdict;
}

DialogStep& NameStep(DialogStep& step, const std::string& option, const std::string& needs) {
  step.option = UTF8String(option);
  step.needs = UTF8String(needs);
  return step;
}

DialogStep Named(DialogStep step, const std::string& option, const std::string& needs) {
  return NameStep(step, option, needs);
}

void ChoicesFirst(std::vector<DialogStep>& steps) {
  std::stable_partition(steps.begin(), steps.end(), [](const DialogStep& step) { return step.kind == DialogStep::kChoose; });
}

}  // namespace CommandLine
