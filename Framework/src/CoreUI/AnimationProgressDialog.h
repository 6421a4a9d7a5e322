#pragma once
// The window an animation export runs under: four status lines and OK and Cancel. Its
// 0.02 s timer, which fires in modal loops, advances the export one step at a time;
// OK is enabled once the export has finished without error, Cancel until then. An
// export error is shown once ("Animation Export Error") and the window stays until
// Cancel. Main thread only.
#include "AnimationFrameExport.h"

// Runs the window until OK (true) or Cancel (false, after the export is cancelled).
bool RunAnimationProgressDialog(IAnimationProgress* state);
