#include "Platform.h"

#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "CairoDrawing.h"
#include "ErrorMessages.h"
#include "FileFailures.h"
#include "Formatting.h"
#include "HeadlessUI.h"
#include "MyWindowController.h"
#include "PlatformHooks.h"
#include "VrmAssert.h"
#include "dialogs/DialogControllers.h"

extern char** environ;

namespace Platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
  double interval;
  bool repeats;
  bool modal;  // fires under modal windows too
  Clock::time_point due;
  std::function<void()> fire;
};

struct MainLoop {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> posted;
  std::map<int, Timer> timers;
  int nextTimer = 1;
  bool quit = false;
  bool running = false;
};

MainLoop& Loop() {
  static MainLoop* loop = new MainLoop;  // lives to the process's end
  return *loop;
}

pthread_t gMainThread = pthread_self();  // the thread that runs the static initialisers
bool gModalUp = false;
bool gSessionServes = false;  // a modal session lets default-mode timers fire
bool gDraining = false;
std::function<void(const UTF8String&)> gErrorAlert;
int gHeadlessAnswer = -1;
std::deque<UTF8String> gAlertAnswers;  // under ShownLock
std::map<std::string, UTF8String> gStandingAnswers;  // by alert message; under ShownLock

std::mutex& ShownLock() {
  static std::mutex m;
  return m;
}
std::vector<Alert>& Shown() {
  static std::vector<Alert> shown;
  return shown;
}

// Runs one ready call or due timer; false when nothing was ready.
bool RunOne(std::unique_lock<std::mutex>& held) {
  MainLoop& loop = Loop();
  if (!loop.posted.empty()) {
    std::function<void()> call = std::move(loop.posted.front());
    loop.posted.pop_front();
    held.unlock();
    try {
      call();
    } catch (...) {
    }
    held.lock();
    return true;
  }
  const Clock::time_point now = Clock::now();
  for (auto it = loop.timers.begin(); it != loop.timers.end(); ++it) {
    if (gModalUp && !gSessionServes && !it->second.modal) continue;  // default-mode timers wait for the modal window
    if (it->second.due > now) continue;
    std::function<void()> fire = it->second.fire;
    if (it->second.repeats)
      it->second.due = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(it->second.interval));
    else
      loop.timers.erase(it);
    held.unlock();
    try {
      fire();
    } catch (...) {
    }
    held.lock();
    return true;
  }
  return false;
}

Clock::time_point NextDue(const Clock::time_point& limit) {
  Clock::time_point next = limit;
  for (auto& [id, t] : Loop().timers)
    if ((t.modal || !gModalUp || gSessionServes) && t.due < next) next = t.due;
  return next;
}

}  // namespace

bool IsMainThread() { return pthread_equal(pthread_self(), gMainThread) != 0; }
void SetMainThreadToCurrent() { gMainThread = pthread_self(); }

bool IsInteractive() {
  const char* ci = std::getenv("CI");
  if (ci && *ci) return false;
  return isatty(STDIN_FILENO) == 1;
}

void PostToMainThread(std::function<void()> call) {
  MainLoop& loop = Loop();
  {
    std::lock_guard<std::mutex> guard(loop.lock);
    loop.posted.push_back(std::move(call));
  }
  loop.wake.notify_all();
}

void RunOnMainThreadAndWait(const std::function<void()>& fn) {
  if (IsMainThread() || !Loop().running) {
    fn();
    return;
  }
  std::mutex m;
  std::condition_variable done;
  bool finished = false;
  PostToMainThread([&] {
    try {
      fn();
    } catch (...) {
    }
    std::lock_guard<std::mutex> guard(m);
    finished = true;
    done.notify_all();
  });
  std::unique_lock<std::mutex> held(m);
  done.wait(held, [&] { return finished; });
}

int AddTimer(double intervalSeconds, bool repeats, std::function<void()> fire, bool runsInModalLoops) {
  MainLoop& loop = Loop();
  std::lock_guard<std::mutex> guard(loop.lock);
  const int id = loop.nextTimer++;
  const auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(intervalSeconds));
  loop.timers[id] = Timer{intervalSeconds, repeats, runsInModalLoops, Clock::now() + delay, std::move(fire)};
  loop.wake.notify_all();
  return id;
}

void RemoveTimer(int timer) {
  MainLoop& loop = Loop();
  std::lock_guard<std::mutex> guard(loop.lock);
  loop.timers.erase(timer);
}

void RunMainLoopFor(double seconds) {
  MainLoop& loop = Loop();
  const Clock::time_point limit =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::unique_lock<std::mutex> held(loop.lock);
  const bool wasRunning = loop.running;
  loop.running = true;
  loop.quit = false;
  for (;;) {
    while (RunOne(held)) {
      if (loop.quit) break;
    }
    if (loop.quit || Clock::now() >= limit) break;
    loop.wake.wait_until(held, NextDue(limit));
  }
  loop.running = wasRunning;
}

void RunMainLoop() {
  MainLoop& loop = Loop();
  std::unique_lock<std::mutex> held(loop.lock);
  loop.running = true;
  loop.quit = false;
  while (!loop.quit) {
    while (!loop.quit && RunOne(held)) {
    }
    if (loop.quit) break;
    loop.wake.wait_until(held, NextDue(Clock::now() + std::chrono::seconds(1)));
  }
  loop.running = false;
}

void QuitMainLoop() {
  MainLoop& loop = Loop();
  {
    std::lock_guard<std::mutex> guard(loop.lock);
    loop.quit = true;
  }
  loop.wake.notify_all();
}

bool IsModalWindowUp() { return gModalUp; }
bool SetModalWindowUp(bool up) {
  const bool was = gModalUp;
  gModalUp = up;
  return was;
}

bool SetModalSessionServesDefaultMode(bool serves) {
  const bool was = gSessionServes;
  gSessionServes = serves;
  return was;
}

ModalSessionScope::~ModalSessionScope() {
  if (!fModal.Active()) return;
  SetModalSessionServesDefaultMode(fServed);
  // The drain ticks that fired while the session was up found it modal: one more now.
  SchedulePendingErrorDrain();
}

void SetHeadlessAlertAnswer(int index) { gHeadlessAnswer = index; }

void QueueAlertAnswer(const UTF8String& button) {
  std::lock_guard<std::mutex> guard(ShownLock());
  gAlertAnswers.push_back(button);
}

void AnswerAlertsWith(const UTF8String& message, const UTF8String& button) {
  std::lock_guard<std::mutex> guard(ShownLock());
  gStandingAnswers[message.Units()] = button;
}

void ClearAlertAnswers() {
  std::lock_guard<std::mutex> guard(ShownLock());
  gAlertAnswers.clear();
  gStandingAnswers.clear();
}

std::vector<Alert> TakeShownAlerts() {
  std::lock_guard<std::mutex> guard(ShownLock());
  std::vector<Alert> out;
  out.swap(Shown());
  return out;
}

// Printed in place of the next alert's text on this thread (the drain sets it); or,
// when its line is out already, nothing.
static thread_local UTF8String tLineInPlace;
static thread_local bool tAlreadySaid = false;

int RunAlert(const Alert& alert) {
  bool scripted = false;
  UTF8String queued;
  {
    std::lock_guard<std::mutex> guard(ShownLock());
    Shown().push_back(alert);
    if (!gAlertAnswers.empty()) {
      scripted = true;
      queued = gAlertAnswers.front();
      gAlertAnswers.pop_front();
    } else if (const auto standing = gStandingAnswers.find(alert.message.Units()); standing != gStandingAnswers.end()) {
      scripted = true;
      queued = standing->second;
    }
  }
  const UTF8String inPlace = tLineInPlace;
  const bool said = tAlreadySaid;
  tLineInPlace = UTF8String();
  tAlreadySaid = false;
  // A text that ends its last line itself is printed without an empty line after it.
  const auto printed = [](const UTF8String& text) {
    std::string units = text.Units();
    while (!units.empty() && units.back() == '\n') units.pop_back();
    return units;
  };
  if (said) {
  } else if (!inPlace.empty())
    std::fprintf(stderr, "%s\n", inPlace.c_str());  // the posted line that names a file
  else if (alert.message.Units() == alert.title.Units() && !alert.information.empty())
    std::fprintf(stderr, "%s: %s\n", alert.title.c_str(), printed(alert.information).c_str());  // "Error: text"
  else
    std::fprintf(stderr, "%s: %s%s%s\n", alert.title.c_str(), printed(alert.message).c_str(),
                 alert.information.empty() ? "" : "\n  ", printed(alert.information).c_str());
  const int count = static_cast<int>(alert.buttons.size());
  if (count == 0) return 0;
  if (scripted) {
    for (int i = 0; i < count; ++i)
      if (alert.buttons[i].Units() == queued.Units()) return i;
    std::fprintf(stderr, "(scripted answer \"%s\" is not a button of this alert)\n", queued.c_str());
  }
  const bool hasDefault = alert.defaultButton >= 0 && alert.defaultButton < count;
  if (!IsInteractive()) {
    if (gHeadlessAnswer >= 0 && gHeadlessAnswer < count) return gHeadlessAnswer;
    return hasDefault ? alert.defaultButton : count - 1;
  }
  // A blocking prompt on the terminal, with the alert's choices.
  const int preset = hasDefault ? alert.defaultButton : 0;
  for (;;) {
    for (int i = 0; i < count; ++i) std::fprintf(stderr, "  %d) %s\n", i + 1, alert.buttons[i].c_str());
    std::fprintf(stderr, "Choose [%d]: ", preset + 1);
    std::fflush(stderr);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) return preset;
    if (line[0] == '\n') return preset;
    const int choice = std::atoi(line);
    if (choice >= 1 && choice <= count) return choice - 1;
  }
}

static unsigned gErrorsShown = 0;  // texts the drain has shown

// A zero-delay default-mode timer: it waits while a modal window is up. Several posts
// schedule several ticks; the first drains the queue, the others find it empty.
void SchedulePendingErrorDrain() { AddTimer(0, false, [] { DrainPendingErrorsNow(); }); }

void DrainPendingErrorsNow() {
  // The messages wait for the next post, or for the output being drawn to be written.
  if (gModalUp || gDraining || FileFailures::OutputScope::Live()) return;
  struct Inside {
    Inside() { gDraining = true; }
    ~Inside() { gDraining = false; }
  } inside;  // cleared however the loop ends, so a throwing alert cannot block the pump
  try {
    UTF8String text, line;
    bool said = false;
    while (ErrorMessages::Pending::GetAndRemoveNext(text, line, said)) {
      ++gErrorsShown;
      {
        ModalWindowScope modal;
        tLineInPlace = line;
        tAlreadySaid = said;
        if (gErrorAlert)
          gErrorAlert(text);
        else
          RunAlert(Alert{"Error", text, UTF8String(), {"OK"}, false, false, -1});
        tLineInPlace = UTF8String();
        tAlreadySaid = false;
      }
      ErrorMessages::Pending::RemoveOccurrencesOf(text);
    }
    // Then the warnings, as warning alerts: "Warning: text" on standard error.
    while (ErrorMessages::Warnings::GetAndRemoveNext(text)) {
      ModalWindowScope modal;
      RunAlert(Alert{"Warning", text, UTF8String(), {"OK"}, false, true, -1});
    }
  } catch (...) {
  }
}

void SetErrorAlert(std::function<void(const UTF8String&)> show) { gErrorAlert = std::move(show); }

bool IsDrainingPendingErrors() { return gDraining; }

unsigned PendingErrorsShown() { return gErrorsShown; }

namespace {

char AssertionAnswer(const UTF8String& message, const UTF8String& information) {
  Alert alert;
  alert.title = "Assertion";
  alert.message = message;
  alert.information = information;
  alert.buttons = {"Debug", "Ignore These", "Skip"};
  alert.critical = true;
  // The handler's own line has no line end: the dialog's text begins on a line of its own.
  const auto run = [&] {
    std::fputc('\n', stderr);
    return RunAlert(alert);
  };
  // Without a person the configured answer holds (Skip unless set otherwise).
  if (!IsInteractive()) {
    run();
    return HeadlessAssertionAnswer();
  }
  int answer = 0;
  RunOnMainThreadAndWait([&] { answer = run(); });
  switch (answer) {
    case 1: return 'i';
    case 2: return 's';
    default: return 'd';
  }
}

void FatalAlert(const UTF8String& text) {
  Alert alert;
  alert.title = "Fatal Error";
  alert.message = "Fatal Error - Varmolt will quit";
  alert.information = text;
  alert.buttons = {"OK"};
  alert.critical = true;
  RunAlert(alert);
}

// The first executable file of that name in PATH (the system's folders when PATH is
// unset; empty entries are skipped, never taken as the current folder), or empty.
std::string FindInPath(const char* name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0; start < dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (end > start) {
      const std::string candidate = dirs.substr(start, end - start) + "/" + name;
      struct stat info;
      if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

// A name with a slash is taken as a path.
std::string FindProgram(const std::string& name) {
  if (name.find('/') == std::string::npos) return FindInPath(name.c_str());
  struct stat info;
  if (stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(name.c_str(), X_OK) == 0) return name;
  return std::string();
}

// Starts the program with the arguments (no shell) and collects its status off the
// caller's thread, as an opener may wait for the application it starts; whenDone gets
// whether it ran and ended with status 0. False when it could not be started.
bool Spawn(const std::string& program, std::vector<std::string> args, std::function<void(bool)> whenDone) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  std::thread([child, whenDone] {
    int status = 0;
    pid_t done;
    do done = waitpid(child, &status, 0);
    while (done < 0 && errno == EINTR);
    whenDone(done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }).detach();
  return true;
}

}  // namespace

std::string FileURL(const UTF8String& path) {
  std::string url = "file://";
  for (unsigned char c : path.Units()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       (c != 0 && std::strchr("-._~/", c));
    if (plain)
      url += static_cast<char>(c);
    else
      url += Formatting::StringPrintf("%%%02X", c).Units();
  }
  return url;
}

void OpenURL(const UTF8String& url) {
  const UTF8String failed = Formatting::Substitute(UTF8String("Could not open the web address ^1"), url);
  const std::string opener = FindInPath("xdg-open");
  const auto report = [failed](bool ok) {
    if (!ok) ErrorMessages::Pending::Post(failed);
  };
  if (opener.empty() || !Spawn(opener, {opener, url.Units()}, report)) ErrorMessages::Pending::Post(failed);
}

void OpenTextFile(const UTF8String& path) {
  std::vector<std::string> words;
  if (const char* visual = std::getenv("VISUAL")) {
    std::string word;
    for (const char* c = visual;; ++c) {
      if (*c == ' ' || *c == '\t' || *c == 0) {
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (*c == 0) break;
      } else {
        word += *c;
      }
    }
  }
  std::string program = words.empty() ? std::string() : FindProgram(words[0]);
  if (program.empty()) {
    words = {"xdg-open"};
    program = FindInPath("xdg-open");
  }
  if (program.empty()) return;  // no editor: nothing to do
  words.push_back(path.Units());
  Spawn(program, words, [](bool) {});
}

void InstallHooks() {
  PlatformHooks::Hooks hooks;
  hooks.wakePendingErrorDrain = &SchedulePendingErrorDrain;
  hooks.assertionAnswer = &AssertionAnswer;
  hooks.fatalAlert = &FatalAlert;
  hooks.addTimer = [](double interval, bool repeats, std::function<void()> fire) {
    return AddTimer(interval, repeats, std::move(fire));
  };
  hooks.removeTimer = &RemoveTimer;
  PlatformHooks::Install(hooks);
  CoreUI::InstallBackend(NewHeadlessBackend());  // also points the framework's screen and browser slots at it
  CoreUI::InstallDrawingBackend(NewCairoDrawingBackend());
  InstallDialogControllers();
  MyDocument::SetWindowControllerMaker(&MyWindowController::MakeFor);
}

}  // namespace Platform
