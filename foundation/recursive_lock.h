// A mutex that the thread holding it may take again. It records the owning
// thread and the hold depth; the system mutex is locked once per outermost
// hold. Block pools and the task queue lock through it.
//
//   RecursiveLock_Lock(&lock);   // blocks unless this thread already owns it
//   ...                          // may lock again (callbacks run under it)
//   RecursiveLock_Unlock(&lock); // releases the mutex at depth 0
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

struct RecursiveLock {
  std::mutex mutex;
  // Read without the mutex so a thread can tell whether it already owns the
  // lock; written atomically by the owner while it holds the mutex. A thread
  // only ever finds its own id there when it stored it itself, so relaxed
  // order is enough. 0 = nobody.
  std::atomic<uint32_t> owner{0};
  // Only the owner touches it, and only while it holds the mutex.
  int32_t depth = 0;
};

// Id of the calling thread as the lock records it (never 0).
uint32_t RecursiveLock_ThreadId();

void RecursiveLock_Lock(RecursiveLock* lock);
// Takes the lock only when it is free or already held by the caller.
bool RecursiveLock_TryLock(RecursiveLock* lock);
// Ends one hold. An unlock from a thread that does not own the lock is
// ignored (it would otherwise end the owner's hold under its feet); debug
// builds assert on it when another thread holds the lock.
void RecursiveLock_Unlock(RecursiveLock* lock);
// True when the calling thread holds the lock.
bool RecursiveLock_IsHeldByCaller(const RecursiveLock* lock);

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
