#pragma once
// Window rectangles between global screen coordinates (origin at the primary screen's
// bottom-left corner, y up) and the top-left-based form in which window frames are
// stored (whole numbers, y measured down from the top of the primary screen's visible
// frame); placing a restored window on the screen that suits it best; and the one
// conversion of the system's UTF-8 strings into text for the user interface.
#include <optional>
#include <vector>

#include "Coordinates.h"
#include "UTFString.h"

namespace Platform {

// A platform rectangle: origin and size in global screen coordinates.
struct ScreenRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// The screens' visible frames in list order (element 0 is the primary screen); an
// absent element counts as the zero rectangle. The headless default is one
// 1920 x 1080 screen whose visible frame is the whole screen.
std::vector<std::optional<ScreenRect>> Screens();
// The headless primary screen: 1920 x 1080 points at the origin.
constexpr ScreenRect kHeadlessMainScreen{0, 0, 1920, 1080};
void SetScreens(const std::vector<std::optional<ScreenRect>>& screens);
void ResetScreens();
// The primary screen's whole frame (the zero rectangle without screens).
ScreenRect MainScreenFrame();

// The overlap of two rectangles; the zero rectangle when it has no positive area.
ScreenRect IntersectionRect(const ScreenRect& a, const ScreenRect& b);

Rect2 TopLeftBasedScreenRect2FromNSRect(const ScreenRect& r);
ScreenRect NSRectFromTopLeftBasedScreenRect2(const Rect2& q);
ScreenRect GetMaximizedWindowRect();
bool IsWindowRectFullyVisible(const ScreenRect& r);
// Larger is better: the common area when they overlap, else 0 or less.
double CalculateFitMetric(const Rect2& window, const Rect2& frame);
Rect2 BestFitOfRectWithinFrame(const Rect2& r, const Rect2& frame);
ScreenRect BestFitWindowRect(const ScreenRect& r);

// New document windows without a stored frame cascade five places deep: the place of
// the next one (0, 1, 2, 3, 4, then 0 again), shared by every window of the run.
unsigned NextWindowCascadePlace();
void ResetWindowCascade();
// The top-left-based frame of a new document window at cascade place k: three
// quarters of the maximised rectangle along its tighter axis, in the page's aspect
// (the maximised rectangle's own without a usable page), its top-left corner 38 + 24k
// right of and 4 + 24k below the primary screen's visible top-left corner.
Rect2 CascadedWindowRect2(const ScreenRect& maximized, const Vector2& pageSize, unsigned k);

// The length (1 to 4) of the well-formed UTF-8 sequence at p, or 0 (also for null
// and for the terminating NUL).
int UTF8ValidateOneChar(const char* p);
// The text up to the first NUL, each byte that starts no well-formed sequence shown
// as "<XX>" (its value in upper-case hexadecimal). Never fails.
UTF8String UTF8StringToNSString(const UTF8String& s);

}  // namespace Platform
