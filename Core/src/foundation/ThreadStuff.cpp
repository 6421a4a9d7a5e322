/*
 * Provides locks, semaphores, threads, a thread pool with cancellable jobs, and calls handed to
 * another thread. A job's tasks wait in its pool's list; workers take them, run them with the
 * pool's mutex released, and retire them, and the last retirement wakes whoever waits for the job.
 * Cancellation is cooperative: each thread has a slot holding the address of a flag, which running
 * code polls and answers with an exception. Failures are caught at the thread or task boundary,
 * posted, and recorded as a state. Methods whose names end in _held expect the pool's mutex to be
 * locked by the caller.
 */
#include "ThreadStuff.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "ErrorMessages.h"
#include "FileFailures.h"
#include "Formatting.h"

namespace {

// A relative wait: whole seconds (truncated) and nanoseconds (the fraction, truncated).
std::chrono::nanoseconds RelativeTime(double seconds) {
  // Written as a negation so that NaN becomes 0 along with negative times. For 2.25 the result is
  // 2 s plus 250,000,000 ns.
  if (!(seconds > 0)) seconds = 0;
  const double whole = std::floor(seconds);
  return std::chrono::seconds(static_cast<long long>(whole)) +
         std::chrono::nanoseconds(static_cast<long long>((seconds - whole) * 1e9));
}

// Waits on a condition with a mutex the caller already holds (and keeps holding).
template <class Wait>
void WaitHolding(std::mutex& m, Wait&& wait) {
  // Adopting takes over a mutex that is already locked; the release() below gives it up without
  // unlocking, since the destructor would otherwise unlock a mutex the caller still counts on
  // holding.
  std::unique_lock<std::mutex> held(m, std::adopt_lock);
  wait(held);
  held.release();
}

// One relative timed wait; true when it timed out.
bool TimedWait(std::condition_variable& cond, std::mutex& m, double seconds) {
  bool timedOut = false;
  WaitHolding(m, [&](std::unique_lock<std::mutex>& held) {
    // A spurious wake-up also reports no timeout, so callers look at their own state again after
    // this returns.
    timedOut = cond.wait_for(held, RelativeTime(seconds)) == std::cv_status::timeout;
  });
  return timedOut;
}

}  // namespace

// Call with fMutex held. The wait gives the mutex up while sleeping and has it again on return; it
// may return without cause, hence the loops around it in the acquire methods.
void waitable_state::wait() {
  ++fWaiters;
  WaitHolding(fMutex, [this](std::unique_lock<std::mutex>& held) { fCondition.wait(held); });
  --fWaiters;
}
bool waitable_state::timed_wait(double seconds) {
  ++fWaiters;
  const bool timedOut = TimedWait(fCondition, fMutex, seconds);
  --fWaiters;
  return timedOut;
}

void mutex_with_timed_acquire::acquire() {
  lock();
  while (fLocked) wait();
  fLocked = 1;
  unlock();
}
void mutex_with_timed_acquire::release() {
  lock();
  fLocked = 0;
  wake_one();
  unlock();
}
bool mutex_with_timed_acquire::try_acquire() {
  lock();
  const bool taken = !fLocked;
  if (taken) fLocked = 1;
  unlock();
  return taken;
}
// Waits at most once: if another thread takes the lock between the wake-up and the test, the
// answer is false although time remains. A caller that must succeed has to loop.
bool mutex_with_timed_acquire::try_acquire(double seconds) {
  lock();
  const bool timedOut = fLocked && timed_wait(seconds);
  const bool taken = !timedOut && !fLocked;
  if (taken) fLocked = 1;
  unlock();
  return taken;
}

// Serves the three ways of locking: waitForIt blocks until the lock is free, a negative time does
// not wait, and any other time allows one timed wait. The owner gets in at once and just raises
// the count, so two acquires need two releases before another thread can enter.
bool recursive_mutex_with_timed_acquire::take(double seconds, bool waitForIt) {
  lock();
  const std::thread::id self = std::this_thread::get_id();
  bool taken = true;
  if (fLocked && fOwner == self) {
    ++fRecursion;
  } else {
    if (waitForIt) {
      while (fLocked) wait();
    } else if (fLocked && seconds >= 0 && timed_wait(seconds)) {
      taken = false;
    }
    taken = taken && !fLocked;
    if (taken) {
      fLocked = 1;
      fOwner = self;
      fRecursion = 1;
    }
  }
  unlock();
  return taken;
}
void recursive_mutex_with_timed_acquire::acquire() { take(0, true); }
void recursive_mutex_with_timed_acquire::release() {
  lock();
  // Further releases at a count of zero change nothing.
  if (fRecursion > 0 && --fRecursion == 0) {
    fLocked = 0;
    wake_one();
  }
  unlock();
}
bool recursive_mutex_with_timed_acquire::try_acquire() { return take(-1.0, false); }
bool recursive_mutex_with_timed_acquire::try_acquire(double seconds) { return take(seconds, false); }

void semaphore::acquire() {
  lock();
  while (fCount <= 0) wait();
  --fCount;
  unlock();
}
void semaphore::release() {
  lock();
  ++fCount;
  wake_one();
  unlock();
}
bool semaphore::try_acquire() {
  lock();
  const bool taken = fCount > 0;
  if (taken) --fCount;
  unlock();
  return taken;
}
bool semaphore::try_acquire(double seconds) {
  lock();
  const bool timedOut = fCount <= 0 && timed_wait(seconds);
  const bool taken = !timedOut && fCount > 0;
  if (taken) --fCount;
  unlock();
  return taken;
}

reader_writer_lock::scoped_read::scoped_read(std::atomic<int>& readers, std::atomic<int>& writer)
    : fReaders(readers) {
  // The reader announces itself before it looks for a writer, while a writer raises its flag
  // before it looks for readers. With sequentially consistent order at least one of them sees the
  // other; weaker orders would let both pass.
  fReaders.fetch_add(1, std::memory_order_seq_cst);
  while (writer.load(std::memory_order_seq_cst) != 0) {
    // Withdraws the announcement while waiting, because the writer spins until the count of
    // readers is zero and neither would get on otherwise.
    fReaders.fetch_sub(1, std::memory_order_seq_cst);
    while (writer.load(std::memory_order_seq_cst) != 0) {
    }
    fReaders.fetch_add(1, std::memory_order_seq_cst);
  }
}
reader_writer_lock::scoped_read::~scoped_read() { fReaders.fetch_sub(1, std::memory_order_seq_cst); }

reader_writer_lock::scoped_write::scoped_write(std::atomic<int>& readers, std::atomic<int>& writer)
    : fWriter(writer) {
  // A failed exchange overwrites expected with the value it found, so it is set back to 0 before
  // each new try.
  int expected = 0;
  while (!fWriter.compare_exchange_weak(expected, 1, std::memory_order_seq_cst)) expected = 0;
  // New readers back off once the flag is up, so this waits just for those already inside. A
  // thread that still holds a read scope here would spin forever.
  while (readers.load(std::memory_order_seq_cst) != 0) {
  }
}
reader_writer_lock::scoped_write::~scoped_write() { fWriter.fetch_sub(1, std::memory_order_seq_cst); }

void execute_once::Run(const std::function<void()>& fn) {
  mutex::scoped_lock lock(fMutex);
  // Late callers wait on the mutex until the first has finished, then leave here. If fn throws,
  // fDone stays 0 and the next call tries again. fn must not come back to the same object, whose
  // mutex is held.
  if (fDone.load(std::memory_order_relaxed)) return;
  fn();
  fDone.store(1, std::memory_order_release);
}

thread_local_index allocate_thread_local_index() {
  thread_local_index key;
  // No destructor is given to the key, so whatever a slot points to is not freed when its thread
  // ends.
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
  std::thread::id main_thread = std::this_thread::get_id();
  ThreadSlots() { thread_local_cancel_flag_index.set(&main_thread_cancel_flag); }
};

ThreadSlots& Slots() {
  static ThreadSlots slots;
  return slots;
}

// Forces the slots into being during static initialisation; otherwise the first thread to ask,
// perhaps a worker, would be recorded as the main one.
[[maybe_unused]] ThreadSlots& sSlotsAtStartup = Slots();

}  // namespace

// After the layer's own slots, so that it takes the next index.
vrm_thread_local<std::intptr_t> ThreadTesting::fred;

volatile bool* get_main_thread_cancel_flag_address() { return &main_thread_cancel_flag; }
bool is_main_thread() { return std::this_thread::get_id() == Slots().main_thread; }
volatile bool* get_current_thread_cancel_flag_address() { return Slots().thread_local_cancel_flag_index.get(); }
void set_current_thread_cancel_flag_address(volatile bool* flag) { Slots().thread_local_cancel_flag_index.set(flag); }
void clear_current_thread_cancel_flag() {
  write_cancel_flag(get_current_thread_cancel_flag_address(), false);
}
void clear_current_thread_cancel_flag_and_throw_cancel_exception() {
  // Cleared before the throw, so that the same request does not fire again at the next check, for
  // instance during clean-up.
  clear_current_thread_cancel_flag();
  throw cancel_exception();
}
volatile float* get_current_thread_phase_progress_address() { return Slots().phase_progress_index.get(); }
void set_current_thread_phase_progress_address(volatile float* progress) { Slots().phase_progress_index.set(progress); }

void sleep_milliseconds(unsigned int ms) {
  std::this_thread::sleep_for(std::chrono::seconds(ms / 1000) + std::chrono::nanoseconds((ms % 1000) * 1000000LL));
}

// ---------------------------------------------------------------------------
// Threads

namespace SpecialSettings {
// Declared by hand instead of through SpecialSettings.h; if the parameters change there, this line
// must follow or the program will not link.
bool GetNumberOfCores(unsigned int& cores);
}

namespace {

// Runs work under the given cancel flag and reports its outcome as a thread state;
// nothing escapes. The text of a failure is posted, and kept in failure when given,
// the file a reading named for it in file.
thread_base::state_type RunReporting(volatile bool* flag, const std::function<void()>& work,
                                     std::string* failure = nullptr, std::string* file = nullptr) {
  scoped_thread_cancel_flag install(flag);
  // Pool threads run many tasks in turn; a file name left by an earlier one would otherwise be
  // blamed for this one's failure.
  FileFailures::NamedOnThisThread().clear();
  try {
    work();
    return thread_base::kFinished;
  } catch (const cancel_exception&) {
    // A cancellation is an outcome, not an error: nothing is posted and failure is left as it was.
    return thread_base::kCancelled;
  } catch (const std::exception& e) {
    const UTF8String text = ErrorMessages::StringFromException(e);
    ErrorMessages::Pending::PostNaming(text, FileFailures::NamedOnThisThread());
    if (failure) *failure = text.Units();
    if (file) *file = FileFailures::NamedOnThisThread();
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
    if (failure) *failure = "Unknown exception (not a std::exception)";
  }
  return thread_base::kFailed;
}

}  // namespace

thread_base::thread_base() = default;

// By now the derived part is already destroyed, so a derived class whose run() may still be going
// has to call wait_until_ended in its own destructor.
thread_base::~thread_base() { wait_until_ended(); }

void thread_base::wait_until_ended() {
  if (fStarted) {
    fCompletion.acquire();
    Join();
  }
}

void thread_base::Join() {
  pthread_join(fThread, nullptr);
  // Makes later acquires return at once and lets the same object be started again, as
  // TestSumThread does.
  fStarted = false;
}

void* thread_base::Entry(void* self) {
  static_cast<thread_base*>(self)->Runner();
  return nullptr;
}

void thread_base::Runner() {
  fState.set(kRunning);
  const state_type outcome = RunReporting(&fCancel, [this] { run(); }, &fFailure, &fFailedFile);
  // The outcome is stored before the completion is released, so whoever acquires the thread finds
  // the final state and failure text.
  fState.set(outcome);
  fCompletion.release();
}

void thread_base::release() {
  fStarted = true;
  fState.set(kNotStarted);
  // A thread of its own stack size, which std::thread cannot give.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // The default pools ask for 262144 bytes, which is 256 KiB, so code run on them must be sparing
  // with large local arrays.
  pthread_attr_setstacksize(&attr, stack_size());
  const int err = pthread_create(&fThread, &attr, &thread_base::Entry, this);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    // Nothing will ever release the completion: a later acquire must not wait for it.
    fStarted = false;
    throw Formatting::Exception("Cannot start a thread: ^1", UTF8String(std::strerror(err)));
  }
}

void thread_base::acquire() {
  if (!fStarted) return;
  fCompletion.acquire();
  Join();
}

bool thread_base::try_acquire() {
  if (!fStarted) return true;
  // One release of the completion belongs to each start, and whoever takes it must join. With no
  // thread started both forms answer true at once.
  if (!fCompletion.try_acquire()) return false;
  Join();
  return true;
}

bool thread_base::try_acquire(double seconds) {
  if (!fStarted) return true;
  if (!fCompletion.try_acquire(seconds)) return false;
  Join();
  return true;
}

std::shared_ptr<functional_thread> thread_from_function(const std::function<void()>& fn) {
  return std::make_shared<functional_thread>(fn);
}

unsigned int get_number_of_cores() {
  static mutex gNumberOfCoresMutex;
  static unsigned int cached = 0;
  mutex::scoped_lock lock(gNumberOfCoresMutex);
  if (cached == 0) {
    unsigned int cores = 0;
    // The setting goes before the system's count. A count once found is kept, so later changes to
    // either are not noticed; when both fail, 1 is returned without being kept and the next call
    // asks again.
    if (!SpecialSettings::GetNumberOfCores(cores) || cores == 0) {
      const long n = sysconf(_SC_NPROCESSORS_ONLN);
      if (n > 0) {
        cores = static_cast<unsigned int>(n);
      } else {
        std::fprintf(stderr, "sysconf for _SC_NPROCESSORS_ONLN failed, error %d", errno);
        cores = 0;
      }
    }
    cached = cores;
    if (cached) {
      std::printf("using %u cores\n", cached);
      std::fflush(stdout);
    }
  }
  return cached ? cached : 1;
}

// ---------------------------------------------------------------------------
// Thread pool and parallel jobs

namespace {

vrm_thread_local<thread_pool*>& OwningThreadPoolSlot() {
  static vrm_thread_local<thread_pool*> gOwningThreadPool;
  return gOwningThreadPool;
}
[[maybe_unused]] auto& sOwningSlotAtStartup = OwningThreadPoolSlot();

// Waits at most `seconds` on a condition with the pool's mutex held.
void WaitSlice(std::condition_variable& cond, mutex& m, double seconds) { TimedWait(cond, m.native(), seconds); }

}  // namespace

thread_pool* get_owning_thread_pool() { return OwningThreadPoolSlot().get(); }

thread_base::state_type task_base::get_state() const {
  mutex::scoped_lock lock(fMutex);
  return fState;
}

// The state changes under the mutex but run() goes without it, so that get_state can answer while
// the task is working.
void task_base::execute() {
  {
    mutex::scoped_lock lock(fMutex);
    fState = thread_base::kRunning;
  }
  const thread_base::state_type outcome = RunReporting(&fCancel, [this] { run(); });
  mutex::scoped_lock lock(fMutex);
  fState = outcome;
}

std::shared_ptr<task_base> task_from_function(const std::function<void()>& fn) {
  return std::make_shared<functional_task>(fn);
}

void thread_pool_thread::run() {
  OwningThreadPoolSlot().set(&fPool);
  parallel_job* job = nullptr;
  task_base* task = nullptr;
  // The pool's mutex is held while work is chosen and retired, never while it executes. The bare
  // task pointer stays valid because the job owns its tasks and a waiter is not let go while one
  // is still running.
  fPool.fMutex.acquire();
  while (fPool.get_work(job, task)) {
    fPool.fMutex.release();
    task->execute();
    fPool.fMutex.acquire();
    fPool.retire(job, task);
  }
  fPool.fMutex.release();
}

thread_pool::thread_pool(unsigned int threads, unsigned long stackSize) {
  if (threads == 0) threads = get_number_of_cores();
  try {
    for (unsigned int i = 0; i < threads; ++i) {
      auto worker = std::make_shared<thread_pool_thread>(*this, stackSize);
      worker->release();
      fThreads.push_back(worker);
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the workers already
    // started are stopped and joined here.
    shut_down();
    throw;
  }
}

thread_pool::~thread_pool() { shut_down(); }

void thread_pool::shut_down() {
  {
    mutex::scoped_lock lock(fMutex);
    // Workers test this under the same mutex before they sleep, so none can miss the wake-up.
    fStop = true;
    fWork.notify_all();
  }
  while (!fThreads.empty()) fThreads.pop_back();  // each worker finishes its task and joins
}

bool thread_pool::get_work(parallel_job*& job, task_base*& task) {
  for (;;) {
    // Tested before the jobs: after shut_down begins, tasks not yet taken are left unrun.
    if (fStop) return false;
    // The newest job goes first. Jobs nested in tasks are released after the outer one, and
    // finishing them frees the tasks that wait for them.
    for (auto it = fJobs.rbegin(); it != fJobs.rend(); ++it) {
      if ((*it)->take_task(task)) {
        job = *it;
        return true;
      }
    }
    WaitHolding(fMutex.native(), [this](std::unique_lock<std::mutex>& held) { fWork.wait(held); });
  }
}

bool thread_pool::get_work_newer_than(const parallel_job* own, parallel_job*& job, task_base*& task) {
  // Stops at the caller's own job: with A, B and C released in that order, a worker waiting for B
  // may take from C but not from A. An older task picked up here would run on top of the waiting
  // one and hold it back.
  for (auto it = fJobs.rbegin(); it != fJobs.rend() && *it != own; ++it) {
    if ((*it)->take_task(task)) {
      job = *it;
      return true;
    }
  }
  return false;
}

void thread_pool::retire(parallel_job* job, task_base* task) {
  auto& running = job->fRunning;
  running.erase(std::find(running.begin(), running.end(), task));
  ++job->fCompleted;
  // Three of four tasks done stores 0.75. The address came from the thread that built the job, so
  // its float has to outlive the job.
  if (job->fProgress) store_phase_progress(job->fProgress, float(job->fCompleted) / float(job->fTasks.size()));
  if (job->fExternal == 1) {
    const thread_base::state_type state = task->get_state();
    if (state == thread_base::kFailed || state == thread_base::kCancelled) {
      for (task_base* t : running) t->cancel();
      // The first failure or cancellation fixes the result, and later ones find fExternal changed.
      // The task's state is stored as it is, so the numbers of the two state types must agree.
      job->fExternal = state;
    } else if (state == thread_base::kFinished && job->fCompleted == job->fTasks.size()) {
      job->fExternal = 2;
    }
  }
  // The inner state moves on when no task is running any more, even if tasks were never begun; a
  // waiter may then destroy the job once the mutex is free.
  if (job->fExternal != 1 && running.empty() && job->fInternal == 1) {
    job->fInternal = 2;
    job->fDone.notify_all();
  }
}

namespace {
thread_pool* gDefaultPool = nullptr;
thread_pool* gAdminPool = nullptr;
}  // namespace

thread_pool& get_default_thread_pool() {
  static execute_once gCreateThreadPoolsOnce;
  gCreateThreadPoolsOnce.execute([] {
    // Both live until the process ends.
    gDefaultPool = new thread_pool(0, 262144);
    gAdminPool = new thread_pool(1, 262144);
  });
  return *gDefaultPool;
}

thread_pool& get_admin_thread_pool() {
  // Creating the default pool creates this one as well. It has one thread, so its tasks run one at
  // a time.
  get_default_thread_pool();
  return *gAdminPool;
}

parallel_job::parallel_job(thread_pool& pool) : fPool(pool), fProgress(get_current_thread_phase_progress_address()) {}

parallel_job::~parallel_job() {
  bool inPool;
  {
    mutex::scoped_lock lock(fPool.fMutex);
    // In states 1 and 2 the job is still in the pool's list; acquiring it moves it to 3.
    inPool = fInternal == 1 || fInternal == 2;
  }
  if (inPool) {
    // Released but never acquired: the pool must not keep a pointer to this job.
    volatile bool quiet = false;
    // With a flag of its own the wait below cannot consume a cancellation meant for the caller.
    scoped_thread_cancel_flag install(&quiet);
    cancel();
    try {
      acquire();
    } catch (...) {
    }
  }
}

void parallel_job::add(const std::shared_ptr<task_base>& task) {
  mutex::scoped_lock lock(fPool.fMutex);
  // Tasks belong here before release(): adding wakes no worker, and a job released empty counts as
  // complete.
  fTasks.push_back(task);
}

void parallel_job::release() {
  mutex::scoped_lock lock(fPool.fMutex);
  fPool.fJobs.push_back(this);
  fPool.fWork.notify_all();
  fExternal = fInternal = 1;
  // With no tasks nothing would ever be retired, so the job is completed here or its waiter would
  // sleep forever.
  if (fTasks.empty()) {
    fExternal = fInternal = 2;
    fDone.notify_all();
  }
}

bool parallel_job::take_task(task_base*& task) {
  // Once the job has failed or been cancelled fExternal is no longer 1, and the remaining tasks
  // are never handed out. The others go out in the order they were added.
  if (fExternal != 1 || fInternal != 1 || fNext >= fTasks.size()) return false;
  task = fTasks[fNext++].get();
  fRunning.push_back(task);
  return true;
}

void parallel_job::run_and_retire_held(parallel_job* job, task_base* task) {
  // The mutex is free during the task, so the job's state may have changed on return and callers
  // have to test it again.
  fPool.fMutex.release();
  task->execute();
  fPool.fMutex.acquire();
  fPool.retire(job, task);
}

void parallel_job::wait_held() {
  volatile bool* flag = get_current_thread_cancel_flag_address();
  const auto checkCancel = [flag] {
    if (read_cancel_flag(flag)) clear_current_thread_cancel_flag_and_throw_cancel_exception();
  };
  // Tested before the state: a cancelled caller gets the exception even when the job has already
  // finished.
  checkCancel();
  if (fInternal != 1) return;
  // A worker of the same pool must help instead of sleeping. In a pool of one thread, a task
  // waiting for its nested job would otherwise block the one thread able to run it.
  if (get_owning_thread_pool() == &fPool) {
    for (;;) {
      task_base* task = nullptr;
      while (take_task(task)) {
        run_and_retire_held(this, task);
        checkCancel();
      }
      parallel_job* other = nullptr;
      while (fInternal <= 1 && fPool.get_work_newer_than(this, other, task)) {
        run_and_retire_held(other, task);
        checkCancel();
      }
      if (fInternal > 1) return;
      // Setting a cancel flag does not signal this condition, so the wait is cut into slices of
      // 0.1 s and the flag is looked at between them.
      WaitSlice(fDone, fPool.fMutex, 0.1);
      if (fInternal != 1) return;
      checkCancel();
    }
  }
  for (;;) {
    checkCancel();
    WaitSlice(fDone, fPool.fMutex, 0.1);
    if (fInternal != 1) return;
  }
}

void parallel_job::cancel_held() {
  for (task_base* t : fRunning) t->cancel();
  // A job that has already finished or failed keeps that result.
  if (fExternal == 1) fExternal = 3;
  if (fRunning.empty() && fInternal == 1) {
    fInternal = 2;
    fDone.notify_all();
  }
}

void parallel_job::drain_held() {
  for (;;) {
    // Repeated in each round, because a task may have cleared its flag while throwing, caught the
    // exception and gone on working.
    cancel_held();
    if (fInternal >= 2) return;
    WaitSlice(fDone, fPool.fMutex, 0.1);
  }
}

void parallel_job::wait_and_retire(bool retire) {
  mutex::scoped_lock lock(fPool.fMutex);
  const auto remove = [this] {
    fInternal = 3;
    auto& jobs = fPool.fJobs;
    jobs.erase(std::remove(jobs.begin(), jobs.end(), this), jobs.end());
  };
  try {
    wait_held();
  } catch (...) {
    // The caller may be about to destroy the job, so the exception is held back until no worker
    // runs any of its tasks.
    drain_held();
    if (retire) remove();
    throw;
  }
  if (retire) remove();
}

// The wait throws for a cancellation of the caller alone. A failed task does not make it throw, so
// ask get_state for the result.
void parallel_job::acquire() { wait_and_retire(true); }
void parallel_job::wait_for_completion() { wait_and_retire(false); }

void parallel_job::cancel() {
  mutex::scoped_lock lock(fPool.fMutex);
  cancel_held();
}

parallel_job::external_state_type parallel_job::get_state() const {
  mutex::scoped_lock lock(fPool.fMutex);
  return fExternal;
}

void run_shared(thread_pool& pool, std::size_t count, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  // Shared by the caller and the helpers. The counter gives each index to one thread, and a
  // failing item does not stop the rest; the first exception recorded is rethrown at the end.
  const auto drain = [&] {
    volatile bool quiet = false;
    // Work sees this flag instead of the task's or the caller's, so the cancel below does not
    // break off an item halfway.
    scoped_thread_cancel_flag install(&quiet);
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      try {
        work(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  // The caller works too, so one helper fewer than items is enough: 3 items on a pool of 8 threads
  // get 2 helpers, and a single item runs in the caller without a job.
  const std::size_t helpers = count == 0 ? 0 : std::min<std::size_t>(pool.number_of_threads(), count - 1);
  if (helpers == 0) {
    drain();
  } else {
    std::unique_ptr<parallel_job> job;
    {
      // The job would report into the caller's phase progress, which is not this call's.
      scoped_thread_phase_progress detach(nullptr);
      job = std::make_unique<parallel_job>(pool);
    }
    for (std::size_t i = 0; i < helpers; ++i) job->add(task_from_function(drain));
    job->release();
    drain();
    // Workers that have not begun are not waited for; those running finish their item.
    volatile bool quiet = false;
    scoped_thread_cancel_flag install(&quiet);
    // By now the counter has passed the last index, so helpers not yet begun have nothing to do.
    // The acquire that follows is still essential, as drain refers to locals of this function.
    job->cancel();
    job->acquire();
  }
  if (failure) std::rethrow_exception(failure);
}

semaphore& acquire_but_throw_on_cancel(semaphore& s) {
  volatile bool* flag = get_current_thread_cancel_flag_address();
  for (;;) {
    if (read_cancel_flag(flag)) clear_current_thread_cancel_flag_and_throw_cancel_exception();
    // Tries for 10 ms at a time, so a cancellation is noticed within about that delay while the
    // semaphore stays empty.
    if (s.try_acquire(0.01)) return s;
  }
}

// ---------------------------------------------------------------------------
// Calls run on another thread

void cross_thread_function_call_base::dispatch_in_source_thread(cross_thread_dispatch_site& site) {
  // The site keeps a bare pointer, which is why this thread blocks until the call is done or
  // abandoned. The thread that serves the site must not call this, as it would wait for itself.
  site.enqueue(this);
  fDone.acquire();
  if (!fError) return;
  const UTF8String text(fErrorText.empty() ? std::string("Unrecorded exception - possibly out of memory") : fErrorText);
  throw Formatting::Exception(Formatting::Substitute(text));
}

void cross_thread_function_call_base::dispatch_in_target_thread() {
  fError = false;
  fErrorText.clear();
  try {
    dispatch_in_target_thread_impl();
  } catch (const std::exception& e) {
    fError = true;
    try {
      // Copying the text may itself throw. The error flag is already set by then, and the source
      // thread reports an empty text as an unrecorded exception.
      fErrorText = e.what();
    } catch (...) {
    }
  } catch (...) {
    fError = true;
    try {
      fErrorText = "Unknown exception (not a std::exception)";
    } catch (...) {
    }
  }
  // Has to come last: once released, the source thread may destroy this object.
  fDone.release();
}

cross_thread_dispatch_site::~cross_thread_dispatch_site() {
  mutex::scoped_lock lock(fMutex);
  while (!fPending.empty()) {
    cross_thread_function_call_base* call = fPending.front();
    fPending.pop_front();
    // Calls still queued are failed, not dropped, since their source threads would otherwise wait
    // forever.
    call->fError = true;
    call->fErrorText = "Abandoned cross_thread_dispatch_site";
    call->fDone.release();
  }
}

void cross_thread_dispatch_site::enqueue(cross_thread_function_call_base* call) {
  mutex::scoped_lock lock(fMutex);
  fPending.push_back(call);
}

std::size_t cross_thread_dispatch_site::pending() const {
  mutex::scoped_lock lock(fMutex);
  return fPending.size();
}

bool cross_thread_dispatch_site::dispatch_one() {
  cross_thread_function_call_base* call = nullptr;
  {
    mutex::scoped_lock lock(fMutex);
    if (fPending.empty()) return false;
    call = fPending.front();
    fPending.pop_front();
  }
  // Runs with the lock released, so other threads, and the call itself, can enqueue meanwhile.
  call->dispatch_in_target_thread();
  return true;
}

// ---------------------------------------------------------------------------
// Exercises

namespace {

void PrintNow(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintNow(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  std::fflush(stdout);
}

class another_test_task : public task_base {
 public:
  another_test_task(int outer, int index) : fOuter(outer), fIndex(index) {}

 protected:
  void run() override { PrintNow("%d,%d ", fOuter, fIndex); }

 private:
  int fOuter, fIndex;
};

class test_task : public task_base {
 public:
  explicit test_task(int number) : fNumber(number) {}

 protected:
  void run() override {
    PrintNow("Start %d\n", fNumber);
    // Built and awaited inside a pool task, this job leads the worker into the helping branch of
    // wait_held.
    parallel_job nested(get_default_thread_pool());
    for (int i = 0; i < 10; ++i) nested.add(std::make_shared<another_test_task>(fNumber, i));
    nested.release();
    if (fNumber == 1) PrintNow("\n");
    nested.acquire();
    check_current_thread_cancel_flag();
    check_current_thread_cancel_flag();
    PrintNow("End %d\n", fNumber);
  }

 private:
  int fNumber;
};

}  // namespace

void TestTasks() {
  execute_once once;
  for (int i = 0; i < 2; ++i) once.execute([] { PrintNow("f!\n"); });

  resource_pool<int> pool;
  pool.add(1);
  pool.add(2);
  typedef resource_pool<int>::checked_out_resource Resource;
  for (int i = 0; i < 2; ++i) {
    const Resource first(pool);
    const Resource second(pool);
    PrintNow("%d %d\n", first.get(), second.get());
  }
  // Two resources for three requests: the third waits until a cancellation.
  const Resource first(pool);
  const Resource second(pool);
  // Ends in a cancellation, so run this on a thread whose flag something else can set; the line
  // after it is not reached otherwise.
  const Resource third(pool);
  PrintNow("%d %d\n", first.get(), second.get());
}

void TestTasks2() {
  parallel_job job(get_default_thread_pool());
  for (int i = 0; i < 10; ++i) job.add(std::make_shared<test_task>(i));
  job.release();
  // Waiting leaves the job in the pool's list and the acquire then takes it out. Ten tasks with
  // ten nested ones each print 100 number pairs.
  job.wait_for_completion();
  job.acquire();
  PrintNow("Finished TestTasks2\n\n");
}

void fake_work(int) {}

namespace ThreadTesting {

void TestSumThread() {
  SumThread adder;
  adder.a = 1;
  adder.b = 2;
  adder.release();
  adder.acquire();
  // Fields are changed between an acquire and the next release, when no thread is running that
  // could read them.
  adder.a = 2;
  adder.release();
  adder.acquire();
}

void f() {
  [[maybe_unused]] const std::intptr_t before = fred.get();
  [[maybe_unused]] const std::intptr_t again = fred.get();
  fred.set(3);
  fred.set(4);
}

}  // namespace ThreadTesting
