/*
 * Exercises threads that are released, acquired and cancelled, and the jobs, thread pools and
 * resource pools built on them. Tasks are added to a job, release hands them over, acquire waits,
 * and only then is the state or a result read. Cancellation is cooperative: a flag is set, and the
 * next cancellation point in the thread throws cancel_exception. An error that ends a task is
 * posted to a queue shared by the process, so tests that compare messages empty it first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ErrorMessages.h"
#include "MessageOf.h"
#include "PendingMessages.h"
#include "File.h"
#include "Formatting.h"
#include "SpecialFolders.h"
#include "SpecialSettings.h"
#include "ThreadStuff.h"

namespace {

// Has a type but no text, to show that an empty what() is posted as "Unknown exception" and not as
// a blank message.
struct EmptyWhat : std::exception {
  const char* what() const noexcept override { return ""; }
};

// The kind picks how run() ends: 0 as a cancellation, 1 with a textless exception, 2 with an int
// that is no std::exception, and 3 normally, unless the thread was cancelled.
class Throwing : public thread_base {
 public:
  explicit Throwing(int kind) : fKind(kind) {}
  // run() reads fKind, which is gone by the time the base destructor starts, so the wait has to
  // happen here.
  ~Throwing() override { wait_until_ended(); }

 protected:
  void run() override {
    if (fKind == 0) throw cancel_exception();
    if (fKind == 1) throw EmptyWhat();
    if (fKind == 2) throw 7;
    check_current_thread_cancel_flag();
  }

 private:
  int fKind;
};

// The steady clock cannot be set back or forward, so the result is true elapsed time in seconds.
double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

TEST(Threads, EndStates) {
  TakePosted();
  struct Row {
    int kind;
    int state;
    std::vector<std::string> posted;
  } rows[] = {{0, thread_base::kCancelled, {}},
              {1, thread_base::kFailed, {"Unknown exception"}},
              {2, thread_base::kFailed, {"Unknown exception (not a std::exception)"}},
              {3, thread_base::kFinished, {}}};
  for (const Row& r : rows) {
    Throwing t(r.kind);
    EXPECT_EQ(t.get_state(), thread_base::kNotStarted);
    t.release();
    // Waiting comes first because the state and the posted messages are final only after the
    // thread has ended.
    t.acquire();
    EXPECT_EQ(t.get_state(), r.state) << r.kind;
    // A cancellation posts nothing; just the two failing kinds leave a message.
    EXPECT_EQ(TakePosted(), r.posted) << r.kind;
  }
  // Cancelled before release: the first cancellation point throws.
  Throwing c(3);
  c.cancel();
  // Starting the thread does not wipe the earlier request, so kind 3, which would otherwise
  // finish, ends cancelled.
  c.release();
  c.acquire();
  EXPECT_EQ(c.get_state(), thread_base::kCancelled);
}

TEST(Threads, RestartAndTimedAcquire) {
  ThreadTesting::SumThread s;
  s.a = 1;
  s.b = 2;
  s.release();
  s.acquire();
  EXPECT_EQ(s.sum, 3);
  s.a = 2;
  // A thread object can be released again after it was acquired. b still holds 2, so the second
  // sum is 2 + 2 = 4.
  s.release();
  s.acquire();
  EXPECT_EQ(s.sum, 4);
  auto slow = thread_from_function([] { sleep_milliseconds(200); });
  slow->release();
  // The thread sleeps for 200 ms, so an immediate attempt and one of 10 ms both come too early.
  // The last attempt may take 5 seconds but returns as soon as the thread ends.
  EXPECT_FALSE(slow->try_acquire());
  EXPECT_FALSE(slow->try_acquire(0.01));
  EXPECT_TRUE(slow->try_acquire(5.0));
  EXPECT_EQ(slow->get_state(), thread_base::kFinished);
}

TEST(Threads, RefusedThreadCreationThrowsAndAcquireDoesNotWait) {
  class HugeStack : public thread_base {
   protected:
    void run() override {}
    unsigned long stack_size() const override { return 1UL << 46; }  // no system gives 64 TiB
  } t;
  EXPECT_THROW(t.release(), Formatting::Exception);
  // No thread was started, so waiting for its end would hang forever.
  t.acquire();  // returns at once
  EXPECT_TRUE(t.try_acquire());
}

TEST(ThreadsDeathTest, WorkerCountPrintedOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing cached yet
  // The block runs in a child process, and its exit code carries the verdict back. The second call
  // must print nothing, since the captured text has to be exactly one line.
  EXPECT_EXIT(
      {
        testing::internal::CaptureStdout();
        const unsigned n = get_number_of_cores();
        get_number_of_cores();
        const std::string out = testing::internal::GetCapturedStdout();
        std::_Exit(n >= 1 && out == "using " + std::to_string(n) + " cores\n" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ThreadsDeathTest, WorkerCountFromTheSpecialSetting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing cached yet
  const std::string path =
      File::Concat(File::GetSpecialFolder(File::kUserPreferencesFolder), UTF8String("specialsettings.xml")).Units();
  struct Row {
    const char* value;
    int expected;  // 0: the processor count
  } rows[] = {{"3", 3}, {"0", 0}, {"many", 0}};
  // The number of processors online at the moment, expected whenever the setting gives no usable
  // count.
  const unsigned processors = static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN));
  for (const Row& r : rows) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "<specialsettings><threading number_of_cores=\"%s\" /></specialsettings>", r.value);
    // Closing flushes the buffered text, so the child process finds the complete file.
    std::fclose(f);
    // The value "3" wants 3 workers, while "0" and "many" both lead to the processor count.
    const unsigned want = r.expected ? unsigned(r.expected) : processors;
    EXPECT_EXIT(std::_Exit(get_number_of_cores() == want ? 0 : 1), testing::ExitedWithCode(0), "") << r.value;
  }
  // Left in place, the file would change the settings that later tests read.
  std::remove(path.c_str());
}

TEST(ThreadPool, EmptyJobCompletesAtOnce) {
  thread_pool pool(1);
  parallel_job job(pool);
  // There is no task whose end could complete the job, so release itself must allow acquire to
  // return.
  job.release();
  job.acquire();
  EXPECT_EQ(job.get_state(), 2);
}

TEST(ThreadPool, FailingTaskStopsTheRest) {
  TakePosted();
  // One worker takes the tasks in the order they were added, so the list needs no lock and its
  // contents are predictable.
  thread_pool pool(1);
  std::vector<int> ran;
  parallel_job job(pool);
  job.add(task_from_function([&] { ran.push_back(1); }));
  job.add(task_from_function([&] {
    ran.push_back(2);
    throw std::runtime_error("second failed");
  }));
  job.add(task_from_function([&] { ran.push_back(3); }));
  job.release();
  job.acquire();
  // A job reads 4 after a failure, 3 after a cancellation and 2 when its tasks went through.
  EXPECT_EQ(job.get_state(), 4);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"second failed"});
}

TEST(ThreadPool, SiblingOfAFailureEndsCancelledJobStaysFailed) {
  TakePosted();
  // Two workers are required: the poller loops until it is cancelled, and with one worker it would
  // keep the failing task from ever starting.
  thread_pool pool(2);
  std::atomic<bool> started{false};
  auto poller = task_from_function([&] {
    started = true;
    for (;;) {
      check_current_thread_cancel_flag();
      sleep_milliseconds(1);
    }
  });
  parallel_job job(pool);
  job.add(poller);
  // Waiting for the poller makes sure that the failure meets a running task and not one still in
  // the queue.
  job.add(task_from_function([&] {
    while (!started) sleep_milliseconds(1);
    throw std::runtime_error("boom");
  }));
  job.release();
  job.acquire();
  EXPECT_EQ(job.get_state(), 4);
  // The sibling ends as cancelled, but this does not replace the failed state of the job.
  EXPECT_EQ(poller->get_state(), thread_base::kCancelled);
  TakePosted();
}

TEST(ThreadPool, NestedJobOnItsOwnPool) {
  thread_pool pool(1);
  std::vector<int> order;
  parallel_job outer(pool);
  outer.add(task_from_function([&] {
    parallel_job inner(pool);
    inner.add(task_from_function([&] { order.push_back(1); }));
    inner.add(task_from_function([&] { order.push_back(2); }));
    inner.release();
    // The pool's single worker is inside the outer task at this point, so the inner tasks have to
    // run during this wait. A pool that needed another free worker for them would hang.
    inner.acquire();
    // Turns trouble in the inner job into a state of the outer one that the check below can see.
    if (inner.get_state() != 2) throw cancel_exception();
    order.push_back(3);
  }));
  outer.release();
  outer.acquire();
  EXPECT_EQ(outer.get_state(), 2);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ThreadPool, NewestJobIsServedFirst) {
  thread_pool pool(1);
  semaphore gate(0);
  std::vector<int> order;
  parallel_job blocker(pool);
  // Once the worker takes this task it stays there until the gate opens, and jobs released
  // meanwhile queue up.
  blocker.add(task_from_function([&] { gate.acquire(); }));
  blocker.release();
  parallel_job older(pool), newer(pool);
  for (int i = 0; i < 2; ++i) older.add(task_from_function([&order, i] { order.push_back(10 + i); }));
  for (int i = 0; i < 2; ++i) newer.add(task_from_function([&order, i] { order.push_back(20 + i); }));
  older.release();
  newer.release();
  gate.release();
  blocker.acquire();
  older.acquire();
  newer.acquire();
  // The job released last goes first, while tasks inside a job keep the order in which they were
  // added.
  EXPECT_EQ(order, (std::vector<int>{20, 21, 10, 11}));
}

TEST(ThreadPool, CancelledWaiterCancelsTheJob) {
  thread_pool pool(2);
  parallel_job job(pool);
  auto task = task_from_function([] {
    for (;;) {
      check_current_thread_cancel_flag();
      sleep_milliseconds(1);
    }
  });
  job.add(task);
  job.release();
  volatile bool flag = false;
  bool threw = false;
  double after = 0;
  std::thread waiter([&] {
    // The flag is installed for the waiting thread alone; the task itself has no knowledge of it
    // and can end only if the job passes the cancellation on.
    scoped_thread_cancel_flag install(&flag);
    try {
      job.acquire();
    } catch (const cancel_exception&) {
      threw = true;
    }
  });
  // Gives the waiter time to get into acquire, so that a wait already under way is what gets
  // interrupted.
  sleep_milliseconds(50);
  const auto t0 = std::chrono::steady_clock::now();
  write_cancel_flag(&flag, true);
  waiter.join();
  after = Since(t0);
  EXPECT_TRUE(threw);
  // Throwing used up the request, so the next cancellation point of that thread would not throw
  // again.
  EXPECT_FALSE(read_cancel_flag(&flag));
  EXPECT_LT(after, 1.0);
  EXPECT_EQ(job.get_state(), 3);
  EXPECT_EQ(task->get_state(), thread_base::kCancelled);
}

TEST(ThreadPool, JobDestroyedWithoutAcquireLeavesThePool) {
  thread_pool pool(1);
  {
    parallel_job job(pool);
    job.add(task_from_function([] { sleep_milliseconds(20); }));
    // The job goes out of scope without an acquire, possibly while its task is still running. Its
    // destructor has to take it off the pool's list, or the worker would use a dead object.
    job.release();
  }
  // The pool still works: no dangling job in its list.
  parallel_job next(pool);
  int ran = 0;
  next.add(task_from_function([&] { ++ran; }));
  next.release();
  next.acquire();
  EXPECT_EQ(ran, 1);
}

TEST(ThreadPool, DefaultPoolsAndProgress) {
  thread_pool& pool = get_default_thread_pool();
  // Repeated calls must give the same pool, not a new set of workers.
  EXPECT_EQ(&pool, &get_default_thread_pool());
  EXPECT_EQ(get_admin_thread_pool().number_of_threads(), 1u);
  EXPECT_EQ(pool.number_of_threads(), get_number_of_cores());
  volatile float progress = 0;
  set_current_thread_phase_progress_address(&progress);
  std::atomic<int> sum{0};
  parallel_job job(pool);
  for (int i = 1; i <= 100; ++i) job.add(task_from_function([&sum, i] { sum += i; }));
  // The address is withdrawn before the job is released, yet progress still reaches 1. The job
  // must therefore have picked it up while it was being built.
  set_current_thread_phase_progress_address(nullptr);
  job.release();
  job.acquire();
  // The numbers 1 to 100 add up to 100 * 101 / 2 = 5050. A lost or repeated task would change the
  // sum.
  EXPECT_EQ(sum, 5050);
  EXPECT_EQ(progress, 1.0f);
}

// Each item runs once: with no items, from a worker of the same pool, on the caller
// alone while the pool's only worker is held, and under a cancelled caller, whose items
// see no cancellation; the caller's progress is left alone and the first failure is
// rethrown once every item has run.
TEST(ThreadPool, RunSharedRunsEachItemOnce) {
  thread_pool pool(1);
  // The counters start at zero and are atomic because the caller and the worker may run items at
  // the same time. An item skipped or run twice makes the result false.
  const auto runsOnce = [&pool](std::size_t n) {
    std::vector<std::atomic<int>> runs(n);
    run_shared(pool, n, [&](std::size_t i) {
      check_current_thread_cancel_flag();
      ++runs[i];
    });
    for (const auto& r : runs)
      if (r != 1) return false;
    return true;
  };
  for (std::size_t n : {0, 1, 2, 300}) EXPECT_TRUE(runsOnce(n)) << n;

  bool nested = false;
  parallel_job outer(pool);
  // Here the caller is the pool's only worker, so it has to work through the items itself.
  outer.add(task_from_function([&] { nested = runsOnce(50); }));
  outer.release();
  outer.acquire();
  EXPECT_TRUE(nested);

  // The worker is held before the items are offered: none is left to take one.
  semaphore gate(0), held(0);
  parallel_job blocker(pool);
  blocker.add(task_from_function([&] {
    held.release();
    gate.acquire();
  }));
  blocker.release();
  // Returns once the worker is inside the blocking task, which rules out that it takes an item
  // below.
  held.acquire();
  std::vector<std::thread::id> where(40);
  // Items write to different elements, so no lock is needed. A default id equals no running
  // thread, so the comparison also catches an item that never ran.
  run_shared(pool, where.size(), [&](std::size_t i) { where[i] = std::this_thread::get_id(); });
  EXPECT_EQ(where, std::vector<std::thread::id>(where.size(), std::this_thread::get_id()));
  // The gate must open before the blocker is waited for, or neither side could go on.
  gate.release();
  blocker.acquire();

  volatile bool cancelled = true;
  volatile float progress = 0.25f;
  {
    scoped_thread_cancel_flag install(&cancelled);
    set_current_thread_phase_progress_address(&progress);
    // Every item passes a cancellation point, so seeing the caller's flag would make one throw.
    EXPECT_TRUE(runsOnce(100));
    set_current_thread_phase_progress_address(nullptr);
  }
  // Still set: the request was neither acted on nor used up, and the caller's next cancellation
  // point can honour it.
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(progress, 0.25f);

  std::atomic<int> ran{0};
  const std::string failure = MessageOf([&] {
    run_shared(pool, 20, [&](std::size_t i) {
      ++ran;
      if (i == 3 || i == 7) throw std::runtime_error("item " + std::to_string(i));
    });
  });
  // Either failing item may come first, depending on which thread runs it. The other failure is
  // dropped, and the remaining items still run.
  EXPECT_TRUE(failure == "item 3" || failure == "item 7") << failure;
  EXPECT_EQ(ran, 20);
}

TEST(ResourcePool, ReverseOrderAndCancellableWait) {
  resource_pool<int> pool;
  pool.add(1);
  pool.add(2);
  // The resource added last is handed out first, so a gets 2 and b gets 1. The guards are
  // destroyed in reverse, returning 1 and then 2, which restores the order for the second round.
  for (int round = 0; round < 2; ++round) {
    resource_pool<int>::checked_out_resource a(pool);
    resource_pool<int>::checked_out_resource b(pool);
    EXPECT_EQ(a.get(), 2);
    EXPECT_EQ(b.get(), 1);
  }
  resource_pool<int> empty;
  volatile bool flag = true;
  {
    scoped_thread_cancel_flag install(&flag);
    EXPECT_THROW(empty.check_out_resource(), cancel_exception);
  }
  EXPECT_FALSE(flag);
  std::thread giver([&] {
    sleep_milliseconds(30);
    empty.add(5);
  });
  // Nothing is available yet, so this blocks until the other thread adds the 5.
  EXPECT_EQ(empty.check_out_resource(), 5);
  giver.join();
}
