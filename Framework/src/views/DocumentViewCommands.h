#pragma once
// The document window's picture and the view's map actions for the command line:
// each opens the document, runs one action as its menu item would (dialogs answered
// from the user interface's script) and, when the action changed it, saves it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Coordinates.h"
#include "DocumentCommands.h"
#include "UTFString.h"

class Model;
class ModelObject;
class VrmDocumentView;

namespace DocumentCommands {

// What the document window shows at zoom (one of the view's zoom steps), written as a
// PNG at out once the maps have rendered. 0 on success, 1 on failure (posted); out is
// then untouched.
int View(const UTF8String& path, const UTF8String& out, double zoom, const MainLoopStep& runMainLoopFor);

// Page items chosen by their index in drawing order; empty selects nothing.
typedef std::vector<unsigned> ItemIndices;
// The page items at the indices, in drawing order (every item for no index); false,
// the refusal posted ("There is no page item 3 in the document."), for an index past them.
bool ChosenItems(const std::shared_ptr<Model>& model, const ItemIndices& select,
                 std::vector<std::shared_ptr<ModelObject>>& out);

// Opens the document, selects the chosen page items in a view (choose may narrow
// them), runs the action when enabled() allows it, else posts the refusal and answers
// 2, and saves what the action changed; 0 on success, 1 on failure (posted).
// SelectChosen is the choose that selects the chosen items as they are: every item
// without a selection. Nothing is saved when the document holds what it held before,
// nor when unchanged, asked after the action, answers true (its dialog was confirmed
// as it opened, though applying its values may have touched the maps).
typedef std::function<bool()> UnchangedTest;
int RunViewAction(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor,
                  const char* refusal,
                  const std::function<void(VrmDocumentView&, std::vector<std::shared_ptr<ModelObject>>&)>& choose,
                  bool (VrmDocumentView::*enabled)() const, const std::function<void(VrmDocumentView&)>& action,
                  const UnchangedTest& unchanged = UnchangedTest());
void SelectChosen(VrmDocumentView& view, std::vector<std::shared_ptr<ModelObject>>& items);
// Posts the refusal of the chosen items, its line on standard error naming the option
// that chose them ("--select 0: Align needs at least two selected items.").
void PostSelectionRefusal(const ItemIndices& select, const char* refusal);

// The map actions below save the document only when the action changed it: 0 then,
// and also when it changed nothing (a cancelled dialog); 1 on failure (posted), 2 for
// a selection the action refuses or an index past the items. The dialog answers come
// from the user interface's script.

// Map > Reset Projection on the chosen maps; every item without a selection.
int ResetProjection(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor);
// The Placed Image Resolution dialog on the chosen image; the first placed image in
// drawing order without a selection.
int PlacedImageResolution(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor);

// The map-setting dialogs by their sub-command names ("boundaries", "graticule",
// "line-styles", "datum", "databases", "nominal-scale", "map-size", "stretch-factor",
// "project-point", "undistorted-location") on the chosen items, every item without a
// selection; false for another name.
bool IsMapSettingCommand(const char* name);
int MapSetting(const char* name, const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor,
               const UnchangedTest& unchanged = UnchangedTest());
// Copy Attributes of the item at index from, then Paste Attributes onto the chosen items.
int PasteAttributes(const UTF8String& path, unsigned from, const ItemIndices& select,
                    const MainLoopStep& runMainLoopFor);
// Generalization Level and Change Projection (the chooser) on the chosen maps; every
// item without a selection.
int GeneralizationLevel(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor);
int ChangeProjection(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor);
// The Projection Parameters dialog on the chosen map; the first map in drawing order
// without a selection.
int Parameters(const UTF8String& path, const ItemIndices& select, const MainLoopStep& runMainLoopFor);
// Document Layout, with printable pages of printablePage points (width, height) as a unit.
int DocumentLayout(const UTF8String& path, const Vector2& printablePage, const MainLoopStep& runMainLoopFor);

// The New Map Defaults commands by their sub-command names ("new-map-databases",
// "reset-new-map-graticule" ...); false for another name.
bool IsNewMapDefaultsCommand(const char* name);
// 0 on success, 1 when the command failed (posted). The caller stores the preferences
// changed (Preferences::StoreDefault).
int NewMapDefaults(const char* name);

}  // namespace DocumentCommands
