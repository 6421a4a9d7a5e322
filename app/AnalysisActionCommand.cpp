#include "AnalysisActionCommand.h"

#include "FileFailures.h"
#include "Platform.h"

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
    CommandLine::FieldOptions fields;
    for (const Control& c : fControls)
      if (c.kind == Control::kType) fields[c.control] = c.option;
    CommandLine::QueueSteps(fSteps, std::move(fields));
  } else {
    CommandLine::ForgetShown();
  }
  bool written = true;
  int status = DocumentCommands::RunViewAction(fDocument, fSelect, &CommandLine::Loop, fRefusal,
                                               &DocumentCommands::SelectChosen, fEnabled,
                                               [this, &written](VrmDocumentView& view) {
                                                 const FileFailures::OutputScope output(Outputs());
                                                 written = fAction(view);
                                               });
  // The action's dialog is the first shown: a described dialog, or a dialog window.
  const std::vector<Platform::ShownDialog> dialogs = Platform::TakeShownDialogs();
  const std::vector<Platform::ShownWindow> windows = Platform::TakeShownWindows();
  const bool describedRefused = !dialogs.empty() && !dialogs.front().confirmed;
  const bool refused = dialog && (describedRefused || (!windows.empty() && windows.front().response == 0));
  UTF8String refusedStep;
  if (Platform::TakeRefusedDialogSteps(&refusedStep) > 0 && status == CommandLine::kSucceeded) {
    status = Refuse(refusedStep.Units());
  } else if (status == CommandLine::kSucceeded && refused) {
    // The alert said what it refused; this names the values.
    if (CommandLine::ErrorAlertShown())
      CommandLine::NameRefusedValues(*this, (describedRefused ? dialogs.front().title : windows.front().title).Units());
    else
      Refuse("the dialog was not confirmed");
    status = CommandLine::kRefused;
  } else if (CommandLine::ErrorAlertShown() && status == CommandLine::kSucceeded) {
    status = CommandLine::kFailed;  // the export's error, which its alert said
  }
  if (status == CommandLine::kSucceeded && !written) status = CommandLine::kFailed;
  return Finish(status);
}
