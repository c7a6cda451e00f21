#include "foundation/memory/recursive_lock.h"

#include <cassert>
#include <thread>

#include "platform/thread.h"

namespace {

// Holds are a handful of instructions: a waiter that spins this long
// usually gets the mutex without a trip through the kernel.
constexpr int kSpinRounds = 64;
// A contended mutex: looks at the word this many times, pausing up to
// kContendedMaxPause pause instructions between looks, before it sleeps.
constexpr uint32_t kContendedRounds = 64;
constexpr uint32_t kContendedMaxPause = 256;
// Holds in a row by one thread that earn a bias (shifted left once per
// withdrawal so far, up to kMaxWithdrawals).
constexpr uint32_t kBiasStreak = 16;
constexpr uint8_t kMaxWithdrawals = 16;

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
  // Looks at the word with growing pauses between looks: a waiter that
  // keeps reading the word pulls its line away from the holder on every
  // hold, while one that looks less often lets the holder take the lock
  // several times in a row with the line (and the data it guards) in its
  // own cache. The pauses add up to a few microseconds before the waiter
  // sleeps, far more than a hold.
  for (uint32_t round = 0, pause = 1; round < kContendedRounds; ++round) {
    for (uint32_t k = 0; k < pause; ++k) CpuRelax();
    if (pause < kContendedMaxPause) pause <<= 1;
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

bool RecursiveLock_WithdrawBias(RecursiveLock* lock, bool wait) {
  // The caller holds the mutex, so nobody grants a bias meanwhile.
  if (lock->bias.load(std::memory_order_relaxed) != 0) {
    lock->bias.store(0, std::memory_order_relaxed);
    PlatThread_ProcessBarrier();
    if (lock->withdrawals < kMaxWithdrawals) ++lock->withdrawals;
  }
  // Without a bias nobody enters a biased hold any more (the barrier above,
  // or the one of the taker that withdrew it, saw to that): what is left
  // is a hold already under way, which ends with a release store.
  for (int spins = 0; lock->biasHeld.load(std::memory_order_acquire) != 0; ++spins) {
    if (!wait) return false;  // the bias stays withdrawn: its holder comes to the mutex next
    if (spins < kSpinRounds)
      CpuRelax();
    else
      std::this_thread::yield();
  }
  return true;
}

void RecursiveLock_CountStreak(RecursiveLock* lock, uint32_t self) {
  if (lock->streakThread != self) {
    lock->streakThread = self;
    lock->streak = 0;
  }
  if (lock->streak != UINT32_MAX) ++lock->streak;
  if (lock->bias.load(std::memory_order_relaxed) != 0) return;
  if (lock->biasThread != 0 && lock->biasThread != self) return;
  // Each withdrawal doubles the run of uncontested holds that earns the
  // bias back, so a lock that threads really share stays on the mutex.
  if (lock->streak < (kBiasStreak << lock->withdrawals)) return;
  if (!PlatThread_ProcessBarrierAvailable()) return;
  lock->biasThread = self;
  lock->bias.store(self, std::memory_order_relaxed);
}

void RecursiveLock_StrayUnlock([[maybe_unused]] uint32_t owner) {
  // Nobody holds it: an unbalanced unlock, harmless. Someone else holds
  // it: touching the depth would end their hold, so refuse.
  assert(owner == 0 && "RecursiveLock unlocked by a thread that does not own it");
}
