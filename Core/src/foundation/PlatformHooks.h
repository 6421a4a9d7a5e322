#pragma once
// What the core asks of the user interface, as hooks that the platform layer
// installs at start-up. With a hook missing the core stays headless: posted
// errors wait in the queue, assertions take the configured headless answer, a
// fatal error is written to standard error and no timer runs.
#include <functional>

#include "UTFString.h"

namespace PlatformHooks {

struct Hooks {
  // Asks the main thread to show the pending errors, without waiting.
  std::function<void()> wakePendingErrorDrain;
  // Shows the assertion dialog; answers 'd' (Debug), 'i' (Ignore These) or 's' (Skip).
  std::function<char(const UTF8String& message, const UTF8String& information)> assertionAnswer;
  // Shows the fatal alert; the caller ends the process afterwards.
  std::function<void(const UTF8String& text)> fatalAlert;
  // Main run loop timers; 0 when no timer could be made.
  std::function<int(double intervalSeconds, bool repeats, std::function<void()> fire)> addTimer;
  std::function<void(int timer)> removeTimer;
  // Queues a call for the main run loop and returns at once; without it calls that
  // other threads post for the main thread are dropped.
  std::function<void(std::function<void()> call)> postToMainThread;
};

// Install before other threads start; an empty hook means headless behaviour.
void Install(const Hooks& hooks);
const Hooks& Get();

}  // namespace PlatformHooks
