#pragma once
// A page item that renders until told otherwise, as thread-rendered items do: it is
// registered with the rendering-object manager while it renders and unregisters when
// it stops or leaves its parent. It counts the ticks that update its views, and runs
// a test's action at each.
#include <functional>
#include <memory>

#include "ModelFixtures.h"
#include "NotificationManager.h"
#include "ThreadRenderedObjectManager.h"

class RenderingItem : public TestItem, public IThreadRenderedObject {
 public:
  std::shared_ptr<IThreadRenderedObject> Self() {
    return std::dynamic_pointer_cast<IThreadRenderedObject>(shared_from_this());
  }
  void Start() {
    fRendering = true;
    ThreadRenderedObjectManager::Instance()->RegisterObject(Self());
  }
  void Stop() {
    fRendering = false;
    ThreadRenderedObjectManager::Instance()->UnregisterObject(Self());
  }

  void PeriodicUpdateViewsOfSelf() override {
    ++fUpdates;
    if (fOnUpdate) fOnUpdate(*this);
  }
  std::shared_ptr<std::vector<Rect2>> PeriodicUpdateViewOfSelf(void*, std::shared_ptr<void>&) override {
    return nullptr;
  }
  bool IsStillRendering() const override { return fRendering; }
  void CancelRendering() override { Stop(); }
  bool CancelledOrErrored() const override { return false; }
  void NotifyParentChanged(std::shared_ptr<ModelObject> newParent) override {
    TestItem::NotifyParentChanged(newParent);
    if (!newParent && fRendering) Stop();
  }

  bool fRendering = false;
  int fUpdates = 0;
  std::function<void(RenderingItem&)> fOnUpdate;
};

// Counts a named notification while it lives.
class NotificationCounter {
 public:
  explicit NotificationCounter(const char* name) : fName(name) {
    NotificationManager::Global().Register(fName, this, [this] { ++fCount; });
  }
  ~NotificationCounter() { NotificationManager::Global().Unregister(this); }
  NotificationCounter(const NotificationCounter&) = delete;
  NotificationCounter& operator=(const NotificationCounter&) = delete;
  int Take() {
    const int n = fCount;
    fCount = 0;
    return n;
  }

 private:
  const char* fName;
  int fCount = 0;
};
