/*
 * Each edit action fills a dialog's input from the stored new-map preferences, runs the dialog,
 * and writes the output back only when it returns true. The reset and query functions go straight
 * to the same preferences singleton.
 */
#include "NewMapPreferencesUI.h"

#include "Datum.h"
#include "MapDialogs.h"
#include "NewMapPreferences.h"

namespace NewMapPreferencesUI {

namespace {
NewMapPreferences& Preferences() { return NewMapPreferences::Instance(); }
}  // namespace

void NewMapDatabasesAction() {
  DatabasesDialogInput input;
  // Null means that no choice is stored, so the dialog starts from the defaults;
  // CanResetNewMapDatabasesAction makes the same null test.
  const auto chosen = Preferences().GetNewMapDatabases();
  input.databases = chosen ? *chosen : NewMapPreferences::GetDefaultDatabases();
  // There is no map to take a datum from, so the default spherical one stands in.
  input.datum = std::make_shared<const Datum>(DefaultSphericalDatum());
  DatabasesDialogOutput output;
  if (RunDatabasesDialog(&input, &output)) Preferences().SetNewMapDatabases(output.databases);
}

void NewMapGraticuleAction() {
  GraticuleDialogInput input;
  input.graticule = Preferences().GetNewMapGraticule();  // a clone of the choice or of the default
  GraticuleDialogOutput output;
  // The output's pointer is dereferenced only after a true result, since Cancel leaves it
  // unfilled.
  if (RunGraticuleDialog(&input, &output)) Preferences().SetNewMapGraticule(*output.graticule);
}

void NewMapLineStylesAction() {
  LineStylesDialogInput input;
  input.lineStyles = Preferences().GetNewMapLineStyles();
  StockStylePath::AddPathsThatShouldAlwaysAppearInLineStylesUI(input.pathsToShow);
  // The paths of system and user coverage definitions are merged into the ones to show; the set to
  // expand gets kCoverage but none of these.
  for (const StyleHierarchy::CoverageDefinition* definitions :
       {&StyleHierarchy::CoverageDefinition::GetSystemDefinitions(),
        &StyleHierarchy::CoverageDefinition::GetUserDefinitions()})
    input.pathsToShow.insert(definitions->coveragePaths.begin(), definitions->coveragePaths.end());
  input.pathsToShow.insert(StockStylePath::kCoverageUnspecified);
  StockStylePath::AddPathsThatShouldAlwaysAppearInLineStylesUI(input.pathsToExpand);
  input.pathsToExpand.insert(StockStylePath::kCoverage);
  LineStylesDialogOutput output;
  if (RunLineStylesDialog(&input, &output)) Preferences().SetNewMapLineStyles(*output.lineStyles);
}

bool CanResetNewMapDatabasesAction() { return Preferences().GetNewMapDatabases() != nullptr; }
bool CanResetNewMapGraticuleAction() { return Preferences().HasNewMapGraticule(); }
bool CanResetNewMapLineStylesAction() { return Preferences().HasNewMapLineStyles(); }

void ResetNewMapDatabasesAction() { Preferences().ResetNewMapDatabases(); }
void ResetNewMapGraticuleAction() { Preferences().ResetNewMapGraticule(); }
void ResetNewMapLineStylesAction() { Preferences().ResetNewMapLineStyles(); }

}  // namespace NewMapPreferencesUI
