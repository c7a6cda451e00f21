// A mutex that the thread holding it may take again. It records the owning
// thread and the hold depth; the mutex is locked once per outermost hold.
// Block pools and the task queue lock through it.
//
//   RecursiveLock_Lock(&lock);   // blocks unless this thread already owns it
//   ...                          // may lock again (callbacks run under it)
//   RecursiveLock_Unlock(&lock); // releases the mutex at depth 0
//
// Lock and unlock are inline: an uncontended hold costs one compare-exchange
// to take the mutex and one exchange to give it back (plain loads and stores
// while the process has a single thread), with no call into the C library.
#pragma once
#include <atomic>
#include <cstdint>
#if __has_include(<ext/atomicity.h>)
#include <ext/atomicity.h>
#endif

// True while the process has only ever had one thread: then nobody else can
// see a lock word, and plain loads and stores do the work of the locked
// instructions (the C library's own mutex does the same). Once a second
// thread has started it stays false.
inline bool RecursiveLock_SingleThreadedProcess() {
#if __has_include(<ext/atomicity.h>)
  return __gnu_cxx::__is_single_threaded();
#else
  return false;
#endif
}

// A plain, non-recursive mutex on one word: 0 free, 1 held, 2 held with
// threads (possibly) asleep on it. Taking a free mutex is one
// compare-exchange; a contended lock spins briefly, then sleeps on the word.
// Unlock wakes a sleeper only when the word says there may be one.
class RecursiveLockMutex {
 public:
  void lock() {
    if (RecursiveLock_SingleThreadedProcess() && state_.load(std::memory_order_relaxed) == 0) {
      state_.store(1, std::memory_order_relaxed);
      return;
    }
    uint32_t expected = 0;
    if (!state_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
      LockContended();
  }
  bool try_lock() {
    uint32_t expected = 0;
    return state_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void unlock() {
    if (RecursiveLock_SingleThreadedProcess()) {
      // No other thread exists, so none can be asleep on the word; a mark
      // left by one that has since finished is cleared all the same.
      const uint32_t was = state_.load(std::memory_order_relaxed);
      state_.store(0, std::memory_order_release);
      if (was == 2) WakeOne();
      return;
    }
    if (state_.exchange(0, std::memory_order_release) == 2) WakeOne();
  }

 private:
  void LockContended();
  void WakeOne();
  std::atomic<uint32_t> state_{0};
};

struct RecursiveLock {
  RecursiveLockMutex mutex;
  // Read without the mutex so a thread can tell whether it already owns the
  // lock; written atomically by the owner while it holds the mutex. A thread
  // only ever finds its own id there when it stored it itself, so relaxed
  // order is enough. 0 = nobody.
  std::atomic<uint32_t> owner{0};
  // Only the owner touches it, and only while it holds the mutex.
  int32_t depth = 0;
};

// The calling thread's id as the lock records it, cached per thread.
inline thread_local uint32_t t_recursiveLockThreadId = 0;
uint32_t RecursiveLock_FetchThreadId();  // fills the cache

// Id of the calling thread as the lock records it (never 0).
inline uint32_t RecursiveLock_ThreadId() {
  uint32_t id = t_recursiveLockThreadId;
  return id ? id : RecursiveLock_FetchThreadId();
}

inline void RecursiveLock_Lock(RecursiveLock* lock) {
  const uint32_t self = RecursiveLock_ThreadId();
  if (lock->owner.load(std::memory_order_relaxed) != self) {
    lock->mutex.lock();
    lock->owner.store(self, std::memory_order_relaxed);
  }
  ++lock->depth;
}

// Takes the lock only when it is free or already held by the caller.
inline bool RecursiveLock_TryLock(RecursiveLock* lock) {
  const uint32_t self = RecursiveLock_ThreadId();
  if (lock->owner.load(std::memory_order_relaxed) != self) {
    if (!lock->mutex.try_lock()) return false;
    lock->owner.store(self, std::memory_order_relaxed);
  }
  ++lock->depth;
  return true;
}

// Reports an unlock from a thread that does not own the lock (debug builds
// stop when another thread holds it).
void RecursiveLock_StrayUnlock(uint32_t owner);

// Ends one hold. An unlock from a thread that does not own the lock is
// ignored (it would otherwise end the owner's hold under its feet); debug
// builds assert on it when another thread holds the lock.
inline void RecursiveLock_Unlock(RecursiveLock* lock) {
  const uint32_t owner = lock->owner.load(std::memory_order_relaxed);
  if (owner != RecursiveLock_ThreadId()) {
    RecursiveLock_StrayUnlock(owner);
    return;
  }
  if (lock->depth <= 0) return;
  if (--lock->depth == 0) {
    lock->owner.store(0, std::memory_order_relaxed);
    lock->mutex.unlock();
  }
}

// True when the calling thread holds the lock.
inline bool RecursiveLock_IsHeldByCaller(const RecursiveLock* lock) {
  return lock->owner.load(std::memory_order_relaxed) == RecursiveLock_ThreadId();
}

// Holds a lock for a scope.
class RecursiveLockScope {
 public:
  explicit RecursiveLockScope(RecursiveLock* lock) : lock_(lock) { RecursiveLock_Lock(lock_); }
  ~RecursiveLockScope() { RecursiveLock_Unlock(lock_); }
  RecursiveLockScope(const RecursiveLockScope&) = delete;
  RecursiveLockScope& operator=(const RecursiveLockScope&) = delete;

 private:
  RecursiveLock* lock_;
};
