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

// The error alerts that refuse the values of options: by option ("--undo-steps"), how
// the texts of those alerts begin ("Undo steps must be").
using RefusedBy = std::map<std::string, std::vector<std::string>>;

// Queues the steps for the dialogs the action shows, strictly (a step that fits no
// enabled control cancels its dialog), what was shown before forgotten. refusedBy
// tells which options an alert of the dialogs refuses.
void QueueSteps(const std::vector<DialogStep>& steps, RefusedBy refusedBy = {});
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
// After an error alert refused the values typed into the dialog titled title: the line
// that names them ("--radius -1: the dialog "Nominal Scale" refused this value"), the
// alert's text left to the alert. Named are the values of the options refusedBy gives
// for the alert, else, when it gives none for it, every value typed.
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

}  // namespace CommandLine
