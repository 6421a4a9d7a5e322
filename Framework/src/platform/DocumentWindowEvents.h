#pragma once
// The document window as the headless key window: a press in the rulers' corner box
// goes to the overlay until its release; every other mouse event and every key goes
// to the document view, the window's first responder. Main thread only.
#include "HeadlessUI.h"

namespace Platform {

class MyWindowController;

class DocumentWindowEvents : public IEventWindow {
 public:
  explicit DocumentWindowEvents(MyWindowController& controller) : fController(controller) {}
  void SendEvent(const InputEvent& event) override;

 private:
  MyWindowController& fController;
  bool fCornerTracking = false;
};

// The window's key window for its lifetime; the previous one returns after.
class KeyWindowScope {
 public:
  explicit KeyWindowScope(MyWindowController& controller) : fEvents(controller), fPrevious(KeyWindow()) {
    SetKeyWindow(&fEvents);
  }
  ~KeyWindowScope() { SetKeyWindow(fPrevious); }
  KeyWindowScope(const KeyWindowScope&) = delete;
  KeyWindowScope& operator=(const KeyWindowScope&) = delete;

 private:
  DocumentWindowEvents fEvents;
  IEventWindow* fPrevious;
};

}  // namespace Platform
