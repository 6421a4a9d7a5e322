/*
 * Hands the export's state to the installed session named AnimationProgress and returns its
 * result.
 */
#include "AnimationProgressDialog.h"

#include "DialogFrame.h"

bool RunAnimationProgressDialog(IAnimationProgress* state) {
  return CoreUI::RunInstalledSession(UTF8String("AnimationProgress"), state);
}
