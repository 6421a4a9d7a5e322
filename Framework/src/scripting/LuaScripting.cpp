/*
 * Runs one Lua script at a time on its own thread and gives it functions that work on a document.
 * RunScript starts the thread, which builds a Lua state, installs the API, registers a Context and
 * runs the file. An API function reads its arguments, does its C++ work inside RunPart, sends
 * document changes to the main thread through OnMainThread and then pushes results kept in the
 * Context. Failures and cancellation leave through FallOut as a Lua error. Since such an error can
 * jump over destructors, C++ objects must be gone or owned by the Context before a Lua call that
 * may raise.
 */
#include "LuaScripting.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "AutoTest.h"
#include "DisplayList.h"
#include "DocumentController.h"
#include "DrawableText.h"
#include "ErrorMessages.h"
#include "File.h"
#include "Formatting.h"
#include "GraphicsMatrix.h"
#include "Model.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "SpecialFolders.h"
#include "ThreadRenderedObjectManager.h"
#include "ThreadStuff.h"
#include "VrmDocument.h"
#include "VrmPageItem.h"

namespace LuaScripting {

// Atomic because the script thread reads it without gContextMutex. The mutex is needed only where
// another thread uses the context, in CancelScript.
std::atomic<Context*> gOnlyOneContextSupportedRightNow{nullptr};

namespace {
// Held while the context is registered or unregistered and while the main thread sets
// its cancel flag, so that the flag is never set on a context being destroyed.
std::mutex gContextMutex;
}  // namespace

Context::Context(std::weak_ptr<Model> document, cross_thread_dispatch_site& site, lua_State* state)
    : fDocument(std::move(document)), fSite(site), fState(state) {}

void AddContext(Context* context) {
  const std::lock_guard<std::mutex> lock(gContextMutex);
  gOnlyOneContextSupportedRightNow.store(context);
}
// Ignores its argument, as only one context is registered at a time. Taking the mutex waits for a
// CancelScript in progress, so this must run before the context is destroyed.
void RemoveContext(Context*) {
  const std::lock_guard<std::mutex> lock(gContextMutex);
  gOnlyOneContextSupportedRightNow.store(nullptr);
}

std::shared_ptr<Model> DocumentUserData::GetModel() const {
  std::shared_ptr<Model> model = fModel.lock();
  if (!model) throw cancel_exception();
  return model;
}

// Tests without taking a strong reference. The caller carries the weak pointer to the main thread,
// where Lock tests it again, because the document may close in between.
const std::weak_ptr<Model>& DocumentUserData::Check() const {
  if (fModel.expired()) throw cancel_exception();
  return fModel;
}

std::shared_ptr<ModelObject> ModelObjectUserData::GetModelObject() const {
  std::shared_ptr<ModelObject> object = fObject.lock();
  if (!object) throw cancel_exception();
  return object;
}

bool SleepWatchingCancel(double ms, const std::atomic<bool>& cancel, void (*sleep)(unsigned)) {
  // For 250 ms it sleeps 100, checks, sleeps 100, checks, sleeps the remaining 50 and returns
  // true. Exactly 100 goes straight to the final sleep, after which the flag is not read here.
  // Negative values sleep 0.
  while (ms > 100) {
    sleep(100);
    if (cancel.load()) return false;
    ms -= 100;
  }
  sleep(ms > 0 ? static_cast<unsigned>(ms) : 0u);  // NaN compares false
  return true;
}

namespace {

const char* const kDocumentType = "vrm.document";
const char* const kModelObjectType = "vrm.model_object";
// Reserved error value: report_errors stays silent when a script ends with it.
const char* const kFallOut = "error_fallout";

// ---------------------------------------------------------------------------
// Falling out. Nothing here holds a C++ object when lua_error runs.

[[noreturn]] void FallOut(lua_State* L, Context& context) {
  // Set before the jump, since lua_error does not come back. FallOutAfterFailure reads it to avoid
  // posting a text after a fall-out.
  context.fFallOut = true;
  lua_pushstring(L, kFallOut);
  lua_error(L);
  std::abort();  // lua_error does not return
}

void PostText(const std::string& text) noexcept { ErrorMessages::Pending::Post(UTF8String(text)); }

[[noreturn]] void FallOutWithError(lua_State* L, Context& context) {
  // The text is kept in the context, so no local string is alive when lua_error jumps.
  PostText(context.fError);
  FallOut(L, context);
}

// After a C++ part threw: an exception after a fall-out is not posted a second time.
[[noreturn]] void FallOutAfterFailure(lua_State* L, Context& context) {
  if (context.fFallOut) FallOut(L, context);
  FallOutWithError(L, context);
}

// Runs work on the main thread and notes whether a message waits once it is done:
// seen there, before the main loop's error drain can take it.
template <class Work>
auto OnMainThread(Context& context, Work work) -> decltype(work()) {
  using Result = decltype(work());
  if constexpr (std::is_void_v<Result>) {
    // For void work only the flag travels back. The message queue is looked at in the same
    // main-thread call as the work, and the result is stored in the context on the script thread.
    context.fPosted = cross_thread_call(context.fSite, [work] {
      work();
      return !ErrorMessages::Pending::Empty();
    });
  } else {
    // The value and the flag come back as a pair, for the same reason as above: a separate call to
    // read the flag could come after the queue was drained.
    std::pair<Result, bool> result = cross_thread_call(context.fSite, [work] {
      Result value = work();
      return std::make_pair(std::move(value), !ErrorMessages::Pending::Empty());
    });
    context.fPosted = result.second;
    return std::move(result.first);
  }
}

// After every call: a waiting message or a cancel ends the script.
void FallOutIfPendingOrCancelled(lua_State* L, Context& context) {
  // Copied and cleared before the possible jump, so that one message ends one call and does not
  // affect a later one. The queue is also checked directly, for messages that the script thread's
  // own work posted.
  const bool posted = context.fPosted;
  context.fPosted = false;
  if (posted || !ErrorMessages::Pending::Empty()) FallOut(L, context);
  if (context.fCancel.load()) FallOut(L, context);
}

Context& ContextFromLuaState(lua_State* L) {
  // The state must be the one the context was made for. A Lua coroutine has a lua_State of its
  // own, so an API call from inside one gets this error.
  Context* context = gOnlyOneContextSupportedRightNow.load();
  if (!context || context->fState != L) {
    lua_pushstring(L, "Unrecognized lua_State");
    lua_error(L);
    std::abort();
  }
  return *context;
}

// Runs the C++ part of a call; false, with the text in the context, when it threw.
template <class Part>
bool Guarded(Context& context, Part&& part) noexcept {
  // Turns every C++ exception into a return value, so that none travels through Lua's C frames.
  // The text is saved and the handler left before anyone calls lua_error.
  try {
    part();
    return true;
  } catch (const std::exception& e) {
    const char* what = e.what();
    context.fError = what && *what ? what : "Unrecorded exception - possibly out of memory";
  } catch (...) {
    context.fError = "Unknown exception (not a std::exception)";
  }
  return false;
}

template <class Part>
void RunPart(lua_State* L, Context& context, Part&& part) {
  // By now the part has returned and its locals are destroyed, so both ways of falling out may
  // jump. A part that succeeded can still end the script here, through a posted message or a
  // cancel; results must therefore sit in the context or in plain variables.
  if (!Guarded(context, std::forward<Part>(part))) FallOutAfterFailure(L, context);
  FallOutIfPendingOrCancelled(L, context);
}

DocumentUserData* check_document(lua_State* L, int index) {
  // Raises a Lua error for any other type, so callers get a usable pointer. It is called outside
  // RunPart because it can jump.
  return static_cast<DocumentUserData*>(luaL_checkudata(L, index, kDocumentType));
}
ModelObjectUserData* check_model_object(lua_State* L, int index) {
  return static_cast<ModelObjectUserData*>(luaL_checkudata(L, index, kModelObjectType));
}

// Pushes a new block; the weak pointer's copy cannot throw.
void document_construct(lua_State* L, const std::weak_ptr<Model>& model) {
  // The order matters: the block is allocated first, since that may raise; then the object is
  // constructed; the metatable comes last, so __gc can never run on a block without an object.
  void* block = lua_newuserdata(L, sizeof(DocumentUserData));
  new (block) DocumentUserData{model};
  luaL_getmetatable(L, kDocumentType);
  lua_setmetatable(L, -2);
}
void model_object_construct(lua_State* L, const std::weak_ptr<ModelObject>& object) {
  void* block = lua_newuserdata(L, sizeof(ModelObjectUserData));
  new (block) ModelObjectUserData{object};
  luaL_getmetatable(L, kModelObjectType);
  lua_setmetatable(L, -2);
}

int document_gc(lua_State* L) {
  // Lua owns the memory and frees it; only the destructor is run here, which drops the weak
  // reference.
  static_cast<DocumentUserData*>(lua_touserdata(L, 1))->~DocumentUserData();
  return 0;
}
int model_object_gc(lua_State* L) {
  static_cast<ModelObjectUserData*>(lua_touserdata(L, 1))->~ModelObjectUserData();
  return 0;
}

template <class Interface>
std::shared_ptr<Interface> As(const std::shared_ptr<ModelObject>& object) {
  // A wrong kind of object becomes an exception, which RunPart posts as a message before ending
  // the script.
  std::shared_ptr<Interface> result = QueryInterface<Interface>(object);
  if (!result) throw std::runtime_error("Inappropriate object type for operation");
  return result;
}

// The main thread locks again: the script thread never holds the last reference.
template <class T>
std::shared_ptr<T> Lock(const std::weak_ptr<T>& weak) {
  std::shared_ptr<T> strong = weak.lock();
  if (!strong) throw cancel_exception();
  return strong;
}

// ---------------------------------------------------------------------------
// The main-thread parts.

Vector2 MT_document_get_size(const std::shared_ptr<Model>& model) {
  return As<IVrmDocument>(model->GetRootObject())->GetSize();
}
void MT_document_set_size(const std::shared_ptr<Model>& model, Vector2 size) {
  DocumentController(model).DoDocumentSize(size);
}
void MT_document_place_test_map(const std::shared_ptr<Model>& model, unsigned kind, const UTF8String& name,
                                unsigned variant) {
  DocumentController(model).DoPlaceTestMap(kind, name, variant, 2.0);
}
void MT_document_place_vector_test(const std::shared_ptr<Model>& model, const std::shared_ptr<DisplayList>& list,
                                   Rect2 bounds, double resolution) {
  DocumentController(model).DoNewPlacedVectorTest(list, bounds, resolution);
}
std::vector<std::shared_ptr<ModelObject>> MT_document_get_page_items(const std::shared_ptr<Model>& model) {
  std::vector<std::shared_ptr<ModelObject>> children;
  VrmDocumentUtils::GetEnclosingGroupOf(model)->GetAllChildren(children);
  return children;
}
void MT_model_object_translate(const std::shared_ptr<ModelObject>& object, Vector2 delta) {
  const std::shared_ptr<Model> model = object->GetModel();
  // A live object may belong to no model; that is treated like a closed document.
  if (!model) throw cancel_exception();
  DocumentController(model).DoTranslate({object}, delta, false);
}

// ---------------------------------------------------------------------------
// The trampolines.

int document_get_trampoline(lua_State* L) {
  Context& context = ContextFromLuaState(L);
  bool alive = false;
  // The strong pointer is a temporary inside the part; only the bool is left when FallOut may
  // jump.
  RunPart(L, context, [&] { alive = static_cast<bool>(context.fDocument.lock()); });
  if (!alive) FallOut(L, context);
  // The script receives a weak reference, so holding it does not keep the document open; the
  // methods test it again at each use.
  document_construct(L, context.fDocument);
  return 1;
}

int document_get_size_trampoline(lua_State* L) {
  Context& context = ContextFromLuaState(L);
  DocumentUserData* document = check_document(L, 1);
  RunPart(L, context, [&] {
    // The lambda sent to the main thread captures a copy of the weak pointer, not a pointer into
    // Lua's memory.
    const std::weak_ptr<Model> weak = document->Check();
    const Vector2 size =
        OnMainThread(context, [weak] { return MT_document_get_size(Lock(weak)); });
    context.fNumbers[0] = size.x;
    context.fNumbers[1] = size.y;
  });
  lua_pushnumber(L, context.fNumbers[0]);
  lua_pushnumber(L, context.fNumbers[1]);
  return 2;
}

int document_set_size_trampoline(lua_State* L) {
  Context& context = ContextFromLuaState(L);
  DocumentUserData* document = check_document(L, 1);
  // Read before RunPart, because these checks can jump and would skip the destructors of objects
  // inside the part. A bad argument thus raises its Lua error before the document is touched.
  const double width = luaL_checknumber(L, 2), height = luaL_checknumber(L, 3);
  RunPart(L, context, [&] {
    const std::weak_ptr<Model> weak = document->Check();
    OnMainThread(context, [weak, width, height] { MT_document_set_size(Lock(weak), Vector2(width, height)); });
  });
  return 0;
}

int document_is_drawing_trampoline(lua_State* L) {
  Context& context = ContextFromLuaState(L);
  DocumentUserData* document = check_document(L, 1);
  RunPart(L, context, [&] {
    // Asked directly from the script thread: the registry has its own lock, so no trip to the main
    // thread is needed.
    context.fFlag = ThreadRenderedObjectManager::Instance()->ModelHasRegisteredObjects(document->GetModel());
  });
  lua_pushboolean(L, context.fFlag);
  return 1;
}

int document_place_test_map_trampoline(lua_State* L) {
  Context& context = ContextFromLuaState(L);
  DocumentUserData* document = check_document(L, 1);
  // The cast wraps modulo 2^32, so -1 arrives as 4294967295.
  const unsigned kind = static_cast<uint32_t>(luaL_checkinteger(L, 2));
  size_t length = 0;
  const char* name = luaL_checklstring(L, 3, &length);
  const unsigned variant = static_cast<uint32_t>(luaL_checkinteger(L, 4));
  RunPart(L, context, [&] {
    const std::weak_ptr<Model> weak = document->Check();
    // Copied with its length while the Lua string is still on the stack; main-thread work uses the
    // copy.
    const UTF8String projection(std::string(name, length));
    OnMainThread(context, [weak, kind, projection, variant] {
      MT_document_place_test_map(Lock(weak), kind, projection, variant);
    });
  });
  return 0;
}

int document_place_label_trampoline(lua_State* L) {
  Context& context = ContextFromLuaState(L);
  DocumentUserData* document = check_document(L, 1);
  size_t length = 0;
  const char* text = luaL_checklstring(L, 2, &length);
  // The temporary string is destroyed when the condition has been evaluated, before luaL_argerror
  // jumps.
  if (!IsWellFormedUTF8(std::string(text, length))) luaL_argerror(L, 2, "UTF-8 text expected");
  RunPart(L, context, [&] {
    // Recorded entirely on the script thread. The port is released at the end of the inner block,
    // and the main thread receives the finished list.
    const std::shared_ptr<DisplayList> list = std::make_shared<DisplayList>();
    {
      const std::shared_ptr<IGraphicsPort> port = std::make_shared<OptimizingGraphicsPortRecorder>(list);
      port->setup_default_gstate();
      // The text stands upright in the item's y-down space, its baseline 10 points down.
      port->transform(GraphicsMatrix(1, 0, 0, 1, 0, 20));
      // The translation by 20 takes y = -10 to 10, halfway down the 20 high bounds used below.
      port->show_text(0, -10, UTF8String(std::string(text, length)));
    }
    const std::weak_ptr<Model> weak = document->Check();
    // The bounds are 200 by 20 whatever the length of the text.
    OnMainThread(context, [weak, list] {
      MT_document_place_vector_test(Lock(weak), list, Rect2(0, 0, 200, 20), 300.0);
    });
  });
  return 0;
}

int document_get_page_items_trampoline(lua_State* L) {
  Context& context = ContextFromLuaState(L);
  DocumentUserData* document = check_document(L, 1);
  RunPart(L, context, [&] {
    const std::weak_ptr<Model> weak = document->Check();
    context.fObjects = OnMainThread(context, [weak] {
      // The strong references live and die on the main thread; only weak ones cross back to the
      // script thread.
      const std::vector<std::shared_ptr<ModelObject>> children = MT_document_get_page_items(Lock(weak));
      return std::vector<std::weak_ptr<ModelObject>>(children.begin(), children.end());
    });
  });
  // Building the table can raise, for instance when memory runs out. The vector sits in the
  // context rather than in a local, so a jump leaks nothing.
  lua_createtable(L, static_cast<int>(context.fObjects.size()), 0);
  for (size_t i = 0; i < context.fObjects.size(); ++i) {
    model_object_construct(L, context.fObjects[i]);
    // Lua counts from 1: element 0 is stored under key 1. The call pops the new userdata, leaving
    // the table on top for the next round.
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  context.fObjects.clear();
  return 1;
}

int model_object_get_draw_rect_trampoline(lua_State* L) {
  Context& context = ContextFromLuaState(L);
  ModelObjectUserData* object = check_model_object(L, 1);
  RunPart(L, context, [&] {
    const std::weak_ptr<ModelObject> weak = object->fObject;
    // A temporary ModelObjectUserData is made on the main thread just to use its check for an
    // object that has died.
    const Rect2 r = OnMainThread(context, [weak] {
      return As<IVrmPageItem>(ModelObjectUserData{weak}.GetModelObject())->GetDrawRect();
    });
    context.fNumbers[0] = r.x0;
    context.fNumbers[1] = r.y0;
    context.fNumbers[2] = r.x1;
    context.fNumbers[3] = r.y1;
  });
  // Pushes every element of fNumbers, in the order x0, y0, x1, y1; the return value has to match
  // that array's size.
  for (double v : context.fNumbers) lua_pushnumber(L, v);
  return 4;
}

int model_object_translate_trampoline(lua_State* L) {
  Context& context = ContextFromLuaState(L);
  ModelObjectUserData* object = check_model_object(L, 1);
  // Done before the numbers are read, so an object of the wrong type is reported ahead of a bad
  // argument.
  if (!Guarded(context, [&] { As<IVrmPageItem>(object->GetModelObject()); })) FallOutAfterFailure(L, context);
  const double dx = luaL_checknumber(L, 2), dy = luaL_checknumber(L, 3);
  RunPart(L, context, [&] {
    const std::weak_ptr<ModelObject> weak = object->fObject;
    OnMainThread(context, [weak, dx, dy] { MT_model_object_translate(Lock(weak), Vector2(dx, dy)); });
  });
  return 0;
}

int get_unique_projection_names_trampoline(lua_State* L) {
  Context& context = ContextFromLuaState(L);
  // The names are collected in the context for the same reason as fObjects: the table is built
  // after the part has ended and may raise.
  RunPart(L, context, [&] { AutoTest::GetUniqueProjectionNames(context.fNames); });
  lua_createtable(L, static_cast<int>(context.fNames.size()), 0);
  for (size_t i = 0; i < context.fNames.size(); ++i) {
    lua_pushlstring(L, context.fNames[i].Units().data(), context.fNames[i].Units().size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  context.fNames.clear();
  return 1;
}

int sleep_milliseconds_trampoline(lua_State* L) {
  Context& context = ContextFromLuaState(L);
  const double ms = luaL_checknumber(L, 1);
  bool cancelled = false;
  // The instruction hook cannot fire while a C function sleeps, so the sleep watches the cancel
  // flag itself and ends within about 100 ms of it.
  RunPart(L, context, [&] { cancelled = !SleepWatchingCancel(ms, context.fCancel, &::sleep_milliseconds); });
  if (cancelled) FallOut(L, context);
  return 0;
}

// pcall and xpcall as Lua's own, except that a cancelled script's error passes on: a
// script cannot catch its cancellation.
bool Cancelled() {
  // Compares no lua_State, unlike ContextFromLuaState, so pcall and xpcall also work inside a
  // coroutine.
  Context* context = gOnlyOneContextSupportedRightNow.load();
  return context && context->fCancel.load();
}

int pcall_trampoline(lua_State* L) {
  luaL_checkany(L, 1);
  // The function sits below its arguments, hence the minus one: with a function and two arguments
  // the top is 3 and two are passed. If it returns one value, inserting the status below it makes
  // two results.
  const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
  // The error value is still on top of the stack, so lua_error passes on the same value.
  if (status != 0 && Cancelled()) lua_error(L);
  lua_pushboolean(L, status == 0);
  lua_insert(L, 1);
  return lua_gettop(L);
}

int xpcall_trampoline(lua_State* L) {
  luaL_checkany(L, 2);
  // Drops extra arguments, then turns function, handler into handler, function, so that the
  // handler stays at index 1 during the call.
  lua_settop(L, 2);
  lua_insert(L, 1);
  const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
  // The handler may have replaced the error value, so the reserved string is raised afresh;
  // otherwise report_errors could show the handler's result as a script error.
  if (status != 0 && Cancelled()) {
    lua_pushstring(L, kFallOut);
    lua_error(L);
  }
  lua_pushboolean(L, status == 0);
  // The status takes the handler's slot, which puts it in front of the results.
  lua_replace(L, 1);
  return lua_gettop(L);
}

const luaL_Reg kDocumentMethods[] = {{"__gc", document_gc},
                                     {"get_size", document_get_size_trampoline},
                                     {"set_size", document_set_size_trampoline},
                                     {"is_drawing", document_is_drawing_trampoline},
                                     {"place_test_map", document_place_test_map_trampoline},
                                     {"place_label", document_place_label_trampoline},
                                     {"get_page_items", document_get_page_items_trampoline},
                                     {nullptr, nullptr}};
const luaL_Reg kDocumentFunctions[] = {{"get", document_get_trampoline}, {nullptr, nullptr}};
const luaL_Reg kModelObjectMethods[] = {{"__gc", model_object_gc},
                                        {"get_draw_rect", model_object_get_draw_rect_trampoline},
                                        {"translate", model_object_translate_trampoline},
                                        {nullptr, nullptr}};
const luaL_Reg kNoFunctions[] = {{nullptr, nullptr}};

int luaopen_type(lua_State* L, const char* type, const luaL_Reg* methods, const char* table,
                 const luaL_Reg* functions) {
  luaL_newmetatable(L, type);
  lua_pushvalue(L, -1);
  // The metatable is its own __index, so a call such as document:get_size() finds its method in
  // the same table that holds __gc.
  lua_setfield(L, -2, "__index");
  // With a null library name the functions go into the table on top of the stack, here the
  // metatable.
  luaL_openlib(L, nullptr, methods, 0);
  lua_pop(L, 1);
  // Creates or extends the global table of this name; for model_object it stays without functions,
  // as those objects come only from get_page_items.
  luaL_openlib(L, table, functions, 0);
  lua_pop(L, 1);
  return 1;
}

}  // namespace

// Has to follow luaL_openlibs: opened later, the base library would put back Lua's own pcall and
// xpcall, and a script could then catch its cancellation.
void OpenScriptAPI(lua_State* L) {
  luaopen_type(L, kDocumentType, kDocumentMethods, "document", kDocumentFunctions);
  luaopen_type(L, kModelObjectType, kModelObjectMethods, "model_object", kNoFunctions);
  lua_pushcfunction(L, get_unique_projection_names_trampoline);
  lua_setfield(L, LUA_GLOBALSINDEX, "get_unique_projection_names");
  lua_pushcfunction(L, sleep_milliseconds_trampoline);
  lua_setfield(L, LUA_GLOBALSINDEX, "sleep_milliseconds");
  lua_pushcfunction(L, pcall_trampoline);
  lua_setfield(L, LUA_GLOBALSINDEX, "pcall");
  lua_pushcfunction(L, xpcall_trampoline);
  lua_setfield(L, LUA_GLOBALSINDEX, "xpcall");
}

// ---------------------------------------------------------------------------
// The runner.

namespace {

// Set by RunScript and cleared by the script thread at its very end.
std::atomic<bool> gRunning{false};
std::atomic<bool> gLastRunSucceeded{false};
thread_base* gThread = nullptr;  // main thread only; the last one may stay at exit

void PostScriptError(const char* message) noexcept {
  try {
    ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("Script error: ^1"), UTF8String(message)));
  } catch (...) {
  }
}

// Stops a run that no longer calls the API: a cancel ends even a pure Lua loop.
void CancelHook(lua_State* L, lua_Debug*) {
  Context* context = gOnlyOneContextSupportedRightNow.load();
  if (context && context->fCancel.load()) FallOut(L, *context);
}
// Instructions of the Lua machine between two looks at the cancel flag.
constexpr int kHookInstructions = 1000;

// The Lua part of a run, in a frame that holds no C++ object.
void RunChunk(lua_State* L, const char* path) {
  // A file that is missing or does not parse gives a nonzero status; the call is then skipped and
  // the message is reported like a runtime error.
  int status = luaL_loadfile(L, path);
  if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
  // A cancelled script also ends with a nonzero status and so counts as not succeeded.
  gLastRunSucceeded.store(status == 0);
  report_errors(L, status);
  // Removed as soon as the chunk is over, so that CancelHook cannot raise an error when no
  // lua_pcall is left to catch it.
  lua_sethook(L, nullptr, 0, 0);
}

class RunScriptThread : public thread_base {
 public:
  RunScriptThread(std::weak_ptr<Model> document, const UTF8String& path)
      : fDocument(std::move(document)), fPath(path) {}
  // Waits here because run uses fDocument and fPath, which are destroyed after this body.
  ~RunScriptThread() override { wait_until_ended(); }

 protected:
  void run() override {
    // Declared first and so destroyed last. On every way out the context is unregistered, then
    // destroyed, then the Lua state is closed, and only then does gRunning turn false.
    struct Ended {
      ~Ended() { gRunning.store(false); }
    } ended;
    lua_State* L = luaL_newstate();
    if (!L) {
      ErrorMessages::Pending::Post(UTF8String("Cannot allocate Lua state"));
      return;
    }
    struct Closer {
      lua_State* L;
      // Closing runs the remaining __gc functions. By then the context is gone, which is fine
      // because they use only their own blocks.
      ~Closer() { lua_close(L); }
    } closer{L};
    lua_gc(L, LUA_GCSTOP, 0);
    luaL_openlibs(L);
    lua_gc(L, LUA_GCRESTART, 0);
    OpenScriptAPI(L);
    lua_sethook(L, &CancelHook, LUA_MASKCOUNT, kHookInstructions);
    Context context(fDocument, gMainThreadDispatch, L);
    AddContext(&context);
    // Declared after the context, so it is unregistered before it is destroyed.
    struct Remover {
      Context* c;
      ~Remover() { RemoveContext(c); }
    } remover{&context};
    RunChunk(L, fPath.Units().c_str());
    lua_settop(L, 0);
  }
  // Lua's parser and the script's own recursion need more than the default.
  unsigned long stack_size() const override { return 4ul << 20; }

 private:
  std::weak_ptr<Model> fDocument;
  UTF8String fPath;
};

}  // namespace

void report_errors(lua_State* L, int status) {
  if (status == 0) return;
  // Numbers are included because lua_tostring converts them. Any other value is reported by its
  // type: error({}) gives "Script error: table".
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
    const char* message = lua_tostring(L, -1);
    if (std::string_view(message) != kFallOut) PostScriptError(message);
  } else {
    PostScriptError(lua_typename(L, lua_type(L, -1)));
  }
  // Popped last, because message points into the Lua string that this stack slot keeps alive.
  lua_pop(L, 1);
}

void RunScript(const std::shared_ptr<Model>& document, const UTF8String& path) {
  // A request made while a script runs is dropped without a message.
  if (gRunning.load()) return;
  // The previous run is over, but its thread object still has to be joined and deleted before
  // gThread is overwritten.
  WaitForScriptThread();
  gLastRunSucceeded.store(false);
  // Set before the thread starts. Set afterwards, it could overwrite the false of a very short
  // script and block all later runs.
  gRunning.store(true);
  try {
    gThread = new RunScriptThread(document, path);
    gThread->release();
  } catch (...) {
    // The thread may never have reached run, which otherwise clears the flag.
    gRunning.store(false);
    throw;
  }
}

bool IsScriptRunning() { return gRunning.load(); }

bool LastRunSucceeded() { return gLastRunSucceeded.load(); }

void CancelScript() {
  const std::lock_guard<std::mutex> lock(gContextMutex);
  // Only sets the flag and does not wait; the script ends at its next API call, sleep step or
  // hook. Without a registered context nothing happens.
  if (Context* context = gOnlyOneContextSupportedRightNow.load()) context->fCancel.store(true);
}

void WaitForScriptThread() {
  if (!gThread) return;
  // The thread is joined before it is deleted; afterwards the null pointer makes further calls
  // return at once.
  gThread->acquire();
  delete gThread;
  gThread = nullptr;
}

void GetAvailableScripts(std::vector<UTF8String>& out) {
  out.clear();
  for (File::SpecialFolder folder : {File::kSystemScriptsFolder, File::kUserScriptsFolder})
    File::FindMatchingFiles(out, File::GetSpecialFolder(folder), UTF8String("*.lua"), File::kFindFiles);
  // One order across both folders, by plain code units, so "Z" comes before "a".
  std::sort(out.begin(), out.end(), [](const UTF8String& a, const UTF8String& b) { return a.Units() < b.Units(); });
}

}  // namespace LuaScripting
