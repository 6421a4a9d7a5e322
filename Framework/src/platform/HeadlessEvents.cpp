// The key window, the current event and the cursor of the headless window system.
#include "HeadlessUI.h"

namespace Platform {
namespace {

struct EventState {
  IEventWindow* keyWindow = nullptr;
  InputEvent current;
  UTF8String cursor = UTF8String("arrowCursor");
};

EventState& Events() {
  static EventState state;
  return state;
}

}  // namespace

void SetKeyWindow(IEventWindow* window) { Events().keyWindow = window; }
IEventWindow* KeyWindow() { return Events().keyWindow; }

bool DeliverEvent(const InputEvent& event) {
  Events().current = event;
  if (!Events().keyWindow) return false;
  Events().keyWindow->SendEvent(event);
  return true;
}

const InputEvent& CurrentEvent() { return Events().current; }

void SetCursor(const UTF8String& name) { Events().cursor = name; }
const UTF8String& CurrentCursor() { return Events().cursor; }

void ResetHeadlessEvents() { Events() = EventState(); }

}  // namespace Platform
