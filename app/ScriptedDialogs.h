#pragma once
// The dialogs a command's options answer: the steps queued before the action runs,
// and the verdict on them after it.
#include <vector>

#include "CommandLine.h"
#include "HeadlessUI.h"

namespace CommandLine {

using Platform::DialogStep;

// Queues the steps for the dialogs the action shows, strictly (a step that fits no
// enabled control cancels its dialog), what was shown before forgotten.
void QueueSteps(const std::vector<DialogStep>& steps);

// Whether the action's dialog took its steps: its steps' refusal, or its unconfirmed
// dialog, make 2. Every error alert printed itself on standard error; the refusal of a
// step (followed by refusalNote), or a dialog left unconfirmed without an alert, is
// printed here.
int DialogVerdict(const Command& command, int status, bool confirmed, const std::string& refusalNote = "");
// The verdict on the last described dialog shown (the one the action opened last).
int DescribedDialogVerdict(const Command& command, int status);
// Whether an error alert was shown since the steps were queued.
bool ErrorAlertShown();

// A unit is chosen before its number is typed: the number is read in the unit shown.
void ChoicesFirst(std::vector<DialogStep>& steps);

}  // namespace CommandLine
