#pragma once
// The commands that stand in for the view's dialog windows and the new-map defaults'
// dialogs: each option names an outlet of the dialog (in kebab case); text options are
// typed, choices chosen, check boxes set on or off and buttons pressed, in the order
// given, then OK. A command on maps takes --yes for the resolution questions of the
// maps it changes.
#include <string>
#include <vector>

#include "HeadlessUI.h"
#include "ScriptedDialogs.h"

namespace DialogWindows {

using CommandLine::DialogStep;

// An option and the outlet it answers.
struct Outlet {
  enum Kind {
    kText,         // typed
    kPress,        // a button pressed
    kChoose,       // a pop-up's item chosen
    kOnOff,        // a check box set "on" or "off"
    kRows,         // the rows of a toggling table clicked ("NAME; NAME", after None)
    kProjection,   // the catalogue row of that name selected
    kCustomFile,   // a file's text typed into the custom boundaries dialog its button opens
    kStylePath,    // the outline row of a style path selected
    kGesture,      // handed to a view ("R G B A" to a colour well)
    kOpenFiles,    // the button pressed and its open panel answered with the paths
    kSelectedRows, // the table's rows ("I,J") selected and the button pressed
    kCoverage,     // [ROWS=]PATH: those rows selected first, the button pressed and the
                   // style path picked in the dialog it opens
    kRelink,       // ROW=PATH: the row selected, the button pressed and its open panel
                   // answered with the file
    kAssignDatum   // the rows selected, the button pressed and its datum dialog answered
                   // with --assigned-datum (confirmed as it opens without it)
  };
  std::string option;  // "--north-corner"
  std::string outlet;  // "northCorner"
  Kind kind;
  std::string needs;  // what enables the outlet's control, when something must
  std::vector<std::string> fields;  // a choice's: the text fields (outlets) it needs filled
};
// Outlets of one kind, each given as "outlet" (its option the outlet in kebab case:
// "northPolePrimaryPrune" is --north-pole-primary-prune) or "option=outlet".
std::vector<Outlet> Outlets(Outlet::Kind kind, std::initializer_list<const char*> names);
std::vector<Outlet> operator+(std::vector<Outlet> a, const std::vector<Outlet>& b);
// The outlets, each enabled by what needs says ("--path").
std::vector<Outlet> Needing(std::vector<Outlet> outlets, const std::string& needs);
// The choice (a button) that needs the text fields filled: a dialog that refuses OK
// while it is on and one of them is empty names those that are.
std::vector<Outlet> Filling(const char* choice, std::initializer_list<const char*> fields);

// The outlets that two commands share.
std::vector<Outlet> GraticuleOutlets();
std::vector<Outlet> LineStylesOutlets();
std::vector<Outlet> DatabasesOutlets();

// How the command reaches its dialog.
enum class Runs { kMapSetting, kPaste, kChangeProjection, kDistortion, kNewMapDefaults };

class DialogWindowCommand : public CommandLine::ItemsCommand {
 public:
  DialogWindowCommand(Runs runs, std::vector<Outlet> outlets) : fRuns(runs), fOutlets(std::move(outlets)) {}
  void Define(CLI::App& app) override;
  int Run() override;

 protected:
  // The steps of one option, appended in order; false, with the refusal printed, for a
  // value the command cannot use.
  virtual bool AddSteps(const Outlet& outlet, const std::vector<std::string>& values, std::vector<DialogStep>& steps);
  // The steps that end the dialog: OK.
  virtual void Finish(std::vector<DialogStep>& steps);
  // What the confirmed dialog tells: its windows as they closed, oldest first; the
  // exit status.
  virtual int Report(const std::vector<Platform::ShownWindow>& windows, int status);
  // Whether the dialog ended refusing a value (its message shown).
  virtual bool Refused(const Platform::ShownWindow& window) const { return window.response == 0; }
  // For a refused dialog, a choice that was on at OK with fields of its own empty:
  // "--corners-boundary needs --south-corner and --east-corner"; else empty. A command
  // may name there what else its dialog needed or refused.
  virtual std::string MissingFields(const Platform::ShownWindow& window) const;
  // The controls as they were at the last OK (as they closed without one).
  static const std::vector<Platform::ShownControl>& AtOk(const Platform::ShownWindow& window);
  const std::vector<CommandLine::Occurrence>& Given() const { return fGiven.Occurrences(); }
  // The windows the last run showed, oldest first.
  const std::vector<Platform::ShownWindow>& Shown() const { return fShown; }

 private:
  Runs fRuns;
  std::vector<Outlet> fOutlets;
  CommandLine::InOrder fGiven;
  unsigned fFrom = 0;
  std::vector<std::vector<UTF8String>> fOpenPanels;  // answered in order
  std::vector<Platform::ShownWindow> fShown;
  std::string fAssignedDatum;  // the datum dialog's pop-up item, for kAssignDatum
  std::vector<std::string> fRelinks;  // the kRelink values given, in order
  // The relink the dialog could not make (its alert said why): the line that names it;
  // empty when no relink failed.
  std::string FailedRelink(const std::vector<Platform::ShownOpenPanel>& panels) const;
};

}  // namespace DialogWindows
