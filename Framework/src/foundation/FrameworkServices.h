#pragma once
// Services of other subsystems that the framework utilities call, as slots
// that those subsystems fill at start-up. Each slot starts with the least
// behaviour: no synonyms, a monitor of one pixel per point, nothing opened or
// shown, no persist history.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "UTFString.h"

class Model;

namespace FrameworkServices {

typedef std::vector<std::pair<UTF8String, UTF8String>> PersistHistory;  // (time, record)

struct Services {
  // Every registered name of a projection (emptied first; empty when unknown).
  std::function<void(const UTF8String&, std::vector<UTF8String>&)> projectionSynonyms;
  // Start-up allocations: tile cache, display-list memory manager, coverage definitions.
  std::function<void()> tileCacheInstance;
  std::function<void()> cairoMemoryManager;
  std::function<void()> initializeCoverageDefinitions;
  // The main monitor.
  std::function<double()> primaryMonitorPixelsPerPoint;
  std::function<double()> primaryMonitorDPIScaling;
  std::function<void(const UTF8String&)> openURLInBrowser;
  // Shows an HTML file in the modal HTML window; returns when it is closed.
  std::function<void(const UTF8String& path, const UTF8String& title)> runCreditsDialogWithAbsolutePath;
  // The persist history of a document, in the order the entries were appended.
  std::function<PersistHistory(const std::shared_ptr<Model>&)> persistHistoryOf;
};

// The process-wide slots; set them before other threads start.
Services& Get();
// Puts every slot back to its least behaviour.
void Reset();

}  // namespace FrameworkServices
