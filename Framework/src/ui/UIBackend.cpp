/*
 * Keeps the one installed backend and routes the toolkit's timer, thread and control calls to it.
 * InstallBackend must run before a timer or an OwnedControl is made, because GetBackend throws
 * while the slot is empty.
 */
#include "UIBackend.h"

#include <stdexcept>

#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "FrameworkServices.h"
#include "VrmAssert.h"

namespace CoreUI {

namespace {

// Kept to the process's end: menus in static singletons release their handles
// during exit.
std::shared_ptr<Backend>& Installed() {
  static auto* backend = new std::shared_ptr<Backend>;
  return *backend;
}

}  // namespace

void InstallBackend(std::shared_ptr<Backend> backend) {
  Installed() = std::move(backend);
  FrameworkServices::Services& services = FrameworkServices::Get();
  services.primaryMonitorDPIScaling = &PrimaryMonitorDPIScaling;
  services.primaryMonitorPixelsPerPoint = &PrimaryMonitorPixelsPerPoint;
  services.openURLInBrowser = &OpenURLInBrowser;
}

bool HasBackend() { return Installed() != nullptr; }

Backend& GetBackend() {
  Backend* backend = Installed().get();
  if (!backend) {
    // The throw still prevents a null dereference if the assertion returns.
    VRM_ASSERT(backend != nullptr);
    throw std::logic_error("No user-interface backend is installed");
  }
  return *backend;
}

// HasBackend is tested first so that a call before installation answers true instead of throwing.
bool OnMainThread() { return !HasBackend() || GetBackend().IsMainThread(); }

int AddTimer(double intervalSeconds, bool repeats, std::function<void()> fire, bool runsInModalLoops) {
  return GetBackend().AddTimer(intervalSeconds, repeats, runsInModalLoops, std::move(fire));
}

void RemoveTimer(int timer) { GetBackend().RemoveTimer(timer); }

OwnedControl::OwnedControl(ControlKind kind) : fControl(GetBackend().NewControl(kind)) {}

OwnedControl::~OwnedControl() {
  // The handle goes to the backend installed at this moment, which must be able to release it.
  if (fControl) GetBackend().ReleaseControl(fControl);
}

}  // namespace CoreUI
