// The render gate and the rendering-object manager with its main-thread timer.
#include "ThreadRenderedObjectManager.h"

#include <atomic>

#include "UIBackend.h"
#include "DocumentFileHandler.h"
#include "PostedFailures.h"
#include "Model.h"
#include "PlatformHooks.h"
#include "Preferences.h"

// ---------------------------------------------------------------------------
// The render gate

namespace {

// Made on the first call, so static initialisers in other source files can use the gate whatever
// order they run in.
mutex_with_timed_acquire& RenderGateMutex() {
  static auto* gate = new mutex_with_timed_acquire;  // lives to the process's end, with the renderers
  return *gate;
}
// Calls the function once during static initialisation, so the gate normally exists before a
// renderer thread asks for it.
[[maybe_unused]] mutex_with_timed_acquire& gThreadRenderedImageItemRenderGateMutex = RenderGateMutex();

// What a closing document detaches: the model objects of its renderers.
[[maybe_unused]] const bool gRenderingObjectsOfModel = [] {
  // The callback returns strong references, so the objects stay alive while the caller works
  // through them. No null is pushed: GetRegisteredObjectsInModel has already kept only objects
  // that answer QueryInterface<ModelObject>.
  VrmDocumentUtils::SetRenderingObjectsOfModel([](const std::shared_ptr<Model>& model) {
    std::vector<std::shared_ptr<IThreadRenderedObject>> rendering;
    ThreadRenderedObjectManager::Instance()->GetRegisteredObjectsInModel(model, rendering);
    std::vector<std::shared_ptr<ModelObject>> objects;
    for (const auto& object : rendering) objects.push_back(QueryInterface<ModelObject>(object));
    return objects;
  });
  return true;
}();

}  // namespace

ThreadRenderedImageItemRenderGate::ThreadRenderedImageItemRenderGate() {
  mutex_with_timed_acquire& gate = RenderGateMutex();
  // Short tries instead of one blocking acquire: a thread cancelled while another renderer draws
  // notices it after at most one try, about 0.01 s.
  for (;;) {
    check_current_thread_cancel_flag();
    if (gate.try_acquire(kRenderGateTrySeconds)) break;
  }
  // Set only once the gate is held. When the cancel check throws, the constructor has not
  // completed, so the destructor does not run and nothing is released that was not taken.
  fLock = &gate;
}

ThreadRenderedImageItemRenderGate::~ThreadRenderedImageItemRenderGate() {
  if (fLock) fLock->release();
}

// ---------------------------------------------------------------------------
// The timer: a repeating main run-loop timer that also fires under modal windows (it
// drives the render progress), started and stopped on the main thread only.

namespace {

// One shared instance serves the process. Requests may come from any thread, but they only lead to
// PlatformAction, which does the starting and stopping. An fTimer of 0 means that no timer exists.
class TROMPeriodicTimer {
 public:
  // Any thread: the main thread re-evaluates the timer of the shared instance.
  static void PostPlatformActionWithManager(ThreadRenderedObjectManager* manager) {
    TROMPeriodicTimer* timer;
    {
      // The lock covers only the creation. RegisterObject arrives here holding fMutex, and
      // PlatformAction takes fMutex itself; keeping this lock during the action would allow the
      // two to be taken in opposite orders and deadlock.
      mutex::scoped_lock lock(CreationMutex());
      if (!gShared) gShared = new TROMPeriodicTimer(manager);  // lives to the process's end: calls may be queued
      timer = gShared;
    }
    // Without a posting hook the action runs at once on the main thread, still inside the
    // registering call. That works because fMutex is recursive and HasAnyRegisteredObjects can
    // lock it again.
    const auto& post = PlatformHooks::Get().postToMainThread;
    if (post)
      post([timer] { timer->PlatformAction(); });
    else if (is_main_thread())
      timer->PlatformAction();
  }

  static bool IsRunning() {
    mutex::scoped_lock lock(CreationMutex());
    return gShared && gShared->fTimer.load() != 0;
  }

 private:
  static mutex& CreationMutex() {
    static mutex gCreate;
    return gCreate;
  }
  static inline TROMPeriodicTimer* gShared = nullptr;

  explicit TROMPeriodicTimer(ThreadRenderedObjectManager* manager) : fManager(manager) {}

  // Decides by the registry as it is now, not as it was when the request was made. If an object
  // registers and unregisters before the main thread gets here, both queued actions find the
  // registry empty and leave the timer stopped. Stopping first means there are never two timers.
  void PlatformAction() {
    StopTimer();
    if (fManager->HasAnyRegisteredObjects()) StartTimer();
  }
  void StartTimer() {
    // Without a UI backend no timer is made; fTimer stays 0 and IsRunning answers false.
    if (!CoreUI::HasBackend()) return;
    fTimer = CoreUI::AddTimer(ThreadRenderedObjectManager::GetUpdateTimerFrequency(), true,
                              [this] { fManager->PrivatePeriodicUpdateTimerFire(); }, true);
  }
  void StopTimer() {
    if (fTimer == 0) return;
    CoreUI::RemoveTimer(fTimer);
    fTimer = 0;
  }

  ThreadRenderedObjectManager* fManager;
  std::atomic<int> fTimer{0};  // changed on the main thread, read from any
};

}  // namespace

// ---------------------------------------------------------------------------
// The manager

ThreadRenderedObjectManager* ThreadRenderedObjectManager::Instance() {
  static auto* manager = new ThreadRenderedObjectManager;  // lives to the process's end
  return manager;
}
// Makes the manager during static initialisation instead of at the first registration.
[[maybe_unused]] static ThreadRenderedObjectManager* sManagerAtStartup = ThreadRenderedObjectManager::Instance();

void ThreadRenderedObjectManager::RegisterObject(const std::shared_ptr<IThreadRenderedObject>& object) {
  recursive_mutex::scoped_lock lock(fMutex);
  // Only the step from empty to not empty posts a request. Registering A and then B posts once,
  // for A; unregistering both posts once more, when the second one goes.
  const bool wasEmpty = fRegistry.empty();
  fRegistry.insert(object);
  if (wasEmpty && !fRegistry.empty()) PostPlatformActionOnMainThreadContext();
}

void ThreadRenderedObjectManager::UnregisterObject(const std::shared_ptr<IThreadRenderedObject>& object) {
  recursive_mutex::scoped_lock lock(fMutex);
  const bool wasEmpty = fRegistry.empty();
  fRegistry.erase(object);
  // Both tests are needed: unregistering an unknown object from an empty registry changes nothing
  // and must not post.
  if (fRegistry.empty() && !wasEmpty) PostPlatformActionOnMainThreadContext();
}

bool ThreadRenderedObjectManager::IsObjectRegistered(const std::shared_ptr<IThreadRenderedObject>& object) const {
  recursive_mutex::scoped_lock lock(fMutex);
  // The null test comes first, so a null pointer is never reported as registered.
  return object && fRegistry.count(object) != 0;
}

// Counts entries, including those whose object has died, until a tick removes them. The timer
// therefore keeps running long enough for that tick to clear them.
bool ThreadRenderedObjectManager::HasAnyRegisteredObjects() const {
  recursive_mutex::scoped_lock lock(fMutex);
  return !fRegistry.empty();
}

bool ThreadRenderedObjectManager::ModelHasRegisteredObjects(const std::shared_ptr<Model>& model) const {
  recursive_mutex::scoped_lock lock(fMutex);
  for (const auto& entry : fRegistry) {
    const std::shared_ptr<ModelObject> object = QueryInterface<ModelObject>(entry.lock());
    if (object && object->GetModel() == model) return true;
  }
  return false;
}

void ThreadRenderedObjectManager::GetRegisteredObjectsInModel(
    const std::shared_ptr<Model>& model, std::vector<std::shared_ptr<IThreadRenderedObject>>& out) const {
  recursive_mutex::scoped_lock lock(fMutex);
  for (const auto& entry : fRegistry) {
    // The strong reference locked here is the one handed out, so the caller's objects outlive the
    // release of fMutex.
    const std::shared_ptr<IThreadRenderedObject> live = entry.lock();
    const std::shared_ptr<ModelObject> object = QueryInterface<ModelObject>(live);
    if (object && object->GetModel() == model) out.push_back(live);
  }
}

double ThreadRenderedObjectManager::GetUpdateTimerFrequency() {
  return VrmPrefs::RenderUpdatePeriod();
}

void ThreadRenderedObjectManager::ForceDocumentDirtyForObject(const std::shared_ptr<IThreadRenderedObject>& object) {
  const std::shared_ptr<ModelObject> modelObject = QueryInterface<ModelObject>(object);
  // An object that is no ModelObject, or whose model has no registered handler, is passed over
  // without an error.
  if (!modelObject) return;
  const std::shared_ptr<DocumentFileHandler> handler =
      DocumentFileHandlerManager::Instance()->GetHandlerForModel(modelObject->GetModel());
  if (handler) handler->ForceDirty();
}

void ThreadRenderedObjectManager::PrivatePeriodicUpdateTimerFire() {
  // These strong references keep each object alive through both loops below, even if it
  // unregisters meanwhile. An object that an earlier one unregisters during this tick still gets
  // its turn.
  std::vector<std::shared_ptr<IThreadRenderedObject>> objects;
  {
    recursive_mutex::scoped_lock lock(fMutex);
    if (fRegistry.empty()) return;
    // The surviving entries are gathered in a second set and swapped in, so the set being walked
    // is not changed during the loop.
    decltype(fRegistry) live;
    for (const auto& entry : fRegistry) {
      if (std::shared_ptr<IThreadRenderedObject> object = entry.lock()) {
        objects.push_back(object);
        live.insert(entry);
      }
    }
    fRegistry.swap(live);
    // With every entry dead, objects is empty too: the loops below do nothing and the request
    // stops the timer.
    if (fRegistry.empty()) PostPlatformActionOnMainThreadContext();
  }
  // What one object raises is posted; the others still have their turn.
  using ErrorMessages::Pending::PostFailuresOf;
  // Each call is wrapped separately, and the dirty marks have their own loop, so an object whose
  // view update throws still has its document marked changed.
  for (const auto& object : objects) PostFailuresOf([&] { object->PeriodicUpdateViewsOfSelf(); });
  for (const auto& object : objects) PostFailuresOf([&] { ForceDocumentDirtyForObject(object); });
}

void ThreadRenderedObjectManager::PostPlatformActionOnMainThreadContext() {
  TROMPeriodicTimer::PostPlatformActionWithManager(this);
}

bool ThreadRenderedObjectManager::IsTimerRunning() { return TROMPeriodicTimer::IsRunning(); }
