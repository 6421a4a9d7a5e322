/*
 * Both functions hand their typed input and output records to the installed dialog of a fixed name
 * and return its result.
 */
#include "MapSettingDialogs.h"

#include "DialogFrame.h"

bool RunBoundariesDialog(const BoundariesDialogInput* input, BoundariesDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("Boundaries"), input, output);
}

bool RunDatumDialog(const DatumDialogInput* input, DatumDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("Datum"), input, output);
}
