#pragma once
// The New Map Defaults commands: edit the databases, graticule or line styles new maps
// get, in the dialogs that edit a map's, and reset each to its computed default. They
// need no document. Exceptions (a cancellation included) leave the command; the caller
// posts them. Main thread only.
namespace NewMapPreferencesUI {

void NewMapDatabasesAction();
void NewMapGraticuleAction();
void NewMapLineStylesAction();

// Whether the user has a choice of that kind.
bool CanResetNewMapDatabasesAction();
bool CanResetNewMapGraticuleAction();
bool CanResetNewMapLineStylesAction();

void ResetNewMapDatabasesAction();
void ResetNewMapGraticuleAction();
void ResetNewMapLineStylesAction();

}  // namespace NewMapPreferencesUI
