#include "ThreadRenderedObjectManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "DocumentFileHandler.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "Preferences.h"
#include "RenderingFixtures.h"

namespace {

ThreadRenderedObjectManager& Manager() { return *ThreadRenderedObjectManager::Instance(); }

std::shared_ptr<RenderingItem> NewRenderingItem(const std::shared_ptr<Model>& model) {
  return MakeObject<RenderingItem>(model, "RenderingItem");
}

// Every test starts and ends with an empty registry and a stopped timer.
class RenderingObjects : public ::testing::Test {
 protected:
  void SetUp() override { Settle(); }
  void TearDown() override {
    Settle();
    EXPECT_FALSE(Manager().HasAnyRegisteredObjects());
    EXPECT_FALSE(ThreadRenderedObjectManager::IsTimerRunning());
    TakePosted();
  }
  // Runs the main thread's queued calls, where the timer is started and stopped.
  static void Settle() { Platform::RunMainLoopFor(0); }
};

// Runs fn on a thread of its own; the thread's state after it ended.
thread_base::state_type OnThread(const std::function<void()>& fn) {
  functional_thread thread(fn);
  thread.release();
  thread.acquire();
  return thread.get_state();
}

}  // namespace

TEST_F(RenderingObjects, UpdatePeriod) {
  const auto prefs = Preferences::Default();
  if (!prefs->Has<bool>(UTF8String("showDrawingFrequently"))) {
    EXPECT_EQ(ThreadRenderedObjectManager::GetUpdateTimerFrequency(), 0.05);
  }
  prefs->Set<bool>("showDrawingFrequently", false);
  EXPECT_EQ(ThreadRenderedObjectManager::GetUpdateTimerFrequency(), 1.0);
  prefs->Set<bool>("showDrawingFrequently", true);
  EXPECT_EQ(ThreadRenderedObjectManager::GetUpdateTimerFrequency(), 0.05);
}

TEST_F(RenderingObjects, TimerRunsWhileTheRegistryHoldsObjects) {
  const auto model = MakeModel();
  const auto a = NewRenderingItem(model), b = NewRenderingItem(model);
  a->Start();
  EXPECT_FALSE(ThreadRenderedObjectManager::IsTimerRunning());  // started on the main loop
  Settle();
  EXPECT_TRUE(ThreadRenderedObjectManager::IsTimerRunning());
  b->Start();
  b->Start();  // one entry
  Platform::RunMainLoopFor(0.2);
  EXPECT_GT(a->fUpdates, 0);
  EXPECT_EQ(a->fUpdates, b->fUpdates);
  a->Stop();
  Settle();
  EXPECT_TRUE(ThreadRenderedObjectManager::IsTimerRunning());
  b->Stop();
  b->Stop();  // not registered: changes nothing
  Settle();
  EXPECT_FALSE(ThreadRenderedObjectManager::IsTimerRunning());

  // A registration and an unregistration before the main loop runs leave it stopped.
  a->Start();
  a->Stop();
  Settle();
  EXPECT_FALSE(ThreadRenderedObjectManager::IsTimerRunning());
}

TEST_F(RenderingObjects, ATickAfterTheLastObjectDiedStopsTheTimer) {
  const auto model = MakeModel();
  auto item = NewRenderingItem(model);
  item->Start();
  Settle();
  std::weak_ptr<RenderingItem> gone = item;
  item.reset();  // dies without unregistering
  EXPECT_TRUE(gone.expired());
  EXPECT_TRUE(Manager().HasAnyRegisteredObjects());  // the dead entry stays until a tick
  EXPECT_FALSE(Manager().ModelHasRegisteredObjects(model));
  Manager().PrivatePeriodicUpdateTimerFire();
  EXPECT_FALSE(Manager().HasAnyRegisteredObjects());
  Settle();
  EXPECT_FALSE(ThreadRenderedObjectManager::IsTimerRunning());
}

TEST_F(RenderingObjects, Queries) {
  const auto model = MakeModel(), other = MakeModel();
  const auto a = NewRenderingItem(model), b = NewRenderingItem(other), idle = NewRenderingItem(model);
  auto dead = NewRenderingItem(model);
  for (const auto& item : {a, b, dead}) item->Start();
  dead.reset();
  EXPECT_TRUE(Manager().IsObjectRegistered(a->Self()));
  EXPECT_FALSE(Manager().IsObjectRegistered(idle->Self()));
  EXPECT_TRUE(Manager().ModelHasRegisteredObjects(other));
  EXPECT_FALSE(Manager().ModelHasRegisteredObjects(MakeModel()));

  std::vector<std::shared_ptr<IThreadRenderedObject>> found{idle->Self()};
  Manager().GetRegisteredObjectsInModel(model, found);  // appends, without other models and dead entries
  EXPECT_EQ(found, (std::vector<std::shared_ptr<IThreadRenderedObject>>{idle->Self(), a->Self()}));

  a->Stop();
  b->Stop();
  Manager().PrivatePeriodicUpdateTimerFire();  // drops the dead entry
}

TEST_F(RenderingObjects, TheTickUpdatesAndForcesDocumentsDirty) {
  const auto model = MakeModel();
  const auto handler = std::make_shared<DocumentFileHandler>(model, DocumentFileHandler::kDocument, UTF8String(), false);
  DocumentFileHandlerManager::Instance()->RegisterHandler(handler);
  const auto quitter = NewRenderingItem(model), stayer = NewRenderingItem(model);
  // One object ends its rendering during the tick: it unregisters without deadlock and
  // its document is still forced dirty at the end of that tick.
  quitter->fOnUpdate = [](RenderingItem& self) { self.Stop(); };
  quitter->Start();
  EXPECT_FALSE(handler->IsDirty());
  Manager().PrivatePeriodicUpdateTimerFire();
  EXPECT_TRUE(handler->IsDirty());
  EXPECT_FALSE(Manager().IsObjectRegistered(quitter->Self()));

  // An exception of one object's update is posted; the others still have their turn,
  // and every document is still forced dirty.
  handler->RegisterClean();
  quitter->fOnUpdate = [](RenderingItem&) { throw std::runtime_error("update failed"); };
  quitter->Start();
  stayer->Start();
  Manager().PrivatePeriodicUpdateTimerFire();
  EXPECT_EQ(TakePosted(), (std::vector<std::string>{"update failed"}));
  EXPECT_EQ(stayer->fUpdates, 1);
  EXPECT_TRUE(handler->IsDirty());

  quitter->Stop();
  stayer->Stop();
  DocumentFileHandlerManager::Instance()->UnregisterHandler(handler);
}

TEST(RenderGate, ACancelledWaiterLeavesWithoutTheGate) {
  std::atomic<bool> waiting{false};
  functional_thread waiter([&] {
    waiting = true;
    ThreadRenderedImageItemRenderGate gate;
  });
  {
    ThreadRenderedImageItemRenderGate held;
    waiter.release();
    while (!waiting) sleep_milliseconds(1);
    EXPECT_FALSE(waiter.try_acquire(0.05));  // still waiting for the gate
    waiter.cancel();
    waiter.acquire();
    EXPECT_EQ(waiter.get_state(), thread_base::kCancelled);
  }
  // A thread cancelled before it asks raises at once and never takes the free gate.
  bool threw = false;
  EXPECT_EQ(OnThread([&] {
              write_cancel_flag(get_current_thread_cancel_flag_address(), true);
              try {
                ThreadRenderedImageItemRenderGate gate;
              } catch (const cancel_exception&) {
                threw = true;
              }
            }),
            thread_base::kFinished);
  EXPECT_TRUE(threw);
  functional_thread next([] { ThreadRenderedImageItemRenderGate gate; });
  next.release();
  const bool free = next.try_acquire(5.0);
  EXPECT_TRUE(free);
  if (!free) {
    next.cancel();
    next.acquire();
  }
}
