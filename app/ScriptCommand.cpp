// varmolt script DOC FILE.lua: the Scripts menu: runs the script against
// DOC (a new page when DOC does not exist) with the application's heartbeat serving
// its calls, waits until nothing renders, and saves DOC only when the script ended
// without an error.
// Exits 1 on a script error, 130 after Ctrl-C.
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "CommandLine.h"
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

class ScriptCommand : public CommandLine::Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fPath, "the document (a new page when it does not exist)", true);
    AddPath(app, "FILE.lua", fScript, "the Lua script")->required();
  }
  int Run() override {
    const bool made = !File::Exist(fPath);
    const unsigned long mark = ErrorMessages::Pending::PostCount();
    const std::shared_ptr<Model> model =
        made ? DocumentCommands::MakeDocument() : VrmDocumentUtils::ReconstituteDocumentFromFile(fPath);
    if (!model) return CommandLine::kFailed;  // the reason is posted
    // A map the script draws that fails, or an error it posts, fails the job.
    DocumentCommands::JobRenderings job(model, fPath, mark);
    job.Hold();
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    struct sigaction previous {};
    sigaction(SIGINT, &action, &previous);
    // The maps that render as the document opens are done before the script runs: the
    // script may replace one that failed.
    while (SomethingRenders(model) && !gInterrupted) Platform::RunMainLoopFor(kStepSeconds);
    job.Opened();
    job.Hold();  // the script's errors wait for the job's line
    LuaScripting::RunScript(model, fScript);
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
    if (gInterrupted) return 130;
    // The script's error, or a map's, is said in the job's one line.
    if (job.Failed()) return job.Fail();
    if (!LuaScripting::LastRunSucceeded()) return CommandLine::kFailed;
    if (!job.Save(fPath, made)) return CommandLine::kFailed;
    return CommandLine::kSucceeded;
  }
  UTF8String fPath, fScript;
};

const CommandLine::Registration kRegistration{{"script", CommandLine::Group::kDocuments,
                                               "run the Lua script against DOC; DOC is saved when it ends well",
                                               &CommandLine::Make<ScriptCommand>}};

}  // namespace
