/*
 * Tests the locks, semaphore, run-once guard, cancellation flags and sleep one by one, then runs
 * the thread exercises and judges some of them by what they print. Whether a lock is held is
 * mostly probed from a second thread, and that thread is joined before its results are read. Lower
 * time limits check what a wait promises, while the generous upper ones leave room for a busy
 * machine. Printed text is caught by redirecting descriptor 1, which affects the whole process for
 * that time.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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
  // Slightly under the requested 0.25 seconds, to tolerate rounding in the clocks.
  EXPECT_GE(elapsed, 0.24);
  EXPECT_LT(elapsed, 1.0);
  // This thread already holds the lock, so the attempt also shows that the lock is not recursive.
  EXPECT_FALSE(m.try_acquire());
  // Released during the wait: the timed attempt succeeds.
  std::thread holder([&] {
    sleep_milliseconds(50);
    m.release();
  });
  // The lock is given up after about 50 ms by a thread that did not take it, and the waiting
  // attempt must notice this well before its 2 seconds are over.
  EXPECT_TRUE(m.try_acquire(2.0));
  holder.join();
  m.release();
}

// The system's locks are standard lockables: the standard guards and conditions take them.
TEST(ThreadStuff, LocksAreStandardLockables) {
  mutex m;
  std::condition_variable_any ready;
  bool flag = false;
  std::thread t([&] {
    std::lock_guard<mutex> hold(m);
    flag = true;
    ready.notify_one();
  });
  {
    std::unique_lock<mutex> hold(m);
    // The predicate covers a notification sent before the wait began: the flag is then already
    // true and the wait is skipped.
    ready.wait(hold, [&] { return flag; });
    // The wait must have taken the lock again before returning, so another thread's attempt has to
    // fail.
    std::thread other([&] { EXPECT_FALSE(m.try_acquire()); });
    other.join();
  }
  t.join();
  EXPECT_TRUE(m.try_acquire());
  m.release();
  recursive_mutex r;
  // Locking two mutexes together makes the guard use lock, try_lock and unlock on both types.
  std::scoped_lock both(r, m);
  EXPECT_TRUE(r.try_lock());
  r.unlock();
}

TEST(ThreadStuff, RecursiveTimedMutexNeedsEveryRelease) {
  recursive_mutex_with_timed_acquire m;
  m.acquire();
  m.acquire();
  // Tries from a fresh thread, because the owner itself would always succeed on a recursive lock.
  // A lock obtained this way is released at once, so the probe leaves no trace.
  auto other = [&] {
    bool got = false;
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
  // The attempt before this one used up the single count, so the semaphore is at zero again.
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
      // The value is odd only between the two increments, while the writer holds the lock. A
      // reader that sees an odd value has overlapped with a writer.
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
  // 20000 rounds of two increments; a lost update would give less.
  EXPECT_EQ(value, 40000);
}

TEST(ThreadStuff, ExecuteOnceRetriesAfterAThrow) {
  execute_once once;
  int calls = 0;
  EXPECT_THROW(once.execute([&] {
    ++calls;
    throw std::runtime_error("x");
  }), std::runtime_error);
  // The throwing call did not count as done, so this one runs and the next is skipped, which makes
  // two calls in all.
  once.execute([&] { ++calls; });
  once.execute([&] { ++calls; });
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(once.done());
}

TEST(ThreadStuff, CancellationPointClearsTheFlag) {
  EXPECT_STREQ(cancel_exception().what(), "The operation was cancelled.");
  // Holds only when the test body runs on the main thread.
  EXPECT_EQ(get_current_thread_cancel_flag_address(), get_main_thread_cancel_flag_address());
  volatile bool flag = true;
  {
    scoped_thread_cancel_flag install(&flag);
    EXPECT_EQ(get_current_thread_cancel_flag_address(), &flag);
    EXPECT_THROW(check_current_thread_cancel_flag(), cancel_exception);
    EXPECT_FALSE(flag);
    EXPECT_NO_THROW(check_current_thread_cancel_flag());
  }
  EXPECT_EQ(get_current_thread_cancel_flag_address(), get_main_thread_cancel_flag_address());
  // A plain std::thread has no flag until one is installed, so the address is null.
  std::thread t([] { EXPECT_EQ(get_current_thread_cancel_flag_address(), nullptr); });
  t.join();
}

TEST(ThreadStuff, SleepMilliseconds) {
  const auto start = std::chrono::steady_clock::now();
  // More than a second, so that a split into whole seconds and a remainder is exercised too.
  sleep_milliseconds(1500);
  const double s = Seconds(start);
  EXPECT_GE(s, 1.5);
  EXPECT_LT(s, 2.5);
}

namespace {

// Standard output into a scratch file while the object lives; Text() reads what has
// reached it so far.
class StandardOutputFile {
 public:
  StandardOutputFile() : fPath(std::filesystem::temp_directory_path() / "varmolt-stdout-XXXXXX") {
    // Text printed earlier may still sit in the buffer. It belongs to the old output and must
    // leave before the switch.
    std::fflush(stdout);
    // mkstemp replaces the X's in place, so fPath holds the real file name afterwards.
    const int fd = mkstemp(fPath.data());
    fSaved = dup(1);
    dup2(fd, 1);
    close(fd);
  }
  ~StandardOutputFile() {
    // Flushed while descriptor 1 still points to the scratch file, or the remaining text would
    // appear on the real output.
    std::fflush(stdout);
    dup2(fSaved, 1);
    close(fSaved);
    std::remove(fPath.c_str());
  }
  // Text that is still in the stdout buffer is not seen here, because the file is read from disk.
  std::string Text() const {
    std::ifstream in(fPath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string fPath;
  int fSaved = -1;
};

// Counts matches that do not overlap: "aa" occurs once in "aaa". The word must not be empty, or
// the search would never move forward.
std::size_t Count(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

}  // namespace

// The third block asks for three of the pool's two resources: only a cancellation of
// its thread ends it, and the guards give both back as the exception passes.
TEST(ThreadExercises, TestTasksWaitsForItsThirdResourceUntilCancelled) {
  StandardOutputFile output;
  const auto runner = thread_from_function(&TestTasks);
  runner->release();
  // Polls until the expected text has arrived, for at most 30 seconds. After that the comparison
  // below fails and shows what was printed instead of the test hanging.
  const auto start = std::chrono::steady_clock::now();
  while (output.Text() != "f!\n2 1\n2 1\n" && Seconds(start) < 30) sleep_milliseconds(1);
  EXPECT_EQ(output.Text(), "f!\n2 1\n2 1\n");
  EXPECT_FALSE(runner->try_acquire(0.05));  // it cannot finish on its own
  runner->cancel();
  runner->acquire();
  EXPECT_EQ(runner->get_state(), thread_base::kCancelled);
  EXPECT_EQ(output.Text(), "f!\n2 1\n2 1\n");
}

TEST(ThreadExercises, TestTasks2RunsEveryTaskAndNestedTaskOnce) {
  std::string text;
  {
    StandardOutputFile output;
    TestTasks2();
    // Read before the scope ends, since the destructor deletes the file.
    text = output.Text();
  }
  for (int i = 0; i < 10; ++i) {
    // The newline belongs to the search, so a number that merely starts with the same digit would
    // not match.
    EXPECT_EQ(Count(text, "Start " + std::to_string(i) + "\n"), 1u) << i;
    EXPECT_EQ(Count(text, "End " + std::to_string(i) + "\n"), 1u) << i;
    for (int j = 0; j < 10; ++j)
      EXPECT_EQ(Count(text, std::to_string(i) + "," + std::to_string(j) + " "), 1u)
          << i << "," << j;
  }
  const std::string end = "Finished TestTasks2\n\n";
  // Guards the subtraction below, which would wrap around if the text were shorter than the
  // ending.
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

// The sum thread's results on its two runs are checked by Threads.RestartAndTimedAcquire.
TEST(ThreadExercises, SumThreadAndPerThreadValuesStayApart) {
  ThreadTesting::TestSumThread();
  ThreadTesting::fred.set(7);
  std::intptr_t seen = 0;
  // The other thread reads its own value, 4 after f(), while the 7 set here stays untouched.
  const auto other = thread_from_function([&] {
    ThreadTesting::f();
    seen = ThreadTesting::fred.get();
  });
  other->release();
  other->acquire();
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(ThreadTesting::fred.get(), 7);
  // The main thread outlives this test, so its value is put back to zero.
  ThreadTesting::fred.set(0);
  fake_work(1);
}
