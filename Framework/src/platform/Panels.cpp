/*
 * Runs the floating panels: their windows, the controllers behind them, and the application's
 * active flag and pasteboard text. A controller creates its window on the first call of Window(),
 * and the window reports moves, resizes and closing back to it. Visibility and position are kept
 * in Preferences under keys the controller supplies. Changes of the active flag reach the windows
 * through NotificationManager. StartPanels brings the controllers up and ResetPanels takes them
 * down.
 */
#include "Panels.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "NavPanel.h"
#include "NotificationManager.h"
#include "Platform.h"
#include "PostedFailures.h"
#include "Preferences.h"

extern char** environ;

namespace Platform {

namespace {

const char kBecameActive[] = "applicationDidBecomeActive";
const char kResignedActive[] = "applicationDidResignActive";

bool gApplicationActive = false;
UTF8String gPasteboard;
bool gPrintsInfoChanges = false;
// Not owned: each window adds itself in its constructor and takes itself out in its destructor.
std::vector<PanelWindow*> gPanelWindows;

ToolPanelController* gToolController = nullptr;
InfoPanelController* gInfoController = nullptr;

using ErrorMessages::Pending::PostFailuresOf;

// With a display and xclip installed, the text also goes to the X clipboard; nothing
// else depends on it.
void CopyToXClipboard(const UTF8String& text) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
  // The child must not keep the write end open, or it would never see the end of its input.
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
  char program[] = "xclip", selection[] = "-selection", clipboard[] = "clipboard";
  char* argv[] = {program, selection, clipboard, nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "xclip", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[0]);
  if (spawned == 0) {
    const std::string& bytes = text.Units();
    std::size_t written = 0;
    // One write may take only part of the text, so the rest is offered again from where it
    // stopped.
    while (written < bytes.size()) {
      const ssize_t n = write(pipeEnds[1], bytes.data() + written, bytes.size() - written);
      if (n <= 0) break;
      written += std::size_t(n);
    }
  }
  // Closing the write end is what tells xclip that the text is complete. It has to come before
  // waitpid, or each process would wait for the other.
  close(pipeEnds[1]);
  if (spawned == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

}  // namespace

bool IsApplicationActive() { return gApplicationActive; }

void SetApplicationActive(bool active) {
  if (active == gApplicationActive) return;
  // Stored before the notification, so an observer that asks IsApplicationActive gets the new
  // state.
  gApplicationActive = active;
  NotificationManager::Global().Notify(active ? kBecameActive : kResignedActive);
}

UTF8String PasteboardString() { return gPasteboard; }
void SetPasteboardString(const UTF8String& text) { gPasteboard = text; }

// ---------------------------------------------------------------------------
// Panel windows

PanelWindow::PanelWindow(const ScreenRect& contentRect, PanelControllerBase* delegate)
    : fFrame(contentRect), fDelegate(delegate) {
  fOverAlpha = 1.0;
  fNotOverAlpha = 1.0;
  gPanelWindows.push_back(this);
  // Starts at the resting opacity, so a new window does not fade in.
  fAlpha = fTargetAlpha = fNotOverAlpha;
  ConfigurePanelBehavior();
}

PanelWindow::~PanelWindow() {
  // The timer and the two notifications call back through this pointer, so both are ended before
  // the object is gone.
  StopTimer();
  NotificationManager::Global().Unregister(this);
  gPanelWindows.erase(std::find(gPanelWindows.begin(), gPanelWindows.end(), this));
}

void PanelWindow::SetFrame(const ScreenRect& frame, bool display) {
  (void)display;
  const bool moved = frame.x != fFrame.x || frame.y != fFrame.y;
  const bool resized = frame.width != fFrame.width || frame.height != fFrame.height;
  // Compared with the old frame above and stored before the delegate is told, so that a controller
  // saving the position reads the new one.
  fFrame = frame;
  if (!fDelegate) return;
  if (resized) fDelegate->WindowDidResize();
  if (moved) fDelegate->WindowDidMove();
}

void PanelWindow::PerformClose() {
  if (!fVisible) return;
  if (fDelegate) fDelegate->WindowWillClose();
  fVisible = false;
}

// Runs twice for a controller's window, from the constructor and from Window(). Unregistering
// first keeps each notification registered once.
void PanelWindow::ConfigurePanelBehavior() {
  fBecomesKeyOnlyIfNeeded = true;
  fHidesOnDeactivate = false;
  NotificationManager& centre = NotificationManager::Global();
  centre.Unregister(kBecameActive, this);
  centre.Unregister(kResignedActive, this);
  centre.Register(kBecameActive, this, [this] { ApplicationDidBecomeActive(); });
  centre.Register(kResignedActive, this, [this] { ApplicationDidResignActive(); });
  // No notification arrives for the state that already holds, so the first level is taken from the
  // flag.
  fLevel = IsApplicationActive() ? kFloatingWindowLevel : kNormalWindowLevel;
}

void PanelWindow::MouseDown(unsigned clickCount, unsigned long modifierFlags) {
  // A double click with Command switches the resting opacity between 1.0 and 0.5. It takes effect
  // at the next MouseMovedUpdate.
  if (clickCount == 2 && (modifierFlags & kCommandKeyMask)) fNotOverAlpha = fNotOverAlpha == 0.5 ? 1.0 : 0.5;
}

void PanelWindow::MouseMovedUpdate(const Vector2& p) {
  // The right and top limits are excluded: x 100 with width 50 covers 100 up to just below 150, so
  // windows side by side never both claim a point.
  const bool inside = p.x >= fFrame.x && p.x < fFrame.x + fFrame.width && p.y >= fFrame.y &&
                      p.y < fFrame.y + fFrame.height;
  fTargetAlpha = inside ? fOverAlpha : fNotOverAlpha;
  // A running timer picks up a changed target by itself, so a second one is not started.
  if (fAlpha != fTargetAlpha && !fAlphaTimer)
    fAlphaTimer = AddTimer(kFadeInterval, true, [this] { AlphaTimerFire(); });
}

void PanelWindow::MouseMovedUpdateAll(const Vector2& screenPoint) {
  const std::vector<PanelWindow*> windows = gPanelWindows;
  for (PanelWindow* window : windows) window->MouseMovedUpdate(screenPoint);
}

void PanelWindow::AlphaTimerFire() {
  if (fAlpha != fTargetAlpha) {
    double alpha = fAlpha < fTargetAlpha ? fAlpha + kFadeStep : fAlpha - kFadeStep;
    // Repeated steps do not add up exactly in floating point, and the timer stops only on
    // equality, so a value this close is set to the target. This relies on the distance between
    // the opacities being a whole number of steps.
    if (std::fabs(alpha - fTargetAlpha) < 0.0001) alpha = fTargetAlpha;
    fAlpha = alpha;
  }
  if (fAlpha == fTargetAlpha) StopTimer();
}

void PanelWindow::StopTimer() {
  if (!fAlphaTimer) return;
  RemoveTimer(fAlphaTimer);
  fAlphaTimer = 0;
}

// ---------------------------------------------------------------------------
// The controller base

PanelControllerBase::~PanelControllerBase() { delete fWindow; }

PanelWindow* PanelControllerBase::Window() {
  if (!fWindow) {
    fWindow = new PanelWindow(NibFrame(), this);
    fWindow->ConfigurePanelBehavior();
    // fWindow is set by now, so WindowDidLoad may call Window() without creating a second window;
    // the tool panel and the navigator do so.
    WindowDidLoad();
  }
  return fWindow;
}

void PanelControllerBase::Startup() {
  bool visible = false;
  // When the preference cannot be read, the panel is simply not shown.
  if (!ErrorMessages::Pending::PostFailuresOf(
          [&] { visible = Preferences::Default()->Get<bool>(VisibleKey(), VisibleByDefault()); }))
    return;
  if (visible) Show();
}

void PanelControllerBase::Show() {
  // The position is restored first, so the window comes to the front in its final place.
  LoadPersistedWindowPosition();
  Window()->OrderFront();
  PostFailuresOf([&] { Preferences::Default()->Set<bool>(VisibleKey(), true); });
}

void PanelControllerBase::LoadPersistedWindowPosition() {
  PanelWindow* window = Window();
  if (!window) return;
  PostFailuresOf([&] {
    const std::shared_ptr<PreferenceStore> store = Preferences::Default();
    // Without a saved position the window keeps the frame it was created with.
    if (!store->Has<Rect2>(FrameKey())) return;
    const double nan = std::nan("");
    const Rect2 saved = store->Get<Rect2>(FrameKey(), Rect2(nan, nan, nan, nan));
    // Positions are stored measured from the top left of the screen, so they are converted back
    // and then fitted before use.
    const ScreenRect fitted = BestFitWindowRect(NSRectFromTopLeftBasedScreenRect2(saved));
    // PersistWindowPosition does nothing while this count is not zero, so the fitted frame does
    // not overwrite the saved one. Being a count, it can be nested.
    InhibitPersistPositionDelta(1);
    window->SetFrame(fitted, false);
    InhibitPersistPositionDelta(-1);
  });
}

void PanelControllerBase::PersistWindowPosition() {
  // Tests the member and not Window(), so that saving never creates a window.
  if (fInhibitPersistPosition != 0 || !fWindow) return;
  PostFailuresOf(
      [&] { Preferences::Default()->Set<Rect2>(FrameKey(), TopLeftBasedScreenRect2FromNSRect(fWindow->Frame())); });
}

void PanelControllerBase::WindowWillClose() {
  PostFailuresOf([&] { Preferences::Default()->Set<bool>(VisibleKey(), false); });
}

// ---------------------------------------------------------------------------
// The tool panel

ToolPanelController::ToolPanelController() { SetToolChooser(this); }

ToolPanelController::~ToolPanelController() {
  if (&ToolChooser() == this) SetToolChooser(nullptr);
}

ToolPanelController& ToolPanelController::TheController() {
  if (!gToolController) gToolController = new ToolPanelController;
  return *gToolController;
}

void ToolPanelController::WindowDidLoad() {
  // Setting the fixed size is not a move by the user and must not be saved as one.
  InhibitPersistPositionDelta(1);
  const ScreenRect frame = Window()->Frame();
  Window()->SetFrame(ScreenRect{frame.x, frame.y, kWidth, kHeight}, true);
  InhibitPersistPositionDelta(-1);
  SetCurrentTool(kSelectionTool);
}

bool* ToolPanelController::TargetOfTool(unsigned tool) {
  // Tools count from 1 and buttons from 0, so tool 2 is fButtons[1]. Other numbers, such as 0 or
  // 5, give null, which callers test for.
  return tool >= 1 && tool <= 4 ? &fButtons[tool - 1] : nullptr;
}

void ToolPanelController::SetCurrentTool(int tool) {
  const unsigned t = unsigned(tool);
  if (t == fCurrentTool) {
    // Choosing the current tool again only presses its button in once more; nothing is posted.
    if (bool* button = TargetOfTool(fCurrentTool)) *button = true;
    return;
  }
  if (bool* button = TargetOfTool(fCurrentTool)) *button = false;
  fCurrentTool = t;
  if (bool* button = TargetOfTool(fCurrentTool)) *button = true;
  // Posted after tool and buttons have changed, so observers see the finished state.
  NotificationManager::Global().Notify("setCurrentTool");
  // Measuring also brings up the info panel, creating its controller if needed.
  if (t == kMeasureTool) InfoPanelController::TheController().Show();
}

// ---------------------------------------------------------------------------
// The info panel

InfoPanelController::InfoPanelController() { SetInfoPanel(this); }

InfoPanelController::~InfoPanelController() {
  if (&InfoPanel() == this) SetInfoPanel(nullptr);
}

InfoPanelController& InfoPanelController::TheController() {
  if (!gInfoController) gInfoController = new InfoPanelController;
  return *gInfoController;
}

void InfoPanelController::SetPrintsChanges(bool prints) { gPrintsInfoChanges = prints; }

void InfoPanelController::WindowDidLoad() {
  // The text field that replaces the nib's text view: not editable, wrapping, empty.
  fHasLabel = true;
  fLabel = UTF8String();
}

void InfoPanelController::SetInfoData(const UTF8String& text) {
  if (text == fLabel) return;
  fLabel = text;
  if (gPrintsInfoChanges) {
    std::printf("Info: %s\n", text.Units().c_str());
    // Flushed so that a program reading the output gets each change at once.
    std::fflush(stdout);
  }
}

void InfoPanelController::CopyInfoPanel() {
  SetPasteboardString(fLabel);
  CopyToXClipboard(fLabel);
}

// ---------------------------------------------------------------------------

void StartPanels() {
  ToolPanelController& tools = ToolPanelController::TheController();
  tools.Startup();
  // Shown whatever the stored preference says, which also stores it as visible. The other two
  // panels appear only if Startup decides so.
  tools.Show();
  NavPanelController::TheController().Startup();
  InfoPanelController::TheController().Startup();
}

void ResetPanels() {
  delete gToolController;
  gToolController = nullptr;
  delete gInfoController;
  gInfoController = nullptr;
  ResetNavPanel();
  SetApplicationActive(false);
}

}  // namespace Platform
