#include "foundation/tasks/semaphore.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

// One word holds the count (low half), the number of threads asleep in
// Semaphore_Wait (bits 32-47) and the number spinning in it before they
// sleep (bits 48-63), so a signal can tell in one atomic step that nobody
// sleeps, or that enough threads spin to take every signal: then it only
// adds to the count and never touches the mutex (a signal per job does not
// cost a trip through the kernel while a worker is spinning). Sleepers
// register under the mutex before they look at the count, and a signal
// that sees a sleeper it needs adds its count under the mutex and wakes one,
// so no wake-up is lost. A spinner leaves the count for others only when it
// has taken a signal itself or looks again after registering as a sleeper;
// one that took a signal while more are left than spinners to take them
// wakes a sleeper for them.
struct SemaphoreState {
  std::mutex mutex;
  std::condition_variable cond;
  std::atomic<uint64_t> word{0};
  // Sleepers notified that have not yet come back from their wait (under
  // the mutex).
  int32_t woken = 0;
};

namespace {

constexpr uint64_t kSemaphoreSleeper = uint64_t(1) << 32;
constexpr uint64_t kSemaphoreSpinner = uint64_t(1) << 48;
// A wait spins this many rounds on the count before it sleeps: a signal
// that comes within a few microseconds costs no trip through the kernel.
constexpr int kSemaphoreSpinRounds = 2000;

inline int32_t Semaphore_CountOf(uint64_t word) { return int32_t(uint32_t(word)); }
inline int32_t Semaphore_SleepersOf(uint64_t word) { return int32_t((word >> 32) & 0xFFFF); }
inline int32_t Semaphore_SpinnersOf(uint64_t word) { return int32_t(word >> 48); }
// Whether a signal left in the count may have nobody to take it: more
// signals than spinners, and someone asleep.
inline bool Semaphore_NeedsWake(uint64_t word) {
  return Semaphore_SleepersOf(word) != 0 && Semaphore_CountOf(word) > Semaphore_SpinnersOf(word);
}



inline void Semaphore_CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Takes one signal when the count is above 0.
inline bool Semaphore_TakeOne(SemaphoreState* s) {
  uint64_t w = s->word.load(std::memory_order_relaxed);
  while (Semaphore_CountOf(w) > 0) {
    // The count is the low half and above 0: subtracting 1 cannot borrow.
    if (s->word.compare_exchange_weak(w, w - 1, std::memory_order_acquire, std::memory_order_relaxed)) return true;
  }
  return false;
}

}  // namespace

Semaphore::Semaphore(int32_t initialCount) { Semaphore_Construct(this, initialCount); }

Semaphore::~Semaphore() { Semaphore_Destroy(this); }

void Semaphore_Construct(Semaphore* sem, int32_t initialCount) {
  Semaphore_Destroy(sem);
  SemaphoreState* s = new (std::nothrow) SemaphoreState;
  if (!s) return;
  s->word.store(uint64_t(uint32_t(initialCount < 0 ? 0 : initialCount)), std::memory_order_relaxed);
  sem->state = s;
}

void Semaphore_Destroy(Semaphore* sem) {
  SemaphoreState* s = sem->state;
  if (!s) return;
  for (uint64_t w = s->word.load(std::memory_order_acquire); Semaphore_SleepersOf(w) != 0 || Semaphore_SpinnersOf(w) != 0;
       w = s->word.load(std::memory_order_acquire))
    std::this_thread::yield();
  // A thread that has just left Semaphore_Wait, or a signal that woke it,
  // may still hold the mutex.
  s->mutex.lock();
  s->mutex.unlock();
  delete s;
  sem->state = nullptr;
}

void Semaphore_Wait(Semaphore* sem) {
  SemaphoreState* s = sem->state;
  if (Semaphore_TakeOne(s)) return;
  s->word.fetch_add(kSemaphoreSpinner, std::memory_order_seq_cst);
  for (int i = 0; i < kSemaphoreSpinRounds; ++i) {
    Semaphore_CpuRelax();
    if (Semaphore_CountOf(s->word.load(std::memory_order_relaxed)) > 0 && Semaphore_TakeOne(s)) {
      // Leave the spinners; signals that counted on this spinner and are
      // still left get a sleeper woken for them, under the mutex and before
      // leaving, so the state outlives the wake-up.
      for (uint64_t w = s->word.load(std::memory_order_relaxed);;) {
        if (Semaphore_NeedsWake(w - kSemaphoreSpinner)) {
          std::lock_guard<std::mutex> lock(s->mutex);
          if (Semaphore_NeedsWake(s->word.fetch_sub(kSemaphoreSpinner, std::memory_order_seq_cst) - kSemaphoreSpinner))
            s->cond.notify_one();
          return;
        }
        if (s->word.compare_exchange_weak(w, w - kSemaphoreSpinner, std::memory_order_seq_cst,
                                          std::memory_order_relaxed))
          return;
      }
    }
  }
  // From spinner to sleeper in one step, under the mutex.
  std::unique_lock<std::mutex> lock(s->mutex);
  s->word.fetch_add(kSemaphoreSleeper - kSemaphoreSpinner, std::memory_order_seq_cst);
  while (!Semaphore_TakeOne(s)) {
    s->cond.wait(lock);
    if (s->woken > 0) --s->woken;
  }
  s->word.fetch_sub(kSemaphoreSleeper, std::memory_order_release);
}

bool Semaphore_TryWait(Semaphore* sem) { return Semaphore_TakeOne(sem->state); }

bool Semaphore_Signal(Semaphore* sem) {
  SemaphoreState* s = sem->state;
  uint64_t w = s->word.load(std::memory_order_relaxed);
  while (!Semaphore_NeedsWake(w + 1)) {
    // Nobody asleep, or spinners enough for every signal: the count is all
    // there is to change, and after this step the state is not touched
    // again (its owner may destroy it as soon as a waiter has the signal).
    if (s->word.compare_exchange_weak(w, w + 1, std::memory_order_seq_cst, std::memory_order_relaxed)) return true;
  }
  std::lock_guard<std::mutex> lock(s->mutex);
  w = s->word.fetch_add(1, std::memory_order_seq_cst) + 1;
  // Signalled under the mutex so the state cannot be destroyed between the
  // count change and the wake-up. A sleeper already notified and not yet
  // back takes this signal too (it looks at the count before it sleeps
  // again), so it is not woken for twice: on a busy machine, where woken
  // threads wait for a processor, every signal would otherwise wake one
  // more sleeper.
  if (Semaphore_SleepersOf(w) > s->woken && Semaphore_CountOf(w) > Semaphore_SpinnersOf(w) + s->woken) {
    ++s->woken;
    s->cond.notify_one();
  }
  return true;
}

int32_t Semaphore_Count(const Semaphore* sem) {
  SemaphoreState* s = sem->state;
  if (!s) return 0;
  return Semaphore_CountOf(s->word.load(std::memory_order_acquire));
}

int32_t Semaphore_Waiters(const Semaphore* sem) {
  return sem->state ? Semaphore_SleepersOf(sem->state->word.load(std::memory_order_acquire)) : 0;
}
