/*
 * Holds one process-wide set of slots; Reset assigns new defaults into the same object, so
 * references obtained from Get stay valid.
 */
#include "FrameworkServices.h"

namespace FrameworkServices {

namespace {

Services Defaults() {
  Services s;
  s.projectionSynonyms = [](const UTF8String&, std::vector<UTF8String>& out) { out.clear(); };
  s.tileCacheInstance = [] {};
  s.cairoMemoryManager = [] {};
  s.initializeCoverageDefinitions = [] {};
  s.primaryMonitorPixelsPerPoint = [] { return 1.0; };
  s.primaryMonitorDPIScaling = [] { return 1.0; };
  s.openURLInBrowser = [](const UTF8String&) {};
  s.runCreditsDialogWithAbsolutePath = [](const UTF8String&, const UTF8String&) {};
  s.persistHistoryOf = [](const std::shared_ptr<Model>&) { return PersistHistory(); };
  return s;
}

}  // namespace

Services& Get() {
  // Built on the first call, so static initializers elsewhere can already use the slots.
  static Services services = Defaults();
  return services;
}

void Reset() { Get() = Defaults(); }

}  // namespace FrameworkServices
