/*
 * Keeps a dialog as a list of control records and drives it by named actions such as typing,
 * choosing, pressing and clicking, which update the record or the backend control first and then
 * call the dialog's handlers. Installed factories, found by nib name, make the controller; the
 * backend then loads its window and works it until StopModal records a response. Actions on
 * controls are refused once the dialog is no longer running, and most handlers run inside Guarded,
 * which turns exceptions into pending errors.
 */
#include "DialogFrame.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "ErrorMessages.h"
#include "ThreadStuff.h"
#include "UIBackend.h"
#include "VrmAssert.h"

namespace CoreUI {

DialogController::DialogController(const UTF8String& nibName) : fNibName(nibName), fTitle(nibName) {}

DialogController::~DialogController() {
  // Push buttons, radio buttons and check boxes are added without a backend handle, so there is
  // nothing to release for them.
  for (WindowControl& control : fControls)
    if (control.handle) GetBackend().ReleaseControl(control.handle);
}

// Outlets are searched through the whole list before labels, so a text that is one control's
// outlet and an earlier control's label finds the outlet. The optional test skips controls of the
// wrong kind, letting a field and a button share a label. Empty labels match nothing.
const WindowControl* DialogController::Find(const UTF8String& outletOrLabel,
                                            bool (*fits)(const WindowControl&)) const {
  for (const WindowControl& control : fControls)
    if (control.outlet.Units() == outletOrLabel.Units() && (!fits || fits(control))) return &control;
  for (const WindowControl& control : fControls)
    if (!control.label.Units().empty() && control.label.Units() == outletOrLabel.Units() && (!fits || fits(control)))
      return &control;
  return nullptr;
}

WindowControl* DialogController::FindMutable(const UTF8String& outletOrLabel, bool (*fits)(const WindowControl&)) {
  return const_cast<WindowControl*>(Find(outletOrLabel, fits));
}

// A null handle finds nothing; otherwise it would match the first button, which has none.
WindowControl* DialogController::ByHandle(void* handle) {
  for (WindowControl& control : fControls)
    if (handle && control.handle == handle) return &control;
  return nullptr;
}

WindowControl* DialogController::Mutable(const char* outlet) {
  for (WindowControl& control : fControls)
    if (control.outlet.Units() == outlet) return &control;
  // A setter given an unknown outlet is an assertion, while Outlet and State quietly answer null
  // and false.
  VRM_ASSERT(!"an outlet of the dialog");
  return nullptr;
}

void* DialogController::Outlet(const char* outlet) const {
  for (const WindowControl& control : fControls)
    if (control.outlet.Units() == outlet) return control.handle;
  return nullptr;
}

bool DialogController::State(const char* outlet) const {
  for (const WindowControl& control : fControls)
    if (control.outlet.Units() == outlet) return control.state;
  return false;
}

void DialogController::SetState(const char* outlet, bool on) {
  if (WindowControl* control = Mutable(outlet)) control->state = on;
}

void DialogController::SetEnabled(const char* outlet, bool enabled) {
  if (WindowControl* control = Mutable(outlet)) control->enabled = enabled;
}

// Kinds without a branch of their own get a static text control. The result is null when no handle
// was asked for.
void* DialogController::Add(WindowControl control, bool withHandle) {
  if (withHandle) {
    const ControlKind kind = control.kind == WindowControlKind::kPopUp       ? ControlKind::kPopUp
                             : control.kind == WindowControlKind::kTextField ? ControlKind::kTextField
                             : control.kind == WindowControlKind::kTable     ? ControlKind::kTable
                             : control.kind == WindowControlKind::kOutline   ? ControlKind::kOutline
                             : control.kind == WindowControlKind::kWebView   ? ControlKind::kWebView
                                                                             : ControlKind::kStaticText;
    control.handle = GetBackend().NewControl(kind);
  }
  fControls.push_back(std::move(control));
  return fControls.back().handle;
}

void* DialogController::AddTextField(const char* outlet, const UTF8String& label) {
  WindowControl control{UTF8String(outlet), WindowControlKind::kTextField, label};
  return Add(std::move(control), true);
}

void* DialogController::AddStaticText(const char* outlet, const UTF8String& text) {
  // The label stays empty because the text lives in the backend control, so this control can be
  // looked up by its outlet only.
  WindowControl control{UTF8String(outlet), WindowControlKind::kStaticText, UTF8String()};
  void* handle = Add(std::move(control), true);
  SetUIStringValue(handle, text);
  return handle;
}

void* DialogController::AddPopUp(const char* outlet, const UTF8String& label, std::function<void()> action) {
  WindowControl control{UTF8String(outlet), WindowControlKind::kPopUp, label};
  control.action = std::move(action);
  return Add(std::move(control), true);
}

void DialogController::AddButton(const char* outlet, const UTF8String& title, std::function<void()> action,
                                 bool guarded) {
  WindowControl control{UTF8String(outlet), WindowControlKind::kPushButton, title};
  control.action = std::move(action);
  // Decides in Press whether an exception from the action is caught and posted or passes on to the
  // caller of Press.
  control.guarded = guarded;
  Add(std::move(control), false);
}

void DialogController::AddRadioButton(const char* outlet, const UTF8String& title, int group,
                                      std::function<void()> action) {
  WindowControl control{UTF8String(outlet), WindowControlKind::kRadioButton, title};
  control.group = group;
  control.action = std::move(action);
  Add(std::move(control), false);
}

void DialogController::AddCheckBox(const char* outlet, const UTF8String& title, std::function<void()> action) {
  WindowControl control{UTF8String(outlet), WindowControlKind::kCheckBox, title};
  control.action = std::move(action);
  Add(std::move(control), false);
}

void* DialogController::AddTable(const char* outlet, const UTF8String& label, bool togglesRows) {
  WindowControl control{UTF8String(outlet), WindowControlKind::kTable, label};
  control.togglesRows = togglesRows;
  return Add(std::move(control), true);
}

void* DialogController::AddOutline(const char* outlet, const UTF8String& label) {
  return Add(WindowControl{UTF8String(outlet), WindowControlKind::kOutline, label}, true);
}

void* DialogController::AddWebView(const char* outlet) {
  return Add(WindowControl{UTF8String(outlet), WindowControlKind::kWebView, UTF8String()}, true);
}

// The handler hears only of real changes: selecting row 2 when row 2 alone is already selected
// calls nothing.
void DialogController::SelectRows(void* list, const std::vector<int>& rows, bool extend) {
  Backend& backend = GetBackend();
  const std::vector<int> before = backend.ListSelectedRows(list);
  backend.ListSelectRows(list, rows, extend);
  if (backend.ListSelectedRows(list) != before) ListSelectionDidChange(list);
}

// Does nothing when the item is already in the wanted state, so ListItemDidExpand follows only a
// real expansion.
void DialogController::SetExpanded(void* list, void* item, bool expand) {
  Backend& backend = GetBackend();
  if (backend.ListItemExpanded(list, item) == expand) return;
  // The selection is compared by items because row numbers shift. If expanding row 2 adds three
  // rows, an item selected at row 5 moves to row 8 and is still the same selection; collapsing a
  // parent may drop a selected child, which is a change.
  const auto selectedItems = [&backend, list] {
    std::vector<void*> items;
    for (int row : backend.ListSelectedRows(list)) items.push_back(backend.ListItemAtRow(list, row));
    return items;
  };
  const std::vector<void*> before = selectedItems();
  backend.SetListItemExpanded(list, item, expand);
  if (selectedItems() != before) ListSelectionDidChange(list);
  if (expand) ListItemDidExpand(list, item);
}

namespace {

bool IsList(const WindowControl& c) {
  return c.kind == WindowControlKind::kTable || c.kind == WindowControlKind::kOutline;
}

// The first row shown with the text; -1 when none.
int RowOfText(void* list, const UTF8String& text) {
  Backend& backend = GetBackend();
  const int rows = backend.ListRowCount(list);
  for (int row = 0; row < rows; ++row)
    if (backend.ListItemText(list, backend.ListItemAtRow(list, row)).Units() == text.Units()) return row;
  return -1;
}

}  // namespace

// Returns true once an enabled, visible list has a row with the text, even if ListShouldSelectRow
// then declines the selection.
bool DialogController::Click(const UTF8String& outletOrLabel, const UTF8String& rowText, int clicks) {
  WindowControl* control = FindMutable(outletOrLabel, IsList);
  if (!fRunning || !control || !control->enabled || control->hidden) return false;
  void* const list = control->handle;
  // Read before the handlers run, since they may change the controls.
  const bool toggles = control->togglesRows;
  const int row = RowOfText(list, rowText);
  if (row < 0) return false;
  GetBackend().SetListClickedRow(list, row);
  Guarded([&] {
    if (ListShouldSelectRow(list, row)) {
      std::vector<int> rows = GetBackend().ListSelectedRows(list);
      const auto at = std::find(rows.begin(), rows.end(), row);
      // A plain list ends with just the clicked row. In a toggling list with rows 1 and 3
      // selected, clicking 3 leaves 1, and clicking 4 gives 1, 3 and 4.
      if (!toggles)
        rows = {row};
      else if (at != rows.end())
        rows.erase(at);
      else
        rows.push_back(row);
      SelectRows(list, rows, false);
    }
    // The selection handler may have ended the dialog, and then the double click is dropped. It is
    // sent even when the row was not selectable.
    if (clicks >= 2 && fRunning) ListDoubleClicked(list);
  });
  return true;
}

bool DialogController::Expand(const UTF8String& outletOrLabel, const UTF8String& rowText, bool expand) {
  WindowControl* control = FindMutable(outletOrLabel, IsList);
  if (!fRunning || !control || !control->enabled || control->hidden) return false;
  void* const list = control->handle;
  const int row = RowOfText(list, rowText);
  if (row < 0) return false;
  void* const item = GetBackend().ListItemAtRow(list, row);
  // True is returned also when the item was already expanded or collapsed as asked.
  Guarded([&] { SetExpanded(list, item, expand); });
  return true;
}

// The default RunModalWindow presses these two outlets by name, so they must keep their spelling.
void DialogController::AddOkayCancel() {
  AddButton("okButton", UTF8String("OK"), [this] { OkPress(); });
  AddButton("cancelButton", UTF8String("Cancel"), [this] { CancelPress(); });
}

// Runs a handler so that no exception leaves it. A cancel ends the handler silently; anything else
// is posted as a pending error. Handlers are tried in order, so the cancel clause must stay ahead
// of the std::exception one.
void DialogController::Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
}

void DialogController::LoadWindow() {
  // One guard covers both steps: if BuildWindow throws, WindowDidLoad is skipped.
  Guarded([this] {
    BuildWindow();
    WindowDidLoad();
  });
}

bool DialogController::Type(const UTF8String& outletOrLabel, const UTF8String& text) {
  WindowControl* control =
      FindMutable(outletOrLabel, [](const WindowControl& c) { return c.kind == WindowControlKind::kTextField; });
  if (!fRunning || !control || !control->enabled || control->hidden || control->kind != WindowControlKind::kTextField)
    return false;
  // The text is set before the handler is called, so ControlTextDidChange reads the new one.
  SetUIStringValue(control->handle, text);
  void* handle = control->handle;
  Guarded([this, handle] { ControlTextDidChange(handle); });
  return true;
}

bool DialogController::Choose(const UTF8String& outletOrLabel, const UTF8String& item) {
  WindowControl* control =
      FindMutable(outletOrLabel, [](const WindowControl& c) { return c.kind == WindowControlKind::kPopUp; });
  if (!fRunning || !control || !control->enabled || control->hidden || control->kind != WindowControlKind::kPopUp)
    return false;
  SetUIStringValue(control->handle, item);  // a pop-up's text selects the item of that title
  // Reading the title back shows whether the pop-up has such an item; if not, the action does not
  // run.
  if (GetUIStringValue(control->handle).Units() != item.Units()) return false;
  if (control->action) {
    // A copy is run, as in Press, so that an action that changes the control list does not destroy
    // the function it is running in.
    const std::function<void()> action = control->action;
    Guarded(action);
  }
  return true;
}

bool DialogController::Press(const UTF8String& outletOrLabel) {
  WindowControl* control = FindMutable(outletOrLabel, [](const WindowControl& c) {
    return c.kind == WindowControlKind::kPushButton || c.kind == WindowControlKind::kRadioButton ||
           c.kind == WindowControlKind::kCheckBox;
  });
  if (!fRunning || !control || !control->enabled || control->hidden) return false;
  // The state changes before the action runs, so the action sees the new one through State. A
  // radio button first clears its whole group, itself included, and then sets itself, so pressing
  // the one already on leaves it on; other groups are untouched.
  switch (control->kind) {
    case WindowControlKind::kRadioButton:
      for (WindowControl& other : fControls)
        if (other.kind == WindowControlKind::kRadioButton && other.group == control->group) other.state = false;
      control->state = true;
      break;
    case WindowControlKind::kCheckBox:
      control->state = !control->state;
      break;
    case WindowControlKind::kPushButton:
      break;
    default:
      return false;
  }
  if (control->action) {
    const std::function<void()> action = control->action;  // the action may change the controls
    if (control->guarded)
      Guarded(action);
    else
      action();
  }
  return true;
}

// Answers false when the dialog is not running or when ViewGesture throws, since the result is
// then never assigned.
bool DialogController::Gesture(const UTF8String& view, const UTF8String& gesture) {
  bool taken = false;
  if (fRunning) Guarded([&] { taken = ViewGesture(view, gesture); });
  return taken;
}

bool DialogController::Check(const UTF8String& outletOrLabel, bool on) {
  const WindowControl* control =
      Find(outletOrLabel, [](const WindowControl& c) { return c.kind == WindowControlKind::kCheckBox; });
  if (!fRunning || !control || !control->enabled || control->hidden) return false;
  // A box already in the wanted state counts as success without running its action. Press is given
  // the outlet, not the caller's text, because Press also accepts buttons and could find one with
  // the same label.
  return control->state == on || Press(control->outlet);
}

bool DialogController::MayConfirm() const { return GetBackend().MayConfirmDialog(); }

// A null or unknown field gives an empty outlet, so the message is then tied to no control.
void DialogController::Refuse(const UTF8String& message, void* field) {
  const WindowControl* control = ByHandle(field);
  Fail(message, control ? control->outlet : UTF8String());
}

// The first accepted response stays, as later calls find the dialog stopped. Response 0 is
// accepted without asking; any other needs the backend's leave, and without it the dialog goes on
// running.
void DialogController::StopModal(int response) {
  if (!fRunning || (response != 0 && !MayConfirm())) return;
  fRunning = false;
  fResponse = response;
}

// Runs the dialog without a user: OK is tried once, and if the dialog is still running, Cancel.
// The final StopModal(0) ends a dialog that neither button stopped and changes nothing in one
// already ended, so a response given by OK survives it.
int Backend::RunModalWindow(DialogController& controller) {
  controller.LoadWindow();
  controller.Press(UTF8String("okButton"));
  if (controller.Running()) controller.Press(UTF8String("cancelButton"));
  controller.StopModal(0);
  return controller.Response();
}

int RunModal(DialogController& controller) {
  VRM_ASSERT(OnMainThread());
  return GetBackend().RunModalWindow(controller);
}

// Without a run loop of its own the backend runs the session as a dialog.
int Backend::RunModalSession(SessionController& controller) { return RunModalWindow(controller); }

int RunModalSession(SessionController& controller) {
  VRM_ASSERT(OnMainThread());
  return GetBackend().RunModalSession(controller);
}

namespace {

// The lock guards the map, so dialogs may be installed and looked up from different threads.
struct Installed {
  std::mutex lock;
  std::map<std::string, DialogFactory> factories;
};

Installed& Dialogs() {
  // Made on first use, so static initializers elsewhere can already install dialogs, and never
  // destroyed, so it stays usable during exit.
  static auto* dialogs = new Installed;
  return *dialogs;
}

}  // namespace

void InstallDialog(const UTF8String& nibName, DialogFactory factory) {
  std::lock_guard<std::mutex> guard(Dialogs().lock);
  // Installing a second factory under the same name replaces the first.
  Dialogs().factories[nibName.Units()] = std::move(factory);
}

namespace {

// Returns a copy, empty when the name is unknown, so that the factory is called after the lock is
// released. A factory that itself installed or looked up a dialog under the lock would block on
// this non-recursive mutex.
DialogFactory FactoryOf(const UTF8String& nibName) {
  std::lock_guard<std::mutex> guard(Dialogs().lock);
  auto it = Dialogs().factories.find(nibName.Units());
  return it != Dialogs().factories.end() ? it->second : DialogFactory();
}

}  // namespace

bool RunInstalledSession(const UTF8String& nibName, const void* input) {
  const DialogFactory factory = FactoryOf(nibName);
  const std::unique_ptr<DialogController> controller = factory ? factory(input, nullptr) : nullptr;
  // The cast of a null pointer is null, so an unknown name, a factory that made nothing and a
  // controller that is no session all end in the same branch.
  auto* session = dynamic_cast<SessionController*>(controller.get());
  if (!session) {
    VRM_ASSERT(!"a session installed under its nib name");
    return false;
  }
  // Only response 1 is success here: a response of 2 gives false, while RunInstalledDialog gives
  // true for it.
  return RunModalSession(*session) == 1;
}

// Input and output pass through untyped, so the caller must supply what the factory installed
// under this name expects. Both must outlive the call, as the controller may use them while it
// runs.
int RunInstalledDialogResponse(const UTF8String& nibName, const void* input, void* output) {
  const DialogFactory factory = FactoryOf(nibName);
  if (!factory) {
    VRM_ASSERT(!"a dialog installed under its nib name");
    return 0;
  }
  const std::unique_ptr<DialogController> controller = factory(input, output);
  // A factory may decline by returning null, which reads as response 0, the same as a cancelled
  // dialog, and unlike an unknown name is no assertion.
  if (!controller) return 0;
  return RunModal(*controller);
}

bool RunInstalledDialog(const UTF8String& nibName, const void* input, void* output) {
  return RunInstalledDialogResponse(nibName, input, output) != 0;
}

}  // namespace CoreUI
