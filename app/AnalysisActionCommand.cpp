#include "AnalysisActionCommand.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "AnalysisDialogs.h"
#include "ErrorMessages.h"
#include "FileFailures.h"
#include "MapPageItem.h"
#include "Platform.h"

void PrintBlendDifferences(const VrmDocumentView& view, double p) {
  const BlendMaps maps = BlendMapsOf(view.GetSelection());
  if (!maps.first) return;
  const BlendDifferenceLists lists = ListBlendDifferences(maps.first, maps.second, p);
  std::vector<std::shared_ptr<ModelObject>> items;
  DocumentCommands::ChosenItems(view.GetModel(), {}, items);
  const auto print = [&items](const std::shared_ptr<MapPageItem>& map, const std::vector<UTF8String>& problems,
                              const std::vector<UTF8String>& others) {
    const auto at = std::find_if(items.begin(), items.end(), [&map](const std::shared_ptr<ModelObject>& item) {
      return std::dynamic_pointer_cast<MapPageItem>(item) == map;
    });
    std::printf("Page item %zu:\n", std::size_t(at - items.begin()));
    // A sentence of several lines stays so; one that ends without a line break gets one.
    const auto sentence = [](const char* mark, const UTF8String& text) {
      const std::string& units = text.Units();
      std::printf("%s%s%s", mark, units.c_str(), !units.empty() && units.back() == '\n' ? "" : "\n");
    };
    for (const UTF8String& text : problems) sentence("! ", text);
    for (const UTF8String& text : others) sentence("", text);
  };
  print(maps.first, lists.firstProblems, lists.firstOthers);
  print(maps.second, lists.secondProblems, lists.secondOthers);
  std::fflush(stdout);
}

void AnalysisActionCommand::Define(CLI::App& app) {
  AddDocumentAndSelection(app);
  for (std::size_t i = 0; i < fControls.size(); ++i)
    fGiven.Add(app, fControls[i].option, int(i), fControls[i].kind == Control::kPress ? 0 : 1, fControls[i].help,
               "VALUE");
  if (!fYesTo.empty()) CommandLine::AddYes(app, fYesTo);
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
  const std::vector<std::string> outputs = Outputs();
  // The output as its line names it: a folder without the "/" that marks it.
  const auto named = [&outputs] {
    const std::string& out = outputs.front();
    return out.size() > 1 && out.back() == '/' ? out.substr(0, out.size() - 1) : out;
  };
  // From before the maps render as the document opens: an error they post fails the write.
  const unsigned long mark = ErrorMessages::Pending::PostCount();
  const unsigned long printed = FileFailures::PrintedLines();
  std::optional<FileFailures::OutputScope> output;
  output.emplace(outputs);
  int status = DocumentCommands::RunViewAction(
      fDocument, fSelect, &CommandLine::Loop, fRefusal, &DocumentCommands::SelectChosen, fEnabled,
      [this, &written, &outputs, &named, mark](VrmDocumentView& view) {
        if (!outputs.empty()) {
          // A map that failed as the document opened fails the output before it is drawn.
          if (ErrorMessages::Pending::PostCount() != mark) {
            DocumentCommands::SayFailedOutput(named(), mark, "The maps did not finish rendering.",
                                              DocumentCommands::FailedFile(view.GetModel()));
            written = false;
            return;
          }
          // A chosen map stored as failed would draw nothing; the frames draw maps of their own.
          std::vector<std::shared_ptr<ModelObject>> chosen;
          view.GetSelectedObjects(chosen);
          if (outputs.front().back() != '/' && !chosen.empty() &&
              DocumentCommands::RefuseStoredFailure(view.GetModel(), fDocument, outputs.front(), chosen)) {
            written = false;
            return;
          }
        }
        written = fAction(view);
      });
  // A folder's export that failed says so in its one line, unless the line of a file
  // in it said it.
  if (!outputs.empty() && outputs.front().back() == '/' && written && status != CommandLine::kRefused &&
      ErrorMessages::Pending::PostCount() != mark) {
    using DocumentCommands::Say;
    DocumentCommands::SayFailedOutput(named(), mark, "The export failed.", std::string(),
                                      FileFailures::PrintedLines() != printed ? Say::kNever : Say::kUnlessSaid);
    status = CommandLine::kFailed;
  }
  output.reset();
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
