#pragma once
// What the user-interface toolkit asks of the window system: one narrow interface
// that the platform layer implements and installs at start-up. The toolkit and the
// rest of the portable code reach menus, controls, alerts, dialogs, panels, progress
// windows, timers, the screen and the desktop only through it. Handles are opaque
// (`void*`): only the backend that made them looks inside.
#include <functional>
#include <memory>
#include <vector>

#include "UTFString.h"

namespace DynamicUI {
class Dialog;
}

namespace CoreUI {

class DialogController;
class SessionController;

enum class AlertStyle { kInformational = 0, kWarning = 1, kCritical = 2 };

enum class MenuItemState { kOff = 0, kMixed = 1, kOn = 2 };

// The kinds of control: those a described dialog shows, then tables, outlines and
// web views.
enum class ControlKind { kTextField = 0, kStaticText = 1, kPopUp = 2, kTable = 3, kOutline = 4, kWebView = 5 };

struct ModifierKeys {
  bool shift = false, control = false, option = false, command = false;
};

// The main screen: its size in points and, where the display reports it, in
// millimetres (0 or NaN when unknown).
struct ScreenSize {
  double widthPoints = 0, heightPoints = 0;
  double widthMillimetres = 0, heightMillimetres = 0;
};

// One line of a described dialog as laid out: its label and control, and for a number
// with a unit the unit pop-up beside the field. Disabled rows cannot be edited.
struct DialogRow {
  UTF8String label;
  void* control = nullptr;
  void* units = nullptr;
  bool enabled = true;
};

struct DialogDescription {
  UTF8String title;
  std::vector<DialogRow> rows;
};

struct SavePanelRequest {
  UTF8String title;
  UTF8String message;
  UTF8String folder;         // where the panel starts; empty for the backend's choice
  UTF8String suggestedName;  // the file name shown at first
};

// The folder chooser: only existing folders can be chosen, files cannot, and no
// folder can be made in it.
struct FolderPanelRequest {
  UTF8String title;
  UTF8String prompt;  // the title of the button that chooses
  UTF8String message;
};

// The file chooser: existing files only; folder, when given, is where it starts.
struct OpenPanelRequest {
  UTF8String title;
  UTF8String message;
  UTF8String folder;
  bool allowsMultipleSelection = false;
  std::vector<UTF8String> allowedTypes;  // file name extensions; empty: any file
};

// A modal progress window, closed when destroyed.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  // Shows the label, the fraction done (0 to 1; NaN: not known) and the estimated
  // remaining time (empty while unknown). False once the user has pressed Cancel.
  virtual bool Update(const UTF8String& label, double fraction, const UTF8String& remaining = UTF8String()) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Threads. Menus, controls and dialogs belong to the main thread.
  virtual bool IsMainThread() const = 0;
  virtual void PostToMainThread(std::function<void()> call) = 0;

  // Menus and their items. NewMenu and NewMenuItem hand the caller one reference,
  // given back with Release; a menu holds references to its items and an item to its
  // submenu. An item made with `chooses` reports its choice to the toolkit.
  virtual void* NewMenu(const UTF8String& title) = 0;
  virtual void SetMenuTitle(void* menu, const UTF8String& title) = 0;
  virtual void SetMenuAutoenablesItems(void* menu, bool autoenables) = 0;
  virtual int MenuItemCount(void* menu) = 0;
  virtual void RemoveMenuItem(void* menu, int index) = 0;
  virtual void* NewMenuItem(const UTF8String& title, bool chooses) = 0;
  virtual void AppendMenuItem(void* menu, void* item) = 0;
  virtual void AppendMenuSeparator(void* menu) = 0;
  virtual void SetMenuItemSubmenu(void* item, void* submenu) = 0;
  virtual void SetMenuItemEnabled(void* item, bool enabled) = 0;
  virtual void SetMenuItemState(void* item, MenuItemState state) = 0;
  virtual void Release(void* menuOrItem) = 0;

  // Controls: text fields, static texts and pop-up buttons. A pop-up's text is the
  // title of its selected item; its selected index is -1 when nothing is selected.
  virtual void* NewControl(ControlKind kind) = 0;
  virtual void ReleaseControl(void* control) = 0;
  virtual void SetControlText(void* control, const UTF8String& text) = 0;
  virtual UTF8String GetControlText(void* control) = 0;
  // A text field's text that its dialog read and could not use (the dialog keeps its
  // last good value), and whether a dialog may now be confirmed.
  virtual void ControlTextRefused(void* control) { (void)control; }
  virtual bool MayConfirmDialog() { return true; }
  // The field (an outlet, or a described dialog's row title) whose value a dialog or its
  // command refused; for a value computed from another field, the field typed.
  virtual void FieldRefused(const UTF8String& field) { (void)field; }
  virtual int PopUpItemCount(void* popUp) = 0;
  virtual int PopUpSelectedIndex(void* popUp) = 0;
  virtual void PopUpSelect(void* popUp, int index) = 0;
  virtual void PopUpAppend(void* popUp, const UTF8String& title) = 0;

  // Tables and outlines. Their rows show items, identities the caller chooses (never
  // null), each with a text. An outline's item sits under a parent item (null: the
  // top level) and is shown while every parent above it is expanded; a table's items
  // all sit at the top level. Rows count the items shown, top to bottom. The
  // selection is kept by item: it follows its rows as items expand and collapse, and
  // loses the items a collapse hides. The clicked row is that of the last click, -1
  // outside any row.
  virtual void ListClear(void* list) = 0;
  virtual void ListAppend(void* list, void* parent, void* item, const UTF8String& text) = 0;
  virtual int ListRowCount(void* list) = 0;
  virtual void* ListItemAtRow(void* list, int row) = 0;  // null outside the rows
  virtual int ListRowForItem(void* list, void* item) = 0;  // -1 when not shown
  virtual UTF8String ListItemText(void* list, void* item) = 0;
  virtual bool ListItemExpanded(void* list, void* item) = 0;
  virtual void SetListItemExpanded(void* list, void* item, bool expanded) = 0;
  virtual std::vector<int> ListSelectedRows(void* list) = 0;  // ascending
  // Rows outside the rows shown are left out; extend keeps the rows already selected.
  virtual void ListSelectRows(void* list, const std::vector<int>& rows, bool extend) = 0;
  virtual int ListClickedRow(void* list) = 0;
  virtual void SetListClickedRow(void* list, int row) = 0;
  // Scrolls the row into view.
  virtual void ListScrollRowToVisible(void* list, int row) = 0;

  // Web views: a file shown with read access to a folder, or a URL.
  virtual void WebViewLoadFile(void* view, const UTF8String& path, const UTF8String& readAccessFolder) = 0;
  virtual void WebViewLoadURL(void* view, const UTF8String& url) = 0;

  // Modal windows. An alert answers the index of the button pressed (buttons in
  // order, the first the default; none means one "OK"). A described dialog runs the
  // run-time dialog builder on it: true at OK, its controls then holding the applied
  // values. The save panel writes the chosen path; false at Cancel.
  virtual int RunAlert(AlertStyle style, const UTF8String& message, const UTF8String& information,
                       const std::vector<UTF8String>& buttons) = 0;
  virtual bool RunDialog(std::shared_ptr<DynamicUI::Dialog> dialog) = 0;
  virtual bool RunSavePanel(const SavePanelRequest& request, UTF8String& path) = 0;
  // Writes the chosen folder's path; false at Cancel (and for a backend without one).
  virtual bool RunFolderPanel(const FolderPanelRequest& request, UTF8String& path) {
    (void)request;
    (void)path;
    return false;
  }
  // Writes the chosen files' paths in the panel's order; false at Cancel (and for a
  // backend without one).
  virtual bool RunOpenPanel(const OpenPanelRequest& request, std::vector<UTF8String>& paths) {
    (void)request;
    (void)paths;
    return false;
  }
  // Pops the menu up as a context menu at the current event and answers the item
  // chosen; null when the menu was dismissed.
  virtual void* PopUpContextMenu(void* menu) {
    (void)menu;
    return nullptr;
  }
  virtual std::unique_ptr<ProgressWindow> OpenProgressWindow() = 0;
  // Loads the session's window and runs its loop, serving the default run-loop mode
  // too, until the controller stops it; answers the response. Without a backend of its
  // own: as a dialog window.
  virtual int RunModalSession(SessionController& controller);
  // Loads the dialog's window and runs its modal loop until the controller stops it;
  // answers the response. Without a backend of its own: OK once, then Cancel.
  virtual int RunModalWindow(DialogController& controller);

  // Main run loop timers (0 when none could be made). Only a timer that runs in modal
  // loops fires while a modal window is up.
  virtual int AddTimer(double intervalSeconds, bool repeats, bool runsInModalLoops, std::function<void()> fire) = 0;
  virtual void RemoveTimer(int timer) = 0;

  // The event being handled, the main screen, the desktop.
  virtual ModifierKeys CurrentModifierKeys() = 0;
  virtual double MainScreenScale() = 0;
  virtual ScreenSize MainScreenSize() = 0;
  virtual void OpenURL(const UTF8String& url) = 0;
  virtual void OpenTextFile(const UTF8String& path) = 0;
};

// Installs the backend (once, at start-up, before other threads start) and points the
// framework's screen and browser slots at the toolkit.
void InstallBackend(std::shared_ptr<Backend> backend);
// The installed backend; an assertion and a logic error when none is installed.
Backend& GetBackend();
bool HasBackend();

// True on the main thread (and when no backend is installed yet).
bool OnMainThread();

// A timer of the main run loop; runsInModalLoops lets it fire under modal windows.
int AddTimer(double intervalSeconds, bool repeats, std::function<void()> fire, bool runsInModalLoops = false);
void RemoveTimer(int timer);

// A control made for the holder's lifetime.
class OwnedControl {
 public:
  explicit OwnedControl(ControlKind kind);
  ~OwnedControl();
  OwnedControl(const OwnedControl&) = delete;
  OwnedControl& operator=(const OwnedControl&) = delete;
  void* get() const { return fControl; }
  operator void*() const { return fControl; }

 private:
  void* fControl;
};

}  // namespace CoreUI
