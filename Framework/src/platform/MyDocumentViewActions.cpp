/*
 * Maps menu action names to handlers and validators for the document view, and routes actions of
 * the key window to them. Rows sit in one built-in table plus the tables other code adds. A lookup
 * takes the first row by that name that has the part asked for, so the handler and the validator
 * of one action can come from different rows. Performing and validating both run inside a failure
 * guard, which is why the helpers throw freely when the view shows no document. An action without
 * a handler here falls through to the document itself.
 */
#include "MyDocumentViewActions.h"

#include <deque>
#include <set>
#include <stdexcept>

#include "AppController.h"
#include "DocumentController.h"
#include "DocumentViewActionGroups.h"
#include "File.h"
#include "MyDocument.h"
#include "MyDocumentView.h"
#include "MyWindowController.h"
#include "OpenPanel.h"
#include "PostedFailures.h"
#include "ProjectionMenus.h"
#include "ScriptMenu.h"
#include "SpecialFolders.h"
#include "SpecialSettings.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace Platform {

namespace {

// Throws instead of returning null, so the rows can chain calls on the result. The rows run inside
// PostFailuresOf, which turns the exception into a posted failure.
VrmDocumentView& DocView(MyDocumentView& view) {
  if (!view.Cpp2().documentView) throw std::runtime_error("The view shows no document.");
  return *view.Cpp2().documentView;
}

DocumentController& Controller(MyDocumentView& view) {
  if (!view.GetDocumentController()) throw std::runtime_error("The view shows no document.");
  return *view.GetDocumentController();
}

// The whole page in document coordinates, taken from the document root. It bounds the "InDocument"
// commands and clips the visible part for the "InWindow" ones.
Rect2 PageRect(MyDocumentView& view) {
  if (!view.Cpp().documentRoot) throw std::runtime_error("The view shows no document.");
  return view.Cpp().documentRoot->GetRect();
}

// The part of the page the window shows, in document coordinates.
Rect2 VisiblePageRect(MyDocumentView& view) {
  // Converts two opposite corners of the visible view rectangle. The intersection then drops
  // whatever shows beside the page, so commands that fit or centre in the window never aim at the
  // area outside it.
  const ViewRect v = view.VisibleRect();
  Rect2 rect(view.PointToDocument(Vector2(v.x, v.y)), view.PointToDocument(Vector2(v.x + v.width, v.y + v.height)));
  rect.IntersectWith(PageRect(view));
  return rect;
}

// The item of the application controller's menu bar that sends the action.
void* MenuBarItem(const std::string& action) {
  // Searches the item-to-action map linearly and returns the first match. Null means there is no
  // application controller or no item that sends the action; SetItemState accepts that null, so
  // callers need no check.
  const AppController* controller = AppController::TheController();
  if (!controller) return nullptr;
  for (const auto& [item, sent] : controller->Menus().actions)
    if (sent == action) return item;
  return nullptr;
}

// A null item is ignored. This lets a validator run without a menu item and lets the state menus
// skip commands the menu bar lacks.
void SetItemState(void* item, CoreUI::MenuItemState state) {
  if (item) CoreUI::GetBackend().SetMenuItemState(item, state);
}

void SetMark(void* item, bool on) { SetItemState(item, on ? CoreUI::MenuItemState::kOn : CoreUI::MenuItemState::kOff); }

// The view's controller's placed-image operations take a file from the open panel.
bool ChooseImage(const char* message, bool withPhotoshopAndPDF, UTF8String& path) {
  // False means no file was chosen; the callers then leave the document untouched.
  CoreUI::OpenPanelRequest request;
  request.title = "Place Image";
  request.message = message;
  request.folder = File::GetSpecialFolder(File::kHomeFolder);
  request.allowedTypes = {kTIFFType, kJPEGType};
  if (withPhotoshopAndPDF) {
    request.allowedTypes.push_back("psb");
    request.allowedTypes.push_back("psd");
    // PDF is offered only while the special setting allows it, and only together with the
    // Photoshop types.
    if (SpecialSettings::ReadPDF()) request.allowedTypes.push_back(kPDFType);
  }
  return RunOpenPanel(request, path);
}

// A failure to place the file propagates to the guard around the action and is posted there.
void PlaceImage(MyDocumentView& view) {
  UTF8String path;
  if (ChooseImage("Select a TIFF, JPEG, or Photoshop image to place:", true, path))
    Controller(view).DoNewPlacedImage(path);
}

// The selection is read after the panel returns, and the layer needs exactly one target. With none
// or several objects selected, the chosen path is dropped and nothing changes.
void AddLayerToPlacedImage(MyDocumentView& view) {
  UTF8String path;
  if (!ChooseImage("Select a TIFF, JPEG, or Photoshop image to add as a layer:", false, path)) return;
  VrmViewBase::Objects selected;
  DocView(view).GetSelectedObjects(selected);
  if (selected.size() == 1) Controller(view).DoAddLayerToPlacedImage(selected.front(), path);
}

// One action serves all items of the script and projection menus, so the sender tells them apart.
// Scripts are asked first and end the call when they own the item. Either menu object may not
// exist, and an item neither owns does nothing.
void CoreUIMenuItemAction(MyDocumentView& view, void* item) {
  ScriptMenu* scripts = ScriptMenu::Instance();
  if (scripts && scripts->OwnsItem(item)) {
    scripts->SelectItem(item, view.Cpp().model);
    return;
  }
  ProjectionMenus* projections = ProjectionMenus::Instance();
  if (projections && projections->OwnsItem(item))
    DocView(view).ChangeProjectionAction(projections->FullProjectionNameOfItem(item));
}

// The state menus' items, with the code each passes.
struct CodedItem {
  // The same string serves as the row's name in the action table and as the key for finding the
  // menu bar item, so both uses must agree with the menu.
  const char* action;
  unsigned code;
};
// Each code is passed to SetGeneralizeVectorsAction and is also the key looked up in the menu
// state map.
constexpr CodedItem kGeneralizeVectorsItems[] = {{"generalizeVectorsNone:", Generalization::kNone},
                                                 {"generalizeVectorsDouglasPeucker:", Generalization::kDouglasPeucker},
                                                 {"generalizeVectorsVW:", Generalization::kVisvalingamWhyatt},
                                                 {"generalizeVectorsBezier:", 0x8000}};
// The codes are cast to IInterruption::Styles and looked up in the state map. They don't follow
// the row order: philbrick is last but has code 7, so a code can't be derived from its position.
constexpr CodedItem kInterruptionsItems[] = {
    {"noneInterruptions:", 0},    {"boggsInterruptions:", 1},      {"goodeContinentalInterruptions:", 2},
    {"goodeOceanicInterruptions:", 3}, {"goresInterruptions:", 4},  {"hemisphericInterruptions:", 5},
    {"mcBrydeInterruptions:", 6}, {"rosetteInterruptions:", 8},    {"segmentedInterruptions:", 9},
    {"sinoidalInterruptions:", 10}, {"philbrickInterruptions:", 7}};
// Here a code is also a bit position in the quality menu state, so it has to stay below 3, where
// the mixed flag sits.
constexpr CodedItem kQualityItems[] = {{"draftQuality:", 0}, {"proofQuality:", 1}, {"finalQuality:", 2}};

void UpdateGeneralizeVectors(MyDocumentView& view) {
  // Every item is set on each update, so an item whose code is missing from the map is switched
  // off rather than keeping its earlier mark.
  const std::map<unsigned, unsigned> states = DocView(view).GetGeneralizeVectorsMenuState();
  for (const CodedItem& item : kGeneralizeVectorsItems) SetItemState(MenuBarItem(item.action), PlatformMenuState(states, item.code));
}

// State 3 shows as mixed and 2 as on; anything else shows as off. State 0 also disables the
// command through its row in OwnTable, so 1 is the enabled but unmarked case.
void UpdateTissot(MyDocumentView& view) {
  const unsigned state = DocView(view).GetTissotMenuState();
  SetItemState(MenuBarItem("tissot:"), state == 3   ? CoreUI::MenuItemState::kMixed
                                       : state == 2 ? CoreUI::MenuItemState::kOn
                                                    : CoreUI::MenuItemState::kOff);
}

// Bits 0 to 2 say which qualities occur, and bit 3 turns their marks from on to mixed. For
// example, 4 marks only final as on, while 11 (8 + 2 + 1) marks draft and proof as mixed and final
// as off.
void UpdateMapQuality(MyDocumentView& view) {
  const unsigned s = DocView(view).GetMapQualityMenuState();
  const CoreUI::MenuItemState mark = (s & 8) ? CoreUI::MenuItemState::kMixed : CoreUI::MenuItemState::kOn;
  for (const CodedItem& item : kQualityItems)
    SetItemState(MenuBarItem(item.action), (s & (1u << item.code)) ? mark : CoreUI::MenuItemState::kOff);
}

void UpdateInterruptions(MyDocumentView& view) {
  const std::map<unsigned, unsigned> states = DocView(view).GetInterruptionsMenuState();
  for (const CodedItem& item : kInterruptionsItems) SetItemState(MenuBarItem(item.action), PlatformMenuState(states, item.code));
}

void UpdateProjectionMenus(MyDocumentView& view) {
  // A set, so a projection shared by several selected maps is passed on once. The names are
  // gathered before the menu object is checked, so a view without a document throws either way.
  std::set<UTF8String> names;
  DocView(view).GetFullNamesOfSelectedProjections(names);
  if (ProjectionMenus::Instance()) ProjectionMenus::Instance()->Update(names);
}

// A row that forwards to the portable view: action and query.
template <class Result>
DocumentViewAction Forward(const char* action, Result (VrmDocumentView::*run)(),
                           bool (VrmDocumentView::*enabled)() const = nullptr) {
  // The result of the portable view's method is discarded. Without a query the row's validator
  // stays empty, and ValidateDocumentViewMenuItem then reports the command as enabled.
  DocumentViewAction row{action, [run](MyDocumentView& view, void*) { (void)(DocView(view).*run)(); }, nullptr};
  if (enabled) row.enabled = [enabled](MyDocumentView& view, void*) { return (DocView(view).*enabled)(); };
  return row;
}

// The validation of an action whose handler another table holds.
DocumentViewAction Validation(const char* action, bool (VrmDocumentView::*enabled)() const) {
  // The handler is left empty on purpose: a search for a handler passes over this row and reaches
  // the added table that has one, while a search for a validator stops here.
  return DocumentViewAction{action, nullptr,
                            [enabled](MyDocumentView& view, void*) { return (DocView(view).*enabled)(); }};
}

// Both function arguments are plain pointers, so only lambdas without captures can be passed. The
// code is copied into the handler, which therefore keeps no reference to the item.
DocumentViewAction Coded(const CodedItem& item, void (*set)(VrmDocumentView&, unsigned),
                         bool (*enabled)(MyDocumentView&)) {
  const unsigned code = item.code;
  return DocumentViewAction{item.action, [set, code](MyDocumentView& view, void*) { set(DocView(view), code); },
                            [enabled](MyDocumentView& view, void*) { return enabled(view); }};
}

// A row for a command of the view's groups.
DocumentViewAction Forward(const ViewActions::Action& action) {
  return DocumentViewAction{action.name, [run = action.run](MyDocumentView& view, void*) { run(DocView(view)); },
                            [can = action.can](MyDocumentView& view, void*) { return can(DocView(view)); }};
}

// Row order matters, since the first match wins. The rows of the view's groups come first and take
// precedence over a row of the same name listed below them.
DocumentViewActionTable OwnTable() {
  typedef VrmDocumentView V;
  DocumentViewActionTable t;
  for (const ViewActions::Group& group : ViewActions::Groups())
    for (const ViewActions::Action& action : group.actions) t.push_back(Forward(action));
  t.insert(t.end(), {
      {"scaleToWindow:", [](MyDocumentView& v, void*) { DocView(v).ScaleMapsWithinRectAction(VisiblePageRect(v)); },
       [](MyDocumentView& v, void*) { return DocView(v).CanScaleMapsWithinRectAction(); }},
      {"scaleToDocument:", [](MyDocumentView& v, void*) { DocView(v).ScaleMapsWithinRectAction(PageRect(v)); },
       [](MyDocumentView& v, void*) { return DocView(v).CanScaleMapsWithinRectAction(); }},
      {"centerInWindow:", [](MyDocumentView& v, void*) { DocView(v).CenterWithinRectAction(VisiblePageRect(v)); },
       [](MyDocumentView& v, void*) { return DocView(v).CanCenterWithinRectAction(); }},
      {"centerInDocument:", [](MyDocumentView& v, void*) { DocView(v).CenterWithinRectAction(PageRect(v)); },
       [](MyDocumentView& v, void*) { return DocView(v).CanCenterWithinRectAction(); }},
      Forward("exportDocument:", &V::ExportDocumentAction),
      Forward("exportSelectedItems:", &V::ExportSelectedItemsAction, &V::CanExportSelectedItemsAction),
      {"placeImage:", [](MyDocumentView& v, void*) { PlaceImage(v); }, nullptr},
      {"addLayerToPlacedImage:", [](MyDocumentView& v, void*) { AddLayerToPlacedImage(v); },
       [](MyDocumentView& v, void*) { return DocView(v).CanAddLayerToPlacedImageAction(); }},
      {"newMap:", [](MyDocumentView& v, void*) { DocView(v).NewMapAction(); }, nullptr},
      {"tissot:", [](MyDocumentView& v, void*) { DocView(v).SetTissotAction(); },
       [](MyDocumentView& v, void*) { return DocView(v).GetTissotMenuState() != 0; }},
      {"documentLayout:",
       [](MyDocumentView& v, void*) {
         // The page area comes from the view's document, which is checked separately from the
         // portable view that DocView checks.
         if (!v.Document()) throw std::runtime_error("The view shows no document.");
         DocView(v).DocumentLayoutAction(v.Document()->EffectivePageArea());
       },
       [](MyDocumentView& v, void*) { return DocView(v).CanDocumentLayoutAction(); }},
      {"coreUIMenuItemAction:", &CoreUIMenuItemAction, nullptr},
      // The view's display commands.
      {"rulers:", [](MyDocumentView& v, void*) { v.ToggleRulers(); },
       [](MyDocumentView& v, void* item) {
         // Validation doubles as the update of the check mark, so the mark is current whenever the
         // menu validates its items. The command itself is always enabled.
         SetMark(item, v.HasRulers());
         return true;
       }},
      {"pageBoundaries:", [](MyDocumentView& v, void*) { v.TogglePageBoundaries(); },
       [](MyDocumentView& v, void* item) {
         SetMark(item, v.DrawingPageBoundaries());
         return true;
       }},
      {"zoomIn:", [](MyDocumentView& v, void*) { v.ZoomIn(); }, [](MyDocumentView& v, void*) { return v.CanZoomIn(); }},
      {"zoomOut:", [](MyDocumentView& v, void*) { v.ZoomOut(); },
       [](MyDocumentView& v, void*) { return v.CanZoomOut(); }},
      {"fitInWindow:", [](MyDocumentView& v, void*) { v.FitInWindow(); }, nullptr},
      {"actualSize:", [](MyDocumentView& v, void*) { v.ActualSize(); }, nullptr},
      {"actualPixelsOfSelectedObject:", [](MyDocumentView& v, void*) { v.ActualPixelsOfSelectedObject(); },
       [](MyDocumentView& v, void*) { return DocView(v).ActualPixelsOfSelectedObjectHelper(nullptr, nullptr); }},
      // The state menus, updated as they open.
      {"updateProjectionMenus:", [](MyDocumentView& v, void*) { UpdateProjectionMenus(v); }, nullptr},
      {"updateGeneralizeVectorsMenuItem:", [](MyDocumentView& v, void*) { UpdateGeneralizeVectors(v); }, nullptr},
      {"updateTissotMenuItem:", [](MyDocumentView& v, void*) { UpdateTissot(v); }, nullptr},
      {"updateMapQualityMenuItems:", [](MyDocumentView& v, void*) { UpdateMapQuality(v); }, nullptr},
      {"updateInterruptionsMenuItems:", [](MyDocumentView& v, void*) { UpdateInterruptions(v); }, nullptr},
      // The developer commands: the others are always enabled.
      Validation("joinSelectedPaths:", &V::CanJoinSelectedPathsAction),
      Validation("generateInfos:", &V::CanGenerateInfosAction),
  });
  // These tests are shared by all items of a menu: as soon as the view reports any state, every
  // choice is enabled, whichever one is marked.
  const auto anyQuality = [](MyDocumentView& v) { return DocView(v).GetMapQualityMenuState() != 0; };
  const auto anyGeneralization = [](MyDocumentView& v) { return !DocView(v).GetGeneralizeVectorsMenuState().empty(); };
  const auto anyInterruption = [](MyDocumentView& v) { return !DocView(v).GetInterruptionsMenuState().empty(); };
  for (const CodedItem& item : kQualityItems)
    t.push_back(Coded(item, [](V& d, unsigned c) { d.SetMapQualityAction(static_cast<unsigned short>(c)); }, anyQuality));
  for (const CodedItem& item : kGeneralizeVectorsItems)
    t.push_back(Coded(item, [](V& d, unsigned c) { d.SetGeneralizeVectorsAction(static_cast<Generalization::Kinds>(c)); },
                      anyGeneralization));
  for (const CodedItem& item : kInterruptionsItems)
    t.push_back(Coded(item, [](V& d, unsigned c) { d.SetInterruptionsAction(static_cast<IInterruption::Styles>(c)); },
                      anyInterruption));
  return t;
}

// A function-local static is built on first use, so tables can be added even during static
// initialisation of other code.
std::deque<DocumentViewActionTable>& AddedTables() {
  static std::deque<DocumentViewActionTable> tables;  // rows keep their addresses
  return tables;
}

}  // namespace

// Built once, on the first call; the view's groups are read at that moment.
const DocumentViewActionTable& DocumentViewOwnActions() {
  static const DocumentViewActionTable table = OwnTable();
  return table;
}

// Added tables are searched after the built-in one and in the order they were added. A later row
// can therefore supply a missing part but can't replace an existing one.
void AddDocumentViewActions(DocumentViewActionTable table) { AddedTables().push_back(std::move(table)); }

namespace {

// The part is a pointer to member, either the handler or the validator, and a row counts only if
// that part is set. For "joinSelectedPaths:" the built-in row has just a validator, so a search
// for the handler skips it and goes on to the added tables.
template <class Part>
const DocumentViewAction* FindRow(const std::string& action, Part DocumentViewAction::*part) {
  for (const DocumentViewAction& row : DocumentViewOwnActions())
    if (action == row.action && row.*part) return &row;
  for (const DocumentViewActionTable& table : AddedTables())
    for (const DocumentViewAction& row : table)
      if (action == row.action && row.*part) return &row;
  return nullptr;
}

}  // namespace

// Null also for an action that has only a validator, since nothing could perform it.
const DocumentViewAction* FindDocumentViewAction(const std::string& action) {
  return FindRow(action, &DocumentViewAction::run);
}

// The result says whether a handler exists, not whether it succeeded. A handler that throws still
// yields true, its failure being posted, so the caller doesn't offer the action to the document as
// well.
bool PerformDocumentViewAction(MyDocumentView& view, const std::string& action, void* sender) {
  const DocumentViewAction* row = FindDocumentViewAction(action);
  if (!row) return false;
  ErrorMessages::Pending::PostFailuresOf([&] { row->run(view, sender); });
  return true;
}

// An action without a validator counts as enabled, even when no row names it at all. The flag
// starts as false, so a validator that throws leaves the item disabled.
bool ValidateDocumentViewMenuItem(MyDocumentView& view, const std::string& action, void* item) {
  const DocumentViewAction* row = FindRow(action, &DocumentViewAction::enabled);
  if (!row) return true;
  bool enabled = false;
  ErrorMessages::Pending::PostFailuresOf([&] { enabled = row->enabled(view, item); });
  return enabled;
}

// A check state that isn't in the table shows as off.
CoreUI::MenuItemState PlatformMenuState(unsigned checkState) {
  static const std::map<unsigned, CoreUI::MenuItemState> table = {
      {CoreUI::MenuItem::kOff, CoreUI::MenuItemState::kOff},
      {CoreUI::MenuItem::kMixed, CoreUI::MenuItemState::kMixed},
      {CoreUI::MenuItem::kOn, CoreUI::MenuItemState::kOn}};
  const auto it = table.find(checkState);
  return it == table.end() ? CoreUI::MenuItemState::kOff : it->second;
}

// A code missing from the states counts as off. With states {2: on}, code 2 gives on and code 3
// gives off.
CoreUI::MenuItemState PlatformMenuState(const std::map<unsigned, unsigned>& states, unsigned code) {
  const auto it = states.find(code);
  return PlatformMenuState(it == states.end() ? unsigned(CoreUI::MenuItem::kOff) : it->second);
}

namespace {

// The newest window's view of the document opened last that is still open, with
// that document.
MyDocumentView* KeyWindowView(std::shared_ptr<MyDocument>* of = nullptr) {
  const auto& documents = SharedDocumentController::Shared().Documents();
  for (auto document = documents.rbegin(); document != documents.rend(); ++document) {
    // A closed document can still be in the list, so it is passed over here.
    if ((*document)->IsClosed()) continue;
    const auto& windows = (*document)->WindowControllers();
    // Controllers of another type and those without a view are skipped. If none of a document's
    // windows qualifies, the search moves on to the document opened before it. The output pointer
    // is written only on success.
    for (auto window = windows.rbegin(); window != windows.rend(); ++window)
      if (auto* controller = dynamic_cast<MyWindowController*>(window->get()))
        if (controller->DocumentView()) {
          if (of) *of = *document;
          return controller->DocumentView();
        }
  }
  return nullptr;
}

}  // namespace

MyDocumentView* KeyDocumentView() { return KeyWindowView(); }

// Uses the same search as KeyDocumentView, so the result is null exactly when there is no key
// view. The returned pointer shares ownership and keeps the document alive while the caller uses
// it.
std::shared_ptr<MyDocument> KeyDocument() {
  std::shared_ptr<MyDocument> document;
  KeyWindowView(&document);
  return document;
}

bool SendActionToKeyDocumentView(const std::string& action, void* sender) {
  MyDocumentView* view = KeyDocumentView();
  return view && PerformDocumentViewAction(*view, action, sender);
}

// The view answers first, and the document is asked only when the view has no handler for the
// action. With no key view there is no key document either, and the result is false.
bool SendActionToKeyWindow(const std::string& action, void* sender) {
  if (SendActionToKeyDocumentView(action, sender)) return true;
  const std::shared_ptr<MyDocument> document = KeyDocument();  // held while a revert closes it
  return document && document->PerformAction(action);
}

// Installs the pair of callbacks that the application controller uses for performing and
// validating. Both look up the key view on each call, so they follow windows as they open and
// close.
void InstallDocumentViewResponder(AppController& controller) {
  controller.SetKeyDocumentResponder([](const std::string& action) { return SendActionToKeyWindow(action); });
  controller.SetKeyDocumentValidator([](const std::string& action, void* item, bool* enabled) {
    std::shared_ptr<MyDocument> document;
    // One search yields both the view and its document, so the two belong together and the
    // document is set whenever the view is.
    MyDocumentView* view = KeyWindowView(&document);
    if (!view) return false;
    // Asks for a handler rather than a validator, to claim the same actions as
    // SendActionToKeyWindow and in the same order: view first, then document.
    if (FindDocumentViewAction(action)) {
      *enabled = ValidateDocumentViewMenuItem(*view, action, item);
      return true;
    }
    // False tells the caller that nobody here answers the action; the enabled flag is then left
    // untouched.
    if (!MyDocument::AnswersAction(action)) return false;
    *enabled = document->ValidateMenuItem(action);
    return true;
  });
}

}  // namespace Platform
