#pragma once
// The splash window (product image and build information) and the credits window (a
// local HTML page with a title). Headless, the splash prints the build information
// on standard error; with a person at the terminal the start-up splash waits 51 ticks
// of 0.1 s or a key, the About splash a key; without one it closes at once. The
// credits window prints "title: file://path" (the path percent-encoded); a page in the
// temporary folder it shows from a copy in the cache folder, which outlives the
// window. Both are recorded.
#include <vector>

#include "UTFString.h"

namespace Platform {

// Shows the splash modally; returns when it has closed.
void ShowSplash(bool useTimeout);
// The bundle resource name.html in the credits window; nothing when it is missing.
// Failures are posted.
void RunCreditsDialog(const UTF8String& resourceName, const UTF8String& title);
void RunCreditsDialogWithAbsolutePath(const UTF8String& path, const UTF8String& title);
// The folder that holds the application's resources (pages, images).
UTF8String ResourcesFolder();

// The splash window's origin for its content size on the main screen: centred
// across, its centre at 60 % of the screen's height.
struct SplashOrigin {
  double x, y;
};
SplashOrigin SplashWindowOrigin(double width, double height);

// The time-out of the start-up splash: 50 ticks to count down, so it closes at the
// 51st; a tick while another window is modal waits.
class SplashTimeout {
 public:
  // True when this tick closes the splash.
  bool Tick(bool splashIsModalWindow);

 private:
  int fRemaining = 50;
};

struct ShownSplash {
  bool useTimeout;
  UTF8String text;
};
struct ShownCredits {
  UTF8String path, title;
};
std::vector<ShownSplash> TakeShownSplashes();
std::vector<ShownCredits> TakeShownCredits();

}  // namespace Platform
