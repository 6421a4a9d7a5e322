/*
 * Opens the map dialogs by name through CoreUI::RunInstalledDialog. Each function passes its input
 * and output records on untouched and returns the answer as it comes, so the controls and the
 * filling of the output belong to the dialog installed under that name.
 */
#include "MapDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "DialogBuilders.h"
#include "DialogFrame.h"
#include "DynamicUI.h"
#include "Coordinates.h"
#include "Formatting.h"
#include "Preferences.h"

namespace {

using DynamicUI::AddPopUp;
using DynamicUI::Dialog;
using DynamicUI::NewDialog;
using DynamicUI::NumberField;
using DynamicUI::NumberText;
using DynamicUI::ParseNumber;
using DynamicUI::SetCheck;
using DynamicUI::PopUpControl;
using DynamicUI::TextControl;

}  // namespace

// The string is the only link to the dialog, so it must stay equal to the name the dialog is
// installed under; the compiler cannot notice a mismatch. The same holds for the functions below.
bool RunPasteAttributesDialog(const PasteAttributesDialogInput* input, PasteAttributesDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("PasteAttributes"), input, output);
}

bool RunProjectionCenterDialog(const ProjectionCenterDialogInput* input, ProjectionCenterDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("ProjectionCenter"), input, output);
}

bool RunDatabasesDialog(const DatabasesDialogInput* input, DatabasesDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("Databases"), input, output);
}

bool RunGraticuleDialog(const GraticuleDialogInput* input, GraticuleDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("Graticule"), input, output);
}

bool RunLineStylesDialog(const LineStylesDialogInput* input, LineStylesDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("LineStyles"), input, output);
}
