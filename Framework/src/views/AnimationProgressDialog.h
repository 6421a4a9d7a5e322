#pragma once
// The window an animation export runs under, as a modal session: four status lines, a
// preview of the page being rendered, OK and Cancel. Its 0.02 s timer, which fires in
// modal loops, advances the export one step at a time, and default-mode timers keep
// firing while it is up. OK is enabled once the export has finished without error,
// Cancel until then. An export error is shown once ("Animation Export Error") and the
// window stays until Cancel. Main thread only.
#include "AnimationFrameExport.h"

// Runs the window until OK (true) or Cancel (false, after the export is cancelled).
bool RunAnimationProgressDialog(IAnimationProgress* state);
