#include "foundation/recursive_lock.h"

#include <cassert>

#include "platform/thread.h"

uint32_t RecursiveLock_ThreadId() {
  // Platform ids start at 1 and count threads, so they fit in 32 bits.
  thread_local uint32_t id = 0;
  if (id == 0) {
    id = uint32_t(PlatThread_CurrentId());
    if (id == 0) id = 1u << 31;
  }
  return id;
}

void RecursiveLock_Lock(RecursiveLock* lock) {
  uint32_t self = RecursiveLock_ThreadId();
  if (lock->owner.load(std::memory_order_relaxed) != self) {
    lock->mutex.lock();
    lock->owner.store(self, std::memory_order_relaxed);
  }
  ++lock->depth;
}

bool RecursiveLock_TryLock(RecursiveLock* lock) {
  uint32_t self = RecursiveLock_ThreadId();
  if (lock->owner.load(std::memory_order_relaxed) != self) {
    if (!lock->mutex.try_lock()) return false;
    lock->owner.store(self, std::memory_order_relaxed);
  }
  ++lock->depth;
  return true;
}

void RecursiveLock_Unlock(RecursiveLock* lock) {
  uint32_t self = RecursiveLock_ThreadId();
  uint32_t owner = lock->owner.load(std::memory_order_relaxed);
  if (owner != self) {
    // Nobody holds it: an unbalanced unlock, harmless. Someone else holds
    // it: touching the depth would end their hold, so refuse.
    assert(owner == 0 && "RecursiveLock unlocked by a thread that does not own it");
    return;
  }
  if (lock->depth <= 0) return;
  if (--lock->depth == 0) {
    lock->owner.store(0, std::memory_order_relaxed);
    lock->mutex.unlock();
  }
}

bool RecursiveLock_IsHeldByCaller(const RecursiveLock* lock) {
  return lock->owner.load(std::memory_order_relaxed) == RecursiveLock_ThreadId();
}
