#pragma once
// The dialogs a command's options answer: the steps queued before the action runs,
// and the verdict on them after it.
#include <map>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "HeadlessUI.h"

namespace CommandLine {

using Platform::DialogStep;

// The options of a dialog's fields, by field (an outlet, or a described dialog's row
// title): for a field the dialog refuses that no step typed.
using FieldOptions = std::map<std::string, std::string>;

// Queues the steps for the dialogs the action shows, strictly (a step that fits no
// enabled control cancels its dialog), what was shown before forgotten. fields names
// the options of the dialog's fields.
void QueueSteps(const std::vector<DialogStep>& steps, FieldOptions fields = {});
// Forgets what was shown, for an action that takes no steps.
void ForgetShown();

// Whether the action's dialog took its steps: its steps' refusal, or its unconfirmed
// dialog, make 2. Every error alert printed itself on standard error; the refusal of a
// step (followed by refusalNote), the values an alert refused (NameRefusedValues), or a
// dialog left unconfirmed without an alert, is printed here. title: the dialog's.
int DialogVerdict(const Command& command, int status, bool confirmed, const std::string& refusalNote = "",
                  const std::string& title = "");
// The verdict on the last described dialog shown (the one the action opened last).
int DescribedDialogVerdict(const Command& command, int status);
// Whether an error alert was shown since the steps were queued.
bool ErrorAlertShown();
// After the dialog titled title, or the command it was for, refused values (its alert,
// or the error posted, says why): the one line that names them, the alert's text left
// to the alert. Named are the options that typed the fields the dialog said it refused
// ("--radius -1: the dialog "Nominal Scale" refused this value"), or, for such a field
// that no option typed, the option it needs ("the dialog "Project Point" needs
// --longitude"); where the dialog said no field, every value typed. Nothing is said
// when there is nothing to name.
void NameRefusedValues(const Command& command, const std::string& title);
// "--radius -1": an option and its value, quoted when it is empty or holds a blank.
std::string GivenValue(const std::string& option, const std::string& value);
// After a job that changed preferences: 1 when they could not be stored (said), else
// the status.
int StoredPreferences(int status);
// The first error posted since the steps were queued; empty when none was.
UTF8String FirstErrorPosted();
// A job that failed on the values given, which make a map that cannot be made (too big,
// without interior, beyond the size limits): 2, with a line naming the values given
// (as "--radius 5") and why after the error's own text; else the status as it was.
int MapValuesVerdict(const Command& command, int status, const std::string& given);

// Names the step by the option that gave it, and what enables its control, for the
// refusal of the step; the step itself.
DialogStep& NameStep(DialogStep& step, const std::string& option, const std::string& needs = "");
DialogStep Named(DialogStep step, const std::string& option, const std::string& needs = "");

// A unit is chosen before its number is typed: the number is read in the unit shown.
void ChoicesFirst(std::vector<DialogStep>& steps);

// The questions of the map-size checks that a new map's resolution asks: one too low
// or too high for its use.
extern const std::vector<std::string> kResolutionQuestions;
// --yes, which answers Yes to the questions (alerts by their message) for the rest of
// the run, without asking, and to no other alert; its help names them.
CLI::Option* AddYes(CLI::App& app, const std::vector<std::string>& questions);

}  // namespace CommandLine
