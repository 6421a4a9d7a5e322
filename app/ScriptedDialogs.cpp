#include "ScriptedDialogs.h"

#include <algorithm>

#include "ErrorMessages.h"
#include "FileFailures.h"
#include "Platform.h"
#include "Preferences.h"

namespace CommandLine {

namespace {

bool gErrorAlertShown = false;
Platform::Alert gLastErrorAlert;
unsigned long gPostsBefore = 0;
std::vector<DialogStep> gQueued;
RefusedBy gRefusedBy;

// Takes the alerts shown so far, noting the last error alert among them.
void NoteAlerts() {
  for (const Platform::Alert& alert : Platform::TakeShownAlerts())
    if (alert.critical && alert.title.Units() != "Assertion") {
      gErrorAlertShown = true;
      gLastErrorAlert = alert;
    }
}

// Whether the alert's text (its message, or what it informs) begins with text.
bool AlertBegins(const Platform::Alert& alert, const std::string& text) {
  return alert.message.Units().rfind(text, 0) == 0 || alert.information.Units().rfind(text, 0) == 0;
}

}  // namespace

void ForgetShown() {
  Platform::TakeShownDialogs();
  Platform::TakeShownWindows();
  Platform::TakeShownAlerts();
  Platform::TakeRefusedDialogSteps();
  gErrorAlertShown = false;
  gLastErrorAlert = Platform::Alert();
  gPostsBefore = ErrorMessages::Pending::PostCount();
  gQueued.clear();
  gRefusedBy.clear();
}

void QueueSteps(const std::vector<DialogStep>& steps, RefusedBy refusedBy) {
  ForgetShown();
  gQueued = steps;
  gRefusedBy = std::move(refusedBy);
  Platform::SetStrictDialogSteps(true);
  Platform::QueueDialogSteps(steps);
}

bool ErrorAlertShown() {
  NoteAlerts();
  return gErrorAlertShown;
}

std::string GivenValue(const std::string& option, const std::string& value) {
  const bool quoted = value.empty() || value.find_first_of(" \t") != std::string::npos;
  return option + " " + (quoted ? "\"" + value + "\"" : value);
}

void NameRefusedValues(const Command& command, const std::string& title) {
  if (!ErrorAlertShown()) return;
  // The options said to be refused by this alert; none: any typed.
  std::vector<std::string> options;
  for (const auto& [option, alerts] : gRefusedBy)
    for (const std::string& alert : alerts)
      if (AlertBegins(gLastErrorAlert, alert)) options.push_back(option);
  std::string given;
  unsigned count = 0;
  for (const DialogStep& step : gQueued) {
    const std::string& option = step.option.Units();
    if (step.kind != DialogStep::kType || option.empty()) continue;
    if (!options.empty() && std::find(options.begin(), options.end(), option) == options.end()) continue;
    given += (given.empty() ? "" : ", ") + GivenValue(option, step.value.Units());
    ++count;
  }
  if (count == 0) return;
  command.Refuse(given + ": the dialog" + (title.empty() ? "" : " \"" + title + "\"") + " refused " +
                 (count == 1 ? "this value" : "these values"));
}

int StoredPreferences(int status) {
  return status == kSucceeded && !Preferences::StoreDefault() ? kFailed : status;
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

int DialogVerdict(const Command& command, int status, bool confirmed, const std::string& refusalNote,
                  const std::string& title) {
  UTF8String refused;
  if (Platform::TakeRefusedDialogSteps(&refused) > 0 && status == kSucceeded)
    return command.Refuse(refused.Units() + refusalNote);
  if (status != kSucceeded || confirmed) return status;
  if (ErrorAlertShown())
    NameRefusedValues(command, title);
  else
    command.Refuse("the dialog was not confirmed");
  return kRefused;
}

int DescribedDialogVerdict(const Command& command, int status) {
  const std::vector<Platform::ShownDialog> dialogs = Platform::TakeShownDialogs();
  return DialogVerdict(command, status, dialogs.empty() || dialogs.back().confirmed, "",
                       dialogs.empty() ? std::string() : dialogs.back().title.Units());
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
