#include "VrmAssert.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "PlatformHooks.h"
#include "SpecialSettings.h"
#include "ThreadStuff.h"

namespace {

// Folders that group a root's files by library. A recorded path leaves them out, so
// that it names the file the same way wherever its library keeps it.
constexpr const char* kLibraryFolders[] = {"foundation", "numerics",  "geodesy",   "imaging",      "rasterformats",
                                           "projection", "reprojection", "databases", "analysis",  "ui",
                                           "catalogue",  "document",  "rendering", "map",          "views",
                                           "scripting"};

// Returns the one lasting copy of a path.
const char* Lasting(std::string path) {
  static mutex lock;
  static std::set<std::string>* const paths = new std::set<std::string>;  // never freed: used at exit
  mutex::scoped_lock hold(lock);
  return paths->insert(std::move(path)).first->c_str();
}

}  // namespace

const char* VrmSourcePath(const char* file) {
  if (!file) return "";
  static const char* const roots[] = {"Core/src/", "Framework/src/", "projections/", "rasterformats/", "app/", "tests/"};
  const char* best = nullptr;
  for (const char* root : roots) {
    // The last occurrence, so that a checkout under a folder of the same name still works.
    for (const char* p = std::strstr(file, root); p; p = std::strstr(p + 1, root))
      if (!best || p > best) best = p;
  }
  if (!best) return file;
  static const char kFramework[] = "Framework/src/";
  const std::size_t frameworkLength = sizeof kFramework - 1;
  if (std::size_t(best - file) >= frameworkLength && std::strncmp(best - frameworkLength, kFramework, frameworkLength) == 0)
    best -= frameworkLength;  // Framework/src/rasterformats/...
  // The root's own folder, then a library's folder below it.
  const char* rest = nullptr;
  for (const char* root : {"Core/src/", "Framework/src/", "tests/Core/", "tests/Framework/"})
    if (std::strncmp(best, root, std::strlen(root)) == 0) rest = best + std::strlen(root);
  if (!rest) return best;
  for (const char* folder : kLibraryFolders) {
    const std::size_t length = std::strlen(folder);
    if (std::strncmp(rest, folder, length) == 0 && rest[length] == '/')
      return Lasting(std::string(best, rest) + (rest + length + 1));
  }
  return best;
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

bool DebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  return false;
}

}  // namespace

char HeadlessAssertionAnswer() {
  std::string text;
  if (const char* env = std::getenv("VARMOLT_ASSERTION_ANSWER")) {
    text = env;
  } else {
    UTF8String setting;
    if (SpecialSettings::GetValueUnlessReading(UTF8String("debug/assertion_answer"), setting)) text = setting.Units();
  }
  switch (text.empty() ? 's' : text[0]) {
    case 'd': case 'D': return 'd';
    case 'i': case 'I': return 'i';
    case 'a': case 'A': return 'a';
    default: return 's';
  }
}

char ASSERTION_FAILED_UI(const UTF8String& message, const UTF8String& information) {
  const auto& ask = PlatformHooks::Get().assertionAnswer;
  return ask ? ask(message, information) : HeadlessAssertionAnswer();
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
    } else if (choice == 'a') {
      std::fprintf(stderr, "\n");
      std::fflush(nullptr);
      std::_Exit(EXIT_FAILURE);
    } else if (choice == 'd') {
      // Without a debugger the interrupt would end the process: Debug then goes on as Skip.
      if (DebuggerAttached()) {
        std::raise(SIGINT);
        sleep_milliseconds(10000);
      }
    }
  } catch (...) {
  }
}
