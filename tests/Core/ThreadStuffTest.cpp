/*
 * Tests the locks, semaphore, one-time execution, cancellation flag and sleep of ThreadStuff with
 * short-lived threads. Contention is produced by holding a lock in one thread and probing it from
 * another, and timed waits are checked against the steady clock with generous upper bounds for
 * loaded machines.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ThreadStuff.h"

namespace {
double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

TEST(ThreadStuff, TimedAcquireTimesOutOnAHeldLock) {
  mutex_with_timed_acquire m;
  m.acquire();
  std::atomic<bool> result{true};
  double elapsed = 0;
  std::thread t([&] {
    const auto start = std::chrono::steady_clock::now();
    result = m.try_acquire(0.25);
    elapsed = Seconds(start);
  });
  t.join();
  EXPECT_FALSE(result);
  EXPECT_GE(elapsed, 0.24);
  EXPECT_LT(elapsed, 1.0);
  EXPECT_FALSE(m.try_acquire());
  // Released during the wait: the timed attempt succeeds.
  std::thread holder([&] {
    sleep_milliseconds(50);
    m.release();
  });
  EXPECT_TRUE(m.try_acquire(2.0));
  holder.join();
  m.release();
}

TEST(ThreadStuff, RecursiveTimedMutexNeedsEveryRelease) {
  recursive_mutex_with_timed_acquire m;
  m.acquire();
  m.acquire();
  auto other = [&] {
    bool got = false;
    // The probe needs its own thread because a recursive mutex would admit its owner again. It
    // releases at once so that it can be repeated.
    std::thread t([&] {
      got = m.try_acquire();
      if (got) m.release();
    });
    t.join();
    return got;
  };
  EXPECT_FALSE(other());
  m.release();
  EXPECT_FALSE(other());
  m.release();
  EXPECT_TRUE(other());
}

TEST(ThreadStuff, SemaphoreCounts) {
  semaphore s(0);
  EXPECT_FALSE(s.try_acquire());
  s.release();
  EXPECT_TRUE(s.try_acquire());
  EXPECT_FALSE(s.try_acquire(0.05));
  std::thread t([&] {
    sleep_milliseconds(30);
    s.release();
  });
  s.acquire();
  t.join();
}

TEST(ThreadStuff, ReaderWriterLockExcludesWriters) {
  reader_writer_lock lock;
  long value = 0;
  std::atomic<bool> bad{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) {
      // value is odd only between the two increments, so a reader that sees an odd number got in
      // beside the writer. The lock is the only protection of this plain long.
      auto w = lock.acquire_writer();
      ++value;
      ++value;
    }
  });
  std::thread reader([&] {
    for (int i = 0; i < 20000; ++i) {
      auto r = lock.acquire_reader();
      if (value % 2) bad = true;
    }
  });
  writer.join();
  reader.join();
  EXPECT_FALSE(bad);
  EXPECT_EQ(value, 40000);
}

TEST(ThreadStuff, ExecuteOnceRetriesAfterAThrow) {
  execute_once once;
  int calls = 0;
  EXPECT_THROW(once.execute([&] {
    ++calls;
    throw std::runtime_error("x");
  }), std::runtime_error);
  once.execute([&] { ++calls; });
  once.execute([&] { ++calls; });
  // The throwing run does not count as done, so the second call runs and the third is skipped.
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(once.done());
}

TEST(ThreadStuff, CancellationPointClearsTheFlag) {
  EXPECT_STREQ(cancel_exception().what(), "The operation was cancelled.");
  EXPECT_EQ(get_current_thread_cancel_flag_address(), get_main_thread_cancel_flag_address());
  volatile bool flag = true;
  {
    scoped_thread_cancel_flag install(&flag);
    EXPECT_EQ(get_current_thread_cancel_flag_address(), &flag);
    // The check resets the flag before it throws, so one request cancels only once.
    EXPECT_THROW(check_current_thread_cancel_flag(), cancel_exception);
    EXPECT_FALSE(flag);
    EXPECT_NO_THROW(check_current_thread_cancel_flag());
  }
  EXPECT_EQ(get_current_thread_cancel_flag_address(), get_main_thread_cancel_flag_address());
  // A new thread starts without a flag; only the main thread has a default one.
  std::thread t([] { EXPECT_EQ(get_current_thread_cancel_flag_address(), nullptr); });
  t.join();
}

TEST(ThreadStuff, SleepMilliseconds) {
  const auto start = std::chrono::steady_clock::now();
  sleep_milliseconds(1500);
  const double s = Seconds(start);
  EXPECT_GE(s, 1.5);
  EXPECT_LT(s, 2.5);
}
