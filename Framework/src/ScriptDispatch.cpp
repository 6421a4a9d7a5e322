/*
 * A repeating timer calls dispatch_one on the shared dispatch site once per tick.
 */
#include "ScriptDispatch.h"

#include "Platform.h"

namespace LuaScripting {

cross_thread_dispatch_site gMainThreadDispatch;

void MainThreadPeriodicDispatch() { gMainThreadDispatch.dispatch_one(); }

}  // namespace LuaScripting

namespace Heartbeat {
namespace {
// Zero means no timer; otherwise a second Start returns the existing one.
int gTimer = 0;
}

void Tick() { LuaScripting::MainThreadPeriodicDispatch(); }

int Start() {
  if (!gTimer) gTimer = Platform::AddTimer(0.05, true, &Tick);
  return gTimer;
}

void Stop() {
  if (gTimer) Platform::RemoveTimer(gTimer);
  gTimer = 0;
}

}  // namespace Heartbeat
