#include <gtest/gtest.h>

#include <boost/function.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ErrorMessages.h"
#include "NotificationManager.h"
#include "Platform.h"
#include "ScriptDispatch.h"
#include "ThreadStuff.h"

namespace {
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Runs calls on this thread until `done` holds.
void Serve(cross_thread_dispatch_site& site, const std::function<bool()>& done) {
  while (!done()) {
    if (!site.dispatch_one()) sleep_milliseconds(1);
  }
}
}  // namespace

TEST(Dispatch, CallsRunInOrderAndCarryErrors) {
  cross_thread_dispatch_site site;
  EXPECT_FALSE(site.dispatch_one());
  std::vector<int> order;
  int result = 0;
  std::string plain, placeholder, foreign;
  std::atomic<int> finished{0};
  std::thread worker([&] {
    result = cross_thread_call(site, [](int a, int b) { return a * b; }, 6, 7);
    cross_thread_call(site, [&] { order.push_back(1); });
    cross_thread_call(site, [&] { order.push_back(2); });
    plain = ErrorOf([&] { cross_thread_call(site, [] { throw std::runtime_error("bad call"); }); });
    placeholder = ErrorOf([&] { cross_thread_call(site, [] { throw std::runtime_error("value ^1 missing"); }); });
    foreign = ErrorOf([&] { cross_thread_call(site, [] { throw 3; }); });
    ++finished;
  });
  Serve(site, [&] { return finished == 1; });
  worker.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(plain, "bad call");
  EXPECT_EQ(placeholder, "value  missing");
  EXPECT_EQ(foreign, "Unknown exception (not a std::exception)");
}

TEST(Dispatch, DestroyingTheSiteAbandonsQueuedCalls) {
  cross_thread_dispatch_site* site = new cross_thread_dispatch_site;
  std::string error;
  std::thread worker([site, &error] { error = ErrorOf([site] { cross_thread_call(*site, [] { return 1; }); }); });
  while (site->pending() == 0) sleep_milliseconds(1);
  delete site;
  worker.join();
  EXPECT_EQ(error, "Abandoned cross_thread_dispatch_site");
}

TEST(Dispatch, HeartbeatServesTheScriptSite) {
  Heartbeat::Start();
  int value = 0;
  bool done = false;
  std::thread script([&] {
    value = cross_thread_call(LuaScripting::gMainThreadDispatch, [] { return Platform::IsMainThread() ? 11 : -1; });
    Platform::PostToMainThread([&] {
      done = true;
      Platform::QuitMainLoop();
    });
  });
  Platform::RunMainLoopFor(5.0);
  script.join();
  Heartbeat::Stop();
  EXPECT_TRUE(done);
  EXPECT_EQ(value, 11);
}

TEST(Notifications, SuspendResumeAndThrowingHandlers) {
  NotificationManager& nm = NotificationManager::Global();
  int a = 0, b = 0;
  int ownerA, ownerB;
  nm.Register("test/x", &ownerA, [&] { a += 100; });
  nm.Register("test/x", &ownerA, [&] { ++a; });  // replaces
  nm.Register("test/x", &ownerB, [&] { ++b; });
  nm.Notify("test/x");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  nm.Suspend("test/x");
  nm.Notify("test/x");
  nm.Notify("test/x");
  nm.Notify("test/x");
  EXPECT_EQ(a, 1);
  nm.Resume("test/x");
  EXPECT_EQ(a, 2);
  nm.Suspend("test/x");
  nm.Resume("test/x");
  nm.Suspend("test/x");
  nm.Suspend("test/x");
  nm.Resume("test/x");
  nm.Notify("test/x");
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 3);

  // A throwing handler is posted and the others still run; a handler may unregister itself.
  UTF8String t;
  while (ErrorMessages::Pending::GetAndRemoveNext(t)) {
  }
  int first, second;
  int hits = 0;
  void* low = &first < &second ? static_cast<void*>(&first) : static_cast<void*>(&second);
  void* high = low == &first ? static_cast<void*>(&second) : static_cast<void*>(&first);
  nm.Register("test/y", low, [&] {
    nm.Unregister("test/y", low);
    throw std::runtime_error("handler failed");
  });
  nm.Register("test/y", high, [&] { ++hits; });
  nm.Notify("test/y");
  EXPECT_EQ(hits, 1);
  ASSERT_TRUE(ErrorMessages::Pending::GetAndRemoveNext(t));
  EXPECT_EQ(t.Units(), "handler failed");
  nm.Notify("test/y");
  EXPECT_EQ(hits, 2);
  EXPECT_TRUE(ErrorMessages::Pending::Empty());
  nm.Unregister(&ownerA);
  nm.Unregister(&ownerB);
  nm.Unregister(high);
  nm.Unregister(&hits);  // registered nothing
  nm.Notify("test/x");
  nm.Notify("nobody/registered");
  EXPECT_EQ(a, 3);
}

namespace {

TEST(Notifications, FromOtherThreadsThroughTheMainLoopAndNeverToAnUnregisteredHandler) {
  NotificationManager& nm = NotificationManager::Global();
  Platform::RunMainLoopFor(0);
  int calls = 0;
  bool onMain = true;
  int owner;
  nm.Register("test/posted", &owner, [&] {
    ++calls;
    onMain = onMain && is_main_thread();
  });
  std::thread([&] { nm.Notify("test/posted"); }).join();
  EXPECT_EQ(calls, 0);
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onMain);
  nm.Unregister(&owner);

  // The first handler unregisters (and so ends) the second before its turn.
  int first, second;
  void* low = &first < &second ? static_cast<void*>(&first) : static_cast<void*>(&second);
  void* high = low == &first ? static_cast<void*>(&second) : static_cast<void*>(&first);
  int lateCalls = 0;
  nm.Register("test/ended", low, [&] { nm.Unregister(high); });
  nm.Register("test/ended", high, [&] { ++lateCalls; });
  nm.Notify("test/ended");
  EXPECT_EQ(lateCalls, 0);
  nm.Unregister(low);
}

}  // namespace
