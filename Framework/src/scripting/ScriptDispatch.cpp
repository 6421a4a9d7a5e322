#include "ScriptDispatch.h"

#include "AutoTest.h"
#include "PlatformHooks.h"

namespace LuaScripting {

cross_thread_dispatch_site gMainThreadDispatch;

bool MainThreadPeriodicDispatch() { return gMainThreadDispatch.dispatch_one(); }

}  // namespace LuaScripting

namespace Heartbeat {
namespace {
int gTimer = 0;
}

// The automatic test run advances first, then one queued script call runs.
void Tick() {
  AutoTest::Heartbeat();
  LuaScripting::MainThreadPeriodicDispatch();
}

int Start() {
  const auto& addTimer = PlatformHooks::Get().addTimer;
  if (!gTimer && addTimer) gTimer = addTimer(0.05, true, &Tick);
  return gTimer;
}

void Stop() {
  const auto& removeTimer = PlatformHooks::Get().removeTimer;
  if (gTimer && removeTimer) removeTimer(gTimer);
  gTimer = 0;
}

}  // namespace Heartbeat
