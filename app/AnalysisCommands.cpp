// Stands in for the view's blend, animation and export-selected actions:
// each option is typed into, or chosen in, the dialog control it is named after, then
// OK is pressed.
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnalysisDialogs.h"
#include "DocumentViewCommands.h"
#include "ExportCommand.h"
#include "HeadlessUI.h"
#include "Parsing.h"
#include "Platform.h"
#include "VrmDocumentView.h"

namespace {

using Platform::DialogStep;

// One command-line option and how it is answered: kType, kChoose and kPress each become one dialog
// step on the named control, while kYes queues no step and only sets a flag that later answers an
// alert.
struct Option {
  enum Kind { kType, kChoose, kPress, kYes };
  const char* option;
  const char* control;  // the dialog control it answers: a described dialog's label or an outlet
  // Table rows that leave the kind out are typed into their control.
  Kind kind = kType;
};

struct Command {
  const char* name;
  std::vector<Option> options;
};

// Drives the option parsing: apart from --select, which is accepted for each command, an option
// missing from the command's row is refused. A new option for a dialog control needs only a row
// here.
const Command kCommands[] = {
    {"blend", {{"--weight", "p"}}},
    {"export-frames",
     {{"--start-p", "startP"},
      {"--end-p", "endP"},
      {"--number-of-frames", "numberOfFrames"},
      {"--resolution", "resolution"},
      {"--resolution-unit-of-measure", "resolutionUnitOfMeasure", Option::kChoose},
      {"--output-folder", "outputFolder"},
      {"--center-maps", "centerMaps", Option::kPress},
      {"--align-coordinate", "alignCoordinate", Option::kPress},
      {"--align-latitude", "alignLatitude"},
      {"--align-longitude", "alignLongitude"},
      {"--yes", "Yes", Option::kYes}}},
    {"export-selected", {}},
};


// Returns a pointer into the static table, or null for an unknown name.
const Command* Find(const char* name) {
  for (const Command& command : kCommands)
    if (std::strcmp(command.name, name) == 0) return &command;
  return nullptr;
}

// Returns 2, the status also used for a refused or unconfirmed dialog, so callers can return its
// result directly.
int Bad(const char* command, const char* what) {
  std::fprintf(stderr, "varmolt %s: %s\n", command, what);
  return 2;
}

// The message of the last error alert shown (a refusal or an export error), if any.
bool PrintLastError(const char* command) {
  // Searches from the newest alert back and prints just the first critical one not titled
  // "Assertion"; returns false when there is none, so the caller can print its own line.
  const std::vector<Platform::Alert> alerts = Platform::TakeShownAlerts();
  for (auto it = alerts.rbegin(); it != alerts.rend(); ++it)
    if (it->critical && it->title.Units() != "Assertion") {
      std::fprintf(stderr, "varmolt %s: %s%s%s\n", command, it->message.c_str(), it->information.empty() ? "" : ": ",
                   it->information.c_str());
      return true;
    }
  return false;
}

}  // namespace

bool IsAnalysisCommand(const char* name) { return Find(name) != nullptr; }

// Needs argv[1] to be a name IsAnalysisCommand accepts, because the lookup is dereferenced
// unchecked. Returns 2 for bad usage or a refused dialog and 1 for a failed export; other statuses
// come from RunViewAction or RefuseExportTarget.
int RunAnalysisCommand(int argc, char** argv) {
  const Command& command = *Find(argv[1]);
  const bool exportsSelection = std::strcmp(command.name, "export-selected") == 0;
  // The count includes the program and command names: "varmolt export-selected DOC" has argc 3,
  // below 4, and is refused, while "varmolt blend DOC" passes.
  if (argc < (exportsSelection ? 4 : 3)) return Bad(command.name, exportsSelection ? "DOC and OUT are needed" : "DOC is needed");
  const UTF8String document(argv[2]);
  const UTF8String out(exportsSelection ? argv[3] : "");
  DocumentCommands::ItemIndices select;
  std::vector<DialogStep> steps;
  bool yes = false;
  std::string outputFolder;
  for (int i = exportsSelection ? 4 : 3; i < argc; ++i) {
    bool known = false;
    if (std::strcmp(argv[i], "--select") == 0 && i + 1 < argc) {
      // Indices are appended, so "--select 0 --select 2" chooses both. A --select that ends the
      // line skips this branch, matches no table option and is refused.
      known = Parsing::List<unsigned>(UTF8String(argv[++i]), UTF8String(","), &Parsing::Unsigned,
                                      std::back_inserter(select)) &&
              !select.empty();
    } else {
      for (const Option& option : command.options) {
        if (std::strcmp(argv[i], option.option) != 0) continue;
        const UTF8String control(option.control);
        if (option.kind == Option::kPress) {
          known = true;
          steps.push_back(DialogStep::Press(control));
        } else if (option.kind == Option::kYes) {
          known = yes = true;
        } else if (i + 1 < argc) {
          const char* value = argv[++i];
          known = true;
          // The folder is still typed into the dialog; this copy is for the closing note about the
          // temporary frames.
          if (std::strcmp(option.control, "outputFolder") == 0) outputFolder = value;
          steps.push_back(option.kind == Option::kChoose ? DialogStep::Choose(control, UTF8String(value))
                                                         : DialogStep::Type(control, UTF8String(value)));
        }
      }
    }
    // The index has already moved past a value that was read, so "--select 1,x" reports "1,x",
    // while a final "--weight" without a value reports "--weight".
    if (!known) return Bad(command.name, (std::string("bad option ") + argv[i]).c_str());
  }
  // OK goes last so that it is pressed after the given values are entered, in command-line order.
  steps.push_back(DialogStep::Okay());
  // Drops what was recorded earlier, since the checks after the action take the front dialog or
  // window as the action's own.
  Platform::TakeShownDialogs();
  Platform::TakeShownWindows();
  Platform::TakeShownAlerts();
  if (exportsSelection) {
    // A refused target returns before the save panel's answer is queued and before the document is
    // opened.
    if (const int refused = RefuseExportTarget(command.name, out)) return refused;
    Platform::QueueSavePanelAnswer(out);
  } else {
    Platform::QueueDialogSteps(steps);
    Platform::TakeRefusedDialogSteps();
    Platform::SetStrictDialogSteps(true);  // a value that fits no control cancels the dialog
  }
  // The question about a folder that holds files (resuming an aborted export): Yes.
  if (yes) Platform::QueueAlertAnswer(UTF8String("Yes"));

  // Set only by the export-selected action; the final check reads it for that command alone.
  bool written = false;
  int status = 1;
  const auto loop = &Platform::RunMainLoopFor;
  // The chosen items, every item without a selection.
  const auto run = [&](const char* refusal, bool (VrmDocumentView::*enabled)() const,
                       const std::function<void(VrmDocumentView&)>& action) {
    return DocumentCommands::RunViewAction(document, select, loop, refusal, &DocumentCommands::SelectChosen, enabled,
                                           action);
  };
  if (std::strcmp(command.name, "blend") == 0)
    status = run("Blend needs exactly two selected maps.", &VrmDocumentView::CanBlendAction,
                 [](VrmDocumentView& view) { view.BlendAction(); });
  else if (std::strcmp(command.name, "export-frames") == 0)
    status = run("Export Animation Frames needs exactly two selected maps.",
                 &VrmDocumentView::CanExportAnimationFramesAction,
                 [](VrmDocumentView& view) { view.ExportAnimationFramesAction(); });
  else
    status = run("Export Selected Items needs at least one selected item.",
                 &VrmDocumentView::CanExportSelectedItemsAction,
                 [&written](VrmDocumentView& view) { written = view.ExportSelectedItemsAction(); });

  // The action's dialog is the first shown: a described dialog, or a dialog window.
  const std::vector<Platform::ShownDialog> dialogs = Platform::TakeShownDialogs();
  const std::vector<Platform::ShownWindow> windows = Platform::TakeShownWindows();
  // export-selected is left out because it is answered through the save panel, not through dialog
  // steps.
  const bool refused = !exportsSelection && ((!dialogs.empty() && !dialogs.front().confirmed) ||
                                             (!windows.empty() && windows.front().response == 0));
  UTF8String refusedStep;
  // Tested before the unconfirmed dialog: a refused step also cancels the dialog, and this message
  // names the step instead of just saying it was not confirmed.
  if (Platform::TakeRefusedDialogSteps(&refusedStep) > 0 && status == 0) {
    std::fprintf(stderr, "varmolt %s: %s\n", command.name, refusedStep.c_str());
    status = 2;
  } else if (status == 0 && refused) {
    if (!PrintLastError(command.name)) std::fprintf(stderr, "varmolt %s: the dialog was not confirmed\n", command.name);
    status = 2;
  } else if (PrintLastError(command.name) && status == 0) {
    // The alert is printed even when the status is already a failure, as PrintLastError is called
    // first; only a success is changed to 1.
    status = 1;  // the export's error
  }
  // Catches an export that returned false without showing an error alert.
  if (status == 0 && exportsSelection && !written) status = 1;
  if (status == 0 && exportsSelection) NoteExportTarget(command.name, out);
  // The drawn frames stay for a later run to resume from.
  if (status == 0 && !exportsSelection && std::strcmp(command.name, "export-frames") == 0)
    std::fprintf(stderr, "varmolt %s: the temporary frames (Animation-tempframe-*.tif) stay in %s\n", command.name,
                 outputFolder.c_str());
  Platform::ClearScript();
  // The status is settled by now, so nothing this last pass runs can change the result.
  Platform::RunMainLoopFor(0);
  return status;
}
