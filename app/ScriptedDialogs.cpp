/*
 * Scripts the dialogs that an action will show and turns what became of them into an exit status.
 * The file-level variables hold the record of one action: QueueSteps clears them through
 * ForgetShown and queues the steps, the action runs, and then DialogVerdict or
 * DescribedDialogVerdict reads the refused steps, the confirmation and the alerts. The platform's
 * record is drained by Take calls, so results needed more than once are kept here. Queuing steps
 * for another action before the verdict discards the first action's record.
 */
#include "ScriptedDialogs.h"

#include <algorithm>

#include "ErrorMessages.h"
#include "FileFailures.h"
#include "Platform.h"
#include "Preferences.h"

namespace CommandLine {

namespace {

bool gErrorAlertShown = false;
// The post count at the last ForgetShown; FirstErrorPosted looks only past it, so errors posted
// before the action are not taken for its own.
unsigned long gPostsBefore = 0;
std::vector<DialogStep> gQueued;
FieldOptions gFields;
// Gathers the fields across calls of NameRefusedValues, since each call takes them out of the
// platform's list.
std::vector<Platform::RefusedField> gRefusedFields;

// Takes the alerts shown so far, noting whether an error alert was among them.
void NoteAlerts() {
  // An alert titled "Assertion" does not count as an error alert, so with that alone DialogVerdict
  // still says that the dialog was not confirmed.
  for (const Platform::Alert& alert : Platform::TakeShownAlerts())
    if (alert.critical && alert.title.Units() != "Assertion") gErrorAlertShown = true;
}

// Adds the text to the list unless it is there.
void AddOnce(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

std::string Joined(const std::vector<std::string>& list, const char* between) {
  std::string text;
  for (const std::string& each : list) text += (text.empty() ? "" : between) + each;
  return text;
}

}  // namespace

void ForgetShown() {
  Platform::TakeShownDialogs();
  Platform::TakeShownWindows();
  Platform::TakeShownAlerts();
  Platform::TakeRefusedDialogSteps();
  Platform::TakeRefusedFields();
  gRefusedFields.clear();
  gErrorAlertShown = false;
  gPostsBefore = ErrorMessages::Pending::PostCount();
  gQueued.clear();
  gFields.clear();
}

void QueueSteps(const std::vector<DialogStep>& steps, FieldOptions fields) {
  // This has to come first: it clears gQueued and gFields, so after the assignments it would wipe
  // the new steps.
  ForgetShown();
  gQueued = steps;
  gFields = std::move(fields);
  Platform::SetStrictDialogSteps(true);
  Platform::QueueDialogSteps(steps);
}

bool ErrorAlertShown() {
  NoteAlerts();
  return gErrorAlertShown;
}

std::string GivenValue(const std::string& option, const std::string& value) {
  return option + " " + Platform::QuotedIfBlank(value);
}

void NameRefusedValues(const Command& command, const std::string& title) {
  for (Platform::RefusedField& field : Platform::TakeRefusedFields()) gRefusedFields.push_back(std::move(field));
  std::vector<std::string> named, needed;
  for (const Platform::RefusedField& field : gRefusedFields) {
    // A field typed by a named option is reported with its value; other fields are looked up in
    // gFields for the option they need, and skipped when it has no entry.
    if (field.typed && !field.typed->option.empty()) {
      const DialogStep& step = *field.typed;
      AddOnce(named, GivenValue(step.option.Units(), (step.given.empty() ? step.value : step.given).Units()));
      continue;
    }
    const auto option = gFields.find(field.field.Units());
    if (option != gFields.end()) AddOnce(needed, option->second);
  }
  // A dialog that names no field: every value typed.
  if (gRefusedFields.empty())
    for (const DialogStep& step : gQueued)
      if (step.kind == DialogStep::kType && !step.option.empty())
        AddOnce(named, GivenValue(step.option.Units(), (step.given.empty() ? step.value : step.given).Units()));
  const std::string dialog = "the dialog" + (title.empty() ? "" : " \"" + title + "\"");
  // Refused values win over needed options, so one line at most is printed. With both lists empty
  // nothing is printed, yet DialogVerdict still returns kRefused.
  if (!named.empty())
    command.Refuse(Joined(named, ", ") + ": " + dialog + " refused " + (named.size() == 1 ? "this value" : "these values"));
  else if (!needed.empty())
    command.Refuse(dialog + " needs " + Joined(needed, " and "));
}

int StoredPreferences(int status) {
  // The && stops at a status other than kSucceeded, so a failed job stores no preferences and
  // keeps its own status.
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
      // A boundary circle too small for its points to differ.
      {"SmallCircle::Error: coincident points", "the map would have no interior"},
      {"Varmolt is limited to creating maps no larger than", "the map would be larger than the largest map"},
      {"Varmolt is limited to creating maps with no more than", "the map would have more pixels than the most"},
  };
  const std::string error = FirstErrorPosted().Units();
  if (status != kFailed || given.empty()) return status;
  for (const auto& refusal : kRefusals)
    if (error.rfind(refusal.error, 0) == 0) {
      // The refusal's line quotes a one-line text whole: it is said there alone.
      if (error.find('\n') == std::string::npos) ErrorMessages::Pending::NoteSaidWhilePending(UTF8String(error));
      // Only the first line of the error is quoted. Without a line break find gives npos, and
      // substr then takes the whole text.
      return command.Refuse(given + ": " + refusal.why + " (" + error.substr(0, error.find('\n')) + ")");
    }
  return status;
}

int DialogVerdict(const Command& command, int status, bool confirmed, const std::string& refusalNote,
                  const std::string& title) {
  UTF8String refused;
  // The refused steps are taken whatever the status is, but they turn only a success into a
  // refusal; a job that already failed keeps its status. This comes before the look at confirmed,
  // so a refused step is reported even for a confirmed dialog.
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
  // When no described dialog was shown, the action counts as confirmed and its status stands.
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
  // The partition is stable, so each group keeps its order: type A, choose B, type C, choose D
  // becomes B, D, A, C.
  std::stable_partition(steps.begin(), steps.end(), [](const DialogStep& step) { return step.kind == DialogStep::kChoose; });
}

const std::vector<std::string> kResolutionQuestions{"Low Resolution Warning", "High Resolution Warning"};

CLI::Option* AddYes(CLI::App& app, const std::vector<std::string>& questions) {
  std::vector<std::string> quoted;
  for (const std::string& question : questions) quoted.push_back("\"" + question + "\"");
  return app.add_flag_callback(
      "--yes",
      [questions] {
        for (const std::string& question : questions)
          Platform::AnswerAlertsWith(UTF8String(question), UTF8String("Yes"));
      },
      "answer Yes to " + Listed(quoted, " and ") + " (No without it, unless asked at a terminal)");
}

}  // namespace CommandLine
