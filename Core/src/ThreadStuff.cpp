/*
 * Implements the timed locks and the semaphore as a state guarded by a briefly held pthread mutex,
 * with a condition on the monotonic clock for the waiters. An acquire sleeps until the state
 * allows it and then changes the state; a release changes it back and signals one waiter if the
 * waiter count is not zero. The reader-writer lock spins on two atomic counters instead.
 * Cancellation and progress go through per-thread slots that hold pointers to a flag or a number
 * kept elsewhere.
 */
#include "ThreadStuff.h"

#include <cerrno>
#include <cmath>
#include <ctime>

#include "Formatting.h"

namespace {

timespec RelativeTime(double seconds) {
  // Written as a negation so that NaN becomes 0 as negative times do. 1.25 gives 1 s and 250000000
  // ns.
  if (!(seconds > 0)) seconds = 0;
  timespec t;
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  return t;
}

// One relative timed wait on a condition created with the monotonic clock.
int TimedWait(pthread_cond_t* cond, pthread_mutex_t* m, double seconds) {
  const timespec rel = RelativeTime(seconds);
  timespec abs;
  clock_gettime(CLOCK_MONOTONIC, &abs);
  abs.tv_sec += rel.tv_sec;
  abs.tv_nsec += rel.tv_nsec;
  // Both nanosecond parts are below a second, so one carry is enough: 0.9 s on the clock plus 0.3
  // s makes 1200000000 ns, stored as 1 s and 200000000 ns.
  if (abs.tv_nsec >= 1000000000L) {
    abs.tv_nsec -= 1000000000L;
    abs.tv_sec += 1;
  }
  return pthread_cond_timedwait(cond, m, &abs);
}

void InitMonotonicCondition(pthread_cond_t* cond) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Must be the clock that TimedWait reads; on the default realtime clock its deadlines would mean
  // a different moment.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(cond, &attr);
  pthread_condattr_destroy(&attr);
}

}  // namespace

mutex::mutex() { pthread_mutex_init(&fMutex, nullptr); }
mutex::~mutex() { pthread_mutex_destroy(&fMutex); }

recursive_mutex::recursive_mutex() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&fMutex, &attr);
  pthread_mutexattr_destroy(&attr);
}
recursive_mutex::~recursive_mutex() { pthread_mutex_destroy(&fMutex); }

mutex_with_timed_acquire::mutex_with_timed_acquire() {
  pthread_mutex_init(&fMutex, nullptr);
  InitMonotonicCondition(&fCondition);
}
mutex_with_timed_acquire::~mutex_with_timed_acquire() {
  pthread_cond_destroy(&fCondition);
  pthread_mutex_destroy(&fMutex);
}
void mutex_with_timed_acquire::acquire() {
  pthread_mutex_lock(&fMutex);
  // A loop, because a wait may end without a signal, and because another thread can take the lock
  // between the signal and the return from the wait.
  while (fLocked) {
    ++fWaiters;
    pthread_cond_wait(&fCondition, &fMutex);
    --fWaiters;
  }
  fLocked = 1;
  pthread_mutex_unlock(&fMutex);
}
void mutex_with_timed_acquire::release() {
  pthread_mutex_lock(&fMutex);
  fLocked = 0;
  // fWaiters changes only under fMutex, so skipping the signal at zero cannot miss a sleeping
  // thread.
  if (fWaiters) pthread_cond_signal(&fCondition);
  pthread_mutex_unlock(&fMutex);
}
bool mutex_with_timed_acquire::try_acquire() {
  pthread_mutex_lock(&fMutex);
  const bool taken = !fLocked;
  if (taken) fLocked = 1;
  pthread_mutex_unlock(&fMutex);
  return taken;
}
// When the lock is taken, zero, negative and NaN times still make one wait whose deadline is now;
// the recursive lock skips the wait for negative and NaN times.
bool mutex_with_timed_acquire::try_acquire(double seconds) {
  pthread_mutex_lock(&fMutex);
  bool timedOut = false;
  if (fLocked) {
    ++fWaiters;
    timedOut = TimedWait(&fCondition, &fMutex, seconds) == ETIMEDOUT;
    --fWaiters;
  }
  const bool taken = !timedOut && !fLocked;
  if (taken) fLocked = 1;
  pthread_mutex_unlock(&fMutex);
  return taken;
}

recursive_mutex_with_timed_acquire::recursive_mutex_with_timed_acquire() {
  pthread_mutex_init(&fMutex, nullptr);
  InitMonotonicCondition(&fCondition);
}
recursive_mutex_with_timed_acquire::~recursive_mutex_with_timed_acquire() {
  pthread_cond_destroy(&fCondition);
  pthread_mutex_destroy(&fMutex);
}
void recursive_mutex_with_timed_acquire::acquire() {
  pthread_mutex_lock(&fMutex);
  const pthread_t self = pthread_self();
  // fOwner keeps its old value after the last release, so it counts only while fLocked is set.
  if (fLocked && pthread_equal(fOwner, self)) {
    ++fRecursion;
  } else {
    while (fLocked) {
      ++fWaiters;
      pthread_cond_wait(&fCondition, &fMutex);
      --fWaiters;
    }
    fLocked = 1;
    fOwner = self;
    fRecursion = 1;
  }
  pthread_mutex_unlock(&fMutex);
}
void recursive_mutex_with_timed_acquire::release() {
  pthread_mutex_lock(&fMutex);
  // After three acquires the first two releases only lower fRecursion to 2 and 1; the third frees
  // the lock. A release at depth 0 changes nothing.
  if (fRecursion > 0 && --fRecursion == 0) {
    fLocked = 0;
    if (fWaiters) pthread_cond_signal(&fCondition);
  }
  pthread_mutex_unlock(&fMutex);
}
// A negative time means no waiting, yet a nested acquire by the owner still succeeds.
bool recursive_mutex_with_timed_acquire::try_acquire() { return try_acquire(-1.0); }
bool recursive_mutex_with_timed_acquire::try_acquire(double seconds) {
  pthread_mutex_lock(&fMutex);
  const pthread_t self = pthread_self();
  bool taken = false;
  if (fLocked && pthread_equal(fOwner, self)) {
    ++fRecursion;
    taken = true;
  } else {
    bool timedOut = false;
    if (fLocked && seconds >= 0) {
      ++fWaiters;
      timedOut = TimedWait(&fCondition, &fMutex, seconds) == ETIMEDOUT;
      --fWaiters;
    }
    if (!timedOut && !fLocked) {
      fLocked = 1;
      fOwner = self;
      fRecursion = 1;
      taken = true;
    }
  }
  pthread_mutex_unlock(&fMutex);
  return taken;
}

// A negative start is a debt: with -1, two releases must come before an acquire passes.
semaphore::semaphore(int initial) : fCount(initial) {
  pthread_mutex_init(&fMutex, nullptr);
  InitMonotonicCondition(&fCondition);
}
semaphore::~semaphore() {
  pthread_cond_destroy(&fCondition);
  pthread_mutex_destroy(&fMutex);
}
void semaphore::acquire() {
  pthread_mutex_lock(&fMutex);
  while (fCount <= 0) {
    ++fWaiters;
    pthread_cond_wait(&fCondition, &fMutex);
    --fWaiters;
  }
  --fCount;
  pthread_mutex_unlock(&fMutex);
}
void semaphore::release() {
  pthread_mutex_lock(&fMutex);
  ++fCount;
  if (fWaiters) pthread_cond_signal(&fCondition);
  pthread_mutex_unlock(&fMutex);
}
bool semaphore::try_acquire() {
  pthread_mutex_lock(&fMutex);
  const bool taken = fCount > 0;
  if (taken) --fCount;
  pthread_mutex_unlock(&fMutex);
  return taken;
}
bool semaphore::try_acquire(double seconds) {
  pthread_mutex_lock(&fMutex);
  bool timedOut = false;
  if (fCount <= 0) {
    ++fWaiters;
    timedOut = TimedWait(&fCondition, &fMutex, seconds) == ETIMEDOUT;
    --fWaiters;
  }
  const bool taken = !timedOut && fCount > 0;
  if (taken) --fCount;
  pthread_mutex_unlock(&fMutex);
  return taken;
}

reader_writer_lock::scoped_read::scoped_read(std::atomic<int>& readers, std::atomic<int>& writer)
    : fReaders(readers) {
  // The reader announces itself first and looks for a writer second; the writer does the mirror
  // image. In one sequentially consistent order at least one of them sees the other, so both
  // cannot enter.
  fReaders.fetch_add(1, std::memory_order_seq_cst);
  while (writer.load(std::memory_order_seq_cst) != 0) {
    // Withdraw while waiting: the writer waits for the reader count to reach 0, and a reader that
    // stayed counted would leave both spinning.
    fReaders.fetch_sub(1, std::memory_order_seq_cst);
    while (writer.load(std::memory_order_seq_cst) != 0) {
    }
    fReaders.fetch_add(1, std::memory_order_seq_cst);
  }
}
reader_writer_lock::scoped_read::~scoped_read() { fReaders.fetch_sub(1, std::memory_order_seq_cst); }

// Claiming fWriter before waiting for the readers holds back new ones, so the count can drain. A
// thread that holds a read lock must not come here, as it would wait for itself.
reader_writer_lock::scoped_write::scoped_write(std::atomic<int>& readers, std::atomic<int>& writer)
    : fWriter(writer) {
  // A failed exchange stores the value it found in expected, so it is reset to 0 before the next
  // try.
  int expected = 0;
  while (!fWriter.compare_exchange_weak(expected, 1, std::memory_order_seq_cst)) expected = 0;
  while (readers.load(std::memory_order_seq_cst) != 0) {
  }
}
reader_writer_lock::scoped_write::~scoped_write() { fWriter.fetch_sub(1, std::memory_order_seq_cst); }

// fn runs with fMutex held: callers arriving meanwhile wait for it to end, and fn must not call
// execute on the same object.
void execute_once::execute(const std::function<void()>& fn) {
  // Pairs with the release store at the end, so whoever sees 1 also sees what fn wrote.
  if (fDone.load(std::memory_order_acquire)) return;
  mutex::scoped_lock lock(fMutex);
  // Another thread may have finished fn while this one waited. The mutex already gives the
  // ordering, so a relaxed load is enough.
  if (fDone.load(std::memory_order_relaxed)) return;
  fn();
  fDone.store(1, std::memory_order_release);
}

// No destructor is registered with the key, so what a slot points to is not freed when a thread
// ends.
thread_local_index allocate_thread_local_index() {
  thread_local_index key;
  if (pthread_key_create(&key, nullptr) != 0) throw Formatting::Exception("Out of thread local indexes");
  return key;
}

namespace {

volatile bool main_thread_cancel_flag = false;

// The process-wide slots, created on first use so that static initialisers of
// other files may reach them in any order; the creating thread is the main one.
struct ThreadSlots {
  vrm_thread_local<volatile float*> phase_progress_index;
  vrm_thread_local<volatile bool*> thread_local_cancel_flag_index;
  ThreadSlots() { thread_local_cancel_flag_index.set(&main_thread_cancel_flag); }
};

ThreadSlots& Slots() {
  static ThreadSlots slots;
  return slots;
}

// Creates the slots during static initialisation at the latest, so that a worker making the first
// call later does not receive the main thread's flag.
[[maybe_unused]] ThreadSlots& sSlotsAtStartup = Slots();

}  // namespace

volatile bool* get_main_thread_cancel_flag_address() { return &main_thread_cancel_flag; }
volatile bool* get_current_thread_cancel_flag_address() { return Slots().thread_local_cancel_flag_index.get(); }
void set_current_thread_cancel_flag_address(volatile bool* flag) { Slots().thread_local_cancel_flag_index.set(flag); }
void clear_current_thread_cancel_flag() {
  if (volatile bool* flag = get_current_thread_cancel_flag_address()) *flag = false;
}
// Clears first, so that the next cancellation point after the exception is caught does not throw
// again.
void clear_current_thread_cancel_flag_and_throw_cancel_exception() {
  clear_current_thread_cancel_flag();
  throw cancel_exception();
}
volatile float* get_current_thread_phase_progress_address() { return Slots().phase_progress_index.get(); }
void set_current_thread_phase_progress_address(volatile float* progress) { Slots().phase_progress_index.set(progress); }

// The split keeps tv_nsec below a second, as nanosleep demands: 2500 ms becomes 2 s and 500000000
// ns.
void sleep_milliseconds(unsigned int ms) {
  timespec t;
  t.tv_sec = ms / 1000;
  t.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // nanosleep leaves the unslept time in t, so after an interrupting signal the loop sleeps only
  // the rest.
  while (nanosleep(&t, &t) == -1 && errno == EINTR) {
  }
}
