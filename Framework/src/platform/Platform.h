#pragma once
// Our own small stand-in for the platform's user interface: a headless main run
// loop with timers and posted calls, and alerts that print their text and return
// a configured answer.
#include <functional>
#include <string>
#include <vector>

#include "UTFString.h"

namespace Platform {

// True on the thread that first called into the platform layer (the program's main thread).
bool IsMainThread();
void SetMainThreadToCurrent();

// Whether a person can answer prompts: a terminal on standard input and CI not set.
bool IsInteractive();

// Installs this layer into the core's hooks (error drain, assertion and fatal alerts,
// timers), the framework's slots and the user-interface toolkit's backend (the
// headless one of HeadlessUI.h). Called once at start-up.
void InstallHooks();

// Main run loop: calls posted from any thread and timers run on the main thread.
void PostToMainThread(std::function<void()> call);
// Runs fn on the main thread and waits for it (runs it directly on the main thread).
void RunOnMainThreadAndWait(const std::function<void()>& fn);
// Only a timer that runs in modal loops fires while a modal window is up.
int AddTimer(double intervalSeconds, bool repeats, std::function<void()> fire, bool runsInModalLoops = false);
void RemoveTimer(int timer);
// Runs posted calls and due timers for at most `seconds` (0: only what is ready now).
void RunMainLoopFor(double seconds);
// Runs until QuitMainLoop is called.
void RunMainLoop();
void QuitMainLoop();

// Modal windows suppress the default-mode timers and the error drain.
// SetModalWindowUp answers the previous state, for nested windows to restore.
bool IsModalWindowUp();
bool SetModalWindowUp(bool up);
bool SetModalSessionServesDefaultMode(bool serves);
// Marks a modal window up for its lifetime (on the main thread; elsewhere nothing).
class ModalWindowScope {
 public:
  ModalWindowScope()
      : fActive(IsMainThread()), fWasUp(fActive && SetModalWindowUp(true)),
        fWasServing(fActive && SetModalSessionServesDefaultMode(false)) {}
  ~ModalWindowScope() {
    if (!fActive) return;
    SetModalSessionServesDefaultMode(fWasServing);
    SetModalWindowUp(fWasUp);
  }
  bool Active() const { return fActive; }
  ModalWindowScope(const ModalWindowScope&) = delete;
  ModalWindowScope& operator=(const ModalWindowScope&) = delete;

 private:
  bool fActive, fWasUp, fWasServing;
};

// A modal session (the animation progress window) serves the default run-loop mode
// between its steps: default-mode timers keep firing while it is up, but the modal
// flag stays set, so the pending-error drain waits until it closes. A modal window
// opened inside the session stops the default-mode timers again while it is up.
class ModalSessionScope {
 public:
  ModalSessionScope() : fServed(fModal.Active() && SetModalSessionServesDefaultMode(true)) {}
  ~ModalSessionScope();
  ModalSessionScope(const ModalSessionScope&) = delete;
  ModalSessionScope& operator=(const ModalSessionScope&) = delete;

 private:
  ModalWindowScope fModal;
  bool fServed;
};

// Fixed text metrics of the headless windows, in points: what a label, a text field
// and a pop-up button measure when sized to fit.
constexpr double kTextCharacterWidth = 7;
constexpr double kTextInset = 4;  // beside a label's text
constexpr double kLabelHeight = 17;
constexpr double kTextFieldHeight = 22;
constexpr double kPopUpHeight = 26;
constexpr double kPopUpArrowWidth = 30;
// The width of the text in characters times kTextCharacterWidth, plus kTextInset.
double FittedTextWidth(const UTF8String& text);

// Alerts. Buttons are in order; the answer is the index of the button chosen.
struct Alert {
  UTF8String title;
  UTF8String message;
  UTF8String information;
  std::vector<UTF8String> buttons;
  bool critical = false;
  bool warning = false;
  int defaultButton = -1;  // the button Return presses; -1: none (the last answers headless)
};
int RunAlert(const Alert& alert);
// Without a person, RunAlert answers this button index (default: the alert's default
// button, else the last one).
void SetHeadlessAlertAnswer(int index);
// The per-test script of alerts: the next alerts answer these buttons (by title), in
// order, before anything else. A title that is not among the buttons is reported on
// standard error and the alert answers as if unscripted.
void QueueAlertAnswer(const UTF8String& button);
// Every later alert of this message that no queued answer answers answers this button
// (by title), until the answers are cleared.
void AnswerAlertsWith(const UTF8String& message, const UTF8String& button);
void ClearAlertAnswers();
// Every alert shown is also remembered here (for tests); cleared by TakeShownAlerts.
std::vector<Alert> TakeShownAlerts();

// The pending-error drain on the main run loop: shows the oldest queued text in an
// error alert, then drops its queued copies, until the queue is empty; so each
// distinct text shows once per drain, in the order of its first post; then the waiting
// warnings, each in a warning alert, which PendingErrorsShown does not count. It never
// runs under a modal window nor inside itself; the texts then wait for the next post.
void SchedulePendingErrorDrain();
void DrainPendingErrorsNow();
// How the drain shows a text (default: RunAlert titled "Error"); the application
// controller points it at the toolkit's error alert.
void SetErrorAlert(std::function<void(const UTF8String&)> show);
bool IsDrainingPendingErrors();
// How many texts the drain has shown since the process started.
unsigned PendingErrorsShown();

// The file address of an absolute path: every byte but letters, digits, "-._~" and "/"
// percent-encoded, so "Version 3" reads "Version%203".
std::string FileURL(const UTF8String& path);
// Opens a web address with "xdg-open" (the address is its one argument; no shell).
// Without that program, or when it cannot be started, posts an error naming the address.
void OpenURL(const UTF8String& url);
// Opens a file in the user's editor: $VISUAL (split at blanks, no shell) with the path
// as its last argument, else "xdg-open" with the path. Nothing happens without either.
void OpenTextFile(const UTF8String& path);

}  // namespace Platform
