#pragma once
// The site through which the script thread has its document calls run on the main
// thread, and the heartbeat that serves it.
#include "ThreadStuff.h"

namespace LuaScripting {
extern cross_thread_dispatch_site gMainThreadDispatch;
// Runs at most one queued call; called from the main thread's heartbeat.
bool MainThreadPeriodicDispatch();
}  // namespace LuaScripting

namespace Heartbeat {
// Starts the 0.05 s main-run-loop timer (once); returns its timer id (0 without a run loop).
int Start();
void Stop();
// What one tick does: the automatic test run, then one queued script call.
void Tick();
}  // namespace Heartbeat
