#pragma once
// Rendering on background threads: the interface of objects that render on threads and
// are polled while they do; the render gate, one process-wide lock that every renderer
// takes before it draws, so that one renderer draws at a time across all documents; and
// the manager, the process-wide registry of the objects that are rendering, with a
// repeating main-thread timer that runs only while the registry is not empty. At every
// tick each live object updates its views and its document is marked changed.
//
// The registry may be used from any thread; the tick runs on the main thread and calls
// into the objects without holding the registry's lock, so they may register and
// unregister meanwhile.
#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "Coordinates.h"
#include "ThreadStuff.h"

class Model;

class IThreadRenderedObject {
 public:
  virtual ~IThreadRenderedObject() = default;

  // Publishes newly finished drawing to every view of the object.
  virtual void PeriodicUpdateViewsOfSelf() = 0;
  // Updates one view's draw cache; the document rectangles that need painting.
  virtual std::shared_ptr<std::vector<Rect2>> PeriodicUpdateViewOfSelf(void* needsPaintingMap,
                                                                       std::shared_ptr<void>& drawCache) = 0;
  virtual bool IsStillRendering() const = 0;
  virtual void CancelRendering() = 0;
  virtual bool CancelledOrErrored() const = 0;

  // The fraction (0 to 1) of the current rendering done; renderer threads write it.
  std::atomic<float> fProgressFraction{0};
};

// Holds the render gate for its lifetime. The constructor tries the gate every
// kRenderGateTrySeconds and raises cancel_exception as soon as the calling thread's
// cancel flag is found set, before the first try as between tries; the gate is then
// not held.
class ThreadRenderedImageItemRenderGate {
 public:
  static constexpr double kRenderGateTrySeconds = 0.01;

  ThreadRenderedImageItemRenderGate();
  ~ThreadRenderedImageItemRenderGate();
  ThreadRenderedImageItemRenderGate(const ThreadRenderedImageItemRenderGate&) = delete;
  ThreadRenderedImageItemRenderGate& operator=(const ThreadRenderedImageItemRenderGate&) = delete;

 private:
  mutex_with_timed_acquire* fLock = nullptr;
};

class ThreadRenderedObjectManager {
 public:
  // The process-wide manager; it lives to the process's end.
  static ThreadRenderedObjectManager* Instance();

  // An object occurs at most once. The first registration and the last unregistration
  // ask the main thread to start or stop the timer.
  void RegisterObject(const std::shared_ptr<IThreadRenderedObject>& object);
  void UnregisterObject(const std::shared_ptr<IThreadRenderedObject>& object);

  // Queries skip the entries of objects that died while registered.
  bool IsObjectRegistered(const std::shared_ptr<IThreadRenderedObject>& object) const;
  bool HasAnyRegisteredObjects() const;
  bool ModelHasRegisteredObjects(const std::shared_ptr<Model>& model) const;
  // Appends the live registered objects whose model object belongs to the model.
  void GetRegisteredObjectsInModel(const std::shared_ptr<Model>& model,
                                   std::vector<std::shared_ptr<IThreadRenderedObject>>& out) const;

  // Seconds between ticks, and between the publications of tiled images' changes: 0.05
  // while the preference "showDrawingFrequently" is on (its default), else 1.0. The
  // timer reads it when it starts.
  static double GetUpdateTimerFrequency();
  // Forces the document of the object's model dirty through its registered handler.
  static void ForceDocumentDirtyForObject(const std::shared_ptr<IThreadRenderedObject>& object);

  // The tick: drops dead entries (asking for the timer to stop when none is left), then
  // updates the views of each live object and forces its document dirty, in registry
  // order; an exception of one object is posted and the tick goes on with the next.
  void PrivatePeriodicUpdateTimerFire();
  // Asks the main thread, without waiting, to start the timer when the registry holds
  // anything and to stop it otherwise.
  void PostPlatformActionOnMainThreadContext();
  // Whether the timer runs now (its state changes on the main thread only).
  static bool IsTimerRunning();

 private:
  ThreadRenderedObjectManager() = default;

  mutable recursive_mutex fMutex;
  // Ordered by ownership, so that an entry is found again after its object died.
  std::set<std::weak_ptr<IThreadRenderedObject>, std::owner_less<std::weak_ptr<IThreadRenderedObject>>> fRegistry;
};
