#pragma once
// The headless user-interface backend: menus and controls kept in memory, and every
// alert, dialog, save panel and progress window recorded. Modal windows answer from
// the per-test script first; without a script they answer at a terminal, or, when
// nobody is there (no terminal, or CI set), with their default at once:
//   - an alert: its default button (see Platform::RunAlert);
//   - a described dialog: OK once with the controls as filled, then Cancel if refused;
//   - a save panel: Cancel;
//   - a progress window: never cancelled;
//   - a modal session: OK once its work has ended, Cancel when OK stays disabled.
// A modal session shows, prints and takes scripted cancels as a progress window whose
// updates are the session's changes of progress; it is recorded as a window, and the
// run loop serves default-mode timers meanwhile while the modal flag stays set.
// A progress window prints "label: NN %" (with "(mm:ss left)" once the remaining
// time is known) on standard error whenever the whole percent changes: in place at a
// terminal, otherwise one line per 10 %. It runs no timers. Ctrl-C while it is up
// presses its Cancel.
#include <memory>
#include <optional>
#include <vector>

#include "DialogFrame.h"
#include "Coordinates.h"
#include "UIBackend.h"
#include "UTFString.h"

namespace Platform {

std::shared_ptr<CoreUI::Backend> NewHeadlessBackend();

// The per-test script (alerts: Platform::QueueAlertAnswer).

// One event of a described dialog: type a text into the field of the row with that
// label, choose the pop-up item (or, beside a number, the unit) of that title, press
// OK or Cancel. Dialogs take the steps in order; one whose steps run out presses
// Cancel, and the steps after its closing OK or Cancel go to the next dialog.
struct DialogStep {
  enum Kind {
    kType,
    kChoose,
    kOkay,
    kCancel,
    kPress,
    kGesture,
    kCheck,
    kClick,
    kDoubleClick,
    kExpand,
    kCollapse,
    kSelectRows
  };
  Kind kind;
  UTF8String label, value;
  // How the caller names the step in a refusal ("--north-corner"), and for a step on a
  // control that is disabled, what enables it ("--north-pole-primary-prune on").
  UTF8String option, needs;
  // The option's value as it was given, where that is not the step's value: "TITLE=VALUE"
  // for a typed VALUE, the rows a button acts on, the file a text was read from.
  UTF8String given;

  static DialogStep Type(const UTF8String& label, const UTF8String& text) { return {kType, label, text, {}, {}, {}}; }
  static DialogStep Choose(const UTF8String& label, const UTF8String& item) { return {kChoose, label, item, {}, {}, {}}; }
  static DialogStep Okay() { return {kOkay, UTF8String(), UTF8String(), {}, {}, {}}; }
  static DialogStep Cancel() { return {kCancel, UTF8String(), UTF8String(), {}, {}, {}}; }
  // A button of a dialog window, by outlet name or title (OK and Cancel included).
  static DialogStep Press(const UTF8String& button) { return {kPress, button, UTF8String(), {}, {}, {}}; }
  // A mouse gesture on a view of a dialog window, by the view's outlet name (the
  // globe "earthGL": see EarthGLView::ScriptedGesture; the preview "rangeState":
  // "press X Y", "drag X Y", "release" in view pixels from the top left).
  static DialogStep Gesture(const UTF8String& view, const UTF8String& gesture) {
    return {kGesture, view, gesture, {}, {}, {}};
  }
  // A check box turned on or off (pressed only when it is not so already).
  static DialogStep Check(const UTF8String& box, bool on) {
    return {kCheck, box, UTF8String(on ? "on" : "off"), {}, {}, {}};
  }
  // A table's or outline's row, by its text: clicked, double-clicked, or its item
  // expanded or collapsed.
  static DialogStep Click(const UTF8String& list, const UTF8String& row) { return {kClick, list, row, {}, {}, {}}; }
  static DialogStep DoubleClick(const UTF8String& list, const UTF8String& row) {
    return {kDoubleClick, list, row, {}, {}, {}};
  }
  static DialogStep Expand(const UTF8String& list, const UTF8String& row) { return {kExpand, list, row, {}, {}, {}}; }
  static DialogStep Collapse(const UTF8String& list, const UTF8String& row) { return {kCollapse, list, row, {}, {}, {}}; }
  // Exactly these rows of a table or outline selected, by index ("0,1,3"; "" none), as
  // a user extending the selection would.
  static DialogStep SelectRows(const UTF8String& list, const UTF8String& rows) {
    return {kSelectRows, list, rows, {}, {}, {}};
  }
};
// Dialog windows (the modal dialog frame) take the same steps: a label may also be an
// outlet name, and OK and Cancel press "okButton" and "cancelButton". Unscripted, at a
// terminal, each enabled text field is asked for in outlet order (an empty line keeps
// it), then OK or Cancel, again after a refused OK; without a person OK is pressed
// once and Cancel follows when the dialog is still open.
void QueueDialogSteps(const std::vector<DialogStep>& steps);
// With strict steps (until the script is cleared) a dialog window step that fits no
// enabled control presses Cancel instead of being skipped: the command that gave it
// did not happen as asked. So does OK after a typed text that its dialog read and could
// not use (CoreUIFields' RefuseUIFieldText): the dialog refuses it with its own message,
// or its confirmation is held back (Backend::MayConfirmDialog). The steps so refused
// since the last call, and in last what the last of them was refused for, naming the
// step's option when it has one and what its control accepts where it has a list
// ("\"furlongs\" is none of points, inches, ..."; "row 6 does not exist (0–5)"):
void SetStrictDialogSteps(bool strict);
unsigned TakeRefusedDialogSteps(UTF8String* last = nullptr);
// A field whose value a dialog, or the command after it, refused (CoreUI::FieldRefused):
// as the dialog named it, and the strict step that last typed it, where one did.
struct RefusedField {
  UTF8String field;
  std::optional<DialogStep> typed;
};
// Those refused since the last call, oldest first.
std::vector<RefusedField> TakeRefusedFields();
// A value as a refusal names it: quoted when it is empty or holds a blank.
std::string QuotedIfBlank(const std::string& value);
// With this set (until the script is cleared) an error alert drops the dialog steps
// still queued, so that the dialogs up, nested ones first, press Cancel: a dialog that
// reports a failure at once and stays open then ends unconfirmed.
void SetErrorsEndDialogSteps(bool end);
// The next save panel answers this path; an empty one presses Cancel.
void QueueSavePanelAnswer(const UTF8String& path);
// The next folder panel answers this path; an empty one presses Cancel. Unscripted
// folder panels press Cancel unless asked at a terminal.
void QueueFolderPanelAnswer(const UTF8String& path);
// The next open panel answers these paths; none presses Cancel. Unscripted open
// panels press Cancel unless asked at a terminal.
void QueueOpenPanelAnswer(const std::vector<UTF8String>& paths);
// One file; an empty path presses Cancel.
void QueueOpenPanelPath(const UTF8String& path);
void ClearOpenPanelAnswers();
// The next context menu chooses the item of that title; an empty title, or one that
// no enabled item has, dismisses it. Unscripted context menus are dismissed.
void QueueContextMenuAnswer(const UTF8String& title);
// The next progress window answers Cancel from its update number `updates` + 1 on.
void QueueProgressCancel(unsigned updates);
// Forgets the whole script, alerts included.
void ClearScript();

// What the headless screen and the event being handled report.
void SetModifierKeys(const CoreUI::ModifierKeys& keys);
void SetMainScreen(double scale, const CoreUI::ScreenSize& size);
// Script, records, screen (scale 1, 1920 x 1080 points, no physical size) and keys.
void ResetHeadlessUI();

// Records, in the order shown; each Take clears its list.
struct ShownRow {
  UTF8String label;
  CoreUI::ControlKind kind;
  UTF8String text;  // a pop-up's selected item
  UTF8String unit;  // beside a number: the selected unit
  std::vector<UTF8String> items;
  bool enabled;
};
struct ShownDialog {
  UTF8String title;
  std::vector<ShownRow> rows;  // as first shown
  unsigned okPresses = 0;
  bool confirmed = false;
};
struct ShownSavePanel {
  CoreUI::SavePanelRequest request;
  UTF8String path;  // empty when cancelled
};
struct ShownFolderPanel {
  CoreUI::FolderPanelRequest request;
  UTF8String path;  // empty when cancelled
};
struct ShownOpenPanel {
  CoreUI::OpenPanelRequest request;
  std::vector<UTF8String> paths;  // empty when cancelled
};
struct ShownContextMenu {
  UTF8String title;
  std::vector<UTF8String> items;
  UTF8String chosen;  // empty when dismissed
};
struct ProgressStep {
  UTF8String label;
  int percent;  // -1 while the fraction is not known
  UTF8String remaining;  // empty while not known
};
struct ShownProgressWindow {
  std::vector<ProgressStep> steps;  // one per change of label or whole percent
  bool cancelled = false;
};
struct OpenedItem {
  enum Kind { kURL, kTextFile, kFile };
  Kind kind;
  UTF8String target;
};
// What a web view was asked to show: a file with the folder it may read, or a URL
// (readAccess empty).
struct WebViewLoad {
  UTF8String target, readAccess;
};
// A dialog window's control as shown.
struct ShownControl {
  UTF8String outlet;
  CoreUI::WindowControlKind kind;
  // text: a field's text, a pop-up's selected item, the texts of a list's selected
  // rows ("; " between them), a web view's last load or a view's state
  UTF8String label, text;
  bool state, enabled, hidden;
  CoreUI::ControlFrame frame;
  std::vector<UTF8String> rows;  // a table's or outline's rows shown
  std::vector<int> selectedRows;
  int scrolledRow = -1;            // the row last scrolled into view
  std::vector<WebViewLoad> loads;  // a web view's, oldest first
  std::shared_ptr<cairo_surface_t> picture;  // a view's last drawing, when it draws one
};
struct ShownWindow {
  UTF8String nibName, title;
  CoreUI::ControlFrame frame;
  std::vector<ShownControl> controls;                     // once the window has loaded
  std::vector<std::vector<ShownControl>> afterOkPresses;  // after each press of OK
  std::vector<ShownControl> closing;                      // when the loop ended
  unsigned okPresses = 0;
  int response = 0;
};
std::vector<ShownWindow> TakeShownWindows();
// The text of the outlet's control in a record; empty when there is none.
UTF8String ShownText(const std::vector<ShownControl>& controls, const char* outlet);
std::vector<ShownDialog> TakeShownDialogs();
std::vector<ShownSavePanel> TakeShownSavePanels();
std::vector<ShownFolderPanel> TakeShownFolderPanels();
std::vector<ShownOpenPanel> TakeShownOpenPanels();
std::vector<ShownContextMenu> TakeShownContextMenus();
std::vector<ShownProgressWindow> TakeShownProgressWindows();
std::vector<OpenedItem> TakeOpenedItems();
// A file or folder to open in its default application or the file browser: recorded
// and printed, not started (there is no desktop to show it on).
void OpenFileInDefaultApplication(const UTF8String& path);

// The in-memory menus and controls, by handle.
struct MenuItemInfo {
  UTF8String title;
  bool separator;
  bool chooses;
  bool enabled;
  CoreUI::MenuItemState state;
  void* submenu;
};
UTF8String MenuTitle(void* menu);
bool MenuAutoenablesItems(void* menu);
std::vector<MenuItemInfo> MenuItems(void* menu);
MenuItemInfo MenuItemOf(void* item);
// The menu's item handles, in order (separators included).
std::vector<void*> MenuItemHandles(void* menu);
// Menus, items and controls not yet freed.
std::size_t LiveUIObjects();

// Input events: records the headless window system delivers to the key window.
// Locations are in the window's content area, from its top left, y down, in view
// units. Modifier bits and key codes are the platform's.
enum : unsigned {
  kShiftKeyMask = 0x20000,
  kControlKeyMask = 0x40000,
  kOptionKeyMask = 0x80000,
  kCommandKeyMask = 0x100000
};
enum : unsigned short {
  kKeySpace = 49,
  kKeyDelete = 51,
  kKeyLeftShift = 56,
  kKeyRightShift = 60,
  kKeyForwardDelete = 117,
  kKeyLeftArrow = 123,
  kKeyRightArrow = 124,
  kKeyDownArrow = 125,
  kKeyUpArrow = 126
};
struct InputEvent {
  enum Kind { kNone, kMouseDown, kMouseDragged, kMouseUp, kMouseMoved, kKeyDown, kKeyUp, kFlagsChanged };
  Kind kind = kNone;
  Vector2 location = Vector2(0, 0);
  unsigned modifiers = 0;
  unsigned short keyCode = 0;
  UTF8String characters;
  unsigned clickCount = 0;
  double time = 0;  // seconds
};
class IEventWindow {
 public:
  virtual ~IEventWindow() = default;
  virtual void SendEvent(const InputEvent& event) = 0;
};
// Not owned; null when no window is key.
void SetKeyWindow(IEventWindow* window);
IEventWindow* KeyWindow();
// Makes the event current and hands it to the key window; false without one.
bool DeliverEvent(const InputEvent& event);
// The last event delivered (kind kNone before the first), and the pointer's place.
const InputEvent& CurrentEvent();
// The cursor shown, by name ("arrowCursor" before any is set).
void SetCursor(const UTF8String& name);
const UTF8String& CurrentCursor();
// No key window, no current event, the arrow cursor.
void ResetHeadlessEvents();

}  // namespace Platform
