/*
 * Builds the application's menu bar, holds the state that goes with it, and runs the timers and
 * commands that belong to no single document. LoadMainMenuBar makes the menus and records the
 * handles that need attention later; AwakeFromNib takes that record over, fills the catalogue
 * menus and removes the hidden ones. From then on an opening menu comes in through MenuNeedsUpdate
 * and a command through SendAction, and both offer the action to the key responder before falling
 * back on the controller's own handling. That fallback is a static command table, read by both
 * PerformAction and Actions. Three periodic timers drive the splash screen, the registered spin
 * clients and the regular housekeeping steps, with failures mostly routed through PostFailuresOf
 * so that one of them does not break the timer or the menu.
 */
#include "AppController.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

#include "AutoTest.h"
#include "CoreUIAlerts.h"
#include "UIBackend.h"
#include "ErrorMessages.h"
#include "File.h"
#include "FrameworkUtils.h"
#include "HeadlessUI.h"
#include "MyDocumentViewDeveloperActions.h"
#include "NewMapPreferences.h"
#include "NewMapPreferencesUI.h"
#include "Platform.h"
#include "NavPanel.h"
#include "Panels.h"
#include "PostedFailures.h"
#include "Preferences.h"
#include "dialogs/PreferencesController.h"
#include "ProjectionMenus.h"
#include "Reprojection.h"
#include "ScriptDispatch.h"
#include "ScriptMenu.h"
#include "SpecialFolders.h"
#include "SpecialSettings.h"
#include "Splash.h"
#include "StyleHierarchy.h"
#include "TestStuff.h"
#include "ThreadStuff.h"

namespace Platform {

using ErrorMessages::Pending::PostFailuresOf;

// ---------------------------------------------------------------------------
// Timers

NonRetainingPeriodicTimer::NonRetainingPeriodicTimer(double interval, std::function<void()> action)
    : fInterval(interval), fAction(std::move(action)) {}

// The registered callback holds its own copy of the action, so the registration would go on firing
// after this object is gone; stopping here ties its life to the object's.
NonRetainingPeriodicTimer::~NonRetainingPeriodicTimer() { Stop(); }

// Starting a running timer does nothing, so there is at most one registration per object. A zero
// fTimer means stopped.
void NonRetainingPeriodicTimer::Start() {
  if (fTimer) return;
  // The copy of the action keeps the callback independent of this object. Whatever the action
  // itself captures must still outlive the registration.
  fTimer = AddTimer(fInterval, true, [action = fAction] { action(); });
}

// Can be called repeatedly: once fTimer is zero it returns early, so an explicit Stop followed by
// the destructor removes the registration once. Clearing the handle also lets Start register
// again.
void NonRetainingPeriodicTimer::Stop() {
  if (!fTimer) return;
  RemoveTimer(fTimer);
  fTimer = 0;
}

// ---------------------------------------------------------------------------
// The main nib's menu bar

namespace {

// Does not own the controller. The constructor sets it and the destructor clears it, so
// TheController answers null outside that span.
AppController* gTheAppController = nullptr;

// The order matters: LoadMainMenuBar adds the class menus in this order, and AwakeFromNib hands
// their submenus to ProjectionMenus in the same order.
const char* const kClassTitles[] = {"Cylindric", "Pseudocylindric", "Conic", "Azimuthal", "Lenticular", "Miscellaneous"};

// One line of a menu. A null title stands for a separator, and a null action for an item that is
// shown but gets no entry in the action map.
struct NibItem {
  const char* title;
  const char* action;
};

// Writes into the MainMenuBar it is given, which must therefore outlive it. Menus and items are
// appended as the calls are made, so the order of the calls is the order on screen.
class NibBuilder {
 public:
  // The root menu must exist before the first Menu call, since Menu appends to fBar.bar.
  explicit NibBuilder(MainMenuBar& bar) : fBar(bar), fUI(CoreUI::GetBackend()) { fBar.bar = fUI.NewMenu("Main Menu"); }

  // A menu with its item in the menu bar; answers the menu.
  void* Menu(const char* title, void** barItem = nullptr) { return Submenu(fBar.bar, title, barItem); }

  // A submenu needs two handles: the menu, which receives the items, and the holder, which sits in
  // the parent and opens it. The menu is returned; the holder goes to the optional out parameter,
  // for callers that must later find or remove the entry in the parent.
  void* Submenu(void* parent, const char* title, void** item = nullptr) {
    void* menu = fUI.NewMenu(title);
    void* holder = fUI.NewMenuItem(title, false);
    fUI.SetMenuItemSubmenu(holder, menu);
    fUI.AppendMenuItem(parent, holder);
    if (item) *item = holder;
    return menu;
  }

  void* Item(void* menu, const NibItem& item) {
    void* handle = fUI.NewMenuItem(item.title, false);
    fUI.AppendMenuItem(menu, handle);
    // Actions are looked up by item handle, so items with the same title do not collide. Items
    // without an action stay out of the map altogether.
    if (item.action) fBar.actions[handle] = item.action;
    return handle;
  }

  // Appends a run of items and, if asked, collects their handles. Separators are not collected, so
  // a position in the kept list counts real items: of {A, separator, B}, B is kept at index 1, not
  // 2.
  void Items(void* menu, std::initializer_list<NibItem> items, std::vector<void*>* kept = nullptr) {
    for (const NibItem& item : items) {
      if (!item.title) {
        fUI.AppendMenuSeparator(menu);
        continue;
      }
      void* handle = Item(menu, item);
      if (kept) kept->push_back(handle);
    }
  }

 private:
  MainMenuBar& fBar;
  CoreUI::Backend& fUI;
};

// The items of the document window that the command line's document lines stand in
// for: they send no action here.
constexpr const char* kDocumentAction = nullptr;

// A test map's item: its projection, and the variant when it is not the first.
std::string TestMapTitle(const DeveloperTestMap& map) {
  // Variant 0 gives the bare projection name; variant 2 of a projection P gives "P (variant 2)".
  std::string title = map.projection;
  if (map.variant) title += " (variant " + std::to_string(map.variant) + ")";
  return title;
}

}  // namespace

// Creates every menu whatever the settings say; AwakeFromNib takes out the unwanted ones
// afterwards. The handles stored in the bar are those that later code must fill, switch off or
// remove, while the other items are reachable only through the action map.
MainMenuBar LoadMainMenuBar() {
  MainMenuBar bar;
  NibBuilder nib(bar);
  void* app = nib.Menu("Varmolt");
  nib.Items(app, {{"About Varmolt", "aboutVarmolt:"},
                  {"Credits", "credits:"},
                  {nullptr, nullptr},
                  {"Preferences...", "preferences:"}});
  bar.fileMenu = nib.Menu("File");
  nib.Items(bar.fileMenu, {{"New", kDocumentAction},
                           {"Open...", kDocumentAction},
                           {nullptr, nullptr},
                           {"Close", kDocumentAction},
                           {"Save", kDocumentAction},
                           {"Save As...", kDocumentAction},
                           {"Revert to Saved", "revert:"},
                           {nullptr, nullptr},
                           {"Export...", "exportDocument:"},
                           {"Export Database...", "exportDatabase:"},
                           {nullptr, nullptr},
                           {"Page Setup...", "runPageLayout:"},
                           {"Print...", kDocumentAction}});
  void* edit = nib.Menu("Edit");
  nib.Items(edit, {{"Undo", "undo:"},
                   {"Redo", "redo:"},
                   {nullptr, nullptr},
                   {"Cut", "cut:"},
                   {"Copy", "copy:"},
                   {"Paste", "paste:"},
                   {"Delete", "delete:"},
                   {nullptr, nullptr},
                   {"Select All", "selectAll:"},
                   {"Deselect All", "deselectAll:"}});
  // The class menus start out empty. Only their bar items are kept, because the submenu can be
  // read back from the item when ProjectionMenus fills it.
  for (const char* title : kClassTitles) {
    void* item = nullptr;
    nib.Menu(title, &item);
    bar.classMenuItems.push_back(item);
  }
  // The Map menu is made in several steps because its submenus are appended at the moment they are
  // created. The first list ends in a separator, then come Generalize Vectors, Tissot, Quality and
  // Interruptions, and a last list closes the menu. Moving one of these calls moves the entry on
  // screen.
  void* map = nib.Menu("Map");
  nib.Items(map, {{"New Map", "newMap:"},
                  {"Place Image...", "placeImage:"},
                  {"Add Layer to Placed Image...", "addLayerToPlacedImage:"},
                  {"Placed Image Resolution...", "setPlacedImageResolution:"},
                  {nullptr, nullptr},
                  {"Change Projection...", "changeProjection:"},
                  {"Reset Projection", "resetProjection:"},
                  {"Projection Parameters...", "parameters:"},
                  {"Projection Center...", "projectionCenter:"},
                  {"Nominal Scale...", "nominalScale:"},
                  {"Map Size...", "mapSize:"},
                  {"Stretch Factor...", "stretchFactor:"},
                  {"Undistorted Location...", "undistortedLocation:"},
                  {"Project Point...", "projectPoint:"},
                  {"Boundaries...", "boundaries:"},
                  {"Graticule...", "graticule:"},
                  {"Line Styles...", "lineStyles:"},
                  {"Datum...", "datum:"},
                  {"Databases...", "databases:"},
                  {"Generalization Level...", "generalizationLevel:"},
                  {nullptr, nullptr},
                  {"Copy Attributes", "copyAttributes:"},
                  {"Paste Attributes", "pasteAttributes:"},
                  {nullptr, nullptr}});
  void* generalize = nib.Submenu(map, "Generalize Vectors");
  nib.Items(generalize, {{"None", "generalizeVectorsNone:"},
                         {"Douglas-Peucker", "generalizeVectorsDouglasPeucker:"},
                         {"Visvalingam-Whyatt", "generalizeVectorsVW:"},
                         {"Bézier", "generalizeVectorsBezier:"}},
            &bar.generalizeVectorsItems);
  bar.tissotMenuItem = nib.Item(map, {"Tissot Indicatrices", "tissot:"});
  void* quality = nib.Submenu(map, "Quality");
  nib.Items(quality, {{"Draft", "draftQuality:"}, {"Proof", "proofQuality:"}, {"Final", "finalQuality:"}},
            &bar.qualityItems);
  void* interruptions = nib.Submenu(map, "Interruptions");
  nib.Items(interruptions,
            {{"None", "noneInterruptions:"},
             {"Gores", "goresInterruptions:"},
             {"Rosette", "rosetteInterruptions:"},
             {"McBryde", "mcBrydeInterruptions:"},
             {"Boggs", "boggsInterruptions:"},
             {"Goode Continental", "goodeContinentalInterruptions:"},
             {"Goode Oceanic", "goodeOceanicInterruptions:"},
             {"Segmented", "segmentedInterruptions:"},
             {"Sinoidal", "sinoidalInterruptions:"},
             {"Hemispheric", "hemisphericInterruptions:"},
             {"Philbrick", "philbrickInterruptions:"}},
            &bar.interruptionsItems);
  nib.Items(map, {{nullptr, nullptr},
                  {"Distortion Visualization...", "distortionVisualization:"},
                  {"Blend...", "blend:"},
                  {"Export Animation Frames...", "exportAnimationFrames:"},
                  {"Export Selected Items...", "exportSelectedItems:"},
                  {nullptr, nullptr},
                  {"Cancel Drawing", "cancelDrawing:"},
                  {"Redraw", "redraw:"}});
  void* arrange = nib.Menu("Arrange");
  nib.Items(arrange, {{"Bring to Front", "bringToFront:"},
                      {"Send to Back", "sendToBack:"},
                      {"Bring Forward", "bringForward:"},
                      {"Send Backward", "sendBackward:"},
                      {nullptr, nullptr},
                      {"Group", "group:"},
                      {"Ungroup", "ungroup:"},
                      {nullptr, nullptr},
                      {"Align Multiple", "alignMultiple:"},
                      {"Scale to Window", "scaleToWindow:"},
                      {"Scale to Document", "scaleToDocument:"},
                      {"Center in Window", "centerInWindow:"},
                      {"Center in Document", "centerInDocument:"},
                      {nullptr, nullptr},
                      {"Document Layout...", "documentLayout:"},
                      {"Size Document to Content...", "sizeDocumentToContent:"}});
  void* view = nib.Menu("View");
  nib.Items(view, {{"Zoom In", "zoomIn:"},
                   {"Zoom Out", "zoomOut:"},
                   {"Fit in Window", "fitInWindow:"},
                   {"Actual Size", "actualSize:"},
                   {"Actual Pixels of Selected Object", "actualPixelsOfSelectedObject:"},
                   {nullptr, nullptr},
                   {"Rulers", "rulers:"},
                   {"Page Boundaries", "pageBoundaries:"}});
  void* defaults = nib.Menu("New Map Defaults");
  nib.Items(defaults, {{"Databases...", "newMapDatabases:"},
                       {"Graticule...", "newMapGraticule:"},
                       {"Line Styles...", "newMapLineStyles:"},
                       {nullptr, nullptr},
                       {"Reset Databases", "resetNewMapDatabases:"},
                       {"Reset Graticule", "resetNewMapGraticule:"},
                       {"Reset Line Styles", "resetNewMapLineStyles:"}});
  // Stays empty here and is filled from the script catalogue in AwakeFromNib. Both handles are
  // needed: the menu to fill and recognize it, the bar item to remove it.
  bar.scriptMenu = nib.Menu("Scripts", &bar.scriptMenuItem);
  void* test = nib.Menu("Test", &bar.testMenuItem);
  nib.Items(test, {{"Run Tests", "runTests:"},
                   {"Run Benchmarks", "runBenchmarks:"},
                   {"Create Database Coverage Report", "CreateDatabaseCoverageReport:"},
                   {"Visualize Contributions", "visualizeContributions:"},
                   {nullptr, nullptr}});
  // The document view's developer actions.
  void* distortions = nib.Submenu(test, "Distortion Test Maps");
  void* reprojections = nib.Submenu(test, "Reprojection Test Maps");
  // Kind 2 goes to the distortion submenu and any other kind to the reprojection one. The
  // temporary title string lives until the Item call returns, so its c_str() is valid throughout
  // that call.
  for (const DeveloperTestMap& map : DeveloperTestMaps())
    nib.Item(map.kind == 2 ? distortions : reprojections, {TestMapTitle(map).c_str(), map.selector});
  nib.Items(test, {{"Add All Maps", "addAllMaps:"},
                   {"Add All Reprojections", "addAllReprojections:"},
                   {"Add All Distortions", "addAllDistortions:"},
                   {nullptr, nullptr},
                   {"Add Test Page Items", "addTestPageItems:"},
                   {"Place Test Vector Item...", "placeTestVectorItem:"},
                   {nullptr, nullptr},
                   {"Import Database for Edit...", "importDatabaseForEdit:"},
                   {"Toggle Closed Path Visibility", "toggleClosedPathVisibility:"},
                   {"Join Selected Paths", "joinSelectedPaths:"},
                   {"Export Modified Database...", "exportModifiedDatabase:"},
                   {nullptr, nullptr},
                   {"Generate Projection Infos", "generateInfos:"}});
  void* window = nib.Menu("Window");
  nib.Items(window, {{"New View", "newView:"},
                     {nullptr, nullptr},
                     {"Tool Panel", "showToolPanel:"},
                     {"Navigator", "showNavPanel:"},
                     {"Info Panel", "showInfoPanel:"},
                     {"Copy Info Panel", "copyInfoPanel:"}});
  void* help = nib.Menu("Help");
  nib.Items(help, {{"Varmolt User's Manual", "usersManual:"},
                   {"Sample Documents", "sampleDocuments:"},
                   {"Available Fonts", "availableFonts:"},
                   {nullptr, nullptr},
                   {"Release Notes", "releaseNotes:"},
                   {"Check for Updates", "checkForUpdates:"},
                   {"Varmolt Forums", "varmoltForums:"},
                   {"Report a Bug", "reportABug:"}});
  return bar;
}

// ---------------------------------------------------------------------------
// The controller

AppController* AppController::TheController() { return gTheAppController; }

// The timers capture this, so none may fire once the controller is gone; the destructor stops them
// all. Only the heartbeat, and the splash timer if asked for, start here. The spin timer waits for
// its first client.
AppController::AppController(bool withSplash)
    : fSpinTimer(kSpinInterval, [this] { SpinTimerFire(); }),
      fHeartbeatTimer(kHeartbeatInterval, [this] { HeartbeatTimerFire(); }),
      fSplashTimer(kSplashInterval, [this] { SplashTimerFire(); }) {
  gTheAppController = this;
  std::thread([] {}).detach();  // the process is multi-threaded before any worker exists
  // The steps run in this order at each beat, and the list is complete before the heartbeat timer
  // starts.
  fHeartbeatSteps = {&Preferences::WriteDefaultIfDirty, &AutoTest::Heartbeat,
                     [] { LuaScripting::MainThreadPeriodicDispatch(); }};
  SetErrorAlert([](const UTF8String& text) { CoreUI::Fail(text); });
  if (withSplash) fSplashTimer.Start();
  fHeartbeatTimer.Start();
}

// Preferences are written first, because no further heartbeat will save a late change, and while
// the error alert is still installed. The timers stop before the members they use are destroyed.
// The global pointer is cleared only if it still names this controller, so a newer one keeps its
// place.
AppController::~AppController() {
  PostFailuresOf([] { Preferences::WriteDefaultIfDirty(); });
  fSplashTimer.Stop();
  fSpinTimer.Stop();
  fHeartbeatTimer.Stop();
  SetErrorAlert(nullptr);
  if (gTheAppController == this) gTheAppController = nullptr;
}

// Must run before the menus are used, as fMenus is filled here. The stores are allocated before
// the catalogues are built, and allocateStores may be empty. The two catalogues are guarded
// separately, so a failure in the projection menus does not keep the script menu from being built.
void AppController::AwakeFromNib(MainMenuBar menus, const std::function<void()>& allocateStores) {
  fMenus = std::move(menus);
  if (allocateStores) allocateStores();
  CoreUI::Backend& ui = CoreUI::GetBackend();
  std::vector<void*> classMenus;
  for (void* item : fMenus.classMenuItems) classMenus.push_back(MenuItemOf(item).submenu);
  // A catalogue that cannot be built leaves its menus empty; the failure is shown.
  PostFailuresOf([&] { ProjectionMenus::CreateFrom(classMenus); });
  PostFailuresOf([&] { ScriptMenu::CreateFrom(fMenus.scriptMenu); });
  // Searches for the position at each call, since a removal shifts what follows. In the bar from
  // LoadMainMenuBar, Scripts is at index 13 and Test at 14; once Scripts is removed, Test is at
  // 13, and an index taken earlier would hit Window. An item not in the bar is ignored.
  const auto removeFromBar = [&](void* item) {
    const std::vector<void*> items = MenuItemHandles(fMenus.bar);
    const auto it = std::find(items.begin(), items.end(), item);
    if (it != items.end()) ui.RemoveMenuItem(fMenus.bar, static_cast<int>(it - items.begin()));
  };
  if (!SpecialSettings::GetShowScriptMenu()) removeFromBar(fMenus.scriptMenuItem);
  if (!SpecialSettings::GetShowTestMenu()) removeFromBar(fMenus.testMenuItem);
  // The optional item is created only when wanted, at the end of the File menu, and needs its own
  // entry in the action map because it does not pass through NibBuilder.
  if (SpecialSettings::GetShowPersistHistory()) {
    void* item = ui.NewMenuItem("Persist History...", false);
    ui.AppendMenuItem(fMenus.fileMenu, item);
    fMenus.actions[item] = "persistHistory:";
  }
  StartPanels();
}

// While a modal window is up the timer is left running, so the splash is tried again at the next
// interval. Once the way is free the timer stops before anything is shown, which makes this a
// one-time event even if showing the splash fails.
void AppController::SplashTimerFire() {
  if (IsModalWindowUp()) return;
  fSplashTimer.Stop();
  PostFailuresOf([] {
    WarnIfMissingDefaultDatabases();
    ShowSplash(true);
  });
}

// Walks a copy of the list, as a client may register or unregister from inside its own call and
// that would invalidate the iteration. The copied pointers also keep the clients alive for the
// pass, so one removed midway is still called this once. Each client has its own guard, so a
// failing one does not hold up the rest.
void AppController::SpinTimerFire() {
  const std::vector<std::shared_ptr<SpinTimerClient>> clients = fSpinClients;
  for (const auto& client : clients) PostFailuresOf([&] { client->SpinTimerFire(); });
}

// One guard covers the whole beat, unlike the spin timer: a step that throws skips the steps after
// it until the next beat.
void AppController::HeartbeatTimerFire() {
  PostFailuresOf([&] {
    for (const auto& step : fHeartbeatSteps) step();
  });
}

// The timer runs only while there are clients, so the first one starts it. Registering twice has
// no effect, and a single unregistering is therefore enough. The list shares ownership, which
// keeps a client alive until it unregisters.
void AppController::RegisterForSpinTimer(const std::shared_ptr<SpinTimerClient>& client) {
  if (std::find(fSpinClients.begin(), fSpinClients.end(), client) != fSpinClients.end()) return;
  if (fSpinClients.empty()) fSpinTimer.Start();
  fSpinClients.push_back(client);
}

// An unknown client is ignored. Removing the last one stops the timer, and the next registration
// starts it again.
void AppController::UnregisterForSpinTimer(const std::shared_ptr<SpinTimerClient>& client) {
  const auto it = std::find(fSpinClients.begin(), fSpinClients.end(), client);
  if (it == fSpinClients.end()) return;
  fSpinClients.erase(it);
  if (fSpinClients.empty()) fSpinTimer.Stop();
}

void AppController::ProcessPendingErrorMessages() { SchedulePendingErrorDrain(); }

void AppController::ProcessPendingErrorMessagesTimerFire() { DrainPendingErrorsNow(); }

namespace {

// Whether the menu holds the item.
bool Holds(void* menu, void* item) {
  if (!menu || !item) return false;
  const std::vector<void*> items = MenuItemHandles(menu);
  return std::find(items.begin(), items.end(), item) != items.end();
}

// Null for a null item, so callers can pass a handle that was never set.
void* SubmenuOf(void* item) { return item ? MenuItemOf(item).submenu : nullptr; }

void SetOff(const std::vector<void*>& items) {
  for (void* item : items) CoreUI::GetBackend().SetMenuItemState(item, CoreUI::MenuItemState::kOff);
}

}  // namespace

// Finds out which menu is opening and sends the matching update action. The handles kept for these
// groups are items, not menus, so a group's menu is recognized by holding the group's first item;
// the empty checks come before that item is read. The updates go through SendAction so that the
// key responder can set the states before the controller's defaults apply.
void AppController::MenuNeedsUpdate(void* menu) {
  PostFailuresOf([&] {
    if (menu == fMenus.scriptMenu && ScriptMenu::Instance()) ScriptMenu::Instance()->Update();
    for (void* item : fMenus.classMenuItems)
      if (menu == SubmenuOf(item)) SendAction("updateProjectionMenus:");
    if (!fMenus.generalizeVectorsItems.empty() && Holds(menu, fMenus.generalizeVectorsItems[0]))
      SendAction("updateGeneralizeVectorsMenuItem:");
    if (Holds(menu, fMenus.tissotMenuItem)) SendAction("updateTissotMenuItem:");
    if (!fMenus.qualityItems.empty() && Holds(menu, fMenus.qualityItems[0])) SendAction("updateMapQualityMenuItems:");
    if (!fMenus.interruptionsItems.empty() && Holds(menu, fMenus.interruptionsItems[0]))
      SendAction("updateInterruptionsMenuItems:");
  });
}

// The key responder, if set, sees the action first, and a true answer ends the matter. Otherwise
// the update actions get their defaults here and the rest goes to the command table. An action
// that is in neither place is dropped, since the result of PerformAction is not used.
void AppController::SendAction(const std::string& action) {
  if (fKeyResponder && fKeyResponder(action)) return;
  if (action == "updateProjectionMenus:")
    UpdateProjectionMenus();
  else if (action == "updateGeneralizeVectorsMenuItem:")
    UpdateGeneralizeVectorsMenuItem();
  else if (action == "updateTissotMenuItem:")
    UpdateTissotMenuItem();
  else if (action == "updateMapQualityMenuItems:")
    UpdateMapQualityMenuItems();
  else if (action == "updateInterruptionsMenuItems:")
    UpdateInterruptionsMenuItems();
  else
    PerformAction(action);
}

// The default when no responder took the update: the projection menus are disabled. If the
// catalogue could not be built there is no instance and nothing to do.
void AppController::UpdateProjectionMenus() {
  PostFailuresOf([] {
    if (ProjectionMenus::Instance()) ProjectionMenus::Instance()->UpdateDisableAll();
  });
}
// This default and the three after it clear the check marks of their group, so a state set earlier
// by a responder does not linger once there is none to answer.
void AppController::UpdateGeneralizeVectorsMenuItem() { SetOff(fMenus.generalizeVectorsItems); }
void AppController::UpdateTissotMenuItem() { SetOff({fMenus.tissotMenuItem}); }
void AppController::UpdateMapQualityMenuItems() { SetOff(fMenus.qualityItems); }
void AppController::UpdateInterruptionsMenuItems() { SetOff(fMenus.interruptionsItems); }

// Answers for the controller alone. The result starts as false, so a check that throws leaves its
// item disabled. Actions without a condition of their own count as enabled, including those the
// command table does not know.
bool AppController::ValidateMenuItem(const std::string& action) {
  bool enabled = false;
  PostFailuresOf([&] {
    if (action == "resetNewMapDatabases:")
      enabled = NewMapPreferencesUI::CanResetNewMapDatabasesAction();
    else if (action == "resetNewMapGraticule:")
      enabled = NewMapPreferencesUI::CanResetNewMapGraticuleAction();
    else if (action == "resetNewMapLineStyles:")
      enabled = NewMapPreferencesUI::CanResetNewMapLineStylesAction();
    else if (action == "copyInfoPanel:")
      enabled = InfoPanelController::TheController().IsWindowLoaded() &&
                InfoPanelController::TheController().Window()->IsVisible();
    else
      enabled = true;
  });
  return enabled;
}

// The validator's true means that it has decided, and its verdict is in enabled, which stays true
// if it wrote nothing. On false, anything it wrote is disregarded and the controller's own rule
// applies.
bool AppController::ValidateMenuItem(const std::string& action, void* item) {
  bool enabled = true;
  if (fKeyValidator && fKeyValidator(action, item, &enabled)) return enabled;
  return ValidateMenuItem(action);
}

namespace {

// With guarded set, the command runs inside PostFailuresOf. Without it, an exception passes
// through PerformAction to its caller.
struct Command {
  const char* action;
  bool guarded;
  std::function<void()> run;
};

// The user's own copy of the samples takes precedence, and the system folder is used when the user
// has none.
void OpenSampleDocuments() {
  const UTF8String user = File::GetSpecialFolder(File::kUserSampleDocumentsFolder);
  OpenFileInDefaultApplication(File::Exist(user) ? user : File::GetSpecialFolder(File::kSystemSampleDocumentsFolder));
}

// The one place where the controller's commands are defined: a new entry is both performed and
// listed by Actions. The table is built on first use and then kept for the life of the process.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"aboutVarmolt:", true, [] { ShowSplash(false); }},
      {"credits:", false, [] { RunCreditsDialog("Credits", "Credits"); }},
      {"newMapDatabases:", true, &NewMapPreferencesUI::NewMapDatabasesAction},
      {"newMapGraticule:", true, &NewMapPreferencesUI::NewMapGraticuleAction},
      {"newMapLineStyles:", true, &NewMapPreferencesUI::NewMapLineStylesAction},
      {"resetNewMapDatabases:", true, &NewMapPreferencesUI::ResetNewMapDatabasesAction},
      {"resetNewMapGraticule:", true, &NewMapPreferencesUI::ResetNewMapGraticuleAction},
      {"resetNewMapLineStyles:", true, &NewMapPreferencesUI::ResetNewMapLineStylesAction},
      {"availableFonts:", true, &FrameworkUtils::ShowAvailableFonts},
      {"releaseNotes:", true, &HelpLinks::ReleaseNotes},
      {"checkForUpdates:", true, &HelpLinks::CheckForUpdates},
      {"varmoltForums:", true, &HelpLinks::VarmoltForums},
      {"reportABug:", true, &HelpLinks::ReportABug},
      {"usersManual:", true,
       [] {
         // If no path is found, or nothing exists at it, the command does nothing.
         UTF8String path;
         if (FrameworkUtils::GetUsersManualPath(path) && File::Exist(path)) OpenFileInDefaultApplication(path);
       }},
      {"sampleDocuments:", true, &OpenSampleDocuments},
      {"runTests:", true, [] { TestCollector::RunTests(); }},
      {"runBenchmarks:", true, [] { BenchmarkCollector::RunBenchmarks(); }},
      {"CreateDatabaseCoverageReport:", true, [] { StyleHierarchyTesting::CreateDatabaseCoverageReport(); }},
      {"visualizeContributions:", false, [] { Reprojection::gDebugVisualizeContibutions = !Reprojection::gDebugVisualizeContibutions; }},
      {"preferences:", false, [] { RunPreferences(); }},
      {"showToolPanel:", false, [] { ToolPanelController::TheController().Show(); }},
      {"showNavPanel:", false, [] { NavPanelController::TheController().Show(); }},
      {"showInfoPanel:", false, [] { InfoPanelController::TheController().Show(); }},
      {"copyInfoPanel:", false, [] { InfoPanelController::TheController().CopyInfoPanel(); }},
  };
  return commands;
}

}  // namespace

// Derived from the table, so the two cannot drift apart. It covers the controller's own commands
// only; menu actions such as "undo:" are absent and rely on the key responder.
const std::vector<std::string>& AppController::Actions() {
  static const std::vector<std::string> actions = [] {
    std::vector<std::string> out;
    for (const Command& c : Commands()) out.push_back(c.action);
    return out;
  }();
  return actions;
}

// True means that the action is known, not that it succeeded: a guarded command that fails still
// answers true. False tells the caller that nothing was run.
bool AppController::PerformAction(const std::string& action) {
  for (const Command& command : Commands()) {
    if (action != command.action) continue;
    if (command.guarded)
      PostFailuresOf(command.run);
    else
      command.run();
    return true;
  }
  return false;
}

}  // namespace Platform
