/*
 * Wraps pthread objects in classes that cannot be copied, with scoped helpers that tie a lock to a
 * block. Cancellation is cooperative: a thread's slot points to a flag, whoever knows that flag
 * may set it, and the thread notices when it next calls check_current_thread_cancel_flag, which
 * clears the flag and unwinds with cancel_exception. A thread gets its flag through the setter or
 * scoped_thread_cancel_flag; while its slot is null the check does nothing.
 */
#pragma once
// Locks, a counting semaphore, a reader-writer spin lock, once-initialisation,
// typed thread-local slots and cooperative cancellation over POSIX threads.
#include <pthread.h>

#include <atomic>
#include <exception>
#include <functional>
#include <string>

// Keeps unrelated data out of the cache lines of a synchronisation object.
struct cache_guard {
  // Works by position: as first and last member it puts 128 bytes on both sides of the lock's
  // state, so new members belong between the guards.
  char bytes[128];
};

// Not recursive: a thread that holds it must not acquire it again. Its scoped_lock also releases
// when an exception leaves the block.
class mutex {
 public:
  mutex();
  ~mutex();
  mutex(const mutex&) = delete;
  mutex& operator=(const mutex&) = delete;
  void acquire() { pthread_mutex_lock(&fMutex); }
  void release() { pthread_mutex_unlock(&fMutex); }
  bool try_acquire() { return pthread_mutex_trylock(&fMutex) == 0; }
  pthread_mutex_t* native() { return &fMutex; }

  class scoped_lock {
   public:
    explicit scoped_lock(mutex& m) : fM(m) { fM.acquire(); }
    ~scoped_lock() { fM.release(); }
    scoped_lock(const scoped_lock&) = delete;
    scoped_lock& operator=(const scoped_lock&) = delete;

   private:
    mutex& fM;
  };

 private:
  cache_guard fBefore;
  pthread_mutex_t fMutex;
  cache_guard fAfter;
};

// The holder may acquire it again, and each acquire needs its own release before another thread
// gets in.
class recursive_mutex {
 public:
  recursive_mutex();
  ~recursive_mutex();
  recursive_mutex(const recursive_mutex&) = delete;
  recursive_mutex& operator=(const recursive_mutex&) = delete;
  void acquire() { pthread_mutex_lock(&fMutex); }
  void release() { pthread_mutex_unlock(&fMutex); }
  bool try_acquire() { return pthread_mutex_trylock(&fMutex) == 0; }

  class scoped_lock {
   public:
    explicit scoped_lock(recursive_mutex& m) : fM(m) { fM.acquire(); }
    ~scoped_lock() { fM.release(); }
    scoped_lock(const scoped_lock&) = delete;
    scoped_lock& operator=(const scoped_lock&) = delete;

   private:
    recursive_mutex& fM;
  };

 private:
  cache_guard fBefore;
  pthread_mutex_t fMutex;
  cache_guard fAfter;
};

// The lock proper is fLocked; fMutex is held only while the fields are read or changed, which lets
// a waiter sleep on fCondition with a deadline. No owner is recorded.
class mutex_with_timed_acquire {
 public:
  mutex_with_timed_acquire();
  ~mutex_with_timed_acquire();
  mutex_with_timed_acquire(const mutex_with_timed_acquire&) = delete;
  mutex_with_timed_acquire& operator=(const mutex_with_timed_acquire&) = delete;
  void acquire();
  void release();
  bool try_acquire();
  // The time is in seconds. After false the caller holds nothing and must not release.
  bool try_acquire(double seconds);

 private:
  cache_guard fBefore;
  pthread_mutex_t fMutex;
  pthread_cond_t fCondition;
  int fLocked = 0;
  // Threads now inside a condition wait; guarded by fMutex like fLocked.
  int fWaiters = 0;
  cache_guard fAfter;
};

class recursive_mutex_with_timed_acquire {
 public:
  recursive_mutex_with_timed_acquire();
  ~recursive_mutex_with_timed_acquire();
  recursive_mutex_with_timed_acquire(const recursive_mutex_with_timed_acquire&) = delete;
  recursive_mutex_with_timed_acquire& operator=(const recursive_mutex_with_timed_acquire&) = delete;
  void acquire();
  void release();
  bool try_acquire();
  bool try_acquire(double seconds);

 private:
  cache_guard fBefore;
  pthread_mutex_t fMutex;
  pthread_cond_t fCondition;
  int fLocked = 0;
  int fWaiters = 0;
  pthread_t fOwner{};
  // Depth of the owner's acquires: at least 1 while locked, 0 when free.
  int fRecursion = 0;
  cache_guard fAfter;
};

// acquire takes one unit and sleeps while there is none; release adds one, from whichever thread.
// Started with 3, it lets three threads pass and holds the fourth until a release.
class semaphore {
 public:
  explicit semaphore(int initial = 0);
  ~semaphore();
  semaphore(const semaphore&) = delete;
  semaphore& operator=(const semaphore&) = delete;
  void acquire();
  void release();
  bool try_acquire();
  bool try_acquire(double seconds);

 private:
  cache_guard fBefore;
  pthread_mutex_t fMutex;
  pthread_cond_t fCondition;
  int fCount;
  int fWaiters = 0;
  cache_guard fAfter;
};

// Spin lock for short read-mostly sections; never sleeps.
class reader_writer_lock {
 public:
  // Counts as one reader for its lifetime. Do not nest reads in one thread: if a writer arrives in
  // between, the inner read waits for the writer and the writer for the outer read.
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
  // Keep the result in a named object, since a discarded one unlocks at the end of the statement.
  // It is built directly in the caller's object, so the deleted copy constructor is not needed.
  scoped_read acquire_reader() const { return scoped_read(fReaders, fWriter); }
  scoped_write acquire_writer() const { return scoped_write(fReaders, fWriter); }

 private:
  // 1 from the moment a writer claims the lock, even while it still waits for readers. Both
  // counters are mutable so that a const object can be locked.
  mutable std::atomic<int> fWriter{0};
  mutable std::atomic<int> fReaders{0};
};

// A single get or set is whole, because the copy is made under the mutex. A get followed by a set
// is not one step: another thread's set between them would be overwritten.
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
  void execute(const std::function<void()>& fn);
  // Turns true only after the function has returned, not while it runs or after it threw.
  bool done() const { return fDone.load(std::memory_order_acquire) != 0; }

 private:
  std::atomic<int> fDone{0};
  mutex fMutex;
};

typedef pthread_key_t thread_local_index;
thread_local_index allocate_thread_local_index();

// One value per thread, kept as a void pointer, so T has to convert to and from one. A thread that
// has set nothing reads null, and what the value points to is never freed here.
template <class T>
class vrm_thread_local {
 public:
  vrm_thread_local() : fKey(allocate_thread_local_index()) {}
  ~vrm_thread_local() { pthread_key_delete(fKey); }
  vrm_thread_local(const vrm_thread_local&) = delete;
  vrm_thread_local& operator=(const vrm_thread_local&) = delete;
  T get() const { return (T)(pthread_getspecific(fKey)); }
  // The C-style cast also drops volatile, which an implicit conversion to const void* would
  // refuse.
  void set(T value) { pthread_setspecific(fKey, (const void*)(value)); }

 private:
  thread_local_index fKey;
};

// Handlers for std::exception catch this too, so code that treats cancellation differently from
// errors must catch it first.
class cancel_exception : public std::exception {
 public:
  cancel_exception() : fMessage("The operation was cancelled.") {}
  const char* what() const noexcept override { return fMessage.c_str(); }

 private:
  std::string fMessage;
};

volatile bool* get_current_thread_cancel_flag_address();
// Stores only the pointer, so the flag must live as long as it stays in the slot. Null turns
// cancellation off for this thread.
void set_current_thread_cancel_flag_address(volatile bool* flag);
void clear_current_thread_cancel_flag();
[[noreturn]] void clear_current_thread_cancel_flag_and_throw_cancel_exception();
// Cancellation point: throws cancel_exception when the current thread's flag is set.
inline void check_current_thread_cancel_flag() {
  volatile bool* flag = get_current_thread_cancel_flag_address();
  if (flag && *flag == true) clear_current_thread_cancel_flag_and_throw_cancel_exception();
}
volatile float* get_current_thread_phase_progress_address();
void set_current_thread_phase_progress_address(volatile float* progress);
// The flag that the main thread's slot starts with. The address stays the same even when that slot
// is later pointed elsewhere.
volatile bool* get_main_thread_cancel_flag_address();

// Remembers the current thread's cancel-flag slot and restores it on destruction.
class scoped_thread_cancel_flag {
 public:
  // Installs nothing itself; it suits a block that changes the slot on its own.
  scoped_thread_cancel_flag() : fSaved(get_current_thread_cancel_flag_address()) {}
  explicit scoped_thread_cancel_flag(volatile bool* install) : fSaved(get_current_thread_cancel_flag_address()) {
    set_current_thread_cancel_flag_address(install);
  }
  // Writes to the slot of the thread that runs the destructor, so the object must end on the
  // thread that made it.
  ~scoped_thread_cancel_flag() { set_current_thread_cancel_flag_address(fSaved); }
  scoped_thread_cancel_flag(const scoped_thread_cancel_flag&) = delete;
  scoped_thread_cancel_flag& operator=(const scoped_thread_cancel_flag&) = delete;

 private:
  volatile bool* fSaved;
};

void sleep_milliseconds(unsigned int ms);
