#include "Splash.h"

#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

#include "AppStartup.h"
#include "File.h"
#include "FrameworkUtils.h"
#include "Platform.h"
#include "PostedFailures.h"
#include "ScreenGeometry.h"
#include "SpecialFolders.h"

namespace Platform {

namespace {

struct Records {
  std::mutex lock;
  std::vector<ShownSplash> splashes;
  std::vector<ShownCredits> credits;
};

Records& R() {
  static Records* records = new Records;
  return *records;
}

template <class T>
std::vector<T> TakeAll(std::vector<T>& list) {
  std::lock_guard<std::mutex> guard(R().lock);
  std::vector<T> out;
  out.swap(list);
  return out;
}

// Waits up to `seconds` for a line on standard input (the headless click).
bool KeyWithin(double seconds) {
  fd_set read;
  FD_ZERO(&read);
  FD_SET(STDIN_FILENO, &read);
  timeval wait{static_cast<time_t>(seconds), static_cast<suseconds_t>((seconds - static_cast<long>(seconds)) * 1e6)};
  if (select(STDIN_FILENO + 1, &read, nullptr, nullptr, &wait) <= 0) return false;
  char line[256];
  if (!std::fgets(line, sizeof line, stdin)) return true;
  return true;
}

// A page in the temporary folder goes once its window has closed (the HTML reports
// delete theirs), while the address printed stays: the window keeps a copy in the
// cache folder, named after its title and replaced on the next call, and that copy's
// address is printed. Other pages stay where they are. The page itself, when the copy
// cannot be written.
UTF8String PageToShow(const UTF8String& path, const UTF8String& title) {
  if (!File::IsRelativeTo(path, File::GetSpecialFolder(File::kTemporaryFolder), nullptr)) return path;
  try {
    std::string name = title.Units();
    std::replace(name.begin(), name.end(), '/', '-');
    std::string page;
    File::ReadToString(path, page);
    const std::string copy = WriteCacheFile(name + ".html", page);
    return copy.empty() ? path : UTF8String(copy);
  } catch (const std::exception&) {
    return path;
  }
}

}  // namespace

SplashOrigin SplashWindowOrigin(double width, double height) {
  const ScreenRect screen = MainScreenFrame();
  return SplashOrigin{0.5 * screen.width - 0.5 * width, 0.6 * screen.height - 0.5 * height};
}

bool SplashTimeout::Tick(bool splashIsModalWindow) {
  if (fRemaining > 0) {
    --fRemaining;
    return false;
  }
  return splashIsModalWindow;
}

void ShowSplash(bool useTimeout) {
  UTF8String text;
  ErrorMessages::Pending::PostFailuresOf([&] { text = UTF8StringToNSString(FrameworkUtils::GetBuildInfoForSplash()); });
  {
    std::lock_guard<std::mutex> guard(R().lock);
    R().splashes.push_back({useTimeout, text});
  }
  ModalWindowScope modal;
  std::fprintf(stderr, "Varmolt %s\n", text.c_str());
  std::fflush(stderr);
  if (!IsInteractive()) return;
  if (!useTimeout) {
    KeyWithin(1e9);
    return;
  }
  SplashTimeout timeout;
  for (;;) {
    if (KeyWithin(0.1)) return;
    if (timeout.Tick(true)) return;
  }
}

UTF8String ResourcesFolder() {
  UTF8String parent;
  File::GetParentOf(File::GetSpecialFolder(File::kSystemSampleDocumentsFolder), parent);
  return File::Concat(parent, "Resources");
}

void RunCreditsDialog(const UTF8String& resourceName, const UTF8String& title) {
  ErrorMessages::Pending::PostFailuresOf([&] {
    const UTF8String path = File::Concat(ResourcesFolder(), resourceName + ".html");
    if (!File::Exist(path)) return;
    RunCreditsDialogWithAbsolutePath(path, title);
  });
}

void RunCreditsDialogWithAbsolutePath(const UTF8String& path, const UTF8String& title) {
  ErrorMessages::Pending::PostFailuresOf([&] {
    {
      std::lock_guard<std::mutex> guard(R().lock);
      R().credits.push_back({path, title});
    }
    ModalWindowScope modal;
    std::fprintf(stderr, "%s: %s\n", UTF8StringToNSString(title).c_str(),
                 FileURL(UTF8StringToNSString(PageToShow(path, title))).c_str());
    std::fflush(stderr);
    if (IsInteractive()) KeyWithin(1e9);  // OK
  });
}

std::vector<ShownSplash> TakeShownSplashes() { return TakeAll(R().splashes); }
std::vector<ShownCredits> TakeShownCredits() { return TakeAll(R().credits); }

}  // namespace Platform
