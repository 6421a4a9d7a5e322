#include "PlatformHooks.h"

namespace PlatformHooks {

namespace {
Hooks& Installed() {
  static Hooks* hooks = new Hooks;  // lives to the process's end: posts may come from late destructors
  return *hooks;
}
}  // namespace

void Install(const Hooks& hooks) { Installed() = hooks; }
const Hooks& Get() { return Installed(); }

}  // namespace PlatformHooks
