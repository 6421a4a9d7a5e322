/*
 * Turns command-line options into scripted steps of a dialog, runs the document action that opens
 * it and judges the result from the windows it showed. A command's table of outlets drives both
 * halves: Define registers an option for each entry, tagged with its index, and Run uses the tag
 * to find the entry again and has AddSteps translate it. Define must therefore come before Run,
 * with the table unchanged in between. AddSteps also fills the lists of open panel answers and
 * relinks, which Run queues and FailedRelink reads after the dialog has closed.
 */
#include "DialogWindowCommand.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "dialogs/DialogControllers.h"
#include "Parsing.h"
#include "Platform.h"
#include "ProjectionHierarchy.h"
#include "VrmDocumentView.h"

namespace DialogWindows {

namespace {

// The table whose selection the buttons of the databases dialog act on. AddSteps selects rows in
// it before the press for the kinds that name rows.
const UTF8String kDatabaseRows("mapDatabases");

// "northPolePrimaryPrune" as "--north-pole-primary-prune".
std::string Kebab(const std::string& outlet) {
  std::string option = "--";
  for (char c : outlet) {
    if (std::isupper(static_cast<unsigned char>(c))) option += '-';
    // Lower-casing is applied to each character; it changes only capitals, so digits and
    // underscores come through as they are.
    option += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return option;
}

// The steps that select a catalogue projection by its canonical name: its class and
// family expanded, its row clicked. False when the catalogue has no such projection.
bool ProjectionSteps(const UTF8String& name, std::vector<DialogStep>& steps) {
  std::shared_ptr<ProjectionHierarchy::Class> cls;
  std::shared_ptr<ProjectionHierarchy::Family> family;
  const auto projection =
      ProjectionHierarchy::FindByFullName(ProjectionHierarchy::ConstructCurrent(), name, &cls, &family);
  // Nothing has been added to steps yet, so the caller can refuse the name without undoing
  // anything.
  if (!projection) return false;
  const UTF8String outline("projections");
  steps.push_back(DialogStep::Expand(outline, cls->GetLocalizedName()));
  // A projection listed directly under its class has no family, and its row shows once the class
  // is open.
  if (family) steps.push_back(DialogStep::Expand(outline, family->GetLocalizedName()));
  steps.push_back(DialogStep::Click(outline, projection->GetLocalizedName()));
  return true;
}

bool ReadTextFile(const std::string& path, UTF8String& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  // Inserting an empty buffer marks bytes as failed but not in, so an empty file is read as an
  // empty text and not as an error.
  bytes << in.rdbuf();
  if (in.bad()) return false;
  text = UTF8String(bytes.str());
  return true;
}

// Whether the controls hold the same values (texts, states, rows and selections).
bool SameValues(const std::vector<Platform::ShownControl>& a, const std::vector<Platform::ShownControl>& b) {
  const auto same = [](const UTF8String& p, const UTF8String& q) { return p.Units() == q.Units(); };
  // The controls are matched by position, and a different number of them makes the lists unequal.
  // The rows inside are compared with both ends too, so no separate test of their count is needed.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&same](const Platform::ShownControl& x, const Platform::ShownControl& y) {
                      return same(x.outlet, y.outlet) && same(x.text, y.text) && x.state == y.state &&
                             std::equal(x.rows.begin(), x.rows.end(), y.rows.begin(), y.rows.end(), same) &&
                             x.selectedRows == y.selectedRows;
                    });
}

// "R G B A" for a colour well.
CommandLine::ValueType ColourType() {
  // Parses the text just to learn whether it is a colour; the numbers are thrown away, and the
  // text itself is what AddSteps later gives to the well.
  return {"\"R G B A\"", "\"R G B A\" with each from 0 to 1", [](const std::string& text) {
            double rgba[4];
            return Platform::ParseWellColour(UTF8String(text), rgba);
          }};
}

// Define appends a space and the outlet's name, so each phrase has to read on into it: "typed into
// the field width". The switch has no default, which lets a compiler point out a kind without a
// phrase.
const char* Help(Outlet::Kind kind) {
  switch (kind) {
    case Outlet::kText: return "typed into the field";
    case Outlet::kPress: return "presses the button";
    case Outlet::kChoose: return "the item chosen in the pop-up";
    case Outlet::kOnOff: return "on or off: the check box";
    case Outlet::kRows: return "the rows clicked (\"NAME; NAME\") of the list";
    case Outlet::kProjection: return "the catalogue's name of the projection chosen in the outline";
    case Outlet::kCustomFile: return "a custom boundary's XML file, typed into the dialog of the button";
    case Outlet::kStylePath: return "the style path (\"Graticule/Parallel\") selected in the outline";
    case Outlet::kGesture: return "\"R G B A\" (0 to 1) given to the colour well";
    case Outlet::kOpenFiles: return "the files the open panel of the button answers";
    case Outlet::kSelectedRows: return "the rows (\"I,J\") selected in the list before pressing the button";
    case Outlet::kCoverage:
      return "the rows (\"I,J\") before an \"=\" selected (else those selected before), then the coverage's "
             "style path after it picked in the dialog of the button";
    case Outlet::kRelink:
      return "the row (\"I\") selected, then the file after the \"=\" answering the open panel of the button";
    case Outlet::kAssignDatum: return "the rows (\"I,J\") selected before pressing the datum dialog's button";
  }
  return "";
}

// The placeholder shown after the option in the help. The default covers kinds whose value is free
// text, and also kPress, which is registered without a value.
const char* Type(Outlet::Kind kind) {
  switch (kind) {
    case Outlet::kOnOff: return "on|off";
    case Outlet::kProjection: return "NAME";
    case Outlet::kCustomFile: return "FILE.xml";
    case Outlet::kStylePath: return "PATH";
    case Outlet::kCoverage: return "[ROWS=]PATH";
    case Outlet::kRelink: return "ROW=PATH";
    case Outlet::kGesture: return "\"R G B A\"";
    case Outlet::kOpenFiles: return "PATH...";
    case Outlet::kSelectedRows:
    case Outlet::kAssignDatum: return "ROWS";
    default: return "TEXT";
  }
}

// "I,J=PATH" as the rows "I,J" and the rest, when the text before the first "=" is a
// list of rows; false for any other text.
bool RowsAndRest(const std::string& value, std::string& rows, std::string& rest) {
  // "0,2=Graticule/Parallel" gives the rows "0,2" and the rest "Graticule/Parallel". In "a=b" the
  // part before the sign is no list of rows, so the answer is false. rows and rest are written
  // only on success, which lets a caller set its own fallback beforehand. The rest may be empty,
  // as in "3=".
  const std::size_t equals = value.find('=');
  DocumentCommands::ItemIndices indices;
  if (equals == std::string::npos || !CommandLine::ParseIndices(value.substr(0, equals), indices)) return false;
  rows = value.substr(0, equals);
  rest = value.substr(equals + 1);
  return true;
}

}  // namespace

// A plain name such as "addAny" gets the derived option "--add-any". A name with an equals sign
// gives both parts: "path=tree" is the option "--path" for the outlet "tree". needs and fields
// start empty and are filled by Needing and Filling.
std::vector<Outlet> Outlets(Outlet::Kind kind, std::initializer_list<const char*> names) {
  std::vector<Outlet> outlets;
  for (const std::string name : names) {
    const std::size_t equals = name.find('=');
    if (equals == std::string::npos)
      outlets.push_back({Kebab(name), name, kind, "", {}});
    else
      outlets.push_back({"--" + name.substr(0, equals), name.substr(equals + 1), kind, "", {}});
  }
  return outlets;
}

// Joins tables while keeping their order, which later becomes the tag of each option. The left
// side is taken by value, so the caller's table is not altered.
std::vector<Outlet> operator+(std::vector<Outlet> a, const std::vector<Outlet>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Replaces the needs of each entry given, so it has to be applied to a group before the group is
// joined to others with different needs.
std::vector<Outlet> Needing(std::vector<Outlet> outlets, const std::string& needs) {
  for (Outlet& outlet : outlets) outlet.needs = needs;
  return outlets;
}

// What enables each control: the parallels', the meridians' and the prunings' boxes.
std::vector<Outlet> GraticuleOutlets() {
  const std::string parallels = "--draw-parallels on", meridians = "--draw-meridians on";
  // primary("north") gives "--north-pole-primary-prune on (and --draw-meridians on)". Such texts
  // are explanations attached to the steps; nothing in this function enforces them.
  const auto primary = [&meridians](const char* pole) {
    return std::string("--") + pole + "-pole-primary-prune on (and " + meridians + ")";
  };
  const auto secondary = [&meridians](const char* pole) {
    return std::string("--") + pole + "-pole-primary-prune on and --" + pole + "-pole-secondary-prune on (and " +
           meridians + ")";
  };
  // Each group carries the condition that enables its controls, so a control that moves under
  // another check box in the dialog has to move to another group here.
  return Outlets(Outlet::kOnOff, {"drawParallels", "drawMeridians"}) +
         Needing(Outlets(Outlet::kOnOff, {"tropics", "polarCircles"}), parallels) +
         Needing(Outlets(Outlet::kOnOff, {"northPolePrimaryPrune", "southPolePrimaryPrune"}), meridians) +
         Needing(Outlets(Outlet::kOnOff, {"northPoleSecondaryPrune"}), primary("north")) +
         Needing(Outlets(Outlet::kOnOff, {"southPoleSecondaryPrune"}), primary("south")) +
         Needing(Outlets(Outlet::kText,
                         {"latitudeSpacing", "latitudeOrigin", "additionalParallels", "excludedParallels"}),
                 parallels) +
         Needing(Outlets(Outlet::kText, {"longitudeSpacing", "primeMeridianOffset", "longitudeOrigin",
                                         "additionalMeridians", "excludedMeridians"}),
                 meridians) +
         Needing(Outlets(Outlet::kText, {"northPolePrimaryDegrees", "northPolePrimaryRetain"}), primary("north")) +
         Needing(Outlets(Outlet::kText, {"southPolePrimaryDegrees", "southPolePrimaryRetain"}), primary("south")) +
         Needing(Outlets(Outlet::kText, {"northPoleSecondaryDegrees", "northPoleSecondaryRetain"}),
                 secondary("north")) +
         Needing(Outlets(Outlet::kText, {"southPoleSecondaryDegrees", "southPoleSecondaryRetain"}),
                 secondary("south"));
}

// The path first, then what to do with its definition, in the order given.
std::vector<Outlet> LineStylesOutlets() {
  // Clearing a style or choosing its type needs just a selected path, the colour well needs a path
  // whose style is drawn, and the fields also need the type Drawn.
  const std::string path = "--path (a style that is drawn)";
  return Outlets(Outlet::kStylePath, {"path=tree"}) +
         Needing(Outlets(Outlet::kChoose, {"definition-type=definition_type"}), "--path") +
         Needing(Outlets(Outlet::kGesture, {"definition-color-well=definition_colorWell"}), path) +
         Needing(Outlets(Outlet::kText, {"definition-red=definition_red", "definition-green=definition_green",
                                         "definition-blue=definition_blue", "definition-alpha=definition_alpha",
                                         "definition-width=definition_width", "definition-dashes=definition_dashes"}),
                 path + " and --definition-type Drawn") +
         Needing(Outlets(Outlet::kPress, {"clear=definition_clear_button"}), "--path");
}

// Every button of the databases dialog but Add Installed, Add User and Add Recent, which
// --add-any stands for with a full path.
std::vector<Outlet> DatabasesOutlets() {
  // The kinds differ in what follows the option: file paths for addAny, a list of rows for the
  // plain buttons, "ROW=PATH" for relink and an optional list of rows with a style path for
  // assignCoverage.
  return Outlets(Outlet::kOpenFiles, {"addAny"}) +
         Outlets(Outlet::kSelectedRows, {"activate", "deactivate", "remove", "up", "down", "enableFiltering",
                                         "disableFiltering", "removeAssignedDatum", "revertCoverage"}) +
         Outlets(Outlet::kRelink, {"relink"}) + Outlets(Outlet::kAssignDatum, {"assignDatum"}) +
         Outlets(Outlet::kCoverage, {"assignCoverage"});
}

// Ties a radio-like choice to the fields that must be filled in when it is on. The fields get no
// options here; MissingFields reads the list after the dialog has closed.
std::vector<Outlet> Filling(const char* choice, std::initializer_list<const char*> fields) {
  std::vector<Outlet> outlets = Outlets(Outlet::kPress, {choice});
  outlets.front().fields.assign(fields.begin(), fields.end());
  return outlets;
}

// The values as they stood at the last press of OK, or those at closing when no press was
// recorded. The reference points into window, which has to outlive it.
const std::vector<Platform::ShownControl>& DialogWindowCommand::AtOk(const Platform::ShownWindow& window) {
  return window.afterOkPresses.empty() ? window.closing : window.afterOkPresses.back();
}

// Explains a refused dialog by its blank fields: for each choice that is on, it looks up the
// fields listed for it and names the empty ones by their options. The first choice with a blank
// field ends the search, and an empty result means that none was found.
std::string DialogWindowCommand::MissingFields(const Platform::ShownWindow& window) const {
  // Without a press of OK the dialog never judged its fields, so blank ones explain nothing.
  if (window.okPresses == 0) return std::string();
  const std::vector<Platform::ShownControl>& atOk = AtOk(window);
  const auto control = [&atOk](const std::string& outlet) -> const Platform::ShownControl* {
    for (const Platform::ShownControl& c : atOk)
      if (c.outlet.Units() == outlet) return &c;
    return nullptr;
  };
  for (const Outlet& choice : fOutlets) {
    const Platform::ShownControl* chosen = choice.fields.empty() ? nullptr : control(choice.outlet);
    // Skips entries without listed fields, choices the window does not show and choices that are
    // off.
    if (!chosen || !chosen->state) continue;
    std::vector<std::string> empty;
    for (const std::string& field : choice.fields) {
      const Platform::ShownControl* c = control(field);
      // A field the window lacks is passed over instead of being called empty. The name shown is
      // derived from the outlet, so fields listed with Filling should have options spelled the
      // same way.
      if (c && c->text.empty()) empty.push_back(Kebab(field));
    }
    if (!empty.empty()) return choice.option + " needs " + CommandLine::Listed(empty, " and ");
  }
  return std::string();
}

// Registers the options with the parser. Values that can be judged from their text alone are
// checked during parsing, before a document or dialog is touched.
void DialogWindowCommand::Define(CLI::App& app) {
  // New-map defaults belong to no document, so these commands get neither a document nor a
  // selection, nor the questions that go with them.
  if (fRuns != Runs::kNewMapDefaults) AddDocumentAndSelection(app);
  if (fRuns == Runs::kPaste) CommandLine::AddItem(app, "--from", fFrom, "the page item whose attributes are copied")->required();
  if (fRuns != Runs::kNewMapDefaults) CommandLine::AddYes(app, CommandLine::kResolutionQuestions);
  for (std::size_t i = 0; i < fOutlets.size(); ++i) {
    const Outlet& o = fOutlets[i];
    const std::string help = std::string(Help(o.kind)) + " " + o.outlet;
    // The number of values the parser takes: none for a button, an open-ended list for files (-1)
    // and one for the rest.
    const int count = o.kind == Outlet::kPress ? 0 : o.kind == Outlet::kOpenFiles ? -1 : 1;
    // The index i is stored as the tag that Run later uses to look the outlet up again.
    CLI::Option* option = fGiven.Add(app, o.option, int(i), count, help, Type(o.kind));
    if (o.kind == Outlet::kOnOff) option->check(CommandLine::ChoiceType({"on", "off"}).Check());
    if (o.kind == Outlet::kGesture) option->check(ColourType().Check());
    // An empty string tells the parser that the value is accepted. RowsAndRest alone would let
    // "1,2=file" through, so the part before the sign must also read as a single number, and the
    // path may not be empty.
    if (o.kind == Outlet::kRelink)
      option->check([](const std::string& text) {
        std::string row, path;
        unsigned index = 0;
        return RowsAndRest(text, row, path) && Parsing::Unsigned(UTF8String(row), index) && !path.empty()
                   ? std::string()
                   : "\"" + text + "\" is not ROW=PATH";
      });
    // Adds a companion option that is accepted only together with this one. Its name is fixed, so
    // a table can hold just one outlet of this kind. The one datum given applies to each use of
    // the button.
    if (o.kind == Outlet::kAssignDatum)
      CommandLine::AddText(app, "--assigned-datum", fAssignedDatum, "NAME",
                           ("the datum pop-up's item (as datum --datum takes it) that the datum dialog of " + o.option +
                            " answers; without it the dialog's datum is kept")
                               .c_str())
          ->needs(option);
  }
}

// Appends the steps for one given option and, for the kinds that open a file panel, the panel's
// answer. On false the reason has already been reported and the command must stop. The steps are
// left without an option name, which Run adds, except where one is set here.
bool DialogWindowCommand::AddSteps(const Outlet& o, const std::vector<std::string>& values,
                                   std::vector<DialogStep>& steps) {
  const UTF8String outlet(o.outlet), value(values.empty() ? std::string() : values.front());
  switch (o.kind) {
    case Outlet::kText: steps.push_back(DialogStep::Type(outlet, value)); break;
    case Outlet::kPress: steps.push_back(DialogStep::Press(outlet)); break;
    case Outlet::kChoose: steps.push_back(DialogStep::Choose(outlet, value)); break;
    case Outlet::kOnOff: steps.push_back(DialogStep::Check(outlet, value.Units() == "on")); break;
    case Outlet::kRows: {
      std::vector<UTF8String> names;
      Parsing::Split(value, names, UTF8String(";"));
      // Starting from None makes the rows named the whole selection, whatever the table showed
      // when it opened, since a click toggles a row.
      steps.push_back(DialogStep::Press(UTF8String("noneButton")));
      for (const UTF8String& name : names) steps.push_back(DialogStep::Click(outlet, name));
      break;
    }
    case Outlet::kProjection:
      if (!ProjectionSteps(value, steps)) {
        Refuse("There is no projection named " + value.Units() + ". (varmolt " + Name() +
               " DOC lists the names)");
        return false;
      }
      break;
    case Outlet::kCustomFile: {
      UTF8String xml;
      if (!ReadTextFile(value.Units(), xml)) {
        // An unreadable file is reported as a failure and not as a refusal of the argument; Run
        // returns the matching status for this kind.
        Say(CommandLine::kFailed, "cannot read " + value.Units());
        return false;
      }
      steps.push_back(DialogStep::Press(outlet));
      steps.push_back(DialogStep::Type(UTF8String("text"), xml));
      steps.back().given = value;  // named by its file, not its text
      steps.push_back(DialogStep::Okay());
      break;
    }
    case Outlet::kStylePath: steps.push_back(DialogStep::Gesture(outlet, UTF8String("select " + value.Units()))); break;
    case Outlet::kGesture: steps.push_back(DialogStep::Gesture(outlet, value)); break;
    case Outlet::kOpenFiles:
      // One empty name among the files refuses the option before the button is pressed or an
      // answer is stored.
      if (std::find(values.begin(), values.end(), std::string()) != values.end()) {
        Refuse(o.option + " needs a file name");
        return false;
      }
      steps.push_back(DialogStep::Press(outlet));
      // Presses and answers must stay in step: the panels are answered in the order in which they
      // open.
      fOpenPanels.emplace_back(values.begin(), values.end());
      break;
    case Outlet::kSelectedRows:
      steps.push_back(DialogStep::SelectRows(kDatabaseRows, value));
      steps.push_back(DialogStep::Press(outlet));
      steps.back().given = value;  // the button acts on the rows given
      break;
    case Outlet::kCoverage: {
      // With rows, each step is named by the value as given.
      std::string rows, path = value.Units();
      // When the value has no row list, path keeps the whole value, and the button acts on the
      // rows selected by an earlier option.
      const bool selects = RowsAndRest(value.Units(), rows, path);
      if (selects) steps.push_back(DialogStep::SelectRows(kDatabaseRows, UTF8String(rows)));
      steps.push_back(DialogStep::Press(outlet));
      steps.push_back(DialogStep::Gesture(UTF8String("tree"), UTF8String("select " + path)));
      // The last three steps are the selection, the press and the pick. This has to run before the
      // OK is added, or the count of three would take in the wrong ones.
      if (selects)
        for (std::size_t i = steps.size() - 3; i < steps.size(); ++i) steps[i].given = value;
      steps.push_back(DialogStep::Okay());
      break;
    }
    case Outlet::kRelink: {
      std::string row, path;
      // The result can be ignored, because the check set in Define has already accepted this
      // value.
      RowsAndRest(value.Units(), row, path);
      steps.push_back(DialogStep::SelectRows(kDatabaseRows, UTF8String(row)));
      steps.push_back(DialogStep::Press(outlet));
      steps.back().given = value;
      fOpenPanels.push_back({UTF8String(path)});
      // Kept in the order of the relink panels, so that FailedRelink can find the option behind
      // the panel that failed.
      fRelinks.push_back(CommandLine::GivenValue(o.option, value.Units()));
      break;
    }
    case Outlet::kAssignDatum:
      steps.push_back(DialogStep::SelectRows(kDatabaseRows, value));
      steps.push_back(DialogStep::Press(outlet));
      steps.back().given = value;
      // The choice is named after its own option here, and Run leaves a step that already has a
      // name alone, so a refused datum is blamed on --assigned-datum. Without the option the OK
      // below accepts the datum the dialog shows.
      if (!fAssignedDatum.empty())
        steps.push_back(CommandLine::Named(DialogStep::Choose(UTF8String("datum"), UTF8String(fAssignedDatum)),
                                           "--assigned-datum"));
      steps.push_back(DialogStep::Okay());
      break;
  }
  return true;
}

// Finds which relink went wrong by counting the panels titled "Relink". With three relinks given
// and two such panels shown, the second is the culprit and fRelinks[1] names it. The count is
// tested for zero first, so back() is never called on an empty list. A panel without a path, or no
// error alert, means that no relink failed here.
std::string DialogWindowCommand::FailedRelink(const std::vector<Platform::ShownOpenPanel>& panels) const {
  std::size_t relinks = 0;
  for (const Platform::ShownOpenPanel& panel : panels)
    if (panel.request.title.Units() == "Relink") ++relinks;
  // The dialog ends at the alert of a relink that fails: its panel is the last shown.
  if (relinks == 0 || relinks > fRelinks.size() || panels.back().request.title.Units() != "Relink" ||
      panels.back().paths.empty() || !CommandLine::ErrorAlertShown())
    return std::string();
  return fRelinks[relinks - 1] + ": the dialog \"Databases\" could not relink the database to this file";
}

// Adds the OK that confirms the main dialog after the steps of the options.
void DialogWindowCommand::Finish(std::vector<DialogStep>& steps) { steps.push_back(DialogStep::Okay()); }

// Called by Run only on success, with the windows shown, and returns the status the command ends
// with.
int DialogWindowCommand::Report(const std::vector<Platform::ShownWindow>&, int status) { return status; }

// Builds the steps in the order the options were given, queues them, runs the action for fRuns and
// then turns what the windows show into a status. The checks after the run go from the most
// specific explanation to the general verdict, and the first that applies decides the message.
int DialogWindowCommand::Run() {
  std::vector<DialogStep> steps;
  for (const CommandLine::Occurrence& given : Given()) {
    const Outlet& o = fOutlets[given.tag];
    const std::size_t from = steps.size();
    if (!AddSteps(o, given.values, steps))
      return o.kind == Outlet::kCustomFile ? CommandLine::kFailed : CommandLine::kRefused;
    // Names just the steps this option added, and skips those that AddSteps named itself. A step
    // that is refused later can then be reported by the option the user wrote.
    for (std::size_t i = from; i < steps.size(); ++i)
      if (steps[i].option.empty()) CommandLine::NameStep(steps[i], o.option, o.needs);
  }
  // Comes after the naming, so the closing OK is not attributed to the last option.
  Finish(steps);
  CommandLine::FieldOptions fields;
  // Maps each text outlet to its option, so that a message about a field can speak of the option
  // instead.
  for (const Outlet& o : fOutlets)
    if (o.kind == Outlet::kText) fields[o.outlet] = o.option;
  CommandLine::QueueSteps(steps, std::move(fields));
  for (const auto& paths : fOpenPanels) Platform::QueueOpenPanelAnswer(paths);
  // The databases dialog reports a file it cannot take at once and stays open, as the
  // custom boundaries dialog does a boundary file it cannot read: that refuses the command.
  const bool readsFiles = std::any_of(Given().begin(), Given().end(), [this](const CommandLine::Occurrence& given) {
    return fOutlets[given.tag].kind == Outlet::kCustomFile;
  });
  if (!fOpenPanels.empty() || readsFiles) Platform::SetErrorsEndDialogSteps(true);
  // Discards panels recorded earlier, because FailedRelink counts the ones shown and would
  // otherwise match them to the wrong relinks.
  Platform::TakeShownOpenPanels();

  // The windows the action showed; confirmed with every value as it opened, the
  // document is left as it was.
  std::vector<Platform::ShownWindow>& windows = fShown;
  windows.clear();
  // Only MapSetting receives this test. It gathers the windows while it answers, and the same list
  // is completed after the action and judged below.
  const auto unchanged = [&windows] {
    for (Platform::ShownWindow& window : Platform::TakeShownWindows()) windows.push_back(window);
    return !windows.empty() && windows.back().response != 0 &&
           std::all_of(windows.begin(), windows.end(), [](const Platform::ShownWindow& window) {
             return SameValues(window.controls, window.closing);
           });
  };
  const auto loop = &CommandLine::Loop;
  int status = CommandLine::kFailed;
  switch (fRuns) {
    case Runs::kMapSetting: status = DocumentCommands::MapSetting(Name(), fDocument, fSelect, loop, unchanged); break;
    case Runs::kPaste: status = DocumentCommands::PasteAttributes(fDocument, fFrom, fSelect, loop); break;
    case Runs::kChangeProjection: status = DocumentCommands::ChangeProjection(fDocument, fSelect, loop); break;
    case Runs::kNewMapDefaults: status = DocumentCommands::NewMapDefaults(Name()); break;
    case Runs::kDistortion:
      status = DocumentCommands::RunViewAction(
          fDocument, fSelect, loop, "Distortion Visualization needs exactly one selected map.",
          &DocumentCommands::SelectChosen, &VrmDocumentView::CanDistortionVisualizationAction,
          [](VrmDocumentView& view) { view.DistortionVisualizationAction(); });
      break;
  }
  // Adds the windows that the test above did not take; for the other routes that is the full list.
  for (Platform::ShownWindow& window : Platform::TakeShownWindows()) windows.push_back(window);
  // The action can succeed while the dialog itself was refused. Blank fields are looked for first,
  // then a failed relink, as either says more than the general verdict.
  if (status == CommandLine::kSucceeded && !windows.empty() && Refused(windows.back())) {
    if (const std::string missing = MissingFields(windows.back()); !missing.empty()) return Refuse(missing);
    if (const std::string relink = FailedRelink(Platform::TakeShownOpenPanels()); !relink.empty()) {
      // The steps left over after the failed relink are taken off the record, since the message
      // below already gives the cause.
      Platform::TakeRefusedDialogSteps();
      return Refuse(relink);
    }
  }
  status = CommandLine::DialogVerdict(*this, status, windows.empty() || !Refused(windows.back()), "",
                                      windows.empty() ? std::string() : windows.back().title.Units());
  // The values typed, for a map they would make that cannot be made.
  std::string typed;
  // Joins the text options with their values, separated by commas, so that a map that cannot be
  // made is reported with the numbers that led to it.
  for (const CommandLine::Occurrence& given : Given())
    if (fOutlets[given.tag].kind == Outlet::kText)
      typed += (typed.empty() ? "" : ", ") + CommandLine::GivenValue(fOutlets[given.tag].option, given.values.front());
  status = CommandLine::MapValuesVerdict(*this, status, typed);
  // New-map defaults are kept in the preferences, so success also depends on their being stored.
  if (fRuns == Runs::kNewMapDefaults) status = CommandLine::StoredPreferences(status);
  // The report is made last, when no earlier check has turned the status into a failure.
  return status == CommandLine::kSucceeded ? Report(windows, status) : status;
}

}  // namespace DialogWindows
