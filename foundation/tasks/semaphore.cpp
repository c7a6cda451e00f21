#include "foundation/tasks/semaphore.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

// One word holds the count (low half) and the number of threads asleep in
// Semaphore_Wait (high half), so a signal can tell in one atomic step that
// nobody sleeps: then it only adds to the count and never touches the
// mutex. Sleepers register under the mutex before they look at the count,
// and a signal that sees a sleeper adds its count under the mutex and wakes
// one, so no wake-up is lost.
struct SemaphoreState {
  std::mutex mutex;
  std::condition_variable cond;
  std::atomic<uint64_t> word{0};
};

namespace {

constexpr uint64_t kSemaphoreSleeper = uint64_t(1) << 32;
// A wait spins this many rounds on the count before it sleeps: a signal
// that comes within a few microseconds costs no trip through the kernel.
constexpr int kSemaphoreSpinRounds = 2000;

inline int32_t Semaphore_CountOf(uint64_t word) { return int32_t(uint32_t(word)); }
inline int32_t Semaphore_SleepersOf(uint64_t word) { return int32_t(word >> 32); }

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
  while (Semaphore_SleepersOf(s->word.load(std::memory_order_acquire)) != 0) std::this_thread::yield();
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
  for (int i = 0; i < kSemaphoreSpinRounds; ++i) {
    Semaphore_CpuRelax();
    if (Semaphore_CountOf(s->word.load(std::memory_order_relaxed)) > 0 && Semaphore_TakeOne(s)) return;
  }
  std::unique_lock<std::mutex> lock(s->mutex);
  s->word.fetch_add(kSemaphoreSleeper, std::memory_order_seq_cst);
  while (!Semaphore_TakeOne(s)) s->cond.wait(lock);
  s->word.fetch_sub(kSemaphoreSleeper, std::memory_order_release);
}

bool Semaphore_TryWait(Semaphore* sem) { return Semaphore_TakeOne(sem->state); }

bool Semaphore_Signal(Semaphore* sem) {
  SemaphoreState* s = sem->state;
  uint64_t w = s->word.load(std::memory_order_relaxed);
  while (Semaphore_SleepersOf(w) == 0) {
    // Nobody asleep: the count is all there is to change, and after this
    // step the state is not touched again (its owner may destroy it as
    // soon as a waiter has the signal).
    if (s->word.compare_exchange_weak(w, w + 1, std::memory_order_seq_cst, std::memory_order_relaxed)) return true;
  }
  std::lock_guard<std::mutex> lock(s->mutex);
  s->word.fetch_add(1, std::memory_order_seq_cst);
  // Signalled under the mutex so the state cannot be destroyed between the
  // count change and the wake-up.
  s->cond.notify_one();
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
