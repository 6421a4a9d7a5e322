#pragma once
// The assign-coverage dialog: one coverage path chosen from the outline of the
// coverages the system's and the user's definitions declare, with the caller's own
// path shown among them. Main thread only.
#include "StyleHierarchy.h"

namespace Platform {

// Opens the dialog on the path; true at OK, the path then holding the chosen coverage.
// Cancel leaves it as it was.
bool RunAssignCoverageDialog(StyleHierarchy::Path* resultPath);

}  // namespace Platform
