/*
 * Implements the CoreUI backend without a display. Menus, controls and lists are plain heap
 * records behind opaque handles, while windows and panels are answered from queued scripts, at the
 * terminal or by a fallback. One process-wide State holds the scripts, the live handles and the
 * records of what was shown. Callers queue answers, run the UI code, then collect the records with
 * the Take functions, which empty them. RunModalWindow ties this together for dialogs. The state's
 * mutex is not recursive, so it is released before dialog code runs, which may call back into the
 * backend.
 */
#include "HeadlessUI.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "DynamicUIDialogController.h"
#include "Parsing.h"
#include "Platform.h"
#include "ScreenGeometry.h"
#include "VrmAssert.h"

namespace Platform {

namespace {

using CoreUI::ControlKind;
using CoreUI::MenuItemState;

// Menus and items count their references; the last Release frees them.
struct Node {
  // Starts at one for the creator. A menu holding an item, or an item holding a submenu, adds its
  // own, so the creator still has to release.
  int references = 1;
  // Being virtual lets Release delete through a Node pointer and lets Live tell menus from items
  // with dynamic_cast.
  virtual ~Node() = default;
};

struct MenuNode;

struct ItemNode : Node {
  UTF8String title;
  bool separator = false, chooses = false, enabled = true;
  MenuItemState state = MenuItemState::kOff;
  // A counted reference, or null; dropped when the item is freed or given another submenu.
  MenuNode* submenu = nullptr;
};

struct MenuNode : Node {
  UTF8String title;
  bool autoenables = true;
  // Each entry stands for one reference, dropped by RemoveMenuItem or when the menu is freed.
  std::vector<ItemNode*> items;
};

// An item of a table or outline, in the order appended.
struct ListItem {
  // The caller's own pointer, used purely as an identity: it is compared and never dereferenced
  // here. It must be unique within its list.
  void* item;
  // The item this one sits under; null at the top level and for rows of a table.
  void* parent;
  UTF8String text;
  bool expanded = false;
};

// One record serves all kinds of control, and kind decides which fields count. NewControl fills it
// by position, so a new or moved field has to be matched there.
struct ControlNode {
  ControlKind kind;
  UTF8String text;
  std::vector<UTF8String> items;
  // Index into items for a pop-up; -1 when nothing is selected.
  int selected = -1;
  // Tables and outlines.
  std::vector<ListItem> listItems;
  // Holds items rather than row numbers, so the selection stays right when expanding something
  // above moves the rows.
  std::set<void*> selection;
  int clickedRow = -1, scrolledRow = -1;
  // Web views.
  std::vector<WebViewLoad> loads;
};

// Walks depth first, so children follow their parent directly whatever the order of appending: A
// (expanded), B, then A1 under A shows as A, A1, B. With A collapsed it shows A, B.
void AppendShown(const ControlNode& c, void* parent, std::vector<const ListItem*>& out) {
  for (const ListItem& each : c.listItems)
    if (each.parent == parent) {
      out.push_back(&each);
      if (each.expanded) AppendShown(c, each.item, out);
    }
}

// The items shown, top to bottom.
std::vector<const ListItem*> ShownItems(const ControlNode& c) {
  // The pointers lead into listItems, so the result must not outlive a change to that vector.
  std::vector<const ListItem*> out;
  AppendShown(c, nullptr, out);
  return out;
}

// Finds items hidden under a collapsed parent too. The pointer holds until the list is next
// appended to or cleared.
ListItem* FindItem(ControlNode& c, void* item) {
  for (ListItem& each : c.listItems)
    if (each.item == item) return &each;
  return nullptr;
}

// Drops the selected items no longer shown.
void DropHiddenSelection(ControlNode& c) {
  // Collected up front, since the selection is keyed by item and cannot tell by itself what is
  // visible.
  std::set<void*> shown;
  for (const ListItem* each : ShownItems(c)) shown.insert(each->item);
  for (auto it = c.selection.begin(); it != c.selection.end();)
    it = shown.count(*it) ? std::next(it) : c.selection.erase(it);
}

bool IsList(const ControlNode& c) { return c.kind == ControlKind::kTable || c.kind == ControlKind::kOutline; }

// Scripts are queues taken from the front, one entry per use; records are vectors filled as things
// are shown and emptied by the Take functions.
struct State {
  std::mutex lock;  // the script and the records; menus and controls are main-thread only
  std::set<Node*> nodes;
  std::set<ControlNode*> controls;

  std::deque<DialogStep> dialogSteps;
  // When set, a step that fits nothing cancels its dialog and drops the queued steps; otherwise a
  // note is printed and the script goes on.
  bool strictDialogSteps = false;
  // When set, a critical alert drops the steps still queued.
  bool errorsEndDialogSteps = false;
  unsigned refusedDialogSteps = 0;
  std::string refusedDialogStep;  // what the last one refused, and what it accepts
  // Keyed by control handle. ControlTextRefused looks here to learn which step wrote the text a
  // dialog could not read.
  std::map<void*, DialogStep> typedFields;  // the strict step that typed each field's text
  // While this is set MayConfirmDialog answers false. The next OK step takes it and turns it into
  // a refusal, and typing into the same field again clears it.
  std::optional<std::pair<void*, DialogStep>> unreadStep;  // a typed text its dialog could not use
  // The strict step that last typed each field, by its outlet and by its label.
  std::map<std::string, DialogStep> typedByName;
  std::vector<RefusedField> refusedFields;  // as the dialogs told them, oldest first
  // An empty path in here is an answer too: the panel counts as cancelled.
  std::deque<UTF8String> savePanelAnswers;
  std::deque<UTF8String> folderPanelAnswers;
  std::deque<std::vector<UTF8String>> openPanelAnswers;
  std::deque<UTF8String> contextMenuAnswers;
  // One entry per progress window: how many updates to let through before cancelling.
  std::deque<unsigned> progressCancels;

  std::vector<ShownDialog> dialogs;
  std::vector<ShownWindow> windows;
  std::vector<ShownSavePanel> savePanels;
  std::vector<ShownFolderPanel> folderPanels;
  std::vector<ShownOpenPanel> openPanels;
  std::vector<ShownContextMenu> contextMenus;
  std::vector<std::shared_ptr<ShownProgressWindow>> progress;  // each shared with its window
  std::vector<OpenedItem> opened;

  CoreUI::ModifierKeys keys;
  double scale = 1;
  CoreUI::ScreenSize screen;
};

CoreUI::ScreenSize DefaultScreen() {
  CoreUI::ScreenSize size;
  size.widthPoints = kHeadlessMainScreen.width;  // the screen geometry's primary screen
  size.heightPoints = kHeadlessMainScreen.height;
  return size;  // no physical size, as display servers often report
}

// The static is initialised once even if several threads arrive together.
State& S() {
  static State* state = [] {
    auto* s = new State;  // kept to the process's end, for menus released at exit
    s->screen = DefaultScreen();
    return s;
  }();
  return *state;
}

// The next scripted answer of a panel, if any.
bool TakeScriptedPath(std::deque<UTF8String>& answers, UTF8String& path) {
  // Returns true even when the answer is an empty path, which lets callers tell a scripted cancel
  // from having no script.
  std::lock_guard<std::mutex> guard(S().lock);
  if (answers.empty()) return false;
  path = answers.front();
  answers.pop_front();
  return true;
}

// Hands the records out once: the swap leaves the shared vector empty, so a second call returns
// nothing until more is shown.
template <class T>
std::vector<T> TakeAll(std::vector<T>& records) {
  std::lock_guard<std::mutex> guard(S().lock);
  std::vector<T> out;
  out.swap(records);
  return out;
}

void CheckThread() { VRM_ASSERT(IsMainThread()); }

// Turns a handle back into a node of type T. The address is looked up before anything is read
// through it, so a handle already freed is caught without touching its memory. Null is not in the
// set either and trips the assertion. A node of the wrong type also gives null, so callers check
// the result.
template <class T>
T* Live(void* handle) {
  Node* node = static_cast<Node*>(handle);
  if (!S().nodes.count(node)) {
    VRM_ASSERT(!"a live menu or menu item");
    return nullptr;
  }
  T* typed = dynamic_cast<T*>(node);
  VRM_ASSERT(typed != nullptr);
  return typed;
}

// The counterpart of Live for controls: the set is asked before the pointer is used. Null fails as
// well, so a handle that may be absent is tested by the caller.
ControlNode* LiveControl(void* handle) {
  auto* control = static_cast<ControlNode*>(handle);
  if (!S().controls.count(control)) {
    VRM_ASSERT(!"a live control");
    return nullptr;
  }
  return control;
}

// Null for a control that is not a table or outline, after the assertion.
ControlNode* LiveList(void* handle) {
  ControlNode* control = LiveControl(handle);
  VRM_ASSERT(!control || IsList(*control));
  return control && IsList(*control) ? control : nullptr;
}

void Retain(Node* node) { ++node->references; }

// Null is accepted, so an item without a submenu needs no test. Example: an item is created (1),
// appended (2) and released by its creator (1); freeing the menu brings it to 0 and frees it. The
// handle leaves the live set before the memory goes, and what the node held is released in turn.
void Release(Node* node) {
  if (!node || --node->references > 0) return;
  S().nodes.erase(node);
  if (auto* menu = dynamic_cast<MenuNode*>(node))
    for (ItemNode* item : menu->items) Release(item);
  if (auto* item = dynamic_cast<ItemNode*>(node)) Release(item->submenu);
  delete node;
}

// Registers the node so that Live accepts its address; Release takes it out again.
template <class T>
T* NewNode() {
  T* node = new T;
  S().nodes.insert(node);
  return node;
}

// What counts as text depends on the kind: the selected rows for a list, the latest load for a web
// view, the selected title for a pop-up, and the stored text otherwise. With rows A and C selected
// a list gives "A; C", in display order rather than the order of selecting.
UTF8String ControlText(const ControlNode& c) {
  if (IsList(c)) {  // the selected rows' texts
    std::string text;
    for (const ListItem* each : ShownItems(c))
      if (c.selection.count(each->item)) text += (text.empty() ? "" : "; ") + each->text.Units();
    return UTF8String(text);
  }
  if (c.kind == ControlKind::kWebView) return c.loads.empty() ? UTF8String() : c.loads.back().target;
  if (c.kind != ControlKind::kPopUp) return c.text;
  return c.selected >= 0 && c.selected < static_cast<int>(c.items.size()) ? c.items[c.selected] : UTF8String();
}

// The first of several equal titles wins. Without a match the selection stays as it was.
bool SelectByTitle(ControlNode& c, const UTF8String& title) {
  for (std::size_t i = 0; i < c.items.size(); ++i)
    if (c.items[i].Units() == title.Units()) {
      c.selected = static_cast<int>(i);
      return true;
    }
  return false;
}

// Restores the modal flag of the window below on destruction.
// The flag belongs to the main thread; elsewhere the scope does nothing.
using ModalScope = ModalWindowScope;

// False at the end of input, which callers treat as giving up. Line ends are stripped, so a bare
// Enter gives an empty line. More than 1023 bytes arrive in pieces over several calls.
bool ReadLine(std::string& line) {
  char buffer[1024];
  if (!std::fgets(buffer, sizeof buffer, stdin)) return false;
  line = buffer;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

// A row as the backend shows it.
ShownRow Describe(const CoreUI::DialogRow& row) {
  // Copies the values, so the record stays as it was when the dialog goes on changing.
  ShownRow shown;
  shown.label = row.label;
  shown.enabled = row.enabled;
  if (ControlNode* c = LiveControl(row.control)) {
    shown.kind = c->kind;
    shown.text = ControlText(*c);
    shown.items = c->items;
  }
  if (row.units)
    if (ControlNode* u = LiveControl(row.units)) {
      shown.unit = ControlText(*u);
      // For a row with units the choices worth recording are those of the units pop-up, so they
      // replace the control's own.
      shown.items = u->items;
    }
  return shown;
}

// Ctrl-C while a progress window is up sets this flag, which its next update reads.
// The signal may arrive on any thread, so the flag is a lock-free atomic.
std::atomic<bool> gInterrupted{false};
// A signal handler may touch an atomic only if it is lock-free; this makes the build fail where it
// is not.
static_assert(std::atomic<bool>::is_always_lock_free);

// Does no more than set the flag, because little else is allowed inside a signal handler. Printing
// and cancelling happen in the next Update.
void OnInterrupt(int) { gInterrupted = true; }

// Takes over SIGINT for its lifetime and puts the previous handler back, so Ctrl-C acts as before
// once the window is gone.
class InterruptScope {
 public:
  InterruptScope() {
    // Cleared before the handler is installed; clearing afterwards could lose a Ctrl-C that
    // arrives in between.
    gInterrupted = false;
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &fPrevious);
  }
  ~InterruptScope() {
    // The old handler returns first, so this one cannot set the flag again after it is cleared.
    sigaction(SIGINT, &fPrevious, nullptr);
    gInterrupted = false;
  }
  // A copy would restore the old handler a second time, at the wrong moment.
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  struct sigaction fPrevious {};
};

// Shows progress on standard error and records it. It ends up cancelled through a scripted count
// or through Ctrl-C, and either way reports it by returning false from Update.
class HeadlessProgressWindow : public CoreUI::ProgressWindow {
 public:
  // Rewriting one line in place makes sense only when standard error is a terminal; otherwise
  // separate lines are printed.
  HeadlessProgressWindow() : fInPlace(IsInteractive() && isatty(STDERR_FILENO) == 1) {
    std::lock_guard<std::mutex> guard(S().lock);
    // The state and the window share the record, so it fills up while the window is open and
    // outlives it.
    S().progress.push_back(fRecord);
    if (!S().progressCancels.empty()) {
      // Stays at -1 without a script; 0 cancels at the very first update.
      fCancelAfter = static_cast<long>(S().progressCancels.front());
      S().progressCancels.pop_front();
    }
  }

  ~HeadlessProgressWindow() override {
    // Ends the line that was being rewritten, so later output starts on a fresh one.
    if (fInPlace && fPrinted) std::fputc('\n', stderr);
  }

  // Called by the working code again and again. Once it has returned false it keeps doing so,
  // since nothing resets fCancelled.
  bool Update(const UTF8String& label, double fraction, const UTF8String& remaining) override {
    // Compared before counting this update: with 2, the first and second calls pass and the third
    // is cancelled.
    if (fCancelAfter >= 0 && fUpdates >= fCancelAfter) fCancelled = true;
    if (gInterrupted) fCancelled = true;
    ++fUpdates;
    // NaN means the amount is unknown and becomes -1; it is tested first because it has no int
    // value. Rounding down shows 0.999 as 99, so 100 appears only at the end.
    const int percent = std::isnan(fraction) ? -1 : static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
    const bool labelChanged = !fPrinted || label.Units() != fLabel.Units() || remaining.Units() != fRemaining.Units();
    // Repeated updates with the same text and percentage leave no step and print nothing, however
    // often the work reports.
    if (labelChanged || percent != fPercent) {
      Record(label, percent, remaining);
      Print(label, percent, remaining, labelChanged);
      fLabel = label;
      fRemaining = remaining;
      fPercent = percent;
    } else if (fCancelled) {
      // A cancel that comes with an unchanged update adds no step, yet the record still has to say
      // so.
      std::lock_guard<std::mutex> guard(S().lock);
      fRecord->cancelled = true;
    }
    return !fCancelled;
  }

 private:
  // Called for changed updates only, so steps lists the distinct states in order.
  void Record(const UTF8String& label, int percent, const UTF8String& remaining) {
    std::lock_guard<std::mutex> guard(S().lock);
    fRecord->steps.push_back({label, percent, remaining});
    fRecord->cancelled = fCancelled;
  }

  void Print(const UTF8String& label, int percent, const UTF8String& remaining, bool labelChanged) {
    // A label "Copying" at 42 gives "Copying: 42 %"; an unknown amount shows the label alone.
    std::string text = percent < 0 ? label.Units() : label.Units() + ": " + std::to_string(percent) + " %";
    if (!remaining.empty()) text += " (" + remaining.Units() + " left)";
    if (fInPlace) {
      // Returns to the start of the line and erases it, so a shorter text leaves nothing of a
      // longer one behind.
      std::fprintf(stderr, "\r\033[K%s", text.c_str());
    } else {
      // Off a terminal one line per ten percent is enough: after 31, a 39 is silent and 40 prints.
      // A new label or remaining time always prints.
      const int tens = percent < 0 ? -1 : percent / 10;
      if (!labelChanged && tens == fPrintedTens) return;
      std::fprintf(stderr, "%s\n", text.c_str());
      fPrintedTens = tens;
    }
    std::fflush(stderr);
    fPrinted = true;
  }

  // Members are torn down in reverse order, so the old interrupt handler is back before the modal
  // flag is restored.
  ModalScope fModal;
  InterruptScope fInterrupt;
  bool fInPlace;
  std::shared_ptr<ShownProgressWindow> fRecord = std::make_shared<ShownProgressWindow>();
  long fCancelAfter = -1;
  long fUpdates = 0;
  bool fCancelled = false;
  bool fPrinted = false;
  UTF8String fLabel, fRemaining;
  // Matches neither a percentage nor the -1 of an unknown amount, so the first update counts as a
  // change.
  int fPercent = -2;
  int fPrintedTens = -2;
};

// Takes a copy of the controls as they stand now. Called after loading, after each OK and at
// closing, it gives records that can be compared with each other.
std::vector<ShownControl> DescribeWindow(const CoreUI::DialogController& controller) {
  std::vector<ShownControl> out;
  for (const CoreUI::WindowControl& c : controller.Controls()) {
    // Some controls have no handle; views among them are described by the controller instead.
    ControlNode* node = c.handle ? LiveControl(c.handle) : nullptr;
    const UTF8String text = node                                         ? ControlText(*node)
                            : c.kind == CoreUI::WindowControlKind::kView ? controller.ViewState(c.outlet)
                                                                         : UTF8String();
    ShownControl shown{c.outlet, c.kind, c.label, text, c.state, c.enabled, c.hidden, c.frame, {}, {}, -1, {},
                       nullptr};
    if (node && IsList(*node)) {
      const auto items = ShownItems(*node);
      for (std::size_t row = 0; row < items.size(); ++row) {
        shown.rows.push_back(items[row]->text);
        // Row numbers count the shown rows, the same numbering a kSelectRows step uses.
        if (node->selection.count(items[row]->item)) shown.selectedRows.push_back(static_cast<int>(row));
      }
      shown.scrolledRow = node->scrolledRow;
    }
    if (node) shown.loads = node->loads;
    if (c.kind == CoreUI::WindowControlKind::kView) shown.picture = controller.ViewPicture(c.outlet);
    out.push_back(shown);
  }
  return out;
}

// Loads the window; its record as first shown.
bool IsEnabledList(const CoreUI::WindowControl& c) {
  return (c.kind == CoreUI::WindowControlKind::kTable || c.kind == CoreUI::WindowControlKind::kOutline) && c.enabled &&
         !c.hidden;
}

// "0,1,3": every piece a row the list shows; false otherwise.
bool SelectRowsByIndex(CoreUI::DialogController& controller, const UTF8String& list, const UTF8String& text) {
  // A disabled or hidden list is not found, so a script cannot do what a user could not.
  const CoreUI::WindowControl* c = controller.Find(list, &IsEnabledList);
  if (!c) return false;
  std::vector<UTF8String> pieces;
  Parsing::Split(text, pieces, UTF8String(","));
  const int count = CoreUI::GetBackend().ListRowCount(c->handle);
  // Rows are gathered first and selected together, so one bad piece leaves the selection
  // untouched. In a list of three rows "0,1,3" fails, because the last row is 2.
  std::vector<int> rows;
  for (const UTF8String& piece : pieces) {
    unsigned row = 0;
    if (!Parsing::Unsigned(piece, row) || row >= static_cast<unsigned>(count)) return false;
    rows.push_back(static_cast<int>(row));
  }
  controller.SelectRows(c->handle, rows, false);
  return true;
}

bool IsEnabledPopUp(const CoreUI::WindowControl& c) {
  return c.kind == CoreUI::WindowControlKind::kPopUp && c.enabled && !c.hidden;
}

// What a step that fit no control could have been: the items of its pop-up, or the
// rows its list has; empty when the dialog shows no such control.
std::string AcceptedValues(const CoreUI::DialogController& controller, const DialogStep& step) {
  // An empty result tells RunModalWindow that the control itself was not found or has nothing to
  // offer; a filled one that the control is there but the value is wrong.
  if (step.kind == DialogStep::kChoose) {
    const CoreUI::WindowControl* c = controller.Find(step.label, &IsEnabledPopUp);
    const ControlNode* node = c ? LiveControl(c->handle) : nullptr;
    if (!node || node->items.empty()) return std::string();
    std::string items;
    for (const UTF8String& item : node->items) items += (items.empty() ? "" : ", ") + item.Units();
    // Reads like: "Blue" is none of Red, Green.
    return "\"" + step.value.Units() + "\" is none of " + items;
  }
  if (step.kind == DialogStep::kSelectRows) {
    const CoreUI::WindowControl* c = controller.Find(step.label, &IsEnabledList);
    if (!c) return std::string();
    const int count = CoreUI::GetBackend().ListRowCount(c->handle);
    std::vector<UTF8String> pieces;
    Parsing::Split(step.value, pieces, UTF8String(","));
    // Names the first piece that is wrong: "1,9" in a list of four says that row 9 does not exist
    // (0–3).
    for (const UTF8String& piece : pieces) {
      unsigned row = 0;
      if (Parsing::Unsigned(piece, row) && row < static_cast<unsigned>(count)) continue;
      return "row " + piece.Units() + " does not exist " +
             (count > 0 ? "(0\u2013" + std::to_string(count - 1) + ")" : std::string("(the list is empty)"));
    }
  }
  return std::string();
}

bool IsTextField(const CoreUI::WindowControl& c) { return c.kind == CoreUI::WindowControlKind::kTextField; }

// A strict step refused: the steps still queued dropped, the reason kept (after the
// step's option, and its value as given where that is not the step's, unless the reason
// already begins with the option), and Cancel pressed.
void RefuseStep(CoreUI::DialogController& controller, const DialogStep& step, const std::string& reason) {
  {
    // The lock covers this block only. Press runs the dialog's own code, which may call backend
    // methods that take the same lock.
    std::lock_guard<std::mutex> guard(S().lock);
    S().dialogSteps.clear();
    ++S().refusedDialogSteps;
    std::string option = step.option.Units();
    if (!option.empty() && !step.given.empty()) option += " " + QuotedIfBlank(step.given.Units());
    // rfind from position 0 can match at the start only, which makes it a test for a prefix. An
    // option of "size" given "a b" yields: size "a b": reason.
    S().refusedDialogStep = option.empty() || reason.rfind(option + " ", 0) == 0 ? reason : option + ": " + reason;
  }
  controller.Press(UTF8String("cancelButton"));
}

// Describes the window straight after loading, before a step or prompt can change it.
ShownWindow LoadAndDescribe(CoreUI::DialogController& controller) {
  controller.LoadWindow();
  ShownWindow shown;
  shown.nibName = controller.NibName();
  shown.title = controller.Title();
  shown.frame = controller.WindowFrame();
  shown.controls = DescribeWindow(controller);
  return shown;
}

// At a terminal: one prompt per enabled text field or pop-up in outlet order, then OK
// or Cancel, until the dialog closes.
void AskAtTerminal(CoreUI::DialogController& controller, const std::function<void()>& okay) {
  // Returning while the dialog still runs means Cancel, which RunModalWindow then presses. If the
  // dialog refuses OK it keeps running, and the questions start again with the current values.
  while (controller.Running()) {
    std::fprintf(stderr, "\n%s\n", controller.Title().c_str());
    std::vector<void*> editable;  // handles: the controls may move as the dialog reacts
    for (const CoreUI::WindowControl& c : controller.Controls())
      if ((c.kind == CoreUI::WindowControlKind::kTextField || c.kind == CoreUI::WindowControlKind::kPopUp) &&
          c.enabled && !c.hidden && c.handle)
        editable.push_back(c.handle);
    for (void* handle : editable) {
      const CoreUI::WindowControl* c = nullptr;
      // Looked up again for each prompt, because the previous answer may have changed the
      // controls; one that has gone is skipped.
      for (const CoreUI::WindowControl& each : controller.Controls())
        if (each.handle == handle) c = &each;
      ControlNode* node = c ? LiveControl(handle) : nullptr;
      if (!node) continue;
      const UTF8String& name = c->label.Units().empty() ? c->outlet : c->label;
      const bool popUp = c->kind == CoreUI::WindowControlKind::kPopUp;
      // Choices are numbered from 1 for the reader, so the default shows as selected + 1, and as 0
      // when nothing is selected.
      if (popUp)
        for (std::size_t i = 0; i < node->items.size(); ++i)
          std::fprintf(stderr, "  %zu) %s\n", i + 1, node->items[i].c_str());
      if (popUp)
        std::fprintf(stderr, "%s [%d]: ", name.c_str(), node->selected + 1);
      else
        std::fprintf(stderr, "%s [%s]: ", name.c_str(), node->text.c_str());
      std::string line;
      if (!ReadLine(line)) return;
      // A bare Enter keeps the current value.
      if (line.empty()) continue;
      // Copied because Type and Choose may rearrange the controls that c points into.
      const UTF8String outlet = c->outlet;
      if (!popUp) {
        controller.Type(outlet, UTF8String(line));
        continue;
      }
      // atoi gives 0 for text that is no number, which falls outside the range and leaves the
      // choice as it was.
      const int index = std::atoi(line.c_str());
      if (index >= 1 && index <= static_cast<int>(node->items.size()))
        controller.Choose(outlet, node->items[index - 1]);
    }
    std::fprintf(stderr, "OK or Cancel? [OK]: ");
    std::string line;
    if (!ReadLine(line)) return;
    if (!line.empty() && (line[0] == 'c' || line[0] == 'C')) return;
    // RunModalWindow supplies this, so a press made here is counted and recorded like a scripted
    // one.
    okay();
  }
}

// Methods on menus, controls and lists run on the main thread, resolve their handles through Live,
// LiveControl or LiveList, and do nothing or return a neutral value when that fails. The lock is
// taken only around scripts, records and settings.
class HeadlessBackend : public CoreUI::Backend {
 public:
  // The qualifier reaches the free function; without it the method would call itself.
  bool IsMainThread() const override { return Platform::IsMainThread(); }
  void PostToMainThread(std::function<void()> call) override { Platform::PostToMainThread(std::move(call)); }

  // The caller owns the one reference of the new menu and gives it up through Release.
  void* NewMenu(const UTF8String& title) override {
    CheckThread();
    MenuNode* menu = NewNode<MenuNode>();
    menu->title = title;
    return menu;
  }
  void SetMenuTitle(void* menu, const UTF8String& title) override {
    CheckThread();
    if (MenuNode* m = Live<MenuNode>(menu)) m->title = title;
  }
  void SetMenuAutoenablesItems(void* menu, bool autoenables) override {
    CheckThread();
    if (MenuNode* m = Live<MenuNode>(menu)) m->autoenables = autoenables;
  }
  int MenuItemCount(void* menu) override {
    CheckThread();
    MenuNode* m = Live<MenuNode>(menu);
    return m ? static_cast<int>(m->items.size()) : 0;
  }
  void RemoveMenuItem(void* menu, int index) override {
    CheckThread();
    MenuNode* m = Live<MenuNode>(menu);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return;
    ItemNode* item = m->items[index];
    m->items.erase(m->items.begin() + index);
    // Drops the menu's reference; the item lives on if someone else holds it. Qualified because
    // the plain name means the member function here.
    Platform::Release(item);
  }
  void* NewMenuItem(const UTF8String& title, bool chooses) override {
    CheckThread();
    ItemNode* item = NewNode<ItemNode>();
    item->title = title;
    item->chooses = chooses;
    return item;
  }
  void AppendMenuItem(void* menu, void* item) override {
    CheckThread();
    MenuNode* m = Live<MenuNode>(menu);
    ItemNode* i = Live<ItemNode>(item);
    // Both handles are resolved before anything changes, so a bad one leaves the menu as it was.
    if (!m || !i) return;
    // The menu's own reference; the caller keeps the one it had.
    Retain(i);
    m->items.push_back(i);
  }
  void AppendMenuSeparator(void* menu) override {
    CheckThread();
    MenuNode* m = Live<MenuNode>(menu);
    if (!m) return;
    // The caller never sees this node, so the reference from its creation passes to the menu and
    // no Retain is needed.
    ItemNode* separator = NewNode<ItemNode>();
    separator->separator = true;
    m->items.push_back(separator);
  }
  void SetMenuItemSubmenu(void* item, void* submenu) override {
    CheckThread();
    ItemNode* i = Live<ItemNode>(item);
    // A null submenu is allowed and detaches the present one.
    MenuNode* m = submenu ? Live<MenuNode>(submenu) : nullptr;
    if (!i) return;
    // The new menu is retained before the old one is released. In the other order, setting the
    // same submenu again could free it in between.
    if (m) Retain(m);
    Platform::Release(i->submenu);
    i->submenu = m;
  }
  void SetMenuItemEnabled(void* item, bool enabled) override {
    CheckThread();
    if (ItemNode* i = Live<ItemNode>(item)) i->enabled = enabled;
  }
  void SetMenuItemState(void* item, MenuItemState state) override {
    CheckThread();
    if (ItemNode* i = Live<ItemNode>(item)) i->state = state;
  }
  // Serves menus and items alike, as T is the common base. Once a node is freed, another release
  // is stopped by Live instead of freeing it twice.
  void Release(void* menuOrItem) override {
    CheckThread();
    if (Node* node = Live<Node>(menuOrItem)) Platform::Release(node);
  }

  void* NewControl(ControlKind kind) override {
    CheckThread();
    // By position: kind, text, items, selected, listItems, selection, clickedRow, scrolledRow,
    // loads.
    auto* control = new ControlNode{kind, UTF8String(), {}, -1, {}, {}, -1, -1, {}};
    S().controls.insert(control);
    return control;
  }
  // Controls are not counted: the first release frees them, and the handle is invalid from then
  // on.
  void ReleaseControl(void* control) override {
    CheckThread();
    if (ControlNode* c = LiveControl(control)) {
      S().controls.erase(c);
      delete c;
    }
  }
  // For a pop-up the text names the item to select; a title it does not have changes nothing.
  void SetControlText(void* control, const UTF8String& text) override {
    CheckThread();
    ControlNode* c = LiveControl(control);
    if (!c) return;
    if (c->kind == ControlKind::kPopUp)
      SelectByTitle(*c, text);
    else
      c->text = text;
  }
  UTF8String GetControlText(void* control) override {
    CheckThread();
    ControlNode* c = LiveControl(control);
    return c ? ControlText(*c) : UTF8String();
  }
  // Only the text as the step typed it counts: the dialog may have rewritten it since.
  void ControlTextRefused(void* control) override {
    // Read before locking, as the text belongs to the main thread and needs no lock.
    const UTF8String text = GetControlText(control);
    std::lock_guard<std::mutex> guard(S().lock);
    const auto typed = S().typedFields.find(control);
    // Example: a step typed "abc" and the field still reads "abc", so that step is noted. Had the
    // dialog put "0" there, the step would not be to blame. The first note is kept when several
    // fields are refused.
    if (S().strictDialogSteps && typed != S().typedFields.end() && typed->second.value.Units() == text.Units() &&
        !S().unreadStep)
      S().unreadStep.emplace(control, typed->second);
  }
  // Holds the confirmation back while a typed text is still unread; the OK step in RunModalWindow
  // then reports it.
  bool MayConfirmDialog() override {
    std::lock_guard<std::mutex> guard(S().lock);
    return !S().unreadStep;
  }
  void FieldRefused(const UTF8String& field) override {
    std::lock_guard<std::mutex> guard(S().lock);
    // Works for an outlet or a label, since RunModalWindow files each typed step under both. A
    // field no strict step typed is recorded without a step.
    const auto typed = S().typedByName.find(field.Units());
    S().refusedFields.push_back({field, typed == S().typedByName.end() ? std::nullopt
                                                                      : std::optional<DialogStep>(typed->second)});
  }
  int PopUpItemCount(void* popUp) override {
    CheckThread();
    ControlNode* c = LiveControl(popUp);
    return c ? static_cast<int>(c->items.size()) : 0;
  }
  int PopUpSelectedIndex(void* popUp) override {
    CheckThread();
    ControlNode* c = LiveControl(popUp);
    return c ? c->selected : -1;
  }
  void PopUpSelect(void* popUp, int index) override {
    CheckThread();
    ControlNode* c = LiveControl(popUp);
    if (!c) return;
    // Outside the items nothing stays selected.
    c->selected = index >= 0 && index < static_cast<int>(c->items.size()) ? index : -1;
  }
  void PopUpAppend(void* popUp, const UTF8String& title) override {
    CheckThread();
    ControlNode* c = LiveControl(popUp);
    if (!c) return;
    c->items.push_back(title);
    if (c->selected < 0) c->selected = 0;  // the first item is selected as it arrives
  }

  // Forgets the selection and the remembered rows too, as they would refer to items that are gone.
  void ListClear(void* list) override {
    CheckThread();
    if (ControlNode* c = LiveList(list)) {
      c->listItems.clear();
      c->selection.clear();
      c->clickedRow = c->scrolledRow = -1;
    }
  }
  // A parent has to be appended before its children, and an item may appear once. A null item is
  // ignored, because null stands for the top level.
  void ListAppend(void* list, void* parent, void* item, const UTF8String& text) override {
    CheckThread();
    ControlNode* c = LiveList(list);
    if (!c || !item) return;
    VRM_ASSERT(!parent || (c->kind == ControlKind::kOutline && FindItem(*c, parent)));
    VRM_ASSERT(!FindItem(*c, item));
    // A table has no levels, so its parent is dropped. Otherwise the row would never be reached
    // from the top.
    c->listItems.push_back({item, c->kind == ControlKind::kOutline ? parent : nullptr, text});
  }
  int ListRowCount(void* list) override {
    CheckThread();
    ControlNode* c = LiveList(list);
    return c ? static_cast<int>(ShownItems(*c).size()) : 0;
  }
  void* ListItemAtRow(void* list, int row) override {
    CheckThread();
    ControlNode* c = LiveList(list);
    if (!c || row < 0) return nullptr;
    const auto shown = ShownItems(*c);
    // Goes by the rows on show, so the same number can mean another item after something is
    // expanded or collapsed.
    return row < static_cast<int>(shown.size()) ? shown[row]->item : nullptr;
  }
  // An item hidden under a collapsed parent has no row and gives -1, like one that is not in the
  // list.
  int ListRowForItem(void* list, void* item) override {
    CheckThread();
    ControlNode* c = LiveList(list);
    if (!c) return -1;
    const auto shown = ShownItems(*c);
    for (std::size_t row = 0; row < shown.size(); ++row)
      if (shown[row]->item == item) return static_cast<int>(row);
    return -1;
  }
  UTF8String ListItemText(void* list, void* item) override {
    CheckThread();
    ControlNode* c = LiveList(list);
    const ListItem* found = c ? FindItem(*c, item) : nullptr;
    return found ? found->text : UTF8String();
  }
  bool ListItemExpanded(void* list, void* item) override {
    CheckThread();
    ControlNode* c = LiveList(list);
    const ListItem* found = c ? FindItem(*c, item) : nullptr;
    return found && found->expanded;
  }
  void SetListItemExpanded(void* list, void* item, bool expanded) override {
    CheckThread();
    ControlNode* c = LiveList(list);
    ListItem* found = c ? FindItem(*c, item) : nullptr;
    if (!found) return;
    // The children keep their own flags, so opening the parent again shows them as they were.
    found->expanded = expanded;
    DropHiddenSelection(*c);
  }
  std::vector<int> ListSelectedRows(void* list) override {
    CheckThread();
    std::vector<int> rows;
    ControlNode* c = LiveList(list);
    if (!c) return rows;
    const auto shown = ShownItems(*c);
    for (std::size_t row = 0; row < shown.size(); ++row)
      if (c->selection.count(shown[row]->item)) rows.push_back(static_cast<int>(row));
    return rows;
  }
  // Without extend the old selection goes first, so an empty rows clears it. Rows outside the list
  // are skipped and the others still count.
  void ListSelectRows(void* list, const std::vector<int>& rows, bool extend) override {
    CheckThread();
    ControlNode* c = LiveList(list);
    if (!c) return;
    if (!extend) c->selection.clear();
    const auto shown = ShownItems(*c);
    for (int row : rows)
      if (row >= 0 && row < static_cast<int>(shown.size())) c->selection.insert(shown[row]->item);
  }
  int ListClickedRow(void* list) override {
    CheckThread();
    ControlNode* c = LiveList(list);
    return c ? c->clickedRow : -1;
  }
  // Stored as given, without a range check; ListItemAtRow gives null for a row that does not
  // exist.
  void SetListClickedRow(void* list, int row) override {
    CheckThread();
    if (ControlNode* c = LiveList(list)) c->clickedRow = row;
  }
  // Nothing scrolls here; the row is kept for DescribeWindow to report.
  void ListScrollRowToVisible(void* list, int row) override {
    CheckThread();
    if (ControlNode* c = LiveList(list)) c->scrolledRow = row;
  }

  // Loads nothing: the request is added to the control's list, and the latest one becomes its
  // text. Controls of another kind are left alone.
  void WebViewLoadFile(void* view, const UTF8String& path, const UTF8String& readAccessFolder) override {
    CheckThread();
    ControlNode* c = LiveControl(view);
    if (c && c->kind == ControlKind::kWebView) c->loads.push_back({path, readAccessFolder});
  }
  void WebViewLoadURL(void* view, const UTF8String& url) override {
    CheckThread();
    ControlNode* c = LiveControl(view);
    if (c && c->kind == ControlKind::kWebView) c->loads.push_back({url, UTF8String()});
  }

  int RunAlert(CoreUI::AlertStyle style, const UTF8String& message, const UTF8String& information,
               const std::vector<UTF8String>& buttons) override {
    Alert alert;
    alert.title = style == CoreUI::AlertStyle::kCritical ? "Error"
                  : style == CoreUI::AlertStyle::kWarning ? "Warning"
                                                          : "Alert";
    alert.message = message;
    alert.information = information;
    // An alert without buttons would have nothing to answer with, so it gets an OK.
    alert.buttons = buttons.empty() ? std::vector<UTF8String>{"OK"} : buttons;
    alert.critical = style == CoreUI::AlertStyle::kCritical;
    alert.warning = style == CoreUI::AlertStyle::kWarning;
    alert.defaultButton = 0;
    if (alert.critical) {
      // Dropped before the alert runs, so that a window opened later does not receive steps meant
      // for the time before the error. The lock ends with this block.
      std::lock_guard<std::mutex> guard(S().lock);
      if (S().errorsEndDialogSteps) S().dialogSteps.clear();
    }
    ModalScope modal;
    return Platform::RunAlert(alert);
  }

  // Wraps the description in a controller that lives for this call and runs it like other windows;
  // RunModalWindow recognises it and adds a record by rows.
  bool RunDialog(std::shared_ptr<DynamicUI::Dialog> dialog) override {
    DynamicUI::DynamicUIDialogController controller(std::move(dialog));
    return RunModalWindow(controller) != 0;
  }

  // A scripted answer comes first, then the terminal; with neither the path stays empty, which
  // means cancelled. The caller's path is written on success only.
  bool RunSavePanel(const CoreUI::SavePanelRequest& request, UTF8String& path) override {
    CheckThread();
    ShownSavePanel shown{request, UTF8String()};
    const bool scripted = TakeScriptedPath(S().savePanelAnswers, shown.path);
    ModalScope modal;
    if (!scripted && IsInteractive()) {
      // Folder "/a" and name "b.txt" suggest "/a/b.txt"; when either is empty the name alone is
      // suggested.
      const std::string suggested = request.folder.empty() || request.suggestedName.empty()
                                        ? request.suggestedName.Units()
                                        : request.folder.Units() + "/" + request.suggestedName.Units();
      std::fprintf(stderr, "\n%s%s%s\nSave as [%s]: ", request.title.c_str(), request.message.empty() ? "" : "\n",
                   request.message.c_str(), suggested.c_str());
      std::string line;
      // A bare Enter accepts the suggestion, while the end of input leaves the path empty and so
      // cancels.
      if (ReadLine(line)) shown.path = line.empty() ? suggested : line;
    }
    {
      std::lock_guard<std::mutex> guard(S().lock);
      // Recorded before the test for an empty path, so cancelled panels show up as well.
      S().savePanels.push_back(shown);
    }
    if (shown.path.empty()) return false;
    path = shown.path;
    return true;
  }

  // Works like RunSavePanel except that there is no suggestion, so a bare Enter cancels.
  bool RunFolderPanel(const CoreUI::FolderPanelRequest& request, UTF8String& path) override {
    CheckThread();
    ShownFolderPanel shown{request, UTF8String()};
    const bool scripted = TakeScriptedPath(S().folderPanelAnswers, shown.path);
    ModalScope modal;
    if (!scripted && IsInteractive()) {
      std::fprintf(stderr, "\n%s%s%s\n%s folder: ", request.title.c_str(), request.message.empty() ? "" : "\n",
                   request.message.c_str(), request.prompt.c_str());
      std::string line;
      if (ReadLine(line)) shown.path = line;
    }
    {
      std::lock_guard<std::mutex> guard(S().lock);
      S().folderPanels.push_back(shown);
    }
    if (shown.path.empty()) return false;
    path = shown.path;
    return true;
  }

  bool RunOpenPanel(const CoreUI::OpenPanelRequest& request, std::vector<UTF8String>& paths) override {
    CheckThread();
    ShownOpenPanel shown{request, {}};
    // Kept apart from the paths, because a scripted empty list means cancelled and must not lead
    // to a question at the terminal.
    bool scripted = false;
    {
      std::lock_guard<std::mutex> guard(S().lock);
      if (!S().openPanelAnswers.empty()) {
        scripted = true;
        shown.paths = S().openPanelAnswers.front();
        S().openPanelAnswers.pop_front();
      }
    }
    ModalScope modal;
    if (!scripted && IsInteractive()) {
      std::fprintf(stderr, "\n%s%s%s\n%s (\"; \" between files): ", request.title.c_str(),
                   request.message.empty() ? "" : "\n", request.message.c_str(),
                   request.folder.empty() ? "Files" : ("Files in " + request.folder.Units()).c_str());
      std::string line;
      if (ReadLine(line)) Parsing::Split(UTF8String(line), shown.paths, UTF8String(";"));
    }
    // Where a single file is allowed, the first one counts, also for the record.
    if (!request.allowsMultipleSelection && shown.paths.size() > 1) shown.paths.resize(1);
    {
      std::lock_guard<std::mutex> guard(S().lock);
      S().openPanels.push_back(shown);
    }
    if (shown.paths.empty()) return false;
    paths = shown.paths;
    return true;
  }

  // Never waits for a user: without a queued title nothing is chosen. The result is a borrowed
  // handle of an item in the menu, with no reference added.
  void* PopUpContextMenu(void* menu) override {
    CheckThread();
    MenuNode* m = Live<MenuNode>(menu);
    if (!m) return nullptr;
    ShownContextMenu shown{m->title, {}, UTF8String()};
    // Disabled items are listed although they cannot be chosen below; separators are left out.
    for (ItemNode* item : m->items)
      if (!item->separator) shown.items.push_back(item->title);
    UTF8String answer;
    // The result may be ignored: without a script the answer stays empty, and an empty answer
    // matches nothing.
    TakeScriptedPath(S().contextMenuAnswers, answer);
    void* chosen = nullptr;
    // The first enabled item of that title wins when there are several.
    for (ItemNode* item : m->items)
      if (!chosen && !item->separator && item->enabled && !answer.empty() && item->title.Units() == answer.Units()) {
        chosen = item;
        shown.chosen = item->title;
      }
    std::lock_guard<std::mutex> guard(S().lock);
    S().contextMenus.push_back(shown);
    return chosen;
  }

  // Runs a window from loading to its response. Steps come from the script if there is one,
  // otherwise from the terminal, otherwise a single OK is tried. Whatever remains open afterwards
  // is cancelled, and the window is recorded on the way out. A window opened from within another
  // finishes earlier and is therefore recorded first.
  int RunModalWindow(CoreUI::DialogController& controller) override {
    CheckThread();
    ModalScope modal;
    ShownWindow shown = LoadAndDescribe(controller);
    // A described dialog is also recorded by its rows.
    auto* described = dynamic_cast<DynamicUI::DynamicUIDialogController*>(&controller);
    // Filled before the steps run, so it holds the values the dialog opened with.
    ShownDialog rows;
    if (described) {
      rows.title = described->Title();
      for (const CoreUI::DialogRow& row : described->Description().rows) rows.rows.push_back(Describe(row));
    }
    bool scripted;
    {
      std::lock_guard<std::mutex> guard(S().lock);
      // Decided once: a dialog that began with steps is cancelled when they run out and does not
      // turn to the terminal.
      scripted = !S().dialogSteps.empty();
    }
    // The one way OK is pressed. The picture taken after each press shows whether the dialog
    // accepted it or what it left standing.
    auto okay = [&] {
      ++shown.okPresses;
      controller.Press(UTF8String("okButton"));
      shown.afterOkPresses.push_back(DescribeWindow(controller));
    };
    if (scripted) {
      // Stops as soon as the dialog closes; steps not yet used stay queued for the next window.
      while (controller.Running()) {
        DialogStep step;
        {
          // Held just long enough to take one step. Carrying it out may open another window, which
          // takes its own steps from the same queue.
          std::lock_guard<std::mutex> guard(S().lock);
          if (S().dialogSteps.empty()) break;  // the script ran out: Cancel
          step = S().dialogSteps.front();
          S().dialogSteps.pop_front();
        }
        if (step.kind == DialogStep::kType)
          if (const CoreUI::WindowControl* field = controller.Find(step.label, &IsTextField)) {
            std::lock_guard<std::mutex> guard(S().lock);
            if (S().strictDialogSteps) {
              // Noted before Type runs below, since the dialog may refuse the text during that
              // very call and ControlTextRefused has to find the step.
              S().typedFields[field->handle] = step;
              S().typedByName[field->outlet.Units()] = S().typedByName[field->label.Units()] = step;
            }
            if (S().unreadStep && S().unreadStep->first == field->handle) S().unreadStep.reset();  // typed again
          }
        // Stays true for OK and Cancel, which are therefore never reported as fitting no control.
        bool done = true;
        switch (step.kind) {
          case DialogStep::kType: done = controller.Type(step.label, step.value); break;
          case DialogStep::kChoose: done = controller.Choose(step.label, step.value); break;
          case DialogStep::kPress: done = controller.Press(step.label); break;
          case DialogStep::kGesture: done = controller.Gesture(step.label, step.value); break;
          case DialogStep::kOkay: okay(); break;
          case DialogStep::kCancel: controller.Press(UTF8String("cancelButton")); break;
          // Any value other than "on" clears the box.
          case DialogStep::kCheck: done = controller.Check(step.label, step.value.Units() == "on"); break;
          case DialogStep::kClick: done = controller.Click(step.label, step.value, 1); break;
          case DialogStep::kDoubleClick: done = controller.Click(step.label, step.value, 2); break;
          case DialogStep::kExpand: done = controller.Expand(step.label, step.value, true); break;
          case DialogStep::kCollapse: done = controller.Expand(step.label, step.value, false); break;
          case DialogStep::kSelectRows: done = SelectRowsByIndex(controller, step.label, step.value); break;
        }
        // At OK: whether the dialog refused by itself or its confirmation was held back.
        std::optional<std::pair<void*, DialogStep>> unread;
        if (step.kind == DialogStep::kOkay) {
          std::lock_guard<std::mutex> guard(S().lock);
          // Takes the note and clears it in one move, so one unread text leads to one refusal.
          unread = std::exchange(S().unreadStep, std::nullopt);
        }
        if (unread) {
          // The blame goes to the step that typed the text, not to the OK step that brought it to
          // light.
          const DialogStep& typed = unread->second;
          RefuseStep(controller, typed,
                     "\"" + typed.value.Units() + "\" is no value the field \"" + typed.label.Units() +
                         "\" of the dialog \"" + controller.Title().Units() + "\" can use");
          continue;
        }
        if (done) continue;
        // Worked out after the failure, from the controls as they are now.
        const std::string accepted = AcceptedValues(controller, step);
        // A strict refusal picks its reason in order: an unmet need when no accepted values are
        // known, then the accepted values, then a missing button, and last the general wording.
        bool strict;
        {
          std::lock_guard<std::mutex> guard(S().lock);
          strict = S().strictDialogSteps;
        }
        // A strict caller reports the refusal itself, once.
        if (!strict)
          std::fprintf(stderr, "(scripted step \"%s\" = \"%s\" fits no enabled control of the dialog \"%s\"%s%s)\n",
                       step.label.c_str(), step.value.c_str(), controller.Title().c_str(),
                       accepted.empty() ? "" : ": ", accepted.c_str());
        else if (!step.needs.empty() && accepted.empty())
          RefuseStep(controller, step, step.option.Units() + " needs " + step.needs.Units());
        else if (!accepted.empty())
          RefuseStep(controller, step, accepted);
        else if (step.kind == DialogStep::kPress)
          RefuseStep(controller, step,
                     "the dialog \"" + controller.Title().Units() + "\" has no enabled button \"" + step.label.Units() +
                         "\"");
        else
          RefuseStep(controller, step,
                     "\"" + step.value.Units() + "\" fits no enabled control \"" + step.label.Units() +
                         "\" of the dialog \"" + controller.Title().Units() + "\"");
      }
    } else if (IsInteractive()) {
      AskAtTerminal(controller, okay);
    } else {
      okay();  // refused: its message is on standard error, and Cancel follows
    }
    // Reached with the dialog open when the script ran out, the terminal gave up or OK was
    // refused.
    if (controller.Running()) controller.Press(UTF8String("cancelButton"));
    controller.StopModal(0);  // a Cancel that did not end the loop still ends it
    shown.closing = DescribeWindow(controller);
    shown.response = controller.Response();
    // Locked last, since describing the window and asking for its response run controller code.
    std::lock_guard<std::mutex> guard(S().lock);
    if (described) {
      rows.okPresses = shown.okPresses;
      // Any response other than 0 counts as confirmed.
      rows.confirmed = shown.response != 0;
      S().dialogs.push_back(rows);
    }
    S().windows.push_back(shown);
    return shown.response;
  }

  std::unique_ptr<CoreUI::ProgressWindow> OpenProgressWindow() override {
    CheckThread();
    return std::make_unique<HeadlessProgressWindow>();
  }

  // Shown, printed and cancelled as a progress window whose updates are the session's
  // changes of progress, and recorded as a window; the run loop runs in slices
  // meanwhile, default-mode timers included, while the modal flag stays set. Unscripted
  // it presses OK once that is enabled, and Cancel once the work has ended without it.
  int RunModalSession(CoreUI::SessionController& controller) override {
    CheckThread();
    HeadlessProgressWindow progress;  // first: its own modal scope must not end the session's
    ModalSessionScope session;
    ShownWindow shown = LoadAndDescribe(controller);
    // Looks the button up afresh each time, as the session may enable or hide it while it works.
    const auto enabled = [&controller](const char* button) {
      const CoreUI::WindowControl* control = controller.Find(UTF8String(button));
      return control && control->enabled && !control->hidden;
    };
    UTF8String shownLabel;
    double shownFraction = -1;
    bool first = true;
    while (controller.Running()) {
      UTF8String label;
      // NaN to begin with, so a controller that sets no fraction reports an unknown amount.
      double fraction = std::nan("");
      controller.GetProgress(label, fraction);
      // NaN is not equal to itself, so two unknown fractions need their own test. Without it every
      // turn would count as a change and use up the scripted number of updates.
      const bool changed = first || label.Units() != shownLabel.Units() ||
                           !(fraction == shownFraction || (std::isnan(fraction) && std::isnan(shownFraction)));
      if (changed) {
        first = false;
        shownLabel = label;
        shownFraction = fraction;
        // With the Cancel button disabled the request has no effect yet. Update keeps returning
        // false, so it is tried again at the next change of progress.
        if (!progress.Update(label, fraction, UTF8String()) && enabled("cancelButton")) {
          controller.Press(UTF8String("cancelButton"));
          break;
        }
      }
      if (enabled("okButton")) {
        ++shown.okPresses;
        controller.Press(UTF8String("okButton"));
        shown.afterOkPresses.push_back(DescribeWindow(controller));
      } else if (controller.WorkEnded()) {
        controller.Press(UTF8String("cancelButton"));
        controller.StopModal(0);  // neither button enabled: nothing could end it
      } else {
        // Five milliseconds of the main loop let timers and the session's work move on before the
        // next look; without it this loop would spin and hold them up.
        RunMainLoopFor(0.005);
      }
    }
    shown.closing = DescribeWindow(controller);
    shown.response = controller.Response();
    // Taken after the loop: the progress updates inside it lock the same mutex.
    std::lock_guard<std::mutex> guard(S().lock);
    S().windows.push_back(shown);
    return shown.response;
  }

  int AddTimer(double intervalSeconds, bool repeats, bool runsInModalLoops, std::function<void()> fire) override {
    // The last two arguments are in a different order here than in this method, so they must not
    // be passed straight through.
    return Platform::AddTimer(intervalSeconds, repeats, std::move(fire), runsInModalLoops);
  }
  void RemoveTimer(int timer) override { Platform::RemoveTimer(timer); }

  CoreUI::ModifierKeys CurrentModifierKeys() override {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().keys;
  }
  double MainScreenScale() override {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().scale;
  }
  CoreUI::ScreenSize MainScreenSize() override {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().screen;
  }
  void OpenURL(const UTF8String& url) override {
    // Remembered first, so the record exists whatever the opening does.
    Remember(OpenedItem::kURL, url);
    Platform::OpenURL(url);
  }
  void OpenTextFile(const UTF8String& path) override {
    Remember(OpenedItem::kTextFile, path);
    Platform::OpenTextFile(path);
  }

 private:
  static void Remember(OpenedItem::Kind kind, const UTF8String& target) {
    std::lock_guard<std::mutex> guard(S().lock);
    S().opened.push_back({kind, target});
  }
};

}  // namespace

std::shared_ptr<CoreUI::Backend> NewHeadlessBackend() { return std::make_shared<HeadlessBackend>(); }

// Appends, so steps left from earlier still run first. What was noted about typed fields is
// dropped, because a new script must not be blamed for the text of an old one.
void QueueDialogSteps(const std::vector<DialogStep>& steps) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().typedFields.clear();
  S().typedByName.clear();
  S().unreadStep.reset();
  S().dialogSteps.insert(S().dialogSteps.end(), steps.begin(), steps.end());
}

// One answer for one save panel, in order. An empty path cancels that panel.
void QueueSavePanelAnswer(const UTF8String& path) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().savePanelAnswers.push_back(path);
}

void QueueFolderPanelAnswer(const UTF8String& path) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().folderPanelAnswers.push_back(path);
}

void QueueOpenPanelAnswer(const std::vector<UTF8String>& paths) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().openPanelAnswers.push_back(paths);
}

void QueueOpenPanelPath(const UTF8String& path) {
  // An empty path becomes an empty list, which means cancelled, rather than a list with one empty
  // path, which would count as a choice.
  QueueOpenPanelAnswer(path.empty() ? std::vector<UTF8String>() : std::vector<UTF8String>{path});
}

void ClearOpenPanelAnswers() {
  std::lock_guard<std::mutex> guard(S().lock);
  S().openPanelAnswers.clear();
}

void QueueContextMenuAnswer(const UTF8String& title) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().contextMenuAnswers.push_back(title);
}

// Applies to the next progress window that has no entry yet; sessions run by RunModalSession use
// one up too. With 0 the first update is cancelled.
void QueueProgressCancel(unsigned updates) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().progressCancels.push_back(updates);
}

void SetStrictDialogSteps(bool strict) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().strictDialogSteps = strict;
}

void SetErrorsEndDialogSteps(bool end) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().errorsEndDialogSteps = end;
}

std::vector<RefusedField> TakeRefusedFields() { return TakeAll(S().refusedFields); }

// Quotes make an empty value visible and keep one with blanks together: a b becomes "a b", while
// ab stays as it is.
std::string QuotedIfBlank(const std::string& value) {
  return value.empty() || value.find_first_of(" \t") != std::string::npos ? "\"" + value + "\"" : value;
}

// Count and reason are read and reset under one lock, so they belong together. last may be null
// when the reason is of no interest.
unsigned TakeRefusedDialogSteps(UTF8String* last) {
  std::lock_guard<std::mutex> guard(S().lock);
  if (last) *last = UTF8String(S().refusedDialogStep);
  S().refusedDialogStep.clear();
  return std::exchange(S().refusedDialogSteps, 0u);
}

// Drops queued answers and the notes on typed fields, and turns both switches off. The count and
// reason of refused steps stay until TakeRefusedDialogSteps collects them.
void ClearScript() {
  ClearAlertAnswers();
  // Called before the guard below, because it locks the same mutex, and locking that twice on one
  // thread would hang.
  ClearOpenPanelAnswers();
  std::lock_guard<std::mutex> guard(S().lock);
  S().dialogSteps.clear();
  S().strictDialogSteps = false;
  S().errorsEndDialogSteps = false;
  S().typedFields.clear();
  S().typedByName.clear();
  S().unreadStep.reset();
  S().refusedFields.clear();
  S().savePanelAnswers.clear();
  S().folderPanelAnswers.clear();
  S().openPanelAnswers.clear();
  S().contextMenuAnswers.clear();
  S().progressCancels.clear();
}

void SetModifierKeys(const CoreUI::ModifierKeys& keys) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().keys = keys;
}

void SetMainScreen(double scale, const CoreUI::ScreenSize& size) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().scale = scale;
  S().screen = size;
}

// Brings scripts, records, keys and screen back to their starting values. Menus and controls still
// alive are left alone, as their owners hold the handles.
void ResetHeadlessUI() {
  ClearScript();
  ResetScreens();
  ResetHeadlessEvents();
  // These two are called to empty the records and their results are thrown away.
  // TakeShownOpenPanels locks by itself, so it has to come before the guard.
  TakeShownAlerts();
  TakeShownOpenPanels();
  std::lock_guard<std::mutex> guard(S().lock);
  S().dialogs.clear();
  S().windows.clear();
  S().savePanels.clear();
  S().folderPanels.clear();
  S().openPanels.clear();
  S().contextMenus.clear();
  // A progress window still open keeps its share of the record and may go on writing to it.
  S().progress.clear();
  S().opened.clear();
  S().keys = CoreUI::ModifierKeys();
  S().scale = 1;
  S().screen = DefaultScreen();
}

std::vector<ShownDialog> TakeShownDialogs() { return TakeAll(S().dialogs); }
std::vector<ShownWindow> TakeShownWindows() { return TakeAll(S().windows); }
// Gives the first control with that outlet. A missing control and an empty text look the same to
// the caller.
UTF8String ShownText(const std::vector<ShownControl>& controls, const char* outlet) {
  for (const ShownControl& c : controls)
    if (c.outlet.Units() == outlet) return c.text;
  return UTF8String();
}
std::vector<ShownSavePanel> TakeShownSavePanels() { return TakeAll(S().savePanels); }
std::vector<ShownFolderPanel> TakeShownFolderPanels() { return TakeAll(S().folderPanels); }
std::vector<ShownOpenPanel> TakeShownOpenPanels() { return TakeAll(S().openPanels); }
std::vector<ShownContextMenu> TakeShownContextMenus() { return TakeAll(S().contextMenus); }
// Returns copies instead of the shared records. TakeAll has let go of the lock by the time the
// loop runs, and each copy takes it again because an open window may be adding steps. Steps added
// later do not reach the copy.
std::vector<ShownProgressWindow> TakeShownProgressWindows() {
  std::vector<ShownProgressWindow> out;
  for (const auto& record : TakeAll(S().progress)) {
    std::lock_guard<std::mutex> guard(S().lock);
    out.push_back(*record);
  }
  return out;
}
std::vector<OpenedItem> TakeOpenedItems() { return TakeAll(S().opened); }

void OpenFileInDefaultApplication(const UTF8String& path) {
  {
    std::lock_guard<std::mutex> guard(S().lock);
    S().opened.push_back({OpenedItem::kFile, path});
  }
  // Nothing is launched: the request is recorded and its URL printed.
  std::fprintf(stderr, "Open: %s\n", FileURL(path).c_str());
}

UTF8String MenuTitle(void* menu) {
  MenuNode* m = Live<MenuNode>(menu);
  return m ? m->title : UTF8String();
}

bool MenuAutoenablesItems(void* menu) {
  MenuNode* m = Live<MenuNode>(menu);
  return m && m->autoenables;
}

// A handle that is not live gives an empty, disabled entry. The submenu is borrowed: no reference
// is added, so it must not be released on the strength of this.
MenuItemInfo MenuItemOf(void* item) {
  ItemNode* i = Live<ItemNode>(item);
  if (!i) return MenuItemInfo{UTF8String(), false, false, false, MenuItemState::kOff, nullptr};
  return MenuItemInfo{i->title, i->separator, i->chooses, i->enabled, i->state, i->submenu};
}

std::vector<MenuItemInfo> MenuItems(void* menu) {
  std::vector<MenuItemInfo> out;
  if (MenuNode* m = Live<MenuNode>(menu))
    for (ItemNode* item : m->items) out.push_back(MenuItemOf(item));
  return out;
}

// Same order and length as MenuItems, separators included, so an index fits both. The handles are
// borrowed and last as long as the items do.
std::vector<void*> MenuItemHandles(void* menu) {
  std::vector<void*> out;
  if (MenuNode* m = Live<MenuNode>(menu))
    for (ItemNode* item : m->items) out.push_back(item);
  return out;
}

// Counts menus, items and separators together with controls. Comparing it before and after a piece
// of work shows whether everything was released.
std::size_t LiveUIObjects() { return S().nodes.size() + S().controls.size(); }

}  // namespace Platform
