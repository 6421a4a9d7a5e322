/*
 * Runs the installed projection dialog, reducing its response to true or false, and checks the
 * text typed as a generalization level.
 */
#include "ProjectionActionDialogs.h"

#include "DialogFrame.h"
#include "Formatting.h"
#include "Parsing.h"
#include "ProjectionManager.h"

namespace {

const char* const kLevelMessage = "The generalization level must be greater than 0.01 and less than 100.0.";

}  // namespace

bool RunChangeProjectionDialog(const ChangeProjectionDialogInput* input, ChangeProjectionDialogOutput* output) {
  return CoreUI::RunInstalledDialogResponse(UTF8String("ChangeProjection"), input, output) == 1;
}

bool GeneralizationValidator::Validate(UTF8String& message) const {
  double v = 0;
  // Both bounds are excluded: 0.01 and 100 are refused, 0.02 passes. The message is written only
  // on refusal.
  if (Parsing::Double(fControl.GetText(), v) && v > 0.01 && v < 100) return true;
  message = UTF8String(kLevelMessage);
  return false;
}
