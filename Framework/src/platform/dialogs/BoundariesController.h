#pragma once
// The boundaries dialog's cropping preview, and its wait at OK for it: up to 101 checks
// of the preview, a sleep of 50 ms between two. Tests count the checks through the sleep.
#include <functional>

namespace Platform {

// The side of the dialog's square cropping preview, in pixels.
constexpr unsigned kCroppingPreviewPixels = 200;

typedef std::function<void(unsigned milliseconds)> BoundariesWaitSleep;
// Answers the sleep it replaces; the default sleeps.
BoundariesWaitSleep SetBoundariesWaitSleep(BoundariesWaitSleep sleep);

}  // namespace Platform
