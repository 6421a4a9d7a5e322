#pragma once
// The view's blend, animation-frames and export-selected actions on the chosen items:
// each option is typed into, chosen in or pressed on the dialog control it is named
// after, in the order given, then OK.
#include <functional>

#include "ScriptedDialogs.h"
#include "VrmDocumentView.h"

// What the blend dialogs show under each of the two selected maps before OK, at weight
// P, on standard output: a heading naming the map's page item, then what prevents a
// sensible blend, each marked "! ", then the other differences, each as the report
// words it.
void PrintBlendDifferences(const VrmDocumentView& view, double p);

class AnalysisActionCommand : public CommandLine::ItemsCommand {
 public:
  typedef bool (VrmDocumentView::*Enabled)() const;
  // An option and the control it answers.
  struct Control {
    enum Kind { kType, kChoose, kPress };
    const char* option;
    const char* control;  // a described dialog's label or an outlet
    Kind kind;
    const char* help;
  };
  // yesTo: the questions (alert messages) that --yes answers; no --yes without them.
  AnalysisActionCommand(const char* refusal, Enabled enabled, std::function<bool(VrmDocumentView&)> action,
                        std::vector<Control> controls, std::vector<std::string> yesTo = {})
      : fRefusal(refusal),
        fEnabled(enabled),
        fAction(std::move(action)),
        fControls(std::move(controls)),
        fYesTo(std::move(yesTo)) {}
  void Define(CLI::App& app) override;
  int Run() override;

 protected:
  // The steps queued before the action; false when the action takes no dialog.
  virtual bool Prepare();
  // After the action ran and its dialog was judged.
  virtual int Finish(int status) { return status; }
  // The files and folders ("DIR/") the action draws and writes: an error its drawing
  // posts fails their writes (FileFailures::OutputScope).
  virtual std::vector<std::string> Outputs() const { return {}; }

  // The options given, in order, and the control of each.
  const std::vector<CommandLine::Occurrence>& Given() const { return fGiven.Occurrences(); }
  const Control& ControlOf(const CommandLine::Occurrence& given) const { return fControls[std::size_t(given.tag)]; }

  std::vector<CommandLine::DialogStep> fSteps;

 private:
  const char* fRefusal;
  Enabled fEnabled;
  std::function<bool(VrmDocumentView&)> fAction;  // false: nothing was written
  std::vector<Control> fControls;
  std::vector<std::string> fYesTo;
  CommandLine::InOrder fGiven;
};
