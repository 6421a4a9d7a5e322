#pragma once
// The modal dialog frame. A dialog is a controller that builds its window (the
// controls under their outlet names, as a nib would), fills it when the window has
// loaded, reacts to edits and button presses, and ends the modal loop with 1 (OK) or
// 0 (Cancel). The backend runs the loop (Backend::RunModalWindow) and feeds it the
// user's events. Each action that works through the portable code runs inside one
// catch frame: a cancellation is swallowed, anything else is posted to the pending
// error queue (shown once the dialog has closed) and the dialog stays open.
// Main thread only.
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "UTFString.h"

typedef struct _cairo_surface cairo_surface_t;

namespace CoreUI {

// kView: a plain view that holds others (it has no backend control).
enum class WindowControlKind {
  kTextField,
  kStaticText,
  kPopUp,
  kPushButton,
  kRadioButton,
  kCheckBox,
  kView,
  kTable,
  kOutline,
  kWebView
};

// A control's place in its window, in points, the y axis up.
struct ControlFrame {
  double x = 0, y = 0, width = 0, height = 0;
};

// One control of a dialog window. Texts, labels and pop-ups are backend controls
// (handle); buttons keep their title in label and their on-off state here.
struct WindowControl {
  WindowControl(const UTF8String& ioutlet, WindowControlKind ikind, const UTF8String& ilabel)
      : outlet(ioutlet), kind(ikind), label(ilabel) {}
  UTF8String outlet;
  WindowControlKind kind;
  UTF8String label;
  void* handle = nullptr;
  bool state = false;
  bool enabled = true, hidden = false;
  int group = 0;  // radio buttons of one group turn each other off
  ControlFrame frame;
  std::function<void()> action;  // buttons and pop-ups
  bool guarded = true;           // the action runs inside the catch frame
  bool togglesRows = false;      // a table or outline whose clicks toggle their row
};

class DialogController {
 public:
  explicit DialogController(const UTF8String& nibName);
  virtual ~DialogController();
  DialogController(const DialogController&) = delete;
  DialogController& operator=(const DialogController&) = delete;

  const UTF8String& NibName() const { return fNibName; }
  const UTF8String& Title() const { return fTitle; }
  void SetTitle(const UTF8String& title) { fTitle = title; }
  ControlFrame WindowFrame() const { return fWindowFrame; }
  void SetWindowFrame(const ControlFrame& frame) { fWindowFrame = frame; }

  // The controls in outlet order (the order they were made).
  const std::vector<WindowControl>& Controls() const { return fControls; }
  // The control under the outlet name, or else under that label; null when none.
  // With fits, only controls that fit count.
  const WindowControl* Find(const UTF8String& outletOrLabel, bool (*fits)(const WindowControl&) = nullptr) const;
  // The backend handle of the outlet; null when it has none.
  void* Outlet(const char* outlet) const;
  bool State(const char* outlet) const;
  void SetState(const char* outlet, bool on);
  void SetEnabled(const char* outlet, bool enabled);

  // The backend's events. LoadWindow builds the window and runs WindowDidLoad; the
  // others act on a control found with Find. Each is ignored once the loop has ended.
  void LoadWindow();
  // Types the text into a text field and tells the controller; false when no enabled
  // text field has that outlet or label.
  bool Type(const UTF8String& outletOrLabel, const UTF8String& text);
  // Chooses the pop-up's item by title; false when there is no such item.
  bool Choose(const UTF8String& outletOrLabel, const UTF8String& item);
  // Presses a button: a radio button turns on (the others of its group off), a check
  // box toggles, then the button's action runs.
  bool Press(const UTF8String& outletOrLabel);
  // A mouse gesture on a view of the window that is no control (a globe, a preview),
  // by the view's outlet name; false when no view takes it.
  bool Gesture(const UTF8String& view, const UTF8String& gesture);
  // What such a view shows, as a line of text for the records; empty when none.
  virtual UTF8String ViewState(const UTF8String& view) const {
    (void)view;
    return UTF8String();
  }
  // What such a view draws, as a picture (cairo's ARGB32) for the records; null when
  // it draws none.
  virtual std::shared_ptr<cairo_surface_t> ViewPicture(const UTF8String& view) const {
    (void)view;
    return nullptr;
  }
  // Presses a check box only when its state is not yet the one asked for.
  bool Check(const UTF8String& outletOrLabel, bool on);
  // Clicks the first row shown with that text in a table or outline (clicks 2: a
  // double click): the clicked row is set, then the row is selected alone, or toggled
  // in a table that toggles, when the controller lets it be selected; a double click
  // then runs the double action. False when no enabled list shows such a row.
  bool Click(const UTF8String& outletOrLabel, const UTF8String& row, int clicks = 1);
  // Expands or collapses the item of the first row shown with that text.
  bool Expand(const UTF8String& outletOrLabel, const UTF8String& row, bool expand);

  // Selects the rows (with extend, beside those selected) and tells the controller
  // when the selection changed, as the list does.
  void SelectRows(void* list, const std::vector<int>& rows, bool extend);
  // Expands or collapses the item; tells the controller of a changed selection and of
  // an expansion.
  void SetExpanded(void* list, void* item, bool expand);

  bool Running() const { return fRunning; }
  int Response() const { return fResponse; }
  // Ends the modal loop with the response; a confirmation the backend holds back
  // (Backend::MayConfirmDialog) leaves the dialog running.
  void StopModal(int response);

 protected:
  // The nib: makes the controls, OK and Cancel among them.
  virtual void BuildWindow() = 0;
  virtual void WindowDidLoad() {}
  virtual void ControlTextDidChange(void* control) { (void)control; }
  virtual void OkPress() = 0;
  virtual void CancelPress() { StopModal(0); }
  virtual bool ViewGesture(const UTF8String& view, const UTF8String& gesture) {
    (void)view;
    (void)gesture;
    return false;
  }
  // Tables and outlines (by backend handle): whether the row may be selected, the
  // selection changed, an item expanded, a double click.
  virtual bool ListShouldSelectRow(void* list, int row) {
    (void)list;
    (void)row;
    return true;
  }
  virtual void ListSelectionDidChange(void* list) { (void)list; }
  virtual void ListItemDidExpand(void* list, void* item) {
    (void)list;
    (void)item;
  }
  virtual void ListDoubleClicked(void* list) { (void)list; }

  void* AddTextField(const char* outlet, const UTF8String& label);
  void* AddStaticText(const char* outlet, const UTF8String& text);
  void* AddPopUp(const char* outlet, const UTF8String& label, std::function<void()> action = nullptr);
  void AddButton(const char* outlet, const UTF8String& title, std::function<void()> action, bool guarded = true);
  void AddRadioButton(const char* outlet, const UTF8String& title, int group, std::function<void()> action);
  void AddCheckBox(const char* outlet, const UTF8String& title, std::function<void()> action);
  // A table (an outline: items with children), whose clicks toggle rows when told.
  void* AddTable(const char* outlet, const UTF8String& label, bool togglesRows = false);
  void* AddOutline(const char* outlet, const UTF8String& label);
  void* AddWebView(const char* outlet);
  // OK and Cancel under the outlets "okButton" and "cancelButton".
  void AddOkayCancel();
  WindowControl* Mutable(const char* outlet);
  // The control of the backend handle; null when none.
  WindowControl* ByHandle(void* handle);
  // Adds a control as it stands (a backend control made for it when withHandle).
  void* Add(WindowControl control, bool withHandle);

  // Whether OK may take effect: false once a field's text was read and could not be
  // used where the backend holds such a confirmation back. An OK that stores anything
  // before it stops the loop asks first.
  bool MayConfirm() const;
  // A validation failure (CoreUI::Fail) refusing the value of the field of that handle,
  // named by its outlet: the field whose check failed, or for a value computed from
  // others, the field typed that it came from. Null: no single field is at fault.
  void Refuse(const UTF8String& message, void* field);
  // Runs body inside the frame's catch frame.
  void Guarded(const std::function<void()>& body);

 private:
  WindowControl* FindMutable(const UTF8String& outletOrLabel, bool (*fits)(const WindowControl&));

  UTF8String fNibName, fTitle;
  ControlFrame fWindowFrame;
  std::vector<WindowControl> fControls;
  bool fRunning = true;
  int fResponse = 0;
};

// Runs the controller's window modally on the installed backend and answers the
// response.
int RunModal(DialogController& controller);

// A window run as a modal session: its work advances on timers while the session's
// loop also serves the default run-loop mode, so default-mode timers keep firing while
// it is up. The loop ends, as a dialog's, through OK (1) or Cancel (0).
class SessionController : public DialogController {
 public:
  using DialogController::DialogController;
  // The work's progress for a plain display: a label and the fraction done (NaN: not
  // known).
  virtual void GetProgress(UTF8String& label, double& fraction) const = 0;
  // True once the work has ended (finished or failed): only a button changes anything.
  virtual bool WorkEnded() const = 0;
};
// Runs the session on the installed backend and answers the response.
int RunModalSession(SessionController& controller);
// Runs the session installed under the nib name; true when the response is 1. An
// assertion and false when none is installed or the controller is not a session.
bool RunInstalledSession(const UTF8String& nibName, const void* input);

// The dialogs by nib name: the platform layer installs one factory per dialog; the
// dialog functions make their controller through it. A factory gets the caller's
// input and output records.
typedef std::function<std::unique_ptr<DialogController>(const void* input, void* output)> DialogFactory;
void InstallDialog(const UTF8String& nibName, DialogFactory factory);
// Installs Controller, made from (const Input*, Output*), or from (const Input*)
// alone when Output is void.
template <class Controller, class Input, class Output>
void InstallDialogController(const char* nibName) {
  InstallDialog(UTF8String(nibName), [](const void* input, void* output) -> std::unique_ptr<DialogController> {
    if constexpr (std::is_void_v<Output>) {
      (void)output;
      return std::make_unique<Controller>(static_cast<const Input*>(input));
    } else {
      return std::make_unique<Controller>(static_cast<const Input*>(input), static_cast<Output*>(output));
    }
  });
}
// Runs the dialog installed under the nib name; true when the response is not 0. An
// assertion and false when none is installed.
bool RunInstalledDialog(const UTF8String& nibName, const void* input, void* output);
// The same, answering the response itself (0 when none is installed).
int RunInstalledDialogResponse(const UTF8String& nibName, const void* input, void* output);

}  // namespace CoreUI
