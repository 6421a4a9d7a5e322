// varmolt parameters DOC [--select I] [--set "TITLE=VALUE"]...: the Projection
// Parameters dialog on the chosen map (the first map without one), each value typed
// into the field of that title. Without --set it prints each field as TITLE=VALUE, as
// the dialog shows it, and leaves the map as it was.
#include <cstdio>

#include "ScriptedDialogs.h"

namespace {

using namespace CommandLine;

class ParametersCommand : public ItemsCommand {
  void Define(CLI::App& app) override {
    AddDocumentAndSelection(app, "the map (the first in drawing order without it)");
    fSets.Add(app, "--set", 0, 1, "a parameter's value typed into the field of its title (repeat for more)",
              "TITLE=VALUE")
        ->check([](const std::string& text) {
          return text.find('=') != std::string::npos ? std::string() : "\"" + text + "\" is not TITLE=VALUE";
        });
    AddYes(app, kResolutionQuestions);
  }
  int Run() override {
    // Without --set the dialog is shown and cancelled: what it shows is the listing.
    const bool listing = fSets.Occurrences().empty();
    std::vector<DialogStep> steps;
    for (const Occurrence& set : fSets.Occurrences()) {
      const std::string& text = set.values.front();
      const std::size_t equals = text.find('=');
      steps.push_back(Named(DialogStep::Type(UTF8String(text.substr(0, equals)), UTF8String(text.substr(equals + 1))),
                            "--set"));
      steps.back().given = UTF8String(text);  // named as given, with its title
    }
    steps.push_back(listing ? DialogStep::Cancel() : DialogStep::Okay());
    QueueSteps(steps);
    const int status = DocumentCommands::Parameters(fDocument, fSelect, &Loop);
    std::vector<Platform::ShownDialog> dialogs = Platform::TakeShownDialogs();
    if (listing) {
      Platform::TakeRefusedDialogSteps();
      if (status != kSucceeded || dialogs.empty()) return status;
      for (const Platform::ShownRow& row : dialogs.back().rows) {
        if (row.label.empty()) continue;
        std::string line = row.label.Units() + "=" + row.text.Units();
        if (row.kind == CoreUI::ControlKind::kPopUp) {
          std::string items;
          for (const UTF8String& item : row.items) items += (items.empty() ? "" : ", ") + item.Units();
          line += " (one of " + items + ")";
        } else if (row.kind == CoreUI::ControlKind::kStaticText) {
          line += " (shown, not edited)";
        }
        std::printf("%s\n", line.c_str());
      }
      return kSucceeded;
    }
    // A title the dialog does not have is refused with the titles it has.
    std::string titles;
    if (!dialogs.empty())
      for (const Platform::ShownRow& row : dialogs.back().rows)
        if (!row.label.empty() && row.kind != CoreUI::ControlKind::kStaticText)
          titles += (titles.empty() ? "" : "; ") + row.label.Units();
    return DialogVerdict(*this, status, dialogs.empty() || dialogs.back().confirmed,
                         titles.empty() ? std::string() : " (its titles: " + titles + ")");
  }
  InOrder fSets;
};

const Registration kRegistration{{"parameters", Group::kMapDialogs,
                                  "set the chosen map's projection parameters as their dialog does; without --set "
                                  "print their titles and values",
                                  &Make<ParametersCommand>}};

}  // namespace
