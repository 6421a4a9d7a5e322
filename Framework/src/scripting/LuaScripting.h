#pragma once
// Lua 5.1 scripts against a document. A script runs on a thread of its own; every call
// that reads or changes the model is carried out on the main thread through
// gMainThreadDispatch (served by the heartbeat) while the script thread waits.
//
// Lua is built as C and raises its errors with longjmp: no C++ object with a
// destructor is alive in a frame that a Lua error crosses. Each trampoline checks its
// arguments first, runs its C++ part inside its own handler (results and error text
// kept in the context), and raises the Lua error only once that part has returned.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Coordinates.h"
#include "ScriptDispatch.h"
#include "UTFString.h"

struct lua_State;
class Model;
class ModelObject;

namespace LuaScripting {

// One per running script, made and destroyed by the script thread.
class Context {
 public:
  Context(std::weak_ptr<Model> document, cross_thread_dispatch_site& site, lua_State* state);

  std::atomic<bool> fCancel{false};
  bool fFallOut = false;
  std::weak_ptr<Model> fDocument;
  cross_thread_dispatch_site& fSite;
  lua_State* fState;

  // What the C++ part of the current call leaves for its trampoline.
  std::string fError;
  double fNumbers[4] = {0, 0, 0, 0};
  bool fFlag = false;
  bool fPosted = false;  // a message waited when the main-thread part ended
  std::vector<std::weak_ptr<ModelObject>> fObjects;
  std::vector<UTF8String> fNames;
};

// The context of the running script, or none.
extern std::atomic<Context*> gOnlyOneContextSupportedRightNow;
void AddContext(Context* context);
void RemoveContext(Context* context);

// The Lua types: blocks holding one weak pointer each.
struct DocumentUserData {
  std::weak_ptr<Model> fModel;
  // Throws cancel_exception when the document is gone.
  std::shared_ptr<Model> GetModel() const;
  // The same check without taking a reference.
  const std::weak_ptr<Model>& Check() const;
};
struct ModelObjectUserData {
  std::weak_ptr<ModelObject> fObject;
  std::shared_ptr<ModelObject> GetModelObject() const;
};

// Opens "vrm.document" with the table `document`, "vrm.model_object" with the table
// `model_object`, and the globals get_unique_projection_names and sleep_milliseconds.
void OpenScriptAPI(lua_State* L);

// The waiting of sleep_milliseconds: 100 ms steps, the cancel flag checked after each;
// then the rest (NaN or negative: 0). False when cancelled during the steps.
bool SleepWatchingCancel(double ms, const std::atomic<bool>& cancel, void (*sleep)(unsigned));

// The runner. RunScript starts a run and returns at once; the script counts as running
// from then until its errors have been reported. A call while one runs does nothing.
void RunScript(const std::shared_ptr<Model>& document, const UTF8String& path);
bool IsScriptRunning();
void CancelScript();
// Whether the last run's chunk ended without an error (a fall-out and a cancel count
// as errors).
bool LastRunSucceeded();
// Waits until the last run's thread has ended (for the command line and tests).
void WaitForScriptThread();
// The "*.lua" files of the installation's and the user's scripts folders, sorted by
// their bytes.
void GetAvailableScripts(std::vector<UTF8String>& out);
// Posts "Script error: ^1" for a failed status; the error value is popped.
void report_errors(lua_State* L, int status);

}  // namespace LuaScripting
