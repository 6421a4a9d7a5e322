#include "VrmAssert.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "Platform.h"
#include "ThreadStuff.h"

const char* VrmSourcePath(const char* file) {
  if (!file) return "";
  static const char* const roots[] = {"Core/src/", "Framework/src/", "projections/", "rasterformats/", "app/", "tests/"};
  const char* best = nullptr;
  for (const char* root : roots) {
    // The last occurrence, so that a checkout under a folder of the same name still works.
    for (const char* p = std::strstr(file, root); p; p = std::strstr(p + 1, root))
      if (!best || p > best) best = p;
  }
  return best ? best : file;
}

namespace {

mutex& AssertionMutex() {
  static mutex m;
  return m;
}
std::set<std::pair<std::string, int>>& Ignoring() {
  static std::set<std::pair<std::string, int>> ignoring;
  return ignoring;
}

}  // namespace

char ASSERTION_FAILED_UI(const UTF8String& message, const UTF8String& information) {
  Platform::Alert alert;
  alert.title = "Assertion";
  alert.message = message;
  alert.information = information;
  alert.buttons = {"Debug", "Ignore These", "Skip"};
  alert.critical = true;
  // Without a person the answer is Skip: a Debug answer would stop a process that has
  // nobody to debug it.
  if (!Platform::IsInteractive()) {
    Platform::RunAlert(alert);
    return 's';
  }
  int answer = 0;
  Platform::RunOnMainThreadAndWait([&] { answer = Platform::RunAlert(alert); });
  switch (answer) {
    case 1: return 'i';
    case 2: return 's';
    default: return 'd';
  }
}

void ASSERTION_FAILED(const char* file, int line, const char* expression) {
  try {
    const std::pair<std::string, int> key(file ? file : "", line);
    {
      mutex::scoped_lock lock(AssertionMutex());
      if (Ignoring().count(key)) return;
      std::fprintf(stderr, "Assertion failed: '%s' File: %s Line: %d", expression, file, line);
      std::fflush(stderr);
    }
    char message[4096], information[4096];
    std::snprintf(message, sizeof message, "Assert: %s", expression);
    std::snprintf(information, sizeof information, "File: %s Line: %d", file, line);
    // The mutex is not held while the dialog waits, so that a failing check on the
    // main thread never waits for a worker whose dialog the main thread must show.
    const char choice = ASSERTION_FAILED_UI(message, information);
    if (choice == 'i') {
      mutex::scoped_lock lock(AssertionMutex());
      Ignoring().insert(key);
    } else if (choice == 'd') {
      if (Platform::DebuggerAttached()) {
        std::raise(SIGINT);
        sleep_milliseconds(10000);
      }
    }
  } catch (...) {
  }
}
