#include "foundation/memory/recursive_lock.h"

#include <cassert>

#include "platform/thread.h"

namespace {

// Holds are a handful of instructions: a waiter that spins this long
// usually gets the mutex without a trip through the kernel.
constexpr int kSpinRounds = 64;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

uint32_t RecursiveLock_FetchThreadId() {
  // Platform ids start at 1 and count threads, so they fit in 32 bits.
  uint32_t id = uint32_t(PlatThread_CurrentId());
  if (id == 0) id = 1u << 31;
  t_recursiveLockThreadId = id;
  return id;
}

void RecursiveLockMutex::LockContended() {
  for (int i = 0; i < kSpinRounds; ++i) {
    CpuRelax();
    uint32_t expected = 0;
    if (state_.load(std::memory_order_relaxed) == 0 &&
        state_.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
      return;
  }
  // Mark the word "held with sleepers" and sleep until a release leaves it
  // free; whoever takes it this way keeps the mark, so its unlock wakes the
  // next sleeper.
  uint32_t seen = state_.exchange(2, std::memory_order_acquire);
  while (seen != 0) {
    state_.wait(2, std::memory_order_relaxed);
    seen = state_.exchange(2, std::memory_order_acquire);
  }
}

void RecursiveLockMutex::WakeOne() { state_.notify_one(); }

void RecursiveLock_StrayUnlock([[maybe_unused]] uint32_t owner) {
  // Nobody holds it: an unbalanced unlock, harmless. Someone else holds
  // it: touching the depth would end their hold, so refuse.
  assert(owner == 0 && "RecursiveLock unlocked by a thread that does not own it");
}
