// Stands in for the Scripts menu: varmolt script DOC FILE.lua runs the script against
// DOC (a new page when DOC does not exist) with the application's heartbeat serving
// its calls, waits until nothing renders, and saves DOC only when the script ended
// without an error.
// Exits 1 on a script error, 130 after Ctrl-C.
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "ErrorMessages.h"
#include "File.h"
#include "LuaScripting.h"
#include "Model.h"
#include "Platform.h"
#include "ThreadRenderedObjectManager.h"
#include "ThreadStuff.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) { gInterrupted = 1; }

constexpr double kStepSeconds = 0.05;

bool SomethingRenders(const std::shared_ptr<Model>& model) {
  return ThreadRenderedObjectManager::Instance()->ModelHasRegisteredObjects(model);
}

}  // namespace

int RunScriptCommand(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "varmolt script: give DOC and FILE.lua\n");
    return 2;
  }
  const UTF8String path(argv[2]), script(argv[3]);
  const std::shared_ptr<Model> model = File::Exist(path) ? VrmDocumentUtils::ReconstituteDocumentFromFile(path)
                                                         : VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  if (!model) {
    Platform::RunMainLoopFor(0);
    return 1;  // the reason is posted
  }
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  struct sigaction previous {};
  sigaction(SIGINT, &action, &previous);
  LuaScripting::RunScript(model, script);
  bool renderingCancelled = false;
  while (LuaScripting::IsScriptRunning() || SomethingRenders(model)) {
    if (gInterrupted) {
      LuaScripting::CancelScript();  // again each step: the script may not have started yet
      if (!renderingCancelled) {
        renderingCancelled = true;
        std::vector<std::shared_ptr<IThreadRenderedObject>> rendering;
        ThreadRenderedObjectManager::Instance()->GetRegisteredObjectsInModel(model, rendering);
        for (const auto& object : rendering) object->CancelRendering();
      }
    }
    Platform::RunMainLoopFor(kStepSeconds);
  }
  LuaScripting::WaitForScriptThread();
  sigaction(SIGINT, &previous, nullptr);
  int status = 0;
  if (gInterrupted)
    status = 130;
  else if (!LuaScripting::LastRunSucceeded() || !VrmDocumentUtils::PersistDocumentToFile(model, path))
    status = 1;
  Platform::RunMainLoopFor(0);  // show what was posted
  return status;
}
