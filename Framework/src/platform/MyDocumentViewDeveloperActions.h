#pragma once
// The document view's developer actions, by selector: the test maps of chosen
// projections, the automatic sweeps, test items, vector-database editing, the
// projection information pages and the persist history. Each runs with the view's
// exception rule: a cancellation is dropped, anything else posted. The actions that
// ask for a file use the shared open panel. They are rows of the view's menu table
// too. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "UTFString.h"

namespace Platform {

class MyDocumentView;

// One test-map action: the kind of map (1 reprojection, 2 distortion), the projection's
// full name and the test map's variant.
struct DeveloperTestMap {
  const char* selector;
  unsigned kind;
  const char* projection;
  unsigned variant;
};
// The thirty-six test-map actions, distortion maps first; null for another selector.
const std::vector<DeveloperTestMap>& DeveloperTestMaps();
const DeveloperTestMap* FindDeveloperTestMap(const std::string& selector);

// Whether the selector ("mercatorDistortion1:", "addAllMaps:", "persistHistory:" ...)
// is one of the developer actions.
bool IsDeveloperAction(const std::string& selector);
// The menu validation of a developer action: joinSelectedPaths: and generateInfos: ask
// the portable view, the others are always enabled; a query that throws disables.
// False for a selector that is not a developer action.
bool ValidateDeveloperAction(MyDocumentView& view, const std::string& selector, bool& enabled);
// Performs the action. path, when not empty, is the open panel's answer (the panel is
// not shown). False for a selector that is not a developer action.
bool PerformDeveloperAction(MyDocumentView& view, const std::string& selector, const UTF8String& path = UTF8String());

}  // namespace Platform
