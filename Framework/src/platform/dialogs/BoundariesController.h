#pragma once
// The boundaries dialog's wait at OK for the cropping preview: up to 101 checks of the
// preview, a sleep of 50 ms between two. Tests count the checks through the sleep.
#include <functional>

namespace Platform {

typedef std::function<void(unsigned milliseconds)> BoundariesWaitSleep;
// Answers the sleep it replaces; the default sleeps.
BoundariesWaitSleep SetBoundariesWaitSleep(BoundariesWaitSleep sleep);

}  // namespace Platform
