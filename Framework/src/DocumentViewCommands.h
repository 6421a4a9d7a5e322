#pragma once
// The document window's picture and the view's map actions for the command line:
// each opens the document, runs one action as its menu item would (dialogs answered
// from the user interface's script) and, when the action changed it, saves it.
#include <string>
#include <vector>

#include "DocumentCommands.h"
#include "UTFString.h"

namespace DocumentCommands {

// What the document window shows at zoom (one of the view's zoom steps), written as a
// PNG at out once the maps have rendered. 0 on success, 1 on failure (posted); out is
// then untouched.
int View(const UTF8String& path, const UTF8String& out, double zoom, const MainLoopStep& runMainLoopFor);

// Page items chosen by their index in drawing order; empty selects nothing.
typedef std::vector<unsigned> ItemIndices;

// Map > Reset Projection on the chosen maps.
int ResetProjection(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor);
// The Placed Image Resolution dialog on the chosen image, with the text typed into its
// Resolution field (pixels per point) when not empty.
int PlacedImageResolution(const UTF8String& path, const ItemIndices& select, const UTF8String& resolution,
                          const MainLoopStep& runMainLoopFor);

}  // namespace DocumentCommands
