#pragma once
// Threads and their coordination: locks (plain, recursive and timed, over the
// standard library's), a counting semaphore, a reader-writer spin lock, a locked variable,
// once-initialisation, typed thread-local slots, cooperative cancellation and
// progress slots; threads, the thread pools with their parallel jobs and a pool
// of shared resources; and calls that a waiting thread has run on another thread
// (the main thread) through a dispatch site.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <utility>

// Keeps unrelated data out of the cache lines of a synchronisation object.
struct cache_guard {
  char bytes[128];
};

// Acquires a lock for a scope and releases it on every exit path.
template <class Lockable>
class scoped_acquire {
 public:
  explicit scoped_acquire(Lockable& m) : fM(m) { fM.acquire(); }
  ~scoped_acquire() { fM.release(); }
  scoped_acquire(const scoped_acquire&) = delete;
  scoped_acquire& operator=(const scoped_acquire&) = delete;

 private:
  Lockable& fM;
};

// A standard mutex between guard areas; recursive or not. It is also a standard
// lockable, so std::lock_guard and std::unique_lock take it as they take the native one.
template <class Native>
class guarded_mutex {
 public:
  guarded_mutex() = default;
  guarded_mutex(const guarded_mutex&) = delete;
  guarded_mutex& operator=(const guarded_mutex&) = delete;
  void acquire() { fMutex.lock(); }
  void release() { fMutex.unlock(); }
  bool try_acquire() { return fMutex.try_lock(); }
  void lock() { fMutex.lock(); }
  void unlock() { fMutex.unlock(); }
  bool try_lock() { return fMutex.try_lock(); }
  Native& native() { return fMutex; }

 private:
  cache_guard fBefore;
  Native fMutex;
  cache_guard fAfter;
};

class mutex : public guarded_mutex<std::mutex> {
 public:
  typedef scoped_acquire<mutex> scoped_lock;
};

class recursive_mutex : public guarded_mutex<std::recursive_mutex> {
 public:
  typedef scoped_acquire<recursive_mutex> scoped_lock;
};

// A mutex and condition between guard areas, with a count of the threads waiting on
// the condition. Timed waits run on the steady clock.
class waitable_state {
 public:
  waitable_state(const waitable_state&) = delete;
  waitable_state& operator=(const waitable_state&) = delete;

 protected:
  waitable_state() = default;
  ~waitable_state() = default;
  void lock() { fMutex.lock(); }
  void unlock() { fMutex.unlock(); }
  // One wait on the condition as a counted waiter; the mutex is held.
  void wait();
  // One relative timed wait; true when it timed out.
  bool timed_wait(double seconds);
  void wake_one() {
    if (fWaiters) fCondition.notify_one();
  }

 private:
  cache_guard fBefore;
  std::mutex fMutex;
  std::condition_variable fCondition;
  int fWaiters = 0;
  cache_guard fAfter;
};

class mutex_with_timed_acquire : private waitable_state {
 public:
  void acquire();
  void release();
  bool try_acquire();
  bool try_acquire(double seconds);

 private:
  int fLocked = 0;
};

class recursive_mutex_with_timed_acquire : private waitable_state {
 public:
  void acquire();
  void release();
  bool try_acquire();
  bool try_acquire(double seconds);

 private:
  // A negative time never waits.
  bool take(double seconds, bool wait);
  int fLocked = 0;
  std::thread::id fOwner;
  int fRecursion = 0;
};

class semaphore : private waitable_state {
 public:
  explicit semaphore(int initial = 0) : fCount(initial) {}
  void acquire();
  void release();
  bool try_acquire();
  bool try_acquire(double seconds);

 private:
  int fCount;
};

// Spin lock for short read-mostly sections; never sleeps.
class reader_writer_lock {
 public:
  class scoped_read {
   public:
    scoped_read(std::atomic<int>& readers, std::atomic<int>& writer);
    ~scoped_read();
    scoped_read(const scoped_read&) = delete;
    scoped_read& operator=(const scoped_read&) = delete;

   private:
    std::atomic<int>& fReaders;
  };
  class scoped_write {
   public:
    scoped_write(std::atomic<int>& readers, std::atomic<int>& writer);
    ~scoped_write();
    scoped_write(const scoped_write&) = delete;
    scoped_write& operator=(const scoped_write&) = delete;

   private:
    std::atomic<int>& fWriter;
  };
  scoped_read acquire_reader() const { return scoped_read(fReaders, fWriter); }
  scoped_write acquire_writer() const { return scoped_write(fReaders, fWriter); }

 private:
  mutable std::atomic<int> fWriter{0};
  mutable std::atomic<int> fReaders{0};
};

// A value read and written under its own mutex.
template <class T>
class atomic_variable {
 public:
  atomic_variable() = default;
  explicit atomic_variable(const T& v) : fValue(v) {}
  void set(const T& v) {
    mutex::scoped_lock lock(fMutex);
    fValue = v;
  }
  T get() const {
    mutex::scoped_lock lock(fMutex);
    return fValue;
  }

 private:
  mutable mutex fMutex;
  T fValue{};
};

// Runs a function once per object; a function that throws is tried again next time.
class execute_once {
 public:
  // Once done, a call costs one load.
  template <class F>
  void execute(F&& fn) {
    if (!done()) Run(std::forward<F>(fn));
  }
  bool done() const { return fDone.load(std::memory_order_acquire) != 0; }

 private:
  void Run(const std::function<void()>& fn);
  std::atomic<int> fDone{0};
  mutex fMutex;
};

typedef pthread_key_t thread_local_index;
thread_local_index allocate_thread_local_index();

template <class T>
class vrm_thread_local {
 public:
  vrm_thread_local() : fKey(allocate_thread_local_index()) {}
  ~vrm_thread_local() { pthread_key_delete(fKey); }
  vrm_thread_local(const vrm_thread_local&) = delete;
  vrm_thread_local& operator=(const vrm_thread_local&) = delete;
  T get() const { return (T)(pthread_getspecific(fKey)); }
  void set(T value) { pthread_setspecific(fKey, (const void*)(value)); }

 private:
  thread_local_index fKey;
};

class cancel_exception : public std::exception {
 public:
  cancel_exception() : fMessage("The operation was cancelled.") {}
  const char* what() const noexcept override { return fMessage.c_str(); }

 private:
  std::string fMessage;
};

// Cancel flags are written by one thread and polled by another: access them through
// these, which are relaxed atomic accesses.
inline bool read_cancel_flag(const volatile bool* flag) { return flag && __atomic_load_n(flag, __ATOMIC_RELAXED); }
inline void write_cancel_flag(volatile bool* flag, bool value) {
  if (flag) __atomic_store_n(flag, value, __ATOMIC_RELAXED);
}

volatile bool* get_current_thread_cancel_flag_address();
void set_current_thread_cancel_flag_address(volatile bool* flag);
void clear_current_thread_cancel_flag();
[[noreturn]] void clear_current_thread_cancel_flag_and_throw_cancel_exception();
// Cancellation point: throws cancel_exception when the current thread's flag is set.
inline void check_current_thread_cancel_flag() {
  if (read_cancel_flag(get_current_thread_cancel_flag_address()))
    clear_current_thread_cancel_flag_and_throw_cancel_exception();
}
volatile float* get_current_thread_phase_progress_address();
void set_current_thread_phase_progress_address(volatile float* progress);
// Writes a phase progress; other threads read it while the phase runs, so the store is atomic.
inline void store_phase_progress(volatile float* progress, float value) {
  std::atomic_ref<float>(const_cast<float&>(*progress)).store(value, std::memory_order_relaxed);
}
volatile bool* get_main_thread_cancel_flag_address();
// True on the thread that ran the static initialisers (the program's main thread).
bool is_main_thread();

// Remembers one of the current thread's slots (read by Get, written by Set) and restores it
// on destruction; the explicit form installs an address first.
template <class T, T* (*Get)(), void (*Set)(T*)>
class scoped_thread_slot {
 public:
  scoped_thread_slot() : fSaved(Get()) {}
  explicit scoped_thread_slot(T* install) : fSaved(Get()) { Set(install); }
  ~scoped_thread_slot() { Set(fSaved); }
  scoped_thread_slot(const scoped_thread_slot&) = delete;
  scoped_thread_slot& operator=(const scoped_thread_slot&) = delete;

 private:
  T* fSaved;
};
using scoped_thread_cancel_flag =
    scoped_thread_slot<volatile bool, get_current_thread_cancel_flag_address, set_current_thread_cancel_flag_address>;
using scoped_thread_phase_progress = scoped_thread_slot<volatile float, get_current_thread_phase_progress_address,
                                                        set_current_thread_phase_progress_address>;

void sleep_milliseconds(unsigned int ms);

// ---------------------------------------------------------------------------
// Threads

class thread_base {
 public:
  typedef int state_type;
  enum : state_type { kNotStarted = 0, kRunning = 1, kFinished = 2, kCancelled = 3, kFailed = 4 };

  thread_base();
  virtual ~thread_base();
  thread_base(const thread_base&) = delete;
  thread_base& operator=(const thread_base&) = delete;

  // Starts the thread; throws when the system refuses to create it.
  void release();
  // Waits for the thread's run() to end and joins it.
  void acquire();
  bool try_acquire();
  bool try_acquire(double seconds);
  void cancel() { write_cancel_flag(&fCancel, true); }
  state_type get_state() const { return fState.get(); }
  // The text of what run() threw, as it was posted; read once the thread was acquired.
  const std::string& get_failure() const { return fFailure; }
  // The file that failure concerns, when a reading named it; read as get_failure.
  const std::string& get_failed_file() const { return fFailedFile; }

 protected:
  virtual void run() = 0;
  virtual unsigned long stack_size() const { return 262144; }
  // Subclasses whose run() uses their own members call this in their destructor.
  void wait_until_ended();

 private:
  static void* Entry(void* self);
  void Runner();
  void Join();

  volatile bool fCancel = false;
  bool fStarted = false;
  atomic_variable<state_type> fState{kNotStarted};
  pthread_t fThread{};
  semaphore fCompletion{0};
  std::string fFailure;
  std::string fFailedFile;
};

class functional_thread : public thread_base {
 public:
  explicit functional_thread(const std::function<void()>& fn) : fFunction(fn) {}
  ~functional_thread() override { wait_until_ended(); }

 protected:
  void run() override { fFunction(); }

 private:
  std::function<void()> fFunction;
};

std::shared_ptr<functional_thread> thread_from_function(const std::function<void()>& fn);

// Worker threads to use: the special setting "threading/number_of_cores", else the
// processor count; at least 1.
unsigned int get_number_of_cores();

// ---------------------------------------------------------------------------
// Thread pool and parallel jobs

class task_base {
 public:
  task_base() = default;
  virtual ~task_base() = default;
  task_base(const task_base&) = delete;
  task_base& operator=(const task_base&) = delete;
  void cancel() { write_cancel_flag(&fCancel, true); }
  thread_base::state_type get_state() const;
  // Runs the task on the calling thread under its own cancel flag; never throws.
  void execute();

 protected:
  virtual void run() = 0;

 private:
  volatile bool fCancel = false;
  mutable mutex fMutex;
  thread_base::state_type fState = thread_base::kNotStarted;
};

class functional_task : public task_base {
 public:
  explicit functional_task(const std::function<void()>& fn) : fFunction(fn) {}

 protected:
  void run() override { fFunction(); }

 private:
  std::function<void()> fFunction;
};

std::shared_ptr<task_base> task_from_function(const std::function<void()>& fn);

class thread_pool;
class parallel_job;

class thread_pool_thread : public thread_base {
 public:
  thread_pool_thread(thread_pool& pool, unsigned long stackSize) : fPool(pool), fStackSize(stackSize) {}
  ~thread_pool_thread() override { wait_until_ended(); }

 protected:
  void run() override;
  unsigned long stack_size() const override { return fStackSize; }

 private:
  thread_pool& fPool;
  unsigned long fStackSize;
};

class thread_pool {
 public:
  // 0 threads means one per core.
  explicit thread_pool(unsigned int threads = 0, unsigned long stackSize = 262144);
  ~thread_pool();
  thread_pool(const thread_pool&) = delete;
  thread_pool& operator=(const thread_pool&) = delete;
  unsigned int number_of_threads() const { return static_cast<unsigned int>(fThreads.size()); }

 private:
  friend class parallel_job;
  friend class thread_pool_thread;
  // Pool mutex held for all of these.
  bool get_work(parallel_job*& job, task_base*& task);
  bool get_work_newer_than(const parallel_job* own, parallel_job*& job, task_base*& task);
  void retire(parallel_job* job, task_base* task);
  void shut_down();

  mutex fMutex;
  std::vector<std::shared_ptr<thread_pool_thread>> fThreads;
  std::condition_variable fWork;
  std::vector<parallel_job*> fJobs;
  bool fStop = false;
};

thread_pool& get_default_thread_pool();
thread_pool& get_admin_thread_pool();
// The pool the calling thread is a worker of, or null.
thread_pool* get_owning_thread_pool();

class parallel_job {
 public:
  typedef int external_state_type;
  typedef int internal_state_type;

  explicit parallel_job(thread_pool& pool);
  // A job still in its pool is cancelled and waited for.
  virtual ~parallel_job();
  parallel_job(const parallel_job&) = delete;
  parallel_job& operator=(const parallel_job&) = delete;

  void add(const std::shared_ptr<task_base>& task);
  void release();
  // Waits for the job and removes it from the pool; rethrows the waiter's cancellation.
  void acquire();
  void wait_for_completion();
  void cancel();
  external_state_type get_state() const;

 private:
  friend class thread_pool;
  // Pool mutex held for all of these.
  bool take_task(task_base*& task);
  void wait_held();
  void drain_held();
  void cancel_held();
  void run_and_retire_held(parallel_job* job, task_base* task);
  void wait_and_retire(bool retire);

  thread_pool& fPool;
  std::condition_variable fDone;
  external_state_type fExternal = 0;
  internal_state_type fInternal = 0;
  std::vector<std::shared_ptr<task_base>> fTasks;
  unsigned int fNext = 0;
  unsigned int fCompleted = 0;
  std::vector<task_base*> fRunning;
  volatile float* fProgress;
};

// Runs work(0) ... work(count - 1) on the calling thread and on the pool's free workers
// and returns when all have run. The caller takes every item no worker has begun, so a
// busy pool only makes it slower; the items are not cancelled midway and the caller's
// phase progress is left alone. The first exception an item throws is rethrown.
void run_shared(thread_pool& pool, std::size_t count, const std::function<void(std::size_t)>& work);

// Takes one unit of the semaphore, or throws cancel_exception when the calling
// thread's cancel flag is set (polled every 10 ms).
semaphore& acquire_but_throw_on_cancel(semaphore& s);

template <class T>
class resource_pool {
 public:
  void add(const T& resource) {
    {
      mutex::scoped_lock lock(fMutex);
      fFree.push_back(resource);
      ++fTotal;
    }
    fAvailable.release();
  }
  T check_out_resource() {
    acquire_but_throw_on_cancel(fAvailable);
    try {
      mutex::scoped_lock lock(fMutex);
      T resource = fFree.back();
      fFree.pop_back();
      ++fCheckedOut;
      return resource;
    } catch (...) {
      fAvailable.release();
      throw;
    }
  }
  void check_in_resource(const T& resource) {
    {
      mutex::scoped_lock lock(fMutex);
      fFree.push_back(resource);
      --fCheckedOut;
    }
    fAvailable.release();
  }

  class checked_out_resource {
   public:
    explicit checked_out_resource(resource_pool& pool) : fPool(pool), fResource(pool.check_out_resource()) {}
    ~checked_out_resource() { fPool.check_in_resource(fResource); }
    checked_out_resource(const checked_out_resource&) = delete;
    checked_out_resource& operator=(const checked_out_resource&) = delete;
    const T& get() const { return fResource; }

   private:
    resource_pool& fPool;
    T fResource;
  };

 private:
  mutex fMutex;
  std::vector<T> fFree;
  int fTotal = 0;
  int fCheckedOut = 0;
  semaphore fAvailable{0};
};

// ---------------------------------------------------------------------------
// Calls run on another thread (the main thread) for a waiting thread

class cross_thread_dispatch_site;

class cross_thread_function_call_base {
 public:
  virtual ~cross_thread_function_call_base() = default;
  // Queues the call, waits for it and throws its error as a Formatting::Exception.
  void dispatch_in_source_thread(cross_thread_dispatch_site& site);
  void dispatch_in_target_thread();

 protected:
  virtual void dispatch_in_target_thread_impl() = 0;

 private:
  friend class cross_thread_dispatch_site;
  bool fError = false;
  std::string fErrorText;
  semaphore fDone{0};
};

template <class R>
class cross_thread_function_call : public cross_thread_function_call_base {
 public:
  explicit cross_thread_function_call(std::function<R()> fn) : fFunction(std::move(fn)) {}
  R& result() { return fResult; }

 protected:
  void dispatch_in_target_thread_impl() override { fResult = fFunction(); }

 private:
  std::function<R()> fFunction;
  R fResult{};
};

template <>
class cross_thread_function_call<void> : public cross_thread_function_call_base {
 public:
  explicit cross_thread_function_call(std::function<void()> fn) : fFunction(std::move(fn)) {}
  void result() {}

 protected:
  void dispatch_in_target_thread_impl() override { fFunction(); }

 private:
  std::function<void()> fFunction;
};

class cross_thread_dispatch_site {
 public:
  cross_thread_dispatch_site() = default;
  // Fails every queued call with "Abandoned cross_thread_dispatch_site".
  ~cross_thread_dispatch_site();
  cross_thread_dispatch_site(const cross_thread_dispatch_site&) = delete;
  cross_thread_dispatch_site& operator=(const cross_thread_dispatch_site&) = delete;
  void enqueue(cross_thread_function_call_base* call);
  // Runs the oldest queued call, if any, on the calling thread.
  bool dispatch_one();
  std::size_t pending() const;

 private:
  mutable mutex fMutex;
  std::deque<cross_thread_function_call_base*> fPending;
};

// Runs callee(args...) through the site and returns its result in the calling thread.
template <class F, class... Args>
auto cross_thread_call(cross_thread_dispatch_site& site, F callee, Args... args) -> decltype(callee(args...)) {
  using R = decltype(callee(args...));
  cross_thread_function_call<R> call([=]() -> R { return callee(args...); });
  call.dispatch_in_source_thread(site);
  return call.result();
}

// ---------------------------------------------------------------------------
// Exercises of the thread layer. They print what they do on standard output and
// check nothing; nothing in the program calls them.

// Runs a function twice through one execute_once, then checks integers out of a
// pool of two: twice two at a time, then three, which waits until the calling
// thread is cancelled.
void TestTasks();
// Ten tasks on the default pool, each waiting for ten nested tasks of its own.
void TestTasks2();
void fake_work(int);

namespace ThreadTesting {

class SumThread : public thread_base {
 public:
  ~SumThread() override { wait_until_ended(); }
  int a = 0, b = 0, sum = 0;

 protected:
  void run() override { sum = a + b; }
};

// A per-thread value beside the thread layer's own.
extern vrm_thread_local<std::intptr_t> fred;

// One SumThread run twice: 1 + 2, then 2 + 2.
void TestSumThread();
// Reads fred twice, then sets it to 3 and to 4 for the calling thread.
void f();

}  // namespace ThreadTesting
