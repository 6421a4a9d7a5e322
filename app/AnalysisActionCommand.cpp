#include "AnalysisActionCommand.h"

#include "Platform.h"

namespace {

// The message of the last error alert shown (a refusal or an export error), if any.
bool PrintLastError(const CommandLine::Command& command) {
  const std::vector<Platform::Alert> alerts = Platform::TakeShownAlerts();
  for (auto it = alerts.rbegin(); it != alerts.rend(); ++it)
    if (it->critical && it->title.Units() != "Assertion") {
      command.Say(CommandLine::kFailed,
                  it->message.Units() + (it->information.empty() ? "" : ": " + it->information.Units()));
      return true;
    }
  return false;
}

}  // namespace

void AnalysisActionCommand::Define(CLI::App& app) {
  AddDocumentAndSelection(app);
  for (std::size_t i = 0; i < fControls.size(); ++i)
    fGiven.Add(app, fControls[i].option, int(i), fControls[i].kind == Control::kPress ? 0 : 1, fControls[i].help,
               "VALUE");
}

bool AnalysisActionCommand::Prepare() {
  for (const CommandLine::Occurrence& given : fGiven.Occurrences()) {
    const Control& c = fControls[std::size_t(given.tag)];
    const UTF8String control(c.control);
    if (c.kind == Control::kPress)
      fSteps.push_back(CommandLine::DialogStep::Press(control));
    else if (c.kind == Control::kChoose)
      fSteps.push_back(CommandLine::DialogStep::Choose(control, UTF8String(given.values.front())));
    else
      fSteps.push_back(CommandLine::DialogStep::Type(control, UTF8String(given.values.front())));
    CommandLine::NameStep(fSteps.back(), c.option);
  }
  fSteps.push_back(CommandLine::DialogStep::Okay());
  return true;
}

int AnalysisActionCommand::Run() {
  const bool dialog = Prepare();
  if (dialog) {
    CommandLine::QueueSteps(fSteps);
  } else {
    Platform::TakeShownDialogs();
    Platform::TakeShownWindows();
    Platform::TakeShownAlerts();
  }
  bool written = true;
  int status = DocumentCommands::RunViewAction(fDocument, fSelect, &CommandLine::Loop, fRefusal,
                                               &DocumentCommands::SelectChosen, fEnabled,
                                               [this, &written](VrmDocumentView& view) { written = fAction(view); });
  // The action's dialog is the first shown: a described dialog, or a dialog window.
  const std::vector<Platform::ShownDialog> dialogs = Platform::TakeShownDialogs();
  const std::vector<Platform::ShownWindow> windows = Platform::TakeShownWindows();
  const bool refused = dialog && ((!dialogs.empty() && !dialogs.front().confirmed) ||
                                  (!windows.empty() && windows.front().response == 0));
  UTF8String refusedStep;
  if (Platform::TakeRefusedDialogSteps(&refusedStep) > 0 && status == CommandLine::kSucceeded) {
    status = Refuse(refusedStep.Units());
  } else if (status == CommandLine::kSucceeded && refused) {
    if (!PrintLastError(*this)) Refuse("the dialog was not confirmed");
    status = CommandLine::kRefused;
  } else if (PrintLastError(*this) && status == CommandLine::kSucceeded) {
    status = CommandLine::kFailed;  // the export's error
  }
  if (status == CommandLine::kSucceeded && !written) status = CommandLine::kFailed;
  return Finish(status);
}
