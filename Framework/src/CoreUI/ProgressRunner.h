#pragma once
// Runs a worker thread under the progress window: the calling thread starts the
// thread and waits for it. When it has not ended within kProgressWindowDelay, the
// window opens (through the installed user-interface backend, when there is one) and
// shows the shared progress label, and with the determinate form the shared fraction,
// at every poll of kProgressPollInterval. The wait runs no main loop, so no timer
// fires meanwhile. Cancel in the window cancels the thread and waits for it.
//
// What the thread raises is handled by the thread layer (a cancellation silently,
// anything else posted to the pending errors); the caller learns the outcome from the
// thread's own state.
#include "ThreadStuff.h"

namespace Progress {

constexpr double kProgressWindowDelay = 1.0;
constexpr double kProgressPollInterval = 0.1;

void RunThreadWithDeterminateProgress(thread_base& thread);
void RunThreadWithIndeterminateProgress(thread_base& thread);

}  // namespace Progress
