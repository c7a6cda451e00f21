// A mutex that the thread holding it may take again. It records the owning
// thread and the hold depth; the mutex is locked once per outermost hold.
// Block pools and the worker queues lock through it.
//
//   RecursiveLock_Lock(&lock);   // blocks unless this thread already owns it
//   ...                          // may lock again (callbacks run under it)
//   RecursiveLock_Unlock(&lock); // releases the mutex at depth 0
//
// A lock may be made biasable (block pools are): once one thread has taken
// it many times in a row, the lock is biased to that thread, which then
// takes and gives it back with plain loads and stores, no locked
// instruction. Another thread that wants it takes the mutex, withdraws the
// bias, runs a process-wide memory barrier and waits until the biased
// thread is outside its hold; from then on the biased thread goes through
// the mutex like everyone else. Withdrawals make the next bias harder to
// earn, so a lock that several threads share settles on the mutex.
//
// Why the bias is safe: the biased thread marks itself inside (store
// `biasHeld` = 1) and then checks the bias is still its own (load `bias`);
// a thread taking the lock away clears `bias`, then runs the barrier, then
// reads `biasHeld` and waits while it is 1. Without the barrier the two
// store-then-load sequences could pass each other; with it, either the
// biased thread sees the bias gone (and queues on the mutex the taker
// holds) or the taker sees it inside (and waits for its release store).
// The biased thread's compiler fence keeps its store before its load; the
// barrier makes the processor honour that order. `biasHeld` has a single
// writer: a lock is only ever biased to one thread (the first to earn it),
// so a thread that read a stale bias and has not yet backed off cannot
// overwrite another thread's mark. Where the system has no such barrier,
// no lock is ever biased.
#pragma once
#include <atomic>
#include <cstdint>

// A plain, non-recursive mutex on one word: 0 free, 1 held, 2 held with
// threads (possibly) asleep on it. Taking a free mutex is one
// compare-exchange; a contended lock spins briefly, then sleeps on the word.
// Unlock wakes a sleeper only when the word says there may be one.
class RecursiveLockMutex {
 public:
  void lock() {
    uint32_t expected = 0;
    if (!state_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
      LockContended();
  }
  bool try_lock() {
    uint32_t expected = 0;
    return state_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void unlock() {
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
  // lock; written by the owner while it holds the lock. A thread only ever
  // finds its own id there when it stored it itself, so relaxed order is
  // enough. 0 = nobody.
  std::atomic<uint32_t> owner{0};
  // Only the owner touches it, and only while it holds the lock.
  int32_t depth = 0;

  // The bias (all zero for a lock that is not biasable). `bias` is the id of
  // the thread the lock is biased to now (0 = none), changed only by a
  // thread holding the mutex; `biasHeld` is 1 while that thread holds the
  // lock without the mutex, and only that thread writes it. `biasThread` is
  // the one thread the lock may ever be biased to, fixed by the first grant.
  // The rest is touched only by whoever holds the lock.
  std::atomic<uint32_t> bias{0};
  std::atomic<uint32_t> biasHeld{0};
  uint32_t biasThread = 0;
  uint8_t biasable = 0;
  uint8_t heldByBias = 0;  // how the current outermost hold was taken
  uint8_t withdrawals = 0;  // bias withdrawals so far (capped)
  uint32_t streakThread = 0;  // who took the mutex last, and how often in a row
  uint32_t streak = 0;
};

// Lets the lock be biased to the thread that uses it most (see above). Call
// before the lock is shared.
inline void RecursiveLock_AllowBias(RecursiveLock* lock) { lock->biasable = 1; }

// The calling thread's id as the lock records it, cached per thread.
inline thread_local uint32_t t_recursiveLockThreadId = 0;
uint32_t RecursiveLock_FetchThreadId();  // fills the cache

// Id of the calling thread as the lock records it (never 0).
inline uint32_t RecursiveLock_ThreadId() {
  uint32_t id = t_recursiveLockThreadId;
  return id ? id : RecursiveLock_FetchThreadId();
}

// Out-of-line halves, run with the mutex held: withdraw another thread's
// bias and wait until that thread is outside its hold (false when `wait` is
// false and it is inside), and
// count the caller's streak and grant it the bias once it has earned it.
bool RecursiveLock_WithdrawBias(RecursiveLock* lock, bool wait);
void RecursiveLock_CountStreak(RecursiveLock* lock, uint32_t self);

// Takes the lock through the bias when it is the caller's; true on success.
inline bool RecursiveLock_TryBias(RecursiveLock* lock, uint32_t self) {
  if (lock->bias.load(std::memory_order_relaxed) != self) return false;
  lock->biasHeld.store(1, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (lock->bias.load(std::memory_order_relaxed) == self) [[likely]] {
    // Exclusive from here: see the header comment.
    lock->heldByBias = 1;
    return true;
  }
  lock->biasHeld.store(0, std::memory_order_release);
  return false;
}

// Takes the mutex for an outermost hold (`wait` false: only when that needs
// no waiting); true on success.
inline bool RecursiveLock_TakeMutex(RecursiveLock* lock, uint32_t self, bool wait) {
  if (wait)
    lock->mutex.lock();
  else if (!lock->mutex.try_lock())
    return false;
  if (lock->biasable) {
    // Another thread's bias is withdrawn; a bias withdrawn earlier by a
    // taker that could not wait may still have its holder inside.
    const uint32_t biased = lock->bias.load(std::memory_order_relaxed);
    if (((biased != 0 && biased != self) || lock->biasHeld.load(std::memory_order_acquire) != 0) &&
        !RecursiveLock_WithdrawBias(lock, wait)) {
      lock->mutex.unlock();
      return false;
    }
    RecursiveLock_CountStreak(lock, self);
  }
  lock->heldByBias = 0;
  return true;
}

inline void RecursiveLock_Lock(RecursiveLock* lock) {
  const uint32_t self = RecursiveLock_ThreadId();
  if (lock->owner.load(std::memory_order_relaxed) != self) {
    if (!RecursiveLock_TryBias(lock, self)) RecursiveLock_TakeMutex(lock, self, true);
    lock->owner.store(self, std::memory_order_relaxed);
  }
  ++lock->depth;
}

// Takes the lock only when it is free or already held by the caller.
inline bool RecursiveLock_TryLock(RecursiveLock* lock) {
  const uint32_t self = RecursiveLock_ThreadId();
  if (lock->owner.load(std::memory_order_relaxed) != self) {
    if (!RecursiveLock_TryBias(lock, self) && !RecursiveLock_TakeMutex(lock, self, false)) return false;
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
    if (lock->heldByBias) {
      lock->heldByBias = 0;
      lock->biasHeld.store(0, std::memory_order_release);
    } else {
      lock->mutex.unlock();
    }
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
