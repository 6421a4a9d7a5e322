/*
 * Connects the slots of FrameworkServices to the program's own functions, so that code using the
 * slots need not name those classes. InstallServiceSlots only assigns; the work happens when a
 * slot is called, and must therefore run before the first such call. The lambdas capture nothing
 * and hold no state.
 */
#include "ServiceSlots.h"

#include <exception>

#include "DisplayListUtils.h"
#include "ErrorMessages.h"
#include "FrameworkServices.h"
#include "Model.h"
#include "ProjectionManager.h"
#include "Splash.h"
#include "StyleHierarchy.h"
#include "TileCache.h"

namespace Platform {

void InstallServiceSlots() {
  FrameworkServices::Services& services = FrameworkServices::Get();
  services.projectionSynonyms = [](const UTF8String& name, std::vector<UTF8String>& out) {
    ProjectionSynonyms(name, out);
  };
  services.persistHistoryOf = [](const std::shared_ptr<Model>& model) {
    FrameworkServices::PersistHistory history;
    // A null model yields an empty history instead of a failure.
    if (!model) return history;
    for (const Model::PersistHistoryEntry& entry : model->GetPersistHistory())
      history.emplace_back(UTF8String(entry.first), UTF8String(entry.second));
    return history;
  };
  services.runCreditsDialogWithAbsolutePath = &RunCreditsDialogWithAbsolutePath;
  // The result is dropped; the slot is called just to reach the instance.
  services.tileCacheInstance = [] { TileCache::Instance(); };
  services.cairoMemoryManager = [] { DisplayListUtils::GetCairoMemoryManager(); };
  // A coverage folder that cannot be found is reported; the program goes on without it.
  services.initializeCoverageDefinitions = [] {
    try {
      StyleHierarchy::InitializeCoverageDefinitions();
    } catch (const std::exception& e) {
      ErrorMessages::Pending::PostException(e);
    }
  };
}

}  // namespace Platform
