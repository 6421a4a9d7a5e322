/*
 * Typed fronts for dialogs found by nib name. The records travel as untyped pointers, so the
 * compiler cannot check them: the controller installed under a name must take the record types
 * used here.
 */
#include "ModalDialogs.h"

#include "DialogFrame.h"

bool RunGlobalMapScaleDialog(const GlobalMapScaleDialogInput* input, GlobalMapScaleDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("GlobalMapScale"), input, output);
}

bool RunMapSizeDialog(const MapSizeDialogInput* input, MapSizeDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("MapSize"), input, output);
}

bool RunStretchFactorDialog(const StretchFactorDialogInput* input, StretchFactorDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("StretchFactor"), input, output);
}

// With no output record, null is passed; a controller installed with Output void is made from the
// input alone.
bool RunProjectPointDialog(const ProjectPointDialogInput* input) {
  return CoreUI::RunInstalledDialog(UTF8String("ProjectPoint"), input, nullptr);
}

bool RunUndistortedLocationDialog(const UndistortedLocationDialogInput* input,
                                  UndistortedLocationDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("UndistortedLocation"), input, output);
}
